// Sparse matrix kernels: products in both storage orders against a dense
// reference, the parallel product's partition and results, transposition and
// column selection.
#include <cmath>
#include <limits>

#include "math_fixture.h"

namespace {

// A random sparse m x n matrix in vector form (rows for layout 8, columns
// otherwise), with gaps between the vectors, and its dense column-major copy.
struct SparseMatrix {
  int32_t m, n, layout;
  // Vector v has len[v] entries, at positions start[v] to start[v] + len[v] - 1 of idx and val. An
  // idx value is a column when the vectors are rows and a row when they are columns.
  std::vector<int32_t> len, idx;
  std::vector<int64_t> start;
  // Entry (r, c) of dense sits at r + c*m whatever the layout, so one reference serves both
  // storage orders.
  std::vector<double> val, dense;

  SparseMatrix(int32_t m_, int32_t n_, int32_t layout_, double density, uint64_t seed)
      : m(m_), n(n_), layout(layout_), dense(static_cast<size_t>(m_) * n_, 0.0)
  {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0), p(0.0, 1.0);
    const int32_t vectors = layout == MATHENV_ROWMAJOR ? m : n;
    const int32_t other = layout == MATHENV_ROWMAJOR ? n : m;
    for (int32_t v = 0; v < vectors; ++v) {
      // The filler puts start[0] at 1 and leaves a hole before each vector, so a kernel that took
      // start[v] + len[v] for the next start would pick up index -1.
      idx.push_back(-1);  // storage between vectors is not read
      val.push_back(0.0);
      start.push_back(static_cast<int64_t>(idx.size()));
      int32_t count = 0;
      for (int32_t j = other - 1; j >= 0; --j) {  // any order within a vector
        if (p(gen) >= density) continue;
        double x = u(gen);
        idx.push_back(j);
        val.push_back(x);
        ++count;
        const int32_t r = layout == MATHENV_ROWMAJOR ? v : j;
        const int32_t c = layout == MATHENV_ROWMAJOR ? j : v;
        dense[r + static_cast<size_t>(c) * m] = x;
      }
      len.push_back(count);
    }
  }

  // y := beta*y + alpha*op(A)*x from the dense copy.
  std::vector<double> product(int32_t trans, double alpha, const std::vector<double> &x,
                              double beta, const std::vector<double> &y) const
  {
    std::vector<double> out = y;
    // The transposed product swaps the dimensions: x needs one entry per column of op(A) and y one
    // per row.
    const int32_t rows = trans == MATHENV_TRANS ? n : m;
    const int32_t cols = trans == MATHENV_TRANS ? m : n;
    for (int32_t i = 0; i < rows; ++i) {
      double s = 0.0;
      for (int32_t j = 0; j < cols; ++j)
        s += (trans == MATHENV_TRANS ? dense[j + static_cast<size_t>(i) * m]
                                     : dense[i + static_cast<size_t>(j) * m]) *
             x[j];
      out[i] = beta * y[i] + alpha * s;
    }
    return out;
  }
};

}  // namespace

TEST(SparseKernels, ProductMatchesDenseInAllFourForms)
{
  MathEnv m;
  for (int32_t layout : {MATHENV_ROWMAJOR, MATHENV_COLMAJOR})
    for (int32_t trans : {MATHENV_NOTRANS, MATHENV_TRANS})
      for (double beta : {0.0, 1.0, -1.0, 0.5}) {
        SCOPED_TRACE(testing::Message() << layout << " " << trans << " " << beta);
        // With 23 rows and 17 columns, exchanging m and n changes the shape of the problem, which
        // a square matrix would hide.
        SparseMatrix A(23, 17, layout, 0.3, 11);
        const int32_t in = trans == MATHENV_TRANS ? A.m : A.n;
        const int32_t out = trans == MATHENV_TRANS ? A.n : A.m;
        std::vector<double> x = random_vector(in, 3), y = random_vector(out, 4);
        // The reference has to be computed first, because spmv overwrites y.
        std::vector<double> want = A.product(trans, 1.25, x, beta, y);
        m.k().spmv(m.menv(), layout, trans, A.m, A.n, 1.25, A.len.data(), A.start.data(),
                   A.idx.data(), A.val.data(), x.data(), beta, y.data());
        // The stored vectors run from high index to low while the reference sums from low to high,
        // so rounding may differ and exact equality can't be asked.
        EXPECT_LT(maxdiff(y, want), 1e-14);
      }
}

