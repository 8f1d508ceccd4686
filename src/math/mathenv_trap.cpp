// Trapezoidal kernels: move a dense lower-trapezoidal block into other
// storage, as the sparse Cholesky does when it adds dense update blocks into
// the panels of its factor. The trapezoid of an m x n block (m >= n) is the
// set of entries (i, j) with j < n and j <= i.
//
// Both kernels do nothing when the caller's status word already holds a
// failure, so a chain of updates stops at the first one; they never set the
// word. Unsupported layouts, scalars or sizes are fatal assertions.
#include <cstdint>

#include "cpub/sysenv.h"
#include "math/mathenv_kernels.h"

void mathenv_trapadd(mathenvt *menv, int32_t m, int32_t n, int32_t layouta, int32_t layoutb,
                     double alpha, const double *A, int32_t lda, double *B, int32_t ldb,
                     int32_t *status)
{
  if (mathenv_statusget(menv, status) != 0) return;
  if (layouta == MATHENV_ROWMAJOR && layoutb == MATHENV_ROWMAJOR) {
    SYSENV_ASSERT(menv->env, lda >= n && ldb >= n);
    for (int32_t i = 0; i < n; ++i)
      menv->k.axpy(i + 1, alpha, A + static_cast<int64_t>(i) * lda, 1,
                   B + static_cast<int64_t>(i) * ldb, 1);
    if (m > n)
      mathenv_geadd(menv, MATHENV_ROWMAJOR, MATHENV_NOTRANS, m - n, n, alpha,
                    A + static_cast<int64_t>(n) * lda, lda, B + static_cast<int64_t>(n) * ldb,
                    ldb);
    return;
  }
  SYSENV_ASSERT(menv->env, layouta == MATHENV_COLMAJOR && layoutb == MATHENV_ROWMAJOR);
  SYSENV_ASSERT(menv->env, lda >= m && ldb >= n);
  SYSENV_ASSERT(menv->env, alpha == 1.0);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < m; ++i)
      B[static_cast<int64_t>(i) * ldb + j] += A[static_cast<int64_t>(j) * lda + i];
}

// Y(idx[i], idx[j]) -= X(i, j) on the trapezoid; row-major X and Y.
void mathenv_trapscatter(mathenvt *menv, int32_t m, int32_t n, int32_t layoutx, int32_t unused1,
                         int32_t unused2, int32_t layouty, const int32_t *idx, double alpha,
                         const double *X, int32_t ldx, double *Y, int32_t ldy, int32_t *status)
{
  if (mathenv_statusget(menv, status) != 0) return;
  SYSENV_ASSERT(menv->env, m >= 1 && n >= 1);
  if (layoutx != MATHENV_ROWMAJOR && layouty != MATHENV_ROWMAJOR) return;
  if (n == 1) {
    SYSENV_ASSERT(menv->env, alpha == -1.0);
    const int64_t col = idx[0];
    for (int32_t k = 0; k < m; ++k)
      Y[static_cast<int64_t>(idx[k]) * ldy + col] -= X[static_cast<int64_t>(k) * ldx];
    return;
  }
  SYSENV_ASSERT(menv->env, alpha != 1.0);
  if (alpha != -1.0) return;
  const bool consecutive = idx[n - 1] == idx[0] + n - 1;
  for (int32_t k = 0; k < m; ++k) {
    const double *x = X + static_cast<int64_t>(k) * ldx;
    double *y = Y + static_cast<int64_t>(idx[k]) * ldy;
    const int32_t last = k < n - 1 ? k : n - 1;
    if (consecutive) {
      double *run = y + idx[0];
      for (int32_t j = 0; j <= last; ++j) run[j] -= x[j];
    } else {
      for (int32_t j = 0; j <= last; ++j) y[idx[j]] -= x[j];
    }
  }
}
