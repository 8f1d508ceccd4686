// The hot-started simplex driver run cold on netlib instances, beside the
// linear optimizer's simplex on the same files (as it runs by default, and
// with folding off). The disabled case prints iterations and times per
// instance for both algorithms and both presolve modes (run it with
// --gtest_also_run_disabled_tests; SIMNG_NETLIB_ONLY=word keeps the files
// whose name holds the word, SIMNG_NETLIB_NOPWL=1 turns the driver's
// piecewise-linear detection off, SIMNG_NETLIB_PRECISION=1 asks every run
// for extended precision).
#include "task_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"

namespace {

struct Instance {
  const char *file;
  double optimum;
};

const Instance kNetlib[] = {
    {"afiro.mps.gz", -4.6475314286E+02},    {"adlittle.mps.gz", 2.2549496316E+05},
    {"sc50a.mps.gz", -6.4575077059E+01},    {"scfxm1.mps.gz", 1.8416759028E+04},
    {"e226.mps.gz", -1.16389290724E+01},    {"25fv47.mps.gz", 5.5018458883E+03},
    {"stocfor2.mps.gz", -3.9024408538E+04}, {"qap8.mps.gz", 2.0350000000E+02},
    {"woodw.mps.gz", 1.3044763331E+00},     {"degen3.mps.gz", -9.8729400000E+02},
    {"perold.mps.gz", -9.3807552782E+03},   {"pilot87.mps.gz", 3.0171034734E+02},
    {"greenbea.mps.gz", -7.2555248130E+07}, {"80bau3b.mps.gz", 9.8722419241E+05},
    {"fit2p.mps.gz", 6.8464293294E+04},
};

struct Outcome {
  int32_t r = -1, solsta = -1;
  double obj = 0.0, seconds = 0.0;
  int64_t iter = 0;
  int32_t folded = -1, pieces = 0;
};

class SimngNetlib : public TaskTest {
protected:
  // One cold solve of a fresh copy of the file: through the hot-started
  // driver itself (hot) or through the optimize dispatch (the linear
  // optimizer's simplex, as no basic solution is defined).
  Outcome solve(const char *file, int32_t optimizer, int32_t presolve, bool hot,
                int32_t folding = -1)
  {
    ZLMtask_t t = nullptr;
    Outcome run;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + file;
    EXPECT_EQ(ZLM_readdata(t, path.c_str()), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    if (folding >= 0) EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_FOLDING_USE, folding), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    if (const char *precision = std::getenv("SIMNG_NETLIB_PRECISION"))
      EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_PRECISION, std::atoi(precision)), 0);
    if (std::getenv("SIMNG_NETLIB_NOPWL"))
      EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_DETECT_PWL, 0), 0);
    const auto t0 = std::chrono::steady_clock::now();
    run.r = hot ? zolmasimng_optimize(t) : ZLM_optimize(t);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.solsta = zolmasol_isdefined(t, ZLM_SOL_BAS) ? zolmasol_getsolsta(t, ZLM_SOL_BAS) : -1;
    if (run.solsta >= 0) EXPECT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &run.obj), 0);
    run.folded = t->iinf[ZLM_IINF_FOLDING_APPLIED];
    run.pieces = hot ? t->iinfprivate[ZOLMA_PIINF_SIMPLEX_PWL_NUM_VARIABLES] : 0;
    run.iter = t->liinf[ZLM_LIINF_SIMPLEX_ITER];
    if (!hot)
      run.iter =
          static_cast<int64_t>(t->iinf[ZLM_IINF_SIM_DUAL_ITER]) + t->iinf[ZLM_IINF_SIM_PRIMAL_ITER];
    ZLM_deletetask(&t);
    return run;
  }
  static bool agrees(const Outcome &run, double optimum)
  {
    return run.r == 0 && run.solsta == ZLM_SOL_STA_OPTIMAL &&
           std::fabs(run.obj - optimum) <= 1e-6 * (1.0 + std::fabs(optimum));
  }
};

// qap8 is symmetric: the linear optimizer folds it (to about a fifth) and
// its simplex items count the run on the folded problem (the clean-up
// after unfolding is not in them); the hot-started driver has no folding
// step and runs the whole problem. Against the linear optimizer with
// folding off, both algorithms of the driver take about as many
// iterations, and many more than the folded run.
TEST_F(SimngNetlib, Qap8ColdThroughTheDriverAgainstTheUnfoldedLinearRun)
{
  const Outcome folded =
      solve("qap8.mps.gz", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF, false);
  EXPECT_TRUE(agrees(folded, 2.0350000000E+02)) << folded.obj;
  EXPECT_EQ(folded.folded, 1);
  for (const int32_t opt : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX}) {
    const Outcome hot = solve("qap8.mps.gz", opt, ZLM_PRESOLVE_MODE_OFF, true);
    const Outcome lin =
        solve("qap8.mps.gz", opt, ZLM_PRESOLVE_MODE_OFF, false, ZLM_FOLDING_MODE_OFF);
    EXPECT_TRUE(agrees(hot, 2.0350000000E+02)) << opt << " " << hot.obj;
    EXPECT_TRUE(agrees(lin, 2.0350000000E+02)) << opt << " " << lin.obj;
    EXPECT_EQ(hot.folded, 0) << opt;
    EXPECT_EQ(lin.folded, 0) << opt;
    EXPECT_LT(hot.iter, lin.iter + lin.iter / 2) << opt;
    EXPECT_GT(hot.iter, lin.iter / 2) << opt;
    EXPECT_GT(hot.iter, 5 * folded.iter) << opt;
  }
}

TEST_F(SimngNetlib, DISABLED_IterationsPerInstance)
{
  const char *only = std::getenv("SIMNG_NETLIB_ONLY");
  const int32_t optimizers[] = {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX};
  for (const int32_t opt : optimizers) {
    const char *name = opt == ZLM_OPTIMIZER_DUAL_SIMPLEX ? "dual" : "primal";
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
      int64_t sum[3] = {0, 0, 0};
      double time[3] = {0.0, 0.0, 0.0};
      int32_t right[3] = {0, 0, 0};
      for (const Instance &inst : kNetlib) {
        if (only && std::string(inst.file).find(only) == std::string::npos) continue;
        const Outcome runs[3] = {solve(inst.file, opt, presolve, true),
                                 solve(inst.file, opt, presolve, false),
                                 solve(inst.file, opt, presolve, false, ZLM_FOLDING_MODE_OFF)};
        std::printf("%-6s presolve %d %-16s %5d pwl", name, presolve, inst.file, runs[0].pieces);
        for (int32_t k = 0; k < 3; ++k) {
          const bool ok = agrees(runs[k], inst.optimum);
          std::printf("  %7lld it %6.2f s %s", static_cast<long long>(runs[k].iter),
                      runs[k].seconds, ok ? "ok" : "WRONG");
          sum[k] += runs[k].iter;
          time[k] += runs[k].seconds;
          right[k] += ok;
        }
        std::printf("\n");
      }
      std::printf("%-6s presolve %d totals (driver, linear, linear unfolded):", name, presolve);
      for (int32_t k = 0; k < 3; ++k)
        std::printf("  %lld it %.2f s %d right", static_cast<long long>(sum[k]), time[k], right[k]);
      std::printf("\n");
    }
  }
}

}  // namespace
