// Inside the primal heuristics: the record of each heuristic with its run
// limits and statistics, the state that the heuristics keep over a run, the
// checked offer and the point completion that most of them end in. Only the
// heur_* sources include this header.
#ifndef ZOLMA_CMIO_HEURIMPL_H
#define ZOLMA_CMIO_HEURIMPL_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/miores.h"
#include "cmio/include/mioutil.h"
#include "cmio/include/posset.h"
#include "cmio/include/repair.h"
#include "zolma.h"

struct ZLMI_optienv;
struct ZLMI_feaspump;

// RINS's state over a run of the optimizer.
struct ZLMI_rins {
  double improve_tol = 1e-6;  // a run succeeds when the relative improvement exceeds this
  int64_t fails = 0;          // consecutive runs without success
  int64_t subbranches = 0;    // branches of all its sub-problems
  int64_t subwork = 0;        // relaxation work of all its sub-problems
  double fix_frac = 0.9;      // share of the integer variables fixed, within [0.1, 0.9]
  int32_t adaptations = 0;    // changes of fix_frac
};
int32_t ZLMI_rins_create(ZLMI_rins **out);
// The cuts a sub-problem of the neighbourhood heuristics starts with: the
// root cut rows, then those of the node (none without a node).
struct ZLMI_cut;
struct ZLMI_node;
std::vector<const ZLMI_cut *> ZLMI_zlmi_copynodecuts(const ZLMI_zlmi *o, const ZLMI_node *node);
// Intersects lb, ub with the node's bound changes; false when a domain
// comes out empty.
bool ZLMI_node_applybounds(const ZLMI_node &node, std::vector<double> &lb, std::vector<double> &ub);
// The relaxation of an open node on job 0's relaxation (between rounds):
// the node's cuts loaded, from the node's basis; sol keeps its unknown
// status when the node's box is empty.
int32_t ZLMI_rins_solvenode(ZLMI_zlmi *o, const ZLMI_node &node, ZLMI_relaxsol *sol);
void ZLMI_rins_free(ZLMI_rins **rins);

enum ZLMI_heurid_e : int32_t {
  ZLMI_HEUR_TRIVIAL = 0,
  ZLMI_HEUR_SHIFTPROP,
  ZLMI_HEUR_FEASLS,
  ZLMI_HEUR_RELAXTRIAL,
  ZLMI_HEUR_SIMPLEROUND,
  ZLMI_HEUR_ZIROUND,
  ZLMI_HEUR_ROUNDROWS,
  ZLMI_HEUR_SHIFT,
  ZLMI_HEUR_MINLOCKDIVE,
  ZLMI_HEUR_NEARFRACDIVE,
  ZLMI_HEUR_UPDIVE,
  ZLMI_HEUR_VECLENDIVE,
  ZLMI_HEUR_FEASPUMP,
  ZLMI_HEUR_RENS,
  ZLMI_HEUR_RINS,
  ZLMI_HEUR_CROSSOVER,
  ZLMI_HEUR_OPTFACE,
  ZLMI_HEUR_COUNT
};

// The node a list of heuristics runs at: its bounds, its relaxation point
// and depth, and whether point completion polishes (before branching).
struct ZLMI_heurnode {
  const std::vector<double> *lb = nullptr, *ub = nullptr, *x = nullptr;
  int32_t depth = 0;
  bool polish = false;
  const ZLMI_relaxbasis *basis = nullptr;  // the node relaxation's basis, or null
  int32_t job = 0;                         // the job whose node it is
};
struct ZLMI_heur;
// A heuristic's run at a node: user data, the optimizer, the heuristic's
// record (whose work counter it adds to) and the node; a ZLMI_res_e.
using ZLMI_heurrunfn = int32_t (*)(void *user, ZLMI_zlmi *o, ZLMI_heur *h,
                                   const ZLMI_heurnode &node);

// One heuristic: its name, the run of a list's entry, the limits under
// which it runs at nodes and its statistics.
struct ZLMI_heur {
  const char *name = "";
  // The heuristic (ZLMI_heurid_e) whose statistics record a job's entry
  // runs on; -1 for a record that is its own statistics.
  int32_t id = -1;
  ZLMI_heurrunfn run = nullptr;  // for an entry of a list; null otherwise
  void *user = nullptr;          // first argument of run
  int64_t maxfailstreak = -1;    // skipped while failstreak exceeds this (-1: never)
  // Skipped while nruns exceeds this and globalsucc is 0 (-1: never).
  int64_t maxruns = -1;
  int64_t maxdepth = -1;  // skipped at nodes deeper than this (-1: no limit)
  // The budget's choice among the dives: lower runs first; the chosen one
  // goes back to initialpriority, the others lose 1 per choice.
  int32_t priority = 10, initialpriority = 10;
  int64_t nruns = 0, nsucc = 0, failstreak = 0;
  // nsucc as the limits see it: refreshed between rounds, so a success
  // lifts maxruns only from the next round on.
  int64_t globalsucc = 0;
  int64_t lastwork = 0;     // work of the last run (0 when skipped or failed)
  int64_t nsols = 0;        // points it found that became the incumbent
  int64_t work = 0;         // relaxation iterations or touched entries
  double seconds = 0.0;     // time spent in its runs
  double firsttime = -1.0;  // run time at its first incumbent, -1 none
};

// Sets up the record (name kept, not copied): run, limits (-1: none),
// user data; counters and priorities zero.
void ZLMI_heur_create(ZLMI_heur *h, const char *name, ZLMI_heurrunfn run, int64_t maxdepth,
                      int64_t maxfailstreak, int64_t maxruns, void *user);
