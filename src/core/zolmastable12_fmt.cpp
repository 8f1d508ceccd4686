// The file services of the snake-case interface (see zolmastable12_fmt.h).
// None of the task-format, JSON and PTF readers and writers, nor the
// solution-file writers, is part of this library yet: each entry reports
// that its service is not available and raises the code; the availability
// queries answer false so that callers open nothing.
#include "core/zolmastable12_fmt.h"

#include <string>

#include "core/zolmastable12.h"
#include "zolma/zolmagenname.h"

namespace {

[[noreturn]] void unavailable(ZLMtask_t task, const char *service)
{
  const std::string what = std::string("the ") + service + " is not available yet";
  throw ZLM::ZolmaError(zlm12_unavailable(task, what.c_str()));
}

}  // namespace

const char *zlm12_format_service(int32_t format, bool writing)
{
  switch (format) {
    case ZLM12_FORMAT_PTF: return writing ? "PTF writer" : "PTF reader";
    case ZLM12_FORMAT_TASK: return writing ? "task-format writer" : "task-format reader";
    case ZLM12_FORMAT_JSON: return writing ? "JSON task writer" : "JSON task reader";
    default: return writing ? "writer" : "reader";
  }
}

bool zlm12_format_available(int32_t, bool)
{
  return false;
}

void zlm12_format_read(ZLMtask_t task, int32_t format, ZLM::IO::AbstractReader &,
                       std::vector<std::string> *)
{
  unavailable(task, zlm12_format_service(format, false));
}

void zlm12_format_write(ZLMtask_t task, int32_t format, ZLM::IO::AbstractWriter &,
                        const std::vector<std::string> &)
{
  unavailable(task, zlm12_format_service(format, true));
}

bool zlm12_bsolution_available()
{
  return false;
}

int32_t zlm12_write_bsolution(ZLMtask_t task, const char *, int32_t)
{
  return zlm12_unavailable(task, "the binary solution writer is not available yet");
}

bool zlm12_solutionfile_available()
{
  return false;
}

int32_t zlm12_write_solutionfile(ZLMtask_t task, const char *)
{
  return zlm12_unavailable(task, "the solution-file writer is not available yet");
}
