// Solving a smaller mixed-integer problem with a nested optimizer: the
// neighbourhood heuristics' restricted copies of the problem and the
// decomposition's blocks. The sub-optimizer's solutions and statistics
// reach the parent through its progress callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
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
// problem it holds; else sub takes problem over (direct) or a copy of it,
// with global bounds, pseudocosts and objective step made anew for it.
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

// One sub-problem of ZLMI_submip_solve_submips_in_parallel: what its
// optimizer is made of (the task and settings it is created with, and its
// problem, taken over at the creation), the caller's slot that holds the
// optimizer once made, its branch quota per round (-1 none), its progress
// callback (may be empty) and the result of making its optimizer.
namespace zlmi {
struct parallel_submip {
  zlmtaskt *task = nullptr;
  ZLMI_settings settings;
  ZLMI_prob prob;
  std::unique_ptr<ZLMI_zlmi> *slot = nullptr;
  int64_t quota = -1;
  std::function<int32_t(int32_t event)> callback;
  int32_t createres = 0;
};
}  // namespace zlmi

// Solves the sub-problems side by side on the parent's parallel-loop
// context, round by round, until none is left or rounds rounds ran (-1 no
// limit; 0 is returned then). In a round each sub-problem with a nonzero
// quota (capped by the branches the parent's branch limit leaves) has its
// optimizer made when its slot holds none, then runs its root (first
// round) or continues its search for at most its quota of branches; a
// result in finals releases the optimizer's open nodes. After the round, in
// order: a failed creation and a time limit end the loop with their codes;
// any other nonzero result takes its sub-problem out of the vector (the
// optimizer stays in its slot with the result in its result field); one
// whose optimizer was never made stays. Then roundcb hears the number
// left, and the parent's termination test runs; a nonzero answer of
// either ends the loop with it. A ZLMI_res_e.
int32_t ZLMI_submip_solve_submips_in_parallel(
    ZLMI_zlmi *parent, std::vector<zlmi::parallel_submip> *subs,
    const std::function<int32_t(ZLMI_zlmi *parent, int64_t remaining)> &roundcb,
    const std::set<int32_t> &finals, int64_t rounds);
