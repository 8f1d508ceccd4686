// Moves a constant d into both sides of every affine conic row of a task:
// the expression's g grows by d and the ACC's b by the same d, which leaves
// each constraint as it was. An expression that several rows use gets one
// d for all of them. The tests solve such a task to the answer of the
// original, so constants kept apart from g are read and judged alike.
// Disjunctions over the shifted expressions would change: callers leave
// out tasks that have any.
#ifndef ZOLMA_TESTS_COMMON_ACCSPLIT_H
#define ZOLMA_TESTS_COMMON_ACCSPLIT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zolma.h"

namespace zolmatest {

inline void splitaccconstants(ZLMtask_t task)
{
  int64_t numacc = 0, numafe = 0;
  ASSERT_EQ(ZLM_getnumacc(task, &numacc), 0);
  ASSERT_EQ(ZLM_getnumafe(task, &numafe), 0);
  const auto shift = [](int64_t afe) { return (afe % 2 ? -1.0 : 1.0) * (1.5 + 0.75 * (afe % 5)); };
  std::vector<char> used(numafe, 0);
  for (int64_t a = 0; a < numacc; ++a) {
    int64_t n = 0;
    ASSERT_EQ(ZLM_getaccn(task, a, &n), 0);
    std::vector<int64_t> afe(n);
    std::vector<double> b(n);
    ASSERT_EQ(ZLM_getaccafeidxlist(task, a, afe.data()), 0);
    ASSERT_EQ(ZLM_getaccb(task, a, b.data()), 0);
    for (int64_t k = 0; k < n; ++k) {
      b[k] += shift(afe[k]);
      used[afe[k]] = 1;
    }
    ASSERT_EQ(ZLM_putaccb(task, a, n, b.data()), 0);
  }
  for (int64_t e = 0; e < numafe; ++e) {
    if (!used[e]) continue;
    double g = 0.0;
    ASSERT_EQ(ZLM_getafeg(task, e, &g), 0);
    ASSERT_EQ(ZLM_putafeg(task, e, g + shift(e)), 0);
  }
}

}  // namespace zolmatest

#endif
