// The interior point run on the dual of an LP, its solution mapped back to
// the task and judged by the shared checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct DualCase {
  const char *name;
  const char *file;  // under the zolma test data, free MPS
  double pfeas, dfeas;
  double optimum;
  bool presolve = false;
  // The objective's allowed error, relative.
  double objtol = 1e-7;
};

// Solves the case in the dual form (presolve as the case says), with and without basis
// identification: the interior solution must be the dual form's answer and
// meet the tolerances on the task (the driver allows ten times the
// interior point's; the gap tolerance is 1e-8).
void expect_dual_form_answer(const DualCase &k)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/zolma/" + k.file;
  for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
    SCOPED_TRACE(std::string(k.name) +
                 (basis == ZLM_BI_ALWAYS ? ", with basis identification" : ", without"));
    EnvTask et;
    ZLMtask_t task = et.task;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
    if (!k.presolve)
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_PFEAS, k.pfeas), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_DFEAS, k.dfeas), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    ZLMint32t solvedual = 0;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &solvedual), 0);
    EXPECT_EQ(solvedual, 1) << "the answer is not the dual form's";
    const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    EXPECT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL);
    if (itr.solsta != ZLM_SOL_STA_OPTIMAL) continue;
    const zolmatest::Check c = zolmatest::check(p, itr, 1.0, 1e-6);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_NEAR(c.pobj, k.optimum, k.objtol * std::abs(k.optimum));
    EXPECT_LE(rel.primal, 10 * k.pfeas);
    EXPECT_LE(rel.dual, 10 * k.dfeas);
    EXPECT_LE(rel.gap, 1e-7);
  }
}

// Generated LPs whose rows and columns carry factors 10^±4.
//
// gen3055: the interior point met its tolerances on the dual, but the
// residuals it left on the dual's rows of the slacks came back as the rows'
// duals: row 18's slack residual of 7.6e-13, times x4's entry of -3.4e7 in
// that row, grew x4's dual residual from 1.9e-6 to 3.5e-5 on the task, and
// the interior solution lost its status (or, without basis identification,
// the problem was solved once more in the primal form).
//
// gen59 under a loose primal and a tight dual tolerance: the dual's rows,
// the task's reduced costs, were held to the primal tolerance and its
// reduced costs to the dual one, the other way round from the task's check,
// which then refused the answer.
//
// presolved_slack, with presolve: the root level substitutes x1 (entry
// -28672 in r6) out through r6 onto r6's slack, a doubleton block, and
// dualizes what is left. The interior point leaves a residual of 3.7e-9 on
// the dual's row of that slack column; the block's undo meets x1's
// equation through r6's dual and leaves the residual with the slack, whose
// bound duals are r6's duals on the task: x1's reduced cost came back as
// 1.05e-4 with both its bound duals 0. Its primal residual of 5e-6 on rows
// with entries of 3e4 leaves the objective 1.5e-7 above the optimum.
TEST(LoDualForm, InteriorSolutionMeetsTheTolerancesOnTheTask)
{
  const DualCase cases[] = {
      {"slack residual on large entries", "lo_dual_gen3055.mps.gz", 1e-8, 1e-8, 51.0},
      {"tolerances of the two sides apart", "lo_dual_gen59.mps.gz", 1e-6, 1e-12, -22.01969717},
      {"residual left on a block root that is a slack", "lo_dual_presolved_slack.mps.gz", 1e-8,
       1e-8, -17.0, true, 1e-6},
  };
  for (const DualCase &k : cases) expect_dual_form_answer(k);
}

// fit2p solved through its dual with presolve (the free form chooses the
// dual too). The dual level's presolve substitutes 2100 variables into the
// dual row of a dense column, whose right-hand side goes from 0 to -1.6e6:
// measured against that, the interior point took a residual of 2e-5 on the
// row, the column's reduced cost on the task, where the costs are at most
// 10, and the interior solution lost its status. Measured against the
// task's own sizes it goes one iteration further and keeps it. (With one
// thread the factorization's order led the iterations to a point that met
// the task's tolerances anyway; with four it did not.)
TEST(LoDualForm, ReducedDualMeetsTheTolerancesAtTheTasksSizes)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/fit2p.mps.gz";
  for (const ZLMint32t form : {ZLM_SOLVE_DUAL, ZLM_SOLVE_FREE})
    for (const ZLMint32t threads : {1, 4}) {
      SCOPED_TRACE(std::string(form == ZLM_SOLVE_DUAL ? "dual form, " : "free form, ") +
                   std::to_string(threads) + " threads");
      EnvTask et;
      ZLMtask_t task = et.task;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
      const zolmatest::Problem p = zolmatest::gather(task);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_EQ(trm, ZLM_RES_OK);
      ZLMint32t solvedual = 0;
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &solvedual), 0);
      EXPECT_EQ(solvedual, 1) << "the answer is not the dual form's";
      const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
      ASSERT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check c = zolmatest::check(p, itr, 1.0, 1e-6);
      const zolmatest::Relative rel = zolmatest::relative(p, c);
      EXPECT_NEAR(c.pobj, 6.8464293232e+04, 1e-7 * 6.8464293232e+04);
      EXPECT_LE(rel.primal, 1e-7);
      EXPECT_LE(rel.dual, 1e-7);
      EXPECT_LE(rel.gap, 1e-7);
    }
}

// A primal infeasible LP whose dual level the presolve decides: its basic
// ray leaves the entering multiplier (x330's lower bound dual, 1/3 along
// the ray) nonbasic off its bound, which the mapping read as an active
// bound and made x330 nonbasic: the primal basis lacked one basic entry,
// the repair found no certificate from there and the basic solution came
// back unknown beside the interior certificate. Every optimizer of the
// dual form now hands back the basic certificate.
TEST(LoDualForm, BasicRayOfTheDualGivesTheBasicCertificate)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/zolma/lo_dual_basic_ray.mps.gz";
  for (const ZLMint32t opt :
       {ZLM_OPTIMIZER_FREE, ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX}) {
    SCOPED_TRACE(opt);
    EnvTask et;
    ZLMtask_t task = et.task;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
    EXPECT_GT(c.dobj, 0.0);
    EXPECT_LE(c.dviol, 1e-9 * std::max(1.0, c.dobj));
    std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    const auto basic = std::count(skc.begin(), skc.end(), ZLM_SK_BAS) +
                       std::count(skx.begin(), skx.end(), ZLM_SK_BAS);
    EXPECT_EQ(basic, p.numcon);
  }
}

}  // namespace
