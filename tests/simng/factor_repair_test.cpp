// The basis factor's strict factorization with its separate repair of a
// rank-deficient basis, the freshness answer after replacements, and the
// store of basis columns the factorizations load from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/factor.h"
#include "simng/import/number.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Three rows; column 3 repeats column 0, column 4 has a single entry in
// row 2; the logicals are 5, 6, 7.
struct repair_data {
  std::vector<int64_t> ptr{0, 2, 4, 6, 8, 9};
  std::vector<int32_t> sub{0, 1, 1, 2, 0, 2, 0, 1, 2};
  std::vector<double> val{2.0, 1.0, 3.0, 1.0, 1.0, -1.0, 2.0, 1.0, 5.0};
  std::vector<double> c{1.0, 2.0, -1.0, 0.5, 0.0};
  std::vector<double> b{3.0, -2.0, 1.5};
  std::vector<double> bl{0.0, 0.0, 0.0, 0.0, 0.0};
  std::vector<double> bu{INF, INF, INF, INF, INF};
  lopro build()
  {
    lopro lp;
    EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(3, ptr, sub, val, c, b, bl, bu), false));
    return lp;
  }
};

// The largest |(B x − rhs)_i| for the basis head.
template <class R>
double solve_residual(simfactor<R> &fac, const lopro &lp, const std::vector<int32_t> &head)
{
  const int32_t m = lp.m;
  const std::vector<R> rhs{R(1.0), R(-2.0), R(0.5)};
  std::vector<R> x(m), bx(m, R(0.0));
  EXPECT_EQ(fac.ftran_dense(m, rhs.data(), x.data()), SIM_TRM_OK);
  for (int32_t p = 0; p < m; ++p) lopro_addcol(lp, head[p], x[p], bx.data());
  double worst = 0.0;
  for (int32_t i = 0; i < m; ++i) worst = std::max(worst, std::fabs(tov(bx[i] - rhs[i])));
  return worst;
}

// Each position of the current buffer holds the view's whole column,
// the columns back to back in position order.
void expect_cache_holds(const simfactor_cache &cache, const lopro &lp,
                        const std::vector<int32_t> &head)
{
  const simfactor_cache::buffer &b = cache.now();
  int64_t off = 0;
  for (int32_t p = 0; p < lp.m; ++p) {
    const int32_t j = head[p];
    ASSERT_EQ(b.basis[p], j);
    ASSERT_EQ(b.start[p], off) << p;
    ASSERT_EQ(b.length[p], lopro_colnnz(lp, j)) << p;
    for (int32_t k = 0; k < b.length[p]; ++k) {
      EXPECT_EQ(b.rows[off + k], j >= lp.n ? j - lp.n : lp.cidx[lp.cbeg[j] + k]) << p;
      EXPECT_EQ(b.values[off + k], j >= lp.n ? 1.0 : lp.cval[lp.cbeg[j] + k]) << p;
    }
    off += b.length[p];
  }
  EXPECT_EQ(static_cast<int64_t>(b.rows.size()), off);
}

// The bound is the total length of the m longest columns, logicals (one
// entry each) among them: views with empty columns, ties at the cut, fewer
// structural columns than rows, and one column longer than the rest.
TEST(FactorCache, BoundTakesTheLongestColumns)
{
  struct bound_case {
    int32_t m;
    std::vector<int32_t> lengths;  // of the structural columns
  };
  const std::vector<bound_case> cases{
      {3, {0, 0, 0, 0}},           // empty columns: the logicals count
      {3, {2, 2, 2, 2, 1}},        // a tie across the cut
      {4, {3}},                    // one column, the logicals fill up
      {5, {5, 1, 0, 4, 2, 2, 3}},  // every length once or twice
      {2, {1, 1, 1}},              // all columns as long as a logical
  };
  for (const bound_case &t : cases) {
    std::vector<int64_t> ptr{0};
    std::vector<int32_t> sub;
    std::vector<double> val;
    for (const int32_t len : t.lengths) {
      for (int32_t k = 0; k < len; ++k) {
        sub.push_back(k);
        val.push_back(1.0 + k);
      }
      ptr.push_back(static_cast<int64_t>(sub.size()));
    }
    const size_t n = t.lengths.size();
    const std::vector<double> c(n, 1.0), bl(n, 0.0), bu(n, INF), b(t.m, 1.0);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(t.m, ptr, sub, val, c, b, bl, bu), false));
    std::vector<int32_t> all(t.lengths);
    all.insert(all.end(), t.m, 1);
    std::sort(all.rbegin(), all.rend());
    int64_t want = 0;
    for (int32_t k = 0; k < t.m; ++k) want += all[k];
    EXPECT_EQ(simfactor_cache_bound(lp), want) << "m " << t.m << ", " << n << " columns";
  }
}

