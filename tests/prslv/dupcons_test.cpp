// Duplicate constraints: merges of two parallel rows (row and column
// slacks), the equality that a narrow merged range becomes, the certificate
// of two contradicting rows, and histories postsolved by both drivers back
// to an optimum of the problem as handed in.
#include <gtest/gtest.h>

#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduction_history.h"

namespace {

// Two rows over g = x0 + x1: c0 = b0 g in [l0, u0], c1 = b1 g in [l1, u1];
// x0, x1 in [0, 10]; min cx0 x0 + cx1 x1.
Lp two_parallel_rows(double b0, int32_t k0, double l0, double u0, double b1, int32_t k1, double l1,
                     double u1, double cx0, double cx1)
{
  Lp lp;
  lp.bkc = {k0, k1};
  lp.blc = {l0, l1};
  lp.buc = {u0, u1};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA};
  lp.blx = {0.0, 0.0};
  lp.bux = {10.0, 10.0};
  lp.cx = {cx0, cx1};
  lp.cols = {{{0, b0}, {1, b1}}, {{0, b0}, {1, b1}}};
  return lp;
}

int32_t merge(PresolveFixture &f, int32_t i, int32_t k, double b, double c, int32_t si, int32_t sk)
{
  return prslv_mergeduprows(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(), i, k,
                            b, c, si, sk);
}

struct RowCase {
  const char *name;
  Lp lp;
  int32_t i, k;
  double b, c;
  double newbl, newbu;   // of row i
  std::vector<double> x;  // reduced optimum
  std::vector<double> y;
  std::vector<double> yorig;  // duals after postsolve
  int32_t skk;                // status of the freed row after postsolve
};

// Row slacks: the kept row takes the other's bound on the side it lacks,
// and postsolve gives the bound and its dual back to the freed row.
TEST(PrslvDupCons, RowSlacksHistoryRecoversTheOptimum)
{
  std::vector<RowCase> cases = {
      // x0 + x1 <= 4 and 2 x0 + 2 x1 >= 2, min -x0: row 1 keeps both sides.
      {"same sign", two_parallel_rows(1.0, BK_UP, -kInf, 4.0, 2.0, BK_LO, 2.0, kInf, -1.0, 0.0), 1,
       0, 2.0, 1.0, 2.0, 8.0, {4.0, 0.0}, {0.0, -0.5}, {-1.0, 0.0}, ZLM_SK_UPR},
      // x0 + x1 in [1, 6] and -2 x0 - 2 x1 in [-10, -1], min -x0 + 0.5 x1:
      // the derived upper bound 5 comes from the other row's lower bound.
      {"multiplier -2",
       two_parallel_rows(1.0, BK_RA, 1.0, 6.0, -2.0, BK_RA, -10.0, -1.0, -1.0, 0.5), 0, 1, 1.0,
       -2.0, 1.0, 5.0, {5.0, 0.0}, {-1.0, 0.0}, {0.0, 0.5}, ZLM_SK_LOW},
  };
  for (const RowCase &c : cases)
    for (bool basic : {false, true})
      for (bool fixstatus : {false, true}) {
        PresolveFixture f(c.lp);
        ASSERT_EQ(merge(f, c.i, c.k, c.b, c.c, c.i, c.k), 0) << c.name;
        f.expect_consistent();
        EXPECT_EQ(stack_types(f.p()), std::vector<int32_t>{DUPLICATEROWS});
        EXPECT_EQ(f.lp().bkc[c.i], BK_RA) << c.name;
        EXPECT_DOUBLE_EQ(f.lp().blc[c.i], c.newbl) << c.name;
        EXPECT_DOUBLE_EQ(f.lp().buc[c.i], c.newbu) << c.name;
        EXPECT_EQ(f.lp().bkc[c.k], BK_FR) << c.name;
        EXPECT_EQ(f.stats().dup_cons, 1);
        Lp red = reduced(f);
        Solution s = complete(red, c.x, c.y, basic);
        ASSERT_LE(kkt_violation(red, s), 1e-12) << c.name;
        // A fixed status on the merged row is read from its bound duals.
        if (fixstatus) s.skc[c.i] = ZLM_SK_FIX;
        expect_problem_restored(f, s, basic, c.lp);
        ASSERT_EQ(run_postsolve(f, s, basic), 0);
        EXPECT_LE(kkt_violation(c.lp, s), 1e-12) << c.name << " basic " << basic;
        EXPECT_NEAR(s.y[0], c.yorig[0], 1e-15) << c.name;
        EXPECT_NEAR(s.y[1], c.yorig[1], 1e-15) << c.name;
        EXPECT_EQ(s.skc[c.k], c.skk) << c.name;
        EXPECT_EQ(s.skc[c.i], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS) << c.name;
        if (basic) EXPECT_EQ(count_basic(s), 2) << c.name;
      }
}

