// Duplicate constraints: groups of proportional rows merged, dropped or
// proved infeasible, singleton columns of a member substituted or relaxed,
// and random problems with planted proportional rows.
#include <gtest/gtest.h>

#include "prslv/prslv_dupcon.h"
#include "random_lp.h"
#include "reduce_check.h"
#include "zolma.h"

namespace {

int32_t dupcon(PresolveFixture &f)
{
  return prslv_dupcon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), nullptr);
}

// Rows r0: x + y (key 0) and r1: 2x + 2y (key 1) over x, y >= 0, costs
// cx (max x by default).
Lp two_rows(int32_t bk0, double l0, double u0, int32_t bk1, double l1, double u1)
{
  Lp lp;
  lp.bkc = {bk0, bk1};
  lp.blc = {l0, l1};
  lp.buc = {u0, u1};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_LO, BK_LO};
  lp.blx = {0.0, 0.0};
  lp.bux = {kInf, kInf};
  lp.cx = {-1.0, 0.0};
  lp.cols = {{{0, 1.0}, {1, 2.0}}, {{0, 1.0}, {1, 2.0}}};
  return lp;
}

TEST(PrslvDupCon, ProvidersMerged)
{
  Lp lp = two_rows(BK_UP, -kInf, 4.0, BK_LO, 2.0, kInf);
  PresolveFixture f(lp);
  ASSERT_EQ(dupcon(f), 0);
  EXPECT_EQ(f.stats().dup_cons, 1);
  EXPECT_EQ(f.lp().bkc[0], BK_FR);
  EXPECT_EQ(f.lp().bkc[1], BK_RA);
  EXPECT_DOUBLE_EQ(f.lp().blc[1], 2.0);
  EXPECT_DOUBLE_EQ(f.lp().buc[1], 8.0);
  expect_recovers(f, lp, true, "merged");
}

TEST(PrslvDupCon, CrossingBoundsAreInfeasible)
{
  Lp lp = two_rows(BK_UP, -kInf, 1.0, BK_LO, 6.0, kInf);
  PresolveFixture f(lp);
  ASSERT_EQ(dupcon(f), 0);
  ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
  expect_outcome(f, lp, "crossing");
}

TEST(PrslvDupCon, RelativeGapIsAPerturbation)
{
  // 1e6 + 2e-5 against 1e6: above both tolerances, below 1e-10 of the mean.
  Lp lp = two_rows(BK_LO, 1e6 + 2e-5, kInf, BK_UP, -kInf, 2e6);
  PresolveFixture f(lp);
  ASSERT_EQ(dupcon(f), 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_EQ(f.stats().primal_perturbations, 1);
}

TEST(PrslvDupCon, MemberWithASingletonColumn)
{
  // r0: x + y + s = 5 with s in [0, 1]; r1: x + y <= 6. r1 is implied.
  Lp lp;
  lp.bkc = {BK_FX, BK_UP};
  lp.blc = {5.0, -kInf};
  lp.buc = {5.0, 6.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_LO, BK_LO, BK_RA};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {kInf, kInf, 1.0};
  lp.cx = {-1.0, 1.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{0, 1.0}}};
  PresolveFixture f(lp);
  ASSERT_EQ(dupcon(f), 0);
  EXPECT_EQ(f.lp().bkc[1], BK_FR);
  expect_recovers(f, lp, false, "singleton member");
}

TEST(PrslvDupCon, RandomProblemsWithProportionalRows)
{
  int32_t solved = 0;
  int64_t reductions = 0;
  for (uint32_t seed = 2000; seed < 2400; ++seed) {
    Lp lp = random_lp(seed, 3, 4);
    // Row 3 = k row 0 over every column, with its own key and bounds.
    double k = (seed % 3 == 0) ? -2.0 : (seed % 3 == 1 ? 1.0 : 3.0);
    const int32_t keys[] = {BK_LO, BK_UP, BK_FX, BK_RA};
    int32_t bk = keys[seed % 4];
    double l = static_cast<double>(seed % 5) - 2.0, u = l + static_cast<double>(seed % 3);
    lp.bkc.push_back(bk);
    lp.blc.push_back(prslv_haslower(bk) ? l : -kInf);
    lp.buc.push_back(bk == BK_FX ? l : prslv_hasupper(bk) ? u : kInf);
    lp.cc.push_back(0.0);
    for (auto &col : lp.cols) {
      double v = 0.0;
      for (const auto &e : col)
        if (e.first == 0) v = e.second;
      if (v != 0.0) col.emplace_back(3, k * v);
    }
    PresolveFixture f(lp);
    std::string label = "seed " + std::to_string(seed);
    ASSERT_EQ(dupcon(f), 0) << label;
    reductions += f.p()->stk_num;
    solved += expect_outcome(f, lp, label);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(solved, 30);
  EXPECT_GT(reductions, 50);
}

}  // namespace
