// Simplex: LPs infeasible by a hair that only an ill-conditioned basis
// proves.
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
// tolerance to take it ended OPTIMAL 8e-6 off -7.75.
//
// pinned_fixed_carry_chain: 7 x3 - 10000 x10 = -20014.00000002 with x10
// fixed at 2 holds x3 at -2.000000002857, while -6770 x3 = 13540 holds it
// at -2 (infeasible by 2e-8 in all). The dual's basis left a basic column
// 3.57e-6 (in the engine's units) off its bound on a row whose certificate
// fails its residual test; its point, at -33.49996, missed a row of side 6
// by 6.2e-6. Within the tolerances the optimum is -33.5.
//
// pinned_fixed_carry_rows: 6770 x0 = -6770 against -0.25 x0 + 143 x3 =
// 572.2500000000572 (x3 fixed at 4) and 240000 x1 = -240000.00024 with x1
// in [-1, -0.9999999999999]: infeasible by 2e-7. Optimum -4 within the
// tolerances.
//
// pinned_wide_row_digits: -240000 x1 - 4 x9 = -240000.0000072 with x1
// fixed at 1 asks x9 = 1.8e-6, while -240000 x9 = 0 pins x9 at 0: the LP
// is infeasible by 7.2e-6, 3e-11 of the first row's terms. The point with
// x9 at 1.8e-6 misses the second row by 0.43 (at -95.4954); the one with
// x9 at 0, the optimum within the tolerances, is at -95.5.
//
// Each simplex, presolve on and off, ends with status unknown, or with an
// optimum that holds at the optimum within the tolerances, or with a
// certificate that holds.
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
  const struct {
    const char *file;
    double optimum;
  } cases[] = {{"pinned_chain_infeasible.mps", -7.75},
               {"pinned_fixed_carry_chain.mps", -33.5},
               {"pinned_fixed_carry_rows.mps", -4.0},
               {"pinned_wide_row_digits.mps", -95.5}};
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const auto &k : cases)
    for (const int32_t optimizer :
         {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        const std::string what = std::string(k.file) + " optimizer " + std::to_string(optimizer) +
                                 " presolve " + std::to_string(presolve);
        ZLMtask_t t = nullptr;
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
        ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
        ASSERT_EQ(ZLM_readdata(t, (std::string(ZOLMA_TEST_DATA_DIR) + "/simng/" + k.file).c_str()),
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
          EXPECT_NEAR(c.pobj, k.optimum, 1e-7 * std::fabs(k.optimum)) << what;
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
