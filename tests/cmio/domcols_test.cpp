// Dominated columns: every fixing must keep some optimum. Seeded random
// integer problems full of near-copies of columns are enumerated before and
// after the pass; mixed problems with continuous columns are solved through
// the public interface with the presolve on and off and judged by the shared
// checker; small named cases show when the pass fixes and when it must not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cmio/include/cliquetable.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presol_domcols.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A small problem held densely, min c'x over lo <= Ax <= up and the bounds.
struct Model {
  std::vector<double> c, lb, ub;
  std::vector<char> isint;
  std::vector<std::vector<double>> rows;
  std::vector<double> rlo, rup;

  int32_t addvar(double cj, double l, double u, bool integer)
  {
    c.push_back(cj);
    lb.push_back(l);
    ub.push_back(u);
    isint.push_back(integer);
    for (auto &r : rows) r.push_back(0.0);
    return static_cast<int32_t>(c.size()) - 1;
  }
  void addrow(std::vector<double> a, double lo, double up)
  {
    a.resize(c.size(), 0.0);
    rows.push_back(std::move(a));
    rlo.push_back(lo);
    rup.push_back(up);
  }
  int32_t n() const { return static_cast<int32_t>(c.size()); }
};

// The pass run alone on a model; its bounds are tightened in place and the
// fixed variables returned (moved, when given, receives the number of
// bounds moved without fixing).
// A clique of two binary literals that no row alone shows (as probing
// finds them): x at value xone and y at value yone are not both taken.
struct Pair {
  int32_t x;
  bool xone;
  int32_t y;
  bool yone;
};

// The pass run alone on a model, with the cliques of its rows' binaries
// (withcliques) and the given pairs besides.
std::vector<int32_t> runpass(Model *m, int64_t *moved = nullptr, bool withcliques = true,
                             const std::vector<Pair> &pairs = {},
                             ZLMI_domcols_state *state = nullptr)
{
  const auto nrow = m->rows.size();
  std::vector<std::vector<int32_t>> rind(nrow), colrows(static_cast<size_t>(m->n()));
  std::vector<std::vector<double>> rval(nrow);
  for (size_t i = 0; i < nrow; ++i)
    for (int32_t j = 0; j < m->n(); ++j)
      if (m->rows[i][static_cast<size_t>(j)] != 0.0) {
        rind[i].push_back(j);
        rval[i].push_back(m->rows[i][static_cast<size_t>(j)]);
        colrows[static_cast<size_t>(j)].push_back(static_cast<int32_t>(i));
      }
  std::vector<char> rowalive(nrow, 1), colalive(static_cast<size_t>(m->n()), 1);
  ZLMI_domcols_problem p;
  p.n = m->n();
  p.rind = &rind;
  p.rval = &rval;
  p.colrows = &colrows;
  p.rowalive = &rowalive;
  p.colalive = &colalive;
  p.rlo = &m->rlo;
  p.rup = &m->rup;
  p.c = &m->c;
  p.isint = &m->isint;
  p.lb = &m->lb;
  p.ub = &m->ub;
  // The cliques of the rows' binaries, as the presolve hands them over.
  ZLMI_relations rels;
  if (withcliques) {
    presolvecase::Dense d;
    d.c = m->c;
    d.lb = m->lb;
    d.ub = m->ub;
    d.isint = m->isint;
    d.rows = m->rows;
    d.rlo = m->rlo;
    d.rup = m->rup;
    const ZLMI_prob prob = presolvecase::toprob(d);
    ZLMI_cliquetable table;
    ZLMI_relations_reset(&rels, prob.numvar);
    ZLMI_cliquetable_build(&table, prob, m->lb.data(), m->ub.data(), &rels);
    for (const Pair &q : pairs) ZLMI_cliquetable_addpair(&table, &rels, q.x, !q.xone, q.y, !q.yone);
    p.cliques = &rels;
  }
  ZLMI_settings s;
  ZLMI_domcols_state own;
  ZLMI_domcols_state &st = state ? *state : own;
  const int64_t fixedbefore = st.fixed, movedbefore = st.moved;
  std::vector<int32_t> fixed;
  ZLMI_presolve_domcols(p, s, &st, &fixed);
  EXPECT_EQ(st.fixed - fixedbefore, static_cast<int64_t>(fixed.size()));
  if (moved) *moved = st.moved - movedbefore;
  return fixed;
}

