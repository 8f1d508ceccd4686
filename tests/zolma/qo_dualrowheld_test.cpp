// A QP solved through its conic dual is moved afterwards towards the optimum
// of the quadratic problem, keeping the rows and bounds that hold. A row at
// its upper bound with a dual too small for the activity test to hold it
// (qpdualrow: 400 variables, 400 rows, row c54 <= 8.86153) was carried
// 9e-5 past its bound by that move, so the move was refused and the run's
// own answer, 3.4e-4 off in its reduced costs, ended unknown. Such a row is
// now held where it is like a variable the move carries past a bound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

TEST(QoDualRowHeld, RowAtItsBoundWithoutDualStaysThere)
{
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(presolve);
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/qpdualrow.jtask.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6);
    EXPECT_LE(c.dviol, 1e-5);
    EXPECT_NEAR(c.pobj, c.dobj, 1e-7 * std::fabs(c.pobj));
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
