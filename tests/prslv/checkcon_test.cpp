// Constraint checks: the forcing-row test, empty rows and columns, the
// "Simple relax" pass, the implied column bounds and the ratio comparison.
#include <gtest/gtest.h>

#include "cpub/fatal_expect.h"
#include "prslv/checkcon.h"
#include "prslv_fixture.h"
#include "zolma.h"

namespace {

// Rows over x0, x1 in [0, 1] and x2 >= 0, with column 0 also carrying the
// coefficient 10 in row 4:
//   c0: x0 + x1 >= 2          forcing at the lower bound
//   c1: x0 + x1 >= 2 - 5e-7   forcing within tolx, but x0 is loosely pinned
//   c2: x0 + x2 >= 1          largest activity infinite
//   c3: -x0 - x1 <= -2        forcing at the upper bound (negative entries)
//   c4: 10 x0 <= inf (free unless said otherwise)
Lp forcing()
{
  Lp lp;
  lp.bkc = {BK_LO, BK_LO, BK_LO, BK_UP, BK_FR};
  lp.blc = {2.0, 2.0 - 5e-7, 1.0, -kInf, -kInf};
  lp.buc = {kInf, kInf, kInf, -2.0, kInf};
  lp.cc = std::vector<double>(5, 0.0);
  lp.bkx = {BK_RA, BK_RA, BK_LO};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {1.0, 1.0, kInf};
  lp.cx = {0.0, 0.0, 0.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}, {2, 1.0}, {3, -1.0}, {4, 10.0}},
             {{0, 1.0}, {1, 1.0}, {3, -1.0}},
             {{2, 1.0}}};
  return lp;
}

TEST(PrslvCheckcon, ForcingRows)
{
  struct Case {
    int32_t row;
    int32_t onlow, onupr;
  } cases[] = {{0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 1}};
  for (const Case &c : cases) {
    Lp lp = forcing();
    if (c.row == 1) lp.bkc[4] = BK_UP;  // row 4 counts in x0's largest coefficient
    PresolveFixture f(lp);
    int32_t onlow = -1, onupr = -1;
    prslv_forcing_check(__FILE__, __LINE__, &f.settings(), f.p(), &f.work(), f.acolt(), c.row,
                        &onlow, &onupr);
    EXPECT_EQ(onlow, c.onlow) << c.row;
    EXPECT_EQ(onupr, c.onupr) << c.row;
  }
  PresolveFixture f(forcing());
  f.work().conz[0] = 0;
  int32_t onlow = -1, onupr = -1;
  prslv_forcing_check(__FILE__, __LINE__, &f.settings(), f.p(), &f.work(), f.acolt(), 0, &onlow,
                      &onupr);
  EXPECT_EQ(onlow + onupr, 0);
}

TEST(PrslvCheckcon, SingletonEntry)
{
  Lp lp = forcing();
  lp.bkx[1] = BK_FX;
  lp.blx[1] = lp.bux[1] = 0.5;
  PresolveFixture f(lp);
  int32_t j = -1;
  double a = 0.0;
  prslv_con_singleton_entry(f.p(), f.acolt(), 3, &j, &a);
  EXPECT_EQ(j, 0);
  EXPECT_EQ(a, -1.0);
  f.lp().bkx[0] = BK_FX;
  EXPECT_FATAL(prslv_con_singleton_entry(f.p(), f.acolt(), 3, &j, &a),
               "Constraint singleton not found i=3");
}

// Five empty columns of each kind and one column with an entry.
TEST(PrslvCheckcon, EmptyVariablesAreFixedOrUnbounded)
{
  struct Case {
    int32_t bk;
    double bl, bu, c;
    int32_t status;  // of the statistics afterwards
    int32_t rtype;   // record pushed, 0 for none
    double value;    // where a fixed column ends
  } cases[] = {
      {BK_FR, -kInf, kInf, 1.0, 5, 0, 0},
      {BK_LO, 0.0, kInf, -1.0, 5, 0, 0},
      {BK_RA, 1.0, 4.0, -1.0, 0, FIXCOLUPPER, 4},
      {BK_UP, -kInf, 2.0, 0.0, 0, FIXCOLUPPER, 2},
      {BK_FR, -kInf, kInf, 1e-7, 0, FIXCOLFREE, 0},
      {BK_LO, 3.0, kInf, 1.0, 0, FIXCOLLOWER, 3},
      {BK_RA, 2.0, 1.0, 0.0, 4, 0, 0},
  };
  for (const Case &c : cases) {
    Lp lp;
    lp.bkc = {BK_LO};
    lp.blc = {0.0};
    lp.buc = {kInf};
    lp.cc = {0.0};
    lp.bkx = {c.bk, BK_LO};
    lp.blx = {c.bl, 0.0};
    lp.bux = {c.bu, kInf};
    lp.cx = {c.c, 1.0};
    lp.cols = {{}, {{0, 1.0}}};
    PresolveFixture f(lp);
    ASSERT_EQ(prslv_empty_vars(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work()), 0);
    EXPECT_EQ(f.stats().status, c.status) << c.bk << " " << c.c;
    EXPECT_EQ(f.p()->stk_num, c.rtype ? 1 : 0);
    if (c.rtype) {
      EXPECT_EQ(f.p()->stk_types[0], -c.rtype);
      EXPECT_EQ(f.lp().bkx[0], BK_FX);
      EXPECT_EQ(f.lp().blx[0], c.value);
      f.expect_consistent();
    }
    if (c.status == 5) {
      EXPECT_EQ(f.kept().xx[0], c.c > 0 ? -1.0 : 1.0);
    }
  }
}

