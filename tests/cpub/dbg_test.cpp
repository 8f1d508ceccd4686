#include "cpub/dbg.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

void append(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

TEST(DbgDump, ArraysPrintAsNameColonValuesNewline)
{
  static const int32_t ints[] = {1, -2, 30};
  static const int64_t longs[] = {int64_t{1} << 40, -7};
  static const double doubles[] = {1.5, -2.0};
  struct Case {
    std::string expected;
    void (*write)(std::string &);
  } cases[] = {
      {"x: 1 -2 30\n", [](std::string &s) { dbg_writeintarray(append, &s, "x", 3, ints); }},
      {"\n", [](std::string &s) { dbg_writeintarray(append, &s, nullptr, 0, ints); }},
      {" 1\n", [](std::string &s) { dbg_writeintarray(append, &s, nullptr, 1, ints); }},
      {"big: 1099511627776 -7\n",
       [](std::string &s) { dbg_writeint64array(append, &s, "big", 2, longs); }},
      {"v: 1.500000 -2.000000\n",
       [](std::string &s) { dbg_writedoublearray(append, &s, "v", 2, doubles); }},
      {":\n", [](std::string &s) { dbg_writedoublearray(append, &s, nullptr, 0, doubles); }},
      {"w:[1.50e+00][-2.00e+00]\n",
       [](std::string &s) { dbg_writedoublearrayfmt(append, &s, "[%.2e]", "w", 2, doubles); }},
  };
  for (const Case &c : cases) {
    std::string out;
    c.write(out);
    EXPECT_EQ(out, c.expected);
  }
}

// Puts a terminal (the slave side of a pseudo-terminal) or /dev/null on
// standard input for the length of a test, and restores it afterwards.
class StdinSwap {
 public:
  explicit StdinSwap(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StdinSwap()
  {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// A pseudo-terminal, in line mode or in raw mode; raw mode lets keys typed
// before the pager reads (Ctrl-C included) arrive as plain bytes. An alarm
// ends a test that would otherwise wait for a key forever.
struct Pty {
  int master = -1, slave = -1;
  explicit Pty(bool raw)
  {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    if (raw) {
      termios mode;
      tcgetattr(slave, &mode);
      cfmakeraw(&mode);
      tcsetattr(slave, TCSANOW, &mode);
    }
    alarm(30);
  }
  ~Pty()
  {
    alarm(0);
    close(master);
    close(slave);
  }
  void type(char key) { EXPECT_EQ(write(master, &key, 1), 1); }
};

TEST(DbgPager, DoesNothingWhenStandardInputIsNoTerminal)
{
  int devnull = open("/dev/null", O_RDONLY);
  ASSERT_GE(devnull, 0);
  StdinSwap swap(devnull);
  testing::internal::CaptureStdout();
  dbg_more("f.c", 7);
  EXPECT_EQ(dbg_morekey("f.c", 7), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  close(devnull);
}

TEST(DbgPager, ReturnsTheKeyTypedOnTheTerminal)
{
  Pty pty(false);
  StdinSwap swap(pty.slave);
  termios before;
  ASSERT_EQ(tcgetattr(STDIN_FILENO, &before), 0);
  ASSERT_NE(before.c_lflag & ECHO, 0u);

  pty.type('x');
  testing::internal::CaptureStdout();
  EXPECT_EQ(dbg_morekey("f.c", 7), 'x');
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "--- MORE --- f.c:7\n");

  pty.type('l');
  testing::internal::CaptureStdout();
  EXPECT_EQ(dbg_morekey("g.c", 9), 'l');
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "--- MORE --- g.c:9\n--- MORE --- g.c:9\n");

  pty.type(' ');
  testing::internal::CaptureStdout();
  dbg_more("h.c", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "--- MORE --- h.c:1\n");

  // The terminal's settings (echo, line mode, signal keys) are restored.
  termios after;
  ASSERT_EQ(tcgetattr(STDIN_FILENO, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(DbgPager, QuitKeysEndTheProcessWithStatusOne)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (char key : {'q', 'Q', '\x03'}) {
    EXPECT_EXIT(
        {
          Pty pty(true);
          StdinSwap swap(pty.slave);
          pty.type(key);
          dbg_more("f.c", 7);
        },
        testing::ExitedWithCode(1), "")
        << static_cast<int>(key);
  }
}

}  // namespace
