// Priority structures against references: the binary max-heap against
// std::priority_queue and its tie rules, the indexed bucket queue with its
// overflow list and the bucket queue with a cursor against a map of
// priorities and insertion times (the most recently inserted element of a
// priority comes first).
#include "cpub/iheap.h"
#include "cpub/pqueue.h"
#include "cpub/prque.h"

#include "cpub/fatal_expect.h"
#include "cpub/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <queue>
#include <random>
#include <vector>

namespace {

TEST(Iheap, PopsByDecreasingKeyLeftChildFirstOnTies)
{
  const int32_t key[] = {3, 7, 7, 1};
  int32_t heap[] = {0, 1, 2, 3};
  iheap_build(4, heap, key);
  int32_t count = 4, top = -1;
  std::vector<int32_t> order;
  while (iheap_pop(&count, heap, key, &top)) order.push_back(top);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 0, 3}));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(iheap_pop(&count, heap, key, &top), 0);
  EXPECT_EQ(count, 0);
}

TEST(Iheap, RandomKeysComeOutAsFromAPriorityQueue)
{
  std::mt19937 rng(3);
  for (int run = 0; run < 50; ++run) {
    const int32_t n = 1 + rng() % 60;
    std::vector<int32_t> key(n), heap(n);
    for (int32_t &k : key) k = static_cast<int32_t>(rng() % 21) - 10;
    std::iota(heap.begin(), heap.end(), 0);
    std::shuffle(heap.begin(), heap.end(), rng);
    std::priority_queue<int32_t> ref(key.begin(), key.end());
    iheap_build(n, heap.data(), key.data());
    int32_t count = n, top = -1;
    std::vector<bool> seen(n);
    while (iheap_pop(&count, heap.data(), key.data(), &top)) {
      ASSERT_EQ(key[top], ref.top());
      ASSERT_FALSE(seen[top]);
      seen[top] = true;
      ref.pop();
    }
    EXPECT_TRUE(ref.empty());
  }
}

// The reference of both bucket queues: element -> (priority, insertion time).
struct QueueModel {
  std::map<int32_t, std::pair<int32_t, int64_t>> q;
  int64_t clock = 0;
  void insert(int32_t e, int32_t p) { q[e] = {p, ++clock}; }
  // Elements of priority p, the most recently inserted first.
  std::vector<int32_t> bucket(int32_t p) const
  {
    std::vector<std::pair<int64_t, int32_t>> v;
    for (const auto &[e, pt] : q)
      if (pt.first == p) v.push_back({-pt.second, e});
    std::sort(v.begin(), v.end());
    std::vector<int32_t> out;
    for (const auto &x : v) out.push_back(x.second);
    return out;
  }
  int32_t lowest() const
  {
    int32_t p = INT32_MAX;
    for (const auto &x : q) p = std::min(p, x.second.first);
    return p;
  }
};

class Pqueue : public ::testing::Test {
 protected:
  static constexpr int32_t n = 12, nb = 4;
  TestEnv env = make_test_env();
  std::vector<int32_t> heads = std::vector<int32_t>(nb), flags = std::vector<int32_t>(n),
                       prio = std::vector<int32_t>(n), prev = std::vector<int32_t>(n),
                       next = std::vector<int32_t>(n);
  pqueuet q{};
  void SetUp() override
  {
    pqueue_init(env.get(), n, nb, heads.data(), flags.data(), prio.data(), prev.data(), next.data(),
                &q);
  }
};

TEST_F(Pqueue, RandomInsertsAndRemovalsPeekTheNewestOfTheLowestPriority)
{
  std::mt19937 rng(9);
  QueueModel m;
  for (int k = 0; k < 3000; ++k) {
    const int32_t e = rng() % n;
    if (rng() % 3 == 0 && m.q.count(e)) {
      pqueue_remove(&q, e);
      m.q.erase(e);
    } else {
      const int32_t p = rng() % 9;  // priorities 4..8 go to the overflow list
      pqueue_insert(&q, e, p);
      m.insert(e, p);
    }
    int32_t got = -1, p = -1;
    if (m.q.empty()) {
      ASSERT_EQ(pqueue_peekmin(&q, &got, &p), 0);
      continue;
    }
    ASSERT_EQ(pqueue_peekmin(&q, &got, &p), 1);
    ASSERT_EQ(p, m.lowest());
    ASSERT_EQ(got, m.bucket(p).front()) << "step " << k;
    // Peeking again without a removal gives the same element.
    int32_t again = -1;
    ASSERT_EQ(pqueue_peekmin(&q, &again, &p), 1);
    ASSERT_EQ(again, got);
    // Every bucket lists its elements newest first.
    for (int32_t b = 0; b < nb; ++b) {
      std::vector<int32_t> walk;
      int32_t x;
      for (bool ok = pqueue_head(&q, b, &x); ok; ok = pqueue_next(&q, x, &x)) walk.push_back(x);
      ASSERT_EQ(walk, m.bucket(b)) << "bucket " << b << " step " << k;
    }
  }
}

