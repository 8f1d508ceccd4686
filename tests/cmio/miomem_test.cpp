// The memory context and the scratch-buffer store: growth rules, the stack
// order of the pools, zeroed buffers and the answers to misuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "cmio/include/miomem.h"
#include "cmio/include/miores.h"

namespace {

TEST(MioMem, GrowCapacityDoublesOrTakesTheNeed)
{
  struct Case {
    int64_t capacity, needed, grown;
  };
  for (const Case c : {Case{3, 5, 6}, Case{3, 9, 9}, Case{3, 2, 3}, Case{0, 1, 1}, Case{4, 4, 4}}) {
    SCOPED_TRACE(c.needed);
    void *block = nullptr;
    int64_t capacity = 0;
    ASSERT_EQ(ZLMI_mem_growcapacity(nullptr, &block, sizeof(int32_t), c.capacity, &capacity, true,
                                    __FILE__, __LINE__),
              0);
    if (block) std::memset(block, 0xff, static_cast<size_t>(capacity) * sizeof(int32_t));
    ASSERT_EQ(ZLMI_mem_growcapacity(nullptr, &block, sizeof(int32_t), c.needed, &capacity, true,
                                    __FILE__, __LINE__),
              0);
    EXPECT_EQ(capacity, c.grown);
    // The added elements are zero, the old ones kept.
    const int32_t *v = static_cast<const int32_t *>(block);
    for (int64_t k = 0; k < capacity; ++k) EXPECT_EQ(v[k], k < c.capacity ? -1 : 0) << k;
    ZLMI_mem_free(nullptr, block, __FILE__, __LINE__);
  }
}

TEST(MioMem, AllocationsOfNothingLeaveNull)
{
  ZLMI_mem *mem = nullptr;
  ASSERT_EQ(ZLMI_mem_create(&mem, nullptr), 0);
  ASSERT_NE(ZLMI_mem_getbufferstore(mem), nullptr);
  void *block = reinterpret_cast<void *>(1);
  EXPECT_EQ(ZLMI_mem_calloc(mem, &block, 0, 8, __FILE__, __LINE__), 0);
  EXPECT_EQ(block, nullptr);
  ASSERT_EQ(ZLMI_mem_alloc(mem, &block, 4, 8, __FILE__, __LINE__), 0);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(ZLMI_mem_realloc(mem, &block, 0, 8, __FILE__, __LINE__), 0);
  EXPECT_EQ(block, nullptr);
  // An impossible size fails and keeps the block.
  ASSERT_EQ(ZLMI_mem_alloc(mem, &block, 2, 8, __FILE__, __LINE__), 0);
  void *kept = block;
  EXPECT_EQ(ZLMI_mem_realloc(mem, &block, SIZE_MAX / 2, 8, __FILE__, __LINE__), ZLMI_RES_ERR_SPACE);
  EXPECT_EQ(block, kept);
  ZLMI_mem_free(mem, block, __FILE__, __LINE__);
  ZLMI_mem_free(mem, nullptr, __FILE__, __LINE__);
  ZLMI_mem_destroy(&mem);
  EXPECT_EQ(mem, nullptr);
  ZLMI_mem_destroy(&mem);
}

TEST(MioMem, BufferPoolsWorkAsStacks)
{
  ZLMI_bufferstore *store = nullptr;
  ASSERT_EQ(ZLMI_bufferstore_create(nullptr, &store), 0);
  // A request of 0 bytes lends a buffer.
  void *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(ZLMI_bufferstore_get(store, &a, 0, false), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(store->plain.slots[0].size, 1);
  EXPECT_EQ(store->plain.capacity, 10);
  ASSERT_EQ(ZLMI_bufferstore_get(store, &b, 16, false), 0);
  // Putting the first back leaves a hole: the third takes a new slot.
  void *first = a;
  ZLMI_bufferstore_put(store, &a, false, __FILE__, __LINE__);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(store->plain.top, 2);
  ASSERT_EQ(ZLMI_bufferstore_get(store, &c, 8, false), 0);
  EXPECT_EQ(store->plain.top, 3);
  EXPECT_NE(c, first);
  // Once the others are back the top falls to 0 and slot 0 is lent again.
  ZLMI_bufferstore_put(store, &c, false, __FILE__, __LINE__);
  ZLMI_bufferstore_put(store, &b, false, __FILE__, __LINE__);
  EXPECT_EQ(store->plain.top, 0);
  ASSERT_EQ(ZLMI_bufferstore_get(store, &a, 1, false), 0);
  EXPECT_EQ(a, first);
  // Misuse: a null buffer, one never lent, one of the other pool.
  int32_t local = 0;
  void *foreign = &local, *none = nullptr;
  ZLMI_bufferstore_put(store, &none, false, __FILE__, __LINE__);
  ZLMI_bufferstore_put(store, &foreign, false, __FILE__, __LINE__);
  EXPECT_EQ(foreign, nullptr);
  void *wrong = a;
  ZLMI_bufferstore_put(store, &wrong, true, __FILE__, __LINE__);
  EXPECT_EQ(store->plain.top, 1);
  foreign = &local;
  EXPECT_EQ(ZLMI_bufferstore_resize(store, &foreign, 8, false), ZLMI_RES_ERR_MIO_INTERNAL);
  EXPECT_EQ(foreign, nullptr);
  // Slot arrays grow to 10, then to twice the top.
  void *many[12] = {};
  for (void *&m : many) ASSERT_EQ(ZLMI_bufferstore_get(store, &m, 4, false), 0);
  EXPECT_EQ(store->plain.capacity, 20);
  for (int k = 11; k >= 0; --k) ZLMI_bufferstore_put(store, &many[k], false, __FILE__, __LINE__);
  ZLMI_bufferstore_put(store, &a, false, __FILE__, __LINE__);
  EXPECT_EQ(store->plain.top, 0);
  ZLMI_bufferstore_free(nullptr, &store);
  EXPECT_EQ(store, nullptr);
}

TEST(MioMem, ZeroedBuffersGrowWithZeros)
{
  ZLMI_bufferstore *store = nullptr;
  ASSERT_EQ(ZLMI_bufferstore_create(nullptr, &store), 0);
  unsigned char *z = nullptr;
  ASSERT_EQ(ZLMI_bufferstore_getarray(store, &z, 8, true), 0);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(z[k], 0);
  // A resize grows to max(n, twice the size) and zeroes what it adds.
  void *b = z;
  ASSERT_EQ(ZLMI_bufferstore_resize(store, &b, 100, true), 0);
  z = static_cast<unsigned char *>(b);
  EXPECT_EQ(store->zeroed.slots[0].size, 100);
  for (int k = 8; k < 100; ++k) EXPECT_EQ(z[k], 0) << k;
  ASSERT_EQ(ZLMI_bufferstore_resize(store, &b, 120, true), 0);
  EXPECT_EQ(store->zeroed.slots[0].size, 200);
  z = static_cast<unsigned char *>(b);
  ZLMI_bufferstore_putarray(store, &z, true);
  EXPECT_EQ(z, nullptr);
  EXPECT_EQ(store->zeroed.top, 0);
  ZLMI_bufferstore_free(nullptr, &store);
}

}  // namespace
