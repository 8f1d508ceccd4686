// Dense-column part of the interior-point factorization and the driver of
// the symbolic set-up. Dense A columns, dense low-rank columns and dense
// pairs stay out of the sparse Cholesky factor L of the normal matrix; they
// are grouped into connected components, each typed by its shape, and their
// G dense vectors v_j are handled through Y = L⁻¹V and the small dense
// Schur complement YᵀY.
//
// The record `ipfacnextgen2t` is made by the set-up once per factorization
// object and lives until the object is freed; the numeric factorization
// fills its value arrays. Result codes: 0 success, 1 out of space, 2 and 4
// mapped Cholesky failures; broken invariants are fatal.
#ifndef ZOLMA_HOMO_IPFACNEXTGEN2_H
#define ZOLMA_HOMO_IPFACNEXTGEN2_H

#include <cstdint>

#include "cpub/bigint.h"
#include "homo/ipfac.h"

struct spm32t;
struct spmatt;
struct mosmt;
struct mathenv_spblas;

// Component types.
enum : int32_t {
  IPFACNG2_EMPTYLOWRANK = 1,  // one low-rank column whose A columns are dense or empty
  IPFACNG2_LOWRANK = 2,       // dense A columns with one low-rank column
  IPFACNG2_PAIR = 3,          // dense A columns with one pair (two vectors)
  IPFACNG2_TWOLOWRANK = 5,    // dense A columns with two low-rank columns
  IPFACNG2_SINGLE = 6,        // one dense A column alone
  IPFACNG2_NODIAG = 7,        // no A column with a diagonal part
};

struct ipfacnextgen2t {
  int32_t ncomp;        // components e
  int32_t nitem;        // dense items a
  int32_t ncompcol;     // A columns of all components
  int32_t *type;        // per component
  int32_t *colcount;    // A columns of the component (dense or not)
  int32_t *itemcount;   // dense items of the component
  int32_t *dupcount;    // dense A columns with another head (single columns only)
  int32_t *densecount;  // dense A columns of the component
  int32_t *colstart;    // prefix sums of colcount
  int32_t *itemstart;   // prefix sums of itemcount
  int32_t *items;       // A columns j, low-rank n + k, pair vectors n + L + 2p (+1)
  int32_t *cols;        // per component: duplicates, other dense, then sparse columns
  double *itemval;      // per item, filled by the factorization
  int32_t *itemcolcnt;  // per item: (A columns not dense, A columns dense)
  int32_t *itemcolstart;
  int64_t nitemcol;     // total of the item column counts
  int32_t *itemcols;    // per item: its A columns, the sparse ones first
  double *itemcoef;     // per item column entry, filled by the factorization
  int32_t *storestart;  // per component: start of its numeric storage
  int64_t nstore;
  double *store;
  int32_t *posmap;      // global position -> dense item
  int32_t *posinv;      // dense item -> global position
  int32_t *colplace;    // per A column: its index among the component's items
  int32_t *dupstart;    // per component: its first duplicate
  int32_t ndup;
  int32_t *duphead;     // per duplicate: global position of its head
  double *dupratio;     // first value of the duplicate over that of its head
  double *dupwork1;
  double *dupwork2;
  int32_t m;
  int32_t nvec;         // dense vectors G = total + aa
  int32_t *vecorder;    // rank -> dense vector (position - sum2)
  int32_t *vecinv;
  int32_t *vecwork1;
  int32_t *vecwork2;
  int32_t sum2;         // duplicate single columns
  int32_t total;        // kept dense columns
  int32_t aa;           // low-rank vectors
  int32_t ab;           // empty low-rank columns
  double *keptval;      // sum2 + total values
  double *mixed;        // total x aa
  double *lowrank;      // aa x aa

  // Symbolic Schur complement of the dense vectors.
  spcholt *keptchol;    // the kept-column block, ordered and analysed dense
  int64_t vnnz;
  int64_t ynnz;
  int32_t *ycolcnt;     // Y by ranks: row positions, counts ascending
  int64_t *ycolstart;
  int32_t *ycolrows;
  int32_t *yrowcnt;     // Y by factor rows: ranks ascending
  int64_t *yrowstart;
  int32_t *yrowranks;
  double *yval;         // Y's values in the row-wise layout
  int32_t *plan1;       // solve plan of the normal factor
  int32_t *plan2;
  int32_t separate;     // 1: Y by separate solves after the factorization (G <= 3)
  int64_t *scatterstart;  // per factor row (m + 1), single-column vectors only
  int32_t *scatterslot;
  double *scatterval;
  int32_t route;          // 1: YᵀY from Y's rows by a product plan; 0: column route
  mathenv_spblas *prodplan;
  int32_t ncolumns;       // route 0: the distinct A columns of the sparse parts
  int32_t *columns;
  bigint work;
};

// ---- Driver and set-up (ipfacnextgen2.cpp) -----------------------------------------

int32_t ipfacnextgen2_symbolicsetup(ipfact *f, const int32_t *diag, const int32_t *exempt,
                                    const spm32t *W, const spm32t *P, const spm32t *Q, spmatt *A,
                                    const spmatt *At, mosmt *bara);
int32_t ipfacsetup_smalltree(int32_t nodes, int32_t height);
int32_t ipfacnextgen2_setup(ipfact *f, const int32_t *diag, const spm32t *W, const spm32t *P,
                            const spm32t *Q, const spmatt *A, const mosmt *bara,
                            const int32_t *adense, const int32_t *wdense, const int32_t *pdense);
void ipfacnextgen2_free(ipfact *f, ipfacnextgen2t **rec);
void ipfacnextgen2_freekeptchol(ipfact *f, ipfacnextgen2t *rec);

