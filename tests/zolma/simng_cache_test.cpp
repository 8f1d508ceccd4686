// The cached simplex state across optimizations of one task, on both solve
// paths of the hot-started simplex (presolve off: the direct path; on: the
// presolve path): the run keeps its engine task with ZLM_IPAR_SIM_CACHE on,
// and the next run after a bound change starts from it and reaches the
// optimum of a cold solve; with the cache off nothing new is kept.
#include "task_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "simng/task.h"
#include "zolma/drivers/zolmasimng_transform.h"
#include "zolma/zolmasol.h"

namespace {

class SimngCache : public TaskTest, public ::testing::WithParamInterface<int32_t> {
protected:
  // afiro, solved once by the linear driver's dual simplex so that the
  // task holds a basic solution; the later runs take the hot-started
  // simplex's path of the presolve mode of the parameter.
  void SetUp() override
  {
    TaskTest::SetUp();
    read(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_CACHE, 1), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    ASSERT_EQ(zolmasol_getsolsta(task, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
    EXPECT_EQ(task->simngstate, nullptr);  // the linear driver keeps nothing
  }
  static void read(ZLMtask_t t)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz";
    ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, GetParam()), 0);
  }
  static bool direct() { return GetParam() == ZLM_PRESOLVE_MODE_OFF; }
  static double obj(ZLMtask_t t)
  {
    double v = 0.0;
    EXPECT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &v), 0);
    return v;
  }
  static int64_t iterations(ZLMtask_t t) { return t->liinf[ZLM_LIINF_SIMPLEX_ITER]; }
  // The engine information of the kept engine task.
  int32_t kept(int32_t item) const
  {
    simtask_infoout out;
    task->simngstate->engine->get_info(out);
    return out.iinf[item];
  }
  // The variable of largest value, and the objective and iterations of a
  // cold solve of a fresh task with its upper bound at `bound`.
  struct Cold {
    double obj = 0.0;
    int64_t iter = 0;
  };
  Cold cold(int32_t j, double bound)
  {
    Cold c;
    ZLMtask_t fresh = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &fresh), 0);
    read(fresh);
    EXPECT_EQ(ZLM_putvarbound(fresh, j, ZLM_BK_RA, 0.0, bound), 0);
    EXPECT_EQ(ZLM_optimize(fresh), 0);
    EXPECT_EQ(zolmasol_getsolsta(fresh, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
    c.obj = obj(fresh);
    c.iter = fresh->iinf[ZLM_IINF_SIM_DUAL_ITER] + fresh->iinf[ZLM_IINF_SIM_PRIMAL_ITER];
    EXPECT_EQ(ZLM_deletetask(&fresh), 0);
    return c;
  }
};

TEST_P(SimngCache, ASecondRunAfterABoundChangeStartsFromTheKeptEngineTask)
{
  // The run from the basic solution keeps its engine task; there was no
  // state to start from.
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_EQ(zolmasol_getsolsta(task, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  ASSERT_NE(task->simngstate, nullptr);
  const simtask *first = task->simngstate->engine;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(kept(SIM_OIINF_HOTSTART_TASKSOURCE), 0);

  // The variable of largest value, bounded at half of it.
  const int32_t n = task->numvar;
  const double *xx = zolmasol_getxx(task, ZLM_SOL_BAS);
  int32_t big = 0;
  for (int32_t j = 1; j < n; ++j)
    if (xx[j] > xx[big]) big = j;
  const double bound = 0.5 * xx[big];
  ASSERT_GT(bound, 1e-3);
  const double before = obj(task);
  ASSERT_EQ(ZLM_putvarbound(task, big, ZLM_BK_RA, 0.0, bound), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_EQ(zolmasol_getsolsta(task, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  const Cold ref = cold(big, bound);
  EXPECT_NEAR(obj(task), ref.obj, 1e-7 * (1.0 + std::fabs(ref.obj)));
  EXPECT_GT(obj(task), before + 1e-6);  // afiro minimizes: the bound costs
  ASSERT_NE(task->simngstate, nullptr);
  EXPECT_NE(task->simngstate->engine, first);
  // The direct path's engine problem keeps its rows, so the run started
  // from the kept engine task, whose basis it took as it was.
  if (direct()) {
    EXPECT_EQ(kept(SIM_OIINF_HOTSTART_TASKSOURCE), 1);
    EXPECT_EQ(kept(SIM_OIINF_HOTSTART_TASKSOURCE_BASIS), 1);
  }
  EXPECT_LT(iterations(task), ref.iter);

  // With the cache off the run keeps nothing: the state of the last run
  // stays, and the answer is right all the same.
  const simtask *second = task->simngstate->engine;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_CACHE, 0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, big, ZLM_BK_RA, 0.0, 0.5 * bound), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_EQ(zolmasol_getsolsta(task, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  const Cold ref2 = cold(big, 0.5 * bound);
  EXPECT_NEAR(obj(task), ref2.obj, 1e-7 * (1.0 + std::fabs(ref2.obj)));
  ASSERT_NE(task->simngstate, nullptr);
  EXPECT_EQ(task->simngstate->engine, second);
}

// A constraint added between the runs: the kept engine task has a row fewer
// (the presolved problems here too), so the run takes the plain hot start
// from the status keys and still reaches the optimum of a cold solve; its
// own engine task is kept then.
TEST_P(SimngCache, AnAddedConstraintTakesThePlainHotStart)
{
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_NE(task->simngstate, nullptr);
  const double before = obj(task);
  // The sum of all variables at most half its value at the optimum.
  const int32_t n = task->numvar, m = task->numcon;
  const double *xx = zolmasol_getxx(task, ZLM_SOL_BAS);
  double sum = 0.0;
  for (int32_t j = 0; j < n; ++j) sum += xx[j];
  ASSERT_GT(sum, 1.0);
  const auto addrow = [&](ZLMtask_t t) {
    ASSERT_EQ(ZLM_appendcons(t, 1), 0);
    for (int32_t j = 0; j < n; ++j) ASSERT_EQ(ZLM_putaij(t, m, j, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(t, m, ZLM_BK_UP, -1e30, 0.5 * sum), 0);
  };
  addrow(task);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_EQ(zolmasol_getsolsta(task, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  ASSERT_NE(task->simngstate, nullptr);
  EXPECT_EQ(kept(SIM_OIINF_HOTSTART), 1);
  EXPECT_EQ(kept(SIM_OIINF_HOTSTART_TASKSOURCE), 0);
  if (direct()) EXPECT_EQ(task->simngstate->engine->get_numcon(), m + 1);
  ZLMtask_t fresh = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &fresh), 0);
  read(fresh);
  addrow(fresh);
  ASSERT_EQ(ZLM_optimize(fresh), 0);
  ASSERT_EQ(zolmasol_getsolsta(fresh, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  EXPECT_NEAR(obj(task), obj(fresh), 1e-7 * (1.0 + std::fabs(obj(fresh))));
  EXPECT_GT(obj(task), before + 1e-6);
  EXPECT_EQ(ZLM_deletetask(&fresh), 0);
}

// The cached state goes with the problem: a new problem read into the task
// releases it (the fixture's deletion checks that nothing leaked).
TEST_P(SimngCache, ReadingANewProblemReleasesTheState)
{
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_NE(task->simngstate, nullptr);
  read(task);
  EXPECT_EQ(task->simngstate, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Paths, SimngCache,
                         ::testing::Values(ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON),
                         [](const ::testing::TestParamInfo<int32_t> &info) {
                           return info.param == ZLM_PRESOLVE_MODE_OFF ? "direct" : "presolve";
                         });

}  // namespace
