// Convex regression of length n as a quadratic task: minimize 1/2 |x - d|^2
// over free x with nonnegative second differences, the data d given with
// seven significant digits as a problem file would hold them. Its duals
// grow with the square of the length (LISWET1's form).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "zolma.h"

namespace zolmatest {

inline void convexregression(ZLMtask_t task, int32_t n)
{
  const int32_t m = n - 2;
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  double half = 0.0;
  std::vector<int32_t> qi(n);
  std::vector<double> qv(n, 1.0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, 0.0, 0.0), 0);
    const double e = std::sin(7.0 * j / n) + 0.3 * std::cos(31.0 * j * j / n);
    const double digits = std::pow(10.0, 6 - std::floor(std::log10(std::fabs(e))));
    const double d = std::round(e * digits) / digits;
    ASSERT_EQ(ZLM_putcj(task, j, -d), 0);
    half += 0.5 * d * d;
    qi[j] = j;
  }
  ASSERT_EQ(ZLM_putcfix(task, half), 0);
  ASSERT_EQ(ZLM_putqobj(task, n, qi.data(), qi.data(), qv.data()), 0);
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t sub[] = {i, i + 1, i + 2};
    const double val[] = {1.0, -2.0, 1.0};
    ASSERT_EQ(ZLM_putarow(task, i, 3, sub, val), 0);
    ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_LO, 0.0, 1e30), 0);
  }
}

}  // namespace zolmatest
