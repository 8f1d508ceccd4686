// Removal, compression and forcing of affine conic constraints.
//
// Records (ints; doubles), n the ACC's dimension, k its left part's size,
// S the entries of the column snapshot (prlog_acc.h):
//   ACCALLFIXED       [acc]; []
//   ACCPRIMALCOMPRESS [acc, new]; []
//   ACCZERORIGHT      [acc, bkx of the k left members]; [their blx]
//   ACCDUALREDUNDANT  [acc]; [v_0..v_{n-1}]
//   ACCPRIMALFORCING  [acc, keys(n), counts(n), s(n), rows(S)];
//                     [blx(n), bux(n), d(n), coefs(S)]
//   ACCDUALFORCING    [acc, keys(n), f(n)]; [blx(n), bux(n), d(n)]
// An ACC all of whose members are fixed goes; right members fixed at 0
// leave it (compression), or, when all of them are, the ACC becomes the
// nonnegativity of its left part. A dual direction v with v in the dual
// cone direction that nothing prices shows the ACC redundant. A forcing ACC
// leaves one point: its members are fixed there (s the status key each
// will have, d the dual direction). A free, cost-free left member that only
// this ACC holds meets the ACC alone (dual forcing): the ACC goes, such
// members stay free (f = 1) and the other left members become nonnegative.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlog_util.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "zolma.h"

namespace {

// Takes affine conic constraints out of the problem being presolved, or rebuilds one without its
// zero right members, and logs each step on the record stack. Each entry point follows one path:
// push a record of exact size, fill it from the state before any bound changes, adjust member
// bounds if the reduction needs it, commit, then remove the ACC. A failed push returns its code
// with the ACC still in place. The callers decide that a reduction applies and pass in the
// certificates and status keys; the code here asserts only part of those conditions.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Commits a record once its arrays are completely written; no caller touches ints or dbls
// afterwards. The assertion demands that both the primal and the dual update settings are off
// whenever a reduction is logged.
void endrecord(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t **ints,
               double **dbls)
{
  SYSENV_ASSERT(p->sysenv, !settings->update_primal && !settings->update_dual);
  prslvstk_commit(p, settings, stats, ints, dbls);
}

// A fixed variable is judged by its lower bound alone, on absolute value, so with tolx = 1e-6 a
// member fixed at -1e-7 counts as zero and one fixed at 1e-5 does not.
bool droppable(const prslv_settings *settings, const prslv *p, int32_t j)
{
  return p->bkx[j] == BK_FX && std::fabs(p->blx[j]) <= settings->tolx;
}

}  // namespace

// Relies on the caller for the fact that every member is fixed. No bound changes here, so the
// index alone is enough for the record.
int32_t prslv_accallfixed(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, int64_t acc)
{
  SYSENV_ASSERT(p->sysenv, prslv_fits32(acc));
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCALLFIXED, 1, 0, 0, 0, &ints, &dbls);
  if (r) return r;
  ints[0] = static_cast<int32_t>(acc);
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return PRSLV_OK;
}

// Builds a shorter ACC of the same type from the left part and the right members that are not
// fixed at zero. Room, scratch list, weights and record are all obtained before the old ACC is
// touched, so an early return leaves it standing.
int32_t prslv_acccompress(const char *file, int line, const prslv_settings *settings, prslv *p,
                          prslv_sol *sol, prslv_stats *stats, prslv_work *work, int64_t acc)
{
  sysenvt *env = p->sysenv;
  if (settings->log_level)
    sysenv_printf(env, "%s(%d): Primal compress accidx: %d\n", file, line,
                  static_cast<int32_t>(acc));
  int32_t code = prslv_acctype(p, acc);
  bool ok = code == AFCOCO_TYPE_QUAD || code == AFCOCO_TYPE_RQUAD ||
            (code >= AFCOCO_TYPE_PPOW && code <= AFCOCO_TYPE_DGM);
  SYSENV_ASSERT(env, ok);
  if (!ok) return PRSLV_OK;
  int64_t n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc), dropped = 0;
  // Counting starts at k because left members stay even when fixed at zero; dropping one would
  // change the cone's product and its weights.
  for (int64_t m = k; m < n; ++m)
    dropped += droppable(settings, p, static_cast<int32_t>(prslv_accmembers(p, acc)[m]));
  SYSENV_ASSERT(env, dropped > 0);
  if (prslv_accroom(p, sol, n - dropped)) return PRSLV_SPACE;
  const int64_t *members = prslv_accmembers(p, acc);  // after the room was made
  prslv_scratch<int64_t> list(p->bufenv1, n);
  if (!list.ok()) return PRSLV_OK;
  afcocovect *weights = nullptr;
  if (code == AFCOCO_TYPE_PPOW || code == AFCOCO_TYPE_DPOW) {
    // The left part keeps its size and order, so the weights carry over unchanged into a vector
    // made for the new ACC. Other cone types pass a null pointer.
    const afcocovect *w = p->acc->weights[acc];
    weights = afcoco_newvec(p->acc, w->n, w->values);
    if (!weights) return PRSLV_SPACE;
  }
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCPRIMALCOMPRESS, 2, 0, 0, 0, &ints, &dbls);
  if (r) {
    // Until the append receives it, the new vector belongs to this function, so a failed push has
    // to release it.
    afcoco_freevec(p->acc, &weights);
    return r;
  }
  ints[0] = static_cast<int32_t>(acc);
  // The appended ACC lands at the current count: with 7 ACCs stored, the record names index 7.
  // This holds only while the removal below leaves the count as it is.
  ints[1] = static_cast<int32_t>(p->acc->count);
  int64_t kept = 0;
  // Applies the same test as the counting loop, in the original order. With n = 6, k = 2 and zeros
  // at positions 3 and 5, dropped is 2 and the list takes positions 0, 1, 2 and 4, so kept ends at
  // 4.
  for (int64_t m = 0; m < n; ++m)
    if (m < k || !droppable(settings, p, static_cast<int32_t>(members[m])))
      list[kept++] = members[m];
  SYSENV_ASSERT(env, kept == n - dropped && kept < n);
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  prslv_accappend(line, settings, p, work, kept, code, weights, list.get());
  return PRSLV_OK;
}

