// Duplicate columns: the bounds of a merged pair, its split in both
// postsolves, the removal of a dominated column and the ray of a pair whose
// costs improve without limit.
#include <gtest/gtest.h>

#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduction_history.h"

namespace {

// Column x1 = lambda times column x0 (rows c0 with entry 1 and c1 with
// entry 2 in x0), costs 1 and lambda.
Lp parallel_columns(double lambda, int32_t bk0, double l0, double u0, int32_t bk1, double l1,
                    double u1)
{
  Lp lp;
  lp.bkc = {BK_LO, BK_UP};
  lp.blc = {-100.0, -kInf};
  lp.buc = {kInf, 100.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {bk0, bk1};
  lp.blx = {l0, l1};
  lp.bux = {u0, u1};
  lp.cx = {1.0, lambda};
  lp.cols = {{{0, 1.0}, {1, 2.0}}, {{0, lambda}, {1, 2.0 * lambda}}};
  return lp;
}

int32_t merge(PresolveFixture &f, int32_t j, int32_t k, double lambda)
{
  return prslv_mergedupcols(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), j, k, lambda);
}

TEST(PrslvDupCols, MergedBounds)
{
  struct Case {
    const char *name;
    double lambda;
    int32_t bk0;
    double l0, u0;
    int32_t bk1;
    double l1, u1;
    int32_t bk;
    double bl, bu;
  } cases[] = {
      {"two LO, lambda 2", 2.0, BK_LO, 1.0, kInf, BK_LO, 3.0, kInf, BK_LO, 7.0, kInf},
      {"two LO, lambda -2", -2.0, BK_LO, 1.0, kInf, BK_LO, 3.0, kInf, BK_FR, 0.0, 0.0},
      {"LO and RA, lambda -2", -2.0, BK_LO, 1.0, kInf, BK_RA, 3.0, 4.0, BK_LO, -7.0, kInf},
      {"two RA, lambda 2", 2.0, BK_RA, 1.0, 2.0, BK_RA, 0.0, 4.0, BK_RA, 1.0, 10.0},
      {"RA and LO lose the upper side", 0.5, BK_RA, 0.0, 1.0, BK_LO, 2.0, kInf, BK_LO, 1.0, kInf},
  };
  for (const Case &c : cases) {
    PresolveFixture f(parallel_columns(c.lambda, c.bk0, c.l0, c.u0, c.bk1, c.l1, c.u1));
    ASSERT_EQ(merge(f, 0, 1, c.lambda), 0) << c.name;
    EXPECT_EQ(f.lp().bkx[0], c.bk) << c.name;
    if (prslv_haslower(c.bk)) EXPECT_DOUBLE_EQ(f.lp().blx[0], c.bl) << c.name;
    if (prslv_hasupper(c.bk)) EXPECT_DOUBLE_EQ(f.lp().bux[0], c.bu) << c.name;
    EXPECT_EQ(f.lp().bkx[1], BK_FX) << c.name;
    EXPECT_EQ(f.stats().dup_vars, 1);
    f.expect_consistent();
  }
}

// min x0 + 2 x1 + x2, c0: x0 + 2 x1 + x2 >= 2, c1: x0 + 2 x1 - x2 <= 2,
// x0 in [0, u0], x1, x2 in [0, 1]. x1 = 2 x0 as columns and in cost: the
// merged z = x0 + 2 x1 in [0, u0 + 2]. Reduced optimum z = 2, x2 = 0,
// y = (1, 0).
TEST(PrslvDupCols, SplitWithinTheBounds)
{
  struct Case {
    double u0;
    std::vector<double> interior;  // x0, x1 after the interior postsolve
    std::vector<double> basic;     // after the basic one
  } cases[] = {
      // Basic: k at its upper bound keeps j within its bounds (j = 0), as
      // does j at its lower bound; the k-side choice wins that tie.
      {1.0, {1.0, 0.5}, {0.0, 1.0}},
      // Basic: k at either bound keeps j within its bounds; of these equal
      // candidates the upper one wins.
      {4.0, {2.0, 0.0}, {0.0, 1.0}},
  };
  for (const Case &c : cases)
    for (bool basic : {false, true}) {
      Lp original;
      original.bkc = {BK_LO, BK_UP};
      original.blc = {2.0, -kInf};
      original.buc = {kInf, 2.0};
      original.cc = {0.0, 0.0};
      original.bkx = {BK_RA, BK_RA, BK_RA};
      original.blx = {0.0, 0.0, 0.0};
      original.bux = {c.u0, 1.0, 1.0};
      original.cx = {1.0, 2.0, 1.0};
      original.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 2.0}, {1, 2.0}}, {{0, 1.0}, {1, -1.0}}};
      PresolveFixture f(original);
      ASSERT_EQ(merge(f, 0, 1, 2.0), 0);
      f.expect_consistent();
      EXPECT_EQ(f.lp().bkx[0], BK_RA);
      EXPECT_EQ(f.lp().bux[0], c.u0 + 2.0);
      Lp red = reduced(f);
      Solution s = complete(red, {2.0, 0.0, 0.0}, {1.0, 0.0}, basic);
      s.skc[1] = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
      ASSERT_LE(kkt_violation(red, s), 1e-12);
      expect_problem_restored(f, s, basic, original);
      ASSERT_EQ(run_postsolve(f, s, basic), 0);
      EXPECT_LE(kkt_violation(original, s), 1e-12) << c.u0 << " basic " << basic;
      std::vector<double> x01 = {s.xx[0], s.xx[1]};
      EXPECT_EQ(x01, basic ? c.basic : c.interior) << c.u0 << " basic " << basic;
      if (basic) {
        EXPECT_EQ(s.skx[0], ZLM_SK_BAS);
        EXPECT_EQ(s.skx[1], ZLM_SK_UPR);
        EXPECT_EQ(count_basic(s), 2);
      } else {
        EXPECT_EQ(s.skx[1], ZLM_SK_SUPBAS);
      }
    }
}

