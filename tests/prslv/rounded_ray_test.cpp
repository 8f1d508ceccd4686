// A wide LP with decimal data (2046 columns, 60 rows; optimum -401616.5221)
// whose presolve moved costs through chains of free-column substitutions:
// a pivot ratio of 1e7 carried the rounding of costs that had cancelled
// before it into other columns, which were then left empty and free with
// costs of -8.4e-7 and -4e-4, and two singleton columns of an equality
// whose dual bounds crossed by 1.3e-7 gave a ray that fell by 6e-9 per unit
// of its move. Presolve settled the LP as unbounded with a ray of norm 8e15
// whose rows missed by 7e4; the deprecated interior point refused it and
// ended unknown without a basis (the other optimizers solved the LP again
// without presolve). Every optimizer must now end optimal with presolve, at
// the optimum.
#include <gtest/gtest.h>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

using prslvtest::Setting;

class RoundedRay : public ::testing::TestWithParam<Setting> {};

TEST_P(RoundedRay, PresolvedAnswerIsTheOptimum)
{
  prslvtest::FileTask t;
  ASSERT_NO_FATAL_FAILURE(t.read("prslv/wide_rounded_ray.mps.gz"));
  zolmatest::Solution s;
  ASSERT_NO_FATAL_FAILURE(t.solve(GetParam(), ZLM_PRESOLVE_MODE_ON, &s));
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(t.problem, s, 1.0, 1e-9);
  const zolmatest::Relative r = zolmatest::relative(t.problem, c);
  // An interior optimum is the optimum within its gap's tolerance, 1e-8 of
  // the objective's size (4e-3 here).
  EXPECT_NEAR(c.pobj, -401616.5221, 1e-8 * 401616.5221);
  EXPECT_LE(r.primal, 1e-8);
  EXPECT_LE(r.dual, 1e-8);
  EXPECT_LE(r.gap, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(
    Optimizers, RoundedRay,
    ::testing::Values(Setting{"deprecated", ZLM_OPTIMIZER_DEPRECATED_INTPNT, ZLM_SOL_ITR},
                      Setting{"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
                      Setting{"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS}),
    prslvtest::setting_name);

}  // namespace
