// The math environment itself: binding choice, table completeness, padded
// leading dimensions, powers of two, slices and the failure-status word.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

#include "cpub/fatal_expect.h"
#include "math_fixture.h"

// Drives the math environment through its function table and through the free functions that
// create, release and report on it. Each test builds its own MathEnv, so no state passes from one
// test to the next. Within a test the order of calls matters: slices move a shared position
// forward, and a status word keeps what earlier calls wrote to it.
TEST(MathEnv, BindingFollowsProcessorClass)
{
  // The choice is no simple threshold: 110 takes the default binding although 100 and 120 on
  // either side take the alternative one.
  for (int32_t cls : {10, 110}) {
    MathEnv m(cls);
    ASSERT_NE(m.menv(), nullptr);
    EXPECT_FALSE(mathenv_isalternative(m.menv())) << cls;
    EXPECT_EQ(m.k().mineig, &mathenv_mineig);
    EXPECT_EQ(m.k().transpose, &mathenv_transpose);
  }
  for (int32_t cls : {100, 120, 1000, 1005}) {
    MathEnv m(cls);
    EXPECT_TRUE(mathenv_isalternative(m.menv())) << cls;
    EXPECT_EQ(m.k().mineig, &mathenv_mineig_alt);
    EXPECT_EQ(m.k().syevd, &mathenv_syevd_alt);
  }
}

TEST(MathEnv, RecordFieldsAndEveryEntryButTheTwoEmptyOnesAreSet)
{
  MathEnv m;
  EXPECT_EQ(m.menv()->alignunit, 2);
  EXPECT_EQ(m.menv()->blocksize, 8);
  const mathenv_table &t = m.k();
  void *slots[sizeof(mathenv_table) / sizeof(void *)];
  // The entries have different function types, so the table is copied as raw pointers. Index i is
  // then byte offset / sizeof(void *), which holds only while every member is pointer-sized.
  std::memcpy(slots, &t, sizeof slots);
  const size_t empty0 = offsetof(mathenv_table, empty0) / sizeof(void *);
  const size_t empty1 = offsetof(mathenv_table, empty1) / sizeof(void *);
  for (size_t i = 0; i < sizeof slots / sizeof(void *); ++i) {
    if (i == empty0 || i == empty1)
      EXPECT_EQ(slots[i], nullptr) << i;
    else
      EXPECT_NE(slots[i], nullptr) << i;
  }
}

TEST(MathEnv, FreeOfNullDoesNothing)
{
  mathenvt *none = nullptr;
  mathenv_free(&none);
  mathenv_free(nullptr);
  MathEnv m;
  // An environment created without buffers must be releasable too, and the release resets the
  // caller's handle.
  mathenvt *menv = mathenv_create(m.env(), nullptr);
  mathenv_free(&menv);
  EXPECT_EQ(menv, nullptr);
}

TEST(MathEnv, PaddedLeadingDimension)
{
  MathEnv m;
  // Values up to 1 come back unchanged and larger ones are rounded up to even. Where that gives
  // 2048 or 4096, two more are added: 2047 -> 2048 -> 2050.
  const int32_t cases[][2] = {{0, 0},       {-3, -3},     {1, 1},       {3, 4},
                              {4, 4},       {2047, 2050}, {2048, 2050}, {2049, 2050},
                              {4095, 4098}, {4097, 4098}, {6000, 6000}};
  for (auto &c : cases) EXPECT_EQ(m.k().padld(m.menv(), c[0]), c[1]) << c[0];
}

TEST(MathEnv, PowersOfTwoAreExact)
{
  EXPECT_EQ(mathenv_pow2(0), 1.0);
  EXPECT_EQ(mathenv_pow2(1), 2.0);
  EXPECT_EQ(mathenv_pow2(3), 8.0);
  EXPECT_EQ(mathenv_pow2(-2), 0.25);
  for (int32_t k = -1022; k <= 1023; k += 7) EXPECT_EQ(mathenv_pow2(k), std::ldexp(1.0, k)) << k;
  // The loop steps by 7 from -1022 and ends at 1022, so the largest finite exponent needs its own
  // check.
  EXPECT_EQ(mathenv_pow2(1023), std::ldexp(1.0, 1023));
  EXPECT_EQ(mathenv_pow2(1024), std::numeric_limits<double>::infinity());
  EXPECT_EQ(mathenv_pow2(-1100), 0.0);
}