// Used when the whole right part is zero, so that only sign conditions on the left members remain.
// The right members are neither recorded nor changed.
int32_t prslv_acczeroright(const char *file, int line, const prslv_settings *settings, prslv *p,
                           prslv_sol *sol, prslv_stats *stats, prslv_work *work, int64_t acc)
{
  int64_t k = prslv_acc_shape(p, acc);
  SYSENV_ASSERT(p->sysenv, prslv_fits32(acc) && prslv_fits32(k));
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCZERORIGHT, k + 1, k, 0, 0, &ints, &dbls);
  if (r) return r;
  const int64_t *members = prslv_accmembers(p, acc);
  ints[0] = static_cast<int32_t>(acc);
  for (int64_t m = 0; m < k; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    ints[1 + m] = p->bkx[j];
    dbls[m] = p->blx[j];
  }
  // Runs as a second pass, so all the original keys and lower bounds are stored before the first
  // one changes. Fixed members are left as they are.
  for (int64_t m = 0; m < k; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    if (p->bkx[j] != BK_FX) prslv_accnonnegative(settings, p, stats, work, j);
  }
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return PRSLV_OK;
}

// The array v must hold n values in member order; it is copied into the record as the certificate.
// Removal needs no bound change, since the constraint is implied to be unnecessary.
int32_t prslv_accdualredundant(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                               prslv_stats *stats, prslv_work *work, int64_t acc, const double *v)
{
  if (settings->log_level)
    sysenv_printf(p->sysenv, "Dual is redundant accidx: %lld\n", static_cast<long long>(acc));
  int64_t n = prslv_accdim(p, acc);
  SYSENV_ASSERT(p->sysenv, prslv_fits32(acc) && prslv_fits32(n));
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r = prslvstk_push(p, settings, stats, ACCDUALREDUNDANT, 1, n, 0, 0, &ints, &dbls);
  if (r) return r;
  prslv_printf(settings, p, 0, "Redundant ACC due to dual certificate\n");
  prslv_printf(settings, p, 0, "acc : %d\n", static_cast<int32_t>(acc));
  prslv_printf(settings, p, 0, "n   : %d\n", static_cast<int32_t>(n));
  ints[0] = static_cast<int32_t>(acc);
  std::copy(v, v + n, dbls);
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return PRSLV_OK;
}

