// Forrest–Tomlin column replacement of the lu object: sequences of updates
// whose solves agree with a fresh factorization, refused unstable updates,
// the refactorization rules, the full eta file and the refactor after
// enlarging when the storage runs out.
#include "lu/lu_fixture.h"

namespace {

std::vector<double> densecol(const SparseMatrix &a, int32_t j)
{
  std::vector<double> c(a.m, 0.0);
  for (const Entry &e : a.cols[j]) c[e.row] += e.value;
  return c;
}

void setcol(SparseMatrix &a, int32_t j, const std::vector<double> &c)
{
  a.cols[j].clear();
  for (int32_t i = 0; i < a.m; ++i)
    if (c[i] != 0) a.add(i, j, c[i]);
}

// Forward and backward solves of the object against the matrix it stands for.
void expectsolves(lut *o, const SparseMatrix &a, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<double> xtrue(a.n);
  for (double &v : xtrue) v = val(rng);
  const std::vector<double> b = a.mul(xtrue), c = a.mult(xtrue);
  std::vector<double> bb = b, cc = c, x(a.n), y(a.n);
  lufslv_solvedense(o, bb.data(), x.data());
  lubslv_solvedense(o, cc.data(), y.data());
  // Backward errors: the residuals are small relative to the data.
  EXPECT_LT(maxabsdiff(a.mul(x), b), 1e-10);
  EXPECT_LT(maxabsdiff(a.mult(y), c), 1e-10);
  // The sparse solves pass the etas as the dense ones do.
  EXPECT_LT(maxabsdiff(sparseforward(o, b, false), x), 1e-10);
  EXPECT_LT(maxabsdiff(sparseforward(o, b, true), x), 1e-10);
  EXPECT_LT(maxabsdiff(sparsebackward(o, c), y), 1e-10);
}

TEST(LuUpdate, SequenceOfUpdatesAgreesWithFreshFactorizations)
{
  TestEnv env = make_test_env();
  for (int32_t n : {6, 40, 150}) {
    SparseMatrix a = make_matrix(Shape::RandomSparse, n, 100 + n, 4.0 / n);
    LuPtr o = make_lu(env.get(), n, n);
    // A strict threshold keeps the growth, and so the residuals, small.
    ludat_puttol(o.get(), LU_TOL_RELPIV, 0.5);
    ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
    std::mt19937 rng(n);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    int32_t done = 0, refactors = 0;
    for (int32_t step = 0; step < 3 * n; ++step) {
      const int32_t j = static_cast<int32_t>(rng() % n);
      // A perturbed copy of the old column keeps the basis nonsingular.
      std::vector<double> c = densecol(a, j);
      for (int32_t t = 0; t < 3; ++t) c[rng() % n] += val(rng);
      const int32_t res = replace(o.get(), j, c);
      if (res == LU_RES_UNSTABLE) {
        expectsolves(o.get(), a, step);
        continue;
      }
      ASSERT_TRUE(res == LU_RES_OK || res == LU_RES_REFACTOR || res == LU_RES_NOROOM) << res;
      if (res == LU_RES_NOROOM && !ludat_isfactored(o.get())) {
        ASSERT_EQ(factor(o.get(), a), LU_RES_OK);  // refused for lack of room: old basis
        ++refactors;
        continue;
      }
      setcol(a, j, c);
      ++done;
      lubas_check(o.get(), "update", step);
      expectsolves(o.get(), a, step);
      if (res != LU_RES_OK) {
        ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
        ++refactors;
      }
    }
    EXPECT_GT(done, n);
    // The updated factor and a fresh one solve alike.
    LuPtr fresh = make_lu(env.get(), n, n);
    ASSERT_EQ(factor(fresh.get(), a), LU_RES_OK);
    std::vector<double> b(n, 1.0), b2(n, 1.0), x1(n), x2(n);
    lufslv_solvedense(o.get(), b.data(), x1.data());
    lufslv_solvedense(fresh.get(), b2.data(), x2.data());
    EXPECT_LT(maxabsdiff(x1, x2), 1e-8);
  }
}

TEST(LuUpdate, ReplacingAColumnByItselfKeepsThePivot)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::Banded, 20, 4);
  LuPtr o = make_lu(env.get(), 20, 20);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  const int32_t r = o->invq[7];
  const double old = o->diag[r];
  EXPECT_EQ(replace(o.get(), 7, densecol(a, 7)), LU_RES_OK);
  EXPECT_NEAR(o->diag[r], old, 1e-12 * std::fabs(old));
  EXPECT_EQ(o->upermlast, r);
  EXPECT_EQ(ludat_getnumupdates(o.get()), 1);
  expectsolves(o.get(), a, 1);
}

