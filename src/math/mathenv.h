// Math environment: the one door through which the numerical code reaches
// dense and sparse linear-algebra kernels. A mathenvt holds a table of kernel
// entry points, filled once at creation from one of two bindings chosen by the
// processor class of the owner's system environment, and never changed
// afterwards; any number of threads may call the kernels at once.
//
// Kernels report failures through a caller-owned 32-bit status word that they
// set only by compare-and-swap from 0 (the first failure wins); codes are the
// MATHENV_ERR_* values below. Bad codes or sizes that the kernels check are
// fatal assertions of the system environment.
#ifndef ZOLMA_MATH_MATHENV_H
#define ZOLMA_MATH_MATHENV_H

#include <cstdint>

struct sysenvt;
struct bufenv;
struct cottont;

// Matrix codes shared by every matrix kernel.
enum : int32_t {
  MATHENV_ROWMAJOR = 8,
  MATHENV_COLMAJOR = 16,
  MATHENV_TRANS = 128,
  MATHENV_NOTRANS = 256,
  MATHENV_LOWER = 512,
  MATHENV_UPPER = 1024,
  MATHENV_UNIT = 2,
  MATHENV_NONUNIT = 4,
  MATHENV_LEFT = 32,
  MATHENV_RIGHT = 64,
};

// Failure-status codes.
enum : int32_t {
  MATHENV_OK = 0,
  MATHENV_ERR_SPACE = 1,      // a work array was not available
  MATHENV_ERR_LAPACKARG = 2,  // LAPACK rejected an argument (info < 0)
  MATHENV_ERR_NOTPOSDEF = 3,  // Cholesky: a leading minor is not positive definite
  MATHENV_ERR_SVD = 4,        // the singular value decomposition did not converge
  MATHENV_ERR_EIG = 5,        // the symmetric eigenvalue routine failed
  MATHENV_ERR_BLAS = 7,       // the BLAS reported an argument error during the call
};

struct mathenvt;
struct mathenv_spblas;

// Argument record of mathenv_pgemm; the body of its tasks.
struct mathenv_gemmargs {
  mathenvt *menv;
  cottont *cotton;
  int32_t budget;
  int32_t layout, transa, transb;
  int32_t m, n, k;
  double alpha;
  const double *A;
  int32_t lda;
  const double *B;
  int32_t ldb;
  double beta;
  double *C;
  int32_t ldc;
  int32_t *status;
};

// Argument record of mathenv_psyrk (also read by mathenv_syrkrec, which
// ignores the first three fields).
struct mathenv_syrkargs {
  mathenvt *menv;
  cottont *cotton;
  int32_t budget;
  int32_t layout, uplo, trans;
  int32_t n, k;
  double alpha;
  const double *A;
  int32_t lda;
  double beta;
  double *C;
  int32_t ldc;
  int32_t *status;
};

// The kernel table, in slot order. Entries are documented with their
// implementations in mathenv_kernels.h.
struct mathenv_table {
  int32_t (*padld)(const mathenvt *menv, int32_t n);
  double *(*calloc)(mathenvt *menv, const char *file, int line, int64_t n);
  double *(*callocb)(mathenvt *menv, const char *file, int line, int64_t n);
  void *(*alloc)(mathenvt *menv, const char *file, int line, int64_t n);
  void (*freebuf)(mathenvt *menv, const char *file, int line, void **block);
  void (*slice)(mathenvt *menv, const char *file, int line, int64_t *position, int64_t length,
                double *buffer, int64_t n, double **result);
  void (*sliceb)(mathenvt *menv, const char *file, int line, int64_t *position, int64_t length,
                 double *buffer, int64_t n, double **result);
  void (*slice2d)(mathenvt *menv, const char *file, int line, int64_t *position, int64_t length,
                  double *buffer, int32_t rows, int32_t cols, double **result);
  void (*slice2db)(mathenvt *menv, const char *file, int line, int64_t *position, int64_t length,
                   double *buffer, int32_t rows, int32_t cols, double **result);
  void *empty0;
  void (*statusinit)(mathenvt *menv, int32_t flag, int32_t *status);
  int32_t (*statusget)(mathenvt *menv, int32_t *status);
  int32_t (*statustake)(mathenvt *menv, int32_t *status);
  int32_t (*statuspeek)(mathenvt *menv, int32_t *status);

