// Running a peer solver from a benchmark program: the whole output of a
// shell command, and the value a pattern captures in it.
#ifndef ZOLMA_BENCH_PEER_H
#define ZOLMA_BENCH_PEER_H

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

// Standard output of a shell command (empty when it cannot be started).
inline std::string runpeer(const std::string &command)
{
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// What a run in a child process took: wall seconds, peak memory, and
// whether it was stopped at its time limit.
struct ChildRun {
  double seconds = 0.0;
  double megabytes = 0.0;
  bool timedout = false;
};

// Runs work() in a child process that writes its answer line to a pipe; the
// parent waits at most limit seconds and measures time and peak memory. The
// child leads a process group of its own, so that a time-out also stops the
// peer solver it started.
template <class Work>
ChildRun runinchild(double limit, Work work, std::string *line)
{
  ChildRun o;
  int fds[2];
  if (pipe(fds) != 0) return o;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    close(fds[0]);
    const std::string answer = work();
    if (write(fds[1], answer.data(), answer.size()) < 0) _exit(2);
    _exit(0);
  }
  setpgid(pid, pid);
  close(fds[1]);
  int status = 0;
  struct rusage usage {};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > limit) {
      kill(-pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      o.timedout = true;
      break;
    }
    usleep(2000);
  }
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  o.megabytes = usage.ru_maxrss / 1024.0;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) line->append(buffer, n);
  close(fds[0]);
  return o;
}

// runinchild for a result record that holds a ChildRun: the record with
// the run's time, peak memory and time-out filled in.
template <class Result, class Work>
Result inchild(double limit, Work work, std::string *line)
{
  Result o;
  static_cast<ChildRun &>(o) = runinchild(limit, work, line);
  return o;
}

// Whether a program is found on the search path.
inline bool peeronpath(const char *program)
{
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The objective and iterations of clp's "Optimal objective" line; false
// when its output has none.
inline bool clpoptimal(const std::string &text, double *objective, long *iterations)
{
  std::smatch match;
  const std::regex re("Optimal objective ([-+0-9.eE]+) - ([0-9]+) iterations");
  if (!std::regex_search(text, match, re)) return false;
  *objective = std::atof(match[1].str().c_str());
  *iterations = std::atol(match[2].str().c_str());
  return true;
}

#endif
