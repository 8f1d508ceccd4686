// An unbounded problem whose eliminator frees every row of a column with a
// negative cost: the deprecated interior point's analysis of the reduced
// problem answers a ray along that column before any iteration. The ray is
// the reduced problem's and must come back through the postsolve; judged
// on the problem itself unmapped, its objective was +190 with a row off by
// 308, and the run ended unknown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

using prslvtest::Setting;

constexpr Setting kDeprecated[] = {
    {"deprecated_interior", ZLM_OPTIMIZER_DEPRECATED_INTPNT, ZLM_SOL_ITR},
    {"deprecated_interior_basis", ZLM_OPTIMIZER_DEPRECATED_INTPNT, ZLM_SOL_BAS},
};

class FreedColumnRay : public ::testing::TestWithParam<Setting> {};

TEST_P(FreedColumnRay, PresolvedRayHoldsOnTheProblem)
{
  prslvtest::FileTask t;
  zolmatest::Solution s;
  ASSERT_NO_FATAL_FAILURE(t.read("prslv/elim_freed_column_ray.mps"));
  ASSERT_NO_FATAL_FAILURE(t.solve(GetParam(), ZLM_PRESOLVE_MODE_ON, &s));
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  double largest = 0.0;
  for (double e : s.xx) largest = std::max(largest, std::fabs(e));
  ASSERT_GT(largest, 0.0);
  const zolmatest::Check c = zolmatest::check(t.problem, s, 0.0, 1e-9);
  EXPECT_LT(c.pobj, -1e-6 * largest);
  EXPECT_LE(c.pviol, 1e-9 * largest);
}

INSTANTIATE_TEST_SUITE_P(Optimizers, FreedColumnRay, ::testing::ValuesIn(kDeprecated),
                         prslvtest::setting_name);

}  // namespace
