// Sensitivity ranges of an optimal basic solution whose numbers carry the
// rounding errors an optimizer leaves within its tolerances: a basic level a
// hair outside its bound, a reduced cost a hair of the wrong sign, a value
// of -0. (degen3, qap8 and greenbea give such solutions: a basic constraint
// 1e-16 above its upper bound, a basic variable 6e-13 below its lower bound,
// a nonbasic reduced cost of -6e-14.)
//
//   minimize -x0 - x1 - 1e-14 x2
//     c0: x0 + 2 x1 <= 4     c1: 3 x0 + x1 <= 6     c2: x0 + x1 <= 2.8 - 1e-13
//     x0 >= 1.6 + 1e-13,  x1 >= 0,  x2 >= 0 (in no constraint)
//
// The basis {x0, x1, c2} puts x = (1.6, 1.2): x0 and c2 sit 1e-13 on the
// wrong side of a bound, x2 is nonbasic at 0 with the reduced cost -1e-14.
#include "solution_fixture.h"

#include <cmath>

namespace {

class SensitivityRounding : public SolTest {
protected:
  void SetUp() override
  {
    SolTest::SetUp();
    ASSERT_EQ(ZLM_appendcons(task, 3), 0);
    ASSERT_EQ(ZLM_appendvars(task, 3), 0);
    ASSERT_EQ(ZLM_putcj(task, 0, -1.0), 0);
    ASSERT_EQ(ZLM_putcj(task, 1, -1.0), 0);
    ASSERT_EQ(ZLM_putcj(task, 2, -1e-14), 0);
    const ZLMint32t sub[] = {0, 1};
    const double r0[] = {1.0, 2.0}, r1[] = {3.0, 1.0}, r2[] = {1.0, 1.0};
    ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, r0), 0);
    ASSERT_EQ(ZLM_putarow(task, 1, 2, sub, r1), 0);
    ASSERT_EQ(ZLM_putarow(task, 2, 2, sub, r2), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 4.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -1e30, 6.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_UP, -1e30, 2.8 - 1e-13), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 1.6 + 1e-13, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_LO, 0.0, 1e30), 0);
    const ZLMint32t skc[] = {ZLM_SK_UPR, ZLM_SK_UPR, ZLM_SK_BAS};
    const ZLMint32t skx[] = {ZLM_SK_BAS, ZLM_SK_BAS, ZLM_SK_LOW};
    const double xc[] = {4.0, 6.0, 2.8}, xx[] = {1.6, 1.2, -0.0}, y[] = {-0.4, -0.2, 0.0};
    // The zero duals of c2 and x0 come as -0, as an optimizer may leave them.
    const double slc[] = {0.0, 0.0, 0.0}, suc[] = {0.4, 0.2, -0.0};
    const double slx[] = {-0.0, 0.0, -1e-14}, sux[] = {0.0, 0.0, 0.0};
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc, skx, nullptr, xc, xx, y, slc, suc, slx, sux,
                              nullptr),
              0);
    setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
    reports.clear();
  }
};

// A range is a change of the current bound or cost: its left end is never
// above 0 and its right end never below, whatever side of its bound the
// rounding left an item on.
TEST_F(SensitivityRounding, RangesNeverCrossTheCurrentValue)
{
  const ZLMint32t subi[] = {2, 0}, marki[] = {ZLM_MARK_UP, ZLM_MARK_UP};
  const ZLMint32t subj[] = {0, 2}, markj[] = {ZLM_MARK_LO, ZLM_MARK_LO};
  double lpi[2], rpi[2], lri[2], rri[2], lpj[2], rpj[2], lrj[2], rrj[2];
  ASSERT_EQ(ZLM_primalsensitivity(task, 2, subi, marki, 2, subj, markj, lpi, rpi, lri, rri, lpj,
                                  rpj, lrj, rrj),
            0);
  // Basic c2 with an upper bound below its activity: the bound cannot come
  // down without cutting the basic level off; it may rise without limit.
  EXPECT_EQ(lri[0], 0.0);
  EXPECT_EQ(rri[0], 1e30);
  // The nonbasic c0 is ranged by the basic levels with no room at a level
  // past its bound: x1 reaches 0 when c0 comes down by 2, while x0 blocks
  // any rise at once.
  EXPECT_NEAR(lri[1], -2.0, 1e-12);
  EXPECT_EQ(rri[1], 0.0);
  // Basic x0 with a lower bound above its value: the bound cannot rise.
  EXPECT_EQ(lrj[0], -1e30);
  EXPECT_EQ(rrj[0], 0.0);

  double lp[2], rp[2], lr[2], rr[2];
  ASSERT_EQ(ZLM_dualsensitivity(task, 2, subj, lp, rp, lr, rr), 0);
  // x2 at its lower bound with a reduced cost of -1e-14: its cost cannot come
  // down without making the basis lose optimality; it may rise freely.
  EXPECT_EQ(lr[1], 0.0);
  EXPECT_EQ(rr[1], 1e30);
  // Its value -0 is its price, given as a plain 0.
  EXPECT_EQ(lp[1], 0.0);
  EXPECT_FALSE(std::signbit(lp[1]));
  EXPECT_FALSE(std::signbit(rp[1]));
  for (int k = 0; k < 2; ++k) {
    EXPECT_LE(lri[k], 0.0);
    EXPECT_GE(rri[k], 0.0);
    EXPECT_LE(lrj[k], 0.0);
    EXPECT_GE(rrj[k], 0.0);
    EXPECT_LE(lr[k], 0.0);
    EXPECT_GE(rr[k], 0.0);
  }
}

// A bound whose dual is -0 has the shadow price 0, with no sign: the report
// would print it as -0.000000e+00.
TEST_F(SensitivityRounding, ShadowPricesOfMinusZeroArePlainZero)
{
  const ZLMint32t subi[] = {2}, marki[] = {ZLM_MARK_UP};
  const ZLMint32t subj[] = {0}, markj[] = {ZLM_MARK_LO};
  double lpi[1], rpi[1], lri[1], rri[1], lpj[1], rpj[1], lrj[1], rrj[1];
  ASSERT_EQ(ZLM_primalsensitivity(task, 1, subi, marki, 1, subj, markj, lpi, rpi, lri, rri, lpj,
                                  rpj, lrj, rrj),
            0);
  for (const double price : {lpi[0], rpi[0], lpj[0], rpj[0]}) {
    EXPECT_EQ(price, 0.0);
    EXPECT_FALSE(std::signbit(price));
  }
}

}  // namespace
