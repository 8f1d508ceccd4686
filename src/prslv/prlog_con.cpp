// Constraint bound drops and constraint fixing.
//
// Records (ints; doubles):
//   DROPCON   [i, old bkc, n, j_1..j_n]; [old blc, old buc, old cc, a_1..a_n]
//   DROPCONLO [i]; [old blc]        DROPCONUP [i]; [old buc]
//   FIXCONLO  [i, old bkc]; [old buc]   FIXCONUP [i, old bkc]; [old blc]
//   FIXCONVAL [i, old bkc]; [old blc, old buc]
// Removing a constraint moves its cost cc_i * (a_i x) onto its variables, so
// the objective does not change.
#include <algorithm>

#include "cpub/sysenv.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

// Drops one side of a row, removes a row whole or turns it into an equality, and settles rows that
// have no entries left. Each change pushes a record, fills it from the current problem, alters the
// problem and then commits, so old bounds and costs are read before they are overwritten. If a
// primal or dual solution is carried along, it is adjusted afterwards, with the row's duals tied
// by cc + y = slc - suc. prslv_dropconbound picks partial or full removal; prslv_certemptycon uses
// it for a feasible empty row and otherwise writes an infeasibility certificate.
bool keepupdate(const prslv_settings *s) { return s->update_primal || s->update_dual; }

// The kept duals after moving d = -slc (lower dropped) + suc (upper dropped)
// off constraint i: g = slx - a d - sux must keep its sign on bounds j has.
bool dual_refuses(const prslv_settings *settings, const prslv *p, const prslv_sol *sol, int32_t n,
                  const int32_t *cols, const double *vals, double d)
{
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = cols[k];
    // A fixed variable accepts a reduced cost of either sign, so it can't cause a refusal.
    if (p->bkx[j] == BK_FX) continue;
    double g = sol->slx[j] - vals[k] * d - sol->sux[j];
    // With slx = sux = 0, a = 2 and d = -3, g is 6: it would have to become slx, which needs a
    // lower bound on j.
    if (g > settings->tols && !prslv_haslower(p->bkx[j])) return true;
    if (g < -settings->tols && !prslv_hasupper(p->bkx[j])) return true;
  }
  return false;
}

// Turns a range into a one-sided row. The row and its cost stay, so one old bound is enough for
// the record.
int32_t dropone(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                prslv_work *work, int32_t i, int32_t droplo, int32_t dropup)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, droplo || dropup);
  SYSENV_ASSERT(env, p->bkc[i] == BK_RA);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r =
      prslvstk_push(p, settings, stats, droplo ? DROPCONLO : DROPCONUP, 1, 1, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = i;
  dbls[0] = droplo ? p->blc[i] : p->buc[i];
  // Both bound values are passed on as they were; the new key alone says which side still counts.
  prslv_putconbound(settings, p, stats, i, p->cc[i], droplo ? BK_UP : BK_LO, p->blc[i], p->buc[i]);
  prslv_markset_add(&work->marks, i);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (keepupdate(settings)) {
    // A status that names the dropped side has lost its meaning; a status at the other side stays
    // valid.
    if ((sol->skc[i] == ZLM_SK_LOW && droplo) || (sol->skc[i] == ZLM_SK_UPR && dropup))
      sol->skc[i] = ZLM_SK_UNK;
  }
  // Clearing one slack dual must be matched in y to keep cc + y = slc - suc. With cc = 0, slc = 3,
  // suc = 1 and y = 2, dropping the lower side leaves slc = 0 and y = -1.
  if (settings->update_dual) {
    if (droplo) {
      sol->y[i] -= sol->slc[i];
      sol->slc[i] = 0.0;
    } else {
      sol->y[i] += sol->suc[i];
      sol->suc[i] = 0.0;
    }
  }
  return PRSLV_OK;
}

