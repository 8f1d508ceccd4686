#include "cpub/mialloc.h"

#include "common/sanitized.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

// mimalloc serves the memory manager, loaded privately: its blocks are
// usable, aligned as asked, and the program's own operator new and malloc
// stay the C++ and C libraries' (a failed new still throws). A build that
// takes the blocks from the C library's allocator (the sanitizer build) has
// no private mimalloc, and under AddressSanitizer a failed new ends the
// process instead of throwing.
TEST(Mialloc, PrivateAllocatorLeavesTheProcessAllocatorAlone)
{
  const mialloc_api &mi = mialloc();
#ifdef ZOLMA_C_ALLOCATOR
  EXPECT_FALSE(mi.private_mimalloc);
#else
  EXPECT_TRUE(mi.private_mimalloc);
#endif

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

  volatile int shift = 62;  // not a constant, which a compiler may refuse as too large
  const size_t huge = static_cast<size_t>(1) << shift;
  if (!kAddressSanitizer)
    EXPECT_THROW(
        {
          char *volatile p = new char[huge];
          delete[] p;
        },
        std::bad_alloc);
  void *volatile q = std::malloc(huge);
  EXPECT_EQ(q, nullptr);
}

// mimalloc reserves address space without the kernel's accounting, so a
// block far beyond the machine would be granted and the process would end
// once its pages are touched: every entry refuses it with null instead, and
// the memory in hand is kept by a refused reallocation.
TEST(Mialloc, BlocksBeyondTheMachineAreRefused)
{
  const mialloc_api &mi = mialloc();
  volatile int shift = 43;  // 8 TiB
  const size_t huge = static_cast<size_t>(1) << shift;
  EXPECT_TRUE(mialloc_fits(1000, sizeof(double)));
  EXPECT_FALSE(mialloc_fits(huge, 1));
  EXPECT_FALSE(mialloc_fits(SIZE_MAX / 2, 4));  // the product wraps
  EXPECT_EQ(mi.malloc(huge), nullptr);
  EXPECT_EQ(mi.zalloc(huge), nullptr);
  EXPECT_EQ(mi.calloc(huge / 8, 8), nullptr);
  EXPECT_EQ(mi.malloc_aligned(huge, 64), nullptr);
  EXPECT_EQ(mi.calloc_aligned(huge / 8, 8, 64), nullptr);
  auto *block = static_cast<unsigned char *>(mi.malloc(64));
  ASSERT_NE(block, nullptr);
  block[63] = 5;
  EXPECT_EQ(mi.realloc(block, huge), nullptr);
  EXPECT_EQ(mi.realloc_aligned(block, huge, 64), nullptr);
  EXPECT_EQ(block[63], 5);
  mi.free(block);
}
