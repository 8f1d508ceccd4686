// A quadratic problem solved in the dual form without presolve, whose
// conic run ends with its primal residual inside the tolerance: the
// directions of its last steps are refined once their own primal error is a
// sizeable part of that residual, so the residual keeps falling with the
// steps instead of growing back towards the tolerance. CONT-050 once ended
// with its conic primal residual grown a hundredfold over its last three
// steps, its answer 15 times the tolerance off the quadratic problem's
// reduced costs and 650 times off its gap, and was called unknown.
// The run ends at the edge of what the factorization can give (the relaxed
// end test accepts it), so whether the answer meets the driver's rule on
// the task still follows the rounding of the dense kernels and the thread
// count; the test asks for the promise on one thread: an optimal status
// only with an answer that holds, and the objective either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

TEST(QoDualFormPrimalError, ContFiftyIsOptimalOnlyWhereItsAnswerHolds)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/CONT-050.QPS.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_TRUE(s.solsta == ZLM_SOL_STA_OPTIMAL || s.solsta == ZLM_SOL_STA_UNKNOWN) << s.solsta;
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
  double cmax = 0.0;
  for (const double v : p.c) cmax = std::max(cmax, std::fabs(v));
  double tolp = 0.0, told = 0.0, tolg = 0.0;
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS, &tolp), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS, &told), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP, &tolg), 0);
  EXPECT_NEAR(c.pobj, -4.5638509, 1e-7 * 4.5638509);
  if (s.solsta != ZLM_SOL_STA_OPTIMAL) {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
    return;
  }
  EXPECT_LT(c.pviol, 10.0 * tolp * 2.0);
  EXPECT_LT(c.dviol, 10.0 * told * (1.0 + cmax + c.qxmax));
  const double gap =
      std::fabs(c.pobj - c.dobj) / (1.0 + std::min(std::fabs(c.pobj), std::fabs(c.dobj)));
  EXPECT_LT(gap, 10.0 * tolg);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
