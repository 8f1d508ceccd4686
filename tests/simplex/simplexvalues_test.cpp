// Basic values and duals from a factored basis, checked against dense
// solves of the 2 by 2 bases of a small problem.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "columns.h"
#include "cpub/test_env.h"
#include "lu/lu.h"
#include "simplex/bsimplex.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/simplexvalues.h"

namespace {

// A = [1 2 0; 3 1 1]: rows 0 and 1, structurals 0..2.
const std::vector<std::vector<std::pair<int32_t, double>>> kCols = {
    {{0, 1.0}, {1, 3.0}}, {{0, 2.0}, {1, 1.0}}, {{1, 1.0}}};

// Holds the 2 by 3 problem both column-wise and row-wise, together with one factor object that a
// test fills through factor() before it asks for values or duals. Indices below m = 2 in a basis
// heading mean logicals, and m + j means structural j.
struct ValuesFixture : ::testing::Test {
  TestEnv env = make_test_env();
  simplexparamt par{};
  simplexstatt stat{};
  Columns cols{env.get(), 2, kCols};
  Columns rows{env.get(), 3, transposed(2, kCols)};
  lut *lu = nullptr;
  std::vector<double> work = std::vector<double>(4, 0.0);
  static constexpr int32_t m = 2, n = 3;

  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.get(), &stat);
    // Set after the defaults, which write the same struct. The timer check in the primal test
    // needs timing on.
    par.timing = 1;
    ASSERT_EQ(ludat_create(env.get(), m, m, &lu), 0);
  }
  void TearDown() override { ludat_free(&lu); }
  void factor(const std::vector<int32_t> &heading)
  {
    ASSERT_EQ(simplex_lufactor(env.get(), m, n, cols.a, heading.data(), lu, 0, nullptr, 0,
                               nullptr),
              0);
  }
};

// The start point has row activities (0, 1) against xc = (4, 5), so both bases begin with a
// nonzero residual. For the first, x2 = 1 leaves x0 + 2 x1 = 4 and 3 x0 + x1 = 4, hence (0.8,
// 1.6).
TEST_F(ValuesFixture, RefineXbSolvesThePrimalEquations)
{
  struct Case {
    std::vector<int32_t> heading;
    std::vector<double> want_xc, want_xx;
  } cases[] = {
      // x0 + 2 x1 = 4, 3 x0 + x1 + 1 = 5.
      {{m + 0, m + 1}, {4.0, 5.0}, {0.8, 1.6, 1.0}},
      // Logical 0 and x1 basic: x1 = 5 - 3 * 0 - 1, xc0 = 0 + 2 x1.
      {{0, m + 1}, {8.0, 5.0}, {0.0, 4.0, 1.0}},
  };
  for (const Case &c : cases) {
    factor(c.heading);
    std::vector<double> xc{4.0, 5.0}, xx{0.0, 0.0, 1.0}, xb{0.0, 0.0};
    simplex_gather_xb(env.get(), m, c.heading.data(), xc.data(), xx.data(), xb.data());
    // Negative start values let the checks below prove that the call wrote both results.
    double res = -1.0, corr = -1.0;
    simplex_refine_xb(env.get(), &par, 2, 1e-12, &stat, m, n, cols.a, nullptr, xc.data(),
                      xx.data(), c.heading.data(), xb.data(), lu, &res, &corr, 4, work.data());
    EXPECT_GT(res, 0.0);
    EXPECT_GT(corr, 0.0);
    for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(xc[i], c.want_xc[i], 1e-12);
    for (int32_t j = 0; j < n; ++j) EXPECT_NEAR(xx[j], c.want_xx[j], 1e-12);
    // The values are now exact: a second step (with At) finds nothing to do.
    simplex_refine_xb(env.get(), &par, 2, 1e-9, &stat, m, n, cols.a, rows.a, xc.data(),
                      xx.data(), c.heading.data(), xb.data(), lu, &res, &corr, 4, work.data());
    EXPECT_LT(res, 1e-9);
    // Exactly zero, not just small: the rounding error left by the first solve is under the 1e-9
    // tolerance, so no correction is computed.
    EXPECT_EQ(corr, 0.0);
  }
  EXPECT_GT(stat.timer[2][SIMPLEX_TIMER_FORMXB].ticks, 0);
}

