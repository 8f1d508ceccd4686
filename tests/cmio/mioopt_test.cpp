// The mixed-integer optimizer end to end through the public interface:
// small problems whose optima are found by enumeration, each status of the
// integer solution, the limits and the progress callback, and public
// MIPLIB 3 instances. Every solution is judged by the shared checker on the
// original problem (bounds, rows, cones, integrality and objective).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cmio/conicjudge.h"
#include "cmio/mioload.h"
#include "common/checker.h"
#include "common/cputime.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::boundkey;
using mioload::enumerate;
using mioload::load;
using mioload::Model;

class MioOpt : public EnvTaskTest {
protected:
  // Optimizes and judges the integer solution with the checker; answers the
  // response code.
  int32_t solve()
  {
    problem = zolmatest::gather(task);
    const int32_t r = ZLM_optimize(task);
    ZLMbooleant defined = 0;
    EXPECT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &defined), 0);
    EXPECT_TRUE(defined);
    if (!defined) return r;
    sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    if (sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL || sol.solsta == ZLM_SOL_STA_PRIM_FEAS) {
      const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
      EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
      EXPECT_TRUE(c.pcone);
      EXPECT_LE(c.intviol, 1e-9);
      pobj = c.pobj;
    }
    return r;
  }
  int32_t iinf(int32_t k)
  {
    int32_t v = 0;
    EXPECT_EQ(ZLM_getintinf(task, k, &v), 0);
    return v;
  }
  double dinf(int32_t k)
  {
    double v = 0;
    EXPECT_EQ(ZLM_getdouinf(task, k, &v), 0);
    return v;
  }
  // A new task holding the model, solved on one thread.
  void reloadonethread(const Model &m)
  {
    TearDown();
    SetUp();
    load(task, m);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
  }
  void expectoptimal(double opt)
  {
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_FEAS);
    EXPECT_NEAR(pobj, opt, 1e-6 * (1.0 + std::fabs(opt)));
  }

  zolmatest::Problem problem;
  zolmatest::Solution sol;
  double pobj = NAN;
};

Model knapsack(uint32_t seed, int32_t n)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> w(5, 40), v(1, 60);
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  std::vector<double> a;
  double total = 0;
  for (int32_t j = 0; j < n; ++j) {
    m.addvar(v(rng), 0, 1, true);
    a.push_back(w(rng));
    total += a.back();
  }
  m.addrow(a, -inf, std::floor(total / 2));
  return m;
}

Model setcover(uint32_t seed, int32_t sets, int32_t elements)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> cost(1, 9), pick(0, sets - 1);
  Model m;
  for (int32_t j = 0; j < sets; ++j) m.addvar(cost(rng), 0, 1, true);
  for (int32_t e = 0; e < elements; ++e) {
    std::vector<double> a(sets, 0.0);
    for (int k = 0; k < 3; ++k) a[pick(rng)] = 1.0;
    m.addrow(a, 1.0, inf);
  }
  return m;
}

// General integers in [-3, 3] with equality and ranged rows.
Model generalint(uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> coef(-4, 4);
  Model m;
  for (int32_t j = 0; j < 5; ++j) m.addvar(coef(rng), -3, 3, true);
  std::vector<double> a(5), b(5);
  for (int32_t j = 0; j < 5; ++j) {
    a[j] = coef(rng);
    b[j] = coef(rng);
  }
  m.addrow(a, 1, 1);
  m.addrow(b, -2, 4);
  return m;
}

TEST_F(MioOpt, SeededProblemsMatchEnumeration)
{
  struct Case {
    std::string what;
    Model model;
  };
  std::vector<Case> cases;
  for (uint32_t seed : {1u, 2u, 3u})
    cases.push_back({"knapsack " + std::to_string(seed), knapsack(seed, 14)});
  for (uint32_t seed : {4u, 5u})
    cases.push_back({"set cover " + std::to_string(seed), setcover(seed, 12, 15)});
  for (uint32_t seed = 6; seed < 14; ++seed)
    cases.push_back({"general integers " + std::to_string(seed), generalint(seed)});
  // Both branching rules: pseudocosts (the free selection) and reliability
  // branching with its trial relaxations.
  for (const Case &c : cases)
    for (int32_t varsel : {ZLM_MIO_VAR_SELECTION_FREE, ZLM_MIO_VAR_SELECTION_STRONG}) {
      SCOPED_TRACE(c.what + (varsel ? ", strong" : ""));
      TearDown();
      SetUp();
      load(task, c.model);
      ZLM_putintparam(task, ZLM_IPAR_MIO_VAR_SELECTION, varsel);
      const double opt = enumerate(c.model);
      EXPECT_EQ(solve(), ZLM_RES_OK);
      if (std::isnan(opt)) {
        EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
        EXPECT_EQ(sol.solsta, ZLM_SOL_STA_UNKNOWN);
      } else {
        expectoptimal(opt);
        EXPECT_EQ(iinf(ZLM_IINF_MIO_ABSGAP_SATISFIED) + iinf(ZLM_IINF_MIO_RELGAP_SATISFIED) > 0,
                  true);
      }
    }
}

TEST_F(MioOpt, SelectionRulesAndBranchingDirectionsAgree)
{
  const Model m = knapsack(11, 16);
  const double opt = enumerate(m);
  for (int32_t nodesel : {ZLM_MIO_NODE_SELECTION_FREE, ZLM_MIO_NODE_SELECTION_FIRST,
                          ZLM_MIO_NODE_SELECTION_BEST, ZLM_MIO_NODE_SELECTION_PSEUDO})
    for (int32_t dir : {ZLM_BRANCH_DIR_FREE, ZLM_BRANCH_DIR_UP, ZLM_BRANCH_DIR_DOWN}) {
      SCOPED_TRACE("selection " + std::to_string(nodesel) + ", direction " + std::to_string(dir));
      TearDown();
      SetUp();
      load(task, m);
      ZLM_putintparam(task, ZLM_IPAR_MIO_NODE_SELECTION, nodesel);
      ZLM_putintparam(task, ZLM_IPAR_MIO_BRANCH_DIR, dir);
      ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 0.0);
      EXPECT_EQ(solve(), ZLM_RES_OK);
      expectoptimal(opt);
    }
}

TEST_F(MioOpt, MixedIntegerWithContinuousVariables)
{
  // min -x - 2y - 0.5z with x, y integer and z continuous:
  // 2x + 2y + z <= 7.5, y - z >= -0.5 ... the optimum puts z on its row.
  Model m;
  m.addvar(-1, 0, 10, true);
  m.addvar(-2, 0, 10, true);
  m.addvar(-0.5, 0, 1.3, false);
  m.addrow({2, 2, 1}, -inf, 7.5);
  m.addrow({0, 1, -1}, -0.5, inf);
  load(task, m);
  ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 0.0);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  // y = 3, z = 1.3 gives 2y + z = 7.3; x = 0: -6.65. Any x > 0 costs two of y's units.
  expectoptimal(-6.65);
}

TEST_F(MioOpt, IntegralNodeNoBetterThanTheIncumbentIsClosed)
{
  // Without presolve the search meets an integral relaxation whose point
  // ties the incumbent (objective 0) while its bound lies a few 1e-9 below:
  // the relaxation is exact for the node, so the node is closed, not left
  // unresolved, and the bound reported stays below the optimum.
  Model m;
  const double c[6] = {-2, 2, 2, 3, -3, -2};
  const double lo[6] = {0, 0, 0, 0, -1, -1}, up[6] = {1, 1, 1, 2, 3, 3};
  for (int32_t j = 0; j < 6; ++j) m.addvar(c[j], lo[j], up[j], j != 3);
  m.addrow({-3, 0, 0, 2, 0, 0}, 0, 0);
  m.addrow({0, 0, 0, 3, 3, -2}, -inf, 1);
  m.addrow({0, 1, 0, 0, -1, -2}, -1, 1);
  // x3 = 1.5 x0: the optimum 0 is known by enumerating the integers.
  const double opt = 0.0;
  reloadonethread(m);
  ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  expectoptimal(opt);
  EXPECT_LE(dinf(ZLM_DINF_MIO_OBJ_BOUND), opt + 1e-9);
  EXPECT_GE(dinf(ZLM_DINF_MIO_OBJ_BOUND), opt - 1e-6);
}

TEST_F(MioOpt, PropagationAloneSolvesTheProblem)
{
  // x0 + x1 >= 2 fixes both binaries at 1; x2 <= x0 + x1 - 2 then fixes x2
  // at 0 and 3 x3 >= 2 + x2 moves x3 to 1.
  Model m;
  for (double cj : {1.0, 1.0, -1.0, 2.0}) m.addvar(cj, 0, 1, true);
  m.addrow({1, 1, 0, 0}, 2, inf);
  m.addrow({-1, -1, 1, 0}, -inf, -2);
  m.addrow({0, 0, -1, 3}, 2, inf);
  load(task, m);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  expectoptimal(4.0);
  EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_RELAX), 0);
}

TEST_F(MioOpt, InfeasibleAndUnboundedProblems)
{
  {
    SCOPED_TRACE("integer infeasible, continuous relaxation feasible");
    Model m;
    m.addvar(1, 0, 10, true);
    m.addvar(1, 0, 10, true);
    m.addrow({2, 2}, 3, 3);
    load(task, m);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_UNKNOWN);
    EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_INT_SOLUTIONS), 0);
  }
  {
    SCOPED_TRACE("inconsistent bounds");
    TearDown();
    SetUp();
    Model m;
    m.addvar(1, 0.2, 0.8, true);
    load(task, m);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  }
  {
    SCOPED_TRACE("unbounded");
    TearDown();
    SetUp();
    Model m;
    m.addvar(-1, 0, inf, true);
    m.addvar(-1, 0, inf, false);
    m.addrow({1, -1}, -inf, 2.5);
    load(task, m);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_UNKNOWN);
  }
}

TEST_F(MioOpt, MixedIntegerConicProblem)
{
  // min t with t >= ||(x0 - 0.3, x1 - 0.6)|| for integer x: x = (0, 1) and
  // t = 0.5.
  Model m;
  m.addvar(1, -inf, inf, false);  // t
  m.addvar(0, -inf, inf, false);  // y0 = x0 - 0.3
  m.addvar(0, -inf, inf, false);  // y1 = x1 - 0.6
  m.addvar(0, -5, 5, true);       // x0
  m.addvar(0, -5, 5, true);       // x1
  m.addrow({0, 1, 0, -1, 0}, -0.3, -0.3);
  m.addrow({0, 0, 1, 0, -1}, -0.6, -0.6);
  load(task, m);
  const int32_t members[] = {0, 1, 2};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, members), 0);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  EXPECT_NEAR(pobj, 0.5, 1e-6);
  EXPECT_NEAR(sol.xx[3], 0.0, 1e-9);
  EXPECT_NEAR(sol.xx[4], 1.0, 1e-9);
}

TEST_F(MioOpt, LimitsEndWithAFeasibleSolutionNotAnOptimalOne)
{
  const Model m = setcover(21, 30, 40);
  struct Case {
    const char *what;
    std::function<void(ZLMtask_t)> set;
    int32_t response;
  };
  const Case cases[] = {
      {"branches", [](ZLMtask_t t) { ZLM_putintparam(t, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, 2); },
       ZLM_RES_TRM_MIO_NUM_BRANCHES},
      {"relaxations", [](ZLMtask_t t) { ZLM_putintparam(t, ZLM_IPAR_MIO_MAX_NUM_RELAXS, 1); },
       ZLM_RES_TRM_MIO_NUM_RELAXS},
      {"time", [](ZLMtask_t t) { ZLM_putdouparam(t, ZLM_DPAR_MIO_MAX_TIME, 0.0); },
       ZLM_RES_TRM_MAX_TIME},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    load(task, m);
    ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 0.0);
    // The search's limits are under test: no primal heuristics that would
    // solve the problem at the root, no root cuts that could close the gap first.
    ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0);
    ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0);
    c.set(task);
    EXPECT_EQ(solve(), c.response);
    EXPECT_NE(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const bool found = iinf(ZLM_IINF_MIO_NUM_INT_SOLUTIONS) > 0;
    EXPECT_EQ(sol.solsta, found ? ZLM_SOL_STA_PRIM_FEAS : ZLM_SOL_STA_UNKNOWN);
  }
}

