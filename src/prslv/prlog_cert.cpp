// Certificates built by presolve on affine conic constraints and on
// variables along which the objective improves without limit.
//
// On an affine conic constraint k with members x_q (q its variables):
//  - a dual vector v (primal infeasibility or ill-posedness) goes into the
//    constraint's doty block, and the members' bound duals balance it:
//    slx_q - sux_q = -v_m;
//  - a primal direction x (dual infeasibility or ill-posedness) becomes the
//    members' values, and the constraint activities follow as A x.
// On a variable j with direction value t (dual infeasibility): x_j = t and,
// per constraint that j touches, a compensating candidate keeps the ray in
// the constraint's bounds: either the constraint's activity absorbs a·t, or
// a singleton column q of that constraint moves by -a·t/w.
#include <algorithm>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/afcoco.h"
#include "prslv/prlog.h"
#include "zolma.h"

namespace {

void check_acctype(const prslv *p, int64_t k)
{
  int32_t type = static_cast<int32_t>(p->acc->type[k]);
  if (type < 4 || type > 13) {
    sysenv_printf(p->sysenv, "acc type: %d\n", type);
    sysenv_fatal(p->sysenv, __FILE__, __LINE__, "acc type: %d", type);
  }
}

// Status by the bound duals: FX gives FIX; a positive lower dual on a lower
// bound LOW; a positive upper dual on an upper bound UPR; else SUPBAS.
int32_t dualstatus(int32_t bk, double sl, double su)
{
  if (bk == BK_FX) return ZLM_SK_FIX;
  if (sl > 0.0 && (bk == BK_LO || bk == BK_RA)) return ZLM_SK_LOW;
  if (su > 0.0 && (bk == BK_UP || bk == BK_RA)) return ZLM_SK_UPR;
  return ZLM_SK_SUPBAS;
}

// Status of a value w on a ray by its key (tolerance tau).
int32_t raystatus(int32_t bk, double w, double tau)
{
  switch (bk) {
    case BK_LO: return w <= tau ? ZLM_SK_LOW : ZLM_SK_SUPBAS;
    case BK_RA: return w <= tau ? ZLM_SK_LOW : ZLM_SK_UPR;
    case BK_UP: return w >= tau ? ZLM_SK_UPR : ZLM_SK_SUPBAS;
    case BK_FX: return ZLM_SK_FIX;
    default: return ZLM_SK_SUPBAS;
  }
}

int32_t certaccdual(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                    prslv_stats *stats, int64_t k, const double *v, int32_t status, int32_t solsta,
                    const char *message)
{
  SYSENV_ASSERT(p->sysenv, sol->baswanted == 0);
  prslv_printf(settings, p, 1, "%s", message);
  stats->status = status;
  if (prslv_initsol(p, sol)) return PRSLV_SPACE;
  if (!sol->itrwanted) return PRSLV_OK;
  sol->itrprosta = status;
  sol->itrsolsta = solsta;
  SYSENV_ASSERT(p->sysenv, sol->statusacc != nullptr);
  check_acctype(p, k);
  sol->statusacc[sol->statusacc_p[k]] = 8;
  const afcocot *acc = p->acc;
  const int64_t *members = acc->members + acc->offset[k];
  std::copy(v, v + acc->dim[k], sol->doty + sol->dotystart[k]);
  for (int64_t m = 0; m < acc->dim[k]; ++m) {
    int64_t q = members[m];
    sol->slx[q] = std::max(0.0, -v[m]);
    sol->sux[q] = v[m] > 0.0 ? v[m] : 0.0;
  }
  for (int32_t i = 0; i < p->numcon; ++i)
    sol->skc[i] = dualstatus(p->bkc[i], sol->slc[i], sol->suc[i]);
  for (int32_t j = 0; j < p->numvar; ++j)
    sol->skx[j] = dualstatus(p->bkx[j], sol->slx[j], sol->sux[j]);
  return PRSLV_OK;
}

int32_t certaccprimal(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                      prslv_stats *stats, int64_t k, const double *x, int32_t status,
                      int32_t solsta, const char *message)
{
  SYSENV_ASSERT(p->sysenv, sol->baswanted == 0);
  if (message) prslv_printf(settings, p, 1, "%s", message);
  stats->status = status;
  if (prslv_initsol(p, sol)) return PRSLV_SPACE;
  if (!sol->itrwanted) return PRSLV_OK;
  sol->itrprosta = status;
  sol->itrsolsta = solsta;
  SYSENV_ASSERT(p->sysenv, sol->statusacc != nullptr);
  check_acctype(p, k);
  sol->statusacc[sol->statusacc_p[k]] = 7;
  for (int32_t j = 0; j < p->numvar; ++j) sol->skx[j] = prslv_keystatus(p->bkx[j]);
  const afcocot *acc = p->acc;
  const int64_t *members = acc->members + acc->offset[k];
  double tau = settings->tolx;
  for (int64_t m = 0; m < acc->dim[k]; ++m) {
    int32_t q = static_cast<int32_t>(members[m]);
    sol->xx[q] = x[m];
    spmat_axpyvec(x[m], p->a, q, sol->xc);
    sol->skx[q] = raystatus(p->bkx[q], x[m], tau);
  }
  for (int32_t i = 0; i < p->numcon; ++i) sol->skc[i] = raystatus(p->bkc[i], sol->xc[i], tau);
  return PRSLV_OK;
}

// The candidate of a constraint for the sign of a·t: its index and
// coefficient. A zero a or t is fatal; a missing candidate too.
int32_t pick(const prslv *p, const prslv_candidate &c, int32_t i, int32_t j, double a, double t,
             double *w)
{
  sysenvt *env = p->sysenv;
  int32_t none = p->numcon + p->numvar;
  double s = a * t;
  SYSENV_ASSERT(env, s != 0.0);
  if (s > 0.0) {
    SYSENV_ASSERT(env, c.upcand != none);
    *w = c.upcoef;
    return c.upcand;
  }
  if (c.dncand == none)
    sysenv_fatal(env, __FILE__, __LINE__, "dualinfeasvar guy[%d]: %d nil: %d aij: %e xj: %e", i,
                 c.dncand, none, a, t);
  *w = c.dncoef;
  return c.dncand;
}

// Interior part of a ray on j: its entries move their candidates.
void ray_interior(const prslv *p, prslv_sol *sol, const prslv_work *work, int32_t j, double t,
                  int32_t n, const int32_t *rows, const double *vals, const prslv_candidate *cand)
{
  sol->itrprosta = ZLM_PRO_STA_DUAL_INFEAS;
  sol->itrsolsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
  for (int32_t i = 0; i < p->numcon; ++i) sol->skc[i] = prslv_keystatus(p->bkc[i]);
  for (int32_t q = 0; q < p->numvar; ++q) sol->skx[q] = prslv_keystatus(p->bkx[q]);
  sol->xx[j] = t;
  sol->skx[j] = ZLM_SK_SUPBAS;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = rows[k];
    if (p->bkc[i] == BK_FR) continue;
    double a = vals[k], w = 0.0;
    int32_t c = pick(p, cand[k], i, j, a, t, &w);
    if (c < p->numcon) {
      sol->xc[c] = t * a;
      sol->skc[c] = ZLM_SK_SUPBAS;
      continue;
    }
    int32_t q = c - p->numcon;
    if (work->varnz[q] != 1)
      sysenv_fatal(p->sysenv, __FILE__, __LINE__, "i: %d j: %d varnz[%d]: %d aip: %e aij: %e\n", i,
                   j, q, work->varnz[q], w, a);
    sol->xx[q] = -t * a / w;
    sol->skx[q] = ZLM_SK_SUPBAS;
  }
}

