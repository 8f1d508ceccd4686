// The long-step dual ratio test: eligibility of the pivot-row entries, the
// Harris bound, the scores 100^(θ/u)·|α|/‖a‖, the flips the budget pays for
// and the lazy ordering of the flip candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "simng/dsim_step.h"
#include "simng/simcodes.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A pivot row over columns 0..n−1 with their statuses, bounds and reduced
// costs; the candidates are the columns in order.
struct row_case {
  std::vector<uint8_t> sta;
  std::vector<double> lo, up, pivot, dj, norm;
  std::vector<int32_t> index;
  void add(uint8_t k, double l, double u, double a, double d, double nrm = 1.0)
  {
    index.push_back(static_cast<int32_t>(sta.size()));
    sta.push_back(k);
    lo.push_back(l);
    up.push_back(u);
    pivot.push_back(a);
    dj.push_back(d);
    norm.push_back(nrm);
  }
  dsim_step_input input(double tol_harris = 0.0) const
  {
    dsim_step_input in;
    in.colsta = sta.data();
    in.lo = lo.data();
    in.up = up.data();
    in.norm = norm.data();
    in.tol_harris = tol_harris;
    in.tol_breakpoint = 1e-9;
    in.tol_s_ray = 1e-9;
    in.ncand = static_cast<int32_t>(index.size());
    in.index = index.data();
    in.pivot = pivot.data();
    in.dj = dj.data();
    return in;
  }
};

int32_t select(const dsim_step_input &in, double slope, dsim_step_result &res, uint64_t rand = 7)
{
  dsim_step_work work;
  int64_t ticks = 0;
  const int32_t q = dsim_step::select(in, work, slope, rand, res, &ticks);
  EXPECT_GT(ticks, 0);
  return q;
}

TEST(DsimStepScore, HundredToThePowerIsApproximatedFromTheExponentBits)
{
  EXPECT_NEAR(dsim_step::pow100(0.0), 1.0, 1e-15);
  EXPECT_NEAR(dsim_step::pow100(0.5), 9.98, 0.005);
  EXPECT_NEAR(dsim_step::pow100(1.0), 98.94, 0.005);
  EXPECT_EQ(dsim_step::pow100(1e6), INF);
}

TEST(DsimStepSelect, EligibilityAndScores)
{
  // An entry at the breakpoint tolerance is no candidate, one above it is.
  {
    row_case c;
    c.add(SIM_LL, 0.0, INF, -1e-9, 0.0);
    c.add(SIM_LL, 0.0, INF, -2e-9, 1e-12);
    dsim_step_result res;
    EXPECT_EQ(select(c.input(), 1e-3, res), 1);
    EXPECT_EQ(res.pivot, -2e-9);
  }
  // The wrong side of a bound, a fixed and a basic column are no
  // candidates: no entering column.
  {
    row_case c;
    c.add(SIM_LL, 0.0, INF, 1.0, 1.0);
    c.add(SIM_UL, -INF, 0.0, -1.0, -1.0);
    c.add(SIM_EQ, 0.0, 0.0, 1.0, 1.0);
    c.add(SIM_BS, 0.0, 1.0, 1.0, 0.0);
    dsim_step_result res;
    EXPECT_EQ(select(c.input(), 1.0, res), -1);
    EXPECT_TRUE(res.flip_pos.empty() && res.flip_neg.empty());
  }
  // Equal breakpoints: the larger pivot enters, a column norm divides it.
  {
    row_case c;
    c.add(SIM_LL, 0.0, INF, -1.0, 1.0);
    c.add(SIM_LL, 0.0, INF, -2.0, 2.0);
    dsim_step_result res;
    EXPECT_EQ(select(c.input(), 1e-3, res), 1);
    c.norm[1] = 4.0;
    EXPECT_EQ(select(c.input(), 1e-3, res), 0);
  }
  // With TOL_HARRIS 1 the bound is u = 0 + 1/5: the pivot 1 at θ = u/2
  // scores 9.98, the pivot 5 at θ = 0 scores 5; the first enters.
  {
    row_case c;
    c.add(SIM_LL, 0.0, INF, -5.0, 0.0);
    c.add(SIM_LL, 0.0, INF, -1.0, 0.1);
    dsim_step_result res;
    EXPECT_EQ(select(c.input(1.0), 1e-3, res), 1);
    EXPECT_DOUBLE_EQ(res.theta, 0.1);
  }
  // A superbasic column is a candidate for either sign.
  {
    row_case c;
    c.add(SIM_SB, -INF, INF, 3.0, -0.3);
    dsim_step_result res;
    EXPECT_EQ(select(c.input(), 1e-3, res), 0);
    EXPECT_DOUBLE_EQ(res.theta, 0.1);
  }
}