TEST_F(MioOpt, ProgressCallbackSeesSolutionsAndCanStop)
{
  load(task, knapsack(31, 18));
  struct Seen {
    int32_t newint = 0, begin = 0, end = 0;
  } seen;
  auto cb = [](ZLMtask_t, void *handle, ZLMint32t caller, const ZLMrealt *, const ZLMint32t *,
               const ZLMint64t *) -> ZLMint32t {
    Seen *s = static_cast<Seen *>(handle);
    if (caller == ZLM_CALLBACK_BEGIN_MIO) ++s->begin;
    if (caller == ZLM_CALLBACK_END_MIO) ++s->end;
    if (caller == ZLM_CALLBACK_NEW_INT_MIO) return ++s->newint >= 1;
    return 0;
  };
  ASSERT_EQ(ZLM_putcallbackfunc(task, cb, &seen), 0);
  EXPECT_EQ(solve(), ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_EQ(seen.begin, 1);
  EXPECT_EQ(seen.newint, 1);
  EXPECT_EQ(seen.end, 1);
  EXPECT_EQ(sol.solsta, ZLM_SOL_STA_PRIM_FEAS);
}

// A stop at the first solution may come before the search has made its root
// node, and a stop at a later presolve comes after a restart or a further
// root pass has dropped the tree: the empty node store then holds the whole
// problem, not an exhausted tree (general integers 57 stops so, presolved,
// at -16 against the optimum -17). The reported bound must be absent or a
// true bound on the enumerated optimum, and the gap items must not claim a
// closed gap.
TEST_F(MioOpt, StopAtTheFirstSolutionReportsNoFalseBound)
{
  struct Case {
    std::string what;
    Model model;
  };
  std::vector<Case> cases;
  for (uint32_t seed : {31u, 32u, 33u})
    cases.push_back({"knapsack " + std::to_string(seed), knapsack(seed, 18)});
  for (uint32_t seed : {21u, 22u})
    cases.push_back({"set cover " + std::to_string(seed), setcover(seed, 14, 18)});
  for (uint32_t seed : {6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 57u})
    cases.push_back({"general integers " + std::to_string(seed), generalint(seed)});
  {
    // Packing rows whose presolved root propagation fixes every variable at
    // the point of objective -9, after the trivial heuristics' first
    // solution -5: with a limit of one solution the point is kept out, and
    // its closed root left an exhausted tree that proved -5 optimal.
    Model m;
    for (double c : {-5, 7, -9, 18, -9, -3, 8, 13, 19}) m.addvar(c, 0, 1, true);
    auto row = [&](std::initializer_list<int32_t> in, double lo, double up) {
      std::vector<double> a(9, 0.0);
      for (int32_t j : in) a[static_cast<size_t>(j)] = 1.0;
      m.addrow(a, lo, up);
    };
    row({1, 2, 3, 6, 7, 8}, -inf, 1);
    row({0, 1, 2, 3, 4, 5}, -inf, 1);
    row({2, 4, 5, 7, 8}, -inf, 1);
    row({0, 3}, -inf, 1);
    row({0, 3, 5, 7}, -inf, 1);
    row({0, 2, 4, 7, 8}, -inf, 1);
    row({0, 1, 2, 4, 7}, 1, inf);
    m.addrow({0, 1, 0, 0, 0, -1, 0, 0, 0}, -inf, 0);
    cases.push_back({"packing fixed by the root's propagation", m});
  }
  // The stop comes at the n-th call of a kind: the first solution, or the
  // begin of a presolve after the first (a restart's or a further root
  // pass's, whose search has dropped its tree and not yet made its root);
  // or, with no kind (caller -1), at the limit of that many solutions.
  struct Stop {
    int32_t caller, at, seen;
  };
  auto cb = [](ZLMtask_t, void *handle, ZLMint32t caller, const ZLMrealt *, const ZLMint32t *,
               const ZLMint64t *) -> ZLMint32t {
    Stop *s = static_cast<Stop *>(handle);
    return caller == s->caller && ++s->seen == s->at;
  };
  int32_t stopped = 0;
  for (const Case &c : cases)
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF})
      for (const Stop &kind : {Stop{ZLM_CALLBACK_NEW_INT_MIO, 1, 0},
                               Stop{ZLM_CALLBACK_BEGIN_PRESOLVE, 2, 0}, Stop{-1, 1, 0}}) {
        SCOPED_TRACE(c.what + (presolve == ZLM_PRESOLVE_MODE_ON ? ", presolve" : "") +
                     ", stop at " + std::to_string(kind.caller));
        reloadonethread(c.model);
        ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
        Stop stop = kind;
        ASSERT_EQ(ZLM_putcallbackfunc(task, cb, &stop), 0);
        if (kind.caller < 0) ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_SOLUTIONS, kind.at);
        const double opt = enumerate(c.model);
        const int32_t stopcode =
            kind.caller < 0 ? ZLM_RES_TRM_NUM_MAX_NUM_INT_SOLUTIONS : ZLM_RES_TRM_USER_CALLBACK;
        const double sigma = c.model.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
        if (solve() != stopcode) {
          // A run that ends before its stop proves its solution within the
          // gap tolerance.
          if (sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL)
            EXPECT_LE(sigma * (pobj - opt), 1e-4 * std::max(1.0, std::fabs(opt)) + 1e-6) << pobj;
          continue;
        }
        ++stopped;
        ASSERT_FALSE(std::isnan(opt));
        EXPECT_EQ(sol.solsta, ZLM_SOL_STA_PRIM_FEAS);
        const double tol = 1e-6 * (1.0 + std::fabs(opt));
        if (iinf(ZLM_IINF_MIO_OBJ_BOUND_DEFINED))
          EXPECT_LE(sigma * dinf(ZLM_DINF_MIO_OBJ_BOUND), sigma * opt + tol);
        if (sigma * (pobj - opt) > tol) {
          EXPECT_EQ(iinf(ZLM_IINF_MIO_ABSGAP_SATISFIED), 0);
          EXPECT_EQ(iinf(ZLM_IINF_MIO_RELGAP_SATISFIED), 0);
          const double absgap = dinf(ZLM_DINF_MIO_OBJ_ABS_GAP);
          EXPECT_TRUE(absgap == -1.0 || absgap >= sigma * (pobj - opt) - tol) << absgap;
        }
      }
  EXPECT_GT(stopped, 0);
}

TEST_F(MioOpt, InformationItemsAfterAnOptimalRun)
{
  const Model m = knapsack(41, 12);
  load(task, m);
  const double opt = enumerate(m);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  expectoptimal(opt);
  EXPECT_NEAR(dinf(ZLM_DINF_MIO_OBJ_INT), opt, 1e-9);
  // A maximization: the bound lies above the incumbent, within the gap.
  EXPECT_GE(dinf(ZLM_DINF_MIO_OBJ_BOUND), opt - 1e-9);
  EXPECT_LE(dinf(ZLM_DINF_MIO_OBJ_REL_GAP), 1e-4);
  EXPECT_GE(dinf(ZLM_DINF_MIO_OBJ_REL_GAP), 0.0);
  EXPECT_EQ(iinf(ZLM_IINF_MIO_OBJ_BOUND_DEFINED), 1);
  EXPECT_GE(iinf(ZLM_IINF_MIO_NUM_INT_SOLUTIONS), 1);
  EXPECT_GE(iinf(ZLM_IINF_MIO_NUM_RELAX), 1);
  // The linear relaxations are solved by the simplex engine: none of
  // their iterations are interior-point ones.
  ZLMint64t intpnt = -1;
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_MIO_INTPNT_ITER, &intpnt), 0);
  EXPECT_EQ(intpnt, 0);
}

// The clique table is known when the presolve ends, so the size the log
// prints there is the table's.
TEST_F(MioOpt, CliqueTableSizeIsKnownAtTheEndOfThePresolve)
{
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  const double value[] = {5, 4, 3, 6, 2, 7};
  for (double v : value) m.addvar(v, 0, 1, true);
  // Two triangles of conflicts joined by one edge.
  const int32_t edges[][2] = {{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}, {2, 3}};
  for (const auto &e : edges) {
    std::vector<double> a(6, 0.0);
    a[e[0]] = a[e[1]] = 1.0;
    m.addrow(a, -inf, 1.0);
  }
  load(task, m);
  const double opt = enumerate(m);
  struct Seen {
    int32_t atpresolveend = -1;
  } seen;
  auto cb = [](ZLMtask_t t, void *handle, ZLMint32t caller, const ZLMrealt *, const ZLMint32t *,
               const ZLMint64t *) -> ZLMint32t {
    if (caller == ZLM_CALLBACK_END_PRESOLVE)
      ZLM_getintinf(t, ZLM_IINF_MIO_CLIQUE_TABLE_SIZE, &static_cast<Seen *>(handle)->atpresolveend);
    return 0;
  };
  ASSERT_EQ(ZLM_putcallbackfunc(task, cb, &seen), 0);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  expectoptimal(opt);
  EXPECT_GT(seen.atpresolveend, 0);
  EXPECT_EQ(iinf(ZLM_IINF_MIO_CLIQUE_TABLE_SIZE), seen.atpresolveend);
}

// A callback that stops at the begin of the presolve ends the solve before
// anything is presolved; the end of the presolve is told all the same, and
// no relaxation is solved.
TEST_F(MioOpt, StopAtTheBeginOfThePresolveStillTellsItsEnd)
{
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  for (double v : {5.0, 4.0, 3.0}) m.addvar(v, 0, 1, true);
  m.addrow({2.0, 2.0, 3.0}, -inf, 4.0);
  load(task, m);
  struct Seen {
    std::vector<int32_t> codes;
  } seen;
  auto cb = [](ZLMtask_t, void *handle, ZLMint32t caller, const ZLMrealt *, const ZLMint32t *,
               const ZLMint64t *) -> ZLMint32t {
    auto *h = static_cast<Seen *>(handle);
    if (caller == ZLM_CALLBACK_BEGIN_PRESOLVE || caller == ZLM_CALLBACK_END_PRESOLVE ||
        caller == ZLM_CALLBACK_BEGIN_ROOT_CUTGEN)
      h->codes.push_back(caller);
    return caller == ZLM_CALLBACK_BEGIN_PRESOLVE ? 1 : 0;
  };
  ASSERT_EQ(ZLM_putcallbackfunc(task, cb, &seen), 0);
  EXPECT_EQ(solve(), ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_EQ(seen.codes,
            (std::vector<int32_t>{ZLM_CALLBACK_BEGIN_PRESOLVE, ZLM_CALLBACK_END_PRESOLVE}));
  EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_RELAX), 0);
}

TEST_F(MioOpt, RefusedNodeOptimizerForAConicTask)
{
  Model m;
  m.addvar(1, -inf, inf, false);
  m.addvar(0, -2, 2, true);
  load(task, m);
  const int32_t members[] = {0, 1};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 2, members), 0);
  ZLM_putintparam(task, ZLM_IPAR_MIO_NODE_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_ERR_MIO_INVALID_NODE_OPTIMIZER);
  ZLM_putintparam(task, ZLM_IPAR_MIO_NODE_OPTIMIZER, ZLM_OPTIMIZER_FREE);
  ZLM_putintparam(task, ZLM_IPAR_MIO_ROOT_OPTIMIZER, ZLM_OPTIMIZER_INTPNT);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_ERR_MIO_INVALID_ROOT_OPTIMIZER);
}

