// The homogeneous LP iteration under its primal regularization on a problem
// whose solution is large (greenbea: ‖x‖ about 3e8, τ about 1e-5 near the
// end). The regularization comes on when the primal residual stalls; its
// floor on s/x then has to give way to the basic columns whose s/x keeps
// falling, or their dual equations keep an error that the refinement
// cannot remove and the run ends as stalled beside the optimum. With and
// without presolve the primal form now ends normally with an interior
// solution the checker confirms, and the basis identification still gives
// a valid optimal basis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

TEST(RegularizedHomogeneousIteration, LargeSolutionEndsOptimal)
{
  constexpr double optimum = -7.2555248130e+07;
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
    SCOPED_TRACE(presolve == ZLM_PRESOLVE_MODE_OFF ? "no presolve" : "presolve");
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/greenbea.mps.gz";
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_PRIMAL), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ZLMrescodee trm = ZLM_RES_ERR_UNKNOWN;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    int32_t iter = 0;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &iter), 0);
    EXPECT_LT(iter, 60);
    const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    std::vector<int32_t> skc(p.numcon), skx(p.numvar);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
    const double scale = 1.0 + std::fabs(optimum);
    // The interior solution: its primal residuals are those of a point
    // whose entries reach 3e8, its dual ones those of costs up to 100, and
    // each is judged relative to that size.
    ASSERT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL);
    double xmax = 1.0, cmax = 1.0;
    for (const double v : itr.xx) xmax = std::max(xmax, std::fabs(v));
    for (const double v : p.c) cmax = std::max(cmax, std::fabs(v));
    const zolmatest::Check ci = zolmatest::check(p, itr, 1.0, 1e-6);
    EXPECT_LE(ci.pviol, 1e-9 * xmax) << ci.pviol;
    EXPECT_LE(ci.dviol, 1e-6 * cmax) << ci.dviol << " costs up to " << cmax;
    EXPECT_NEAR(ci.pobj, optimum, 1e-6 * scale);
    EXPECT_NEAR(ci.dobj, optimum, 1e-6 * scale);
    // The basic solution from it.
    ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check cb = zolmatest::check(p, bas, 1.0, 1e-6);
    EXPECT_LE(cb.pviol, 1e-6 * scale);
    EXPECT_LE(cb.dviol, 1e-6 * scale);
    EXPECT_NEAR(cb.pobj, optimum, 1e-9 * scale);
    EXPECT_NEAR(cb.dobj, optimum, 1e-9 * scale);
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, bas, 1e-9), "");
  }
}

}  // namespace
