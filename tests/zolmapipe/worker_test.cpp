// The worker program driven through its standard input and output, as the
// HTTP server drives it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "zolmapipe/msgstream.h"

extern char **environ;

namespace zolmapipe {
namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Message {
  std::string title;
  std::map<std::string, std::string> headers;
  std::string body;
};

// One worker process with pipes on its standard input, output and error.
class Worker {
 public:
  explicit Worker(std::vector<std::string> args) {
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[1], out[0], err[0]}) posix_spawn_file_actions_addclose(&actions, fd);
    args.insert(args.begin(), ZOLMAPIPE_PROGRAM);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = fdopen(in[1], "wb");
    output_ = out[0];
    error_ = err[0];
    writer_ = std::make_unique<MsgWrite>(input_);
    reader_ = std::make_unique<MsgRead>(output_);
  }
  ~Worker() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait();
    }
    if (input_) std::fclose(input_);
    ::close(output_);
    ::close(error_);
  }

  // The five raw bytes of the greeting.
  std::string greeting() {
    char text[5];
    std::size_t got = 0;
    for (ssize_t n; got < 5 && (n = ::read(output_, text + got, 5 - got)) > 0;) got += n;
    return std::string(text, got);
  }

  void send(const std::string &title, const std::vector<std::string> &headers,
            const std::string &body = "") {
    writer_->begin(title.c_str());
    for (const std::string &h : headers) writer_->write((h + "\n").c_str());
    writer_->write("\n");
    if (!body.empty()) writer_->write(body.data(), body.size());
    writer_->end();
  }

  Message receive() {
    Message m;
    if (!reader_->next_title(m.title)) return m;
    char line[4096];
    for (std::size_t n; (n = reader_->read_line(line, sizeof line)) >= 2;) {
      std::string text(line, n - 1);
      const std::size_t colon = text.find(':');
      m.headers[text.substr(0, colon)] = colon == std::string::npos ? "" : text.substr(colon + 1);
    }
    char chunk[4096];
    for (std::size_t n; (n = reader_->read(chunk, sizeof chunk)) > 0;) m.body.append(chunk, n);
    return m;
  }

  void close_input() {
    std::fclose(input_);
    input_ = nullptr;
  }

  // Waits for the process; returns its exit status (-1 after a signal).
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string error_output() {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(error_, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    return text;
  }

 private:
  pid_t pid_ = -1;
  std::FILE *input_ = nullptr;
  int output_ = -1, error_ = -1;
  std::unique_ptr<MsgWrite> writer_;
  std::unique_ptr<MsgRead> reader_;
};

const std::string kLpType = "content-type:application/x-zolma-mps";

std::string lp1() { return read_file(std::string(ZOLMA_DATA_DIR) + "/lp1.mps"); }

TEST(WorkerCommandLine, RefusedAndAcceptedOptions) {
  const struct {
    std::vector<std::string> args;
    bool serves;  // else: status 1, nothing printed
  } cases[] = {
      {{"--bogus"}, false},
      {{"--limit-mem", "12a"}, false},
      {{"--limit-mem", "-1"}, false},
      {{"--limit-time"}, false},
      {{"-s"}, false},
      {{"--limit-filesize", "1x"}, false},
      {{"--limit-mem", ""}, true},
      {{"--limit-items", "99999999999999999999"}, true},
      {{"-s", "3"}, true},
      {{"--err-file"}, true},
      {{"--fake-solution", "--limit-ticks", "5"}, true},
      {{"--sub-command"}, true},
  };
  for (const auto &c : cases) {
    Worker w(c.args);
    w.close_input();
    const std::string greeting = w.greeting();
    if (c.serves) {
      EXPECT_EQ(greeting, "ready") << c.args[0];
      EXPECT_EQ(w.wait(), 2) << c.args[0];  // the input ended at once
      EXPECT_NE(w.error_output().find("PipeEnd: "), std::string::npos);
    } else {
      EXPECT_EQ(greeting, "") << c.args[0];
      EXPECT_EQ(w.wait(), 1) << c.args[0];
      EXPECT_EQ(w.error_output(), "");
    }
  }
}

