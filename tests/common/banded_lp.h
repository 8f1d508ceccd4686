// The banded LP of the interface benchmark (bench/apiscale.cpp), in any
// size: m rows over m columns in the box [0, 10] with costs in [0, 1); row
// i holds x_i, x_{i+3}, ..., five entries (the first 1, the others in
// [-0.1, 0.1]) and asks for at least a unit below its activity at a random
// point of the box. The draws are those of the benchmark, so a size gives
// the same problem there and here.
#pragma once

#include <cstdint>
#include <vector>

namespace zolmatest {

struct BandedLp {
  static constexpr int32_t PER = 5;  // entries a row
  int32_t m = 0;
  std::vector<double> c;      // m costs
  std::vector<int32_t> sub;   // row i's columns at PER * i, ...
  std::vector<double> val;    // and their values
  std::vector<double> lower;  // m row lower bounds
};

inline BandedLp bandedlp(int32_t m)
{
  uint64_t w = 88172645463325252ULL;
  const auto draw = [&w] {
    w ^= w << 13;
    w ^= w >> 7;
    w ^= w << 17;
    return static_cast<uint32_t>(w >> 11);
  };
  BandedLp q;
  q.m = m;
  std::vector<double> x0(m);
  for (int32_t j = 0; j < m; ++j) {
    x0[j] = (draw() % 1000) / 100.0;
    q.c.push_back((draw() % 1000) / 1000.0);
  }
  for (int32_t i = 0; i < m; ++i) {
    double activity = 0.0;
    for (int32_t k = 0; k < BandedLp::PER; ++k) {
      const int32_t j = static_cast<int32_t>((static_cast<int64_t>(i) + 3 * k) % m);
      const double v = k == 0 ? 1.0 : (static_cast<int32_t>(draw() % 2001) - 1000) / 10000.0;
      q.sub.push_back(j);
      q.val.push_back(v);
      activity += v * x0[j];
    }
    q.lower.push_back(activity - 1.0);
  }
  return q;
}

}  // namespace zolmatest
