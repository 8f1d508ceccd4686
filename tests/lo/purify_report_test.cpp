// What a basis identification after the interior point reports in the
// task's information items: the objectives and infeasibilities of the
// basic solution it ends on (in the task's sense, also when the optimizer
// solved the dual), and the pushes' iterations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "lo/purify.h"
#include "simng/simcodes.h"
#include "simng/simtask.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmatask.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// minimize x0 + 2 x1 + 3 x2 subject to x0 + x1 + x2 ≥ 2, x0 − x2 ≤ 1,
// 0 ≤ x0 ≤ 1.5, x1, x2 ≥ 0: the optimum 3 holds on the edge from
// (1, 1, 0) to (1.5, 0, 0.5). Maximized, the costs are negated.
void build(ZLMtask_t task, bool maximize)
{
  const double sense = maximize ? -1.0 : 1.0;
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  const double c[3] = {1.0, 2.0, 3.0};
  for (int32_t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putcj(task, j, sense * c[j]), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.0, 1.5), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0.0, INF), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_LO, 0.0, INF), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 2.0, INF), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -INF, 1.0), 0);
  for (int32_t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putaij(task, 0, j, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 2, -1.0), 0);
  ASSERT_EQ(
      ZLM_putobjsense(task, maximize ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE),
      0);
}

// Both senses, through the primal and through the dual form: the report
// gives the task's optimum as the primal and the dual objective of the
// basic solution, with infeasibilities at rounding level, and the public
// iteration items count the pushes (one per column pushed).
TEST(PurifyReport, BasisIdentificationReportsItsSolutionInTheTasksSense)
{
  const struct {
    bool maximize;
    int32_t form;
  } cases[] = {{false, ZLM_SOLVE_PRIMAL},
               {true, ZLM_SOLVE_PRIMAL},
               {false, ZLM_SOLVE_DUAL},
               {true, ZLM_SOLVE_DUAL}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << "maximize " << k.maximize << " form " << k.form);
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    build(task, k.maximize);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, k.form), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    ZLMint32t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
    ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    const double optimum = k.maximize ? -3.0 : 3.0;
    const int32_t *pi = task->iinfprivate;
    const double *pd = task->dinfprivate;
    EXPECT_EQ(pi[ZOLMA_PIINF_BI_PRIMAL_INFO], 1);
    EXPECT_EQ(pi[ZOLMA_PIINF_BI_DUAL_INFO], 1);
    EXPECT_EQ(pi[ZOLMA_PIINF_BI_PRIMAL_FEAS_INFO], 1);
    EXPECT_EQ(pi[ZOLMA_PIINF_BI_DUAL_FEAS_INFO], 1);
    EXPECT_NEAR(pd[ZOLMA_PDINF_BI_PRIMAL_OBJ], optimum, 1e-9);
    EXPECT_NEAR(pd[ZOLMA_PDINF_BI_DUAL_OBJ], optimum, 1e-9);
    EXPECT_GE(pd[ZOLMA_PDINF_BI_PRIMAL_FEAS], 0.0);
    EXPECT_LE(pd[ZOLMA_PDINF_BI_PRIMAL_FEAS], 1e-9);
    EXPECT_GE(pd[ZOLMA_PDINF_BI_DUAL_FEAS], 0.0);
    EXPECT_LE(pd[ZOLMA_PDINF_BI_DUAL_FEAS], 1e-9);
    int64_t primal = -1, dual = -1;
    ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_BI_PRIMAL_ITER, &primal), 0);
    ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_BI_DUAL_ITER, &dual), 0);
    EXPECT_EQ(primal, task->liinfprivate[ZOLMA_PLIINF_CURRENT_BI_NUM_PRIMAL_PUSHES]);
    EXPECT_EQ(dual, task->liinfprivate[ZOLMA_PLIINF_CURRENT_BI_NUM_DUAL_PUSHES]);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

