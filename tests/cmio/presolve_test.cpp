// The mixed-integer presolve: each reduction must keep the optimum and map
// every solution of the reduced problem to a solution of the original.
// Seeded random problems small enough to enumerate (integer boxes, and
// continuous columns that each sit in one equation, so that the integer
// part determines them) are presolved; both problems are enumerated, the
// optima compared, and every reduced solution expanded and checked on the
// original. Named cases show each reduction at work, and small models go
// through the public interface, judged by the shared checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

using namespace presolvecase;
using MioPresolveTask = presolvecase::TaskFixture;

// A random problem around a planted point (one in ten gets a row that may
// cut it off): integer and binary variables with small boxes, rows of every
// kind, scaled copies of rows, singleton rows, knapsack rows on the
// binaries, fixed and unused variables, and continuous columns that close
// equations.
Dense randomproblem(std::mt19937 &rng)
{
  std::uniform_int_distribution<int> coef(-3, 3), pick(0, 9);
  Dense d;
  std::vector<double> x0;
  const int nint = 3 + static_cast<int>(rng() % 3);
  for (int j = 0; j < nint; ++j) {
    const bool binary = pick(rng) < 5;
    const double l = binary ? 0 : -1 - pick(rng) % 2, u = binary ? 1 : 1 + pick(rng) % 2;
    d.addvar(coef(rng), l, u, true);
    x0.push_back(l + static_cast<double>(rng() % static_cast<unsigned>(u - l + 1)));
  }
  if (pick(rng) < 3) {  // fixed
    d.addvar(coef(rng), 1, 1, true);
    x0.push_back(1);
  }
  if (pick(rng) < 3) {  // unused
    d.addvar(coef(rng), -2, 2, true);
    x0.push_back(0);
  }
  const int n = static_cast<int>(d.c.size());
  auto randrow = [&]() {
    std::vector<double> a(n, 0.0);
    for (int j = 0; j < n; ++j)
      if (pick(rng) < 5) a[j] = coef(rng);
    return a;
  };
  auto at0 = [&](const std::vector<double> &a) {
    double v = 0;
    for (size_t j = 0; j < a.size() && j < x0.size(); ++j) v += a[j] * x0[j];
    return v;
  };
  const int nrows = 2 + static_cast<int>(rng() % 4);
  for (int r = 0; r < nrows; ++r) {
    const std::vector<double> a = randrow();
    const double v = at0(a) + (pick(rng) == 0 ? coef(rng) : 0);
    const double slack = pick(rng) % 3;
    switch (pick(rng) % 4) {
    case 0: d.addrow(a, -inf, v + slack); break;
    case 1: d.addrow(a, v - slack, inf); break;
    case 2: d.addrow(a, v - slack, v + 1); break;
    default: d.addrow(a, v, v); break;
    }
  }
  if (pick(rng) < 4) {  // a scaled copy of a row, its sides tightened or not
    const size_t r = rng() % d.rows.size();
    const double f = pick(rng) < 5 ? 2.0 : -0.5;
    std::vector<double> a(d.rows[r]);
    for (double &v : a) v *= f;
    const double lo = f > 0 ? d.rlo[r] * f : d.rup[r] * f, up = f > 0 ? d.rup[r] * f : d.rlo[r] * f;
    d.addrow(a, lo + (pick(rng) < 5 ? f * f : 0), up);
  }
  if (pick(rng) < 4) {  // a singleton row
    std::vector<double> a(n, 0.0);
    const size_t j = rng() % static_cast<unsigned>(n);
    a[j] = 2.0;
    d.addrow(a, -inf, 2 * x0[j] + pick(rng) % 2);
  }
  if (pick(rng) < 5) {  // a knapsack row over the binaries
    std::vector<double> a(n, 0.0);
    for (int j = 0; j < n; ++j)
      if (d.lb[j] == 0 && d.ub[j] == 1) a[j] = 1 + pick(rng);
    d.addrow(a, -inf, at0(a) + pick(rng) % 4);
  }
  if (pick(rng) < 4) {  // an equation of two integer variables
    std::vector<double> a(n, 0.0);
    const auto j1 = rng() % static_cast<unsigned>(nint), j2 = rng() % static_cast<unsigned>(nint);
    if (j1 != j2) {
      a[j1] = pick(rng) < 5 ? 1.0 : -1.0;
      a[j2] = coef(rng);
      d.addrow(a, at0(a), at0(a));
    }
  }
  if (pick(rng) < 3) {  // a copy of an integer column, with its cost
    const auto j = static_cast<int32_t>(rng() % static_cast<unsigned>(nint));
    const int32_t k = d.addvar(d.c[j], d.lb[j], d.ub[j] + pick(rng) % 2, true);
    for (auto &r : d.rows) r[k] = r[j];
    x0.push_back(d.lb[k]);
  }
  const int ncont = static_cast<int>(rng() % 3);
  for (int k = 0; k < ncont; ++k) {  // x_c closes an equation
    std::vector<double> a = randrow();
    const double l = pick(rng) < 5 ? -inf : -50, u = pick(rng) < 5 ? inf : 50;
    const int32_t jc = d.addvar(coef(rng) * 0.5, l, u, false);
    a.resize(d.c.size(), 0.0);
    a[jc] = pick(rng) < 5 ? 1.0 : -2.0;
    const double v = 0.5 * coef(rng);
    const double b = at0(a) + a[jc] * v;
    d.addrow(a, b, b);
    if (pick(rng) < 4) {  // x_c also in an inequality, within a box
      d.lb[jc] = std::min(v, -1.0 - pick(rng) % 3);
      d.ub[jc] = std::max(v, 1.0 + pick(rng) % 3);
      std::vector<double> e = randrow();
      e.resize(d.c.size(), 0.0);
      e[jc] = 1.0;
      d.addrow(e, -inf, at0(e) + e[jc] * v + pick(rng) % 2);
    }
  }
  d.cfix = 1.5;
  return d;
}

TEST(MioPresolve, RandomProblemsKeepTheOptimumAndEverySolution)
{
  std::mt19937 rng(19);
  ZLMI_settings s;
  int checked = 0, infeasible = 0, reduced = 0;
  std::array<int64_t, ZLMI_PRESOLVETYPE_NUM> kinds{};
  for (int t = 0; t < 4000; ++t) {
    SCOPED_TRACE(t);
    const ZLMI_prob p = toprob(randomproblem(rng));
    const Enumerated orig = enumerate(p);
    ASSERT_TRUE(orig.determined);
    // Every other problem with the row pass over every row in every round
    // instead of the queue of modified rows.
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    pre.queuerows = t % 2 == 0;
    // Every other pair of problems with the cliques in the dominated
    // columns and without the two-row pass's dual aggregations.
    pre.domcliques = t % 4 < 2;
    pre.pairaggregate = t % 8 < 4;
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, s, &res, inf, &pre);
    for (int32_t k = 0; k < ZLMI_PRESOLVETYPE_NUM; ++k) kinds[k] += res.stats[k];
    if (res.infeasible) {
      // A claim of infeasibility must be true.
      ASSERT_FALSE(orig.feasible);
      ++infeasible;
      continue;
    }
    // Implied integers are enumerated as the continuous variables they were;
    // each solution must then take them integral.
    ZLMI_prob r = res.reduced;
    ASSERT_EQ(r.numvar, p.numvar);
    std::vector<int32_t> implied;
    for (int32_t j = 0; j < r.numvar; ++j)
      if (r.isint[j] && !p.isint[j]) implied.push_back(j);
    r.isint = p.isint;
    const Enumerated red = enumerate(r);
    if (!red.determined) continue;  // a continuous variable left free in inequalities
    ++checked;
    reduced += res.rowsremoved + res.colsremoved > 0;
    ASSERT_EQ(red.feasible, orig.feasible);
    if (!orig.feasible) continue;
    EXPECT_NEAR(red.best, orig.best, 1e-9);
    for (const auto &y : red.solutions) {
      for (int32_t j : implied) EXPECT_NEAR(y[j], std::nearbyint(y[j]), 1e-9);
      std::vector<double> x(y);
      ZLMI_presolve_expand(res.stack, x.data());
      EXPECT_LE(ZLMI_prob_maxviol(p, x.data()), 1e-9);
      EXPECT_NEAR(ZLMI_prob_linobj(p, x.data()), ZLMI_prob_linobj(r, y.data()), 1e-9);
    }
  }
  // The table must exercise the reductions, not skip past them.
  EXPECT_GT(checked, 2500);
  EXPECT_GT(reduced, 2000);
  EXPECT_GT(infeasible, 0);
  for (int32_t k :
       {ZLMI_PRESOLVETYPE_VAR_REMOVE_FIXED, ZLMI_PRESOLVETYPE_VAR_DUAL_FIXING,
        ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE, ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION,
        ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION, ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING,
        ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION, ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING,
        ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING_GCD, ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION,
        ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION,
        ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION,
        ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION})
    EXPECT_GT(kinds[k], 0) << ZLMI_presolvetype_name(k);
}

