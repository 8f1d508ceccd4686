// Bounds that rows imply on a column of large entries (values of 1e-9).
//
// In each file a few columns carry entries and costs of 1e9 and boxes of
// 1e-8 or less. In implied_bound_large_entries_3087, x21 in [0, 7.3e-9]
// has cost 1.09e9 and the entry 1.69e9 in the equality r9, which implies
// x21 >= -2.05e-9. That missed the lower bound 0 by less than tolx, so
// the bound was counted as implied and dropped; the reduced problem let
// x21 go to -8.3e-10, which moved r9 by 1.4, and every optimizer reported
// OPTIMAL -203.7746 with residuals of 1e-18 on its own problem. The
// optimum (exact arithmetic) is -196.356348205923. The other files show
// the same through the other reductions that drop a bound as implied
// (singleton columns, free substitutions, the eliminator). The miss is
// now measured against tolx on the column's own scale.
#include <gtest/gtest.h>

#include <cmath>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

using prslvtest::Setting;

class ImpliedBoundScale : public ::testing::TestWithParam<Setting> {};

TEST_P(ImpliedBoundScale, PresolvedOptimumIsTheTasks)
{
  const struct {
    const char *file;
    double optimum;  // exact arithmetic
  } cases[] = {
      {"lp/implied_bound_large_entries_3087.mps.gz", -196.356348205923},
      {"lp/implied_bound_large_entries_3152.mps.gz", -282.947057686828},
      {"lp/implied_bound_large_entries_3155.mps.gz", -128.230773949669},
      {"lp/implied_bound_large_entries_3203.mps.gz", -1172.2564392932},
      {"lp/implied_bound_large_entries_3395.mps.gz", -88.7102824179245},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    zolmatest::Check k;
    ASSERT_NO_FATAL_FAILURE(prslvtest::expectpresolvedoptimum(GetParam(), c.file, c.optimum, &k));
    EXPECT_NEAR(k.dobj, k.pobj, 1e-7 * (1.0 + std::fabs(k.pobj)));
  }
}

INSTANTIATE_TEST_SUITE_P(Optimizers, ImpliedBoundScale,
                         ::testing::ValuesIn(prslvtest::kEachOptimizer), prslvtest::setting_name);

}  // namespace
