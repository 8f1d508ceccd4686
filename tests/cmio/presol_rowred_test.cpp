// Row reductions of the mixed-integer presolve that replace variables: the
// diophantine reduction of a two-variable integer equation (both variables
// become one integer parameter) and the dual aggregation of a two-entry
// inequality (a variable pushed against its one blocking row is expressed
// by the other). Each case compares the reduced problem's integer points
// with the original's by enumeration and takes every reduced solution back
// through the postsolve; random problems built around such rows are solved
// through the public interface with presolve on and off and judged by the
// shared checker on the original problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presol_dioph.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

using namespace presolvecase;

// Presolves d and checks that the reduced problem has the original's
// optimum and that each of its solutions expands into a solution of the
// original with the same objective. The result for further checks.
ZLMI_presolve_result presolvesame(const Dense &d, ZLMI_presolve *pre = nullptr)
{
  const ZLMI_prob p = toprob(d);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, pre);
  const Enumerated orig = enumerate(p);
  EXPECT_TRUE(orig.determined);
  expectkeepsoptimum(p, res, orig);
  return res;
}

TEST(MioPresolveRowReductions, IntegerArithmetic)
{
  EXPECT_EQ(ZLMI_gcd64(0, -6), 6u);
  EXPECT_EQ(ZLMI_gcd64(-12, 0), 12u);
  EXPECT_EQ(ZLMI_gcd64(48, -180), 12u);
  EXPECT_EQ(ZLMI_gcd64(17, 5), 1u);
  int64_t v = 0;
  EXPECT_TRUE(ZLMI_toint64(-7.0, &v));
  EXPECT_EQ(v, -7);
  EXPECT_FALSE(ZLMI_toint64(2.5, &v));
  EXPECT_FALSE(ZLMI_toint64(1e19, &v));
  EXPECT_FALSE(ZLMI_toint64(std::nan(""), &v));
  struct euclid {
    int64_t a, b, c;
  };
  for (const euclid e :
       {euclid{3, 5, 7}, euclid{-3, 5, 7}, euclid{7, -4, -9}, euclid{1000003, 999983, 1}}) {
    int64_t p = 0, q = 0;
    ASSERT_TRUE(ZLMI_exteuclid(e.a, e.b, e.c, &p, &q));
    EXPECT_EQ(e.a * p + e.b * q, e.c);
    EXPECT_GE(p, 0);
    EXPECT_LT(p, std::abs(e.b));
  }
}

TEST(MioPresolveRowReductions, SidesRoundToTheRealCommonDivisor)
{
  struct sidecase {
    const char *what;
    double a, b;  // a x + b y <= up, x and y integer in [0, 9]
    double up;
    double want;  // the side after the presolve
  };
  const std::vector<sidecase> cases = {
      {"integral coefficients", 2, 4, 7, 6},
      {"halves", 0.5, 1.5, 2.2, 2.0},
      {"thirds", 2.0 / 3, 4.0 / 3, 3.1, 8.0 / 3},
      {"tenths", 0.3, 0.7, 2.05, 2.0},
      {"already a multiple", 0.5, 1.5, 2.0, 2.0},
      {"a continuous-like coefficient stays", 0.5, 0.123456789, 2.2, 2.2},
  };
  int kept = 0;
  for (const sidecase &c : cases) {
    SCOPED_TRACE(c.what);
    // max x + y with the row and its mirror b x + a y <= 2 want: neither
    // column dominates the other.
    Dense d;
    d.addvar(-1, 0, 9, true);
    d.addvar(-1, 0, 9, true);
    d.addrow({c.a, c.b}, -inf, c.up);
    d.addrow({c.b, c.a}, -inf, 2 * c.want);
    // The coefficient tightening of general integers would rewrite the row
    // whose side is read here.
    ZLMI_presolve pre;
    ZLMI_presolve_create(ZLMI_settings{}, &pre);
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING, false);
    const ZLMI_presolve_result res = presolvesame(d, &pre);
    ASSERT_FALSE(res.infeasible);
    const bool rounded = c.want != c.up;
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING_GCD] +
                      res.stats[ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING] >
                  0,
              rounded);
    // Later reductions may remove the row (a dominated column fixed).
    if (res.reduced.numcon == 0) continue;
    EXPECT_NEAR(res.reduced.rup[0], c.want, 1e-12);
    ++kept;
  }
  EXPECT_GE(kept, 4);
}