// Whether the limits of h let it run at a node of depth depth.
bool ZLMI_heur_allowed(const ZLMI_heur &h, int32_t depth);
inline void ZLMI_heur_setglobalsucc(ZLMI_heur *h, int64_t n) { h->globalsucc = n; }

// An ordered list of heuristics (not owning them: the records are the
// state's, which reports on every heuristic), with room for 32.
struct ZLMI_heurlist {
  static constexpr int32_t room = 32;
  std::array<ZLMI_heur *, room> slot{};
  int32_t count = 0;
};
// Makes an empty list (1 when out of space) and frees one (null accepted;
// the records stay).
int32_t ZLMI_heurlist_create(ZLMI_heurlist **out);
void ZLMI_heurlist_free(ZLMI_heurlist **list);
// Appends h with the priority (also its initial priority); 1 when the list
// is full, and nothing is appended.
int32_t ZLMI_heurlist_add(ZLMI_heurlist *list, ZLMI_heur *h, int32_t priority);
inline ZLMI_heur *ZLMI_heurlist_get(const ZLMI_heurlist &list, int32_t i) { return list.slot[i]; }
// The budget's choice at a node of depth depth: the list sorted in place
// into ascending priority, then the first entry whose limits allow a run.
// The chosen entry's priority is reset, every other one's lowered by 1
// (all of them when none qualified). Answers the entry, null for none.
ZLMI_heur *ZLMI_heurlist_choose(ZLMI_heurlist *list, int32_t depth);

// The heuristic lists of one branch-and-bound job: its own entries of the
// four dives and the four roundings, whose limits, priorities and success
// counts are the job's (the runs also count into the optimizer's
// statistics record of each heuristic), and the job's current node.
struct ZLMI_heurjob {
  static constexpr int32_t dives[] = {ZLMI_HEUR_MINLOCKDIVE, ZLMI_HEUR_NEARFRACDIVE,
                                      ZLMI_HEUR_UPDIVE, ZLMI_HEUR_VECLENDIVE};
  static constexpr int32_t roundings[] = {ZLMI_HEUR_SIMPLEROUND, ZLMI_HEUR_ZIROUND,
                                          ZLMI_HEUR_ROUNDROWS, ZLMI_HEUR_SHIFT};
  ZLMI_heurjob() = default;
  ZLMI_heurjob(const ZLMI_heurjob &) = delete;
  ZLMI_heurjob &operator=(const ZLMI_heurjob &) = delete;
  std::array<ZLMI_heur, 8> h;  // the dives, then the roundings, in list order
  // The dives in the order of the budget's choice (priority order, kept
  // from choice to choice), and the roundings of every node evaluation.
  ZLMI_heurlist divelist, roundlist;
  // The current node: its bounds, relaxation point and depth. done: the
  // node has been dealt with (its budget attempt made), so the lists no
  // longer run at it.
  bool hasnode = false, done = false;
  std::vector<double> lb, ub, x;
  ZLMI_relaxbasis basis;  // of the node's relaxation; empty when unknown
  int32_t depth = 0;
  // Work charged by the job's budget attempts in the current round.
  int64_t heurwork = 0, work = 0;
};
// The lists of the job of index index (made at the first call); the
// records of a job are the entry of heuristic id.
ZLMI_heurjob &ZLMI_heur_job(ZLMI_zlmi *o, int32_t index);
ZLMI_heur &ZLMI_heurjob_entry(ZLMI_heurjob &job, int32_t id);
// Makes index's node the job's current one (bounds lb, ub of n variables,
// point x and, when given, the basis of its relaxation, at depth depth),
// not yet dealt with.
void ZLMI_heurjob_setnode(ZLMI_heurjob &job, const double *lb, const double *ub,
                          const std::vector<double> &x, int32_t depth,
                          const ZLMI_relaxbasis *basis = nullptr);
// Runs the diving list of job index at its current node (every entry with
// all, else one under the budget) or its rounding list (every entry);
// nothing without a current node or once it is dealt with.
int32_t ZLMI_heur_rundivings(ZLMI_zlmi *o, int32_t index, bool all);
int32_t ZLMI_heur_runroundings(ZLMI_zlmi *o, int32_t index);
// Between rounds: the success counts of the jobs' entries of each
// heuristic, summed over the jobs, become their entries' globalsucc.
void ZLMI_heur_refreshsucc(ZLMI_heurstate *st);

