// The LO driver's check of an optimal solution on the task, where a
// column's reduced cost cancels products far larger than itself.
//
//   minimize 0.3 x + u1 + u2 + u3
//   1e6 x + 1e-6 u1 = 1,  0.1 x + u2 = 1,  -1e6 x + 1e-6 u3 = 1,
//   0 <= x <= 1, u free.
//
// The duals are y = (1e6, 1, 1e6) and x's reduced cost 0.3 - 0.1 = 0.2,
// formed from products of 1e12 that cancel. The presolve solves the
// problem outright and answers with x's reduced cost 0.29998 and duals
// that leave it 1e-4 from c - a'y, which fails the driver's check; that
// answer was kept with status unknown instead of solving the problem
// again without presolve, where the simplex finds the optimum (a reduced
// cost of 0.200007). Before that, the retry with scales of powers of two
// ran the same presolve for nothing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

void build(ZLMtask_t task)
{
  ASSERT_EQ(ZLM_appendcons(task, 3), 0);
  ASSERT_EQ(ZLM_appendvars(task, 4), 0);
  const double cost[4] = {0.3, 1.0, 1.0, 1.0};
  for (int32_t j = 0; j < 4; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, cost[j]), 0);
    ASSERT_EQ(j == 0 ? ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.0, 1.0)
                     : ZLM_putvarbound(task, j, ZLM_BK_FR, -INFINITY, INFINITY),
              0);
  }
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_FX, 1.0, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 1e6), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 0, 0.1), 0);
  ASSERT_EQ(ZLM_putaij(task, 2, 0, -1e6), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 1, 1e-6), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 2, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 2, 3, 1e-6), 0);
}

// x's reduced cost residual c - slx + sux - a'y, summed exactly, beyond an
// epsilon of its terms from the solution (what rounding the solution to
// double can leave), beside the largest primal residual of the rows.
void residuals(ZLMtask_t task, ZLMint32t which, double *dual, double *primal)
{
  std::vector<double> y(3), xc(3), xx(4), slx(4), sux(4);
  ASSERT_EQ(ZLM_gety(task, which, y.data()), 0);
  ASSERT_EQ(ZLM_getxc(task, which, xc.data()), 0);
  ASSERT_EQ(ZLM_getxx(task, which, xx.data()), 0);
  ASSERT_EQ(ZLM_getslx(task, which, slx.data()), 0);
  ASSERT_EQ(ZLM_getsux(task, which, sux.data()), 0);
  zolmatest::ExactSum d;
  d.add(0.3);
  d.add(-slx[0]);
  d.add(sux[0]);
  const double entry[3] = {1e6, 0.1, -1e6};
  double terms = std::fabs(slx[0]) + std::fabs(sux[0]);
  for (int32_t i = 0; i < 3; ++i) {
    d.addproduct(-entry[i], y[i]);
    terms += std::fabs(entry[i] * y[i]);
  }
  *dual = std::fmax(std::fabs(d.value()) - DBL_EPSILON * terms, 0.0);
  *primal = 0.0;
  const double act[3] = {1e6 * xx[0] + 1e-6 * xx[1], 0.1 * xx[0] + xx[2],
                         -1e6 * xx[0] + 1e-6 * xx[3]};
  for (int32_t i = 0; i < 3; ++i) *primal = std::fmax(*primal, std::fabs(act[i] - 1.0));
}

struct Case {
  const char *name;
  ZLMint32t optimizer, presolve;
  bool basicoptimal;  // the basic solution must come out optimal
};

// Every solution written as optimal meets the driver's allowance of ten
// times the basis or interior-point tolerances on those residuals (the
// dual one relative to 1 + the largest cost, 1), and the simplex, given
// the chance, finds the optimum.
TEST(LoReducedCostCheck, AnOptimalSolutionMeetsTheToleranceOnItsExactResiduals)
{
  const Case cases[] = {
      {"dual simplex after the presolve solved it", ZLM_OPTIMIZER_DUAL_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON, true},
      {"primal simplex after the presolve solved it", ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON, true},
      {"dual simplex without presolve", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF, true},
      {"interior point with presolve", ZLM_OPTIMIZER_INTPNT, ZLM_PRESOLVE_MODE_ON, false},
      {"interior point without presolve", ZLM_OPTIMIZER_INTPNT, ZLM_PRESOLVE_MODE_OFF, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EnvTask et;
    ZLMtask_t task = et.task;
    build(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, k.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, k.presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    for (const ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
      ZLMbooleant defined = 0;
      ASSERT_EQ(ZLM_solutiondef(task, which, &defined), 0);
      ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
      if (defined) ASSERT_EQ(ZLM_getsolsta(task, which, &solsta), 0);
      if (which == ZLM_SOL_BAS && k.basicoptimal) EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      if (solsta != ZLM_SOL_STA_OPTIMAL) continue;
      SCOPED_TRACE(which == ZLM_SOL_BAS ? "basic" : "interior");
      double dual = 0.0, primal = 0.0;
      residuals(task, which, &dual, &primal);
      const double tols = which == ZLM_SOL_BAS ? 1e-6 : 1e-8;
      EXPECT_LE(dual / 2.0, 10 * tols);
      EXPECT_LE(primal / 2.0, 10 * tols);
    }
  }
}

}  // namespace
