// The row scaling of the mixed-integer presolve's row pass: a row whose
// coefficients share a real common divisor above one is divided by it,
// and the side rounding that follows works on the divided row. Each case
// compares the reduced problem's integer points with the original's by
// enumeration.
#include <gtest/gtest.h>

#include <vector>

#include "cmio/include/miosett.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"

namespace {

using namespace presolvecase;

// A presolve object with only the given kinds enabled.
ZLMI_presolve withonly(const std::vector<int32_t> &kinds)
{
  ZLMI_presolve pre;
  ZLMI_presolve_create(ZLMI_settings{}, &pre);
  for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) ZLMI_presolve_setenabled(&pre, k, false);
  for (int32_t k : kinds) ZLMI_presolve_setenabled(&pre, k, true);
  return pre;
}

TEST(MioPresolveRowScaling, OffUnlessEnabled)
{
  ZLMI_presolve pre;
  ZLMI_presolve_create(ZLMI_settings{}, &pre);
  EXPECT_FALSE(ZLMI_presolve_isenabled(pre, ZLMI_PRESOLVETYPE_CON_SCALING));
  // 2x + 4y <= 7 keeps its coefficients under the default flags.
  Dense d;
  d.addvar(-1, 0, 9, true);
  d.addvar(-1, 0, 9, true);
  d.addrow({2, 4}, -inf, 7);
  d.addrow({4, 2}, -inf, 7);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(toprob(d), ZLMI_settings{}, &res, inf, &pre);
  EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_SCALING], 0);
}

TEST(MioPresolveRowScaling, DividesByTheCommonDivisor)
{
  struct scalecase {
    const char *what;
    double a, b, lo, up;  // lo <= a x + b y <= up, x and y integer in [0, 6]
    bool round;           // with the side rounding of rows over integers
    bool scaled;
    double wa, wb, wlo, wup;  // the row afterwards
  };
  const std::vector<scalecase> cases = {
      {"2x + 4y <= 7", 2, 4, -inf, 7, false, true, 1, 2, -inf, 3.5},
      {"then rounded", 2, 4, -inf, 7, true, true, 1, 2, -inf, 3},
      {"3x + 4.5y: divisor 1.5", 3, 4.5, 1, 12, false, true, 2, 3, 1.0 / 1.5, 8},
      {"negative coefficient", -6, 9, -10, 20, false, true, -2, 3, -10.0 / 3, 20.0 / 3},
      {"0.5x + 1.5y: multiplier 2 is no division", 0.5, 1.5, -inf, 2, false, false, 0.5, 1.5, -inf,
       2},
      {"coprime", 3, 5, -inf, 11, false, false, 3, 5, -inf, 11},
      {"irrational ratio", 1, 1.41421356237, -inf, 4, false, false, 1, 1.41421356237, -inf, 4},
  };
  for (const scalecase &c : cases) {
    SCOPED_TRACE(c.what);
    // max x + y (x + y <= 5 keeps the optimum inside the box); the other
    // row keeps both columns in use.
    Dense d;
    d.addvar(-1, 0, 6, true);
    d.addvar(-1, 0, 6, true);
    d.addrow({c.a, c.b}, c.lo, c.up);
    d.addrow({1, 1}, -inf, 5);
    const ZLMI_prob p = toprob(d);
    ZLMI_presolve pre =
        c.round
            ? withonly({ZLMI_PRESOLVETYPE_CON_SCALING, ZLMI_PRESOLVETYPE_CON_BOUND_STRENGTHENING})
            : withonly({ZLMI_PRESOLVETYPE_CON_SCALING});
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
    ASSERT_FALSE(res.infeasible);
    expectkeepsoptimum(p, res, enumerate(p));
    EXPECT_EQ(res.stats[ZLMI_PRESOLVETYPE_CON_SCALING], c.scaled ? 1 : 0);
    EXPECT_EQ(pre.totalstats[ZLMI_PRESOLVETYPE_CON_SCALING], c.scaled ? 1u : 0u);
    ASSERT_EQ(res.reduced.numcon, 2);
    ASSERT_EQ(res.reduced.rowbeg[1], 2);
    EXPECT_DOUBLE_EQ(res.reduced.rowval[0], c.wa);
    EXPECT_DOUBLE_EQ(res.reduced.rowval[1], c.wb);
    EXPECT_DOUBLE_EQ(res.reduced.rlo[0], c.wlo);
    EXPECT_DOUBLE_EQ(res.reduced.rup[0], c.wup);
  }
}

TEST(MioPresolveRowScaling, ContinuousRowsAndVanishingCoefficients)
{
  // 1000 x - 2000 y + 1e-15 z >= -5000 over continuous x, y, z: the row
  // becomes x - 2y >= -5, the negligible coefficient rounds to zero and
  // leaves the row.
  Dense d;
  d.addvar(1, 0, 10, false);
  d.addvar(-1, 0, 10, false);
  d.addvar(0, 0, 1, false);
  d.addrow({1000, -2000, 1e-15}, -5000, inf);
  ZLMI_presolve pre = withonly({ZLMI_PRESOLVETYPE_CON_SCALING});
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(toprob(d), ZLMI_settings{}, &res, inf, &pre);
  ASSERT_FALSE(res.infeasible);
  ASSERT_EQ(res.reduced.numcon, 1);
  ASSERT_EQ(res.reduced.rowbeg[1], 2);
  EXPECT_EQ(res.reduced.rowind[0], 0);
  EXPECT_EQ(res.reduced.rowind[1], 1);
  EXPECT_DOUBLE_EQ(res.reduced.rowval[0], 1);
  EXPECT_DOUBLE_EQ(res.reduced.rowval[1], -2);
  EXPECT_DOUBLE_EQ(res.reduced.rlo[0], -5);
  EXPECT_TRUE(res.rowschanged);
}

}  // namespace
