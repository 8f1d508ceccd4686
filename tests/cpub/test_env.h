// A system environment for the container tests, released at scope end.
#ifndef ZOLMA_TESTS_CPUB_TEST_ENV_H
#define ZOLMA_TESTS_CPUB_TEST_ENV_H

#include "cpub/sysenv.h"

#include <cstdio>
#include <memory>

struct TestEnvDeleter {
  void operator()(sysenvt *env) const { sysenv_destroy(&env); }
};
using TestEnv = std::unique_ptr<sysenvt, TestEnvDeleter>;

// Diagnostic text (and so the fatal-error lines) goes to standard output,
// where the death tests look for it.
inline void test_env_print(void *, const char *text) { std::fputs(text, stdout); }

inline TestEnv make_test_env()
{
  sysenvt *env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (env) sysenv_setprintfunc(env, 0, nullptr, test_env_print);
  return TestEnv(env);
}

#endif
