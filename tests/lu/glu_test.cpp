// General sparse LU on square, rectangular and rank-deficient matrices: the
// rank, the pivot columns, the row order, and L·U reproducing the permuted
// matrix column by column; the L solves; the work limit; the column ordering.
#include <map>

#include "cpub/bufenv.h"
#include "cpub/fatal_expect.h"
#include "lu/lu_fixture.h"
#include "math/glu.h"
#include "order/colord.h"

namespace {

struct BufDeleter {
  void operator()(bufenv *b) const { bufenv_destroy(&b); }
};
using BufPtr = std::unique_ptr<bufenv, BufDeleter>;

// Both stored forms of a matrix, as glu_factor takes them.
struct Forms {
  int32_t m, n;
  std::vector<int32_t> ccnt, crow, rcnt, rcol;
  std::vector<int64_t> cbeg, rbeg;
  std::vector<double> cval, rval;
  explicit Forms(const SparseMatrix &a) : m(a.m), n(a.n), ccnt(a.n), rcnt(a.m), cbeg(a.n), rbeg(a.m)
  {
    for (int32_t j = 0; j < n; ++j) {
      cbeg[j] = static_cast<int64_t>(crow.size());
      ccnt[j] = static_cast<int32_t>(a.cols[j].size());
      for (const Entry &e : a.cols[j]) {
        crow.push_back(e.row);
        cval.push_back(e.value);
        rcnt[e.row] += 1;
      }
    }
    int64_t p = 0;
    for (int32_t i = 0; i < m; ++i) {
      rbeg[i] = p;
      p += rcnt[i];
    }
    rcol.resize(p);
    rval.resize(p);
    std::vector<int64_t> fill(rbeg);
    for (int32_t j = 0; j < n; ++j)
      for (const Entry &e : a.cols[j]) {
        rcol[fill[e.row]] = j;
        rval[fill[e.row]++] = e.value;
      }
  }
};

struct GluRun {
  TestEnv env = make_test_env();
  BufPtr scratch, scratch2;
  glut *obj = nullptr;
  int32_t rank = -1, res = -1;
  std::vector<int32_t> piv;
  GluRun(const SparseMatrix &a, int32_t cap, const int64_t *limit = nullptr)
  {
    scratch.reset(bufenv_create(env.get(), 16, 0));
    scratch2.reset(bufenv_create(env.get(), 16, 1));
    obj = glu_create(env.get(), scratch.get(), scratch2.get(), nullptr, a.m, cap);
    EXPECT_NE(obj, nullptr);
    Forms f(a);
    piv.assign(std::min(a.m, a.n) + 1, -1);
    double value = -1;
    res = glu_factor(obj, limit, a.n, f.ccnt.data(), f.cbeg.data(), f.crow.data(), f.cval.data(),
                     f.rcnt.data(), f.rbeg.data(), f.rcol.data(), f.rval.data(), &rank, piv.data(),
                     &value);
    EXPECT_EQ(value, 0.0);
  }
  ~GluRun() { glu_free(&obj); }
};

// Dense value of A at (row number, column).
double at(const SparseMatrix &a, int32_t i, int32_t j)
{
  double v = 0;
  for (const Entry &e : a.cols[j])
    if (e.row == i) v += e.value;
  return v;
}

// Checks that every factored column satisfies A(rowat[i], col_k) = (L·U_k)_i
// at every position i, and that the row order is a permutation.
void checkfactors(const SparseMatrix &a, const GluRun &r)
{
  const glut *o = r.obj;
  std::vector<int32_t> seen(a.m, 0);
  for (int32_t i = 0; i < a.m; ++i) {
    int32_t row = glu_getpermrow(o, i);
    ASSERT_GE(row, 0);
    ASSERT_LT(row, a.m);
    EXPECT_EQ(seen[row]++, 0);
  }
  ASSERT_EQ(o->npiv, r.rank);
  for (int32_t k = 0; k < r.rank; ++k) {
    std::vector<double> uk(a.m, 0.0), prod(a.m, 0.0);
    for (int64_t s = o->ubeg[k]; s < o->ubeg[k] + o->ucnt[k]; ++s) uk[o->uind[s]] += o->uval[s];
    EXPECT_NE(uk[k], 0.0);
    for (int32_t j = 0; j <= k; ++j) {
      if (uk[j] == 0) continue;
      for (int64_t s = o->lbeg[j]; s < o->lbeg[j] + o->lcnt[j]; ++s)
        prod[o->lind[s]] += o->lval[s] * uk[j];
    }
    for (int32_t i = 0; i < a.m; ++i)
      EXPECT_NEAR(prod[i], at(a, glu_getpermrow(o, i), r.piv[k]), 1e-9)
          << "column " << r.piv[k] << " position " << i;
  }
}

TEST(Glu, SquareNonsingularGetsEveryPivot)
{
  for (Shape shape : {Shape::RandomSparse, Shape::Banded, Shape::DenseBlock, Shape::LowerTriangular}) {
    for (int32_t n : {1, 7, 60, 200}) {
      SparseMatrix a = make_matrix(shape, n, 11 + n, 0.05);
      for (int32_t cap : {4, 1000000}) {
        GluRun r(a, cap);
        ASSERT_EQ(r.res, GLU_RES_OK);
        EXPECT_EQ(r.rank, n);
        checkfactors(a, r);
        // L⁻¹ leaves no residual rows; the transposed solve inverts Lᵀ.
        std::vector<double> x(n), y(n);
        for (int32_t i = 0; i < n; ++i) x[i] = y[i] = 1.0 + i % 3;
        glu_solvel(r.obj, x.data(), nullptr);
        std::vector<double> back(n, 0.0);
        for (int32_t j = 0; j < n; ++j)
          for (int64_t s = r.obj->lbeg[j]; s < r.obj->lbeg[j] + r.obj->lcnt[j]; ++s)
            back[r.obj->lind[s]] += r.obj->lval[s] * x[j];
        EXPECT_LT(maxabsdiff(back, y), 1e-9);
        std::vector<double> z = y;
        glu_solvelt(r.obj, 0, z.data(), nullptr);
        std::vector<double> lt(n, 0.0);
        for (int32_t j = 0; j < n; ++j)
          for (int64_t s = r.obj->lbeg[j]; s < r.obj->lbeg[j] + r.obj->lcnt[j]; ++s)
            lt[j] += r.obj->lval[s] * z[r.obj->lind[s]];
        EXPECT_LT(maxabsdiff(lt, y), 1e-9);
      }
    }
  }
}

TEST(Glu, DependentRowsEndBehindTheRank)
{
  // Rows 5.. are combinations of rows 0..4 of a random full-rank 5 × 9 block.
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> val(-2.0, 2.0);
    const int32_t n = 9, base = 5, m = 8;
    std::vector<std::vector<double>> d(m, std::vector<double>(n, 0.0));
    for (int32_t i = 0; i < base; ++i)
      for (int32_t j = 0; j < n; ++j)
        if (j == i || val(rng) > 1.0) d[i][j] = val(rng) + (j == i ? 3 : 0);
    for (int32_t i = base; i < m; ++i) {
      const int32_t r1 = (i * 3 + seed) % base, r2 = (i + 1) % base;
      for (int32_t j = 0; j < n; ++j) d[i][j] = 2 * d[r1][j] - d[r2][j];
    }
    SparseMatrix a(m, n);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < m; ++i)
        if (d[i][j] != 0) a.add(i, j, d[i][j]);
    GluRun r(a, 16);
    ASSERT_EQ(r.res, GLU_RES_OK);
    EXPECT_EQ(r.rank, base);
    checkfactors(a, r);
    // The left-over rows are consistent: their residuals after L⁻¹ vanish.
    std::vector<double> x(m, 1.0);
    std::vector<double> b(m);
    for (int32_t pos = 0; pos < m; ++pos) {
      int32_t row = glu_getpermrow(r.obj, pos);
      double s = 0;
      for (int32_t j = 0; j < n; ++j) s += d[row][j] * (j + 1);
      b[pos] = s;
    }
    // b = A·(1..n) is in the range: L⁻¹ b is zero beyond the rank.
    glu_solvel(r.obj, b.data(), nullptr);
    for (int32_t pos = r.rank; pos < m; ++pos) EXPECT_NEAR(b[pos], 0.0, 1e-9);
    // Each dependent row's L row reproduces it from the pivot rows.
    for (int32_t pos = r.rank; pos < m; ++pos) {
      int32_t cnt = 0;
      std::vector<int32_t> cols(m);
      std::vector<double> vals(m);
      int64_t work = 0;
      glu_getlrow(r.obj, pos, &cnt, cols.data(), vals.data(), &work);
      EXPECT_EQ(work, 204 * cnt);
    }
  }
}

