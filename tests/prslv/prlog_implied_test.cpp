// Bounds that one row implies on one of its variables, and the tightest of
// them over a column.
#include <gtest/gtest.h>

#include "prslv/prlog.h"
#include "prslv_fixture.h"

namespace {

// c0: x + y >= 2 (y <= 1), c1: x + y in [2, 2 + 5e-7] (y in [0, 1] through
// c1's view), c2: 2 x - z <= 4 with z free, c3: x + y >= 2 again, c4 free.
Lp rows()
{
  Lp lp;
  lp.bkc = {BK_LO, BK_RA, BK_UP, BK_LO, BK_FR};
  lp.blc = {2.0, 2.0, -kInf, 2.0, -kInf};
  lp.buc = {kInf, 2.0 + 5e-7, 4.0, kInf, kInf};
  lp.cc = std::vector<double>(5, 0.0);
  lp.bkx = {BK_FR, BK_RA, BK_FR};
  lp.blx = {-kInf, 1.0, -kInf};
  lp.bux = {kInf, 1.0, kInf};
  lp.cx = {0.0, 0.0, 0.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}, {2, 2.0}, {3, 1.0}, {4, 1.0}},
             {{0, 1.0}, {1, 1.0}, {3, 1.0}},
             {{2, -1.0}}};
  return lp;
}

TEST(PrslvImplied, BoundsOfOneRow)
{
  PresolveFixture f(rows());
  struct Case {
    int32_t row, col;
    double a;
    int32_t bk;
    double lo, up;
  } cases[] = {
      {0, 0, 1.0, BK_LO, 1.0, kInf},        // x >= 2 - 1
      {1, 0, 1.0, BK_FX, 1.0, 1.0 + 5e-7},  // both sides within tolx
      {2, 0, 2.0, BK_FR, -kInf, kInf},      // z is free: nothing
      {2, 2, -1.0, BK_FR, -kInf, kInf},     // x is free as well
      {4, 0, 1.0, BK_FR, -kInf, kInf},      // a free row implies nothing
      {0, 0, 0.0, BK_FR, -kInf, kInf},      // nor does a zero coefficient
  };
  for (const Case &c : cases) {
    int32_t bk = -1;
    double lo = 0, up = 0;
    prslv_impliedboundsw(&f.settings(), f.p(), &f.work(), c.row, c.col, c.a, &bk, &lo, &up);
    EXPECT_EQ(bk, c.bk) << c.row;
    EXPECT_DOUBLE_EQ(lo, c.lo) << c.row;
    EXPECT_DOUBLE_EQ(up, c.up) << c.row;
  }
}

TEST(PrslvImplied, TightestOverAColumnTakesTheFirstOfEqualBounds)
{
  PresolveFixture f(rows());
  std::vector<int32_t> r = f.colrows(0), active(5, 1);
  std::vector<double> v = f.colvals(0);
  prslv_work &w = f.work();
  int32_t losrc = -1, upsrc = -1;
  double lo = -7, up = -7;
  prslv_tightestbounds(&f.settings(), f.p(), active.data(), w.minninf, w.maxninf, w.actmin,
                       w.actmax, 0, static_cast<int32_t>(r.size()), r.data(), v.data(), &losrc, &lo,
                       &upsrc, &up);
  EXPECT_EQ(losrc, 0);  // c0, c1 and c3 all give 1; c0 comes first
  EXPECT_EQ(lo, 1.0);
  EXPECT_EQ(upsrc, 1);
  EXPECT_DOUBLE_EQ(up, 1.0 + 5e-7);
  active[0] = 0;
  prslv_tightestbounds(&f.settings(), f.p(), active.data(), w.minninf, w.maxninf, w.actmin,
                       w.actmax, 0, static_cast<int32_t>(r.size()), r.data(), v.data(), &losrc, &lo,
                       &upsrc, &up);
  EXPECT_EQ(losrc, 1);
  // A column whose rows imply nothing reports none with both bounds 0.
  std::vector<int32_t> rz = f.colrows(2);
  std::vector<double> vz = f.colvals(2);
  prslv_tightestbounds(&f.settings(), f.p(), active.data(), w.minninf, w.maxninf, w.actmin,
                       w.actmax, 2, 1, rz.data(), vz.data(), &losrc, &lo, &upsrc, &up);
  EXPECT_EQ(losrc, 5);
  EXPECT_EQ(upsrc, 5);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(up, 0.0);
}

}  // namespace
