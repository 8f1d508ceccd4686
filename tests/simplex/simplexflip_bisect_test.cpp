// The bound-flipping selection against the plain bisection it shortens: a
// sweep for every threshold, kept here as the reference. On random and
// degenerate candidates (ratios of zero, exact ratios of zero below positive
// Harris ratios, ties, ratios across the whole range of doubles, negative
// ratios, -0, NaN, infinities) both forms must return the same bits: the
// permuted arrays, the groups, the counts, slope, step and largest pivot,
// and the generator's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "cpub/test_env.h"
#include "simplex/simplexflip.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"

namespace {

// The plain bisection; returns the number of sweeps it ran.
template <class Pivot>
int32_t reference(simplexstatt *stat, int32_t count, double *ratio, double *exact, int32_t *index,
                  double *slopes, double *slope, double b, double c, double lower, double start,
                  double hard, const Pivot &pivot, double *maxpivot, double *step, int32_t *flipped,
                  int32_t *ngroups, int32_t *gstart, int32_t *gend)
{
  auto swap = [&](int32_t i, int32_t k) {
    std::swap(ratio[i], ratio[k]);
    std::swap(exact[i], exact[k]);
    std::swap(index[i], index[k]);
    std::swap(slopes[i], slopes[k]);
  };
  double sigma = *slope;
  double w = std::max(lower, start);
  *maxpivot = 0.0;
  *flipped = 0;
  *ngroups = 0;
  *step = DBL_MAX;
  int32_t hi = count;
  // Candidates beyond hard go behind hi and take no further part. After a swap k stays put,
  // because the candidate brought in from the back is still untested.
  for (int32_t k = 0; k < hi;)
    if (ratio[k] > hard)
      swap(k, --hi);
    else
      ++k;
  // Positions below lo belong to closed groups, [lo, end) is what the next sweep tests, and [end,
  // hi) holds candidates set aside by earlier halvings.
  int32_t lo = 0, end = hi, sweeps = 0;
  bool fresh = true;
  double L = DBL_MAX, M = 0.0;
  auto close = [&](int32_t first, int32_t last, int32_t chosen, double piv) {
    swap(first, chosen);
    gstart[*ngroups] = first;
    gend[*ngroups] = last;
    ++*ngroups;
    *maxpivot = std::max(*maxpivot, piv);
  };
  for (int32_t guard = 0; lo < hi && guard < 10000; ++guard) {
    ++sweeps;
    // L and M bound the ratios set aside. After a halving they must survive, since the candidates
    // in [end, hi) are not read again and would be lost from them.
    if (fresh) {
      L = DBL_MAX;
      M = 0.0;
    }
    int32_t acc = lo;
    double K = 0.0, G = DBL_MAX, J = 0.0, h = DBL_MAX;
    int32_t chosen = -1;
    double cpiv = 0.0, cscore = 0.0;
    for (int32_t k = lo; k < end; ++k) {
      // The smaller ratio decides, so a candidate with ratio 0.7 and exact ratio 0 is accepted at
      // every threshold from 0 up. When ratio is NaN, std::min returns it, the test is false and
      // the candidate is accepted.
      if (std::min(ratio[k], exact[k]) > w) {
        L = std::min(L, ratio[k]);
        M = std::max(M, ratio[k]);
        continue;
      }
      swap(k, acc);
      const int32_t i = acc++;
      K += slopes[i];
      G = std::min(G, ratio[i]);
      J = std::max(J, std::min(ratio[i], w));
      // h is the smallest capped ratio at which the slope is known to run out, by one candidate
      // alone or by the sum so far. With sigma 2.5 and slopes of 1 at ratios 1, 2 and 3, the third
      // brings K to 3 and, if w allows, h to 3.
      if (slopes[i] > sigma + b) h = std::min(h, std::min(ratio[i], w));
      if (K > sigma + b) h = std::min(h, std::min(J, w));
      const double piv = std::fabs(pivot(index[i]));
      // Every accepted candidate costs one draw in every sweep, so the final seed depends on the
      // number of sweeps and their sizes.
      const double score = piv * (1.0 + simplex_random(&stat->seed) / 0.3);
      // While the best pivot is below c a larger one replaces it; from c on the scores decide.
      // With c 0.001, a pivot of 5e-4 displaces 1e-4 whatever was drawn.
      if (chosen < 0 || (cpiv < c && piv > cpiv) || (cpiv >= c && score > cscore)) {
        chosen = i;
        cpiv = piv;
        cscore = score;
      }
    }
    const bool rejected = acc < hi;
    if (acc == lo) {
      // Nothing was accepted, so the threshold rises to the middle of L and M, 2 for ratios from 1
      // to 3. It never falls below L, so the next sweep accepts at least the candidate whose ratio
      // is L.
      w = L < M ? std::min(M, std::max(L, 0.5 * (L + M))) : L;
      if (0.5 * (L + M) == M) w = L;
      end = hi;
      fresh = true;
      continue;
    }
    // The slope outlasts the whole group, so all of it is passed. If nothing is left behind it,
    // step keeps DBL_MAX.
    if (sigma - K > b) {
      close(lo, acc, chosen, cpiv);
      *flipped += acc - lo;
      sigma -= K;
      if (!rejected) break;
      lo = acc;
      end = hi;
      const double mid = 0.5 * (L + M);
      w = mid == M ? L : std::min(M, std::max(L, mid));
      fresh = true;
      continue;
    }
    // The group would use up the slope, so the threshold is bisected between its smallest ratio
    // and the point where the slope ends or its largest ratio lies. With g at 0 and exact ratios
    // of zero nothing is rejected, and w halves about a thousand times before it reaches 0.
    const double top = std::min(h, J);
    const double g = std::min(G, w);
    double neww = 0.5 * (g + top);
    neww = neww == top ? g : std::min(std::max(g, top), std::max(std::min(g, top), neww));
    // The threshold is down to the smallest ratio or no longer moves. This last group sets the
    // step, and its slopes are not taken from sigma.
    if (w == g || neww == w) {
      close(lo, acc, chosen, cpiv);
      *step = g;
      break;
    }
    w = neww;
    end = acc;
    fresh = false;
  }
  *slope = sigma;
  return sweeps;
}

// One input of the selection and everything it returns.
struct Selection {
  std::vector<double> ratio, exact, slopes;
  std::vector<int32_t> index, gs, ge;
  double slope = 0.0, b = 0.0, c = 0.0, lower = 0.0, step = 0.0, hard = 0.0, big = 0.0;
  int32_t seed = 0, flipped = 0, groups = 0;
};

// The operator == would take 0.0 and -0.0 as equal and a NaN as different from itself; comparing
// the bytes does neither.
bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

bool same_bits(const std::vector<double> &x, const std::vector<double> &y)
{
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

void expect_same(const Selection &got, const Selection &want, int32_t trial)
{
  SCOPED_TRACE(::testing::Message() << "trial " << trial);
  EXPECT_TRUE(same_bits(got.ratio, want.ratio));
  EXPECT_TRUE(same_bits(got.exact, want.exact));
  EXPECT_TRUE(same_bits(got.slopes, want.slopes));
  EXPECT_EQ(got.index, want.index);
  // A failed ASSERT leaves only this function, so the test itself has to ask for failures after
  // each case.
  ASSERT_EQ(got.groups, want.groups);
  for (int32_t g = 0; g < want.groups; ++g) {
    EXPECT_EQ(got.gs[g], want.gs[g]);
    EXPECT_EQ(got.ge[g], want.ge[g]);
  }
  EXPECT_EQ(got.flipped, want.flipped);
  EXPECT_TRUE(same_bits(got.slope, want.slope)) << got.slope << " " << want.slope;
  EXPECT_TRUE(same_bits(got.step, want.step)) << got.step << " " << want.step;
  EXPECT_TRUE(same_bits(got.big, want.big));
  EXPECT_EQ(got.seed, want.seed);
}

// Random candidates of one of several shapes.
Selection make_case(std::mt19937_64 &gen, int32_t shape)
{
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int32_t> sizes(1, shape == 5 ? 300 : 60);
  const int32_t count = sizes(gen);
  Selection r;
  // The factor 10.0 in the lookups below is the number of entries here; the two must change
  // together.
  const double specials[] = {0.0, -0.0, 5e-324, 1e-300, 1e-12, 1.0, DBL_MAX, INFINITY, NAN, -1.0};
  for (int32_t k = 0; k < count; ++k) {
    double ratio = u(gen), exact = ratio;
    switch (shape) {
    case 0:  // spread ratios, exact ratios a little below or above
      exact = ratio * (0.9 + 0.2 * u(gen));
      break;
    case 1:  // degenerate: exact ratios of zero, some Harris ratios of zero
      exact = u(gen) < 0.6 ? 0.0 : ratio;
      if (u(gen) < 0.3) ratio = 0.0;
      ratio *= 1e-6;
      break;
    case 2:  // few distinct values, many ties
      ratio = exact = 0.25 * std::floor(4.0 * u(gen));
      break;
    case 3:  // ratios across the range of doubles
      // The exponents run from -1074, the smallest denormal, to 1025; at 1024 and 1025 the ratio
      // overflows to infinity.
      ratio = std::ldexp(1.0, static_cast<int32_t>(std::floor(2100.0 * u(gen))) - 1074);
      exact = u(gen) < 0.5 ? ratio : 0.0;
      break;
    case 4:  // special values among ordinary ones
      if (u(gen) < 0.3) ratio = specials[static_cast<size_t>(10.0 * u(gen))];
      if (u(gen) < 0.3) exact = specials[static_cast<size_t>(10.0 * u(gen))];
      break;
    default:  // degenerate and large: exact ratios of zero, a few tiny Harris ratios
      exact = 0.0;
      ratio = u(gen) < 0.1 ? 0.0 : std::ldexp(u(gen), -static_cast<int32_t>(1000.0 * u(gen)));
      break;
    }
    r.ratio.push_back(ratio);
    r.exact.push_back(exact);
    double s = u(gen) < 0.1 ? 5.0 * u(gen) : 0.1 * u(gen);
    if (shape == 4 && u(gen) < 0.1) s = -s;
    r.slopes.push_back(s);
    r.index.push_back(k);
  }
  r.slope = u(gen) < 0.2 ? 0.01 * u(gen) : 3.0 * u(gen);
  r.b = u(gen) < 0.5 ? 1e-9 : 1e-3 * u(gen);
  r.c = 0.001;
  const double starts[] = {0.0, 1e-8, 0.5, 1.0, 1e20, INFINITY};
  r.step = u(gen) < 0.5 ? u(gen) : starts[static_cast<size_t>(6.0 * u(gen))];
  r.lower = u(gen) < 0.7 ? 0.0 : 0.3 * u(gen);
  // DBL_MAX is still a working bound, as it drops infinite ratios.
  r.hard = u(gen) < 0.5 ? DBL_MAX : u(gen);
  const int32_t seeds[] = {23456, 0, 32748, -77, 100000};
  r.seed = u(gen) < 0.8 ? static_cast<int32_t>(32749.0 * u(gen))
                        : seeds[static_cast<size_t>(5.0 * u(gen))];
  // A closed group holds at least one candidate, so count entries are enough for the groups.
  r.gs.assign(count, -1);
  r.ge.assign(count, -1);
  return r;
}

// Runs the selection (two-array form when m >= 0) and the reference on the
// same input; returns the reference's number of sweeps.
int32_t compare(sysenvt *env, const Selection &in, const std::vector<double> &entries, int32_t m,
                int32_t trial)
{
  const int32_t count = static_cast<int32_t>(in.ratio.size());
  Selection got = in, want = in;
  simplexstatt sg{}, sw{};
  simplex_stat_init(env, &sg);
  simplex_stat_init(env, &sw);
  sg.seed = sw.seed = in.seed;
  double start = in.step;
  int32_t sweeps = 0;
  if (m >= 0) {
    // Both forms read the same entries: with m = 3, index 4 is cols[1], which is entries[4].
    const double *rows = entries.data(), *cols = entries.data() + m;
    simplex_flipselect(env, &sg, m, count - m, count, got.ratio.data(), got.exact.data(), rows,
                       cols, got.index.data(), got.slopes.data(), &got.slope, in.b, in.c, in.lower,
                       0.0, in.hard, &got.big, &got.step, &got.flipped, &got.groups, got.gs.data(),
                       got.ge.data());
    const auto pivot = [rows, cols, m](int32_t k) { return k < m ? rows[k] : cols[k - m]; };
    // The two-array form lowers its trial threshold to 1e15, so the sweep must start there too;
    // otherwise a start of 1e20 could give other groups and draws.
    start = std::min(start, 1e15);
    sweeps = reference(&sw, count, want.ratio.data(), want.exact.data(), want.index.data(),
                       want.slopes.data(), &want.slope, in.b, in.c, in.lower, start, in.hard, pivot,
                       &want.big, &want.step, &want.flipped, &want.groups, want.gs.data(),
                       want.ge.data());
  } else {
    simplex_flipselect_vec(env, &sg, count, got.ratio.data(), got.exact.data(), entries.data(),
                           got.index.data(), got.slopes.data(), &got.slope, in.b, in.c, in.lower,
                           0.0, in.hard, &got.big, &got.step, &got.flipped, &got.groups,
                           got.gs.data(), got.ge.data());
    const auto pivot = [&entries](int32_t k) { return entries[k]; };
    sweeps = reference(&sw, count, want.ratio.data(), want.exact.data(), want.index.data(),
                       want.slopes.data(), &want.slope, in.b, in.c, in.lower, start, in.hard, pivot,
                       &want.big, &want.step, &want.flipped, &want.groups, want.gs.data(),
                       want.ge.data());
  }
  got.seed = sg.seed;
  want.seed = sw.seed;
  expect_same(got, want, trial);
  return sweeps;
}

TEST(SimplexFlipselectBisection, MatchesTheSweepForEveryThreshold)
{
  TestEnv env = make_test_env();
  std::mt19937_64 gen(20261231);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int32_t longest = 0, trial = 0;
  for (int32_t shape = 0; shape < 6; ++shape)
    for (int32_t rep = 0; rep < 400; ++rep, ++trial) {
      const Selection in = make_case(gen, shape);
      const int32_t count = static_cast<int32_t>(in.ratio.size());
      std::vector<double> entries(count);
      // Scaled entries stay within 5e-5, below the pivot threshold of 0.001, and the others reach
      // 0.5, so both rules for choosing a pivot are used.
      for (double &e : entries) e = (u(gen) < 0.3 ? 1e-4 : 1.0) * (u(gen) - 0.5);
      // Even repetitions run the one-array form. Odd ones split the entries at m, where m = 0
      // leaves no logicals.
      const int32_t m = rep % 2 == 0 ? -1 : static_cast<int32_t>(count * u(gen));
      longest = std::max(longest, compare(env.get(), in, entries, m, trial));
      if (::testing::Test::HasFailure()) return;
    }
  // The degenerate shapes reach the long halvings towards zero.
  EXPECT_GT(longest, 1000);
}

}  // namespace
