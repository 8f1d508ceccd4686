// Problem edits shared by the reductions. They keep, after every step:
//  - the per-key counts of the statistics equal to the numbers of
//    constraints and variables with each key;
//  - conz and varnz counting the active entries;
//  - the activity bounds of every non-free constraint describing the
//    current bounds of its non-fixed variables;
//  - the objective cx'x + cc'(Ax) + cfix unchanged on the feasible set.
// A broken invariant is a fatal consistency failure.
#include <cmath>
#include <limits>

#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "prslv/prlog.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Moves one constraint or variable from one key's counter to another's. Either pointer is null
// when its key has no counter, which ends in the assertion. The same counter may be passed twice,
// and the two steps then cancel.
void movecount(sysenvt *env, int32_t *from, int32_t *to)
{
  SYSENV_ASSERT(env, from != nullptr && *from > 0);
  *from -= 1;
  SYSENV_ASSERT(env, to != nullptr);
  *to += 1;
}

// Whether key k' with bounds l', u' changes what key k with l, u says.
bool samebounds(int32_t k, double l, double u, int32_t k2, double l2, double u2)
{
  if (k != k2) return false;
  // A bound counts only if the key has it: two BK_LO entries with equal lower bounds are the same,
  // whatever their upper values hold.
  if (prslv_haslower(k) && l != l2) return false;
  if (prslv_hasupper(k) && u != u2) return false;
  return true;
}

// Shifts the bounds of constraint b that its key has by d.
void shiftbounds(prslv *p, int32_t b, double d)
{
  if (prslv_haslower(p->bkc[b])) p->blc[b] += d;
  if (prslv_hasupper(p->bkc[b])) p->buc[b] += d;
}

}  // namespace

// Writes cost, key and bounds of constraint i and moves its count. Activity bounds come from the
// variables alone, so they need no change here. The row is not marked: a caller that wants it
// looked at again does that itself, as prslv_mergeduprows does.
void prslv_putconbound(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t i,
                       double cost, int32_t bk, double bl, double bu)
{
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_CURRENT, i, p->bkc[i], p->blc[i], p->buc[i]);
  // The old counter is found before bkc[i] is overwritten, since the key is what selects it. When
  // bk equals the old key, the count drops and rises again by one.
  int32_t *old = prslv_concount(stats, p->bkc[i]);
  if (!old) sysenv_fatal(p->sysenv, __FILE__, __LINE__, "bkc[%d]=%d", i, p->bkc[i]);
  SYSENV_ASSERT(p->sysenv, *old > 0);
  *old -= 1;
  p->cc[i] = cost;
  p->bkc[i] = bk;
  p->blc[i] = bl;
  p->buc[i] = bu;
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_MODIFIED, i, bk, bl, bu);
  int32_t *fresh = prslv_concount(stats, bk);
  SYSENV_ASSERT(p->sysenv, fresh != nullptr);
  *fresh += 1;
}

// Changes the variable's own data only. The rows' activity bounds must be moved first with
// prslv_updconact, which reads the old bounds from p; after this call they are gone.
void prslv_putvarbound(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t j,
                       double cost, int32_t bk, double bl, double bu)
{
  movecount(p->sysenv, prslv_varcount(stats, p->bkx[j]), prslv_varcount(stats, bk));
  p->cx[j] = cost;
  p->bkx[j] = bk;
  p->blx[j] = bl;
  p->bux[j] = bu;
  prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_CURRENT, j, bk, bl, bu);
}

// Turns row i into a free row, which the row loops here skip from then on. The varnz of its
// columns is not lowered and its old cost is not moved, so the caller settles both, as
// prslv_mergeduprows does before calling.
void prslv_freecon(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t *conz,
                   double cost, int32_t i)
{
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_CURRENT, i, p->bkc[i], p->blc[i], p->buc[i]);
  movecount(p->sysenv, prslv_concount(stats, p->bkc[i]), &stats->free_con_after);
  conz[i] = 0;
  p->cc[i] = cost;
  p->bkc[i] = BK_FR;
  p->blc[i] = -kInf;
  p->buc[i] = kInf;
  prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_FREEING, i, BK_FR, -kInf, kInf);
}

// Fixes variable j without touching its rows: their conz, activity bounds and bound shifts must be
// dealt with beforehand, while the old bounds can still be read.
void prslv_fixvar(const prslv_settings *settings, prslv *p, prslv_stats *stats, int32_t *varnz,
                  int32_t j, double cost, double value)
{
  prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_CURRENT, j, p->bkx[j], p->blx[j], p->bux[j]);
  movecount(p->sysenv, prslv_varcount(stats, p->bkx[j]), &stats->fixed_var_after);
  varnz[j] = 0;
  p->cx[j] = cost;
  p->bkx[j] = BK_FX;
  p->blx[j] = p->bux[j] = value;
  prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_FIXING, j, BK_FX, value, value);
}

// Substitutes x_j = value in the non-free rows, then fixes j. With a = 3, value = 2 and cc_b = 4,
// a row with bounds [2, 10] gets [-4, 4] and cfix grows by 24, the cost share of the part taken
// out.
void prslv_elimfixvar(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                      prslv_work *work, int32_t j, int32_t n, const int32_t *rows,
                      const double *vals, double value)
{
  SYSENV_ASSERT(p->sysenv, work->minninf != nullptr);
  for (int32_t k = 0; k < n; ++k) {
    int32_t b = rows[k];
    if (p->bkc[b] == BK_FR) continue;
    double a = vals[k];
    SYSENV_ASSERT(p->sysenv, work->conz[b] > 0);
    work->conz[b] -= 1;
    prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_CURRENT, b, p->bkc[b], p->blc[b], p->buc[b]);
    prslv_markset_add(&work->marks, b);
    // Needs the bounds j had before the fixing, which is why prslv_fixvar comes after the loop.
    prslv_act_remove(p, work, b, p->bkx[j], p->blx[j], p->bux[j], a);
    p->cfix += p->cc[b] * a * value;
    shiftbounds(p, b, -a * value);
    prslv_dumpcon(settings, p, 3, 0, PRSLV_DUMP_MODIFIED, b, p->bkc[b], p->blc[b], p->buc[b]);
  }
  // The cost stays on j, so cx_j times value remains in the objective through the fixed variable
  // and must not go into cfix as well.
  prslv_fixvar(settings, p, stats, work->varnz, j, p->cx[j], value);
}

