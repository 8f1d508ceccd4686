// Convex quadratic rows solved through the conic form, in the primal and the
// conic dual form, small and large: an optimal answer must meet the
// optimality conditions of the quadratic problem itself (its rows' terms
// y_i Q_i x included, with or without a quadratic objective), as the shared
// checker judges them on the task's own data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double inf = INFINITY;

struct Triplets {
  std::vector<int32_t> i, j;  // lower triangle
  std::vector<double> v;
};

// The checker's verdict on the task's interior solution, quadratic rows
// included, with the residuals relative to the data's size.
struct Judged {
  zolmatest::Check check;
  zolmatest::Relative rel;
  std::vector<double> y;  // the rows' duals in the minimization form
};

Judged judge(ZLMtask_t task, double tol)
{
  const zolmatest::Problem p = zolmatest::gather(task);
  EXPECT_TRUE(p.qcon);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  Judged j;
  j.check = zolmatest::check(p, s, 1.0, tol);
  j.rel = zolmatest::relative(p, j.check);
  j.y = s.y;
  return j;
}

// The answer is optimal and meets the optimality conditions of the quadratic
// problem itself: every row and bound within tol of its side, stationarity
// with the rows' terms y_i Q_i x and the duals' signs within tol of the dual
// scale, and the gap (the complementarity) within tol.
void expectoptimal(ZLMtask_t task, double tol)
{
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
  int32_t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), ZLM_RES_OK);
  ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  const Judged j = judge(task, tol);
  EXPECT_LE(j.check.pviolitem, tol);
  EXPECT_LE(j.rel.primal, tol);
  EXPECT_LE(j.rel.dual, tol);
  EXPECT_LE(j.rel.gap, tol);
}

struct Row {
  std::vector<double> a;  // linear part, dense
  Triplets q;             // empty: a linear row
  int32_t bk;
  double bl, bu;
};

struct Case {
  const char *name;
  int32_t sense;
  std::vector<double> c;
  Triplets q0;
  std::vector<int32_t> bkx;
  std::vector<double> blx, bux;
  std::vector<Row> rows;
  double optimum;  // NaN: judged by the conditions alone
};

const double none = std::numeric_limits<double>::quiet_NaN();

