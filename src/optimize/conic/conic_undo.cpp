// Restoration of a solution through the change stack: the record's solution
// is copied into a working set, every change is undone from the last to the
// first, and the part that belongs to the problem as handed in is written
// out. This file holds the loop and the undo of the changes to bounds,
// constraints, variables and semidefinite variables; the cone families have
// their own files. A record type without an undo is a fatal internal error.
#include <cstring>
#include <new>
#include <vector>

#include "optimize/conic/conic_undo.h"
#include "zolma.h"

namespace {

// Scale between the off-diagonal entry of a 2x2 semidefinite block and the third member of the
// rotated quadratic cone that replaces it; the same factor serves the primal and the dual way
// back.
constexpr double kSqrt2 = 1.4142135623730951;

// Also used after an allocation that failed halfway: the caller zero-initialises the record, so
// members not reached yet are null here. The integer and bit arrays go back through conic_release
// and the double arrays through conic_drelease, matching the two allocators of undo_alloc.
void undo_release(conict *rec, conic_restoret *w)
{
  conic_release(rec, w->bkc);
  conic_drelease(rec, w->blc);
  conic_drelease(rec, w->buc);
  conic_drelease(rec, w->xc);
  conic_drelease(rec, w->slc);
  conic_drelease(rec, w->suc);
  conic_release(rec, w->skc);
  conic_release(rec, w->bkx);
  conic_drelease(rec, w->blx);
  conic_drelease(rec, w->bux);
  conic_drelease(rec, w->xx);
  conic_drelease(rec, w->slx);
  conic_drelease(rec, w->sux);
  conic_release(rec, w->skx);
  conic_drelease(rec, w->barx);
  conic_drelease(rec, w->bars);
  conic_release(rec, w->coneremoved);
  conic_release(rec, w->conesta);
  conic_drelease(rec, w->memberdual);
}

// Sizes are those of the reformulated problem, including what it appended, since the undo starts
// there and shrinks only the counts in w. On failure nothing is freed here: false is returned and
// the caller must run undo_release. A null pointer counts as a failure only where its array has
// entries.
bool undo_alloc(conict *rec, conic_restoret *w)
{
  int64_t m = rec->numcon, n = rec->numvar, nb = rec->numbarent, nc = rec->numcone;
  w->bkc = conic_alloc<int32_t>(rec, conic_bitwords(3 * m));
  w->blc = conic_dalloc(rec, m);
  w->buc = conic_dalloc(rec, m);
  w->xc = conic_dalloc(rec, m);
  w->slc = conic_dalloc(rec, m);
  w->suc = conic_dalloc(rec, m);
  w->skc = conic_alloc<int32_t>(rec, m);
  w->bkx = conic_alloc<int32_t>(rec, conic_bitwords(3 * n));
  w->blx = conic_dalloc(rec, n);
  w->bux = conic_dalloc(rec, n);
  w->xx = conic_dalloc(rec, n);
  w->slx = conic_dalloc(rec, n);
  w->sux = conic_dalloc(rec, n);
  w->skx = conic_alloc<int32_t>(rec, n);
  w->barx = conic_dalloc(rec, nb);
  w->bars = conic_dalloc(rec, nb);
  if (nc > 0) {
    w->coneremoved = conic_alloc<int32_t>(rec, conic_bitwords(nc));
    w->conesta = conic_alloc<int32_t>(rec, nc);
  }
  w->memberdual = conic_dalloc(rec, rec->nummem);
  return w->bkc && w->bkx &&
         (m == 0 || (w->blc && w->buc && w->xc && w->slc && w->suc && w->skc)) &&
         (n == 0 || (w->blx && w->bux && w->xx && w->slx && w->sux && w->skx)) &&
         (nb == 0 || (w->barx && w->bars)) && (nc == 0 || (w->coneremoved && w->conesta)) &&
         (rec->nummem == 0 || w->memberdual);
}

// The guard keeps memcpy from being called with null pointers, which is undefined even for zero
// bytes, and arrays of empty dimensions may be null. T has to be trivially copyable, and the two
// ranges must not overlap.
template <class T> void copyn(T *to, const T *from, int64_t n)
{
  if (n > 0) std::memcpy(to, from, sizeof(T) * n);
}

// Works on copies so that undoing leaves these arrays of rec as they were.
void undo_copyin(conict *rec, conic_restoret *w)
{
  int64_t m = rec->numcon, n = rec->numvar;
  copyn(w->bkc, rec->bkc, conic_bitwords(3 * m));
  copyn(w->blc, rec->blc, m);
  copyn(w->buc, rec->buc, m);
  copyn(w->skc, rec->skc, m);
  copyn(w->xc, rec->xc, m);
  copyn(w->slc, rec->slc, m);
  copyn(w->suc, rec->suc, m);
  copyn(w->bkx, rec->bkx, conic_bitwords(3 * n));
  copyn(w->blx, rec->blx, n);
  copyn(w->bux, rec->bux, n);
  copyn(w->skx, rec->skx, n);
  copyn(w->xx, rec->xx, n);
  copyn(w->slx, rec->slx, n);
  copyn(w->sux, rec->sux, n);
  copyn(w->barx, rec->barx, rec->numbarent);
  copyn(w->bars, rec->bars, rec->numbarent);
  if (rec->numcone > 0) copyn(w->coneremoved, rec->coneremoved, conic_bitwords(rec->numcone));
  for (int32_t k = 0; k < rec->numcone; ++k) {
    // A removed cone has no dual from the optimizer, so its slice of memberdual is not filled
    // here. The undo of the change that removed it must set both the status and the duals before
    // they are written out.
    if (conic_bit(rec->coneremoved, k)) {
      w->conesta[k] = 0;
      continue;
    }
    CONIC_ASSERT(rec, rec->conesta[k] >= 0);
    w->conesta[k] = rec->conesta[k];
    const conicconet *cone = conic_getcone(rec, k);
    copyn(w->memberdual + cone->memberstart, rec->memberdual + cone->memberstart, cone->size);
  }
}

// Each index owns three consecutive bits: lower bound present, upper bound present, fixed. The
// index is 64 bits wide because 3 * i leaves the int32_t range from about 7.2e8 entries on.
void clearfixed(int32_t *bk, int64_t i) { conic_clearbit(bk, 3 * i + 2); }

// Each converted inequality had become an equality with a slack variable appended from index s0
// on. The record holds s0 and three counted lists of constraints: lower bound only, upper bound
// only, and both bounds. The constraint's key, activity and bound duals are rebuilt from its
// slack, and then the slacks are dropped.
void undo_ineqtoeq(conic_restoret *w)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  int32_t s0 = conic_read<int32_t>(st);
  int32_t n[3];
  std::vector<int32_t> lists[3];
  for (int32_t l = 0; l < 3; ++l) {
    n[l] = conic_read<int32_t>(st);
    lists[l].resize(n[l]);
    if (n[l] > 0) stkrec_read(st, sizeof(int32_t) * n[l], lists[l].data());
  }
  // One past the last slack. Slacks were numbered through list 0, then 1, then 2, so walking
  // backwards pairs them again: with s0 = 10 and counts 2, 1, 1, t starts at 14, the ranged
  // constraint gets slack 13, the upper one 12, and list 0 gets 11 and 10.
  int32_t t = s0 + n[0] + n[1] + n[2];
  for (int32_t l = 2; l >= 0; --l)
    for (int32_t q = n[l] - 1; q >= 0; --q) {
      int32_t i = lists[l][q], s = --t;
      // The slack of a ranged constraint is the activity itself and carries both bounds, so
      // everything is copied over without shift or sign change.
      if (l == 2) {
        w->blc[i] = w->blx[s];
        w->buc[i] = w->bux[s];
        w->skc[i] = w->skx[s];
        w->xc[i] = w->xx[s];
        w->slc[i] = w->slx[s];
        w->suc[i] = w->sux[s];
        clearfixed(w->bkc, i);
      } else if (l == 1) {
        // Here the slack is the distance below the upper bound, so its lower bound at zero is the
        // constraint's upper bound: LOW becomes UPR and slx becomes suc. With buc = 5 and slack 2
        // the activity is 3; for a certificate sigma is 0 and it is -2.
        w->skc[i] = w->skx[s] == ZLM_SK_LOW ? ZLM_SK_UPR : w->skx[s];
        w->xc[i] = w->sigma * w->buc[i] - w->xx[s];
        w->slc[i] = 0.0;
        w->suc[i] = w->slx[s];
        conic_clearbit(w->bkc, 3 * static_cast<int64_t>(i));
        clearfixed(w->bkc, i);
      } else {
        // The slack is the distance above the lower bound, so key and lower dual carry over
        // directly. With blc = 1 and slack 2 the activity is 3.
        conic_clearbit(w->bkc, 3 * static_cast<int64_t>(i) + 1);
        clearfixed(w->bkc, i);
        w->skc[i] = w->skx[s];
        w->xc[i] = w->sigma * w->blc[i] + w->xx[s];
        w->slc[i] = w->slx[s];
        w->suc[i] = 0.0;
      }
    }
  w->numvar = s0;
}

