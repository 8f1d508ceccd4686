// The worker's message loop.
#include "zolmapipe/serve.h"

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "zolma.h"
#include "zolmapipe/msgstream.h"
#include "zolmapipe/solver.h"

namespace zolmapipe {
namespace {

// Runs one worker session: announces the worker, loads the task from the first message, then turns
// control messages into work for a separate solver thread. The two threads meet in `WorkerShared`:
// a start is a higher wake count set under its lock, a stop is a flag set without it. The solver
// thread holds that lock for the whole of a run, so code here that takes the lock waits until the
// run is over. Loading comes before the thread exists, and the thread is joined before the task is
// deleted.
constexpr std::size_t kLineBuffer = 1024;

// The defaults stand for "nothing usable named"; `format` has a meaning only while `recognised` is
// true.
struct ContentType {
  bool recognised = false;
  ZLMint32t format = 0;
  ZLMint32t compress = ZLM_COMPRESS_NONE;
};

// Strips the LF of a header line.
std::string header_line(const char *line, std::size_t length) {
  // A line cut at the buffer's capacity has no LF, so the last byte is tested before it is
  // dropped.
  if (length > 0 && line[length - 1] == '\n') --length;
  return std::string(line, length);
}

// Applies one header line of "data" to the content type; false when the
// line does not name one.
bool parse_content_type(const std::string &line, ContentType &type) {
  // "content-type:application/x-zolma-lp+gzip" splits into the subtype "x-zolma-lp", which picks
  // the format, and the suffix "gzip", which picks the compression.
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon + 1 == line.size()) return false;
  if (line.compare(0, colon, "content-type") != 0) return false;
  const std::string value = line.substr(colon + 1);
  const std::size_t slash = value.find('/');
  if (slash == std::string::npos || value.compare(0, slash, "application") != 0) return false;
  const std::string rest = value.substr(slash + 1);
  const std::size_t plus = rest.find('+');
  const std::string subtype = rest.substr(0, plus);
  const std::string suffix = plus == std::string::npos ? "" : rest.substr(plus + 1);