// Calls f(x, objective) for every feasible point of an all-integer model.
template <class F>
void forpoints(const Model &m, F f)
{
  std::vector<double> x(m.lb);
  for (;;) {
    bool ok = true;
    for (size_t i = 0; i < m.rows.size() && ok; ++i) {
      double a = 0.0;
      for (size_t j = 0; j < x.size(); ++j) a += m.rows[i][j] * x[j];
      ok = a >= m.rlo[i] - 1e-9 && a <= m.rup[i] + 1e-9;
    }
    if (ok) {
      double z = 0.0;
      for (size_t j = 0; j < x.size(); ++j) z += m.c[j] * x[j];
      f(x, z);
    }
    size_t j = 0;
    while (j < x.size() && x[j] >= m.ub[j]) {
      x[j] = m.lb[j];
      ++j;
    }
    if (j == x.size()) return;
    x[j] += 1;
  }
}

// The optimum of an all-integer model by enumeration (inf when infeasible).
double enumerate(const Model &m)
{
  double best = inf;
  forpoints(m, [&](const std::vector<double> &, double z) { best = std::min(best, z); });
  return best;
}

// A random integer model whose columns are often copies of others with one
// coefficient or the cost moved a little, over one-sided and two-sided rows
// and equations; some bounds equal what a row implies.
Model randommodel(std::mt19937 &rng)
{
  std::uniform_int_distribution<int> coef(-3, 3), pick(0, 9);
  Model m;
  const int nbase = 2 + static_cast<int>(rng() % 3);
  for (int j = 0; j < nbase; ++j) m.addvar(coef(rng), -(pick(rng) % 2), 1 + pick(rng) % 2, true);
  const int nrows = 1 + static_cast<int>(rng() % 3);
  for (int r = 0; r < nrows; ++r) {
    std::vector<double> a(static_cast<size_t>(m.n()), 0.0);
    for (double &v : a)
      if (pick(rng) < 7) v = coef(rng);
    const double side = coef(rng);
    switch (pick(rng) % 4) {
    case 0: m.addrow(a, -inf, side); break;
    case 1: m.addrow(a, side, inf); break;
    case 2: m.addrow(a, side - 1 - pick(rng) % 3, side); break;
    default: m.addrow(a, side, side); break;
    }
  }
  const int ncopies = 1 + static_cast<int>(rng() % 3);
  for (int k = 0; k < ncopies; ++k) {
    const auto j = static_cast<size_t>(rng() % static_cast<unsigned>(nbase));
    const int32_t y =
        m.addvar(m.c[j] + (pick(rng) < 5 ? 0 : coef(rng)), m.lb[j], m.ub[j] + pick(rng) % 2, true);
    for (auto &r : m.rows) {
      r[static_cast<size_t>(y)] = r[j];
      if (pick(rng) < 2) r[static_cast<size_t>(y)] += coef(rng);
    }
    if (pick(rng) < 3) m.c[static_cast<size_t>(y)] = -m.c[static_cast<size_t>(y)];
  }
  if (pick(rng) < 4) {  // a bound that a row implies: x_j + x_k <= ub_j with x_k >= 0
    const auto j = static_cast<int32_t>(rng() % static_cast<unsigned>(m.n()));
    const int32_t k = m.addvar(coef(rng), 0, 1, true);
    std::vector<double> a(static_cast<size_t>(m.n()), 0.0);
    a[static_cast<size_t>(j)] = 1;
    a[static_cast<size_t>(k)] = 1;
    m.addrow(a, -inf, m.ub[static_cast<size_t>(j)]);
  }
  return m;
}

