// Column ordering for the general sparse LU: the columns of an m′ × n′
// kernel pattern are ordered for little fill of a left-looking LU, by a
// symmetric fill-reducing elimination of the bipartite row–column graph in
// which every row node is eliminated before any column node (the order of
// AᵀA without forming it). Unusually dense rows are left out first.
//
// Result: 0, or 1 when scratch memory or the symmetric ordering runs out of
// space. The scratch allocators must be given (scratch2 hands out zeroed
// blocks). Broken invariants are fatal checks naming src/order/colord.
#ifndef ZOLMA_ORDER_COLORD_H
#define ZOLMA_ORDER_COLORD_H

#include <cstdint>

#include "cpub/bufenv.h"

// order receives the n′ columns, each once, in factoring order; work an
// estimate of the effort.
int32_t colord_order(sysenvt *sys, bufenv *scratch, bufenv *scratch2, int32_t m, int32_t n,
                     const int32_t *ccnt, const int64_t *cbeg, const int32_t *crow,
                     const int32_t *rcnt, const int64_t *rbeg, const int32_t *rcol,
                     int32_t *order, int64_t *work);

#endif
