// Mixed-integer quadratic problems whose node relaxations the interior
// point cannot finish on their presolved form: the search must still reach
// the optimum, judged on the task by the shared checker.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "common/integer_expect.h"
#include "zolma.h"

namespace {

class MioQuadraticNodes : public EnvTaskTest {};

// The first twelve columns of the task that are not fixed.
std::vector<int32_t> firsttwelvefree(ZLMtask_t task)
{
  std::vector<int32_t> ints;
  ZLMint32t n = 0;
  EXPECT_EQ(ZLM_getnumvar(task, &n), 0);
  for (int32_t j = 0; j < n && ints.size() < 12; ++j) {
    ZLMint32t bk = 0;
    double bl = 0.0, bu = 0.0;
    EXPECT_EQ(ZLM_getvarbound(task, j, &bk, &bl, &bu), 0);
    if (bk != ZLM_BK_FX) ints.push_back(j);
  }
  return ints;
}

// DUAL1 (Maros-Meszaros) with its first variable binary. The node x0 = 0 is
// the continuous problem with that variable fixed; on its presolved form
// the interior point drifts and ends unknown, which used to leave the node
// undecided and end the search on a numerical problem with x0 = 1 (34.06).
// The optimum is that node's, the continuous optimum with x0 = 0.
TEST_F(MioQuadraticNodes, ANodeUnknownOnItsPresolvedFormIsSolvedAsItStands)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/DUAL1.QPS.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ZLMtask_t fixed = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &fixed), 0);
  ASSERT_EQ(ZLM_putvarbound(fixed, 0, ZLM_BK_FX, 0.0, 0.0), 0);
  ASSERT_EQ(ZLM_optimize(fixed), 0);
  ZLMint32t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(fixed, ZLM_SOL_ITR, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  double optimum = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(fixed, ZLM_SOL_ITR, &optimum), 0);
  ZLM_deletetask(&fixed);

  ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  zolmatest::expect_integer_optimum(task, optimum, 1e-6 * (1.0 + std::fabs(optimum)));
}

// The optimum over the integer variables of a task (bounded, or bounded
// below) by a depth-first search of its own: every node is the continuous
// problem with narrowed bounds,
// solved by the interior point on a clone, and pruned by its dual
// objective. No mixed-integer code takes part. Fails the test when a node
// ends neither optimal nor infeasible.
double depthfirstoptimum(ZLMtask_t task, const std::vector<int32_t> &ints)
{
  ZLMtask_t relax = nullptr;
  EXPECT_EQ(ZLM_clonetask(task, &relax), 0);
  for (int32_t j : ints) EXPECT_EQ(ZLM_putvartype(relax, j, ZLM_VAR_TYPE_CONT), 0);
  EXPECT_EQ(ZLM_putdouparam(relax, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP, 1e-10), 0);
  double best = INFINITY;
  std::function<void()> node = [&]() {
    EXPECT_EQ(ZLM_optimize(relax), 0);
    ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
    EXPECT_EQ(ZLM_getsolsta(relax, ZLM_SOL_ITR, &solsta), 0);
    if (solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) return;
    ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    double pobj = 0.0, dobj = 0.0;
    EXPECT_EQ(ZLM_getprimalobj(relax, ZLM_SOL_ITR, &pobj), 0);
    EXPECT_EQ(ZLM_getdualobj(relax, ZLM_SOL_ITR, &dobj), 0);
    if (std::fmin(pobj, dobj) >= best - 1e-9 * (1.0 + std::fabs(best))) return;
    int32_t n = 0;
    EXPECT_EQ(ZLM_getnumvar(relax, &n), 0);
    std::vector<double> x(n);
    EXPECT_EQ(ZLM_getxx(relax, ZLM_SOL_ITR, x.data()), 0);
    int32_t split = -1;
    double frac = 1e-7;
    for (int32_t j : ints)
      if (std::fabs(x[j] - std::nearbyint(x[j])) > frac) {
        frac = std::fabs(x[j] - std::nearbyint(x[j]));
        split = j;
      }
    if (split < 0) {
      best = pobj;
      return;
    }
    ZLMint32t bk = 0;
    double bl = 0.0, bu = 0.0;
    EXPECT_EQ(ZLM_getvarbound(relax, split, &bk, &bl, &bu), 0);
    ASSERT_TRUE(bk == ZLM_BK_RA || bk == ZLM_BK_LO);
    const double down = std::floor(x[split]);
    EXPECT_EQ(ZLM_putvarbound(relax, split, down == bl ? ZLM_BK_FX : ZLM_BK_RA, bl, down), 0);
    node();
    const ZLMint32t upkey = bk == ZLM_BK_LO ? ZLM_BK_LO : down + 1 == bu ? ZLM_BK_FX : ZLM_BK_RA;
    EXPECT_EQ(ZLM_putvarbound(relax, split, upkey, down + 1, bu), 0);
    node();
    EXPECT_EQ(ZLM_putvarbound(relax, split, bk, bl, bu), 0);
  };
  node();
  ZLM_deletetask(&relax);
  return best;
}

