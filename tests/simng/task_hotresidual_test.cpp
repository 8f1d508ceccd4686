// Hot starts of badly scaled LPs (row and column scales from 1e-4 to 1e4)
// from a basis of an earlier solve, where rounding residuals decide what
// the run may report.
//
// hot_residual_*: mostly without the simplex scaling, the engine's dual or
// primal simplex on the driver's equality form ends on a residual near
// 1e-9 that no pivot removes, and its claim of infeasibility fails its
// check, also from a crash basis. The run must still end with the optimum
// a cold solve finds, judged by the checker with its basis.
//
// hot_free_noanswer: six rows of entries from 2e-8 to 7e6, whose hot run
// and both runs of its cold solve ended on a numerical problem: a basic
// column pinned a rounding beyond its bound widens its tolerance, and the
// free simplex ends at the cold optimum.
//
// hot_infeasible_noanswer: 29 rows and 40 columns, one row bound put 1e7 beyond
// the row's activity, so the problem is infeasible; the free simplex on
// four threads ends its hot run and its cold solve on a numerical problem
// without a certificate that holds.
//
// hot_presolve_cancellation: 46 rows of entries from 1e-11 to 2e9. Presolve
// substitutes a free column of optimal value 0.005 through a row whose
// terms are near 5e7; postsolve gives that column the rounding of the
// terms, the rows it enters miss their bounds by 3e-8 and the objective is
// 6.8e-9 of its size off the optimum that the run without presolve finds
// to 1e-13 (the basic point of its basis in exact arithmetic). The hot run
// makes the point anew from the postsolved basis on the task's rows.
//
// hot_presolve_dominated: 41 rows and 48 columns of costs up to 1e5, hot
// started after a row was removed. Presolve fixes a singleton column at
// its upper bound as dominated where it is not, and the presolved optimum
// postsolves to a feasible point 0.36 above the optimum (2.2e-5 of its
// size), a row of span 16.55 carrying a multiplier of −0.0218 on its upper
// side: within the dual tolerance against the largest cost, but worth the
// whole loss. The run without presolve finds the optimum.
//
// hot_presolve_gap: four rows, one an equality of entries from 2e-7 to
// 1e-5 that no point meets within 1.2e-7 of its bounds. Presolve takes the
// rest for rounding and postsolve gives that row a dual near 6400, so its
// optimum has objectives 7.6e-4 apart; without presolve the simplex proves
// the problem infeasible.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  int32_t optimizer, presolve, scaling;
  double optimum = 0.0;  // when given, the hot run reaches it within 1e-11 of its size
};

const Case CASES[] = {
    {"hot_residual_dual.task.gz", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF,
     ZLM_SCALING_FREE},
    {"hot_residual_dual_presolve.task.gz", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON,
     ZLM_SCALING_NONE},
    {"hot_residual_primal.task.gz", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF,
     ZLM_SCALING_NONE},
    {"hot_residual_free.task.gz", ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_PRESOLVE_MODE_OFF,
     ZLM_SCALING_NONE},
    {"hot_free_noanswer.task.gz", ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_PRESOLVE_MODE_OFF,
     ZLM_SCALING_FREE},
    {"hot_presolve_cancellation.task.gz", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON,
     ZLM_SCALING_FREE, 429.587433939972},
    {"hot_presolve_cancellation.task.gz", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON,
     ZLM_SCALING_FREE, 429.587433939972},
    {"hot_presolve_dominated.task.gz", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON,
     ZLM_SCALING_FREE},
    {"hot_presolve_dominated.task.gz", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON,
     ZLM_SCALING_FREE},
};

const double TOL = 1e-6;

ZLMtask_t readtask(ZLMenv_t env, const char *file)
{
  ZLMtask_t t = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
  EXPECT_EQ(ZLM_readdata(t, (std::string(ZOLMA_TEST_DATA_DIR) + "/simng/" + file).c_str()), 0)
      << file;
  int32_t defined = 0;
  EXPECT_EQ(ZLM_solutiondef(t, ZLM_SOL_BAS, &defined), 0);
  EXPECT_TRUE(defined) << file;
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_FREE), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
  return t;
}

// The objective of the basic solution in the task's sense, recomputed; the
// solution must be optimal within TOL and its basis valid.
double judgedoptimum(ZLMtask_t t, const std::string &what)
{
  const zolmatest::Problem p = zolmatest::gather(t);
  const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
  EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << what;
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
  const zolmatest::Relative rel = zolmatest::relative(p, c);
  EXPECT_LE(rel.primal, TOL) << what;
  EXPECT_LE(rel.dual, TOL) << what;
  EXPECT_LE(rel.gap, TOL) << what;
  std::vector<int32_t> skc(static_cast<size_t>(p.numcon)), skx(static_cast<size_t>(p.numvar));
  EXPECT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
  EXPECT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
  const double size = std::max(std::max(zolmatest::finitemax(p.blc), zolmatest::finitemax(p.buc)),
                               std::max(zolmatest::finitemax(p.blx), zolmatest::finitemax(p.bux)));
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, TOL + 1e-9 * size), "") << what;
  return c.pobj;
}

