// The hot-started simplex's direct path: the problem transformed for the
// engine, loaded with the hot start and written back in task form.
#include "task_fixture.h"

#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"

#include <vector>

namespace {

class DirectPath : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  }
  void column(int32_t j, double c, int32_t bk, double bl, double bu,
              std::vector<std::pair<int32_t, double>> entries)
  {
    ASSERT_EQ(ZLM_putcj(task, j, c), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, bk, bl, bu), 0);
    for (const auto &e : entries) ASSERT_EQ(ZLM_putaij(task, e.first, j, e.second), 0);
  }
  double obj() const
  {
    double v = 0.0;
    EXPECT_EQ(ZLM_getprimalobj(task, ZLM_SOL_BAS, &v), 0);
    return v;
  }
  std::vector<double> values(double *(*f)(const zlmtaskt *, int32_t), int32_t n) const
  {
    const double *v = f(task, ZLM_SOL_BAS);
    return std::vector<double>(v, v + n);
  }
  int32_t solsta() const { return zolmasol_getsolsta(task, ZLM_SOL_BAS); }
  int32_t pinf(int32_t item) const { return task->iinfprivate[item]; }
};

// min x0 + 4 x1 + 12 x2 + 5 w  s.t.  u + w >= b0,  u >= 2, where
// u = x0 + 2 x1 + 4 x2, x0 <= 1, 0 <= x1 <= 1, x2 >= 0, w >= 0: the three
// multiples of one column form one convex piecewise-linear function of u
// with slopes 1, 2 and 3. With b0 = 6 the optimum is 14; a hot start after
// b0 = 8 reaches 20 at x = (1, 1, 1.25), w = 0.
TEST_F(DirectPath, HotStartWithThreeParallelColumnsReachesTheSameOptimumWithAndWithoutPieces)
{
  for (int32_t detect : {1, 0}) {
    ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(ZLM_appendvars(task, 4), 0);
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 6.0, 1e30), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_LO, 2.0, 1e30), 0);
    column(0, 1.0, ZLM_BK_UP, -1e30, 1.0, {{0, 1.0}, {1, 1.0}});
    column(1, 4.0, ZLM_BK_RA, 0.0, 1.0, {{0, 2.0}, {1, 2.0}});
    column(2, 12.0, ZLM_BK_LO, 0.0, 1e30, {{0, 4.0}, {1, 4.0}});
    column(3, 5.0, ZLM_BK_LO, 0.0, 1e30, {{0, 1.0}});
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DETECT_PWL, detect), 0);
    for (int32_t k = ZOLMA_PIINF_SIMPLEX_PWL_MAX_NUM_BREAKPOINTS;
         k <= ZOLMA_PIINF_SIMPLEX_PWL_NZ_REDUCTION; ++k)
      task->iinfprivate[k] = -1;
    // Cold: the basic solution is made by the driver itself.
    ASSERT_EQ(zolmasimng_optimize(task), 0) << detect;
    ASSERT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << detect;
    EXPECT_NEAR(obj(), 14.0, 1e-9) << detect;
    if (detect) {
      EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_POTENTIAL), 3);
      EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_USED), 3);
      EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_VARIABLES), 1);
      EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_MAX_NUM_BREAKPOINTS), 2);
      EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_MIN_NUM_BREAKPOINTS), 2);
      EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_MAX_NZ), 2);
      EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NZ_REDUCTION), 4);
      // Two rows, the engine's columns: three pieces and two slacks and w.
      EXPECT_EQ(task->iinf[ZLM_IINF_SIM_NUMCON], 2);
      EXPECT_EQ(task->iinf[ZLM_IINF_SIM_NUMVAR], 6);
    } else {
      EXPECT_EQ(pinf(ZOLMA_PIINF_SIMPLEX_PWL_NUM_VARIABLES), -1);
    }
    // Hot: the dispatch takes the hot-started driver.
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 8.0, 1e30), 0);
    task->dinfprivate[ZOLMA_PDINF_ZOLMASIMNG_OPTTIME_BEFORE_SOLVE] = -1.0;
    ASSERT_EQ(ZLM_optimize(task), 0) << detect;
    EXPECT_GE(task->dinfprivate[ZOLMA_PDINF_ZOLMASIMNG_OPTTIME_BEFORE_SOLVE], 0.0) << detect;
    ASSERT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << detect;
    EXPECT_NEAR(obj(), 20.0, 1e-9) << detect;
    const std::vector<double> xx = values(zolmasol_getxx, 4);
    const double want[4] = {1.0, 1.0, 1.25, 0.0};
    for (int32_t j = 0; j < 4; ++j) EXPECT_NEAR(xx[j], want[j], 1e-9) << detect << " " << j;
    // The first row prices u at the last slope, 3; the second is slack.
    const std::vector<double> y = values(zolmasol_gety, 2);
    EXPECT_NEAR(y[0], 3.0, 1e-9) << detect;
    EXPECT_NEAR(y[1], 0.0, 1e-9) << detect;
  }
}

