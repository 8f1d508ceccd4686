// Singleton ACCs: every member but one fixed, the cone becomes an interval
// of the last one. Each case is reduced, its linear remainder solved
// exhaustively, and the interior postsolve must rebuild an ACC dual that
// satisfies the conic optimality conditions of the problem as handed in
// (acc_check.h).
#include <gtest/gtest.h>

#include <cmath>

#include "acc_check.h"
#include "prslv/prlog_acc.h"
#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"

namespace {

const double inf = kInf;

struct Case {
  const char *label;
  Lp lp;
  Cone cone;
  int32_t key;    // the free member's key afterwards
  double lo, up;  // its bounds (not checked when NaN)
  int64_t records = 1;  // 2 where the follow-up fixes the free member
};

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(AccSingleton, IntervalsMapBackToConicOptima)
{
  const double e2 = std::exp(2.0);
  Case cases[] = {
      {"quad head free", acc_columns({{BK_RA, 0, 10, 1}, {BK_FX, 3, 3, 0}, {BK_FX, 4, 4, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}), BK_RA, 5, 10},
      {"quad head without bounds",
       acc_columns({{BK_FR, -inf, inf, 1}, {BK_FX, 3, 3, 0}, {BK_FX, 4, 4, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}), BK_LO, 5, inf},
      {"quad tail member", acc_columns({{BK_FX, 5, 5, 0}, {BK_RA, -10, 10, -1}, {BK_FX, 3, 3, 0}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}), BK_RA, -4, 4},
      {"rquad head", acc_columns({{BK_FX, 2, 2, 0}, {BK_FR, -inf, inf, 1}, {BK_FX, 2, 2, 0}}),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2}), BK_LO, 1, inf},
      {"rquad tail", acc_columns({{BK_FX, 2, 2, 0}, {BK_FX, 4, 4, 0}, {BK_FR, -inf, inf, -1}}),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2}), BK_RA, -4, 4},
      // The head's own lower bound 0.5 is the binding one beside a zero
      // tail: its dual stays there (moved onto the cone it left the gap
      // 0.5 lam).
      {"rquad head at its own bound, zero tail",
       acc_columns({{BK_LO, 0.5, inf, 1}, {BK_FX, 2, 2, 0}, {BK_FX, 0, 0, 0}}),
       Cone(AFCOCO_TYPE_RQUAD, {0, 1, 2}), BK_LO, 0.5, inf},
      {"pexp x0", acc_columns({{BK_FR, -inf, inf, 1}, {BK_FX, 1, 1, 0}, {BK_FX, 1, 1, 0}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2}), BK_LO, std::exp(1.0), inf},
      {"pexp x2", acc_columns({{BK_FX, e2, e2, 0}, {BK_FX, 1, 1, 0}, {BK_FR, -inf, inf, -1}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2}), BK_UP, -inf, 2},
      {"pexp x1 upper", acc_columns({{BK_FX, 1, 1, 0}, {BK_FR, -inf, inf, -1}, {BK_FX, -1, -1, 0}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2}), BK_RA, 0, 1.7632228343518968},
      {"pexp x1 lower", acc_columns({{BK_FX, 10, 10, 0}, {BK_FR, -inf, inf, 1}, {BK_FX, 1, 1, 0}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2}), BK_RA, nan, nan},
      {"pexp x2 at zero", acc_columns({{BK_FX, 3, 3, 0}, {BK_FR, -inf, inf, -1}, {BK_FX, 0, 0, 0}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2}), BK_RA, 0, 3},
      // A head fixed above the rounding level tolx^1.5 but below tolx (a
      // node of a mixed-integer search fixed x0 at 3.5e-12 beside tolx
      // 1e-8) bounds the free member as any other.
      {"pexp x1, head fixed below tolx",
       acc_columns({{BK_FX, 3.5e-8, 3.5e-8, 0}, {BK_FR, -inf, inf, -1}, {BK_FX, -1e-3, -1e-3, 0}}),
       Cone(AFCOCO_TYPE_PEXP, {0, 1, 2}), BK_RA, 0, nan},
      {"power left", acc_columns({{BK_FX, 4, 4, 0}, {BK_FR, -inf, inf, 1}, {BK_FX, 2, 2, 0}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5}), BK_LO, 1, inf},
      {"power right", acc_columns({{BK_FX, 4, 4, 0}, {BK_FX, 1, 1, 0}, {BK_FR, -inf, inf, -1}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5}), BK_RA, -2, 2},
      {"dual power left", acc_columns({{BK_FX, 2, 2, 0}, {BK_FR, -inf, inf, 1}, {BK_FX, 3, 3, 0}}),
       Cone(AFCOCO_TYPE_DPOW, {0, 1, 2}, {0.5, 0.5}), BK_LO, 1.125, inf},
      // Fixed members with costs: their reduced costs from the reduced
      // problem stay beside the ACC's dual entries.
      {"dual power left, costed root",
       acc_columns({{BK_FX, 2, 2, -1}, {BK_FR, -inf, inf, 1}, {BK_FX, 3, 3, 2}}),
       Cone(AFCOCO_TYPE_DPOW, {0, 1, 2}, {0.5, 0.5}), BK_LO, 1.125, inf},
      {"quad head, costed zero tail",
       acc_columns({{BK_FR, -inf, inf, 1}, {BK_FX, 0, 0, 3}, {BK_FX, 0, 0, -2}}),
       Cone(AFCOCO_TYPE_QUAD, {0, 1, 2}), BK_LO, 0, inf},
      {"power left, costed zero tail",
       acc_columns({{BK_FX, 4, 4, 1}, {BK_FR, -inf, inf, 1}, {BK_FX, 0, 0, -2}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.5, 0.5}), BK_LO, 0, inf},
      // A right member that a zero left member leaves no room (the interval
      // [-b, b] with b = 0): its dual goes to the cone along the zero left
      // members, whose share costs nothing.
      {"power right, zero left",
       acc_columns({{BK_FX, 0, 0, 0}, {BK_FX, 0, 0, 0}, {BK_FR, -inf, inf, -1}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.3, 0.7}), BK_FX, 0, 0, 2},
      {"dual power right, zero left",
       acc_columns({{BK_FX, 0, 0, 0}, {BK_FX, 0, 0, 0}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_DPOW, {0, 1, 2}, {0.5, 0.5}), BK_FX, 0, 0, 2},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    AccList list(f, {c.cone});
    ASSERT_EQ(prslv_accsingleton(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0)
        << c.label;
    ASSERT_EQ(f.p()->stk_num, c.records) << c.label;
    EXPECT_EQ(f.stats().acc_singletons, 1);
    int32_t j = -1;
    for (int32_t q = 0; q < 3; ++q)
      if (c.lp.bkx[q] != BK_FX) j = q;
    EXPECT_EQ(f.lp().bkx[j], c.key) << c.label;
    if (prslv_haslower(c.key) && !std::isnan(c.lo))
      EXPECT_NEAR(f.lp().blx[j], c.lo, 1e-12) << c.label;
    if (prslv_hasupper(c.key) && !std::isnan(c.up))
      EXPECT_NEAR(f.lp().bux[j], c.up, 1e-12) << c.label;
    ConicResult r;
    expect_conic_recovers(f, c.lp, {c.cone}, c.label, &r);
    if (std::string(c.label) == "quad head free") {
      EXPECT_DOUBLE_EQ(r.s.xx[0], 5.0);
      std::vector<double> d = r.a.block(0, 3);
      EXPECT_NEAR(d[0], 1.0, 1e-12);
      EXPECT_NEAR(d[1], -0.6, 1e-12);
      EXPECT_NEAR(d[2], -0.8, 1e-12);
    }
  }
}

TEST(AccSingleton, MemberPinnedAwayFromTheApexStays)
{
  // Fixed members that pin the last one at zero without all being zero:
  // the cone's dual there has no entry at that member, while the interval
  // [0, 0] would take any, so the ACC stays as it is. A left member fixed a
  // rounding below zero counts as the zero it stands for.
  Case cases[] = {
      {"power right, one zero left",
       acc_columns({{BK_FX, 2, 2, 0}, {BK_FX, 0, 0, 0}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.3, 0.7}), BK_FR, nan, nan},
      {"power right, one left a rounding below zero",
       acc_columns({{BK_FX, -1e-17, -1e-17, 0}, {BK_FX, 1.98, 1.98, 0}, {BK_FR, -inf, inf, 1}}),
       Cone(AFCOCO_TYPE_PPOW, {0, 1, 2}, {0.3, 0.7}), BK_FR, nan, nan},
      {"dual power right, one zero left",
       acc_columns({{BK_FX, 0, 0, 0}, {BK_FX, 3, 3, 0}, {BK_FR, -inf, inf, -1}}),
       Cone(AFCOCO_TYPE_DPOW, {0, 1, 2}, {0.5, 0.5}), BK_FR, nan, nan},
  };
  for (const Case &c : cases) {
    PresolveFixture f(c.lp);
    AccList list(f, {c.cone});
    ASSERT_EQ(prslv_accsingleton(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0)
        << c.label;
    EXPECT_EQ(f.stats().status, 0) << c.label;
    EXPECT_EQ(f.p()->stk_num, 0) << c.label;
    EXPECT_TRUE(afcoco_isactive(list.get(), 0)) << c.label;
    for (size_t q = 0; q < c.lp.bkx.size(); ++q) EXPECT_EQ(f.lp().bkx[q], c.lp.bkx[q]) << c.label;
  }
}

TEST(AccSingleton, GeometricMeanAndInfeasibleExponential)
{
  // A geometric-mean ACC is left as it is.
  Lp gm = acc_columns({{BK_FX, 4, 4, 0}, {BK_FR, -inf, inf, 1}, {BK_FX, 2, 2, 0}});
  PresolveFixture f(gm);
  AccList list(f, {Cone(AFCOCO_TYPE_PGM, {0, 1, 2})});
  ASSERT_EQ(prslv_accsingleton(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_TRUE(afcoco_isactive(list.get(), 0));
  // x0 = x2 = 1: 1 < e, no x1 > 0 meets x1 exp(1 / x1) <= 1.
  Lp ex = acc_columns({{BK_FX, 1, 1, 0}, {BK_FR, -inf, inf, 1}, {BK_FX, 1, 1, 0}});
  PresolveFixture g(ex);
  AccList elist(g, {Cone(AFCOCO_TYPE_PEXP, {0, 1, 2})});
  ASSERT_EQ(prslv_accsingleton(&g.settings(), g.p(), &g.sol(), &g.stats(), &g.work(), 0), 0);
  EXPECT_EQ(g.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(g.p()->stk_num, 0);
  // x0's upper bound above the rounding level but below tolx: the implied
  // lower bound exp(-30) leaves an interval narrower than tolx, and x0 is
  // fixed inside it.
  Lp low = acc_columns({{BK_RA, 0, 5e-7, 1}, {BK_FX, 1, 1, 0}, {BK_FX, -30, -30, 0}});
  PresolveFixture h(low);
  AccList hlist(h, {Cone(AFCOCO_TYPE_PEXP, {0, 1, 2})});
  ASSERT_EQ(prslv_accsingleton(&h.settings(), h.p(), &h.sol(), &h.stats(), &h.work(), 0), 0);
  EXPECT_EQ(h.stats().status, 0);
  EXPECT_EQ(h.lp().bkx[0], BK_FX);
  EXPECT_GE(h.lp().blx[0], std::exp(-30.0));
  EXPECT_LE(h.lp().bux[0], 5e-7);
  EXPECT_NEAR(g.sol().doty[0], std::exp(-1.0), 1e-15);
  EXPECT_EQ(g.sol().doty[2], -1.0);
}

}  // namespace
