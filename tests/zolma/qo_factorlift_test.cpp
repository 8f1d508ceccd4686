// The lifted pivots of a singular quadratic term stay relative to its
// diagonal. The term is row c16_ of a planted convex QCQP (the file
// qcqp2792 of qo_plantedfiles_test.cpp): diagonal entries 3e-6 and 4e-7 on
// variables near 121 and -1757 at the optimum, where a lift of 1e-10,
// absolute, tightened the row by 1.5e-4 against a bound of 0.78.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "task_fixture.h"
#include "zolma/drivers/zolmaqo.h"

namespace {

// The planted optimum's point.
const double kPoint[6] = {-0.01231452619, -2.225632041, 121.1434289,
                          -0.02909071035, -1757.531515, -2.631003618e-06};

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

}  // namespace
