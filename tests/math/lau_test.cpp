// Exported dense linear-algebra functions: argument codes in their order
// (null arrays included), results on small known cases, the translation of
// kernel failures, and the eigen-decomposition keeping the caller's matrix
// when it fails.
#include <cmath>

#include "math_fixture.h"
#include "zolma.h"
#include "zolma/zolmalau.h"

TEST(DenseInterface, ArgumentCodesFirstFailingCheckWins)
{
  MathEnv m;
  mathenvt *e = m.menv();
  // The calls below share c as their output. The gemm with k = 0 and beta = 0 may write to it, but
  // only zeros, so the final check still holds.
  double a[4] = {1, 2, 3, 4}, c[4] = {};
  struct Case {
    int32_t got, want;
  };
  // The calls run while this array is built, before the loop compares anything. Most argument
  // cases carry several bad values at once, and the expected code names the one checked first:
  // transa = 2 with m = -1 must report transa. A wrong triangle is reported even at order 0, so
  // the empty case is not answered ahead of that check.
  const Case cases[] = {
      {zolmalau_gemm(e, 2, 0, -1, 2, 2, 1, a, a, 0, c), ZLM_RES_ERR_LAU_ARG_TRANSA},
      {zolmalau_gemm(e, -1, 0, 2, 2, 2, 1, a, a, 0, c), ZLM_RES_ERR_LAU_ARG_TRANSA},
      {zolmalau_gemm(e, 0, 2, -1, 2, 2, 1, a, a, 0, c), ZLM_RES_ERR_LAU_ARG_TRANSB},
      {zolmalau_gemm(e, 0, 1, -1, -1, 2, 1, a, a, 0, c), ZLM_RES_ERR_LAU_ARG_M},
      {zolmalau_gemm(e, 1, 0, 2, -1, -1, 1, a, a, 0, c), ZLM_RES_ERR_LAU_ARG_N},
      {zolmalau_gemm(e, 0, 0, 2, 2, -1, 1, a, a, 0, c), ZLM_RES_ERR_LAU_ARG_K},
      {zolmalau_gemv(e, -1, -1, 2, 1, a, a, 0, c), ZLM_RES_ERR_LAU_ARG_TRANSA},
      {zolmalau_gemv(e, 1, -1, -1, 1, a, a, 0, c), ZLM_RES_ERR_LAU_ARG_M},
      {zolmalau_gemv(e, 1, 2, -1, 1, a, a, 0, c), ZLM_RES_ERR_LAU_ARG_N},
      {zolmalau_syrk(e, 2, 2, -1, 1, 1, a, 0, c), ZLM_RES_ERR_LAU_ARG_UPLO},
      {zolmalau_syrk(e, 0, 2, -1, 1, 1, a, 0, c), ZLM_RES_ERR_LAU_ARG_TRANS},
      {zolmalau_syrk(e, 1, 1, -1, -1, 1, a, 0, c), ZLM_RES_ERR_LAU_ARG_N},
      {zolmalau_syrk(e, 1, 1, 2, -1, 1, a, 0, c), ZLM_RES_ERR_LAU_ARG_K},
      {zolmalau_syevd(e, 2, 0, a, c), ZLM_RES_ERR_LAU_ARG_UPLO},
      {zolmalau_syeig(e, -1, 0, a, c), ZLM_RES_ERR_LAU_ARG_UPLO},
      // Arrays with entries to read or write must be given.
      {zolmalau_axpy(e, 2, 1, nullptr, c), ZLM_RES_ERR_NULL_POINTER},
      {zolmalau_dot(e, 2, a, a, nullptr), ZLM_RES_ERR_NULL_POINTER},
      {zolmalau_gemv(e, 1, 2, 1, 1, a, nullptr, 0, c), ZLM_RES_ERR_NULL_POINTER},
      {zolmalau_gemm(e, 0, 0, 2, 2, 2, 1, a, a, 0, nullptr), ZLM_RES_ERR_NULL_POINTER},
      {zolmalau_syrk(e, 0, 0, 2, 2, 1, nullptr, 0, c), ZLM_RES_ERR_NULL_POINTER},
      {zolmalau_potrf(e, 0, 2, nullptr), ZLM_RES_ERR_NULL_POINTER},
      {zolmalau_syevd(e, 0, 2, a, nullptr), ZLM_RES_ERR_NULL_POINTER},
      {zolmalau_syeig(e, 0, 2, nullptr, c), ZLM_RES_ERR_NULL_POINTER},
      {zolmalau_axpy(e, 0, 1, nullptr, nullptr), ZLM_RES_OK},
      {zolmalau_gemm(e, 0, 0, 2, 2, 0, 1, nullptr, nullptr, 0, c), ZLM_RES_OK},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  // No argument error leaves c touched.
  for (double v : c) EXPECT_EQ(v, 0.0);
}

TEST(DenseInterface, SmallKnownResults)
{
  MathEnv m;
  mathenvt *e = m.menv();
  // r starts at -1 so that a result of 0 can only have been written by the call.
  double x[] = {1, 2, 3}, y[] = {1, 1, 1}, r = -1;
  EXPECT_EQ(zolmalau_axpy(e, 3, 2.0, x, y), 0);
  EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{3, 5, 7}));
  const double u[] = {4, 5, 6};
  EXPECT_EQ(zolmalau_dot(e, 3, x, u, &r), 0);
  EXPECT_EQ(r, 32.0);
  // A negative length counts as an empty vector, and the result is still set to 0.
  EXPECT_EQ(zolmalau_dot(e, -1, x, u, &r), 0);
  EXPECT_EQ(r, 0.0);

  // [[1,2],[3,4]] * [[5,6],[7,8]] column-major.
  const double a[] = {1, 3, 2, 4}, b[] = {5, 7, 6, 8};
  // The 9s must vanish, because beta = 0 replaces the old contents.
  double c[] = {9, 9, 9, 9};
  EXPECT_EQ(zolmalau_gemm(e, 0, 0, 2, 2, 2, 1.0, a, b, 0.0, c), 0);
  // The first column is 1*5 + 2*7 = 19 and 3*5 + 4*7 = 43.
  EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{19, 43, 22, 50}));
  // A'B' is the transpose of BA = [[23,34],[31,46]], so the rows of BA appear here as columns.
  EXPECT_EQ(zolmalau_gemm(e, 1, 1, 2, 2, 2, 1.0, a, b, 0.0, c), 0);  // A'B'
  EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{23, 34, 31, 46}));
  // With no rows there is nothing to write, and c keeps the previous product.
  EXPECT_EQ(zolmalau_gemm(e, 0, 0, 0, 2, 2, 1.0, a, b, 0.0, c), 0);
  EXPECT_EQ(c[0], 23.0);
  // With k = 0 the product is empty but beta still applies: 23, 34, 31, 46 are halved.
  EXPECT_EQ(zolmalau_gemm(e, 0, 1, 2, 2, 0, 1.0, a, b, 0.5, c), 0);
  EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{11.5, 17, 15.5, 23}));

  double g[] = {1, 1};
  const double xv[] = {1, 1};
  // The columns of A sum to 4 and 6, and the old g adds 1 to each.
  EXPECT_EQ(zolmalau_gemv(e, 1, 2, 2, 1.0, a, xv, 1.0, g), 0);  // A'x + g
  EXPECT_EQ(std::vector<double>(g, g + 2), (std::vector<double>{5, 7}));

  const double col[] = {1, 2};
  double s[] = {9, 9, 9, 9};
  // Only the lower triangle of [[1,2],[2,4]] is written, so the 9 above the diagonal stays.
  EXPECT_EQ(zolmalau_syrk(e, 0, 0, 2, 1, 1.0, col, 0.0, s), 0);
  EXPECT_EQ(std::vector<double>(s, s + 4), (std::vector<double>{1, 2, 9, 4}));
  // The upper triangle is written this time, which replaces that 9 by 2; the entry below the
  // diagonal is left from the previous call.
  EXPECT_EQ(zolmalau_syrk(e, 1, 1, 2, 1, 1.0, col, 0.0, s), 0);  // a'a, a is 1 x 2
  EXPECT_EQ(std::vector<double>(s, s + 4), (std::vector<double>{1, 2, 2, 4}));
}

