// Fixed variables and columns fixed at a bound.
//
// Records (ints; doubles), b or d the number of recorded entries:
//   FIXVAR       [j, old bkx, b, i_1..i_b]; [old blx, old bux, a_1..a_b]
//   FIXCOLLOWER  [j, old bkx, d, r_1..r_d]; [old bux, a_1..a_d]
//   FIXCOLUPPER  [j, old bkx, d, r_1..r_d]; [old blx, a_1..a_d]
//   FIXCOLFREE   [j, old bkx, d, r_1..r_d]; [0, a_1..a_d]
// The fixed value itself is not recorded: in the reduced problem both bounds
// of j hold it. Fixing x_j = v moves a_ij v out of the bounds of every live
// row and cc_i a_ij v (the row's cost share) into cfix; the variable's own
// term cx_j v stays, since j stays in the problem as a fixed variable.
#include <algorithm>

#include "cpub/sysenv.h"
#include "prslv/optdat.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

// Takes the entry (r, a) of variable j out of live row r: counts, activity
// bounds, the bound shift by -a v and the cost share; marks the row. With
// setbounds the row's bounds are written through prslv_putconbound.
void leaverow(const prslv_settings *settings, prslv *p, prslv_stats *stats, prslv_work *work,
              int32_t j, int32_t r, double a, double v, bool setbounds)
{
  SYSENV_ASSERT(p->sysenv, work->conz[r] > 0);
  work->conz[r] -= 1;
  if (work->minninf) prslv_act_remove(p, work, r, p->bkx[j], p->blx[j], p->bux[j], a);
  p->cfix += p->cc[r] * a * v;
  double bl = p->blc[r], bu = p->buc[r];
  if (prslv_haslower(p->bkc[r])) bl -= a * v;
  if (prslv_hasupper(p->bkc[r])) bu -= a * v;
  if (setbounds) {
    prslv_putconbound(settings, p, stats, r, p->cc[r], p->bkc[r], bl, bu);
  } else {
    p->blc[r] = bl;
    p->buc[r] = bu;
    prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_MODIFIED, r, p->bkc[r], bl, bu);
  }
  prslv_markset_add(&work->marks, r);
}

// Kept solution of a column fixed at v with cost cx[j].
void keptfixed(const prslv_settings *settings, const prslv *p, prslv_sol *sol, int32_t j, int32_t n,
               const int32_t *rows, const double *vals, double v, double r)
{
  sol->skx[j] = ZLM_SK_FIX;
  if (settings->update_primal) {
    sol->xx[j] = v;
    for (int32_t k = 0; k < n; ++k)
      if (p->bkc[rows[k]] != BK_FR) sol->xc[rows[k]] -= vals[k] * v;
  }
  if (settings->update_dual) {
    sol->slx[j] = std::max(r, 0.0);
    sol->sux[j] = std::max(-r, 0.0);
  }
}

int32_t countlive(const prslv *p, int32_t n, const int32_t *rows, int32_t includefree)
{
  int32_t b = 0;
  for (int32_t k = 0; k < n; ++k) {
    SYSENV_ASSERT(p->sysenv, rows[k] >= 0 && rows[k] < p->numcon);
    if (includefree || p->bkc[rows[k]] != BK_FR) ++b;
  }
  return b;
}

}  // namespace

int32_t prslv_removefixvar(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t j, int32_t n,
                           const int32_t *rows, const double *vals, double value,
                           int32_t includefree)
{
  int32_t b = countlive(p, n, rows, includefree);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, FIXVAR, b + 3, b + 2, 0, 0, &ints, &dbls);
  if (r) return r;
  stats->numfixvar += 1;
  ints[0] = j;
  ints[1] = p->bkx[j];
  ints[2] = b;
  dbls[0] = p->blx[j];
  dbls[1] = p->bux[j];
  if (!(p->bkx[j] == BK_FX && p->blx[j] == value))
    prslv_dumpvar(settings, p, 5, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  int32_t count = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t h = rows[k];
    bool isfree = p->bkc[h] == BK_FR;
    if (isfree && !includefree) continue;
    if (count < b) {
      ints[3 + count] = h;
      dbls[2 + count] = vals[k];
    }
    ++count;
    if (!isfree)
      leaverow(settings, p, stats, work, j, h, vals[k], value, false);
    else if (work->conz[h] > 0)
      p->cx[j] += p->cc[h] * vals[k];
  }
  SYSENV_ASSERT(p->sysenv, count == b);
  prslv_fixvar(settings, p, stats, work->varnz, j, p->cx[j], value);
  if (settings->update_primal || settings->update_dual) {
    double rc = p->cx[j] - (sol->snx ? sol->snx[j] : 0.0);
    keptfixed(settings, p, sol, j, n, rows, vals, value, rc);
  }
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  return PRSLV_OK;
}

