// The task layer of the simplex engine: one call that takes a linear
// problem in equality form (A x = b, l ≤ x ≤ u, the caller's slack columns
// included), optionally a starting basis, and returns a basic solution with
// its status, or a certificate of infeasibility or unboundedness.
//
// Statuses per column and per row (the row's logical) use the engine's
// column status codes: SB 0 (nonbasic free), UL 1, LL 2, EQ 3, BS 4.
// A solution is reported OPTIMAL only after its primal and dual residuals
// were recomputed from the caller's data and found within the tolerances;
// otherwise the run ends with UNKNOWN and the best point it has.
//
// simtask_optimize is a run of the task object of simng/task.h: it loads
// the problem into a task, hot-starts it from the given statuses, and runs
// the task's step machine (the cold-start seek step without a basis, the
// warm one after the hot start); the knobs below become the task's table.
#ifndef ZOLMA_SIMNG_SIMTASK_H
#define ZOLMA_SIMNG_SIMTASK_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "simng/simcodes.h"
#include "simng/siminfo.h"

struct sysenvt;
struct simlp_input;

// Outcomes of simtask_optimize besides SIM_RES_OK, SIM_RES_SPACE and
// SIM_RES_INTERNAL, numbered after the task's result codes.
enum simtask_res : int32_t {
  SIM_RES_INVALID_PROBLEM = SIM_RES_COUNT,
  SIM_RES_MAX_ITER,   // the caller's iteration limit
  SIM_RES_STALL,      // no progress within the engine's own iteration cap
  SIM_RES_USER_STOP,  // the engine's poll asked to stop
  // The dual objective passed MAX_DUAL_OBJ (MAX_DUAL_OBJ_NA 0): every
  // primal point is worse than the limit; the status is DUAL_FEAS when the
  // dual point passed the final check, and the dual objective a bound.
  SIM_RES_OBJECTIVE_RANGE
};

enum simtask_alg : int32_t { SIM_ALG_DUAL = 0, SIM_ALG_PRIMAL = 1 };

// The settings: the task's table (defaults unless set) and the knobs the
// engine reads. simtask_optimize reads the knobs as given; a task fills
// them from its table before each run (simtask_settings_engine).
struct simtask_settings : simtask_settings_table {
  int32_t algorithm = SIM_ALG_DUAL;
  int32_t statetype = SIM_STATETYPE_R64;
  int32_t scale = 1;
  int64_t max_iter = -1;  // -1: no limit of the caller's
  int32_t refactor_freq = 100;
  double tol_x = 1e-9;  // primal feasibility in the scaled view
  double tol_s = 1e-9;  // dual feasibility in the scaled view
  double tol_pivot = 1e-7;
  double tol_check = 1e-6;  // residuals of the final check, relative
  int32_t primal_partial = 0;  // 1: the primal loop prices by sections
  // The caller's watch over the run: called with the engine's callback
  // codes (SIM_CB_POLL between steps and iterations); a nonzero answer to a
  // poll stops the run with SIM_RES_USER_STOP and the point reached.
  int32_t (*watch)(void *handle, int32_t code, int64_t ticks,
                   const simtask_infoout *copy) = nullptr;
  void *watchhandle = nullptr;

  simtask_settings() : simtask_settings_table() { simtask_settings_default(*this); }
};

// The knobs from the table: OPTIMIZER 2 primal, else dual; STATETYPE;
// MAX_ITER; TOL_PSYS and TOL_DSYS as the engine's tolerances; the larger of
// TOL_X and TOL_S as the check tolerance.
void simtask_settings_engine(simtask_settings &set);

// The task's table for the knobs as given (OPTIMIZER, STATETYPE, MAX_ITER,
// TOL_PSYS and TOL_DSYS from the engine's knobs, TOL_X and TOL_S from the
// check tolerance), so that simtask_settings_engine gives the knobs back;
// SKIP_BOUNDPROPAGATION set.
simtask_settings simtask_settings_from_knobs(const simtask_settings &knobs);

struct simtask_result {
  int32_t solsta = SIM_SOLSTA_UNKNOWN;
  std::vector<uint8_t> colsta;  // n columns then m row logicals
  std::vector<double> x;        // n
  std::vector<double> y;        // m
  std::vector<double> s;        // n, c - Aᵀy (for a certificate: -Aᵀy)
  int64_t iter = 0, iter_dual = 0, iter_primal = 0;
  double pobj = 0.0, dobj = 0.0;
  double pviol = 0.0, dviol = 0.0;  // residuals of the final check
};

// Optimizes; start (n + m statuses) is a hot-start basis or null. Returns a
// simtask_res code; the outcome is in result.solsta. A run that ends
// without a certified answer returns SIM_RES_OK with the status UNKNOWN.
int32_t simtask_optimize(sysenvt *sys, const simlp_input &problem, const simtask_settings &settings,
                         const uint8_t *start, simtask_result &result);
// The same with a point besides the hot-start statuses: x and s of the n
// columns, y of the m rows (each may be null; y counts only with s). The
// engine takes the point as the hot start's primal and dual points; with no
// start it is not used.
int32_t simtask_optimize_warm(sysenvt *sys, const simlp_input &problem,
                              const simtask_settings &settings, const uint8_t *start,
                              const double *x, const double *y, const double *s,
                              simtask_result &result);

// The checks a certificate passes on the caller's data before it is
// handed out. A Farkas vector result.y (scaled to largest entry 1, result.s
// set to -Aᵀy) holds when the dual objective of the ray over the finite
// bounds is positive, clear of rounding beside the size of its terms (a
// row's term counting the terms folded into its b, problem.bsize), and
// the parts resting on infinite bounds are small beside it. A ray
// result.x (scaled to largest entry 1) is judged column by column and row
// by row: the entries that move a column towards a finite bound are set
// to zero first (the ray handed out is the one judged); it then holds when
// cᵀx < 0 clear of the rounding of its own terms (simtask_ray_descends)
// and each row's residual |A_i x| is rounding beside that row's own terms
// Σ_j |a_ij x_j| (SIM_RAY_ROW_ROUNDING, SIM_RAY_NOISE). Costs and rows the
// ray does not touch do not enter the verdict, whatever their size.
bool simtask_check_farkas(const simlp_input &problem, simtask_result &result);
bool simtask_check_ray(const simlp_input &problem, simtask_result &result);

// The share of a row's terms Σ_j |a_ij x_j| that a ray may leave as the
// row's residual, beyond a floor of SIM_RAY_NOISE times its coefficients
// Σ_j |a_ij|: a ray's entry up to that size beside its largest (one) is
// rounding of the solve, and a row it alone meets is no violation.
constexpr double SIM_RAY_ROW_ROUNDING = 1e-9;
constexpr double SIM_RAY_NOISE = 1e-12;

// Whether a ray's objective slope cd lies clearly below zero: by more than
// tol times the size of its own terms, terms = Σ|c_j d_j| over the columns
// the ray moves. A slope within that is rounding of the costs along the
// ray; a column the ray leaves alone has no say, however costly. NaN does
// not descend.
inline bool simtask_ray_descends(double cd, double terms, double tol) { return -cd > tol * terms; }

#endif
