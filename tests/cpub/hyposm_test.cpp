// Entry store of weighted matrix terms against a model that appends every
// entry and filters on removal: readers keep the newest entry of each pair,
// clones keep the live entries, and a row-list put either replaces its rows
// or, on a bad row or column or a lack of memory, leaves the store as it was.
#include "cpub/hyposm.h"

#include "cpub/bsto.h"
#include "cpub/fatal_expect.h"
#include "cpub/memman.h"
#include "cpub/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// One put as the test remembers it. idx and w run in parallel, so their common length is the term
// count.
struct Entry {
  int32_t i, j;
  std::vector<int64_t> idx;
  std::vector<double> w;
};

// e holds the live entries in store order, so position k here must equal entry number k in the
// store. Checks by position, and the entry numbers returned by newest(), rest on that.
struct HyposmModel {
  int32_t numrows = 0, numcols = 0;
  std::vector<Entry> e;
  template <class Keep>
  void keep(Keep k)
  {
    // Survivors keep their relative order and close the gaps: removing entry 1 of 0, 1, 2 makes
    // the old entry 2 the new entry 1. The store has to renumber in the same way.
    std::vector<Entry> out;
    for (const Entry &x : e)
      if (k(x)) out.push_back(x);
    e = out;
  }
  // (row, column) -> entry number of the newest entry of the pair.
  std::map<std::pair<int32_t, int32_t>, int64_t> newest() const
  {
    // The ascending scan lets a later entry overwrite an earlier one. Entries (0,1), (2,0), (0,1)
    // give (0,1) -> 2 and (2,0) -> 1.
    std::map<std::pair<int32_t, int32_t>, int64_t> m;
    for (size_t k = 0; k < e.size(); ++k) m[{e[k].i, e[k].j}] = static_cast<int64_t>(k);
    return m;
  }
};

// rows and cols must be positive, as both are used as a modulus. The term count is 0 to 3, so
// entries without terms turn up often.
Entry randomentry(std::mt19937 &rng, int32_t rows, int32_t cols)
{
  Entry x{static_cast<int32_t>(rng() % rows), static_cast<int32_t>(rng() % cols), {}, {}};
  const int n = rng() % 4;
  for (int t = 0; t < n; ++t) {
    x.idx.push_back(rng() % 1000);
    // Multiples of 1/8 have an exact double representation, so weights can be compared with plain
    // equality.
    x.w.push_back(static_cast<double>(rng() % 100) / 8.0);
  }
  return x;
}

// An ASSERT in here only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop the test as well.
void expect_same(const hyposmt *s, const HyposmModel &m)
{
  ASSERT_EQ(hyposm_getnumentries(s), static_cast<int64_t>(m.e.size()));
  for (size_t k = 0; k < m.e.size(); ++k) {
    int32_t i, j;
    int64_t n;
    // The length is known only after the call, so the buffers must be large enough beforehand.
    // Eight slots cover the at most three terms that randomentry makes; raise this if entries get
    // longer.
    std::vector<int64_t> idx(8);
    std::vector<double> w(8);
    hyposm_getentry(s, static_cast<int64_t>(k), &i, &j, &n, idx.data(), w.data());
    ASSERT_EQ(i, m.e[k].i) << k;
    ASSERT_EQ(j, m.e[k].j) << k;
    ASSERT_EQ(n, static_cast<int64_t>(m.e[k].idx.size())) << k;
    // Cut to the n terms reported, otherwise the unused zero slots would make the vectors differ.
    idx.resize(n);
    w.resize(n);
    ASSERT_EQ(idx, m.e[k].idx);
    ASSERT_EQ(w, m.e[k].w);
  }
}

