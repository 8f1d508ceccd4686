// The identification from a classified start: it takes the start's arrays
// over and releases them once used up, and refuses a start whose arrays do
// not fit its view.
#include "lo/purify.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "common/sysenvtest.h"
#include "simng/lopro.h"
#include "simng/simtask.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// What one identification from a classified start gives.
struct Identified {
  int32_t code = -1;
  simtask_result res;
  bool verified = false;
  purify_stats stats;
};

class PurifyClassified : public SysEnvTest {
protected:
  Identified identify(const simlp_input &in, purify_classified &s, int32_t solsta,
                      const purify_settings &set = {})
  {
    Identified r;
    r.code =
        purify_optimize(sys, in, set, s, solsta, nullptr, nullptr, r.res, &r.verified, r.stats);
    return r;
  }
};

// minimize −x1 − x2 subject to x1 + x2 + s = 1, 0 ≤ x1, x2 ≤ 10, s ≥ 0,
// classified at the middle of its optimal edge: x1 and x2 between their
// bounds, s at its lower bound (the row's slack), the logical fixed.
struct Edge {
  std::vector<int64_t> colptr{0, 1, 2, 3};
  std::vector<int32_t> sub{0, 0, 0};
  std::vector<double> val{1, 1, 1}, c{-1, -1, 0}, b{1}, bl{0, 0, 0}, bu{10, 10, INF};
  simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  lopro view;
  purify_classified start()
  {
    EXPECT_TRUE(lopro_build(view, in, false));
    purify_classified s;
    s.view = &view;
    s.codes = {4, 4, 0, 2};
    s.slack = {2};
    s.x = {0.5, 0.5, 0.0, 0.0};
    s.d = {0.0, 0.0, 1.0, 0.0};
    s.c = {-1, -1, 0, 0};
    s.b = {1};
    s.l = {0, 0, 0, 0};
    s.u = {10, 10, INF, 0};
    return s;
  }
};

