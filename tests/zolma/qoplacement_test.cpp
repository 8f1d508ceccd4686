// Free variables of an objective that is a multiple of their squared norm,
// placed in the objective's cone by the quadratic driver: which terms
// qualify, the columns scaled to the cone's members, the way back to the
// task's variables, and the convex regression (a problem with very large
// duals) solved without presolve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/checker.h"
#include "convexregression.h"
#include "prslv/afcoco.h"
#include "task_fixture.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/zolmasol.h"

namespace {

class QoPlacementTest : public TaskTest {
protected:
  // minimize 1/2 sum q_j x_j^2 + x_0 subject to x_0 + 2 x_1 >= 1, each x_j
  // with bound key bk[j] (bounds [-5, 5] when not free).
  void task2(const std::vector<double> &q, const std::vector<int32_t> &bk)
  {
    const int32_t n = static_cast<int32_t>(q.size());
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    std::vector<int32_t> qi;
    std::vector<double> qv;
    for (int32_t j = 0; j < n; ++j) {
      ASSERT_EQ(ZLM_putvarbound(task, j, bk[j], -5.0, 5.0), 0);
      if (q[j] != 0.0) {
        qi.push_back(j);
        qv.push_back(q[j]);
      }
    }
    ASSERT_EQ(ZLM_putqobj(task, static_cast<int32_t>(qi.size()), qi.data(), qi.data(), qv.data()),
              0);
    ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    const int32_t sub[] = {0, 1};
    const double val[] = {1.0, 2.0};
    ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, val), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 1.0, 1e30), 0);
  }
  static double entry(const qoconict &p, int32_t row, int32_t col)
  {
    for (int64_t e = p.ptrb[col]; e < p.ptre[col]; ++e)
      if (p.sub[e] == row) return p.val[e];
    return 0.0;
  }
};

TEST_F(QoPlacementTest, FreeVariablesOfANormObjectiveSitInItsCone)
{
  task2({4.0, 4.0}, {ZLM_BK_FR, ZLM_BK_FR});
  qoconict p;
  ASSERT_EQ(zolmaqo_buildconic(task, 1, 0, 1, &p, 1), 0);
  EXPECT_EQ(p.numcon, 1);  // no rows y = F x
  EXPECT_EQ(p.numvar, 4);  // x1, x2, u, t
  ASSERT_EQ(p.cones->count, 1);
  EXPECT_EQ(p.cones->type[0], static_cast<uint32_t>(AFCOCO_TYPE_RQUAD));
  ASSERT_EQ(p.cones->dim[0], 4);
  const int64_t *mem = p.cones->members + p.cones->offset[0];
  EXPECT_EQ(std::vector<int64_t>(mem, mem + 4), (std::vector<int64_t>{2, 3, 0, 1}));
  // The factor of 4 x^2 / 2 is 2 x: the columns hold 2 x_j.
  ASSERT_EQ(p.colscale.size(), 2u);
  EXPECT_EQ(p.colscale[0], 2.0);
  EXPECT_EQ(p.colscale[1], 2.0);
  EXPECT_EQ(entry(p, 0, 0), 0.5);
  EXPECT_EQ(entry(p, 0, 1), 1.0);
  EXPECT_EQ(p.c, (std::vector<double>{0.5, 0.0, 0.0, 1.0}));
  EXPECT_EQ(p.bkx[2], ZLM_BK_FX);
  EXPECT_EQ(p.blx[2], 1.0);
  zolmaqo_freeconic(&p);
  // Without the request (the conic task of the mixed-integer optimizer) the
  // rows y = F x stay.
  ASSERT_EQ(zolmaqo_buildconic(task, 1, 0, 1, &p), 0);
  EXPECT_EQ(p.numcon, 3);
  EXPECT_TRUE(p.colscale.empty());
  zolmaqo_freeconic(&p);
}

