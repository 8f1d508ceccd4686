/*
 * Checks array kernels for 8-, 32- and 64-bit integers, and a few scalar helpers, against plain
 * loops, standard algorithms or hand-worked results. Random data come from generators seeded
 * inside the tests, so the tests share no state and may run in any order. Guard values such as 99
 * and -7 fill slots that a kernel must leave alone. bucket_items and group turn linked lists
 * stored in arrays, where an index equal to the item count ends a list, into vectors that can be
 * compared. Grouping also needs a sysenvt, which a fixture opens and closes around its tests.
 */
#include "cpub/ivec.h"

#include "cpub/sysenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

using V32 = std::vector<int32_t>;
using V64 = std::vector<int64_t>;

// Both bounds are inclusive and lo must not exceed hi, even for n = 0.
V32 random32(std::mt19937 &rng, size_t n, int32_t lo, int32_t hi)
{
  std::uniform_int_distribution<int32_t> d(lo, hi);
  V32 v(n);
  for (auto &x : v) x = d(rng);
  return v;
}

TEST(IvecScalars, LogarithmsRootsAndPowers)
{
  // k is the smallest exponent with 2^k >= a: 5 lies between 4 and 8 and gives 3. Zero gives 0 and
  // a negative value gives -1.
  struct Log {
    int64_t a;
    int32_t k;
  } logs[] = {{-5, -1}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {1024, 10}, {1025, 11},
              {INT32_MAX, 31}};
  for (const Log &c : logs) {
    EXPECT_EQ(ivec_log2ceil32(static_cast<int32_t>(c.a)), c.k) << c.a;
    EXPECT_EQ(ivec_log2ceil64(c.a), c.k) << c.a;
  }
  EXPECT_EQ(ivec_log2ceil64(INT64_MAX), 63);
  EXPECT_EQ(ivec_log2ceil64((int64_t{1} << 40) + 1), 41);

  // r is the root if a is a perfect square and -1 otherwise. 46340 is the largest root whose
  // square still fits in int32_t.
  struct Root {
    int64_t a;
    int32_t r;
  } roots[] = {{25, 5}, {24, -1}, {26, -1}, {3, -1}, {8, -1}, {0, 0}, {1, 1}, {-4, -1},
               {-1, -1}, {9, 3}, {8 * 45 + 1, 19}, {int64_t{46340} * 46340, 46340},
               {INT64_MAX, -1}};
  for (const Root &c : roots) EXPECT_EQ(ivec_isqrtexact(c.a), c.r) << c.a;
  // Every triangular count L has 8L + 1 = (2s + 1)^2 for side s.
  for (int64_t s = 0; s < 2000; ++s) {
    // For s = 9, l is 45, 8 * 45 + 1 = 361 = 19^2, and (19 - 1) / 2 gives 9 back.
    int64_t l = s * (s + 1) / 2;
    EXPECT_EQ((ivec_isqrtexact(8 * l + 1) - 1) / 2, s);
    // After l = 0 comes 1, which is triangular itself (8 + 1 = 3^2), so the smallest counts are
    // skipped. From l = 3 on, l + 1 is never triangular.
    if (l > 1) {
      EXPECT_EQ(ivec_isqrtexact(8 * (l + 1) + 1), -1);
    }
  }

  // Exponents of zero or less give 1. The loop ends at 30 because 2^31 does not fit in int32_t.
  for (int32_t n = -2; n <= 30; ++n) EXPECT_EQ(ivec_pow2(n), n <= 0 ? 1 : 1 << n) << n;
  for (int32_t n = 0; n <= 62; ++n) EXPECT_EQ(ivec_pow2_64(n), int64_t{1} << n) << n;

  EXPECT_EQ(ivec_sqrtceil(0), 0);
  EXPECT_EQ(ivec_sqrtceil(16), 4);
  EXPECT_EQ(ivec_sqrtceil(17), 5);
  // Negative values collapse to -1, others pass unchanged.
  EXPECT_EQ(ivec_clampneg(-9), -1);
  EXPECT_EQ(ivec_clampneg(9), 9);
}

