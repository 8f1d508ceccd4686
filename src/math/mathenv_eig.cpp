// Symmetric eigenvalue kernels: the eigen-decomposition of a symmetric matrix
// (a small iterative solver of its own for order 3, LAPACK's divide and
// conquer otherwise), the singular value decomposition of a general matrix
// and the reduction of a symmetric matrix to tridiagonal form.
//
// Eigenvalues from LAPACK are ascending; those of the order-3 solver come in
// the order its iteration leaves them on the diagonal. Failures go to the
// caller's status word: 1 no work array, 4 the SVD did not converge, 5 the
// eigenvalue routine failed, 7 the BLAS reported an argument error.
#include <cblas.h>
#include <lapack.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "math/mathenv_kernels.h"

namespace {

// Plane rotation (c, s) with s*a + c*b = 0.
void rot(double a, double b, double *c, double *s)
{
  if (b == 0.0) {
    *c = 1.0;
    *s = 0.0;
  } else if (std::fabs(b) > std::fabs(a)) {
    double tau = -a / b;
    *s = 1.0 / std::sqrt(1.0 + tau * tau);
    *c = *s * tau;
  } else {
    double tau = -b / a;
    *c = 1.0 / std::sqrt(1.0 + tau * tau);
    *s = *c * tau;
  }
}

// Columns k and k+1 of the 3x3 V rotated by (c, s).
void rotate_columns(double *V, int32_t k, double c, double s)
{
  if (!V) return;
  double *u = V + 3 * k;
  double *v = V + 3 * (k + 1);
  for (int32_t i = 0; i < 3; ++i) {
    double a = u[i], b = v[i];
    u[i] = c * a - s * b;
    v[i] = s * a + c * b;
  }
}

// Wilkinson shift of the trailing 2x2 block ending at m.
double wilkinson(const double *d, const double *e, int32_t m)
{
  double delta = (d[m - 1] - d[m]) / 2.0;
  double f = e[m - 1];
  if (delta < 0.0) return d[m] - f * f / (delta - std::sqrt(delta * delta + f * f));
  if (delta > 0.0) return d[m] - f * f / (delta + std::sqrt(delta * delta + f * f));
  return d[m] - f;
}

// One implicit QR step with shift mu on the block l..m of the tridiagonal
// matrix (d, e).
void qr_step(double *d, double *e, double *V, int32_t l, int32_t m, double mu)
{
  double x = d[l] - mu;
  double z = e[l];
  for (int32_t k = l; k < m; ++k) {
    double c, s;
    rot(x, z, &c, &s);
    if (k > l) e[k - 1] = c * x - s * z;
    const double dk = d[k], dk1 = d[k + 1], ek = e[k];
    d[k] = c * c * dk + s * s * dk1 - 2.0 * c * s * ek;
    d[k + 1] = s * s * dk + c * c * dk1 + 2.0 * c * s * ek;
    e[k] = (c * c - s * s) * ek - c * s * (dk1 - dk);
    if (k < m - 1) {
      z = -s * e[k + 1];
      e[k + 1] = c * e[k + 1];
      x = e[k];
    }
    rotate_columns(V, k, c, s);
  }
}

// The lower triangle of the 3x3 matrix held in A's uplo triangle.
void lower3(int32_t uplo, const double *A, int32_t lda, double *M)
{
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i)
      M[i + 3 * j] = i < j ? 0.0 : (uplo == MATHENV_LOWER ? A[i + j * lda] : A[j + i * lda]);
}

void syevd_t(mathenvt *menv, int32_t uplo, const double *A, double *V, double *w, int32_t n,
             int32_t *status, bool alternative)
{
  if (n <= 0) return;
  if (n == 3) {
    double M[9];
    lower3(uplo, A, n, M);
    if (mathenv_syev3(M, V, w)) return;
  }
  const char jobz = 'V', ul = mathenv_lapackuplo(uplo);
  const int32_t query = -1;
  double wq = 0.0;
  int32_t iq = 0, info = 0;
  LAPACK_dsyevd(&jobz, &ul, &n, V, &n, w, &wq, &query, &iq, &query, &info);
  if (mathenv_blaserror()) mathenv_statusset(status, MATHENV_ERR_BLAS);
  if (mathenv_statusget(menv, status) != 0) return;
  int32_t lwork = static_cast<int32_t>(wq);
  if (alternative) lwork = std::max(34 * n, lwork) + 4160;
  int32_t liwork = iq;
  SYSENV_ASSERT(menv->env, lwork >= 0 && liwork >= 0);
  int32_t *iwork = SYSENV_CALLOC(menv->env, std::max(liwork, 1), int32_t);
  double *work = static_cast<double *>(mathenv_alloc(menv, __FILE__, __LINE__, std::max(lwork, 1)));
  if (!iwork || !work) {
    mathenv_statusset(status, MATHENV_ERR_SPACE);
  } else {
    mathenv_gecopy(menv, MATHENV_COLMAJOR, MATHENV_NOTRANS, n, n, A, n, V, n);
    LAPACK_dsyevd(&jobz, &ul, &n, V, &n, w, work, &lwork, iwork, &liwork, &info);
    if (mathenv_blaserror())
      mathenv_statusset(status, MATHENV_ERR_BLAS);
    else if (info != 0)
      mathenv_statusset(status, MATHENV_ERR_EIG);
  }
  mathenv_freebuf(menv, __FILE__, __LINE__, reinterpret_cast<void **>(&work));
  SYSENV_FREE(menv->env, iwork);
}

}  // namespace

