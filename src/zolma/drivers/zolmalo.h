// The linear optimizer's driver: takes the task's linear problem into its
// own standard form (the root LO: minimize cᵀx + cfix subject to A x = b,
// l ≤ x ≤ u), presolves it, optionally solves its dual instead, runs the
// chosen optimizer on the top problem form, maps the solutions back down
// the chain of forms and writes them with their statuses into the task.
#ifndef ZOLMA_ZOLMA_ZOLMALO_H
#define ZOLMA_ZOLMA_ZOLMALO_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "prslv/lo.h"

struct zlmtaskt;
struct sysenvt;

// A linear problem in the LO layer's standard form, every row an equality,
// A by columns.
struct loproblem {
  int32_t m = 0, n = 0;
  // 1 when the objective has the task's sense, −1 when it is the negated
  // objective (a maximization); progress reports objective values in the
  // task's sense.
  double sign = 1.0;
  // Nonzero when the problem is a dual form of the task's problem.
  int32_t dualized = 0;
  // The simplex run rounds its row and column scales to powers of two, so
  // that scaling the data and unscaling the solution round nothing (the
  // rerun of a basic solution that failed its check on the task).
  bool exactscales = false;
  // The task's problem solved again as it stands after a reduced one was
  // left undecided or failed its check: the simplex run skips its own
  // bound propagation, as a run with presolve off does, so that the rerun
  // is that run. The propagation's crossing of implied bounds is judged on
  // the optimizer's data, where a fixed column's terms are gone into the
  // right-hand side: a row of 1e7·4 and 3e-6 entries kept a crossing of
  // its rounding that the task's own sizes reject.
  bool asitstands = false;
  std::vector<double> c;
  double cfix = 0.0;
  std::vector<double> b;
  // The size of the terms folded into each b (presolvedlo_getbsize); empty: none.
  std::vector<double> bsize;
  std::vector<double> bl, bu;  // ±infinity for a missing bound
  std::vector<int64_t> colptr;  // n + 1 entries
  std::vector<int32_t> sub;
  std::vector<double> val;
  // Chains of parallel columns that the simplex run loads as the pieces of
  // one piecewise-linear column: per column the pieces of its chain from
  // it on (L - k for the member at position k of a chain of L columns, 1
  // outside chains). Empty: no chains.
  std::vector<int32_t> pieces;
  // Gives back the data an optimizer has taken over: the matrix, costs,
  // right-hand side and chains, and with bounds set the bounds too. The
  // sizes and the sign stay.
  void release(bool bounds)
  {
    std::vector<int64_t>().swap(colptr);
    std::vector<int32_t>().swap(sub);
    std::vector<double>().swap(val);
    std::vector<double>().swap(c);
    std::vector<double>().swap(b);
    std::vector<double>().swap(bsize);
    std::vector<int32_t>().swap(pieces);
    if (!bounds) return;
    std::vector<double>().swap(bl);
    std::vector<double>().swap(bu);
  }
};

// A solution of an LO problem: row duals y with row statuses, column
// values with their bound duals and statuses.
struct losolt {
  int32_t status = LO_SOL_STA_UNKNOWN;
  std::vector<int32_t> con_act_sta, var_act_sta;
  std::vector<double> xx, y, slx, sux;
  // The condition estimate of a simplex run's final basis; < 0: none.
  double basiscond = -1.0;
  void resize(int32_t m, int32_t n)
  {
    con_act_sta.assign(m, LO_ACT_STA_UNKNOWN);
    var_act_sta.assign(n, LO_ACT_STA_UNKNOWN);
    xx.assign(n, 0.0);
    slx.assign(n, 0.0);
    sux.assign(n, 0.0);
    y.assign(m, 0.0);
  }
};

// Row and column scales of the LO layer: per row 1/√(largest |a_ij|) over
// the columns with two or more entries, then per column 1/√(largest
// scaled |a_ij|). The interior-point variant starts the pass of a column
// with two finite bounds at 1.0, the basis-identification variant every
// column at 0. Unit scales when noscale is set. When a row's scaled
// entries still span more than 1e6, the interior-point variant runs the
// same pass on top of power-of-two geometric-mean factors.
enum : int32_t { LO_SCALE_INTPNT = 0, LO_SCALE_BI = 1 };
void lo_scale(const loproblem &p, int32_t variant, bool noscale, std::vector<double> &r,
              std::vector<double> &s);

