// Zero left members and zero roots of affine conic constraints: each
// history is mapped back by the interior postsolve and checked against the
// conic optimality conditions of the problem as handed in (acc_check.h);
// the primal zero root's certificate against its defining conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "acc_check.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlogred.h"
#include "prslv/prslv_acc.h"
#include "prslv/prslvstk.h"

namespace {

const double inf = kInf;

void add_row(Lp &lp, int32_t bk, double bl, double bu, std::vector<std::pair<int32_t, double>> e)
{
  int32_t i = lp.m();
  lp.bkc.push_back(bk);
  lp.blc.push_back(bl);
  lp.buc.push_back(bu);
  lp.cc.push_back(0.0);
  for (auto [j, a] : e) lp.cols[j].push_back({i, a});
}

TEST(AccZeroLeft, ZeroLeftMembersFixTheRightPart)
{
  struct Case {
    const char *label;
    Lp lp;
    Cone cone;
    std::vector<int32_t> positions;
  };
  // Quadratic: x0 in [-1, 0] forces x = 0; x1 sits in a row, x2 has a cost.
  Lp quad =
      acc_columns({{BK_RA, -1, 0, 0.5}, {BK_FR, -inf, inf, 1}, {BK_RA, -1, 1, -1}, {BK_RA, 0, 4, 1}});
  add_row(quad, BK_LO, 1, inf, {{1, 1}, {3, 1}});
  // Power cone with left members x0, x1, x2: x1 <= 1e-8 fixes x1 and z; x0
  // stays in [1, 5] at its lower bound.
  Lp pow =
      acc_columns({{BK_RA, 1, 5, 1}, {BK_RA, -1, 1e-8, 2}, {BK_RA, 0, 3, 1}, {BK_FR, -inf, inf, 0}});
  add_row(pow, BK_UP, -inf, 2, {{0, 1}, {2, 1}});
  Case cases[] = {
      {"quadratic", quad, Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}), {0}},
      {"power", pow, Cone(AFCOCO_TYPE_PPOW, {0, 1, 2, 3}, {0.2, 0.3, 0.5}), {1}},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    AccList list(f, {c.cone});
    ASSERT_EQ(prslv_acczeroleft(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0,
                                static_cast<int32_t>(c.positions.size()), c.positions.data()),
              0);
    for (int64_t q = 0; q < static_cast<int64_t>(c.cone.members.size()); ++q) {
      bool fixed = c.cone.type == AFCOCO_TYPE_QUAD || q == 1 || q == 3;
      EXPECT_EQ(f.lp().bkx[c.cone.members[q]] == BK_FX, fixed) << c.label << " " << q;
    }
    ConicResult r;
    expect_conic_recovers(f, c.lp, {c.cone}, c.label, &r);
    EXPECT_EQ(r.a.status[0], 8);
  }
}

TEST(AccZeroLeft, OtherLeftMembersKeepTheConesNonnegativity)
{
  // (x0, x1, x2) with x1 in [-1, 1e-9]: x2 = 0, and x0, whose own bounds
  // allow negative values, must stay nonnegative. At cost 1 it ends at that
  // new bound 0, whose dual the ACC takes back.
  struct Case {
    const char *label;
    int32_t type;
    std::vector<double> weights;
    int32_t bk0;
    double bl0, bu0;
  } cases[] = {
      {"power, x0 below 5", AFCOCO_TYPE_PPOW, {0.3, 0.7}, BK_UP, -inf, 5},
      {"dual power, x0 in [-2, 5]", AFCOCO_TYPE_DPOW, {0.5, 0.5}, BK_RA, -2, 5},
      {"dual power, x0 free", AFCOCO_TYPE_DPOW, {0.3, 0.7}, BK_FR, -inf, inf},
      {"geometric mean, x0 below 5", AFCOCO_TYPE_PGM, {}, BK_UP, -inf, 5},
      {"dual geometric mean, x0 free", AFCOCO_TYPE_DGM, {}, BK_FR, -inf, inf},
  };
  for (const Case &c : cases) {
    Lp lp = acc_columns({{c.bk0, c.bl0, c.bu0, 1}, {BK_RA, -1, 1e-9, 1}, {BK_FR, -inf, inf, 1}});
    Cone cone(c.type, {0, 1, 2}, c.weights);
    PresolveFixture f(lp);
    AccList list(f, {cone});
    const int32_t positions[] = {1};
    ASSERT_EQ(
        prslv_acczeroleft(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 1, positions),
        0);
    EXPECT_TRUE(prslv_haslower(f.lp().bkx[0]) && f.lp().blx[0] == 0.0) << c.label;
    EXPECT_EQ(f.lp().bkx[2], BK_FX) << c.label;
    ConicResult r;
    expect_conic_recovers(f, lp, {cone}, c.label, &r);
    EXPECT_EQ(r.s.skx[0], ZLM_SK_SUPBAS) << c.label;
  }
}

