// The mixed-integer optimizer object and its solve: preparation and
// propagation of the bounds at the root, then branch and bound over node
// relaxations (ZLMI_relax) with pseudocost branching, reduced-cost fixing,
// node propagation and a node store ordered by the selection rule. Every
// integer solution is checked on the problem before it becomes the
// incumbent, and the search ends only by the termination test: gap
// tolerances against the smallest bound of every node not yet closed, an
// exhausted tree, or a limit.
//
// The cut loops live in cutgen.h: the root loop runs before the root
// relaxation, and every node's relaxation takes its cut rows and a node cut
// round in the job that solves it. The primal heuristics (heur.h) are
// called before and after the root relaxation, at nodes and between rounds;
// their points reach the incumbent through the checked offer.
#ifndef ZOLMA_CMIO_MIOOPT_H
#define ZOLMA_CMIO_MIOOPT_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "cmio/include/cliquetable.h"
#include "cmio/include/conflict.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/presol_prober.h"
#include "cmio/include/presolve.h"
#include "cmio/include/redcost.h"
#include "cmio/include/restart.h"

struct cottont;
struct ZLMI_cutgen;
struct ZLMI_decomp;
struct zlmtaskt;
struct ZLMI_heurstate;
struct ZLMI_symmetry;
struct ZLMI_zlmi;
struct ZLMI_nodework;

// Events sent to the progress callback (the reporting maps them to the
// library's callback codes).
enum ZLMI_event_e : int32_t {
  ZLMI_EVENT_BEGIN = 0,
  ZLMI_EVENT_PROGRESS = 1,
  ZLMI_EVENT_PROGRESS_NOLOG = 2,
  ZLMI_EVENT_FIRST_ROUND = 3,
  ZLMI_EVENT_NEW_SOLUTION = 4,
  ZLMI_EVENT_END = 5,
  ZLMI_EVENT_END_ROOT = 6,
  ZLMI_EVENT_BEGIN_PRESOLVE = 7,
  ZLMI_EVENT_END_PRESOLVE = 9,
  ZLMI_EVENT_BEGIN_ROOT_RELAX = 14,
  ZLMI_EVENT_END_ROOT_RELAX = 15,
  ZLMI_EVENT_RESTART = 17,
  ZLMI_EVENT_DECOMP = 18,  // the decomposed solve starts
};

// Sizes of the problem over its free variables (lower bound below upper)
// and the rows that still hold one.
struct ZLMI_probcounts {
  int32_t numvar = 0, numcon = 0, numint = 0, numbin = 0, numcont = 0;
  int64_t anz = 0;
};

struct ZLMI_stats {
  ZLMI_probcounts original, presolved;
  double presolvetime = 0.0, probingtime = 0.0;
  double symmetrytime = 0.0, symmetryfactor = 0.0;
  int64_t symmetryfixed = 0;       // variables fixed by static orbitopes
  int64_t symmetryaggregated = 0;  // variables replaced by the first of their orbit
  int32_t symmetrypasses = 0;      // passes of the presolve's symmetry step
  int32_t symmetrydetections = 0;  // searches for the symmetries, later passes included
  int64_t symmetrywork = 0;        // refinement work of all the searches
  int32_t presolveruns = 0;        // presolve runs of the solve, restarts included
  int32_t rootpasses = 0;          // root passes after the first of a search
  int64_t relaxs = 0, branches = 0, solvednodes = 0;
  // Iterations of all relaxations solved, and the part of them the simplex
  // engine made; the rest are interior-point iterations.
  int64_t relaxiter = 0, simplexiter = 0;
  int32_t depth = 0;
  int64_t presolvefixed = 0;  // variables fixed by the root propagation
  int64_t redcostfixed = 0;   // bounds tightened by reduced-cost fixing
  // Bounds tightened by the objective cutoff: in the nodes, in the
  // propagated global box, in the dives.
  int64_t cutoffbounds = 0, globalcutoffbounds = 0, divecutoffbounds = 0;
  int64_t globalprunednodes = 0;  // open nodes dropped by an empty global box
  double roottime = 0.0, rootrelaxtime = 0.0;
  // Work of the root relaxations: their iterations plus 20 per solve.
  int64_t rootrelaxwork = 0;
  bool initialfound = false;  // the start values were a feasible solution
  double initialobj = 0.0;
  int32_t construct = 0;  // 0 not tried, 1 constructed, -1 failed
  double constructobj = 0.0;
  double firstsoltime = -1.0;  // seconds to the first incumbent, -1 none
  // Learned rows stored per kind (ZLMI_conflictkind_e), and global bounds
  // tightened by learned rows of one variable.
  int64_t learnedrows[3] = {0, 0, 0};
  int64_t learnedbounds = 0;
  // Strong branching: trial relaxations solved and their iterations.
  int64_t sbrelaxs = 0, sbiter = 0;
  // The jobs' round counters summed (ZLMI_babjob_addstats): nodes closed
  // without children and their tree weight (sum of 2^-depth), work units,
  // ill-posed relaxation answers; the work units and ill-posed answers of
  // sub-problems join them (zlmi_stats_merge).
  int64_t closednodes = 0;
  double treeweight = 0.0;
  int64_t work = 0, heurwork = 0;
  int64_t primalillposed = 0, dualillposed = 0;
  int64_t nodecutsdropped = 0;  // node cuts dropped as basic
  // Set when the round loop is first entered: a later solve of a paused
  // sub-optimizer goes on with the loop (ZLMI_submip_solve).
  bool babstarted = false;
};

// The global bounds propagated over the problem's rows, where every node's
// propagation starts: lb, ub lie within the global bounds fromlb, fromub
// they were last propagated from, and every row is stable on them, so that
// a node needs to propagate only the rows of the variables its own bounds
// change. valid is false until made; off when the global box could not be
// propagated to its end (the nodes then propagate every row). With the
// objective cutoff in propagation the box also holds c'x <= cutoff - cfix;
// cutoffchanges counts the bounds that row tightened since the box was made
// (such bounds hold only for points better than the incumbent).
struct ZLMI_propbase {
  std::vector<double> lb, ub, fromlb, fromub;
  bool valid = false, off = false;
  // Propagation proved that the global bounds hold no point below the
  // cutoff: no open node can improve the incumbent.
  bool empty = false;
  int64_t cutoffchanges = 0;
  // Every change of the global bounds since fromlb, fromub were taken is on
  // the optimizer's changed-variable stack: only those variables need a look.
  bool tracked = false;
};

