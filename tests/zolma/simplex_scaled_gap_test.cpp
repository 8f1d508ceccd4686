// Simplex optima of problems with rows of 1e4..1e8 beside entries of 1,
// whose bases are optimal but ill-conditioned. The LO driver's scales,
// square roots of the entries' sizes, round the data the engine sees: its
// basic values then solve rows slightly other than the task's. On
// simplex_scaled_gap (rows of 2e5 and 2e7) the optimal basis's exact point
// has objective 5, the engine's 5.000008 with every row held to 1e-16 and
// the dual objective 5.0: that answer, written as optimal, missed the
// optimum by 1.6e-6 of its size. Its objectives disagree beyond the
// rounding of their terms, and the problem is solved again with scales of
// powers of two, which give the basis's exact point.
// simplex_big_row_dual has a row dual of 8e12: its dual objective is
// formed from terms near 1e15 and lies within their rounding of the
// optimum, while the primal one is exact.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  double optimum;  // proved by the exact duals of the optimal basis
};

struct Setting {
  const char *name;
  ZLMint32t optimizer, presolve;
};

TEST(SimplexScaledGap, OptimalAnswerMeetsTheOptimumAndItsGap)
{
  const Case cases[] = {
      {"lp/simplex_scaled_gap.mps", 5.0},
      {"lp/simplex_big_row_dual.mps", -59.0 / 3.0},
  };
  const Setting settings[] = {
      {"dual simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON},
      {"dual simplex without presolve", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF},
      {"primal simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON},
      {"primal simplex without presolve", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF},
      {"free simplex", ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_PRESOLVE_MODE_ON},
      {"free simplex without presolve", ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_PRESOLVE_MODE_OFF},
  };
  for (const Case &k : cases) {
    for (const Setting &s : settings) {
      SCOPED_TRACE(std::string(k.file) + ", " + s.name);
      EnvTask et;
      ZLMtask_t task = et.task;
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + k.file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, s.optimizer), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, s.presolve), 0);
      const zolmatest::Problem p = zolmatest::gather(task);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_EQ(trm, ZLM_RES_OK);
      const zolmatest::Solution sol = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(sol.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check c = zolmatest::check(p, sol, 1.0, 1e-6);
      const double size = std::fmax(1.0, std::fabs(k.optimum));
      EXPECT_NEAR(c.pobj, k.optimum, 1e-9 * size);
      EXPECT_LE(c.pviol, 1e-9);
      // Dual residuals relative to 1 + the largest cost, as the status
      // promises them.
      double cmax = 0.0;
      for (const double cj : p.c) cmax = std::fmax(cmax, std::fabs(cj));
      EXPECT_LE(c.dviol / (1.0 + cmax), 1e-6);
      // The gap beyond what rounding the solution to double leaves.
      EXPECT_LE(std::fabs(c.pobj - c.dobj), 1e-9 * size + DBL_EPSILON * c.objterms);
    }
  }
}

// Problems with entries of 1e4..1e8 whose reduced problem ends with an
// optimal basis of huge duals: 3e13 on a row of 8e7 and 1.2e21 on a
// column's bound where the presolve settles reduced_raw_gap_a alone, 4e10
// on a fixed column of reduced_raw_gap_b after the scales of powers of
// two. Their objectives lie within the rounding of their terms, but a dual
// objective of -93246 beside a primal one of -4.42 is no optimum's: the
// problem is solved again as it stands, whose bases give small duals.
// reduced_raw_gap_d is infeasible in exact arithmetic and feasible only
// within the tolerances; as it stands the simplex stalls on it, and an
// answer kept optimal meets its gap all the same.
TEST(SimplexScaledGap, ReducedOptimumWhoseRawGapStaysIsSolvedAsItStands)
{
  const Case cases[] = {
      {"lp/reduced_raw_gap_a.mps", -4.42001983},
      {"lp/reduced_raw_gap_b.mps", 0.0},
      {"lp/reduced_raw_gap_c.mps", 45.5501624},
      {"lp/reduced_raw_gap_d.mps", NAN},
  };
  for (const Case &k : cases)
    for (const ZLMint32t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX}) {
      SCOPED_TRACE(std::string(k.file) + ", " + std::to_string(optimizer));
      EnvTask et;
      ZLMtask_t task = et.task;
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + k.file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
      const zolmatest::Problem p = zolmatest::gather(task);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      const zolmatest::Solution sol = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      if (std::isnan(k.optimum) && sol.solsta != ZLM_SOL_STA_OPTIMAL) continue;
      ASSERT_EQ(sol.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check c = zolmatest::check(p, sol, 1.0, 1e-6);
      const double size = std::fmax(1.0, std::fabs(c.pobj));
      if (!std::isnan(k.optimum)) EXPECT_NEAR(c.pobj, k.optimum, 1e-8 * size);
      EXPECT_LE(std::fabs(c.pobj - c.dobj), 1e-7 * size);
    }
}

}  // namespace
