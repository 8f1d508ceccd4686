// Semidefinite Schur complement of the interior-point factorization: every
// block j with scaling matrix W and data matrices A_0 … A_(b-1) adds
// S_j[k, l] = ⟨A_k, W A_l W⟩ between the constraint rows of its matrices to
// the normal matrix. The set-up fixes the computing order, the single-entry
// matrices, the union patterns of the pattern route, the chunks and the
// block lists (fields `bar` of the object); the numeric routines follow them
// at every factorization.
//
// Packed storage: lower triangle column by column, entry (r, c), r >= c, at
// c·n − c(c−1)/2 + (r − c); S_j by rows of its lower triangle, (k, l) at
// k(k+1)/2 + l. Results: 0 success, 1 out of memory.
#ifndef ZOLMA_HOMO_IPFACBARSCHUR_H
#define ZOLMA_HOMO_IPFACBARSCHUR_H

#include <cstdint>

#include "homo/ipfac.h"

struct mosmt;

int32_t ipfac_setupbarschur(ipfact *f, const mosmt *store);
int32_t ipfac_setupbarschurpattern(ipfact *f, const mosmt *store, const int32_t *h,
                                   const int64_t *u);
// S_j of block j from the packed scaling matrices (block j at wstart[j]),
// in the store's matrix order of the block, into out (b(b+1)/2 doubles).
int32_t ipfac_computebarschurblock(ipfact *f, const double *w, const int64_t *wstart,
                                   const mosmt *store, int32_t j, double *out);
// Adds S_j into the values of the normal-matrix Cholesky factor; 1 when its
// scratch cannot be had (nothing added).
int32_t ipfac_addbarschurblock(ipfact *f, const mosmt *store, int32_t j, const double *s);

// Shared record of the chunk loop of one block.
struct ipfac_barchunkrec {
  ipfact *f;
  const mosmt *store;
  int32_t block;
  const double *w;  // the block's full scaling matrix, column-major
  double *p;        // packed result in the store order of the matrices
  int32_t failed;
};
void ipfac_barschurchunkbody(int32_t c, void *rec);

// Shared record of the parallel loop over the blocks after the split.
struct ipfac_barblockrec {
  ipfact *f;
  const double *w;
  const int64_t *wstart;
  const mosmt *store;
  const int32_t *list;  // the blocks after the split
  const int64_t *offset;
  double *base;
  int32_t failed;
};
void ipfac_barschurblockbody(int32_t i, void *rec);

// The names the factor kernel's block loop goes by.
inline int32_t ipfac_sdpschurblock(ipfact *f, const double *w, const int64_t *wstart,
                                   const mosmt *store, int32_t j, double *out)
{
  return ipfac_computebarschurblock(f, w, wstart, store, j, out);
}
inline int32_t ipfac_sdpschuradd(ipfact *f, const mosmt *store, int32_t j, const double *s)
{
  return ipfac_addbarschurblock(f, store, j, s);
}
inline void ipfac_sdpschurtask(int32_t i, void *rec) { ipfac_barschurblockbody(i, rec); }

#endif