// What the heuristics keep over one run of the optimizer.
struct ZLMI_heurstate {
  ZLMI_heurstate() = default;
  ZLMI_heurstate(const ZLMI_heurstate &) = delete;
  ZLMI_heurstate &operator=(const ZLMI_heurstate &) = delete;
  ~ZLMI_heurstate();
  // The statistics of every heuristic, summed over the jobs.
  std::array<ZLMI_heur, ZLMI_HEUR_COUNT> h;
  // The lists of each branch-and-bound job, by job index.
  std::vector<std::unique_ptr<ZLMI_heurjob>> jobs;
  // uplocks: rows that block increasing a variable (a positive coefficient
  // and a finite upper bound, or a negative one and a finite lower bound);
  // downlocks: the mirror.
  std::vector<int32_t> uplocks, downlocks;
  // The last node relaxation with fractional integer variables (point and
  // reduced costs), the reference of RINS.
  std::vector<double> nodex, noderedcost;
  int64_t rounds = 0;         // branch-and-bound rounds done
  ZLMI_rins *rins = nullptr;  // owned
  // The incumbents the heuristics found, best first (at most 10), the
  // parents of crossover.
  std::vector<std::vector<double>> pool;
  // The dives' work budget. Work is counted as the search counts it:
  // relaxation iterations, 20 per relaxation solved and 1 per solved node,
  // with the work of the dives the budget ran. totalwork and totalheurwork
  // sum the finished rounds (the search's work and the heuristic work
  // charged); roundwork and roundheurwork are the current round's charges,
  // folded in when the round ends. Every budget attempt is charged at least
  // 5 x jobroundwork, whether a dive ran or not, so that cheap or skipped
  // dives cannot be retried at every round. A job's round here is one
  // node, so jobroundwork is the mean work of a solved node over the
  // finished rounds (job_round_work of the settings until a node has been
  // solved).
  int64_t totalwork = 0, totalheurwork = 0;
  int64_t roundwork = 0, roundheurwork = 0;
  int64_t budgetwork = 0;  // dive work of the budget over the whole run
  int64_t jobroundwork = 1000;
  ZLMI_feaspump *pump = nullptr;  // owned
  // Whether the optimal-face step is tried after the next round; set at
  // the root of every search.
  bool optfaceagain = true;
  bool declined = false;  // set by a heuristic whose conditions to run did not hold
  // The relaxation work (ZLMI_heur_relaxwork) at the start of the
  // heuristic running now, -1 between runs: what it spends counts against
  // the heuristics' budget on nonlinear relaxations while it runs.
  int64_t runstartwork = -1;
  // The relaxation work of the finished heuristic runs.
  int64_t spentwork = 0;
  // On a problem whose relaxations are nonlinear, the hashes of the integer
  // values of the points offered so far: each offer costs a relaxation
  // solve with those values fixed, and one made before, over the same or a
  // wider box, answered already (the rounding heuristics at the nodes of
  // QAFIRO with twelve integers, presolve off, offered the same values at
  // most nodes).
  std::unordered_set<uint64_t> offered;
};

// The search's own work so far: relaxation iterations plus 20 per
// relaxation and 1 per solved node.
int64_t ZLMI_heur_searchwork(const ZLMI_zlmi *o);
// Ends a round of the budget's account: the search's work and the round's
// charges go into the totals.
void ZLMI_heur_endround(ZLMI_zlmi *o);
// Whether the budget lets a dive be tried: the share heur_work_fraction of the
// finished rounds' work exceeds the heuristic work charged so far.
bool ZLMI_heur_budgetallows(const ZLMI_heurstate &st, double heur_work_fraction);
// One budget attempt at a node of depth depth: the list's choice runs
// (run is called with the chosen record and answers a ZLMI_res_e), then
// max(5 x jobroundwork, W) is charged to the round's heuristic work and W
// to its work, W being the chosen record's lastwork (0 when none was
// chosen). An error of run is returned at once, with nothing charged.
int32_t ZLMI_heur_budgetattempt(ZLMI_heurstate *st, ZLMI_heurlist *list, int32_t depth,
                                const std::function<int32_t(ZLMI_heur *)> &run);

// Runs a list at a node: every entry in list order under its limits (all;
// the entries' work is charged to the round), or one budget attempt (not
// all: nothing at the root or while the budget does not allow a dive).
// Answers the first nonzero answer of a run.
int32_t ZLMI_heurlist_runatnode(ZLMI_zlmi *o, ZLMI_heurlist *list, const ZLMI_heurnode &node,
                                bool all);

// The state of the optimizer's heuristics, made at the first call.
ZLMI_heurstate &ZLMI_heur_state(ZLMI_zlmi *o);
// Seconds the heuristics' solves have left of the run's time limit (-1
// when there is none), and whether the heuristics are to stop: the time
// limit is reached or, on a problem whose relaxations are nonlinear, their
// work budget (ZLMI_heur_budgetleft) is spent.
double ZLMI_heur_timeleft(const ZLMI_zlmi *o);
bool ZLMI_heur_timeout(const ZLMI_zlmi *o);
// ZLMI_heur_timeout for a heuristic that has spent pending relaxation work
// not yet reported in its record (a dive on its way).
bool ZLMI_heur_spent(const ZLMI_zlmi *o, int64_t pending);
// The relaxation work counted so far: the iterations of the relaxations
// the optimizer counts plus 20 per solve, and the relaxation iterations
// that the heuristics which solve relaxations of their own report (the
// dives, the feasibility pump and the sub-problem heuristics).
int64_t ZLMI_heur_relaxwork(const ZLMI_zlmi *o);
// The work left of the heuristics' budget on a problem with a quadratic
// objective (+inf on a linear one). Such a problem's relaxations are solved
// by the interior point without a warm start, and every point a heuristic
// finds is completed by one more of them, with the integer variables fixed
// (which can cost many times the root: LISWET1 with twelve integers spent
// 29 s in its heuristics at a root of 0.8 s). The heuristics get ten times
// the work of the root relaxations plus the share heur_work_fraction of the
// work the search spent outside them, all counted in relaxation work, so
// that what they reach does not depend on the machine's speed or load. A
// heuristic is stopped between its solves once the budget is spent. Before
// a root relaxation has been solved the budget is empty, so the heuristics
// before the root do not run.
double ZLMI_heur_budgetleft(const ZLMI_zlmi *o);
// Whether the heuristics work on the problem: one with integer variables
// and linear rows, whose objective is linear or (convex) quadratic.
bool ZLMI_heur_applies(const ZLMI_zlmi *o);
// The root's heuristics of a problem they do not work on (conic or
// quadratic rows): only the points that the search's completion judges,
// the rounded root relaxation and the trivial points. The completion fixes
// their integer values and solves the rest with the cones and quadratic
// rows themselves (for an outer-approximated relaxation by the conic
// optimizer), so a point taken meets them, whatever the linear rows of the
// rounded point were.
int32_t ZLMI_heur_completionsonly(ZLMI_zlmi *o);

