// The basis object of the classic simplex: the basis heading (the variable at
// each basis position), its LU factorization, a copy of the basic structural
// columns as they were when the factorization was made, and pricing weights
// saved from a dual simplex run. Variables are numbered over logicals and
// structurals: k < m is the logical of constraint k, whose column is -e_k;
// m + j is structural j, column j of A.
//
// Also the factorization of a heading with the threshold LU, and 1-norm
// estimates of the basis and of its inverse.
#ifndef ZOLMA_SIMPLEX_BSIMPLEX_H
#define ZOLMA_SIMPLEX_BSIMPLEX_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;

struct bsimplext {
  sysenvt *sys;
  int32_t maxdim;  // positions the arrays and the LU can hold
  int32_t dim;     // valid heading entries; 0 forces a rebuild from keys
  int32_t *heading;
  int32_t colcap;  // capacity of colidx and colval
  int32_t *colbeg;
  int32_t *colidx;
  double *colval;
  lut *lu;
  int32_t haswgt;
  int32_t weightstate;  // 2: no weights initialized
  double *wgt;
};

// Result codes of the basis factorization.
enum {
  BSIMPLEX_OK = 0,
  BSIMPLEX_SPACE = 1,
  BSIMPLEX_STOPPED = 5,
  BSIMPLEX_SURPLUS = 20,
  BSIMPLEX_LUFAILED = 23,
  BSIMPLEX_SINGULAR = 26,
  BSIMPLEX_OVERFLOW = 34,
};

bsimplext *bsimplex_create(sysenvt *sys, const simplexparamt *settings, int32_t m);
void bsimplex_free(bsimplext **handle);
void bsimplex_clearweights(bsimplext *object);
void bsimplex_saveweights(bsimplext *object, int32_t state, int32_t m, const double *roww,
                          const double *colw);
int32_t bsimplex_restoreweights(sysenvt *sys, bsimplext *object, int32_t m, int32_t n,
                                double *roww, double *colw);
int32_t bsimplex_remap(bsimplext *object, int32_t m, int32_t oldn, int32_t newn,
                       const int32_t *conmap, const int32_t *varmap);
// What a factorization of a heading takes: luverify 0 no check, 1 check only,
// 2 or more check and refactor; demote turns surplus basic keys into
// superbasic; newmaxdim is the capacity the object grows to when m exceeds
// it. The status keys skc (m) and skx (n) are read, and demoted in place.
// iwork holds isz >= m + n integers, dwork dsz >= m doubles.
struct bsimplex_factorin {
  int32_t deblev = 0;
  int32_t lustats = 0;
  int32_t luverify = 0;
  int32_t demote = 0;
  int32_t newmaxdim = 0;
  int32_t m = 0;
  int32_t n = 0;
  const spmatt *a = nullptr;
  int32_t *skc = nullptr;
  int32_t *skx = nullptr;
  int64_t isz = 0;
  int32_t *iwork = nullptr;
  int64_t dsz = 0;
  double *dwork = nullptr;
};

// Sets up the heading from the status keys (ZLM_SK_BAS basic) and makes sure
// that the LU factors it for A. bnumcon (the basic keys found), heading_out
// and lu_out may be null.
// Returns 0, 1 (memory), 20 (surplus basic keys), 23 (LU dimensions), 26
// (singular) or a code of simplex_lufactor.
int32_t bsimplex_factor_basis(bsimplext *object, const bsimplex_factorin *in, int32_t *bnumcon,
                              int32_t **heading_out, lut **lu_out);
int32_t bsimplex_savecolumns(int32_t deblev, bsimplext *object, int32_t m, const spmatt *a,
                             int32_t luisok);
void simplex_debug_verifybasis(const char *file, int line, sysenvt *sys, int32_t enabled,
                               int32_t m, int32_t n, const spmatt *a, int32_t *skc, int32_t *skx,
                               bsimplext *object);

// Factors the first m heading entries (the LU must have room for m rows and
// columns); empty work arrays are allocated here. Returns 0, 26 (rank below
// m), 1 (memory), 5 (stopped) or 23 (failed).
int32_t simplex_lufactor(sysenvt *sys, int32_t m, int32_t n, const spmatt *a,
                         const int32_t *heading, lut *lu, int32_t isz, int32_t *iwork,
                         int32_t dsz, double *dwork);
// After simplex_lufactor found the heading singular: the positions without a
// pivot take the logicals of the rows left over (colmap[p] is that row, m for
// a position that keeps its column), growing the LU while the fill needs
// room and factoring again. Returns 0 when the LU then holds a factor, else
// a non-zero code of the LU or of simplex_lufactor.
int32_t simplex_lufactor_fillsingular(sysenvt *sys, int32_t m, int32_t n, const spmatt *a,
                                      const int32_t *heading, lut *lu, int32_t *colmap);
void simplex_lu_colcounts(void *handle, int32_t *counts);
void simplex_lu_columns(void *handle, const int32_t *starts, int32_t *rows, double *values);
// 1 when isz or dsz is below the work of an m by m factorization.
int32_t simplex_luworkcheck(sysenvt *sys, int32_t m, int64_t isz, int64_t dsz,
                            int64_t *isz_needed, int64_t *dsz_needed);
int32_t bsimplex_debug_nonsingular(const char *file, int line, sysenvt *sys, int32_t enabled,
                                   int32_t m, int32_t n, const spmatt *a, const int32_t *skc,
                                   const int32_t *skx, lut *lu);

// 1-norm estimates: of B (at most five sign-vector rounds, logicals as -e_k)
// and of B⁻¹ through the factorization; work of 3m doubles. 0 or 34.
int32_t bsimplex_norm_estimates(sysenvt *sys, lut *lu, int32_t m, const int32_t *heading,
                                const spmatt *a, double *basisnorm, double *inversenorm,
                                int64_t worklen, double *work);
int32_t bsimplex_lu_condition(lut *lu, double *estimate, double *v, int64_t wsize, double *w);
int32_t bsimplex_basis_norm(sysenvt *sys, int32_t m, const spmatt *a, const int32_t *heading,
                            double *estimate, double *y, int64_t xlen, double *x);

#endif
