// Unbounded convex QPs whose Q = B'B has low rank: each has a direction d
// with B d = 0 that keeps its rows and bounds and lowers the objective.
// The factor of Q lifts the pivots that elimination leaves at zero, so the
// conic form has an optimum where the QP has none, and its point points
// along d only up to its part off the ray: the directions of such points
// missed Q d = 0 by far more than 1e-6 of their slopes, and the runs ended
// unknown. Each run must end on a certificate of dual infeasibility that
// the shared checker accepts on the QP's own data, with presolve and
// without, in either form; boxed, the same QPs have an optimum that every
// run finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/checker.h"
#include "qo_forms.h"
#include "qo_ray.h"
#include "zolma.h"

namespace {

// Each ended unknown before: 4 to 20 variables, 2 to 11 rows, at points of
// size 22 to 1e4 (lowrank_ray_138013 the nearest, lowrank_ray_138062 one
// whose perturbation term was far below its objective of 1.7e6), and
// lowrank_ray_138362 without presolve at a point of size 0.94 on its ray.
const char *const kFiles[] = {"lowrank_ray_138131", "lowrank_ray_138252", "lowrank_ray_138052",
                              "lowrank_ray_138089", "lowrank_ray_138062", "lowrank_ray_138013",
                              "lowrank_ray_138362"};

ZLMtask_t readtask(const std::string &file, const QoFormSetting &s)
{
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_maketask(nullptr, 0, 0, &task), ZLM_RES_OK);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/" + file + ".opf";
  EXPECT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, s.param, s.value), ZLM_RES_OK);
  return task;
}

TEST(QoCleanedRay, AnUnboundedLowRankQpEndsOnARayTheCheckerAccepts)
{
  for (const char *file : kFiles)
    for (const QoFormSetting &s : kQoFormSettings) {
      SCOPED_TRACE(std::string(file) + ", " + s.name);
      ZLMtask_t task = readtask(file, s);
      const zolmatest::Problem p = zolmatest::gather(task);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      const zolmatest::Solution sol = zolmatest::fetch(task, p);
      ASSERT_EQ(sol.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
      expectimprovingray(p, sol);
      ZLM_deletetask(&task);
    }
}

// The same QPs with every variable in [-100, 100]: bounded, so no ray may
// be answered, and each run ends at its optimum.
TEST(QoCleanedRay, ABoxedTwinEndsAtItsOptimum)
{
  for (const char *file : kFiles)
    for (const QoFormSetting &s : kQoFormSettings) {
      SCOPED_TRACE(std::string(file) + ", " + s.name);
      ZLMtask_t task = readtask(file, s);
      int32_t n = 0;
      ASSERT_EQ(ZLM_getnumvar(task, &n), ZLM_RES_OK);
      for (int32_t j = 0; j < n; ++j)
        ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, -100.0, 100.0), ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(task);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      const zolmatest::Solution sol = zolmatest::fetch(task, p);
      ASSERT_EQ(sol.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Relative r = zolmatest::relative(p, zolmatest::check(p, sol, 1.0, 1e-6));
      EXPECT_LE(r.primal, 1e-7);
      EXPECT_LE(r.dual, 1e-7);
      EXPECT_LE(r.gap, 1e-6);
      ZLM_deletetask(&task);
    }
}

}  // namespace
