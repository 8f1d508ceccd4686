// A quadratic row whose bound is large against the linear rows: LISWET1
// (rows of second differences with right-hand sides 0) in the ball
// |x|^2 <= r, r half of |x*|^2 at its optimum x* (2489.29), primal form.
// Judged against 1 + r, the rows could miss by 5.9e-5 within ten times the
// tolerance, and without presolve the answer was called optimal at the
// objective 241.85, where the optimum is 249.6695.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

// The optimum of the ball problem, found apart from the quadratic rows: the
// largest value of the dual function g(l) = min over the linear rows of
// f(x) + l (|x|^2 - r), each a QP solved to a gap of 1e-12, over the
// multiplier l (bisection on |x(l)|^2 = r, l = 0.20711): 249.669517.
constexpr double kOptimum = 249.669517;

TEST(QoBallRows, Liswet1InABallIsOptimalOnlyAtItsOptimum)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/LISWET1.QPS.gz";
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
  ZLMtask_t plain = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &plain), ZLM_RES_OK);
  ASSERT_EQ(ZLM_readdata(plain, path.c_str()), ZLM_RES_OK);
  ASSERT_EQ(ZLM_putintparam(plain, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
  ASSERT_EQ(ZLM_putintparam(plain, ZLM_IPAR_NUM_THREADS, 1), ZLM_RES_OK);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(plain, &trm), ZLM_RES_OK);
  int32_t n = 0, m = 0;
  ASSERT_EQ(ZLM_getnumvar(plain, &n), ZLM_RES_OK);
  ASSERT_EQ(ZLM_getnumcon(plain, &m), ZLM_RES_OK);
  std::vector<double> xs(static_cast<size_t>(n));
  ASSERT_EQ(ZLM_getxx(plain, ZLM_SOL_ITR, xs.data()), ZLM_RES_OK);
  double r = 0.0;
  for (const double v : xs) r += v * v;
  r *= 0.5;
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(presolve == ZLM_PRESOLVE_MODE_ON ? "presolve" : "no presolve");
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_clonetask(plain, &task), ZLM_RES_OK);
    ASSERT_EQ(zolmatest::appendball(task, r), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_PRIMAL), ZLM_RES_OK);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLM_optimizetrm(task, &trm);
    const zolmatest::Solution s = zolmatest::fetch(task, p);
    // No certificate: the problem is feasible and bounded.
    EXPECT_TRUE(s.solsta == ZLM_SOL_STA_OPTIMAL || s.solsta == ZLM_SOL_STA_UNKNOWN);
    if (s.solsta == ZLM_SOL_STA_OPTIMAL) {
      std::vector<double> qx(static_cast<size_t>(n), 0.0);
      for (size_t t = 0; t < p.qval.size(); ++t) {
        qx[p.qsubi[t]] += p.qval[t] * s.xx[p.qsubj[t]];
        if (p.qsubi[t] != p.qsubj[t]) qx[p.qsubj[t]] += p.qval[t] * s.xx[p.qsubi[t]];
      }
      double obj = p.cfix, norm = 0.0;
      for (int32_t j = 0; j < n; ++j) {
        obj += (p.c[j] + 0.5 * qx[j]) * s.xx[j];
        norm += s.xx[j] * s.xx[j];
      }
      EXPECT_NEAR(obj, kOptimum, 1e-6 * (1.0 + kOptimum));
      EXPECT_LE(norm - r, 10 * 1e-8 * (1.0 + r));
    }
    ZLM_deletetask(&task);
  }
  ZLM_deletetask(&plain);
  ZLM_deleteenv(&env);
}

}  // namespace
