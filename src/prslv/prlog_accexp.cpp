// Exponential ACCs with a member pinned at zero (primal side) or with a
// member that is free of cost and of other constraints (dual side).
//
// Every record is the bound snapshot [acc, bkx of x0, x1, x2, whether x0,
// x1, x2 lie in a live row]; [blx of x0, x1, x2, bux of x0, x1, x2], taken
// before any change.
//
// Primal exponential cone (code 8), x0 >= x1 exp(x2 / x1):
//   ACCPRIMALEXPZEROX0      x0 <= 0, x1 in no row (nor of a negative cost
//                           the undo cannot carry): x1 = 0, x0 >= 0, x2 <= 0
//   ACCPRIMALEXPZEROX1      x1 <= 0: x0 >= 0, x1 >= 0, x2 <= 0
//   ACCPRIMALEXPDUALZEROS0  x0 free of cost: x1 >= 0
//   ACCPRIMALEXPDUALZEROS2  x2 free of cost: x0 >= 0, x1 >= 0
// Dual exponential cone (code 9):
//   ACCDUALEXPZEROX0        x0 <= 0: x0 = 0, x1 >= 0, x2 = 0
//   ACCDUALEXPZEROX2        x2 >= 0: x0 >= 0, x1 >= 0, x2 = 0
//   ACCDUALEXPDUALZEROS0    x0 free of cost, x1 or x2 in no row (or both
//                           in a row that keeps x1 > 0 at x2 = 0): x2 <= 0
//   ACCDUALEXPDUALZEROS1    x1 free of cost: x0 >= 0, x2 <= 0
// Each ACC turns into those bounds and goes; members whose bounds then cross
// or meet are repaired or fixed right after.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kInvE = 0.36787944117144233;

struct expacc {
  int64_t acc;
  int32_t x[3];
};

expacc members_of(const prslv *p, int64_t acc)
{
  SYSENV_ASSERT(p->sysenv, prslv_accdim(p, acc) == 3 && prslv_fits32(acc));
  const int64_t *m = prslv_accmembers(p, acc);
  return {acc,
          {static_cast<int32_t>(m[0]), static_cast<int32_t>(m[1]), static_cast<int32_t>(m[2])}};
}

bool upbelow(const prslv *p, int32_t j, double v)
{
  return prslv_hasupper(p->bkx[j]) && p->bux[j] < v;
}
bool lowabove(const prslv *p, int32_t j, double v)
{
  return prslv_haslower(p->bkx[j]) && p->blx[j] > v;
}

// x1 and x2 of a dual exponential cone share one equality row and no other
// entry (a1 x1 + a2 x2 = b), which puts x1 = b / a1 above zero at x2 = 0.
bool rowliftsx1(const prslv_settings *settings, const prslv *p, const prslv_work *work,
                const expacc &e)
{
  int32_t i1 = 0, i2 = 0;
  double a1 = 0.0, a2 = 0.0;
  if (work->varnz[e.x[1]] != 1 || work->varnz[e.x[2]] != 1) return false;
  prslv_col_first_active(p, e.x[1], &i1, &a1);
  prslv_col_first_active(p, e.x[2], &i2, &a2);
  if (i1 != i2 || work->conz[i1] != 2 || p->bkc[i1] != BK_FX || a1 == 0.0) return false;
  return p->blc[i1] / a1 > settings->tolx;
}

// x0 <= 0 with x1 in no row: x1's reduced cost comes back as its cost, and
// a negative one lies in the cone's dual (y0, y1, y2) only with y2 < 0 and
// y0 >= -y2 exp(y1 / y2 - 1), that is at the apex x2 = 0 with a large
// enough dual of x2's bound. The reduced problem may answer that dual 0
// where another constraint holds x2 at zero as well, and the undo then
// finds no step along x0 (a planted problem with an optimum came back
// primal ill-posed). The undo carries the cost where x1 is fixed or has an
// upper bound at zero of its own (their bound duals take it), or where x2
// is fixed at zero (it lends the step); elsewhere the cone stays for the
// optimizer.
bool costneedsapex(const prslv *p, const expacc &e, double t15)
{
  int32_t x1 = e.x[1], x2 = e.x[2];
  bool x1held = p->bkx[x1] == BK_FX || (prslv_hasupper(p->bkx[x1]) && std::fabs(p->bux[x1]) <= t15);
  bool x2zero = p->bkx[x2] == BK_FX && std::fabs(p->blx[x2]) <= t15;
  return p->cx[x1] < 0.0 && !x1held && !x2zero;
}

