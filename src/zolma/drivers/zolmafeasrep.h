// The bound repair step of the primal repair.
#ifndef ZOLMA_ZOLMA_ZOLMAFEASREP_H
#define ZOLMA_ZOLMA_ZOLMAFEASREP_H

#include <cstdint>

struct zlmtaskt;

// Widens the bounds of the first m constraints of the task to their
// activities a (fixed constraints are fixed at a) and the saved variable
// bounds blx, bux with keys bkx to the values x (fixed variables are moved
// to x), logging each change under ZLM_IPAR_LOG_FEAS_REPAIR >= 2. Bound
// keys never change. The variable bounds are only updated in the arrays.
int32_t zolmafeasrep_repairbounds(zlmtaskt *task, int32_t m, int32_t n, const double *a,
                                  const double *x, const int32_t *bkx, double *blx, double *bux);

#endif
