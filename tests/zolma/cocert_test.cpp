// Conic driver: an infeasibility certificate is kept only when it is one on
// the task's own data. With the infeasibility tolerance loosened to 1e-4 the
// optimizer's test passed at early iterates of feasible problems, whose
// "certificates" had dual residuals of the size of their objectives (theta1,
// sambal) or of up to 7.5 times the tolerance (the linear scfxm1 and
// greenbea); true certificates of both kinds and both senses keep their
// status.
#include <gtest/gtest.h>

#include <string>

#include "zolma.h"

namespace {

TEST(CoCertificate, KeptOnlyWhenItHoldsOnTheTaskData)
{
  struct Case {
    const char *file;
    int32_t expect;  // the certificate status, or -1: feasible, no certificate
  } cases[] = {
      {"sdp/theta1.cbf.gz", -1},
      {"cblib/sambal.cbf.gz", -1},
      {"netlib/scfxm1.mps.gz", -1},
      {"netlib/greenbea.mps.gz", -1},
      {"e2e/soc_primal_infeasible.cbf", ZLM_SOL_STA_PRIM_INFEAS_CER},
      {"e2e/soc_max_primal_infeasible.ptf", ZLM_SOL_STA_PRIM_INFEAS_CER},
      {"e2e/soc_dual_infeasible.cbf", ZLM_SOL_STA_DUAL_INFEAS_CER},
      {"e2e/soc_max_dual_infeasible.ptf", ZLM_SOL_STA_DUAL_INFEAS_CER},
  };
  for (const Case &c : cases) {
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, (std::string(ZOLMA_TEST_DATA_DIR) + "/" + c.file).c_str()), 0)
        << c.file;
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_CO_TOL_INFEAS, 1e-4), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_CONIC), 0);
    ASSERT_EQ(ZLM_optimize(task), 0) << c.file;
    int32_t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
    if (c.expect < 0) {
      EXPECT_NE(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << c.file;
      EXPECT_NE(solsta, ZLM_SOL_STA_DUAL_INFEAS_CER) << c.file;
    } else {
      EXPECT_EQ(solsta, c.expect) << c.file;
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

// A feasible problem with data of size 1e10: min w over w in [-11, 14] with
// w - t >= -1e10 and t >= s e^(z/s) at s = 1, z = 20. Without presolve the
// optimizer's certificate had objective 0.16 beside a dual residual of
// 3e-10, worth 3 on points of size 1e10: it proves nothing and is no
// certificate; with presolve the optimum is -11.
TEST(CoCertificate, ResidualTimesTheDataSizeOutweighsTheObjective)
{
  const char *text =
      "Task\nObjective\n    Minimize + w\nConstraints\n    c0 [-1e10] + w - t\n"
      "    @k [PEXP]\n        +t\n        +s\n        +z\n"
      "Variables\n    w [-11;14]\n    t [-inf;+inf]\n    s [1]\n    z [20]\n";
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_readptfstring(task, text), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    int32_t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
    EXPECT_NE(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << presolve;
    if (solsta == ZLM_SOL_STA_OPTIMAL) {
      double obj = 0.0;
      ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &obj), 0);
      EXPECT_NEAR(obj, -11.0, 1e-6) << presolve;
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
