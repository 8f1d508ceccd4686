// The task store: dispenser, sweep, check-out and check-in, solves through
// the store, disposal and clean-up.
#include "tasks/taskmap.h"

#include <algorithm>
#include <chrono>

#include "base/secret.h"
#include "serverlog/serverlog.h"

namespace tasks {

using base::Error;

namespace {
long long ll(int64_t v) { return static_cast<long long>(v); }
}  // namespace

// Once the source has ended, `r_` is null and later reads answer end-of-file without touching the
// source again.
base::IoResult SizeCheckedReader::Read(void *buf, size_t len) {
  if (!r_) return {0, base::kEOF};
  if (n_ < 0) return {0, ReadCheckedSizeExceeded};
  // Asks for up to one byte beyond the allowance, so that a body of exactly the limit can be told
  // from a longer one. With n = 10, a 10-byte body leaves `n_` at 0 and the next read, of 1 byte,
  // meets the end. An 11-byte body brings `n_` to -1: those bytes are still returned, and the read
  // after them fails.
  size_t want = std::min(len, static_cast<size_t>(n_) + 1);
  base::IoResult r = r_->Read(buf, want);
  n_ -= static_cast<int64_t>(r.n);
  if (r.err && r.err.eof()) r_ = nullptr;
  return r;
}

TaskMap::TaskMap(int maxnum, int64_t max_task_size, base::Duration timeout, base::Duration solve_timeout,
                 std::vector<std::string> zlmcmd, int solver_threads)
    : task_deleter_(static_cast<size_t>(std::max(maxnum, 1))),
      max_task_size_(max_task_size),
      zlmcmd_(std::move(zlmcmd)),
      timeout_(timeout),
      solve_timeout_(solve_timeout),
      solver_threads_(solver_threads) {
  // With maxnum 3, three tasks can be prepared before the dispenser has to wait for a disposal;
  // maxnum 0 still gives one.
  for (int i = 0; i < std::max(maxnum, 1); ++i) task_deleter_.try_send(nullptr);
}

std::shared_ptr<TaskMap> TaskMap::NewTaskMap(int maxnum, int64_t max_task_size, base::Duration timeout,
                                             base::Duration solve_timeout, std::vector<std::string> zlmcmd,
                                             int solver_threads) {
  std::shared_ptr<TaskMap> m(
      new TaskMap(maxnum, max_task_size, timeout, solve_timeout, std::move(zlmcmd), solver_threads));
  // The thread gets a plain pointer on purpose: a shared one would keep the store alive, and the
  // destructor that stops the thread would not run. The join in the destructor keeps the pointer
  // valid for as long as the thread uses it.
  m->dispenser_ = std::thread([p = m.get()] { p->task_dispenser(); });
  return m;
}

TaskMap::~TaskMap() {
  // The stop must fire before the join, since it is what wakes the dispenser from its waits on
  // either channel.
  stop_.cancel();
  if (dispenser_.joinable()) dispenser_.join();
}

void TaskMap::task_dispenser() {
  // The ticker: a tick is due one second after the previous one was taken,
  // and a due tick waits until the dispenser looks for it.
  base::TimePoint next_tick = base::Clock::now() + std::chrono::seconds(1);
  for (;;) {
    // There are three outcomes besides a stop: no entry means the tick came due, a null entry is a
    // free slot, and a task is one to dispose of, whose slot then serves the next task. The stop
    // is tested first because it too can end the wait without an entry.
    std::optional<TaskPtr> entry = task_deleter_.recv(&stop_, next_tick);
    if (stop_.fired()) return;
    if (!entry) {
      sweep();
      next_tick = base::Clock::now() + std::chrono::seconds(1);
      continue;
    }
    // The old worker is ended before its replacement is prepared, which keeps the number of tasks
    // within the limit.
    if (*entry) dispose(*entry);

    int64_t serial;
    {
      std::lock_guard l(mux_);
      SRVLOG_DEBUGF("task_dipenser(): Current serial: %lld", ll(current_serial_));
      serial = current_serial_++;
    }
    auto [t, err] = newWrappedTask(serial, zlmcmd_);
    if (err) SRVLOG_FATALF("%s", err.text().c_str());
    {
      // The draw and the insertion share one lock hold, so that a concurrent update cannot draw
      // the same token in between. The task is in `checkedout_` before it is offered, because
      // `Checkin` accepts only tasks it finds there.
      std::lock_guard l(mux_);
      int64_t token;
      if (Error terr = new_token(token)) SRVLOG_FATALF("%s", terr.text().c_str());
      t->token = token;
      checkedout_[token] = t;
    }
    SRVLOG_DEBUGF("==== Make new task available: %lld", ll(serial));
    if (!task_chan_.send(t, &stop_)) return;
  }
}

void TaskMap::sweep() {
  std::lock_guard l(mux_);
  base::TimePoint now = base::Clock::now();
  for (auto it = checkedin_.begin(); it != checkedin_.end();) {
    TaskPtr t = it->second;
    // A task whose background solve still runs has its deadline off and is passed over, however
    // long it takes.
    if (t->deadline_on && now > t->deadline) {
      // `t` is a copy of the shared pointer, so the task survives the erase, and the returned
      // iterator lets the loop go on.
      it = checkedin_.erase(it);
      // From here on lookups for a check-out miss the task, while `Status` and `Stop` still find
      // it until `dispose` removes it.
      checkedout_[t->token] = t;
      // The dispenser is the queue's only taker: never wait here.
      if (!t->disposal_queued.exchange(true) && !task_deleter_.try_send(t))
        SRVLOG_ERRORF("Task %lld: disposal queue full", ll(t->t.id()));
    } else {
      ++it;
    }
  }
}

void TaskMap::dispose(const TaskPtr &t) {
  SRVLOG_DEBUGF("==== Dispose task %lld", ll(t->t.id()));
  // Ending the worker is done without `mux_`, so other requests are not held up by it.
  Error res = t->Cancel();
  SRVLOG_DEBUGF("==== Task Process res:  %s", res.text().c_str());
  std::lock_guard l(mux_);
  for (auto *m : {&checkedout_, &checkedin_}) {
    auto it = m->find(t->token);
    // The pointer is compared as well as the token, so only this task's own entry is removed.
    if (it != m->end() && it->second == t) m->erase(it);
  }
}

// The exchange lets the first caller queue the task and turns later calls into no-ops. This also
// keeps the queue within its capacity: an entry taken from it yields at most one new task, and a
// task goes back in at most once.
void TaskMap::DeleteTask(const TaskPtr &t) {
  if (!t || t->disposal_queued.exchange(true)) return;
  task_deleter_.send(t);
}

std::pair<TaskPtr, Error> TaskMap::CreateAndLoadTask(const std::string &content_type, base::Reader &body,
                                                     base::Context *cancel) {
  SRVLOG_DEBUGF("TaskMap.CreateAndLoad(), get task");
  std::optional<TaskPtr> got = task_chan_.recv(cancel);
  if (!got) return {nullptr, TaskCreateCancelled};
  TaskPtr t = *got;
  Error err = t->t.StartProcess();
  if (!err) {
    // A limit of zero or less means that the body is read without one.
    if (max_task_size_ > 0) {
      SizeCheckedReader limited(&body, max_task_size_);
      err = t->t.Load(content_type, limited);
    } else {
      err = t->t.Load(content_type, body);
    }
  }
  if (err) {
    // The failed task must go to disposal, because that is what gives its slot back to the
    // dispenser.
    DeleteTask(t);
    return {nullptr, err};
  }
  return {t, {}};
}

// The caller must hold `mux_`. A checked-out task gives null just as an unknown token does, so
// callers report both as `TaskExistance`.
TaskPtr TaskMap::find_checkedin(int64_t token) {
  auto it = checkedin_.find(token);
  return it == checkedin_.end() ? nullptr : it->second;
}

Error TaskMap::new_token(int64_t &token) {
  do {
    if (Error err = base::random_positive_int64(token)) return err;
  } while (checkedin_.count(token) || checkedout_.count(token));
  return {};
}

std::pair<TaskStatus, Error> TaskMap::Status(int64_t token) {
  std::lock_guard l(mux_);
  TaskPtr t = find_checkedin(token);
  if (!t) {
    // A task lent to a request, such as one in a foreground solve, can still be asked for its
    // status.
    auto it = checkedout_.find(token);
    if (it != checkedout_.end()) t = it->second;
  }
  if (!t) return {{}, TaskExistance};
  TaskItem::Snapshot s = t->t.snapshot();
  TaskStatus st;
  st.Status = s.status;
  st.Res = s.res;
  st.Trm = s.trm;
  st.Msg = s.msg;
  st.ContentType = s.content_type;
  st.ProcessTime = std::chrono::milliseconds(s.process_time_ms);
  return {st, {}};
}

// The task stays checked in, so several requests may hold it at once; the shared pointer keeps the
// object alive even if the store drops it meanwhile.
std::pair<TaskPtr, Error> TaskMap::GetTask(int64_t token) {
  std::lock_guard l(mux_);
  TaskPtr t = find_checkedin(token);
  if (!t) return {nullptr, TaskExistance};
  return {t, {}};
}

std::pair<TaskPtr, Error> TaskMap::CheckoutIfStatus(int64_t token, int status) {
  std::lock_guard l(mux_);
  TaskPtr t = find_checkedin(token);
  if (!t) return {nullptr, TaskExistance};
  // The status test and the move between the maps happen under one lock, so of two requests for
  // the same token only one gets the task; the other finds it gone.
  if (t->t.status() != status) return {nullptr, TaskStatusError};
  checkedin_.erase(token);
  checkedout_[token] = t;
  return {t, {}};
}

std::pair<TaskPtr, Error> TaskMap::CheckoutAndUpdateStatus(int64_t token, int from, int to) {
  std::lock_guard l(mux_);
  TaskPtr t = find_checkedin(token);
  if (!t) return {nullptr, TaskExistance};
  if (t->t.status() != from) return {nullptr, TaskStatusError};
  checkedin_.erase(token);
  checkedout_[token] = t;
  // Set before the lock is released, so that a `Status` call sees either the old status or the new
  // one on a task already checked out.
  t->t.set_status(to);
  return {t, {}};
}

std::pair<TaskPtr, Error> TaskMap::CheckoutAndUpdateTask(int64_t token, base::Reader &update,
                                                         const std::string &content_type) {
  TaskPtr t;
  int64_t serial, fresh;
  {
    std::lock_guard l(mux_);
    t = find_checkedin(token);
    if (!t) return {nullptr, TaskExistance};
    serial = t->t.id();
    SRVLOG_DEBUGF("CheckoutAndUpdateTask serial: %lld", ll(serial));
    if (t->t.status() != TaskStatus_DONE) return {nullptr, TaskStatusError};
    int64_t fresh_token;
    // Drawn before the maps change: if it fails, the task stays checked in under its old token.
    if (Error err = new_token(fresh_token)) return {nullptr, err};
    checkedin_.erase(token);
    fresh = current_serial_++;
    SRVLOG_DEBUGF("CheckoutAndUpdateTask new serial: %lld", ll(fresh));
    t->t.set_id(fresh);
    // The token in the task and its key in the map must change together, since `Checkin` and
    // `dispose` look the task up by `t->token`.
    t->token = fresh_token;
    checkedout_[fresh_token] = t;
  }
  SRVLOG_DEBUGF("Update task: %lld/%lld", ll(serial), ll(fresh));
  // The update waits for the worker, so it runs after the lock has been released; being checked
  // out keeps other requests from taking the task meanwhile.
  Error err;
  if (max_task_size_ > 0) {
    SizeCheckedReader limited(&update, max_task_size_);
    err = t->t.UpdateAndWait(content_type, limited, solver_threads_);
  } else {
    err = t->t.UpdateAndWait(content_type, update, solver_threads_);
  }
  if (err) {
    SRVLOG_DEBUGF("Update task failed : %lld/%lld %s", ll(serial), ll(fresh), err.text().c_str());
    DeleteTask(t);
    return {nullptr, err};
  }
  SRVLOG_DEBUGF("Update task: %lld/%lld", ll(serial), ll(fresh));
  t->t.set_status(TaskStatus_LOADED);
  return {t, {}};
}

Error TaskMap::Checkin(const TaskPtr &t, bool deadline) {
  std::lock_guard l(mux_);
  int64_t serial = t->t.id();
  int64_t token = t->token;
  auto it = checkedout_.find(token);
  // Refuses a task that is already checked in or that the store has dropped, so a late check-in
  // cannot bring it back.
  if (it == checkedout_.end() || it->second != t) return TaskExistance;
  checkedout_.erase(it);
  checkedin_[token] = t;
  SRVLOG_DEBUGF("Solution status = %s", TaskStatus2str(t->t.status()));
  if (deadline) {
    t->deadline = base::Clock::now() + timeout_;
    t->deadline_on = true;
    SRVLOG_DEBUGF("### Checkin: deadline on for %lld", ll(serial));
  } else {
    t->deadline_on = false;
    SRVLOG_DEBUGF("### Checkin: deadline off for %lld", ll(serial));
  }
  return {};
}

// Null stands for no time limit. Callers pass the raw pointer on, so they must hold the returned
// one until the solve ends.
std::shared_ptr<base::Context> TaskMap::solve_context() const {
  if (solve_timeout_.count() > 0) return base::Context::with_timeout(solve_timeout_);
  return nullptr;
}

// The task stays checked out for the whole solve and is checked in afterwards whatever the
// outcome, which starts its expiry.
Error TaskMap::CheckinAndSolveForeground(const TaskPtr &t) {
  SRVLOG_DEBUGF("CheckinAndSolveForeground, status = %s, solve_timeout = %lld", TaskStatus2str(t->t.status()),
                ll(std::chrono::duration_cast<std::chrono::seconds>(solve_timeout_).count()));
  auto ctx = solve_context();
  Error err = t->t.StartAndWait(ctx.get(), solver_threads_);
  Checkin(t, true);
  return err;
}

Error TaskMap::CheckinAndSolveBackground(const TaskPtr &t) {
  SRVLOG_DEBUGF("TaskMap.CheckinAndSolveBackground(id=%lld)", ll(t->t.id()));
  // Checked in before the solve, so the client can find the task by its token at once; the
  // deadline stays off so that the sweep leaves it alone meanwhile.
  Checkin(t, false);
  try {
    // The thread is detached, so it holds shared pointers to both the store and the task, either
    // of which could otherwise go away during the solve.
    std::thread([self = shared_from_this(), t] {
      auto ctx = self->solve_context();
      t->t.StartAndWait(ctx.get(), self->solver_threads_);
      std::lock_guard l(self->mux_);
      t->deadline = base::Clock::now() + self->timeout_;
      t->deadline_on = true;
      SRVLOG_DEBUGF("### CheckinAndSolveBackground: deadline on for %lld", ll(t->t.id()));
    }).detach();
  } catch (const std::exception &e) {
    // No thread for the solve: the job fails now and expires as any other,
    // instead of staying STARTED, with its worker, for ever.
    SRVLOG_ERRORF("Task %lld: no thread for the background solve: %s", ll(t->t.id()), e.what());
    t->t.fail("Failed to start the background solve");
    std::lock_guard l(mux_);
    t->deadline = base::Clock::now() + timeout_;
    t->deadline_on = true;
    return Error::system(std::string("no thread for the background solve: ") + e.what());
  }
  return {};
}

// Moves the task between no maps. The new deadline counts only while the task is checked in, as
// the sweep looks at no others.
Error TaskMap::StartWithCallbacks(const TaskPtr &t, int mask, base::Writer &w) {
  int st = t->t.status();
  if (st == TaskStatus_LOADED || st == TaskStatus_STARTED) {
    auto ctx = solve_context();
    Error err = t->t.StartWithCallbacks(w, mask, ctx.get(), solver_threads_);
    std::lock_guard l(mux_);
    t->deadline = base::Clock::now() + timeout_;
    t->deadline_on = true;
    SRVLOG_DEBUGF("### StartWithCallbacks: deadline on for %lld", ll(t->t.id()));
    return err;
  }
  // For a finished task this reports success and writes nothing to `w`; the caller has to look at
  // the status to tell this from a relayed solve.
  if (st == TaskStatus_SOLUTION_ALVL || st == TaskStatus_DONE || st == TaskStatus_FAIL) return {};
  SRVLOG_DEBUGF("Failed: status = %s", TaskStatus2str(st));
  return TaskStatusError;
}

base::CopyResult TaskMap::CheckinAndCopyResult(const TaskPtr &t, base::Writer &w) {
  // Copied before the check-in, so that no other request can check the task out while its result
  // is being written.
  base::CopyResult c = t->t.CopyResult(w);
  Checkin(t, true);
  return c;
}

Error TaskMap::Stop(int64_t token) {
  std::lock_guard l(mux_);
  TaskPtr t = find_checkedin(token);
  if (!t) {
    // Both maps are searched because a background solve runs on a checked-in task and a foreground
    // one on a checked-out task.
    auto it = checkedout_.find(token);
    if (it != checkedout_.end()) t = it->second;
  }
  if (!t) return TaskExistance;
  return t->t.Stop();
}

std::pair<int, int64_t> TaskMap::GetStats() {
  std::lock_guard l(mux_);
  int cpu = 0;
  int64_t mem = 0;
  for (auto *m : {&checkedin_, &checkedout_}) {
    for (auto &[token, t] : *m) {
      // The loads are added, not averaged: workers at 150 and 80 percent give 230.
      cpu += t->t.last_cpusepct();
      mem += t->t.last_memusekb();
    }
  }
  return {cpu, mem};
}

void TaskMap::Cleanup() {
  SRVLOG_DEBUGF("TaskMap.Cleanup()");
  std::lock_guard l(mux_);
  for (auto *m : {&checkedin_, &checkedout_}) {
    for (auto &[token, t] : *m) {
      // A task that was only prepared has no process to end and is just dropped.
      if (t->t.process_started()) t->Cancel();
    }
    // Only the store's references go. A request that still holds a task keeps the object, and its
    // later `Checkin` gets `TaskExistance`.
    m->clear();
  }
}

base::CopyResult TaskMap::CopyLog(const TaskPtr &t, int64_t offset, base::Writer &w,
                                  const std::function<void(int64_t)> &cb) {
  return t->t.CopyLog(offset, w, cb);
}

}  // namespace tasks