// A merge that leaves the range within tolx makes the row an equality at
// the midpoint right after.
TEST(PrslvDupCons, NarrowRangeBecomesAnEquality)
{
  PresolveFixture f(
      two_parallel_rows(1.0, BK_LO, 3.0, kInf, 1.0, BK_UP, -kInf, 3.0000005, 1.0, 1.0));
  ASSERT_EQ(merge(f, 0, 1, 1.0, 1.0, 0, 1), 0);
  EXPECT_EQ(stack_types(f.p()), (std::vector<int32_t>{DUPLICATEROWS, FIXCONVAL}));
  EXPECT_EQ(f.lp().bkc[0], BK_FX);
  EXPECT_DOUBLE_EQ(f.lp().blc[0], 3.00000025);
  f.expect_consistent();
}

// Column slacks: c0: 2 x0 + 2 x1 >= 2, c1: x0 + x1 + x2 = 5 with x2 in
// [0, 10] in no other row; min 0.5 x0 + 3 x1 + x2 + 0.3 (c1's activity).
// x2 carries c1's bounds: c0 gets the upper bound 10 (x2 >= 0), c1 and x2
// leave, x2's cost moves onto c0 and the constant. Optimum x = (5, 0, 0).
TEST(PrslvDupCons, ColumnSlackHistoryRecoversTheOptimum)
{
  for (bool basic : {false, true}) {
    Lp original;
    original.bkc = {BK_LO, BK_FX};
    original.blc = {2.0, 5.0};
    original.buc = {kInf, 5.0};
    original.cc = {0.0, 0.3};
    original.bkx = {BK_RA, BK_RA, BK_RA};
    original.blx = {0.0, 0.0, 0.0};
    original.bux = {10.0, 10.0, 10.0};
    original.cx = {0.5, 3.0, 1.0};
    original.cols = {{{0, 2.0}, {1, 1.0}}, {{0, 2.0}, {1, 1.0}}, {{1, 1.0}}};
    PresolveFixture f(original);
    ASSERT_EQ(merge(f, 0, 1, 2.0, 1.0, 0, 2 + 2), 0);
    f.expect_consistent();
    EXPECT_EQ(f.lp().bkc[0], BK_RA);
    EXPECT_EQ(f.lp().buc[0], 10.0);
    EXPECT_EQ(f.lp().cc[0], -0.5);
    EXPECT_EQ(f.lp().bkx[2], BK_FX);
    EXPECT_DOUBLE_EQ(f.objective({5.0, 0.0, 0.0}), 2.5 + 1.5);
    Lp red = reduced(f);
    Solution s = complete(red, {5.0, 0.0, 0.0}, {0.25, 0.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_DOUBLE_EQ(s.xx[2], 0.0);
    EXPECT_DOUBLE_EQ(s.xc[1], 5.0);
    EXPECT_EQ(s.skx[2], ZLM_SK_LOW);
    EXPECT_EQ(s.skc[1], ZLM_SK_FIX);
    EXPECT_DOUBLE_EQ(s.y[1], 0.5);
    EXPECT_DOUBLE_EQ(s.slc[1], 0.8);
    if (basic) EXPECT_EQ(count_basic(s), 2);
  }
}

// The kept row's slack a column: c0: x0 + x1 + x2 = 5 with x2 in [0, 10]
// in no other row, c1: 2 x0 + 2 x1 <= 6; min -x0 + 0.5 x2. c1's bound
// becomes x2 >= 2 and c1 leaves. Optimum x = (3, 0, 2), y = (0.5, -0.75).
TEST(PrslvDupCons, KeptColumnSlackHistoryRecoversTheOptimum)
{
  for (bool basic : {false, true}) {
    Lp original;
    original.bkc = {BK_FX, BK_UP};
    original.blc = {5.0, -kInf};
    original.buc = {5.0, 6.0};
    original.cc = {0.0, 0.0};
    original.bkx = {BK_RA, BK_RA, BK_RA};
    original.blx = {0.0, 0.0, 0.0};
    original.bux = {10.0, 10.0, 10.0};
    original.cx = {-1.0, 0.0, 0.5};
    original.cols = {{{0, 1.0}, {1, 2.0}}, {{0, 1.0}, {1, 2.0}}, {{0, 1.0}}};
    PresolveFixture f(original);
    ASSERT_EQ(merge(f, 0, 1, 1.0, 2.0, 2 + 2, 1), 0);
    f.expect_consistent();
    EXPECT_EQ(f.lp().bkx[2], BK_RA);
    EXPECT_EQ(f.lp().blx[2], 2.0);
    EXPECT_EQ(f.lp().bkc[1], BK_FR);
    Lp red = reduced(f);
    Solution s = complete(red, {3.0, 0.0, 2.0}, {-1.0, 0.0}, basic);
    ASSERT_LE(kkt_violation(red, s), 1e-12);
    expect_problem_restored(f, s, basic, original);
    ASSERT_EQ(run_postsolve(f, s, basic), 0);
    EXPECT_LE(kkt_violation(original, s), 1e-12) << "basic " << basic;
    EXPECT_EQ(s.y, (std::vector<double>{0.5, -0.75}));
    EXPECT_EQ(s.xc[1], 6.0);
    EXPECT_EQ(s.skc[1], ZLM_SK_UPR);
    EXPECT_EQ(s.skx[2], basic ? ZLM_SK_BAS : ZLM_SK_SUPBAS);
    if (basic) EXPECT_EQ(count_basic(s), 2);
  }
}

// x0 + x1 <= 1 and 2 x0 + 2 x1 >= 6 with x free: y0 = -2 y1, y1 > 0.
TEST(PrslvDupCons, ContradictingRowsAreACertificate)
{
  Lp lp = two_parallel_rows(1.0, BK_UP, -kInf, 1.0, 2.0, BK_LO, 6.0, kInf, 0.0, 0.0);
  lp.bkx = {BK_FR, BK_FR};
  lp.blx = {-kInf, -kInf};
  lp.bux = {kInf, kInf};
  PresolveFixture f(lp);
  Solution basic(2, 2);
  bind_basic(&f.sol(), &basic);
  ASSERT_EQ(prslv_duprowsinfeas(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 1, 0, 2.0,
                                1.0, 1, 0),
            0);
  EXPECT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_EQ(f.sol().itrsolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(f.sol().bassolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  for (const Solution *s : {&f.kept(), &basic}) {
    double value = 0.0;
    EXPECT_LE(farkas_violation(lp, *s, &value), 1e-12);
    EXPECT_DOUBLE_EQ(value, 4.0);
    EXPECT_DOUBLE_EQ(s->y[0], -2.0 * s->y[1]);
    EXPECT_GT(s->y[1], 0.0);
  }
  EXPECT_EQ(f.kept().skc, (std::vector<int32_t>{ZLM_SK_UPR, ZLM_SK_LOW}));
  EXPECT_EQ(basic.skc, (std::vector<int32_t>{ZLM_SK_BAS, ZLM_SK_BAS}));
}

// A bound that the merge moves onto the kept slack through a ratio of 500
// and that crosses its other bound by 2e-7, within the perturbation
// tolerance, misses the bound it came from by 1e-4: the problem is
// infeasible. x0, x2 in [-1000, 1000].
TEST(PrslvDupCons, CrossingIsMeasuredInTheUnitsOfTheBoundItCameFrom)
{
  struct Case {
    const char *name;
    int32_t bkc0, bkc1;
    double blc0, buc0, blc1, buc1;
    double lo1, up1, a1;  // x1's bounds and its entry in the row it is the slack of
    int32_t si, sk;
  } cases[] = {
      // c0: x0 + x2 + 500 x1 = 0 with x1 in [0, 1], c1: x0 + x2 <= -500 - 1e-4:
      // c1's bound gives x1 >= 1 + 2e-7.
      {"column slack kept", BK_FX, BK_UP, 0.0, 0.0, -kInf, -500.0 - 1e-4, 0.0, 1.0, 500.0, 2 + 1,
       1},
      // c0: x0 + x2 in [-1, 10], c1: x0 + x2 + 0.002 x1 = 0 with x1 in
      // [500 + 1e-4, 1000]: x1's bound gives c0 <= -1 - 2e-7.
      {"row slack kept", BK_RA, BK_FX, -1.0, 10.0, 0.0, 0.0, 500.0 + 1e-4, 1000.0, 0.002, 0, 2 + 1},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    int32_t row1 = t.sk == 1 ? 0 : 1;  // the row x1 is in
    Lp lp;
    lp.bkc = {t.bkc0, t.bkc1};
    lp.blc = {t.blc0, t.blc1};
    lp.buc = {t.buc0, t.buc1};
    lp.cc = {0.0, 0.0};
    lp.bkx = {BK_RA, BK_RA, BK_RA};
    lp.blx = {-1000.0, t.lo1, -1000.0};
    lp.bux = {1000.0, t.up1, 1000.0};
    lp.cx = {0.0, 0.0, 0.0};
    lp.cols = {{{0, 1.0}, {1, 1.0}}, {{row1, t.a1}}, {{0, 1.0}, {1, 1.0}}};
    PresolveFixture f(lp);
    ASSERT_EQ(merge(f, 0, 1, 1.0, 1.0, t.si, t.sk), 0);
    EXPECT_EQ(f.stats().primal_perturbations, 0);
    ASSERT_EQ(f.stats().status, ZLM_PRO_STA_PRIM_INFEAS);
    Solution cert = f.kept();
    ASSERT_EQ(run_postsolve(f, cert, false, ZLM_SOL_STA_PRIM_INFEAS_CER), 0);
    double value = 0.0;
    EXPECT_LE(farkas_violation(lp, cert, &value), 1e-12);
    EXPECT_GT(value, 0.0);
  }
}

TEST(PrslvDupCons, RefusedPushChangesNothing)
{
  Lp lp = two_parallel_rows(1.0, BK_UP, -kInf, 4.0, 2.0, BK_LO, 2.0, kInf, -1.0, 0.0);
  PresolveFixture f(lp);
  f.settings().max_num_reductions = 0;
  EXPECT_EQ(merge(f, 1, 0, 2.0, 1.0, 1, 0), PRSLV_MAXREDUCTIONS);
  EXPECT_EQ(f.lp().bkc, lp.bkc);
  EXPECT_EQ(f.lp().buc, lp.buc);
  f.expect_consistent();
}

}  // namespace