// x0 in [1, +inf), x1 in (-inf, 2] with equal columns and costs: the merged
// column is free and measured from F = 2 + 1 = 3; k's rows move by -3.
// c0: x0 + x1 in [0, 10], min x0 + x1: reduced optimum z = -3.
TEST(PrslvDupCols, FreeMergeIsSplitAtItsRecordedPoint)
{
  for (bool basic : {false, true}) {
    Lp original;
    original.bkc = {BK_RA};
    original.blc = {0.0};
    original.buc = {10.0};
    original.cc = {0.0};
    original.bkx = {BK_LO, BK_UP};
    original.blx = {1.0, -kInf};
    original.bux = {kInf, 2.0};
    original.cx = {1.0, 1.0};
    original.cols = {{{0, 1.0}}, {{0, 1.0}}};
    PresolveFixture f(original);
    ASSERT_EQ(merge(f, 0, 1, 1.0), 0);
    f.expect_consistent();
    EXPECT_EQ(f.lp().bkx[0], BK_FR);
    EXPECT_EQ(f.lp().blx[1], 3.0);
    EXPECT_EQ(f.lp().blc[0], -3.0);
    EXPECT_EQ(f.lp().buc[0], 7.0);
    Lp red = reduced(f);
    Solution s = complete(red, {-3.0, 3.0}, {1.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_EQ(s.xx, (std::vector<double>{1.0, -1.0}));
    EXPECT_EQ(s.xc[0], 0.0);
    if (basic) {
      EXPECT_EQ(s.skx[0], ZLM_SK_LOW);
      EXPECT_EQ(s.skx[1], ZLM_SK_BAS);
    }
  }
}

// A merged column at one of its bounds sits at the sum of the two columns'
// bounds on that side: both postsolves put both columns exactly onto those
// bounds with the matching statuses, though the split's sum and division
// by lambda miss them by a rounding (0.7 × 1.3 and 3 × 0.7 do not divide
// back exactly).
TEST(PrslvDupCols, MergedColumnAtABoundSplitsOntoBothBounds)
{
  struct Case {
    double lambda, l0, u0, l1, u1;
  } cases[] = {
      {0.3, -1.8, 2.0, 0.7, 3.1},  {0.7, 0.1, 4.1, -0.2, 1.3},  {3.0, -1.8, 0.2, 0.7, 1.1},
      {-1.3, -1.8, 2.0, 0.7, 3.1}, {-0.6, 0.3, 1.7, -1.9, 2.9},
  };
  for (const Case &c : cases)
    for (bool lower : {true, false})
      for (bool basic : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "lambda " << c.lambda << " lower " << lower << " basic " << basic);
        const Lp original = parallel_columns(c.lambda, BK_RA, c.l0, c.u0, BK_RA, c.l1, c.u1);
        PresolveFixture f(original);
        ASSERT_EQ(merge(f, 0, 1, c.lambda), 0);
        Lp red = reduced(f);
        ASSERT_EQ(red.bkx[0], BK_RA);
        Solution s = complete(red, {lower ? red.blx[0] : red.bux[0], 0.0}, {0.0, 0.0}, basic);
        ASSERT_EQ(s.skx[0], lower ? ZLM_SK_LOW : ZLM_SK_UPR);
        ASSERT_EQ(run_postsolve(f, s, basic), 0);
        const bool klower = lower == (c.lambda > 0.0);
        EXPECT_EQ(s.xx[0], lower ? c.l0 : c.u0);
        EXPECT_EQ(s.xx[1], klower ? c.l1 : c.u1);
        EXPECT_EQ(s.skx[0], lower ? ZLM_SK_LOW : ZLM_SK_UPR);
        EXPECT_EQ(s.skx[1], klower ? ZLM_SK_LOW : ZLM_SK_UPR);
      }
}

// A dominated column goes to a bound through the column fixing, and a basic
// status it had passes to its partner in the kept solution.
TEST(PrslvDupCols, DominatedColumnIsFixed)
{
  PresolveFixture f(parallel_columns(2.0, BK_RA, 0.0, 4.0, BK_RA, 1.0, 3.0));
  f.settings().update_primal = 1;
  f.kept().skx[0] = ZLM_SK_LOW;
  f.kept().skx[1] = ZLM_SK_BAS;
  ASSERT_EQ(prslv_fixdupcol(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 1, 2.0, 0),
            0);
  EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{FIXCOLUPPER});
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  EXPECT_EQ(f.lp().blx[1], 3.0);
  EXPECT_EQ(f.kept().skx, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_FIX}));
  f.expect_consistent();
}