TEST(FactorCache, RefreshCopiesUnchangedRunsAndGathersTheRest)
{
  repair_data data;
  const lopro lp = data.build();
  // Column lengths 2, 2, 2, 2, 1 and three logicals: the three longest
  // hold 6 entries.
  EXPECT_EQ(simfactor_cache_bound(lp), 6);

  simfactor_cache cache;
  std::vector<int32_t> head{0, 1, 2};
  cache.refresh(lp, head.data());
  expect_cache_holds(cache, lp, head);
  EXPECT_EQ(cache.ticks, 3 * 160 + 24 * 6);
  EXPECT_GE(cache.now().rows.capacity(), 6u);

  // One changed position between two unchanged ones.
  head = {0, lp.n + 1, 2};
  cache.ticks = 0;
  cache.refresh(lp, head.data());
  expect_cache_holds(cache, lp, head);
  EXPECT_EQ(cache.ticks, 2 * 44 + 160 + 24 * 5);

  // Back to the first basis: position 1 is gathered again.
  head = {0, 1, 2};
  cache.ticks = 0;
  cache.refresh(lp, head.data());
  expect_cache_holds(cache, lp, head);
  EXPECT_EQ(cache.ticks, 2 * 44 + 160 + 24 * 6);
}

template <class R>
class FactorRepairTyped : public ::testing::Test {};
using NumberTypes = ::testing::Types<R64, R128>;
TYPED_TEST_SUITE(FactorRepairTyped, NumberTypes);

TYPED_TEST(FactorRepairTyped, StrictFactorReportsSingularAndTheRepairPutsInLogicals)
{
  using R = TypeParam;
  TestEnv env = make_test_env();
  repair_data data;
  const lopro lp = data.build();
  simfactor<R> fac;
  fac.create(env.get(), lp.m);
  const double pivtol = lux_getdparam(fac.lu, 3), abstol = lux_getdparam(fac.lu, 2);
  const int32_t iopt4 = lux_getiparam(fac.lu, 4);

  // A complete basis factors; the strict options are put back.
  std::vector<int32_t> head{0, 1, 2};
  EXPECT_EQ(fac.recompute_strict(lp, head.data()), SIM_TRM_OK);
  EXPECT_LE(solve_residual(fac, lp, head), 1e-13);
  EXPECT_TRUE(fac.is_fresh());
  EXPECT_EQ(lux_getdparam(fac.lu, 3), pivtol);
  EXPECT_EQ(lux_getdparam(fac.lu, 2), abstol);
  EXPECT_EQ(lux_getiparam(fac.lu, 4), iopt4);

  // Column 3 repeats column 0, and row 1 is covered only by them: one
  // position stays unpivoted and takes the logical of an uncovered row.
  head = {0, 4, 3};
  ASSERT_EQ(fac.recompute_strict(lp, head.data()), SIM_TRM_SINGULAR);
  int32_t count = -1;
  std::vector<int32_t> pos(lp.m, -1), slack(lp.m, -1);
  ASSERT_EQ(fac.repair_singular(lp, &count, pos.data(), slack.data()), SIM_TRM_OK);
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(pos[0] == 0 || pos[0] == 2);
  EXPECT_TRUE(slack[0] == lp.n || slack[0] == lp.n + 1);
  head[pos[0]] = slack[0];
  // The repaired factor serves without a new factorization.
  EXPECT_LE(solve_residual(fac, lp, head), 1e-13);
  EXPECT_EQ(lux_getdparam(fac.lu, 3), pivtol);
  EXPECT_EQ(lux_getiparam(fac.lu, 4), iopt4);
}

TYPED_TEST(FactorRepairTyped, FreshUntilAReplacementLeavesRowsInL)
{
  using R = TypeParam;
  TestEnv env = make_test_env();
  repair_data data;
  const lopro lp = data.build();
  simfactor<R> fac;
  fac.create(env.get(), lp.m);
  // The logical basis; column 4 (a single entry in row 2) replaces the
  // logical of row 2: the basis stays diagonal and L empty.
  std::vector<int32_t> head{lp.n, lp.n + 1, lp.n + 2};
  fac.factor(lp, head.data(), nullptr);
  EXPECT_TRUE(fac.is_fresh());
  std::vector<R> a(lp.m, R(0.0));
  lopro_addcol(lp, 4, R(1.0), a.data());
  fac.ftran(a.data(), true);
  ASSERT_TRUE(fac.update(2));
  head[2] = 4;
  EXPECT_EQ(fac.netas(), 1);
  EXPECT_TRUE(fac.is_fresh());
  EXPECT_LE(solve_residual(fac, lp, head), 1e-13);

  // The basis 0, 1, 2 with column 4 for column 0: the replacement
  // eliminates the old pivot's row of U, which adds a row to L.
  head = {0, 1, 2};
  fac.factor(lp, head.data(), nullptr);
  EXPECT_TRUE(fac.is_fresh());
  std::fill(a.begin(), a.end(), R(0.0));
  lopro_addcol(lp, 4, R(1.0), a.data());
  fac.ftran(a.data(), true);
  ASSERT_TRUE(fac.update(0));
  head[0] = 4;
  EXPECT_FALSE(fac.is_fresh());
  EXPECT_LE(solve_residual(fac, lp, head), 1e-13);
}