// Every bound the pass leaves lies within the original ones and the
// optimum stays. The second half widens some ranges, so that integer
// steps of more than one unit move bounds without fixing.
TEST(MioDomcols, RandomIntegerModelsKeepTheOptimum)
{
  std::mt19937 rng(28);
  int fixings = 0, feasible = 0;
  int64_t moves = 0;
  for (int t = 0; t < 9000; ++t) {
    SCOPED_TRACE(t);
    Model m = randommodel(rng);
    if (t >= 6000)
      for (double &u : m.ub) u += static_cast<double>(rng() % 4);
    const double before = enumerate(m);
    const Model orig = m;
    int64_t moved = 0;
    const std::vector<int32_t> fixed = runpass(&m, &moved);
    fixings += static_cast<int>(fixed.size());
    moves += moved;
    for (int32_t j : fixed) EXPECT_EQ(m.lb[static_cast<size_t>(j)], m.ub[static_cast<size_t>(j)]);
    for (size_t j = 0; j < m.lb.size(); ++j) {
      EXPECT_GE(m.lb[j], orig.lb[j]);
      EXPECT_LE(m.ub[j], orig.ub[j]);
      EXPECT_LE(m.lb[j], m.ub[j]);
    }
    const double after = enumerate(m);
    if (std::isinf(before)) continue;
    ++feasible;
    EXPECT_EQ(after, before);
  }
  EXPECT_GT(feasible, 4500);
  EXPECT_GT(fixings, 1000);
  EXPECT_GT(moves, 100);
}

// One continuous copy of an integer column among the random integer
// models: the pass's steps between an integer and a continuous variable
// keep the optimum, enumerated over the integers with the continuous
// variable at its best value for each.
TEST(MioDomcols, RandomModelsWithAContinuousCopyKeepTheOptimum)
{
  std::mt19937 rng(57);
  int feasible = 0;
  int64_t changes = 0;
  for (int t = 0; t < 4000; ++t) {
    SCOPED_TRACE(t);
    Model m = randommodel(rng);
    const auto j = static_cast<size_t>(rng() % static_cast<unsigned>(m.n()));
    const double cost = m.c[j] - 0.5 * static_cast<double>(rng() % 5);
    const int32_t y = m.addvar(cost, m.lb[j] - 0.5 * static_cast<double>(rng() % 2),
                               m.ub[j] + 0.5 * static_cast<double>(rng() % 4), false);
    for (auto &r : m.rows) {
      r[static_cast<size_t>(y)] = r[j];
      if (rng() % 4 == 0) r[static_cast<size_t>(y)] += 1;
    }
    auto optimum = [](const Model &md) {
      presolvecase::Dense d;
      d.c = md.c;
      d.lb = md.lb;
      d.ub = md.ub;
      d.isint = md.isint;
      d.rows = md.rows;
      d.rlo = md.rlo;
      d.rup = md.rup;
      return presolvecase::enumerate(presolvecase::toprob(d));
    };
    const presolvecase::Enumerated before = optimum(m);
    if (!before.determined) continue;
    const Model orig = m;
    int64_t moved = 0;
    changes += static_cast<int64_t>(runpass(&m, &moved).size());
    changes += moved;
    for (size_t k = 0; k < m.lb.size(); ++k) {
      EXPECT_GE(m.lb[k], orig.lb[k]);
      EXPECT_LE(m.ub[k], orig.ub[k]);
    }
    const presolvecase::Enumerated after = optimum(m);
    EXPECT_EQ(after.feasible, before.feasible);
    if (!before.feasible || !after.feasible) continue;
    ++feasible;
    EXPECT_NEAR(after.best, before.best, 1e-9);
  }
  EXPECT_GT(feasible, 1000);
  EXPECT_GT(changes, 1000);
}

