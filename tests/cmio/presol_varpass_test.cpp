// The column reductions of the variable pass (nearly fixed variables, the
// bounds that only the cost asks for), the coefficient tightening of
// general integers and the multi-aggregation of a column singleton. Named
// cases show each at work; seeded random problems made for them are
// enumerated before and after, and every reduced solution expanded and
// checked on the original.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"

namespace {

using namespace presolvecase;

ZLMI_presolve_result reduced(const Dense &d)
{
  const ZLMI_prob p = toprob(d);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res);
  const Enumerated orig = enumerate(p);
  EXPECT_TRUE(orig.determined);
  expectkeepsoptimum(p, res, orig);
  return res;
}

TEST(MioPresolveVarPass, NearlyFixedVariablesTakeAPowerOfTwoOrTheMidpoint)
{
  struct fixcase {
    double lo, up, want;
  };
  const std::vector<fixcase> cases = {
      {0.9999999995, 1.0000000003, 1.0},  // 2^0 lies within
      {3 - 1e-10, 3 + 1e-10, 3.0},        // 4 does not: the midpoint
      {1.9999999996, 2.0000000002, 2.0},  // 2^1
      {-1e-10, 1e-10, 0.0},
  };
  for (const fixcase &c : cases) {
    SCOPED_TRACE(c.lo);
    // min y - x over x + y <= 4 with y integer: x must not be dual fixed
    // first, so its cost is 0 and the row blocks it both ways.
    Dense d;
    const int32_t x = d.addvar(0, c.lo, c.up, false);
    d.addvar(-1, 0, 3, true);
    d.addrow({1, 1}, 1, 4);
    const ZLMI_presolve_result res = reduced(d);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.reduced.lb[x], c.want);
    EXPECT_EQ(res.reduced.ub[x], c.want);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_VAR_FIXING], 1);
  }
}

TEST(MioPresolveVarPass, CostDrivenBoundsFollowTheRows)
{
  // min x + 2z - y - w with x + y >= 2, x + w >= 1, z - y >= -1 and
  // z + w >= 1 (x, z continuous in [0, 100], y, w binary): no solution
  // needs x above 2 or z above 1. (The binaries' own bounds follow the
  // same way, and the problem may fall apart further.)
  Dense d;
  const int32_t x = d.addvar(1, 0, 100, false);
  d.addvar(-1, 0, 1, true);
  const int32_t z = d.addvar(2, 0, 100, false);
  d.addvar(-1, 0, 1, true);
  d.addrow({1, 1, 0, 0}, 2, inf);
  d.addrow({1, 0, 0, 1}, 1, inf);
  d.addrow({0, -1, 1, 0}, -1, inf);
  d.addrow({0, 0, 1, 1}, 1, inf);
  // The other reductions that reason by the cost would solve the whole
  // problem first.
  ZLMI_presolve pre;
  ZLMI_presolve_create(ZLMI_settings{}, &pre);
  for (int32_t k : {ZLMI_PRESOLVETYPE_VAR_DUAL_FIXING, ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION,
                    ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS,
                    ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION})
    ZLMI_presolve_setenabled(&pre, k, false);
  const ZLMI_prob p = toprob(d);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
  expectkeepsoptimum(p, res, enumerate(p));
  ASSERT_FALSE(res.infeasible);
  EXPECT_LE(res.reduced.ub[x], 2.0);
  EXPECT_LE(res.reduced.ub[z], 1.0);
  EXPECT_GE(res.stats[ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND], 2);
  // Switched off, the boxes stay.
  ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND, false);
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
  EXPECT_EQ(res.reduced.ub[x], 100.0);
  EXPECT_EQ(res.reduced.ub[z], 100.0);
}

// min x1 - x0 over x0 + x1 <= 10 and x1 + x2 >= 3 (x0 in [0, 100], x1 >= 0
// continuous, x2 binary). From the last column to the first: x2 may rise to
// 1; then x1 needs no more than 2, and then x0 no less than 8. Each step
// reads the row activities as the step before left them: x0's bound needs
// the largest activity of the first row with x1 <= 2 in it.
Dense chainedbounds()
{
  Dense d;
  d.addvar(-1, 0, 100, false);
  d.addvar(1, 0, inf, false);
  d.addvar(0, 0, 1, true);
  d.addrow({1, 1, 0}, -inf, 10);
  d.addrow({0, 1, 1}, 3, inf);
  return d;
}

