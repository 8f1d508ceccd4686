// A doubleton equality whose substitution would move a large constant into
// a row of small entries and bounds. The presolve keeps such a pair, so that
// each optimizer's answer with presolve on is the exact optimum, as it is
// with presolve off, and not one that the magnified rounding moved.
#include <gtest/gtest.h>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

class SwampedRow : public ::testing::TestWithParam<prslvtest::Setting> {};

TEST_P(SwampedRow, PresolvedAnswerIsTheExactOptimum)
{
  prslvtest::FileTask t;
  ASSERT_NO_FATAL_FAILURE(t.read("lp/swamped_row.mps"));
  zolmatest::Solution s;
  ASSERT_NO_FATAL_FAILURE(t.solve(GetParam(), ZLM_PRESOLVE_MODE_ON, &s));
  const zolmatest::Problem &p = t.problem;
  EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  ASSERT_EQ(s.xx.size(), 3u);
  EXPECT_NEAR(s.xx[1], 0.0, 1e-12);
  EXPECT_NEAR(s.xx[2], 4.0, 1e-9);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-9);
  EXPECT_NEAR(c.pobj, 4.0, 1e-9);
  EXPECT_LE(c.pviol, 1e-9);
  EXPECT_LE(c.dviol, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Optimizers, SwampedRow, ::testing::ValuesIn(prslvtest::kEachOptimizer),
                         prslvtest::setting_name);

}  // namespace
