// The cone operations of the conic cuts: the projection onto the quadratic
// and rotated cones judged by its optimality conditions, the distance and
// containment tests over a cone's members, and the scratch the conic
// separator takes from its buffer store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/cut.h"
#include "cmio/include/miomem.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/separator.h"

namespace {

// 2 x_0 x_1 >= |x_2..|^2, x_0, x_1 >= 0 (rotated) or x_0 >= |x_1..|
// (quadratic), with a tolerance scaled by the point's size.
bool incone(int32_t type, const std::vector<double> &y, double tol)
{
  double sq = 0.0;
  const size_t first = type == ZLMI_CONE_ROTATED ? 2 : 1;
  for (size_t k = first; k < y.size(); ++k) sq += y[k] * y[k];
  if (type == ZLMI_CONE_QUADRATIC) return y[0] >= std::sqrt(sq) - tol;
  return y[0] >= -tol && y[1] >= -tol && 2.0 * y[0] * y[1] >= sq - tol;
}

// The rotated cone is self-dual under the product <a, b> of its own
// coordinates, and so is the quadratic cone: the negated polar part of a
// projection lies in the cone as well.
double dot(const std::vector<double> &a, const std::vector<double> &b)
{
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

}  // namespace

// P(p) lies in the cone, p - P(p) lies in the polar cone, the two are
// orthogonal, and the distance is |p - P(p)|: the conditions that make
// P(p) the nearest point, so every projection cut holds on the cone.
TEST(ConeProjection, MeetsTheConditionsOfTheNearestPoint)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  for (int32_t type : {ZLMI_CONE_QUADRATIC, ZLMI_CONE_ROTATED}) {
    for (int32_t n : {2, 3, 5}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " size " << n);
      int32_t inside = 0, outside = 0;
      for (int32_t trial = 0; trial < 400; ++trial) {
        std::vector<double> p(n);
        for (double &v : p) v = u(rng);
        std::vector<double> q = p;
        const double d = ZLMI_cone_project(type, &q);
        std::vector<double> polar(n);
        for (int32_t k = 0; k < n; ++k) polar[k] = q[k] - p[k];
        EXPECT_TRUE(incone(type, q, 1e-9));
        EXPECT_TRUE(incone(type, polar, 1e-9));
        EXPECT_NEAR(dot(q, polar), 0.0, 1e-9);
        EXPECT_NEAR(d, std::sqrt(dot(polar, polar)), 1e-9);
        (d == 0.0 ? inside : outside) += 1;
        if (d == 0.0) {
          EXPECT_TRUE(incone(type, p, 1e-12));
          for (int32_t k = 0; k < n; ++k) EXPECT_NEAR(q[k], p[k], 1e-12);
        }
      }
      EXPECT_GT(inside, 0);
      EXPECT_GT(outside, 0);
    }
  }
  // A rotated cone needs its two leading members.
  std::vector<double> one = {-1.0};
  EXPECT_EQ(ZLMI_cone_project(ZLMI_CONE_ROTATED, &one), std::numeric_limits<double>::infinity());
}

