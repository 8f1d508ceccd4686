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







void rptf_read_stream(zlmtaskt *task, ZLM::IO::AbstractReader &)
{
  missingreader(task, "PTF", ZLM_DATA_FORMAT_PTF);
}

void wptf_write_stream(zlmtaskt *task, ZLM::IO::AbstractWriter &)
{
  missingwriter(task, "PTF", ZLM_DATA_FORMAT_PTF);
}
