// The exported sparse Cholesky functions: small factors with known values,
// the pivot rule seen through the perturbation output, malformed input
// matrices and factors, and factor-then-solve round trips.
#include <cmath>
#include <cstring>
#include <vector>

#include "chol/chol_fixture.h"
#include "zolma.h"

namespace {

// The six outputs of ZLM_computesparsecholesky, freed with ZLM_freeenv.
struct Output {
  int32_t *perm = nullptr;
  double *diag = nullptr;
  int32_t *lnzc = nullptr;
  int64_t *lptrc = nullptr;
  // Starts at -1, a value all_null() rejects, so its test for 0 passes only if the call really
  // wrote the size.
  int64_t size = -1;
  int32_t *lsubc = nullptr;
  double *lvalc = nullptr;

  // The struct owns the six arrays, so pass it by reference: a copy would free the same pointers a
  // second time. Use a fresh Output for each call, since a second call would overwrite pointers
  // that nothing else holds.
  ~Output()
  {
    ZLM_freeenv(nullptr, perm);
    ZLM_freeenv(nullptr, diag);
    ZLM_freeenv(nullptr, lnzc);
    ZLM_freeenv(nullptr, lptrc);
    ZLM_freeenv(nullptr, lsubc);
    ZLM_freeenv(nullptr, lvalc);
  }
  bool all_null() const
  {
    return !perm && !diag && !lnzc && !lptrc && !lsubc && !lvalc && size == 0;
  }
};

int32_t compute(const SymMatrix &A, int32_t ordering, double tol, Output &out,
                int32_t threads = 0)
{
  return ZLM_computesparsecholesky(nullptr, threads, ordering, tol, A.n, A.cnt.data(),
                                   A.start.data(), A.rows.data(), A.vals.data(), &out.perm,
                                   &out.diag, &out.lnzc, &out.lptrc, &out.size, &out.lsubc,
                                   &out.lvalc);
}

// Builds the start offsets as running sums of the counts: cnt {2, 1} gives start {0, 2}. Nothing
// is checked or sorted, so the tests can pass malformed columns through it unchanged.
SymMatrix lower(int32_t n, std::vector<int32_t> cnt, std::vector<int32_t> rows,
                std::vector<double> vals)
{
  SymMatrix A;
  A.n = n;
  A.cnt = std::move(cnt);
  int64_t pos = 0;
  // Reads A.cnt because the parameter cnt has already been moved from.
  for (int32_t c : A.cnt) {
    A.start.push_back(pos);
    // A negative count adds nothing, which keeps the offsets from running backwards.
    pos += std::max(c, 0);
  }
  A.rows = std::move(rows);
  A.vals = std::move(vals);
  return A;
}

TEST(ComputeSparseCholesky, KnownFactors)
{
  {
    Output out;
    ASSERT_EQ(compute(lower(1, {1}, {0}, {4.0}), 1, 0.0, out), ZLM_RES_OK);
    EXPECT_EQ(out.perm[0], 0);
    // A zero in diag means the pivot was accepted as it stood; a lifted pivot leaves the amount
    // added here.
    EXPECT_EQ(out.diag[0], 0.0);
    EXPECT_EQ(out.lnzc[0], 1);
    EXPECT_EQ(out.lptrc[0], 0);
    EXPECT_EQ(out.size, 1);
    EXPECT_EQ(out.lsubc[0], 0);
    EXPECT_EQ(out.lvalc[0], 2.0);
  }
  {
    // [[4,2],[2,3]] = L L' with L = [[2,0],[1,sqrt(2)]], no reordering.
    Output out;
    ASSERT_EQ(compute(lower(2, {2, 1}, {0, 1, 1}, {4, 2, 3}), 0, 1e-12, out), ZLM_RES_OK);
    EXPECT_EQ(out.perm[0], 0);
    EXPECT_EQ(out.perm[1], 1);
    EXPECT_EQ(out.lnzc[0], 2);
    EXPECT_EQ(out.lnzc[1], 1);
    EXPECT_EQ(out.lptrc[1], 2);
    ASSERT_EQ(out.size, 3);
    // Row indices lie column by column with the diagonal first: rows 0 and 1 for column 0, then
    // row 1 for column 1.
    EXPECT_EQ(std::vector<int32_t>(out.lsubc, out.lsubc + 3), (std::vector<int32_t>{0, 1, 1}));
    EXPECT_DOUBLE_EQ(out.lvalc[0], 2.0);
    EXPECT_DOUBLE_EQ(out.lvalc[1], 1.0);
    EXPECT_NEAR(out.lvalc[2], std::sqrt(2.0), 1e-15);
    EXPECT_EQ(out.diag[0], 0.0);
    EXPECT_EQ(out.diag[1], 0.0);
  }
}

// The pivot rule through the exported function: (matrix, tolerance, L(0,0),
// perturbation).
TEST(ComputeSparseCholesky, PivotRulePerturbations)
{
  const double eps = 2.220446049250313e-16;
  struct Row {
    std::vector<int32_t> cnt, rows;
    std::vector<double> vals;
    double tol, l00, pert;
  };
  // In each row pert is l00 squared minus the diagonal entry. The missing diagonal counts as 0 and
  // gets 1e-4, hence 1e-8 - 0; the stored 1e-20 is lifted only to eps, hence eps - 1e-20. The
  // pivot 9 is above its tolerance, so it gives 3 and no perturbation.
  const Row table[] = {
      {{0}, {}, {}, 0.0, 1e-4, 1e-8},                              // empty column
      {{1}, {0}, {1e-20}, 0.0, std::sqrt(eps), eps - 1e-20},       // tiny pivot, tol raised
      {{1}, {0}, {1e-20}, -5.0, std::sqrt(eps), eps - 1e-20},      // negative tol raised
      {{1}, {0}, {1e-20}, std::nan(""), std::sqrt(eps), eps - 1e-20},  // NaN tol raised
      {{1}, {0}, {9.0}, 1e-12, 3.0, 0.0},                          // accepted
  };
  for (const Row &r : table) {
    Output out;
    // A lifted pivot still returns OK; the caller learns of it only through diag.
    ASSERT_EQ(compute(lower(1, r.cnt, r.rows, r.vals), 0, r.tol, out), ZLM_RES_OK);
    EXPECT_DOUBLE_EQ(out.lvalc[0], r.l00);
    EXPECT_DOUBLE_EQ(out.diag[0], r.pert);
  }
}

TEST(ComputeSparseCholesky, IndefiniteGivesFactorErrorAndNullOutputs)
{
  Output out;
  // The first pivot is 1 and L(1,0) is 2, so the second pivot is 1 - 4 = -3, far too negative to
  // be lifted. The matrix is symmetric under swapping its two columns, so the ordering cannot
  // change this.
  EXPECT_EQ(compute(lower(2, {2, 1}, {0, 1, 1}, {1, 2, 1}), 1, 1e-12, out), ZLM_RES_ERR_FACTOR);
  EXPECT_TRUE(out.all_null());
}

// A count beyond the rows below the diagonal is refused before its last row
// is read (that read was far past the row array).
TEST(ComputeSparseCholesky, MalformedColumns)
{
  struct Row {
    const char *what;
    std::vector<int32_t> cnt, rows;
    int32_t expect;
  };
  // Each refused row breaks one rule. In the first, column 1 starts at offset 1 and lists rows 0
  // and 1, and row 0 is above its diagonal. In "falling rows" column 0 lists 0, 2, 1. The accepted
  // row shows that a column may omit its diagonal, which then counts as zero.
  const Row table[] = {
      {"row above the diagonal",
       {1, 2},
       {0, 0, 1},
       ZLM_RES_ERR_LAU_INVALID_SPARSE_SYMMETRIC_MATRIX},
      {"repeated row", {2, 1}, {0, 0, 1}, ZLM_RES_ERR_LAU_INVALID_SPARSE_SYMMETRIC_MATRIX},
      {"falling rows", {3, 0, 1}, {0, 2, 1, 2}, ZLM_RES_ERR_LAU_INVALID_SPARSE_SYMMETRIC_MATRIX},
      {"row beyond n", {2, 1}, {0, 2, 1}, ZLM_RES_ERR_LAU_INVALID_SPARSE_SYMMETRIC_MATRIX},
      {"count past n", {0x7f7f7f7f}, {0}, ZLM_RES_ERR_LAU_INVALID_SPARSE_SYMMETRIC_MATRIX},
      {"no diagonal is accepted", {1, 1}, {1, 1}, ZLM_RES_OK},
  };
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    const int32_t n = static_cast<int32_t>(r.cnt.size());
    // Sized by the rows present, not by the counts, so the huge count describes far more entries
    // than the arrays hold.
    std::vector<double> vals(r.rows.size(), 0.5);
    // Column 0 has no diagonal, so its coupling to row 1 must be 0. With 0.5 there the matrix
    // would be indefinite (determinant -0.25) and could not be expected to factor.
    if (r.expect == ZLM_RES_OK) vals = {0.0, 3.0};
    Output out;
    EXPECT_EQ(compute(lower(n, r.cnt, r.rows, vals), 1, 1e-12, out), r.expect);
    if (r.expect != ZLM_RES_OK) EXPECT_TRUE(out.all_null());
  }
}