// The restricted run for the bounds of an auxiliary problem, on random
// problems of which about every fourth row has quadratic terms: its bounds
// keep every point of the linear rows (a point may miss the linear part of
// a quadratic row), its implied integers are integral at each of them, and
// it claims infeasibility only where the linear rows have no point.
TEST(MioPresolve, TightenBoundsKeepsEveryPointOfTheLinearRows)
{
  std::mt19937 rng(29);
  ZLMI_settings s;
  int32_t checked = 0, tightened = 0, implied = 0, infeasible = 0;
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    ZLMI_prob p = toprob(randomproblem(rng));
    ZLMI_prob relaxed = p;
    for (int32_t i = 0; i < p.numcon; ++i)
      if (rng() % 4 == 0) {
        p.rowlinear[i] = 0;
        relaxed.rlo[i] = -inf;
        relaxed.rup[i] = inf;
      }
    const Enumerated points = enumerate(relaxed);
    if (!points.determined) continue;
    std::vector<double> lb = p.lb, ub = p.ub;
    std::vector<char> isint = p.isint;
    bool none = false;
    ASSERT_EQ(ZLMI_presolve_tightenbounds(p, s, &lb, &ub, &isint, &none), ZLMI_RES_OK);
    ++checked;
    if (none) {
      ASSERT_FALSE(points.feasible);
      EXPECT_EQ(lb, p.lb);
      EXPECT_EQ(ub, p.ub);
      ++infeasible;
      continue;
    }
    for (int32_t j = 0; j < p.numvar; ++j) {
      EXPECT_GE(lb[j], p.lb[j]);
      EXPECT_LE(ub[j], p.ub[j]);
      EXPECT_LE(lb[j], ub[j]);
      tightened += lb[j] > p.lb[j] || ub[j] < p.ub[j];
      implied += isint[j] && !p.isint[j];
    }
    for (const auto &x : points.solutions)
      for (int32_t j = 0; j < p.numvar; ++j) {
        EXPECT_GE(x[j], lb[j] - 1e-9) << j;
        EXPECT_LE(x[j], ub[j] + 1e-9) << j;
        if (isint[j]) EXPECT_NEAR(x[j], std::nearbyint(x[j]), 1e-9) << j;
      }
  }
  EXPECT_GT(checked, 2000);
  EXPECT_GT(tightened, 500);
  EXPECT_GT(implied, 0);
  EXPECT_GT(infeasible, 0);
}

// Integers x, y in [0, 10]: 2x + 2y <= 7 rounds to x + y <= 3 and bounds
// both by 3; the same linear part in a quadratic row bounds nothing, and
// a quadratic row's sides cannot make the run infeasible.
TEST(MioPresolve, TightenBoundsReadsNoQuadraticRow)
{
  ZLMI_settings s;
  for (const bool quadratic : {false, true}) {
    SCOPED_TRACE(quadratic);
    Dense d;
    d.addvar(1.0, 0.0, 10.0, true);
    d.addvar(1.0, 0.0, 10.0, true);
    d.addrow({2.0, 2.0}, -inf, 7.0);
    d.addrow({1.0, 1.0}, -inf, -5.0);  // no point of the box meets it
    ZLMI_prob p = toprob(d);
    p.rowlinear[1] = 0;
    p.quadcon = true;
    if (quadratic) p.rowlinear[0] = 0;
    std::vector<double> lb = p.lb, ub = p.ub;
    std::vector<char> isint = p.isint;
    bool none = true;
    ASSERT_EQ(ZLMI_presolve_tightenbounds(p, s, &lb, &ub, &isint, &none), ZLMI_RES_OK);
    EXPECT_FALSE(none);
    EXPECT_EQ(ub, (std::vector<double>(2, quadratic ? 10.0 : 3.0)));
    EXPECT_EQ(lb, (std::vector<double>(2, 0.0)));
  }
}

// Integers x, y, z in [0, 1e6] with x <= y - 1, y <= z - 1 and z <= x - 1
// have no point, but each row taken moves a bound by one only: the
// queue's row pass stops after its budget of rows (100 per row and 1000
// more), the sweep after its 50 rounds, and the rows stay.
TEST(MioPresolve, BoundsChasingThroughRowsStop)
{
  for (bool queue : {true, false}) {
    SCOPED_TRACE(queue);
    Dense d;
    for (int k = 0; k < 3; ++k) d.addvar(0, 0, 1e6, true);
    d.addrow({1, -1, 0}, -inf, -1);
    d.addrow({0, 1, -1}, -inf, -1);
    d.addrow({-1, 0, 1}, -inf, -1);
    ZLMI_settings s;
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    pre.queuerows = queue;
    // Only the row propagation: the dual reductions would settle the cycle
    // at once.
    for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) ZLMI_presolve_setenabled(&pre, k, false);
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION, true);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(d), s, &res, inf, &pre);
    // Each row taken moves at most its two bounds.
    EXPECT_LE(res.stats[ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION], 2 * (100 * 3 + 1000));
    if (res.infeasible) continue;
    // The cycle is still there: no row was dropped as redundant.
    EXPECT_EQ(res.reduced.numcon, 3);
    for (int32_t j = 0; j < 3; ++j) EXPECT_LE(res.reduced.lb[j], res.reduced.ub[j]);
  }
}

// A substitution record x_j = (rhs - sum val x) / aj.
ZLMI_presolve_record substitution(int32_t j, double aj, double rhs, std::vector<int32_t> ind,
                                  std::vector<double> val)
{
  ZLMI_presolve_record r;
  r.j = j;
  r.aj = aj;
  r.rhs = rhs;
  r.ind = std::move(ind);
  r.val = std::move(val);
  return r;
}

TEST(MioPresolve, CrushedRowsNameTheVariablesAfterTheRecords)
{
  // Variables x = 0, y = 1, z = 2, u = 3, v = 4, w = 5.
  ZLMI_presolve_record merge;
  merge.kind = ZLMI_presolve_record::MERGE;
  merge.j = 1;
  merge.k = 2;
  merge.ratio = 2.0;
  using crow = ZLMI_conflictrow;
  struct crushcase {
    const char *what;
    const std::vector<ZLMI_presolve_record> *stack;
    size_t first;
    crow in;
    bool crushable;
    crow want;
  };
  using records = std::vector<ZLMI_presolve_record>;
  const records uvw{substitution(3, 1, 0, {4}, {-1})};  // u = v
  const records x3{substitution(0, 1, 3, {1}, {-1})};   // x = y + 3
  const records xy{substitution(0, 1, 0, {1}, {-1})};   // x = y
  const records chain{substitution(0, 1, 0, {3}, {-2}),
                      substitution(3, 1, -1, {4}, {-1})};          // x = 2u, u = v - 1
  const records half{substitution(0, 2, 6, {1}, {4})};             // 2x = 6 - 4y
  const records cancel{substitution(0, 1, 1, {1}, {-1})};          // x = y + 1
  const records merged{merge};                                     // y, z merged
  const records reached{substitution(0, 1, 0, {2}, {-1}), merge};  // x = z, z merged
  const crow none{{}, {}, 0, 0};
  // 2x + z <= 10 with x = y + 3 gives 2y + z <= 4; x + y <= 5 with x = y
  // gives 2y <= 5; x + w >= 0 with x = 2u, u = v - 1 gives 2v + w >= 2.
  const std::vector<crushcase> cases = {
      {"unchanged", &uvw, 0, {{2, 0}, {1, 4}, -inf, 7}, true, {{2, 0}, {1, 4}, -inf, 7}},
      {"shifted", &x3, 0, {{0, 2}, {2, 1}, -inf, 10}, true, {{2, 1}, {1, 2}, -inf, 4}},
      {"summed", &xy, 0, {{0, 1}, {1, 1}, -inf, 5}, true, {{1}, {2}, -inf, 5}},
      {"chain", &chain, 0, {{0, 5}, {1, 1}, 0, inf}, true, {{5, 4}, {1, 2}, 2, inf}},
      {"ranged", &half, 0, {{0}, {1}, -1, 1}, true, {{1}, {-2}, -4, -2}},
      {"cancelled", &cancel, 0, {{0, 1}, {1, -1}, -inf, 2}, true, {{}, {}, -inf, 1}},
      {"records before first", &x3, 1, {{0}, {1}, -inf, 1}, true, {{0}, {1}, -inf, 1}},
      {"merged", &merged, 0, {{0, 1}, {1, 1}, -inf, 1}, false, none},
      {"merged after a substitution", &reached, 0, {{0}, {1}, -inf, 1}, false, none},
  };
  ZLMI_presolve_crushwork work;
  for (const crushcase &c : cases) {
    SCOPED_TRACE(c.what);
    crow r = c.in;
    ASSERT_EQ(ZLMI_con_crush(&r, *c.stack, c.first, 6, &work), c.crushable);
    if (!c.crushable) continue;
    EXPECT_EQ(r.ind, c.want.ind);
    EXPECT_EQ(r.val, c.want.val);
    EXPECT_EQ(r.lo, c.want.lo);
    EXPECT_EQ(r.up, c.want.up);
  }
  // The scratch space is all zero again.
  for (double v : work.coef) EXPECT_EQ(v, 0.0);
  for (char m : work.mark) EXPECT_EQ(m, 0);
}

