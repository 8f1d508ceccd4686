// The dual pricing weights after a basis change (see the header).
#include "simplex/dsimplexweights.h"

#include <cmath>

#include "cpub/bigint.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/dsimplexrow.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"

namespace {

// A weight above 1e20 falls back to about 1 rather than to 1e20, and a NaN passes both tests
// unchanged. Each replacement advances stat->seed, so it shifts later draws from that seed.
double clamp_weight(simplexstatt *stat, double w)
{
  if (w < 1.0) return 1.0 + 1e-8 * simplex_random(&stat->seed);
  if (w > 1e20) return 1.0 - 1e-8 * simplex_random(&stat->seed);
  return w;
}

// Returns a reference, so callers update the weight in place; with m = 3, variable 5 is colw[2].
double &weight_of(int32_t m, int32_t k, double *roww, double *colw)
{
  return k < m ? roww[k] : colw[k - m];
}

}  // namespace

void dsimplex_update_weights(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t r,
                             int32_t type, const int32_t *infeas, int32_t m, const int32_t *basis,
                             lut *lu, int32_t q, int32_t lea_on_low, double alpharq, double wr,
                             dsimplexworkvect rho, dsimplexworkvect tau, dsimplexworkvect alpha,
                             double h, int32_t *refcount, double *roww, double *colw, int32_t isz,
                             int32_t *iwork, int32_t dsz, double *dwork)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  sysenv_checkspace(sys, __FILE__, __LINE__, 2 * static_cast<uint64_t>(m),
                    static_cast<uint64_t>(isz < 0 ? 0 : isz));
  sysenv_checkspace(sys, __FILE__, __LINE__, 2 * static_cast<uint64_t>(m),
                    static_cast<uint64_t>(dsz < 0 ? 0 : dsz));
  (void)iwork;
  const bool exact = type == 4 || type == 12;
  // Other types leave here with alpha unscaled, rho uncleared and *refcount unchanged.
  if (type != 3 && !exact) {
    if (par->timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_WEIGHTUPD, &start);
    return;
  }
  const double K = wr / (alpharq * alpharq);
  const int32_t acount = *alpha.count;
  const bool walklist = acount < 0.4 * m;
  const int32_t len = walklist ? acount : m;
  // s multiplies both taur and ti, so the whole tau part of the exact update changes sign
  // together.
  double taur = 0.0, s = lea_on_low ? -1.0 : 1.0;
  bool solved = false;
  if (type == 3) {
    // The reset comes before the walk, so this call already updates from 2.0 and leaves *refcount
    // at 1.
    if (*refcount > 200) {
      for (int32_t i = 0; i < m; ++i) weight_of(m, basis[i], roww, colw) = 2.0;
      *refcount = 0;
    }
  } else {
    stat->dse_exact_on = 1;
    // rho is consumed: by the solve, or cleared when alpha has one entry.
    const bool rholist = *rho.count != m && *rho.count < 0.3 * m;
    // Taken before the sparse solve zeroes *rho.count, because the clearing loop still needs the
    // old length.
    const int32_t rlen = rholist ? *rho.count : m;
    // tau = B^-1 rho: solved sparse, on rho itself, while rho is listed
    // and the earlier solves of the period (dse_iters counts this one)
    // stay below a tenth of m on average; dense in its first update.
    const bool sparse = rholist && rho.marker && stat->dse_iters > 1 &&
                        static_cast<double>(stat->dse_tau) < 0.1 * m * (stat->dse_iters - 1);
    // With one entry in alpha no solve is made: solved stays false, tau is untouched, and the walk
    // only scales and marks alpha.
    if (acount != 1 && sparse) {
      const int32_t nz = dsimplex_solvecolumn(lu, m, true, rho.value, rho.list, *rho.count,
                                              rho.marker, tau.value, tau.list, iwork, dwork);
      *rho.count = 0;
      *tau.count = m;
      stat->dse_tau += nz;
      bigint_adduint64(&stat->dse_work, static_cast<uint64_t>(nz));
      taur = s * tau.value[r];
      solved = true;
    } else if (acount != 1) {
      // The dense solve works on a copy in dwork, which must first be zeroed because a listed rho
      // fills only some positions.
      for (int32_t i = 0; i < m; ++i) dwork[i] = 0.0;
      for (int32_t k = 0; k < rlen; ++k) {
        const int32_t i = rholist ? rho.list[k] : k;
        dwork[i] = rho.value[i];
      }
      lufslv_solvedense(lu, dwork, tau.value);
      int32_t nz = 0;
      for (int32_t i = 0; i < m; ++i)
        if (tau.value[i] != 0.0) tau.list[nz++] = i;
      *tau.count = m;
      // These nonzero counts feed the average that decides on the sparse solve in later calls.
      stat->dse_tau += nz;
      bigint_adduint64(&stat->dse_work, static_cast<uint64_t>(nz));
      taur = s * tau.value[r];
      solved = true;
    }
    for (int32_t k = 0; k < rlen; ++k) {
      const int32_t i = rholist ? rho.list[k] : k;
      rho.value[i] = 0.0;
      if (rho.marker) rho.marker[i] = 0;
    }
    *rho.count = 0;
  }
  for (int32_t k = 0; k < len; ++k) {
    const int32_t i = walklist ? alpha.list[k] : k;
    // The old value is kept in a, since alpha.value[i] is scaled before the weight formulas use
    // it.
    const double a = alpha.value[i];
    if (!walklist && a == 0.0) continue;
    alpha.marker[i] = 1;
    alpha.value[i] = h * a;
    double &w = weight_of(m, basis[i], roww, colw);
    if (type == 3) {
      // With K = 5 and a = 2, v is 4: w = 6 becomes 6 + 4 * 3 = 18, while w = 3 becomes 4 * 4 =
      // 16. Both branches agree at v = w.
      const double v = a * a;
      w = clamp_weight(stat, v <= w ? w + v * (K - 2.0) : v * (K - 1.0));
    } else if (solved && a != 0.0) {
      const double ti = s * tau.value[i];
      if (ti != 0.0) {
        ++stat->dse_upd;
        if (infeas && infeas[i]) ++stat->dse_listupd;
      }
      // With w = 2, a = 2, K = 3, taur = 0.5, ti = 1 and alpharq = 4, the result is 2 + 2 * (6 -
      // 1) = 12.
      w = clamp_weight(stat, w + a * (a * K - 2.0 * (a * taur + ti) / alpharq));
    }
  }
  // The heading already names q at position r, so the walk may have changed this weight; assigning
  // it afterwards makes K + 1 final.
  double &wq = weight_of(m, q, roww, colw);
  wq = (type == 3 && q < m) ? K + 1.0 : clamp_weight(stat, K + 1.0);
  ++*refcount;
  if (par->timing) simplex_timer_add(sys, par, stat, stat->slot, SIMPLEX_TIMER_WEIGHTUPD, &start);
}
