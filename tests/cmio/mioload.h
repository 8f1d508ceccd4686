// Small models into a task, for the mixed-integer tests: the bound key of
// a pair of bounds, and the variables with their objective coefficients,
// bounds and integrality.
#ifndef ZOLMA_TESTS_CMIO_MIOLOAD_H
#define ZOLMA_TESTS_CMIO_MIOLOAD_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "zolma.h"

namespace mioload {

inline int32_t boundkey(double lo, double up)
{
  if (std::isfinite(lo) && std::isfinite(up)) return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
  return std::isfinite(lo) ? ZLM_BK_LO : std::isfinite(up) ? ZLM_BK_UP : ZLM_BK_FR;
}

// Appends the variables and sets the objective sense.
inline void putvariables(ZLMtask_t task, int32_t sense, const std::vector<double> &c,
                         const std::vector<double> &lb, const std::vector<double> &ub,
                         const std::vector<bool> &integer)
{
  const int32_t n = static_cast<int32_t>(c.size());
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_putobjsense(task, sense), 0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, c[j]), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, boundkey(lb[j], ub[j]), lb[j], ub[j]), 0);
    if (integer[j]) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
  }
}

}  // namespace mioload

#endif