// A member made zero: ranged at [0, 0] unless fixed.
void makezero(const prslv_settings *settings, prslv *p, prslv_stats *stats, prslv_work *work,
              int32_t j)
{
  if (p->bkx[j] != BK_FX) prslv_accsetbounds(settings, p, stats, work, j, BK_RA, 0.0, 0.0);
}

// Pushes the bound snapshot; answers the push result. Whether a member
// lies in a row is kept for the undo: the rows that later reductions take
// out are back by then, but not in the matrix, which shows only the reduced
// problem's.
int32_t snapshot(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                 const prslv_work *work, int32_t type, const expacc &e, int32_t **ints,
                 double **dbls)
{
  int32_t r = prslvstk_push(p, settings, stats, type, 7, 6, 0, 0, ints, dbls);
  if (r) return r;
  (*ints)[0] = static_cast<int32_t>(e.acc);
  for (int32_t q = 0; q < 3; ++q) {
    (*ints)[1 + q] = p->bkx[e.x[q]];
    (*ints)[4 + q] = work->varnz[e.x[q]] != 0;
    (*dbls)[q] = p->blx[e.x[q]];
    (*dbls)[3 + q] = p->bux[e.x[q]];
  }
  return PRSLV_OK;
}

void endrecord(const prslv_settings *settings, prslv *p, prslv_stats *stats, prslv_work *work,
               const expacc &e, int32_t **ints, double **dbls)
{
  SYSENV_ASSERT(p->sysenv, !settings->update_primal && !settings->update_dual);
  prslvstk_commit(p, settings, stats, ints, dbls);
  prslv_accremove(p, work, e.acc);
}

// The follow-up on the listed members in order, while no status is set;
// dump prints each member's line after its step.
int32_t followup(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                 prslv_work *work, const expacc &e, std::initializer_list<int32_t> which, bool dump)
{
  int32_t r = PRSLV_OK;
  for (int32_t q : which) {
    if (stats->status) break;
    r = prslv_accfollowup(settings, p, sol, stats, work, e.x[q]);
    int32_t j = e.x[q];
    if (dump)
      prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
    if (r) return r;
  }
  return r;
}

// The certificate through a small vector of the ACC.
int32_t certify(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                int64_t acc, bool illposed, double v0, double v1, double v2)
{
  const double v[3] = {v0, v1, v2};
  return illposed ? prslv_certaccprimalillposed(settings, p, sol, stats, acc, v)
                  : prslv_certaccprimalinfeas(settings, p, sol, stats, acc, v);
}

}  // namespace

int32_t prslv_pexpzerox0(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc)
{
  double tau = settings->tolx, t15 = tau * std::sqrt(tau);
  expacc e = members_of(p, acc);
  if (settings->log_level) sysenv_printf(p->sysenv, "ACCPRIMALEXPZEROX0\n");
  SYSENV_ASSERT(p->sysenv, prslv_hasupper(p->bkx[e.x[0]]) && p->bux[e.x[0]] <= t15);
  if (lowabove(p, e.x[1], tau)) return certify(settings, p, sol, stats, acc, true, 1, 0, 0);
  if (lowabove(p, e.x[2], tau)) return certify(settings, p, sol, stats, acc, false, kInvE, 0, -1);
  if (stats->status) return PRSLV_OK;
  // The undo moves the cone's dual along x0 alone, so x1's reduced cost
  // must come back nonnegative (x2's dual zero), and only the duals of x1's
  // rows could make it so. Those rows leave the reduced problem with x1 (a
  // row on x0 and x1 alone goes whole, its dual 0), and the undo cannot
  // set their duals: min -x0 - x1, x0 + x1 = 0, x0 <= 0 needs y = -1 and
  // would come back primal ill-posed though its optimum 0 is attained. A
  // cone whose x1 lies in rows is left to the optimizer.
  if (work->varnz[e.x[1]] != 0 || costneedsapex(p, e, t15)) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = snapshot(settings, p, stats, work, ACCPRIMALEXPZEROX0, e, &ints, &dbls);
  if (r) return r;
  prslv_accnonnegative(settings, p, stats, work, e.x[0]);
  int32_t x1 = e.x[1];
  if (p->bkx[x1] != BK_FX) {
    double u = upbelow(p, x1, -tau) ? p->bux[x1] : 0.0;
    prslv_accsetbounds(settings, p, stats, work, x1, BK_RA, 0.0, u);
  }
  prslv_accnonpositive(settings, p, stats, work, e.x[2]);
  endrecord(settings, p, stats, work, e, &ints, &dbls);
  return followup(settings, p, sol, stats, work, e, {0, 1, 2}, false);
}

