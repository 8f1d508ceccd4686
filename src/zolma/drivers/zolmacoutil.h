// Shared steps of the drivers that call the conic front end (the conic and
// the quadratic driver): the front end's settings from the task's
// parameters.
#ifndef ZOLMA_ZOLMA_ZOLMACOUTIL_H
#define ZOLMA_ZOLMA_ZOLMACOUTIL_H

#include <cstdint>

struct zlmtaskt;
struct optsett;

// Defaults, then the task's parameters with the conic tolerances; a task
// with semidefinite variables is always solved in primal form.
void zolmaco_fillsettings(const zlmtaskt *task, optsett *sett);
// The same, with the quadratic problem class's six termination tolerances.
void zolmaqo_fillsettings(const zlmtaskt *task, optsett *sett);
// The factorization's ordering-method code of a ZLM_ORDER_METHOD_* value
// (0 automatic for any value without a code of its own).
int32_t zolmaco_ordermethod(int32_t value);

#endif
