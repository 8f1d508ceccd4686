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

// Feasible problems whose points have heads of e^44 and e^29.9 set by an
// exponential cone over fixed members: min 5.9 t on (t, 70.15 y + 24.96,
// -1) in the dual exponential cone with y + 1 = 0 (optimum 9.14e19), and a
// mixed-integer search's leaf with its integers fixed (optimum 5.99e13).
// The optimizer's certificates had objectives near 1 beside residuals of
// 1e-13 to 1e-10, which points of that size outweigh: no certificate,
// with presolve and without.
TEST(CoCertificate, ResidualTimesTheLeastConeHeadOutweighsTheObjective)
{
  struct Case {
    const char *text;
    double optimum;
  } cases[] = {
      {"Task\nObjective\n    Minimize + 5.89922123614056 t\nConstraints\n"
       "    @k [DEXP]\n        + t\n        + 70.14822 y + 24.96104\n        - 1\n"
       "    @z [ZERO(1)]\n        + y + 1\nVariables\n    y\n    t\n",
       9.142040238864953e19},
      {"Task\nObjective\n    Minimize + 0.3769 x1 + 3.63443693021485 x2 + 6.040446766631762 x3\n"
       "Constraints\n    @c0 [POSITIVE(1)]\n        + x0 - 1\n    @c1 [POSITIVE(1)]\n"
       "        - x0 + 4\n    @c2 [POSITIVE(1)]\n        + x1 + 3\n    @c3 [POSITIVE(1)]\n"
       "        - x1\n    @c4 [QUAD(3)]\n        + x2\n        + 1.18128 x0 + 2 x1 - 5.58462\n"
       "        + 1.74166 x1 - 4.30906\n    @c5 [DEXP]\n        + x3\n"
       "        - 28.86256 x0 + 3.45398 x1 - 2.06347\n        - 1\n    @c6 [NEGATIVE(1)]\n"
       "        - 2 x0 - 2 x1 - 5\nVariables\n    x0 [1;1]\n    x1 [0;0]\n    x2\n    x3\n",
       59948560005999.84},
  };
  for (const Case &c : cases)
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
      ZLMenv_t env = nullptr;
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      ASSERT_EQ(ZLM_readptfstring(task, c.text), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      int32_t solsta = -1;
      ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
      EXPECT_NE(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << c.optimum << " " << presolve;
      EXPECT_NE(solsta, ZLM_SOL_STA_DUAL_INFEAS_CER) << c.optimum << " " << presolve;
      if (solsta == ZLM_SOL_STA_OPTIMAL) {
        double obj = 0.0;
        ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &obj), 0);
        EXPECT_NEAR(obj, c.optimum, 1e-6 * c.optimum) << presolve;
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
}

}  // namespace
