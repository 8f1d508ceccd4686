// The primal measures of the step runners: the largest bound violation of
// x, and PRIMAL_COLSTAFEAS, which takes a column whose status names a bound
// by its distance from it while that is within TOL_X and every other column
// by its bound violations; both in double and in double-double states, with
// the work they book on CHECK_PRIMAL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simalg.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

struct Case {
  const char *name;
  int32_t col;  // the column changed from the base point (-1: none)
  double value;
  uint8_t status;
  double violation, colstafeas;
  int32_t by_bounds;  // columns PRIMAL_COLSTAFEAS measures by their bounds
};

// x0 − x1 + x2 = 0, x0 + x1 + x3 = 2 over 0 ≤ x0 ≤ 1, 0 ≤ x1 ≤ 4, x2, x3 ≥ 0;
// the base point x = (0, 4, 1, 2) with x0 LL, x1 UL, x2 and x3 basic.
template <class R>
void check_measures()
{
  TestEnv env = make_test_env();
  const std::vector<int64_t> ptr{0, 2, 4, 5, 6};
  const std::vector<int32_t> sub{0, 1, 0, 1, 0, 1};
  const std::vector<double> val{1.0, 1.0, -1.0, 1.0, 1.0, 1.0}, c(4, 0.0), b{0.0, 2.0};
  const std::vector<double> bl(4, 0.0), bu{1.0, 4.0, INF, INF};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  const double tol = 1e-6;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case k : {
           Case{"base point", -1, 0.0, 0, 0.0, 0.0, 2},
           Case{"LL column near its bound", 0, 1e-9, SIM_LL, 0.0, 1e-9, 2},
           Case{"UL column inside, far from its bound", 1, 3.0, SIM_UL, 0.0, 0.0, 3},
           Case{"UL column just above its bound", 1, 4.0 + 0x1p-21, SIM_UL, 0x1p-21, 0x1p-21, 2},
           Case{"LL column below its bound", 0, -0.5, SIM_LL, 0.5, 0.5, 3},
           Case{"basic column below its bound", 2, -0.25, SIM_BS, 0.25, 0.25, 2},
           Case{"basic column not a number", 3, nan, SIM_BS, INF, INF, 2},
       }) {
    SCOPED_TRACE(k.name);
    simstate<R> st(lp, set, env.get());
    ASSERT_EQ(st.nt, 6);
    const double x0[4] = {0.0, 4.0, 1.0, 2.0};
    const uint8_t s0[4] = {SIM_LL, SIM_UL, SIM_BS, SIM_BS};
    for (int32_t j = 0; j < st.nt; ++j) {
      // The rows' unit columns sit on a finite bound, fixed where they are.
      st.x[j] = j < 4 ? x0[j] : (st.lo[j] > -INF ? st.lo[j] : st.up[j]);
      st.colsta[j] = j < 4 ? s0[j] : static_cast<uint8_t>(st.lo[j] > -INF ? SIM_LL : SIM_UL);
    }
    if (k.col >= 0) {
      st.x[k.col] = k.value;
      st.colsta[k.col] = k.status;
    }
    simtask_info info{};
    EXPECT_DOUBLE_EQ(primal_bound_violation(st, info), k.violation);
    EXPECT_EQ(info.tickstot[SIM_TIMING_CHECK_PRIMAL], 152 * 6);
    simtask_info again{};
    EXPECT_DOUBLE_EQ(simalg_primal_colstafeas(st, tol, again), k.colstafeas);
    EXPECT_EQ(again.tickstot[SIM_TIMING_CHECK_PRIMAL], 25 * 6 + 128 * k.by_bounds);
    EXPECT_EQ(again.ticks, again.tickstot[SIM_TIMING_CHECK_PRIMAL]);
  }
}

TEST(SimalgMeasures, BoundViolationAndColumnStatusFeasibility)
{
  check_measures<R64>();
  check_measures<R128>();
}

}  // namespace