TEST(AccZeroLeft, ATailHeldOffZeroKeepsTheAcc)
{
  // x1 = 0 makes the tail 0, but x2 is fixed at 3 (or kept at least 2):
  // fixing it at 0 would lose the ACC's infeasibility, so the ACC stays
  // for the optimizer's own proof.
  struct Case {
    const char *label;
    int32_t bk2;
    double bl2, bu2;
  } cases[] = {{"tail fixed at 3", BK_FX, 3, 3}, {"tail at least 2", BK_LO, 2, inf}};
  for (const Case &c : cases) {
    Lp lp = acc_columns({{BK_RA, 0, 5, 1}, {BK_FX, 0, 0, 1}, {c.bk2, c.bl2, c.bu2, 0}});
    Cone cone(AFCOCO_TYPE_DPOW, {0, 1, 2}, {0.5, 0.5});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    const double box[] = {5, 0, c.bl2};
    ASSERT_EQ(
        prslv_acc_primal_forcing(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, box), 0);
    EXPECT_TRUE(afcoco_isactive(list.get(), 0)) << c.label;
    EXPECT_EQ(f.p()->stk_num, 0) << c.label;
    EXPECT_EQ(f.lp().blx[2], c.bl2) << c.label;
  }
}

TEST(AccZeroLeft, ALeftMemberThatMayBePositiveKeepsTheAcc)
{
  // Power (x0, x1, x2), x1 in [-1, 1e-9] the zero member: x2 = 0, but where
  // x0 ends positive the cone's dual at x0 is 0 and no dual at x1 covers a
  // reduced cost of x2 (cost 1). The ACC stays while x1 is a variable; fixed
  // at zero already, the member would reach the optimizer as a constant, and
  // the reduction is made, unless x0 is fixed positive too: then the right
  // member is pinned away from the apex, and the ACC stays.
  struct Case {
    const char *label;
    int32_t bk0;
    double bl0, bu0;
    int32_t bk1;
    double bl1, bu1;
    bool reduced;
  } cases[] = {{"zero member bounded", BK_RA, 0, 5, BK_RA, -1, 1e-9, false},
               {"zero member fixed", BK_RA, 0, 5, BK_FX, 0, 0, true},
               {"both left members fixed", BK_FX, 1.98, 1.98, BK_FX, 0, 0, false}};
  for (const Case &c : cases) {
    Lp lp =
        acc_columns({{c.bk0, c.bl0, c.bu0, -1}, {c.bk1, c.bl1, c.bu1, 0}, {BK_FR, -inf, inf, 1}});
    Cone cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.3, 0.7});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    const double box[] = {5, 0, 0};
    ASSERT_EQ(
        prslv_acc_primal_forcing(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, box), 0);
    EXPECT_EQ(afcoco_isactive(list.get(), 0), !c.reduced) << c.label;
    EXPECT_EQ(f.p()->stk_num, c.reduced ? 1 : 0) << c.label;
  }
}

TEST(AccZeroRoot, APositiveOtherRootBesideACostedTailKeepsTheAcc)
{
  // Rotated (x0, x1, x2), x0 <= 0 the zero root, x1 in [1, 5]: x1's dual in
  // the cone is 0, so no dual at x0 covers a reduced cost of x2 (2 y0 y1 >=
  // y2^2). With a cost on x2 the ACC stays; a tail free of cost and rows
  // has no reduced cost, and the reduction is made.
  for (double c2 : {1.0, 0.0}) {
    Lp lp = acc_columns({{BK_UP, -inf, 0, 0}, {BK_RA, 1, 5, 1}, {BK_RA, -1, 1, c2}});
    Cone cone(AFCOCO_TYPE_RQUAD, {0, 1, 2});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(
        prslv_rquadprimalzeroroot(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 0), 0);
    EXPECT_EQ(afcoco_isactive(list.get(), 0), c2 != 0.0) << "tail cost " << c2;
    EXPECT_EQ(f.p()->stk_num, c2 != 0.0 ? 0 : 1) << "tail cost " << c2;
  }
}

TEST(AccZeroRoot, PrimalZeroRootLeavesTheOtherRootNonnegative)
{
  // Rotated (x0, x1, x2): x1 <= 0 forces x2 = 0. x0 in [-3, 7] at cost -1
  // ends at its own upper bound 7, whose dual stays with it.
  Lp lp = acc_columns({{BK_RA, -3, 7, -1}, {BK_UP, -inf, 0, 1}, {BK_RA, -1, 1, 0}, {BK_RA, 0, 2, 1}});
  add_row(lp, BK_LO, 1, inf, {{1, -1}, {3, 1}});
  Cone cone(AFCOCO_TYPE_RQUAD, {0, 1, 2});
  PresolveFixture f(lp);
  AccList list(f, {cone});
  ASSERT_EQ(prslv_rquadprimalzeroroot(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 1),
            0);
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  EXPECT_EQ(f.lp().blx[0], 0.0);
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  EXPECT_EQ(f.lp().bkx[2], BK_FX);
  ConicResult r;
  expect_conic_recovers(f, lp, {cone}, "primal zero root", &r);
  EXPECT_EQ(r.s.skx[0], ZLM_SK_UPR);
}

