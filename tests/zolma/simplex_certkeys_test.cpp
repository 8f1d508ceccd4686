// The basic certificates of the simplex optimizers name, for every nonbasic
// column with a bound, one of its bounds: the engine finds a ray on a
// problem that boxes its columns around 0 and leaves some inside that box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using SimplexCertificateKeys = EnvTaskTest;

// A random LP of 17 rows that presolve leaves primal infeasible; its
// columns 1 and 3 ([-2, inf) and (-inf, -1]) came back superbasic at 0.
TEST_F(SimplexCertificateKeys, NonbasicColumnsRestOnBoundsTheyHave)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/certificate_inside_box.mps.gz";
  for (ZLMint32t opt : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
                        ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_OPTIMIZER_FREE}) {
    SCOPED_TRACE(opt);
    // Each optimizer starts cold: a basis left by the last would hot-start it.
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), ZLM_RES_OK);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), ZLM_RES_OK);
    ASSERT_TRUE(defined);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-6);
    EXPECT_LE(c.dviol, 1e-6 * c.dobj);
    EXPECT_GT(c.dobj, 0.0);
    std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), ZLM_RES_OK);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), ZLM_RES_OK);
    // The basis check judges keys and matrix at the point the keys name.
    zolmatest::Solution at = s;
    for (int32_t j = 0; j < p.numvar; ++j) {
      EXPECT_FALSE(skx[j] == ZLM_SK_SUPBAS && (p.blx[j] > -1e30 || p.bux[j] < 1e30)) << j;
      if (skx[j] == ZLM_SK_LOW || skx[j] == ZLM_SK_FIX) at.xx[j] = p.blx[j];
      if (skx[j] == ZLM_SK_UPR) at.xx[j] = p.bux[j];
    }
    for (int32_t i = 0; i < p.numcon; ++i) {
      if (skc[i] == ZLM_SK_LOW || skc[i] == ZLM_SK_FIX) at.xc[i] = p.blc[i];
      if (skc[i] == ZLM_SK_UPR) at.xc[i] = p.buc[i];
    }
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, at, 1e-9), "");
  }
}

}  // namespace
