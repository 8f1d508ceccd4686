// The clique table (contracts in cliquetable.h).
#include "cmio/include/cliquetable.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Collects sets of 0-1 literals (a variable or its complement) of which at most one can be true,
// and uses them to fix variables. Cliques come from linear rows, from implied bounds between
// binaries and from probed pairs; they all enter through one routine, which appends the clique and
// lists its position with each member's variable in the relations. Those lists hold positions in
// the table, so whatever renumbers or empties the table has to rebuild or clear them too. Cleaning
// and propagation go the other way and turn cliques into tighter bounds.
constexpr int64_t maxcliques = 2147483646;

ZLMI_literal literal(int32_t var, bool complemented)
{
  ZLMI_literal l;
  l.var = static_cast<uint32_t>(var);
  l.complemented = complemented ? 1 : 0;
  return l;
}

bool sameliteral(ZLMI_literal a, ZLMI_literal b)
{
  return a.var == b.var && a.complemented == b.complemented;
}

// A literal is true once the bounds force it: x when its lower bound rounds to 1, the complement
// when the upper bound rounds to 0. Rounding lets a bound such as 0.9999999 count as 1. With
// bounds 0 and 1 a literal is neither true nor false.
bool istrue(ZLMI_literal l, const double *lb, const double *ub)
{
  return l.complemented ? std::floor(ub[l.var] + 0.5) == 0.0 : std::floor(lb[l.var] + 0.5) == 1.0;
}

bool isfalse(ZLMI_literal l, const double *lb, const double *ub)
{
  return l.complemented ? std::floor(lb[l.var] + 0.5) == 1.0 : std::floor(ub[l.var] + 0.5) == 0.0;
}

// Forces the literal false; false when the bounds already make it true.
bool ZLMI_literal_setfalse(ZLMI_literal l, double *lb, double *ub, int64_t *fixed)
{
  if (l.complemented) {
    if (ub[l.var] <= 0.5) return false;
    // Only a real change is counted, so forcing an already false literal again leaves the count
    // alone.
    if (lb[l.var] < 1.0) {
      lb[l.var] = 1.0;
      ++*fixed;
    }
  } else {
    if (lb[l.var] >= 0.5) return false;
    if (ub[l.var] > 0.0) {
      ub[l.var] = 0.0;
      ++*fixed;
    }
  }
  return true;
}

// Cleans one clique against the bounds; false when it proves them
// infeasible.
bool ZLMI_clique_clean(std::vector<ZLMI_literal> *c, double *lb, double *ub, int64_t *fixed)
{
  // Sorting puts equal literals side by side and x directly before its complement, so the next
  // loop need compare only neighbours.
  std::sort(c->begin(), c->end(), [](ZLMI_literal a, ZLMI_literal b) {
    return a.var != b.var ? a.var < b.var : a.complemented < b.complemented;
  });
  const size_t n = c->size();
  for (size_t k = 0; k + 1 < n; ++k) {
    const ZLMI_literal a = (*c)[k], b = (*c)[k + 1];
    // A literal listed twice would count as two true ones, so it can only be false.
    if (sameliteral(a, b)) {
      if (!ZLMI_literal_setfalse(a, lb, ub, fixed)) return false;
    } else if (a.var == b.var) {
      // One of x and its complement is always true, which uses up the clique: the other members
      // must be false. A second such pair, y and its complement, cannot both be made false, and
      // the clique is found infeasible.
      for (size_t q = 0; q < n; ++q)
        if (q != k && q != k + 1 && !ZLMI_literal_setfalse((*c)[q], lb, ub, fixed)) return false;
      break;
    }
  }
  // A true literal forces the others false. Two different true literals meet here as well, since
  // the second cannot be made false.
  for (size_t k = 0; k < n; ++k)
    if (istrue((*c)[k], lb, ub))
      for (size_t q = 0; q < n; ++q)
        if (q != k && !sameliteral((*c)[q], (*c)[k]) &&
            !ZLMI_literal_setfalse((*c)[q], lb, ub, fixed))
          return false;
  c->erase(std::remove_if(c->begin(), c->end(), [&](ZLMI_literal l) { return isfalse(l, lb, ub); }),
           c->end());
  // A single literal, or x with its complement, excludes nothing. Such a clique is emptied, and
  // the caller removes the empty ones.
  if (c->size() == 1 || (c->size() == 2 && (*c)[0].var == (*c)[1].var)) c->clear();
  return true;
}

}  // namespace

void ZLMI_cliquetable_clear(ZLMI_cliquetable *table)
{
  table->cliques.clear();
  table->membercount = 0;
}

