// zolmapipe: the optimization worker of the HTTP server. It serves one task
// over its standard input and output; it also answers a version query and
// can start another program as a child with three pipes.
//
// Exit status: 0 after "end", "--version" or "--sub-command"; 1 for a bad
// command line (nothing printed); 2 after a failure reported on the error
// output.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "zolma.h"
#include "zolmapipe/msgstream.h"
#include "zolmapipe/serve.h"
#include "zolmapipe/solver.h"

extern char **environ;

namespace zolmapipe {
namespace {

constexpr int kReportedFailure = 2;

struct Options {
  std::uint64_t cpu_time = 0, wall_time = 0, ticks = 0, memory = 0, items = 0, nonzeros = 0;
  bool version = false;
  bool sub_command = false;
  std::vector<std::string> child;
};

// An unsigned decimal: digits only. Empty, or too large for 64 bits:
// accepted and the value is left as it was.
bool read_limit(const char *text, std::uint64_t &value) {
  std::uint64_t v = 0;
  bool overflow = false;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    const std::uint64_t d = static_cast<std::uint64_t>(*p - '0');
    if (v > (UINT64_MAX - d) / 10) overflow = true;
    if (!overflow) v = v * 10 + d;
  }
  if (*text != '\0' && !overflow) value = v;
  return true;
}

bool parse_command_line(int argc, char **argv, Options &o) {
  const struct { const char *name; std::uint64_t Options::*value; } limits[] = {
      {"--limit-cpu-time", &Options::cpu_time}, {"--limit-time", &Options::wall_time},
      {"--limit-ticks", &Options::ticks},       {"--limit-mem", &Options::memory},
      {"--limit-items", &Options::items},       {"--limit-nonzeros", &Options::nonzeros}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool matched = false;
    for (const auto &limit : limits) {
      if (arg == limit.name) {
        if (i + 1 >= argc || !read_limit(argv[++i], o.*limit.value)) return false;
        matched = true;
      }
    }
    if (matched) continue;
    if (arg == "--limit-filesize") {
      if (i + 1 >= argc) return false;
      for (const char *p = argv[++i]; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    } else if (arg == "--err-file") {
      if (i + 1 < argc) ++i;
    } else if (arg == "--socket-pair" || arg == "-s") {
      if (i + 1 >= argc) return false;
      i += (i + 2 < argc) ? 2 : 1;
    } else if (arg == "--fake-solution") {
    } else if (arg == "--version") {
      o.version = true;
      return true;
    } else if (arg == "--sub-command") {
      o.sub_command = true;
      o.child.assign(argv + i + 1, argv + argc);
      return true;
    } else {
      return false;
    }
  }
  return true;
}

// Starts the child with pipes on its standard input, output and error; the
// worker keeps its own ends unused and does not serve.
void start_child(const std::vector<std::string> &command) {
  int out[2], in[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw ProcessError{ZOLMAPIPE_HERE};
  if (pipe2(in, O_CLOEXEC) != 0) throw ProcessError{ZOLMAPIPE_HERE};
  if (pipe2(err, O_CLOEXEC) != 0) throw ProcessError{ZOLMAPIPE_HERE};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char *> args;
  for (const std::string &a : command) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int r = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {out[1], in[0], err[1]}) ::close(fd);
  if (r != 0) throw ProcessError{ZOLMAPIPE_HERE};
}

// "file:line" of a place, without the trailing colon.
std::string file_and_line(SourcePlace at) {
  std::string text = place_text(at);
  text.pop_back();
  return text;
}

void report(SourcePlace here, const std::string &rest) {
  std::fprintf(stderr, "%s%s\n", place_text(here).c_str(), rest.c_str());
  std::fflush(stderr);
}

int run(const Options &o) {
  WorkerLimits &limits = worker_limits();
  limits.tick_limit = o.ticks;
  limits.memory_limit = static_cast<std::int64_t>(o.memory);
  std::int64_t used;
  if (o.cpu_time != 0 && process_cpu_time(used))
    limits.cpu_deadline = used + static_cast<std::int64_t>(o.cpu_time) * 10000000;

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  if (ZLMrescodee r = ZLM_makeenv(&env, nullptr); r != ZLM_RES_OK) {
    write_code_line(ZOLMAPIPE_HERE, r);
    throw ResponseError{r, ZOLMAPIPE_HERE};
  }
  if (ZLMrescodee r = ZLM_makeemptytask(env, &task); r != ZLM_RES_OK) {
    write_code_line(ZOLMAPIPE_HERE, r);
    ZLM_deleteenv(&env);
    throw ResponseError{r, ZOLMAPIPE_HERE};
  }
  struct Cleanup {
    ZLMenv_t &env;
    ZLMtask_t &task;
    ~Cleanup() {
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
  } cleanup{env, task};

  if (o.sub_command && !o.child.empty()) {
    start_child(o.child);
    return 0;
  }
  zolmapipe_serve(STDIN_FILENO, stdout, o.wall_time, o.items, o.nonzeros);
  return 0;
}

}  // namespace
}  // namespace zolmapipe

int main(int argc, char **argv) {
  using namespace zolmapipe;
  Options o;
  if (!parse_command_line(argc, argv, o)) return 1;
  if (o.version) {
    ZLMint32t major = 0, minor = 0, revision = 0;
    ZLM_getversion(&major, &minor, &revision);
    std::printf("%d.%d.%d", major, minor, revision);
    std::fflush(stdout);
    return 0;
  }
  // A vanished server shows as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  const SourcePlace here = ZOLMAPIPE_HERE;
  try {
    return run(o);
  } catch (const ResponseError &e) {
    report(here, "ZOLMA Rescode " + place_text(e.at) + std::to_string(e.code));
  } catch (const PipeError &e) {
    report(here, "PipeError: " + file_and_line(e.at));
  } catch (const PipeEnd &e) {
    report(here, "PipeEnd: " + file_and_line(e.at));
  } catch (const ProtocolError &e) {
    report(here, "ProtocolError: " + file_and_line(e.at));
  } catch (const StateError &e) {
    report(here, "StateError: " + file_and_line(e.at));
  } catch (const std::system_error &e) {
    report(here, std::string("SYSTEM ERROR: ") + (*e.what() ? e.what() : "Unknown exception"));
  } catch (...) {
    report(here, "FATAL ERROR");
  }
  return kReportedFailure;
}