// A worker of the branch-and-bound search, one per parallel job of a round.
// A round hands each job its nodes; the job solves their relaxations on its
// own relaxation, and the completion of its nodes counts into the job's
// round counters, records its observations into its own pseudocosts and
// numbers the children it makes. Between rounds the optimizer adds the
// counters into its statistics (ZLMI_babjob_addstats), zeroes them
// (ZLMI_babjob_resetstats), merges the pseudocosts and applies the job's
// pending global bounds. Node ids are unique over the jobs without any
// synchronisation: job j of J numbers its nodes from j in steps of J.
struct ZLMI_babjob {
  ZLMI_zlmi *optimizer = nullptr;
  // The job's relaxation: the optimizer's relaxation of this index, which
  // the cut code indexes by job too; owned by the optimizer.
  ZLMI_relax *relax = nullptr;
  bool usesopti = true;  // relaxations are solved through the job's child task
  // The preferred child of a branching (the settings' branching-direction
  // code; see zlmi_preferreddir).
  int32_t branchrule = 0;
  ZLMI_pscost pscost;  // the round's observations; its parent the optimizer's
  int32_t loopresult = 0;
  int32_t index = 0;
  // Round counters (ZLMI_babjob_resetstats zeroes them).
  int32_t nodesevaluated = 0;
  int64_t nodesclosed = 0;
  int64_t cutsdropped = 0;  // node cuts dropped as basic (ZLMI_node_dropbasiccuts)
  int64_t work = 0, heurwork = 0;
  int32_t relaxsolved = 0;  // node relaxations and strong-branching trials
  int32_t sbtrials = 0;
  // Simplex iterations of the node relaxations count as dual ones: the
  // relaxation's answer does not split them.
  int64_t dualiter = 0, primaliter = 0, sbiter = 0;
  int64_t intpntiter = 0, primalillposed = 0, dualillposed = 0;
  double closedweight = 0.0;  // sum of 2^-depth over the nodes closed
  // Kept over the rounds.
  int64_t nodequota = 0;
  int32_t iterlimit = 0;
  int32_t deepest = 0;
  // Global bound tightenings found in the round, as (variable, bound).
  std::vector<std::pair<int32_t, double>> pendinglb, pendingub;
  // What the conflict and dual-ray analyses of the job's nodes found in the
  // round: new rows with their kinds (ZLMI_conflictkind_e), and the rows of
  // the optimizer's conflict store that tightened bounds at the nodes. The
  // optimizer takes them in after the round, job by job.
  std::vector<std::pair<int32_t, ZLMI_conflictrow>> learned;
  std::vector<int32_t> reduced;
  // The propagations after the branchings of the job's nodes: variable,
  // direction and reductions found, for the inference record.
  struct inferred {
    int32_t var, dir;
    int64_t reductions;
  };
  std::vector<inferred> inferences;
  int64_t nextid = 0;  // the id the next node takes
  int32_t stride = 1;  // the number of jobs
  // The nodes the round handed the job (roundnodes of them, each stride
  // after the one before; null: none) and the seconds the run has left (-1:
  // no limit).
  ZLMI_nodework *round = nullptr;
  int32_t roundnodes = 0, roundstride = 1;
  double roundtime = -1.0;
};

struct ZLMI_zlmi {
  ZLMI_zlmi(zlmtaskt *task, const ZLMI_settings &s, ZLMI_prob prob);
  ~ZLMI_zlmi();
  ZLMI_zlmi(const ZLMI_zlmi &) = delete;
  ZLMI_zlmi &operator=(const ZLMI_zlmi &) = delete;

