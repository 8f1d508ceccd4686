// All passes together through the presolve driver on seeded random
// problems, feasible or not: an optimum, a primal infeasibility
// certificate or a dual ray must come back through postsolve for the
// problem as handed in.
#include <gtest/gtest.h>

#include <string>

#include "prslv/reduce.h"
#include "random_lp.h"
#include "reduce_check.h"
#include "zolma.h"

namespace {

// The reduced problem's optimum (when it has one) postsolved by the
// interior driver must be optimal for lp with the same objective.
void expect_reduced_optimum(PresolveFixture &f, const Lp &lp, const std::string &label)
{
  std::optional<Solution> opt = tinylp::solve(lp);
  std::optional<Solution> red = tinylp::solve(f.current());
  ASSERT_EQ(opt.has_value(), red.has_value()) << label;
  if (!opt) return;
  Solution s = tinylp::interior(*red);
  ASSERT_EQ(run_postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), 0) << label;
  EXPECT_LE(kkt_violation(lp, s), 1e-8) << label;
  EXPECT_NEAR(tinylp::objective(lp, s.xx), tinylp::objective(lp, opt->xx), 1e-8) << label;
}

TEST(PrslvPassesReduce, RandomProblemsEveryOutcome)
{
  int32_t outcomes[8] = {0};
  for (uint32_t seed = 5000; seed < 5600; ++seed) {
    Lp lp = random_lp(seed, seed % 2 ? 4 : 5, 5);
    PresolveFixture f(lp);
    f.settings().lindep_use = 1;
    f.settings().lindep_new = static_cast<int32_t>(seed % 3 == 0);
    std::string label = "seed " + std::to_string(seed);
    int32_t code = prslv_reduce(&f.settings(), f.p(), &f.sol(), &f.stats(), nullptr, nullptr, 0,
                                nullptr, 0, nullptr);
    ASSERT_TRUE(code == 0 || code == PRSLV_DUALIZE || code == PRSLV_FOLD ||
                code == PRSLV_DUALIZE_FOLD)
        << label << " code " << code;
    int32_t status = f.stats().status;
    ASSERT_TRUE(status == 0 || status == 1 || status == 4 || status == 5) << label;
    outcomes[status] += 1;
    std::optional<Solution> opt = tinylp::solve(lp);
    if (status == ZLM_PRO_STA_PRIM_INFEAS) {
      EXPECT_FALSE(opt.has_value()) << label;
      Solution cert = f.kept();
      ASSERT_EQ(run_postsolve(f, cert, false, ZLM_SOL_STA_PRIM_INFEAS_CER), 0) << label;
      CertCheck c = primal_certificate(lp, cert);
      EXPECT_LE(c.residual, 1e-9) << label;
      EXPECT_GT(c.value, 0.0) << label;
    } else if (status == ZLM_PRO_STA_DUAL_INFEAS) {
      EXPECT_FALSE(opt.has_value()) << label;
      Solution ray = f.kept();
      ASSERT_EQ(run_postsolve(f, ray, false, ZLM_SOL_STA_DUAL_INFEAS_CER), 0) << label;
      EXPECT_LE(ray_violation(lp, ray), 1e-9) << label;
      EXPECT_LT(tinylp::objective(lp, ray.xx) - lp.cfix, -1e-9) << label;
    } else if (status == 1) {
      ASSERT_TRUE(opt.has_value()) << label;
      Solution s = f.kept();
      ASSERT_EQ(run_postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), 0) << label;
      EXPECT_LE(kkt_violation(lp, s), 1e-8) << label;
    } else {
      expect_reduced_optimum(f, lp, label);
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(outcomes[0] + outcomes[1], 50);
  EXPECT_GT(outcomes[4], 10);
  EXPECT_GT(outcomes[5], 10);
}

}  // namespace
