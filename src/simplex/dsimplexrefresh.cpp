// Refresh of basic values, duals, reduced costs and bound duals of the dual
// simplex. Short work space is the fatal space error; nothing else fails.
#include "simplex/dsimplexrefresh.h"

#include <cmath>

#include "cpub/ivec.h"
#include "cpub/rvector.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/simplexvalues.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

// A negative supply counts as 0, since the cast to unsigned would turn -1 into a huge number and
// let the check pass. The caller hands in its own __LINE__, so a space error names the place of
// the call.
void check(sysenvt *sys, int line, int64_t demand, int64_t supply)
{
  sysenv_checkspace(sys, __FILE__, line, static_cast<uint64_t>(demand),
                    static_cast<uint64_t>(supply < 0 ? 0 : supply));
}

// Moves the reduced cost d of a variable into its working cost.
void shift_cost(simplexstatt *stat, double *wcost, double *d)
{
  // A zero d leaves the perturbed flag alone, so the flag goes up only when a working cost really
  // changes. With wcost 5 and d 0.3 the cost becomes 4.7 and d 0, which keeps d = c - a'y true for
  // an unchanged y.
  if (*d == 0.0) return;
  *wcost -= *d;
  *d = 0.0;
  stat->perturbed = 1;
}

// Dual feasibility wants d >= 0 at a lower bound and d <= 0 at an upper one. Other statuses, basic
// and fixed among them, give false. With limit 1e-5, d = -1e-6 at a lower bound qualifies and d =
// -1e-4 does not.
bool wrong_sign_small(int32_t sk, double d, double limit)
{
  if (std::fabs(d) >= limit) return false;
  return (sk == ZLM_SK_LOW && d < 0.0) || (sk == ZLM_SK_UPR && d > 0.0);
}

// Lower and upper bound duals of one reduced cost d by status.
void split(int32_t sk, int32_t bk, double d, bool clamp, double *sl, double *su)
{
  // d is a copy, so the caller may pass the address of d's own array entry as sl. Without clamp,
  // sl - su = d holds in every case.
  switch (sk) {
    // A fixed variable may have either sign, so the sign picks the side: d = -2 gives sl = 0 and
    // su = 2.
    case ZLM_SK_FIX:
      *sl = std::fmax(d, 0.0);
      *su = std::fmax(-d, 0.0);
      break;
    // With clamp a wrong-signed d is dropped: d = 1e-9 gives su = 0, without clamp su = -1e-9.
    case ZLM_SK_UPR:
      *sl = 0.0;
      *su = clamp ? std::fmax(-d, 0.0) : -d;
      break;
    case ZLM_SK_LOW:
      *sl = clamp ? std::fmax(d, 0.0) : d;
      *su = 0.0;
      break;
    default:
      // The sign picks the side if that bound exists, otherwise the dual goes to the other side
      // with a negative value. So d = -3 gives su = 3 with an upper bound and sl = -3 without one.
      if ((d > 0.0 && simplex_haslower(bk)) || (d <= 0.0 && !simplex_hasupper(bk))) {
        *sl = d;
        *su = 0.0;
      } else {
        *sl = 0.0;
        *su = -d;
      }
  }
}

}  // namespace

void dsimplex_refine_xb(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                        int32_t n, const spmatt *a, double *xc, double *xx,
                        const int32_t *heading, double *xb, lut *lu, const simplexspvect *vec,
                        int64_t isz, int32_t *iwork, int64_t msz, int32_t *marks, int64_t dsz1,
                        double *dwork1, int64_t dsz2, double *dwork2)
{
  // The solves take the first 2m ints of iwork, and the result list ylist takes the last m.
  check(sys, __LINE__, 3 * static_cast<int64_t>(m), isz);
  check(sys, __LINE__, m, msz);
  check(sys, __LINE__, 2 * static_cast<int64_t>(m), dsz1);
  check(sys, __LINE__, 2 * static_cast<int64_t>(m), dsz2);
  SYSENV_ASSERT(sys, xc != nullptr || m == 0);
  if (m == 0) return;
  // The basic values must be in xc and xx before the residual is formed, since the loop below runs
  // over all columns, basic ones included.
  usimplex_scatter_xb(sys, m, heading, xc, xx, xb);
  double *r = dwork1, *delta = dwork1 + m;
  rvec_copy(m, xc, r);
  for (int32_t j = 0; j < n; ++j) {
    const int64_t b = a->begin[j];
    rvec_axpysparse(static_cast<int32_t>(a->end[j] - b), -xx[j], a->value + b, a->index + b, r);
  }
  int32_t &count = *vec->count;
  // r keeps the whole residual for the dense solve, while the work vector gets only the entries
  // that matter for the sparse one. Appending through count relies on the vector being empty on
  // entry.
  for (int32_t i = 0; i < m; ++i)
    if (std::fabs(r[i]) > 1e-18) {
      vec->value[i] = r[i];
      vec->marker[i] = 1;
      vec->list[count++] = i;
    }
  if (count == 0) return;
  const int32_t slot = stat->slot;
  systimert start;
  // For m = 100, 20 entries still go the sparse way and 21 the dense way.
  if (static_cast<double>(count) > 0.2 * static_cast<double>(m)) {
    // The dense solve reads r, so the work vector can be emptied before it.
    simplex_spvec_clear(vec->list, vec->marker, vec->value, vec->count, m);
    if (par->timing) sysenv_timerstart(sys, &start);
    lufslv_solvedense(lu, r, delta);
    simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_DENSE_FTRAN, &start);
    // B delta = xc - A xx, so adding delta to xB cancels the residual.
    rvec_axpy(m, 1.0, delta, xb);
    return;
  }
  if (par->timing) sysenv_timerstart(sys, &start);
  lufslv_solvesparse(lu, vec->value, vec->count, vec->list, vec->marker,
                     static_cast<int32_t>(2 * m), iwork, dwork2, nullptr);
  simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_FTRAN_L, &start);
  // Only the markers are handed over for clearing, because the values and the list are the
  // right-hand side of the second stage.
  simplex_spvec_clear(vec->list, vec->marker, nullptr, vec->count, m);
  int32_t *ylist = iwork + 2 * m;
  int32_t ylen = 0;
  for (int32_t i = 0; i < m; ++i) delta[i] = 0.0;
  if (par->timing) sysenv_timerstart(sys, &start);
  lufslv_solvegeneral(1e-18, lu, vec->value, count, vec->list, delta, &ylen, ylist,
                      static_cast<int32_t>(2 * m), iwork, m, marks, nullptr);
  simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_FTRAN_U, &start);
  int32_t kept = count;
  simplex_spvec_clear(vec->list, nullptr, vec->value, &kept, m);
  count = 0;
  rvec_axpyindexed(ylen, 1.0, delta, ylist, xb);
}