TEST(AccZeroRoot, PinnedOtherRootSharesTheConesDual)
{
  // Rotated (x0, x1, x2), x0 <= 0 the zero root, x2 in [-1, 1] at cost 1:
  // its reduced cost 1 needs 2 doty(x0) doty(x1) >= 1. Along x0 alone that
  // takes 1 / (2 doty(x1)), which grew to 1e8 when x1 ends with no dual of
  // its own in the ACC: x1 pinned at zero then shares the step, and a dual
  // of x1's own lower bound 0 moves onto the cone (the gap is the same).
  struct Case {
    const char *label;
    int32_t bk1;
    double bl1, bu1, c1;
  } cases[] = {
      {"other root fixed at zero", BK_FX, 0, 0, 0},
      // An upper bound a rounding below zero (once a failed check).
      {"other root below zero by a rounding", BK_UP, -inf, -1e-15, 0},
      {"other root at its own bound zero", BK_LO, 0, inf, 1},
  };
  for (const Case &c : cases) {
    Lp lp = acc_columns({{BK_UP, -inf, 0, 0}, {c.bk1, c.bl1, c.bu1, c.c1}, {BK_RA, -1, 1, 1}});
    Cone cone(AFCOCO_TYPE_RQUAD, {0, 1, 2});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(
        prslv_rquadprimalzeroroot(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 0), 0);
    ASSERT_EQ(f.p()->stk_num, 1) << c.label;
    ConicResult r;
    expect_conic_recovers(f, lp, {cone}, c.label, &r);
    // The smallest roots' duals: sqrt(1 / 2) each, or 1 / 2 beside x1's 1.
    std::vector<double> d = r.a.block(0, 3);
    EXPECT_LE(std::max(d[0], d[1]), 1.0 + 1e-3) << c.label;
  }
}

TEST(AccZeroRoot, PrimalZeroRootWithAMemberOffZero)
{
  // x0 <= 0 is the root, x2 >= 2: no point of the cone meets the bounds.
  // With x1 <= -1 the members' signs prove it at once; with x1 free the
  // root's direction reaches the dual cone within its tolerance.
  struct Case {
    const char *label;
    int32_t bk1;
    double bl1, bu1;
  } cases[] = {
      {"other root negative", BK_RA, -5, -1},
      {"other root free", BK_FR, -inf, inf},
  };
  for (const Case &c : cases) {
    Lp lp = acc_columns({{BK_UP, -inf, 0, 0}, {c.bk1, c.bl1, c.bu1, 0}, {BK_RA, 2, 3, 0}});
    Cone cone(AFCOCO_TYPE_RQUAD, {0, 1, 2});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(
        prslv_rquadprimalzeroroot(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 0), 0);
    EXPECT_EQ(f.p()->stk_num, 0) << c.label;
    EXPECT_TRUE(afcoco_isactive(list.get(), 0));
    ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS) << c.label;
    // The ACC dual v with slx - sux = -v on the members proves it: v in the
    // dual cone and blx'slx - bux'sux > 0.
    const prslv_sol &sol = f.sol();
    std::vector<double> v(sol.doty + sol.dotystart[0], sol.doty + sol.dotystart[0] + 3);
    EXPECT_LE(cone_distance(f, AFCOCO_TYPE_RQUAD, {}, v, true), 1e-6) << c.label;
    double value = 0.0;
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_DOUBLE_EQ(sol.slx[j] - sol.sux[j], -v[j]);
      if (sol.slx[j] > 0) value += lp.blx[j] * sol.slx[j];
      if (sol.sux[j] > 0) value -= lp.bux[j] * sol.sux[j];
    }
    EXPECT_GT(value, 0.0) << c.label;
  }
}

TEST(AccZeroRoot, DualZeroRootMovesTheFreeRootIntoTheCone)
{
  struct Case {
    const char *label;
    double c1, c2;
    int32_t bk0 = BK_FR;
    double bl0 = -inf;
  } cases[] = {
      // x1 ends at 0 with its new lower bound's dual handed to the ACC.
      {"other root at its new bound", 1, 0},
      // x1 at 7, x2 at -1: x0 has to grow until 2 x0 x1 >= x2^2.
      {"root raised", -1, 1},
      // x0 >= 2 of its own, free in the reduced problem: it comes back to
      // 2 though the cone needs less (it stayed at the reduced value 0).
      {"root back to its own bound", -1, 1, BK_LO, 2},
  };
  for (const Case &c : cases) {
    Lp lp = acc_columns({{c.bk0, c.bl0, inf, 0}, {BK_RA, -3, 7, c.c1}, {BK_RA, -1, 1, c.c2}});
    Cone cone(AFCOCO_TYPE_RQUAD, {0, 1, 2});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_rquaddualzeroroot(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 0),
              0);
    EXPECT_EQ(f.lp().bkx[1], BK_RA);
    EXPECT_EQ(f.lp().blx[1], 0.0);
    ConicResult r;
    expect_conic_recovers(f, lp, {cone}, c.label, &r);
    EXPECT_EQ(r.a.status[0], 7);
    if (c.bk0 == BK_LO) EXPECT_GE(r.s.xx[0], c.bl0) << c.label;
  }
}

}  // namespace