TEST_F(MioOpt, PublicMiplibInstances)
{
  struct Case {
    const char *file;
    double reference;
  };
  const Case cases[] = {{"p0033.mps.gz", 3089.0}, {"flugpl.mps.gz", 1201500.0}};
  for (const Case &c : cases)
    for (int32_t presolve : {1, 0}) {
      SCOPED_TRACE(std::string(c.file) + (presolve ? ", presolve" : ", no presolve"));
      TearDown();
      SetUp();
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/" + c.file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
      EXPECT_EQ(solve(), ZLM_RES_OK);
      EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      // Optimal within the default relative gap tolerance of 1e-4.
      EXPECT_LE(std::fabs(pobj - c.reference), 1e-4 * std::fabs(c.reference) + 1e-6);
    }
}

// The search's time limit holds while its root relaxation runs: CX02-100
// without presolve needs about 2.7 s for its root (its conic relaxation is
// the whole problem). Each run of the relaxation and each of its retries got
// the whole time left at the relaxation's start, so that a run stopped by
// the limit was followed by another one as long (a limit of 5 s ended after
// 11 s, one of 15 s after 31 s). With some BLAS kernels a longer limit lets
// the whole search end in time, which is as good an outcome.
TEST_F(MioOpt, TimeLimitHoldsDuringTheRootRelaxation)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/cblib/cx02-100.cbf.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_MIXED_INT);
  constexpr double limit = 1.0;
  ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, limit);
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = processcpuseconds();
  const ZLMrescodee trm = solve();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = processcpuseconds() - cpu0;
  // A few interior-point steps past the limit (0.1 s each); the retries that
  // had the whole time again ended after 2.35 s. A loaded machine stretches
  // the wall time of those steps (a healthy run was seen at 2.1 s beside
  // other test processes) but not their processor time.
  EXPECT_LT(std::min(seconds, cpu), limit + 0.9);
  if (trm == ZLM_RES_OK) return;
  EXPECT_EQ(trm, ZLM_RES_TRM_MAX_TIME);
  EXPECT_NE(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
}

}  // namespace

namespace {

TEST_F(MioOpt, SearchIsRepeatableForAGivenThreadCount)
{
  const Model m = setcover(51, 40, 60);
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    int32_t relax[2] = {0, 0}, branch[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
      TearDown();
      SetUp();
      load(task, m);
      ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads);
      ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0);
      ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 0.0);
      // The search itself, which the primal heuristics would cut short.
      ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0);
      EXPECT_EQ(solve(), ZLM_RES_OK);
      EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      relax[run] = iinf(ZLM_IINF_MIO_NUM_RELAX);
      branch[run] = iinf(ZLM_IINF_MIO_NUM_BRANCH);
    }
    EXPECT_EQ(relax[0], relax[1]);
    EXPECT_EQ(branch[0], branch[1]);
    EXPECT_GT(branch[0], 1);
  }
}

}  // namespace

namespace {

TEST_F(MioOpt, MixedIntegerQuadraticObjective)
{
  // min (x - 0.4)^2 + (y - 2.6)^2 + (z - 0.3)^2 for integer x, y and a
  // continuous z with x + y + z <= 3.2: x = 0, y = 3, z = 0.2.
  Model m;
  m.addvar(-0.8, -5, 5, true);
  m.addvar(-5.2, -5, 5, true);
  m.addvar(-0.6, -5, 5, false);
  m.addrow({1, 1, 1}, -inf, 3.2);
  load(task, m);
  ASSERT_EQ(ZLM_putcfix(task, 0.16 + 6.76 + 0.09), 0);
  const int32_t sub[] = {0, 1, 2};
  const double val[] = {2, 2, 2};
  ASSERT_EQ(ZLM_putqobj(task, 3, sub, sub, val), 0);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  EXPECT_NEAR(sol.xx[0], 0.0, 1e-9);
  EXPECT_NEAR(sol.xx[1], 3.0, 1e-9);
  EXPECT_NEAR(sol.xx[2], 0.2, 1e-6);
  EXPECT_NEAR(pobj, 0.16 + 0.16 + 0.01, 1e-6);
}

}  // namespace

namespace {

TEST_F(MioOpt, StartValuesAndConstructedSolution)
{
  // A knapsack whose start values (the task's integer solution) are
  // feasible: the initial solution is taken and reported.
  const Model m = knapsack(61, 12);
  load(task, m);
  const std::vector<double> zero(m.numvar(), 0.0);
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, zero.data()), 0);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  expectoptimal(enumerate(m));
  EXPECT_EQ(iinf(ZLM_IINF_MIO_INITIAL_FEASIBLE_SOLUTION), 1);
  EXPECT_EQ(dinf(ZLM_DINF_MIO_INITIAL_FEASIBLE_SOLUTION_OBJ), 0.0);
  EXPECT_EQ(iinf(ZLM_IINF_MIO_CONSTRUCT_SOLUTION), 0);

  // With continuous variables the start's integer part is completed by a
  // solve: x integer, z continuous, z >= 1.5 - x.
  TearDown();
  SetUp();
  Model c;
  c.addvar(3, 0, 5, true);
  c.addvar(1, 0, 5, false);
  c.addrow({1, 1}, 1.5, inf);
  load(task, c);
  const double start[] = {2.0, 0.0};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, start), 0);
  ZLM_putintparam(task, ZLM_IPAR_MIO_CONSTRUCT_SOL, 1);
  // The completion solves the presolved problem, whose dominated columns
  // keep only the optimum x = 0 (z = 1.5 - x): presolve stays off.
  ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  expectoptimal(1.5);
  EXPECT_EQ(iinf(ZLM_IINF_MIO_CONSTRUCT_SOLUTION), 1);
  EXPECT_NEAR(dinf(ZLM_DINF_MIO_CONSTRUCT_SOLUTION_OBJ), 6.0, 1e-6);
  EXPECT_EQ(iinf(ZLM_IINF_MIO_INITIAL_FEASIBLE_SOLUTION), 1);  // (2, 0) holds the row too

  // An infeasible start is not taken.
  TearDown();
  SetUp();
  load(task, c);
  const double bad[] = {0.0, 0.0};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, bad), 0);
  ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  expectoptimal(1.5);
  EXPECT_EQ(iinf(ZLM_IINF_MIO_INITIAL_FEASIBLE_SOLUTION), 0);
}

TEST_F(MioOpt, StartValuesAreJudgedOnTheTaskAsGiven)
{
  // With presolve on, whose reductions change the problem the search sees:
  // a start that meets the task is reported feasible even where presolve
  // kept only better points, and one that breaks a row presolve removed is
  // not.
  Model dominated;  // min 3x + z, z >= 1.5 - x: presolve keeps x = 0 only
  dominated.addvar(3, 0, 5, true);
  dominated.addvar(1, 0, 5, false);
  dominated.addrow({1, 1}, 1.5, inf);
  Model substituted;  // min x + 2y, x + y = 1 with y free: y leaves with the row
  substituted.addvar(1, 0, 5, true);
  substituted.addvar(2, -inf, inf, false);
  substituted.addrow({1, 1}, 1, 1);
  // Two equations, each with one continuous variable beside integer ones
  // with integral coefficients: presolve replaces each continuous variable
  // by an integer one on its grid. A start with them fractional is still a
  // solution of the task, judged by the task's integer variables.
  Model implied;
  for (auto [c, isint] : std::vector<std::pair<double, bool>>{
           {5, false}, {-4, true}, {-9, true}, {3, true}, {6, true}, {-9, true}, {1, false}})
    implied.addvar(c, -100, 100, isint);
  implied.addrow({6, 3, 1, 4, 0, 0, 0}, 101, 101);
  implied.addrow({-9, 0, 0, 0, 3, 7, -3}, 464, 464);
  const std::vector<double> onthegrid = {-247.0 / 6.0, -24, 100, 80, -100, 98, 97.5};
  std::vector<double> offthegrid(onthegrid);
  offthegrid[6] = 97.25;
  const struct {
    const Model *model;
    std::vector<double> start;
    int32_t found;
    double obj, optimum;
  } cases[] = {
      {&dominated, {2.0, 0.0}, 1, 6.0, 1.5},
      {&dominated, {0.0, 0.0}, 0, 0.0, 1.5},
      {&substituted, {1.0, 0.0}, 1, 1.0, -3.0},
      {&substituted, {0.0, 0.0}, 0, 0.0, -3.0},
      {&implied, onthegrid, 1, -6463.0 / 3.0, -9263.0 / 3.0},
      {&implied, offthegrid, 0, 0.0, -9263.0 / 3.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start[0] + 10 * c.start[1]);
    TearDown();
    SetUp();
    load(task, *c.model);
    ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, c.start.data()), 0);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    expectoptimal(c.optimum);
    EXPECT_EQ(iinf(ZLM_IINF_MIO_INITIAL_FEASIBLE_SOLUTION), c.found);
    if (c.found) EXPECT_NEAR(dinf(ZLM_DINF_MIO_INITIAL_FEASIBLE_SOLUTION_OBJ), c.obj, 1e-9);
  }
}

TEST_F(MioOpt, SolutionLimitAndObjectiveCut)
{
  // An instance whose first solution is not optimal, so that the limit ends
  // the run; no root cuts, which could close the gap before any solution.
  load(task, setcover(72, 30, 40));
  ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0);
  ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_SOLUTIONS, 1);
  EXPECT_EQ(solve(), ZLM_RES_TRM_NUM_MAX_NUM_INT_SOLUTIONS);
  EXPECT_EQ(sol.solsta, ZLM_SOL_STA_PRIM_FEAS);
  EXPECT_EQ(iinf(ZLM_IINF_MIO_NUM_INT_SOLUTIONS), 1);
  // A lower objective cut above the optimum: the first solution ends the run.
  // The row 2 x_1 + ... + 2 x_10 >= 1 with costs 1.1, 1.2, ..., 2.0 keeps the
  // relaxation's bound near 0.55 below every integer point's 1.1 or more, so
  // no solution closes the gap at once (without presolve, whose coefficient
  // tightening makes the row x_1 + ... + x_10 >= 1 and the bound exact).
  TearDown();
  SetUp();
  Model m;
  for (int32_t j = 0; j < 10; ++j) m.addvar(1.1 + 0.1 * j, 0.0, 1.0, true);
  m.addrow(std::vector<double>(10, 2.0), 1.0, inf);
  load(task, m);
  ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0);
  ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  ZLM_putdouparam(task, ZLM_DPAR_LOWER_OBJ_CUT, 1000.0);
  EXPECT_EQ(solve(), ZLM_RES_TRM_OBJECTIVE_RANGE);
  EXPECT_EQ(sol.solsta, ZLM_SOL_STA_UNKNOWN);
}

}  // namespace

namespace {

// The optimum of a model with integer and continuous variables: every
// assignment of the integer part (finite boxes) with the continuous part
// solved as a linear problem by the library. NaN when infeasible.
double enumeratemixed(ZLMenv_t env, const Model &m)
{
  const int32_t n = m.numvar();
  std::vector<double> x(n, 0.0);
  for (int32_t j = 0; j < n; ++j)
    if (m.integer[j]) x[j] = m.lb[j];
  double best = NAN;
  for (;;) {
    Model fixed = m;
    for (int32_t j = 0; j < n; ++j)
      if (m.integer[j]) fixed.lb[j] = fixed.ub[j] = x[j], fixed.integer[j] = false;
    ZLMtask_t t = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    load(t, fixed);
    EXPECT_EQ(ZLM_optimize(t), 0);
    int32_t solsta = 0;
    ZLM_getsolsta(t, ZLM_SOL_ITR, &solsta);
    if (solsta == ZLM_SOL_STA_OPTIMAL) {
      double z = 0;
      ZLM_getprimalobj(t, ZLM_SOL_ITR, &z);
      const bool better = m.sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? z < best : z > best;
      if (std::isnan(best) || better) best = z;
    }
    ZLM_deletetask(&t);
    int32_t j = 0;
    while (j < n && (!m.integer[j] || x[j] == m.ub[j])) {
      if (m.integer[j]) x[j] = m.lb[j];
      ++j;
    }
    if (j == n) return best;
    x[j] += 1;
  }
}

TEST_F(MioOpt, MixedProblemsMatchEnumerationOfTheIntegerPart)
{
  int32_t feasible = 0;
  for (uint32_t seed = 100; seed < 112; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coef(-5, 5), rhs(-3, 8);
    Model m;
    m.sense = seed % 2 ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE;
    for (int32_t j = 0; j < 3; ++j) m.addvar(coef(rng), -2, 2, true);
    for (int32_t j = 0; j < 2; ++j) m.addvar(coef(rng) * 0.7, -1.5, 2.5, false);
    for (int32_t i = 0; i < 3; ++i) {
      std::vector<double> a(5);
      for (double &v : a) v = coef(rng) * (i == 2 ? 0.5 : 1.0);
      const double r = rhs(rng);
      if (i == 0)
        m.addrow(a, r, r);
      else if (i == 1)
        m.addrow(a, -inf, r + 0.5);
      else
        m.addrow(a, r - 4.0, r);
    }
    const double opt = enumeratemixed(env, m);
    TearDown();
    SetUp();
    load(task, m);
    ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-9);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    if (std::isnan(opt)) {
      EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    } else {
      ++feasible;
      EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      EXPECT_NEAR(pobj, opt, 1e-6 * (1.0 + std::fabs(opt)));
    }
  }
  EXPECT_GE(feasible, 4);  // the table is not all infeasible
}

}  // namespace

