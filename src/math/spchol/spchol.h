// Supernodal sparse Cholesky factorization P A P^T = L L^T of a sparse
// symmetric positive definite matrix, with up to maxnc dense border rows
// carried below the factor and an optional sparse block of extra columns
// forward-substituted along (W = L^-1 B).
//
// The object is a plain record with a table of operations; users call every
// operation through the table with the object as first argument. Calling
// order: create, settings, order (fill-reducing permutation and supernode
// partition), analyze (storage and schedule), then any number of
// (clearvalues or loadvalues, accumulating loads, factor or factorbordered,
// solves), then free.
//
// Status codes of the operations: 0 success, 1 memory could not be obtained,
// 3 a pivot was not acceptable (the matrix is not positive definite within
// the pivot rule), 4 a dense kernel of the math environment failed.
// Inconsistent arguments are fatal internal checks of the system environment.
//
// Factor storage: the columns are grouped into panels of w consecutive
// columns; a panel of r rows keeps its row list (its own w columns first,
// then the rows below in increasing order, then maxnc border entries n, n+1,
// ...) and its values row-major with leading dimension w: (r + nc) rows in
// use, room for r + maxnc, then w side slots.
#ifndef ZOLMA_MATH_SPCHOL_H
#define ZOLMA_MATH_SPCHOL_H

#include <cstdint>

#include "cpub/bigint.h"
#include "cpub/osutil.h"

struct sysenvt;
struct bufenv;
struct cottont;
struct mathenvt;
struct spcholt;
struct spchol_sched;

enum : int32_t {
  SPCHOL_OK = 0,
  SPCHOL_ERR_SPACE = 1,
  SPCHOL_ERR_PIVOT = 3,
  SPCHOL_ERR_KERNEL = 4,
};

enum : int32_t {
  SPCHOL_NUMIINF = 29,
  SPCHOL_NUMLIINF = 4,
  SPCHOL_NUMFLOP = 7,
  SPCHOL_NUMTINF = 55,
  SPCHOL_NUMPTINF = 61,
};

// Settings: integer 1 the profiling level, integer 2 the pivot mode (1 or 2);
// double 0 the relative pivot tolerance, 1 the absolute and 2 the relative
// regularization of a pivot.
enum : int32_t {
  SPCHOL_IPAR_PROFILE = 1,
  SPCHOL_IPAR_PIVOTMODE = 2,
  SPCHOL_DPAR_PIVOTTOL = 0,
  SPCHOL_DPAR_ABSREG = 1,
  SPCHOL_DPAR_RELREG = 2,
};

typedef int64_t (*spchol_ownerfunc)(void *owner, int32_t code, int64_t *result);

