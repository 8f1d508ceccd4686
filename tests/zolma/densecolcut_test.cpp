// A conic problem with exponential cones and long columns, made infeasible
// by an objective cut c'x <= z* - 0.01(1 + |z*|): late in the run the scales
// spread so far that the update by the split-off dense columns breaks down
// at every regularization, and the run used to end unknown after a stall at
// 17 iterations. The factorization then takes the columns into its sparse
// factor. (With dense columns off from the start the same cut problem
// depends on the thread count: one thread ends it unknown after 18
// iterations, so that setting is no reference here.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

TEST(DenseColumnCut, InfeasibleExponentialConeProblemEndsWithItsCertificate)
{
  const double optimum = 0.01648143644;
  {
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(nullptr, 0, 0, &t), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/cblib/LogExpCR-n20-m400.cbf.gz";
    ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_INTPNT_OFF_COL_TRH, 40), 0);
    // A fixed thread count: the factorization's parallel kernels (one
    // thread takes the serial ones, whose roundings end this run at a
    // certificate 1.5e-9 off with the generic BLAS kernels).
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 4), 0);
    const zolmatest::Problem original = zolmatest::gather(t);
    const double cut = optimum - 1e-2 * (1.0 + std::fabs(optimum));
    ASSERT_EQ(zolmatest::appendobjectivecut(t, original, cut), 0);
    const zolmatest::Problem p = zolmatest::gather(t);
    // The run may end by the stalled run's end test (with the generic BLAS
    // kernels it does, with dense columns or without); the certificate is
    // judged from the task's data either way.
    ZLMrescodee trm = ZLM_RES_ERR_UNKNOWN;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(t, p);
    EXPECT_EQ(s.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
    EXPECT_GT(c.dobj, 0.0);
    EXPECT_LE(c.dviol, 1e-9 * c.dobj);
    EXPECT_TRUE(c.dcone);
    ZLM_deletetask(&t);
  }
}

}  // namespace