namespace {

// (x0 + g[0], g[1], x1 + g[2]) - b in the primal exponential cone, as one
// ACC over three new affine expressions; no b is zero.
void appendexpacc(ZLMtask_t task, const double g[3], const double *b = nullptr)
{
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 0, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 2, 1, 1.0), 0);
  ASSERT_EQ(ZLM_putafegslice(task, 0, 3, g), 0);
  int64_t dom = 0;
  ASSERT_EQ(ZLM_appendprimalexpconedomain(task, &dom), 0);
  const int64_t afes[] = {0, 1, 2};
  ASSERT_EQ(ZLM_appendacc(task, dom, 3, afes, b), 0);
}

TEST_F(MioOpt, MixedIntegerExponentialConeThroughAnAffineConicConstraint)
{
  // min t - x with (t, 1, x - 0.4) in the primal exponential cone, so
  // t >= exp(x - 0.4), x integer in [-3, 3]: x = 0 gives e^-0.4 = 0.670,
  // x = 1 gives e^0.6 - 1 = 0.822, and the relaxation x = 0.4 gives 0.6.
  // The constants (0, 1, -0.4) stand in the expressions' g, in the ACC's b,
  // or spread over both; the checker reads the constraint from g - b.
  const struct {
    double g[3], b[3];
  } forms[] = {
      {{0.0, 1.0, -0.4}, {0.0, 0.0, 0.0}},
      {{0.0, 0.0, 0.0}, {0.0, -1.0, 0.4}},
      {{2.5, 3.0, 0.6}, {2.5, 2.0, 1.0}},
  };
  for (const auto &f : forms) {
    SCOPED_TRACE(testing::Message() << "b = " << f.b[0] << " " << f.b[1] << " " << f.b[2]);
    Model m;
    m.addvar(1, -inf, inf, false);  // t
    m.addvar(-1, -3, 3, true);      // x
    TearDown();
    SetUp();
    load(task, m);
    appendexpacc(task, f.g, f.b);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    EXPECT_NEAR(sol.xx[1], 0.0, 1e-9);
    EXPECT_NEAR(pobj, std::exp(-0.4), 1e-6);
  }
}

TEST_F(MioOpt, NarrowDomainUnderALargeConeHeadIsNoSliver)
{
  // min -2x with (x + 178482310, 1, y + 1) in the primal exponential cone,
  // x in [-9, -8], y in [-5, 23] and an integer z in [-21, -2] outside the
  // cone: x = -8 gives 16. The head's domain [178482301, 178482302] lies
  // within a relative 1e-8 of its bound; taken as a sliver and pinned at
  // its middle it put x at -8.5, and the search closed at 17.
  Model m;
  m.addvar(-2, -inf, inf, false);  // x
  m.addvar(0, -inf, inf, false);   // y
  m.addvar(0, -21, -2, true);      // z
  m.addrow({1, 0, 0}, -9, -8);
  m.addrow({0, 1, 0}, -5, 23);
  reloadonethread(m);
  const double g[] = {178482310.0, 1.0, 1.0};
  appendexpacc(task, g);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  expectoptimal(16.0);
}

// cone_divergingbounds: the row c0 and the power cone C1 raise each other's
// bounds in turn. At x0 = 0, x2 = 2, c0 asks x3 >= 5, so that C1's last
// member -0.5 x3 is at least 2.5 in size; C1 then asks its first member
// 4 + 4 x3 >= 82, so x3 >= 19.5, and so on; the fourth turn put that
// member's bound at 2e20, which no relaxation holds to its tolerance, and
// the root ended without an answer, presolve on. Every integer point is
// infeasible.
TEST_F(MioOpt, ConeBoundsOfADivergingChainLeaveTheRootAnswerable)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/cone_divergingbounds.ptf";
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(testing::Message() << "presolve " << presolve);
    TearDown();
    SetUp();
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  }
}

TEST_F(MioOpt, ConicCertificateWithinItsViolationsTimesTheBoundsIsNoProof)
{
  // min x with (x + 1318815713, 1, y + 1) in the primal exponential cone,
  // x in [-6, 28], y in [-2, 23] and an integer z in [-13, 16.5] outside
  // the cone, the bounds given as cones of the file: x = -6, y = 0 is
  // feasible. The interior point answered the root with a certificate of
  // margin 5.03 and violations of 4e-9 beside bounds of 1.3e9, and the
  // problem was called infeasible. An answer the search cannot prove may
  // stay unknown, but no infeasibility may be claimed.
  const std::string path = ::testing::TempDir() + "mioopt_expcertificate.cbf";
  {
    std::ofstream f(path);
    f << "VER\n3\nOBJSENSE\nMIN\nVAR\n3 1\nF 3\nINT\n1\n2\nCON\n9 3\nL+ 3\nL- 3\nEXP 3\n"
         "OBJACOORD\n1\n0 1.0\nACOORD\n8\n0 0 1.0\n1 1 1.0\n2 2 1.0\n3 0 1.0\n4 1 1.0\n"
         "5 2 1.0\n6 0 1.0\n8 1 1.0\nBCOORD\n9\n0 6.0\n1 2.0\n2 13.0\n3 -28.0\n4 -23.0\n"
         "5 -16.5\n6 1318815713.0\n7 1.0\n8 1.0\n";
  }
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(testing::Message() << "presolve " << presolve);
    TearDown();
    SetUp();
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
    solve();
    EXPECT_NE(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    if (sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL) EXPECT_NEAR(pobj, -6.0, 1e-6);
  }
  std::remove(path.c_str());
}

// Exponential and power cone heads without an upper bound, each over an
// affine term of the integers: the feasible points lie at heads of 1e11
// to 1e62, and the root's certificates of infeasibility, of dual objective
// 0.3 to 1 with residuals of 1e-11 to 1e-15, rule out the points up to
// about 1e11 only. The search took them for proofs and called every one
// of these problems infeasible. The optima are those of every integer
// point's heads in closed form; the first one's leaves, of heads up to
// 1e40, leave its optimum unproved.
TEST_F(MioOpt, ConicCertificateOfHeadsWithoutEndIsNoProof)
{
  conicjudge::solvefilesbothpresolves({{"certificate_freehead.ptf", 3.1178863546391912e19, false},
                                       {"certificate_freehead2.ptf", 7597434853312.222, true},
                                       {"certificate_freehead3.ptf", 21519142433280.48, true},
                                       {"certificate_freehead4.ptf", 4.478114772000066e62, true},
                                       {"certificate_freehead5.ptf", 570162626466.2244, true},
                                       {"certificate_freehead6.ptf", 437595523874700.0, true}});
}

// Without presolve each cone's members are columns of their own, tied to
// the heads and the integers' terms by rows (y - x = 0 lifts the head x
// onto y). The leaves' certificates of infeasibility leave residuals of 1e-13
// on the free heads; moved through those rows they land on the lifted
// members, free as well, which did not take them up on their cones' duals:
// no certificate proved its leaf, and both searches ended on a numerical
// problem at their optima.
TEST_F(MioOpt, ConicCertificateResidualOnALiftedHeadIsTakenUpByItsCone)
{
  conicjudge::solvefilesbothpresolves({{"certificate_liftedhead.ptf", 5012.640231818052},
                                       {"certificate_liftedhead2.ptf", 319516.49606251717}});
}

// Power cones of three left members, the head free above: the search
// keeps them as conic rows of the task, whose dual cone had no measure, and
// the root's certificates of infeasibility (dual objective near 1, the
// multiplier of the free head 0 and the tail's 1e-7 to 1e-6 off 0, outside
// the dual cone) were held to their residuals on finite bounds alone: both
// problems were called infeasible, their optima 1.0e10 and 8.5e12.
TEST_F(MioOpt, ConicCertificateOfAPowerConeOfThreeLeftMembersIsMeasured)
{
  conicjudge::solvefilesbothpresolves({{"certificate_powerleft3.ptf", 10180364880.906359},
                                       {"certificate_powerleft3b.ptf", 8517500472007.108}});
}

// Exponential cone heads without an upper bound over affine terms of the
// integers with coefficients up to 154: the nodes of the integers far from
// the optimum hold their least objectives at heads of exp(100) and beyond.
// Their certificates of infeasibility prove nothing (the free heads take
// their residuals without end), and the multipliers of a bound at that
// height are beyond the interior point's reach: each search found its
// optimum and ended on a numerical problem without proving it. Held at
// most the incumbent, such a node has a certificate of small residuals.
TEST_F(MioOpt, ConicNodeBeyondTheCutoffIsClosedByItsCertificate)
{
  conicjudge::solvefilesbothpresolves({{"certificate_beyondcutoff.ptf", -4.1968999999999985},
                                       {"certificate_beyondcutoff2.ptf", -52.40908079332097},
                                       {"certificate_beyondcutoff3.ptf", 228.40619047555316}});
}

// The leaves of x1 = 1 and 2 hold the head of a dual exponential cone at
// exp(119) and exp(265) and beyond; their certificates of infeasibility
// prove nothing (free heads), and no cutoff held them at first: without
// presolve the search meets them before its first solution, found the
// optimum -200.2096 later and ended on a numerical problem with the
// leaves' bound -212.08. Solved again below the cutoff once the tree is
// exhausted, each has a certificate that proves it beyond.
TEST_F(MioOpt, ConicLeafUndecidedBeforeTheFirstSolutionIsSolvedAgainBelowTheCutoff)
{
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF})
    for (int32_t threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "presolve " << presolve << " threads " << threads);
      conicjudge::solvefileandjudge(
          "conicleaf_beforeincumbent.ptf",
          {{ZLM_IPAR_NUM_THREADS, threads}, {ZLM_IPAR_PRESOLVE_USE, presolve}},
          -200.20955793761865);
    }
}

// x3 >= 1.5 x4 exp((x0 + 1.55) / (1.5 x4)) with x3 free, x4 in [0, 1] and
// x0 in [-2, 2] integers: the nodes of x4 = 0 and x0 >= -1 are empty, the
// cone's members held at 0 and above 0. Their certificates lie on the edge
// of the dual cone with a residual on the free head, no proof, and without
// presolve the nodes stayed undecided: the search ended on a numerical
// problem at its optimum, after 53 relaxations instead of 9.
TEST_F(MioOpt, ConicNodeWhoseBoxEmptiesAConeIsInfeasible)
{
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF})
    for (int32_t threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "presolve " << presolve << " threads " << threads);
      conicjudge::solvefileandjudge(
          "cone_memberheldatzero.ptf",
          {{ZLM_IPAR_NUM_THREADS, threads}, {ZLM_IPAR_PRESOLVE_USE, presolve}}, 0.5568015831716);
    }
}

