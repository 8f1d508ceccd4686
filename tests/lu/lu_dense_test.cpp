// The dense stage of the lu factorization: an active part that has filled in
// is factored as one dense block with partial pivoting, taken when its
// sparse pivots have become expensive (a random fill's early, a band's only
// at the fixed share). Its solves are held against a dense reference
// (Gaussian elimination with partial pivoting written out here), before and
// after column replacements; a dependent column is left for the completion
// of the factor; back pivots and structural defects around the block keep
// the rank, also where L and U are dropped; the block's storage is grown or
// asked for; the progress callback and the work limit stop it.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lu/lu_fixture.h"

namespace {

// A square matrix with every entry drawn from [-1, 1] (no dominant
// diagonal: the pivot order matters).
SparseMatrix densematrix(int32_t n, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  SparseMatrix a(n, n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) a.add(i, j, val(rng));
  return a;
}

// x with A x = b (transposed: Aᵀ x = b) by Gaussian elimination with partial
// pivoting on a dense copy.
std::vector<double> densesolve(const SparseMatrix &a, std::vector<double> b, bool transposed)
{
  const int32_t n = a.n;
  std::vector<std::vector<double>> d(n, std::vector<double>(n, 0.0));
  for (int32_t j = 0; j < n; ++j)
    for (const Entry &e : a.cols[j]) (transposed ? d[j][e.row] : d[e.row][j]) += e.value;
  for (int32_t k = 0; k < n; ++k) {
    int32_t p = k;
    for (int32_t i = k + 1; i < n; ++i)
      if (std::fabs(d[i][k]) > std::fabs(d[p][k])) p = i;
    std::swap(d[k], d[p]);
    std::swap(b[k], b[p]);
    for (int32_t i = k + 1; i < n; ++i) {
      const double l = d[i][k] / d[k][k];
      for (int32_t j = k; j < n; ++j) d[i][j] -= l * d[k][j];
      b[i] -= l * b[k];
    }
  }
  std::vector<double> x(n, 0.0);
  for (int32_t k = n - 1; k >= 0; --k) {
    double s = b[k];
    for (int32_t j = k + 1; j < n; ++j) s -= d[k][j] * x[j];
    x[k] = s / d[k][k];
  }
  return x;
}

double relativediff(const std::vector<double> &x, const std::vector<double> &ref)
{
  double big = 0;
  for (double v : ref) big = std::max(big, std::fabs(v));
  return maxabsdiff(x, ref) / std::max(big, 1.0);
}

// The dense and sparse solves of the object, forward and backward, against
// the dense reference of the matrix it stands for.
void expectreference(lut *o, const SparseMatrix &a, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<double> b(a.n), c(a.n);
  for (double &v : b) v = val(rng);
  for (double &v : c) v = val(rng);
  const std::vector<double> xref = densesolve(a, b, false), yref = densesolve(a, c, true);
  std::vector<double> bb = b, cc = c, x(a.n), y(a.n);
  lufslv_solvedense(o, bb.data(), x.data());
  lubslv_solvedense(o, cc.data(), y.data());
  EXPECT_LT(relativediff(x, xref), 1e-10);
  EXPECT_LT(relativediff(y, yref), 1e-10);
  EXPECT_LT(relativediff(sparseforward(o, b, false), xref), 1e-10);
  EXPECT_LT(relativediff(sparsebackward(o, c, 0.0), yref), 1e-10);
}

// The same for matrices too large for the reference: solves of A x = A v
// and Aᵀ y = Aᵀ v have small backward errors and come close to v.
void expectsolves(lut *o, const SparseMatrix &a, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(1.0, 2.0);
  std::vector<double> v(a.n), rowsum(a.m, 0.0), colsum(a.n, 0.0);
  for (double &t : v) t = val(rng);
  for (int32_t j = 0; j < a.n; ++j)
    for (const Entry &e : a.cols[j]) {
      rowsum[e.row] += std::fabs(e.value);
      colsum[j] += std::fabs(e.value);
    }
  const double rmax = *std::max_element(rowsum.begin(), rowsum.end());
  const double cmax = *std::max_element(colsum.begin(), colsum.end());
  const std::vector<double> b = a.mul(v), c = a.mult(v);
  std::vector<double> bb = b, cc = c, x(a.n), y(a.n);
  lufslv_solvedense(o, bb.data(), x.data());
  lubslv_solvedense(o, cc.data(), y.data());
  EXPECT_LT(maxabsdiff(a.mul(x), b) / (rmax * 2.0), 1e-11);
  EXPECT_LT(maxabsdiff(a.mult(y), c) / (cmax * 2.0), 1e-11);
  EXPECT_LT(maxabsdiff(x, v), 1e-8);
  EXPECT_LT(maxabsdiff(y, v), 1e-8);
  EXPECT_LT(maxabsdiff(sparseforward(o, b, false), x), 1e-10);
  EXPECT_LT(maxabsdiff(sparsebackward(o, c, 0.0), y), 1e-10);
}

double lmax(const lut *o)
{
  double lo = 0, hi = 0, l = 0;
  lufac_diagstats(o, &lo, &hi, &l, nullptr);
  return l;
}

TEST(LuDense, ADenseNucleusIsFactoredByPartialPivoting)
{
  TestEnv env = make_test_env();
  struct {
    int32_t n, rule;
    bool dense;
  } cases[] = {
      {512, 1, true},   // the smallest block taken
      {601, 1, true},   // panels and kernel blocks with a remainder
      {511, 1, false},  // too small: the sparse stage finishes it
      {520, 2, false},  // rule 2 tests rows too: always sparse
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " rule " << c.rule);
    const SparseMatrix a = densematrix(c.n, 7 + c.n);
    LuPtr o = make_lu(env.get(), c.n, c.n);
    ludat_putpivotrule(o.get(), c.rule);
    ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
    ASSERT_TRUE(ludat_isfactored(o.get()));
    lubas_check(o.get(), "dense", __LINE__);
    EXPECT_EQ(o->stats.densedim, c.dense ? c.n : 0);
    // Each dense pivot is the largest entry left in its column: no
    // multiplier exceeds 1, where the default threshold allows 100.
    if (c.dense) EXPECT_LE(lmax(o.get()), 1.0);
    EXPECT_EQ(static_cast<int64_t>(o->nzl) + o->nzu, static_cast<int64_t>(c.n) * c.n - c.n);
    expectreference(o.get(), a, 3);
  }
}

