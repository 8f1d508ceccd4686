// Householder QR with column pivoting of a small dense matrix, for the
// least-squares fits and the null spaces of the drivers' clean-ups: A P =
// Q R, the column of largest remaining norm taken at each step. A column
// whose pivot falls within a level of the first one depends on those
// before it; the factorization stops there, its rank the steps taken. The
// work is done in the value type T (double, or long double where the
// results meet large multipliers); the matrix and the results are double.
#ifndef ZOLMA_MATH_DENSEQR_H
#define ZOLMA_MATH_DENSEQR_H

#include <cstddef>
#include <vector>

template <class T>
class denseqr {
public:
  // Factors the rows x cols matrix a (column-major).
  denseqr(const std::vector<double> &a, size_t rows, size_t cols, double level = 1e-12);

  size_t rank() const { return rank_; }

  // The solution w of min |A w - b| over the independent columns; a
  // dependent column gets w 0. w has an entry per column.
  std::vector<double> leastsquares(const std::vector<double> &b) const;

  // The null space of A: for each dependent column l the vector
  // [-R11^-1 R12_l; e_l] in the columns' order, orthonormalized against
  // those before it (twice); cols entries each, none when A has full
  // column rank.
  std::vector<double> nullspace() const;

private:
  const T *col(size_t k) const { return r_.data() + k * rows_; }

  size_t rows_, cols_, rank_ = 0;
  // R on and above the diagonal, the reflectors' entries below it.
  std::vector<T> r_;
  std::vector<size_t> perm_;  // column k of R is column perm_[k] of A
  // Per step the reflector's first entry and its squared norm.
  std::vector<T> head_, norm2_;
};

extern template class denseqr<double>;
extern template class denseqr<long double>;

#endif
