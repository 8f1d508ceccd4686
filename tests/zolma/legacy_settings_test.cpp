// The legacy interior-point entry's settings: what the task's parameters
// put in the deprecated path's record, and that the settings the path does
// not read (the simplex part, the objective cut-offs) leave its answers as
// the checker confirms them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "optimize/optslv.h"
#include "zolma.h"
#include "zolma/drivers/zolmaiplo_legacy.h"
#include "zolma/zolmatask.h"

namespace {

using LegacySettingsRecord = EnvTaskTest;

optslvsettingst record(ZLMtask_t task)
{
  optslvsettingst s;
  optdef_initsettings(&s);
  zolmaiplo_legacy_settings(task, &s);
  return s;
}

// Every parameter of the record set away from its default reaches its
// field, with the fixed values beside them.
TEST_F(LegacySettingsRecord, CarriesTheTaskParameters)
{
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "stats"), 0);
  ASSERT_EQ(ZLM_putatruncatetol(task, 1e-11), 0);
  const struct {
    int32_t param;
    int32_t value;
  } ints[] = {{ZLM_IPAR_SIM_PRIMAL_CRASH, 7},
              {ZLM_IPAR_LOG_SIM_FREQ, 11},
              {ZLM_IPAR_SIM_MAX_ITERATIONS, 13},
              {ZLM_IPAR_SIM_PRIMAL_SELECTION, 4},
              {ZLM_IPAR_SIM_REFACTOR_FREQ, 17},
              {ZLM_IPAR_INTPNT_ORDER_GP_NUM_SEEDS, 19},
              {ZLM_IPAR_BI_MAX_ITERATIONS, 23},
              {ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_FREE},
              {ZLM_IPAR_INTPNT_MAX_NUM_COR, 3},
              {ZLM_IPAR_INTPNT_REGULARIZATION_USE, ZLM_OFF},
              {ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT}};
  for (const auto &p : ints) ASSERT_EQ(ZLM_putintparam(task, p.param, p.value), 0);
  const struct {
    int32_t param;
    double value;
  } dous[] = {{ZLM_DPAR_BASIS_TOL_X, 2e-7},        {ZLM_DPAR_BASIS_TOL_S, 3e-7},
              {ZLM_DPAR_BASIS_REL_TOL_S, 4e-11},   {ZLM_DPAR_SIMPLEX_ABS_TOL_PIV, 5e-9},
              {ZLM_DPAR_SIM_LU_TOL_REL_PIV, 0.05}, {ZLM_DPAR_INTPNT_TOL_PSAFE, 2.0},
              {ZLM_DPAR_INTPNT_TOL_DSAFE, 3.0},    {ZLM_DPAR_INTPNT_TOL_MU_RED, 1e-9},
              {ZLM_DPAR_FOLDING_TOL_EQ, 1e-7},     {ZLM_DPAR_INTPNT_TOL_PATH, 1e-6},
              {ZLM_DPAR_LOWER_OBJ_CUT, -1e29},     {ZLM_DPAR_UPPER_OBJ_CUT, 5.0}};
  for (const auto &p : dous) ASSERT_EQ(ZLM_putdouparam(task, p.param, p.value), 0);
  const optslvsettingst s = record(task);
  EXPECT_STREQ(s.name, "stats");
  EXPECT_EQ(s.atruncatetol, 1e-11);
  EXPECT_EQ(s.simprimalcrash, 7);
  EXPECT_EQ(s.simlogfreq, 11);
  EXPECT_EQ(s.simmaxiter, 13);
  EXPECT_EQ(s.simprimalselection, 4);
  EXPECT_EQ(s.simrefactorfreq, 17);
  EXPECT_EQ(s.ordergpnumseeds, 19);
  EXPECT_EQ(s.bimaxiter, 23);
  EXPECT_EQ(s.presolveuse, ZLM_PRESOLVE_MODE_FREE);
  EXPECT_EQ(s.maxnumcor, 3);
  EXPECT_EQ(s.reguuse, 0);
  EXPECT_EQ(s.optimizernotfree, 1);
  EXPECT_EQ(s.bitolx, 2e-7);
  EXPECT_EQ(s.simtolx, 2e-7);
  EXPECT_EQ(s.bitols, 3e-7);
  EXPECT_EQ(s.simtols, 3e-7);
  EXPECT_EQ(s.bireltols, 4e-11);
  EXPECT_EQ(s.simabstolpiv, 5e-9);
  EXPECT_EQ(s.bireltolpiv, 0.05);
  EXPECT_EQ(s.bitol5, 1e-12);
  EXPECT_EQ(s.tolpsafe, 2.0);
  EXPECT_EQ(s.toldsafe, 3.0);
  EXPECT_EQ(s.tolmured, 1e-9);
  EXPECT_EQ(s.htol1, 1e-10);
  EXPECT_EQ(s.htol2, 1e-10);
  EXPECT_EQ(s.foldingtoleq, 1e-7);
  EXPECT_EQ(s.tolpath, 1e-6);
  EXPECT_EQ(s.lowerobjcutuse, 1);
  EXPECT_EQ(s.lowerobjcut, -1e29);
  EXPECT_EQ(s.upperobjcutuse, 1);
  EXPECT_EQ(s.upperobjcut, 5.0);
  EXPECT_EQ(s.biflag, 0);
  EXPECT_EQ(s.hloglevel, 0);
  EXPECT_EQ(s.folding, 0);
  // The iteration takes its neighbourhood constant and its regularization
  // switch from the record.
  homoptlp_settings h;
  optslv_homsettings(&s, &h);
  EXPECT_EQ(h.betal, 1e-6);
  EXPECT_EQ(h.allowregu, 0);
}

