// Duplicate constraints. Two rows i and k with parallel coefficient vectors
// read, with g(x) their common normalised part, b and c their normalising
// coefficients and s_i, s_k their slacks,
//
//   b g(x) + p_i s_i = e_i,   c g(x) + p_k s_k = e_k.
//
// A slack is the row's own activity (index S = r: p = -1, e = 0, the row's
// key, bounds and cost) or a singleton column j of an equality row (index
// S = numcon + j: p = a_rj, e = blc_r, the column's key, bounds and cost).
// Eliminating g gives s_i = (e_i - (e_k - p_k s_k) b / c) / p_i, so the bound
// of s_k on the side the pair needs becomes a bound of s_i; row k (and its
// slack column) leaves the problem and its cost moves onto s_i and cfix.
// With mu = c/b, rho_i = p_i/b and rho_k = p_k/c, the bound from s_k is an
// upper bound of s_i when rho_i <= 0 and a lower bound otherwise.
//
// Record DUPLICATEROWS, taken before anything changes:
//   ints    [i, k, S_i, S_k, key of slack i, key of slack k]
//   doubles [cost_i, lower_i, upper_i, p_i, b,
//            cost_k, lower_k, upper_k, p_k, c, cc_k, blc_k, buc_k]
//
// Infeasible pair (prslv_duprowsinfeas): the Farkas vector y_k = -a_i y_i / a_k
// cancels the rows' common part; on the slacks, p y + sl - su = 0 with the
// bound duals on the two bounds that cross.
#include <algorithm>
#include <cmath>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "prslv/rowcheck.h"
#include "zolma.h"

namespace {

struct slack {
  bool isrow;
  int32_t idx;  // the row, or the column
  double p, e;
  int32_t key;
  double lo, up, cost;
};

// The slack S of row r, with the checks that it is one.
slack read_slack(const prslv *p, const prslv_work *work, int32_t r, int32_t s)
{
  sysenvt *env = p->sysenv;
  int32_t m = p->numcon;
  SYSENV_ASSERT(env, s >= 0 && s < m + p->numvar);
  if (s < m) {
    SYSENV_ASSERT(env, s == r);
    return slack{true, r, -1.0, 0.0, p->bkc[r], p->blc[r], p->buc[r], p->cc[r]};
  }
  int32_t j = s - m;
  SYSENV_ASSERT(env, work->varnz[j] == 1);
  int32_t row = -1;
  double a = 0.0;
  prslv_col_first_active(p, j, &row, &a);
  SYSENV_ASSERT(env, row == r && p->bkc[r] == BK_FX);
  return slack{false, j, a, p->blc[r], p->bkx[j], p->blx[j], p->bux[j], p->cx[j]};
}

void dump_slack(const prslv_settings *settings, const prslv *p, int32_t level, const slack &s)
{
  if (s.isrow)
    prslv_dumpcon(settings, p, level, 0, PRSLV_DUMP_CURRENT, s.idx, s.key, s.lo, s.up);
  else
    prslv_dumpvar(settings, p, level, 0, PRSLV_DUMP_CURRENT, s.idx, s.key, s.lo, s.up);
}

int32_t *status_of(prslv_sol *sol, const slack &s)
{
  return s.isrow ? &sol->skc[s.idx] : &sol->skx[s.idx];
}
double *lowerdual_of(prslv_sol *sol, const slack &s)
{
  return s.isrow ? &sol->slc[s.idx] : &sol->slx[s.idx];
}
double *upperdual_of(prslv_sol *sol, const slack &s)
{
  return s.isrow ? &sol->suc[s.idx] : &sol->sux[s.idx];
}

// The vectors of one part (interior or basic) of a certificate; in the
// basic part a row slack keeps its row basic.
struct certvecs {
  int32_t *skc, *skx;
  double *y, *slc, *suc, *slx, *sux;
  bool rowkeepsbasic;
};

// Writes one slack's part of the infeasibility certificate: its row's dual
// y, its bound duals (sl, su) and its status on the side up names.
void put_certificate(const certvecs &v, const slack &s, int32_t row, bool up, double y, double sl,
                     double su)
{
  int32_t key = s.key == BK_FX ? ZLM_SK_FIX : up ? ZLM_SK_UPR : ZLM_SK_LOW;
  v.y[row] = y;
  if (s.isrow) {
    if (!v.rowkeepsbasic) v.skc[row] = key;
    v.slc[row] = sl;
    v.suc[row] = su;
    return;
  }
  v.skx[s.idx] = key;
  v.slx[s.idx] = sl;
  v.sux[s.idx] = su;
  v.slc[row] = std::max(y, 0.0);
  v.suc[row] = std::max(-y, 0.0);
}

void keep_merge(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t i,
                int32_t k, const slack &si, const slack &sk, double b, double c)
{
  double mu = c / b, rhoi = si.p / b, rhok = sk.p / c;
  int32_t o = *status_of(sol, si), q = *status_of(sol, sk);
  if (q != ZLM_SK_BAS && o == ZLM_SK_BAS) {
    bool atbound = (rhok <= 0.0 && q == ZLM_SK_UPR) || (rhok > 0.0 && q == ZLM_SK_LOW);
    if (atbound) o = rhoi <= 0.0 ? ZLM_SK_UPR : ZLM_SK_LOW;
  }
  *status_of(sol, si) = o;
  sol->skc[k] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
  if (!sk.isrow) sol->skx[sk.idx] = ZLM_SK_FIX;
  if (settings->update_primal) {
    sol->xc[k] = 0.0;
    if (!sk.isrow) sol->xx[sk.idx] = 0.0;
  }
  if (!settings->update_dual) return;
  sol->y[i] += mu * sol->y[k];
  double slk = *lowerdual_of(sol, sk), suk = *upperdual_of(sol, sk);
  double f = mu * si.p / sk.p;
  if (rhoi <= 0.0)
    *upperdual_of(sol, si) += rhok <= 0.0 ? f * suk : -f * slk;
  else
    *lowerdual_of(sol, si) = rhok <= 0.0 ? -f * suk : f * slk;
  if (!si.isrow) {
    double t = p->cc[i] + sol->y[i];
    sol->slc[i] = std::max(t, 0.0);
    sol->suc[i] = std::max(-t, 0.0);
  }
  sol->y[k] = sol->slc[k] = sol->suc[k] = 0.0;
  if (!sk.isrow) sol->slx[sk.idx] = sol->sux[sk.idx] = 0.0;
}

}  // namespace

