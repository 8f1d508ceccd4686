// Improving rays of the linear relaxation on the simplex engine: a ray is
// an answer only when the rows, with their sides, and the objective bear it
// out; any other ray leaves the relaxation to be solved again, and neither
// the relaxation nor the search calls a bounded problem unbounded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/simopt.h"
#include "common/checker.h"
#include "cpub/sysenv.h"
#include "mioload.h"
#include "simng/simtask.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// The optimizer's problem of dense rows with the objective c (minimized).
ZLMI_prob lpprob(const std::vector<double> &c, const std::vector<std::vector<double>> &rows,
                 const std::vector<double> &rlo, const std::vector<double> &rup,
                 const std::vector<double> &lb, const std::vector<double> &ub)
{
  ZLMI_prob p = mioload::makeprob(rows, rlo, rup, lb, ub, std::vector<char>(lb.size(), 0));
  p.c = c;
  return p;
}

class SimRay : public ::testing::Test {
protected:
  void SetUp() override
  {
    sys = sysenv_createdefault(0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(sys, nullptr);
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  }
  void TearDown() override
  {
    ZLMI_simopt_destroy(&so);
    sysenv_destroy(&sys);
  }

  sysenvt *sys = nullptr;
  ZLMI_settings settings;
  ZLMI_simopt so;
};

// The verdict on a given ray, with and without a cut row: rows that hold
// the ray to a finite move (an equation it meets through an entry of
// 1e-11 beside one of 1e6, a side it moves towards, a cut) refuse it.
TEST_F(SimRay, RowsAndTheirSidesJudgeTheRay)
{
  const struct {
    const char *what;
    std::vector<double> row;
    double rlo, rup;
    bool cut;  // with the cut row x1 <= 5
    bool ok;
  } cases[] = {
      {"a free column's ray", {1.0, -1.0}, -inf, 2.0, false, true},
      {"only entry 1e-11, in an equation", {1e6, 1e-11}, 5.0, 5.0, false, false},
      {"the same entry on a free side", {1e6, 1e-11}, 5.0, inf, false, true},
      {"a row raised against its upper side", {-1.0, 1.0}, -inf, 2.0, false, false},
      {"a cut row holds the ray", {1.0, -1.0}, -inf, 2.0, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const ZLMI_prob p = lpprob({0.0, -1.0}, {c.row}, {c.rlo}, {c.rup}, {-1.0, 0.0}, {1.0, inf});
    ZLMI_simopt_destroy(&so);
    so = ZLMI_simopt{};
    ZLMI_simopt_init(&so, sys, p, settings);
    if (c.cut) {
      const int32_t ind[1] = {1};
      const double val[1] = {1.0};
      ASSERT_TRUE(ZLMI_simopt_addcut(&so, 1, ind, val, -inf, 5.0));
    }
    ZLMI_simopt_solve(&so, -1.0);
    ASSERT_TRUE(so.built);
    // The ray e_x1, whatever the engine made of the problem.
    so.solsta = SIM_SOLSTA_DUAL_INFEAS_CER;
    so.x.assign(so.c.size(), 0.0);
    so.x[1] = 1.0;
    EXPECT_EQ(ZLMI_simopt_rayok(&so, 1e-9), c.ok);
    so.solsta = SIM_SOLSTA_OPTIMAL;
    EXPECT_FALSE(ZLMI_simopt_rayok(&so, 1e-9));
  }
}

// A hot start that leaves the fixed column x0 out of the engine reads the
// ray back with x0 unmoved: at its value 2 it would have raised the
// objective 3 x0 - x1 along the ray.
TEST_F(SimRay, FixedColumnLeftOutIsNoPartOfTheRay)
{
  const ZLMI_prob p = lpprob({3.0, -1.0}, {{1.0, -1.0}}, {-inf}, {2.0}, {2.0, 0.0}, {2.0, 10.0});
  ZLMI_simopt_init(&so, sys, p, settings);
  ZLMI_simopt_solve(&so, -1.0);
  ASSERT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL);
  const double lb[2] = {2.0, 0.0}, ub[2] = {2.0, inf};
  ZLMI_simopt_setbounds(&so, lb, ub);
  so.elim_fixed = 1;
  so.hotstart_basis = true;
  ZLMI_simopt_solve(&so, -1.0);
  ASSERT_EQ(so.solsta, SIM_SOLSTA_DUAL_INFEAS_CER);
  ASSERT_FALSE(so.fixed.empty());
  EXPECT_EQ(so.x[0], 0.0);
  EXPECT_GT(so.x[1], 0.0);
  EXPECT_TRUE(ZLMI_simopt_rayok(&so, 1e-9));
}

using RelaxRay = mioload::TaskFixture;

// ray_tinyentry: min -5 x1 over -1e6 x0 + 1e-11 x1 = 19458133.6331754,
// x0 in {-20, -19}, x1 >= 0, whose optimum is -2.290668165877e17 at
// x0 = -19 (x1 = 4.58e16). The engine's ray e_x1 leaves the equation
// 1e-11 per unit, which its own test takes for rounding beside the entry
// 1e6: the root was called unbounded and the problem infeasible or
// unbounded. The relaxation refuses the ray and solves again.
TEST_F(RelaxRay, TinyEntryInAnEquationIsNoRay)
{
  constexpr double optimum = -2.290668165877e17;
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/ray_tinyentry.ptf";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  {
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
    const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    ZLMI_relax *relax = nullptr;
    ASSERT_EQ(ZLMI_relax_create(task, prob, s, &relax), ZLMI_RES_OK);
    // The root cold, then hot from its basis (unscaled), and the leaf
    // x0 = -19 hot; then the same on the child task.
    std::vector<double> lb(prob.lb), ub(prob.ub);
    for (const int32_t mode : {ZLMI_RELAXMODE_SIMPLEX, ZLMI_RELAXMODE_CHILD}) {
      ASSERT_EQ(ZLMI_relax_setmode(relax, mode), ZLMI_RES_OK);
      for (const double x0lb : {-20.0, -20.0, -19.0}) {
        SCOPED_TRACE(x0lb);
        lb[0] = x0lb;
        ZLMI_relaxsol sol;
        EXPECT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
        EXPECT_NE(sol.status, ZLMI_RELAX_UNBOUNDED) << mode;
        if (sol.status == ZLMI_RELAX_OPTIMAL)
          EXPECT_LE(sol.bound, optimum + 1e-6 * std::fabs(optimum)) << mode;
      }
    }
    ZLMI_relax_free(&relax);
  }
  const zolmatest::Problem problem = zolmatest::gather(task);
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
    SCOPED_TRACE(presolve);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    int32_t prosta = 0, solsta = 0;
    ASSERT_EQ(ZLM_getprosta(task, ZLM_SOL_ITG, &prosta), 0);
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
    EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_FEAS);
    ASSERT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const zolmatest::Check c =
        zolmatest::check(problem, zolmatest::fetch(task, problem, ZLM_SOL_ITG), 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6);
    EXPECT_LE(c.intviol, 1e-9);
    EXPECT_NEAR(c.pobj, optimum, 1e-4 * std::fabs(optimum));
  }
}