TEST(DsimStepSelect, ZeroBoundTiesFollowTheGeneratorReproducibly)
{
  row_case c;
  for (int32_t k = 0; k < 8; ++k) c.add(SIM_LL, 0.0, INF, -1.0, 0.0);
  std::vector<int32_t> seen;
  for (uint64_t seed : {1ull, 2ull, 3ull, 4ull, 5ull, 6ull}) {
    dsim_step_result res;
    const int32_t q = select(c.input(), 1e-3, res, seed);
    ASSERT_GE(q, 0);
    EXPECT_EQ(select(c.input(), 1e-3, res, seed), q);
    seen.push_back(q);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 1);
}

TEST(DsimStepSelect, TheBudgetPaysForTheEarlyFlips)
{
  // Slope 10: budget 0.95·10 − 0.01 = 9.49. Boxed candidates at θ = 1, 2,
  // 3 with drops (|α| + (|α|+1)·1e-9)·(u − l) about 4, 4, 4: the first two
  // are kept (8 ≤ 9.49), the third would leave the budget negative and
  // bounds the step; the one-sided candidate at θ = 5 lies beyond it.
  row_case c;
  c.add(SIM_LL, 0.0, 4.0, -1.0, 1.0);
  c.add(SIM_LL, 0.0, 2.0, -2.0, 4.0);
  c.add(SIM_UL, -4.0, 0.0, 1.0, -3.0);
  c.add(SIM_LL, 0.0, INF, -1.0, 5.0);
  dsim_step_result res;
  EXPECT_EQ(select(c.input(), 10.0, res), 2);
  EXPECT_DOUBLE_EQ(res.theta, 3.0);
  EXPECT_EQ(res.flip_neg, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(res.flip_pos.empty());
  EXPECT_NEAR(res.slope, 2.0, 1e-6);

  // A boxed candidate whose drop exceeds the budget is never flipped and
  // bounds the step by its own breakpoint.
  row_case d;
  d.add(SIM_LL, 0.0, 100.0, -1.0, 1.0);
  d.add(SIM_LL, 0.0, INF, -1.0, 2.0);
  EXPECT_EQ(select(d.input(), 10.0, res), 0);
  EXPECT_TRUE(res.flip_pos.empty() && res.flip_neg.empty());

  // A small infeasibility leaves no budget (0.95·S − 0.01 ≤ 0): the plain
  // Harris test, no flips.
  row_case e;
  e.add(SIM_LL, 0.0, 1e-3, -1.0, 1.0);
  e.add(SIM_LL, 0.0, INF, -1.0, 2.0);
  EXPECT_EQ(select(e.input(), 0.01, res), 0);
  EXPECT_TRUE(res.flip_neg.empty());
}

TEST(DsimStepSelect, AMarkedLeavingVariableReentersItself)
{
  // The leaving column 0 is basic at B- (it belongs at its upper bound; the
  // status lacks the at-lower bit) and lies below its limit (direction 0):
  // its own breakpoint −s_j = 0.5 comes before the candidate's 2, so it
  // enters with pivot +1.
  row_case c;
  c.add(SIM_BM, 0.0, 10.0, 0.0, 0.0);
  c.add(SIM_LL, 0.0, INF, -1.0, 2.0);
  dsim_step_input in = c.input();
  in.leaving = 0;
  in.leaving_s = -0.5;
  in.direction = 0;
  dsim_step_result res;
  EXPECT_EQ(select(in, 1e-3, res), 0);
  EXPECT_EQ(res.pivot, 1.0);
  // Its breakpoint beyond the candidate's bound: the candidate enters.
  in.leaving_s = -5.0;
  EXPECT_EQ(select(in, 1e-3, res), 1);
  // A B+ or plain BS leaving column offers nothing in this direction.
  c.sta[0] = SIM_BP;
  in = c.input();
  in.leaving = 0;
  in.leaving_s = -0.5;
  EXPECT_EQ(select(in, 1e-3, res), 1);
  c.sta[0] = SIM_BS;
  in = c.input();
  in.leaving = 0;
  in.leaving_s = -0.5;
  EXPECT_EQ(select(in, 1e-3, res), 1);
}

// The two tests choose alike: the same entering column, pivot, step,
// slope, flips, ticks and generator state.
void expectsamechoice(const dsim_step_input &in1, dsim_step_work &w1, const dsim_step_input &in2,
                      dsim_step_work &w2, double slope, uint64_t seed)
{
  dsim_step_result r1, r2;
  uint64_t g1 = seed, g2 = seed;
  int64_t t1 = 0, t2 = 0;
  const int32_t q1 = dsim_step::select(in1, w1, slope, g1, r1, &t1);
  const int32_t q2 = dsim_step::select(in2, w2, slope, g2, r2, &t2);
  ASSERT_EQ(q1, q2) << "slope " << slope;
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(g1, g2);
  if (q1 < 0) return;
  EXPECT_EQ(r1.pivot, r2.pivot);
  EXPECT_EQ(r1.theta, r2.theta);
  EXPECT_EQ(r1.slope, r2.slope);
  EXPECT_EQ(r1.flip_pos, r2.flip_pos);
  EXPECT_EQ(r1.flip_neg, r2.flip_neg);
}

TEST(DsimStepSelect, LeavingOutEntriesThatCannotBreakChangesNothing)
{
  // The dual loop hands the test only the entries that may_break admits
  // with a pivot above the floor, and the row's length for the ticks: the
  // choice, the flips, the slope, the ticks and the generator must be
  // those of the whole row, with and without a budget and at a zero bound.
  const uint8_t stas[] = {SIM_LL, SIM_UL, SIM_SB, SIM_EQ, SIM_BS, SIM_BP, SIM_BM};
  std::mt19937 gen(5);
  for (int32_t trial = 0; trial < 300; ++trial) {
    row_case all;
    const int32_t n = 1 + static_cast<int32_t>(gen() % 60);
    for (int32_t k = 0; k < n; ++k) {
      const uint8_t sta = stas[gen() % 7];
      const double a =
          (gen() % 2 ? 1.0 : -1.0) * (gen() % 9 == 0 ? 1e-12 : 0.1 + (gen() % 50) / 10.0);
      const double range = gen() % 3 == 0 ? INF : 0.5 + (gen() % 8);
      const double theta = trial % 5 == 0 ? 0.0 : (gen() % 40) / 10.0;
      all.add(sta, 0.0, range, a, -theta * a, 1.0 + (gen() % 3));
    }
    row_case some = all;
    some.index.clear();
    std::vector<double> pivot, dj;
    for (int32_t k = 0; k < n; ++k) {
      if (!(std::fabs(all.pivot[k]) > 1e-11) || !dsim_step::may_break(all.sta[k], all.pivot[k]))
        continue;
      some.index.push_back(k);
      pivot.push_back(all.pivot[k]);
      dj.push_back(all.dj[k]);
    }
    dsim_step_input in_all = all.input(1e-7), in_some = some.input(1e-7);
    in_some.pivot = pivot.data();
    in_some.dj = dj.data();
    in_some.nrow = n;
    SCOPED_TRACE(trial);
    // Told that every entry left may break, the test does not look again.
    for (bool breakable : {false, true}) {
      in_some.breakable = breakable;
      for (double slope : {0.005, 3.0, 40.0}) {
        dsim_step_work w1, w2;
        expectsamechoice(in_all, w1, in_some, w2, slope, 11 + trial);
      }
    }
  }
}

TEST(DsimStepSelect, WorkKeptFromEarlierTestsChangesNothing)
{
  // The dual loop keeps one work record for all its tests: rows of any
  // length after one another (a long row before short ones, whose entries
  // took breakpoints there) must give what a fresh record gives.
  const uint8_t stas[] = {SIM_LL, SIM_UL, SIM_SB, SIM_EQ, SIM_BS};
  std::mt19937 gen(9);
  dsim_step_work kept;
  for (int32_t trial = 0; trial < 200; ++trial) {
    row_case c;
    const int32_t n = trial % 4 == 0 ? 80 : 1 + static_cast<int32_t>(gen() % 12);
    for (int32_t k = 0; k < n; ++k) {
      const double a = (gen() % 2 ? 1.0 : -1.0) * (0.1 + (gen() % 50) / 10.0);
      const double range = gen() % 3 == 0 ? INF : 0.5 + (gen() % 8);
      const double theta = trial % 7 == 0 ? 0.0 : (gen() % 40) / 10.0;
      c.add(stas[gen() % 5], 0.0, range, a, -theta * a, 1.0 + (gen() % 3));
    }
    const dsim_step_input in = c.input(1e-7);
    SCOPED_TRACE(trial);
    for (double slope : {0.005, 3.0, 40.0}) {
      dsim_step_work fresh;
      expectsamechoice(in, fresh, in, kept, slope, 3 + trial);
    }
  }
}

TEST(DsimLazyOrder, EmitsEveryEntryInKeyOrderForManySizesAndTies)
{
  std::mt19937 gen(5);
  for (int32_t n : {0, 1, 5, 23, 24, 30, 129, 200, 1000, 5000}) {
    for (int32_t distinct : {3, 1000000}) {
      std::vector<double> key(n);
      std::uniform_int_distribution<int32_t> pick(0, distinct - 1);
      for (double &k : key) k = pick(gen);
      std::vector<int32_t> list(n), ranges;
      for (int32_t i = 0; i < n; ++i) list[i] = i;
      dsim_lazy_order order(list.data(), n, key.data(), ranges);
      std::vector<int32_t> out;
      for (int32_t i = order.next(); i >= 0; i = order.next()) out.push_back(i);
      ASSERT_EQ(static_cast<int32_t>(out.size()), n);
      for (int32_t i = 1; i < n; ++i) ASSERT_LE(key[out[i - 1]], key[out[i]]) << n;
      std::sort(out.begin(), out.end());
      for (int32_t i = 0; i < n; ++i) ASSERT_EQ(out[i], i);
    }
  }
  // Sorted and reversed inputs (the unbalanced cases) too.
  for (bool reversed : {false, true}) {
    const int32_t n = 3000;
    std::vector<double> key(n);
    for (int32_t i = 0; i < n; ++i) key[i] = reversed ? n - i : i;
    std::vector<int32_t> list(n), ranges;
    for (int32_t i = 0; i < n; ++i) list[i] = i;
    dsim_lazy_order order(list.data(), n, key.data(), ranges);
    double last = -INF;
    int32_t count = 0;
    for (int32_t i = order.next(); i >= 0; i = order.next(), ++count) {
      ASSERT_LE(last, key[i]);
      last = key[i];
    }
    EXPECT_EQ(count, n);
  }
}

}  // namespace
