// The run of the simplex engine on a state: a first basis (the caller's
// statuses or the crash basis), the dual or the primal algorithm with the
// clean-up rounds until a fresh factor confirms the optimum for the true
// costs, and the read-out judged again on the caller's unscaled data.
// simtask_optimize and the task object both run through it.
#ifndef ZOLMA_SIMNG_SIMALG_H
#define ZOLMA_SIMNG_SIMALG_H

#include <cstdint>

#include "simng/simstate.h"
#include "simng/simtask.h"

// The first basis of st: the statuses start (n + m, or null: the crash
// basis), factored, the nonbasic columns of a crash basis on the bounds
// their reduced costs ask for, and x computed.
template <class R>
void simalg_start(simstate<R> &st, const uint8_t *start);

// Runs st (made for st.lp and st.set from the caller's problem in); start
// holds n + m statuses or is null. Returns a simtask_res outcome; the
// solution, statuses and figures are in res.
template <class R>
int32_t simalg_run(simstate<R> &st, const simlp_input &in, const uint8_t *start,
                   simtask_result &res);

// A run from st as it stands (basis factored, point fresh: after a hot
// start or an earlier run): the algorithm and the clean-up, then the
// read-out as for simalg_run.
template <class R>
int32_t simalg_resume(simstate<R> &st, const simlp_input &in, simtask_result &res);

// Dual purification of st after a run (st.mark set): marked basic columns
// leave at their bounds, then the clean-up rounds restore the optimum for
// the true costs; the read-out as for simalg_run.
template <class R>
int32_t simalg_dual_purify(simstate<R> &st, const simlp_input &in, int32_t limit,
                           simtask_result &res);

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
