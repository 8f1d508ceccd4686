// Decomposition of a presolved mixed-integer problem into independent
// blocks: groups of variables that share no row. Variables fixed by the
// global bounds are constants and join no group; every other variable, and
// every row with at least one such variable, belongs to exactly one
// component, except the rows a restart made from cuts, which join none.
// Each qualifying component becomes a block with a task and an optimizer
// of its own. Only linear problems are decomposed.
//
// - In the presolve the small blocks (below 5 % of the row nonzeros and at
//   most 50 integer variables) are solved to proven optimality within 15
//   branches each; the solved ones are substituted into the parent by fixing
//   their variables' global bounds at the block's optimal values, and the
//   rest stay held.
// - When the held and substituted blocks cover every component and at least
//   two are held, the decomposed solve runs the blocks side by side in
//   rounds of branch quotas (the first round runs each block's presolve and
//   root only), and after every round merges the blocks' statistics, the sum
//   of their bounds (a bound of the parent) and the combination of their
//   solutions (offered to the parent through its checked offer). Meanwhile
//   the parent's open nodes are set aside and one placeholder node holds the
//   best bound known, so that the parent's termination test judges gaps and
//   limits; they come back when the parent's own search goes on.
// - When one block is left unfinished it is solved alone to its end, and
//   after each round of its search the parent takes its statistics, the
//   bound of the whole problem and its new solutions combined with the
//   other blocks'; the parent's callback hears of the round, and the
//   parent's termination test (its gaps against the whole problem, its
//   limits) or the callback's answer may end it early.
//
// The parent's objective is the constant of the fixed variables plus the
// sum of the blocks' objectives, so the blocks' bounds add up to a bound of
// the parent and their optimal solutions to an optimal one. The decomposed
// solve claims the outcome only when it is proved: every block infeasible
// (then the parent is), or every block finished and the parent's gap
// tolerances met between its incumbent and the summed bound; otherwise the
// parent's own search goes on (with the combined solution as its
// incumbent). Each block gets the parent's relative gap tolerance and a
// share of its absolute one, so that finished blocks normally meet the
// parent's tolerances.
//
// The block level (the settings' blocklevel) decides what runs: up to 0
// nothing, 1 only the small blocks in presolve, 2 every component as a
// block and the decomposed solve after the root node, 3 and above the
// decomposed solve right after the presolve.
#ifndef ZOLMA_CMIO_DECOMP_H
#define ZOLMA_CMIO_DECOMP_H

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/miosett.h"

struct zlmtaskt;
struct ZLMI_zlmi;

struct ZLMI_block {
  ZLMI_block() = default;
  ZLMI_block(const ZLMI_block &) = delete;
  ZLMI_block &operator=(const ZLMI_block &) = delete;
  ~ZLMI_block();

  int32_t id = 0;
  // The block's task: its variables (in varmap's order) and rows, the
  // parent's parameters, and the parent's parallel-loop context (borrowed).
  zlmtaskt *task = nullptr;
  ZLMI_settings settings;
  std::unique_ptr<ZLMI_zlmi> submip;  // made at the block's first run
  std::vector<int32_t> varmap;        // parent variable of each block variable
  int32_t nvars = 0, nints = 0, nrows = 0;
  double share = 0.0;  // percent of the parent's row nonzeros
  // The counters of the sub-optimizer already added to the parent's
  // (zlmi_stats_merge).
  ZLMI_stats merged;
  // The block's best solution over its own variables (empty: none), the
  // incumbent version of the sub-optimizer it was taken from, and the
  // sub-optimizer's best bound.
  std::vector<double> best;
  int64_t seen = 0;
  double bound = -std::numeric_limits<double>::infinity();
  // The result of the last run: 0 while the search goes on, else the
  // termination or error that ended it.
  int32_t result = 0;
};

struct ZLMI_decomp {
  std::vector<std::unique_ptr<ZLMI_block>> blocks;
  uint32_t found = 0;      // components counted by the last find
  uint32_t presolved = 0;  // blocks solved and substituted in presolve
  int32_t nextid = 0;      // running block id; never reset
  int32_t bbblocks = 0;    // blocks the decomposed solve started with
  // The parent's objective over the variables that join no component (its
  // constant included).
  double constant = 0.0;
};

// An empty decomposition; a ZLMI_res_e.
int32_t ZLMI_decomp_create(ZLMI_decomp **out);
// Frees the decomposition and its blocks and nulls the pointer; null is
// accepted.
void ZLMI_decomp_free(ZLMI_decomp **d);

// Recomputes the components of the optimizer's problem under its global
// bounds and builds the blocks the block level asks for; the held blocks
// of an earlier call are dropped. A ZLMI_res_e.
int32_t ZLMI_decomp_find(ZLMI_decomp *d, ZLMI_zlmi *o);
// Solves the small held blocks within 15 branches each and substitutes the
// solved ones into the optimizer's global bounds. A ZLMI_res_e: the
// infeasibility of a block is the parent's (16, or 17 for infeasible or
// unbounded).
int32_t ZLMI_decomp_presolveblocks(ZLMI_decomp *d, ZLMI_zlmi *o);
// Whether at least two blocks are held and the held and substituted blocks
// together make up every component found.
bool ZLMI_decomp_isdecomposed(const ZLMI_decomp *d);
// The decomposed solve. A nonzero result ends the optimizer's solve; 0 when
// it could not prove the outcome and the optimizer's own search goes on.
int32_t ZLMI_decomp_solve(ZLMI_decomp *d, ZLMI_zlmi *o);
// Held blocks, and blocks substituted in presolve; 0 for null.
int32_t ZLMI_decomp_getnumblocks(const ZLMI_decomp *d);
int32_t ZLMI_decomp_getnumpresolvedblocks(const ZLMI_decomp *d);

// The branch quota of a block for one round: with base the settings' quota
// base, held the number of held blocks (at least 2), f = blockvars /
// totalvars clamped to [0.1, 0.9], max(1, floor(base (1 - f) / (held - 1)
// + 0.5)). Larger blocks get smaller quotas.
// Adds what the block's sub-optimizer counted since the last call to the
// optimizer's statistics (zlmi_stats_merge) and raises its depth to the
// sub-optimizer's. Nothing for a block without a sub-optimizer.
void ZLMI_block_syncstats(ZLMI_block *b, ZLMI_zlmi *o);

int64_t ZLMI_decomp_quota(int64_t base, int32_t held, int32_t blockvars, int32_t totalvars);

#endif
