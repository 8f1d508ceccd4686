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
#ifndef ZOLMA_SIMNG_SIMTASK_H
#define ZOLMA_SIMNG_SIMTASK_H

#include <cstdint>
#include <vector>

struct sysenvt;
struct simlp_input;

// Column statuses: nonbasic free (at 0), at upper, at lower, fixed, basic.
enum : uint8_t { SIM_SB = 0, SIM_UL = 1, SIM_LL = 2, SIM_EQ = 3, SIM_BS = 4 };

// Solution status of a run.
enum simtask_solsta : int32_t {
  SIM_SOLSTA_UNKNOWN = 0,
  SIM_SOLSTA_OPTIMAL = 1,
  SIM_SOLSTA_PRIMAL_FEAS = 2,
  SIM_SOLSTA_PRIMAL_INFEAS_CER = 3,
  SIM_SOLSTA_DUAL_FEAS = 4,
  SIM_SOLSTA_DUAL_INFEAS_CER = 5,
};

// Result codes of simtask_optimize.
enum simtask_res : int32_t {
  SIM_RES_OK = 0,
  SIM_RES_SPACE = 1,
  SIM_RES_INVALID_PROBLEM = 2,
  SIM_RES_INTERNAL = 3,
  SIM_RES_MAX_ITER = 4,  // the caller's iteration limit
  SIM_RES_STALL = 5,     // no progress within the engine's own iteration cap
};

enum simtask_alg : int32_t { SIM_ALG_DUAL = 0, SIM_ALG_PRIMAL = 1 };
enum simtask_statetype : int32_t { SIM_STATETYPE_R64 = 0, SIM_STATETYPE_R128 = 1 };

struct simtask_settings {
  int32_t algorithm = SIM_ALG_DUAL;
  int32_t statetype = SIM_STATETYPE_R64;
  int32_t scale = 1;
  int64_t max_iter = -1;  // -1: no limit of the caller's
  int32_t refactor_freq = 100;
  double tol_x = 1e-9;  // primal feasibility in the scaled view
  double tol_s = 1e-9;  // dual feasibility in the scaled view
  double tol_pivot = 1e-7;
  double tol_check = 1e-6;  // residuals of the final check, relative
};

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
// simtask_res code; the outcome is in result.solsta.
int32_t simtask_optimize(sysenvt *sys, const simlp_input &problem, const simtask_settings &settings,
                         const uint8_t *start, simtask_result &result);

#endif
