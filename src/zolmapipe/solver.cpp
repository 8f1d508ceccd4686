// The solver thread of the worker, its library callbacks and the limits.
#include "zolmapipe/solver.h"

#include <chrono>
#include <ctime>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace zolmapipe {
namespace {

// Runs the optimizations on their own thread, relays the library's logs, warnings and progress as
// messages, and enforces the limits. The thread waits for a higher wake count, sets up the relays
// asked for, optimizes, reports the result and waits again. It keeps the shared lock except while
// waiting. A stop, an end request or an exceeded limit takes effect through the progress callback,
// whose nonzero return ends the run. The callbacks catch their exceptions, as none may pass
// through the library.
constexpr int kNumDouInf = 134;
// The counts size both the name tables and the value arrays, so line i of a "cbmap" names value i
// of the matching array in "cb-info". One "cb-info" body is 134 * 8 + 138 * 4 + 28 * 8 = 1848
// bytes.
constexpr int kNumIntInf = 138;
constexpr int kNumLintInf = 28;

// Callback handle of the runs.
struct ProgressHandle {
  // One handle serves all runs of the thread, so the statistics baseline carries over from one run
  // to the next.
  std::atomic<std::uint8_t> *stop;
  std::uint8_t stats, values, simple;
  MsgWrite *writer;
  std::int64_t stats_interval_s = 3;
  std::int64_t last_stats_ns;
  std::int32_t last_stats_cpu_ms;
};

// One relayed stream.
struct StreamHandle {
  WorkerShared *shared;
  MsgWrite *writer;
  int title;
};

// The order follows the library's stream numbers, because `StreamHandle::title` is used as the
// index.
const char *const kStreamTitles[4] = {"log", "msg", "err", "wrn"};

// A steady clock keeps the statistics interval free of system time changes; the wall limit uses
// the system clock instead.
std::int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int32_t processor_clock_ms() {
  return static_cast<std::int32_t>(static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC);
}

// Writes one header line only; the caller adds the empty line that ends the headers.
void write_header(MsgWrite &writer, const char *key, const std::string &value) {
  writer.write(key);
  writer.write(":");
  writer.write(value.c_str());
  writer.write("\n");
}

void send_cbmaps(MsgWrite &writer) {
  struct Map {
    const char *which;
    int count;
    ZLMrescodee (*name)(ZLMint32t, char *);
  };
  const Map maps[] = {{"FLOAT", kNumDouInf, ZLM_dinfitemtostr},
                      {"INT", kNumIntInf, ZLM_iinfitemtostr},
                      {"LONG", kNumLintInf, ZLM_liinfitemtostr}};
  char name[ZLM_MAX_STR_LEN];
  for (const Map &map : maps) {
    writer.begin("cbmap");
    write_header(writer, "which", map.which);
    writer.write("\n");
    for (int i = 0; i < map.count; ++i) {
      // Cleared for each item, so a lookup that writes nothing gives an empty line and the later
      // names keep their positions.
      name[0] = '\0';
      map.name(i, name);
      writer.write(name);
      writer.write("\n");
    }
    writer.end();
  }
}

// Looks at the limits in their order while nothing asked for a stop yet.
void check_limits(std::atomic<std::uint8_t> &stop, const ZLMrealt *douinf) {
  WorkerLimits &limits = worker_limits();
  // The first limit exceeded sets `stop` and its own mark, and the set flag then skips the others.
  // A stop asked for by the server therefore leaves no mark, which `zolmapipe_report_result`
  // relies on.
  if (!stop && limits.memory_limit != 0) {
    std::int64_t peak;
    if (process_peak_memory(peak) && peak > limits.memory_limit) {
      stop = 1;
      limits.memory_mark = 1;
    }
  }
  if (!stop && limits.cpu_deadline != 0) {
    std::int64_t used;
    if (process_cpu_time(used) && used > limits.cpu_deadline) {
      stop = 1;
      limits.cpu_mark = 1;
    }
  }
  bool tick_check = true;
  if (!stop && limits.wall_armed) {
    if (system_clock_100ns() > limits.wall_deadline) {
      stop = 1;
      limits.wall_mark = 1;
      tick_check = false;
    }
  }
  if (!stop && tick_check && limits.tick_limit != 0) {
    const double ticks = douinf[ZLM_DINF_OPTIMIZER_TICKS];
    // Reaching the limit is enough here, unlike the other limits, which must be exceeded: a limit
    // of 1000 stops at 1000.0 ticks.
    if (ticks > 0 && !(ticks < static_cast<double>(limits.tick_limit))) {
      stop = 1;
      limits.tick_mark = 1;
    }
  }
}

void send_stats(ProgressHandle &h) {
  const std::int64_t now = monotonic_ns();
  // Returning early leaves the baseline alone, so the next report covers the whole time since the
  // last one sent.
  if (now - h.last_stats_ns < h.stats_interval_s * 1000000000LL) return;
  const std::int32_t cpu = processor_clock_ms();
  const std::int64_t wall_ms = (now - h.last_stats_ns) / 1000000;
  const std::int64_t cpu_ms = static_cast<std::int64_t>(cpu) - h.last_stats_cpu_ms;
  // Processor time adds up over threads, so the load can pass 100: 6000 ms of processor time in
  // 3000 ms gives 200. The test on `wall_ms` also keeps the division from a zero divisor.
  const std::int64_t load = wall_ms > 0 && cpu_ms > 0 ? 100 * cpu_ms / wall_ms : 0;
  h.writer->begin("stats");
  write_header(*h.writer, "cpuloadpct", std::to_string(load));
  std::int64_t peak;
  if (process_peak_memory(peak)) write_header(*h.writer, "memusekb", std::to_string(peak / 1024));
  h.writer->write("\n");
  h.writer->end();
  h.last_stats_ns = now;
  h.last_stats_cpu_ms = cpu;
}

ZLMint32t zolmapipe_progress(ZLMtask_t, void *handle, ZLMint32t caller, const ZLMrealt *douinf,
                             const ZLMint32t *intinf, const ZLMint64t *lintinf) {
  auto &h = *static_cast<ProgressHandle *>(handle);
  try {
    char name[ZLM_MAX_STR_LEN] = "";
    ZLM_callbackcodetostr(caller, name);
    // Values win over simple: with both flags set, just the "cb-info" message is sent, which
    // carries the code as well.
    if (h.values) {
      h.writer->begin("cb-info");
      write_header(*h.writer, "code", name);
      h.writer->write("\n");
      h.writer->write_values(douinf, kNumDouInf, 8);
      h.writer->write_values(intinf, kNumIntInf, 4);
      h.writer->write_values(lintinf, kNumLintInf, 8);
      h.writer->end();
    } else if (h.simple) {
      h.writer->begin("cb-code");
      write_header(*h.writer, "code", name);
      h.writer->write("\n");
      h.writer->end();
    }
    // Comes before the limits, so that a run ended by request is not marked as a limit hit.
    if (worker_limits().end_requested) *h.stop = 1;
    check_limits(*h.stop, douinf);
    if (h.stats) send_stats(h);
  } catch (...) {
    // A failed write ends the run, as a stop does.
    return 1;
  }
  return *h.stop ? 1 : 0;
}

void zolmapipe_stream_to_message(void *handle, const char *text) {
  auto &h = *static_cast<StreamHandle *>(handle);
  try {
    // Each call opens and ends its own message, so the writer must have no message open when the
    // library calls.
    h.writer->begin(kStreamTitles[h.title]);
    h.writer->write("\n");
    h.writer->write(text);
    h.writer->end();
  } catch (...) {
    // The failure cannot be thrown from here, so the flags carry it: `stop` asks the run to end
    // and `end` makes the thread leave its loop.
    h.shared->stop = 1;
    h.shared->end = 1;
  }
}

ZLMrescodee zolmapipe_warning(void *handle, ZLMrescodee code, const char *text) {
  auto &writer = *static_cast<MsgWrite *>(handle);
  try {
    writer.begin("cb-warn");
    write_header(writer, "res", full_response_name(code));
    writer.write("\n");
    writer.write(text);
    writer.end();
  } catch (...) {
    // A broken pipe shows again at the next write of the run; nothing may
    // pass through the library from here.
  }
  return ZLM_RES_OK;
}

// Called under the lock before the wait, so that flags set by the next start are not wiped.
void clear_start_flags(WorkerShared &s) {
  s.log = s.msg = s.wrn = s.err = 0;
  s.simple = s.stats = s.values = s.warning = 0;
  s.cbmap_pending = 0;
}

// One optimization with the asked relays; returns the response code and
// fills the termination code and the last error's text.
ZLMrescodee run_once(ZLMtask_t task, WorkerShared &s, ProgressHandle &progress,
                     StreamHandle (&streams)[4], ZLMrescodee &trm, std::string &message) {
  // The progress callback, and with it the look at stop and limits, is installed when at least one
  // of these three flags is set.
  if (s.simple || s.stats || s.values) {
    progress.stats = s.stats;
    progress.values = s.values;
    progress.simple = s.simple;
    ZLM_putcallbackfunc(task, zolmapipe_progress, &progress);
  }
  // Library streams: 0 log, 1 msg, 2 err, 3 wrn.
  if (s.log) ZLM_linkfunctotaskstream(task, 0, &streams[0], zolmapipe_stream_to_message);
  if (s.msg) ZLM_linkfunctotaskstream(task, 1, &streams[1], zolmapipe_stream_to_message);
  if (s.wrn) ZLM_linkfunctotaskstream(task, 3, &streams[3], zolmapipe_stream_to_message);
  if (s.err) ZLM_linkfunctotaskstream(task, 2, &streams[2], zolmapipe_stream_to_message);
  if (s.warning) ZLM_putresponsefunc(task, zolmapipe_warning, &s.writer);

  trm = ZLM_RES_OK;
  ZLMrescodee res = ZLM_optimizetrm(task, &trm);
  if (res != ZLM_RES_OK) {
    ZLMrescodee last = res;
    ZLMint64t length = 0;
    // The first call, with no buffer, asks for the length; the second fills a buffer with one more
    // byte for the terminator. `res` then takes the library's last error code, so the answer
    // matches the text.
    ZLM_getlasterror64(task, &last, 0, &length, nullptr);
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    ZLM_getlasterror64(task, &last, length + 1, &length, text.data());
    res = last;
    message = text.data();
  }
  // Every relay is removed, asked for or not, so the next run starts with none and the task keeps
  // no pointer to the handles.
  ZLM_unlinkfuncfromtaskstream(task, 0);
  ZLM_unlinkfuncfromtaskstream(task, 1);
  ZLM_unlinkfuncfromtaskstream(task, 3);
  ZLM_unlinkfuncfromtaskstream(task, 2);
  ZLM_putcallbackfunc(task, nullptr, nullptr);
  ZLM_putresponsefunc(task, nullptr, nullptr);
  return res;
}

}  // namespace

