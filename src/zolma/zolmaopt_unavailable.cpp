// Entries of the optimizers that the library does not contain yet. Each answers
// ZLM_RES_ERR_INTERNAL with a message naming what is not available and
// writes nothing into the task: no solution is defined and no status set.
// An entry's definition here is removed when its optimizer is added.
#include <cstdio>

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

// The simplex engine's problem files are not read by this library yet; the
// outcome is only printed, as for a file that could not be optimized.
ZLMint32t ZLM_runsimplexfromfile(const char *path)
{
  std::fprintf(stderr, "Optimizing simplex problem files is not available yet: %s\n",
               path ? path : "(null)");
  return 0;
}
