// Affine conic constraint list: growth of its arrays, offsets kept across
// growth, the active mask, weight vectors and the assertions on misuse.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "cpub/fatal_expect.h"
#include "cpub/test_env.h"
#include "math/math_fixture.h"
#include "prslv/afcoco.h"

namespace {

// The environment is declared before the list because members are built in that order: acc needs
// me's handles at creation, and the destructor body frees it while me still exists.
struct List {
  MathEnv me;
  afcocot *acc;
  List(int64_t capacity, int64_t membercap)
      : acc(afcoco_create(me.env(), me.menv(), 100, capacity, membercap))
  {
    sysenv_setprintfunc(me.env(), 0, nullptr, test_env_print);
  }
  ~List() { afcoco_free(&acc); }
};

TEST(Afcoco, ReserveGrowsToDoubleOrToTheRequest)
{
  // The list is full at 10 ACCs. Asking for 3 more doubles it to 20, 15 more exceeds the double
  // and gives 10 + 15 = 25, and 0 changes nothing.
  struct Case {
    int64_t more, capacity;
  } entries[] = {{3, 20}, {15, 25}, {0, 10}};
  for (const Case &c : entries) {
    List l(10, 100);
    std::vector<int64_t> m(10);
    std::iota(m.begin(), m.end(), 0);
    for (int k = 0; k < 10; ++k) afcoco_append(l.acc, AFCOCO_TYPE_QUAD, 9, nullptr, m.data());
    EXPECT_EQ(l.acc->freemembers, 10);
    ASSERT_EQ(afcoco_reserve(l.acc, c.more, 0), 1);
    EXPECT_EQ(l.acc->capacity, c.capacity);
    for (int64_t k = 0; k < 10; ++k) EXPECT_EQ(afcoco_isactive(l.acc, k), 1);
  }
  // With 98 of 100 member slots used, a request for 5 doubles to 200 (102 free). A request for 150
  // is added to the old capacity, not to the used count: 250, with 152 free. A request for 2 just
  // fits, so nothing grows.
  struct Members {
    int64_t more, membercap, free;
  } members[] = {{5, 200, 102}, {150, 250, 152}, {2, 100, 2}};
  for (const Members &c : members) {
    List l(2, 100);
    std::vector<int64_t> m(98);
    std::iota(m.begin(), m.end(), 7);
    afcoco_append(l.acc, AFCOCO_TYPE_QUAD, 98, nullptr, m.data());
    ASSERT_EQ(afcoco_reserve(l.acc, 0, c.more), 1);
    EXPECT_EQ(l.acc->membercap, c.membercap);
    EXPECT_EQ(l.acc->freemembers, c.free);
    EXPECT_EQ(afcoco_getfrows(l.acc, 0)[97], 7 + 97);
  }
}

TEST(Afcoco, EntriesKeepTheirMembersAndWeights)
{
  List l(1, 1);
  const int64_t a[3] = {4, 5, 6}, b[2] = {1, 2};
  const double w[2] = {0.25, 0.75};
  ASSERT_EQ(afcoco_reserve(l.acc, 3, 5), 1);
  afcoco_append(l.acc, AFCOCO_TYPE_PPOW, 3, afcoco_newvec(l.acc, 2, w), a);
  afcoco_append(l.acc, AFCOCO_TYPE_QUAD, 0, nullptr, nullptr);  // allowed for code 6
  afcoco_append(l.acc, AFCOCO_TYPE_RQUAD, 2, nullptr, b);
  // The empty ACC takes no member slots, so the third ACC starts right after the first one's 3
  // members.
  EXPECT_EQ(l.acc->offset[2], 3);
  EXPECT_EQ(afcoco_getfrows(l.acc, 2)[1], 2);
  EXPECT_EQ(l.acc->weights[0]->values[1], 0.75);
  const double w2[2] = {0.5, 0.5};
  afcoco_setvec(l.acc, l.acc->weights[0], w2);
  EXPECT_EQ(l.acc->weights[0]->values[0], 0.5);
  afcoco_deactivate(l.acc, 1);
  EXPECT_EQ(afcoco_isactive(l.acc, 1), 0);
  EXPECT_EQ(afcoco_isactive(l.acc, 2), 1);
  EXPECT_FATAL(afcoco_deactivate(l.acc, 1), "Assertion failed");
  afcoco_activate(l.acc, 1);
  EXPECT_EQ(afcoco_isactive(l.acc, 1), 1);
  EXPECT_EQ(afcoco_isactive(l.acc, 2), 1);
  // Null values give a zero-filled vector. No ACC holds this one, so the test frees it itself.
  afcocovect *zero = afcoco_newvec(l.acc, 3, nullptr);
  EXPECT_EQ(zero->values[2], 0.0);
  afcoco_freevec(l.acc, &zero);
  EXPECT_EQ(zero, nullptr);
}

TEST(Afcoco, AppendsBeyondTheRulesAssert)
{
  const int64_t m[3] = {0, 1, 2};
  {
    // A quadratic ACC may have no members, so here it is the missing capacity that asserts: append
    // does not grow the list.
    List l(0, 0);
    EXPECT_FATAL(afcoco_append(l.acc, AFCOCO_TYPE_QUAD, 0, nullptr, m), "Assertion failed");
  }
  // Room is ample here, so the dimension or the type code causes each assertion.
  List l(4, 10);
  EXPECT_FATAL(afcoco_append(l.acc, AFCOCO_TYPE_RQUAD, 1, nullptr, m), "Assertion failed");
  EXPECT_FATAL(afcoco_append(l.acc, AFCOCO_TYPE_PEXP, 2, nullptr, m), "Assertion failed");
  EXPECT_FATAL(afcoco_append(l.acc, 15, 2, nullptr, m), "Assertion failed");
}

}  // namespace