  zlmtaskt *task;
  ZLMI_settings s;
  ZLMI_prob prob;
  ZLMI_presolved presolved;        // the original problem when prob is a presolved one
  ZLMI_relax *relax = nullptr;     // job 0's relaxation
  ZLMI_relax *givenrelax = nullptr;  // the problem as given, once a point needs it (repairpoint)
  std::vector<ZLMI_relax *> jobs;  // one relaxation per parallel job, job 0 first
  std::vector<ZLMI_babjob *> babjobs;  // the jobs of these relaxations (zlmi_jobs_syncprob)
  cottont *cotton = nullptr;       // the task's parallel-loop context
  std::vector<double> glb, gub;    // global bounds
  // Changes of the global bounds (zlmi_setgloballb, zlmi_setglobalub) raise
  // the bound-changed events (types 4 and 5) on boundevents. While a search
  // runs, its handler (zlmi_boundchange_handler, boundhandler) keeps the
  // changed-variable stack: the variables whose global bounds changed since
  // the jobs were last brought in line with them (zlmi_jobs_syncprob), each
  // once, and per variable its use counter (changes seen since it was
  // pushed; 0 for a variable not on the stack). changedseen counts the
  // entries the propagated global box has taken in.
  ZLMI_eventdispatcher boundevents;
  ZLMI_eventhandler *boundhandler = nullptr;
  std::vector<int32_t> changedvars;
  std::vector<int64_t> changeduses;
  size_t changedseen = 0;
  // The incumbent in the minimized sense.
  bool hasinc = false;
  double incobj = 0.0;
  std::vector<double> incx;
  int32_t numsols = 0;
  int64_t incversion = 0;
  std::vector<double> startx;
  // The root relaxation and its box, for global reduced-cost fixing.
  ZLMI_relaxsol rootsol;
  std::vector<ZLMI_redcostbasic> rootimplied;  // implied reduced costs of its basic pass
  std::vector<double> rootlb, rootub;  // the task's start values (its integer solution), or empty
                                       // // counts changes of the incumbent, polishing included
  ZLMI_nodestore store;
  // The optimizer's pseudocosts; the jobs' records, which their nodes
  // observe into during a round, are merged into it after the round.
  ZLMI_pscost pscost;
  // What the propagation of child nodes found after each branching.
  ZLMI_inference inference;
  // The number of nodes made (their ids come from the jobs,
  // ZLMI_babjob_nextnodeid).
  int64_t nextid = 0;
  double gapbound;         // smallest bound of the nodes closed by the gap tolerances
  double unresolvedbound;  // smallest bound of nodes no relaxation could decide
  int64_t numunresolved = 0;
  // Conic leaves that no relaxation decided, each with the cutoff it was
  // solved under: a lower cutoff may close them (the relaxation proves a
  // leaf beyond it), so the search solves them again when its tree is
  // exhausted below a cutoff that has fallen since (zlmi_requeue_deferred).
  // Their bounds count in the best bound until then.
  struct deferredleaf {
    std::unique_ptr<ZLMI_node> node;
    double cutoff;
  };
  std::vector<deferredleaf> deferred;
  double objstep = 0.0;  // step of an objective integral on solutions, 0 if none
  ZLMI_stats stats;
  ZLMI_cutgen *cutgen = nullptr;  // the root cut loop's separators and cut rows
  // Relations of the variables (implications found by probing, clique
  // lists) and the clique table, made once over the global bounds at the
  // end of the presolve; relsbuilt tells whether they were, relsinfeasible
  // whether the probing found the global bounds infeasible.
  ZLMI_relations rels;
  ZLMI_cliquetable cliques;
  ZLMI_probedrelations probed;  // what the presolve's probing found, for the relations
  ZLMI_prober prober;           // the presolve's probing state, kept across its runs
  bool relsbuilt = false;
  bool relsinfeasible = false;
  std::chrono::steady_clock::time_point start;
  std::function<int32_t(int32_t event)> callback;
  std::shared_ptr<ZLMI_heurstate> heur;  // the primal heuristics' state, made at their first call
  // Learned rows: the store that node propagation uses and the analyses
  // switched on (per ZLMI_conflictkind_e). What the nodes of a round found
  // waits in their jobs (ZLMI_babjob::learned, reduced) until the round
  // ends.
  ZLMI_conflictstore conflicts;
  bool analysison[3] = {false, false, false};
  int64_t nodessincejudge = 0;
  ZLMI_restartstate restart;
  // The symmetries of the problem that the search uses (null without any),
  // found for the search after the given number of restarts.
  std::unique_ptr<ZLMI_symmetry> symmetry;
  int32_t symmetryrestarts = 0;
  int32_t symmetryrootpasses = 0;  // root passes when the generators were last checked
  // Per problem row, 1 for a row that a restart made from a cut; rows
  // beyond its end are the problem's own.
  std::vector<char> rowderived;
  ZLMI_propbase propbase;
  // The independent blocks of the presolved problem (decomp.h); null until
  // the presolve's decomposition step first runs.
  ZLMI_decomp *decomp = nullptr;
  // A floor of the best bound once set (zlmi_setglobalbound), the root's
  // bound (-inf until known) and the numerical epsilon of the problem's
  // objective (zlmi_numeric_eps; 1e-9 until the presolve computes it).
  bool globalboundset = false;
  double globalbound = std::numeric_limits<double>::infinity();
  // Whether the search's root node is still to be made: until then the
  // empty node store holds the whole problem, not an exhausted tree, so the
  // best bound is the global bound alone and no termination test may call
  // the tree exhausted. Set by each search pass, cleared when it pushes its
  // root or proves that none is needed.
  bool rootpending = true;
  double rootbound = -std::numeric_limits<double>::infinity();
  double numericeps = 1e-9;
  // The most nodes a job solved in the last round of the loop (1e6 before
  // its first).
  int64_t roundlargest = 1000000;
  // A heuristic's sub-problem (ZLMI_submip_solve): it starts no sub-problems
  // of its own.
  bool is_heur_submip = false;
  // The result of the last round of a sub-problem solved side by side with
  // others (ZLMI_submip_solve_submips_in_parallel).
  int32_t result = 0;
};

// Propagates bounds within the global ones: the rows, then (once built)
// the implications and cliques of the binaries the bounds fix beyond the
// global ones, within a work budget, and the rows again when they
// tightened something. false when the bounds are proved infeasible.
// The learned rows of the conflict store take part after the rows. trail,
// when given, records the bound changes made by rows (store rows numbered
// from the problem's row count on). With cutoffchanges given, the settings
// asking for it and an incumbent, the objective cutoff row takes part too
// and its tightened bounds are added to *cutoffchanges.
bool zlmi_propagate(const ZLMI_zlmi *o, double *lb, double *ub, ZLMI_proptrail *trail = nullptr,
                    int64_t *cutoffchanges = nullptr);
