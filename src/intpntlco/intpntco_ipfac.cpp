// The normal-equation back end of a conic run on the interior-point
// factorization object: the factorization through its factor kernel (the
// diagonal, the low-rank columns with their weights, the column pairs and the
// semidefinite scaling W = G G' of the iteration) with the run's
// regularization, and the reduced solve through its solve with callbacks,
// which calls back into the scaling products of the method.
#include "homo/ipfacops.h"
#include "intpntlco/intpntco.h"
#include "intpntlco/intpntco_setup.h"

namespace {

int32_t ipfacfactor(intpntcot *st, intpntco_iter *sc, void *)
{
  ipfact *fac = st->fac;
  if (!fac) return -1;
  ipfac_putdouparam(fac, IPFAC_DPAR_RELTOL, 1e-14);
  ipfac_putdouparam(fac, IPFAC_DPAR_RELREG, 0.0);
  ipfac_putdouparam(fac, IPFAC_RTOL_ABSSREGU, st->regabs);
  return ipfac_factorkernel(fac, sc->nediag, st->lrcols, st->lrweight, st->pairp, st->pairq,
                            sc->sdpw, st->amat, nullptr, st->sdpcon, 0, nullptr, 0, nullptr,
                            nullptr, nullptr, nullptr, nullptr, 0);
}

void scalecb(void *handle, int32_t a, int32_t b, int32_t count, double **vectors) {
  intpntco_mulscaling_cb(handle, a, b, count, vectors);
}

void barcb(void *handle, int32_t mode, int32_t count, double **vectors, int64_t workpos,
           void *workaux, double *workbuf) {
  const intpntco_work *w = static_cast<const intpntco_work *>(workaux);
  intpntco_sdpprod_cb(handle, mode, count, vectors, workpos, w ? w->size : 0, workbuf);
}

int32_t ipfacsolve(intpntcot *st, intpntco_cbcontext *ctx, const double *xin, const double *Xin,
                   const double *yin, double *xout, double *Xout, double *yout,
                   intpntco_work *w, void *) {
  if (!st->fac) return -1;
  double *xi = const_cast<double *>(xin), *Xi = const_cast<double *>(Xin);
  double *yi = const_cast<double *>(yin);
  return ipfac_solvewithcallbacks(st->fac, st->numthreads, st->amat, st->amat2, st->sdpcon, ctx,
                                  scalecb, barcb, 1, &xi, &Xi, &yi, &xout, &Xout, &yout, w->pos,
                                  w, w->buf);
}

const intpntco_backend kIpfacBackend{ipfacfactor, ipfacsolve};

}  // namespace

const intpntco_backend *intpntco_ipfacbackend() { return &kIpfacBackend; }