// Named cases: the model, which variables the pass must fix at what value
// (none when it must leave the model alone), and the bounds it must move
// without fixing (variable, lower, upper after the pass); every other
// bound stays.
TEST(MioDomcols, NamedCases)
{
  struct Moved {
    int32_t j;
    double lb, ub;
  };
  struct Case {
    const char *what;
    Model m;
    std::vector<std::pair<int32_t, double>> fixes;
    std::vector<Moved> moves;
  };
  std::vector<Case> cases;
  {  // identical continuous columns in rows with upper sides only, costs -2
     // and -1, the cheaper one without upper bound: the other goes to 0
    Model m;
    m.addvar(-2, 0, inf, false);
    m.addvar(-1, 0, 4, false);
    m.addrow({1, 1}, -inf, 5);
    m.addrow({2, 2}, -inf, 8);
    cases.push_back({"unbounded cheaper copy", m, {{1, 0.0}}, {}});
  }
  {  // the same with the cheaper one's upper bound implied by the rows
    Model m;
    m.addvar(-2, 0, 4, false);
    m.addvar(-1, 0, 4, false);
    m.addrow({1, 1}, -inf, 4);
    cases.push_back({"implied upper bound", m, {{1, 0.0}}, {}});
  }
  {  // the same, but x's bound binds (not implied): y keeps its bounds;
     // some optimum has x at 3 or y at 0, and with y at 0 x moves up alone
     // until its bound, so x goes to 3
    Model m;
    m.addvar(-2, 0, 3, false);
    m.addvar(-1, 0, 4, false);
    m.addrow({1, 1}, -inf, 5);
    cases.push_back({"binding upper bound", m, {{0, 3.0}}, {}});
  }
  {  // a row that blocks x without holding y rules the pair out
    Model m;
    m.addvar(-2, 0, inf, false);
    m.addvar(-1, 0, 4, false);
    m.addvar(0, 0, 1, false);
    m.addrow({1, 1, 0}, -inf, 5);
    m.addrow({1, 0, 1}, -inf, 6);
    cases.push_back({"row without the partner", m, {}, {}});
  }
  {  // y without cost while x's cost pushes x down: x up never pairs
     // with y; y up with x down does, and some optimum has y at 4 or x at
     // 0, where y moves up alone to 4: y goes to 4
    Model m;
    m.addvar(1, 0, inf, false);
    m.addvar(0, 0, 4, false);
    m.addrow({1, 1}, -inf, 5);
    cases.push_back({"partner without cost", m, {{1, 4.0}}, {}});
  }
  {  // integer x and continuous y: x cannot follow y's fractional moves,
     // but y moves down by lambda in [1, 2] per unit of x, so some optimum
     // has y at most 1
    Model m;
    m.addvar(-2, 0, inf, true);
    m.addvar(-1, 0, 4.5, false);
    m.addrow({1, 1}, -inf, 5);
    cases.push_back({"integer x, continuous y", m, {}, {{1, 0.0, 1.0}}});
  }
  {  // both integer with lambda confined to [2, 3]: no fixing at ratio 1;
     // x up one unit, y down two (the simplest ratio in the interval)
     // leaves some optimum with y at most 1
    Model m;
    m.addvar(-6, 0, inf, true);
    m.addvar(-2, 0, 4, true);
    m.addrow({2, 1}, -inf, 7);
    cases.push_back({"integer ratio in [2, 3]", m, {}, {{1, 0.0, 1.0}}});
  }
  {  // both integer with lambda in [1/3, 1/2]: y moves down one unit per
     // two of x, so y goes to its bound
    Model m;
    m.addvar(-1, 0, inf, true);
    m.addvar(-2, 0, 4, true);
    m.addrow({1, 3}, -inf, 12);
    cases.push_back({"integer ratio below 1", m, {{1, 0.0}}, {}});
  }
  {  // mirror case: continuous x with an upper bound, integer y without a
     // lower one moving down by lambda in [1, 4] per unit of x: per unit of
     // y, x moves up at least 1 / 4
    Model m;
    m.addvar(-2, 0, 6, false);
    m.addvar(-0.5, -inf, 10, true);
    m.addrow({1, 1}, -inf, 5);
    cases.push_back({"continuous x, integer y", m, {}, {{0, 5.75, 6.0}}});
  }
  {  // integer copies at the ratio 1 with x's bound binding: some optimum
     // has x at 3 or y at 0; with y at 0 the second row keeps x at least 1,
     // and x's cost lets it move up alone until the first row stops it at
     // 5, beyond its bound: x goes to 3
    Model m;
    m.addvar(-2, 0, 3, true);
    m.addvar(-1, 0, 4, true);
    m.addrow({1, 1}, -inf, 5);
    m.addrow({1, 1}, 1, inf);
    cases.push_back({"shared rows at the ratio 1", m, {{0, 3.0}}, {}});
  }
  {  // the same with costs 1 and 2: x may not move up alone, y may move
     // down; with x at 3 nothing stops y before 0, so y goes to 0 and, with
     // y there, the second row keeps x at least 1
    Model m;
    m.addvar(1, 0, 3, true);
    m.addvar(2, 0, 4, true);
    m.addrow({1, 1}, -inf, 5);
    m.addrow({1, 1}, 1, inf);
    cases.push_back({"partner moving alone", m, {{1, 0.0}}, {{0, 1.0, 3.0}}});
  }
  {  // integers with lambda in [4, 5], neither bound implied: x up one
     // unit, y down four leaves some optimum with x at 3 or y at most 3;
     // with y at most 3 x may move up alone until the second row stops it
     // at 1, with x at 3 the second row keeps y at most 2, within its step
    Model m;
    m.addvar(-5, 0, 3, true);
    m.addvar(-1, 0, 6, true);
    m.addrow({4, 1}, -inf, 16);
    m.addrow({2, 3}, -inf, 12);
    cases.push_back({"shared rows at the ratio 4", m, {}, {{0, 1.0, 3.0}, {1, 0.0, 3.0}}});
  }
  {  // integer x and continuous y with lambda at 2: x's bound is implied,
     // so y gets within 2 of 0; some optimum has x at 3 or y at most 2,
     // and then x moves up alone to 2 (only integers are tightened so)
    Model m;
    m.addvar(-2, 0, 3, true);
    m.addvar(-1, 0, 4.5, false);
    m.addrow({2, 1}, -inf, 7);
    cases.push_back({"continuous partner", m, {}, {{0, 2.0, 3.0}, {1, 0.0, 2.0}}});
  }
  {  // y moving the same way as x: x - y <= 1 blocks x up and y up frees
     // it (lambda >= 1), and the row implies x's upper bound: y goes to 3
    Model m;
    m.addvar(-1, 0, 5, false);
    m.addvar(-1, 0, 3, false);
    m.addrow({1, -1}, -inf, 1);
    cases.push_back({"partner moving the same way", m, {{1, 3.0}}, {}});
  }
  {  // the unbounded cheaper copy, but a row of y alone stops y's move
     // down: y is not fixed at 0 (every optimum has y at 1)
    Model m;
    m.addvar(-2, 0, inf, false);
    m.addvar(-1, 0, 4, false);
    m.addrow({1, 1}, -inf, 5);
    m.addrow({0, 1}, 1, inf);
    cases.push_back({"row of the partner alone", m, {}, {}});
  }
  for (auto &cs : cases) {
    SCOPED_TRACE(cs.what);
    const Model orig = cs.m;
    const std::vector<int32_t> fixed = runpass(&cs.m);
    ASSERT_EQ(fixed.size(), cs.fixes.size());
    std::vector<double> lb = orig.lb, ub = orig.ub;
    for (size_t k = 0; k < fixed.size(); ++k) {
      EXPECT_EQ(fixed[k], cs.fixes[k].first);
      lb[static_cast<size_t>(cs.fixes[k].first)] = cs.fixes[k].second;
      ub[static_cast<size_t>(cs.fixes[k].first)] = cs.fixes[k].second;
    }
    for (const Moved &mv : cs.moves) {
      lb[static_cast<size_t>(mv.j)] = mv.lb;
      ub[static_cast<size_t>(mv.j)] = mv.ub;
    }
    for (size_t j = 0; j < lb.size(); ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(cs.m.lb[j], lb[j]);
      EXPECT_EQ(cs.m.ub[j], ub[j]);
    }
  }
}

