// Planted QCQPs whose runs ended unknown: a certificate of infeasibility
// that the task's data refused, a presolved run that stalled in both forms,
// or an answer whose Newton steps held dependent rows. An answer called
// optimal must meet the rows, quadratic ones included, and have the planted
// objective, and since each has an optimum no certificate may come back.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "qo_planted.h"
#include "zolma.h"

namespace {

// The shape of a seed, as the planted QCQP table draws it: 3 to 100
// variables, 1 to 10 quadratic rows, some draws degenerate, scaled,
// maximized or with concave rows.
zolmatest::PlantedQcShape qcshapeof(uint32_t seed)
{
  zolmatest::PlantedDraw d(seed * 7919u + 17u);
  zolmatest::PlantedQcShape shape;
  shape.n = 3 + d.below(98);
  shape.quadrows = 1 + d.below(10);
  shape.rowshare = d.chance(0.15) ? 0.0 : d.uniform(0.1, 1.2);
  shape.rankshare = d.chance(0.3)   ? 0.0
                    : d.chance(0.3) ? d.uniform(0.05, 0.6)
                                    : d.uniform(0.6, 1.5);
  shape.qrankshare = d.chance(0.4) ? d.uniform(0.05, 0.5) : d.uniform(0.5, 1.5);
  shape.activeshare = d.uniform(0.2, 1.0);
  shape.degenerate = d.chance(0.3);
  shape.scaled = d.chance(0.3);
  shape.maximize = d.chance(0.3);
  shape.concave = d.chance(0.3);
  return shape;
}

struct Judged {
  double error = 0.0;     // |objective - optimum| / max(1, |optimum|)
  double normviol = 0.0;  // largest violation over 1 + the largest finite bound
};

// The objective and the rows' and bounds' violations at x, recomputed from
// the planted data in long double.
Judged judge(const zolmatest::PlantedQcqp &g, const std::vector<double> &x)
{
  const zolmatest::PlantedQp &p = g.qp;
  const auto quad = [&x](const std::vector<int32_t> &qi, const std::vector<int32_t> &qj,
                         const std::vector<double> &qv) {
    long double v = 0.0L;
    for (size_t t = 0; t < qv.size(); ++t)
      v += (qi[t] == qj[t] ? 0.5L : 1.0L) * qv[t] * x[qi[t]] * x[qj[t]];
    return v;
  };
  std::vector<long double> act(static_cast<size_t>(p.m), 0.0L);
  for (size_t t = 0; t < p.av.size(); ++t)
    act[p.ai[t]] += static_cast<long double>(p.av[t]) * x[p.aj[t]];
  const size_t first = static_cast<size_t>(p.m) - g.rows.size();
  for (size_t k = 0; k < g.rows.size(); ++k)
    act[first + k] += quad(g.rows[k].qi, g.rows[k].qj, g.rows[k].qv);
  long double obj = quad(p.qi, p.qj, p.qv);
  for (int32_t j = 0; j < p.n; ++j) obj += static_cast<long double>(p.c[j]) * x[j];
  Judged a;
  a.error = std::fabs(static_cast<double>(obj) - g.optimum) / std::fmax(1.0, std::fabs(g.optimum));
  double norm = 0.0, worst = 0.0;
  const auto item = [&](int32_t bk, double lo, double hi, double v) {
    if (bk != ZLM_BK_UP && bk != ZLM_BK_FR)
      norm = std::fmax(norm, std::fabs(lo)), worst = std::fmax(worst, lo - v);
    if (bk != ZLM_BK_LO && bk != ZLM_BK_FR)
      norm = std::fmax(norm, std::fabs(hi)), worst = std::fmax(worst, v - hi);
  };
  for (int32_t i = 0; i < p.m; ++i) item(p.bkc[i], p.blc[i], p.buc[i], static_cast<double>(act[i]));
  for (int32_t j = 0; j < p.n; ++j) item(p.bkx[j], p.blx[j], p.bux[j], x[j]);
  a.normviol = worst / (1.0 + norm);
  return a;
}

// Each run of cases with the presolve mode presolve: an answer that is not
// unknown is optimal, at the planted objective and on the rows. Returns the
// count of optimal answers.
struct Case {
  uint32_t seed;
  int32_t form;
};

int optimalruns(std::initializer_list<Case> cases, int32_t presolve)
{
  int optimal = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + " form " + std::to_string(c.form));
    const zolmatest::PlantedQcqp g = zolmatest::plantqcqp(c.seed, qcshapeof(c.seed));
    ZLMenv_t env = nullptr;
    EXPECT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
    ZLMtask_t task = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
    EXPECT_EQ(zolmatest::putplanted(task, g), ZLM_RES_OK);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), ZLM_RES_OK);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), ZLM_RES_OK);
    ZLMrescodee trm = ZLM_RES_OK;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    int32_t solsta = -1;
    EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), ZLM_RES_OK);
    if (solsta != ZLM_SOL_STA_UNKNOWN) {
      EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      std::vector<double> x(static_cast<size_t>(g.qp.n));
      EXPECT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, x.data()), ZLM_RES_OK);
      const Judged a = judge(g, x);
      EXPECT_LE(a.error, 1e-7);
      EXPECT_LE(a.normviol, 1e-6);
      optimal += solsta == ZLM_SOL_STA_OPTIMAL ? 1 : 0;
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
  return optimal;
}

// Seed 2210's presolve called the problem primal infeasible before the
// first iteration in every form, seeds 2556, 3224 and 3582 got refused
// certificates from presolved runs, and seeds 266, 2255 and 3582 stalled
// presolved in both forms (each of these runs ended unknown); they are
// solved again without presolve. Every answer is optimal at the planted
// objective with the default kernels; with another BLAS kernel's rounding a
// run may end unknown, never with another answer, and most must be optimal.
TEST(QoPlantedQcqpUnknown, ARefusedCertificateOrAStalledPresolvedRunIsSolvedWithoutPresolve)
{
  EXPECT_GE(optimalruns({{2210, ZLM_SOLVE_FREE},
                         {2210, ZLM_SOLVE_PRIMAL},
                         {2556, ZLM_SOLVE_FREE},
                         {3224, ZLM_SOLVE_DUAL},
                         {3582, ZLM_SOLVE_PRIMAL},
                         {266, ZLM_SOLVE_FREE},
                         {2255, ZLM_SOLVE_PRIMAL},
                         {3582, ZLM_SOLVE_FREE}},
                        ZLM_PRESOLVE_MODE_FREE),
            6);
}

// Runs whose answers, without presolve (and two presolved in the primal
// form), the final test refused after every change and run: the Newton
// steps of their quadratic rows held more rows than the variables that
// move, and ended far off (seed 1121: 26 rows over 19 movers, 1e2 to 1e5
// times the tolerances). On the held rows of independent gradients the
// steps put them on the optimum (as above: most must be optimal, none with
// another answer).
TEST(QoPlantedQcqpUnknown, TheNewtonStepsHoldRowsOfIndependentGradients)
{
  EXPECT_GE(
      optimalruns({{276, ZLM_SOLVE_FREE},
                   {869, ZLM_SOLVE_FREE},
                   {1121, ZLM_SOLVE_FREE},
                   {1713, ZLM_SOLVE_FREE},
                   {3426, ZLM_SOLVE_FREE}},
                  ZLM_PRESOLVE_MODE_OFF) +
          optimalruns({{1132, ZLM_SOLVE_PRIMAL}, {2138, ZLM_SOLVE_PRIMAL}}, ZLM_PRESOLVE_MODE_FREE),
      5);
}

}  // namespace
