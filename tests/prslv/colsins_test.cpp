// Singleton columns of one constraint: the reductions the pass must make on
// small constraints, and random problems whose outcome must agree with the
// problem and recover through postsolve.
#include <gtest/gtest.h>

#include "prslv/prslv_colsins.h"
#include "random_lp.h"
#include "reduce_check.h"
#include "zolma.h"

namespace {

int32_t colsins(PresolveFixture &f, int32_t i)
{
  return prslv_check_row_colsins(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(),
                                 i, nullptr);
}

// Row r0 (key bkc, cc) holds singleton columns x1 (a1, cost c1, key bk1)
// and x2 (1, cost 2, [0, inf)) and x0, which r1: x0 <= 5 also holds.
Lp row_with_singletons(int32_t bkc, double lo, double up, double cc, double a1, double c1,
                       int32_t bk1)
{
  Lp lp;
  lp.bkc = {bkc, BK_UP};
  lp.blc = {lo, -kInf};
  lp.buc = {up, 5.0};
  lp.cc = {cc, 0.0};
  lp.bkx = {BK_RA, bk1, BK_LO};
  lp.blx = {0.0, bk1 == BK_FR || bk1 == BK_UP ? -kInf : 0.0, 0.0};
  lp.bux = {4.0, bk1 == BK_UP ? 0.0 : kInf, kInf};
  lp.cx = {1.0, c1, 2.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, a1}}, {{0, 1.0}}};
  return lp;
}

TEST(PrslvColsins, DominatedSingletonsFixedAtZero)
{
  // x0 + x1 + x2 <= 3 with costs 1 and 2: both singletons give y <= their
  // ratio, weaker than y <= 0 from the row, and go to their lower bound.
  Lp lp = row_with_singletons(BK_UP, -kInf, 3.0, 0.0, 1.0, 1.0, BK_LO);
  PresolveFixture f(lp);
  ASSERT_EQ(colsins(f, 0), 0);
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  EXPECT_EQ(f.lp().bkx[2], BK_FX);
  expect_recovers(f, lp, true, "dominated singletons");
}

TEST(PrslvColsins, FreeSingletonFixesItsRowAndLeaves)
{
  // x1 free, a = 2, cost 4 in x0 + 2 x1 + x2 >= 1: y = 2, the row becomes
  // an equality at 1 and x1 is substituted out.
  Lp lp = row_with_singletons(BK_LO, 1.0, kInf, 0.0, 2.0, 4.0, BK_FR);
  PresolveFixture f(lp);
  ASSERT_EQ(colsins(f, 0), 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_EQ(f.lp().bkc[0], BK_FR);
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  expect_recovers(f, lp, false, "free singleton");
}

TEST(PrslvColsins, FreeSingletonBelowTheRowDualIsInfeasible)
{
  // Cost ratio -1 < -cc = 0 in a BK_LO row: the ray raises the row.
  Lp lp = row_with_singletons(BK_LO, 1.0, kInf, 0.0, 1.0, -1.0, BK_FR);
  PresolveFixture f(lp);
  ASSERT_EQ(colsins(f, 0), 0);
  ASSERT_EQ(f.stats().status, ZLM_PRO_STA_DUAL_INFEAS);
  expect_outcome(f, lp, "free singleton, dual infeasible");
}

TEST(PrslvColsins, MergedIntoTheConstraint)
{
  // x1 with cost -cc * a merges into the row's activity.
  Lp lp = row_with_singletons(BK_RA, 1.0, 3.0, 1.0, 2.0, -2.0, BK_RA);
  lp.bux[1] = 1.0;
  PresolveFixture f(lp);
  ASSERT_EQ(colsins(f, 0), 0);
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  expect_recovers(f, lp, false, "merged into the constraint");
}

TEST(PrslvColsins, RowOfSingletonsSolved)
{
  Lp lp = row_with_singletons(BK_LO, 1.0, kInf, 0.0, 1.0, 3.0, BK_LO);
  lp.cols[0] = {{0, 1.0}};
  lp.bkc[1] = BK_FR;
  lp.blc[1] = -kInf;
  lp.buc[1] = kInf;
  PresolveFixture f(lp);
  ASSERT_EQ(colsins(f, 0), 0);
  EXPECT_EQ(f.lp().bkc[0], BK_FR);
  expect_recovers(f, lp, false, "row of singletons");
}

TEST(PrslvColsins, EqualityDoubletonLosesItsSingleton)
{
  // x0 + 2 x1 = 4 with x1 in [0, 1] a singleton; x0 in [0, 10] also in
  // x0 + x2 <= 10.
  Lp lp;
  lp.bkc = {BK_FX, BK_UP};
  lp.blc = {4.0, -kInf};
  lp.buc = {4.0, 10.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_LO};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {10.0, 1.0, kInf};
  lp.cx = {1.0, 0.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 2.0}}, {{1, 1.0}}};
  PresolveFixture f(lp);
  ASSERT_EQ(colsins(f, 0), 0);
  EXPECT_EQ(f.lp().bkc[0], BK_FR);
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  expect_recovers(f, lp, false, "equality doubleton");
}

TEST(PrslvColsins, RandomProblemsRecover)
{
  int32_t solved = 0, decided = 0;
  int64_t reductions = 0;
  for (uint32_t seed = 1000; seed < 1600; ++seed) {
    Lp lp = random_lp(seed, 3, 5);
    PresolveFixture f(lp);
    std::string label = "seed " + std::to_string(seed);
    for (int32_t i = 0; i < lp.m() && f.stats().status == 0; ++i)
      if (f.lp().bkc[i] != BK_FR) ASSERT_EQ(colsins(f, i), 0) << label;
    reductions += f.p()->stk_num;
    decided += f.stats().status != 0;
    solved += expect_outcome(f, lp, label);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(solved, 50);
  // The pass must have had work to do.
  EXPECT_GT(reductions, 100);
  EXPECT_GT(decided, 10);
}

}  // namespace