TEST(LuUpdate, UnstableUpdateIsRefusedAndChangesNothing)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::RandomSparse, 25, 6, 0.15);
  LuPtr o = make_lu(env.get(), 25, 25);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  const int32_t lupds = o->lupds, nzu = o->nzu;
  // A copy of another column makes the basis singular.
  EXPECT_EQ(replace(o.get(), 3, densecol(a, 11)), LU_RES_UNSTABLE);
  EXPECT_EQ(o->lupds, lupds);
  EXPECT_EQ(o->nzu, nzu);
  EXPECT_EQ(ludat_getnumupdates(o.get()), 0);
  EXPECT_TRUE(ludat_isfactored(o.get()));
  expectsolves(o.get(), a, 2);
  // A zero column: the new pivot is 0.
  EXPECT_EQ(replace(o.get(), 3, std::vector<double>(25, 0.0)), LU_RES_UNSTABLE);
  expectsolves(o.get(), a, 3);
}

TEST(LuUpdate, FixedRefactorFrequency)
{
  TestEnv env = make_test_env();
  SparseMatrix a = make_matrix(Shape::Banded, 15, 2);
  LuPtr o = make_lu(env.get(), 15, 15);
  ludat_putthreshold(o.get(), 1, 3);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  EXPECT_EQ(replace(o.get(), 1, densecol(a, 1)), LU_RES_OK);
  EXPECT_EQ(replace(o.get(), 2, densecol(a, 2)), LU_RES_OK);
  EXPECT_EQ(replace(o.get(), 3, densecol(a, 3)), LU_RES_REFACTOR);
  EXPECT_TRUE(luupdate_shouldrefactor(o.get()));
  expectsolves(o.get(), a, 4);
}

TEST(LuUpdate, FullEtaFileKeepsAValidFactor)
{
  // A dense 2 × 2 basis: every replacement of the column pivoted first in U
  // stores one eta; the eta file holds 2·maxnrow = 4.
  TestEnv env = make_test_env();
  SparseMatrix a(2, 2);
  a.add(0, 0, 2.0);
  a.add(1, 0, 1.0);
  a.add(0, 1, 1.0);
  a.add(1, 1, 3.0);
  LuPtr o = make_lu(env.get(), 2, 2);
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), 100), LU_RES_OK);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  int32_t res = LU_RES_OK, updates = 0;
  for (int32_t step = 0; step < 12 && res == LU_RES_OK; ++step) {
    const int32_t j = o->q[o->upermfirst];
    std::vector<double> c = {1.0 + step, 2.0 - 0.5 * step};
    const int32_t before = o->lupds;
    res = replace(o.get(), j, c);
    ASSERT_TRUE(res == LU_RES_OK || res == LU_RES_NOROOM) << res;
    setcol(a, j, c);
    ++updates;
    EXPECT_EQ(o->lupds, before + 1);
  }
  EXPECT_EQ(res, LU_RES_NOROOM);
  EXPECT_EQ(o->lupds, o->mlu);
  EXPECT_TRUE(ludat_isfactored(o.get()));
  expectsolves(o.get(), a, 5);
  double mn, mx, lmax, umax;
  EXPECT_EQ(lufac_diagstatsfull(o.get(), &mn, &mx, &lmax, &umax), LU_RES_OK);
  EXPECT_GT(lmax, 0.0);
}

TEST(LuUpdate, NoRoomDropsTheFactorAndRefactoringAfterEnlargingWorks)
{
  TestEnv env = make_test_env();
  const int32_t n = 30;
  SparseMatrix a = make_matrix(Shape::RandomSparse, n, 77, 0.1);
  LuPtr o = make_lu(env.get(), n, n);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  // Shrink to the smallest storage that still factors.
  int32_t cap = o->wsze;
  while (cap > 1) {
    LuPtr t = make_lu(env.get(), n, n);
    ASSERT_EQ(ludat_resize(__FILE__, __LINE__, t.get(), cap - 1), LU_RES_OK);
    ASSERT_EQ(load(t.get(), a), LU_RES_OK);
    LuWork w(n, n);
    if (lufac_factor(t.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                     static_cast<int64_t>(w.dwork.size()), w.dwork.data()) != LU_RES_OK)
      break;
    --cap;
  }
  o = make_lu(env.get(), n, n);
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), cap), LU_RES_OK);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  ASSERT_EQ(o->wsze, cap);
  // A dense entering column cannot fit.
  std::vector<double> c(n);
  for (int32_t i = 0; i < n; ++i) c[i] = 1.0 + 0.01 * i;
  int32_t res = LU_RES_OK;
  for (int32_t j = 0; j < n && res != LU_RES_NOROOM; ++j) {
    res = replace(o.get(), j, c);
    if (res == LU_RES_OK || res == LU_RES_REFACTOR) setcol(a, j, c);
    if (res == LU_RES_REFACTOR) {
      ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
    }
  }
  ASSERT_EQ(res, LU_RES_NOROOM);
  EXPECT_FALSE(ludat_isfactored(o.get()));
  EXPECT_EQ(ludat_getresizeflag(o.get()), 1);
  int32_t attempts = 0;
  ASSERT_EQ(factor(o.get(), a, &attempts), LU_RES_OK);
  expectsolves(o.get(), a, 6);
}

}  // namespace
