// A test fixture with one environment and one task of the library, made
// before each test and deleted after it.
#ifndef ZOLMA_TESTS_COMMON_ENVTASK_H
#define ZOLMA_TESTS_COMMON_ENVTASK_H

#include <gtest/gtest.h>

#include "zolma.h"

struct EnvTaskTest : public ::testing::Test {
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  }
  void TearDown() override
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
};

// The same pair held by a plain object, for tests that make their own.
struct EnvTask {
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  EnvTask()
  {
    EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  }
  ~EnvTask()
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
  EnvTask(const EnvTask &) = delete;
  EnvTask &operator=(const EnvTask &) = delete;
};

#endif
