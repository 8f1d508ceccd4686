// Vector kernels of the math environment: copies, scalings, axpy forms, dot
// products, norms, sums, extrema, fills, tests, an in-place permutation and an
// in-place sort of dense vectors.
//
// Entry i of a vector is at start + i*inc; a negative stride walks downward
// from the start (the two BLAS entries, mathenv_axpy and mathenv_dot, follow
// BLAS rules instead). n <= 0 is an empty vector. The special scalar paths
// (alpha or beta 0, 1, -1 with unit strides) are part of the contract: they
// differ from the general formula for infinite and NaN entries and the sign
// of zeros. Sums use one accumulator in index order.
//
// Failures: mathenv_permute sets status 1 and mathenv_sort returns 1 when
// their work array is not available; mathenv_vecmax and mathenv_vecmin assert
// n >= 0 and a positive stride.
#include <cblas.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "math/bypairs.h"
#include "math/mathenv_kernels.h"

namespace {

inline double flipsign(double v)
{
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits ^= uint64_t{1} << 63;
  std::memcpy(&v, &bits, sizeof bits);
  return v;
}

template <typename I>
void scalcopy_t(I n, double alpha, const double *x, I incx, double *y, I incy)
{
  if (n <= 0) return;
  if (incx == 1 && incy == 1) {
    if (alpha == 0.0) {
      std::memset(y, 0, static_cast<size_t>(n) * sizeof(double));
    } else if (alpha == 1.0) {
      std::memmove(y, x, static_cast<size_t>(n) * sizeof(double));
    } else if (alpha == -1.0) {
      for (I i = 0; i < n; ++i) y[i] = flipsign(x[i]);
    } else {
      for (I i = 0; i < n; ++i) y[i] = alpha * x[i];
    }
    return;
  }
  for (I i = 0; i < n; ++i) y[i * incy] = alpha * x[i * incx];
}

template <typename I>
void copy_t(I n, const void *x, I incx, void *y, I incy)
{
  if (n <= 0) return;
  if (incx == 1 && incy == 1) {
    std::memmove(y, x, static_cast<size_t>(n) * 8);
    return;
  }
  const uint64_t *xs = static_cast<const uint64_t *>(x);
  uint64_t *ys = static_cast<uint64_t *>(y);
  for (I i = 0; i < n; ++i) ys[i * incy] = xs[i * incx];
}

template <typename I>
double dot_t(I n, const double *x, I incx, const double *y, I incy)
{
  double s = 0.0;
  for (I i = 0; i < n; ++i) s += x[i * incx] * y[i * incy];
  return s;
}

template <typename I>
double amax_t(I n, const double *x, I incx)
{
  if (n < 1 || incx < 1) return 0.0;
  double m = 0.0;
  if (incx == 1) {
    // The even and the odd entries in two chains: the largest value is
    // the same (NaNs pass by either way), the loop twice as short.
    double m1 = 0.0;
    I i = 0;
    for (; i + 1 < n; i += 2) {
      const double a0 = std::fabs(x[i]), a1 = std::fabs(x[i + 1]);
      if (a0 > m) m = a0;
      if (a1 > m1) m1 = a1;
    }
    if (i < n && std::fabs(x[i]) > m) m = std::fabs(x[i]);
    return m1 > m ? m1 : m;
  }
  for (I i = 0; i < n; ++i) {
    double a = std::fabs(x[i * incx]);
    if (a > m) m = a;
  }
  return m;
}

template <typename I>
double asum_t(I n, const double *x, I incx)
{
  if (n <= 0 || incx < 1) return 0.0;
  double s = 0.0;
  for (I i = 0; i < n; ++i) s += std::fabs(x[i * incx]);
  return s;
}

template <typename I>
double sum_t(I n, const double *x, I incx)
{
  double s = 0.0;
  for (I i = 0; i < n; ++i) s += x[i * incx];
  return s;
}

template <typename I>
double sumsq_t(I n, const double *x, I incx)
{
  double s = 0.0;
  for (I i = 0; i < n; ++i) s += x[i * incx] * x[i * incx];
  return s;
}

template <typename I>
double nrm2_t(I n, const double *x, I incx)
{
  if (n <= 0 || incx < 1) return 0.0;
  return std::sqrt(sumsq_t(n, x, incx));
}

// x := alpha*x; with signflip the unit-stride alpha = -1 case flips sign bits.
template <typename I>
void scal_t(I n, double alpha, double *x, I incx, bool signflip)
{
  if (n <= 0) return;
  if (incx == 1) {
    if (alpha == 0.0) {
      std::memset(x, 0, static_cast<size_t>(n) * sizeof(double));
    } else if (signflip && alpha == -1.0) {
      for (I i = 0; i < n; ++i) x[i] = flipsign(x[i]);
    } else {
      for (I i = 0; i < n; ++i) x[i] *= alpha;
    }
    return;
  }
  if (alpha == 0.0) {
    for (I i = 0; i < n; ++i) x[i * incx] = 0.0;
    return;
  }
  for (I i = 0; i < n; ++i) x[i * incx] *= alpha;
}

template <typename I>
void permute_t(mathenvt *menv, I n, void *x, const I *perm, int32_t *status)
{
  if (n < 1) return;
  uint64_t *work = static_cast<uint64_t *>(
      bufenv_alloc(__FILE__, __LINE__, menv->buffers, static_cast<size_t>(n) * 8));
  if (!work) {
    mathenv_statusset(status, MATHENV_ERR_SPACE);
    return;
  }
  uint64_t *xs = static_cast<uint64_t *>(x);
  for (I i = 0; i < n; ++i) work[i] = xs[perm[i]];
  std::memcpy(xs, work, static_cast<size_t>(n) * 8);
  bufenv_free(__FILE__, __LINE__, menv->buffers, reinterpret_cast<void **>(&work));
}

inline void swapd(double *x, int32_t i, int32_t j)
{
  double t = x[i];
  x[i] = x[j];
  x[j] = t;
}

// Moves NaN entries behind the others; returns the count of the others.
int32_t nan_to_end(int32_t n, double *x)
{
  int32_t count = n;
  int32_t i = 0;
  while (i < count) {
    if (std::isnan(x[i])) {
      swapd(x, i, count - 1);
      --count;
    } else {
      ++i;
    }
  }
  return count;
}

// Partitions [lo, hi) around p: returns e with [lo, e) <= p < [e, hi).
int32_t partition(double *x, int32_t lo, int32_t hi, double p)
{
  int32_t l = lo;
  int32_t e = hi;
  while (l < e) {
    if (x[l] > p) {
      int32_t j = e - 1;
      while (j > l && x[j] > p) --j;
      e = j > l ? j : l;
      swapd(x, l, e);
    } else {
      ++l;
    }
  }
  return e;
}

// Quicksort over a stack of increasing segment boundaries b[0..t]; the top
// segment is [b[t-1], b[t]). x holds no NaN.
void quicksort(int32_t n, double *x, int32_t *b)
{
  int32_t t = 1;
  b[0] = 0;
  b[1] = n;
  while (t > 0) {
    int32_t lo = b[t - 1];
    int32_t hi = b[t];
    if (hi <= lo + 1) {
      --t;
      continue;
    }
    double p = x[(static_cast<int64_t>(lo) + hi) / 2];
    int32_t e = partition(x, lo, hi, p);
    if (e == hi) {
      // Nothing above p: entries equal to p go to the end, in place.
      int32_t j = lo;
      while (j < hi) {
        if (x[j] == p) {
          swapd(x, j, hi - 1);
          --hi;
        } else {
          ++j;
        }
      }
      b[t] = j;
      continue;
    }
    b[t] = e;
    if (hi - e >= 2) b[++t] = hi;
  }
}

}  // namespace