// DUAL1 and DUAL2 with their first twelve variables integer (all in [0, 1],
// so binaries). The reformulation linearizes their products with the
// binaries, and propagation leaves the products of a binary at 0 in
// slivers [0, 2e-9] whose middles the interior point keeps: measured on
// the slivers, each node relaxation missed the gap tolerance by their duals
// times half a sliver (1e-4 relative), ended unknown, and the search ended
// on a numerical problem (DUAL2 with a solution at 44.07). Both must end
// integer optimal at the optimum. Without presolve the relaxations are
// weaker and the search need not prove its answer, but what it calls
// integer optimal must be the optimum: a node of DUAL2 whose relaxation the
// interior point answered with a certificate of a negative dual objective
// was taken as infeasible, and 35.03 was called optimal.
TEST_F(MioQuadraticNodes, ProductsPinnedInSliversLeaveNodesTheirAnswers)
{
  for (const char *name : {"DUAL1", "DUAL2"})
    for (const bool presolve : {true, false}) {
      SCOPED_TRACE(std::string(name) + (presolve ? "" : " without presolve"));
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + name + ".QPS.gz";
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
      const std::vector<int32_t> ints = firsttwelvefree(task);
      ASSERT_EQ(ints.size(), 12u);
      for (size_t k = 0; k < ints.size(); ++k) {
        ZLMint32t bk = 0;
        double bl = 0.0, bu = 0.0;
        ASSERT_EQ(ZLM_getvarbound(task, ints[k], &bk, &bl, &bu), 0);
        ASSERT_TRUE(ints[k] == static_cast<int32_t>(k) && bk == ZLM_BK_RA && bl == 0.0 &&
                    bu == 1.0);
      }
      const double optimum = depthfirstoptimum(task, ints);
      for (int32_t j : ints) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE,
                                presolve ? ZLM_PRESOLVE_MODE_FREE : ZLM_PRESOLVE_MODE_OFF),
                0);
      const zolmatest::Problem p = zolmatest::gather(task);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      ZLMint32t solsta = -1;
      ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
      if (presolve) {
        EXPECT_EQ(trm, ZLM_RES_OK);
        EXPECT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      }
      // The reported bound is a bound: a node's answer called optimal may
      // report objectives above the node's optimum (DUAL1 without presolve
      // reported 0.0372150 against the optimum 0.0372132).
      double bound = 0.0;
      ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_OBJ_BOUND, &bound), 0);
      EXPECT_LE(bound, optimum + 1e-9 * (1.0 + std::fabs(optimum)));
      if (solsta != ZLM_SOL_STA_INTEGER_OPTIMAL) continue;
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITG);
      const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-7);
      EXPECT_LE(c.pviol, 1e-7);
      EXPECT_LE(c.intviol, 1e-9);
      // Within the search's relative gap tolerance of the optimum.
      EXPECT_NEAR(c.pobj, optimum, 1e-4 * std::fabs(optimum));
    }
}

// QAFIRO (Maros-Meszaros) with its first twelve variables integer, without
// presolve. The child of a node whose integer variables are all fixed kept
// the task's presolve switch: the interior point then worked on the fixed
// variables and the rows they empty, whose continuous part has no interior
// point, and reported an ill-posed answer or a doubtful certificate on
// every such node; the search ended on a numerical problem. Solved on its
// presolved form, each such node has its answer.
TEST_F(MioQuadraticNodes, AFixedNodeWithoutInteriorIsSolvedOnItsPresolvedForm)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/QAFIRO.QPS.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  const std::vector<int32_t> ints = firsttwelvefree(task);
  const double optimum = depthfirstoptimum(task, ints);
  for (int32_t j : ints) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  zolmatest::expect_integer_optimum(task, optimum, 1e-6);
}

