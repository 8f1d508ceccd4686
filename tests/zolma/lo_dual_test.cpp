// The interior point run on the dual of an LP, its solution mapped back to
// the task and judged by the shared checker.
#include <gtest/gtest.h>

#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

// A generated LP whose rows and columns carry factors 10^±4, solved in the
// dual form without presolve. The interior point met its tolerances on the
// dual, but the residuals it left on the dual's rows of the slacks came
// back as the rows' duals: row 18's slack residual of 7.6e-13, times x4's
// entry of -3.4e7 in that row, grew x4's dual residual from 1.9e-6 to
// 3.5e-5 on the task, and the interior solution lost its status (or, with
// no basis identification, the problem was solved once more in the primal
// form). Now the answer of the dual form reaches the task as optimal.
TEST(LoDualForm, InteriorSolutionKeepsItsResidualsOnTheWayBack)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/zolma/lo_dual_gen3055.mps.gz";
  for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
    SCOPED_TRACE(basis == ZLM_BI_ALWAYS ? "with basis identification" : "without");
    EnvTask et;
    ZLMtask_t task = et.task;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    ZLMint32t solvedual = 0;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &solvedual), 0);
    EXPECT_EQ(solvedual, 1) << "the answer is not the dual form's";
    const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    ASSERT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL);
    // The interior point's tolerances are 1e-8 relative; the driver allows
    // ten times that on the task.
    const zolmatest::Check c = zolmatest::check(p, itr, 1.0, 1e-6);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_NEAR(c.pobj, 51.0, 1e-6);
    EXPECT_LE(rel.primal, 1e-7);
    EXPECT_LE(rel.dual, 1e-7);
    EXPECT_LE(rel.gap, 1e-7);
  }
}

}  // namespace
