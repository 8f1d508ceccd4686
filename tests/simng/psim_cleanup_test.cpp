// The basis clean-up after the interior point on a banded LP of 20000
// rows, where a claimed optimum's fresh point on a factor of loose
// pivoting left the bounds: phase 1 moved off the claimed basis, a factor
// of tight pivoting put the point back within them, phase 2 returned to
// the claim and its next loose fresh point left them again, round after
// round (85726 clean-up iterations and three minutes). The claim is now
// judged once more on a factor of tight pivoting before phase 1 takes it
// back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/banded_lp.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

// The benchmark's banded LP of m rows, through the interface.
void build_banded(ZLMtask_t task, int32_t m)
{
  const zolmatest::BandedLp q = zolmatest::bandedlp(m);
  ASSERT_EQ(ZLM_appendvars(task, m), 0);
  for (int32_t j = 0; j < m; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0), 0);
    ASSERT_EQ(ZLM_putcj(task, j, q.c[j]), 0);
  }
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  for (int32_t i = 0; i < m; ++i) {
    const size_t at = static_cast<size_t>(zolmatest::BandedLp::PER) * i;
    ASSERT_EQ(ZLM_putarow(task, i, zolmatest::BandedLp::PER, &q.sub[at], &q.val[at]), 0);
    ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_LO, q.lower[i], 1e30), 0);
  }
}

TEST(PsimCleanup, ClaimOnLooseFactorIsJudgedOnceMoreAndTheRunGoesOn)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  build_banded(task, 20000);
  const zolmatest::Problem p = zolmatest::gather(task);
  int32_t trm = -1, solsta = -1;
  EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check r = zolmatest::check(p, zolmatest::fetch(task, p, ZLM_SOL_BAS), 1.0, 1e-6);
  EXPECT_LE(r.pviol, 1e-6);
  EXPECT_LE(r.dviol, 1e-6);
  EXPECT_NEAR(r.pobj, r.dobj, 1e-6 * (1.0 + std::fabs(r.pobj)));
  // The rounds ran to 85726; the clean-up now takes about 18500 (nearly all
  // of them in a dual run after the primal one).
  int64_t clean = -1;
  EXPECT_EQ(ZLM_getlintinf(task, ZLM_LIINF_BI_CLEAN_ITER, &clean), 0);
  EXPECT_LT(clean, 40000);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
