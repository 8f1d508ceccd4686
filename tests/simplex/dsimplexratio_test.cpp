// The dual ratio test in its routine form (both passes and the choice, with
// and without bound flips, in the dual feasible and infeasible phases), the
// tie choice, the push step's pivot decision, the ray check, the LU
// threshold's loosening and the sparse dot product.
#include "simplex/dsimplexratio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "columns.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "rowproblem.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

using simplextest::Env;

// One leaving row of a problem with m rows and n columns: the nonbasic
// items' keys, statuses, bounds, values and reduced costs, rho over the
// rows and the pivot row alpha over the columns, and the ratio test's
// record with its arrays.
struct Row {
  int32_t m, n;
  std::vector<int32_t> bkc, skc, bkx, skx;
  std::vector<double> blc, buc, xc, slc, blx, bux, xx, slx, rho, alpha;
  std::vector<int32_t> rholist, rowlist, index, flips, gstart, gend;
  std::vector<double> harris, exact, slope;
  std::vector<std::vector<std::pair<int32_t, double>>> cols;
  dsimplexminratiot mr{};

  Row(int32_t m_, int32_t n_)
      : m(m_),
        n(n_),
        bkc(m_, ZLM_BK_FR),
        skc(m_, ZLM_SK_BAS),
        bkx(n_, ZLM_BK_FR),
        skx(n_, ZLM_SK_BAS),
        blc(m_, -1e30),
        buc(m_, 1e30),
        xc(m_, 0.0),
        slc(m_, 0.0),
        blx(n_, -1e30),
        bux(n_, 1e30),
        xx(n_, 0.0),
        slx(n_, 0.0),
        rho(m_, 0.0),
        alpha(n_, 0.0),
        index(n_),
        flips(n_),
        gstart(n_ + 1),
        gend(n_ + 1),
        harris(n_),
        exact(n_),
        slope(n_),
        cols(n_, {{0, 1.0}})
  {
    mr.mode = 3;
    mr.tolx = 1e-6;
    mr.t = 1e-6;
    mr.p = 1e-7;
    mr.delta = 1e-9;
    mr.theta0 = 0.0;
    mr.dx = 1.0;
    mr.allowflips = 1;
    mr.leavelo = 0.0;
    mr.leaveup = 0.0;
    mr.index = index.data();
    mr.harris = harris.data();
    mr.exact = exact.data();
    mr.slope = slope.data();
    mr.flips = flips.data();
    mr.gstart = gstart.data();
    mr.gend = gend.data();
  }
  // A nonbasic column j with entry a and reduced cost d.
  void col(int32_t j, int32_t bk, int32_t sk, double lo, double up, double d, double a)
  {
    bkx[j] = bk;
    skx[j] = sk;
    blx[j] = lo;
    bux[j] = up;
    slx[j] = d;
    alpha[j] = a;
    xx[j] = sk == ZLM_SK_UPR ? up : (sk == ZLM_SK_LOW ? lo : 0.0);
  }
  // A nonbasic logical i with entry a (rho(i) = -a) and reduced cost d.
  void logical(int32_t i, int32_t bk, int32_t sk, double lo, double up, double d, double a)
  {
    bkc[i] = bk;
    skc[i] = sk;
    blc[i] = lo;
    buc[i] = up;
    slc[i] = d;
    rho[i] = -a;
    xc[i] = sk == ZLM_SK_UPR ? up : (sk == ZLM_SK_LOW ? lo : 0.0);
  }
  // Both passes, dense; returns (q, theta) with theta starting at -1.
  std::pair<int32_t, double> run(sysenvt *sys, simplexstatt *stat)
  {
    simplexparamt par;
    simplex_default_settings(&par);
    Columns a(sys, m, cols);
    dsimplex_minratio_init(&mr);
    int32_t q = -1;
    double theta = -1.0;
    dsimplex_minratio_con(sys, &par, stat, m, n, bkc.data(), blc.data(), buc.data(), xc.data(),
                          skc.data(), slc.data(), rholist.data(), rho.data(), m, &mr);
    dsimplex_minratio_var(sys, &par, stat, m, n, a.a, bkc.data(), blc.data(), buc.data(),
                          bkx.data(), blx.data(), bux.data(), xx.data(), skx.data(), slx.data(),
                          rho.data(), rowlist.data(), alpha.data(), n, &q, &theta, &mr);
    return {q, theta};
  }
  std::set<int32_t> flipset() const { return {flips.begin(), flips.begin() + mr.nflips}; }
};

