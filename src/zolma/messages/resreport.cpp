// The reporter frame (see resreport.h): count and limit a warning, format
// the message in memory of the task, store it as the last response, and hand
// it to the response handler or write the channel line. The two strings live
// only during one report. A failure to get memory returns
// ZLM_RES_ERR_SPACE and leaves what was done so far; failures of a channel's
// outputs are the channel's concern and do not change the result.
#include "zolma/messages/resreport.h"

#include <new>

#include "cpub/sysenvstr.h"
#include "zolma/messages/constnames.h"
#include "zolma/messages/logmsg.h"
#include "zolma/messages/zolmastrm.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Room for the message before formatting: the template without its newline
// and 20 characters for each field.
size_t reserve(fmt::string_view templ, int32_t fields)
{
  const size_t n = templ.size() > 0 ? templ.size() - 1 : 0;
  return n + 20 * static_cast<size_t>(fields);
}

void writeline(zlmtaskt *task, int32_t code, const sysenv_string &message)
{
  if (!task->streams) return;  // the channels are still being made
  const char *name = constnames_rescode_name(code);
  sysenv_string line = sysenv_makestring(task->sys);
  sysenv_format(line, "ZOLMA {} {} (ZLM_RES_{}): {}", code < 1000 ? "warning" : "error", code,
                name ? name : "", message.c_str());
  zolmastrm_write(task->streams, code < 1000 ? ZLM_STREAM_WRN : ZLM_STREAM_ERR, line.c_str());
}

}  // namespace

int32_t resreport_vreport(zlmtaskt *task, int32_t code, fmt::string_view templ,
                          fmt::format_args args, int32_t fields)
{
  const bool warning = code < 1000;
  if (warning) {
    const int32_t limit = zolmatask_getint(task, ZLM_IPAR_MAX_NUM_WARNINGS);
    const int32_t count = ++task->warncount[code];
    if (limit >= 0 && count > limit) return ZLM_RES_OK;
  }
  try {
    sysenv_string message = sysenv_makestring(task->sys);
    message.reserve(reserve(templ, fields));
    sysenv_vformat(message, templ, args);
    zolmasys_setlasterror(task, code, message.c_str());
    if (task->responsefunc) {
      const zolmatask_callbackscope scope(task);
      task->responsefunc(task->responsehandle, code, message.c_str());
    } else
      writeline(task, code, message);
  } catch (const std::bad_alloc &) {
    return ZLM_RES_ERR_SPACE;
  }
  if (!warning) return code;
  if (task->warncount[code] == zolmatask_getint(task, ZLM_IPAR_MAX_NUM_WARNINGS))
    resreport_warningdisabled(task, code);
  return ZLM_RES_OK;
}

// Written only with logging on, the task ready for log output and something
// linked to the message or log channel, through the sink of the log
// catalogue; a memory failure while writing is dropped.
void resreport_warningdisabled(zlmtaskt *task, int32_t code)
{
  if (zolmatask_getint(task, ZLM_IPAR_LOG) <= 0 || !logmsg_canwrite(task)) return;
  logmsg_vwrite(task, "Warning number {0} is disabled.\n", fmt::make_format_args(code));
}
