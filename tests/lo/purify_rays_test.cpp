// The ray searches of basis identification's pushes (a dual ray for a
// primal infeasible problem, a primal ray for a dual infeasible one), the
// certificate check that decides whether a ray found counts, and the
// write-back of a basic solution's statuses and bound duals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "common/sysenvtest.h"
#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "lo/purify_object.h"
#include "prslv/lo.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/simtask.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

class PurifyRays : public SysEnvTest {};

// One row x1 + x2 = b, x1 ≥ 0 basic with reduced cost 1 (dual interior),
// x2 nonbasic. With b = −1 the problem is infeasible: the leaving x1's
// primal distance 0 − ρb = 1 sends its reduced cost up, nothing blocks, and
// the ray is y = −1 with s = (1, 1) and the row's logical 1 (Aᵀy + s = 0,
// bᵀy = 1 > 0). With b = 1 the step goes towards zero as without the
// search. An x2 at its upper bound 5 with reduced cost −1 blocks the rise
// and enters instead; basic at −1 below its bound, its row then gives the
// same ray (the search over the rows of infeasible basic columns).
TEST_F(PurifyRays, DualPushFindsTheFarkasRayOfAnInfeasibleRow)
{
  const std::vector<int64_t> colptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1, 1}, c{1, 1}, bl{0, 0};
  const struct {
    const char *what;
    double b, u2;
    uint8_t x2;
    double d2;
    bool ray;
    int32_t basic;  // the basic column afterwards
  } cases[] = {
      {"infeasible row", -1.0, INF, SIM_LL, 1.0, true, 0},
      {"feasible row", 1.0, INF, SIM_LL, 1.0, false, 0},
      {"an upper bound blocks the rise", -1.0, 5.0, SIM_UL, -1.0, true, 1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<double> b{k.b}, bu{INF, k.u2};
    const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, in, false));
    std::vector<double> d{1.0, k.d2, 0.0};
    std::vector<uint8_t> status{SIM_BS, k.x2, SIM_EQ};
    std::vector<int32_t> head{0};
    purify_crashinfo info;
    purify_ray ray;
    ASSERT_TRUE(purify_dual(sys, lp, d, status, head, 1e-6, info, nullptr, nullptr, &ray));
    EXPECT_EQ(ray.found, k.ray);
    EXPECT_EQ(info.dualrays, k.ray ? 1 : 0);
    EXPECT_EQ(head[0], k.basic);
    if (k.ray) {
      ASSERT_EQ(ray.y.size(), 1u);
      ASSERT_EQ(ray.s.size(), 3u);
      EXPECT_DOUBLE_EQ(ray.y[0], -1.0);
      EXPECT_DOUBLE_EQ(ray.s[0], 1.0);
      EXPECT_DOUBLE_EQ(ray.s[1], 1.0);
      EXPECT_DOUBLE_EQ(ray.s[2], 1.0);
    } else {
      EXPECT_NEAR(d[0], 0.0, 1e-15);  // the step to zero of the plain push
    }
    if (k.basic == 1) EXPECT_EQ(status[0], SIM_LL);
    // Without the search the same start never gives a ray.
    std::vector<double> d0{1.0, k.d2, 0.0};
    std::vector<uint8_t> s0{SIM_BS, k.x2, SIM_EQ};
    std::vector<int32_t> h0{0};
    purify_crashinfo i0;
    ASSERT_TRUE(purify_dual(sys, lp, d0, s0, h0, 1e-6, i0));
    EXPECT_EQ(i0.dualrays, 0);
  }
}

// x1 + x2 = −5e-8, x ≥ 0: x1 basic with a zero reduced cost lies 5e-8
// below its bound, with x2 at its lower bound. The search over the rows of
// infeasible basic columns takes its row, and finds the ray y = −1, only
// when that is beyond the primal tolerance it is given.
TEST_F(PurifyRays, DualPushTakesTheRowsOfColumnsBeyondItsPrimalTolerance)
{
  const std::vector<int64_t> colptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1, 1}, c{0, 1}, b{-5e-8}, bl{0, 0}, bu{INF, INF};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  const struct {
    double tol_x;
    bool ray;
  } cases[] = {{1e-9, true}, {1e-8, true}, {1e-7, false}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.tol_x);
    std::vector<double> d{0.0, 1.0, 0.0};
    std::vector<uint8_t> status{SIM_BS, SIM_LL, SIM_EQ};
    std::vector<int32_t> head{0};
    purify_crashinfo info;
    purify_ray ray;
    ASSERT_TRUE(purify_dual(sys, lp, d, status, head, 1e-7, info, nullptr, nullptr, &ray, k.tol_x));
    EXPECT_EQ(ray.found, k.ray);
    if (k.ray) {
      ASSERT_EQ(ray.y.size(), 1u);
      EXPECT_DOUBLE_EQ(ray.y[0], -1.0);
    }
  }
}

