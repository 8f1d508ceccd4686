// Unbounded relaxations and what the search makes of them: a ray that
// keeps to variables outside the cones scales to an integral one, and so
// does the ray of a node whose integer variables are all fixed, and the
// problem is called infeasible or unbounded; a ray through a cone can
// follow irrational ratios that no integral point does, and the search goes
// on instead of claiming what may not hold.
#include <gtest/gtest.h>

#include <string>

#include "common/envtask.h"
#include "zolma.h"

namespace {

class MioRootRay : public EnvTaskTest {};

TEST_F(MioRootRay, RayThroughAConeIsNoProofOfUnboundedness)
{
  const struct {
    const char *file;
    ZLMrescodee response;
    ZLMint32t prosta;
  } cases[] = {
      // max x0 + x1 over x0 - x1 <= 1, both integral and nonnegative: the
      // ray (1, 1) of the relaxation is the problem's own.
      {"rootray_linear.ptf", ZLM_RES_OK, ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED},
      // min x0 - x1 with x1 >= |(x2, x0 - 0.5)|, x0 in [0, 2] integral: the
      // ray e_x1 moves the cone, and proves nothing at the root; a leaf
      // that fixes x0 has the same ray, which moves no integer variable.
      {"rootray_conefree.ptf", ZLM_RES_OK, ZLM_PRO_STA_PRIM_INFEAS_OR_UNBOUNDED},
      // min -x0 with x0 >= sqrt(2) |x1| and 2 x1^2 >= x0^2 keeps
      // x0 = sqrt(2) x1: the relaxation's ray is (sqrt(2), 1), the one
      // integral point is 0, which is optimal. The search cannot prove it
      // and stops at its branch limit with that point.
      {"rootray_thincone.ptf", ZLM_RES_TRM_MIO_NUM_BRANCHES, ZLM_PRO_STA_PRIM_FEAS},
  };
  for (const auto &c : cases)
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON})
      for (const int32_t outer : {ZLM_OFF, ZLM_ON}) {
        SCOPED_TRACE(std::string(c.file) + " presolve " + std::to_string(presolve) +
                     " outer approximation " + std::to_string(outer));
        TearDown();
        SetUp();
        const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/" + c.file;
        ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
        ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
        ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
        ZLM_putintparam(task, ZLM_IPAR_MIO_CONIC_OUTER_APPROXIMATION, outer);
        ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, 200);
        EXPECT_EQ(ZLM_optimize(task), c.response);
        ZLMint32t prosta = ZLM_PRO_STA_UNKNOWN, solsta = ZLM_SOL_STA_UNKNOWN;
        ASSERT_EQ(ZLM_getprosta(task, ZLM_SOL_ITG, &prosta), 0);
        ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
        EXPECT_EQ(prosta, c.prosta);
        if (c.prosta != ZLM_PRO_STA_PRIM_FEAS) continue;
        EXPECT_EQ(solsta, ZLM_SOL_STA_PRIM_FEAS);
        double obj = 1.0;
        ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &obj), 0);
        EXPECT_NEAR(obj, 0.0, 1e-9);
      }
}

}  // namespace
