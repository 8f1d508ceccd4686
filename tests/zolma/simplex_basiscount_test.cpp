// The basis a simplex run writes back to the task: one basic item per row,
// every nonbasic key naming a bound its item has, and a nonsingular basis
// matrix, also when the run ends with a certificate whose basic columns
// the engine holds at a bound (its B+ and B- statuses).
#include "task_fixture.h"

#include "common/checker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class SimplexBasisCount : public TaskTest {};

// A certificate has no primal point to judge the keys by: every nonbasic
// item stands at the bound its key names, a basic one at 0.
zolmatest::Solution pointofkeys(const zolmatest::Problem &p, const std::vector<int32_t> &skc,
                                const std::vector<int32_t> &skx)
{
  const auto value = [](int32_t sk, double bl, double bu) {
    switch (sk) {
    case ZLM_SK_LOW:
    case ZLM_SK_FIX: return bl;
    case ZLM_SK_UPR: return bu;
    default: return 0.0;
    }
  };
  zolmatest::Solution s;
  s.xc.resize(p.numcon);
  s.xx.resize(p.numvar);
  for (int32_t i = 0; i < p.numcon; ++i) s.xc[i] = value(skc[i], p.blc[i], p.buc[i]);
  for (int32_t j = 0; j < p.numvar; ++j) s.xx[j] = value(skx[j], p.blx[j], p.bux[j]);
  return s;
}

// An instance cut off below its optimum z* by c'x <= z* - 1e-2 max(1, |z*|)
// ends with a certificate of primal infeasibility. On afiro without
// presolve, one basic column of the engine sat at its bound and was written
// back as nonbasic: 27 basic items for 28 rows.
TEST_F(SimplexBasisCount, CertificateBasisHasOneBasicItemPerRow)
{
  const struct {
    const char *file;
    double optimum;
  } instances[] = {{"afiro", -4.6475314286e+02}, {"stocfor2", -3.9024408538e+04}};
  for (const auto &k : instances)
    for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON})
      for (const ZLMint32t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX}) {
        SCOPED_TRACE(std::string(k.file) + (presolve == ZLM_PRESOLVE_MODE_OFF ? " direct" : "") +
                     (optimizer == ZLM_OPTIMIZER_DUAL_SIMPLEX ? " dual" : " primal"));
        const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + k.file + ".mps.gz";
        ZLMtask_t t = zolmatest::readcutbelow(env, path, k.optimum);
        ASSERT_NE(t, nullptr);
        const zolmatest::Problem p = zolmatest::gather(t);
        ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
        ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
        ASSERT_EQ(ZLM_optimize(t), 0);
        ZLMint32t solsta = -1;
        ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_BAS, &solsta), 0);
        ASSERT_EQ(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
        std::vector<int32_t> skc(p.numcon), skx(p.numvar);
        ASSERT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
        ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
        EXPECT_EQ(zolmatest::check_basis(p, skc, skx, pointofkeys(p, skc, skx), 1e-9), "");
        ZLM_deletetask(&t);
      }
}

}  // namespace
