// The linear optimizer's driver: takes the task's linear problem into its
// own standard form (the root LO: minimize cᵀx + cfix subject to A x = b,
// l ≤ x ≤ u), solves it with the interior-point optimizer `ipo` and writes
// the interior solution with its statuses back into the task.
#ifndef ZOLMA_ZOLMA_ZOLMALO_H
#define ZOLMA_ZOLMA_ZOLMALO_H

#include <cstdint>
#include <vector>

struct zlmtaskt;
struct sysenvt;

// Activity statuses of a row or column of the LO problem.
enum lo_act_sta : int32_t {
  LO_ACT_STA_UNKNOWN = 0,
  LO_ACT_STA_BASIC = 1,
  LO_ACT_STA_ON_LOW = 2,
  LO_ACT_STA_ON_UP = 3,
  LO_ACT_STA_FIXED = 4,
  LO_ACT_STA_PRIMAL_INTERIOR = 5,
  LO_ACT_STA_DUAL_INTERIOR = 6,
};

// Outcome of an LO optimization; the codes equal the task's problem status
// codes ZLM_PRO_STA_UNKNOWN (0) to ZLM_PRO_STA_DUAL_INFEAS (5).
enum lo_sol_status : int32_t {
  LO_SOL_STA_UNKNOWN = 0,
  LO_SOL_STA_OPTIMAL = 1,
  LO_SOL_STA_PRIM_FEAS = 2,
  LO_SOL_STA_DUAL_FEAS = 3,
  LO_SOL_STA_PRIM_INFEAS_CER = 4,
  LO_SOL_STA_DUAL_INFEAS_CER = 5,
};

// A linear problem in the LO layer's standard form, every row an equality,
// A by columns.
struct loproblem {
  int32_t m = 0, n = 0;
  // 1 when the objective has the task's sense, −1 when it is the negated
  // objective (a maximization); progress reports objective values in the
  // task's sense.
  double sign = 1.0;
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

// Maps LO activity statuses to the task's status keys and back; an unknown
// code is a fatal error naming the index and the code.
void lo_status_to_sk(sysenvt *sys, int32_t count, const int32_t *status, int32_t *sk);
void lo_sk_to_status(sysenvt *sys, int32_t count, const int32_t *sk, int32_t *status);

// Row and column scales of the interior-point problem (the column pass
// starting from 1.0 for columns with two finite bounds); unit scales when
// noscale is set.
void lo_scale_intpnt(const loproblem &p, bool noscale, std::vector<double> &r,
                     std::vector<double> &s);

// A stop answer of the callback router (1 time, 2 ticks, 3 user) as its
// termination code; any other answer is a fatal error.
int32_t lo_progress_trmcode(zlmtaskt *task, int32_t r);

// Solves p with the interior-point optimizer into itr (response code).
int32_t lo_intpnt_run(zlmtaskt *task, const loproblem &p, losolt &itr);

int32_t lo_optimize(zlmtaskt *task);
// The same; for the simplex optimizers, hotstart starts from the task's
// basic solution.
int32_t lo_optimize_from(zlmtaskt *task, bool hotstart);

#endif
