// Knapsack covers of aggregated rows whose side is the small rest of
// cancelled large sides.
//
// knapsack_roundedside: 6 x0 + 1e-6 x4 + 3e5 x6 = -8.17e11 and
// -5e-6 x0 + ... - 7 x4 + 1e-5 x5 + 1e6 x6 = -2.72e12 with the free x6.
// With presolve the separator aggregates them into
// 6.0000015 x0 + 2.100001 x4 + ... <= 2.0999756, a side that keeps
// 5.5e-4 of the sides' rounding and lies 2.3e-5 below the optimum's
// left-hand side (x4 = 1, x5 at its upper bound). Its knapsack
// 1e6 x0 + 350000 x4 <= 349997 gave x0 + x4 <= 0, which cut off the
// optimum, and the problem was called infeasible. The _xd copy holds the
// same data in the doubles' exact decimals, where the optimum's integer
// point meets both equations exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct KnapsackRoundedSide : public EnvTaskTest {};

TEST_F(KnapsackRoundedSide, CoverOfACancelledSideKeepsTheOptimum)
{
  // The integer point of the optimum; the objective lies between its exact
  // value 5449941.26 and what the rows' tolerance lets x6 add to it.
  const std::vector<double> integers = {0, 1, 6, 8, 1};
  const double exact = 5449941.26, tolerant = 5449954.1546;
  const struct {
    const char *file;
    bool presolve;
  } cases[] = {{"knapsack_roundedside.ptf", true},
               {"knapsack_roundedside_xd.ptf", true},
               {"knapsack_roundedside.ptf", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.presolve ? " presolved" : ""));
    TearDown();
    SetUp();
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/" + c.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0);
    ZLM_putintparam(task, ZLM_IPAR_MIO_CUT_KNAPSACK_COVER, ZLM_ON);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE,
                    c.presolve ? ZLM_PRESOLVE_MODE_ON : ZLM_PRESOLVE_MODE_OFF);
    const zolmatest::Problem problem = zolmatest::gather(task);
    EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    int32_t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
    ASSERT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    const zolmatest::Check check = zolmatest::check(problem, sol, 1.0, 1e-6);
    EXPECT_LE(check.pviolitem, 1e-6);
    for (size_t j = 0; j < integers.size(); ++j) EXPECT_EQ(sol.xx[j], integers[j]) << "x" << j;
    double obj = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &obj), 0);
    EXPECT_GE(obj, exact - 1e-6 * exact);
    EXPECT_LE(obj, tolerant + 1e-6 * tolerant);
  }
}

}  // namespace
