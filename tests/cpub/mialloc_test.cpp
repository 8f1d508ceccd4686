#include "cpub/mialloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

// mimalloc serves the memory manager, loaded privately: its blocks are
// usable, aligned as asked, and the program's own operator new and malloc
// stay the C++ and C libraries' (a failed new still throws).
TEST(Mialloc, PrivateAllocatorLeavesTheProcessAllocatorAlone)
{
  const mialloc_api &mi = mialloc();
  EXPECT_TRUE(mi.private_mimalloc);

  auto *block = static_cast<unsigned char *>(mi.malloc_aligned(1000, 256));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 256, 0u);
  block[999] = 7;
  block = static_cast<unsigned char *>(mi.realloc_aligned(block, 5000, 256));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[999], 7);
  mi.free(block);

  auto *zeros = static_cast<int64_t *>(mi.calloc(100, sizeof(int64_t)));
  ASSERT_NE(zeros, nullptr);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(zeros[k], 0);
  mi.free(zeros);

  const size_t huge = static_cast<size_t>(1) << 62;
  EXPECT_THROW(
      {
        char *volatile p = new char[huge];
        delete[] p;
      },
      std::bad_alloc);
  void *volatile q = std::malloc(huge);
  EXPECT_EQ(q, nullptr);
}
