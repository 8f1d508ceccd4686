// One task of the server: a `zolmapipe` worker process with the protocol
// state around it. `TaskItem` starts the worker, checks its greeting, sends
// the task file and updates, runs solves (plain, with a watchdog and a log
// ring; or relayed to an HTTP client), sends "stop", hands out the stored
// solution once and ends the process. `TaskWrap` adds the job token and the
// expiry fields that the task store keeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/io.h"
#include "base/process.h"
#include "base/sync.h"
#include "msgio/msgio.h"

namespace tasks {

enum TaskStatusCode : int {
  TaskStatus_INITIAL = 0,
  TaskStatus_PROCESS = 1,
  TaskStatus_LOADING = 2,
  TaskStatus_LOADED = 3,
  TaskStatus_STARTED = 4,
  TaskStatus_SOLUTION_ALVL = 5,
  TaskStatus_DONE = 6,
  TaskStatus_FAIL = 7,
};
// The status name shown in log lines; "<invalid>" for other values.
const char *TaskStatus2str(int status);

// Bits of the callback mask: what a relayed solve passes on to its client.
enum CBFlag : int {
  CBFlag_LOG_STREAM = 1,
  CBFlag_MSG_STREAM = 2,
  CBFlag_WRN_STREAM = 4,
  CBFlag_ERR_STREAM = 8,
  CBFlag_CB_SIMPLE = 16,
  CBFlag_CB_VALUES = 32,
  CBFlag_RESPONSE = 64,
};

inline constexpr base::ErrorKind TaskExistance{"No such task"};
inline constexpr base::ErrorKind TaskStatusError{"Incorrect task status for operation"};
inline constexpr base::ErrorKind TaskCreateCancelled{"Task creation cancelled"};
inline constexpr base::ErrorKind ReadCheckedSizeExceeded{"Read limit exceeded"};
inline constexpr base::ErrorKind FormatNotAcceptedError{"Format not supported for reading"};
inline constexpr base::ErrorKind TaskResultNotAvailable{"Task result not available"};
inline constexpr base::ErrorKind InternalProtocolError{"Internal protocol error"};
// The worker refused the task file: text = its message, res = its
// response-code name.
inline constexpr base::ErrorKind TaskReadError{"task read error"};

inline constexpr size_t kLogRingSize = 8192;

class TaskItem {
 public:
  TaskItem(int64_t serial, const std::vector<std::string> &cmd);
  ~TaskItem();
  TaskItem(const TaskItem &) = delete;
  TaskItem &operator=(const TaskItem &) = delete;

  // Makes the three pipes of the worker; the process starts in StartProcess.
  base::Error prepare();
  base::Error StartProcess();
  base::Error Load(const std::string &content_type, base::Reader &r);
  base::Error UpdateAndWait(const std::string &content_type, base::Reader &r, int threads);
  base::Error Stop();
  // Ends the worker and returns its exit result (once; later calls return
  // at once with none).
  base::Error Cancel();
  void fail(const std::string &text);
  base::CopyResult CopyResult(base::Writer &w);

  // Plain solve: runs the loaded task until its result, under `ctx` (the
  // solve timeout; null for none).
  base::Error StartAndWait(base::Context *ctx, int threads);
  base::CopyResult CopyLog(int64_t offset, base::Writer &w, const std::function<void(int64_t)> &cb);
  // Relayed solve: the worker's messages are re-framed onto `w`.
  base::Error StartWithCallbacks(base::Writer &w, int mask, base::Context *ctx, int threads);

  int64_t id() const { return id_.load(); }
  void set_id(int64_t id) { id_.store(id); }
  int status() const { return status_.load(); }
  void set_status(int s) { status_.store(s); }
  bool process_started() const { return proc_->child.started(); }