// Adjusts the kept solution to a row that has left the problem: statuses first, then the activity,
// then the row's dual moved onto the reduced costs of its variables.
void removal_update(const prslv_settings *settings, prslv_sol *sol, const prslv *p, int32_t n,
                    const int32_t *cols, const double *vals, int32_t i, int32_t droplo,
                    int32_t dropup)
{
  // A basis has as many members as there are rows, so losing a row that was not basic itself
  // leaves one basic variable too many. It is demoted only when the row holds exactly one
  // candidate; the scan stops at the second, since the choice would then be ambiguous.
  if (sol->skc[i] != ZLM_SK_BAS) {
    int32_t basic = -1, nbasic = 0;
    for (int32_t k = 0; k < n && nbasic < 2; ++k)
      if (p->bkx[cols[k]] != BK_FX && sol->skx[cols[k]] == ZLM_SK_BAS) {
        basic = cols[k];
        ++nbasic;
      }
    if (nbasic == 1) sol->skx[basic] = ZLM_SK_SUPBAS;
  }
  sol->skc[i] = settings->removedconbasic ? ZLM_SK_BAS : ZLM_SK_UNK;
  if (settings->update_primal) sol->xc[i] = 0.0;
  if (!settings->update_dual) return;
  double d = (droplo ? -sol->slc[i] : 0.0) + (dropup ? sol->suc[i] : 0.0);
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = cols[k];
    int32_t bk = p->bkx[j];
    if (bk == BK_FX) continue;
    double g = sol->slx[j] - vals[k] * d - sol->sux[j];
    // The sign of g picks the side, and a part with no bound to carry it is cut to 0. For rows
    // that passed dual_refuses the part cut is at most tols.
    sol->slx[j] = bk == BK_LO || bk == BK_RA ? std::max(g, 0.0) : 0.0;
    sol->sux[j] = bk == BK_UP || bk == BK_RA ? std::max(-g, 0.0) : 0.0;
  }
  sol->y[i] += d;
  if (droplo) sol->slc[i] = 0.0;
  if (dropup) sol->suc[i] = 0.0;
}

int32_t dropall(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                prslv_work *work, int32_t i, int32_t n, const int32_t *cols, const double *vals,
                int32_t droplo, int32_t dropup)
{
  // conz counts the live entries, so the record is sized by it while n may also include fixed
  // columns.
  int32_t nz = work->conz[i];
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, DROPCON, nz + 3, nz + 3, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = i;
  ints[1] = p->bkc[i];
  ints[2] = nz;
  dbls[0] = p->blc[i];
  dbls[1] = p->buc[i];
  dbls[2] = p->cc[i];
  int32_t count = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = cols[k];
    if (p->bkx[j] == BK_FX) continue;
    // The record has room for nz entries. Counting goes on past that without writing, so that a
    // mismatch is reported below instead of overrunning the record.
    if (count < nz) {
      ints[3 + count] = j;
      dbls[3 + count] = vals[k];
    }
    ++count;
    SYSENV_ASSERT(p->sysenv, work->varnz[j] > 0);
    work->varnz[j] -= 1;
    // A variable left with a single entry is queued in the mark list.
    if (work->varnz[j] == 1) prslv_marklist_add(&work->marks, j);
    // With cc_i = 2 and a = 3 the cost of j rises by 6, which stands in for the row's cost on that
    // term.
    p->cx[j] += vals[k] * p->cc[i];
  }
  if (count != nz) {
    prslv_dumpcon(settings, p, -1, 0, PRSLV_DUMP_CURRENT, i, p->bkc[i], p->blc[i], p->buc[i]);
    sysenv_fatal(p->sysenv, __FILE__, __LINE__, "connz[%d]=%d nz=%d", i, nz, count);
  }
  prslv_freecon(settings, p, stats, work->conz, 0.0, i);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (keepupdate(settings)) removal_update(settings, sol, p, n, cols, vals, i, droplo, dropup);
  return PRSLV_OK;
}

}  // namespace