// Power cones of three left members over heads free above, two of them
// integers: at every integer point a left member is below 0, or at 0 beside
// a tail apart from 0. The cones stay conic rows of the task; the nodes'
// certificates (the head's multiplier 0, the tail's off 0) prove nothing,
// and the search split the integer heads without end. On the ranges of the
// rows' members over its box such a node is empty.
TEST_F(MioOpt, ConicNodeWhoseBoxEmptiesAConicRowIsInfeasible)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/cone_powerleft3_heldatzero.ptf";
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(testing::Message() << "presolve " << presolve);
    TearDown();
    SetUp();
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
    ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_RELAXS, 2000);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  }
}

// Nodes with every integer variable fixed whose relaxation no simplex run
// nor the child task decides; with nothing left to split, the search used
// to end on a numerical problem. In the first two every run ends with a
// certificate of infeasibility whose margin is positive but small beside
// its duals (the rows are missed by 1 or 2 at 5e6 and 9e6): every point of
// such a node misses a row by more than the rows' tolerance, and the
// problems are infeasible. In the third, x4 <= -2.5 of c1 at x0 = 3 takes
// the rounding of its side's 9e6 as 3e-4 in x4, the runs' points lie
// outside x4 >= -2.5 and fail the engine's check; moved into the bounds
// the point is the optimum, which the Lagrangian bound of the runs' duals
// confirms. In the fourth such leaves come before any incumbent: their
// Lagrangian bounds stay, and the incumbent -39 found later passes them. In
// the fifth the undecided node is the root, and the solution limit, reached
// there, ends the search before the numerical trouble does. In the sixth
// the relaxation calls the leaf x0 = 3, x1 = 1, x2 = 2, x3 = 1, x4 = 1
// optimal at x6 = 4.9999973 by holding x4 at 1 + 3.3e-12, 2.9e-7 better
// than the optimum; with x6 <= 5 each of its points misses the first row by
// 2e-6 at the integer values, so that the check accepts none. In the
// seventh the runs' points of the leaves x0 = -1, x1 = 2, x5 = -1 take
// x6 = 1.0000228, and the node's bound x6 <= 0.99999966767 misses the third
// row by 3e-3: moved into the bounds that the rows give at the integer
// values, the point is the optimum, where before no solution was found.
TEST_F(MioOpt, UndecidedNodesWithEveryIntegerFixedAreDecided)
{
  Model missed;  // 1e6 x3 >= 5000001 at x3 <= 5
  missed.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  missed.addvar(-3, 0, 0, true);
  missed.addvar(9, 3, 3, true);
  missed.addvar(-6, -4, 1, true);
  missed.addvar(-4.5, -0.5, 5, false);
  missed.addvar(2.5, -2, 1, false);
  missed.addrow({-3e6, 0, 0, 1e6, 0}, 5000001, inf);
  Model fixedrow;  // 3e6 x1 <= -9000002 at x1 = -3, beside two rows it meets
  fixedrow.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  fixedrow.addvar(4, 0, 4, true);
  fixedrow.addvar(5, -3, -3, true);
  fixedrow.addvar(4, 0, 3, true);
  fixedrow.addvar(3, 0, 4.25, false);
  fixedrow.addrow({0, -3, 0, 0}, 9, inf);
  fixedrow.addrow({0, 3e6, 0, 0}, -inf, -9000002);
  fixedrow.addrow({0, 6, 0, 0}, -inf, -18);
  Model rounded;  // -3e6 x0 - 3e-6 x4 >= -8999999.9999925 at x0 = 3
  rounded.addvar(-6, 3, 3, true);
  rounded.addvar(3, -inf, inf, true);
  rounded.addvar(-7, 0, 1, true);
  rounded.addvar(-5, -2, 1.25, false);
  rounded.addvar(-5.5, -2.5, 2.25, false);
  rounded.addrow({0, 5, 5, -5, 0}, -inf, 30);
  rounded.addrow({-3e6, 0, 0, 0, -3e-6}, -8999999.9999925, inf);
  rounded.addrow({1017234, 95092, 0, 0, 0}, -inf, 3337755);
  rounded.addrow({0, 2, 0, 0, 0}, 6, 6.5);
  Model later;  // x6 >= 4.25 of c1 at x0 = 2, x4 = -4: such leaves cost 12.875 and more
  later.addvar(-1, -1, 2, true);
  later.addvar(3, 0, 1, true);
  later.addvar(-9, 0, 1, true);
  later.addvar(3, 0, 5, true);
  later.addvar(0, -inf, -2.3, true);
  later.addvar(-9, 0, 3, true);
  later.addvar(3.5, -2, 4.25, false);
  later.addrow({0, -2, 0, -4, -6, 0, 0}, 12, 12);
  later.addrow({2, 0, 0, 1e-6, 3e6, 0, 1e-6}, -11999995.999992749, inf);
  later.addrow({0, -2, 0, -4, -6, 0, 0}, 12, 12);
  later.addrow({0, 0, -1, 0, 1, 0, 0}, -4, inf);
  Model limited;  // the root's rows mix 2e6 and 1e-6: its relaxation stays undecided
  limited.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  limited.addvar(0, -1, -1, true);
  limited.addvar(-6, -inf, inf, true);
  limited.addvar(8, 2, 2, true);
  limited.addvar(2, -1, -1, true);
  limited.addvar(5, 0, 1, true);
  limited.addvar(3.5, -2, 2.25, false);
  limited.addrow({4, -1, 0, 2, -6, 1}, -10.75, inf);
  limited.addrow({2e6, 2e6, -2, 0, -3e-6, -1e-6}, -4.00000525, inf);
  limited.addrow({0, 1011210, 0, 3616, 77521, 0}, -inf, 1086669);
  limited.addrow({6e6, 6e6, -6, 0, -9e-6, -3e-6}, -12.00001575, inf);
  limited.addrow({0, 1, 0, 0, -1, 0}, -inf, 4);
  limited.addrow({0, 1, 0, 0, -1, 0}, 1, inf);
  Model scaled;  // x0 + 2e-6 x1 + 1e6 x2 - 3e-6 x3 + 3e6 x4 + 3 x6 >= 5000018.000001
  scaled.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  scaled.addvar(-5, 1, 3, true);
  scaled.addvar(0, 1, inf, true);
  scaled.addvar(2, -2, 3, true);
  scaled.addvar(-6, -inf, inf, true);
  scaled.addvar(-6, 0, 2, true);
  scaled.addvar(-0.5, -4.5, 3.25, false);
  scaled.addvar(-5, -3.5, 5, false);
  scaled.addrow({1, 2e-6, 1e6, -3e-6, 3e6, 0, 3}, 5000018.000001, 5000021.000001);
  scaled.addrow({0, 0, 1, -1e6, 0, 0, 0}, -inf, 0);
  scaled.addrow({-1, 1, 0, 0, 0, 0, 0}, -inf, -1);
  scaled.addrow({0, 0, 0, 3, 0, 0, 0}, -0.5, 3.5);
  Model equation;  // 3e6 x1 + 3e6 x6 <= 8999999 beside an equation exact at x6 = 1
  equation.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  equation.addvar(-5, -2, -1, true);
  equation.addvar(4, -inf, 2.7, true);
  equation.addvar(-1, -1, 3, true);
  equation.addvar(8, 0, 1, true);
  equation.addvar(1, 0, 1, true);
  equation.addvar(-3, -3.5, inf, true);
  equation.addvar(-0.5, -4.5, 2, false);
  equation.addrow({0, 0, 0, 1, 1, 0, 0}, 1, 1);
  equation.addrow({2, 3e-6, 0, 0, 0, -2e6, 3e-6}, 1999998.000009, 1999998.000009);
  equation.addrow({0, 3e6, 0, 0, 0, 0, 3e6}, -inf, 8999999);
  equation.addrow({0, 1, 0, 0, -1, 0, 0}, -3, inf);
  equation.addrow({-1, 0, 0, 0, 0, 1, 0}, -inf, 3);
  const struct {
    const char *name;
    const Model *model;
    double optimum;     // NAN: infeasible
    bool withpresolve;  // presolved, rounded ends at -8.50023, within the tolerances
    bool bare;          // no cuts, no heuristics
    int32_t maxsols;    // the solution limit, -1: none
  } cases[] = {{"missed", &missed, NAN, true, false, -1},
               {"fixedrow", &fixedrow, NAN, true, false, -1},
               {"rounded", &rounded, -8.5, false, false, -1},
               {"later", &later, -39.0, true, true, -1},
               {"limited", &limited, 15.875, false, false, 1},
               {"scaled", &scaled, -45.75, true, false, -1},
               {"equation", &equation, 24.50000017, false, false, -1}};
  for (const auto &c : cases)
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      if (presolve == ZLM_PRESOLVE_MODE_ON && !c.withpresolve) continue;
      SCOPED_TRACE(testing::Message() << c.name << " presolve " << presolve);
      reloadonethread(*c.model);
      ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
      ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-7);
      if (c.bare) {
        for (int32_t cut : {ZLM_IPAR_MIO_CUT_CLIQUE, ZLM_IPAR_MIO_CUT_CMIR, ZLM_IPAR_MIO_CUT_GMI,
                            ZLM_IPAR_MIO_CUT_IMPLIED_BOUND, ZLM_IPAR_MIO_CUT_KNAPSACK_COVER,
                            ZLM_IPAR_MIO_CUT_LIPRO})
          ZLM_putintparam(task, cut, ZLM_OFF);
        ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0);
        ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0);
      }
      // An undecided node with the solution limit reached: the search ends
      // on the limit, with a feasible solution.
      if (c.maxsols != -1) {
        ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_SOLUTIONS, c.maxsols);
        EXPECT_EQ(solve(), ZLM_RES_TRM_NUM_MAX_NUM_INT_SOLUTIONS);
        EXPECT_EQ(sol.solsta, ZLM_SOL_STA_PRIM_FEAS);
        EXPECT_LE(pobj, c.optimum + 1e-6 * (1.0 + std::fabs(c.optimum)));
        // The end's polish improves the continuous part (x5 from -2 to
        // 2.25); the items report the solution handed back.
        EXPECT_NEAR(dinf(ZLM_DINF_MIO_OBJ_INT), pobj, 1e-9 * (1.0 + std::fabs(pobj)));
        EXPECT_LE(dinf(ZLM_DINF_MIO_OBJ_REL_GAP), 1e-6);
        continue;
      }
      EXPECT_EQ(solve(), ZLM_RES_OK);
      if (std::isnan(c.optimum))
        EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
      else
        expectoptimal(c.optimum);
    }
}

TEST_F(MioOpt, IntegerAtItsBoundBesideALargeConeHeadIsNoBranchingCandidate)
{
  // min 4x - 2y with (x + 24154959, 1, y + 1) in the primal exponential
  // cone, x integer in [-22, 4], y in [-6, 22]: x = -22 and
  // y = ln(24154937) - 1. The interior point leaves x at -22.000013, below
  // its bound by its tolerance relative to the cone head of 2.4e7 but
  // fractional by more than the integrality tolerance; a branching there
  // gives an empty child and one equal to the node, without end. Within
  // the branch limit the search must prove the optimum, on one thread and
  // on several.
  const double optimum = -88.0 - 2.0 * (std::log(24154937.0) - 1.0);
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    // The bounds come as rows, as a conic file states them.
    Model m;
    m.addvar(4, -inf, inf, true);    // x
    m.addvar(-2, -inf, inf, false);  // y
    m.addrow({1, 0}, -22, 4);
    m.addrow({0, 1}, -6, 22);
    TearDown();
    SetUp();
    load(task, m);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads);
    ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, 1000);
    const double g[] = {24154959.0, 1.0, 1.0};
    appendexpacc(task, g);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    expectoptimal(optimum);
  }
}

}  // namespace