TEST(ComputeSparseCholesky, EmptyMatrixTouchesNothing)
{
  // A marker address that is never dereferenced; it shows whether perm was written. Plain
  // variables are used because Output's destructor would try to free it.
  int32_t *perm = reinterpret_cast<int32_t *>(0x10);
  int64_t size = 77;
  double *diag = nullptr, *lvalc = nullptr;
  int32_t *lnzc = nullptr, *lsubc = nullptr;
  int64_t *lptrc = nullptr;
  EXPECT_EQ(ZLM_computesparsecholesky(nullptr, 0, 1, 0.0, 0, nullptr, nullptr, nullptr, nullptr,
                                      &perm, &diag, &lnzc, &lptrc, &size, &lsubc, &lvalc),
            ZLM_RES_OK);
  EXPECT_EQ(perm, reinterpret_cast<int32_t *>(0x10));
  EXPECT_EQ(size, 77);
}

// Factor, then solve A x = b with the factor and the permutation.
TEST(ComputeSparseCholesky, FactorAndSolveRoundTrip)
{
  const SymMatrix mats[] = {laplacian(30, 2), random_spd(400, 4, 3), aat(150, 200, 5, 1.0, 9)};
  for (const SymMatrix &A : mats)
    for (int32_t ordering : {0, 1}) {
      Output out;
      ASSERT_EQ(compute(A, ordering, 1e-14, out, 3), ZLM_RES_OK);
      const int32_t n = A.n;
      // With any pivot lifted, the factor would belong to a changed matrix and the solve below
      // would not return x.
      for (int32_t k = 0; k < n; ++k) EXPECT_EQ(out.diag[k], 0.0);
      std::vector<double> x(n), b(n);
      for (int32_t i = 0; i < n; ++i) x[i] = std::sin(1.0 + i);
      const std::vector<double> Ax = A.multiply(x);
      // perm[k] is the original index of the row at position k, so the right-hand side must be
      // permuted before the solve. With perm {2, 0, 1}, b[0] is Ax[2].
      for (int32_t k = 0; k < n; ++k) b[k] = Ax[out.perm[k]];
      // Solves in place with L first, then with its transpose; the second call needs the first
      // one's result in b.
      ASSERT_EQ(ZLM_sparsetriangularsolvedense(nullptr, ZLM_TRANSPOSE_NO, n, out.lnzc, out.lptrc,
                                               out.size, out.lsubc, out.lvalc, b.data()),
                ZLM_RES_OK);
      ASSERT_EQ(ZLM_sparsetriangularsolvedense(nullptr, ZLM_TRANSPOSE_YES, n, out.lnzc,
                                               out.lptrc, out.size, out.lsubc, out.lvalc,
                                               b.data()),
                ZLM_RES_OK);
      double err = 0.0;
      // The solution is still in factor order, so b[k] is compared with x[perm[k]].
      for (int32_t k = 0; k < n; ++k) err = std::max(err, std::fabs(b[k] - x[out.perm[k]]));
      EXPECT_LT(err, 1e-12);
    }
}

