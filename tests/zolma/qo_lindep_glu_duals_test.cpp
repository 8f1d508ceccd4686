// STCQP1 with the dependency check on the general sparse LU: its equality
// rows hold dependencies whose combinations weigh some rows about 1e30
// times the row left without a pivot. Dropping such a row left duals that
// the chains of singleton rows undone after it grew to 1e29, and the answer
// came back unknown; such rows now stay, and the answer is optimal with
// duals that hold on the task's own data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

TEST(QoLindepGlu, DualsOfAProblemWithBadlyWeightedDependenciesHold)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/STCQP1.QPS.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_LINDEP_NEW, ZLM_ON), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
  const double optimum = 1.5514356e+05;
  EXPECT_NEAR(c.pobj, optimum, 1e-6 * optimum);
  double cmax = 0.0;
  for (const double v : p.c) cmax = std::max(cmax, std::fabs(v));
  EXPECT_LT(c.pviol, 1e-6 * (1.0 + zolmatest::finitemax(p.bux)));
  EXPECT_LT(c.dviol, 1e-6 * (1.0 + cmax + c.qxmax));
  EXPECT_LT(std::fabs(c.pobj - c.dobj), 1e-6 * (1.0 + std::fabs(c.pobj)));
  double ymax = 0.0;
  for (const double v : s.y) ymax = std::max(ymax, std::fabs(v));
  EXPECT_LT(ymax, 1e8);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
