// A constraint solved together with its singleton columns.
//
// Record SOLVEDCON, f the non-fixed columns of the constraint (ints;
// doubles):
//   [i, f, old bkc[i], j_1..j_f, their old bkx, their status keys,
//    the constraint's status key];
//   [old cc[i], old blc[i], old buc[i], a_1..a_f, their old blx, their old
//    bux, the optimal z_1..z_f, the constraint's activity, the row dual]
//
// When every non-fixed column of constraint i has i as its only live entry,
// the constraint and those columns form a problem of their own, stated in
// z_j = a_j x_j: min sum (cx_j/a_j) z_j - cc_i s with sum z_j + s = g, s the
// negated activity (absent for an equality, then g = blc_i). It is solved
// by the single-row solver; each x_j is fixed at z_j/a_j, the constraint's
// cost term moves into cfix and the constraint is freed.
//
// The solver's feasibility tolerance is in units of z. A column with a small
// entry turns a miss of z into a miss of x larger by 1/|a_j|, so the small
// problem is solved with tolx times the smallest |a_j| below 1, and a
// solution that still leaves a column outside its bounds by more than tolx
// leaves the constraint as it is.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/optdat.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "simng/spesim.h"
#include "zolma.h"

namespace {

void setbit(uint32_t *bits, int32_t k)
{
  bits[k >> 5] |= 1u << (k & 31);
}

// The status key of a column from the solver's status of z_j = a x_j.
int32_t columnkey(sysenvt *env, int32_t j, int32_t k, int32_t vstatus, double a, int32_t bk)
{
  switch (vstatus) {
    case SPESIM_AT_LOWER:
      SYSENV_ASSERT(env, a >= 0.0 ? prslv_haslower(bk) : prslv_hasupper(bk));
      return a >= 0.0 ? ZLM_SK_LOW : ZLM_SK_UPR;
    case SPESIM_AT_UPPER:
      SYSENV_ASSERT(env, a >= 0.0 ? prslv_hasupper(bk) : prslv_haslower(bk));
      return a >= 0.0 ? ZLM_SK_UPR : ZLM_SK_LOW;
    case SPESIM_BASIC: return ZLM_SK_BAS;
    case SPESIM_FREE_AT_ZERO: return ZLM_SK_SUPBAS;
    default:
      sysenv_printf(env, "j: %d xstatus[%d]: %d\n", j, k, vstatus);
      SYSENV_ASSERT(env, false);
      return ZLM_SK_UNK;
  }
}

// The constraint's status key from the slack's status (s = -activity).
int32_t rowkey(sysenvt *env, int32_t bkc, int32_t vstatus)
{
  if (bkc == BK_FX) return ZLM_SK_FIX;
  SYSENV_ASSERT(env, vstatus != SPESIM_FREE_AT_ZERO);
  if (vstatus == SPESIM_BASIC) return ZLM_SK_BAS;
  return vstatus == SPESIM_AT_UPPER ? ZLM_SK_LOW : ZLM_SK_UPR;
}

// The certificate of a constraint whose activity bounds miss its bounds,
// when the solver found the small problem infeasible.
int32_t solve_infeasible(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int32_t i, int32_t n,
                         const int32_t *cols, const double *vals)
{
  int32_t bk = p->bkc[i];
  double tol = settings->tolx;
  if (prslv_hasupper(bk) && work->minninf[i] == 0 && work->actmin[i] > p->buc[i] + tol)
    return prslv_certrowinfeas(settings, p, sol, stats, work, 0, n, cols, vals, i);
  if (prslv_haslower(bk) && work->maxninf[i] == 0 && work->actmax[i] < p->blc[i] - tol)
    return prslv_certrowinfeas(settings, p, sol, stats, work, 1, n, cols, vals, i);
  return PRSLV_OK;
}

// Whether x_j = z_j/a_j of every column solved meets its bounds within tolx.
bool withinbounds(const prslv_settings *settings, const prslv *p, int32_t n, const int32_t *cols,
                  const double *vals, const double *z)
{
  int32_t q = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = cols[k], bk = p->bkx[j];
    if (bk == BK_FX) continue;
    double v = z[q++] / vals[k];
    if (prslv_haslower(bk) && !(v >= p->blx[j] - settings->tolx)) return false;
    if (prslv_hasupper(bk) && !(v <= p->bux[j] + settings->tolx)) return false;
  }
  return true;
}

}  // namespace

