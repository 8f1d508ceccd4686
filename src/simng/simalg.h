// The engine calls the task's step runners share: a first basis (the
// caller's statuses or the crash basis), the clean-up rounds until a fresh
// factor confirms the optimum for the true costs, and the read-out judged
// again on the caller's unscaled data.
#ifndef ZOLMA_SIMNG_SIMALG_H
#define ZOLMA_SIMNG_SIMALG_H

#include <cstdint>

#include "simng/simstate.h"
#include "simng/simtask.h"

// The first basis of st: the statuses start (n + m, or null: the crash
// basis on the candidates cand, see simstate::crash_basis), factored, the
// nonbasic columns of a crash basis on the bounds their reduced costs ask
// for, and x computed.
template <class R>
void simalg_start(simstate<R> &st, const uint8_t *start, const int32_t *cand = nullptr);

// The clean-up after an algorithm that ended in out: until a fresh factor
// confirms the optimum for the true costs, primal infeasibilities go back to
// the dual loop and dual infeasibilities to the primal one.
template <class R>
simloop simalg_settle(simstate<R> &st, simloop out);

// The read-out of st after an algorithm that ended in out: the solution,
// statuses and figures in res, judged on the caller's data.
template <class R>
int32_t simalg_readout(simstate<R> &st, const simlp_input &in, simloop out, simtask_result &res);

#endif
