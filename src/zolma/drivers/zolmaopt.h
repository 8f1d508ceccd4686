// The optimize entry of a task: ZLM_optimize (remote or local solving,
// then the after-run steps), ZLM_optimizetrm and ZLM_optimizebatch, and the
// local run with its clock, callbacks, information items and the choice of
// optimizer by problem class and parameter.
//
// Results are response codes; a termination code (ZLM_RES_TRM_*, from
// 100000 up) travels as a result and is split off only by the functions
// that say so.
#ifndef ZOLMA_ZOLMA_ZOLMAOPT_H
#define ZOLMA_ZOLMA_ZOLMAOPT_H

#include <cstdint>

struct zlmtaskt;

// Whether a response code is a termination code.
bool zolmaopt_istermination(int32_t code);
// The local run: optimizer clock, begin and end callbacks, the reset of the
// information items, the mixed-integer path or the continuous dispatch,
// the refresh of the solution information. The result is also stored in
// ZLM_IINF_OPTIMIZE_RESPONSE.
int32_t zolmaopt_optimizelocal(zlmtaskt *task);
// The local run with its termination code split off into *trmcode (may be
// null): 0 and the code, or the result and 0.
int32_t zolmaopt_optimizelocaltrm(zlmtaskt *task, int32_t *trmcode);
// The continuous dispatch: the driver chosen by ZLM_IPAR_OPTIMIZER and the
// problem class (integer restrictions ignored).
int32_t zolmaopt_optimizecontinuous(zlmtaskt *task);
// Marks a task made by the mixed-integer optimizer for a relaxation: the
// refusals of an optimizer for the problem class do not apply to it.
void zolmadat_setconicallowed(zlmtaskt *task);

#endif