void ZLMI_cliquetable_addclique(ZLMI_cliquetable *table, ZLMI_relations *rels,
                                const ZLMI_literal *lits, int32_t n)
{
  // Taken before the append, so it is the position the new clique will have.
  const int32_t index = static_cast<int32_t>(table->cliques.size());
  table->cliques.emplace_back(lits, lits + n);
  table->membercount += n;
  for (int32_t k = 0; k < n; ++k)
    if (ZLMI_var_addclique(rels, static_cast<int32_t>(lits[k].var), lits[k].complemented != 0,
                           index))
      throw std::bad_alloc();
}

void ZLMI_cliquetable_addpair(ZLMI_cliquetable *table, ZLMI_relations *rels, int32_t a,
                              bool complementeda, int32_t b, bool complementedb)
{
  const ZLMI_literal pair[2] = {literal(a, complementeda), literal(b, complementedb)};
  ZLMI_cliquetable_addclique(table, rels, pair, 2);
}

void ZLMI_cliquetable_findcliques(ZLMI_cliquetable *table, ZLMI_relations *rels, const double *coef,
                                  int32_t *items, const char *complemented, double capacity,
                                  int32_t nitems, double tol)
{
  if (nitems <= 1) return;
  // Decreasing coefficients, with ties going to the larger index. The pair test of two neighbours
  // then holds for every pair before them too.
  std::sort(items, items + nitems,
            [&](int32_t a, int32_t b) { return coef[a] != coef[b] ? coef[a] > coef[b] : a > b; });
  int32_t k = 0;
  while (k + 1 < nitems && coef[items[k]] + coef[items[k + 1]] > capacity + tol) ++k;
  table->work.clear();
  if (k == 0) return;
  const auto lit = [&](int32_t q) { return literal(items[q], complemented[items[q]] != 0); };
  // The first k items exclude one another in pairs, and item j joins them if it conflicts with the
  // smallest of them. With coefficients 6, 5, 4, 3 and capacity 7, k is 2 (4 + 3 does not exceed
  // 7), and the cliques are {6, 5, 4} and {6, 5, 3}.
  for (int32_t j = k; j < nitems; ++j) {
    // Tested before each clique, so the last one added may carry the member count past its limit.
    // The bound on the number of cliques keeps positions within int32_t.
    if (static_cast<int64_t>(table->cliques.size()) > maxcliques ||
        table->membercount >= table->memberlimit)
      break;
    if (!(coef[items[k - 1]] + coef[items[j]] > capacity + tol)) continue;
    for (int32_t q = 0; q < k; ++q) table->work.push_back(lit(q));
    table->work.push_back(lit(j));
    ZLMI_cliquetable_addclique(table, rels, table->work.data(),
                               static_cast<int32_t>(table->work.size()));
    table->work.clear();
  }
}

void ZLMI_cliquetable_extractfromrow(ZLMI_cliquetable *table, const ZLMI_prob &prob,
                                     const double *lb, const double *ub, ZLMI_relations *rels,
                                     int32_t i)
{
  if (!prob.rowlinear[i]) return;
  // Scratch kept per thread. The two arrays indexed by variable are not cleared between rows,
  // because only the entries of the listed items are read, and those are written first.
  thread_local std::vector<int32_t> items;
  thread_local std::vector<double> coef;
  thread_local std::vector<char> compl_;
  if (coef.size() < static_cast<size_t>(prob.numvar)) {
    coef.resize(prob.numvar);
    compl_.resize(prob.numvar);
  }
  // A row is read as two knapsacks: a x <= rup, and with signs turned -a x <= -rlo. An infinite
  // side gives none.
  for (double sign : {1.0, -1.0}) {
    double b = sign > 0 ? prob.rup[i] : -prob.rlo[i];
    if (!std::isfinite(b)) continue;
    items.clear();
    bool ok = true;
    for (int64_t q = prob.rowbeg[i]; ok && q < prob.rowbeg[i + 1]; ++q) {
      const int32_t j = prob.rowind[q];
      const double a = sign * prob.rowval[q];
      if (a == 0.0) continue;
      if (prob.isint[j] && lb[j] == 0.0 && ub[j] == 1.0) {
        // a x = a + |a| (1 - x) for a < 0.
        if (a < 0) b -= a;
        // For 3x - 2y <= 1 the right-hand side becomes 3 and the row 3x + 2(1 - y) <= 3. As 3 + 2
        // exceeds 3, x and the complement of y exclude each other: x = 1 needs y = 1.
        items.push_back(j);
        coef[j] = std::fabs(a);
        compl_[j] = a < 0 ? 1 : 0;
      } else {
        // Any other variable, a fixed binary included, is moved to the right-hand side at the
        // bound where its term is smallest. If that bound is infinite the side says nothing about
        // the binaries.
        const double bd = a > 0 ? lb[j] : ub[j];
        ok = std::isfinite(bd);
        b -= a * bd;
      }
    }
    if (!ok || items.size() < 2) continue;
    ZLMI_cliquetable_findcliques(table, rels, coef.data(), items.data(), compl_.data(), b,
                                 static_cast<int32_t>(items.size()), 1e-6);
  }
}