  static const struct { const char *name; ZLMint32t format; } formats[] = {
      {"x-zolma-task", ZLM_DATA_FORMAT_TASK},   {"x-zolma-jtask", ZLM_DATA_FORMAT_JSON_TASK},
      {"x-zolma-ptf", ZLM_DATA_FORMAT_PTF},     {"x-zolma-opf", ZLM_DATA_FORMAT_OP},
      {"x-zolma-lp", ZLM_DATA_FORMAT_LP},       {"x-zolma-mps", ZLM_DATA_FORMAT_FREE_MPS},
      {"x-zolma-cbf", ZLM_DATA_FORMAT_CB}};
  // Starting afresh lets a later content-type line replace an earlier one completely. An unknown
  // suffix or subtype still returns true but leaves `recognised` false, which `load_task` answers
  // like a missing line.
  type = ContentType{};
  if (suffix.empty())
    type.compress = ZLM_COMPRESS_NONE;
  else if (suffix == "gzip")
    type.compress = ZLM_COMPRESS_GZIP;
  else if (suffix == "zstd")
    type.compress = ZLM_COMPRESS_ZSTD;
  else
    return true;
  for (const auto &f : formats) {
    if (subtype == f.name) {
      type.format = f.format;
      type.recognised = true;
    }
  }
  return true;
}

// The second LF is the empty line that ends the headers. The body goes by its length and may be
// empty.
void answer_fail(MsgWrite &writer, const std::string &res, const char *body, std::size_t length) {
  writer.begin("fail");
  writer.write("res:");
  writer.write(res.c_str());
  writer.write("\n\n");
  writer.write(body, length);
  writer.end();
}

// A library getter that failed: code line, then the response error.
void check(ZLMrescodee r, SourcePlace at) {
  // The place is passed in because the macro expands at the call, so the record points to the
  // getter that failed and not to this helper.
  if (r != ZLM_RES_OK) {
    write_code_line(at, r);
    throw ResponseError{r, at};
  }
}

// A bar variable counts with its dimension, not as one item: 10 variables, 5 constraints and one
// bar variable of dimension 4 give 19 before the two conic totals are added.
std::uint64_t count_items(ZLMtask_t task) {
  ZLMint32t numvar = 0, numcon = 0, numbarvar = 0;
  ZLMint64t acctot = 0, djcafetot = 0;
  check(ZLM_getnumvar(task, &numvar), ZOLMAPIPE_HERE);
  check(ZLM_getnumcon(task, &numcon), ZOLMAPIPE_HERE);
  check(ZLM_getnumbarvar(task, &numbarvar), ZOLMAPIPE_HERE);
  std::uint64_t items = static_cast<std::uint64_t>(numvar) + static_cast<std::uint64_t>(numcon);
  for (ZLMint32t j = 0; j < numbarvar; ++j) {
    ZLMint32t dim = 0;
    check(ZLM_getdimbarvarj(task, j, &dim), ZOLMAPIPE_HERE);
    items += static_cast<std::uint64_t>(dim);
  }
  check(ZLM_getaccntot(task, &acctot), ZOLMAPIPE_HERE);
  check(ZLM_getdjcnumafetot(task, &djcafetot), ZOLMAPIPE_HERE);
  return items + static_cast<std::uint64_t>(acctot) + static_cast<std::uint64_t>(djcafetot);
}

// Bar data counts by block triplets, the rest by nonzeros. The sum is unsigned 64-bit like the
// limit it is compared with.
std::uint64_t count_nonzeros(ZLMtask_t task) {
  ZLMint64t anz = 0, fnz = 0, barf = 0, bara = 0, barc = 0;
  check(ZLM_getnumanz64(task, &anz), ZOLMAPIPE_HERE);
  check(ZLM_getafefnumnz(task, &fnz), ZOLMAPIPE_HERE);
  check(ZLM_getafebarfnumblocktriplets(task, &barf), ZOLMAPIPE_HERE);
  check(ZLM_getnumbarablocktriplets(task, &bara), ZOLMAPIPE_HERE);
  check(ZLM_getnumbarcblocktriplets(task, &barc), ZOLMAPIPE_HERE);
  return static_cast<std::uint64_t>(anz) + static_cast<std::uint64_t>(fnz) +
         static_cast<std::uint64_t>(barf) + static_cast<std::uint64_t>(bara) +
         static_cast<std::uint64_t>(barc);
}

[[noreturn]] void sleep_for_ever() {
  // `pause` returns after a handled signal, so it has to be called again.
  for (;;) pause();
}

// The task file's bytes as the reader takes them, counted.
struct CountingRead {
  // The byte count lets `load_task` tell an empty task file from a malformed one. The reader is
  // borrowed and must outlive the library call.
  MsgRead *reader;
  std::uint64_t bytes = 0;
  static std::size_t read_function(void *handle, void *dest, std::size_t count) {
    auto *self = static_cast<CountingRead *>(handle);
    std::size_t n = MsgRead::read_function(self->reader, dest, count);
    self->bytes += n;
    return n;
  }
};

// The first message: loads the task and answers "ok", or answers "fail"
// and ends.
void load_task(ZLMtask_t task, MsgRead &reader, MsgWrite &writer, std::uint64_t item_limit,
               std::uint64_t nonzero_limit) {
  std::string title;
  // Input that ends before a first title is a pipe end; a title other than "data" is a protocol
  // error.
  if (!reader.next_title(title)) throw PipeEnd{ZOLMAPIPE_HERE};
  if (title == "start" || title == "stop") throw ProtocolError{ZOLMAPIPE_HERE};
  if (title != "data") {
    reader.skip();
    throw ProtocolError{ZOLMAPIPE_HERE};
  }
  ContentType type;
  bool seen = false;
  char line[kLineBuffer];
  // The empty line that closes the headers has length 1 and the end of the message gives 0, so
  // both end the loop.
  for (std::size_t n; (n = reader.read_line(line, sizeof line)) >= 2;)
    if (parse_content_type(header_line(line, n), type)) seen = true;
  if (!seen || !type.recognised) {
    reader.skip();
    static const char text[] = "Missing or unrecognized file format";
    answer_fail(writer, "ZLM_RES_ERR_UNKNOWN", text, sizeof text - 1);
    write_code_line(ZOLMAPIPE_HERE, ZLM_RES_ERR_UNKNOWN);
    throw ResponseError{ZLM_RES_ERR_UNKNOWN, ZOLMAPIPE_HERE};
  }

  CountingRead counted{&reader};
  ZLMrescodee r = ZLM_readdatahandle(task, CountingRead::read_function, &counted, type.format,
                                     type.compress, "data");
  // A pipe failure looks like the end of the data to the library, so it is raised before `r` is
  // judged. The skip then drops what the library left unread, so that the next title is read from
  // a new message.
  reader.rethrow_failure();
  reader.skip();
  if (r != ZLM_RES_OK && counted.bytes == 0) {
    // Whatever the format, nothing to read is told as such, not as a
    // reader's complaint about the first byte.
    static const char text[] = "The task file is empty: no data was received.\n";
    answer_fail(writer, "ZLM_RES_ERR_END_OF_FILE", text, sizeof text - 1);
    write_code_line(ZOLMAPIPE_HERE, ZLM_RES_ERR_END_OF_FILE);
    throw ResponseError{ZLM_RES_ERR_END_OF_FILE, ZOLMAPIPE_HERE};
  }
  if (r != ZLM_RES_OK) {
    // The answer names `r`, while the code line and the record carry `last`, which the library may
    // replace with a more specific code.
    ZLMrescodee last = r;
    ZLMint64t length = 0;
    char message[kLineBuffer] = "";
    ZLM_getlasterror64(task, &last, sizeof message, &length, message);
    answer_fail(writer, full_response_name(r), message, std::strlen(message));
    write_code_line(ZOLMAPIPE_HERE, last);
    throw ResponseError{last, ZOLMAPIPE_HERE};
  }

  const char *refusal = nullptr;
  // Counting is skipped for a limit of 0, and nonzeros are counted only when the items passed. A
  // count equal to the limit is accepted.
  if (item_limit != 0 && count_items(task) > item_limit)
    refusal = "Number of problem items exceeds limit";
  else if (nonzero_limit != 0 && count_nonzeros(task) > nonzero_limit)
    refusal = "Number of nonzeros exceeds limit";
  if (refusal) {
    answer_fail(writer, "ZLM_RES_ERR_SERVER_PROBLEM_SIZE", refusal, std::strlen(refusal));
    // Does not return, so no "ok" follows the "fail" and the solver thread is never created.
    sleep_for_ever();
  }

  writer.begin("ok");
  writer.write("\n");
  writer.end();
}

// Reads a signed 32-bit decimal with an optional minus; false without a
// digit or on overflow. Characters after the digits are ignored.
bool parse_int32(const char *text, std::int32_t &value) {
  // The magnitude is collected in 64 bits and may reach 2147483648, since "-2147483648" is valid.
  // The same digits without the minus fail the later check against 2147483647.
  bool negative = *text == '-';
  if (negative) ++text;
  std::int64_t v = 0;
  int digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
    v = v * 10 + (*text - '0');
    if (v > 2147483648LL) return false;
  }
  if (digits == 0) return false;
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// Takes no sign, ignores characters after the digits and leaves `value` unchanged on failure.
bool parse_uint64(const char *text, std::uint64_t &value) {
  std::uint64_t v = 0;
  int digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
    const std::uint64_t d = static_cast<std::uint64_t>(*text - '0');
    // Tests before multiplying, because unsigned overflow would wrap unnoticed. With v =
    // 1844674407370955161 a next digit 5 gives exactly UINT64_MAX and passes, while 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  if (digits == 0) return false;
  value = v;
  return true;
}

// Taking the lock waits for a run in progress, so a message that arrives during a run is held here
// until the run ends. The state stays RUNNING once the solver thread has left after a failed
// write, and that raises the error.
void require_ready(WorkerShared &shared) {
  std::int32_t found;
  {
    std::lock_guard<std::mutex> g(shared.lock);
    found = shared.state;
  }
  if (found != READY) throw ServerStateError{ZOLMAPIPE_HERE, READY, found};
}

void on_start(ZLMtask_t task, MsgRead &reader, WorkerShared &shared, std::uint64_t wall_limit_s,
              std::uint64_t &tick_limit) {
  require_ready(shared);
  char buffer[kLineBuffer];
  for (std::size_t n; (n = reader.read_line(buffer, sizeof buffer)) >= 2;) {
    const std::string line = header_line(buffer, n);
    // The solver thread cleared these flags before it began to wait, so each start names its
    // relays anew. "callback:VALUES" also requests the name tables that `send_cbmaps` sends ahead
    // of the run.
    if (line == "stream:LOG") shared.log = 1;
    else if (line == "stream:MSG") shared.msg = 1;
    else if (line == "stream:WRN") shared.wrn = 1;
    else if (line == "stream:ERR") shared.err = 1;
    else if (line == "callback:STATS") shared.stats = 1;
    else if (line == "callback:SIMPLE") shared.simple = 1;
    else if (line == "callback:VALUES") shared.values = shared.cbmap_pending = 1;
    else if (line == "warning:YES") shared.warning = 1;
    else if (line.rfind("thread-limit:", 0) == 0) {
      std::int32_t threads;
      // 13 is the length of "thread-limit:". A bad number or one below 1 is ignored and the task
      // keeps its setting.
      if (parse_int32(line.c_str() + 13, threads) && threads >= 1)
        check(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads), ZOLMAPIPE_HERE);
    } else if (line.rfind("tick-limit:", 0) == 0) {
      std::uint64_t ticks;
      if (parse_uint64(line.c_str() + 11, ticks)) tick_limit = ticks;
    }
  }
  reader.skip();
  WorkerLimits &limits = worker_limits();
  // The deadline counts from this start, not from the worker's launch, in units of 100 ns: a limit
  // of 60 s adds 600000000. The limits are written before the wake-up because the run reads them
  // without the lock.
  if (wall_limit_s != 0) {
    limits.wall_armed = 1;
    limits.wall_deadline = system_clock_100ns() + static_cast<std::int64_t>(wall_limit_s) * 10000000;
  }
  limits.tick_limit = tick_limit;
  {
    // A stop from before this start is forgotten here, before the solver
    // wakes: a "stop" that follows the start at once (a server timeout
    // already past) must reach the run, not be cleared by the waking thread.
    std::lock_guard<std::mutex> g(shared.lock);
    shared.stop = 0;
    // A counter instead of a flag lets the solver thread tell a new start from a spurious wake-up.
    ++shared.wake_count;
  }
  shared.wake.notify_all();
}

