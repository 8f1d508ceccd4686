// The numeric dense-column part: Y = L⁻¹V by sparse solves, C = YᵀY, its
// pivoted Cholesky factor and the two halves of L̂·L̂ᵀ = M_s + V·S·Vᵀ,
// against a dense reference on a small matrix with long columns (one of
// them an exact multiple of another, so that Y loses rank).
#include <cmath>

#include "homo/ipfacnumeric.h"
#include "homo_fixture.h"

namespace {

// The problem: every row has a singleton column, short columns link rows,
// long columns 0 .. long-1 cover most rows, and column `long` repeats
// column 0 with the same values (its index differs by a multiple of 5, which
// the fixture's values repeat with); two low-rank columns and optionally a
// pair over long columns, each over columns of its own.
Problem longcolumns(uint64_t seed, int32_t m, int32_t nlong, bool pair)
{
  std::mt19937_64 gen(seed);
  Problem p;
  p.m = m;
  auto rows = [&](int32_t len) { return randomrows(gen, m, len); };
  for (int32_t j = 0; j < nlong; ++j) p.acols.push_back(rows(m * 3 / 4));
  while (p.n() % 5 != 0) p.acols.push_back(rows(2));
  p.acols.push_back(p.acols[0]);
  for (int32_t r = 0; r < m; ++r) p.acols.push_back({r});
  for (int32_t j = 0; j < m / 2; ++j) p.acols.push_back(rows(2 + static_cast<int32_t>(gen() % 2)));
  p.W = {{1}, {3}};
  if (pair) {
    p.P = {{2, 5}};
    p.Q = {{2}};
  }
  return p;
}

TEST(DenseFactor, PivotedCholeskyOfAGramMatrixDropsDependentVectors)
{
  // Six vectors of length 40, the fourth the sum of the first two, the last
  // zero: rank 4.
  const int32_t g = 6, len = 40;
  std::mt19937_64 gen(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<std::vector<double>> v(g, std::vector<double>(len, 0.0));
  for (int32_t i : {0, 1, 2, 4})
    for (double &x : v[i]) x = u(gen) * (i == 2 ? 1e4 : 1.0);
  for (int32_t t = 0; t < len; ++t) v[3][t] = v[0][t] + v[1][t];
  std::vector<double> c(g * g), c0(g * g);
  for (int32_t j = 0; j < g; ++j)
    for (int32_t i = j; i < g; ++i) {
      double s = 0.0;
      for (int32_t t = 0; t < len; ++t) s += v[i][t] * v[j][t];
      c[i + j * g] = c0[i + j * g] = s;
    }
  Problem p;
  p.m = 1;
  Fac s(p);
  std::vector<double> r(g * g), rb(g * g), work(2 * g);
  std::vector<int32_t> basis(g);
  int32_t k = ipfac_densepivot(s.menv, g, c.data(), r.data(), rb.data(), basis.data(), work.data());
  EXPECT_EQ(4, k);
  // The largest relative residual first: the independent vectors make the
  // basis, the dependent and the zero vector do not.
  std::set<int32_t> inbasis(basis.begin(), basis.begin() + k);
  EXPECT_EQ(0u, inbasis.count(5));
  EXPECT_EQ(2u, inbasis.count(0) + inbasis.count(1) + inbasis.count(3));
  EXPECT_EQ(1u, inbasis.count(2) * inbasis.count(4));
  for (int32_t j = 0; j < g; ++j)
    for (int32_t i = j; i < g; ++i) {
      double s2 = 0.0;
      for (int32_t l = 0; l < k; ++l) s2 += r[l + i * g] * r[l + j * g];
      EXPECT_NEAR(c0[i + j * g], s2, 1e-9 * std::sqrt(c0[i + i * g] * c0[j + j * g]) + 1e-14)
          << i << " " << j;
    }
  for (int32_t b = 0; b < k; ++b)
    for (int32_t a = 0; a < k; ++a)
      EXPECT_EQ(a <= b ? r[a + basis[b] * g] : 0.0, rb[a + b * g]) << a << " " << b;
}

TEST(DenseFactor, HalvesOfTheFactorSolveTheNormalMatrixWithLongColumns)
{
  // Without the pair S is a positive diagonal (the eigenvalue route); the
  // pair's coupling makes it indefinite (the pivoted Cholesky route); the
  // dense Gram-Schmidt route redoes either. Scales up to 1e15 leave the
  // small eigenvalues of YᵀY at its rounding level: the check of the
  // factors from it fails and the factorization takes the dense route.
  struct Case {
    int32_t threads;
    bool pair;
    double top;  // largest exponent of the scales
    bool dense;  // redone by the dense route
  };
  for (const Case &cs :
       {Case{1, false, 3.0, false}, Case{4, false, 3.0, false}, Case{1, true, 3.0, false},
        Case{4, true, 3.0, false}, Case{1, false, 3.0, true}, Case{4, true, 3.0, true},
        Case{1, false, 15.0, false}, Case{4, true, 15.0, false}, Case{1, true, 15.0, true}}) {
    const int32_t threads = cs.threads;
    const bool pair = cs.pair;
    SCOPED_TRACE(testing::Message() << threads << " threads, pair " << pair << ", top " << cs.top
                                    << ", dense " << cs.dense);
    Problem p = longcolumns(17, 300, 6, pair);
    Fac s(p, threads);
    s.nosdprows();
    ASSERT_EQ(0, ipfac_setup(s.f, nullptr, nullptr, nullptr, s.W, s.P, s.Q, s.A, s.At, nullptr,
                             nullptr, nullptr));
    const int32_t m = p.m, n = p.n();
    int32_t ndense = 0;
    for (int32_t j = 0; j < n; ++j) ndense += s.f->adense[j] != 0;
    // All long columns and the repeat are dense.
    ASSERT_GE(ndense, 7);
    std::vector<double> mref = loadnormal(s);
    // Column scales over six (or eighteen) orders of magnitude and
    // positive weights.
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> e(-3.0, cs.top);
    std::vector<double> colscale(n), weight(p.nw());
    for (double &x : colscale) x = std::pow(10.0, e(gen));
    for (double &x : weight) x = std::pow(10.0, e(gen));
    // The reference M = M_s + Σ s_j·v_j·v_jᵀ over the dense vectors.
    auto image = [&](const std::vector<int32_t> &cols, const spm32t *set, int32_t k) {
      std::vector<double> v(m, 0.0);
      for (size_t t = 0; t < cols.size(); ++t) {
        double x = set ? set->values[set->colstart[k] + t] : 1.0;
        for (int64_t q = s.A->begin[cols[t]]; q < s.A->end[cols[t]]; ++q)
          v[s.f->invperm[s.A->index[q]]] += x * s.A->value[q];
      }
      return v;
    };
    auto add = [&](const std::vector<double> &a, const std::vector<double> &b, double w) {
      for (int32_t i = 0; i < m; ++i)
        for (int32_t j = 0; j < m; ++j) mref[static_cast<size_t>(i) * m + j] += w * a[i] * b[j];
    };
    for (int32_t j = 0; j < n; ++j)
      if (s.f->adense[j] != 0) {
        auto v = image({j}, nullptr, 0);
        add(v, v, colscale[j]);
      }
    for (int32_t k = 0; k < p.nw(); ++k)
      if (s.f->wdense[k] != 0) {
        auto v = image(p.W[k], s.W, k);
        add(v, v, weight[k]);
      }
    for (int32_t k = 0; k < p.np(); ++k)
      if (s.f->pdense[k] != 0) {
        auto a = image(p.P[k], s.P, k), b = image(p.Q[k], s.Q, k);
        add(a, b, 1.0);
        add(b, a, 1.0);
      }
    ASSERT_EQ(0, ipfac_densefactor(s.f, colscale.data(), s.W, weight.data(), s.P, s.Q, s.A));
    // So few vectors take the dense route by their cost; the routes from
    // YᵀY are tried when told so.
    EXPECT_EQ(0, s.f->dense.sparse);
    EXPECT_EQ(2, s.f->dense.route);
    s.f->dense.sparse = 1;
    ASSERT_EQ(0, ipfac_densefactor(s.f, colscale.data(), s.W, weight.data(), s.P, s.Q, s.A));
    // On the pivoted route the repeated column and the images of the
    // low-rank columns and the pair (combinations of long columns) add no
    // column to Q: its rank is the number of distinct long columns.
    EXPECT_EQ(ndense + p.nw() + 2 * p.np(), s.f->dense.g);
    if (cs.dense) ASSERT_EQ(0, ipfac_densegramschmidt(s.f, s.W, s.P, s.Q, s.A));
    const int32_t route = cs.dense || cs.top > 10.0 ? 2 : pair ? 0 : 1;
    EXPECT_EQ(route, s.f->dense.route);
    if (route != 1) EXPECT_EQ(6, s.f->dense.k);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> b(m);
    for (double &x : b) x = u(gen);
    std::vector<double> x = b;
    ASSERT_EQ(0, ipfac_forward(s.f, x.data()));
    double half = 0.0;
    for (int32_t i = 0; i < m; ++i) half += x[i] * x[i];
    ASSERT_EQ(0, ipfac_backward(s.f, x.data()));
    // Backward error: M·x = b up to rounding relative to ‖M‖·‖x‖.
    EXPECT_LT(backwarderror(mref, b, x, m), 1e-11);
    if (cs.top < 10.0) {
      // Well scaled: x and ‖L̂⁻¹b‖² = bᵀM⁻¹b against the dense solve.
      std::vector<double> want = densesolve(mref, b);
      double full = 0.0, scale = 0.0;
      for (int32_t i = 0; i < m; ++i) {
        full += b[i] * want[i];
        scale = std::max(scale, std::fabs(want[i]));
      }
      EXPECT_NEAR(full, half, 1e-8 * std::fabs(full));
      for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(want[i], x[i], 1e-8 * scale) << i;
    }
    // A second factorization with other scales reuses the pattern.
    for (double &c : colscale) c *= 3.0;
    ASSERT_EQ(0, ipfac_densefactor(s.f, colscale.data(), s.W, weight.data(), s.P, s.Q, s.A));
    EXPECT_EQ(1, s.f->dense.made);
  }
}

}  // namespace
