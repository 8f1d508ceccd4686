// The lifted pivots of a singular quadratic term stay relative to its
// diagonal. The case is a planted convex QCQP (6 variables, 10 quadratic
// rows) whose row c16_ has diagonal entries 3e-6 and 4e-7 on variables near
// 121 and -1757 at the optimum: a lift of 1e-10 there, absolute, tightened
// the row by 1.5e-4 against a bound of 0.78, the conic form was all but
// infeasible, and every form of the solve went towards a ray and ended
// unknown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "task_fixture.h"
#include "zolma.h"
#include "zolma/drivers/zolmaqo.h"

namespace {

// The planted optimum of the fixture and its point.
constexpr double kOptimum = -62320.2139992;
const double kPoint[6] = {-0.01231452619, -2.225632041, 121.1434289,
                          -0.02909071035, -1757.531515, -2.631003618e-06};

std::string fixture() { return std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/qcqp2792.opf"; }

// 1/2 x'Qx of lower-triangle triplets.
double form(const std::vector<int32_t> &i, const std::vector<int32_t> &j,
            const std::vector<double> &v, const double *x)
{
  long double s = 0.0L;
  for (size_t k = 0; k < v.size(); ++k)
    s += (i[k] == j[k] ? 0.5L : 1.0L) * v[k] * x[i[k]] * x[j[k]];
  return static_cast<double>(s);
}

using QoFactorLiftTest = TaskTest;

// Row c16_ negated (it is bounded below): rank 2 with the tiny diagonal
// entries. F'F may exceed Q on the diagonal by psdtol times the entry, no
// more, and 1/2 |F x|^2 keeps the value of the form at the optimum.
TEST_F(QoFactorLiftTest, ALiftedPivotIsRelativeToItsDiagonal)
{
  const std::vector<int32_t> qi = {2, 4, 5, 4, 5, 5}, qj = {2, 2, 2, 4, 4, 5};
  const std::vector<double> qv = {3.1369882653943407e-06, -1.1094450249644779e-06,
                                  0.086317960743870603,   3.9237260687161103e-07,
                                  -0.030527698547296929,  2375.1412873212553};
  const double psdtol = 1e-10;
  qofactort *f = nullptr;
  ASSERT_EQ(zolmaqo_makefactor(task, 6, static_cast<int64_t>(qv.size()), &f), 0);
  int32_t ispsd = 0;
  double maxpert = 0.0;
  ASSERT_EQ(zolmaqo_factorq(f, psdtol, 1e-12, 6, static_cast<int64_t>(qv.size()), qi.data(),
                            qj.data(), qv.data(), &ispsd, &maxpert),
            0);
  ASSERT_EQ(ispsd, 1);
  int32_t numrows = 0, *rowvar = nullptr, *colidx = nullptr;
  int64_t *rowptr = nullptr;
  double *values = nullptr;
  zolmaqo_getfactor(f, &numrows, &rowvar, &rowptr, &colidx, &values);
  std::vector<double> diag(6, 0.0);
  long double fx2 = 0.0L;
  for (int32_t r = 0; r < numrows; ++r) {
    long double fx = 0.0L;
    for (int64_t k = rowptr[r]; k < rowptr[r + 1]; ++k) {
      diag[colidx[k]] += values[k] * values[k];
      fx += values[k] * kPoint[colidx[k]];
    }
    fx2 += fx * fx;
  }
  zolmaqo_freefactor(task, &f);
  for (size_t k = 0; k < qv.size(); ++k)
    if (qi[k] == qj[k]) {
      SCOPED_TRACE("variable " + std::to_string(qi[k]));
      EXPECT_LE(diag[qi[k]] - qv[k], 2.0 * psdtol * qv[k]);
      EXPECT_GE(diag[qi[k]] - qv[k], -1e-12 * qv[k]);
    }
  EXPECT_LE(maxpert, 2.0 * psdtol * 2375.1412873212553);
  const double q = form(qi, qj, qv, kPoint);
  EXPECT_NEAR(static_cast<double>(fx2 / 2.0L), q, 1e-9 * std::fabs(q));
}

// The problem itself, with presolve on and off and in each form: optimal at
// the planted objective, its rows (the quadratic ones measured at the
// answer's point) and bounds held.
TEST(QoFactorLift, TheQcqpWithATinyDiagonalIsSolvedInEveryForm)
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
  for (const Run &run : runs) {
    SCOPED_TRACE("presolve " + std::to_string(run.presolve) + " form " +
                 std::to_string(run.form));
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
    ASSERT_EQ(ZLM_readdata(task, fixture().c_str()), ZLM_RES_OK);
    ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, run.presolve);
    ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, run.form);
    ZLMrescodee trm = ZLM_RES_OK;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    int32_t solsta = -1;
    ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta);
    EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    int32_t n = 0, m = 0;
    ZLM_getnumvar(task, &n);
    ZLM_getnumcon(task, &m);
    std::vector<double> x(static_cast<size_t>(n)), c(static_cast<size_t>(n));
    ZLM_getxx(task, ZLM_SOL_ITR, x.data());
    ZLM_getc(task, c.data());
    std::vector<int32_t> qi(64), qj(64);
    std::vector<double> qv(64);
    int64_t nnz = 0;
    ASSERT_EQ(ZLM_getqobj64(task, 64, &nnz, qi.data(), qj.data(), qv.data()), ZLM_RES_OK);
    qi.resize(nnz), qj.resize(nnz), qv.resize(nnz);
    double obj = form(qi, qj, qv, x.data());
    for (int32_t j = 0; j < n; ++j) obj += c[j] * x[j];
    EXPECT_NEAR(obj, kOptimum, 1e-7 * std::fabs(kOptimum));
    double viol = 0.0;
    const auto held = [&viol](int32_t bk, double bl, double bu, double v) {
      if (bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX)
        viol = std::fmax(viol, (bl - v) / (1.0 + std::fabs(bl)));
      if (bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX)
        viol = std::fmax(viol, (v - bu) / (1.0 + std::fabs(bu)));
    };
    for (int32_t i = 0; i < m; ++i) {
      std::vector<int32_t> sub(static_cast<size_t>(n));
      std::vector<double> val(static_cast<size_t>(n));
      int32_t nz = 0;
      ASSERT_EQ(ZLM_getarow(task, i, &nz, sub.data(), val.data()), ZLM_RES_OK);
      double a = 0.0;
      for (int32_t k = 0; k < nz; ++k) a += val[k] * x[sub[k]];
      qi.assign(64, 0), qj.assign(64, 0), qv.assign(64, 0.0);
      ASSERT_EQ(ZLM_getqconk64(task, i, 64, &nnz, qi.data(), qj.data(), qv.data()), ZLM_RES_OK);
      qi.resize(nnz), qj.resize(nnz), qv.resize(nnz);
      a += form(qi, qj, qv, x.data());
      int32_t bk = 0;
      double bl = 0.0, bu = 0.0;
      ZLM_getconbound(task, i, &bk, &bl, &bu);
      held(bk, bl, bu, a);
    }
    for (int32_t j = 0; j < n; ++j) {
      int32_t bk = 0;
      double bl = 0.0, bu = 0.0;
      ZLM_getvarbound(task, j, &bk, &bl, &bu);
      held(bk, bl, bu, x[j]);
    }
    EXPECT_LE(viol, 1e-7);
    ZLM_deletetask(&task);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