// min (x - t)^2 + 10 z, x <= M z, x >= 0, z binary: the optimum is 10 (z = 1)
// when t^2 > 10.
void makebigm(ZLMtask_t task, double m, double t)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_RA, 0.0, 1.0), 0);
  ASSERT_EQ(ZLM_putvartype(task, 1, ZLM_VAR_TYPE_INT), 0);
  const ZLMint32t sub[2] = {0, 1};
  const double val[2] = {1.0, -m};
  ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, val), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 0.0), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, -2.0 * t), 0);
  ASSERT_EQ(ZLM_putcj(task, 1, 10.0), 0);
  ASSERT_EQ(ZLM_putcfix(task, t * t), 0);
  const ZLMint32t qi = 0;
  const double qv = 2.0;
  ASSERT_EQ(ZLM_putqobj(task, 1, &qi, &qi, &qv), 0);
}

// The relaxation puts z at t / M, integral within the integrality
// tolerance, at a cost of about 10 t / M; its point completed with z = 0
// costs t^2, and closing the root by it proved t^2 optimal with t^2 as the
// best bound. The root's own bound stays far below: the node must be split,
// and z = 1 gives the optimum.
TEST_F(MioQuadraticNodes, AnIntegralPointFarAboveItsNodesBoundDoesNotCloseTheNode)
{
  const struct {
    double m, t;
  } cases[] = {{1e6, 5.0}, {2e6, 10.0}, {5e6, 20.0}};
  for (const auto &k : cases) {
    SCOPED_TRACE("M " + std::to_string(k.m) + ", t " + std::to_string(k.t));
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    makebigm(t, k.m, k.t);
    zolmatest::expect_integer_optimum(t, 10.0, 1e-6);
    double bound = 0.0;
    ASSERT_EQ(ZLM_getdouinf(t, ZLM_DINF_MIO_OBJ_BOUND, &bound), 0);
    EXPECT_LE(bound, 10.0 + 1e-6);
    EXPECT_GE(bound, 10.0 * (1.0 - 1e-4) - 1e-6);
    ZLM_deletetask(&t);
  }
}

// With M = 1e7 and t = 10 the quadratic problem's presolve answers the root
// relaxation with a certificate of dual infeasibility whose ray (of norm
// 2e-25) runs along x, where the objective grows quadratically: the search
// ended telling the problem infeasible or unbounded. Such a ray is no
// answer; whatever the search then ends with, it holds no claim of
// unboundedness and no bound above the optimum.
TEST_F(MioQuadraticNodes, ARayThatBendsTheObjectiveProvesNoUnboundedness)
{
  makebigm(task, 1e7, 10.0);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  ZLMint32t prosta = -1;
  ASSERT_EQ(ZLM_getprosta(task, ZLM_SOL_ITG, &prosta), 0);
  EXPECT_NE(prosta, ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED);
  EXPECT_NE(prosta, ZLM_PRO_STA_DUAL_INFEAS);
  ZLMint32t defined = 0;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_OBJ_BOUND_DEFINED, &defined), 0);
  if (defined) {
    double bound = 0.0;
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_OBJ_BOUND, &bound), 0);
    EXPECT_LE(bound, 10.0 + 1e-6);
  }
}

// A concave maximization of 20 variables, 10 rows and 7 general integers,
// some free or bounded on one side, and its minimizing twin (the objective
// negated). In a node without integral points propagation drives the free
// integers past 1e9 and the interior point answers the node with a
// certificate of infeasibility; the maximizing child's duals, negated,
// made its dual objective negative, the certificate was refused, and the
// node was split again and again: the search held its bound at 38.70
// over 26000 branches while the conic form ends in 22. Both senses, with
// presolve and without, must prove the optimum within 1000 branches.
TEST_F(MioQuadraticNodes, AMaximizingNodesCertificateOfInfeasibilityClosesIt)
{
  const struct {
    const char *file;
    double optimum;
  } cases[] = {{"miqp_freeints_max.mps.gz", -51.516986924},
               {"miqp_freeints_min.mps.gz", 51.516986924}};
  for (const auto &k : cases)
    for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(std::string(k.file) + ", presolve " + std::to_string(presolve));
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/" + k.file;
      ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, 1000), 0);
      zolmatest::expect_integer_optimum(t, k.optimum, 1e-6);
      ZLM_deletetask(&t);
    }
}

}  // namespace
