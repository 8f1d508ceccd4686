// Removal of rows and columns from the constraint-matrix store (the kept
// ones first in their order, from the first removed one on): the contents
// against a dense-map reference for every orientation, with and without
// pending changes, in both the 32- and the 64-bit store; a store held the
// removed way is not transposed, and a run of removals across the
// orientation turns the store once.
#include "sprmat/sprmat.h"

#include "cpub/test_env.h"
#include "sprmat/sprmat_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace {

constexpr int32_t kRows = 12;
constexpr int32_t kCols = 10;

// The removal of the listed indexes of count: first (the smallest listed),
// the map of old index first + k to first + map[k], and the kept count.
struct Removal {
  int32_t first = 0;
  std::vector<int32_t> map;
  int32_t keep = 0;

  Removal(int32_t count, std::vector<int32_t> list)
  {
    std::sort(list.begin(), list.end());
    first = list.front();
    keep = count - static_cast<int32_t>(list.size());
    map.assign(static_cast<size_t>(count - first), 0);
    int32_t kept = 0, gone = keep - first;
    for (int32_t k = 0; k < count - first; ++k)
      map[k] = std::binary_search(list.begin(), list.end(), first + k) ? gone++ : kept++;
  }
  // The new index of old index r, or -1 when it goes.
  int64_t renumbered(int64_t r) const
  {
    if (r < first) return r;
    const int64_t to = first + map[r - first];
    return to < keep ? to : -1;
  }
};

// The reference after the removal: entries renumbered, those removed gone.
MatrixModel removed(const MatrixModel &m, bool rows, const Removal &w)
{
  MatrixModel out{rows ? w.keep : m.numrows, rows ? m.numcols : w.keep, {}};
  for (const auto &[pos, v] : m.a) {
    const int64_t i = rows ? w.renumbered(pos.first) : pos.first;
    const int64_t j = rows ? pos.second : w.renumbered(pos.second);
    if (i >= 0 && j >= 0) out.a[{i, j}] = v;
  }
  return out;
}

void expectcontents(sprmat32t *s, const MatrixModel &m)
{
  ASSERT_EQ(s->numrows, m.numrows);
  ASSERT_EQ(s->numcols, m.numcols);
  for (int32_t i = 0; i < s->numrows; ++i)
    for (int32_t j = 0; j < s->numcols; ++j) {
      double v = -1.0;
      ASSERT_EQ(sprmat32_getentry(s, i, j, &v), 0);
      EXPECT_EQ(v, m.at(i, j)) << "(" << i << "," << j << ")";
    }
  expect_storage_sound(s);
}

// A random matrix with about a third of its positions set, the last few
// left pending when pending is set.
void fill(sprmat32t *s, MatrixModel &m, std::mt19937 &rng, bool pending)
{
  for (int k = 0; k < kRows * kCols / 3; ++k) {
    const int32_t i = static_cast<int32_t>(rng() % kRows), j = static_cast<int32_t>(rng() % kCols);
    const double v = 1.0 + rng() % 50;
    ASSERT_EQ(sprmat32_putentry(s, 0.0, i, j, v), 0);
    m.put(i, j, v, 0.0);
    if (!pending && k == kRows * kCols / 3 - 1) ASSERT_EQ(sprmat32_flush(s), 0);
  }
}

using Case = std::tuple<bool, int32_t, bool>;  // rows removed, orientation, pending

class SprmatRemove : public ::testing::TestWithParam<Case> {
protected:
  TestEnv env = make_test_env();
};

