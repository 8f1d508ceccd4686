// Output channels of tasks and environments: what reaches linked functions
// and files, and when, also with an environment's channels used from several
// threads at once.
#include "task_fixture.h"

#include "zolma/messages/zolmastrm.h"
#include "zolma/zolmasys.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The names are fixed, so two tests that pass the same name share one file; each test here uses
// its own.
std::string tmpfile(const char *name)
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison. The tests read while the channel still holds the file open, so they also require an
// echoed line to reach the file before the echo returns.
std::string readfile(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Channels : public TaskTest {};

TEST_F(Channels, LogChannelSeesEverything)
{
  Sink log, wrn;
  link(ZLM_STREAM_LOG, log);
  EXPECT_EQ(ZLM_echotask(task, ZLM_STREAM_WRN, "warn %d\n", 1), 0);
  EXPECT_EQ(ZLM_echotask(task, ZLM_STREAM_MSG, "msg\n"), 0);
  // Nothing is linked to the warning or message channel itself yet, so both texts arrive through
  // the log channel alone.
  EXPECT_EQ(log.all(), "warn 1\nmsg\n");
  // A channel's own function and the log function both get the text.
  link(ZLM_STREAM_WRN, wrn);
  EXPECT_EQ(ZLM_echotask(task, ZLM_STREAM_WRN, "again\n"), 0);
  EXPECT_EQ(wrn.all(), "again\n");
  EXPECT_EQ(log.all(), "warn 1\nmsg\nagain\n");
}

TEST_F(Channels, UnfinishedLineWaitsForItsEndFlushRelinkOrDeletion)
{
  Sink first, second;
  link(ZLM_STREAM_MSG, first);
  // Without a newline the text stays in the channel's buffer, and the echo calls no function.
  ZLM_echotask(task, ZLM_STREAM_MSG, "abc");
  EXPECT_TRUE(first.pieces.empty());
  // The newline completes the buffered line: "abc" and "def\n" go out together, while "ghi" starts
  // the next line and waits.
  ZLM_echotask(task, ZLM_STREAM_MSG, "def\nghi");
  EXPECT_EQ(first.all(), "abcdef\n");
  EXPECT_EQ(zolmastrm_flush(task, ZLM_STREAM_MSG), 0);
  EXPECT_EQ(first.all(), "abcdef\nghi");

  // Linking a second function passes what is buffered to the first.
  ZLM_echotask(task, ZLM_STREAM_MSG, "jkl");
  link(ZLM_STREAM_MSG, second);
  EXPECT_EQ(first.all(), "abcdef\nghijkl");
  ZLM_echotask(task, ZLM_STREAM_MSG, "mno");
  EXPECT_TRUE(second.pieces.empty());
  // Deleting the task passes on what is still buffered, so the linked sink must still be alive at
  // this point.
  ASSERT_EQ(ZLM_deletetask(&task), 0);
  EXPECT_EQ(second.all(), "mno");
}

TEST_F(Channels, LongLineArrivesInTerminatedPieces)
{
  Sink sink;
  link(ZLM_STREAM_MSG, sink);
  const std::string line = std::string(10000, 'x') + "\n";
  // The text goes straight to the channel because an echo would cut it, as the next test shows.
  EXPECT_TRUE(zolmastrm_write(task->streams, ZLM_STREAM_MSG, line.c_str()));
  std::string joined;
  for (const std::string &piece : sink.pieces) {
    EXPECT_LE(piece.size(), 4095u);
    joined += piece;
  }
  EXPECT_EQ(joined, line);
  // 10001 characters in pieces of at most 4095 need at least three, since two carry only 8190.
  EXPECT_GE(sink.pieces.size(), 3u);
}

TEST_F(Channels, EchoIsCutAndNeedsAReaderAndLogReady)
{
  Sink sink;
  EXPECT_FALSE(zolmastrm_haswriter(task->streams, ZLM_STREAM_MSG));
  link(ZLM_STREAM_MSG, sink);
  EXPECT_TRUE(zolmastrm_haswriter(task->streams, ZLM_STREAM_MSG));
  const std::string big(5000, 'y');
  // The long text is an argument, not the format, so the cut applies to the formatted result. It
  // has no newline, hence the flush before the sink is compared.
  EXPECT_EQ(ZLM_echotask(task, ZLM_STREAM_MSG, "%s", big.c_str()), 0);
  zolmastrm_flush(task, ZLM_STREAM_MSG);
  EXPECT_EQ(sink.all(), std::string(4195, 'y'));

  sink.pieces.clear();
  zolmasys_clearlogready(task);
  // The echo still returns 0 while its text is dropped. The text ends in a newline, so an empty
  // sink cannot be explained by buffering.
  EXPECT_EQ(ZLM_echotask(task, ZLM_STREAM_MSG, "hidden\n"), 0);
  zolmasys_setlogready(task);
  // Checked after log readiness is restored, which shows that the text was discarded and not
  // merely held back.
  EXPECT_TRUE(sink.pieces.empty());
}

TEST_F(Channels, StreamTypesOutsideTheRangeAreIgnored)
{
  const std::string path = tmpfile("ignored.txt");
  Sink sink;
  // Valid channels are 0 to 3, so 4 is the first value past the end and -1 the last one before the
  // start.
  for (ZLMint32t type : {4, -1, 100}) {
    EXPECT_EQ(ZLM_linkfunctotaskstream(task, type, &sink, Sink::receive), 0);
    EXPECT_EQ(ZLM_linkfiletotaskstream(task, type, path.c_str(), 0), 0);
    EXPECT_EQ(ZLM_echotask(task, type, "x\n"), 0);
    EXPECT_EQ(ZLM_unlinkfuncfromtaskstream(task, type), 0);
    EXPECT_EQ(ZLM_linkfunctoenvstream(env, type, &sink, Sink::receive), 0);
    EXPECT_EQ(ZLM_echoenv(env, type, "x\n"), 0);
  }
  EXPECT_TRUE(sink.pieces.empty());
  EXPECT_FALSE(zolmastrm_haswriter(task->streams, 4));
}

TEST_F(Channels, FilesTruncateOrAppendAndUnlinkingKeepsTheFunction)
{
  const std::string path = tmpfile("channel.txt");
  {
    // The inner scope closes the stream, so "old" is in the file before the channel opens it for
    // appending.
    std::ofstream out(path);
    out << "old\n";
  }
  Sink sink;
  link(ZLM_STREAM_ERR, sink);
  ASSERT_EQ(ZLM_linkfiletotaskstream(task, ZLM_STREAM_ERR, path.c_str(), 1), 0);
  ZLM_echotask(task, ZLM_STREAM_ERR, "one\n");
  EXPECT_EQ(readfile(path), "old\none\n");

  // Linking again replaces the channel's file, and a last argument of 0 truncates it, so both
  // earlier lines disappear.
  ASSERT_EQ(ZLM_linkfiletotaskstream(task, ZLM_STREAM_ERR, path.c_str(), 0), 0);
  ZLM_echotask(task, ZLM_STREAM_ERR, "two\n");
  EXPECT_EQ(readfile(path), "two\n");

  // A null path unlinks the file only; the function stays and also receives "three".
  ASSERT_EQ(ZLM_linkfiletotaskstream(task, ZLM_STREAM_ERR, nullptr, 0), 0);
  ZLM_echotask(task, ZLM_STREAM_ERR, "three\n");
  EXPECT_EQ(readfile(path), "two\n");
  EXPECT_EQ(sink.all(), "one\ntwo\nthree\n");
}

TEST_F(Channels, FileThatCannotBeOpenedIsReportedAndTheOldOneStays)
{
  const std::string path = tmpfile("kept.txt");
  ASSERT_EQ(ZLM_linkfiletotaskstream(task, ZLM_STREAM_LOG, path.c_str(), 0), 0);
  EXPECT_EQ(ZLM_linkfiletotaskstream(task, ZLM_STREAM_LOG, "/nonexistent/dir/x.txt", 0),
            ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(lastresponse(task).message, "Unknown error.\n");
  ZLM_echotask(task, ZLM_STREAM_LOG, "still\n");
  // The failed link reports its error on the log channel, whose earlier file is still linked, so
  // the report precedes "still".
  EXPECT_EQ(readfile(path), "ZOLMA error 1050 (ZLM_RES_ERR_UNKNOWN): Unknown error.\nstill\n");
  EXPECT_EQ(ZLM_linkfiletoenvstream(env, ZLM_STREAM_LOG, "/nonexistent/dir/x.txt", 0),
            ZLM_RES_ERR_UNKNOWN);
}

// A file whose writes fail (a full device) makes the echo report 1050; the
// channel then passes nothing more on, silently, while the others go on.
TEST_F(Channels, FailedFileWriteIsReported)
{
  Sink msg, err;
  link(ZLM_STREAM_MSG, msg);
  link(ZLM_STREAM_ERR, err);
  // On Linux this device opens normally and fails on writing, so the link succeeds and the error
  // first appears in the echo.
  ASSERT_EQ(ZLM_linkfiletotaskstream(task, ZLM_STREAM_MSG, "/dev/full", 0), 0);
  EXPECT_EQ(ZLM_echotask(task, ZLM_STREAM_MSG, "lost\n"), ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(err.all(), "ZOLMA error 1050 (ZLM_RES_ERR_UNKNOWN): Unknown error.\n");
  EXPECT_EQ(ZLM_echotask(task, ZLM_STREAM_MSG, "more\n"), 0);
  // The function received the line whose file write failed, but not the one echoed afterwards.
  EXPECT_EQ(msg.all(), "lost\n");
  EXPECT_EQ(ZLM_echotask(task, ZLM_STREAM_ERR, "fine\n"), 0);
  // Only the last piece is compared because the sink already holds the error report.
  EXPECT_EQ(err.pieces.back(), "fine\n");
}

TEST_F(Channels, OutOfMemoryWhileLinkingIsReported)
{
  Sink sink;
  failallocations(task->sys, true);
  EXPECT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_MSG, &sink, Sink::receive),
            ZLM_RES_ERR_SPACE);
  failallocations(task->sys, false);
  // A failed link must leave no writer behind.
  EXPECT_FALSE(zolmastrm_haswriter(task->streams, ZLM_STREAM_MSG));
  failallocations(env->sys, true);
  EXPECT_EQ(ZLM_linkfunctoenvstream(env, ZLM_STREAM_MSG, &sink, Sink::receive), ZLM_RES_ERR_SPACE);
  failallocations(env->sys, false);
}

TEST_F(Channels, EnvironmentChannels)
{
  const std::string path = tmpfile("env_channel.txt");
  Sink msg, log;
  ASSERT_EQ(ZLM_linkfunctoenvstream(env, ZLM_STREAM_MSG, &msg, Sink::receive), 0);
  ASSERT_EQ(ZLM_linkfunctoenvstream(env, ZLM_STREAM_LOG, &log, Sink::receive), 0);
  ASSERT_EQ(ZLM_linkfiletoenvstream(env, ZLM_STREAM_LOG, path.c_str(), 0), 0);
  EXPECT_EQ(ZLM_echoenv(env, ZLM_STREAM_MSG, "%s %d\n", "hello", 7), 0);
  EXPECT_EQ(msg.all(), "hello 7\n");
  EXPECT_EQ(log.all(), "hello 7\n");
  EXPECT_EQ(readfile(path), "hello 7\n");
  ASSERT_EQ(ZLM_unlinkfuncfromenvstream(env, ZLM_STREAM_MSG), 0);
  // The log channel loses its file but keeps its function, so "bye" reaches only that function.
  ASSERT_EQ(ZLM_linkfiletoenvstream(env, ZLM_STREAM_LOG, nullptr, 0), 0);
  EXPECT_EQ(ZLM_echoenv(env, ZLM_STREAM_MSG, "bye\n"), 0);
  EXPECT_EQ(msg.all(), "hello 7\n");
  EXPECT_EQ(log.all(), "hello 7\nbye\n");
  EXPECT_EQ(readfile(path), "hello 7\n");
  EXPECT_EQ(zolmastrm_flushenv(env, ZLM_STREAM_MSG), 0);
}

// Lines of the log channel's function, each checked to be one whole echo.
struct LineCount {
  // Atomic, so that the counts stay exact if echoing threads run the function at the same time.
  std::atomic<int64_t> lines{0}, broken{0};
  static void receive(void *handle, const char *text)
  {
    auto *count = static_cast<LineCount *>(handle);
    for (const char *at = text; *at;) {
      const char *end = std::strchr(at, '\n');
      int writer = -1, k = -1, used = 0;
      // The %n conversion is not counted in the result, so a full match gives 2. For "writer 1
      // echo 25" used becomes 16, which must be the position of the newline; mixed or trailing
      // text fails one of the tests.
      if (!end || std::sscanf(at, "writer %d echo %d%n", &writer, &k, &used) != 2 ||
          at + used != end)
        ++count->broken;
      // Broken lines are counted here too, so this is the total.
      ++count->lines;
      at = end ? end + 1 : at + std::strlen(at);
    }
  }
};

void ignore(void *, const char *) {}

// Threads echo to the four channels of one environment while another links
// and unlinks functions and a file on channels 1 to 3: every line reaches
// the log channel's function whole and once.
TEST_F(Channels, EnvironmentChannelsServeSeveralThreadsAtOnce)
{
  constexpr int kWriters = 4, kEchoes = 2000;
  const std::string path = tmpfile("env_channel_threads.txt");
  LineCount log;
  ASSERT_EQ(ZLM_linkfunctoenvstream(env, ZLM_STREAM_LOG, &log, LineCount::receive), 0);
  std::atomic<bool> done{false};
  std::thread linker([&] {
    for (int k = 0; !done.load(); ++k) {
      // For k = 0, 1, 2 this links channels 1, 2, 3 and unlinks the functions of 2, 3, 1. Channel
      // 0 is left alone, so the log function stays linked throughout.
      const int c = 1 + k % 3;
      EXPECT_EQ(ZLM_linkfunctoenvstream(env, c, nullptr, ignore), 0);
      EXPECT_EQ(ZLM_linkfiletoenvstream(env, c, k % 2 ? path.c_str() : nullptr, 0), 0);
      EXPECT_EQ(ZLM_unlinkfuncfromenvstream(env, 1 + (k + 1) % 3), 0);
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      // The writer's number is captured by value because the outer loop changes it while the
      // threads run.
      for (int k = 0; k < kEchoes; ++k)
        EXPECT_EQ(ZLM_echoenv(env, k % 4, "writer %d echo %d\n", w, k), 0);
    });
  for (std::thread &t : writers) t.join();
  // Set only after the writers have finished, so that linking goes on during all of their echoes.
  done = true;
  linker.join();
  // An echo on any of the four channels also gives one log line, so 4 times 2000 echoes make 8000;
  // a lost or repeated line changes the total.
  EXPECT_EQ(log.lines.load(), kWriters * kEchoes);
  EXPECT_EQ(log.broken.load(), 0);
  // The linker may stop after any round, so all three channels are cleared whatever it left
  // linked.
  for (int c = 1; c < 4; ++c) {
    ASSERT_EQ(ZLM_unlinkfuncfromenvstream(env, c), 0);
    ASSERT_EQ(ZLM_linkfiletoenvstream(env, c, nullptr, 0), 0);
  }
}

}  // namespace
