// Zero left members of quadratic, power and geometric-mean ACCs, and zero
// roots of rotated quadratic ACCs.
//
// Records (ints; doubles), n the dimension, S the snapshot entries:
//   ACCQUADZEROLEFT        [acc, keys(n), counts(n), rows(S)];
//                          [blx(n), bux(n), coefs(S)]
//   ACCPOWZEROLEFT         [acc, m, positions(m), keys(n), counts(n),
//                           rows(S)]; [blx(n), bux(n), coefs(S)]
//   ACCRQUADPRIMALZEROROOT [acc, r, keys(n), counts(n), rows(S)];
//                          [blx(n), bux(n), coefs(S)]
//   ACCRQUADDUALZEROROOT   [acc, r, old bkx[r], old bkx[o]];
//                          [blx[r], bux[r], blx[o], bux[o]]
// A left member bounded above by 0 is 0 in the cone, and then so is the
// right part: they are fixed at 0, the other left members made nonnegative
// and the ACC goes. A rotated cone whose root
// r is 0 leaves only the other root o >= 0; one whose root r is free, cost
// free and held by nothing else can always be met: r becomes free and o
// nonnegative.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/sysenv.h"
#include "prslv/optdat.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

void endrecord(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t **ints,
               double **dbls)
{
  SYSENV_ASSERT(p->sysenv, !settings->update_primal && !settings->update_dual);
  prslvstk_commit(p, settings, stats, ints, dbls);
}

// The position of variable r among the two roots of a rotated ACC.
int32_t rootposition(const prslv *p, int64_t acc, int32_t r)
{
  const int64_t *members = prslv_accmembers(p, acc);
  SYSENV_ASSERT(p->sysenv, members[0] == r || members[1] == r);
  return members[0] == r ? 0 : 1;
}

// The sign of member j in the infeasibility vector of a zero root: -1 when
// its lower bound keeps it above 0, +1 when its upper bound keeps it below.
double zerosign(const prslv_settings *settings, const prslv *p, int32_t j)
{
  int32_t bk = p->bkx[j];
  double tol = settings->tolx;
  if (bk == BK_UP) return p->bux[j] < -tol ? 1.0 : 0.0;
  if (bk == BK_FR) return 0.0;
  if (p->blx[j] > tol) return -1.0;
  if (prslv_hasupper(bk) && p->bux[j] < -tol) return 1.0;
  return 0.0;
}

// Certificate of a rotated ACC whose root r is 0 while another member's
// bounds keep it off 0: the vector of the members' signs, moved along r's
// direction into the dual cone. When no step gets there, or the vector does
// not prove anything (its value on the bounds is not positive), nothing is
// done.
int32_t rquad_infeasible(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                         prslv_stats *stats, int64_t acc, int32_t r)
{
  int64_t n = prslv_accdim(p, acc);
  const int64_t *members = prslv_accmembers(p, acc);
  prslv_scratch<double> pv(p->bufenv1, n), qv(p->bufenv1, n);
  if (!pv.ok() || !qv.ok()) return PRSLV_SPACE;
  int32_t rp = rootposition(p, acc, r);
  for (int64_t m = 0; m < n; ++m) {
    pv[m] = m == rp ? 1.0 : zerosign(settings, p, static_cast<int32_t>(members[m]));
    qv[m] = m == rp ? 1.0 : 0.0;
  }
  int32_t found = 0;
  double t = 0.0;
  int32_t res = prslv_acc_cone_step(settings, p, acc, 0, pv.get(), qv.get(), 1e16, &found, &t);
  if (res || !found || stats->status) return res;
  double value = 0.0;
  for (int64_t m = 0; m < n; ++m) {
    pv[m] += t * qv[m];
    int32_t j = static_cast<int32_t>(members[m]);
    if (pv[m] < 0.0) value -= pv[m] * (prslv_haslower(p->bkx[j]) ? p->blx[j] : -kInf);
    if (pv[m] > 0.0) value -= pv[m] * (prslv_hasupper(p->bkx[j]) ? p->bux[j] : kInf);
  }
  if (!(value > 0.0)) return PRSLV_OK;
  return prslv_certaccprimalinfeas(settings, p, sol, stats, acc, pv.get());
}

}  // namespace