// c0: x0 + x1 in [0, 10], x0 >= 0 with cost 1, x1 <= 0 with cost 3: the
// ray x0 = 1, x1 = -1 keeps the row and lowers the cost by 2.
TEST(PrslvDupCols, CheaperDirectionIsARay)
{
  Lp lp;
  lp.bkc = {BK_RA};
  lp.blc = {0.0};
  lp.buc = {10.0};
  lp.cc = {0.0};
  lp.bkx = {BK_LO, BK_UP};
  lp.blx = {0.0, -kInf};
  lp.bux = {kInf, 0.0};
  lp.cx = {1.0, 3.0};
  lp.cols = {{{0, 1.0}}, {{0, 1.0}}};
  PresolveFixture f(lp);
  Solution basic(1, 2);
  bind_basic(&f.sol(), &basic);
  std::vector<int32_t> rows = f.colrows(0);
  std::vector<double> vals = f.colvals(0);
  ASSERT_EQ(prslv_dupcolsinfeas(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 1, 1,
                                rows.data(), vals.data(), 1.0, 1.0),
            0);
  EXPECT_EQ(f.stats().status, ZLM_PRO_STA_DUAL_INFEAS);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_EQ(f.sol().itrsolsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  for (const Solution *s : {&f.kept(), &basic}) {
    double value = 0.0;
    EXPECT_LE(ray_violation(lp, *s, &value), 1e-12);
    EXPECT_DOUBLE_EQ(value, -2.0);
  }
  // In the basic part one column enters the basis and the row leaves it.
  EXPECT_EQ(basic.skx, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_SUPBAS}));
  EXPECT_EQ(basic.skc[0], ZLM_SK_LOW);
}

}  // namespace
