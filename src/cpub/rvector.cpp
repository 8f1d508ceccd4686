// Level-1 kernels on double vectors (see rvector.h). Dense elementwise kernels
// process arrays that do not overlap two elements at a time with SSE2; arrays
// that overlap go element by element in increasing index order. The vector
// form multiplies and adds separately rounded, exactly as the scalar form.
#include "cpub/rvector.h"

#include "cpub/sysenv.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>

namespace {

// Ranges that merely touch, x + n == y, count as disjoint. x == y with n > 0 does not, so in-place
// calls take the scalar loop of map_pairs.
bool disjoint(const double *x, const double *y, int64_t n)
{
  return x + n <= y || y + n <= x;
}

// y[i] = op(x[i], y[i]) over i < n; vop is the same operation on pairs.
template <class ScalarOp, class PairOp>
void map_pairs(int64_t n, const double *x, double *y, ScalarOp op, PairOp vop)
{
  int64_t i = 0;
  // Loading two x values before storing two y values would change results when y starts inside x:
  // with y = x + 1, x[1] must already hold the new y[0] when it is read. Overlapping arrays
  // therefore leave i at 0 and the last loop does the whole job.
  if (disjoint(x, y, n)) {
    for (; i + 2 <= n; i += 2)
      _mm_storeu_pd(y + i, vop(_mm_loadu_pd(x + i), _mm_loadu_pd(y + i)));
  }
  // Finishes the odd element after the pairs: with n = 5 the pairs cover 0 to 3 and this loop
  // handles 4.
  for (; i < n; ++i) y[i] = op(x[i], y[i]);
}

// Runs step with the operation (x, y) -> x*a + y of the value of a, nothing
// for a = 0.
template <class Step>
void axpy_by(int32_t n, double a, Step step)
{
  // For a = 0 the source vector is not read, so a NaN or infinity in it can't reach y. A NaN a
  // fails all three comparisons and takes the general case.
  if (a == 0.0 || n <= 0) return;
  if (a == 1.0) {
    step([](double xv, double yv) { return yv + xv; });
  } else if (a == -1.0) {
    step([](double xv, double yv) { return yv - xv; });
  } else {
    step([a](double xv, double yv) { return xv * a + yv; });
  }
}

}  // namespace

void rvector_reserveslice(const char *file, int line, sysenvt *sys, uint64_t *use, uint64_t size,
                          double *buf, const double *ref, uint64_t slicesize, double **slice)
{
  *slice = nullptr;
  if (!buf) {
    if (slicesize != 0)
      sysenv_fatal(sys, __FILE__, __LINE__, "buf==NULL && slicesize!=0 slicesize: %llu",
                   static_cast<unsigned long long>(slicesize));
    return;
  }
  // The padding below moves in whole doubles, so it can reach the wanted 16-byte phase only from
  // an 8-byte aligned buf.
  SYSENV_ASSERT(sys, (reinterpret_cast<uintptr_t>(buf) & 7) == 0);
  constexpr uintptr_t kPhase = 8;
  uintptr_t refphase = ref ? reinterpret_cast<uintptr_t>(ref) & kPhase : 0;
  // Adding refphase turns both cases into one bit test: bit 3 of the sum is set exactly when the
  // next free double is on the wrong phase. In hex, an address ending in 0 with ref ending in 8
  // sums to 8 and needs a pad; if both end in 8, the sum ends in 0 and none is needed.
  uintptr_t candidate = reinterpret_cast<uintptr_t>(buf + *use) + refphase;
  uint64_t pad = (candidate & kPhase) ? 1 : 0;
  // The tests subtract from size, in this order, so that no unsigned step wraps: each difference
  // is taken after the test before it has shown it can't go below zero. The plain sum could wrap
  // for a huge slicesize and pass.
  if (*use > size || pad > size - *use || slicesize > size - *use - pad)
    sysenv_fatal(sys, file, line, "use[0]+add+slicesize>size %llu+%llu+%llu>%llu",
                 static_cast<unsigned long long>(*use), static_cast<unsigned long long>(pad),
                 static_cast<unsigned long long>(slicesize), static_cast<unsigned long long>(size));
  *slice = buf + *use + pad;
  *use += pad + slicesize;
  SYSENV_ASSERT(sys, (reinterpret_cast<uintptr_t>(*slice) & kPhase) == refphase);
}

void rvec_axpy(int32_t n, double a, const double *x, double *y)
{
  if (n <= 0 || a == 0.0) return;
  if (a == 1.0) {
    map_pairs(
        n, x, y, [](double xv, double yv) { return yv + xv; },
        [](__m128d xv, __m128d yv) { return _mm_add_pd(yv, xv); });
  } else if (a == -1.0) {
    map_pairs(
        n, x, y, [](double xv, double yv) { return yv - xv; },
        [](__m128d xv, __m128d yv) { return _mm_sub_pd(yv, xv); });
  } else {
    // The two lambdas must stay the same operation with the same rounding, or an element's result
    // would depend on whether it falls in a pair or in the odd tail.
    map_pairs(
        n, x, y, [a](double xv, double yv) { return xv * a + yv; },
        [av = _mm_set1_pd(a)](__m128d xv, __m128d yv) { return _mm_add_pd(_mm_mul_pd(xv, av), yv); });
  }
}

