// The root cut loop of the mixed-integer optimizer.
//
// The optimizer's separators run on the root relaxation's point; the cuts
// the selection keeps become rows of every job's relaxation (they hold for
// every integer solution, so every node may use them) and the relaxation is
// solved again, until a round adds nothing, the bound stalls or the round
// limit is reached. At the end cuts that are slack at the last point leave
// the relaxation unless the selection level keeps them. Each family runs
// only when its switch is on; only linear relaxations take cuts.
//
// Under outer approximation of the cones the relaxations are linear and
// conic cuts stand for the cones: at the root they are separated on the
// relaxation's point until it meets the cones, stalls or the round limit is
// reached (an unbounded relaxation is first solved inside a large box, and
// when no cuts make it bounded the approximation ends and every relaxation
// becomes the conic one); at a node whose point is integral but violates a
// cone they are separated into the node's cut rows and the relaxation
// solved again. The other cut families do not run on such problems.
//
// At nodes (not at a dive's children) the job that solves a node takes the
// violated cuts of its pool chain and the cuts of those of its node
// separators that are due: each separator of the job's node list runs
// every few levels of the path (over the global bounds, so that its cuts
// hold everywhere), the interval of its own position in the list. The
// selected cuts become the node's cut rows, inherited by its children,
// while the bound improves. A separator's interval in levels grows when
// its runs find nothing.
#ifndef ZOLMA_CMIO_CUTGEN_H
#define ZOLMA_CMIO_CUTGEN_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cmio/include/cut.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miotree.h"
#include "cmio/include/separator.h"

struct ZLMI_zlmi;

// Positions a job's node separator list has room for (a node keeps the
// depth of the last run of each).
inline constexpr int32_t ZLMI_NODESEP_SLOTS = 4;
static_assert(std::tuple_size<decltype(ZLMI_node::sepdepth)>::value == ZLMI_NODESEP_SLOTS);

// The cut state of one branch-and-bound job: its general pool (whose parent
// is the optimizer's pool), its node separators (each at its list index),
// and which node cut list its relaxation holds as rows after the root cut
// rows.
struct ZLMI_jobcuts {
  ZLMI_cutpool pool;
  std::vector<ZLMI_separator *> seps;  // the node list, at most ZLMI_NODESEP_SLOTS
  ZLMI_separator *cone = nullptr;  // conic cuts, under outer approximation
  // The conic cuts the job found, its parent the conic global pool: a
  // node takes the violated ones before it separates.
  ZLMI_cutpool conepool;
  std::shared_ptr<const ZLMI_cutlist> loaded;
  int64_t rounds = 0, added = 0;  // node rounds that added cuts, cuts they added
  ZLMI_jobcuts() = default;
  ~ZLMI_jobcuts();
  ZLMI_jobcuts(const ZLMI_jobcuts &) = delete;
  ZLMI_jobcuts &operator=(const ZLMI_jobcuts &) = delete;
};

struct ZLMI_cutgen {
  ZLMI_cutpool pool;                   // the general global pool
  std::vector<ZLMI_separator *> seps;  // the optimizer's separators, run in this order
  ZLMI_cutlist rows{true};             // the cut rows of the relaxations, in their order
  int32_t rounds = 0;
  double startbound = 0.0, endbound = 0.0;  // root bound before and after the loop
  bool cutoff = false;                      // a separator proved the problem infeasible
  // Node rounds: one entry per job; per list index of the node
  // separators, the current node frequency (levels between runs on a
  // path) and the execution totals of all jobs.
  std::vector<std::unique_ptr<ZLMI_jobcuts>> jobs;
  std::array<int32_t, ZLMI_NODESEP_SLOTS> nodefreq{10, 10, 10, 10};
  std::array<int64_t, ZLMI_NODESEP_SLOTS> nodeexec{}, nodefruitless{};
  int64_t nodecutsadded = 0, noderounds = 0;
  // Outer approximation of the cones: the conic separator of the root, its
  // rounds and cuts there.
  bool outerapprox = false;
  ZLMI_separator *cone = nullptr;
  ZLMI_cutpool conepool;  // the conic global pool: the root's conic cuts
  int32_t conerounds = 0;
  int64_t conecuts = 0;
  // After a restart: the length of the presolve stack when the pools were
  // kept, whose later records the next root loop rewrites them by; -1 when
  // the pools are over the current problem.
  int64_t renewfrom = -1;
  ZLMI_cutgen() = default;
  ~ZLMI_cutgen();
  ZLMI_cutgen(const ZLMI_cutgen &) = delete;
  ZLMI_cutgen &operator=(const ZLMI_cutgen &) = delete;
};

// Whether a root cut round that moved the bound from prev to b stalled: its
// gain is at most the settings' relative tolerance of the bound
// (ZLM_DPAR_MIO_TOL_REL_DUAL_BOUND_IMPROVEMENT).
bool ZLMI_cutgen_stalledround(double b, double prev, const ZLMI_settings &s);
// Whether a root round of the loop that started at the bound start stalled:
// a stalled round (ZLMI_cutgen_stalledround) that also gained no more than
// all rounds before it together (at least 1e-6 for the first round).
bool ZLMI_cutgen_rootstalled(double b, double prev, double start, const ZLMI_settings &s);
// Runs every separator of list once on the point of d, in list order, the
// cut-off flag cleared first and set when one reports
// ZLMI_SEPARATORRES_CUT_OFF. Each gets what is left of the budget (-1: no
// limit) after the cuts the ones before it found. With a node, one that ran
// records the node's depth as its last-run depth (at its list index); with
// a candidate list, its candidates move there. Then the queued bound changes
// of each are applied to lb, ub, or dropped when they are null. A ZLMI_res_e.
int32_t ZLMI_cutgen_runseparators(const std::vector<ZLMI_separator *> &list, const ZLMI_sepdata &d,
                                  ZLMI_cutlist *candidates, int32_t budget, bool atroot,
                                  int32_t round, ZLMI_node *node, const ZLMI_prob *prob, double *lb,
                                  double *ub, bool *cutoff);
