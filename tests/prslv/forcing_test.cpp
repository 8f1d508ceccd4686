// Forcing constraints and forcing variables: the reductions, the objective
// they leave, and histories postsolved by both drivers back to an optimum of
// the problem as handed in.
#include <gtest/gtest.h>

#include "cpub/fatal_expect.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduction_history.h"

namespace {

// min x0 + 2 x1 + 3 x2 + 0.5 (x0 + x1)
//   c0: x0 + x1 >= 2 (forcing: its largest activity is 2),
//   c1: x0 + x2 >= 1.5;  x0, x1 in [0, 1], x2 in [0, 10].
// Optimum x = (1, 1, 0.5), objective 5.5.
Lp forcing_row()
{
  Lp lp;
  lp.bkc = {BK_LO, BK_LO};
  lp.blc = {2.0, 1.5};
  lp.buc = {kInf, kInf};
  lp.cc = {0.5, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {1.0, 1.0, 10.0};
  lp.cx = {1.0, 2.0, 3.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}}, {{1, 1.0}}};
  return lp;
}

TEST(PrslvForcingCon, VariablesGoToTheForcedBounds)
{
  struct Case {
    int32_t bk;
    double bl, bu;
    std::vector<double> a;
    int32_t atlower;
    std::vector<double> x;
  } cases[] = {
      {BK_LO, 2.0, kInf, {1.0, 1.0}, 1, {1.0, 1.0}},
      {BK_UP, -kInf, -1.0, {-1.0, 1.0}, 0, {1.0, 0.0}},
      {BK_RA, 1.0, 3.0, {1.0, -1.0}, 1, {1.0, 0.0}},
  };
  for (const Case &c : cases) {
    Lp lp = forcing_row();
    lp.bkc[0] = c.bk;
    lp.blc[0] = c.bl;
    lp.buc[0] = c.bu;
    lp.cols[0][0].second = c.a[0];
    lp.cols[1][0].second = c.a[1];
    PresolveFixture f(lp);
    int32_t d = -1;
    ASSERT_EQ(prslv_forcingcon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), 0,
                               c.atlower, &d),
              0);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(f.lp().bkc[0], BK_FR);
    for (int32_t j : {0, 1}) {
      EXPECT_EQ(f.lp().bkx[j], BK_FX);
      EXPECT_EQ(f.lp().blx[j], c.x[j]);
    }
    EXPECT_EQ(f.lp().blc[1], 1.5 - c.x[0]);
    EXPECT_EQ(f.stats().forcing_cons, 1);
    EXPECT_EQ(f.stats().forcing_con_vars, 2);
    f.expect_consistent();
  }
}

