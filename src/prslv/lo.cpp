// Maps between the LO layer's status codes and the task's status keys and
// solution statuses.
#include "prslv/lo.h"

#include "cpub/sysenv.h"
#include "zolma.h"

void lo_status_to_sk(sysenvt *sys, int32_t count, const int32_t *status, int32_t *sk)
{
  // Indexed by activity status, so the entries must keep the order of lo_act_sta: status 4
  // (LO_ACT_STA_FIXED) gives ZLM_SK_FIX.
  static const int32_t map[7] = {ZLM_SK_UNK, ZLM_SK_BAS,    ZLM_SK_LOW, ZLM_SK_UPR,
                                 ZLM_SK_FIX, ZLM_SK_SUPBAS, ZLM_SK_INF};
  for (int32_t i = 0; i < count; ++i) {
    // Checked before the lookup because the table ends at index 6.
    if (status[i] < 0 || status[i] > 6)
      sysenv_fatal(sys, __FILE__, __LINE__, "i: %d status: %d\n", i, status[i]);
    sk[i] = map[status[i]];
  }
}

// Inverse of lo_status_to_sk: each of the seven keys goes back to the status that maps to it, so
// ZLM_SK_SUPBAS gives LO_ACT_STA_PRIMAL_INTERIOR (5) again.
void lo_sk_to_status(sysenvt *sys, int32_t count, const int32_t *sk, int32_t *status)
{
  for (int32_t i = 0; i < count; ++i) {
    switch (sk[i]) {
    case ZLM_SK_UNK: status[i] = LO_ACT_STA_UNKNOWN; break;
    case ZLM_SK_BAS: status[i] = LO_ACT_STA_BASIC; break;
    case ZLM_SK_LOW: status[i] = LO_ACT_STA_ON_LOW; break;
    case ZLM_SK_UPR: status[i] = LO_ACT_STA_ON_UP; break;
    case ZLM_SK_FIX: status[i] = LO_ACT_STA_FIXED; break;
    case ZLM_SK_SUPBAS: status[i] = LO_ACT_STA_PRIMAL_INTERIOR; break;
    case ZLM_SK_INF: status[i] = LO_ACT_STA_DUAL_INTERIOR; break;
    default: sysenv_fatal(sys, __FILE__, __LINE__, "skx[%d]: %d", i, sk[i]);
    }
  }
}

int32_t lo_solsta_to_lo(sysenvt *sys, int32_t solsta)
{
  switch (solsta) {
  case ZLM_SOL_STA_UNKNOWN: return LO_SOL_STA_UNKNOWN;
  case ZLM_SOL_STA_OPTIMAL: return LO_SOL_STA_OPTIMAL;
  case ZLM_SOL_STA_PRIM_FEAS: return LO_SOL_STA_PRIM_FEAS;
  case ZLM_SOL_STA_DUAL_FEAS: return LO_SOL_STA_DUAL_FEAS;
  case ZLM_SOL_STA_PRIM_INFEAS_CER: return LO_SOL_STA_PRIM_INFEAS_CER;
  case ZLM_SOL_STA_DUAL_INFEAS_CER: return LO_SOL_STA_DUAL_INFEAS_CER;
  // The return gives a defined result should the assertion let execution continue.
  default: SYSENV_ASSERT(sys, false); return LO_SOL_STA_UNKNOWN;
  }
}

int32_t lo_lo_to_solsta(int32_t status)
{
  // The order must follow lo_sol_status, whose codes serve as indices.
  static const int32_t map[6] = {ZLM_SOL_STA_UNKNOWN,         ZLM_SOL_STA_OPTIMAL,
                                 ZLM_SOL_STA_PRIM_FEAS,       ZLM_SOL_STA_DUAL_FEAS,
                                 ZLM_SOL_STA_PRIM_INFEAS_CER, ZLM_SOL_STA_DUAL_INFEAS_CER};
  // Codes outside 0 to 5, such as -1 or 6, become unknown without a fatal stop, unlike in
  // lo_status_to_sk.
  return status >= 0 && status <= 5 ? map[status] : ZLM_SOL_STA_UNKNOWN;
}
