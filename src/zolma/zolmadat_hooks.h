// Services of the task's other problem-data families that the dimension,
// bound, objective, cone and life-cycle code calls: the constraint matrix
// store (zolmaa), the affine expressions with their semidefinite part
// (zolmaafe), domains, affine conic and disjunctive constraints (their own
// headers), the three solutions (zolmasol) and the simplex states kept for
// hot starts.
//
// Each function here is the single place where one such service is reached.
#ifndef ZOLMA_ZOLMA_ZOLMADAT_HOOKS_H
#define ZOLMA_ZOLMA_ZOLMADAT_HOOKS_H

#include <cstdint>

struct zlmtaskt;

// The constraint matrix store, the affine expressions with their
// semidefinite part, domains, affine conic and disjunctive constraints.
#include "zolma/zolmaa.h"
#include "zolma/zolmaacc.h"
#include "zolma/zolmaafe.h"
#include "zolma/zolmadjc.h"
#include "zolma/zolmadomain.h"

// The three solutions (interior 0, basic 1, integer 2).
#include "zolma/zolmasol.h"

// The states kept with a task for hot starts: the basis object of the basis
// solves (zolmabas.cpp) and the simplex engine's state
// (drivers/zolmasimng_state.cpp).
void bsimplex_free(zlmtaskt *task);
void zolmasimng_freestate(zlmtaskt *task);

#endif
