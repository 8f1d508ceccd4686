// Problem arithmetic with the basis: the dense solves of the factor, the
// costs of the basic columns, combinations of columns, and the repairs of
// the primal and the dual point after drift, in double and double-double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/factor.h"
#include "simng/import/number.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Three rows; columns 0..2 form the basis, 3 is boxed, 4 free, 5 has only
// an upper bound; the logicals 6..8 are fixed at 0.
struct arith_data {
  std::vector<int64_t> ptr{0, 2, 4, 6, 7, 10, 11};
  std::vector<int32_t> sub{0, 1, 1, 2, 0, 2, 2, 0, 1, 2, 1};
  std::vector<double> val{2.0, 1.0, 3.0, 1.0, 1.0, -1.0, 1.0, 1.0, 1.0, 1.0, 4.0};
  std::vector<double> c{1.0, 2.0, -1.0, 0.5, 0.0, 3.0};
  std::vector<double> b{3.0, -2.0, 1.5};
  std::vector<double> bl{0.0, -1.0, -INF, 0.0, -INF, -INF};
  std::vector<double> bu{4.0, INF, 5.0, 1.0, INF, 5.0};
  lopro build()
  {
    lopro lp;
    EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(3, ptr, sub, val, c, b, bl, bu), false));
    return lp;
  }
};

template <class R>
struct arith_fixture {
  TestEnv env = make_test_env();
  arith_data data;
  lopro lp = data.build();
  std::vector<int32_t> head{0, 1, 2};
  std::vector<uint8_t> colsta{SIM_BS, SIM_BS, SIM_BS, SIM_LL, SIM_SB,
                              SIM_UL, SIM_EQ, SIM_EQ, SIM_EQ};
  simfactor<R> fac;
  arith_fixture()
  {
    fac.create(env.get(), lp.m);
    fac.factor(lp, head.data(), nullptr);
  }
  // The largest |c_j − a_jᵀy − s_j| over the basic columns.
  double basic_residual(const std::vector<R> &y, const std::vector<R> &s) const
  {
    double worst = 0.0;
    for (int32_t j : head)
      worst = std::max(worst, std::fabs(tov(R(lp.c[j]) - lopro_dot(lp, j, y.data()) - s[j])));
    return worst;
  }
};

template <class R>
class LoproMathTyped : public ::testing::Test {};
using NumberTypes = ::testing::Types<R64, R128>;
TYPED_TEST_SUITE(LoproMathTyped, NumberTypes);

TYPED_TEST(LoproMathTyped, DenseSolvesAgreeWithTheFactoredBasis)
{
  using R = TypeParam;
  arith_fixture<R> f;
  const int32_t m = f.lp.m;
  const std::vector<R> rhs{R(1.0), R(-2.0), R(0.25)};
  std::vector<R> x(m), y(m);
  ASSERT_EQ(f.fac.ftran_dense(m, rhs.data(), x.data()), SIM_TRM_OK);
  ASSERT_EQ(f.fac.btran_dense(m, rhs.data(), y.data()), SIM_TRM_OK);
  // B x = rhs and Bᵀ y = rhs.
  std::vector<R> bx(m, R(0.0));
  for (int32_t p = 0; p < m; ++p) lopro_addcol(f.lp, f.head[p], x[p], bx.data());
  for (int32_t i = 0; i < m; ++i) {
    EXPECT_NEAR(tov(bx[i]), tov(rhs[i]), 1e-13);
    EXPECT_NEAR(tov(lopro_dot(f.lp, f.head[i], y.data())), tov(rhs[i]), 1e-13);
  }
  EXPECT_THROW(f.fac.ftran_dense(m + 1, rhs.data(), x.data()), sim_res_errorbase);
  EXPECT_THROW(f.fac.btran_dense(m - 1, rhs.data(), y.data()), sim_res_errorbase);
}

