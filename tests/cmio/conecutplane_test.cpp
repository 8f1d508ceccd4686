// The conic separator's supporting planes hold on the cone: cuts made at
// points just outside a quadratic or rotated cone, from points of size 1
// to points of size 1e9 at a distance of 1e-5, judged at points of the
// cone near the origin and on the cone's far side.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "cmio/include/cut.h"
#include "cmio/include/miomem.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/separator.h"

namespace {

// (a + b, a - b) / sqrt(2): the map between the quadratic cone's frame and
// the rotated cone's, its own inverse.
void rotate(std::vector<double> *p)
{
  const double a = (*p)[0], b = (*p)[1];
  (*p)[0] = (a + b) * M_SQRT1_2;
  (*p)[1] = (a - b) * M_SQRT1_2;
}

// A point (|y| + gap, y) of the quadratic cone's frame with |y| = size, in
// the frame of the given cone type.
std::vector<double> frompoint(int32_t type, std::vector<double> y, double size, double gap)
{
  double sq = 0.0;
  for (double v : y) sq += v * v;
  const double scale = size / std::sqrt(sq);
  std::vector<double> p(1, size + gap);
  for (double v : y) p.push_back(v * scale);
  if (type == ZLMI_CONE_ROTATED) rotate(&p);
  return p;
}

TEST(ConeCutPlane, HoldsOnTheConeAtEveryScale)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, true, 0, ZLMI_NODESEL_AUTO);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int32_t type : {ZLMI_CONE_QUADRATIC, ZLMI_CONE_ROTATED})
    for (int32_t n : {3, 4})
      for (double size : {1.0, 1e4, 1e9}) {
        SCOPED_TRACE(testing::Message()
                     << "type " << type << ", " << n << " members, size " << size);
        ZLMI_prob prob;
        prob.numvar = n;
        prob.lb.assign(n, -1e30);
        prob.ub.assign(n, 1e30);
        prob.isint.assign(n, 0);
        prob.rowbeg = {0};
        std::vector<int32_t> members(n);
        for (int32_t k = 0; k < n; ++k) members[k] = k;
        const std::vector<ZLMI_cone> cones = {{type, members, {}}};
        int32_t cuts = 0;
        for (int32_t trial = 0; trial < 50; ++trial) {
          std::vector<double> y(n - 1);
          for (double &v : y) v = u(rng);
          // 1e-5 outside the cone, beyond the separator's tolerance of 1e-6.
          const std::vector<double> x = frompoint(type, y, size, -1e-5 * std::sqrt(2.0));
          ZLMI_separator *sep = ZLMI_separator_cone_create(s);
          ASSERT_NE(sep, nullptr);
          ZLMI_sepdata d;
          d.prob = &prob;
          d.s = &s;
          d.lb = prob.lb.data();
          d.ub = prob.ub.data();
          d.x = x.data();
          d.cones = &cones;
          int32_t result = -1;
          ASSERT_EQ(ZLMI_separator_execute(sep, d, false, -1, 1, &result), 0);
          for (const ZLMI_cut *cut : sep->candidates.cuts) {
            ++cuts;
            EXPECT_GT(ZLMI_cut_activity(cut, x.data()), 0.0);
            // Points of the cone near the origin, on the boundary, and the
            // same directions far out.
            for (int32_t probe = 0; probe < 20; ++probe) {
              std::vector<double> z(n - 1);
              for (double &v : z) v = u(rng);
              for (double far : {1.0, size}) {
                const std::vector<double> q = frompoint(type, z, far, 0.0);
                double norm = 0.0;
                for (size_t k = 0; k < cut->val.size(); ++k) norm += std::fabs(cut->val[k]);
                EXPECT_LE(ZLMI_cut_activity(cut, q.data()), 1e-12 * norm * far)
                    << "the plane of trial " << trial << " cuts into the cone";
              }
            }
          }
          ZLMI_separator_free(&sep);
        }
        EXPECT_GT(cuts, 40);  // most trial points are cut off
      }
}

}  // namespace