TEST_F(Pqueue, TheOverflowListGivesItsLeastPriorityAndMovesTheCursor)
{
  pqueue_insert(&q, 3, 9);
  pqueue_insert(&q, 5, 6);
  pqueue_insert(&q, 7, 6);
  int32_t e = -1, p = -1;
  ASSERT_EQ(pqueue_peekmin(&q, &e, &p), 1);
  EXPECT_EQ(p, 6);
  EXPECT_EQ(e, 7);  // the first of least priority in list order
  EXPECT_EQ(q.cursor, 6);
  EXPECT_EQ(pqueue_head(&q, 6, &e), 0);  // not a bucket
  EXPECT_FATAL(pqueue_insert(&q, 1, -2), "e: 1 p: -2<0");
}

class Prque : public ::testing::Test {
 protected:
  static constexpr int32_t maxe = 10, maxp = 5;
  TestEnv env = make_test_env();
  prquet *q = nullptr;
  std::vector<int32_t> work = std::vector<int32_t>(maxp + 3 * maxe + 1);
  void SetUp() override
  {
    q = prque_create(env.get());
    ASSERT_EQ(prque_init(q, maxe, maxp, static_cast<int64_t>(work.size()), work.data()), 1);
  }
  void TearDown() override { prque_destroy(&q); }
  std::vector<int32_t> walk(int32_t p)
  {
    std::vector<int32_t> out;
    int32_t e, pe;
    if (!prque_headof(q, p)) return out;
    while (prque_current(q, &e, &pe)) {
      EXPECT_EQ(pe, p);
      out.push_back(e);
      prque_next(q);
    }
    return out;
  }
};

TEST_F(Prque, WorkSpaceMustHoldTheBucketsAndThreeListsPerElement)
{
  prquet *r = prque_create(env.get());
  std::vector<int32_t> w(19);
  EXPECT_EQ(prque_init(r, 5, 3, 18, w.data()), 0);
  EXPECT_EQ(prque_init(r, 5, 3, 19, w.data()), 1);
  prque_destroy(&r);
  EXPECT_EQ(r, nullptr);
}

TEST_F(Prque, RandomChangesKeepBucketsCountAndLowestPriority)
{
  std::mt19937 rng(21);
  QueueModel m;
  for (int k = 0; k < 3000; ++k) {
    const int32_t e = rng() % maxe;
    switch (rng() % 4) {
      case 0:
      case 1: {
        const int32_t p = rng() % (maxp + 1);
        prque_insert(q, e, p);
        m.insert(e, p);
        break;
      }
      case 2:
        (rng() % 2 ? prque_remove : prque_unlink)(q, e);
        m.q.erase(e);
        break;
      case 3:
        if (m.q.count(e) && m.q[e].first > 0) {
          prque_decrease(q, e, 1);
          m.insert(e, m.q[e].first - 1);
        }
        break;
    }
    ASSERT_EQ(q->count, static_cast<int32_t>(m.q.size()));
    if (m.q.empty()) {
      ASSERT_EQ(prque_first(q), 0);
      continue;
    }
    ASSERT_EQ(prque_first(q), 1);
    int32_t got, p;
    ASSERT_EQ(prque_current(q, &got, &p), 1);
    ASSERT_EQ(p, m.lowest());
    ASSERT_EQ(got, m.bucket(p).front());
    for (int32_t b = 0; b <= maxp; ++b) ASSERT_EQ(walk(b), m.bucket(b)) << "step " << k;
  }
}

TEST_F(Prque, TheCursorMovesOffARemovedElement)
{
  prque_insert(q, 1, 2);
  prque_insert(q, 2, 4);
  prque_insert(q, 3, 4);
  int32_t e, p;
  // Removing the last element of its bucket under the cursor: the cursor
  // goes to the first element of the next non-empty bucket above.
  ASSERT_EQ(prque_headof(q, 2), 1);
  prque_remove(q, 1);
  ASSERT_EQ(prque_current(q, &e, &p), 1);
  EXPECT_EQ(e, 3);
  EXPECT_EQ(p, 4);
  // Unlinking it instead moves the cursor within the bucket only.
  prque_unlink(q, 3);
  ASSERT_EQ(prque_current(q, &e, &p), 1);
  EXPECT_EQ(e, 2);
  prque_unlink(q, 2);
  EXPECT_EQ(prque_current(q, &e, &p), 0);
  // Reinserting a queued element moves it to the front, count unchanged.
  prque_insert(q, 4, 1);
  prque_insert(q, 5, 1);
  prque_insert(q, 4, 1);
  EXPECT_EQ(q->count, 2);
  EXPECT_EQ(walk(1), (std::vector<int32_t>{4, 5}));
  // Next on the last element of a bucket: 1, then the cursor is at none.
  ASSERT_EQ(prque_headof(q, 1), 1);
  ASSERT_EQ(prque_next(q), 1);
  ASSERT_EQ(prque_next(q), 1);
  EXPECT_EQ(prque_current(q, &e, &p), 0);
  EXPECT_EQ(prque_next(q), 0);
}

TEST_F(Prque, MisuseIsFatal)
{
  EXPECT_FATAL(prque_insert(q, maxe, 0), "0 <= e=10 <= maxe=10  && 0 <= p=0 <= maxp=5");
  EXPECT_FATAL(prque_headof(q, maxp + 1), "p is out of bound. p: 6 maxp: 5");
}

}  // namespace
