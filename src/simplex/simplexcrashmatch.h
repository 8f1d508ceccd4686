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

// Maximum matching between the candidates at positions 0..C-1 and the rows
// at row-order positions 0..R-1 through stored entries of A (by columns).
// Unpaired candidates end at the back of the candidate region. Work: at
// least max(m + 1 + C, 4R) ints.
int32_t simplex_crash_matching(sysenvt *sys, const spmatt *a, int32_t R, int32_t *roworder,
                               int32_t *rowpos, int32_t C, int32_t *cand, int64_t iwlen,
                               int32_t *iwork);

#endif
