// The factor kernel when the update by the split-off dense columns breaks
// down: the object sets up again with every column in the sparse factor and
// factors the normal matrix there, from then on.
#include <cmath>

#include "homo/ipfacnumeric.h"
#include "homo_fixture.h"

namespace {

// Long columns 0 .. nlong-1 over three quarters of the rows (dense), a
// singleton column per row and short columns linking rows; one low-rank
// column over column 0 alone, whose weight cancels part of column 0's
// scale.
Problem longwithlowrank(uint64_t seed, int32_t m, int32_t nlong)
{
  std::mt19937_64 gen(seed);
  Problem p;
  p.m = m;
  auto rows = [&](int32_t len) { return randomrows(gen, m, len); };
  for (int32_t j = 0; j < nlong; ++j) p.acols.push_back(rows(m * 3 / 4));
  for (int32_t r = 0; r < m; ++r) p.acols.push_back({r});
  for (int32_t j = 0; j < m / 2; ++j) p.acols.push_back(rows(2));
  p.W = {{0}};
  return p;
}

int32_t factorkernel(Fac &s, const std::vector<double> &colscale, const std::vector<double> &weight)
{
  return ipfac_factorkernel(s.f, colscale.data(), s.W, weight.data(), s.P, s.Q, nullptr, s.A,
                            nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0);
}

TEST(DenseFallback, DenseColumnsGoIntoTheSparseFactorOnceTheirUpdateFails)
{
  // Long columns scaled 1e4 over everything else at 1, and a low-rank
  // column over column 0 whose negative weight cancels half of column 0's
  // scale (a positive definite normal matrix: the dense update holds and
  // the columns stay split off) or twice it (indefinite: the update keeps
  // failing, the kernel sets up again without dense columns and reports the
  // non-positive pivot of the whole matrix). The second set-up, asked for
  // directly in the first case, gives a factor of the same matrix.
  struct Case {
    double cancel;  // weight of the low-rank column over column 0's scale
    int32_t result;
  };
  for (const Case &cs : {Case{-0.5, 0}, Case{-2.0, 4}}) {
    SCOPED_TRACE(testing::Message() << "weight " << cs.cancel);
    const int32_t m = 300, nlong = 6;
    Problem p = longwithlowrank(23, m, nlong);
    const int32_t n = p.n();
    std::vector<double> colscale(n), weight(1);
    for (int32_t j = 0; j < n; ++j) colscale[j] = j < nlong ? 1e4 : 1.0;
    weight[0] = cs.cancel * colscale[0];
    Fac s(p);
    s.nosdprows();
    ASSERT_EQ(0, ipfac_setup(s.f, nullptr, nullptr, nullptr, s.W, s.P, s.Q, s.A, s.At, nullptr,
                             nullptr, nullptr));
    int32_t ndense = 0;
    for (int32_t j = 0; j < n; ++j) ndense += s.f->adense[j] != 0;
    ASSERT_EQ(nlong, ndense);
    ASSERT_NE(0, s.f->wdense[0]);
    ASSERT_EQ(1, s.f->sparsesetupable);
    // A failing update is first left to the caller's retries: the columns
    // stay split off through four failures in a row and go into the sparse
    // factor at the fifth.
    for (int32_t attempt = 1; cs.result != 0 && attempt < 5; ++attempt) {
      EXPECT_EQ(4, factorkernel(s, colscale, weight)) << attempt;
      EXPECT_EQ(1, s.f->sparsesetupable) << attempt;
    }
    EXPECT_EQ(cs.result, factorkernel(s, colscale, weight));
    if (cs.result == 0) {
      EXPECT_EQ(1, s.f->sparsesetupable);
      EXPECT_NE(0, s.f->adense[0]);
      ASSERT_EQ(0, ipfac_sparsesetup(s.f, s.W, s.P, s.Q, s.A));
      EXPECT_EQ(0, factorkernel(s, colscale, weight));
    }
    // No dense column is left and no second set-up is offered.
    for (int32_t j = 0; j < n; ++j) EXPECT_EQ(0, s.f->adense[j]) << j;
    EXPECT_EQ(0, s.f->wdense[0]);
    EXPECT_EQ(0, s.f->sparsesetupable);
    EXPECT_EQ(1, ipfac_sparsesetup(s.f, s.W, s.P, s.Q, s.A));
    if (cs.result != 0) continue;
    // M = Σ d_j a_j a_jᵀ + w·a_0 a_0ᵀ in the new factor order, against the
    // solve with the factor: backward error at rounding level.
    std::vector<double> mref(static_cast<size_t>(m) * m, 0.0);
    auto add = [&](int32_t j, double w) {
      for (int64_t a = s.A->begin[j]; a < s.A->end[j]; ++a)
        for (int64_t b = s.A->begin[j]; b < s.A->end[j]; ++b)
          mref[static_cast<size_t>(s.f->invperm[s.A->index[a]]) * m +
               s.f->invperm[s.A->index[b]]] += w * s.A->value[a] * s.A->value[b];
    };
    for (int32_t j = 0; j < n; ++j) add(j, colscale[j]);
    add(0, weight[0]);
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> b(m);
    for (double &x : b) x = u(gen);
    std::vector<double> x = b;
    ASSERT_EQ(0, ipfac_forward(s.f, x.data()));
    ASSERT_EQ(0, ipfac_backward(s.f, x.data()));
    // Backward error: M·x = b up to rounding relative to ‖M‖·‖x‖.
    EXPECT_LT(backwarderror(mref, b, x, m), 1e-12);
  }
}

}  // namespace
