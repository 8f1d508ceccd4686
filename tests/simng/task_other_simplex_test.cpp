// A simplex run that gives up even in double-double hands the problem to
// the other simplex from a crash basis; the other's answer is taken only
// when it is final, else the first run's stands.
//
// pinned_chain_infeasible: the dual reaches a basis with duals near 3e8
// whose basic x4 misses its bound by 1.4e-6 in the engine's units, with no
// pivot the ratio test takes and no certificate that holds; it ends with
// no status at -7.749938. The primal simplex finds -7.75, which holds
// within the tolerances.
//
// pinned_fixed_row_primal_ray: 240000 x4 + ... = 240000.0000072 with x4
// fixed at 1. The dual ends with no status on a basis whose point meets the
// tolerances on the task (objective -76.25); the primal simplex from a
// crash basis ends on its own with no status either. The dual's basis must
// come back rather than the primal's (whose duals miss by 0.97).
//
// pinned_primal_phase1_short: x1 in [-1.000000000001, -1] against
// 4.87e-5 x1 >= -4.870000000000486e-05 among rows with entries of 1e4 and
// 2.4e5: infeasible in exact arithmetic. The primal phase 1 stops 2.04e-5
// short of feasibility with no certificate; the dual simplex proves the
// infeasibility with a certificate that holds on the task.
//
// pinned_primal_stop_dual_basis: feasible (optimum -252). The primal phase
// 1 stops 1.5e-6 short in the engine's units, and the dual simplex from a
// crash basis gives up on a row it cannot serve; the dual's basis meets the
// tolerances on the task, the primal's duals miss by 0.98. The dual's basis
// must come back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double TOL = 1e-6;

struct Case {
  const char *file;
  int32_t optimizer;
  double optimum;
};

// Solves the fixture with the optimizer and presolve mode given; the task
// is the caller's to delete.
ZLMtask_t solve(ZLMenv_t env, const char *file, int32_t optimizer, int32_t presolve)
{
  ZLMtask_t t = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
  EXPECT_EQ(ZLM_readdata(t, (std::string(ZOLMA_TEST_DATA_DIR) + "/simng/" + file).c_str()), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
  ZLMrescodee trm = ZLM_RES_OK;
  EXPECT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK) << file;
  return t;
}

TEST(SimngOtherSimplex, RunThatGivesUpEndsOnTheOptimumWithinTheTolerances)
{
  const Case cases[] = {
      {"pinned_chain_infeasible.mps", ZLM_OPTIMIZER_DUAL_SIMPLEX, -7.75},
      {"pinned_fixed_row_primal_ray.mps", ZLM_OPTIMIZER_DUAL_SIMPLEX, -76.25},
      {"pinned_primal_stop_dual_basis.mps", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, -252.0}};
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Case &k : cases)
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      const std::string what = std::string(k.file) + " presolve " + std::to_string(presolve);
      ZLMtask_t t = solve(env, k.file, k.optimizer, presolve);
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

TEST(SimngOtherSimplex, PrimalRunThatGivesUpEndsWithTheDualsCertificate)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    ZLMtask_t t =
        solve(env, "pinned_primal_phase1_short.mps", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, presolve);
    const zolmatest::Problem p = zolmatest::gather(t);
    const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << "presolve " << presolve;
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, TOL);
    EXPECT_GT(c.dobj, 0.0) << "presolve " << presolve;
    EXPECT_LE(c.dviol, TOL * std::fabs(c.dobj)) << "presolve " << presolve;
    ZLM_deletetask(&t);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
