// The bound improvement stage of presolve ("Improve"). Over private working
// copies of the variable bounds, the row activity ranges and bounds on the
// dual value of every row it finds what the other passes cannot see:
// variable bounds the rows already imply (relaxed), rows whose dual sign
// pins them to a bound, columns that the dual bounds fix or force,
// duplicate and free singleton columns, and primal or dual infeasibility
// (with a certificate in the caller's solution record). Every reduction is
// recorded through the reductions of prlogred.h.
//
// Answers 0 (also when the statistics' status became nonzero), 1 when a
// work array cannot be had, or the nonzero code of a reduction (36 at the
// reduction limit).
#ifndef ZOLMA_PRSLV_PRSLV_IMPROVE_H
#define ZOLMA_PRSLV_PRSLV_IMPROVE_H

#include <cstdint>

#include "prslv/prlog.h"

// relax_ranged: also relax bounds of ranged variables that one row implies
// (only without keep_primal and keep_dual). acolt is the row-wise copy of
// the matrix; stk is passed through.
int32_t prslv_improve_bounds(const prslv_settings *settings, int32_t relax_ranged, prslv *p,
                             prslv_sol *sol, prslv_stats *stats, prslv_work *work,
                             const spmatt *acolt, stkbuft *stk);

#endif
