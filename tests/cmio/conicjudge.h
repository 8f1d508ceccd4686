// The verdict on a mixed-integer conic solve whose optimum is known (by
// enumeration): the task solved, its integer solution integer optimal and,
// by the shared checker on the problem gathered before the solve, within
// the rows, bounds, cones and integrality and at the optimum (relative 1e-5,
// the interior-point relaxations' reach). An infinite optimum (no feasible
// point) must not be called optimal.
#ifndef ZOLMA_TESTS_CMIO_CONICJUDGE_H
#define ZOLMA_TESTS_CMIO_CONICJUDGE_H

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace conicjudge {

// Solves and judges the integer solution: INTEGER_OPTIMAL at the given
// optimum, or, with proved = false, the optimum found as a feasible
// solution whose optimality the search could not prove.
inline void solveandjudge(ZLMtask_t task, double optimum, bool proved = true)
{
  const zolmatest::Problem problem = zolmatest::gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
  const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
  if (!std::isfinite(optimum)) {
    EXPECT_NE(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    return;
  }
  if (proved) {
    EXPECT_EQ(trm, ZLM_RES_OK);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  } else {
    EXPECT_TRUE(sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL || sol.solsta == ZLM_SOL_STA_PRIM_FEAS)
        << sol.solsta;
  }
  const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
  EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
  EXPECT_TRUE(c.pcone);
  EXPECT_LE(c.intviol, 1e-9);
  EXPECT_NEAR(c.pobj, optimum, 1e-5 * (1.0 + std::fabs(optimum)));
}

// Reads a file of tests/cmio/data into a task of its own, puts the integer
// parameters (after the log off) and solves and judges it as above.
inline void solvefileandjudge(const char *file,
                              const std::vector<std::pair<int32_t, int32_t>> &iparams,
                              double optimum, bool proved = true)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/" + file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  for (const auto &[param, value] : iparams) ASSERT_EQ(ZLM_putintparam(task, param, value), 0);
  solveandjudge(task, optimum, proved);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

// A file with its optimum, and whether the search must prove it.
struct fileoptimum {
  const char *file;
  double optimum;
  bool proved = true;
};

// Each file solved with presolve on and off, on one thread, and judged.
inline void solvefilesbothpresolves(std::initializer_list<fileoptimum> cases)
{
  for (const fileoptimum &c : cases)
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(testing::Message() << c.file << " presolve " << presolve);
      solvefileandjudge(c.file, {{ZLM_IPAR_NUM_THREADS, 1}, {ZLM_IPAR_PRESOLVE_USE, presolve}},
                        c.optimum, c.proved);
    }
}

}  // namespace conicjudge

#endif
