// Singleton constraints: what a singleton row turns into (bounds of its
// variable, a dropped row, a fixed variable, a certificate), and presolve
// histories postsolved by both drivers back to an optimum of the problem as
// handed in.
#include <gtest/gtest.h>

#include "cpub/fatal_expect.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduction_history.h"

namespace {

// c0: a x0 in the given bounds (the singleton), c1: a1 x0 + x1 >= 1;
// x0 in [l0, u0], x1 in [0, 10]; min -x0 + x1 + cc0 (a x0).
Lp singleton_lp(double a, int32_t bk, double bl, double bu, double l0, double u0, double cc0 = 0.0,
                double a1 = 1.0)
{
  Lp lp;
  lp.bkc = {bk, BK_LO};
  lp.blc = {bl, 1.0};
  lp.buc = {bu, kInf};
  lp.cc = {cc0, 0.0};
  lp.bkx = {BK_RA, BK_RA};
  lp.blx = {l0, 0.0};
  lp.bux = {u0, 10.0};
  lp.cx = {-1.0, 1.0};
  lp.cols = {{{0, a}, {1, a1}}, {{1, 1.0}}};
  return lp;
}

int32_t reduce_singleton(PresolveFixture &f)
{
  std::vector<int32_t> rows = f.colrows(0);
  std::vector<double> vals = f.colvals(0);
  return prslv_singletoncon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 0,
                            static_cast<int32_t>(rows.size()), rows.data(), vals.data());
}

TEST(PrslvSingletonCon, WhatTheConstraintBecomes)
{
  struct Case {
    const char *name;
    double a;
    int32_t bk;
    double bl, bu, l0, u0;
    std::vector<int32_t> records;
    int32_t newbk;
    double newbl, newbu;
  } cases[] = {
      {"2 x = 6 fixes x at 3", 2.0, BK_FX, 6.0, 6.0, 0.0, 10.0, {SINGLETONCON, FIXVAR}, BK_FX, 3.0,
       3.0},
      {"x <= 5 on [0, 4] implies nothing", 1.0, BK_UP, -kInf, 5.0, 0.0, 4.0, {DROPCON}, BK_RA, 0.0,
       4.0},
      {"x >= 3 on [0, 2.9999995] fixes at the midpoint", 1.0, BK_LO, 3.0, kInf, 0.0, 2.9999995,
       {SINGLETONCON, FIXVAR}, BK_FX, 2.99999975, 2.99999975},
      {"0.1 x <= 0.0999995 on [1, 10] is clamped to 1", 0.1, BK_UP, -kInf, 0.0999995, 1.0, 10.0,
       {SINGLETONCON, FIXVAR}, BK_FX, 1.0, 1.0},
      {"-x >= -5 gives the upper bound 5", -1.0, BK_LO, -5.0, kInf, 0.0, 10.0, {SINGLETONCON},
       BK_RA, 0.0, 5.0},
      {"2 x in [2, 30] keeps the tighter lower side", 2.0, BK_RA, 2.0, 30.0, 0.0, 10.0,
       {SINGLETONCON}, BK_RA, 1.0, 10.0},
  };
  for (const Case &c : cases) {
    PresolveFixture f(singleton_lp(c.a, c.bk, c.bl, c.bu, c.l0, c.u0));
    ASSERT_EQ(reduce_singleton(f), 0) << c.name;
    EXPECT_EQ(stack_types(f.p()), c.records) << c.name;
    EXPECT_EQ(f.lp().bkc[0], BK_FR) << c.name;
    EXPECT_EQ(f.lp().bkx[0], c.newbk) << c.name;
    EXPECT_NEAR(f.lp().blx[0], c.newbl, 1e-15) << c.name;
    EXPECT_NEAR(f.lp().bux[0], c.newbu, 1e-15) << c.name;
    EXPECT_EQ(f.stats().con_singletons, 1);
    f.expect_consistent();
  }
}

// x >= 3e-6 on [0, 3.5e-6] leaves a box narrower than tolx in x's units
// but 5e-4 wide in those of c1, where x has the entry 1000: fixed at its
// midpoint, x would sit 2.5e-7 off the end the optimum takes, at a cost of
// its reduced cost times that. It keeps the box.
TEST(PrslvSingletonCon, NarrowBoxBesideALargeEntryStaysRanged)
{
  PresolveFixture f(singleton_lp(1.0, BK_LO, 3e-6, kInf, 0.0, 3.5e-6, 0.0, 1000.0));
  ASSERT_EQ(reduce_singleton(f), 0);
  EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{SINGLETONCON});
  EXPECT_EQ(f.lp().bkc[0], BK_FR);
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  EXPECT_EQ(f.lp().blx[0], 3e-6);
  EXPECT_EQ(f.lp().bux[0], 3.5e-6);
  f.expect_consistent();
}

