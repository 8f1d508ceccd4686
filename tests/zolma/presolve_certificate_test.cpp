// A certificate of primal infeasibility is handed out only when it holds on
// the task: feasible LPs whose rows and columns are scaled by 1e-6 to 1e6
// came back from presolve "infeasible", one Farkas vector with a dual
// objective of -1.2e-6, another with a positive objective that rests on a
// negative bound dual (-2.4e-9 on a lower bound of 4e4).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using PresolveCertificate = EnvTaskTest;

struct Case {
  const char *file;
  double optimum;  // every optimizer without presolve agrees on it
};

const Case CASES[] = {
    {"scaled_presolve_certificate.opf.gz", 23.078342647408},
    {"scaled_presolve_negdual.opf.gz", 22.420455599},
};

// The interior and basic solutions that the last optimize left defined on
// task, each with its kind.
std::vector<std::pair<ZLMint32t, zolmatest::Solution>> definedsolutions(ZLMtask_t task,
                                                                        const zolmatest::Problem &p)
{
  std::vector<std::pair<ZLMint32t, zolmatest::Solution>> out;
  for (ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
    ZLMbooleant defined = 0;
    EXPECT_EQ(ZLM_solutiondef(task, which, &defined), ZLM_RES_OK);
    if (defined) out.emplace_back(which, zolmatest::fetch(task, p, which));
  }
  return out;
}

// Reads the LP file of the test data's lp folder into a new *task (free MPS
// when freemps), gathers it into *p and optimizes it with the optimizer
// opt, after the settings that set puts on the task.
template <class Settings>
void solvelp(ZLMenv_t env, ZLMtask_t *task, const std::string &file, bool freemps, ZLMint32t opt,
             zolmatest::Problem *p, Settings set)
{
  ZLM_deletetask(task);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, task), ZLM_RES_OK);
  if (freemps)
    ASSERT_EQ(ZLM_putintparam(*task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), ZLM_RES_OK);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + file;
  ASSERT_EQ(ZLM_readdata(*task, path.c_str()), ZLM_RES_OK);
  *p = zolmatest::gather(*task);
  ASSERT_EQ(ZLM_putintparam(*task, ZLM_IPAR_OPTIMIZER, opt), ZLM_RES_OK);
  set(*task);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(*task, &trm), ZLM_RES_OK);
}

TEST_F(PresolveCertificate, FarkasVectorThatFailsOnTheTaskIsNotHandedOut)
{
  for (const Case &k : CASES)
    for (ZLMint32t opt : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
                          ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_OPTIMIZER_INTPNT}) {
      SCOPED_TRACE(std::string(k.file) + " " + std::to_string(opt));
      zolmatest::Problem p;
      ASSERT_NO_FATAL_FAILURE(solvelp(env, &task, k.file, false, opt, &p, [](ZLMtask_t) {}));
      bool optimal = false;
      for (const auto &[which, s] : definedsolutions(task, p)) {
        SCOPED_TRACE(which);
        EXPECT_NE(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
        if (s.solsta != ZLM_SOL_STA_OPTIMAL) continue;
        optimal = true;
        const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
        EXPECT_NEAR(c.pobj, k.optimum, 1e-7 * k.optimum);
      }
      EXPECT_TRUE(optimal);
    }
}

