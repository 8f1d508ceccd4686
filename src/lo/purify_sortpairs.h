// Ordering of the long keyed lists of basis identification.
#ifndef ZOLMA_LO_PURIFY_SORTPAIRS_H
#define ZOLMA_LO_PURIFY_SORTPAIRS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Sorts (key, index) pairs ascending by key, ties by index: the order
// std::sort gives them, in linear time for the long lists of a large
// problem. Least-significant-digit passes, stable, first over the index
// (skipped when the list comes by rising index) and then over an unsigned
// image of the key that keeps its order (-0 sorted as +0, which compares
// equal to it, and given back as it came). A list with a NaN key, or a short one, goes to
// std::sort.
inline void purify_sortpairs(std::vector<std::pair<double, int32_t>> &list)
{
  const size_t n = list.size();
  constexpr size_t SHORT = 2048;
  if (n < SHORT) {
    std::sort(list.begin(), list.end());
    return;
  }
  struct item {
    uint64_t key;
    uint32_t index;
    uint32_t negzero;  // the key was -0
  };
  std::vector<item> a(n), b(n);
  bool rising = true;
  for (size_t k = 0; k < n; ++k) {
    const double v = list[k].first;
    if (std::isnan(v)) {
      std::sort(list.begin(), list.end());
      return;
    }
    uint64_t u = 0;
    const double w = v == 0.0 ? 0.0 : v;
    std::memcpy(&u, &w, sizeof u);
    u = (u >> 63) != 0 ? ~u : u | (uint64_t{1} << 63);
    // Indices in the order of int32_t: the sign bit flipped.
    a[k] = {u, static_cast<uint32_t>(list[k].second) ^ 0x80000000u, std::signbit(v) && v == 0.0};
    if (k > 0 && list[k - 1].second >= list[k].second) rising = false;
  }
  constexpr int BITS = 11;
  constexpr uint32_t RADIX = 1u << BITS;
  std::vector<size_t> count(RADIX + 1);
  auto pass = [&](auto digit) {
    std::fill(count.begin(), count.end(), size_t{0});
    for (size_t k = 0; k < n; ++k) ++count[digit(a[k]) + 1];
    // A digit that is the same everywhere leaves the order as it is.
    for (uint32_t d = 0; d < RADIX; ++d)
      if (count[d + 1] == n) return;
    for (uint32_t d = 0; d < RADIX; ++d) count[d + 1] += count[d];
    for (size_t k = 0; k < n; ++k) b[count[digit(a[k])]++] = a[k];
    a.swap(b);
  };
  if (!rising)
    for (int shift = 0; shift < 32; shift += BITS)
      pass([shift](const item &t) { return (t.index >> shift) & (RADIX - 1); });
  for (int shift = 0; shift < 64; shift += BITS)
    pass([shift](const item &t) { return static_cast<uint32_t>(t.key >> shift) & (RADIX - 1); });
  for (size_t k = 0; k < n; ++k) {
    uint64_t u = a[k].key;
    u = (u >> 63) != 0 ? u & ~(uint64_t{1} << 63) : ~u;
    double v = 0.0;
    std::memcpy(&v, &u, sizeof v);
    list[k] = {a[k].negzero ? -0.0 : v, static_cast<int32_t>(a[k].index ^ 0x80000000u)};
  }
}

#endif