  struct Snapshot {
    int status;
    std::string res, trm, msg, content_type;
    int64_t process_time_ms;
  };
  Snapshot snapshot() const;
  int last_cpusepct() const { return last_cpusepct_.load(); }
  int64_t last_memusekb() const { return last_memusekb_.load(); }
  std::string command_text() const { return proc_->child.describe(); }

 private:
  // The process and its exit result outlive the item while the
  // standard-error reader thread runs.
  struct ExitSlot {
    std::mutex m;
    std::condition_variable cv;
    enum State { kNotStarted, kPending, kReady, kClosed } state = kNotStarted;
    base::Error result;
    void deliver(base::Error err);
    base::Error take();
  };
  struct ProcState {
    explicit ProcState(std::vector<std::string> argv) : child(std::move(argv)) {}
    base::ChildProcess child;
    ExitSlot p_done;
  };

  void cancel();  // kills a started process
  // Starts the thread that logs the worker's stderr and reaps it; without
  // a thread the worker is ended and reaped at once, and the error returned.
  base::Error start_stderr_reader();
  static void start_reaper(const std::shared_ptr<ProcState> &ps, int64_t id);
  void set_field(std::string TaskItem::*field, const std::string &v);
  base::Error startandwait(base::Context *ctx, int threads);
  base::Error send_start(const std::vector<std::pair<std::string, std::string>> &headers, std::string &failed_step);
  base::Error append_log(msgio::MessageReader &mr);
  base::Error read_stats(msgio::MessageReader &mr);
  void watchdog(base::Context *ctx, base::Event &done);
  base::Error relay_result(msgio::MessageReader &mr, msgio::BasicMessageStreamWriter &cw, const std::string &title);
  base::Error relay_message(msgio::MessageReader &mr, msgio::BasicMessageStreamWriter &cw, const std::string &title);
  void report_lost_worker(msgio::BasicMessageStreamWriter &cw);
  void start_writer(int threads, int mask);

  std::atomic<int64_t> id_;
  std::shared_ptr<ProcState> proc_;
  std::atomic<bool> cancelled_{false};
  std::unique_ptr<base::FdReader> pin_;
  std::unique_ptr<base::FdWriter> pout_;
  std::unique_ptr<msgio::BasicMessageStreamWriter> msgw_;
  std::unique_ptr<msgio::BasicMessageStreamReader> msgr_;
  std::mutex msgw_mux_;
  std::atomic<int> status_{TaskStatus_INITIAL};
  std::unique_ptr<msgio::MessageReader> resreader_;

  mutable std::mutex fields_mux_;  // guards the texts below
  std::string res_, trm_, msg_, content_type_;
  std::atomic<int64_t> process_time_ms_{0};

  std::mutex logmux_;
  uint8_t logdata_[kLogRingSize];
  int64_t logdata_offset_ = 0;
  int64_t logdata_len_ = 0;
  std::atomic<int> last_cpusepct_{0};
  std::atomic<int64_t> last_memusekb_{0};
};

class TaskWrap {
 public:
  TaskWrap(int64_t serial, const std::vector<std::string> &cmd) : t(serial, cmd) {}
  // Logs, with a stack trace at the debug level, and ends the worker.
  base::Error Cancel();

  TaskItem t;
  // The job token that names the task in the store: a random positive
  // 64-bit number, -1 until the store has given one. Written by the store
  // under its lock; readable by the request that holds the task.
  std::atomic<int64_t> token{-1};
  // Owned by the store, guarded by its lock.
  bool deadline_on = false;
  base::TimePoint deadline{};
  // Set once the task has been handed to disposal.
  std::atomic<bool> disposal_queued{false};
};

using TaskPtr = std::shared_ptr<TaskWrap>;

// Builds a prepared task: command and pipes, no process yet.
std::pair<TaskPtr, base::Error> newWrappedTask(int64_t serial, const std::vector<std::string> &cmd);

// Decimal signed integers as the worker writes them ("stats" headers).
bool parse_decimal(const std::string &text, int64_t &out);

}  // namespace tasks
