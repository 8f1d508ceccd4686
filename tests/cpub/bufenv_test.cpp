/*
 * Checks a buffer allocator that keeps freed blocks in buckets by size class and hands them out
 * again. The tests watch addresses to see which block comes back, to which thread and in what
 * order, and read the size class stored in front of a block. Freeing takes the address of the
 * caller's pointer and sets it to null, so a test that compares addresses later keeps a second
 * copy. Nearly all tests end by destroying the allocator and then its system environment, whose
 * result of 0 shows that no block was left over.
 */
#include "cpub/bufenv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

sysenvt *debug_env()
{
  return sysenv_create(1, 1, -1, 2, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Reads the size class that the allocator stores 24 bytes in front of the block, so this depends
// on the layout of its header. The pointer must come from a request larger than 0.
int16_t class_of(void *p) { return *reinterpret_cast<int16_t *>(static_cast<char *>(p) - 24); }

bool aligned(void *p, uintptr_t alignment)
{
  return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

}  // namespace

TEST(Bufenv, SizeClassesAlignmentAndReuseByTheOwner)
{
  sysenvt *env = debug_env();
  bufenv *b = bufenv_create(env, 64, 0);
  ASSERT_NE(b, nullptr);

  void *none1 = bufenv_alloc(__FILE__, __LINE__, b, 0);
  void *none2 = bufenv_alloc(__FILE__, __LINE__, b, 0);
  ASSERT_NE(none1, nullptr);
  // Requests for 0 bytes share one non-null address, even with no free in between, so such
  // pointers cannot tell two buffers apart.
  EXPECT_EQ(none1, none2);
  bufenv_free(__FILE__, __LINE__, b, &none1);
  EXPECT_EQ(none1, nullptr);

  struct row {
    size_t bytes;
    int16_t sizeclass;
  };
  // With 64-byte alignment the rows fit classes of 2^k bytes that must hold the request plus 88
  // bytes: 40 + 88 = 128 is class 7, 41 + 88 = 129 needs class 8, and 1000 + 88 = 1088 needs 2^11.
  for (const row &r : std::vector<row>{{1, 7}, {40, 7}, {41, 8}, {1000, 11}, {100000, 17}}) {
    void *p = bufenv_alloc(__FILE__, __LINE__, b, r.bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(class_of(p), r.sizeclass) << r.bytes;
    EXPECT_TRUE(aligned(p, 64));
    std::memset(p, 0x5A, r.bytes);
    void *q = p;
    bufenv_free(__FILE__, __LINE__, b, &q);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(bufenv_alloc(__FILE__, __LINE__, b, r.bytes), p);  // last in, first out
    bufenv_free(__FILE__, __LINE__, b, &p);
  }

  // Two live blocks of one class are distinct; freed, they come back in
  // reverse order.
  void *x = bufenv_alloc(__FILE__, __LINE__, b, 30);
  void *y = bufenv_alloc(__FILE__, __LINE__, b, 30);
  EXPECT_NE(x, y);
  void *fx = x, *fy = y;
  bufenv_free(__FILE__, __LINE__, b, &fx);
  bufenv_free(__FILE__, __LINE__, b, &fy);
  EXPECT_EQ(bufenv_alloc(__FILE__, __LINE__, b, 30), y);
  EXPECT_EQ(bufenv_alloc(__FILE__, __LINE__, b, 30), x);
  bufenv_free(__FILE__, __LINE__, b, &x);
  bufenv_free(__FILE__, __LINE__, b, &y);

  bufenv_destroy(&b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(sysenv_destroy(&env), 0);  // every block went back at destruction
}

TEST(Bufenv, ZeroedEnvironmentHandsBackUsedBlocksAsLeft)
{
  sysenvt *env = debug_env();
  bufenv *b = bufenv_create(env, 16, 1);
  auto *p = static_cast<unsigned char *>(bufenv_alloc(__FILE__, __LINE__, b, 200));
  for (int i = 0; i < 200; ++i) ASSERT_EQ(p[i], 0);
  p[0] = 9;
  void *q = p;
  bufenv_free(__FILE__, __LINE__, b, &q);
  auto *again = static_cast<unsigned char *>(bufenv_alloc(__FILE__, __LINE__, b, 200));
  EXPECT_EQ(again, p);
  // Only a fresh block is zero-filled. A reused one still has the 9 written above, so code that
  // counts on zeros must restore them before it frees a block.
  EXPECT_EQ(again[0], 9);
  q = again;
  bufenv_free(__FILE__, __LINE__, b, &q);
  bufenv_destroy(&b);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST(Bufenv, BlocksGoToTheBucketOfTheFreeingThread)
{
  sysenvt *env = debug_env();
  bufenv *b = bufenv_create(env, 64, 0);
  void *p = bufenv_alloc(__FILE__, __LINE__, b, 100);
  void *reused = nullptr;
  // The thread frees a block it did not allocate, gets the same one back, and frees it again into
  // its own bucket. Joining it first makes reading its result well defined.
  std::thread other([&] {
    void *q = p;
    bufenv_free(__FILE__, __LINE__, b, &q);
    reused = bufenv_alloc(__FILE__, __LINE__, b, 100);
    q = reused;
    bufenv_free(__FILE__, __LINE__, b, &q);
  });
  other.join();
  EXPECT_EQ(reused, p);
  void *mine = bufenv_alloc(__FILE__, __LINE__, b, 100);
  EXPECT_NE(mine, p);  // the owner does not see the other thread's bucket
  bufenv_free(__FILE__, __LINE__, b, &mine);
  bufenv_destroy(&b);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST(Bufenv, ManyThreadsAllocateAndFreeAtOnce)
{
  sysenvt *env = debug_env();
  bufenv *b = bufenv_create(env, 64, 0);
  std::vector<std::thread> threads;
  // Each thread writes only its own element and the main thread reads them after the joins, so no
  // lock is needed.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      std::vector<void *> held;
      for (int round = 0; round < 2000; ++round) {
        // Sizes run from 1 to 3000, so the threads use several size classes at once.
        size_t bytes = 1 + (round * 37 + t * 11) % 3000;
        auto *p = static_cast<unsigned char *>(bufenv_alloc(__FILE__, __LINE__, b, bytes));
        if (!p || !aligned(p, 64)) ++failures[t];
        std::memset(p, t, bytes);
        held.push_back(p);
        // Each thread keeps up to 16 blocks between rounds and frees the oldest first, so frees do
        // not simply undo the last allocation.
        if (held.size() > 16) {
          bufenv_free(__FILE__, __LINE__, b, &held.front());
          held.erase(held.begin());
        }
      }
      for (void *&p : held) bufenv_free(__FILE__, __LINE__, b, &p);
    });
  for (auto &t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  bufenv_destroy(&b);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST(Bufenv, ReturningABlockToTheOtherKindIsFatal)
{
  // The threadsafe style runs the death test in a freshly started process instead of going on in a
  // plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // EXPECT_EXIT matches its pattern against the child's standard error, so the message has to be
  // printed there. Having no captures lets the lambda serve as a plain function pointer.
  auto report = [](void *, const char *, int, const char *message, int) -> int {
    std::fprintf(stderr, "fatal: %s\n", message);
    return 0;
  };
  EXPECT_EXIT(
      {
        sysenvt *env = debug_env();
        sysenv_putfatalfunc(env, nullptr, report);
        bufenv *plain = bufenv_create(env, 64, 0);
        bufenv *zeroed = bufenv_create(env, 64, 1);
        void *p = bufenv_alloc(__FILE__, __LINE__, plain, 10);
        bufenv_free(__FILE__, __LINE__, zeroed, &p);
      },
      testing::ExitedWithCode(255), "fatal: Not allocated from a zeroed environment");
}

TEST(Bufenv, TrimGivesBackTheLargeKeptBlocksOnly)
{
  sysenvt *env = debug_env();
  bufenv *b = bufenv_create(env, 64, 1);
  ASSERT_NE(b, nullptr);
  void *small = bufenv_alloc(__FILE__, __LINE__, b, 1000);
  void *large = bufenv_alloc(__FILE__, __LINE__, b, 3 << 20);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  // A large block freed by another thread lands in a locked bucket.
  std::thread([&] {
    void *other = bufenv_alloc(__FILE__, __LINE__, b, 5 << 20);
    ASSERT_NE(other, nullptr);
    bufenv_free(__FILE__, __LINE__, b, &other);
  }).join();
  std::memset(large, 0xFF, 3 << 20);
  void *keep = small;
  bufenv_free(__FILE__, __LINE__, b, &small);
  bufenv_free(__FILE__, __LINE__, b, &large);
  // The limit is 1 MiB: the kept blocks of 3 and 5 MiB go back, while the one for 1000 bytes stays
  // and is handed out again below.
  bufenv_trim(b, size_t{1} << 20);
  bufenv_trim(b, size_t{1} << 20);  // nothing left to give back
  EXPECT_EQ(bufenv_alloc(__FILE__, __LINE__, b, 1000), keep);
  void *again = bufenv_alloc(__FILE__, __LINE__, b, 3 << 20);
  ASSERT_NE(again, nullptr);
  // Not the kept block handed out as it was left: a fresh zero-filled one.
  EXPECT_EQ(static_cast<unsigned char *>(again)[(3 << 20) - 1], 0);
  bufenv_free(__FILE__, __LINE__, b, &again);
  bufenv_free(__FILE__, __LINE__, b, &keep);
  // Trimming a null allocator does nothing.
  bufenv_trim(nullptr, 0);
  bufenv_destroy(&b);
  EXPECT_EQ(sysenv_destroy(&env), 0);  // nothing given back twice, nothing lost
}
