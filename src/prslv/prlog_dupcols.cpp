// Duplicate columns: column k equals lambda times column j in every row that
// is not free.
//
// Merge (costs parallel as well, cx_k = lambda cx_j): column j stands for
// z = x_j + lambda (x_k - F) from then on, with the bounds that x_j + lambda
// x_k inherits from the two columns, and k leaves the problem at F. F is 0
// unless the merged column is free, when F = l_k + l_j / lambda with l the
// bound each column has (lower first), so that the merged value is measured
// from a point the postsolve split can reach.
//
// Record DUPLICATECOLS, with n = varnz_k:
//   ints    [j, old bkx_j, k, bkx_k, n, the n non-free rows of column k]
//   doubles [lambda, old cx_j, old blx_j, old bux_j, blx_k, bux_k,
//            the n matching coefficients of column k]
//
// A dominated column k is removed at a bound by the column fixing
// (prslv_fixdupcol). A pair whose costs improve without limit along the ray
// x_j = v, x_k = -lambda v is dual infeasible (prslv_dupcolsinfeas); there
// lambda is the ratio a_j / a_k of the caller's pair, so that the ray keeps
// every row activity.
#include <algorithm>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

struct merged {
  int32_t bk;
  double bl, bu;
};

// Bounds of x_j + lambda x_k from those of j (FX read as RA) and k.
merged merge_bounds(const prslv *p, int32_t j, int32_t k, double lambda)
{
  int32_t bk = p->bkx[j] == BK_FX ? BK_RA : p->bkx[j];
  int32_t bkk = p->bkx[k];
  merged mb{bk, p->blx[j], p->bux[j]};
  if (prslv_haslower(mb.bk)) {
    if (lambda > 0.0 && prslv_haslower(bkk))
      mb.bl += lambda * p->blx[k];
    else if (lambda <= 0.0 && prslv_hasupper(bkk))
      mb.bl += lambda * p->bux[k];
    else
      mb.bk = mb.bk == BK_RA ? BK_UP : BK_FR;
  }
  if (prslv_hasupper(mb.bk)) {
    if (lambda > 0.0 && prslv_hasupper(bkk))
      mb.bu += lambda * p->bux[k];
    else if (lambda <= 0.0 && prslv_haslower(bkk))
      mb.bu += lambda * p->blx[k];
    else
      mb.bk = mb.bk == BK_RA ? BK_LO : BK_FR;
  }
  return mb;
}

// The bound a column has, lower first.
double some_bound(const prslv *p, int32_t j)
{
  return prslv_haslower(p->bkx[j]) ? p->blx[j] : p->bux[j];
}

int32_t merged_status(int32_t sj, int32_t sk, int32_t mergedkey, double lambda)
{
  if (sj == ZLM_SK_BAS || sk == ZLM_SK_BAS) return ZLM_SK_BAS;
  if (mergedkey == BK_FR) return ZLM_SK_SUPBAS;
  if (sj == ZLM_SK_SUPBAS || sk == ZLM_SK_SUPBAS) return ZLM_SK_SUPBAS;
  if (sj == ZLM_SK_UNK || sk == ZLM_SK_UNK) return ZLM_SK_UNK;
  bool same = (sj == ZLM_SK_LOW && sk == ZLM_SK_LOW) || (sj == ZLM_SK_UPR && sk == ZLM_SK_UPR);
  if (lambda >= 0.0) return sj == sk ? sj : ZLM_SK_UNK;
  return same ? ZLM_SK_UNK : sj;
}

void column_entries(const prslv *p, int32_t j, int32_t *n, const int32_t **rows,
                    const double **vals)
{
  const spmatt *a = p->a;
  *n = static_cast<int32_t>(a->end[j] - a->begin[j]);
  *rows = a->index + a->begin[j];
  *vals = a->value + a->begin[j];
}

}  // namespace

int32_t prslv_mergedupcols(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t j, int32_t k,
                           double lambda)
{
  sysenvt *env = p->sysenv;
  int32_t base = settings->log_index_base;
  prslv_printf(settings, p, 3,
               "Variable %d and variable %d are duplicate. Multiplier: %e Nonzeros: %d.\n",
               j + base, k + base, lambda, work->varnz[j]);
  prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_CURRENT, k, p->bkx[k], p->blx[k], p->bux[k]);
  prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  merged mb = merge_bounds(p, j, k, lambda);
  int32_t n = work->varnz[k];
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, DUPLICATECOLS, n + 5, n + 6, 0, 0, &ints, &dbls);
  if (r) return r;
  stats->dup_vars += 1;
  double f = 0.0;
  if (mb.bk == BK_FR) {
    SYSENV_ASSERT(env, p->bkx[j] == BK_LO || p->bkx[j] == BK_UP);
    f = some_bound(p, k) + some_bound(p, j) / lambda;
  }
  ints[0] = j;
  ints[1] = p->bkx[j];
  ints[2] = k;
  ints[3] = p->bkx[k];
  ints[4] = n;
  dbls[0] = lambda;
  dbls[1] = p->cx[j];
  dbls[2] = p->blx[j];
  dbls[3] = p->bux[j];
  dbls[4] = p->blx[k];
  dbls[5] = p->bux[k];
  int32_t nk = 0;
  const int32_t *rowsk = nullptr;
  const double *valsk = nullptr;
  column_entries(p, k, &nk, &rowsk, &valsk);
  int32_t count = 0;
  for (int32_t q = 0; q < nk; ++q) {
    if (p->bkc[rowsk[q]] == BK_FR) continue;
    SYSENV_ASSERT(env, count < n);
    ints[5 + count] = rowsk[q];
    dbls[6 + count] = valsk[q];
    ++count;
  }
  SYSENV_ASSERT(env, count == n);
  int32_t sj = sol->skx ? sol->skx[j] : 0, sk = sol->skx ? sol->skx[k] : 0;
  prslv_elimfixvar(settings, p, stats, work, k, nk, rowsk, valsk, f);
  int32_t nj = 0;
  const int32_t *rowsj = nullptr;
  const double *valsj = nullptr;
  column_entries(p, j, &nj, &rowsj, &valsj);
  prslv_updconact(settings, p, work, j, nj, rowsj, valsj, mb.bk, mb.bl, mb.bu);
  prslv_putvarbound(settings, p, stats, j, p->cx[j], mb.bk, mb.bl, mb.bu);
  prslv_fixvar(settings, p, stats, work->varnz, k, p->cx[k], f);
  prslvstk_commit(p, settings, stats, &ints, &dbls);

  if (!(settings->update_primal || settings->update_dual)) return PRSLV_OK;
  sol->skx[j] = merged_status(sj, sk, mb.bk, lambda);
  sol->skx[k] = ZLM_SK_FIX;
  if (settings->update_primal) {
    SYSENV_ASSERT(env, mb.bk != BK_FX);
    sol->xx[j] += lambda * (sol->xx[k] - f);
    sol->xx[k] = 0.0;
  }
  if (settings->update_dual) {
    sol->slx[k] = std::max(p->cx[k], 0.0);
    sol->sux[k] = std::max(-p->cx[k], 0.0);
  }
  return PRSLV_OK;
}

