// The linear interior point under parameter settings away from the
// defaults, judged by the shared checker: whatever the run's termination
// code, a solution written as optimal meets the tolerances on the task's
// own data. The problem is a small random LP with rows and columns scaled
// by up to 1e±4, on which the interior point without its scaling stalls
// short of the optimum.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

const std::string stalling =
    std::string(ZOLMA_TEST_DATA_DIR) + "/zolma/ipmparams_bi_limit_stall.mps.gz";

struct Setting {
  const char *name;
  std::vector<std::pair<ZLMint32t, ZLMint32t>> ints;
};

// Runs the interior point without scaling or presolve under the setting
// and judges each solution that claims optimality.
void expect_optimal_means_optimal(const Setting &s)
{
  SCOPED_TRACE(s.name);
  EnvTask et;
  ZLMtask_t task = et.task;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, stalling.c_str()), 0) << stalling;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_SCALING, ZLM_SCALING_NONE), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  for (const auto &[param, value] : s.ints) ASSERT_EQ(ZLM_putintparam(task, param, value), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  for (ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, which, &defined), 0);
    if (!defined) continue;
    const zolmatest::Solution sol = zolmatest::fetch(task, p, which);
    if (sol.solsta != ZLM_SOL_STA_OPTIMAL) continue;
    const zolmatest::Check c = zolmatest::check(p, sol, 1.0, 1e-6);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_LE(rel.primal, 1e-6) << "solution " << which << ", termination " << trm;
    EXPECT_LE(rel.dual, 1e-6) << "solution " << which << ", termination " << trm;
    EXPECT_LE(rel.gap, 1e-6) << "solution " << which << ", termination " << trm;
  }
}

TEST(IpmParams, OptimalSolutionsMeetTheTolerancesUnderBasisSettings)
{
  const Setting settings[] = {
      {"identification by default", {}},
      {"no identification", {{ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER}}},
      {"identification if feasible", {{ZLM_IPAR_INTPNT_BASIS, ZLM_BI_IF_FEASIBLE}}},
      {"iteration limit ignored",
       {{ZLM_IPAR_BI_MAX_ITERATIONS, 0}, {ZLM_IPAR_BI_IGNORE_MAX_ITER, ZLM_ON}}},
  };
  for (const Setting &s : settings) expect_optimal_means_optimal(s);
}

// When the basis identification stops at its iteration limit, the stalled
// interior point was still written as optimal (its dual residual 5e-2 and
// gap 0.8 relative): the driver withheld the status of a solution that
// failed its check only while the run's code was ZLM_RES_OK.
TEST(IpmParams, OptimalSolutionsMeetTheTolerancesWhenTheIdentificationHitsItsLimit)
{
  const Setting settings[] = {
      {"no identification iterations", {{ZLM_IPAR_BI_MAX_ITERATIONS, 0}}},
      {"one identification iteration", {{ZLM_IPAR_BI_MAX_ITERATIONS, 1}}},
  };
  for (const Setting &s : settings) expect_optimal_means_optimal(s);
}

}  // namespace

// perold without presolve under a loose primal tolerance: the interior
// point ends at a point whose rows miss the task's by 6e-2, and without
// identification no basic solution is made. The run was answered with
// ZLM_RES_OK beside a solution of status unknown; with nothing left that
// decides the problem it stalled.
TEST(IpmParams, AnswerWithoutADecidingSolutionIsAStall)
{
  const std::string perold = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/perold.mps.gz";
  for (ZLMint32t optimizer : {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_CONCURRENT}) {
    SCOPED_TRACE(optimizer);
    EnvTask et;
    ZLMtask_t task = et.task;
    ASSERT_EQ(ZLM_readdata(task, perold.c_str()), 0) << perold;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_PFEAS, 1.86e-5), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
    if (solsta == ZLM_SOL_STA_OPTIMAL) {
      const zolmatest::Problem p = zolmatest::gather(task);
      const zolmatest::Check c =
          zolmatest::check(p, zolmatest::fetch(task, p, ZLM_SOL_ITR), 1.0, 1e-6);
      EXPECT_LE(zolmatest::relative(p, c).primal, 1e-6);
    } else {
      EXPECT_EQ(trm, ZLM_RES_TRM_STALL) << "solution status " << solsta;
    }
  }
}
