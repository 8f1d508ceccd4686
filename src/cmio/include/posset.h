// An indexed set of positions 0..n-1: membership in constant time, adding
// appends, removing moves the last entry into the freed place. The
// heuristics keep their candidate and violated rows in it.
#ifndef ZOLMA_CMIO_POSSET_H
#define ZOLMA_CMIO_POSSET_H

#include <cstdint>
#include <vector>

struct posset {
  std::vector<int32_t> items, where;
  explicit posset(int32_t n) : where(n, -1) {}
  bool has(int32_t i) const { return where[i] >= 0; }
  bool empty() const { return items.empty(); }
  void add(int32_t i)
  {
    if (where[i] >= 0) return;
    where[i] = static_cast<int32_t>(items.size());
    items.push_back(i);
  }
  void remove(int32_t i)
  {
    const int32_t at = where[i];
    if (at < 0) return;
    items[at] = items.back();
    where[items[at]] = at;
    items.pop_back();
    where[i] = -1;
  }
};

#endif
