// An LP whose rows pin columns and agree only to a relative 1e-9
// (lpnearopt901068), solved by the interior point without the reductions,
// on one thread. With the basis identification on, its iterates met the
// optimality test at 103 times its tolerances at iteration 19, within the
// near factor of 1e4, then shrank with τ = 4.9e-8 above κ = 9.2e-9 and
// stalled four iterations later, beyond the near factor; the interior
// solution was unknown although a point the last test takes had been
// passed. The optimizer holds the best such point and answers with it
// when it stalls: the interior solution is optimal, with and without
// basis identification, and holds on the task within ten times the
// feasibility and gap tolerances, the room the check of the answer allows.
#include <gtest/gtest.h>

#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

class IpoHeldOptimum : public EnvTaskTest {};

TEST_F(IpoHeldOptimum, StalledRunAnswersWithTheBestPointThatMetTheTest)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/lpnearopt901068.mps.gz";
  for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
    SCOPED_TRACE(basis == ZLM_BI_ALWAYS ? "with basis identification" : "without");
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << "response " << trm;
    const zolmatest::Relative r = zolmatest::relative(p, zolmatest::check(p, s, 1.0, 1e-9));
    EXPECT_LE(r.primal, 1e-7);
    EXPECT_LE(r.dual, 1e-7);
    EXPECT_LE(r.gap, 1e-7);
  }
}

}  // namespace
