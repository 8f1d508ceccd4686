// Small sparse matrices with known structure and a helper that loads and
// factors them into an lu object, enlarging the storage while it is short.
#ifndef ZOLMA_TESTS_LU_LU_FIXTURE_H
#define ZOLMA_TESTS_LU_LU_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "cpub/test_env.h"
#include "lu/lu.h"

struct Entry {
  int32_t row;
  double value;
};

// Column-wise sparse matrix with a dense mirror for residual checks.
struct SparseMatrix {
  int32_t m = 0, n = 0;
  std::vector<std::vector<Entry>> cols;
  SparseMatrix(int32_t rows, int32_t columns) : m(rows), n(columns), cols(columns) {}
  void add(int32_t i, int32_t j, double v) { cols[j].push_back({i, v}); }
  int64_t nnz() const
  {
    int64_t s = 0;
    for (const auto &c : cols) s += static_cast<int64_t>(c.size());
    return s;
  }
  // y = A x (x by column, y by row).
  std::vector<double> mul(const std::vector<double> &x) const
  {
    std::vector<double> y(m, 0.0);
    for (int32_t j = 0; j < n; ++j)
      for (const Entry &e : cols[j]) y[e.row] += e.value * x[j];
    return y;
  }
  // y = Aᵀ x (x by row, y by column).
  std::vector<double> mult(const std::vector<double> &x) const
  {
    std::vector<double> y(n, 0.0);
    for (int32_t j = 0; j < n; ++j)
      for (const Entry &e : cols[j]) y[j] += e.value * x[e.row];
    return y;
  }
};

// Random square nonsingular matrices of several structures: a permuted
// diagonal carries weight, and off-diagonal entries are added at the given
// density.
enum class Shape { PermutedDiagonal, LowerTriangular, RandomSparse, Banded, DenseBlock };

inline SparseMatrix make_matrix(Shape shape, int32_t n, uint32_t seed, double density = 0.1)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  SparseMatrix a(n, n);
  std::vector<int32_t> p(n);
  std::iota(p.begin(), p.end(), 0);
  std::shuffle(p.begin(), p.end(), rng);
  std::vector<int32_t> pinv(n);
  for (int32_t j = 0; j < n; ++j) pinv[p[j]] = j;
  std::vector<std::vector<double>> dense(n, std::vector<double>(n, 0.0));
  for (int32_t j = 0; j < n; ++j) dense[p[j]][j] = (val(rng) > 0 ? 1 : -1) * (2.0 + u01(rng));
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      bool take = false;
      switch (shape) {
        case Shape::PermutedDiagonal: take = false; break;
        case Shape::LowerTriangular: take = pinv[i] > j && u01(rng) < density; break;
        case Shape::RandomSparse: take = u01(rng) < density; break;
        case Shape::Banded: take = std::abs(i - p[j]) <= 2; break;
        case Shape::DenseBlock: take = i < n / 2 && j < n / 2; break;
      }
      if (take && dense[i][j] == 0) dense[i][j] = val(rng);
    }
  }
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i)
      if (dense[i][j] != 0) a.add(i, j, dense[i][j]);
  return a;
}

// The simplex basis of an LP whose row i holds x_i (1) and four random
// columns (entries in [-0.1, 0.1]): the columns of a sixth of the rows are
// slacks (-e_i), the rest are structural. Its nucleus fills in many times
// over, until the dense stage takes it over.
inline SparseMatrix fillinbasis(int32_t n, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> small(-0.1, 0.1);
  std::vector<std::vector<Entry>> rows(n);
  for (int32_t i = 0; i < n; ++i) {
    std::vector<int32_t> sub{i};
    while (sub.size() < 5) {
      const int32_t j = static_cast<int32_t>(rng() % n);
      if (std::find(sub.begin(), sub.end(), j) == sub.end()) sub.push_back(j);
    }
    for (size_t k = 0; k < sub.size(); ++k) rows[sub[k]].push_back({i, k == 0 ? 1.0 : small(rng)});
  }
  SparseMatrix a(n, n);
  for (int32_t j = 0; j < n; ++j) {
    if (rng() % 6 == 0) {
      a.add(j, j, -1.0);
      continue;
    }
    for (const Entry &e : rows[j]) a.add(e.row, j, e.value);
  }
  return a;
}

struct LuDeleter {
  void operator()(lut *o) const { ludat_free(&o); }
};
using LuPtr = std::unique_ptr<lut, LuDeleter>;

inline LuPtr make_lu(sysenvt *env, int32_t m, int32_t n)
{
  lut *o = nullptr;
  EXPECT_EQ(ludat_create(env, m, n, &o), LU_RES_OK);
  return LuPtr(o);
}

// Work arrays sized for the object's largest dimension.
struct LuWork {
  std::vector<int32_t> iwork;
  std::vector<double> dwork;
  explicit LuWork(int32_t m, int32_t n)
  {
    int64_t iw = 0, dw = 0;
    lufac_worksizes64(m, n, &iw, &dw);
    iwork.assign(iw + 3 * static_cast<int64_t>(m + n) + 16, 0);
    dwork.assign(dw + 2 * static_cast<int64_t>(m + n) + 16, 0.0);
  }
};

inline int32_t load(lut *o, const SparseMatrix &a)
{
  ludat_startinput(o);
  for (int32_t j = 0; j < a.n; ++j)
    for (const Entry &e : a.cols[j]) {
      int32_t r = ludat_putelement(o, e.value, e.row, j);
      if (r != LU_RES_OK) return r;
    }
  return LU_RES_OK;
}