TEST(DenseInterface, CholeskyCodes)
{
  MathEnv m;
  double a[] = {4, 2, 2, 3};
  // The factor is [[2,0],[1,sqrt(3 - 1)]]. The entry above the diagonal, a[2], must keep its input
  // value 2.
  EXPECT_EQ(zolmalau_potrf(m.menv(), 0, 2, a), 0);
  EXPECT_EQ(a[0], 2.0);
  EXPECT_EQ(a[1], 1.0);
  EXPECT_EQ(a[2], 2.0);
  EXPECT_NEAR(a[3], std::sqrt(2.0), 1e-15);
  double b[] = {4, 2, 2, 3};
  // With the upper triangle the roles swap: b[2] holds the factor's 1 and b[1] keeps the input 2.
  EXPECT_EQ(zolmalau_potrf(m.menv(), 1, 2, b), 0);
  EXPECT_EQ(b[2], 1.0);
  EXPECT_EQ(b[1], 2.0);
  double bad[] = {1, 2, 2, 1};
  // After the first pivot the second one is 1 - 2*2 = -3, so the matrix is not positive definite.
  EXPECT_EQ(zolmalau_potrf(m.menv(), 0, 2, bad), ZLM_RES_ERR_LAU_NOT_POSITIVE_DEFINITE);
  EXPECT_EQ(zolmalau_potrf(m.menv(), 0, 0, nullptr), 0);
}