// The second basis holds x1 and logical 1. A zero reduced cost on logical 1 gives y1 = 1, then 3 -
// 2 y0 - y1 = 0 gives y0 = 1. The nonbasic costs follow as sc[0] = 1.5, sx[0] = -3 and sx[2] = 1.
TEST_F(ValuesFixture, RefineYMakesBasicReducedCostsZero)
{
  const std::vector<double> cs{0.5, -1.0}, c{1.0, 3.0, 2.0};
  for (const std::vector<int32_t> &heading :
       {std::vector<int32_t>{m + 0, m + 1}, std::vector<int32_t>{m + 1, 1}}) {
    factor(heading);
    std::vector<double> y{0.0, 0.0}, sc(m, 0.0), sx(n, 0.0), sx_rows(n, 0.0);
    double res = 0.0, corr = 0.0;
    simplex_refine_y(env.get(), &par, 2, 0.0, &stat, m, n, cs.data(), c.data(), cols.a, y.data(),
                     sc.data(), sx.data(), heading.data(), lu, &res, &corr, 4, work.data());
    // With y = 0 the reduced costs of the basic variables equal their own costs, which are nonzero
    // in both bases, so a correction has to happen.
    EXPECT_GT(corr, 0.0);
    simplex_dual_slacks(env.get(), &par, m, n, cs.data(), c.data(), cols.a, nullptr, y.data(),
                        sc.data(), sx.data());
    for (int32_t k : heading) {
      const double d = k < m ? sc[k] : sx[k - m];
      EXPECT_NEAR(d, 0.0, 1e-12) << k;
    }
    // Dense check of every reduced cost.
    EXPECT_NEAR(sc[0], cs[0] + y[0], 1e-15);
    EXPECT_NEAR(sx[0], c[0] - y[0] - 3.0 * y[1], 1e-12);
    EXPECT_NEAR(sx[2], c[2] - y[1], 1e-12);
    std::vector<double> sc_rows(m, 0.0);
    // The same slacks computed with the row-wise copy. The order of additions may differ, so they
    // are compared with a tolerance.
    simplex_dual_slacks(env.get(), &par, m, n, cs.data(), c.data(), cols.a, rows.a, y.data(),
                        sc_rows.data(), sx_rows.data());
    for (int32_t j = 0; j < n; ++j) EXPECT_NEAR(sx_rows[j], sx[j], 1e-12);
  }
  // B' y = c_B for heading {x0, x1}: [1 3; 2 1] y = (1, 3).
  factor({m + 0, m + 1});
  std::vector<double> y{0.0, 0.0}, sc(m, 0.0), sx(n, 0.0);
  // Null result pointers are accepted here. The temporary heading lives until the end of the full
  // call expression, so its data pointer stays valid throughout.
  simplex_refine_y(env.get(), &par, 2, 0.0, &stat, m, n, cs.data(), c.data(), cols.a, y.data(),
                   sc.data(), sx.data(), std::vector<int32_t>{m + 0, m + 1}.data(), lu, nullptr,
                   nullptr, 4, work.data());
  EXPECT_NEAR(y[0], 1.6, 1e-12);
  EXPECT_NEAR(y[1], -0.2, 1e-12);
}

TEST_F(ValuesFixture, EmptyAndNanResidualsMakeNoSolve)
{
  // Preset to 7 so that the zeros expected below must have been written by the call with no rows.
  double res = 7.0, corr = 7.0;
  simplex_refine_xb(env.get(), &par, 2, 0.0, &stat, 0, n, cols.a, nullptr, nullptr, nullptr,
                    nullptr, nullptr, lu, &res, &corr, 0, work.data());
  EXPECT_EQ(res, 0.0);
  EXPECT_EQ(corr, 0.0);
  factor({m + 0, m + 1});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN in y[0] spreads into the reduced cost of x0. An ordered comparison with NaN is false,
  // and the expected outcome is no correction and an unchanged y.
  std::vector<double> y{nan, 0.0}, sc(m, 0.0), sx(n, 0.0);
  const std::vector<double> cs{0.0, 0.0}, c{1.0, 1.0, 1.0};
  const std::vector<int32_t> heading{m + 0, m + 1};
  simplex_refine_y(env.get(), &par, 2, 1e-9, &stat, m, n, cs.data(), c.data(), cols.a, y.data(),
                   sc.data(), sx.data(), heading.data(), lu, &res, &corr, 4, work.data());
  EXPECT_EQ(corr, 0.0);
  // NaN differs from itself, so an equality check could not show that y[0] was kept.
  EXPECT_TRUE(std::isnan(y[0]));
  EXPECT_EQ(y[1], 0.0);
}

}  // namespace