  // Vector kernels.
  void (*scalcopy)(int32_t n, double alpha, const double *x, int32_t incx, double *y,
                   int32_t incy);
  void (*scalcopy64)(int64_t n, double alpha, const double *x, int64_t incx, double *y,
                     int64_t incy);
  void (*axpy)(int32_t n, double alpha, const double *x, int32_t incx, double *y, int32_t incy);
  void (*axpy64)(int64_t n, double alpha, const double *x, int64_t incx, double *y,
                 int64_t incy);
  void (*axpby)(int32_t n, double alpha, const double *x, int32_t incx, double beta, double *y,
                int32_t incy);
  void (*copy)(int32_t n, const void *x, int32_t incx, void *y, int32_t incy);
  void (*copy64)(int64_t n, const void *x, int64_t incx, void *y, int64_t incy);
  double (*dot)(int32_t n, const double *x, int32_t incx, const double *y, int32_t incy);
  double (*dot64)(int64_t n, const double *x, int64_t incx, const double *y, int64_t incy);
  void (*fill)(int64_t n, double alpha, double *x, int64_t incx);
  int32_t (*allfinite)(int64_t n, const double *x);
  double (*vecmax)(mathenvt *menv, int32_t n, const double *x, int32_t incx);
  double (*vecmin)(mathenvt *menv, int32_t n, const double *x, int32_t incx);
  double (*amax)(int32_t n, const double *x, int32_t incx);
  double (*amax64)(int64_t n, const double *x, int64_t incx);
  double (*asum)(int32_t n, const double *x, int32_t incx);
  double (*asum64)(int64_t n, const double *x, int64_t incx);
  double (*nrm2)(int32_t n, const double *x, int32_t incx);
  double (*nrm264)(int64_t n, const double *x, int64_t incx);
  void (*permute)(mathenvt *menv, int32_t n, void *x, const int32_t *perm, int32_t *status);
  void (*permute64)(mathenvt *menv, int64_t n, void *x, const int64_t *perm, int32_t *status);
  void (*scal)(int32_t n, double alpha, double *x, int32_t incx);
  void (*scal64)(int64_t n, double alpha, double *x, int64_t incx);
  int32_t (*sort)(mathenvt *menv, int32_t n, double *x);
  double (*sum)(int32_t n, const double *x, int32_t incx);
  double (*sum64)(int64_t n, const double *x, int64_t incx);
  double (*sumsq)(int32_t n, const double *x, int32_t incx);
  double (*sumsq64)(int64_t n, const double *x, int64_t incx);
  void (*swap)(int64_t i, int64_t j, void *x);
  void (*vdiv)(int32_t n, double *x, int32_t incx, const double *y, int32_t incy);
  void (*vmul)(int32_t n, double alpha, double *x, int32_t incx, const double *y, int32_t incy);
  void (*zero)(int64_t n, void *x, int64_t incx);
  int32_t (*iszero)(int64_t n, const double *x, int64_t incx);