TEST(MathEnv, SlicesStartOnSixteenBytes)
{
  MathEnv m;
  alignas(16) double buffer[16];
  // Counts doubles, not bytes. Three entries leave it at 3, which is off a 16-byte boundary, so
  // the next slice starts at 4 and ends at 7; the 2 x 3 slice then covers 8 to 13.
  int64_t pos = 0;
  double *a, *b;
  m.k().slice(m.menv(), __FILE__, __LINE__, &pos, 16, buffer, 3, &a);
  m.k().slice(m.menv(), __FILE__, __LINE__, &pos, 16, buffer, 3, &b);
  EXPECT_EQ(a, buffer);
  EXPECT_EQ(b, buffer + 4);
  EXPECT_EQ(pos, 7);
  double *c;
  m.k().slice2d(m.menv(), __FILE__, __LINE__, &pos, 16, buffer, 2, 3, &c);
  EXPECT_EQ(c, buffer + 8);
  EXPECT_EQ(pos, 14);
  // An unaligned buffer start is skipped over.
  pos = 0;
  m.k().sliceb(m.menv(), __FILE__, __LINE__, &pos, 15, buffer + 1, 2, &a);
  EXPECT_EQ(a, buffer + 2);
  EXPECT_EQ(pos, 3);
  // No buffer and nothing asked for: no slice, position kept.
  pos = 5;
  m.k().slice(m.menv(), __FILE__, __LINE__, &pos, 0, nullptr, 0, &a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(pos, 5);
  m.k().getslice(m.menv(), __FILE__, __LINE__, &pos, nullptr, 0, 0, &a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(pos, 5);
}

TEST(MathEnv, GetsliceTakesTheSameSlicesAsSlice)
{
  MathEnv m;
  alignas(16) double buffer[40];
  // Sizes with odd and even lengths, from an aligned and an unaligned start.
  const int64_t sizes[] = {3, 0, 1, 4, 2, 5};
  for (int64_t start : {0, 1}) {
    int64_t p1 = start, p2 = start;
    // Lengths sum to 15, so even one skipped entry per slice stays well inside the 40.
    for (int64_t n : sizes) {
      double *a = nullptr, *b = nullptr;
      m.k().slice(m.menv(), __FILE__, __LINE__, &p1, 40, buffer, n, &a);
      // Here the buffer comes before its length, the reverse of slice.
      m.k().getslice(m.menv(), __FILE__, __LINE__, &p2, buffer, 40, n, &b);
      EXPECT_EQ(a, b) << start << " " << n;
      EXPECT_EQ(p1, p2) << start << " " << n;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    }
  }
}

TEST(MathEnvDeath, SliceWithoutBufferIsFatal)
{
  EXPECT_FATAL(
      {
        MathEnv m;
        int64_t pos = 0;
        double *a;
        m.k().slice(m.menv(), "caller.cpp", 12, &pos, 0, nullptr, 4, &a);
      },
      "buf==NULL && slicesize!=0 slicesize: 4");
  EXPECT_FATAL(
      {
        MathEnv m;
        int64_t pos = 0;
        double *a;
        m.k().getslice(m.menv(), "caller.cpp", 12, &pos, nullptr, 0, 7, &a);
      },
      "buf==NULL && slicesize!=0 slicesize: 7");
}

TEST(MathEnv, FirstFailureWinsAcrossThreads)
{
  MathEnv m;
  for (int round = 0; round < 50; ++round) {
    int32_t status;
    m.k().statusinit(m.menv(), 0, &status);
    // Each thread is joined before the next starts, so 3 is the earlier value and 7 must not
    // replace it.
    std::thread first([&] { mathenv_statusset(&status, 3); });
    first.join();
    std::thread second([&] { mathenv_statusset(&status, 7); });
    second.join();
    EXPECT_EQ(m.k().statusget(m.menv(), &status), 3);
  }
  int32_t status = 5;
  // Peek leaves the word as it is; take returns it and resets it to 0, so peek has to come first.
  EXPECT_EQ(m.k().statuspeek(m.menv(), &status), 5);
  EXPECT_EQ(m.k().statustake(m.menv(), &status), 5);
  EXPECT_EQ(status, 0);
}

TEST(MathEnv, AllocationEntries)
{
  MathEnv m;
  double *z = m.k().calloc(m.menv(), __FILE__, __LINE__, 100);
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(z[i], 0.0);
  m.k().freebuf(m.menv(), __FILE__, __LINE__, reinterpret_cast<void **>(&z));
  EXPECT_EQ(z, nullptr);
  // The second release gets the null pointer left by the first.
  m.k().freebuf(m.menv(), __FILE__, __LINE__, reinterpret_cast<void **>(&z));
}
