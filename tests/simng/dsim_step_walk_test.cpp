// The long-step dual ratio test on long pivot rows: the flip candidates the
// test keeps for its walk must give the entering column, the flips and the
// slope that a walk over every candidate in full order gives.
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

constexpr double BIG = std::numeric_limits<double>::max();
constexpr double INF = std::numeric_limits<double>::infinity();

struct long_row {
  std::vector<uint8_t> sta;
  std::vector<double> lo, up, pivot, dj, norm;
  std::vector<int32_t> index;
  dsim_step_input input() const
  {
    dsim_step_input in;
    in.colsta = sta.data();
    in.lo = lo.data();
    in.up = up.data();
    in.norm = norm.data();
    in.tol_harris = 1e-7;
    in.tol_breakpoint = 1e-9;
    in.tol_s_ray = 1e-9;
    in.ncand = static_cast<int32_t>(index.size());
    in.index = index.data();
    in.pivot = pivot.data();
    in.dj = dj.data();
    return in;
  }
};

// A dual feasible row of n columns: most boxed with ranges of 1 or of a
// random width, some with one bound only; reduced costs away from zero, so
// that the breakpoints are distinct and positive.
long_row make_row(int32_t n, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  long_row row;
  for (int32_t j = 0; j < n; ++j) {
    const bool atlower = unit(gen) < 0.5;
    const double kind = unit(gen);
    double l = 0.0, u = 1.0;
    if (kind < 0.1)
      u = INF;
    else if (kind < 0.5)
      u = 0.1 + 20.0 * unit(gen);
    row.index.push_back(j);
    row.sta.push_back(u == INF || atlower ? SIM_LL : SIM_UL);
    row.lo.push_back(l);
    row.up.push_back(u);
    const double mag = std::pow(10.0, -3.0 + 4.0 * unit(gen));
    row.pivot.push_back(unit(gen) < 0.5 ? -mag : mag);
    const double d = 1e-6 + unit(gen);
    row.dj.push_back(row.sta.back() == SIM_LL ? d : -d);
    row.norm.push_back(1.0 + unit(gen));
  }
  return row;
}

// The test as a walk over every flip candidate in full order, ties in the
// order the lazy ordering gives the candidates listed by row.
int32_t reference(const dsim_step_input &in, double slope, dsim_step_result &res)
{
  const double budget = 0.95 * slope - 0.01;
  double u = BIG, big = 0.0;
  std::vector<double> theta(in.ncand), relaxed(in.ncand), drop(in.ncand);
  std::vector<int32_t> kept, cands;
  for (int32_t i = 0; i < in.ncand; ++i) {
    const int32_t k = in.index[i];
    const double a = in.pivot[i], m = std::fabs(a);
    if (!(m > in.tol_breakpoint) || !dsim_step::may_break(in.colsta[k], a)) continue;
    big = std::max(big, m);
    const double t = -in.dj[i] / a;
    if (t >= u) continue;
    theta[i] = t;
    kept.push_back(i);
    relaxed[i] = t + in.tol_harris / m;
    const bool boxed = in.lo[k] > -INF && in.up[k] < INF;
    drop[i] = boxed ? (m + (m + 1.0) * 1e-9) * (in.up[k] - in.lo[k]) : INF;
    if (boxed && budget > drop[i])
      cands.push_back(i);
    else
      u = std::min(u, relaxed[i]);
  }
  std::vector<int32_t> ranges, order;
  dsim_lazy_order lazy(cands.data(), static_cast<int32_t>(cands.size()), relaxed.data(), ranges);
  for (int32_t i = lazy.next(); i >= 0; i = lazy.next()) order.push_back(i);
  cands = order;
  size_t nflips = 0;
  double left = budget;
  for (const int32_t i : cands) {
    if (relaxed[i] >= u || left - drop[i] < 0.0) {
      u = std::min(u, relaxed[i]);
      break;
    }
    left -= drop[i];
    ++nflips;
  }
  res = dsim_step_result{};
  if (!(big > in.tol_s_ray)) return -1;
  double best = -INF;
  int32_t epos = -1;
  const double scale = 1.0 / std::max(u, 1e-7);
  for (const int32_t i : kept) {
    if (!(theta[i] <= u)) continue;
    const double score = dsim_step::pow100(std::max(theta[i], 0.0) * scale) *
                         std::fabs(in.pivot[i]) / in.norm[in.index[i]];
    if (score > best) {
      best = score;
      epos = i;
    }
  }
  if (epos < 0) return -1;
  const int32_t e = in.index[epos];
  const double mg = std::fabs(in.pivot[epos]), te = theta[epos];
  double room = 0.0, used = 0.0;
  if (in.lo[e] > -INF && in.up[e] < INF)
    room = 0.5 * budget - 0.5 * (in.up[e] - in.lo[e]) * (mg + (1.0 + mg) * 1e-9);
  const auto flip = [&](int32_t i) {
    (in.pivot[i] > 0.0 ? res.flip_pos : res.flip_neg).push_back(in.index[i]);
    room -= drop[i];
    used += drop[i];
  };
  size_t k = 0;
  for (; k < nflips && relaxed[cands[k]] < te; ++k)
    if (cands[k] != epos) flip(cands[k]);
  const double reach = te + in.tol_harris / (0.01 * mg);
  for (; k < nflips && room > 0.0; ++k) {
    const int32_t i = cands[k];
    if (!(relaxed[i] < reach)) break;
    if (i != epos && theta[i] <= te && std::fabs(in.pivot[i]) >= 0.01 * mg && drop[i] <= room)
      flip(i);
  }
  res.entering = e;
  res.slope = slope - used;
  return e;
}