TEST(DenseInterface, StatusTranslation)
{
  const int32_t cases[][2] = {{0, ZLM_RES_OK},
                              {1, ZLM_RES_ERR_SPACE},
                              {2, ZLM_RES_ERR_LAU_UNKNOWN},
                              {3, ZLM_RES_ERR_LAU_NOT_POSITIVE_DEFINITE},
                              {4, ZLM_RES_ERR_LAU_UNKNOWN},
                              {5, ZLM_RES_ERR_LAU_UNKNOWN},
                              {7, ZLM_RES_ERR_LAU_UNKNOWN}};
  // Only 0, 1 and 3 have a meaning of their own; the other kernel codes tested, 7 among them, fall
  // back to the unknown error.
  for (auto &c : cases) EXPECT_EQ(zolmalau_rescode(c[0]), c[1]) << c[0];
}

TEST(DenseInterface, EigenDecompositions)
{
  MathEnv m;
  // diag(3, 1): ascending values, unit vectors.
  double a[] = {3, 0, 0, 1}, w[2];
  // The matrix is replaced by its eigenvectors, stored as columns in the order of w.
  EXPECT_EQ(zolmalau_syevd(m.menv(), 0, 2, a, w), 0);
  EXPECT_EQ(w[0], 1.0);
  EXPECT_EQ(w[1], 3.0);
  // The value 1 belongs to the second unit vector and 3 to the first, so the nonzeros land off the
  // diagonal. Their sign is free, hence the absolute value.
  EXPECT_EQ(std::fabs(a[1]), 1.0);
  EXPECT_EQ(std::fabs(a[2]), 1.0);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(a[3], 0.0);

  // Order 3 keeps the small solver's order.
  const double d3[] = {3, 0, 0, 0, 1, 0, 0, 0, 2};
  double w3[3];
  EXPECT_EQ(zolmalau_syeig(m.menv(), 0, 3, d3, w3), 0);
  EXPECT_EQ(std::vector<double>(w3, w3 + 3), (std::vector<double>{3, 1, 2}));
  double v3[9];
  // The decomposition overwrites its matrix, so the constant input is copied first.
  std::copy(d3, d3 + 9, v3);
  EXPECT_EQ(zolmalau_syevd(m.menv(), 0, 3, v3, w3), 0);
  EXPECT_EQ(std::vector<double>(v3, v3 + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  const double t[] = {2, 1, 0, 0, 2, 0, 0, 0, 5};
  // The off-diagonal 1 is given below the diagonal only, which is the triangle that argument 0
  // selects. The values 2 + 1, 2 - 1 and 5 come back unsorted.
  EXPECT_EQ(zolmalau_syeig(m.menv(), 0, 3, t, w3), 0);
  EXPECT_NEAR(w3[0], 3.0, 1e-12);
  EXPECT_NEAR(w3[1], 1.0, 1e-12);
  EXPECT_NEAR(w3[2], 5.0, 1e-12);

  double untouched[] = {-1, -1};
  // Order 0 succeeds without touching the eigenvalue array.
  EXPECT_EQ(zolmalau_syeig(m.menv(), 0, 0, d3, untouched), 0);
  EXPECT_EQ(untouched[0], -1.0);
}

namespace {

// An eigen kernel that fails after writing into its outputs.
void failing_syevd(mathenvt *, int32_t, const double *, double *V, double *w, int32_t n,
                   int32_t *status)
{
  // Spoiling the outputs before failing exposes a caller that lets the kernel write straight into
  // the user's matrix.
  for (int32_t i = 0; i < n * n; ++i) V[i] = 42.0;
  for (int32_t i = 0; i < n; ++i) w[i] = 42.0;
  mathenv_statusset(status, MATHENV_ERR_EIG);
}

// Stands in for the allocation kernel and returns null as if memory had run out.
double *no_memory(mathenvt *, const char *, int, int64_t) { return nullptr; }

}  // namespace

TEST(DenseInterface, FailedDecompositionKeepsTheMatrix)
{
  MathEnv m;
  // The kernel table belongs to the environment, so replacing an entry redirects the calls made
  // with this handle.
  m.menv()->k.syevd = failing_syevd;
  double a[] = {2, 1, 1, 2}, w[2];
  // The eigen failure has no code of its own and is reported as unknown. The matrix must come back
  // as given, although the kernel wrote 42 into its output.
  EXPECT_EQ(zolmalau_syevd(m.menv(), 0, 2, a, w), ZLM_RES_ERR_LAU_UNKNOWN);
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{2, 1, 1, 2}));
  EXPECT_EQ(zolmalau_syeig(m.menv(), 0, 2, a, w), ZLM_RES_ERR_LAU_UNKNOWN);

  m.menv()->k.calloc = no_memory;
  // The failing eigen kernel is still installed, so getting the space error shows that the failed
  // allocation is what gets reported.
  EXPECT_EQ(zolmalau_syevd(m.menv(), 0, 2, a, w), ZLM_RES_ERR_SPACE);
  EXPECT_EQ(zolmalau_syeig(m.menv(), 0, 2, a, w), ZLM_RES_ERR_SPACE);
  EXPECT_EQ(std::vector<double>(a, a + 4), (std::vector<double>{2, 1, 1, 2}));
}

