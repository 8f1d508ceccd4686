// Bound perturbations: the moved bounds, the counters, the undo putting the
// bounds back, the repair of crossed variable bounds and its certificate,
// and the row tests that call them.
#include <gtest/gtest.h>

#include "prslv/prlogred.h"
#include "prslv/rowcheck.h"
#include "reduction_history.h"

namespace {

// Rows c0: x0 + x1 in key/bounds given, c1: x0 - x1 = 5; x0, x1 in [0, ub].
Lp two_rows(int32_t bk0, double bl0, double bu0, double ub = 10.0)
{
  Lp lp;
  lp.bkc = {bk0, BK_FX};
  lp.blc = {bl0, 5.0};
  lp.buc = {bu0, 5.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA};
  lp.blx = {0.0, 0.0};
  lp.bux = {ub, ub};
  lp.cx = {1.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, -1.0}}};
  return lp;
}

TEST(PrslvPerturb, ConstraintBoundsMoveAndComeBack)
{
  struct Case {
    int32_t bk;
    double bl, bu, x;
    double newbl, newbu;
  } cases[] = {
      {BK_FX, 5.0, 5.0, 1e-7, 5.0000001, 5.0000001},
      {BK_UP, -kInf, 8.0, 2e-7, -kInf, 8.0000002},
      {BK_RA, 1.0, 8.0, 0.0, 1.0, 8.0},  // zero is still a move, and counted
      {BK_LO, 6.0, kInf, -3e-7, 5.9999997, kInf},
      {BK_RA, 1.0, 8.0, -3e-7, 0.9999997, 8.0},
  };
  for (const Case &c : cases) {
    PresolveFixture f(two_rows(c.bk, c.bl, c.bu));
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    ASSERT_EQ(prslv_perturbcon(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                               &f.work(), 0, c.x),
              0);
    EXPECT_EQ(f.lp().bkc[0], c.bk);
    EXPECT_DOUBLE_EQ(f.lp().blc[0], c.newbl);
    EXPECT_DOUBLE_EQ(f.lp().buc[0], c.newbu);
    EXPECT_EQ(f.stats().primal_perturbations, 1);
    EXPECT_DOUBLE_EQ(f.stats().primal_perturbation, std::fabs(c.x));
    EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{PERTURBCON});
    f.expect_consistent();
    Lp original = two_rows(c.bk, c.bl, c.bu);
    for (bool basic : {false, true}) {
      Solution s = complete(f.current(), {5.0, 0.0}, {0.0, 1.0}, basic);
      Solution before = s;
      expect_problem_restored(f, s, basic, original);
      ASSERT_EQ(run_postsolve(f, s, basic), 0);
      EXPECT_EQ(s.xx, before.xx);  // values and statuses are left alone
      EXPECT_EQ(s.skc, before.skc);
    }
  }
}

