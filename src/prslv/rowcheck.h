// Two feasibility tests of one constraint that the reductions run after they
// change its bounds: the activity-bound test of a row and the bound gap of a
// constraint singleton. Both repair a violation of at most the settings'
// tol_primal_perturbation by moving a bound (PERTURBCON) and report a larger
// one as primal infeasibility with a certificate in the kept solution.
// Answers 0 or the code of the reduction they recorded.
#ifndef ZOLMA_PRSLV_ROWCHECK_H
#define ZOLMA_PRSLV_ROWCHECK_H

#include <cstdint>

#include "prslv/prlog.h"

// Row i after its bounds changed: a ranged row whose bounds cross is made an
// equality at their midpoint; a row whose finite smallest activity exceeds
// its upper bound, or whose finite largest activity lies below its lower
// bound, by more than tolx is perturbed or certified infeasible. The
// activity bounds of the row are recomputed from acolt before the verdict.
// scale is the largest factor by which a move of i's bounds moves the bounds
// they were taken from (1 for i's own): a crossing is measured there.
int32_t prslv_row_check(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                        prslv_stats *stats, prslv_work *work, const spmatt *acolt, int32_t i,
                        double scale = 1.0);

// Constraint singleton i (its one active entry a in column j): when the
// bound it puts on x_j misses a bound of x_j by more than tolx but at most
// the perturbation tolerance, the constraint's bound is moved to close the
// gap.
int32_t prslv_singleton_row_relax(const prslv_settings *settings, prslv *p, prslv_sol *sol,
                                  prslv_stats *stats, prslv_work *work, int32_t i, int32_t j,
                                  double a);

#endif
