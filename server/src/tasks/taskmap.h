// The task store: owns every task of the server. A dispenser thread prepares
// the next task ahead (command and pipes) and offers it to one submission at
// a time; submitted tasks are kept by job token and lent to one request at a
// time (check-out, check-in); a sweep once a second disposes of checked-in
// tasks whose expiry has passed. A job token is a random positive 64-bit
// number, unique among the tasks that exist, drawn when a task is prepared
// and again when it is updated, so that one client cannot guess another's;
// the serial numbers that count the tasks only name them in log lines. At most max(max-task, 1) tasks, and so
// worker processes, exist at once: the disposal queue has that capacity and
// starts full of empty entries, each of which lets the dispenser prepare one
// task.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/io.h"
#include "base/sync.h"
#include "tasks/taskitem.h"

namespace tasks {

// A status snapshot of one task.
struct TaskStatus {
  int Status = 0;
  std::string Res, Trm, Msg, ContentType;
  base::Duration ProcessTime{0};
};

// Limits a request body: reading more than `n` bytes fails with
// ReadCheckedSizeExceeded, now and on every later read.
class SizeCheckedReader : public base::Reader {
 public:
  SizeCheckedReader(base::Reader *r, int64_t n) : r_(r), n_(n) {}
  base::IoResult Read(void *buf, size_t len) override;

 private:
  base::Reader *r_;
  int64_t n_;
};

class TaskMap : public std::enable_shared_from_this<TaskMap> {
 public:
  static std::shared_ptr<TaskMap> NewTaskMap(int maxnum, int64_t max_task_size, base::Duration timeout,
                                             base::Duration solve_timeout, std::vector<std::string> zlmcmd,
                                             int solver_threads);
  ~TaskMap();
  TaskMap(const TaskMap &) = delete;
  TaskMap &operator=(const TaskMap &) = delete;

  // Takes the prepared task (waiting for one, or until `cancel` fires),
  // starts its worker and loads the task file. The task stays checked out.
  std::pair<TaskPtr, base::Error> CreateAndLoadTask(const std::string &content_type, base::Reader &body,
                                                    base::Context *cancel);
  std::pair<TaskStatus, base::Error> Status(int64_t token);
  std::pair<TaskPtr, base::Error> GetTask(int64_t token);
  std::pair<TaskPtr, base::Error> CheckoutIfStatus(int64_t token, int status);
  std::pair<TaskPtr, base::Error> CheckoutAndUpdateStatus(int64_t token, int from, int to);
  // Sends a binary task update to a DONE task under a new serial and a new
  // token; the old token names nothing afterwards. On success the task is
  // LOADED and stays checked out for the solve that follows; on failure it is
  // disposed of.
  std::pair<TaskPtr, base::Error> CheckoutAndUpdateTask(int64_t token, base::Reader &update,
                                                        const std::string &content_type);
  base::Error Checkin(const TaskPtr &t, bool deadline);
  base::Error CheckinAndSolveForeground(const TaskPtr &t);
  base::Error CheckinAndSolveBackground(const TaskPtr &t);
  base::Error StartWithCallbacks(const TaskPtr &t, int mask, base::Writer &w);
  base::CopyResult CheckinAndCopyResult(const TaskPtr &t, base::Writer &w);
  base::Error Stop(int64_t token);
  // Sums of the tasks' last CPU load (percent) and memory figures.
  std::pair<int, int64_t> GetStats();
  // Ends every task (server shutdown).
  void Cleanup();
  // Hands a task to disposal: the dispenser ends its worker and forgets it.
  // A task is disposed of once, however often it is handed over.
  void DeleteTask(const TaskPtr &t);
  base::CopyResult CopyLog(const TaskPtr &t, int64_t offset, base::Writer &w,
                           const std::function<void(int64_t)> &cb);

 private:
  TaskMap(int maxnum, int64_t max_task_size, base::Duration timeout, base::Duration solve_timeout,
          std::vector<std::string> zlmcmd, int solver_threads);
  void task_dispenser();
  void sweep();
  void dispose(const TaskPtr &t);
  std::shared_ptr<base::Context> solve_context() const;
  TaskPtr find_checkedin(int64_t token);
  // A fresh job token, unique among the tasks in both maps; called under
  // `mux_`.
  base::Error new_token(int64_t &token);

  std::mutex mux_;
  int64_t current_serial_ = 0;
  // Both maps are keyed by job token.
  std::map<int64_t, TaskPtr> checkedin_;
  std::map<int64_t, TaskPtr> checkedout_;
  base::Chan<TaskPtr> task_chan_{0};
  base::Chan<TaskPtr> task_deleter_;
  int64_t max_task_size_;
  std::vector<std::string> zlmcmd_;
  base::Duration timeout_;
  base::Duration solve_timeout_;
  int solver_threads_;

  base::Context stop_;  // ends the dispenser when the store is destroyed
  std::thread dispenser_;
};

}  // namespace tasks
