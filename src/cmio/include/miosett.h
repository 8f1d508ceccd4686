// The settings of a mixed-integer run: tolerances, limits and switches read
// by every part of the optimizer, filled from the task's parameters at the
// entry and read-only during the search. Also the small tolerance tests that
// compare numbers with the zero or the feasibility tolerance.
#ifndef ZOLMA_CMIO_MIOSETT_H
#define ZOLMA_CMIO_MIOSETT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct zlmtaskt;

// Node selection codes.
enum ZLMI_nodesel_e : int32_t {
  ZLMI_NODESEL_BEST = 0,    // smallest bound first
  ZLMI_NODESEL_PSEUDO = 1,  // smallest pseudocost estimate first
  ZLMI_NODESEL_DEPTH = 2,   // deepest first
  ZLMI_NODESEL_AUTO = 3,    // best estimate and best bound in turn, with plunges
  ZLMI_NODESEL_RATIO = 4,   // plunges while the gap ratio allows, then the queue
};

// The node selection parameters: the plunge factor of the interleaved
// selector, then the best-bound period, the gap-ratio threshold and the two
// depth factors of the ratio selector.
constexpr double ZLMI_NODESEL_PARAMS[5] = {1.0, 10.0, 0.25, 0.1, 1.0};

// A branching direction beyond the parameter's codes: up unless the node
// leaves more room above the value than below.
constexpr int32_t ZLMI_BRANCHDIR_ROOM = 8;