TEST(QoQuadRowNewton, SmallProblemsMeetTheOptimalityConditionsInBothForms)
{
  const Triplets disc{{0, 1}, {0, 1}, {2.0, 2.0}};  // x^2 + y^2
  const std::vector<Case> cases = {
      // The unit disc centred at (0, 0.3): the conic dual's answer ended
      // unknown, its variables off along the circle.
      {"disc with a linear part",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {1.0, 1.0},
       {},
       {ZLM_BK_FR, ZLM_BK_FR},
       {-inf, -inf},
       {inf, inf},
       {{{0.0, -0.6}, disc, ZLM_BK_UP, -inf, 0.91}},
       0.3 - std::sqrt(2.0)},
      // The same disc as a lower bound on its negation, maximized.
      {"disc as a lower bound, maximization",
       ZLM_OBJECTIVE_SENSE_MAXIMIZE,
       {1.0, 1.0},
       {},
       {ZLM_BK_FR, ZLM_BK_FR},
       {-inf, -inf},
       {inf, inf},
       {{{0.0, 0.6}, {{0, 1}, {0, 1}, {-2.0, -2.0}}, ZLM_BK_LO, -0.91, inf}},
       0.3 + std::sqrt(2.0)},
      // (x - 2)^2 + (y - 1)^2 - 5 over the unit disc: the point of the disc
      // nearest to (2, 1), with both the objective's and the row's Q.
      {"quadratic objective in a disc",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {-4.0, -2.0},
       {{0, 1}, {0, 1}, {2.0, 2.0}},
       {ZLM_BK_FR, ZLM_BK_FR},
       {-inf, -inf},
       {inf, inf},
       {{{0.0, 0.0}, disc, ZLM_BK_UP, -inf, 1.0}},
       (std::sqrt(5.0) - 1.0) * (std::sqrt(5.0) - 1.0) - 5.0},
      // A coupled objective in an ellipse with a linear row that holds and
      // a bound.
      {"coupled objective, ellipse, a linear row",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {-3.0, 1.0},
       {{0, 1, 1}, {0, 0, 1}, {2.0, 1.0, 2.0}},
       {ZLM_BK_FR, ZLM_BK_LO},
       {-inf, -1.0},
       {inf, inf},
       {{{0.2, 0.0}, {{0, 1}, {0, 1}, {4.0, 2.0}}, ZLM_BK_UP, -inf, 1.0},
        {{1.0, 2.0}, {}, ZLM_BK_LO, 1.0, inf}},
       none},
      // Three variables on a ball with an equality row and a quadratic
      // objective that wants them outside it.
      {"ball with an equality row",
       ZLM_OBJECTIVE_SENSE_MINIMIZE,
       {-2.0, -4.0, 1.0},
       {{0, 1, 2, 2}, {0, 1, 2, 0}, {1.0, 1.0, 2.0, 0.5}},
       {ZLM_BK_FR, ZLM_BK_RA, ZLM_BK_FR},
       {-inf, -1.0, -inf},
       {inf, 1.0, inf},
       {{{0.0, 0.0, 0.0}, {{0, 1, 2}, {0, 1, 2}, {2.0, 2.0, 2.0}}, ZLM_BK_UP, -inf, 1.5},
        {{1.0, 1.0, 1.0}, {}, ZLM_BK_FX, 1.0, 1.0}},
       none},
      // Two discs whose intersection's highest point has both rows active,
      // with a small quadratic objective.
      {"two discs, quadratic objective",
       ZLM_OBJECTIVE_SENSE_MAXIMIZE,
       {0.0, 1.0},
       {{0}, {0}, {-0.1}},
       {ZLM_BK_FR, ZLM_BK_FR},
       {-inf, -inf},
       {inf, inf},
       {{{-1.0, 0.0}, disc, ZLM_BK_UP, -inf, 0.75}, {{1.0, 0.0}, disc, ZLM_BK_UP, -inf, 0.75}},
       std::sqrt(0.75)},
  };
  for (const Case &cs : cases)
    for (const int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(std::string(cs.name) + (form == ZLM_SOLVE_DUAL ? ", dual form" : "") +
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
        if (!cs.q0.v.empty())
          ASSERT_EQ(ZLM_putqobj(task, static_cast<int32_t>(cs.q0.v.size()), cs.q0.i.data(),
                                cs.q0.j.data(), cs.q0.v.data()),
                    ZLM_RES_OK);
        for (int32_t i = 0; i < m; ++i) {
          const Row &r = cs.rows[i];
          for (int32_t j = 0; j < n; ++j)
            if (r.a[j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, r.a[j]), ZLM_RES_OK);
          if (!r.q.v.empty())
            ASSERT_EQ(ZLM_putqconk(task, i, static_cast<int32_t>(r.q.v.size()), r.q.i.data(),
                                   r.q.j.data(), r.q.v.data()),
                      ZLM_RES_OK);
          ASSERT_EQ(ZLM_putconbound(task, i, r.bk, r.bl, r.bu), ZLM_RES_OK);
        }
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), ZLM_RES_OK);
        expectoptimal(task, 1e-7);
        if (!std::isnan(cs.optimum))
          EXPECT_NEAR(judge(task, 1e-7).check.pobj, cs.optimum,
                      1e-7 * (1.0 + std::fabs(cs.optimum)));
        ZLM_deletetask(&task);
        ZLM_deleteenv(&env);
      }
}

