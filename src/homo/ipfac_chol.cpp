// The factorization object and its sparse Cholesky objects: release of the
// normal-matrix factor, of the kept-block factor and of the product set-ups,
// the progress relay of the Cholesky object to the object's progress
// function, and the numeric factorization (whole, of a range or of a list
// of supernodes) with its result codes.
//
// Result codes of the factorization: 0 success, 1 out of memory, 2 a dense
// kernel failed (not retried by the optimizer), 3 a pivot was not
// acceptable (retried with more regularization); any other code of the
// Cholesky object is the fatal error "spcholr: %d".
#include "cpub/sysenv.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacsetup.h"
#include "math/spaat.h"
#include "math/spchol/spchol.h"

void ipfac_freecholesky(ipfact *f) { spchol_free(&f->chol); }

void ipfac_freeproducts(ipfact *f) {
  spaat_free(&f->aatsetup);
  spaat_free(&f->ng2prod);
}

void ipfacnextgen2_freekeptchol(ipfact *, ipfacnextgen2t *r) { spchol_free(&r->keptchol); }

int32_t ipfac_spcholprogress(ipfact *f, int32_t index, int32_t *answer) {
  static const int32_t codes[11] = {2, 5, 6, 7, 8, 9, 10, 4, 11, 12, 13};
  SYSENV_ASSERT(f->env, index >= 0 && index <= 10);
  if (!f->progressfunc) return 0;
  int32_t stop = ipfac_callprogress(f, codes[index]);
  if (stop == 0) return 0;
  *answer = stop == 2 ? 2 : 5;
  return *answer;
}

int64_t ipfac_spcholowner(void *owner, int32_t code, int64_t *result) {
  int32_t answer = 0;
  int32_t r = ipfac_spcholprogress(static_cast<ipfact *>(owner), code, &answer);
  if (result) *result = answer;
  return r;
}

int32_t ipfac_mapspcholfactor(sysenvt *env, int32_t status) {
  switch (status) {
    case SPCHOL_OK:
      return 0;
    case SPCHOL_ERR_SPACE:
      return 1;
    case SPCHOL_ERR_PIVOT:
      return 3;
    case SPCHOL_ERR_KERNEL:
      return 2;
    default:
      sysenv_fatal(env, __FILE__, __LINE__, "spcholr: %d", status);
  }
}

int32_t ipfac_factorrange(ipfact *f, int32_t first, int32_t last, int32_t *numperturbed,
                          double *perturbation)
{
  return ipfac_mapspcholfactor(
      f->env, spchol_factorrange(f->chol, f->cotton, first, last, numperturbed, perturbation));
}

int32_t ipfac_factorall(ipfact *f, int32_t *numperturbed, double *perturbation) {
  return ipfac_mapspcholfactor(f->env,
                               spchol_factor(f->chol, f->cotton, numperturbed, perturbation));
}

int32_t ipfac_factorsupernodes(ipfact *f, int32_t count, const int32_t *list, int32_t *numperturbed,
                               double *perturbation)
{
  return ipfac_mapspcholfactor(
      f->env, spchol_factorsupernodes(f->chol, f->cotton, count, list, numperturbed, perturbation));
}