// Changes the task from this thread, which relies on the solver thread waiting for a start that
// only this thread can give. Another content type leaves the data to be read as uncompressed.
void on_update(ZLMtask_t task, MsgRead &reader, WorkerShared &shared) {
  require_ready(shared);
  ZLMint32t compress = ZLM_COMPRESS_NONE;
  char buffer[kLineBuffer];
  for (std::size_t n; (n = reader.read_line(buffer, sizeof buffer)) >= 2;) {
    const std::string line = header_line(buffer, n);
    if (line == "content-type:application/x-zolma-b+zstd") compress = ZLM_COMPRESS_ZSTD;
    else if (line == "content-type:application/x-zolma-b+gzip") compress = ZLM_COMPRESS_GZIP;
  }
  ZLMrescodee r = ZLM_readbupdatehandle(task, MsgRead::read_function, &reader, compress);
  reader.rethrow_failure();
  reader.skip();
  if (r != ZLM_RES_OK) throw BareResponseCode{r};
}

// Stops a run in progress and joins the solver thread.
void shut_down(WorkerShared &shared, std::thread &solver) {
  // Set before the lock is taken: a run holds the lock to its end, so a stop set only under it
  // would come too late to shorten the run.
  shared.stop = 1;
  {
    std::lock_guard<std::mutex> g(shared.lock);
    shared.stop = 1;
    shared.end = 1;
    if (shared.state == READY) shared.wake.notify_all();
  }
  {
    std::lock_guard<std::mutex> g(shared.lock);
    shared.wake.notify_all();
  }
  // A `std::thread` destroyed while still joinable terminates the program, so both ways out of the
  // loop come through here.
  solver.join();
}

