// Quadratic tasks solved end to end through the optimize entry: optimal
// points, activities in task terms, objective items, and the refusals that
// leave the interior solution untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "task_fixture.h"
#include "zolma/zolmasol.h"

namespace {

// Fixture whose one helper fills a task with free variables, so that in each test the optimum is
// set by the quadratic terms and the rows the test adds. Expected values are small closed-form
// results worked out by hand, compared within solver tolerances.
class QoOptimizeTest : public TaskTest {
protected:
  // Returns void because the ASSERT macros of gtest need a void function.
  void vars(int32_t n)
  {
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    // The key marks the variable free, so the two zeros are not meant as bounds; several optima
    // here are nonzero, such as -1 or 2 sqrt(2).
    for (int32_t j = 0; j < n; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, 0.0, 0.0), 0);
  }
};

TEST_F(QoOptimizeTest, UnconstrainedQuadraticObjective)
{
  vars(2);
  // The same index array serves as rows and columns, which gives diagonal entries only. Terms
  // carry a factor 1/2, so the objective is 1/2 (x0^2 + x1^2) + x0; its gradient (x0 + 1, x1)
  // vanishes at (-1, 0), where the value is 0.5 - 1 = -0.5.
  const int32_t qi[] = {0, 1};
  const double qv[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putqobj(task, 2, qi, qi, qv), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  // Presolve off: the objective items come from the interior-point run.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  double xx[2];
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xx), 0);
  EXPECT_NEAR(xx[0], -1.0, 1e-6);
  EXPECT_NEAR(xx[1], 0.0, 1e-6);
  double v = 0.0;
  ZLM_getdouinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ, &v);
  EXPECT_NEAR(v, -0.5, 1e-6);
  int32_t solsta = -1;
  ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta);
  EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
}

// Minimize 1/2 |x|^2 subject to x1 + x2 >= 2: the norm form (no linear
// part); x = (1, 1), objective 1 and the row dual 1 once scaled back by t.
TEST_F(QoOptimizeTest, NormFormObjectiveAndItsDual)
{
  vars(2);
  const int32_t qi[] = {0, 1};
  const double qv[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putqobj(task, 2, qi, qi, qv), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 2.0, 1e30), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 1, 1.0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  double xx[2], y = 0.0, xc = 0.0, v = 0.0;
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xx), 0);
  ASSERT_EQ(ZLM_gety(task, ZLM_SOL_ITR, &y), 0);
  ASSERT_EQ(ZLM_getxc(task, ZLM_SOL_ITR, &xc), 0);
  EXPECT_NEAR(xx[0], 1.0, 1e-6);
  EXPECT_NEAR(xx[1], 1.0, 1e-6);
  EXPECT_NEAR(xc, 2.0, 1e-6);
  // Stationarity gives x = y (1, 1), so x = (1, 1) needs y = 1.
  EXPECT_NEAR(y, 1.0, 1e-5);
  ZLM_getdouinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ, &v);
  EXPECT_NEAR(v, 1.0, 1e-6);
}

TEST_F(QoOptimizeTest, MaximizeUnderQuadraticConstraint)
{
  vars(1);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  // A positive quadratic term is convex under an upper bound: 1/2 x^2 <= 4 gives x^2 <= 8, and
  // maximizing x ends at 2 sqrt(2).
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 4.0), 0);
  const int32_t qi[] = {0};
  const double qv[] = {1.0};
  ASSERT_EQ(ZLM_putqconk(task, 0, 1, qi, qi, qv), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  double xx = 0.0, xc = 0.0;
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, &xx), 0);
  ASSERT_EQ(ZLM_getxc(task, ZLM_SOL_ITR, &xc), 0);
  EXPECT_NEAR(xx, 2.0 * std::sqrt(2.0), 1e-6);
  // The row has no linear coefficients, so the activity of 4 comes wholly from the quadratic term:
  // 1/2 * 8.
  EXPECT_NEAR(xc, 4.0, 1e-6);
}

// Maximize -1/2 x1^2 + x1: x1 = 1 and the objective 0.5 in task terms.
TEST_F(QoOptimizeTest, MaximizeConcaveObjective)
{
  vars(1);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  const int32_t qi[] = {0};
  // Maximizing needs a negative semidefinite Q, hence the negative entry.
  const double qv[] = {-1.0};
  ASSERT_EQ(ZLM_putqobj(task, 1, qi, qi, qv), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  double xx = 0.0, v = 0.0;
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, &xx), 0);
  EXPECT_NEAR(xx, 1.0, 1e-6);
  ZLM_getdouinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ, &v);
  // At x1 = 1 the value is -0.5 + 1 = 0.5; an objective left in negated, minimizing form would
  // show -0.5 here.
  EXPECT_NEAR(v, 0.5, 1e-6);
}

// Non-convex terms are refused before anything is solved; the interior
// solution stays undefined.
TEST_F(QoOptimizeTest, RefusalsLeaveTheSolutionUntouched)
{
  struct Case {
    const char *name;
    int32_t sense, bk;  // bk -1: an objective term
    std::vector<double> q;  // (0,0), (1,0), (1,1)
    int32_t code;
  };
  // The matrix {1, 0, 1} is the identity and convex, so the first two cases are refused for their
  // bound keys and the third for its sense. {1, 2, 1} is indefinite: at (1, -1) the term is 1/2 (1
  // - 4 + 1) = -1.
  const std::vector<Case> cases = {
      {"equality", ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_BK_FX, {1, 0, 1}, ZLM_RES_ERR_NONLINEAR_EQUALITY},
      {"ranged", ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_BK_RA, {1, 0, 1}, ZLM_RES_ERR_NONLINEAR_RANGED},
      {"max, definite", ZLM_OBJECTIVE_SENSE_MAXIMIZE, -1, {1, 0, 1}, ZLM_RES_ERR_OBJ_Q_NOT_NSD},
      {"min, indefinite", ZLM_OBJECTIVE_SENSE_MINIMIZE, -1, {1, 2, 1}, ZLM_RES_ERR_OBJ_Q_NOT_PSD},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new task per case keeps the variables, rows and quadratic terms of the previous case out
    // of this one.
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    vars(2);
    ASSERT_EQ(ZLM_putobjsense(task, c.sense), 0);
    // Lower triangle only; the entry at (1,0) stands for both symmetric positions.
    const int32_t qi[] = {0, 1, 1}, qj[] = {0, 0, 1};
    if (c.bk < 0) {
      ASSERT_EQ(ZLM_putqobj(task, 3, qi, qj, c.q.data()), 0);
    } else {
      ASSERT_EQ(ZLM_appendcons(task, 1), 0);
      // The fixed key gets equal bounds 1 and 1, the ranged key the interval [1, 2].
      ASSERT_EQ(ZLM_putconbound(task, 0, c.bk, 1.0, c.bk == ZLM_BK_FX ? 1.0 : 2.0), 0);
      ASSERT_EQ(ZLM_putqconk(task, 0, 3, qi, qj, c.q.data()), 0);
    }
    EXPECT_EQ(ZLM_optimize(task), c.code);
    // The task is new, so a defined interior solution could only come from the refused call.
    EXPECT_FALSE(zolmasol_isdefined(task, ZLM_SOL_ITR));
  }
}

}  // namespace
