// A simplex run stopped by its iteration limit hands back the basis it
// reached: a basic solution with an unfinished status and one basic entry
// per row, from which a later run without the limit starts and reaches the
// optimum. A run stopped the same way, first or from a given basis, hands
// back that basis's own point: every nonbasic item on the bound its status
// names, the rows' activities those of the columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

class SimplexLimits : public EnvTaskTest {
protected:
  // A fresh task holding e226, set to the given simplex optimizer and
  // presolve mode, silent; the problem as the checker reads it.
  zolmatest::Problem load(ZLMint32t optimizer, ZLMint32t presolve)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/e226.mps.gz";
    ZLM_deletetask(&task);
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    return zolmatest::gather(task);
  }

  // The basic solution's status keys, which hold one basic entry per row.
  void statuskeys(const zolmatest::Problem &p, std::vector<ZLMint32t> &skc,
                  std::vector<ZLMint32t> &skx)
  {
    skc.assign(p.numcon, 0);
    skx.assign(p.numvar, 0);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    const auto basic = std::count(skc.begin(), skc.end(), ZLM_SK_BAS) +
                       std::count(skx.begin(), skx.end(), ZLM_SK_BAS);
    EXPECT_EQ(basic, p.numcon);
  }
};

const ZLMint32t optimizers[] = {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX};
const ZLMint32t presolves[] = {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE};

TEST_F(SimplexLimits, IterationLimitKeepsABasisToStartFrom)
{
  // e226's optimum (Netlib).
  const double optimum = -11.6389290724;
  for (const ZLMint32t optimizer : optimizers)
    for (const ZLMint32t presolve : presolves) {
      SCOPED_TRACE(testing::Message() << "optimizer " << optimizer << " presolve " << presolve);
      const zolmatest::Problem p = load(optimizer, presolve);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_MAX_ITERATIONS, 40), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_EQ(trm, ZLM_RES_TRM_MAX_ITERATIONS);
      ZLMbooleant defined = 0;
      ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
      ASSERT_TRUE(defined);
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      EXPECT_NE(s.solsta, ZLM_SOL_STA_OPTIMAL);
      std::vector<ZLMint32t> skc, skx;
      statuskeys(p, skc, skx);

      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_MAX_ITERATIONS, 10000000), 0);
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_EQ(trm, ZLM_RES_OK);
      const zolmatest::Solution o = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(o.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check c = zolmatest::check(p, o, 1.0, 1e-6);
      EXPECT_NEAR(c.pobj, optimum, 1e-8 * std::fabs(optimum));
      EXPECT_LE(c.pviol, 1e-6);
      EXPECT_LE(c.dviol, 1e-6);
    }
}

// The largest distance of an item whose status names a bound from that
// bound (relative to one plus the bound), over rows and columns.
double offbound(const std::vector<ZLMint32t> &sk, const std::vector<double> &v,
                const std::vector<double> &bl, const std::vector<double> &bu)
{
  double worst = 0.0;
  for (size_t k = 0; k < sk.size(); ++k) {
    double b = 0.0;
    if (sk[k] == ZLM_SK_LOW || sk[k] == ZLM_SK_FIX)
      b = bl[k];
    else if (sk[k] == ZLM_SK_UPR)
      b = bu[k];
    else
      continue;
    worst = std::max(worst, std::fabs(v[k] - b) / (1.0 + std::fabs(b)));
  }
  return worst;
}

// e226 stopped after 40 iterations, then run again from that basis with a
// limit of 10: the dual run stopped inside its phase 1, whose auxiliary
// problem boxes every column ([0, 1] for one with a lower bound only), and
// handed back that problem's values: 32 columns and 7 rows (without
// presolve) sat off the bound their status names, by the box's width. A
// first run stopped in its dual loops had its basic values clamped into
// their bounds, so that the rows' activities were no longer A x.
TEST_F(SimplexLimits, HotRunStoppedByItsLimitHandsBackItsBasisPoint)
{
  // A first run stopped by its limit, and a hot run from such a stop.
  const std::vector<std::vector<ZLMint32t>> runs = {{10}, {40, 10}};
  for (const ZLMint32t optimizer : optimizers)
    for (const ZLMint32t presolve : presolves)
      for (const std::vector<ZLMint32t> &limits : runs) {
        SCOPED_TRACE(testing::Message() << "optimizer " << optimizer << " presolve " << presolve
                                        << " runs " << limits.size());
        const zolmatest::Problem p = load(optimizer, presolve);
        ZLMrescodee trm = ZLM_RES_OK;
        for (const ZLMint32t limit : limits) {
          ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_MAX_ITERATIONS, limit), 0);
          ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
          ASSERT_EQ(trm, ZLM_RES_TRM_MAX_ITERATIONS);
        }
        const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
        EXPECT_NE(s.solsta, ZLM_SOL_STA_OPTIMAL);
        std::vector<ZLMint32t> skc, skx;
        statuskeys(p, skc, skx);
        EXPECT_LE(offbound(skx, s.xx, p.blx, p.bux), 1e-9);
        EXPECT_LE(offbound(skc, s.xc, p.blc, p.buc), 1e-9);
        std::vector<double> ax(p.numcon, 0.0);
        for (size_t k = 0; k < p.aval.size(); ++k) ax[p.asubi[k]] += p.aval[k] * s.xx[p.asubj[k]];
        double residual = 0.0;
        for (int32_t i = 0; i < p.numcon; ++i)
          residual = std::max(residual, std::fabs(ax[i] - s.xc[i]) / (1.0 + std::fabs(s.xc[i])));
        EXPECT_LE(residual, 1e-8);
      }
}

}  // namespace