TEST(SparseKernels, ProductScalingEdgeCases)
{
  MathEnv m;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Column-wise storage without columns: y := beta*y only.
  std::vector<double> y = {1.0, 2.0};
  // With zero columns there is no entry to describe, so the matrix arrays and x are all null; only
  // the scaling by -1 remains.
  m.k().spmv(m.menv(), MATHENV_COLMAJOR, MATHENV_NOTRANS, 2, 0, 1.0, nullptr, nullptr, nullptr,
             nullptr, nullptr, -1.0, y.data());
  EXPECT_EQ(y, (std::vector<double>{-1.0, -2.0}));
  y = {nan, nan};
  // beta = 0 has to store zeros rather than multiply, since 0*NaN is NaN.
  m.k().spmv(m.menv(), MATHENV_COLMAJOR, MATHENV_NOTRANS, 2, 0, 1.0, nullptr, nullptr, nullptr,
             nullptr, nullptr, 0.0, y.data());
  EXPECT_EQ(y, (std::vector<double>{0.0, 0.0}));
  // Dot form with beta = 0 does not read y.
  const int32_t len[] = {2}, idx[] = {0, 1};
  const int64_t start[] = {0};
  const double val[] = {2.0, 3.0}, x[] = {1.0, 1.0};
  double out = nan;
  // The expected value is 2*(2*1 + 3*1) = 10, exact in doubles. Adding 0*out would turn it into
  // NaN.
  m.k().spmv(m.menv(), MATHENV_ROWMAJOR, MATHENV_NOTRANS, 1, 2, 2.0, len, start, idx, val, x, 0.0,
             &out);
  EXPECT_EQ(out, 10.0);
}

TEST(SparseKernels, PartitionOfTheParallelProduct)
{
  MathEnv m;
  struct Case {
    int32_t parts, rows, perrow, n;
    std::vector<int32_t> bounds;
  };
  // The target is the number of entries per part. Case one has 300*10,000 = 3,000,000 entries, so
  // 100 rows fill a part and only three of the four allowed parts arise. Case two has 1,999,900.
  // Case three has 4,000,000 over two parts, a target of 2,000,000 or 4 rows. Case four has
  // 1,000,000, less than its single target of 4,000,000.
  const Case cases[] = {
      {4, 300, 10000, 10, {0, 100, 200, 300}},  // target 1,000,000, three parts
      {4, 100, 19999, 10, {0, 100}},            // fewer than 2,000,000 entries: one part
      {2, 8, 500000, 10, {0, 4, 8}},            // target above the minimum
      {8, 10, 100000, 500000, {0, 10}},         // target 8n = 4,000,000
  };
  for (const Case &c : cases) {
    std::vector<int32_t> len(c.rows, c.perrow);
    // The rows exist only as lengths: the starts are all 0 and the index array is null, so the
    // bounds must follow from the lengths and dimensions alone.
    std::vector<int64_t> start(c.rows, 0);
    mathenv_spblas *h = nullptr;
    ASSERT_EQ(m.k().productplan(m.menv(), nullptr, c.parts, MATHENV_ROWMAJOR, c.rows, c.n,
                                len.data(), start.data(), nullptr, &h),
              0);
    ASSERT_NE(h, nullptr);
    // bounds has one entry more than there are parts; part k covers rows bounds[k] up to but not
    // including bounds[k + 1].
    EXPECT_EQ(h->numparts + 1, static_cast<int64_t>(c.bounds.size()));
    EXPECT_EQ(std::vector<int32_t>(h->bounds, h->bounds + h->numparts + 1), c.bounds);
    m.k().spblasfree(m.menv(), &h);
    EXPECT_EQ(h, nullptr);
  }
  // Column-wise storage gets no partition.
  const int32_t len[] = {1};
  const int64_t start[] = {0};
  mathenv_spblas *h = nullptr;
  ASSERT_EQ(
      m.k().productplan(m.menv(), nullptr, 4, MATHENV_COLMAJOR, 1, 1, len, start, nullptr, &h), 0);
  EXPECT_EQ(h->bounds, nullptr);
  m.k().spblasfree(m.menv(), &h);
  // The first call has already set h to null, so this one checks that freeing a null handle is
  // harmless.
  m.k().spblasfree(m.menv(), &h);
}