TEST(IvecKernels, ReductionsAgreeWithPlainLoops)
{
  std::mt19937 rng(11);
  // Lengths 7, 8 and 9 would expose a wrong remainder in a kernel that works in blocks of eight; 0
  // covers empty input.
  for (size_t n : {0, 1, 7, 8, 9, 100, 1001}) {
    SCOPED_TRACE(n);
    // At most 1001 values of up to 1000000 sum to about 1.001e9, which fits in int32_t, so the 32-
    // and 64-bit sums must agree.
    V32 x = random32(rng, n, -1000000, 1000000);
    auto ni = static_cast<int64_t>(n);
    int64_t s64 = std::accumulate(x.begin(), x.end(), int64_t{0});
    EXPECT_EQ(ivec_sum32to64(ni, x.data()), s64);
    EXPECT_EQ(ivec_sum32(ni, x.data()), static_cast<int32_t>(s64));
    EXPECT_EQ(ivec_sum32i(static_cast<int32_t>(n), x.data()), static_cast<int32_t>(s64));
    // Empty input yields 0 by the kernel's rule; the standard algorithm would return an end
    // iterator there, which must not be dereferenced.
    EXPECT_EQ(ivec_max32(ni, x.data()), n ? *std::max_element(x.begin(), x.end()) : 0);
    EXPECT_EQ(ivec_min32(ni, x.data()), n ? *std::min_element(x.begin(), x.end()) : 0);
    EXPECT_EQ(ivec_max32i(static_cast<int32_t>(n), x.data()),
              n ? *std::max_element(x.begin(), x.end()) : 0);

    V64 y(x.begin(), x.end());
    // Values grow to about 1e12, beyond 32 bits, while their sum of about 1e15 stays well inside
    // int64_t.
    for (auto &v : y) v *= 1000003;
    EXPECT_EQ(ivec_sum64(ni, y.data()), std::accumulate(y.begin(), y.end(), int64_t{0}));
    EXPECT_EQ(ivec_max64(ni, y.data()), n ? *std::max_element(y.begin(), y.end()) : 0);
    EXPECT_EQ(ivec_min64(ni, y.data()), n ? *std::min_element(y.begin(), y.end()) : 0);

    std::vector<int8_t> b(n);
    int32_t bsum = 0;
    // The assignment happens first, so bsum adds the narrowed value: 200 is stored as -56 and
    // counts as -56.
    for (size_t i = 0; i < n; ++i) bsum += b[i] = static_cast<int8_t>(x[i]);
    EXPECT_EQ(ivec_sum8(ni, b.data()), bsum);

    // The inner max keeps the upper bound at 0 when n is 0; a bound of -1 would make the range
    // invalid.
    V32 idx = random32(rng, n, 0, static_cast<int32_t>(std::max<size_t>(n, 1)) - 1);
    int32_t isum = 0;
    for (int32_t k : idx) isum += n ? x[k] : 0;
    if (n) {
      EXPECT_EQ(ivec_sumindexed32(static_cast<int32_t>(n), x.data(), idx.data()), isum);
    }
  }
  // Negative counts give zero; all-negative data still gives its maximum.
  V32 neg = {-5, -3, -9};
  EXPECT_EQ(ivec_max32(3, neg.data()), -3);
  EXPECT_EQ(ivec_max32(-1, neg.data()), 0);
  EXPECT_EQ(ivec_sum32(-4, neg.data()), 0);
  // The 32-bit sum wraps.
  V32 big = {INT32_MAX, 1};
  EXPECT_EQ(ivec_sum32(2, big.data()), INT32_MIN);
  EXPECT_EQ(ivec_sum32to64(2, big.data()), int64_t{INT32_MAX} + 1);
}