TEST(WorkerCommandLine, VersionAndSubCommand) {
  Worker version({"--version", "--bogus"});
  EXPECT_EQ(version.greeting(), "12.0.");
  EXPECT_EQ(version.wait(), 0);

  const std::string marker = std::string(ZOLMA_TEST_TMP_DIR) + "/sub command ran";
  std::remove(marker.c_str());
  Worker sub({"--sub-command", "/bin/sh", "-c", "echo yes > \"$0\"", marker});
  EXPECT_EQ(sub.wait(), 0);
  for (int i = 0; i < 100 && read_file(marker).empty(); ++i) usleep(20000);
  EXPECT_EQ(read_file(marker), "yes\n");
}

TEST(WorkerSession, LoadRunAndEnd) {
  Worker w({});
  ASSERT_EQ(w.greeting(), "ready");
  w.send("data", {"content-type:application/x-zolma-lp+zstd", kLpType}, lp1());
  Message answer = w.receive();
  EXPECT_EQ(answer.title, "ok");
  EXPECT_TRUE(answer.headers.empty());

  w.send("stop", {});  // before any start: no effect on the next run
  w.send("start", {"stream:LOG", "stream:ERR", "callback:VALUES", "thread-limit:2"});
  // Three item maps come first, then the run's messages and its result.
  for (const char *which : {"FLOAT", "INT", "LONG"}) {
    Message map = w.receive();
    EXPECT_EQ(map.title, "cbmap");
    EXPECT_EQ(map.headers["which"], which);
  }
  Message result;
  do {
    result = w.receive();
    if (result.title == "cb-info") {
      EXPECT_EQ(result.body.size(), 1848u);
    }
  } while (result.title == "log" || result.title == "err" || result.title == "cb-info");
  if (result.title == "ok") {
    EXPECT_EQ(result.headers["content-type"], "application/x-zolma-b+zstd");
    EXPECT_EQ(result.headers["trm"].rfind("ZLM_RES_", 0), 0u);
  } else {
    ASSERT_EQ(result.title, "fail");
    EXPECT_EQ(result.headers["res"].rfind("ZLM_RES_ERR_", 0), 0u);
    EXPECT_FALSE(result.body.empty());
  }
  // A second run is accepted after the first one ended either way.
  w.send("start", {});
  Message second;
  do second = w.receive();
  while (second.title != "ok" && second.title != "fail" && !second.title.empty());
  EXPECT_EQ(second.title, result.title);

  w.send("end", {});
  EXPECT_EQ(w.wait(), 0);
}

TEST(WorkerSession, ContentTypes) {
  const struct {
    std::vector<std::string> headers;
    bool loads;
  } cases[] = {
      {{"content-type:application/x-zolma-mps"}, true},
      {{"content-type:application/x-zolma-mps+"}, true},
      {{"content-type:application/x-zolma-lp", "content-type:application/x-zolma-mps"}, true},
      {{"content-type: application/x-zolma-mps"}, false},
      {{"content-type:application/x-zolma-mps+br"}, false},
      {{"content-type:application/x-zolma-mps", "content-type:application/x-zolma-pdf"}, false},
      {{"content-type:text/x-zolma-mps"}, false},
      {{}, false},
  };
  for (const auto &c : cases) {
    Worker w({});
    ASSERT_EQ(w.greeting(), "ready");
    w.send("data", c.headers, lp1());
    Message answer = w.receive();
    const std::string label = c.headers.empty() ? "none" : c.headers.back();
    if (c.loads) {
      EXPECT_EQ(answer.title, "ok") << label;
      w.send("end", {});
      EXPECT_EQ(w.wait(), 0) << label;
    } else {
      EXPECT_EQ(answer.title, "fail") << label;
      EXPECT_EQ(answer.headers["res"], "ZLM_RES_ERR_UNKNOWN") << label;
      EXPECT_EQ(answer.body, "Missing or unrecognized file format") << label;
      EXPECT_EQ(w.wait(), 2) << label;
      const std::string err = w.error_output();
      EXPECT_NE(err.find(": err = 1050\n"), std::string::npos) << err;
      EXPECT_NE(err.find("ZOLMA Rescode "), std::string::npos) << err;
    }
  }
}

