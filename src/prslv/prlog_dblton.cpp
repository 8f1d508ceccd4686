// Doubleton equality rows.
//
// Records (ints; doubles):
//   DOUBLETONSUBST  [i, j1, j2, old bkx[j1], old bkx[j2]];
//                   [cc[i], blc[i], buc[i], cx[j1], blx[j1], bux[j1],
//                    cx[j2], blx[j2], bux[j2], a1, a2]
//   DOUBLETONSHARED [n, pa, pb, j, i_0..i_{n-1}, j_0..j_{n-1}, old bkx[j],
//                    old bkx[j_0..j_{n-1}]];
//                   [blx[j], bux[j], (blx[j_k], bux[j_k]) for k = 0..n-1,
//                    alpha_pa, beta_pa (when pa < n), alpha_pb, beta_pb
//                    (when pb < n)]
//
// DOUBLETONSUBST: the equality a1 x_j1 + a2 x_j2 = rhs with x_j2 in no other
// row gives x_j2 = (rhs - a1 x_j1)/a2. The row is freed, j2 fixed at 0 with
// cost 0, its bounds become bounds of x_j1 where tighter, and its cost moves
// onto j1 (-a1 c2/a2) and into cfix (rhs c2/a2 + rhs cc_i).
//
// DOUBLETONSHARED: n equality rows alpha_k x_{j_k} + beta_k x_j = rhs_k
// share x_j; every x_{j_k} follows x_j, so the bounds of the j_k carry over
// to x_j (the tightest kept, the earliest row on ties, x_j's own on ties with
// its own) and the j_k become free. pa and pb are the positions of the rows
// that gave x_j its new lower and upper bound (n for none).
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/sysenv.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

void kept_subst(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t i,
                int32_t j1, int32_t j2, const prslv_dsbounds &b, bool samesign, double t0,
                double t1)
{
  int32_t k2 = sol->skx[j2];
  bool lowactive = samesign ? k2 == ZLM_SK_UPR : k2 == ZLM_SK_LOW;
  bool upactive = samesign ? k2 == ZLM_SK_LOW : k2 == ZLM_SK_UPR;
  bool fromj2lo = b.lsrc == PRSLV_DS_J2, fromj2up = b.usrc == PRSLV_DS_J2;
  if (!settings->removedconbasic) {
    if (fromj2lo && lowactive)
      sol->skx[j1] = ZLM_SK_LOW;
    else if (fromj2up && upactive)
      sol->skx[j1] = ZLM_SK_UPR;
    // j1's own bound equals the one j2 implies: x_j1 sits at it and leaves
    // the basis in place of j2.
    else if (sol->skx[j1] == ZLM_SK_BAS && lowactive && b.lsrc == PRSLV_DS_J1)
      sol->skx[j1] = ZLM_SK_LOW;
    else if (sol->skx[j1] == ZLM_SK_BAS && upactive && b.usrc == PRSLV_DS_J1)
      sol->skx[j1] = ZLM_SK_UPR;
  } else if (!(sol->skx[j1] == ZLM_SK_BAS && k2 == ZLM_SK_BAS)) {
    bool j1basic = sol->skx[j1] == ZLM_SK_BAS;
    if (fromj2lo && lowactive)
      sol->skx[j1] = ZLM_SK_LOW;
    else if (fromj2up)
      sol->skx[j1] = upactive ? ZLM_SK_UPR : j1basic ? ZLM_SK_UNK : sol->skx[j1];
    else if (j1basic)
      sol->skx[j1] = ZLM_SK_UNK;
  }
  if (settings->update_dual) {
    sol->slx[j1] += t0;
    sol->sux[j1] += t1;
  }
  SYSENV_ASSERT(p->sysenv, p->bkc[i] == BK_FR);
  sol->skc[i] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
  sol->skx[j2] = ZLM_SK_FIX;
  if (settings->update_primal) {
    sol->xc[i] = 0.0;
    sol->xx[j2] = p->blx[j2];
  }
  if (settings->update_dual) {
    sol->slx[j2] = std::max(p->cx[j2], 0.0);
    sol->sux[j2] = std::max(-p->cx[j2], 0.0);
    sol->y[i] = -p->cc[i];
    sol->slc[i] = sol->suc[i] = 0.0;
  }
}

}  // namespace

