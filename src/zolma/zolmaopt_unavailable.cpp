// Entries of the optimizers and the remote optimization client that the
// library does not contain yet. Each answers
// ZLM_RES_ERR_INTERNAL with a message naming what is not available and
// writes nothing into the task: no solution is defined and no status set.
// An entry's definition here is removed when its optimizer is added.
#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmaopt_drivers.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

int32_t unavailable(zlmtaskt *task, const char *what)
{
  return resreport_err_internal(__FILE__, __LINE__, task, what);
}

}  // namespace

int32_t zolmaco_optimize(zlmtaskt *task)
{
  return unavailable(task, "the conic optimizer is not available yet");
}

int32_t zolmaqo_optimize(zlmtaskt *task)
{
  return unavailable(task, "the quadratic optimizer is not available yet");
}

int32_t zolmasimng_optimize(zlmtaskt *task)
{
  return unavailable(task, "the hot-started simplex optimizer is not available yet");
}

int32_t zolmaiplo_legacy_optimize(zlmtaskt *task)
{
  return unavailable(task, "the legacy interior-point optimizer is not available yet");
}

int32_t lo_optimize(zlmtaskt *task)
{
  return unavailable(task, "the linear optimizer is not available yet");
}

int32_t ZLMI_miomain(zlmtaskt *task)
{
  return unavailable(task, "the mixed-integer optimizer is not available yet");
}

ZLMrescodee ZLM_optimizermt(ZLMtask_t task, const char *address, const char *accesstoken,
                            ZLMrescodee *trmcode)
{
  (void)address;
  (void)accesstoken;
  if (trmcode) *trmcode = ZLM_RES_OK;
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return unavailable(task, "remote optimization is not available yet");
}
