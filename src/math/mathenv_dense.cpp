// Dense matrix kernels of the math environment: additions and copies of
// matrices and their transposes, unpacking of a packed lower triangle,
// zeroing, matrix-vector and matrix-matrix products, the symmetric
// matrix-vector product, the triangular solve with one vector, the
// out-of-place transpose and the smallest eigenvalue of a symmetric matrix.
//
// Entry (i, j) of a matrix is at A + i + j*ld (column-major, 16) or
// A + i*ld + j (row-major, 8). Layout codes other than 8 and 16, and leading
// dimensions below the row count where checked, are fatal assertions.
// mathenv_gemm sets status 7 on a BLAS argument error; mathenv_mineig sets 1
// (no work array), 5 (the eigenvalue routine failed) or 7.
#include <cblas.h>
#include <lapack.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cpub/bufenv.h"
#include "cpub/sysenv.h"
#include "math/mathenv_kernels.h"

namespace {

inline CBLAS_ORDER order_of(int32_t layout)
{
  return static_cast<CBLAS_ORDER>(mathenv_cblaslayout(layout));
}

inline CBLAS_TRANSPOSE trans_of(int32_t trans)
{
  return static_cast<CBLAS_TRANSPOSE>(mathenv_cblastrans(trans));
}

inline CBLAS_UPLO uplo_of(int32_t uplo) { return static_cast<CBLAS_UPLO>(mathenv_cblasuplo(uplo)); }

// B := B + alpha*A over one contiguous vector of length n, with the special
// paths of the contiguous case.
void addvector(int64_t n, double alpha, const double *A, double *B)
{
  if (alpha == 0.0) return;
  if (alpha == 1.0) {
    for (int64_t i = 0; i < n; ++i) B[i] += A[i];
  } else if (alpha == -1.0) {
    for (int64_t i = 0; i < n; ++i) B[i] -= A[i];
  } else {
    for (int64_t i = 0; i < n; ++i) B[i] = alpha * A[i] + B[i];
  }
}

// Column-major B (cols x rows) := transpose of A (rows x cols), in tiles.
void transpose_tiles(int32_t rows, int32_t cols, const double *A, int32_t lda, double *B,
                     int32_t ldb)
{
  const int32_t tile = 32;
  for (int32_t j0 = 0; j0 < cols; j0 += tile) {
    int32_t j1 = std::min(cols, j0 + tile);
    for (int32_t i0 = 0; i0 < rows; i0 += tile) {
      int32_t i1 = std::min(rows, i0 + tile);
      for (int32_t j = j0; j < j1; ++j)
        for (int32_t i = i0; i < i1; ++i)
          B[j + static_cast<int64_t>(i) * ldb] = A[i + static_cast<int64_t>(j) * lda];
    }
  }
}

// Reads the transposed shape of a matrix for the transposition: a row-major
// m x n matrix is the column-major n x m matrix with the same storage.
void transpose_shape(mathenvt *menv, int32_t layout, int32_t m, int32_t n, int32_t lda,
                     int32_t ldb, int32_t *rows, int32_t *cols)
{
  if (layout == MATHENV_COLMAJOR) {
    SYSENV_ASSERT(menv->env, lda >= m);
    *rows = m;
    *cols = n;
  } else {
    SYSENV_ASSERT(menv->env, layout == MATHENV_ROWMAJOR && lda >= n);
    *rows = n;
    *cols = m;
  }
  SYSENV_ASSERT(menv->env, ldb >= *cols);
}

// The smallest eigenvalue by DSYEVR; lwork is the work size of the binding
// given the queried size.
void mineig_lapack(mathenvt *menv, int32_t uplo, double *result, int32_t n, double *A,
                   int32_t lda, int32_t *status, bool alternative)
{
  const char jobz = 'N', range = 'I', ul = mathenv_lapackuplo(uplo);
  const int32_t one = 1, query = -1;
  const double zero = 0.0;
  int32_t found = 0, info = 0, iq = 0;
  double wq = 0.0, dummy = 0.0;
  LAPACK_dsyevr(&jobz, &range, &ul, &n, A, &lda, &zero, &zero, &one, &one, &zero, &found, &dummy,
                &dummy, &one, nullptr, &wq, &query, &iq, &query, &info);
  if (mathenv_blaserror()) {
    mathenv_statusset(status, MATHENV_ERR_BLAS);
    return;
  }
  int32_t lwork = static_cast<int32_t>(wq);
  if (alternative) lwork = std::max(lwork, 37 * n) + 4160;
  int32_t liwork = iq;
  bufenv *b = menv->buffers;
  int32_t *iwork = static_cast<int32_t *>(
      bufenv_alloc(__FILE__, __LINE__, b, static_cast<size_t>(std::max(liwork, 1)) * 4));
  double *work = static_cast<double *>(
      bufenv_alloc(__FILE__, __LINE__, b, static_cast<size_t>(std::max(lwork, 1)) * 8));
  double *w = static_cast<double *>(bufenv_alloc(__FILE__, __LINE__, b, static_cast<size_t>(n) * 8));
  double *z = static_cast<double *>(bufenv_alloc(__FILE__, __LINE__, b, static_cast<size_t>(n) * 8));
  if (!iwork || !work || !w || !z) {
    mathenv_statusset(status, MATHENV_ERR_SPACE);
  } else {
    int32_t isuppz[2] = {0, 0};
    LAPACK_dsyevr(&jobz, &range, &ul, &n, A, &lda, &zero, &zero, &one, &one, &zero, &found, w, z,
                  &one, isuppz, work, &lwork, iwork, &liwork, &info);
    *result = w[0];
    if (mathenv_blaserror())
      mathenv_statusset(status, MATHENV_ERR_BLAS);
    else if (info != 0)
      mathenv_statusset(status, MATHENV_ERR_EIG);
  }
  bufenv_free(__FILE__, __LINE__, b, reinterpret_cast<void **>(&z));
  bufenv_free(__FILE__, __LINE__, b, reinterpret_cast<void **>(&w));
  bufenv_free(__FILE__, __LINE__, b, reinterpret_cast<void **>(&work));
  bufenv_free(__FILE__, __LINE__, b, reinterpret_cast<void **>(&iwork));
}

void mineig_t(mathenvt *menv, int32_t uplo, double *result, int32_t n, double *A, int32_t lda,
              int32_t *status, bool alternative)
{
  if (n == 3) {
    const bool lower = uplo == MATHENV_LOWER;
    double M[9] = {};
    for (int32_t j = 0; j < 3; ++j)
      for (int32_t i = j; i < 3; ++i) M[i + 3 * j] = lower ? A[i + j * lda] : A[j + i * lda];
    double w[3];
    int32_t converged = mathenv_syev3(M, nullptr, w);
    *result = std::fmin(std::fmin(w[0], w[1]), w[2]);
    if (converged) return;
  }
  mineig_lapack(menv, uplo, result, n, A, lda, status, alternative);
}

}  // namespace

