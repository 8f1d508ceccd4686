/*
 * Reduces a column-major matrix in place by Householder reflections, bringing the column of
 * largest remaining norm forward at each step, until rows, columns or pivot size run out. The
 * solvers only read that result: leastsquares replays the reflectors on b and then solves with the
 * leading triangle, while nullspace needs the triangle alone. Both go back through perm_ at the
 * end, because the factors are held in pivoted column order.
 */
#include "math/denseqr.h"

#include <algorithm>
#include <cmath>
#include <numeric>

template <class T>
denseqr<T>::denseqr(const std::vector<double> &a, size_t rows, size_t cols, double level)
    : rows_(rows), cols_(cols), r_(a.begin(), a.end()), perm_(cols)
{
  std::iota(perm_.begin(), perm_.end(), size_t{0});
  const size_t steps = std::min(rows, cols);
  T first = 0;
  for (size_t k = 0; k < steps; ++k) {
    // The column of the largest remaining part, its norm measured afresh
    // (norms updated step by step lose small remainders to cancellation).
    size_t pick = k;
    // Starting below zero lets an all-zero remainder still set sq, to 0, so that the root taken
    // below is defined.
    T sq = -1;
    for (size_t c = k; c < cols; ++c) {
      T s = 0;
      for (size_t i = k; i < rows; ++i) s += r_[c * rows + i] * r_[c * rows + i];
      if (s > sq) {
        sq = s;
        pick = c;
      }
    }
    if (pick != k) {
      std::swap_ranges(r_.begin() + static_cast<std::ptrdiff_t>(k * rows),
                       r_.begin() + static_cast<std::ptrdiff_t>((k + 1) * rows),
                       r_.begin() + static_cast<std::ptrdiff_t>(pick * rows));
      std::swap(perm_[k], perm_[pick]);
    }
    T *v = &r_[k * rows];
    const T alpha = std::sqrt(sq);
    if (k == 0) first = alpha;
    // The negated test also stops on a NaN. A zero matrix gives 0 > 0 at the first step and so
    // rank 0.
    if (!(alpha > level * first)) break;
    // The sign opposite to v[k] makes the subtraction add magnitudes, so nothing cancels: the
    // column (3, 4) has alpha 5 and beta -5, the reflector is (8, 4) and vv is 25 - 9 + 64 = 80.
    const T beta = v[k] >= 0 ? -alpha : alpha;
    v[k] -= beta;  // v is now the reflector
    const T vv = sq - (v[k] + beta) * (v[k] + beta) + v[k] * v[k];
    for (size_t c = k + 1; c < cols; ++c) {
      T *u = &r_[c * rows];
      T dot = 0;
      for (size_t i = k; i < rows; ++i) dot += v[i] * u[i];
      const T f = 2 * dot / vv;
      for (size_t i = k; i < rows; ++i) u[i] -= f * v[i];
    }
    head_.push_back(v[k]);
    norm2_.push_back(vv);
    v[k] = beta;  // the diagonal of R
    ++rank_;
  }
}

template <class T>
std::vector<double> denseqr<T>::leastsquares(const std::vector<double> &b0) const
{
  std::vector<T> b(b0.begin(), b0.end());
  for (size_t k = 0; k < rank_; ++k) {
    const T *v = col(k);
    T dot = head_[k] * b[k];
    for (size_t i = k + 1; i < rows_; ++i) dot += v[i] * b[i];
    const T f = 2 * dot / norm2_[k];
    b[k] -= f * head_[k];
    for (size_t i = k + 1; i < rows_; ++i) b[i] -= f * v[i];
  }
  std::vector<T> z(rank_, T{0});
  std::vector<double> w(cols_, 0.0);
  for (size_t k = rank_; k-- > 0;) {
    T t = b[k];
    for (size_t c = k + 1; c < rank_; ++c) t -= col(c)[k] * z[c];
    z[k] = t / col(k)[k];
  }
  for (size_t k = 0; k < rank_; ++k) w[perm_[k]] = static_cast<double>(z[k]);
  return w;
}

template <class T>
std::vector<double> denseqr<T>::nullspace() const
{
  std::vector<T> null, w(cols_), u(cols_);
  for (size_t l = rank_; l < cols_; ++l) {
    std::fill(w.begin(), w.end(), T{0});
    w[l] = 1;
    for (size_t i = rank_; i-- > 0;) {
      T s = col(l)[i];
      for (size_t j = i + 1; j < rank_; ++j) s += col(j)[i] * w[j];
      w[i] = -s / col(i)[i];
    }
    // w is in pivoted order but the vectors in null are in the order of A's columns, so this step
    // must come before the projections.
    for (size_t j = 0; j < cols_; ++j) u[perm_[j]] = w[j];
    const size_t have = null.size() / cols_;
    for (int pass = 0; pass < 2; ++pass)
      for (size_t q = 0; q < have; ++q) {
        const T *e = null.data() + q * cols_;
        T s = 0;
        for (size_t j = 0; j < cols_; ++j) s += e[j] * u[j];
        for (size_t j = 0; j < cols_; ++j) u[j] -= s * e[j];
      }
    T s = 0;
    for (size_t j = 0; j < cols_; ++j) s += u[j] * u[j];
    // A vector that the projections reduced to zero is left out instead of being divided by its
    // norm.
    if (!(s > 0)) continue;
    s = std::sqrt(s);
    for (size_t j = 0; j < cols_; ++j) null.push_back(u[j] / s);
  }
  return std::vector<double>(null.begin(), null.end());
}

template class denseqr<double>;
template class denseqr<long double>;