// 240000 x <= 1.9e-4 gives x <= 7.9e-10 beside x's own x <= 1e-8, within
// tolx (1e-6) of it in x's units; but x at 1e-8 misses the constraint by
// 2.2e-3, so the constraint's bound is tighter in its own units and
// becomes x's upper bound instead of dropping the constraint.
TEST(PrslvSingletonCon, ImpliedBoundTighterInTheConstraintsUnitsIsKept)
{
  PresolveFixture f(singleton_lp(240000.0, BK_UP, -kInf, 1.9e-4, 0.0, 1e-8));
  ASSERT_EQ(reduce_singleton(f), 0);
  EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{SINGLETONCON});
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  EXPECT_EQ(f.lp().blx[0], 0.0);
  EXPECT_DOUBLE_EQ(f.lp().bux[0], 1.9e-4 / 240000.0);
  f.expect_consistent();
}

// 9.1e-12 x = -1.09e-11 holds within tolx for every x in [-3, 2]: it tells
// none of x's values apart and is dropped. Its bounds divided by the entry,
// x = -1.2, are the rounding of the row's bounds, and fixed x there.
TEST(PrslvSingletonCon, TinyEntryHeldThroughoutIsDropped)
{
  PresolveFixture f(singleton_lp(9.1e-12, BK_FX, -1.09e-11, -1.09e-11, -3.0, 2.0));
  ASSERT_EQ(reduce_singleton(f), 0);
  EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{DROPCON});
  EXPECT_EQ(f.lp().bkc[0], BK_FR);
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  EXPECT_EQ(f.lp().blx[0], -3.0);
  EXPECT_EQ(f.lp().bux[0], 2.0);
  f.expect_consistent();
}