int32_t prslv_fixdupcol(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int32_t j, int32_t k, double lambda,
                        int32_t atlower)
{
  int32_t base = settings->log_index_base;
  prslv_printf(settings, p, 5,
               "Variable %d and variable %d are duplicate. Multiplier: %e Nonzeros: %d.\n",
               j + base, k + base, lambda, work->varnz[j]);
  bool keep = settings->update_primal || settings->update_dual;
  bool wasbasic = keep && sol->skx[k] == ZLM_SK_BAS;
  int32_t nk = 0;
  const int32_t *rows = nullptr;
  const double *vals = nullptr;
  column_entries(p, k, &nk, &rows, &vals);
  int32_t r = prslv_fixcolbound(settings, p, sol, stats, work, 0, k, nk, rows, vals, atlower, 0);
  if (r == PRSLV_OK && stats->status == 0 && wasbasic) sol->skx[j] = ZLM_SK_BAS;
  return r;
}

int32_t prslv_dupcolsinfeas(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t j, int32_t k, int32_t nj,
                            const int32_t *rows, const double *vals, double lambda, double v)
{
  sysenvt *env = p->sysenv;
  int32_t base = settings->log_index_base;
  stats->status = ZLM_PRO_STA_DUAL_INFEAS;
  prslv_printf(settings, p, 1,
               "Variable %d and variable %d are duplicate. Multiplier: %e Nonzeros: %d.\n",
               j + base, k + base, lambda, work->varnz[j]);
  prslv_printf(settings, p, 1,
               "Duplicate variable %d and %d makes the problem dual infeasible. v: %e\n", j + base,
               k + base, lambda);
  prslv_dumpvar(settings, p, 1, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  prslv_dumpvar(settings, p, 1, 0, PRSLV_DUMP_CURRENT, k, p->bkx[k], p->blx[k], p->bux[k]);
  int32_t r = prslv_initsol(p, sol);
  if (r) return r;
  double xk = -lambda * v;
  if (sol->itrwanted) {
    sol->itrprosta = ZLM_PRO_STA_DUAL_INFEAS;
    sol->itrsolsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
    for (int32_t q = 0; q < p->numcon; ++q) {
      sol->xc[q] = 0.0;
      sol->skc[q] = prslv_keystatus(p->bkc[q]);
    }
    for (int32_t q = 0; q < p->numvar; ++q) {
      sol->xx[q] = 0.0;
      sol->skx[q] = prslv_keystatus(p->bkx[q]);
    }
    sol->xx[j] = v;
    sol->xx[k] = xk;
    sol->skx[j] = sol->skx[k] = ZLM_SK_SUPBAS;
  }
  if (sol->baswanted) {
    sol->basprosta = ZLM_PRO_STA_DUAL_INFEAS;
    sol->bassolsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
    for (int32_t q = 0; q < p->numcon; ++q) {
      sol->basskc[q] = ZLM_SK_BAS;
      sol->basxc[q] = 0.0;
    }
    for (int32_t q = 0; q < p->numvar; ++q) sol->basskx[q] = prslv_keystatus(p->bkx[q]);
    sol->basxx[j] = v;
    sol->basskx[j] = ZLM_SK_BAS;
    sol->basxx[k] = xk;
    sol->basskx[k] = ZLM_SK_SUPBAS;
    int32_t q = 0;
    while (q < nj && p->bkc[rows[q]] == BK_FR) ++q;
    if (q == nj) {
      sysenv_printf(env, "varnz[%d]: %d nzi: %d\n", j, work->varnz[j], nj);
      for (int32_t z = 0; z < nj; ++z) sysenv_printf(env, "subi[%d] = %d\n", z, rows[z]);
      SYSENV_ASSERT(env, false);
    }
    int32_t bk = p->bkc[rows[q]];
    sol->basskc[rows[q]] = bk == BK_UP ? ZLM_SK_UPR : bk == BK_FX ? ZLM_SK_FIX : ZLM_SK_LOW;
  }
  return PRSLV_OK;
}