TEST(MioPresolveVarPass, CostDrivenBoundsSeeTheBoundsMovedBefore)
{
  const ZLMI_prob p = toprob(chainedbounds());
  const ZLMI_presolve_result res = reducewithonly(p, ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND);
  ASSERT_FALSE(res.infeasible);
  EXPECT_EQ(res.reduced.lb[2], 1.0);
  EXPECT_EQ(res.reduced.ub[1], 2.0);
  EXPECT_EQ(res.reduced.lb[0], 8.0);
  EXPECT_EQ(res.reduced.ub[0], 100.0);
}

TEST(MioPresolveVarPass, GeneralIntegerCoefficientsTighten)
{
  // 3x + y <= 6 over x, y in [0, 2] is 2x + y <= 4 on the integers: at
  // x = 2 both ask y <= 0, below that neither row binds.
  Dense d;
  d.addvar(-1, 0, 2, true);
  d.addvar(-1, 0, 2, true);
  d.addrow({3, 1}, -inf, 6);
  d.addrow({1, -1}, -1, 1);  // keeps the columns from dominating each other
  ZLMI_presolve pre;
  ZLMI_presolve_create(ZLMI_settings{}, &pre);
  ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND, false);
  const ZLMI_prob p = toprob(d);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
  expectkeepsoptimum(p, res, enumerate(p));
  ASSERT_FALSE(res.infeasible);
  EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING], 1);
  ASSERT_GE(res.reduced.numcon, 1);
  EXPECT_EQ(res.reduced.rowval[0], 2.0);
  EXPECT_EQ(res.reduced.rup[0], 4.0);
}

TEST(MioPresolveVarPass, RangedRowsTightenTheirIntegers)
{
  // 1 <= 3x + y + z <= 4 over binaries is 1 <= x + y + z <= 2: at x = 1
  // both ask y + z <= 1, at x = 0 both y + z >= 1. With a negative
  // coefficient, -1 <= -3x + y + z <= 2 becomes 0 <= -2x + y + z <= 2.
  // With x in [0, 2], 1 <= 3x + y + z <= 7 is 1 <= x + y + z <= 3 (at
  // x = 2 both ask y + z <= 1, at x = 0 both y + z >= 1), and
  // -5 <= -3x + y + z <= 2 is -1 <= -x + y + z <= 2.
  struct rangedcase {
    double a, lo, up, xub, wanta, wantlo, wantup;
  };
  for (const rangedcase &c :
       {rangedcase{3, 1, 4, 1, 1, 1, 2}, rangedcase{-3, -1, 2, 1, -2, 0, 2},
        rangedcase{3, 1, 7, 2, 1, 1, 3}, rangedcase{-3, -5, 2, 2, -1, -1, 2}}) {
    SCOPED_TRACE(c.a);
    SCOPED_TRACE(c.xub);
    Dense d;
    d.addvar(-1, 0, c.xub, true);
    d.addvar(-2, 0, 1, true);
    d.addvar(-3, 0, 1, true);
    d.addrow({c.a, 1, 1}, c.lo, c.up);
    d.addrow({1, 1, -1}, -1, 1);
    // The coefficient tightening alone: the others would solve the problem.
    const ZLMI_prob p = toprob(d);
    const ZLMI_presolve_result res = reducewithonly(p, ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING);
    expectkeepsoptimum(p, res, enumerate(p));
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING], 1);
    ASSERT_EQ(res.reduced.numcon, 2);
    EXPECT_EQ(res.reduced.rowval[0], c.wanta);
    EXPECT_EQ(res.reduced.rlo[0], c.wantlo);
    EXPECT_EQ(res.reduced.rup[0], c.wantup);
  }
}

// Random ranged rows over general integers, with the coefficient
// tightening alone: the integer points stay exactly the same.
TEST(MioPresolveVarPass, RangedRowsKeepTheirIntegerPoints)
{
  std::mt19937 rng(83);
  std::uniform_int_distribution<int> coef(-4, 4), box(-1, 2), side(-6, 6), width(1, 5);
  int64_t fired = 0;
  for (int t = 0; t < 2000; ++t) {
    SCOPED_TRACE(t);
    Dense d;
    for (int j = 0; j < 3; ++j) {
      const int l = box(rng);
      d.addvar(coef(rng), l, l + 1 + static_cast<int>(rng() % 3), true);
    }
    for (int r = 0; r < 2; ++r) {
      const double lo = side(rng);
      d.addrow({static_cast<double>(coef(rng)), static_cast<double>(coef(rng)),
                static_cast<double>(coef(rng))},
               lo, lo + width(rng));
    }
    const ZLMI_prob p = toprob(d);
    const ZLMI_presolve_result res = reducewithonly(p, ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING);
    const Enumerated orig = enumerate(p);
    expectkeepsoptimum(p, res, orig);
    if (res.infeasible) continue;
    fired += res.stats[ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING];
    EXPECT_EQ(enumerate(res.reduced).solutions.size(), orig.solutions.size());
  }
  EXPECT_GT(fired, 30);
}

