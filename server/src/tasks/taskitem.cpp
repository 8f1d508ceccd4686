// The worker process driver: prepared pipes, start and greeting, loading the
// task file, updates, stop, cancellation and the stored solution.
#include "tasks/taskitem.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <execinfo.h>
#include <thread>

#include "serverlog/serverlog.h"

namespace tasks {

using base::Error;
using base::IoResult;

namespace {
// Indexed by the status value, so the order must follow the TaskStatus constants, with FAIL last:
// TaskStatus2str uses it as the upper bound.
const char *const kStatusNames[] = {"INITIAL", "PROCESS", "LOADING", "LOADED",
                                    "STARTED", "SOLUTION_ALVL", "DONE", "FAIL"};

// Runs a function on every way out of a scope.
template <class F>
struct OnExit {
  F f;
  ~OnExit() { f(); }
};
// Lets the type be deduced from a lambda, as in Load, where the closure type cannot be named.
template <class F>
OnExit(F) -> OnExit<F>;

// The calling stack, one frame a line, at most 64 frames and 4096 bytes. If the symbol table
// cannot be allocated the text is empty.
std::string stack_trace() {
  void *frames[64];
  int n = backtrace(frames, 64);
  char **names = backtrace_symbols(frames, n);
  std::string out;
  for (int i = 0; names && i < n && out.size() < 4096; ++i) {
    out += names[i];
    out += '\n';
  }
  // backtrace_symbols returns one block that also holds the strings, so the single free releases
  // them too.
  free(names);
  if (out.size() > 4096) out.resize(4096);
  return out;
}
}  // namespace

const char *TaskStatus2str(int status) {
  if (status < 0 || status > TaskStatus_FAIL) return "<invalid>";
  return kStatusNames[status];
}

// Reads an optional sign and then digits up to the end of the text: "+5" gives 5, while "", "-", "
// 5" and "5x" are refused. `out` is written on success alone.
bool parse_decimal(const std::string &text, int64_t &out) {
  size_t i = 0;
  bool neg = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    neg = text[0] == '-';
    i = 1;
  }
  if (i >= text.size()) return false;
  unsigned __int128 v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
    // One more than INT64_MAX is let through because it is the magnitude of INT64_MIN:
    // "-9223372036854775808" is accepted, and the test after the loop refuses the same digits
    // without the minus. Testing at each digit also keeps a long text from overflowing the 128
    // bits.
    if (v > static_cast<unsigned __int128>(INT64_MAX) + 1) return false;
  }
  if (!neg && v > static_cast<unsigned __int128>(INT64_MAX)) return false;
  // Negated in 128 bits, since the magnitude of INT64_MIN does not fit in int64_t.
  out = neg ? static_cast<int64_t>(-static_cast<__int128>(v)) : static_cast<int64_t>(v);
  return true;
}

// Stores how the worker ended and wakes every caller blocked in take(). Whoever sets the slot to
// kPending must make sure this is called, or take() would wait for ever.
void TaskItem::ExitSlot::deliver(Error err) {
  std::lock_guard l(m);
  result = std::move(err);
  state = kReady;
  cv.notify_all();
}

// The first caller gets the exit result; every other one, also one that was
// already waiting when the first took it, returns with none.
Error TaskItem::ExitSlot::take() {
  std::unique_lock l(m);
  // Nothing was started, so there is no exit to wait for; this lets Cancel() return at once on a
  // task that never ran.
  if (state == kNotStarted) return {};
  cv.wait(l, [this] { return state == kReady || state == kClosed; });
  if (state == kClosed) return {};
  state = kClosed;
  return result;
}

// The process state is shared with the detached reaper thread, so it can outlive the task.
TaskItem::TaskItem(int64_t serial, const std::vector<std::string> &cmd)
    : id_(serial), proc_(std::make_shared<ProcState>(cmd)) {}

// Kills without waiting; the reaper thread, if one runs, collects the exit status through its own
// reference to the process state.
TaskItem::~TaskItem() { cancel(); }

