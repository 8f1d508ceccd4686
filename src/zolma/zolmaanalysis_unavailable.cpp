// Exported entries that the command-line solver calls but whose subsystems
// are not part of the library yet: the analysis, sensitivity, repair and
// statistics functions, the dual and infeasible-subproblem tasks and the
// conversion to conic form. Each checks its task and
// answers ZLM_RES_ERR_INTERNAL with a message naming what is not available;
// none changes the task or writes a file. An entry's definition here is
// removed when its subsystem is added.
#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

int32_t unavailable(zlmtaskt *task, const char *what)
{
  if (const int32_t r = zolmadat_checktask(task)) return r;
  return resreport_err_internal(__FILE__, __LINE__, task, what);
}

}  // namespace

ZLMrescodee ZLM_analyzeproblem(ZLMtask_t task, ZLMint32t)
{
  return unavailable(task, "the problem analyzer is not available yet");
}

ZLMrescodee ZLM_analyzesolution(ZLMtask_t task, ZLMint32t, ZLMint32t)
{
  return unavailable(task, "the solution analyzer is not available yet");
}

ZLMrescodee ZLM_primalrepair(ZLMtask_t task, const ZLMrealt *, const ZLMrealt *, const ZLMrealt *,
                             const ZLMrealt *)
{
  return unavailable(task, "the primal repair is not available yet");
}

ZLMrescodee ZLM_getinfeasiblesubproblem(ZLMtask_t task, ZLMint32t, ZLMtask_t *inftask)
{
  if (inftask) *inftask = nullptr;
  return unavailable(task, "the infeasible subproblem is not available yet");
}

ZLMrescodee ZLM_getdualproblem(ZLMtask_t task, ZLMtask_t *dualtask)
{
  if (dualtask) *dualtask = nullptr;
  return unavailable(task, "the dual problem is not available yet");
}

ZLMrescodee ZLM_sensitivityreport(ZLMtask_t task, ZLMint32t)
{
  return unavailable(task, "the sensitivity analysis is not available yet");
}

ZLMrescodee ZLM_writetermination(ZLMtask_t task, const char *, ZLMrescodee)
{
  return unavailable(task, "the termination file is not available yet");
}

ZLMrescodee ZLM_writestat(ZLMtask_t task, const char *)
{
  return unavailable(task, "the statistics file is not available yet");
}

ZLMrescodee ZLM_writesolutionstat(ZLMtask_t task, const char *)
{
  return unavailable(task, "the solution statistics file is not available yet");
}

ZLMrescodee ZLM_toconic(ZLMtask_t task)
{
  return unavailable(task, "the conversion to conic form is not available yet");
}
