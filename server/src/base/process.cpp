// Child processes: pipes made ahead, start with posix_spawnp, kill guarded
// against reuse of a reaped process id, and the exit result as text.
#include "base/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace base {

ChildProcess::ChildProcess(std::vector<std::string> argv) : argv_(std::move(argv)) {}

ChildProcess::~ChildProcess() {
  for (int i = 0; i < 3; ++i) {
    if (parent_[i] >= 0) ::close(parent_[i]);
    if (child_[i] >= 0) ::close(child_[i]);
  }
}

Error ChildProcess::make_pipe(int stream) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Error::from_errno("pipe", errno);
  if (stream == 0) {
    child_[0] = fds[0];
    parent_[0] = fds[1];
  } else {
    parent_[stream] = fds[0];
    child_[stream] = fds[1];
  }
  return {};
}

void ChildProcess::close_parent_end(int stream) {
  if (parent_[stream] >= 0) {
    ::close(parent_[stream]);
    parent_[stream] = -1;
  }
}

Error ChildProcess::start() {
  if (argv_.empty()) return Error::system("exec: no command");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  for (int i = 0; i < 3; ++i) {
    if (child_[i] >= 0) {
      posix_spawn_file_actions_adddup2(&fa, child_[i], i);
    } else {
      posix_spawn_file_actions_addopen(&fa, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  // The child starts with the default signal dispositions and an empty mask.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char *> args;
  for (auto &a : argv_) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv_[0].c_str(), &fa, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  for (int i = 0; i < 3; ++i) {
    if (child_[i] >= 0) {
      ::close(child_[i]);
      child_[i] = -1;
    }
  }
  if (rc != 0) return Error::from_errno("fork/exec " + argv_[0], rc);
  std::lock_guard l(m_);
  pid_ = pid;
  return {};
}

void ChildProcess::kill() {
  std::lock_guard l(m_);
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

Error ChildProcess::wait() {
  {
    std::lock_guard l(m_);
    if (pid_ <= 0) return Error::system("exec: not started");
    if (reaped_) return result_;
  }
  // Wait for the end without reaping, so that a concurrent kill never hits
  // a reused process id; then reap under the lock.
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard l(m_);
  if (!reaped_) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    result_ = exit_result(status);
  }
  return result_;
}

std::string ChildProcess::describe() const {
  std::string s;
  for (size_t i = 0; i < argv_.size(); ++i) {
    if (i) s += ' ';
    s += argv_[i];
  }
  return s;
}

Error exit_result(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return Error::system("exit status " + std::to_string(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    const char *name = sig == SIGKILL ? "killed" : strsignal(sig);
    return Error::system(std::string("signal: ") + name);
  }
  return Error::system("exit status unknown");
}

}  // namespace base