// The divisor test on the rows of integers once their fixed columns are
// in the sides: an equation whose side no multiple of the coefficients'
// divisor meets, or a range that holds none, has no integer point, which
// the presolve proves without the branching that would never end on the
// unbounded variables. Rational coefficients are scaled to integers
// first. Rows with points keep the optimum of the enumeration where the
// bounds are finite.
TEST(MioPresolveRowReductions, RowsOfIntegersWithoutAMultipleAreInfeasible)
{
  struct gcdcase {
    const char *what;
    std::vector<double> a;  // x0 fixed at 1, x1 and x2 integer (x3 when given)
    double lo, up;
    double ub;  // upper bound of x1 and x2 (lower bound -3)
    bool cont;  // x3 continuous in [-4, 4]
    bool infeasible;
  };
  const std::vector<gcdcase> cases = {
      {"equation, 7 does not divide -8", {2, 7, -7}, -6, -6, inf, false, true},
      {"equation, 7 divides -7", {2, 7, -7}, -5, -5, inf, false, false},
      {"bounded equation, 7 divides -7", {2, 7, -7}, -5, -5, 3, false, false},
      {"bounded equation, 7 does not divide -8", {2, 7, -7}, -6, -6, 3, false, true},
      {"range without a multiple of 3", {4, 3, 6}, 5, 6, inf, false, true},
      {"range that rounds to one multiple", {4, 3, 6}, 5, 8, 3, false, false},
      {"halves: x1 + 3 x2 = 1.5", {0.25, 0.5, 1.5}, 1, 1, inf, false, true},
      {"thirds: x1 + 2 x2 = 1.5", {1, 2.0 / 3, 4.0 / 3}, 2, 2, inf, false, true},
      {"thirds with a point", {1, 2.0 / 3, 4.0 / 3}, 3, 3, 3, false, false},
      {"negative side, range", {-3, 5, 10}, -1, 1, inf, false, true},
      {"a continuous column takes the rest", {2, 7, -7, 0.5}, -6, -6, 3, true, false},
  };
  for (const gcdcase &c : cases) {
    SCOPED_TRACE(c.what);
    Dense d;
    d.addvar(1, 1, 1, true);
    d.addvar(1, -3, c.ub, true);
    d.addvar(1, -3, c.ub, true);
    if (c.cont) d.addvar(0, -4, 4, false);
    d.addrow(c.a, c.lo, c.up);
    if (std::isfinite(c.ub)) {
      EXPECT_EQ(presolvesame(d).infeasible, c.infeasible);
      continue;
    }
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(d), ZLMI_settings{}, &res, inf);
    EXPECT_EQ(res.infeasible, c.infeasible);
  }
}