// x >= 3 on [0, 2]: a certificate y_0 = 1/a with x0 on its upper bound.
TEST(PrslvSingletonCon, ContradictionIsACertificate)
{
  for (double a : {1.0, -2.0}) {
    Lp lp = a > 0 ? singleton_lp(a, BK_LO, 3.0, kInf, 0.0, 2.0)
                  : singleton_lp(a, BK_UP, -kInf, -6.0, 0.0, 2.0);
    PresolveFixture f(lp);
    f.settings().log_level = 1;
    Solution basic(2, 2);
    bind_basic(&f.sol(), &basic);
    ASSERT_EQ(reduce_singleton(f), 0);
    EXPECT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_EQ(f.p()->stk_num, 0);
    EXPECT_NE(captured().find("Infeasible in constraint '' (0)"), std::string::npos);
    EXPECT_EQ(f.sol().itrsolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    EXPECT_DOUBLE_EQ(f.kept().y[0], 1.0 / a);
    for (const Solution *s : {&f.kept(), &basic}) {
      double value = 0.0;
      EXPECT_LE(farkas_violation(lp, *s, &value), 1e-12) << a;
      EXPECT_GT(value, 0.5) << a;
    }
    EXPECT_EQ(f.kept().skx[0], ZLM_SK_UPR);
    EXPECT_EQ(basic.skx[0], ZLM_SK_UPR);
  }
}

// An implied bound that crosses one of x0's by 9e-9, within tolx in x0's
// units, beside an entry 1e4 misses the constraint by 9e-5: a certificate,
// not x0 fixed between the two.
TEST(PrslvSingletonCon, ContradictionIsMeasuredInTheConstraintsUnits)
{
  struct Case {
    double a;
    int32_t bk;
    double bl, bu, l0, u0;
  } cases[] = {
      {1e4, BK_UP, -kInf, 1e4 - 9e-5, 1.0, 3.0},
      {-1e4, BK_LO, -1e4 + 9e-5, kInf, 1.0, 3.0},
      {1e4, BK_LO, 1e4 + 9e-5, kInf, 0.0, 1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " bk " << c.bk);
    Lp lp = singleton_lp(c.a, c.bk, c.bl, c.bu, c.l0, c.u0);
    PresolveFixture f(lp);
    Solution basic(2, 2);
    bind_basic(&f.sol(), &basic);
    ASSERT_EQ(reduce_singleton(f), 0);
    EXPECT_EQ(f.stats().primal_perturbations, 0);
    ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
    for (const Solution *s : {&f.kept(), &basic}) {
      double value = 0.0;
      EXPECT_LE(farkas_violation(lp, *s, &value), 1e-12);
      EXPECT_GT(value, 0.0);
    }
  }
}

// min -x0 + x1 + cc0 (2 x0), c0: 2 x0 <= 6, c1: x0 + x1 >= 1: x0 gets the
// upper bound 3 and the cost -1 + 2 cc0. Optimum x = (3, 0), y = (-0.5, 0).
TEST(PrslvSingletonCon, HistoryRecoversTheOptimum)
{
  for (double cc0 : {0.0, 0.25})
    for (bool basic : {false, true}) {
      Lp original = singleton_lp(2.0, BK_UP, -kInf, 6.0, 0.0, 10.0, cc0);
      PresolveFixture f(original);
      ASSERT_EQ(prslv_save_problem(f.p()), 0);
      ASSERT_EQ(reduce_singleton(f), 0);
      f.expect_consistent();
      EXPECT_EQ(f.lp().bux[0], 3.0);
      EXPECT_DOUBLE_EQ(f.objective({3.0, 0.0}), -3.0 + 6.0 * cc0);
      Lp red = reduced(f);
      Solution s = complete(red, {3.0, 0.0}, {0.0, 0.0}, basic);
      s.skc[1] = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
      ASSERT_LE(kkt_violation(red, s), 1e-12);
      expect_problem_restored(f, s, basic, original);
      ASSERT_EQ(run_postsolve(f, s, basic), 0);
      EXPECT_LE(kkt_violation(original, s), 1e-12) << cc0 << " basic " << basic;
      EXPECT_DOUBLE_EQ(s.y[0], -0.5);
      EXPECT_DOUBLE_EQ(s.suc[0], 0.5 - cc0);
      EXPECT_EQ(s.skc[0], ZLM_SK_UPR);
      EXPECT_EQ(s.skx[0], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
      if (basic) EXPECT_EQ(count_basic(s), 2);
    }
}

// -x0 >= -5 on [0, 10] with x0 at 5: the constraint takes the bound (LOW,
// its coefficient being negative) and x0 becomes basic.
TEST(PrslvSingletonCon, NegativeCoefficientSwapsTheSides)
{
  for (bool basic : {false, true}) {
    Lp original = singleton_lp(-1.0, BK_LO, -5.0, kInf, 0.0, 10.0);
    PresolveFixture f(original);
    ASSERT_EQ(reduce_singleton(f), 0);
    Lp red = reduced(f);
    Solution s = complete(red, {5.0, 0.0}, {0.0, 0.0}, basic);
    s.skc[1] = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12);
    EXPECT_EQ(s.skc[0], ZLM_SK_LOW);
    EXPECT_EQ(s.skx[0], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
    EXPECT_DOUBLE_EQ(s.y[0], 1.0);
  }
}

// 2 x0 = 6: SINGLETONCON then FIXVAR; postsolve undoes the fixing first and
// the singleton finds x0 fixed, which its constraint takes over.
TEST(PrslvSingletonCon, FixedByTheConstraintRecoversTheOptimum)
{
  for (bool basic : {false, true}) {
    Lp original = singleton_lp(2.0, BK_FX, 6.0, 6.0, 0.0, 10.0);
    PresolveFixture f(original);
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    ASSERT_EQ(reduce_singleton(f), 0);
    f.expect_consistent();
    Lp red = reduced(f);
    EXPECT_EQ(red.blc[1], -2.0);  // c1 reads x1 >= 1 - 3
    Solution s = complete(red, {3.0, 0.0}, {0.0, 0.0}, basic);
    s.skc[0] = s.skc[1] = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_EQ(s.skc[0], ZLM_SK_FIX);
    EXPECT_DOUBLE_EQ(s.xc[0], 6.0);
    EXPECT_DOUBLE_EQ(s.xc[1], 3.0);
    if (basic) EXPECT_EQ(count_basic(s), 2);
  }
}

// 3e-6 x0 = 0 with x0 in [0, 4] and min 2 x0 + x1: x0 sits on its own
// lower bound, which keeps its reduced cost 1; only the upper side is the
// equation's. Moved onto the equation that reduced cost would come back as
// the dual 1 / 3e-6.
TEST(PrslvSingletonCon, EquationAtAnOwnBoundLeavesItsDualThere)
{
  for (bool basic : {false, true}) {
    Lp original = singleton_lp(3e-6, BK_FX, 0.0, 0.0, 0.0, 4.0);
    original.cx[0] = 2.0;
    PresolveFixture f(original);
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    ASSERT_EQ(reduce_singleton(f), 0);
    EXPECT_EQ(stack_types(f.p()), (std::vector<int32_t>{SINGLETONCON, FIXVAR}));
    Lp red = reduced(f);
    Solution s = complete(red, {0.0, 1.0}, {0.0, 1.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_EQ(s.y[0], 0.0) << "basic " << basic;
    EXPECT_DOUBLE_EQ(s.slx[0], 1.0);
    EXPECT_EQ(s.skx[0], ZLM_SK_LOW);
    EXPECT_EQ(s.skc[0], basic ? ZLM_SK_BAS : ZLM_SK_FIX);
    if (basic) EXPECT_EQ(count_basic(s), 2);
  }
}

TEST(PrslvSingletonCon, RefusedPushesLeaveAConsistentProblem)
{
  // No room at all: nothing changes.
  PresolveFixture f(singleton_lp(2.0, BK_FX, 6.0, 6.0, 0.0, 10.0));
  f.settings().max_num_reductions = 0;
  EXPECT_EQ(reduce_singleton(f), PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(f.lp().bkc[0], BK_FX);
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  f.expect_consistent();
  // Room for the singleton but not for the fixing that follows: x0 keeps
  // its entries, pinned at 3 by its bounds.
  PresolveFixture g(singleton_lp(2.0, BK_FX, 6.0, 6.0, 0.0, 10.0));
  g.settings().max_num_reductions = 1;
  EXPECT_EQ(reduce_singleton(g), PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(stack_types(g.p()), std::vector<int32_t>{SINGLETONCON});
  EXPECT_EQ(g.lp().bkx[0], BK_RA);
  EXPECT_EQ(g.lp().blx[0], 3.0);
  EXPECT_EQ(g.lp().bux[0], 3.0);
  g.expect_consistent();
}

// The kept solution follows the reduction: the constraint's bound dual
// moves onto the variable, scaled by a.
TEST(PrslvSingletonCon, KeptSolutionFollows)
{
  PresolveFixture f(singleton_lp(2.0, BK_UP, -kInf, 6.0, 0.0, 10.0));
  f.settings().update_primal = f.settings().update_dual = 1;
  set_kept(f, complete(f.lp(), {3.0, 0.0}, {-0.5, 0.0}, true));
  const Solution &k = f.kept();
  ASSERT_EQ(reduce_singleton(f), 0);
  EXPECT_EQ(k.skx[0], ZLM_SK_UPR);
  EXPECT_EQ(k.skc[0], ZLM_SK_UNK);
  EXPECT_DOUBLE_EQ(k.sux[0], 1.0);
  EXPECT_EQ(k.suc[0], 0.0);
  EXPECT_EQ(k.y[0], 0.0);
  EXPECT_EQ(k.xc[0], 0.0);
  EXPECT_LE(kkt_violation(reduced(f), k), 1e-12);
}

// A record whose variable was fixed before the reduction cannot be undone:
// 24 in the interior driver, a fatal error in the basic one.
TEST(PrslvSingletonCon, UndoOfAnEmptyRowIsRefused)
{
  PresolveFixture f(singleton_lp(2.0, BK_UP, -kInf, 6.0, 3.0, 3.0));
  f.lp().bkx[0] = BK_FX;
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  ASSERT_EQ(prslvstk_push(f.p(), &f.settings(), &f.stats(), SINGLETONCON, 5, 6, 0, 0, &ints, &dbls),
            0);
  const int32_t ri[5] = {0, 0, BK_UP, BK_UP, BK_FX};
  const double rd[6] = {-kInf, 6.0, 3.0, 3.0, 2.0, 0.0};
  std::copy(ri, ri + 5, ints);
  std::copy(rd, rd + 6, dbls);
  prslvstk_commit(f.p(), &f.settings(), &f.stats(), &ints, &dbls);
  Solution s = complete(f.lp(), {3.0, 0.0}, {0.0, 0.0}, false);
  EXPECT_EQ(run_postsolve(f, s, false), PRSLV_CANNOT_UNDO);
  EXPECT_EQ(s.skc[0], ZLM_SK_SUPBAS);
  EXPECT_FATAL(run_postsolve(f, s, true), "Column was fixed. Hence, the row is empty.");
}

}  // namespace