// The operation table, in slot order (slot 16 is never set).
struct spchol_ops {
  void (*putowner)(spcholt *chol, void *owner, spchol_ownerfunc callback);
  int32_t (*putintparam)(spcholt *chol, int32_t i, int32_t value);
  int32_t (*getintparam)(const spcholt *chol, int32_t i);
  int32_t (*putdouparam)(spcholt *chol, int32_t i, double value);
  double (*getdouparam)(const spcholt *chol, int32_t i);
  int32_t (*order)(spcholt *chol, cottont *cotton, int32_t method, int32_t maxwidth, int32_t n,
                   int32_t verbose, const int32_t *cnt, const int64_t *start,
                   const int32_t *rows, int32_t *perm, int32_t *npanels, int32_t *width,
                   int32_t *panelrows, int32_t *toend, int32_t *nblocks, int32_t *blockfirst,
                   int32_t *blockparent);
  int32_t (*analyze)(spcholt *chol, int32_t n, const int32_t *cnt, const int64_t *start,
                     const int32_t *rows, int32_t npanels, const int32_t *width,
                     const int32_t *panelrows, const int32_t *toend, int32_t nblocks,
                     const int32_t *blockfirst, const int32_t *blockparent);
  void (*clearvalues)(spcholt *chol);
  void (*getmaxpanelsize)(const spcholt *chol, int64_t *size);
  void (*getstructure)(const spcholt *chol, int32_t *n, int32_t *npanels, int32_t **width,
                       int32_t **panelrows, int32_t **colpanel, int64_t **rowoffset,
                       int32_t **rowidx, int64_t **valoffset, double **values);
  int32_t (*addpanel)(spcholt *chol, int32_t p, int32_t colmajor, double alpha, const double *B,
                      int32_t ldb);
  void (*addcolumn)(spcholt *chol, int32_t j, double *x);
  int32_t (*updatesuper)(spcholt *chol, cottont *cotton, int32_t threads, int32_t p,
                         const int32_t *map, double scale, int32_t colmajor, int32_t m,
                         int32_t k, const int32_t *rows, const double *V, int32_t ld);
  int32_t (*loadproduct)(spcholt *chol, cottont *cotton, int32_t threads, int32_t k, int32_t n,
                         const int32_t *program, const int32_t *signs, const int32_t *acnt,
                         const int64_t *astart, const int32_t *arows, const double *avals,
                         int32_t nterms, int32_t ntriples, const int32_t *triples,
                         const int32_t *cnt1, const int64_t *start1, const int32_t *rows1,
                         const double *vals1, const int32_t *cnt2, const int64_t *start2,
                         const int32_t *rows2, const double *vals2);
  int32_t (*adddense)(spcholt *chol, cottont *cotton, int32_t threads, double alpha,
                      int32_t mode, int32_t m, int32_t b, int32_t c, const int32_t *rows,
                      const double *V, int32_t ld);
  int32_t (*loadcolumns)(spcholt *chol, cottont *cotton, int32_t threads, int32_t n,
                         int32_t nglobal, const int64_t *globalpos, const int32_t *program,
                         const int32_t *signs, const int32_t *acnt, const int64_t *astart,
                         const int32_t *arows, const double *avals);
  void *unset16;
  int32_t (*reach)(spcholt *chol, int32_t k, const int32_t *cols, int64_t *flops,
                   int32_t *count, int32_t *list, int32_t *mark);
  int32_t (*loadvalues)(spcholt *chol, int32_t layout, const int32_t *cnt, const int64_t *start,
                        const int32_t *idx, const double *val);
  int32_t (*factor)(spcholt *chol, cottont *cotton, int32_t *numperturbed, double *perturbation);
  int32_t (*factorbordered)(spcholt *chol, cottont *cotton, int32_t *numperturbed,
                            double *perturbation, int32_t flag1, int32_t flag2, int32_t c,
                            const int32_t *bcnt, const int64_t *bstart, const int32_t *bidx,
                            double *bval, const bigint *bflops, const int32_t *patoffset,
                            const int32_t *patlist, int32_t dense, int32_t transposed,
                            int32_t nc, int32_t e, double *border, int32_t ld);
  bigint *(*getflopcounter)(spcholt *chol, int32_t i);
  int32_t (*getiinf)(const spcholt *chol, int32_t i);
  int64_t (*getliinf)(const spcholt *chol, int32_t i);
  systimert *(*gettinf)(spcholt *chol, int32_t i);
  int64_t (*gettinfcount)(const spcholt *chol, int32_t i);
  int64_t *(*getptinf)(spcholt *chol, int32_t i);
  int64_t (*getptinfcount)(const spcholt *chol, int32_t i);
  void (*unsupported)(spcholt *chol);
  int32_t (*solvel)(spcholt *chol, cottont *cotton, int32_t threads, double *x);
  int32_t (*solvelt)(spcholt *chol, cottont *cotton, int32_t threads, double *x);
  int32_t (*solveldense)(spcholt *chol, cottont *cotton, int32_t threads, int32_t lower,
                         int32_t transposed, int32_t m, double *B, int32_t ldb);
  int32_t (*solvelsparse)(spcholt *chol, int32_t count, const int32_t *list, double *x);
  int32_t (*solvespmat)(spcholt *chol, cottont *cotton, int32_t threads, int32_t flag,
                        int32_t unused, int32_t c, const int32_t *cnt, const int64_t *start,
                        const int32_t *idx, double *val);
  int32_t (*symbolicsolve)(spcholt *chol, int32_t flag, int32_t c, const int32_t *owncnt,
                           const int64_t *ownstart, const int32_t *ownidx, int32_t *cnt,
                           int32_t *coltotal, int64_t *start, int32_t *store, bigint *flops);
  int32_t (*solvestaircase)(spcholt *chol, int32_t flag, int32_t unused, int32_t c,
                            const int32_t *cnt, const int64_t *start, const int32_t *idx,
                            int32_t **patoffset, int32_t **patlist);
  int32_t (*solveb)(spcholt *chol, cottont *cotton, int32_t threads, int32_t flag, int32_t flag2,
                    int32_t c, const int32_t *cnt, const int64_t *start, const int32_t *idx,
                    double *val, const int32_t *patoffset, const int32_t *patlist);
  int32_t (*digest)(const spcholt *chol, int32_t *out);
  void (*print)(const spcholt *chol);
  int32_t (*writefactor)(spcholt *chol, int32_t dropzeros, int32_t binary, const char *path);
  void (*summary)(const spcholt *chol);
};

