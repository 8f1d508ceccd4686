// The lifting of large quadratic cones in the problem model: lifting
// variables made once per cone, one linking row per cone, the lifted
// problem holding the cone's points (the library's conic optimum) and
// cutting off points outside it, and the lifting variables following the
// cone when members go or the variables are reordered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "cmio/include/miocone.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "common/checker.h"
#include "mioload.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// minimize x0 + y0 + z0 with (x0, x1..x4) quadratic, (y0, y1, y2, y3)
// rotated quadratic and (z0, z1, z2) quadratic, the tails fixed by their
// bounds: x tail (2, 1, 1, 2), y1 = 1 and (y2, y3) = (1, 2), z tail (3, 4).
class ConeLift : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::vector<double> c = {1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};
    const std::vector<double> lb = {-inf, 2, 1, 1, 2, 0, 1, 1, 2, -inf, 3, 4};
    const std::vector<double> ub = {inf, 2, 1, 1, 2, inf, 1, 1, 2, inf, 3, 4};
    mioload::putvariables(task, ZLM_OBJECTIVE_SENSE_MINIMIZE, c, lb, ub,
                          std::vector<bool>(c.size(), false));
    const int32_t x[5] = {0, 1, 2, 3, 4}, y[4] = {5, 6, 7, 8}, z[3] = {9, 10, 11};
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 5, x), 0);
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_RQUAD, 0.0, 4, y), 0);
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, z), 0);
    ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_prob_getnumcones(prob), 3);
  }
  void TearDown() override
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // The point with each lifting variable at x_k^2 / (2 x_0) of its cone's
  // head x_0 (the first member of either type).
  std::vector<double> lifted(const ZLMI_prob &p, std::vector<double> x) const
  {
    x.resize(static_cast<size_t>(p.numvar), 0.0);
    for (const ZLMI_probcone &cone : p.cones) {
      const int32_t s = ZLMI_cone_firstlifted(cone);
      for (size_t k = 0; k < cone.aux.size(); ++k) {
        const double xk = x[cone.members[k + s]], head = x[cone.members[0]];
        x[cone.aux[k]] = xk * xk / (2.0 * head);
      }
    }
    return x;
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ZLMI_prob prob;
};