void reactivate(conic_restoret *w, int32_t k) { conic_clearbit(w->coneremoved, k); }

// Bound bits of j from the flag byte of a change record.
void restoreflags(conic_restoret *w, int32_t j, uint8_t flags, bool lower, bool upper)
{
  // Flag value 2 says x_j had a lower bound before the change and 4 an upper one; value 1 must not
  // occur. A bound bit is cleared only if the change itself introduced that bound, so a bound that
  // was merely tightened stays present.
  CONIC_ASSERT(w->rec, (flags & 1) == 0);
  if (lower && !(flags & 2)) conic_clearbit(w->bkx, 3 * static_cast<int64_t>(j));
  if (upper && !(flags & 4)) conic_clearbit(w->bkx, 3 * static_cast<int64_t>(j) + 1);
}

int64_t firstmemberrow(conic_restoret *w, int32_t k)
{
  return conic_member(w->rec, conic_getcone(w->rec, k)->memberstart);
}

// A one-member cone that became a bound or a fixing of x_j: the cone's
// dual comes back from j's bound duals, j's bounds keys from the flag byte.
void undo_boundcone(conic_restoret *w, int32_t type)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  // Fields must be read in the order they were written; separate declarators are evaluated left to
  // right, which arguments of one call would not be.
  int32_t k = conic_read<int32_t>(st), j = conic_read<int32_t>(st);
  uint8_t flags = conic_read<uint8_t>(st);
  int64_t t = firstmemberrow(w, k);
  double a = conic_coefofvar(rec, t, j), u = 0.0;
  // With a < 0 a greater-than cone bounded x_j from above and a less-than
  // cone from below: the roles of the two bound sides change.
  bool pos = a >= 0.0;
  // These are references into slx and sux, so u has to be computed before near or far is set to
  // zero.
  double &near = pos ? w->slx[j] : w->sux[j];  // dual of the bound the cone made
  double &far = pos ? w->sux[j] : w->slx[j];
  int32_t nearkey = pos ? ZLM_SK_LOW : ZLM_SK_UPR, farkey = pos ? ZLM_SK_UPR : ZLM_SK_LOW;
  switch (type) {
    case CHG_ZERO_CONE_TO_FIXED_VARIABLE:
      w->conesta[k] = 8;
      // A zero cone's dual has no sign restriction, so both bound duals go into it: slx = 1, sux =
      // 5 and a = 2 give u = -2. x_j is left with no bound dual, hence the superbasic key.
      u = (w->slx[j] - w->sux[j]) / a;
      restoreflags(w, j, flags, true, true);
      clearfixed(w->bkx, j);
      w->skx[j] = ZLM_SK_SUPBAS;
      w->slx[j] = w->sux[j] = 0.0;
      break;
    case CHG_GREATER_CONE_TO_LOWER_BOUND:
      w->conesta[k] = w->skx[j] == nearkey ? 8 : 7;
      // Nonnegative for either sign of a when the bound dual is: with a = -2 the bound was an
      // upper one, and sux = 6 gives u = 3. The whole dual of that side moves to the cone, even if
      // x_j had a bound there before.
      u = pos ? near / a : -near / a;
      restoreflags(w, j, flags, pos, !pos);
      if (w->skx[j] == nearkey) w->skx[j] = ZLM_SK_SUPBAS;
      near = 0.0;
      break;
    case CHG_GREATER_CONE_TO_FIXED_VARIABLE:
      w->conesta[k] = 8;
      u = pos ? near / a : -near / a;
      restoreflags(w, j, flags, true, true);
      clearfixed(w->bkx, j);
      // The cone takes only the near side's dual; the far side's stays with x_j and may still make
      // that bound active. The comparison needs near's old value, so it comes before the zeroing.
      w->skx[j] = far > near ? farkey : ZLM_SK_SUPBAS;
      near = 0.0;
      break;
    default:  // CHG_LESS_CONE_TO_UPPER_BOUND: the cone made the far side's bound
      w->conesta[k] = w->skx[j] == farkey ? 8 : 2;
      // Mirrors the greater-than case with the opposite sign, so u is nonpositive: a = 2 with sux
      // = 6 gives -3, and a = -2 with slx = 6 gives -3 too.
      u = pos ? -far / a : far / a;
      restoreflags(w, j, flags, !pos, pos);
      if (w->skx[j] == farkey) w->skx[j] = ZLM_SK_SUPBAS;
      far = 0.0;
      break;
  }
  conic_u(w, k, 0) = u;
  // Passes the cone's new dual on through its F row. It gets bkx as restored just above, so the
  // flags and the fixed bit of x_j must be settled first.
  conic_undoscatterdual(rec, w, t, u);
  reactivate(w, k);
}