prslv_dsbounds prslv_doubletonbounds(double rhs, double a1, double a2, int32_t bk1, double bl1,
                                     double bu1, int32_t bk2, double bl2, double bu2)
{
  prslv_dsbounds b{};
  double lowfrom2 = (rhs - a2 * bl2) / a1;  // x_j1 at x_j2's lower bound
  double upfrom2 = (rhs - a2 * bu2) / a1;   // x_j1 at x_j2's upper bound
  b.lsrc = prslv_haslower(bk1) ? PRSLV_DS_J1 : PRSLV_DS_NONE;
  b.lo = prslv_haslower(bk1) ? bl1 : -kInf;
  b.usrc = prslv_hasupper(bk1) ? PRSLV_DS_J1 : PRSLV_DS_NONE;
  b.up = prslv_hasupper(bk1) ? bu1 : kInf;
  bool same = (a1 >= 0.0 && a2 >= 0.0) || (a1 <= 0.0 && a2 <= 0.0);
  // Same signs: x_j1 falls as x_j2 rises; opposite signs: it rises.
  double fromup = upfrom2, fromlo = lowfrom2;
  if (same) {
    if (prslv_hasupper(bk2) && (b.lsrc == PRSLV_DS_NONE || fromup > b.lo))
      b.lo = fromup, b.lsrc = PRSLV_DS_J2;
    if (prslv_haslower(bk2) && (b.usrc == PRSLV_DS_NONE || fromlo < b.up))
      b.up = fromlo, b.usrc = PRSLV_DS_J2;
  } else {
    if (prslv_hasupper(bk2) && (b.usrc == PRSLV_DS_NONE || fromup < b.up))
      b.up = fromup, b.usrc = PRSLV_DS_J2;
    if (prslv_haslower(bk2) && (b.lsrc == PRSLV_DS_NONE || fromlo > b.lo))
      b.lo = fromlo, b.lsrc = PRSLV_DS_J2;
  }
  bool haslo = b.lsrc != PRSLV_DS_NONE, hasup = b.usrc != PRSLV_DS_NONE;
  b.bk = haslo && hasup ? BK_RA : haslo ? BK_LO : hasup ? BK_UP : BK_FR;
  b.samesign = same;
  return b;
}

int32_t prslv_doubletonsubst(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int32_t i, int32_t j1,
                             int32_t j2, double a1, double a2, int32_t n, const int32_t *rows,
                             const double *vals, int32_t *refused)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, i >= 0 && i < p->numcon && j1 >= 0 && j1 < p->numvar);
  SYSENV_ASSERT(env, j2 >= 0 && j2 < p->numvar && j1 != j2);
  *refused = 0;
  if (std::fabs(a1) * settings->tol_dblton_ratio > std::fabs(a2)) {
    *refused = 1;
    return PRSLV_OK;
  }
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, DOUBLETONSUBST, 5, 11, 0, 0, &ints, &dbls);
  if (r) return r;
  stats->doubleton_substs += 1;
  double rhs = 0.5 * (p->blc[i] + p->buc[i]);
  double c1 = p->cx[j1], c2 = p->cx[j2];
  const int32_t rec[5] = {i, j1, j2, p->bkx[j1], p->bkx[j2]};
  const double drec[11] = {p->cc[i], p->blc[i],  p->buc[i],  c1, p->blx[j1], p->bux[j1],
                           c2,       p->blx[j2], p->bux[j2], a1, a2};
  std::copy(rec, rec + 5, ints);
  std::copy(drec, drec + 11, dbls);
  prslv_dsbounds b = prslv_doubletonbounds(rhs, a1, a2, p->bkx[j1], p->blx[j1], p->bux[j1],
                                           p->bkx[j2], p->blx[j2], p->bux[j2]);
  p->cfix += rhs * c2 / a2 + rhs * p->cc[i];
  double t0 = 0.0, t1 = 0.0;
  if (settings->update_dual) {
    if (b.samesign) {
      t0 = a1 * sol->sux[j2] / a2;
      t1 = a1 * sol->slx[j2] / a2;
    } else {
      t0 = -a1 * sol->slx[j2] / a2;
      t1 = -a1 * sol->sux[j2] / a2;
    }
  }
  prslv_freecon(settings, p, stats, work->conz, 0.0, i);
  p->cx[j2] = 0.0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t row = rows[k];
    if (p->bkc[row] == BK_FR || !work->minninf) continue;
    prslv_act_remove(p, work, row, p->bkx[j1], p->blx[j1], p->bux[j1], vals[k]);
    prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, row, b.bk, b.lo,
                  b.up, vals[k]);
  }
  prslv_fixvar(settings, p, stats, work->varnz, j2, 0.0, 0.0);
  prslv_putvarbound(settings, p, stats, j1, c1 - a1 * c2 / a2, b.bk, b.lo, b.up);
  SYSENV_ASSERT(env, work->varnz[j1] > 0);
  work->varnz[j1] -= 1;
  if (work->varnz[j1] == 1) prslv_marklist_add(&work->marks, j1);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (settings->update_primal || settings->update_dual)
    kept_subst(settings, p, sol, i, j1, j2, b, b.samesign, t0, t1);
  for (int32_t k = 0; k < n; ++k)
    if (p->bkc[rows[k]] != BK_FR) prslv_markset_add(&work->marks, rows[k]);
  // A ranged x_j1 may now cross or be fixed; a bound taken from x_j2 moves
  // with x_j1 by a1 / a2 times as much.
  if ((p->bkx[j1] != BK_FX && p->bkx[j1] != BK_RA) || stats->status) return PRSLV_OK;
  bool from2 = b.lsrc == PRSLV_DS_J2 || b.usrc == PRSLV_DS_J2;
  r = prslv_chkcrossvar(settings, p, sol, stats, work, j1, from2 ? std::fabs(a1 / a2) : 1.0);
  if (r || stats->status) return r;
  if (prslv_narrowbox_entries(p, settings, j1, p->blx[j1], p->bux[j1], n, rows, vals))
    return prslv_removefixvar(settings, p, sol, stats, work, j1, n, rows, vals,
                              0.5 * (p->blx[j1] + p->bux[j1]), 0);
  return PRSLV_OK;
}

