// The classic simplex driver solving a problem through its dual (settings'
// dualize 2, or its own rule under dualize 0): small problems with every
// kind of bound key, random problems and public instances, each mapped-back
// solution and basis judged by the shared checker against the driver's
// direct solve (dualize 1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lo/netlib_fixture.h"
#include "rowproblem.h"
#include "simplex/columns.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexdriver.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::Builder;
using simplextest::Env;
using simplextest::expect_same;
using simplextest::Outcome;
using simplextest::random_problem;
using zolmatest::Problem;
using zolmatest::Solution;

constexpr double INF = 1e30;

// One call of the driver, on the dual when dualize is 2, never with 1, by
// the driver's rule with 0; cc, when given, costs the row activities;
// start, when given, is the hot start (kind 1) of its keys and point.
Outcome solve(sysenvt *sys, const Problem &p, int32_t dualize, int32_t optimizer = 0,
              const std::vector<double> *cc = nullptr, const Outcome *start = nullptr)
{
  const int32_t m = p.numcon, n = p.numvar;
  std::vector<std::vector<std::pair<int32_t, double>>> cols(n);
  for (size_t k = 0; k < p.aval.size(); ++k) cols[p.asubj[k]].push_back({p.asubi[k], p.aval[k]});
  Columns a(sys, m, cols);
  const simplexprobt prob{m,
                          n,
                          a.a,
                          cc ? cc->data() : nullptr,
                          p.c.data(),
                          p.cfix,
                          p.bkc.data(),
                          p.blc.data(),
                          p.buc.data(),
                          p.bkx.data(),
                          p.blx.data(),
                          p.bux.data()};
  Outcome r;
  Solution &s = r.sol;
  s = simplextest::zero_solution(m, n);
  r.skc.assign(m, 0);
  r.skx.assign(n, 0);
  if (start) {
    s = start->sol;
    r.skc = start->skc;
    r.skx = start->skx;
  }
  r.basis.assign(std::max(m, 1), -1);
  simplexsolt sol = simplextest::solution_record(r.skc, r.skx, s, r.basis.data());
  simplexparamt par;
  simplex_default_settings(&par);
  par.optimizer = optimizer;
  par.dualize = dualize;
  par.presolveuse = 0;  // the decision on the problem as given
  if (start) par.hotstart = 1;
  simplexstatt stat;
  simplex_stat_init(sys, &stat);
  simplex_optimize(sys, &par, &stat, &prob, start ? 1 : 0, &sol);
  r.trmcode = stat.trmcode;
  r.dualdecision = stat.dualdecision;
  r.iterations = stat.iter[1] + stat.iter[2];
  s.prosta = sol.prosta;
  s.solsta = sol.solsta;
  return r;
}

// Every bound key on rows and columns, a fixed variable, a ranged row with
// equal bounds (solved as fixed) and a constant in the objective.
Problem mixed()
{
  Builder b;
  const int32_t r0 = b.row(ZLM_BK_LO, 2, INF), r1 = b.row(ZLM_BK_UP, -INF, 3),
                r2 = b.row(ZLM_BK_FX, 4, 4), r3 = b.row(ZLM_BK_RA, -1, 1),
                r4 = b.row(ZLM_BK_FR, -INF, INF), r5 = b.row(ZLM_BK_RA, 1, 1);
  const int32_t x0 = b.var(ZLM_BK_LO, 0, INF, 1), x1 = b.var(ZLM_BK_UP, -INF, 5, 2),
                x2 = b.var(ZLM_BK_RA, -1, 3, -1), x3 = b.var(ZLM_BK_FR, -INF, INF, 0.5),
                x4 = b.var(ZLM_BK_FX, 2, 2, 1);
  b.a(r0, x0, 1), b.a(r0, x1, 1), b.a(r0, x2, 1), b.a(r0, x4, 0.5);
  b.a(r1, x0, 1), b.a(r1, x2, -1), b.a(r1, x3, 1), b.a(r1, x4, 1);
  b.a(r2, x1, 1), b.a(r2, x2, 1), b.a(r2, x3, 1);
  b.a(r3, x0, 1), b.a(r3, x1, -1);
  b.a(r4, x0, 1), b.a(r4, x3, 1);
  b.a(r5, x2, 1), b.a(r5, x0, 0.25);
  b.p.cfix = 1.5;
  return b.p;
}

