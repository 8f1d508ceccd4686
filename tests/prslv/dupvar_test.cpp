// Duplicate variables: parallel columns merged, dearer members fixed,
// unbounded pairs certified dual infeasible, opposite zero pairs, the
// row-local form for singleton columns, and recovery through postsolve.
#include <gtest/gtest.h>

#include "prslv/prslv_dupvar.h"
#include "reduce_check.h"
#include "zolma.h"

namespace {

// x0 = (1, 2) and x1 = (2, 4) over r0: ... >= 1 and r1: ... <= 10, a third
// column x2 = (1, -1) keeping the rows apart.
Lp parallel_lp(double c0, int32_t bk0, double l0, double u0, double c1, int32_t bk1, double l1,
               double u1)
{
  Lp lp;
  lp.bkc = {BK_LO, BK_UP};
  lp.blc = {1.0, -kInf};
  lp.buc = {kInf, 10.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {bk0, bk1, BK_RA};
  lp.blx = {l0, l1, 0.0};
  lp.bux = {u0, u1, 1.0};
  lp.cx = {c0, c1, 1.0};
  lp.cols = {{{0, 1.0}, {1, 2.0}}, {{0, 2.0}, {1, 4.0}}, {{0, 1.0}, {1, -1.0}}};
  return lp;
}

int32_t dupvar(PresolveFixture &f, int32_t *nheads = nullptr, int32_t *heads = nullptr,
               int32_t *next = nullptr)
{
  return prslv_dupvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), nheads,
                      heads, next, nullptr);
}

TEST(PrslvDupVar, GroupsByCostRatio)
{
  struct Case {
    const char *name;
    double c1;
    int32_t dup_vars;
    bool x1fixed;
  } cases[] = {
      {"equal ratios merge", 2.0, 1, false},
      {"dearer member goes to its lower bound", 3.0, 0, true},
  };
  for (const Case &c : cases) {
    Lp lp = parallel_lp(1.0, BK_LO, 0.0, kInf, c.c1, BK_LO, 0.0, kInf);
    PresolveFixture f(lp);
    ASSERT_EQ(dupvar(f), 0) << c.name;
    EXPECT_EQ(f.stats().status, 0);
    EXPECT_EQ(f.stats().dup_vars, c.dup_vars) << c.name;
    // One member leaves; with unequal ratios it is the dearer x1.
    EXPECT_EQ((f.lp().bkx[0] == BK_FX) + (f.lp().bkx[1] == BK_FX), 1) << c.name;
    if (c.x1fixed) EXPECT_EQ(f.lp().bkx[1], BK_FX) << c.name;
    expect_recovers(f, lp, true, c.name);
  }
}

TEST(PrslvDupVar, CheapUpAgainstDearDownIsDualInfeasible)
{
  // x0 in [0, inf) ratio 1 grows, x1 in (-inf, 0] ratio 1.5 falls.
  Lp lp = parallel_lp(1.0, BK_LO, 0.0, kInf, 3.0, BK_UP, -kInf, 0.0);
  PresolveFixture f(lp);
  ASSERT_EQ(dupvar(f), 0);
  ASSERT_EQ(f.stats().status, ZLM_PRO_STA_DUAL_INFEAS);
  const Solution &s = f.kept();
  // The ray keeps the columns' combination: x0 + 2 x1 = 0 with x0 > 0.
  EXPECT_GT(s.xx[0], 0.0);
  EXPECT_NEAR(s.xx[0] + 2.0 * s.xx[1], 0.0, 1e-12);
  EXPECT_LT(s.xx[0] + 3.0 * s.xx[1], 0.0);
}

