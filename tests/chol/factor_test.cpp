// Factorization of structured and random SPD matrices through the object:
// orderings, panel widths, sizes from tiny to tens of thousands, serial
// against parallel, the pivot rules and the failures they report.
#include <cstring>

#include "chol/chol_fixture.h"

namespace {

struct Case {
  const char *name;
  SymMatrix (*make)();
};

SymMatrix lap2_20() { return laplacian(20, 2); }
SymMatrix lap3_8() { return laplacian(8, 3); }
SymMatrix rnd_300() { return random_spd(300, 3, 7); }
SymMatrix aat_200() { return aat(200, 300, 6, 0.5, 11); }
SymMatrix dense_60() { return aat(60, 80, 60, 0.1, 5); }
SymMatrix one() { return random_spd(1, 0, 1); }

const Case kCases[] = {{"lap2_20", lap2_20}, {"lap3_8", lap3_8},   {"rnd_300", rnd_300},
                       {"aat_200", aat_200}, {"dense_60", dense_60}, {"one", one}};

// Every small case, with and without the own ordering, under the default and
// a narrow panel width, serial and parallel: L L^T against P A P^T densely
// and the solve residual of both solve paths.
TEST(Factor, SmallMatricesEveryMethod)
{
  for (const Case &c : kCases)
    for (int32_t method : {0, 4})
      for (int32_t maxwidth : {0, 6})
        for (int32_t threads : {1, 4}) {
          SCOPED_TRACE(testing::Message() << c.name << " method " << method << " width "
                                          << maxwidth << " threads " << threads);
          CholEnv ce(threads);
          SymMatrix A = c.make();
          Factor f(ce, A.n);
          ASSERT_EQ(f.run(A, method, maxwidth), 0);
          EXPECT_LT(f.dense_error(A), 1e-13);
          EXPECT_LT(f.solve_residual(A, 1, 3), 1e-14);
          EXPECT_LT(f.solve_residual(A, threads, 5), 1e-14);
        }
}

// The caller's permutation (method 2) is kept as the starting order: a
// reversed order factors as well as the identity.
TEST(Factor, CallersPermutation)
{
  CholEnv ce(2);
  SymMatrix A = random_spd(200, 4, 21);
  Factor f(ce, A.n);
  std::vector<int32_t> perm(A.n);
  for (int32_t k = 0; k < A.n; ++k) perm[k] = A.n - 1 - k;
  ASSERT_EQ(f.analyze(A, 2, 0, &perm), 0);
  ASSERT_EQ(f.load(A), 0);
  ASSERT_EQ(f.factor(), 0);
  EXPECT_LT(f.dense_error(A), 1e-13);
}

// Larger problems: the values computed on one thread and on several agree,
// and the solves reach machine precision on both.
TEST(Factor, SerialAndParallelGiveTheSameFactor)
{
  const SymMatrix mats[] = {laplacian(120, 2), laplacian(24, 3), aat(3000, 4000, 8, 1e-3, 4)};
  for (const SymMatrix &A : mats) {
    CholEnv c1(1), c8(8);
    Factor f1(c1, A.n), f8(c8, A.n);
    ASSERT_EQ(f1.run(A, 4), 0);
    ASSERT_EQ(f8.run(A, 4), 0);
    ASSERT_EQ(f1.perm(), f8.perm());
    spcholt *a = f1.get(), *b = f8.get();
    ASSERT_EQ(a->npanels, b->npanels);
    double diff = 0.0, scale = 0.0;
    for (int32_t p = 0; p < a->npanels; ++p) {
      const int32_t w = a->width[p], r = a->rows[p];
      ASSERT_EQ(std::memcmp(a->rowidx + a->rowoffset[p], b->rowidx + b->rowoffset[p],
                            sizeof(int32_t) * r),
                0);
      const double *va = a->values + a->valoffset[p], *vb = b->values + b->valoffset[p];
      for (int32_t k = 0; k < r; ++k)
        for (int32_t l = 0; l < std::min(k + 1, w); ++l) {
          diff = std::max(diff, std::fabs(va[k * w + l] - vb[k * w + l]));
          scale = std::max(scale, std::fabs(va[k * w + l]));
        }
    }
    EXPECT_LT(diff, 1e-13 * scale);
    EXPECT_LT(f1.solve_residual(A, 1, 7), 1e-14);
    EXPECT_LT(f8.solve_residual(A, 8, 7), 1e-14);
  }
}

// A loaded matrix can be factored again after a new load with other values.
TEST(Factor, RefactorWithNewValues)
{
  CholEnv ce(2);
  SymMatrix A = laplacian(15, 2);
  Factor f(ce, A.n);
  ASSERT_EQ(f.run(A, 4), 0);
  for (double &v : A.vals) v *= 3.0;
  for (int32_t j = 0; j < A.n; ++j) A.vals[A.start[j]] += 1.0;
  ASSERT_EQ(f.load(A), 0);
  ASSERT_EQ(f.factor(), 0);
  EXPECT_LT(f.dense_error(A), 1e-13);
}

// Pivot mode 1: a negative pivot beyond the tolerance fails with 3; within
// it the pivot is lifted to the tolerance and reported. Matrices [[1, a],
// [a, 1]] with the second pivot 1 - a^2.
TEST(Factor, PivotRuleOnTwoByTwo)
{
  struct Row {
    double a2;  // a^2: the second pivot is 1 - a^2
    int32_t status;
    double pert;  // perturbation of the second column
  };
  const Row table[] = {
      {1.0 + 1e-13, 0, 1e-12 + 1e-13},
      {1.0 + 1e-11, 3, 0.0},
      {0.75, 0, 0.0},
  };
  for (const Row &r : table) {
    CholEnv ce(1);
    std::map<std::pair<int32_t, int32_t>, double> e;
    e[{0, 0}] = 1.0;
    e[{1, 1}] = 1.0;
    e[{1, 0}] = std::sqrt(r.a2);
    SymMatrix A = from_entries(2, e);
    Factor f(ce, 2);
    ASSERT_EQ(f.analyze(A, 0), 0);
    ASSERT_EQ(f.load(A), 0);
    std::vector<double> pert;
    ASSERT_EQ(f.factor(&pert), r.status);
    if (r.status == 0) EXPECT_NEAR(pert[1], r.pert, 1e-15);
  }
}

// Pivot mode 2 on single columns: a dependent column gets the large pivot
// max(1e4 O^2, 1) when its diagonal is tiny against 1, and fails when it
// is clearly negative.
TEST(Factor, PivotModeTwo)
{
  struct Row {
    double d1;  // second diagonal; the first is 1 and the coupling 1
    int32_t status;
    double pivot;  // the second pivot L(1,1)^2
  };
  const Row table[] = {{2.0, 0, 1.0}, {1.0, 0, 1.0}, {0.5, 3, 0.0}};
  for (const Row &r : table) {
    CholEnv ce(1);
    std::map<std::pair<int32_t, int32_t>, double> e;
    e[{0, 0}] = 1.0;
    e[{1, 1}] = r.d1;
    e[{1, 0}] = 1.0;
    SymMatrix A = from_entries(2, e);
    Factor f(ce, 2);
    f.get()->ops.putintparam(f.get(), SPCHOL_IPAR_PIVOTMODE, 2);
    ASSERT_EQ(f.analyze(A, 0), 0);
    ASSERT_EQ(f.load(A), 0);
    ASSERT_EQ(f.factor(), r.status);
    if (r.status == 0) {
      const std::vector<double> L = f.dense_l();
      EXPECT_NEAR(L[3] * L[3], r.pivot, 1e-12);
    }
  }
}

// An indefinite matrix stops with 3 on several threads too, and the object
// can be loaded and factored again afterwards.
TEST(Factor, IndefiniteThenDefinite)
{
  CholEnv ce(4);
  SymMatrix A = laplacian(30, 2);
  SymMatrix B = A;
  for (int32_t j = 0; j < B.n; ++j) B.vals[B.start[j]] -= 4.5;
  Factor f(ce, A.n);
  ASSERT_EQ(f.analyze(B, 4), 0);
  ASSERT_EQ(f.load(B), 0);
  EXPECT_EQ(f.factor(), 3);
  ASSERT_EQ(f.load(A), 0);
  ASSERT_EQ(f.factor(), 0);
  EXPECT_LT(f.solve_residual(A, 4, 1), 1e-14);
}

}  // namespace