// A stop answer of the callback router (1 time, 2 ticks, 3 user) as its
// termination code; any other answer is a fatal error.
int32_t lo_progress_trmcode(zlmtaskt *task, int32_t r);

// The linear optimizer's callback router on the optimizer's time as of now,
// so that its limit test sees the time the run has taken.
int32_t lo_logcallbackcode(zlmtaskt *task, int32_t code);

// Solves p with the interior-point optimizer into itr (response code).
// With a closure pc (a concurrent member), the run stops at the closure's
// stop record, and a silent closure raises no codes and keeps the task's
// items and buffers as they are.
struct lo_progressctx;
int32_t lo_intpnt_run(zlmtaskt *task, const loproblem &p, losolt &itr,
                      lo_progressctx *pc = nullptr);
// The same run on a problem of the caller's that it may empty: its matrix,
// objective, right-hand side and bounds are released once the optimizer's
// own problem is built (sizes and sign stay).
int32_t lo_intpnt_run_consuming(zlmtaskt *task, loproblem &p, losolt &itr);

// The simplex run: solves p (the top level's problem) with the simplex
// engine into a new basic solution bas (primal: the primal simplex, else
// the dual simplex). The run scales p, gives every row a slack column (a
// column of its own found by lo_simmap_build, else an added one), loads
// the chains of p.pieces as piecewise-linear engine variables and maps the
// engine's solution back. silent suppresses the begin and end codes and
// the engine's log (a concurrent member after the first); progress and
// closure are the engine's progress function (null: lo_simplex_progress
// on a closure of the run's own); start, when not null, holds the
// engine's statuses of p's n columns and m row logicals (a hot start).
// A soft termination keeps the engine's solution in bas; an error leaves
// bas empty. Response code.
struct simtask_infoout;
typedef int32_t (*lo_simprogressfunc)(void *closure, int32_t event, int64_t ticks,
                                      const simtask_infoout *info);
int32_t lo_simplex_run(zlmtaskt *task, const loproblem &p, int32_t silent, int32_t primal,
                       lo_simprogressfunc progress, void *closure, const uint8_t *start,
                       losolt &bas);
// The same run (not silent, its own progress function) on a problem of the
// caller's that it may empty: its matrix, objective, right-hand side and
// chains are released once the engine holds the problem (sizes, sign and
// bounds stay).
int32_t lo_simplex_run_consuming(zlmtaskt *task, loproblem &p, int32_t primal, const uint8_t *start,
                                 losolt &bas);

// The run's problem map: sizes, the slack column of each row (n: none yet,
// n + i: the added slack of row i), the rows with an added slack in
// order, the piece counts, row and column scales and the chain figures.
// Engine columns: first the added slacks in row order, then p's columns.
struct lo_simmap {
  int32_t m = 0, n = 0;
  int32_t numrow = 0, numcol = 0, numadded = 0;
  int64_t numanz = 0;
  std::vector<int32_t> slack, added, pieces;
  std::vector<double> rowscale, colscale;
  int32_t numchains = 0, minchain = 0, maxchain = 0;
};
// Fills map from p (its exactscales included) and the task's
// ZLM_IPAR_SIM_SCALING, ZLM_IPAR_SIM_PRECISION and ZLM_IPAR_SIM_DETECT_PWL
// (ZLM_RES_ERR_SPACE when memory is short).
int32_t lo_simmap_build(zlmtaskt *task, const loproblem &p, lo_simmap &map);
// The tightest residual the check of a basis without a status allows each
// row and column of the task, relative to one plus the size of its own
// bounds: the basis tolerance ZLM_DPAR_BASIS_TOL_X, or the interior
// point's ZLM_DPAR_INTPNT_TOL_PFEAS when that is tighter.
double lo_basis_item_tolerance(zlmtaskt *task);
// An optimal solution is suspect when a residual on the task's problem
// exceeds LO_SUSPECT_FACTOR times the tolerance its optimizer was asked to
// meet: the interior point's feasibility and gap tolerances for the
// interior solution, the basis tolerances (those of the simplex and of the
// basis identification) for the basic one. The factor leaves room for the
// scaling and the reductions the optimizer's own tests see through.
constexpr double LO_SUSPECT_FACTOR = 10.0;
// Loads p through map into an engine with no problem yet (rows scaled,
// added slacks, then the columns, chain members as consecutive pieces),
// with the room the task's check allows each item when p is not a dual
// form.
struct simtask;
int32_t lo_simplex_load(zlmtaskt *task, const loproblem &p, const lo_simmap &map, simtask *engine);
// The engine's settings from the task's parameters: algorithm, bound
// propagation, iteration limit, tolerances raised to the precision's
// power, the objective cuts of the problem's sign, pricing, log, sprint,
// precision and number type, stall strategy, progress, heartbeat, seed.
int32_t lo_simplex_putsettings(zlmtaskt *task, int32_t silent, int32_t primal, double sign,
                               simtask *engine);
