// Fixture of the lux tests: sparse test matrices (compressed columns), a lux
// object of either value type loaded with them, the work buffers sized by
// the object's size functions, and residual checks computed independently
// from the matrix.
#ifndef ZOLMA_TESTS_LUX_LUX_FIXTURE_H
#define ZOLMA_TESTS_LUX_LUX_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "cpub/test_env.h"
#include "lux/lux.h"

// Conversions between the test's doubles and the object's values.
inline double todouble(double v) { return v; }
inline double todouble(const ddnum &v) { return v.hi + v.lo; }
template <class V>
V fromdouble(double v);
template <>
inline double fromdouble<double>(double v)
{
  return v;
}
template <>
inline ddnum fromdouble<ddnum>(double v)
{
  return ddnum{v, 0.0};
}

// A square matrix by compressed columns.
struct testmatrix {
  int32_t n = 0;
  std::vector<std::vector<int32_t>> rows;
  std::vector<std::vector<double>> vals;

  explicit testmatrix(int32_t dim = 0) : n(dim), rows(dim), vals(dim) {}
  void add(int32_t i, int32_t j, double v)
  {
    rows[j].push_back(i);
    vals[j].push_back(v);
  }
  // y = B x (flag 1) or Bᵀ x.
  std::vector<double> mul(const std::vector<double> &x, bool transposed = false) const
  {
    std::vector<double> y(n, 0.0);
    for (int32_t j = 0; j < n; ++j)
      for (size_t q = 0; q < rows[j].size(); ++q) {
        if (transposed)
          y[j] += vals[j][q] * x[rows[j][q]];
        else
          y[rows[j][q]] += vals[j][q] * x[j];
      }
    return y;
  }
  int64_t nnz() const
  {
    int64_t s = 0;
    for (auto &r : rows) s += static_cast<int64_t>(r.size());
    return s;
  }
};

// Random nonsingular matrix: per column a few random entries in [-1, 1] and
// a dominant entry in the row given by a random permutation; a share of the
// columns are unit (slack) columns.
inline testmatrix random_matrix(int32_t n, int32_t perCol, double slackShare, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_int_distribution<int32_t> row(0, n > 0 ? n - 1 : 0);
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  std::vector<int32_t> perm(n);
  for (int32_t i = 0; i < n; ++i) perm[i] = i;
  std::shuffle(perm.begin(), perm.end(), gen);
  testmatrix B(n);
  for (int32_t j = 0; j < n; ++j) {
    int32_t d = perm[j];
    if (coin(gen) < slackShare) {
      B.add(d, j, 1.0);
      continue;
    }
    double sum = 0.0;
    std::vector<int32_t> used{d};
    for (int32_t k = 0; k < perCol; ++k) {
      int32_t i = row(gen);
      if (std::find(used.begin(), used.end(), i) != used.end()) continue;
      used.push_back(i);
      double v = val(gen);
      B.add(i, j, v);
      sum += std::fabs(v);
    }
    B.add(d, j, (coin(gen) < 0.5 ? -1.0 : 1.0) * (1.0 + sum));
  }
  return B;
}

// Dense random matrix with a dominant diagonal (forces the dense tail).
inline testmatrix dense_matrix(int32_t n, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  testmatrix B(n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) B.add(i, j, i == j ? 2.0 * n : val(gen));
  return B;
}

// Staircase: blocks of k columns coupled to the next block, like a
// multi-period or transportation structure.
inline testmatrix staircase_matrix(int32_t n, int32_t k, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(0.5, 1.5);
  testmatrix B(n);
  for (int32_t j = 0; j < n; ++j) {
    B.add(j, j, 4.0 + val(gen));
    int32_t block = j / k;
    int32_t next = (block + 1) * k + (j % k);
    if (next < n) B.add(next, j, -val(gen));
    if (j % k + 1 < k && j + 1 < n) B.add(j + 1, j, val(gen));
  }
  return B;
}

template <class V>
struct luxholder {
  TestEnv env = make_test_env();
  luxt<V> *lu = nullptr;
  explicit luxholder(int32_t maxdim) { EXPECT_EQ(lux_create(env.get(), nullptr, nullptr, maxdim, &lu), 0); }
  ~luxholder() { lux_free(&lu); }

  // Loads the matrix (lux_putcolsd) and factors it; the factor's result.
  int32_t factor(const testmatrix &B)
  {
    int64_t work = 0;
    EXPECT_EQ(lux_startinput(lu, B.n, 0, &work), 0);
    std::vector<int32_t> counts, rows;
    std::vector<double> vals;
    for (int32_t j = 0; j < B.n; ++j) {
      counts.push_back(static_cast<int32_t>(B.rows[j].size()));
      rows.insert(rows.end(), B.rows[j].begin(), B.rows[j].end());
      vals.insert(vals.end(), B.vals[j].begin(), B.vals[j].end());
    }
    EXPECT_EQ(lux_putcolsd(lu, B.n, counts.data(), rows.data(), vals.data(), &work), 0);
    EXPECT_EQ(lux_endinput(lu, &work), 0);
    return lux_factor(lu, &work);
  }
};

// Work buffers sized by the object's size functions; the zero-kept ones are
// zero-filled, the others filled with garbage.
template <class V>
struct luxbuffers {
  std::vector<unsigned char> index, zeroed, sparse, dense, partial, partial2;
  explicit luxbuffers(const luxt<V> *lu)
  {
    int64_t idx = std::max({lux_worksize8n128(lu), lux_worksize12n128(lu), lux_worksize16n128(lu)});
    index.assign(static_cast<size_t>(idx), 0xAB);
    zeroed.assign(static_cast<size_t>(std::max(lux_solveiworksize(lu), lux_worksize4n64(lu))), 0);
    sparse.assign(static_cast<size_t>(lux_solvedworksize(lu)), 0xCD);
    dense.assign(static_cast<size_t>(lux_solvedenseworksize(lu)), 0xEF);
    partial.assign(static_cast<size_t>(lux_partialworksize(lu)), 0x11);
    partial2.assign(static_cast<size_t>(lux_solveiworksize(lu)), 0);
  }
  bool zeroed_clean() const
  {
    return std::all_of(zeroed.begin(), zeroed.end(), [](unsigned char c) { return c == 0; });
  }
};

// Normwise backward error of x: ‖B x - b‖∞ / (‖B‖∞ ‖x‖∞ + ‖b‖∞) (or with
// Bᵀ), computed in double from the matrix.
template <class V>
double residual(const testmatrix &B, const std::vector<V> &x, const std::vector<double> &b,
                bool transposed)
{
  std::vector<double> xd(x.size()), ones(B.n, 1.0);
  double xnorm = 0.0, bnorm = 0.0, r = 0.0, bn = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    xd[i] = todouble(x[i]);
    xnorm = std::max(xnorm, std::fabs(xd[i]));
  }
  testmatrix absB = B;
  for (auto &col : absB.vals)
    for (double &v : col) v = std::fabs(v);
  std::vector<double> rowsums = absB.mul(ones, transposed);
  for (double s : rowsums) bn = std::max(bn, s);
  std::vector<double> y = B.mul(xd, transposed);
  for (int32_t i = 0; i < B.n; ++i) {
    r = std::max(r, std::fabs(y[i] - b[i]));
    bnorm = std::max(bnorm, std::fabs(b[i]));
  }
  return r / (bn * xnorm + bnorm);
}

#endif
