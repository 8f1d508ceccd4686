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
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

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

}  // namespace