// Processes the changes of the global bounds since the last call: the rows
// of the changed variables propagate the propagated global box (all rows
// when it is made anew, or after a global bound was loosened), and, when
// the settings ask for it and there is an incumbent, the objective cutoff.
void zlmi_propagate_global(ZLMI_zlmi *o);
// Makes the task of the problem's rows (a clone of the task with them) the
// one the relaxations are made from, after the rows changed. A ZLMI_res_e.
int32_t zlmi_renewrowtask(ZLMI_zlmi *o);
// What the solve driver asks of one presolve run.
struct ZLMI_presolvesetting {
  // The first job's root cuts stand as rows over the problem: parallel rows
  // are not merged (reduction kind 25 off), so that a cut's row is not
  // folded into a row of the model.
  bool noparallelrows = false;
  // The run's totals go to the statistics file (when the settings name
  // one): the first run of a solve that is no sub-problem solve and has not
  // been restarted.
  bool statsfile = false;
};
// Presolve runs between two restarts of the solve at most.
constexpr int32_t ZLMI_PRESOLVE_MAXRUNS = 6;
// The setting the solve driver gives the next presolve run.
ZLMI_presolvesetting zlmi_presolvesetting(const ZLMI_zlmi *o);
// The presolve run of the solve, counted in the statistics and in the runs
// since the last restart: the begin of the presolve is told (an answer to
// stop ends the run at once, but in a sub-problem solve), then, in the first
// search, the reductions, probing, the symmetry and the decomposition steps
// run and the clique table is built; in a restarted search the reductions
// run on the problem under the global bounds as the search leaves it
// (zlmi_restart_presolve). The end of the presolve is told on every way
// out, and its answer becomes the result when the run went well (but in a
// sub-problem solve); with the setting's statistics flag the totals are
// then appended to the statistics file (ZLMI_RES_ERR_FOPEN when it cannot be
// opened). ZLMI_RES_TRM_MIO_INFEAS when the problem is infeasible, else a
// ZLMI_res_e.
int32_t ZLMI_presolve_run(ZLMI_zlmi *o, const ZLMI_presolvesetting &setting);
// The presolve's symmetry step on the presolved problem under the global
// bounds, in passes. Each pass checks the generators of the record held
// against the problem and bounds as they now are (those that no longer map
// the problem onto itself go); the first pass searches for the symmetries
// when no record is held and zlmi_symmetry_detectagain allows it, as in the
// first run, which has none yet (the record is kept for the search when
// there are generators). In each pass the static
// orbitopes fix their variables on the global bounds and the members of
// each aggregation orbit after the first are replaced by the first. When
// the fixings moved a bound, the global bounds are propagated over the rows
// and the next pass starts; else the step ends. ZLMI_RES_TRM_MIO_INFEAS when
// the propagated fixings prove the problem infeasible, else a ZLMI_res_e.
int32_t ZLMI_presolve_symmetry(ZLMI_zlmi *o);
// Whether the symmetry step's first pass searches for the symmetries: not
// while a record is held (its generators that still hold are kept: a search
// on the changed problem groups them anew and gave larger trees), never at
// level 0; else on the first search of the solve, and later while all the
// searches so far took less than a fifth of the work limit of the
// settings' symmetry level.
bool zlmi_symmetry_detectagain(const ZLMI_zlmi *o);
// The symmetry handling of a later pass (a restart's or a further root
// pass's, with the presolve on or off), on the problem as it then is: the
// symmetry step, which checks the generators left and searches again when
// none are left (zlmi_symmetry_detectagain). The members of aggregation
// orbits are not replaced here (their components leave the record): the
// incumbent, the learned rows and the pseudocosts already speak of the
// variables as they are. Fixings that prove the problem infeasible are left
// to the root, which finds that nothing better than the cutoff remains. A
// ZLMI_res_e.
int32_t ZLMI_symmetry_pass(ZLMI_zlmi *o);
// The presolve's decomposition step: the decomposition is made at the first
// call and kept by the optimizer; then the independent blocks are found and
// the small ones solved (their variables fixed on the global bounds), when
// the block level is at least 1, the presolve is on and the problem is
// linear; finally the symmetries are checked against the changed bounds.
// ZLMI_RES_TRM_MIO_INFEAS when a block proves the problem infeasible, else a
// ZLMI_res_e.
int32_t ZLMI_presolve_decompose(ZLMI_zlmi *o);
// Discards every open node (the jobs hold none between rounds), so that
// the termination test finds the tree exhausted.
void zlmi_clearnodes(ZLMI_zlmi *o);
// A new optimizer object for the problem in *out, with the task (may be
// null) and the settings it runs with; 0, or ZLMI_RES_ERR_SPACE when memory
// runs out, nothing then being left allocated. zlmi_free ends the object
// and empties the place (nothing for an empty one).
int32_t zlmi_create(zlmtaskt *task, const ZLMI_settings &s, ZLMI_prob prob,
                    std::unique_ptr<ZLMI_zlmi> *out);
void zlmi_free(std::unique_ptr<ZLMI_zlmi> *o);
// The parts of a search that depend on its problem: job 0's relaxation
// (made when there is none) and the job records of the relaxations
// (zlmi_jobs_syncprob). A ZLMI_res_e.
int32_t zlmi_alloc(ZLMI_zlmi *o);
// Releases the parts of a search: the jobs' relaxations, the open nodes,
// what the jobs learned in their last round and the heuristics' node
// marks. With keep (a restart) the cut generator starts anew with the
// global pools' cuts (ZLMI_cutgen_restart), and the job records with the
// incumbent, pseudocosts, learned rows, relations and statistics stay for
// the next search; without (the object's end) the job records, the cut
// generator and the decomposition go too. A ZLMI_res_e; a failure leaves
// the relaxations and the tree in place.
int32_t zlmi_free_jobs(ZLMI_zlmi *o, bool keep);
// Runs the search; a ZLMI_res_e (terminations included).
int32_t zlmi_solve(ZLMI_zlmi *o);
// The search from the root on the presolved problem and the global bounds:
// the pre-root heuristics, the root cut loop, the root, then rounds until
// the termination test or a restart ends it (a restart's search gives the
// result). Makes its parts first (zlmi_alloc). A ZLMI_res_e.
int32_t zlmi_search(ZLMI_zlmi *o);
// Narrows the bounds lb, ub of the variables that the model implications of
// variable j's literal l (0: j at 1, 1: j at 0) bound, in both directions.
void zlmi_fix_implied(const ZLMI_relations &rels, int32_t j, int32_t l, double *lb, double *ub);
// Fixes each integer variable's bounds in lb, ub to its rounded start value
// in x, widened by slack on each side, narrowing the variables its model
// implications bound (zlmi_fix_implied). false, leaving the walk there, at
// the first integer variable whose start value is not integral within the
// integrality tolerance.
bool zlmi_fix_to_startsol(const ZLMI_settings &s, const ZLMI_prob &p, const ZLMI_relations &rels,
                          const std::vector<double> &x, double slack, double *lb, double *ub);
// The root's round: pushes the root node and solves it as a round of quota
// 1 between the root relaxation's events; its dive children go to *dives.
// A ZLMI_res_e.
int32_t zlmi_first_round(ZLMI_zlmi *o, std::vector<int64_t> *dives);
// The rounds of the search after the root, until the termination test or a
// restart ends them; also resumes a search that a branch limit stopped.
// pending, when given, holds the dive children the first round goes on with.
int32_t zlmi_bab_loop(ZLMI_zlmi *o, std::vector<int64_t> *pending = nullptr);
// Tightens a node's bounds [*lb, *ub] of one variable by a bound pair (lo,
// up) that holds for it, as a global bound change or a recorded node change
// does. A new bound within -snaptol..feastol of the opposite bound is snapped
// onto it, so that a crossing the tolerance allows proves nothing; a bound
// moves only when it tightens by more than the zero tolerance. false when the
// pair leaves no point within the feasibility tolerance.
bool zlmi_applyglobalbound(const ZLMI_settings &s, double lo, double up, double *lb, double *ub);
// The bound change of the child in direction dir (0 down, 1 up) of a
// branching on variable j at relaxation value v, with j's upper bound ub at the
// node. A fractional v gives the bounds floor(v) and ceil(v); a v within the
// integrality tolerance of an integer d still splits the domain: down keeps
// up to d and up from d + 1, or, with d at the upper bound, down up to d - 1
// and up from d, so that a binary at 0 or 1 has children fixed to 0 and 1.
ZLMI_bndchg zlmi_applybranching(const ZLMI_settings &s, int32_t j, double v, double ub,
                                int32_t dir);
