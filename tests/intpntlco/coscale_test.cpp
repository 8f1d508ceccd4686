// The conic interior point's scaling of planted QCQPs without presolve: a
// balancing of the conic form that drives its right-hand sides and its
// objective far further apart than handed in is undone, and the first run
// of the interior point ends on the optimum instead of a stall whose point
// misses the tolerances on the task (which the quadratic driver then solves
// once more without the scaling). The answer is judged by the shared
// checker on the task's data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"
#include "zolma/qo_planted.h"

namespace {

// Seeds 1370, 1468 and 1609 (the dual conic form, sides 10, 1.8 and 15
// apart as handed in, 3.2e11, 5.6e9 and 2.1e11 after the balancing) stalled
// at tau near 5e-8 with the dual residual on the task's data above its
// allowance, and took 140 to 187 iterations over the driver's runs, the
// last one unscaled (1370 ended unknown). Without that balancing one run
// of 25 to 35 iterations ends on the optimum. With the SkylakeX and
// Prescott kernels 1370's balancing is undone as well, but its unscaled
// first run stalls all the same (136 to 143 iterations over the driver's
// runs, the checker's dual residual 1.9e-6): its answer may then be
// unknown, or optimal after the quadratic driver's last clean-up, near the
// planted optimum and never more than it holds; 1468
// and 1609 take 90 to 185 iterations with every kernel when the balancing
// is kept.
TEST(ConicBalancing, ABalancingThatDrivesTheSidesApartIsUndone)
{
  for (const uint32_t seed : {1370u, 1468u, 1609u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(seed, zolmatest::qcshapeof(seed));
    EnvTask et;
    ASSERT_EQ(zolmatest::putplanted(et.task, g), ZLM_RES_OK);
    const zolmatest::Problem p = zolmatest::gather(et.task);
    ASSERT_EQ(ZLM_putintparam(et.task, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putintparam(et.task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putintparam(et.task, ZLM_IPAR_NUM_THREADS, 1), ZLM_RES_OK);
    // The answer is judged by its status, its iterations and the checker:
    // a last step that stalls on the optimum may end the run with
    // ZLM_RES_TRM_STALL under another compiler's rounding.
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(et.task, &trm), ZLM_RES_OK);
    int32_t solsta = -1, iter = 0;
    ASSERT_EQ(ZLM_getsolsta(et.task, ZLM_SOL_ITR, &solsta), ZLM_RES_OK);
    const zolmatest::Check c = zolmatest::check(p, zolmatest::fetch(et.task, p), 1.0, 1e-6);
    const zolmatest::Relative r = zolmatest::relative(p, c);
    const double error = std::fabs(c.pobj - g.optimum) / std::fmax(1.0, std::fabs(g.optimum));
    ASSERT_EQ(ZLM_getintinf(et.task, ZLM_IINF_INTPNT_ITER, &iter), ZLM_RES_OK);
    if (seed == 1370u && (solsta == ZLM_SOL_STA_UNKNOWN || iter > 60)) {
      // The stalled first run's answer, or the quadratic driver's clean-up
      // of it, which is optimal only where the checker agrees.
      EXPECT_LE(error, 1e-7);
      EXPECT_LE(r.primal, 1e-6);
      EXPECT_LE(r.dual, solsta == ZLM_SOL_STA_OPTIMAL ? 1e-6 : 1e-5);
      EXPECT_LE(r.gap, 1e-6);
      continue;
    }
    // Undone, the balancing leaves 25 to 63 iterations (63 for 1468 under
    // clang, where the objective-movement test holds the verdict a few
    // steps longer); kept, 90 and more.
    ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_LE(iter, 75);
    EXPECT_LE(error, 1e-7);
    EXPECT_LE(r.primal, 1e-6);
    EXPECT_LE(r.dual, 1e-6);
    EXPECT_LE(r.gap, 1e-6);
  }
}

}  // namespace