// An empty column's wrong-signed cost proves the problem unbounded only
// beyond the rounding that the substitutions left in it (the bound kept per
// column) and beyond the dual tolerance on the scale of the largest cost
// (here 2). A free column whose cost -8.4e-7 came from a substitution with
// a pivot ratio of 1e7 (bound 9.5e-7) is fixed at 0, a column with only a
// lower bound is fixed there; without a bound on the rounding the same
// costs prove it.
TEST(PrslvCheckcon, EmptyVariableCostWithinItsRounding)
{
  struct Case {
    int32_t bk;
    double c, err;
    int32_t status;
    int32_t rtype;
  } cases[] = {
      {BK_FR, -8.4e-7, 9.5e-7, 0, FIXCOLFREE},
      {BK_FR, -8.4e-7, 0.0, 0, FIXCOLFREE},  // within tols (1e-6) times 1 + 2
      {BK_FR, -8.4e-6, 9.5e-6, 0, FIXCOLFREE},
      {BK_FR, -8.4e-6, 0.0, 5, 0},
      {BK_LO, -8.4e-6, 9.5e-6, 0, FIXCOLLOWER},
      {BK_LO, -8.4e-6, 0.0, 5, 0},
      {BK_UP, 8.4e-6, 9.5e-6, 0, FIXCOLUPPER},
  };
  for (const Case &c : cases) {
    Lp lp;
    lp.bkc = {BK_LO};
    lp.blc = {0.0};
    lp.buc = {kInf};
    lp.cc = {0.0};
    lp.bkx = {c.bk, BK_LO};
    lp.blx = {c.bk == BK_UP ? -kInf : (c.bk == BK_FR ? -kInf : 0.0), 0.0};
    lp.bux = {c.bk == BK_UP ? 0.0 : kInf, kInf};
    lp.cx = {c.c, 2.0};
    lp.cols = {{}, {{0, 1.0}}};
    PresolveFixture f(lp);
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    ASSERT_NE(f.p()->costerr, nullptr);
    f.p()->costerr[0] = c.err;
    ASSERT_EQ(prslv_empty_vars(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work()), 0);
    EXPECT_EQ(f.stats().status, c.status) << c.bk << " " << c.c << " " << c.err;
    ASSERT_EQ(f.p()->stk_num, c.rtype ? 1 : 0) << c.bk << " " << c.c << " " << c.err;
    if (c.rtype) EXPECT_EQ(f.p()->stk_types[0], -c.rtype);
    if (c.rtype) EXPECT_EQ(f.lp().bkx[0], BK_FX);
  }
}

TEST(PrslvCheckcon, EmptyConstraintsPass)
{
  Lp lp;
  lp.bkc = {BK_RA, BK_FR, BK_LO, BK_UP};
  lp.blc = {-1e-7, -kInf, 1e-5, -kInf};
  lp.buc = {5.0, kInf, kInf, -1e-5};
  lp.cc = std::vector<double>(4, 0.0);
  lp.bkx = {BK_LO};
  lp.blx = {0.0};
  lp.bux = {kInf};
  lp.cx = {1.0};
  lp.cols = {{}};
  PresolveFixture f(lp);
  ASSERT_EQ(prslv_empty_cons(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work()), 0);
  EXPECT_EQ(f.lp().bkc[0], BK_FR);  // freed
  EXPECT_EQ(f.stats().status, 4);   // row 2 proves infeasibility
  EXPECT_EQ(f.kept().skc[2], ZLM_SK_LOW);
  EXPECT_EQ(f.kept().y[3], 0.0);  // the pass stopped at the first certificate
  EXPECT_EQ(f.p()->stk_num, 1);
}

// x0 in [lo, up] and x1 in [0, 1] in c0: x0 + x1 in [0, 2], which implies
// 0 <= x0 <= 1... and 2; x0 also lies in c1: 2 x0 - x2 >= -5 with x2 >= 0.
Lp relaxable(double lo, double up)
{
  Lp lp;
  lp.bkc = {BK_RA, BK_LO};
  lp.blc = {0.0, -5.0};
  lp.buc = {1.0, kInf};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_RA, BK_RA, BK_LO};
  lp.blx = {lo, 0.0, 0.0};
  lp.bux = {up, 1.0, kInf};
  lp.cx = {0.0, 0.0, 0.0};
  lp.cols = {{{0, 1.0}, {1, 2.0}}, {{0, 1.0}}, {{1, -1.0}}};
  return lp;
}