  // Dense matrix kernels.
  void (*geadd)(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                double alpha, const double *A, int32_t lda, double *B, int32_t ldb);
  void (*gecopy)(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n,
                 const void *A, int32_t lda, void *B, int32_t ldb);
  void (*unpacklower)(mathenvt *menv, int32_t code, int32_t n, double alpha, const double *P,
                      double *A, int32_t lda);
  void (*gemv)(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n, double alpha,
               const double *A, int32_t lda, const double *x, int32_t incx, double beta,
               double *y, int32_t incy);
  void (*pgemv)(mathenvt *menv, cottont *cotton, int32_t threads, int32_t layout, int32_t trans,
                int32_t m, int32_t n, double alpha, const double *A, int32_t lda,
                const double *x, int32_t incx, double beta, double *y, int32_t incy,
                int32_t *status);
  void (*symv)(int32_t n, double alpha, const double *A, int32_t lda, const double *x,
               int32_t incx, double beta, double *y, int32_t incy);
  void (*syr)(mathenvt *menv, int32_t layout, int32_t uplo, int32_t n, double alpha,
              const double *x, int32_t incx, double *A, int32_t lda);
  void (*trsv)(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t diag,
               int32_t n, const double *A, int32_t lda, double *x, int32_t incx);
  void (*transpose)(mathenvt *menv, int32_t layout, int32_t m, int32_t n, const double *A,
                    int32_t lda, double *B, int32_t ldb);
  void (*gezero)(mathenvt *menv, int32_t m, int32_t n, double *A, int32_t lda);
  void *empty1;
  void (*gemm)(mathenvt *menv, int32_t layout, int32_t transa, int32_t transb, int32_t m,
               int32_t n, int32_t k, double alpha, const double *A, int32_t lda, const double *B,
               int32_t ldb, double beta, double *C, int32_t ldc, int32_t *status);
  void (*mineig)(mathenvt *menv, int32_t uplo, double *result, int32_t n, double *A, int32_t lda,
                 int32_t *status);
  void (*syevd)(mathenvt *menv, int32_t uplo, const double *A, double *V, double *w, int32_t n,
                int32_t *status);
  void (*gesdd)(mathenvt *menv, char jobz, int32_t m, int32_t n, double *A, int32_t lda,
                double *S, double *U, int32_t ldu, double *VT, int32_t ldvt, int32_t *status);
  void (*potrf)(mathenvt *menv, int32_t uplo, int32_t n, double *A, int32_t lda,
                int32_t *status);
  void (*syrk)(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t n, int32_t k,
               double alpha, const double *A, int32_t lda, double beta, double *C, int32_t ldc,
               int32_t *status);
  void (*syrkrec)(void *args);
  void (*syrktrap)(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t n,
                   int32_t k, int32_t l, double alpha, const double *A, int32_t lda, double beta,
                   double *C, int32_t ldc, int32_t *status);
  void (*syr2k)(mathenvt *menv, int32_t layout, int32_t uplo, int32_t trans, int32_t n, int32_t k,
                double alpha, const double *A, int32_t lda, const double *B, int32_t ldb,
                double beta, double *C, int32_t ldc, int32_t *status);
  void (*trmm)(mathenvt *menv, int32_t layout, int32_t side, int32_t uplo, int32_t trans,
               int32_t diag, int32_t m, int32_t n, double alpha, const double *A, int32_t lda,
               double *B, int32_t ldb, int32_t *status);
  void (*trsm)(mathenvt *menv, int32_t layout, int32_t side, int32_t uplo, int32_t trans,
               int32_t diag, int32_t m, int32_t n, double alpha, const double *A, int32_t lda,
               double *B, int32_t ldb, int32_t *status);

  // Parallel dense kernels.
  void (*paxpy)(mathenvt *menv, cottont *cotton, int32_t budget, int64_t n, double alpha,
                const double *x, int64_t incx, double *y, int64_t incy);
  double (*pdot)(mathenvt *menv, cottont *cotton, int32_t budget, int64_t n, const double *x,
                 int64_t incx, const double *y, int64_t incy);
  void (*pgemm)(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t transa,
                int32_t transb, int32_t m, int32_t n, int32_t k, double alpha, const double *A,
                int32_t lda, const double *B, int32_t ldb, double beta, double *C, int32_t ldc,
                int32_t *status);
  void (*pgemmrec)(void *args);
  void (*ppotrf)(mathenvt *menv, cottont *cotton, int32_t budget, int32_t uplo, int32_t n,
                 double *A, int32_t lda, int32_t *status);
  void (*psyrk)(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t uplo,
                int32_t trans, int32_t n, int32_t k, double alpha, const double *A, int32_t lda,
                double beta, double *C, int32_t ldc, int32_t *status);
  void (*psyrkrec)(void *args);
  void (*psyrktrap)(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout,
                    int32_t uplo, int32_t trans, int32_t n, int32_t k, int32_t l, double alpha,
                    const double *A, int32_t lda, double beta, double *C, int32_t ldc,
                    int32_t *status);
  void (*ptrmm)(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t side,
                int32_t uplo, int32_t trans, int32_t diag, int32_t m, int32_t n, double alpha,
                const double *A, int32_t lda, double *B, int32_t ldb, int32_t *status);
  void (*ptrsm)(mathenvt *menv, cottont *cotton, int32_t budget, int32_t layout, int32_t side,
                int32_t uplo, int32_t trans, int32_t diag, int32_t m, int32_t n, double alpha,
                const double *A, int32_t lda, double *B, int32_t ldb, int32_t *status);

  // Trapezoidal kernels.
  void (*trapadd)(mathenvt *menv, int32_t m, int32_t n, int32_t layouta, int32_t layoutb,
                  double alpha, const double *A, int32_t lda, double *B, int32_t ldb,
                  int32_t *status);
  void (*trapscatter)(mathenvt *menv, int32_t m, int32_t n, int32_t layoutx, int32_t unused1,
                      int32_t unused2, int32_t layouty, const int32_t *idx, double alpha,
                      const double *X, int32_t ldx, double *Y, int32_t ldy, int32_t *status);