simplexstatt fresh_stat(sysenvt *sys)
{
  simplexstatt stat{};
  simplex_stat_init(sys, &stat);
  return stat;
}

TEST(DualRatioTest, PivotToleranceDegenerateStepsAndNoCandidate)
{
  Env env;
  {
    // Entries of size exactly P: the structural is a candidate, the logical
    // (with the smaller ratio) is not.
    Row r(1, 1);
    r.mr.p = 0.5;
    r.logical(0, ZLM_BK_LO, ZLM_SK_LOW, 0, 1e30, 0.1, 0.5);
    r.col(0, ZLM_BK_LO, ZLM_SK_LOW, 0, 1e30, 1.0, 0.5);
    simplexstatt stat = fresh_stat(env.sys);
    const auto [q, theta] = r.run(env.sys, &stat);
    EXPECT_EQ(q, 1);
    EXPECT_DOUBLE_EQ(theta, 2.0);
  }
  {
    // A reduced cost of the wrong sign beyond the Harris tolerance: the
    // ratio is 0, a degenerate step.
    Row r(1, 2);
    r.col(0, ZLM_BK_LO, ZLM_SK_LOW, 0, 1e30, -1e-8, 1.0);
    r.col(1, ZLM_BK_LO, ZLM_SK_LOW, 0, 1e30, 1.0, 1.0);
    simplexstatt stat = fresh_stat(env.sys);
    const auto [q, theta] = r.run(env.sys, &stat);
    EXPECT_EQ(q, 1);
    EXPECT_EQ(theta, 0.0);
  }
  {
    // Every entry on the side that does not move the duals towards a bound.
    Row r(1, 2);
    r.col(0, ZLM_BK_LO, ZLM_SK_LOW, 0, 1e30, 1.0, -1.0);
    r.col(1, ZLM_BK_UP, ZLM_SK_UPR, -1e30, 0, -1.0, 1.0);
    simplexstatt stat = fresh_stat(env.sys);
    const auto [q, theta] = r.run(env.sys, &stat);
    EXPECT_EQ(q, 1 + 2);
    EXPECT_EQ(theta, -1.0);
  }
}

// Two candidates at the same ratio, entries 0.05 and 1: with no bad event
// the small pivot gives way in either order, by the rule on entries below
// 0.1 or by the tie choice's preference of a large pivot.
TEST(DualRatioTest, SmallPivotGivesWayToALargerOneAtTheSameRatio)
{
  Env env;
  for (int32_t order = 0; order < 2; ++order)
    for (int32_t seed = 1; seed < 40; ++seed) {
      Row r(1, 2);
      const int32_t small = order, large = 1 - order;
      r.col(small, ZLM_BK_LO, ZLM_SK_LOW, 0, 1e30, 0.05, 0.05);
      r.col(large, ZLM_BK_LO, ZLM_SK_LOW, 0, 1e30, 1.0, 1.0);
      simplexstatt stat = fresh_stat(env.sys);
      stat.seed = seed * 811;
      const auto [q, theta] = r.run(env.sys, &stat);
      EXPECT_EQ(q, 1 + large) << order << " " << seed;
      EXPECT_DOUBLE_EQ(theta, 1.0);
    }
}

