// The presolve's reductions on implications and variable-bound relations
// (contracts in presol_impl.h).
#include "cmio/include/presol_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int32_t modeltable = 1, derivedtable = 0;

// The order in which the four lists of a variable are visited.
constexpr int32_t listorder[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};

int32_t count(const ZLMI_relations &rels, int32_t x, int32_t l, int32_t r, int32_t t)
{
  return ZLMI_var_getnumimpls(rels, x, l, r, t);
}

// The comparison is exact, with no tolerance: bounds that differ by a rounding error count as not
// fixed.
bool fixed(const double *lb, const double *ub, int32_t x) { return lb[x] == ub[x]; }

// The least and largest activity of row i over the bounds, with the
// number of infinite contributions to each.
struct rowact {
  // The sums hold the finite contributions only, so each is the true activity just when its
  // counter is zero.
  double mn = 0.0, mx = 0.0;
  int32_t mninf = 0, mxinf = 0;
};

rowact activity(const ZLMI_prob &p, int32_t i, const double *lb, const double *ub)
{
  rowact a;
  for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
    const int32_t j = p.rowind[k];
    // A negative coefficient swaps the bounds: with v = -2 and x_j in [0, 3], lo is 3 and hi is 0,
    // so the term adds -6 to mn and 0 to mx.
    const double v = p.rowval[k], lo = v > 0 ? lb[j] : ub[j], hi = v > 0 ? ub[j] : lb[j];
    if (std::isinf(lo))
      ++a.mninf;
    else
      a.mn += v * lo;
    if (std::isinf(hi))
      ++a.mxinf;
    else
      a.mx += v * hi;
  }
  return a;
}

// The least (or largest) activity of the row without the term a y.
double residualmin(const rowact &act, double a, double l, double u)
{
  const double t = a > 0 ? l : u;
  // An infinite term was counted in mninf and never added to mn. If it is the only one, mn already
  // is the activity of the others; if another term is infinite too, the residual stays -inf.
  if (std::isinf(t)) return act.mninf == 1 ? act.mn : -inf;
  return act.mninf == 0 ? act.mn - a * t : -inf;
}

double residualmax(const rowact &act, double a, double l, double u)
{
  const double t = a > 0 ? u : l;
  if (std::isinf(t)) return act.mxinf == 1 ? act.mx : inf;
  return act.mxinf == 0 ? act.mx - a * t : inf;
}

// The bounds l, h of y that a y <= rhs leaves it, no lower than limit
// below (-inf for none): an upper bound for a > 0, a lower one for a < 0,
// the other one infinite.
void ZLMI_var_boundsfromrange(double a, double rhs, double limit, double *l, double *h)
{
  *l = -inf;
  *h = inf;
  // Dividing by a negative a turns the inequality round: a = -2, rhs = 6 gives y >= -3. For a = 0
  // neither branch runs and both bounds stay infinite.
  if (a > 0)
    *h = rhs / a;
  else if (a < 0)
    *l = std::max(rhs / a, limit);
}

// Removes the implications of list (l, r) of x's table t whose implied
// variable is no longer active, from the last; answers the number removed.
int64_t ZLMI_var_dropinactiveimpls(ZLMI_relations *rels, int32_t x, int32_t l, int32_t r, int32_t t,
                                   const int8_t *status)
{
  int64_t removed = 0;
  for (int32_t i = count(*rels, x, l, r, t); i-- > 0;) {
    const int32_t y = ZLMI_impl_getvar(ZLMI_var_getimpl(*rels, x, i, l, r, t));
    if (ZLMI_presolve_isactive(status, y)) continue;
    ZLMI_var_removeimpl(rels, x, i, l, r, t);
    ++removed;
  }
  return removed;
}

}  // namespace

// Drops the implications that y's own bounds already give, whatever x is. Direction 1 reads y >= v
// and direction 0 reads y <= v; v = 2 in direction 1 goes once lb[y] is at least 2 - feastol.
int64_t ZLMI_presolve_dropsatisfiedimpls(ZLMI_relations *rels, const ZLMI_settings &s,
                                         const double *lb, const double *ub, int32_t x,
                                         int32_t literal, int32_t direction)
{
  int64_t dropped = 0;
  const double tol = s.feastol;
  for (int32_t i = count(*rels, x, literal, direction, modeltable); i-- > 0;) {
    const ZLMI_implentry &e = ZLMI_var_getimpl(*rels, x, i, literal, direction, modeltable);
    const int32_t y = ZLMI_impl_getvar(e);
    const double v = ZLMI_impl_getvalue(e);
    const bool satisfied = direction == 1 ? lb[y] - v >= -tol : ub[y] - v <= tol;
    if (!satisfied) continue;
    ZLMI_var_removeimpl(rels, x, i, literal, direction, modeltable);
    ++dropped;
  }
  return dropped;
}