// The pipes come first, because the reader and the writer are built on their descriptors: pin_
// carries what the worker sends, pout_ what it receives. The worker itself is not started yet.
Error TaskItem::prepare() {
  for (int stream = 0; stream < 3; ++stream) {
    if (Error err = proc_->child.make_pipe(stream)) return err;
  }
  pin_ = std::make_unique<base::FdReader>(proc_->child.out_fd());
  pout_ = std::make_unique<base::FdWriter>(proc_->child.in_fd());
  msgw_ = std::make_unique<msgio::BasicMessageStreamWriter>(pout_.get());
  msgr_ = std::make_unique<msgio::BasicMessageStreamReader>(pin_.get());
  return {};
}

std::pair<TaskPtr, Error> newWrappedTask(int64_t serial, const std::vector<std::string> &cmd) {
  auto t = std::make_shared<TaskWrap>(serial, cmd);
  if (Error err = t->t.prepare()) {
    t->t.Cancel();
    return {nullptr, err};
  }
  return {t, {}};
}

void TaskItem::set_field(std::string TaskItem::*field, const std::string &v) {
  std::lock_guard l(fields_mux_);
  this->*field = v;
}

TaskItem::Snapshot TaskItem::snapshot() const {
  std::lock_guard l(fields_mux_);
  return {status(), res_, trm_, msg_, content_type_, process_time_ms_.load()};
}

// Marks and kills, but neither waits nor touches the pipes, so the destructor and the watchdog can
// use it. The flag makes a later StartProcess refuse to start the worker. The capitalised Cancel()
// also drains the output and waits for the exit.
void TaskItem::cancel() {
  cancelled_.store(true);
  proc_->child.kill();
}

Error TaskItem::start_stderr_reader()
{
  std::shared_ptr<ProcState> ps = proc_;
  int64_t id = id_.load();
  try {
    start_reaper(ps, id);
  } catch (const std::exception &e) {
    // No thread to reap the worker: it is ended and reaped here, so that no
    // process outlives its task.
    SRVLOG_ERRORF("Task %lld: no thread for the worker's stderr: %s", static_cast<long long>(id),
                  e.what());
    ps->child.kill();
    // The exit result must be delivered here too, otherwise the Cancel() inside the caller's
    // fail() would block in take().
    ps->p_done.deliver(ps->child.wait());
    return Error::system(std::string("no thread for the worker's stderr: ") + e.what());
  }
  return {};
}

void TaskItem::start_reaper(const std::shared_ptr<ProcState> &ps, int64_t id)
{
  // The thread is detached and may run longer than the TaskItem, so it captures the shared state
  // and the number, not `this`. It reads stderr to its end first, which keeps the worker from
  // blocking on a full pipe, and then reaps it.
  std::thread([ps, id] {
    base::FdReader perr(ps->child.err_fd());
    base::BufReader br(&perr, 4096);
    std::string line;
    while (!br.ReadLine(line)) SRVLOG_DEBUGF("ZOLMAPIPE stderr> %s", line.c_str());
    SRVLOG_DEBUGF("Waiting for process to terminate");
    Error res = ps->child.wait();
    SRVLOG_DEBUGF("Process terminated: %s", res.text().c_str());
    ps->p_done.deliver(res);
    SRVLOG_DEBUGF("Background ended: stderr reader");
    (void)id;
  }).detach();
}

// Takes the task from INITIAL to PROCESS and checks the worker's greeting. A second call in
// PROCESS succeeds without starting anything; later states are refused.
Error TaskItem::StartProcess() {
  SRVLOG_DEBUGF("Task %lld: TaskItem.StartProcess: %s", static_cast<long long>(id()), command_text().c_str());
  int st = status();
  if (st != TaskStatus_PROCESS) {
    if (st != TaskStatus_INITIAL) return TaskStatusError;
    Error err = cancelled_.load() ? Error::system("context canceled") : proc_->child.start();
    if (err) {
      SRVLOG_DEBUGF("Failed to start process: %s", err.text().c_str());
      proc_->p_done.deliver(err);
      fail("Failed to start task process");
      return err;
    }
    {
      // Set before the reaper starts: done afterwards, it could overwrite the kReady of a worker
      // that ended at once, and take() would never return.
      std::lock_guard l(proc_->p_done.m);
      proc_->p_done.state = ExitSlot::kPending;
    }
    if (Error terr = start_stderr_reader()) {
      fail("Failed to start task process");
      return terr;
    }
    set_status(TaskStatus_PROCESS);
    char hello[5];
    // The worker's first output has to be the five bytes "ready"; they are consumed here, so that
    // the message reader begins at the first real message.
    IoResult r = pin_->Read(hello, sizeof hello);
    if (r.err) {
      cancel();
      return r.err;
    }
    if (r.n != 5 || std::memcmp(hello, "ready", 5) != 0) {
      cancel();
      return msgio::ReadyError;
    }
  }
  SRVLOG_DEBUGF("Task %lld: Process successfully started", static_cast<long long>(id()));
  return {};
}