int32_t prslv_pexpzerox1(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc)
{
  double tau = settings->tolx, t15 = tau * std::sqrt(tau);
  expacc e = members_of(p, acc);
  if (settings->log_level) sysenv_printf(p->sysenv, "ACCPRIMALEXPZEROX1\n");
  SYSENV_ASSERT(p->sysenv, prslv_hasupper(p->bkx[e.x[1]]) && p->bux[e.x[1]] <= t15);
  bool ok = !upbelow(p, e.x[0], -tau);
  SYSENV_ASSERT(p->sysenv, ok);
  if (!ok || stats->status) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = snapshot(settings, p, stats, work, ACCPRIMALEXPZEROX1, e, &ints, &dbls);
  if (r) return r;
  prslv_accnonnegative(settings, p, stats, work, e.x[0]);
  // The cone keeps x1 >= 0 (x1 is 0 then): its lower bound is raised too.
  prslv_accnonnegative(settings, p, stats, work, e.x[1]);
  int32_t x2 = e.x[2];
  if (lowabove(p, x2, tau))
    prslv_accsetbounds(settings, p, stats, work, x2, BK_RA, p->blx[x2], 0.0);
  else
    prslv_accnonpositive(settings, p, stats, work, x2);
  endrecord(settings, p, stats, work, e, &ints, &dbls);
  return followup(settings, p, sol, stats, work, e, {0, 1, 2}, false);
}

int32_t prslv_dexpzerox0(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc)
{
  double tau = settings->tolx, t15 = tau * std::sqrt(tau);
  expacc e = members_of(p, acc);
  int32_t x0 = e.x[0], x1 = e.x[1];
  SYSENV_ASSERT(p->sysenv, prslv_hasupper(p->bkx[x0]) && p->bux[x0] <= t15 && p->bux[x0] >= -tau);
  bool ok = !upbelow(p, x1, -tau);
  SYSENV_ASSERT(p->sysenv, ok);
  if (!ok) return PRSLV_OK;
  // x2 above zero leaves the cone; x2 below zero needs x0 >= -x2 exp(x1/x2 - 1),
  // which x0 = 0 only approaches as x1 grows without limit. Either way the
  // vector (1, 0, 0) of the primal cone, with value -u0 >= -tau^1.5 from x0's
  // upper bound, shows the primal problem ill posed. (A vector (1, 0, -1)
  // would ask for a lower bound dual on x2 and get the value l2 - u0 < 0.)
  if (lowabove(p, e.x[2], tau) || upbelow(p, e.x[2], -tau))
    return certify(settings, p, sol, stats, acc, true, 1, 0, 0);
  if (stats->status) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = snapshot(settings, p, stats, work, ACCDUALEXPZEROX0, e, &ints, &dbls);
  if (r) return r;
  makezero(settings, p, stats, work, x0);
  int32_t k1 = p->bkx[x1];
  double l1 = p->blx[x1];
  if (k1 == BK_FR || (k1 == BK_LO && l1 < -tau))
    prslv_accsetbounds(settings, p, stats, work, x1, BK_LO, 0.0, kInf);
  else if (k1 == BK_UP || ((k1 == BK_FX || k1 == BK_RA) && l1 < -tau))
    prslv_accsetbounds(settings, p, stats, work, x1, BK_RA, 0.0, p->bux[x1]);
  makezero(settings, p, stats, work, e.x[2]);
  endrecord(settings, p, stats, work, e, &ints, &dbls);
  return followup(settings, p, sol, stats, work, e, {0, 1, 2}, false);
}

int32_t prslv_dexpzerox2(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, prslv_work *work, int64_t acc)
{
  double tau = settings->tolx;
  expacc e = members_of(p, acc);
  bool ok = !upbelow(p, e.x[0], -tau) && !upbelow(p, e.x[1], -tau);
  SYSENV_ASSERT(p->sysenv, ok);
  if (!ok || stats->status) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = snapshot(settings, p, stats, work, ACCDUALEXPZEROX2, e, &ints, &dbls);
  if (r) return r;
  prslv_accnonnegative(settings, p, stats, work, e.x[0]);
  prslv_accnonnegative(settings, p, stats, work, e.x[1]);
  makezero(settings, p, stats, work, e.x[2]);
  endrecord(settings, p, stats, work, e, &ints, &dbls);
  return followup(settings, p, sol, stats, work, e, {0, 1, 2}, false);
}