struct spcholt {
  sysenvt *env;
  bufenv *buf;   // scratch of every operation
  bufenv *buf2;  // handed on to the orderings
  mathenvt *menv;
  int32_t numthreads;
  int32_t capacity;
  int32_t maxnc;
  int32_t n;        // dimension of the analysed matrix (0 before)
  int32_t nc;       // border rows in use
  int32_t npanels;
  int32_t *width;      // per panel
  int32_t *rows;       // per panel, own columns included, border rows not
  int32_t *colpanel;   // per column
  int64_t *rowoffset;  // per panel, into rowidx
  int64_t *valoffset;  // per panel, into values
  int64_t rowcap;
  int64_t valcap;
  int32_t *rowidx;
  void *valblock;
  double *values;  // valblock advanced to the kernels' alignment
  spchol_sched *sched;
  void (*reset)(spcholt *chol);
  void *owner;
  spchol_ownerfunc ownerfunc;
  bigint flops[SPCHOL_NUMFLOP];
  int32_t iinf[SPCHOL_NUMIINF];
  int64_t liinf[SPCHOL_NUMLIINF];
  systimert tinf[SPCHOL_NUMTINF];
  int64_t tinfcount[SPCHOL_NUMTINF];
  int64_t ptinf[SPCHOL_NUMPTINF];
  int64_t ptinfcount[SPCHOL_NUMPTINF];
  int32_t ipar[3];
  double dpar[3];
  spchol_ops ops;
};

// ---- Object (spchol.cpp) ------------------------------------------------------------------

// The parallel-loop context is not kept. Status 0, or 1 with a null result
// when memory runs out (nothing is left allocated).
spcholt *spchol_create(sysenvt *env, cottont *cotton, bufenv *buf, bufenv *buf2, mathenvt *menv,
                       int32_t numthreads, int32_t capacity, int32_t maxnc, int32_t *status);
void spchol_free(spcholt **chol);
void spchol_reset(spcholt *chol);
void spchol_putowner(spcholt *chol, void *owner, spchol_ownerfunc callback);
int32_t spchol_putintparam(spcholt *chol, int32_t i, int32_t value);
int32_t spchol_getintparam(const spcholt *chol, int32_t i);
int32_t spchol_putdouparam(spcholt *chol, int32_t i, double value);
double spchol_getdouparam(const spcholt *chol, int32_t i);
void spchol_clearvalues(spcholt *chol);
void spchol_getmaxpanelsize(const spcholt *chol, int64_t *size);
void spchol_getstructure(const spcholt *chol, int32_t *n, int32_t *npanels, int32_t **width,
                         int32_t **panelrows, int32_t **colpanel, int64_t **rowoffset,
                         int32_t **rowidx, int64_t **valoffset, double **values);
// Columns reached from the k given columns in the elimination tree, in order
// of discovery; mark is an n-bit vector, clear on entry and on return. flops
// receives twice the entries of L in the reached columns.
int32_t spchol_reach(spcholt *chol, int32_t k, const int32_t *cols, int64_t *flops,
                     int32_t *count, int32_t *list, int32_t *mark);
[[noreturn]] void spchol_unsupported(spcholt *chol);

// ---- Ordering step (spchol_order.cpp) -----------------------------------------------------

// method 0/1: identity; 2/3: the caller's permutation; else the object's own
// fill-reducing ordering. The pattern is symmetric, column-wise, without
// need of sorting; diagonal entries are ignored; cnt null means dense.
// perm[k] is the caller's column placed at position k.
int32_t spchol_order(spcholt *chol, cottont *cotton, int32_t method, int32_t maxwidth, int32_t n,
                     int32_t verbose, const int32_t *cnt, const int64_t *start,
                     const int32_t *rows, int32_t *perm, int32_t *npanels, int32_t *width,
                     int32_t *panelrows, int32_t *toend, int32_t *nblocks, int32_t *blockfirst,
                     int32_t *blockparent);
