// The indexed heap, the heap sorts with their work counts, and the rational
// helpers on a table of values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "cmio/include/zlmipqueue.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// An element carries its own place in the heap: pos is its index in the queue's array while it is
// inside and -1 while it is not. The id breaks ties between equal keys.
struct item {
  double key;
  int32_t id;
  int64_t pos = -1;
};

// Equal keys fall back to the id, so two different items never compare equal. This is the same
// order as that of std::pair<double, int32_t>, which lets the pop order be checked against a
// std::set.
int32_t cmpitem(void *, const void *a, const void *b)
{
  const item *x = static_cast<const item *>(a), *y = static_cast<const item *>(b);
  if (x->key != y->key) return x->key < y->key ? -1 : 1;
  return x->id < y->id ? -1 : (x->id > y->id ? 1 : 0);
}
void setpos(void *, void *e, int64_t p) { static_cast<item *>(e)->pos = p; }
int64_t getpos(void *, const void *e) { return static_cast<const item *>(e)->pos; }

TEST(ZlmiPqueue, MatchesAnOrderedSetUnderInsertPopAndRemove)
{
  ZLMI_pqueue *q = nullptr;
  ASSERT_EQ(ZLMI_pqueue_create(cmpitem, nullptr, setpos, nullptr, getpos, nullptr, &q), 0);
  EXPECT_EQ(ZLMI_pqueue_pop(q), nullptr);
  // The queue holds pointers into this vector, so it gets its full size at once and must not grow
  // while the queue is in use.
  std::vector<item> items(400);
  std::set<std::pair<double, int32_t>> ref;
  std::mt19937 gen(3);
  // With 400 items and only 50 possible keys, many keys are equal and the tie on the id is
  // exercised.
  for (int32_t i = 0; i < 400; ++i) items[i] = {static_cast<double>(gen() % 50), i};
  int32_t next = 0;
  for (int step = 0; step < 2000; ++step) {
    // Once all 400 items have been inserted, a draw of 0 falls through to the removal branch. With
    // an empty set, a draw of 1 or 2 does nothing.
    const unsigned op = gen() % 3;
    if (op == 0 && next < 400) {
      ASSERT_EQ(ZLMI_pqueue_insert(q, &items[next]), 0);
      ref.insert({items[next].key, next});
      ++next;
    } else if (op == 1 && !ref.empty()) {
      item *top = static_cast<item *>(ZLMI_pqueue_pop(q));
      ASSERT_NE(top, nullptr);
      EXPECT_EQ(top->id, ref.begin()->second);
      EXPECT_EQ(top->pos, -1);
      ref.erase(ref.begin());
    } else if (!ref.empty()) {
      // Remove an element from the middle through its kept position.
      auto it = ref.begin();
      std::advance(it, gen() % ref.size());
      item &e = items[it->second];
      ASSERT_EQ(ZLMI_pqueue_getelement(q, e.pos), &e);
      EXPECT_EQ(ZLMI_pqueue_remove(q, &e), &e);
      EXPECT_EQ(e.pos, -1);
      ref.erase(it);
    }
    ASSERT_EQ(ZLMI_pqueue_count(q), static_cast<int64_t>(ref.size()));
    // Checked after every step, so a move inside the heap that fails to report the new index shows
    // up at once and not only at a later removal.
    for (int64_t p = 0; p < q->count; ++p) ASSERT_EQ(static_cast<item *>(q->elements[p])->pos, p);
  }
  ZLMI_pqueue_free(&q);
  EXPECT_EQ(q, nullptr);
  // Freeing again must accept the pointer that the first call set to null.
  ZLMI_pqueue_free(&q);
}