// Both s and d are indexed by member position and need n entries. The status key picks the point
// at which a member is fixed, and the record keeps the old bounds and columns.
int32_t prslv_accprimalforcing(const char *file, int line, const prslv_settings *settings, prslv *p,
                               prslv_sol *sol, prslv_stats *stats, prslv_work *work, int64_t acc,
                               const int32_t *s, const double *d)
{
  sysenvt *env = p->sysenv;
  int32_t code = prslv_acctype(p, acc);
  if (settings->log_level)
    sysenv_printf(env, "%s(%d): accprimalforcing type: %d\n", file, line, code);
  int64_t n = prslv_accdim(p, acc), total = prslv_accsnapshot_size(p, work, acc);
  SYSENV_ASSERT(env, prslv_fits32(acc) && prslv_fits32(n) && prslv_fits32(total));
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  // The sizes follow the layout exactly. For n = 3 and total = 5 there are 15 ints, with s from
  // index 7 and rows from 10, and 14 doubles, with d from index 6 and coefs from 9.
  int32_t r = prslvstk_push(p, settings, stats, ACCPRIMALFORCING, 3 * n + 1 + total, 3 * n + total,
                            0, 0, &ints, &dbls);
  if (r) return r;
  prslv_printf(settings, p, 0, "Forcing acc: %d\n", static_cast<int32_t>(acc));
  prslv_printf(settings, p, 0, "n          : %d\n", static_cast<int32_t>(n));
  ints[0] = static_cast<int32_t>(acc);
  // Must come before the fixing loop, which overwrites the bounds saved here. The count written
  // has to equal the size computed for the push, or the record would have gaps or overrun.
  int64_t written = prslv_accsnapshot(settings, p, work, acc, ints + 1, ints + n + 1,
                                      ints + 3 * n + 1, dbls, dbls + n, dbls + 3 * n);
  SYSENV_ASSERT(env, written == total);
  const int64_t *members = prslv_accmembers(p, acc);
  for (int64_t m = 0; m < n; ++m) {
    int32_t key = p->bkx[members[m]];
    // A status at a bound makes sense only if that bound exists, because the fixing loop takes its
    // value from there.
    if (s[m] == ZLM_SK_LOW) SYSENV_ASSERT(env, prslv_haslower(key));
    if (s[m] == ZLM_SK_UPR) SYSENV_ASSERT(env, prslv_hasupper(key));
    ints[2 * n + 1 + m] = s[m];
    dbls[2 * n + m] = d[m];
  }
  for (int64_t m = 0; m < n; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    // Members already fixed have their point, but their s and d entries are still in the record.
    // For the others, bounds [-2, 3] give 3 with the upper key, -2 with the lower key, and 0 with
    // the superbasic key.
    if (p->bkx[j] == BK_FX) continue;
    double v = 0.0;
    if (s[m] == ZLM_SK_UPR)
      v = p->bux[j];
    else if (s[m] == ZLM_SK_LOW)
      v = p->blx[j];
    else
      SYSENV_ASSERT(env, s[m] == ZLM_SK_SUPBAS);
    prslv_accfixmember(settings, p, stats, work, j, v);
  }
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return PRSLV_OK;
}

// Both f and d are indexed by member position over all n members, though only left members can be
// flagged and only their bounds change.
int32_t prslv_accdualforcing(const char *file, int line, const prslv_settings *settings, prslv *p,
                             prslv_sol *sol, prslv_stats *stats, prslv_work *work, int64_t acc,
                             const int32_t *f, const double *d)
{
  sysenvt *env = p->sysenv;
  int32_t code = prslv_acctype(p, acc);
  if (settings->log_level > 5)
    sysenv_printf(env, "%s(%d): Dual forcing ACC. accidx: %d  type: %d\n", file, line,
                  static_cast<int32_t>(acc), code);
  int64_t n = prslv_accdim(p, acc), k = prslv_acc_shape(p, acc);
  SYSENV_ASSERT(env, prslv_fits32(acc) && prslv_fits32(n));
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  int32_t r =
      prslvstk_push(p, settings, stats, ACCDUALFORCING, 2 * n + 1, 3 * n, 0, 0, &ints, &dbls);
  if (r) return r;
  prslv_printf(settings, p, 3, "Forcing dual acc: %d\n", static_cast<int32_t>(acc));
  prslv_printf(settings, p, 3, "n               : %d\n", static_cast<int32_t>(n));
  const int64_t *members = prslv_accmembers(p, acc);
  ints[0] = static_cast<int32_t>(acc);
  // Saves the bounds of the whole ACC, right members included, before the next loop rewrites those
  // on the left.
  for (int64_t m = 0; m < n; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    ints[1 + m] = p->bkx[j];
    ints[n + 1 + m] = f[m];
    dbls[m] = p->blx[j];
    dbls[n + m] = p->bux[j];
    dbls[2 * n + m] = d[m];
  }
  for (int64_t m = 0; m < k; ++m) {
    int32_t j = static_cast<int32_t>(members[m]);
    SYSENV_ASSERT(env, f[m] >= 0);
    int32_t e = p->bkx[j];
    double l = p->blx[j], u = p->bux[j];
    // Flagged members become free; the others have their bounds cut to the nonnegative side,
    // keeping a finite upper bound. A lower bound of -2 becomes 0 with no upper limit, the range
    // [-3, 5] becomes [0, 5], and an upper bound of 4 alone becomes [0, 4]. Members whose lower
    // bound is already 0 or more match no branch and stay unchanged.
    if (f[m] == 1)
      prslv_accsetbounds(settings, p, stats, work, j, BK_FR, 0.0, 0.0);
    else if (e == BK_FR || (e == BK_LO && l < 0.0))
      prslv_accsetbounds(settings, p, stats, work, j, BK_LO, 0.0, kInf);
    else if (e == BK_UP || ((e == BK_FX || e == BK_RA) && l < 0.0))
      prslv_accsetbounds(settings, p, stats, work, j, BK_RA, 0.0, u);
  }
  // The loop above stops at k, so a flag on a right member would be recorded without taking
  // effect.
  for (int64_t m = k; m < n; ++m) SYSENV_ASSERT(env, f[m] == 0);
  endrecord(settings, p, stats, &ints, &dbls);
  prslv_accremove(p, work, acc);
  return PRSLV_OK;
}
