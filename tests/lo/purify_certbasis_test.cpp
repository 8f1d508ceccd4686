// Basis identification after an interior-point certificate of primal
// infeasibility: the basic solution it stores is a basis the task factors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "common/xorshift.h"
#include "zolma.h"

namespace {

using CertificateBasis = EnvTaskTest;

// Multicommodity flow on a g x g grid with arcs both ways: per commodity a
// conservation row per node (the rows of one commodity sum to zero, so the
// flow rows are dependent), per arc a capacity row over all commodities.
// The first commodity's demand exceeds every cut's capacity, which makes
// the problem primal infeasible.
void multicommodityflow(ZLMtask_t task, int32_t g, int32_t k, uint32_t seed)
{
  zolmatest::xorshift32 rng{seed};
  const int32_t nodes = g * g;
  std::vector<std::pair<int32_t, int32_t>> arcs;
  for (int32_t r = 0; r < g; ++r)
    for (int32_t c = 0; c < g; ++c) {
      const int32_t u = r * g + c;
      if (c + 1 < g) arcs.insert(arcs.end(), {{u, u + 1}, {u + 1, u}});
      if (r + 1 < g) arcs.insert(arcs.end(), {{u, u + g}, {u + g, u}});
    }
  const int32_t a = static_cast<int32_t>(arcs.size());
  const int32_t m = k * nodes + a, n = k * a;
  ASSERT_EQ(ZLM_appendcons(task, m), ZLM_RES_OK);
  ASSERT_EQ(ZLM_appendvars(task, n), ZLM_RES_OK);
  std::vector<double> cost(a), cap(a);
  for (int32_t e = 0; e < a; ++e) {
    cost[e] = 1.0 + rng() % 20;
    cap[e] = 20.0 + rng() % 41;
  }
  for (int32_t q = 0; q < k; ++q)
    for (int32_t e = 0; e < a; ++e) {
      const int32_t j = q * a + e;
      const ZLMint32t sub[3] = {q * nodes + arcs[e].first, q * nodes + arcs[e].second,
                                k * nodes + e};
      const double val[3] = {-1.0, 1.0, 1.0};
      ASSERT_EQ(ZLM_putacol(task, j, 3, sub, val), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putcj(task, j, cost[e]), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_LO, 0.0, 1e30), ZLM_RES_OK);
    }
  std::vector<double> rhs(m, 0.0);
  for (int32_t q = 0; q < k; ++q) {
    const int32_t s = static_cast<int32_t>(rng() % nodes);
    int32_t t = static_cast<int32_t>(rng() % (nodes - 1));
    if (t >= s) ++t;
    const double d = (5.0 + rng() % 11) * (q == 0 ? 400.0 : 1.0);
    rhs[q * nodes + s] -= d;
    rhs[q * nodes + t] += d;
  }
  for (int32_t i = 0; i < k * nodes; ++i)
    ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_FX, rhs[i], rhs[i]), ZLM_RES_OK);
  for (int32_t e = 0; e < a; ++e)
    ASSERT_EQ(ZLM_putconbound(task, k * nodes + e, ZLM_BK_UP, -1e30, cap[e]), ZLM_RES_OK);
}

// A certificate's values are no point of the problem: the basis check
// judges its keys and matrix at the point its nonbasic keys name.
std::string certificatebasis(ZLMtask_t task, const zolmatest::Problem &p)
{
  std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
  if (ZLM_getskc(task, ZLM_SOL_BAS, skc.data()) || ZLM_getskx(task, ZLM_SOL_BAS, skx.data()))
    return "no status keys";
  zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  auto at = [](int32_t sk, double bl, double bu, double x) {
    return sk == ZLM_SK_LOW || sk == ZLM_SK_FIX ? bl
           : sk == ZLM_SK_UPR                   ? bu
           : sk == ZLM_SK_SUPBAS                ? 0.0
                                                : x;
  };
  for (int32_t i = 0; i < p.numcon; ++i) s.xc[i] = at(skc[i], p.blc[i], p.buc[i], s.xc[i]);
  for (int32_t j = 0; j < p.numvar; ++j) s.xx[j] = at(skx[j], p.blx[j], p.bux[j], s.xx[j]);
  return zolmatest::check_basis(p, skc, skx, s, 1e-9);
}

// The dual push of the identification can end at a ray that holds while
// its basic columns are dependent: on such grids the task's factor found
// the stored basis singular (ZLM_initbasissolve 1615). Both the interior
// point's certificate and the basic one must hold, and the basis factor.
TEST_F(CertificateBasis, InfeasibleFlowGivesAFactorableBasis)
{
  multicommodityflow(task, 10, 30, 7);
  const zolmatest::Problem p = zolmatest::gather(task);
  for (ZLMint32t opt : {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_FREE}) {
    SCOPED_TRACE(opt);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), ZLM_RES_OK);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    for (ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
      SCOPED_TRACE(which);
      ZLMbooleant defined = 0;
      ASSERT_EQ(ZLM_solutiondef(task, which, &defined), ZLM_RES_OK);
      if (!defined) continue;
      const zolmatest::Solution s = zolmatest::fetch(task, p, which);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-6);
      EXPECT_LE(c.dviol, 1e-6 * c.dobj);
      EXPECT_GT(c.dobj, 0.0);
    }
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), ZLM_RES_OK);
    if (!defined) continue;
    EXPECT_EQ(certificatebasis(task, p), "");
    std::vector<ZLMint32t> basis(p.numcon);
    EXPECT_EQ(ZLM_initbasissolve(task, basis.data()), ZLM_RES_OK);
  }
}

}  // namespace
