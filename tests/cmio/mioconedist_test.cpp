// The distance of a point to the exponential and power cones of the
// mixed-integer model, measured through the task's math environment: the
// repair of a conic leaf's point and the solution checks take a cone as
// held only within the feasibility tolerance of it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "cmio/include/miocone.h"
#include "common/envtask.h"
#include "zolma.h"
#include "zolma/zolmatask.h"

namespace {

class MioConeDistance : public EnvTaskTest {};

TEST_F(MioConeDistance, ExponentialAndPowerConesAreMeasuredByTheirProjections)
{
  const std::vector<int32_t> three{0, 1, 2}, four{0, 1, 2, 3};
  const ZLMI_probcone pexp{ZLMI_PROBCONE_PRIMAL_EXP, {}, three};
  const ZLMI_probcone dexp{ZLMI_PROBCONE_DUAL_EXP, {}, three};
  const ZLMI_probcone ppow{ZLMI_PROBCONE_PRIMAL_POW, {0.5}, three};
  const ZLMI_probcone dpow{ZLMI_PROBCONE_DUAL_POW, {0.5}, three};
  const ZLMI_probcone dpow4{ZLMI_PROBCONE_DUAL_POW, {0.5}, four};
  const ZLMI_probcone ppow4{ZLMI_PROBCONE_PRIMAL_POW, {0.5}, four};
  const double e = std::numbers::e;
  struct Case {
    const ZLMI_probcone *cone;
    std::vector<double> x;
    double distance;
  };
  // Distances worked by hand: a point of the cone is at 0, a point of the
  // polar cone at its length, and the symmetric points of the power cones
  // with a = 1/2 at their distance to the symmetric part of the surface.
  const Case cases[] = {
      {&pexp, {e, 1, 1}, 0.0},
      {&pexp, {3, 1, 1}, 0.0},
      {&pexp, {0, 0, -1}, 0.0},
      {&pexp, {-1, 0, -1}, 1.0},                      // to (0, 0, -1)
      {&pexp, {-1, 0, 1}, std::numbers::sqrt2},       // polar
      {&dexp, {1, 0, -1}, 0.0},                       // 1 >= e^-1
      {&dexp, {-e, -1, -1}, std::sqrt(e * e + 2.0)},  // polar
      {&ppow, {1, 1, 1}, 0.0},                        // 1 >= 1
      {&ppow, {1, 1, 2}, std::sqrt(2.0 / 3.0)},       // to (4, 4, 4) / 3
      {&dpow, {1, 1, 2}, 0.0},                        // 2 sqrt(x0 x1) >= |x2|
      {&dpow, {1, 1, 3}, std::sqrt(1.0 / 3.0)},       // to (4, 4, 8) / 3
      {&dpow4, {1, 1, 1, 1}, 0.0},                    // 2 >= sqrt 2
      {&ppow4, {1, 1, 1, 1}, std::sqrt(2.0 - 4.0 * std::numbers::sqrt2 / 3.0)},
  };
  mathenvt *menv = task->math;
  for (const Case &c : cases) {
    double d = -1.0;
    ASSERT_EQ(ZLMI_cone_distance(*c.cone, c.x.data(), &d, menv), 0);
    EXPECT_NEAR(d, c.distance, 1e-9) << c.cone->type << " " << c.x[0] << " " << c.x[2];
  }

  // (1/e - 1e-3, 0, -1) lies in the primal exponential cone and misses the
  // dual one, whose x_0 must reach 1/e at (0, -1): the two are not mixed up.
  const double y[] = {1.0 / e - 1e-3, 0.0, -1.0};
  bool holds = false;
  ASSERT_EQ(ZLMI_cone_issolfeas(pexp, y, 1e-6, &holds, menv), 0);
  EXPECT_TRUE(holds);
  ASSERT_EQ(ZLMI_cone_issolfeas(dexp, y, 1e-6, &holds, menv), 0);
  EXPECT_FALSE(holds);
  double d = 0.0;
  ASSERT_EQ(ZLMI_cone_distance(dexp, y, &d, menv), 0);
  EXPECT_GT(d, 1e-4);
  EXPECT_LE(d, 1e-3);
}

TEST_F(MioConeDistance, UnmeasuredConesAndPointsAreNotPassed)
{
  const std::vector<int32_t> three{0, 1, 2};
  const double x[] = {1.0, 1.0, 0.0};
  double d = -1.0;
  // Without the math environment, with a weight outside (0, 1), or with an
  // exponential cone of another size the distance is not measured.
  const ZLMI_probcone pexp{ZLMI_PROBCONE_PRIMAL_EXP, {}, three};
  EXPECT_EQ(ZLMI_cone_distance(pexp, x, &d), 1);
  const ZLMI_probcone flat{ZLMI_PROBCONE_PRIMAL_POW, {1.0}, three};
  EXPECT_EQ(ZLMI_cone_distance(flat, x, &d, task->math), 1);
  const ZLMI_probcone noparam{ZLMI_PROBCONE_DUAL_POW, {}, three};
  EXPECT_EQ(ZLMI_cone_distance(noparam, x, &d, task->math), 1);
  const ZLMI_probcone pexp4{ZLMI_PROBCONE_PRIMAL_EXP, {}, {0, 1, 2, 3}};
  const double x4[] = {1.0, 1.0, 0.0, 0.0};
  EXPECT_EQ(ZLMI_cone_distance(pexp4, x4, &d, task->math), 1);
  EXPECT_EQ(d, -1.0);
  // A value that is not finite is infinitely far, never within a tolerance.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0};
  ASSERT_EQ(ZLMI_cone_distance(pexp, bad, &d, task->math), 0);
  EXPECT_EQ(d, std::numeric_limits<double>::infinity());
  bool holds = true;
  ASSERT_EQ(ZLMI_cone_issolfeas(pexp, bad, 1.0, &holds, task->math), 0);
  EXPECT_FALSE(holds);
}

}  // namespace
