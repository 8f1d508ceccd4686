// Kernels of the math environment's table, for the module's own sources and
// its tests. Code outside src/math reaches them only through the table of a
// mathenvt (mathenv.h), so that the binding chosen at creation applies.
//
// Vector arguments are a start pointer and a stride; entry i is at
// start + i*inc. Matrices are a pointer, 32-bit dimensions and a leading
// dimension, with the layout codes of mathenv.h.
#ifndef ZOLMA_MATH_MATHENV_KERNELS_H
#define ZOLMA_MATH_MATHENV_KERNELS_H

#include <cstdint>

#include "math/mathenv.h"

// Environment services (mathenv.cpp).
int32_t mathenv_padld(const mathenvt *menv, int32_t n);
double *mathenv_calloc(mathenvt *menv, const char *file, int line, int64_t n);
void *mathenv_alloc(mathenvt *menv, const char *file, int line, int64_t n);
void mathenv_freebuf(mathenvt *menv, const char *file, int line, void **block);
void mathenv_slice(mathenvt *menv, const char *file, int line, int64_t *position, int64_t length,
                   double *buffer, int64_t n, double **result);
// The same slice with the buffer named before its end (the order of the
// interior-point code).
void mathenv_getslice(mathenvt *menv, const char *file, int line, int64_t *position, double *buffer,
                      int64_t length, int64_t n, double **result);
void mathenv_slice2d(mathenvt *menv, const char *file, int line, int64_t *position,
                     int64_t length, double *buffer, int32_t rows, int32_t cols,
                     double **result);
void mathenv_statusinit(mathenvt *menv, int32_t flag, int32_t *status);
int32_t mathenv_statusget(mathenvt *menv, int32_t *status);
int32_t mathenv_statustake(mathenvt *menv, int32_t *status);
int32_t mathenv_statuspeek(mathenvt *menv, int32_t *status);
void mathenv_summary(mathenvt *menv, ...);

// Vector kernels (mathenv_vector.cpp).
void mathenv_scalcopy(int32_t n, double alpha, const double *x, int32_t incx, double *y,
                      int32_t incy);
// y := alpha*x; the same kernel as mathenv_scalcopy.
void mathenv_scalecopy(int32_t n, double alpha, const double *x, int32_t incx, double *y,
                       int32_t incy);
void mathenv_scalcopy64(int64_t n, double alpha, const double *x, int64_t incx, double *y,
                        int64_t incy);
void mathenv_axpy(int32_t n, double alpha, const double *x, int32_t incx, double *y,
                  int32_t incy);
void mathenv_axpy64(int64_t n, double alpha, const double *x, int64_t incx, double *y,
                    int64_t incy);
void mathenv_axpby(int32_t n, double alpha, const double *x, int32_t incx, double beta,
                   double *y, int32_t incy);
void mathenv_copy(int32_t n, const void *x, int32_t incx, void *y, int32_t incy);
void mathenv_copy64(int64_t n, const void *x, int64_t incx, void *y, int64_t incy);
double mathenv_dot(int32_t n, const double *x, int32_t incx, const double *y, int32_t incy);
double mathenv_dot64(int64_t n, const double *x, int64_t incx, const double *y, int64_t incy);
void mathenv_fill(int64_t n, double alpha, double *x, int64_t incx);
int32_t mathenv_allfinite(int64_t n, const double *x);
double mathenv_vecmax(mathenvt *menv, int32_t n, const double *x, int32_t incx);
double mathenv_vecmin(mathenvt *menv, int32_t n, const double *x, int32_t incx);
double mathenv_amax(int32_t n, const double *x, int32_t incx);
double mathenv_amax64(int64_t n, const double *x, int64_t incx);
double mathenv_asum(int32_t n, const double *x, int32_t incx);
double mathenv_asum64(int64_t n, const double *x, int64_t incx);
double mathenv_nrm2(int32_t n, const double *x, int32_t incx);
double mathenv_nrm264(int64_t n, const double *x, int64_t incx);
void mathenv_permute(mathenvt *menv, int32_t n, void *x, const int32_t *perm, int32_t *status);
void mathenv_permute64(mathenvt *menv, int64_t n, void *x, const int64_t *perm,
                       int32_t *status);
