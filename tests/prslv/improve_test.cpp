// The bound improvement stage on small problems: the reductions it must
// find (and must not), the certificates it writes, and the recovery of an
// optimal primal-dual solution of the original problem by postsolve.
#include <gtest/gtest.h>

#include <algorithm>

#include "prslv/prslv_improve.h"
#include "prslv/prslv_improve_ctx.h"
#include "random_lp.h"
#include "reduce_check.h"
#include "zolma.h"

namespace {

int32_t improve(PresolveFixture &f, int32_t relax_ranged = 0)
{
  return prslv_improve_bounds(&f.settings(), relax_ranged, f.p(), &f.sol(), &f.stats(), &f.work(),
                              f.acolt(), nullptr);
}

// 2x + 3y = 6 with y free (cost 1, no other entry), x + z >= 1, x in
// [0, 3], z >= 0 (cost 1). Optimum x = 3, y = 0, z = 0.
Lp free_singleton_lp()
{
  Lp lp;
  lp.bkc = {BK_FX, BK_LO};
  lp.blc = {6.0, 1.0};
  lp.buc = {6.0, kInf};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_FR, BK_LO};
  lp.blx = {0.0, -kInf, 0.0};
  lp.bux = {3.0, kInf, kInf};
  lp.cx = {0.0, 1.0, 1.0};
  lp.cols = {{{0, 2.0}, {1, 1.0}}, {{0, 3.0}}, {{1, 1.0}}};
  return lp;
}

TEST(PrslvImprove, FreeSingletonLeavesWithItsEquality)
{
  Lp lp = free_singleton_lp();
  PresolveFixture f(lp);
  ASSERT_EQ(improve(f), 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_EQ(f.lp().bkc[0], BK_FR);
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  expect_recovers(f, lp, false, "free singleton");
}

// x0 in [0, 5] (cost 3) in c0: x0 + x1 >= 1 and c1: x0 + x2 >= 1, x1 and
// x2 >= 0 singletons with cost 1. The singletons bound y0, y1 <= 1, so the
// reduced cost of x0 is at least 1: x0 goes to its lower bound.
Lp dominated_lp(int32_t bk0, double cost0)
{
  Lp lp;
  lp.bkc = {BK_LO, BK_LO};
  lp.blc = {1.0, 1.0};
  lp.buc = {kInf, kInf};
  lp.cc = {0.0, 0.0};
  lp.bkx = {bk0, BK_LO, BK_LO};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {5.0, kInf, kInf};
  lp.cx = {cost0, 1.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}}, {{1, 1.0}}};
  return lp;
}

TEST(PrslvImprove, DominatedColumnFixedAtItsLowerBound)
{
  for (int32_t bk : {BK_RA, BK_LO}) {
    Lp lp = dominated_lp(bk, 3.0);
    PresolveFixture f(lp);
    ASSERT_EQ(improve(f), 0);
    EXPECT_EQ(f.stats().status, 0);
    EXPECT_EQ(f.lp().bkx[0], BK_FX) << bk;
    EXPECT_DOUBLE_EQ(f.lp().blx[0], 0.0);
    expect_recovers(f, lp, true, "dominated column");
  }
}

TEST(PrslvImprove, ColumnWithCheapDualsKept)
{
  // With cost 1.5 the reduced cost of x0 ranges over [-0.5, 1.5]: no sign.
  Lp lp = dominated_lp(BK_RA, 1.5);
  PresolveFixture f(lp);
  ASSERT_EQ(improve(f), 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_NE(f.lp().bkx[0], BK_FX);
  expect_recovers(f, lp, true, "kept column");
}

// A free singleton column x (coefficient a, cost c) in a BK_LO or BK_UP row
// r0: x0 + a x >= 0 (or <= 0), x0 in [0, 1] (cost 0). The equalities
// x0 + x2 = 1 and x0 - x2 = 0 (x2 in [0, 1]) keep x0 from becoming a
// singleton column.
Lp free_in_inequality(int32_t bkc, double a, double c, double cc)
{
  Lp lp;
  lp.bkc = {bkc, BK_FX, BK_FX};
  lp.blc = {bkc == BK_LO ? 0.0 : -kInf, 1.0, 0.0};
  lp.buc = {bkc == BK_UP ? 0.0 : kInf, 1.0, 0.0};
  lp.cc = {cc, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_FR, BK_RA};
  lp.blx = {0.0, -kInf, 0.0};
  lp.bux = {1.0, kInf, 1.0};
  lp.cx = {0.0, c, 0.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}, {2, 1.0}}, {{0, a}}, {{1, 1.0}, {2, -1.0}}};
  return lp;
}