// Boxed candidates of range 1 at ratios 1 and 2 ahead of a one-sided one at
// 3 with the larger pivot: with a primal gap of 10 both are flipped and the
// one-sided one enters; with a gap of 1.5 the first is flipped and the
// second enters; without flips the first enters.
TEST(DualRatioTest, BoundFlipsWhileThePrimalGapLasts)
{
  Env env;
  struct Case {
    double gap;
    int32_t allowflips;
    int32_t q;
    double theta;
    std::set<int32_t> flips;
  };
  for (const Case &c : {Case{10.0, 1, 1 + 2, 3.0, {1 + 0, 1 + 1}},
                        Case{1.5, 1, 1 + 1, 2.0, {1 + 0}}, Case{10.0, 0, 1 + 0, 1.0, {}}}) {
    Row r(1, 3);
    r.col(0, ZLM_BK_RA, ZLM_SK_LOW, 0, 1, 1.0, 1.0);
    r.col(1, ZLM_BK_RA, ZLM_SK_LOW, 0, 1, 2.0, 1.0);
    r.col(2, ZLM_BK_LO, ZLM_SK_LOW, 0, 1e30, 9.0, 3.0);
    r.mr.allowflips = c.allowflips;
    r.mr.value = c.gap;
    r.mr.dx = c.gap;
    simplexstatt stat = fresh_stat(env.sys);
    const auto [q, theta] = r.run(env.sys, &stat);
    EXPECT_EQ(q, c.q) << c.gap;
    EXPECT_DOUBLE_EQ(theta, c.theta);
    EXPECT_EQ(r.flipset(), c.flips);
  }
}

// The dual infeasible phase: breakpoints of the phase-1 slope at 1 and 2
// (entries -1 on items at their upper bound), passed while the slope lasts;
// no bound is flipped.
TEST(DualRatioTest, PhaseOnePassesBreakpointsWhileTheSlopeLasts)
{
  Env env;
  for (const auto &[rate, q, theta] :
       {std::tuple{1.5, 1 + 1, 2.0}, std::tuple{0.5, 1 + 0, 1.0}, std::tuple{-0.5, 1 + 0, 1.0}}) {
    Row r(1, 2);
    r.col(0, ZLM_BK_UP, ZLM_SK_UPR, -1e30, 0, -1.0, -1.0);
    r.col(1, ZLM_BK_UP, ZLM_SK_UPR, -1e30, 0, -2.0, -1.0);
    std::vector<int32_t> marks(2, 0);
    r.mr.mode = 0;
    r.mr.colmark = marks.data();
    r.mr.rate = rate;
    simplexstatt stat = fresh_stat(env.sys);
    const auto [got, step] = r.run(env.sys, &stat);
    EXPECT_EQ(got, q) << rate;
    EXPECT_DOUBLE_EQ(step, theta);
    EXPECT_EQ(r.mr.nflips, 0);
  }
}

TEST(DualRatioTest, UnknownModeIsFatal)
{
  EXPECT_DEATH(
      {
        Env env;
        sysenv_setprintfunc(env.sys, 0, nullptr,
                            [](void *, const char *text) { std::fputs(text, stderr); });
        Row r(1, 1);
        r.mr.mode = 5;
        simplexstatt stat = fresh_stat(env.sys);
        r.run(env.sys, &stat);
      },
      "Unknown solsta in minratio");
}

