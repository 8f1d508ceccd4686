// Parallel dense kernels against their serial counterparts: products, rank-k
// updates of squares and trapezoids, the blocked Cholesky factorization,
// triangular solves and products, long-vector updates and dot products, and
// the row-split matrix-vector product, and the halving that runs the pieces
// of a small operation on the calling thread. Same budget, same bits.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

#include "math_fixture.h"

namespace {

const int32_t kBudgets[] = {1, 2, 3, 8, 0};

}  // namespace

TEST(ParallelKernels, MatrixProductMatchesSerial)
{
  MathEnv m;
  Cotton cotton(8);
  struct Shape {
    int32_t m, n, k;
  };
  // The shapes stress different dimensions: 12x10 with k = 400 has a small result and a long inner
  // dimension, 9x300 a flat result, and 203x177 with k = 65 has odd sizes that don't halve evenly.
  for (Shape s : {Shape{100, 50, 40}, Shape{12, 10, 400}, Shape{203, 177, 65}, Shape{9, 300, 64}})
    for (int32_t layout : {MATHENV_COLMAJOR, MATHENV_ROWMAJOR})
      for (int32_t ta : {MATHENV_NOTRANS, MATHENV_TRANS})
        for (int32_t tb : {MATHENV_NOTRANS, MATHENV_TRANS})
          for (int32_t budget : kBudgets) {
            SCOPED_TRACE(testing::Message() << s.m << "x" << s.n << "x" << s.k << " " << layout
                                            << " " << ta << tb << " b=" << budget);
            // op(A) is m x k and op(B) is k x n, so a transposed operand is stored with its sides
            // swapped. For 12x10 with k = 400, a transposed A is stored as 400x12.
            const int32_t ar = ta == MATHENV_TRANS ? s.k : s.m, ac = ta == MATHENV_TRANS ? s.m : s.k;
            const int32_t br = tb == MATHENV_TRANS ? s.n : s.k, bc = tb == MATHENV_TRANS ? s.k : s.n;
            // The leading dimension is the column length in column-major order and the row length
            // in row-major order. The paddings 1, 2 and 3 differ so that a kernel that mixed up
            // lda, ldb and ldc, or assumed packed storage, would give wrong results.
            const int32_t lda = (layout == MATHENV_COLMAJOR ? ar : ac) + 1;
            const int32_t ldb = (layout == MATHENV_COLMAJOR ? br : bc) + 2;
            const int32_t ldc = (layout == MATHENV_COLMAJOR ? s.m : s.n) + 3;
            const size_t asz = static_cast<size_t>(lda) * (layout == MATHENV_COLMAJOR ? ac : ar);
            const size_t bsz = static_cast<size_t>(ldb) * (layout == MATHENV_COLMAJOR ? bc : br);
            const size_t csz = static_cast<size_t>(ldc) * (layout == MATHENV_COLMAJOR ? s.n : s.m);
            std::vector<double> A = random_vector(asz, 1), B = random_vector(bsz, 2);
            // Both runs must start from the same C, because beta = 0.5 reads the old contents.
            std::vector<double> C = random_vector(csz, 3), want = C;
            int32_t status = 0;
            m.k().gemm(m.menv(), layout, ta, tb, s.m, s.n, s.k, 1.5, A.data(), lda, B.data(), ldb,
                       0.5, want.data(), ldc, &status);
            m.k().pgemm(m.menv(), cotton.get(), budget, layout, ta, tb, s.m, s.n, s.k, 1.5,
                        A.data(), lda, B.data(), ldb, 0.5, C.data(), ldc, &status);
            EXPECT_EQ(status, 0);
            // The comparison covers the whole buffer, padding included, so a stray write between
            // columns or rows shows up too. It allows a tolerance because splitting the work may
            // round sums differently.
            EXPECT_LT(maxdiff(C, want), 1e-13);
          }
}