void mathenv_geadd(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                   double alpha, const double *A, int32_t lda, double *B, int32_t ldb)
{
  SYSENV_ASSERT(menv->env, layout == MATHENV_ROWMAJOR || layout == MATHENV_COLMAJOR);
  const bool rowmajor = layout == MATHENV_ROWMAJOR;
  if (trans == MATHENV_TRANS) {
    // B(j, i) += alpha * A(i, j); the outer loop runs along A's storage.
    int32_t outer = rowmajor ? m : n, inner = rowmajor ? n : m;
    for (int32_t p = 0; p < outer; ++p)
      for (int32_t q = 0; q < inner; ++q) {
        double &b = B[q * static_cast<int64_t>(ldb) + p];
        b = alpha * A[p * static_cast<int64_t>(lda) + q] + b;
      }
    return;
  }
  int32_t vectors = rowmajor ? m : n, length = rowmajor ? n : m;
  if (lda == length && ldb == length) {
    if (m > 0 && n > 0) addvector(static_cast<int64_t>(m) * n, alpha, A, B);
    return;
  }
  for (int32_t p = 0; p < vectors; ++p)
    menv->k.axpy(length, alpha, A + p * static_cast<int64_t>(lda), 1,
                 B + p * static_cast<int64_t>(ldb), 1);
}

void mathenv_gecopy(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                    const void *A, int32_t lda, void *B, int32_t ldb)
{
  SYSENV_ASSERT(menv->env, layout == MATHENV_ROWMAJOR || layout == MATHENV_COLMAJOR);
  const uint64_t *a = static_cast<const uint64_t *>(A);
  uint64_t *b = static_cast<uint64_t *>(B);
  const bool rowmajor = layout == MATHENV_ROWMAJOR;
  int32_t vectors = rowmajor ? m : n, length = rowmajor ? n : m;
  if (trans == MATHENV_TRANS) {
    for (int32_t p = 0; p < vectors; ++p)
      for (int32_t q = 0; q < length; ++q)
        b[q * static_cast<int64_t>(ldb) + p] = a[p * static_cast<int64_t>(lda) + q];
    return;
  }
  if (m <= 0 || n <= 0) return;
  if (lda == length && ldb == length) {
    std::memcpy(b, a, static_cast<size_t>(m) * static_cast<size_t>(n) * 8);
    return;
  }
  for (int32_t p = 0; p < vectors; ++p)
    std::memcpy(b + p * static_cast<int64_t>(ldb), a + p * static_cast<int64_t>(lda),
                static_cast<size_t>(length) * 8);
}

