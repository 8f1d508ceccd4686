// A problem file of the test data read into a task of its own and solved by
// one optimizer with presolve in a given mode: the settings that the file
// tests run through, the task with its environment (deleted with it), the
// problem as the checker gathers it and the solution fetched for a setting.
// Each step asserts; call it inside ASSERT_NO_FATAL_FAILURE, so that a step
// that fails stops the test with the failing call in its message.
#ifndef ZOLMA_TESTS_PRSLV_PRESOLVED_FILE_H
#define ZOLMA_TESTS_PRSLV_PRESOLVED_FILE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace prslvtest {

// An optimizer and which of its solutions a test judges.
struct Setting {
  const char *name;
  int32_t optimizer;
  int32_t whichsol;
};

inline std::ostream &operator<<(std::ostream &os, const Setting &r) { return os << r.name; }

// The name of a setting's test.
inline std::string setting_name(const ::testing::TestParamInfo<Setting> &info)
{
  return info.param.name;
}

// Each linear optimizer, the interior point's answer both as it ends and
// after basis identification.
inline constexpr Setting kEachOptimizer[] = {
    {"interior", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
    {"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
    {"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
    {"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
};

// The optimizer's response codes that leave a solution to judge: success
// alone, or also a termination code (the interior point's stall near the
// optimum; those codes are 100000 and up); an error code never does.
enum class Accept { kOk, kOkOrTermination };

// An environment and one task of it, both deleted with the object.
class FileTask {
public:
  FileTask() = default;
  ~FileTask()
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
  FileTask(const FileTask &) = delete;
  FileTask &operator=(const FileTask &) = delete;

  // Reads the file at `relpath` below the test data folder into a new task
  // with its log off, and gathers its problem.
  void read(const std::string &relpath)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + relpath;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    problem = zolmatest::gather(task);
  }

  // Optimizes with the setting's optimizer and presolve in `mode` (a
  // ZLM_PRESOLVE_MODE_ value), and fetches the setting's solution into s.
  void solve(const Setting &run, int32_t mode, zolmatest::Solution *s, Accept accept = Accept::kOk)
  {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, run.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, mode), 0);
    const int32_t rc = ZLM_optimize(task);
    if (accept == Accept::kOk)
      ASSERT_EQ(rc, ZLM_RES_OK) << run.name;
    else
      ASSERT_TRUE(rc == ZLM_RES_OK || rc >= 100000) << run.name << ": " << rc;
    *s = zolmatest::fetch(task, problem, run.whichsol);
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  zolmatest::Problem problem;
};

// Reads the file, solves it with the setting's optimizer and presolve on,
// and expects an optimum whose objective is `optimum` within 1e-7 of
// 1 + its size; *k receives the checker's measures of the solution.
inline void expectpresolvedoptimum(const Setting &run, const char *file, double optimum,
                                   zolmatest::Check *k)
{
  FileTask t;
  ASSERT_NO_FATAL_FAILURE(t.read(file));
  zolmatest::Solution s;
  ASSERT_NO_FATAL_FAILURE(t.solve(run, ZLM_PRESOLVE_MODE_ON, &s));
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  *k = zolmatest::check(t.problem, s, 1.0, 1e-9);
  EXPECT_NEAR(k->pobj, optimum, 1e-7 * (1.0 + std::fabs(optimum)));
}

}  // namespace prslvtest

#endif