// Relaxed supernodes of the elimination tree (parent, column counts below
// the diagonal) of the numbering perm: chains of at least 2 * factor columns
// become one supernode. Writes the new order (caller's columns), its
// elimination tree, and the supernode widths and rows.
int32_t spchol_supernodes(spcholt *chol, int32_t factor, int32_t n, const int32_t *perm,
                          const int32_t *colcount, const int32_t *parent, int32_t *newperm,
                          int32_t *newparent, int32_t *nsuper, int32_t *swidth, int32_t *srows);
// Sorts ascending every list that is not strictly increasing, by one bucket
// pass over all of them (entries are values in [0, n)).
int32_t spchol_sortcolumns(spcholt *chol, int32_t nlists, int32_t n, const int32_t *cnt,
                           const int64_t *start, int32_t *entries);

// ---- Symbolic analysis (spchol_analyze.cpp, spchol_pull.cpp, spchol_apts.cpp) ------------

int32_t spchol_analyze(spcholt *chol, int32_t n, const int32_t *cnt, const int64_t *start,
                       const int32_t *rows, int32_t npanels, const int32_t *width,
                       const int32_t *panelrows, const int32_t *toend, int32_t nblocks,
                       const int32_t *blockfirst, const int32_t *blockparent);
// Pull lists per target panel from the per-target source lists (first
// panels of the source supernodes); work holds at least 11 n entries.
int32_t spchol_buildpull(spcholt *chol, const int32_t *srccount, const int64_t *srcstart,
                         const int32_t *srclist, int64_t worksize, int32_t *work);
int32_t spchol_buildapts(spcholt *chol, int32_t a, int32_t n, int32_t *order,
                         const int32_t *parent, int32_t nsuper, const int32_t *swidth,
                         const int32_t *srows, int32_t *npanels, int32_t *width,
                         int32_t *panelrows, int32_t *toend, int32_t *nblocks,
                         int32_t *blockfirst, int32_t *blockparent);
void spchol_buildworkerlists(spcholt *chol, const double *subtreework, int32_t target,
                             int32_t *count, int32_t *liststart, int32_t *lists,
                             int64_t worksize, int32_t *work);
int32_t spchol_buildsolvemaps(spcholt *chol);

// ---- Loading values (spchol_load.cpp, spchol_loadprod.cpp) --------------------------------

// Column j of the input holds row j of the lower triangle of the permuted
// matrix (entries (j, i), i <= j); layout must be 0.
int32_t spchol_loadvalues(spcholt *chol, int32_t layout, const int32_t *cnt,
                          const int64_t *start, const int32_t *idx, const double *val);
void spchol_addcolumn(spcholt *chol, int32_t j, double *x);
int32_t spchol_addpanel(spcholt *chol, int32_t p, int32_t colmajor, double alpha,
                        const double *B, int32_t ldb);
int32_t spchol_updatesuper(spcholt *chol, cottont *cotton, int32_t threads, int32_t p,
                           const int32_t *map, double scale, int32_t colmajor, int32_t m,
                           int32_t k, const int32_t *rows, const double *V, int32_t ld);
int32_t spchol_adddense(spcholt *chol, cottont *cotton, int32_t threads, double alpha,
                        int32_t mode, int32_t m, int32_t b, int32_t c, const int32_t *rows,
                        const double *V, int32_t ld);
int32_t spchol_loadproduct(spcholt *chol, cottont *cotton, int32_t threads, int32_t k,
                           int32_t n, const int32_t *program, const int32_t *signs,
                           const int32_t *acnt, const int64_t *astart, const int32_t *arows,
                           const double *avals, int32_t nterms, int32_t ntriples,
                           const int32_t *triples, const int32_t *cnt1, const int64_t *start1,
                           const int32_t *rows1, const double *vals1, const int32_t *cnt2,
                           const int64_t *start2, const int32_t *rows2, const double *vals2);
int32_t spchol_loadcolumns(spcholt *chol, cottont *cotton, int32_t threads, int32_t n,
                           int32_t nglobal, const int64_t *globalpos, const int32_t *program,
                           const int32_t *signs, const int32_t *acnt, const int64_t *astart,
                           const int32_t *arows, const double *avals);

// ---- Numeric factorization (spchol_factor.cpp) --------------------------------------------

