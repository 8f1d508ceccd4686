// The engine's problem view: the row-wise copy, column norms, the primal
// residual, the bound gap of a basic column and the status a reduced cost
// asks of a nonbasic column.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/import/number.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The caller's problem with its arrays (kept alive beside the view).
struct view_data {
  int32_t m = 0;
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;

  void column(std::vector<std::pair<int32_t, double>> entries, double lo, double up)
  {
    for (const auto &[i, v] : entries) {
      sub.push_back(i);
      val.push_back(v);
    }
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(0.0);
    bl.push_back(lo);
    bu.push_back(up);
  }
  simlp_input input()
  {
    b.resize(m, 0.0);
    return zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu);
  }
  lopro build()
  {
    lopro lp;
    EXPECT_TRUE(lopro_build(lp, input(), false));
    return lp;
  }
};

// Three rows, three columns (the last one empty) and the bounds the status
// and gap cases below need.
view_data small_data()
{
  view_data d;
  d.m = 3;
  d.column({{2, 4.0}, {0, 1.0}}, 0.0, 2.0);
  d.column({{1, -3.0}, {0, 2.0}, {2, 1.0}}, -INF, 5.0);
  d.column({}, -1.0, INF);
  d.b = {1.0, 2.0, 3.0};
  return d;
}

TEST(LoproView, RowwiseCopyListsEachRowInColumnOrderAndFollowsARebuild)
{
  view_data d = small_data();
  lopro lp = d.build();
  EXPECT_EQ(lp.rowwise_built, 2);
  ASSERT_EQ(lp.rbeg, (std::vector<int64_t>{0, 2, 3, 5}));
  EXPECT_EQ(lp.ridx, (std::vector<int32_t>{0, 1, 1, 0, 1}));
  EXPECT_EQ(lp.rval, (std::vector<double>{1.0, 2.0, -3.0, 4.0, 1.0}));

  // Refilling the same view with other data rebuilds the copy.
  view_data e;
  e.m = 2;
  e.column({{1, 7.0}}, 0.0, 1.0);
  ASSERT_TRUE(lopro_build(lp, e.input(), false));
  EXPECT_EQ(lp.rbeg, (std::vector<int64_t>{0, 0, 1}));
  EXPECT_EQ(lp.ridx, (std::vector<int32_t>{0}));

  view_data none;
  const lopro empty = none.build();
  EXPECT_EQ(empty.rbeg, (std::vector<int64_t>{0}));
}

TEST(LoproView, ColumnNormsNeitherOverflowNorUnderflow)
{
  view_data d;
  d.m = 2;
  d.column({{0, 3.0}, {1, -4.0}}, 0.0, 1.0);
  d.column({{0, 3e200}, {1, 4e200}}, 0.0, 1.0);
  d.column({{0, 3e-200}, {1, 4e-200}}, 0.0, 1.0);
  d.column({{0, 0.0}, {1, 0.0}}, 0.0, 1.0);
  d.column({}, 0.0, 1.0);
  const lopro lp = d.build();
  std::vector<double> norm;
  EXPECT_EQ(lp.make_colnorm(norm), 16 * 8 + 20 * 7);
  ASSERT_EQ(norm.size(), 7u);
  EXPECT_DOUBLE_EQ(norm[0], 5.0);
  EXPECT_DOUBLE_EQ(norm[1], 5e200);
  EXPECT_DOUBLE_EQ(norm[2], 5e-200);
  EXPECT_EQ(norm[3], 0.0);
  EXPECT_EQ(norm[4], 0.0);
  EXPECT_EQ(norm[5], 1.0);  // the logicals
  EXPECT_EQ(norm[6], 1.0);
}

// Scaling rounds a column's factor to the power of two nearest the
// reciprocal of its largest scaled magnitude on the log scale, also for
// magnitudes next to the rounding boundary (a factor 2^k·√½) and far out
// of the unit range; with one row the row's factor is a power of two too.
TEST(LoproView, ScalingFactorsArePowersOfTwoRoundedOnTheLogScale)
{
  const double halfroot = std::sqrt(0.5);
  const std::vector<double> entries = {1.0,
                                       -3.0,
                                       halfroot,
                                       std::nextafter(halfroot, 0.0),
                                       std::ldexp(halfroot, 10) * (1.0 + 1e-12),
                                       std::ldexp(halfroot, -7) * (1.0 - 1e-12),
                                       std::ldexp(0.75, 1000),
                                       -std::ldexp(0.7, -1000),
                                       1e300,
                                       1e-300,
                                       std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::min()};
  view_data d;
  d.m = 1;
  for (double v : entries) d.column({{0, v}}, 0.0, 1.0);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, d.input(), true));
  const double r = lp.rscale[0];
  int e = 0;
  EXPECT_EQ(std::frexp(r, &e), 0.5);
  for (size_t j = 0; j < entries.size(); ++j) {
    SCOPED_TRACE(j);
    const double a = std::fabs(entries[j]) * r;
    const double expected = 1.0 / std::ldexp(1.0, static_cast<int>(std::lround(std::log2(a))));
    EXPECT_EQ(lp.cscale[j], expected);
    EXPECT_EQ(std::fabs(lp.cval[lp.cbeg[j]]), a * expected);
  }
}

