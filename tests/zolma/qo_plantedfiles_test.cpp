// Planted convex QCQPs kept as files, each one that a fault left unknown:
// optimal at the planted objective, with its rows (the quadratic ones
// measured at the answer's point) and bounds held, in each form of the
// solve with presolve on and off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "zolma.h"

namespace {

struct Case {
  const char *file;
  double optimum;
  const char *fault;
};

// qcqp2792: a quadratic row with diagonal entries 3e-6 and 4e-7 on
// variables near 121 and -1757; its factor's lifted pivot, absolute, made
// the conic form all but infeasible, and every form went towards a ray.
// qcqp1047: without presolve the conic iteration reached the optimum with
// tau 1e-7 and kappa 2e-18 and the dual residual 1.1 times its tolerance,
// and turned there, its steps cut short by the residual test, from
// iteration 30 to the limit of 400.
// qcqp3585: without presolve the conic optimum put row 22 2e-3 past its
// bound (F'F - Q of its factor has an eigenvalue of -2.9e-11 on a term of
// norm 1.3e5, at |x| = 8e3), and the Newton steps of the answer's repair,
// with their guess of the rows that hold, went 1e4 off; the step onto the
// rows that hold with the duals kept, then the Newton steps from there.
const Case kCases[] = {
    {"qcqp2792", -62320.2139992, "a lifted pivot absolute on a tiny diagonal"},
    {"qcqp1047", -11322.6837975, "no progress to the iteration limit"},
    {"qcqp3585", -39639.4083481, "a factor's rounding past a row that holds"},
};

// 1/2 x'Qx of lower-triangle triplets.
double form(const std::vector<int32_t> &i, const std::vector<int32_t> &j,
            const std::vector<double> &v, const std::vector<double> &x)
{
  long double s = 0.0L;
  for (size_t k = 0; k < v.size(); ++k)
    s += (i[k] == j[k] ? 0.5L : 1.0L) * v[k] * x[i[k]] * x[j[k]];
  return static_cast<double>(s);
}

struct Quadratic {
  std::vector<int32_t> i, j;
  std::vector<double> v;
};

// The objective's (row -1) or a row's quadratic term.
Quadratic quadratic(ZLMtask_t task, int32_t row)
{
  int64_t count = 0;
  if (row < 0)
    EXPECT_EQ(ZLM_getnumqobjnz64(task, &count), ZLM_RES_OK);
  else
    EXPECT_EQ(ZLM_getnumqconknz64(task, row, &count), ZLM_RES_OK);
  Quadratic q;
  q.i.resize(count), q.j.resize(count), q.v.resize(count);
  int64_t nnz = 0;
  if (row < 0)
    EXPECT_EQ(ZLM_getqobj64(task, count, &nnz, q.i.data(), q.j.data(), q.v.data()), ZLM_RES_OK);
  else
    EXPECT_EQ(ZLM_getqconk64(task, row, count, &nnz, q.i.data(), q.j.data(), q.v.data()),
              ZLM_RES_OK);
  return q;
}

// The largest bound violation of the rows and the variables at x, each
// relative to 1 + its bound.
double violation(ZLMtask_t task, const std::vector<double> &x)
{
  int32_t n = 0, m = 0;
  ZLM_getnumvar(task, &n);
  ZLM_getnumcon(task, &m);
  double viol = 0.0;
  const auto held = [&viol](int32_t bk, double bl, double bu, double v) {
    if (bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX)
      viol = std::fmax(viol, (bl - v) / (1.0 + std::fabs(bl)));
    if (bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX)
      viol = std::fmax(viol, (v - bu) / (1.0 + std::fabs(bu)));
  };
  std::vector<int32_t> sub(static_cast<size_t>(n));
  std::vector<double> val(static_cast<size_t>(n));
  for (int32_t i = 0; i < m; ++i) {
    int32_t nz = 0;
    EXPECT_EQ(ZLM_getarow(task, i, &nz, sub.data(), val.data()), ZLM_RES_OK);
    long double a = 0.0L;
    for (int32_t k = 0; k < nz; ++k) a += static_cast<long double>(val[k]) * x[sub[k]];
    const Quadratic q = quadratic(task, i);
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    ZLM_getconbound(task, i, &bk, &bl, &bu);
    held(bk, bl, bu, static_cast<double>(a) + form(q.i, q.j, q.v, x));
  }
  for (int32_t j = 0; j < n; ++j) {
    int32_t bk = 0;
    double bl = 0.0, bu = 0.0;
    ZLM_getvarbound(task, j, &bk, &bl, &bu);
    held(bk, bl, bu, x[j]);
  }
  return viol;
}

// The interior solution of the task at the planted optimum: its objective
// within 1e-7 of it and its rows and variables within their bounds.
void expectatoptimum(ZLMtask_t task, double optimum)
{
  int32_t n = 0;
  ZLM_getnumvar(task, &n);
  std::vector<double> x(static_cast<size_t>(n)), cost(static_cast<size_t>(n));
  ZLM_getxx(task, ZLM_SOL_ITR, x.data());
  ZLM_getc(task, cost.data());
  const Quadratic q = quadratic(task, -1);
  double obj = form(q.i, q.j, q.v, x);
  for (int32_t j = 0; j < n; ++j) obj += cost[j] * x[j];
  EXPECT_NEAR(obj, optimum, 1e-7 * std::fabs(optimum));
  EXPECT_LE(violation(task, x), 1e-7);
}

TEST(QoPlantedFiles, APlantedQcqpIsOptimalInEveryForm)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
  struct Run {
    int32_t presolve, form;
  };
  const Run runs[] = {{ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_FREE},
                      {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_FREE},
                      {ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_PRIMAL},
                      {ZLM_PRESOLVE_MODE_FREE, ZLM_SOLVE_DUAL},
                      {ZLM_PRESOLVE_MODE_OFF, ZLM_SOLVE_DUAL}};
  for (const Case &c : kCases)
    for (const Run &run : runs) {
      SCOPED_TRACE(std::string(c.file) + " (" + c.fault + "), presolve " +
                   std::to_string(run.presolve) + " form " + std::to_string(run.form));
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + c.file + ".opf";
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
      ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
      ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
      ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, run.presolve);
      ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, run.form);
      ZLMrescodee trm = ZLM_RES_OK;
      EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      int32_t solsta = -1;
      ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta);
      EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      expectatoptimum(task, c.optimum);
      ZLM_deletetask(&task);
    }
  ZLM_deleteenv(&env);
}