// A relaxation that is unbounded (maximize x0 + x1 over x0 + x1 >= 2, x1 <= 3
// x0, x0 >= 0 integer, x1 free) is so on the simplex engine and on the
// child task, at the root and with x0 >= 2.
TEST_F(RelaxRay, RayOfAnUnboundedRelaxationIsTakenOnBothEngines)
{
  mioload::Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  m.addvar(1.0, 0.0, inf, true);
  m.addvar(1.0, -inf, inf, false);
  m.addrow({1.0, 1.0}, 2.0, inf);
  m.addrow({-3.0, 1.0}, -inf, 0.0);
  mioload::load(task, m);
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_relax *relax = nullptr;
  ASSERT_EQ(ZLMI_relax_create(task, prob, s, &relax), ZLMI_RES_OK);
  for (const int32_t mode : {ZLMI_RELAXMODE_SIMPLEX, ZLMI_RELAXMODE_CHILD}) {
    ASSERT_EQ(ZLMI_relax_setmode(relax, mode), ZLMI_RES_OK);
    for (const double x0lb : {0.0, 2.0}) {
      std::vector<double> lb(prob.lb), ub(prob.ub);
      lb[0] = x0lb;
      ZLMI_relaxsol sol;
      EXPECT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
      EXPECT_EQ(sol.status, ZLMI_RELAX_UNBOUNDED) << mode << " " << x0lb;
    }
  }
  ZLMI_relax_free(&relax);
}

}  // namespace
