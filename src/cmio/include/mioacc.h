// Affine conic constraints for the mixed-integer search. The optimizer's
// problem holds rows, bounds and cones over variables; an affine conic
// constraint F x + g - b in D becomes, on a clone of the task:
// - for a linear domain D, one row per affine expression: F_k x with the
//   bounds b_k - g_k that D puts on it (free, fixed, lower or upper);
// - for a cone D, one free auxiliary y_k per affine expression with the
//   defining row F_k x - y_k = b_k - g_k, and a cone of D's kind over the
//   auxiliaries in order.
// Cones that no cone kind of a task holds (power cones of more than two
// weights, larger geometric mean cones, semidefinite domains) stay affine
// conic constraints of the clone, and the search treats them as before.
// So bound propagation, presolve, cuts and the relaxations on the simplex
// engine see every linear row, whichever form the task gave it. The
// search runs on the clone, and its outcome is carried back to the task.
#ifndef ZOLMA_CMIO_MIOACC_H
#define ZOLMA_CMIO_MIOACC_H

#include <cstdint>

#include "cmio/include/miosett.h"

struct zlmtaskt;

// The clone of the task with its affine conic constraints in rows and
// cones, in *out (owned by the caller, its log and progress forwarded to
// the task's), with the task's integer start solution extended by the
// auxiliaries' values. *out stays null when the task has no affine conic
// constraint that converts, or has semidefinite variables (whose terms
// the expressions may hold). A ZLMI_res_e.
int32_t ZLMI_acc_reformulate(zlmtaskt *task, zlmtaskt **out);

// Carries the search's outcome on the clone back to the task and judges
// the solution on the task's own rows and affine conic constraints; a
// result that the task's solution does not bear out becomes an unfinished
// one.
int32_t ZLMI_acc_takeback(zlmtaskt *task, zlmtaskt *reformed, const ZLMI_settings &s,
                          int32_t result);

#endif
