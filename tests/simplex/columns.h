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

// The row-wise nonbasic copy the dual pivot row reads (acolt) of the matrix
// given by columns: each row's slots laid out empty (index -1), so that the
// routine under test fills them.
struct Acolt {
  std::vector<int64_t> rb, re;
  std::vector<int32_t> ri;
  std::vector<double> rv;
  spmatt *acolt = nullptr;
  Acolt(sysenvt *sys, int32_t m, int32_t n,
        const std::vector<std::vector<std::pair<int32_t, double>>> &cols)
  {
    int64_t at = 0;
    for (const auto &r : transposed(m, cols)) {
      rb.push_back(at);
      at += static_cast<int64_t>(r.size());
      re.push_back(at);
    }
    ri.assign(at + 1, -1);
    rv.assign(at + 1, 0.0);
    acolt = spmat_createover(sys, nullptr, m, n, m, n, 0, at + 1, rb.data(), re.data(), ri.data(),
                             rv.data());
  }
  Acolt(const Acolt &) = delete;
  Acolt &operator=(const Acolt &) = delete;
  ~Acolt() { spmat_destroy(&acolt); }
};

// B x for the basis of the heading over the stored columns (k < m the
// logical of row k with column -e_k, m + j column j).
inline std::vector<double> basis_product(const Columns &cols, int32_t m, const int32_t *heading,
                                         const double *x)
{
  std::vector<double> ax(m, 0.0);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = heading[i];
    if (k < m) {
      ax[k] -= x[i];
      continue;
    }
    for (int64_t e = cols.begin[k - m]; e < cols.end[k - m]; ++e)
      ax[cols.index[e]] += cols.value[e] * x[i];
  }
  return ax;
}

// Whether vector j of the given vectors stores index i.
inline bool stores(const std::vector<std::vector<std::pair<int32_t, double>>> &vecs, int32_t j,
                   int32_t i)
{
  for (const auto &[k, v] : vecs[j])
    if (k == i) return true;
  return false;
}

#endif
