// Dense matrix kernels and the serial dense kernels against plain loops over
// both layouts, transposes and padded leading dimensions; status codes of the
// Cholesky factorization and of BLAS argument errors.
#include <cmath>
#include <limits>

#include "cpub/fatal_expect.h"
#include "math_fixture.h"

namespace {

const int32_t kLayouts[] = {MATHENV_COLMAJOR, MATHENV_ROWMAJOR};
const int32_t kTrans[] = {MATHENV_NOTRANS, MATHENV_TRANS};

// Storage for an r x c matrix of the layout with ld = natural + pad.
int32_t ld_of(int32_t layout, int32_t r, int32_t c, int32_t pad)
{
  // The leading dimension is the distance between columns in column-major storage and between rows
  // in row-major, so it must cover r or c respectively. A 5 x 3 matrix with pad 3 gets 8
  // column-major and 6 row-major.
  return (layout == MATHENV_COLMAJOR ? r : c) + pad;
}

// Counts whole stored vectors, padding included, plus one spare element: 5 x 3 column-major with
// ld 8 gives 3 * 8 + 1 = 25. Tests that compare entire vectors therefore also notice a changed
// value in the padding or just past the last vector. The cast makes the product a size_t
// computation.
size_t size_of(int32_t layout, int32_t r, int32_t c, int32_t ld)
{
  return static_cast<size_t>(layout == MATHENV_COLMAJOR ? c : r) * ld + 1;
}

}  // namespace

TEST(DenseKernels, AddAndCopyWithTransposes)
{
  MathEnv m;
  for (int32_t layout : kLayouts)
    for (int32_t trans : kTrans)
      for (int32_t pad : {0, 3})
        for (double alpha : {0.0, 1.0, -1.0, 0.7}) {
          SCOPED_TRACE(testing::Message() << layout << " " << trans << " " << pad << " " << alpha);
          const int32_t rows = 5, cols = 3;
          // B has the shape of op(A), not of A: with a transpose the 5 x 3 A gives a 3 x 5 B. ldb
          // and the size of B must be derived from br and bc, while the kernels receive the stored
          // shape of A.
          const int32_t br = trans == MATHENV_TRANS ? cols : rows;
          const int32_t bc = trans == MATHENV_TRANS ? rows : cols;
          const int32_t lda = ld_of(layout, rows, cols, pad), ldb = ld_of(layout, br, bc, pad);
          std::vector<double> A = random_vector(size_of(layout, rows, cols, lda), 1);
          std::vector<double> B = random_vector(size_of(layout, br, bc, ldb), 2);
          // Both expectations start as full copies of B, so padding and the spare element keep
          // their random values and the whole-vector comparisons below fail if a kernel alters
          // them.
          std::vector<double> add = B, copy = B;
          for (int32_t i = 0; i < br; ++i)
            for (int32_t j = 0; j < bc; ++j) {
              const double a = op_entry(layout, trans, A.data(), lda, i, j);
              double &b = add[at(layout, i, j, ldb)];
              if (alpha != 0.0) b = alpha * a + b;
              copy[at(layout, i, j, ldb)] = a;
            }
          std::vector<double> got = B;
          m.k().geadd(m.menv(), layout, trans, rows, cols, alpha, A.data(), lda, got.data(), ldb);
          // The sum may round differently when the kernel fuses the multiply and add, hence a
          // tolerance here; the copy involves no arithmetic and must match exactly.
          EXPECT_LT(maxdiff(got, add), 1e-15);
          got = B;
          m.k().gecopy(m.menv(), layout, trans, rows, cols, A.data(), lda, got.data(), ldb);
          EXPECT_EQ(got, copy);
        }
}