TEST(ParallelKernels, RankUpdatesMatchSerial)
{
  MathEnv m;
  Cotton cotton(8);
  for (int32_t n : {20, 100, 257})
    for (int32_t layout : {MATHENV_COLMAJOR, MATHENV_ROWMAJOR})
      for (int32_t trans : {MATHENV_NOTRANS, MATHENV_TRANS})
        for (int32_t budget : kBudgets) {
          SCOPED_TRACE(testing::Message() << n << " " << layout << " " << trans << " b=" << budget);
          const int32_t k = 37;
          // A is n x k, or k x n when transposed. With n = 100, transposed and column-major, it is
          // 37x100 with lda 38.
          const int32_t ar = trans == MATHENV_TRANS ? k : n, ac = trans == MATHENV_TRANS ? n : k;
          const int32_t lda = (layout == MATHENV_COLMAJOR ? ar : ac) + 1, ldc = n + 2;
          std::vector<double> A =
              random_vector(static_cast<size_t>(lda) * (layout == MATHENV_COLMAJOR ? ac : ar), 4);
          // The whole square is filled with random numbers, not just the lower triangle, so an
          // update that spills into the upper triangle differs from the serial result.
          std::vector<double> C = random_vector(static_cast<size_t>(ldc) * n, 5), want = C;
          int32_t status = 0;
          m.k().syrk(m.menv(), layout, MATHENV_LOWER, trans, n, k, -1.0, A.data(), lda, 2.0,
                     want.data(), ldc, &status);
          m.k().psyrk(m.menv(), cotton.get(), budget, layout, MATHENV_LOWER, trans, n, k, -1.0,
                      A.data(), lda, 2.0, C.data(), ldc, &status);
          EXPECT_EQ(status, 0);
          EXPECT_LT(maxdiff(C, want), 1e-13);
        }
}

TEST(ParallelKernels, TrapezoidUpdateMatchesSerial)
{
  MathEnv m;
  Cotton cotton(8);
  struct Shape {
    int32_t n, k, l;
  };
  // C has n rows and l columns. The case l = n = 200 is the full square, and l = 0 has no columns
  // to update.
  for (Shape s : {Shape{64, 4, 30}, Shape{300, 40, 120}, Shape{200, 3, 200}, Shape{150, 20, 0}})
    for (int32_t layout : {MATHENV_COLMAJOR, MATHENV_ROWMAJOR})
      for (int32_t budget : kBudgets) {
        SCOPED_TRACE(testing::Message() << s.n << " " << s.k << " " << s.l << " " << layout
                                        << " b=" << budget);
        const int32_t lda = (layout == MATHENV_COLMAJOR ? s.n : s.k) + 1;
        // With l = 0 the row length would be 0; taking at least 1 keeps the leading dimension
        // positive and the buffer non-empty.
        const int32_t ldc = (layout == MATHENV_COLMAJOR ? s.n : std::max(s.l, 1)) + 1;
        std::vector<double> A = random_vector(
            static_cast<size_t>(lda) * (layout == MATHENV_COLMAJOR ? s.k : s.n), 6);
        std::vector<double> C = random_vector(
            static_cast<size_t>(ldc) * (layout == MATHENV_COLMAJOR ? std::max(s.l, 1) : s.n), 7);
        std::vector<double> want = C;
        int32_t status = 0;
        m.k().syrktrap(m.menv(), layout, MATHENV_LOWER, MATHENV_NOTRANS, s.n, s.k, s.l, 0.5,
                       A.data(), lda, 1.0, want.data(), ldc, &status);
        m.k().psyrktrap(m.menv(), cotton.get(), budget, layout, MATHENV_LOWER, MATHENV_NOTRANS,
                        s.n, s.k, s.l, 0.5, A.data(), lda, 1.0, C.data(), ldc, &status);
        EXPECT_EQ(status, 0);
        EXPECT_LT(maxdiff(C, want), 1e-13);
      }
}

