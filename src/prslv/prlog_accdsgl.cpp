// Dual singleton ACCs: all members but one (e, at position h) are free
// columns that only the objective and this ACC hold. Whatever x_e is, they
// can be optimized away, which changes the cost of e (left member) or
// leaves the two-member quadratic cone (x0, e) with x0 carrying the dual
// cone's product of the left costs (right member).
//
// Records (ints; doubles), n the dimension:
//   ACCDUALSINGLETON      [acc, new, e, bkx(n)]; [ce or cx0, blx(n), bux(n)]
//   ACCDUALSINGLETONRQUAD [acc, e, bkx(n)]; [ce, blx(n), bux(n)]
// A power cone (codes 10, 11) gives ACCDUALSINGLETON, a rotated cone (code
// 7) ACCDUALSINGLETONRQUAD. The unlinked members must have positive costs
// (otherwise the optimum over them is not attained, and nothing is done).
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

// Replaces a conic constraint that has one linked member by a changed cost and simple bounds, or
// by a smaller cone. The entry point picks a handler by cone type; the handler finds the linked
// member, checks the costs, pushes a record and fills it from the still unchanged bounds, and only
// then edits the problem. Both handlers end in finish, which commits the record, removes the ACC
// and follows up on the linked member. An exit before the push leaves the cone in place.
constexpr double kInf = std::numeric_limits<double>::infinity();

// True when j cannot be optimized out on its own: it has a row entry, lies in a number of ACCs
// other than one, or has bounds. An unlinked member is therefore free.
bool linked(const prslv *p, const prslv_work *work, int32_t j)
{
  return work->varnz[j] != 0 || work->varacc[j] != 1 || p->bkx[j] != BK_FR;
}

// The linked member's new bounds: it becomes nonnegative.
void nonnegative_linked(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                        prslv_work *work, int32_t e, double cost)
{
  int32_t bk = p->bkx[e];
  double l = p->blx[e], u = p->bux[e];
  switch (bk) {
    case BK_LO:
      prslv_chgvarbound(settings, p, stats, work, e, cost, BK_LO, std::max(l, 0.0), u);
      break;
    // An upper bound becomes the range [0, u]. With u = 0 the follow-up can fix the member at
    // zero; with u = -1 the bounds cross, which the follow-up checks.
    case BK_UP: prslv_chgvarbound(settings, p, stats, work, e, cost, BK_RA, 0.0, u); break;
    case BK_FX:
      SYSENV_ASSERT(p->sysenv, l >= 0.0);
      prslv_chgvarbound(settings, p, stats, work, e, cost, BK_FX, l, u);
      break;
    case BK_FR: prslv_chgvarbound(settings, p, stats, work, e, cost, BK_LO, 0.0, kInf); break;
    case BK_RA:
      prslv_chgvarbound(settings, p, stats, work, e, cost, BK_RA, std::max(l, 0.0), u);
      break;
    default: SYSENV_ASSERT(p->sysenv, false);
  }
}

// Has to run before the first prslv_chgvarbound of a handler, or the record would hold the reduced
// bounds instead of the original ones.
void recordmembers(const prslv *p, int64_t acc, int64_t n, int32_t *keys, double *lo, double *up)
{
  const int64_t *members = prslv_accmembers(p, acc);
  for (int64_t q = 0; q < n; ++q) {
    int32_t j = static_cast<int32_t>(members[q]);
    keys[q] = p->bkx[j];
    lo[q] = p->blx[j];
    up[q] = p->bux[j];
  }
}

// Removes the ACC before the follow-up, so that e's ACC count no longer includes it when e is
// checked and perhaps fixed.
int32_t finish(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
               prslv_work *work, int64_t acc, int32_t e, int32_t **ints, double **dbls)
{
  SYSENV_ASSERT(p->sysenv, !settings->update_primal && !settings->update_dual);
  prslvstk_commit(p, settings, stats, ints, dbls);
  prslv_accremove(p, work, acc);
  return prslv_accfollowup(settings, p, sol, stats, work, e);
}

