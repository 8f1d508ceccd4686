/*
 * Checks a stack allocator that hands out aligned buffers from one arena and takes them back in
 * last-in, first-out order. Pushes and pops move two counters, the requested bytes in stackuse and
 * the arena position with padding, and the tests follow both. Misuse has to end in a fatal error
 * that carries the file and line passed by the caller. Size checks form a second stack that caps
 * stackuse while they are in place.
 */
#include "cpub/stkbuf.h"

#include "fatal_expect.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

class Stkbuf : public ::testing::Test {
 protected:
  TestEnv env = make_test_env();
  stkbuft *make(int64_t maxbufs, int64_t extra, int64_t alignlimit, int64_t maxchecks = 4)
  {
    stkbuft *sb = stkbuf_create(env.get(), maxbufs, extra, alignlimit, maxchecks, 0, 0, 0, 0);
    EXPECT_NE(sb, nullptr);
    return sb;
  }
};

int64_t offset(const stkbuft *sb, const void *p) { return static_cast<const char *>(p) - sb->arena; }

TEST_F(Stkbuf, PushesAreAlignedAndPopsRewind)
{
  stkbuft *sb = make(10, 100, 8);
  // Offsets are measured from the arena start, so a multiple of 8 proves an aligned address only
  // if the arena itself is aligned.
  ASSERT_EQ(reinterpret_cast<uintptr_t>(sb->arena) % 8, 0u);
  EXPECT_EQ(sb->arenasize, 100 + 10 * 8 + 1);
  void *a = stkbuf_push(sb, __FILE__, __LINE__, 10, 8);
  void *b = stkbuf_push(sb, __FILE__, __LINE__, 3, 8);
  EXPECT_EQ(offset(sb, a), 0);
  EXPECT_EQ(offset(sb, b), 16);
  // stackuse adds up the requests, 10 + 3, while arenapos also counts the 6 padding bytes before
  // b: 16 + 3 = 19.
  EXPECT_EQ(sb->stackuse, 13);
  EXPECT_EQ(sb->arenapos, 19);
  std::memset(a, 1, 10);
  std::memset(b, 2, 3);
  stkbuf_pop(sb, __FILE__, __LINE__, &b);
  EXPECT_EQ(b, nullptr);
  // Popping b gives its padding back too, so the position returns to 10, the end of a, and not to
  // 16.
  EXPECT_EQ(sb->arenapos, 10);
  EXPECT_EQ(sb->stackuse, 10);
  // The arena is reused from where the popped buffer began.
  double *d = STKBUF_PUSH(sb, 4, double);
  EXPECT_EQ(offset(sb, d), 16);
  STKBUF_POP(sb, d);
  EXPECT_EQ(d, nullptr);
  stkbuf_pop(sb, __FILE__, __LINE__, &a);
  EXPECT_EQ(sb->numbufs, 0);
  EXPECT_EQ(sb->stackuse, 0);
  EXPECT_EQ(sb->arenapos, 0);
  stkbuf_destroy(&sb);
  EXPECT_EQ(sb, nullptr);
  // The first destroy nulled sb; a second one on the null pointer must be harmless.
  stkbuf_destroy(&sb);
}

TEST_F(Stkbuf, SpaceCheckCountsTheAlignmentLimit)
{
  // 20 free bytes with limit 8: 12 + 8 fits, 13 + 8 does not.
  stkbuft *sb = make(1, 11, 8);
  ASSERT_EQ(sb->arenasize, 20);
  void *p = stkbuf_push(sb, __FILE__, __LINE__, 12, 1);
  EXPECT_NE(p, nullptr);
  stkbuf_pop(sb, __FILE__, __LINE__, &p);
  EXPECT_FATAL(stkbuf_push(sb, "caller.c", 42, 13, 1),
               "File : caller\\.c\nLine : 42\nMsg\\. : Out of space in stack buffer 21 20");
  stkbuf_destroy(&sb);
}

TEST_F(Stkbuf, MisuseIsFatalAtTheCallersLine)
{
  struct Case {
    const char *name;
    std::function<void(stkbuft *)> misuse;
    const char *message;
  } cases[] = {
      {"pop below the top",
       [](stkbuft *sb) {
         void *a = stkbuf_push(sb, "x.c", 1, 8, 8);
         void *b = stkbuf_push(sb, "x.c", 2, 8, 8);
         (void)b;
         stkbuf_pop(sb, "caller.c", 7, &a);
       },
       "Line : 7\nMsg\\. : buffer error -- expected: 0x[0-9a-f]+ input: 0x[0-9a-f]+"},
      {"pop with nothing held", [](stkbuft *sb) {
         void *none = nullptr;
         stkbuf_pop(sb, "caller.c", 7, &none);
       },
       "Line : 7\nMsg\\. : numbufs<=0"},
      {"alignment above the limit",
       [](stkbuft *sb) { stkbuf_push(sb, "caller.c", 7, 1, 16); },
       "Line : 7\nMsg\\. : Incorrect alignment"},
      {"destroy with buffers held",
       [](stkbuft *sb) {
         stkbuf_push(sb, "x.c", 1, 8, 8);
         stkbuf_destroy(&sb);
       },
       "Msg\\. : Buffers left"},
      {"size limit exceeded",
       [](stkbuft *sb) {
         stkbuf_push(sb, "x.c", 1, 30, 8);
         stkbuf_pushsizecheck(sb, "x.c", 2, 5, 1000);
         stkbuf_pushsizecheck(sb, "x.c", 3, 6, 50);
         // The limit caps the total in use, including bytes pushed before the check: 30 + 21 = 51
         // passes 50 but not 1000, so the inner check, index 1, is reported.
         stkbuf_push(sb, "caller.c", 7, 21, 8);
       },
       "Line : 7\nMsg\\. : Failed size check\\. numsizechecks: 2 k: 1 Checking id: 6 "
       "stackuse: 30 sizechecks: 50 size: 21"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    stkbuft *sb = make(10, 1000, 8);
    EXPECT_FATAL(c.misuse(sb), c.message);
    // Destroying with buffers held is fatal, so this relies on the pushes made inside EXPECT_FATAL
    // not being held by this sb.
    stkbuf_destroy(&sb);
  }
}

TEST_F(Stkbuf, SizeLimitsNest)
{
  stkbuft *sb = make(10, 1000, 8);
  stkbuf_pushsizecheck(sb, __FILE__, __LINE__, 1, 40);
  void *a = stkbuf_push(sb, __FILE__, __LINE__, 40, 8);  // exactly at the limit
  stkbuf_pop(sb, __FILE__, __LINE__, &a);
  stkbuf_popsizecheck(sb, __FILE__, __LINE__);
  // 400 bytes would break the limit of 40, so this succeeds only because the check was popped.
  void *b = stkbuf_push(sb, __FILE__, __LINE__, 400, 8);
  stkbuf_pop(sb, __FILE__, __LINE__, &b);
  stkbuf_destroy(&sb);
}

}  // namespace