TEST(MioPresolve, CrushingIsTheIdentityOnExpandedPoints)
{
  // Rows crushed through the records of presolved random problems: at any
  // point of the reduced variables, the crushed row's activity minus its
  // side equals the original row's at the expanded point. A point of the
  // original that meets the substituted equations comes back from
  // crushpoint and expand unchanged where no merge touched it.
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> coef(-3.0, 3.0), value(-2.0, 2.0);
  ZLMI_settings s;
  int32_t crushed = 0, substituted = 0;
  for (int t = 0; t < 2000; ++t) {
    SCOPED_TRACE(t);
    const ZLMI_prob p = toprob(randomproblem(rng));
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, s, &res);
    if (res.infeasible || res.stack.empty()) continue;
    ZLMI_presolve_crushwork work;
    for (int k = 0; k < 3; ++k) {
      std::vector<int32_t> ind;
      std::vector<double> val;
      for (int32_t j = 0; j < p.numvar; ++j)
        if (rng() % 2) {
          ind.push_back(j);
          val.push_back(coef(rng));
        }
      ZLMI_conflictrow row{ind, val, 1.0, inf};
      if (!ZLMI_con_crush(&row, res.stack, 0, p.numvar, &work)) continue;
      ++crushed;
      std::vector<double> y(p.numvar);
      for (double &v : y) v = value(rng);
      std::vector<double> x(y);
      ZLMI_presolve_expand(res.stack, x.data());
      double a0 = 0.0, a1 = 0.0;
      for (size_t q = 0; q < ind.size(); ++q) a0 += val[q] * x[ind[q]];
      for (size_t q = 0; q < row.ind.size(); ++q) a1 += row.val[q] * y[row.ind[q]];
      EXPECT_NEAR(a1 - row.lo, a0 - 1.0, 1e-9 * (1.0 + std::fabs(a0)));
    }
    bool merges = false;
    for (const ZLMI_presolve_record &r : res.stack) merges |= r.kind == ZLMI_presolve_record::MERGE;
    if (merges) continue;
    // A point of the original through the substitutions: its removed
    // variables recomputed from the equations.
    std::vector<double> x(p.numvar);
    for (double &v : x) v = value(rng);
    ZLMI_presolve_expand(res.stack, x.data());
    std::vector<double> y(x);
    ZLMI_presolve_crushpoint(res.stack, 0, y.data());
    // Removed columns are empty; a record that keeps its column (the
    // diophantine reduction's) holds its new variable there.
    for (const ZLMI_presolve_record &r : res.stack)
      if (std::find(r.ind.begin(), r.ind.end(), r.j) == r.ind.end()) EXPECT_EQ(y[r.j], 0.0);
    ZLMI_presolve_expand(res.stack, y.data());
    for (int32_t j = 0; j < p.numvar; ++j) EXPECT_NEAR(y[j], x[j], 1e-9 * (1.0 + std::fabs(x[j])));
    ++substituted;
  }
  EXPECT_GT(crushed, 200);
  EXPECT_GT(substituted, 100);
}

// Named problems, each showing one reduction with its expected effect.
// Continuous x in [0, 2] (cost -1) and y in [0, 5] (cost 0.5), binary z
// (cost 1): x + y <= 5 and 2x + y + z >= 8. The rows together keep
// y >= 3, which no row alone gives a continuous y in the row pass; with
// it, x (pushed up by its cost, held up only by the first row) absorbs
// every value of y there, and the two-row bound tightening hands the row
// to the dual aggregation: x = 5 - y, y in [3, 5]. The optimum 0.5
// (x = 2, y = 3, z = 1) stays.
TEST(MioPresolve, PairsHandTwoEntryRowsToTheDualAggregation)
{
  Dense d;
  d.addvar(-1, 0, 2, false);
  d.addvar(0.5, 0, 5, false);
  d.addvar(1, 0, 1, true);
  d.addrow({1, 1, 0}, -inf, 5);
  d.addrow({2, 1, 1}, 8, inf);
  const ZLMI_prob p = toprob(d);
  ZLMI_settings s;
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    pre.pairaggregate = on;
    for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k)
      ZLMI_presolve_setenabled(
          &pre, k,
          k == ZLMI_PRESOLVETYPE_PAIRWISE_LPBBT || k == ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, s, &res, inf, &pre);
    ASSERT_FALSE(res.infeasible);
    if (!on) {
      EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION], 0);
      EXPECT_EQ(res.reduced.lb[1], 0.0);
      continue;
    }
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION], 1);
    EXPECT_EQ(res.reduced.lb[1], 3.0);
    const Enumerated red = enumerate(res.reduced);
    ASSERT_TRUE(red.determined);
    ASSERT_TRUE(red.feasible);
    EXPECT_NEAR(red.best, 0.5, 1e-8);
    for (const auto &y : red.solutions) {
      std::vector<double> x(y);
      ZLMI_presolve_expand(res.stack, x.data());
      EXPECT_LE(ZLMI_prob_maxviol(p, x.data()), 1e-9);
      EXPECT_LE(x[0], 2.0);
      EXPECT_NEAR(ZLMI_prob_linobj(p, x.data()), ZLMI_prob_linobj(res.reduced, y.data()), 1e-9);
    }
  }
}