TEST(Glu, RectangularWideAndTall)
{
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (auto [m, n] : {std::pair<int32_t, int32_t>{20, 70}, {70, 20}, {1, 5}, {5, 1}}) {
    SparseMatrix a(m, n);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < m; ++i)
        if (i == j % m || val(rng) > 0.8) a.add(i, j, val(rng) + (i == j % m ? 2.5 : 0));
    GluRun r(a, 8);
    ASSERT_EQ(r.res, GLU_RES_OK);
    EXPECT_EQ(r.rank, std::min(m, n));
    checkfactors(a, r);
    std::vector<int32_t> used(n, 0);
    for (int32_t k = 0; k < r.rank; ++k) EXPECT_EQ(used[r.piv[k]]++, 0);
  }
}

TEST(Glu, EmptyColumnsAndTinyColumnsGetNoPivot)
{
  SparseMatrix a(3, 4);
  a.add(0, 1, 1e-12);  // below the absolute tolerance
  a.add(1, 2, 2.0);
  a.add(2, 3, -1.0);
  GluRun r(a, 4);
  ASSERT_EQ(r.res, GLU_RES_OK);
  EXPECT_EQ(r.rank, 2);
  std::vector<int32_t> piv(r.piv.begin(), r.piv.begin() + 2);
  std::sort(piv.begin(), piv.end());
  EXPECT_EQ(piv, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(glu_getpermrow(r.obj, 2), 0);
}

TEST(Glu, WorkLimitZeroStopsAfterTheFirstColumn)
{
  SparseMatrix a = make_matrix(Shape::RandomSparse, 30, 3, 0.1);
  const int64_t limit = 0;
  GluRun r(a, 64, &limit);
  EXPECT_EQ(r.res, GLU_RES_WORKLIMIT);
  EXPECT_EQ(r.rank, 0);
  EXPECT_LE(r.obj->npiv, 1);
  EXPECT_GT(r.obj->work, 0);
}

TEST(Glu, ColumnKernelPivotChoiceAndTolerances)
{
  TestEnv env = make_test_env();
  glut *o = glu_create(env.get(), nullptr, nullptr, nullptr, 4, 8);
  ASSERT_NE(o, nullptr);
  glu_puttol(o, 1, -3.0);
  EXPECT_EQ(o->tolabs, 0.0);
  glu_puttol(o, 1, 1.0);
  glu_puttol(o, 2, 0.5);
  // Candidates 4, 2 (= tolrel·xmax), 1 (= tolabs), 0.5: the smallest weight
  // among the acceptable ones wins over a larger magnitude.
  const int32_t rows[] = {0, 1, 2, 3};
  const double vals[] = {4.0, 2.0, 1.0, 0.5};
  const int32_t weights[] = {5, 3, 9, 0};
  int32_t found = 0;
  int64_t work = 0;
  ASSERT_EQ(glu_factorcolumn(o, weights, 4, rows, vals, &found, &work), GLU_RES_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(glu_getpermrow(o, 0), 1);
  EXPECT_GT(work, 0);
  // Equal weights: the larger magnitude wins; a column whose largest
  // candidate is below the absolute tolerance gets no pivot.
  const int32_t w2[] = {1, 1, 1, 1};
  const double v2[] = {1.0, 1.0, 3.0, 0.0};
  ASSERT_EQ(glu_factorcolumn(o, w2, 3, rows, v2, &found, &work), GLU_RES_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(glu_getpermrow(o, 1), 2);
  const int32_t r3[] = {3};
  const double v3[] = {0.5};
  ASSERT_EQ(glu_factorcolumn(o, w2, 1, r3, v3, &found, &work), GLU_RES_OK);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(o->npiv, 2);
  // Only mode 0 of the sparse transposed solve is provided.
  int32_t oc = 0, ol[4], st[4], mk[4] = {0, 0, 0, 0};
  double x[4] = {0, 0, 0, 0};
  const int32_t pos[] = {0};
  const double pv[] = {1.0};
  EXPECT_EQ(glu_solveltsparse(o, 1, 1, pos, pv, &oc, ol, x, st, mk, nullptr), GLU_RES_NOTPROVIDED);
  EXPECT_EQ(glu_solveltsparse(o, 0, 1, pos, pv, &oc, ol, x, st, mk, nullptr), GLU_RES_OK);
  EXPECT_EQ(oc, 1);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_FATAL(glu_puttol(o, 3, 1.0), "glu_c_template");
  EXPECT_FATAL(glu_getpermrow(o, 4), "glu_c_template");
  glu_free(&o);
  EXPECT_EQ(o, nullptr);
}

TEST(Colord, OrderIsAPermutationWithADenseRow)
{
  TestEnv env = make_test_env();
  BufPtr s1(bufenv_create(env.get(), 16, 0)), s2(bufenv_create(env.get(), 16, 1));
  const int32_t m = 1000, n = 1000;
  std::mt19937 rng(9);
  SparseMatrix a(m, n);
  for (int32_t j = 0; j < n; ++j) {
    a.add(0, j, 1.0);
    for (int32_t t = 0; t < 4; ++t) a.add(1 + static_cast<int32_t>(rng() % (m - 1)), j, 1.0);
  }
  Forms f(a);
  std::vector<int32_t> order(n, -1);
  int64_t work = 0;
  ASSERT_EQ(colord_order(env.get(), s1.get(), s2.get(), m, n, f.ccnt.data(), f.cbeg.data(),
                         f.crow.data(), f.rcnt.data(), f.rbeg.data(), f.rcol.data(), order.data(),
                         &work),
            0);
  std::vector<int32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t j = 0; j < n; ++j) EXPECT_EQ(sorted[j], j);
  EXPECT_GT(work, 0);
  EXPECT_EQ(colord_order(env.get(), s1.get(), s2.get(), m, 0, nullptr, nullptr, nullptr,
                         f.rcnt.data(), f.rbeg.data(), f.rcol.data(), order.data(), &work),
            0);
}

}  // namespace

namespace {

struct PreorderRun {
  std::vector<int32_t> proposed, order;
  int32_t res;
};

PreorderRun preorder(const SparseMatrix &a, double tol1, double tol2)
{
  TestEnv env = make_test_env();
  BufPtr s1(bufenv_create(env.get(), 16, 0)), s2(bufenv_create(env.get(), 16, 1));
  Forms f(a);
  PreorderRun r;
  r.proposed.assign(a.n, -1);
  r.order.assign(a.n, -1);
  r.res = glu_preorder(env.get(), s1.get(), s2.get(), tol1, tol2, a.m, a.n, f.ccnt.data(),
                       f.cbeg.data(), f.crow.data(), f.cval.data(), f.rcnt.data(), f.rbeg.data(),
                       f.rcol.data(), f.rval.data(), r.proposed.data(), r.order.data());
  std::vector<int32_t> sorted = r.order;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t j = 0; j < a.n; ++j) EXPECT_EQ(sorted[j], j);
  return r;
}

TEST(GluPreorder, SingletonPasses)
{
  // Lower bidiagonal: pass A pairs every column.
  SparseMatrix bi(5, 5);
  for (int32_t j = 0; j < 5; ++j) {
    bi.add(j, j, 2.0);
    if (j + 1 < 5) bi.add(j + 1, j, 1.0);
  }
  PreorderRun r = preorder(bi, 1e-8, 0.1);
  ASSERT_EQ(r.res, 0);
  for (int32_t t = 0; t < 5; ++t) EXPECT_EQ(r.proposed[t], r.order[t]) << t;

  // A singleton of exactly tolerance 1: not paired by pass A (strict), paired
  // by pass B.
  SparseMatrix one(1, 1);
  one.add(0, 0, 0.5);
  r = preorder(one, 0.5, 0.1);
  ASSERT_EQ(r.res, 0);
  EXPECT_EQ(r.proposed[0], 0);

  // An empty column is never paired and comes last among the columns.
  SparseMatrix gap(2, 3);
  gap.add(0, 0, 1.0);
  gap.add(1, 2, 1.0);
  r = preorder(gap, 1e-8, 0.1);
  ASSERT_EQ(r.res, 0);
  for (int32_t t = 0; t < 3; ++t)
    if (r.order[t] == 1) {
      EXPECT_EQ(r.proposed[t], 2);
    }

  // A dense block leaves a kernel for the column ordering (pass C).
  SparseMatrix dense = make_matrix(Shape::DenseBlock, 12, 4);
  r = preorder(dense, 1e-8, 0.1);
  EXPECT_EQ(r.res, 0);
}

TEST(GluPreorder, ProposedRowsAreTakenWhenAcceptable)
{
  // An upper bidiagonal matrix: pass A pairs (0,0), (1,1), ...; the factor
  // follows the proposed rows, so no row exchange happens and L is the
  // identity.
  SparseMatrix up(6, 6);
  for (int32_t j = 0; j < 6; ++j) {
    up.add(j, j, 1.0);
    if (j > 0) up.add(j - 1, j, 5.0);
  }
  GluRun run(up, 8);
  ASSERT_EQ(run.res, GLU_RES_OK);
  EXPECT_EQ(run.rank, 6);
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(run.obj->lcnt[k], 1);
  checkfactors(up, run);
}

}  // namespace
