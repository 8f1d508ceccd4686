// Implications, variable-bound relations and clique lists of the variables
// of the mixed-integer problem (contracts in miorel.h).
#include "cmio/include/miorel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "cmio/include/mioutil.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Each record keeps four lists at index 2 * l + r: l is the literal flag (0 for x = 1, 1 for x =
// 0) and r the side of the implied bound (0 upper, 1 lower). List 2 thus holds entries of the form
// x = 0 implies y <= v.
std::vector<ZLMI_implentry> &list(ZLMI_impl *impl, int32_t l, int32_t r)
{
  return impl->list[2 * l + r];
}

// Turns a failed allocation into the return code 1, so that no exception leaves the callers that
// add relations.
int32_t appendvb(std::vector<ZLMI_vb> *v, double c, int32_t z, double d, int32_t kind)
{
  try {
    v->push_back(ZLMI_vb_create(c, z, d, kind));
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

bool choosebinary(const ZLMI_prob &prob, const double *lb, const double *ub, const ZLMI_vb &vb)
{
  return ZLMI_isbinary(prob, lb, ub, vb.var);
}

// The result points into the vector, so it is valid only until that list is next appended to or
// shortened.
const ZLMI_vb *first(const std::vector<ZLMI_vb> &v, const ZLMI_prob &prob, const double *lb,
                     const double *ub, bool onlybinary)
{
  for (const ZLMI_vb &vb : v)
    if (!onlybinary || choosebinary(prob, lb, ub, vb)) return &vb;
  return nullptr;
}

// The best relation of the list at the point: the largest value (sign 1)
// or the smallest (sign -1).
const ZLMI_vb *best(const std::vector<ZLMI_vb> &v, const ZLMI_prob &prob, const double *lb,
                    const double *ub, const double *point, double limit, bool onlybinary,
                    double sign, double *value)
{
  const ZLMI_vb *b = nullptr;
  // Starts at the worst value for the sign, -inf for lower and +inf for upper relations, so one
  // strict comparison serves both. If nothing qualifies, the caller gets a null result and this
  // infinity in value.
  double bv = -sign * inf;
  for (const ZLMI_vb &vb : v) {
    if (onlybinary && !choosebinary(prob, lb, ub, vb)) continue;
    const double val = ZLMI_vb_eval(vb, point);
    // A relation with a large coefficient or constant is passed over even when it is the tightest.
    // On equal values the earlier entry stays.
    if (sign * val > sign * bv && std::fabs(vb.coef) <= limit && std::fabs(vb.constant) <= limit) {
      b = &vb;
      bv = val;
    }
  }
  *value = bv;
  return b;
}

}  // namespace

int32_t ZLMI_impl_create(ZLMI_impl **out)
{
  *out = new (std::nothrow) ZLMI_impl;
  return *out ? 0 : 1;
}

void ZLMI_impl_free(ZLMI_impl **impl)
{
  // A null handle or an already freed record is accepted, and the pointer is cleared below, so a
  // second call does nothing.
  if (!impl || !*impl) return;
  delete *impl;
  *impl = nullptr;
}

int32_t ZLMI_impl_add(ZLMI_impl *impl, int32_t y, int32_t l, double v, int32_t r)
{
  std::vector<ZLMI_implentry> &ls = list(impl, l, r);
  try {
    // Capacity doubles by hand; the size + 1 term covers the empty list, where doubling 0 would
    // give 0. The capacities run 0, 1, 2, 4, 8.
    if (ls.size() == ls.capacity()) ls.reserve(std::max(ls.size() + 1, 2 * ls.capacity()));
    ls.push_back({y, v});
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

void ZLMI_impl_remove(ZLMI_impl *impl, int32_t index, int32_t l, int32_t r)
{
  std::vector<ZLMI_implentry> &ls = list(impl, l, r);
  // The last entry fills the gap, which takes constant time but changes the order: the entry that
  // was last now has this index. A loop that removes while it scans must therefore run backwards,
  // as ZLMI_relations_roundout does.
  ls[index] = ls.back();
  ls.pop_back();
}

const ZLMI_implentry &ZLMI_impl_get(const ZLMI_impl *impl, int32_t index, int32_t l, int32_t r)
{
  return impl->list[2 * l + r][index];
}

int32_t ZLMI_impl_count(const ZLMI_impl *impl, int32_t l, int32_t r)
{
  // A null record counts as empty because records are created only on the first implication of a
  // variable. ZLMI_impl_get has no such check, so its index must come from a positive count.
  return impl ? static_cast<int32_t>(impl->list[2 * l + r].size()) : 0;
}

// The variable owns both of its implication records, the derived ones at 0 and the model ones at
// 1.
ZLMI_var::~ZLMI_var()
{
  ZLMI_impl_free(&impl[0]);
  ZLMI_impl_free(&impl[1]);
}

// The source's record pointers are set to null, otherwise both destructors would free the same
// records. Being noexcept lets a growing std::vector move the variables.
ZLMI_var::ZLMI_var(ZLMI_var &&o) noexcept
    : vlbs(std::move(o.vlbs)),
      vubs(std::move(o.vubs)),
      uplocks(o.uplocks),
      downlocks(o.downlocks),
      implin(o.implin)
{
  for (int t = 0; t < 2; ++t) {
    impl[t] = std::exchange(o.impl[t], nullptr);
    cliques[t] = std::move(o.cliques[t]);
  }
}

ZLMI_var &ZLMI_var::operator=(ZLMI_var &&o) noexcept
{
  // Without this test a self-assignment would free the records below before reading them.
  if (this == &o) return *this;
  for (int t = 0; t < 2; ++t) {
    // The target's old record has to go first, since the next line overwrites the only pointer to
    // it.
    ZLMI_impl_free(&impl[t]);
    impl[t] = std::exchange(o.impl[t], nullptr);
    cliques[t] = std::move(o.cliques[t]);
  }
  vlbs = std::move(o.vlbs);
  vubs = std::move(o.vubs);
  uplocks = o.uplocks;
  downlocks = o.downlocks;
  implin = o.implin;
  return *this;
}

void ZLMI_relations_reset(ZLMI_relations *rels, int32_t n)
{
  // Clearing first destroys the old variables with their lists; resize alone would keep the first
  // n as they were. The resize can throw std::bad_alloc, which is left to the caller.
  rels->vars.clear();
  rels->vars.resize(n);
  rels->implvars.clear();
  rels->numderived = rels->nummodel = 0;
  rels->withvbs = false;
}

int32_t ZLMI_prob_addimplvar(ZLMI_relations *rels, int32_t x)
{
  try {
    rels->implvars.push_back(x);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

// Here i is a position in implvars, not a variable index. The last element takes that position, so
// other positions held by a caller may go stale.
void ZLMI_prob_removeimplvar(ZLMI_relations *rels, int32_t i)
{
  rels->implvars[static_cast<size_t>(i)] = rels->implvars.back();
  rels->implvars.pop_back();
}

// Records that the literal l of x implies a bound v on y. With l = 0, r = 1 and v = 3 this reads x
// = 1 implies y >= 3. The kind t is 1 for implications of the model and 0 for derived ones; only
// the model kind touches implin, the locks and implvars.
int32_t ZLMI_var_addimpl(ZLMI_relations *rels, int32_t x, int32_t y, int32_t l, double v, int32_t r,
                         int32_t t)
{
  ZLMI_var &var = rels->vars[x];
  if (!var.impl[t])
    if (ZLMI_impl_create(&var.impl[t])) return 1;
  // This must run before the entry is added: a count of zero means x gets its first model
  // implication and enters implvars once. ZLMI_var_removeimpl leaves implvars alone, so after the
  // last removal x has to be taken out separately, or a later add lists it twice.
  if (t == 1 && ZLMI_var_getnumimplsin(*rels, x, 1) == 0)
    if (ZLMI_prob_addimplvar(rels, x)) return 1;
  if (ZLMI_impl_add(var.impl[t], y, l, v, r)) return 1;
  if (t == 1) {
    ++rels->vars[y].implin;
    // Raising x to 1 triggers the entries of flag 0, hence an up-lock; lowering it to 0 triggers
    // those of flag 1, hence a down-lock.
    ++(l == 0 ? var.uplocks : var.downlocks);
    ++rels->nummodel;
  } else {
    ++rels->numderived;
  }
  return 0;
}

// With withbound set, the implication is also stored as a linear relation on y, with x as the
// bounding variable. It is built from the bounds passed in and holds only as long as they do.
int32_t ZLMI_var_addimplvb(ZLMI_relations *rels, const double *lb, const double *ub, int32_t x,
                           int32_t y, int32_t l, double v, int32_t r, int32_t t, bool withbound)
{
  if (withbound)
    if (int32_t res = ZLMI_var_addvbfromimpl(rels, lb, ub, x, y, l, v, r)) return res;
  return ZLMI_var_addimpl(rels, x, y, l, v, r, t);
}

void ZLMI_var_removeimpl(ZLMI_relations *rels, int32_t x, int32_t i, int32_t l, int32_t r,
                         int32_t t)
{
  ZLMI_var &var = rels->vars[x];
  if (t == 1) {
    // The implied variable must be read before ZLMI_impl_remove overwrites the entry. The counters
    // undo exactly what ZLMI_var_addimpl did.
    --rels->vars[ZLMI_impl_get(var.impl[1], i, l, r).var].implin;
    --(l == 0 ? var.uplocks : var.downlocks);
    --rels->nummodel;
  } else {
    --rels->numderived;
  }
  ZLMI_impl_remove(var.impl[t], i, l, r);
}

int32_t ZLMI_var_getnumimpls(const ZLMI_relations &rels, int32_t x, int32_t l, int32_t r, int32_t t)
{
  return ZLMI_impl_count(rels.vars[x].impl[t], l, r);
}

const ZLMI_implentry &ZLMI_var_getimpl(const ZLMI_relations &rels, int32_t x, int32_t i, int32_t l,
                                       int32_t r, int32_t t)
{
  return ZLMI_impl_get(rels.vars[x].impl[t], i, l, r);
}

int32_t ZLMI_var_getnumimplsin(const ZLMI_relations &rels, int32_t x, int32_t t)
{
  int32_t n = 0;
  for (int32_t l = 0; l < 2; ++l)
    for (int32_t r = 0; r < 2; ++r) n += ZLMI_var_getnumimpls(rels, x, l, r, t);
  return n;
}

// The total runs over both literals and both sides, but only over model implications; derived ones
// are not counted.
int32_t ZLMI_var_getnumimplstotal(const ZLMI_relations &rels, int32_t x)
{
  return ZLMI_var_getnumimplsin(rels, x, 1);
}

bool ZLMI_var_checkimpls(const ZLMI_relations &rels, int32_t x, const double *point, double tol,
                         double inttol)
{
  const double xv = point[x];
  int32_t l = 0;
  // The point selects the literal: x near 0 gives flag 1, x near 1 keeps flag 0. At any other
  // value neither literal holds, so no implication applies and the check passes.
  if (std::fabs(xv) <= inttol)
    l = 1;
  else if (!(std::fabs(xv - 1.0) <= inttol))
    return true;
  const ZLMI_impl *impl = rels.vars[x].impl[1];
  if (!impl) return true;
  // Lower bounds sit at the odd index and upper bounds at the even one. The tolerance is absolute:
  // with tol = 1e-6, y >= 3 accepts 2.9999995 and rejects 2.9.
  for (const ZLMI_implentry &e : impl->list[2 * l + 1])
    if (point[e.var] < e.bound - tol) return false;
  for (const ZLMI_implentry &e : impl->list[2 * l])
    if (point[e.var] > e.bound + tol) return false;
  return true;
}

// Appends to what x already has. Implied and bounding variables keep their indices, so both sets
// must number them alike. The lists read must not be the ones appended to, since growth would
// invalidate the loops.
int32_t ZLMI_var_copyrelations(ZLMI_relations *rels, int32_t x, const ZLMI_relations &source,
                               int32_t sx, bool withderived, bool withbounds)
{
  const ZLMI_var &from = source.vars[static_cast<size_t>(sx)];
  // Runs over 1 and then 0 with derived implications, otherwise over 1 alone.
  for (int32_t t = 1; t >= (withderived ? 0 : 1); --t) {
    if (!from.impl[t]) continue;
    for (int32_t l = 0; l < 2; ++l)
      for (int32_t r = 0; r < 2; ++r)
        for (const ZLMI_implentry &e : from.impl[t]->list[2 * l + r])
          if (ZLMI_var_addimpl(rels, x, e.var, l, e.bound, r, t)) return 1;
  }
  if (withbounds) {
    ZLMI_var &to = rels->vars[static_cast<size_t>(x)];
    try {
      // With the room reserved up front, the appends below need no further allocation and cannot
      // stop halfway.
      to.vlbs.reserve(to.vlbs.size() + from.vlbs.size());
      to.vubs.reserve(to.vubs.size() + from.vubs.size());
    } catch (const std::bad_alloc &) {
      return 1;
    }
    for (const ZLMI_vb &vb : from.vlbs) to.vlbs.push_back(ZLMI_vb_copy(vb));
    for (const ZLMI_vb &vb : from.vubs) to.vubs.push_back(ZLMI_vb_copy(vb));
  }
  return 0;
}

// Counters, locks and implvars are rebuilt through ZLMI_var_addimpl rather than copied, so
// implvars comes out in index order whatever its order in the source. Clique lists are not carried
// over. After a return of 1 the copy may be partly filled.
int32_t ZLMI_relations_clone(const ZLMI_relations &source, bool withderived, bool withbounds,
                             ZLMI_relations *copy)
{
  const auto n = static_cast<int32_t>(source.vars.size());
  try {
    ZLMI_relations_reset(copy, n);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  for (int32_t x = 0; x < n; ++x)
    if (ZLMI_var_copyrelations(copy, x, source, x, withderived, withbounds)) return 1;
  copy->withvbs = source.withvbs && withbounds;
  return 0;
}

// Stores x >= c * z + d; ZLMI_var_addvub stores the same form with <=. Duplicates are not looked
// for.
int32_t ZLMI_var_addvlb(ZLMI_relations *rels, int32_t x, double c, int32_t z, double d,
                        int32_t kind)
{
  return appendvb(&rels->vars[x].vlbs, c, z, d, kind);
}

int32_t ZLMI_var_addvub(ZLMI_relations *rels, int32_t x, double c, int32_t z, double d,
                        int32_t kind)
{
  return appendvb(&rels->vars[x].vubs, c, z, d, kind);
}

void ZLMI_var_removevlb(ZLMI_relations *rels, int32_t x, int32_t i)
{
  std::vector<ZLMI_vb> &v = rels->vars[x].vlbs;
  v[i] = v.back();
  v.pop_back();
}

void ZLMI_var_removevub(ZLMI_relations *rels, int32_t x, int32_t i)
{
  std::vector<ZLMI_vb> &v = rels->vars[x].vubs;
  v[i] = v.back();
  v.pop_back();
}

const ZLMI_vb *ZLMI_var_firstvlb(const ZLMI_relations &rels, const ZLMI_prob &prob,
                                 const double *lb, const double *ub, int32_t x, bool onlybinary)
{
  return first(rels.vars[x].vlbs, prob, lb, ub, onlybinary);
}

const ZLMI_vb *ZLMI_var_firstvub(const ZLMI_relations &rels, const ZLMI_prob &prob,
                                 const double *lb, const double *ub, int32_t x, bool onlybinary)
{
  return first(rels.vars[x].vubs, prob, lb, ub, onlybinary);
}

const ZLMI_vb *ZLMI_var_bestvlb(const ZLMI_relations &rels, const ZLMI_prob &prob, const double *lb,
                                const double *ub, int32_t x, const double *point, double limit,
                                bool onlybinary, double *value)
{
  return best(rels.vars[x].vlbs, prob, lb, ub, point, limit, onlybinary, 1.0, value);
}

const ZLMI_vb *ZLMI_var_bestvub(const ZLMI_relations &rels, const ZLMI_prob &prob, const double *lb,
                                const double *ub, int32_t x, const double *point, double limit,
                                bool onlybinary, double *value)
{
  return best(rels.vars[x].vubs, prob, lb, ub, point, limit, onlybinary, -1.0, value);
}

// Reads relations off the linear rows with exactly two entries. For 2 x - 6 z <= 0, a = 2 and b =
// -6, so the upper side gives x <= 3 z + 0. A negative a turns the inequality, so the sides swap
// lists.
int32_t ZLMI_var_derivevbs(ZLMI_relations *rels, const ZLMI_prob &prob, int32_t x)
{
  for (int64_t k = prob.colbeg[x]; k < prob.colbeg[x + 1]; ++k) {
    const int32_t i = prob.colind[k];
    if (prob.rowbeg[i + 1] - prob.rowbeg[i] != 2 || !prob.rowlinear[i]) continue;
    const double a = prob.colval[k];
    int32_t z = -1;
    double b = 0.0;
    for (int64_t q = prob.rowbeg[i]; q < prob.rowbeg[i + 1]; ++q)
      if (prob.rowind[q] != x) {
        z = prob.rowind[q];
        b = prob.rowval[q];
      }
    // The bounding variable has to be integer but need not be binary; z is still -1 if no other
    // variable was found in the row.
    if (z < 0 || !prob.isint[z] || a == 0.0) continue;
    const int32_t id = ZLMI_prob_getconid(prob, i);
    // a x + b z >= L: x >= (-b/a) z + L/a for a > 0, x <= ... for a < 0.
    if (std::isfinite(prob.rlo[i])) {
      const int32_t res = a > 0 ? ZLMI_var_addvlb(rels, x, -b / a, z, prob.rlo[i] / a, ~id)
                                : ZLMI_var_addvub(rels, x, -b / a, z, prob.rlo[i] / a, ~id);
      if (res) return res;
    }
    if (std::isfinite(prob.rup[i])) {
      const int32_t res = a > 0 ? ZLMI_var_addvub(rels, x, -b / a, z, prob.rup[i] / a, id + 1)
                                : ZLMI_var_addvlb(rels, x, -b / a, z, prob.rup[i] / a, id + 1);
      if (res) return res;
    }
  }
  return 0;
}

const ZLMI_vb *ZLMI_var_choosevb(const ZLMI_relations &rels, const ZLMI_prob &prob,
                                 const ZLMI_settings &s, int32_t x, const double *point,
                                 const double *duals, double boundlimit, bool lower, int64_t *work,
                                 ZLMI_vbchoice *choice)
{
  const std::vector<ZLMI_vb> &list = lower ? rels.vars[x].vlbs : rels.vars[x].vubs;
  // The scale is at least 1, so a small boundlimit cannot inflate the weights.
  const double eps = s.zerotol, scale = std::max(1.0, boundlimit);
  ZLMI_vbchoice best;
  const ZLMI_vb *taken = nullptr;
  for (const ZLMI_vb &vb : list) {
    const double value = ZLMI_vb_eval(vb, point);
    // The slack is the distance from the point to the relation's value; a point beyond the
    // relation counts as slack 0.
    const double h = std::max(lower ? point[x] - value : value - point[x], 0.0);
    double m = 0.0, w = 0.0;
    // Relations from implications have no row behind them, so they get weight 0 and the negative
    // slack as score.
    if (vb.kind == 0) {
      m = -h;
    } else if (duals) {
      // kind r + 1 names the upper side of row r, ~r its lower side.
      const int32_t row = ZLMI_prob_getconbyid(prob, vb.kind > 0 ? vb.kind - 1 : ~vb.kind);
      m = 1e-4;
      // If the row is no longer found under its id, the score stays at the floor of 1e-4 and the
      // weight at 0.
      if (row >= 0) {
        const double y = duals[row];
        // A dual value counts only if its sign fits the side the relation came from: nonpositive
        // for the upper side, nonnegative for the lower.
        w = (vb.kind > 0 ? y <= 0.0 : y >= 0.0) ? std::fabs(y) : 0.0;
        const double q = h / std::max(0.1, ZLMI_con_norm(prob, row, nullptr));
        // The first term falls from 0.001 to 0 as the scaled slack q goes from 0 to 1. With q =
        // 0.25 and w = 0 the score is 0.00075 + 0.0001 = 0.00085. It is only reported in the
        // choice and does not decide it.
        m = (1.0 - std::min(1.0, q)) * 0.001 + std::max(1e-4, w / scale);
      }
    }
    // Smaller slack wins until a tight relation is held; after that only another tight one with a
    // larger weight replaces it. If slack 0 with weight 0.5 is held, slack 0 with weight 2 takes
    // over, but slack 0.1 with weight 9 does not.
    const bool candidate = (best.slack > eps && h < best.slack) ||
                           (std::fabs(best.slack) <= eps && h <= eps && w > best.weight);
    // Only bounding variables of smaller index are accepted, so following chosen relations from
    // variable to variable runs strictly downward and cannot form a cycle.
    if (!candidate || vb.var >= x) continue;
    // Between two integer variables the coefficient and constant must be integral, so that the
    // distance of x from the relation stays integer at integer points.
    if (prob.isint[vb.var] && prob.isint[x] &&
        !(ZLMI_fracpart(vb.coef) <= eps && ZLMI_fracpart(vb.constant) <= eps))
      continue;
    taken = &vb;
    best = {h, m, w};
  }
  // The effort is charged for the full list, including relations that were skipped.
  if (work) *work += 4 * static_cast<int64_t>(list.size());
  if (choice) *choice = best;
  return taken;
}

// Only continuous variables get relations from rows. They are appended, so a second call on the
// same set would store them twice. The flag is set only once every variable has succeeded.
int32_t ZLMI_relations_derivevbs(ZLMI_relations *rels, const ZLMI_prob &prob)
{
  for (int32_t x = 0; x < prob.numvar; ++x)
    if (!prob.isint[x])
      if (int32_t r = ZLMI_var_derivevbs(rels, prob, x)) return r;
  rels->withvbs = true;
  return 0;
}

int32_t ZLMI_var_addvbfromimpl(ZLMI_relations *rels, const double *lb, const double *ub, int32_t x,
                               int32_t y, int32_t l, double v, int32_t r)
{
  if (r == 1) {
    const double lo = lb[y];
    // Without a finite bound for the other value of x there is no linear form; this is a success
    // with nothing added.
    if (!std::isfinite(lo)) return 0;
    // The line passes through both cases. With lo = 2 and v = 5, flag 0 gives y >= 3 x + 2, which
    // is 2 at x = 0 and 5 at x = 1; flag 1 gives y >= -3 x + 5, which is 5 and 2.
    return l == 0 ? ZLMI_var_addvlb(rels, y, v - lo, x, lo, 0)
                  : ZLMI_var_addvlb(rels, y, lo - v, x, v, 0);
  }
  const double up = ub[y];
  if (!std::isfinite(up)) return 0;
  // The mirror case: with up = 10 and v = 4, flag 0 gives y <= -6 x + 10, that is 10 at x = 0 and
  // 4 at x = 1.
  return l == 0 ? ZLMI_var_addvub(rels, y, v - up, x, up, 0)
                : ZLMI_var_addvub(rels, y, up - v, x, v, 0);
}

// Finds a binary z whose value 0 forces the continuous x to 0, or returns -1. For 0 <= x <= 8 z it
// returns z. Only the front relation of each list is examined, so the order of the lists can
// change the answer.
int32_t ZLMI_var_getindicator(const ZLMI_relations &rels, const ZLMI_prob &prob, const double *lb,
                              const double *ub, int32_t x)
{
  const ZLMI_var &var = rels.vars[x];
  if (prob.isint[x] || (var.vlbs.empty() && var.vubs.empty())) return -1;
  const ZLMI_vb *U = var.vubs.empty() ? nullptr : &var.vubs.front();
  const ZLMI_vb *L = var.vlbs.empty() ? nullptr : &var.vlbs.front();
  if (U && L && U->var != L->var) return -1;
  // At z = 0 a relation shrinks to its constant, so x <= 0 follows from a constant 0 or from a
  // global bound of 0; the next line does the same for x >= 0. The comparisons are exact.
  const bool upoff = (U && U->constant == 0.0) || ub[x] == 0.0;
  const bool looff = (L && L->constant == 0.0) || lb[x] == 0.0;
  if (!upoff || !looff) return -1;
  // At least one of U and L is set here, since two empty lists returned earlier.
  const int32_t z = U ? U->var : L->var;
  return ZLMI_isbinary(prob, lb, ub, z) ? z : -1;
}

// Cliques that contain x itself go to list 0, those that contain its complement to list 1.
int32_t ZLMI_var_addclique(ZLMI_relations *rels, int32_t x, bool complemented, int32_t clique)
{
  try {
    rels->vars[x].cliques[complemented ? 1 : 0].push_back(clique);
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

void ZLMI_var_clearcliques(ZLMI_relations *rels, int32_t x)
{
  rels->vars[x].cliques[0].clear();
  rels->vars[x].cliques[1].clear();
}

void ZLMI_probedrelations_forget(ZLMI_probedrelations *probed, const std::vector<char> &changed)
{
  // Indices outside the range of changed count as unchanged, so entries naming them are kept.
  const auto names = [&](int32_t j) {
    return j >= 0 && static_cast<size_t>(j) < changed.size() && changed[static_cast<size_t>(j)];
  };
  std::erase_if(probed->impls, [&](const ZLMI_probeimpl &e) { return names(e.x) || names(e.y); });
  std::erase_if(probed->pairs, [&](const ZLMI_probepair &e) { return names(e.x) || names(e.y); });
}

int32_t ZLMI_relations_loadprobed(ZLMI_relations *rels, const ZLMI_prob &prob, const double *lb,
                                  const double *ub, const ZLMI_probedrelations &probed,
                                  int32_t from)
{
  for (const ZLMI_probeimpl &e : probed.impls) {
    if (e.x < from || e.x >= prob.numvar || e.y < 0 || e.y >= prob.numvar) continue;
    // Probing results may predate the present bounds, so x must still be binary and not fixed.
    if (!ZLMI_isbinary(prob, lb, ub, e.x) || lb[e.x] == ub[e.x]) continue;
    // An entry is loaded only if it is strictly tighter than the present bound of y; the rest
    // would imply nothing new.
    if (e.upper ? !(e.bound < ub[e.y]) : !(e.bound > lb[e.y])) continue;
    // x = 1 is the literal flag 0, x = 0 the flag 1.
    if (ZLMI_var_addimpl(rels, e.x, e.y, 1 - e.value, e.bound, e.upper ? 0 : 1, 0)) return 1;
  }
  return 0;
}

// Estimates for each variable how far a bound propagated from a linear row can be off through
// rounding, taking the worst row. It stays 0 where no inexact row has the variable.
std::vector<double> ZLMI_relations_propagationerrors(const ZLMI_prob &p, const double *lb,
                                                     const double *ub)
{
  std::vector<double> err(p.numvar, 0.0);
  const auto mag = [](double l, double u) {
    double m = 0.0;
    // Infinite ends add nothing, so a free variable has magnitude 0.
    if (std::isfinite(l)) m = std::fabs(l);
    if (std::isfinite(u)) m = std::max(m, std::fabs(u));
    return m;
  };
  // Integers below 2^53 add and multiply without rounding.
  const auto integral = [](double l, double u) {
    return (!std::isfinite(l) || l == std::nearbyint(l)) &&
           (!std::isfinite(u) || u == std::nearbyint(u));
  };
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (!p.rowlinear[i]) continue;
    double size = mag(p.rlo[i], p.rup[i]);
    bool exact = integral(p.rlo[i], p.rup[i]);
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      const int32_t j = p.rowind[k];
      size += std::fabs(p.rowval[k]) * mag(lb[j], ub[j]);
      exact = exact && integral(p.rowval[k], p.rowval[k]) && integral(lb[j], ub[j]);
    }
    // A row with integral data whose activity stays below 2^53 is computed exactly and adds no
    // error.
    if (exact && size < 0x1p53) continue;
    // Solving for one variable divides the row's rounding by its coefficient, so small
    // coefficients magnify it. A size of 10 gives about 3.6e-14, and a coefficient of 1e-6 turns
    // that into 3.6e-8.
    const double rounding = 16.0 * std::numeric_limits<double>::epsilon() * size;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
      if (p.rowval[k] != 0.0)
        err[p.rowind[k]] = std::max(err[p.rowind[k]], rounding / std::fabs(p.rowval[k]));
  }
  return err;
}

double ZLMI_impl_safebound(const std::vector<double> &err, int32_t y, double v, bool upper)
{
  // Errors up to 1e-9 relative to the bound are ignored; larger ones move it outward. For an upper
  // bound of 100, an error of 1e-8 leaves 100 and an error of 0.5 gives 100.5.
  if (!(err[y] > 1e-9 * std::max(1.0, std::fabs(v)))) return v;
  return upper ? v + err[y] : v - err[y];
}

// Rows of cancelling terms are where this matters: with 2e-6 x0 -
// 1.2e-28 x2 + 2e-6 x6 in [-2.94994877e-6, -2.94994875e-6] and x6 at its
// upper bound, the side less 2e-6 x6 came out 0 for an exact -1.06e-22, and
// x0 = 0 gave x2 <= 0 for x2 in [3, 9]: the node propagation then cut off
// the optimum at x0 = 0. The rounding of that row over 1.2e-28 is 2.8e8.
int32_t ZLMI_relations_roundout(ZLMI_relations *rels, const ZLMI_prob &p, const ZLMI_settings &s,
                                const double *lb, const double *ub,
                                std::vector<std::pair<int32_t, int32_t>> *impossible)
{
  // Only derived implications are widened, since model ones are given and not computed by
  // propagation.
  constexpr int32_t derived = 0;
  try {
    const std::vector<double> err = ZLMI_relations_propagationerrors(p, lb, ub);
    for (int32_t x = 0; x < static_cast<int32_t>(rels->vars.size()); ++x) {
      ZLMI_impl *impl = rels->vars[x].impl[derived];
      if (!impl) continue;
      for (int32_t l = 0; l < 2; ++l) {
        bool dead = false;
        // The inner loop goes from the back: a removal moves the last entry, already handled, into
        // the gap. The reference e is stale after it, hence the continue.
        for (int32_t r = 0; r < 2; ++r)
          for (int32_t q = ZLMI_impl_count(impl, l, r); q-- > 0;) {
            ZLMI_implentry &e = list(impl, l, r)[q];
            const bool upper = r == 0;
            const double v = ZLMI_impl_safebound(err, e.var, e.bound, upper);
            // A widened bound that no longer beats the global one by smalltol is dropped. Bounds
            // that did not move are kept without this test.
            if (v != e.bound &&
                (upper ? !(v < ub[e.var] - s.smalltol) : !(v > lb[e.var] + s.smalltol))) {
              ZLMI_var_removeimpl(rels, x, q, l, r, derived);
              continue;
            }
            e.bound = v;
            double w = v;
            // Rounding for integer variables serves only the test below; the stored bound stays
            // unrounded.
            if (p.isint[e.var]) w = upper ? std::floor(w + s.feastol) : std::ceil(w - s.feastol);
            // A bound beyond the opposite global one means the literal cannot hold. For integer y
            // in [3, 9], x = 0 implying y <= 2.5 rounds to 2, below 3, so the pair (x, 0) is
            // reported, once per literal however many entries show it.
            const double other = upper ? lb[e.var] : ub[e.var];
            if (upper ? w < other : w > other)
              dead = dead || std::fabs(w - other) > s.feastol * std::max(1.0, std::fabs(other));
          }
        // Literal flag 0 is x = 1, flag 1 is x = 0.
        if (dead) impossible->emplace_back(x, 1 - l);
      }
    }
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}
