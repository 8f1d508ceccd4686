// The hot-started simplex's engine settings from the task's parameters:
// the tolerances raised to the precision's power, the number type, the
// boost, the engine's log and internal view, the limits and frequencies;
// an extended-precision run on a processor without double-double
// arithmetic; and runs whose tolerances only double-double can meet, with
// and without the boost.
#include "task_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cpub/ddnum.h"
#include "cpub/osutil.h"
#include "cpub/sysenv.h"
#include "simng/siminfo.h"
#include "simng/task.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/drivers/zolmasimng.h"
#include "zolma/drivers/zolmasimng_transform.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"

namespace {

class SimngSettings : public TaskTest {
protected:
  // The engine's settings table after the driver set it up, the run timer
  // started now.
  simtask_settings_table put(double lower = -HUGE_VAL, double upper = HUGE_VAL,
                             int32_t expect = ZLM_RES_OK)
  {
    simtask engine(task->sys, nullptr, nullptr, nullptr);
    simngtimert timer;
    timer.start = osutil_now();
    EXPECT_EQ(zolmasimng_putsettings(task, lower, upper, &timer, &engine), expect);
    simtask_settings_table set;
    simtask_settings_copy(engine.settings, set);
    return set;
  }
  static simtask_settings_table defaults()
  {
    simtask_settings_table set;
    simtask_settings_default(set);
    return set;
  }
  // max x0 + x1 over x0 + 2 x1 <= 4, 3 x0 + x1 <= 6, x >= 0: optimum 2.8
  // at (1.6, 1.2).
  void smalllp()
  {
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
    const double a[2][2] = {{1.0, 2.0}, {3.0, 1.0}}, b[2] = {4.0, 6.0};
    for (int32_t j = 0; j < 2; ++j) {
      ASSERT_EQ(ZLM_putcj(task, j, 1.0), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_LO, 0.0, 1e30), 0);
    }
    for (int32_t i = 0; i < 2; ++i) {
      ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, b[i]), 0);
      for (int32_t j = 0; j < 2; ++j) ASSERT_EQ(ZLM_putaij(task, i, j, a[i][j]), 0);
    }
  }
  // A cold dual simplex run through the driver (a defined basic solution
  // with nothing in it), optimal at 2.8.
  void solveoptimal()
  {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(zolmasimng_optimize(task), ZLM_RES_OK);
    ASSERT_EQ(zolmasol_getsolsta(task, ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
    double obj = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_BAS, &obj), 0);
    EXPECT_NEAR(obj, 2.8, 1e-9);
  }
  // min 1'H x over H x >= H 1, x free, with H the 7 x 7 Hilbert matrix
  // (times 360360, so that its entries are integers) whose rows are
  // scaled by 1, 10, 100 in turn: optimal at x = 1, and the optimal basis
  // is so ill-conditioned that double arithmetic leaves residuals near
  // 1e-12.
  void hilbertlp()
  {
    const int32_t n = 7;
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    ASSERT_EQ(ZLM_appendcons(task, n), 0);
    std::vector<double> rhs(n, 0.0), cost(n, 0.0);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j) {
        const double h = std::pow(10.0, i % 3) * (360360.0 / (i + j + 1));
        ASSERT_EQ(ZLM_putaij(task, i, j, h), 0);
        rhs[i] += h;
        cost[j] += h;
      }
    for (int32_t k = 0; k < n; ++k) {
      ASSERT_EQ(ZLM_putconbound(task, k, ZLM_BK_LO, rhs[k], 1e30), 0);
      ASSERT_EQ(ZLM_putvarbound(task, k, ZLM_BK_FR, -1e30, 1e30), 0);
      ASSERT_EQ(ZLM_putcj(task, k, cost[k]), 0);
    }
  }
};

ZLMint32t recordcodes(ZLMtask_t, void *handle, ZLMint32t code, const double *, const ZLMint32t *,
                      const int64_t *)
{
  static_cast<std::vector<int32_t> *>(handle)->push_back(code);
  return 0;
}

