// Basis identification from an interior certificate of a badly scaled LP
// (rows and columns scaled by powers of ten up to 1e±6) hands back a basic
// certificate that holds on the task, never a basis whose values come from
// an answer the certificate rules out.
#include <gtest/gtest.h>

#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using ScaledBiCertificate = EnvTaskTest;

// Two unbounded LPs whose interior rays the interior-point optimizer finds.
// On the first the simplex engine's run from its crash basis called an
// "optimum" of norm 4e25 that violated the rows by 1e7 optimal, which came
// back as the basic solution; on the second the engine's ray was refused
// by a test absolute in the task's units (entries up to 1e12) and the
// basis came back with status unknown. The scaled_unbounded LP of the
// simplex tests, whose ray the interior run also finds, stays right.
const char *const FILES[] = {
    "scaled_unbounded_bi_optimum.opf.gz",
    "scaled_unbounded_bi_ray.opf.gz",
    "scaled_unbounded.opf.gz",
};

constexpr double TOL = 1e-6;

TEST_F(ScaledBiCertificate, InteriorRayBecomesBasicRay)
{
  for (const char *file : FILES)
    for (ZLMint32t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
      SCOPED_TRACE(std::string(file) + " presolve " + std::to_string(presolve));
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(task);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_ALWAYS), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      ZLMint32t def = 0;
      ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &def), ZLM_RES_OK);
      ASSERT_TRUE(def);
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
      const zolmatest::Check r = zolmatest::check(p, s, 0.0, TOL);
      const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
      EXPECT_LT(sgn * r.pobj, 0.0);
      EXPECT_LE(r.pviol, TOL * -sgn * r.pobj);
    }
}

}  // namespace