TEST(WorkerSession, ProblemSizeLimits) {
  // lp1: 3 variables and 4 constraints (7 items), 9 nonzeros.
  {
    Worker w({"--limit-items", "7", "--limit-nonzeros", "100"});
    ASSERT_EQ(w.greeting(), "ready");
    w.send("data", {kLpType}, lp1());
    EXPECT_EQ(w.receive().title, "ok");
  }
  const struct {
    std::vector<std::string> args;
    const char *text;
  } refusals[] = {
      {{"--limit-items", "6", "--limit-nonzeros", "1"}, "Number of problem items exceeds limit"},
      {{"--limit-nonzeros", "1"}, "Number of nonzeros exceeds limit"},
  };
  for (const auto &c : refusals) {
    Worker w(c.args);
    ASSERT_EQ(w.greeting(), "ready");
    w.send("data", {kLpType}, lp1());
    Message answer = w.receive();
    EXPECT_EQ(answer.title, "fail");
    EXPECT_EQ(answer.headers["res"], "ZLM_RES_ERR_SERVER_PROBLEM_SIZE");
    EXPECT_EQ(answer.body, c.text);
    // The worker reads nothing more; the fixture kills it.
  }
}

// The tick limit of the command line holds for a run whose "start" names
// none; the primal simplex reports ticks to the progress callback.
TEST(WorkerSession, TickLimitOfTheCommandLine)
{
  const std::string task =
      "[vendor zolma]\n  [parameters]\n    [p ZLM_IPAR_OPTIMIZER] ZLM_OPTIMIZER_PRIMAL_SIMPLEX "
      "[/p]\n  [/parameters]\n[/vendor]\n"
      "[objective maximize]\n  3 x + 2 y + 4 z\n[/objective]\n"
      "[constraints]\n  [con] 2 x + y + 3 z <= 100 [/con]\n  [con] x + 3 y + 2 z <= 90 [/con]\n"
      "  [con] 30 <= x + y + z <= 40 [/con]\n  [con] 0 <= x - z [/con]\n[/constraints]\n"
      "[bounds]\n  [b] 5 <= x [/b]\n  [b] 0 <= y [/b]\n  [b] 0 <= z <= 20 [/b]\n[/bounds]\n";
  const struct {
    std::vector<std::string> args;
    const char *trm;
  } cases[] = {
      {{}, "ZLM_RES_OK"},
      {{"--limit-ticks", "1"}, "ZLM_RES_TRM_SERVER_MAX_TIME"},
  };
  for (const auto &c : cases) {
    Worker w(c.args);
    ASSERT_EQ(w.greeting(), "ready");
    w.send("data", {"content-type:application/x-zolma-opf"}, task);
    ASSERT_EQ(w.receive().title, "ok");
    w.send("start", {"callback:STATS"});
    Message result;
    do result = w.receive();
    while (result.title != "ok" && result.title != "fail" && !result.title.empty());
    ASSERT_EQ(result.title, "ok") << c.trm;
    EXPECT_EQ(result.headers["trm"], c.trm);
    w.send("end", {});
    EXPECT_EQ(w.wait(), 0) << c.trm;
  }
}

