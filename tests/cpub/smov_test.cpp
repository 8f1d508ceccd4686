// Matrix-variable term store against a model that keeps the newest entry of
// each (row, column) pair (an entry without pairs deletes the pair): rows,
// row information, tallies and both indexes, exhaustive or not, under random
// puts, list puts, removals, column removal and permutation; slot reuse and
// growth; allocation failures at every step of a script.
#include "cpub/smov.h"

#include "cpub/bufenv.h"
#include "cpub/memman.h"
#include "cpub/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The two vectors run in parallel: idx[k] belongs to w[k]. The defaulted comparison is exact and
// order sensitive, so a store that reordered or rounded the pairs of an entry would fail the
// tests.
struct Pairs {
  std::vector<int64_t> idx;
  std::vector<double> w;
  bool operator==(const Pairs &) const = default;
};

// The reference the store is compared with. The clock stamps puts, so the model can give both the
// winning entry of a pair and the order in which the store should list a row.
struct SmovModel {
  int64_t numrows = 0, numcols = 0, clock = 0;
  // (row, column) -> (time of the newest put, its pairs); empty pairs delete.
  std::map<std::pair<int64_t, int64_t>, std::pair<int64_t, Pairs>> live;
  void put(int64_t r, int64_t c, const Pairs &p)
  {
    // Deleting puts use up a time as well. That is harmless, because just the relative order of
    // the times matters.
    ++clock;
    if (p.idx.empty())
      live.erase({r, c});
    else
      live[{r, c}] = {clock, p};
  }
  // The row's live columns by put time (the row list's order).
  std::vector<int64_t> rowcols(int64_t r) const
  {
    // Sorting (time, column) pairs gives put order; times are unique, so the column never breaks a
    // tie. Puts to columns 2, 0, 2 of one row get times 1, 2, 3; column 0 keeps time 2 and column
    // 2 has time 3, so the result is {0, 2}.
    std::vector<std::pair<int64_t, int64_t>> v;
    for (const auto &[rc, tp] : live)
      if (rc.first == r) v.push_back({tp.first, rc.second});
    std::sort(v.begin(), v.end());
    std::vector<int64_t> out;
    for (const auto &x : v) out.push_back(x.second);
    return out;
  }
};

// Copies the slot's pairs out of the store, so that they can be compared by value with the
// model's.
Pairs slotpairs(const smovt *s, int64_t slot)
{
  const int64_t n = smov_getcount(s, slot);
  return {std::vector<int64_t>(smov_getindexes(s, slot), smov_getindexes(s, slot) + n),
          std::vector<double>(smov_getweights(s, slot), smov_getweights(s, slot) + n)};
}

