// Mixed-integer quadratic problems whose node relaxations the interior
// point cannot finish on their presolved form: the search must still reach
// the optimum, judged on the task by the shared checker.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

class MioQuadraticNodes : public EnvTaskTest {};

// DUAL1 (Maros-Meszaros) with its first variable binary. The node x0 = 0 is
// the continuous problem with that variable fixed; on its presolved form
// the interior point drifts and ends unknown, which used to leave the node
// undecided and end the search on a numerical problem with x0 = 1 (34.06).
// The optimum is that node's, the continuous optimum with x0 = 0.
TEST_F(MioQuadraticNodes, ANodeUnknownOnItsPresolvedFormIsSolvedAsItStands)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/DUAL1.QPS.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ZLMtask_t fixed = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &fixed), 0);
  ASSERT_EQ(ZLM_putvarbound(fixed, 0, ZLM_BK_FX, 0.0, 0.0), 0);
  ASSERT_EQ(ZLM_optimize(fixed), 0);
  ZLMint32t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(fixed, ZLM_SOL_ITR, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  double optimum = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(fixed, ZLM_SOL_ITR, &optimum), 0);
  ZLM_deletetask(&fixed);

  ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITG);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-7);
  EXPECT_LE(c.pviol, 1e-7);
  EXPECT_LE(c.intviol, 1e-9);
  EXPECT_NEAR(c.pobj, optimum, 1e-6 * (1.0 + std::fabs(optimum)));
}

}  // namespace