TEST(ClassicDriverDualized, SmallProblemsUnderEveryEngineChoice)
{
  Env env;
  Builder inf;  // primal infeasible: x0 + x1 <= 1 and >= 3
  inf.row(ZLM_BK_UP, -INF, 1), inf.row(ZLM_BK_LO, 3, INF);
  inf.var(ZLM_BK_LO, 0, INF, 1), inf.var(ZLM_BK_LO, 0, INF, 1);
  inf.a(0, 0, 1), inf.a(0, 1, 1), inf.a(1, 0, 1), inf.a(1, 1, 1);
  Builder unb;  // unbounded: minimize -x0 with x0 - x1 <= 1
  unb.row(ZLM_BK_UP, -INF, 1);
  unb.var(ZLM_BK_LO, 0, INF, -1), unb.var(ZLM_BK_LO, 0, INF, 0);
  unb.a(0, 0, 1), unb.a(0, 1, -1);
  const std::pair<const char *, Problem> cases[] = {
      {"mixed", mixed()}, {"infeasible", inf.p}, {"unbounded", unb.p}};
  for (const auto &[name, p] : cases) {
    const Outcome direct = solve(env.sys, p, 1);
    for (int32_t optimizer : {0, 1, 2})
      expect_same(p, direct, solve(env.sys, p, 2, optimizer),
                  std::string(name) + " optimizer " + std::to_string(optimizer));
  }
  EXPECT_EQ(solve(env.sys, mixed(), 0).sol.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(solve(env.sys, inf.p, 0).sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(solve(env.sys, unb.p, 0).sol.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
}

TEST(ClassicDriverDualized, RowActivityCostsAreCarriedThroughTheDual)
{
  // cc'xc is (A'cc)'x: the same problem with the costs moved onto the
  // columns must give the same point, and y = slc - suc - cc.
  Env env;
  const Problem p = mixed();
  const std::vector<double> cc = {0.5, -0.25, 1.0, 0.0, 0.75, -1.0};
  Problem folded = p;
  for (size_t k = 0; k < p.aval.size(); ++k) folded.c[p.asubj[k]] += p.aval[k] * cc[p.asubi[k]];
  const Outcome direct = solve(env.sys, folded, 1);
  ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_OPTIMAL);
  for (int32_t optimizer : {1, 2}) {
    const Outcome r = solve(env.sys, p, 2, optimizer, &cc);
    const std::string what = "optimizer " + std::to_string(optimizer);
    ASSERT_EQ(r.sol.solsta, ZLM_SOL_STA_OPTIMAL) << what;
    Outcome shifted = r;
    for (int32_t i = 0; i < p.numcon; ++i) {
      EXPECT_NEAR(r.sol.y[i], r.sol.slc[i] - r.sol.suc[i] - cc[i], 1e-9) << what;
      shifted.sol.y[i] += cc[i];
    }
    expect_same(folded, direct, shifted, what);
  }
}

TEST(ClassicDriverDualized, RandomProblemsMatchTheDirectSolve)
{
  Env env;
  int32_t optimal = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const Problem p = random_problem(seed, 3 + seed % 5, 4 + seed % 7);
    const Outcome direct = solve(env.sys, p, 1);
    optimal += direct.sol.solsta == ZLM_SOL_STA_OPTIMAL;
    expect_same(p, direct, solve(env.sys, p, 2), "seed " + std::to_string(seed));
  }
  EXPECT_GT(optimal, 10);
}

// Twelve rows of x0 + k x1 + k^2 x2 >= k over three nonnegative columns: far
// more rows than columns, which the driver's rule solves through the dual.
Problem tall()
{
  Builder b;
  for (int32_t j = 0; j < 3; ++j) b.var(ZLM_BK_LO, 0, INF, 1.0 + j);
  for (int32_t k = 0; k < 12; ++k) {
    const int32_t r = b.row(ZLM_BK_LO, 1.0 + k, INF);
    const double t = 0.25 * (k + 1);
    b.a(r, 0, 1), b.a(r, 1, t), b.a(r, 2, t * t);
  }
  return b.p;
}

TEST(ClassicDriverDualized, RuleDecidesBySettingsAndShape)
{
  Env env;
  const Problem pt = tall(), pm = mixed();
  auto cols = [](const Problem &p) {
    std::vector<std::vector<std::pair<int32_t, double>>> c(p.numvar);
    for (size_t k = 0; k < p.aval.size(); ++k) c[p.asubj[k]].push_back({p.asubi[k], p.aval[k]});
    return c;
  };
  Columns at(env.sys, pt.numcon, cols(pt)), am(env.sys, pm.numcon, cols(pm));
  auto problem = [](const Problem &p, const Columns &a) {
    return simplexprobt{p.numcon,     p.numvar,     a.a,          nullptr,
                        p.c.data(),   p.cfix,       p.bkc.data(), p.blc.data(),
                        p.buc.data(), p.bkx.data(), p.blx.data(), p.bux.data()};
  };
  const simplexprobt t = problem(pt, at), sq = problem(pm, am);
  struct Case {
    const char *name;
    const simplexprobt *prob;
    int32_t dualize, dualswap, optimizer, maxiter, lo, up, kind;
    int32_t want, wantopt, wantdecision;
  };
  const Case cases[] = {
      {"tall, automatic", &t, 0, 0, 0, 10000000, 0, 0, 0, 1, 0, 1},
      {"tall, never", &t, 1, 0, 0, 10000000, 0, 0, 0, 0, 0, 3},
      {"tall, 999 iterations", &t, 0, 0, 0, 999, 0, 0, 0, 0, 0, 3},
      {"tall, 1000 iterations", &t, 0, 0, 0, 1000, 0, 0, 0, 1, 0, 1},
      {"tall, lower limit, dual", &t, 0, 0, 2, 10000000, 1, 0, 0, 0, 2, 3},
      {"tall, lower limit, primal", &t, 0, 0, 1, 10000000, 1, 0, 0, 1, 1, 1},
      {"tall, upper limit, primal", &t, 0, 0, 1, 10000000, 0, 1, 0, 0, 1, 3},
      {"tall, swap skips the limits", &t, 0, 1, 1, 10000000, 0, 1, 0, 1, 2, 1},
      {"tall, swap, 999 iterations", &t, 0, 1, 2, 999, 0, 0, 0, 0, 1, 3},
      {"tall, swap, 999 iterations, always", &t, 2, 1, 2, 999, 0, 0, 0, 1, 1, 3},
      {"tall, primal start kept by the primal", &t, 0, 0, 1, 10000000, 0, 0, 2, 0, 1, 3},
      {"tall, hot start", &t, 0, 0, 0, 10000000, 0, 0, 1, 1, 0, 1},
      {"square, automatic", &sq, 0, 0, 0, 10000000, 0, 0, 0, 0, 0, 0},
      {"square, always", &sq, 2, 0, 0, 999, 1, 1, 0, 1, 0, 3},
      {"square, other value", &sq, 3, 0, 0, 10000000, 0, 0, 0, 0, 0, 3},
  };
  for (const Case &c : cases) {
    simplexparamt par;
    simplex_default_settings(&par);
    par.dualize = c.dualize;
    par.dualswap = c.dualswap;
    par.optimizer = c.optimizer;
    par.maxiter[0] = c.maxiter;
    par.objbound_lo_on = c.lo;
    par.objbound_up_on = c.up;
    simplexstatt stat;
    simplex_stat_init(env.sys, &stat);
    int32_t optimizer = -1;
    EXPECT_EQ(simplex_dualizedecision(env.sys, &par, &stat, c.prob, c.kind, &optimizer), c.want)
        << c.name;
    EXPECT_EQ(optimizer, c.wantopt) << c.name;
    EXPECT_EQ(stat.dualdecision, c.wantdecision) << c.name;
  }
}

TEST(ClassicDriverDualized, AutomaticRuleAnswersAsTheDirectSolve)
{
  // The tall problem and random problems of every shape under the driver's
  // own decision: whichever way it goes, the answer is the direct one.
  Env env;
  const Problem pt = tall();
  for (int32_t optimizer : {0, 1, 2}) {
    const Outcome direct = solve(env.sys, pt, 1, optimizer);
    const Outcome r = solve(env.sys, pt, 0, optimizer);
    EXPECT_EQ(r.dualdecision, 1) << optimizer;
    expect_same(pt, direct, r, "tall " + std::to_string(optimizer));
    // A hot start from the optimum (the purification's kind) goes through
    // the dual as well (a / m < 0.3) and stays there.
    const Outcome hot = solve(env.sys, pt, 0, optimizer, nullptr, &direct);
    EXPECT_EQ(hot.dualdecision, 1) << optimizer;
    EXPECT_LE(hot.iterations, 1) << optimizer;
    expect_same(pt, direct, hot, "tall from the optimum " + std::to_string(optimizer));
  }
  int32_t dualized = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    const Problem p = random_problem(seed, 2 + seed % 11, 2 + seed % 5);
    const Outcome r = solve(env.sys, p, 0);
    dualized += r.dualdecision == 1;
    expect_same(p, solve(env.sys, p, 1), r, "seed " + std::to_string(seed));
  }
  EXPECT_GT(dualized, 5);
}

