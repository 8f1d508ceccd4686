// Free column substitution: an equality row takes its column out of the
// problem, an inequality row hands its key, bounds and cost to the column;
// histories postsolved by both drivers (the reduced matrix written as the
// caller would, with the fill-in), the keep-dual refusal, the kept solution.
#include <gtest/gtest.h>

#include "cpub/fatal_expect.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduction_history.h"

namespace {

int32_t substitute(PresolveFixture &f, int32_t i, int32_t j, int32_t *refused)
{
  std::vector<int32_t> cols = f.rowcols(i), rows = f.colrows(j);
  std::vector<double> rvals = f.rowvals(i), cvals = f.colvals(j);
  return prslv_substfreecol(&f.settings(), f.p(), &f.sol(), &f.stats(), f.work().conz,
                            f.work().varnz, i, j, static_cast<int32_t>(cols.size()), cols.data(),
                            rvals.data(), static_cast<int32_t>(rows.size()), rows.data(),
                            cvals.data(), refused);
}

// c0: 2 x0 + x1 = 4, c1: 3 x0 + x2 <= 10; x0 free, x1, x2 in [0, 10];
// min x0 - x2. Optimum x = (-3, 10, 10), y = (0.5, 0).
Lp equality_lp()
{
  Lp lp;
  lp.bkc = {BK_FX, BK_UP};
  lp.blc = {4.0, -kInf};
  lp.buc = {4.0, 10.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_FR, BK_RA, BK_RA};
  lp.blx = {-kInf, 0.0, 0.0};
  lp.bux = {kInf, 10.0, 10.0};
  lp.cx = {1.0, 0.0, -1.0};
  lp.cols = {{{0, 2.0}, {1, 3.0}}, {{0, 1.0}}, {{1, 1.0}}};
  return lp;
}

TEST(PrslvFreeSubst, EqualityRowRemovesTheColumn)
{
  for (bool basic : {false, true}) {
    Lp original = equality_lp();
    PresolveFixture f(original);
    int32_t refused = -1;
    ASSERT_EQ(substitute(f, 0, 0, &refused), 0);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{FREECOLSUBST});
    EXPECT_EQ(f.stats().eliminations, 1);
    EXPECT_EQ(f.lp().bkx[0], BK_FX);
    EXPECT_EQ(f.lp().bkc[0], BK_FR);
    EXPECT_EQ(f.lp().buc[1], 4.0);  // 10 - 3 * 4 / 2
    EXPECT_EQ(f.lp().cx[1], -0.5);
    EXPECT_EQ(f.p()->cfix, 2.0);
    // The caller's fill-in: x0 = (4 - x1) / 2 enters c1.
    Lp red = reduced(f);
    red.cols[1].emplace_back(1, -1.5);
    Solution s = complete(red, {0.0, 10.0, 10.0}, {0.0, 0.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_EQ(s.xx, (std::vector<double>{-3.0, 10.0, 10.0}));
    EXPECT_EQ(s.xc, (std::vector<double>{4.0, 1.0}));
    EXPECT_EQ(s.y, (std::vector<double>{0.5, 0.0}));
    EXPECT_EQ(s.skc[0], ZLM_SK_FIX);
    EXPECT_EQ(s.skx[0], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
    if (basic) EXPECT_EQ(count_basic(s), 2);
  }
}

// c0: 2 x0 + x1 in [2, 6], c1: x0 - x2 >= -1; x0 free, x1 in [0, 1],
// x2 in [0, 10]; min x0 + 0.25 x1 + x2. Optimum x = (0.5, 1, 0),
// y = (0.5, 0). x0 becomes z = 2 x0 + x1 in [2, 6] with cost 0.5.
Lp ranged_lp()
{
  Lp lp;
  lp.bkc = {BK_RA, BK_LO};
  lp.blc = {2.0, -1.0};
  lp.buc = {6.0, kInf};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_FR, BK_RA, BK_RA};
  lp.blx = {-kInf, 0.0, 0.0};
  lp.bux = {kInf, 1.0, 10.0};
  lp.cx = {1.0, 0.25, 1.0};
  lp.cols = {{{0, 2.0}, {1, 1.0}}, {{0, 1.0}}, {{1, -1.0}}};
  return lp;
}

// The reduced problem as the caller leaves it: z's entry in c1 is 1/2, and
// x1 enters c1 with -1/2.
Lp ranged_reduced(PresolveFixture &f)
{
  Lp red = reduced(f);
  red.cols[0] = {{1, 0.5}};
  red.cols[1].emplace_back(1, -0.5);
  return red;
}

TEST(PrslvFreeSubst, RangedRowBecomesTheColumn)
{
  for (bool basic : {false, true}) {
    Lp original = ranged_lp();
    PresolveFixture f(original);
    int32_t refused = -1;
    ASSERT_EQ(substitute(f, 0, 0, &refused), 0);
    EXPECT_EQ(f.lp().bkx[0], BK_RA);
    EXPECT_EQ(f.lp().blx[0], 2.0);
    EXPECT_EQ(f.lp().bux[0], 6.0);
    EXPECT_EQ(f.lp().cx, (std::vector<double>{0.5, -0.25, 1.0}));
    Lp red = ranged_reduced(f);
    Solution s = complete(red, {2.0, 1.0, 0.0}, {0.0, 0.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_EQ(s.xx, (std::vector<double>{0.5, 1.0, 0.0}));
    EXPECT_EQ(s.y, (std::vector<double>{0.5, 0.0}));
    EXPECT_EQ(s.skc[0], ZLM_SK_LOW);
    EXPECT_EQ(s.skx[0], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
    if (basic) EXPECT_EQ(count_basic(s), 2);
  }
}

// The kept optimum of the original problem, carried through the
// substitution, is an optimum of the reduced problem: z holds the row's
// activity and the row's bound dual.
TEST(PrslvFreeSubst, KeptSolutionFollows)
{
  PresolveFixture f(ranged_lp());
  f.settings().update_primal = f.settings().update_dual = 1;
  set_kept(f, complete(ranged_lp(), {0.5, 1.0, 0.0}, {0.5, 0.0}, false));
  int32_t refused = -1;
  ASSERT_EQ(substitute(f, 0, 0, &refused), 0);
  const Solution &k = f.kept();
  EXPECT_EQ(k.xx[0], 2.0);
  EXPECT_EQ(k.slx[0], 0.5);
  EXPECT_EQ(k.skx[0], ZLM_SK_LOW);
  EXPECT_EQ(k.skc[0], ZLM_SK_UNK);
  EXPECT_LE(kkt_violation(ranged_reduced(f), k), 1e-12);
}

// With keep_dual, a substitution is refused when the kept duals would need
// a bound the row lacks: with y = 0 the row would need a lower-bound dual
// cx0 / g = 0.5 on an upper-bounded row.
TEST(PrslvFreeSubst, KeepDualRefusal)
{
  Lp lp = equality_lp();
  lp.bkc[0] = BK_UP;
  lp.blc[0] = -kInf;
  PresolveFixture f(lp);
  f.settings().keep_dual = 1;
  int32_t refused = -1;
  ASSERT_EQ(substitute(f, 0, 0, &refused), 0);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_EQ(f.lp().bkc[0], BK_UP);
  EXPECT_EQ(f.lp().bkx[0], BK_FR);
  // Kept duals that make the row's dual feasible are accepted.
  f.kept().suc[0] = 2.0;
  ASSERT_EQ(substitute(f, 0, 0, &refused), 0);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(f.p()->stk_num, 1);
}

TEST(PrslvFreeSubst, ZeroPivotInTheRecordIsFatal)
{
  PresolveFixture f(equality_lp());
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  ASSERT_EQ(prslvstk_push(f.p(), &f.settings(), &f.stats(), FREECOLSUBST, 9, 8, 0, 0, &ints, &dbls),
            0);
  const int32_t ri[9] = {0, 0, 2, 1, 0, BK_FX, BK_FR, 0, 1};
  const double rd[8] = {0.0, 4.0, 4.0, 1.0, -kInf, kInf, 0.0, 1.0};
  std::copy(ri, ri + 9, ints);
  std::copy(rd, rd + 8, dbls);
  prslvstk_commit(f.p(), &f.settings(), &f.stats(), &ints, &dbls);
  Solution s(2, 3);
  EXPECT_FATAL(run_postsolve(f, s, false), "pivot==0.0");
}

}  // namespace