void ZLMI_cliquetable_build(ZLMI_cliquetable *table, const ZLMI_prob &prob, const double *lb,
                            const double *ub, ZLMI_relations *rels)
{
  for (int32_t j = 0; j < prob.numvar; ++j) ZLMI_var_clearcliques(rels, j);
  ZLMI_cliquetable_clear(table);
  table->work.reserve(prob.numvar);
  for (int32_t i = 0; i < prob.numcon; ++i)
    ZLMI_cliquetable_extractfromrow(table, prob, lb, ub, rels, i);
}

// Returns true when the cliques prove the bounds infeasible, the reverse of the single-clique
// routine. The variables' lists are then left empty, and bounds already tightened stay so. The
// table is passed once: a fixing made by a later clique is not carried back to earlier ones.
bool ZLMI_cliquetable_cleanup(ZLMI_cliquetable *table, const ZLMI_prob &prob, double *lb,
                              double *ub, ZLMI_relations *rels, int64_t *fixed)
{
  int64_t count = 0;
  for (int32_t j = 0; j < prob.numvar; ++j) ZLMI_var_clearcliques(rels, j);
  for (std::vector<ZLMI_literal> &c : table->cliques)
    if (!ZLMI_clique_clean(&c, lb, ub, &count)) {
      if (fixed) *fixed = count;
      return true;
    }
  table->cliques.erase(std::remove_if(table->cliques.begin(), table->cliques.end(),
                                      [](const std::vector<ZLMI_literal> &c) { return c.empty(); }),
                       table->cliques.end());
  // Erasing moved the remaining cliques to new positions, so the lists are filled again from the
  // start.
  for (size_t i = 0; i < table->cliques.size(); ++i)
    for (ZLMI_literal l : table->cliques[i])
      if (ZLMI_var_addclique(rels, static_cast<int32_t>(l.var), l.complemented != 0,
                             static_cast<int32_t>(i)))
        throw std::bad_alloc();
  if (fixed) *fixed = count;
  return false;
}

void ZLMI_cliquetable_addimplpairs(ZLMI_cliquetable *table, const ZLMI_prob &prob, const double *lb,
                                   const double *ub, ZLMI_relations *rels)
{
  // Literal codes 2 j (x_j = 1) and 2 j + 1 (x_j = 0); a pair as
  // (smaller code) << 32 | larger code.
  const auto code = [](int32_t j, int32_t value) {
    return 2 * static_cast<uint64_t>(j) + static_cast<uint64_t>(1 - value);
  };
  const auto unfixed = [&](int32_t j) { return ZLMI_isbinary(prob, lb, ub, j) && lb[j] != ub[j]; };
  std::vector<uint64_t> pairs;
  for (int32_t x = 0; x < prob.numvar; ++x) {
    if (!unfixed(x)) continue;
    for (int32_t l = 0; l < 2; ++l)
      for (int32_t r = 0; r < 2; ++r) {
        const int32_t count = ZLMI_var_getnumimpls(*rels, x, l, r, 0);
        for (int32_t q = 0; q < count; ++q) {
          const ZLMI_implentry &e = ZLMI_var_getimpl(*rels, x, q, l, r, 0);
          if (!unfixed(e.var)) continue;
          // y <= v <= 0.5 excludes y = 1; y >= v >= 0.5 excludes y = 0.
          int32_t w = -1;
          if (r == 0 && e.bound <= 0.5) w = 1;
          if (r == 1 && e.bound >= 0.5) w = 0;
          if (w < 0) continue;
          // List l = 0 holds what x = 1 implies, l = 1 what x = 0 implies. If x = 1 gives y <= 0,
          // the pair x = 1, y = 1 is excluded; for x = 3 and y = 5 the codes are 6 and 10.
          const uint64_t a = code(x, 1 - l), b = code(e.var, w);
          pairs.push_back(std::min(a, b) << 32 | std::max(a, b));
        }
      }
  }
  std::sort(pairs.begin(), pairs.end());
  // An implication and its contrapositive give the same ordered pair, so one clique is enough for
  // both.
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  for (uint64_t pr : pairs) {
    if (table->membercount >= table->memberlimit) break;
    const uint64_t a = pr >> 32, b = pr & 0xffffffffu;
    ZLMI_cliquetable_addpair(table, rels, static_cast<int32_t>(a / 2), a % 2 == 1,
                             static_cast<int32_t>(b / 2), b % 2 == 1);
  }
}