// Appends that change to the changes of the child node (its own
// direction, variable and value), and sets the child's branching record
// (variable, direction and value). General integers split soundly at an
// integral value too ([l, d] and [d + 1, u]), not only binaries.
void ZLMI_node_applybranching(const ZLMI_settings &s, ZLMI_node *child, int32_t j, double v,
                              double ub, int32_t dir);
// Empties the node store, releasing every open node: the global bounds left
// no point below the cutoff. The nodes count as pruned by the global bounds.
void zlmi_drop_open_nodes(ZLMI_zlmi *o);
// Makes a relaxation for each parallel job (the settings' thread count).
int32_t zlmi_jobs_prepare(ZLMI_zlmi *o);
// The id of a new node that job makes (ZLMI_babjob_nextnodeid), counted
// in the nodes made; without that job (before the jobs exist) the count
// itself.
int64_t zlmi_newnodeid(ZLMI_zlmi *o, int32_t job);
// Brings the jobs in line with the relaxations: one job per relaxation,
// each on it; surplus jobs are freed after their counters were added to
// the statistics. When the number of jobs changes, the jobs' next node ids
// start anew above every id given so far, job j at that base plus j. The
// jobs then read the global bounds as they are: the use counters of the
// changed-variable stack are cleared and the stack emptied (entries the
// propagated global box has not taken in leave it to compare every
// variable at its next update). A ZLMI_res_e.
int32_t zlmi_jobs_syncprob(ZLMI_zlmi *o);

// The job record (see ZLMI_babjob). create allocates and initializes a job
// of the optimizer with the given index (0 or 1: out of space); free runs
// the destructor, frees the record and nulls the pointer (a null pointer is
// ignored).
int32_t ZLMI_babjob_create(ZLMI_zlmi *o, int32_t index, ZLMI_babjob **out);
void ZLMI_babjob_init(ZLMI_babjob *job, ZLMI_zlmi *o, int32_t index);
void ZLMI_babjob_free(ZLMI_babjob **job);
void ZLMI_babjob_destroy(ZLMI_babjob *job);
void ZLMI_babjob_releasemembers(ZLMI_babjob *job);
// Prepares the job for a solve on the optimizer's problem: its pseudocost
// record sized to the problem under the optimizer's. A ZLMI_res_e.
int32_t ZLMI_babjob_setup(ZLMI_babjob *job, ZLMI_zlmi *o);
bool ZLMI_babjob_usesopti(const ZLMI_babjob *job);
// The job's part of a round, on the job's thread: the evaluation of the
// nodes the round handed it (ZLMI_node_evaluate), one after the other up to
// its node quota, each up to its relaxation, cuts and strong-branching
// trials, touching only the job's own data (the round completes the nodes
// on its thread in the order of selection afterwards). The first failure
// stays in the loop result and in the records of that node and the job's
// later ones, which are not evaluated.
// The job stops early, the later nodes marked skipped, once the work of the
// nodes it evaluated (ZLMI_nodework_cost) reaches the settings' job round
// limit; the first node is always evaluated, so that every round makes
// progress. Nodes beyond the job's node quota are skipped too (a quota of 0
// evaluates none).
void ZLMI_babjob_solve_nodes(ZLMI_babjob *job);

// The box of a node on a job: lower and upper bounds by variable position.
struct ZLMI_nodebounds {
  std::vector<double> lb, ub;
};
// One strong-branching trial of a variable at value x: per direction (0
// down, 1 up) whether its relaxation was solved, the bound gain, and
// whether the child is infeasible or cut off.
struct ZLMI_sbtrial {
  int32_t j = -1;
  double x = 0.0;
  bool solved[2] = {false, false};
  bool closed[2] = {false, false};
  double gain[2] = {0.0, 0.0};
  int64_t iterations = 0;
};

// The part of a node's evaluation that touches nothing shared: its bounds,
// their propagation and its relaxation, solved by one job's relaxation.
struct ZLMI_nodework {
  std::unique_ptr<ZLMI_node> node;
  ZLMI_nodebounds b;
  bool empty = false;     // the bounds are infeasible
  bool allfixed = false;  // a linear node with every variable fixed
  ZLMI_relaxsol sol;
  int32_t res = ZLMI_RES_OK;
  double seconds = 0.0;
  // Conflict analysis of an infeasible propagation, and the store rows
  // that tightened bounds at the node.
  bool learned = false;
  ZLMI_conflictrow conflict;
  std::vector<int32_t> reduced;
  int64_t cutoffbounds = 0;  // bounds the objective cutoff tightened
  // Strong branching at the node: the trials made and the variable chosen
  // (-1: the pseudocosts choose).
  std::vector<ZLMI_sbtrial> trials;
  int32_t sbchoice = -1;
  int32_t job = 0;  // the job that solves the node
  // The basic pass of reduced-cost fixing on the node's relaxation: implied
  // reduced costs and fixings.
  std::vector<ZLMI_redcostbasic> implied;
  std::vector<ZLMI_bndchg> rayfixed;
  // The degeneracy factor of the node's optimal relaxation (strong
  // branching keeps to the pseudocosts above 10), and the bound reductions
  // the node's propagation found.
  double degeneracy = 1.0;
  int64_t reductions = 0;
  bool requeued = false;  // the node went back to the store unevaluated (time limit)
  double cutoff = 0.0;    // the cutoff its relaxation was solved under
  // The job's round limit of work was reached before the node's turn: the
  // node goes back to the store unevaluated.
  bool skipped = false;
  bool solved = false;    // its relaxation was solved (not closed by its bound before)
  // The outcome of the evaluation (ZLMI_nodesta_e): an optimal relaxation
  // that was branched on, an infeasible node, one cut off by its bound (or
  // closed by the gap tolerances), one closed by a solution, a relaxation
  // unbounded or without an answer (UNKNOWN: split by domain).
  int32_t status = ZLMI_NODESTA_UNKNOWN;
};

// The work units an evaluated node costs its job, as its completion counts
// them: 1 for the node, its relaxation's iterations plus 20 when it was
// solved, and each strong-branching trial's iterations plus 40.
int64_t ZLMI_nodework_cost(const ZLMI_nodework &w);

