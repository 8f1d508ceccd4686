// An LP whose rows pin columns and agree only to a relative 1e-9
// (lpnearopt901068), solved by the interior point without the reductions,
// on one thread. With the basis identification on, its iterates met the
// optimality test at 103 times its tolerances at iteration 19, within the
// near factor of 1e4, then shrank with τ = 4.9e-8 above κ = 9.2e-9 and
// stalled four iterations later, beyond the near factor; the interior
// solution was unknown although a point the last test takes had been
// passed. The optimizer holds the best such point and answers with it
// when it stalls: the interior solution is optimal, with and without
// basis identification, and holds on the task within ten times the
// feasibility and gap tolerances, the room the check of the answer allows.
//
// A held optimum does not stand in for a certificate the stalled point
// leads to (lpnearray901207, infeasible by a hair, without the reductions,
// whose dual form the optimizer solves): its iterates met the optimality
// test within the near factor, then stalled with τ below κ, on a point
// that the driver projects onto a ray of the dual, a certificate of primal
// infeasibility. Answered with the held optimum, the interior
// solution missed the rows by 6e-7; it is the certificate again, which
// holds on the checker, with and without basis identification.
//
// An optimum that only the test at the near factor takes, or one that the
// judge of the problem before scaling turned down and that the run then
// answered with, is the optimizer's answer only when the judge takes it
// within the room the task's check allows. Two small LPs with entries from
// 3e-11 to 40 (lpnearstall901005, lpnearstall901007) stalled with their
// scaled residuals at 4.5 and 99 times the tolerances, within the near
// factor, on points that missed a reduced cost by 3e-5 and 2e-5 of the
// costs' size (6000 to 8000 times the judge's bound); an infeasible LP
// with entries from 1e-6 to 2e4 (lpturneddown901154) met the relaxed test
// with the judge's measure at 87 and the test at the near factor at 1.2e4.
// The optimizer called each optimal, and the task's check took it back.
//
// The judge measures what the task's check will see: a column's residual
// as its bound duals leave it once the answer is cleaned, a boxed column's
// net of its bound row's slack, nothing within the rounding of its terms.
// Three small LPs (lpjudged901224, 901225, 901230) whose optima hold on the
// task were rated far beyond the bound by a judge that charged a boxed
// column and its bound slack each on its own, or the rounding of bound
// duals of 8e14 on a row's slack of scale 4e-10, and lost their status.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmatask.h"

namespace {

class IpoHeldOptimum : public EnvTaskTest {
protected:
  // Reads the file of the test data folder into a new task, for the
  // interior point without presolve on one thread.
  void load(const char *file, ZLMint32t basis)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + file;
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  }
};

TEST_F(IpoHeldOptimum, StalledRunAnswersWithTheBestPointThatMetTheTest)
{
  for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
    SCOPED_TRACE(basis == ZLM_BI_ALWAYS ? "with basis identification" : "without");
    ASSERT_NO_FATAL_FAILURE(load("lpnearopt901068.mps.gz", basis));
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << "response " << trm;
    const zolmatest::Relative r = zolmatest::relative(p, zolmatest::check(p, s, 1.0, 1e-9));
    EXPECT_LE(r.primal, 1e-7);
    EXPECT_LE(r.dual, 1e-7);
    EXPECT_LE(r.gap, 1e-7);
  }
}

TEST_F(IpoHeldOptimum, StallTowardsARayKeepsItsCertificate)
{
  for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
    SCOPED_TRACE(basis == ZLM_BI_ALWAYS ? "with basis identification" : "without");
    ASSERT_NO_FATAL_FAILURE(load("lpnearray901207.mps.gz", basis));
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << "response " << trm;
    // The Farkas objective is 1.9e-8 of duals of size 3, bounds up to 9.2:
    // the residual, at the rounding of its products, is held to what it
    // can move that objective by over the largest bound.
    const zolmatest::Check r = zolmatest::check(p, s, 0.0, 1e-9);
    ASSERT_GT(r.dobj, 0.0);
    const double reach = 1.0 + std::fmax(zolmatest::finitemax(p.blc), zolmatest::finitemax(p.buc)) +
                         std::fmax(zolmatest::finitemax(p.blx), zolmatest::finitemax(p.bux));
    EXPECT_LE(r.dviol * reach, 1e-5 * r.dobj) << r.dviol << " " << r.dobj << " " << reach;
  }
}

// The optimizer's own verdict is the status of the interior solution the
// task receives: the task's check never takes back an optimum, and the
// optimum it keeps holds within ten times the tolerances. The judged LPs
// keep their optima (lpjudged901230 has one only under some kernels). With
// the basis identification, lpjudged901224's interior optimum has bound
// duals of 8e14 on a ranged row at its lower bound; their rounding leaves
// the row's slack a residual of -0.25, which put on the upper bound's dual
// when the answer was written moved the dual objective by 0.5.
TEST_F(IpoHeldOptimum, OptimumIsTheAnswerOnlyWhereTheJudgeTakesIt)
{
  constexpr ZLMint32t bi = ZLM_BI_ALWAYS, never = ZLM_BI_NEVER;
  const struct {
    const char *file;
    ZLMint32t basis;
    bool optimal;
  } cases[] = {
      {"lpnearstall901005.mps.gz", bi, false},  {"lpnearstall901005.mps.gz", never, false},
      {"lpnearstall901007.mps.gz", bi, false},  {"lpnearstall901007.mps.gz", never, false},
      {"lpturneddown901154.mps.gz", bi, false}, {"lpturneddown901154.mps.gz", never, false},
      {"lpjudged901224.mps.gz", bi, true},      {"lpjudged901224.mps.gz", never, true},
      {"lpjudged901225.mps.gz", bi, true},      {"lpjudged901225.mps.gz", never, true},
      {"lpjudged901230.mps.gz", bi, false},     {"lpjudged901230.mps.gz", never, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.basis == bi ? " with basis identification" : " without"));
    ASSERT_NO_FATAL_FAILURE(load(c.file, c.basis));
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_INTPNT_SOLUTION_STATUS], s.solsta)
        << "response " << trm;
    if (c.optimal) EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << "response " << trm;
    if (s.solsta != ZLM_SOL_STA_OPTIMAL) continue;
    const zolmatest::Relative r = zolmatest::relative(p, zolmatest::check(p, s, 1.0, 1e-9));
    EXPECT_LE(r.primal, 1e-7);
    EXPECT_LE(r.dual, 1e-7);
    EXPECT_LE(r.gap, 1e-7);
  }
}

}  // namespace
