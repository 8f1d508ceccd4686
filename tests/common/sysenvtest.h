// A test fixture with one system environment of one thread, made before
// each test and destroyed after it, for tests of the numerical layers
// below the task.
#ifndef ZOLMA_TESTS_COMMON_SYSENVTEST_H
#define ZOLMA_TESTS_COMMON_SYSENVTEST_H

#include <gtest/gtest.h>

#include "cpub/sysenv.h"

class SysEnvTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sys, nullptr);
  }
  void TearDown() override { sysenv_destroy(&sys); }
  sysenvt *sys = nullptr;
};

#endif