// Both readers give exactly the newest entry of each pair.
void expect_readers_agree(hyposmt *s, const HyposmModel &m)
{
  const int64_t n = hyposm_getnumentries(s);
  const auto newest = m.newest();
  std::vector<int32_t> rows(n), cols(n);
  std::vector<int64_t> order(n);
  // The scratch space depends on both entries and matrix size: 10 entries in a 6 by 5 matrix give
  // 5 * 10 + 2 * 6 + 1 = 63 elements.
  std::vector<int32_t> work(5 * n + 2 * std::max(m.numrows, m.numcols) + 1);
  int64_t pairs = -1;
  // The three output arrays have room for n pairs, which is enough because distinct pairs cannot
  // outnumber entries.
  hyposm_sortentries(s, &pairs, rows.data(), cols.data(), order.data(), 0,
                     static_cast<int64_t>(work.size()), work.data());
  ASSERT_EQ(pairs, static_cast<int64_t>(newest.size()));
  std::map<std::pair<int32_t, int32_t>, int64_t> got;
  for (int64_t k = 0; k < pairs; ++k) {
    if (k > 0) {
      // Order is by column first, then row, so (column 0, row 5) comes before (column 1, row 0).
      // The strict comparison also rules out a pair listed twice.
      ASSERT_LT(std::make_pair(cols[k - 1], rows[k - 1]), std::make_pair(cols[k], rows[k]));
    }
    got[{rows[k], cols[k]}] = order[k];
  }
  ASSERT_EQ(got, newest);

  // The call allocates both arrays and the caller frees them through the store's environment.
  // Entries of column j sit at index[starts[j]] up to, but not including, index[starts[j + 1]].
  int64_t *starts = nullptr, *index = nullptr;
  ASSERT_EQ(hyposm_buildcolindex(s, &starts, &index), HYPOSM_OK);
  std::map<std::pair<int32_t, int32_t>, int64_t> fromindex;
  for (int32_t j = 0; j < m.numcols; ++j) {
    for (int64_t q = starts[j]; q < starts[j + 1]; ++q) {
      if (q > starts[j]) {
        ASSERT_GT(index[q - 1], index[q]);  // newest first
      }
      ASSERT_EQ(m.e[index[q]].j, j);
      fromindex[{m.e[index[q]].i, j}] = index[q];
    }
  }
  // The map merges repeated pairs, so the total is checked too: an outdated entry left in the
  // index would raise it.
  ASSERT_EQ(starts[m.numcols], static_cast<int64_t>(newest.size()));
  ASSERT_EQ(fromindex, newest);
  SYSENV_FREE(s->env, starts);
  SYSENV_FREE(s->env, index);
}

