// An interior-point answer of a QP is optimal only when its objective is as
// close to the optimum as the gap tolerance asks, whatever the violations'
// own ratios allow.
// The generated QP farslacks (1000 variables, 601 rows, Q of rank 543) has
// column slacks with no cost and one bound that the run without presolve
// carries to 4.6e7; it stalled with a row of bound -17800 missed by 0.16,
// within ten times the tolerance against the largest bound 7e6, and was
// called optimal at 2570643.6999, 3.1e-6 below the optimum. The presolved
// run converges to the optimum 2570651.7282746 (its KKT point checked apart
// from the optimizer: the row and bound duals, with the reduced-cost
// residual put into the bound duals, give the Lagrangian bound
// 2570651.72824).
// The generated QP rowdualsign308 (308 variables, 155 rows) converged
// without presolve with its row duals 6.9e-6 off, within ten times the
// tolerance on 1 + |c| + |Q x|, an inactive row's upper dual at -6.9e-6; its
// gap was 5e-9 and it was called optimal at 6.9730777394, 2.3e-6 above the
// optimum 6.9730613644 of the presolved run (its dual objective 3.6e-9
// above that). The dual form, presolved, was called optimal 1.3e-6 above it.
// With OpenBLAS's Prescott kernels the presolved farslacks stops at the
// optimum with a dual residual of 2.4e-7 that the objective's bracket
// refuses, so it may end unknown, never optimal elsewhere.
// An optimal answer's objective is held to ten times the relative gap
// tolerance, as the optimizer's final test on the task holds its gap; of
// rowdualsign308 to a hundred times, the allowance of the final test's
// estimate of the objective's error from the dual violations (the runs
// without presolve and in the dual form end 1e-7 to 2e-7 off under some
// BLAS kernels, and optimal within that estimate).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

TEST(QoOptimalObjective, AnOptimalAnswerHasTheOptimalObjective)
{
  struct Case {
    const char *file;
    double optimum, tol;
    int32_t presolve, form;
    bool mustbeoptimal;
  };
  const Case cases[] = {
      {"farslacks", 2570651.7282746, 1e-7, ZLM_PRESOLVE_MODE_ON, ZLM_SOLVE_FREE, false},
      {"farslacks", 2570651.7282746, 1e-7, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE, false},
      {"rowdualsign308", 6.9730613644, 1e-6, ZLM_PRESOLVE_MODE_ON, ZLM_SOLVE_FREE, true},
      {"rowdualsign308", 6.9730613644, 1e-6, ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE, false},
      {"rowdualsign308", 6.9730613644, 1e-6, ZLM_PRESOLVE_MODE_ON, ZLM_SOLVE_DUAL, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.file) +
                 (k.presolve == ZLM_PRESOLVE_MODE_OFF ? " without presolve" : "") +
                 (k.form == ZLM_SOLVE_DUAL ? " dual form" : ""));
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/" + k.file + ".mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, k.presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, k.form), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    if (k.mustbeoptimal) ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
      const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
      EXPECT_NEAR(c.pobj, k.optimum, k.tol * std::fabs(k.optimum));
      EXPECT_NEAR(c.dobj, k.optimum, k.tol * std::fabs(k.optimum));
    } else {
      EXPECT_EQ(s.solsta, ZLM_SOL_STA_UNKNOWN);
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
