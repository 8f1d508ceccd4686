// The benchmarks' random LPs, built through the interface one row at a
// time: m rows over n variables 0 <= x <= 10 with costs in [0, 1); row i
// holds x_i (coefficient 1) and four more columns with entries in
// [-0.1, 0.1], its lower bound a unit below the activity of a random point
// of the box. The four columns follow a band (x_{i+3}, x_{i+6}, ...) or are
// drawn at random, distinct; random columns fill in when factored.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zolma.h"

namespace benchlp {

// A xorshift generator: the same stream on every machine.
struct xorshift {
  uint64_t state = 88172645463325252ULL;
  uint32_t operator()()
  {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 11);
  }
};

enum class columns { banded, random };

inline ZLMrescodee build(ZLMtask_t task, int32_t m, int32_t n, columns kind, xorshift &next)
{
  constexpr int32_t kPer = 5;
  std::vector<double> x0(static_cast<size_t>(n));
  if (ZLMrescodee r = ZLM_appendvars(task, n)) return r;
  for (int32_t j = 0; j < n; ++j) {
    x0[j] = (next() % 1000) / 100.0;
    if (ZLMrescodee r = ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0)) return r;
    if (ZLMrescodee r = ZLM_putcj(task, j, (next() % 1000) / 1000.0)) return r;
  }
  int32_t sub[kPer];
  double val[kPer];
  for (int32_t i = 0; i < m; ++i) {
    double activity = 0.0;
    for (int32_t k = 0; k < kPer; ++k) {
      if (kind == columns::banded) {
        sub[k] = static_cast<int32_t>((static_cast<int64_t>(i) + 3 * k) % n);
      } else {
        do {
          sub[k] = k == 0 ? i : static_cast<int32_t>(next() % static_cast<uint32_t>(n));
        } while (std::find(sub, sub + k, sub[k]) != sub + k);
      }
      val[k] = k == 0 ? 1.0 : (static_cast<int32_t>(next() % 2001) - 1000) / 10000.0;
      activity += val[k] * x0[sub[k]];
    }
    if (ZLMrescodee r = ZLM_appendcons(task, 1)) return r;
    if (ZLMrescodee r = ZLM_putarow(task, i, kPer, sub, val)) return r;
    if (ZLMrescodee r = ZLM_putconbound(task, i, ZLM_BK_LO, activity - 1.0, 1e30)) return r;
  }
  return ZLM_RES_OK;
}

}  // namespace benchlp
