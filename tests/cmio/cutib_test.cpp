// Implied-bound cuts end to end: a cut is made only from an implication
// that holds once the rounding of the propagation that found it is allowed
// for. Every solution is judged by the shared checker on the original
// problem.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

class CutImpliedBound : public EnvTaskTest {};

// After presolve, 2e-6 x0 - 1.2e-28 x2 + 2e-6 x6 lies in a range of width
// 1.8e-14 with x6 at its upper bound at the optimum (x0 = 0, x2 = 9).
// Propagating x0 = 0 left 0 of the row's side less 2e-6 x6 (exactly
// -1.06e-22), which over -1.2e-28 gave x2 <= 0; the implied-bound cut
// x2 <= 9 x0 then forced x0 = 1, which is infeasible, and the problem was
// called infeasible. Without the implied-bound, CMIR and Gomory cuts the
// search branched on x0, and the implication x0 = 0 => x2 <= 0 that the
// relations held emptied the node of the optimum: infeasible again. The
// optimum is -76867398.022.
TEST_F(CutImpliedBound, ImplicationFromCancelledRowKeepsOptimum)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/impliedbound_tinycoef.ptf";
  struct Config {
    const char *name;
    int32_t impliedbound, cmir, gomory;
  };
  const Config configs[] = {{"all cuts", ZLM_ON, ZLM_ON, ZLM_ON},
                            {"no implied-bound cuts", ZLM_OFF, ZLM_ON, ZLM_ON},
                            {"no implied-bound, CMIR, Gomory cuts", ZLM_OFF, ZLM_OFF, ZLM_OFF}};
  for (const Config &config : configs) {
    SCOPED_TRACE(config.name);
    TearDown();
    SetUp();
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0);
    ZLM_putintparam(task, ZLM_IPAR_MIO_CUT_IMPLIED_BOUND, config.impliedbound);
    ZLM_putintparam(task, ZLM_IPAR_MIO_CUT_CMIR, config.cmir);
    ZLM_putintparam(task, ZLM_IPAR_MIO_CUT_GMI, config.gomory);
    const zolmatest::Problem problem = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &defined), 0);
    ASSERT_TRUE(defined);
    const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
    EXPECT_LE(c.intviol, 1e-9);
    EXPECT_NEAR(c.pobj, -76867398.022, 1e-6 * 76867398.022);
  }
}

}  // namespace
