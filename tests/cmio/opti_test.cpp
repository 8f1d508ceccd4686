// Child tasks of the mixed-integer optimizer: a small problem built and
// solved through the wrapper with the node parameters (dual simplex), its
// solution, basis codes and hot start, an infeasible child with a trusted
// certificate, the parameter sets, the remaining time, the cutoff that
// never carries over, and the information items summed into the
// optimizer's task.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/opti.h"
#include "zolma.h"
#include "zolma/zolmainfo.h"
#include "zolma/zolmainfo_private.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

class Opti : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    settings.nodeoptimizer = ZLM_OPTIMIZER_FREE;
    ASSERT_EQ(ZLMI_optienv_create(env, &settings, &optienv), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_opti_create(optienv, &opti), ZLMI_RES_OK);
  }
  void TearDown() override
  {
    ZLMI_opti_free(&opti);
    ZLMI_optienv_free(&optienv);
    ZLM_deleteenv(&env);
  }

  // minimize -x0 - 2 x1 subject to x0 + x1 <= 4, row1lo <= x0 - x1 <=
  // row1up, x0, x1 in [0, 3].
  void small(double row1lo, double row1up)
  {
    ZLMtask_t t = opti->task;
    ASSERT_EQ(ZLM_appendvars(t, 2), 0);
    ASSERT_EQ(ZLMI_opti_setnumcon(opti, 2), ZLMI_RES_OK);
    const double c[2] = {-1.0, -2.0};
    for (int32_t j = 0; j < 2; ++j) {
      ASSERT_EQ(ZLM_putcj(t, j, c[j]), 0);
      ASSERT_EQ(ZLMI_opti_putvarbound(opti, j, 0.0, 3.0), ZLMI_RES_OK);
    }
    const int32_t sub[2] = {0, 1};
    const double a0[2] = {1.0, 1.0}, a1[2] = {1.0, -1.0};
    ASSERT_EQ(ZLM_putarow(t, 0, 2, sub, a0), 0);
    ASSERT_EQ(ZLM_putarow(t, 1, 2, sub, a1), 0);
    ASSERT_EQ(ZLMI_opti_putconbound(opti, 0, -inf, 4.0), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_opti_putconbound(opti, 1, row1lo, row1up), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_opti_putrelaxparams(opti, false), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_opti_putnodeparams(opti, false), ZLMI_RES_OK);
    ASSERT_FALSE(opti->interior);
  }

  int32_t intparam(int32_t k)
  {
    int32_t v = 0;
    EXPECT_EQ(ZLM_getintparam(opti->task, k, &v), 0);
    return v;
  }
  double douparam(int32_t k)
  {
    double v = 0;
    EXPECT_EQ(ZLM_getdouparam(opti->task, k, &v), 0);
    return v;
  }

  ZLMenv_t env = nullptr;
  ZLMI_settings settings;
  ZLMI_optienv *optienv = nullptr;
  ZLMI_opti *opti = nullptr;
};