// Solves through a work object agree with the dense solves, leave their
// intermediate in the object, and do not see the intermediate of the solve
// before.
TYPED_TEST(FactorRepairTyped, SolvesThroughAWorkObjectAgreeWithDenseSolves)
{
  using R = TypeParam;
  TestEnv env = make_test_env();
  repair_data data;
  const lopro lp = data.build();
  const int32_t m = lp.m;
  simfactor<R> fac;
  fac.create(env.get(), m);
  std::vector<int32_t> head{0, 1, 2};
  fac.factor(lp, head.data(), nullptr);
  simfactor_work<R> wk;
  wk.init(m);
  const std::vector<std::vector<double>> rhss{{1.0, 0.0, -2.0}, {0.0, 3.0, 0.0}, {0.0, 0.0, 0.0}};
  for (const bool forward : {true, false})
    for (const std::vector<double> &b : rhss) {
      std::vector<R> x(m, R(0.0)), in(m, R(0.0)), want(m);
      std::vector<int32_t> list;
      for (int32_t i = 0; i < m; ++i)
        if (b[i] != 0.0) {
          list.push_back(i);
          x[i] = in[i] = b[i];
        }
      const int32_t nb = static_cast<int32_t>(list.size());
      ASSERT_EQ(forward ? fac.ftran_via(x.data(), list.data(), nb, wk)
                        : fac.btran_via(x.data(), list.data(), nb, wk),
                SIM_TRM_OK);
      ASSERT_EQ(forward ? fac.ftran_dense(m, in.data(), want.data())
                        : fac.btran_dense(m, in.data(), want.data()),
                SIM_TRM_OK);
      int32_t nonzero = 0;
      for (int32_t i = 0; i < m; ++i) {
        EXPECT_NEAR(tov(x[i]), tov(want[i]), 1e-13) << forward << " " << i;
        nonzero += x[i] != R(0.0);
      }
      EXPECT_EQ(fac.nresult(), nonzero);
      EXPECT_EQ(wk.count > 0, nb > 0);
      int32_t inter = 0;
      for (int32_t i = 0; i < m; ++i) inter += wk.vec[i] != R(0.0);
      EXPECT_EQ(inter, wk.count);
    }
  wk.release();
  wk.release();
  EXPECT_TRUE(wk.vec.empty());
}

// A partial forward solve computes the wanted positions (and what they
// depend on) as the full solve does.
TYPED_TEST(FactorRepairTyped, PartialForwardSolveGivesTheWantedEntries)
{
  using R = TypeParam;
  TestEnv env = make_test_env();
  repair_data data;
  const lopro lp = data.build();
  const int32_t m = lp.m;
  simfactor<R> fac;
  fac.create(env.get(), m);
  std::vector<int32_t> head{0, 1, 2};
  fac.factor(lp, head.data(), nullptr);
  const std::vector<R> b{R(1.0), R(-1.0), R(2.0)};
  const std::vector<int32_t> list{0, 1, 2};
  std::vector<R> full(m);
  ASSERT_EQ(fac.ftran_dense(m, b.data(), full.data()), SIM_TRM_OK);
  simfactor_work<R> wk;
  wk.init(m);
  for (int32_t p = 0; p < m; ++p) {
    std::vector<R> x(m, R(0.0));
    std::vector<int32_t> xidx(m, -1);
    int32_t nx = -1;
    ASSERT_EQ(fac.ftran_partial(b.data(), list.data(), m, 1, &p, &nx, x.data(), xidx.data(),
                                p == 0 ? nullptr : &wk),
              SIM_TRM_OK);
    EXPECT_NEAR(tov(x[p]), tov(full[p]), 1e-13) << p;
    bool listed = false;
    for (int32_t k = 0; k < nx; ++k) {
      listed = listed || xidx[k] == p;
      EXPECT_NEAR(tov(x[xidx[k]]), tov(full[xidx[k]]), 1e-13) << p;
    }
    EXPECT_EQ(listed, full[p] != R(0.0)) << p;
  }
}

}  // namespace