// Owns the task made by the loop.
struct TaskGuard {
  ZLMtask_t task = nullptr;
  ~TaskGuard() {
    // The task stays null when its creation failed, and then there is nothing to delete.
    if (task) ZLM_deletetask(&task);
  }
};

}  // namespace

void zolmapipe_serve(int input, std::FILE *output, std::uint64_t wall_limit_s,
                     std::uint64_t item_limit, std::uint64_t nonzero_limit) {
  auto shared = std::make_unique<WorkerShared>(output);
  auto reader = std::make_unique<MsgRead>(input);

  TaskGuard guard;
  if (ZLMrescodee r = ZLM_makeemptytask(nullptr, &guard.task); r != ZLM_RES_OK)
    throw ZolmaError{ZOLMAPIPE_HERE, r, ""};
  ZLMtask_t task = guard.task;

  // These five bytes are sent raw, without a frame header, and flushed at once; framed messages
  // begin with the answer to the first message.
  if (std::fwrite("ready", 1, 5, output) != 5 || std::fflush(output) != 0)
    throw PipeError{ZOLMAPIPE_HERE};
  worker_limits().wall_armed = 0;

  load_task(task, *reader, shared->writer, item_limit, nonzero_limit);

  // The solver thread takes the shared lock before it sets `done`. A start read after this wait
  // therefore cannot raise the wake count or set flags before the thread has noted the count and
  // cleared the flags.
  HandOver handover;
  shared->state = READY;
  std::thread solver(zolmapipe_solver_thread, task, shared.get(), &handover);
  {
    std::unique_lock<std::mutex> lock(handover.lock);
    handover.ready.wait(lock, [&] { return handover.done; });
  }

  // The command line's tick limit holds until a "start" names another.
  std::uint64_t tick_limit = worker_limits().tick_limit;
  try {
    std::string title;
    for (;;) {
      // Input that closes without an "end" message counts as a failure, even between two messages.
      if (!reader->next_title(title)) throw PipeEnd{ZOLMAPIPE_HERE};
      if (title == "stop") {
        // Set without the lock, which a run in progress would hold; the progress callback reads
        // the flag.
        shared->stop = 1;
        reader->skip();
      } else if (title == "start") {
        on_start(task, *reader, *shared, wall_limit_s, tick_limit);
      } else if (title == "update") {
        on_update(task, *reader, *shared);
      } else if (title == "end") {
        // The progress callback turns this into a stop. The break leads to the normal shutdown
        // below, which returns without an exception.
        worker_limits().end_requested = 1;
        reader->skip();
        break;
      } else {
        throw ProtocolError{ZOLMAPIPE_HERE};
      }
    }
  } catch (...) {
    // The solver thread uses the task and the shared state, so it must have ended before unwinding
    // destroys them.
    shut_down(*shared, solver);
    throw;
  }
  shut_down(*shared, solver);
}

}  // namespace zolmapipe