TEST(PrslvDupVar, FreeMemberStopsTheSweep)
{
  // x1 free with ratio 2 and x0 in [0, inf) with ratio 1: nothing is
  // decided.
  Lp lp = parallel_lp(1.0, BK_LO, 0.0, kInf, 4.0, BK_FR, -kInf, kInf);
  PresolveFixture f(lp);
  ASSERT_EQ(dupvar(f), 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_NE(f.lp().bkx[0], BK_FX);
  EXPECT_NE(f.lp().bkx[1], BK_FX);
}

TEST(PrslvDupVar, GroupsHandedBack)
{
  // Ratios 1 and 1.5 with bounded members: nothing to reduce, the group is
  // returned.
  Lp lp = parallel_lp(1.0, BK_RA, 0.0, 3.0, 3.0, BK_RA, 0.0, 3.0);
  PresolveFixture f(lp);
  int32_t nheads = 0;
  std::vector<int32_t> heads(3), next(3);
  ASSERT_EQ(dupvar(f, &nheads, heads.data(), next.data()), 0);
  ASSERT_EQ(nheads, 1);
  int32_t h = heads[0];
  EXPECT_TRUE(h == 0 || h == 1);
  EXPECT_EQ(next[h], 1 - h);
  EXPECT_EQ(next[1 - h], 3);
}

TEST(PrslvDupVar, OppositeZeroPair)
{
  // x and z >= 0 with x - z in r0 and r1 and a two-entry row x - z <= 0.
  Lp lp;
  lp.bkc = {BK_LO, BK_UP, BK_UP};
  lp.blc = {-3.0, -kInf, -kInf};
  lp.buc = {kInf, 5.0, 0.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_LO, BK_LO, BK_RA};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {kInf, kInf, 1.0};
  lp.cx = {1.0, -1.0, -1.0};
  lp.cols = {
      {{0, 1.0}, {1, 1.0}, {2, 1.0}}, {{0, -1.0}, {1, -1.0}, {2, -1.0}}, {{0, 1.0}, {1, 2.0}}};
  PresolveFixture f(lp);
  ASSERT_EQ(dupvar(f), 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_TRUE(f.lp().bkx[0] == BK_FX || f.lp().bkx[1] == BK_FX);
  expect_recovers(f, lp, true, "zero pair");
}

// Singleton columns x0, x1, x2 of r0: x0 + 2 x1 + x2 + x3 = 4, x3 also in
// r1; keys and costs per case.
Lp singleton_row(int32_t bk0, double c0, int32_t bk1, double c1)
{
  Lp lp;
  lp.bkc = {BK_FX, BK_UP};
  lp.blc = {4.0, -kInf};
  lp.buc = {4.0, 3.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {bk0, bk1, BK_RA, BK_RA};
  lp.blx = {bk0 == BK_FR ? -kInf : 0.0, bk1 == BK_FR ? -kInf : 0.0, 0.0, 0.0};
  lp.bux = {bk0 == BK_RA ? 2.0 : kInf, bk1 == BK_RA ? 2.0 : kInf, 1.0, 2.0};
  lp.cx = {c0, c1, 5.0, 1.0};
  lp.cols = {{{0, 1.0}}, {{0, 2.0}}, {{0, 1.0}}, {{0, 1.0}, {1, 1.0}}};
  return lp;
}

TEST(PrslvDupVar, RowLocalForm)
{
  struct Case {
    const char *name;
    int32_t bk0;
    double c0;
    int32_t bk1;
    double c1;
    int32_t merges;
    int32_t nfixed;
  } cases[] = {
      {"equal ratios merge", BK_RA, 1.0, BK_RA, 2.0, 1, 0},
      // x0 free with ratio 1 and x1 with ratio 1: not merged; x1 has
      // g = 0 against x0 and goes to its lower bound; so does x2.
      {"free member dominates", BK_FR, 1.0, BK_LO, 2.0, 0, 2},
  };
  for (const Case &c : cases) {
    Lp lp = singleton_row(c.bk0, c.c0, c.bk1, c.c1);
    PresolveFixture f(lp);
    std::vector<int32_t> list = {0, 1, 2};
    std::vector<double> vals = {1.0, 2.0, 1.0, 0.0};
    int32_t nfixed = -1;
    ASSERT_EQ(prslv_dupvar_rowsin(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 3,
                                  list.data(), vals.data(), &nfixed, nullptr),
              0)
        << c.name;
    EXPECT_EQ(f.stats().dup_vars, c.merges) << c.name;
    EXPECT_EQ(nfixed, c.nfixed) << c.name;
    expect_recovers(f, lp, false, c.name);
  }
}

TEST(PrslvDupVar, PartialPassOverListedColumns)
{
  Lp lp = parallel_lp(1.0, BK_LO, 0.0, kInf, 2.0, BK_LO, 0.0, kInf);
  {
    PresolveFixture f(lp);
    std::vector<int32_t> list = {0, 2};
    ASSERT_EQ(prslv_dupvar_partial(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 2,
                                   list.data(), nullptr),
              0);
    EXPECT_EQ(f.stats().dup_vars, 0);
  }
  PresolveFixture f(lp);
  std::vector<int32_t> list = {0, 1, 2};
  ASSERT_EQ(prslv_dupvar_partial(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 3,
                                 list.data(), nullptr),
            0);
  EXPECT_EQ(f.stats().dup_vars, 1);
  expect_recovers(f, lp, true, "partial");
}

}  // namespace