// An integer model where the pass moves bounds that the rows implied at
// its start: a partner fixed later on the strength of such a bound, no
// longer implied, lost the optimum -4 (the pass gave 0).
TEST(MioDomcols, AMovedBoundIsNoLongerImplied)
{
  Model m;
  m.addvar(-3, 0, 2, true);
  m.addvar(2, 0, 2, true);
  m.addvar(2, 0, 1, true);
  m.addvar(2, 0, 2, true);
  m.addvar(3, 0, 2, true);
  m.addvar(2, 0, 2, true);
  m.addrow({0, -1, 2, 2, -2, -1}, 2, 3);
  m.addrow({2, -3, 0, 0, 2, -2}, -3, inf);
  m.addrow({-2, 0, 0, 0, -2, 0}, -inf, -1);
  const double before = enumerate(m);
  ASSERT_EQ(before, -4.0);
  int64_t moved = 0;
  runpass(&m, &moved);
  EXPECT_GT(moved, 0);
  EXPECT_EQ(enumerate(m), before);
}

// The work limit: after 20000000 units with fewer than one bound change per
// 5000 units, the pass switches itself off and leaves the next models
// alone; with enough changes it goes on.
TEST(MioDomcols, WorkLimitSwitchesThePassOff)
{
  Model m;
  m.addvar(-2, 0, inf, false);
  m.addvar(-1, 0, 4, false);
  m.addrow({1, 1}, -inf, 5);
  struct Case {
    int64_t work, changes;
    bool enabled;
  };
  // The run adds one unit (x's partner y) and one change (y fixed).
  for (const Case &cs : {Case{19999998, 0, true}, Case{20000000, 0, false},
                         Case{20000000, 3999, false}, Case{20000000, 4000, true}}) {
    SCOPED_TRACE(cs.work);
    SCOPED_TRACE(cs.changes);
    ZLMI_domcols_state st;
    st.work = cs.work;
    st.moved = cs.changes;
    Model first = m, second = m;
    // The first run still fixes y before its work is checked.
    EXPECT_EQ(runpass(&first, nullptr, true, {}, &st).size(), 1u);
    EXPECT_EQ(st.enabled, cs.enabled);
    EXPECT_EQ(runpass(&second, nullptr, true, {}, &st).size(), cs.enabled ? 1u : 0u);
  }
}