// Every one of the engine's ten tolerances is raised to the precision's
// power: the two the driver sets from the basis tolerances and the eight
// it leaves at the engine's values. The number type follows the
// precision, the boost its own parameter.
TEST_F(SimngSettings, TheTenTolerancesRaisedToThePrecisionPower)
{
  const bool fma = ddnum_hasfma(task->sys) != 0;
  const struct {
    const char *name;
    ZLMint32t precision, boost;
    double normal, extended, tolx, tols;
    double power;  // the power the run is to use
    int32_t statetype;
  } cases[] = {
      {"normal", ZLM_SIM_PRECISION_NORMAL, 1, 1.0, 2.0, 1e-6, 1e-6, 1.0, SIM_STATETYPE_R64},
      {"normal at 1.25", ZLM_SIM_PRECISION_NORMAL, 0, 1.25, 2.0, 1e-7, 1e-5, 1.25,
       SIM_STATETYPE_R64},
      {"extended", ZLM_SIM_PRECISION_EXTENDED, 1, 1.0, 2.0, 1e-6, 1e-6, fma ? 2.0 : 1.0,
       fma ? SIM_STATETYPE_R128 : SIM_STATETYPE_R64},
      {"extended at 1.5", ZLM_SIM_PRECISION_EXTENDED, 0, 1.0, 1.5, 1e-4, 1e-8, fma ? 1.5 : 1.0,
       fma ? SIM_STATETYPE_R128 : SIM_STATETYPE_R64},
  };
  const simtask_settings_table engine = defaults();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, c.precision), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION_BOOST, c.boost), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_SIM_PRECISION_SCALING_NORMAL, c.normal), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_SIM_PRECISION_SCALING_EXTENDED, c.extended), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_X, c.tolx), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_S, c.tols), 0);
    const simtask_settings_table set = put();
    for (int32_t k = SIM_DPAR_TOL_DSYS; k <= SIM_DPAR_TOL_COMP; ++k) {
      const double base = k == SIM_DPAR_TOL_X   ? c.tolx
                          : k == SIM_DPAR_TOL_S ? c.tols
                                                : engine.dpar[k];
      EXPECT_DOUBLE_EQ(set.dpar[k], std::pow(base, c.power)) << "tolerance " << k;
    }
    EXPECT_EQ(set.dpar[SIM_DPAR_MAX_TIME], engine.dpar[SIM_DPAR_MAX_TIME]);
    EXPECT_EQ(set.ipar[SIM_IPAR_STATETYPE], c.statetype);
    EXPECT_EQ(set.ipar[SIM_IPAR_PRECISION_BOOST], c.boost);
  }
}

// The engine's log is the smaller of the two log levels from 2 on, off
// below; its internal view opens from level 5 on and keeps the engine's
// value otherwise.
TEST_F(SimngSettings, EngineLogAndInternalViewFromTheLogLevels)
{
  const simtask_settings_table engine = defaults();
  const struct {
    ZLMint32t log, logsim;
    int32_t debuglog;
    bool internalview;
  } cases[] = {{10, 0, 0, false}, {10, 1, 0, false}, {1, 10, 0, false},
               {10, 2, 2, false}, {4, 10, 4, false}, {10, 4, 4, false},
               {10, 5, 5, true},  {5, 7, 5, true},   {12, 9, 9, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.log << " " << c.logsim);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, c.log), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_SIM, c.logsim), 0);
    const simtask_settings_table set = put();
    EXPECT_EQ(set.ipar[SIM_IPAR_SIMDEBUG_LOG], c.debuglog);
    EXPECT_EQ(set.ipar[SIM_IPAR_INTERNALVIEW],
              c.internalview ? 1 : engine.ipar[SIM_IPAR_INTERNALVIEW]);
  }
}

