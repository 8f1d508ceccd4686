// The conic optimizer's optimal status on the task's own data: its
// termination test judges the scaled, dualized and presolved problem, so
// the driver checks the solution it hands back against the near
// tolerances and stores one that misses them as unknown. fit2p through the
// conic optimizer (the dual form after presolve) ends with dual equations
// off by 1.7e-3 on its dense columns (1.6e-4 relative; 1.4 with the
// tolerances at 1e-4): reported optimal before, unknown now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

using zolmatest::finitemax;

TEST(ConicNear, OptimalOnlyWhenTheTaskSolutionMeetsTheTolerances)
{
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, const char *>> settings;
    double judged;
  } cases[] = {
      {"default tolerances", {}, 1e-6},
      {"tolerances 1e-4",
       {{"ZLM_DPAR_INTPNT_CO_TOL_PFEAS", "1e-4"},
        {"ZLM_DPAR_INTPNT_CO_TOL_DFEAS", "1e-4"},
        {"ZLM_DPAR_INTPNT_CO_TOL_REL_GAP", "1e-4"}},
       1e-3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/fit2p.mps.gz";
    ASSERT_EQ(ZLM_putparam(task, "ZLM_IPAR_READ_MPS_FORMAT", "ZLM_MPS_FORMAT_RELAXED"), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ASSERT_EQ(ZLM_putparam(task, "ZLM_IPAR_OPTIMIZER", "ZLM_OPTIMIZER_CONIC"), 0);
    for (const auto &[name, value] : c.settings) ASSERT_EQ(ZLM_putparam(task, name, value), 0);
    const int32_t r = ZLM_optimize(task);
    EXPECT_TRUE(r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) << r;
    const zolmatest::Problem p = zolmatest::gather(task);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    const zolmatest::Check k = zolmatest::check(p, s, 1.0, 1e-6);
    const double bmax =
        std::max({finitemax(p.blc), finitemax(p.buc), finitemax(p.blx), finitemax(p.bux)});
    EXPECT_TRUE(s.solsta == ZLM_SOL_STA_OPTIMAL || s.solsta == ZLM_SOL_STA_UNKNOWN) << s.solsta;
    if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
      EXPECT_LT(k.pviol / (1.0 + bmax), c.judged);
      EXPECT_LT(k.dviol / (1.0 + finitemax(p.c)), c.judged);
      EXPECT_NEAR(k.pobj, 68464.293294, c.judged * 68464.293294);
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
