// A semidefinite problem with no strictly feasible point (three blocks of
// order 2, 4 and 1, eight rows), in each solve form. tau falls to zero and
// the dual norm grows to 4e7; the residuals over tau stop short of the
// strict end test, and once the dual norm has grown the dual residual grows
// again (7e-4 at iteration 70) until the steps stall. The last iterate
// passed the relaxed test inside the interior point and the driver's check
// on the task turned it down (unknown), though iterates met before had
// passed it with room. The run ends with the kept one, judged by the
// shared checker on the problem as read: within 100 times the tolerances,
// the level at which the driver keeps an optimal answer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

class SdpStall : public EnvTaskTest, public ::testing::WithParamInterface<ZLMint32t> {};

TEST_P(SdpStall, EndsWithTheKeptNearOptimalPoint)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/sdpnonstrict7038.ptf";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, GetParam()), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  constexpr double kLevel = 1e-6;
  const zolmatest::Check k = zolmatest::check(p, s, 1.0, kLevel);
  EXPECT_TRUE(k.pcone);
  EXPECT_TRUE(k.dcone);
  const zolmatest::Relative r = zolmatest::relative(p, k);
  EXPECT_LE(r.primal, kLevel);
  EXPECT_LE(r.dual, kLevel) << "dual residual " << k.dviol;
  EXPECT_LE(r.gap, kLevel);
  // The optimum is 61.385540697 (an independent semidefinite solver agrees
  // to its 6 digits). Without a strictly feasible point residuals within
  // the level still let the objective move by more: the kept iterate lies
  // 4.5e-6 of it below.
  EXPECT_NEAR(k.pobj, 61.385540697, 1e-5 * 61.385540697);
}

INSTANTIATE_TEST_SUITE_P(Forms, SdpStall,
                         ::testing::Values(ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL, ZLM_SOLVE_FREE));

}  // namespace
