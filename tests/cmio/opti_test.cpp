// Child tasks of the mixed-integer optimizer: a small problem built and
// solved through the wrapper with the node parameters (dual simplex), its
// solution, basis codes and hot start, an infeasible child with a trusted
// certificate, the parameter sets, the remaining time, the cutoff that
// never carries over, and the information items summed into the
// optimizer's task.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "cmio/include/mioprob.h"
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
  ASSERT_EQ(ZLMI_opti_getxxslice(opti, &xx), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getyslice(opti, &y), ZLMI_RES_OK);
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
  // x0 - x1 <= -4 cannot hold: x0 >= 0 and x1 <= 3. A maximizing child
  // (a quadratic one keeps the task's sense) reports its duals negated, the
  // certificate's dual objective with them; the certificate is as good.
  small(-inf, -4.0);
  for (const ZLMint32t sense : {ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_OBJECTIVE_SENSE_MAXIMIZE})
    for (const bool interior : {false, true}) {
      SCOPED_TRACE("sense " + std::to_string(sense) + (interior ? ", interior" : ", simplex"));
      ASSERT_EQ(ZLM_putobjsense(opti->task, sense), 0);
      ASSERT_EQ(ZLMI_opti_putnodeparams(opti, interior), ZLMI_RES_OK);
      ASSERT_EQ(ZLMI_opti_optimize(opti), ZLMI_RES_OK);
      int32_t solsta = 0;
      ASSERT_EQ(ZLMI_opti_getsolsta(opti, &solsta), ZLMI_RES_OK);
      EXPECT_EQ(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      bool ok = false;
      ASSERT_EQ(ZLMI_opti_certificateok(opti, &ok), ZLMI_RES_OK);
      EXPECT_TRUE(ok);
    }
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

namespace {

TEST_F(Opti, BuildsTheChildThroughTheWrapper)
{
  ZLMI_prob p;
  p.numvar = 3;
  p.lb = {-inf, 3.0, 0.0};
  p.ub = {5.0, 3.0, inf};
  ASSERT_EQ(ZLMI_opti_appendvars(opti, 0), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_opti_getnumvar(opti), 0);
  ASSERT_EQ(ZLMI_opti_putmaxnumvar(opti, 3), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_putmaxnumcon(opti, 2), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_putmaxnumanz(opti, 6), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_appendvars(opti, 3), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_appendcons(opti, 2), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_opti_getnumvar(opti), 3);
  EXPECT_EQ(ZLMI_opti_getnumcon(opti), 2);
  ASSERT_EQ(ZLMI_opti_putvarbounds(opti, p), ZLMI_RES_OK);
  // The bound keys of the finite sides, 1e30 for an infinite one.
  struct Case {
    int32_t j, key;
    double lb, ub;
  } cases[] = {{0, ZLM_BK_UP, -1e30, 5.0}, {1, ZLM_BK_FX, 3.0, 3.0}, {2, ZLM_BK_LO, 0.0, 1e30}};
  for (const Case &c : cases) {
    int32_t key = -1;
    double lb = 0, ub = 0;
    ASSERT_EQ(ZLM_getvarbound(opti->task, c.j, &key, &lb, &ub), 0);
    EXPECT_EQ(key, c.key) << c.j;
    double l = 0, u = 0;
    ASSERT_EQ(ZLMI_opti_getvarbound(opti, c.j, &l, &u), ZLMI_RES_OK);
    EXPECT_EQ(l, c.lb) << c.j;
    EXPECT_EQ(u, c.ub) << c.j;
  }
  ASSERT_EQ(ZLMI_opti_putconbound(opti, 1, -inf, inf), ZLMI_RES_OK);
  double l = 0, u = 0;
  ASSERT_EQ(ZLMI_opti_getconbound(opti, 1, &l, &u), ZLMI_RES_OK);
  EXPECT_EQ(l, -1e30);
  EXPECT_EQ(u, 1e30);
  const int32_t sub[2] = {0, 2};
  const double val[2] = {1.0, -2.0};
  ASSERT_EQ(ZLMI_opti_putarow(opti, val, sub, 2, 0), ZLMI_RES_OK);
  int32_t nz = 0;
  ASSERT_EQ(ZLM_getarownumnz(opti->task, 0, &nz), 0);
  EXPECT_EQ(nz, 2);
  ASSERT_EQ(ZLMI_opti_putcj(opti, 2, 4.0), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_putcfix(opti, 1.5), ZLMI_RES_OK);
  double cj = 0, cfix = 0;
  ASSERT_EQ(ZLM_getcj(opti->task, 2, &cj), 0);
  ASSERT_EQ(ZLM_getcfix(opti->task, &cfix), 0);
  EXPECT_EQ(cj, 4.0);
  EXPECT_EQ(cfix, 1.5);
  ASSERT_EQ(ZLMI_opti_putvarinteger(opti, 1), ZLMI_RES_OK);
  int32_t type = 0;
  ASSERT_EQ(ZLM_getvartype(opti->task, 1, &type), 0);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  ASSERT_EQ(ZLMI_opti_putvarname(opti, 0, "x0"), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_putconname(opti, 0, "r0"), ZLMI_RES_OK);
  // A type beyond the dual power cone is appended as a rotated one; then
  // every cone goes.
  const int32_t members[3] = {2, 0, 1};
  ASSERT_EQ(ZLMI_opti_appendcone(opti, members, 3, 9, false, 0.0), ZLMI_RES_OK);
  int32_t ct = -1, nummem = 0;
  double par = 0;
  ASSERT_EQ(ZLM_getconeinfo(opti->task, 0, &ct, &par, &nummem), 0);
  EXPECT_EQ(ct, 1);
  ASSERT_EQ(ZLMI_opti_removecones(opti), ZLMI_RES_OK);
  int32_t numcone = -1;
  ASSERT_EQ(ZLM_getnumcone(opti->task, &numcone), 0);
  EXPECT_EQ(numcone, 0);
  const int32_t gone[1] = {1};
  ASSERT_EQ(ZLMI_opti_removevars(opti, gone, 1), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_removecons(opti, gone, 1), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_opti_getnumvar(opti), 2);
  EXPECT_EQ(ZLMI_opti_getnumcon(opti), 1);
  // A bad index is an error, not a crash.
  EXPECT_NE(ZLMI_opti_putcj(opti, 7, 1.0), ZLMI_RES_OK);
  EXPECT_NE(ZLMI_opti_getvarbound(opti, -1, &l, &u), ZLMI_RES_OK);
}

TEST_F(Opti, ElementReadsStatusesAndIterations)
{
  small(-2.0, inf);
  // Nothing solved yet: the element reads answer 0, the status unknown.
  EXPECT_EQ(ZLMI_opti_getxxj(opti, 0), 0.0);
  int32_t prosta = -1;
  ASSERT_EQ(ZLMI_opti_getprosta(opti, &prosta), ZLMI_RES_OK);
  EXPECT_EQ(prosta, 0);
  ASSERT_EQ(ZLMI_opti_optimize(opti), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getprosta(opti, &prosta), ZLMI_RES_OK);
  EXPECT_EQ(prosta, 3);
  std::vector<double> xx, xc, slx, sux, slc, suc;
  ASSERT_EQ(ZLMI_opti_getxxslice(opti, &xx), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getxcslice(opti, &xc), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getslx(opti, &slx), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getsux(opti, &sux), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getslcvec(opti, &slc), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getsucvec(opti, &suc), ZLMI_RES_OK);
  ASSERT_EQ(xc.size(), 2u);
  EXPECT_NEAR(xc[0], 4.0, 1e-9);   // x0 + x1
  EXPECT_NEAR(xc[1], -2.0, 1e-9);  // x0 - x1
  std::vector<int32_t> con, var;
  ASSERT_EQ(ZLMI_opti_getbasis(opti, &con, &var), ZLMI_RES_OK);
  for (int32_t j = 0; j < 2; ++j) {
    EXPECT_EQ(ZLMI_opti_getxxj(opti, j), xx[j]);
    EXPECT_EQ(ZLMI_opti_getslxj(opti, j), slx[j]);
    EXPECT_EQ(ZLMI_opti_getsuxj(opti, j), sux[j]);
    EXPECT_EQ(ZLMI_opti_getbasisvar(opti, j), var[j]);
  }
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ZLMI_opti_getslci(opti, i), slc[i]);
    EXPECT_EQ(ZLMI_opti_getsuci(opti, i), suc[i]);
    EXPECT_EQ(ZLMI_opti_getbasiscon(opti, i), con[i]);
  }
  // Out of range: 0 and at lower, no read past the vectors.
  EXPECT_EQ(ZLMI_opti_getxxj(opti, 2), 0.0);
  EXPECT_EQ(ZLMI_opti_getbasiscon(opti, -1), 3);
  int32_t dual = -1, primal = -1, intpnt = -1;
  ASSERT_EQ(ZLMI_opti_getintinf122(opti, &dual), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getintinf129(opti, &primal), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_getintinf18(opti, &intpnt), ZLMI_RES_OK);
  EXPECT_GT(dual + primal, 0);
  EXPECT_EQ(ZLMI_opti_simdualiter(opti), dual);
  EXPECT_EQ(ZLMI_opti_simprimaliter(opti), primal);
  EXPECT_EQ(ZLMI_opti_intpntiter(opti), intpnt);
  EXPECT_FALSE(ZLMI_opti_isinterior(opti));
  // The conic duals come from the interior solution, which a simplex
  // answer does not have.
  std::vector<double> snx;
  EXPECT_EQ(ZLMI_opti_getsnx(opti, &snx), ZLMI_RES_ERR_MIO_INTERNAL);
}

