// Exported entries that the command-line solver calls but whose subsystems
// are not part of the library yet: the conversion to conic form. Each checks
// its task and answers ZLM_RES_ERR_INTERNAL with a message naming what is not available;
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

ZLMrescodee ZLM_toconic(ZLMtask_t task)
{
  return unavailable(task, "the conversion to conic form is not available yet");
}