void ZLMI_cliquetable_addprobedpairs(ZLMI_cliquetable *table, const ZLMI_prob &prob,
                                     const double *lb, const double *ub, ZLMI_relations *rels,
                                     const ZLMI_probedrelations &probed, int32_t from)
{
  const auto binary = [&](int32_t j) {
    return j >= 0 && j < prob.numvar && ZLMI_isbinary(prob, lb, ub, j);
  };
  for (const ZLMI_probepair &e : probed.pairs) {
    if (static_cast<int64_t>(table->cliques.size()) > maxcliques ||
        table->membercount >= table->memberlimit)
      return;
    // Only pairs whose x is at or above from are taken, which lets a caller skip the variables
    // below it.
    if (e.x < from || e.x == e.y || !binary(e.x) || !binary(e.y)) continue;
    // The literal x = 1 is x itself, x = 0 its complement.
    ZLMI_cliquetable_addpair(table, rels, e.x, e.xvalue == 0, e.y, e.yvalue == 0);
  }
}

// Returns false only when a bound crosses the other by more than the tolerance. The number of
// changes is added to *changed, not stored over it, also in the infeasible case. A variable fixed
// here is followed up only if it comes later in vars.
bool ZLMI_relations_propagate(const ZLMI_relations &rels, const ZLMI_cliquetable &table,
                              const ZLMI_prob &prob, const ZLMI_settings &s,
                              const std::vector<int32_t> &vars, double *lb, double *ub,
                              int64_t budget, int64_t *changed)
{
  int64_t count = 0, work = 0;
  // The rules of row propagation: integer bounds rounded inward, changes
  // below the minimum ignored, a crossing within the feasibility tolerance
  // snapped onto the other bound.
  const auto tighten = [&](int32_t y, double v, bool upper) {
    if (prob.isint[y]) v = upper ? std::floor(v + s.feastol) : std::ceil(v - s.feastol);
    const double scale = std::max(1.0, std::fabs(v));
    double &mine = upper ? ub[y] : lb[y];
    const double other = upper ? lb[y] : ub[y];
    // The comparisons are negated so that a bound that is not a number is ignored as well.
    if (upper ? !(v < mine - s.minboundchange * scale) : !(v > mine + s.minboundchange * scale))
      return true;
    if (upper ? v < other : v > other) {
      // With a tolerance of 1e-6 and a lower bound of 1, a new upper bound of 0.9999995 on a
      // continuous variable becomes 1, while 0.99 is infeasible.
      if (std::fabs(v - other) > s.feastol * std::max(1.0, std::fabs(other))) return false;
      v = other;
    }
    mine = v;
    ++count;
    return true;
  };
  bool feasible = true;
  for (int32_t x : vars) {
    if (!feasible) break;
    if (lb[x] != ub[x] || (lb[x] != 0.0 && lb[x] != 1.0)) continue;
    const int32_t l = lb[x] == 1.0 ? 0 : 1;
    work += ZLMI_var_getnumimpls(rels, x, l, 0, 0) + ZLMI_var_getnumimpls(rels, x, l, 1, 0);
    for (int32_t c : rels.vars[x].cliques[l]) work += static_cast<int64_t>(table.cliques[c].size());
    // The work is summed over the variables and tested before the current one is used. Stopping
    // here still returns true: the bounds found so far hold, there may only be fewer of them.
    if (work > budget) break;
    for (int32_t r = 0; r < 2 && feasible; ++r) {
      const int32_t n = ZLMI_var_getnumimpls(rels, x, l, r, 0);
      for (int32_t q = 0; q < n && feasible; ++q) {
        const ZLMI_implentry &e = ZLMI_var_getimpl(rels, x, q, l, r, 0);
        feasible = tighten(e.var, e.bound, r == 0);
      }
    }
    // The true literal of x: x itself at 1 (list 0), its complement at 0;
    // every other literal of its cliques is false.
    for (size_t c = 0; c < rels.vars[x].cliques[l].size() && feasible; ++c)
      for (ZLMI_literal o : table.cliques[rels.vars[x].cliques[l][c]]) {
        if (o.var == static_cast<uint32_t>(x)) continue;
        // A false complement means the variable is 1, so its lower bound rises; a false plain
        // literal lowers the upper bound to 0.
        feasible = o.complemented ? tighten(static_cast<int32_t>(o.var), 1.0, false)
                                  : tighten(static_cast<int32_t>(o.var), 0.0, true);
        if (!feasible) break;
      }
  }
  if (changed) *changed += count;
  return feasible;
}