// Looks for one implication that y's bounds contradict, which rules out the value of x that
// triggers it. The first hit settles x, so the search ends there and the other entries of the list
// stay.
void ZLMI_presolve_impossibleliteral(ZLMI_relations *rels, const ZLMI_settings &s, double *lb,
                                     double *ub, int32_t x, int32_t literal, int32_t direction,
                                     bool remove)
{
  const double tol = s.feastol;
  for (int32_t i = count(*rels, x, literal, direction, modeltable); i-- > 0;) {
    const ZLMI_implentry &e = ZLMI_var_getimpl(*rels, x, i, literal, direction, modeltable);
    const int32_t y = ZLMI_impl_getvar(e);
    const double v = ZLMI_impl_getvalue(e);
    const bool contradicted = direction == 1 ? ub[y] - v < -tol : lb[y] - v > tol;
    if (!contradicted) continue;
    // Literal 0 stands for x = 1 and literal 1 for x = 0. With literal 0, direction 1, v = 5 and
    // ub[y] = 3, x = 1 would need y >= 5, so x must be 0.
    if (literal == 0)
      ub[x] = 0.0;
    else
      lb[x] = 1.0;
    if (remove) ZLMI_var_removeimpl(rels, x, i, literal, direction, modeltable);
    return;
  }
}

// Turns the implications of a literal known to hold into bounds of the implied variables. The flag
// is only ever set, never cleared, so the caller must start it at false. On a contradiction the
// bounds tightened by earlier entries stay changed.
void ZLMI_presolve_applyimpls(ZLMI_relations *rels, const ZLMI_settings &s, double *lb, double *ub,
                              int32_t x, int32_t literal, int32_t direction, bool remove,
                              bool *infeasible)
{
  const double tol = s.feastol;
  for (int32_t i = count(*rels, x, literal, direction, modeltable); i-- > 0;) {
    const ZLMI_implentry &e = ZLMI_var_getimpl(*rels, x, i, literal, direction, modeltable);
    const int32_t y = ZLMI_impl_getvar(e);
    const double v = ZLMI_impl_getvalue(e);
    if (direction == 1) {
      if (ub[y] - v < -tol) {
        *infeasible = true;
        return;
      }
      lb[y] = std::max(lb[y], v);
    } else {
      if (lb[y] - v > tol) {
        *infeasible = true;
        return;
      }
      ub[y] = std::min(ub[y], v);
    }
    if (remove) ZLMI_var_removeimpl(rels, x, i, literal, direction, modeltable);
  }
}

void ZLMI_presolve_fixedindicator(ZLMI_relations *rels, const ZLMI_settings &s, double *lb,
                                  double *ub, int32_t x, bool remove, int64_t *removedcount,
                                  int64_t *fixedcount, bool *infeasible)
{
  if (!fixed(lb, ub, x)) {
    for (const auto &[l, r] : listorder) {
      ZLMI_presolve_impossibleliteral(rels, s, lb, ub, x, l, r, remove);
      // Without this stop, a contradiction under the other literal would move the second bound as
      // well and cross the two. Left in its list, that contradiction is found below, when the live
      // literal is applied, and reported as infeasible.
      if (fixed(lb, ub, x)) break;
    }
    if (!fixed(lb, ub, x)) return;
    if (remove && fixedcount) ++*fixedcount;
  }
  int32_t live = 0;
  // live is the literal that now holds: 1 when x is fixed at 0, 0 when it is fixed at 1.
  if (ub[x] < 1.0)
    live = 1;
  else if (lb[x] > 0.0)
    live = 0;
  else
    return;
  const int32_t dead = 1 - live;
  if (remove) {
    // The total is taken before anything is removed, so it already covers the entries that
    // ZLMI_presolve_applyimpls removes below.
    if (removedcount) *removedcount += ZLMI_var_getnumimplstotal(*rels, x);
    // Implications of the dead literal have a false premise and hold trivially, so they go without
    // touching any bound.
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t i = count(*rels, x, dead, r, modeltable); i-- > 0;)
        ZLMI_var_removeimpl(rels, x, i, dead, r, modeltable);
  }
  // Lower bounds go first, and the second call checks against them: y >= 4 and y <= 2 from the
  // same literal raise lb[y] to 4, and then 4 - 2 > tol reports infeasibility.
  ZLMI_presolve_applyimpls(rels, s, lb, ub, x, live, 1, remove, infeasible);
  if (!*infeasible) ZLMI_presolve_applyimpls(rels, s, lb, ub, x, live, 0, remove, infeasible);
}

