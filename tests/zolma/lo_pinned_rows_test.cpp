// Rows that pin a column and agree only to the digits they were written
// with, through the LO driver: each simplex, presolve on and off.
//
// pinned_digits_single: 3 x0 + 10000 x1 = -20003.00000002 with x1 fixed at
// -2 puts x0 6.7e-9 below its lower bound -1, a miss of 2e-8 in a row whose
// terms are 2e4; the primal simplex ended with status unknown at -9.
//
// pinned_digits_chain: seven rows, one of them 240000 x10 + 7 x11 =
// -480000.00000004796 with x10 fixed at -2, which holds x11 at -6.85e-9
// below its upper bound 0; through a second row x11 pins x3 9.7e-9 (in the
// simplex's units) below its bound 0, which no pivot serves and no
// certificate proves. The dual and the primal simplex ended with status
// unknown, presolve on and off; the optimum is -10 (exact arithmetic).
//
// Every run ends optimal within the tolerances on the checker, with a basis
// that holds, its objective within 1e-7 of the optimum: the rows' misses
// move it by no more than their size times their duals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double TOL = 1e-6;

struct Case {
  const char *file;
  double optimum;
};

const Case CASES[] = {
    {"pinned_digits_single.mps", -9.0},
    {"pinned_digits_chain.mps", -10.0},
};

TEST(LoPinnedRows, RowsThatAgreeToTheirDigitsEndOptimal)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Case &k : CASES)
    for (const int32_t optimizer :
         {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(std::string(k.file) + " optimizer " + std::to_string(optimizer) +
                     " presolve " + std::to_string(presolve));
        ZLMtask_t t = nullptr;
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
        ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
        ASSERT_EQ(ZLM_readdata(t, (std::string(ZOLMA_TEST_DATA_DIR) + "/simng/" + k.file).c_str()),
                  0);
        ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
        ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
        ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
        ZLMrescodee trm = ZLM_RES_OK;
        ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
        EXPECT_EQ(trm, ZLM_RES_OK);
        const zolmatest::Problem p = zolmatest::gather(t);
        const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
        ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
        const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
        const zolmatest::Relative rel = zolmatest::relative(p, c);
        EXPECT_LE(std::fmax(rel.primal, std::fmax(rel.dual, rel.gap)), TOL);
        EXPECT_NEAR(c.pobj, k.optimum, 1e-7 * std::fabs(k.optimum));
        std::vector<ZLMint32t> skc(p.blc.size()), skx(p.blx.size());
        ASSERT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
        ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
        EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-6), "");
        ZLM_deletetask(&t);
      }
  ZLM_deleteenv(&env);
}

}  // namespace