TEST(MioPresolve, EachReductionTakesEffect)
{
  ZLMI_settings s;
  // Without the cost-driven bound tightening and the dominated columns,
  // which cut off points that no optimum needs.
  ZLMI_presolve nobounds;
  ZLMI_presolve_create(s, &nobounds);
  ZLMI_presolve_setenabled(&nobounds, ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND, false);
  ZLMI_presolve_setenabled(&nobounds, ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS, false);
  {  // parallel rows: x + 2y <= 4 and 2x + 4y <= 6 leave the row of larger
     // scale, whose tolerance is the finer in the variables' units, with
     // side 6; the rows in position order, without the propagation, which would
     // tighten the bounds until neither row is left, and without the
     // dominated columns (y up with x down two or three units per unit of
     // y settles both)
    Dense d;
    d.addvar(-1, 0, 5, true);
    d.addvar(-3, 0, 5, true);
    d.addrow({1, 2}, -inf, 4);
    d.addrow({2, 4}, -inf, 6);
    ZLMI_presolve sweep;
    ZLMI_presolve_create(s, &sweep);
    sweep.queuerows = false;
    ZLMI_presolve_setenabled(&sweep, ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION, false);
    ZLMI_presolve_setenabled(&sweep, ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS, false);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(d), s, &res, inf, &sweep);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION], 1);
    ASSERT_EQ(res.reduced.numcon, 1);
    EXPECT_EQ(res.reduced.rup[0], 6.0);
  }
  {  // parallel rows whose sides cross within the tolerance meet at the
     // side of the row of larger scale, which is the one kept: x + 2y <= 4
     // and 2x + 4y >= 8 + 2e-7 at 2x + 4y = 8 + 2e-7, which the first
     // misses by 1e-7 (and the other way round 2x + 4y <= 8 with
     // x + 2y >= 4 + 1e-7 keep the first's side); halfway, the
     // equation of 3e-6 (x + y) <= 9e-6 and 3e6 (x + y) >= 9000001 missed
     // the second by 0.5. Beyond ten times the feasibility tolerance the
     // sides prove infeasibility.
    const struct {
      double a, up, b, lo, side;
      bool infeasible;
    } cases[] = {{1, 4, 2, 8 + 2e-7, 8 + 2e-7, false},
                 {2, 8, 1, 4 + 1e-7, 8, false},
                 {1, 4, 2, 8 + 1e-3, 0, true},
                 {3e-6, 9e-6, 3e6, 9000001, 9000001, false}};
    for (const auto &c : cases) {
      SCOPED_TRACE(c.lo);
      Dense d;
      d.addvar(1, 0, 10, false);
      d.addvar(1, 0, 10, false);
      d.addrow({c.a, 2 * c.a}, -inf, c.up);
      d.addrow({c.b, 2 * c.b}, c.lo, inf);
      ZLMI_presolve_result res;
      const ZLMI_prob p = toprob(d);
      ZLMI_presolve pre;
      ZLMI_presolve_create(s, &pre);
      for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k)
        ZLMI_presolve_setenabled(&pre, k,
                                 k == ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION);
      ZLMI_presolve_reduce(p, s, &res, inf, &pre);
      if (c.infeasible) {
        EXPECT_TRUE(res.infeasible);
        continue;
      }
      ASSERT_FALSE(res.infeasible);
      ASSERT_EQ(res.reduced.numcon, 1);
      EXPECT_DOUBLE_EQ(res.reduced.rlo[0], c.side);
      EXPECT_DOUBLE_EQ(res.reduced.rup[0], c.side);
    }
  }
  {  // coefficient tightening: 3x + y <= 3.5 over binaries; x=1 forces y=0
     // (y + z <= 1 keeps y from dominating x). The row, tightened to a
     // multiple of x + y <= 1, then aggregates x = 1 - y (x is pushed up by
     // its cost and held only by this row), and the rest follows.
    Dense d;
    d.addvar(-1, 0, 1, true);
    d.addvar(-1.5, 0, 1, true);
    d.addvar(-0.1, 0, 1, true);
    d.addrow({3, 1}, -inf, 3.5);
    d.addrow({0, 1, 1}, -inf, 1);
    ZLMI_presolve_result res;
    const ZLMI_prob p = toprob(d);
    ZLMI_presolve_reduce(p, s, &res);
    ASSERT_FALSE(res.infeasible);
    EXPECT_GT(res.stats[ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING], 0);
    EXPECT_GT(res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION], 0);
    const Enumerated orig = enumerate(p), red = enumerate(res.reduced);
    ASSERT_TRUE(red.feasible);
    EXPECT_NEAR(red.best, orig.best, 1e-12);
    for (std::vector<double> x : red.solutions) {
      ZLMI_presolve_expand(res.stack, x.data());
      EXPECT_LE(ZLMI_prob_maxviol(p, x.data()), 1e-12);
    }
  }
  {  // a free column singleton: x + y - z = 1, min z with z free and 2 <= x + 2y
    Dense d;
    d.addvar(0, 0, 3, true);
    d.addvar(0, 0, 3, true);
    const int32_t z = d.addvar(1, -inf, inf, false);
    d.addrow({1, 1, -1}, 1, 1);
    d.addrow({1, 2, 0}, 2, inf);
    ZLMI_presolve_result res;
    const ZLMI_prob p = toprob(d);
    // The cost-driven bound tightening would cut x's box below 2.
    ZLMI_presolve_reduce(p, s, &res, inf, &nobounds);
    ASSERT_FALSE(res.infeasible);
    ASSERT_EQ(res.stack.size(), 1u);
    EXPECT_EQ(res.stack[0].j, z);
    std::vector<double> x{2, 0, 0};
    EXPECT_LE(ZLMI_prob_maxviol(res.reduced, x.data()), 0.0);
    ZLMI_presolve_expand(res.stack, x.data());
    EXPECT_EQ(x[z], 1.0);
    EXPECT_NEAR(ZLMI_prob_linobj(p, x.data()), 1.0, 1e-12);
  }
  {  // parallel continuous columns: y = 2x in every row and the cost; z = x + 2y
    Dense d;
    d.addvar(-1, 0, 1, true);
    d.addvar(1, 0, 3, false);
    d.addvar(2, 1, 2, false);
    d.addrow({1, 1, 2}, -inf, 4);
    d.addrow({0, -1, -2}, -inf, -3);
    const ZLMI_prob p = toprob(d);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, s, &res, inf, &nobounds);  // z keeps the box of x and y
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION], 1);
    ASSERT_EQ(res.stack.size(), 1u);
    // Every value of z = x_1 + 2 x_2 in [2, 7] splits into values within
    // both original bounds.
    const int32_t zcol = res.stack[0].j;
    EXPECT_EQ(zcol, 1);
    for (double z = 2; z <= 7; z += 0.25) {
      std::vector<double> x(3, 0.0);
      x[zcol] = z;
      ZLMI_presolve_expand(res.stack, x.data());
      EXPECT_NEAR(x[1] + 2 * x[2], z, 1e-12);
      EXPECT_GE(x[1], 0.0);
      EXPECT_LE(x[1], 3.0);
      EXPECT_GE(x[2], 1.0);
      EXPECT_LE(x[2], 2.0);
    }
  }
  {  // an integer column singleton that its equation keeps integral goes;
     // with a coefficient 2 it would not
    for (double az : {1.0, 2.0}) {
      Dense d;
      d.addvar(1, 0, 2, true);
      d.addvar(2, 0, 2, true);
      const int32_t z = d.addvar(-1, 0, 10, true);
      d.addrow({1, 1, az}, 4, 4);
      d.addrow({1, -1, 0}, -1, 1);
      const ZLMI_prob p = toprob(d);
      ZLMI_presolve_result res;
      ZLMI_presolve_reduce(p, s, &res);
      ASSERT_FALSE(res.infeasible);
      EXPECT_EQ(res.stack.size(), az == 1.0 ? 1u : 0u);
      EXPECT_EQ(enumerate(res.reduced).best, enumerate(p).best);
      if (az == 1.0) {
        std::vector<double> x{1, 1, 0};
        ZLMI_presolve_expand(res.stack, x.data());
        EXPECT_EQ(x[z], 2.0);
      }
    }
  }
  {  // dual fixing: x has cost 1 and only rows that a smaller x keeps
    Dense d;
    d.addvar(1, 0, 4, true);
    d.addvar(-1, 0, 4, true);
    d.addrow({1, 1}, -inf, 5);
    d.addrow({1, 2}, -inf, 3);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(d), s, &res);
    ASSERT_FALSE(res.infeasible);
    EXPECT_GT(res.stats[ZLMI_PRESOLVETYPE_VAR_DUAL_FIXING], 0);
    EXPECT_EQ(res.reduced.lb[0], 0.0);
    EXPECT_EQ(res.reduced.ub[0], 0.0);
  }
  {  // crossing row sides make the problem infeasible, even where a forcing
     // row would otherwise fix the variables first
    Dense d;
    d.addvar(0, -1, 1, true);
    d.addvar(0, 0, 1, true);
    d.addrow({-1, 1.5}, 2.75, 2.5);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(d), s, &res);
    EXPECT_TRUE(res.infeasible);
  }
  {  // a row that propagation makes redundant keeps its coefficients: with
     // z <= 1 from 9z <= 12, the row 2x + 9z <= 12 goes, x + z >= 1 is not made
    Dense d;
    d.addvar(0.75, 0, 1, true);
    d.addvar(3, 0, 2, true);
    d.addrow({2, 9}, -inf, 12);
    d.addrow({1, -1}, -1, inf);
    const ZLMI_prob p = toprob(d);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, s, &res);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(enumerate(p).best, 0.0);
    EXPECT_EQ(enumerate(res.reduced).best, 0.0);
  }
  {  // a forcing row and infeasibility by activities
    Dense d;
    d.addvar(0, 0, 2, true);
    d.addvar(0, -1, 0, true);
    d.addrow({1, -1}, -inf, 0);  // min activity 0: x = 0, y = 0
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(d), s, &res);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.reduced.ub[0], 0.0);
    EXPECT_EQ(res.reduced.lb[1], 0.0);
    EXPECT_EQ(res.reduced.numcon, 0);
    d.addrow({1, 1}, 3, inf);  // at most 2
    ZLMI_presolve_reduce(toprob(d), s, &res);
    EXPECT_TRUE(res.infeasible);
  }
}

// ---- Through the public interface ---------------------------------------------------------------