// Binaries x, y, z whose rows together exclude one pair of values of x
// and y, a clique that no row alone shows: with it, x up and y down at the
// ratio 1 end with the partner at its bound; without it the partner stays
// (unless x's own move, which no row can stop, fixes it all the same).
// Each fixing keeps the optimum of the enumeration.
TEST(MioDomcols, CliquesOfTwoLiteralsFixThePartner)
{
  struct Case {
    const char *what;
    Model m;
    Pair clique;
    int32_t fixed;
    double value;
    bool withoutclique;  // the pass fixes the variable without the clique too
  };
  std::vector<Case> cases;
  {  // x = y = 1 leaves z <= 0 and z >= 1; costs -2, -1: y goes to 0
    Model m;
    m.addvar(-2, 0, 1, true);
    m.addvar(-1, 0, 1, true);
    m.addvar(0, 0, 1, true);
    m.addrow({1, 1, 1}, -inf, 2);
    m.addrow({1, 1, -1}, -inf, 1);
    cases.push_back({"x at its end, y at its start", m, {0, true, 1, true}, 1, 0.0, false});
  }
  {  // x = y = 0 leaves z >= 1 and z <= 0; x + y <= 2 blocks x's move up
     // and costs -1, -1 confine lambda to 1: x goes to 1. Without the
     // clique x goes there as well: with y at 0 nothing stops x moving up
     // alone.
    Model m;
    m.addvar(-1, 0, 1, true);
    m.addvar(-1, 0, 1, true);
    m.addvar(0, 0, 1, true);
    m.addrow({1, 1, 1}, 1, inf);
    m.addrow({1, 1, -1}, 0, inf);
    m.addrow({1, 1, 0}, -inf, 2);
    cases.push_back({"x at its start, y at its end", m, {0, false, 1, false}, 0, 1.0, true});
  }
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.what);
    Model bare = cs.m, with = cs.m;
    const std::vector<int32_t> barefixed = runpass(&bare, nullptr, true);
    EXPECT_EQ(std::count(barefixed.begin(), barefixed.end(), cs.fixed), cs.withoutclique ? 1 : 0);
    EXPECT_EQ(enumerate(bare), enumerate(cs.m));
    const std::vector<int32_t> fixed = runpass(&with, nullptr, true, {cs.clique});
    ASSERT_EQ(fixed.front(), cs.fixed);
    EXPECT_EQ(with.lb[static_cast<size_t>(cs.fixed)], cs.value);
    EXPECT_EQ(with.ub[static_cast<size_t>(cs.fixed)], cs.value);
    EXPECT_EQ(enumerate(with), enumerate(cs.m));
  }
  // The literal test itself: lists walked in step.
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, 3);
  ZLMI_cliquetable table;
  ZLMI_cliquetable_addpair(&table, &rels, 0, false, 2, true);
  ZLMI_cliquetable_addpair(&table, &rels, 1, false, 2, false);
  ZLMI_cliquetable_addpair(&table, &rels, 0, false, 1, true);
  EXPECT_TRUE(ZLMI_var_shareclique(rels, 0, 0, 1, 1));
  EXPECT_TRUE(ZLMI_var_shareclique(rels, 2, 0, 1, 0));
  EXPECT_FALSE(ZLMI_var_shareclique(rels, 0, 0, 1, 0));
  EXPECT_FALSE(ZLMI_var_shareclique(rels, 0, 1, 2, 1));
}