// Runs one heuristic under its record: skipped while its limits say so
// at a node of depth depth, then timed and counted (a run succeeds when
// the incumbent improved).
template <class F>
int32_t ZLMI_heur_runrecord(ZLMI_zlmi *o, ZLMI_heur &h, bool limited, F &&run, int32_t depth = 0)
{
  h.lastwork = 0;
  if (limited && !ZLMI_heur_allowed(h, depth)) return 0;
  if (ZLMI_heur_timeout(o)) return 0;
  const int64_t before = o->incversion;
  const int64_t work0 = h.work;
  const double t0 = zlmi_elapsed(o);
  ZLMI_heurstate &st = ZLMI_heur_state(o);
  st.declined = false;
  // Only the outermost run is charged: it holds the nested ones.
  const bool outermost = st.runstartwork < 0;
  if (outermost) st.runstartwork = ZLMI_heur_relaxwork(o);
  int32_t r = run();
  if (outermost) {
    st.spentwork += ZLMI_heur_relaxwork(o) - st.runstartwork;
    st.runstartwork = -1;
  }
  h.seconds += zlmi_elapsed(o) - t0;
  // A heuristic stopped by a time limit of its own (not by the run's)
  // ends, and the search goes on.
  if (r == ZLMI_RES_TRM_MAX_TIME && !(o->s.timelimit >= 0 && zlmi_elapsed(o) >= o->s.timelimit))
    r = 0;
  if (r != 0 || st.declined) return r;
  h.lastwork = h.work - work0;
  ++h.nruns;
  if (o->incversion != before) {
    ++h.nsucc;
    h.failstreak = 0;
  } else {
    ++h.failstreak;
  }
  return 0;
}
template <class F>
int32_t ZLMI_heur_run(ZLMI_zlmi *o, int32_t id, bool limited, F &&run, int32_t depth = 0)
{
  return ZLMI_heur_runrecord(o, ZLMI_heur_state(o).h[id], limited, std::forward<F>(run), depth);
}

// Offers a point on behalf of heuristic id through the optimizer's checked
// offer; accepted (optional) tells whether it became the incumbent.
int32_t ZLMI_heur_offer(ZLMI_zlmi *o, int32_t id, const std::vector<double> &x,
                        bool *accepted = nullptr);

// Point completion: rounds the integer variables of x, repairs violated
// rows by moving variables to their bounds, moves variables to bounds that
// improve the objective without violating rows, and offers the result when
// every row holds (on a problem the heuristics do not work on, whatever the
// rows: its completion solves them). x is changed in place.
int32_t ZLMI_heur_trypoint(ZLMI_zlmi *o, int32_t id, std::vector<double> &x, bool polish = true);
// The change of the summed violation of variable j's rows when it moves
// from f to g with the row activities act.
double ZLMI_var_violationdelta(const ZLMI_prob &p, int32_t j, const double *act, double f,
                               double g);
// A row's violation max(a - u, l - a, 0).
double ZLMI_heur_rowviol(double act, double lo, double up);
// The repair pass of point completion: at most 6 sweeps moving each
// variable in turn to the bound (upper first) that lowers the summed
// violation of its rows; act follows x.
void ZLMI_heur_repair(const ZLMI_zlmi *o, std::vector<double> &x, std::vector<double> &act);
// The polishing pass: at most 6 sweeps over the variables, cheapest
// objective gain first, moving each to the bound that improves the
// objective when the summed violation grows by at most 1e-6.
void ZLMI_heur_oneopt(const ZLMI_zlmi *o, std::vector<double> &x, std::vector<double> &act);
// The locks' point: a variable with fewer up-locks than down-locks at its
// upper bound, every other at its lower bound; one whose chosen bound is
// infinite keeps its value.
void ZLMI_prob_setlockpoint(const ZLMI_zlmi *o, const ZLMI_heurstate &st, std::vector<double> &x);

// The heuristics.
int32_t ZLMI_heur_trivial(ZLMI_zlmi *o);
int32_t ZLMI_heur_relaxtrial(ZLMI_zlmi *o, const std::vector<double> &x);
// The rounding heuristic of a kind (ZLMI_HEUR_SIMPLEROUND to ZLMI_HEUR_SHIFT)
// on a node's relaxation point x.
int32_t ZLMI_heur_rounding(ZLMI_zlmi *o, int32_t kind, const std::vector<double> &x, bool polish);
// Lock rounding in place; true when every fractional integer was rounded.
bool ZLMI_sol_lockround(const ZLMI_prob &p, const ZLMI_settings &s, const ZLMI_heurstate &st,
                        double *x);
