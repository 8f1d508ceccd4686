// Mixed-integer conic problems solved with and without the outer
// approximation of their cones: the same optimum either way, and every
// integer solution judged by the shared checker on the original problem
// (rows, bounds, cones and integrality).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cmio/mioload.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::boundkey;

// A small conic model: variables, sparse rows and cones over the variables.
struct Model {
  std::string name;
  int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
  std::vector<double> c, lb, ub;
  std::vector<bool> integer;
  struct Row {
    std::vector<int32_t> ind;
    std::vector<double> val;
    double lo, up;
  };
  std::vector<Row> rows;
  struct Cone {
    int32_t type;
    std::vector<int32_t> members;
  };
  std::vector<Cone> cones;
  double optimum = NAN;  // known optimum, NaN when only the two runs are compared

  int32_t addvar(double cj, double l, double u, bool isint)
  {
    c.push_back(cj);
    lb.push_back(l);
    ub.push_back(u);
    integer.push_back(isint);
    return static_cast<int32_t>(c.size()) - 1;
  }
};

void load(ZLMtask_t task, const Model &m)
{
  const int32_t nr = static_cast<int32_t>(m.rows.size());
  mioload::putvariables(task, m.sense, m.c, m.lb, m.ub, m.integer);
  ASSERT_EQ(ZLM_appendcons(task, nr), 0);
  for (int32_t i = 0; i < nr; ++i) {
    const Model::Row &r = m.rows[i];
    ASSERT_EQ(ZLM_putarow(task, i, static_cast<int32_t>(r.ind.size()), r.ind.data(), r.val.data()),
              0);
    ASSERT_EQ(ZLM_putconbound(task, i, boundkey(r.lo, r.up), r.lo, r.up), 0);
  }
  for (const Model::Cone &k : m.cones)
    ASSERT_EQ(
        ZLM_appendcone(task, k.type, 0.0, static_cast<int32_t>(k.members.size()), k.members.data()),
        0);
}

// The nearest integer point of a box to a: min t, t >= |y|, y = x - a.
Model nearestpoint()
{
  Model m;
  m.name = "nearest integer point";
  const double a[] = {0.3, 0.6, -1.4};
  const int32_t t = m.addvar(1.0, 0.0, inf, false);
  Model::Cone k{ZLM_CT_QUAD, {t}};
  for (double aj : a) {
    const int32_t x = m.addvar(0.0, -5.0, 5.0, true);
    const int32_t y = m.addvar(0.0, -inf, inf, false);
    m.rows.push_back({{y, x}, {1.0, -1.0}, -aj, -aj});
    k.members.push_back(y);
  }
  m.cones.push_back(k);
  m.optimum = std::sqrt(0.09 + 0.16 + 0.16);
  return m;
}

// A hyperbola: min n + 3 q with n q >= 2 as the rotated cone 2 n q >= w^2,
// w fixed at 2, n integer in [1, 10]: n = 2 or 3, both 5.
Model hyperbola()
{
  Model m;
  m.name = "hyperbola";
  const int32_t n = m.addvar(1.0, 1.0, 10.0, true);
  const int32_t q = m.addvar(3.0, 0.0, inf, false);
  const int32_t w = m.addvar(0.0, 2.0, 2.0, false);
  m.cones.push_back({ZLM_CT_RQUAD, {n, q, w}});
  m.optimum = 5.0;
  return m;
}

// A parabola: min s - x with 2 s (1/2) >= x^2, s integer, x >= 2.5 by a
// row: x = 2.5 gives s >= 6.25, so s = 7 and x = sqrt 7.
Model parabola()
{
  Model m;
  m.name = "parabola";
  const int32_t s = m.addvar(1.0, 0.0, 100.0, true);
  const int32_t h = m.addvar(0.0, 0.5, 0.5, false);
  const int32_t x = m.addvar(-1.0, -inf, inf, false);
  m.rows.push_back({{x}, {1.0}, 2.5, inf});
  m.cones.push_back({ZLM_CT_RQUAD, {s, h, x}});
  m.optimum = 7.0 - std::sqrt(7.0);
  return m;
}

