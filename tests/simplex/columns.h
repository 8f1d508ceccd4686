// A sparse matrix store laid over vectors that the test owns, given as a
// list of vectors of (index, value) pairs.
#ifndef ZOLMA_TESTS_SIMPLEX_COLUMNS_H
#define ZOLMA_TESTS_SIMPLEX_COLUMNS_H

#include <cstdint>
#include <utility>
#include <vector>

#include "cpub/spmat.h"

struct Columns {
  std::vector<int64_t> begin, end;
  std::vector<int32_t> index;
  std::vector<double> value;
  spmatt *a = nullptr;
  Columns(sysenvt *env, int32_t m, const std::vector<std::vector<std::pair<int32_t, double>>> &cols)
  {
    for (const auto &c : cols) {
      begin.push_back(static_cast<int64_t>(index.size()));
      for (const auto &[i, v] : c) {
        index.push_back(i);
        value.push_back(v);
      }
      end.push_back(static_cast<int64_t>(index.size()));
    }
    index.push_back(0);
    value.push_back(0);
    const int32_t n = static_cast<int32_t>(cols.size());
    a = spmat_createover(env, nullptr, n, m, n, m, 0, static_cast<int64_t>(index.size()),
                         begin.data(), end.data(), index.data(), value.data());
  }
  Columns(const Columns &) = delete;
  Columns &operator=(const Columns &) = delete;
  ~Columns() { spmat_destroy(&a); }
};

// The same matrix by rows (or by columns when given rows).
inline std::vector<std::vector<std::pair<int32_t, double>>> transposed(
    int32_t vlen, const std::vector<std::vector<std::pair<int32_t, double>>> &vecs)
{
  std::vector<std::vector<std::pair<int32_t, double>>> t(vlen);
  for (int32_t j = 0; j < static_cast<int32_t>(vecs.size()); ++j)
    for (const auto &[i, v] : vecs[j]) t[i].push_back({j, v});
  return t;
}

#endif