// Kills the worker, drains its output and blocks until its exit has been delivered. The exit
// result goes to the first caller; later ones get no error.
Error TaskItem::Cancel() {
  cancel();
  if (proc_->child.started()) {
    char buf[4096];
    for (;;) {
      IoResult r = pin_->Read(buf, sizeof buf);
      if (r.err || r.n != sizeof buf) break;
    }
  }
  return proc_->p_done.take();
}

// Ends the worker before the status turns to FAIL, and drops the exit result. Some callers hold
// msgw_mux_, as start_writer does, so Cancel() must not take that lock.
void TaskItem::fail(const std::string &text) {
  SRVLOG_DEBUGF("Task %lld: Fail task: %s", static_cast<long long>(id()), text.c_str());
  Cancel();
  set_status(TaskStatus_FAIL);
  set_field(&TaskItem::msg_, text);
}

// Streams the task file to the worker as a "data" message and blocks for the answer: "ok" leads to
// LOADED, "fail" to FAIL with the worker's code and text. Requires PROCESS, so a task is loaded
// once.
Error TaskItem::Load(const std::string &content_type, base::Reader &r) {
  SRVLOG_DEBUGF("Task %lld: TaskItem.Load()", static_cast<long long>(id()));
  OnExit done{[] { SRVLOG_DEBUGF("Load end!"); }};
  if (status() != TaskStatus_PROCESS) {
    SRVLOG_DEBUGF("TaskItem.Load(), status = %d/%d", status(), TaskStatus_PROCESS);
    return TaskStatusError;
  }
  set_status(TaskStatus_LOADING);
  if (Error err = msgw_->NextMessage()) {
    SRVLOG_DEBUGF("Failed to load data: Next message failed: %s", err.text().c_str());
    return err;
  }
  Error err;
  auto mw = msgio::MessageWriter::NewMessageWriter(msgw_.get(), "data", err);
  if (err) {
    SRVLOG_DEBUGF("Failed to load data: Failed to write header: %s", err.text().c_str());
    fail("Failed to load task process");
    return err;
  }
  if ((err = mw->AddHeader("content-type", content_type))) {
    SRVLOG_DEBUGF("Failed to load data: Failed to write content-type: %s", err.text().c_str());
    fail("Failed to load task process");
    return err;
  }
  SRVLOG_DEBUGF("Copy data");
  mw->EndHeader();
  base::CopyResult c = base::copy(*mw, r);
  if (c.err) {
    SRVLOG_DEBUGF("Failed to load data: %s", c.err.text().c_str());
    fail("Failed to load task data from stream");
    return c.err;
  }
  SRVLOG_DEBUGF("Load data, %lld bytes", static_cast<long long>(c.n));
  mw->EndMessage();
  msgw_->EndMessage();
  SRVLOG_DEBUGF("------");

  if ((err = msgr_->NextMessage())) {
    SRVLOG_DEBUGF("Job died: %s", err.text().c_str());
    fail("Job was cancelled");
    return err;
  }
  SRVLOG_DEBUGF("GetTitle");
  msgio::MessageReader mr(msgr_.get());
  std::string title;
  if ((err = mr.GetTitle(title))) {
    fail("ZOLMA closed communication pipe");
    return err;
  }
  SRVLOG_DEBUGF("ZOLMA pipeserver, got '%s'", title.c_str());
  if (title == "ok") {
    // Reads the answer to its end, so that the solve's first NextMessage starts at a message
    // boundary.
    if ((err = mr.Flush())) return err;
    set_status(TaskStatus_LOADED);
    return {};
  }
  if (title == "fail") {
    std::string key, value, res;
    for (bool more = true; more;) {
      if ((err = mr.NextHeader(key, value, more))) {
        fail("Failed to communicate");
        return err;
      }
      if (more && key == "res") res = value;
    }
    // Read before Cancel(), which would drain the text from the pipe.
    std::string text;
    base::read_all(mr, text);
    set_field(&TaskItem::res_, res);
    set_field(&TaskItem::msg_, text);
    SRVLOG_DEBUGF(" Cancel!");
    Cancel();
    set_status(TaskStatus_FAIL);
    mr.Flush();
    return Error(TaskReadError, text, res);
  }
  if ((err = mr.Flush())) return err;
  return InternalProtocolError;
}

