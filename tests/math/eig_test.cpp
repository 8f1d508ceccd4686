// Symmetric eigenvalue kernels: the order-3 solver on known spectra and its
// order, the LAPACK path in both bindings, the smallest eigenvalue, the SVD
// and the tridiagonal reduction.
#include <algorithm>
#include <cmath>

#include "math_fixture.h"

namespace {

// Largest entry of |A - V diag(w) V^T| for the lower triangle of A.
double residual(int32_t n, const std::vector<double> &A, const std::vector<double> &V,
                const std::vector<double> &w)
{
  // Entries above the diagonal are never looked at, so a caller may pass a matrix that has only
  // its lower triangle filled in.
  double r = 0.0;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = j; i < n; ++i) {
      double s = 0.0;
      // Column p of V starts at V[p * n] and is the eigenvector for w[p]. The sum does not depend
      // on the order of the eigenvalues, only on values and columns being paired the same way.
      for (int32_t p = 0; p < n; ++p) s += V[i + p * n] * w[p] * V[j + p * n];
      r = std::max(r, std::fabs(A[i + j * n] - s));
    }
  return r;
}

}  // namespace

TEST(EigenKernels, OrderThreeSolverKeepsItsDiagonalOrder)
{
  struct Case {
    std::vector<double> lower;  // column-major 3x3, lower triangle used
    std::vector<double> w;
  };
  // The first matrix is already diagonal, so its values must come back unsorted as 3, 1, 2. The
  // second has the block [[2,1],[1,2]] with eigenvalues 2 + 1 and 2 - 1, in that order. Its 1 is
  // stored only below the diagonal, so reading the upper triangle would give 2, 2, 5 instead.
  const Case cases[] = {
      {{3, 0, 0, 0, 1, 0, 0, 0, 2}, {3, 1, 2}},
      {{2, 1, 0, 0, 2, 0, 0, 0, 5}, {3, 1, 5}},
  };
  for (const Case &c : cases) {
    double V[9], w[3];
    // Success is a return value of 1 here, while the kernels called through the table report
    // success as status 0.
    EXPECT_EQ(mathenv_syev3(c.lower.data(), V, w), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], c.w[i], 1e-12);
    std::vector<double> full = c.lower;
    EXPECT_LT(residual(3, full, std::vector<double>(V, V + 9), std::vector<double>(w, w + 3)),
              1e-12);
  }
  double w[3];
  // A null V asks for the eigenvalues alone and must be accepted.
  EXPECT_EQ(mathenv_syev3(cases[0].lower.data(), nullptr, w), 1);
}

TEST(EigenKernels, OrderThreeRandomMatricesConverge)
{
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    // The nine entries are not symmetric. The three above the diagonal are ignored by the
    // residual, so they act as noise the solver must not read.
    std::vector<double> M = random_vector(9, seed);
    double V[9], w[3];
    ASSERT_EQ(mathenv_syev3(M.data(), V, w), 1) << seed;
    EXPECT_LT(residual(3, M, std::vector<double>(V, V + 9), std::vector<double>(w, w + 3)),
              1e-13)
        << seed;
  }
}

TEST(EigenKernels, DecompositionInBothBindings)
{
  for (int32_t cls : {kDefaultClass, kAlternativeClass}) {
    MathEnv m(cls);
    // Order 3 takes the small solver, whose values need not be sorted; the larger orders go to
    // LAPACK.
    for (int32_t n : {1, 2, 3, 4, 17, 60}) {
      SCOPED_TRACE(testing::Message() << cls << " n=" << n);
      std::vector<double> A = random_vector(static_cast<size_t>(n) * n, n);
      // The mirrored upper half is not needed by the first call, but the later call with
      // MATHENV_UPPER reads it.
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < j; ++i) A[i + j * n] = A[j + i * n];  // symmetric
      std::vector<double> V(A.size(), 0.0), w(n), copy = A;
      int32_t status = 0;
      m.k().syevd(m.menv(), MATHENV_LOWER, A.data(), V.data(), w.data(), n, &status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(A, copy);  // A is not changed
      EXPECT_LT(residual(n, A, V, w), 1e-12);
      if (n != 3) {
        EXPECT_TRUE(std::is_sorted(w.begin(), w.end()));
      }

      // The same matrix given by its upper triangle.
      std::vector<double> U = A, V2(A.size()), w2(n);
      // Clearing the strict lower part makes a kernel that reads the wrong triangle see a diagonal
      // matrix, so it cannot match w by accident.
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = j + 1; i < n; ++i) U[i + j * n] = 0.0;
      m.k().syevd(m.menv(), MATHENV_UPPER, U.data(), V2.data(), w2.data(), n, &status);
      // Only eigenvalues are compared, because eigenvectors are fixed only up to their sign.
      EXPECT_LT(maxdiff(w, w2), 1e-13);

      double smallest = 0.0;
      // The smallest-eigenvalue kernel may overwrite its matrix, so it works on a copy.
      std::vector<double> B = A;
      m.k().mineig(m.menv(), MATHENV_LOWER, &smallest, n, B.data(), n, &status);
      // The minimum is searched for, since w[0] need not be the smallest at order 3.
      EXPECT_NEAR(smallest, *std::min_element(w.begin(), w.end()), 1e-12);
      EXPECT_EQ(status, 0);
    }
  }
}

