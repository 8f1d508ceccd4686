// Dual purification: a marked row that has no entering column at first is
// locked, and tried again once the other marked rows are done, because
// their pivots may have given it one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "cpub/test_env.h"
#include "simng/simstate.h"
#include "task_fixture.h"

namespace {

// Rows x0 + x2 + x3 = 1 and x1 − 2x2 − x3 = 1, x ≥ 0, costs (0, 0, 10, 1).
// The basis {x0, x1} with both marked B+ (they belong at their lower bound
// 0). Row 0's pivot row (1, 1) over x2, x3 offers no entering column for a
// column leaving at its lower bound; row 1's does (x3 by the smaller ratio).
// Once x3 is basic in row 1, row 0's pivot row over x1, x2 is (1, −1): x2
// may enter.
template <class R>
void locked_row_is_tried_again()
{
  const std::vector<int64_t> ptr{0, 1, 2, 4, 6};
  const std::vector<int32_t> sub{0, 1, 0, 1, 0, 1};
  const std::vector<double> val{1.0, 1.0, 1.0, -2.0, 1.0, -1.0}, c{0.0, 0.0, 10.0, 1.0},
      b{1.0, 1.0}, bl(4, 0.0), bu(4, INFINITY);
  const lopro lp = simtask_test::view_from_columns(2, ptr, sub, val, c, b, bl, bu);
  TestEnv env = make_test_env();
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  std::vector<uint8_t> sta(st.nt, SIM_BS);
  sta[2] = sta[3] = SIM_LL;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  ASSERT_EQ(st.head[0], 0);
  ASSERT_EQ(st.head[1], 1);
  st.mark.assign(st.nt, 0);
  st.mark[0] = st.mark[1] = SIM_BP;
  ASSERT_EQ(st.dsim_purify(0), SIMLOOP_OPTIMAL);
  EXPECT_TRUE(st.basis_consistent());
  // Both marked columns left at their lower bound; x2 and x3 are basic.
  for (int32_t j : {0, 1}) {
    EXPECT_LT(st.where[j], 0) << j;
    EXPECT_EQ(st.colsta[j], SIM_LL) << j;
    EXPECT_EQ(tov(st.x[j]), 0.0) << j;
  }
  EXPECT_GE(st.where[2], 0);
  EXPECT_GE(st.where[3], 0);
  // The reduced costs kept their signs, and the rows hold.
  for (int32_t j = 0; j < 4; ++j)
    if (st.where[j] < 0) EXPECT_GE(tov(st.s[j]), -1e-12) << j;
  const double x2 = tov(st.x[2]), x3 = tov(st.x[3]);
  EXPECT_NEAR(x2 + x3, 1.0, 1e-12);
  EXPECT_NEAR(-2.0 * x2 - x3, 1.0, 1e-12);
}

TEST(DualPurify, ALockedRowIsTriedAgainAfterTheOthers)
{
  locked_row_is_tried_again<R64>();
  locked_row_is_tried_again<R128>();
}

}  // namespace