// Slopes from one that pays no flip to one that pays for every candidate:
// the walk stops after none, a few, many or all of them.
TEST(DsimStepWalk, KeptCandidatesGiveTheFullWalksChoiceFlipsAndSlope)
{
  const double slopes[] = {0.5, 3.0, 40.0, 900.0, 2e4, 1e9};
  for (const int32_t n : {50, 3000, 40000}) {
    const long_row row = make_row(n, static_cast<uint32_t>(n));
    const dsim_step_input in = row.input();
    dsim_step_work work;  // kept between the tests, as the dual loop keeps it
    for (const double slope : slopes) {
      SCOPED_TRACE(testing::Message() << "n " << n << " slope " << slope);
      dsim_step_result want, got;
      const int32_t q0 = reference(in, slope, want);
      uint64_t rand = 7;
      int64_t ticks = 0;
      const int32_t q = dsim_step::select(in, work, slope, rand, got, &ticks);
      ASSERT_EQ(q, q0);
      if (q < 0) continue;
      EXPECT_EQ(got.slope, want.slope);
      EXPECT_EQ(got.flip_pos, want.flip_pos);
      EXPECT_EQ(got.flip_neg, want.flip_neg);
    }
  }
}

// Breakpoints shared by many candidates: the first ones distinct (a walk
// that reads only them may take the kept candidates), the rest drawn from
// a few values, among the candidates the kept ones hold and among those
// they let go. Whichever way the test goes, the tied candidates flip as in
// the walk over every candidate.
TEST(DsimStepWalk, SharedBreakpointsFlipTheCandidatesOfTheFullWalk)
{
  const double slopes[] = {0.5, 3.0, 12.0, 40.0, 300.0, 2e4};
  for (const int32_t n : {200, 5000}) {
    std::mt19937 gen(static_cast<uint32_t>(n) + 11);
    std::uniform_int_distribution<int32_t> pick(1, 12);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    long_row row;
    for (int32_t j = 0; j < n; ++j) {
      row.index.push_back(j);
      const bool atlower = unit(gen) < 0.5;
      row.sta.push_back(atlower ? SIM_LL : SIM_UL);
      row.lo.push_back(0.0);
      row.up.push_back(unit(gen) < 0.5 ? 1.0 : 0.5 + 3.0 * unit(gen));
      const double a = unit(gen) < 0.5 ? -1.0 : 1.0;
      row.pivot.push_back(a);
      // θ = −d/a: j·1e-4 for the first 16 entries, then 0.01·k, k in 1..12.
      const double theta = j < 16 ? 1e-4 * (j + 1) : 0.01 * pick(gen);
      const double d = -theta * a;
      // A column at its lower bound breaks for a negative signed pivot
      // (d > 0), one at its upper bound for a positive one (d < 0).
      if ((d > 0.0) != atlower) row.sta.back() = atlower ? SIM_UL : SIM_LL;
      row.dj.push_back(d);
      row.norm.push_back(1.0 + unit(gen));
    }
    const dsim_step_input in = row.input();
    dsim_step_work work;
    for (const double slope : slopes) {
      SCOPED_TRACE(testing::Message() << "n " << n << " slope " << slope);
      dsim_step_result want, got;
      const int32_t q0 = reference(in, slope, want);
      uint64_t rand = 7;
      const int32_t q = dsim_step::select(in, work, slope, rand, got, nullptr);
      ASSERT_EQ(q, q0);
      if (q < 0) continue;
      EXPECT_EQ(got.slope, want.slope);
      EXPECT_EQ(got.flip_pos, want.flip_pos);
      EXPECT_EQ(got.flip_neg, want.flip_neg);
    }
  }
}

// Every candidate's drop a tie of the others: a budget that ends exactly
// between two of them, or a hair above, must keep the walk's count.
TEST(DsimStepWalk, BudgetAtTheSumOfTheDropsKeepsTheWalksCount)
{
  long_row row;
  const int32_t n = 1000;
  for (int32_t j = 0; j < n; ++j) {
    row.index.push_back(j);
    row.sta.push_back(SIM_LL);
    row.lo.push_back(0.0);
    row.up.push_back(1.0);
    row.pivot.push_back(-1.0);
    row.dj.push_back(1e-3 * (n - j));  // breakpoints 1e-3·(n − j): reversed order
    row.norm.push_back(1.0);
  }
  const dsim_step_input in = row.input();
  const double drop = 1.0 + 2.0 * 1e-9;
  for (const int32_t paid : {0, 1, 7, 300, 999}) {
    for (const double extra : {0.0, 1e-12, 0.5}) {
      const double budget = paid * drop + extra;
      const double slope = (budget + 0.01) / 0.95;
      SCOPED_TRACE(testing::Message() << "paid " << paid << " extra " << extra);
      dsim_step_result want, got;
      const int32_t q0 = reference(in, slope, want);
      dsim_step_work work;
      uint64_t rand = 7;
      const int32_t q = dsim_step::select(in, work, slope, rand, got, nullptr);
      ASSERT_EQ(q, q0);
      EXPECT_EQ(got.slope, want.slope);
      EXPECT_EQ(got.flip_pos.size() + got.flip_neg.size(),
                want.flip_pos.size() + want.flip_neg.size());
    }
  }
}

}  // namespace