TEST(ParallelKernels, CholeskyMatchesSerialAndStopsAtTheFailedBlock)
{
  MathEnv m;
  Cotton cotton(8);
  for (int32_t n : {40, 100, 333})
    for (int32_t budget : kBudgets) {
      SCOPED_TRACE(testing::Message() << n << " b=" << budget);
      const int32_t lda = n + 5;
      std::vector<double> S = random_spd(n, 8), A(static_cast<size_t>(lda) * n, 0.0);
      // S is packed with leading dimension n, while A has five extra zero rows below each column,
      // so the factorization must step by lda.
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i) A[i + j * lda] = S[i + j * n];
      std::vector<double> want = A;
      int32_t status = 0;
      m.k().potrf(m.menv(), MATHENV_LOWER, n, want.data(), lda, &status);
      m.k().ppotrf(m.menv(), cotton.get(), budget, MATHENV_LOWER, n, A.data(), lda, &status);
      EXPECT_EQ(status, 0);
      EXPECT_LT(maxdiff(A, want), 1e-12);
    }
  // Leading 16x16 block not positive definite: status 3, the rest untouched.
  const int32_t n = 40;
  std::vector<double> A = random_spd(n, 9);
  // Diagonal entry (5, 5) becomes negative, so its pivot can't be positive and the factorization
  // fails inside the first block.
  A[5 + 5 * n] = -1e6;
  std::vector<double> before = A;
  int32_t status = 0;
  m.k().ppotrf(m.menv(), cotton.get(), 4, MATHENV_LOWER, n, A.data(), n, &status);
  EXPECT_EQ(status, MATHENV_ERR_NOTPOSDEF);
  // Rows 0 to 15 are left out because the failed factorization may have overwritten part of them.
  // From row 16 on, exact equality in each column shows that neither the solve below the block nor
  // the update behind it ran.
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 16; i < n; ++i) EXPECT_EQ(A[i + j * n], before[i + j * n]) << i << "," << j;
}

TEST(ParallelKernels, TriangularSolvesAndProducts)
{
  MathEnv m;
  Cotton cotton(8);
  const int32_t n = 150, rows = 300;
  std::vector<double> L = random_spd(n, 10);
  int32_t status = 0;
  m.k().potrf(m.menv(), MATHENV_LOWER, n, L.data(), n, &status);
  for (int32_t budget : kBudgets) {
    // Column-major, right side: rows of B are split.
    std::vector<double> B = random_vector(static_cast<size_t>(rows) * n, 11), want = B;
    // Solves X Lᵀ = B for a 300x150 X. The serial result is the reference for the parallel solve
    // below.
    m.k().trsm(m.menv(), MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER, MATHENV_TRANS,
               MATHENV_NONUNIT, rows, n, 1.0, L.data(), n, want.data(), rows, &status);
    std::vector<double> got = B;
    m.k().ptrsm(m.menv(), cotton.get(), budget, MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER,
                MATHENV_TRANS, MATHENV_NONUNIT, rows, n, 1.0, L.data(), n, got.data(), rows,
                &status);
    EXPECT_LT(maxdiff(got, want), 1e-13) << budget;
    // Multiplying the solution by Lᵀ on the same side must give B back. The tolerance is wider
    // here, since the errors of the solve and of the product add up.
    m.k().ptrmm(m.menv(), cotton.get(), budget, MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER,
                MATHENV_TRANS, MATHENV_NONUNIT, rows, n, 1.0, L.data(), n, got.data(), rows,
                &status);
    EXPECT_LT(maxdiff(got, B), 1e-12) << budget;

    // Column-major, left side: columns of B are split.
    std::vector<double> C = random_vector(static_cast<size_t>(n) * rows, 12), cw = C;
    // The unit-diagonal flag makes the solve take the diagonal of L as ones and ignore the stored
    // values; alpha = 2 scales the right-hand side first.
    m.k().trsm(m.menv(), MATHENV_COLMAJOR, MATHENV_LEFT, MATHENV_LOWER, MATHENV_NOTRANS,
               MATHENV_UNIT, n, rows, 2.0, L.data(), n, cw.data(), n, &status);
    m.k().ptrsm(m.menv(), cotton.get(), budget, MATHENV_COLMAJOR, MATHENV_LEFT, MATHENV_LOWER,
                MATHENV_NOTRANS, MATHENV_UNIT, n, rows, 2.0, L.data(), n, C.data(), n, &status);
    EXPECT_LT(maxdiff(C, cw), 1e-13) << budget;
    EXPECT_EQ(status, 0);
  }
  // Row-major problems restated on the transposed view (budget above 1); the
  // row-major lower triangle holds the factor.
  std::vector<double> Lrm(L.size());
  // Entry (i, j) moves from i + j * n to i * n + j, so the factor stays lower triangular and isn't
  // transposed by the change of layout.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) Lrm[static_cast<size_t>(i) * n + j] = L[i + j * n];
  for (int32_t side : {MATHENV_RIGHT, MATHENV_LEFT}) {
    const int32_t trans = side == MATHENV_RIGHT ? MATHENV_TRANS : MATHENV_NOTRANS;
    // The triangle is 150x150 on both sides, so B is 300x150 for the right side and 150x300 for
    // the left. Being row-major, B has its column count bn as leading dimension.
    const int32_t bm = side == MATHENV_RIGHT ? rows : n, bn = side == MATHENV_RIGHT ? n : rows;
    std::vector<double> B = random_vector(static_cast<size_t>(bm) * bn, 13), want = B;
    m.k().trsm(m.menv(), MATHENV_ROWMAJOR, side, MATHENV_LOWER, trans, MATHENV_NONUNIT, bm, bn,
               1.0, Lrm.data(), n, want.data(), bn, &status);
    m.k().ptrsm(m.menv(), cotton.get(), 4, MATHENV_ROWMAJOR, side, MATHENV_LOWER, trans,
                MATHENV_NONUNIT, bm, bn, 1.0, Lrm.data(), n, B.data(), bn, &status);
    EXPECT_LT(maxdiff(B, want), 1e-13) << side;
  }
}