TEST(IvecKernels, FindAndPrefixSums)
{
  V32 x = {4, 7, 7, -1};
  // The first match wins, index 1 and not 2. A missing value returns the count, as the next check
  // shows.
  EXPECT_EQ(ivec_find32(4, 7, x.data()), 1);
  EXPECT_EQ(ivec_find32(4, 5, x.data()), 4);
  EXPECT_EQ(ivec_find32(0, 4, x.data()), 0);
  V64 y = {4, 7, int64_t{1} << 40};
  EXPECT_EQ(ivec_find64(3, int64_t{1} << 40, y.data()), 2);
  // The low 32 bits of 2^40 are zero, so a search that compared only those would wrongly stop at
  // index 2.
  EXPECT_EQ(ivec_find64(3, 0, y.data()), 3);

  V32 out(5, 99);
  // out[i] is the sum of the elements before i, so one output is just 0 and the guards after it
  // stay 99.
  ivec_cumsum32(1, x.data(), out.data());
  EXPECT_EQ(out, (V32{0, 99, 99, 99, 99}));
  ivec_cumsum32(4, x.data(), out.data());
  EXPECT_EQ(out, (V32{0, 4, 11, 18, 99}));  // x[3] is not read
  V64 out64(4, 99);
  V32 large = {INT32_MAX, INT32_MAX, 1, 0};
  // The running sum passes INT32_MAX at the third output, so it has to be kept in 64 bits.
  ivec_cumsum32to64(4, large.data(), out64.data());
  EXPECT_EQ(out64, (V64{0, INT32_MAX, 2 * int64_t{INT32_MAX}, 2 * int64_t{INT32_MAX} + 1}));
}

