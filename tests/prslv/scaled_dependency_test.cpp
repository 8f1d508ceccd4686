// A feasible LP whose rows and columns are scaled by powers of ten up to
// 1e+-6 (entries from 1e-11 to 8e11). To the dependency check's tolerance
// one of its equality rows is a combination of others with a right-hand
// side off by 1.5e-6, yet the column bounds that the combination's reduced
// costs need bring its dual objective to -1.2e-6: no proof of
// infeasibility. With presolve on, every optimizer must still end optimal
// at the optimum it finds with presolve off.
#include <gtest/gtest.h>

#include <cmath>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

using prslvtest::Accept;
using prslvtest::Setting;

class ScaledDependency : public ::testing::TestWithParam<Setting> {};

// The checker's judgement of a solution, as optimal or as a certificate.
zolmatest::Check judged(const zolmatest::Problem &p, const zolmatest::Solution &s)
{
  return zolmatest::check(p, s, s.solsta == ZLM_SOL_STA_OPTIMAL ? 1.0 : 0.0, 1e-9);
}

TEST_P(ScaledDependency, PresolveFindsTheOptimum)
{
  const Setting run = GetParam();
  prslvtest::FileTask t;
  ASSERT_NO_FATAL_FAILURE(t.read("lp/scaled_dependent_rows.task.gz"));
  const zolmatest::Problem &p = t.problem;
  zolmatest::Solution off, on;
  // Presolve on first: a solution left by the other run would start the
  // simplex optimizers from its basis.
  ASSERT_NO_FATAL_FAILURE(t.solve(run, ZLM_PRESOLVE_MODE_ON, &on, Accept::kOkOrTermination));
  ASSERT_NO_FATAL_FAILURE(t.solve(run, ZLM_PRESOLVE_MODE_OFF, &off, Accept::kOkOrTermination));
  const zolmatest::Check con = judged(p, on), coff = judged(p, off);
  ASSERT_EQ(off.solsta, ZLM_SOL_STA_OPTIMAL);
  // A certificate here would be false: its dual objective is shown.
  EXPECT_EQ(on.solsta, ZLM_SOL_STA_OPTIMAL) << "dual objective " << con.dobj;
  if (on.solsta == ZLM_SOL_STA_OPTIMAL) {
    const zolmatest::Relative r = zolmatest::relative(p, con);
    EXPECT_LE(r.primal, 1e-8);
    EXPECT_LE(r.dual, 1e-8);
    EXPECT_NEAR(con.pobj, coff.pobj, 1e-6 * (1.0 + std::fabs(coff.pobj)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Optimizers, ScaledDependency,
    ::testing::Values(Setting{"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
                      Setting{"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      Setting{"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
                      Setting{"free_simplex", ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_SOL_BAS}),
    prslvtest::setting_name);

}  // namespace
