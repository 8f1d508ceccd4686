// Quadratic terms of 1e9 that cancel at the optimum: QPs and QCQPs of eight
// variables in [0, 3X] with one equation sum x = 8X, two rows >=, costs
// below 10, and the term 1/2 1e9 |B x|^2 of a few rows B of small integers,
// in the objective (QP) or in the row 1/2 1e9 |B x|^2 <= 1e3 (QCQP). At the
// optimum B x is nearly 0 while x is of order X, so the terms of Q x (QP)
// and of x'Q x (QCQP) are 1e9 X and 1e9 X^2, far above what they sum to.
// Summed in double, the final test's own rounding of the reduced costs and
// of the quadratic row's activity was past the tolerances, and answers at
// the optimum (1e-13 off and closer) ended unknown; their sums are now
// taken in extended precision. So are the clean-up's residuals c + Q x
// - A'y, from which its steps start: summed in double they left two QPs
// of ten and eight variables (1e9 and 1e10 B'B) unknown at points whose
// reduced costs no dual met to the tolerances. The optima are those of the
// active set of the answers, solved exactly in rationals (bound and row
// duals of the right sign).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

// The objective c'x + x'Qx/2 and the rows' activities A x + x'Q_k x/2 at
// x, summed in extended precision: in double their own rounding is of the
// order of the tolerances here (the shared checker's activity of the
// quadratic row of the QCQP with X = 100 is 1e-3 off).
struct Extended {
  long double objective = 0.0L;
  std::vector<long double> activity;
};

Extended evaluate(const zolmatest::Problem &p, const std::vector<double> &x)
{
  Extended e;
  e.activity.assign(static_cast<size_t>(p.numcon), 0.0L);
  for (int32_t j = 0; j < p.numvar; ++j) e.objective += static_cast<long double>(p.c[j]) * x[j];
  for (size_t t = 0; t < p.qval.size(); ++t) {
    const long double v = static_cast<long double>(p.qval[t]) * x[p.qsubi[t]] * x[p.qsubj[t]];
    e.objective += p.qsubi[t] == p.qsubj[t] ? 0.5L * v : v;
  }
  for (size_t t = 0; t < p.aval.size(); ++t)
    e.activity[p.asubi[t]] += static_cast<long double>(p.aval[t]) * x[p.asubj[t]];
  for (size_t t = 0; t < p.qcval.size(); ++t) {
    const long double v = static_cast<long double>(p.qcval[t]) * x[p.qcsubi[t]] * x[p.qcsubj[t]];
    e.activity[p.qcsubk[t]] += p.qcsubi[t] == p.qcsubj[t] ? 0.5L * v : v;
  }
  return e;
}

TEST(QoCancellingTerms, AnswersAtTheOptimumAreOptimal)
{
  struct Case {
    const char *file;
    double optimum;
  };
  const Case cases[] = {
      {"cancel1e9_qcqp_x100_138001.lp", -5319.842085965004},
      {"cancel1e9_qcqp_x10_138002.lp", -438.7475238716856},
      {"cancel1e9_qp_x10_138004.lp", -245.6500000059673},
      {"cancel1e9_qp_x1_138003.lp", -28.12980000713594},
      {"cancel1e9_qp_x10_600002.lp", -360.72571433278785},
      {"cancel1e10_qp_x1_600009.lp", -54.67326666667196},
  };
  for (const Case &k : cases)
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(std::string(k.file) + " presolve " + std::to_string(presolve));
      ZLMenv_t env = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/" + k.file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      const zolmatest::Problem p = zolmatest::gather(task);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const Extended e = evaluate(p, s.xx);
      EXPECT_NEAR(static_cast<double>(e.objective), k.optimum, 1e-9 * std::fabs(k.optimum));
      for (int32_t i = 0; i < p.numcon; ++i) {
        const double v = static_cast<double>(e.activity[i]);
        const bool lower = p.bkc[i] == ZLM_BK_LO || p.bkc[i] == ZLM_BK_FX;
        const bool upper = p.bkc[i] == ZLM_BK_UP || p.bkc[i] == ZLM_BK_FX;
        if (lower) EXPECT_GE(v, p.blc[i] - 1e-8 * (1.0 + std::fabs(p.blc[i]))) << "row " << i;
        if (upper) EXPECT_LE(v, p.buc[i] + 1e-8 * (1.0 + std::fabs(p.buc[i]))) << "row " << i;
      }
      for (int32_t j = 0; j < p.numvar; ++j) {
        EXPECT_GE(s.xx[j], p.blx[j] - 1e-8 * (1.0 + std::fabs(p.blx[j]))) << "variable " << j;
        EXPECT_LE(s.xx[j], p.bux[j] + 1e-8 * (1.0 + std::fabs(p.bux[j]))) << "variable " << j;
      }
      // The shared checker's reduced costs, whose own rounding of Q x is
      // about 1e-6 here.
      EXPECT_LE(zolmatest::check(p, s, 1.0, 1e-6).dviol, 1e-5);
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
}

// Q = 1e10 B'B with B x kept from 0 by the rows: the optimum is about
// 1.207e15, at which the epigraph's t of the conic form dwarfs the rows,
// and the runs end on certificates of primal infeasibility that the task
// refuses (the primal form stalls at a gap of 7e-5). The answer left was
// the certificate's x = 0, its rows 880 off; it is now the iterate the run
// stalled at, unknown as before.
TEST(QoCancellingTerms, RefusedCertificateLeavesTheRunsPoint)
{
  const char *file = "cancel1e10_qp_x100_600001.lp";
  const double optimum = 1.207e15;
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF})
    for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL}) {
      SCOPED_TRACE("presolve " + std::to_string(presolve) + " form " + std::to_string(form));
      ZLMenv_t env = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/" + file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      const zolmatest::Problem p = zolmatest::gather(task);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
      // The problem is feasible: no certificate, and optimal only at the
      // optimum.
      EXPECT_NE(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      EXPECT_NE(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
      const Extended e = evaluate(p, s.xx);
      if (s.solsta == ZLM_SOL_STA_OPTIMAL)
        EXPECT_NEAR(static_cast<double>(e.objective), optimum, 1e-3 * optimum);
      double viol = 0.0;
      for (int32_t i = 0; i < p.numcon; ++i) {
        const double v = static_cast<double>(e.activity[i]);
        if (p.bkc[i] == ZLM_BK_LO || p.bkc[i] == ZLM_BK_FX) viol = std::max(viol, p.blc[i] - v);
        if (p.bkc[i] == ZLM_BK_UP || p.bkc[i] == ZLM_BK_FX) viol = std::max(viol, v - p.buc[i]);
      }
      for (int32_t j = 0; j < p.numvar; ++j)
        viol = std::max({viol, p.blx[j] - s.xx[j], s.xx[j] - p.bux[j]});
      // The iterates near the end miss the rows by about 8 of 800.
      EXPECT_LE(viol, 0.05 * 800.0);
      EXPECT_GT(static_cast<double>(e.objective), 0.9 * optimum);
      EXPECT_LT(static_cast<double>(e.objective), 1.2 * optimum);
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
}

}  // namespace
