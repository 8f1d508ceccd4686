// The simplex task tests' common pieces: a system environment whose print
// sink collects the text, a task that frees itself, a packing problem to
// load into a task, an engine view built from columns, and the instances
// of the test data read through the public interface.
#ifndef ZOLMA_TESTS_SIMNG_TASK_FIXTURE_H
#define ZOLMA_TESTS_SIMNG_TASK_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/simlpinput.h"
#include "cpub/sysenv.h"
#include "simng/lopro.h"
#include "simng/task.h"
#include "zolma.h"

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

// m rows a_i'x + t_i = b_i with t_i >= 0 a singleton slack, x >= 0 with cost
// -1 each and a_ij in 1 ... 5: the slack basis is primal feasible, the
// optimum takes several iterations and its basis is dense.
inline void load_packing(simtask &t, int32_t m)
{
  ASSERT_EQ(t.new_problem(m, 2 * m, 0, static_cast<int64_t>(m) * m + m), SIM_RES_OK);
  std::vector<double> b(m);
  for (int32_t i = 0; i < m; ++i) b[i] = 10.0 + i;
  ASSERT_EQ(t.append_cons(m, b.data()), SIM_RES_OK);
  std::vector<int32_t> rows(m);
  std::vector<double> col(m);
  for (int32_t j = 0; j < m; ++j) {
    for (int32_t i = 0; i < m; ++i) {
      rows[i] = i;
      col[i] = 1.0 + (i * 7 + j * 3) % 5;
    }
    ASSERT_EQ(t.append_var(-1.0, m, rows.data(), col.data(), 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  }
  const double one = 1.0;
  for (int32_t i = 0; i < m; ++i)
    ASSERT_EQ(t.append_var(0.0, 1, &rows[i], &one, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
}

// The engine's view of m rows over the columns given by their starts ptr,
// rows sub and values val, with costs c, right-hand side b and column
// bounds bl, bu.
inline lopro view_from_columns(int32_t m, const std::vector<int64_t> &ptr,
                               const std::vector<int32_t> &sub, const std::vector<double> &val,
                               const std::vector<double> &c, const std::vector<double> &b,
                               const std::vector<double> &bl, const std::vector<double> &bu)
{
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

// Whether a bound key gives a finite lower (upper) bound.
inline bool has_low(int32_t bk) { return bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX; }
inline bool has_up(int32_t bk) { return bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX; }

// An instance of the test data read through the public interface.
inline zolmatest::Problem read_instance(const std::string &file)
{
  return zolmatest::readproblem(std::string(ZOLMA_TEST_DATA_DIR) + "/" + file);
}

}  // namespace simtask_test

#endif