// A band of half width b with a weighted diagonal: Markowitz pivots at its
// ends fill in next to nothing outside it, so each costs about b² however
// far the elimination has gone, while the share of the active part that
// the band fills grows as that part shrinks.
SparseMatrix bandmatrix(int32_t n, int32_t b, uint32_t seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  SparseMatrix a(n, n);
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = std::max(0, j - b); i <= std::min(n - 1, j + b); ++i)
      a.add(i, j, i == j ? 4.0 + val(rng) : val(rng));
  return a;
}

// The block is taken once a sparse pivot does more work than a twentieth of
// a dense pivot on the whole active part, and at the latest once 30% of
// that part is filled. A nucleus that fills in at random gets expensive
// pivots early: its block is taken on their work, well before the share.
// A band keeps its pivots cheap: its block waits for the share, and is
// larger than the work of its pivots would make it.
TEST(LuDense, TheBlockIsTakenOnTheWorkOfTheSparsePivots)
{
  TestEnv env = make_test_env();
  struct {
    const char *name;
    SparseMatrix a;
    int32_t mindim, maxdim;
    double minshare, maxshare;
  } cases[] = {
      {"random fill", fillinbasis(2600, 5), 550, 1300, 0.15, 0.27},
      {"band", bandmatrix(1500, 100, 3), 600, 700, 0.3, 0.4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = c.a.n;
    LuPtr o = make_lu(env.get(), n, n);
    ludat_puttol(o.get(), LU_TOL_RELPIV, 0.1);
    ASSERT_EQ(factor(o.get(), c.a), LU_RES_OK);
    ASSERT_TRUE(ludat_isfactored(o.get()));
    const int32_t dim = o->stats.densedim;
    const double share =
        static_cast<double>(o->stats.denseentries) / (static_cast<double>(dim) * dim);
    EXPECT_GE(dim, c.mindim);
    EXPECT_LE(dim, c.maxdim);
    EXPECT_GE(share, c.minshare);
    EXPECT_LE(share, c.maxshare);
    expectsolves(o.get(), c.a, 13);
  }
}

TEST(LuDense, AFillingNucleusTurnsDensePartWayAndTakesUpdates)
{
  TestEnv env = make_test_env();
  // Its dense block has some 550 rows.
  SparseMatrix a = fillinbasis(2600, 5);
  const int32_t n = a.n;
  for (bool grow : {false, true}) {
    SCOPED_TRACE(grow ? "grown while factoring" : "restarted with more storage");
    LuPtr o = make_lu(env.get(), n, n);
    // A threshold that keeps the factor of such a basis stable (at the
    // default 0.01 its U grows by orders of magnitude).
    ludat_puttol(o.get(), LU_TOL_RELPIV, 0.1);
    ludat_putgrowwhilefactor(o.get(), grow ? 1 : 0);
    ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
    ASSERT_TRUE(ludat_isfactored(o.get()));
    lubas_check(o.get(), "fill-in", __LINE__);
    EXPECT_GE(o->stats.densedim, 512);
    EXPECT_LT(o->stats.densedim, n / 2);
    expectsolves(o.get(), a, 11);
  }
  // Column replacements on a factor with a dense part; grown while
  // factoring, it leaves them room.
  LuPtr o = make_lu(env.get(), n, n);
  ludat_putgrowwhilefactor(o.get(), 1);
  ludat_puttol(o.get(), LU_TOL_RELPIV, 0.1);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  ASSERT_GT(o->stats.densedim, 0);
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  for (int32_t t = 0; t < 5; ++t) {
    const int32_t j = static_cast<int32_t>(rng() % n);
    std::vector<double> c(n, 0.0);
    c[j] = 2.0;
    for (int32_t k = 0; k < 6; ++k) c[rng() % n] += val(rng);
    ASSERT_EQ(replace(o.get(), j, c), LU_RES_OK) << "update " << t;
    a.cols[j].clear();
    for (int32_t i = 0; i < n; ++i)
      if (c[i] != 0) a.add(i, j, c[i]);
    expectsolves(o.get(), a, 100 + t);
  }
  lubas_check(o.get(), "updated", __LINE__);
}

TEST(LuDense, ADependentColumnIsLeftForTheCompletion)
{
  TestEnv env = make_test_env();
  const int32_t n = 520;
  // Entries in eighths, so that column 10 = column 3 + 2 column 5 exactly.
  std::mt19937 rng(23);
  SparseMatrix a(n, n);
  std::vector<std::vector<double>> cols(n, std::vector<double>(n));
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i) cols[j][i] = static_cast<int32_t>(rng() % 17 - 8) / 8.0;
  for (int32_t i = 0; i < n; ++i) cols[10][i] = cols[3][i] + 2 * cols[5][i];
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i)
      if (cols[j][i] != 0) a.add(i, j, cols[j][i]);
  LuPtr o = make_lu(env.get(), n, n);
  ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
  EXPECT_EQ(o->stats.densedim, n);
  int32_t rank = 0;
  ludat_getrank(o.get(), &rank);
  EXPECT_EQ(rank, n - 1);
  EXPECT_EQ(o->factormode, 2);
  // The completion puts a unit column in place of one of the three.
  std::vector<int32_t> colmap(n, -1);
  ASSERT_EQ(lufac_fillsingular(o.get(), 1.0, colmap.data()), LU_RES_OK);
  ASSERT_TRUE(ludat_isfactored(o.get()));
  lubas_check(o.get(), "completed", __LINE__);
  int32_t mapped = -1, count = 0;
  for (int32_t j = 0; j < n; ++j)
    if (colmap[j] != n) {
      mapped = j;
      ++count;
    }
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(mapped == 3 || mapped == 5 || mapped == 10) << mapped;
  a.cols[mapped].clear();
  a.add(colmap[mapped], mapped, 1.0);
  expectreference(o.get(), a, 29);
}