// The algorithm, pricing, sprint, stall strategy, limits, frequencies and
// seed; -1 in an expected field: the engine's value stays.
TEST_F(SimngSettings, AlgorithmLimitsAndFrequencies)
{
  const simtask_settings_table engine = defaults();
  const struct {
    const char *name;
    ZLMint32t optimizer, presolve, dualsel, crash, degen;
    double maxticks, logticks, aliveticks;
    int32_t algorithm, skipbounds, gradscore, sprint, stall;
    int64_t maxtickset, logfreqticks, logfreqiter, alivefreq;
  } cases[] = {
      {"dual", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_FREE, ZLM_SIM_SELECTION_FREE, 90,
       ZLM_SIM_DEGEN_FREE, -1.0, 1e11, 1e9, 1, -1, 0, -1, -1, -1, 100000000000, -1, 1000000000},
      {"primal without presolve", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF,
       ZLM_SIM_SELECTION_FULL, 0, ZLM_SIM_DEGEN_NONE, 1e30, 0.0, 0.0, 2, 1, 1, 1, 1, INT64_MAX, -1,
       1, -1},
      {"free simplex", ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_PRESOLVE_MODE_ON, ZLM_SIM_SELECTION_ASE, 3,
       ZLM_SIM_DEGEN_MODERATE, 12345.9, -1.0, 5e8, -1, -1, 2, 2, -1, 12345, 0, -1, 500000000},
      {"free", ZLM_OPTIMIZER_FREE, ZLM_PRESOLVE_MODE_FREE, ZLM_SIM_SELECTION_PARTIAL, 1,
       ZLM_SIM_DEGEN_AGGRESSIVE, 0.0, 7.9, -1.0, -1, -1, 1, -1, -1, 0, 7, -1, -1},
      {"se", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_FREE, ZLM_SIM_SELECTION_SE, 6,
       ZLM_SIM_DEGEN_MINIMUM, -1.0, 1e30, 1e30, 1, -1, 2, -1, -1, -1, INT64_MAX, -1, INT64_MAX},
  };
  const auto or_engine = [](int64_t want, int64_t dflt) { return want < 0 ? dflt : want; };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, c.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, c.presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DUAL_SELECTION, c.dualsel), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DUAL_CRASH, c.crash), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DEGEN, c.degen), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_MAX_ITERATIONS, 4321), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SEED, 777), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TICKS, c.maxticks), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_LOG_SIM_FREQ_TICKS, c.logticks), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_HEARTBEAT_SIM_FREQ_TICKS, c.aliveticks), 0);
    const simtask_settings_table set = put();
    EXPECT_EQ(set.ipar[SIM_IPAR_OPTIMIZER],
              or_engine(c.algorithm, engine.ipar[SIM_IPAR_OPTIMIZER]));
    EXPECT_EQ(set.ipar[SIM_IPAR_SKIP_BOUNDPROPAGATION],
              or_engine(c.skipbounds, engine.ipar[SIM_IPAR_SKIP_BOUNDPROPAGATION]));
    EXPECT_EQ(set.ipar[SIM_IPAR_DUALGRADSCORE], c.gradscore);
    EXPECT_EQ(set.ipar[SIM_IPAR_SPARSESPRINT],
              or_engine(c.sprint, engine.ipar[SIM_IPAR_SPARSESPRINT]));
    EXPECT_EQ(set.ipar[SIM_IPAR_STALLSTRATEGY],
              or_engine(c.stall, engine.ipar[SIM_IPAR_STALLSTRATEGY]));
    EXPECT_EQ(set.lpar[SIM_LPAR_MAX_ITER], 4321);
    EXPECT_EQ(set.lpar[SIM_LPAR_RANDOMSEED], 777);
    EXPECT_EQ(set.lpar[SIM_LPAR_MAX_TICKS],
              c.maxticks < 0.0 ? engine.lpar[SIM_LPAR_MAX_TICKS] : c.maxtickset);
    EXPECT_EQ(set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_TICKS],
              or_engine(c.logfreqticks, engine.lpar[SIM_LPAR_PROGRESSLOG_FREQ_TICKS]));
    EXPECT_EQ(set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_ITER],
              or_engine(c.logfreqiter, engine.lpar[SIM_LPAR_PROGRESSLOG_FREQ_ITER]));
    EXPECT_EQ(set.lpar[SIM_LPAR_PROGRESSALIVE_FREQ_TICKS],
              or_engine(c.alivefreq, engine.lpar[SIM_LPAR_PROGRESSALIVE_FREQ_TICKS]));
  }
}

// The objective cuts: a finite cut is the engine's bound and marked
// present; an infinite one is marked absent.
TEST_F(SimngSettings, ObjectiveCuts)
{
  const struct {
    double lower, upper;
    int32_t lowerna, upperna;
  } cases[] = {{-HUGE_VAL, HUGE_VAL, 1, 1},
               {-5.0, 7.0, 0, 0},
               {-HUGE_VAL, 3.0, 1, 0},
               {2.0, HUGE_VAL, 0, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " " << c.upper);
    const simtask_settings_table set = put(c.lower, c.upper);
    EXPECT_EQ(set.ipar[SIM_IPAR_MIN_PRIMAL_OBJ_NA], c.lowerna);
    EXPECT_EQ(set.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA], c.upperna);
    if (!c.lowerna) EXPECT_EQ(set.dpar[SIM_DPAR_MIN_PRIMAL_OBJ], c.lower);
    if (!c.upperna) EXPECT_EQ(set.dpar[SIM_DPAR_MAX_DUAL_OBJ], c.upper);
  }
}

