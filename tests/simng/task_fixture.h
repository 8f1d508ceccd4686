// The simplex task tests' common pieces: a system environment whose print
// sink collects the text, and a task that frees itself.
#ifndef ZOLMA_TESTS_SIMNG_TASK_FIXTURE_H
#define ZOLMA_TESTS_SIMNG_TASK_FIXTURE_H

#include <string>

#include "cpub/sysenv.h"
#include "simng/task.h"

namespace simtask_test {

struct Env {
  sysenvt *sys = nullptr;
  std::string text;
  Env()
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    sysenv_setprintfunc(sys, 0, this,
                        [](void *h, const char *t) { static_cast<Env *>(h)->text += t; });
  }
  ~Env() { sysenv_destroy(&sys); }
  Env(const Env &) = delete;
  Env &operator=(const Env &) = delete;
};

struct TaskPtr {
  simtask *t = nullptr;
  explicit TaskPtr(sysenvt *sys, const simtask_settings *set = nullptr)
      : t(simtask_create(sys, nullptr, nullptr, __FILE__, __LINE__, set))
  {}
  ~TaskPtr() { simtask_free(&t, __FILE__, __LINE__); }
  TaskPtr(const TaskPtr &) = delete;
  TaskPtr &operator=(const TaskPtr &) = delete;
  simtask *operator->() const { return t; }
  simtask &operator*() const { return *t; }
};

}  // namespace simtask_test

#endif
