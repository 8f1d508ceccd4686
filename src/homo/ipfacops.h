// Numeric operations of the interior-point factorization object (`ipfact`):
// the factor operation and its kernel, the homogeneous normal-equation solve
// with iterative refinement, the solve with caller-supplied scaling and
// semidefinite functions, the products with the constraint matrix, the
// remaining profile accessors and the table of the eight operations.
//
// The homogeneous Newton system solved by the factor and solve operations,
// with D = F·Fᵀ the caller's scaling (applied through its scaling function),
// s = `scaltau`, β = `betatau`, c = `tauxdense`, g the sparse vector
// (`tauxidx`, `tauxval`) and h = `tauy`:
//
//   −D·x + Aᵀ·y + s·(g − c)·τ       = r_x
//    A·x        − s·h·τ             = r_y
//   −s·(c + g)ᵀ·x + s·hᵀ·y + (1 + s²β²)·τ = s·(r_τ + τ₂)
//
// The normal matrix A·D⁻¹·Aᵀ (with the low-rank columns, the column pairs and
// the semidefinite Schur terms that the set-up prepared) is factored once per
// iteration; dense columns chosen by the set-up are carried by a small dense
// Schur complement of the factor.
//
// Status codes of the operations: 0 success, 1 out of space, 2 a failure of
// the sparse Cholesky's dense kernels, 4 a non-positive pivot, or the stop
// value of the progress function. Broken invariants are fatal errors of the
// system environment.
#ifndef ZOLMA_HOMO_IPFACOPS_H
#define ZOLMA_HOMO_IPFACOPS_H

#include <cstdint>

#include "homo/ipfac.h"

struct spm32t;
struct spmatt;
struct mosmt;

// Caller scaling of the factor and solve operations (`ipfac_scalefunc`,
// ipfac.h): (handle, selector, direction, transposed, vector of n) applies
// in place F⁻¹ (direction 0) or F (direction 1), transposed when the third
// flag is set; selector 0 the current scaling set, 1 the regularized one.
// The semidefinite function of the factor operation is stored only.
// Functions of the solve with callbacks: scaling of the listed n-vectors by
// the flags (a, b), and the semidefinite operation on the listed packed
// vectors (mode 0 before, 1 after the Cholesky solves) with the caller's
// work triple.
typedef void (*ipfac_cbscalefunc)(void *handle, int32_t a, int32_t b, int32_t count,
                                  double **vectors);
typedef void (*ipfac_cbbarfunc)(void *handle, int32_t mode, int32_t count, double **vectors,
                                int64_t workpos, void *workaux, double *workbuf);

// The operation table (slot order: factor, solve, setup, factor kernel,
// solve with callbacks, mulvecs, mulmatrix, mulblock).
struct ipfac_optable {
  int32_t (*factor)(ipfact *, int32_t, const double *, const spm32t *, const double *,
                    const spm32t *, const spm32t *, void *, void *, ipfac_scalefunc,
                    ipfac_barfunc, double, double, double, const spmatt *, const spmatt *, void *,
                    const double *, void *, int32_t, const int32_t *, const double *,
                    const double *, int32_t, double *, int32_t, double *, double *, double *,
                    double *, double *, int64_t);
  int32_t (*solve)(ipfact *, const double *, int32_t, double *, double *, double *, double *,
                   double *, double *);
  int32_t (*setup)(ipfact *, const int32_t *, const int32_t *, const int32_t *, const spm32t *,
                   const spm32t *, const spm32t *, spmatt *, spmatt *, mosmt *, const mosmt *,
                   int32_t *);
  int32_t (*factorkernel)(ipfact *, const double *, const spm32t *, const double *,
                          const spm32t *, const spm32t *, const double *, const spmatt *,
                          const spmatt *, const mosmt *, int32_t, double *, int32_t, double *,
                          double *, double *, double *, double *, int64_t);
  int32_t (*solvewithcallbacks)(ipfact *, int32_t, const spmatt *, const spmatt *,
                                const mosmt *, void *, ipfac_cbscalefunc, ipfac_cbbarfunc,
                                int32_t, double **, double **, double **, double **, double **,
                                double **, int64_t, void *, double *);
  void (*mulvecs)(ipfact *, const spmatt *, int32_t, double, const double *const *, double,
                  double *const *);
  int32_t (*mulmatrix)(ipfact *, const spmatt *, const spmatt *, int32_t, double, const double *,
                       int64_t, double, double *, int64_t);
  void (*mulblock)(ipfact *, const spmatt *, int32_t, double, const double *, int64_t, double,
                   double *, int64_t);
};

// The table of an object (set at creation).
const ipfac_optable *ipfac_getoptable(const ipfact *fac);

// ---- Factor (ipfac_factor.cpp) --------------------------------------------------------

