// Simplex: LPs infeasible by hairs whose dual leaving rows only fixed
// columns can serve.
//
// pinned_fixed_carry_chain: 7 x3 - 10000 x10 = -20014.00000002 with x10
// fixed at 2 holds x3 at -2.000000002857, while -6770 x3 = 13540 holds it
// at -2. The dual's basis left a basic column 3.57e-6 (in the engine's
// units) off its bound on a row whose certificate fails its residual test
// and whose pivot row offers no column the ratio test takes; both simplex
// runs ended with status unknown at -33.49996, their points missing a row
// of side 6 by 6.2e-6.
//
// pinned_fixed_carry_rows: 6770 x0 = -6770 against -0.25 x0 + 143 x3 =
// 572.2500000000572 (x3 fixed at 4) and 240000 x1 = -240000.00024 with x1
// in [-1, -0.9999999999999]. Every leaving row of the dual (violations of
// 8.5e-6 to 1.1e-3) had a pivot row of fixed columns alone, with entries up
// to 2800; moving one of them 4.1e-7 off its value serves them all.
//
// With presolve both end optimal within 1e-12 of their rows; without it
// the fixed column that carries the miss must give the same optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double TOL = 1e-6;

TEST(DsimFixedCarry, HairInfeasibleRowsEndOnTheOptimumWithinTheTolerances)
{
  const struct {
    const char *file;
    double optimum;
  } cases[] = {{"pinned_fixed_carry_chain.mps", -33.5}, {"pinned_fixed_carry_rows.mps", -4.0}};
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const auto &k : cases)
    for (const int32_t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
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
        ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << what;
        const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
        const zolmatest::Relative rel = zolmatest::relative(p, c);
        EXPECT_LE(std::fmax(rel.primal, std::fmax(rel.dual, rel.gap)), TOL) << what;
        EXPECT_NEAR(c.pobj, k.optimum, 1e-9 * std::fabs(k.optimum)) << what;
        ZLM_deletetask(&t);
      }
  ZLM_deleteenv(&env);
}

}  // namespace
