// A quadratic problem solved in the dual form without presolve whose answer
// needs the move of its variables onto the epigraph's duals: the run's own
// variables meet the dual equations of the quadratic problem only to the
// square root of the cone's final complementarity (GOULDQP2: 15 times the
// tolerance, all of it in Q x, none in the conic form's own equations).
// The full move carries a variable past an upper bound whose dual is small
// (1e-5 past it, 30 times the primal tolerance) and a share of the move
// leaves the dual equations off; the move made again with the variables
// that crossed held in place meets primal, dual and gap, and the answer is
// optimal. It was called unknown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

TEST(QoDualFormHeldBound, GouldQp2EndsOptimalOnTheQuadraticProblem)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/GOULDQP2.QPS.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
  double cmax = 0.0, bmax = 0.0;
  for (const double v : p.c) cmax = std::max(cmax, std::fabs(v));
  for (const std::vector<double> *b : {&p.blx, &p.bux})
    for (const double v : *b)
      if (std::fabs(v) < 1e30) bmax = std::max(bmax, std::fabs(v));
  double tolp = 0.0, told = 0.0, tolg = 0.0;
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS, &tolp), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS, &told), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP, &tolg), 0);
  // The reference optimum, 1.8427479375651e-4.
  EXPECT_NEAR(c.pobj, 1.8427479375651e-4, 1e-7 * 1.8427479375651e-4);
  EXPECT_LT(c.pviol, 10.0 * tolp * (1.0 + bmax));
  EXPECT_LT(c.dviol, 10.0 * told * (1.0 + cmax + c.qxmax));
  const double gap =
      std::fabs(c.pobj - c.dobj) / (1.0 + std::min(std::fabs(c.pobj), std::fabs(c.dobj)));
  EXPECT_LT(gap, 10.0 * tolg);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