TEST(MioPresolveRowReductions, DiophantineEquationBecomesOneInteger)
{
  struct diocase {
    const char *what;
    double au, aw, b;
    double lo, up;  // box of both variables
    int64_t reductions;
    bool infeasible;
  };
  const std::vector<diocase> cases = {
      {"3x + 5y = 7", 3, 5, 7, -6, 6, 1, false},
      {"divisor 2 taken out", 4, 6, 10, -6, 6, 1, false},
      {"negative coefficient", 3, -7, 2, -8, 8, 1, false},
      {"divisible: an aggregation", 1, 2, 4, -6, 6, 0, false},
      {"no integer point", 2, 4, 7, -6, 6, 0, true},
      {"points outside the box", 3, 5, 7, 0, 1, 1, true},
  };
  for (const diocase &c : cases) {
    SCOPED_TRACE(c.what);
    // min x - 2y + z with the equation, z integer in x + y + z <= 6 and a
    // continuous u = x + 0.5 y closing a second equation.
    Dense d;
    d.addvar(1, c.lo, c.up, true);
    d.addvar(-2, c.lo, c.up, true);
    d.addvar(1, -3, 3, true);
    d.addvar(0.5, -inf, inf, false);
    d.addrow({c.au, c.aw}, c.b, c.b);
    d.addrow({1, 1, 1}, -inf, 6);
    d.addrow({1, 0.5, 0, -1}, 0, 0);
    const ZLMI_presolve_result res = presolvesame(d);
    EXPECT_EQ(res.infeasible, c.infeasible);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION], c.reductions);
    if (c.reductions == 0 || res.infeasible) continue;
    // Both variables leave x's column as its parameter; the equation goes.
    EXPECT_EQ(res.reduced.lb[1], res.reduced.ub[1]);
    EXPECT_TRUE(res.reduced.isint[0]);
    EXPECT_LT(res.reduced.numcon, 3);
  }
}

TEST(MioPresolveRowReductions, DualAggregationMakesTheRowTight)
{
  struct dualcase {
    const char *what;
    double cx;        // x's cost
    double xlo, xup;  // x's box
    double a;         // x's coefficient in x + ... <= 4
    bool secondlock;  // x also in a row that blocks its increase
    int64_t reductions;
  };
  // min cx x + y with a x + y <= 4 (y integer in [0, 3], y >= 1 by a second
  // row with z); x integer.
  const std::vector<dualcase> cases = {
      {"pushed up, box absorbs y", -1, 0, 10, 1, false, 1},
      {"indifferent cost", 0, 0, 10, 1, false, 1},
      {"cost against the row", 1, 0, 10, 1, false, 0},
      {"second blocking row", -1, 0, 10, 1, true, 0},
      {"box too short to reach the side", -1, 0, 2, 1, false, 0},
      {"coefficient 2 breaks integrality", -1, 0, 10, 2, false, 0},
      {"negative coefficient, pushed down", 1, -10, 0, -1, false, 1},
  };
  for (const dualcase &c : cases) {
    SCOPED_TRACE(c.what);
    Dense d;
    d.addvar(c.cx, c.xlo, c.xup, true);
    d.addvar(1, 0, 3, true);
    d.addvar(-1, 0, 2, true);
    d.addrow({c.a, 1}, -inf, 4);
    d.addrow({0, 1, -1}, -1, 1);
    if (c.secondlock) d.addrow({c.a, 0, 1}, -inf, 5);
    // Once x has gone, y and z have parallel columns of opposite sign with
    // opposite costs: their dual fixing would take the row away first.
    ZLMI_presolve pre;
    ZLMI_presolve_create(ZLMI_settings{}, &pre);
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_PAIRWISE_VAR_LINEAR_DEPENDENCY_DETECTION,
                             false);
    // The cost-driven bound tightening and the dominated columns would
    // reshape x's box first.
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND, false);
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS, false);
    const ZLMI_presolve_result res = presolvesame(d, &pre);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION], c.reductions);
  }
}

TEST(MioPresolveRowReductions, EquationOnOneBinary)
{
  struct binarycase {
    const char *what;
    std::vector<double> a;  // over x1, x2 (binary), y in [0, 2], P binary
    double b;
    bool fires;
  };
  const std::vector<binarycase> cases = {
      {"x1 + x2 + 2P = 2", {1, 1, 0, 2}, 2, true},
      {"y + x1 + 3P = 3", {1, 0, 1, 3}, 3, true},
      {"opposite signs: y - x1 - 3P = -1", {-1, 0, 1, -3}, -1, true},
      {"side off the midpoint", {1, 1, 0, 2}, 1, false},
      {"P short of half the range", {1, 1, 1, 2}, 3, false},
  };
  for (const binarycase &c : cases) {
    SCOPED_TRACE(c.what);
    // min x1 - x2 + y - P, with P also in x2 + P <= 1.5 (P's lock the
    // other way).
    Dense d;
    d.addvar(1, 0, 1, true);
    d.addvar(-1, 0, 1, true);
    d.addvar(1, 0, c.a[2] != 0.0 ? 2 : 0, false);  // fixed where no equation holds it
    d.addvar(-1, 0, 1, true);
    d.addrow(c.a, c.b, c.b);
    d.addrow({0, 1, 0, 1}, -inf, 1.5);
    // y, a column singleton of the equation, would otherwise be aggregated
    // out of it first.
    ZLMI_presolve pre;
    ZLMI_presolve_create(ZLMI_settings{}, &pre);
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION, false);
    const ZLMI_presolve_result res = presolvesame(d, &pre);
    // Where it does not fire on the row as given, other reductions may
    // still bring the row into a form where it does.
    if (c.fires) EXPECT_GT(res.stats[ZLMI_PRESOLVETYPE_CON_PROBING], 0);
  }
}