TEST(LuDense, TheBlockGetsItsStorageByGrowingOrByARestart)
{
  TestEnv env = make_test_env();
  // 512 rows: the row blocks of the loaded matrix take its entries exactly.
  const SparseMatrix a = densematrix(512, 41);
  const int32_t n = a.n;
  LuWork w(n, n);
  // Room for the matrix and little more: the block needs n² entries beside
  // the row file and the factor as many again.
  const int32_t cap = static_cast<int32_t>(a.nnz()) + 8 * n;
  {
    LuPtr o = make_lu(env.get(), n, n);
    ludat_putgrowwhilefactor(o.get(), 1);
    ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), cap), LU_RES_OK);
    ASSERT_EQ(load(o.get(), a), LU_RES_OK);
    ASSERT_EQ(lufac_factor(o.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                           static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
              LU_RES_OK);
    EXPECT_EQ(o->stats.densedim, n);
    EXPECT_GT(ludat_getcapacity(o.get()), cap);
    expectreference(o.get(), a, 43);
  }
  // Without growth the block that does not fit ends the run and asks for
  // more, enough for the block: the restart takes it at once.
  LuPtr o = make_lu(env.get(), n, n);
  ASSERT_EQ(ludat_resize(__FILE__, __LINE__, o.get(), cap), LU_RES_OK);
  ASSERT_EQ(load(o.get(), a), LU_RES_OK);
  EXPECT_EQ(lufac_factor(o.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                         static_cast<int64_t>(w.dwork.size()), w.dwork.data()),
            LU_RES_STORAGE);
  EXPECT_EQ(ludat_getresizeflag(o.get()), 1);
  int32_t attempts = 0;
  ASSERT_EQ(factor(o.get(), a, &attempts), LU_RES_OK);
  EXPECT_EQ(attempts, 2);  // the first repeats the run above in its storage
  EXPECT_EQ(o->stats.densedim, n);
  expectreference(o.get(), a, 47);
}

