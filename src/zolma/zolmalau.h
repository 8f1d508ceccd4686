// Dense linear algebra of the C interface on caller arrays: the work of
// ZLM_axpy, ZLM_dot, ZLM_gemv, ZLM_gemm, ZLM_syrk, ZLM_potrf, ZLM_syevd and
// ZLM_syeig once the environment handle has been resolved to its math
// environment.
//
// Matrices are column-major with leading dimension equal to their row count.
// Transposition and triangle arguments are read as unsigned values (0 or 1).
// Each function checks its arguments in a fixed order (the first failing
// check decides), runs its kernels and returns a response code: argument
// errors 7010-7018, 1051 when memory runs out, 7001 for a matrix that is not
// positive definite, 7005 for any other numerical failure.
#ifndef ZOLMA_ZOLMA_ZOLMALAU_H
#define ZOLMA_ZOLMA_ZOLMALAU_H

#include <cstdint>

struct mathenvt;

// Response code of a kernel's failure-status word.
int32_t zolmalau_rescode(int32_t status);

int32_t zolmalau_axpy(mathenvt *menv, int32_t n, double alpha, const double *x, double *y);
int32_t zolmalau_dot(mathenvt *menv, int32_t n, const double *x, const double *y, double *xty);
int32_t zolmalau_gemv(mathenvt *menv, int32_t transa, int32_t m, int32_t n, double alpha,
                      const double *a, const double *x, double beta, double *y);
int32_t zolmalau_gemm(mathenvt *menv, int32_t transa, int32_t transb, int32_t m, int32_t n,
                      int32_t k, double alpha, const double *a, const double *b, double beta,
                      double *c);
int32_t zolmalau_syrk(mathenvt *menv, int32_t uplo, int32_t trans, int32_t n, int32_t k,
                      double alpha, const double *a, double beta, double *c);
// The triangle argument is checked by the caller, before the environment.
int32_t zolmalau_potrf(mathenvt *menv, int32_t uplo, int32_t n, double *a);
// Eigenvalues into w and eigenvectors over a; a keeps its values unless the
// decomposition succeeds.
int32_t zolmalau_syevd(mathenvt *menv, int32_t uplo, int32_t n, double *a, double *w);
// Eigenvalues into w; a is not changed.
int32_t zolmalau_syeig(mathenvt *menv, int32_t uplo, int32_t n, const double *a, double *w);

#endif
