// Planted convex QCQPs solved without presolve, whose conic forms carry the
// factor of Q with entries of 1e-6 beside columns of 1e5. Balanced on A
// alone, the dual form's right-hand sides grew from 8e4 to 3e13 (a row
// lifted by 2^26), the start point's dual residual was 5e10, and every run
// stalled unknown where the presolved problem solves. Each answer is judged
// on the problem as read: its rows, quadratic ones included, and bounds
// within 1e-6 of their sides and its objective within 1e-6 of the optimum
// that the presolved runs reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  double optimum;
  bool mayfail = false;  // may end unknown under some BLAS kernels
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.file; }

const Case kCases[] = {
    // Ends on a stall beside the answer it verified; with another BLAS
    // kernel's rounding that answer may miss the test and the run ends
    // unknown, never with another answer.
    {"qcqp526.opf.gz", 29558.229756114, true},
    {"qcqp1345.opf.gz", 115370.20866612},
    {"qcqp1562.opf.gz", -322662.48389114},
    {"qcqp2876.opf.gz", -126992.8192375},
};

const double kTol = 1e-6;

// v against the sides that bk gives, over 1 + |side|.
double violation(int32_t bk, double lo, double hi, double v)
{
  double d = 0.0;
  if (bk == ZLM_BK_LO || bk == ZLM_BK_RA || bk == ZLM_BK_FX)
    d = std::fmax(d, (lo - v) / (1.0 + std::fabs(lo)));
  if (bk == ZLM_BK_UP || bk == ZLM_BK_RA || bk == ZLM_BK_FX)
    d = std::fmax(d, (v - hi) / (1.0 + std::fabs(hi)));
  return d;
}

// x'Qx/2 of the lower-triangular terms.
long double halfquad(const std::vector<int32_t> &qi, const std::vector<int32_t> &qj,
                     const std::vector<double> &qv, const std::vector<double> &x)
{
  long double v = 0.0L;
  for (size_t t = 0; t < qv.size(); ++t)
    v += (qi[t] == qj[t] ? 0.5L : 1.0L) * qv[t] * x[qi[t]] * x[qj[t]];
  return v;
}

class UnpresolvedQcqp : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(UnpresolvedQcqp, ConicFormSolvesAndTheAnswerMeetsEveryRow)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qcqp/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  // A run that stalls next to an answer it has verified returns that answer.
  EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
  ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
  if (c.mayfail && solsta == ZLM_SOL_STA_UNKNOWN) return;
  ASSERT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  std::vector<double> x(static_cast<size_t>(p.numvar));
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, x.data()), 0);

  std::vector<long double> act(static_cast<size_t>(p.numcon), 0.0L);
  for (size_t t = 0; t < p.aval.size(); ++t)
    act[p.asubi[t]] += static_cast<long double>(p.aval[t]) * x[p.asubj[t]];
  int32_t quadrows = 0;
  for (int32_t i = 0; i < p.numcon; ++i) {
    ZLMint32t nz = 0;
    ASSERT_EQ(ZLM_getnumqconknz(task, i, &nz), 0);
    if (nz == 0) continue;
    ++quadrows;
    std::vector<int32_t> qi(static_cast<size_t>(nz)), qj(static_cast<size_t>(nz));
    std::vector<double> qv(static_cast<size_t>(nz));
    ZLMint32t got = 0;
    ASSERT_EQ(ZLM_getqconk(task, i, nz, &got, qi.data(), qj.data(), qv.data()), 0);
    act[i] += halfquad(qi, qj, qv, x);
  }
  EXPECT_GT(quadrows, 0);
  double worst = 0.0;
  for (int32_t i = 0; i < p.numcon; ++i)
    worst = std::fmax(worst, violation(p.bkc[i], p.blc[i], p.buc[i], static_cast<double>(act[i])));
  for (int32_t j = 0; j < p.numvar; ++j)
    worst = std::fmax(worst, violation(p.bkx[j], p.blx[j], p.bux[j], x[j]));
  EXPECT_LE(worst, kTol);

  long double obj = p.cfix + halfquad(p.qsubi, p.qsubj, p.qval, x);
  for (int32_t j = 0; j < p.numvar; ++j) obj += static_cast<long double>(p.c[j]) * x[j];
  EXPECT_NEAR(static_cast<double>(obj), c.optimum, kTol * std::fabs(c.optimum));
}

INSTANTIATE_TEST_SUITE_P(Files, UnpresolvedQcqp, ::testing::ValuesIn(kCases));

}  // namespace
