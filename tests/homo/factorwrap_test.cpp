// The factorization object's wrappers of the normal-matrix Cholesky
// factorization: a range split and a list give the whole factor; a pivot
// that is not acceptable is 3 through every wrapper and the factor kernel's
// non-positive pivot 4.
#include <cmath>
#include <vector>

#include "homo/ipfacops.h"
#include "homo/ipfacsupport.h"
#include "homo_fixture.h"
#include "math/spchol/spchol.h"

namespace {

// The Gram matrix of the product columns with weight 1/2 plus shift on the
// diagonal, loaded (not factored) into the object's factor after its
// set-up.
void loadgram(Fac &s, double shift)
{
  const int32_t m = s.prob.m;
  std::vector<double> dense(static_cast<size_t>(m) * m, 0.0);
  for (int32_t j = 0; j < s.f->prodncol; ++j) {
    const int32_t *rows = s.f->prodidx + s.f->prodstart[j];
    for (int32_t a = 0; a < s.f->prodcnt[j]; ++a)
      for (int32_t b = 0; b < s.f->prodcnt[j]; ++b)
        dense[static_cast<size_t>(rows[a]) * m + rows[b]] += 0.5;
  }
  for (int32_t q = 0; q < m; ++q) dense[static_cast<size_t>(q) * m + q] += shift;
  std::vector<int32_t> cnt(m), idx;
  std::vector<int64_t> start(m);
  std::vector<double> val;
  for (int32_t row = 0; row < m; ++row) {
    start[row] = static_cast<int64_t>(idx.size());
    for (int32_t col = 0; col <= row; ++col)
      if (dense[static_cast<size_t>(row) * m + col] != 0.0) {
        idx.push_back(col);
        val.push_back(dense[static_cast<size_t>(row) * m + col]);
      }
    cnt[row] = static_cast<int32_t>(idx.size() - start[row]);
  }
  spchol_clearvalues(s.f->chol);
  ASSERT_EQ(0, spchol_loadvalues(s.f->chol, 0, cnt.data(), start.data(), idx.data(), val.data()));
}

std::vector<double> factorvalues(const Fac &s)
{
  int32_t np = 0;
  int64_t *valoffset = nullptr;
  double *values = nullptr;
  int32_t *width = nullptr, *rows = nullptr;
  spchol_getstructure(s.f->chol, nullptr, &np, &width, &rows, nullptr, nullptr, nullptr, &valoffset,
                      &values);
  std::vector<double> v;
  for (int32_t p = 0; p < np; ++p)
    v.insert(v.end(), values + valoffset[p],
             values + valoffset[p] + static_cast<int64_t>(width[p]) * rows[p]);
  return v;
}

TEST(IpfacFactorWrappers, RangeAndListGiveTheWholeFactor)
{
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Problem p = randomproblem(31, 60, 140, 5, 0, 0, 0, 0);
    Fac s(p, threads);
    s.nosdprows();
    ASSERT_EQ(0, ipfac_setup(s.f, nullptr, nullptr, nullptr, s.W, s.P, s.Q, s.A, s.At, nullptr,
                             nullptr, nullptr));
    int32_t np = 0;
    spchol_getstructure(s.f->chol, nullptr, &np, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr);
    ASSERT_GE(np, 2);
    loadgram(s, p.m);
    int32_t nall = -1;
    ASSERT_EQ(0, ipfac_factorall(s.f, &nall, nullptr));
    EXPECT_EQ(0, nall);
    const std::vector<double> whole = factorvalues(s);
    double scale = 0.0;
    for (double v : whole) scale = std::max(scale, std::fabs(v));

    loadgram(s, p.m);
    int32_t n1 = -1, n2 = -1;
    ASSERT_EQ(0, ipfac_factorrange(s.f, 0, np / 2, &n1, nullptr));
    ASSERT_EQ(0, ipfac_factorrange(s.f, np / 2, np, &n2, nullptr));
    EXPECT_EQ(0, n1 + n2);
    std::vector<double> part = factorvalues(s);
    for (size_t k = 0; k < whole.size(); ++k) EXPECT_NEAR(part[k], whole[k], 1e-13 * scale) << k;

    loadgram(s, p.m);
    std::vector<int32_t> all(np);
    for (int32_t q = 0; q < np; ++q) all[q] = q;
    ASSERT_EQ(0, ipfac_factorsupernodes(s.f, np, all.data(), nullptr, nullptr));
    part = factorvalues(s);
    for (size_t k = 0; k < whole.size(); ++k) EXPECT_NEAR(part[k], whole[k], 1e-13 * scale) << k;

    // Negative definite: the pivot is refused (3) by every wrapper.
    loadgram(s, -1.0 - p.m);
    EXPECT_EQ(3, ipfac_factorall(s.f, nullptr, nullptr));
    loadgram(s, -1.0 - p.m);
    EXPECT_EQ(3, ipfac_factorrange(s.f, 0, np, nullptr, nullptr));
    loadgram(s, -1.0 - p.m);
    EXPECT_EQ(3, ipfac_factorsupernodes(s.f, np, all.data(), nullptr, nullptr));
  }
}