// Undo of the types that touch bounds, constraints, variables and
// semidefinite variables; false for a type that is not one of them.
bool undo_basic(conic_restoret *w, int32_t type, int32_t *result)
{
  conict *rec = w->rec;
  stkrect *st = rec->changes;
  switch (type) {
    case CHG_INEQUALITIES_TO_EQUALITIES:
      undo_ineqtoeq(w);
      return true;
    case CHG_REMOVE_CONE:
    case CHG_REMOVE_REDUNDANT_BOUND_CONE: {
      int32_t k = conic_read<int32_t>(st);
      CONIC_ASSERT(rec, k >= 0 && k < w->numcone && conic_bit(rec->coneremoved, k));
      reactivate(w, k);
      w->conesta[k] = 7;
      // The working set has no duals for a cone that was out of the problem, so they are set
      // explicitly; zero leaves the dual equations of the other variables unchanged.
      for (int32_t i = 0; i < conic_getconesize(rec, k); ++i) conic_u(w, k, i) = 0.0;
      return true;
    }
    case CHG_FREE_VARIABLES_TO_QUADRATIC: {
      int32_t v = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      // The variable and cone were appended by the change, and undoing in reverse order makes them
      // the last ones again. Lowering the counts is enough to discard them.
      CONIC_ASSERT(rec, v == w->numvar - 1 && c == w->numcone - 1);
      --w->numvar;
      --w->numcone;
      return true;
    }
    case CHG_FIX_CONSTRAINT: {
      int32_t i = conic_read<int32_t>(st);
      double lo = conic_read<double>(st), up = conic_read<double>(st);
      clearfixed(w->bkc, i);
      // An equality key no longer fits once the bounds are apart, so the larger bound dual picks
      // the side, with a tie going to the lower bound. Any other key is kept.
      if (w->skc[i] == ZLM_SK_FIX) w->skc[i] = w->slc[i] >= w->suc[i] ? ZLM_SK_LOW : ZLM_SK_UPR;
      w->blc[i] = lo;
      w->buc[i] = up;
      return true;
    }
    case CHG_FIX_VARIABLE: {
      int32_t j = conic_read<int32_t>(st);
      double lo = conic_read<double>(st), up = conic_read<double>(st);
      CONIC_ASSERT(rec, conic_isfixed(w->bkx, j));
      clearfixed(w->bkx, j);
      if (w->skx[j] == ZLM_SK_FIX) w->skx[j] = w->slx[j] >= w->sux[j] ? ZLM_SK_LOW : ZLM_SK_UPR;
      w->blx[j] = lo;
      w->bux[j] = up;
      return true;
    }
    case CHG_DROP_LOWER_BOUND: {
      int32_t j = conic_read<int32_t>(st);
      // The optimizer never saw this bound, so it returns with a zero dual, and the key of x_j is
      // left as it is.
      conic_setbit(w->bkx, 3 * static_cast<int64_t>(j));
      w->blx[j] = conic_read<double>(st);
      w->slx[j] = 0.0;
      return true;
    }
    case CHG_DROP_UPPER_BOUND: {
      int32_t j = conic_read<int32_t>(st);
      conic_setbit(w->bkx, 3 * static_cast<int64_t>(j) + 1);
      w->bux[j] = conic_read<double>(st);
      w->sux[j] = 0.0;
      return true;
    }
    case CHG_ZERO_CONE_TO_FIXED_VARIABLE:
    case CHG_GREATER_CONE_TO_LOWER_BOUND:
    case CHG_GREATER_CONE_TO_FIXED_VARIABLE:
    case CHG_LESS_CONE_TO_UPPER_BOUND:
      undo_boundcone(w, type);
      return true;
    case CHG_REMOVE_CONSTANT_ZERO_CONE:
    case CHG_REMOVE_CONSTANT_GREATER_CONE: {
      int32_t k = conic_read<int32_t>(st);
      w->conesta[k] = 7;
      conic_u(w, k, 0) = 0.0;
      reactivate(w, k);
      return true;
    }
    case CHG_SDP_1X1_TO_VARIABLE: {
      int32_t s = conic_read<int32_t>(st), v = conic_read<int32_t>(st);
      CONIC_ASSERT(rec, v == w->numvar - 1);
      int64_t o = rec->barvarptr[s];
      // The single entry of the block was a variable bounded below, whose lower bound dual is the
      // block's dual entry.
      w->barx[o] = w->xx[v];
      w->bars[o] = w->slx[v];
      --w->numvar;
      return true;
    }
    case CHG_SDP_2X2_TO_ROTATED_QUADRATIC: {
      int32_t s = conic_read<int32_t>(st), v = conic_read<int32_t>(st), c = conic_read<int32_t>(st);
      CONIC_ASSERT(rec, v + 3 == w->numvar && c + 1 == w->numcone);
      int64_t o = rec->barvarptr[s];
      // The block is packed as x11, x21, x22, while the cone's variables are x11, x22 and sqrt(2)
      // x21, hence the swapped positions. With that scale 2 x11 x22 >= (sqrt(2) x21)^2 is the
      // determinant condition. The dual is divided by the same factor, because the inner product
      // of the matrices counts the off-diagonal entry twice.
      w->barx[o] = w->xx[v];
      w->barx[o + 1] = w->xx[v + 2] / kSqrt2;
      w->barx[o + 2] = w->xx[v + 1];
      w->bars[o] = conic_u(w, c, 0);
      w->bars[o + 1] = conic_u(w, c, 2) / kSqrt2;
      w->bars[o + 2] = conic_u(w, c, 1);
      w->numvar -= 3;
      --w->numcone;
      return true;
    }
    case CHG_LOWER_BOUND_TO_GREATER_THAN: {
      int32_t j = conic_read<int32_t>(st), i = conic_read<int32_t>(st);
      double old = conic_read<double>(st);
      // Only an active lower side of row i says something about x_j's bound; otherwise x_j keeps
      // its own key. The row's dual is taken over unscaled, which fits a row holding x_j with
      // coefficient 1.
      if (w->skc[i] == ZLM_SK_LOW) w->skx[j] = ZLM_SK_LOW;
      w->blx[j] = old;
      w->slx[j] = w->slc[i];
      return true;
    }
    case CHG_UPPER_BOUND_TO_LESS_THAN: {
      int32_t j = conic_read<int32_t>(st), i = conic_read<int32_t>(st);
      double old = conic_read<double>(st);
      if (w->skc[i] == ZLM_SK_UPR) w->skx[j] = ZLM_SK_UPR;
      w->bux[j] = old;
      w->sux[j] = w->suc[i];
      return true;
    }
    default:
      return false;
  }
}