namespace {

// Market split: binaries with sum_j a_ij x_j = b_i for rows of random
// weights and b_i half of the row's sum; with three rows over 16 binaries
// the seeds below are infeasible, which the search proves only by
// enumeration, with propagation conflicts at nearly every node.
Model marketsplit(uint32_t seed, int32_t rows, int32_t n)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> w(1, 40);
  Model m;
  for (int32_t j = 0; j < n; ++j) m.addvar(0, 0, 1, true);
  for (int i = 0; i < rows; ++i) {
    std::vector<double> a(n);
    double total = 0;
    for (double &v : a) total += v = w(rng);
    m.addrow(a, std::floor(total / 2), std::floor(total / 2));
  }
  return m;
}

TEST_F(MioOpt, LearnedRowsShortenTheSearch)
{
  // The same runs with conflict and dual-ray analysis off and on, on one
  // thread: both prove the problems infeasible, and the learned rows save
  // relaxations.
  int32_t total[2] = {0, 0};
  for (uint32_t seed : {1u, 2u, 3u}) {
    int32_t status[2] = {0, 0};
    for (int32_t on : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " analysis " << on);
      reloadonethread(marketsplit(seed, 3, 16));
      ZLM_putintparam(task, ZLM_IPAR_MIO_CONFLICT_ANALYSIS_LEVEL, on ? 1 : 0);
      ZLM_putintparam(task, ZLM_IPAR_MIO_DUAL_RAY_ANALYSIS_LEVEL, on ? 1 : 0);
      EXPECT_EQ(solve(), ZLM_RES_OK);
      status[on] = sol.prosta;
      total[on] += iinf(ZLM_IINF_MIO_NUM_RELAX);
    }
    EXPECT_EQ(status[0], ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_EQ(status[1], ZLM_PRO_STA_PRIM_INFEAS);
  }
  EXPECT_LT(total[1], total[0]);
}

}  // namespace

namespace {

TEST_F(MioOpt, StrongBranchingTrialsShrinkTheTree)
{
  // Reliability branching (the strong selection) against pure pseudocost
  // branching, on one thread without root cuts or heuristics: the same
  // optima, judged by the checker, in fewer branches over the seeds.
  int64_t branches[2] = {0, 0};
  for (uint32_t seed : {3u, 4u, 5u, 6u}) {
    double opt[2] = {0.0, 0.0};
    for (int32_t strong : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " strong " << strong);
      reloadonethread(setcover(seed, 60, 100));
      ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0);
      ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0);
      ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 0.0);
      ZLM_putintparam(task, ZLM_IPAR_MIO_VAR_SELECTION,
                      strong ? ZLM_MIO_VAR_SELECTION_STRONG : ZLM_MIO_VAR_SELECTION_PSEUDOCOST);
      EXPECT_EQ(solve(), ZLM_RES_OK);
      EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      opt[strong] = pobj;
      branches[strong] += iinf(ZLM_IINF_MIO_NUM_BRANCH);
    }
    EXPECT_NEAR(opt[0], opt[1], 1e-6);
  }
  EXPECT_LT(branches[1], branches[0]);
}

}  // namespace

namespace {

TEST_F(MioOpt, LearnedRowsKeepTheOptimumOfMixedProblems)
{
  // Seeded mixed problems with general integers, continuous variables,
  // equality and ranged rows, solved to a zero gap with the analyses kept on
  // throughout (level 2) and with them off, on one and on four threads: the
  // same status and optimum (each solution judged by the checker), so no
  // learned row cut off the optimum.
  int32_t feasible = 0;
  for (uint32_t seed = 200; seed < 216; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coef(-6, 6), rhs(-4, 10);
    Model m;
    for (int32_t j = 0; j < 12; ++j) m.addvar(coef(rng), -3, 5, true);
    for (int32_t j = 0; j < 5; ++j) m.addvar(coef(rng) * 0.6, -1.5, 4.0, false);
    for (int32_t i = 0; i < 8; ++i) {
      std::vector<double> a(17);
      for (double &v : a) v = rng() % 3 == 0 ? 0.0 : coef(rng) * (i % 3 == 2 ? 0.75 : 1.0);
      const double r = rhs(rng);
      if (i == 0)
        m.addrow(a, r, r);
      else if (i % 2)
        m.addrow(a, -inf, r + 0.5);
      else
        m.addrow(a, r - 3.0, r);
    }
    for (int32_t threads : {1, 4}) {
      int32_t prosta[2] = {0, 0};
      double obj[2] = {0.0, 0.0};
      for (int32_t level : {0, 2}) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << " threads " << threads << " level " << level);
        TearDown();
        SetUp();
        load(task, m);
        ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads);
        ZLM_putintparam(task, ZLM_IPAR_MIO_CONFLICT_ANALYSIS_LEVEL, level);
        ZLM_putintparam(task, ZLM_IPAR_MIO_DUAL_RAY_ANALYSIS_LEVEL, level);
        ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 0.0);
        EXPECT_EQ(solve(), ZLM_RES_OK);
        prosta[level / 2] = sol.prosta;
        obj[level / 2] = pobj;
        if (sol.prosta == ZLM_PRO_STA_PRIM_FEAS) EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      }
      EXPECT_EQ(prosta[0], prosta[1]);
      if (prosta[0] == ZLM_PRO_STA_PRIM_FEAS) {
        EXPECT_NEAR(obj[0], obj[1], 1e-6 * (1.0 + std::fabs(obj[0])));
        feasible += threads == 1;
      }
    }
  }
  EXPECT_GE(feasible, 4);  // the table is not all infeasible
}

