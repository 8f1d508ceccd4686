// The hot-start statistics of the simplex engine in the task's private
// information items after a run of the hot-started simplex, on both solve
// paths: every item equals the engine's item of the same name, and a run
// from the basic solution shows the hot start and its counters.
#include "task_fixture.h"

#include <string>
#include <utility>

#include "simng/task.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/drivers/zolmasimng_transform.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"

namespace {

// The private items and the engine items they copy.
const std::pair<int32_t, int32_t> kIntItems[] = {
    {ZOLMA_PIINF_SIMPLEX_HOTSTART, SIM_OIINF_HOTSTART},
    {ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE, SIM_OIINF_HOTSTART_TASKSOURCE},
    {ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_BASIS, SIM_OIINF_HOTSTART_TASKSOURCE_BASIS},
    {ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_BASIS_DISTANCE,
     SIM_OIINF_HOTSTART_TASKSOURCE_BASIS_DISTANCE},
    {ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_FACTOR, SIM_OIINF_HOTSTART_TASKSOURCE_FACTOR},
    {ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS,
     SIM_OIINF_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS},
    {ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_TRANSPOSE, SIM_OIINF_HOTSTART_TASKSOURCE_TRANSPOSE},
    {ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_ADD,
     SIM_OIINF_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_ADD},
    {ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_DEL,
     SIM_OIINF_HOTSTART_TASKSOURCE_MATRIX_DISTANCE_DEL},
};
const std::pair<int32_t, int32_t> kLongItems[] = {
    {ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_COLSTA_INPUT, SIM_OLINF_HOTSTART_NUM_COLSTA_INPUT},
    {ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_COLSTA_ACCEPTED, SIM_OLINF_HOTSTART_NUM_COLSTA_ACCEPTED},
    {ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_BAS_INPUT, SIM_OLINF_HOTSTART_NUM_BAS_INPUT},
    {ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_BAS_ACCEPTED, SIM_OLINF_HOTSTART_NUM_BAS_ACCEPTED},
};

class SimngPutinfo : public TaskTest, public ::testing::WithParamInterface<int32_t> {
protected:
  // afiro with the path's presolve mode and the engine state kept.
  void SetUp() override
  {
    TaskTest::SetUp();
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, GetParam()), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_CACHE, 1), 0);
  }
  static bool direct() { return GetParam() == ZLM_PRESOLVE_MODE_OFF; }
  // Every copied item set to -1, then one run of the hot-started driver.
  void run()
  {
    for (const auto &item : kIntItems) task->iinfprivate[item.first] = -1;
    for (const auto &item : kLongItems) task->liinfprivate[item.first] = -1;
    ASSERT_EQ(zolmasimng_optimize(task), 0);
    ASSERT_EQ(zolmasol_getsolsta(task, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
    ASSERT_NE(task->simngstate, nullptr);
  }
  int32_t item(int32_t k) { return zolmainfo_getiinfprivate(task, k); }
  int64_t longitem(int32_t k) { return zolmainfo_getliinfprivate(task, k); }
  // The items of the kept engine task of the last run equal the task's.
  void matchesengine()
  {
    simtask_infoout out;
    task->simngstate->engine->get_info(out);
    for (const auto &p : kIntItems) EXPECT_EQ(item(p.first), out.iinf[p.second]) << p.first;
    for (const auto &p : kLongItems) EXPECT_EQ(longitem(p.first), out.linf[p.second]) << p.first;
  }
};

TEST_P(SimngPutinfo, HotStartItemsOfColdAndHotRuns)
{
  // Without a basic solution the run is cold: no hot start, no counts.
  run();
  matchesengine();
  EXPECT_EQ(item(ZOLMA_PIINF_SIMPLEX_HOTSTART), 0);
  EXPECT_EQ(item(ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE), 0);
  EXPECT_EQ(longitem(ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_COLSTA_INPUT), 0);

  // From the optimal basic solution with the cache off: the plain hot
  // start from the status keys, every basic key accepted...
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_CACHE, 0), 0);
  run();
  EXPECT_EQ(item(ZOLMA_PIINF_SIMPLEX_HOTSTART), 1);
  EXPECT_EQ(item(ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE), 0);
  const int64_t numcol = task->iinf[ZLM_IINF_SIM_NUMVAR], numrow = task->iinf[ZLM_IINF_SIM_NUMCON];
  ASSERT_GT(numrow, 0);
  EXPECT_EQ(longitem(ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_COLSTA_INPUT), numcol);
  EXPECT_GT(longitem(ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_COLSTA_ACCEPTED), 0);
  EXPECT_LE(longitem(ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_COLSTA_ACCEPTED), numcol);
  EXPECT_EQ(longitem(ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_BAS_INPUT), numrow);
  EXPECT_EQ(longitem(ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_BAS_ACCEPTED), numrow);
  EXPECT_EQ(task->liinf[ZLM_LIINF_SIMPLEX_ITER], 0);

  // ...and with the cache on from the engine task the cold run kept: its
  // basis is the one of the status keys (distance 0).
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_CACHE, 1), 0);
  run();
  matchesengine();
  EXPECT_EQ(item(ZOLMA_PIINF_SIMPLEX_HOTSTART), 1);
  EXPECT_EQ(item(ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE), 1);
  EXPECT_EQ(item(ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_BASIS), 1);
  EXPECT_EQ(item(ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE_BASIS_DISTANCE), 0);
  EXPECT_EQ(longitem(ZOLMA_PLIINF_SIMPLEX_HOTSTART_NUM_BAS_INPUT), numrow);
}

INSTANTIATE_TEST_SUITE_P(Paths, SimngPutinfo,
                         ::testing::Values(ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON),
                         [](const ::testing::TestParamInfo<int32_t> &info) {
                           return info.param == ZLM_PRESOLVE_MODE_OFF ? "direct" : "presolve";
                         });

}  // namespace
