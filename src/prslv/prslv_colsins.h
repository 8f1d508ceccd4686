// Singleton columns of one constraint. A constraint i and its singleton
// columns (variables whose one live entry is in i) form a small problem of
// their own: their dual information is the one dual y_i, their primal
// freedom the constraint's activity. In a fixed order: singleton columns
// that duplicate the constraint's activity, a constraint made only of
// singleton columns, bounds the constraint implies, duplicate singleton
// columns, a dual sweep over bounds on y_i (dominated columns and
// constraint bounds, dual infeasibility), free singleton columns
// substituted through an equality, and an equality doubleton that loses
// its singleton column. All changes go through the reductions of
// prlogred.h; answers 0, 1 out of space, or a reduction's code; a nonzero
// status of the statistics ends the work with 0.
#ifndef ZOLMA_PRSLV_PRSLV_COLSINS_H
#define ZOLMA_PRSLV_PRSLV_COLSINS_H

#include <cstdint>

#include "prslv/prlog.h"

// Gathers the singleton columns of row i (varok set) and runs the
// reductions.
int32_t prslv_check_row_colsins(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                prslv_stats *stats, prslv_work *work, const spmatt *acolt,
                                int32_t i, stkbuft *stk);
// The reductions over list[0 .. *n) with vals[j] the coefficient of each
// (dense over the columns); on return the list holds the listed columns
// that survived (none when the constraint left).
int32_t prslv_row_colsins(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t i,
                          int32_t *list, int32_t *n, double *vals, stkbuft *stk);
// The dual step for singleton column j (coefficient a) of row i. Provider
// indices: i the constraint itself, numcon + j column j, numcon + numvar
// none; providers and bounds are read and updated in place, changed is set
// when one changed.
int32_t prslv_colsin_dual(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                          prslv_stats *stats, prslv_work *work, const int32_t *conok,
                          const int32_t *varok, const int32_t *varnz, int32_t *lo_idx,
                          int32_t *up_idx, double *y_lo, double *y_up, double *a_lo, double *a_up,
                          int32_t *changed, int32_t i, int32_t j, double a);

#endif
