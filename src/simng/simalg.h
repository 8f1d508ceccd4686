// The engine calls the task's step runners share: a first basis (the
// caller's statuses or the crash basis), the clean-up rounds until a fresh
// factor confirms the optimum for the true costs, and the read-out judged
// again on the caller's unscaled data.
#ifndef ZOLMA_SIMNG_SIMALG_H
#define ZOLMA_SIMNG_SIMALG_H

#include <cstdint>

#include "simng/siminfo.h"
#include "simng/simstate.h"
#include "simng/simtask.h"

// The first basis of st: the statuses start (n + m, or null: the crash
// basis on the candidates cand, see simstate::crash_basis), factored, the
// nonbasic columns of a crash basis on the bounds their reduced costs ask
// for, and x computed. carry (or null) holds work areas of an engine state
// of the other number type (simstate_take_workareas): a basis given by
// start takes the gradient-score weights kept with it instead of computing
// exact ones.
template <class R>
void simalg_start(simstate<R> &st, const uint8_t *start, const int32_t *cand = nullptr,
                  simstate_workareas *carry = nullptr);

// The clean-up after an algorithm that ended in out: until a fresh factor
// confirms the optimum for the true costs, primal infeasibilities go back to
// the dual loop and dual infeasibilities to the primal one.
template <class R>
simloop simalg_settle(simstate<R> &st, simloop out);

// The read-out of st after an algorithm that ended in out: the solution,
// statuses and figures in res, judged on the caller's data. Unless res
// holds a certificate, the point judged (x and y scaled back, s = c − Aᵀy,
// in R) goes to x, y and s when given.
template <class R>
int32_t simalg_readout(simstate<R> &st, const simlp_input &in, simloop out, simtask_result &res,
                       std::vector<R> *x = nullptr, std::vector<R> *y = nullptr,
                       std::vector<R> *s = nullptr);

// The largest bound violation of st's x on the working bounds: the maximum
// of 0, of lower_j − x_j over the columns with a finite lower bound and of
// x_j − upper_j over those with a finite upper bound; a value that is not a
// number violates every bound it has. 152 ticks per column, also charged to
// CHECK_PRIMAL.
template <class R>
double primal_bound_violation(const simstate<R> &st, simtask_info &info);

// PRIMAL_COLSTAFEAS of st's x for its column statuses: a column whose status
// names a bound (the lower one when it has the lower-bound bit) gives its
// distance from that bound while that is within tol_x; a column further
// from the bound its status names, and the columns without one (SB, BS),
// give their bound violations. 0 without columns. 25 ticks per column and
// 128 more per column measured by its bounds, also charged to CHECK_PRIMAL.
// (The statuses stay: the engine keeps its nonbasic columns on the bound
// their status names, so a column far from it is measured, not re-marked.)
template <class R>
double simalg_primal_colstafeas(const simstate<R> &st, double tol_x, simtask_info &info);

#endif
