// Column merged into its constraint: the row bounds that absorb the
// column's range, the freed row, and histories postsolved by both drivers
// back to an optimum of the problem as handed in.
#include <gtest/gtest.h>

#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduction_history.h"

namespace {

// c0: x0 + b x1 in the given bounds with cost 1 on its activity; x0 in
// [0, 10] with cost 1, x1 (in c0 only) with cost -b, so that b x1 only
// shifts the activity of c0.
Lp merged_column(double b, int32_t bk, double bl, double bu, int32_t bk1, double l1, double u1)
{
  Lp lp;
  lp.bkc = {bk};
  lp.blc = {bl};
  lp.buc = {bu};
  lp.cc = {1.0};
  lp.bkx = {BK_RA, bk1};
  lp.blx = {0.0, l1};
  lp.bux = {10.0, u1};
  lp.cx = {1.0, -b};
  lp.cols = {{{0, 1.0}}, {{0, b}}};
  return lp;
}

int32_t merge(PresolveFixture &f, double b)
{
  std::vector<int32_t> cols = f.rowcols(0), rows = f.colrows(1);
  std::vector<double> rvals = f.rowvals(0), cvals = f.colvals(1);
  return prslv_mergeconvardup(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                              &f.work(), 0, 1, b, static_cast<int32_t>(cols.size()), cols.data(),
                              rvals.data(), static_cast<int32_t>(rows.size()), rows.data(),
                              cvals.data());
}

TEST(PrslvConVarDup, RowBoundsAbsorbTheColumn)
{
  struct Case {
    const char *name;
    double b;
    int32_t bk;
    double bl, bu;
    int32_t bk1;
    double l1, u1;
    int32_t newbk;
    double newbl, newbu;
  } cases[] = {
      {"lower 3, x1 in [0, 2]", 1.0, BK_LO, 3.0, kInf, BK_RA, 0.0, 2.0, BK_LO, 1.0, kInf},
      {"x1 without upper bound frees the row", 1.0, BK_LO, 3.0, kInf, BK_LO, 0.0, kInf, BK_FR,
       -kInf, kInf},
      {"b < 0 takes the other bounds of x1", -1.0, BK_UP, -kInf, 5.0, BK_RA, 0.0, 2.0, BK_UP,
       -kInf, 7.0},
      {"range", 2.0, BK_RA, 2.0, 8.0, BK_RA, 0.0, 1.0, BK_RA, 0.0, 8.0},
      {"equality separated by the range of x1", 1.0, BK_FX, 4.0, 4.0, BK_RA, 0.0, 1.0, BK_RA, 3.0,
       4.0},
      {"equality, x1 free below", 1.0, BK_FX, 4.0, 4.0, BK_UP, -kInf, 1.0, BK_LO, 3.0, kInf},
  };
  for (const Case &c : cases) {
    PresolveFixture f(merged_column(c.b, c.bk, c.bl, c.bu, c.bk1, c.l1, c.u1));
    ASSERT_EQ(merge(f, c.b), 0) << c.name;
    EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{DUPLICATECONVAR});
    EXPECT_EQ(f.lp().bkc[0], c.newbk) << c.name;
    if (prslv_haslower(c.newbk)) EXPECT_EQ(f.lp().blc[0], c.newbl) << c.name;
    if (prslv_hasupper(c.newbk)) EXPECT_EQ(f.lp().buc[0], c.newbu) << c.name;
    EXPECT_EQ(f.lp().bkx[1], BK_FX) << c.name;
    if (c.newbk == BK_FR) {
      // The row's cost moved onto x0.
      EXPECT_EQ(f.lp().cx[0], 2.0) << c.name;
    }
    f.expect_consistent();
  }
}

struct History {
  const char *name;
  Lp lp;
  std::vector<double> x;  // reduced optimum
  std::vector<double> y;
  std::vector<double> xorig;
  int32_t skx1;
};

// min 2 x0 in effect (x0 + x1's shift cancels in the cost):
//  - c0: x0 + x1 >= 3, x1 in [0, 2]: x0 = 1, x1 = 2 at its upper bound;
//  - the same with x1 >= 0 only: the row is freed, x0 = 0 and x1 = 3 puts
//    the row on its bound;
//  - c0: x0 + x1 = 4, x1 in [0, 1]: the equality becomes [3, 4].
TEST(PrslvConVarDup, HistoryRecoversTheOptimum)
{
  std::vector<History> cases = {
      {"kept row", merged_column(1.0, BK_LO, 3.0, kInf, BK_RA, 0.0, 2.0), {1.0, 0.0}, {1.0},
       {1.0, 2.0}, ZLM_SK_UPR},
      {"freed row", merged_column(1.0, BK_LO, 3.0, kInf, BK_LO, 0.0, kInf), {0.0, 0.0}, {0.0},
       {0.0, 3.0}, -1},
      {"equality", merged_column(1.0, BK_FX, 4.0, 4.0, BK_RA, 0.0, 1.0), {3.0, 0.0}, {1.0},
       {3.0, 1.0}, ZLM_SK_UPR},
  };
  for (const History &c : cases)
    for (bool basic : {false, true}) {
      PresolveFixture f(c.lp);
      ASSERT_EQ(merge(f, 1.0), 0) << c.name;
      Lp red = reduced(f);
      Solution s = complete(red, c.x, c.y, basic);
      ASSERT_LE(kkt_violation(red, s), 1e-12) << c.name;
      expect_problem_restored(f, s, basic, c.lp);
      ASSERT_EQ(run_postsolve(f, s, basic), 0);
      EXPECT_LE(kkt_violation(c.lp, s), 1e-12) << c.name << " basic " << basic;
      EXPECT_EQ(s.xx, c.xorig) << c.name;
      int32_t want = c.skx1 >= 0 ? c.skx1 : basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
      EXPECT_EQ(s.skx[1], want) << c.name;
      if (basic) EXPECT_EQ(count_basic(s), 1) << c.name;
    }
}

}  // namespace
