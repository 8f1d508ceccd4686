// Internal stages of the numeric side of the factorization object, shared
// by the factor kernel, the solves and the refinement (module-private).
//
// Vectors in "factor order" are indexed by elimination position i (row
// perm[i] of A). The forward and backward halves apply L̂⁻¹ and L̂⁻ᵀ of the
// normal matrix L̂·L̂ᵀ: the sparse Cholesky factor with the dense-column
// correction of `ipfac_densepart`. Statuses: 0, 1 out of space, 2 a dense
// kernel failure, 4 a non-positive pivot.
#ifndef ZOLMA_HOMO_IPFACNUMERIC_H
#define ZOLMA_HOMO_IPFACNUMERIC_H

#include <cstdint>

#include "homo/ipfacops.h"

// Sparse Cholesky status (0, 1, 3 pivot, 4 kernel) as the object's status
// (0, 1, 4, 2); anything else is the fatal error "sr: %d\n" (through
// ipfac_mapspcholresult).
int32_t ipfac_srcode(sysenvt *env, int32_t status);

// x := L̂⁻¹·x and x := L̂⁻ᵀ·x (factor order, m entries).
int32_t ipfac_forward(ipfact *fac, double *x);
int32_t ipfac_backward(ipfact *fac, double *x);

// x += Q·(T⁻¹·Qᵀx − Qᵀx) (transposed: T⁻ᵀ), the dense-column correction of
// one half of the factor (factor order).
void ipfac_densehalf(ipfact *fac, double *x, bool transposed);
// C ≈ RᵀR by a Cholesky factorization of the Gram matrix C of g vectors with
// diagonal pivoting on the residual relative to each vector's squared norm;
// vectors whose relative residual falls to 1e-13 are left out of the basis.
// c: g × g, lower triangle column-major, overwritten. r receives R (k × g,
// leading dimension g, a column per vector), rb R on the basis columns in
// pivot order (k × k upper, leading dimension g), basis the k basis vectors
// first; work 2·g doubles. Returns the rank k.
int32_t ipfac_densepivot(mathenvt *menv, int32_t g, double *c, double *r, double *rb,
                         int32_t *basis, double *work);
// The dense-column part of the last factorization redone by Gram-Schmidt of
// a dense Y = L⁻¹V (the route taken when the others cost about as much, or
// when the factors from YᵀY fail their check); 0, 1, 4 or the code of a
// failed solve.
int32_t ipfac_densegramschmidt(ipfact *fac, const spm32t *xcolmat, const spm32t *gcolmat1,
                               const spm32t *gcolmat2, const spmatt *Acol);
// The dense-column Schur complement of the factor just computed; 0, 1 or 4.
int32_t ipfac_densefactor(ipfact *fac, const double *colscale, const spm32t *xcolmat,
                          const double *xcolweight, const spm32t *gcolmat1,
                          const spm32t *gcolmat2, const spmatt *Acol);

// Homogeneous tau stages: the tau columns before the factorization, their
// forward solve with the pivot after it, and the solve of the kernel's own
// right-hand side.
int32_t ipfac_taucolumns(ipfact *fac, const spmatt *Acol, const spmatt *Arow, int32_t rhsflag,
                         const double *rhsx, const double *rhsy, double *xcopy);
int32_t ipfac_taupivot(ipfact *fac, int32_t rhsflag, double *ycopy);

// Tau component from the forward-transformed x (n) and the y part yrhs (m,
// row order) of the right-hand side before the elimination of x: tau in
// place.
void ipfac_solvetau(ipfact *fac, const double *x, const double *yrhs, const double *tau2,
                    double *tau);
// Back-substitution of the forward-transformed x, y, tau; z receives
// −Aᵀy + scaltau·tau·tauxdense. work, when given, is max(n, m) doubles of
// scratch; without it the back-substitution takes its own.
// dotx, when given, holds the extended unknowns of the block-Schur record's
// stage (the record's members then left the x elimination and take their
// values from it); null otherwise.
int32_t ipfac_backsolve(ipfact *fac, double *x, double *y, double *dotx, double *tau, double *z,
                        double *work);
// Copy-out of the solution into the caller's vectors.
void ipfac_finish(ipfact *fac, const double *xw, const double *barw, const double *yw,
                  double tauw, int32_t mode, double *x, double *xbar, double *y, double *tau);
// Iterative refinement of a solve (integer setting 4 steps at most). work
// (max(n, m) doubles) and xwork (n doubles), when given, are the caller's
// scratch that the refinement may overwrite; without them it takes its own.
int32_t ipfac_refine(ipfact *fac, const double *xrhs, const double *xbarrhs, const double *yrhs,
                     const double *taurhs, const double *tau2, double nrm0, double *x, double *xbar,
                     double *y, double *tau, double *z, double *work, double *xwork);
// The solve's stages after the forward half: x forward-transformed (n), y
// forward-solved in factor order (m), yrhs as for ipfac_solvetau; tau
// eliminated, then, when nrm is
// given, the norm of (x, y, dotx, tau) stored there, and everything
// back-substituted (y in row order on return); dotx and work as for
// ipfac_backsolve.
int32_t ipfac_solvestages(ipfact *fac, double *x, double *y, double *dotx, const double *yrhs,
                          double *tau, const double *tau2, double *z, double *nrm, double *work);

// The caller's scaling of the stored factor inputs applied to an n-vector
// (nothing when n is 0).
inline void ipfac_applyscaling(ipfact *fac, int32_t selector, int32_t direction,
                               int32_t transposed, double *v) {
  if (fac->n >= 1) fac->fin.scalefunc(fac->fin.cbhandle, selector, direction, transposed, v);
}

// y[i] := x[perm[i]] and y[perm[i]] := x[i] over the m rows.
void ipfac_torows(const ipfact *fac, const double *x, double *y);
void ipfac_topositions(const ipfact *fac, const double *x, double *y);

// Doubles of one piece of a long vector loop.
constexpr int64_t IPFAC_PIECE = int64_t{1} << 15;

// Runs piece k of a long vector loop of ipfac_forpieces.
void ipfac_runpieces(const ipfact *fac, int64_t n, void (*piece)(int64_t, int64_t, void *),
                     void *user);

// body(first, last) over [0, n): a long vector is cut into pieces that run
// on the object's parallel-loop context. Bodies compute every entry on its
// own, so the result is the same for any thread count.
template <class Body>
void ipfac_forpieces(const ipfact *fac, int64_t n, Body body)
{
  ipfac_runpieces(
      fac, n,
      [](int64_t first, int64_t last, void *user) { (*static_cast<Body *>(user))(first, last); },
      &body);
}

// dst := src over n doubles.
void ipfac_copy(const ipfact *fac, int64_t n, const double *src, double *dst);
// y := y + x and x := −x over n doubles (the same values as the BLAS
// update with α = 1 and scaling by −1, which round once or not at all).
void ipfac_addto(const ipfact *fac, int64_t n, const double *x, double *y);
void ipfac_negate(const ipfact *fac, int64_t n, double *x);
// y := y + α·x over n doubles, entry by entry as the math environment's
// parallel update does it (nothing for α = 0, a sum or a difference for
// α = ±1); x := 0.
void ipfac_axpy(const ipfact *fac, int64_t n, double alpha, const double *x, double *y);
void ipfac_zero(const ipfact *fac, int64_t n, double *x);

// Scratch of the first allocator; the frees accept none.
double *ipfac_vec(ipfact *fac, int64_t n, int32_t *failed);
void ipfac_vecfree(ipfact *fac, double **v);

#endif