// Random dual feasible rows: the step keeps every one-sided item's reduced
// cost within the Harris tolerance of its sign, the entering item's becomes
// zero, and the flipped items are boxed, passed by the step and cost no
// more slope than the primal gap.
TEST(DualRatioTest, RandomRowsKeepTheDualsFeasible)
{
  Env env;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int32_t entered = 0, flipped = 0;
  for (int32_t trial = 0; trial < 400; ++trial) {
    const int32_t m = 4, n = 12;
    Row r(m, n);
    auto item = [&](int32_t bk, int32_t *sk, double *lo, double *up, double *d, double *a) {
      *lo = bk == ZLM_BK_UP || bk == ZLM_BK_FR ? -1e30 : -0.2 * u(gen);
      *up = bk == ZLM_BK_LO || bk == ZLM_BK_FR ? 1e30 : 0.2 * u(gen);
      const double mag = u(gen) < 0.2 ? 1e-3 : 1.0;
      *a = (u(gen) < 0.5 ? -1 : 1) * mag * (0.1 + u(gen));
      if (bk == ZLM_BK_FR) {
        *sk = ZLM_SK_SUPBAS;
        *d = 0.0;
      } else if (bk == ZLM_BK_LO || (bk == ZLM_BK_RA && u(gen) < 0.5)) {
        *sk = ZLM_SK_LOW;
        *d = u(gen) < 0.05 ? 0.0 : u(gen);
      } else {
        *sk = ZLM_SK_UPR;
        *d = u(gen) < 0.05 ? 0.0 : -u(gen);
      }
    };
    // Free items (zero ratios) in one trial of four.
    const int32_t keys[] = {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_FR};
    const int32_t nkeys = trial % 4 == 0 ? 5 : 4;
    // A basis: the logicals left basic and as many columns as there are
    // nonbasic logicals.
    std::vector<bool> lognb(m);
    int32_t nlog = 0;
    for (int32_t i = 0; i < m; ++i) nlog += (lognb[i] = u(gen) < 0.5) ? 1 : 0;
    for (int32_t j = nlog; j < n; ++j) {
      int32_t sk;
      double lo, up, d, a;
      const int32_t bk = keys[static_cast<int32_t>(u(gen) * nkeys) % nkeys];
      item(bk, &sk, &lo, &up, &d, &a);
      r.col(j, bk, sk, lo, up, d, a);
    }
    for (int32_t i = 0; i < m; ++i) {
      if (!lognb[i]) continue;
      int32_t sk;
      double lo, up, d, a;
      const int32_t bk = keys[static_cast<int32_t>(u(gen) * nkeys) % nkeys];
      item(bk, &sk, &lo, &up, &d, &a);
      r.logical(i, bk, sk, lo, up, d, a);
    }
    r.mr.allowflips = trial % 2;
    r.mr.value = 4.0 * u(gen);
    r.mr.dx = r.mr.value;
    simplexstatt stat = fresh_stat(env.sys);
    stat.seed = 100 + trial;
    // Plain copies: a lambda may not capture structured bindings everywhere.
    const auto result = r.run(env.sys, &stat);
    const int32_t q = result.first;
    const double theta = result.second;
    const std::set<int32_t> flips = r.flipset();
    double flipslope = 0.0;
    auto check = [&](int32_t k, int32_t bk, int32_t sk, double lo, double up, double d, double a) {
      if (sk == ZLM_SK_BAS) return;
      const double dn = d - theta * a;
      if (k == q) {
        EXPECT_NEAR(dn, 0.0, 1e-12);
        return;
      }
      if (flips.count(k)) {
        EXPECT_TRUE(bk == ZLM_BK_RA || bk == ZLM_BK_FX) << k;
        EXPECT_TRUE(sk == ZLM_SK_LOW ? dn < 1e-9 : dn > -1e-9) << k;
        flipslope += (up - lo) * std::fabs(a);
        return;
      }
      if (bk == ZLM_BK_RA) return;
      if (sk == ZLM_SK_LOW) EXPECT_GE(dn, -r.mr.delta * (1 + 1e-9)) << trial << " " << k;
      if (sk == ZLM_SK_UPR) EXPECT_LE(dn, r.mr.delta * (1 + 1e-9)) << trial << " " << k;
      if (sk == ZLM_SK_SUPBAS && std::fabs(a) >= r.mr.p) EXPECT_NEAR(dn, 0.0, 1e-9);
    };
    if (q == m + n) {
      EXPECT_EQ(theta, -1.0);
      continue;
    }
    ++entered;
    ASSERT_GE(q, 0);
    ASSERT_LT(q, m + n);
    EXPECT_GE(theta, 0.0);
    for (int32_t i = 0; i < m; ++i)
      check(i, r.bkc[i], r.skc[i], r.blc[i], r.buc[i], r.slc[i], -r.rho[i]);
    for (int32_t j = 0; j < n; ++j)
      check(m + j, r.bkx[j], r.skx[j], r.blx[j], r.bux[j], r.slx[j], r.alpha[j]);
    EXPECT_LE(flipslope, std::max(r.mr.tolx, std::fabs(r.mr.value)) + 1e-6 * (1 + flips.size()))
        << trial;
    flipped += flips.empty() ? 0 : 1;
  }
  EXPECT_GT(entered, 300);
  EXPECT_GT(flipped, 10);
}

