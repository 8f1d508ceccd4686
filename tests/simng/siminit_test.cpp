// Start statuses: by bounds, from a point, the basic status of a reduced
// cost, and the random basis heads.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "simng/siminit.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

TEST(SimInitStatus, ByBoundsTakesTheBoundOfSmallerMagnitude)
{
  struct Case {
    double l, u;
    uint8_t want;
  };
  const Case cases[] = {
      {-3.0, 3.0, SIM_UL},  // a tie goes to the upper bound
      {-3.0, 4.0, SIM_LL}, {-5.0, -2.0, SIM_UL}, {2.0, 5.0, SIM_LL},  {1.0, 1.0, SIM_EQ},
      {0.0, INF, SIM_LL},  {-INF, 5.0, SIM_UL},  {-INF, INF, SIM_SB},
  };
  for (const Case &k : cases)
    EXPECT_EQ(siminit_colsta_by_bounds(k.l, k.u), k.want) << k.l << " " << k.u;

  // The array form: the named basic columns end BS whatever their bounds.
  const std::vector<double> lo{-3.0, 0.0, 1.0, -INF}, up{3.0, INF, 1.0, INF};
  const std::vector<int32_t> basic{2, 3};
  std::vector<uint8_t> sta(4, SIM_COLSTA_NONE);
  siminit_colsta_by_bounds(4, lo.data(), up.data(), basic.data(), 2, sta.data());
  EXPECT_EQ(sta, (std::vector<uint8_t>{SIM_UL, SIM_LL, SIM_BS, SIM_BS}));
  siminit_colsta_by_bounds(4, lo.data(), up.data(), nullptr, 0, sta.data());
  EXPECT_EQ(sta, (std::vector<uint8_t>{SIM_UL, SIM_LL, SIM_EQ, SIM_SB}));
}

TEST(SimInitStatus, FromAPointWithinTheTolerance)
{
  const double tol = 1e-6;
  struct Case {
    double x, l, u;
    uint8_t want;
  };
  const Case cases[] = {
      {1.0, 0.0, 2.0, SIM_SB},         // strictly inside
      {2.0 + 5e-7, 0.0, 2.0, SIM_UL},  // clipped onto the upper bound
      {5e-7, 0.0, 1e-6, SIM_LL},       // near both, equally: the lower
      {8e-7, 0.0, 1e-6, SIM_UL},       // near both, nearer the upper
      {-7.0, 0.0, 2.0, SIM_LL},        // far below: clipped onto the lower
      {1.0 - 1e-7, -INF, 1.0, SIM_UL}, {3.0, -INF, 1.0, SIM_UL}, {0.5, 0.0, INF, SIM_SB},
      {42.0, -INF, INF, SIM_SB},       {9.0, 1.0, 1.0, SIM_EQ},  // a fixed column is EQ wherever x
                                                                 // is
  };
  for (const Case &k : cases) {
    const double x[1] = {k.x};
    EXPECT_EQ(siminit_colsta_from_point(0, nullptr, x, k.l, k.u, tol), k.want)
        << k.x << " in [" << k.l << ", " << k.u << "]";
  }
  // A given status wins; one not given, or no finite value, falls back to
  // the point, then to the bounds.
  const uint8_t given[2] = {SIM_UL, SIM_COLSTA_NONE};
  const double x[2] = {0.0, 0.0};
  EXPECT_EQ(siminit_colsta_from_point(0, given, x, 0.0, 2.0, tol), SIM_UL);
  EXPECT_EQ(siminit_colsta_from_point(1, given, x, -1.0, 2.0, tol), SIM_SB);
  EXPECT_EQ(siminit_colsta_from_point(1, given, nullptr, -1.0, 2.0, tol), SIM_LL);
  const double bad[2] = {INF, std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(siminit_colsta_from_point(0, nullptr, bad, -3.0, 3.0, tol), SIM_UL);
  EXPECT_EQ(siminit_colsta_from_point(1, nullptr, bad, -3.0, 4.0, tol), SIM_LL);
}

TEST(SimInitStatus, BasicStatusFromTheReducedCost)
{
  const double tol = 1e-9;
  struct Case {
    double l, u, d;
    uint8_t want;
  };
  const Case cases[] = {
      {0.0, 1.0, 1e-3, SIM_BP},   {0.0, 1.0, -1e-3, SIM_BM},
      {0.0, 1.0, 1e-10, SIM_BS},  {-INF, 1.0, 1e-3, SIM_BS},  // no lower bound to rest on
      {-INF, 1.0, -1e-3, SIM_BM}, {0.0, INF, -1e-3, SIM_BS},  // no upper bound
      {0.0, INF, 1e-3, SIM_BP},   {-INF, INF, 5.0, SIM_BS},
      {0.0, 1.0, INF, SIM_BS},    {0.0, 1.0, std::numeric_limits<double>::quiet_NaN(), SIM_BS},
  };
  for (const Case &k : cases)
    EXPECT_EQ(siminit_basic_status(k.l, k.u, k.d, tol), k.want)
        << k.d << " on [" << k.l << ", " << k.u << "]";
}

std::vector<int32_t> heads(int32_t m, int32_t nt, int64_t seed)
{
  std::vector<int32_t> h(static_cast<size_t>(m), -1);
  siminit_random_heads(m, nt, seed, h.data());
  return h;
}

TEST(SimInitRandomBasis, DistinctColumnsFromTheSeed)
{
  // A seed of 0 and the seed with all 32 bits set are the same generator,
  // as is any seed with the same low 32 bits.
  EXPECT_EQ(heads(5, 40, 0), heads(5, 40, 4294967295LL));
  EXPECT_EQ(heads(5, 40, 7), heads(5, 40, 7 + (int64_t{1} << 32)));
  EXPECT_NE(heads(5, 40, 7), heads(5, 40, 8));
  // With as many columns as rows every column is basic, in order.
  EXPECT_EQ(heads(4, 4, 3), (std::vector<int32_t>{0, 1, 2, 3}));
  for (int64_t seed : {0, 1, 99, 123456789}) {
    const std::vector<int32_t> h = heads(7, 30, seed);
    const std::set<int32_t> cols(h.begin(), h.end());
    EXPECT_EQ(cols.size(), h.size()) << seed;
    EXPECT_GE(*cols.begin(), 0);
    EXPECT_LT(*cols.rbegin(), 30);
  }
}

TEST(SimInitRandomBasis, EveryColumnAboutEquallyLikely)
{
  // 2 of 6 columns: each column is basic with probability 1/3.
  const int32_t m = 2, nt = 6, runs = 6000;
  std::vector<int32_t> hits(nt, 0);
  for (int32_t r = 0; r < runs; ++r)
    for (int32_t j : heads(m, nt, 1000003LL * (r + 1))) ++hits[j];
  for (int32_t j = 0; j < nt; ++j) {
    EXPECT_GT(hits[j], runs / 3 - runs / 20) << j;
    EXPECT_LT(hits[j], runs / 3 + runs / 20) << j;
  }
}

}  // namespace
