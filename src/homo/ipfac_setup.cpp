// Set-up frame of the factorization object: the progress calls around it,
// the per-row index of the semidefinite constraint store, the row patterns
// of the low-rank columns and of both pair halves, the symbolic set-up
// proper, and the chunks of A for the parallel products.
//
// Result: 0, 1 when memory runs out or a step fails, 2 or 4 from the
// Cholesky object, or the stop value of the progress function.
#include <algorithm>
#include <cstring>

#include "cpub/spm32.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "homo/ipfacblkschur.h"
#include "homo/ipfacnextgen2.h"
#include "homo/ipfacsetup.h"
#include "math/mathenv.h"
#include "math/mosm.h"

namespace {

// Per-row index of the store: row r's matrices with their block, first
// entry and entry count.
int32_t rowindex(ipfact *f, const mosmt *bara) {
  sysenvt *env = f->env;
  int32_t m = f->m;
  int64_t nmat = 0, nbarnz = 0;
  for (int32_t j = 0; j < f->nbar; ++j) {
    int64_t d = mosm_getdim(bara, j);
    nbarnz += d * (d + 1) / 2;
    nmat += mosm_getnummat(bara, j);
  }
  f->nbarnz = nbarnz;
  f->sdprowstart = SYSENV_ALLOC(env, m + 1, int64_t);
  f->sdprowcount = SYSENV_CALLOC(env, m + 1, int32_t);
  f->sdprowblock = SYSENV_ALLOC(env, nmat + 1, int32_t);
  f->sdprowpos = SYSENV_ALLOC(env, nmat + 1, int64_t);
  f->sdprownnz = SYSENV_ALLOC(env, nmat + 1, int64_t);
  if (!f->sdprowstart || !f->sdprowcount || !f->sdprowblock || !f->sdprowpos || !f->sdprownnz)
    return 1;
  mosm_byrow(bara, f->sdprowstart, f->sdprowcount, f->sdprowblock, f->sdprowpos, f->sdprownnz);
  return 0;
}

void freerowindex(ipfact *f) {
  SYSENV_FREE(f->env, f->sdprowstart);
  SYSENV_FREE(f->env, f->sdprowcount);
  SYSENV_FREE(f->env, f->sdprowblock);
  SYSENV_FREE(f->env, f->sdprowpos);
  SYSENV_FREE(f->env, f->sdprownnz);
  f->sdprowstart = nullptr;
  f->sdprowcount = nullptr;
  f->sdprowblock = nullptr;
  f->sdprowpos = f->sdprownnz = nullptr;
}

// Boundaries of numchunks chunks of about per entries over the vectors.
void chunkbounds(const spmatt *a, int32_t count, int32_t numchunks, int64_t per, int32_t *bound) {
  bound[0] = 0;
  int32_t c = 0;
  int64_t entries = 0;
  for (int32_t j = 0; j < count && c < numchunks; ++j) {
    entries += a->end[j] - a->begin[j];
    if (entries >= per) {
      bound[++c] = j + 1;
      entries = 0;
    }
  }
  for (int32_t k = c + 1; k <= numchunks; ++k) bound[k] = count;
  bound[numchunks] = count;
}

// Whether each of the count vectors of a lists its indices in strictly
// increasing order.
bool increasingrows(const spmatt *a, int32_t count)
{
  for (int32_t i = 0; i < count; ++i)
    for (int64_t e = a->begin[i] + 1; e < a->end[i]; ++e)
      if (a->index[e] <= a->index[e - 1]) return false;
  return true;
}

// What a set-up without dense columns needs later: copies of diag and
// exempt when dense columns were split off, no row order went to the caller
// (a second set-up changes it) and no semidefinite block exists (the store's
// matrices are kept in the first set-up's order). False when a copy cannot
// be made.
bool keepsetupinputs(ipfact *f, const int32_t *diag, const int32_t *exempt, const int32_t *permout)
{
  sysenvt *env = f->env;
  SYSENV_FREE(env, f->setupdiag);
  SYSENV_FREE(env, f->setupexempt);
  f->setupdiag = f->setupexempt = nullptr;
  f->sparsesetupable = 0;
  bool dense = false;
  for (int32_t j = 0; j < f->n && !dense; ++j) dense = f->adense[j] != 0;
  for (int32_t k = 0; k < f->ngroup1 && !dense; ++k) dense = f->wdense[k] != 0;
  for (int32_t p = 0; p < f->ngroup2 && !dense; ++p) dense = f->pdense[p] != 0;
  if (!dense || permout || f->nbar != 0 || f->m < 1) return true;
  if (diag) {
    f->setupdiag = SYSENV_ALLOC(env, f->n + 1, int32_t);
    if (!f->setupdiag) return false;
    std::memcpy(f->setupdiag, diag, sizeof(int32_t) * static_cast<size_t>(f->n));
  }
  if (exempt && f->ngroup1 > 0) {
    f->setupexempt = SYSENV_ALLOC(env, f->ngroup1, int32_t);
    if (!f->setupexempt) return false;
    std::memcpy(f->setupexempt, exempt, sizeof(int32_t) * static_cast<size_t>(f->ngroup1));
  }
  f->sparsesetupable = 1;
  return true;
}

}  // namespace