  // Index-list kernels.
  void (*axpyi)(int32_t n, double alpha, const double *x, const int32_t *idx, double *y);
  void (*axpyi64)(int64_t n, double alpha, const double *x, const int64_t *idx, double *y);
  double (*doti)(int32_t n, const double *x, const int32_t *idx, const double *y);
  double (*doti64)(int64_t n, const double *x, const int64_t *idx, const double *y);
  double (*dotii)(int32_t n, const double *x, const double *y, const int32_t *idx);
  double (*amaxi)(int32_t n, const double *x, const int32_t *idx);
  double (*asumi)(int32_t n, const double *x, const int32_t *idx);
  double (*nrm2i)(int32_t n, const double *x, const int32_t *idx);
  double (*nrm2i64)(int64_t n, const double *x, const int64_t *idx);
  double (*sumsqi)(int32_t n, const double *x, const int32_t *idx);
  double (*sumsqi64)(int64_t n, const double *x, const int64_t *idx);
  void (*gthr)(int32_t n, const void *y, void *x, const int32_t *idx);
  void (*gthr64)(int64_t n, const void *y, void *x, const int64_t *idx);
  void (*gthrmove)(int32_t n, void **y, void **x, const int32_t *idx);
  void (*gthrcols)(mathenvt *menv, int32_t m, int32_t mrow, int32_t rowmajor, int32_t n,
                   const int32_t *idx, int32_t trans, const double *A, int32_t lda, double *B,
                   int32_t ldb);
  void (*scali)(int32_t n, double alpha, double *x, const int32_t *idx);
  void (*sctr)(int32_t n, const void *x, const int32_t *idx, void *y);
  void (*zeroidx)(int32_t n, void *x, const int32_t *idx);

  // Sparse matrix kernels.
  void (*sptranspose)(mathenvt *menv, int32_t targetcount, int32_t sourcecount,
                      const int32_t *len, const int64_t *start, const int32_t *idx,
                      const void *val, int32_t *counts, int64_t *tstart, int32_t *tidx,
                      void *tval);
  void (*spmv)(mathenvt *menv, int32_t layout, int32_t trans, int32_t m, int32_t n, double alpha,
               const int32_t *len, const int64_t *start, const int32_t *idx, const double *val,
               const double *x, double beta, double *y);
  int32_t (*productplan)(mathenvt *menv, cottont *cotton, int32_t parts, int32_t layout, int32_t m,
                         int32_t n, const int32_t *len, const int64_t *start, const int32_t *idx,
                         mathenv_spblas **handle);
  int32_t (*pspmv)(mathenvt *menv, cottont *cotton, mathenv_spblas *handle, int32_t trans,
                   double alpha, const double *val, const double *x, double beta, double *y);
  void (*spblasfree)(mathenvt *menv, mathenv_spblas **handle);
  int32_t (*sytrd)(mathenvt *menv, char uplo, int32_t n, double *A, int32_t lda, double *d,
                   double *e, double *tau);
  void (*summary)(mathenvt *menv, ...);

  // Scratch slices with the buffer before its end; y := a*x.
  void (*getslice)(mathenvt *menv, const char *file, int line, int64_t *position, double *buffer,
                   int64_t length, int64_t n, double **result);
  void (*scalecopy)(int32_t n, double alpha, const double *x, int32_t incx, double *y,
                    int32_t incy);
};

struct mathenvt {
  sysenvt *env;
  bufenv *buffers;       // owner's scratch allocator (64-byte aligned, not zero-filled)
  int32_t alignunit;     // 2: slices start on multiples of 16 bytes
  int32_t blocksize;     // 8: unit of the parallel kernels' splits
  mathenv_table k;       // the kernel table of the binding
};

// Creates the math environment of an environment or a task: none when the
// record cannot be allocated. The system environment must carry its
// processor record (fatal assertion otherwise).
mathenvt *mathenv_create(sysenvt *env, bufenv *buffers);
// Frees and nulls; a null pointer does nothing.
void mathenv_free(mathenvt **menv);

// n doubles, uninitialised, from the environment's allocator (none when
// memory is short); mathenv_dfree gives them back and nulls the pointer,
// a null one is left alone.
double *mathenv_dalloc(mathenvt *menv, const char *file, int line, int64_t n);
void mathenv_dfree(mathenvt *menv, const char *file, int line, double **a);

// 2^k, exact for |k| <= 1023; beyond that infinity, or 0 for negative k.
double mathenv_pow2(int32_t k);

// True when the math environment was bound to the alternative binding.
bool mathenv_isalternative(const mathenvt *menv);

// Sets the status word from 0 to code; a word already set keeps its value.
inline void mathenv_statusset(int32_t *status, int32_t code)
{
  int32_t expected = 0;
  __atomic_compare_exchange_n(status, &expected, code, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
}

#endif
