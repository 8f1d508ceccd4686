// A ball too small for the linear rows: public QPs in the ball
// |x|^2 <= r, r a share of |x*|^2 at the optimum x*, where the smallest
// |x|^2 over the linear rows and bounds exceeds r. Near the certificate tau
// falls far below kappa while the iterate stays large, and the plainly
// refined directions missed the primal equations by far more than the
// residual the step had to cut: every step was refused and the run stalled
// (the dual objective at 6e6 on DUAL2, -3e29 on CVXQP1_S, 7e32 on CVXQP2_M)
// instead of ending on the certificate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct BallCase {
  const char *file;
  double factor;  // r = factor |x*|^2
  int32_t form, presolve;
};

ZLMtask_t readtask(ZLMenv_t env, const std::string &file)
{
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + file;
  EXPECT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), ZLM_RES_OK);
  return task;
}

TEST(QoBallInfeasible, EndsOnTheCertificate)
{
  const std::vector<BallCase> cases = {
      {"DUAL2.QPS.gz", 0.5, ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_ON},
      {"CVXQP1_S.QPS.gz", 0.9, ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_OFF},
      {"CVXQP2_M.QPS.gz", 0.5, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_ON},
  };
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
  for (const BallCase &cs : cases) {
    SCOPED_TRACE(std::string(cs.file) + " " + std::to_string(cs.factor));
    ZLMtask_t task = readtask(env, cs.file);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    const double r = cs.factor * zolmatest::squarednorm(task);

    // The judge: the smallest |x|^2 over the same rows and bounds.
    ZLMtask_t nearest = readtask(env, cs.file);
    int32_t n = 0;
    ASSERT_EQ(ZLM_getnumvar(nearest, &n), ZLM_RES_OK);
    std::vector<int32_t> all(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) all[j] = j;
    const std::vector<double> zero(static_cast<size_t>(n), 0.0), two(static_cast<size_t>(n), 2.0);
    ASSERT_EQ(ZLM_putclist(nearest, n, all.data(), zero.data()), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putcfix(nearest, 0.0), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putqobj(nearest, n, all.data(), all.data(), two.data()), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putobjsense(nearest, ZLM_OBJECTIVE_SENSE_MINIMIZE), ZLM_RES_OK);
    ASSERT_EQ(ZLM_optimizetrm(nearest, &trm), ZLM_RES_OK);
    int32_t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(nearest, ZLM_SOL_ITR, &solsta), ZLM_RES_OK);
    ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    double least = 0.0;
    ASSERT_EQ(ZLM_getdualobj(nearest, ZLM_SOL_ITR, &least), ZLM_RES_OK);
    ASSERT_GT(least, 1.01 * r);  // a lower bound on |x|^2 beyond the ball

    ASSERT_EQ(zolmatest::appendball(task, r), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, cs.form), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, cs.presolve), ZLM_RES_OK);
    // With the generic BLAS kernels DUAL2's run reaches the certificate at
    // its stall exit.
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), ZLM_RES_OK);
    EXPECT_EQ(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    ZLM_deletetask(&nearest);
    ZLM_deletetask(&task);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