// Loads and factors, enlarging the storage on 12 as callers do. Returns the
// last result; *attempts counts the factorizations tried.
inline int32_t factor(lut *o, const SparseMatrix &a, int32_t *attempts = nullptr)
{
  LuWork w(o->maxnrow, o->maxncol);
  int32_t res = LU_RES_STORAGE, tries = 0;
  for (; tries < 12 && (res == LU_RES_STORAGE || res == LU_RES_CALLBACKCOUNTS); ++tries) {
    if (tries > 0 || o->wsze == 0) {
      int32_t cap = 0;
      ludat_getneededcapacity(o, &cap);
      cap = std::max<int32_t>(cap, static_cast<int32_t>(3 * a.nnz()) + 1);
      if (ludat_resize(__FILE__, __LINE__, o, cap) != LU_RES_OK) return LU_RES_SPACE;
    }
    res = load(o, a);
    if (res != LU_RES_OK) continue;
    res = lufac_factor(o, nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                       static_cast<int64_t>(w.dwork.size()), w.dwork.data());
  }
  if (attempts) *attempts = tries;
  return res;
}

// Replaces column j of a factored object by the column c (dense by row);
// the work arrays and the spike come back cleared.
inline int32_t replace(lut *o, int32_t j, const std::vector<double> &c)
{
  const int32_t n = o->nrow;
  std::vector<double> x = c, dwork(2 * n + 8, 0.0);
  std::vector<int32_t> list(n + 1), iwork(4 * n + 8), marks(3 * n + 8, 0);
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i)
    if (x[i] != 0) list[k++] = i;
  int64_t work = -1;
  int32_t res = luupd_replacecol(o, j, j, &k, x.data(), list.data(), &work,
                                 static_cast<int64_t>(iwork.size()), iwork.data(),
                                 static_cast<int64_t>(marks.size()), marks.data(),
                                 static_cast<int64_t>(dwork.size()), dwork.data());
  EXPECT_GE(work, 0);
  for (int32_t v : marks) EXPECT_EQ(v, 0);
  for (double v : dwork) EXPECT_EQ(v, 0.0);
  for (double v : x) EXPECT_EQ(v, 0.0);
  return res;
}

inline double maxabsdiff(const std::vector<double> &a, const std::vector<double> &b)
{
  double m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

// Sparse forward solve (L stage then U stage) of b by row into x by column.
inline std::vector<double> sparseforward(lut *o, std::vector<double> b, bool drop)
{
  const int32_t n = o->nrow;
  std::vector<int32_t> list, marks(n, 0), iwork(4 * n + 8), ylist(n);
  std::vector<double> dwork(2 * n + 8, 0.0), y(n, 0.0), acc(n, 0.0);
  for (int32_t i = 0; i < n; ++i)
    if (b[i] != 0) list.push_back(i);
  list.resize(n + 1);
  int32_t len = 0;
  for (int32_t i = 0; i < n; ++i)
    if (b[i] != 0) {
      list[len++] = i;
      marks[i] = 1;
    }
  int32_t ylen = 0;
  int64_t work = -1;
  if (drop) {
    lufslv_solvesparsefull(o, b.data(), &len, list.data(), y.data(), &ylen, ylist.data(),
                           static_cast<int32_t>(iwork.size()), iwork.data(),
                           static_cast<int32_t>(dwork.size()), dwork.data(), n, marks.data(),
                           acc.data(), &work);
    for (int32_t i = 0; i < n; ++i) marks[i] = 0;
  } else {
    lufslv_solvesparse(o, b.data(), &len, list.data(), marks.data(),
                       static_cast<int32_t>(iwork.size()), iwork.data(), dwork.data(), &work);
    for (int32_t t = 0; t < len; ++t) marks[list[t]] = 0;
    lufslv_solvegeneral(0.0, o, b.data(), len, list.data(), y.data(), &ylen, ylist.data(),
                        static_cast<int32_t>(iwork.size()), iwork.data(), n, marks.data(),
                        &work);
  }
  EXPECT_GE(work, 0);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(b[i], 0.0) << "input not consumed at " << i;
    EXPECT_EQ(marks[i], 0);
    EXPECT_EQ(acc[i], 0.0);
  }
  return y;
}

// The sparse backward solve; its Lᵀ stage drops at droptol (negative: the
// object's solve drop tolerance).
inline std::vector<double> sparsebackward(lut *o, std::vector<double> c, double droptol = -1.0)
{
  const int32_t n = o->nrow;
  std::vector<int32_t> clist, marks(n, 0), iwork(4 * n + 8), ylist(n + 1);
  std::vector<double> dwork(2 * n + 8, 0.0), y(n, 0.0);
  for (int32_t j = 0; j < n; ++j)
    if (c[j] != 0) clist.push_back(j);
  int32_t ylen = 0;
  lubslv_solvesparsenowork(o, droptol < 0.0 ? o->solvedroptol : droptol, c.data(),
                           static_cast<int32_t>(clist.size()), clist.data(), y.data(), &ylen,
                           ylist.data(), marks.data(), static_cast<int32_t>(iwork.size()),
                           iwork.data(), static_cast<int32_t>(dwork.size()), dwork.data());
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(c[i], 0.0);
    EXPECT_EQ(marks[i], 0);
  }
  return y;
}

#endif
