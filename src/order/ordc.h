// Block triangular form of a square subpattern (a list of e rows and e
// columns of a larger sparse matrix) by maximum transversal and strongly
// connected components, with a deterministic work measure; and three small
// helpers: lookup of a name in a sorted array, the dual objective sum of a
// basic solution, and the scatter of basis-head values by head kind.
//
// The transversal and block routines are generic over the width of the
// column and row start arrays (int32 or int64), instantiated once each.
#ifndef ZOLMA_ORDER_ORDC_H
#define ZOLMA_ORDER_ORDC_H

#include <cstdint>

#include "order/ordsvc.h"

// Maximum transversal on positions: rows of rowlist[0..nrowlist) against
// columns of collist[0..k); on return the column at position t is matched
// with the row at position t for t < *matched; unmatched columns are moved
// to the end. Returns 0, or 1 when scratch memory is missing.
template <typename StartT>
int32_t ordc_maxtran(sysenvt *sys, bufenv *buf, int32_t m, const int32_t *colcnt,
                     const StartT *colstart, const int32_t *rowidx, int32_t nrowlist,
                     int32_t *rowlist, int32_t k, int32_t *collist, int32_t *matched,
                     int64_t *work);

// Block lower triangular form of the e x e subpattern: 0, 1 when memory
// ran out, 2 when the subpattern is structurally singular. buf2 must hand
// out zero-filled blocks (it gets them back zero-filled).
template <typename StartT>
int32_t ordc_btf(sysenvt *sys, bufenv *buf, bufenv *buf2, int32_t nrows, int32_t ncols,
                 const int32_t *colcnt, const StartT *colstart, const int32_t *rowidx,
                 const int32_t *rowcnt, const StartT *rowstart, const int32_t *colidx, int32_t e,
                 const int32_t *rowlist, const int32_t *collist, int32_t *nblocks,
                 int32_t *blockstart, int32_t *rowsout, int32_t *colsout, int64_t *work);

// Index of name in the sorted array names[0..n), or -1.
int32_t strarray_find(int32_t n, const char *const *names, const char *name);

// x plus the dual objective terms of the constraint and variable duals at
// their statuses (3 at lower, 4 at upper); bound kinds 0 lower, 1 upper,
// 2 fixed, 3 free, 4 ranged. Missing value arrays read as 0 (lower values,
// constraint values) and +inf (variable upper values).
double dualobj_sum(int32_t ncon, int32_t nvar, double x, const int32_t *conkind,
                   const double *conlo, const double *conup, const int32_t *varkind,
                   const double *varlo, const double *varup, const int32_t *constat,
                   const int32_t *varstat, const double *y, const double *s);

// values[i] goes to position heads[2i+1] of vec0 or vec1 by the kind
// heads[2i] (0 or 1); heads of other kinds are skipped.
void basis_scatter(int32_t count, const int32_t *heads, double *vec0, double *vec1,
                   const double *values);

#endif
