// The integer points of a small dense test problem's box, for tests that
// judge the mixed-integer code against enumeration.
#ifndef ZOLMA_TESTS_CMIO_POINTCASE_H
#define ZOLMA_TESTS_CMIO_POINTCASE_H

#include <cmath>
#include <cstddef>
#include <vector>

#include "cmio/presolvecase.h"

namespace presolvecase {

// The integer points of d's box, the unbounded variable cut at 12.
template <class F>
inline void eachpoint(const Dense &d, F f)
{
  const size_t n = d.c.size();
  std::vector<double> x(n);
  for (size_t j = 0; j < n; ++j) x[j] = d.lb[j];
  auto top = [&](size_t j) { return std::isinf(d.ub[j]) ? d.lb[j] + 12 : d.ub[j]; };
  for (;;) {
    f(x);
    size_t j = 0;
    while (j < n && x[j] >= top(j)) {
      x[j] = d.lb[j];
      ++j;
    }
    if (j == n) return;
    x[j] += 1;
  }
}

}  // namespace presolvecase

#endif