void dsimplex_compute_duals(sysenvt *sys, const simplexparamt *par, simplexstatt *stat,
                            int32_t dualfeas, int32_t m, int32_t n, const int32_t *heading,
                            lut *lu, const double *cc, const double *c, double *wcc, double *wc,
                            const spmatt *a, double *y, const int32_t *skc, const int32_t *skx,
                            double *sc, double *sx, int32_t reset, int32_t shift, int64_t dsz,
                            double *dwork)
{
  systimert start;
  if (par->timing) sysenv_timerstart(sys, &start);
  const int32_t slot = stat->slot;
  if (reset) {
    // The working costs are about to equal the original ones again, so no shift is left in them.
    stat->perturbed = 0;
    rvec_copy(m, cc, wcc);
    rvec_copy(n, c, wc);
    for (int32_t i = 0; i < m; ++i) {
      const int32_t k = heading[i];
      if (k < m)
        sc[k] = 0.0;
      else
        sx[k - m] = 0.0;
    }
    simplex_refine_y(sys, par, slot, 0.0, stat, m, n, wcc, wc, a, y, sc, sx, heading, lu,
                     nullptr, nullptr, dsz, dwork);
  }
  // Both loops use the working costs, so without reset the earlier shifts stay in force and y is
  // taken as it comes.
  for (int32_t i = 0; i < m; ++i) sc[i] = wcc[i] + y[i];
  for (int32_t j = 0; j < n; ++j) sx[j] = wc[j] - spmat_dotvec(a, j, y);
  if (shift) {
    const double limit = 100.0 * par->tols[slot];
    // Here i plays two parts: a basis position for heading[i], and the row of logical i for the
    // status test. The basic shift needs no dual feasibility, the sign test does.
    for (int32_t i = 0; i < m; ++i) {
      const int32_t k = heading[i];
      if (k < m)
        shift_cost(stat, &wcc[k], &sc[k]);
      else
        shift_cost(stat, &wc[k - m], &sx[k - m]);
      if (dualfeas && wrong_sign_small(skc[i], sc[i], limit)) shift_cost(stat, &wcc[i], &sc[i]);
    }
    if (dualfeas)
      for (int32_t j = 0; j < n; ++j)
        if (wrong_sign_small(skx[j], sx[j], limit)) shift_cost(stat, &wc[j], &sx[j]);
  }
  simplex_timer_add(sys, par, stat, slot, SIMPLEX_TIMER_FORMS, &start);
}

void dsimplex_bound_duals(sysenvt *sys, int32_t solsta, int32_t m, int32_t n, const double *wc,
                          const spmatt *a, const int32_t *bkc, const int32_t *bkx, double *xc,
                          double *xx, const double *y, const int32_t *skc, const int32_t *skx,
                          double *slc, double *slx, double *suc, double *sux,
                          const int32_t *heading, const double *xb)
{
  // Under these statuses the duals are clamped to the sign their bound allows; under the others a
  // wrong sign stays visible.
  const bool clamp = solsta == ZLM_SOL_STA_OPTIMAL || solsta == ZLM_SOL_STA_DUAL_FEAS ||
                     solsta == ZLM_SOL_STA_PRIM_INFEAS_CER;
  for (int32_t i = 0; i < m; ++i) split(skc[i], bkc[i], slc[i], clamp, &slc[i], &suc[i]);
  for (int32_t j = 0; j < n; ++j) {
    double d = slx[j];
    // dsimplex_pivotrow passes over listed columns of this status, so the reduced cost is formed
    // afresh from y instead of being read from slx.
    if (skx[j] == ZLM_SK_FIX) {
      const double ay = spmat_dotvec(a, j, y);
      // An infeasibility certificate has no cost part. With wc = 5 and a'y = 2, d is -2 for a
      // certificate and 3 otherwise.
      d = solsta == ZLM_SOL_STA_PRIM_INFEAS_CER ? -ay : wc[j] - ay;
    }
    split(skx[j], bkx[j], d, clamp, &slx[j], &sux[j]);
  }
  usimplex_scatter_xb(sys, m, heading, xc, xx, xb);
}