TEST(DenseKernels, ContiguousAddWithZeroAlphaIgnoresNaN)
{
  MathEnv m;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero times NaN is NaN, so a kernel that multiplies by alpha = 0 instead of skipping A would
  // spoil B. Both leading dimensions equal the 2 rows, which leaves no gaps between the columns.
  std::vector<double> A(6, nan), B = {1, 2, 3, 4, 5, 6};
  m.k().geadd(m.menv(), MATHENV_COLMAJOR, MATHENV_NOTRANS, 2, 3, 0.0, A.data(), 2, B.data(), 2);
  EXPECT_EQ(B, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(DenseKernels, UnpackLowerLeavesUpperAlone)
{
  MathEnv m;
  // Packed lower triangle by columns: 1, 2, 3 belong to column 0, 4 and 5 to column 1, 6 to column
  // 2. Scaled by 2 they land at positions 0-2, 4-5 and 8 of A, and the -7 marks at 3, 6 and 7 must
  // survive.
  const double P[] = {1, 2, 3, 4, 5, 6};
  std::vector<double> A(9, -7.0);
  m.k().unpacklower(m.menv(), MATHENV_NOTRANS, 3, 2.0, P, A.data(), 3);
  EXPECT_EQ(A, (std::vector<double>{2, 4, 6, -7, 8, 10, -7, -7, 12}));
  // With a zero factor the packed array is null, so the kernel has to write zeros to the lower
  // triangle without reading its input.
  m.k().unpacklower(m.menv(), MATHENV_NOTRANS, 3, 0.0, nullptr, A.data(), 3);
  EXPECT_EQ(A, (std::vector<double>{0, 0, 0, -7, 0, 0, -7, -7, 0}));
}

TEST(DenseKernels, ProductsMatchPlainLoops)
{
  MathEnv m;
  // Three different sizes make a mix-up of dimensions show in the result.
  const int32_t M = 7, N = 5, K = 6;
  for (int32_t layout : kLayouts)
    for (int32_t ta : kTrans)
      for (int32_t tb : kTrans) {
        SCOPED_TRACE(testing::Message() << layout << " " << ta << " " << tb);
        // ar x ac is the shape as stored, while op(A) is M x K: transposed, A is stored as 6 x 7.
        // B follows the same scheme with K x N.
        const int32_t ar = ta == MATHENV_TRANS ? K : M, ac = ta == MATHENV_TRANS ? M : K;
        const int32_t br = tb == MATHENV_TRANS ? N : K, bc = tb == MATHENV_TRANS ? K : N;
        const int32_t lda = ld_of(layout, ar, ac, 2), ldb = ld_of(layout, br, bc, 1);
        const int32_t ldc = ld_of(layout, M, N, 3);
        std::vector<double> A = random_vector(size_of(layout, ar, ac, lda), 3);
        std::vector<double> B = random_vector(size_of(layout, br, bc, ldb), 4);
        std::vector<double> C = random_vector(size_of(layout, M, N, ldc), 5), want = C;
        ref_gemm(layout, ta, tb, M, N, K, 0.5, A.data(), lda, B.data(), ldb, -1.0, want.data(),
                 ldc);
        int32_t status = 0;
        m.k().gemm(m.menv(), layout, ta, tb, M, N, K, 0.5, A.data(), lda, B.data(), ldb, -1.0,
                   C.data(), ldc, &status);
        EXPECT_EQ(status, 0);
        EXPECT_LT(maxdiff(C, want), 1e-14);

        // The matrix-vector check does not involve B, so one value of tb is enough to cover each
        // layout and ta once.
        if (tb == MATHENV_NOTRANS) {
          // y := 2*op(A)*x + 0.5*y.
          const int32_t outn = ta == MATHENV_TRANS ? ac : ar, inn = ta == MATHENV_TRANS ? ar : ac;
          // Transposing swaps the vector lengths: the stored 6 x 7 matrix then maps 6 inputs to 7
          // outputs. gemv is still given the stored shape ar x ac together with the transpose
          // flag.
          std::vector<double> xin(inn), y = random_vector(outn, 6), yw = y;
          for (int32_t j = 0; j < inn; ++j) xin[j] = 0.25 * j - 1.0;
          for (int32_t i = 0; i < outn; ++i) {
            double s = 0.0;
            for (int32_t j = 0; j < inn; ++j)
              s += op_entry(layout, ta, A.data(), lda, i, j) * xin[j];
            yw[i] = 2.0 * s + 0.5 * yw[i];
          }
          m.k().gemv(m.menv(), layout, ta, ar, ac, 2.0, A.data(), lda, xin.data(), 1, 0.5,
                     y.data(), 1);
          EXPECT_LT(maxdiff(y, yw), 1e-14);
        }
      }
}

TEST(DenseKernels, GemmEmptyAndZeroDepth)
{
  MathEnv m;
  int32_t status = 0;
  std::vector<double> C = {1, 2, 3, 4};
  // With zero rows there is nothing to compute: the null inputs must not be read, and beta = 0
  // must not clear C.
  m.k().gemm(m.menv(), MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_NOTRANS, 0, 2, 2, 1.0, nullptr,
             1, nullptr, 1, 0.0, C.data(), 1, &status);
  EXPECT_EQ(C, (std::vector<double>{1, 2, 3, 4}));
  // Depth zero makes the product an empty sum, but beta still applies, so C is halved. C also
  // stands in for A and B, whose entries play no part; ldb = 1 is valid for a B without rows.
  m.k().gemm(m.menv(), MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_NOTRANS, 2, 2, 0, 1.0, C.data(),
             2, C.data(), 1, 0.5, C.data(), 2, &status);
  EXPECT_EQ(C, (std::vector<double>{0.5, 1, 1.5, 2}));
  EXPECT_EQ(status, 0);
}

TEST(DenseKernels, BlasArgumentErrorSetsStatusSevenOnce)
{
  MathEnv m;
  std::vector<double> A(16, 1.0), C(16, 0.0);
  int32_t status = 0;
  // lda = 1 below the 4 rows of A.
  m.k().gemm(m.menv(), MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_NOTRANS, 4, 4, 4, 1.0, A.data(),
             1, A.data(), 4, 0.0, C.data(), 4, &status);
  EXPECT_EQ(status, MATHENV_ERR_BLAS);
  // The report is consumed: the next call succeeds.
  status = 0;
  m.k().gemm(m.menv(), MATHENV_COLMAJOR, MATHENV_NOTRANS, MATHENV_NOTRANS, 4, 4, 4, 1.0, A.data(),
             4, A.data(), 4, 0.0, C.data(), 4, &status);
  EXPECT_EQ(status, 0);
  // Each entry is a sum of four products 1 * 1, and beta = 0 discards the old C.
  EXPECT_EQ(C[0], 4.0);
  // A status-less kernel's error does not leak into the next kernel.
  double x[4] = {};
  // trsv takes no status argument, so its error from lda = 1 with n = 4 cannot be returned here.
  // The valid syrk that follows would show it if it were still pending.
  m.k().trsv(m.menv(), MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, MATHENV_NONUNIT, 4,
             A.data(), 1, x, 1);
  m.k().syrk(m.menv(), MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_NOTRANS, 4, 4, 1.0, A.data(), 4,
             0.0, C.data(), 4, &status);
  EXPECT_EQ(status, 0);
}

TEST(DenseKernels, SymvTrsvTransposeZero)
{
  // The same checks run on an environment of each of the two classes.
  for (int32_t cls : {kDefaultClass, kAlternativeClass}) {
    MathEnv m(cls);
    const int32_t n = 6;
    std::vector<double> S = random_spd(n, 7), x = random_vector(n, 8), y = random_vector(n, 9);
    std::vector<double> want = y;
    for (int32_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (int32_t j = 0; j < n; ++j) s += S[i + j * n] * x[j];
      // This reference reads all of S, so it must be finished before the upper triangle is
      // overwritten below. Subtracting want[i] matches beta = -1 in the symv call.
      want[i] = 1.5 * s - want[i];
    }
    // Only the lower triangle is read.
    for (int32_t j = 1; j < n; ++j)
      for (int32_t i = 0; i < j; ++i) S[i + j * n] = 99.0;
    m.k().symv(n, 1.5, S.data(), n, x.data(), 1, -1.0, y.data(), 1);
    EXPECT_LT(maxdiff(y, want), 1e-13);

    // Triangular solve with the lower triangle, transposed, then multiply back.
    std::vector<double> b = x;
    // S itself serves as the triangular matrix here, not a Cholesky factor of it: its lower
    // triangle with the stored diagonal. The solve overwrites b, so x stays available for the
    // comparison.
    m.k().trsv(m.menv(), MATHENV_COLMAJOR, MATHENV_LOWER, MATHENV_TRANS, MATHENV_NONUNIT, n,
               S.data(), n, b.data(), 1);
    std::vector<double> back(n, 0.0);
    // Entry (i, j) of the transposed triangle is S[j + i * n] with j >= i, so the 99.0 entries
    // above the diagonal are not touched by the reference either.
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = i; j < n; ++j) back[i] += S[j + i * n] * b[j];
    EXPECT_LT(maxdiff(back, x), 1e-13);

    for (int32_t layout : kLayouts) {
      const int32_t r = 4, c = 7;
      const int32_t lda = ld_of(layout, r, c, 1), ldb = ld_of(layout, c, r, 2);
      std::vector<double> A = random_vector(size_of(layout, r, c, lda), 10);
      // The result is c x r, and its -5.0 fill remains expected in the padding because only the c
      // * r entries are replaced.
      std::vector<double> B(size_of(layout, c, r, ldb), -5.0), expect = B;
      for (int32_t i = 0; i < c; ++i)
        for (int32_t j = 0; j < r; ++j) expect[at(layout, i, j, ldb)] = A[at(layout, j, i, lda)];
      m.k().transpose(m.menv(), layout, r, c, A.data(), lda, B.data(), ldb);
      EXPECT_EQ(B, expect) << layout;
    }

    std::vector<double> Z(12, 3.0);
    // Columns of 2 rows lie 4 apart, so the last two elements of each group of four are padding
    // and keep their 3.0.
    m.k().gezero(m.menv(), 2, 3, Z.data(), 4);
    EXPECT_EQ(Z, (std::vector<double>{0, 0, 3, 3, 0, 0, 3, 3, 0, 0, 3, 3}));
  }
}

TEST(DenseKernelsDeath, TransposeWithShortLeadingDimensionIsFatal)
{
  auto shortld = [] {
    MathEnv m;
    double A[6] = {}, B[6] = {};
    // Column-major storage of 2 rows needs lda of at least 2. ldb = 3 fits the 3 x 2 result, so
    // the short lda is the only invalid argument.
    m.k().transpose(m.menv(), MATHENV_COLMAJOR, 2, 3, A, 1, B, 3);
  };
  EXPECT_FATAL(shortld(), "Assertion failed");
}

TEST(SerialKernels, CholeskyFactorAndStatus)
{
  MathEnv m;
  for (int32_t uplo : {MATHENV_LOWER, MATHENV_UPPER}) {
    // The symmetric matrix with rows (4, 2) and (2, 3) has the factor entries 2, 2 / 2 = 1 and
    // sqrt(3 - 1 * 1) = sqrt(2). Only the position of the off-diagonal 1 depends on uplo.
    std::vector<double> A = {4, 2, 2, 3};
    int32_t status = 0;
    m.k().potrf(m.menv(), uplo, 2, A.data(), 2, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(A[0], 2.0);
    EXPECT_EQ(uplo == MATHENV_LOWER ? A[1] : A[2], 1.0);
    EXPECT_EQ(uplo == MATHENV_LOWER ? A[2] : A[1], 2.0);  // other triangle untouched
    EXPECT_NEAR(A[3], std::sqrt(2.0), 1e-15);
  }
  // Second leading minor negative: 3, and a later failure keeps it.
  std::vector<double> A = {1, 2, 0, 2, 1, 0, 0, 0, 1};
  int32_t status = 0;
  // The second pivot is 1 - 2 * 2 = -3, so the factorization fails there.
  m.k().potrf(m.menv(), MATHENV_LOWER, 3, A.data(), 3, &status);
  EXPECT_EQ(status, MATHENV_ERR_NOTPOSDEF);
  std::vector<double> B = {4, 2, 2, 3};
  // status is deliberately not reset before this call: the first error must stay in place of the
  // one the short lda would give.
  m.k().potrf(m.menv(), MATHENV_LOWER, 2, B.data(), 1, &status);  // bad lda
  EXPECT_EQ(status, MATHENV_ERR_NOTPOSDEF);
  // A non-zero status brought in by the caller is kept as well. Only after the reset to 0 does the
  // short lda get reported.
  status = 1;
  m.k().potrf(m.menv(), MATHENV_LOWER, 3, A.data(), 3, &status);
  EXPECT_EQ(status, 1);
  status = 0;
  m.k().potrf(m.menv(), MATHENV_LOWER, 2, B.data(), 1, &status);
  EXPECT_EQ(status, MATHENV_ERR_BLAS);
}

TEST(SerialKernels, RankUpdatesAndTriangularKernels)
{
  MathEnv m;
  const int32_t n = 9, k = 4;
  for (int32_t layout : kLayouts)
    for (int32_t trans : kTrans) {
      SCOPED_TRACE(testing::Message() << layout << " " << trans);
      const int32_t ar = trans == MATHENV_TRANS ? k : n, ac = trans == MATHENV_TRANS ? n : k;
      // A and B share one shape and so one lda. C is square, which makes ldc the same in both
      // layouts.
      const int32_t lda = ld_of(layout, ar, ac, 1), ldc = n + 2;
      std::vector<double> A = random_vector(size_of(layout, ar, ac, lda), 11);
      std::vector<double> B = random_vector(size_of(layout, ar, ac, lda), 12);
      std::vector<double> C = random_vector(size_of(layout, n, n, ldc), 13);
      std::vector<double> full = C;
      ref_gemm(layout, trans, trans == MATHENV_TRANS ? MATHENV_NOTRANS : MATHENV_TRANS, n, n, k,
               0.5, A.data(), lda, A.data(), lda, 2.0, full.data(), ldc);
      std::vector<double> want = C;
      // The reference product fills both triangles; only the lower one is taken over, so the upper
      // triangle of want keeps the original C, not even scaled by beta.
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j <= i; ++j) want[at(layout, i, j, ldc)] = full[at(layout, i, j, ldc)];
      int32_t status = 0;
      std::vector<double> got = C;
      m.k().syrk(m.menv(), layout, MATHENV_LOWER, trans, n, k, 0.5, A.data(), lda, 2.0,
                 got.data(), ldc, &status);
      EXPECT_LT(maxdiff(got, want), 1e-14);

      // syr2k: A*B' + B*A' on the lower triangle.
      std::vector<double> two = C;
      // The second factor takes the opposite transpose: A * B' for an n x k A, A' * B for a k x n
      // one. Two products with beta = 1 add both halves of the update to C.
      const int32_t other = trans == MATHENV_TRANS ? MATHENV_NOTRANS : MATHENV_TRANS;
      ref_gemm(layout, trans, other, n, n, k, 1.0, A.data(), lda, B.data(), lda, 1.0, two.data(),
               ldc);
      ref_gemm(layout, trans, other, n, n, k, 1.0, B.data(), lda, A.data(), lda, 1.0, two.data(),
               ldc);
      want = C;
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j <= i; ++j) want[at(layout, i, j, ldc)] = two[at(layout, i, j, ldc)];
      got = C;
      m.k().syr2k(m.menv(), layout, MATHENV_LOWER, trans, n, k, 1.0, A.data(), lda, B.data(), lda,
                  1.0, got.data(), ldc, &status);
      EXPECT_LT(maxdiff(got, want), 1e-14);
      EXPECT_EQ(status, 0);
    }

  // Rank-1 update of the upper triangle.
  std::vector<double> x = random_vector(n, 14), S(n * n, 1.0), Sw(n * n, 1.0);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i <= j; ++i) Sw[i + j * n] += 3.0 * x[i] * x[j];
  m.k().syr(m.menv(), MATHENV_COLMAJOR, MATHENV_UPPER, n, 3.0, x.data(), 1, S.data(), n);
  EXPECT_LT(maxdiff(S, Sw), 1e-15);

  // trsm right, lower, transposed: B := B*L^-T; trmm brings B back.
  std::vector<double> L = random_spd(n, 15);
  int32_t status = 0;
  // Only the lower triangle becomes the factor; what lies above it is not part of L, so the later
  // calls and the check must stay with the lower triangle.
  m.k().potrf(m.menv(), MATHENV_LOWER, n, L.data(), n, &status);
  const int32_t rows = 5;
  std::vector<double> B0 = random_vector(static_cast<size_t>(rows) * n, 16), B = B0;
  m.k().trsm(m.menv(), MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER, MATHENV_TRANS,
             MATHENV_NONUNIT, rows, n, 1.0, L.data(), n, B.data(), rows, &status);
  std::vector<double> check(B0.size(), 0.0);
  // Entry (i, j) of B * L' sums over p <= j only, since L[j + p * n] is below or on the diagonal
  // exactly there.
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t p = 0; p <= j; ++p) check[i + j * rows] += B[i + p * rows] * L[j + p * n];
  EXPECT_LT(maxdiff(check, B0), 1e-13);
  // trmm works in place on the solution from trsm, so it must come after the check that still
  // needs that solution.
  m.k().trmm(m.menv(), MATHENV_COLMAJOR, MATHENV_RIGHT, MATHENV_LOWER, MATHENV_TRANS,
             MATHENV_NONUNIT, rows, n, 1.0, L.data(), n, B.data(), rows, &status);
  EXPECT_LT(maxdiff(B, B0), 1e-13);
  EXPECT_EQ(status, 0);
}

