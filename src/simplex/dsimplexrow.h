// The pivot row of the classic dual simplex: acolt, the row-wise copy of the
// nonbasic structural columns; the backward solve for rho = B^-T e_r; and
// the pivot row alpha_j = rho' a_j, formed row-wise through acolt, dense
// once it fills 0.4 n columns, with the listed columns (whose presence in
// acolt disagrees with their status, simplexacoltlistt) by column products.
//
// acolt has one vector per row with the start and room of the transpose of
// A; rowlen[i] says how many of row i's places are filled. Random starting
// points draw from simplex_random over stat->seed. A result count of n
// means that the row is dense (valid in every column, markers unused).
#ifndef ZOLMA_SIMPLEX_DSIMPLEXROW_H
#define ZOLMA_SIMPLEX_DSIMPLEXROW_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct lut;
struct simplexparamt;
struct simplexstatt;

// Refills acolt and rowlen with the columns whose status is neither BS nor
// FX, visited cyclically from a random start in a random direction; resets
// stat->acolt_work. Returns the number of entries placed.
int64_t dsimplex_buildacolt(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                            int32_t n, const spmatt *a, spmatt *acolt, int32_t *rowlen,
                            const int32_t *skx);

// B^T y = rhs for the sparse right-hand side (count, values, list) into the
// sparse result (count, values, list, markers), dropping magnitudes up to
// 1e-18. The LU must be factored (internal check); a count of 0 or less
// gives an empty result. Returns 0.
int32_t dsimplex_btran(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t timing,
                       lut *lu, int32_t rhscount, double *rhs, const int32_t *rhslist,
                       int32_t *rescount, double *res, int32_t *reslist, int32_t *resmarks,
                       int32_t isize, int32_t *iwork, int32_t dsize, double *dwork);

// The entering column alpha_q = B^-1 a_q (a_q = -e_q for a logical q < m)
// by the two stages of the sparse forward solve. The right-hand side is
// built in the first vector (list, markers, values, count; empty on entry)
// and solved through L there. With onlyfirst that is the result (the
// dual push loop's spike), its markers cleared. Otherwise it is copied into
// the second vector (its values stay in the first, the markers of both are
// left clear) and solved through U into the result (list, count, values by
// position; the second vector's count is reset). The result's count goes to
// stat->work_ftran; the time to the slot's update-column timer.
void dsimplex_ftran(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                    int32_t n, const spmatt *a, int32_t *list, int32_t *marks, double *values,
                    int32_t *count, int32_t *list2, int32_t *marks2, double *values2,
                    int32_t *count2, int32_t *reslist, int32_t *rescount, double *res, int32_t q,
                    lut *lu, int32_t onlyfirst, int32_t isz, int32_t *iwork, int32_t dsz,
                    double *dwork);

// x = B^-1 b for b by row with its list and markers (1 exactly on the
// listed rows, count blen; zero beyond them): through both stages of the
// sparse forward solve when sparse is set, else by the dense solve. b and
// its markers come back zero; x (by position, zero on entry) gets its
// nonzeros listed in xlist. iwork holds 2m entries, dwork m. Returns the
// count of xlist.
int32_t dsimplex_solvecolumn(lut *lu, int32_t m, bool sparse, double *b, int32_t *blist,
                             int32_t blen, int32_t *bmarks, double *x, int32_t *xlist,
                             int32_t *iwork, double *dwork);

// alpha = rho' A over the columns of acolt and the listed columns, into the
// result (list, markers, values, count; empty on entry). Entries of rho up
// to 1e-20 in magnitude are passed over while the result is sparse; listed
// columns with status FX are passed over, the others get their column
// product (stored as 0, and not listed, when it is 1e-20 or less while the
// result is sparse). The work goes to stat->acolt_work.
void dsimplex_pivotrow(sysenvt *sys, const simplexparamt *par, simplexstatt *stat, int32_t m,
                       int32_t n, const spmatt *a, const spmatt *acolt, const int32_t *skx,
                       const int32_t *rowlen, const int32_t *rholist, const double *rho,
                       const int32_t *rhocount, int32_t *reslist, int32_t *resmarks, double *res,
                       int32_t *rescount, int32_t listcount, const int32_t *list);

// The basis change in the factorization: column r of the LU becomes item q
// (the logical -e_q for q < m, else column q - m of A), under an absolute
// pivot tolerance of at most 0.1 P for this update. spike (m values, zero
// on entry and on return) and spikelist (m + 1) hold the new column; iw and
// marks (iws each) and dw (dws) are the update's work areas. Returns the
// update's code.
int32_t dsimplex_replacecolumn(lut *lu, const spmatt *a, int32_t m, int32_t q, int32_t r, double P,
                               double *spike, int32_t *spikelist, int32_t iws, int32_t *iw,
                               int32_t *marks, int64_t dws, double *dw);

#endif