// Write-back of the items without an engine column: a fixed variable with a
// negative cost, a ranged variable whose range is below the tolerance, and
// a free constraint, in a minimization and a maximization.
TEST_F(DirectPath, FixedItemsAndFreeRowsAreWrittenBack)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 20.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_FR, -1e30, 1e30), 0);
  column(0, -1.0, ZLM_BK_RA, 0.0, 4.0, {{0, 1.0}, {1, 1.0}});
  column(1, -1.0, ZLM_BK_FX, 5.0, 5.0, {{0, 1.0}, {1, 2.0}});
  column(2, 1.0, ZLM_BK_RA, 1.0, 1.0 + 1e-9, {{0, 1.0}, {1, 3.0}});
  for (int32_t sense : {ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_OBJECTIVE_SENSE_MAXIMIZE}) {
    const double s = sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? 1.0 : -1.0;
    // Maximizing the negated objective is the same problem.
    for (int32_t j = 0; j < 3; ++j) {
      const double c[3] = {-1.0, -1.0, 1.0};
      ASSERT_EQ(ZLM_putcj(task, j, s * c[j]), 0);
    }
    ASSERT_EQ(ZLM_putobjsense(task, sense), 0);
    ASSERT_EQ(zolmasimng_optimize(task), 0) << sense;
    ASSERT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << sense;
    EXPECT_NEAR(obj(), -8.0 * s, 1e-9) << sense;
    const int32_t *skx = zolmasol_getskx(task, ZLM_SOL_BAS);
    const int32_t *skc = zolmasol_getskc(task, ZLM_SOL_BAS);
    const std::vector<double> xx = values(zolmasol_getxx, 3), xc = values(zolmasol_getxc, 2);
    const std::vector<double> slx = values(zolmasol_getslx, 3), sux = values(zolmasol_getsux, 3);
    EXPECT_EQ(skx[0], ZLM_SK_UPR);
    EXPECT_EQ(xx[0], 4.0);
    EXPECT_EQ(skx[1], ZLM_SK_FIX);
    EXPECT_EQ(xx[1], 5.0);
    EXPECT_NEAR(sux[1] - slx[1], s * 1.0, 1e-12) << sense;
    EXPECT_EQ(skx[2], ZLM_SK_LOW);
    EXPECT_EQ(xx[2], 1.0);
    EXPECT_NEAR(slx[2] - sux[2], s * 1.0, 1e-12) << sense;
    EXPECT_EQ(skc[1], ZLM_SK_BAS);
    EXPECT_NEAR(xc[1], 4.0 + 10.0 + 3.0, 1e-12);
    EXPECT_EQ(values(zolmasol_gety, 2)[1], 0.0);
    EXPECT_EQ(values(zolmasol_getslc, 2)[1], 0.0);
    EXPECT_EQ(values(zolmasol_getsuc, 2)[1], 0.0);
    EXPECT_NEAR(xc[0], 10.0, 1e-12);
  }
}

}  // namespace

