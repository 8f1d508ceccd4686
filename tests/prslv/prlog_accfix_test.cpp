// Primal fixings, free objective-only members, dual singletons and plane
// rotations of ACCs. A reduction that leaves no ACC is checked through the
// exhaustive solve of its linear remainder; one that leaves a new ACC is
// given the reduced problem's conic optimum, worked out by hand below, and
// the interior postsolve must turn it into an optimum of the problem as
// handed in (acc_check.h).
#include <gtest/gtest.h>

#include <cmath>

#include "acc_check.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"

namespace {

const double inf = kInf;
const double rt2 = std::sqrt(2.0);

// Columns over one empty free row (row 0); rows added after it.
void add_row(Lp &lp, int32_t bk, double bl, double bu, std::vector<std::pair<int32_t, double>> e)
{
  int32_t i = lp.m();
  lp.bkc.push_back(bk);
  lp.blc.push_back(bl);
  lp.buc.push_back(bu);
  lp.cc.push_back(0.0);
  for (auto [j, a] : e) lp.cols[j].push_back({i, a});
}

// Postsolves the hand-made reduced optimum (s, the new ACC's dual at index
// 1) and checks the result against the problem as handed in.
ConicResult postsolve_hand(PresolveFixture &f, const Lp &original, const Cone &cone, Solution s,
                           std::vector<double> newdual, const std::string &label)
{
  ConicResult r;
  r.s = std::move(s);
  r.a = AccPart(f.p()->acc);
  std::copy(newdual.begin(), newdual.end(), r.a.doty.begin() + r.a.dotyfirst[1]);
  r.prosta = 1;
  r.solsta = 1;
  EXPECT_EQ(run_postsolve_acc(f, r.s, r.a, &r.prosta, &r.solsta), 0) << label;
  EXPECT_LE(conic_kkt_violation(f, original, {cone}, r.s, r.a), 1e-9) << label;
  return r;
}

// The bound duals of the reduced optimum from the columns' reduced costs
// df cx - A'y - doty and the rows' cc + y (split by their signs).
void reduced_duals(const Lp &lp, Solution &s, const std::vector<int64_t> &members,
                   const std::vector<double> &dual)
{
  for (int32_t i = 0; i < lp.m(); ++i) {
    double r = lp.cc[i] + s.y[i];
    s.slc[i] = std::max(r, 0.0);
    s.suc[i] = std::max(-r, 0.0);
  }
  for (int32_t j = 0; j < lp.n(); ++j) {
    double r = lp.cx[j];
    for (const auto &e : lp.cols[j]) r -= e.second * s.y[e.first];
    for (size_t q = 0; q < members.size(); ++q)
      if (members[q] == j) r -= dual[q];
    s.slx[j] = std::max(r, 0.0);
    s.sux[j] = std::max(-r, 0.0);
  }
}

TEST(AccPrimalFix, ZeroMembersLeaveTheProblem)
{
  // Costs (2, 1, -1) lie in the quadratic cone: 0 is optimal for the members.
  Lp lp = acc_columns({{BK_FR, -inf, inf, 2}, {BK_FR, -inf, inf, 1}, {BK_RA, -3, 3, -1}});
  Cone cone(AFCOCO_TYPE_QUAD, {0, 1, 2});
  PresolveFixture f(lp);
  AccList list(f, {cone});
  ASSERT_EQ(prslv_accprimalzero(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
  ConicResult r;
  expect_conic_recovers(f, lp, {cone}, "primal zero", &r);
  EXPECT_EQ(r.a.block(0, 3), (std::vector<double>{2, 1, -1}));
  EXPECT_EQ(r.a.status[0], 8);
}

TEST(AccPrimalFix, FixedHeadsBecomeOneHead)
{
  {
    // Rotated (x0, x1, x2) with x0 = 2, x1 = 4 fixed, min x0 + 0.5 x1 - x2:
    // x2 = 4; the new quadratic (x0, x2) has x0 fixed at 4.
    Lp lp = acc_columns({{BK_FX, 2, 2, 1}, {BK_FX, 4, 4, 0.5}, {BK_FR, -inf, inf, -1}});
    Cone cone(AFCOCO_TYPE_RQUAD, {0, 1, 2});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_accprimalfix(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    EXPECT_EQ(f.lp().blx[0], 4.0);
    EXPECT_EQ(f.lp().blx[1], 0.0);
    EXPECT_EQ(f.p()->cfix, 4.0);
    Solution s(1, 3);
    s.xx = {4, 0, 4};
    s.skx = {ZLM_SK_FIX, ZLM_SK_FIX, ZLM_SK_SUPBAS};
    std::vector<double> d = {1, -1};
    reduced_duals(f.current(), s, {0, 2}, d);
    ConicResult r = postsolve_hand(f, lp, cone, s, d, "rotated heads");
    EXPECT_EQ(r.s.xx, (std::vector<double>{2, 4, 4}));
    EXPECT_EQ(r.a.block(0, 3), (std::vector<double>{1, 0.5, -1}));
  }
  {
    // Geometric mean (x0, x1, z) with x0 = 4, x1 = 9: head sqrt(36) = 6.
    Lp lp = acc_columns({{BK_FX, 4, 4, 0}, {BK_FX, 9, 9, 0}, {BK_FR, -inf, inf, -1}});
    Cone cone(AFCOCO_TYPE_PGM, {0, 1, 2});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_accprimalfix(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    EXPECT_NEAR(f.lp().blx[0], 6.0, 1e-12);
    Solution s(1, 3);
    s.xx = {6, 0, 6};
    s.skx = {ZLM_SK_FIX, ZLM_SK_FIX, ZLM_SK_SUPBAS};
    std::vector<double> d = {1, -1};
    reduced_duals(f.current(), s, {0, 2}, d);
    postsolve_hand(f, lp, cone, s, d, "geometric mean");
  }
  {
    // Power cone with left (x0, x1, x2), weights (0.2, 0.3, 0.5), x0 = 2 and
    // x2 = 8 fixed: the new cone (x0, x1, z) with weights (0.7, 0.3).
    Lp lp = acc_columns({{BK_FX, 2, 2, 1}, {BK_RA, 0, 1, 0}, {BK_FX, 8, 8, 0}, {BK_FR, -inf, inf, -1}});
    Cone cone(AFCOCO_TYPE_PPOW, {0, 1, 2, 3}, {0.2, 0.3, 0.5});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_accprimalfix(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    const afcocot *acc = list.get();
    ASSERT_EQ(acc->count, 2);
    EXPECT_EQ(acc->dim[1], 3);
    EXPECT_NEAR(acc->weights[1]->values[0], 0.7, 1e-15);
    double g = std::pow(std::pow(2.0, 0.2) * std::pow(8.0, 0.5), 1.0 / 0.7);
    EXPECT_NEAR(f.lp().blx[0], g, 1e-12);
    // max z with g^0.7 x1^0.3 >= |z|, x1 <= 1: z = B = g^0.7, dual on the
    // boundary (0.7 B / g, 0.3 B, -1).
    double b = std::pow(g, 0.7);
    Solution s(1, 4);
    s.xx = {g, 1, 0, b};
    s.skx = {ZLM_SK_FIX, ZLM_SK_UPR, ZLM_SK_FIX, ZLM_SK_SUPBAS};
    std::vector<double> d = {0.7 * b / g, 0.3 * b, -1};
    reduced_duals(f.current(), s, {0, 1, 3}, d);
    postsolve_hand(f, lp, cone, s, d, "power merge");
  }
}

TEST(AccDualFix, FreeObjectiveOnlyMembersCollapse)
{
  {
    // min 3 x0 + x1 with (x0, x1, x2) rotated and x2 = 2 by a row: the
    // heads turn by 45 degrees into a quadratic cone with costs (a, b).
    Lp lp = acc_columns({{BK_FR, -inf, inf, 3}, {BK_FR, -inf, inf, 1}, {BK_FR, -inf, inf, 0}});
    add_row(lp, BK_FX, 2, 2, {{2, 1}});
    Cone cone(AFCOCO_TYPE_RQUAD, {0, 1, 2});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_accdualfix(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    double a = 4 / rt2, b = 2 / rt2;
    EXPECT_NEAR(f.lp().cx[0], a, 1e-15);
    double v = -2 * b / std::sqrt(a * a - b * b), u = std::sqrt(v * v + 4);
    double dz = -(a * u + b * v) / 2;
    Solution s(2, 3);
    s.xx = {u, v, 2};
    s.xc = {0, 2};
    s.y = {0, -dz};
    s.skx = {ZLM_SK_SUPBAS, ZLM_SK_SUPBAS, ZLM_SK_SUPBAS};
    std::vector<double> d = {a, b, dz};
    reduced_duals(f.current(), s, {0, 1, 2}, d);
    ConicResult r = postsolve_hand(f, lp, cone, s, d, "rotated heads");
    EXPECT_NEAR(r.s.xx[0], std::sqrt(2.0 / 3.0), 1e-12);
    EXPECT_NEAR(r.s.xx[1], std::sqrt(6.0), 1e-12);
  }
  {
    // Power cone (0.5, 0.5) over (x0, x1, z), x0 and x1 at costs 2 and 8,
    // z = 3: the quadratic (x0, z) with x0 at cost 8.
    Lp lp = acc_columns({{BK_FR, -inf, inf, 2}, {BK_FR, -inf, inf, 8}, {BK_FR, -inf, inf, 0}});
    add_row(lp, BK_FX, 3, 3, {{2, 1}});
    Cone cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_accdualfix(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    EXPECT_NEAR(f.lp().cx[0], 8.0, 1e-12);
    Solution s(2, 3);
    s.xx = {3, 0, 3};
    s.xc = {0, 3};
    s.y = {0, 8};
    s.skx = {ZLM_SK_SUPBAS, ZLM_SK_FIX, ZLM_SK_SUPBAS};
    std::vector<double> d = {8, -8};
    reduced_duals(f.current(), s, {0, 2}, d);
    ConicResult r = postsolve_hand(f, lp, cone, s, d, "whole left part");
    EXPECT_NEAR(r.s.xx[0], 6.0, 1e-12);
    EXPECT_NEAR(r.s.xx[1], 1.5, 1e-12);
  }
  {
    // Weights (0.25, 0.25, 0.5): x0, x1 merge (costs 2, 8) into a member of
    // weight 0.5 at cost 8; x2 in [0, 1] stays.
    Lp lp = acc_columns(
        {{BK_FR, -inf, inf, 2}, {BK_FR, -inf, inf, 8}, {BK_RA, 0, 1, 0}, {BK_FR, -inf, inf, 0}});
    add_row(lp, BK_FX, 3, 3, {{3, 1}});
    Cone cone(AFCOCO_TYPE_PPOW, {0, 1, 2, 3}, {0.25, 0.25, 0.5});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_accdualfix(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    EXPECT_NEAR(f.lp().cx[0], 8.0, 1e-12);
    Solution s(2, 4);
    s.xx = {9, 0, 1, 3};
    s.xc = {0, 3};
    s.y = {0, 48};
    s.skx = {ZLM_SK_SUPBAS, ZLM_SK_FIX, ZLM_SK_UPR, ZLM_SK_SUPBAS};
    std::vector<double> d = {8, 72, -48};
    reduced_duals(f.current(), s, {0, 2, 3}, d);
    ConicResult r = postsolve_hand(f, lp, cone, s, d, "part of the left part");
    EXPECT_NEAR(r.s.xx[0], 18.0, 1e-12);
    EXPECT_NEAR(r.s.xx[1], 4.5, 1e-12);
  }
}

TEST(AccDualSingleton, LinkedMemberTakesTheCost)
{
  {
    // min 2 x1 + 4 x2, (x0, x1, x2) rotated, x0 = 3 by a row: x0's cost drops
    // by 16 / 2 / 2 = 4; x1 = 6 and x2 = -6 come back.
    Lp lp = acc_columns({{BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 2}, {BK_FR, -inf, inf, 4}});
    add_row(lp, BK_FX, 3, 3, {{0, 1}});
    Cone cone(AFCOCO_TYPE_RQUAD, {0, 1, 2});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_accdualsingleton(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    EXPECT_EQ(f.lp().cx[0], -4.0);
    ConicResult r;
    expect_conic_recovers(f, lp, {cone}, "rotated", &r);
    EXPECT_NEAR(r.s.xx[1], 6.0, 1e-12);
    EXPECT_NEAR(r.s.xx[2], -6.0, 1e-12);
  }
  {
    // Power cone (0.5, 0.5) over (x0, x1, z), x0 = 4 linked by a row, x1 at
    // cost 2 and z at cost 1 free.
    Lp lp = acc_columns({{BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 2}, {BK_FR, -inf, inf, 1}});
    add_row(lp, BK_FX, 4, 4, {{0, 1}});
    Cone cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_accdualsingleton(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    EXPECT_NEAR(f.lp().cx[0], -0.125, 1e-15);
    expect_conic_recovers(f, lp, {cone}, "power, left linked");
  }
  {
    // The same cone with z = 3 linked: the quadratic (x0, z), x0 at cost 8.
    Lp lp = acc_columns({{BK_FR, -inf, inf, 2}, {BK_FR, -inf, inf, 8}, {BK_FR, -inf, inf, 0}});
    add_row(lp, BK_FX, 3, 3, {{2, 1}});
    Cone cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5});
    PresolveFixture f(lp);
    AccList list(f, {cone});
    ASSERT_EQ(prslv_accdualsingleton(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
    EXPECT_NEAR(f.lp().cx[0], 8.0, 1e-12);
    Solution s(2, 3);
    s.xx = {3, 0, 3};
    s.xc = {0, 3};
    s.y = {0, 8};
    s.skx = {ZLM_SK_SUPBAS, ZLM_SK_FIX, ZLM_SK_SUPBAS};
    std::vector<double> d = {8, -8};
    reduced_duals(f.current(), s, {0, 2}, d);
    ConicResult r = postsolve_hand(f, lp, cone, s, d, "power, right linked");
    EXPECT_NEAR(r.s.xx[0], 6.0, 1e-12);
    EXPECT_NEAR(r.s.xx[1], 1.5, 1e-12);
  }
}

TEST(AccRotation, DuplicateMembersRotateIntoTheKeptOne)
{
  // (t, u, v) quadratic, 3u + 4v = 5, min t: v kept, u at ratio 0.75.
  Lp lp = acc_columns({{BK_FR, -inf, inf, 1}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}});
  add_row(lp, BK_FX, 5, 5, {{1, 3}, {2, 4}});
  Cone cone(AFCOCO_TYPE_QUAD, {0, 1, 2});
  PresolveFixture f(lp);
  AccList list(f, {cone});
  const int32_t dups[1] = {1};
  const double ratios[1] = {0.75};
  double norm = 0.0;
  ASSERT_EQ(prslv_accdupvar(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 2, 1, dups,
                            ratios, &norm),
            0);
  EXPECT_DOUBLE_EQ(norm, 1.25);
  put_column(f, 2, {{1, 5}});
  put_column(f, 1, {});
  f.expect_consistent();
  Solution s(2, 3);
  s.xx = {1, 0, 1};
  s.xc = {0, 5};
  s.y = {0, 0.2};
  s.slc = {0, 0.2};
  s.skx = {ZLM_SK_SUPBAS, ZLM_SK_SUPBAS, ZLM_SK_SUPBAS};
  ConicResult r;
  r.s = s;
  r.a = AccPart(list.get());
  r.a.doty = {1, 0, -1};
  r.prosta = r.solsta = 1;
  ASSERT_EQ(run_postsolve_acc(f, r.s, r.a, &r.prosta, &r.solsta), 0);
  EXPECT_NEAR(r.s.xx[1], 0.6, 1e-15);
  EXPECT_NEAR(r.s.xx[2], 0.8, 1e-15);
  EXPECT_LE(conic_kkt_violation(f, lp, {cone}, r.s, r.a), 1e-12);
}

TEST(AccRotation, DoubletonRowsLeaveTheColumnInOneRow)
{
  // (t, w1, w2) quadratic; w1 + j = 1 and w2 - j = 0; min t: j = 0.5.
  Lp lp = acc_columns(
      {{BK_FR, -inf, inf, 1}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}, {BK_FR, -inf, inf, 0}});
  add_row(lp, BK_FX, 1, 1, {{1, 1}, {3, 1}});
  add_row(lp, BK_FX, 0, 0, {{2, 1}, {3, -1}});
  Cone cone(AFCOCO_TYPE_QUAD, {0, 1, 2});
  PresolveFixture f(lp);
  AccList list(f, {cone});
  const int32_t rows[2] = {1, 2}, positions[2] = {1, 2};
  const double g[2] = {1, 1}, pc[2] = {1, -1};
  int32_t keeps = -1;
  double coef = 0.0;
  ASSERT_EQ(prslv_accdoubleton(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 3, 2, rows,
                               positions, g, pc, &keeps, &coef),
            0);
  ASSERT_EQ(keeps, 1);
  EXPECT_NEAR(coef, rt2, 1e-15);
  EXPECT_NEAR(f.lp().blc[1], 1 / rt2, 1e-15);
  EXPECT_NEAR(f.lp().blc[2], 1 / rt2, 1e-15);
  put_column(f, 3, {{1, coef}});
  f.expect_consistent();
  // The reduced optimum: w2 = 1/sqrt2 by row 2, w1 = 0, j = 1/2, t = 1/sqrt2.
  Solution s(3, 4);
  s.xx = {1 / rt2, 0, 1 / rt2, 0.5};
  s.xc = {0, 1 / rt2, 1 / rt2};
  s.y = {0, 0, 1};
  s.skx = {ZLM_SK_SUPBAS, ZLM_SK_SUPBAS, ZLM_SK_SUPBAS, ZLM_SK_SUPBAS};
  s.skc = {ZLM_SK_SUPBAS, ZLM_SK_FIX, ZLM_SK_FIX};
  s.slc = {0, 0, 1};
  ConicResult r;
  r.s = s;
  r.a = AccPart(list.get());
  r.a.doty = {1, 0, -1};
  r.prosta = r.solsta = 1;
  ASSERT_EQ(run_postsolve_acc(f, r.s, r.a, &r.prosta, &r.solsta), 0);
  EXPECT_NEAR(r.s.xx[1], 0.5, 1e-12);
  EXPECT_NEAR(r.s.xx[2], 0.5, 1e-12);
  EXPECT_LE(conic_kkt_violation(f, lp, {cone}, r.s, r.a), 1e-12);
}

}  // namespace