TYPED_TEST(LoproMathTyped, FreshPrimalMovesNonbasicColumnsThenRepairsTheBasicOnes)
{
  using R = TypeParam;
  arith_fixture<R> f;
  const lopro &lp = f.lp;
  // The move alone (an infinite tolerance never solves): LL onto the lower
  // bound, UL with only an upper bound onto it, SB free left alone.
  std::vector<R> x{R(0.0), R(0.0), R(0.0), R(0.3), R(7.0), R(6.0), R(0.0), R(0.0), R(0.0)};
  int64_t moves = 0, ticks = 0;
  bool changed = true;
  ASSERT_EQ(lp.fresh_primal(f.fac, f.head.data(), f.colsta.data(), x.data(),
                            static_cast<R *>(nullptr), INF, true, &moves, &changed, ticks),
            SIM_TRM_OK);
  EXPECT_FALSE(changed);
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(tov(x[3]), 0.0);
  EXPECT_EQ(tov(x[4]), 7.0);
  EXPECT_EQ(tov(x[5]), 5.0);

  // Tolerance 0 solves for any residual; x_B follows the solve, and x
  // satisfies A x = b afterwards.
  std::vector<R> xb{R(1.0), R(1.0), R(1.0)};
  for (int32_t i = 0; i < lp.m; ++i) x[f.head[i]] = xb[i];
  ASSERT_EQ(lp.fresh_primal(f.fac, f.head.data(), f.colsta.data(), x.data(), xb.data(), 0.0, true,
                            &moves, &changed, ticks),
            SIM_TRM_OK);
  EXPECT_TRUE(changed);
  EXPECT_EQ(moves, 3);
  EXPECT_LE(std::fabs(tov(lp.check_primal(x.data()))), 1e-13);
  for (int32_t i = 0; i < lp.m; ++i) EXPECT_EQ(x[f.head[i]], xb[i]);

  // Within the tolerance nothing changes, even where the move acts.
  const std::vector<R> before = x;
  x[3] = R(0.5e-9);
  ASSERT_EQ(lp.fresh_primal(f.fac, f.head.data(), f.colsta.data(), x.data(),
                            static_cast<R *>(nullptr), 1e-6, true, &moves, &changed, ticks),
            SIM_TRM_OK);
  EXPECT_FALSE(changed);
  EXPECT_EQ(moves, 4);
  EXPECT_EQ(x, before);
  EXPECT_GT(ticks, 0);
}

TYPED_TEST(LoproMathTyped, FreshDualSolvesForResidualsAndReportsMovedReducedCosts)
{
  using R = TypeParam;
  arith_fixture<R> f;
  const lopro &lp = f.lp;
  const int32_t nt = lp.ntot;
  std::vector<R> y(lp.m, R(0.0)), s(nt, R(0.0));
  // A basic column BS with s > 0 has it zeroed; one marked B+ keeps it.
  f.colsta[1] = SIM_BP;
  s[0] = R(0.5);
  s[1] = R(0.25);
  int64_t costs = 0, ticks = 0;
  bool changed = false;
  ASSERT_EQ(lp.fresh_dual(f.fac, f.head.data(), f.colsta.data(), y.data(), 2, s.data(), true, 0.0,
                          0.0, &costs, &changed, ticks),
            SIM_TRM_OK);
  EXPECT_TRUE(changed);
  EXPECT_EQ(costs, 3);  // the zeroed s_0, the solve, the mode-2 reset
  EXPECT_EQ(tov(s[0]), 0.0);
  EXPECT_EQ(tov(s[1]), 0.25);
  EXPECT_LE(f.basic_residual(y, s), 1e-13);
  for (int32_t j = 3; j < nt; ++j)
    EXPECT_NEAR(tov(s[j]), tov(R(lp.c[j]) - lopro_dot(lp, j, y.data())), 1e-13) << j;

  // Mode 2 with exact duals: no change reported although s is rewritten.
  s[4] = R(9.0);
  ASSERT_EQ(lp.fresh_dual(f.fac, f.head.data(), f.colsta.data(), y.data(), 2, s.data(), false, 1e-9,
                          1e-9, &costs, &changed, ticks),
            SIM_TRM_OK);
  EXPECT_FALSE(changed);
  EXPECT_NEAR(tov(s[4]), tov(R(lp.c[4]) - lopro_dot(lp, 4, y.data())), 1e-13);

  // Mode 0 rewrites only what moved beyond the change tolerance.
  struct move_case {
    double shift;
    bool changed;
  };
  for (const move_case k : {move_case{1e-3, true}, move_case{1e-9, false}}) {
    const std::vector<R> exact = s;
    s[3] += R(k.shift);
    const R shifted = s[3];
    const int64_t costs0 = costs;
    ASSERT_EQ(lp.fresh_dual(f.fac, f.head.data(), f.colsta.data(), y.data(), 0, s.data(), false,
                            1e-6, 1e-6, &costs, &changed, ticks),
              SIM_TRM_OK);
    EXPECT_EQ(changed, k.changed) << k.shift;
    EXPECT_EQ(costs - costs0, k.changed ? 1 : 0) << k.shift;
    EXPECT_EQ(s[3], k.changed ? exact[3] : shifted) << k.shift;
    s = exact;
  }
}

