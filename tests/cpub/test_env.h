// A system environment for the container tests, released at scope end.
#ifndef ZOLMA_TESTS_CPUB_TEST_ENV_H
#define ZOLMA_TESTS_CPUB_TEST_ENV_H

#include "cpub/sysenv.h"

#include <memory>

struct TestEnvDeleter {
  void operator()(sysenvt *env) const { sysenv_destroy(&env); }
};
using TestEnv = std::unique_ptr<sysenvt, TestEnvDeleter>;

inline TestEnv make_test_env()
{
  return TestEnv(sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr));
}

#endif