// The rank of a by Gaussian elimination with partial pivoting on a dense
// copy, taking entries below 1e-9 as zero.
int32_t denserank(const SparseMatrix &a)
{
  const int32_t n = a.n;
  std::vector<std::vector<double>> d(n, std::vector<double>(n, 0.0));
  for (int32_t j = 0; j < n; ++j)
    for (const Entry &e : a.cols[j]) d[e.row][j] += e.value;
  int32_t rank = 0;
  for (int32_t j = 0; j < n && rank < n; ++j) {
    int32_t p = rank;
    for (int32_t i = rank + 1; i < n; ++i)
      if (std::fabs(d[i][j]) > std::fabs(d[p][j])) p = i;
    if (std::fabs(d[p][j]) < 1e-9) continue;
    std::swap(d[rank], d[p]);
    for (int32_t i = rank + 1; i < n; ++i) {
      const double l = d[i][j] / d[rank][j];
      if (l != 0.0)
        for (int32_t k = j; k < n; ++k) d[i][k] -= l * d[rank][k];
    }
    ++rank;
  }
  return rank;
}

TEST(LuDense, BackPivotsAndStructuralDefectsKeepTheRankWhetherOrNotTheFactorIsKept)
{
  TestEnv env = make_test_env();
  // A dense block (60 percent of its entries) with row singletons, whose
  // columns become back pivots that the block carries as U entries, and
  // column singletons; then a zero column, two columns whose one entry is
  // in the same row, or a copy of a column.
  for (uint32_t seed = 0; seed < 3; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> val(-1.0, 1.0), u01(0.0, 1.0);
    const int32_t n = 600;
    std::vector<std::vector<double>> d(n, std::vector<double>(n, 0.0));
    for (auto &col : d)
      for (double &v : col)
        if (u01(rng) < 0.6) v = val(rng);
    for (int32_t t = 0; t < 20; ++t) {
      const int32_t i = static_cast<int32_t>(rng() % n), c = static_cast<int32_t>(rng() % n);
      for (auto &col : d) col[i] = 0.0;
      d[c][i] = 1.0 + u01(rng);
    }
    for (int32_t t = 0; t < 10; ++t) {
      const int32_t j = static_cast<int32_t>(rng() % n);
      std::fill(d[j].begin(), d[j].end(), 0.0);
      d[j][rng() % n] = 1.0 + u01(rng);
    }
    const int32_t j = static_cast<int32_t>(rng() % n);
    if (seed == 0) std::fill(d[j].begin(), d[j].end(), 0.0);
    if (seed == 1) {
      const int32_t r = static_cast<int32_t>(rng() % n);
      std::fill(d[j].begin(), d[j].end(), 0.0);
      std::fill(d[(j + 1) % n].begin(), d[(j + 1) % n].end(), 0.0);
      d[j][r] = 2.0;
      d[(j + 1) % n][r] = 3.0;
    }
    if (seed == 2) d[(j + 9) % n] = d[(j + 5) % n];
    SparseMatrix a(n, n);
    for (int32_t c = 0; c < n; ++c)
      for (int32_t i = 0; i < n; ++i)
        if (d[c][i] != 0.0) a.add(i, c, d[c][i]);
    const int32_t refrank = denserank(a);
    ASSERT_LT(refrank, n);
    // The dropping modes count the rank only, as the linear-dependency
    // check asks for it.
    for (int32_t drop = 0; drop < 4; ++drop) {
      SCOPED_TRACE(testing::Message() << "drop L " << (drop & 1) << " U " << (drop >> 1));
      LuPtr o = make_lu(env.get(), n, n);
      ludat_putdroplwhilefactor(o.get(), drop & 1);
      ludat_putdropuwhilefactor(o.get(), drop >> 1);
      ASSERT_EQ(factor(o.get(), a), LU_RES_OK);
      EXPECT_GE(o->stats.densedim, 512);
      int32_t rank = 0;
      ludat_getrank(o.get(), &rank);
      EXPECT_EQ(rank, refrank);
      if (drop != 0) continue;
      std::vector<int32_t> colmap(n, -1);
      ASSERT_EQ(lufac_fillsingular(o.get(), 1.0, colmap.data()), LU_RES_OK);
      ASSERT_TRUE(ludat_isfactored(o.get()));
      lubas_check(o.get(), "completed", __LINE__);
      SparseMatrix b = a;
      for (int32_t c = 0; c < n; ++c)
        if (colmap[c] != n) {
          b.cols[c].clear();
          b.add(colmap[c], c, 1.0);
        }
      expectreference(o.get(), b, 31 + seed);
    }
  }
}

int32_t stopinprogress(void *, int32_t code, int32_t, int32_t) { return code == 2; }

TEST(LuDense, ProgressAndTheWorkLimitStopTheBlock)
{
  TestEnv env = make_test_env();
  const int32_t n = 520;
  const SparseMatrix a = densematrix(n, 53);
  {
    LuPtr o = make_lu(env.get(), n, n);
    ludat_putprogressfunc(o.get(), nullptr, stopinprogress);
    EXPECT_EQ(factor(o.get(), a), LU_RES_STOPPED);
    EXPECT_EQ(o->factormode, 2);
    EXPECT_EQ(o->stats.densedim, n);
  }
  LuPtr o = make_lu(env.get(), n, n);
  ludat_putmaxwork(o.get(), 1, 1000);
  EXPECT_EQ(factor(o.get(), a), LU_RES_WORKLIMIT);
  EXPECT_EQ(o->factormode, 2);
  EXPECT_EQ(o->stats.densedim, n);
}

}  // namespace