TEST(DualChooseTie, PicksByPivotSizeColumnLengthAndLimit)
{
  Env env;
  // Columns: 0 has one entry, 1 has three.
  Columns a(env.sys, 3, {{{0, 1.0}}, {{0, 1.0}, {1, 1.0}, {2, 1.0}}});
  struct Case {
    const char *what;
    std::vector<int32_t> var;
    std::vector<double> ratio, rows, cols;
    double limit;
    int32_t chosen;
    double ratioout;
  };
  const Case cases[] = {
      {"one candidate within the limit", {3}, {0.5}, {0, 0, 0}, {1.0, 1.0}, 0.5, 3, 0.5},
      {"ratio exactly at the limit", {3, 4}, {0.5, 0.7}, {0, 0, 0}, {1.0, 1.0}, 0.5, 3, 0.5},
      {"limit 0 admits ratios up to 1e-18", {3}, {1e-18}, {0, 0, 0}, {1.0, 1.0}, 0.0, 3, 1e-18},
      {"nothing within the limit", {3}, {0.5}, {0, 0, 0}, {1.0, 1.0}, 0.4, 5, -7.0},
      {"a negative ratio is reported as 0", {0}, {-0.25}, {2.0, 0, 0}, {0, 0}, 0.0, 0, 0.0},
      {"a pivot more than twice the other's wins",
       {3, 0},
       {0.1, 0.1},
       {5.0, 0, 0},
       {1.0, 1.0},
       0.1,
       0,
       0.1},
      {"large pivots below 0.001 win at 1.1 times",
       {3, 4},
       {0.1, 0.1},
       {0, 0, 0},
       {1e-4, 1.2e-4},
       0.1,
       4,
       0.1},
      {"none", {}, {}, {0, 0, 0}, {1.0, 1.0}, 1.0, 5, -7.0},
  };
  for (const Case &c : cases)
    for (int32_t seed = 1; seed < 30; ++seed) {
      simplexstatt stat = fresh_stat(env.sys);
      stat.seed = seed * 997;
      int32_t chosen = -1;
      double ratio = -7.0;
      dsimplex_choose_tie(&stat, 3, 2, static_cast<int32_t>(c.var.size()), c.var.data(),
                          c.ratio.data(), c.rows.data(), c.cols.data(), a.a, c.limit, &chosen,
                          &ratio);
      EXPECT_EQ(chosen, c.chosen) << c.what;
      EXPECT_EQ(ratio, c.ratioout) << c.what;
    }
  // Equal pivots: the shorter column scores better, and the draws differ
  // between seeds while the draws consumed do not: 2 + the candidates within
  // the limit.
  for (int32_t seed = 1; seed < 30; ++seed) {
    simplexstatt stat = fresh_stat(env.sys);
    stat.seed = seed * 997;
    int32_t probe = stat.seed;
    for (int32_t k = 0; k < 4; ++k) simplex_random(&probe);
    const int32_t var[] = {4, 3, 4};
    const double ratio[] = {0.1, 0.1, 0.9};
    const double rows[] = {0, 0, 0}, cols[] = {1.0, 1.0};
    int32_t chosen = -1;
    double out = 0.0;
    dsimplex_choose_tie(&stat, 3, 2, 3, var, ratio, rows, cols, a.a, 0.5, &chosen, &out);
    EXPECT_TRUE(chosen == 3 || chosen == 4);
    EXPECT_EQ(stat.seed, probe);
  }
}