// Parabolas on the negative side: blocks min s + c x with x <= -b and
// x^2 <= 2 phi s, s integer; the secants must take the side of x's value.
// Per block the best is min over integers s >= b^2 / (2 phi) of
// s - c sqrt(2 phi s).
Model negativeparabolas()
{
  Model m;
  m.name = "negative parabolas";
  m.optimum = 0.0;
  const double blocks[3][3] = {{0.5, 1.0, 2.5}, {1.5, 2.0, 1.0}, {0.25, 3.0, 0.5}};
  for (const auto &[phi, c, b] : blocks) {
    const int32_t s = m.addvar(1.0, 0.0, 100.0, true);
    const int32_t h = m.addvar(0.0, phi, phi, false);
    const int32_t x = m.addvar(c, -inf, inf, false);
    m.rows.push_back({{x}, {1.0}, -inf, -b});
    m.cones.push_back({ZLM_CT_RQUAD, {s, h, x}});
    double best = inf;
    for (int32_t v = 0; v <= 100; ++v)
      if (2.0 * phi * v >= b * b) best = std::min(best, v - c * std::sqrt(2.0 * phi * v));
    m.optimum += best;
  }
  return m;
}

// A disc without bounds on the integers: max x1 + x2 with |x| <= 2.5. The
// relaxation without the cone is unbounded.
Model disc()
{
  Model m;
  m.name = "disc";
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  const int32_t r = m.addvar(0.0, 2.5, 2.5, false);
  const int32_t x1 = m.addvar(1.0, -inf, inf, true);
  const int32_t x2 = m.addvar(1.0, -inf, inf, true);
  m.cones.push_back({ZLM_CT_QUAD, {r, x1, x2}});
  m.optimum = 3.0;
  return m;
}

// Cardinality-constrained least risk: min t, t >= |G x|, sum x = 1, x_i <=
// z_i, at most k of the binaries z on, and a return floor.
Model portfolio(uint32_t seed, int32_t n, int32_t k)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> g(-1.0, 1.0), ret(0.5, 1.5);
  Model m;
  m.name = "portfolio " + std::to_string(seed);
  const int32_t t = m.addvar(1.0, 0.0, inf, false);
  std::vector<int32_t> x, z, y;
  for (int32_t i = 0; i < n; ++i) x.push_back(m.addvar(0.0, 0.0, 1.0, false));
  for (int32_t i = 0; i < n; ++i) z.push_back(m.addvar(0.0, 0.0, 1.0, true));
  for (int32_t i = 0; i < n; ++i) y.push_back(m.addvar(0.0, -inf, inf, false));
  Model::Row sum{{}, {}, 1.0, 1.0}, card{{}, {}, -inf, static_cast<double>(k)},
      floor{{}, {}, 1.0, inf};
  for (int32_t i = 0; i < n; ++i) {
    sum.ind.push_back(x[i]);
    sum.val.push_back(1.0);
    card.ind.push_back(z[i]);
    card.val.push_back(1.0);
    floor.ind.push_back(x[i]);
    floor.val.push_back(ret(rng));
    m.rows.push_back({{x[i], z[i]}, {1.0, -1.0}, -inf, 0.0});
    // y_i = sum_j G_ij x_j
    Model::Row gi{{y[i]}, {-1.0}, 0.0, 0.0};
    for (int32_t j = 0; j < n; ++j) {
      gi.ind.push_back(x[j]);
      gi.val.push_back((i == j ? 1.5 : 0.0) + g(rng));
    }
    m.rows.push_back(gi);
  }
  m.rows.push_back(sum);
  m.rows.push_back(card);
  m.rows.push_back(floor);
  Model::Cone cone{ZLM_CT_QUAD, {t}};
  cone.members.insert(cone.members.end(), y.begin(), y.end());
  m.cones.push_back(cone);
  return m;
}

// No integer point in a disc: |x - 1.5| <= 0.4 as (0.4, x - 1.5) in the
// quadratic cone, x integer; the linear relaxation without the cone holds
// every x in [0, 3].
Model emptydisc()
{
  Model m;
  m.name = "empty disc";
  const int32_t r = m.addvar(0.0, 0.4, 0.4, false);
  const int32_t x = m.addvar(1.0, 0.0, 3.0, true);
  const int32_t y = m.addvar(0.0, -inf, inf, false);
  m.rows.push_back({{y, x}, {1.0, -1.0}, -1.5, -1.5});
  m.cones.push_back({ZLM_CT_QUAD, {r, y}});
  return m;
}

struct Result {
  int32_t response = -1, solsta = -1, prosta = -1, rootrows = 0;
  ZLMint64t simplexiter = 0, intpntiter = 0;
  double pobj = NAN;
};

