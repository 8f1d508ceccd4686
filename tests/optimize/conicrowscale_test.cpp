// The conic optimizer divides every row by the power of two of its largest
// coefficient, so a row of the problem as handed in carries that factor
// times the residual its termination test sees. sched_50_50_scaled (CBLIB)
// has, after presolve, a row with coefficients up to 3e5 (factor 2^18): the
// point the scaled test accepted left it 4e-4 off on the task (1.5e-9
// scaled) with a right-hand side of size 1, and the driver kept the answer
// as unknown. The optimizer now also holds the residuals of the unscaled
// rows and columns near its tolerances and iterates on until they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

TEST(ConicRowScaling, OptimalOnRowsWithLargeCoefficients)
{
  const double optimum = 7.852038439653469;  // CBLIB's reference
  const std::vector<std::pair<const char *, std::vector<std::pair<const char *, const char *>>>>
      cases = {
          {"default", {}},
          {"presolve off", {{"ZLM_IPAR_PRESOLVE_USE", "ZLM_PRESOLVE_MODE_OFF"}}},
      };
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/sched_50_50_scaled.cbf.gz";
  for (const auto &[name, settings] : cases) {
    SCOPED_TRACE(name);
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    for (const auto &[param, value] : settings) ASSERT_EQ(ZLM_putparam(task, param, value), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check k = zolmatest::check(p, s, 1.0, 1e-6);
    // Within the driver's 100 times the default tolerances (1e-8) on the
    // task's own data.
    const zolmatest::Relative r = zolmatest::relative(p, k);
    EXPECT_LT(r.primal, 1e-6);
    EXPECT_LT(r.dual, 1e-6);
    EXPECT_TRUE(k.pcone);
    EXPECT_TRUE(k.dcone);
    EXPECT_NEAR(k.pobj, optimum, 1e-7 * optimum);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
