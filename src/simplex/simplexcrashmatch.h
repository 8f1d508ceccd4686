// Crash helpers that choose structural columns for a starting basis: a
// triangular set of pivots with magnitude tests, and a maximum matching of
// candidate columns to open rows. Both work positionally: on return the
// candidate at list position p is paired with the row at row-order position
// p for the first K (or M) positions.
#ifndef ZOLMA_SIMPLEX_SIMPLEXCRASHMATCH_H
#define ZOLMA_SIMPLEX_SIMPLEXCRASHMATCH_H

#include <cstdint>

struct sysenvt;
struct spmatt;
struct simplexstatt;

// Triangular crash: pivots candidates into the open rows (positions 0..r-1)
// as column singletons (dropping rows from the back when none is left), then
// as row singletons with a ratio test (pivot at least t2 times the column's
// largest open entry) and finally with the magnitude test |pivot| >= t1
// only. Row and column priorities (both or none; sums in 0..max(m, n)) order
// the pending singletons, smallest first; without them the latest pushed is
// taken first. Work: at least 3m + 3n + 2 max(m, n) + 1 ints, plus the
// queue (max(m, n) * 4 + 1) with priorities. Sets trmcode 1 when the queue
// record cannot be made.
int32_t simplex_crash_triangular(sysenvt *sys, simplexstatt *stat, const spmatt *a,
                                 const spmatt *at, int32_t m, int32_t n, int32_t r,
                                 int32_t *roworder, int32_t *rowpos, int32_t G, int32_t *cand,
                                 const int32_t *rowprio, const int32_t *colprio, double t1,
                                 double t2, int64_t iwlen, int32_t *iwork);

// Maximum matching between the candidates at positions 0..C-1 and the rows
// at row-order positions 0..R-1 through stored entries of A (by columns).
// Unpaired candidates end at the back of the candidate region. Work: at
// least max(m + 1 + C, 4R) ints.
int32_t simplex_crash_matching(sysenvt *sys, const spmatt *a, int32_t R, int32_t *roworder,
                               int32_t *rowpos, int32_t C, int32_t *cand, int64_t iwlen,
                               int32_t *iwork);

#endif
