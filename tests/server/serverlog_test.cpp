// The server log: line layout with and without the source position, and
// which printers write at which level.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <string>
#include <unistd.h>

#include "serverlog/serverlog.h"

namespace {

// Captures the logger's output in a pipe for one test.
class LogCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Non-blocking, so that the read in take() fails once the pipe is empty instead of waiting for
    // more output.
    ASSERT_EQ(pipe2(fds_, O_NONBLOCK), 0);
    serverlog::SetOutput(fds_[1]);
  }
  void TearDown() override {
    // Output and level belong to the whole process. The logger has to leave the pipe before the
    // pipe is closed, or later tests would log to a dead descriptor.
    serverlog::SetOutput(2);
    serverlog::SetLogLevel(serverlog::LogLevelWarning);
    close(fds_[0]);
    close(fds_[1]);
  }
  // Drains the pipe, so each call returns just the lines logged since the one before.
  std::string take() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  int fds_[2];
};

TEST_F(LogCapture, LineLayoutByLevel) {
  const std::string stamp = R"(\[QUORVANE\]\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )";
  serverlog::SetLogLevel(serverlog::LogLevelInfo);
  SRVLOG_PRINTF("Listen to HTTP at %s\n", "127.0.0.1:80");
  // This format has no newline while the one above does, yet both lines end in exactly one.
  SRVLOG_INFOF("Request: %s %s", "GET", "/api/v1/version");
  EXPECT_TRUE(std::regex_match(take(), std::regex(stamp + "Listen to HTTP at 127.0.0.1:80\n" + stamp +
                                                  "Request: GET /api/v1/version\n")));
  serverlog::SetLogLevel(serverlog::LogLevelDebug);
  SRVLOG_DEBUGF("Task %d: Stop task", 3);
  EXPECT_TRUE(std::regex_match(take(), std::regex(stamp + R"(serverlog_test\.cpp:\d+: Task 3: Stop task\n)")));
}

TEST_F(LogCapture, PrintersByLevel) {
  struct Case {
    int level;
    bool warning, info, debug;
  };
  // Each level adds one printer to those of the level below, and errors are printed at every
  // level. Values outside 1 to 3 act like the nearest end of the scale.
  const Case cases[] = {
      {-2, false, false, false}, {0, false, false, false}, {1, true, false, false},
      {2, true, true, false},    {3, true, true, true},    {4, true, true, true},
  };
  for (const Case &c : cases) {
    serverlog::SetLogLevel(c.level);
    SRVLOG_WARNINGF("w");
    SRVLOG_INFOF("i");
    SRVLOG_DEBUGF("d");
    SRVLOG_ERRORF("e");
    std::string out = take();
    // The blank and the newline tie the letter to a whole message, so a "w" or "d" elsewhere in
    // the line cannot match.
    EXPECT_EQ(out.find(" w\n") != std::string::npos, c.warning) << c.level;
    EXPECT_EQ(out.find(" i\n") != std::string::npos, c.info) << c.level;
    EXPECT_EQ(out.find(" d\n") != std::string::npos, c.debug) << c.level;
    EXPECT_NE(out.find(" e\n"), std::string::npos) << c.level;
  }
}

TEST(ServerLog, OperandJoining) {
  EXPECT_EQ(serverlog::sprintln("a", 1, "b"), "a 1 b");
  // A blank is left out only between two strings: "a" and "b" join, while b and 1, 1 and 2, and 2
  // and c are kept apart.
  EXPECT_EQ(serverlog::sprint("a", "b", 1, 2, "c"), "ab 1 2 c");
}

TEST(ServerLogDeath, FatalEndsWithStatusOne) {
  // The statement runs in a child process, and its standard error is matched against the text.
  EXPECT_EXIT(SRVLOG_FATALF("Invalid TLS verson specified: %s", "1.4"), ::testing::ExitedWithCode(1),
              "Invalid TLS verson specified: 1.4");
}

}  // namespace
