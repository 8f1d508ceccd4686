// A task in its own environment with a given number of constraints and
// variables, for the conic driver's tests.
#ifndef ZOLMA_TESTS_ZOLMA_COTASK_FIXTURE_H
#define ZOLMA_TESTS_ZOLMA_COTASK_FIXTURE_H

#include <gtest/gtest.h>

#include "zolma.h"

struct CoTask {
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  CoTask(int32_t numcon, int32_t numvar)
  {
    EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    EXPECT_EQ(ZLM_appendcons(task, numcon), 0);
    EXPECT_EQ(ZLM_appendvars(task, numvar), 0);
  }
  ~CoTask()
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
  CoTask(const CoTask &) = delete;
  CoTask &operator=(const CoTask &) = delete;
  // An ACC (x_first, ..., x_first+n-1) in the quadratic cone.
  void quadcone(int32_t first, int32_t n)
  {
    int64_t numafe = 0, dom = 0;
    ASSERT_EQ(ZLM_getnumafe(task, &numafe), 0);
    ASSERT_EQ(ZLM_appendafes(task, n), 0);
    for (int32_t t = 0; t < n; ++t)
      ASSERT_EQ(ZLM_putafefentry(task, numafe + t, first + t, 1.0), 0);
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, n, &dom), 0);
    ASSERT_EQ(ZLM_appendaccseq(task, dom, n, numafe, nullptr), 0);
  }
};

#endif
