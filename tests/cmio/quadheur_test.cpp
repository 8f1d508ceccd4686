// The heuristics on problems with a convex quadratic objective: the root's
// heuristics must hand the search a point that meets the rows and the
// integrality, with its objective measured with the quadratic terms, and
// the search must still prove the optimum that an enumeration finds. A
// continuous conic problem given to the mixed-integer optimizer is answered
// as a continuous optimizer answers it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "common/integer_expect.h"
#include "zolma.h"

namespace {

class MioQuadraticHeuristics : public EnvTaskTest {};
class MioWithoutIntegers : public EnvTaskTest {};

// min sum_i (x_i - t_i)^2 + sum_i x_i x_{i+1} / 2 over integers 0 <= x <= 4
// with 3 x0 + 2 x1 + x2 + 2 x3 <= 9.5 and x3 + x4 + x5 >= 4.2; Q = 2 I plus
// 1/2 on the first off-diagonals is positive definite. The targets are
// fractional, so the root relaxation is.
constexpr int32_t synthn = 6;
const double targets[synthn] = {1.4, 2.6, 0.7, 1.5, 2.2, 1.8};

double synthobjective(const int32_t *x)
{
  double f = 0.0;
  for (int32_t i = 0; i < synthn; ++i) f += (x[i] - targets[i]) * (x[i] - targets[i]);
  for (int32_t i = 0; i + 1 < synthn; ++i) f += 0.5 * x[i] * x[i + 1];
  return f;
}

bool synthfeasible(const int32_t *x)
{
  return 3 * x[0] + 2 * x[1] + x[2] + 2 * x[3] <= 9.5 && x[3] + x[4] + x[5] >= 4.2;
}

// The optimum by enumeration of all 5^6 points.
double synthoptimum()
{
  double best = INFINITY;
  int32_t x[synthn] = {};
  for (int32_t code = 0; code < 15625; ++code) {
    for (int32_t i = 0, c = code; i < synthn; ++i, c /= 5) x[i] = c % 5;
    if (synthfeasible(x)) best = std::fmin(best, synthobjective(x));
  }
  return best;
}

void loadsynthetic(ZLMtask_t task)
{
  ASSERT_EQ(ZLM_appendvars(task, synthn), 0);
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  double cfix = 0.0;
  for (int32_t i = 0; i < synthn; ++i) {
    ASSERT_EQ(ZLM_putvarbound(task, i, ZLM_BK_RA, 0.0, 4.0), 0);
    ASSERT_EQ(ZLM_putvartype(task, i, ZLM_VAR_TYPE_INT), 0);
    ASSERT_EQ(ZLM_putcj(task, i, -2.0 * targets[i]), 0);
    cfix += targets[i] * targets[i];
  }
  ASSERT_EQ(ZLM_putcfix(task, cfix), 0);
  std::vector<int32_t> qi, qj;
  std::vector<double> qv;
  for (int32_t i = 0; i < synthn; ++i) {
    qi.push_back(i), qj.push_back(i), qv.push_back(2.0);
    if (i > 0) qi.push_back(i), qj.push_back(i - 1), qv.push_back(0.5);
  }
  ASSERT_EQ(ZLM_putqobj(task, static_cast<int32_t>(qv.size()), qi.data(), qj.data(), qv.data()), 0);
  const int32_t r0[] = {0, 1, 2, 3}, r1[] = {3, 4, 5};
  const double a0[] = {3.0, 2.0, 1.0, 2.0}, a1[] = {1.0, 1.0, 1.0};
  ASSERT_EQ(ZLM_putarow(task, 0, 4, r0, a0), 0);
  ASSERT_EQ(ZLM_putarow(task, 1, 3, r1, a1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -INFINITY, 9.5), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_LO, 4.2, INFINITY), 0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MINIMIZE), 0);
}