TEST(IvecKernels, FillsCopiesAndIndexedUpdates)
{
  std::mt19937 rng(5);
  const size_t n = 37;
  V32 x = random32(rng, n, -50, 50), y = random32(rng, n, -50, 50);
  // Sixty indices into 37 slots repeat at least 23 times, so the updates below must handle a slot
  // that is hit more than once.
  V32 idx = random32(rng, 60, 0, static_cast<int32_t>(n) - 1);

  V32 plain = y, got = y;
  for (size_t i = 0; i < n; ++i) plain[i] += x[i];
  ivec_add32(n, x.data(), got.data());
  EXPECT_EQ(got, plain);

  // Overlapping add runs from the first element: y[i] += y[i - 1] accumulates.
  V32 ov = {1, 1, 1, 1, 1};
  // Reading the inputs before writing would give {1, 2, 2, 2, 2}, so the kernel must not be
  // reordered that way.
  ivec_add32(4, ov.data(), ov.data() + 1);
  EXPECT_EQ(ov, (V32{1, 2, 3, 4, 5}));

  V32 counts(n, 0), plaincounts(n, 0);
  for (int32_t k : idx) ++plaincounts[k];
  ivec_countindexed32(60, counts.data(), idx.data());
  EXPECT_EQ(counts, plaincounts);
  ivec_incrindexed32(60, counts.data(), idx.data());
  ivec_decrindexed32(60, counts.data(), idx.data());
  EXPECT_EQ(counts, plaincounts);
  V64 counts64(n, 0);
  ivec_incrindexed64(60, counts64.data(), idx.data());
  V64 idx64(idx.begin(), idx.end());
  // Added on top of the previous call's counts, hence the factor 2 in the check; one call takes
  // 32-bit indices, the other 64-bit ones.
  ivec_countindexed64(60, counts64.data(), idx64.data());
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(counts64[i], 2 * plaincounts[i]);

  V32 s = x;
  ivec_scatter32(60, 1234, s.data(), idx.data());
  // A count of zero writes nothing, so 77 must not show up.
  ivec_scatter32i(0, 77, s.data(), idx.data());
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(s[i], plaincounts[i] ? 1234 : x[i]);
  ivec_zeroindexed32(60, s.data(), idx.data());
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(s[i], plaincounts[i] ? 0 : x[i]);

  std::vector<int8_t> bytes(n, 5);
  ivec_scatterbyte(60, 0x1ff, bytes.data(), idx.data());  // low byte 0xff is -1
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(bytes[i], plaincounts[i] ? -1 : 5);
  ivec_zerobytesindexed(60, bytes.data(), idx.data());
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(bytes[i], plaincounts[i] ? 0 : 5);
  // Only the low byte of 0x141 is stored, and the negative count in the next call is a no-op.
  ivec_fillbytes(4, 0x141, bytes.data());
  ivec_fillbytes(-1, 9, bytes.data());
  EXPECT_EQ(bytes[3], 0x41);
  ivec_zerobytes(2, bytes.data());
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0x41);

  V32 f(6, 3);
  ivec_fill32(4, -8, f.data());
  ivec_fill32b(1, 2, f.data());
  ivec_zero32(0, f.data());
  EXPECT_EQ(f, (V32{2, -8, -8, -8, 3, 3}));
  ivec_incr32(2, f.data());
  EXPECT_EQ(f[1], -7);
  V32 c(6, 0);
  // Copies five of six elements, so c[5] keeps its 0.
  ivec_copy32(5, f.data(), c.data());
  EXPECT_EQ(c, (V32{3, -7, -8, -8, 3, 0}));
  ivec_zero32(6, c.data());
  EXPECT_EQ(c, V32(6, 0));

  V64 g(5, 1);
  ivec_fill64(3, -1, g.data());
  ivec_fill64b(1, 7, g.data() + 4);
  EXPECT_EQ(g, (V64{-1, -1, -1, 1, 7}));
  ivec_move64(4, g.data() + 1, g.data());  // overlapping, destination before source
  EXPECT_EQ(g, (V64{-1, -1, 1, 7, 7}));
  V64 h = {1, 2, 3, 4, 5};
  // A simple forward loop would smear the first value into {1, 1, 1, 1, 1}, so the copy has to
  // cope with overlap in this direction too.
  stkbuf_copy64(4, h.data(), h.data() + 1);  // destination after source
  EXPECT_EQ(h, (V64{1, 1, 2, 3, 4}));
  ivec_copy64(2, h.data() + 3, g.data());
  ivec_zero64(1, g.data() + 4);
  EXPECT_EQ(g, (V64{3, 4, 1, 7, 0}));
}

TEST(IvecKernels, PermutationsAgreeWithPlainLoops)
{
  std::mt19937 rng(3);
  for (int32_t n : {0, 1, 2, 9, 100}) {
    SCOPED_TRACE(n);
    V32 perm(static_cast<size_t>(n));
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), rng);
    V64 perm64(perm.begin(), perm.end());
    V32 x = random32(rng, static_cast<size_t>(n), -1000, 1000);
    V64 y(x.begin(), x.end());
    for (auto &v : y) v <<= 33;

    V32 gathered(static_cast<size_t>(n));
    // The convention is result[i] = x[perm[i]]: perm {2, 0, 1} turns {a, b, c} into {c, a, b}.
    for (int32_t i = 0; i < n; ++i) gathered[i] = x[perm[i]];
    V64 gathered64(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) gathered64[i] = y[perm[i]];

    // The extra element keeps the work pointers non-null when n is 0.
    V32 work(static_cast<size_t>(n) + 1);
    V64 work64(static_cast<size_t>(n) + 1);
    V32 a = x;
    ivec_permute32(n, a.data(), perm.data(), work.data());
    EXPECT_EQ(a, gathered);
    a = x;
    ivec_permute32by64(n, a.data(), perm64.data(), work.data());
    EXPECT_EQ(a, gathered);
    V64 b = y;
    ivec_permute64(n, b.data(), perm.data(), work64.data());
    EXPECT_EQ(b, gathered64);
    b = y;
    ivec_permute64by64(n, b.data(), perm64.data(), work64.data());
    EXPECT_EQ(b, gathered64);
    b = y;
    stkbuf_gather64(n, b.data(), perm.data(), work64.data());
    EXPECT_EQ(b, gathered64);

    // Scattering the gathered values through the same permutation restores x.
    V32 back(static_cast<size_t>(n));
    // back[perm[i]] receives gathered[i], which is x[perm[i]], so scattering inverts the gather.
    ivec_scatterperm32(n, gathered.data(), perm.data(), back.data());
    EXPECT_EQ(back, x);
  }
  V32 s = {1, 2, 3};
  ivec_swap32(0, 2, s.data());
  ivec_swap32i(1, 1, s.data());
  EXPECT_EQ(s, (V32{3, 2, 1}));
  V64 q = {1, 2};
  pqueue_swap(0, 1, q.data());
  EXPECT_EQ(q, (V64{2, 1}));
}