// The engine's basic solution through map as a new bas of the map's m
// rows and n columns (response code; no solution on an error).
int32_t lo_simplex_getsolution(zlmtaskt *task, const lo_simmap &map, simtask *engine, losolt &bas);
// An engine result as response code: SIM_RES_OK 0, SIM_RES_SPACE and
// SIM_RES_FINAL_SOLUTION reported as themselves, a double-double state the
// platform lacks as ZLM_RES_ERR_PRECISION_UNVAILABLE (128 bits), every
// other code ZLM_RES_ERR_INTERNAL.
int32_t lo_simres_code(zlmtaskt *task, int32_t r);
// False for 0 and the soft terminations (iteration, time and tick limits,
// objective range, stall, the user's stop, setbacks, numerical trouble).
bool lo_res_is_error(int32_t r);
// The simplex run's progress function on a closure of lo_progressctx:
// the stop code already set, the work limit, the task's limits and
// callback; the engine's statistics on its begin, progress and precision
// events. A stop answer (1 time, 2 ticks, 3 user) is kept as the
// closure's stop code when none is set yet.
int32_t lo_simplex_progress(void *closure, int32_t event, int64_t ticks,
                            const simtask_infoout *info);
// The engine's statistics as the task's information items (dualized: the
// problem is the dual form, its primal and dual figures exchange; sign:
// the objective's sign; basework: the work before the run).
void lo_simplex_info(zlmtaskt *task, int32_t dualized, double sign, double basework,
                     const simtask_infoout &info);

// The engine's outcome as a basic solution of p.
struct simtask_result;
void zolmasimng_getsolution(const loproblem &p, const simtask_result &res, losolt &bas);
// The nonbasic status of an item with bounds [l, u] at value x: status
// itself when it names a bound the item has, else its finite bound nearer
// x (nonbasic on a bound, as the status said), else nonbasic between the
// bounds (a free item). A run stopped early may hand back statuses of
// bounds that only its own view (scaled boxes, bounds presolve implied)
// gave the item.
int32_t lo_boundstatus(double l, double u, int32_t status, double x);
// The engine's view of p's arrays (no copy: p must outlive it).
struct simlp_input;
simlp_input zolmasimng_loadproblem(const loproblem &p);
// An engine result as response code: the stops (iteration limit, stall,
// the callback) are no error; a memory shortage, a final-solution failure
// and an engine failure are reported; an engine step whose precondition
// failed (SIM_RES_ALG_PRECONDITION) is a fatal stop of the task.
int32_t zolmasimng_simresponse(zlmtaskt *task, int32_t r);

// An optimizer run's solution record: losol_create sizes out for m rows
// and n columns with status unknown and every activity status unknown
// (ZLM_RES_ERR_SPACE reported when memory is short, out released then);
// losol_free gives its vectors back and leaves it empty.
int32_t losol_create(zlmtaskt *task, int32_t m, int32_t n, losolt &out);
void losol_free(zlmtaskt *task, losolt &rec);
// The six vectors of a solution for m rows and n columns, every status
// unknown and every value 0 (the status field is left as it is); when
// memory is short ZLM_RES_ERR_SPACE is reported and the vectors are given
// back, so that no half-sized solution remains.
int32_t losol_allocvectors(zlmtaskt *task, int32_t m, int32_t n, losolt &sol);

// An LO solution status (0 to 5) as the task's solution status; any other
// value fails an assertion.
int32_t lo_losolsta_to_solsta(zlmtaskt *task, int32_t losolsta);
// A solution status of a level's problem in the terms of the task's
// problem: unchanged unless dualized; on a dual form the feasibility
// statuses exchange and each certificate proves the other infeasibility.
int32_t lo_solsta_dualmap(zlmtaskt *task, int32_t solsta, int32_t dualized);