TEST(PrslvForcingCon, HistoryRecoversTheOptimum)
{
  for (bool basic : {false, true}) {
    Lp original = forcing_row();
    PresolveFixture f(original);
    ASSERT_EQ(prslv_forcingcon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), 0,
                               1, nullptr),
              0);
    f.expect_consistent();
    // The constraint's cost term is in the constant once: the objective of
    // the reduced problem equals the original one on the feasible set.
    EXPECT_DOUBLE_EQ(f.objective({1.0, 1.0, 0.5}), 5.5);
    Lp red = reduced(f);
    Solution s = complete(red, {1.0, 1.0, 0.5}, {0.0, 3.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    // The largest candidate is x1's (rho = 2): x1 owns the dual and is basic.
    EXPECT_DOUBLE_EQ(s.y[0], 2.0);
    EXPECT_EQ(s.skc[0], ZLM_SK_LOW);
    EXPECT_EQ(s.skx[0], ZLM_SK_UPR);
    EXPECT_EQ(s.skx[1], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
    EXPECT_DOUBLE_EQ(s.xc[0], 2.0);
    EXPECT_DOUBLE_EQ(s.xc[1], 1.5);
    if (basic) EXPECT_EQ(count_basic(s), 2);
  }
}

// With a large cost on the constraint its own candidate -cc wins: the
// constraint becomes basic and both variables stay at their bounds.
TEST(PrslvForcingCon, ConstraintOwnsItsDual)
{
  for (bool basic : {false, true}) {
    Lp original = forcing_row();
    original.cc[0] = -5.0;
    PresolveFixture f(original);
    ASSERT_EQ(prslv_forcingcon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), 0,
                               1, nullptr),
              0);
    Lp red = reduced(f);
    Solution s = complete(red, {1.0, 1.0, 0.5}, {0.0, 3.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12);
    EXPECT_DOUBLE_EQ(s.y[0], 5.0);
    EXPECT_EQ(s.skc[0], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
    EXPECT_EQ(s.skx[0], ZLM_SK_UPR);
    EXPECT_EQ(s.skx[1], ZLM_SK_UPR);
  }
}

// An equation owns its dual too when no variable's candidate lies beyond
// it: min 2 x0 + x1 with c0: 3e-6 x0 = 0 (forcing x0 to 0 in [0, 4]) and
// c1: x0 + x1 >= 1. x0's candidate 1 / 3e-6 would make it basic with a
// dual of 3.3e5 on c0; the equation keeps its dual 0 instead and x0 stays
// at its bound with the reduced cost 1.
TEST(PrslvForcingCon, EquationOwnsItsDualBeforeASmallEntry)
{
  Lp original;
  original.bkc = {BK_FX, BK_LO};
  original.blc = {0.0, 1.0};
  original.buc = {0.0, kInf};
  original.cc = {0.0, 0.0};
  original.bkx = {BK_RA, BK_RA};
  original.blx = {0.0, 0.0};
  original.bux = {4.0, 10.0};
  original.cx = {2.0, 1.0};
  original.cols = {{{0, 3e-6}, {1, 1.0}}, {{1, 1.0}}};
  for (bool basic : {false, true}) {
    PresolveFixture f(original);
    ASSERT_EQ(prslv_forcingcon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), 0,
                               0, nullptr),
              0);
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

TEST(PrslvForcingCon, FixedConstraintWithoutVariablesHasNoDual)
{
  PresolveFixture f(forcing_row());
  int32_t *ints = nullptr;
  double *dbls = nullptr;
  ASSERT_EQ(prslvstk_push(f.p(), &f.settings(), &f.stats(), FORCINGCON, 4, 3, 0, 0, &ints, &dbls),
            0);
  const int32_t ri[4] = {0, 1, 0, BK_FX};
  const double rd[3] = {0.0, 2.0, 2.0};
  std::copy(ri, ri + 4, ints);
  std::copy(rd, rd + 3, dbls);
  prslvstk_commit(f.p(), &f.settings(), &f.stats(), &ints, &dbls);
  Solution s(2, 3);
  EXPECT_FATAL(run_postsolve(f, s, false), "No y bound");
}

// Forcing variables. Duals bounded by the constraints' own keys:
//   min x0 + 2 x1 + 3 x2 - (x0 + x1)
//   c0: x0 + x1 >= 1 (cc -1, so y0 >= 1), c1: x0 + x2 >= 2 (y1 >= 0);
//   x0 in [0, 5], x1, x2 in [0, 10].
// x0's reduced cost 1 - y0 - y1 is at most 0: at its lower bound it forces
// y0 = 1 and y1 = 0. Optima: x1 = x2 = 0, x0 in [2, 5].
Lp forcing_column()
{
  Lp lp;
  lp.bkc = {BK_LO, BK_LO};
  lp.blc = {1.0, 2.0};
  lp.buc = {kInf, kInf};
  lp.cc = {-1.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {5.0, 10.0, 10.0};
  lp.cx = {1.0, 2.0, 3.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}}, {{1, 1.0}}};
  return lp;
}

