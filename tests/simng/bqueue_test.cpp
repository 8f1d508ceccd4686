// The pricing loops' bucket queue: keys from the exponent bits, coarse
// order by bucket and age, lazy removal and lowering, the saturated
// buckets, the randomized top and the marked collection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "cpub/test_env.h"
#include "simng/import/bqueue.h"

namespace {

struct queue_fixture {
  TestEnv env = make_test_env();
  int64_t ticks = 0;
  uint32_t word = 2463534242u;
  bqueue q;
  explicit queue_fixture(int32_t n) { q.init(env.get(), n, &ticks, &word); }
};

TEST(BucketQueue, BucketsFollowTheBinaryExponent)
{
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double g;
    int16_t bucket;
  } cases[] = {{1.0, 68},
               {1.5, 68},
               {2.0, 69},
               {1.999, 68},
               {0.5, 67},
               {0x1p-80, 0},
               {0.0, 0},
               {0x1p100, 135},
               {inf, 135},
               {0x1p-68, 0},
               {0x1p67, 135},
               {0x1p66, 134},
               {std::numeric_limits<double>::quiet_NaN(), 135}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.g);
    EXPECT_EQ(bqueue::bucket_of(bqueue::key_of(c.g)), c.bucket);
    queue_fixture f(1);
    f.q.set_score(0, c.g);
    EXPECT_EQ(f.q.nodes[0].bucket, c.bucket);
    EXPECT_EQ(f.q.top(), 0);
  }
}

TEST(BucketQueue, HighestBucketFirstThenAge)
{
  queue_fixture f(4);
  EXPECT_EQ(f.ticks, (4 + 136) * 12);
  EXPECT_EQ(f.q.top(), -1);
  f.q.set_score(2, 1.9);  // bucket 68, linked first
  f.q.set_score(1, 1.0);  // bucket 68
  f.q.set_score(3, 0.3);  // bucket 66
  EXPECT_EQ(f.q.count, 3);
  EXPECT_EQ(f.q.top(), 2);  // whatever the exact scores: the older one
  EXPECT_EQ(f.q.top(), 2);  // the item stays in the queue
  f.q.set_score(3, 5.0);    // raised into bucket 70
  EXPECT_EQ(f.q.top(), 3);
  // Raising within its bucket does not move an item.
  f.q.set_score(1, 1.99);
  f.q.set_score(3, -1.0);
  EXPECT_EQ(f.q.top(), 2);
  EXPECT_EQ(f.q.count, 2);
  const int64_t before = f.ticks;
  f.q.charge();
  EXPECT_GT(f.ticks, before);
  EXPECT_EQ(f.q.steps, 0u);
  EXPECT_EQ((f.ticks - before) % 64, 0);
}

TEST(BucketQueue, RemovalAndLoweringAreLazy)
{
  {
    // The only item's removal shows at the next top.
    queue_fixture f(1);
    f.q.set_score(0, 3.0);
    f.q.set_score(0, -1.0);
    EXPECT_EQ(f.q.count, 1);
    EXPECT_EQ(f.q.top(), -1);
    EXPECT_EQ(f.q.count, 0);
    EXPECT_FALSE(f.q.linked(0));
    f.q.set_score(0, 3.0);  // back in
    EXPECT_EQ(f.q.top(), 0);
  }
  {
    // Lowered from bucket 80 to bucket 10: it stays in 80 until a walk
    // meets it first there, then goes to the tail of bucket 10.
    queue_fixture f(3);
    f.q.set_score(0, 0x1p12);   // bucket 80
    f.q.set_score(1, 0x1p12);   // bucket 80
    f.q.set_score(2, 0x1p-58);  // bucket 10
    f.q.set_score(0, 0x1p-58);
    EXPECT_EQ(f.q.nodes[0].bucket, 80);
    EXPECT_EQ(f.q.top(), 1);
    EXPECT_EQ(f.q.nodes[0].bucket, 10);
    f.q.set_score(1, -1.0);
    EXPECT_EQ(f.q.top(), 2);  // older in bucket 10 than the moved item
    f.q.set_score(2, -1.0);
    EXPECT_EQ(f.q.top(), 0);
  }
}

