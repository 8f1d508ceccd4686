// Factor-and-solve residuals of the lu object on random sparse nonsingular
// matrices of several structures and sizes: dense and sparse forward and
// backward solves, the guarded solve, and the condition estimate.
#include "lu/lu_fixture.h"

namespace {

struct Case {
  Shape shape;
  int32_t n;
  double density;
  int32_t rule;
};

class LuSolve : public ::testing::TestWithParam<Case> {};

TEST_P(LuSolve, ForwardAndBackwardResidualsAreSmall)
{
  const Case cs = GetParam();
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SparseMatrix a = make_matrix(cs.shape, cs.n, seed * 7 + cs.n, cs.density);
    LuPtr o = make_lu(env.get(), cs.n, cs.n);
    ludat_putpivotrule(o.get(), cs.rule);
    ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
    int32_t rank = -1;
    ludat_getrank(o.get(), &rank);
    ASSERT_EQ(rank, cs.n);
    ASSERT_TRUE(ludat_isfactored(o.get()));
    lubas_check(o.get(), "test", __LINE__);

    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    std::vector<double> xtrue(cs.n);
    for (double &v : xtrue) v = val(rng);
    const std::vector<double> b = a.mul(xtrue), c = a.mult(xtrue);

    std::vector<double> bb = b, x(cs.n, 0.0);
    lufslv_solvedense(o.get(), bb.data(), x.data());
    EXPECT_LT(maxabsdiff(x, xtrue), 1e-9);
    for (double v : bb) EXPECT_EQ(v, 0.0);

    std::vector<double> cc = c, y(cs.n, 0.0);
    lubslv_solvedense(o.get(), cc.data(), y.data());
    EXPECT_LT(maxabsdiff(y, xtrue), 1e-9);

    EXPECT_LT(maxabsdiff(sparseforward(o.get(), b, false), xtrue), 1e-9);
    EXPECT_LT(maxabsdiff(sparseforward(o.get(), b, true), xtrue), 1e-9);
    EXPECT_LT(maxabsdiff(sparsebackward(o.get(), c), xtrue), 1e-9);

    // A unit right-hand side stays hypersparse: the sparse solves agree with
    // the dense ones.
    std::vector<double> e(cs.n, 0.0), ed(cs.n, 0.0), xd(cs.n, 0.0);
    e[cs.n / 2] = 1.0;
    ed[cs.n / 2] = 1.0;
    lufslv_solvedense(o.get(), ed.data(), xd.data());
    EXPECT_LT(maxabsdiff(sparseforward(o.get(), e, false), xd), 1e-10);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LuSolve,
    ::testing::Values(Case{Shape::PermutedDiagonal, 1, 0, 1}, Case{Shape::PermutedDiagonal, 40, 0, 1},
                      Case{Shape::LowerTriangular, 60, 0.1, 1}, Case{Shape::RandomSparse, 5, 0.4, 1},
                      Case{Shape::RandomSparse, 50, 0.08, 1}, Case{Shape::RandomSparse, 300, 0.01, 1},
                      Case{Shape::RandomSparse, 120, 0.05, 2}, Case{Shape::Banded, 80, 0, 1},
                      Case{Shape::Banded, 80, 0, 2}, Case{Shape::DenseBlock, 40, 0, 1},
                      Case{Shape::DenseBlock, 40, 0, 2}));

TEST(LuSolveEdge, GuardedSolveZeroesComponentsAtTheBound)
{
  TestEnv env = make_test_env();
  SparseMatrix a(2, 2);
  a.add(0, 0, 1e-25);
  a.add(1, 1, 2.0);
  LuPtr o = make_lu(env.get(), 2, 2);
  ludat_puttol(o.get(), LU_TOL_ABSPIV, 1e-30);
  ludat_puttol(o.get(), LU_TOL_DROP, 1e-40);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  std::vector<double> b = {1.0, 4.0}, x(2, -1.0);
  EXPECT_EQ(lufslv_solvedenseguarded(o.get(), 1e24, b.data(), x.data()), LU_RES_BOUND);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[1], 2.0);
  double est = 0;
  std::vector<double> v(2), w(4);
  EXPECT_EQ(lucond_estimate(o.get(), &est, v.data(), 4, w.data()), LU_RES_OVERFLOW);
  EXPECT_EQ(est, -1.0);
}