// A "stop" right behind its "start" (the server's solve timeout has
// fired at once) reaches the run: the result is the callback's
// termination, never a finished solve that looks like one within the
// limit. The stop was once lost when the solver thread, waking for the
// start, cleared the flag after the stop had set it.
TEST(WorkerSession, StopRightAfterStartEndsTheRun)
{
  // A transport LP of 300 sources and sinks (90000 columns, a solve of
  // some 0.2 s): it takes far longer than a message takes to arrive also on
  // a loaded machine, so the stop always comes while it runs. (A dense LP
  // of 150 rows, solved in 10 ms, once finished before a stop on a machine
  // under load.)
  constexpr int S = 300;
  std::string task = "minimize\n obj:";
  for (int i = 0; i < S; ++i)
    for (int j = 0; j < S; ++j)
      task += " + " + std::to_string(1 + (i * 7 + j * 13) % 97) + " x" + std::to_string(i) + "_" +
              std::to_string(j);
  task += "\nsubject to\n";
  for (int i = 0; i < S; ++i) {
    task += " s" + std::to_string(i) + ":";
    for (int j = 0; j < S; ++j) task += " + x" + std::to_string(i) + "_" + std::to_string(j);
    task += " <= " + std::to_string(20 + i % 7) + "\n";
  }
  for (int j = 0; j < S; ++j) {
    task += " d" + std::to_string(j) + ":";
    for (int i = 0; i < S; ++i) task += " + x" + std::to_string(i) + "_" + std::to_string(j);
    task += " >= " + std::to_string(15 + j % 5) + "\n";
  }
  task += "end\n";
  Worker w({});
  ASSERT_EQ(w.greeting(), "ready");
  w.send("data", {"content-type:application/x-zolma-lp"}, task);
  ASSERT_EQ(w.receive().title, "ok");
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    w.send("start", {"callback:STATS"});
    w.send("stop", {});
    Message result;
    do result = w.receive();
    while (result.title != "ok" && result.title != "fail" && !result.title.empty());
    ASSERT_EQ(result.title, "ok");
    EXPECT_EQ(result.headers["trm"], "ZLM_RES_TRM_USER_CALLBACK");
  }
  // Without a stop the same task is solved.
  w.send("start", {"callback:STATS"});
  Message result;
  do result = w.receive();
  while (result.title != "ok" && result.title != "fail" && !result.title.empty());
  EXPECT_EQ(result.headers["trm"], "ZLM_RES_OK");
  w.send("end", {});
  EXPECT_EQ(w.wait(), 0);
}

// An empty task file is told as empty in every format, not as the first
// byte that the format's reader misses.
TEST(WorkerSession, EmptyTaskFile) {
  for (const char *type : {"content-type:application/x-zolma-task", "content-type:application/x-zolma-lp",
                           "content-type:application/x-zolma-mps+zstd", "content-type:application/x-zolma-ptf"}) {
    Worker w({});
    ASSERT_EQ(w.greeting(), "ready");
    w.send("data", {type}, "");
    Message answer = w.receive();
    EXPECT_EQ(answer.title, "fail") << type;
    EXPECT_EQ(answer.headers["res"], "ZLM_RES_ERR_END_OF_FILE") << type;
    EXPECT_EQ(answer.body, "The task file is empty: no data was received.\n") << type;
    EXPECT_EQ(w.wait(), 2) << type;
  }
}

TEST(WorkerSession, RefusedMessagesAndBadData) {
  {
    Worker w({});
    ASSERT_EQ(w.greeting(), "ready");
    w.send("start", {});
    EXPECT_EQ(w.wait(), 2);
    EXPECT_NE(w.error_output().find("ProtocolError: "), std::string::npos);
  }
  {
    Worker w({});
    ASSERT_EQ(w.greeting(), "ready");
    w.send("data", {"content-type:application/x-zolma-lp"}, "minimize\nobj: x +\nst\n!!!\n");
    Message answer = w.receive();
    EXPECT_EQ(answer.title, "fail");
    EXPECT_EQ(answer.headers["res"].rfind("ZLM_RES_ERR_", 0), 0u);
    EXPECT_FALSE(answer.body.empty());
    EXPECT_EQ(w.wait(), 2);
    EXPECT_NE(w.error_output().find("ZOLMA Rescode "), std::string::npos);
  }
  {
    Worker w({});
    ASSERT_EQ(w.greeting(), "ready");
    w.send("data", {kLpType}, lp1());
    EXPECT_EQ(w.receive().title, "ok");
    w.send("frobnicate", {});
    EXPECT_EQ(w.wait(), 2);
    EXPECT_NE(w.error_output().find("ProtocolError: "), std::string::npos);
  }
}

}  // namespace
}  // namespace zolmapipe
