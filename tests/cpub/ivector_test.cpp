/*
 * Checks vector allocation in an environment: zeroed contents from ivector_alloc64 and
 * ivector_calloc8, null for a count of 0 in the former, null or a fatal error for -1 depending on
 * the function, and frees that reset the caller's pointer.
 */
#include "cpub/ivector.h"

#include "fatal_expect.h"
#include "test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(Ivector, AllocatesZeroedVectorsAndNullsOnFree)
{
  TestEnv env = make_test_env();
  int64_t *v = ivector_alloc64(__FILE__, __LINE__, env.get(), 9);
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], 0);
  ivector_free(__FILE__, __LINE__, env.get(), &v);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(ivector_alloc64(__FILE__, __LINE__, env.get(), 0), nullptr);

  auto *d = static_cast<double *>(ivector_calloc8(env.get(), __FILE__, __LINE__, 3));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[2], 0.0);
  ivector_freep(env.get(), __FILE__, __LINE__, &d);
  EXPECT_EQ(d, nullptr);
  // The contents are written before use, as zeroing is not checked for ivector_alloc8.
  auto *w = static_cast<int64_t *>(ivector_alloc8(env.get(), __FILE__, __LINE__, 2));
  ASSERT_NE(w, nullptr);
  w[1] = 5;
  ivector_freep(env.get(), __FILE__, __LINE__, &w);
  EXPECT_EQ(ivector_alloc8(env.get(), __FILE__, __LINE__, -1), nullptr);

  EXPECT_FATAL(ivector_alloc64(__FILE__, __LINE__, env.get(), -1),
               "Assertion failed at .*ivector\\.cpp");
}

}  // namespace