// Replaces j's contribution to the activity bounds by the one from the new bounds. p is left as it
// is, so the caller must store the same bounds afterwards.
void prslv_updconact(const prslv_settings *settings, const prslv *p, prslv_work *work, int32_t j,
                     int32_t n, const int32_t *rows, const double *vals, int32_t bk, double bl,
                     double bu)
{
  int32_t k = p->bkx[j];
  if (samebounds(k, p->blx[j], p->bux[j], bk, bl, bu)) return;
  for (int32_t q = 0; q < n; ++q) {
    int32_t i = rows[q];
    if (p->bkc[i] == BK_FR) continue;
    prslv_markset_add(&work->marks, i);
    // Rows are marked even when no activity bounds are held, because the changed bounds can matter
    // to them all the same.
    if (!work->minninf) continue;
    prslv_act_remove(p, work, i, k, p->blx[j], p->bux[j], vals[q]);
    prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, i, bk, bl, bu,
                  vals[q]);
  }
}

// Does in one call what prslv_updconact and prslv_putvarbound do in two, and also handles a
// variable that becomes fixed.
void prslv_chgvarbound(const prslv_settings *settings, prslv *p, prslv_stats *stats,
                       prslv_work *work, int32_t j, double cost, int32_t bk, double bl, double bu)
{
  sysenvt *env = p->sysenv;
  int32_t k = p->bkx[j];
  SYSENV_ASSERT(env, work->minninf != nullptr);
  if (bk != k) {
    int32_t *old = prslv_varcount(stats, k);
    SYSENV_ASSERT(env, old != nullptr);
    if (*old <= 0 && (k == BK_FR || k == BK_RA))
      sysenv_fatal(env, __FILE__, __LINE__, "%s(%d) j: %d %d\n", __FILE__, __LINE__, j, *old);
    movecount(env, old, prslv_varcount(stats, bk));
  }
  // With equal bounds only the cost can differ, so no row is marked.
  if (samebounds(k, p->blx[j], p->bux[j], bk, bl, bu)) {
    p->cx[j] = cost;
    return;
  }
  const spmatt *a = p->a;
  if (k == BK_FX) {
    // The entries of a fixed variable have already left the rows, so there is no contribution to
    // take out.
    SYSENV_ASSERT(env, work->varnz[j] == 0);
  } else if (bk == BK_FX) {
    // The variable leaves its rows: only the infinite parts of its old
    // contribution are taken out; the caller moves the finite parts.
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      int32_t i = a->index[q];
      double aij = a->value[q];
      if (p->bkc[i] == BK_FR) continue;
      SYSENV_ASSERT(env, work->conz[i] > 0);
      work->conz[i] -= 1;
      prslv_markset_add(&work->marks, i);
      // A stored zero counts in conz but adds nothing to an activity, so it is skipped only after
      // the count has dropped.
      if (aij == 0.0) continue;
      bool minlo = aij > 0.0;
      // The least activity takes the lower bound for a positive entry and the upper for a negative
      // one. With aij = -2 and key BK_LO the missing upper bound had made it infinite, so minninf
      // drops and maxninf stays.
      if (!(minlo ? prslv_haslower(k) : prslv_hasupper(k))) work->minninf[i] -= 1;
      if (!(minlo ? prslv_hasupper(k) : prslv_haslower(k))) work->maxninf[i] -= 1;
    }
  } else {
    for (int64_t q = a->begin[j]; q < a->end[j]; ++q) {
      int32_t i = a->index[q];
      if (p->bkc[i] == BK_FR) continue;
      prslv_markset_add(&work->marks, i);
      prslv_act_remove(p, work, i, k, p->blx[j], p->bux[j], a->value[q]);
      prslv_act_add(p, work->minninf, work->maxninf, work->actmin, work->actmax, i, bk, bl, bu,
                    a->value[q]);
    }
  }
  p->cx[j] = cost;
  p->bkx[j] = bk;
  p->blx[j] = bl;
  p->bux[j] = bu;
  prslv_dumpvar(settings, p, 3, 0, PRSLV_DUMP_CURRENT, j, bk, bl, bu);
}

// Tells whether the kept row activity allows treating row i as being at the bound. The test is
// one-sided: with blc = 2 and tolx = 1e-6, activities of 2.0000005 and 1.9 pass and 2.1 fails.
int32_t prslv_keptconatbound(const prslv_settings *settings, const prslv *p, const prslv_sol *sol,
                             int32_t i, int32_t lower)
{
  // Without a kept primal point there is nothing to respect, and sol->xc is not read.
  if (!settings->keep_primal) return 1;
  if (lower) {
    SYSENV_ASSERT(p->sysenv, prslv_haslower(p->bkc[i]));
    return sol->xc[i] <= p->blc[i] + settings->tolx;
  }
  SYSENV_ASSERT(p->sysenv, prslv_hasupper(p->bkc[i]));
  return sol->xc[i] >= p->buc[i] - settings->tolx;
}
