// The format entries of zolmaformats.h whose readers and writers are not part
// of this library yet. Each one names what is missing on the error channel,
// reports the code of an unreadable or unwritable format with the format's
// code, and raises it; nothing is read or written. An entry moves out of
// this file when its format is built.
#include "zolma/zolmaformats.h"

#include "zolma.h"
#include "zolma/resreport.h"
#include "zolma/zolmagenname.h"

namespace {

[[noreturn]] void missingreader(zlmtaskt *task, const char *what, int32_t format)
{
  ZLM_echotask(task, ZLM_STREAM_ERR, "The %s reader is not available in this library.\n", what);
  throw ZLM::ZolmaError(resreport_err_read_format(__FILE__, __LINE__, task, format));
}

[[noreturn]] void missingwriter(zlmtaskt *task, const char *what, int32_t format)
{
  ZLM_echotask(task, ZLM_STREAM_ERR, "The %s writer is not available in this library.\n", what);
  throw ZLM::ZolmaError(resreport_err_invalid_format_type(__FILE__, __LINE__, task, format));
}

}  // namespace

void rtask_read_stream(zlmtaskt *task, int32_t, ZLM::IO::AbstractReader &, zolmaformats_texts *)
{
  missingreader(task, "task format", ZLM_DATA_FORMAT_TASK);
}

void wtask_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &, zolmaformats_texts *)
{
  missingwriter(task, "task format", ZLM_DATA_FORMAT_TASK);
}

void rtask_read_solutions(zlmtaskt *task, int32_t, ZLM::IO::BufferedReader &)
{
  missingreader(task, "task-format solution", ZLM_SOL_FORMAT_TASK);
}

void wtask_write_solutions(zlmtaskt *task, ZLM::IO::AbstractWriter &)
{
  missingwriter(task, "task-format solution", ZLM_SOL_FORMAT_TASK);
}

void btf_read_solution_stream(zlmtaskt *task, ZLM::IO::BufferedReader &, int32_t)
{
  missingreader(task, "binary solution", ZLM_SOL_FORMAT_B);
}

void btf_write_solution_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &)
{
  missingwriter(task, "binary solution", ZLM_SOL_FORMAT_B);
}

void rjson_read_task(zlmtaskt *task, ZLM::IO::AbstractReader &, zolmaformats_texts *)
{
  missingreader(task, "JSON task", ZLM_DATA_FORMAT_JSON_TASK);
}

void wjson_write_task(zlmtaskt *task, ZLM::IO::AbstractWriter &, zolmaformats_texts *)
{
  missingwriter(task, "JSON task", ZLM_DATA_FORMAT_JSON_TASK);
}

void wjson_write_solutions(zlmtaskt *task, ZLM::IO::AbstractWriter &)
{
  missingwriter(task, "JSON solution", ZLM_SOL_FORMAT_JSON_TASK);
}

void rjson_read_solutions(zlmtaskt *task, ZLM::IO::BufferedReader &)
{
  missingreader(task, "JSON solution", ZLM_SOL_FORMAT_JSON_TASK);
}

void rptf_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &)
{
  missingreader(task, "PTF", ZLM_DATA_FORMAT_PTF);
}

void wptf_write_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &)
{
  missingwriter(task, "PTF", ZLM_DATA_FORMAT_PTF);
}