// The mapped parameters: the basis switch, the ordering, the starting
// point, the scaling and the presence of the cut-offs (kept as the task
// holds them, also for a maximization).
TEST_F(LegacySettingsRecord, MapsTheChoices)
{
  struct Case {
    int32_t param, value;
    int32_t optslvsettingst::*field;
    int32_t expect;
  };
  const Case cases[] = {
      {ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER, &optslvsettingst::basis, 0},
      {ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NO_ERROR, &optslvsettingst::basis, 2},
      {ZLM_IPAR_INTPNT_BASIS, ZLM_BI_IF_FEASIBLE, &optslvsettingst::basis, 3},
      {ZLM_IPAR_INTPNT_ORDER_METHOD, ZLM_ORDER_METHOD_APPMINLOC, &optslvsettingst::ordermethod, 1},
      {ZLM_IPAR_INTPNT_ORDER_METHOD, ZLM_ORDER_METHOD_EXPERIMENTAL, &optslvsettingst::ordermethod,
       5},
      {ZLM_IPAR_INTPNT_ORDER_METHOD, ZLM_ORDER_METHOD_TRY_GRAPHPAR, &optslvsettingst::ordermethod,
       2},
      {ZLM_IPAR_INTPNT_ORDER_METHOD, ZLM_ORDER_METHOD_NONE, &optslvsettingst::ordermethod, 4},
      {ZLM_IPAR_INTPNT_STARTING_POINT, ZLM_STARTING_POINT_CONSTANT, &optslvsettingst::startingpoint,
       2},
      {ZLM_IPAR_INTPNT_SCALING, ZLM_SCALING_NONE, &optslvsettingst::scaling, 0},
      {ZLM_IPAR_INTPNT_SCALING, ZLM_SCALING_FREE, &optslvsettingst::scaling, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "parameter " << c.param << " value " << c.value);
    int32_t old = 0;
    ASSERT_EQ(ZLM_getintparam(task, c.param, &old), 0);
    ASSERT_EQ(ZLM_putintparam(task, c.param, c.value), 0);
    EXPECT_EQ(record(task).*c.field, c.expect);
    ASSERT_EQ(ZLM_putintparam(task, c.param, old), 0);
  }
  optslvsettingst s = record(task);
  EXPECT_EQ(s.lowerobjcutuse, 0);
  EXPECT_EQ(s.upperobjcutuse, 0);
  // Only the constant start is the iteration's plain one.
  for (const int32_t sp : {1, 2}) {
    s.startingpoint = sp;
    homoptlp_settings h;
    optslv_homsettings(&s, &h);
    EXPECT_EQ(h.startingpoint, sp == 2 ? 1 : 0);
  }
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_LOWER_OBJ_CUT, -2.0), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_UPPER_OBJ_CUT, 1e30), 0);
  s = record(task);
  EXPECT_EQ(s.lowerobjcutuse, 1);
  EXPECT_EQ(s.lowerobjcut, -2.0);
  EXPECT_EQ(s.upperobjcutuse, 0);
}

// The simplex part of the settings and the objective cut-offs do not act
// on the deprecated path: its clean-up simplex runs with the basis
// identification's limits, and the interior point has no cut-off. Each
// setting, even one that would stop a simplex at once or exclude the
// optimum, leaves both solutions optimal as the checker confirms them.
TEST(LegacySettings, SimplexPartAndCutsLeaveTheAnswers)
{
  const double optimum = -4.6475314286e+02;  // afiro
  struct Case {
    const char *what;
    int32_t iparam, ivalue;
    int32_t dparam;
    double dvalue;
  };
  const Case cases[] = {
      {"simplex iteration limit 0", ZLM_IPAR_SIM_MAX_ITERATIONS, 0, -1, 0.0},
      {"no primal crash", ZLM_IPAR_SIM_PRIMAL_CRASH, 0, -1, 0.0},
      {"a simplex log line per iteration", ZLM_IPAR_LOG_SIM_FREQ, 0, -1, 0.0},
      {"full pricing", ZLM_IPAR_SIM_PRIMAL_SELECTION, ZLM_SIM_SELECTION_FULL, -1, 0.0},
      {"refactor every iteration", ZLM_IPAR_SIM_REFACTOR_FREQ, 1, -1, 0.0},
      {"upper cut below the optimum", -1, 0, ZLM_DPAR_UPPER_OBJ_CUT, -1000.0},
      {"lower cut above the optimum", -1, 0, ZLM_DPAR_LOWER_OBJ_CUT, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EnvTask et;
    ZLMtask_t task = et.task;
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz";
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
    if (c.iparam >= 0) ASSERT_EQ(ZLM_putintparam(task, c.iparam, c.ivalue), 0);
    if (c.dparam >= 0) ASSERT_EQ(ZLM_putdouparam(task, c.dparam, c.dvalue), 0);
    ZLMrescodee trm = ZLM_RES_ERR_UNKNOWN;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    std::vector<int32_t> skc(p.numcon), skx(p.numvar);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, zolmatest::fetch(task, p, ZLM_SOL_BAS), 1e-9),
              "");
    for (const int32_t whichsol : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
      SCOPED_TRACE(whichsol == ZLM_SOL_ITR ? "interior" : "basic");
      const zolmatest::Solution s = zolmatest::fetch(task, p, whichsol);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check chk = zolmatest::check(p, s, 1.0, 1e-6);
      const double scale = 1.0 + std::fabs(optimum);
      EXPECT_LE(chk.pviol, 1e-6 * scale);
      EXPECT_LE(chk.dviol, 1e-6 * scale);
      EXPECT_NEAR(chk.pobj, optimum, 1e-6 * scale);
    }
  }
}

}  // namespace