void mathenv_scal(int32_t n, double alpha, double *x, int32_t incx);
void mathenv_scal64(int64_t n, double alpha, double *x, int64_t incx);
int32_t mathenv_sort(mathenvt *menv, int32_t n, double *x);
double mathenv_sum(int32_t n, const double *x, int32_t incx);
double mathenv_sum64(int64_t n, const double *x, int64_t incx);
double mathenv_sumsq(int32_t n, const double *x, int32_t incx);
double mathenv_sumsq64(int64_t n, const double *x, int64_t incx);
void mathenv_swap(int64_t i, int64_t j, void *x);
void mathenv_vdiv(int32_t n, double *x, int32_t incx, const double *y, int32_t incy);
void mathenv_vmul(int32_t n, double alpha, double *x, int32_t incx, const double *y,
                  int32_t incy);
void mathenv_zero(int64_t n, void *x, int64_t incx);
int32_t mathenv_iszero(int64_t n, const double *x, int64_t incx);

// Dense matrix kernels (mathenv_dense.cpp).
void mathenv_geadd(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                   double alpha, const double *A, int32_t lda, double *B, int32_t ldb);
void mathenv_gecopy(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                    const void *A, int32_t lda, void *B, int32_t ldb);
void mathenv_unpacklower(mathenvt *menv, int32_t code, int32_t n, double alpha, const double *P,
                         double *A, int32_t lda);
void mathenv_gemv(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                  double alpha, const double *A, int32_t lda, const double *x, int32_t incx,
                  double beta, double *y, int32_t incy);
void mathenv_pgemv(mathenvt *menv, cottont *cotton, int32_t threads, int32_t layout,
                   int32_t trans, int32_t m, int32_t n, double alpha, const double *A,
                   int32_t lda, const double *x, int32_t incx, double beta, double *y,
                   int32_t incy, int32_t *status);
void mathenv_symv(int32_t n, double alpha, const double *A, int32_t lda, const double *x,
                  int32_t incx, double beta, double *y, int32_t incy);
void mathenv_trsv(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t diag,
                  int32_t n, const double *A, int32_t lda, double *x, int32_t incx);
// Default binding: a blocked copy loop; alternative: the BLAS's transposition.
void mathenv_transpose(mathenvt *menv, int32_t layout, int32_t m, int32_t n, const double *A,
                       int32_t lda, double *B, int32_t ldb);
void mathenv_transpose_alt(mathenvt *menv, int32_t layout, int32_t m, int32_t n,
                           const double *A, int32_t lda, double *B, int32_t ldb);
void mathenv_gezero(mathenvt *menv, int32_t m, int32_t n, double *A, int32_t lda);
void mathenv_gemm(mathenvt *menv, int32_t layout, int32_t transa, int32_t transb, int32_t m,
                  int32_t n, int32_t k, double alpha, const double *A, int32_t lda,
                  const double *B, int32_t ldb, double beta, double *C, int32_t ldc,
                  int32_t *status);
// The two bindings differ in the size of the work array handed to LAPACK.
void mathenv_mineig(mathenvt *menv, int32_t uplo, double *result, int32_t n, double *A,
                    int32_t lda, int32_t *status);
void mathenv_mineig_alt(mathenvt *menv, int32_t uplo, double *result, int32_t n, double *A,
                        int32_t lda, int32_t *status);

// Serial dense kernels (mathenv_serial.cpp).
void mathenv_syr(mathenvt *menv, int32_t layout, int32_t uplo, int32_t n, double alpha,
                 const double *x, int32_t incx, double *A, int32_t lda);
void mathenv_potrf(mathenvt *menv, int32_t uplo, int32_t n, double *A, int32_t lda,
                   int32_t *status);
void mathenv_syrk(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t n,
                  int32_t k, double alpha, const double *A, int32_t lda, double beta, double *C,
                  int32_t ldc, int32_t *status);
void mathenv_syrkrec(void *args);
void mathenv_syrktrap(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t n,
                      int32_t k, int32_t l, double alpha, const double *A, int32_t lda,
                      double beta, double *C, int32_t ldc, int32_t *status);
void mathenv_syr2k(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t n,
                   int32_t k, double alpha, const double *A, int32_t lda, const double *B,
                   int32_t ldb, double beta, double *C, int32_t ldc, int32_t *status);
void mathenv_trmm(mathenvt *menv, int32_t layout, int32_t side, int32_t uplo, int32_t trans,
                  int32_t diag, int32_t m, int32_t n, double alpha, const double *A, int32_t lda,
                  double *B, int32_t ldb, int32_t *status);
void mathenv_trsm(mathenvt *menv, int32_t layout, int32_t side, int32_t uplo, int32_t trans,
                  int32_t diag, int32_t m, int32_t n, double alpha, const double *A, int32_t lda,
                  double *B, int32_t ldb, int32_t *status);

