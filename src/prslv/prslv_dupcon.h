// Duplicate constraints: groups of rows whose coefficients are
// proportional on all columns but their singleton columns. Within a group
// every row bounds the common activity t = v x (v the group's normalised
// vector); the pass proves primal infeasibility when the group's bounds on
// t cross, drops members whose bounds the others imply, substitutes out
// singleton columns whose bounds became implied, merges the two members
// that carry the tightest bounds into one, and then drops implied row
// bounds and relaxes implied bounds of the members' singleton columns.
// All changes go through the reductions of prlogred.h.
#ifndef ZOLMA_PRSLV_PRSLV_DUPCON_H
#define ZOLMA_PRSLV_PRSLV_DUPCON_H

#include <cstdint>

#include "prslv/prlog.h"

// "Checking for duplicate constraints". acolt (the matrix by rows) may come
// back with rows re-sorted by column. Answers 0 or the first nonzero code
// of a reduction (1 out of space, 36 reduction limit); a nonzero status of
// the statistics stops it with 0.
int32_t prslv_dupcon(const prslv_settings *settings, prslv *p, prslv_sol *sol, prslv_stats *stats,
                     prslv_work *work, spmatt *acolt, stkbuft *stk);

#endif
