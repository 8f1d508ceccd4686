// The column pass "Check doubleton variables". A variable with exactly two
// live entries, in constraints G and J, can be solved from J and
// substituted into G; J and the variable then leave and G takes over J's
// other entries. The pass grows such substitutions into chains on scratch
// copies, commits each chain through the doubleton chain reduction, writes
// the roots' new rows into both copies of the matrix, and hands the touched
// columns to the partial duplicate-variable pass and the roots to the
// singleton-column check of a constraint.
#ifndef ZOLMA_PRSLV_PRSLV_COLPASS_H
#define ZOLMA_PRSLV_PRSLV_COLPASS_H

#include <cstdint>

#include "prslv/prlog.h"

// Answers 0 (also when doubleton_vars is 0 or the status became nonzero),
// or the first nonzero code of a reduction or of the passes it calls.
// stk may be none (the pass then makes its own scratch stack).
int32_t prslv_column_pass(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, spmatt *acolt, stkbuft *stk);

#endif