// The random integer models with every pair of binary literals that no
// feasible point takes together handed over as cliques: the optimum stays.
TEST(MioDomcols, RandomModelsWithEnumeratedCliquesKeepTheOptimum)
{
  std::mt19937 rng(31);
  int withpairs = 0, extra = 0;
  for (int t = 0; t < 6000; ++t) {
    SCOPED_TRACE(t);
    Model m = randommodel(rng);
    std::vector<int32_t> bin;
    for (int32_t j = 0; j < m.n(); ++j)
      if (m.lb[static_cast<size_t>(j)] == 0.0 && m.ub[static_cast<size_t>(j)] == 1.0)
        bin.push_back(j);
    // seen[a][b][va][vb]: some feasible point has x_a = va and x_b = vb.
    const size_t nb = bin.size();
    std::vector<char> seen(nb * nb * 4, 0);
    const double before = enumerate(m);
    forpoints(m, [&](const std::vector<double> &x, double) {
      for (size_t a = 0; a < nb; ++a)
        for (size_t b = 0; b < nb; ++b)
          seen[((a * nb + b) * 2 + (x[static_cast<size_t>(bin[a])] > 0.5)) * 2 +
               (x[static_cast<size_t>(bin[b])] > 0.5)] = 1;
    });
    std::vector<Pair> pairs;
    for (size_t a = 0; a < nb; ++a)
      for (size_t b = a + 1; b < nb; ++b)
        for (int va = 0; va < 2; ++va)
          for (int vb = 0; vb < 2; ++vb)
            if (!seen[((a * nb + b) * 2 + va) * 2 + vb])
              pairs.push_back({bin[a], va == 1, bin[b], vb == 1});
    if (pairs.empty() || !std::isfinite(before)) continue;
    ++withpairs;
    Model bare = m;
    const std::vector<int32_t> fixed = runpass(&m, nullptr, true, pairs);
    extra += static_cast<int>(fixed.size()) - static_cast<int>(runpass(&bare).size());
    EXPECT_EQ(enumerate(m), before);
  }
  // The pairs must give fixings of their own, not only the rows'.
  EXPECT_GT(withpairs, 500);
  EXPECT_GT(extra, 20);
}