// Both threads share this one object, created on first use.
WorkerLimits &worker_limits() {
  static WorkerLimits limits;
  return limits;
}

bool process_peak_memory(std::int64_t &bytes) {
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
  // This is the highest value so far and does not fall when memory is freed, so a memory limit
  // once exceeded stays exceeded.
  bytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
  return true;
}

bool process_cpu_time(std::int64_t &units100ns) {
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
  auto units = [](const timeval &t) {
    // User and system time of the whole process are added, loading included: 1 s and 500000 us
    // give 15000000 units.
    return static_cast<std::int64_t>(t.tv_sec) * 10000000 + static_cast<std::int64_t>(t.tv_usec) * 10;
  };
  units100ns = units(usage.ru_utime) + units(usage.ru_stime);
  return true;
}

// The wall deadline is computed and compared with this same clock, and both sides must stay in
// these units.
std::int64_t system_clock_100ns() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

std::string full_response_name(ZLMrescodee code) {
  // Starts empty, so a code the library gives no name for yields the bare prefix.
  char name[ZLM_MAX_STR_LEN] = "";
  ZLM_rescodetostr(code, name);
  return std::string("ZLM_RES_") + name;
}

void zolmapipe_report_result(ZLMtask_t task, ZLMrescodee res, ZLMrescodee trm,
                             const char *message, MsgWrite &writer) {
  if (res != ZLM_RES_OK) {
    writer.begin("fail");
    write_header(writer, "res", full_response_name(res));
    writer.write("\n");
    writer.write(message);
    writer.end();
    return;
  }
  // The library knows just that a callback ended the run; the marks tell why. Without a mark the
  // code stays as it is, and a run that ended for another reason is never renamed.
  if (trm == ZLM_RES_TRM_USER_CALLBACK) {
    const WorkerLimits &limits = worker_limits();
    if (limits.cpu_mark || limits.wall_mark || limits.tick_mark)
      trm = ZLM_RES_TRM_SERVER_MAX_TIME;
    else if (limits.memory_mark)
      trm = ZLM_RES_TRM_SERVER_MAX_MEMORY;
  }
  writer.begin("ok");
  write_header(writer, "trm", full_response_name(trm));
  write_header(writer, "content-type", "application/x-zolma-b+zstd");
  writer.write("\n");
  ZLMrescodee r = ZLM_writebsolutionhandle(task, MsgWrite::write_function, &writer, ZLM_COMPRESS_ZSTD);
  // The message is ended whatever happened to the solution, so that the
  // messages after it stay readable; a broken pipe is raised here.
  writer.rethrow_failure();
  writer.end();
  // The "ok" has already gone out, so a solution that could not be written shows only on the error
  // output.
  if (r != ZLM_RES_OK) write_code_line(ZOLMAPIPE_HERE, r);
}

