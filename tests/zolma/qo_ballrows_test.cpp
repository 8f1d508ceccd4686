// A quadratic row whose bound is large against the linear rows: LISWET1
// (rows of second differences with right-hand sides 0, free variables whose
// squared norm is the objective's quadratic part) in the ball |x|^2 <= r, r a
// share of |x*|^2 at its optimum x* (4978.58).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

// The optima of the ball problems, found apart from the quadratic rows: the
// largest value of the dual function g(l) = min over the linear rows of
// f(x) + l (|x|^2 - r), each a QP solved to a gap of 1e-12, over the
// multiplier l (bisection on |x(l)|^2 = r): 249.669517 at l = 0.20711 for
// r half of |x*|^2, 42.677702 at l = 0.027046 for r nine tenths of it.
constexpr double kOptimumHalf = 249.669517;
constexpr double kOptimumNineTenths = 42.677702;

// LISWET1 in the ball |x|^2 <= factor |x*|^2, solved in the given form.
struct BallAnswer {
  int32_t solsta = -1;
  double objective = 0.0;      // recomputed from the data
  double norm = 0.0, r = 0.0;  // |x|^2 of the answer and the ball's bound
};

std::vector<BallAnswer> liswet1inball(double factor, int32_t form,
                                      const std::vector<int32_t> &presolves)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/LISWET1.QPS.gz";
  std::vector<BallAnswer> answers;
  ZLMenv_t env = nullptr;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
  ZLMtask_t plain = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &plain), ZLM_RES_OK);
  EXPECT_EQ(ZLM_readdata(plain, path.c_str()), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(plain, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(plain, ZLM_IPAR_NUM_THREADS, 1), ZLM_RES_OK);
  ZLMrescodee trm = ZLM_RES_OK;
  EXPECT_EQ(ZLM_optimizetrm(plain, &trm), ZLM_RES_OK);
  const double r = factor * zolmatest::squarednorm(plain);
  for (const int32_t presolve : presolves) {
    ZLMtask_t task = nullptr;
    EXPECT_EQ(ZLM_clonetask(plain, &task), ZLM_RES_OK);
    EXPECT_EQ(zolmatest::appendball(task, r), ZLM_RES_OK);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), ZLM_RES_OK);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLM_optimizetrm(task, &trm);
    const zolmatest::Solution s = zolmatest::fetch(task, p);
    BallAnswer a;
    a.solsta = s.solsta;
    a.r = r;
    std::vector<double> qx(static_cast<size_t>(p.numvar), 0.0);
    for (size_t t = 0; t < p.qval.size(); ++t) {
      qx[p.qsubi[t]] += p.qval[t] * s.xx[p.qsubj[t]];
      if (p.qsubi[t] != p.qsubj[t]) qx[p.qsubj[t]] += p.qval[t] * s.xx[p.qsubi[t]];
    }
    a.objective = p.cfix;
    for (int32_t j = 0; j < p.numvar; ++j) {
      a.objective += (p.c[j] + 0.5 * qx[j]) * s.xx[j];
      a.norm += s.xx[j] * s.xx[j];
    }
    answers.push_back(a);
    ZLM_deletetask(&task);
  }
  ZLM_deletetask(&plain);
  ZLM_deleteenv(&env);
  return answers;
}

void expectatoptimum(const BallAnswer &a, double optimum)
{
  EXPECT_NEAR(a.objective, optimum, 1e-6 * (1.0 + optimum));
  EXPECT_LE(a.norm - a.r, 10 * 1e-8 * (1.0 + a.r));
}

// The cases that reach the optimum, each in the form and with the
// presolves given:
// - primal form: judged against 1 + r, the rows could miss by 5.9e-5
//   within ten times the tolerance, and without presolve the answer was
//   called optimal at 241.85. With the objective's variables in a cone of
//   their own (the ball's rows touch them as well) the run without presolve
//   then stalled at 241.82 (32.15 for nine tenths); placed in the
//   objective's cone it converges, and the reduced costs, 3.6e-5 off until
//   the duals were taken again from the task's Q on the task's variables,
//   meet the tolerance.
// - dual form without presolve: with the ball's bound in the norm of the
//   conic form's right-hand side (4481 against the rows' 0) the run stalled
//   at 33.94 with its rows far off; with the ball's row scaled to a bound
//   near 1 it reaches the optimum.
struct BallCase {
  const char *name;
  double factor;
  int32_t form;
  std::vector<int32_t> presolves;
  double optimum;
};

void PrintTo(const BallCase &c, std::ostream *os) { *os << c.name; }

class QoBallRows : public testing::TestWithParam<BallCase> {};

TEST_P(QoBallRows, Liswet1InABallReachesItsOptimum)
{
  const BallCase &c = GetParam();
  const std::vector<BallAnswer> answers = liswet1inball(c.factor, c.form, c.presolves);
  ASSERT_EQ(answers.size(), c.presolves.size());
  for (size_t k = 0; k < answers.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "presolve " << c.presolves[k]);
    EXPECT_EQ(answers[k].solsta, ZLM_SOL_STA_OPTIMAL);
    expectatoptimum(answers[k], c.optimum);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QoBallRows,
    testing::Values(
        BallCase{"HalfPrimal",
                 0.5,
                 ZLM_SOLVE_PRIMAL,
                 {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF},
                 kOptimumHalf},
        BallCase{
            "NineTenthsPrimal", 0.9, ZLM_SOLVE_PRIMAL, {ZLM_PRESOLVE_MODE_OFF}, kOptimumNineTenths},
        BallCase{
            "NineTenthsDual", 0.9, ZLM_SOLVE_DUAL, {ZLM_PRESOLVE_MODE_OFF}, kOptimumNineTenths}),
    [](const testing::TestParamInfo<BallCase> &info) { return std::string(info.param.name); });

}  // namespace