// The four roundings as the node calls them, on the relaxation point x
// (polish: before the search has branched). "zi round", "round" and
// "shift" do nothing on a conic problem.
int32_t ZLMI_heur_simpleround(ZLMI_zlmi *o, const std::vector<double> &x, bool polish);
int32_t ZLMI_heur_ziround(ZLMI_zlmi *o, const std::vector<double> &x, bool polish);
int32_t ZLMI_heur_roundrows(ZLMI_zlmi *o, const std::vector<double> &x, bool polish);
int32_t ZLMI_heur_shift(ZLMI_zlmi *o, const std::vector<double> &x, bool polish);
// ZI round in place: fractional integer variables shifted within the
// slacks of their rows (and their bounds) towards an integer, in at most
// 11 passes while the number left fractional falls by 30% a pass; true
// when every variable met in the last pass became integral.
bool ZLMI_sol_ziround(const ZLMI_zlmi *o, std::vector<double> &x);
// Sets x[j] = value + delta and moves the up-slacks (upper bound -
// activity) and down-slacks (activity - lower bound) of j's rows with it;
// rows marked in derived (rows made from cuts) are left alone.
void ZLMI_ziround_shift(const ZLMI_prob &p, const std::vector<char> &derived, int32_t j, double *x,
                        double value, double delta, double *up, double *down);
// The row-repair rounding of "round" (shift false) and "shift" in place;
// true when no integer variable is fractional and no row violated.
bool ZLMI_sol_roundrepair(const ZLMI_zlmi *o, const ZLMI_heurstate &st, std::vector<double> &x,
                          bool shift);
// One value change of the row repair: x[j] = v, the slacks of j's rows
// (but the derived ones) moved, each of those rows entered into or taken
// out of violated, and j taken out of fractional when v is within the
// integrality tolerance of an integer.
void ZLMI_roundrepair_setvalue(const ZLMI_settings &s, const ZLMI_prob &p,
                               const std::vector<char> &derived, int32_t j, double v, double *x,
                               double *up, double *down, posset *violated, posset *fractional);
// A dive of a kind (ZLMI_HEUR_MINLOCKDIVE to ZLMI_HEUR_VECLENDIVE) from a
// node with bounds lb, ub and relaxation point x; the four dives by name.
// The first relaxation solve of a dive starts from start (the node
// relaxation's basis) when given.
// Whether every value of x lies within the bounds lb, ub of p up to tol.
bool ZLMI_prob_relaxinbounds(const ZLMI_prob &p, const double *lb, const double *ub,
                             const double *x, double tol);
// Whether the point x meets the model implications of the optimizer's
// implication variables (true while the relations are not built).
bool ZLMI_sol_checkimpls(const ZLMI_zlmi *o, const std::vector<double> &x);
// A dive of kind from a node of job (its first relaxation solve from the
// node's basis start when given). The dive solves its relaxations on the
// job's relaxation; with the debug switch "divechild" on a child of its
// own, a copy of the job's relaxation as it stands at the node (the
// problem's rows, the root cut rows and the node cut rows the job holds),
// when that relaxation is linear.
int32_t ZLMI_heur_dive(ZLMI_zlmi *o, int32_t kind, const std::vector<double> &lb,
                       const std::vector<double> &ub, const std::vector<double> &x,
                       const ZLMI_relaxbasis *start = nullptr, int32_t job = 0);
// The dive's child relaxation of job: null (and ZLMI_RES_OK) when the
// job's relaxation is not linear. A ZLMI_res_e; *out is the caller's to
// free (ZLMI_relax_free).
int32_t ZLMI_babjob_createopti(const ZLMI_zlmi *o, int32_t job, ZLMI_relax **out);
int32_t ZLMI_heur_minlockdive(ZLMI_zlmi *o, const std::vector<double> &lb,
                              const std::vector<double> &ub, const std::vector<double> &x);
int32_t ZLMI_heur_nearfracdive(ZLMI_zlmi *o, const std::vector<double> &lb,
                               const std::vector<double> &ub, const std::vector<double> &x);
int32_t ZLMI_heur_updive(ZLMI_zlmi *o, const std::vector<double> &lb, const std::vector<double> &ub,
                         const std::vector<double> &x);
int32_t ZLMI_heur_veclendive(ZLMI_zlmi *o, const std::vector<double> &lb,
                             const std::vector<double> &ub, const std::vector<double> &x);

namespace zlmi {
// A dive's next step: the variable to branch on (-1 when kind is 2), the
// direction (-1 down to the floor of its value, +1 up to the ceiling) and
// the kind: 0 more candidates remain (propagate only), 1 the last one of
// the list (propagate and solve the relaxation), 2 no candidate.
struct divingdecision {
  int32_t var;
  int32_t direction;
  int32_t kind;
};
// A dive's rule: the score of a candidate (smaller first), its direction,
// and the candidates left of the last relaxation point (taken from the
// back).
struct divingstrategy {
  std::function<double(int32_t)> score;
  std::function<int32_t(int32_t)> direction;
  std::vector<std::pair<int32_t, double>> candidates;
};
}  // namespace zlmi
// The strategy of a dive kind on the point x (read at every call, so it
// must outlive the strategy), with the locks of st.
zlmi::divingstrategy ZLMI_divingstrategy_create(int32_t kind, const ZLMI_prob &p,
                                                const ZLMI_heurstate &st,
                                                const std::vector<double> &x);
// The next decision at bounds lb, ub and point x: with an empty candidate
// list it is made anew from the unfixed integer variables of fractionality
// at least inttol (binary ones taken first, then by score, the larger
// index first on equal scores).
zlmi::divingdecision ZLMI_divingstrategy_next(zlmi::divingstrategy &s, const ZLMI_prob &p,
                                              const double *lb, const double *ub, const double *x,
                                              double inttol);
