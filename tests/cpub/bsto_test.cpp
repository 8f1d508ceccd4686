/*
 * Checks a byte store that keeps its contents in chunks of equal size, reached through a table of
 * chunk pointers. Appending moves the fill position and reserving only adds chunks; the tests
 * follow both through the chunk count, the table capacity and bytes read back. Stores made in the
 * fixture are collected in a list and destroyed after each test.
 */
#include "cpub/bsto.h"

#include "test_env.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<char>;

Bytes sequence(size_t n, int start = 1)
{
  Bytes b(n);
  // The start is narrowed to a char and the values wrap, so a long sequence repeats every 256
  // bytes.
  std::iota(b.begin(), b.end(), static_cast<char>(start));
  return b;
}

Bytes read(const bstot *s, int64_t offset, int64_t n)
{
  Bytes b(static_cast<size_t>(n));
  bsto_read(s, offset, n, b.data());
  return b;
}

class Bsto : public ::testing::Test {
 protected:
  TestEnv env = make_test_env();
  bstot *make(int64_t blocksize)
  {
    bstot *s = bsto_create(env.get(), blocksize);
    // A fatal ASSERT would need a function returning void, so this check only records the failure.
    EXPECT_NE(s, nullptr);
    stores.push_back(s);
    return s;
  }
  void TearDown() override
  {
    // Runs before the fixture's members are destroyed, so the stores go while the environment
    // still exists.
    for (bstot *&s : stores) bsto_destroy(&s);
  }
  std::vector<bstot *> stores;
};

TEST_F(Bsto, BytesSpreadOverChunksAndReadBackAcrossBorders)
{
  bstot *s = make(10);
  EXPECT_TRUE(bsto_reserve(s, 10));
  EXPECT_EQ(s->numchunks, 2);  // the end falls on a chunk border
  EXPECT_EQ(bsto_fillpos(s), 0);
  Bytes data = sequence(25);
  EXPECT_TRUE(bsto_append(s, 25, data.data()));
  // 25 / 10 + 1 = 3 chunks. Offset 24 is the last byte written, at chunk 2, position 4, with the
  // value 25.
  EXPECT_EQ(s->numchunks, 3);
  EXPECT_EQ(bsto_capacity(s), 30);
  EXPECT_EQ(bsto_fillpos(s), 25);
  EXPECT_EQ(s->chunks[0][0], 1);
  EXPECT_EQ(s->chunks[1][0], 11);
  EXPECT_EQ(s->chunks[2][4], 25);
  EXPECT_EQ(read(s, 8, 6), Bytes(data.begin() + 8, data.begin() + 14));
  EXPECT_EQ(read(s, 0, 25), data);
  EXPECT_TRUE(bsto_append(s, 0, nullptr));
  EXPECT_TRUE(bsto_reserve(s, 0));
  EXPECT_EQ(bsto_fillpos(s), 25);
}

TEST_F(Bsto, RandomAppendsRoundTrip)
{
  std::mt19937 rng(4);
  for (int64_t blocksize : {0, 1, 7, 64, 4096}) {
    SCOPED_TRACE(blocksize);
    bstot *s = make(blocksize);
    // A block size below 1 is raised to 1, so size 0 behaves as one byte per chunk.
    EXPECT_EQ(s->blocksize, blocksize < 1 ? 1 : blocksize);
    Bytes all;
    for (int k = 0; k < 60; ++k) {
      Bytes piece = sequence(rng() % 300, static_cast<int>(rng()));
      if (rng() % 3 == 0) {
        ASSERT_TRUE(bsto_reserve(s, static_cast<int64_t>(rng() % 500)));
      }
      ASSERT_TRUE(bsto_append(s, static_cast<int64_t>(piece.size()), piece.data()));
      all.insert(all.end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(bsto_fillpos(s), static_cast<int64_t>(all.size()));
    EXPECT_EQ(read(s, 0, bsto_fillpos(s)), all);
    EXPECT_EQ(read(s, 100, 1000), Bytes(all.begin() + 100, all.begin() + 1100));
  }
}

TEST_F(Bsto, ChunkTableStartsAt1024AndThenGrowsExactly)
{
  bstot *s = make(10);
  EXPECT_TRUE(bsto_reserve(s, 45));
  EXPECT_EQ(s->numchunks, 5);
  EXPECT_EQ(s->tablecapacity, 1024);
  // Reserving left the fill position at 0, so this asks for 14990 / 10 + 1 = 1500 chunks in all.
  // That exceeds the first table of 1024, and the new table has just the 1500 entries needed.
  EXPECT_TRUE(bsto_reserve(s, 14990));
  EXPECT_EQ(s->numchunks, 1500);
  EXPECT_EQ(s->tablecapacity, 1500);
}

TEST_F(Bsto, AddressesStayValidWhileTheStoreGrows)
{
  bstot *s = make(16);
  Bytes head = sequence(40);
  ASSERT_TRUE(bsto_append(s, 40, head.data()));
  char *first = s->chunks[0];
  char *third = s->chunks[2] + 3;
  char **table = s->chunks;
  Bytes more(16 * 2000, 'x');
  ASSERT_TRUE(bsto_append(s, static_cast<int64_t>(more.size()), more.data()));
  EXPECT_NE(s->chunks, table);  // the table moved past 1024 chunks...
  EXPECT_EQ(s->chunks[0], first);  // ...the chunks did not
  EXPECT_EQ(s->chunks[2] + 3, third);
  // Chunk 2 starts at offset 32, so position 3 is offset 35, which holds 36.
  EXPECT_EQ(*third, 36);
  EXPECT_EQ(Bytes(first, first + 16), Bytes(head.begin(), head.begin() + 16));
}

TEST_F(Bsto, CloneCopiesWholeChunks)
{
  bstot *src = make(100);
  Bytes data = sequence(150);
  ASSERT_TRUE(bsto_append(src, 150, data.data()));
  ASSERT_EQ(src->numchunks, 2);
  bstot *clone = bsto_clone(env.get(), src);
  ASSERT_NE(clone, nullptr);
  stores.push_back(clone);
  EXPECT_EQ(bsto_capacity(clone), 200);
  // The clone counts whole chunks as filled: 200 bytes, not the source's 150. Its next append
  // therefore lands at offset 200, and the bytes from 150 to 199 are not compared.
  EXPECT_EQ(bsto_fillpos(clone), 200);
  EXPECT_EQ(read(clone, 0, 150), data);
  // The copy is independent of its source.
  src->chunks[0][0] = 99;
  EXPECT_EQ(read(clone, 0, 1), Bytes{1});
  Bytes tail = sequence(5, 50);
  ASSERT_TRUE(bsto_append(clone, 5, tail.data()));
  EXPECT_EQ(read(clone, 200, 5), tail);

  bstot *empty = bsto_clone(env.get(), make(8));
  ASSERT_NE(empty, nullptr);
  stores.push_back(empty);
  EXPECT_EQ(bsto_fillpos(empty), 0);
  EXPECT_EQ(bsto_capacity(empty), 0);
}

TEST_F(Bsto, DestroyAcceptsNull)
{
  bstot *none = nullptr;
  bsto_destroy(&none);
  bsto_destroy(nullptr);
  bstot *s = bsto_create(env.get(), 4);
  bsto_destroy(&s);
  EXPECT_EQ(s, nullptr);
}

}  // namespace