void mathenv_scalcopy(int32_t n, double alpha, const double *x, int32_t incx, double *y,
                      int32_t incy)
{
  scalcopy_t<int32_t>(n, alpha, x, incx, y, incy);
}

void mathenv_scalecopy(int32_t n, double alpha, const double *x, int32_t incx, double *y,
                       int32_t incy)
{
  scalcopy_t<int32_t>(n, alpha, x, incx, y, incy);
}

void mathenv_scalcopy64(int64_t n, double alpha, const double *x, int64_t incx, double *y,
                        int64_t incy)
{
  scalcopy_t<int64_t>(n, alpha, x, incx, y, incy);
}

void mathenv_axpy(int32_t n, double alpha, const double *x, int32_t incx, double *y,
                  int32_t incy)
{
  cblas_daxpy(n, alpha, x, incx, y, incy);
}

void mathenv_axpy64(int64_t n, double alpha, const double *x, int64_t incx, double *y,
                    int64_t incy)
{
  if (n <= 0) return;
  if (incx == 1 && incy == 1) {
    if (alpha == 0.0) return;
    if (alpha == 1.0) {
      for (int64_t i = 0; i < n; ++i) y[i] = x[i] + y[i];
    } else if (alpha == -1.0) {
      for (int64_t i = 0; i < n; ++i) y[i] = y[i] - x[i];
    } else {
      for (int64_t i = 0; i < n; ++i) y[i] = alpha * x[i] + y[i];
    }
    return;
  }
  for (int64_t i = 0; i < n; ++i) y[i * incy] = alpha * x[i * incx] + y[i * incy];
}

