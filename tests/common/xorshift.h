// A small deterministic generator for test data: the same seed gives the
// same draws on every platform.
#pragma once

#include <cstdint>

namespace zolmatest {

struct xorshift32 {
  uint32_t w;
  uint32_t operator()()
  {
    w ^= w << 13;
    w ^= w >> 17;
    w ^= w << 5;
    return w;
  }
};

}  // namespace zolmatest