// Row weights and pivot-row counts: for a diagonal basis the closed form
// and the solves agree (no floor on 1/a²); for a general basis the solves
// match ‖ρ_r‖² from dense solves, and the count cap and the no-growth rule
// of the update mode hold.
TYPED_TEST(LoproMathTyped, RowWeightsByClosedFormAndBySolves)
{
  using R = TypeParam;
  arith_fixture<R> f;
  const lopro &lp = f.lp;
  const int32_t m = lp.m;
  // Row lengths over all columns, logicals included: 4, 5, 5.
  const std::vector<int32_t> diag{lp.n, 5, 3};
  simfactor<R> dfac;
  dfac.create(f.env.get(), m);
  std::vector<int32_t> dhead = diag;
  dfac.factor(lp, dhead.data(), nullptr);
  std::vector<int64_t> nnz1(m), nnz2(m);
  std::vector<R> w1(m), w2(m);
  std::vector<int32_t> c1(m), c2(m, 1000);
  int64_t ticks = 0;
  sim_slack_rowweights(lp, diag.data(), nnz1.data(), w1.data(), c1.data(), 4, ticks);
  ASSERT_EQ(sim_exact_allrowweights(lp, dfac, diag.data(), nnz2.data(), w2.data(), 2, c2.data(), 4,
                                    ticks),
            SIM_TRM_OK);
  EXPECT_EQ(tov(w1[0]), 1.0);
  EXPECT_EQ(tov(w1[1]), 1.0 / 16.0);
  EXPECT_EQ(tov(w1[2]), 1.0);
  EXPECT_EQ(c1, (std::vector<int32_t>{3, 4, 4}));
  for (int32_t r = 0; r < m; ++r) {
    EXPECT_EQ(nnz1[r], 1);
    EXPECT_EQ(nnz2[r], 1);
    EXPECT_NEAR(tov(w2[r]), tov(w1[r]), 1e-15) << r;
    EXPECT_EQ(c2[r], c1[r]) << r;
  }

  // The structural basis 0, 1, 2.
  std::vector<R> w(m);
  std::vector<int32_t> counts(m, 1000);
  std::vector<int64_t> nnz(m);
  ASSERT_EQ(sim_exact_allrowweights(lp, f.fac, f.head.data(), nnz.data(), w.data(), 2,
                                    counts.data(), 100, ticks),
            SIM_TRM_OK);
  for (int32_t r = 0; r < m; ++r) {
    std::vector<R> e(m, R(0.0)), rho(m);
    e[r] = 1.0;
    ASSERT_EQ(f.fac.btran_dense(m, e.data(), rho.data()), SIM_TRM_OK);
    double sum = 0.0;
    int64_t support = 0, len = 0;
    for (int32_t k = 0; k < m; ++k) {
      const double v = tov(rho[k]);
      sum += v * v;
      if (v == 0.0) continue;
      ++support;
      len += lp.rbeg[k + 1] - lp.rbeg[k];
    }
    EXPECT_NEAR(tov(w[r]), sum, 1e-13) << r;
    EXPECT_EQ(nnz[r], support) << r;
    EXPECT_EQ(counts[r], len - support + 1) << r;
  }
  // The update mode never raises a count; the cap holds in every mode.
  std::vector<int32_t> low(m, 1);
  ASSERT_EQ(sim_exact_allrowweights(lp, f.fac, f.head.data(), static_cast<int64_t *>(nullptr),
                                    static_cast<R *>(nullptr), 0, low.data(), 100, ticks),
            SIM_TRM_OK);
  EXPECT_EQ(low, std::vector<int32_t>(m, 1));
  ASSERT_EQ(sim_exact_allrowweights(lp, f.fac, f.head.data(), static_cast<int64_t *>(nullptr),
                                    static_cast<R *>(nullptr), 2, counts.data(), 2, ticks),
            SIM_TRM_OK);
  for (int32_t c : counts) EXPECT_LE(c, 2);
}