// The feasibility pump of the optimizer: made with it (zero-filled), run at
// most feaspump_max_runs times, at the root after the dives, from the root
// relaxation that attach gave it. optienv is kept for the child tasks; the
// pump's child is a clone of the optimized task.
struct ZLMI_feaspump {
  ZLMI_zlmi *zlmi = nullptr;
  ZLMI_optienv *optienv = nullptr;
  const ZLMI_relaxsol *rootopti = nullptr;  // the root relaxation, the starting point
  int32_t runs = 0;
};
int32_t ZLMI_feaspump_create(ZLMI_zlmi *zlmi, ZLMI_feaspump **out);
void ZLMI_feaspump_free(ZLMI_feaspump **pump);
void ZLMI_feaspump_attach(ZLMI_optienv *optienv, const ZLMI_relaxsol *rootopti,
                          ZLMI_feaspump *pump);
// One run from the attached root relaxation; nothing once the runs are
// spent or a solution exists. A found point goes to the checked offer.
int32_t ZLMI_feaspump_run(ZLMI_feaspump *pump);
// The warm start that the root relaxation's basis gives a task of p's
// variables and numcon rows: the status keys of the variables and of the
// rows (the statuses of their slacks; cut rows left out). False without a
// basis, with auxiliary columns (numaux) or when the rows differ.
bool ZLMI_feaspump_rootbasis(const ZLMI_prob &p, const ZLMI_relaxsol &root, int32_t numaux,
                             int32_t numcon, std::vector<int32_t> *skc, std::vector<int32_t> *skx);
// Whether x meets the bounds and rows of p within tol (integrality aside;
// false for a problem with quadratic rows or cones).
bool ZLMI_feaspump_checkpoint(const ZLMI_prob &p, const double *x, double tol);
// The algorithms of the pump's relaxations from the root relaxation root
// (null when there is none): with cones the conic optimizer for both, read
// from the interior solution; the interior point for both when the root
// took interior-point iterations and no simplex iteration; otherwise the
// dual simplex for the first relaxation and the primal simplex for the
// distance relaxations, read from the basic solution.
void ZLMI_feaspump_choosealgorithm(const ZLMI_prob &p, const ZLMI_relaxsol *root,
                                   int32_t *optimizer1, int32_t *optimizer2, int32_t *soltype);
// failed: the task's solution of the type is missing or neither optimal
// nor primal feasible.
int32_t ZLMI_feaspump_lpfailed(ZLMtask_t task, int32_t soltype, bool *failed);
// The first n primal values of the task's solution of the type (x kept
// when there is none).
int32_t ZLMI_feaspump_getx(ZLMtask_t task, int32_t soltype, int32_t n, double *x);
// The integer variables of p split by the bounds lb0, ub0: binary when
// within [0, 1], general otherwise, each list in position order.
void ZLMI_prob_splitintvars(const ZLMI_prob &p, const std::vector<double> &lb0,
                            const std::vector<double> &ub0, std::vector<int32_t> *binaries,
                            std::vector<int32_t> *generals);
// The propagation queue of the pump's rounding: rows leave in the order
// they arrived (pop moves the incoming stack over, last row first, when the
// outgoing one is empty); -1 when both are empty.
struct ZLMI_rowqueue {
  std::vector<int32_t> in, out;
};
int32_t ZLMI_rowqueue_pop(ZLMI_rowqueue *q);
// The pump of the optimizer's heuristics, attached to its root relaxation,
// run (heur.cpp).
int32_t ZLMI_heur_feaspump(ZLMI_zlmi *o);
int32_t ZLMI_heur_shiftprop(ZLMI_zlmi *o);