// Parallel dense kernels (mathenv_parallel.cpp).
//
// A split whose operation has fewer than MATHENV_TASKWORK multiply-adds
// runs its tasks one after the other on the calling thread: the pieces, and
// so the result, are those of the parallel run, but no thread is woken for
// work of a few microseconds. The sparse Cholesky's dense forward-solve
// tasks, its backward updates and its product loading use the same switch.
constexpr double MATHENV_TASKWORK = 1048576.0;
// Whether an operation of work multiply-adds is worth other threads.
inline bool mathenv_spread(double work) { return work >= MATHENV_TASKWORK; }
// The switch of the matrix-matrix pieces (products, rank-k updates,
// triangular solves with many right-hand sides, the dense steps inside a
// supernode's factorization): their multiply-adds run several times faster
// than those of the sparse and matrix-vector loops, so a piece is worth
// waking threads only at MATHENV_BLOCKWORK of them. Below it the pieces run
// in order on the calling thread, the same pieces as in a parallel run.
constexpr double MATHENV_BLOCKWORK = 8388608.0;
inline bool mathenv_spreadblock(double work) { return work >= MATHENV_BLOCKWORK; }
// The halving of cotton_recursivefor over [first, last), with its pieces and
// depths, run through the context when parallel is non-zero and as the same
// tree on the calling thread otherwise.
int32_t mathenv_halve(cottont *cotton, int32_t parallel, int32_t depth, int32_t first, int32_t last,
                      int32_t grain,
                      void (*body)(int32_t depth, int32_t first, int32_t last, void *user),
                      void *user);
void mathenv_paxpy(mathenvt *menv, cottont *cotton, int32_t budget, int64_t n, double alpha,
                   const double *x, int64_t incx, double *y, int64_t incy);
double mathenv_pdot(mathenvt *menv, cottont *cotton, int32_t budget, int64_t n, const double *x,
                    int64_t incx, const double *y, int64_t incy);
void mathenv_pgemm(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout,
                   int32_t transa, int32_t transb, int32_t m, int32_t n, int32_t k, double alpha,
                   const double *A, int32_t lda, const double *B, int32_t ldb, double beta,
                   double *C, int32_t ldc, int32_t *status);
void mathenv_pgemmrec(void *args);
void mathenv_ppotrf(mathenvt *menv, cottont *cotton, int32_t budget, int32_t uplo, int32_t n,
                    double *A, int32_t lda, int32_t *status);
void mathenv_psyrk(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t uplo,
                   int32_t trans, int32_t n, int32_t k, double alpha, const double *A,
                   int32_t lda, double beta, double *C, int32_t ldc, int32_t *status);
void mathenv_psyrkrec(void *args);
void mathenv_psyrktrap(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout,
                       int32_t uplo, int32_t trans, int32_t n, int32_t k, int32_t l,
                       double alpha, const double *A, int32_t lda, double beta, double *C,
                       int32_t ldc, int32_t *status);
void mathenv_ptrmm(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t side,
                   int32_t uplo, int32_t trans, int32_t diag, int32_t m, int32_t n, double alpha,
                   const double *A, int32_t lda, double *B, int32_t ldb, int32_t *status);
void mathenv_ptrsm(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t side,
                   int32_t uplo, int32_t trans, int32_t diag, int32_t m, int32_t n, double alpha,
                   const double *A, int32_t lda, double *B, int32_t ldb, int32_t *status);

// Symmetric eigenvalue kernels (mathenv_eig.cpp).
void mathenv_syevd(mathenvt *menv, int32_t uplo, const double *A, double *V, double *w,
                   int32_t n, int32_t *status);
void mathenv_syevd_alt(mathenvt *menv, int32_t uplo, const double *A, double *V, double *w,
                       int32_t n, int32_t *status);
// 3x3 symmetric solver on the lower triangle of the column-major M; V may be
// null. 1 when the iteration converged within 20 steps, else 0.
int32_t mathenv_syev3(const double *M, double *V, double *w);
void mathenv_gesdd(mathenvt *menv, char jobz, int32_t m, int32_t n, double *A, int32_t lda,
                   double *S, double *U, int32_t ldu, double *VT, int32_t ldvt, int32_t *status);
int32_t mathenv_sytrd(mathenvt *menv, char uplo, int32_t n, double *A, int32_t lda, double *d,
                      double *e, double *tau);