// A range beyond the factor's supernodes and a list out of order are
// failed internal checks.
TEST(IpfacFactorWrappers, BadRangeOrListIsFatal)
{
  Problem p = randomproblem(31, 30, 60, 4, 0, 0, 0, 0);
  Fac s(p);
  s.nosdprows();
  ASSERT_EQ(0, ipfac_setup(s.f, nullptr, nullptr, nullptr, s.W, s.P, s.Q, s.A, s.At, nullptr,
                           nullptr, nullptr));
  int32_t np = 0;
  spchol_getstructure(s.f->chol, nullptr, &np, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr);
  ASSERT_GE(np, 2);
  loadgram(s, p.m);
  EXPECT_DEATH(ipfac_factorrange(s.f, 0, np + 1, nullptr, nullptr), "Assertion failed");
  EXPECT_DEATH(ipfac_factorrange(s.f, 2, 1, nullptr, nullptr), "Assertion failed");
  const int32_t backwards[2] = {1, 0};
  EXPECT_DEATH(ipfac_factorsupernodes(s.f, 2, backwards, nullptr, nullptr), "Assertion failed");
  const int32_t beyond[1] = {np};
  EXPECT_DEATH(ipfac_factorsupernodes(s.f, 1, beyond, nullptr, nullptr), "Assertion failed");
}

// The factor kernel goes through the whole-factor wrapper: a normal matrix
// the Cholesky refuses (negative column scaling) is its non-positive pivot
// 4, retried by the optimizers with more regularization; a positive scaling
// afterwards factors.
TEST(IpfacFactorWrappers, KernelReportsARefusedPivotAsFour)
{
  Problem p = randomproblem(37, 20, 50, 4, 0, 0, 0, 0);
  for (int32_t i = 0; i < p.m; ++i) p.acols.push_back({i});
  Fac s(p);
  s.nosdprows();
  ASSERT_EQ(0, ipfac_setup(s.f, nullptr, nullptr, nullptr, s.W, s.P, s.Q, s.A, s.At, nullptr,
                           nullptr, nullptr));
  const int32_t n = p.n();
  std::vector<double> colscale(n, -1.0), weight(p.nw(), 1.0);
  EXPECT_EQ(4, s.f->ops->factorkernel(s.f, colscale.data(), s.W, weight.data(), s.P, s.Q, nullptr,
                                      s.A, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, 0));
  colscale.assign(n, 1.0);
  EXPECT_EQ(0, s.f->ops->factorkernel(s.f, colscale.data(), s.W, weight.data(), s.P, s.Q, nullptr,
                                      s.A, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, 0));
}

}  // namespace