void mathenv_axpby(int32_t n, double alpha, const double *x, int32_t incx, double beta,
                   double *y, int32_t incy)
{
  if (n <= 0) return;
  if (incx != 1 || incy != 1) {
    if (beta == 0.0) {
      for (int32_t i = 0; i < n; ++i) y[i * incy] = alpha * x[i * incx];
    } else {
      for (int32_t i = 0; i < n; ++i) y[i * incy] = alpha * x[i * incx] + beta * y[i * incy];
    }
    return;
  }
  if (beta == 0.0) {
    scalcopy_t<int32_t>(n, alpha, x, 1, y, 1);
  } else if (alpha == 0.0) {
    scal_t<int32_t>(n, beta, y, 1, true);
  } else {
    math_bypairs(0, n, x, y, [=](double v, double u) { return beta * v + alpha * u; });
  }
}

void mathenv_copy(int32_t n, const void *x, int32_t incx, void *y, int32_t incy)
{
  copy_t<int32_t>(n, x, incx, y, incy);
}

void mathenv_copy64(int64_t n, const void *x, int64_t incx, void *y, int64_t incy)
{
  copy_t<int64_t>(n, x, incx, y, incy);
}

double mathenv_dot(int32_t n, const double *x, int32_t incx, const double *y, int32_t incy)
{
  return cblas_ddot(n, x, incx, y, incy);
}

double mathenv_dot64(int64_t n, const double *x, int64_t incx, const double *y, int64_t incy)
{
  return dot_t<int64_t>(n, x, incx, y, incy);
}

void mathenv_fill(int64_t n, double alpha, double *x, int64_t incx)
{
  for (int64_t i = 0; i < n; ++i) x[i * incx] = alpha;
}

int32_t mathenv_allfinite(int64_t n, const double *x)
{
  const double largest = std::numeric_limits<double>::max();
  for (int64_t i = 0; i < n; ++i) {
    double a = std::fabs(x[i]);
    if (a > largest || a != a) return 0;
  }
  return 1;
}

double mathenv_vecmax(mathenvt *menv, int32_t n, const double *x, int32_t incx)
{
  SYSENV_ASSERT(menv->env, n >= 0 && incx > 0);
  if (n == 0) return 0.0;
  double m = x[0];
  for (int32_t i = 1; i < n; ++i)
    if (x[i * incx] > m) m = x[i * incx];
  return m;
}

double mathenv_vecmin(mathenvt *menv, int32_t n, const double *x, int32_t incx)
{
  SYSENV_ASSERT(menv->env, n >= 0 && incx > 0);
  if (n == 0) return 0.0;
  double m = x[0];
  for (int32_t i = 1; i < n; ++i)
    if (x[i * incx] < m) m = x[i * incx];
  return m;
}

