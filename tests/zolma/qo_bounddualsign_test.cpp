// An optimal answer of the primal form whose reduced costs miss the dual
// tolerance on the quadratic problem (the epigraph's duals meet Q x only to
// the square root of the run's complementarity) is mapped back with the
// dual corrections that close them when the corrected answer meets the
// driver's final test, and is reported optimal only then.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

// DTOC3 (Maros-Meszaros) with the bounds x2 >= -1 and x3 <= -2, both of
// which hold at its optimum. The run's answer leaves x3 1.6e-2 short of its
// bound with a bound dual of 1.7e-4, and its reduced cost there is off by
// 3e-6 (9e-6 without presolve): the answer was left unknown. With the
// corrected duals it is optimal, within ten times the quadratic tolerances
// on the task as an independent check measures it, and its objective is
// that of a tight solve of the same problem.
TEST(QoBoundDualSign, NodeOfDtoc3IsOptimalWithTheCorrectedDuals)
{
  const double inf = HUGE_VAL;
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/DTOC3.QPS.gz";
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  auto node = [&](ZLMtask_t *task) {
    ASSERT_EQ(ZLM_maketask(env, 0, 0, task), 0);
    ASSERT_EQ(ZLM_readdata(*task, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(*task, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putvarbound(*task, 2, ZLM_BK_LO, -1.0, inf), 0);
    ASSERT_EQ(ZLM_putvarbound(*task, 3, ZLM_BK_UP, -inf, -2.0), 0);
  };
  ZLMtask_t tight = nullptr;
  node(&tight);
  ASSERT_EQ(ZLM_putdouparam(tight, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP, 1e-12), 0);
  ASSERT_EQ(ZLM_optimize(tight), 0);
  ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
  ASSERT_EQ(ZLM_getsolsta(tight, ZLM_SOL_ITR, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  double optimum = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(tight, ZLM_SOL_ITR, &optimum), 0);
  ZLM_deletetask(&tight);

  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(presolve == ZLM_PRESOLVE_MODE_ON ? "presolve" : "no presolve");
    ZLMtask_t task = nullptr;
    node(&task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
    const zolmatest::Relative r = zolmatest::relative(p, c);
    EXPECT_LE(r.primal, 10 * 1e-8);
    EXPECT_LE(r.dual, 10 * 1e-8);
    EXPECT_LE(r.gap, 10 * 1e-8);
    EXPECT_NEAR(c.pobj, optimum, 1e-7 * optimum);
    EXPECT_LE(c.dobj, optimum + 1e-8 * optimum);
    EXPECT_GE(s.xx[2], -1.0 - 1e-7);
    EXPECT_LE(s.xx[3], -2.0 + 1e-7);
    ZLM_deletetask(&task);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