class Smov : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so env has to stand before the two buffers built
  // from it. It is also released after TearDown has returned them.
  TestEnv env = make_test_env();
  bufenv *listbuf = bufenv_create(env.get(), 8, 0);
  bufenv *bitbuf = bufenv_create(env.get(), 8, 1);
  smovt *s = nullptr;
  SmovModel m;
  std::mt19937 rng{31};

  void TearDown() override
  {
    // The store goes first because it was created on top of the two buffers.
    smov_destroy(&s);
    bufenv_destroy(&listbuf);
    bufenv_destroy(&bitbuf);
  }
  // Uniform in 0..n-1. n must be at least 1, since the distribution requires its lower bound not
  // to exceed the upper one.
  int64_t pick(int64_t n) { return std::uniform_int_distribution<int64_t>(0, n - 1)(rng); }
  Pairs randompairs(int64_t maxn)
  {
    Pairs p;
    // The length is 0..maxn inclusive. With maxn = 3 about a quarter of the generated entries have
    // no pairs and therefore act as deletions.
    for (int64_t t = pick(maxn + 1); t > 0; --t) {
      p.idx.push_back(pick(50));
      // Weights are whole numbers from -10 to 9, zero included, which doubles hold exactly. An
      // index may occur twice in one entry.
      p.w.push_back(static_cast<double>(pick(20)) - 10.0);
    }
    return p;
  }

  // Compares the rows of the store with the model: counts, column order, pairs and the slot's own
  // row and column. A failed assertion leaves just this function, so callers wrap it to stop as
  // well.
  void expect_matches()
  {
    int64_t total = 0;
    for (int64_t r = 0; r < m.numrows; ++r) {
      const std::vector<int64_t> want = m.rowcols(r);
      // Starting at -1 makes an output that was never written differ from any valid count.
      int64_t count = -1, pairs = -1;
      ASSERT_EQ(smov_getrowinfo(s, r, &count, &pairs), SMOV_OK);
      ASSERT_EQ(count, static_cast<int64_t>(want.size())) << "row " << r;
      std::vector<int64_t> cols(m.numcols + 1), slots(m.numcols + 1);
      ASSERT_EQ(smov_getrow(s, r, &count, cols.data(), slots.data()), SMOV_OK);
      // Drops the unused tail so that the vector comparison also checks the length.
      cols.resize(count);
      ASSERT_EQ(cols, want) << "row " << r;
      int64_t sum = 0;
      for (int64_t k = 0; k < count; ++k) {
        // The lookup cannot miss, because cols was just found equal to the model's list.
        const auto &tp = m.live.at({r, cols[k]});
        ASSERT_EQ(slotpairs(s, slots[k]), tp.second);
        ASSERT_EQ(smov_getentryrow(s, slots[k]), r);
        ASSERT_EQ(smov_getentrycol(s, slots[k]), cols[k]);
        sum += static_cast<int64_t>(tp.second.idx.size());
      }
      ASSERT_EQ(pairs, sum);
      total += count;
    }
    ASSERT_EQ(total, static_cast<int64_t>(m.live.size()));
  }

  // Both indexes, exhaustive or not, list every live entry once under its
  // line, ordered as promised.
  void expect_indexes()
  {
    for (int32_t exhaustive : {0, 1}) {
      for (bool byrow : {true, false}) {
        const int64_t n = byrow ? m.numrows : m.numcols;
        // Line i owns slots[starts[i]] up to but not including slots[starts[i + 1]], hence n + 1
        // starts. The spare slot keeps the array non-empty when nothing is live.
        std::vector<int64_t> starts(n + 1), slots(m.live.size() + 1);
        // Both index functions have the same signature, so one call expression serves the two
        // directions.
        ASSERT_EQ((byrow ? smov_rowindex : smov_colindex)(s, exhaustive, starts.data(), slots.data()),
                  SMOV_OK);
        ASSERT_EQ(starts[n], static_cast<int64_t>(m.live.size()));
        for (int64_t line = 0; line < n; ++line) {
          std::vector<int64_t> other;
          for (int64_t q = starts[line]; q < starts[line + 1]; ++q) {
            const int64_t e = slots[q];
            ASSERT_EQ(byrow ? smov_getentryrow(s, e) : smov_getentrycol(s, e), line);
            other.push_back(byrow ? smov_getentrycol(s, e) : smov_getentryrow(s, e));
          }
          // The map iterates by (row, column), so want comes out ascending in the other index for
          // rows and columns alike.
          std::vector<int64_t> want;
          for (const auto &[rc, tp] : m.live)
            if ((byrow ? rc.first : rc.second) == line) want.push_back(byrow ? rc.second : rc.first);
          // Three cases. An exhaustive index is ascending in the other index; a plain row index
          // keeps put order; for a plain column index the entries per column are counted and no
          // order is demanded. Puts to columns 2 then 0 of a row read 0, 2 when exhaustive and 2,
          // 0 otherwise.
          if (exhaustive || !byrow) {
            ASSERT_EQ(other.size(), want.size());
            if (exhaustive) {
              ASSERT_EQ(other, want) << "ordered by the other index";
            }
          } else {
            ASSERT_EQ(other, m.rowcols(line));
          }
        }
      }
    }
  }

  // Applies one random operation to the store and its counterpart to the model. A third of the
  // draws are single puts, which keeps the store filled against the removing operations.
  void step()
  {
    switch (pick(9)) {
      case 0: case 1: case 2: {
        const int64_t r = pick(m.numrows), c = pick(m.numcols);
        const Pairs p = randompairs(3);
        ASSERT_EQ(smov_putentry(s, r, c, static_cast<int64_t>(p.idx.size()), p.idx.data(), p.w.data()),
                  SMOV_OK);
        m.put(r, c, p);
        break;
      }
      case 3: {
        std::vector<int64_t> rows, cols, lengths, offsets, idx;
        std::vector<double> w;
        // The same (row, column) may be drawn twice in one list. The model takes the puts in list
        // order, so the store has to let the later one win too.
        for (int k = 0; k < 3; ++k) {
          rows.push_back(pick(m.numrows));
          cols.push_back(pick(m.numcols));
          const Pairs p = randompairs(3);
          // The offset is taken before the pairs are appended. Lengths 2, 0, 3 give offsets 0, 2,
          // 2, so an empty entry shares its offset with the next one.
          offsets.push_back(static_cast<int64_t>(idx.size()));
          lengths.push_back(static_cast<int64_t>(p.idx.size()));
          idx.insert(idx.end(), p.idx.begin(), p.idx.end());
          w.insert(w.end(), p.w.begin(), p.w.end());
          m.put(rows.back(), cols.back(), p);
        }
        ASSERT_EQ(smov_putentrylist(s, 3, rows.data(), cols.data(), lengths.data(), offsets.data(),
                                    idx.data(), w.data()),
                  SMOV_OK);
        break;
      }
      case 4: {
        const int64_t r = pick(m.numrows);
        smov_clearrow(s, r);
        for (int64_t c = 0; c < m.numcols; ++c) m.live.erase({r, c});
        break;
      }
      case 5: {
        const int64_t r = pick(m.numrows);
        int64_t count;
        std::vector<int64_t> cols(m.numcols), slots(m.numcols);
        // The slot is looked up right before the removal, since slot numbers are reused and an
        // older one could name a different entry.
        ASSERT_EQ(smov_getrow(s, r, &count, cols.data(), slots.data()), SMOV_OK);
        // An empty row offers nothing to remove, and pick(0) would break its precondition.
        if (count == 0) break;
        const int64_t k = pick(count);
        smov_removeentry(s, slots[k]);
        m.live.erase({r, cols[k]});
        break;
      }
      case 6: {
        // The column count ends where it began, but the last column must come back empty: entries
        // of the removed column may not reappear in the new one.
        smov_removelastcols(s, 1);
        smov_appendcols(s, 1);
        for (int64_t r = 0; r < m.numrows; ++r) m.live.erase({r, m.numcols - 1});
        break;
      }
      case 7: {
        std::vector<int32_t> perm(m.numcols);
        std::iota(perm.begin(), perm.end(), 0);
        std::shuffle(perm.begin(), perm.end(), rng);
        std::vector<int64_t> scratch(m.numcols);
        smov_permutecols(s, perm.data(), scratch.data());
        std::vector<int64_t> newpos(m.numcols);
        // perm[i] is the old column that moves to position i, so newpos is its inverse. For perm
        // {2, 0, 1} the entries of column 2 go to column 0, those of 0 to 1 and those of 1 to 2.
        for (int64_t i = 0; i < m.numcols; ++i) newpos[perm[i]] = i;
        // A second map is filled because renaming keys in place could overwrite an entry not yet
        // moved, as in a swap. The put times travel along, so the order within rows must survive
        // the permutation.
        decltype(m.live) next;
        for (const auto &[rc, tp] : m.live) next[{rc.first, newpos[rc.second]}] = tp;
        m.live = next;
        break;
      }
      case 8:
        ASSERT_NO_FATAL_FAILURE(expect_indexes());
        break;
    }
  }
};