// Problems around a planted integer point: equations of two integers with
// coprime non-unit coefficients, two-entry inequalities, a longer row, and
// continuous variables that close equations, some of them also in one
// two-entry inequality.
Dense reductionproblem(std::mt19937 &rng)
{
  std::uniform_int_distribution<int> pick(0, 9), small(-3, 3);
  const std::vector<double> coefs{2, 3, 5, -2, -3, 4, 7};
  Dense d;
  std::vector<double> x0;
  const int nint = 3 + static_cast<int>(rng() % 2);
  for (int j = 0; j < nint; ++j) {
    const double l = pick(rng) < 4 ? 0 : -2, u = pick(rng) < 4 ? 1 : 3;
    d.addvar(small(rng), l, u, true);
    x0.push_back(l + static_cast<double>(rng() % static_cast<unsigned>(u - l + 1)));
  }
  auto at0 = [&](const std::vector<double> &a) {
    double v = 0;
    for (size_t j = 0; j < a.size() && j < x0.size(); ++j) v += a[j] * x0[j];
    return v;
  };
  auto pair = [&]() {
    std::vector<double> a(static_cast<size_t>(nint), 0.0);
    const auto j = rng() % static_cast<unsigned>(nint);
    const auto k = (j + 1 + rng() % static_cast<unsigned>(nint - 1)) % static_cast<unsigned>(nint);
    a[j] = coefs[rng() % coefs.size()];
    a[k] = coefs[rng() % coefs.size()];
    return a;
  };
  for (int r = 1 + static_cast<int>(rng() % 2); r > 0; --r) {
    const std::vector<double> a = pair();
    d.addrow(a, at0(a), at0(a));
  }
  for (int r = 1 + static_cast<int>(rng() % 2); r > 0; --r) {
    std::vector<double> a = pair();
    for (double &v : a)
      if (v != 0.0 && pick(rng) < 5) v = v > 0 ? 1 : -1;
    const double slack = pick(rng) % 3;
    if (pick(rng) < 5)
      d.addrow(a, -inf, at0(a) + slack);
    else
      d.addrow(a, at0(a) - slack, inf);
  }
  std::vector<double> a(static_cast<size_t>(nint), 0.0);
  for (double &v : a) v = small(rng);
  d.addrow(a, -inf, at0(a) + pick(rng) % 2);
  for (int k = static_cast<int>(rng() % 3); k > 0; --k) {  // x_c closes an equation
    std::vector<double> e(static_cast<size_t>(nint), 0.0);
    e[rng() % static_cast<unsigned>(nint)] = small(rng);
    e[rng() % static_cast<unsigned>(nint)] = 2 * small(rng);
    const int32_t jc = d.addvar(0.5 * small(rng), -20, 20, false);
    e.resize(d.c.size(), 0.0);
    const double coefs_c[] = {1.0, -2.0, 4.0};
    e[jc] = coefs_c[rng() % 3];
    const double v = 0.5 * small(rng);
    d.addrow(e, at0(e) + e[jc] * v, at0(e) + e[jc] * v);
    if (pick(rng) < 5) {  // x_c also in an inequality with an integer
      std::vector<double> f(d.c.size(), 0.0);
      const auto j = rng() % static_cast<unsigned>(nint);
      f[j] = small(rng);
      f[jc] = 1.0;
      d.addrow(f, -inf, f[j] * x0[j] + v + pick(rng) % 2);
    }
  }
  d.cfix = -0.5;
  return d;
}

