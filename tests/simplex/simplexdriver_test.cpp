// The classic simplex driver's presolve settings: the mode and the fill
// setting as the presolve receives them, and runs through the presolve
// with each mode against the run without presolve on public instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/checker.h"
#include "lo/netlib_fixture.h"
#include "prslv/prslv.h"
#include "rowproblem.h"
#include "simplex/columns.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexdriver.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexrules.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::Builder;
using simplextest::Env;
using simplextest::expect_same;
using simplextest::Outcome;
using zolmatest::Problem;

TEST(DriverPresolveSettings, ModeAndFillReachThePresolve)
{
  // A negative mode bounds the repeated stages to one pass, except for a
  // start of which nothing is kept; other modes are taken as they are.
  struct Case {
    int32_t mode, hotstart;
    bool kept;
    int32_t passes;
  };
  const Case cases[] = {{-1, 0, false, 1}, {-1, 1, false, -1}, {-1, 1, true, 1}, {-5, 4, true, 1},
                        {0, 0, false, 0},  {0, 1, true, 0},    {7, 1, false, 7}, {2, 0, false, 2}};
  for (const Case &c : cases) {
    simplexparamt par;
    simplex_default_settings(&par);
    par.presolvemode = c.mode;
    par.presolvefill = 0.25;
    const simplexkeept keep{c.kept ? 1 : 0, 0, 0, 0};
    prslv_settings s{};
    simplex_presolvesettings(&par, c.hotstart, &keep, &s);
    const std::string what = "mode " + std::to_string(c.mode) + " hotstart " +
                             std::to_string(c.hotstart) + (c.kept ? " kept" : "");
    EXPECT_EQ(s.max_stage_passes, c.passes) << what;
    EXPECT_DOUBLE_EQ(s.lindep_tol_rel_pivot, 0.25) << what;
    EXPECT_DOUBLE_EQ(s.lindep_tol_abs_pivot, 1e-8) << what;
  }
  simplexparamt par;
  simplex_default_settings(&par);
  EXPECT_EQ(par.presolvemode, -1);
  EXPECT_DOUBLE_EQ(par.presolvefill, 0.001);
  // The doubleton-column pass stays on for the primal simplex alone.
  for (const int32_t optimizer : {0, 1, 2}) {
    par.optimizer = optimizer;
    const simplexkeept keep{0, 0, 0, 0};
    prslv_settings s{};
    simplex_presolvesettings(&par, 0, &keep, &s);
    EXPECT_EQ(s.doubleton_vars, optimizer == 1 ? 1 : 0) << "optimizer " << optimizer;
  }
}

// One cold run of the driver with the presolve (presolveuse 1, the given
// mode) or without it (presolveuse 0).
Outcome solve(sysenvt *sys, const Problem &p, int32_t use, int32_t mode, int32_t optimizer)
{
  const int32_t m = p.numcon, n = p.numvar;
  Columns a(sys, m, simplextest::columns_of(p));
  const simplexprobt prob = simplextest::simplex_problem(p, a.a, p.c.data(), p.cfix);
  Outcome r;
  r.sol = simplextest::zero_solution(m, n);
  r.skc.assign(m, 0);
  r.skx.assign(n, 0);
  r.basis.assign(std::max(m, 1), -1);
  simplexsolt sol = simplextest::solution_record(r.skc, r.skx, r.sol, r.basis.data());
  simplexparamt par;
  simplex_default_settings(&par);
  par.optimizer = optimizer;
  par.presolveuse = use;
  par.presolvemode = mode;
  simplexstatt stat;
  simplex_stat_init(sys, &stat);
  simplex_optimize(sys, &par, &stat, &prob, 0, &sol);
  r.trmcode = stat.trmcode;
  r.sol.prosta = sol.prosta;
  r.sol.solsta = sol.solsta;
  return r;
}

class DriverPresolveNetlib : public ::testing::TestWithParam<lotest::Instance> {};

TEST_P(DriverPresolveNetlib, EveryModeReachesTheOptimumWithABasis)
{
  Env env;
  ZLMenv_t zenv = nullptr;
  ASSERT_EQ(ZLM_makeenv(&zenv, nullptr), 0);
  ZLMtask_t task = lotest::readinstance(zenv, GetParam().file);
  Builder b;
  b.p = zolmatest::gather(task);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&zenv);
  for (int32_t optimizer : {1, 2}) {
    const Outcome direct = solve(env.sys, b.p, 0, -1, optimizer);
    ASSERT_EQ(direct.sol.solsta, ZLM_SOL_STA_OPTIMAL);
    for (int32_t mode : {-1, 0, 1, 50}) {
      expect_same(b.p, direct, solve(env.sys, b.p, 1, mode, optimizer),
                  std::string(GetParam().file) + " optimizer " + std::to_string(optimizer) +
                      " mode " + std::to_string(mode),
                  1e-6);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Small, DriverPresolveNetlib,
                         ::testing::Values(lotest::kNetlib[0], lotest::kNetlib[1],
                                           lotest::kNetlib[2], lotest::kNetlib[5]),
                         lotest::instancename);

}  // namespace