int32_t ipfac_sparsesetup(ipfact *f, const spm32t *W, const spm32t *P, const spm32t *Q,
                          const spmatt *A)
{
  if (!f->sparsesetupable) return 1;
  spmatt *At = nullptr;
  if (spmat_transpose(A, nullptr, 0, 0, &At) == 0) return 1;
  int32_t *diag = f->setupdiag, *exempt = f->setupexempt;
  f->setupdiag = f->setupexempt = nullptr;
  ipfac_freesetup(f);
  f->iparam[IPFAC_IPAR_DENSECOLS] = 0;
  // The set-up's progress phases belong to the first set-up only.
  ipfac_progressfunc func = f->progressfunc;
  f->progressfunc = nullptr;
  // The set-up puts A's column lists into the new elimination order; A is
  // the caller's, handed to the kernel as read-only data of the same run.
  int32_t result = ipfac_setup(f, diag, nullptr, exempt, W, P, Q, const_cast<spmatt *>(A), At,
                               nullptr, nullptr, nullptr);
  f->progressfunc = func;
  f->sparsesetupable = 0;
  SYSENV_FREE(f->env, diag);
  SYSENV_FREE(f->env, exempt);
  spmat_destroy(&At);
  return result;
}

int32_t ipfac_allocscratch(ipfact *f) {
  mathenvt *menv = f->mathenv;
  ipfac_freescratch(f);
  // The y side has four columns: the kernel's right-hand side, f, g and the
  // normal-equation solution of f + g. The x side has three, f, g and the
  // projection residual of f + g: the x part of the right-hand side is read
  // from the factorization's own copy of it and is not kept.
  f->scratchx = menv->k.calloc(menv, __FILE__, __LINE__, 3 * static_cast<int64_t>(f->n) + 1);
  f->scratchbar = menv->k.calloc(menv, __FILE__, __LINE__, 3 * f->nbarnz + 1);
  f->scratchy = menv->k.calloc(menv, __FILE__, __LINE__, 4 * static_cast<int64_t>(f->m) + 1);
  return f->scratchx && f->scratchbar && f->scratchy ? 0 : 1;
}

void ipfac_freescratch(ipfact *f) {
  mathenvt *menv = f->mathenv;
  for (double **p : {&f->scratchx, &f->scratchbar, &f->scratchy, &f->scratchdotx}) {
    void *b = *p;
    menv->k.freebuf(menv, __FILE__, __LINE__, &b);
    *p = nullptr;
  }
}

int32_t ipfac_chunks(ipfact *f, const spmatt *A, const spmatt *At) {
  int64_t per = std::max<int64_t>({f->m, f->n, 262144});
  int64_t nnz = spmat_nnz(A);
  int32_t numchunks = static_cast<int32_t>(std::max<int64_t>(1, (nnz + per - 1) / per));
  SYSENV_FREE(f->env, f->colchunks);
  SYSENV_FREE(f->env, f->rowchunks);
  f->colchunks = SYSENV_CALLOC(f->env, numchunks + 1, int32_t);
  f->rowchunks = SYSENV_CALLOC(f->env, numchunks + 1, int32_t);
  if (!f->colchunks || !f->rowchunks) return 1;
  f->numchunks = numchunks;
  chunkbounds(A, f->n, numchunks, per, f->colchunks);
  chunkbounds(At, f->m, numchunks, per, f->rowchunks);
  SYSENV_ASSERT(f->env, f->colchunks[numchunks] == f->n && f->rowchunks[numchunks] == f->m);
  f->orderedrows = increasingrows(At, f->m) ? At : nullptr;
  return 0;
}

int32_t ipfac_setup(ipfact *f, const int32_t *diag, const int32_t *, const int32_t *exempt,
                    const spm32t *W, const spm32t *P, const spm32t *Q, spmatt *A, spmatt *At,
                    mosmt *bara, const mosmt *, int32_t *permout) {
  systimert t58, t59;
  ipfac_phasebegin(f, &t58);
  int32_t result = ipfac_callprogress(f, 0);
  if (result == 0 && f->nbar >= 1 && rowindex(f, bara) != 0) result = 1;
  if (result == 0) {
    ipfac_phasebegin(f, &t59);
    if (ipfacsetup_setpatterns(f->env, f->m, f->ngroup1, W, A, &f->grp1) != 0 ||
        ipfacsetup_setpatterns(f->env, f->m, f->ngroup2, P, A, &f->grp2) != 0 ||
        ipfacsetup_setpatterns(f->env, f->m, f->ngroup2, Q, A, &f->grp3) != 0)
      result = 1;
    ipfac_phaseend(f, 59, &t59, 2);
    if (result == 0) result = ipfacnextgen2_symbolicsetup(f, diag, exempt, W, P, Q, A, At, bara);
    if (result == 0) result = ipfac_blkschur_setup(f);
  }
  freerowindex(f);
  if (result == 0 && permout && f->m > 0)
    std::memcpy(permout, f->perm, sizeof(int32_t) * static_cast<size_t>(f->m));
  if (result == 0 && f->keepscratch && ipfac_allocscratch(f) != 0) result = 1;
  if (result == 0 && ipfac_chunks(f, A, At) != 0) result = 1;
  if (result == 0 && !keepsetupinputs(f, diag, exempt, permout)) result = 1;
  ipfac_phaseend(f, 58, &t58, 2);
  if (!f->progressfunc) return result;
  int32_t stop = ipfac_callprogress(f, 1);
  return result != 0 ? result : stop;
}
