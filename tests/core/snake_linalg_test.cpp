// The linear-algebra entry points of the snake-case interface: flags given
// as any non-zero value, the library's argument errors, and the sparse
// factorization while the library does not contain it.
#include <gtest/gtest.h>

#include "zolma.h"

// y := alpha op(a) x + beta y with a = [1 2; 3 4] (column-major): any
// non-zero transposition flag means the transpose.
TEST(SnakeLinalg, DenseKernelsTakeAnyNonzeroFlag)
{
  const double a[] = {1, 3, 2, 4}, x[] = {1, 1};
  double y[2] = {0, 0};
  ASSERT_EQ(ZLM12_gemv(0, 2, 2, 1.0, a, x, 0.0, y), 0);
  EXPECT_EQ(y[0], 3.0);
  EXPECT_EQ(y[1], 7.0);
  ASSERT_EQ(ZLM12_gemv(7, 2, 2, 1.0, a, x, 0.0, y), 0);
  EXPECT_EQ(y[0], 4.0);
  EXPECT_EQ(y[1], 6.0);
  EXPECT_EQ(ZLM12_gemv(0, -1, 2, 1.0, a, x, 0.0, y), ZLM_RES_ERR_LAU_ARG_M);

  double dot = 0;
  ASSERT_EQ(ZLM12_dot(2, x, a, &dot), 0);
  EXPECT_EQ(dot, 4.0);
  double s[] = {4, 2, 2, 5}, w[2];
  ASSERT_EQ(ZLM12_syeig(1, 2, s, w), 0);
  EXPECT_NEAR(w[0] + w[1], 9.0, 1e-12);
  ASSERT_EQ(ZLM12_potrf(0, 2, s), 0);
  EXPECT_EQ(s[0], 2.0);
}

TEST(SnakeLinalg, SparseCholeskyIsNotAvailable)
{
  const int32_t counts[] = {1}, rows[] = {0};
  const double values[] = {4.0};
  int32_t perm[1], lcounts[1];
  double diag[1], b[1] = {1.0};
  int32_t *lrows = reinterpret_cast<int32_t *>(&perm);
  double *lvalues = diag;
  EXPECT_EQ(ZLM12_compute_sparse_cholesky(1, 0, 1e-12, 1, counts, rows, values, perm, diag,
                                          nullptr, nullptr, lcounts, &lrows, &lvalues),
            ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(lrows, nullptr);
  EXPECT_EQ(lvalues, nullptr);
  EXPECT_EQ(ZLM12_sparse_triangular_solve_dense(0, 1, counts, rows, values, b),
            ZLM_RES_ERR_INTERNAL);
  EXPECT_EQ(b[0], 1.0);
  EXPECT_EQ(ZLM12_sparse_triangular_solve_dense(0, -1, counts, rows, values, b),
            ZLM_RES_ERR_ARG_IS_TOO_SMALL);
}