// Random problems solved with presolve on and off: the same status and
// optimum as the enumeration, solutions judged by the checker on the
// original rows.
TEST_F(MioPresolveTask, SolvedProblemsMatchEnumeration)
{
  std::mt19937 rng(7);
  for (int t = 0; t < 30; ++t) {
    SCOPED_TRACE(t);
    const Dense d = randomproblem(rng);
    const ZLMI_prob p = toprob(d);
    const Enumerated e = enumerate(p);
    // The maximization's optimum by the enumeration of the negated
    // objective.
    double best = e.best;
    if (t % 2 == 0) {
      ZLMI_prob q(p);
      for (double &cj : q.c) cj = -cj;
      q.cfix = -q.cfix;
      best = -enumerate(q).best;
    }
    solvedlike(d, t % 2 ? ZLM_OBJECTIVE_SENSE_MINIMIZE : ZLM_OBJECTIVE_SENSE_MAXIMIZE, e.feasible,
               best);
  }
}

// A second run on the reduced problem with bounds tightened in between (as
// after probing): the records of both runs take every solution of the final
// problem back to the original, and the reduced task holds its rows.
// Random problems of a two-entry row a x + b y <= e over continuous x
// (pushed up by its cost) and y and a second row over x, y and two
// integers, the shape the two-row bound tightening hands to the dual
// aggregation: solved with the presolve on, they match the solve without
// it, and the presolve aggregates some of them only with the hand-over.
TEST_F(MioPresolveTask, PairAggregationsKeepTheOptimum)
{
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> pick(0, 9);
  int aggregated = 0;
  for (int t = 0; t < 60; ++t) {
    SCOPED_TRACE(t);
    // x in [0, ux], y in [0, e], x + y <= e, and a x + y + z1 + z2 >= s
    // with s near the value that keeps y >= e - ux; z2 sometimes in a
    // third row with z1.
    Dense d;
    const double ux = 1 + pick(rng) % 3, e = ux + 2 + pick(rng) % 3, zmax = 1 + pick(rng) % 2;
    const double a = 1 + pick(rng) % 3;
    d.addvar(-1, 0, ux, false);
    d.addvar(0.5 * (pick(rng) % 3), 0, e, false);
    d.addvar(pick(rng) % 3 - 1, 0, zmax, true);
    d.addvar(pick(rng) % 3 - 1, 0, 1, true);
    d.addrow({1, 1, 0, 0}, -inf, e);
    const double z2 = pick(rng) % 3 - 1.0;
    d.addrow({a, 1, 1, z2}, a * ux + e - ux + zmax + std::max(z2, 0.0) + pick(rng) % 3 - 1, inf);
    if (pick(rng) < 5) d.addrow({0, 0, 1, 1}, -inf, 1 + pick(rng) % 2);
    // The solve without the presolve is the reference.
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    int32_t solsta = 0;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
    double best = 0.0;
    const bool feasible = solsta == ZLM_SOL_STA_INTEGER_OPTIMAL;
    if (feasible) ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &best), 0);
    solvedwith(d, ZLM_OBJECTIVE_SENSE_MINIMIZE, {{ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON}},
               feasible, best);
    ZLMI_settings s;
    for (const bool on : {true, false}) {
      ZLMI_presolve pre;
      ZLMI_presolve_create(s, &pre);
      pre.pairaggregate = on;
      ZLMI_presolve_result res;
      ZLMI_presolve_reduce(toprob(d), s, &res, inf, &pre);
      aggregated +=
          (on ? 1 : -1) * static_cast<int>(res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION]);
    }
  }
  EXPECT_GT(aggregated, 0);
}

TEST_F(MioPresolveTask, SecondRunAddsToTheRecords)
{
  std::mt19937 rng(23);
  ZLMI_settings s;
  int checked = 0;
  for (int t = 0; t < 400; ++t) {
    SCOPED_TRACE(t);
    const Dense d = randomproblem(rng);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    const ZLMI_prob original = prob;
    ZLMI_presolved pre;
    bool infeasible = false;
    ASSERT_EQ(ZLMI_presolve_reduceinplace(task, s, &prob, &pre, &infeasible), 0);
    if (infeasible) continue;
    // The types the second run starts from: the first run's implied
    // integers are integers to it, and its reductions may rely on them.
    const std::vector<char> types = prob.isint;
    // Fix the first free integer variable at its lower bound.
    for (int32_t j = 0; j < prob.numvar; ++j)
      if (prob.isint[j] && prob.lb[j] < prob.ub[j]) {
        prob.ub[j] = prob.lb[j];
        break;
      }
    ASSERT_EQ(ZLMI_presolve_reduceinplace(task, s, &prob, &pre, &infeasible), 0);
    if (infeasible) continue;
    ASSERT_TRUE(pre.active);
    int32_t numcon = 0;
    ZLMtask_t reduced = pre.task ? pre.task : task;
    ASSERT_EQ(ZLM_getnumcon(reduced, &numcon), 0);
    EXPECT_EQ(numcon, prob.numcon);
    ZLMI_prob r = prob;
    r.isint = types;
    const Enumerated red = enumerate(r);
    if (!red.determined) continue;
    ++checked;
    for (const auto &y : red.solutions) {
      std::vector<double> x(y);
      ZLMI_presolve_expand(pre.stack, x.data());
      EXPECT_LE(ZLMI_prob_maxviol(original, x.data()), 1e-9);
      EXPECT_NEAR(ZLMI_prob_linobj(original, x.data()), ZLMI_prob_linobj(prob, y.data()), 1e-9);
      EXPECT_TRUE(ZLMI_presolve_check(pre, s, y));
    }
  }
  EXPECT_GT(checked, 200);
}

// A problem that the presolve solves alone: dual fixing, forcing and
// singleton rows fix every variable, so the reduced problem has no row left.
TEST_F(MioPresolveTask, ProblemSolvedByPresolveAlone)
{
  Dense d;
  d.addvar(1, 0, 5, true);
  d.addvar(-2, 0, 3, true);
  d.addvar(1, -4, 4, false);
  d.addrow({1, 1, 0}, -inf, 10);  // redundant at the bounds
  d.addrow({0, 2, 0}, -inf, 5);   // y <= 2
  d.addrow({1, 0, -1}, 4, inf);   // x - z >= 4: z = -4 (dual), then x >= 0
  d.addrow({0, 0, 1}, -inf, 3);   // singleton
  load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  const zolmatest::Problem prob = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
  ASSERT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
  EXPECT_LE(c.pviol, 1e-9);
  // x = 0, y = 2, z = -4.
  EXPECT_NEAR(c.pobj, -8.0, 1e-9);
  int32_t numvar = -1, branches = -1;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_PRESOLVED_NUMVAR, &numvar), 0);
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_NUM_BRANCH, &branches), 0);
  EXPECT_EQ(numvar, 0);
  EXPECT_EQ(branches, 0);
}

// An equation y - f x = c whose data are rounded (as probing's
// substitutions of a continuous y are): aggregating y into the row
// -3y + x >= -5 leaves 2.5e-9 x >= 2.5e-9, which x = 0 meets within the
// feasibility tolerance. That singleton row must not fix the binary x to 1:
// with the presolve on and off the optimum is x = 0, y = c. The same with
// an integer z in [-1, 0] in the row (its cost against the row): the row
// left, 2.5e-9 x + z >= 2.5e-9, is no singleton, and its propagation must
// keep the tolerance as well.
TEST_F(MioPresolveTask, SingletonRowLeftByCancellationKeepsItsTolerance)
{
  const double c = 1.6666666675016666, f = 0.33333333249816688;
  for (bool withz : {false, true}) {
    SCOPED_TRACE(withz);
    Dense d;
    d.addvar(-1, 5.0 / 3.0, 7.0 / 3.0, false);
    d.addvar(5, 0, 1, true);
    d.addvar(1, -1, withz ? 0 : -1, true);
    d.addrow({1, -f, 0}, c, c);
    d.addrow({-3, 1, withz ? 1.0 : 0.0}, -5, inf);
    d.addrow({3, -2, 0}, 4, 5);
    solvedlike(d, ZLM_OBJECTIVE_SENSE_MINIMIZE, true, withz ? -c : -c - 1);
  }
  // The singleton row by itself: 2.5e-9 x >= 2.5e-9 leaves x in [0, 1]
  // (the row's violation at x = 0 is 2.5e-9), 2x >= 1 still gives x >= 1,
  // and -2x >= -1 gives x <= 0.
  const struct {
    double a, side, lb, ub;
  } cases[] = {{2.5e-9, 2.5e-9, 0, 1}, {2, 1, 1, 1}, {-2, -1, 0, 0}};
  for (const auto &t : cases) {
    SCOPED_TRACE(t.a);
    Dense e;
    e.addvar(1, 0, 1, true);
    e.addrow({t.a}, t.side, inf);
    ZLMI_settings s;
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k)
      ZLMI_presolve_setenabled(&pre, k, k == ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(e), s, &res, inf, &pre);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_VAR_BOUND_STRENGTHENING], t.a == 2.5e-9 ? 0 : 1);
    EXPECT_EQ(res.reduced.lb[0], t.lb);
    EXPECT_EQ(res.reduced.ub[0], t.ub);
  }
}