namespace {

ZLMint32t stopatonce(ZLMtask_t, void *handle, ZLMint32t code, const double *, const ZLMint32t *,
                     const int64_t *)
{
  static_cast<std::vector<int32_t> *>(handle)->push_back(code);
  return 1;
}

// The user's callback stops the engine in either path: the termination
// code is the callback's, and the basic solution is the engine's point,
// written back with its statuses (not claimed optimal).
TEST_F(DirectPath, UserCallbackStopsEitherPath)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 3), 0);
  const double c[3] = {-1.0, -2.0, -3.0};
  const double ub[3] = {4.0, 6.0, 3.0};
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, ub[i]), 0);
  column(0, c[0], ZLM_BK_RA, 0.0, 10.0, {{0, 1.0}, {1, 1.0}});
  column(1, c[1], ZLM_BK_RA, 0.0, 10.0, {{0, 1.0}, {2, 1.0}});
  column(2, c[2], ZLM_BK_RA, 0.0, 10.0, {{0, 1.0}, {1, 3.0}, {2, 1.0}});
  std::vector<int32_t> codes;
  ASSERT_EQ(ZLM_putcallbackfunc(task, stopatonce, &codes), 0);
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    codes.clear();
    EXPECT_EQ(zolmasimng_optimize(task), ZLM_RES_TRM_USER_CALLBACK) << presolve;
    EXPECT_NE(solsta(), ZLM_SOL_STA_OPTIMAL) << presolve;
    EXPECT_FALSE(codes.empty()) << presolve;
  }
  // Without the stop both solve to the optimum -26/3.
  ASSERT_EQ(ZLM_putcallbackfunc(task, nullptr, nullptr), 0);
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
    EXPECT_EQ(zolmasimng_optimize(task), ZLM_RES_OK) << presolve;
    EXPECT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << presolve;
    EXPECT_NEAR(obj(), -26.0 / 3.0, 1e-9) << presolve;
  }
}

}  // namespace

namespace {

// Certificates and the fixed variables beside them: a ray leaves a fixed
// variable at 0, and the reduced cost of a fixed variable in a Farkas
// certificate ignores the objective.
TEST_F(DirectPath, CertificatesTreatFixedVariablesWithoutCosts)
{
  struct Case {
    const char *name;
    int32_t bk0;
    double bl0, bu0;
    int32_t solsta;
  };
  const Case cases[] = {
      {"unbounded", ZLM_BK_LO, 0.0, 1e30, ZLM_SOL_STA_DUAL_INFEAS_CER},
      {"infeasible", ZLM_BK_RA, 0.0, 1.0, ZLM_SOL_STA_PRIM_INFEAS_CER},
  };
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 10.0, 1e30), 0);
  for (const Case &cs : cases) {
    // min -x0 + 5 x2  s.t.  x0 + x2 >= 10,  x2 = 3.
    column(0, -1.0, cs.bk0, cs.bl0, cs.bu0, {{0, 1.0}});
    column(1, 5.0, ZLM_BK_FX, 3.0, 3.0, {{0, 1.0}});
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
    ASSERT_EQ(zolmasimng_optimize(task), 0) << cs.name;
    ASSERT_EQ(solsta(), cs.solsta) << cs.name;
    const std::vector<double> xx = values(zolmasol_getxx, 2), y = values(zolmasol_gety, 1);
    const std::vector<double> slx = values(zolmasol_getslx, 2), sux = values(zolmasol_getsux, 2);
    EXPECT_EQ(zolmasol_getskx(task, ZLM_SOL_BAS)[1], ZLM_SK_FIX) << cs.name;
    if (cs.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
      EXPECT_EQ(xx[1], 0.0);
      EXPECT_GT(xx[0], 0.0);
    } else {
      EXPECT_GT(y[0], 0.0);
      EXPECT_NEAR(sux[1] - slx[1], y[0], 1e-12);
    }
  }
}

}  // namespace