void rvec_axpysparse(int32_t n, double a, const double *val, const int32_t *idx, double *y)
{
  axpy_by(n, a, [&](auto op) {
    // y[idx[k]] is read afresh for each k, so a position listed twice receives both terms.
    for (int32_t k = 0; k < n; ++k) y[idx[k]] = op(val[k], y[idx[k]]);
  });
}

void rvec_axpyindexed(int32_t n, double a, const double *x, const int32_t *idx, double *y)
{
  axpy_by(n, a, [&](auto op) {
    for (int32_t k = 0; k < n; ++k) y[idx[k]] = op(x[idx[k]], y[idx[k]]);
  });
}

void rvec_axpyindexedclear(int32_t n, double a, double *w, const int32_t *idx, double *y)
{
  axpy_by(n, a, [&](auto op) {
    for (int32_t k = 0; k < n; ++k) y[idx[k]] = op(w[idx[k]], y[idx[k]]);
  });
  // Clearing is a loop of its own because axpy_by skips the step for a = 0, when w must still be
  // cleared. It also lets a position listed twice see its w value both times.
  for (int32_t k = 0; k < n; ++k) w[idx[k]] = 0.0;
}

void rvec_axpyindexedcollect(int32_t n, double a, double *w, const int32_t *idx, int32_t *mark,
                             double *y, int32_t *count, int32_t *list, int32_t base)
{
  axpy_by(n, a, [&](auto op) {
    for (int32_t k = 0; k < n; ++k) y[idx[k]] = op(w[idx[k]], y[idx[k]]);
  });
  // Appending continues from the incoming *count, so list needs room for n more entries. A
  // position listed twice in idx is also appended twice.
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = idx[k];
    w[j] = 0.0;
    mark[j] = 0;
    list[(*count)++] = base + j;
  }
}

void rvec_scalecopy(int32_t n, double a, const double *x, double *y)
{
  if (n <= 0) return;
  // Multiplying by 0 would keep NaNs and turn negative elements into -0.0, hence the separate
  // fill.
  if (a == 0.0) {
    rvec_fill(n, 0.0, y);
  } else if (a == 1.0) {
    rvec_copy(n, x, y);
  } else if (a == -1.0) {
    rvec_negate(n, x, y);
  } else {
    map_pairs(
        n, x, y, [a](double xv, double) { return xv * a; },
        [av = _mm_set1_pd(a)](__m128d xv, __m128d) { return _mm_mul_pd(xv, av); });
  }
}

void rvec_copy(int32_t n, const double *x, double *y)
{
  // The guard keeps a negative n from becoming a huge size_t; memmove allows x and y to overlap.
  if (n > 0) std::memmove(y, x, sizeof(double) * static_cast<size_t>(n));
}

void rvec_scaleindexed(int32_t n, double a, const double *x, const int32_t *idx, double *y)
{
  if (a == 1.0) {
    for (int32_t k = 0; k < n; ++k) y[idx[k]] = x[idx[k]];
  } else if (a == -1.0) {
    for (int32_t k = 0; k < n; ++k) y[idx[k]] = -x[idx[k]];
  } else {
    // Zero has no case of its own here, so with a = 0 a NaN stays NaN and a negative element gives
    // -0.0, unlike in rvec_scalecopy.
    for (int32_t k = 0; k < n; ++k) y[idx[k]] = x[idx[k]] * a;
  }
}

void rvec_negate(int32_t n, const double *x, double *y)
{
  // -0.0 has just the sign bit set, so the XOR flips that bit and leaves the others. Computing 0 -
  // x would give +0.0 for x = +0.0.
  const __m128d sign = _mm_set1_pd(-0.0);
  map_pairs(
      n, x, y, [](double xv, double) { return -xv; },
      [sign](__m128d xv, __m128d) { return _mm_xor_pd(xv, sign); });
}

void rvec_copyindexed(int32_t n, const double *x, const int32_t *idx, double *y)
{
  for (int32_t k = 0; k < n; ++k) y[idx[k]] = x[idx[k]];
}

void rvec_scatter(int32_t n, const double *x, const int32_t *idx, double *y)
{
  for (int32_t k = 0; k < n; ++k) y[idx[k]] = x[k];
}

void rvec_scatterlimited(int32_t n, double *y, const double *x, int32_t limit, const int32_t *idx)
{
  for (int32_t k = 0; k < n; ++k)
    if (idx[k] < limit) y[idx[k]] = x[k];
}

void rvec_fill(int32_t n, double v, double *x)
{
  for (int32_t i = 0; i < n; ++i) x[i] = v;
}

