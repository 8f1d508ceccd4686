// The linear-algebra entry points of the snake-case interface: flags given
// as any non-zero value, the library's argument errors, and the sparse
// factorization copied into the caller's memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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

namespace {

// An allocator that counts its calls and can refuse one of them.
struct Blocks {
  std::vector<size_t> sizes;
  size_t refuse = 0;  // call number (from 1) answered with null; 0 none
  std::vector<void *> given;
  static void *alloc(void *handle, size_t bytes)
  {
    auto *b = static_cast<Blocks *>(handle);
    b->sizes.push_back(bytes);
    if (b->sizes.size() == b->refuse) return nullptr;
    b->given.push_back(std::malloc(bytes));
    return b->given.back();
  }
  ~Blocks()
  {
    for (void *p : given) std::free(p);
  }
};

// [4 2; 2 5] by its lower triangle, column by column: L = [2 0; 1 2].
const int32_t kCounts[] = {2, 1}, kRows[] = {0, 1, 1};
const double kValues[] = {4, 2, 5};

}  // namespace

// The factor comes in the caller's memory, column by column without gaps;
// the allocator is asked twice, for 4 T and 8 T bytes.
TEST(SnakeLinalg, SparseCholeskyIntoTheCallersMemory)
{
  int32_t perm[2], lcounts[2], *lrows = nullptr;
  double diag[2], *lvalues = nullptr;
  Blocks blocks;
  ASSERT_EQ(ZLM12_compute_sparse_cholesky(1, 0, 1e-12, 2, kCounts, kRows, kValues, perm, diag,
                                          Blocks::alloc, &blocks, lcounts, &lrows, &lvalues),
            0);
  EXPECT_EQ(blocks.sizes, (std::vector<size_t>{12, 24}));
  EXPECT_EQ(lcounts[0], 2);
  EXPECT_EQ(lcounts[1], 1);
  EXPECT_EQ(std::vector<int32_t>(lrows, lrows + 3), (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(std::vector<double>(lvalues, lvalues + 3), (std::vector<double>{2, 1, 2}));

  // L y = b and L' x = y.
  double b[] = {2, 5};
  ASSERT_EQ(ZLM12_sparse_triangular_solve_dense(0, 2, lcounts, lrows, lvalues, b), 0);
  EXPECT_EQ(b[0], 1.0);
  EXPECT_EQ(b[1], 2.0);
  ASSERT_EQ(ZLM12_sparse_triangular_solve_dense(7, 2, lcounts, lrows, lvalues, b), 0);
  EXPECT_EQ(b[1], 1.0);
  EXPECT_EQ(ZLM12_sparse_triangular_solve_dense(0, 0, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZLM12_sparse_triangular_solve_dense(0, -1, kCounts, kRows, kValues, b),
            ZLM_RES_ERR_ARG_IS_TOO_SMALL);
}

// Without an allocator the factor is heap memory the caller frees; a
// failed factorization or allocation leaves the caller nothing to read; null
// arrays are refused.
TEST(SnakeLinalg, SparseCholeskyFailures)
{
  int32_t perm[2], lcounts[2], *lrows = nullptr;
  double diag[2], *lvalues = nullptr;
  ASSERT_EQ(ZLM12_compute_sparse_cholesky(1, 0, 1e-12, 2, kCounts, kRows, kValues, perm, diag,
                                          nullptr, nullptr, lcounts, &lrows, &lvalues),
            0);
  ASSERT_NE(lrows, nullptr);
  EXPECT_EQ(lvalues[2], 2.0);
  std::free(lrows);
  std::free(lvalues);

  const int32_t badrows[] = {1, 0, 1};
  EXPECT_EQ(ZLM12_compute_sparse_cholesky(1, 0, 1e-12, 2, kCounts, badrows, kValues, perm, diag,
                                          nullptr, nullptr, lcounts, &lrows, &lvalues),
            ZLM_RES_ERR_LAU_INVALID_SPARSE_SYMMETRIC_MATRIX);
  EXPECT_EQ(lrows, nullptr);
  EXPECT_EQ(lvalues, nullptr);

  Blocks refusing;
  refusing.refuse = 2;
  EXPECT_EQ(ZLM12_compute_sparse_cholesky(1, 0, 1e-12, 2, kCounts, kRows, kValues, perm, diag,
                                          Blocks::alloc, &refusing, lcounts, &lrows, &lvalues),
            ZLM_RES_ERR_SPACE);
  EXPECT_EQ(lrows, refusing.given[0]);
  EXPECT_EQ(lvalues, nullptr);

  // Null arrays where there are entries to read or results to place.
  EXPECT_EQ(ZLM12_compute_sparse_cholesky(1, 0, 1e-12, 2, kCounts, nullptr, kValues, perm, diag,
                                          nullptr, nullptr, lcounts, &lrows, &lvalues),
            ZLM_RES_ERR_NULL_POINTER);
  EXPECT_EQ(ZLM12_compute_sparse_cholesky(1, 0, 1e-12, 2, kCounts, kRows, kValues, nullptr, diag,
                                          nullptr, nullptr, lcounts, &lrows, &lvalues),
            ZLM_RES_ERR_NULL_POINTER);
  EXPECT_EQ(ZLM12_compute_sparse_cholesky(1, 0, 1e-12, 2, kCounts, kRows, kValues, perm, diag,
                                          nullptr, nullptr, lcounts, nullptr, &lvalues),
            ZLM_RES_ERR_NULL_POINTER);
  EXPECT_EQ(ZLM12_sparse_triangular_solve_dense(0, 2, kCounts, kRows, kValues, nullptr),
            ZLM_RES_ERR_NULL_POINTER);
  EXPECT_EQ(ZLM12_sparse_triangular_solve_dense(0, 2, nullptr, kRows, kValues, nullptr),
            ZLM_RES_ERR_NULL_POINTER);
}
