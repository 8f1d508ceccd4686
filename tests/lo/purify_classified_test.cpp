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

class PurifyClassified : public SysEnvTest {};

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
  purify_settings set;
  simtask_result res;
  bool verified = false;
  purify_stats stats;
  ASSERT_EQ(purify_optimize(sys, e.in, set, s, SIM_SOLSTA_UNKNOWN, nullptr, nullptr, res, &verified,
                            stats),
            PURIFY_RES_OK);
  ASSERT_TRUE(verified);
  EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_NEAR(res.x[0] + res.x[1], 1.0, 1e-12);
  for (const std::vector<int32_t> *v : {&s.codes, &s.slack, &s.cand}) EXPECT_TRUE(v->empty());
  for (const std::vector<double> *v : {&s.x, &s.d, &s.c, &s.b, &s.l, &s.u}) EXPECT_TRUE(v->empty());
  // The report of the basic solution it ended on.
  EXPECT_TRUE(stats.report.primalobj && stats.report.dualobj);
  EXPECT_NEAR(stats.report.pobj, -1.0, 1e-12);
  EXPECT_NEAR(stats.report.dobj, -1.0, 1e-12);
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
    purify_settings set;
    simtask_result res;
    bool verified = false;
    purify_stats stats;
    EXPECT_EQ(purify_optimize(sys, e.in, set, s, SIM_SOLSTA_UNKNOWN, nullptr, nullptr, res,
                              &verified, stats),
              PURIFY_RES_INVALID);
    EXPECT_FALSE(verified);
  }
}

// minimize −x1 + 2 x2 subject to x1 − x2 = 0, 0 ≤ x1, x2 ≤ 1 (a row
// without a slack), classified at its vertex x = 0 with the row dual −1.5:
// both columns at their lower bounds with reduced costs 0.5, no candidate,
// so that the set-up keeps the row's logical basic. Its reduced cost 1.5
// makes it dual interior: the dual push exchanges it for x1 and the basis
// it leaves is optimal (kept, the logical's zero dual would make x1's
// reduced cost −1 and the clean-up would need a step).
TEST_F(PurifyClassified, BasicLogicalOfAnActiveRowLeavesInTheDualPush)
{
  std::vector<int64_t> colptr{0, 1, 2};
  std::vector<int32_t> sub{0, 0};
  std::vector<double> val{1, -1}, c{-1, 2}, b{0}, bl{0, 0}, bu{1, 1};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  lopro view;
  ASSERT_TRUE(lopro_build(view, in, false));
  purify_classified s;
  s.view = &view;
  s.codes = {0, 0, 2};
  s.x = {0.0, 0.0, 0.0};
  s.d = {0.5, 0.5, 0.0};
  s.c = {-1, 2, 0};
  s.b = {0};
  s.l = {0, 0, 0};
  s.u = {1, 1, 0};
  purify_settings set;
  simtask_result res;
  bool verified = false;
  purify_stats stats;
  ASSERT_EQ(
      purify_optimize(sys, in, set, s, SIM_SOLSTA_OPTIMAL, nullptr, nullptr, res, &verified, stats),
      PURIFY_RES_OK);
  ASSERT_TRUE(verified);
  EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(stats.crash.dualpivots, 1);
  EXPECT_EQ(stats.iter64 + stats.iter128, 0);
  ASSERT_EQ(res.y.size(), 1u);
  EXPECT_NEAR(res.y[0], -1.0, 1e-12);
}

}  // namespace