TEST(Hyposm, RandomSequencesMatchTheModel)
{
  TestEnv env = make_test_env();
  // The fixed seed makes a failing run and step repeatable. The generator lives outside the loop,
  // so the ten runs continue one stream and differ from each other.
  std::mt19937 rng(77);
  for (int run = 0; run < 10; ++run) {
    hyposmt *s = hyposm_create(env.get(), nullptr, 8, 6, run % 2 ? 0 : 5);
    ASSERT_NE(s, nullptr);
    HyposmModel m;
    hyposm_appendrows(s, 6);
    const int32_t dims[] = {3, 1, 4, 2, 5};
    hyposm_appendlist(s, 5, dims);
    m.numrows = 6;
    m.numcols = 5;
    for (int step = 0; step < 300; ++step) {
      // Four of ten draws add an entry, so the store tends to refill between the steps that remove
      // rows or columns.
      switch (rng() % 10) {
        case 0: case 1: case 2: case 3: {
          Entry x = randomentry(rng, m.numrows, m.numcols);
          ASSERT_EQ(hyposm_putentry(s, x.i, x.j, static_cast<int64_t>(x.idx.size()), x.idx.data(),
                                    x.w.data()),
                    HYPOSM_OK);
          m.e.push_back(x);
          break;
        }
        case 4: {
          // Two or three rows, consecutive or not, with up to three terms each.
          std::vector<int32_t> rows(m.numrows);
          // Cutting a shuffled 0..numrows-1 to two or three elements gives distinct row numbers,
          // and sorting half of the time adds ascending lists.
          std::iota(rows.begin(), rows.end(), 0);
          std::shuffle(rows.begin(), rows.end(), rng);
          rows.resize(std::min<int32_t>(m.numrows, 2 + rng() % 2));
          if (rng() % 2) std::sort(rows.begin(), rows.end());
          std::vector<int64_t> starts, ends, lengths, idx;
          std::vector<int32_t> cols;
          std::vector<double> w;
          std::vector<Entry> added;
          // starts and ends delimit a row's part of cols and lengths, while lengths divides idx
          // and w, which are packed back to back. Two entries for the first row and none for the
          // second give starts {0, 2} and ends {2, 2}.
          for (int32_t r : rows) {
            starts.push_back(static_cast<int64_t>(cols.size()));
            for (int t = rng() % 4; t > 0; --t) {
              Entry x = randomentry(rng, m.numrows, m.numcols);
              // The drawn row is replaced by the listed one. Columns are not made distinct, so one
              // row may bring the same pair twice and both entries count.
              x.i = r;
              cols.push_back(x.j);
              lengths.push_back(static_cast<int64_t>(x.idx.size()));
              idx.insert(idx.end(), x.idx.begin(), x.idx.end());
              w.insert(w.end(), x.w.begin(), x.w.end());
              added.push_back(x);
            }
            ends.push_back(static_cast<int64_t>(cols.size()));
          }
          ASSERT_EQ(hyposm_putrowlist(s, static_cast<int32_t>(rows.size()), rows.data(),
                                      starts.data(), ends.data(), cols.data(), lengths.data(),
                                      idx.data(), w.data()),
                    HYPOSM_OK);
          // Old entries of the listed rows go before the new ones are appended; the reverse order
          // would remove the new ones too.
          m.keep([&](const Entry &x) { return std::find(rows.begin(), rows.end(), x.i) == rows.end(); });
          m.e.insert(m.e.end(), added.begin(), added.end());
          break;
        }
        case 5: {
          // Both draws may give the same row, so a repeated row in the list must act like a single
          // one.
          const int32_t r[] = {static_cast<int32_t>(rng() % m.numrows),
                               static_cast<int32_t>(rng() % m.numrows)};
          ASSERT_EQ(hyposm_clearrows(s, 2, r), HYPOSM_OK);
          m.keep([&](const Entry &x) { return x.i != r[0] && x.i != r[1]; });
          break;
        }
        case 6: {
          // Renumber rows and columns through permutations.
          std::vector<int32_t> rmap(m.numrows), cmap(m.numcols);
          std::iota(rmap.begin(), rmap.end(), 0);
          std::iota(cmap.begin(), cmap.end(), 0);
          std::shuffle(rmap.begin(), rmap.end(), rng);
          std::shuffle(cmap.begin(), cmap.end(), rng);
          hyposm_renumberrows(s, rmap.data());
          hyposm_renumbercols(s, cmap.data());
          // rmap[old] is the new number: with rmap[0] = 2, entries of row 0 move to row 2.
          // Permutations are one to one, so no two pairs merge, and entry numbers stay as they
          // are.
          for (Entry &x : m.e) {
            x.i = rmap[x.i];
            x.j = cmap[x.j];
          }
          break;
        }
        case 7: {
          // The row count ends where it began, so the model's numrows stays valid, but the new
          // last row must start empty instead of inheriting the dropped row's entries.
          hyposm_droprows(s, 1);
          hyposm_appendrows(s, 1);
          const int32_t last = m.numrows - 1;
          m.keep([last](const Entry &x) { return x.i != last; });
          break;
        }
        case 8: {
          hyposm_dropcols(s, 1);
          const int32_t d = 7;
          // The replacement column has list item 7 and starts without entries.
          hyposm_appendlist(s, 1, &d);
          const int32_t last = m.numcols - 1;
          m.keep([last](const Entry &x) { return x.j != last; });
          break;
        }
        case 9:
          // This step changes nothing in the model, so the comparison after the switch also shows
          // that the two readers leave the entries alone.
          ASSERT_NO_FATAL_FAILURE(expect_readers_agree(s, m)) << "step " << step;
          break;
      }
      ASSERT_NO_FATAL_FAILURE(expect_same(s, m)) << "run " << run << " step " << step;
    }
    // The clone keeps the live entries in order and only their data.
    hyposmt *c = hyposm_clone(env.get(), nullptr, s);
    ASSERT_NE(c, nullptr);
    ASSERT_NO_FATAL_FAILURE(expect_same(c, m));
    int64_t live = 0;
    // An entry takes 8 bytes plus 16 per term, an int64_t and a double: three terms make 8 + 48 =
    // 56.
    for (const Entry &x : m.e) live += 8 + 16 * static_cast<int64_t>(x.idx.size());
    EXPECT_EQ(bsto_fillpos(c->data), live);
    // Compared with the source and not with a constant, since steps may have replaced the last
    // column.
    EXPECT_EQ(hyposm_getlistitem(c, 4), hyposm_getlistitem(s, 4));
    hyposm_destroy(&c);
    hyposm_destroy(&s);
    EXPECT_EQ(s, nullptr);
  }
}