// Public QPs in a ball |x - x1|^2 <= (0.9 |x* - x1|)^2, with x* the QP's
// optimum and x1 the interior point's answer without an objective (a point
// well inside the feasible set): the ball holds x1, cuts x* off and holds
// at the optimum. Problems with more than 600 variables that move take the
// correction steps as well.
TEST(QoQuadRowNewton, PublicProblemsInABallMeetTheOptimalityConditions)
{
  for (const char *file : {"CVXQP1_S.QPS.gz", "CVXQP2_M.QPS.gz", "CONT-050.QPS.gz"})
    for (const int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
      SCOPED_TRACE(std::string(file) + (form == ZLM_SOLVE_DUAL ? ", dual form" : ""));
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + file;
      ZLMenv_t env = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
      ZLMtask_t task = nullptr, centre = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), ZLM_RES_OK);
      ASSERT_EQ(ZLM_clonetask(task, &centre), ZLM_RES_OK);
      int32_t n = 0, m = 0;
      ASSERT_EQ(ZLM_getnumvar(task, &n), ZLM_RES_OK);
      ASSERT_EQ(ZLM_getnumcon(task, &m), ZLM_RES_OK);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      std::vector<double> xs(static_cast<size_t>(n)), x1(static_cast<size_t>(n));
      ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xs.data()), ZLM_RES_OK);
      std::vector<int32_t> all(static_cast<size_t>(n));
      for (int32_t j = 0; j < n; ++j) all[j] = j;
      const std::vector<double> zero(static_cast<size_t>(n), 0.0);
      ASSERT_EQ(ZLM_putclist(centre, n, all.data(), zero.data()), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putqobj(centre, 0, nullptr, nullptr, nullptr), ZLM_RES_OK);
      ASSERT_EQ(ZLM_optimizetrm(centre, &trm), ZLM_RES_OK);
      ASSERT_EQ(ZLM_getxx(centre, ZLM_SOL_ITR, x1.data()), ZLM_RES_OK);
      double dist = 0.0, norm1 = 0.0;
      for (int32_t j = 0; j < n; ++j) {
        dist += (xs[j] - x1[j]) * (xs[j] - x1[j]);
        norm1 += x1[j] * x1[j];
      }
      ASSERT_GT(dist, 1e-6);
      // |x|^2 - 2 x1'x <= 0.81 |x* - x1|^2 - |x1|^2.
      ASSERT_EQ(ZLM_appendcons(task, 1), ZLM_RES_OK);
      const std::vector<double> two(static_cast<size_t>(n), 2.0);
      ASSERT_EQ(ZLM_putqconk(task, m, n, all.data(), all.data(), two.data()), ZLM_RES_OK);
      for (int32_t j = 0; j < n; ++j)
        if (x1[j] != 0.0) ASSERT_EQ(ZLM_putaij(task, m, j, -2.0 * x1[j]), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putconbound(task, m, ZLM_BK_UP, -inf, 0.81 * dist - norm1), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), ZLM_RES_OK);
      expectoptimal(task, 1e-7);
      EXPECT_LT(judge(task, 1e-7).y[m], 0.0);  // the ball holds
      ZLM_deletetask(&centre);
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
}

// Public QPs in the ball |x|^2 <= f |x*|^2 of their optimum x*.
// QAFIRO has many optima, and the interior point's lies well inside the
// ball for both factors: the answer is the QP's own, the row's dual zero up
// to rounding (the run can leave it just past zero on the wrong side,
// 1e-11, which must not keep the dual form's variables from their
// correction onto Q x). LISWET1's ball holds, with its 10000 linear rows,
// whose duals reach 3e5: their residuals after the correction, times those
// duals, are the gap.
TEST(QoQuadRowNewton, PublicProblemsInABallOfTheirOptimum)
{
  struct BallCase {
    const char *file;
    double factor;
    int32_t presolve;
    bool holds;
  };
  const std::vector<BallCase> cases = {
      {"QAFIRO.QPS.gz", 0.5, ZLM_PRESOLVE_MODE_OFF, false},
      {"QAFIRO.QPS.gz", 0.9, ZLM_PRESOLVE_MODE_OFF, false},
      {"LISWET1.QPS.gz", 0.5, ZLM_PRESOLVE_MODE_ON, true},
  };
  for (const BallCase &cs : cases)
    for (const int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
      SCOPED_TRACE(std::string(cs.file) + " " + std::to_string(cs.factor) +
                   (form == ZLM_SOLVE_DUAL ? ", dual form" : ""));
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + cs.file;
      ZLMenv_t env = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), ZLM_RES_OK);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      int32_t n = 0, m = 0;
      ASSERT_EQ(ZLM_getnumvar(task, &n), ZLM_RES_OK);
      ASSERT_EQ(ZLM_getnumcon(task, &m), ZLM_RES_OK);
      std::vector<double> xs(static_cast<size_t>(n));
      ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xs.data()), ZLM_RES_OK);
      double norm = 0.0, optimum = 0.0;
      for (const double v : xs) norm += v * v;
      ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &optimum), ZLM_RES_OK);
      ASSERT_EQ(zolmatest::appendball(task, cs.factor * norm), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, cs.presolve), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), ZLM_RES_OK);
      expectoptimal(task, 1e-7);
      const Judged k = judge(task, 1e-7);
      double dualobj = 0.0;
      ASSERT_EQ(ZLM_getdualobj(task, ZLM_SOL_ITR, &dualobj), ZLM_RES_OK);
      EXPECT_NEAR(k.check.pobj, dualobj, 1e-7 * (1.0 + std::fabs(dualobj)));
      if (cs.holds) {
        EXPECT_LT(k.y[m], 0.0);
        EXPECT_GT(k.check.pobj, optimum);
      } else {
        EXPECT_NEAR(k.check.pobj, optimum, 1e-7 * (1.0 + std::fabs(optimum)));
        EXPECT_LE(std::fabs(k.y[m]), 1e-9);
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
}

}  // namespace
