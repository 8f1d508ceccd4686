// Directions refined in the unreduced rows, seen on the problem that needs
// them: greenbea without presolve. Near μ = 2e-8 a factor with lifted
// pivots left the gap row of the combined direction off by more than its
// target; after the undone step the raised pivot threshold gave solves
// whose primal rows were off by a thousand times their residual, and every
// further step was undone or capped until the run stalled at iteration 35
// with a primal violation of 1e-2 (interior solution unknown).
#include <gtest/gtest.h>

#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "common/intpnt_expect.h"
#include "zolma.h"

namespace {

class IpoDirectionRefine : public EnvTaskTest, public ::testing::WithParamInterface<int> {};

TEST_P(IpoDirectionRefine, GreenbeaWithoutPresolveConverges)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/greenbea.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, GetParam()), 0);
  zolmatest::expect_interior_optimum(task, 40, -72555248.13);
}

// One, two and all threads: the runs differ in their rounding, and each
// stalled before.
INSTANTIATE_TEST_SUITE_P(Threads, IpoDirectionRefine, ::testing::Values(1, 2, 0));

}  // namespace