// minimize c1·x1 subject to x1 − x2 = 0, x ≥ 0, x2 basic: with c1 = −1 the
// reduced cost of x1 is −1 and its rise, x2 following without a bound
// above, gives the ray (1, 1). An upper bound 3 on x2 blocks it; c1 = 1
// gives no candidate.
TEST_F(PurifyRays, PrimalPushFindsTheRayOfAnUnboundedColumn)
{
  const std::vector<int64_t> colptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1, -1}, b{0}, bl{0, 0};
  const struct {
    const char *what;
    double c1, u2;
    bool ray;
  } cases[] = {
      {"unbounded", -1.0, INF, true},
      {"blocked by a bound", -1.0, 3.0, false},
      {"cost rises", 1.0, INF, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<double> c{k.c1, 0.0}, bu{INF, k.u2};
    const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, in, false));
    std::vector<double> x{0.0, 0.0, 0.0};
    std::vector<uint8_t> status{SIM_LL, SIM_BS, SIM_EQ};
    std::vector<int32_t> head{1};
    purify_crashinfo info;
    purify_ray ray;
    ASSERT_TRUE(
        purify_primal(sys, lp, x, status, head, 1e-9, info, nullptr, nullptr, nullptr, &ray));
    EXPECT_EQ(ray.found, k.ray);
    EXPECT_EQ(info.primalrays, k.ray ? 1 : 0);
    if (k.ray) {
      ASSERT_EQ(ray.x.size(), 3u);
      EXPECT_DOUBLE_EQ(ray.x[0], 1.0);
      EXPECT_DOUBLE_EQ(ray.x[1], 1.0);
      EXPECT_DOUBLE_EQ(ray.x[2], 0.0);
    }
  }
}

// minimize −x1 subject to x1 − x2 + x3 = 0, x ≥ 0, x3 ≤ 2 basic at 0:
// the rise of x1 is blocked at once by x3, so the search first exchanges
// the two; then x2's reduced cost −1 gives the ray (1, 1, 0).
TEST_F(PurifyRays, PrimalRaySearchStepsPastABlockingColumn)
{
  const std::vector<int64_t> colptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1, -1, 1}, c{-1, 0, 0}, b{0}, bl{0, 0, 0}, bu{INF, INF, 2};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  std::vector<double> x{0.0, 0.0, 0.0, 0.0};
  std::vector<uint8_t> status{SIM_LL, SIM_LL, SIM_BS, SIM_EQ};
  std::vector<int32_t> head{2};
  purify_crashinfo info;
  purify_ray ray;
  ASSERT_TRUE(purify_primal(sys, lp, x, status, head, 1e-9, info, nullptr, nullptr, nullptr, &ray));
  ASSERT_TRUE(ray.found);
  EXPECT_EQ(head[0], 0);
  EXPECT_EQ(status[2], SIM_LL);
  EXPECT_EQ(ray.x, (std::vector<double>{1.0, 1.0, 0.0, 0.0}));
}

// The certificate check: x1 + x2 = −1 with x ≥ 0 (x2 ≤ 4 in the ray
// cases' problem, cost −1 on x1, row x1 − x2 = 0 there).
TEST(PurifyCertificate, HoldsOnlyWhenItsConditionsDo)
{
  const std::vector<int64_t> colptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  {
    const std::vector<double> val{1, 1}, c{0, 0}, b{-1}, bl{0, 0}, bu{INF, INF};
    const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
    const struct {
      const char *what;
      double y;
      bool holds;
    } cases[] = {{"y = −2, scaled to −1", -2.0, true},
                 {"y = 1 raises nothing", 1.0, false},
                 {"y = 0", 0.0, false},
                 {"y not a number", std::nan(""), false}};
    for (const auto &k : cases) {
      SCOPED_TRACE(k.what);
      simtask_result res;
      res.solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
      res.y = {k.y};
      EXPECT_EQ(purify_certificateholds(in, res), k.holds);
      if (k.holds) {
        EXPECT_DOUBLE_EQ(res.y[0], -1.0);
        EXPECT_EQ(res.s, (std::vector<double>{1.0, 1.0}));
        EXPECT_DOUBLE_EQ(res.dobj, 1.0);
      }
    }
    // The same y when x2 has no lower bound: s_2 = 1 leans on a missing
    // bound.
    const std::vector<double> free2{0, -INF};
    const simlp_input in2 = zolmatest::simlpinput(1, colptr, sub, val, c, b, free2, bu);
    simtask_result res;
    res.solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
    res.y = {-1.0};
    EXPECT_FALSE(purify_certificateholds(in2, res));
  }
  const std::vector<double> val{1, -1}, c{-1, 0}, b{0}, bl{0, 0};
  const struct {
    const char *what;
    double u2, x1, x2;
    bool holds;
  } rays[] = {{"(2, 2)", INF, 2.0, 2.0, true},
              {"A x ≠ 0", INF, 1.0, 0.5, false},
              {"towards the bound of x2", 4.0, 1.0, 1.0, false},
              {"cost does not fall", INF, -1.0, -1.0, false}};
  for (const auto &k : rays) {
    SCOPED_TRACE(k.what);
    const std::vector<double> bu{INF, k.u2};
    const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
    simtask_result res;
    res.solsta = SIM_SOLSTA_DUAL_INFEAS_CER;
    res.x = {k.x1, k.x2};
    EXPECT_EQ(purify_certificateholds(in, res), k.holds);
  }
  // Any other status holds no certificate.
  const std::vector<double> val1{1, 1}, c1{0, 0}, b1{-1}, bl1{0, 0}, bu1{INF, INF};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val1, c1, b1, bl1, bu1);
  simtask_result res;
  res.solsta = SIM_SOLSTA_OPTIMAL;
  res.y = {-1.0};
  EXPECT_FALSE(purify_certificateholds(in, res));
}

