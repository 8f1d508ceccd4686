// The lu factorization that grows its storage while factoring: a nucleus
// whose fill outruns the storage is finished in one run with a factor that
// solves, by either pivot rule; an object allowed to drop L and U, or one
// whose larger storage cannot be obtained, keeps the drop-and-restart path.
// A random basis whose nucleus fills in is factored with a small backward
// error both ways, the growth without compressing the rows over and over,
// the restarts in two runs (the first asks for room for the rest).
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lu/lu_fixture.h"

namespace {

// A five-point grid operator: its nucleus fills far beyond its entries.
SparseMatrix grid(int32_t g)
{
  SparseMatrix a(g * g, g * g);
  for (int32_t x = 0; x < g; ++x)
    for (int32_t y = 0; y < g; ++y) {
      const int32_t j = x * g + y;
      a.add(j, j, 4.5);
      if (x > 0) a.add(j - g, j, -1.0);
      if (x + 1 < g) a.add(j + g, j, -1.1);
      if (y > 0) a.add(j - 1, j, -1.0);
      if (y + 1 < g) a.add(j + 1, j, -0.9);
    }
  return a;
}

int32_t loadandfactor(lut *o, const SparseMatrix &a, int32_t cap)
{
  LuWork w(a.n, a.n);
  EXPECT_EQ(ludat_resize(__FILE__, __LINE__, o, cap), LU_RES_OK);
  EXPECT_EQ(load(o, a), LU_RES_OK);
  return lufac_factor(o, nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                      static_cast<int64_t>(w.dwork.size()), w.dwork.data());
}

TEST(LuGrow, ANucleusThatOutrunsTheStorageIsFactoredInOneRun)
{
  TestEnv env = make_test_env();
  struct {
    int32_t g, rule;
  } cases[] = {{12, 1}, {12, 2}, {20, 1}, {20, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "grid " << c.g << " rule " << c.rule);
    const SparseMatrix a = grid(c.g);
    const int32_t n = a.n;
    // The row blocks fit in 8 entries per row, the fill of the nucleus does not.
    const int32_t cap = 8 * n + static_cast<int32_t>(a.nnz());
    LuPtr o = make_lu(env.get(), n, n);
    ludat_putpivotrule(o.get(), c.rule);
    // A stable threshold: the solves then judge the storage, not the growth
    // of the entries that a loose threshold allows on these grids.
    ludat_puttol(o.get(), LU_TOL_RELPIV, 0.5);
    ludat_putgrowwhilefactor(o.get(), 1);
    ASSERT_EQ(loadandfactor(o.get(), a, cap), LU_RES_OK);
    ASSERT_TRUE(ludat_isfactored(o.get()));
    EXPECT_GT(ludat_getcapacity(o.get()), cap);
    EXPECT_EQ(o->droplwhilefactor, 0);
    EXPECT_EQ(o->dropuwhilefactor, 0);
    int32_t rank = 0;
    ludat_getrank(o.get(), &rank);
    EXPECT_EQ(rank, n);
    lubas_check(o.get(), "grown", __LINE__);

    std::vector<double> xtrue(n), x(n), y(n);
    for (int32_t i = 0; i < n; ++i) xtrue[i] = 1.0 + (i % 7) * 0.25;
    std::vector<double> b = a.mul(xtrue), bt = a.mult(xtrue);
    lufslv_solvedense(o.get(), b.data(), x.data());
    EXPECT_LT(maxabsdiff(x, xtrue), 1e-9);
    lubslv_solvedense(o.get(), bt.data(), y.data());
    EXPECT_LT(maxabsdiff(y, xtrue), 1e-9);

    // The same storage factors again without growing: the fill is known.
    const int32_t grown = ludat_getcapacity(o.get());
    ASSERT_EQ(loadandfactor(o.get(), a, grown), LU_RES_OK);
    EXPECT_EQ(ludat_getcapacity(o.get()), grown);
  }
}

// max|B x - b| / (max row sum of |B| · max|x| + max|b|) for B x = b.
double backwarderror(lut *o, const SparseMatrix &a, const std::vector<double> &b)
{
  std::vector<double> rhs(b), x(a.n, 0.0), rowsum(a.m, 0.0);
  lufslv_solvedense(o, rhs.data(), x.data());
  const std::vector<double> bx = a.mul(x);
  for (int32_t j = 0; j < a.n; ++j)
    for (const Entry &e : a.cols[j]) rowsum[e.row] += std::fabs(e.value);
  double err = 0, bmax = 0, amax = 0, xmax = 0;
  for (int32_t i = 0; i < a.m; ++i) {
    err = std::max(err, std::fabs(bx[i] - b[i]));
    bmax = std::max(bmax, std::fabs(b[i]));
    amax = std::max(amax, rowsum[i]);
  }
  for (double v : x) xmax = std::max(xmax, std::fabs(v));
  return err / (amax * xmax + bmax);
}

TEST(LuGrow, AFillInBasisSolvesWithASmallBackwardErrorGrownOrRestarted)
{
  TestEnv env = make_test_env();
  const SparseMatrix a = fillinbasis(1500, 11);
  const int32_t n = a.n;
  std::vector<double> v(n);
  for (int32_t j = 0; j < n; ++j) v[j] = 1.0 + (j % 7) / 7.0;
  const std::vector<double> b = a.mul(v), bt = a.mult(v);
  for (bool grow : {false, true}) {
    SCOPED_TRACE(grow ? "grown while factoring" : "restarted with more storage");
    LuPtr o = make_lu(env.get(), n, n);
    // A threshold that keeps the factor of such a basis stable (at the
    // default 0.01 its U grows by orders of magnitude).
    ludat_puttol(o.get(), LU_TOL_RELPIV, 0.1);
    ludat_putgrowwhilefactor(o.get(), grow ? 1 : 0);
    const int32_t cap = 3 * static_cast<int32_t>(a.nnz());
    int32_t res = loadandfactor(o.get(), a, cap);
    int32_t runs = 1;
    for (; res == LU_RES_STORAGE && runs < 12; ++runs) {
      int32_t need = 0;
      ludat_getneededcapacity(o.get(), &need);
      res = loadandfactor(o.get(), a, need);
    }
    ASSERT_EQ(res, LU_RES_OK);
    ASSERT_TRUE(ludat_isfactored(o.get()));
    lubas_check(o.get(), "fill-in", __LINE__);
    // The nucleus filled in beyond the storage first given.
    EXPECT_GT(static_cast<int64_t>(o->nzl) + o->nzu, 2 * a.nnz());
    EXPECT_GT(ludat_getcapacity(o.get()), cap);
    if (grow) {
      EXPECT_EQ(runs, 1);
      // From the third compression on, each leaves half of the storage free
      // or is followed by a doubling: about log2 of the growth of the
      // storage, not one per eighth of it filled.
      EXPECT_LE(o->stats.numrowgc, 6);
    } else {
      // A run that stops short of the last pivot asks for room for the rest
      // of the factor too, not only for twice the storage it had.
      EXPECT_LE(runs, 2);
    }
    EXPECT_LT(backwarderror(o.get(), a, b), 1e-11);
    std::vector<double> y(n, 0.0), c(bt);
    lubslv_solvedense(o.get(), c.data(), y.data());
    EXPECT_LT(maxabsdiff(y, v), 1e-9 * (1 + *std::max_element(y.begin(), y.end())));
  }
}

TEST(LuGrow, DroppingAllowedOrNoMemoryKeepsTheRestartPath)
{
  const SparseMatrix a = grid(12);
  const int32_t n = a.n;
  const int32_t cap = 8 * n + static_cast<int32_t>(a.nnz());
  {
    // Only the rank is wanted: the storage stays as given.
    TestEnv env = make_test_env();
    LuPtr o = make_lu(env.get(), n, n);
    ludat_putgrowwhilefactor(o.get(), 1);
    ludat_putdroplwhilefactor(o.get(), 1);
    ludat_putdropuwhilefactor(o.get(), 1);
    ASSERT_EQ(loadandfactor(o.get(), a, cap), LU_RES_OK);
    EXPECT_EQ(ludat_getcapacity(o.get()), cap);
    int32_t rank = 0;
    ludat_getrank(o.get(), &rank);
    EXPECT_EQ(rank, n);
  }
  // The allocation limit refuses each allocation in turn: where the larger
  // arrays are refused, L and U are dropped and the run ends with 12 with the
  // storage as it was; nothing leaks either way.
  bool refused = false, grew = false;
  for (int64_t limit = 1; limit < 200 && !grew; ++limit) {
    sysenvt *env = sysenv_create(1, 1, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!env) continue;  // the environment's own allocations come first
    lut *raw = nullptr;
    if (ludat_create(env, n, n, &raw) == LU_RES_OK) {
      LuPtr o(raw);
      ludat_putgrowwhilefactor(o.get(), 1);
      if (ludat_resize(__FILE__, __LINE__, o.get(), cap) == LU_RES_OK) {
        ASSERT_EQ(load(o.get(), a), LU_RES_OK);
        LuWork w(n, n);
        const int32_t res =
            lufac_factor(o.get(), nullptr, static_cast<int64_t>(w.iwork.size()), w.iwork.data(),
                         static_cast<int64_t>(w.dwork.size()), w.dwork.data());
        if (res == LU_RES_OK) {
          grew = true;
          EXPECT_TRUE(ludat_isfactored(o.get()));
          EXPECT_GT(ludat_getcapacity(o.get()), cap);
        } else {
          ASSERT_EQ(res, LU_RES_STORAGE) << "limit " << limit;
          refused = true;
          EXPECT_EQ(ludat_getcapacity(o.get()), cap);
          EXPECT_EQ(o->droplwhilefactor, 1);
          EXPECT_EQ(o->dropuwhilefactor, 1);
          EXPECT_FALSE(ludat_isfactored(o.get()));
        }
      }
    }
    EXPECT_EQ(sysenv_destroy(&env), 0) << "limit " << limit;
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(grew);
}

}  // namespace

// At the threshold of the basis solves (0.5) the nucleus of such a basis fills
// in to far beyond the storage first given; growing it by doubling keeps the
// compressions (each with a rebuild of the columns) to about log2 of that.
TEST(LuGrow, AFillingNucleusAtAStableThresholdCompressesAFewTimes)
{
  TestEnv env = make_test_env();
  for (int32_t m : {3000, 6000}) {
    SCOPED_TRACE(testing::Message() << "rows " << m);
    const SparseMatrix a = fillinbasis(m, 5);
    const int32_t n = a.n;
    std::vector<double> v(n);
    for (int32_t j = 0; j < n; ++j) v[j] = 1.0 + (j % 5) / 5.0;
    const std::vector<double> b = a.mul(v);
    LuPtr o = make_lu(env.get(), n, n);
    ludat_puttol(o.get(), LU_TOL_RELPIV, 0.5);
    ludat_putgrowwhilefactor(o.get(), 1);
    const int32_t cap = 2 * static_cast<int32_t>(a.nnz());
    ASSERT_EQ(loadandfactor(o.get(), a, cap), LU_RES_OK);
    ASSERT_TRUE(ludat_isfactored(o.get()));
    // The storage grows about 32 times: five doublings and the compressions
    // before them (19 on 6000 rows when only a compression leaving less than
    // an eighth free grew it), and no more than a few times what the factor
    // holds.
    EXPECT_LE(o->stats.numrowgc, 8);
    const int64_t fill = static_cast<int64_t>(o->nzl) + o->nzu + n;
    EXPECT_GT(fill, 8 * a.nnz());
    EXPECT_LE(ludat_getcapacity(o.get()), 4 * fill);
    EXPECT_LT(backwarderror(o.get(), a, b), 1e-12);
  }
}