// Replaces implications by big-M rows that give y's bound v under the literal and y's own bound
// otherwise. Entries whose M exceeds bigmlimit remain implications. The result counts removed
// implications, which may exceed the number of rows added.
int64_t ZLMI_presolve_linearizeimpls(ZLMI_relations *rels, const ZLMI_settings &s, const double *lb,
                                     const double *ub, int32_t x, int32_t literal,
                                     int32_t direction, double bigmlimit, int32_t firstid,
                                     std::vector<ZLMI_presolve_bigmrow> *rows, bool *space)
{
  int64_t removed = 0;
  *space = false;
  if (fixed(lb, ub, x)) return 0;
  int32_t id = firstid;
  for (int32_t i = count(*rels, x, literal, direction, modeltable); i-- > 0;) {
    const ZLMI_implentry &e = ZLMI_var_getimpl(*rels, x, i, literal, direction, modeltable);
    const int32_t y = ZLMI_impl_getvar(e);
    const double v = ZLMI_impl_getvalue(e);
    const double d = direction == 1 ? lb[y] - v : ub[y] - v, M = std::fabs(d);
    // Written as a negation so that a NaN is skipped as well; an infinite bound of y gives an
    // infinite M, which no finite limit admits.
    if (!(M <= bigmlimit)) continue;
    // Below smalltol, y's own bound practically equals v, so the implication is removed without a
    // row and without using up an id.
    if (M >= s.smalltol) {
      ZLMI_presolve_bigmrow row;
      row.vars[0] = y;
      row.vars[1] = x;
      row.coefs[0] = 1.0;
      // With lb[y] = 0 and v = 3 in direction 1, d is -3. Literal 0 gives y - 3 x >= 0, which is y
      // >= 3 at x = 1 and y >= 0 at x = 0; literal 1 gives y + 3 x >= 3, with the two cases
      // exchanged.
      row.coefs[1] = literal == 0 ? d : -d;
      const double side = literal == 0 ? (direction == 1 ? lb[y] : ub[y]) : v;
      row.lo = direction == 1 ? side : -inf;
      row.up = direction == 1 ? inf : side;
      char name[64];
      std::snprintf(name, sizeof name, "%sc%d", "impl_bigm_", id);
      try {
        row.name = name;
        rows->push_back(std::move(row));
      } catch (const std::bad_alloc &) {
        *space = true;
        // The implication at hand is still in its list, because removal comes only after the row
        // is stored. Rows and implications therefore stay consistent, and removed counts just the
        // entries already replaced.
        return removed;
      }
      ++id;
    }
    ZLMI_var_removeimpl(rels, x, i, literal, direction, modeltable);
    ++removed;
  }
  return removed;
}

// Reads the row as as*s + ay*y + rest <= b and derives a bound of y for each value of s. rmin is
// the least activity without y's term but with that of s. Answers 1 as soon as adding an
// implication fails, else 0.
int32_t ZLMI_presolve_rowimplications(ZLMI_relations *rels, const ZLMI_settings &s,
                                      const double *lb, const double *ub, double as, int32_t sv,
                                      double ay, int32_t y, double b, double rmin)
{
  if (fixed(lb, ub, sv) || !std::isfinite(rmin) || ay == 0.0) return 0;
  // e is the least contribution of the binary s, taken out of rmin because s is set explicitly
  // below. For y - 10 s <= 0, rmin and e are -10 and rest is 0, so s = 0 gives y <= 0 and s = 1
  // gives y <= 10.
  const double e = std::min(as, 0.0), rest = rmin - e, tol = s.feastol;
  // Literal 1 is s = 0, literal 0 is s = 1.
  for (int32_t literal = 1; literal >= 0; --literal) {
    const double rhs = literal == 1 ? b - rest : b - as - rest;
    double l = -inf, h = inf;
    ZLMI_var_boundsfromrange(ay, rhs, -inf, &l, &h);
    // Only a bound tighter than y's own by more than the tolerance is worth an entry.
    if (h < ub[y] - tol && ZLMI_var_addimpl(rels, sv, y, literal, h, 0, derivedtable)) return 1;
    if (l > lb[y] + tol && ZLMI_var_addimpl(rels, sv, y, literal, l, 1, derivedtable)) return 1;
  }
  return 0;
}