// An LP infeasible by 1e-4 in a side of 18.0001: after a doubleton block
// two rows of entries 166 and 498 give the root column bounds that cross by
// 2e-7, the rows' own violation of 1e-4 in the column's units. With the
// default perturbation tolerance the presolve certifies the infeasibility
// alone, with no optimizer iteration, instead of moving both bounds to
// their midpoint, which left a point missing a row by 5e-5 labelled
// optimal. With a tolerance of 1e-3 the presolve may absorb the crossing
// and settle the problem, but its point meets no optimal status on the
// task: the problem is solved again without presolve. The checker judges
// each certificate.
TEST_F(PresolveCertificate, InfeasibilityThatPresolveSettlesIsCertifiedOnTheTask)
{
  struct Row {
    double perturbation;  // ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION, 0 default
    bool presolved;       // the presolve decides the problem alone
  };
  for (const Row &row : {Row{0.0, true}, Row{1e-3, false}})
    for (ZLMint32t opt : {ZLM_OPTIMIZER_FREE, ZLM_OPTIMIZER_DUAL_SIMPLEX}) {
      SCOPED_TRACE(std::to_string(row.perturbation) + " " + std::to_string(opt));
      zolmatest::Problem p;
      ASSERT_NO_FATAL_FAILURE(
          solvelp(env, &task, "presolve_crossed_block.mps.gz", true, opt, &p, [&](ZLMtask_t t) {
            if (row.perturbation > 0.0)
              ASSERT_EQ(ZLM_putdouparam(t, ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION,
                                        row.perturbation),
                        ZLM_RES_OK);
          }));
      ZLMint32t iterations = 0;
      for (ZLMint32t item :
           {ZLM_IINF_INTPNT_ITER, ZLM_IINF_SIM_PRIMAL_ITER, ZLM_IINF_SIM_DUAL_ITER}) {
        ZLMint32t count = 0;
        ASSERT_EQ(ZLM_getintinf(task, item, &count), ZLM_RES_OK);
        iterations += count;
      }
      if (row.presolved) EXPECT_EQ(iterations, 0);
      bool certified = false;
      for (const auto &[which, s] : definedsolutions(task, p)) {
        SCOPED_TRACE(which);
        EXPECT_NE(s.solsta, ZLM_SOL_STA_OPTIMAL);
        if (s.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) continue;
        certified = true;
        const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
        EXPECT_GT(c.dobj, 0.0);
        EXPECT_LE(c.dviol, 1e-8 * c.dobj);
      }
      EXPECT_TRUE(certified);
    }
}

// Two rows of entries near 5e8, opposite but for 1e-4 on a column bounded
// in [-1, 5], ask that column for 1e4: the presolve certifies the
// infeasibility alone with the rows' duals, and the test of the task's
// data charges the column's 1e-4 to its upper bound. The certificate was
// handed out without that dual, its column equation missed by 1e-4 beside
// a dual objective of 1. Each optimizer's certificate, cold and after a
// hot start, satisfies its equations.
TEST_F(PresolveCertificate, FarkasVectorCarriesTheBoundDualsItsTestCharged)
{
  struct Row {
    ZLMint32t optimizer;
    bool hot;  // optimized again from the basis the first run left
  };
  for (const Row &row :
       {Row{ZLM_OPTIMIZER_DUAL_SIMPLEX, false}, Row{ZLM_OPTIMIZER_PRIMAL_SIMPLEX, false},
        Row{ZLM_OPTIMIZER_FREE, false}, Row{ZLM_OPTIMIZER_DUAL_SIMPLEX, true},
        Row{ZLM_OPTIMIZER_PRIMAL_SIMPLEX, true}}) {
    SCOPED_TRACE(std::to_string(row.optimizer) + (row.hot ? " hot" : ""));
    zolmatest::Problem p;
    ASSERT_NO_FATAL_FAILURE(solvelp(env, &task, "farkas_bounded_column_residual.mps", false,
                                    row.optimizer, &p, [](ZLMtask_t) {}));
    if (row.hot) {
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    }
    bool certified = false;
    for (const auto &[which, s] : definedsolutions(task, p)) {
      SCOPED_TRACE(which);
      EXPECT_NE(s.solsta, ZLM_SOL_STA_OPTIMAL);
      if (s.solsta != ZLM_SOL_STA_PRIM_INFEAS_CER) continue;
      certified = true;
      const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
      EXPECT_GT(c.dobj, 0.0);
      EXPECT_LE(c.dviol, 1e-8 * c.dobj);
    }
    EXPECT_TRUE(certified);
  }
}

}  // namespace