TEST(MioPresolveVarPass, RangedRowWithoutIntegerPointsStaysInfeasible)
{
  // 1 <= -2x + 3y <= 2 with x fixed at 0 and y binary has no point; the
  // tightening of y would cross the sides, and the presolve must not lose
  // the row on the way (a cost on y invites the dual reductions).
  Dense d;
  d.addvar(0, 0, 0, true);
  d.addvar(-3, 0, 1, true);
  d.addrow({-2, 3}, 1, 2);
  const ZLMI_prob p = toprob(d);
  const Enumerated orig = enumerate(p);
  ASSERT_FALSE(orig.feasible);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res);
  expectkeepsoptimum(p, res, orig);
}

TEST(MioPresolveVarPass, ColumnSingletonLeavesItsBoundsInTheRow)
{
  // x + y + 2z = 4, z in [0, 1] only here: z goes, and the row becomes
  // 2 <= x + y <= 4. With z in [-5, 5] the equation implies z's bounds,
  // and the column pass drops the row with z instead. Moved out to
  // x + y + 2z = 54000004.04, z <= 27000002 is implied only to a relative
  // 1e-9 (z reaches 27000002.02): that is too far for the column pass,
  // and the row keeps the bound.
  const struct {
    double zlo, zup, side;
    bool aggregated;
  } cases[] = {
      {0.0, 1.0, 4.0, true}, {-5.0, 5.0, 4.0, false}, {0.0, 27000002.0, 54000004.04, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.zup);
    Dense d;
    d.addvar(-1, 0, 3, true);
    d.addvar(-2, 0, 3, true);
    const int32_t z = d.addvar(0.5, c.zlo, c.zup, false);
    d.addrow({1, 1, 2}, c.side, c.side);
    d.addrow({1, -1, 0}, -2, 2);
    const ZLMI_presolve_result res = reduced(d);
    ASSERT_FALSE(res.infeasible);
    ASSERT_FALSE(res.stack.empty());
    EXPECT_EQ(res.stack[0].j, z);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION], c.aggregated ? 1 : 0);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE], c.aggregated ? 0 : 1);
  }
}

TEST(MioPresolveVarPass, EquationsParallelApartFromTheirSingletons)
{
  // x + y + 2r = 4 and 2x + 2y + 3q = 5 with r in [0, 1], q in [-1, 1]
  // continuous: r = 0.75 + 0.75 q, so q >= -1 keeps r >= 0 and q <= 1/3
  // keeps r <= 1; the first row becomes x + y + 1.5q = 2.5 and the second
  // goes. (The aggregation of column singletons would take r and q out
  // one by one first, and q would then be put on a grid.)
  Dense d;
  d.addvar(-1, 0, 3, true);
  d.addvar(-2, 0, 3, true);
  const int32_t r = d.addvar(1, 0, 1, false);
  const int32_t q = d.addvar(-1, -1, 1, false);
  d.addrow({1, 1, 2, 0}, 4, 4);
  d.addrow({2, 2, 0, 3}, 5, 5);
  ZLMI_presolve pre;
  ZLMI_presolve_create(ZLMI_settings{}, &pre);
  ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION, false);
  ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE, false);
  ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND, false);
  ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_CON_IMPL_INT_VAR_DETECTION, false);
  ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS, false);
  const ZLMI_prob p = toprob(d);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
  expectkeepsoptimum(p, res, enumerate(p));
  ASSERT_FALSE(res.infeasible);
  EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_PAIRWISE_CON_LINEAR_DEPENDENCY_DETECTION], 1);
  ASSERT_EQ(res.stack.size(), 1u);
  EXPECT_EQ(res.stack[0].j, r);
  EXPECT_NEAR(res.reduced.ub[q], 1.0 / 3, 1e-9);
  EXPECT_EQ(res.reduced.lb[q], -1.0);
}

// x + y + v = 3 and x - y + v <= 5 with x in [-10, 10]: the equation
// keeps x within [0, 4], and substituting x through it cancels v in the
// other row, which becomes -2y <= 2. Solved through the task, with and
// without presolve, the optimum is min x - y + 0.5 v = -1.5.
Dense freecolumn()
{
  Dense d;
  d.addvar(1, -10, 10, false);
  d.addvar(-1, 0, 2, true);
  d.addvar(0.5, -1, 1, false);
  d.addrow({1, 1, 1}, 3, 3);
  d.addrow({1, -1, 1}, -inf, 5);
  return d;
}

