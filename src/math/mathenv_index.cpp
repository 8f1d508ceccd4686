// Index-list vector kernels: sparse level-1 operations over n positions named
// by an index list, between a compact vector of n entries (entry i belongs to
// position idx[i]) and a dense vector addressed through the list, or on a
// dense vector at the listed positions only.
//
// Sums start from 0 and add in list order with one accumulator; updates and
// moves visit the list in order, so a repeated index is written once per
// occurrence and the last one wins. n <= 0 does nothing (or gives 0). The
// plain entries take 32-bit counts and indices, those ending in 64 take 64-bit
// ones. Nothing here fails.
#include <cmath>
#include <cstdint>

#include "math/mathenv_kernels.h"

namespace {

template <typename I>
void axpyi_t(I n, double alpha, const double *x, const I *idx, double *y)
{
  if (n < 1 || alpha == 0.0) return;
  if (alpha == -1.0) {
    for (I i = 0; i < n; ++i) y[idx[i]] -= x[i];
  } else if (alpha == 1.0) {
    for (I i = 0; i < n; ++i) y[idx[i]] += x[i];
  } else {
    for (I i = 0; i < n; ++i) y[idx[i]] += alpha * x[i];
  }
}

template <typename I>
double doti_t(I n, const double *x, const I *idx, const double *y)
{
  double s = 0.0;
  for (I i = 0; i < n; ++i) s += x[i] * y[idx[i]];
  return s;
}

template <typename I>
double sumsqi_t(I n, const double *x, const I *idx)
{
  double s = 0.0;
  for (I i = 0; i < n; ++i) s += x[idx[i]] * x[idx[i]];
  return s;
}

template <typename I>
void gthr_t(I n, const void *y, void *x, const I *idx)
{
  const uint64_t *ys = static_cast<const uint64_t *>(y);
  uint64_t *xs = static_cast<uint64_t *>(x);
  for (I i = 0; i < n; ++i) xs[i] = ys[idx[i]];
}

}  // namespace

void mathenv_axpyi(int32_t n, double alpha, const double *x, const int32_t *idx, double *y)
{
  axpyi_t<int32_t>(n, alpha, x, idx, y);
}

void mathenv_axpyi64(int64_t n, double alpha, const double *x, const int64_t *idx, double *y)
{
  axpyi_t<int64_t>(n, alpha, x, idx, y);
}

double mathenv_doti(int32_t n, const double *x, const int32_t *idx, const double *y)
{
  return doti_t<int32_t>(n, x, idx, y);
}

double mathenv_doti64(int64_t n, const double *x, const int64_t *idx, const double *y)
{
  return doti_t<int64_t>(n, x, idx, y);
}

double mathenv_dotii(int32_t n, const double *x, const double *y, const int32_t *idx)
{
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += x[idx[i]] * y[idx[i]];
  return s;
}

double mathenv_amaxi(int32_t n, const double *x, const int32_t *idx)
{
  double m = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double a = std::fabs(x[idx[i]]);
    if (a > m) m = a;
  }
  return m;
}

double mathenv_asumi(int32_t n, const double *x, const int32_t *idx)
{
  double s = 0.0;
  for (int32_t i = 0; i < n; ++i) s += std::fabs(x[idx[i]]);
  return s;
}

double mathenv_nrm2i(int32_t n, const double *x, const int32_t *idx)
{
  return std::sqrt(sumsqi_t<int32_t>(n, x, idx));
}

double mathenv_nrm2i64(int64_t n, const double *x, const int64_t *idx)
{
  return std::sqrt(sumsqi_t<int64_t>(n, x, idx));
}

double mathenv_sumsqi(int32_t n, const double *x, const int32_t *idx)
{
  return sumsqi_t<int32_t>(n, x, idx);
}

double mathenv_sumsqi64(int64_t n, const double *x, const int64_t *idx)
{
  return sumsqi_t<int64_t>(n, x, idx);
}

void mathenv_gthr(int32_t n, const void *y, void *x, const int32_t *idx)
{
  gthr_t<int32_t>(n, y, x, idx);
}

void mathenv_gthr64(int64_t n, const void *y, void *x, const int64_t *idx)
{
  gthr_t<int64_t>(n, y, x, idx);
}

void mathenv_gthrmove(int32_t n, void **y, void **x, const int32_t *idx)
{
  for (int32_t i = 0; i < n; ++i) {
    x[i] = y[idx[i]];
    y[idx[i]] = nullptr;
  }
}

void mathenv_scali(int32_t n, double alpha, double *x, const int32_t *idx)
{
  for (int32_t i = 0; i < n; ++i) x[idx[i]] = alpha * x[idx[i]];
}

void mathenv_sctr(int32_t n, const void *x, const int32_t *idx, void *y)
{
  const uint64_t *xs = static_cast<const uint64_t *>(x);
  uint64_t *ys = static_cast<uint64_t *>(y);
  for (int32_t i = 0; i < n; ++i) ys[idx[i]] = xs[i];
}

void mathenv_zeroidx(int32_t n, void *x, const int32_t *idx)
{
  uint64_t *xs = static_cast<uint64_t *>(x);
  for (int32_t i = 0; i < n; ++i) xs[idx[i]] = 0;
}
