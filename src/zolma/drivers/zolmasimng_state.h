// The simplex state a task keeps between optimizations and the hot start of
// a new engine task from it.
//
// The state itself (simngstatet) and its keeping and release are declared
// with the transformation record in zolmasimng_transform.h.
#ifndef ZOLMA_ZOLMA_ZOLMASIMNG_STATE_H
#define ZOLMA_ZOLMA_ZOLMASIMNG_STATE_H

#include <cstdint>
#include <vector>

#include "zolma/drivers/zolmasimng_transform.h"

// The map from the engine columns of rec to those of kept: a variable's
// column maps to the column of the same variable in kept, the slack of a
// constraint to the slack of the same constraint, when both have an engine
// column; every other column maps to kept->numcol (no counterpart).
std::vector<int32_t> zolmasimng_columnmap(const simngtransformt &rec, const simngtransformt &kept);

// The hot start of engine, a new engine task loaded with the problem that
// rec describes, from the status bytes colsta (one per engine column, 255
// for none) and the starting values x, s (per engine column) and y (per
// engine row), each possibly null. With ZLM_IPAR_SIM_CACHE on and a cached
// state whose engine task has as many rows as engine, the kept engine
// task's basis serves through zolmasimng_columnmap; otherwise the plain hot
// start. Returns the response of the engine's result (zolmasimng_simresponse).
int32_t zolmasimng_loadhotstart(zlmtaskt *task, const simngtransformt *rec, simtask *engine,
                                const uint8_t *colsta, const double *x, const double *y,
                                const double *s);

#endif
