// Death-test helpers for fatal errors of the core. A fatal error prints its
// block on standard output and ends the process with status -1 (255); the
// child joins standard output to standard error so that the message can be
// matched. The threadsafe style re-runs the test in a fresh process, which
// keeps the scheduler's worker threads of the parent out of the child.
#ifndef ZOLMA_TESTS_CPUB_FATAL_EXPECT_H
#define ZOLMA_TESTS_CPUB_FATAL_EXPECT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#define EXPECT_FATAL(statement, regex)                       \
  do {                                                       \
    GTEST_FLAG_SET(death_test_style, "threadsafe");          \
    EXPECT_EXIT(                                             \
        {                                                    \
          std::fflush(stdout);                               \
          dup2(STDERR_FILENO, STDOUT_FILENO);                \
          statement;                                         \
        },                                                   \
        ::testing::ExitedWithCode(255), regex);              \
  } while (0)

#endif
