// The conic driver's test of a certificate of dual infeasibility stored
// on a task: an improving ray whose objective is at the rounding level of
// its products proves nothing and fails, whatever its residuals.
#include <gtest/gtest.h>

#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/zolmasol.h"

namespace {

// min c x, x >= 0, with the interior solution x = 4 stored as a
// certificate of dual infeasibility; whether the driver accepts it.
bool rayholds(double c)
{
  ZLMenv_t env = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 1, &task), 0);
  EXPECT_EQ(ZLM_appendvars(task, 1), 0);
  EXPECT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
  EXPECT_EQ(ZLM_putcj(task, 0, c), 0);
  const int32_t skx = ZLM_SK_BAS;
  const double xx = 4.0, zero = 0.0;
  EXPECT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, nullptr, &skx, nullptr, nullptr, &xx, nullptr,
                            nullptr, nullptr, &zero, &zero, &zero),
            0);
  zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_DUAL_INFEAS);
  zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_DUAL_INFEAS_CER);
  const bool holds = zolmaco_certholds(task, 1e-12);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return holds;
}

TEST(ConicCertificate, ObjectiveAtTheRoundingLevelFails)
{
  EXPECT_TRUE(rayholds(-1.0));
  // c x = -2.2e-16 on a ray of size 4: what a constant of -2.2e-16 in a
  // dualized power cone once certified.
  EXPECT_FALSE(rayholds(-5.55e-17));
}

}  // namespace
