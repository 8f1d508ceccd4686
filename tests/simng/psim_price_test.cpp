// The primal simplex's leave counters: the factor of a column that keeps
// leaving the basis falls by 16 on every 32nd leave once the running
// average of the counts passes 32, and a factor below 1e-35 is a setback
// at each such event.
#include <gtest/gtest.h>

#include <cstdint>

#include "simng/psim_price.h"

namespace {

TEST(PsimLeaveCount, PenaltyOnRepeatedLeaving)
{
  psim_leavecount lc(3);
  float f0 = 1.0f, f1 = 1.0f;
  // A few leaves of another column never touch column 0's factor.
  for (int32_t k = 0; k < 40; ++k) EXPECT_FALSE(lc.left(1, f1));
  EXPECT_EQ(f1, 1.0f);
  EXPECT_EQ(lc.c1[1], 40);
  EXPECT_EQ(lc.c2[1], 40);
  int32_t divisions = 0, setbacks = 0, first_setback = -1;
  for (int32_t k = 1; k <= 2000; ++k) {
    const double a2 = lc.a2;
    const float before = f0;
    const bool setback = lc.left(0, f0);
    const double avg = 0.995 * a2 + (1.0 - 0.995) * k;
    EXPECT_DOUBLE_EQ(lc.a2, avg);
    // An event on every multiple of 32 once the average is past 32.
    const bool event = k % 32 == 0 && lc.a2 > 32.0;
    EXPECT_EQ(f0, event ? before * 0.0625f : before) << "leave " << k;
    EXPECT_EQ(setback, event && f0 < 1e-35f) << "leave " << k;
    divisions += event;
    if (setback) {
      ++setbacks;
      if (first_setback < 0) first_setback = divisions;
    }
  }
  EXPECT_GT(divisions, 30);
  // 16^-29 ≈ 1.3e-35 is no setback yet, 16^-30 ≈ 7.9e-37 is, and so is
  // every event after it (the factor underflows to 0 and stays there).
  EXPECT_EQ(first_setback, 30);
  EXPECT_EQ(setbacks, divisions - 29);
  EXPECT_EQ(lc.c1[0], 2000);
}

}  // namespace