// A time limit already spent leaves the engine no time; one not yet spent
// leaves it at most the limit.
TEST_F(SimngSettings, TimeLeftOnTheRunTimer)
{
  simtask engine(task->sys, nullptr, nullptr, nullptr);
  simngtimert timer;
  const int64_t persecond = static_cast<int64_t>(1.0 / osutil_tickstosec(1));
  timer.start = osutil_now() - 5 * persecond;
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, 2.0), 0);
  ASSERT_EQ(zolmasimng_putsettings(task, -HUGE_VAL, HUGE_VAL, &timer, &engine), ZLM_RES_OK);
  EXPECT_EQ(engine.settings.dpar[SIM_DPAR_MAX_TIME], 0.0);
  timer.start = osutil_now();
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, 100.0), 0);
  ASSERT_EQ(zolmasimng_putsettings(task, -HUGE_VAL, HUGE_VAL, &timer, &engine), ZLM_RES_OK);
  EXPECT_GT(engine.settings.dpar[SIM_DPAR_MAX_TIME], 99.0);
  EXPECT_LE(engine.settings.dpar[SIM_DPAR_MAX_TIME], 100.0);
}

// Extended precision on a processor without double-double arithmetic: a
// warning, and the run works in double with a double run's tolerances
// and reaches the optimum. With the arithmetic, the run is a double-double
// one and says so.
TEST_F(SimngSettings, ExtendedPrecisionWithAndWithoutDoubleDouble)
{
  const std::string warning = "Simplex precision boosting is unavailable on the platform.";
  Sink wrn;
  link(ZLM_STREAM_WRN, wrn);
  smalllp();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, ZLM_SIM_PRECISION_EXTENDED), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_X, 1e-6), 0);
  if (ddnum_hasfma(task->sys)) {
    EXPECT_EQ(put().ipar[SIM_IPAR_STATETYPE], SIM_STATETYPE_R128);
    solveoptimal();
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION], 128);
    EXPECT_EQ(wrn.all().find(warning), std::string::npos);
    zolmasol_delete(task, ZLM_SOL_BAS);
  }
  // Without a valid processor record the processor counts as one without
  // fused multiply-add.
  const int32_t valid = task->sys->platformvalid;
  task->sys->platformvalid = 0;
  ASSERT_EQ(ddnum_hasfma(task->sys), 0);
  const simtask_settings_table set = put();
  EXPECT_EQ(set.ipar[SIM_IPAR_STATETYPE], SIM_STATETYPE_R64);
  EXPECT_DOUBLE_EQ(set.dpar[SIM_DPAR_TOL_X], 1e-6);
  EXPECT_NE(wrn.all().find(warning), std::string::npos);
  wrn.pieces.clear();
  for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
    SCOPED_TRACE(presolve);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION] = 0;
    solveoptimal();
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION], 64);
    EXPECT_NE(wrn.all().find(warning), std::string::npos);
    wrn.pieces.clear();
    zolmasol_delete(task, ZLM_SOL_BAS);
  }
  task->sys->platformvalid = valid;
}