// The evaluation of a node on its job, in this order: the node's box from
// the global bounds and its changes (the branching bound the last of them),
// the node presolve (propagation of the box; an empty box gives
// ZLMI_NODESTA_INFEAS), and, unless every variable of a pure integer linear
// node is fixed, ZLMI_node_relaxandcut. w->status holds the outcome; what
// touches the search's shared data (the pool, the pseudocosts, the
// branching) waits for the node's completion after the round, in the order
// of selection. A ZLMI_res_e.
int32_t ZLMI_node_evaluate(ZLMI_node *node, ZLMI_babjob *job, ZLMI_nodework *w);
// A node's relaxation, cuts and status: ZLMI_NODESTA_OBJ_CUTOFF without a
// solve when the node's bound is already not below the cutoff; else
// ZLMI_node_solverelax, the node cut round (its relaxations' iterations
// added up), the degeneracy of an optimal answer, the basic pass of
// reduced-cost fixing and the strong-branching trials, and the status by
// the relaxation's answer (optimal: RELAX_OPTIMAL, or OBJ_CUTOFF when the
// raised bound reaches the cutoff; infeasible: INFEAS; unbounded:
// INFEAS_OR_UNBOUNDED; stopped at the objective cutoff: OBJ_CUTOFF; else
// UNKNOWN, an ill-posed answer of the child task counted in the job). A
// ZLMI_res_e.
int32_t ZLMI_node_relaxandcut(ZLMI_node *node, ZLMI_babjob *job, ZLMI_nodework *w);
// Solves the node's relaxation over w->b (ZLMI_babjob_solverelax); an answer
// that decides nothing (no status, not stopped by the time limit or the
// cutoff) from a stored basis is retried once from the root's basis
// (ZLMI_babjob_resetnodebasis). An optimal answer raises the node's bound
// to its own. A ZLMI_res_e.
int32_t ZLMI_node_solverelax(ZLMI_node *node, ZLMI_babjob *job, ZLMI_nodework *w);
// One solve of the job's relaxation at the node's box b within timelimit
// seconds (negative: none): the node's cut rows are loaded first, and its
// stored basis, when it has one, is the hot start. A ZLMI_res_e.
int32_t ZLMI_babjob_solverelax(ZLMI_babjob *job, const ZLMI_node &node, const ZLMI_nodebounds &b,
                               double timelimit, ZLMI_relaxsol *sol);
// Loads into the job's relaxation the node's cut rows it does not hold
// (rows of the node's ancestors it shares stay). A ZLMI_res_e.
int32_t ZLMI_node_addcutrows(const ZLMI_node &node, ZLMI_babjob *job);
// After the node cut round added cuts to the node: takes out of the node's
// cut list the cuts whose rows are basic in the last solve's basis,
// keeping the order, takes their statuses out of that basis and stores the
// reduced basis as the node's. *removed tells whether any cut went; the
// caller then solves the relaxation again. Only linear relaxations whose
// basis covers every row are handled. A ZLMI_res_e.
int32_t ZLMI_node_dropbasiccuts(ZLMI_node *node, ZLMI_babjob *job, ZLMI_nodework *w, bool *removed);
// ZLMI_node_dropbasiccuts taking the superbasic rows out too (rows an
// interior-point answer's crossover leaves between their bounds).
int32_t ZLMI_node_dropinactivecuts(ZLMI_node *node, ZLMI_babjob *job, ZLMI_nodework *w,
                                   bool *removed);
// Replaces the node's stored basis by the root relaxation's optimal basis
// (packed for the job's relaxation columns); without one the node drops its
// basis and starts cold. A ZLMI_res_e.
int32_t ZLMI_babjob_resetnodebasis(ZLMI_babjob *job, ZLMI_node *node);
// The node's box on the job: the global bounds with each of the node's
// changes applied from the root down (zlmi_applyglobalbound); *infeasible
// is set, and the box left as far as it got, when a change leaves no point.
// A ZLMI_res_e.
int32_t ZLMI_babjob_applyglobalbounds(const ZLMI_babjob *job, const ZLMI_node &node,
                                      ZLMI_nodebounds *b, bool *infeasible);
// Whether the relaxation values x are integral in the box b: every integer
// variable that b does not fix lies within the integrality tolerance of an
// integer.
bool ZLMI_babjob_isintegral(const ZLMI_babjob *job, const ZLMI_nodebounds &b,
                            const std::vector<double> &x);
// Empties the job's cut pool and conic cut pool into their parents, the
// optimizer's pools (a cut the parent holds already is released). A
// ZLMI_res_e.
int32_t ZLMI_babjob_flushcutpools(ZLMI_babjob *job);
void ZLMI_babjob_addwork(ZLMI_babjob *job, int64_t n);
// The objective cutoff for the job's nodes: +inf, or the integral cutoff
// of the incumbent (zlmi_integral_cutoff), the smaller of that and the
// optimizer's cutoff.
int32_t ZLMI_babjob_getcutoff(const ZLMI_babjob *job, double *value);
// The branching variables of node and its ancestors, nearest first, the
// root excluded. 0 or 1 (out of space).
int32_t ZLMI_babjob_getbranchpath(const ZLMI_babjob *job, const ZLMI_node &node,
                                  std::vector<int32_t> *path);
