// Restarts of branch and bound. When the tree looks too large for the
// progress it makes, the optimizer tightens its global bounds to the hull of
// the open nodes, turns the root cut rows into rows of its problem, presolves
// the problem again under the tighter bounds (when the presolve is on),
// drops the tree, rebuilds the jobs' relaxations and solves again from the
// root. It keeps the incumbent and the learned rows of the conflict store
// (both crushed into the variables of the new presolve, learned rows that
// name a merged variable dropped), the pseudocosts and its counters (nodes,
// branchings and relaxations count both searches); the relations and the
// clique table are built anew when the presolve changed the problem.
//
// Nothing is lost by a restart: every solution better than the cutoff lies in
// an open node (nodes closed by the gap tolerances or left unresolved keep
// their bounds in the optimizer's best bound), so the hull of the open nodes
// holds all of them, and the cut rows hold for every integer solution.
//
// The rule, evaluated between rounds from 1000 solved nodes of the current
// search on and then every max(100, N / 100) nodes (N the solved nodes of
// the current search): with F the closed share of the tree (1 minus the sum
// of 2^-depth over the open nodes) and d = 2 max(0, (leaves - 0.5) / N) the
// leaf measure, a check whose leaf measure did not grow by 0.01 since the
// last evaluation estimates the tree size T = (N - N') (1 - F) /
// max(F - F', minimum bound change) + N. T >= 20 N is a vote; a restart
// happens when the votes reach floor(1.5^R m 10 + 0.5), R the restarts
// done and m the share of the presolved problem's variables not fixed. Any other outcome
// remembers N, F and d and clears the votes. The settings' restart limit
// caps the restarts (0 in sub-problems); problems with nonlinear parts are
// not restarted.
#ifndef ZOLMA_CMIO_RESTART_H
#define ZOLMA_CMIO_RESTART_H

#include <cstdint>
#include <vector>

#include "cmio/include/conflict.h"

struct ZLMI_zlmi;

// The bookkeeping of the restart rule and where the current search began.
struct ZLMI_restartstate {
  int32_t count = 0;         // restarts done
  int64_t nextcheck = 1000;  // solved nodes of the current search at the next check
  int64_t lastnodes = 0;     // N', F', d' of the last evaluation
  double lastfraction = 0.0, lastleaf = 0.0;
  int32_t votes = 0;
  // Solved nodes, node ids and branchings before the current search.
  int64_t basenodes = 0, baseid = 0, basebranches = 0;
  int32_t presolveruns = 0;  // presolve runs since the last restart
  bool laterpass = false;    // the search is that of a root pass after the first
};

// The kept rows: copies of the learned rows of the conflict store, per kind
// (ZLMI_conflictkind_e), appended to rows; with usefulonly only those that
// tightened a bound or were not propagated yet (a row too young to judge).
// A ZLMI_res_e.
int32_t zlmi_collect_rows(ZLMI_zlmi *o, std::vector<ZLMI_conflictrow> rows[3], bool usefulonly);
// Hands kept rows to the conflict store of the current problem: each is
// crushed through the presolve records from position first on and joins
// the store with its kind; a row that is not crushable or becomes empty is
// dropped. The vectors are emptied. A ZLMI_res_e.
int32_t zlmi_distribute_rows(ZLMI_zlmi *o, std::vector<ZLMI_conflictrow> rows[3], size_t first);
// The closed share of the current search's tree, in [0, 1].
double zlmi_closedfraction(const ZLMI_zlmi *o);
// Evaluates the restart rule; when it restarts, restarted is set and the
// result is that of the search that followed (it ends the caller's search).
// A ZLMI_res_e.
int32_t zlmi_check_restart(ZLMI_zlmi *o, bool *restarted);
// The reductions of a restart's presolve run, when the presolve is on and
// the problem linear and presolved before: the problem under the global
// bounds is reduced with the incumbent's objective as cutoff (parallel rows
// kept apart with noparallelrows); the incumbent and the learned rows are
// crushed into the reduced problem's variables (learned rows naming a
// merged variable go), and the relations and the clique table are built
// anew. When the incumbent does not survive the crushing (its expansion
// fails the original problem or changes its objective), the problem stays
// as it was. Whenever the problem keeps its variables (presolve off, never
// presolved, nothing reduced), its relations are derived anew
// (zlmi_rederive_relations). 16 when the reductions find no point as good
// as the incumbent (none at all without one): the problem then stays as it
// was. A ZLMI_res_e.
int32_t zlmi_restart_presolve(ZLMI_zlmi *o, bool noparallelrows);
// Restarts unless the restart limit is reached (then 0 and nothing happens,
// restarted false): the global bounds go to the hull of the open nodes, the
// root cuts become rows, the jobs and the tree go, the pseudocosts are
// mapped, and a presolve run (ZLMI_presolve_run, the first since the
// restart, with the driver's setting) reduces the problem before the search
// from the root that follows gives the result. A presolve that finds the
// problem infeasible closes the root when the incumbent (if any) meets the
// original problem: the termination test then gives the result.
int32_t zlmi_restart(ZLMI_zlmi *o, bool *restarted);
// The variables whose global bounds meet.
int64_t zlmi_numfixed(const ZLMI_zlmi *o);
// Whether the root processing calls for a further root pass: the root of a
// linear problem is open, fewer than ZLMI_PRESOLVE_MAXRUNS passes (presolve
// runs, or their stand-ins without presolve) were made since the last
// restart, and more than 1% of the variables were fixed since fixedbefore
// was counted. The presolve setting does not matter.
bool zlmi_root_pass_due(const ZLMI_zlmi *o, int64_t fixedbefore);
// A further root pass: the search begins anew on the problem its root left,
// with the root cut rows as problem rows; with the presolve on it is
// presolved again and the incumbent mapped through the reductions, without
// it the problem is prepared anew (zlmi_pass_without_presolve). Restarts are
// not counted. The result is that of the new search. A ZLMI_res_e.
int32_t zlmi_root_pass(ZLMI_zlmi *o);
// The preparation of a root pass without presolve, on the problem as the
// root left it (the variables keep their positions, so the incumbent, the
// pseudocosts and the learned rows stay as they are): the integer bounds
// rounded inward, the objective step recomputed, the relations derived from
// the rows (implications, variable bounds, the clique table) made anew
// under the global bounds with the model implications kept; the pass is
// counted in the series of presolve runs and told by the end-of-presolve
// event, whose answer is ignored. A ZLMI_res_e.
int32_t zlmi_pass_without_presolve(ZLMI_zlmi *o);
// The problem made ready again where it keeps its variables: the integer
// bounds rounded inward under the global bounds, the objective step
// recomputed, and the relations derived from the rows (implications,
// variable bounds, the clique table) made anew under the global bounds,
// the model implications kept. A restart whose presolve is off, or whose
// reductions leave the problem as it was, takes this; so does a root pass
// without presolve. A ZLMI_res_e.
int32_t zlmi_rederive_relations(ZLMI_zlmi *o);
// Tightens the global bounds to the hull of the open nodes' bounds: a bound
// moves when every open node holds a tighter one, by more than 1e-9.
// tightened, when given, receives the number of bounds moved.
void zlmi_tighten_to_open_nodes(ZLMI_zlmi *o, int64_t *tightened);

#endif