TEST(PrslvImprove, FreeSingletonDualInfeasibleRay)
{
  struct Case {
    const char *name;
    int32_t bkc;
    double a, c, cc;
  } cases[] = {
      {"BK_LO row, negative cost", BK_LO, 1.0, -2.0, 0.0},
      {"BK_UP row, positive cost", BK_UP, 2.0, 3.0, 0.0},
      // cc_i + c / a = 5 - 1 > 0 with c < 0: the ray goes down although
      // the cost is negative.
      {"BK_UP row, row cost dominates", BK_UP, 1.0, -1.0, 5.0},
  };
  for (const Case &cs : cases) {
    Lp lp = free_in_inequality(cs.bkc, cs.a, cs.c, cs.cc);
    PresolveFixture f(lp);
    ASSERT_EQ(improve(f), 0) << cs.name;
    ASSERT_EQ(f.stats().status, ZLM_PRO_STA_DUAL_INFEAS) << cs.name;
    EXPECT_EQ(f.sol().itrprosta, ZLM_PRO_STA_DUAL_INFEAS);
    EXPECT_EQ(f.sol().itrsolsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
    const Solution &s = f.kept();
    // A ray of the reduced problem: row activities follow x, the row's
    // free side absorbs them, and the objective falls.
    double ax = cs.a * s.xx[1] + s.xx[0];
    EXPECT_DOUBLE_EQ(s.xc[0], ax) << cs.name;
    if (cs.bkc == BK_LO) EXPECT_GT(s.xc[0], 0.0) << cs.name;
    if (cs.bkc == BK_UP) EXPECT_LT(s.xc[0], 0.0) << cs.name;
    EXPECT_LT(cs.c * s.xx[1] + cs.cc * s.xc[0], 0.0) << cs.name;
    EXPECT_EQ(s.skx[1], ZLM_SK_SUPBAS);
  }
}

TEST(PrslvImprove, FreeSingletonFixesItsRow)
{
  // Cost 4, a = 2 in a BK_LO row with cc = 0: y = 2 makes cc + y > 0, the
  // row becomes an equality at its lower bound and x is substituted out.
  Lp lp = free_in_inequality(BK_LO, 2.0, 4.0, 0.0);
  PresolveFixture f(lp);
  ASSERT_EQ(improve(f), 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_EQ(f.lp().bkc[0], BK_FR);
  EXPECT_EQ(f.lp().bkx[1], BK_FX);
  expect_recovers(f, lp, false, "free singleton in a BK_LO row");
}

TEST(PrslvImprove, RowInfeasibleOnItsActivity)
{
  // x0 + x1 <= -1 with x >= 0 (x0 also in a second row).
  Lp lp;
  lp.bkc = {BK_UP, BK_UP};
  lp.blc = {-kInf, -kInf};
  lp.buc = {-1.0, 5.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_LO, BK_LO, BK_LO};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {kInf, kInf, kInf};
  lp.cx = {1.0, 1.0, 1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{1, 1.0}}};
  PresolveFixture f(lp);
  ASSERT_EQ(improve(f), 0);
  ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
  CertCheck c = primal_certificate(lp, f.kept());
  EXPECT_LE(c.residual, 1e-12);
  EXPECT_GT(c.value, 0.0);
}

// x0, x1, x2 in [0, 10] with cost -1 in c0: x0 + x1 + x2 <= 4,
// c1: x0 + x1 - x2 >= -4 and c2: x1 + x2 <= 3. The first row implies the
// upper bound 4 of each; the dual bounds decide nothing.
Lp ranged_lp()
{
  Lp lp;
  lp.bkc = {BK_UP, BK_LO, BK_UP};
  lp.blc = {-kInf, -4.0, -kInf};
  lp.buc = {4.0, kInf, 3.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {10.0, 10.0, 10.0};
  lp.cx = {-1.0, -1.0, -1.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}, {{0, 1.0}, {1, -1.0}, {2, 1.0}}};
  return lp;
}

TEST(PrslvImprove, RangedVariableLosesItsImpliedBound)
{
  Lp lp = ranged_lp();
  for (int32_t keep : {0, 1}) {
    PresolveFixture f(lp);
    f.settings().keep_primal = keep;
    ASSERT_EQ(improve(f, keep), 0);
    EXPECT_EQ(f.stats().relaxed_upper + f.stats().relaxed_lower, 0);
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(f.lp().bkx[j], BK_RA);
  }
  PresolveFixture f(lp);
  ASSERT_EQ(improve(f, 1), 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_EQ(f.stats().relaxed_upper, 3);
  expect_recovers(f, lp, true, "relaxed ranged variables");
}

// Two singleton columns of one equality x0 + 2 x1 + x2 = 2.5 with cost
// ratios 2 and ratio2; x2 (cost -1) is pinned at 0.5 by x2 + x3 = 1 and
// x2 - x3 = 0.
Lp twin_singletons(double ratio2)
{
  Lp lp;
  lp.bkc = {BK_FX, BK_FX, BK_FX};
  lp.blc = {2.5, 1.0, 0.0};
  lp.buc = {2.5, 1.0, 0.0};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_RA, BK_RA};
  lp.blx = {0.0, 0.0, 0.0, 0.0};
  lp.bux = {1.0, 1.0, 2.0, 1.0};
  lp.cx = {2.0, 2.0 * ratio2, -1.0, 0.0};
  lp.cols = {{{0, 1.0}}, {{0, 2.0}}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, -1.0}}};
  return lp;
}

