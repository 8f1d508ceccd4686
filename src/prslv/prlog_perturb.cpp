// Bound perturbations: a small inconsistency in the bounds (at most the
// settings' tol_primal_perturbation) is repaired by moving one bound instead
// of declaring the problem infeasible, and each move is recorded so that
// postsolve puts the bound back. Every move counts in primal_perturbations
// and adds its size to primal_perturbation.
//
// Records (ints; doubles):
//   PERTURBCON [i]; [old blc, old buc, x]
//   PERTURBVAR [j]; [old blx, old bux, x]
// x is the signed size of the move: x >= 0 raises the upper bound by x,
// x < 0 lowers the lower bound by -x; a fixed constraint moves both bounds.
//
// A ranged variable whose bounds cross by more than tolx (and more than the
// perturbation tolerance) makes the problem primal infeasible; its
// certificate is the dual ray y = 0, slx_j = sux_j = 1, whose value
// blx_j - bux_j is positive.
#include <algorithm>
#include <cmath>

#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

void count_perturbation(prslv_stats *stats, double x)
{
  stats->primal_perturbations += 1;
  stats->primal_perturbation += std::fabs(x);
}

// Status keys of a certificate: entries still 0 take the default of their
// bound key, with zero bound duals.
void fill_default_keys(const prslv *p, int32_t *skc, int32_t *skx, double *slc, double *suc,
                       double *slx, double *sux)
{
  for (int32_t i = 0; i < p->numcon; ++i)
    if (skc[i] == 0) {
      skc[i] = prslv_keystatus(p->bkc[i]);
      if (slc) slc[i] = suc[i] = 0.0;
    }
  for (int32_t j = 0; j < p->numvar; ++j)
    if (skx[j] == 0) {
      skx[j] = prslv_keystatus(p->bkx[j]);
      slx[j] = sux[j] = 0.0;
    }
}

int32_t certify_crossed(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                        prslv_stats *stats, int32_t j)
{
  prslv_dumpvar(settings, p, 0, 0, PRSLV_DUMP_INFEASIBLE, j, p->bkx[j], p->blx[j], p->bux[j]);
  stats->status = ZLM_PRO_STA_PRIM_INFEAS;
  if (prslv_initsol(p, sol)) return PRSLV_SPACE;
  int32_t m = p->numcon, n = p->numvar;
  if (sol->itrwanted) {
    std::fill(sol->skc, sol->skc + m, 0);
    std::fill(sol->skx, sol->skx + n, 0);
    sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    sol->skx[j] = ZLM_SK_LOW;
    sol->slx[j] = sol->sux[j] = 1.0;
    fill_default_keys(p, sol->skc, sol->skx, sol->slc, sol->suc, sol->slx, sol->sux);
  }
  if (sol->baswanted) {
    std::fill(sol->basskx, sol->basskx + n, 0);
    sol->basprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->bassolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    std::fill(sol->basskc, sol->basskc + m, ZLM_SK_BAS);
    sol->basskx[j] = ZLM_SK_LOW;
    sol->basslx[j] = sol->bassux[j] = 1.0;
    fill_default_keys(p, sol->basskc, sol->basskx, nullptr, nullptr, sol->basslx, sol->bassux);
  }
  return PRSLV_OK;
}

}  // namespace

int32_t prslv_perturbcon(const char *file, int line, const prslv_settings *settings, prslv *p,
                         prslv_sol *sol, prslv_stats *stats, prslv_work *work, int32_t i, double x)
{
  sysenvt *env = p->sysenv;
  count_perturbation(stats, x);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, PERTURBCON, 1, 3, 0, 0, &ints, &dbls);
  if (r) return r;
  int32_t bk = p->bkc[i];
  ints[0] = i;
  dbls[0] = p->blc[i];
  dbls[1] = p->buc[i];
  dbls[2] = x;
  prslv_dumpcon(settings, p, 0, 0, PRSLV_DUMP_CURRENT, i, bk, p->blc[i], p->buc[i]);
  double bl = p->blc[i], bu = p->buc[i];
  if (bk == BK_FX) {
    bl += x;
    bu += x;
  } else if (x >= 0.0) {
    sysenv_assert(env, file, line, bk == BK_RA || bk == BK_UP);
    bu += x;
  } else {
    sysenv_assert(env, file, line, bk == BK_RA || bk == BK_LO);
    bl += x;
  }
  prslv_putconbound(settings, p, stats, i, p->cc[i], bk, bl, bu);
  prslv_dumpcon(settings, p, 0, 0, PRSLV_DUMP_UPDATED, i, bk, bl, bu);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}

int32_t prslv_perturbvar(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                         prslv_work *work, int32_t j, double x)
{
  sysenvt *env = p->sysenv;
  int32_t bk = p->bkx[j];
  SYSENV_ASSERT(env, bk == BK_FX || bk == BK_RA);
  count_perturbation(stats, x);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, PERTURBVAR, 1, 3, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = j;
  dbls[0] = p->blx[j];
  dbls[1] = p->bux[j];
  dbls[2] = x;
  prslv_dumpvar(settings, p, 0, 0, PRSLV_DUMP_CURRENT, j, bk, p->blx[j], p->bux[j]);
  double bl = p->blx[j], bu = p->bux[j];
  if (x >= 0.0)
    bu += x;
  else
    bl += x;
  prslv_chgvarbound(settings, p, stats, work, j, p->cx[j], BK_RA, bl, bu);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  prslv_dumpvar(settings, p, 0, 0, PRSLV_DUMP_UPDATED, j, BK_RA, bl, bu);
  return PRSLV_OK;
}

int32_t prslv_chkcrossvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int32_t j, double scale)
{
  if (p->bkx[j] != BK_RA) return PRSLV_OK;
  double gap = p->bux[j] - p->blx[j];
  if (gap >= 0.0) return PRSLV_OK;
  // The crossing as the bounds' sources see it: the midpoint violates each
  // of them by at most half of it.
  double cross = -gap * std::max(scale, 1.0);
  if (cross <= settings->tol_primal_perturbation) {
    // Both bounds move to the midpoint, the upper one first.
    int32_t r = prslv_perturbvar(settings, p, stats, work, j, -gap / 2.0);
    if (r == PRSLV_OK && stats->status == 0)
      r = prslv_perturbvar(settings, p, stats, work, j, gap / 2.0);
    return r;
  }
  if (cross > settings->tolx) return certify_crossed(settings, p, sol, stats, j);
  return PRSLV_OK;
}