// The two directions of an iteration against dense solves: Δx of an
// entering column in both signs, and the pivot row of a leaving column,
// whose α lists every nonbasic column (logicals included) and no basic one.
TYPED_TEST(LoproMathTyped, EnteringColumnAndPivotRowAgreeWithDenseSolves)
{
  using R = TypeParam;
  arith_fixture<R> f;
  const lopro &lp = f.lp;
  const int32_t m = lp.m, nt = lp.ntot;
  int64_t ticks = 0;
  for (const int32_t mode : {0, 1, 2}) {
    std::vector<R> dx(m, R(0.0)), want(m, R(0.0)), a(m, R(0.0));
    if (mode != 2) lopro_addcol(lp, 4, R(mode == 0 ? -1.0 : 1.0), a.data());
    ASSERT_EQ(f.fac.ftran_dense(m, a.data(), want.data()), SIM_TRM_OK);
    std::vector<int32_t> list(m, -1);
    int32_t count = -1;
    ASSERT_EQ(lp.delta_x(f.env.get(), f.fac, f.colsta.data(), 4, mode, &count, list.data(),
                         dx.data(), ticks),
              SIM_TRM_OK);
    int32_t nonzero = 0;
    for (int32_t p = 0; p < m; ++p) {
      EXPECT_NEAR(tov(dx[p]), tov(want[p]), 1e-13) << "mode " << mode << " position " << p;
      nonzero += dx[p] != R(0.0);
    }
    EXPECT_EQ(count, nonzero) << "mode " << mode;
  }
  std::vector<R> dx(m, R(0.0));
  std::vector<int32_t> list(m);
  int32_t count = 0;
  EXPECT_THROW(
      lp.delta_x(f.env.get(), f.fac, f.colsta.data(), 1, 0, &count, list.data(), dx.data(), ticks),
      sim_res_errorbase);

  const std::vector<int32_t> where{0, 1, 2, -1, -1, -1, -1, -1, -1};
  for (const bool sign : {true, false}) {
    std::vector<R> rho(m, R(0.0)), want(m, R(0.0)), e(m, R(0.0)), aval(nt);
    e[1] = sign ? 1.0 : -1.0;
    ASSERT_EQ(f.fac.btran_dense(m, e.data(), want.data()), SIM_TRM_OK);
    std::vector<int32_t> rholist(m), alist(nt), map(lp.n, 0);
    int32_t rhonz = -1, anz = -1;
    int64_t hint = -1;
    ASSERT_EQ(lp.dual_pivot_row(f.env.get(), f.fac, f.colsta.data(), where.data(), 1, sign, hint,
                                map.data(), &rhonz, rholist.data(), rho.data(), &anz, alist.data(),
                                aval.data(), ticks),
              SIM_TRM_OK);
    for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(tov(rho[i]), tov(want[i]), 1e-13) << i;
    std::vector<double> alpha(nt, 0.0);
    std::vector<bool> listed(nt, false);
    for (int32_t k = 0; k < anz; ++k) {
      EXPECT_FALSE(listed[alist[k]]) << alist[k];
      listed[alist[k]] = true;
      alpha[alist[k]] = tov(aval[k]);
    }
    for (int32_t j = 0; j < nt; ++j) {
      const double exact = -tov(lopro_dot(lp, j, want.data()));
      if (where[j] >= 0) {
        EXPECT_FALSE(listed[j]) << "column " << j;
        continue;
      }
      // A rounding residue of an exact zero may be listed (the drop
      // tolerance is 1e-80).
      EXPECT_TRUE(listed[j] || std::fabs(exact) < 1e-12) << "column " << j;
      EXPECT_NEAR(alpha[j], exact, 1e-13) << "column " << j;
    }
    EXPECT_EQ(map, std::vector<int32_t>(lp.n, 0));
  }
  std::vector<R> rho(m, R(0.0)), aval(nt);
  std::vector<int32_t> rholist(m), alist(nt), map(lp.n, 0);
  int32_t rhonz = 0, anz = 0;
  int64_t hint = -1;
  EXPECT_THROW(lp.dual_pivot_row(f.env.get(), f.fac, f.colsta.data(), where.data(), 4, true, hint,
                                 map.data(), &rhonz, rholist.data(), rho.data(), &anz, alist.data(),
                                 aval.data(), ticks),
               sim_res_errorbase);
}