// The separators of a node list due at the node: those whose last run on
// its path lies at least their current frequency (freq, by list index)
// levels above it. The list is cleared first.
int32_t ZLMI_cutgen_duelist(const std::vector<ZLMI_separator *> &list, const int32_t *freq,
                            const ZLMI_node &node, std::vector<ZLMI_separator *> *due);
// The node frequency of a node separator after executions runs of which
// fruitless found nothing: its base frequency while the share q of
// fruitless runs is at most its failure ratio p, else growing with
// ((q - p) / (1 - p))^2 up to 100 levels; current when its base frequency
// is negative or it ran no more than its minimum executions.
int32_t ZLMI_cutgen_nodefrequency(const ZLMI_separator &sep, int64_t executions, int64_t fruitless,
                                  int32_t current);
// Appends a job's node separators to list, each with its list index, node
// frequency and (with the pool link) the job pool: the rounding separator
// when its switch is on, and the knapsack cover, clique and implied-bound
// separators under the debug switches "nodeknapsack", "nodeclique" and
// "nodeimplied"; nothing without job separators. A ZLMI_res_e.
int32_t ZLMI_cutgen_makenodelist(const ZLMI_settings &s, ZLMI_cutpool *pool,
                                 std::vector<ZLMI_separator *> *list);
// Makes the separators whose switches are on; a ZLMI_res_e.
int32_t ZLMI_cutgen_create(const ZLMI_settings &s, ZLMI_cutgen **out);
void ZLMI_cutgen_free(ZLMI_cutgen **cg);
// Builds the relations of the variables and the clique table over the
// global bounds, once, when the implied-bound or clique cuts want them;
// false when probing finds the global bounds infeasible. May throw
// std::bad_alloc.
bool ZLMI_cutgen_buildrelations(ZLMI_zlmi *o);
// The root cut loop on the optimizer's first relaxation, with at most the
// settings' number of rounds; a ZLMI_res_e.
int32_t zlmi_run_cut_rounds(ZLMI_zlmi *o);
// The loop itself on the linear (or outer-approximated, outer set)
// relaxation, with at most maxrounds rounds: the first always runs when
// maxrounds is positive; a round that adds nothing, a cut-off, a failed
// solve, an integral point or a stalled bound ends it (ZLMI_cutgen_create
// made the separators). A ZLMI_res_e.
int32_t ZLMI_cutgen_rootrounds(ZLMI_zlmi *o, int32_t maxrounds, bool outer);
// Whether a separator of the root loop's last round proved that no
// solution better than the cutoff exists within the global bounds: the
// search then has no root to solve.
bool ZLMI_cutgen_rootcutoff(const ZLMI_zlmi *o);
// At a restart, before the search goes (its root cut rows are problem rows
// by then): the cut generator is made anew, keeping the cuts of the global
// pools that are not rows of the problem, the first job's pool cuts among
// them; the next root loop rewrites them in the variables of the problem
// presolved again. A ZLMI_res_e; the cut generator is gone on failure.
int32_t ZLMI_cutgen_restart(ZLMI_zlmi *o);
// Gives a relaxation made after the loop the cut rows of the others.
int32_t ZLMI_cutgen_addrows(const ZLMI_cutgen *cg, ZLMI_relax *relax);
// Makes the cut state of every job the optimizer has (none when the root
// loop made no cut generator); a ZLMI_res_e.
int32_t ZLMI_cutgen_preparejobs(ZLMI_zlmi *o);
// Puts the node's cut rows into job's relaxation in place of those it holds;
// a ZLMI_res_e.
int32_t ZLMI_cutgen_loadnode(const ZLMI_zlmi *o, int32_t job, const ZLMI_node &node);
// The node cut round after node's relaxation was solved to sol by job's
// relaxation, within the bounds lb, ub: violated pool cuts and, when due,
// the job's separator's cuts are selected, added to the node's list and to
// the relaxation, and the relaxation solved again while the bound improves.
// sol then holds the last optimal answer. A ZLMI_res_e.
int32_t ZLMI_cutgen_separate(const ZLMI_zlmi *o, int32_t job, ZLMI_node *node, const double *lb,
                             const double *ub, double timelimit, ZLMI_relaxsol *sol);
// The conic refinement loop of a node under outer approximation (the node
// cut round calls it in its place): violated cuts of the job's conic pool
// chain and, at an integral point outside a cone, conic cuts at the point
// become node cut rows and the relaxation is solved again into sol. A
// ZLMI_res_e.
int32_t ZLMI_cutgen_separatecones(const ZLMI_zlmi *o, int32_t job, ZLMI_node *node,
                                  const double *lb, const double *ub, double timelimit,
                                  ZLMI_relaxsol *sol);
// Between branch-and-bound rounds, while no job runs: ages the optimizer's
// pool, moves the node separators' execution counts into the totals of
// their list index and adapts each index's node frequency to them.
void ZLMI_cutgen_betweenrounds(ZLMI_zlmi *o);
// (a - b) / max(|a|, |b|, c), or a - b when that is not finite.
double ZLMI_reldiff(double a, double b, double c);

#endif