TEST_P(SprmatRemove, ContentsFollowTheRemovalOrder)
{
  const auto [rows, orient, pending] = GetParam();
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    sprmat32t *s = sprmat32_create(env.get(), kRows, kCols);
    ASSERT_EQ(sprmat32_appendrows(s, kRows), 0);
    ASSERT_EQ(sprmat32_appendcols(s, kCols), 0);
    MatrixModel m{kRows, kCols, {}};
    fill(s, m, rng, false);
    if (s->orient != orient) ASSERT_EQ(sprmat32_reorient(s), 0);
    if (pending) fill(s, m, rng, true);
    const int32_t count = rows ? kRows : kCols;
    std::vector<int32_t> list;
    for (int32_t k = 0; k < count; ++k)
      if (rng() % 3 == 0) list.push_back(k);
    if (list.empty()) list.push_back(static_cast<int32_t>(rng() % count));
    const Removal w(count, list);
    const uint64_t turns = s->nreorient;
    ASSERT_EQ(rows ? sprmat32_removerows(s, w.first, w.map.data(), w.keep)
                   : sprmat32_removecols(s, w.first, w.map.data(), w.keep),
              0);
    // Held the removed way, only vector slots move.
    if (orient == (rows ? SPRMAT_ROWWISE : SPRMAT_COLWISE)) EXPECT_EQ(s->nreorient, turns);
    m = removed(m, rows, w);
    expectcontents(s, m);
    sprmat32_destroy(&s);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, SprmatRemove,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(SPRMAT_ROWWISE, SPRMAT_COLWISE),
                                            ::testing::Bool()));

// Single-row removals from a column-wise store: once the visits across add
// up to the cost of a switch the store turns, once, and stays row-wise.
TEST(SprmatRemoveRun, RemovalsAcrossTurnTheStoreOnce)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(5);
  sprmat32t *s = sprmat32_create(env.get(), kRows, kCols);
  ASSERT_EQ(sprmat32_appendrows(s, kRows), 0);
  ASSERT_EQ(sprmat32_appendcols(s, kCols), 0);
  MatrixModel m{kRows, kCols, {}};
  fill(s, m, rng, false);
  ASSERT_EQ(s->orient, SPRMAT_COLWISE);
  const uint64_t turns = s->nreorient;
  for (int32_t left = kRows; left > 2; --left) {
    const Removal w(left, {static_cast<int32_t>(rng() % left)});
    ASSERT_EQ(sprmat32_removerows(s, w.first, w.map.data(), w.keep), 0);
    m = removed(m, true, w);
    expectcontents(s, m);
    // The first removals visit the columns, the third at the latest turns
    // the store (their visits then add up to the cost of a switch).
    if (left == kRows) EXPECT_EQ(s->nreorient, turns);
    if (left <= kRows - 2) EXPECT_EQ(s->nreorient, turns + 1) << left << " rows before";
  }
  EXPECT_EQ(s->nreorient, turns + 1);
  EXPECT_EQ(s->orient, SPRMAT_ROWWISE);
  sprmat32_destroy(&s);
}

// The 64-bit store's columns go the same way, held either way.
TEST(SprmatRemoveRun, WideStoreColumnsFollowTheRemovalOrder)
{
  TestEnv env = make_test_env();
  for (const int32_t orient : {SPRMAT_COLWISE, SPRMAT_ROWWISE}) {
    sprmat64t *s = sprmat64_create(env.get(), 4, 5);
    ASSERT_EQ(sprmat64_appendrows(s, 4), 0);
    ASSERT_EQ(sprmat64_appendcols(s, 5), 0);
    MatrixModel m{4, 5, {}};
    for (int64_t i = 0; i < 4; ++i)
      for (int64_t j = 0; j < 5; ++j)
        if ((i + 2 * j) % 3 != 0) {
          ASSERT_EQ(sprmat64_putentry(s, 0.0, i, j, 1.0 + 10 * i + j), 0);
          m.put(i, j, 1.0 + 10 * i + j, 0.0);
        }
    ASSERT_EQ(orient == SPRMAT_ROWWISE ? sprmat64_makerowwise(s) : sprmat64_makecolwise(s), 0);
    const Removal w(5, {3, 1});
    const std::vector<int64_t> map(w.map.begin(), w.map.end());
    ASSERT_EQ(sprmat64_removecols(s, w.first, map.data(), w.keep), 0);
    m = removed(m, false, w);
    ASSERT_EQ(s->numcols, 3);
    for (int64_t j = 0; j < 3; ++j) {
      int64_t n = 0;
      std::vector<int64_t> idx(4);
      std::vector<double> val(4);
      ASSERT_EQ(sprmat64_getcol(s, j, &n, idx.data(), val.data()), 0);
      std::map<int64_t, double> got;
      for (int64_t k = 0; k < n; ++k) got[idx[k]] = val[k];
      EXPECT_EQ(got, m.vec(false, j)) << "column " << j << " orientation " << orient;
    }
    sprmat64_destroy(&s);
  }
}

}  // namespace