struct ZLMI_settings {
  int32_t seed = 0;
  double zerotol = 1e-9;         // eps of the absolute tolerance tests
  // Clamps of the optimizer's numerical epsilon (zlmi_numeric_eps).
  double epsfloor = 1e-9, epsceil = 1e-6;
  double snaptol = 1e-11;        // bound changes past the opposite bound by less snap onto it
  double minboundchange = 1e-6;  // smaller global bound changes are not applied
  double inttol = 1e-5;          // integrality tolerance
  double feastol = 1e-6;         // feasibility tolerance
  double combinedtol = 1e-6;     // the smaller of the two above
  double roundtol = 1e-6;        // margin of reduced-cost fixing
  int32_t maxsols = -1;          // -1: no limit on the solutions found
  int64_t maxbranches = -1;
  int64_t maxrelaxs = -1;
  double timelimit = -1.0;  // seconds; -1 none
  double absgaptol = -1.0;
  double relgaptol = -1.0;
  double relgapconst = 1e-10;
  double upperobjcut = 0.0;  // minimization sense; a bound at or above stops the run
  double lowerobjcut = 0.0;  // an incumbent at or below stops the run
  int32_t numthreads = 1;
  bool presolve = true;
  // Propagation of the objective row against a known solution's value in
  // the presolve (the restarts' presolve has the incumbent).
  bool presolveobjprop = false;
  // The same propagation in every node's bound propagation, against the
  // incumbent's cutoff (objprop.h).
  bool nodeobjprop = false;
  // Dual fixing of rows in the presolve: an inequality that some optimum
  // holds tight becomes an equation.
  bool presolvedualfix = false;
  // Substitution of implied free columns in the presolve.
  bool presolveaggregator = true;
  // Scaling of the rows and of the continuous columns by powers of two at
  // the start of a solve's first presolve run; no parameter sets it.
  bool presolvescalecolumns = false;
  bool redcostfixing = true;
  int32_t probinglevel = -1;
  // Variable-bound relations of the continuous variables from their
  // two-entry rows with an integer partner: 0 none, 1 (also for -1) and 2
  // derived (ZLMI_presolve_updatevbs).
  int32_t vbdetectionlevel = 1;
  int32_t symmetrylevel = 2;
  bool conicouterapprox = false;
  int32_t rootoptimizer = 0;
  int32_t nodeoptimizer = 2;
  int32_t rootcutrounds = 100;
  // Cut families switched on, indexed by ZLMI_sepfamily_e.
  bool cutcmir = true, cutgmi = true, cutclique = true, cutknapsack = true;
  // The projected implied-bound separator follows the same parameter as
  // the plain one but has a switch of its own.
  bool cut_implied_bound = true, cut_projected_implied_bound = true, cutlipro = false;
  int32_t cutselectionlevel = -1;
  double cut_min_efficacy = 1e-3, cut_rel_efficacy = 1e-2, cut_min_orthogonality = 0.5;
  double smalltol = 1e-6;
  double cut_frac_min = 0.0, cut_frac_max = 0.0;  // 0: the separator's own defaults
  // A row side or bound k counts as integral when k - floor(k + t) <= t.
  double integral_bound_tol = 1e-14;
  int32_t cutpool_max_size = 5000, cutpool_max_age = 250, cutpool_min_checks = 50;
  // Node cut rounds: whether they run, whether every job has its own
  // rounding separator, whether separators feed their owner's pool, and
  // the cut budget of one node round.
  bool nodecuts = true;
  bool job_separators = true, separator_pool_link = true;
  int32_t node_cut_limit = 200;
  double reldualboundimprovement = 1e-3;
  int32_t heuristiclevel = 3;
  int32_t feaspumplevel = -1;  // the pump runs once when above 0; 1 mixes in the objective
  int32_t feaspump_max_runs = 0;    // 1 when feaspumplevel is above 0
  double feaspump_objweight = 0.0;  // the objective's first share: 1 at level 1
  double rins_work_frac = 0.1;      // RINS's relaxation work within this share of the search's
  int64_t rins_max_fails = 3;       // RINS stops after so many runs in a row without improving
  bool submip_warmstart = false;    // heuristic sub-problems: unpresolved, from the caller's basis
  bool dive_watchrows = true;       // dives propagate the rows of their changes only
  int64_t rinsnodes = -1;      // branch limits of the neighbourhood sub-problems; not positive: off
  int64_t rensnodes = -1;
  int64_t crossovernodes = -1;
  double heur_work_fraction =
      0.25;                       // share of the search's relaxation iterations the dives may use
  int64_t job_round_work = 1000;  // a round's work until a node has been solved
  // A job's node quota and relaxation iteration limit before the first
  // round sets them.
  int64_t initialnodequota = 50;
  int64_t initialworklimit = 10000000;
  bool constructsol = false;
  // The names of the problem's items: 0 none, 1 the task's, 2 generated
  // (miomain_setnames).
  int32_t namingmode = 2;
  // The preferred child of a branching: the ZLM_BRANCH_DIR_* codes, or
  // ZLMI_BRANCHDIR_ROOM.
  int32_t branchdir = 0;
  int32_t nodeselection = ZLMI_NODESEL_AUTO;
  int32_t varselection = 1;  // 0 free, 1 pseudocost, 2 strong
  int32_t minreliability = 5;
  int32_t restartlimit = 10;
  // Decomposition into independent blocks (decomp.h): 0 off, 1 small blocks
  // solved in presolve, 2 also the decomposed solve after the root, 3 and
  // above the decomposed solve right after the presolve.
  int32_t blocklevel = 0;
  // Learned rows (conflict.h). The levels as given (-1 automatic, 0 off, 1
  // default, 2 never switched off and dual-ray rows kept longer); the
  // solve resolves them into the switches, switch-off limits (-1 never) and
  // age limits below, and answers an unknown level with the internal error.
  int32_t conflictlevel = -1, dualraylevel = -1;
  bool conflicton = true;
  bool dualrayon[2] = {true, true};  // infeasible, cut-off relaxations
  int32_t conflictswitchoff = 1000, dualrayswitchoff = 10;
  int32_t conflictage = 100, dualrayage = 10;
  double dualraytol = 1e-12;
  int32_t logfreq = 100;  // nodes between progress lines
  std::string debugtext;
  std::vector<std::string> debugswitches;
  bool dump_log = false, dump_prob = false, dumppresolve = false;
  // The presolve statistics file: its path (looked up under ZLMI_STAT_NAME,
  // which yields none, so no such file is written unless a caller sets it),
  // and the task's statistics file name and key that lead each of its lines.
  std::string statpath, statname, statkey;
};

// Resolves the conflict and dual-ray analysis levels into their switches
// and limits (conic tells whether the problem has conic parts); false for
// an unknown level.
bool ZLMI_settings_resolveconflicts(ZLMI_settings *s, bool conic);