TEST(ParallelKernels, LongVectors)
{
  MathEnv m;
  Cotton cotton(8);
  const int64_t n = 3000000;
  // x holds 2n entries so that stride 2 still finds n of them.
  std::vector<double> x = random_vector(2 * n, 14), y = random_vector(n, 15);
  // Budget 2: the sum of two serial halves, exactly.
  double h1 = 0.0, h2 = 0.0;
  // Floating-point sums depend on their grouping, so the reference adds up each half on its own
  // and then the two halves. One loop over the full range could differ in the last bits.
  for (int64_t i = 0; i < n / 2; ++i) h1 += x[i] * y[i];
  for (int64_t i = n / 2; i < n; ++i) h2 += x[i] * y[i];
  EXPECT_EQ(m.k().pdot(m.menv(), cotton.get(), 2, n, x.data(), 1, y.data(), 1), h1 + h2);
  // Stride 2: the second half starts at x[3,000,000].
  double s1 = 0.0, s2 = 0.0;
  for (int64_t i = 0; i < n / 2; ++i) s1 += x[2 * i] * y[i];
  for (int64_t i = n / 2; i < n; ++i) s2 += x[2 * i] * y[i];
  EXPECT_EQ(m.k().pdot(m.menv(), cotton.get(), 2, n, x.data(), 2, y.data(), 1), s1 + s2);
  const double d8 = m.k().pdot(m.menv(), cotton.get(), 8, n, x.data(), 1, y.data(), 1);
  // The same budget must repeat the same bits whatever the thread timing. Against the two halves
  // just closeness is required, as budget 8 may group the sum differently.
  EXPECT_EQ(m.k().pdot(m.menv(), cotton.get(), 8, n, x.data(), 1, y.data(), 1), d8);
  EXPECT_NEAR(d8, h1 + h2, 1e-9);

  // Each y[i] gets a single update that depends on no other element, so splitting the range
  // doesn't change the rounding and the results are compared exactly. An alpha of 0 must leave y
  // as it was.
  for (double alpha : {1.0, -1.0, 0.25, 0.0}) {
    std::vector<double> want = y, got = y;
    for (int64_t i = 0; i < n; ++i) want[i] += alpha * x[2 * i];
    m.k().paxpy(m.menv(), cotton.get(), 0, n, alpha, x.data(), 2, got.data(), 1);
    EXPECT_EQ(got, want) << alpha;
    // Starts again from y, as the strided call has already changed got; want is likewise rebuilt
    // from y below.
    got = y;
    m.k().paxpy(m.menv(), cotton.get(), 8, n, alpha, x.data(), 1, got.data(), 1);
    for (int64_t i = 0; i < n; ++i) want[i] = y[i] + alpha * x[i];
    EXPECT_EQ(got, want) << alpha;
  }
}

