// Primal simplex: reduced costs at the rounding level of their terms.
//
// primal_rounding_loop: 152 rows and 36 columns with entries and sides up to
// 4.5e8. Dualized (48 rows and 254 columns after presolve), its scaled
// columns have dual tolerances down to 1e-13 while their reduced costs are
// differences of terms near 1e5. The primal simplex on that form reached
// the optimum in about 150 iterations, then priced on the rounding of those
// differences: three exchanges that moved the objective by 1e-11 and a
// fresh point that gave the same reduced costs back, for 117000 iterations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double TOL = 1e-6;

struct Case {
  const char *what;
  int32_t optimizer, solveform, sw;
};

// The primal simplex on the dual form alone, and the dual simplex that the
// driver hands to the primal one on the dualized problem.
const Case CASES[] = {
    {"primal on the dual form", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOLVE_DUAL, ZLM_OFF},
    {"dual, switched", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOLVE_FREE, ZLM_ON},
};

TEST(PsimRounding, OptimumEndsWhenReducedCostsAreRounding)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Case &k : CASES) {
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    const std::string file =
        std::string(ZOLMA_TEST_DATA_DIR) + "/simng/primal_rounding_loop.task.gz";
    ASSERT_EQ(ZLM_readdata(t, file.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, k.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SOLVE_FORM, k.solveform), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_SWITCH_OPTIMIZER, k.sw), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK) << k.what;
    EXPECT_EQ(trm, ZLM_RES_OK) << k.what;
    int32_t piter = 0, diter = 0;
    ASSERT_EQ(ZLM_getintinf(t, ZLM_IINF_SIM_PRIMAL_ITER, &piter), 0);
    ASSERT_EQ(ZLM_getintinf(t, ZLM_IINF_SIM_DUAL_ITER, &diter), 0);
    EXPECT_LE(piter + diter, 2000) << k.what;

    const zolmatest::Problem p = zolmatest::gather(t);
    const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
    EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << k.what;
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_LE(rel.primal, TOL) << k.what;
    EXPECT_LE(rel.dual, TOL) << k.what;
    EXPECT_LE(rel.gap, TOL) << k.what;
    EXPECT_NEAR(c.pobj, 3.0650557937e+04, 1e-6 * 3.0650557937e+04) << k.what;
    ZLM_deletetask(&t);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
