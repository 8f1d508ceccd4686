// Support bodies of the factorization object: chunked products with one,
// two, three and k right-hand sides, scaled column values and pair images.
#include <cmath>
#include <random>

#include "homo/ipfacsupport.h"
#include "homo_fixture.h"

namespace {

TEST(SupportBodies, ChunkedProductsMatchPlainProducts) {
  Problem p = randomproblem(51, 30, 45, 5, 1, 0, 0, 0);
  Fac s(p);
  const spmatt *At = s.At;  // vectors = rows of A: y = A·x over 30 rows
  std::vector<int32_t> bound = {0, 7, 7, 19, 30};  // chunk 1 is empty
  std::mt19937_64 gen(2);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int32_t k : {1, 2, 3, 5}) {
    SCOPED_TRACE(k);
    std::vector<double> x(static_cast<size_t>(p.n()) * k), y(static_cast<size_t>(p.m) * k),
        want(y.size());
    for (double &v : x) v = u(gen);
    for (double &v : y) v = u(gen);
    // Every body reads x as k separate vectors of stride n.
    for (int32_t r = 0; r < k; ++r)
      for (int32_t i = 0; i < p.m; ++i) {
        double sum = 0;
        for (int64_t e = At->begin[i]; e < At->end[i]; ++e)
          sum += At->value[e] * x[static_cast<size_t>(r) * p.n() + At->index[e]];
        want[static_cast<size_t>(r) * p.m + i] = 0.5 * y[static_cast<size_t>(r) * p.m + i] - 2.0 * sum;
      }
    ipfac_spmvrec rec{s.menv,   bound.data(), At->begin, At->end, At->index, At->value, -2.0,
                      x.data(), 0.5,          y.data(),  k,       p.n(),     p.m,       nullptr};
    cotton_body32 body = k == 1   ? ipfac_spmvbody
                         : k == 2 ? ipfac_spmv2body
                         : k == 3 ? ipfac_spmv3body
                                  : ipfac_spmvkbody;
    cotton_for32(s.cotton, 1, 0, 4, 1, body, &rec);
    for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(want[i], y[i], 1e-12);
  }
}

// Chunks with many entries split their rows into pieces on the parallel
// context: every body gives bit for bit the sums of the whole chunk run on
// one thread, for one to four vectors and for β = 0 and β ≠ 0.
TEST(SupportBodies, LongChunksInPiecesMatchTheWholeChunk)
{
  Problem p = randomproblem(53, 6, 8, 2, 0, 0, 0, 0);
  Fac s(p, 4);
  const int32_t rows = 300001, cols = 5000, k = 4;
  std::mt19937_64 gen(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<int64_t> begin(rows), end(rows);
  std::vector<int32_t> idx;
  std::vector<double> val;
  for (int32_t i = 0; i < rows; ++i) {
    begin[i] = static_cast<int64_t>(idx.size());
    for (int32_t t = 0; t < 1 + i % 3; ++t) {
      idx.push_back(static_cast<int32_t>(gen() % cols));
      val.push_back(u(gen));
    }
    end[i] = static_cast<int64_t>(idx.size());
  }
  std::vector<double> x(static_cast<size_t>(k) * cols), y0(static_cast<size_t>(k) * rows);
  for (double &v : x) v = u(gen);
  for (double &v : y0) v = u(gen);
  const std::vector<int32_t> bound = {0, rows / 3, rows};
  for (int32_t kk = 1; kk <= k; ++kk) {
    for (double beta : {0.0, 0.5}) {
      SCOPED_TRACE(testing::Message() << "k " << kk << " beta " << beta);
      cotton_body32 body = kk == 1   ? ipfac_spmvbody
                           : kk == 2 ? ipfac_spmv2body
                           : kk == 3 ? ipfac_spmv3body
                                     : ipfac_spmvkbody;
      std::vector<double> whole = y0, pieces = y0;
      ipfac_spmvrec one{s.menv,     bound.data(), begin.data(), end.data(), idx.data(),
                        val.data(), -2.0,         x.data(),     beta,       whole.data(),
                        kk,         cols,         rows,         nullptr};
      for (int32_t c = 0; c < 2; ++c) body(c, &one);
      ipfac_spmvrec par = one;
      par.y = pieces.data();
      par.cotton = s.cotton;
      cotton_for32(s.cotton, 1, 0, 2, 1, body, &par);
      EXPECT_EQ(whole, pieces);
    }
  }
}

TEST(SupportBodies, ScaledColumnsAndPairImages) {
  Problem p = randomproblem(52, 20, 12, 4, 0, 0, 3, 0);
  Fac s(p);
  s.patterns();
  // √d_j times the selected columns, at their output starts.
  std::vector<double> d(p.n()), out(static_cast<size_t>(spmat_nnz(s.A)) + 1, -1.0);
  std::vector<int32_t> select(p.n());
  std::vector<int64_t> ostart(p.n());
  for (int32_t j = 0; j < p.n(); ++j) {
    d[j] = 0.25 * (j + 1);
    select[j] = j % 3 != 0;
    ostart[j] = s.A->begin[j];
  }
  ipfac_scalecolrec rec{s.A, d.data(), select.data(), out.data(), ostart.data()};
  // In two ranges: the second starts where the first ends.
  ipfac_scalecolumns(&rec, 0, p.n() / 3);
  ipfac_scalecolumns(&rec, p.n() / 3, p.n());
  for (int32_t j = 0; j < p.n(); ++j)
    for (int64_t e = s.A->begin[j]; e < s.A->end[j]; ++e)
      EXPECT_EQ(select[j] ? std::sqrt(d[j]) * s.A->value[e] : -1.0, out[e]);
  // Pair images on the p patterns (rows as positions of the identity map);
  // a dense A column takes no part.
  std::vector<int32_t> adense = flags(p.n(), {p.P[0][0]}), map(p.m);
  for (int32_t r = 0; r < p.m; ++r) map[r] = r;
  std::vector<double> vals(static_cast<size_t>(s.f->grp2.total) + 1), work(p.m, 0.0);
  ipfac_pairimagevalues(p.np(), s.P, s.A, adense.data(), map.data(), s.f->grp2.colcnt,
                        s.f->grp2.colstart, s.f->grp2.colrows, vals.data(), work.data());
  for (int32_t j = 0; j < p.np(); ++j) {
    std::vector<double> img(p.m, 0.0);
    for (int32_t q = 0; q < s.P->colnnz[j]; ++q) {
      int32_t c = s.P->rowidx[s.P->colstart[j] + q];
      if (adense[c]) continue;
      for (int64_t e = s.A->begin[c]; e < s.A->end[c]; ++e)
        img[s.A->index[e]] += s.P->values[s.P->colstart[j] + q] * s.A->value[e];
    }
    for (int32_t t = 0; t < s.f->grp2.colcnt[j]; ++t)
      EXPECT_DOUBLE_EQ(img[s.f->grp2.colrows[s.f->grp2.colstart[j] + t]],
                       vals[s.f->grp2.colstart[j] + t]);
  }
  for (double w : work) EXPECT_EQ(0.0, w);
}

}  // namespace