// Shift-and-propagate (before the root relaxation), on a copy of the
// bounds: every integer variable starts at one of its bounds and is only
// shifted away from it, the continuous ones leave their most favourable
// contribution as room in the rows.
struct ZLMI_heurtrivial {
  ZLMI_zlmi *owner = nullptr;
  const ZLMI_prob *prob = nullptr;  // the owner's problem, only read
  double tau = 1e-6;
  // The shifted copy of the owner's problem that the search works on: an
  // integer variable x with direction 1 is x - l, with direction 0 u - x
  // (its column and objective negated), on [0, u - l]; the continuous
  // variables are out of the rows, each row keeping room for their most
  // favourable contribution, and fixed at 0. direction is -1 for a
  // continuous variable.
  ZLMI_prob shiftprob;
  std::vector<int32_t> direction;
  std::vector<double> lb, ub;  // the working domain of shiftprob, propagated
  // By variable of shiftprob: +1 for an integer variable (shifted up from
  // its lower bound 0), 0 continuous; and the value of an integer
  // variable.
  std::vector<int32_t> shiftsign;
  std::vector<double> x;
  // By row: range top - lower bound and upper bound - range bottom
  // (infinite for an absent side), and the counts of the sides below -tau.
  std::vector<double> lbslacks, ubslacks;
  int32_t nlbviolated = 0, nubviolated = 0;
  int64_t work = 0, worklimit = 0, stallwork = 0;
  int32_t nfixings = 0, nfailures = 0, ninitialviolated = 0;
  bool repairable = false;  // every variable of a row has a finite domain
  ZLMI_auxprob aux;         // the repair search
  int32_t result = 0;       // the last run's ZLMI_res_e
  // The domain as a propagation box whose row watcher queues the rows of
  // the changed variables, so that a fixing propagates only those, and a
  // probing record that takes a failed fixing back and tells which values
  // moved (heur_shiftprop.cpp); null with the debug switch "shiftfull",
  // which propagates every row after each fixing and copies the domain.
  std::shared_ptr<struct ZLMI_shiftwatch> watch;
};
// Sized for the owner's problem (setup: shiftprob a copy of it, not yet
// shifted, the domain and the budget of 10 work units per nonzero, at
// least 5e8); out of memory is the allocator's exception.
void ZLMI_heurtrivial_init(ZLMI_heurtrivial *ht, ZLMI_zlmi *o);
void ZLMI_heurtrivial_setup(ZLMI_heurtrivial *ht);
// One attempt; a point without violated sides is offered (its continuous
// part solved with the integers fixed) and completed. OK also when none.
int32_t ZLMI_heurtrivial_run(ZLMI_heurtrivial *ht);
// The run with its result kept in result, for a runner of parallel tasks.
void ZLMI_heurtrivial_runtask(ZLMI_heurtrivial *ht);
// Adds the work to the heuristic's record and frees the repair search.
void ZLMI_heurtrivial_free(ZLMI_heurtrivial *ht);
void ZLMI_heurtrivial_release(ZLMI_heurtrivial *ht);
// Rewrites shiftprob: every integer variable shifted from its starting
// bound (the lower one unless it has more down-locks than up-locks, or it
// is infinite) to 0, the continuous ones out of the rows; the slacks at
// that start. False when an integer variable has no finite bound.
bool ZLMI_heurtrivial_transform(ZLMI_heurtrivial *ht);
// The integer variables, those in more violated sides first, then those
// of longer columns.
std::vector<int32_t> ZLMI_heurtrivial_sortorder(const ZLMI_heurtrivial *ht);
// The smallest shift of j away from its starting bound that leaves the
// fewest violated row sides (0 when none improves).
double ZLMI_heurtrivial_shiftvalue(ZLMI_heurtrivial *ht, int32_t j);
// Moves every integer variable to its starting-side bound of the
// propagated domain, the slacks and counts with it.
void ZLMI_heurtrivial_updateslacks(ZLMI_heurtrivial *ht);
int32_t ZLMI_heur_feasls(ZLMI_zlmi *o);

// The feasibility local search (before the root relaxation): from a point
// of bounds it moves one variable at a time to its jump value, the value
// that minimises the weighted violation of its rows with the others held;
// violated rows gain weight while no move helps.
struct ZLMI_feasls {
  ZLMI_zlmi *owner = nullptr;
  const ZLMI_prob *prob = nullptr;
  double tau = 1e-6;  // feasibility tolerance of the rows
  // By variable: the current point, the value each would jump to and the
  // weighted violation that jump removes.
  std::vector<double> values, jumpvalues, scores;
  std::vector<double> weights, activities;  // by row
  posset candidates{0};                     // variables of positive score
  posset violated{0};                       // rows beyond the tolerance
  std::vector<int64_t> mark;                // handled-variable stamps of one step
  int64_t stamp = 0;
  double violation = 0.0;  // summed violation of the violated rows
  int64_t work = 0, worklimit = 0;
  uint64_t randstate = 0;
  int64_t stallwork = 0;  // work since violation last fell by more than 1e-6
  int32_t result = 0;     // the last run's ZLMI_res_e
};
// Sized for the owner's problem; the random state is the optimizer's seed
// and the budget 10 work units per nonzero, at least 5e8.
void ZLMI_feasls_init(ZLMI_feasls *ls, ZLMI_zlmi *o);
// One search; a point without violation (below 1e-6) is offered and passed
// through point completion. OK also when nothing was found.
int32_t ZLMI_feasls_run(ZLMI_feasls *ls);
// The run with its result kept in result, for a runner of parallel tasks.
void ZLMI_feasls_runtask(ZLMI_feasls *ls);
void ZLMI_feasls_free(ZLMI_feasls *ls);
// The jump value of j: the first minimiser, other than its value, of the
// weighted distances beyond the points where its rows' sides are met
// (integer breakpoints for an integer variable), within its bounds.
double ZLMI_feasls_jumpvalue(ZLMI_feasls *ls, int32_t j);
// The weighted violation of j's row sides that the jump to jumpvalues[j]
// removes; one side met at t with weight w, from x to jump.
double ZLMI_feasls_score(ZLMI_feasls *ls, int32_t j);
double ZLMI_feasls_sidescore(double w, double t, double x, double jump, bool opensup);
// Refreshes j's score and its membership of the candidates.
void ZLMI_feasls_updatescore(ZLMI_feasls *ls, int32_t j);
// The best-scored of k candidates sampled at random (all of them in list
// order when there are at most k).
int32_t ZLMI_feasls_pickcandidate(ZLMI_feasls *ls, int32_t k);
// With no candidate: every violated row gains weight 1, the scores of
// their variables are refreshed, and the best-scored variable of a random
// violated row is taken (-1 with none violated).
int32_t ZLMI_feasls_pickviolated(ZLMI_feasls *ls);
// Moves j to its jump value, keeping activities, violation and the
// violated rows, then refreshes j's jump value and the scores of every
// variable sharing a row with it.
void ZLMI_feasls_jump(ZLMI_feasls *ls, int32_t j);
int32_t ZLMI_rens_run(ZLMI_zlmi *o);
int32_t ZLMI_rins_run(ZLMI_rins *rins, ZLMI_zlmi *o);
int32_t ZLMI_crossover_run(ZLMI_zlmi *o);
// RENS's narrowing of the integer variables in lb, ub around the root
// relaxation point x: larger |reduced cost| first (ties within 1e-6
// relative and 1e-9 absolute by a random key of the variable and the
// seed), each to [floor(x + 1e-5), ceil(x - 1e-5)] while at most 90 % of
// the integer variables have been fixed by it; answers how many it fixed.
int64_t ZLMI_rens_fix(const ZLMI_zlmi *o, const std::vector<double> &x,
                      const std::vector<double> &redcost, std::vector<double> &lb,
                      std::vector<double> &ub);