// Problems whose coefficients of 1e6 and 1e-6 once made a cut or a learned
// row cut off the optimum, each under the setting that showed it:
// - lipro_narrowbounds: x3 = -0.75 - 1e-6 x0 within bounds 1e-6 apart. The
//   lift-and-project cut 0.5 x0 <= 1e-9 cut off the optimum (1, 0, -1.5,
//   -0.750001), with presolve and every cut and heuristic: 9 (integer
//   optimal) at -13.5.
// - conflict_tinyfraction: -2e6 x0 + 2e-6 x1 - x2 - 2e6 x5 = -6000002. The
//   rounding of a reason with the side 3.000001 learned a row that holds
//   x2 >= 2 + 2.8e-10, which x1 <= 0 and x2 = 2 miss; without presolve, cuts
//   and heuristics every node closed and the problem was called infeasible.
// - conflict_roundedfraction: -1e6 x1 - 1e6 x3 - 3 x0 - 3 x4 - 3e-6 x5 =
//   -3000020.999997, which the only integer points meet to 2.1e-10. The
//   reason of x3 >= 4, rounded with the fraction 1.2e-5 and added times 1e6,
//   learned a row 4e-5 past the optimum; without presolve, cuts and
//   heuristics the problem was called infeasible.
// - gmi_cancelledside, gmi_cancelledside2: -1e6 x0 with the fixed x0 and
//   terms of 1e-6 in one equation. In the first the tableau row of x1 held
//   -5e11 x0 and -5e5 times the fixed slack 2e6: the Gomory cut x1 <= -4
//   rounded a side shifted by 1e12 and cut off the optimum, without presolve
//   and with the default cuts (-6.5 for -8, and -22.5 for -24.125).
// - gmi_missedrow: -1e6 x6 - 3 x2 = -20233299.86 and 10000 x6 - 6.132 x1
//   in a range of 1e-9. The tableau row of x1 over their slacks, terms of
//   3.3e4 cancelling to 7, missed the relaxation's point by 5.1e-6, within
//   its rounding; its Gomory cut x1 + 0.4997 x2 <= -3.5023 divided that by
//   1 - 0.9902 and cut off the feasible x1 = -7, x2 = 7 by 5.4e-4, and the
//   problem was called infeasible (without presolve and heuristics).
// - gmi_smallentry: -3e6 x6 beside 2e-6 x2 in an equation. The tableau row
//   of x4 dropped the entries 3.3e-7 of the slack of x0 - 1e6 x1 <= 0 (which
//   ranges over 1e6) and 6.7e-7 of x2 as small beside 1e6; the Gomory cut
//   x4 + x1 - x3 <= 5 cut off the optimum, without presolve and with the
//   default cuts (51.250001 for 52.25).
// - gmi_inexactrow: -1e5 x9 in an equation with a side of 3.7e11 fixes the
//   free x9 at 3.66e6, and 1e-6 x9 sits in two more rows. The tableau row of
//   x5 in the presolved problem missed the relaxation's own point by 1.6e-5
//   (its basis solves lost the term of x9), and its Gomory cut
//   3.54 x3 + 3.54 x5 >= -10.6219 cut off x3 + x5 = -3 of the optimum by
//   7e-5: with presolve, without heuristics the problem was called
//   infeasible.
// - projib_cancelledside: 1e4 x4 = -5.4e10 + ... with the free x4 bounded
//   near -5.4e6 by two more rows. The projected implied-bound cut of that
//   row, x4 projected out at its bound, kept 1.5e-5 of the cancellation of
//   the side against 1e4 times x4's bound as its right-hand side, and
//   2e-6 x1 <= 1.5e-5 cut off x1 = 9 of the optimum: without presolve and
//   heuristics the problem was called infeasible.
// - lipro_nearsplit, lipro_nearsplit2: 3e6 x5 (3e6 x3 - 3e6 x4) in an
//   equation (inequality) with terms of 1e-6 keeps the relaxation's value of
//   x5 (x3) within 2e-6 of an integer. The lift-and-project cut of that split,
//   1.79e-6 x5 - 1e-6 x6 <= -5.4066e-7 (1.7333e-6 x3 <= -1.799e-6 in the
//   presolved second), cut off the optimum, with every cut and heuristic
//   (6.1667 for 2.833332 without presolve, 13.275 for 21.675 with it).
// - lipro_tinyduals: 1e6 x4 and 1e6 x2 beside terms of 1e-5 and 3e-6 in
//   equations. The duals of the membership problem of the split on x1 gave
//   0.00113 x0 - 0.00113 x1 - 1.1e-6 x3 >= 0.00115, which the side x1 >= -8
//   meets only down to 2.4e-5: the lift-and-project cut alone, without
//   presolve and heuristics, called the problem infeasible (10.6354). Its
//   equations fix x3 through those tiny terms only, so that their tolerance
//   leaves the objective room below 10.6354: the default settings end at
//   10.63496, a polish that scales at 10.63532, both meeting every row.
// - probing_tinyterms: x3 - 1e6 x5 beside 2e-6 and 3e-6 terms in an equation
//   leaves x5 a sliver of 3.4e-11 on each side of the probe on x3, which the
//   probing substitution counts as fixed. Taken at an end of the sliver
//   rather than its middle, the tiny terms had to make up the rest and x2
//   went to -2 (33.1458 for 36.1458, with presolve and default cuts); taken
//   at its middle, it held the tiny terms at one sum (20.479 without cuts
//   and heuristics).
// - probing_tinyfreedom: 1e6 x9 beside 3e-6 x6 and -2e-6 x7 in an equation:
//   probing x5 pins x9 on each side to the freedom of x6 and x7, 3.7e-11
//   wide. The substitution fixed x9 within it and so the tiny terms' sum,
//   which x6 = -3, x7 = -2 of the optimum miss by 2e-6 (30.63 for 45.11,
//   with presolve and without cuts and heuristics).
// - probing_sliver: 3e-6 x2 + x4 within 8.9e-10, x4's bounds 3e-6 apart, so
//   probing x2 pins x4 on each side to a point that a row side or x4's own
//   bound makes, within a sliver of the loosened bounds. At the sliver's
//   middle, x2 = 0 missed the row by about 1e-9 with x4 exact: 5 was called
//   integer optimal for 0 (with presolve, without cuts and heuristics).
// - onebinary_pinnedend: -0.5 x3 - 4 x5 + 2 x7 = 0.99998 puts x5 and x7 at
//   ends of their bounds at either value of x3, and presolve pinned them
//   there, x7 at a bound 3.2e-9 past what 7.2e-6 x3 + 8.1e-5 x6 + x7 = 3.25
//   reaches with x6 in its bounds: x6 had to move by 4e-5, and the problem
//   was called infeasible (with presolve and the default cuts).
// - checkprob_tinyfree, checkprob_tinyfree2: an equation scaled to 1e-5
//   holds -2.5e-11 (3.3e-10) times a free column. The problem check dropped
//   the term as within the zero tolerance: the free column went to 5e5 and
//   the integer optimal point missed the equation by 1.3e-5 at -2591684 for
//   -23320210; the second was called infeasible. In every setting, presolve
//   off included.
// - checkprob_tinyscaled: -2.8e-10 x3 on x3 in [-3, 5] in an equation scaled
//   to 1e-5 that another equation ties to x6: dropped, the term moved x6 by
//   6e-6 and the other equation by 6.5e-3, and the problem was called
//   infeasible in every setting.
// - polish_tinyslackdual: -6468081.7 x6 in c1 and -3.7e-5 x6 in the
//   objective. The node of the integer optimum ended at x6 = 1.76 with c1
//   tight: the reduced cost 5.7e-12 of c1's slack passed the dual tolerance
//   unscaled, though moving that slack by 1.6e10 gains 0.09. The polish of
//   the incumbent solved the same unscaled hot start, and -5.98858 was called
//   integer optimal for -6.08023 in every setting, presolve off included.
// - hotstart_widerangedual: 1.1e-5 x7 in c2 alone, and presolve bounds x7
//   to [2032677, 2562944]. The node x1 >= -2 hot-started unscaled to x7
//   basic with a reduced cost of 8.5e-11 (its dual objective 4.5e-5 below
//   its primal one) and x3 = 0; its integral point closed it by the primal
//   objective, and -3.863e-4 was called integer optimal for -4.163e-4 (with
//   presolve, without cuts and heuristics).
// - cmir_tinyunbounded: 300000 x3 = 1.4e12 in c2 and 3e-7 x3 in c0, x3
//   without an upper bound. A CMIR cut came out with -4.4e-13 x3, dropped as
//   the noise of its rows' cancellation though x3 = 4.7e6 makes it 2e-6, and
//   -0.1475 x0 - 0.4371 x2 <= -3.7099269 cut off the optimum: the problem was
//   called infeasible (without presolve and heuristics).
// - cmir_parallelrows: presolve leaves three rows over x0 binary and x3, x4
//   continuous that are nearly parallel in x0 and x4 (8 x0 - 1e6 x3 + 1e-6 x4
//   in a range of 1e-9, -0.4995 x0 - 3e-4 x3 + 1e-6 x4 = 0.0763528). Met
//   exactly they stop at x0 = 0.46, the root's bound 2845530; met within
//   their tolerance x0 = 1 reaches 5362346. The CMIR cut of the objective row
//   bounded by the root's bound cut that optimum off by a whole unit, and
//   715999 was called integer optimal (CMIR alone, without heuristics).
// - relax_hugesides: 1e6 x3 in three equations whose sides are 3e12, where
//   neighbouring doubles lie 4.9e-4 apart. No relaxation's row ever met the
//   simplex engine's check, which held a row's residual to an absolute 1e-6
//   (its right-hand side is 0, the sides lying on its slack), every node
//   stayed undecided, and the search ended on a numerical problem with its
//   optimal point found (presolve on or off, without cuts and heuristics).
// - knapsack_cancelledsides: sides of 2.7e13 and 2.7e7 (times 1e6) in rows
//   that the knapsack cover separator aggregated until every term but
//   3.8e-16 x2 cancelled, leaving -1.5e-4 of their rounding as the side: the
//   knapsack without points cut the root off, and the problem was called
//   infeasible (without presolve and heuristics, with the default cuts).
// - knapsack_cancelledrows: c3 nearly three times c0, with 1.9e6 x5 and
//   5.6e6 x5. Their aggregation left -8e-7 x0 + 4e-7 x1 + 7e-7 x4 <=
//   -8.00006e-7, whose exact side the optimum misses by 6e-12; the knapsack
//   cover x0 >= 1 of that side cut it off: -19.41 was called integer optimal
//   for -29.41 with the default cuts, presolve on or off.
// - redcost_tinyentry (and its presolved copy _reduced): x4 basic at the
//   root at 3.9999993 below its upper bound 4, its tableau row with an
//   entry of 4.2e-11 on c0's slack, which moves x4 through x6 (4.1e6 x4 and
//   0.5 x6 in c1) at no cost. Reduced-cost fixing passed the entry over,
//   implied a cost of 7.2e6 per unit and, with any incumbent, set x4 >= 4
//   for the whole tree: 12 (1.5 without heuristics) was called integer
//   optimal for -2.000003, presolve on or off.
TEST_F(MioOpt, LargeAndTinyCoefficientsKeepTheOptimum)
{
  // every: heuristics and probing at level 3 too; liftproject, cmir: that
  // cut alone, without heuristics; quiet: the default cuts without them.
  enum cutset { none, defaults, every, liftproject, cmir, quiet };
  constexpr int32_t pseudo = ZLM_MIO_NODE_SELECTION_PSEUDO;
  const struct {
    const char *file;
    double optimum;
    bool presolve;
    cutset cuts;
    // How far below the optimum a point that meets the rows within their
    // tolerance (checked by solve) may lie.
    double below = 0.0;
    int32_t nodeselection = ZLM_MIO_NODE_SELECTION_FREE;
  } cases[] = {{"lipro_narrowbounds.ptf", -16.000005, true, every},
               {"conflict_tinyfraction.ptf", -15.0, false, none},
               {"conflict_roundedfraction.ptf", 42.0, false, none},
               {"gmi_cancelledside.ptf", -8.0, false, defaults},
               {"gmi_cancelledside2.ptf", -24.125, false, defaults},
               {"gmi_cancelledside2.ptf", -24.125, false, every},
               {"gmi_smallentry.ptf", 52.25, false, defaults},
               {"gmi_missedrow.ptf", 12522394.9228, false, quiet},
               // x6 = 7 meets c1 and c3 within their tolerance at -7326969.33.
               {"gmi_inexactrow.ptf", -7326960.32753, true, quiet, 10.0},
               {"gmi_inexactrow.ptf", -7326960.32753, false, quiet, 10.0},
               // The leaf x4 = 1, x6 = 2 has no point: its equations leave
               // x8 no value together. Its relaxation met them with x4 at
               // 1.00000087, past its bound, and that point, 54 below the
               // optimum, was called optimal.
               {"gmi_inexactrow.ptf", -7326960.32753, false, quiet, 10.0, pseudo},
               {"projib_cancelledside.ptf", 48636025.5935, false, quiet},
               {"projib_cancelledside.ptf", 48636025.5935, true, quiet},
               {"lipro_nearsplit.ptf", 2.833332, false, every},
               {"lipro_nearsplit2.ptf", 21.675, true, every},
               {"probing_tinyterms.ptf", 36.1458333, true, defaults},
               {"probing_tinyterms.ptf", 36.1458333, true, none},
               {"probing_tinyfreedom.ptf", 45.1105338, true, none},
               {"probing_sliver.ptf", 0.0, true, none},
               {"onebinary_pinnedend.ptf", -2.515594461, true, defaults},
               {"lipro_tinyduals.ptf", 10.6353618, false, liftproject, 5e-4},
               {"checkprob_tinyfree.ptf", -23320210.2059, false, none},
               {"checkprob_tinyfree.ptf", -23320210.2059, true, defaults},
               {"checkprob_tinyfree2.ptf", 2.0, false, none},
               {"checkprob_tinyscaled.ptf", 41439.5100186, false, none},
               {"checkprob_tinyscaled.ptf", 41439.5100186, true, defaults},
               {"polish_tinyslackdual.ptf", -6.08022954, false, none},
               {"polish_tinyslackdual.ptf", -6.08022954, true, defaults},
               {"hotstart_widerangedual.ptf", -4.162604290668e-04, true, none},
               {"cmir_tinyunbounded.ptf", 14223402.67, false, cmir},
               {"cmir_parallelrows.ptf", 5362345.854041, true, cmir},
               {"relax_hugesides.ptf", -21032491.49, false, none},
               {"knapsack_cancelledsides.ptf", 243939939.5, false, quiet},
               {"knapsack_cancelledrows.ptf", -29.4109190581, false, defaults},
               {"knapsack_cancelledrows.ptf", -29.4109190581, true, defaults},
               {"redcost_tinyentry.ptf", -2.000003, true, defaults},
               {"redcost_tinyentry_reduced.ptf", -2.000003, false, defaults},
               {"redcost_tinyentry_reduced.ptf", -2.000003, false, none},
               // Rows that agree on a continuous variable only within their
               // tolerance (4.87e-5 x6 and 6770 x6; 8.4e-4 x6 and 1e-5 x6):
               // their exact windows leave the variable no value. Without
               // the presolve the relaxations, which hold the rows to the
               // feasibility tolerance, meet them at x2 = -3 with misses of
               // 3e-7 for -49.17.
               {"propagate_tolerantwindow.ptf", -39.1935443, true, defaults},
               {"propagate_tolerantwindow.ptf", -39.1935443, false, defaults, 10.0},
               {"propagate_tolerantwindow.ptf", -39.1935443, false, none, 10.0},
               {"propagate_tolerantwindow2.ptf", 8.49936775, true, defaults},
               {"propagate_tolerantwindow2.ptf", 8.49936775, false, none},
               // The root's dual of c3 had the wrong sign by 4.4e-10, within
               // the tolerance, over a slack range of 3.6e6: -11.3905848 at
               // x0 = 2, x1 = 1 was called optimal, 1.6e-3 short.
               {"relax_wrongsignslack.ptf", -11.392181525, true, defaults},
               // The relaxation's certificate leaves -1e-11 x7 of a free x7
               // out; the root was closed as infeasible at a heuristic's
               // -5603535.66. The rows' tolerance lets x7 lower the objective.
               {"certificate_tinyfree.ptf", -8175132.77888, true, defaults, 1e3},
               // Once x3 = 1 is fixed c1 reads -400 x0 + 500 x1 - 500.0002 x2
               // + 500 x4 = 299.99980000034, whose side, in units of the
               // divisor 0.0002, was rounded with a slack of 1e-6 units
               // (2e-10): its rounding of the fixed term made the equation
               // miss every multiple, and the problem was called infeasible,
               // though x = (-2, -3, 1, 1, 3) meets both rows exactly.
               {"presolve_finedivisor.ptf", -17.0, true, none},
               // Probing x0 left the free x7 below 0.2625 and 1.2625 on its
               // two sides, with no lower end: that passed as a sliver, and
               // the substitution x7 = -3.4e10 + 20406 x0 cut off the optimum
               // (x7 = -6.4e10 at x0 = 0); the problem was called infeasible.
               {"probing_freesliver.ptf", -171010125377.0, true, none},
               // 1.448 x3 <= 38949361.3976083 bounds x3 at 26898730.246967055;
               // 7 x0 + 1e6 x3 = 26898730246973.285 with x0 in [-3, 1] puts x3
               // up to 2.1e-5 above that, which passed as within its relative
               // 1e-9: x3 was substituted by the equation, x0 went to -3 for
               // its cost, the point missed the bound's row by 3e-5, and the
               // problem was called infeasible (its optimum has x0 = 1).
               {"presolve_hugeimpliedbound.ptf", -161392374.482, true, none},
               // x0 <= 27000000 passed as implied by x0 + x3 <= 27000000.02
               // to its relative 1e-9; x0 = 2 x1 + x2, x0's other row, took
               // its place, the objective pushed x0 to 27000000.02, past its
               // bound, and the problem was called infeasible.
               {"presolve_hugeimpliedfree.ptf", 27000000.0, true, none},
               {"presolve_hugeimpliedfree.ptf", 27000000.0, true, defaults},
               // The slack of 3e5 x4 + 3e-7 x5 = 13274994.057147 (x5 >= 0
               // open) entered an aggregation with the multiplier 1e-12 and
               // was dropped as tiny: the cuts read the row without it and
               // cut the optimum off; 6.435e12 was called optimal.
               {"cmir_tinyslack.ptf", 2564940271480.0, true, quiet},
               // x4 in [-2, 5] went onto the lifted x4 + 33013113.83 of a
               // rotated cone, whose bounds kept a margin of 1e-12 of 3.3e7
               // for the division: the relaxations put the lifted variable
               // there, x4 came back at 5.000033, past its bound, and the
               // run stopped without a solution.
               {"aggr_hugeshift.ptf", -22.8110939, true, defaults},
               // The same with the constant 33013113829.93: x4 came back
               // from the lifted variable in steps of 3.8e-6, none within
               // the tolerance of its bound.
               {"aggr_hugeshift2.ptf", -22.8110943, true, defaults},
               // x5 in [-2, -1], -0.0020862656994897056 x5 of a power cone's
               // row, went into that row's sides: the relaxations met the
               // row to 7.8e-9, which put x5 3.7e-6 past -1 on the way back,
               // and every leaf point was refused; 228.98 was the best found.
               {"aggr_tinypivot.ptf", 207.059005, true, defaults},
               {"aggr_tinypivot.ptf", 207.059005, true, none},
               // -114.58904755284763 x4 <= -364.5 became x4 >= 3.1809322774:
               // the leaf points put x4 4.3e-8 below it, within the bound's
               // tolerance, which missed the row by 5e-6 on the way back,
               // and the run stopped without a solution.
               {"singleton_scaledbound.ptf", 1268.56772, true, defaults},
               {"singleton_scaledbound.ptf", 1268.56772, true, none},
               // The free x7 went out through the rotated cone's row
               // -2 x4 - 2 x7 - y = -12859852.955 as 6429926.48 - x4 - y / 2,
               // rounded to 2.9e-9 on the way back, which 1919.45 x7 in the
               // other cone's row made 5.5e-6: the leaf x0 = 0 of the optimum
               // ended without an answer, and -9777.06 at x0 = 1 was the best
               // found.
               {"subst_scaledwayback.ptf", -9778.06262, true, defaults},
               {"subst_scaledwayback.ptf", -9778.06262, true, none},
               // x7 went out through the rotated cone's row of the constant
               // 10357971.99 and came back 5e-9 short, which -275.84 x7 in
               // x2 - x6 - 275.84 x7 <= -833 made a miss of 1.4e-6, small
               // beside the side but past the absolute tolerance of an
               // integer point: the leaf of the optimum was refused and the
               // run ended at 2.279 without an answer.
               {"subst_absoluterow.ptf", -9.28466543, true, defaults},
               {"subst_absoluterow.ptf", -9.28466543, true, none}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/" + c.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE,
                    c.presolve ? ZLM_PRESOLVE_MODE_ON : ZLM_PRESOLVE_MODE_OFF);
    ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-7);
    ZLM_putintparam(task, ZLM_IPAR_MIO_NODE_SELECTION, c.nodeselection);
    if (c.cuts == quiet) {
      ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0);
    } else if (c.cuts != defaults) {
      const int32_t alone = c.cuts == liftproject ? ZLM_IPAR_MIO_CUT_LIPRO
                            : c.cuts == cmir      ? ZLM_IPAR_MIO_CUT_CMIR
                                                  : -1;
      for (int32_t cut : {ZLM_IPAR_MIO_CUT_CLIQUE, ZLM_IPAR_MIO_CUT_CMIR, ZLM_IPAR_MIO_CUT_GMI,
                          ZLM_IPAR_MIO_CUT_IMPLIED_BOUND, ZLM_IPAR_MIO_CUT_KNAPSACK_COVER,
                          ZLM_IPAR_MIO_CUT_LIPRO})
        ZLM_putintparam(task, cut, c.cuts == every || cut == alone ? ZLM_ON : ZLM_OFF);
      ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, c.cuts == every ? 3 : 0);
    }
    if (c.cuts == every) {
      ZLM_putintparam(task, ZLM_IPAR_MIO_PROBING_LEVEL, 3);
      ZLM_putintparam(task, ZLM_IPAR_MIO_SEED, 7);
    } else if (c.cuts == none) {
      ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0);
    }
    EXPECT_EQ(solve(), ZLM_RES_OK);
    const bool under = pobj < c.optimum && pobj >= c.optimum - c.below;
    expectoptimal(under ? pobj : c.optimum);
  }
}