// The same problem as a level in equality form with a slack per row
// (x0 + x1 + x2 − s0 = 2, x0 − x2 + s1 = 1) and the objective constant
// 1.5, solved from the interior point in the middle of its optimal edge,
// (1.25, 0.5, 0.25), with the duals y = (2, −1): the report takes the
// level's sense and constant, and on a dualized level the purification's
// objectives are the dual's, negated.
TEST(PurifyReport, LevelSenseConstantAndDualizedRoles)
{
  loproblem p;
  p.m = 2;
  p.n = 5;
  p.c = {1.0, 2.0, 3.0, 0.0, 0.0};
  p.cfix = 1.5;
  p.b = {2.0, 1.0};
  p.bl = {0.0, 0.0, 0.0, 0.0, 0.0};
  p.bu = {1.5, INF, INF, INF, INF};
  p.colptr = {0, 2, 3, 5, 6, 7};
  p.sub = {0, 1, 0, 0, 1, 0, 1};
  p.val = {1.0, 1.0, 1.0, 1.0, -1.0, -1.0, 1.0};
  losolt itr;
  itr.resize(2, 5);
  itr.status = LO_SOL_STA_OPTIMAL;
  itr.xx = {1.25, 0.5, 0.25, 1e-10, 1e-10};
  itr.y = {2.0, -1.0};
  itr.slx = {1e-10, 1e-10, 1e-10, 2.0, 1.0};
  itr.sux = {1e-10, 0.0, 0.0, 0.0, 0.0};
  itr.var_act_sta.assign(5, LO_ACT_STA_PRIMAL_INTERIOR);
  itr.con_act_sta.assign(2, LO_ACT_STA_FIXED);
  const struct {
    double sign;
    int32_t dualized;
    double expect;
  } cases[] = {{1.0, 0, 4.5}, {-1.0, 0, -4.5}, {1.0, 1, -4.5}, {-1.0, 1, 4.5}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << "sign " << k.sign << " dualized " << k.dualized);
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    p.sign = k.sign;
    p.dualized = k.dualized;
    losolt bas;
    ASSERT_EQ(lo_identifybasis(task, p, itr, bas, BI_KIND_PLAIN), ZLM_RES_OK);
    ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_BI_PRIMAL_INFO], 1);
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_BI_DUAL_INFO], 1);
    EXPECT_NEAR(task->dinfprivate[ZOLMA_PDINF_BI_PRIMAL_OBJ], k.expect, 1e-9);
    EXPECT_NEAR(task->dinfprivate[ZOLMA_PDINF_BI_DUAL_OBJ], k.expect, 1e-9);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

// The report of a result by its parts: a basic solution gives all four
// figures, the dual objective taking each nonbasic column's bound by its
// status; values alone give only the primal ones; a certificate none.
// minimize x0 − x1 subject to x0 + x1 = 1, 0 ≤ x0 ≤ 2, −1 ≤ x1 ≤ 3.
TEST(PurifyReport, ObjectiveReportTakesWhatTheResultHolds)
{
  const std::vector<int64_t> colptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1.0, 1.0}, c{1.0, -1.0}, b{1.0}, bl{0.0, -1.0}, bu{2.0, 3.0};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  // The optimum x = (0, 1) leaves x1 basic, x0 at its lower bound, y = −1
  // and s = c − Aᵀy = (2, 0); a perturbed x shows the infeasibilities.
  simtask_result opt;
  opt.solsta = SIM_SOLSTA_OPTIMAL;
  opt.colsta = {SIM_LL, SIM_BS, SIM_EQ};
  opt.x = {0.0, 1.0};
  opt.y = {-1.0};
  opt.s = {2.0, 0.0};
  simtask_result rough = opt;
  rough.x = {-1e-6, 1.0 + 3e-6};
  rough.s = {2.0, -4e-7};
  simtask_result upper = opt;  // x0 at its upper bound with the wrong sign
  upper.colsta = {SIM_UL, SIM_BS, SIM_EQ};
  simtask_result values;
  values.x = opt.x;
  simtask_result cert = opt;
  cert.solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
  const struct {
    const simtask_result *res;
    bool primal, dual;
    double pobj, pinf, dobj, dinf;
  } cases[] = {
      {&opt, true, true, -1.0, 0.0, -1.0, 0.0},
      {&rough, true, true, -1.0 - 4e-6, 2e-6, -1.0, 4e-7},
      {&upper, true, true, -1.0, 0.0, 3.0, 2.0},
      {&values, true, false, -1.0, 0.0, 0.0, 0.0},
      {&cert, false, false, 0.0, 0.0, 0.0, 0.0},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(&k - cases);
    purify_objreport r;
    r.primalobj = r.dualobj = !k.primal;
    purify_objectivereport(in, *k.res, &r);
    EXPECT_EQ(r.primalobj, k.primal);
    EXPECT_EQ(r.primalfeas, k.primal);
    EXPECT_EQ(r.dualobj, k.dual);
    EXPECT_EQ(r.dualfeas, k.dual);
    EXPECT_NEAR(r.pobj, k.pobj, 1e-15);
    EXPECT_NEAR(r.pinf, k.pinf, 1e-15);
    EXPECT_NEAR(r.dobj, k.dobj, 1e-15);
    EXPECT_NEAR(r.dinf, k.dinf, 1e-15);
  }
}

}  // namespace