TEST_F(QoPlacementTest, OtherTermsKeepTheirRows)
{
  struct Case {
    const char *what;
    std::vector<double> q;
    std::vector<int32_t> bk;
  };
  const Case cases[] = {
      {"unequal diagonal", {1.0, 2.0}, {ZLM_BK_FR, ZLM_BK_FR}},
      {"a bounded variable", {1.0, 1.0}, {ZLM_BK_FR, ZLM_BK_RA}},
  };
  for (const Case &c : cases) {
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    task2(c.q, c.bk);
    qoconict p;
    ASSERT_EQ(zolmaqo_buildconic(task, 1, 0, 1, &p, 1), 0) << c.what;
    EXPECT_EQ(p.numcon, 3) << c.what;
    EXPECT_TRUE(p.colscale.empty()) << c.what;
    zolmaqo_freeconic(&p);
  }
  // A variable also in a constraint's quadratic term, and an off-diagonal
  // objective entry.
  ZLM_deletetask(&task);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  task2({1.0, 1.0}, {ZLM_BK_FR, ZLM_BK_FR});
  const int32_t qi[] = {1};
  const double qv[] = {-1.0};  // concave under the lower bound
  ASSERT_EQ(ZLM_putqconk(task, 0, 1, qi, qi, qv), 0);
  qoconict p;
  ASSERT_EQ(zolmaqo_buildconic(task, 1, 0, 1, &p, 1), 0);
  EXPECT_TRUE(p.colscale.empty());
  EXPECT_EQ(p.numcon, 4);
  zolmaqo_freeconic(&p);
  ZLM_deletetask(&task);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  task2({1.0, 1.0}, {ZLM_BK_FR, ZLM_BK_FR});
  ASSERT_EQ(ZLM_putqobjij(task, 1, 0, 0.5), 0);
  ASSERT_EQ(zolmaqo_buildconic(task, 1, 0, 1, &p, 1), 0);
  EXPECT_TRUE(p.colscale.empty());
  zolmaqo_freeconic(&p);
}

TEST_F(QoPlacementTest, ScaledColumnsMapBackToTheTaskVariables)
{
  // minimize 2 x0^2 + 2 x1^2 + x0 subject to x0 + 2 x1 >= 1: x = (0, 0.5)
  // with the dual 1 (4 x0 + 1 = y, 4 x1 = 2 y).
  task2({4.0, 4.0}, {ZLM_BK_FR, ZLM_BK_FR});
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-7);
  EXPECT_LE(c.pviol, 1e-7);
  EXPECT_LE(c.dviol, 1e-6);
  EXPECT_NEAR(c.pobj, 0.5, 1e-7);
  EXPECT_NEAR(c.dobj, 0.5, 1e-7);
  EXPECT_NEAR(s.xx[0], 0.0, 1e-6);
  EXPECT_NEAR(s.xx[1], 0.5, 1e-6);
  EXPECT_NEAR(s.y[0], 1.0, 1e-6);
}

// Convex regression, minimize 1/2 |x - d|^2 over free x with nonnegative
// second differences (LISWET1's form): its duals grow with the square of the
// length. Kept out of the objective's cone by rows y = x, the free variables
// were gathered by the conic front end into a cone of their own, and
// without presolve the run stalled far from the optimum (LISWET1: 25.01
// against 36.12). Placed in the objective's cone the run reaches the optimum
// that presolve's form reaches.
TEST_F(QoPlacementTest, ConvexRegressionWithoutPresolve)
{
  const int32_t n = 4000;
  ASSERT_NO_FATAL_FAILURE(zolmatest::convexregression(task, n));
  const zolmatest::Problem p = zolmatest::gather(task);
  double objective[2] = {0.0, 0.0};
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    int32_t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK) << presolve;
    const zolmatest::Solution s = zolmatest::fetch(task, p);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << presolve;
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-8) << presolve;
    EXPECT_LE(std::fabs(c.pobj - c.dobj), 1e-6 * (1.0 + std::fabs(c.pobj))) << presolve;
    objective[presolve == ZLM_PRESOLVE_MODE_OFF ? 1 : 0] = c.pobj;
  }
  EXPECT_NEAR(objective[1], objective[0], 1e-6 * (1.0 + std::fabs(objective[0])));
}

}  // namespace