int32_t spchol_factor(spcholt *chol, cottont *cotton, int32_t *numperturbed,
                      double *perturbation);
int32_t spchol_factorbordered(spcholt *chol, cottont *cotton, int32_t *numperturbed,
                              double *perturbation, int32_t flag1, int32_t flag2, int32_t c,
                              const int32_t *bcnt, const int64_t *bstart, const int32_t *bidx,
                              double *bval, const bigint *bflops, const int32_t *patoffset,
                              const int32_t *patlist, int32_t dense, int32_t transposed,
                              int32_t nc, int32_t e, double *border, int32_t ld);

// ---- Solves (spchol_solve.cpp, spchol_spmat.cpp) ------------------------------------------

int32_t spchol_solvel(spcholt *chol, cottont *cotton, int32_t threads, double *x);
int32_t spchol_solvelt(spcholt *chol, cottont *cotton, int32_t threads, double *x);
int32_t spchol_solveldense(spcholt *chol, cottont *cotton, int32_t threads, int32_t lower,
                           int32_t transposed, int32_t m, double *B, int32_t ldb);
int32_t spchol_solvelsparse(spcholt *chol, int32_t count, const int32_t *list, double *x);
int32_t spchol_solvespmat(spcholt *chol, cottont *cotton, int32_t threads, int32_t flag,
                          int32_t unused, int32_t c, const int32_t *cnt, const int64_t *start,
                          const int32_t *idx, double *val);

// ---- Sparse extra columns (spchol_extra.cpp) ----------------------------------------------

// Count mode (start null): cnt receives each row's pattern size of W = L^-1 B
// and coltotal the rows of W holding each column. Fill mode: cnt holds the
// capacities of the count mode; start and store receive the patterns.
int32_t spchol_symbolicsolve(spcholt *chol, int32_t flag, int32_t c, const int32_t *owncnt,
                             const int64_t *ownstart, const int32_t *ownidx, int32_t *cnt,
                             int32_t *coltotal, int64_t *start, int32_t *store, bigint *flops);
// Pattern lists of the multi-column supernodes, allocated from the system
// environment (the caller frees both).
int32_t spchol_solvestaircase(spcholt *chol, int32_t flag, int32_t unused, int32_t c,
                              const int32_t *cnt, const int64_t *start, const int32_t *idx,
                              int32_t **patoffset, int32_t **patlist);
int32_t spchol_solveb(spcholt *chol, cottont *cotton, int32_t threads, int32_t flag,
                      int32_t flag2, int32_t c, const int32_t *cnt, const int64_t *start,
                      const int32_t *idx, double *val, const int32_t *patoffset,
                      const int32_t *patlist);
int32_t spchol_loadb(spcholt *chol, int32_t flag1, int32_t flag2, int32_t c, const int32_t *cnt,
                     const int64_t *start, const int32_t *idx, double *val,
                     const int32_t *patoffset, const int32_t *patlist);
int32_t spchol_unloadb(spcholt *chol, int32_t flag1, int32_t flag2, int32_t c,
                       const int32_t *cnt, const int64_t *start, const int32_t *idx, double *val,
                       const int32_t *patoffset, const int32_t *patlist);

// ---- Statistics, report and dumps (spchol_stat.cpp) ---------------------------------------

bigint *spchol_getflopcounter(spcholt *chol, int32_t i);
int32_t spchol_getiinf(const spcholt *chol, int32_t i);
int64_t spchol_getliinf(const spcholt *chol, int32_t i);
systimert *spchol_gettinf(spcholt *chol, int32_t i);
int64_t spchol_gettinfcount(const spcholt *chol, int32_t i);
int64_t *spchol_getptinf(spcholt *chol, int32_t i);
int64_t spchol_getptinfcount(const spcholt *chol, int32_t i);
// A timer of level l runs when l is below the profiling level.
void spchol_tinfstart(const spcholt *chol, int32_t level, systimert *start);
void spchol_tinfstop(spcholt *chol, int32_t level, int32_t i, const systimert *start);
char *spchol_ptinflabel(int32_t k, char *buffer);
// MD5 of the stored values; out receives digest bytes 0..14, one per entry.
int32_t spchol_digest(const spcholt *chol, int32_t *out);
void spchol_print(const spcholt *chol);
int32_t spchol_writefactor(spcholt *chol, int32_t dropzeros, int32_t binary, const char *path);
void spchol_summary(const spcholt *chol);

#endif