// The write-back by status: basic columns split the reduced cost by its
// sign, one at its lower bound takes it whole in slx (even of the wrong
// sign), one at its upper bound −s in sux, one between its bounds none; a
// fixed column with unequal bounds goes to the bound of larger size.
TEST(PurifyWriteBack, BoundDualsByStatus)
{
  const std::vector<uint8_t> colsta{SIM_BS, SIM_BS, SIM_LL, SIM_LL,     SIM_UL, SIM_EQ,
                                    SIM_EQ, SIM_EQ, SIM_SB, SIM_BS | 1, SIM_EQ /* logical */};
  const int32_t n = 10;
  const std::vector<double> bl{0, 0, 0, 0, -INF, 2, -5, -1, -INF, 0},
      bu{INF, INF, INF, 1, 3, 2, 1, 7, INF, INF};
  const std::vector<double> s{2.0, -3.0, 4.0, -1e-9, -5.0, -6.0, 7.0, 8.0, 1e-10, 1.0};
  std::vector<int32_t> act(n, -1);
  purify_enginestatuses(colsta, n, act.data());
  EXPECT_EQ(act, (std::vector<int32_t>{LO_ACT_STA_BASIC, LO_ACT_STA_BASIC, LO_ACT_STA_ON_LOW,
                                       LO_ACT_STA_ON_LOW, LO_ACT_STA_ON_UP, LO_ACT_STA_FIXED,
                                       LO_ACT_STA_FIXED, LO_ACT_STA_FIXED,
                                       LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_BASIC}));
  std::vector<double> slx(n, -1.0), sux(n, -1.0);
  ASSERT_TRUE(
      purify_splitduals(n, bl.data(), bu.data(), s.data(), act.data(), slx.data(), sux.data()));
  EXPECT_EQ(slx, (std::vector<double>{2.0, 0.0, 4.0, -1e-9, 0.0, 0.0, 7.0, 8.0, 0.0, 1.0}));
  EXPECT_EQ(sux, (std::vector<double>{0.0, 3.0, 0.0, 0.0, 5.0, 6.0, 0.0, 0.0, 0.0, 0.0}));
  // Fixed with equal bounds stays fixed; −5 ≤ x ≤ 1 goes to its upper
  // bound (|1| < |−5|), −1 ≤ x ≤ 7 to its lower one.
  EXPECT_EQ(act[5], LO_ACT_STA_FIXED);
  EXPECT_EQ(act[6], LO_ACT_STA_ON_UP);
  EXPECT_EQ(act[7], LO_ACT_STA_ON_LOW);
  std::vector<int32_t> bad{LO_ACT_STA_DUAL_INTERIOR};
  EXPECT_FALSE(
      purify_splitduals(1, bl.data(), bu.data(), s.data(), bad.data(), slx.data(), sux.data()));
}

// After a repaired factorization: the dropped columns leave with the
// statuses of their classification codes (0 lower, 1 upper, 2 fixed, 4
// between the bounds), the heading's columns, the slacks among them, are
// basic.
TEST_F(PurifyRays, RepairedBasisTakesTheStatusesOfTheCodes)
{
  purifyt *obj = purify_create(sys, 3, 7);
  ASSERT_NE(obj, nullptr);
  obj->var_domain = {0, 1, 2, 4, 2, 2, 2};
  obj->var_act_sta.assign(7, LO_ACT_STA_BASIC);
  obj->basis = {4, 5, 6};  // the slacks of the three rows took every position
  purify_lux_repairbasis(obj, {0, 1, 2, 3});
  EXPECT_EQ(obj->var_act_sta,
            (std::vector<int32_t>{LO_ACT_STA_ON_LOW, LO_ACT_STA_ON_UP, LO_ACT_STA_FIXED,
                                  LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_BASIC, LO_ACT_STA_BASIC,
                                  LO_ACT_STA_BASIC}));
  purify_free(&obj);
}

}  // namespace