// Without reordering, a matrix whose elimination tree is a path keeps the
// natural order.
TEST(ComputeSparseCholesky, NoOrderingKeepsPathOrder)
{
  std::map<std::pair<int32_t, int32_t>, double> e;
  const int32_t n = 50;
  for (int32_t i = 0; i < n; ++i) {
    // The off-diagonal entries of a row add up to at most 3 in magnitude, so a diagonal of 4 keeps
    // the matrix positive definite.
    e[{i, i}] = 4.0;
    // This entry makes i + 1 the parent of column i in the elimination tree, which gives the path.
    // The entries three rows down add fill but leave the parents alone.
    if (i + 1 < n) e[{i + 1, i}] = -1.0;
    if (i + 3 < n) e[{i + 3, i}] = -0.5;
  }
  Output out;
  ASSERT_EQ(compute(from_entries(n, e), 0, 1e-12, out), ZLM_RES_OK);
  for (int32_t k = 0; k < n; ++k) EXPECT_EQ(out.perm[k], k);
}

TEST(SparseTriangularSolveDense, KnownSolves)
{
  const int32_t lnzc[] = {2, 1};
  const int64_t lptrc[] = {0, 2};
  const int32_t lsubc[] = {0, 1, 1};
  const double r2 = std::sqrt(2.0);
  const double lvalc[] = {2.0, 1.0, r2};
  // This is L times (1, 1). Forward: 2 / 2 = 1, then (1 + r2 - 1) / r2 = 1.
  double b[] = {2.0, 1.0 + r2};
  ASSERT_EQ(ZLM_sparsetriangularsolvedense(nullptr, ZLM_TRANSPOSE_NO, 2, lnzc, lptrc, 3, lsubc,
                                           lvalc, b),
            ZLM_RES_OK);
  EXPECT_NEAR(b[0], 1.0, 1e-15);
  EXPECT_NEAR(b[1], 1.0, 1e-15);
  // This is L' times (1, 1). Backward: r2 / r2 = 1, then (3 - 1) / 2 = 1.
  double c[] = {3.0, r2};
  ASSERT_EQ(ZLM_sparsetriangularsolvedense(nullptr, ZLM_TRANSPOSE_YES, 2, lnzc, lptrc, 3, lsubc,
                                           lvalc, c),
            ZLM_RES_OK);
  EXPECT_NEAR(c[0], 1.0, 1e-15);
  EXPECT_NEAR(c[1], 1.0, 1e-15);
  // n <= 0 does nothing.
  EXPECT_EQ(ZLM_sparsetriangularsolvedense(nullptr, ZLM_TRANSPOSE_NO, 0, nullptr, nullptr, 0,
                                           nullptr, nullptr, nullptr),
            ZLM_RES_OK);
}