TEST(DualPushStep, PivotOrDualMoveOnly)
{
  struct Case {
    const char *what;
    int32_t solsta, lea_on_low, test, q;
    double d, theta;
    int32_t pivot, qout;
    double thetaout, newd;
  };
  const double t = 1e-6;
  const int32_t none = 2 + 2;
  const Case cases[] = {
      {"no entering variable", 3, 1, 1, none, -0.5, 9.0, 0, none, 0.5, 0.0},
      {"no entering variable outside phase 3", 0, 1, 0, none, -0.5, 9.0, 0, none, 0.5, 0.0},
      {"step reaches |d| within T", 3, 1, 1, 1, 5e-7, 5e-7, 0, none, 5e-7, 0.0},
      {"step reaches |d|, lower target with d > T", 3, 1, 1, 1, 0.5, 0.7, 1, 1, 0.7, 1.2},
      {"step reaches |d|, upper target", 3, 0, 1, 1, 0.5, 0.7, 0, none, 0.5, 0.0},
      {"step below |d|, lower target", 3, 1, 1, 1, -0.5, 0.2, 1, 1, 0.2, -0.3},
      {"step below |d|, upper target", 3, 0, 1, 1, 0.5, 0.2, 1, 1, 0.2, 0.3},
      {"no test", 3, 0, 0, 1, 0.5, 0.7, 1, 1, 0.7, -0.2},
  };
  for (const Case &c : cases) {
    const double slc[] = {0.0, 0.0}, slx[] = {c.d, 0.0};
    const int32_t basis[] = {2, 1};
    double theta = c.theta, newd = -9.0;
    int32_t q = c.q, pivot = -1;
    dsimplex_pushstep(t, 2, 2, c.solsta, slc, slx, basis, c.lea_on_low, 0, &theta, &q, &newd,
                      &pivot, &c.test);
    EXPECT_EQ(pivot, c.pivot) << c.what;
    EXPECT_EQ(q, c.qout) << c.what;
    EXPECT_DOUBLE_EQ(theta, c.thetaout) << c.what;
    EXPECT_DOUBLE_EQ(newd, c.newd) << c.what;
  }
}

// The row x1 + x2 (logical of row 0 basic and leaving, entry +1) over
// 0 <= x <= 1 with the row bounded below by 5: rho(0) = 1 and the pivot
// row (1, 1) certify infeasibility; variations break it.
TEST(DualCheckRay, AcceptsOnlyValidCertificates)
{
  Env env;
  Columns a(env.sys, 1, {{{0, 1.0}}, {{0, 1.0}}});
  struct Case {
    const char *what;
    int32_t bkc;
    double blc;
    int32_t skx0, sigma;
    double alpha0;
    int32_t expect;
    double fixed0 = -1.0;  // x0 fixed at this value when not negative
  };
  const Case cases[] = {
      {"valid", ZLM_BK_LO, 5.0, ZLM_SK_UPR, 1, 1.0, 0},
      // x0 = 4 fixed and x1 <= 1 reach the row's bound 5: no certificate,
      // which the fixed column's share of the bound sum shows.
      {"a nonbasic fixed column's share", ZLM_BK_LO, 5.0, ZLM_SK_FIX, 1, 1.0, 2, 4.0},
      {"a fixed column that leaves a gap", ZLM_BK_LO, 5.0, ZLM_SK_FIX, 1, 1.0, 0, 3.0},
      {"bound sum exactly 0", ZLM_BK_LO, 2.0, ZLM_SK_UPR, 1, 1.0, 2},
      {"a column at its lower bound moved down", ZLM_BK_LO, 5.0, ZLM_SK_LOW, 1, 1.0, 2},
      {"a free leaving logical", ZLM_BK_FR, 5.0, ZLM_SK_UPR, 1, 1.0, 2},
      {"the other orientation", ZLM_BK_LO, 5.0, ZLM_SK_UPR, 0, 1.0, 2},
  };
  for (const Case &c : cases) {
    const int32_t bkc[] = {c.bkc}, skc[] = {ZLM_SK_BAS};
    const double blc[] = {c.blc}, buc[] = {1e30};
    const bool fixed = c.fixed0 >= 0.0;
    const int32_t bkx[] = {fixed ? ZLM_BK_FX : ZLM_BK_RA, ZLM_BK_RA}, skx[] = {c.skx0, ZLM_SK_UPR};
    const double blx[] = {fixed ? c.fixed0 : 0.0, 0}, bux[] = {fixed ? c.fixed0 : 1.0, 1};
    const int32_t basis[] = {0}, rholist[] = {0}, rowlist[] = {0, 1};
    const double rho[] = {1.0}, alpha[] = {c.alpha0, 1.0};
    // The logical's bound share is its lower bound times the entry h = 1;
    // the columns' entries are -alpha at their upper bounds.
    const int32_t got =
        dsimplex_checkray(1, 2, a.a, bkc, blc, buc, bkx, blx, bux, skc, skx, basis,
                          {rholist, rho, 1}, {rowlist, alpha, 2}, c.sigma, 0, 1e-6, 0);
    EXPECT_EQ(got, c.expect) << c.what;
  }
}