TEST(MioPresolveRowReductions, RandomProblemsKeepTheOptimum)
{
  std::mt19937 rng(29);
  std::array<int64_t, ZLMI_PRESOLVETYPE_NUM> kinds{};
  // Continuous variables put on a grid y = L t + G (a record that keeps
  // its column, on a column that was continuous), and those that became
  // integers themselves.
  int32_t grids = 0, integers = 0;
  // A continuous column singleton of an equation would mostly be
  // aggregated out of it before it could be put on a grid.
  ZLMI_presolve nomulti;
  ZLMI_presolve_create(ZLMI_settings{}, &nomulti);
  ZLMI_presolve_setenabled(&nomulti, ZLMI_PRESOLVETYPE_CON_MULTI_AGGREGATION, false);
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    const Dense d = reductionproblem(rng);
    presolvesame(d);
    const ZLMI_presolve_result res = presolvesame(d, &nomulti);
    for (int32_t k = 0; k < ZLMI_PRESOLVETYPE_NUM; ++k) kinds[k] += res.stats[k];
    if (res.infeasible) continue;
    std::vector<char> grid(d.c.size(), 0);
    for (const ZLMI_presolve_record &r : res.stack)
      if (!d.isint[r.j] && std::find(r.ind.begin(), r.ind.end(), r.j) != r.ind.end()) {
        EXPECT_TRUE(res.reduced.isint[r.j]);
        grid[r.j] = 1;
        ++grids;
      }
    for (size_t j = 0; j < d.c.size(); ++j)
      integers += !d.isint[j] && res.reduced.isint[j] && !grid[j];
  }
  EXPECT_GT(kinds[ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION], 300);
  EXPECT_GT(kinds[ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION], 100);
  EXPECT_GT(grids, 20);
  EXPECT_GT(integers, 0);
}

// The objective row propagated against the value of a known solution: the
// optimum stays when the cutoff is at or above it; below it the bounds may
// prove that no solution is left (the rows are not changed, so reduced
// points worse than the cutoff may remain). Off by default.
TEST(MioPresolveRowReductions, ObjectiveCutoffKeepsTheBetterSolutions)
{
  std::mt19937 rng(37);
  ZLMI_settings on;
  on.presolveobjprop = true;
  EXPECT_FALSE(ZLMI_settings{}.presolveobjprop);
  int64_t tightened[2] = {0, 0};
  int32_t cut = 0;
  for (int t = 0; t < 1500; ++t) {
    SCOPED_TRACE(t);
    const Dense d = reductionproblem(rng);
    const ZLMI_prob p = toprob(d);
    const Enumerated orig = enumerate(p);
    if (!orig.feasible) continue;
    // The value of some solution, and one below the optimum.
    const double known = ZLMI_prob_linobj(p, orig.solutions[rng() % orig.solutions.size()].data());
    for (const bool below : {false, true}) {
      const double cutoff = below ? orig.best - 0.25 : known;
      ZLMI_presolve_result res[2];
      ZLMI_presolve_reduce(p, ZLMI_settings{}, &res[0], cutoff);
      ZLMI_presolve_reduce(p, on, &res[1], cutoff);
      for (int k = 0; k < 2; ++k)
        tightened[k] += res[k].stats[ZLMI_PRESOLVETYPE_VAR_FIXING] +
                        res[k].stats[ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION];
      ASSERT_FALSE(res[0].infeasible);
      const Enumerated red = res[1].infeasible ? Enumerated{} : enumerate(res[1].reduced);
      if (below) {
        if (red.feasible) EXPECT_GE(red.best, orig.best - 1e-9);
        cut += res[1].infeasible;
        continue;
      }
      ASSERT_FALSE(res[1].infeasible);
      ASSERT_TRUE(red.feasible);
      EXPECT_NEAR(red.best, orig.best, 1e-9);
      for (std::vector<double> x : red.solutions) {
        ZLMI_presolve_expand(res[1].stack, x.data());
        EXPECT_LE(ZLMI_prob_maxviol(p, x.data()), 1e-9);
      }
    }
  }
  EXPECT_GT(tightened[1], tightened[0]);
  EXPECT_GT(cut, 100);
}