int32_t ZLMI_presolve_detectvbs(ZLMI_relations *rels, const ZLMI_prob &prob, const ZLMI_settings &s,
                                const double *lb, const double *ub)
{
  for (int32_t i = 0; i < prob.numcon; ++i) {
    const int32_t nint = ZLMI_con_getnumintvars(prob, i);
    if (nint > 10 || nint == ZLMI_con_getnumnz(prob, i) || !prob.rowlinear[i]) continue;
    const bool haslo = ZLMI_con_haslb(prob, i), hasup = ZLMI_con_hasub(prob, i);
    if (!haslo && !hasup) continue;
    // Computed once per row; the residual for each y is then obtained without another pass over
    // the row.
    const rowact act = activity(prob, i, lb, ub);
    for (int64_t k = prob.rowbeg[i]; k < prob.rowbeg[i + 1]; ++k) {
      const int32_t sv = prob.rowind[k];
      if (!ZLMI_isbinary(prob, lb, ub, sv)) continue;
      const double as = prob.rowval[k];
      for (int64_t q = prob.rowbeg[i]; q < prob.rowbeg[i + 1]; ++q) {
        const int32_t y = prob.rowind[q];
        // Since sv is binary and y must not be, the two are never the same entry.
        if (ZLMI_isbinary(prob, lb, ub, y)) continue;
        const double ay = prob.rowval[q];
        if (haslo) {
          const double R = residualmax(act, ay, lb[y], ub[y]);
          // A lower side is handled as the negated row: y + 5 s >= 2 becomes -y - 5 s <= -2. The
          // least residual of the negated row is minus the largest of the original, hence -R.
          if (ZLMI_presolve_rowimplications(rels, s, lb, ub, -as, sv, -ay, y, -prob.rlo[i], -R))
            return 1;
        }
        if (hasup) {
          const double R = residualmin(act, ay, lb[y], ub[y]);
          if (ZLMI_presolve_rowimplications(rels, s, lb, ub, as, sv, ay, y, prob.rup[i], R))
            return 1;
        }
      }
    }
  }
  return 0;
}

int64_t ZLMI_presolve_dropstaleimpls(ZLMI_relations *rels, const int8_t *status)
{
  int64_t removed = 0;
  const auto n = static_cast<int32_t>(rels->vars.size());
  for (int32_t x = 0; x < n; ++x)
    for (int32_t l = 0; l < 2; ++l)
      for (int32_t r = 0; r < 2; ++r)
        removed += ZLMI_var_dropinactiveimpls(rels, x, l, r, derivedtable, status);
  return removed;
}

int64_t ZLMI_presolve_dropstalevbs(ZLMI_relations *rels, int32_t x, const int8_t *status)
{
  int64_t removed = 0;
  ZLMI_var &var = rels->vars[x];
  for (auto i = static_cast<int32_t>(var.vlbs.size()); i-- > 0;)
    if (!ZLMI_presolve_isactive(status, ZLMI_vb_getvar(var.vlbs[i]))) {
      ZLMI_var_removevlb(rels, x, i);
      ++removed;
    }
  for (auto i = static_cast<int32_t>(var.vubs.size()); i-- > 0;)
    if (!ZLMI_presolve_isactive(status, ZLMI_vb_getvar(var.vubs[i]))) {
      ZLMI_var_removevub(rels, x, i);
      ++removed;
    }
  return removed;
}

// Level 1 clears and rederives the variable bounds of every variable; level 2 only drops stale
// ones and derives for variables that had none; other levels do nothing. A failed derivation
// answers 1 at once, leaving later variables as they were.
int32_t ZLMI_presolve_updatevbs(ZLMI_relations *rels, const ZLMI_prob &prob, int32_t level,
                                const int8_t *status)
{
  if (level != 1 && level != 2) return 0;
  for (int32_t x = 0; x < prob.numvar; ++x) {
    ZLMI_var &var = rels->vars[x];
    const bool has = !var.vlbs.empty() || !var.vubs.empty();
    if (level == 1) {
      var.vlbs.clear();
      var.vubs.clear();
    } else if (has) {
      ZLMI_presolve_dropstalevbs(rels, x, status);
      // A variable whose bounds all turn out stale is left empty here; only a further call at
      // level 2 derives for it again.
      continue;
    }
    if (ZLMI_var_derivevbs(rels, prob, x)) return 1;
  }
  return 0;
}