// The first k members are the left side, the rest the right. The costs, with u in the place of the
// linked member, are put on the boundary of the dual cone: u is then the share taken off the cost
// of a left e, or the price of |x_e| for a right one.
int32_t power_singleton(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  int32_t code = prslv_acctype(p, acc);
  int64_t n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc);
  const int64_t *members = prslv_accmembers(p, acc);
  const double *a = p->acc->weights[acc]->values;
  int64_t h = -1;
  for (int64_t q = 0; q < n; ++q) {
    if (!linked(p, work, static_cast<int32_t>(members[q]))) continue;
    SYSENV_ASSERT(env, h < 0);
    h = q;
  }
  // With a dimension above 2, a single right member means k >= 2. So members[0] is a left member,
  // and it differs from e when e is the right one.
  SYSENV_ASSERT(env, h >= 0 && k + 1 == n);
  // The negated test turns down a NaN cost as well.
  for (int64_t q = 0; q < k; ++q)
    if (q != h && !(p->cx[members[q]] > 0.0)) return PRSLV_OK;
  // Norm of the right costs; it stays 0 when e is the right member, and that case does not use it.
  double jn = 0.0;
  for (int64_t q = k; q < n; ++q)
    if (q != h) jn += p->cx[members[q]] * p->cx[members[q]];
  jn = std::sqrt(jn);
  double prod = 1.0;
  for (int64_t q = 0; q < k; ++q) {
    if (q == h) continue;
    double c = p->cx[members[q]];
    // The dual of the primal power cone divides each left entry by its weight; the dual of the
    // dual cone is the primal one, without the division. Costs 2 and 8 with weights 0.5 give 2 * 4
    // = 8 for AFCOCO_TYPE_PPOW and sqrt(16) = 4 for AFCOCO_TYPE_DPOW.
    prod *= code == AFCOCO_TYPE_PPOW ? std::pow(c / a[q], a[q]) : std::pow(c, a[q]);
  }
  double u = prod;
  if (h < k) {
    // Solves prod * (u / a[h])^a[h] = jn for u, without the division by a[h] for the dual cone.
    // Primal cone, weights 0.5, other left cost 2, right cost 4: prod = 2, base = (4 / 2)^2 = 4, u
    // = 2.
    double base = std::pow(jn / prod, 1.0 / a[h]);
    u = code == AFCOCO_TYPE_PPOW ? a[h] * base : base;
  } else if (prslv_accroom(p, sol, 2)) {
    // Room for the new cone is sought before the push, so a lack of space returns with no record
    // and no bound changed.
    return PRSLV_SPACE;
  }
  int32_t e = static_cast<int32_t>(members[h]);
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r =
      prslvstk_push(p, settings, stats, ACCDUALSINGLETON, n + 3, 2 * n + 1, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = static_cast<int32_t>(acc);
  // Read before the append, when the count is still the index the new cone will get.
  ints[1] = static_cast<int32_t>(p->acc->count);
  ints[2] = e;
  recordmembers(p, acc, n, ints + 3, dbls + 1, dbls + 1 + n);
  int32_t x0 = static_cast<int32_t>(members[0]);
  if (h < k) {
    dbls[0] = p->cx[e];
    nonnegative_linked(settings, p, stats, work, e, p->cx[e] - u);
    // At zero these members add nothing to the objective; u already stands for their share.
    for (int64_t q = 0; q < n; ++q)
      if (q != h)
        prslv_chgvarbound(settings, p, stats, work, static_cast<int32_t>(members[q]),
                          p->cx[members[q]], BK_FX, 0.0, 0.0);
  } else {
    dbls[0] = p->cx[x0];
    // x0 is unlinked here and so free already: only its cost changes.
    prslv_chgvarbound(settings, p, stats, work, x0, u, BK_FR, p->blx[x0], p->bux[x0]);
    for (int64_t q = 1; q < n; ++q)
      if (q != h)
        prslv_chgvarbound(settings, p, stats, work, static_cast<int32_t>(members[q]),
                          p->cx[members[q]], BK_FX, 0.0, 0.0);
    const int64_t pair[2] = {x0, e};
    // Appended before finish removes the old ACC, so the ACC counts of x0 and e do not touch 0 in
    // between and varok stays 0 for both.
    prslv_accappend(__LINE__, settings, p, work, 2, AFCOCO_TYPE_QUAD, nullptr, pair);
  }
  return finish(settings, p, sol, stats, work, acc, e, &ints, &dbls);
}

