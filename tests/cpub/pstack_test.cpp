// Profiling stack: nested sections credit their work to the total, to
// themselves and to the enclosing section; counters start from the values
// given at creation.
#include "cpub/pstack.h"

#include "cpub/fatal_expect.h"
#include "cpub/test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(Pstack, NestedSectionsCountCallsTicksAndWork)
{
  TestEnv env = make_test_env();
  pstackt *s = pstack_create(env.get(), 3, 2, 1000, 50);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(pstack_elapsedtop(s), 0);
  EXPECT_GE(pstack_elapsedtotal(s), 1000);
  pstack_push(s, 0);
  pstack_push(s, 2);
  EXPECT_GE(pstack_elapsedtop(s), 0);
  const int64_t inner = pstack_pop(s, 7);
  const int64_t outer = pstack_pop(s, 3);
  EXPECT_GE(inner, 0);
  EXPECT_GE(outer, inner);
  pstack_push(s, 2);
  pstack_pop(s, 1);
  EXPECT_EQ(pstack_gettotal(s), 50 + 7 + 3 + 1);
  EXPECT_EQ(s->records[2].calls, 2);
  EXPECT_EQ(s->records[2].work, 8);
  EXPECT_EQ(s->records[0].calls, 1);
  EXPECT_EQ(s->records[0].work, 10);  // its own 3 and the nested 7
  EXPECT_EQ(s->records[1].calls, 0);
  EXPECT_EQ(pstack_elapsedtop(s), 0);
  pstack_destroy(&s);
  EXPECT_EQ(s, nullptr);
}

TEST(Pstack, MisuseIsAnAssertionFailure)
{
  TestEnv env = make_test_env();
  pstackt *s = pstack_create(env.get(), 2, 1, 0, 0);
  EXPECT_FATAL(pstack_push(s, 2), "Assertion failed");
  pstack_push(s, 1);
  EXPECT_FATAL(pstack_push(s, 0), "Assertion failed");
  pstack_pop(s, 0);
  EXPECT_FATAL(pstack_pop(s, 0), "Assertion failed");
  pstack_destroy(&s);
}

}  // namespace
