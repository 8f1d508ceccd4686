// Directions refined in the unreduced rows, seen on the problem that needs
// them: greenbea without presolve. Near μ = 2e-8 a factor with lifted
// pivots left the gap row of the combined direction off by more than its
// target; after the undone step the raised pivot threshold gave solves
// whose primal rows were off by a thousand times their residual, and every
// further step was undone or capped until the run stalled at iteration 35
// with a primal violation of 1e-2 (interior solution unknown). The runs
// now converge, or at worst stop in the last digits with a near-optimal
// point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

constexpr double kOptimum = -72555248.13;

class IpoDirectionRefine : public EnvTaskTest, public ::testing::WithParamInterface<int> {};

TEST_P(IpoDirectionRefine, GreenbeaWithoutPresolveConverges)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/greenbea.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, GetParam()), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  ZLMint32t iters = -1;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &iters), 0);
  EXPECT_LE(iters, 40);
  const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL) << "response " << trm;
  const zolmatest::Check c = zolmatest::check(p, itr, 1.0, 1e-6);
  if (trm == ZLM_RES_OK) {
    EXPECT_NEAR(c.pobj, kOptimum, 1e-7 * std::fabs(kOptimum));
    EXPECT_NEAR(c.dobj, kOptimum, 1e-7 * std::fabs(kOptimum));
    return;
  }
  // A run whose last steps stop short in the rounding of the dense kernels
  // (two threads under some kernel sets, 37 iterations) stalls with the
  // near-optimal point the status may still call optimal: its residuals on
  // the task's data lie within the tolerances times the near factor, and
  // its objective is that close to the optimum (5.3e-7 relative, with
  // relative residuals of 5e-8 and 7e-8).
  EXPECT_EQ(trm, ZLM_RES_TRM_STALL);
  double nearrel = 0.0, pfeas = 0.0, dfeas = 0.0, relgap = 0.0;
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_TOL_NEAR_REL, &nearrel), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_TOL_PFEAS, &pfeas), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_TOL_DFEAS, &dfeas), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_TOL_REL_GAP, &relgap), 0);
  const zolmatest::Relative r = zolmatest::relative(p, c);
  EXPECT_LE(r.primal, nearrel * pfeas);
  EXPECT_LE(r.dual, nearrel * dfeas);
  EXPECT_LE(r.gap, nearrel * relgap);
  EXPECT_NEAR(c.pobj, kOptimum, nearrel * relgap * std::fabs(kOptimum));
}

// One, two and all threads: the runs differ in their rounding, and each
// stalled before.
INSTANTIATE_TEST_SUITE_P(Threads, IpoDirectionRefine, ::testing::Values(1, 2, 0));

}  // namespace