// Whether a and b agree within the absolute abs plus rel of the larger
// magnitude.
bool ZLMI_approxeq(double a, double b, double rel, double abs);
bool ZLMI_rens_compare(const std::vector<double> &redcost, uint32_t seed, int32_t a, int32_t b);
// RINS's fixings in lb, ub: the unfixed integer variables at the
// incumbent's (rounded) values, those whose relaxation value x is closest
// to it first, while the fixed integer variables are at most fixfrac of
// them; answers the number of fixed integer variables.
int64_t ZLMI_rins_fix(const ZLMI_zlmi *o, const std::vector<double> &x,
                      const std::vector<double> &redcost, double fixfrac, std::vector<double> &lb,
                      std::vector<double> &ub);
// RINS's order: the smaller distance to the incumbent first (beyond the
// feasibility tolerance), then the larger |reduced cost| (negated for a
// variable that disagrees), then a random key of the variable.
bool ZLMI_rins_compare(const ZLMI_zlmi *o, const std::vector<double> &x,
                       const std::vector<double> &redcost, int32_t a, int32_t b);
// Breadth-first growth from the variables of start over the rows: each
// variable reached gets its layer (start 0, then 1, 2, ...); the list holds
// the variables reached after the start in discovery order. Stops when the
// list holds more than limit entries or a layer comes out empty.
std::vector<int32_t> ZLMI_crossover_grow(const ZLMI_prob &p, const std::vector<int32_t> &start,
                                         double limit, std::vector<int32_t> *layer);
// Crossover's fixings in lb, ub from the best solution a and another one
// b: the integer variables the growth from their disagreements does not
// reach, then the reached ones from the last back (never the
// disagreements), at a's values, until 90 % of the integer variables are
// fixed; answers the number fixed.
int64_t ZLMI_crossover_fix(const ZLMI_zlmi *o, const std::vector<double> &a,
                           const std::vector<double> &b, std::vector<double> &lb,
                           std::vector<double> &ub);

// What a neighbourhood sub-problem gave.
struct ZLMI_subresult {
  int32_t res = ZLMI_RES_OK;  // the sub-problem's outcome as a termination
  int64_t work = 0;           // its relaxation iterations plus 20 per relaxation
  int64_t branches = 0;
  bool found = false;  // it has an integer solution
};
// Solves the problem in the bounds lb, ub as a sub-problem on a clone of
// the task with a branch limit of nodes and the branching direction
// branchdir, with no heuristic sub-problems of its own; prepare (when
// given) changes the clone last. Its solution is offered for heuristic id.
// A ZLMI_res_e for failures; the sub-problem's outcome in out.
// With a start basis (a relaxation basis of the problem's rows, the cut
// rows that prepare appends after them) and the settings' submip_warmstart,
// the sub-problem is not presolved again and its root relaxation starts
// from that basis.
int32_t ZLMI_submip_solve_for_heur(ZLMI_zlmi *o, int32_t id, const std::vector<double> &lb,
                                   const std::vector<double> &ub, int64_t nodes, int32_t branchdir,
                                   const std::function<int32_t(ZLMtask_t)> &prepare,
                                   ZLMI_subresult *out, const ZLMI_relaxbasis *start = nullptr);
// A task of the optimizer's problem as it is searched: a clone of the task
// of its rows (the presolved ones when it was presolved), minimizing the
// problem's objective, without solutions. A ZLMI_res_e; *out is the
// caller's to delete.
int32_t ZLMI_heur_clonetask(const ZLMI_zlmi *o, ZLMtask_t *out);
// The basis as status keys of the basic solution of t, a task of p's
// variables whose first rows are those of the basis; the rows beyond them
// and those whose logical is basic are basic. Nothing when the basis does
// not hold p's variables. A ZLMI_res_e.
int32_t ZLMI_submip_putstart(const ZLMI_prob &p, const ZLMI_relaxbasis &basis, ZLMtask_t t);
// The sub-problem's settings on the clone t of the parent's task: the
// parent's tolerances and debug text stay (only its relaxations' log
// switch), one thread, no root cut rounds, no solution construction, no
// neighbourhood heuristics, symmetry handling or restarts of its own, free
// node selection, pseudocost branching (not for the optimal face of
// heuristic id ZLMI_HEUR_OPTFACE), the branching direction branchdir, the
// branch limit nodes and the time the parent has left.
int32_t ZLMI_settings_forheur(const ZLMI_zlmi *o, int32_t id, ZLMtask_t t, int64_t nodes,
                              int32_t branchdir);
// The optimal-face step between rounds; again tells whether to try it
// after the next round (heur.cpp).
int32_t ZLMI_heur_bab_round(ZLMI_zlmi *o, bool *again);

// A child task of a heuristic, deleted on every path.
struct childtask {
  ZLMtask_t t = nullptr;
  childtask() = default;
  childtask(const childtask &) = delete;
  childtask &operator=(const childtask &) = delete;
  ~childtask()
  {
    if (t) ZLM_deletetask(&t);
  }
};

#endif
