// A stand-in for the optimization worker in the server's tests. It speaks
// the worker protocol over its standard input and output: the greeting
// "ready", a "data" message answered "ok" (or "fail" for an unknown media
// type or a task above the item limit), and "start" runs that stream "log",
// "stats" and callback messages and end with "ok", a termination-code name
// and a binary payload. "stop" ends a run early, "update" is read and kept,
// "end" ends the process.
//
// The task file is a list of directives, one per line:
//   log N            N bytes of log text per run (default 100)
//   run-ms N         the run lasts N milliseconds (default 0), stoppable
//   ignore-stop      "stop" does not end the run
//   fail-run         the run ends with "fail"
//   die-in-run       the process exits in the middle of the run
//   solution-bytes N size of the payload (default 40000)
//   stats C M        "stats" figures (default 50 1234)
//   items N          the task's item count, checked against --limit-items
// Options: --version prints "12.0.2"; --greeting TEXT replaces "ready";
// the server's limit options are accepted (--limit-items is used).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/io.h"
#include "msgio/msgio.h"

namespace {

struct Task {
  long log_bytes = 100;
  long run_ms = 0;
  bool ignore_stop = false;
  bool fail_run = false;
  bool die_in_run = false;
  long solution_bytes = 40000;
  long cpu = 50;
  long mem = 1234;
  long items = 0;
};

struct RunFlags {
  bool log = false, msg = false, wrn = false, err = false;
  bool stats = false, simple = false, values = false, warning = false;
  std::string thread_limit;
};

base::FdWriter g_out(1);
msgio::BasicMessageStreamWriter g_w(&g_out);
std::mutex g_write_mux;
std::atomic<bool> g_stop{false};

void send(const std::string &title, const std::vector<std::pair<std::string, std::string>> &headers,
          const std::string &body) {
  std::lock_guard l(g_write_mux);
  base::Error err = g_w.NextMessage();
  auto mw = msgio::MessageWriter::NewMessageWriter(&g_w, title, err);
  if (err) std::_Exit(3);
  for (auto &[k, v] : headers) mw->AddHeader(k, v);
  mw->EndHeader();
  if (!body.empty()) mw->Write(body);
  mw->EndMessage();
  if (g_w.EndMessage()) std::_Exit(3);
}

Task parse_task(const std::string &text) {
  Task t;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string word;
    ls >> word;
    if (word == "log") ls >> t.log_bytes;
    if (word == "run-ms") ls >> t.run_ms;
    if (word == "ignore-stop") t.ignore_stop = true;
    if (word == "fail-run") t.fail_run = true;
    if (word == "die-in-run") t.die_in_run = true;
    if (word == "solution-bytes") ls >> t.solution_bytes;
    if (word == "stats") ls >> t.cpu >> t.mem;
    if (word == "items") ls >> t.items;
  }
  return t;
}

bool known_media_type(const std::string &ct) {
  static const char *subtypes[] = {"task", "jtask", "ptf", "opf", "lp", "mps", "cbf"};
  const std::string prefix = "application/x-zolma-";
  if (ct.rfind(prefix, 0) != 0) return false;
  std::string rest = ct.substr(prefix.size());
  size_t plus = rest.find('+');
  std::string sub = rest.substr(0, plus);
  if (plus != std::string::npos) {
    std::string suffix = rest.substr(plus + 1);
    if (!suffix.empty() && suffix != "zstd" && suffix != "gzip") return false;
  }
  for (auto s : subtypes)
    if (sub == s) return true;
  return false;
}

std::string payload(long n) {
  std::string p = "ZLMB";
  for (long i = 4; i < n; ++i) p += static_cast<char>((i * 7) & 0xff);
  p.resize(static_cast<size_t>(n));
  return p;
}