// ---- Components and the record (ipfacnextgen2_components.cpp) ----------------------

int32_t ipfac_duplicatecolumns(ipfact *f, const spmatt *A, int32_t count, const int32_t *list,
                               int32_t *dupmap);
int32_t ipfacnextgen2_components(ipfact *f, const int32_t *diag, const spm32t *W,
                                 const spm32t *P, const spm32t *Q, const spmatt *A,
                                 const int32_t *adense, const int32_t *wdense,
                                 const int32_t *pdense, const int32_t *dupmap);
int32_t ipfacnextgen2_allemptyordense(const spmatt *A, int32_t count, const int32_t *list,
                                      const int32_t *adense);

// ---- Symbolic Schur complement of the dense vectors (ipfacnextgen2_symbolic.cpp) ----

int32_t ipfacnextgen2_keptblocksetup(ipfact *f);
int32_t ipfacnextgen2_solvepattern(ipfact *f, const spmatt *A);
// 0, or 1 when the product set-up cannot be made.
int32_t ipfacnextgen2_productsetup(ipfact *f);

// ---- Numeric kernels (ipfacnextgen2_kernels.cpp) -----------------------------------

// Context of the YᵀY product, handed to the product set-up's callbacks.
struct ipfacnextgen2_prodctx {
  ipfact *f;
  sysenvt *env;
  mathenvt *menv;
  int32_t g;                 // dense vectors, the leading dimension of c
  const int32_t *remain;     // per column block: G - its start
  const int32_t *blocksize;  // per column block
  const int64_t *blockstart;
  const int32_t *identity;   // 0 .. G-1
  double *c;                 // G x G, cleared by the caller
};

// Context of the separate solves Y(:, i) = L⁻¹ V(:, i), one per rank.
struct ipfacnextgen2_solvectx {
  ipfact *f;
  const spmatt *A;
  const int32_t *ycnt;    // Y by ranks
  const int64_t *ystart;
  const int32_t *yrows;
  double *yval;           // Y's values in the column-wise layout
  int32_t *failed;        // per rank
};

int32_t ipfacnextgen2_assemblev(ipfact *f, const spmatt *A);
void ipfacnextgen2_solvebody(int32_t rank, void *ctx);
int32_t ipfacnextgen2_blockops(const ipfacnextgen2_prodctx *ctx, cottont *cotton, int32_t threads,
                               int32_t b, const int32_t *ops, int32_t layout,
                               const int32_t *ycnt, const int64_t *ystart, const int32_t *yranks,
                               const double *yval, int32_t flag);
// Operations on groups of dense rows; a set bit of signbits (one per Y row,
// none for all positive) makes the row enter with a minus sign.
int32_t ipfacnextgen2_denserowops(const ipfacnextgen2_prodctx *ctx, cottont *cotton,
                                  int32_t threads, int32_t unused, int32_t nops,
                                  const int64_t *opstart, const int32_t *opdata,
                                  const int32_t *signbits, const int32_t *ycnt,
                                  const int64_t *ystart, const int32_t *yranks,
                                  const double *yval);
int32_t ipfacnextgen2_gramupdate(const ipfacnextgen2_prodctx *ctx, cottont *cotton,
                                 int32_t threads, int32_t colmajor, int32_t nrow, int32_t ncol,
                                 int32_t ncol2, const int32_t *ranks, const double *values,
                                 int32_t ld);
int32_t ipfacnextgen2_gramupdatecb(const ipfacnextgen2_prodctx *ctx, cottont *cotton,
                                   int32_t threads, int32_t unused, int32_t colmajor,
                                   int32_t nrow, int32_t ncol, int32_t ncol2,
                                   const int32_t *ranks, const double *values, int32_t ld);
int32_t ipfacnextgen2_trapezoidupdate(const ipfacnextgen2_prodctx *ctx, cottont *cotton,
                                      int32_t threads, int32_t b, const int32_t *localmap,
                                      int32_t n, int32_t k, const int32_t *ranks,
                                      const double *values, int32_t ld);
// Dense-kernel status of the factor kernel: 0, 1 as they are, 3 as 4;
// anything else is the fatal error "mres: %d\n" at the given line.
int32_t ipfacnextgen2_mapmres(int32_t line, ipfact *f, int32_t status);
// The block, global and Gram functions of the product set-up's evaluation
// (user data: the product context).
int32_t ipfac_densecb_a(void *user, cottont *cotton, int32_t threads, int32_t k, int32_t n,
                        const int32_t *program, const int32_t *signbits, const int32_t *ycnt,
                        const int64_t *ystart, const int32_t *yranks, const double *yval,
                        int32_t nterms, int32_t termcount, const int32_t *triples,
                        const int32_t *count1, const int64_t *start1, const int32_t *rows1,
                        const double *values1, const int32_t *count2, const int64_t *start2,
                        const int32_t *rows2, const double *values2);
int32_t ipfac_densecb_b(void *user, cottont *cotton, int32_t threads, int32_t n, int32_t nglobal,
                        const int64_t *globalpos, const int32_t *program, const int32_t *signbits,
                        const int32_t *ycnt, const int64_t *ystart, const int32_t *yranks,
                        const double *yval);
// The Gram callback of the same evaluation: ipfacnextgen2_gramupdatecb.
int32_t ipfac_densecb_c(void *user, cottont *cotton, int32_t threads, int32_t unused,
                        int32_t colmajor, int32_t nrow, int32_t ncol, int32_t ncol2,
                        const int32_t *ranks, const double *values, int32_t ld);

#endif
