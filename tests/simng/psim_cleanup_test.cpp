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

#include "common/checker.h"
#include "zolma.h"

namespace {

// Row i holds x_i, x_{i+3}, ..., five entries (the first 1, the others in
// [-0.1, 0.1]), its lower bound a unit below the activity of a random point
// of the box 0 <= x <= 10; costs in [0, 1).
void build_banded(ZLMtask_t task, int32_t m)
{
  uint64_t rng = 88172645463325252ULL;
  auto next = [&rng] {
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return static_cast<uint32_t>(rng >> 11);
  };
  constexpr int32_t kPer = 5;
  const int32_t n = m;
  std::vector<double> x0(static_cast<size_t>(n));
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  for (int32_t j = 0; j < n; ++j) {
    x0[j] = (next() % 1000) / 100.0;
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0), 0);
    ASSERT_EQ(ZLM_putcj(task, j, (next() % 1000) / 1000.0), 0);
  }
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  int32_t sub[kPer];
  double val[kPer];
  for (int32_t i = 0; i < m; ++i) {
    double activity = 0.0;
    for (int32_t k = 0; k < kPer; ++k) {
      sub[k] = static_cast<int32_t>((static_cast<int64_t>(i) + 3 * k) % n);
      val[k] = k == 0 ? 1.0 : (static_cast<int32_t>(next() % 2001) - 1000) / 10000.0;
      activity += val[k] * x0[sub[k]];
    }
    ASSERT_EQ(ZLM_putarow(task, i, kPer, sub, val), 0);
    ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_LO, activity - 1.0, 1e30), 0);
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