// The distance reads the members' values by variable in the cone's order;
// containment is the distance within the tolerance, inclusive.
TEST(ConeProjection, DistanceAndContainmentOverTheMembers)
{
  // x_3 >= |(x_0, x_4)| at x = (3, -, -, 0, 4): the projection of (0, 3, 4)
  // is (2.5, 1.5, 2), at the distance sqrt(12.5).
  const ZLMI_cone quad = {ZLMI_CONE_QUADRATIC, {3, 0, 4}, {}};
  EXPECT_EQ(ZLMI_cone_getsize(quad), 3);
  EXPECT_EQ(ZLMI_cone_getmembers(quad), (std::vector<int32_t>{3, 0, 4}));
  EXPECT_TRUE(ZLMI_cone_getauxvars(quad).empty());
  const double x[5] = {3.0, 7.0, 7.0, 0.0, 4.0};
  double work[3] = {0, 0, 0};
  EXPECT_NEAR(ZLMI_cone_dist(quad, x, work), std::sqrt(12.5), 1e-12);
  EXPECT_FALSE(ZLMI_cone_contains(quad, x, 1e-6, work));
  EXPECT_TRUE(ZLMI_cone_contains(quad, x, 4.0, work));
  // (x_1, x_2, x_0) rotated: 2 * 7 * 7 >= 9, inside at distance 0.
  const ZLMI_cone rot = {ZLMI_CONE_ROTATED, {1, 2, 0}, {}};
  EXPECT_EQ(ZLMI_cone_dist(rot, x, work), 0.0);
  EXPECT_TRUE(ZLMI_cone_contains(rot, x, 0.0, work));
  // Just off the boundary of x_0 >= |x_1|: containment by the tolerance.
  const ZLMI_cone edge = {ZLMI_CONE_QUADRATIC, {0, 1}, {}};
  const double y[2] = {1.0, 1.0 + 2e-6};
  const double dist = ZLMI_cone_dist(edge, y, work);
  EXPECT_NEAR(dist, 1e-6 * M_SQRT2, 1e-12);
  EXPECT_FALSE(ZLMI_cone_contains(edge, y, 1e-6, work));
  EXPECT_TRUE(ZLMI_cone_contains(edge, y, 2e-6, work));
  // The largest distance over a list of cones.
  EXPECT_NEAR(ZLMI_cones_maxdist({quad, rot, edge}, x), std::sqrt(12.5), 1e-12);
  const ZLMI_cone other = {2, {0, 1, 2}, {}};
  EXPECT_EQ(ZLMI_cone_dist(other, x, work), std::numeric_limits<double>::infinity());
  EXPECT_FALSE(ZLMI_cone_contains(other, x, 1e30, work));
}

// Every execution gives its scratch back to the separator's store, on the
// way out with cuts, without cones and on a fault, and the cuts it hands
// over are those of the points it read.
TEST(ConeProjection, TheSeparatorGivesItsScratchBack)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, true, 0, ZLMI_NODESEL_AUTO);
  ZLMI_prob prob;
  prob.numvar = 6;
  prob.lb = {0, -5, -5, 0, 0, -5};
  prob.ub = {5, 5, 5, 5, 5, 5};
  prob.isint = {0, 0, 0, 0, 0, 0};
  prob.rowbeg = {0};
  ZLMI_separator *sep = ZLMI_separator_cone_create(s);
  ASSERT_NE(sep, nullptr);
  const std::vector<double> x = {0.0, 3.0, 4.0, 1.0, 0.0, 2.0};
  const auto run = [&](const std::vector<ZLMI_cone> &cones, int32_t *result) {
    ZLMI_sepdata d;
    d.prob = &prob;
    d.s = &s;
    d.lb = prob.lb.data();
    d.ub = prob.ub.data();
    d.x = x.data();
    d.cones = &cones;
    return ZLMI_separator_execute(sep, d, false, -1, 1, result);
  };
  int32_t result = -1;
  // Two violated cones of different sizes share the one scratch.
  const std::vector<ZLMI_cone> cones = {{ZLMI_CONE_QUADRATIC, {0, 1, 2}, {}},
                                        {ZLMI_CONE_ROTATED, {3, 4, 5}, {}}};
  ASSERT_EQ(run(cones, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
  EXPECT_EQ(ZLMI_bufferstore_inuse(&sep->store, false), 0);
  ASSERT_EQ(sep->candidates.size(), 2);
  for (ZLMI_cut *cut : sep->candidates.cuts) {
    EXPECT_EQ(cut->up, 0.0);
    EXPECT_GT(ZLMI_cut_activity(cut, x.data()), 1e-6);
  }
  // The first cut: the polar part (-2.5, 1.5, 2) of (0, 3, 4) over 2^2.
  const ZLMI_cut *first = sep->candidates.cuts[0];
  ASSERT_EQ(first->ind, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_DOUBLE_EQ(first->val[0], -2.5 / 4.0);
  EXPECT_DOUBLE_EQ(first->val[1], 1.5 / 4.0);
  EXPECT_DOUBLE_EQ(first->val[2], 2.0 / 4.0);
  sep->candidates.clear();
  ASSERT_EQ(run({}, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_NO_EXEC);
  EXPECT_EQ(run({{ZLMI_CONE_QUADRATIC, {0, 1, 2}, {}}, {3, {3, 4, 5}, {}}}, &result),
            ZLMI_RES_ERR_MIO_INTERNAL);
  EXPECT_EQ(ZLMI_bufferstore_inuse(&sep->store, false), 0);
  // The cut handed over before the fault stays with the separator.
  EXPECT_EQ(sep->candidates.size(), 1);
  sep->candidates.clear();
  ZLMI_separator_free(&sep);
}