TEST(MioPresolveVarPass, ImpliedFreeColumnGoesThroughItsEquation)
{
  const ZLMI_prob p = toprob(freecolumn());
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res);
  ASSERT_FALSE(res.infeasible);
  EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE], 1);
  ASSERT_FALSE(res.stack.empty());
  EXPECT_EQ(res.stack[0].j, 0);
  std::vector<double> x{0, 2, 1};
  ZLMI_presolve_expand(res.stack, x.data());
  EXPECT_NEAR(x[0], 0.0, 1e-12);
  EXPECT_LE(ZLMI_prob_maxviol(p, x.data()), 1e-12);
}

using MioPresolveVarPassTask = presolvecase::TaskFixture;

TEST_F(MioPresolveVarPassTask, ImpliedFreeColumnSolvesAlike)
{
  solvedlike(freecolumn(), ZLM_OBJECTIVE_SENSE_MINIMIZE, true, -1.5);
}

// max z over a - 10z = 0, a + b = 10 and b + w <= 20 (a, b in [0, 10] and
// w in [0, 1] continuous, z integer in [0, 2]): a is implied free and goes
// through the first equation, which turns the second into b + 10z = 10.
// That row no longer implies b >= 0, so b must keep its bounds: judged by
// the row as it was before a left, b would go too and z = 2, b = -10 would
// pass for a solution (the optimum is z = 1).
Dense chainedfree()
{
  Dense d;
  d.addvar(0, 0, 10, false);
  d.addvar(0, 0, 10, false);
  d.addvar(-1, 0, 2, true);
  d.addvar(0, 0, 1, false);
  d.addrow({1, 0, -10, 0}, 0, 0);
  d.addrow({1, 1, 0, 0}, 10, 10);
  d.addrow({0, 1, 0, 1}, -inf, 20);
  return d;
}

TEST(MioPresolveVarPass, ImpliedFreeColumnSeesTheRowsAnEarlierOneChanged)
{
  const ZLMI_prob p = toprob(chainedfree());
  const ZLMI_presolve_result res = reducewithonly(p, ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE);
  ASSERT_FALSE(res.infeasible);
  EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE], 1);
  ASSERT_EQ(res.stack.size(), 1u);
  EXPECT_EQ(res.stack[0].j, 0);
  ASSERT_EQ(res.reduced.numvar, 4);
  EXPECT_EQ(res.reduced.lb[1], 0.0);
  EXPECT_EQ(res.reduced.ub[1], 10.0);
  // z = 1, b = 0 in the reduced problem expands to a = 10.
  std::vector<double> x{0, 0, 1, 0};
  ZLMI_presolve_expand(res.stack, x.data());
  EXPECT_NEAR(x[0], 10.0, 1e-12);
  EXPECT_LE(ZLMI_prob_maxviol(p, x.data()), 1e-12);
}

TEST_F(MioPresolveVarPassTask, ChainedImpliedFreeColumnsSolveAlike)
{
  solvedlike(chainedfree(), ZLM_OBJECTIVE_SENSE_MINIMIZE, true, -1.0);
}

TEST_F(MioPresolveVarPassTask, ChainedCostDrivenBoundsSolveAlike)
{
  solvedlike(chainedbounds(), ZLM_OBJECTIVE_SENSE_MINIMIZE, true, -6.0);
}

