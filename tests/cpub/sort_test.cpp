/*
 * Runs the sorting routines on small hand-worked inputs and on seeded random ones, and checks the
 * keys together with the companion array that is moved along. The quicksorts share one helper,
 * which gives them the same keys, compares with std::sort and hands back the companions so that
 * tie orders can be pinned. Pair sorting, grouping and range bisection are checked through the
 * permutations they return. Callers supply the work arrays, often with a start and an end
 * position, so guards and fatal-exit cases watch those bounds. The environment made in the fixture
 * is passed to all routines but the bisection.
 */
#include "cpub/sort.h"

#include "cpub/sysenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Gives each test its own environment, which the routines take as first argument.
class Sort : public ::testing::Test {
 protected:
  void SetUp() override
  {
    sys = sysenv_create(0, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override { sysenv_destroy(&sys); }

  // Runs each quicksort on int keys with companions 0..n-1 and returns the
  // companions of every routine, in the order intkeys, int64bykeys,
  // int64keys, int64keysb, doublekeys. Keys must come out sorted.
  std::vector<std::vector<int64_t>> sort_all(const std::vector<int32_t> &keys)
  {
    const int64_t n = static_cast<int64_t>(keys.size());
    std::vector<int32_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::vector<int64_t>> result;
    // The companions start as 0..n-1, so after sorting comp[i] is the input position of the key
    // now at i, and looking it up in the untouched input must give the sorted key. The casts bring
    // the three key types back to int32.
    auto check = [&](const auto &k, const auto &c) {
      std::vector<int64_t> comp(c.begin(), c.end());
      for (int64_t i = 0; i < n; ++i) {
        EXPECT_EQ(static_cast<int32_t>(k[i]), sorted[i]) << "position " << i;
        EXPECT_EQ(keys[comp[i]], sorted[i]) << "companion at " << i;
      }
      result.push_back(comp);
    };
    // Stacks carry a guard entry after the n that a sort may use.
    const int32_t guard = -77;
    {
      // The routine may use positions 2 to n + 1. For n = 5 that is 2..6 of 8 entries; the guards
      // at 0 and 7 show writes before the start or past the end.
      std::vector<int32_t> k = keys, c(n), work(n + 3, guard);
      std::iota(c.begin(), c.end(), 0);
      sort_intkeys(sys, static_cast<int32_t>(n), k.data(), c.data(), 2, n + 2, work.data());
      EXPECT_EQ(work[0], guard);
      EXPECT_EQ(work[n + 2], guard);
      check(k, c);
    }
    {
      // Here the allowed stretch is 2n entries long, from position 1. For n = 5 it is 1..10, with
      // guards checked at 0 and 11.
      std::vector<int32_t> k = keys, work(2 * n + 3, guard);
      std::vector<int64_t> c(n);
      std::iota(c.begin(), c.end(), 0);
      sort_int64bykeys(sys, n, k.data(), c.data(), 1, 2 * n + 1, work.data());
      EXPECT_EQ(work[0], guard);
      EXPECT_EQ(work[2 * n + 1], guard);
      check(k, c);
    }
    {
      // This routine is given no bounds for its stack; the guard at index n shows whether it stays
      // within n entries.
      std::vector<int64_t> k(keys.begin(), keys.end()), stack(n + 1, guard);
      std::vector<int32_t> c(n);
      std::iota(c.begin(), c.end(), 0);
      sort_int64keys(sys, n, k.data(), c.data(), stack.data());
      EXPECT_EQ(stack[n], guard);
      check(k, c);
    }
    {
      std::vector<int64_t> k(keys.begin(), keys.end()), stack(n + 1, guard), c(n);
      std::iota(c.begin(), c.end(), 0);
      sort_int64keysb(sys, n, k.data(), c.data(), stack.data());
      EXPECT_EQ(stack[n], guard);
      check(k, c);
    }
    {
      // A double holds any int32 exactly, so casting back in the check loses nothing.
      std::vector<double> k(keys.begin(), keys.end());
      std::vector<int32_t> c(n), work(n + 1, guard);
      std::iota(c.begin(), c.end(), 0);
      sort_doublekeys(sys, static_cast<int32_t>(n), k.data(), c.data(), 0, 0, work.data());
      EXPECT_EQ(work[n], guard);
      check(k, c);
    }
    return result;
  }

  sysenvt *sys = nullptr;
};

// Pins the order among equal keys, which a sorted result alone leaves open. A change that reorders
// ties fails here even when the keys still come out right.
TEST_F(Sort, OrderOfEqualKeysFollowsEachRoutinesRules)
{
  using v = std::vector<int64_t>;
  struct kase {
    std::vector<int32_t> keys;
    // The median column holds for the three int64 variants, whose results are compared with it one
    // by one below.
    v intkeys, median, doublekeys;
  };
  // In the first case the two 1s sit at positions 1 and 3: sort_intkeys returns them as 3, 1 and
  // the others as 1, 3. With four equal keys sort_intkeys leaves the companions alone, while the
  // others give 1, 2, 3, 0. Empty and single-key inputs are covered too.
  const kase cases[] = {
      {{2, 1, 2, 1, 2}, {3, 1, 2, 0, 4}, {1, 3, 2, 4, 0}, {1, 3, 2, 4, 0}},
      {{5, 5, 5, 5}, {0, 1, 2, 3}, {1, 2, 3, 0}, {1, 2, 3, 0}},
      {{}, {}, {}, {}},
      {{9}, {0}, {0}, {0}},
      {{2, 1}, {1, 0}, {1, 0}, {1, 0}},
  };
  for (const kase &c : cases) {
    auto comps = sort_all(c.keys);
    EXPECT_EQ(comps[0], c.intkeys);
    EXPECT_EQ(comps[1], c.median);
    EXPECT_EQ(comps[2], c.median);
    EXPECT_EQ(comps[3], c.median);
    EXPECT_EQ(comps[4], c.doublekeys);
  }
}

TEST_F(Sort, SortsManyTiesAndOrderedInputsWithinTheirStacks)
{
  std::mt19937_64 rng(4);
  for (int32_t n : {2, 3, 17, 256, 5000}) {
    // Range 1 makes all keys equal and range 3 gives long runs of ties; 1000 spreads them out.
    for (int32_t range : {1, 3, 1000}) {
      std::vector<int32_t> keys(n);
      // Subtracting half the range brings in negative keys: range 3 gives -1..1 and range 1000
      // gives -500..499.
      for (int32_t &k : keys) k = static_cast<int32_t>(rng() % range) - range / 2;
      // The returned companions are not needed, as the expectations sit inside the helper.
      sort_all(keys);
    }
    // Ordered and periodic inputs are the classic cases for lopsided quicksort partitions, so they
    // put the most strain on the stack limits.
    std::vector<int32_t> ascending(n), descending(n), sawtooth(n);
    for (int32_t i = 0; i < n; ++i) {
      ascending[i] = i;
      descending[i] = n - i;
      sawtooth[i] = i % 7;
    }
    sort_all(ascending);
    sort_all(descending);
    sort_all(sawtooth);
  }
}

TEST_F(Sort, DoubleKeysCompareNumerically)
{
  // -0.0 and 0.0 compare equal, so they may land in either order and their companions are not
  // checked; the same goes for the two 0.5. The tiny 1e-300 must still rank above zero.
  std::vector<double> keys = {0.5, -0.0, 1e-300, 0.0, -2.5, 0.5};
  std::vector<int32_t> comp = {0, 1, 2, 3, 4, 5}, work(6);
  sort_doublekeys(sys, 6, keys.data(), comp.data(), 0, 0, work.data());
  EXPECT_EQ(keys, (std::vector<double>{-2.5, 0.0, 0.0, 1e-300, 0.5, 0.5}));
  EXPECT_EQ(comp[0], 4);
  EXPECT_EQ(comp[3], 2);
  // A null companion array is allowed and sorts the keys alone.
  std::vector<double> nocomp = {3, 1, 2};
  sort_doublekeys(sys, 3, nocomp.data(), nullptr, 0, 0, work.data());
  EXPECT_EQ(nocomp, (std::vector<double>{1, 2, 3}));
}

TEST_F(Sort, WorkSpaceTooSmallIsFatal)
{
  std::vector<int32_t> keys = {3, 2, 1}, work(8);
  // From 6 to 8 there are 2 entries for 3 keys. The call runs in a child process, so its exit does
  // not end the test program.
  EXPECT_EXIT(sort_intkeys(sys, 3, keys.data(), nullptr, 6, 8, work.data()),
              ::testing::ExitedWithCode(255), "");
  // Three keys need 2 * 3 = 6 entries, but 3 to 8 leaves 5.
  EXPECT_EXIT(sort_int64bykeys(sys, 3, keys.data(), nullptr, 3, 8, work.data()),
              ::testing::ExitedWithCode(255), "");
  // For n = 3 and ranges of 4, the formula in sort_pairs gives 5 * 3 + 2 * 4 = 23 entries; 20 are
  // offered.
  EXPECT_EXIT(sort_intkeyspairs(sys, 4, 4, 3, keys.data(), keys.data(), nullptr, 0, 20,
                                work.data()),
              ::testing::ExitedWithCode(255), "");
}

struct pairsort {
  std::vector<int32_t> key1, key2;
  std::vector<int64_t> q;
};

// Takes its vectors by value, so the caller's input stays as it was and can be compared with the
// sorted copies.
pairsort sort_pairs(sysenvt *sys, int32_t r1, int32_t r2, std::vector<int32_t> key1,
                    std::vector<int32_t> key2, std::vector<int64_t> q)
{
  const int64_t n = static_cast<int64_t>(key1.size());
  // The 3 extra entries make up for the start position 3 passed below. For n = 4 and ranges of 40
  // the usable part is 20 + 80 = 100.
  std::vector<int32_t> work(5 * n + 2 * std::max(r1, r2) + 3);
  sort_intkeyspairs(sys, r1, r2, n, key1.data(), key2.data(), q.data(), 3,
                    static_cast<int64_t>(work.size()), work.data());
  return {key1, key2, q};
}

TEST_F(Sort, PairsTakeTheComparisonOrCountingPath)
{
  using v32 = std::vector<int32_t>;
  using v64 = std::vector<int64_t>;
  // Ranges of 40 for four pairs lead to the comparison path. It ignores the incoming 9s and writes
  // input positions into q; ties need not keep their order, as 3 comes before 1.
  pairsort byc = sort_pairs(sys, 40, 40, {1, 0, 1, 0}, {0, 0, 0, 0}, {9, 9, 9, 9});
  EXPECT_EQ(byc.key1, (v32{0, 0, 1, 1}));
  EXPECT_EQ(byc.q, (v64{3, 1, 0, 2}));
  // Ranges of 2 lead to the counting path, which moves q along with the keys and keeps ties in
  // input order.
  pairsort byn = sort_pairs(sys, 2, 2, {1, 0, 1, 0}, {0, 0, 0, 0}, {0, 1, 2, 3});
  EXPECT_EQ(byn.key1, (v32{0, 0, 1, 1}));
  EXPECT_EQ(byn.q, (v64{1, 3, 0, 2}));
  // Counting path: q is a companion, whatever it holds.
  pairsort companion = sort_pairs(sys, 2, 2, {1, 0, 1, 0}, {0, 0, 0, 0}, {10, 11, 12, 13});
  EXPECT_EQ(companion.q, (v64{11, 13, 10, 12}));
}

TEST_F(Sort, PairsSortLexicographicallyOnEveryPath)
{
  std::mt19937_64 rng(8);
  struct shape {
    int32_t n, r1, r2;
  };
  // Comparison path; counting with runs sorted by comparison; counting in
  // both passes.
  for (shape s : {shape{50, 400, 30}, shape{300, 20, 2000}, shape{300, 8, 6}, shape{0, 5, 5}}) {
    std::vector<int32_t> key1(s.n), key2(s.n);
    for (int32_t i = 0; i < s.n; ++i) {
      key1[i] = static_cast<int32_t>(rng() % s.r1);
      key2[i] = static_cast<int32_t>(rng() % s.r2);
    }
    // Starting from 0..n-1 gives q the same meaning on both paths: the input position of the pair
    // now at i.
    std::vector<int64_t> q(s.n);
    std::iota(q.begin(), q.end(), 0);
    pairsort out = sort_pairs(sys, s.r1, s.r2, key1, key2, q);
    for (int32_t i = 0; i < s.n; ++i) {
      ASSERT_EQ(out.key1[i], key1[out.q[i]]);
      ASSERT_EQ(out.key2[i], key2[out.q[i]]);
      if (i > 0) {
        ASSERT_LE(std::make_pair(out.key1[i - 1], out.key2[i - 1]),
                  std::make_pair(out.key1[i], out.key2[i]));
      }
    }
    // Sorted, q must be 0..n-1 again, which rules out positions that were lost or used twice.
    std::vector<int64_t> seen = out.q;
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen, q);
    // Holds for the second ranges 6 and 5, where 6 / 4 and 5 / 4 are both 1, but not for 30 or
    // 2000. The other shapes promise no order for equal pairs.
    if (s.r2 / 4 <= 1) {
      // Both passes count: equal pairs keep their input order.
      for (int32_t i = 1; i < s.n; ++i)
        if (out.key1[i] == out.key1[i - 1] && out.key2[i] == out.key2[i - 1]) {
          ASSERT_LT(out.q[i - 1], out.q[i]);
        }
    }
  }
}

TEST_F(Sort, GroupsByFirstAppearanceKeyAfterKey)
{
  // Value 2 appears first, so its positions 0, 2 lead, followed by 1, 3 for value 1 and 4 for
  // value 3. The second key splits the first two groups, but its values already appear in that
  // order.
  const std::vector<int32_t> key0 = {2, 1, 2, 1, 3};
  const std::vector<int32_t> key1 = {0, 1, 1, 0, 0};
  const int32_t *keys[] = {key0.data(), key1.data()};
  const int32_t ranges[] = {4, 2};
  std::vector<uint32_t> list(4);
  // The counts start at zero and must be zero again afterwards, which is what lets the later calls
  // reuse the array without clearing it.
  std::vector<int32_t> counts(4, 0);
  std::vector<int64_t> buf(9), perm(5);
  sort_groupbykeys(sys, 5, 2, keys, ranges, perm.data(), 0, 4, list.data(), 0, 4, counts.data(), 0,
                   9, buf.data());
  EXPECT_EQ(perm, (std::vector<int64_t>{0, 2, 1, 3, 4}));
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 0, 0}));

  // Three keys; the second and third split groups that the first made.
  const std::vector<int32_t> a = {1, 0, 1, 0, 1, 0, 1};
  const std::vector<int32_t> b = {0, 2, 1, 2, 0, 1, 1};
  const std::vector<int32_t> c = {1, 0, 0, 1, 0, 0, 1};
  const int32_t *keys3[] = {a.data(), b.data(), c.data()};
  const int32_t ranges3[] = {2, 3, 2};
  std::vector<int64_t> perm3(7), buf3(10);
  sort_groupbykeys(sys, 7, 3, keys3, ranges3, perm3.data(), 0, 4, list.data(), 0, 4,
                   counts.data(), 0, 10, buf3.data());
  // a: {0, 2, 4, 6} {1, 3, 5}; b splits them into {0, 4} {2, 6} and {1, 3} {5};
  // c orders {0, 4} as 0, 4 (value 1 first) and {1, 3} as 1, 3.
  EXPECT_EQ(perm3, (std::vector<int64_t>{0, 4, 2, 6, 1, 3, 5}));
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 0, 0}));

  std::vector<int64_t> untouched(3);
  // Without keys nothing is split, yet the permutation is still written: the zeros become 0, 1, 2.
  sort_groupbykeys(sys, 3, 0, keys, ranges, untouched.data(), 0, 4, list.data(), 0, 4,
                   counts.data(), 0, 9, buf.data());
  EXPECT_EQ(untouched, (std::vector<int64_t>{0, 1, 2}));

  // A given list of positions.
  std::vector<int64_t> subset = {4, 3, 0};
  sort_groupbykeyslist(sys, 3, 1, keys, ranges, subset.data(), 0, 4, list.data(), 0, 4,
                       counts.data(), 0, 9, buf.data());
  EXPECT_EQ(subset, (std::vector<int64_t>{4, 3, 0}));
}