// Answers PRSLV_OK both when the drop is done and when it is declined, so the caller must look at
// *refused; a declined drop leaves problem and solution as they were.
int32_t prslv_dropconbound(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t i, int32_t n,
                           const int32_t *cols, const double *vals, int32_t droplo, int32_t dropup,
                           int32_t *refused)
{
  SYSENV_ASSERT(p->sysenv, i >= 0 && i < p->numcon);
  *refused = 0;
  int32_t bk = p->bkc[i];
  if (settings->keep_dual && bk != BK_FR) {
    // The same d as in removal_update, so the test judges the very move that would be made.
    double d = (droplo ? -sol->slc[i] : 0.0) + (dropup ? sol->suc[i] : 0.0);
    if (dual_refuses(settings, p, sol, n, cols, vals, d)) {
      *refused = 1;
      return PRSLV_OK;
    }
  }
  // The row survives if it has a side that was not asked to go. A BK_LO row with droplo set is
  // removed whole, whatever dropup says; a BK_RA row with only droplo set becomes BK_UP.
  bool partial = (!droplo && prslv_haslower(bk)) || (!dropup && prslv_hasupper(bk));
  if (partial) {
    SYSENV_ASSERT(p->sysenv, bk != BK_FX);
    return dropone(settings, p, sol, stats, work, i, droplo, dropup);
  }
  return dropall(settings, p, sol, stats, work, i, n, cols, vals, droplo, dropup);
}