void mathenv_unpacklower(mathenvt *menv, int32_t code, int32_t n, double alpha, const double *P,
                         double *A, int32_t lda)
{
  SYSENV_ASSERT(menv->env, code == MATHENV_NOTRANS);
  if (n < 1) return;
  int64_t column = 0;  // where column j starts in P, unread (and P maybe none) for alpha 0
  for (int32_t j = 0; j < n; ++j) {
    double *a = A + j + j * static_cast<int64_t>(lda);
    int32_t len = n - j;
    if (alpha == 0.0) {
      std::memset(a, 0, static_cast<size_t>(len) * sizeof(double));
    } else {
      std::memcpy(a, P + column, static_cast<size_t>(len) * sizeof(double));
      mathenv_scal(len, alpha, a, 1);
    }
    column += len;
  }
}

void mathenv_gemv(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                  double alpha, const double *A, int32_t lda, const double *x, int32_t incx,
                  double beta, double *y, int32_t incy)
{
  cblas_dgemv(order_of(layout), trans_of(trans), m, n, alpha, A, lda, x, incx, beta, y, incy);
  mathenv_blaserror();
}

void mathenv_symv(int32_t n, double alpha, const double *A, int32_t lda, const double *x,
                  int32_t incx, double beta, double *y, int32_t incy)
{
  cblas_dsymv(CblasColMajor, CblasLower, n, alpha, A, lda, x, incx, beta, y, incy);
  mathenv_blaserror();
}

void mathenv_trsv(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t diag,
                  int32_t n, const double *A, int32_t lda, double *x, int32_t incx)
{
  // This kernel reads 4 as non-unit and anything else as unit.
  CBLAS_DIAG d = diag == MATHENV_NONUNIT ? CblasNonUnit : CblasUnit;
  cblas_dtrsv(order_of(layout), uplo_of(uplo), trans_of(trans), d, n, A, lda, x, incx);
  mathenv_blaserror();
}

void mathenv_transpose(mathenvt *menv, int32_t layout, int32_t m, int32_t n, const double *A,
                       int32_t lda, double *B, int32_t ldb)
{
  int32_t rows, cols;
  transpose_shape(menv, layout, m, n, lda, ldb, &rows, &cols);
  transpose_tiles(rows, cols, A, lda, B, ldb);
}

void mathenv_transpose_alt(mathenvt *menv, int32_t layout, int32_t m, int32_t n,
                           const double *A, int32_t lda, double *B, int32_t ldb)
{
  int32_t rows, cols;
  transpose_shape(menv, layout, m, n, lda, ldb, &rows, &cols);
  if (rows <= 0 || cols <= 0) return;
  cblas_domatcopy(CblasColMajor, CblasTrans, rows, cols, 1.0, A, lda, B, ldb);
  mathenv_blaserror();
}

void mathenv_gezero(mathenvt *menv, int32_t m, int32_t n, double *A, int32_t lda)
{
  SYSENV_ASSERT(menv->env, lda >= m);
  if (m <= 0 || n <= 0) return;
  if (lda == m) {
    std::memset(A, 0, static_cast<size_t>(m) * static_cast<size_t>(n) * sizeof(double));
    return;
  }
  for (int32_t j = 0; j < n; ++j)
    std::memset(A + j * static_cast<int64_t>(lda), 0, static_cast<size_t>(m) * sizeof(double));
}

void mathenv_gemm(mathenvt *menv, int32_t layout, int32_t transa, int32_t transb, int32_t m,
                  int32_t n, int32_t k, double alpha, const double *A, int32_t lda,
                  const double *B, int32_t ldb, double beta, double *C, int32_t ldc,
                  int32_t *status)
{
  if (m <= 0 || n <= 0) return;
  cblas_dgemm(order_of(layout), trans_of(transa), trans_of(transb), m, n, k, alpha, A, lda, B, ldb,
              beta, C, ldc);
  if (mathenv_blaserror()) mathenv_statusset(status, MATHENV_ERR_BLAS);
}

void mathenv_mineig(mathenvt *menv, int32_t uplo, double *result, int32_t n, double *A,
                    int32_t lda, int32_t *status)
{
  mineig_t(menv, uplo, result, n, A, lda, status, false);
}

void mathenv_mineig_alt(mathenvt *menv, int32_t uplo, double *result, int32_t n, double *A,
                        int32_t lda, int32_t *status)
{
  mineig_t(menv, uplo, result, n, A, lda, status, true);
}
