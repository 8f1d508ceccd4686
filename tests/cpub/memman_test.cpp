/*
 * Exercises the environment's allocator in its debug mode, where blocks are recorded and guarded,
 * and briefly in its plain mode. A test creates an environment, allocates and releases through it,
 * and destroys it; in debug mode a nonzero result of the destruction tells that blocks were left.
 * Cases that must end the process run in a child, and their message is matched on stderr or read
 * back from the log file.
 */
#include "cpub/memman.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/sanitized.h"
#include "cpub/sysenv.h"

namespace {

// The second argument is the debug level that sysenv_getmemdebug gives back; the plain-mode test
// passes 0 there. The default limit of -1 leaves the number of allocations open, which the tests
// with thousands of blocks need.
sysenvt *debug_env(int64_t alloclimit = -1)
{
  return sysenv_create(1, 10, alloclimit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// An unset or empty variable falls back to /tmp. The name is all that tells two logs apart, so
// each caller passes its own.
std::string temp_path(const std::string &name)
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  std::string base = dir && *dir ? dir : "/tmp";
  return base + "/memman_test." + name;
}

// A file that cannot be opened gives an empty string, as the failed stream yields no characters.
std::string read_file(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Prints to stderr because that is the stream a death test matches its pattern against. The exit
// with code 255 happens after this returns, outside the handler.
int report_fatal(void *, const char *, int, const char *message, int)
{
  std::fprintf(stderr, "fatal: %s", message);
  return 0;
}

// In debug mode the eight bytes just before the caller's data hold the block's slot in the
// registry. The block must be live and come from a debug environment.
int64_t slot_of(void *p) { return *reinterpret_cast<int64_t *>(static_cast<char *>(p) - 8); }

class MemmanFatal : public testing::Test {
 protected:
  // In this style the child starts the test program again and runs the test from its beginning up
  // to the death statement, so the setup before an EXPECT_EXIT is executed in the child too.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST(Memman, DebugBlocksKeepDataAlignmentAndTheirSlots)
{
  sysenvt *env = debug_env();
  EXPECT_EQ(sysenv_getmemdebug(env), 10);
  EXPECT_TRUE(sysenv_memstatson(env));
  EXPECT_EQ(sysenv_alloc(env, __FILE__, __LINE__, 0, 8), nullptr);

  auto *a = static_cast<unsigned char *>(sysenv_calloc(env, __FILE__, __LINE__, 100, 1));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a[i], 0);
  for (size_t alignment : {2, 64, 4096}) {
    // 37 is a multiple of none of the alignments, so rounding up the size cannot be what makes the
    // address fit.
    void *p = sysenv_allocalign(env, __FILE__, __LINE__, 37, alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
    // Fills exactly the bytes asked for; one more would hit the end guard and make the release
    // fatal.
    std::memset(p, 1, 37);
    sysenv_freealign(env, __FILE__, __LINE__, p);
  }

  // Reallocation keeps the contents, none allocates and zero bytes frees.
  for (int i = 0; i < 100; ++i) a[i] = static_cast<unsigned char>(i);
  a = static_cast<unsigned char *>(sysenv_realloc(env, __FILE__, __LINE__, a, 100000));
  ASSERT_NE(a, nullptr);
  uint64_t current = 0, maximum = 0;
  sysenv_memusage(env, &current, &maximum);
  // The usage includes bookkeeping: at least 96 bytes come on top of the 100000 requested.
  EXPECT_GE(current, 100000u + 96u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a[i], i);
  std::memset(a, 7, 100000);
  EXPECT_EQ(sysenv_realloc(env, __FILE__, __LINE__, a, 0), nullptr);
  void *b = sysenv_realloc(env, __FILE__, __LINE__, nullptr, 16);
  ASSERT_NE(b, nullptr);

  sysenv_memusage(env, &current, &maximum);
  EXPECT_GE(current, 16u + 96u);
  // Would fail if the reallocation to zero bytes had left the large block in the count.
  EXPECT_LT(current, 100000u);

  // The most recently freed slot is reused by the next block.
  int64_t slot = slot_of(b);
  SYSENV_FREE(env, b);
  void *c = SYSENV_ALLOC(env, 3, int);
  EXPECT_EQ(slot_of(c), slot);
  SYSENV_FREE(env, c);
  sysenv_checkmemory(env, __FILE__, __LINE__, 0);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST(Memman, RegistryGrowsPastItsFirstThousandSlots)
{
  sysenvt *env = debug_env();
  std::vector<int *> blocks;
  for (int i = 0; i < 2100; ++i) {
    int *p = SYSENV_ALLOC(env, 1 + i % 7, int);
    ASSERT_NE(p, nullptr);
    // Writes the last element of the block: i = 9 gives 3 ints and sets p[2]. A block cut short
    // would have its end guard damaged, which the check after the loop reports.
    p[i % 7] = i;
    blocks.push_back(p);
  }
  sysenv_checkmemory(env, __FILE__, __LINE__, 0);
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i][i % 7], static_cast<int>(i));
    SYSENV_FREE(env, blocks[i]);
  }
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

// Blocks released in a scrambled order, some reallocated first (which moves
// them), are each found again across two growths of the registry; a block
// released twice in between is caught without reading its released memory.
TEST_F(MemmanFatal, ScrambledReleasesFindEveryBlockAndCatchARepeat)
{
  sysenvt *env = debug_env();
  sysenv_putfatalfunc(env, nullptr, report_fatal);
  std::vector<char *> blocks;
  for (int i = 0; i < 3000; ++i) {
    auto *p = static_cast<char *>(sysenv_alloc(env, __FILE__, __LINE__, 1 + i % 13, 1));
    ASSERT_NE(p, nullptr);
    p[0] = static_cast<char>(i);
    blocks.push_back(p);
  }
  for (size_t i = 0; i < blocks.size(); i += 3) {
    // The old blocks have at most 13 bytes. The returned pointer must replace the old one, since
    // later releases look blocks up by address.
    blocks[i] = static_cast<char *>(sysenv_realloc(env, __FILE__, __LINE__, blocks[i], 200));
    ASSERT_NE(blocks[i], nullptr);
    EXPECT_EQ(blocks[i][0], static_cast<char>(i));
  }
  std::vector<size_t> order(blocks.size());
  // 1237 shares no factor with 3000, so the products modulo 3000 visit each index once: 0, 1237,
  // 2474, 711 and so on.
  for (size_t i = 0; i < order.size(); ++i) order[i] = (i * 1237) % order.size();
  // Stops one short, so a single live block remains among the released slots while the repeat is
  // tried.
  for (size_t i = 0; i + 1 < order.size(); ++i) SYSENV_FREE(env, blocks[order[i]]);
  char *last = blocks[order.back()];
  EXPECT_EQ(last[0], static_cast<char>(order.back()));
  char *released = blocks[order.front()];
  // Only the child ends here. The parent's registry is untouched, so it can still release the last
  // block and finish with a result of 0.
  EXPECT_EXIT(sysenv_free(env, __FILE__, __LINE__, released), testing::ExitedWithCode(255),
              "fatal: Message\\(\\): Invalid block to deallocate");
  SYSENV_FREE(env, last);
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST(Memman, LogFileRecordsAllocationsAndLeaks)
{
  std::string path = temp_path("leak.env.txt");
  sysenvt *env = debug_env();
  sysenv_openmemlog(env, path.c_str(), "ZOLMA memory debugging.");
  // File names and line numbers are given by hand instead of by the macros, so the text to look
  // for in the log is known.
  void *kept = deliberateleak(sysenv_alloc(env, "keep.c", 11, 10, 1));
  void *freed = sysenv_alloc(env, "gone.c", 22, 10, 1);
  void *leaked = deliberateleak(sysenv_alloc(env, "leak.c", 33, 10, 1));
  sysenv_free(env, "gone.c", 23, freed);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(leaked, nullptr);
  // Destroying the environment reports the two blocks left and closes the log, so the file is read
  // only afterwards.
  EXPECT_EQ(sysenv_destroy(&env), 8);

  std::string log = read_file(path);
  // Searching backwards from position 0 can match at the very start only, which makes this a
  // prefix test.
  EXPECT_EQ(log.rfind("Header: ZOLMA memory debugging.\n\nFile opened: ", 0), 0u) << log;
  EXPECT_NE(log.find("in file 'gone.c(22)'.\n"), std::string::npos);
  EXPECT_NE(log.find("in file 'gone.c(23)'\n"), std::string::npos);
  // Allocations are numbered from 0 and the environment's own two records take 0 and 1, so the
  // first block of the caller is #2.
  EXPECT_NE(log.find("Alloc      #2 "), std::string::npos);
  size_t left = log.find("**** ALLOCATED  BLOCKS LEFT\n");
  ASSERT_NE(left, std::string::npos);
  // Starting at the heading skips the earlier allocation lines, so a match must come from the leak
  // list.
  size_t first = log.find("is allocated (leaking). Allocated at keep.c(11).\n", left);
  size_t second = log.find("is allocated (leaking). Allocated at leak.c(33).\n", left);
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(log.find("Done checking leaks\n\nFile closed: "), std::string::npos);
  std::remove(path.c_str());
}

TEST(Memman, AllocationLimitFailsCleanlyWithoutALogLine)
{
  // The environment's record and its fatal-handler record are the first two
  // allocations, so a limit of 5 leaves three for the caller.
  std::string path = temp_path("limit.env.txt");
  sysenvt *env = debug_env(5);
  ASSERT_NE(env, nullptr);
  sysenv_openmemlog(env, path.c_str(), "limit");
  void *blocks[3];
  for (void *&b : blocks) {
    b = sysenv_alloc(env, __FILE__, __LINE__, 8, 1);
    ASSERT_NE(b, nullptr);
  }
  SYSENV_FREE(env, blocks[0]);  // frees do not lower the count
  // Two records of the environment and three blocks make 5, so this sixth request is refused
  // although one block was released.
  EXPECT_EQ(sysenv_alloc(env, __FILE__, __LINE__, 8, 1), nullptr);
  EXPECT_EQ(SYSENV_STRDUP(env, "x"), nullptr);
  SYSENV_FREE(env, blocks[1]);
  SYSENV_FREE(env, blocks[2]);
  EXPECT_EQ(sysenv_destroy(&env), 0);
  EXPECT_EQ(read_file(path).find("Out of space"), std::string::npos);
  std::remove(path.c_str());

  EXPECT_EQ(debug_env(1), nullptr);  // the fatal-handler record cannot be had
}

TEST(Memman, PlainModeKeepsNoRecords)
{
  sysenvt *env = sysenv_create(1, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(env, nullptr);  // the limit belongs to the debug mode only
  EXPECT_FALSE(sysenv_memstatson(env));
  void *leaked = deliberateleak(SYSENV_ALLOC(env, 4, double));
  EXPECT_NE(leaked, nullptr);
  // The block left above does not show in the result because this mode has nothing to count it by.
  EXPECT_EQ(sysenv_destroy(&env), 0);
}

TEST_F(MemmanFatal, CorruptedEndGuardIsCaughtAtRelease)
{
  // Ten bytes were asked for, so p[10] is position 0 of the guard, where 32 is expected and 'x' is
  // 120.
  EXPECT_EXIT(
      {
        sysenvt *env = debug_env();
        sysenv_putfatalfunc(env, nullptr, report_fatal);
        auto *p = static_cast<char *>(sysenv_alloc(env, __FILE__, __LINE__, 10, 1));
        p[10] = 'x';
        sysenv_free(env, __FILE__, __LINE__, p);
      },
      testing::ExitedWithCode(255),
      "fatal: Message\\(\\): \\*\\*\\* Block end guard violation\\. #2 at 0x[0-9a-f]+\\. pos: 0 "
      "expected: 32 got 120");
  // The guard byte at position k is 32 + k, so p[12] is position 2 and should hold 34. Here the
  // explicit check finds the damage while the block is still allocated.
  EXPECT_EXIT(
      {
        sysenvt *env = debug_env();
        sysenv_putfatalfunc(env, nullptr, report_fatal);
        auto *p = static_cast<char *>(sysenv_alloc(env, __FILE__, __LINE__, 10, 1));
        p[12] = 0;
        sysenv_checkmemory(env, __FILE__, __LINE__, 0);
      },
      testing::ExitedWithCode(255), "Block end guard violation\\. .* pos: 2 expected: 34 got 0");
}

TEST_F(MemmanFatal, ForeignAndRepeatedReleasesAreFatal)
{
  EXPECT_EXIT(
      {
        sysenvt *env = debug_env();
        sysenv_putfatalfunc(env, nullptr, report_fatal);
        void *p = sysenv_alloc(env, __FILE__, __LINE__, 10, 1);
        sysenv_free(env, __FILE__, __LINE__, p);
        sysenv_free(env, __FILE__, __LINE__, p);
      },
      testing::ExitedWithCode(255), "fatal: Message\\(\\): Invalid block to deallocate");
  // A block obtained with an alignment of 64 may not go through the plain reallocation, even in
  // the environment that owns it.
  EXPECT_EXIT(
      {
        sysenvt *env = debug_env();
        sysenv_putfatalfunc(env, nullptr, report_fatal);
        void *p = sysenv_allocalign(env, __FILE__, __LINE__, 10, 64);
        sysenv_realloc(env, __FILE__, __LINE__, p, 100);
      },
      testing::ExitedWithCode(255), "1334: Reallocate alignment: 64");
}

TEST_F(MemmanFatal, FatalPathWritesTheLogBeforeEnding)
{
  std::string path = temp_path("fatal.env.txt");
  // No handler is installed, so the message is looked for in the log, and the empty pattern
  // accepts whatever stderr holds.
  EXPECT_EXIT(
      {
        sysenvt *env = debug_env();
        sysenv_openmemlog(env, path.c_str(), "fatal");
        auto *p = static_cast<char *>(sysenv_alloc(env, "mine.c", 5, 4, 1));
        p[4] = 0;
        sysenv_free(env, "mine.c", 6, p);
      },
      testing::ExitedWithCode(255), "");
  // The child wrote this file and has ended by now; the closing line checked below shows that the
  // log was finished before the exit.
  std::string log = read_file(path);
  EXPECT_NE(log.find("Fatal error in file 'mine.c(6)'\nMessage(): *** Block end guard violation."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\nFile closed: "), std::string::npos);
  std::remove(path.c_str());
}