int32_t prslv_mergeduprows(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t i,
                           int32_t k, double b, double c, int32_t slacki, int32_t slackk)
{
  sysenvt *env = p->sysenv;
  slack si = read_slack(p, work, i, slacki);
  slack sk = read_slack(p, work, k, slackk);
  SYSENV_ASSERT(env, si.key != BK_FX && sk.key != BK_FX);
  double mu = c / b, rhoi = si.p / b, rhok = sk.p / c;
  SYSENV_ASSERT(env, rhok <= 0.0 ? prslv_hasupper(sk.key) : prslv_haslower(sk.key));
  double beta = rhok <= 0.0 ? sk.up : sk.lo;
  double t = (si.e - (sk.e - sk.p * beta) * b / c) / si.p;
  double lo = si.lo, up = si.up;
  if (rhoi <= 0.0) {
    SYSENV_ASSERT(env, prslv_haslower(si.key));
    up = t;
  } else {
    SYSENV_ASSERT(env, prslv_hasupper(si.key));
    lo = t;
  }

  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, DUPLICATEROWS, 6, 13, 0, 0, &ints, &dbls);
  if (r) return r;
  int32_t base = settings->log_index_base;
  prslv_printf(settings, p, 3,
               "Constraint %d and constraint %d are duplicate. Multiplier: %e Nonzeros: %d.\n",
               i + base, k + base, mu, work->conz[i]);
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_CURRENT, i, p->bkc[i], p->blc[i], p->buc[i]);
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_CURRENT, k, p->bkc[k], p->blc[k], p->buc[k]);
  const int32_t fi[6] = {i, k, slacki, slackk, si.key, sk.key};
  const double fd[13] = {si.cost, si.lo, si.up, si.p,    b,         sk.cost,  sk.lo,
                         sk.up,   sk.p,  c,     p->cc[k], p->blc[k], p->buc[k]};
  std::copy(fi, fi + 6, ints);
  std::copy(fd, fd + 13, dbls);

  for (int64_t q = acolt->begin[k]; q < acolt->end[k]; ++q) {
    int32_t j = acolt->index[q];
    if (p->bkx[j] == BK_FX) continue;
    SYSENV_ASSERT(env, work->varnz[j] > 0);
    work->varnz[j] -= 1;
    if (work->varnz[j] == 1) prslv_marklist_add(&work->marks, j);
  }
  p->cfix += sk.e * p->cc[k] + (sk.e - mu * si.e) * sk.cost / sk.p;
  double cost = si.cost + mu * sk.cost * si.p / sk.p;
  if (si.isrow) {
    prslv_putconbound(settings, p, stats, i, cost, BK_RA, lo, up);
  } else {
    const spmatt *a = p->a;
    int32_t j = si.idx;
    int32_t n = static_cast<int32_t>(a->end[j] - a->begin[j]);
    prslv_updconact(settings, p, work, j, n, a->index + a->begin[j], a->value + a->begin[j], BK_RA,
                    lo, up);
    prslv_putvarbound(settings, p, stats, j, cost, BK_RA, lo, up);
  }
  if (!sk.isrow) prslv_fixvar(settings, p, stats, work->varnz, sk.idx, 0.0, 0.0);
  prslv_markset_add(&work->marks, i);
  prslv_freecon(settings, p, stats, work->conz, 0.0, k);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  stats->dup_cons += 1;

  // A move of s_i's new bound by d moves the bound of s_k it came from by
  // d rho_i / rho_k: a crossing is measured there too.
  double scale = std::fabs(rhoi / rhok);
  r = si.isrow ? prslv_row_check(settings, p, sol, stats, work, acolt, i, scale)
               : prslv_chkcrossvar(settings, p, sol, stats, work, si.idx, scale);
  if (r || stats->status) return r;
  if (settings->update_primal || settings->update_dual)
    keep_merge(settings, p, sol, i, k, si, sk, b, c);

  double tolx = settings->tolx;
  if (si.isrow) {
    if ((p->bkc[i] == BK_RA || p->bkc[i] == BK_FX) && p->buc[i] - p->blc[i] <= tolx)
      return prslv_fixconval(settings, p, sol, stats, work, i, 0.5 * p->blc[i] + 0.5 * p->buc[i]);
    return PRSLV_OK;
  }
  int32_t j = si.idx;
  if ((p->bkx[j] == BK_RA || p->bkx[j] == BK_FX) && p->bux[j] - p->blx[j] <= tolx) {
    const spmatt *a = p->a;
    int32_t n = static_cast<int32_t>(a->end[j] - a->begin[j]);
    return prslv_removefixvar(settings, p, sol, stats, work, j, n, a->index + a->begin[j],
                              a->value + a->begin[j], 0.5 * p->blx[j] + 0.5 * p->bux[j], 0);
  }
  return PRSLV_OK;
}