// Trapezoidal kernels (mathenv_trap.cpp).
void mathenv_trapadd(mathenvt *menv, int32_t m, int32_t n, int32_t layouta, int32_t layoutb,
                     double alpha, const double *A, int32_t lda, double *B, int32_t ldb,
                     int32_t *status);
void mathenv_trapscatter(mathenvt *menv, int32_t m, int32_t n, int32_t layoutx, int32_t unused1,
                         int32_t unused2, int32_t layouty, const int32_t *idx, double alpha,
                         const double *X, int32_t ldx, double *Y, int32_t ldy, int32_t *status);

// Index-list kernels (mathenv_index.cpp).
void mathenv_axpyi(int32_t n, double alpha, const double *x, const int32_t *idx, double *y);
void mathenv_axpyi64(int64_t n, double alpha, const double *x, const int64_t *idx, double *y);
double mathenv_doti(int32_t n, const double *x, const int32_t *idx, const double *y);
double mathenv_doti64(int64_t n, const double *x, const int64_t *idx, const double *y);
double mathenv_dotii(int32_t n, const double *x, const double *y, const int32_t *idx);
double mathenv_amaxi(int32_t n, const double *x, const int32_t *idx);
double mathenv_asumi(int32_t n, const double *x, const int32_t *idx);
double mathenv_nrm2i(int32_t n, const double *x, const int32_t *idx);
double mathenv_nrm2i64(int64_t n, const double *x, const int64_t *idx);
double mathenv_sumsqi(int32_t n, const double *x, const int32_t *idx);
double mathenv_sumsqi64(int64_t n, const double *x, const int64_t *idx);
void mathenv_gthr(int32_t n, const void *y, void *x, const int32_t *idx);
void mathenv_gthr64(int64_t n, const void *y, void *x, const int64_t *idx);
void mathenv_gthrmove(int32_t n, void **y, void **x, const int32_t *idx);
void mathenv_scali(int32_t n, double alpha, double *x, const int32_t *idx);
void mathenv_sctr(int32_t n, const void *x, const int32_t *idx, void *y);
void mathenv_zeroidx(int32_t n, void *x, const int32_t *idx);

// Sparse matrix kernels (mathenv_sparse.cpp).
void mathenv_gthrcols(mathenvt *menv, int32_t m, int32_t mrow, int32_t rowmajor, int32_t n,
                      const int32_t *idx, int32_t trans, const double *A, int32_t lda, double *B,
                      int32_t ldb);
void mathenv_sptranspose(mathenvt *menv, int32_t targetcount, int32_t sourcecount,
                         const int32_t *len, const int64_t *start, const int32_t *idx,
                         const void *val, int32_t *counts, int64_t *tstart, int32_t *tidx,
                         void *tval);
void mathenv_spmv(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                  double alpha, const int32_t *len, const int64_t *start, const int32_t *idx,
                  const double *val, const double *x, double beta, double *y);
int32_t sparseblas_productplan(mathenvt *menv, cottont *cotton, int32_t parts, int32_t layout,
                               int32_t m, int32_t n, const int32_t *len, const int64_t *start,
                               const int32_t *idx, mathenv_spblas **handle);
int32_t mathenv_pspmv(mathenvt *menv, cottont *cotton, mathenv_spblas *handle, int32_t trans,
                      double alpha, const double *val, const double *x, double beta, double *y);
void mathenv_spblasfree(mathenvt *menv, mathenv_spblas **handle);

// The sparse-product handle: a row partition of a row-wise pattern.
struct mathenv_spblas {
  cottont *cotton;
  int32_t parts;   // largest number of parts wanted
  int32_t layout;  // 8: the stored vectors are rows; else columns
  int32_t m, n;
  const int32_t *len;
  const int64_t *start;
  const int32_t *idx;
  int64_t numparts;  // row-wise storage only
  int32_t *bounds;   // numparts + 1 row bounds; none for column-wise storage
};

// BLAS error handling (mathenv_blaserr.cpp): 1 when the BLAS or LAPACK
// reported an argument error on this thread since the last call, else 0;
// the report is consumed.
int32_t mathenv_blaserror();

// Translations of the environment's codes into the CBLAS enumerations.
int32_t mathenv_cblaslayout(int32_t layout);
int32_t mathenv_cblastrans(int32_t trans);
int32_t mathenv_cblasuplo(int32_t uplo);
// Triangular matrix kernels: 2 is unit, anything else non-unit.
int32_t mathenv_cblasdiag(int32_t diag);
inline char mathenv_lapackuplo(int32_t uplo) { return uplo == MATHENV_LOWER ? 'L' : 'U'; }

#endif