// Code maps of the components. lo_checkalloc: after an allocation of count
// items that gave pointer, a code still 0 becomes ZLM_RES_ERR_SPACE
// (reported with file and line) when count is nonzero and pointer null.
// lo_lux_code: an LU factor result (0, 1 out of space). lo_purify_code: a
// purification response (0 to 13) as response code; the line is the
// caller's.
void lo_checkalloc(const char *file, int line, zlmtaskt *task, int64_t count, const void *pointer,
                   int32_t *code);
int32_t lo_lux_code(zlmtaskt *task, int32_t r);
int32_t lo_purify_code(int line, zlmtaskt *task, int32_t r);

// The stop record that the members of one optimizer run share: the thread
// that owns it (the only one that calls the user's progress callback and
// checks the task's limits; LO_STOPREC_FREE once the member that spoke has
// ended, LO_STOPREC_RESERVED while the first member has yet to start), the
// work at which a member has won (read and lowered under the lock, compared
// unsigned: -1 means none) and the first stop answer (0 none; set once by a
// compare-and-exchange from 0).
constexpr uint64_t LO_STOPREC_FREE = 0;
constexpr uint64_t LO_STOPREC_RESERVED = ~uint64_t{0};
struct lo_stoprec {
  std::atomic<uint64_t> owner{0};
  std::mutex lock;
  int64_t limit = -1;
  std::atomic<int32_t> stop{0};
};
// Owner = the calling thread, no limit, no stop.
void lo_stoprec_init(lo_stoprec &rec);
int64_t lo_stoprec_getlimit(lo_stoprec &rec);
// limit := w when w lies below it (unsigned).
void lo_stoprec_lowerlimit(sysenvt *sys, lo_stoprec &rec, int64_t w);
// Keeps r as the record's stop code when none is set yet; the code in force.
int32_t lo_stoprec_setstop(lo_stoprec &rec, int32_t r);

// The closure of an optimizer run's progress: a silent run (a secondary
// member of a concurrent run) raises no begin and end codes.
struct lodrivert;
struct lo_progressctx {
  zlmtaskt *task = nullptr;
  lodrivert *ctx = nullptr;
  int32_t silent = 0;
  int64_t starttick = 0;
  // The run's stop: the first stop answer of its progress (0: none), and
  // the work at which another member has won (negative: no limit).
  int32_t stop = 0;
  double worklimit = -1.0;
  // The problem's form and sign, and the work before the run.
  int32_t dualized = 0;
  double sign = 1.0;
  double basework = 0.0;
  // The shared stop record of a concurrent run (null: the closure's own
  // stop and limit), and the run's work so far in its own units.
  lo_stoprec *rec = nullptr;
  int64_t work = 0;
  // Where a member of a concurrent run keeps its engine's statistics (null:
  // nowhere), whether it wrote them there, and the figures of the run that
  // the task's items hold beside them: the engine's rows and columns, the
  // chains as the engine holds them (its piecewise-linear terms, the fewest
  // and most breakpoints) and the solution status of its basic solution
  // (keptbas: there is one). The run picks whose figures the task keeps.
  simtask_infoout *keep = nullptr;
  bool kept = false, keptbas = false;
  int32_t keptsolsta = 0, keptnumcon = 0, keptnumvar = 0;
  int32_t keptpwl = -1, keptminchain = 0, keptmaxchain = 0;
  // A silent member that has taken over the task's limits from the first
  // member, which ended before it (lo_progress_takeover).
  bool warden = false;
};
// True when the closure's progress may call the user's callback, check the
// task's limits and write its items: always for a run of its own, for a
// member of a concurrent run when it is not silent and on the stop record's
// owner thread.
bool lo_progress_isowner(const lo_progressctx &pc);
// True when a silent member of a concurrent run checks the task's time and
// tick limits: once the first member has ended without stopping the others,
// the first silent member to ask takes the stop record over and keeps it
// until it ends, so that a time limit still ends the members that run on.
// The user's callback is not called from there: the first member's thread
// goes on calling it until the others have ended.
bool lo_progress_takeover(lo_progressctx &pc);

// The primal-dual simplex optimizer on p into bas (status unknown when the
// simplex engine did not verify its basis). Response code. A time or tick
// limit or a stop leaves bas empty. pc may be null (not silent).
int32_t lo_pds_run(zlmtaskt *task, const loproblem &p, losolt &bas,
                   const lo_progressctx *pc = nullptr);
