// The interior point's row and column scaling. The one square-root pass
// takes every row's and column's largest entry near 1 but keeps the spread
// within a row; a row spanning 1e12 keeps about 1e6 of it, on which the
// Newton directions miss the primal equations and the run stalls. Such
// rows get geometric-mean passes first, while a matrix the one pass leaves
// within 1e6 keeps exactly the one-pass factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/xorshift.h"
#include "zolma.h"
#include "zolma/drivers/zolmalo.h"

namespace {

// An m×n matrix, every entry present, a_ij = b_ij·10^(rowexp_i + colexp_j)
// with |b_ij| drawn from [1, 9]; the last column is boxed, the others have a
// lower bound only.
loproblem scaledmatrix(const std::vector<int> &rowexp, const std::vector<int> &colexp,
                       uint32_t seed)
{
  zolmatest::xorshift32 rng{seed};
  const auto uniform = [&rng] { return rng() / 4294967296.0; };
  loproblem p;
  p.m = static_cast<int32_t>(rowexp.size());
  p.n = static_cast<int32_t>(colexp.size());
  p.colptr.push_back(0);
  for (int32_t j = 0; j < p.n; ++j) {
    for (int32_t i = 0; i < p.m; ++i) {
      const double size = 1.0 + 8.0 * uniform();
      const double b = uniform() < 0.5 ? -size : size;
      p.sub.push_back(i);
      p.val.push_back(b * std::pow(10.0, rowexp[i] + colexp[j]));
    }
    p.colptr.push_back(static_cast<int64_t>(p.sub.size()));
    p.bl.push_back(0.0);
    p.bu.push_back(j + 1 == p.n ? 10.0 : INFINITY);
  }
  p.b.assign(p.m, 0.0);
  p.c.assign(p.n, 0.0);
  return p;
}

// The largest ratio of a row's largest to its smallest |r_i·a_ij·s_j|.
double rowspread(const loproblem &p, const std::vector<double> &r, const std::vector<double> &s)
{
  std::vector<double> mx(p.m, 0.0), mn(p.m, INFINITY);
  for (int32_t j = 0; j < p.n; ++j)
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) {
      const double a = std::fabs(r[p.sub[k]] * p.val[k] * s[j]);
      mx[p.sub[k]] = std::max(mx[p.sub[k]], a);
      mn[p.sub[k]] = std::min(mn[p.sub[k]], a);
    }
  double spread = 1.0;
  for (int32_t i = 0; i < p.m; ++i) spread = std::max(spread, mx[i] / mn[i]);
  return spread;
}

// The one-pass factors, written out: per row 1/√(largest |a_ij|), then per
// column 1/√(largest scaled |a_ij|), a boxed column starting from 1.
void onepass(const loproblem &p, std::vector<double> &r, std::vector<double> &s)
{
  r.assign(p.m, 0.0);
  s.assign(p.n, 0.0);
  for (int32_t j = 0; j < p.n; ++j)
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k)
      r[p.sub[k]] = std::max(r[p.sub[k]], std::fabs(p.val[k]));
  for (double &v : r) v = 1.0 / std::sqrt(v);
  for (int32_t j = 0; j < p.n; ++j) {
    double t = std::isfinite(p.bu[j]) ? 1.0 : 0.0;
    for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k)
      t = std::max(t, std::fabs(p.val[k] * r[p.sub[k]]));
    s[j] = 1.0 / std::sqrt(t);
  }
}

TEST(LoScalingSpread, RowsSpanning1e12AreBalancedBelow1e6)
{
  // Column magnitudes 1e-6 .. 1e6 and row magnitudes 1e-4 .. 1e4: every row
  // spans 1e12 and more.
  const loproblem p = scaledmatrix({-4, 0, 4, 2, -2, 1}, {-6, -3, 0, 3, 6, -1, 2}, 7);
  std::vector<double> r, s;
  ASSERT_GT(rowspread(p, std::vector<double>(p.m, 1.0), std::vector<double>(p.n, 1.0)), 1e12);
  // Basis identification keeps the one pass, which leaves the spread above
  // the limit.
  lo_scale(p, LO_SCALE_BI, false, r, s);
  EXPECT_GT(rowspread(p, r, s), 1e6);
  lo_scale(p, LO_SCALE_INTPNT, false, r, s);
  EXPECT_LT(rowspread(p, r, s), 1e6);
  for (const std::vector<double> *v : {&r, &s})
    for (const double f : *v) EXPECT_TRUE(std::isfinite(f) && f > 0.0) << f;
  // The one pass still runs on top: every row's largest entry is near 1.
  for (int32_t i = 0; i < p.m; ++i) {
    double mx = 0.0;
    for (int32_t j = 0; j < p.n; ++j)
      mx = std::max(mx, std::fabs(r[i] * p.val[j * p.m + i] * s[j]));
    EXPECT_GT(mx, 1e-3) << "row " << i;
    EXPECT_LT(mx, 1e3) << "row " << i;
  }
}

TEST(LoScalingSpread, AMatrixTheOnePassLeavesWithinTheLimitKeepsItsFactorsExactly)
{
  // Spreads of 1e2 .. 1e5 after the one pass: uneven, but within the limit.
  for (const std::vector<int> &colexp :
       {std::vector<int>{0, 0, 1, 0}, std::vector<int>{-2, 0, 2, 1},
        std::vector<int>{-2, 2, 0, 3}}) {
    const loproblem p = scaledmatrix({-3, 0, 3}, colexp, 11);
    std::vector<double> r, s, rref, sref;
    onepass(p, rref, sref);
    ASSERT_LT(rowspread(p, rref, sref), 1e6);
    lo_scale(p, LO_SCALE_INTPNT, false, r, s);
    EXPECT_EQ(r, rref);
    EXPECT_EQ(s, sref);
  }
}

// A generated LP whose rows and columns carry factors 10^±4: after the one
// pass its row 15 still spanned 8.3e-5 to 43.7, and the interior point
// stalled with the primal residual at 3.9e-7 in both presolve modes. Now
// its interior solution meets the tolerances and the basis found from it
// gives the optimum to 1e-8.
TEST(LoScalingSpread, BadlyScaledLpSolvesToOptimalityWithTheInteriorPoint)
{
  const double optimum = -63.337288409;
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/zolma/lo_scaling_gen329.mps.gz";
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(presolve == ZLM_PRESOLVE_MODE_ON ? "presolve on" : "presolve off");
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    // The interior solution: optimal within the interior point's tolerances
    // (relative 1e-8, checked here with room to 1e-7).
    const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    EXPECT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(p, itr, 1.0, 1e-6);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_NEAR(c.pobj, optimum, 1e-7 * std::fabs(optimum));
    EXPECT_LT(rel.primal, 1e-7);
    EXPECT_LT(rel.dual, 1e-7);
    EXPECT_LT(rel.gap, 1e-7);
    // The basic solution: a valid basis at the optimum.
    const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    EXPECT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
    std::vector<int32_t> skc(p.numcon), skx(p.numvar);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, bas, 1e-9), "");
    const zolmatest::Check cb = zolmatest::check(p, bas, 1.0, 1e-6);
    const zolmatest::Relative relb = zolmatest::relative(p, cb);
    EXPECT_NEAR(cb.pobj, optimum, 1e-8 * std::fabs(optimum));
    EXPECT_LT(relb.primal, 1e-9);
    EXPECT_LT(relb.dual, 1e-9);
    EXPECT_LT(relb.gap, 1e-9);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
