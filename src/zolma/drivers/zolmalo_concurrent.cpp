// The concurrent optimizer of the linear optimizer: the interior-point, dual
// simplex and primal simplex runs on the top level's problem, one member per
// thread up to three, keeping the answer of the first member that finishes.
// The simplex members reach the simplex engine through lo_simplex_run. The
// members run one after another on the calling thread, the interior point
// first; a member after the first runs silent (no begin and end codes).
#include <utility>
#include <vector>

#include "cpub/cotton.h"
#include "cpub/osutil.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/messages/zolmalog.h"
#include "zolma/zolmatask.h"

int32_t lo_concurrent_run(zlmtaskt *task, const loproblem &p, losolt &itr, losolt &bas,
                          bool *hasitr, bool *hasbas)
{
  const int64_t start = osutil_now();
  *hasitr = *hasbas = false;
  lo_logcallbackcode(task, ZLM_CALLBACK_BEGIN_CONCURRENT);
  static const int32_t members[3] = {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_DUAL_SIMPLEX,
                                     ZLM_OPTIMIZER_PRIMAL_SIMPLEX};
  int32_t count = task->cotton ? cotton_getnumthreads(task->cotton) : 1;
  count = count < 1 ? 1 : (count > 3 ? 3 : count);
  int32_t response = ZLM_RES_OK;
  bool won = false;
  for (int32_t i = 0; i < count && !won; ++i) {
    int32_t r;
    if (members[i] == ZLM_OPTIMIZER_INTPNT) {
      r = lo_intpnt_run(task, p, itr);
      *hasitr = r == ZLM_RES_OK && itr.xx.size() == static_cast<size_t>(p.n);
    } else {
      r = lo_simplex_run(task, p, i > 0, members[i] == ZLM_OPTIMIZER_PRIMAL_SIMPLEX, nullptr,
                         nullptr, nullptr, bas);
      *hasbas = r == ZLM_RES_OK && bas.xx.size() == static_cast<size_t>(p.n);
    }
    if (r == ZLM_RES_ERR_SPACE) {
      response = r;
      *hasitr = *hasbas = false;
      break;
    }
    if (r == ZLM_RES_OK) {
      won = true;
      task->iinf[ZLM_IINF_CONCURRENT_WINNING_OPTIMIZER] = members[i];
    } else if (r == ZLM_RES_TRM_MAX_TIME || r == ZLM_RES_TRM_MAX_TICKS) {
      // A limit reached ends every member.
      response = r;
      break;
    }
  }
  task->dinf[ZLM_DINF_CONCURRENT_TIME] = osutil_tickstosec(osutil_elapsed(start));
  lo_logcallbackcode(task, ZLM_CALLBACK_END_CONCURRENT);
  return response;
}

int32_t lo_freesimplex_run(zlmtaskt *task, const loproblem &p, const uint8_t *start, losolt &bas)
{
  static const int32_t members[2] = {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX};
  int32_t count = task->cotton ? cotton_getnumthreads(task->cotton) : 1;
  count = count < 1 ? 1 : (count > 2 ? 2 : count);
  int32_t r = ZLM_RES_OK;
  for (int32_t i = 0; i < count; ++i) {
    // Each member runs its own algorithm on the problem as it is: the
    // switch of the single simplex runs does not apply here.
    losolt sol;
    r = lo_simplex_run(task, p, i > 0, members[i] == ZLM_OPTIMIZER_PRIMAL_SIMPLEX, nullptr, nullptr,
                       start, sol);
    // A member that ended without an answer (an iteration limit, a stall)
    // leaves the next member to try; its solution is kept if none wins.
    if (r == ZLM_RES_OK || i == 0) bas = std::move(sol);
    if (r == ZLM_RES_OK || r == ZLM_RES_TRM_MAX_TIME || r == ZLM_RES_TRM_MAX_TICKS ||
        r == ZLM_RES_TRM_USER_CALLBACK || r == ZLM_RES_ERR_SPACE || r == ZLM_RES_ERR_INTERNAL)
      break;
  }
  return r;
}
