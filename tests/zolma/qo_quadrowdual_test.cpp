// Convex quadratic rows with linear parts, solved through the conic form:
// the interior point meets a quadratic row only through its cone, so its
// variables along the row's surface and the row's dual carry an error of the
// square root of the final complementarity. An optimal answer must satisfy
// the optimality conditions on the quadratic problem itself, as the shared
// checker judges them (quadratic rows included).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct QRow {
  std::vector<double> a;        // linear part, dense
  std::vector<int32_t> qi, qj;  // lower triangle of Q (row is a'x + x'Qx/2)
  std::vector<double> qv;
  int32_t bk;
  double bound;
};

struct Case {
  const char *name;
  int32_t sense;
  std::vector<double> c;
  std::vector<int32_t> bkx;
  std::vector<double> blx, bux;
  std::vector<QRow> rows;
  double optimum;
};

const double inf = INFINITY;

TEST(QoQuadRowDual, OptimalAnswersMeetTheOptimalityConditions)
{
  const std::vector<Case> cases = {
      // The unit disc centred at (0, 0.3).
      {"disc with a linear part",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {1.0, 1.0},
       {ZLM_BK_FR, ZLM_BK_FR},
       {-inf, -inf},
       {inf, inf},
       {{{0.0, -0.6}, {0, 1}, {0, 1}, {2.0, 2.0}, ZLM_BK_UP, 0.91}},
       0.3 - std::sqrt(2.0)},
      // The disc of radius sqrt(4.25) centred at (-0.5, -1), whose run ends
      // farther off than one correction step makes good.
      {"disc off the origin",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {1.0, 1.0},
       {ZLM_BK_FR, ZLM_BK_FR},
       {-inf, -inf},
       {inf, inf},
       {{{1.0, 2.0}, {0, 1}, {0, 1}, {2.0, 2.0}, ZLM_BK_UP, 3.0}},
       -1.5 - std::sqrt(8.5)},
      // A large disc centred at (-0.0005, -500) (the run without presolve stalls).
      {"large disc",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {1.0, 1.0},
       {ZLM_BK_FR, ZLM_BK_FR},
       {-inf, -inf},
       {inf, inf},
       {{{0.001, 1000.0}, {0, 1}, {0, 1}, {2.0, 2.0}, ZLM_BK_UP, 2.0}},
       -500.0005 - std::sqrt(2.0 * (2.0 + 0.0005 * 0.0005 + 500.0 * 500.0))},
      // 2 (x + 0.1)^2 + y^2 <= 1.02: the least x + y is -0.1 - sqrt(0.51 + 1.02).
      {"ellipse",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {1.0, 1.0},
       {ZLM_BK_FR, ZLM_BK_FR},
       {-inf, -inf},
       {inf, inf},
       {{{0.4, 0.0}, {0, 1}, {0, 1}, {4.0, 2.0}, ZLM_BK_UP, 1.0}},
       -0.1 - std::sqrt(1.53)},
      // Two unit discs centred at (+-0.5, 0): the highest point of their
      // intersection, (0, sqrt(0.75)), has both rows active.
      {"two discs, maximization",
       ZLM_OBJECTIVE_SENSE_MAXIMIZE,
       {0.0, 1.0},
       {ZLM_BK_FR, ZLM_BK_FR},
       {-inf, -inf},
       {inf, inf},
       {{{-1.0, 0.0}, {0, 1}, {0, 1}, {2.0, 2.0}, ZLM_BK_UP, 0.75},
        {{1.0, 0.0}, {0, 1}, {0, 1}, {2.0, 2.0}, ZLM_BK_UP, 0.75}},
       std::sqrt(0.75)},
      // The first disc with x <= 0.5 holding at the optimum (0.5, 0.3 + sqrt(0.75)).
      {"disc and a bound, maximization",
       ZLM_OBJECTIVE_SENSE_MAXIMIZE,
       {1.0, 1.0},
       {ZLM_BK_UP, ZLM_BK_FR},
       {-inf, -inf},
       {0.5, inf},
       {{{0.0, -0.6}, {0, 1}, {0, 1}, {2.0, 2.0}, ZLM_BK_UP, 0.91}},
       0.8 + std::sqrt(0.75)},
  };
  for (const Case &cs : cases)
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(std::string(cs.name) +
                   (presolve == ZLM_PRESOLVE_MODE_ON ? "" : ", no presolve"));
      const int32_t n = static_cast<int32_t>(cs.c.size());
      const int32_t m = static_cast<int32_t>(cs.rows.size());
      ZLMenv_t env = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
      ASSERT_EQ(ZLM_appendvars(task, n), ZLM_RES_OK);
      ASSERT_EQ(ZLM_appendcons(task, m), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putobjsense(task, cs.sense), ZLM_RES_OK);
      for (int32_t j = 0; j < n; ++j) {
        ASSERT_EQ(ZLM_putcj(task, j, cs.c[j]), ZLM_RES_OK);
        ASSERT_EQ(ZLM_putvarbound(task, j, cs.bkx[j], cs.blx[j], cs.bux[j]), ZLM_RES_OK);
      }
      for (int32_t i = 0; i < m; ++i) {
        const QRow &r = cs.rows[i];
        for (int32_t j = 0; j < n; ++j)
          if (r.a[j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, r.a[j]), ZLM_RES_OK);
        ASSERT_EQ(ZLM_putqconk(task, i, static_cast<int32_t>(r.qv.size()), r.qi.data(), r.qj.data(),
                               r.qv.data()),
                  ZLM_RES_OK);
        ASSERT_EQ(ZLM_putconbound(task, i, r.bk, r.bk == ZLM_BK_UP ? -inf : r.bound,
                                  r.bk == ZLM_BK_UP ? r.bound : inf),
                  ZLM_RES_OK);
      }
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(task);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      const zolmatest::Solution s = zolmatest::fetch(task, p);
      EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
        EXPECT_TRUE(p.qcon);
        const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-8);
        const zolmatest::Relative r = zolmatest::relative(p, c);
        EXPECT_NEAR(c.pobj, cs.optimum, 1e-7 * (1.0 + std::fabs(cs.optimum)));
        // Each row and bound within 1e-8 of its side, stationarity with the
        // rows' terms y_i Q_i x and the duals' signs within 1e-7 of the dual
        // scale, and the complementarity (the gap) within 1e-8.
        EXPECT_LE(c.pviolitem, 1e-8);
        EXPECT_LE(r.dual, 1e-7);
        EXPECT_LE(r.gap, 1e-8);
        for (int32_t i = 0; i < m; ++i) {
          SCOPED_TRACE("row " + std::to_string(i));
          EXPECT_LE(s.y[i], 1e-12);  // an upper side's dual
        }
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
}

}  // namespace
