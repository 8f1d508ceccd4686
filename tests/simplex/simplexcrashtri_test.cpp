// Triangular crash: positional pivots forming a nonsingular block, the
// magnitude and ratio tests, row dropping, the sort of the open rows and
// the priority order.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "columns.h"
#include "cpub/test_env.h"
#include "simplex/simplexcrashmatch.h"
#include "simplex/simplexstat.h"

namespace {

using Vecs = std::vector<std::vector<std::pair<int32_t, double>>>;

// The first K positions of both lists hold the pivots, cand[p] being pivoted in roworder[p].
struct TriResult {
  int32_t K;
  std::vector<int32_t> roworder, cand;
};

// The first r rows of the identity order are open; t1 is the magnitude threshold and t2 the one
// for the ratio test. Null priorities select the default order.
TriResult crash(sysenvt *env, int32_t m, const Vecs &cols, int32_t r, std::vector<int32_t> cand,
                double t1, double t2, const std::vector<int32_t> *rowprio = nullptr,
                const std::vector<int32_t> *colprio = nullptr)
{
  const int32_t n = static_cast<int32_t>(cols.size());
  // The crash gets the matrix by columns and, as the transpose, by rows; both must describe the
  // same entries.
  Columns a(env, m, cols), at(env, n, transposed(m, cols));
  simplexstatt stat{};
  TriResult res;
  res.roworder.resize(m);
  std::iota(res.roworder.begin(), res.roworder.end(), 0);
  std::vector<int32_t> rowpos = res.roworder;
  res.cand = cand;
  const int32_t X = std::max(m, n);
  // Filled with -5 so that an assumption of zeroed workspace can surface.
  std::vector<int32_t> work(3 * m + 3 * n + 2 * X + 1 + 4 * X + 1, -5);
  res.K = simplex_crash_triangular(env, &stat, a.a, at.a, m, n, r, res.roworder.data(),
                                   rowpos.data(), static_cast<int32_t>(cand.size()),
                                   res.cand.data(), rowprio ? rowprio->data() : nullptr,
                                   colprio ? colprio->data() : nullptr, t1, t2,
                                   static_cast<int64_t>(work.size()), work.data());
  for (int32_t p = 0; p < m; ++p) EXPECT_EQ(rowpos[res.roworder[p]], p);
  return res;
}

// The K by K block of pivots is nonsingular (dense elimination).
bool nonsingular_block(const Vecs &cols, const TriResult &t)
{
  const int32_t K = t.K;
  // b[p][q] is the entry of the q-th pivot column in the p-th pivot row, and stays zero where
  // nothing is stored.
  std::vector<std::vector<double>> b(K, std::vector<double>(K, 0.0));
  for (int32_t q = 0; q < K; ++q)
    for (const auto &[i, v] : cols[t.cand[q]])
      for (int32_t p = 0; p < K; ++p)
        if (t.roworder[p] == i) b[p][q] = v;
  for (int32_t c = 0; c < K; ++c) {
    int32_t piv = -1;
    // Takes the largest remaining entry of the column; if none exceeds 1e-12 the block counts as
    // singular. K = 0 skips the loop and counts as nonsingular.
    for (int32_t p = c; p < K; ++p)
      if (std::fabs(b[p][c]) > 1e-12 && (piv < 0 || std::fabs(b[p][c]) > std::fabs(b[piv][c])))
        piv = p;
    if (piv < 0) return false;
    std::swap(b[c], b[piv]);
    for (int32_t p = c + 1; p < K; ++p) {
      const double f = b[p][c] / b[c][c];
      for (int32_t q = c; q < K; ++q) b[p][q] -= f * b[c][q];
    }
  }
  return true;
}

TEST(CrashTriangular, TriangularProblemIsFullyPivoted)
{
  TestEnv env = make_test_env();
  // Column 2 has only row 2; once that row is closed column 1 has only row 1, and then column 0
  // only row 0, so all three can be pivoted.
  const Vecs cols = {{{0, 2.0}, {1, 1.0}, {2, 1.0}}, {{1, 3.0}, {2, 1.0}}, {{2, 4.0}}};
  const TriResult t = crash(env.get(), 3, cols, 3, {0, 1, 2}, 0.5, 0.1);
  EXPECT_EQ(t.K, 3);
  EXPECT_TRUE(nonsingular_block(cols, t));
  for (int32_t p = 0; p < t.K; ++p) EXPECT_TRUE(stores(cols, t.cand[p], t.roworder[p])) << p;
}

TEST(CrashTriangular, EmptyRegionsAndSortOrder)
{
  TestEnv env = make_test_env();
  const Vecs cols = {{{0, 1.0}}};
  EXPECT_EQ(crash(env.get(), 3, cols, 0, {0}, 0.5, 0.1).K, 0);
  // Without candidates there are no pivots, yet the open rows are still sorted.
  const TriResult none = crash(env.get(), 3, cols, 3, {}, 0.5, 0.1);
  EXPECT_EQ(none.K, 0);
  EXPECT_EQ(none.roworder, (std::vector<int32_t>{2, 1, 0}));  // equal counts: later first
}

TEST(CrashTriangular, MagnitudeTestOfColumnSingletons)
{
  TestEnv env = make_test_env();
  // With t1 = 1.0 the test is on the absolute value and equality passes: 0.9 is refused, while 1.0
  // and -1.0 are taken.
  struct Case {
    double v;
    int32_t K;
  } cases[] = {{0.9, 0}, {1.0, 1}, {-1.0, 1}};
  for (const Case &c : cases) {
    const Vecs cols = {{{1, c.v}}};
    const TriResult t = crash(env.get(), 2, cols, 2, {0}, 1.0, 0.1);
    EXPECT_EQ(t.K, c.K) << c.v;
    // The pivot row is moved to the front, from position 1 to 0.
    if (t.K == 1) EXPECT_EQ(t.roworder[0], 1);
  }
}

TEST(CrashTriangular, DroppedRowsOpenColumnSingletons)
{
  TestEnv env = make_test_env();
  // Every column has two open entries: no singleton until a row is dropped.
  const Vecs cols = {{{0, 1.0}, {1, 1.0}}, {{1, 1.0}, {2, 1.0}}, {{0, 1.0}, {2, 1.0}}};
  const TriResult t = crash(env.get(), 3, cols, 3, {0, 1, 2}, 0.5, 0.1);
  // A dropped row is lost as a pivot row, so two is the most that can be reached. Dropping row 0,
  // for example, leaves column 0 with row 1 and column 2 with row 2.
  EXPECT_EQ(t.K, 2);
  EXPECT_TRUE(nonsingular_block(cols, t));
}

TEST(CrashTriangular, DenseColumnsGiveANonsingularBlock)
{
  TestEnv env = make_test_env();
  const Vecs cols = {{{0, 1.0}, {1, 5.0}, {2, 5.0}}, {{1, 1.0}, {2, 1.0}, {3, 1.0}},
                     {{1, 2.0}, {2, -1.0}, {3, 1.0}}};
  // A strict and a loose ratio. In column 0 the entry 1 against the largest, 5, gives 0.2, which
  // lies between them. The number of pivots may differ, so only one pivot and a nonsingular block
  // are required.
  for (double t2 : {0.9, 0.1}) {
    const TriResult t = crash(env.get(), 4, cols, 4, {0, 1, 2}, 0.5, t2);
    EXPECT_GE(t.K, 1);
    EXPECT_TRUE(nonsingular_block(cols, t));
  }
}

TEST(CrashTriangular, PrioritiesTakeTheSmallestSumFirst)
{
  TestEnv env = make_test_env();
  // Two column singletons in different rows; priorities pick column 1 first.
  const Vecs cols = {{{0, 1.0}}, {{1, 1.0}}};
  // The sums are 0 + 2 = 2 for column 0 and 0 + 0 = 0 for column 1.
  const std::vector<int32_t> rowprio{0, 0}, colprio{2, 0};
  const TriResult t = crash(env.get(), 2, cols, 2, {0, 1}, 0.5, 0.1, &rowprio, &colprio);
  EXPECT_EQ(t.K, 2);
  EXPECT_EQ(t.cand[0], 1);
  const TriResult lifo = crash(env.get(), 2, cols, 2, {0, 1}, 0.5, 0.1);
  EXPECT_EQ(lifo.cand[0], 1);  // the latest pushed
  // Column 1 also comes first without priorities, so the first run alone does not show that they
  // matter. Swapping them gives column 0 the smaller sum and must reverse the order.
  const std::vector<int32_t> colprio2{0, 2};
  const TriResult t2 = crash(env.get(), 2, cols, 2, {0, 1}, 0.5, 0.1, &rowprio, &colprio2);
  EXPECT_EQ(t2.cand[0], 0);
}

}  // namespace
