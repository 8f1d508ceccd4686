// The shared checker on power and geometric-mean cones. A cone's product
// has an unbounded slope at a zero left member: a point a rounding away from
// the cone there may have a product far below its right part. The checker
// must admit such points, as it admits any point within its tolerance of
// the cone, and refuse points that lie farther out, at the edge as well as
// at the middle of the cone.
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

enum class Kind { Power, DualPower, GeoMean };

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
  const ZLMrescodee made =
      c.kind == Kind::Power ? ZLM_appendprimalpowerconedomain(task, n, nleft, c.alpha.data(), &dom)
      : c.kind == Kind::DualPower
          ? ZLM_appenddualpowerconedomain(task, n, nleft, c.alpha.data(), &dom)
          : ZLM_appendprimalgeomeanconedomain(task, n, &dom);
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