TEST_F(Sort, IdentityPermutationByRangeBisection)
{
  struct kase {
    std::vector<int32_t> keys;
    std::vector<int32_t> perm;
  };
  // Equal keys need not keep their order: the two 1s come back as 3, 1 and the two 3s as 2, 0.
  const kase cases[] = {
      {{3, 1, 3, 1, 2}, {3, 1, 4, 2, 0}},
      {{7, 7, 7}, {0, 1, 2}},
      {{}, {}},
      {{0}, {0}},
  };
  for (const kase &c : cases) {
    int32_t n = static_cast<int32_t>(c.keys.size());
    // Filling with -1 exposes positions that were never written. The 2 extra entries keep the
    // stack non-empty for n = 0.
    std::vector<int32_t> perm(n, -1), stack(2 * n + 2);
    sort_identityperm(n, c.keys.data(), perm.data(), stack.data());
    EXPECT_EQ(perm, c.perm);
  }
  std::mt19937_64 rng(2);
  // The last range brings keys close to the top of int32, where careless arithmetic on the range
  // ends would overflow.
  for (int32_t range : {2, 100, INT32_MAX}) {
    const int32_t n = 2000;
    // The stack has exactly 2n entries here, without the slack used above.
    std::vector<int32_t> keys(n), perm(n), stack(2 * n);
    for (int32_t &k : keys) k = static_cast<int32_t>(rng() % static_cast<uint64_t>(range));
    sort_identityperm(n, keys.data(), perm.data(), stack.data());
    for (int32_t i = 1; i < n; ++i) ASSERT_LE(keys[perm[i - 1]], keys[perm[i]]);
    // Ordered keys alone would also result from one position repeated, so the permutation itself
    // is checked as well.
    std::vector<int32_t> seen = perm;
    std::sort(seen.begin(), seen.end());
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(seen[i], i);
  }
}

}  // namespace