void ray_basic(const prslv *p, prslv_sol *sol, int32_t j, double t, int32_t n, const int32_t *rows,
               const double *vals, const prslv_candidate *cand)
{
  sol->basprosta = ZLM_PRO_STA_DUAL_INFEAS;
  sol->bassolsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
  for (int32_t i = 0; i < p->numcon; ++i) {
    sol->basskc[i] = ZLM_SK_BAS;
    sol->basxc[i] = 0.0;
  }
  for (int32_t q = 0; q < p->numvar; ++q) {
    sol->basskx[q] = prslv_keystatus(p->bkx[q]);
    sol->basxx[q] = 0.0;
  }
  sol->basxx[j] = t;
  sol->basskx[j] = ZLM_SK_SUPBAS;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = rows[k];
    if (p->bkc[i] == BK_FR) continue;
    double a = vals[k], w = 0.0;
    int32_t c = pick(p, cand[k], i, j, a, t, &w);
    if (w == 0.0)
      sysenv_fatal(p->sysenv, __FILE__, __LINE__,
                   a * t > 0.0 ? "gly p: %d aip: %e i: %d\n" : "guy p: %d aip: %e i: %d\n", c, w,
                   i);
    if (c < p->numcon) {
      sol->basxc[c] = a * t;
      continue;
    }
    int32_t q = c - p->numcon;
    sol->basskc[i] = prslv_keystatusnb(p->bkc[i]);
    sol->basxx[q] = -a * t / w;
    sol->basskx[q] = ZLM_SK_BAS;
  }
}

}  // namespace