TEST(ParallelKernels, RowSplitMatrixVectorProduct)
{
  MathEnv m;
  Cotton cotton(8);
  for (int32_t rows : {100, 16, 1000})
    for (int32_t cols : {200, 1000})
      for (int32_t threads : {1, 2, 8}) {
        // Each row carries one padding entry, so the product must step by cols + 1 and not by
        // cols.
        std::vector<double> A = random_vector(static_cast<size_t>(rows) * (cols + 1), 16);
        std::vector<double> x = random_vector(cols, 17), y = random_vector(rows, 18), want = y;
        // want was copied from y before this call, since beta = -0.5 makes both products read the
        // old y.
        m.k().gemv(m.menv(), MATHENV_ROWMAJOR, MATHENV_NOTRANS, rows, cols, 1.5, A.data(),
                   cols + 1, x.data(), 1, -0.5, want.data(), 1);
        int32_t status = 0;
        m.k().pgemv(m.menv(), cotton.get(), threads, MATHENV_ROWMAJOR, MATHENV_NOTRANS, rows, cols,
                    1.5, A.data(), cols + 1, x.data(), 1, -0.5, y.data(), 1, &status);
        EXPECT_LT(maxdiff(y, want), 1e-13) << rows << " " << cols << " " << threads;
      }
}

// The halving on the calling thread visits the pieces, with their depths,
// that the context's parallel halving runs, so a small operation keeps the
// pieces of a large one.
TEST(ParallelKernels, SerialHalvingRunsTheParallelPieces)
{
  using Piece = std::tuple<int32_t, int32_t, int32_t>;  // first, last, depth
  // The callback may run on several threads at once during the parallel halving, so the list is
  // guarded by a mutex.
  struct Pieces {
    std::mutex guard;
    std::vector<Piece> seen;
  };
  // The lambda captures nothing and gets its list through user. It stores first ahead of depth,
  // unlike the argument order, so that sorting the tuples orders the pieces by position.
  auto record = [](int32_t depth, int32_t first, int32_t last, void *user) {
    Pieces *p = static_cast<Pieces *>(user);
    std::lock_guard<std::mutex> lock(p->guard);
    p->seen.emplace_back(first, last, depth);
  };
  struct Range {
    int32_t first, last, grain, depth;
  };
  // The ranges include one just below and one exactly at twice the grain (127 and 128 for 64),
  // negative starts, an empty range, and depths of 0 and -1.
  const Range ranges[] = {{0, 1000, 64, 4}, {5, 133, 1, 3},   {0, 127, 64, 5},  {0, 128, 64, 5},
                          {-7, 9, 1, 0},    {-40, 41, 2, 30}, {100, 100, 1, 3}, {3, 2000, 64, -1}};
  for (int32_t threads : {1, 8}) {
    Cotton cotton(threads);
    for (const Range &r : ranges) {
      SCOPED_TRACE(testing::Message() << threads << " threads [" << r.first << ", " << r.last
                                      << ") grain " << r.grain << " depth " << r.depth);
      Pieces serial, parallel;
      // The second argument chooses the mode: 0 halves on the calling thread, 1 in parallel. Both
      // calls share the context and the remaining arguments, so their pieces can be compared.
      ASSERT_EQ(mathenv_halve(cotton.get(), 0, r.depth, r.first, r.last, r.grain, record, &serial),
                COTTON_OK);
      ASSERT_EQ(
          mathenv_halve(cotton.get(), 1, r.depth, r.first, r.last, r.grain, record, &parallel),
          COTTON_OK);
      // Parallel pieces arrive in an order that depends on scheduling, so they are sorted before
      // the comparison. Reading the list without the lock relies on the halving having finished
      // its pieces when it returns.
      std::sort(parallel.seen.begin(), parallel.seen.end());
      EXPECT_EQ(serial.seen, parallel.seen);
      // The serial list is not sorted first: the calling thread must visit the pieces from left to
      // right by itself.
      EXPECT_TRUE(std::is_sorted(serial.seen.begin(), serial.seen.end()));
    }
  }
}
