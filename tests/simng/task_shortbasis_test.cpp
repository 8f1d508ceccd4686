// Hot starts from statuses with fewer basic columns than rows: the engine
// completes the basis with logicals the factorization chooses, so that the
// start point it computes is that of a well-conditioned basis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "simng/simcodes.h"
#include "simng/task.h"
#include "simng/task_fixture.h"

namespace {

using simtask_test::Env;
using simtask_test::TaskPtr;

int32_t solve(simtask &t)
{
  int32_t reason = -1;
  EXPECT_EQ(t.optimize(&reason), SIM_RES_OK);
  int32_t solsta = -1;
  EXPECT_EQ(t.get_solsta(&solsta), SIM_RES_OK);
  return solsta;
}

// min x0 + x1 subject to x0 + x1 = 1 and eps·x0 + x2 = 1, all in [0, 10]:
// one basic column handed for two rows. The logical of row 0 beside x0
// would make a basis of determinant eps, whose point puts x0 at 1/eps; the
// logical of row 1 gives x0 = 1 and x2 = 1 − eps.
void load(simtask &t, double eps)
{
  ASSERT_EQ(t.new_problem(2, 3, 0, 4), SIM_RES_OK);
  const double b[2] = {1.0, 1.0};
  ASSERT_EQ(t.append_cons(2, b), SIM_RES_OK);
  const int32_t both[2] = {0, 1}, r0 = 0, r1 = 1;
  const double x0[2] = {1.0, eps}, one = 1.0;
  ASSERT_EQ(t.append_var(1.0, 2, both, x0, 1, 0.0, 1, 10.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.append_var(1.0, 1, &r0, &one, 1, 0.0, 1, 10.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.append_var(0.0, 1, &r1, &one, 1, 0.0, 1, 10.0, 0, 0, 1), SIM_RES_OK);
}

TEST(TaskShortBasis, TheCompletionKeepsTheStartPointOfAWellConditionedBasis)
{
  // eps from just above the factor's absolute pivot tolerance to 1: a
  // completion by the first logical not yet basic factors every one of
  // them without a repair.
  for (const double eps : {1e-9, 1e-6, 1e-3, 1.0}) {
    SCOPED_TRACE(eps);
    Env env;
    TaskPtr t(env.sys);
    load(*t, eps);
    const uint8_t sta[3] = {SIM_BS, SIM_LL, SIM_LL};
    const std::vector<double> x = {1.0, 0.0, 0.0};
    ASSERT_EQ(t->load_hotstart(sta, x.data(), nullptr, nullptr), SIM_RES_OK);
    std::vector<int32_t> head(2);
    ASSERT_EQ(t->get_basis(head.data()), SIM_RES_OK);
    // x0 and a logical (which the read-out gives as -1).
    std::sort(head.begin(), head.end());
    EXPECT_EQ(head, (std::vector<int32_t>{-1, 0}));
    std::vector<double> start(3);
    ASSERT_EQ(t->get_x(start.data()), SIM_RES_OK);
    for (double v : start) EXPECT_LE(std::fabs(v), 10.0);
    if (eps < 1.0) {
      // The logical of row 1 completes the basis.
      EXPECT_NEAR(start[0], 1.0, 1e-12);
      EXPECT_NEAR(start[2], 0.0, 1e-12);
    }
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    std::vector<double> xs(3);
    ASSERT_EQ(t->get_x(xs.data()), SIM_RES_OK);
    EXPECT_NEAR(xs[0] + xs[1], 1.0, 1e-9);
    EXPECT_NEAR(eps * xs[0] + xs[2], 1.0, 1e-9);
  }
}

}  // namespace