// DTOC3 (Maros-Meszaros) with its first twelve columns that are not fixed
// integer: its root relaxation is fractional.
void loaddtoc3(ZLMtask_t task)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/DTOC3.QPS.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ZLMint32t n = 0;
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  for (int32_t j = 0, k = 0; j < n && k < 12; ++j) {
    ZLMint32t bk = 0;
    double bl = 0.0, bu = 0.0;
    ASSERT_EQ(ZLM_getvarbound(task, j, &bk, &bl, &bu), 0);
    if (bk == ZLM_BK_FX) continue;
    ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
    ++k;
  }
}

struct rootcase {
  const char *name;
  void (*load)(ZLMtask_t);
};

// With no branch allowed, the search ends at the root: whatever integer
// solution it reports comes from the root's heuristics (the relaxation is
// fractional). It must meet the rows and integrality on the task, and the
// objective the search holds for it must be the one recomputed with Q.
TEST_F(MioQuadraticHeuristics, RootHeuristicsGiveAFeasiblePointMeasuredWithQ)
{
  const rootcase cases[] = {{"synthetic", loadsynthetic},
                            {"DTOC3 with twelve integers", loaddtoc3}};
  for (const rootcase &c : cases) {
    SCOPED_TRACE(c.name);
    EnvTask et;
    ASSERT_NO_FATAL_FAILURE(c.load(et.task));
    ASSERT_EQ(ZLM_putintparam(et.task, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(et.task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(et.task, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, 0), 0);
    const zolmatest::Problem p = zolmatest::gather(et.task);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(et.task, &trm), 0);
    EXPECT_TRUE(trm == ZLM_RES_TRM_MIO_NUM_BRANCHES || trm == ZLM_RES_OK) << trm;
    ZLMint32t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(et.task, ZLM_SOL_ITG, &solsta), 0);
    ASSERT_TRUE(solsta == ZLM_SOL_STA_PRIM_FEAS || solsta == ZLM_SOL_STA_INTEGER_OPTIMAL) << solsta;
    const zolmatest::Solution s = zolmatest::fetch(et.task, p, ZLM_SOL_ITG);
    const zolmatest::Check ch = zolmatest::check(p, s, 1.0, 1e-7);
    EXPECT_LE(ch.pviol, 1e-6);
    EXPECT_LE(ch.intviol, 1e-5);
    // The search's own figure of its incumbent, which its pruning and gap
    // rely on.
    double incumbent = 0.0;
    ASSERT_EQ(ZLM_getdouinf(et.task, ZLM_DINF_MIO_OBJ_INT, &incumbent), 0);
    EXPECT_NEAR(incumbent, ch.pobj, 1e-7 * (1.0 + std::fabs(ch.pobj)));
    if (c.load == loadsynthetic) {
      std::vector<int32_t> x(synthn);
      for (int32_t i = 0; i < synthn; ++i) x[i] = static_cast<int32_t>(std::nearbyint(s.xx[i]));
      EXPECT_TRUE(synthfeasible(x.data()));
      EXPECT_NEAR(ch.pobj, synthobjective(x.data()), 1e-7);
      EXPECT_GE(ch.pobj, synthoptimum() - 1e-9);
    }
  }
}

// The whole search, heuristics on, proves the enumeration's optimum.
TEST_F(MioQuadraticHeuristics, SearchReachesTheEnumeratedOptimum)
{
  ASSERT_NO_FATAL_FAILURE(loadsynthetic(task));
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  const double optimum = synthoptimum();
  zolmatest::expect_integer_optimum(task, optimum, 1e-4 * (1.0 + std::fabs(optimum)));
}