TEST(EigenKernels, DiagonalSpectraAndStatusOnEntry)
{
  MathEnv m;
  const std::vector<double> D3 = {3, 0, 0, 0, 1, 0, 0, 0, 2};
  std::vector<double> V(9), w(3);
  // A nonzero status stands for an error left by an earlier kernel.
  int32_t status = 1;
  // The order-3 solver still answers with a failure already recorded ...
  m.k().syevd(m.menv(), MATHENV_LOWER, D3.data(), V.data(), w.data(), 3, &status);
  EXPECT_EQ(w, (std::vector<double>{3, 1, 2}));
  EXPECT_EQ(V, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // ... while LAPACK is not called.
  std::vector<double> D4(16, 0.0), V4(16, -9.0), w4(4, -9.0);
  // A step of n + 1 = 5 walks the diagonal, giving diag(1, 2, 3, 4).
  for (int i = 0; i < 4; ++i) D4[i * 5] = i + 1.0;
  m.k().syevd(m.menv(), MATHENV_LOWER, D4.data(), V4.data(), w4.data(), 4, &status);
  // The -9 fill shows that neither output was written, and the recorded status must survive
  // unchanged.
  EXPECT_EQ(w4, std::vector<double>(4, -9.0));
  EXPECT_EQ(V4, std::vector<double>(16, -9.0));
  EXPECT_EQ(status, 1);

  double smallest = 0.0;
  std::vector<double> A = D3;
  status = 0;
  m.k().mineig(m.menv(), MATHENV_LOWER, &smallest, 3, A.data(), 3, &status);
  EXPECT_EQ(smallest, 1.0);
  EXPECT_EQ(A, D3);  // answered without LAPACK, which would overwrite A
}

TEST(EigenKernels, FailedEigenRoutineIsReported)
{
  MathEnv m;
  // LAPACK rejects the leading dimension inside the smallest-eigenvalue
  // kernel; it must not pass for a result.
  std::vector<double> A = random_spd(5, 3);
  double smallest = 0.0;
  int32_t status = 0;
  // The leading dimension 2 is smaller than the order 5, which LAPACK refuses as an illegal
  // argument.
  m.k().mineig(m.menv(), MATHENV_LOWER, &smallest, 5, A.data(), 2, &status);
  EXPECT_EQ(status, MATHENV_ERR_BLAS);
}

TEST(EigenKernels, SingularValuesAndTridiagonalForm)
{
  MathEnv m;
  const int32_t rows = 6, cols = 4;
  // LAPACK destroys the input of the decomposition, so the product is checked against the copy.
  std::vector<double> A = random_vector(rows * cols, 21), copy = A;
  std::vector<double> S(cols), U(rows * rows), VT(cols * cols);
  int32_t status = 0;
  m.k().gesdd(m.menv(), 'A', rows, cols, A.data(), rows, S.data(), U.data(), rows, VT.data(), cols,
              &status);
  EXPECT_EQ(status, 0);
  double r = 0.0;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) {
      double s = 0.0;
      // U has six columns but there are only four singular values, so the last two columns take no
      // part in the product.
      for (int32_t p = 0; p < cols; ++p) s += U[i + p * rows] * S[p] * VT[p + j * cols];
      r = std::max(r, std::fabs(s - copy[i + j * rows]));
    }
  EXPECT_LT(r, 1e-13);

  const int32_t n = 5;
  std::vector<double> T = random_spd(n, 22), d(n), e(n - 1), tau(n - 1);
  std::vector<double> wt(n), Vt(n * n);
  // The reference eigenvalues must be computed first, because the reduction below overwrites T.
  m.k().syevd(m.menv(), MATHENV_LOWER, T.data(), Vt.data(), wt.data(), n, &status);
  EXPECT_EQ(m.k().sytrd(m.menv(), 'L', n, T.data(), n, d.data(), e.data(), tau.data()), 0);
  // The tridiagonal matrix has the same eigenvalues.
  std::vector<double> Tri(n * n, 0.0), V2(n * n), w2(n);
  for (int32_t i = 0; i < n; ++i) Tri[i * (n + 1)] = d[i];
  // Filling the subdiagonal is enough, as the matrix is passed as MATHENV_LOWER.
  for (int32_t i = 0; i + 1 < n; ++i) Tri[i + 1 + i * n] = e[i];
  m.k().syevd(m.menv(), MATHENV_LOWER, Tri.data(), V2.data(), w2.data(), n, &status);
  // The reduction is an orthogonal similarity, which keeps the spectrum. At order 5 both lists are
  // ascending and can be compared entry by entry.
  EXPECT_LT(maxdiff(wt, w2), 1e-12);
  EXPECT_EQ(status, 0);
}