void rvec_fillindexed(int32_t n, double v, double *x, const int32_t *idx)
{
  for (int32_t k = 0; k < n; ++k) x[idx[k]] = v;
}

void rvec_scale(int64_t n, double a, double *x)
{
  if (n <= 0 || a == 1.0) return;
  if (a == 0.0) {
    std::memset(x, 0, sizeof(double) * static_cast<size_t>(n));
    return;
  }
  const __m128d av = _mm_set1_pd(a);
  int64_t i = 0;
  for (; i + 2 <= n; i += 2) _mm_storeu_pd(x + i, _mm_mul_pd(av, _mm_loadu_pd(x + i)));
  for (; i < n; ++i) x[i] = a * x[i];
}

void rvec_swap(int32_t i, int32_t j, double *x)
{
  double t = x[i];
  x[i] = x[j];
  x[j] = t;
}

double rvec_dot(int64_t n, const double *x, const double *y)
{
  double sum = 0.0;
  // A two-lane sum would add the terms in another order and round differently, so this loop stays
  // scalar.
  for (int64_t i = 0; i < n; ++i) sum += x[i] * y[i];
  return sum;
}

double rvec_dotindexed(int32_t n, const double *x, const double *y, const int32_t *idx)
{
  double sum = 0.0;
  for (int32_t k = 0; k < n; ++k) sum += x[idx[k]] * y[idx[k]];
  return sum;
}

double rvec_sumabs(int32_t n, const double *x)
{
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += std::fabs(x[i]);
  return sum;
}

double rvec_sumsquares(int64_t n, const double *x)
{
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) sum += x[i] * x[i];
  return sum;
}

double rvec_maxabs(int32_t n, const double *x)
{
  double m = 0.0;
  // A comparison with NaN is false, so NaN elements are passed over and a vector of NaNs gives 0.
  for (int32_t i = 0; i < n; ++i)
    if (std::fabs(x[i]) > m) m = std::fabs(x[i]);
  return m;
}

double rvec_maxabsindexed(int32_t n, const double *x, const int32_t *idx)
{
  double m = 0.0;
  for (int32_t k = 0; k < n; ++k)
    if (std::fabs(x[idx[k]]) > m) m = std::fabs(x[idx[k]]);
  return m;
}

void rvec_steplengthpair(int32_t n, const double *x, const double *s, const int32_t *idx,
                         const double *dx, const double *ds, double *alphax, double *alphas)
{
  // With b = -alpha the test x[j] < b*dx[j] says x[j] + alpha*dx[j] < 0.
  double bx = -*alphax;
  double bs = -*alphas;
  for (int32_t k = 0; k < n; ++k) {
    int32_t j = idx ? idx[k] : k;
    // With x = 1, dx = -4 and a length of 1, bx is -1 and 1 < 4 holds, so bx becomes -0.25 and the
    // length 0.25. For non-negative x and length the test can hold only when dx is negative, so
    // the division never meets a zero dx.
    if (x[j] < bx * dx[j]) bx = x[j] / dx[j];
    if (s[j] < bs * ds[j]) bs = s[j] / ds[j];
  }
  *alphax = -bx;
  *alphas = -bs;
}

namespace {

// y = beta*y over n elements.
void scale_by_beta(int64_t n, double beta, double *y)
{
  if (beta == 1.0) return;
  if (beta == 0.0) {
    std::memset(y, 0, sizeof(double) * static_cast<size_t>(n));
    return;
  }
  for (int64_t i = 0; i < n; ++i) y[i] = y[i] * beta;
}

}  // namespace

void rvec_matvec(const void *, int32_t trans, double alpha, int32_t ncol, int32_t nrow,
                 const int64_t *ptrb, const int64_t *ptre, const int32_t *sub, const double *val,
                 const double *x, double beta, double *y)
{
  if (trans != 0) {
    if (ncol < 1) return;
    // y is scaled before x is read, so the two must not overlap.
    scale_by_beta(ncol, beta, y);
    for (int32_t i = 0; i < ncol; ++i) {
      double h = 0.0;
      for (int64_t k = ptrb[i]; k < ptre[i]; ++k) h = h + val[k] * x[sub[k]];
      y[i] = h * alpha + y[i];
    }
    return;
  }
  if (nrow <= 0) return;
  // This runs before the columns are looked at, so y is scaled even when ncol is 0.
  scale_by_beta(nrow, beta, y);
  for (int32_t i = 0; i < ncol; ++i) {
    if (ptrb[i] >= ptre[i]) continue;
    // alpha = 0 is not skipped: t is then x[i] * 0, and a NaN in x still reaches the rows of its
    // column.
    double t = alpha == 1.0 ? x[i] : alpha == -1.0 ? -x[i] : x[i] * alpha;
    for (int64_t k = ptrb[i]; k < ptre[i]; ++k) y[sub[k]] = val[k] * t + y[sub[k]];
  }
}
