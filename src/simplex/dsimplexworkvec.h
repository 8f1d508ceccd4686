// The owning sparse work vector of the classic dual simplex loops: list,
// markers and values by position, with the count of listed entries.
#ifndef ZOLMA_SIMPLEX_DSIMPLEXWORKVEC_H
#define ZOLMA_SIMPLEX_DSIMPLEXWORKVEC_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "simplex/dsimplexweights.h"
#include "simplex/usimplex.h"

struct dsimplexworkstore {
  std::vector<int32_t> list, marker;
  std::vector<double> value;
  int32_t count = 0;
  explicit dsimplexworkstore(int32_t d)
      : list(std::max(d, 1) + 1, 0), marker(std::max(d, 1) + 1, 0), value(std::max(d, 1) + 1, 0.0)
  {}
  dsimplexworkvect w() { return {list.data(), marker.data(), value.data(), &count}; }
  // Clears the listed entries (all d when the list is long).
  void clear(int32_t d)
  {
    simplex_spvec_clear(list.data(), marker.data(), value.data(), &count, d);
  }
  // Clears as above and every marker, also those set outside the list.
  void clearall(int32_t d)
  {
    clear(d);
    std::fill(marker.begin(), marker.end(), 0);
  }
  // Clears everything in O(d).
  void wipe()
  {
    std::fill(value.begin(), value.end(), 0.0);
    std::fill(marker.begin(), marker.end(), 0);
    count = 0;
  }
  void negate(int32_t d)
  {
    const bool bylist = count != d && count < 0.3 * d;
    const int32_t len = bylist ? count : d;
    for (int32_t t = 0; t < len; ++t) {
      const int32_t i = bylist ? list[t] : t;
      value[i] = -value[i];
    }
  }
};

#endif
