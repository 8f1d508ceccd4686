// The linear optimizer's driver: takes the task's linear problem into its
// own standard form (the root LO: minimize cᵀx + cfix subject to A x = b,
// l ≤ x ≤ u), presolves it, optionally solves its dual instead, runs the
// chosen optimizer on the top problem form, maps the solutions back down
// the chain of forms and writes them with their statuses into the task.
#ifndef ZOLMA_ZOLMA_ZOLMALO_H
#define ZOLMA_ZOLMA_ZOLMALO_H

#include <cstdint>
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
  std::vector<double> c;
  double cfix = 0.0;
  std::vector<double> b;
  std::vector<double> bl, bu;  // ±infinity for a missing bound
  std::vector<int64_t> colptr;  // n + 1 entries
  std::vector<int32_t> sub;
  std::vector<double> val;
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
// column at 0. Unit scales when noscale is set.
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
int32_t lo_intpnt_run(zlmtaskt *task, const loproblem &p, losolt &itr);
// The same run on a problem of the caller's that it may empty: its matrix,
// objective, right-hand side and bounds are released once the optimizer's
// own problem is built (sizes and sign stay).
int32_t lo_intpnt_run_consuming(zlmtaskt *task, loproblem &p, losolt &itr);

// Solves p with the simplex engine into bas (primal: the primal simplex,
// else the dual simplex). Response code.
int32_t lo_simplex_run(zlmtaskt *task, const loproblem &p, int32_t primal, losolt &bas);
// The same from a starting basis: start holds the engine's statuses of p's
// n columns and m row logicals (null: a cold start).
int32_t lo_simplex_run_from(zlmtaskt *task, const loproblem &p, int32_t primal,
                            const uint8_t *start, losolt &bas);
// The engine's settings from the task's simplex parameters (algorithm,
// precision, scaling, iteration limit, stall strategy, seed, pricing,
// sparse sprint, progress and heartbeat frequencies, tolerances raised to
// the precision's power) and the objective cuts of the engine's problem
// (minimization form; infinite: none).
struct simtask_settings;
simtask_settings zolmasimng_putsettings(const zlmtaskt *task, int32_t primal, double lowercut,
                                        double uppercut);
// The engine's outcome as a basic solution of p.
struct simtask_result;
void zolmasimng_getsolution(const loproblem &p, const simtask_result &res, losolt &bas);
// The engine's view of p's arrays (no copy: p must outlive it).
struct simlp_input;
simlp_input zolmasimng_loadproblem(const loproblem &p);
// An engine result as response code: the stops (iteration limit, stall,
// the callback) are no error; a memory shortage, a final-solution failure
// and an engine failure are reported; an engine step whose precondition
// failed (SIM_RES_ALG_PRECONDITION) is a fatal stop of the task.
int32_t zolmasimng_simresponse(zlmtaskt *task, int32_t r);
// The engine's iteration counts into the task's information items.
void zolmasimng_putinfo(zlmtaskt *task, const simtask_result &res);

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

// The closure of an optimizer run's progress: a silent run (a secondary
// member of a concurrent run) raises no begin and end codes.
struct lodrivert;
struct lo_progressctx {
  zlmtaskt *task = nullptr;
  lodrivert *ctx = nullptr;
  int32_t silent = 0;
  int64_t starttick = 0;
};

// The primal-dual simplex optimizer on p into bas (status unknown when the
// simplex engine did not verify its basis). Response code. A time or tick
// limit or a stop leaves bas empty. pc may be null (not silent).
int32_t lo_pds_run(zlmtaskt *task, const loproblem &p, losolt &bas,
                   const lo_progressctx *pc = nullptr);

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
// answer kept (has* tell which records hold one). Response code.
int32_t lo_concurrent_run(zlmtaskt *task, const loproblem &p, losolt &itr, losolt &bas,
                          bool *hasitr, bool *hasbas);
// The free simplex: the dual simplex, then (with a second thread) the
// primal simplex on p, each in its own form, the first finished answer
// kept in bas. start as for lo_simplex_run_from. Response code.
int32_t lo_freesimplex_run(zlmtaskt *task, const loproblem &p, const uint8_t *start, losolt &bas);

int32_t lo_optimize(zlmtaskt *task);
// The same with the given optimizer; for the simplex optimizers, hotstart
// starts from the task's basic solution, on the problem as it stands (no
// presolve reductions), and announce frames the simplex run with
// ZLM_CALLBACK_BEGIN_SIMPLEX / ZLM_CALLBACK_END_SIMPLEX and stores its
// solution status.
int32_t lo_optimize_from(zlmtaskt *task, int32_t optimizer, bool hotstart, bool announce);

#endif
