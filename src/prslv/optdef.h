// The map from the answer of an optimizer's progress function (0 go on, 1
// time limit, 2 ticks limit, 3 user stop) to the internal stop code that the
// optimizers, presolve and the dependency check return. An answer outside
// 0..3 is an internal error (assertion).
#ifndef ZOLMA_PRSLV_OPTDEF_H
#define ZOLMA_PRSLV_OPTDEF_H

#include <cstdint>

struct sysenvt;

// Answers 0, 1, 2, 3 give the stop codes 0, 3, 4, 5.
int32_t optdef_mapcallbackret(sysenvt *env, int32_t answer);

#endif