int32_t prslv_acczeroleft(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int64_t acc, int32_t m,
                          const int32_t *positions)
{
  sysenvt *env = p->sysenv;
  int32_t code = prslv_acctype(p, acc);
  bool quad = code == AFCOCO_TYPE_QUAD;
  bool pow = code >= AFCOCO_TYPE_PPOW && code <= AFCOCO_TYPE_DGM;
  SYSENV_ASSERT(env, quad || pow);
  if (!quad && !pow) return PRSLV_OK;
  int64_t n = prslv_accdim(p, acc), total = prslv_accsnapshot_size(p, work, acc);
  SYSENV_ASSERT(env, prslv_fits32(acc) && prslv_fits32(n) && prslv_fits32(total));
  int64_t head = quad ? 1 : m + 2;  // ints before the keys
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, quad ? ACCQUADZEROLEFT : ACCPOWZEROLEFT,
                            head + 2 * n + total, 2 * n + total, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = static_cast<int32_t>(acc);
  if (!quad) {
    ints[1] = m;
    std::copy(positions, positions + m, ints + 2);
  }
  int64_t written = prslv_accsnapshot(settings, p, work, acc, ints + head, ints + head + n,
                                      ints + head + 2 * n, dbls, dbls + n, dbls + 2 * n);
  SYSENV_ASSERT(env, written == total);
  const int64_t *members = prslv_accmembers(p, acc);
  int64_t k = prslv_acc_shape(p, acc);
  if (quad) {
    for (int64_t q = 0; q < n; ++q)
      prslv_accfixmember(settings, p, stats, work, static_cast<int32_t>(members[q]), 0.0);
  } else {
    for (int32_t q = 0; q < m; ++q)
      prslv_accfixmember(settings, p, stats, work, static_cast<int32_t>(members[positions[q]]),
                         0.0);
    // The other left members keep the nonnegativity the ACC gave them.
    for (int64_t q = 0; q < k; ++q) {
      int32_t j = static_cast<int32_t>(members[q]);
      if (p->bkx[j] != BK_FX) prslv_accnonnegative(settings, p, stats, work, j);
    }
    for (int64_t q = k; q < n; ++q)
      prslv_accfixmember(settings, p, stats, work, static_cast<int32_t>(members[q]), 0.0);
  }
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return PRSLV_OK;
}