int32_t prslv_fixcolbound(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int32_t label, int32_t j, int32_t n,
                          const int32_t *rows, const double *vals, int32_t atlower,
                          int32_t includefree)
{
  sysenvt *env = p->sysenv;
  int32_t bk = p->bkx[j];
  SYSENV_ASSERT(env, bk != BK_FX);
  int32_t d = countlive(p, n, rows, includefree);
  int32_t type;
  double f, lost;
  if (bk == BK_FR) {
    type = FIXCOLFREE;
    f = 0.0;
    lost = 0.0;
  } else if (atlower) {
    SYSENV_ASSERT(env, prslv_haslower(bk));
    type = FIXCOLLOWER;
    f = p->blx[j];
    lost = p->bux[j];
  } else {
    if (!prslv_hasupper(bk)) {
      optdat_printbound(env, "xx", static_cast<uint32_t>(j), 0.0, static_cast<uint32_t>(bk),
                        p->blx[j], p->bux[j]);
      SYSENV_ASSERT(env, false);
    }
    type = FIXCOLUPPER;
    f = p->bux[j];
    lost = p->blx[j];
  }
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, type, d + 3, d + 1, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = j;
  ints[1] = bk;
  ints[2] = d;
  dbls[0] = lost;
  int32_t kind = label == PRSLV_DUMP_DOMINATED ? PRSLV_DUMP_DOMINATED : PRSLV_DUMP_CURRENT;
  prslv_dumpvar(settings, p, 3, 0, kind, j, bk, p->blx[j], p->bux[j]);
  int32_t count = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t row = rows[k];
    bool isfree = p->bkc[row] == BK_FR;
    if (isfree && !includefree) continue;
    if (count < d) {
      ints[3 + count] = row;
      dbls[1 + count] = vals[k];
    }
    ++count;
    if (!isfree)
      leaverow(settings, p, stats, work, j, row, vals[k], f, true);
    else if (work->conz[row] > 0)
      p->cx[j] += vals[k] * p->cc[row];
  }
  SYSENV_ASSERT(env, count == d);
  prslv_fixvar(settings, p, stats, work->varnz, j, p->cx[j], f);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (settings->update_primal || settings->update_dual) {
    keptfixed(settings, p, sol, j, n, rows, vals, f, p->cx[j]);
    if (settings->update_dual && sol->snx) sol->snx[j] = 0.0;
  }
  return PRSLV_OK;
}

int32_t prslv_keptvaratbound(const prslv_settings *settings, const prslv *p, const prslv_sol *sol,
                             const prslv_work *work, int32_t j, int32_t atlower)
{
  if (!settings->keep_primal) return 1;
  if (atlower) {
    SYSENV_ASSERT(p->sysenv, prslv_haslower(p->bkx[j]));
    return sol->xx[j] <= p->blx[j] + settings->tolx;
  }
  SYSENV_ASSERT(p->sysenv, prslv_hasupper(p->bkx[j]));
  return sol->xx[j] >= p->bux[j] - settings->tolx;
}

int32_t prslv_keptvarbasic(const prslv_settings *settings, const prslv_sol *sol, int32_t j)
{
  return (settings->update_primal || settings->update_dual) && sol->skx &&
         sol->skx[j] == ZLM_SK_BAS;
}

int32_t prslv_infeasvarbound(const prslv_settings *settings, const prslv *p, prslv_stats *stats,
                             int32_t j, int32_t bk, double bl, double bu)
{
  stats->status = ZLM_PRO_STA_PRIM_INFEAS;
  prslv_dumpvar(settings, p, 0, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  prslv_dumpvar(settings, p, 0, 0, PRSLV_DUMP_INFEASIBLE, j, bk, bl, bu);
  return PRSLV_OK;
}
