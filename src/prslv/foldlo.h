// Folding of a linear problem in standard form (minimize cᵀx subject to
// A x = b, l ≤ x ≤ u) by its symmetry: the coarsest equitable partition of
// the rows and of the columns (for every row cell R and column cell C all
// rows of R have the same coefficient sum over C and all columns of C the
// same sum over R, values compared under a tolerance), the folded problem
// with one row per row cell and one column per column cell, and the lift of
// a folded solution back to the given rows and columns.
//
// The folded problem (cells headed by their smallest member j_C, r_R):
// right-hand side b[r_R], cost c[j_C], bounds |C|·l and |C|·u of j_C, and
// coefficient (Σ_{j∈C} a[r_R, j]) / |C|. Its column C carries the sum of
// the values of its members; unfolding gives each member x_C / |C|, the
// bound duals of C and y_i = y_R / |R|.
//
// Calling order: foldlo_create, the settings, every row, every column,
// foldlo_run; when folded the partition and the folded problem are
// readable, foldlo_dropdata keeps only what unfolding needs, foldlo_unfold
// lifts solutions; foldlo_free. Results: 0, or 1 out of memory (status 7).
// Calls outside that order are programming errors (assertions).
#ifndef ZOLMA_PRSLV_FOLDLO_H
#define ZOLMA_PRSLV_FOLDLO_H

#include <cstdint>

struct sysenvt;
struct mathenvt;
struct foldlot;

enum : int32_t {
  FOLDLO_IPAR_IGNORE_FACTOR_LIMIT = 0,
  FOLDLO_IPAR_SPLIT_IDENTICAL = 1,
  FOLDLO_IPAR_MIRROR_UPPER = 2,
  FOLDLO_IPAR_DISCARD = 3,
  FOLDLO_IPAR_ANALYZE = 4,
};

enum : int32_t {
  FOLDLO_DPAR_TOL_EQ = 0,
  FOLDLO_DPAR_FACTOR_LIMIT = 1,
  FOLDLO_DPAR_TOL_DROP = 2,
};

// Outcome of a folding (statistic and status).
enum : int32_t {
  FOLDLO_STATUS_NOT_INVOKED = 0,
  FOLDLO_STATUS_IN_PROGRESS = 1,
  FOLDLO_STATUS_TOO_SMALL = 2,
  FOLDLO_STATUS_TOO_MANY_UNIQUE = 3,
  FOLDLO_STATUS_OTHER = 4,
  FOLDLO_STATUS_FACTOR_TOO_BIG = 5,
  FOLDLO_STATUS_WORK_LIMIT = 6,
  FOLDLO_STATUS_ERROR = 7,
  FOLDLO_STATUS_APPLIED = 8,
};

// The text of a folding status ("Applied successfully", ...).
const char *foldlo_statustext(int32_t status);

foldlot *foldlo_create(sysenvt *sys, mathenvt *mathenv, int32_t maxrows, int32_t maxcols,
                       int64_t maxnz);
void foldlo_free(foldlot **f);
void foldlo_putintparam(foldlot *f, int32_t index, int32_t value);
void foldlo_putdouparam(foldlot *f, int32_t index, double value);
int32_t foldlo_addrow(foldlot *f, double b);
int32_t foldlo_addcol(foldlot *f, double c, int32_t nz, const int32_t *sub, const double *val,
                      double lower, double upper);
int32_t foldlo_run(foldlot *f, int32_t *folded);
int64_t foldlo_countfoldednz(foldlot *f);
void foldlo_dropdata(foldlot *f);

int32_t foldlo_getnumrows(const foldlot *f);
int32_t foldlo_getnumcols(const foldlot *f);
int32_t foldlo_getnumfoldedrows(const foldlot *f);
int32_t foldlo_getnumfoldedcols(const foldlot *f);
double foldlo_getfoldedrhs(const foldlot *f, int32_t r);
double foldlo_getfoldedcost(const foldlot *f, int32_t c);
double foldlo_getfoldedlower(const foldlot *f, int32_t c);
double foldlo_getfoldedupper(const foldlot *f, int32_t c);
double foldlo_getfoldedconstant(const foldlot *f);
// The folded column's entries (row cells and values); answers the count.
int32_t foldlo_getfoldedcol(foldlot *f, int32_t c, int32_t *sub, double *val);
// Copies the partitions (each output may be null).
int32_t foldlo_getpartition(const foldlot *f, int32_t *nrowcells, int32_t *rowcell,
                            int32_t *ncolcells, int32_t *colcell);
int32_t foldlo_unfold(const foldlot *f, int32_t solsta, const int32_t *frowsta,
                      const int32_t *fcolsta, const double *fx, const double *fy, const double *fsl,
                      const double *fsu, int32_t *solsta_out, int32_t *rowsta, int32_t *colsta,
                      double *x, double *y, double *sl, double *su);

int32_t foldlo_getintstat(const foldlot *f, int32_t index);
int64_t foldlo_getlintstat(const foldlot *f, int32_t index);
double foldlo_getdoustat(const foldlot *f, int32_t index);

#endif