TEST(IvecKernels, SortAndSortUniqueAgreeWithASet)
{
  V32 example = {3, 1, 3, 2, 1};
  EXPECT_EQ(ivec_sortunique32(5, example.data()), 3);
  EXPECT_EQ(V32(example.begin(), example.begin() + 3), (V32{1, 2, 3}));

  std::mt19937 rng(17);
  for (size_t n : {0, 1, 2, 50, 3000}) {
    // There are only 81 possible values, so the long inputs are full of duplicates.
    V32 x = random32(rng, n, -40, 40);
    x.push_back(INT32_MIN);
    x.push_back(INT32_MAX);
    std::set<int32_t> set(x.begin(), x.end());
    V32 sorted = x;
    std::sort(sorted.begin(), sorted.end());
    V32 a = x;
    ivec_sort32(static_cast<int32_t>(a.size()), a.data());
    EXPECT_EQ(a, sorted);
    a = x;
    int64_t m = ivec_sortunique32(static_cast<int32_t>(a.size()), a.data());
    // Only the first m elements are compared, since m is the number of distinct values and the
    // rest of the array carries no promise.
    EXPECT_EQ(V32(a.begin(), a.begin() + m), V32(set.begin(), set.end()));
  }
  EXPECT_EQ(ivec_sortunique32(0, nullptr), 0);

  int32_t lo = INT32_MIN, hi = INT32_MAX, same = 4, other = 4;
  // A comparison by 32-bit subtraction would wrap here, INT32_MIN - INT32_MAX becoming 1, and
  // report the wrong order.
  EXPECT_EQ(ivec_cmp32(&lo, &hi), -1);
  EXPECT_EQ(ivec_cmp32(&hi, &lo), 1);
  EXPECT_EQ(ivec_cmp32(&same, &other), 0);
}

// Walks bucket k's list and returns its items.
V32 bucket_items(const V32 &head, const V32 &next, int32_t k, int32_t n)
{
  V32 items;
  for (int32_t i = head[k]; i != n; i = next[i]) items.push_back(i);
  return items;
}

TEST(IvecKernels, BucketListsHoldItemsByDecreasingIndex)
{
  V32 keys = {2, 0, 2}, head(3), next(3, -7);
  // Key 2 owns items 2 and 0: head[2] = 2, next[2] = 0, and next[0] = 3 ends the list. Key 1 has
  // no items, so its head is 3 at once.
  ivec_buildbuckets32(3, 2, keys.data(), head.data(), next.data());
  EXPECT_EQ(head, (V32{1, 3, 2}));
  EXPECT_EQ(next, (V32{3, 3, 0}));

  std::mt19937 rng(23);
  const int32_t n = 500, maxkey = 20;
  V32 k = random32(rng, n, 0, 30);  // keys above maxkey are left out
  V32 h(maxkey + 1), nx(n, -7);
  ivec_buildbuckets32(n, maxkey, k.data(), h.data(), nx.data());
  for (int32_t key = 0; key <= maxkey; ++key) {
    V32 expected;
    for (int32_t i = n - 1; i >= 0; --i)
      if (k[i] == key) expected.push_back(i);
    EXPECT_EQ(bucket_items(h, nx, key, n), expected) << "key " << key;
  }
  for (int32_t i = 0; i < n; ++i)
    if (k[i] > maxkey) {
      // Left-out items are not linked at all, so their next slot still holds the guard.
      EXPECT_EQ(nx[i], -7);
    }
}