// A public instance with continuous variables that the presolve aggregates
// and substitutes (egout, MIPLIB 3): the integer solution after postsolve
// meets the original rows and the reference optimum, as without presolve.
TEST_F(MioPresolveTask, PublicInstanceWithAggregations)
{
  const double reference = 568.1007;
  for (int32_t use : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(use);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/egout.mps.gz";
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, use), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    const zolmatest::Problem prob = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
    ASSERT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6 * (1 + std::fabs(c.pobj)));
    EXPECT_LE(c.intviol, 1e-9);
    EXPECT_LE(std::fabs(c.pobj - reference), 1e-4 * reference);
    if (use == ZLM_PRESOLVE_MODE_ON) {
      int32_t numcon = 0, presolved = 0;
      ASSERT_EQ(ZLM_getnumcon(task, &numcon), 0);
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_PRESOLVED_NUMCON, &presolved), 0);
      EXPECT_LT(presolved, numcon);
    }
  }
}

// Problems whose only integer points within the tolerance leave rows of
// fixed integers 1e-8 to 3e-8 off their sides, solved with the presolve on
// and off: the relaxation with every integer fixed is met within the
// tolerance and the solve ends integer optimal at that point (the simplex
// had left such nodes undecided, and the solve had stopped on numerical
// trouble). Beside them the continuous variable closes an equation.
TEST_F(MioPresolveTask, RowsOfFixedIntegersMissingTheirSidesByLessThanTheTolerance)
{
  struct Case {
    Dense d;
    double obj;
  };
  std::vector<Case> cases(3);
  {
    // x0 - 2 x1 + 2 x3 = -0.99999999 holds within 1e-8 only at x0 = 1,
    // x1 = 2 (x3 = 1); x4 = -1.5 x0 closes -3 x0 - x2 - 2 x4 = -1.
    Dense &d = cases[0].d;
    d.addvar(1, 0, 1, true);
    d.addvar(-3, -2, 2, true);
    d.addvar(2, 0, 1, true);
    d.addvar(-2, 1, 1, true);
    d.addvar(1.5, -50, 50, false);
    d.addrow({1, -2, 0, 2}, -0.99999999, -0.99999999);
    d.addrow({0, 0, -3, -1}, -4, -4);
    d.addrow({0, 0, 0, -1}, -1, -1);
    d.addrow({3, 0, -2, 3}, -inf, 4);
    d.addrow({6, 0, 6}, -inf, 14.99999998);
    d.addrow({0, 0, 1}, 1, 1);
    d.addrow({-3, 0, -1, 0, -2}, -1, -1);
    d.cfix = 1.5;
    cases[0].obj = -5.75;
  }
  {
    // -x0 + 3 x1 - x3 = 2.99999997 with 3 x0 + 3 x1 - x3 + 3 x4 >= 8 holds
    // within 3e-8 only at x0 = x1 = x4 = 1, x3 = -1; x5 = 3 x2 - 2.5.
    Dense &d = cases[1].d;
    d.addvar(1, -2, 1, true);
    d.addvar(1, 0, 1, true);
    d.addvar(-1, 0, 1, true);
    d.addvar(3, -1, 1, true);
    d.addvar(-3, 0, 1, true);
    d.addvar(1.5, -inf, 50, false);
    d.addrow({3, 3, 0, -1, 3}, 8, inf);
    d.addrow({-1, 3, 0, -1}, 2.99999997, 2.99999997);
    d.addrow({-1.5, -1.5, 0, 0.5, -1.5, -2e-9}, -inf, -4);
    d.addrow({0, 0, -3, 0, -2, 1}, -4.5, -4.5);
    d.cfix = 1.5;
    cases[1].obj = -6.25;
  }
  {
    // Three equations of integers 1e-8 and 2e-8 off their sides at the
    // only point within the tolerance, where the node's cut rows miss theirs
    // by 1.4e-7; x6 and x7 close two equations.
    Dense &d = cases[2].d;
    d.addvar(1, -1, 2, true);
    d.addvar(-2, 0, 1, true);
    d.addvar(1, -2, 1, true);
    d.addvar(-3, -1, 1, true);
    d.addvar(-2, 0, 1, true);
    d.addvar(1, -2, 2, true);
    d.addvar(0.5, -1, 3, false);
    d.addvar(-0.5, -50, inf, false);
    d.addrow({-3, 1}, -2.99999999, -2.99999999);
    d.addrow({-1, -3, 0, 3, -2}, -6, inf);
    d.addrow({0, 0, -2, -2, 1, -2}, 5.00000001, 5.00000001);
    d.addrow({0, 2}, -inf, 1.00000001);
    d.addrow({0, 1, 0, 0, 9, 0, 0, -2e-9}, -inf, 12);
    d.addrow({0, 0, 0, 1, 1}, 2e-8, 2e-8);
    d.addrow({0, 0, 3, -3, 0, 0, 1}, 0, 0);
    d.addrow({-1, 3, -3, 0, 0, 0, 1}, -inf, 3.00000003);
    d.addrow({-3, -2, 0, 0, 0, 0, 0, -2}, -5, -5);
    d.cfix = 1.5;
    cases[2].obj = 2.0;
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    for (int32_t use : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(use);
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      load(cases[k].d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, use), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
      const zolmatest::Problem prob = zolmatest::gather(task);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
      ASSERT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
      EXPECT_LE(c.pviol, 1e-6);
      EXPECT_NEAR(c.pobj, cases[k].obj, 1e-6);
    }
  }
}

// Random problems whose rows hold tiny coefficients of integers (a few
// 1e-9, as cancellations leave them) and sides moved by a few 1e-8, solved
// with the presolve on and off. An integer optimum must meet the rows within
// the tolerance and be no worse than the optimum over the points that meet
// them exactly (to 1e-12); no such point may be lost to a proof of
// infeasibility. Every solve ends with an answer.
TEST_F(MioPresolveTask, TinyCoefficientsKeepTheOptimum)
{
  std::mt19937 rng(11);
  int judged = 0;
  for (int t = 0; t < 600; ++t) {
    SCOPED_TRACE(t);
    if (t == 300) rng.seed(13);  // a second stream
    Dense d = randomproblem(rng);
    for (size_t r = 0; r < d.rows.size(); ++r) {
      if (rng() % 10 < 5) {
        const size_t j = rng() % d.c.size();
        if (d.isint[j]) d.rows[r][j] = (rng() % 2 ? 1 : -1) * 1e-9 * (1 + rng() % 5);
      }
      if (rng() % 10 < 4) {
        const double shift = (static_cast<int>(rng() % 7) - 3) * 1e-8;
        d.rlo[r] += shift;
        d.rup[r] += shift;
      }
    }
    const ZLMI_prob p = toprob(d);
    const Enumerated exact = enumerate(p, 1e-12), loose = enumerate(p, 1e-6);
    if (!exact.determined) continue;
    ++judged;
    ASSERT_NO_FATAL_FAILURE(judgedbyenumeration(d, exact, loose, 1e-6, true));
  }
  EXPECT_GT(judged, 400);
}

// Random problems whose rows gain tiny coefficients (1e-9 and 1e-7) of
// continuous variables, beside the equations that determine them, and
// sides moved by a few 1e-8, solved with the presolve on and off. An
// integer optimum must meet every row of the task within the feasibility
// tolerance, absolutely (a row -2 y ... = -13 of a solution 1e-6 off in y
// once passed as 2.8e-6 / 13), be no worse than the optimum over the
// points that meet the rows exactly and no better than the one over the
// points that meet them within the tolerance; a problem with such an exact
// point is never declared infeasible (the forcing row 5 x + 4e-9 y <= 0,
// y continuous in [-1, 3], had fixed y at -1 while an equation needed
// y = -0.5). Every solve ends with an answer.
TEST_F(MioPresolveTask, TinyContinuousCoefficientsKeepTheRows)
{
  for (double size : {1e-9, 1e-7}) {
    SCOPED_TRACE(size);
    std::mt19937 rng(size < 1e-8 ? 23 : 29);
    int judged = 0;
    for (int t = 0; t < 600; ++t) {
      SCOPED_TRACE(t);
      Dense d = randomproblem(rng);
      for (size_t r = 0; r < d.rows.size(); ++r) {
        if (rng() % 10 < 5) {
          const size_t j = rng() % d.c.size();
          if (!d.isint[j] && d.rows[r][j] == 0.0)
            d.rows[r][j] = (rng() % 2 ? 1 : -1) * size * static_cast<double>(1 + rng() % 5);
        }
        if (rng() % 10 < 4) {
          const double shift = (static_cast<int>(rng() % 7) - 3) * 1e-8;
          d.rlo[r] += shift;
          d.rup[r] += shift;
        }
      }
      const ZLMI_prob p = toprob(d);
      const Enumerated exact = enumerate(p, 1e-12), loose = enumerate(p, 1e-6);
      if (!exact.determined) continue;
      ++judged;
      ASSERT_NO_FATAL_FAILURE(judgedbyenumeration(d, exact, loose, 1e-6 * (1 + 1e-9), false));
    }
    EXPECT_GT(judged, 500);
  }
}

