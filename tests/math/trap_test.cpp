// Trapezoidal kernels: adding a lower trapezoid and subtracting one into
// indexed rows and columns, and stopping on a recorded failure.
#include "math_fixture.h"

TEST(TrapezoidKernels, AddRowMajorAndColumnMajorSource)
{
  MathEnv m;
  const int32_t rows = 4, cols = 2;
  std::vector<double> A = random_vector(rows * 3, 1), B(rows * 3, 1.0), want = B;
  // j <= i limits row 0 to one entry and the other rows to two. The third column lies outside cols
  // and must stay 1.0.
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols && j <= i; ++j) want[i * 3 + j] += 2.0 * A[i * 3 + j];
  int32_t status = 0;
  m.k().trapadd(m.menv(), rows, cols, MATHENV_ROWMAJOR, MATHENV_ROWMAJOR, 2.0, A.data(), 3,
                B.data(), 3, &status);
  EXPECT_EQ(B, want);
  EXPECT_EQ(B[1], 1.0);  // (0, 1) is above the trapezoid

  // Column-major 3x3 source: exactly the six lower entries.
  const double C[] = {1, 2, 3, 10, 4, 5, 10, 10, 6};
  std::vector<double> D(9, 0.0);
  m.k().trapadd(m.menv(), 3, 3, MATHENV_COLMAJOR, MATHENV_ROWMAJOR, 1.0, C, 3, D.data(), 3,
                &status);
  EXPECT_EQ(D, (std::vector<double>{1, 0, 0, 2, 4, 0, 3, 5, 6}));

  // A nonzero status on entry has to turn the call into a no-op, so E stays equal to D.
  status = MATHENV_ERR_NOTPOSDEF;
  std::vector<double> E = D;
  m.k().trapadd(m.menv(), 3, 3, MATHENV_COLMAJOR, MATHENV_ROWMAJOR, 1.0, C, 3, E.data(), 3,
                &status);
  EXPECT_EQ(E, D);
}

TEST(TrapezoidKernels, ScatterSubtractsIntoIndexedRowsAndColumns)
{
  MathEnv m;
  const int32_t ldy = 10;
  for (const std::vector<int32_t> &idx :
       {std::vector<int32_t>{5, 7, 9}, std::vector<int32_t>{2, 3, 8}}) {
    const double X[] = {1, 2, 3, 4, 5, 6};  // 3x2 row-major
    std::vector<double> Y(100, 0.0), want(100, 0.0);
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t j = 0; j < 2 && j <= k; ++j) want[idx[k] * ldy + idx[j]] -= X[k * 2 + j];
    int32_t status = 0;
    m.k().trapscatter(m.menv(), 3, 2, MATHENV_ROWMAJOR, 0, 0, MATHENV_ROWMAJOR, idx.data(), -1.0,
                      X, 2, Y.data(), ldy, &status);
    EXPECT_EQ(Y, want);
  }
  // One column: the whole column goes into column idx[0].
  const int32_t idx[] = {4, 1, 6};
  const double X[] = {1, 2, 3};
  std::vector<double> Y(100, 0.0);
  int32_t status = 0;
  m.k().trapscatter(m.menv(), 3, 1, MATHENV_ROWMAJOR, 0, 0, MATHENV_ROWMAJOR, idx, -1.0, X, 1,
                    Y.data(), ldy, &status);
  EXPECT_EQ(Y[44], -1.0);
  EXPECT_EQ(Y[14], -2.0);
  EXPECT_EQ(Y[64], -3.0);
  // Y still holds the first result; if the recorded failure were ignored, a second subtraction
  // would make Y[44] -2.
  status = 3;
  m.k().trapscatter(m.menv(), 3, 1, MATHENV_ROWMAJOR, 0, 0, MATHENV_ROWMAJOR, idx, -1.0, X, 1,
                    Y.data(), ldy, &status);
  EXPECT_EQ(Y[44], -1.0);
}
