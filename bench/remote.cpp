// Remote optimization: the throughput of the built quorvanelight server on
// many small solves from concurrent clients (through ZLM_optimizermt), and
// the overhead of a remote solve against a local one on shipped problems.
// The server runs on 127.0.0.1 at a port that the system picks, with the
// build's worker and converter; it is ended when the program ends.
//
//   bench_remote [solves] [clients] [repeats]   (defaults 200 16 20)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "zolma.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t)
{
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A server process; its standard error is read by a thread of its own
// until the listen line shows the port.
class Server {
public:
  explicit Server(const std::vector<std::string> &options)
  {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    std::vector<std::string> args = {QUORVANE_SERVER, "-hostname", "127.0.0.1", "-port", "0",
                                      "-zolmapipe",    QUORVANE_ZOLMAPIPE, "-resmorph",
                                      QUORVANE_RESMORPH};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
      std::fprintf(stderr, "cannot start %s\n", argv[0]);
      std::exit(1);
    }
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] {
      std::string text;
      char buf[4096];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) {
        if (port_.load() == 0) {
          text.append(buf, static_cast<size_t>(n));
          std::smatch m;
          if (std::regex_search(text, m, std::regex("Listen to HTTP at 127\\.0\\.0\\.1:(\\d+)")))
            port_ = std::stoi(m[1]);
        }
      }
      close(fd);
    });
    for (int i = 0; i < 1000 && port_.load() == 0; ++i) usleep(10000);
    if (port_.load() == 0) {
      std::fprintf(stderr, "the server did not start\n");
      std::exit(1);
    }
  }
  ~Server()
  {
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
    reader_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_.load()); }

private:
  pid_t pid_ = -1;
  std::atomic<int> port_{0};
  std::thread reader_;
};

// A small LP whose optimal objective is k: minimize x with x - y >= k, y = 0.
ZLMtask_t small_lp(ZLMenv_t env, int k)
{
  ZLMtask_t task = nullptr;
  ZLM_maketask(env, 2, 2, &task);
  ZLM_appendvars(task, 2);
  ZLM_appendcons(task, 2);
  ZLM_putcj(task, 0, 1.0);
  ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.0, 1e5);
  ZLM_putvarbound(task, 1, ZLM_BK_FR, -1.0e30, 1.0e30);
  const ZLMint32t sub[2] = {0, 1};
  const double row0[2] = {1.0, -1.0}, row1[2] = {0.0, 1.0};
  ZLM_putarow(task, 0, 2, sub, row0);
  ZLM_putarow(task, 1, 2, sub, row1);
  ZLM_putconbound(task, 0, ZLM_BK_LO, k, 1.0e30);
  ZLM_putconbound(task, 1, ZLM_BK_FX, 0.0, 0.0);
  return task;
}

double objective(ZLMtask_t task)
{
  double v = NAN;
  ZLM_getprimalobj(task, ZLM_SOL_ITR, &v);
  return v;
}

struct Throughput {
  double seconds;
  int wrong;
};

Throughput run_throughput(ZLMenv_t env, const std::string &url, int solves, int clients)
{
  std::atomic<int> next{0}, wrong{0};
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      for (int i; (i = next++) < solves;) {
        const int k = 1 + i % 97;
        ZLMtask_t task = small_lp(env, k);
        ZLMrescodee trm = 0;
        const ZLMrescodee r = ZLM_optimizermt(task, url.c_str(), nullptr, &trm);
        if (r != ZLM_RES_OK || std::fabs(objective(task) - k) > 1e-6 * k) ++wrong;
        ZLM_deletetask(&task);
      }
    });
  }
  for (std::thread &t : threads) t.join();
  return {seconds_since(start), wrong.load()};
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
  const int solves = argc > 1 ? std::atoi(argv[1]) : 200;
  const int clients = argc > 2 ? std::atoi(argv[2]) : 16;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 20;
  if (solves < 1 || clients < 1 || repeats < 1) {
    std::fprintf(stderr, "usage: bench_remote [solves] [clients] [repeats]\n");
    return 2;
  }
  ZLMenv_t env = nullptr;
  ZLM_makeenv(&env, nullptr);

  std::printf("%-44s %8s %8s %10s %7s\n", "throughput", "solves", "clients", "seconds", "solves/s");
  const struct {
    const char *label;
    std::vector<std::string> options;
    int solves;
  } configs[] = {
      {"-max-task 64", {"-max-task", "64"}, solves},
      {"-max-task 16", {"-max-task", "16"}, solves},
      // The default store: a slot is free again only when its task expires
      // (-timeout, swept once a second), so few solves are run.
      {"-max-task 2 (default)", {}, std::min(solves, 8)},
  };
  for (const auto &c : configs) {
    Server server(c.options);
    const Throughput t = run_throughput(env, server.url(), c.solves, clients);
    std::printf("%-44s %8d %8d %10.3f %7.1f%s\n", c.label, c.solves, clients, t.seconds,
                c.solves / t.seconds, t.wrong ? "  WRONG RESULTS" : "");
  }

  std::printf("\n%-44s %8s %10s %10s %10s\n", "remote against local (median of repeats)", "repeats",
              "local ms", "remote ms", "overhead");
  Server server({"-max-task", "64"});
  for (const char *name : {"lp1.mps", "cqo1.mps"}) {
    const std::string path = std::string(ZOLMA_DATA_DIR) + "/" + name;
    std::vector<double> local, remote;
    for (int r = 0; r < repeats; ++r) {
      for (bool far : {false, true}) {
        ZLMtask_t task = nullptr;
        ZLM_maketask(env, 0, 0, &task);
        ZLM_readdata(task, path.c_str());
        ZLMrescodee trm = 0;
        const auto start = Clock::now();
        const ZLMrescodee res = far ? ZLM_optimizermt(task, server.url().c_str(), nullptr, &trm)
                                    : ZLM_optimizetrm(task, &trm);
        (far ? remote : local).push_back(1e3 * seconds_since(start));
        if (res != ZLM_RES_OK) std::printf("  %s %s: response %d\n", name, far ? "remote" : "local", res);
        ZLM_deletetask(&task);
      }
    }
    const double l = median(local), m = median(remote);
    std::printf("%-44s %8d %10.2f %10.2f %+9.2f\n", name, repeats, l, m, m - l);
  }
  ZLM_deleteenv(&env);
  return 0;
}