// A planted QCQP whose quadratic rows hold 1e12 B'B (optimum -4.05e14):
// the conic form's rows, scaled by their quadratic terms, keep linear
// entries of 1e-14, below the entry tolerance of presolve, and the
// doubleton chains of presolve took such an entry for the divisor of a
// substitution, which the elimination then refused with a fatal error.
// Every run ends without one, on no certificate, and an answer called
// optimal is the planted one.
TEST(QoPlantedFiles, AnEntryBelowTheEntryToleranceDividesNoSubstitution)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qp/planted_qcqp_w1e12_1366.lp";
  const double optimum = -404999999999959.0;
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF})
    for (const int32_t solveform : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
      SCOPED_TRACE("presolve " + std::to_string(presolve) + " form " + std::to_string(solveform));
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(nullptr, 0, 0, &task), ZLM_RES_OK);
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), ZLM_RES_OK);
      ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
      ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
      ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
      ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, solveform);
      ZLMrescodee trm = ZLM_RES_OK;
      EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
      int32_t solsta = -1;
      ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta);
      EXPECT_TRUE(solsta == ZLM_SOL_STA_OPTIMAL || solsta == ZLM_SOL_STA_UNKNOWN) << solsta;
      if (solsta == ZLM_SOL_STA_OPTIMAL) expectatoptimum(task, optimum);
      ZLM_deletetask(&task);
    }
}

}  // namespace