int32_t mathenv_syev3(const double *M, double *V, double *w)
{
  if (V)
    for (int32_t i = 0; i < 9; ++i) V[i] = i % 4 == 0 ? 1.0 : 0.0;
  double c, s;
  rot(M[1], M[2], &c, &s);
  const double m11 = M[4], m21 = M[5], m22 = M[8];
  double *d = w;
  double e[2];
  d[0] = M[0];
  d[1] = c * c * m11 - 2.0 * c * s * m21 + s * s * m22;
  d[2] = s * s * m11 + 2.0 * c * s * m21 + c * c * m22;
  e[0] = c * M[1] - s * M[2];
  e[1] = c * s * (m11 - m22) + (c * c - s * s) * m21;
  if (V) {
    V[3] = 0.0, V[4] = c, V[5] = -s;
    V[6] = 0.0, V[7] = s, V[8] = c;
  }
  int32_t l = 0;
  for (int32_t step = 0; step < 20; ++step) {
    for (int32_t j = l; j <= 1; ++j)
      if (1e-15 * (std::fabs(d[j]) + std::fabs(d[j + 1])) > std::fabs(e[j])) e[j] = 0.0;
    while (l <= 1 && e[l] == 0.0) ++l;
    if (l > 1) return 1;
    const int32_t m = (l == 0 && e[1] != 0.0) ? 2 : l + 1;
    qr_step(d, e, V, l, m, wilkinson(d, e, m));
  }
  return e[0] == 0.0 && e[1] == 0.0 ? 1 : 0;
}

void mathenv_syevd(mathenvt *menv, int32_t uplo, const double *A, double *V, double *w,
                   int32_t n, int32_t *status)
{
  syevd_t(menv, uplo, A, V, w, n, status, false);
}

void mathenv_syevd_alt(mathenvt *menv, int32_t uplo, const double *A, double *V, double *w,
                       int32_t n, int32_t *status)
{
  syevd_t(menv, uplo, A, V, w, n, status, true);
}

void mathenv_gesdd(mathenvt *menv, char jobz, int32_t m, int32_t n, double *A, int32_t lda,
                   double *S, double *U, int32_t ldu, double *VT, int32_t ldvt, int32_t *status)
{
  const int32_t query = -1;
  double wq = 0.0;
  int32_t iq = 0, info = 0;
  LAPACK_dgesdd(&jobz, &m, &n, A, &lda, S, U, &ldu, VT, &ldvt, &wq, &query, &iq, &info);
  mathenv_blaserror();
  if (info != 0) {
    mathenv_statusset(status, MATHENV_ERR_SPACE);
    return;
  }
  int32_t lwork = static_cast<int32_t>(wq);
  SYSENV_ASSERT(menv->env, lwork >= 0);
  bufenv *b = menv->buffers;
  double *work = static_cast<double *>(
      bufenv_alloc(__FILE__, __LINE__, b, static_cast<size_t>(std::max(lwork, 1)) * 8));
  int32_t *iwork = static_cast<int32_t *>(bufenv_alloc(
      __FILE__, __LINE__, b, static_cast<size_t>(8 * std::max(1, std::min(m, n))) * 4));
  if (!work || !iwork) {
    mathenv_statusset(status, MATHENV_ERR_SPACE);
  } else {
    LAPACK_dgesdd(&jobz, &m, &n, A, &lda, S, U, &ldu, VT, &ldvt, work, &lwork, iwork, &info);
    if (mathenv_blaserror())
      mathenv_statusset(status, MATHENV_ERR_BLAS);
    else if (info > 0)
      mathenv_statusset(status, MATHENV_ERR_SVD);
  }
  bufenv_free(__FILE__, __LINE__, b, reinterpret_cast<void **>(&iwork));
  bufenv_free(__FILE__, __LINE__, b, reinterpret_cast<void **>(&work));
}

int32_t mathenv_sytrd(mathenvt *menv, char uplo, int32_t n, double *A, int32_t lda, double *d,
                      double *e, double *tau)
{
  const int32_t query = -1;
  double wq = 0.0;
  int32_t info = 0;
  LAPACK_dsytrd(&uplo, &n, A, &lda, d, e, tau, &wq, &query, &info);
  mathenv_blaserror();
  SYSENV_ASSERT(menv->env, info == 0);
  int32_t lwork = std::max(static_cast<int32_t>(wq), 1);
  bufenv *b = menv->buffers;
  double *work =
      static_cast<double *>(bufenv_alloc(__FILE__, __LINE__, b, static_cast<size_t>(lwork) * 8));
  if (!work) return 1;
  LAPACK_dsytrd(&uplo, &n, A, &lda, d, e, tau, work, &lwork, &info);
  mathenv_blaserror();
  bufenv_free(__FILE__, __LINE__, b, reinterpret_cast<void **>(&work));
  SYSENV_ASSERT(menv->env, info == 0);
  return info == 0 ? 0 : 1;
}