// Makes a row an equality at one of its own bounds. file and line serve only the fatal message
// when the lower bound asked for does not exist.
int32_t prslv_fixconbound(const char *file, int line, const prslv_settings *settings, prslv *p,
                          prslv_sol *sol, prslv_stats *stats, prslv_work *work, int32_t i,
                          int32_t atlower)
{
  sysenvt *env = p->sysenv;
  SYSENV_ASSERT(env, i >= 0 && i < p->numcon);
  int32_t bk = p->bkc[i];
  SYSENV_ASSERT(env, bk != BK_FX);
  if (atlower && !prslv_haslower(bk)) sysenv_fatal(env, file, line, "i: %d", i);
  if (!atlower) SYSENV_ASSERT(env, bk == BK_RA || bk == BK_UP);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r =
      prslvstk_push(p, settings, stats, atlower ? FIXCONLO : FIXCONUP, 2, 1, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = i;
  ints[1] = bk;
  // Only the opposite bound needs saving, as the chosen one lives on as the fixed value: [2, 7]
  // fixed at its lower bound stores 7 and becomes [2, 2].
  dbls[0] = atlower ? p->buc[i] : p->blc[i];
  double v = atlower ? p->blc[i] : p->buc[i];
  prslv_putconbound(settings, p, stats, i, p->cc[i], BK_FX, v, v);
  prslv_markset_add(&work->marks, i);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (keepupdate(settings)) {
    sol->skc[i] = ZLM_SK_FIX;
    if (settings->update_primal) sol->xc[i] = v;
    if (settings->update_dual) {
      // An equality may carry a dual of either sign, so the total is split by sign: cc = 1 and y =
      // -4 give t = -3, hence slc = 0 and suc = 3.
      double t = p->cc[i] + sol->y[i];
      sol->slc[i] = std::max(t, 0.0);
      sol->suc[i] = std::max(-t, 0.0);
    }
  }
  return PRSLV_OK;
}

// Fixes a row at a value given by the caller. It need not equal either old bound, so both go into
// the record.
int32_t prslv_fixconval(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int32_t i, double value)
{
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, FIXCONVAL, 2, 2, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = i;
  ints[1] = p->bkc[i];
  dbls[0] = p->blc[i];
  dbls[1] = p->buc[i];
  prslv_putconbound(settings, p, stats, i, p->cc[i], BK_FX, value, value);
  prslvstk_commit(p, settings, stats, &ints, &dbls);
  if (keepupdate(settings)) {
    // A basic row stays basic, which keeps the number of basic members unchanged.
    if (sol->skc[i] != ZLM_SK_BAS) sol->skc[i] = ZLM_SK_FIX;
    if (settings->update_primal) sol->xc[i] = value;
    if (settings->update_dual) {
      double t = p->cc[i] + sol->y[i];
      sol->slc[i] = std::max(t, 0.0);
      sol->suc[i] = std::max(-t, 0.0);
    }
  }
  return PRSLV_OK;
}

// Decides a row whose activity can only be 0. Infeasibility is reported through stats->status
// while the return value is still PRSLV_OK, so callers must check the status as well.
int32_t prslv_certemptycon(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                           prslv_stats *stats, prslv_work *work, int32_t i)
{
  int32_t bk = p->bkc[i];
  double l = p->blc[i], u = p->buc[i], tolx = settings->tolx;
  bool lowinf = bk != BK_FR && prslv_haslower(bk) && l > tolx;
  bool upinf = !lowinf && bk != BK_FR && prslv_hasupper(bk) && u < -tolx;
  // The bounds of a row emptied by fixed columns hold what their shifts
  // left, rounding of the row's own magnitude (a row of entries near 1e8
  // keeps 8e-8). The activity 0 misses them as it misses a violated row's
  // bound in the row check: by at most the perturbation tolerance the bound
  // moves to 0 (PERTURBCON) and the row goes; only more is infeasibility.
  if ((lowinf || upinf) && (lowinf ? l : -u) <= settings->tol_primal_perturbation) {
    // The shift brings the violated bound to 0: l = 8e-8 moves by -8e-8, u = -8e-8 by +8e-8.
    int32_t r =
        prslv_perturbcon(__FILE__, __LINE__, settings, p, sol, stats, work, i, lowinf ? -l : -u);
    if (r) return r;
    l = p->blc[i];
    u = p->buc[i];
    lowinf = upinf = false;
  }
  if (!lowinf && !upinf) {
    prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_EMPTY, i, bk, l, u);
    int32_t refused = 0;
    // With no columns passed, dual_refuses has nothing to object to, so refused needs no check.
    // The row's conz must be 0, or dropall stops with a fatal error.
    return prslv_dropconbound(settings, p, sol, stats, work, i, 0, nullptr, nullptr, 1, 1,
                              &refused);
  }
  prslv_dumpcon(settings, p, 1, 0, PRSLV_DUMP_EMPTY, i, bk, l, u);
  double d;
  if (lowinf) {
    prslv_dumpcon(settings, p, 1, 0, PRSLV_DUMP_INFEASIBLE, i, BK_FX, l, work->actmax[i]);
    // Scaled so that the multiplier times the violation beyond tolx is 1: l = 2.5 and tolx = 0.5
    // give d = 0.5. The tests above make the divisor positive; an upper violation yields a
    // negative d.
    d = 1.0 / (l - tolx);
  } else {
    prslv_dumpcon(settings, p, 1, 0, PRSLV_DUMP_INFEASIBLE, i, BK_FX, work->actmin[i], u);
    d = -1.0 / (-tolx - u);
  }
  stats->status = ZLM_PRO_STA_PRIM_INFEAS;
  if (prslv_initsol(p, sol)) return PRSLV_SPACE;
  int32_t key = bk == BK_FX ? ZLM_SK_FIX : d > 0.0 ? ZLM_SK_LOW : ZLM_SK_UPR;
  if (sol->itrwanted) {
    prslv_printf(settings, p, 1, "Problem is primal infeasible. con: %d\n", i);
    sol->itrprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->itrsolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    for (int32_t k = 0; k < p->numcon; ++k)
      sol->skc[k] = p->bkc[k] == BK_FX ? ZLM_SK_FIX : ZLM_SK_SUPBAS;
    for (int32_t j = 0; j < p->numvar; ++j)
      sol->skx[j] = p->bkx[j] == BK_FX ? ZLM_SK_FIX : ZLM_SK_SUPBAS;
    // Must follow the loops, which give each row a general status, this one included.
    sol->skc[i] = key;
    if (d > 0.0)
      sol->slc[i] = d;
    else
      sol->suc[i] = -d;
    sol->y[i] = d;
  }
  if (sol->baswanted) {
    sol->basprosta = ZLM_PRO_STA_PRIM_INFEAS;
    sol->bassolsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
    // The constraint has no entries left, so only its own logical can cover
    // it in a basis: it stays basic with the certificate's multiplier.
    for (int32_t k = 0; k < p->numcon; ++k) sol->basskc[k] = ZLM_SK_BAS;
    // All rows are basic, which already fills the basis, so every variable takes a status from its
    // bound key.
    for (int32_t j = 0; j < p->numvar; ++j) sol->basskx[j] = prslv_keystatus(p->bkx[j]);
    if (d > 0.0)
      sol->basslc[i] = d;
    else
      sol->bassuc[i] = -d;
    sol->basy[i] = d;
  }
  return PRSLV_OK;
}
