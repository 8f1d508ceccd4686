// Structural matching for the crash: the pairs are stored entries, the size
// is that of a maximum matching (checked against a plain augmenting-path
// count on seeded random graphs), and closed rows are never touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "columns.h"
#include "cpub/test_env.h"
#include "simplex/simplexcrashmatch.h"

namespace {

using Vecs = std::vector<std::vector<std::pair<int32_t, double>>>;

// Size of a maximum matching of the candidates to the rows in open.
int32_t max_matching(const Vecs &cols, const std::vector<int32_t> &cands,
                     const std::vector<bool> &open, int32_t m)
{
  // match[i] is the column paired with row i, or -1 while the row is free.
  std::vector<int32_t> match(m, -1);
  int32_t size = 0;
  for (int32_t c : cands) {
    // Renewed for each candidate: within one search a row is tried once, which ends the recursion,
    // but a later search may need the same row again.
    std::vector<bool> seen(m, false);
    // A std::function, because the lambda has to call itself by name.
    std::function<bool(int32_t)> try_col = [&](int32_t j) {
      for (const auto &[i, v] : cols[j]) {
        if (!open[i] || seen[i]) continue;
        seen[i] = true;
        // A taken row is still won if its column can move. With column 0 on rows 1 and 2 and
        // column 1 on row 1 alone, column 0 first takes row 1; column 1 then asks for it, column 0
        // moves to row 2, and the size is 2.
        if (match[i] < 0 || try_col(match[i])) {
          match[i] = j;
          return true;
        }
      }
      return false;
    };
    size += try_col(c);
  }
  return size;
}

// Pairs are given by position: for p < M, cand[p] is matched to roworder[p].
struct Matched {
  std::vector<int32_t> roworder, rowpos, cand;
  int32_t M = 0;
};

Matched run(sysenvt *env, const Vecs &cols, int32_t m, int32_t R, std::vector<int32_t> roworder,
        std::vector<int32_t> cand)
{
  Columns a(env, m, cols);
  Matched r;
  r.roworder = roworder;
  r.rowpos.assign(m, 0);
  // rowpos has to be the inverse of roworder on entry, and expect_valid checks that it still is
  // afterwards.
  for (int32_t p = 0; p < m; ++p) r.rowpos[roworder[p]] = p;
  r.cand = cand;
  const int32_t C = static_cast<int32_t>(cand.size());
  // Filled with -7 rather than zero, so that reliance on cleared workspace can show up as a wrong
  // result.
  std::vector<int32_t> work(m + 1 + C + 4 * m, -7);
  r.M = simplex_crash_matching(env, a.a, R, r.roworder.data(), r.rowpos.data(), C, r.cand.data(),
                               static_cast<int64_t>(work.size()), work.data());
  return r;
}

// Positions from R on hold the closed rows and must be exactly as before; the open ones may be
// permuted freely.
void expect_valid(const Vecs &cols, int32_t m, int32_t R, const std::vector<int32_t> &before,
                  const Matched &r)
{
  for (int32_t p = 0; p < m; ++p) EXPECT_EQ(r.rowpos[r.roworder[p]], p);
  for (int32_t p = R; p < m; ++p) EXPECT_EQ(r.roworder[p], before[p]);
  for (int32_t p = 0; p < r.M; ++p) EXPECT_TRUE(stores(cols, r.cand[p], r.roworder[p])) << p;
}

TEST(CrashMatching, SmallCases)
{
  TestEnv env = make_test_env();
  // The first two cases differ only in candidate order, which must not change the size: a greedy
  // pass that gives row 1 to column 0 has to be corrected.
  struct Case {
    Vecs cols;
    int32_t m, R;
    std::vector<int32_t> cand;
    int32_t want;
  } cases[] = {
      {{{{1, 1.0}, {2, 1.0}}, {{1, 1.0}}}, 3, 3, {0, 1}, 2},
      {{{{1, 1.0}, {2, 1.0}}, {{1, 1.0}}}, 3, 3, {1, 0}, 2},
      {{{{0, 1.0}}, {{0, 1.0}}}, 2, 2, {0, 1}, 1},       // same only row
      {{{}, {{1, 1.0}}}, 2, 2, {0, 1}, 1},                // empty candidate
      {{{{1, 1.0}}, {{0, 1.0}}}, 2, 1, {0, 1}, 1},        // row 1 closed
      {{{{0, 1.0}}}, 2, 0, {0}, 0},
      {{{{0, 1.0}}}, 2, 2, {}, 0},
  };
  for (const Case &c : cases) {
    std::vector<int32_t> order(c.m);
    std::iota(order.begin(), order.end(), 0);
    const Matched r = run(env.get(), c.cols, c.m, c.R, order, c.cand);
    EXPECT_EQ(r.M, c.want);
    expect_valid(c.cols, c.m, c.R, order, r);
  }
  // An unpaired empty candidate ends at the back.
  const Matched r = run(env.get(), {{}, {{1, 1.0}}}, 2, 2, {0, 1}, {0, 1});
  EXPECT_EQ(r.cand, (std::vector<int32_t>{1, 0}));
}

TEST(CrashMatching, RandomGraphsReachMaximumMatchings)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(12345);
  for (int32_t trial = 0; trial < 300; ++trial) {
    const int32_t m = 1 + static_cast<int32_t>(rng() % 9), n = 1 + static_cast<int32_t>(rng() % 9);
    Vecs cols(n);
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < m; ++i)
        if (rng() % 4 == 0) cols[j].push_back({i, 1.0});
    std::vector<int32_t> order(m), cand(n);
    std::iota(order.begin(), order.end(), 0);
    std::iota(cand.begin(), cand.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    std::shuffle(cand.begin(), cand.end(), rng);
    // R runs from 0 to m inclusive, so graphs with no open row and with all rows open both occur.
    const int32_t R = static_cast<int32_t>(rng() % (m + 1));
    std::vector<bool> open(m, false);
    // Openness goes by position in the shuffled order, not by row index.
    for (int32_t p = 0; p < R; ++p) open[order[p]] = true;
    const Matched r = run(env.get(), cols, m, R, order, cand);
    ASSERT_EQ(r.M, max_matching(cols, cand, open, m)) << trial;
    expect_valid(cols, m, R, order, r);
    // The matching may reorder the candidates but must not lose or repeat one, which the size and
    // the pairs alone would not reveal.
    std::vector<int32_t> sorted = r.cand;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> all(n);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);
  }
}

}  // namespace
