// Status codes of the LO layer and their maps to the task's codes.
//
// Activity statuses (lo_act_sta) describe a row or column of an LO problem;
// the LO solution status (lo_sol_status) is the outcome of an LO
// optimization, with the codes of the task's problem statuses
// ZLM_PRO_STA_UNKNOWN (0) to ZLM_PRO_STA_DUAL_INFEAS (5). An unknown code
// given to a map is an internal inconsistency and stops fatally.
#ifndef ZOLMA_PRSLV_LO_H
#define ZOLMA_PRSLV_LO_H

#include <cstdint>

struct sysenvt;

enum lo_act_sta : int32_t {
  LO_ACT_STA_UNKNOWN = 0,
  LO_ACT_STA_BASIC = 1,
  LO_ACT_STA_ON_LOW = 2,
  LO_ACT_STA_ON_UP = 3,
  LO_ACT_STA_FIXED = 4,
  LO_ACT_STA_PRIMAL_INTERIOR = 5,
  LO_ACT_STA_DUAL_INTERIOR = 6,
};

enum lo_sol_status : int32_t {
  LO_SOL_STA_UNKNOWN = 0,
  LO_SOL_STA_OPTIMAL = 1,
  LO_SOL_STA_PRIM_FEAS = 2,
  LO_SOL_STA_DUAL_FEAS = 3,
  LO_SOL_STA_PRIM_INFEAS_CER = 4,
  LO_SOL_STA_DUAL_INFEAS_CER = 5,
};

void lo_status_to_sk(sysenvt *sys, int32_t count, const int32_t *status, int32_t *sk);
void lo_sk_to_status(sysenvt *sys, int32_t count, const int32_t *sk, int32_t *status);
// A task solution status as LO solution status; the statuses without an LO
// counterpart fail an assertion and count as unknown.
int32_t lo_solsta_to_lo(sysenvt *sys, int32_t solsta);
// The task solution status of an LO solution status (0 for a bad code).
int32_t lo_lo_to_solsta(int32_t status);

#endif