// The cone 2 x0 x1 >= sum of the other squares is its own dual, so the share u of e solves 2 u c_o
// = sum of the squared costs of members 2 and up.
int32_t rquad_singleton(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  int64_t n = prslv_accdim(p, acc);
  const int64_t *members = prslv_accmembers(p, acc);
  bool l0 = linked(p, work, static_cast<int32_t>(members[0]));
  bool l1 = linked(p, work, static_cast<int32_t>(members[1]));
  for (int64_t q = 2; q < n; ++q)
    SYSENV_ASSERT(env, !linked(p, work, static_cast<int32_t>(members[q])));
  SYSENV_ASSERT(env, l0 != l1);
  int64_t h = l0 ? 0 : 1;
  int32_t e = static_cast<int32_t>(members[h]), o = static_cast<int32_t>(members[1 - h]);
  // This cost is also the divisor of the shift below.
  if (!(p->cx[o] > 0.0)) return PRSLV_OK;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCDUALSINGLETONRQUAD, n + 2, 2 * n + 1, 0, 0,
                            &ints, &dbls);
  if (r) return r;
  ints[0] = static_cast<int32_t>(acc);
  ints[1] = e;
  recordmembers(p, acc, n, ints + 2, dbls + 1, dbls + 1 + n);
  dbls[0] = p->cx[e];
  double d = 0.0;
  for (int64_t q = 2; q < n; ++q) d += p->cx[members[q]] * p->cx[members[q]];
  d *= 0.5;
  // Tail costs 2 and 4 with c_o = 5 give d = 0.5 * 20 = 10 and take 2 off the cost of e; 2 * 2 * 5
  // = 20 is the dual boundary.
  nonnegative_linked(settings, p, stats, work, e, p->cx[e] - d / p->cx[o]);
  for (int64_t q = 0; q < n; ++q)
    if (q != h)
      prslv_chgvarbound(settings, p, stats, work, static_cast<int32_t>(members[q]),
                        p->cx[members[q]], BK_FX, 0.0, 0.0);
  return finish(settings, p, sol, stats, work, acc, e, &ints, &dbls);
}

}  // namespace

// PRSLV_OK does not tell whether the cone was reduced: it is also the answer when the cone stays.
int32_t prslv_accdualsingleton(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                               prslv_stats *stats, prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  int32_t code = prslv_acctype(p, acc);
  prslv_printf(settings, p, 0, "ACC dual singleton accidx=%lld type=%d (AFCOCO_TYPE_RQUAD=%d)\n",
               static_cast<long long>(acc), code, static_cast<int32_t>(AFCOCO_TYPE_RQUAD));
  // The records keep acc as a 32-bit int, hence the range check.
  SYSENV_ASSERT(env, prslv_accdim(p, acc) > 2 && prslv_fits32(acc));
  switch (code) {
    case 0:
    case 1:
      sysenv_printf(env, "%s(%d)\n", __FILE__, __LINE__);
      SYSENV_ASSERT(env, false);
      return PRSLV_OK;
    case AFCOCO_TYPE_RQUAD: return rquad_singleton(settings, p, sol, stats, work, acc);
    case AFCOCO_TYPE_PPOW:
    case AFCOCO_TYPE_DPOW: return power_singleton(settings, p, sol, stats, work, acc);
    case AFCOCO_TYPE_PGM:
    case AFCOCO_TYPE_DGM: SYSENV_ASSERT(env, false); return PRSLV_OK;
    default: return PRSLV_OK;
  }
}