TEST(LoproMath, BasicCostsByMode)
{
  TestEnv env = make_test_env();
  arith_data data;
  const lopro lp = data.build();
  const std::vector<int32_t> head{5, 0, lp.n + 2};
  std::vector<double> s(lp.ntot, 0.0), d(lp.m);
  s[5] = 1.0;
  s[0] = -0.5;
  int64_t ticks = 0;
  lp.basic_costs(env.get(), head.data(), 0, s.data(), d.data(), ticks);
  EXPECT_EQ(d, (std::vector<double>{2.0, 1.5, 0.0}));
  lp.basic_costs(env.get(), head.data(), 1, s.data(), d.data(), ticks);
  EXPECT_EQ(d, (std::vector<double>{3.0, 1.0, 0.0}));
  EXPECT_EQ(ticks, 3 * (140 + 76));
  EXPECT_THROW(lp.basic_costs(env.get(), head.data(), 2, s.data(), d.data(), ticks),
               sim_res_errorbase);
}

TEST(LoproMath, CombinedColumnsListRowsInTheOrderFirstMet)
{
  arith_data data;
  const lopro lp = data.build();
  struct combine_case {
    std::vector<int32_t> cols;
    std::vector<double> d;
    std::vector<int32_t> rows;
    std::vector<double> w;  // over all rows
  };
  const combine_case cases[] = {
      {{4}, {2.0}, {0, 1, 2}, {-2.0, -2.0, -2.0}},
      {{lp.n + 1}, {-3.0}, {1}, {0.0, 3.0, 0.0}},
      {{3, 0, lp.n + 1}, {1.0, 0.5, 2.0}, {2, 0, 1}, {-1.0, -2.5, -1.0}},
      {{1, 2}, {1.0, 1.0}, {1, 2, 0}, {-1.0, -3.0, 0.0}},
  };
  for (const combine_case &k : cases) {
    std::vector<int32_t> rows(lp.m, -1);
    std::vector<double> w(lp.m, 0.0);
    int32_t nrows = -1;
    int64_t ticks = 0;
    lp.combine_columns(static_cast<int32_t>(k.cols.size()), k.cols.data(), k.d.data(), &nrows,
                       rows.data(), w.data(), ticks);
    rows.resize(nrows);
    EXPECT_EQ(rows, k.rows) << k.cols.front();
    EXPECT_EQ(w, k.w) << k.cols.front();
    EXPECT_GT(ticks, 0);
  }
}

}  // namespace

