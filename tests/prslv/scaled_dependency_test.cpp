// A feasible LP whose rows and columns are scaled by powers of ten up to
// 1e+-6 (entries from 1e-11 to 8e11). To the dependency check's tolerance
// one of its equality rows is a combination of others with a right-hand
// side off by 1.5e-6, yet the column bounds that the combination's reduced
// costs need bring its dual objective to -1.2e-6: no proof of
// infeasibility. With presolve on, every optimizer must still end optimal
// at the optimum it finds with presolve off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Setting {
  const char *name;
  int32_t optimizer;
  int32_t whichsol;
};

std::ostream &operator<<(std::ostream &os, const Setting &r) { return os << r.name; }

class ScaledDependency : public ::testing::TestWithParam<Setting> {};

// Status and objective of the task's solution with presolve in the given
// mode, judged by the checker.
void solve(ZLMtask_t task, const zolmatest::Problem &p, const Setting &run, int32_t presolve,
           zolmatest::Solution *s, zolmatest::Check *c)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, run.optimizer), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
  // A termination code (the interior point's stall near the optimum) still
  // leaves a solution to judge; an error code does not.
  const int32_t rc = ZLM_optimize(task);
  ASSERT_TRUE(rc == ZLM_RES_OK || rc >= 100000) << rc;
  *s = zolmatest::fetch(task, p, run.whichsol);
  *c = zolmatest::check(p, *s, s->solsta == ZLM_SOL_STA_OPTIMAL ? 1.0 : 0.0, 1e-9);
}

TEST_P(ScaledDependency, PresolveFindsTheOptimum)
{
  const Setting run = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/scaled_dependent_rows.task.gz";
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  zolmatest::Solution off, on;
  zolmatest::Check coff, con;
  // Presolve on first: a solution left by the other run would start the
  // simplex optimizers from its basis.
  solve(task, p, run, ZLM_PRESOLVE_MODE_ON, &on, &con);
  solve(task, p, run, ZLM_PRESOLVE_MODE_OFF, &off, &coff);
  ASSERT_EQ(off.solsta, ZLM_SOL_STA_OPTIMAL);
  // A certificate here would be false: its dual objective is shown.
  EXPECT_EQ(on.solsta, ZLM_SOL_STA_OPTIMAL) << "dual objective " << con.dobj;
  if (on.solsta == ZLM_SOL_STA_OPTIMAL) {
    const zolmatest::Relative r = zolmatest::relative(p, con);
    EXPECT_LE(r.primal, 1e-8);
    EXPECT_LE(r.dual, 1e-8);
    EXPECT_NEAR(con.pobj, coff.pobj, 1e-6 * (1.0 + std::fabs(coff.pobj)));
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

INSTANTIATE_TEST_SUITE_P(
    Optimizers, ScaledDependency,
    ::testing::Values(Setting{"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
                      Setting{"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      Setting{"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
                      Setting{"free_simplex", ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_SOL_BAS}),
    [](const ::testing::TestParamInfo<Setting> &info) { return std::string(info.param.name); });

}  // namespace