using MioPresolveRowReductionsTask = TaskFixture;

// Solved through the public interface: the same status and optimum with
// presolve on and off, and the solution judged on the task's own rows.
TEST_F(MioPresolveRowReductionsTask, SolvedProblemsAreJudgedOnTheOriginal)
{
  std::mt19937 rng(31);
  int64_t fired = 0;
  for (int t = 0; t < 40; ++t) {
    SCOPED_TRACE(t);
    const Dense d = reductionproblem(rng);
    const Enumerated e = enumerate(toprob(d));
    ASSERT_TRUE(e.determined);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(d), ZLMI_settings{}, &res);
    fired += res.stats[ZLMI_PRESOLVETYPE_CON_DIOPHANTINE_REDUCTION] +
             res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION];
    solvedlike(d, ZLM_OBJECTIVE_SENSE_MINIMIZE, e.feasible, e.best);
  }
  EXPECT_GT(fired, 10);
}

// 2 x8 + 7 x9 - 7 x10 = -6 with x8 fixed at 1 and x9, x10 unbounded
// integers among other rows: the presolve proves it integer infeasible, and
// without presolve the propagation of the row does, on one thread or
// several (branching alone goes on without end).
TEST_F(MioPresolveRowReductionsTask, FixedColumnLeavesAnEquationWithoutIntegerPoints)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/gcd_stuck.mps";
  for (int32_t use : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF})
    for (int32_t threads : {1, 8}) {
      SCOPED_TRACE(testing::Message() << "presolve " << use << " threads " << threads);
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, use), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, 1000), 0);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      int32_t prosta = -1;
      ASSERT_EQ(ZLM_getprosta(task, ZLM_SOL_ITG, &prosta), 0);
      EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);
    }
}

// Rows of huge and tiny coefficients, whose points a tolerance relative to
// the side or to the divisor would misjudge: each keeps its optimum with
// presolve on. A side met by the largest activity within 1e-12 of its size
// but missed by 4e-6 is no redundant side; 1e6 x0 + 3e6 x2 + 1e6 x3 <= -1
// rounds to -1e6, not to 0; 3e6 x <= -6000002 is x <= -3; and the side of
// 1e-6 y in an equation, divided by that coefficient, leaves y a little off
// the value another row demands exactly; and x = y turns 3e6 x - 3e-6 y into
// 2999999.999997 x, whose divisor 1e6 holds only to a tolerance, so the
// side 3999999.999994 that x = 2, z = -1 meets stays unrounded.
TEST_F(MioPresolveRowReductionsTask, RowsOfHugeAndTinyCoefficientsKeepTheirPoints)
{
  struct scalecase {
    const char *what;
    std::vector<double> c, lb, ub;
    std::vector<char> isint;
    std::vector<std::vector<double>> rows;
    std::vector<double> rlo, rup;
    double best;
  } cases[] = {
      {"side within a relative slack",
       {-2, 0},
       {0, 0},
       {5, 3},
       {1, 1},
       {{2e-6, -2e6}},
       {-inf},
       {-3999999.999994},
       -10},
      {"divisor of a million",
       {-9, 0.5, -9, -18},
       {0, -4, -1, 0},
       {4, 0, 2, 3},
       {1, 1, 1, 1},
       {{1e6, 0, 3e6, 1e6}, {0, -1, 0, 0}, {1e6, 0, 3e6, 1e6}},
       {-inf, 2, -inf},
       {0, inf, -1},
       -29},
      {"singleton of a large coefficient",
       {5, 8, -4.5},
       {0, 0, -4},
       {1, 1, 1},
       {1, 1, 1},
       {{0, 0, 3e6}},
       {-inf},
       {-6000002},
       13.5},
      {"divisor found to a tolerance",
       {1, 2, -3, 2, 4},
       {1, -1, -1, -3, 0},
       {2, 3, 1, -2, 3},
       {1, 1, 1, 1, 1},
       {{3e6, -3e-6, 2e6, 0, 0}, {-7, 7, 0, 0, 0}},
       {3999999.9999940004, 0},
       {3999999.9999940004, 0},
       3},
      {"tiny coefficient of a continuous variable",
       {3, -1, 0.5},
       {1, -1, -4.5},
       {5, 0, 3.25},
       {1, 1, 0},
       {{2e6, -1e6, 1e-6}, {5, -4, 2}},
       {1999999.999999375, 3.75},
       {1999999.999999375, 3.75},
       2.6875},
  };
  for (const scalecase &k : cases) {
    SCOPED_TRACE(k.what);
    Dense d;
    for (size_t j = 0; j < k.c.size(); ++j) d.addvar(k.c[j], k.lb[j], k.ub[j], k.isint[j]);
    for (size_t i = 0; i < k.rows.size(); ++i) d.addrow(k.rows[i], k.rlo[i], k.rup[i]);
    solvedlike(d, ZLM_OBJECTIVE_SENSE_MINIMIZE, true, k.best);
  }
}