TEST_F(Opti, SolvesWithTheDualSimplexAndReadsSolutionAndBasis)
{
  small(-2.0, inf);
  EXPECT_EQ(intparam(ZLM_IPAR_OPTIMIZER), ZLM_OPTIMIZER_DUAL_SIMPLEX);
  EXPECT_EQ(intparam(ZLM_IPAR_PRESOLVE_USE), 0);
  ASSERT_EQ(ZLMI_opti_optimize(opti), ZLMI_RES_OK);
  int32_t solsta = 0;
  ASSERT_EQ(ZLMI_opti_getsolsta(opti, &solsta), ZLMI_RES_OK);
  ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  // x1 = 3, x0 = 1 (row 0 tight): objective -7.
  std::vector<double> xx, y;
  ASSERT_EQ(ZLMI_opti_getxx(opti, &xx), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_gety(opti, &y), ZLMI_RES_OK);
  ASSERT_EQ(xx.size(), 2u);
  EXPECT_NEAR(xx[0], 1.0, 1e-9);
  EXPECT_NEAR(xx[1], 3.0, 1e-9);
  EXPECT_NEAR(y[0], -1.0, 1e-9);
  double pobj = 0, dobj = 0;
  ASSERT_EQ(ZLMI_opti_getprimalobj(opti, &pobj), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getdualobj(opti, &dobj), ZLMI_RES_OK);
  EXPECT_NEAR(pobj, -7.0, 1e-9);
  EXPECT_NEAR(dobj, -7.0, 1e-9);
  bool has = false;
  ASSERT_EQ(ZLMI_opti_hasbasis(opti, &has), ZLMI_RES_OK);
  ASSERT_TRUE(has);
  std::vector<int32_t> con, var;
  ASSERT_EQ(ZLMI_opti_getbasis(opti, &con, &var), ZLMI_RES_OK);
  EXPECT_EQ(var[0], 1);  // basic
  EXPECT_EQ(var[1], 4);  // at its upper bound
  EXPECT_EQ(con[0], 4);  // row 0 at its upper bound
  EXPECT_EQ(con[1], 1);
  // The cutoff of one optimize does not carry over.
  EXPECT_EQ(douparam(ZLM_DPAR_UPPER_OBJ_CUT), 2.0 * douparam(ZLM_DPAR_UPPER_OBJ_CUT_FINITE_TRH));
  EXPECT_FALSE(ZLMI_opti_itlimreached(opti));
  // Solved again from its own basis it takes no iteration.
  ASSERT_EQ(ZLMI_opti_optimize(opti), ZLMI_RES_OK);
  int32_t dual = -1, primal = -1;
  ASSERT_EQ(ZLM_getintinf(opti->task, ZLM_IINF_SIM_DUAL_ITER, &dual), 0);
  ASSERT_EQ(ZLM_getintinf(opti->task, ZLM_IINF_SIM_PRIMAL_ITER, &primal), 0);
  EXPECT_EQ(dual + primal, 0);
  // Two optimizations summed and written into the optimizer's task.
  EXPECT_EQ(optienv->optimizations, 2);
  ZLMtask_t mio = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &mio), 0);
  ZLMI_optienv_writeinfo(optienv, mio);
  EXPECT_EQ(zolmainfo_getiinfprivate(mio, ZOLMA_PIINF_MIO_NUM_CONT_SOLVES), 2);
  EXPECT_EQ(zolmainfo_getiinf(mio, ZLM_IINF_SIM_DUAL_ITER), optienv->isum[ZLM_IINF_SIM_DUAL_ITER]);
  ZLM_deletetask(&mio);
}