double mathenv_amax(int32_t n, const double *x, int32_t incx) { return amax_t(n, x, incx); }
double mathenv_amax64(int64_t n, const double *x, int64_t incx) { return amax_t(n, x, incx); }
double mathenv_asum(int32_t n, const double *x, int32_t incx) { return asum_t(n, x, incx); }
double mathenv_asum64(int64_t n, const double *x, int64_t incx) { return asum_t(n, x, incx); }
double mathenv_nrm2(int32_t n, const double *x, int32_t incx) { return nrm2_t(n, x, incx); }
double mathenv_nrm264(int64_t n, const double *x, int64_t incx) { return nrm2_t(n, x, incx); }
double mathenv_sum(int32_t n, const double *x, int32_t incx) { return sum_t(n, x, incx); }
double mathenv_sum64(int64_t n, const double *x, int64_t incx) { return sum_t(n, x, incx); }
double mathenv_sumsq(int32_t n, const double *x, int32_t incx) { return sumsq_t(n, x, incx); }
double mathenv_sumsq64(int64_t n, const double *x, int64_t incx) { return sumsq_t(n, x, incx); }

void mathenv_permute(mathenvt *menv, int32_t n, void *x, const int32_t *perm, int32_t *status)
{
  permute_t<int32_t>(menv, n, x, perm, status);
}

void mathenv_permute64(mathenvt *menv, int64_t n, void *x, const int64_t *perm,
                       int32_t *status)
{
  permute_t<int64_t>(menv, n, x, perm, status);
}

void mathenv_scal(int32_t n, double alpha, double *x, int32_t incx)
{
  scal_t<int32_t>(n, alpha, x, incx, true);
}

void mathenv_scal64(int64_t n, double alpha, double *x, int64_t incx)
{
  scal_t<int64_t>(n, alpha, x, incx, false);
}

// NaN entries are placed after all numbers (in no fixed order); the numbers
// are sorted ascending.
int32_t mathenv_sort(mathenvt *menv, int32_t n, double *x)
{
  if (n <= 1) return 0;
  int32_t *bounds = static_cast<int32_t *>(bufenv_alloc(
      __FILE__, __LINE__, menv->buffers, (static_cast<size_t>(n) + 1) * sizeof(int32_t)));
  if (!bounds) return 1;
  int32_t count = nan_to_end(n, x);
  if (count > 1) quicksort(count, x, bounds);
  bufenv_free(__FILE__, __LINE__, menv->buffers, reinterpret_cast<void **>(&bounds));
  return 0;
}

void mathenv_swap(int64_t i, int64_t j, void *x)
{
  uint64_t *xs = static_cast<uint64_t *>(x);
  uint64_t t = xs[i];
  xs[i] = xs[j];
  xs[j] = t;
}

void mathenv_vdiv(int32_t n, double *x, int32_t incx, const double *y, int32_t incy)
{
  for (int32_t i = 0; i < n; ++i) x[i * incx] /= y[i * incy];
}

void mathenv_vmul(int32_t n, double alpha, double *x, int32_t incx, const double *y,
                  int32_t incy)
{
  if (n <= 0) return;
  if (incx == 1 && incy == 1) {
    if (alpha == 1.0) {
      for (int32_t i = 0; i < n; ++i) x[i] = y[i] * x[i];
    } else if (alpha == -1.0) {
      for (int32_t i = 0; i < n; ++i) x[i] = -y[i] * x[i];
    } else {
      for (int32_t i = 0; i < n; ++i) x[i] = (y[i] * alpha) * x[i];
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) x[i * incx] = (y[i * incy] * alpha) * x[i * incx];
}

void mathenv_zero(int64_t n, void *x, int64_t incx)
{
  if (n <= 0) return;
  if (incx == 1) {
    std::memset(x, 0, static_cast<size_t>(n) * 8);
    return;
  }
  uint64_t *xs = static_cast<uint64_t *>(x);
  for (int64_t i = 0; i < n; ++i) xs[i * incx] = 0;
}

int32_t mathenv_iszero(int64_t n, const double *x, int64_t incx)
{
  for (int64_t i = 0; i < n; ++i)
    if (x[i * incx] != 0.0) return 0;
  return 1;
}
