// The cached simplex state of the direct path after a bound change: the
// run that starts from the kept engine task takes over its basis factor
// and its dual pricing weights (the basis did not change), and it reaches
// the objective of the same sequence with the cache off. The disabled case prints the iterations
// and times of that run with the cache on and off over the public netlib files of the test data
// (--gtest_also_run_disabled_tests).
#include "task_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "simng/task.h"
#include "zolma/drivers/zolmasimng_transform.h"
#include "zolma/zolmasol.h"

namespace {

// The last run of the sequence: objective, simplex iterations, seconds,
// and whether its engine took the kept engine's factor.
struct LastRun {
  double obj = 0.0;
  int64_t iter = 0;
  double seconds = 0.0;
  int32_t factor = 0, weights = 0;
  int32_t solsta = -1;
};

// Reads the file and optimizes it with the dual simplex without presolve
// (the linear driver); then bounds the variable of largest value with a
// zero lower bound at 3/4 of that value and optimizes again (the
// hot-started simplex, which keeps its engine task with the cache on);
// then at half that value, and the last run is measured.
LastRun sequence(ZLMenv_t env, const std::string &file, bool cache)
{
  LastRun r;
  ZLMtask_t t = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + file;
  EXPECT_EQ(ZLM_readdata(t, path.c_str()), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_CACHE, cache ? 1 : 0), 0);
  EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
  EXPECT_EQ(ZLM_optimize(t), 0);
  EXPECT_EQ(zolmasol_getsolsta(t, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
  const double *xx = zolmasol_getxx(t, ZLM_SOL_BAS);
  int32_t big = -1;
  for (int32_t j = 0; j < t->numvar; ++j) {
    ZLMint32t bk = 0;
    double bl = 0.0, bu = 0.0;
    EXPECT_EQ(ZLM_getvarbound(t, j, &bk, &bl, &bu), 0);
    if (bk == ZLM_BK_LO && bl == 0.0 && (big < 0 || xx[j] > xx[big])) big = j;
  }
  EXPECT_GE(big, 0);
  if (big < 0) {
    ZLM_deletetask(&t);
    return r;
  }
  const double value = xx[big];
  EXPECT_EQ(ZLM_putvarbound(t, big, ZLM_BK_RA, 0.0, 0.75 * value), 0);
  EXPECT_EQ(ZLM_optimize(t), 0);
  if (zolmasol_getsolsta(t, ZLM_SOL_BAS) != ZLM_SOL_STA_OPTIMAL) {
    // Cut off already: nothing to measure.
    ZLM_deletetask(&t);
    return r;
  }
  EXPECT_EQ(ZLM_putvarbound(t, big, ZLM_BK_RA, 0.0, 0.5 * value), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZLM_optimize(t), 0);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The bound may cut every point off.
  r.solsta = zolmasol_getsolsta(t, ZLM_SOL_BAS);
  if (r.solsta == ZLM_SOL_STA_OPTIMAL) EXPECT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &r.obj), 0);
  r.iter = t->liinf[ZLM_LIINF_SIMPLEX_ITER];
  if (t->simngstate && t->simngstate->engine) {
    simtask_infoout out;
    t->simngstate->engine->get_info(out);
    r.factor = out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE_FACTOR];
    r.weights = out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE_DUAL_STEEPEST_EDGE_WEIGHTS];
  }
  EXPECT_EQ(ZLM_deletetask(&t), 0);
  return r;
}

class SimngCacheTakeover : public TaskTest {};

TEST_F(SimngCacheTakeover, ABoundChangeKeepsTheFactorAndTheAnswer)
{
  for (const char *file : {"e226.mps.gz", "stocfor2.mps.gz", "degen3.mps.gz"}) {
    SCOPED_TRACE(file);
    const LastRun on = sequence(env, file, true), off = sequence(env, file, false);
    EXPECT_EQ(on.factor, 1);
    EXPECT_EQ(off.factor, 0);
    EXPECT_EQ(on.solsta, off.solsta);
    EXPECT_NEAR(on.obj, off.obj, 1e-7 * (1.0 + std::fabs(off.obj)));
    EXPECT_EQ(on.weights, 1);
    EXPECT_EQ(off.weights, 0);
  }
}

TEST_F(SimngCacheTakeover, DISABLED_PrintsTheRunAfterABoundChange)
{
  const char *files[] = {"afiro",  "adlittle", "sc50a",    "scfxm1",  "e226",
                         "25fv47", "woodw",    "stocfor2", "degen3",  "80bau3b",
                         "fit2p",  "greenbea", "perold",   "pilot87", "qap8"};
  double sum_on = 0.0, sum_off = 0.0;
  int64_t it_on = 0, it_off = 0;
  std::printf("%-10s %8s %8s %10s %10s %6s %7s %6s\n", "file", "it_off", "it_on", "s_off", "s_on",
              "factor", "weights", "solsta");
  for (const char *f : files) {
    const LastRun off = sequence(env, std::string(f) + ".mps.gz", false);
    const LastRun on = sequence(env, std::string(f) + ".mps.gz", true);
    EXPECT_EQ(on.solsta, off.solsta) << f;
    EXPECT_NEAR(on.obj, off.obj, 1e-7 * (1.0 + std::fabs(off.obj))) << f;
    std::printf("%-10s %8lld %8lld %10.4f %10.4f %6d %7d %6d\n", f,
                static_cast<long long>(off.iter), static_cast<long long>(on.iter), off.seconds,
                on.seconds, on.factor, on.weights, on.solsta);
    sum_on += on.seconds;
    sum_off += off.seconds;
    it_on += on.iter;
    it_off += off.iter;
  }
  std::printf("%-10s %8lld %8lld %10.4f %10.4f\n", "total", static_cast<long long>(it_off),
              static_cast<long long>(it_on), sum_off, sum_on);
}

}  // namespace