TEST_F(Opti, InfeasibleChildReadsPrimalInfeasible)
{
  small(-inf, -4.0);
  ASSERT_EQ(ZLMI_opti_optimize(opti), ZLMI_RES_OK);
  int32_t prosta = -1;
  ASSERT_EQ(ZLMI_opti_getprosta(opti, &prosta), ZLMI_RES_OK);
  EXPECT_EQ(prosta, 4);
}

TEST_F(Opti, StartingBasisCopiedBasisAndBasisInverseRows)
{
  small(-2.0, inf);
  // The optimal basis put in key by key: the solve starts optimal.
  ASSERT_EQ(ZLMI_opti_putskxj(opti, ZLM_SK_BAS, 0), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_putskxj(opti, ZLM_SK_UPR, 1), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_putskci(opti, ZLM_SK_UPR, 0), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_putskci(opti, ZLM_SK_BAS, 1), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_optimize(opti), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_opti_simdualiter(opti) + ZLMI_opti_simprimaliter(opti), 0);
  EXPECT_EQ(ZLMI_opti_getbasisvar(opti, 1), 4);

  // The basis into a second child of the same shape.
  ZLMI_opti *other = nullptr;
  ASSERT_EQ(ZLMI_opti_create(optienv, &other), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_appendvars(other, 2), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_appendcons(other, 2), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_opti_copybasis(other, opti), ZLMI_RES_OK);
  int32_t skx[2] = {-1, -1}, skc[2] = {-1, -1};
  ASSERT_EQ(ZLM_getskx(other->task, ZLM_SOL_BAS, skx), 0);
  ASSERT_EQ(ZLM_getskc(other->task, ZLM_SOL_BAS, skc), 0);
  EXPECT_EQ(skx[0], ZLM_SK_BAS);
  EXPECT_EQ(skx[1], ZLM_SK_UPR);
  EXPECT_EQ(skc[1], ZLM_SK_BAS);
  // Another shape is refused.
  ASSERT_EQ(ZLMI_opti_appendvars(other, 1), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_opti_copybasis(other, opti), ZLMI_RES_ERR_MIO_INTERNAL);
  ZLMI_opti_free(&other);

  // Rows of the basis inverse: w B = e_i over the basic columns (x0's
  // column of A, the slack of row 1 up to its sign).
  int32_t basis[2] = {-1, -1};
  bool singular = true;
  ASSERT_EQ(ZLMI_opti_initbasissolve(opti, basis, &singular, true), ZLMI_RES_OK);
  EXPECT_FALSE(singular);
  EXPECT_EQ(intparam(ZLM_IPAR_SIM_HOTSTART_LU), 1);
  const double a[2][2] = {{1.0, 1.0}, {1.0, -1.0}};  // a[row][var]
  for (int32_t i = 0; i < 2; ++i) {
    double work[2] = {0.0, 0.0};
    int32_t list[2] = {0, 0}, count = 0;
    ASSERT_EQ(ZLMI_opti_solvewithbasis(opti, i, work, list, &count), ZLMI_RES_OK);
    ASSERT_GE(count, 1);
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t b = basis[k];
      const double dot = b < 2 ? work[b] : work[0] * a[0][b - 2] + work[1] * a[1][b - 2];
      EXPECT_NEAR(std::fabs(dot), k == i ? 1.0 : 0.0, 1e-12) << i << " " << k;
    }
  }
  double work[2] = {0.0, 0.0};
  int32_t list[2] = {0, 0}, count = 0;
  EXPECT_EQ(ZLMI_opti_solvewithbasis(opti, 2, work, list, &count), ZLMI_RES_ERR_MIO_INTERNAL);
  ASSERT_EQ(ZLMI_opti_resetbasisfactor(opti), ZLMI_RES_OK);
  EXPECT_EQ(intparam(ZLM_IPAR_SIM_HOTSTART_LU), 1);
}