template <class R>
void check_residuals()
{
  view_data d = small_data();
  const lopro lp = d.build();
  // x over the three columns and the three logicals.
  std::vector<R> x = {R(1.0), R(0.5), R(9.0), R(0.0), R(0.25), R(-1.0)};
  std::vector<R> r(3);
  lp.row_activity(x.data(), r.data());
  EXPECT_EQ(tov(r[0]), 2.0);    // 1 + 2·0.5
  EXPECT_EQ(tov(r[1]), -1.25);  // −3·0.5 + 0.25
  EXPECT_EQ(tov(r[2]), 3.5);    // 4 + 0.5 − 1
  // Residuals b − A x: −1, 3.25, −0.5.
  EXPECT_EQ(tov(lp.check_primal(x.data())), 3.25);
  x[4] = R(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(tov(lp.check_primal(x.data())), 1.0);

  view_data none;
  const lopro empty = none.build();
  EXPECT_EQ(tov(empty.check_primal<R>(nullptr)), 0.0);
}

TEST(LoproView, PrimalResidualIsTheLargestRowViolation)
{
  check_residuals<R64>();
  check_residuals<R128>();
}

TEST(LoproView, BoundGapOfABasicColumnFollowsItsStatus)
{
  TestEnv env = make_test_env();
  view_data d = small_data();
  const lopro lp = d.build();
  struct gap_case {
    uint8_t status;
    double v;
    int32_t j;
    double gap;
  };
  // Column 0 in [0, 2], column 1 in (−∞, 5], column 2 in [−1, ∞).
  const gap_case cases[] = {
      {SIM_BS, 1.0, 0, 0.0},  {SIM_BS, -0.5, 0, 0.5}, {SIM_BS, 2.5, 0, -0.5},
      {SIM_BS, -9.0, 1, 0.0}, {SIM_BS, 6.0, 1, -1.0}, {SIM_BS, 7.0, 2, 0.0},
      {SIM_BP, 1.5, 0, -1.5}, {SIM_BP, -3.0, 2, 2.0}, {SIM_BP, 1.0, 1, 0.0},
      {SIM_BM, 1.5, 0, 0.5},  {SIM_BM, 6.0, 1, -1.0}, {SIM_BM, 6.0, 2, 0.0},
  };
  for (const gap_case &g : cases)
    EXPECT_EQ(lp.basic_bound_gap(env.get(), g.status, g.v, g.j), g.gap)
        << "status " << int{g.status} << " v " << g.v << " column " << g.j;
  EXPECT_THROW(lp.basic_bound_gap(env.get(), SIM_LL, 0.0, 0), sim_res_errorbase);
}

TEST(LoproView, StatusFromAReducedCost)
{
  view_data d;
  d.m = 1;
  d.column({{0, 1.0}}, 0.0, 2.0);   // 0: boxed, u > −l
  d.column({{0, 1.0}}, -2.0, 2.0);  // 1: boxed, u = −l
  d.column({{0, 1.0}}, -3.0, 1.0);  // 2: boxed, u < −l
  d.column({{0, 1.0}}, 4.0, 4.0);   // 3: fixed
  d.column({{0, 1.0}}, -INF, INF);  // 4: free
  d.column({{0, 1.0}}, 1.0, INF);   // 5: lower bound only
  d.column({{0, 1.0}}, -INF, 1.0);  // 6: upper bound only
  const lopro lp = d.build();
  const double tol = 1e-6, tie = 0.5e-6;
  struct status_case {
    int32_t j;
    double s;
    uint8_t sta;
  };
  const status_case cases[] = {
      {0, 1.0, SIM_LL},  {0, -1.0, SIM_UL}, {0, tie, SIM_LL},    {0, -tie, SIM_LL},
      {1, tie, SIM_UL},  {1, 0.0, SIM_UL},  {1, 0.6e-6, SIM_LL}, {2, 0.0, SIM_UL},
      {2, 1.0, SIM_LL},  {3, -5.0, SIM_EQ}, {3, 5.0, SIM_EQ},    {4, 3.0, SIM_SB},
      {5, -3.0, SIM_LL}, {5, 3.0, SIM_LL},  {6, 3.0, SIM_UL},    {6, -3.0, SIM_UL},
  };
  for (const status_case &c : cases)
    EXPECT_EQ(int{lp.colsta_from_s(tol, c.j, c.s)}, int{c.sta}) << "column " << c.j << " s " << c.s;
}

}  // namespace
