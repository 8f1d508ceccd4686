// Serial dense kernels: one BLAS or LAPACK call each, on the calling thread
// (symmetric rank-1, rank-k and rank-2k updates, the rank-k update of a lower
// trapezoid, the dense Cholesky factorization, triangular products and
// solves with many right-hand sides).
//
// Failures go to the caller's status word (first failure wins): 7 when the
// BLAS reported an argument error, and from mathenv_potrf 2 (LAPACK rejected
// an argument) or 3 (a leading minor is not positive definite). Unsupported
// codes are fatal assertions where noted.
#include <cblas.h>
#include <lapack.h>

#include <cstdint>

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

inline CBLAS_DIAG diag_of(int32_t diag) { return static_cast<CBLAS_DIAG>(mathenv_cblasdiag(diag)); }

inline void check_blas(int32_t *status)
{
  if (mathenv_blaserror()) mathenv_statusset(status, MATHENV_ERR_BLAS);
}

}  // namespace

void mathenv_syr(mathenvt *menv, int32_t layout, int32_t uplo, int32_t n, double alpha,
                 const double *x, int32_t incx, double *A, int32_t lda)
{
  cblas_dsyr(order_of(layout), uplo_of(uplo), n, alpha, x, incx, A, lda);
  mathenv_blaserror();
}

void mathenv_potrf(mathenvt *menv, int32_t uplo, int32_t n, double *A, int32_t lda,
                   int32_t *status)
{
  SYSENV_ASSERT(menv->env, uplo == MATHENV_LOWER || uplo == MATHENV_UPPER);
  const char ul = mathenv_lapackuplo(uplo);
  int32_t info = 0;
  LAPACK_dpotrf(&ul, &n, A, &lda, &info);
  if (mathenv_blaserror())
    mathenv_statusset(status, MATHENV_ERR_BLAS);
  else if (info < 0)
    mathenv_statusset(status, MATHENV_ERR_LAPACKARG);
  else if (info > 0)
    mathenv_statusset(status, MATHENV_ERR_NOTPOSDEF);
}

void mathenv_syrk(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t n,
                  int32_t k, double alpha, const double *A, int32_t lda, double beta, double *C,
                  int32_t ldc, int32_t *status)
{
  cblas_dsyrk(order_of(layout), uplo_of(uplo), trans_of(trans), n, k, alpha, A, lda, beta, C,
              ldc);
  check_blas(status);
}

void mathenv_syrkrec(void *args)
{
  const mathenv_syrkargs *a = static_cast<const mathenv_syrkargs *>(args);
  mathenv_syrk(a->menv, a->layout, a->uplo, a->trans, a->n, a->k, a->alpha, a->A, a->lda, a->beta,
               a->C, a->ldc, a->status);
}

// The n x l lower trapezoid of C gets alpha*A*A1^T added (A is n x k, A1 its
// first l rows): the l x l triangle by syrk, the rectangle below by gemm.
// beta is not applied; both pieces add into C.
void mathenv_syrktrap(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t n,
                      int32_t k, int32_t l, double alpha, const double *A, int32_t lda,
                      double beta, double *C, int32_t ldc, int32_t *status)
{
  SYSENV_ASSERT(menv->env, n >= l);
  if (l <= 0) return;
  if (uplo == MATHENV_LOWER) {
    if (layout == MATHENV_ROWMAJOR) SYSENV_ASSERT(menv->env, ldc >= l);
    if (layout == MATHENV_COLMAJOR) SYSENV_ASSERT(menv->env, ldc >= n);
  }
  mathenv_syrk(menv, layout, uplo, trans, l, k, alpha, A, lda, 1.0, C, ldc, status);
  SYSENV_ASSERT(menv->env, uplo == MATHENV_LOWER);
  SYSENV_ASSERT(menv->env, trans == MATHENV_NOTRANS);
  if (l >= n) return;
  const double *A2;
  double *C2;
  if (layout == MATHENV_ROWMAJOR) {
    A2 = A + static_cast<int64_t>(l) * lda;
    C2 = C + static_cast<int64_t>(l) * ldc;
  } else {
    SYSENV_ASSERT(menv->env, layout == MATHENV_COLMAJOR);
    A2 = A + l;
    C2 = C + l;
  }
  mathenv_gemm(menv, layout, MATHENV_NOTRANS, MATHENV_TRANS, n - l, l, k, alpha, A2, lda, A, lda,
               1.0, C2, ldc, status);
}

void mathenv_syr2k(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t n,
                   int32_t k, double alpha, const double *A, int32_t lda, const double *B,
                   int32_t ldb, double beta, double *C, int32_t ldc, int32_t *status)
{
  cblas_dsyr2k(order_of(layout), uplo_of(uplo), trans_of(trans), n, k, alpha, A, lda, B, ldb,
               beta, C, ldc);
  check_blas(status);
}

void mathenv_trmm(mathenvt *menv, int32_t layout, int32_t side, int32_t uplo, int32_t trans,
                  int32_t diag, int32_t m, int32_t n, double alpha, const double *A, int32_t lda,
                  double *B, int32_t ldb, int32_t *status)
{
  SYSENV_ASSERT(menv->env, A != B);
  CBLAS_SIDE s = side == MATHENV_LEFT ? CblasLeft : CblasRight;
  cblas_dtrmm(order_of(layout), s, uplo_of(uplo), trans_of(trans), diag_of(diag), m, n, alpha, A,
              lda, B, ldb);
  check_blas(status);
}

void mathenv_trsm(mathenvt *menv, int32_t layout, int32_t side, int32_t uplo, int32_t trans,
                  int32_t diag, int32_t m, int32_t n, double alpha, const double *A, int32_t lda,
                  double *B, int32_t ldb, int32_t *status)
{
  CBLAS_SIDE s = side == MATHENV_RIGHT ? CblasRight : CblasLeft;
  cblas_dtrsm(order_of(layout), s, uplo_of(uplo), trans_of(trans), diag_of(diag), m, n, alpha, A,
              lda, B, ldb);
  check_blas(status);
}