// Consulted only after undo_basic has declined the type. The codes are plain numbers, so they must
// stay in step with the CHG_ values: a code found neither here nor in ispowertype ends in the
// fatal error of conic_undochanges.
bool isquadratictype(int32_t t)
{
  return (t >= 2 && t <= 5) || (t >= 7 && t <= 12) || t == 15 || t == 16 || t == 40 || t == 41;
}

bool ispowertype(int32_t t)
{
  return (t >= 28 && t <= 33) || t == 35 || t == 36 || t == 38 || t == 39;
}

}  // namespace

// Linear scan of F row t, returning the first entry of x_j. The variable must occur in the row,
// since undo_boundcone divides by the result.
double conic_coefofvar(conict *rec, int64_t t, int32_t j)
{
  int32_t len;
  const int32_t *var;
  const double *val;
  double constant;
  conic_getfrow(__LINE__, rec, t, &len, &var, &val, &constant);
  for (int32_t e = 0; e < len; ++e)
    if (var[e] == j) return val[e];
  CONIC_ASSERT(rec, false);
  return 0.0;
}

void conic_undoscatterdual(conict *rec, conic_restoret *w, int64_t r, double v)
{
  conic_scatterrow(rec, r, v, w->slx, w->sux, w->bkx);
}

// Returns 0 on success and 1 when memory runs out. If that happens while undoing, the arrays below
// are still written but hold a partly undone solution, so the caller must look at the result
// before using them. offsets[k] is where cone k's duals start in the caller's memberdual.
int32_t conic_undochanges(conict *rec, int32_t *prosta, int32_t *solsta, int32_t *skc,
                          double *xc, double *y, double *slc, double *suc, int32_t *skx,
                          double *xx, double *slx, double *sux, double *barx, double *bars,
                          int32_t *conesta, double *memberdual, const int64_t *offsets)
{
  *prosta = 0;
  *solsta = 0;
  CONIC_ASSERT(rec, rec->solallocated);
  conic_restoret w{};
  w.rec = rec;
  if (!undo_alloc(rec, &w)) {
    undo_release(rec, &w);
    return 1;
  }
  if (rec->solsta < 0 || rec->solsta > 10)
    sysenv_fatal(rec->env, __FILE__, __LINE__, "Invalid solsta: %d\n", rec->solsta);
  *prosta = rec->prosta;
  *solsta = rec->solsta;
  w.numvar = rec->numvar;
  w.numcone = rec->numcone;
  undo_copyin(rec, &w);
  // Factor on constants when activities are rebuilt: 0 for the infeasible and ill-posed problem
  // statuses, where the solution is a ray and bounds must not shift it, and 1 otherwise.
  w.sigma = (rec->prosta >= ZLM_PRO_STA_PRIM_INFEAS && rec->prosta <= ZLM_PRO_STA_ILL_POSED) ? 0.0 : 1.0;

  int32_t result = 0;
  // Last change first: each record describes the problem as its change found it, and the undos
  // rely on appended variables and cones being at the end of the current counts.
  for (int64_t m = stkrec_numrecords(rec->changes) - 1; m >= 0 && result == 0; --m) {
    stkrec_open(rec->changes, m);
    int32_t type = conic_read<int32_t>(rec->changes);
    try {
      if (!undo_basic(&w, type, &result)) {
        if (isquadratictype(type))
          result = conic_undoquadratic(&w, type);
        else if (ispowertype(type))
          result = conic_undopower(&w, type);
        else
          sysenv_fatal(rec->env, __FILE__, __LINE__, "No undo for change type %d\n", type);
      }
    } catch (const std::bad_alloc &) {
      // The undo routines use std::vector, whose failure arrives as an exception; it becomes the
      // return code here, and the record is still closed before the loop ends.
      result = 1;
    }
    stkrec_close(rec->changes);
  }

  // Entries of the problem as handed in come first in each array and appended ones follow, so
  // copying the original counts drops whatever the reformulation added.
  copyn(skc, w.skc, rec->numcon0);
  copyn(xc, w.xc, rec->numcon0);
  // The working set holds no multipliers, so these come straight from the record.
  copyn(y, const_cast<const double *>(rec->y), rec->numcon0);
  copyn(slc, w.slc, rec->numcon0);
  copyn(suc, w.suc, rec->numcon0);
  copyn(skx, w.skx, rec->numvar0);
  copyn(xx, w.xx, rec->numvar0);
  copyn(slx, w.slx, rec->numvar0);
  copyn(sux, w.sux, rec->numvar0);
  copyn(barx, w.barx, rec->numbarent0);
  copyn(bars, w.bars, rec->numbarent0);
  for (int32_t k = 0; k < rec->numcone0; ++k) {
    CONIC_ASSERT(rec, w.conesta[k] >= 0 && w.conesta[k] <= 10);
    conesta[k] = w.conesta[k];
    const conicconet *cone = &rec->cones[k];
    copyn(memberdual + offsets[k], w.memberdual + cone->memberstart, cone->size);
  }
  undo_release(rec, &w);
  CONIC_ASSERT(rec, *solsta >= 0 && *solsta <= 10);
  return result;
}