TEST_F(ConeLift, LinkingRowsHoldTheConesPointsAndCutOffOthers)
{
  // The cones' optimum from the library, judged by the checker.
  ASSERT_EQ(ZLM_optimize(task), 0);
  const zolmatest::Problem data = zolmatest::gather(task);
  const zolmatest::Solution sol = zolmatest::fetch(task, data, ZLM_SOL_ITR);
  const zolmatest::Check judged = zolmatest::check(data, sol, 1.0, 1e-7);
  ASSERT_LE(judged.pviol, 1e-7);
  ASSERT_TRUE(judged.pcone);
  EXPECT_NEAR(sol.xx[0], std::sqrt(10.0), 1e-6);
  EXPECT_NEAR(sol.xx[5], 2.5, 1e-6);

  const int32_t n = prob.numvar, m = prob.numcon;
  ASSERT_EQ(ZLMI_prob_addconeliftrows(&prob), ZLMI_RES_OK);
  // Four lifting variables for the quadratic cone of five, two for the
  // rotated one of four, none for the cone of three; one row each.
  ASSERT_EQ(prob.numvar, n + 6);
  ASSERT_EQ(prob.numcon, m + 2);
  EXPECT_EQ(ZLMI_cone_getauxvars(prob.cones[0]), (std::vector<int32_t>{n, n + 1, n + 2, n + 3}));
  EXPECT_EQ(ZLMI_cone_getauxvars(prob.cones[1]), (std::vector<int32_t>{n + 4, n + 5}));
  EXPECT_TRUE(ZLMI_cone_getauxvars(prob.cones[2]).empty());
  for (int32_t j = n; j < prob.numvar; ++j) {
    EXPECT_EQ(prob.lb[j], 0.0);
    EXPECT_EQ(prob.ub[j], inf);
    EXPECT_EQ(prob.c[j], 0.0);
    EXPECT_FALSE(ZLMI_var_isinteger(prob, j));
    EXPECT_TRUE(ZLMI_var_hascone(prob, j));
  }
  std::vector<double> quad(static_cast<size_t>(prob.numvar), 0.0), rot(quad);
  ZLMI_con_scatter(prob, m, quad.data());
  ZLMI_con_scatter(prob, m + 1, rot.data());
  EXPECT_EQ(quad[0], -0.5);
  EXPECT_EQ(rot[6], -1.0);
  for (int32_t j = n; j < n + 4; ++j) EXPECT_EQ(quad[j], 1.0);
  for (int32_t j = n + 4; j < n + 6; ++j) EXPECT_EQ(rot[j], 1.0);
  EXPECT_EQ(ZLMI_con_getub(prob, m), 0.0);
  EXPECT_FALSE(ZLMI_con_haslb(prob, m));
  // The columns are those the rows give.
  ZLMI_prob fresh = prob;
  ZLMI_prob_buildcolumns(&fresh);
  EXPECT_EQ(fresh.colind, prob.colind);
  EXPECT_EQ(fresh.colbeg, prob.colbeg);

  // The optimum, lifted, meets both rows; with the heads lowered by 5% it
  // misses them.
  const std::vector<double> at = lifted(prob, sol.xx);
  for (int32_t i = m; i < m + 2; ++i)
    EXPECT_TRUE(ZLMI_con_isfeasact(prob, i, ZLMI_con_dot(prob, i, at.data()), 1e-6)) << i;
  std::vector<double> low = sol.xx;
  low[0] *= 0.95;
  low[5] *= 0.95;
  const std::vector<double> below = lifted(prob, low);
  for (int32_t i = m; i < m + 2; ++i)
    EXPECT_FALSE(ZLMI_con_isfeasact(prob, i, ZLMI_con_dot(prob, i, below.data()), 1e-6)) << i;

  // Lifting variables are made once.
  EXPECT_EQ(ZLMI_cone_addauxvars(&prob, 0), 0);
  EXPECT_EQ(prob.numvar, n + 6);

  // The lifted cones cloned into a problem of the same variables without
  // cones: members and lifting variables at the same positions, marked
  // conic; a problem of fewer variables refuses them.
  ZLMI_prob target = prob;
  target.cones.clear();
  target.incone.clear();
  target.conic = false;
  for (const ZLMI_probcone &cone : prob.cones) {
    const int32_t at = ZLMI_cone_clone(cone, &target);
    ASSERT_EQ(at, ZLMI_prob_getnumcones(target) - 1);
    EXPECT_EQ(target.cones.back().type, cone.type);
    EXPECT_EQ(target.cones.back().members, cone.members);
    EXPECT_EQ(target.cones.back().aux, cone.aux);
  }
  EXPECT_TRUE(target.conic);
  EXPECT_EQ(target.incone, prob.incone);
  ZLMI_prob small = mioload::makeprob({}, {}, {}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0});
  EXPECT_EQ(ZLMI_cone_clone(prob.cones[0], &small), -ZLMI_RES_ERR_MIO_INTERNAL);
  EXPECT_EQ(ZLMI_prob_getnumcones(small), 0);
  EXPECT_TRUE(small.incone.empty());
}

TEST_F(ConeLift, LiftingVariablesFollowTheirCone)
{
  ASSERT_EQ(ZLMI_prob_addconeliftrows(&prob), ZLMI_RES_OK);
  const int32_t n = prob.numvar;
  // Reversing the variables moves members and lifting variables alike.
  std::vector<int32_t> perm(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) perm[k] = n - 1 - k;
  ZLMI_prob reversed = prob;
  ZLMI_prob_permutevars(&reversed, perm.data());
  for (size_t c = 0; c < prob.cones.size(); ++c) {
    for (size_t k = 0; k < prob.cones[c].aux.size(); ++k)
      EXPECT_EQ(reversed.cones[c].aux[k], n - 1 - prob.cones[c].aux[k]);
    for (size_t k = 0; k < prob.cones[c].members.size(); ++k)
      EXPECT_EQ(reversed.cones[c].members[k], n - 1 - prob.cones[c].members[k]);
  }
  // Removing a member: the last member and its lifting variable take the
  // place of the removed one and its own; a head member keeps them.
  const struct {
    int32_t cone, k;
    std::vector<int32_t> members, aux;
  } cases[] = {
      {0, 2, {0, 1, 4, 3}, {12, 15, 14}},
      {1, 2, {5, 6, 8}, {17}},
      {1, 0, {8, 6, 7}, {16, 17}},
  };
  for (const auto &c : cases) {
    ZLMI_probcone cone = prob.cones[static_cast<size_t>(c.cone)];
    ZLMI_cone_removevar(&cone, c.k);
    EXPECT_EQ(cone.members, c.members) << c.cone << " " << c.k;
    EXPECT_EQ(cone.aux, c.aux) << c.cone << " " << c.k;
  }
}

}  // namespace