TEST_F(PurifyClassified, StartIsReleasedOnceUsedUp)
{
  Edge e;
  purify_classified s = e.start();
  const Identified r = identify(e.in, s, SIM_SOLSTA_UNKNOWN);
  ASSERT_EQ(r.code, PURIFY_RES_OK);
  ASSERT_TRUE(r.verified);
  EXPECT_EQ(r.res.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_NEAR(r.res.x[0] + r.res.x[1], 1.0, 1e-12);
  for (const std::vector<int32_t> *v : {&s.codes, &s.slack, &s.cand}) EXPECT_TRUE(v->empty());
  for (const std::vector<double> *v : {&s.x, &s.d, &s.c, &s.b, &s.l, &s.u}) EXPECT_TRUE(v->empty());
  // The report of the basic solution it ended on.
  EXPECT_TRUE(r.stats.report.primalobj && r.stats.report.dualobj);
  EXPECT_NEAR(r.stats.report.pobj, -1.0, 1e-12);
  EXPECT_NEAR(r.stats.report.dobj, -1.0, 1e-12);
}

// One array of a wrong length at a time: the start is refused before the
// set-up runs.
TEST_F(PurifyClassified, StartThatDoesNotFitItsViewIsRefused)
{
  const struct {
    const char *what;
    void (*spoil)(purify_classified &);
  } cases[] = {
      {"codes", [](purify_classified &s) { s.codes.pop_back(); }},
      {"x", [](purify_classified &s) { s.x.push_back(0.0); }},
      {"d", [](purify_classified &s) { s.d.clear(); }},
      {"c", [](purify_classified &s) { s.c.pop_back(); }},
      {"b", [](purify_classified &s) { s.b.push_back(2.0); }},
      {"l", [](purify_classified &s) { s.l.pop_back(); }},
      {"u", [](purify_classified &s) { s.u.pop_back(); }},
      {"slack", [](purify_classified &s) { s.slack.push_back(1); }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Edge e;
    purify_classified s = e.start();
    k.spoil(s);
    const Identified r = identify(e.in, s, SIM_SOLSTA_UNKNOWN);
    EXPECT_EQ(r.code, PURIFY_RES_INVALID);
    EXPECT_FALSE(r.verified);
  }
}

// minimize −2.5 x1 + 2 x2 subject to 2 x1 − x2 = 0, 0 ≤ x1, x2 ≤ 1 (a
// row without a slack), classified at its vertex x = 0 with the row dual
// −1.5: both columns at their lower bounds with reduced costs 0.5, no
// candidate, so that the set-up keeps the row's logical basic. Its reduced
// cost 1.5 makes it dual interior: the dual push exchanges it for x1 (the
// larger pivot) and the basis it leaves is optimal (kept, the logical's
// zero dual would make x1's reduced cost −2.5 and the clean-up would need
// a step).
TEST_F(PurifyClassified, BasicLogicalOfAnActiveRowLeavesInTheDualPush)
{
  std::vector<int64_t> colptr{0, 1, 2};
  std::vector<int32_t> sub{0, 0};
  std::vector<double> val{2, -1}, c{-2.5, 2}, b{0}, bl{0, 0}, bu{1, 1};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  lopro view;
  ASSERT_TRUE(lopro_build(view, in, false));
  purify_classified s;
  s.view = &view;
  s.codes = {0, 0, 2};
  s.x = {0.0, 0.0, 0.0};
  s.d = {0.5, 0.5, 0.0};
  s.c = {-2.5, 2, 0};
  s.b = {0};
  s.l = {0, 0, 0};
  s.u = {1, 1, 0};
  const Identified r = identify(in, s, SIM_SOLSTA_OPTIMAL);
  ASSERT_EQ(r.code, PURIFY_RES_OK);
  ASSERT_TRUE(r.verified);
  EXPECT_EQ(r.res.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(r.stats.crash.dualpivots, 1);
  EXPECT_EQ(r.stats.iter64 + r.stats.iter128, 0);
  ASSERT_EQ(r.res.y.size(), 1u);
  EXPECT_NEAR(r.res.y[0], -1.25, 1e-12);
}

// minimize 3 x1 + 4.5 x2 subject to 2 x1 − x2 = 0, 0 ≤ x1, x2 ≤ 1,
// classified at x = 0 with the row dual −1.5 (reduced costs 6 and 3): the
// row's logical, basic after the set-up, is dual interior with reduced
// cost 1.5, and no column blocks its dual step before zero. Stopped
// there, the logical stayed basic for the clean-up to exchange; its step
// now goes on to x1, the larger pivot, which blocks at 3 (the dual 1.5).
TEST_F(PurifyClassified, BasicLogicalsStepPassesZeroToItsBlocker)
{
  std::vector<int64_t> colptr{0, 1, 2};
  std::vector<int32_t> sub{0, 0};
  std::vector<double> val{2, -1}, c{3, 4.5}, b{0}, bl{0, 0}, bu{1, 1};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  lopro view;
  ASSERT_TRUE(lopro_build(view, in, false));
  purify_classified s;
  s.view = &view;
  s.codes = {0, 0, 2};
  s.x = {0.0, 0.0, 0.0};
  s.d = {6.0, 3.0, 0.0};
  s.c = {3, 4.5, 0};
  s.b = {0};
  s.l = {0, 0, 0};
  s.u = {1, 1, 0};
  const Identified r = identify(in, s, SIM_SOLSTA_OPTIMAL);
  ASSERT_EQ(r.code, PURIFY_RES_OK);
  ASSERT_TRUE(r.verified);
  EXPECT_EQ(r.res.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(r.stats.crash.dualpivots, 1);
  EXPECT_EQ(r.stats.iter64 + r.stats.iter128, 0);
  ASSERT_EQ(r.res.colsta.size(), 3u);
  EXPECT_EQ(r.res.colsta[0], SIM_BS);
  ASSERT_EQ(r.res.y.size(), 1u);
  EXPECT_NEAR(r.res.y[0], 1.5, 1e-12);
}

// Two rows without slacks, x0 + 2 x1 + x2 = 0 and x0 + 2 x1 − x2 = 0,
// 0 ≤ x ≤ 1, classified at x = 0 with the row duals (1, 2) and reduced
// costs 0.5: no candidate, the set-up keeps both logicals basic. Their
// duals come from the columns that take their rows: x0 the first, x1 the
// second, which depends on x0; the factor puts a logical back, and x2,
// offered to the row it reopened, completes the duals (1, 2), both
// logicals' reduced costs beyond the tolerance: dual interior. Left with
// the zero dual of the logical put back, the duals were not the point's,
// and only one logical was.
TEST_F(PurifyClassified, LogicalDualsComeFromColumnsTheFactorKeeps)
{
  std::vector<int64_t> colptr{0, 2, 4, 6};
  std::vector<int32_t> sub{0, 1, 0, 1, 0, 1};
  std::vector<double> val{1, 1, 2, 2, 1, -1}, c{3.5, 6.5, -0.5}, b{0, 0}, bl{0, 0, 0}, bu{1, 1, 1};
  const simlp_input in = zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu);
  lopro view;
  ASSERT_TRUE(lopro_build(view, in, false));
  purify_classified s;
  s.view = &view;
  s.codes = {0, 0, 0, 2, 2};
  s.x = {0.0, 0.0, 0.0, 0.0, 0.0};
  s.d = {0.5, 0.5, 0.5, 0.0, 0.0};
  s.c = {3.5, 6.5, -0.5, 0, 0};
  s.b = {0, 0};
  s.l = {0, 0, 0, 0, 0};
  s.u = {1, 1, 1, 0, 0};
  const Identified r = identify(in, s, SIM_SOLSTA_OPTIMAL);
  ASSERT_EQ(r.code, PURIFY_RES_OK);
  ASSERT_TRUE(r.verified);
  EXPECT_EQ(r.res.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(r.stats.crash.dualinterior, 2);
  EXPECT_NEAR(r.res.pobj, 0.0, 1e-12);
}

}  // namespace

// The pushes hold their conditions to a tenth of the basis tolerances.
// Primal: x_p falls from 1 to its lower bound 0 with x_b1 = x_p − 0.5 − ε
// (entry 1) and x_b2 = 2 x_p − 1 (entry 2) basic on [0, 10]; x_b1 blocks
// at the step 0.5 − ε, x_b2 at 0.5. When the ratio test's relaxation (the
// primal tolerance) lets x_b1 pass its bound by ε, the larger entry blocks
// and x_b1 is left ε below its bound; else x_b1 blocks and nothing is
// violated. The clean-up ends on a feasible basic solution either way.
TEST_F(PurifyClassified, PrimalPushRelaxesItsRatioTestByATenthOfTheBasisTolerance)
{
  constexpr double EPS = 2e-8;
  const struct {
    double tol_x;
    double violation;
  } cases[] = {{1e-6, EPS}, {1e-7, 0.0}, {1e-8, 0.0}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.tol_x);
    std::vector<int64_t> colptr{0, 2, 3, 4};
    std::vector<int32_t> sub{0, 1, 0, 1};
    std::vector<double> val{-1, -2, 1, 1}, c{0, 0, 0}, b{-0.5 - EPS, -1}, bl{0, 0, 0},
        bu{2, 10, 10};
    const simlp_input in = zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu);
    lopro view;
    ASSERT_TRUE(lopro_build(view, in, false));
    purify_classified s;
    s.view = &view;
    s.codes = {4, 4, 4, 2, 2};
    s.cand = {1, 2};
    s.x = {1.0, 0.5 - EPS, 1.0, 0.0, 0.0};
    s.d.assign(5, 0.0);
    s.c.assign(5, 0.0);
    s.b = b;
    s.l = {0, 0, 0, 0, 0};
    s.u = {2, 10, 10, 0, 0};
    purify_settings set;
    set.tol_x = k.tol_x;
    const Identified r = identify(in, s, SIM_SOLSTA_UNKNOWN, set);
    ASSERT_EQ(r.code, PURIFY_RES_OK);
    ASSERT_TRUE(r.verified);
    EXPECT_EQ(r.res.solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_NEAR(r.stats.crash.primalviolation, k.violation, 1e-15);
    ASSERT_EQ(r.res.x.size(), 3u);
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_GE(r.res.x[j], bl[j] - 1e-9);
      EXPECT_LE(r.res.x[j], bu[j] + 1e-9);
    }
  }
}

// The relaxation counts from the bound: x_p falls from 1 with x_b1 = x_p −
// 1 − v (entry 1) already v = 3e-7 below its bound 0, more than the
// relaxation 1e-7, and x_b2 = 2 x_p − 2 + r (entry 2) r = 1e-7 above its
// bound. Counted from x_b1 itself, the relaxation let the larger entry of
// x_b2 block at the step r/2 and carried x_b1 farther beyond its bound;
// counted from the bound, x_b1 blocks at once and leaves on it.
TEST_F(PurifyClassified, PrimalPushNeverCarriesABasicColumnFartherBeyondItsBound)
{
  constexpr double V = 3e-7, R = 1e-7;
  std::vector<int64_t> colptr{0, 2, 3, 4};
  std::vector<int32_t> sub{0, 1, 0, 1};
  std::vector<double> val{-1, -2, 1, 1}, c{0, 0, 0}, b{-1 - V, R - 2}, bl{0, 0, 0}, bu{2, 10, 10};
  const simlp_input in = zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu);
  lopro view;
  ASSERT_TRUE(lopro_build(view, in, false));
  purify_classified s;
  s.view = &view;
  s.codes = {4, 4, 4, 2, 2};
  s.cand = {1, 2};
  s.x = {1.0, -V, R, 0.0, 0.0};
  s.d.assign(5, 0.0);
  s.c.assign(5, 0.0);
  s.b = b;
  s.l = {0, 0, 0, 0, 0};
  s.u = {2, 10, 10, 0, 0};
  const Identified r = identify(in, s, SIM_SOLSTA_UNKNOWN);
  ASSERT_EQ(r.code, PURIFY_RES_OK);
  ASSERT_TRUE(r.verified);
  EXPECT_EQ(r.res.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_LE(r.stats.crash.primalviolation, V);
  ASSERT_EQ(r.res.x.size(), 3u);
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_GE(r.res.x[j], bl[j] - 1e-9);
    EXPECT_LE(r.res.x[j], bu[j] + 1e-9);
  }
}

