// Solves with the factor: the parallel forward and backward paths (several
// solve blocks, one large block, the dense forward task graph of wide
// supernodes) against the serial ones, dense blocks of right-hand sides, and
// the forward solve over the reach of a sparse right-hand side.
#include <algorithm>
#include <random>

#include "chol/chol_fixture.h"
#include "cpub/bitvec.h"
#include "math/spchol/spchol_detail.h"

namespace {

std::vector<double> random_rhs(int32_t n, uint64_t seed)
{
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<double> b(n);
  for (double &v : b) v = val(gen);
  return b;
}

double maxdiff(const std::vector<double> &a, const std::vector<double> &b)
{
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// A dense block of n1 columns coupled to the first link rows of a second
// dense block of n2: without reordering the first block is one supernode
// with link rows below it.
SymMatrix two_blocks(int32_t n1, int32_t n2, int32_t link)
{
  std::map<std::pair<int32_t, int32_t>, double> e;
  for (int32_t j = 0; j < n1 + n2; ++j) e[{j, j}] = 1000.0;
  for (int32_t j = 0; j < n1; ++j) {
    for (int32_t i = j + 1; i < n1; ++i) e[{i, j}] = 0.5 * std::sin(i + 3.0 * j);
    for (int32_t i = n1; i < n1 + link; ++i) e[{i, j}] = 0.5 * std::cos(i - 2.0 * j);
  }
  for (int32_t j = n1; j < n1 + n2; ++j)
    for (int32_t i = j + 1; i < n1 + n2; ++i) e[{i, j}] = 0.25 * std::sin(i * 0.5 + j);
  return from_entries(n1 + n2, e);
}

// Shapes of the solve schedule: (grid size, dimensions, panel width).
struct Shape {
  const char *what;
  int32_t k, dims, maxwidth;
};

const Shape kShapes[] = {
    {"one large block", 40, 2, 0},
    {"one block with a wide supernode of three panels", 20, 3, 128},
    {"several blocks", 30, 3, 0},
    {"narrow panels", 25, 2, 8},
};

// Forward and backward solves on several threads agree with one thread, and
// L (L^T x) reproduces the right-hand side.
TEST(Solve, ParallelPathsMatchSerial)
{
  for (const Shape &s : kShapes) {
    SCOPED_TRACE(s.what);
    CholEnv ce(8);
    SymMatrix A = laplacian(s.k, s.dims);
    Factor f(ce, A.n);
    ASSERT_EQ(f.run(A, 4, s.maxwidth), 0);
    spcholt *o = f.get();
    const std::vector<double> b = random_rhs(A.n, 17);
    std::vector<double> y1 = b, y8 = b;
    ASSERT_EQ(o->ops.solvel(o, ce.cotton(), 1, y1.data()), 0);
    ASSERT_EQ(o->ops.solvel(o, ce.cotton(), 8, y8.data()), 0);
    EXPECT_LT(maxdiff(y1, y8), 1e-12);
    std::vector<double> x1 = y1, x8 = y1;
    ASSERT_EQ(o->ops.solvelt(o, ce.cotton(), 1, x1.data()), 0);
    ASSERT_EQ(o->ops.solvelt(o, ce.cotton(), 8, x8.data()), 0);
    EXPECT_LT(maxdiff(x1, x8), 1e-12);
    EXPECT_LT(f.solve_residual(A, 8, 4), 1e-14);
  }
}

// Leaves of varying length on a hub of six rows, then a path of eight
// columns into the hub: without reordering, a run of single columns none of
// which reads another's pivot, and a run where each reads the next.
SymMatrix leaves_and_path()
{
  const int32_t leaves = 11, path = 8, hub = 6, n = leaves + path + hub;
  std::map<std::pair<int32_t, int32_t>, double> e;
  for (int32_t j = 0; j < n; ++j) e[{j, j}] = 20.0 + j;
  for (int32_t j = 0; j < leaves; ++j)
    for (int32_t i = 0; i <= j % hub; ++i)
      e[{leaves + path + (j + 2 * i) % hub, j}] = 0.3 + 0.1 * i;
  for (int32_t j = leaves; j + 1 < leaves + path; ++j) e[{j + 1, j}] = -1.5;
  e[{leaves + path, leaves + path - 1}] = 0.7;
  for (int32_t j = leaves + path; j < n; ++j)
    for (int32_t i = j + 1; i < n; ++i) e[{i, j}] = 0.2;
  return from_entries(n, e);
}

// The backward solve over runs of single columns gives bitwise the values of
// the backward steps panel by panel, on one thread and through the
// schedule's paths on several.
TEST(Solve, RunsOfSingleColumnsAsStepByStep)
{
  CholEnv ce(8);
  SymMatrix A = leaves_and_path();
  Factor f(ce, A.n);
  ASSERT_EQ(f.run(A, 0), 0);
  spcholt *o = f.get();
  int32_t singles = 0;
  for (int32_t p = 0; p < o->npanels && o->width[p] == 1; ++p) ++singles;
  ASSERT_GE(singles, 19);
  const std::vector<double> y = random_rhs(A.n, 29);
  std::vector<double> ref = y, work(A.n);
  for (int32_t p = o->npanels - 1; p >= 0; --p)
    spcholsolve_backwardstep(o, p, ref.data(), work.data());
  for (int32_t threads : {1, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::vector<double> x = y;
    ASSERT_EQ(o->ops.solvelt(o, ce.cotton(), threads, x.data()), 0);
    for (int32_t j = 0; j < singles; ++j) EXPECT_EQ(x[j], ref[j]) << "column " << j;
  }
  EXPECT_LT(f.solve_residual(A, 8, 4), 1e-14);
}

// The dense forward step of a wide supernode with rows below it: the tasks
// over panels and over blocks of 256 rows below, on the calling thread for
// a part of fewer than 2^20 products (656 rows by 356 columns in panels of
// 100, 128 and 128) and on several threads above (1480 rows by 740 columns
// in six panels, the first of 100 columns).
TEST(Solve, WideSupernodeWithRowsBelow)
{
  struct Case {
    int32_t n1, n2, link, panels;
  };
  for (const Case &c : {Case{356, 400, 300, 3}, Case{740, 1100, 740, 6}}) {
    SCOPED_TRACE(testing::Message() << c.n1 << " columns");
    CholEnv ce(8);
    SymMatrix A = two_blocks(c.n1, c.n2, c.link);
    Factor f(ce, A.n);
    ASSERT_EQ(f.run(A, 0, 128), 0);
    spcholt *o = f.get();
    ASSERT_EQ(o->sched->toend[0], c.panels);
    ASSERT_EQ(o->width[0], 100);
    ASSERT_EQ(o->rows[0], c.n1 + c.link);
    const std::vector<double> b = random_rhs(A.n, 5);
    std::vector<double> y1 = b, y8 = b;
    ASSERT_EQ(o->ops.solvel(o, ce.cotton(), 1, y1.data()), 0);
    ASSERT_EQ(o->ops.solvel(o, ce.cotton(), 8, y8.data()), 0);
    EXPECT_LT(maxdiff(y1, y8), 1e-13);
    EXPECT_LT(f.solve_residual(A, 8, 4), 1e-14);
  }
}

TEST(Solve, EmptyFactor)
{
  CholEnv ce(2);
  Factor f(ce, 4);
  spcholt *o = f.get();
  double x = 3.0;
  EXPECT_EQ(o->ops.solvel(o, ce.cotton(), 2, &x), 0);
  EXPECT_EQ(o->ops.solvelt(o, ce.cotton(), 2, &x), 0);
  EXPECT_EQ(x, 3.0);
}

// L X = B for a block of right-hand sides equals the column-by-column
// forward solve; no right-hand side leaves B alone.
TEST(Solve, DenseBlockOfRightHandSides)
{
  for (int32_t threads : {1, 4}) {
    CholEnv ce(threads);
    SymMatrix A = aat(300, 400, 7, 0.5, 8);
    Factor f(ce, A.n);
    ASSERT_EQ(f.run(A, 4, 16), 0);
    spcholt *o = f.get();
    const int32_t n = A.n, m = 5, ldb = n + 3;
    std::vector<double> B(static_cast<size_t>(ldb) * m, 7.0);
    for (int32_t j = 0; j < m; ++j) {
      const std::vector<double> c = random_rhs(n, 100 + j);
      std::copy(c.begin(), c.end(), B.begin() + static_cast<size_t>(j) * ldb);
    }
    std::vector<double> expect = B;
    for (int32_t j = 0; j < m; ++j)
      ASSERT_EQ(o->ops.solvel(o, ce.cotton(), 1, expect.data() + static_cast<size_t>(j) * ldb), 0);
    ASSERT_EQ(o->ops.solveldense(o, ce.cotton(), threads, 1, 0, m, B.data(), ldb), 0);
    EXPECT_LT(maxdiff(B, expect), 1e-12);
    std::vector<double> same = B;
    ASSERT_EQ(o->ops.solveldense(o, ce.cotton(), threads, 1, 0, 0, same.data(), ldb), 0);
    EXPECT_EQ(same, B);
  }
}

// A right-hand side with a few entries: its reach in the elimination tree,
// sorted, gives the forward solve on those columns alone.
TEST(Solve, SparseRightHandSideOverItsReach)
{
  CholEnv ce(1);
  SymMatrix A = laplacian(20, 3);
  Factor f(ce, A.n);
  ASSERT_EQ(f.run(A, 4, 32), 0);
  spcholt *o = f.get();
  const int32_t n = A.n;
  std::vector<int32_t> mark(bitvec_numwords(n), 0), list(n);
  for (uint64_t seed : {1u, 2u, 3u}) {
    std::mt19937_64 gen(seed);
    std::vector<int32_t> cols;
    std::vector<double> x(n, 0.0);
    for (int32_t t = 0; t < 4; ++t) {
      const int32_t j = static_cast<int32_t>(gen() % n);
      cols.push_back(j);
      x[j] = 1.0 + t;
    }
    cols.push_back(cols[0]);  // a column given twice is reached once
    int64_t flops = 0;
    int32_t count = 0;
    ASSERT_EQ(o->ops.reach(o, static_cast<int32_t>(cols.size()), cols.data(), &flops, &count,
                           list.data(), mark.data()),
              0);
    EXPECT_TRUE(bitvec_isclear(n, mark.data()));
    std::vector<int32_t> sorted(list.begin(), list.begin() + count);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    int64_t entries = 0;
    for (int32_t c : sorted) {
      const int32_t p = o->colpanel[c];
      entries += o->rows[p] - (c - o->rowidx[o->rowoffset[p]]);
    }
    EXPECT_EQ(flops, 2 * entries);
    std::vector<double> dense = x;
    ASSERT_EQ(o->ops.solvel(o, ce.cotton(), 1, dense.data()), 0);
    ASSERT_EQ(o->ops.solvelsparse(o, count, sorted.data(), x.data()), 0);
    EXPECT_LT(maxdiff(x, dense), 1e-13);
    // Every column outside the reach stays zero.
    std::vector<char> reached(n, 0);
    for (int32_t c : sorted) reached[c] = 1;
    for (int32_t i = 0; i < n; ++i)
      if (!reached[i]) ASSERT_EQ(dense[i], 0.0);
  }
}

}  // namespace