int32_t prslv_rquadprimalzeroroot(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, prslv_work *work, int64_t acc, int32_t r)
{
  sysenvt *env = p->sysenv;
  int64_t n = prslv_accdim(p, acc);
  prslv_printf(settings, p, 0, "Rotated quadratic with primal zero root. accidx: %d n: %lld\n",
               static_cast<int32_t>(acc), static_cast<long long>(n));
  SYSENV_ASSERT(env, prslv_fits32(acc) && prslv_fits32(n));
  const int64_t *members = prslv_accmembers(p, acc);
  int32_t rp = rootposition(p, acc, r);
  int32_t o = static_cast<int32_t>(members[1 - rp]);
  auto violation = [&](int32_t j) {
    return optdat_boundviolation(0.0, static_cast<uint32_t>(p->bkx[j]), p->blx[j], p->bux[j]);
  };
  double v = violation(r);
  for (int64_t q = 2; q < n; ++q) {
    double w = violation(static_cast<int32_t>(members[q]));
    if (std::isnan(v) || w > v) v = w;
  }
  if (!(v <= settings->tolx)) return rquad_infeasible(settings, p, sol, stats, acc, r);
  // An upper bound of the other root below zero leaves no point of the
  // cone, which this reduction does not certify: the ACC is left as it is.
  // One within tolx of zero (rounding of an earlier reduction) is zero.
  if (prslv_hasupper(p->bkx[o]) && p->bux[o] < -settings->tolx) return PRSLV_OK;
  // With the tail fixed at zero the reduced problem leaves the tail's
  // reduced costs free, while the cone's dual covers them only through the
  // other root's dual entry: 2 y_r y_o >= |y_tail|^2. Where the other root
  // may end positive its entry is held at zero, and a reduced answer with
  // tail costs (-79928) gave the undo a dual of norm 1e13 and no answer.
  // The ACC stays for the optimizer then, unless the other root is pinned
  // at zero or has a bound at zero whose dual the undo moves onto the cone,
  // or no tail member can have a reduced cost: fixed already (its cost goes
  // to its bound duals) or free of cost and rows.
  double t15 = settings->tolx * std::sqrt(settings->tolx);
  bool ozero = (prslv_hasupper(p->bkx[o]) && p->bux[o] <= t15) ||
               (prslv_haslower(p->bkx[o]) && std::fabs(p->blx[o]) <= t15);
  bool tailcostfree = true;
  for (int64_t q = 2; q < n; ++q) {
    int32_t j = static_cast<int32_t>(members[q]);
    tailcostfree = tailcostfree && (p->bkx[j] == BK_FX || (work->varnz[j] == 0 && p->cx[j] == 0.0));
  }
  if (!ozero && !tailcostfree) return PRSLV_OK;
  int64_t total = prslv_accsnapshot_size(p, work, acc);
  SYSENV_ASSERT(env, prslv_fits32(total));
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t res = prslvstk_push(p, settings, stats, ACCRQUADPRIMALZEROROOT, 2 * n + 2 + total,
                              2 * n + total, 0, 0, &ints, &dbls);
  if (res) return res;
  ints[0] = static_cast<int32_t>(acc);
  ints[1] = r;
  int64_t written = prslv_accsnapshot(settings, p, work, acc, ints + 2, ints + n + 2,
                                      ints + 2 * n + 2, dbls, dbls + n, dbls + 2 * n);
  SYSENV_ASSERT(env, written == total);
  prslv_accfixmember(settings, p, stats, work, r, 0.0);
  int32_t e = p->bkx[o];
  double l = p->blx[o], u = p->bux[o];
  if (e == BK_FR || (e == BK_LO && l < 0.0)) {
    prslv_accsetbounds(settings, p, stats, work, o, BK_LO, 0.0, kInf);
  } else if (e == BK_UP || (e == BK_RA && l <= 0.0)) {
    prslv_accsetbounds(settings, p, stats, work, o, BK_RA, 0.0, std::max(u, 0.0));
  }
  for (int64_t q = 2; q < n; ++q)
    prslv_accfixmember(settings, p, stats, work, static_cast<int32_t>(members[q]), 0.0);
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return PRSLV_OK;
}

int32_t prslv_rquaddualzeroroot(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                prslv_stats *stats, prslv_work *work, int64_t acc, int32_t r)
{
  sysenvt *env = p->sysenv;
  int64_t n = prslv_accdim(p, acc);
  SYSENV_ASSERT(env, prslv_fits32(acc) && prslv_fits32(n) && !prslv_hasupper(p->bkx[r]));
  int32_t o = static_cast<int32_t>(prslv_accmembers(p, acc)[1 - rootposition(p, acc, r)]);
  // As for a primal zero root: an upper bound of o below zero is left to
  // the optimizer, one within tolx of zero is zero.
  if (prslv_hasupper(p->bkx[o]) && p->bux[o] < -settings->tolx) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t res = prslvstk_push(p, settings, stats, ACCRQUADDUALZEROROOT, 4, 4, 0, 0, &ints, &dbls);
  if (res) return res;
  prslv_printf(settings, p, 0, "Rotated quadratic with dual zero root.\n");
  prslv_printf(settings, p, 0, "accidx: %d\n", static_cast<int32_t>(acc));
  prslv_printf(settings, p, 0, "n:      %d\n", static_cast<int32_t>(n));
  const int32_t rec[4] = {static_cast<int32_t>(acc), r, p->bkx[r], p->bkx[o]};
  const double drec[4] = {p->blx[r], p->bux[r], p->blx[o], p->bux[o]};
  std::copy(rec, rec + 4, ints);
  std::copy(drec, drec + 4, dbls);
  if (prslv_haslower(p->bkx[r])) prslv_accsetbounds(settings, p, stats, work, r, BK_FR, 0.0, 0.0);
  int32_t e = p->bkx[o];
  double l = p->blx[o], u = p->bux[o];
  if (e == BK_FR || (e == BK_LO && l < 0.0))
    prslv_accsetbounds(settings, p, stats, work, o, BK_LO, 0.0, kInf);
  else if (e == BK_UP || ((e == BK_FX || e == BK_RA) && l < 0.0))
    prslv_accsetbounds(settings, p, stats, work, o, BK_RA, 0.0, std::max(u, 0.0));
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return PRSLV_OK;
}