TEST_F(Opti, InfeasibleChildHasATrustedCertificate)
{
  // x0 - x1 <= -4 cannot hold: x0 >= 0 and x1 <= 3.
  small(-inf, -4.0);
  ASSERT_EQ(ZLMI_opti_optimize(opti), ZLMI_RES_OK);
  int32_t solsta = 0;
  ASSERT_EQ(ZLMI_opti_getsolsta(opti, &solsta), ZLMI_RES_OK);
  EXPECT_EQ(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  bool ok = false;
  ASSERT_EQ(ZLMI_opti_certificateok(opti, &ok), ZLMI_RES_OK);
  EXPECT_TRUE(ok);
}

TEST_F(Opti, ParametersAndRemainingTime)
{
  // Seed 100000 gives the simplex seed 100000 mod 32749; seed 42 keeps the
  // child's default.
  const int32_t defaultseed = intparam(ZLM_IPAR_SIM_SEED);
  settings.seed = 42;
  ASSERT_EQ(ZLMI_opti_putrelaxparams(opti, false), ZLMI_RES_OK);
  EXPECT_EQ(intparam(ZLM_IPAR_SIM_SEED), defaultseed);
  settings.seed = 100000;
  ASSERT_EQ(ZLMI_opti_putrelaxparams(opti, false), ZLMI_RES_OK);
  EXPECT_EQ(intparam(ZLM_IPAR_SIM_SEED), 1753);
  EXPECT_EQ(intparam(ZLM_IPAR_MIO_MODE), ZLM_MIO_MODE_IGNORED);
  EXPECT_EQ(intparam(ZLM_IPAR_SIM_HOTSTART), ZLM_SIM_HOTSTART_STATUS_KEYS);
  // Conic children and the interior-point node optimizer answer with
  // interior solutions.
  ASSERT_EQ(ZLMI_opti_putnodeparams(opti, true), ZLMI_RES_OK);
  EXPECT_TRUE(opti->interior);
  EXPECT_EQ(intparam(ZLM_IPAR_OPTIMIZER), ZLM_OPTIMIZER_FREE);
  settings.nodeoptimizer = ZLM_OPTIMIZER_INTPNT;
  ASSERT_EQ(ZLMI_opti_putnodeparams(opti, false), ZLMI_RES_OK);
  EXPECT_TRUE(opti->interior);
  settings.nodeoptimizer = ZLM_OPTIMIZER_PRIMAL_SIMPLEX;
  ASSERT_EQ(ZLMI_opti_putnodeparams(opti, false), ZLMI_RES_OK);
  EXPECT_FALSE(opti->interior);
  EXPECT_EQ(intparam(ZLM_IPAR_OPTIMIZER), ZLM_OPTIMIZER_PRIMAL_SIMPLEX);
  // A negative time limit leaves the child's alone; a limit of 10 s with
  // 12 s gone gives 0.
  settings.nodeoptimizer = ZLM_OPTIMIZER_FREE;
  ASSERT_EQ(ZLMI_opti_putnodeparams(opti, false), ZLMI_RES_OK);
  const double before = douparam(ZLM_DPAR_OPTIMIZER_MAX_TIME);
  ASSERT_EQ(ZLMI_opti_optimize(opti), ZLMI_RES_OK);
  EXPECT_EQ(douparam(ZLM_DPAR_OPTIMIZER_MAX_TIME), before);
  settings.timelimit = 10.0;
  optienv->start -= std::chrono::seconds(12);
  const int32_t r = ZLMI_opti_optimize(opti);
  EXPECT_TRUE(r == ZLMI_RES_OK || r == ZLMI_RES_TRM_MAX_TIME) << r;
  EXPECT_EQ(douparam(ZLM_DPAR_OPTIMIZER_MAX_TIME), 0.0);
  // Rows: five cut down to two, and two kept at two.
  ASSERT_EQ(ZLMI_opti_setnumcon(opti, 5), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_setnumcon(opti, 2), ZLMI_RES_OK);
  int32_t m = 0;
  ASSERT_EQ(ZLM_getnumcon(opti->task, &m), 0);
  EXPECT_EQ(m, 2);
  ASSERT_EQ(ZLMI_opti_setnumcon(opti, 2), ZLMI_RES_OK);
  ASSERT_EQ(ZLM_getnumcon(opti->task, &m), 0);
  EXPECT_EQ(m, 2);
}

TEST(OptiBasisCode, StatusKeys)
{
  struct Case {
    int32_t key;
    double sl, su;
    int32_t code;
  } cases[] = {{ZLM_SK_UNK, 0, 0, 3}, {ZLM_SK_BAS, 0, 0, 1}, {ZLM_SK_SUPBAS, 0, 0, 2},
               {ZLM_SK_LOW, 0, 0, 3}, {ZLM_SK_UPR, 0, 0, 4}, {ZLM_SK_FIX, 1, 1, 3},
               {ZLM_SK_FIX, 0, 2, 4}, {ZLM_SK_FIX, 2, 0, 3}, {ZLM_SK_INF, 0, 0, 3},
               {7, 0, 0, 1}};
  for (const Case &c : cases)
    EXPECT_EQ(ZLMI_opti_basiscode(c.key, c.sl, c.su), c.code) << c.key << " " << c.sl;
}

}  // namespace