void zolmapipe_solver_thread(ZLMtask_t task, WorkerShared *shared, HandOver *handover) {
  WorkerShared &s = *shared;
  ProgressHandle progress{&s.stop, 0, 0, 0, &s.writer, 3, monotonic_ns(), processor_clock_ms()};
  StreamHandle streams[4] = {{&s, &s.writer, 0}, {&s, &s.writer, 1}, {&s, &s.writer, 2},
                             {&s, &s.writer, 3}};

  // Taken before the handover is signalled and released only inside the wait. The message loop can
  // thus neither start a run nor change the flags before `seen` is read.
  std::unique_lock<std::mutex> lock(s.lock);
  {
    std::lock_guard<std::mutex> g(handover->lock);
    handover->done = true;
    handover->ready.notify_all();
  }
  std::uint64_t seen = s.wake_count;
  for (;;) {
    // `end` may have been set during the run by a failed stream relay or by the catch below.
    // Leaving here keeps the state at RUNNING, so `require_ready` refuses later messages.
    if (s.end) return;
    s.state = READY;
    clear_start_flags(s);
    // The predicate also covers an `end` set before the wait began, whose notification would
    // otherwise be missed.
    s.wake.wait(lock, [&] { return s.wake_count != seen || s.end; });
    seen = s.wake_count;
    s.state = RUNNING;
    if (s.end) return;
    try {
      // The name tables go out before the run, so the server has them ahead of the first
      // "cb-info".
      if (s.cbmap_pending) {
        send_cbmaps(s.writer);
        s.cbmap_pending = 0;
      }
      ZLMrescodee trm = ZLM_RES_OK;
      std::string message;
      ZLMrescodee res = run_once(task, s, progress, streams, trm, message);
      zolmapipe_report_result(task, res, trm, message.c_str(), s.writer);
    } catch (...) {
      // The output pipe is gone: nothing more can reach the server. The
      // thread ends; the message loop meets the closed pipe on its side.
      s.stop = 1;
      s.end = 1;
    }
  }
}

}  // namespace zolmapipe