namespace {

// The pivot row of the primal loops on the view of arith_data with the
// basis {0, 1, 2}: α_j = ρᵀa_j for every nonbasic column (the logical of
// row i gives ρ_i), with an entry of ρ within 1e-14 (1e-30) left out,
// column-wise and row-wise, over all columns or over a selection.
template <class R>
void pivot_row_case(bool rowwise, int64_t hint0, bool select)
{
  SCOPED_TRACE(testing::Message() << rowwise << " " << hint0 << " " << select);
  arith_data d;
  lopro lp = d.build();
  if (rowwise) lp.make_rowwise();
  const int32_t nt = lp.ntot;
  std::vector<uint8_t> colsta(nt, SIM_LL);
  std::vector<int32_t> where(nt, -1);
  for (int32_t i = 0; i < 3; ++i) {
    colsta[i] = SIM_BS;
    where[i] = i;
  }
  const double tiny = sizeof(R) == sizeof(double) ? 1e-15 : 1e-31;
  std::vector<R> rho{R(0.5), R(tiny), R(2.0)};
  const std::vector<int32_t> list{0, 1, 2};
  std::vector<int32_t> prodlist(nt), prodmap(nt, 0), outlist;
  std::vector<R> prodval(nt), out(nt, R(0.0));
  lopro_pivot_work<R> work;
  // The selection: the slack prefix, then columns 3 and 5.
  std::vector<int32_t> sel_list;
  for (int32_t j = 0; j < lp.idslack; ++j) sel_list.push_back(j);
  sel_list.push_back(3);
  sel_list.push_back(5);
  std::vector<uint8_t> marks(nt, 0);
  for (int32_t j : sel_list) marks[j] = 1;
  lopro_pivot_cols sel;
  sel.count = static_cast<int32_t>(sel_list.size());
  sel.list = sel_list.data();
  sel.marks = marks.data();
  sel.nnz = (lp.cbeg[4] - lp.cbeg[3]) + (lp.cbeg[6] - lp.cbeg[5]);
  TestEnv env = make_test_env();
  int64_t hint = hint0, ticks = 0;
  const int64_t product =
      lp.pivot_row(env.get(), hint, false, true, colsta.data(), where.data(), 3, 3, list.data(),
                   rho.data(), select ? &sel : nullptr, work, prodlist.data(), prodval.data(),
                   prodmap.data(), outlist, out.data(), ticks);
  EXPECT_GE(hint, 0);
  EXPECT_GT(product, 0);
  EXPECT_EQ(ticks, product + 12 * 2);  // two entries of ρ kept
  std::vector<uint8_t> listed(nt, 0);
  for (int32_t j : outlist) {
    EXPECT_EQ(listed[j], 0) << j;
    listed[j] = 1;
  }
  // The column-wise product reads ρ whole, so the left-out entry may still
  // give a column whose only entry lies in its row a product of its size.
  for (int32_t j = 0; j < nt; ++j) {
    double want = 0.0;
    bool only_tiny = false;
    if (j >= lp.n) {
      want = j - lp.n == 1 ? 0.0 : tov(rho[j - lp.n]);
    } else {
      for (int64_t k = lp.cbeg[j]; k < lp.cbeg[j + 1]; ++k)
        if (lp.cidx[k] != 1) want += lp.cval[k] * tov(rho[lp.cidx[k]]);
      only_tiny = want == 0.0 && lp.cbeg[j + 1] > lp.cbeg[j];
    }
    const bool eligible = where[j] < 0 && (!select || j >= lp.n || marks[j] != 0);
    if (eligible && only_tiny) continue;
    const bool wanted = eligible && want != 0.0;
    EXPECT_EQ(listed[j] != 0, wanted) << j;
    EXPECT_NEAR(tov(out[j]), wanted ? want : 0.0, 1e-14) << j;
  }
  // The next call clears what this one wrote.
  rho.assign(3, R(0.0));
  lp.pivot_row(env.get(), hint, false, true, colsta.data(), where.data(), 3, 3, list.data(),
               rho.data(), select ? &sel : nullptr, work, prodlist.data(), prodval.data(),
               prodmap.data(), outlist, out.data(), ticks);
  EXPECT_TRUE(outlist.empty());
  for (int32_t j = 0; j < nt; ++j) EXPECT_EQ(tov(out[j]), 0.0) << j;
}

// The switch point of the pivot row on the view of arith_data (3 rows,
// 6 columns and 3 logicals, 14 entries with the logicals', no slack
// prefix): c̄ = 11/6, r̄ = 11/3, so the hint is
// ⌊G(1 + (67/6)G/D) / (E·61/3)⌋ with E = min(1, 4(ncols − 3)/6).
TEST(LoproMath, PivotRowSwitchPointFollowsTheListedColumns)
{
  arith_data d;
  const lopro lp = d.build();
  ASSERT_EQ(lp.idslack, 0);
  ASSERT_EQ(lp.numanz_col, 14);
  TestEnv env = make_test_env();
  struct hint_case {
    int32_t ncols, nbasic;
    int64_t hint;
  };
  const hint_case cases[] = {
      {9, 3, 2},                                     // every column: 1368/549
      {9, 1, 4},                                     // fewer basic: 14160/3294
      {4, 0, 3},                                     // one column listed, E = 2/3
      {4, 3, 0},                                     // G = 1
      {3, 3, 0},                                     // nothing nonbasic listed
      {3, 5, 0},                                     // more basic than listed
      {3, 0, std::numeric_limits<int32_t>::max()}};  // E = 0: always row-wise
  for (const hint_case &c : cases)
    EXPECT_EQ(lopro_pivot_row_hint(env.get(), lp, c.ncols, 0, c.nbasic), c.hint)
        << c.ncols << " " << c.nbasic;
}

// An unset switch point is made by the first pivot row, over the columns
// it lists, and then kept.
TEST(LoproMath, PivotRowSetsItsSwitchPointWhileUnset)
{
  arith_data d;
  lopro lp = d.build();
  lp.make_rowwise();
  const int32_t nt = lp.ntot;
  std::vector<uint8_t> colsta(nt, SIM_LL);
  std::vector<int32_t> where(nt, -1);
  for (int32_t i = 0; i < 3; ++i) {
    colsta[i] = SIM_BS;
    where[i] = i;
  }
  std::vector<R64> rho{1.0, 0.0, 0.0};
  const std::vector<int32_t> list{0};
  std::vector<int32_t> prodlist(nt), prodmap(nt, 0), outlist;
  std::vector<R64> prodval(nt), out(nt, 0.0);
  const std::vector<int32_t> sel_list{3, 5};
  std::vector<uint8_t> marks(nt, 0);
  for (int32_t j : sel_list) marks[j] = 1;
  lopro_pivot_cols sel;
  sel.count = 2;
  sel.list = sel_list.data();
  sel.marks = marks.data();
  sel.nnz = 2;
  TestEnv env = make_test_env();
  // All columns: 2; the logicals and two columns: ⌊984/1830⌋ = 0; a set
  // hint stays.
  for (const auto &[select, hint0, want] :
       {std::tuple{false, int64_t{-1}, int64_t{2}}, std::tuple{true, int64_t{-1}, int64_t{0}},
        std::tuple{true, INT64_MIN, int64_t{0}}, std::tuple{false, int64_t{7}, int64_t{7}}}) {
    lopro_pivot_work<R64> work;
    int64_t hint = hint0, ticks = 0;
    lp.pivot_row(env.get(), hint, false, true, colsta.data(), where.data(), 3, 1, list.data(),
                 rho.data(), select ? &sel : nullptr, work, prodlist.data(), prodval.data(),
                 prodmap.data(), outlist, out.data(), ticks);
    EXPECT_EQ(hint, want) << select << " " << hint0;
    EXPECT_EQ(work.hint_pwl, -1);  // no groups
  }
}

TEST(LoproMath, PivotRowOverTheNonbasicColumns)
{
  for (const bool rowwise : {false, true})
    for (const int64_t hint : {int64_t{-1}, int64_t{0}, INT64_MAX})
      for (const bool select : {false, true}) {
        pivot_row_case<R64>(rowwise, hint, select);
        pivot_row_case<R128>(rowwise, hint, select);
      }
}

}  // namespace
