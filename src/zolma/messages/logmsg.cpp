// The sink of the log-message catalogue (see logmsg.h): a message is
// formatted into a 256-character staging buffer on the stack, and the staged
// characters are appended to the line buffer of the message channel, which
// passes its text on to the channel's outputs at every line end. Formatting
// allocates nothing; a message without a line end (a table cell) waits in
// the line buffer for the message that ends its line.
#include "zolma/messages/logmsg.h"

#include <cstring>
#include <new>

#include "zolma/messages/zolmastrm.h"
#include "zolma/zolmasys.h"
#include "zolma/zolmatask.h"

namespace {

// Appends n staged characters to the line buffer, one line at a time, so
// that each line end passes the line buffer on by itself. Nothing is taken
// while the line buffer is closed or failed.
void passon(ZLM::IO::BufferedWriter &line, const char *text, size_t n)
{
  while (n > 0) {
    if (line.is_closed() || line.has_failed()) return;
    const void *end = std::memchr(text, '\n', n);
    const size_t len = end ? static_cast<size_t>(static_cast<const char *>(end) - text) + 1 : n;
    line.write_all(text, len);
    text += len;
    n -= len;
  }
}

}  // namespace

void logmsg_stage::grow(size_t) { logmsg_stagegrow(*this); }

void logmsg_stagegrow(logmsg_stage &stage)
{
  if (stage.size() < logmsg_stage::CAPACITY) return;
  logmsg_stageflush(stage);
}

void logmsg_stageflush(logmsg_stage &stage)
{
  const size_t n = stage.size();
  stage.clear();
  passon(stage.line(), stage.data(), n);
}

ZLM::IO::BufferedWriter &logmsg_vformat(ZLM::IO::BufferedWriter &line, fmt::string_view format,
                                        fmt::format_args args)
{
  logmsg_stage stage(line);
  fmt::vformat_to(fmt::appender(stage), format, args);
  logmsg_stageflush(stage);
  return line;
}

bool logmsg_canwrite(const zlmtaskt *task)
{
  return zolmasys_islogready(task) && task->streams &&
         zolmastrm_haswriter(task->streams, ZLM_STREAM_MSG);
}

void logmsg_vwrite(zlmtaskt *task, fmt::string_view format, fmt::format_args args)
{
  if (!task->streams) return;
  try {
    logmsg_vformat(task->streams->channels[ZLM_STREAM_MSG]->line, format, args);
  } catch (...) {
    // A message that cannot be formatted or passed on is dropped; the run
    // that logs it goes on.
  }
}

bool logmsg_gateopen(const zlmtaskt *task, logmsg_id id)
{
  const logmsg_entry &m = logmsg_catalogue(id);
  if (m.needlog && zolmatask_getint(task, ZLM_IPAR_LOG) <= 0) return false;
  return m.area < 0 || zolmatask_getint(task, m.area) > m.above;
}