TEST(SparseKernels, ParallelProductMatchesSerial)
{
  MathEnv m;
  Cotton cotton(4);
  // 3,000 rows of 1,000 entries: three parts of a million entries.
  const int32_t rows = 3000, n = 1000;
  std::vector<int32_t> len(rows, 1000), idx(static_cast<size_t>(rows) * 1000);
  std::vector<int64_t> start(rows);
  for (int32_t r = 0; r < rows; ++r) {
    start[r] = static_cast<int64_t>(r) * 1000;
    // 13 has no common factor with 1000, so as k runs through 0 to 999 each row meets every column
    // exactly once, in scattered order and with no duplicates.
    for (int32_t k = 0; k < 1000; ++k) idx[start[r] + k] = (r * 7 + k * 13) % n;
  }
  std::vector<double> val = random_vector(idx.size(), 8);
  mathenv_spblas *h = nullptr;
  ASSERT_EQ(m.k().productplan(m.menv(), cotton.get(), 4, MATHENV_ROWMAJOR, rows, n, len.data(),
                              start.data(), idx.data(), &h),
            0);
  // An even split over four parts would be 750,000 entries, below the 1,000,000 target, hence
  // three parts.
  EXPECT_EQ(h->numparts, 3);
  for (int32_t trans : {MATHENV_NOTRANS, MATHENV_TRANS}) {
    const int32_t in = trans == MATHENV_TRANS ? rows : n, out = trans == MATHENV_TRANS ? n : rows;
    // want starts as a copy of y because both products update their output in place and beta is
    // not zero.
    std::vector<double> x = random_vector(in, 9), y = random_vector(out, 10), want = y;
    m.k().spmv(m.menv(), MATHENV_ROWMAJOR, trans, rows, n, 0.5, len.data(), start.data(),
               idx.data(), val.data(), x.data(), -2.0, want.data());
    ASSERT_EQ(m.k().pspmv(m.menv(), cotton.get(), h, trans, 0.5, val.data(), x.data(), -2.0,
                          y.data()),
              0);
    // In the transposed product rows of different parts add to the same output entries, so the
    // sums may be grouped differently and only closeness is required. Without the transpose each
    // output entry belongs to one row, and so to one part.
    EXPECT_LT(maxdiff(y, want), 1e-12) << trans;
    if (trans == MATHENV_NOTRANS) {
      EXPECT_EQ(y, want);  // same sums in the same order
    }
  }
  m.k().spblasfree(m.menv(), &h);
}

TEST(SparseKernels, TransposeListsEntriesBySourceIndex)
{
  MathEnv m;
  const int32_t len[] = {2, 2}, idx[] = {0, 2, 1, 2};
  const int64_t start[] = {0, 2};
  const double val[] = {1.0, 2.0, 3.0, 4.0};
  int32_t counts[3], tidx[4];
  int64_t tstart[3];
  double tval[4];
  // The sizes are the index range, 3, which becomes the number of output vectors, and the 2 input
  // vectors. Index 2 occurs in both inputs, with values 2 and 4, so output vector 2 has count 2,
  // start 2, indices {0, 1} and values {2, 4}.
  m.k().sptranspose(m.menv(), 3, 2, len, start, idx, val, counts, tstart, tidx, tval);
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 3), (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(std::vector<int64_t>(tstart, tstart + 3), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(std::vector<int32_t>(tidx, tidx + 4), (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(std::vector<double>(tval, tval + 4), (std::vector<double>{1.0, 3.0, 2.0, 4.0}));

  // Transposing twice restores a random matrix (rows sorted by column).
  SparseMatrix A(30, 20, MATHENV_ROWMAJOR, 0.25, 12);
  // The arrays are sized by A.idx, which includes the filler, so they have more room than the
  // entries need.
  std::vector<int32_t> c(20), ti(A.idx.size()), c2(30), ti2(A.idx.size());
  std::vector<int64_t> ts(20), ts2(30);
  std::vector<double> tv(A.idx.size()), tv2(A.idx.size());
  m.k().sptranspose(m.menv(), 20, 30, A.len.data(), A.start.data(), A.idx.data(), A.val.data(),
                    c.data(), ts.data(), ti.data(), tv.data());
  m.k().sptranspose(m.menv(), 30, 20, c.data(), ts.data(), ti.data(), tv.data(), c2.data(),
                    ts2.data(), ti2.data(), tv2.data());
  EXPECT_EQ(c2, A.len);
  for (int32_t r = 0; r < 30; ++r)
    for (int32_t k = 0; k < c2[r]; ++k)
      EXPECT_EQ(tv2[ts2[r] + k], A.dense[r + static_cast<size_t>(ti2[ts2[r] + k]) * 30]);
}

TEST(SparseKernels, ColumnSelection)
{
  MathEnv m;
  // Column-major 3 x 3 A; columns 2 and 0 into B with ldb 4.
  const double A[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const int32_t idx[] = {2, 0};
  std::vector<double> B(8, -1.0);
  // B holds column {7, 8, 9}, then {1, 2, 3}. With ldb 4 the fourth place of each column is
  // padding and must keep its -1.
  m.k().gthrcols(m.menv(), 3, 3, 0, 2, idx, MATHENV_NOTRANS, A, 3, B.data(), 4);
  EXPECT_EQ(B, (std::vector<double>{7, 8, 9, -1, 1, 2, 3, -1}));
  // Row-major: the same selection on rows of a row-major A.
  std::vector<double> R(6, -1.0);
  // Each row of A gives its entries 2 and 0: {1, 2, 3} becomes {3, 1}.
  m.k().gthrcols(m.menv(), 3, 3, 1, 2, idx, MATHENV_NOTRANS, A, 3, R.data(), 2);
  EXPECT_EQ(R, (std::vector<double>{3, 1, 6, 4, 9, 7}));
}