int32_t prslv_pexpdualzeros0(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t acc)
{
  expacc e = members_of(p, acc);
  bool ok = !upbelow(p, e.x[1], -settings->tolx);
  SYSENV_ASSERT(p->sysenv, ok);
  if (!ok || stats->status) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = snapshot(settings, p, stats, work, ACCPRIMALEXPDUALZEROS0, e, &ints, &dbls);
  if (r) return r;
  prslv_accnonnegative(settings, p, stats, work, e.x[1]);
  endrecord(settings, p, stats, work, e, &ints, &dbls);
  return PRSLV_OK;
}

int32_t prslv_pexpdualzeros2(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t acc)
{
  double tau = settings->tolx;
  expacc e = members_of(p, acc);
  bool ok = !upbelow(p, e.x[0], -tau) && !upbelow(p, e.x[1], -tau);
  SYSENV_ASSERT(p->sysenv, ok);
  if (!ok || stats->status) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = snapshot(settings, p, stats, work, ACCPRIMALEXPDUALZEROS2, e, &ints, &dbls);
  if (r) return r;
  prslv_accnonnegative(settings, p, stats, work, e.x[0]);
  prslv_accnonnegative(settings, p, stats, work, e.x[1]);
  endrecord(settings, p, stats, work, e, &ints, &dbls);
  return followup(settings, p, sol, stats, work, e, {0, 1}, false);
}

int32_t prslv_dexpdualzeros0(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t acc)
{
  expacc e = members_of(p, acc);
  if (settings->log_level)
    sysenv_printf(p->sysenv, "Dual EXP s0==0.0 accidx: %lld\n", static_cast<long long>(acc));
  if (lowabove(p, e.x[2], settings->tolx))
    return certify(settings, p, sol, stats, acc, false, 0, 0, -1);
  if (stats->status) return PRSLV_OK;
  // The undo lifts x0 until the members lie in the cone, which no x0 does
  // from x1 < 0 at x2 = 0. When x1 and x2 both lie in rows the reduced
  // problem's answer may sit there (a row -x1 - x2 = 1 solved at x2 = 0)
  // though the optimal face holds x2 < 0, and the rows, put back before the
  // cone, hold x2 where it is. Such a cone is left to the optimizer, unless
  // their one row puts x1 above zero at x2 = 0, so that every answer near
  // x2 = 0 has x1 > 0 and a small x0 lifts it. Left to the optimizer, the
  // cone's free x0 meets its dual equation only to the optimizer's
  // accuracy, and the members' constants, which the reduced problem no
  // longer has, multiply that residual: 8.5e-9 beside a constant of 1470
  // (0.5 x1 - x2 = 0.5) moved the dual objective by 1.3e-5.
  if (work->varnz[e.x[1]] != 0 && work->varnz[e.x[2]] != 0 && !rowliftsx1(settings, p, work, e))
    return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = snapshot(settings, p, stats, work, ACCDUALEXPDUALZEROS0, e, &ints, &dbls);
  if (r) return r;
  prslv_accnonpositive(settings, p, stats, work, e.x[2]);
  endrecord(settings, p, stats, work, e, &ints, &dbls);
  return followup(settings, p, sol, stats, work, e, {0, 1, 2}, true);
}

int32_t prslv_dexpdualzeros1(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                             prslv_stats *stats, prslv_work *work, int64_t acc)
{
  double tau = settings->tolx;
  expacc e = members_of(p, acc);
  bool ok = !upbelow(p, e.x[0], -tau) && !lowabove(p, e.x[2], tau);
  SYSENV_ASSERT(p->sysenv, ok);
  if (!ok || stats->status) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = snapshot(settings, p, stats, work, ACCDUALEXPDUALZEROS1, e, &ints, &dbls);
  if (r) return r;
  prslv_accnonnegative(settings, p, stats, work, e.x[0]);
  prslv_accnonpositive(settings, p, stats, work, e.x[2]);
  endrecord(settings, p, stats, work, e, &ints, &dbls);
  return followup(settings, p, sol, stats, work, e, {0, 1, 2}, false);
}