TEST(DualRelaxLu, LoosensTheThresholdUpToATenth)
{
  Env env;
  lut *lu = nullptr;
  ASSERT_EQ(ludat_create(env.sys, 2, 2, &lu), 0);
  for (const auto &[before, after] : {std::pair{0.08, 0.1}, std::pair{0.05, 0.075}}) {
    ludat_puttol(lu, LU_TOL_RELPIV, before);
    dsimplex_relaxlu(lu);
    EXPECT_DOUBLE_EQ(ludat_gettol(lu, LU_TOL_RELPIV), after);
  }
  ludat_free(&lu);
}

TEST(DualProgress, LogPointsCodesAndTheStopAsked)
{
  Env env;
  simplexparamt par;
  simplex_default_settings(&par);
  struct Seen {
    std::vector<int32_t> codes;
    int32_t answer = 0;
  } seen;
  simplexstatt stat = fresh_stat(env.sys);
  stat.slot = 2;
  int32_t noiter = 5;
  // Without a progress function nothing is recorded.
  dsimplex_progress(env.sys, &par, &stat, 3.0, 4.0, 1, &noiter);
  EXPECT_EQ(stat.dualobj, 0.0);
  stat.progress = [](void *h, int32_t code, const simplexstatt *) {
    auto *s = static_cast<Seen *>(h);
    s->codes.push_back(code);
    return s->answer;
  };
  stat.progresshandle = &seen;
  struct Case {
    int32_t logfreq, iter, iterated, noiter, answer;
    int32_t code, noiterout, trmcode;
  };
  for (const Case &c : {Case{0, 4, 1, 5, 0, 90, 5, 0}, Case{2, 4, 1, 5, 0, 60, 0, 0},
                        Case{2, 5, 1, 5, 0, 90, 5, 0}, Case{2, 5, 1, -1, 0, 60, 0, 0},
                        Case{2, 4, 0, 5, 0, 90, 5, 0}, Case{1, 7, 1, 5, 3, 60, 0, 5}}) {
    par.logfreq[2] = c.logfreq;
    stat.iter[2] = c.iter;
    seen.answer = c.answer;
    noiter = c.noiter;
    dsimplex_progress(env.sys, &par, &stat, 3.0, 4.0, c.iterated, &noiter);
    ASSERT_FALSE(seen.codes.empty());
    EXPECT_EQ(seen.codes.back(), c.code) << c.logfreq << " " << c.iter;
    EXPECT_EQ(noiter, c.noiterout);
    EXPECT_EQ(stat.trmcode, c.trmcode);
    EXPECT_EQ(stat.dualinf, 3.0);
    EXPECT_EQ(stat.primobj, 4.0);
  }
}

TEST(SimplexSparseDot, ListBelowThreeTenthsElseDense)
{
  std::vector<double> x(10, 0.0), y(10, 2.0);
  x[3] = 1.5;
  x[7] = -1.0;
  const int32_t list[] = {3, 7};
  int32_t count = 2;
  EXPECT_DOUBLE_EQ(simplex_sparsedot(list, nullptr, x.data(), &count, 10, y.data()), 1.0);
  // A listed count of 3 or more reads all entries, the list aside.
  x[0] = 4.0;
  count = 3;
  EXPECT_DOUBLE_EQ(simplex_sparsedot(list, nullptr, x.data(), &count, 10, y.data()), 9.0);
  EXPECT_EQ(simplex_sparsedot(list, nullptr, x.data(), &count, 0, y.data()), 0.0);
}

}  // namespace