int32_t prslv_certaccprimalinfeas(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, int64_t k, const double *v)
{
  return certaccdual(settings, p, sol, stats, k, v, ZLM_PRO_STA_PRIM_INFEAS,
                     ZLM_SOL_STA_PRIM_INFEAS_CER, "Problem is primal infeasible.\n");
}

int32_t prslv_certaccprimalillposed(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                    prslv_stats *stats, int64_t k, const double *v)
{
  return certaccdual(settings, p, sol, stats, k, v, ZLM_PRO_STA_ILL_POSED,
                     ZLM_SOL_STA_PRIM_ILLPOSED_CER, "The primal problem is illposed.\n");
}

int32_t prslv_certaccdualillposed(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, int64_t k, const double *x)
{
  return certaccprimal(settings, p, sol, stats, k, x, ZLM_PRO_STA_ILL_POSED,
                       ZLM_SOL_STA_DUAL_ILLPOSED_CER, "Problem is dual ill posed.\n");
}

int32_t prslv_certaccdualinfeas(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                prslv_stats *stats, int64_t k, const double *x)
{
  return certaccprimal(settings, p, sol, stats, k, x, ZLM_PRO_STA_DUAL_INFEAS,
                       ZLM_SOL_STA_DUAL_INFEAS_CER, nullptr);
}

int32_t prslv_certsingletondualinfeas(const prslv_settings *settings, const prslv *p,
                                      prslv_sol *sol, prslv_stats *stats, const prslv_work *work,
                                      int32_t j, int32_t i, double a, double t,
                                      const prslv_candidate *cand)
{
  int32_t base = settings->log_index_base;
  prslv_printf(settings, p, 1,
               "Singleton variable %d in row %d makes the problem dual infeasible. cx[j]: %e  "
               "A[i,j]: %e cc[i]: %e\n",
               j + base, i + base, p->cx[j], a, p->cc[i]);
  prslv_dumpvar(settings, p, 1, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  prslv_dumpcon(settings, p, 1, 0, PRSLV_DUMP_CURRENT, i, p->bkc[i], p->blc[i], p->buc[i]);
  SYSENV_ASSERT(p->sysenv, p->bkc[i] != BK_FR);
  SYSENV_ASSERT(p->sysenv, p->bkx[j] != BK_FX);
  SYSENV_ASSERT(p->sysenv, work->varnz[j] == 1);
  stats->status = ZLM_PRO_STA_DUAL_INFEAS;
  if (prslv_initsol(p, sol)) return PRSLV_SPACE;
  if (sol->itrwanted) ray_interior(p, sol, work, j, t, 1, &i, &a, cand);
  if (sol->baswanted) ray_basic(p, sol, j, t, 1, &i, &a, cand);
  return PRSLV_OK;
}

int32_t prslv_certvardualinfeas(const prslv_settings *settings, const prslv *p, prslv_sol *sol,
                                prslv_stats *stats, const prslv_work *work, int32_t j, double t,
                                int32_t n, const int32_t *rows, const double *vals,
                                const prslv_candidate *cand)
{
  prslv_printf(settings, p, 1, "Variable %d makes the problem dual infeasible\n",
               j + settings->log_index_base);
  prslv_dumpvar(settings, p, 1, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = rows[k];
    if (p->bkc[i] != BK_FR)
      prslv_dumpcon(settings, p, 1, 1, PRSLV_DUMP_FIXING, i, p->bkc[i], p->blc[i], p->buc[i]);
  }
  stats->status = ZLM_PRO_STA_DUAL_INFEAS;
  if (prslv_initsol(p, sol)) return PRSLV_SPACE;
  if (sol->itrwanted) ray_interior(p, sol, work, j, t, n, rows, vals, cand);
  if (sol->baswanted) ray_basic(p, sol, j, t, n, rows, vals, cand);
  return PRSLV_OK;
}