TEST(HotResidual, RoundingResidualEndsAtTheColdOptimum)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Case &k : CASES) {
    const std::string what = k.file;
    ZLMtask_t t = readtask(env, k.file);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, k.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, k.presolve), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_SCALING, k.scaling), 0);
    ZLMtask_t cold = nullptr;
    ASSERT_EQ(ZLM_clonetask(t, &cold), 0);
    ASSERT_EQ(ZLM_deletesolution(cold, ZLM_SOL_BAS), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(cold, &trm), ZLM_RES_OK) << what;
    const double reference = judgedoptimum(cold, what + " cold");

    ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK) << what;
    EXPECT_EQ(trm, ZLM_RES_OK) << what;
    const double hot = judgedoptimum(t, what + " hot");
    EXPECT_NEAR(hot, reference, TOL * (1.0 + std::fabs(reference))) << what;
    if (k.optimum != 0.0) EXPECT_NEAR(hot, k.optimum, 1e-11 * std::fabs(k.optimum)) << what;
    ZLM_deletetask(&cold);
    ZLM_deletetask(&t);
  }
  ZLM_deleteenv(&env);
}

// The log's text, kept; a linked log stream is part of the case.
void keeplog(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// The cold solve after the failed hot run leaves no basic solution of its
// own: the hot run's stays, its status unknown, beside the numerical stop.
TEST(HotResidual, ColdSolveWithoutAnAnswerKeepsTheHotBasicSolution)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ZLMtask_t t = readtask(env, "hot_infeasible_noanswer.task.gz");
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_FREE_SIMPLEX), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 4), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  std::string log;
  ASSERT_EQ(ZLM_linkfunctotaskstream(t, ZLM_STREAM_LOG, &log, keeplog), 0);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
  EXPECT_EQ(trm, ZLM_RES_TRM_NUMERICAL_PROBLEM);
  int32_t defined = 0;
  ASSERT_EQ(ZLM_solutiondef(t, ZLM_SOL_BAS, &defined), 0);
  ASSERT_TRUE(defined);
  int32_t solsta = -1, prosta = -1;
  EXPECT_EQ(ZLM_getsolsta(t, ZLM_SOL_BAS, &solsta), 0);
  EXPECT_EQ(ZLM_getprosta(t, ZLM_SOL_BAS, &prosta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_UNKNOWN);
  EXPECT_EQ(prosta, ZLM_PRO_STA_UNKNOWN);
  // The statuses kept form a basis: as many basic keys as rows.
  const zolmatest::Problem p = zolmatest::gather(t);
  std::vector<int32_t> skc(static_cast<size_t>(p.numcon)), skx(static_cast<size_t>(p.numvar));
  EXPECT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
  EXPECT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
  int32_t basic = 0;
  for (const int32_t k : skc) basic += k == ZLM_SK_BAS;
  for (const int32_t k : skx) basic += k == ZLM_SK_BAS;
  EXPECT_EQ(basic, p.numcon);
  ZLM_deletetask(&t);
  ZLM_deleteenv(&env);
}

// The hot run through presolve reports no optimum with that gap: its
// answer, in both simplex optimizers and either objective sense, holds on
// the task as an optimum or as a certificate of infeasibility.
TEST(HotResidual, PresolvedOptimumWithAGapIsNotReported)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const int32_t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX})
    for (const int32_t sense : {ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_OBJECTIVE_SENSE_MAXIMIZE}) {
      const std::string what =
          "optimizer " + std::to_string(optimizer) + " sense " + std::to_string(sense);
      ZLMtask_t t = readtask(env, "hot_presolve_gap.task.gz");
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON), 0);
      ASSERT_EQ(ZLM_putobjsense(t, sense), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK) << what;
      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
        judgedoptimum(t, what);
      } else {
        EXPECT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << what;
        const zolmatest::Check c = zolmatest::check(p, s, 0.0, TOL);
        const double sign = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
        EXPECT_GT(sign * c.dobj, 1e-9) << what;
        EXPECT_LE(c.dviol, TOL * (1.0 + std::fabs(c.dobj))) << what;
      }
      ZLM_deletetask(&t);
    }
  ZLM_deleteenv(&env);
}

}  // namespace