TEST(BucketQueue, SaturatedBucketsOrderByKey)
{
  queue_fixture f(3);
  f.q.set_score(0, 0x1p70);
  f.q.set_score(1, 0x1p90);  // later, larger exponent
  f.q.set_score(2, 0x1p90);  // same exponent, younger
  EXPECT_EQ(f.q.top(), 1);
  EXPECT_EQ(f.q.slow_pops, 1u);
  // A key that grows further in bucket 135 moves the item to its tail.
  f.q.set_score(0, 0x1p95);
  EXPECT_EQ(f.q.top(), 0);
  // Bucket 0 likewise, scores too small for their own bucket.
  queue_fixture g(2);
  g.q.set_score(0, 0x1p-90);
  g.q.set_score(1, 0x1p-75);
  EXPECT_EQ(g.q.top(), 1);
}

TEST(BucketQueue, RandomTopRotatesTheBucket)
{
  // Empty queue: the word is not drawn; one item: it is the answer.
  queue_fixture e(2);
  EXPECT_EQ(e.q.top_random(), -1);
  EXPECT_EQ(e.word, 2463534242u);
  e.q.set_score(1, 1.0);
  EXPECT_EQ(e.q.top_random(), 1);
  EXPECT_NE(e.word, 2463534242u);
  // Several items of one bucket: each answer is one of them, the ring
  // keeps every item, and the same word repeats the same answers.
  auto answers = [](uint32_t seed) {
    queue_fixture f(5);
    f.word = seed;
    for (int32_t i = 0; i < 5; ++i) f.q.set_score(i, 1.0 + 0.1 * i);
    std::vector<int32_t> out;
    for (int32_t k = 0; k < 8; ++k) out.push_back(f.q.top_random());
    EXPECT_EQ(f.q.count, 5);
    std::vector<int32_t> all;
    EXPECT_EQ(f.q.collect(nullptr, 10, all), 5);
    return out;
  };
  const std::vector<int32_t> a = answers(7), b = answers(7);
  EXPECT_EQ(a, b);
  bool moved = false;
  for (int32_t v : a) {
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 5);
    moved = moved || v != 0;
  }
  EXPECT_TRUE(moved);
}

TEST(BucketQueue, CollectTakesMarkedItemsOfTheHighestBuckets)
{
  queue_fixture f(40);
  for (int32_t i = 0; i < 40; ++i) f.q.set_score(i, std::ldexp(1.0, i % 4));  // buckets 68..71
  std::vector<int32_t> list;
  // Unmarked: the first two of bucket 71 (items 3, 7), stopping early.
  EXPECT_EQ(f.q.collect(nullptr, 2, list), 2);
  EXPECT_EQ(list, (std::vector<int32_t>{3, 7}));
  // Marks on items 2 and 33 only: bucket 71 has none, bucket 70 item 2,
  // bucket 69 item 33.
  std::vector<uint32_t> marks(2, 0u);
  marks[0] |= 1u << 2;
  marks[1] |= 1u << 1;
  EXPECT_EQ(f.q.collect(marks.data(), 2, list), 2);
  EXPECT_EQ(list, (std::vector<int32_t>{2, 33}));
  // More wanted than there are: every marked item, down to bucket 0.
  EXPECT_EQ(f.q.collect(marks.data(), 5, list), 2);
  // Pending removals are unlinked on the way, not listed.
  f.q.set_score(2, -1.0);
  EXPECT_EQ(f.q.collect(marks.data(), 5, list), 1);
  EXPECT_EQ(list, (std::vector<int32_t>{33}));
  EXPECT_EQ(f.q.count, 39);
  EXPECT_EQ(f.q.slow_pops, 0u);
}

}  // namespace