// Solves the model with the outer approximation on or off and judges the
// integer solution with the checker; rootrounds -1 keeps the default.
Result solve(const Model &m, int32_t outerapprox, int32_t rootrounds = -1)
{
  Result res;
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  load(task, m);
  ZLM_putintparam(task, ZLM_IPAR_MIO_CONIC_OUTER_APPROXIMATION, outerapprox);
  ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-9);
  if (rootrounds >= 0) ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, rootrounds);
  const zolmatest::Problem problem = zolmatest::gather(task);
  res.response = ZLM_optimize(task);
  ZLMbooleant defined = 0;
  EXPECT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &defined), 0);
  if (defined) {
    const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    res.solsta = sol.solsta;
    res.prosta = sol.prosta;
    if (sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL || sol.solsta == ZLM_SOL_STA_PRIM_FEAS) {
      const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
      EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
      EXPECT_TRUE(c.pcone);
      EXPECT_LE(c.intviol, 1e-9);
      res.pobj = c.pobj;
    }
  }
  ZLM_getintinf(task, ZLM_IINF_MIO_NUM_ACTIVE_ROOT_CUTS, &res.rootrows);
  ZLM_getlintinf(task, ZLM_LIINF_MIO_SIMPLEX_ITER, &res.simplexiter);
  ZLM_getlintinf(task, ZLM_LIINF_MIO_INTPNT_ITER, &res.intpntiter);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return res;
}

// One case of the comparison: its model, and whether its search solves
// relaxations (the small models may close at the root without one).
struct SearchCase {
  const char *name;
  Model (*make)();
  bool searches;
};

const SearchCase searchcases[] = {
    {"nearestpoint", nearestpoint, false},
    {"hyperbola", hyperbola, false},
    {"parabola", parabola, false},
    {"negativeparabolas", negativeparabolas, false},
    {"disc", disc, false},
    {"portfolio1", [] { return portfolio(1, 6, 2); }, true},
    {"portfolio2", [] { return portfolio(2, 6, 2); }, true},
    {"portfolio3", [] { return portfolio(3, 6, 2); }, true},
    {"portfolio7", [] { return portfolio(7, 14, 4); }, true},
    // Thirty assets, three chosen: without the approximation the conic
    // optimizer meets infeasible nodes whose certificate it must reach with
    // the dual residual at its rounding level.
    {"portfolio5", [] { return portfolio(5, 30, 3); }, true},
    {"portfolio11", [] { return portfolio(11, 30, 3); }, true},
};

class OuterApproximationSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(OuterApproximationSearch, GivesTheOptimumOfTheConicSearch)
{
  const Model m = GetParam().make();
  // The conic cuts are no root cut rounds: without those the
  // approximation still holds.
  const Result conic = solve(m, 0), outer = solve(m, 1), norounds = solve(m, 1, 0);
  EXPECT_NEAR(norounds.pobj, conic.pobj, 1e-6 * (1.0 + std::fabs(conic.pobj)));
  for (const Result &r : {conic, outer, norounds}) {
    EXPECT_EQ(r.response, ZLM_RES_OK);
    EXPECT_EQ(r.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  }
  EXPECT_NEAR(outer.pobj, conic.pobj, 1e-6 * (1.0 + std::fabs(conic.pobj)));
  if (!std::isnan(m.optimum)) EXPECT_NEAR(outer.pobj, m.optimum, 1e-6 * (1.0 + m.optimum));
  // The linear relaxation took conic cuts as rows.
  EXPECT_GT(outer.rootrows, 0);
  // Each search counts its relaxations' iterations under their optimizer:
  // the conic one's are interior-point iterations, the approximation's
  // linear relaxations make simplex iterations.
  EXPECT_EQ(conic.simplexiter, 0);
  if (GetParam().searches) {
    EXPECT_GT(conic.intpntiter, 0);
    EXPECT_GT(outer.simplexiter, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, OuterApproximationSearch, testing::ValuesIn(searchcases),
                         [](const testing::TestParamInfo<SearchCase> &info) {
                           return std::string(info.param.name);
                         });

TEST(OuterApproximation, IntegerInfeasibleConicProblem)
{
  const Model m = emptydisc();
  for (int32_t outerapprox : {0, 1}) {
    SCOPED_TRACE(outerapprox);
    const Result r = solve(m, outerapprox);
    EXPECT_EQ(r.response, ZLM_RES_OK);
    EXPECT_EQ(r.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_NE(r.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  }
}

}  // namespace