TEST(SerialKernels, TrapezoidRankUpdate)
{
  MathEnv m;
  const int32_t n = 5, k = 3;
  for (int32_t layout : kLayouts)
    for (int32_t l : {0, 3, 5}) {
      SCOPED_TRACE(testing::Message() << layout << " l=" << l);
      const int32_t lda = ld_of(layout, n, k, 1);
      // C has n rows and l columns, so row-major needs only l + 1. For l = 0 that still gives a
      // leading dimension of 1.
      const int32_t ldc = layout == MATHENV_COLMAJOR ? n + 1 : l + 1;
      std::vector<double> A = random_vector(size_of(layout, n, k, lda), 17);
      // For l = 0 the size is taken as one column, so column-major C still has real elements that
      // must come back unchanged.
      std::vector<double> C = random_vector(size_of(layout, n, std::max(l, 1), ldc), 18);
      std::vector<double> want = C;
      // The update covers the lower triangle cut off after l columns: l = 0 touches nothing, l = 3
      // gives 1 + 2 + 3 + 3 + 3 = 12 entries, and l = 5 is the full triangle.
      for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < l && j <= i; ++j) {
          double s = 0.0;
          for (int32_t p = 0; p < k; ++p) s += A[at(layout, i, p, lda)] * A[at(layout, j, p, lda)];
          want[at(layout, i, j, ldc)] += 2.0 * s;
        }
      int32_t status = 0;
      // beta is not applied: both pieces add into C.
      m.k().syrktrap(m.menv(), layout, MATHENV_LOWER, MATHENV_NOTRANS, n, k, l, 2.0, A.data(), lda,
                     0.0, C.data(), ldc, &status);
      EXPECT_EQ(status, 0);
      EXPECT_LT(maxdiff(C, want), 1e-14);
    }
}