// Tolerances of about 2.5e-13 (the basis tolerances of 1e-9 and the
// engine's own raised to the power 1.4), which a double run on the
// Hilbert problem cannot meet: without the boost the run stops on a
// numerical problem in double; with it the run switches once to
// double-double, which the callback hears and the statistic counts, and
// ends optimal at x = 1. An extended run is double-double from the start
// and never switches; a processor without double-double arithmetic never
// boosts. Both solve paths (scaling off, so that the engine's problem is
// the task's to the last bit).
TEST_F(SimngSettings, PrecisionBoostOnTolerancesOnlyDoubleDoubleMeets)
{
  if (!ddnum_hasfma(task->sys)) GTEST_SKIP() << "no double-double arithmetic";
  hilbertlp();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SCALING, ZLM_SCALING_NONE), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_X, 1e-9), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_S, 1e-9), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_SIM_PRECISION_SCALING_EXTENDED, 1.4), 0);
  std::vector<int32_t> codes;
  ASSERT_EQ(ZLM_putcallbackfunc(task, recordcodes, &codes), 0);
  const struct {
    const char *name;
    ZLMint32t precision, boost;
    double power;  // of a normal run
    bool fma;
    int32_t result, solsta, boosts, floatprecision;
  } cases[] = {
      {"double tolerances", ZLM_SIM_PRECISION_NORMAL, 1, 1.0, true, ZLM_RES_OK, ZLM_SOL_STA_OPTIMAL,
       0, 64},
      {"strict without boost", ZLM_SIM_PRECISION_NORMAL, 0, 1.4, true,
       ZLM_RES_TRM_NUMERICAL_PROBLEM, ZLM_SOL_STA_UNKNOWN, 0, 64},
      {"strict with boost", ZLM_SIM_PRECISION_NORMAL, 1, 1.4, true, ZLM_RES_OK, ZLM_SOL_STA_OPTIMAL,
       1, 128},
      {"extended", ZLM_SIM_PRECISION_EXTENDED, 1, 1.4, true, ZLM_RES_OK, ZLM_SOL_STA_OPTIMAL, 0,
       128},
      {"strict with boost, no double-double", ZLM_SIM_PRECISION_NORMAL, 1, 1.4, false,
       ZLM_RES_TRM_NUMERICAL_PROBLEM, ZLM_SOL_STA_UNKNOWN, 0, 64},
  };
  const int32_t valid = task->sys->platformvalid;
  for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON})
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", presolve " << presolve);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, c.precision), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION_BOOST, c.boost), 0);
      ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_SIM_PRECISION_SCALING_NORMAL, c.power), 0);
      zolmasol_delete(task, ZLM_SOL_BAS);
      codes.clear();
      task->liinfprivate[ZOLMA_PLIINF_SIMPLEX_NUM_PRECISION_BOOST] = -1;
      task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION] = -1;
      task->sys->platformvalid = c.fma ? valid : 0;
      EXPECT_EQ(zolmasimng_optimize(task), c.result);
      task->sys->platformvalid = valid;
      EXPECT_EQ(zolmasol_getsolsta(task, ZLM_SOL_BAS), c.solsta);
      EXPECT_EQ(task->liinfprivate[ZOLMA_PLIINF_SIMPLEX_NUM_PRECISION_BOOST], c.boosts);
      EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION], c.floatprecision);
      EXPECT_EQ(std::count(codes.begin(), codes.end(), ZLM_CALLBACK_PRECISION_SIMPLEX), c.boosts);
      // Double leaves x about 1e-8 away from 1, double-double not.
      if (c.solsta == ZLM_SOL_STA_OPTIMAL) {
        const double *xx = zolmasol_getxx(task, ZLM_SOL_BAS);
        for (int32_t j = 0; j < 7; ++j)
          EXPECT_NEAR(xx[j], 1.0, c.floatprecision == 128 ? 1e-12 : 1e-6) << j;
      }
    }
}

// A boosted engine kept with the task does not make the next run a
// double-double one: that run starts from the basic solution's keys in
// double (the kept state is of the other number type), boosts again when
// allowed and stays in double when not.
TEST_F(SimngSettings, RunAfterABoostStartsInDoubleAgain)
{
  if (!ddnum_hasfma(task->sys)) GTEST_SKIP() << "no double-double arithmetic";
  hilbertlp();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SCALING, ZLM_SCALING_NONE), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_CACHE, 1), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_X, 1e-9), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_S, 1e-9), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_SIM_PRECISION_SCALING_NORMAL, 1.4), 0);
  ASSERT_EQ(zolmasimng_optimize(task), ZLM_RES_OK);
  ASSERT_EQ(task->liinfprivate[ZOLMA_PLIINF_SIMPLEX_NUM_PRECISION_BOOST], 1);
  ASSERT_NE(task->simngstate, nullptr);
  const struct {
    ZLMint32t boost;
    int32_t result, boosts, floatprecision;
  } runs[] = {{1, ZLM_RES_OK, 1, 128}, {0, ZLM_RES_TRM_NUMERICAL_PROBLEM, 0, 64}};
  for (const auto &c : runs) {
    SCOPED_TRACE(c.boost);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION_BOOST, c.boost), 0);
    EXPECT_EQ(zolmasimng_optimize(task), c.result);
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_SIMPLEX_HOTSTART], 1);
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_SIMPLEX_HOTSTART_TASKSOURCE], 0);
    EXPECT_EQ(task->liinfprivate[ZOLMA_PLIINF_SIMPLEX_NUM_PRECISION_BOOST], c.boosts);
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_CURRENT_FLOAT_PRECISION], c.floatprecision);
    EXPECT_EQ(task->liinf[ZLM_LIINF_SIMPLEX_ITER], 0);
  }
}

}  // namespace
