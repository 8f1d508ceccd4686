// Dominated columns of the bound improvement stage when the dual bounds show
// the sign of a reduced cost only up to the tolerance: the column may be held
// at a bound only when the wrong sign it may still have, times the room it
// has beyond that bound, costs no more than the tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "presolved_file.h"
#include "prslv/prslv_improve.h"
#include "reduce_check.h"
#include "zolma.h"

namespace {

// x0 in [0, width] of cost 5e-7, half the stage's tolerance, with two boxed
// columns x1, x2 in [-1, 1] of cost 0 in the rows x0 + x1 + x2 >= 0 and
// x0 - x1 + x2 >= -1. The rows' keys give y >= 0, so the largest reduced
// cost of x0 is +5e-7: x0 = 0 is optimal, and x0 = width costs 5e-7 width.
Lp wide_column(double width)
{
  Lp lp;
  lp.bkc = {BK_LO, BK_LO};
  lp.blc = {0.0, -1.0};
  lp.buc = {kInf, kInf};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA};
  lp.blx = {0.0, -1.0, -1.0};
  lp.bux = {width, 1.0, 1.0};
  lp.cx = {5e-7, 0.0, 0.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, -1.0}}, {{0, 1.0}, {1, 1.0}}};
  return lp;
}

int32_t improve(PresolveFixture &f)
{
  return prslv_improve_bounds(&f.settings(), 0, f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(),
                              nullptr);
}

TEST(PrslvDominated, NearTieOfAWideColumnKeepsTheOptimum)
{
  // Width 100: the near tie may not fix x0 at its upper bound (5e-5 lost).
  // Width 1: fixing at either bound costs at most 5e-7, within the
  // tolerance, and x0 is fixed.
  for (double width : {100.0, 1.0}) {
    Lp lp = wide_column(width);
    PresolveFixture f(lp);
    ASSERT_EQ(improve(f), 0);
    ASSERT_EQ(f.stats().status, 0);
    EXPECT_EQ(f.lp().bkx[0], BK_FX) << width;
    expect_recovers(f, lp, true, "width " + std::to_string(width), width > 1.0 ? 1e-9 : 1e-6);
  }
}

// An LP of 41 rows and 48 columns with the basic solution of a run before it
// (a hot start). A boxed singleton column of width 1.2e8, coefficient
// 3.4911e-6 in an equality whose dual is at least -3806.07 by another
// column's dual constraint, has a largest reduced cost of +2.9e-9 over the
// dual bounds, under the tolerance 1e-8; held at its upper bound, it took
// 0.36 off the optimum of the presolved problem (-16449.456 for
// -16449.816), whose answer the simplex then had to give up.
TEST(PrslvDominated, NearTieOfAWideColumnIsNotFixed)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/prslv/hotstart_dominated_tie.task.gz";
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  std::string log;
  ASSERT_EQ(
      ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &log,
                               [](void *h, const char *s) { *static_cast<std::string *>(h) += s; }),
      0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 10), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  ZLMint32t sta = 0;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &sta), 0);
  EXPECT_EQ(sta, ZLM_SOL_STA_OPTIMAL);
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_BAS, &obj), 0);
  EXPECT_NEAR(obj, -16449.8162299, 1e-5 * 16449.8);
  // The presolved problem itself has the optimum of the task.
  EXPECT_EQ(log.find("The optimum of the presolved problem does not hold"), std::string::npos)
      << log;
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

// x1 in [0, 1.66e8] of cost 5.9e-9, the only column beside the slack in row
// r19 (x1 entry 1.65e-7, r19 >= 1.75). The row's dual bounds and the pair
// (x1, slack) leave the reduced cost of x1 at +5.9e-9, under the tolerance
// 1e-8, and both the dominated-column test of the row's singletons and the
// duplicate pair held x1 at its upper bound: 0.84 above the optimum
// -512.883779034014 (exact arithmetic), reported OPTIMAL by every optimizer.
TEST(PrslvDominated, TinyCostOfAWideSingletonKeepsTheOptimum)
{
  for (const prslvtest::Setting &run : prslvtest::kEachOptimizer) {
    SCOPED_TRACE(run.name);
    zolmatest::Check k;
    ASSERT_NO_FATAL_FAILURE(prslvtest::expectpresolvedoptimum(
        run, "lp/dominated_small_cost_wide_column_4658.mps.gz", -512.883779034014, &k));
  }
}

}  // namespace