namespace {

// The bounds of x_j implied through the rows of a shared-variable group.
struct sharedbounds {
  int32_t pa, pb;  // positions of the rows that gave them, n for none
  double lo, up;
};

sharedbounds shared_implied(const prslv *p, int32_t n, const int32_t *rows, const int32_t *others,
                            const double *alpha, const double *beta)
{
  sharedbounds s{n, n, -kInf, kInf};
  for (int32_t k = 0; k < n; ++k) {
    int32_t q = others[k];
    double rhs = 0.5 * (p->blc[rows[k]] + p->buc[rows[k]]);
    bool same = (alpha[k] >= 0.0 && beta[k] >= 0.0) || (alpha[k] <= 0.0 && beta[k] <= 0.0);
    double fromup = (rhs - p->bux[q] * alpha[k]) / beta[k];
    double fromlo = (rhs - p->blx[q] * alpha[k]) / beta[k];
    bool hasup = prslv_hasupper(p->bkx[q]), haslo = prslv_haslower(p->bkx[q]);
    double cand_lo = same ? fromup : fromlo, cand_up = same ? fromlo : fromup;
    bool got_lo = same ? hasup : haslo, got_up = same ? haslo : hasup;
    if (got_lo && (s.pa == n || cand_lo > s.lo)) s.lo = cand_lo, s.pa = k;
    if (got_up && (s.pb == n || cand_up < s.up)) s.up = cand_up, s.pb = k;
  }
  return s;
}

// Certificate of a group whose implied bounds of x_j cross: the rows that
// gave them are combined so that x_j drops out (multipliers 1/beta and
// -1/beta), and x_j's own bound closes the proof when only one side came
// from a row.
int32_t shared_infeasible(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, int32_t j, int32_t n, const int32_t *rows,
                          const int32_t *others, const double *alpha, const double *beta,
                          const sharedbounds &s)
{
  prslv_printf(settings, p, 1, "Problem is primal infeasible. var: %d\n", j);
  stats->status = ZLM_PRO_STA_PRIM_INFEAS;
  if (prslv_initsol(p, sol)) return PRSLV_SPACE;
  if (!sol->itrwanted) return PRSLV_OK;
  sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
  sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  auto rowdual = [&](int32_t k, double y) {
    int32_t r = rows[k], q = others[k];
    sol->y[r] = y;
    sol->slc[r] = std::max(y, 0.0);
    sol->suc[r] = std::max(-y, 0.0);
    // A'y + slx - sux = 0 on column q.
    double g = alpha[k] * y;
    if (g > 0.0) {
      sol->sux[q] += g;
      sol->skx[q] = ZLM_SK_UPR;
    } else {
      sol->slx[q] -= g;
      sol->skx[q] = ZLM_SK_LOW;
    }
  };
  if (s.pa < n) rowdual(s.pa, 1.0 / beta[s.pa]);
  if (s.pb < n) rowdual(s.pb, -1.0 / beta[s.pb]);
  if (s.pa < n && s.pb == n) {
    sol->sux[j] += 1.0;
    sol->skx[j] = ZLM_SK_UPR;
  } else if (s.pb < n && s.pa == n) {
    sol->slx[j] += 1.0;
    sol->skx[j] = ZLM_SK_LOW;
  }
  return PRSLV_OK;
}

// Moves the activity contribution of the live entries of column c (through
// the accessor, values scattered into val) from key k, l, u to k2, l2, u2.
void moveact(prslv *p, prslv_work *work, const prslv_gatherview *view, prslv_gatherfunc gather,
             int32_t c, int32_t *idx, double *val, int32_t k2, double l2, double u2)
{
  int32_t cnt = gather(view, 0, c, idx, val);
  SYSENV_ASSERT(p->sysenv, cnt >= 0 && cnt <= p->numcon);
  for (int32_t e = 0; e < cnt; ++e) {
    int32_t r = idx[e];
    if (p->bkc[r] == BK_FR) continue;
    if (work->minninf) {
      prslv_act_remove(p, work, r, p->bkx[c], p->blx[c], p->bux[c], val[r]);
      prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, r, k2, l2, u2,
                    val[r]);
    }
    prslv_markset_add(&work->marks, r);
  }
}

}  // namespace

