// The simplex run of the linear optimizer: the one place where the driver,
// the concurrent optimizer and the primal-dual simplex reach the simplex
// engine's task layer. The engine is not part of this library yet, so the
// run answers ZLM_RES_ERR_INTERNAL naming what is missing and hands back no
// solution.
#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmalo.h"
#include "zolma/zolmatask.h"

int32_t lo_simplex_run(zlmtaskt *task, const loproblem &, int32_t, losolt &)
{
  return resreport_err_internal(__FILE__, __LINE__, task,
                                "the simplex optimizer of the linear optimizer is not available yet");
}