// Dual: the set-up of the vertex x = 0 of minimize −k x1 + 2k x2 subject
// to x1 − x2 = 0, 0 ≤ x1, x2 ≤ 1, with the row dual −1.5k, keeps the
// row's logical basic with the reduced cost 1.5k. The dual push exchanges
// it for x1 when 1.5k exceeds a tenth of the dual basis tolerance, and
// leaves it otherwise; the clean-up ends on an optimum either way (the
// vertex is degenerate: every y in [−2k, −k] is optimal).
TEST_F(PurifyClassified, DualPushTellsDualInteriorColumnsByATenthOfTheBasisTolerance)
{
  constexpr double K = 4e-7;  // the logical's reduced cost 6e-7
  const struct {
    double tol_s;
    int64_t pivots;
  } cases[] = {{1e-6, 1}, {1e-5, 0}};
  for (const auto &t : cases) {
    SCOPED_TRACE(t.tol_s);
    std::vector<int64_t> colptr{0, 1, 2};
    std::vector<int32_t> sub{0, 0};
    std::vector<double> val{1, -1}, c{-K, 2 * K}, b{0}, bl{0, 0}, bu{1, 1};
    const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
    lopro view;
    ASSERT_TRUE(lopro_build(view, in, false));
    purify_classified s;
    s.view = &view;
    s.codes = {0, 0, 2};
    s.x = {0.0, 0.0, 0.0};
    s.d = {0.5 * K, 0.5 * K, 0.0};
    s.c = {-K, 2 * K, 0};
    s.b = {0};
    s.l = {0, 0, 0};
    s.u = {1, 1, 0};
    purify_settings set;
    set.tol_s = t.tol_s;
    const Identified r = identify(in, s, SIM_SOLSTA_OPTIMAL, set);
    ASSERT_EQ(r.code, PURIFY_RES_OK);
    ASSERT_TRUE(r.verified);
    EXPECT_EQ(r.res.solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(r.stats.crash.dualpivots, t.pivots);
    ASSERT_EQ(r.res.y.size(), 1u);
    EXPECT_GE(r.res.y[0], -2 * K - 1e-15);
    EXPECT_LE(r.res.y[0], -K + 1e-15);
  }
}