TEST_F(Smov, RandomSequencesMatchTheModel)
{
  for (int run = 0; run < 15; ++run) {
    // A seed per run makes the run number in a failure message enough to repeat that sequence.
    rng.seed(400 + run);
    // The last two arguments cycle through 0, 1, 2 and 4, 0, so the runs cover all six
    // combinations. The store starts with room for 2 rows and 2 columns and is enlarged before
    // anything is appended.
    s = smov_create(env.get(), listbuf, bitbuf, 2, 2, run % 3, run % 2 ? 0 : 4);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(smov_setmaxrows(s, 7), SMOV_OK);
    ASSERT_EQ(smov_setmaxcols(s, 5), SMOV_OK);
    smov_appendrows(s, 7);
    smov_appendcols(s, 5);
    m = SmovModel{7, 5, 0, {}};
    for (int k = 0; k < 250; ++k) {
      ASSERT_NO_FATAL_FAILURE(step()) << "run " << run << " step " << k;
      // Reading a row compacts it. Checking after one step in three lets superseded entries pile
      // up in between, so the other operations meet rows that are not compact.
      if (k % 3 == 0) {
        ASSERT_NO_FATAL_FAILURE(expect_matches()) << "run " << run << " step " << k;
      }
    }
    smov_destroy(&s);
  }
}