TEST(DenseInterface, ExportedFunctionsRunOnAnEnvironmentOrTheGlobalOne)
{
  // The triangle argument of ZLM_potrf is checked before the handle.
  double a[] = {4, 2, 2, 3}, x[] = {1, 2}, r = 0;
  // Both the handle is null and the triangle is out of range. The error leaves the matrix as it
  // was, and the valid factorization below relies on that.
  EXPECT_EQ(ZLM_potrf(nullptr, static_cast<ZLMuplo_enum>(5), 2, a), ZLM_RES_ERR_LAU_ARG_UPLO);

  // A null environment is the global one.
  EXPECT_EQ(ZLM_dot(nullptr, 2, x, x, &r), ZLM_RES_OK);
  EXPECT_EQ(r, 5.0);
  EXPECT_EQ(ZLM_potrf(nullptr, ZLM_UPLO_LO, 2, a), ZLM_RES_OK);
  EXPECT_DOUBLE_EQ(a[0], 2.0);
  EXPECT_DOUBLE_EQ(a[1], 1.0);
  EXPECT_DOUBLE_EQ(a[3], std::sqrt(2.0));

  ZLMenv_t env = nullptr;
  // The remaining calls need a real environment, so a failure here ends the test.
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
  double w[2], b[] = {2, 1, 1, 2};
  EXPECT_EQ(ZLM_syeig(env, ZLM_UPLO_LO, 2, b, w), ZLM_RES_OK);
  // The matrix [[2,1],[1,2]] has eigenvalues 2 - 1 and 2 + 1, ascending at order 2. The comparison
  // allows for rounding in the last digits.
  EXPECT_DOUBLE_EQ(w[0], 1.0);
  EXPECT_DOUBLE_EQ(w[1], 3.0);
  EXPECT_EQ(ZLM_deleteenv(&env), ZLM_RES_OK);
}