namespace {

// A hot start whose status keys no longer fit the bounds (a key at a bound
// the variable lost, a fixed key on a free row) still reaches the optimum
// in both paths.
TEST_F(DirectPath, HotStartFromKeysThatNoLongerFitTheBounds)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 3), 0);
  const double ub[3] = {4.0, 6.0, 3.0};
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, ub[i]), 0);
  column(0, -1.0, ZLM_BK_RA, 0.0, 10.0, {{0, 1.0}, {1, 1.0}});
  column(1, -2.0, ZLM_BK_RA, 0.0, 10.0, {{0, 1.0}, {2, 1.0}});
  column(2, -3.0, ZLM_BK_RA, 0.0, 10.0, {{0, 1.0}, {1, 3.0}, {2, 1.0}});
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
    for (int32_t hot : {ZLM_SIM_HOTSTART_FREE, ZLM_SIM_HOTSTART_STATUS_KEYS}) {
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, hot), 0);
      ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.0, 10.0), 0);
      ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_UP, -1e30, 3.0), 0);
      ASSERT_EQ(zolmasimng_optimize(task), ZLM_RES_OK);
      ASSERT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL);
      int32_t *skx = zolmasol_getskx(task, ZLM_SOL_BAS);
      int32_t *skc = zolmasol_getskc(task, ZLM_SOL_BAS);
      skx[0] = ZLM_SK_LOW;
      skx[1] = ZLM_SK_FIX;
      skc[2] = ZLM_SK_FIX;
      // x0 loses its lower bound and gets a cost that keeps it bounded;
      // row 2 becomes free.
      ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_UP, -1e30, 10.0), 0);
      ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_FR, -1e30, 1e30), 0);
      EXPECT_EQ(zolmasimng_optimize(task), ZLM_RES_OK) << presolve << " " << hot;
      EXPECT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << presolve << " " << hot;
    }
  }
}

}  // namespace

namespace {

// Problems without rows, or with rows and no columns, in both paths.
TEST_F(DirectPath, ProblemsWithoutRowsOrColumns)
{
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
    ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ASSERT_EQ(ZLM_appendvars(task, 1), 0);
    column(0, 2.0, ZLM_BK_RA, 1.0, 3.0, {});
    ASSERT_EQ(zolmasimng_optimize(task), ZLM_RES_OK) << presolve;
    EXPECT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << presolve;
    EXPECT_NEAR(obj(), 2.0, 1e-12) << presolve;
    ASSERT_EQ(ZLM_resizetask(task, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 1.0), 0);
    ASSERT_EQ(zolmasimng_optimize(task), ZLM_RES_OK) << presolve;
    EXPECT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << presolve;
  }
}

}  // namespace

namespace {

// A time limit spent before the engine starts gives the engine no time: the
// run stops with the time-limit code in both paths.
TEST_F(DirectPath, SpentTimeLimitStopsTheEngine)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 3), 0);
  const double ub[3] = {4.0, 6.0, 3.0};
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, ub[i]), 0);
  column(0, -1.0, ZLM_BK_RA, 0.0, 10.0, {{0, 1.0}, {1, 1.0}});
  column(1, -2.0, ZLM_BK_RA, 0.0, 10.0, {{0, 1.0}, {2, 1.0}});
  column(2, -3.0, ZLM_BK_RA, 0.0, 10.0, {{0, 1.0}, {1, 3.0}, {2, 1.0}});
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, 0.0), 0);
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    EXPECT_EQ(zolmasimng_optimize(task), ZLM_RES_TRM_MAX_TIME) << presolve;
    EXPECT_NE(solsta(), ZLM_SOL_STA_OPTIMAL) << presolve;
  }
}

}  // namespace
