// The hot-started simplex driver run cold on netlib instances, beside the
// linear optimizer's simplex on the same files (as it runs by default, and
// with folding off), and hot-started in double-double from the optimal
// basis of a double run. The disabled case prints iterations and times per
// instance for both algorithms and both presolve modes (run it with
// --gtest_also_run_disabled_tests; SIMNG_NETLIB_ONLY=word keeps the files
// whose name holds the word, in the double-double hot starts too,
// SIMNG_NETLIB_NOPWL=1 turns the driver's piecewise-linear detection off,
// SIMNG_NETLIB_PRECISION=1 asks every run for extended precision).
#include "task_fixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/checker.h"
#include "cpub/ddnum.h"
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

// The worst residuals of the task's basic solution, each over one plus the
// size of what it is measured against, less the rounding a point in double
// carries (two units in the last place of the largest term of its sum): a
// row whose terms are near 1e4 cannot be met more closely than about 1e-12
// by any point in double, however exact the point it was rounded from.
struct Residuals {
  double primal = 0.0, dual = 0.0;
};

Residuals residuals(ZLMtask_t t)
{
  int32_t m = 0, n = 0;
  EXPECT_EQ(ZLM_getnumcon(t, &m), 0);
  EXPECT_EQ(ZLM_getnumvar(t, &n), 0);
  const double *xx = zolmasol_getxx(t, ZLM_SOL_BAS), *xc = zolmasol_getxc(t, ZLM_SOL_BAS),
               *y = zolmasol_gety(t, ZLM_SOL_BAS), *slx = zolmasol_getslx(t, ZLM_SOL_BAS),
               *sux = zolmasol_getsux(t, ZLM_SOL_BAS), *slc = zolmasol_getslc(t, ZLM_SOL_BAS),
               *suc = zolmasol_getsuc(t, ZLM_SOL_BAS);
  std::vector<double> c(n);
  EXPECT_EQ(ZLM_getc(t, c.data()), 0);
  std::vector<long double> ax(m, 0.0L), size(m, 0.0L);
  std::vector<int32_t> sub(m);
  std::vector<double> val(m);
  Residuals res;
  const double eps = 2.220446049250313e-16;
  const auto excess = [&](long double r, long double big, double against) {
    return static_cast<double>((std::fabs(r) - 2 * eps * big) / (1.0 + std::fabs(against)));
  };
  const auto outside = [](int32_t bk, double lo, double up, double v) {
    double e = 0.0;
    if (bk != ZLM_BK_FR && bk != ZLM_BK_UP) e = std::max(e, (lo - v) / (1.0 + std::fabs(lo)));
    if (bk != ZLM_BK_FR && bk != ZLM_BK_LO) e = std::max(e, (v - up) / (1.0 + std::fabs(up)));
    return e;
  };
  for (int32_t j = 0; j < n; ++j) {
    int32_t nz = 0, bk = 0;
    double lo = 0.0, up = 0.0;
    EXPECT_EQ(ZLM_getacol(t, j, &nz, sub.data(), val.data()), 0);
    EXPECT_EQ(ZLM_getvarbound(t, j, &bk, &lo, &up), 0);
    res.primal = std::max(res.primal, outside(bk, lo, up, xx[j]));
    long double d = c[j] - (slx[j] - sux[j]), big = std::fabs(c[j]);
    for (int32_t k = 0; k < nz; ++k) {
      ax[sub[k]] += static_cast<long double>(val[k]) * xx[j];
      size[sub[k]] += std::fabs(static_cast<long double>(val[k]) * xx[j]);
      d -= static_cast<long double>(val[k]) * y[sub[k]];
      big += std::fabs(static_cast<long double>(val[k]) * y[sub[k]]);
    }
    res.dual = std::max({res.dual, excess(d, big, c[j]), -slx[j], -sux[j]});
  }
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = 0;
    double lo = 0.0, up = 0.0;
    EXPECT_EQ(ZLM_getconbound(t, i, &bk, &lo, &up), 0);
    res.primal = std::max({res.primal, outside(bk, lo, up, xc[i]),
                           excess(ax[i] - xc[i], size[i] + std::fabs(xc[i]), xc[i])});
    res.dual = std::max({res.dual, -slc[i], -suc[i]});
  }
  return res;
}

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

