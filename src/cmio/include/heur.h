// The primal heuristics of the mixed-integer optimizer, as the search calls
// them: before the root relaxation (trivial points, shift-and-propagate and
// the feasibility local search), after it (the relaxation point, the dives,
// the feasibility pump and the neighbourhood sub-problems), at every node
// with a fractional relaxation (the rounding heuristics) and between rounds
// of branch and bound (a dive under its work budget, RINS).
//
// Every point a heuristic finds goes through the optimizer's checked offer:
// it becomes the incumbent only when it meets the bounds, the rows and
// integrality of the problem within the tolerances and improves the
// objective. The heuristics work on linear problems only; on others they do
// nothing. Each returns a ZLMI_res_e: not finding a point is no error,
// terminations of the search (a user stop from the progress callback) are
// passed up.
#ifndef ZOLMA_CMIO_HEUR_H
#define ZOLMA_CMIO_HEUR_H

#include <cstdint>

#include "cmio/include/miorelax.h"

struct ZLMI_zlmi;
struct ZLMI_babjob;

// Before the root relaxation.
int32_t zlmi_run_pre_root_heuristics(ZLMI_zlmi *o);
// After the root relaxation, when the search goes on below the root.
int32_t ZLMI_heur_root(ZLMI_zlmi *o);
// At a node whose optimal relaxation sol, in the node's bounds lb, ub, has
// fractional integer variables.
// The node is the current one of job 0, or of the job of index job.
int32_t ZLMI_heur_node(ZLMI_zlmi *o, const double *lb, const double *ub, const ZLMI_relaxsol &sol,
                       int32_t depth);
int32_t ZLMI_heur_node(ZLMI_zlmi *o, int32_t job, const double *lb, const double *ub,
                       const ZLMI_relaxsol &sol, int32_t depth);
// The job's diving list at its current node (every entry with all, else
// one dive under the work budget, at most once per node) and its rounding
// list (every entry); nothing without a current node.
int32_t ZLMI_babjob_rundivings(ZLMI_babjob *job, bool all);
int32_t ZLMI_babjob_runroundings(ZLMI_babjob *job);
// After a round of branch and bound.
int32_t ZLMI_heur_round(ZLMI_zlmi *o);
// Writes one line per heuristic (runs, solutions, seconds, time of the
// first solution) to standard error; the debug switch "heurstats" asks
// for it at the end of a run.
void ZLMI_heur_printstats(const ZLMI_zlmi *o);
// The root's warm start of a search on an unpresolved problem whose task
// holds a basic solution of its variables and rows (a heuristic
// sub-problem's start): the relaxation is solved once from that basis
// before the root, which then starts where it ended. Nothing once a
// relaxation was solved. A ZLMI_res_e.
int32_t ZLMI_heur_rootwarmstart(ZLMI_zlmi *o);

#endif
