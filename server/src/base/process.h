// Child processes with pipes to their standard input, output and error.
// Pipes are made before the start, so that a process can be prepared ahead;
// the start hands the child its ends and closes the parent's copies of them.
// A started process can be killed at any time until it has been reaped; its
// exit result is an error value: none for status 0, else "exit status N" or
// "signal: <name>".
#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "base/error.h"

namespace base {

class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  // Makes the pipe of one standard stream (0 input, 1 output, 2 error).
  // Streams without a pipe are connected to /dev/null.
  Error make_pipe(int stream);
  // Starts the program (searched along PATH when the name has no slash).
  Error start();
  // Sends SIGKILL when the process runs and has not been reaped.
  void kill();
  // Waits for the end of the process and reaps it; later calls return the
  // same result at once.
  Error wait();

  // The parent's ends: write end of the input, read ends of output and
  // error; -1 when there is no such pipe or it was closed.
  int in_fd() const { return parent_[0]; }
  int out_fd() const { return parent_[1]; }
  int err_fd() const { return parent_[2]; }
  void close_parent_end(int stream);

  bool started() const { return pid_ > 0; }
  // The command as the program path and its arguments separated by blanks.
  std::string describe() const;

 private:
  std::vector<std::string> argv_;
  int parent_[3] = {-1, -1, -1};
  int child_[3] = {-1, -1, -1};
  pid_t pid_ = -1;
  std::mutex m_;  // guards reaping against killing
  bool reaped_ = false;
  Error result_;
};

// Text of a wait status: "<nil>"-free error value as described above.
Error exit_result(int wait_status);

}  // namespace base