int32_t prslv_duprowsinfeas(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                            prslv_stats *stats, prslv_work *work, int32_t i, int32_t k, double ai,
                            double ak, int32_t slacki, int32_t slackk)
{
  sysenvt *env = p->sysenv;
  int32_t base = settings->log_index_base;
  prslv_printf(settings, p, 1,
               "Constraint %d and constraint %d are duplicate. Multiplier: %e Nonzeros: %d.\n",
               i + base, k + base, -ak / ai, work->conz[i]);
  prslv_dumpcon(settings, p, 1, 0, PRSLV_DUMP_CURRENT, i, p->bkc[i], p->blc[i], p->buc[i]);
  prslv_dumpcon(settings, p, 1, 0, PRSLV_DUMP_CURRENT, k, p->bkc[k], p->blc[k], p->buc[k]);
  int32_t r = prslv_initsol(p, sol);
  if (r) return r;
  slack si = read_slack(p, work, i, slacki);
  slack sk = read_slack(p, work, k, slackk);
  sysenv_printf(env, "aip: %e ajq: %e\n", si.p, sk.p);
  dump_slack(settings, p, 1, si);
  dump_slack(settings, p, 1, sk);
  bool upi = si.p / ai > 0.0, upk = sk.p / ak <= 0.0;
  SYSENV_ASSERT(env, upi ? prslv_hasupper(si.key) : prslv_haslower(si.key));
  SYSENV_ASSERT(env, upk ? prslv_hasupper(sk.key) : prslv_haslower(sk.key));
  prslv_printf(settings, p, 1, "The problem is primal infeasible\n");
  stats->status = ZLM_PRO_STA_PRIM_INFEAS;

  double sli = upi ? 0.0 : 1.0, sui = upi ? 1.0 : 0.0;
  double yi = -(sli - sui) / si.p;
  double yk = -ai * yi / ak;
  double slk = upk ? 0.0 : -sk.p * yk, suk = upk ? sk.p * yk : 0.0;
  if (sol->itrwanted) {
    sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    for (int32_t q = 0; q < p->numcon; ++q) sol->skc[q] = prslv_keystatus(p->bkc[q]);
    for (int32_t q = 0; q < p->numvar; ++q) sol->skx[q] = prslv_keystatus(p->bkx[q]);
    certvecs v{sol->skc, sol->skx, sol->y, sol->slc, sol->suc, sol->slx, sol->sux, false};
    put_certificate(v, si, i, upi, yi, sli, sui);
    put_certificate(v, sk, k, upk, yk, slk, suk);
  }
  if (sol->baswanted) {
    sol->basprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->bassolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    for (int32_t q = 0; q < p->numcon; ++q) {
      sol->basskc[q] = ZLM_SK_BAS;
      sol->basy[q] = sol->basslc[q] = sol->bassuc[q] = 0.0;
    }
    for (int32_t q = 0; q < p->numvar; ++q) {
      sol->basskx[q] = prslv_keystatus(p->bkx[q]);
      sol->basslx[q] = sol->bassux[q] = 0.0;
    }
    certvecs v{sol->basskc, sol->basskx, sol->basy,  sol->basslc,
               sol->bassuc, sol->basslx, sol->bassux, true};
    put_certificate(v, si, i, upi, yi, sli, sui);
    put_certificate(v, sk, k, upk, yk, slk, suk);
  }
  return PRSLV_OK;
}
