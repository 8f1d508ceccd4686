// Hot starts from statuses with fewer basic columns than rows: the engine
// completes the basis with the rows the factorization leaves unpivoted (by
// their one-entry columns where they have one, else their logicals), so
// that the start point it computes is that of a well-conditioned basis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "simng/simcodes.h"
#include "simng/task.h"
#include "simng/task_fixture.h"
#include "zolma.h"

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
    // x0 and, in place of a logical (which the read-out would give as -1,
    // leaving the caller a basis short of a column), the one-entry column
    // of the logical's row.
    std::sort(head.begin(), head.end());
    EXPECT_EQ(head.front(), 0);
    EXPECT_GT(head.back(), 0);
    std::vector<double> start(3);
    ASSERT_EQ(t->get_x(start.data()), SIM_RES_OK);
    for (double v : start) EXPECT_LE(std::fabs(v), 10.0);
    if (eps < 1.0) {
      // Row 1's: x2.
      EXPECT_EQ(head, (std::vector<int32_t>{0, 2}));
      EXPECT_NEAR(start[0], 1.0, 1e-12);
      EXPECT_NEAR(start[2], 1.0 - eps, 1e-12);
    }
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    std::vector<double> xs(3);
    ASSERT_EQ(t->get_x(xs.data()), SIM_RES_OK);
    EXPECT_NEAR(xs[0] + xs[1], 1.0, 1e-9);
    EXPECT_NEAR(eps * xs[0] + xs[2], 1.0, 1e-9);
  }
}

// Through the interface: 17 rows and 22 columns of small integers, solved,
// then a basic column removed, so that the task's statuses name 16 basic
// columns. The hot start by the dual simplex must end at the cold optimum
// with a basis of 17; the completion by a logical left the caller 16.
TEST(TaskShortBasis, AHotStartAfterABasicColumnWentEndsWithAFullBasis)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const int32_t precision : {ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED}) {
    SCOPED_TRACE(precision);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    const std::string path =
        std::string(ZOLMA_TEST_DATA_DIR) + "/simng/hot_removed_basic_column.task.gz";
    ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_PRECISION, precision), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
    ZLMint32t m = 0, n = 0;
    ASSERT_EQ(ZLM_getnumcon(t, &m), 0);
    ASSERT_EQ(ZLM_getnumvar(t, &n), 0);
    const auto basics = [&]() {
      std::vector<ZLMint32t> skc(m), skx(n);
      EXPECT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
      EXPECT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
      return std::count(skc.begin(), skc.end(), ZLM_SK_BAS) +
             std::count(skx.begin(), skx.end(), ZLM_SK_BAS);
    };
    ASSERT_EQ(basics(), m - 1);
    ZLMtask_t cold = nullptr;
    ASSERT_EQ(ZLM_clonetask(t, &cold), 0);
    ASSERT_EQ(ZLM_putintparam(cold, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
    ASSERT_EQ(ZLM_optimize(cold), 0);
    double reference = 0.0, hot = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(cold, ZLM_SOL_BAS, &reference), 0);
    ASSERT_EQ(ZLM_optimize(t), 0);
    int32_t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_BAS, &solsta), 0);
    ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    ASSERT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &hot), 0);
    EXPECT_NEAR(hot, reference, 1e-9 * (1.0 + std::fabs(reference)));
    EXPECT_EQ(basics(), m);
    ZLM_deletetask(&cold);
    ZLM_deletetask(&t);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
