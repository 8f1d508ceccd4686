// A stalled interior-point run of a QP is optimal only when its objective is
// as close to the optimum as a converged answer's. The generated QP
// farslacks (1000 variables, 601 rows, Q of rank 543) has column slacks
// with no cost and one bound that the run without presolve carries to
// 4.6e7; it stalled with a row of bound -17800 missed by 0.16, within ten
// times the tolerance against the largest bound 7e6, and was called optimal
// at 2570643.6999, 3.1e-6 below the optimum. The presolved run converges to
// the optimum 2570651.7282746 (its KKT point checked apart from the
// optimizer: the row and bound duals, with the reduced-cost residual put
// into the bound duals, give the Lagrangian bound 2570651.72824).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double optimum = 2570651.7282746;

TEST(QoStalledObjective, AnOptimalAnswerHasTheOptimalObjective)
{
  struct Case {
    const char *name;
    int32_t presolve;
    bool mustbeoptimal;
  };
  const Case cases[] = {
      {"presolved", ZLM_PRESOLVE_MODE_ON, true},
      {"without presolve", ZLM_PRESOLVE_MODE_OFF, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/farslacks.mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, k.presolve), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    if (k.mustbeoptimal) ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
      const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
      EXPECT_NEAR(c.pobj, optimum, 1e-7 * optimum);
      EXPECT_NEAR(c.dobj, optimum, 1e-7 * optimum);
    } else {
      EXPECT_EQ(s.solsta, ZLM_SOL_STA_UNKNOWN);
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
