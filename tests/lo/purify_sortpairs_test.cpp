// The linear-time ordering of keyed lists against the library's stable
// sort: the same pairs in the same order, the sign of a zero key kept, on
// lists long enough for the digit passes, with and without rising indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "lo/purify_sortpairs.h"

namespace {

using pairs = std::vector<std::pair<double, int32_t>>;

void expectsame(const pairs &want, const pairs &got)
{
  ASSERT_EQ(want.size(), got.size());
  for (size_t k = 0; k < want.size(); ++k) {
    ASSERT_EQ(want[k].second, got[k].second) << "at " << k;
    ASSERT_EQ(want[k].first, got[k].first) << "at " << k;
    ASSERT_EQ(std::signbit(want[k].first), std::signbit(got[k].first)) << "at " << k;
  }
}

struct listcase {
  const char *name;
  size_t n;
  bool rising;   // indices 0, 1, 2, ...
  int32_t keys;  // distinct keys drawn from (many ties when few)
};

TEST(PurifySortPairs, OrdersAsTheStableLibrarySort)
{
  const double inf = std::numeric_limits<double>::infinity();
  const listcase cases[] = {
      {"short", 100, false, 7},
      {"rising, few keys", 50000, true, 9},
      {"random, few keys", 50000, false, 9},
      {"random, spread keys", 70000, false, 0},
      {"rising, spread keys", 70000, true, 0},
  };
  std::mt19937_64 rng(26);
  for (const listcase &c : cases) {
    SCOPED_TRACE(c.name);
    const double fixed[] = {-0.0, 0.0, -inf, inf, -1.5, 2.0, 1e-300, -1e300, 3.25};
    std::uniform_int_distribution<int32_t> index(-1000000, 1000000);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    pairs list(c.n);
    for (size_t k = 0; k < c.n; ++k) {
      const double key = c.keys > 0 ? fixed[rng() % static_cast<uint64_t>(c.keys)] : spread(rng);
      list[k] = {key, c.rising ? static_cast<int32_t>(k) : index(rng)};
    }
    pairs want = list;
    std::stable_sort(want.begin(), want.end());
    purify_sortpairs(list);
    expectsame(want, list);
  }
}

TEST(PurifySortPairs, ExtremeIndicesAndEmptyList)
{
  pairs none;
  purify_sortpairs(none);
  EXPECT_TRUE(none.empty());
  pairs list;
  for (int32_t k = 0; k < 5000; ++k)
    list.push_back({static_cast<double>(k % 3), k % 2 ? std::numeric_limits<int32_t>::min() + k
                                                      : std::numeric_limits<int32_t>::max() - k});
  pairs want = list;
  std::stable_sort(want.begin(), want.end());
  purify_sortpairs(list);
  expectsame(want, list);
}

}  // namespace