int32_t prslv_doubletonshared(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                              prslv_stats *stats, prslv_work *work, int32_t j, int32_t n,
                              const int32_t *rows, const int32_t *others, const double *alpha,
                              const double *beta, const prslv_gatherview *view,
                              prslv_gatherfunc gather)
{
  sysenvt *env = p->sysenv;
  prslv_printf(settings, p, 5, "Normalize doubletons with shared variable. j: %d\n", j);
  SYSENV_ASSERT(env, j >= 0 && j < p->numvar && p->bkx[j] != BK_FX);
  for (int32_t k = 0; k < n; ++k)
    SYSENV_ASSERT(env, p->bkx[others[k]] != BK_FX && p->bkc[rows[k]] == BK_FX);
  prslv_scratch<int32_t> idx(p->bufenv1, p->numcon);
  prslv_scratch<double> val(p->bufenv1, p->numcon);
  if (!idx.ok() || !val.ok()) return PRSLV_SPACE;
  sharedbounds s = shared_implied(p, n, rows, others, alpha, beta);
  int32_t bk = p->bkx[j];
  if (s.pa < n && prslv_haslower(bk) && s.lo <= p->blx[j]) s.pa = n;
  if (s.pb < n && prslv_hasupper(bk) && s.up >= p->bux[j]) s.pb = n;
  bool haslo = s.pa < n || prslv_haslower(bk), hasup = s.pb < n || prslv_hasupper(bk);
  double lo = s.pa < n ? s.lo : p->blx[j], up = s.pb < n ? s.up : p->bux[j];
  int32_t key = haslo && hasup ? BK_RA : haslo ? BK_LO : hasup ? BK_UP : BK_FR;
  bool changed = s.pa < n || s.pb < n;
  if (changed && haslo && hasup && lo > settings->tolx + up) {
    // A basic certificate is not built here: with a basic part wanted the
    // infeasibility is left to the optimizer and nothing changes.
    if (sol->baswanted) return PRSLV_OK;
    return shared_infeasible(settings, p, sol, stats, j, n, rows, others, alpha, beta, s);
  }
  if (stats->status) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r =
      prslvstk_push(p, settings, stats, DOUBLETONSHARED, 3 * n + 5, 2 * n + 6, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = n;
  ints[1] = s.pa;
  ints[2] = s.pb;
  ints[3] = j;
  std::copy(rows, rows + n, ints + 4);
  std::copy(others, others + n, ints + n + 4);
  ints[2 * n + 4] = bk;
  dbls[0] = p->blx[j];
  dbls[1] = p->bux[j];
  for (int32_t k = 0; k < n; ++k) {
    ints[2 * n + 5 + k] = p->bkx[others[k]];
    dbls[2 + 2 * k] = p->blx[others[k]];
    dbls[3 + 2 * k] = p->bux[others[k]];
  }
  dbls[2 * n + 2] = dbls[2 * n + 3] = dbls[2 * n + 4] = dbls[2 * n + 5] = 0.0;
  if (s.pa < n) dbls[2 * n + 2] = alpha[s.pa], dbls[2 * n + 3] = beta[s.pa];
  if (s.pb < n) dbls[2 * n + 4] = alpha[s.pb], dbls[2 * n + 5] = beta[s.pb];
  for (int32_t k = 0; k < n; ++k) {
    int32_t q = others[k];
    if (p->bkx[q] == BK_FR) continue;
    moveact(p, work, view, gather, q, idx.get(), val.get(), BK_FR, 0.0, 0.0);
    prslv_putvarbound(settings, p, stats, q, p->cx[q], BK_FR, 0.0, 0.0);
  }
  if (changed) {
    SYSENV_ASSERT(env, gather(view, 0, j, nullptr, nullptr) == work->varnz[j]);
    moveact(p, work, view, gather, j, idx.get(), val.get(), key, lo, up);
    prslv_putvarbound(settings, p, stats, j, p->cx[j], key, lo, up);
  }
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}