// Stores the iteration's data (arguments 2 to 23) in the object and runs the
// factor kernel with the nine trailing values: scaleback, colscale (n, the
// diagonal D⁻¹ of A·D⁻¹·Aᵀ), xcolmat and xcolweight (the low-rank columns
// and their signed weights), gcolmat1 and gcolmat2 (the column pairs),
// reserved, cbhandle, scalefunc, barfunc, betatau, reserved, scaltau, Acol,
// Arow, reserved, tauxdense (n), reserved, tauxnnz, tauxidx, tauxval, tauy
// (m); then rhsflag, rhsaux (τ₂ of the solve), rhsmode, rhsx, rhsbarx, rhsy,
// rhstau, rhswork (z of the solve, n) and an unread value. With rhsflag the
// right-hand side is solved in place as by ipfac_solve. Requires the set-up
// with keepscratch for the homogeneous system.
int32_t ipfac_factor(ipfact *fac, int32_t scaleback, const double *colscale,
                     const spm32t *xcolmat, const double *xcolweight, const spm32t *gcolmat1,
                     const spm32t *gcolmat2, void *reserved8, void *cbhandle,
                     ipfac_scalefunc scalefunc, ipfac_barfunc barfunc, double betatau,
                     double reserved13, double scaltau, const spmatt *Acol, const spmatt *Arow,
                     void *reserved17, const double *tauxdense, void *reserved19, int32_t tauxnnz,
                     const int32_t *tauxidx, const double *tauxval, const double *tauy,
                     int32_t rhsflag, double *rhsaux, int32_t rhsmode, double *rhsx,
                     double *rhsbarx, double *rhsy, double *rhstau, double *rhswork,
                     int64_t unused);

// The numeric factorization: assembly of the normal matrix (A·D·Aᵀ with the
// low-rank columns, the pairs and the semidefinite Schur terms of barscale
// and bardata), the sparse Cholesky factor, the dense-column Schur
// complement, and in homogeneous mode the tau columns and the tau pivot.
// Arow and bardata may be none (bardata is required with semidefinite
// blocks). Returns 0, 1, 2, 4 or the progress function's stop value.
int32_t ipfac_factorkernel(ipfact *fac, const double *colscale, const spm32t *xcolmat,
                           const double *xcolweight, const spm32t *gcolmat1,
                           const spm32t *gcolmat2, const double *barscale, const spmatt *Acol,
                           const spmatt *Arow, const mosmt *bardata, int32_t rhsflag,
                           double *rhsaux, int32_t rhsmode, double *rhsx, double *rhsbarx,
                           double *rhsy, double *rhstau, double *rhswork, int64_t unused);

// ---- Solves (ipfac_solve.cpp, ipfac_refine.cpp, ipfac_solvecb.cpp) -----------------------

// Homogeneous solve after a factorization: x (n), xbar (nbarnz, must be
// empty), y (m) and tau hold the right-hand side and receive the solution;
// *tau2 enters the tau row; z (n) receives −Aᵀy + scaltau·tau·tauxdense;
// mode is the copy-out flag. Refinement runs when integer setting 4 is
// positive; work (n, may be none) is scratch of the caller's that it may
// overwrite. Returns 0, 1, 2, 4 or a refinement status.
int32_t ipfac_solve(ipfact *fac, const double *tau2, int32_t mode, double *x, double *xbar,
                    double *y, double *tau, double *z, double *work);

// Normal-equation solve with the caller's functions for one right-hand side
// (nrhs must be 1), S_ab the scaling with the flags (a, b), B₀ and B₁ the
// semidefinite operation before and after the Cholesky solves, Ā the
// operator of bardata:
//   yout = M⁻¹·(yin + A·S₀₀(xin) + Ā(B₀(x̄in))),  xout = S₀₁(Aᵀ·yout) − xin,
//   x̄out = B₁(Āᵀ·yout) − x̄in.
// workbuf (may be none) lends an m-slice from workpos on. Returns 0, 1, 2
// or 4.
int32_t ipfac_solvewithcallbacks(ipfact *fac, int32_t numthreads, const spmatt *Acol,
                                 const spmatt *Arow, const mosmt *bardata, void *handle,
                                 ipfac_cbscalefunc scalefn, ipfac_cbbarfunc barfn, int32_t nrhs,
                                 double **xin, double **xbarin, double **yin, double **xout,
                                 double **xbarout, double **yout, int64_t workpos, void *workaux,
                                 double *workbuf);

// ---- Products (ipfac_products.cpp) ----------------------------------------------------

// y_i := beta·y_i + alpha·A·x_i for i < k, A given by rows.
void ipfac_mulvecs(ipfact *fac, const spmatt *Arow, int32_t k, double alpha,
                   const double *const *x, double beta, double *const *y);
// Y_i := beta·Y_i + alpha·A·X_i for the k columns of X (n × k, leading
// dimension ldx) and Y (m × k, ldy). Acol may be none. 0, or 1 when a
// scratch vector cannot be had (nothing computed).
int32_t ipfac_mulmatrix(ipfact *fac, const spmatt *Acol, const spmatt *Arow, int32_t k,
                        double alpha, const double *X, int64_t ldx, double beta, double *Y,
                        int64_t ldy);
// Y_i := beta·Y_i + alpha·Aᵀ·X_i for X (m × k) and Y (n × k).
void ipfac_mulblock(ipfact *fac, const spmatt *Acol, int32_t k, double alpha, const double *X,
                    int64_t ldx, double beta, double *Y, int64_t ldy);

// ---- Profile accessors (ipfac.cpp) ---------------------------------------------------

bigint *ipfac_getbigint(ipfact *fac, int32_t i);
systimert *ipfac_gettimerval(ipfact *fac, int32_t i);
int64_t ipfac_getatomiccount(const ipfact *fac, int32_t i);
int64_t ipfac_getatomicitem(const ipfact *fac, int32_t i);
bigint *ipfac_getbigints(ipfact *fac);
int32_t *ipfac_getcounts(ipfact *fac);
int64_t *ipfac_getlcounts(ipfact *fac);
// Square root of the tau pivot of the last factorization (not positive when
// the pivot was unusable).
double ipfac_gettaupivot(const ipfact *fac);

#endif