TEST(Hyposm, EntryArraysGrowTo128ThenDouble)
{
  TestEnv env = make_test_env();
  hyposmt *s = hyposm_create(env.get(), nullptr, 1, 1, 0);
  hyposm_appendrows(s, 1);
  const int32_t dim = 2;
  hyposm_appendlist(s, 1, &dim);
  const int64_t before = bsto_fillpos(s->data);
  ASSERT_EQ(hyposm_putentry(s, 0, 0, 0, nullptr, nullptr), HYPOSM_OK);
  EXPECT_EQ(bsto_fillpos(s->data) - before, 8);  // an entry without terms
  EXPECT_EQ(s->maxentries, 128);
  // These 127 puts bring the count to exactly 128, which still fits; the next one has to double
  // the arrays.
  for (int k = 1; k < 128; ++k) ASSERT_EQ(hyposm_putentry(s, 0, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(s->maxentries, 128);
  ASSERT_EQ(hyposm_putentry(s, 0, 0, 0, nullptr, nullptr), HYPOSM_OK);
  EXPECT_EQ(s->maxentries, 256);
  int64_t n = -1;
  // Outputs the caller does not want may be null.
  hyposm_getentry(s, 3, nullptr, nullptr, &n, nullptr, nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(hyposm_maxlen(s), 0);
  hyposm_destroy(&s);
}

TEST(Hyposm, ClearRowsTakesRangesAndLists)
{
  TestEnv env = make_test_env();
  // The cases are a consecutive run, a descending list with a gap (row 4 must survive), a single
  // row and an empty list.
  struct Case {
    std::vector<int32_t> rows;
    std::vector<int32_t> left;
  } cases[] = {
      {{3, 4, 5}, {0, 1, 2, 6}},
      {{5, 3}, {0, 1, 2, 4, 6}},
      {{4}, {0, 1, 2, 3, 5, 6}},
      {{}, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case &c : cases) {
    hyposmt *s = hyposm_create(env.get(), nullptr, 7, 1, 0);
    hyposm_appendrows(s, 7);
    const int32_t dim = 1;
    hyposm_appendlist(s, 1, &dim);
    for (int32_t i = 0; i < 7; ++i) ASSERT_EQ(hyposm_putentry(s, i, 0, 0, nullptr, nullptr), 0);
    ASSERT_EQ(hyposm_clearrows(s, static_cast<int32_t>(c.rows.size()), c.rows.data()), 0);
    std::vector<int32_t> left;
    // Row numbers are read straight from entrow, which must be compacted in the original order
    // after the removal.
    for (int64_t k = 0; k < hyposm_getnumentries(s); ++k) left.push_back(s->entrow[k]);
    EXPECT_EQ(left, c.left);
    hyposm_destroy(&s);
  }
}

// Shared by capture and the test, because capture is registered with a null handle and has no
// other place to put the text.
std::string printed;
void capture(void *, const char *text) { printed += text; }

TEST(Hyposm, BadRowsAndColumnsAreReportedAndChangeNothing)
{
  TestEnv env = make_test_env();
  sysenv_setprintfunc(env.get(), 0, nullptr, capture);
  hyposmt *s = hyposm_create(env.get(), nullptr, 4, 2, 0);
  hyposm_appendrows(s, 3);
  const int32_t dims[] = {1, 1};
  hyposm_appendlist(s, 2, dims);
  const int64_t idx[] = {5};
  const double w[] = {2.0};
  ASSERT_EQ(hyposm_putentry(s, 1, 1, 1, idx, w), 0);
  ASSERT_EQ(hyposm_putentry(s, 2, 0, 1, idx, w), 0);
  printed.clear();
  // Valid rows are 0 to 2 and valid columns 0 to 1, so both arguments are one past the end and the
  // result shows which check wins.
  EXPECT_EQ(hyposm_putentry(s, 3, 2, 1, idx, w), HYPOSM_ERR_ROW);  // the row is checked first
  EXPECT_EQ(printed, "hyposm(486): r=2\n");
  EXPECT_EQ(hyposm_putentry(s, 0, -1, 1, idx, w), HYPOSM_ERR_COL);

  // A row list whose second row or whose term column is bad fails before the
  // first (valid) row is emptied.
  const int64_t starts[] = {0, 1}, ends[] = {1, 2}, lengths[] = {1, 1};
  const int32_t badrow[] = {1, 7}, goodrows[] = {1, 2}, cols[] = {0, 0}, badcols[] = {0, 2};
  const int64_t idx2[] = {8, 9};
  const double w2[] = {1.0, 1.0};
  // Row 1 is valid and holds an entry, so a put that emptied rows while still checking would leave
  // one entry instead of two.
  EXPECT_EQ(hyposm_putrowlist(s, 2, badrow, starts, ends, cols, lengths, idx2, w2), HYPOSM_ERR_ROW);
  EXPECT_EQ(hyposm_putrowlist(s, 2, goodrows, starts, ends, badcols, lengths, idx2, w2),
            HYPOSM_ERR_COL);
  ASSERT_EQ(hyposm_getnumentries(s), 2);
  EXPECT_EQ(s->entrow[0], 1);
  EXPECT_EQ(s->entrow[1], 2);
  // Printing goes back to the usual function before the fatal check, so its message no longer
  // lands in printed.
  sysenv_setprintfunc(env.get(), 0, nullptr, test_env_print);
  EXPECT_FATAL(hyposm_getentry(s, 2, nullptr, nullptr, nullptr, nullptr, nullptr),
               "idx error: 2 numnz: 2");
  hyposm_destroy(&s);
}

TEST(Hyposm, ARowListWithoutMemoryLeavesTheRows)
{
  // Created directly and not through TestEnv, as the test closes the environment itself and checks
  // the result.
  sysenvt *env = sysenv_create(1, 10, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  hyposmt *s = hyposm_create(env, nullptr, 2, 1, 0);
  hyposm_appendrows(s, 2);
  const int32_t dim = 1;
  hyposm_appendlist(s, 1, &dim);
  const int64_t idx[] = {1};
  const double w[] = {1.0};
  // k % 2 spreads the entries evenly, 64 in row 0 and 64 in row 1.
  for (int k = 0; k < 128; ++k) ASSERT_EQ(hyposm_putentry(s, k % 2, 0, 1, idx, w), 0);
  ASSERT_EQ(s->maxentries, 128);  // full: the row list must grow the arrays
  const int32_t rows[] = {0};
  const int64_t starts[] = {0}, ends[] = {2}, lengths[] = {1, 1};
  const int32_t cols[] = {0, 0};
  const int64_t idx2[] = {4, 5};
  const double w2[] = {3.0, 3.0};
  // From here on the growth that the row list needs fails, until the limit is set back to -1.
  env->mm->alloclimit = 0;
  EXPECT_EQ(hyposm_putrowlist(s, 1, rows, starts, ends, cols, lengths, idx2, w2), HYPOSM_ERR_SPACE);
  EXPECT_EQ(hyposm_getnumentries(s), 128);
  EXPECT_EQ(hyposm_clone(env, nullptr, s), nullptr);
  env->mm->alloclimit = -1;
  ASSERT_EQ(hyposm_putrowlist(s, 1, rows, starts, ends, cols, lengths, idx2, w2), HYPOSM_OK);
  // The same arguments now succeed: the 64 entries of row 0 give way to two new ones, and the 64
  // of row 1 stay.
  EXPECT_EQ(hyposm_getnumentries(s), 64 + 2);
  hyposm_destroy(&s);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

}  // namespace