TEST(PrslvForcingVar, ConstraintOwnersHistoryRecoversTheOptimum)
{
  for (bool basic : {false, true}) {
    Lp original = forcing_column();
    PresolveFixture f(original);
    int32_t n = 3, m = 2;
    std::vector<int32_t> lo = {n + 0, n + 1}, up = {n + m, n + m};
    ASSERT_EQ(prslv_forcingvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), 0,
                               1, lo.data(), up.data()),
              0);
    f.expect_consistent();
    EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{FORCINGVAR});
    EXPECT_EQ(f.lp().bkc, (std::vector<int32_t>{BK_FR, BK_FR}));
    EXPECT_EQ(f.lp().bkx[0], BK_FX);
    EXPECT_EQ(f.lp().blx[0], 0.0);
    EXPECT_EQ(f.lp().cx, (std::vector<double>{0.0, 1.0, 3.0}));
    EXPECT_EQ(f.stats().forcing_vars, 1);
    EXPECT_EQ(f.stats().forcing_var_cons, 2);
    Lp red = reduced(f);
    Solution s = complete(red, {0.0, 0.0, 0.0}, {0.0, 0.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    // x0 moves up until both rows hold; c1 stops it last and owns the bound.
    EXPECT_DOUBLE_EQ(s.xx[0], 2.0);
    EXPECT_EQ(s.y, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(s.skx[0], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
    EXPECT_EQ(s.skc[1], basic ? ZLM_SK_LOW : ZLM_SK_SUPBAS);
    if (basic) EXPECT_EQ(count_basic(s), 2);
  }
}

// An equality whose dual bound is owned by a singleton column:
//   min 2 x0 + x1, c0: 2 x0 + x1 = 4, x0 in [0, 5], x1 in [0, +inf).
// x1 bounds y0 <= 1; x0 at its upper bound needs 2 - 2 y0 <= 0.
TEST(PrslvForcingVar, ColumnOwnerHistoryRecoversTheOptimum)
{
  for (bool basic : {false, true}) {
    Lp original;
    original.bkc = {BK_FX};
    original.blc = {4.0};
    original.buc = {4.0};
    original.cc = {0.0};
    original.bkx = {BK_RA, BK_LO};
    original.blx = {0.0, 0.0};
    original.bux = {5.0, kInf};
    original.cx = {2.0, 1.0};
    original.cols = {{{0, 2.0}}, {{0, 1.0}}};
    PresolveFixture f(original);
    std::vector<int32_t> lo = {2 + 1}, up = {1};
    ASSERT_EQ(prslv_forcingvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), 0,
                               0, lo.data(), up.data()),
              0);
    f.expect_consistent();
    EXPECT_EQ(f.lp().bkx, (std::vector<int32_t>{BK_FX, BK_FX}));
    EXPECT_EQ(f.lp().blx, (std::vector<double>{5.0, 0.0}));
    EXPECT_DOUBLE_EQ(f.p()->cfix, 4.0);
    EXPECT_DOUBLE_EQ(f.objective({5.0, 0.0}), 4.0);
    Lp red = reduced(f);
    Solution s = complete(red, {5.0, 0.0}, {0.0}, basic);
    s.skc[0] = basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS;
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_DOUBLE_EQ(s.xx[0], 2.0);
    EXPECT_DOUBLE_EQ(s.xx[1], 0.0);
    EXPECT_DOUBLE_EQ(s.y[0], 1.0);
    EXPECT_EQ(s.skc[0], ZLM_SK_FIX);
    EXPECT_EQ(s.skx[1], basic ? ZLM_SK_LOW : ZLM_SK_SUPBAS);
    if (basic) EXPECT_EQ(count_basic(s), 1);
  }
}

TEST(PrslvForcingVar, FreeVariableIsFixedAtZeroAndZeroCoefficientIsFatal)
{
  Lp lp = forcing_column();
  lp.bkx[0] = BK_FR;
  lp.blx[0] = -kInf;
  lp.bux[0] = kInf;
  PresolveFixture f(lp);
  std::vector<int32_t> lo = {3, 4}, up = {5, 5};
  ASSERT_EQ(prslv_forcingvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), 0, 1,
                             lo.data(), up.data()),
            0);
  EXPECT_EQ(f.lp().bkx[0], BK_FX);
  EXPECT_EQ(f.lp().blx[0], 0.0);

  Lp tiny = forcing_column();
  tiny.cols[0][0].second = 1e-13;
  PresolveFixture g(tiny);
  EXPECT_FATAL(prslv_forcingvar(&g.settings(), g.p(), &g.sol(), &g.stats(), &g.work(), g.acolt(),
                                0, 1, lo.data(), up.data()),
               "Impossible");
}

}  // namespace