// A row's sides rounded to the multiples of its coefficients' divisor move
// out only to the nearest multiple. presolve_loosetolerance at the
// tolerance 1e-3: 0.0003 x0 + 0.0007 x1 >= 0.001 has the divisor 0.0001,
// a slack of ten units, and its side moved out by that in each pass of the
// row; the problem (min 3 x0 + 7 x1 = 10) was called infeasible.
TEST_F(MioOpt, RoundedSidesMoveOutOnlyToTheNearestMultiple)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/presolve_loosetolerance.ptf";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
  ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_FEAS, 1e-3);
  EXPECT_EQ(solve(), ZLM_RES_OK);
  expectoptimal(10.0);
}

// A certificate that leaves a column's tiny combined coefficient out closes
// nothing. certificate_tinyfree2 (max -10357235.6712 at x0 = 0, x1 = 1,
// x2 = x3 = 0, x6 = 2589310.34): the certificates of its leaves leave
// 9.67e-12 x6 of x6 >= 0 out, and the problem was called infeasible. The
// relaxation refuses such a certificate and goes on to one that holds:
// when the search only refused them, six leaves (exactly infeasible) stayed
// undecided and it ended on numerical trouble at the optimum.
// Parallel rows whose sides cross by more than the feasibility tolerance
// of the row that would go, but within the margin of a claim of
// infeasibility, stay as they are. presolve_parallelcross: 0.03 x1 + ...
// >= 0.0513 beside 3e-6 x1 + ... = 4e-6, 1.13e-6 apart in the second's
// units; presolve_parallelcross2: x0 + 5 x1 + ... <= -2.55 beside -1e-6 x0
// - 5e-6 x1 - ... <= 0, 2.55e-6 apart. Merged at the first row's side,
// every point missed the second, and the run ended without an answer;
// both problems are infeasible.
TEST_F(MioOpt, ParallelRowsCrossingBeyondTheToleranceStay)
{
  for (const char *file : {"presolve_parallelcross.ptf", "presolve_parallelcross2.ptf"}) {
    SCOPED_TRACE(file);
    TearDown();
    SetUp();
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/" + file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  }
}

TEST_F(MioOpt, CertificateThatDropsATinyTermClosesNothing)
{
  for (const bool presolve : {true, false}) {
    SCOPED_TRACE(presolve);
    TearDown();
    SetUp();
    const std::string path =
        std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/certificate_tinyfree2.ptf";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE,
                    presolve ? ZLM_PRESOLVE_MODE_ON : ZLM_PRESOLVE_MODE_OFF);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_FEAS);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    EXPECT_NEAR(pobj, -10357235.6712, 1e-6 * 10357235.6712);
  }
}

// A row that conflict analysis learns from rows whose large terms cancel
// keeps their rounding out of its side. conflict_cancelledside, without
// presolve: c0's 1e6 terms at x0 = x1 = 2, x4 = 0 cancel from its side
// 10000000.0000045, and the learned 2 x2 + 2e-6 x7 >= 1.0501539e-5 took
// the side's rounding as exact: x7 <= 5.25 then left x2 = 0 no point, which
// the optimum meets to 2e-9. With the default heuristics -3.63 was called
// integer optimal, without them the problem was called infeasible.
TEST_F(MioOpt, LearnedRowsKeepTheRoundingOfCancelledTerms)
{
  for (const int32_t heuristics : {-1, 0}) {
    SCOPED_TRACE(heuristics);
    TearDown();
    SetUp();
    const std::string path =
        std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/conflict_cancelledside.ptf";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
    ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, heuristics);
    ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-7);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_FEAS);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    // c0's tolerance lets x7 go below 5.24987, and the objective below the
    // optimum with it, never above.
    EXPECT_LE(pobj, -4.6257405 + 1e-6);
  }
}

// A point of the presolved problem whose expansion misses a row of the
// problem as given is completed on the given problem. expand_missedrow (max
// 21.5625003): the presolve drops c2 once x5 lies within the sliver it
// leaves, fixes x6 to a sliver 1.3e-6 wide and recovers x5 from c1; x6 at
// the end of its sliver expands to an x5 that misses c2's side by 3.2e-6.
// Its only point so rejected, the exhausted tree called the problem
// infeasible.
TEST_F(MioOpt, ExpansionThatMissesARowIsCompletedOnTheGivenProblem)
{
  for (const bool presolve : {true, false}) {
    SCOPED_TRACE(presolve);
    TearDown();
    SetUp();
    const std::string path =
        std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/expand_missedrow.ptf";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE,
                    presolve ? ZLM_PRESOLVE_MODE_ON : ZLM_PRESOLVE_MODE_OFF);
    ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-7);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    expectoptimal(21.5625003333);
  }
}

// A leaf whose rows meet only within the tolerances is closed by a point
// repaired row by row. leaf_tolerancemeet (min -31.5): the leaf x0 = 5,
// x3 = 3 keeps x4 >= 5 by c0 and x4 <= 5 - 6e-12 by c1 (-2e6 x4 - 3e-6 x5
// beside its side -8999999.999998687, for x5 near 4.25); x4 = 5 - 7e-12
// misses c0 by 2.1e-11. On one thread the incumbent -28.5 lifted x5 above
// 3.5 first: the leaf's relaxation gave no answer and no point the check
// accepts, and the run ended on numerical trouble. On eight the leaf was
// solved before the incumbent: its relaxation's -12.75, at x5 = -0.44,
// closed it, and -28.5 was called integer optimal.
TEST_F(MioOpt, LeafThatMeetsItsRowsWithinTheTolerancesIsClosedByARepairedPoint)
{
  for (const auto &[presolve, threads] :
       {std::pair{true, 1}, std::pair{false, 1}, std::pair{true, 8}, std::pair{false, 8}}) {
    SCOPED_TRACE(std::to_string(presolve) + " " + std::to_string(threads));
    TearDown();
    SetUp();
    const std::string path =
        std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/leaf_tolerancemeet.ptf";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE,
                    presolve ? ZLM_PRESOLVE_MODE_ON : ZLM_PRESOLVE_MODE_OFF);
    ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-7);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    expectoptimal(-31.5);
  }
}

}  // namespace

// An exhausted tree reports a bound within the gap tolerances of its
// optimal solution. fixedleaf_scaledbound (max -45.75 at x = (3, 2, 2, 1,
// 1, -4.5, 5)): at a leaf whose integer variables are all fixed, the
// relaxation's objective -45.7499833 stands above the objective of its
// rounded point, the optimum, by 3.6e-7 relative (c0 scales its columns by
// 1e6 and 2e-6); the leaf, closed by that point, once left the relaxation's
// objective as the run's bound beside an integer optimal solution.
TEST_F(MioOpt, ExhaustedTreeReportsABoundWithinTheGap)
{
  const double relgap = 1e-7, absgap = 1e-10;
  for (const bool presolve : {true, false}) {
    SCOPED_TRACE(presolve);
    TearDown();
    SetUp();
    const std::string path =
        std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/fixedleaf_scaledbound.ptf";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE,
                    presolve ? ZLM_PRESOLVE_MODE_ON : ZLM_PRESOLVE_MODE_OFF);
    ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, relgap);
    ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_ABS_GAP, absgap);
    EXPECT_EQ(solve(), ZLM_RES_OK);
    expectoptimal(-45.75);
    double bound = 0.0, obj = 0.0, gapconst = 0.0;
    int32_t defined = 0;
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_OBJ_BOUND, &bound), 0);
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_OBJ_BOUND_DEFINED, &defined), 0);
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_OBJ_INT, &obj), 0);
    ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_MIO_REL_GAP_CONST, &gapconst), 0);
    EXPECT_TRUE(defined);
    const double gap = std::max(0.0, bound - obj);  // a maximization
    EXPECT_TRUE(gap <= absgap || gap / std::max(std::fabs(obj), gapconst) <= relgap)
        << "bound " << bound << " objective " << obj;
  }
}