// Rows that hold coefficients of 1e6 beside ones of 1e-6, solved with and
// without presolve against their enumerated optima. A continuous column
// of a 2e6 entry with bounds 1.5e-12 apart was fixed at their midpoint,
// which moved its row by 1.5e-6: the integer of coefficient 3e-6 beside
// it lost its unit (-11.875 reported optimal for -17.875, and -25.25 for
// -27.25); the others were called infeasible. And in domcols_tinycoef,
// 3e-6 x0 - 2e-6 x1 - 2e6 x2 in [999998.99999, 999999.99999] with x2 held
// at its bound carried rounding noise of 1e-10 that the tiny coefficients
// turned into whole units in the dominated-columns pass (24.75000125
// reported optimal for 32.75000125). Both of the next two were called
// infeasible: in aggr_tinyeq, 3e-6 x1 + 3e-6 x6 = 9e-6 was aggregated
// as exact into 3e6 x1 + 3e6 x6 <= 8999999, which x1 + x6 = 3 misses by
// 1 while the equation lets the sum reach the row; in
// pairbounds_tinyside, the two-row bound tightening scaled the side of
// 3e-6 (x0 + x1 + x5) = 6e-6, which carried the rounding of its cancelled
// 1e6 term, by 1e6 against c0 and cut off x1 = 1, x3 = -3. In
// dualaggr_tinyrow, also called infeasible, the dual aggregation made
// 3e-6 x + 3e-6 y <= 9e-6 tight as x = 3 - y, which misses
// 3e6 x + 3e6 y + z >= 9000001 by 0.9 at best. crossbounds_hugecoef was
// called infeasible too: the bounds that the singleton rows 3e6 y >= 9000001
// and 0.01 y <= 0.03 give cross within the tolerance and met halfway, which
// misses the first row by 0.5 (both orders of the two rows). Two more
// were called infeasible. In parallel_tinyside the fixings of x2 and x3
// leave -2e-6 x1 - 2e-6 x4 = -2.00048e-6, the side holding the rounding of
// terms of 9e6, parallel to 56984 x1 + 56984 x4 <= 56984: the sides cross
// by 27 in the units of the second row but by 1e-9 in those of the first,
// within its tolerance. In meetbounds_singleton the bound x3 >= -0.4375 of
// 1e6 x3 >= -437500 and x3 <= -0.437500000002 of a row of 4.67 x3 met at
// the second, which misses the first row by 2e-6: the bounds keep the
// scale of their rows. aggr_cancelled was called infeasible: after x7 =
// 0.812501 - 0.5 x1 (a derived row, with rounding in both numbers), x0 =
// 1 - 2 x1 took -4e6 x1 + 4e6 x1 of c0 to -1.25e-7 x1 beside 3e-6 x2 and
// 1e-6 x6, whose side then asked x6 >= 1.4687 at x6 <= 1.25. In
// coefstr_tinyterm, the strengthening of -2e-6 x0 - 3e6 x1 - 2e6 x2 <=
// -2000000.000002 to x1's coefficient -2000000.000002 had dropped the
// untouched -2e-6 x0 as negligible beside the side; x2 = 1 then missed the
// row, and with x1 dominated by x2, -10 (x2 = 2) was reported optimal for
// -3 (x0 = 2, x2 = 1). In implint_offgrid, x6 of c1 was held on the grid
// of c1's integers, where c0, of coefficient -1e6 in x6, lost its
// optimum (39.4375 reported optimal for 25.4375). In singleton_outweighed,
// c1 left as 4 x7 = 3.75 fixed x7 at 0.9375 exactly, where c0, of
// coefficient -1e6 in x7, needed it 3e-12 above (4.0922 reported optimal
// for 0.09375). aggr_outweighed was called infeasible: 3 x1 + 6 x4 = 0
// taken as x4 = -0.5 x1 left c1, of coefficient -3e6 in x4, without the
// 2.75e-12 of x4 that its optimum needs. In substitute_loosenedeq, c0
// with x3 fixed at 1 keeps 3e-6 x2 + x4 = -2.312497 only to the rounding
// of its cancelled 1e6 term; taken as a range it kept x4, whose redundant
// bounds then met the row's sides at both values of x2, and probing's
// substitution of x4 by x2, a rounding off those ends, cut off x2 = 0 (9.5
// reported optimal for 4.5, with cuts and heuristics off). In
// parallel_tinyscale the parallel rows 1e-6 x1 + 1e-6 x2 = 5e-6 and
// 7 x1 + 7 x2 >= 33 merged into the first, whose tolerance admits
// x1 + x2 = 4, which the second misses by 5; once x2 was fixed, x1 >= 4
// followed, and the problem was called infeasible. In
// parallel_cancelledside the side of x0 - 3e-6 x1 - 3e-6 x2 >= 2.999997, once
// x0 = 3 was fixed, kept the rounding of the cancelled 3, which merged into
// 89054 x1 + 89054 x2 <= 89831 as x1 + x2 <= 0.99999999999 (18 reported
// optimal for 36). In singleton_tinyedge
// the singleton row -1e-6 x1 = 3e-6 left by x0's fixing gave x1 <= -2,
// whose term misses the side by 1.0000000000000002e-6, past the
// tolerance, at the optimum's value. dualaggr_scaledbound was called
// infeasible: x4 + x6 >= -2.9375000002, left by c0's cancelled terms, let
// the dual aggregation take x6 = -2.9375000002 - x4, which leaves x6 >=
// 0.0625 by 2.1e-10, within 1e-9, but that bound came from 1e6 x6 >=
// 62500, which the point then missed by 2.1e-4. In subst_scaledbound the
// optimum needs x6 = -2 + 6e-12 against c1's 1e6 x6 with the slack of c0's
// 5 x6 = -10 - 7 x7 + ...; c0 taken as exact in x6 (the substitution of
// x6 into c1, the aggregation of 5 x6 + 7 x7 = -10 or the implied free
// singleton, each a thousand times finer than x6's bound from c1) left
// x7 <= -5.4e-12 against c2's x7 >= -5e-13 at x2 = 0, and 18.99999695 was
// reported optimal for 17. In singleton_cancelledside, 1e-6 x1 >= 0, left
// by x0's fixing, gave x1 >= -1, which misses the row by the tolerance to
// a rounding: c2 as judged missed it by 1.0000000000000006e-6.
// substitute_loosenedslack was called infeasible: the parallel c0 and c1,
// left as -3e-6 x2 + 2e-6 x4 = -9e-6 to a rounding 1.8e-9 wide, let the
// implied free singleton x4 leave its bounds by the half width over 2e-6,
// 4.4e-4, and x4 at the middle of the sides missed its bound -4.5 by 4e-5.
// In substitute_cancelledrow, x5 replaced through c0 left c2, 1e-5 times c0
// but for a relative 4e-7, as -5e-12 x0 - 1.76e-7 x4 = -8.7e-7, the
// remainders of cancelled terms, which the propagation took as exact: x0 was
// fixed at 0, where x0 = 1 meets the original rows to 1.4e-11.
// parallelsingleton_tinyscale was called infeasible: c1, 1e-6 times c0 but
// for its x6 term, which fell below the zero tolerance, was taken as exact
// in c0's units, which fixed c0's singleton x6 at 0, and no integer point
// met c0 then.
// implint_nearfraction was called infeasible: 67190.729941237179, within a
// relative 1e-12 of 34334463 / 511 but 5.4e-8 off it, put c1's x3 on a grid
// of steps 1/511 that its value at the optimum missed by 5.6e-5 of a step.
// onebinary_slightterm was called infeasible: with x0, x1, x3 and x4 fixed
// by c0, x2's term 9.65e-5, within the tolerance 7.7e-4 of c0's midpoint
// test, was taken as the binary that decides the row, which went; x2 = 1
// followed from its cost, and the point missed c0 by 9.65e-5.
// forcing_sliver was called infeasible: c0 left x5 within 1e-9 of its
// value, and c1, forcing, took x5 at an end of that sliver, which c2,
// parallel to c1 but for x2, missed by 3e-4 in its units.
// parallel_widenedside was called infeasible: c0, parallel to c1 at a
// ten-thousandth of its scale, joined c1 with its side widened by a
// relative 1e-9, 5.3e-5 in c0's units; the point met c1 at that end and
// missed c0 by as much.
// onebinary_fixedterm was called infeasible: with x4 fixed at 3 the row
// met the midpoint test of x1 deciding x5 within 3e-4, the tolerance of
// x4's term, and x5 = 2 + x1 replaced x5, whose x1 = 1, x5 = 3 misses the
// row by 3e-6.
// parallelcols_farratio was called infeasible: with x5 replaced through
// c1, the columns of x6 and x7 in c2 were parallel at a ratio of 5.3e4 and
// merged into one column of up to 4e10.
// redundbound_cancelledresidual lost its optimum x1 = 6: the bound only
// the cost asks for, x2 >= 44.00000000006, took c0's residual without x2
// as 40.28998 off the activity 3e11 + 40.29 at x2's upper bound, and c0
// missed x1 = 6 by 2e-5.
// multiaggr_scaledbound was called infeasible: the multi-aggregation of
// 3.5 x6 = 13.76 - 0.5 x0 + 2 x4 took in x6 <= 3.9316932 from c0's
// 1.44e6 x6 as the side 2.5e-7 <= 0.5 x0 - 2 x4, a thousand times finer
// than c0 in x6. At x0 = x4 = 0, the optimum, c0 holds within its
// tolerance only (by 0.1 on a side of 5.7e6).
// redundbound_integerrest was called infeasible: the bound only the cost
// asks for, x5 >= 2.42012129647 from c0 over the integer x2 <= 2, kept the
// rounding of the residual of x5's term at its upper bound 2237961.2, which
// no continuous column of c0 could take up: x2 = 2 followed from c1, and
// c0 was missed by 8.6e-5.
// onebinary_outweighed was called infeasible: c2's midpoint test put x5 at
// the end x2 decides, 1e-9 from the value c6 gives it, which c0's 164261
// x5 turned into 1.6e-4 at both values of x2.
// redundbound_chase lost its optimum x1 = 1: the bounds that only the cost
// asks for of the costless x6 and x7 built on each other through c0 and
// c2 up to x6 >= 1.1e305, and -1.00036 was reported optimal for -6.00036.
// subst_repeatedbound was called infeasible: x4 >= 0.2904519788, which the
// cost alone asked for, made c0, -176351.25 x4 + x5 <= -14242.5 with x5
// fixed, redundant to 2.6e-16, and the singleton column x4, substituted by
// c3 loosened by x2's cancelled term, came back at c3's middle, 1.1e-10
// below that bound, which missed c0 by 1.9e-5.
// substfree_cancelledside was called infeasible: the free x3 replaced
// through c0 left c1 with the side -1498692824982 less 0.3 of c0's
// 4995642749984 to the rounding of the operands, 13.199951171875 for 13.2,
// which 3.3 x0 at x0 = 4 left to 2e-6 x1 + 1.06e-5 x2, short of it by 2.2e-5.
// fixed_hugecancelledside was called infeasible: x3, fixed by c2 at
// 110049.27293070819, left c0's -2.172 x0 + 1e6 x3 = 110049272937.2242 as
// -2.172 x0 = 6.5160064697, 3e-6 past x0 = -3 in x0's units, which the
// sides, moved out by a tenth of the tolerance at most, did not take up.
// forcing_narrowcost ended 9e-7 above its optimum 0 with its bound claimed
// there: the forcing row c2, whose end passed its side by 3e-7, fixed x4
// in [2, 2.0000003] of cost 3 at its upper end.
// Every solution is judged by the checker on the original rows.
TEST(MioPresolve, HugeAndTinyCoefficientsKeepTheOptimum)
{
  const struct {
    const char *file;
    double optimum;
    bool withoutpresolve;  // the unpresolved run ends in a numerical problem
    bool noheuristics = false;  // a heuristic's point would hide a lost optimum
    bool nocuts = false;        // so would the root's cuts
    double near = 1e-5;         // the objective's room, relative to max(1, |optimum|)
  } cases[] = {
      {"nearfix_hugecoef.ptf", -17.874997, true},
      {"nearfix_hugecoef2.ptf", -27.25, true},
      {"duprange_hugecoef.ptf", -31.2500131, true},
      {"dupeq_hugecoef.ptf", 29.125, true},
      {"domcols_tinycoef.ptf", 32.75000125, true},
      {"aggr_tinyeq.ptf", 24.5003, false},
      {"pairbounds_tinyside.ptf", -33.0, true},
      {"dualaggr_tinyrow.ptf", 3.0000003, true},
      {"crossbounds_hugecoef.ptf", -1.0000006667, true},
      {"parallel_tinyside.ptf", -1.0, false},
      {"meetbounds_singleton.ptf", -7.84375, false},
      {"aggr_cancelled.ptf", -21.906245, false},
      {"coefstr_tinyterm.ptf", -3.0, true},
      {"aggr_introunding.ptf", -34.8745, false},
      {"aggr_hugefixed.ptf", -34.8739, false},
      {"fixed_cancelledside.ptf", -3.0625, true},
      {"implint_offgrid.ptf", 25.4375, true},
      {"singleton_outweighed.ptf", 0.09375, true},
      {"aggr_outweighed.ptf", 8.5, true},
      {"forcing_outweighed.ptf", -15.625, true},
      {"forcing_outweighed2.ptf", 1.375, true},
      {"domcols_outweighed.ptf", -32.125, true},
      {"redundbound_hugecoef.ptf", -40.84375, true, true},
      {"substitute_loosenedeq.ptf", 4.5, true, true, true},
      {"parallel_tinyscale.ptf", 15.0, true},
      {"singleton_tinyedge.ptf", 15.0, true},
      {"dualaggr_scaledbound.ptf", 19.65625, true},
      {"subst_scaledbound.ptf", 17.0, true},
      {"singleton_cancelledside.ptf", -9.0, true},
      {"substitute_loosenedslack.ptf", -49.25, true},
      {"parallel_cancelledside.ptf", 36.0, true},
      {"substitute_cancelledrow.ptf", -15.0388214514, true},
      {"parallelsingleton_tinyscale.ptf", -2.7165421133, true},
      {"implint_nearfraction.ptf", 19.9435511582, true},
      {"onebinary_slightterm.ptf", 11.0, true},
      {"forcing_sliver.ptf", -0.870815003254, true},
      {"parallel_widenedside.ptf", -158754.5, true},
      {"onebinary_fixedterm.ptf", -8.0, true},
      {"parallelcols_farratio.ptf", -10.9191641691, true},
      {"redundbound_cancelledresidual.ptf", -381.99999999989, true, true},
      {"multiaggr_scaledbound.ptf", -6.79507967490, false},
      {"redundbound_integerrest.ptf", 2.0, true},
      {"onebinary_outweighed.ptf", 16.4516277679, true},
      {"redundbound_chase.ptf", -6.00036004830, true, true, true},
      {"subst_repeatedbound.ptf", -1.0, true},
      {"substfree_cancelledside.ptf", -29973865.75, true},
      {"fixed_hugecancelledside.ptf", -109976.891931, false},
      {"forcing_narrowcost.ptf", 0.0, true, false, false, 1e-9},
  };

  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const auto &c : cases) {
    for (int32_t use : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      if (use == ZLM_PRESOLVE_MODE_OFF && !c.withoutpresolve) continue;
      SCOPED_TRACE(std::string(c.file) + (use == ZLM_PRESOLVE_MODE_ON ? " presolve" : ""));
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/" + c.file;
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, use), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
      if (c.noheuristics) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0), 0);
      if (c.nocuts) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0), 0);
      const zolmatest::Problem prob = zolmatest::gather(task);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
      EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      if (sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL) {
        const zolmatest::Check k = zolmatest::check(prob, sol, 1.0, 1e-6);
        EXPECT_LE(k.pviol, 1e-6);
        EXPECT_LE(k.intviol, 1e-5);
        EXPECT_NEAR(k.pobj, c.optimum, c.near * std::max(1.0, std::fabs(c.optimum)));
      }
      ZLM_deletetask(&task);
    }
  }
  ZLM_deleteenv(&env);
}

}  // namespace
