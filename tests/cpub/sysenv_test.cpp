/*
 * Exercises the system environment through its C interface: allocation, allocator and print
 * callbacks, the platform record, environment variables, number and text helpers, UTF-8 conversion
 * and the fatal path. Tests that need an environment build their own and destroy it, so settings
 * made in one do not reach the next. The fatal path ends the process, so those cases run in a
 * child process and are judged by its exit status and by what it wrote on stderr.
 */
#include "cpub/sysenv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "cpub/utf8wide.h"

namespace {

// The five null pointers are the allocator handle and its four callbacks, so the environment falls
// back on its default allocator.
sysenvt *make_env(int32_t memdebug = 0, int32_t numthreads = 4)
{
  return sysenv_create(1, memdebug, -1, numthreads, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Fatal callback of the tests: shows the message on stderr and returns, so
// the system environment goes on to end the process itself.
int report_fatal(void *, const char *, int, const char *message, int code)
{
  // The text must go to stderr, because the exit tests match their pattern against the child's
  // stderr only.
  std::fprintf(stderr, "fatal callback (%d): %s\n", code, message);
  return 0;
}

// These four forward to the C heap and ignore the handle. Their addresses are what matters: the
// callback test compares them with what the environment reports.
void *user_alloc(void *, size_t n) { return std::malloc(n); }
void *user_calloc(void *, size_t n, size_t s) { return std::calloc(n, s); }
void *user_realloc(void *, void *p, size_t n) { return std::realloc(p, n); }
void user_free(void *, void *p) { std::free(p); }

// The handle is a std::string owned by the test, which has to outlive the printing done through
// the environment.
void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

}  // namespace

TEST(Sysenv, AllocatesAndFreesThroughTheEnvironment)
{
  sysenvt *env = make_env();
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(sysenv_getnumthreads(env), 4);

  // A zero count and a zero element size both give null rather than an empty block.
  EXPECT_EQ(SYSENV_ALLOC(env, 0, double), nullptr);
  EXPECT_EQ(sysenv_alloc(env, __FILE__, __LINE__, 3, 0), nullptr);
  double *v = SYSENV_CALLOC(env, 8, double);
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], 0.0);
  // Growing from 8 to 1000 doubles may move the block, so the result has to replace v. The zero in
  // v[7] shows that the old contents came along; the elements from 8 on are not looked at.
  v = SYSENV_REALLOC(env, v, 1000, double);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[7], 0.0);
  SYSENV_FREE(env, v);

  // An aligned block has its own release call and is not handed to SYSENV_FREE.
  void *aligned = sysenv_allocalign(env, __FILE__, __LINE__, 100, 256);
  ASSERT_NE(aligned, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
  sysenv_freealign(env, __FILE__, __LINE__, aligned);

  // Duplicating null gives an empty string, which is still a block the caller has to free.
  char *s = SYSENV_STRDUP(env, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "");
  SYSENV_FREE(env, s);

  char *joined = nullptr;
  // A null part counts as empty, so "ab", null and "cd" join to "abcd" in a new block that the
  // caller frees.
  EXPECT_EQ(sysenv_strcat3(env, &joined, "ab", nullptr, "cd"), 0);
  EXPECT_STREQ(joined, "abcd");
  SYSENV_FREE(env, joined);

  // Destroying clears the caller's handle through its address, which is why a second call with the
  // same variable finds null and succeeds.
  EXPECT_EQ(sysenv_destroy(&env), 0);
  EXPECT_EQ(env, nullptr);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST(Sysenv, HugeCountTimesSizeFailsInsteadOfWrapping)
{
  // Both memdebug settings are run, as each has to refuse a product that does not fit in size_t.
  for (int32_t memdebug : {0, 1}) {
    sysenvt *env = make_env(memdebug);
    EXPECT_EQ(sysenv_alloc(env, __FILE__, __LINE__, SIZE_MAX / 2, 4), nullptr);
    // SIZE_MAX times SIZE_MAX wraps to 1, so an unchecked product would ask for one byte and
    // appear to succeed.
    EXPECT_EQ(sysenv_calloc(env, __FILE__, __LINE__, SIZE_MAX, SIZE_MAX), nullptr);
    EXPECT_EQ(sysenv_destroy(&env), 0);
  }
}

TEST(Sysenv, PaddedBlockStartsStrictlyAfterRawOnAMultiple)
{
  sysenvt *env = make_env();
  // The boundary is pad times 8 bytes. A pad of 3 makes it 24, which is no power of two, so
  // masking off low address bits could not find it.
  for (size_t pad : {1, 2, 3, 8}) {
    void *raw = nullptr, *aligned = nullptr;
    sysenv_allocpadded(env, __FILE__, __LINE__, 10, sizeof(double), pad, &raw, &aligned);
    ASSERT_NE(raw, nullptr);
    uintptr_t r = reinterpret_cast<uintptr_t>(raw), a = reinterpret_cast<uintptr_t>(aligned);
    // When raw already lies on a multiple, aligned still moves on by a whole step, for example 24
    // bytes for pad 3. That is why the lower bound is strict and the upper one inclusive.
    EXPECT_GT(a, r);
    EXPECT_LE(a, r + sizeof(double) * pad);
    EXPECT_EQ(a % (sizeof(double) * pad), 0u);
    // Filling all 80 bytes reaches the far end of the array, which is in bounds only if the raw
    // block was made large enough for the shift.
    std::memset(aligned, 0xAB, 10 * sizeof(double));
    // Only raw may be freed, since aligned points inside that block.
    SYSENV_FREE(env, raw);
  }
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST(Sysenv, AllocatorCallbacksAreKeptOnlyWhenAllFourAreGiven)
{
  int handle = 0;
  sysenvt *env = sysenv_create(1, 0, -1, 2, &handle, user_alloc, user_calloc, user_realloc,
                               user_free);
  EXPECT_EQ(sysenv_getallochandle(env), &handle);
  EXPECT_EQ(sysenv_getmalloccb(env), user_alloc);
  EXPECT_EQ(sysenv_getfreecb(env), user_free);
  sysenv_destroy(&env);

  // With the realloc callback missing the whole set is dropped, handle included, and defaults take
  // all four places. Keeping a part of it would let one allocator free blocks that came from
  // another.
  env = sysenv_create(1, 0, -1, 2, &handle, user_alloc, user_calloc, nullptr, user_free);
  EXPECT_EQ(sysenv_getallochandle(env), nullptr);
  EXPECT_NE(sysenv_getmalloccb(env), user_alloc);
  EXPECT_NE(sysenv_getmalloccb(env), nullptr);
  EXPECT_NE(sysenv_getcalloccb(env), nullptr);
  EXPECT_NE(sysenv_getrealloccb(env), nullptr);
  EXPECT_NE(sysenv_getfreecb(env), user_free);
  sysenv_destroy(&env);
}

TEST(Sysenv, PlatformRecordDescribesLinux)
{
  sysenvt *env = make_env(0, 0);
  EXPECT_EQ(sysenv_getnumthreads(env), 0);  // any count other than -1 is kept
  const sysenv_platform *p = nullptr;
  ASSERT_TRUE(sysenv_getplatforminfo(env, &p));
  EXPECT_EQ(p->code, 0);
  EXPECT_EQ(p->separator, ':');
  EXPECT_STREQ(p->pathvariable, "PATH");
  EXPECT_STREQ(p->librarysuffix, ".so");
  // The processor class depends on the machine that runs the test, so a set of values is accepted.
  EXPECT_THAT(p->processorclass, testing::AnyOf(10, 100, 110, 120, 1000, 1005));
  // The longest name expected here, "Windows/64-X86", takes 14 characters and a terminator, so 16
  // bytes are enough.
  char name[16];
  ASSERT_TRUE(sysenv_platformname(p, name));
  EXPECT_STREQ(name, "Linux/64-X86");

  // The code is changed in a copy, which leaves the environment's own record as it was for the
  // later calls.
  sysenv_platform other = *p;
  for (auto [code, text] : std::vector<std::pair<int, const char *>>{
           {5, "Windows/64-X86"}, {6, "WASM32"}, {7, "generic"}, {-1, "generic"}}) {
    other.code = code;
    ASSERT_TRUE(sysenv_platformname(&other, name));
    EXPECT_STREQ(name, text);
  }
  EXPECT_FALSE(sysenv_platformname(nullptr, name));
  // A failed query also resets the output pointer, so p does not keep the record from the earlier
  // call.
  EXPECT_FALSE(sysenv_getplatforminfo(nullptr, &p));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(sysenv_getnumthreads(nullptr), -1);

  sysenvt *task = make_env(0, 7);
  // The source comes first and the target second. The thread count travels with the platform data:
  // the 7 of task becomes the 0 of env.
  sysenv_copyplatform(env, task);
  EXPECT_EQ(sysenv_getnumthreads(task), 0);
  sysenv_destroy(&task);
  sysenv_destroy(&env);
}

TEST(Sysenv, PrintGoesToSinkZeroOnly)
{
  sysenvt *env = make_env();
  std::string zero, one;
  // Sink 0 has no function yet, so the text below is lost; it is neither sent to sink 1 nor kept
  // until sink 0 is set.
  sysenv_setprintfunc(env, 1, &one, collect);
  sysenv_printf(env, "dropped %d", 1);
  sysenv_setprintfunc(env, 0, &zero, collect);
  sysenv_printf(env, "x=%d;", 5);
  // A message is printed when its first number is below the second: 2 against 2 is dropped, 1
  // against 2 is shown.
  sysenv_printflevel(env, 2, 2, "hidden");
  sysenv_printflevel(env, 1, 2, "shown;");
  sysenv_printbegin(env, "phase", 0, 1);
  // The first field counts nanoseconds, so 1500000000 prints as 1.50. Without a timer the brackets
  // stay empty.
  systimert t{1500000000, 0};
  sysenv_printend(env, "phase", 0, 1, &t);
  sysenv_printend(env, "bare", 0, 1, nullptr);
  EXPECT_EQ(zero, "x=5;shown;--- BEGIN phase\n--- END phase [1.50]\n--- END bare []\n");
  EXPECT_EQ(one, "");

  zero.clear();
  std::string longtext(5000, 'y');
  sysenv_printf(env, "%s", longtext.c_str());
  // Longer output is cut without an error: of 5000 characters the sink gets the first 1047.
  EXPECT_EQ(zero, std::string(1047, 'y'));
  sysenv_destroy(&env);
}

TEST(Sysenv, EnvironmentVariables)
{
  sysenvt *env = make_env(1);
  char *value = reinterpret_cast<char *>(1);
  setenv("ZOLMA_TEST_SYSENV_VAR", "caf\xC3\xA9", 1);
  EXPECT_EQ(sysenv_getenv(env, "ZOLMA_TEST_SYSENV_VAR", &value), 0);
  EXPECT_STREQ(value, "caf\xC3\xA9");
  SYSENV_FREE(env, value);
  unsetenv("ZOLMA_TEST_SYSENV_VAR");
  // After the free, value still holds the old address, so the null checked next must have been
  // written by this call.
  EXPECT_EQ(sysenv_getenv(env, "ZOLMA_TEST_SYSENV_VAR", &value), 14);
  EXPECT_EQ(value, nullptr);
  // 0xC3 opens a two-byte sequence and 0x28 cannot continue it. An invalid name has its own
  // result, 12, apart from the 14 of an unset variable.
  EXPECT_EQ(sysenv_getenv(env, "BAD\xC3\x28", &value), 12);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST(SysenvText, NumberParsing)
{
  struct row {
    const char *text;
    bool ok;
    double value;
  };
  // "1e3." keeps the value read before the final point.
  for (const row &r : std::vector<row>{{"7", true, 7}, {"x", false, 0}, {"1.5 ", true, 1.5},
                                       {"1e3.", true, 1000}, {"-2.5e-3", true, -2.5e-3},
                                       {"5.", true, 5}, {"1.5x", false, 1.5}, {"", false, 0}}) {
    double v = 0;
    EXPECT_EQ(sysenv_strtodouble(r.text, &v), r.ok) << r.text;
    // A rejected text can still store what was read before the fault: "1.5x" fails and leaves 1.5.
    // For rejected rows with value 0 the output is not checked.
    if (r.ok || r.value != 0) {
      EXPECT_EQ(v, r.value) << r.text;
    }
  }

  int32_t i32 = -1;
  EXPECT_FALSE(sysenv_strtoint32("12a", &i32));
  EXPECT_EQ(i32, 12);
  // The empty string is accepted as 0 here, while sysenv_strtodouble rejects it.
  EXPECT_TRUE(sysenv_strtoint32("", &i32));
  EXPECT_EQ(i32, 0);
  EXPECT_TRUE(sysenv_strtoint32(" -42", &i32));
  EXPECT_EQ(i32, -42);
  // A number out of range is clamped and still reported as true, so the result alone does not
  // reveal an overflow.
  EXPECT_TRUE(sysenv_strtoint32("99999999999", &i32));
  EXPECT_EQ(i32, INT32_MAX);
  int64_t i64 = 0;
  EXPECT_TRUE(sysenv_strtoint64("-9223372036854775808", &i64));
  EXPECT_EQ(i64, INT64_MIN);
}

TEST(SysenvText, StringHelpers)
{
  char buf[16];
  // The size counts the terminator, so 4 keeps three characters; with size 0 there is no room even
  // for that, and null is returned.
  EXPECT_STREQ(sysenv_strlcpy(4, buf, "abcdef"), "abc");
  EXPECT_STREQ(sysenv_strlcpy(4, buf, nullptr), "");
  EXPECT_EQ(sysenv_strlcpy(0, buf, "abc"), nullptr);

  // 1536 is 1 * 1024 + 512, hence one in the third place and 512 bytes in the last.
  sysenv_formatsize(1, sizeof buf, buf, 1536);
  EXPECT_STREQ(buf, "0:0:1:512");
  sysenv_formatsize(0, sizeof buf, buf, 1536);
  EXPECT_STREQ(buf, "1536");
  // A cut is reported as -1, yet the buffer is terminated. "abcd" needs a size of 5.
  EXPECT_EQ(sysenv_snprintf(4, buf, "%s", "abcd"), -1);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(sysenv_snprintf(5, buf, "%s", "abcd"), 4);

  char text[] = "xxabxcxx";
  // The result is the length that remains, 8 - 2 = 6. Trimming stops at the first other character,
  // so the inner x survives until sysenv_strremovechar.
  EXPECT_EQ(sysenv_strtrimleft(text, 'x'), 6u);
  EXPECT_STREQ(text, "abxcxx");
  sysenv_strtrimright(text, 'x');
  EXPECT_STREQ(text, "abxc");
  sysenv_strremovechar(text, 'x');
  EXPECT_STREQ(text, "abc");
  sysenv_strtoupper(2, text);
  EXPECT_STREQ(text, "ABc");

  const char *line = "  key = value";
  size_t start = 0, end = 0;
  // Characters of the first set are skipped and one of the second ends the token. The end is one
  // past the last character, so end - start = 3 is the length of "key".
  sysenv_strtoken(line, " ", " =", buf, &start, &end);
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 5u);
  EXPECT_STREQ(buf, "key");

  EXPECT_TRUE(sysenv_strprintable("", 0));
  EXPECT_FALSE(sysenv_strprintable("a b", 0));
  EXPECT_TRUE(sysenv_strprintable("a b", 1));
  EXPECT_FALSE(sysenv_strprintable("a\tb", 1));
  EXPECT_EQ(sysenv_isprintname("caf\xC3\xA9", 1), 0);

  // Values computed independently; the high-bit bytes are signed characters.
  EXPECT_EQ(sysenv_strhash(""), 0u);
  EXPECT_EQ(sysenv_strhash("a"), 483899823u);
  EXPECT_EQ(sysenv_strhash("name"), 3309666300u);
  EXPECT_EQ(sysenv_strhash("\xE9t\xE9"), 2300591967u);

  EXPECT_TRUE(sysenv_fitsint32(nullptr, INT32_MIN));
  // The cast comes before the addition, since INT32_MAX + 1 in plain int would overflow.
  EXPECT_FALSE(sysenv_fitsint32(nullptr, int64_t{INT32_MAX} + 1));
}

TEST(SysenvText, Utf8AndWideCharacters)
{
  uint16_t wide[8];
  size_t consumed = 0, written = 0;
  // The payload bits of E2 82 AC are 2, 2 and 0x2C, which gives 0x2000 + 0x80 + 0x2C = 0x20AC. The
  // terminator is stored but not counted in written.
  EXPECT_EQ(utf8_to_wchar("\xE2\x82\xAC", 3, wide, 8, &consumed, &written), 1);
  EXPECT_EQ(consumed, 3u);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(wide[0], 0x20AC);
  EXPECT_EQ(wide[1], 0);

  // The 99 shows that a failed call leaves written alone. It does set consumed to the valid bytes
  // before the fault, and ends the output after them.
  written = 99;
  EXPECT_EQ(utf8_to_wchar("a\xC3\x28", 3, wide, 8, &consumed, &written), 0);
  EXPECT_EQ(consumed, 1u);
  EXPECT_EQ(written, 99u);
  EXPECT_EQ(wide[1], 0);
  EXPECT_EQ(utf8_to_wchar("\xC3", 1, nullptr, 0, &consumed, &written), 0);  // cut short

  // A null buffer with no capacity only measures: four bytes make three units.
  EXPECT_EQ(utf8_to_wchar("ab\xC3\xA9", 4, nullptr, 0, &consumed, &written), 1);
  EXPECT_EQ(written, 3u);
  // Capacity 3 holds two units and the terminator. A full buffer is no error, so the caller has to
  // compare consumed with the input length.
  EXPECT_EQ(utf8_to_wchar("abcdef", 6, wide, 3, &consumed, &written), 1);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(consumed, 2u);

  size_t count = 0;
  EXPECT_EQ(sysenv_utf8towide(nullptr, 8, &count, wide, &consumed, "\xC3\xA9t\xC3\xA9"), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(wide[0], 0xE9);
  EXPECT_EQ(sysenv_utf8towide(nullptr, 8, &count, wide, &consumed, "\xFF"), 12);

  const uint16_t euro = 0x20AC;
  char bytes[8];
  // The euro sign needs three bytes and a terminator. With 3 bytes of room nothing of it is
  // written and consumed stays 0, so no character is ever split.
  wchar_to_utf8(&euro, 1, bytes, 3, &consumed, &written);
  EXPECT_STREQ(bytes, "");
  EXPECT_EQ(consumed, 0u);
  wchar_to_utf8(&euro, 1, bytes, 4, &consumed, &written);
  EXPECT_STREQ(bytes, "\xE2\x82\xAC");
  const uint16_t mixed[3] = {'a', 0xE9, 0x20AC};
  wchar_to_utf8(mixed, 3, nullptr, 0, &consumed, &written);
  EXPECT_EQ(written, 6u);
}

class SysenvFatal : public testing::Test {
 protected:
  // In this style the child runs the test program afresh instead of going on from a fork, which is
  // more reliable when threads exist.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SysenvFatal, FailedAssertionCallsTheCallbackThenPrintsAndExits)
{
  EXPECT_EXIT(
      {
        sysenvt *env = make_env();
        sysenv_putfatalfunc(env, nullptr, report_fatal);
        sysenv_assert(env, "f.c", 7, 1);  // a true condition does nothing
        SYSENV_ASSERT(env, 1 + 1 == 3);
      },
      testing::ExitedWithCode(255), "fatal callback \\(-1\\): Assertion failed at .*sysenv_test");

  // No fatal callback is set here, so the report goes to sink 0, which is pointed at stderr for
  // the pattern to see.
  auto sink_to_stderr = [](void *, const char *text) { std::fputs(text, stderr); };
  EXPECT_EXIT(
      {
        sysenvt *env = make_env();
        sysenv_setprintfunc(env, 0, nullptr, sink_to_stderr);
        sysenv_assert(env, "f.c", 7, 0);
      },
      testing::ExitedWithCode(255), "Fatal error\nFile : f.c\nLine : 7\nMsg\\. : Assertion failed at f.c\\(7\\)\\.");
}

TEST_F(SysenvFatal, CallbackMayEndTheProcessWithItsOwnStatus)
{
  // Status 7 instead of 255 proves that the process ended inside the callback. The handle given at
  // registration comes back as the first argument.
  auto own_exit = [](void *handle, const char *, int, const char *message, int) -> int {
    std::fprintf(stderr, "%s: %s\n", static_cast<const char *>(handle), message);
    std::_Exit(7);
  };
  EXPECT_EXIT(
      {
        sysenvt *env = make_env();
        sysenv_putfatalfunc(env, const_cast<char *>("task"), own_exit);
        sysenv_checkspace(env, "w.c", 3, 10, 9);
      },
      testing::ExitedWithCode(7), "task:  w\\.c\\(3\\): Space\\. demand: 10 supply: 9\\.");
  sysenvt *env = make_env();
  // Supply equal to demand is enough.
  EXPECT_EQ(sysenv_checkspace(env, "w.c", 3, 10, 10), 10u);
  sysenv_destroy(&env);
}

TEST_F(SysenvFatal, WithoutEnvironmentPrintsOnStandardOutput)
{
  // Without an environment the report goes to standard output, so the child first redirects
  // descriptor 1 to stderr, where the pattern is matched.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        sysenv_fatal(nullptr, "g.c", 9, "broken %d", 3);
      },
      testing::ExitedWithCode(255), "\n\nFatal error\nFile : g\\.c\nLine : 9\nMsg\\. : broken 3\n");
  EXPECT_EXIT(
      {
        sysenvt *env = make_env();
        sysenv_putfatalfunc(env, nullptr, report_fatal);
        SYSENV_FREE(env, env);
      },
      testing::ExitedWithCode(255), "Trying to free the sysenv\\. sys: 0x[0-9a-f]+ == buffer: 0x[0-9a-f]+");
}