TEST(ZlmiPqueue, HeapSortsCountTheirWork)
{
  int32_t a[3] = {3, 1, 2};
  int64_t work = 0;
  // The comparator is the usual ascending one, yet the result runs from largest to smallest.
  ZLMI_heapsort(
      a, 3, [](int32_t x, int32_t y) { return x - y; }, &work);
  EXPECT_EQ(std::vector<int32_t>(a, a + 3), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(work, 8);

  int32_t b[3] = {5, 3, 0};
  work = 0;
  // The array has a spare third slot: 2 is the number of sorted values before the call, and 4 goes
  // between 5 and 3, which moves 3 to the end.
  ZLMI_insertsorted_desc(b, 2, 4, &work);
  EXPECT_EQ(std::vector<int32_t>(b, b + 3), (std::vector<int32_t>{5, 4, 3}));
  EXPECT_EQ(work, 4);
  ZLMI_insertsorted_desc(b, 2, 1, &work);  // goes last: no exchange, no work
  // The counter is added to and not reset by the call, so an unchanged 4 means that this insertion
  // cost nothing.
  EXPECT_EQ(work, 4);

  std::mt19937 gen(5);
  std::vector<double> key(57);
  for (double &k : key) k = static_cast<double>(gen() % 20);
  for (bool desc : {false, true}) {
    std::vector<int32_t> idx(key.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int32_t>(i);
    work = 0;
    if (desc)
      ZLMI_sortidx_descending(key.data(), idx.data(), static_cast<int64_t>(idx.size()), &work);
    else
      ZLMI_sortidx_ascending(key.data(), idx.data(), static_cast<int64_t>(idx.size()), &work);
    EXPECT_GT(work, 0);
    // 57 keys with 20 possible values must repeat, so neighbours may be equal and no order among
    // ties is asked for.
    for (size_t i = 1; i < idx.size(); ++i)
      EXPECT_TRUE(desc ? key[idx[i - 1]] >= key[idx[i]] : key[idx[i - 1]] <= key[idx[i]]);
    // The order check alone would pass an array that repeats one index. Sorting a copy shows that
    // idx is still a permutation of 0 to 56.
    std::vector<int32_t> sorted = idx;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], static_cast<int32_t>(i));
  }
}

TEST(ZlmiRational, GranularityAndIntegralScale)
{
  // The expected value is the largest number of which all entries are integer multiples, or 0 if
  // none is found. For 0.25 and 0.1, the scale 2520 gives 630 and 252 with gcd 126, and 126 / 2520
  // = 0.05.
  struct gcase {
    std::vector<double> v;
    double expect;
  };
  const std::vector<gcase> cases = {
      {{0.5, 1.5, 2.5}, 0.5},
      {{3, 6, 9}, 3.0},
      {{-4, 6, 0}, 2.0},             // signs and zeros do not matter
      {{0.25, 0.1}, 0.05},           // found at the scale 2520
      {{1.0, std::sqrt(2.0)}, 0.0},  // no common multiple
      {{}, 0.0},                     // nothing
      {{1e-20, 0.0}, 0.0},           // nothing above 2^-52
      {{inf}, 0.0},
  };
  for (const gcase &c : cases) {
    const double g = ZLMI_granularity(c.v.data(), static_cast<int64_t>(c.v.size()), 1e-9, 1e-9);
    EXPECT_NEAR(g, c.expect, 1e-12) << c.v.size();
  }
  EXPECT_EQ(ZLMI_granularity_at(std::vector<double>{0.0, 0.0}.data(), 2, 1.0, 1e-9), 0.0);

  // The multiplier turns the values into integers without a common factor: 0.5 and 1/3 times 6 are
  // 3 and 2. For 1/997 and 1/991 it would have to be 988027, far above the limit of 1000.
  struct scase {
    std::vector<double> v;
    int32_t ok;
    double mult;
  };
  const std::vector<scase> scases = {
      {{0.5, 1.0 / 3.0}, 1, 6.0},
      {{2.0, 4.0, 6.0}, 1, 0.5},  // numerators' gcd 2
      {{0.0, 1e-12}, 1, 1.0},     // all below the tolerance
      {{0.75, -1.25}, 1, 4.0},
      {{1.0 / 997.0, 1.0 / 991.0}, 0, 0.0},  // lcm beyond the maximum denominator
      {{std::sqrt(2.0)}, 0, 0.0},
  };
  for (const scase &c : scases) {
    double m = -1.0;
    EXPECT_EQ(ZLMI_integralscale(c.v.data(), static_cast<int64_t>(c.v.size()), &m, 1e-9, 1000),
              c.ok);
    if (c.ok) EXPECT_NEAR(m, c.mult, 1e-12);
  }
}

