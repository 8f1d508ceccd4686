// The judgement of an answer that a QP improves without end: the
// direction, scaled to unit size, keeps the rows and bounds in their
// recession cones with |Q d| in the primal violation (weight 0), and its
// slope c'd lies below zero by more than those residuals.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/checker.h"

inline void expectimprovingray(const zolmatest::Problem &p, zolmatest::Solution sol)
{
  double size = 0.0;
  for (const double v : sol.xx) size = std::max(size, std::fabs(v));
  ASSERT_GT(size, 0.0);
  for (double &v : sol.xx) v /= size;
  for (double &v : sol.xc) v /= size;
  const zolmatest::Check c = zolmatest::check(p, sol, 0.0, 1e-6);
  EXPECT_LT(c.pobj, 0.0);
  EXPECT_LE(c.pviol, 1e-6 * -c.pobj);
}