// Sends new data as an "update" message to a task that is LOADED or DONE, and puts it back to
// LOADED so that it can be solved again. It returns once the message is sent and reads no reply.
Error TaskItem::UpdateAndWait(const std::string &content_type, base::Reader &r, int threads) {
  SRVLOG_DEBUGF("Task %lld: TaskItem.UpdateAndWait()", static_cast<long long>(id()));
  int st = status();
  if (st != TaskStatus_LOADED && st != TaskStatus_DONE) return TaskStatusError;
  set_status(TaskStatus_LOADED);
  if (content_type != "application/x-zolma-b" && content_type != "application/x-zolma-b+gzip" &&
      content_type != "application/x-zolma-b+zstd")
    return FormatNotAcceptedError;

  Error err = msgw_->NextMessage();
  std::unique_ptr<msgio::MessageWriter> mw;
  if (!err) mw = msgio::MessageWriter::NewMessageWriter(msgw_.get(), "update", err);
  if (!err) err = mw->AddHeader("content-type", content_type);
  if (!err) err = mw->EndHeader();
  if (!err) {
    // The reader's failures and the pipe's are told apart.
    char buf[32 * 1024];
    for (;;) {
      IoResult rd = r.Read(buf, sizeof buf);
      // Written before the read error is looked at, as a read may deliver its last bytes together
      // with the end of the data.
      if (rd.n > 0) {
        IoResult wr = mw->Write(buf, rd.n);
        if (wr.err) {
          err = wr.err;
          break;
        }
      }
      if (rd.err) {
        if (!rd.err.eof()) {
          fail("Failed to read task update data");
          return rd.err;
        }
        break;
      }
    }
  }
  if (!err) err = mw->EndMessage();
  if (!err) err = msgw_->EndMessage();
  if (err) {
    fail("Failed to update task");
    return err;
  }
  SRVLOG_DEBUGF("Task Update done sending");
  (void)threads;
  return {};
}

// Asks for a stop and does not wait for it; the thread reading the worker's messages still
// receives the result. Outside STARTED it does nothing and reports no error.
Error TaskItem::Stop() {
  SRVLOG_DEBUGF("Task %lld: Stop task", static_cast<long long>(id()));
  if (status() != TaskStatus_STARTED) return {};
  SRVLOG_DEBUGF("Send STOP");
  Error err;
  {
    // The scope ends before Cancel(), which can block until the worker has exited, so the lock is
    // not held that long.
    std::lock_guard l(msgw_mux_);
    err = msgw_->NextMessage();
    if (!err) err = msgw_->Write("stop\n\n").err;
    if (!err) err = msgw_->EndMessage();
  }
  if (err) {
    SRVLOG_DEBUGF(" Cancel!");
    Cancel();
  }
  return err;
}

// Streams the body that startandwait left in the pipe. This works once: afterwards, even if the
// copy failed, the worker is killed and the status is DONE, so another call gets
// TaskResultNotAvailable.
base::CopyResult TaskItem::CopyResult(base::Writer &w) {
  SRVLOG_DEBUGF("Task %lld: CopyResult: Solution status = %s", static_cast<long long>(id()),
                TaskStatus2str(status()));
  if (status() != TaskStatus_SOLUTION_ALVL || !resreader_) return {0, TaskResultNotAvailable};
  base::CopyResult c = base::copy(w, *resreader_);
  cancel();
  set_status(TaskStatus_DONE);
  return c;
}

// Adds the caller's stack to the debug log, then behaves as TaskItem::Cancel, including the wait
// for the worker's exit.
Error TaskWrap::Cancel() {
  SRVLOG_DEBUGF("Task %lld: TaskWrap.Cancel()", static_cast<long long>(t.id()));
  if (serverlog::enabled(serverlog::LogLevelDebug)) SRVLOG_DEBUGF("Trace: %s", stack_trace().c_str());
  return t.Cancel();
}

}  // namespace tasks
