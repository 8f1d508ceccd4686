// An interior-point answer of a QP is moved afterwards towards the optimum
// of the quadratic problem, keeping the rows and bounds that hold. A row at
// its bound with a dual too small for the activity test to hold it is
// carried past that bound by the move, which is then refused, and the run's
// own answer, off in its reduced costs by the square root of the final
// complementarity, ends unknown. Such a row is held where it is and the
// move made again, like a variable the move carries past a bound.
//
// qpdualrow (400 variables and rows, solved in its dual form): row c54 <=
// 8.86153 was carried 9e-5 past its bound, the answer 3.4e-4 off. The
// generated QPs rowpastbound500 and rowpastbound400, solved in the primal
// form, end where a row sits 3e-4 to 8e-4 short of its bound with a dual of
// 1e-4 to 2e-4; the full move carried it up to 4e-4 past and the answer
// (reduced costs 3e-5 off) ended unknown. Where the run ends depends on its
// rounding, so on the thread count and the BLAS kernels: rowpastbound500
// ended unknown with one thread (optimal with two) under the machine's own
// kernels, rowpastbound400 with one and two under the generic ones; each
// runs with both thread counts. After the move is made again the duals are
// taken from Q x at the moved point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

TEST(QoRowHeld, RowAtItsBoundWithASmallDualStaysThere)
{
  struct Case {
    const char *file;
    int32_t presolve;
    int32_t threads;  // 0: the default
    double optimum;
  };
  const Case cases[] = {
      {"qpdualrow.jtask.gz", ZLM_PRESOLVE_MODE_ON, 0, -15458.445019},
      {"qpdualrow.jtask.gz", ZLM_PRESOLVE_MODE_OFF, 0, -15458.445019},
      {"rowpastbound500.mps.gz", ZLM_PRESOLVE_MODE_ON, 1, 1328.1028020},
      {"rowpastbound500.mps.gz", ZLM_PRESOLVE_MODE_ON, 2, 1328.1028020},
      {"rowpastbound400.mps.gz", ZLM_PRESOLVE_MODE_ON, 1, 1020.7772512},
      {"rowpastbound400.mps.gz", ZLM_PRESOLVE_MODE_ON, 2, 1020.7772512},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.file) + " presolve " + std::to_string(k.presolve) + " threads " +
                 std::to_string(k.threads));
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/" + k.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, k.presolve), 0);
    if (k.threads > 0) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, k.threads), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6);
    EXPECT_LE(c.dviol, 1e-5);
    EXPECT_NEAR(c.pobj, c.dobj, 1e-7 * std::fabs(c.pobj));
    EXPECT_NEAR(c.pobj, k.optimum, 1e-7 * std::fabs(k.optimum));
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
