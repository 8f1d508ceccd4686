// The error frame of the task layer's class-based code (file formats,
// diagnostics, name generation). A failure is reported once, where it is
// detected, by the reporter of its code; the code then travels up as a
// ZLM::ZolmaError until the guard of the exported function returns it. No
// exception passes the C boundary.
//
// - zolmaerror_check raises a non-zero response code of a called function;
// - zolmaerror_raise raises a code that was just reported;
// - zolmaerror_guard runs the work of an exported function: a raised code
//   passes unchanged, memory exhaustion becomes ZLM_RES_ERR_SPACE and
//   anything else ZLM_RES_ERR_UNKNOWN, each reported on the task;
// - zolmaerror_guarded does the same inside another frame and raises the
//   code instead of returning it.
#ifndef ZOLMA_ZOLMA_ZOLMAERROR_H
#define ZOLMA_ZOLMA_ZOLMAERROR_H

#include <cstdint>
#include <new>
#include <stdexcept>

#include "zolma.h"
#include "zolma/messages/resreport.h"

struct zlmtaskt;

namespace ZLM {

// A response code from a called function, already reported.
class ZolmaError : public std::runtime_error {
public:
  explicit ZolmaError(int32_t code) : std::runtime_error("response code"), code_(code) {}
  int32_t code() const noexcept { return code_; }

private:
  int32_t code_;
};

}  // namespace ZLM

[[noreturn]] inline void zolmaerror_raise(int32_t code) { throw ZLM::ZolmaError(code); }

inline void zolmaerror_check(int32_t code)
{
  if (code != ZLM_RES_OK) zolmaerror_raise(code);
}

template <class Work>
int32_t zolmaerror_guard(zlmtaskt *task, Work &&work)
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

// The guard for work called from inside another frame (a writer under a
// file dispatch): the code the guard ends with is raised again, so that a
// raised code passes unchanged and anything else is reported once.
template <class Work>
void zolmaerror_guarded(zlmtaskt *task, Work &&work)
{
  zolmaerror_check(zolmaerror_guard(task, [&]() -> int32_t {
    work();
    return ZLM_RES_OK;
  }));
}

#endif