// Mixed problems with continuous near-copies of columns, solved with the
// presolve on and off: the same optimum, and the presolved solution
// feasible on the original, judged by the checker.
TEST(MioDomcols, MixedProblemsSolvedWithAndWithoutPresolve)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  std::mt19937 rng(41);
  int fixings = 0;
  for (int t = 0; t < 40; ++t) {
    SCOPED_TRACE(t);
    Model m = randommodel(rng);
    // Continuous copies of integer columns, some without an upper bound.
    const int32_t nbase = m.n();
    for (int k = 0; k < 2; ++k) {
      const auto j = static_cast<size_t>(rng() % static_cast<unsigned>(nbase));
      const int32_t y = m.addvar(m.c[j] - 0.5 * static_cast<double>(rng() % 3), m.lb[j],
                                 rng() % 2 ? inf : m.ub[j] + 0.5, false);
      for (auto &r : m.rows) r[static_cast<size_t>(y)] = r[j];
    }
    // Keep the problem bounded: every variable's sum at most 6.
    m.addrow(std::vector<double>(static_cast<size_t>(m.n()), 1.0), -inf, 6);
    {
      Model copy = m;
      fixings += static_cast<int>(runpass(&copy).size());
    }
    double obj[2] = {0.0, 0.0};
    int32_t solsta[2] = {-1, -1};
    for (int32_t use : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      ASSERT_EQ(ZLM_appendvars(task, m.n()), 0);
      ASSERT_EQ(ZLM_appendcons(task, static_cast<int32_t>(m.rows.size())), 0);
      for (int32_t j = 0; j < m.n(); ++j) {
        const auto u = static_cast<size_t>(j);
        ASSERT_EQ(ZLM_putcj(task, j, m.c[u]), 0);
        const int32_t bk = std::isinf(m.ub[u]) ? ZLM_BK_LO : ZLM_BK_RA;
        ASSERT_EQ(ZLM_putvarbound(task, j, bk, m.lb[u], std::isinf(m.ub[u]) ? 0.0 : m.ub[u]), 0);
        if (m.isint[u]) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
      }
      for (size_t i = 0; i < m.rows.size(); ++i) {
        const auto ii = static_cast<int32_t>(i);
        for (int32_t j = 0; j < m.n(); ++j)
          if (m.rows[i][static_cast<size_t>(j)] != 0.0)
            ASSERT_EQ(ZLM_putaij(task, ii, j, m.rows[i][static_cast<size_t>(j)]), 0);
        const bool lo = std::isfinite(m.rlo[i]), up = std::isfinite(m.rup[i]);
        const int32_t bk = lo && up ? (m.rlo[i] == m.rup[i] ? ZLM_BK_FX : ZLM_BK_RA)
                                    : (lo ? ZLM_BK_LO : ZLM_BK_UP);
        ASSERT_EQ(ZLM_putconbound(task, ii, bk, lo ? m.rlo[i] : 0.0, up ? m.rup[i] : 0.0), 0);
      }
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, use), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
      const zolmatest::Problem prob = zolmatest::gather(task);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
      const int k = use == ZLM_PRESOLVE_MODE_ON ? 0 : 1;
      solsta[k] = sol.solsta;
      if (sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL) {
        const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
        EXPECT_LE(c.pviol, 1e-6);
        EXPECT_LE(c.intviol, 1e-9);
        obj[k] = c.pobj;
      }
      ZLM_deletetask(&task);
    }
    EXPECT_EQ(solsta[0], solsta[1]);
    if (solsta[0] == ZLM_SOL_STA_INTEGER_OPTIMAL)
      EXPECT_NEAR(obj[0], obj[1], 1e-6 * (1 + std::fabs(obj[1])));
  }
  EXPECT_GT(fixings, 0);
  ZLM_deleteenv(&env);
}

}  // namespace