TEST_F(Opti, ParameterWrappers)
{
  ASSERT_EQ(ZLMI_opti_putbasistol(opti, 1e-7), ZLMI_RES_OK);
  EXPECT_EQ(douparam(ZLM_DPAR_BASIS_TOL_S), 1e-7);
  ASSERT_EQ(ZLMI_opti_putpresolve(opti, false), ZLMI_RES_OK);
  EXPECT_EQ(intparam(ZLM_IPAR_PRESOLVE_USE), 0);
  ASSERT_EQ(ZLMI_opti_putpresolve(opti, true), ZLMI_RES_OK);
  EXPECT_EQ(intparam(ZLM_IPAR_PRESOLVE_USE), 1);
  // Written with its parameters and the objective named "OBJ"; a path
  // that cannot be written is an error.
  small(-2.0, inf);
  const std::string path = ::testing::TempDir() + "optiwrite.task";
  ASSERT_EQ(ZLMI_opti_write(opti, path.c_str()), ZLMI_RES_OK);
  EXPECT_EQ(intparam(ZLM_IPAR_OPF_WRITE_PARAMETERS), 1);
  char name[16] = {};
  ASSERT_EQ(ZLM_getobjname(opti->task, sizeof name, name), 0);
  EXPECT_STREQ(name, "OBJ");
  EXPECT_EQ(std::remove(path.c_str()), 0);
  EXPECT_NE(ZLMI_opti_write(opti, "/nonexistent-dir/x.task"), ZLMI_RES_OK);
}

}  // namespace