// A basis that is optimal in double, hot-started in double-double: the
// engine's point meets the squared tolerances of the run, and so does the
// answer in double up to its rounding. On the direct path (presolve off)
// the answer's residuals are judged here too; the presolve path's answer
// passes through the postsolve, which works in double.
TEST_F(SimngNetlib, DoubleDoubleHotStartFromADoubleOptimum)
{
  if (!ddnum_hasfma(task->sys)) GTEST_SKIP() << "no double-double arithmetic here";
  const char *only = std::getenv("SIMNG_NETLIB_ONLY");
  double tolx = 0.0, tols = 0.0, power = 0.0;
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_BASIS_TOL_X, &tolx), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_BASIS_TOL_S, &tols), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_SIM_PRECISION_SCALING_EXTENDED, &power), 0);
  const double tol = std::pow(std::max(tolx, tols), power);
  ASSERT_LE(tol, 1e-12);
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
    for (const Instance &inst : kNetlib) {
      if (only && std::string(inst.file).find(only) == std::string::npos) continue;
      SCOPED_TRACE(std::string(inst.file) + (presolve == ZLM_PRESOLVE_MODE_OFF ? " direct" : ""));
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + inst.file;
      ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
      ASSERT_EQ(ZLM_optimize(t), 0);
      ASSERT_EQ(zolmasol_getsolsta(t, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_PRECISION, ZLM_SIM_PRECISION_EXTENDED), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      int32_t r = -1;
      EXPECT_EQ(r = ZLM_optimize(t), 0);
      EXPECT_EQ(t->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION], 128);
      Outcome run;
      run.r = r;
      run.solsta = zolmasol_getsolsta(t, ZLM_SOL_BAS);
      EXPECT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &run.obj), 0);
      EXPECT_TRUE(agrees(run, inst.optimum)) << r << " " << run.solsta << " " << run.obj;
      // Values rounded from double-double, and scaled back, still sit
      // exactly on the bounds their statuses name.
      const zolmatest::Problem p = zolmatest::gather(t);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      std::vector<ZLMint32t> skx(p.numvar);
      ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
      int32_t off = 0;
      for (int32_t j = 0; j < p.numvar; ++j) {
        const bool low = skx[j] == ZLM_SK_LOW || skx[j] == ZLM_SK_FIX;
        off += (low && s.xx[j] != p.blx[j]) || (skx[j] == ZLM_SK_UPR && s.xx[j] != p.bux[j]);
      }
      EXPECT_EQ(off, 0) << "nonbasic values off their bounds";
      if (presolve == ZLM_PRESOLVE_MODE_OFF && run.solsta == ZLM_SOL_STA_OPTIMAL) {
        const Residuals res = residuals(t);
        EXPECT_LE(res.primal, tol) << "primal";
        EXPECT_LE(res.dual, tol) << "dual";
      }
      ZLM_deletetask(&t);
    }
  }
}

// x = 10000/3 and w = 11 x: the double-double point is exact to about
// 1e-28, while its rounding to double leaves 4.1e-12 in the second row,
// above the squared tolerance 1e-12. The run is optimal, cold and hot,
// and the answer is that point in double.
TEST_F(SimngNetlib, DoubleDoubleAnswerIsJudgedOnTheEnginesPoint)
{
  if (!ddnum_hasfma(task->sys)) GTEST_SKIP() << "no double-double arithmetic here";
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  for (int32_t j = 0; j < 2; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, -1e30, 1e30), 0);
  ASSERT_EQ(ZLM_putcj(task, 1, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 3.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 0, 11.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 1, -1.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 10000.0, 10000.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_FX, 0.0, 0.0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, ZLM_SIM_PRECISION_EXTENDED), 0);
  const double x = 10000.0 / 3.0, w = 110000.0 / 3.0;
  ASSERT_GT(std::fabs(11.0 * x - w), 1e-12);  // what the rounded point shows
  for (const int32_t opt : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
    for (const char *run : {"cold", "hot"}) {
      if (run[0] == 'c') ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_BAS), 0);
      EXPECT_EQ(zolmasimng_optimize(task), 0) << opt << " " << run;
      EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION], 128);
      ASSERT_EQ(zolmasol_getsolsta(task, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL) << opt << " " << run;
      const double *xx = zolmasol_getxx(task, ZLM_SOL_BAS);
      EXPECT_NEAR(xx[0], x, 1e-15 * x) << opt << " " << run;
      EXPECT_NEAR(xx[1], w, 1e-15 * w) << opt << " " << run;
    }
  }
}

// A re-solve from the optimal basis through the presolve path: the
// presolve carries the basis through its reductions, so that the engine
// starts from an optimal basis of the reduced problem and the answer comes
// back as a valid basis. Each file exercises a reduction whose bound ties
// or dual fixings touch basic columns: sc50a doubleton blocks whose root
// sits at its own bound, e226 a basic column that the dual bounds could
// fix, greenbea doubleton substitutions tied on a bound, qap8 dependent
// equalities whose removal leaves their basic slacks beside a full set of
// basic columns.
TEST_F(SimngNetlib, HotStartFromTheOptimalBasisThroughPresolveNeedsNoIterations)
{
  for (const Instance &inst : kNetlib) {
    const std::string file = inst.file;
    if (file != "sc50a.mps.gz" && file != "e226.mps.gz" && file != "greenbea.mps.gz" &&
        file != "qap8.mps.gz")
      continue;
    for (const int32_t opt : {ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_DUAL_SIMPLEX}) {
      SCOPED_TRACE(file + (opt == ZLM_OPTIMIZER_PRIMAL_SIMPLEX ? " primal" : " dual"));
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + file;
      ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
      const zolmatest::Problem p = zolmatest::gather(t);
      ASSERT_EQ(ZLM_optimize(t), 0);
      ASSERT_EQ(zolmasol_getsolsta(t, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, opt), 0);
      ASSERT_EQ(ZLM_optimize(t), 0);
      EXPECT_LE(t->liinf[ZLM_LIINF_SIMPLEX_ITER], 2);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
      EXPECT_LE(r.pviol, 1e-6 * (1.0 + zolmatest::finitemax(p.blc) + zolmatest::finitemax(p.buc)));
      EXPECT_LE(r.dviol, 1e-6 * (1.0 + zolmatest::finitemax(p.c)));
      EXPECT_NEAR(r.pobj, inst.optimum, 1e-8 * (1.0 + std::fabs(inst.optimum)));
      std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
      ASSERT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
      ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
      EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-8), "");
      ZLM_deletetask(&t);
    }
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