// Appends (variable, bound) to the pending global lower or upper bounds; 0
// or 1 (out of space).
int32_t ZLMI_babjob_pushgloballb(ZLMI_babjob *job, int32_t var, double bound);
int32_t ZLMI_babjob_pushglobalub(ZLMI_babjob *job, int32_t var, double bound);
// The next node id; advances it by the number of jobs.
int64_t ZLMI_babjob_nextnodeid(ZLMI_babjob *job);
// Zeroes the round counters; the quota, iteration limit and deepest node
// stay.
void ZLMI_babjob_resetstats(ZLMI_babjob *job);
// Adds the round counters into the statistics; returns the new total tree
// weight.
double ZLMI_babjob_addstats(const ZLMI_babjob *job, ZLMI_stats *stats);
// Sets the branching-direction rule from a settings code; a code above 8
// leaves it unchanged.
void ZLMI_babjob_setbranchrule(ZLMI_babjob *job, int32_t code);
// The child the job's rule prefers for a branching on variable j at value
// v with node bounds lb, ub of j: 1 up, 0 down.
int32_t ZLMI_babjob_preferreddir(const ZLMI_babjob *job, int32_t j, double v, double lb, double ub);
// Applies the jobs' pending global bounds to the global bounds, job by job,
// and empties the lists: a new lower bound within -snap..feasibility
// tolerance above the upper bound becomes it, and a bound moves only when
// it tightens by more than the minimum bound change (likewise for upper
// bounds). The number of bounds changed goes to *count; a ZLMI_res_e (a
// bound-changed handler's answer).
int32_t zlmi_apply_pending_bounds(ZLMI_zlmi *o, int64_t *count);
// Sets the global lower (upper) bound of variable j to v; a change raises
// the bound-changed event with the old bound, whose handlers' first
// nonzero answer is returned (the bound stays changed).
int32_t zlmi_setgloballb(ZLMI_zlmi *o, int32_t j, double v);
int32_t zlmi_setglobalub(ZLMI_zlmi *o, int32_t j, double v);
// The handler of the global bound changes (user data: the optimizer): the
// event's variable goes onto the changed-variable stack when its use
// counter is 0 (the stack doubles its room when full), then its counter
// grows. 1 when out of space.
int32_t zlmi_boundchange_handler(void *user, const ZLMI_event *ev);
// Subscribes the handler, named "Global var bound change event handler",
// to the global bounds' lower- and upper-bound-changed events; *own tells
// whether this call did (a handler subscribed already stays). A ZLMI_res_e.
int32_t zlmi_watch_global_bounds(ZLMI_zlmi *o, bool *own);
// Unsubscribes the handler from both types and frees it; nothing without
// one.
void zlmi_unwatch_global_bounds(ZLMI_zlmi *o);
// One round: up to quota open nodes per job (in AUTO selection the dive
// children in dives first, so that each job goes on with its dive) have
// their relaxations solved in parallel, the i-th selected by job i modulo
// the number of jobs, and are then completed one by one in the order of
// selection. dives receives the round's dive children.
int32_t zlmi_parallel_solve_nodes(ZLMI_zlmi *o, int64_t quota, std::vector<int64_t> *dives);
// The node quota per job of a round: the open nodes shared among the jobs,
// at least 1 and at most twice the most nodes a job solved in the last
// round (largest) plus 1.
int64_t zlmi_nodequota(int64_t open, int32_t jobs, int64_t largest);
// What a round's jobs learned, taken in after the round: their pseudocosts
// are merged into the global record, and the learned rows of the round's
// nodes (their number in nodes) go to the conflict store, which then drops
// its old rows and switches off the analyses that do not pay. A ZLMI_res_e.
int32_t zlmi_process_global_bounds(ZLMI_zlmi *o, int32_t nodes);
// The progress callback (empty: none), and the call of it with an event:
// 0 without a callback, else its answer, which a caller passes on as its
// result when nonzero.
void zlmi_setcallback(ZLMI_zlmi *o, std::function<int32_t(int32_t event)> callback);
int32_t zlmi_callback(ZLMI_zlmi *o, int32_t event);
inline int32_t zlmi_event(ZLMI_zlmi *o, int32_t event) { return zlmi_callback(o, event); }
// The best bound is never below the global bound once it is set.
void zlmi_setglobalbound(ZLMI_zlmi *o, double value);
void zlmi_setrootbound(ZLMI_zlmi *o, double value);
double zlmi_getrootbound(const ZLMI_zlmi *o);
// Whether there is an incumbent; its objective (minimized sense) in *out.
bool zlmi_getbestobj(const ZLMI_zlmi *o, double *out);
// The number of integer solutions that became the incumbent.
int32_t zlmi_getnumsols(const ZLMI_zlmi *o);
// The open node that comes first under the ordering (ZLMI_nodeorder_e),
// null when no node is open.
const ZLMI_node *zlmi_getbestnode(const ZLMI_zlmi *o, int32_t ordering);
// The numerical epsilon of a problem: 1e-16 * 10^ceil(log10(max(m, 1)))
// for m the largest absolute objective coefficient, clamped to the
// settings' epsilon floor and ceiling.
double zlmi_numeric_eps(const ZLMI_settings &s, const ZLMI_prob &p);
// ZLMI_RES_TRM_MAX_TIME once the time limit (-1 none) is passed, else 0.
int32_t zlmi_check_time(const ZLMI_zlmi *o);
// Counters and times of the run, restarts included.
int64_t zlmi_getnumsolvednodes(const ZLMI_zlmi *o);
int64_t zlmi_getnumbranches(const ZLMI_zlmi *o);
int64_t zlmi_getnumrelaxs(const ZLMI_zlmi *o);
int64_t zlmi_getsimplexiters(const ZLMI_zlmi *o);
int64_t zlmi_getintpntiters(const ZLMI_zlmi *o);
// Adds what the counters of a sub-problem's optimizer (now) grew by since
// seen to the parent's statistics total, and seen takes the new values:
// relaxations, branches, solved nodes, relaxation and simplex iterations,
// strong-branching trials and their iterations, work and heuristic work
// units, ill-posed certificates.
// The sub-optimizer keeps its own counters (its limits are judged on
// them), so the parent is given the growth only, however often it merges.
void zlmi_stats_merge(const ZLMI_stats &now, ZLMI_stats *seen, ZLMI_stats *total);
// Relaxations answered with a primal or a dual ill-posed certificate.
int64_t zlmi_getnumprimillposedcer(const ZLMI_zlmi *o);
int64_t zlmi_getnumdualillposedcer(const ZLMI_zlmi *o);
double zlmi_getprobingtime(const ZLMI_zlmi *o);
double zlmi_getrootpresolvetime(const ZLMI_zlmi *o);
double zlmi_getroottime(const ZLMI_zlmi *o);
double zlmi_getrootoptimizertime(const ZLMI_zlmi *o);
// The smallest bound over every node not closed and the incumbent; false
// when no bound is known.
bool zlmi_getbestbound(const ZLMI_zlmi *o, double *bound);
// Absolute and relative gap; false unless a bound and an incumbent exist.
bool zlmi_getgap(const ZLMI_zlmi *o, double *absgap, double *relgap);
// Seconds since the optimizer object was made.
double zlmi_elapsed(const ZLMI_zlmi *o);
// Offers a point that a heuristic found: its integer variables are rounded,
// the continuous part is solved anew with them fixed when the point does not
// meet the rows, and the result becomes the incumbent only when it meets
// the problem within the feasibility tolerance and improves the objective.
// accepted tells whether it did; a ZLMI_res_e. The solve of the completion
// gets at most seconds when that is not negative (a completion it cuts
// short offers nothing).
int32_t zlmi_offersolution(ZLMI_zlmi *o, const std::vector<double> &x, bool *accepted,
                           double seconds = -1.0);
