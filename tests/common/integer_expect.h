// The judgement of a mixed-integer run that must prove its optimum: the
// task's problem optimized, the run ending with ZLM_RES_OK, and an integer
// solution with the integer optimal status that the shared checker finds
// feasible and integral, with the objective optimum within tol.
#ifndef ZOLMA_TESTS_COMMON_INTEGER_EXPECT_H
#define ZOLMA_TESTS_COMMON_INTEGER_EXPECT_H

#include <gtest/gtest.h>

#include "common/checker.h"
#include "zolma.h"

namespace zolmatest {

inline void expect_integer_optimum(ZLMtask_t task, double optimum, double tol)
{
  const Problem p = gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  ZLMint32t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  const Solution s = fetch(task, p, ZLM_SOL_ITG);
  const Check c = check(p, s, 1.0, 1e-7);
  EXPECT_LE(c.pviol, 1e-7);
  EXPECT_LE(c.intviol, 1e-9);
  EXPECT_NEAR(c.pobj, optimum, tol);
}

}  // namespace zolmatest

#endif