// Malformed factors are refused before b is touched.
TEST(SparseTriangularSolveDense, MalformedFactors)
{
  struct Row {
    const char *what;
    std::vector<int32_t> lnzc;
    std::vector<int64_t> lptrc;
    std::vector<int32_t> lsubc;
    int64_t size;
  };
  // Unlike the input matrix above, a factor column must hold its diagonal, and hold it first. In
  // the size case column 1 starts at 2 with one entry, so it ends at 3, past the stated size of 2.
  const Row table[] = {
      {"first entry not the diagonal", {2, 1}, {0, 2}, {1, 0, 1}, 3},
      {"empty column", {2, 0}, {0, 2}, {0, 1}, 2},
      {"rows not increasing", {3, 1, 1}, {0, 3, 4}, {0, 2, 1, 1, 2}, 5},
      {"row beyond n", {2, 1}, {0, 2}, {0, 7, 1}, 3},
      {"negative row", {2, 1}, {0, 2}, {0, -3, 1}, 3},
      {"column beyond the factor size", {2, 1}, {0, 2}, {0, 1, 1}, 2},
      {"negative start", {2, 1}, {0, -1}, {0, 1, 1}, 3},
  };
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    const int32_t n = static_cast<int32_t>(r.lnzc.size());
    std::vector<int32_t> lsubc = r.lsubc;
    // Pads the storage while r.size is passed unchanged, so the refusal has to come from the
    // stated size and not from where the array ends.
    lsubc.resize(8, 0);
    std::vector<double> lvalc(8, 1.0);
    std::vector<double> b(n, 5.0);
    for (ZLMtranspose_enum t : {ZLM_TRANSPOSE_NO, ZLM_TRANSPOSE_YES})
      EXPECT_EQ(ZLM_sparsetriangularsolvedense(nullptr, t, n, r.lnzc.data(), r.lptrc.data(),
                                               r.size, lsubc.data(), lvalc.data(), b.data()),
                ZLM_RES_ERR_LAU_INVALID_LOWER_TRIANGULAR_MATRIX);
    // Both directions ran on the same b, so one comparison covers the two calls.
    EXPECT_EQ(b, std::vector<double>(n, 5.0));
  }
}

}  // namespace
