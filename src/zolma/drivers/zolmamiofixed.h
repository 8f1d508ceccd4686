// The fixed problem of an integer solution (ZLM_getfixedproblem,
// ZLM_tofixedproblem).
#ifndef ZOLMA_ZOLMA_ZOLMAMIOFIXED_H
#define ZOLMA_ZOLMA_ZOLMAMIOFIXED_H

#include <cstdint>

struct zlmtaskt;

// ZLM_RES_ERR_FIXING_NOT_POSSIBLE (reported with its reason) when the task
// has disjunctive constraints, legacy cones under a perturbing method,
// semidefinite variables or no integer variables.
int32_t zolmamiofixed_checktask(zlmtaskt *task);
// Fixes the integer variables of the task at their integer-solution values
// and perturbs the other bounds as ZLM_IPAR_FIXING_METHOD asks.
int32_t zolmamiofixed_fix(zlmtaskt *task);

#endif
