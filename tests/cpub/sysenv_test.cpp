#include "cpub/sysenv.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Sysenv, AllocatesAndFreesThroughTheEnvironment)
{
  sysenvt *env = sysenv_create(1, 0, -1, 4, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(sysenv_getnumthreads(env), 4);

  EXPECT_EQ(SYSENV_ALLOC(env, 0, double), nullptr);
  double *v = SYSENV_CALLOC(env, 8, double);
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], 0.0);
  SYSENV_FREE(env, v);

  char *s = SYSENV_STRDUP(env, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "");
  SYSENV_FREE(env, s);

  EXPECT_EQ(sysenv_destroy(&env), 0);
  EXPECT_EQ(env, nullptr);
}
