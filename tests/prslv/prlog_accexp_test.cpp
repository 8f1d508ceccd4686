// Exponential ACCs with a member pinned at zero or a member free of cost:
// each reduction turns the ACC into bounds, and the interior postsolve must
// give a point satisfying the conic optimality conditions of the problem as
// handed in (acc_check.h); bounds that leave no point of the cone give a
// certificate instead.
#include <gtest/gtest.h>

#include <cmath>

#include "acc_check.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_acc.h"
#include "prslv/prslvstk.h"

namespace {

const double inf = kInf;

// Three members with keys, bounds and costs; one empty free row.
using expfn = int32_t (*)(const prslv_settings *, prslv *, prslv_sol *, prslv_stats *, prslv_work *,
                          int64_t);

struct Case {
  const char *label;
  expfn reduce;
  int32_t code;
  Lp lp;
};

// A dual exponential ACC with x0 free of cost, x1 free of cost and rows in
// [-2, 2], and x2 in the row x2 - x3 = 0 with min -x3: the reduced problem
// keeps x2 <= 0 and may answer x1 < 0 at x2 = 0, which no x0 reaches; the
// row holds x2, and x1 moves to 0 instead.
Lp dexp_row_x2()
{
  Lp lp = acc_columns(
      {{BK_FR, -inf, inf, 0}, {BK_RA, -2, 2, 0}, {BK_RA, -4, 6, 0}, {BK_RA, -5, 5, -1}});
  lp.bkc = {BK_FX};
  lp.blc = lp.buc = {0.0};
  lp.cols[2] = {{0, 1.0}};
  lp.cols[3] = {{0, -1.0}};
  return lp;
}

TEST(AccExp, ReductionsMapBackToConicOptima)
{
  Case cases[] = {
      // x0 in [-1, 0]: everything at 0; min -x2 puts the dual on x0's bound.
      {"primal x0 zero", prslv_pexpzerox0, AFCOCO_TYPE_PEXP,
       acc_columns({{BK_RA, -1, 0, 0}, {BK_FR, -inf, inf, 0}, {BK_RA, -5, 5, -1}})},
      {"primal x1 zero", prslv_pexpzerox1, AFCOCO_TYPE_PEXP,
       acc_columns({{BK_RA, -3, 5, 1}, {BK_RA, -2, 1e-10, 0.5}, {BK_RA, -4, 4, 1}})},
      {"dual x0 zero", prslv_dexpzerox0, AFCOCO_TYPE_DEXP,
       acc_columns({{BK_RA, -1, 0, 0}, {BK_RA, -5, 5, 1}, {BK_RA, -3, 3, 1}})},
      {"dual x2 zero", prslv_dexpzerox2, AFCOCO_TYPE_DEXP,
       acc_columns({{BK_RA, -1, 3, 1}, {BK_FR, -inf, inf, 2}, {BK_RA, 0, 2, 1}})},
      // x0 free of cost: x1 >= 0; x2 at -1 keeps the point in the cone.
      {"primal s0 free", prslv_pexpdualzeros0, AFCOCO_TYPE_PEXP,
       acc_columns({{BK_FR, -inf, inf, 0}, {BK_RA, -2, 3, 1}, {BK_RA, -1, 1, 1}})},
      // x2 free of cost: x1 = 3 needs x2 <= 3 ln(1/3).
      {"primal s2 free", prslv_pexpdualzeros2, AFCOCO_TYPE_PEXP,
       acc_columns({{BK_RA, 1, 4, 1}, {BK_RA, -2, 3, -1}, {BK_FR, -inf, inf, 0}})},
      // x0 free of cost: x2 = -4 needs x0 >= 4/e.
      {"dual s0 free", prslv_dexpdualzeros0, AFCOCO_TYPE_DEXP,
       acc_columns({{BK_FR, -inf, inf, 0}, {BK_RA, 0, 2, 1}, {BK_RA, -4, 6, 1}})},
      // x2 at its new upper bound 0: that bound's dual goes to the ACC.
      {"dual s0 free, x2 at 0", prslv_dexpdualzeros0, AFCOCO_TYPE_DEXP,
       acc_columns({{BK_FR, -inf, inf, 0}, {BK_RA, 0, 2, 1}, {BK_RA, -4, 6, -1}})},
      {"dual s0 free, x2 held by a row", prslv_dexpdualzeros0, AFCOCO_TYPE_DEXP, dexp_row_x2()},
      // x0 at its new lower bound 0: likewise.
      {"dual s1 free, x0 at 0", prslv_dexpdualzeros1, AFCOCO_TYPE_DEXP,
       acc_columns({{BK_RA, -1, 3, 1}, {BK_FR, -inf, inf, 0}, {BK_RA, -2, 2, 0}})},
      // x1 free of cost: x0 = 0.5 and x2 = -2 need x1 >= 2 ln 4 - 2.
      {"dual s1 free", prslv_dexpdualzeros1, AFCOCO_TYPE_DEXP,
       acc_columns({{BK_RA, 0.5, 3, 1}, {BK_FR, -inf, inf, 0}, {BK_RA, -2, 2, 1}})},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    Cone cone(c.code, {0, 1, 2});
    AccList list(f, {cone});
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    ASSERT_EQ(c.reduce(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0) << c.label;
    ASSERT_EQ(f.stats().status, 0) << c.label;
    ConicResult r;
    expect_conic_recovers(f, c.lp, {cone}, c.label, &r);
  }
}

TEST(AccExp, PinnedMembersBecomeBounds)
{
  // x0 in [-1, 0], x1 free, x2 in [-5, 5]: x0 and x1 end fixed at 0 (their
  // ranges closed and fixed right after), x2 in [-5, 0].
  Lp lp = acc_columns({{BK_RA, -1, 0, 0}, {BK_FR, -inf, inf, 0}, {BK_RA, -5, 5, -1}});
  PresolveFixture f(lp);
  AccList list(f, {Cone(AFCOCO_TYPE_PEXP, {0, 1, 2})});
  ASSERT_EQ(prslv_pexpzerox0(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
  EXPECT_EQ(f.lp().bkx[0], BK_FX);
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  EXPECT_EQ(f.lp().bkx[2], BK_RA);
  EXPECT_EQ(f.lp().bux[2], 0.0);
  EXPECT_EQ(f.p()->stk_num, 3);
}

// x0 held at zero, x1 in no row of cost -1: the cone's dual carries that
// cost only with y2 < 0, at the apex. A bound of x1 at zero of its own, or
// x2 fixed at zero, takes it on the way back and the ACC goes; otherwise it
// stays, as the reduced answer may give x2's bound no dual where x2's row
// holds it at zero too (the way back then called the problem ill posed).
TEST(AccExp, NegativeCostOfThePinnedMember)
{
  struct Pin {
    const char *label;
    Lp lp;
    bool reduced;
  } cases[] = {
      {"x1 free, x2 free",
       acc_columns({{BK_RA, -1, 0, 0}, {BK_FR, -inf, inf, -1}, {BK_RA, -5, 5, -1}}), false},
      {"x1 <= 0 of its own",
       acc_columns({{BK_RA, -1, 0, 0}, {BK_RA, -2, 0, -1}, {BK_RA, -5, 5, -1}}), true},
      {"x1 fixed at 0", acc_columns({{BK_RA, -1, 0, 0}, {BK_FX, 0, 0, -1}, {BK_RA, -5, 5, -1}}),
       true},
      {"x2 fixed at 0", acc_columns({{BK_RA, -1, 0, 0}, {BK_FR, -inf, inf, -1}, {BK_FX, 0, 0, 1}}),
       true},
  };
  for (const Pin &c : cases) {
    PresolveFixture f(c.lp);
    Cone cone(AFCOCO_TYPE_PEXP, {0, 1, 2});
    AccList list(f, {cone});
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    ASSERT_EQ(prslv_pexpzerox0(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0)
        << c.label;
    ASSERT_EQ(f.stats().status, 0) << c.label;
    if (c.reduced) {
      expect_conic_recovers(f, c.lp, {cone}, c.label);
    } else {
      EXPECT_EQ(f.p()->stk_num, 0) << c.label;
      EXPECT_TRUE(afcoco_isactive(f.p()->acc, 0)) << c.label;
    }
  }
}

TEST(AccExp, BoundsOffTheConeGiveCertificates)
{
  struct Cert {
    const char *label;
    Lp lp;
    int32_t status;
    std::vector<double> v;
  } cases[] = {
      // x0 <= 0 with x1 >= 1: the primal problem is ill posed.
      {"ill posed",
       acc_columns({{BK_UP, -inf, 0, 0}, {BK_RA, 1, 2, 0}, {BK_FR, -inf, inf, 0}}),
       ZLM_PRO_STA_ILL_POSED,
       {1, 0, 0}},
      // x0 <= 0 with x2 >= 1: infeasible.
      {"infeasible",
       acc_columns({{BK_UP, -inf, 0, 0}, {BK_FR, -inf, inf, 0}, {BK_RA, 1, 2, 0}}),
       ZLM_PRO_STA_PRIM_INFEAS,
       {0.36787944117144233, 0, -1}},
  };
  for (const Cert &c : cases) {
    PresolveFixture f(c.lp);
    AccList list(f, {Cone(AFCOCO_TYPE_PEXP, {0, 1, 2})});
    ASSERT_EQ(prslv_pexpzerox0(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    EXPECT_EQ(f.stats().status, c.status) << c.label;
    EXPECT_EQ(f.p()->stk_num, 0);
    const prslv_sol &sol = f.sol();
    EXPECT_EQ(std::vector<double>(sol.doty, sol.doty + 3), c.v) << c.label;
  }
}

// A code-9 ACC with x0 pinned at zero and x2 kept below zero: x0 >= -x2
// exp(x1/x2 - 1) is only approached as x1 grows, so the primal problem is
// ill posed. Checked on its own terms: the dual vector lies in the primal
// exponential cone, the bound duals sit on bounds that exist and balance it
// (no rows), and the value sum l slx - u sux is not below zero. The stage
// answers such an ACC in the same way.
TEST(AccExp, DualZeroX0WithNegativeX2IsIllPosed)
{
  struct Ill {
    const char *label;
    Lp lp;
  } cases[] = {
      {"x2 <= -1, x1 free",
       acc_columns({{BK_RA, -1, 0, 0}, {BK_FR, -inf, inf, 1}, {BK_UP, -inf, -1, 0}})},
      {"x2 in [-3, -1], x1 >= -2",
       acc_columns({{BK_UP, -inf, 0, 1}, {BK_LO, -2, inf, 0}, {BK_RA, -3, -1, 1}})},
      {"x2 fixed at -2, x0 fixed at 0",
       acc_columns({{BK_FX, 0, 0, 0}, {BK_RA, 0, 4, -1}, {BK_FX, -2, -2, 0}})},
  };
  for (const Ill &c : cases) {
    for (bool stage : {false, true}) {
      PresolveFixture f(c.lp);
      Cone cone(AFCOCO_TYPE_DEXP, {0, 1, 2});
      AccList list(f, {cone});
      int32_t r = stage ? prslv_check_acc(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(),
                                          f.acolt(), nullptr)
                        : prslv_dexpzerox0(&f.settings(), f.p(), &f.sol(), &f.stats(),
                                           &f.work(), 0);
      ASSERT_EQ(r, 0) << c.label;
      // An infeasibility certificate would do as well, with a positive value.
      int32_t status = f.stats().status;
      ASSERT_TRUE(status == ZLM_PRO_STA_ILL_POSED || status == ZLM_PRO_STA_PRIM_INFEAS)
          << c.label << stage;
      const prslv_sol &sol = f.sol();
      EXPECT_EQ(sol.itrsolsta, status == ZLM_PRO_STA_ILL_POSED ? ZLM_SOL_STA_PRIM_ILLPOSED_CER
                                                               : ZLM_SOL_STA_PRIM_INFEAS_CER)
          << c.label;
      std::vector<double> d(sol.doty, sol.doty + 3);
      EXPECT_LE(cone_distance(f, AFCOCO_TYPE_DEXP, {}, d, true), 1e-9) << c.label;
      EXPECT_GT(std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]), 0.5) << c.label;
      double val = 0.0;
      for (int32_t j = 0; j < 3; ++j) {
        EXPECT_NEAR(d[j] + sol.slx[j] - sol.sux[j], 0.0, 1e-12) << c.label << j;
        EXPECT_GE(sol.slx[j], 0.0);
        EXPECT_GE(sol.sux[j], 0.0);
        if (sol.slx[j] != 0.0) {
          EXPECT_TRUE(prslv_haslower(c.lp.bkx[j])) << c.label << j;
          val += c.lp.blx[j] * sol.slx[j];
        }
        if (sol.sux[j] != 0.0) {
          EXPECT_TRUE(prslv_hasupper(c.lp.bkx[j])) << c.label << j;
          val -= c.lp.bux[j] * sol.sux[j];
        }
      }
      if (status == ZLM_PRO_STA_PRIM_INFEAS)
        EXPECT_GT(val, 0.0) << c.label;
      else
        EXPECT_GE(val, 0.0) << c.label;
    }
  }
}

}  // namespace