// Dual implied integers: y with coefficient +-1 in y + 2 x1 + 3 x2 <= 7
// (x1, x2 integer), its cost pushing it against that row, its only lock
// in that direction, becomes an integer; the optimum is the one of the
// solve without presolve, and the solution is judged on the task.
TEST_F(MioPresolveRowReductionsTask, DualImpliedIntegers)
{
  struct dualintcase {
    const char *what;
    double a, cy, yub;  // y's coefficient, cost and upper bound
    bool secondlock;    // y also in a row that blocks its increase
    bool detected;
  };
  const std::vector<dualintcase> cases = {
      {"pushed up", 1, -1, 3, false, true},
      {"indifferent", 1, 0, 3, false, true},
      {"bound not integral", 1, -1, 3.5, false, false},
      // The row's test refuses an infinite bound, but y = 7 - 2 x1 - 3 x2
      // at every optimum, which the test of the optima finds.
      {"infinite bound", 1, -1, inf, false, true},
      {"cost against the push", 1, 1, 3, false, false},
      {"second lock", 1, -1, 3, true, false},
      {"coefficient -1, pushed down", -1, 1, 3, false, true},
  };
  for (const dualintcase &c : cases) {
    SCOPED_TRACE(c.what);
    Dense d;
    d.addvar(-1, 0, 3, true);
    d.addvar(-2, 0, 2, true);
    const double ylo = c.a > 0 ? 0 : -c.yub, yup = c.a > 0 ? c.yub : 0;
    d.addvar(c.cy, ylo, yup, false);
    d.addrow({2, 3, c.a}, -inf, 7);
    d.addrow({1, -1, -c.a}, -inf, 1.5);  // y's lock the other way
    if (c.secondlock) d.addrow({1, 1, c.a}, -inf, 4.25);
    // The cost-driven bound tightening and the dominated columns would
    // move y's bounds off the cases' values.
    ZLMI_presolve pre;
    ZLMI_presolve_create(ZLMI_settings{}, &pre);
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_VAR_REDUNDANCY_BOUND, false);
    ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_PAIRWISE_DOMINATED_COLUMNS, false);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(d), ZLMI_settings{}, &res, inf, &pre);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_IMPL_INT_VAR_DETECTION] > 0, c.detected);
    EXPECT_EQ(res.reduced.isint[2] != 0, c.detected);
    // The optimum without presolve.
    load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    double best = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &best), 0);
    solvedlike(d, ZLM_OBJECTIVE_SENSE_MINIMIZE, true, best);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  }
}

}  // namespace