TEST(ZlmiRational, ApproximationsAndSimplestFractions)
{
  // The sign belongs to the numerator, as in -3/4. For pi, 355/113 is off by about 2.7e-7 and so
  // passes at 1e-6, while no denominator up to 10 comes within 1e-9.
  struct rcase {
    double a;
    int64_t maxden;
    double tol;
    int32_t ok;
    int64_t num, den;
  };
  const std::vector<rcase> cases = {
      {0.3333333333333333, 100, 1e-9, 1, 1, 3},
      {2.0, 10, 1e-9, 1, 2, 1},
      {-0.75, 10, 1e-9, 1, -3, 4},
      {3.141592653589793, 1000, 1e-6, 1, 355, 113},
      {0.999999999999, 100, 1e-9, 1, 1, 1},
      {3.141592653589793, 10, 1e-9, 0, 0, 0},
      {std::nan(""), 10, 1e-9, 0, 0, 0},
      {1e300, 10, 1e-9, 0, 0, 0},  // beyond int64
  };
  for (const rcase &c : cases) {
    int64_t p = 0, q = 0;
    EXPECT_EQ(ZLMI_ratapprox(c.a, &p, &q, c.tol, c.maxden), c.ok) << c.a;
    // The zeros in the failing rows are only fillers and are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(p, c.num) << c.a;
    EXPECT_EQ(q, c.den) << c.a;
  }
  // Every approximation that succeeds is within the tolerance.
  std::mt19937 gen(11);
  for (int k = 0; k < 500; ++k) {
    const double a = std::uniform_real_distribution<double>(-50, 50)(gen);
    int64_t p = 0, q = 0;
    // A random value may have no fraction within both limits, so a failure is accepted here and
    // only the successes are checked.
    if (ZLMI_ratapprox(a, &p, &q, 1e-4, 1000)) {
      EXPECT_LE(q, 1000);
      EXPECT_LE(std::fabs(a - static_cast<double>(p) / static_cast<double>(q)), 1e-4);
    }
  }

  // The expected fraction lies in [a, b] and has the smallest denominator. From 2.5 upwards that
  // is 3/1 and not 5/2, although 5/2 is the end point itself; between 0.7 and 0.72 no denominator
  // below 7 fits, and 5/7 is about 0.714.
  struct fcase {
    double a, b;
    int64_t maxden;
    int32_t ok;
    int64_t num, den;
  };
  const std::vector<fcase> fcases = {
      {0.3, 0.4, 100, 1, 1, 3},  {2.5, inf, 100, 1, 3, 1},
      {0.5, 0.5, 100, 1, 1, 2},                                  // one fraction
      {0.7, 0.72, 100, 1, 5, 7}, {0.3333, 0.33334, 2, 0, 0, 0},  // needs a denominator of 3
      {0.4, 0.3, 100, 0, 0, 0},                                  // empty range
      {-0.5, 0.5, 100, 0, 0, 0},                                 // negative values are not handled
  };
  for (const fcase &c : fcases) {
    int64_t p = 0, q = 0;
    EXPECT_EQ(ZLMI_simplestfraction(c.a, c.b, &p, &q, c.maxden, 1e-9, 1000000), c.ok) << c.a;
    if (!c.ok) continue;
    EXPECT_EQ(p, c.num) << c.a;
    EXPECT_EQ(q, c.den) << c.a;
  }
}

}  // namespace
