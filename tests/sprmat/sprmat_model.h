// A dense-map reference for the constraint-matrix store tests, and checks of
// the store's storage invariants.
#ifndef ZOLMA_TESTS_SPRMAT_SPRMAT_MODEL_H
#define ZOLMA_TESTS_SPRMAT_SPRMAT_MODEL_H

#include "sprmat/sprmat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

inline bool same_value(double a, double b)
{
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The matrix as the store should hold it: (row, column) -> value.
struct MatrixModel {
  int64_t numrows = 0;
  int64_t numcols = 0;
  std::map<std::pair<int64_t, int64_t>, double> a;

  double at(int64_t i, int64_t j) const
  {
    auto it = a.find({i, j});
    return it == a.end() ? 0.0 : it->second;
  }
  // A recorded change: tiny values and exact zeros remove the position.
  void put(int64_t i, int64_t j, double v, double tol)
  {
    if (std::fabs(v) <= tol || v == 0.0)
      a.erase({i, j});
    else
      a[{i, j}] = v;
  }
  void clearrow(int64_t i)
  {
    for (auto it = a.begin(); it != a.end();) it = it->first.first == i ? a.erase(it) : std::next(it);
  }
  void clearcol(int64_t j)
  {
    for (auto it = a.begin(); it != a.end();) it = it->first.second == j ? a.erase(it) : std::next(it);
  }
  template <class Keep>
  void keepif(Keep keep)
  {
    for (auto it = a.begin(); it != a.end();) it = keep(it->first, it->second) ? std::next(it) : a.erase(it);
  }
  // Entries of one row (rowflag) or column, keyed by the other index.
  std::map<int64_t, double> vec(bool rowflag, int64_t j) const
  {
    std::map<int64_t, double> v;
    for (const auto &[pos, value] : a)
      if ((rowflag ? pos.first : pos.second) == j) v[rowflag ? pos.second : pos.first] = value;
    return v;
  }
};

// Settled ranges lie in [0, ause) without overlapping, pending entries stay
// above them, and every stored index lies inside the vector dimension.
template <class I>
void expect_storage_sound(const sprmatt<I> *s)
{
  const int64_t nv = s->orient == SPRMAT_COLWISE ? s->numcols : s->numrows;
  const int64_t dim = s->orient == SPRMAT_COLWISE ? s->numrows : s->numcols;
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (int64_t j = 0; j < nv; ++j) {
    ASSERT_LE(s->begin[j], s->end[j]) << "vector " << j;
    if (s->end[j] == s->begin[j]) continue;
    ASSERT_GE(s->begin[j], 0);
    ASSERT_LE(s->end[j], s->ause) << "vector " << j;
    ranges.push_back({s->begin[j], s->end[j]});
    for (int64_t p = s->begin[j]; p < s->end[j]; ++p) {
      ASSERT_GE(s->index[p], 0);
      ASSERT_LT(s->index[p], dim);
    }
  }
  std::sort(ranges.begin(), ranges.end());
  for (size_t k = 1; k < ranges.size(); ++k) ASSERT_LE(ranges[k - 1].second, ranges[k].first);
  ASSERT_LE(s->ause + s->cuse, s->maxsize);
  if (s->cuse > 0) {
    ASSERT_LT(s->ause, s->maxsize - s->cuse);
  }
}

#endif
