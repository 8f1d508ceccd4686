// Support routines of the interior-point factorization: parallel-loop
// bodies of the scaled column values and of the sparse products with the
// constraint matrix, the values of the pair images, and the wrappers of the
// numeric factorization of the normal-matrix Cholesky object.
#ifndef ZOLMA_HOMO_IPFACSUPPORT_H
#define ZOLMA_HOMO_IPFACSUPPORT_H

#include <cstdint>

#include "homo/ipfac.h"

struct spmatt;
struct spm32t;

// Over the columns first <= j < last of A: out[outstart[j] + t] = √d_j ·
// value_t for the columns with select[j] >= 1.
struct ipfac_scalecolrec {
  const spmatt *A;
  const double *d;
  const int32_t *select;
  double *out;
  const int64_t *outstart;
};
void ipfac_scalecolumns(const ipfac_scalecolrec *rec, int32_t first, int32_t last);

// The load callbacks of the A·D·Aᵀ product: the block programs (a) and the
// global operations (b) of the product go to the value-loading operations
// of the Cholesky object; its status is mapped as by ipfac_mapspcholfactor
// (a failing dense kernel 2, an unknown status the fatal error "spcholr:
// %d").
struct ipfac_aatcbrec {
  sysenvt *env;
  spcholt *chol;
};
int32_t ipfac_aatcb_a(void *user, cottont *cotton, int32_t nthreads, int32_t k, int32_t n,
                      const int32_t *program, const int32_t *signbits, const int32_t *colcount,
                      const int64_t *colstart, const int32_t *rowidx, const double *values,
                      int32_t nterms, int32_t termcount, const int32_t *triples,
                      const int32_t *count1, const int64_t *start1, const int32_t *rows1,
                      const double *values1, const int32_t *count2, const int64_t *start2,
                      const int32_t *rows2, const double *values2);
int32_t ipfac_aatcb_b(void *user, cottont *cotton, int32_t nthreads, int32_t n, int32_t nglobal,
                      const int64_t *globalpos, const int32_t *program, const int32_t *signbits,
                      const int32_t *colcount, const int64_t *colstart, const int32_t *rowidx,
                      const double *values);

// The dense-update callback of the product: α·(V₁·V₁ᵀ − V₂·V₂ᵀ) over the
// ascending rows (V₁ the first c of the b columns of V) added into the
// factor by its dense loading operation, the status mapped as above.
int32_t ipfac_aatcb_c(void *user, cottont *cotton, int32_t nthreads, double alpha, int32_t mode,
                      int32_t m, int32_t b, int32_t c, const int32_t *rows, const double *V,
                      int32_t ld);

// Values of the images A·h_j of one pair half on the pattern rows of each
// pair: the pattern holds positions that rowmap turns into rows of A; dense
// A columns are skipped. work (m doubles) is zero on entry and on exit.
void ipfac_pairimagevalues(int32_t npairs, const spm32t *half, const spmatt *A,
                           const int32_t *adense, const int32_t *rowmap, const int32_t *patcnt,
                           const int64_t *patstart, const int32_t *patrows, double *out,
                           double *work);

// Bodies over chunks c of y ← β·y + α·M·x, M a vector store whose vectors
// are the rows of the product, chunk c = vectors bound[c] .. bound[c+1]-1.
// Input vector r lies at x + r·xstride, output vector r at y + r·ystride;
// the two- and three-vector bodies form the sums of all vectors in one pass
// over each row, the k-body one vector after the other.
struct ipfac_spmvrec {
  mathenvt *menv;
  const int32_t *bound;
  const int64_t *begin;
  const int64_t *end;
  const int32_t *idx;
  const double *val;
  double alpha;
  const double *x;
  double beta;
  double *y;
  int32_t k;
  int64_t xstride;
  int64_t ystride;
  // The parallel-loop context that a chunk with many entries splits its
  // rows on (none: every chunk runs whole).
  cottont *cotton;
};
void ipfac_spmvbody(int32_t c, void *rec);
void ipfac_spmv2body(int32_t c, void *rec);
void ipfac_spmv3body(int32_t c, void *rec);
void ipfac_spmvkbody(int32_t c, void *rec);

// Numeric factorization of the normal-matrix Cholesky object with its
// result mapped: 0 success, 1 out of memory, 2 a dense kernel failed, 3 a
// pivot was not acceptable; other codes are fatal ("spcholr: %d").
// perturbation, when given, receives one value per column of the factor
// (m doubles), not a single number.
int32_t ipfac_factorall(ipfact *f, int32_t *numperturbed, double *perturbation);
// The same for the supernodes [first, last) of the factor, or for count
// supernodes listed in increasing order, each after every earlier supernode
// that reaches it is factored (spchol_factorrange, spchol_factorsupernodes);
// perturbation then receives the values of the columns factored only.
int32_t ipfac_factorrange(ipfact *f, int32_t first, int32_t last, int32_t *numperturbed,
                          double *perturbation);
int32_t ipfac_factorsupernodes(ipfact *f, int32_t count, const int32_t *list, int32_t *numperturbed,
                               double *perturbation);
int32_t ipfac_mapspcholfactor(sysenvt *env, int32_t status);

#endif
