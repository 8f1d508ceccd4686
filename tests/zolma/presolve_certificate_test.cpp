// A certificate of primal infeasibility is handed out only when it holds on
// the task: a feasible LP whose rows and columns are scaled by 1e-6 to 1e6
// came back from presolve "infeasible", its Farkas vector with a dual
// objective of -1.2e-6.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using PresolveCertificate = EnvTaskTest;

// Every optimizer without presolve agrees on this optimum.
constexpr double OPTIMUM = 23.078342647408;

TEST_F(PresolveCertificate, FarkasVectorThatFailsOnTheTaskIsNotHandedOut)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/scaled_presolve_certificate.opf.gz";
  for (ZLMint32t opt : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
                        ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_OPTIMIZER_INTPNT}) {
    SCOPED_TRACE(opt);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), ZLM_RES_OK);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    bool optimal = false;
    for (ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
      ZLMbooleant defined = 0;
      ASSERT_EQ(ZLM_solutiondef(task, which, &defined), ZLM_RES_OK);
      if (!defined) continue;
      SCOPED_TRACE(which);
      const zolmatest::Solution s = zolmatest::fetch(task, p, which);
      EXPECT_NE(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      if (s.solsta != ZLM_SOL_STA_OPTIMAL) continue;
      optimal = true;
      const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
      EXPECT_NEAR(c.pobj, OPTIMUM, 1e-7 * OPTIMUM);
    }
    EXPECT_TRUE(optimal);
  }
}

}  // namespace
