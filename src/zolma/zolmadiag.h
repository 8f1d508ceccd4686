// Shared frame of the diagnostic entries (analyzers, sensitivity, reports,
// the dual problem and the repair): the work of an exported entry runs inside
// one guard that turns what it raises into a response code, so that no
// exception passes the C boundary. A raised response code (already reported
// where it was detected) passes unchanged, memory exhaustion becomes
// ZLM_RES_ERR_SPACE and anything else ZLM_RES_ERR_UNKNOWN, each reported on
// the task.
#ifndef ZOLMA_ZOLMA_ZOLMADIAG_H
#define ZOLMA_ZOLMA_ZOLMADIAG_H

#include <cstdint>
#include <new>

#include "zolma/resreport.h"
#include "zolma/zolmagenname.h"

struct zlmtaskt;

template <class Work>
int32_t zolmadiag_guard(zlmtaskt *task, Work &&work)
{
  try {
    return work();
  } catch (const ZLM::ZolmaError &e) {
    return e.code();
  } catch (const std::bad_alloc &) {
    return resreport_err_space(__FILE__, __LINE__, task);
  } catch (...) {
    return resreport_err_unknown(__FILE__, __LINE__, task);
  }
}

// Raises a non-zero response code as ZLM::ZolmaError.
inline void zolmadiag_check(int32_t code)
{
  if (code != 0) throw ZLM::ZolmaError(code);
}

#endif