// The built-in defaults with the given arguments; the objective cuts are
// the largest and the lowest finite doubles.
ZLMI_settings ZLMI_settings_create(int32_t seed, int32_t numthreads, bool outerapprox,
                                   int32_t branchdir, int32_t nodeselection);
// The same with symmetry handling and restarts switched off, for the
// optimizers of sub-problems.
ZLMI_settings ZLMI_settings_createsub(int32_t seed, int32_t numthreads, bool outerapprox,
                                      int32_t branchdir, int32_t nodeselection);
// The settings of a run on the task: the defaults overwritten from the
// task's parameters. sign is 1 for a minimization and -1 for a
// maximization task; the objective cuts are mirrored into the minimized
// sense by it.
ZLMI_settings ZLMI_settings_fromtask(zlmtaskt *task, int32_t numthreads, double sign);
// The node-selection code of a ZLM_IPAR_MIO_NODE_SELECTION value.
int32_t ZLMI_settings_nodeselection(int32_t parameter);
// Sets the dump switches from the debug switch list ("dumplog", "dumpprob",
// "dumppresolve"); answers whether "dumppresolve" was there.
bool ZLMI_settings_setdebugflags(ZLMI_settings *s);
// Whether the debug switch list holds the name exactly.
bool ZLMI_settings_hasdebugswitch(const ZLMI_settings &s, const char *name);
// The name under which the settings look up the presolve statistics-file
// path, and the lookup: no name has a path in this system (an empty text).
inline constexpr const char *ZLMI_STAT_NAME = "ZLMI_STAT_NAME";
inline std::string ZLMI_settings_lookuppath(const char *name)
{
  static_cast<void>(name);
  return {};
}
// The text split at the separator into words: a separator at the start
// of the text is skipped, every further one ends a word, so "a::b" gives
// a, an empty word and b, ":a" gives a and "a:" gives a and an empty word.
std::vector<std::string> ZLMI_debug_split(const std::string &text, char separator = ':');
// Whether one of the words equals the name (case-sensitive).
bool ZLMI_debug_hasoption(const std::vector<std::string> &words, const char *name);
// Writes the statistics line "statname,statkey,name,value\n" to f; 0.
int32_t ZLMI_debug_writestatline(const ZLMI_settings &s, std::FILE *f, const char *name,
                                 const char *value);
// Appends one line per (name, count) to the presolve statistics file when
// the debug switch "presolve_stat" is on and the settings hold its path;
// 0, or ZLMI_RES_ERR_FOPEN when the file cannot be opened.
int32_t ZLMI_debug_appendstats(const ZLMI_settings &s,
                               const std::vector<std::pair<const char *, int64_t>> &counts);

// Tolerance tests. The ZLMI_tol_ ones compare a - b with the zero
// tolerance, the ZLMI_reltol_ ones the relative difference rel(a, b) with
// the feasibility tolerance; rel(a, b) is a - b when that is infinite or
// NaN, else (a - b) / max(|a|, |b|, 1).
double ZLMI_sign(double x);  // sign of an infinite x, else 0
double ZLMI_tol_floor(const ZLMI_settings &s, double x);
double ZLMI_tol_ceil(const ZLMI_settings &s, double x);
double ZLMI_tol_isint(const ZLMI_settings &s, double x);
bool ZLMI_tol_eq(const ZLMI_settings &s, double a, double b);
bool ZLMI_tol_lt(const ZLMI_settings &s, double a, double b);
bool ZLMI_tol_gt(const ZLMI_settings &s, double a, double b);
bool ZLMI_tol_le(const ZLMI_settings &s, double a, double b);
bool ZLMI_tol_ge(const ZLMI_settings &s, double a, double b);
double ZLMI_tol_floor_feas(const ZLMI_settings &s, double x);
bool ZLMI_reltol_eq(const ZLMI_settings &s, double a, double b);
bool ZLMI_reltol_lt(const ZLMI_settings &s, double a, double b);
bool ZLMI_reltol_gt(const ZLMI_settings &s, double a, double b);
bool ZLMI_reltol_le(const ZLMI_settings &s, double a, double b);
bool ZLMI_reltol_ge(const ZLMI_settings &s, double a, double b);

#endif