// The same on the caller's closure, which the run's progress function
// (lo_pds_progress) updates: its stop answer and the run's work.
int32_t lo_pds_run(zlmtaskt *task, const loproblem &p, losolt &bas, lo_progressctx &pc);
// The primal-dual simplex run's progress function on a closure of
// lo_progressctx: the stop code already set; the run's work (its
// parametric runs' plus the work before the run) as the optimizer's ticks;
// on the owner thread the statistics and ZLM_CALLBACK_PRIMAL_DUAL_SIMPLEX
// for a progress report and the task's limits for the others; a stop once
// the work exceeds the stop record's limit. A stop answer (1 time, 2
// ticks, 3 user) is kept as the closure's stop code when none is set yet.
struct purify_pds_progress;
int32_t lo_pds_progress(void *closure, const purify_pds_progress &st);

// Basis identification: turns the interior solution itr of p into a basic
// solution bas (left with status unknown and no statuses when no verified
// basis was found). Response code: 0, or a space or termination code.
// kind (BI_KIND_PLAIN, BI_KIND_UNFOLD, BI_KIND_UNDUALIZE) picks the
// callback codes and information items: a basis identification of the
// presolved problem, or the repair of a basis that unfolding or
// undualizing lost.
int32_t lo_identifybasis(zlmtaskt *task, const loproblem &p, const losolt &itr, losolt &bas,
                         int32_t kind = 0);

// The concurrent optimizer: the members' runs on p, the first finished
// answer kept (has* tell which records hold one). simplexfigures (when
// given) tells whether simplex members left their figures in the task's
// items. Response code.
int32_t lo_concurrent_run(zlmtaskt *task, const loproblem &p, losolt &itr, losolt &bas,
                          bool *hasitr, bool *hasbas, bool *simplexfigures = nullptr);
// The body of the concurrent runs' parallel loop: runs member index of the
// run's arguments.
void lo_concurrent_member(int64_t index, void *arguments);
// The free simplex: the dual simplex, then (with a second thread) the
// primal simplex on p, each in its own form, the first finished answer
// kept in bas. start as for lo_simplex_run. Response code.
int32_t lo_freesimplex_run(zlmtaskt *task, const loproblem &p, const uint8_t *start, losolt &bas);

int32_t lo_optimize(zlmtaskt *task);
// The same with the given optimizer; for the simplex optimizers, hotstart
// starts from the task's basic solution, on the problem as it stands (no
// presolve reductions), and announce frames the simplex run with
// ZLM_CALLBACK_BEGIN_SIMPLEX / ZLM_CALLBACK_END_SIMPLEX and stores its
// solution status.
int32_t lo_optimize_from(zlmtaskt *task, int32_t optimizer, bool hotstart, bool announce);
// The primal simplex goes on from the task's basic optimum on the problem
// as it stands, as the driver finishes a basic optimum mapped back beyond
// its bounds; its answer is taken when it ends optimal, otherwise the basic
// solution before it is put back, keeping its optimal status when it held
// within the tolerances (held) and with status unknown when a check on the
// task refused it. A stop of the run (a callback, a time or tick limit)
// puts the basic solution back with status unknown, and an interior
// optimum too, and returns the code of the stop; otherwise the interior
// solution stays as it was. The information items count this run on top of
// the task's. Response code.
int32_t lo_finishbasic(zlmtaskt *task, bool held);
// An interior optimum beside a basic one must agree with it, as after any
// run of the driver: whether the task's interior optimum misses its basic
// optimum's objective (both written to *itrobj and *basobj) by more than
// the interior point's near-optimum share of its size; lo_agreeinterior
// keeps such an interior solution with status unknown (the interior point
// that found the presolved basis of a basic item beyond its bound stood
// 13.6% below the optimum).
bool lo_interiordisagrees(zlmtaskt *task, double *itrobj, double *basobj);
void lo_agreeinterior(zlmtaskt *task);
// Whether the task's basic solution leaves a basic row or column beyond one
// of its bounds by more than the simplex engine's own primal tolerance,
// relative to 1 + that bound (the row activities summed in long double), as
// the check of a basic solution mapped back measures it. Response code.
int32_t lo_basicslips(zlmtaskt *task, bool *slips);

#endif
