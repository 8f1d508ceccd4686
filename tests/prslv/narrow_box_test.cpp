// A column in the box [0, 1e-8] with the entry 240000 in the row
// 240000 x16 >= 7.2e-6: presolve fixed it at 5e-9, which moved that row by
// 1.2e-3, and the optimum wants it at 3e-11 with the row tight. Mapped
// back, the whole reduced cost 759 sat on its lower bound 5e-9 away, and
// the interior answer failed its check on the gap (3.6e-7 of 1e-7). Such a
// box is left to the optimizer; each answer must be optimal and hold on the
// task, at the optimum -10.5.
#include <gtest/gtest.h>

#include <cmath>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

using prslvtest::Setting;

class NarrowBox : public ::testing::TestWithParam<Setting> {};

TEST_P(NarrowBox, PresolvedAnswerHoldsOnTheTask)
{
  prslvtest::FileTask t;
  ASSERT_NO_FATAL_FAILURE(t.read("prslv/narrowbox_bigentry.mps"));
  zolmatest::Solution s;
  ASSERT_NO_FATAL_FAILURE(t.solve(GetParam(), ZLM_PRESOLVE_MODE_ON, &s));
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(t.problem, s, 1.0, 1e-9);
  EXPECT_NEAR(c.pobj, -10.5, 1e-6);
  EXPECT_NEAR(c.dobj, c.pobj, 1e-7 * (1.0 + std::fabs(c.pobj)));
  EXPECT_LE(c.pviolitem, 1e-8);
  EXPECT_LE(c.dviol, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Optimizers, NarrowBox, ::testing::ValuesIn(prslvtest::kEachOptimizer),
                         prslvtest::setting_name);

}  // namespace