void run(const Task &task, const RunFlags &f) {
  if (f.values) {
    send("cbmap", {{"which", "FLOAT"}}, "optimizer_time\n");
    send("cbmap", {{"which", "INT"}}, "opt_numcon\n");
    send("cbmap", {{"which", "LONG"}}, "mio_num_nodes\n");
    send("cb-info", {{"code", "ZLM_CALLBACK_BEGIN_INTPNT"}}, std::string(1848, '\0'));
  } else if (f.simple) {
    send("cb-code", {{"code", "ZLM_CALLBACK_BEGIN_INTPNT"}}, "");
  }
  if (f.warning) send("cb-warn", {{"res", "ZLM_RES_WRN_LARGE_BOUND"}}, "A large bound");
  if (f.msg) send("msg", {}, "a message\n");
  if (f.stats) send("stats", {{"cpuloadpct", std::to_string(task.cpu)}, {"memusekb", std::to_string(task.mem)}}, "");
  if (f.log) {
    std::string text = "thread-limit=" + (f.thread_limit.empty() ? std::string("none") : f.thread_limit) + "\n";
    while (static_cast<long>(text.size()) < task.log_bytes) text += "log line " + std::to_string(text.size()) + "\n";
    text.resize(static_cast<size_t>(task.log_bytes));
    for (size_t pos = 0; pos < text.size(); pos += 1000) send("log", {}, text.substr(pos, 1000));
  }
  if (task.die_in_run) std::_Exit(9);
  bool stopped = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(task.run_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (g_stop.load() && !task.ignore_stop) {
      stopped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (task.fail_run) {
    send("fail", {{"res", "ZLM_RES_ERR_SPACE"}}, "run failed on purpose");
    return;
  }
  send("ok", {{"trm", stopped ? "ZLM_RES_TRM_USER_CALLBACK" : "ZLM_RES_OK"}, {"content-type", "application/x-zolma-b+zstd"}},
       payload(task.solution_bytes));
}

// Reads the headers of a message into `lines`, then its body.
bool read_message(msgio::BasicMessageStreamReader &r, std::string &title, std::vector<std::string> &lines,
                  std::string &body) {
  if (r.NextMessage()) return false;
  msgio::MessageReader mr(&r);
  if (mr.GetTitle(title)) return false;
  lines.clear();
  std::string k, v;
  for (bool more = true; more;) {
    if (mr.NextHeader(k, v, more)) return false;
    if (more) lines.push_back(k + ":" + v);
  }
  body.clear();
  base::read_all(mr, body);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::string greeting = "ready";
  long item_limit = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--version") {
      std::fputs("12.0.2", stdout);
      return 0;
    }
    if (a == "--greeting" && i + 1 < argc) greeting = argv[++i];
    else if (a == "--limit-items" && i + 1 < argc) item_limit = std::atol(argv[++i]);
    else if (a.rfind("--limit-", 0) == 0 && i + 1 < argc) ++i;
  }
  std::fprintf(stderr, "test worker started\n");
  if (!greeting.empty()) g_out.Write(greeting);

  base::FdReader in(0);
  msgio::BasicMessageStreamReader r(&in);
  std::string title, body;
  std::vector<std::string> lines;
  if (!read_message(r, title, lines, body) || title != "data") return 2;
  std::string ct;
  for (auto &l : lines)
    if (l.rfind("content-type:", 0) == 0) ct = l.substr(13);
  if (!known_media_type(ct)) {
    send("fail", {{"res", "ZLM_RES_ERR_UNKNOWN"}}, "Missing or unrecognized file format");
    std::fprintf(stderr, "test_worker.cpp:1: err = 1050\n");
    return 1;
  }
  Task task = parse_task(body);
  if (item_limit > 0 && task.items > item_limit) {
    send("fail", {{"res", "ZLM_RES_ERR_SERVER_PROBLEM_SIZE"}}, "Number of problem items exceeds limit");
    for (;;) pause();
  }
  send("ok", {}, "");

  std::thread runner;
  for (;;) {
    if (!read_message(r, title, lines, body)) break;
    if (title == "stop") {
      g_stop.store(true);
    } else if (title == "start") {
      if (runner.joinable()) runner.join();
      RunFlags f;
      for (auto &l : lines) {
        if (l == "stream:LOG") f.log = true;
        if (l == "stream:MSG") f.msg = true;
        if (l == "stream:WRN") f.wrn = true;
        if (l == "stream:ERR") f.err = true;
        if (l == "callback:STATS") f.stats = true;
        if (l == "callback:SIMPLE") f.simple = true;
        if (l == "callback:VALUES") f.values = true;
        if (l == "warning:YES") f.warning = true;
        if (l.rfind("thread-limit:", 0) == 0) f.thread_limit = l.substr(13);
      }
      g_stop.store(false);
      runner = std::thread([&task, f] { run(task, f); });
    } else if (title == "update") {
      if (runner.joinable()) runner.join();
      std::fprintf(stderr, "update of %zu bytes\n", body.size());
      task = parse_task(body);
    } else if (title == "end") {
      break;
    } else {
      return 2;
    }
  }
  if (runner.joinable()) runner.join();
  return 0;
}