TEST_F(Smov, NewestEntryWinsAndAnEmptyEntryDeletes)
{
  s = smov_create(env.get(), listbuf, bitbuf, 2, 2, 0, 0);
  smov_appendrows(s, 2);
  smov_appendcols(s, 2);
  const int64_t a[] = {1, 2, 3}, b[] = {9};
  const double wa[] = {1.0, 1.0, 1.0}, wb[] = {4.0};
  // The three pairs put here are replaced as a whole by the next put: the pair count below must be
  // 1, neither 3 nor 4.
  ASSERT_EQ(smov_putentry(s, 1, 0, 3, a, wa), 0);
  ASSERT_EQ(smov_putentry(s, 1, 0, 1, b, wb), 0);
  int64_t count, pairs;
  ASSERT_EQ(smov_getrowinfo(s, 1, &count, &pairs), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(pairs, 1);
  // With a count of zero the arrays may be null. The next call likewise leaves out the pair count
  // by passing null.
  ASSERT_EQ(smov_putentry(s, 1, 0, 0, nullptr, nullptr), 0);
  ASSERT_EQ(smov_getrowinfo(s, 1, &count, nullptr), 0);
  EXPECT_EQ(count, 0);
  int64_t tallies[2] = {0, 0};
  ASSERT_EQ(smov_putentry(s, 0, 1, 1, b, wb), 0);
  ASSERT_EQ(smov_countrowcols(s, 0, tallies), 0);
  EXPECT_EQ(tallies[1], 1);
  EXPECT_EQ(tallies[0], 0);
}

TEST_F(Smov, FreedSlotsAreReusedNewestFirstAcrossGrowth)
{
  s = smov_create(env.get(), listbuf, bitbuf, 1, 3, 0, 0);
  smov_appendrows(s, 1);
  smov_appendcols(s, 3);
  const int64_t k[] = {5};
  const double w[] = {1.0};
  // The first entry grows the entry arrays to two slots and the pair storage
  // to 1024; an entry without pairs needs no pair storage.
  ASSERT_EQ(smov_putentry(s, 0, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(s->maxentries, 2);
  EXPECT_EQ(s->maxpairs, 0);
  ASSERT_EQ(smov_putentry(s, 0, 1, 1, k, w), 0);
  EXPECT_EQ(s->maxpairs, 1024);
  // A third entry no longer fits the two slots, so the entry arrays grow again here.
  ASSERT_EQ(smov_putentry(s, 0, 2, 1, k, w), 0);
  smov_clearrow(s, 0);  // frees slots 1, 2, 3 in that order
  ASSERT_EQ(s->numfree, 3);
  // Growing the entry arrays keeps the free list.
  ASSERT_EQ(smov_reserve(s, 10, 0), 0);
  EXPECT_GE(s->fresh, 10);
  int64_t cols[3], slots[3], count;
  // The free list is last in, first out, so slots freed as 1, 2, 3 return as 3, 2, 1. Column 3 -
  // want runs through 0, 1, 2, so no put replaces another and the newest entry is last in the row.
  for (int64_t want : {3, 2, 1}) {
    ASSERT_EQ(smov_putentry(s, 0, 3 - want, 1, k, w), 0);
    ASSERT_EQ(smov_getrow(s, 0, &count, cols, slots), 0);
    EXPECT_EQ(slots[count - 1], want);
  }
  EXPECT_EQ(s->numfree, 0);
}

// A put whose pairs exceed twice the storage while every stored pair is
// live: the storage must grow to hold all of them (checked by the debug
// memory manager's guards when the store is destroyed).
TEST(SmovGrowth, ALargeEntryFitsIntoFullPairStorage)
{
  sysenvt *env = sysenv_create(1, 10, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  bufenv *lb = bufenv_create(env, 8, 0), *bb = bufenv_create(env, 8, 1);
  smovt *s = smov_create(env, lb, bb, 1, 2, 0, 0);
  smov_appendrows(s, 1);
  smov_appendcols(s, 2);
  std::vector<int64_t> idx(2500);
  // Position i holds the value i, so reading the last index of an entry shows whether its tail was
  // stored and moved intact.
  std::iota(idx.begin(), idx.end(), 0);
  std::vector<double> w(2500, 2.0);
  // Exactly fills the first pair storage of 1024, leaving nothing that compaction could win back.
  ASSERT_EQ(smov_putentry(s, 0, 0, 1024, idx.data(), w.data()), 0);
  ASSERT_EQ(s->freepairs, 0);
  // Doubling 1024 gives 2048, too little even for this entry alone; together the two need 3524.
  ASSERT_EQ(smov_putentry(s, 0, 1, 2500, idx.data(), w.data()), 0);
  EXPECT_GE(s->maxpairs, 1024 + 2500);
  int64_t count, cols[2], slots[2];
  ASSERT_EQ(smov_getrow(s, 0, &count, cols, slots), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(smov_getcount(s, slots[1]), 2500);
  EXPECT_EQ(smov_getindexes(s, slots[1])[2499], 2499);
  EXPECT_EQ(smov_getindexes(s, slots[0])[1023], 1023);
  smov_destroy(&s);
  bufenv_destroy(&lb);
  bufenv_destroy(&bb);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

// A script over the allocating operations with the memory manager refusing
// its k-th allocation for k = 0, 1, ...: a refused operation returns 1 and
// the contents stay; after lifting the limit the script completes, no leak.
TEST(SmovGrowth, EveryAllocationFailureKeepsTheContents)
{
  // Stays true for a pass in which nothing was refused. That pass ends the loop, as higher limits
  // would behave the same.
  bool clean = false;
  // The bound of 400 stops the loop should no pass ever succeed; the final expectation then fails.
  for (int64_t limit = 0; !clean && limit < 400; ++limit) {
    sysenvt *env = sysenv_create(1, 10, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!env) continue;
    clean = true;
    bufenv *lb = bufenv_create(env, 8, 0), *bb = bufenv_create(env, 8, 1);
    smovt *s = (lb && bb) ? smov_create(env, lb, bb, 0, 0, 0, 0) : nullptr;
    // Any of the three creations may have failed. What was made is still released, and the
    // environment must report nothing left over.
    if (!s) {
      clean = false;
      bufenv_destroy(&lb);
      bufenv_destroy(&bb);
      EXPECT_EQ(sysenv_destroy(&env), 0);
      continue;
    }
    SmovModel m;
    auto check = [&] {
      // The limit stays lifted for the rest of the pass, so a pass meets at most one refused
      // operation from the script. Raising the limit moves that refusal one allocation further.
      env->mm->alloclimit = -1;  // reading compacts, which takes scratch
      for (int64_t r = 0; r < m.numrows; ++r) {
        int64_t count = -1, cols[4], slots[4];
        ASSERT_EQ(smov_getrow(s, r, &count, cols, slots), 0);
        ASSERT_EQ(std::vector<int64_t>(cols, cols + count), m.rowcols(r)) << "limit " << limit;
        for (int64_t k = 0; k < count; ++k)
          ASSERT_EQ(slotpairs(s, slots[k]), m.live.at({r, cols[k]}).second);
      }
    };
    // Runs op, and after a refusal checks the contents and tries once more. The model is changed
    // by apply after success, so the check in between compares with the state before the
    // operation.
    auto run = [&](const std::function<int32_t()> &op, const std::function<void()> &apply) {
      int32_t status = op();
      if (status == SMOV_ERR_SPACE) {
        clean = false;
        check();
        status = op();
      }
      ASSERT_EQ(status, SMOV_OK) << "limit " << limit;
      apply();
    };
    const Pairs p1{{1, 2}, {0.5, 0.25}}, p2{{7}, {3.0}};
    run([&] { return smov_setmaxrows(s, 3); }, [] {});
    run([&] { return smov_setmaxcols(s, 4); }, [] {});
    smov_appendrows(s, 3);
    smov_appendcols(s, 4);
    m.numrows = 3;
    m.numcols = 4;
    run([&] { return smov_putentry(s, 0, 1, 2, p1.idx.data(), p1.w.data()); }, [&] { m.put(0, 1, p1); });
    run([&] { return smov_putentry(s, 2, 3, 1, p2.idx.data(), p2.w.data()); }, [&] { m.put(2, 3, p2); });
    // Replaces the first entry at (0, 1), which gives the compactions below something to drop.
    run([&] { return smov_putentry(s, 0, 1, 1, p2.idx.data(), p2.w.data()); }, [&] { m.put(0, 1, p2); });
    run([&] { return smov_compactrow(s, 0); }, [] {});
    run([&] { return smov_compactcols(s); }, [] {});
    // Asks for more pairs than the 1024 of the first storage, so this step has to allocate as
    // well.
    run([&] { return smov_reserve(s, 6, 3000); }, [] {});
    // Three rows need four starts; two entries are live by now, so four slots are ample.
    int64_t starts[4], slots[4];
    run([&] { return smov_rowindex(s, 1, starts, slots); }, [] {});
    check();
    smov_destroy(&s);
    bufenv_destroy(&lb);
    bufenv_destroy(&bb);
    EXPECT_EQ(sysenv_destroy(&env), 0) << "leak at limit " << limit;
  }
  EXPECT_TRUE(clean);
}

}  // namespace
