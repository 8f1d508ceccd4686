// General sparse LU of a rectangular m × n matrix by columns (left-looking,
// Gilbert–Peierls): each column is solved against the L built so far by a
// sparse triangular solve whose pattern a depth-first search finds, pivoted
// by threshold partial pivoting with row weights, and the search structure is
// shortened by symmetric pruning. The driver orders the columns (singleton
// passes, then the column ordering of the kernel), factors them while steering
// the pivots towards sparse rows, and completes the last rows row by row.
// The result is the rank, the pivot columns and a row order whose first rank
// positions are the pivot rows.
//
// Rows are renumbered into positions: after k pivots positions 0 … k−1 hold
// the pivot rows in pivot order and the rest the rows without a pivot. All
// row indices inside the stores are positions.
//
// Results of glu_factor: 0 done; 1 out of memory; 5 work limit reached.
// Misuse (bad tolerance number, positions out of range) is a fatal check
// naming src/math/glu_c_template.
#ifndef ZOLMA_MATH_GLU_H
#define ZOLMA_MATH_GLU_H

#include <cstdint>

#include "cpub/bufenv.h"

struct sysenvt;

enum { GLU_RES_OK = 0, GLU_RES_SPACE = 1, GLU_RES_NOTPROVIDED = 2, GLU_RES_WORKLIMIT = 5 };

struct glulink {
  int64_t prev, next;
};

struct glut {
  sysenvt *sys;
  void *aux;
  bufenv *scratch;
  bufenv *scratch2;
  double droptol;
  double tolabs;
  double tolrel;
  int32_t m;
  int64_t lcap, lused, lrused;
  int64_t ucap, uused;
  int64_t rpcap, pcap;
  int32_t *lcnt;
  int64_t *lbeg;
  int32_t *lind;
  double *lval;
  int32_t *lrcnt;
  int64_t *lrbeg;
  int32_t *lrind;
  double *lrval;
  int32_t *ucnt;
  int64_t *ubeg;
  int32_t *uind;
  double *uval;
  int32_t npiv;
  int32_t *rowat;
  int32_t *posof;
  int32_t *lcol;
  int64_t *lrowhead;
  glulink *llink;
  int64_t pused, rpused;
  int32_t *ppiv;
  int32_t *plen;
  int64_t *pbeg;
  int32_t *pind;
  int32_t *pcol;
  int64_t *prowhead;
  glulink *plink;
  int32_t *rpcnt;
  int64_t *rpbeg;
  int32_t *rpind;
  int32_t *lpiv;
  int32_t *wstack;
  int32_t *wcand;
  int32_t *wlist;
  int32_t *wtopo;
  double *wx;
  int32_t *wmark;
  int32_t *wbits;
  int64_t work;
};

glut *glu_create(sysenvt *sys, bufenv *scratch, bufenv *scratch2, void *aux, int32_t m,
                 int32_t cap);
void glu_free(glut **obj);
// which 1: absolute pivot tolerance; 2: relative threshold. Negative or NaN
// values are stored as 0.
void glu_puttol(glut *obj, int32_t which, double value);
int32_t glu_getpermrow(const glut *obj, int32_t pos);
// The L entries (column position, multiplier) of a non-pivotal position.
void glu_getlrow(const glut *obj, int32_t pos, int32_t *count, int32_t *cols, double *vals,
                 int64_t *work);
// x (by position) ← L⁻¹x over all entries of L.
void glu_solvel(const glut *obj, double *x, int64_t *work);
// mode 1: as glu_solvel; otherwise x ← Lp⁻ᵀx with the pivotal part of L.
void glu_solvelt(const glut *obj, int32_t mode, double *x, int64_t *work);
void glu_getpivlrow(const glut *obj, int32_t row, int32_t *count, int32_t *cols);
// yᵀ·Lp = vᵀ for v given as (pivotal position, value) pairs; y lands in x at
// the positions of outlist. stack and marks hold m entries (marks 0 on entry
// and on return). Mode 0 is the only one provided: any other gives
// GLU_RES_NOTPROVIDED with nothing done.
int32_t glu_solveltsparse(const glut *obj, int32_t mode, int32_t count, const int32_t *positions,
                          const double *values, int32_t *outcount, int32_t *outlist, double *x,
                          int32_t *stack, int32_t *marks, int64_t *work);
// Factors one column given as (row number, value) pairs; weights by row
// number rank the candidate pivot rows (smaller preferred). 0, or 1 when a
// store cannot grow (nothing of the column stored).
int32_t glu_factorcolumn(glut *obj, const int32_t *weights, int32_t count, const int32_t *rows,
                         const double *values, int32_t *found, int64_t *work);

int32_t glu_preorder(sysenvt *sys, bufenv *scratch, bufenv *scratch2, double tol1, double tol2,
                     int32_t m, int32_t n, const int32_t *ccnt, const int64_t *cbeg,
                     const int32_t *crow, const double *cval, const int32_t *rcnt,
                     const int64_t *rbeg, const int32_t *rcol, const double *rval,
                     int32_t *proposed, int32_t *order);
int32_t glu_factor(glut *obj, const int64_t *worklimit, int32_t n, const int32_t *ccnt,
                   const int64_t *cbeg, const int32_t *crow, const double *cval,
                   const int32_t *rcnt, const int64_t *rbeg, const int32_t *rcol,
                   const double *rval, int32_t *rank, int32_t *pivcols, double *value);

#endif