TEST(PrslvCheckcon, SimpleRelaxDropsTheLargerImpliedBound)
{
  struct Case {
    double lo, up;
    int32_t key;
  } cases[] = {{-1e9, 3.0, BK_UP}, {-1e9, 1e9, BK_UP}, {-3.0, 1e9, BK_LO}, {-0.5, 0.5, BK_RA}};
  for (const Case &c : cases) {
    PresolveFixture f(relaxable(c.lo, c.up));
    ASSERT_EQ(prslv_simple_relax(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work()), 0);
    EXPECT_EQ(f.lp().bkx[0], c.key) << c.lo << " " << c.up;
    // Every row of x0 follows its new key, not only the one that implied it.
    f.expect_consistent();
    EXPECT_EQ(f.stats().stage_count[PRSLV_STAGE_SIMPLE_RELAX], 1);
  }
  PresolveFixture f(relaxable(-1e9, 3.0));
  f.stats().stage_count[PRSLV_STAGE_SIMPLE_RELAX] = 50;
  ASSERT_EQ(prslv_simple_relax(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work()), 0);
  EXPECT_EQ(f.lp().bkx[0], BK_RA);
  EXPECT_EQ(f.stats().stage_count[PRSLV_STAGE_SIMPLE_RELAX], 51);
}

TEST(PrslvCheckcon, ImpliedColumnBounds)
{
  // c0: x0 + 2 x1 <= 4 with x0, x1 >= 0 bounds each from its upper side;
  // c1: x0 - x2 - x3 <= 1 with x2, x3 free has two infinite terms: nothing;
  // c2: x2 + x4 >= 0 with x4 <= 1 has one infinite term (x2): x2 >= -1.
  Lp lp;
  lp.bkc = {BK_UP, BK_UP, BK_LO};
  lp.blc = {-kInf, -kInf, 0.0};
  lp.buc = {4.0, 1.0, kInf};
  lp.cc = {0.0, 0.0, 0.0};
  lp.bkx = {BK_LO, BK_LO, BK_FR, BK_FR, BK_UP};
  lp.blx = {0.0, 0.0, -kInf, -kInf, -kInf};
  lp.bux = {kInf, kInf, kInf, kInf, 1.0};
  lp.cx = std::vector<double>(5, 0.0);
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 2.0}}, {{1, -1.0}, {2, 1.0}}, {{1, -1.0}}, {{2, 1.0}}};
  PresolveFixture f(lp);
  std::vector<int32_t> use = {1, 1, 1}, losrc(5), upsrc(5);
  std::vector<double> lo(5), up(5);
  prslv_work &w = f.work();
  prslv_implied_col_bounds(&f.settings(), f.p(), f.acolt(), use.data(), w.minninf, w.maxninf,
                           w.actmin, w.actmax, losrc.data(), upsrc.data(), lo.data(), up.data());
  int32_t none = 2 * (3 + 5);
  EXPECT_EQ(upsrc[0], 3 + 0);
  EXPECT_EQ(up[0], 4.0);
  EXPECT_EQ(upsrc[1], 3 + 0);
  EXPECT_EQ(up[1], 2.0);
  EXPECT_EQ(losrc[2], 2);
  EXPECT_EQ(lo[2], -1.0);
  EXPECT_EQ(losrc[0], none);
  EXPECT_EQ(upsrc[2], none);
  EXPECT_EQ(losrc[3], none);
  EXPECT_EQ(upsrc[3], none);
  // Rows left out by use give nothing.
  use = {0, 1, 0};
  prslv_implied_col_bounds(&f.settings(), f.p(), f.acolt(), use.data(), w.minninf, w.maxninf,
                           w.actmin, w.actmax, losrc.data(), upsrc.data(), lo.data(), up.data());
  EXPECT_EQ(upsrc[0], none);
  EXPECT_EQ(losrc[2], none);
}

TEST(PrslvCheckcon, RatioComparison)
{
  PresolveFixture f(forcing());
  struct Case {
    double a, b, c, d;
    bool equal;
  } cases[] = {
      {1, 1, 1 + 5e-10, 1, true}, {1, 1, 1 + 2e-9, 1, false}, {2e6, 2, 1e6 * (1 + 5e-10), 1, true},
      {-3, 3, 1, -1, true},       {0, 1, 5e-10, 1, true},     {0, 0, 1, 1, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(prslv_ratio_eq(f.p(), &f.settings(), c.a, c.b, c.c, c.d), c.equal)
        << c.a << "/" << c.b;
}

}  // namespace
