// Set-up and assembly of the optimizer problem from the reformulated
// working record; only the module's sources include this header.
#ifndef ZOLMA_OPTIMIZE_CONIC_CONIC_BUILD_H
#define ZOLMA_OPTIMIZE_CONIC_CONIC_BUILD_H

#include <cstdint>

#include "optimize/conic/conic_internal.h"

// Kind of a member's F row for the set-up: 0 constant, 1 a single non-fixed
// variable not claimed by an earlier member (varmember[j] == sentinel),
// 2 anything else; value receives the constant part.
int32_t conic_classifymember(conict *rec, int64_t r, int32_t sentinel, const int32_t *varmember,
                             double *value);
void conic_getsinglevar(conict *rec, int64_t r, int32_t sentinel, const int32_t *varmember,
                        int32_t *var, double *coef);
// Stores the layout in op (cone order and counts, row, column and block
// numbering, member variables); memberlink (per member position its linking
// row, or the member count) and numlink go to the caller, which frees
// memberlink with sysenv_free. 0, or 1 when memory ran out.
int32_t conic_setupcones(conict *rec, conicoptprobt *op, int32_t *numlink, int32_t **memberlink);
int32_t conic_buildoptprob(conict *rec, conicoptprobt *op);

#endif
