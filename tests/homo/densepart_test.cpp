// The dense-column part on a set-up with dense columns: V assembled into
// Y's storage, and Y = L⁻¹V by separate sparse solves with a factored
// normal matrix, against a dense Cholesky factor of the same matrix.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "homo_fixture.h"
#include "math/spchol/spchol.h"

namespace {

TEST(DensePart, AssembledVAndSolvedYMatchDenseSolves) {
  Problem p = randomproblem(131, 300, 500, 3, 5, 4, 0, 0);
  Fac s(p);
  s.nosdprows();
  ASSERT_EQ(0, ipfac_setup(s.f, nullptr, nullptr, nullptr, s.W, s.P, s.Q, s.A, s.At, nullptr,
                           nullptr, nullptr));
  ipfacnextgen2t *r = s.f->ng2;
  ASSERT_NE(nullptr, r);
  int32_t m = p.m, g = r->nvec;
  ASSERT_GT(g, 3);
  EXPECT_EQ(0, r->separate);
  std::mt19937_64 gen(4);
  std::uniform_real_distribution<double> u(0.5, 1.5);
  for (int64_t e = 0; e < r->nitemcol; ++e) r->itemcoef[e] = u(gen);
  // V by ranks over the factor positions.
  std::vector<std::vector<double>> v(g, std::vector<double>(m, 0.0));
  for (int32_t i = 0; i < g; ++i) {
    int32_t it = r->posmap[r->sum2 + r->vecorder[i]];
    for (int32_t t = 0; t < r->itemcolcnt[2 * it]; ++t) {
      int32_t j = r->itemcols[r->itemcolstart[it] + t];
      for (int64_t e = s.A->begin[j]; e < s.A->end[j]; ++e)
        v[i][s.f->invperm[s.A->index[e]]] += r->itemcoef[r->itemcolstart[it] + t] * s.A->value[e];
    }
  }
  ASSERT_EQ(0, ipfacnextgen2_assemblev(s.f, s.A));
  std::vector<std::vector<double>> assembled(g, std::vector<double>(m, 0.0));
  for (int32_t q = 0; q < m; ++q)
    for (int64_t e = r->yrowstart[q]; e < r->yrowstart[q] + r->yrowcnt[q]; ++e)
      assembled[r->yrowranks[e]][q] = r->yval[e];
  for (int32_t i = 0; i < g; ++i)
    for (int32_t q = 0; q < m; ++q) EXPECT_NEAR(v[i][q], assembled[i][q], 1e-12) << i << " " << q;

  std::vector<double> dense = loadnormal(s);
  std::vector<double> l = densecholesky(dense, m);
  std::vector<double> ycol(r->ynnz + 1, 0.0);
  std::vector<int32_t> failed(g, 0);
  ipfacnextgen2_solvectx ctx{s.f, s.A, r->ycolcnt, r->ycolstart, r->ycolrows, ycol.data(),
                             failed.data()};
  cotton_for32(s.cotton, 1, 0, g, 1, ipfacnextgen2_solvebody, &ctx);
  for (int32_t i = 0; i < g; ++i) {
    ASSERT_EQ(0, failed[i]);
    std::vector<double> y = v[i];
    for (int32_t q = 0; q < m; ++q) {
      for (int32_t k = 0; k < q; ++k) y[q] -= l[static_cast<size_t>(q) * m + k] * y[k];
      y[q] /= l[static_cast<size_t>(q) * m + q];
    }
    // Y's pattern holds every nonzero of L⁻¹v, and the solve fills it.
    for (int32_t t = 0; t < r->ycolcnt[i]; ++t) {
      int32_t q = r->ycolrows[r->ycolstart[i] + t];
      EXPECT_NEAR(y[q], ycol[r->ycolstart[i] + t], 1e-10);
      y[q] = 0.0;
    }
    for (double x : y) EXPECT_NEAR(0.0, x, 1e-12);
  }
  // Ranks by ascending nnz(L⁻¹v).
  for (int32_t i = 1; i < g; ++i) EXPECT_LE(r->ycolcnt[i - 1], r->ycolcnt[i]);
}

}  // namespace

namespace {

// Up to three dense vectors Y is formed by separate solves after the
// factorization and no scatter map is made; from four on V is scattered
// into Y's storage, and the map must put every entry of a single-column
// vector at its own rank in Y's row list of the entry's factor row. With
// one thread the product works in blocks of 64 columns.
TEST(DensePart, SolvePatternAndProductSetUpFollowTheVectorCount)
{
  for (int32_t ndense : {3, 4, 9}) {
    SCOPED_TRACE(ndense);
    Problem p = randomproblem(211 + static_cast<uint64_t>(ndense), 300, 500, 3, ndense, 0, 0, 0);
    Fac s(p);
    s.nosdprows();
    ASSERT_EQ(0, ipfac_setup(s.f, nullptr, nullptr, nullptr, s.W, s.P, s.Q, s.A, s.At, nullptr,
                             nullptr, nullptr));
    const ipfacnextgen2t *r = s.f->ng2;
    ASSERT_NE(nullptr, r);
    const int32_t g = r->nvec, m = p.m;
    ASSERT_EQ(ndense, g);
    EXPECT_EQ(g <= 3 ? 1 : 0, r->separate);
    EXPECT_EQ(g <= 3, r->scatterstart == nullptr);
    if (r->separate == 0) {
      // (rank, value) pairs expected per factor row, and those the map gives.
      std::vector<std::multiset<std::pair<int32_t, double>>> want(m), got(m);
      for (int32_t i = 0; i < g; ++i) {
        int32_t it = r->posmap[r->sum2 + r->vecorder[i]];
        if (r->itemcolcnt[2 * it] != 1) continue;
        int32_t c = r->itemcols[r->itemcolstart[it]];
        for (int64_t e = s.A->begin[c]; e < s.A->end[c]; ++e)
          want[s.f->invperm[s.A->index[e]]].insert({i, s.A->value[e]});
      }
      for (int32_t q = 0; q < m; ++q)
        for (int64_t e = r->scatterstart[q]; e < r->scatterstart[q + 1]; ++e) {
          ASSERT_LT(r->scatterslot[e], r->yrowcnt[q]);
          got[q].insert({r->yrowranks[r->yrowstart[q] + r->scatterslot[e]], r->scatterval[e]});
        }
      for (int32_t q = 0; q < m; ++q) EXPECT_EQ(want[q], got[q]) << q;
    }
    // Every row's ranks ascending; ranks by ascending nnz(L⁻¹v).
    for (int32_t q = 0; q < m; ++q)
      for (int64_t e = r->yrowstart[q] + 1; e < r->yrowstart[q] + r->yrowcnt[q]; ++e)
        EXPECT_LT(r->yrowranks[e - 1], r->yrowranks[e]);
    for (int32_t i = 1; i < g; ++i) EXPECT_LE(r->ycolcnt[i - 1], r->ycolcnt[i]);
    EXPECT_EQ(r->route == 1, r->prodplan != nullptr);
    for (int32_t k = 1; r->route == 0 && k < r->ncolumns; ++k)
      EXPECT_LT(r->columns[k - 1], r->columns[k]);
    ASSERT_EQ((g + 63) / 64, s.f->ng2nblocks);
    for (int32_t k = 0; k < s.f->ng2nblocks; ++k) {
      EXPECT_EQ(std::min(64, g - 64 * k), s.f->ng2blocksize[k]);
      EXPECT_EQ(g - 64 * k, s.f->ng2blockremain[k]);
      EXPECT_EQ(64 * k, s.f->ng2blockstart[k]);
    }
  }
}

}  // namespace
