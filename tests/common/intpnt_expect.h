// The judgement of a linear interior-point run that must converge: the
// task's problem optimized, the run ending with ZLM_RES_OK within an
// iteration bound, and an interior solution with the optimal status whose
// primal and dual objectives, measured by the shared checker on the task's
// problem, meet the reference to 1e-7 relative.
#ifndef ZOLMA_TESTS_COMMON_INTPNT_EXPECT_H
#define ZOLMA_TESTS_COMMON_INTPNT_EXPECT_H

#include <gtest/gtest.h>

#include <cmath>

#include "common/checker.h"
#include "zolma.h"

namespace zolmatest {

inline void expect_interior_optimum(ZLMtask_t task, ZLMint32t maxiter, double objective)
{
  const Problem p = gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  ZLMint32t iters = -1;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &iters), 0);
  EXPECT_LE(iters, maxiter);
  const Solution itr = fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL);
  const Check c = check(p, itr, 1.0, 1e-6);
  EXPECT_NEAR(c.pobj, objective, 1e-7 * std::fabs(objective));
  EXPECT_NEAR(c.dobj, objective, 1e-7 * std::fabs(objective));
}

}  // namespace zolmatest

#endif