TEST(PrslvPerturb, CrossedVariableBoundsMeetAtTheMidpoint)
{
  Lp lp = two_rows(BK_RA, 0.0, 20.0);
  lp.blx[0] = 1.0;
  lp.bux[0] = 0.9999996;
  PresolveFixture f(lp);
  ASSERT_EQ(prslv_save_problem(f.p()), 0);
  ASSERT_EQ(prslv_chkcrossvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
  EXPECT_EQ(stack_types(f.p()), (std::vector<int32_t>{PERTURBVAR, PERTURBVAR}));
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  EXPECT_DOUBLE_EQ(f.lp().blx[0], 0.9999998);
  EXPECT_DOUBLE_EQ(f.lp().bux[0], 0.9999998);
  EXPECT_EQ(f.stats().primal_perturbations, 2);
  EXPECT_NEAR(f.stats().primal_perturbation, 4e-7, 1e-15);
  f.expect_consistent();
  Solution s = complete(f.current(), {0.9999998, 0.0}, {0.0, 0.0}, false);
  expect_problem_restored(f, s, false, lp);
}

TEST(PrslvPerturb, CrossedVariableBoundsBeyondTolxAreACertificate)
{
  Lp lp = two_rows(BK_RA, 0.0, 20.0);
  lp.blx[1] = 1.0;
  lp.bux[1] = 0.99;
  PresolveFixture f(lp);
  Solution basic(2, 2);
  prslv_sol &sol = f.sol();
  bind_basic(&sol, &basic);
  ASSERT_EQ(prslv_chkcrossvar(&f.settings(), f.p(), &sol, &f.stats(), &f.work(), 1), 0);
  EXPECT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_EQ(sol.itrsolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  const Solution &k = f.kept();
  // The dual ray y = 0, slx = sux = 1 on the crossed column.
  double value = 0.0;
  EXPECT_LE(farkas_violation(lp, k, &value), 1e-12);
  EXPECT_NEAR(value, 0.01, 1e-12);
  EXPECT_EQ(k.y, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(k.slx[1], 1.0);
  EXPECT_EQ(k.sux[1], 1.0);
  EXPECT_EQ(k.skx[1], ZLM_SK_LOW);
  EXPECT_EQ(k.skx[0], ZLM_SK_LOW);
  EXPECT_EQ(k.skc[1], ZLM_SK_FIX);
  EXPECT_EQ(basic.skc, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_BAS}));
  EXPECT_EQ(basic.slx[1], 1.0);
  EXPECT_EQ(basic.sux[1], 1.0);
}

TEST(PrslvPerturb, CrossingsThatAreNotRepaired)
{
  // Between tol_primal_perturbation and tolx nothing is done; an uncrossed
  // or non-ranged column is not looked at.
  Lp lp = two_rows(BK_RA, 0.0, 20.0);
  lp.blx[0] = 1.0;
  lp.bux[0] = 0.9999995;
  PresolveFixture f(lp);
  f.settings().tol_primal_perturbation = 1e-8;
  ASSERT_EQ(prslv_chkcrossvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
  ASSERT_EQ(prslv_chkcrossvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 1), 0);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_EQ(f.lp().bux[0], 0.9999995);
}

TEST(PrslvPerturb, RefusedPushChangesNoBound)
{
  PresolveFixture f(two_rows(BK_UP, -kInf, 8.0));
  f.settings().max_num_reductions = 0;
  EXPECT_EQ(prslv_perturbcon(__FILE__, __LINE__, &f.settings(), f.p(), &f.sol(), &f.stats(),
                             &f.work(), 0, 1e-7),
            PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(prslv_perturbvar(&f.settings(), f.p(), &f.stats(), &f.work(), 1, 1e-7),
            PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(f.lp().buc[0], 8.0);
  EXPECT_EQ(f.lp().bux[1], 10.0);
  // The attempts are counted before the push.
  EXPECT_EQ(f.stats().primal_perturbations, 2);
}

// The row test: a small violation of the activity range moves a bound, a
// larger one is certified; crossed ranged bounds become an equality at the
// midpoint or, beyond every tolerance, a certificate of their own.
TEST(PrslvRowCheck, ActivityViolationsAndCrossedBounds)
{
  struct Case {
    const char *name;
    int32_t bk;
    double bl, bu, ub;
    int32_t type;  // record pushed, 0 for none
    int32_t status;
  } cases[] = {
      {"inside", BK_RA, 0.0, 20.0, 10.0, 0, 0},
      {"upper below min activity by 2e-6", BK_UP, -kInf, -2e-6, 10.0, PERTURBCON, 0},
      {"lower above max activity by 2e-6", BK_LO, 20.000002, kInf, 10.0, PERTURBCON, 0},
      {"upper below min activity by 1", BK_UP, -kInf, -1.0, 10.0, 0, ZLM_PRO_STA_PRIM_INFEAS},
      {"crossed by 5e-7", BK_RA, 3.0000005, 3.0, 10.0, FIXCONVAL, 0},
      {"crossed by 1e-3", BK_RA, 3.001, 3.0, 10.0, 0, ZLM_PRO_STA_PRIM_INFEAS},
      {"crossed within rounding of 1e6", BK_RA, 1e6 + 2e-5, 1e6, 1e6, FIXCONVAL, 0},
  };
  for (const Case &c : cases) {
    PresolveFixture f(two_rows(c.bk, c.bl, c.bu, c.ub));
    f.settings().tol_primal_perturbation = 1e-5;
    ASSERT_EQ(prslv_row_check(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), 0),
              0)
        << c.name;
    std::vector<int32_t> want;
    if (c.type) want.push_back(c.type);
    EXPECT_EQ(stack_types(f.p()), want) << c.name;
    EXPECT_EQ(f.stats().status, c.status) << c.name;
    if (c.type == FIXCONVAL) {
      EXPECT_EQ(f.lp().bkc[0], BK_FX) << c.name;
      EXPECT_DOUBLE_EQ(f.lp().blc[0], (c.bl + c.bu) / 2.0) << c.name;
    }
    if (c.type == PERTURBCON && c.bk == BK_UP) EXPECT_DOUBLE_EQ(f.lp().buc[0], 0.0);
    if (c.type == PERTURBCON && c.bk == BK_LO) EXPECT_DOUBLE_EQ(f.lp().blc[0], 20.0);
    if (c.status && c.bk == BK_RA) {
      // Dual ray y = 0, slc = suc = 1: value blc - buc > 0.
      EXPECT_EQ(f.kept().slc[0], 1.0) << c.name;
      EXPECT_EQ(f.kept().suc[0], 1.0) << c.name;
      EXPECT_EQ(f.kept().y[0], 0.0) << c.name;
    }
    if (c.status && c.bk == BK_UP) EXPECT_EQ(f.kept().y[0], -1.0) << c.name;
  }
}

TEST(PrslvRowCheck, SingletonGapWithinThePerturbationTolerance)
{
  // One row a x0 with x0 in [1, 10]; a gap beyond tolx (1e-6) and up to the
  // perturbation tolerance (1e-5) moves the row's bound onto a x0's range.
  struct Case {
    double a;
    int32_t bk;
    double bl, bu;
    bool moved;
    double newbl, newbu;
  } cases[] = {
      {2.0, BK_UP, -kInf, 2.0 - 5e-7, false, -kInf, 2.0 - 5e-7},
      {2.0, BK_UP, -kInf, 2.0 - 2e-6, true, -kInf, 2.0},
      {2.0, BK_UP, -kInf, 1.9, false, -kInf, 1.9},
      {2.0, BK_LO, 20.0 + 2e-6, kInf, true, 20.0, kInf},
      {-2.0, BK_LO, -2.0 + 2e-6, kInf, true, -2.0, kInf},
      {-2.0, BK_UP, -kInf, -20.0 - 2e-6, true, -kInf, -20.0},
  };
  for (const Case &c : cases) {
    Lp lp;
    lp.bkc = {c.bk};
    lp.blc = {c.bl};
    lp.buc = {c.bu};
    lp.cc = {0.0};
    lp.bkx = {BK_RA};
    lp.blx = {1.0};
    lp.bux = {10.0};
    lp.cx = {0.0};
    lp.cols = {{{0, c.a}}};
    PresolveFixture f(lp);
    f.settings().tol_primal_perturbation = 1e-5;
    ASSERT_EQ(prslv_singleton_row_relax(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0,
                                        0, c.a),
              0);
    EXPECT_EQ(f.p()->stk_num == 1, c.moved) << c.a << " " << c.bl << " " << c.bu;
    if (prslv_haslower(c.bk)) EXPECT_NEAR(f.lp().blc[0], c.newbl, 1e-12);
    if (prslv_hasupper(c.bk)) EXPECT_NEAR(f.lp().buc[0], c.newbu, 1e-12);
  }
}

}  // namespace
