// The entries of the optimizers that the optimize dispatch hands a task to.
// Each takes the task with its parallel-loop context in place, writes the
// solutions it produces with their statuses, and returns a response code
// (termination codes included).
#ifndef ZOLMA_ZOLMA_ZOLMAOPT_DRIVERS_H
#define ZOLMA_ZOLMA_ZOLMAOPT_DRIVERS_H

#include <cstdint>

struct zlmtaskt;

// Conic problems: legacy cones, affine conic constraints, matrix variables.
int32_t zolmaco_optimize(zlmtaskt *task);
// Convex quadratic problems through their conic form.
int32_t zolmaqo_optimize(zlmtaskt *task);
// The simplex engine started from the task's basic solution.
int32_t zolmasimng_optimize(zlmtaskt *task);
// The legacy interior-point path for linear problems.
int32_t zolmaiplo_legacy_optimize(zlmtaskt *task);
// The linear optimizer: presolve, then the interior-point, simplex or
// concurrent optimizer.
int32_t lo_optimize(zlmtaskt *task);
// The mixed-integer optimizer.
int32_t ZLMI_miomain(zlmtaskt *task);

#endif