// Solves the continuous part of the incumbent once more with the integer
// variables fixed and precise tolerances; the result replaces the incumbent
// when it violates the problem less at no worse objective.
int32_t zlmi_polish(ZLMI_zlmi *o);
// The variable the pseudocosts branch on at the relaxation values x of a
// node with bounds lb, ub: among the unfixed integer variables fractional
// at x, binaries first, then the largest product of the two directions'
// estimated bound gains, then the lowest position; -1 when there is none.
// The pseudocosts are those of ps (a job's record), the optimizer's when
// null.
int32_t zlmi_branchvar(const ZLMI_zlmi *o, const std::vector<double> &x,
                       const std::vector<double> &lb, const std::vector<double> &ub,
                       const ZLMI_pscost *ps = nullptr);

// The estimate of the best solution under a node with a bound, from the
// relaxation values x: the bound plus, over the integer variables, the
// smaller of the pseudocost-weighted distances to the next integer up and
// down. Nothing for a node without a bound.
void ZLMI_node_computeestimate(const ZLMI_prob &p, const ZLMI_pscost &ps, const double *x,
                               ZLMI_node *node);

// A branching candidate: the variable, whether it is binary at the node,
// its sort key (score), its pseudocost product estimate (replaced by the
// strong-branching product once trials decide it), its up-inference ratio
// and the normalized pseudocost and inference scores the key mixes.
struct ZLMI_branchcand {
  int32_t j = -1;
  bool binary = false;
  double score = 0.0, product = 0.0, inference = 0.0, pscorenorm = 0.0, infscorenorm = 0.0;
};
// The candidate order: binaries first, then the higher score, then the
// lower position.
bool ZLMI_branch_candcompare(const ZLMI_branchcand &a, const ZLMI_branchcand &b);
// The mean up-inference ratio over the problem's integer variables (0
// without any).
double ZLMI_branch_avginference(const ZLMI_prob &p, const ZLMI_inference &inf);
// The degeneracy factor of an optimal simplex relaxation at a node with
// bounds lb, ub: with I inequality rows (cut rows included), D_r of them
// nonbasic with a dual above 1e-9 in magnitude, E basic equality rows, D_v
// nonbasic variables with a reduced cost above the feasibility tolerance in
// magnitude and F fixed ones among the other nonbasic variables, N = n + I
// + E - m - F over m rows (cut rows included), the dual degeneracy is d = 1
// - (D_r + D_v) / N (0 for N <= 0) and the variable-row ratio r = (I + E +
// n - D_r - D_v - F) / m (1 without rows); the factor is (r < 2 ? 1 : 10 r)
// times (d < 0.8 ? 1 : 10^(10 (d - 0.7))). 1 without a basis.
double ZLMI_branch_degeneracy(const ZLMI_prob &p, const ZLMI_settings &s, const ZLMI_relaxsol &sol,
                              const double *lb, const double *ub);
// The first integer variable (by position) whose bounds lb, ub differ (a
// NaN bound counts as unfixed) and the value to split it at: 0.5 between
// infinite bounds, upper - 0.5 or lower + 0.5 with one infinite bound,
// else the midpoint m, or m - 0.5 when m is integral within the
// integrality tolerance. false when every integer variable is fixed.
bool ZLMI_branch_firstunfixed(const ZLMI_settings &s, const ZLMI_prob &p, const double *lb,
                              const double *ub, int32_t *var, double *value);
// The child preferred by the settings' branching direction (the one a dive
// continues with) for a branching on variable j at value v, node bounds
// lb, ub of j: 1 up, 0 down. Free and up prefer the up child; near and far
// compare v's fraction with one half; root LP goes down when v lies below
// the root relaxation's value, guided towards the incumbent's value (up
// without one);
// pseudocost takes the direction of the smaller estimated gain (distance
// one half at an integral value); ZLMI_BRANCHDIR_ROOM goes up unless there
// is more than half a unit more room above than below.
int32_t zlmi_preferreddir(const ZLMI_zlmi *o, int32_t j, double v, double lb, double ub,
                          const ZLMI_pscost *ps = nullptr);
// Sizes the jobs' pseudocost records to the jobs and the problem (the
// optimizer's record too, when the problem's size changed); a ZLMI_res_e.
int32_t zlmi_jobs_pscost(ZLMI_zlmi *o);
// Merges the jobs' pseudocost records into the optimizer's.
void zlmi_merge_pscosts(ZLMI_zlmi *o);
// Carries the optimizer's pseudocosts, the jobs' merged in, over to a
// problem of count variables whose variable j was variable ids[j] (-1: a new
// one): each keeps its history as one observation of its mean. A ZLMI_res_e.
int32_t zlmi_map_pseudocosts(ZLMI_zlmi *o, const int32_t *ids, int32_t count);
// Once the tree is exhausted, puts the deferred leaves solved under a
// cutoff above the present one back among the open nodes.
void zlmi_requeue_deferred(ZLMI_zlmi *o);
// The termination test: 0 to go on, else the result that ends the search.
int32_t zlmi_check_termination(ZLMI_zlmi *o);
// The step s of an objective whose every term is an integer variable with
// an integral coefficient: the greatest common divisor of the coefficients.
// 0 when the objective is not integral on solutions or is nonlinear.
double zlmi_objectivestep(const ZLMI_prob &p);
// The value below which a solution must lie to improve on the incumbent
// (+inf without one): the incumbent's objective, one objective step lower
// when the objective is integral on solutions.
double zlmi_getcutoff(const ZLMI_zlmi *o);
// The value below which a solution must lie to improve on one of objective
// z: one objective step lower when the objective is integral on solutions,
// else z less a relative 1e-9.
double zlmi_integral_cutoff(const ZLMI_zlmi *o, double z);

struct ZLMI_propbox;

// The implication stage of a propagation: the implications and cliques of
// the variables the box fixes beyond the global bounds, each variable once
// per propagation (passed, one mark per variable), within a work budget per
// pass; what they tighten goes through the box's setter.
struct ZLMI_implicationstage {
  const ZLMI_zlmi *o;
  std::vector<char> passed;
};
int32_t ZLMI_implicationstage_run(void *user, ZLMI_propbox *box, char *infeasible);

#endif
