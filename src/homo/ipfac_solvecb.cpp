// Normal-equation solve with the caller's scaling and semidefinite
// functions (the conic interior point's solve). For one right-hand side
// (x_in, x̄_in, y_in) it computes
//
//   y = M⁻¹·(y_in + A·S₀₀(x_in) + Ā(B₀(x̄_in))),   x = S₀₁(Aᵀ·y) − x_in,
//   x̄ = B₁(Āᵀ·y) − x̄_in,
//
// with M = L̂·L̂ᵀ the factored normal matrix, S_ab the caller's scaling with
// the flags (a, b), B₀, B₁ its semidefinite operation before and after the
// Cholesky solves, and Ā the semidefinite constraint operator of bardata.
// There is no tau row and no refinement.
//
// Status: 0, 1 out of space, 2 a dense kernel failure, 4 a non-positive
// pivot. A count of right-hand sides other than 1 is a failed internal
// check.
#include <cstring>

#include "cpub/sysenv.h"
#include "homo/ipfacnumeric.h"
#include "math/mathenv.h"
#include "math/mosm.h"

namespace {

// An m-slice of the caller's work buffer from the offset on (moved up to the
// math environment's alignment), or scratch when no buffer is given.
double *workslice(ipfact *f, int64_t workpos, double *workbuf, double **owned, int32_t *failed) {
  if (workbuf) {
    double *s = nullptr;
    int64_t pos = workpos;
    f->mathenv->k.slice(f->mathenv, __FILE__, __LINE__, &pos, f->m, workbuf, f->m, &s);
    return s;
  }
  *owned = ipfac_vec(f, f->m, failed);
  return *owned;
}

}  // namespace

int32_t ipfac_solvewithcallbacks(ipfact *f, int32_t numthreads, const spmatt *Acol,
                                 const spmatt *Arow, const mosmt *bardata, void *handle,
                                 ipfac_cbscalefunc scalefn, ipfac_cbbarfunc barfn, int32_t nrhs,
                                 double **xin, double **xbarin, double **yin, double **xout,
                                 double **xbarout, double **yout, int64_t workpos, void *workaux,
                                 double *workbuf) {
  SYSENV_ASSERT(f->env, nrhs == 1);
  SYSENV_ASSERT(f->env, f->factored != 0);
  SYSENV_ASSERT(f->env, Acol || Arow);
  int64_t ticks = osutil_now();
  mathenvt *menv = f->mathenv;
  int32_t n = f->n, m = f->m;
  int32_t saved = f->numthreads;
  if (numthreads >= 1) f->numthreads = numthreads;
  double *x = xout[0], *y = yout[0];
  if (m > 0) std::memcpy(y, yin[0], sizeof(double) * static_cast<size_t>(m));
  if (n > 0) {
    std::memcpy(x, xin[0], sizeof(double) * static_cast<size_t>(n));
    scalefn(handle, 0, 0, 1, &x);
  }
  if (f->nbar > 0) {
    std::memcpy(xbarout[0], xbarin[0], sizeof(double) * static_cast<size_t>(f->nbarnz));
    barfn(handle, 0, 1, &xbarout[0], workpos, workaux, workbuf);
  }
  int32_t status = 0;
  if (n > 0) {
    systimert t122;
    ipfac_phasebegin(f, &t122);
    if (Arow)
      ipfac_mulvecs(f, Arow, 1, 1.0, &x, 1.0, &y);
    else
      status = ipfac_mulmatrix(f, Acol, nullptr, 1, 1.0, x, n, 1.0, y, m);
    ipfac_phaseend(f, 122, &t122, 2);
  }
  if (f->nbar > 0) mosm_mulx(bardata, 1.0, y, 1.0, xbarout[0]);
  double *owned = nullptr;
  int32_t failed = 0;
  double *s = status == 0 ? workslice(f, workpos, workbuf, &owned, &failed) : nullptr;
  if (status == 0) status = failed;
  if (status == 0) {
    systimert t130;
    ipfac_phasebegin(f, &t130);
    ipfac_topositions(f, y, s);
    status = ipfac_forward(f, s);
    ipfac_phaseend(f, 130, &t130, 2);
  }
  if (status == 0) {
    systimert t132;
    ipfac_phasebegin(f, &t132);
    status = ipfac_backward(f, s);
    ipfac_phaseend(f, 132, &t132, 2);
    ipfac_torows(f, s, y);
  }
  if (status == 0 && n > 0) {
    systimert t123;
    ipfac_phasebegin(f, &t123);
    ipfac_mulblock(f, Acol, 1, 1.0, y, m, 0.0, x, n);
    ipfac_phaseend(f, 123, &t123, 2);
    scalefn(handle, 0, 1, 1, &x);
    menv->k.axpy(n, -1.0, xin[0], 1, x, 1);
  }
  if (status == 0 && f->nbar > 0) {
    mosm_multy(bardata, 0.0, xbarout[0], 1.0, y);
    barfn(handle, 1, 1, &xbarout[0], workpos, workaux, workbuf);
    menv->k.axpy(static_cast<int32_t>(f->nbarnz), -1.0, xbarin[0], 1, xbarout[0], 1);
  }
  ipfac_vecfree(f, &owned);
  f->numthreads = saved;
  ipfac_ticksadd(f, 9, ticks);
  return status;
}
