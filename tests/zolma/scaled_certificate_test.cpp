// Certificates of LPs whose rows and columns are scaled by powers of ten up
// to 1e±6 are handed out when they hold on the task, judged column by
// column rather than against the largest cost or bound anywhere: a ray
// that leaves the costliest columns alone, and a Farkas vector whose small
// objective (7e-6) meets no large bound on its own columns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using ScaledCertificate = EnvTaskTest;

struct Case {
  const char *file;
  ZLMint32t solsta;
};

// The ray's slope is -0.2 at a norm of 4e2 beside costs up to 5e6 on
// columns it does not move; the Farkas vector's objective is the problem's
// infeasibility sum, 7e-6, beside bounds up to 1e6.
const Case CASES[] = {
    {"scaled_unbounded.opf.gz", ZLM_SOL_STA_DUAL_INFEAS_CER},
    {"scaled_infeasible.opf.gz", ZLM_SOL_STA_PRIM_INFEAS_CER},
};

constexpr double TOL = 1e-6;

TEST_F(ScaledCertificate, RightCertificateIsHandedOut)
{
  for (const Case &c : CASES)
    for (ZLMint32t opt :
         {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
      for (ZLMint32t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(opt) + " " +
                     std::to_string(presolve));
        ZLM_deletetask(&task);
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
        const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + c.file;
        ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
        const zolmatest::Problem p = zolmatest::gather(task);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), ZLM_RES_OK);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
        ZLMrescodee trm = ZLM_RES_OK;
        ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
        const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
        ASSERT_EQ(s.solsta, c.solsta);
        const zolmatest::Check r = zolmatest::check(p, s, 0.0, TOL);
        const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
        if (c.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
          EXPECT_GT(sgn * r.dobj, 0.0);
          EXPECT_LE(r.dviol, TOL * sgn * r.dobj);
        } else {
          EXPECT_LT(sgn * r.pobj, 0.0);
          EXPECT_LE(r.pviol, TOL * -sgn * r.pobj);
        }
      }
}

}  // namespace
