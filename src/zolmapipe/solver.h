// The worker's solver thread: it waits for "start", optimizes the task with
// the asked callbacks and stream relays installed, and ends every run with a
// "fail" or an "ok" message carrying the binary solution. The resource
// limits of the process are enforced inside its progress callback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "zolma.h"
#include "zolmapipe/msgstream.h"

namespace zolmapipe {

enum ServerState : std::int32_t { INIT = 0, READY = 1, RUNNING = 2 };

// State shared by the message loop and the solver thread. The solver thread
// holds `lock` for the whole of every run and releases it only while it
// waits on `wake`; the flags are written by one side and read by the other
// without the lock.
struct WorkerShared {
  explicit WorkerShared(std::FILE *output) : writer(output) {}

  std::mutex lock;
  std::condition_variable wake;
  MsgWrite writer;
  std::atomic<std::uint8_t> stop{0};
  std::atomic<std::uint8_t> end{0};
  ServerState state = INIT;
  // Start flags of the next run.
  std::atomic<std::uint8_t> log{0}, msg{0}, wrn{0}, err{0};
  std::atomic<std::uint8_t> simple{0}, stats{0}, values{0}, warning{0};
  std::atomic<std::uint8_t> cbmap_pending{0};
  // Counts the wake-ups meant for the solver thread, so that a spurious
  // wake-up of the condition never starts a run.
  std::uint64_t wake_count = 0;
};

// Process-wide limits, 0 = off; the marks record a limit that fired and stay
// set for the life of the process.
struct WorkerLimits {
  std::atomic<std::int64_t> memory_limit{0};   // bytes of peak resident size
  std::atomic<std::int64_t> cpu_deadline{0};   // 100 ns of kernel plus user time
  std::atomic<std::uint8_t> wall_armed{0};
  std::atomic<std::int64_t> wall_deadline{0};  // 100 ns of the system clock
  std::atomic<std::uint64_t> tick_limit{0};
  std::atomic<std::uint8_t> end_requested{0};
  std::atomic<std::uint8_t> memory_mark{0}, cpu_mark{0}, wall_mark{0}, tick_mark{0};
};

WorkerLimits &worker_limits();

// Process measures; false when the counters cannot be read.
bool process_peak_memory(std::int64_t &bytes);
bool process_cpu_time(std::int64_t &units100ns);
std::int64_t system_clock_100ns();

// The once-used hand-over between the loop and a starting solver thread.
struct HandOver {
  std::mutex lock;
  std::condition_variable ready;
  bool done = false;
};

// The thread body; returns when it finds the end flag.
void zolmapipe_solver_thread(ZLMtask_t task, WorkerShared *shared, HandOver *handover);

// The result message of one run.
void zolmapipe_report_result(ZLMtask_t task, ZLMrescodee res, ZLMrescodee trm,
                             const char *message, MsgWrite &writer);

// "ZLM_RES_" and the name of a response code.
std::string full_response_name(ZLMrescodee code);

}  // namespace zolmapipe
