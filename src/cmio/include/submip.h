// Solving a smaller mixed-integer problem with a nested optimizer: the
// neighbourhood heuristics' restricted copies of the problem and the
// decomposition's blocks. The sub-optimizer's solutions and statistics
// reach the parent through its progress callback.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cmio/include/mioopt.h"

// What a heuristic's sub-optimizer passed on to its parent so far: the
// number of the sub-optimizer's solutions offered, and its statistics
// counters already added to the parent's.
struct ZLMI_submip_heurprogress {
  ZLMI_zlmi *parent = nullptr;
  ZLMI_zlmi *sub = nullptr;
  int64_t passed = 0;
  ZLMI_stats seen;
};

// Solves the problem with the sub-optimizer sub and returns the solve's
// ZLMI_res_e (terminations included). Nothing is solved (0) when the
// parent is itself a heuristic sub-problem. problem null: sub solves the
// problem it holds; else sub takes problem over (direct) or a copy of it.
// The sub-optimizer gets the parent's debug switches (when there is a
// parent), the sub-problem mark when mark is set, and callback as its
// progress callback when given. A sub-optimizer whose branch-and-bound has
// started (paused at a branch limit) goes on with its loop; one that has
// not runs its full solve, with the first of the initial solutions as its
// start. Its branch limit is the same after the call as before.
int32_t ZLMI_submip_solve(ZLMI_zlmi *parent, ZLMI_zlmi *sub, ZLMI_prob *problem,
                          const std::vector<std::vector<double>> &initial,
                          std::function<int32_t(int32_t event)> callback, bool mark, bool direct);

// ZLMI_submip_solve for a heuristic: marked as a sub-problem, with the
// progress callback ZLMI_submip_heurcallback on a fresh record.
int32_t ZLMI_submip_solve_for_heur(ZLMI_zlmi *parent, ZLMI_zlmi *sub, ZLMI_prob *problem,
                                   const std::vector<std::vector<double>> &initial, bool direct);

// The progress callback of a heuristic's sub-optimizer for event: offers
// the sub-optimizer's best solution to the parent when it found one since
// the last call, adds the sub-optimizer's counters since the last call to
// the parent's statistics (not at event ZLMI_EVENT_END), then tells the
// parent's callback of the progress and runs the parent's termination
// test, whose nonzero answer stops the sub-optimizer. A ZLMI_res_e.
int32_t ZLMI_submip_heurcallback(ZLMI_submip_heurprogress *rec, int32_t event);