// Public instances through the driver's run on the dual: a degenerate dual
// basis may leave superbasic items, which the primal simplex finishes, so
// the checker must find a basic solution at the published optimum.
class ClassicDriverDualizedNetlib : public ::testing::TestWithParam<lotest::Instance> {};

TEST_P(ClassicDriverDualizedNetlib, ReachesThePublishedOptimumWithABasis)
{
  Env env;
  ZLMenv_t zenv = nullptr;
  ASSERT_EQ(ZLM_makeenv(&zenv, nullptr), 0);
  ZLMtask_t task = lotest::readinstance(zenv, GetParam().file);
  const Problem p = zolmatest::gather(task);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&zenv);
  ASSERT_EQ(p.sense, ZLM_OBJECTIVE_SENSE_MINIMIZE);
  const Outcome direct = solve(env.sys, p, 1);
  ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_OPTIMAL);
  const Outcome r = solve(env.sys, p, 2);
  expect_same(p, direct, r, GetParam().file, 1e-6);
  const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
  EXPECT_NEAR(k.pobj, GetParam().optimum, 1e-8 * (1.0 + std::fabs(GetParam().optimum)));
  // From the direct optimum (a hot start of kind 1, as the purification
  // hands it over) the run on the dual comes back to it.
  const Outcome hot = solve(env.sys, p, 2, 0, nullptr, &direct);
  expect_same(p, direct, hot, std::string(GetParam().file) + " from the optimum", 1e-6);
  EXPECT_LE(hot.iterations, 5) << GetParam().file;
  std::printf("%s: %d iterations cold, %d from the optimum\n", GetParam().file, r.iterations,
              hot.iterations);
}

INSTANTIATE_TEST_SUITE_P(Small, ClassicDriverDualizedNetlib,
                         ::testing::Values(lotest::kNetlib[0], lotest::kNetlib[1],
                                           lotest::kNetlib[2], lotest::kNetlib[3],
                                           lotest::kNetlib[5]),
                         lotest::instancename);

}  // namespace
