// Factor operation and numeric factorization kernel of the factorization
// object.
#include "cpub/sysenv.h"
#include "homo/ipfacops.h"

int32_t ipfac_factor(ipfact *f, int32_t scaleback, const double *colscale, const spm32t *xcolmat,
                     const double *xcolweight, const spm32t *gcolmat1, const spm32t *gcolmat2,
                     void *reserved8, void *cbhandle, ipfac_scalefunc scalefunc,
                     ipfac_barfunc barfunc, double betatau, double reserved13, double scaltau,
                     const spmatt *Acol, const spmatt *Arow, void *reserved17,
                     const double *tauxdense, void *reserved19, int32_t tauxnnz,
                     const int32_t *tauxidx, const double *tauxval, const double *tauy,
                     int32_t rhsflag, double *rhsaux, int32_t rhsmode, double *rhsx,
                     double *rhsbarx, double *rhsy, double *rhstau, double *rhswork,
                     int64_t unused) {
  f->fin = ipfac_factorinputs{scaleback, colscale,  xcolmat,     xcolweight, gcolmat1, gcolmat2,
                              reserved8, cbhandle,  scalefunc,   barfunc,    betatau,  reserved13,
                              scaltau,   Acol,      Arow,        reserved17, tauxdense, reserved19,
                              tauxnnz,   tauxidx,   tauxval,     tauy};
  return ipfac_factorkernel(f, colscale, xcolmat, xcolweight, gcolmat1, gcolmat2, nullptr, Acol,
                            Arow, nullptr, rhsflag, rhsaux, rhsmode, rhsx, rhsbarx, rhsy, rhstau,
                            rhswork, unused);
}

// Not available yet: the numeric factorization answers out of space.
int32_t ipfac_factorkernel(ipfact *, const double *, const spm32t *, const double *,
                           const spm32t *, const spm32t *, const double *, const spmatt *,
                           const spmatt *, const mosmt *, int32_t, double *, int32_t, double *,
                           double *, double *, double *, double *, int64_t) {
  return 1;
}

// Not available yet.
int32_t ipfac_solve(ipfact *, const double *, int32_t, double *, double *, double *, double *,
                    double *, double *) {
  return 1;
}

// Not available yet.
int32_t ipfac_solvewithcallbacks(ipfact *, int32_t, const spmatt *, const spmatt *, const mosmt *,
                                 void *, ipfac_cbscalefunc, ipfac_cbbarfunc, int32_t, double **,
                                 double **, double **, double **, double **, double **, int64_t,
                                 void *, double *) {
  return 1;
}
