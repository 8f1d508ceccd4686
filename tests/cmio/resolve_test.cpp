// Solving a mixed-integer task again after it was changed, with the integer
// solution of the earlier solve still in the task as start values: the
// answer must equal that of the same task solved without them, and the
// stored solution must be the one whose objective the optimizer reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Outcome {
  int32_t solsta = -1;
  double pobj = NAN, objint = NAN, bound = NAN;
};

Outcome optimize(ZLMtask_t task)
{
  Outcome o;
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &o.solsta), 0);
  EXPECT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &o.pobj), 0);
  EXPECT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_OBJ_INT, &o.objint), 0);
  EXPECT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_OBJ_BOUND, &o.bound), 0);
  return o;
}

class MioResolve : public EnvTaskTest {};

// p0033 after a cut-and-fix sequence: two variables fixed, two rows that cut
// off earlier solutions, two binaries relaxed to continuous; the start
// values are the integer solution of the task before the binaries were
// relaxed (objective 3423). A restart of the search presolves over global
// bounds that exclude the start's values; the final polish of the incumbent
// used to take a point that is worse on the task (3516.65) and store it as
// the integer optimal solution.
TEST_F(MioResolve, StartValuesOutsideTheRestartBoundsKeepTheBestSolution)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/p0033.mps.gz";
  ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
  ASSERT_EQ(ZLM_putvarbound(task, 10, ZLM_BK_RA, 0.0, 0.0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 16, ZLM_BK_RA, 1.0, 1.0), 0);
  const int32_t rowa[] = {1, 16, 17, 21, 22, 23}, rowb[] = {0, 6, 22, 24, 25, 28};
  const double ones[] = {1, 1, 1, 1, 1, 1};
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  ASSERT_EQ(ZLM_putarow(task, 16, 6, rowa, ones), 0);
  ASSERT_EQ(ZLM_putarow(task, 17, 6, rowb, ones), 0);
  ASSERT_EQ(ZLM_putconbound(task, 16, ZLM_BK_UP, -INFINITY, 5.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 17, ZLM_BK_UP, -INFINITY, 5.0), 0);
  ASSERT_EQ(ZLM_putvartype(task, 18, ZLM_VAR_TYPE_CONT), 0);
  ASSERT_EQ(ZLM_putvartype(task, 29, ZLM_VAR_TYPE_CONT), 0);

  ZLMtask_t fresh = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &fresh), 0);
  const Outcome cold = optimize(fresh);
  ZLM_deletetask(&fresh);
  ASSERT_EQ(cold.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  EXPECT_NEAR(cold.pobj, 3266.65, 1e-6);

  const double start[33] = {1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1,
                            0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, start), 0);
  const Outcome hot = optimize(task);
  ASSERT_EQ(hot.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  EXPECT_NEAR(hot.pobj, cold.pobj, 1e-4 * std::fabs(cold.pobj));
  EXPECT_NEAR(hot.pobj, hot.objint, 1e-6 * std::fabs(hot.objint));
  EXPECT_LE(hot.pobj - hot.bound, 1e-4 * std::fabs(hot.pobj));
  double start_obj = 0.0;
  std::vector<double> c(33);
  ASSERT_EQ(ZLM_getc(task, c.data()), 0);
  for (int j = 0; j < 33; ++j) start_obj += c[j] * start[j];
  EXPECT_LE(hot.pobj, start_obj);
}

// khb05250 after bound, cost and sense changes and the removal of rows and
// variables, kept with the integer solution of its last solve (113571776)
// and presolve off. An integral node relaxation holds the optimum
// (113207275), but its binaries, set to their exact values, move a row of
// large coefficients 3e-6 out of its side: the point used to be refused,
// the node left undecided and the run ended on a numerical problem with the
// start's solution.
TEST_F(MioResolve, IntegralRelaxationWithinItsToleranceIsASolution)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/khb05250_changed.task.gz";
  ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
  ZLMbooleant defined = 0;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &defined), 0);
  ASSERT_TRUE(defined);
  for (bool start : {false, true}) {
    SCOPED_TRACE(start ? "with the start values" : "without them");
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_clonetask(task, &t), 0);
    if (!start) ASSERT_EQ(ZLM_deletesolution(t, ZLM_SOL_ITG), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    EXPECT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK);
    EXPECT_EQ(trm, ZLM_RES_OK);
    int32_t solsta = -1;
    double pobj = NAN;
    EXPECT_EQ(ZLM_getsolsta(t, ZLM_SOL_ITG, &solsta), 0);
    EXPECT_EQ(ZLM_getprimalobj(t, ZLM_SOL_ITG, &pobj), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    EXPECT_NEAR(pobj, 113207275.0, 1e-4 * 113207275.0);
    ZLM_deletetask(&t);
  }
}

}  // namespace