// QSHIP04S with twelve integers in miniature: no integer point exists,
// because the rows force a sum of integer variables to a fraction through
// continuous flows (x0 + x1 = y0 + y1 = 5.5 at every point of the
// relaxation, whose optimum is fractional). The heuristics' points must
// all fail, and the search must prove the problem infeasible rather than
// report a solution, with presolve and without.
TEST_F(MioQuadraticHeuristics, HiddenFractionalSumIsProvedInfeasible)
{
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(presolve);
    EnvTask et;
    ZLMtask_t t = et.task;
    ASSERT_EQ(ZLM_appendvars(t, 4), 0);
    ASSERT_EQ(ZLM_appendcons(t, 3), 0);
    for (int32_t j = 0; j < 4; ++j) ASSERT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, 0.0, 10.0), 0);
    ASSERT_EQ(ZLM_putvartype(t, 0, ZLM_VAR_TYPE_INT), 0);
    ASSERT_EQ(ZLM_putvartype(t, 1, ZLM_VAR_TYPE_INT), 0);
    // Balance x0 + x1 - y0 - y1 = 0, demand y0 + 2 y1 = 8.5 and
    // y0 - y1 = -0.5 (so y0 = 2.5, y1 = 3).
    const int32_t b[] = {0, 1, 2, 3}, d[] = {2, 3};
    const double ba[] = {1.0, 1.0, -1.0, -1.0}, da[] = {1.0, 2.0}, ea[] = {1.0, -1.0};
    ASSERT_EQ(ZLM_putarow(t, 0, 4, b, ba), 0);
    ASSERT_EQ(ZLM_putarow(t, 1, 2, d, da), 0);
    ASSERT_EQ(ZLM_putarow(t, 2, 2, d, ea), 0);
    ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_FX, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putconbound(t, 1, ZLM_BK_FX, 8.5, 8.5), 0);
    ASSERT_EQ(ZLM_putconbound(t, 2, ZLM_BK_FX, -0.5, -0.5), 0);
    // Convex: x0^2 + x1^2 + y0^2 + x0 y0 / 2.
    const int32_t qi[] = {0, 1, 2, 2}, qj[] = {0, 1, 2, 0};
    const double qv[] = {2.0, 2.0, 2.0, 0.5};
    ASSERT_EQ(ZLM_putqobj(t, 4, qi, qj, qv), 0);
    ASSERT_EQ(ZLM_putcj(t, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    ZLMint32t prosta = -1, solsta = -1;
    ASSERT_EQ(ZLM_getprosta(t, ZLM_SOL_ITG, &prosta), 0);
    ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_ITG, &solsta), 0);
    EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_EQ(solsta, ZLM_SOL_STA_UNKNOWN);
  }
}

// sched_50_50_orig (CBLIB) has no integer variables. Given to the
// mixed-integer optimizer, its root relaxation is the problem itself; its
// point holds the rows within the interior point's tolerances relative to
// their size (a row of 2503 terms summing to 1e5 missed its side by 4e-6)
// and used to be refused as a solution, ending the search on a numerical
// problem. The answer must agree with the continuous optimizer's.
TEST_F(MioWithoutIntegers, ConicProblemIsAnsweredAsTheContinuousOptimizerAnswersIt)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/sched_50_50_orig.cbf.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ZLMtask_t cont = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &cont), 0);
  ASSERT_EQ(ZLM_optimize(cont), 0);
  ZLMint32t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(cont, ZLM_SOL_ITR, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  double optimum = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(cont, ZLM_SOL_ITR, &optimum), 0);
  ZLM_deletetask(&cont);

  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_MIXED_INT), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITG);
  // Rows and cones are judged relative to the size of the point (its norm
  // is 3e4).
  double norm = 0.0;
  for (double v : s.xx) norm = std::fmax(norm, std::fabs(v));
  const zolmatest::Check ch = zolmatest::check(p, s, 1.0, 1e-9 * (1.0 + norm));
  EXPECT_TRUE(ch.pcone);
  EXPECT_LE(ch.pviol, 1e-9 * (1.0 + norm));
  EXPECT_NEAR(ch.pobj, optimum, 1e-7 * (1.0 + std::fabs(optimum)));
}

}  // namespace