// Runs the grouping and returns the groups as lists of items, in heads order.
std::vector<V32> group(sysenvt *env, const V64 &keys)
{
  auto n = static_cast<int32_t>(keys.size());
  // Items can form at most n groups. The added element keeps the arrays non-empty for n = 0, and
  // work needs two slots per item.
  V32 heads(keys.size() + 1, -1), next(keys.size() + 1, -1), work(2 * keys.size() + 1);
  int32_t ngroups = -1;
  ivec_groupbykey64(env, n, keys.data(), &ngroups, heads.data(), next.data(), work.data());
  std::vector<V32> groups;
  for (int32_t g = 0; g < ngroups; ++g) {
    V32 items;
    for (int32_t i = heads[g]; i != n; i = next[i]) items.push_back(i);
    groups.push_back(items);
  }
  return groups;
}

// The framework builds a new fixture object for each test, so no environment is carried from one
// test to the next.
class GroupByKey : public ::testing::Test {
 protected:
  void SetUp() override { env = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr); }
  void TearDown() override { sysenv_destroy(&env); }
  sysenvt *env = nullptr;
};

TEST_F(GroupByKey, SmallExample)
{
  // Items 3 and 4 share key 0, items 0 and 2 share key 5. This pins the order of groups and items
  // too, which the random test leaves open.
  EXPECT_EQ(group(env, {5, 7, 5, 0, 0}), (std::vector<V32>{{4, 3}, {1}, {0, 2}}));
  EXPECT_EQ(group(env, {0}), (std::vector<V32>{{0}}));
  EXPECT_TRUE(group(env, {}).empty());
}

TEST_F(GroupByKey, ItemsShareAGroupExactlyWhenTheirKeysAreEqual)
{
  std::mt19937_64 rng(29);
  // Keys that differ in single bytes at every position, including the top one.
  V64 base = {0, 1, 255, 256, int64_t{1} << 56, -1, INT64_MIN, 0x0102030405060708};
  V64 keys;
  for (int rep = 0; rep < 400; ++rep) {
    int64_t key = base[rng() % base.size()];
    // Flips one of the 64 bits: byte 6 and bit 3 give position 51. A flip can turn one base key
    // into another, such as 0 into 1, so expected groups are built from the final keys.
    if (rng() % 2) key ^= int64_t{1} << (8 * (rng() % 8) + rng() % 8);
    keys.push_back(key);
  }
  std::vector<V32> groups = group(env, keys);
  std::map<int64_t, std::set<int32_t>> expected;
  for (size_t i = 0; i < keys.size(); ++i) expected[keys[i]].insert(static_cast<int32_t>(i));
  ASSERT_EQ(groups.size(), expected.size());
  std::set<int32_t> seen;
  for (const V32 &g : groups) {
    ASSERT_FALSE(g.empty());
    const std::set<int32_t> &members = expected[keys[g[0]]];
    EXPECT_EQ(std::set<int32_t>(g.begin(), g.end()), members);
    // A set hides an item that is listed twice, so the sizes are compared as well.
    EXPECT_EQ(g.size(), members.size());
    seen.insert(g.begin(), g.end());
  }
  // Together with the matching group count, this shows that no item was lost.
  EXPECT_EQ(seen.size(), keys.size());
}

}  // namespace