// Problems made for these reductions: general integers in one-sided rows
// with room above their sides, continuous columns that are singletons of
// equations with boxes the equation does not imply, and continuous columns
// in inequalities with integers only, with costs of every sign.
Dense varpassproblem(std::mt19937 &rng)
{
  std::uniform_int_distribution<int> coef(-4, 4), pick(0, 9);
  Dense d;
  std::vector<double> x0;
  const int nint = 2 + static_cast<int>(rng() % 3);
  for (int j = 0; j < nint; ++j) {
    const double l = -1.0 * (pick(rng) % 2), u = 1 + pick(rng) % 3;
    d.addvar(coef(rng), l, u, true);
    x0.push_back(l + static_cast<double>(rng() % static_cast<unsigned>(u - l + 1)));
  }
  auto at0 = [&](const std::vector<double> &a) {
    double v = 0;
    for (size_t j = 0; j < a.size() && j < x0.size(); ++j) v += a[j] * x0[j];
    return v;
  };
  const int nrows = 1 + static_cast<int>(rng() % 3);
  for (int r = 0; r < nrows; ++r) {
    std::vector<double> a(d.c.size(), 0.0);
    for (int j = 0; j < nint; ++j)
      if (pick(rng) < 6) a[j] = coef(rng);
    const double v = at0(a) + pick(rng) % 3;
    if (pick(rng) < 2)
      d.addrow(a, at0(a), at0(a));
    else if (pick(rng) < 3)
      d.addrow(a, at0(a) - pick(rng) % 3, v);
    else if (pick(rng) < 5)
      d.addrow(a, -inf, v);
    else
      d.addrow(a, at0(a) - pick(rng) % 3, inf);
  }
  const int ncont = 1 + static_cast<int>(rng() % 2);
  for (int k = 0; k < ncont; ++k) {
    const double lo = -1.0 * (pick(rng) % 3), up = 0.5 * (pick(rng) % 5);
    const int32_t jc = d.addvar(0.5 * coef(rng), lo, up + 20 * (pick(rng) % 2), false);
    std::vector<double> a(d.c.size(), 0.0);
    for (int j = 0; j < nint; ++j)
      if (pick(rng) < 5) a[j] = coef(rng);
    a[jc] = pick(rng) < 5 ? 1.0 : -2.0;
    if (pick(rng) < 5) {  // a singleton of an equation, or in a row with integers besides
      const double b = at0(a) + a[jc] * lo;
      d.addrow(a, b, b);
      if (pick(rng) < 3) {
        std::vector<double> e(d.c.size(), 0.0);
        e[rng() % static_cast<unsigned>(nint)] = coef(rng);
        e[jc] = coef(rng);
        d.addrow(e, -inf, at0(e) + e[jc] * lo + pick(rng) % 3);
      }
    } else {  // in inequalities with integers only
      d.addrow(a, -inf, at0(a) + a[jc] * lo + pick(rng) % 2);
      if (pick(rng) < 5) {
        std::vector<double> e(d.c.size(), 0.0);
        e[rng() % static_cast<unsigned>(nint)] = coef(rng);
        e[jc] = 1.0;
        d.addrow(e, at0(e) + lo - 1, inf);
      }
    }
    x0.push_back(lo);
  }
  return d;
}

TEST(MioPresolveVarPass, RandomProblemsKeepTheOptimum)
{
  std::mt19937 rng(83);
  std::array<int64_t, ZLMI_PRESOLVETYPE_NUM> kinds{};
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    const ZLMI_prob p = toprob(varpassproblem(rng));
    const Enumerated orig = enumerate(p);
    ASSERT_TRUE(orig.determined);
    // With the queue of modified rows and with the sweep of every row.
    for (bool queue : {true, false}) {
      SCOPED_TRACE(queue);
      ZLMI_presolve pre;
      ZLMI_presolve_create(ZLMI_settings{}, &pre);
      pre.queuerows = queue;
      ZLMI_presolve_result res;
      ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, std::numeric_limits<double>::infinity(), &pre);
      for (int32_t k = 0; k < ZLMI_PRESOLVETYPE_NUM; ++k) kinds[k] += res.stats[k];
      if (res.infeasible) {
        ASSERT_FALSE(orig.feasible);
        continue;
      }
      // Implied integers are enumerated as the continuous variables they
      // were (their boxes may be unbounded).
      ZLMI_prob r = res.reduced;
      r.isint = p.isint;
      ZLMI_presolve_result asif = res;
      asif.reduced = r;
      expectkeepsoptimum(p, asif, orig);
    }
  }
  for (int32_t k :
       {ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND, ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING,
        ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION, ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE})
    EXPECT_GT(kinds[k], 50) << ZLMI_presolvetype_name(k);
}

}  // namespace

namespace {

// The same problems solved through the task, with presolve on and off:
// the optimum of the enumeration, the solution judged by the checker on
// the task's own rows.
TEST_F(MioPresolveVarPassTask, RandomProblemsSolveToTheEnumeratedOptimum)
{
  std::mt19937 rng(89);
  int32_t solved = 0;
  for (int t = 0; t < 60; ++t) {
    SCOPED_TRACE(t);
    const Dense d = varpassproblem(rng);
    const Enumerated e = enumerate(toprob(d));
    ASSERT_TRUE(e.determined);
    solvedlike(d, ZLM_OBJECTIVE_SENSE_MINIMIZE, e.feasible, e.best);
    solved += e.feasible;
  }
  EXPECT_GT(solved, 20);
}

}  // namespace
