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
#include <string>
#include <vector>

#include "zolma.h"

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

// The value of a string parameter of the task ("" when it holds no text).
inline std::string zolmadiag_strparam(zlmtaskt *task, int32_t which)
{
  int32_t len = 0;
  ZLM_getstrparam(task, which, 0, &len, nullptr);
  std::vector<char> buffer(static_cast<size_t>(len) + 2, '\0');
  ZLM_getstrparam(task, which, len + 1, &len, buffer.data());
  return std::string(buffer.data());
}

// Raises a non-zero response code as ZLM::ZolmaError.
inline void zolmadiag_check(int32_t code)
{
  if (code != 0) throw ZLM::ZolmaError(code);
}

#endif