int32_t prslv_solvecon(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                       prslv_work *work, int32_t i, int32_t n, const int32_t *cols,
                       const double *vals)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, i >= 0 && i < p->numcon && p->bkc[i] != BK_FR);
  int32_t bkc = p->bkc[i];
  int32_t f = 0;
  for (int32_t k = 0; k < n; ++k) f += p->bkx[cols[k]] != BK_FX;
  int32_t m = f + (bkc == BK_FX ? 0 : 1);
  int32_t words = m / 32 + 1;
  prslv_scratch<double> cost(p->bufenv1, m), lo(p->bufenv1, m), up(p->bufenv1, m), z(p->bufenv1, m),
      dual(p->bufenv1, 1);
  prslv_scratch<uint32_t> haslo(p->bufenv1, words, true), hasup(p->bufenv1, words, true);
  prslv_scratch<int32_t> vstatus(p->bufenv1, m);
  if (!cost.ok() || !lo.ok() || !up.ok() || !z.ok() || !dual.ok() || !haslo.ok() || !hasup.ok() ||
      !vstatus.ok())
    return PRSLV_SPACE;
  int32_t q = 0;
  double tolz = settings->tolx;
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = cols[k], bk = p->bkx[j];
    if (bk == BK_FX) continue;
    SYSENV_ASSERT(env, work->varnz[j] == 1);
    double bl = p->blx[j], bu = p->bux[j], a = vals[k];
    if (bk != BK_FR) tolz = std::min(tolz, settings->tolx * std::fabs(a));
    if ((bk == BK_RA || bk == BK_FX) && bl - bu > settings->tolx) {
      optdat_printbound(env, "xx", static_cast<uint32_t>(j), 0.0, static_cast<uint32_t>(bk), bl,
                        bu);
      sysenv_fatal(env, __FILE__, __LINE__, "j=%d error = %e = %24.16e -%24.16e", j, bl - bu, bl,
                   bu);
    }
    cost[q] = p->cx[j] / a;
    bool hl = a > 0.0 ? prslv_haslower(bk) : prslv_hasupper(bk);
    bool hu = a > 0.0 ? prslv_hasupper(bk) : prslv_haslower(bk);
    lo[q] = a > 0.0 ? a * bl : a * bu;
    up[q] = a > 0.0 ? a * bu : a * bl;
    if (hl) setbit(haslo.get(), q);
    if (hu) setbit(hasup.get(), q);
    if ((bk == BK_RA || bk == BK_FX) && lo[q] > up[q]) lo[q] = up[q] = 0.5 * (lo[q] + up[q]);
    ++q;
  }
  double g = 0.0;
  if (bkc == BK_FX) {
    g = p->blc[i];
  } else {
    cost[q] = -p->cc[i];
    lo[q] = -p->buc[i];
    up[q] = -p->blc[i];
    if (prslv_hasupper(bkc)) setbit(haslo.get(), q);
    if (prslv_haslower(bkc)) setbit(hasup.get(), q);
    SYSENV_ASSERT(env, bkc == BK_LO || bkc == BK_UP || bkc == BK_RA);
    if (bkc == BK_RA) SYSENV_ASSERT(env, -p->buc[i] <= settings->tolx - p->blc[i]);
  }
  uint32_t status = 0;
  spesim_solve(env, p->bufenv1, tolz, settings->tols, m, cost.get(), g, lo.get(), up.get(),
               haslo.get(), hasup.get(), &status, z.get(), dual.get(), vstatus.get());
  if (status == SPESIM_PRIMAL_INFEASIBLE)
    return solve_infeasible(settings, p, sol, stats, work, i, n, cols, vals);
  if (status == SPESIM_DUAL_INFEASIBLE) return PRSLV_OK;
  if (status == SPESIM_OUT_OF_SPACE) return PRSLV_SPACE;
  SYSENV_ASSERT(env, status == SPESIM_OPTIMAL);
  if (!withinbounds(settings, p, n, cols, vals, z.get())) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r =
      prslvstk_push(p, settings, stats, SOLVEDCON, 3 * f + 4, 4 * f + 5, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = i;
  ints[1] = f;
  ints[2] = bkc;
  dbls[0] = p->cc[i];
  dbls[1] = p->blc[i];
  dbls[2] = p->buc[i];
  q = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = cols[k], bk = p->bkx[j];
    if (bk == BK_FX) continue;
    double a = vals[k];
    ints[3 + q] = j;
    ints[3 + f + q] = bk;
    ints[3 + 2 * f + q] = columnkey(env, j, q, vstatus[q], a, bk);
    dbls[3 + q] = a;
    dbls[3 + f + q] = p->blx[j];
    dbls[3 + 2 * f + q] = p->bux[j];
    dbls[3 + 3 * f + q] = z[q];
    p->cfix += z[q] * p->cc[i];
    double v = z[q] / a;
    prslv_chgvarbound(settings, p, stats, work, j, p->cx[j], BK_FX, v, v);
    work->varnz[j] = 0;
    if (settings->update_primal || settings->update_dual) {
      sol->skx[j] = ZLM_SK_FIX;
      sol->slx[j] = std::max(p->cx[j], 0.0);
      sol->sux[j] = std::max(-p->cx[j], 0.0);
    }
    ++q;
  }
  ints[3 + 3 * f] = rowkey(env, bkc, bkc == BK_FX ? SPESIM_BASIC : vstatus[f]);
  dbls[3 + 4 * f] = bkc == BK_FX ? p->blc[i] : -z[f];
  dbls[4 + 4 * f] = dual[0];
  prslv_freecon(settings, p, stats, work->conz, 0.0, i);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (settings->update_primal || settings->update_dual) sol->skc[i] = ZLM_SK_BAS;
  if (settings->update_primal) sol->xc[i] = 0.0;
  if (settings->update_dual) sol->y[i] = sol->slc[i] = sol->suc[i] = 0.0;
  return PRSLV_OK;
}