TEST(PrslvImprove, DuplicateSingletonColumnsMerged)
{
  struct Case {
    double ratio;
    bool merged;
  } cases[] = {{2.0, true}, {2.0 * (1.0 + 1e-12), true}, {2.001, false}};
  for (const Case &c : cases) {
    Lp lp = twin_singletons(c.ratio);
    PresolveFixture f(lp);
    ASSERT_EQ(improve(f), 0);
    EXPECT_EQ(f.stats().dup_vars > 0, c.merged) << c.ratio;
    expect_recovers(f, lp, false, "twin singletons", 1e-8);
  }
}

TEST(PrslvImprove, EmptyProblems)
{
  Lp none;
  PresolveFixture f(none);
  EXPECT_EQ(improve(f, 1), 0);
  Lp cols_only;
  cols_only.bkx = {BK_RA};
  cols_only.blx = {0.0};
  cols_only.bux = {1.0};
  cols_only.cx = {1.0};
  cols_only.cols = {{}};
  PresolveFixture g(cols_only);
  EXPECT_EQ(improve(g, 1), 0);
  EXPECT_EQ(g.stats().status, 0);
}

TEST(PrslvImprove, ReductionLimitStopsTheStage)
{
  Lp lp = dominated_lp(BK_RA, 3.0);
  PresolveFixture f(lp);
  f.settings().max_num_reductions = 0;
  EXPECT_EQ(improve(f), PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
}

}  // namespace

