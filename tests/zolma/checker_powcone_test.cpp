// The shared checker on power, geometric-mean and exponential cones. A
// cone's product has an unbounded slope at a zero left member: a point a
// rounding away from the cone there may have a product far below its right
// part. An exponential cone's bound x1 exp(x2 / x1) has the slope
// exp(x2 / x1) in x2: a point a rounding away from the cone may fall far
// short of it in x0. The checker must admit such points, as it admits any
// point within its tolerance of the cone, and refuse points that lie
// farther out, at the edge as well as at the middle of the cone.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using zolmatest::Problem;
using zolmatest::Solution;

enum class Kind { Power, DualPower, GeoMean, Exp, DualExp };

struct Point {
  const char *name;
  Kind kind;
  std::vector<double> alpha;  // power cones: the weights of the left members
  bool dual;                  // the point is judged in the domain's dual cone
  std::vector<double> v;
  bool admitted;
};

std::ostream &operator<<(std::ostream &os, const Point &c) { return os << c.name; }

const Point kPoints[] = {
    // Seen as an optimizer's ACC dual: s0 = 1.7e-15 brings it into the cone.
    {"DualZeroLeftWithinRounding", Kind::Power, {0.3, 0.7}, true, {0.0, 1.0, 6.8e-5}, true},
    // Seen as an optimizer's ACC point: x1 needs 7.3e-9 more, while the
    // product falls 1.3e-3 short of x2.
    {"PrimalSmallLeftWithinRounding",
     Kind::Power,
     {0.7, 0.3},
     false,
     {1.9712524242662721, 8.0496970625768853e-09, 0.0072822902564519173},
     true},
    // x0 = 1e-12 brings it into the cone.
    {"GeoMeanZeroLeftWithinRounding", Kind::GeoMean, {}, false, {0.0, 1.0, 1.0, 1e-4}, true},
    {"DualOfDualPowerZeroLeft", Kind::DualPower, {0.5, 0.5}, true, {0.0, 1.0, 1e-4}, true},
    {"MiddleWithinTolerance", Kind::Power, {0.5, 0.5}, false, {1.0, 1.0, 1.0 + 1e-6}, true},
    // Refused: x0 needs 1e-4.
    {"PrimalZeroLeftOut", Kind::Power, {0.5, 0.5}, false, {0.0, 1.0, 1e-2}, false},
    {"DualBothLeftZeroOut", Kind::Power, {0.3, 0.7}, true, {0.0, 0.0, 1e-3}, false},
    {"NegativeLeftOut", Kind::Power, {0.5, 0.5}, false, {-1e-5, 1.0, 0.0}, false},
    {"MiddleOut", Kind::Power, {0.5, 0.5}, false, {1.0, 1.0, 1.0 + 1e-5}, false},
    {"DualPowerOwnConeOut", Kind::DualPower, {0.5, 0.5}, false, {0.0, 1.0, 1e-2}, false},
    // Seen as an optimizer's ACC point, 1.1e-7 from the dual exponential
    // cone: s0 falls 1.3e-5 short of -s2 exp(s1 / s2 - 1) at the slope 34.
    {"DualExpSteepWithinRounding",
     Kind::DualExp,
     {},
     false,
     {0.28458627471478826, -0.038142848683218267, -0.0084428665107980638},
     true},
    {"DualExpSteepOut",
     Kind::DualExp,
     {},
     false,
     {0.28358627471478826, -0.038142848683218267, -0.0084428665107980638},
     false},
    // x1 exp(x2 / x1) = 1.4841 at the slope e^5 in x2: 3.4e-7 away.
    {"ExpSteepWithinRounding", Kind::Exp, {}, false, {1.48408, 0.01, 0.05}, true},
    {"ExpMiddleOut", Kind::Exp, {}, false, {1.0 - 1e-4, 1.0, 0.0}, false},
    {"ExpClosureWithinRounding", Kind::Exp, {}, false, {1.0, 1e-9, -1.0}, true},
    {"DualExpClosureWithinRounding", Kind::DualExp, {}, false, {1.0, 1.0, 1e-9}, true},
    {"DualExpClosureOut", Kind::DualExp, {}, false, {1.0, -1e-3, 0.0}, false},
    // The dual of the exponential cone is the dual exponential cone.
    {"DualOfExpSteepWithinRounding",
     Kind::Exp,
     {},
     true,
     {0.28458627471478826, -0.038142848683218267, -0.0084428665107980638},
     true},
};

class CheckerPowerCone : public EnvTaskTest, public ::testing::WithParamInterface<Point> {};

// One ACC of the point's domain over as many free variables, F the identity.
TEST_P(CheckerPowerCone, PointsWithinToleranceAreAdmittedAndOthersRefused)
{
  const Point &c = GetParam();
  const int64_t n = static_cast<int64_t>(c.v.size());
  ASSERT_EQ(ZLM_appendvars(task, static_cast<int32_t>(n)), 0);
  ASSERT_EQ(ZLM_appendafes(task, n), 0);
  for (int64_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, static_cast<int32_t>(j), ZLM_BK_FR, -1e30, 1e30), 0);
    ASSERT_EQ(ZLM_putafefentry(task, j, static_cast<int32_t>(j), 1.0), 0);
  }
  const int64_t nleft = static_cast<int64_t>(c.alpha.size());
  int64_t dom = -1;
  ZLMrescodee made = ZLM_RES_OK;
  switch (c.kind) {
  case Kind::Power:
    made = ZLM_appendprimalpowerconedomain(task, n, nleft, c.alpha.data(), &dom);
    break;
  case Kind::DualPower:
    made = ZLM_appenddualpowerconedomain(task, n, nleft, c.alpha.data(), &dom);
    break;
  case Kind::GeoMean: made = ZLM_appendprimalgeomeanconedomain(task, n, &dom); break;
  case Kind::Exp: made = ZLM_appendprimalexpconedomain(task, &dom); break;
  case Kind::DualExp: made = ZLM_appenddualexpconedomain(task, &dom); break;
  }
  ASSERT_EQ(made, 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, n, 0, nullptr), 0);
  const Problem p = zolmatest::gather(task);

  Solution s = zolmatest::atpoint(p, c.dual ? std::vector<double>(n, 0.0) : c.v);
  if (c.dual) s.doty = c.v;
  const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
  EXPECT_EQ(c.dual ? r.dcone : r.pcone, c.admitted);
}

INSTANTIATE_TEST_SUITE_P(Points, CheckerPowerCone, ::testing::ValuesIn(kPoints),
                         [](const auto &info) { return info.param.name; });

}  // namespace