// A result entry of 1e-13 (below the object's absolute solve drop
// tolerance of 1e-12): the sparse backward solve drops it by default and
// keeps it, as the dense solve does, when the caller's drop tolerance is
// lower. A diagonal basis (no L factor) and a full one (its last stage is
// the Lᵀ kernel).
TEST(LuSolveEdge, SparseBackwardSolveKeepsEntriesAboveTheCallersDropTolerance)
{
  TestEnv env = make_test_env();
  SparseMatrix diag(2, 2), full(3, 3);
  diag.add(0, 0, 1.0);
  diag.add(1, 1, 1e12);
  const double f[3][3] = {{4.0, 1.0, 2.0}, {1.0, 3.0, 1.0}, {2.0, 1.0, 5.0}};
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) full.add(i, j, f[i][j] + 0.1 * i);
  for (const SparseMatrix *a : {&diag, &full}) {
    const int32_t n = a->m;
    LuPtr o = make_lu(env.get(), n, n);
    ASSERT_EQ(factor(o.get(), *a), LU_RES_OK);
    std::vector<double> ytrue(n, 1.0);
    ytrue[1] = 1e-13;
    const std::vector<double> c = a->mult(ytrue);
    std::vector<double> cc = c, y(n, 0.0);
    lubslv_solvedense(o.get(), cc.data(), y.data());
    ASSERT_NEAR(y[1], 1e-13, 1e-14);
    EXPECT_EQ(sparsebackward(o.get(), c)[1], 0.0);
    const std::vector<double> kept = sparsebackward(o.get(), c, 1e-14);
    EXPECT_NEAR(kept[1], y[1], 1e-15);
    EXPECT_LT(maxabsdiff(kept, y), 1e-14);
  }
}

TEST(LuSolveEdge, ConditionEstimate)
{
  TestEnv env = make_test_env();
  // The identity: estimate exactly 1.
  SparseMatrix id(3, 3);
  for (int32_t i = 0; i < 3; ++i) id.add(i, i, 1.0);
  LuPtr o = make_lu(env.get(), 3, 3);
  ASSERT_EQ(factor(o.get(), id), LU_RES_OK);
  double est = 0;
  std::vector<double> v(3), w(6);
  EXPECT_EQ(lucond_estimate(o.get(), &est, v.data(), 6, w.data()), LU_RES_OK);
  EXPECT_EQ(est, 1.0);

  // diag(1, 1e-3) has ‖B⁻¹‖₁ = 1000.
  SparseMatrix d(2, 2);
  d.add(0, 0, 1.0);
  d.add(1, 1, 1e-3);
  LuPtr o2 = make_lu(env.get(), 2, 2);
  ASSERT_EQ(factor(o2.get(), d), LU_RES_OK);
  EXPECT_EQ(lucond_estimate(o2.get(), &est, v.data(), 4, w.data()), LU_RES_OK);
  EXPECT_NEAR(est, 1000.0, 1e-9);

  // Not square, not factored, empty.
  LuPtr r = make_lu(env.get(), 2, 3);
  EXPECT_EQ(lucond_estimate(r.get(), &est, v.data(), 4, w.data()), LU_RES_NOTSQUARE);
  EXPECT_EQ(est, -1.0);
  LuPtr f = make_lu(env.get(), 2, 2);
  EXPECT_EQ(lucond_estimate(f.get(), &est, v.data(), 4, w.data()), LU_RES_NOTFACTORED);
  LuPtr z = make_lu(env.get(), 0, 0);
  ASSERT_EQ(factor(z.get(), SparseMatrix(0, 0)), LU_RES_OK);
  EXPECT_TRUE(ludat_isfactored(z.get()));
  EXPECT_EQ(lucond_estimate(z.get(), &est, v.data(), 4, w.data()), LU_RES_NOTFACTORED);
}

}  // namespace