namespace {

// Random problems: whatever the stage decides must agree with the
// problem, and an optimum must come back through postsolve.
TEST(PrslvImprove, RandomProblemsRecover)
{
  int32_t solved = 0, forcing = 0;
  for (uint32_t seed = 0; seed < 600; ++seed) {
    Lp lp = seed < 300 ? random_lp(seed, 3, 4) : random_lp(seed, 4, 4);
    PresolveFixture f(lp);
    ASSERT_EQ(improve(f, static_cast<int32_t>(seed % 2)), 0) << seed;
    forcing += f.stats().forcing_vars;
    solved += expect_outcome(f, lp, "seed " + std::to_string(seed));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(solved, 50);
  // Forcing columns are among the reductions checked.
  EXPECT_GT(forcing, 0);
}

// Two singleton columns g, h >= 1 of an equality whose dual bounds cross:
// g's cost c_g at -0.04852 g bounds y from below, h (-60 at 60 h) from
// above at -1, and x2 ties the row to a second one. The ray that raises h by
// one and g by 60/0.04852 lowers the objective by 60 + 1236.6 c_g. With
// c_g = 0.048519993834 (the cost a wide LP's presolve left from -1844.65,
// its exact value 0.04852) that is 7.6e-6 over a move of 1237, 6e-9 per
// unit: no proof with a dual tolerance of 1e-8, where the bounds cross by
// 1.3e-7. With c_g = 0.0485 the ray falls by 2e-5 per unit and proves the
// problem unbounded.
TEST(PrslvImprove, CrossingSingletonDualsNeedADescendingRay)
{
  struct Case {
    const char *name;
    double cg;
    bool certified;
  } cases[] = {
      {"rounding", 0.048519993834249264, false},
      {"genuine", 0.0485, true},
  };
  for (const Case &cs : cases) {
    Lp lp;
    lp.bkc = {BK_FX, BK_LO};
    lp.blc = {-38181.813043595001, 0.0};
    lp.buc = {-38181.813043595001, kInf};
    lp.cc = {0.0, 0.0};
    lp.bkx = {BK_LO, BK_LO, BK_RA};
    lp.blx = {1.0, 1.0, -1e5};
    lp.bux = {kInf, kInf, 1e5};
    lp.cx = {cs.cg, -60.000000000002899, 1.0};
    lp.cols = {{{0, -0.048520000000000008}}, {{0, 60.0}}, {{0, 1.0}, {1, 1.0}}};
    PresolveFixture f(lp);
    f.settings().tols = 1e-8;
    ASSERT_EQ(improve(f), 0) << cs.name;
    if (!cs.certified) {
      EXPECT_NE(f.stats().status, ZLM_PRO_STA_DUAL_INFEAS) << cs.name;
      continue;
    }
    ASSERT_EQ(f.stats().status, ZLM_PRO_STA_DUAL_INFEAS) << cs.name;
    const Solution &s = f.kept();
    EXPECT_NEAR(-0.04852 * s.xx[0] + 60.0 * s.xx[1], 0.0, 1e-9) << cs.name;
    EXPECT_LT(cs.cg * s.xx[0] - 60.0 * s.xx[1], -1e-8 * std::max(s.xx[0], s.xx[1])) << cs.name;
  }
}

}  // namespace

namespace {

// The basic part of the ray: the same direction, the row's activity
// following it, the singleton column basic.
TEST(PrslvImprove, BasicRay)
{
  Lp lp = free_in_inequality(BK_UP, 2.0, 3.0, 0.0);
  PresolveFixture f(lp);
  Solution b(lp.m(), lp.n());
  prslv_sol &sol = f.sol();
  bind_basic(sol, b);
  ASSERT_EQ(improve(f), 0);
  ASSERT_EQ(f.stats().status, ZLM_PRO_STA_DUAL_INFEAS);
  EXPECT_EQ(sol.bassolsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  EXPECT_EQ(b.xx, f.kept().xx);
  EXPECT_LT(b.xc[0], 0.0);
  EXPECT_DOUBLE_EQ(b.xc[0], 2.0 * b.xx[1] + b.xx[0]);
  EXPECT_LT(3.0 * b.xx[1], 0.0);
}

}  // namespace
