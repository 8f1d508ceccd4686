// Simplex: an LP infeasible by a hair that an ill-conditioned basis proves.
//
// pinned_chain_infeasible: 24 rows and 26 columns. The row 240000 x17 +
// 7 x18 = -480000.00000004796 with x17 fixed at -2 holds x18 at -6.85e-9,
// and through the other rows the basis the dual simplex reaches holds x4
// at 3 + 2.19e-7, above its upper bound 3: in exact arithmetic every
// nonbasic item that may move raises x4, so the LP is infeasible by that
// hair (glpsol --exact's optimum -7.75 misses the first row by 4.8e-8).
// The proof combines the rows with duals near 3e8 and fails the residual
// test of a certificate. Within the tolerances -7.75 is the optimum: the
// point that misses the first row by 1e-13 of its terms. The dual's basic
// point misses x4's bound by 2.19e-7 at -7.749938; widening x4's
// tolerance to take it ended OPTIMAL 8e-6 off -7.75. An answer is unknown,
// or an optimum that holds at -7.75, or a certificate that holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double TOL = 1e-6;

TEST(DsimPinnedHair, NoOptimumOffTheOptimumWithinTheTolerances)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const int32_t optimizer :
       {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      const std::string what =
          "optimizer " + std::to_string(optimizer) + " presolve " + std::to_string(presolve);
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
      ASSERT_EQ(
          ZLM_readdata(
              t, (std::string(ZOLMA_TEST_DATA_DIR) + "/simng/pinned_chain_infeasible.mps").c_str()),
          0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK) << what;
      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
        const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
        const zolmatest::Relative rel = zolmatest::relative(p, c);
        EXPECT_LE(std::fmax(rel.primal, std::fmax(rel.dual, rel.gap)), TOL) << what;
        EXPECT_NEAR(c.pobj, -7.75, 1e-7 * 7.75) << what;
      } else if (s.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
        const zolmatest::Check c = zolmatest::check(p, s, 0.0, TOL);
        EXPECT_GT(c.dobj, 0.0) << what;
        EXPECT_LE(c.dviol, TOL * std::fabs(c.dobj)) << what;
      } else {
        EXPECT_EQ(s.solsta, ZLM_SOL_STA_UNKNOWN) << what;
      }
      ZLM_deletetask(&t);
    }
  ZLM_deleteenv(&env);
}

}  // namespace
