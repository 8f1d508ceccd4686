// File streams over descriptors, and the asynchronous streams that put a
// worker thread with two 1 MiB buffers between the caller and another stream
// (the reader reads ahead, the writer writes behind).
#ifndef ZOLMA_CPUB_FDIO_H
#define ZOLMA_CPUB_FDIO_H

#include "cpub/gio.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ZLM::IO {

// The worker of an asynchronous stream failed on the stream below it.
struct AsyncIOError {};

// Removes what a failed write left at path, but only a regular file named
// by path itself: a device, a pipe or a link (and what it points to) is
// left alone, so that a failed write to /dev/full never removes the device.
void remove_failed_output(const char *path) noexcept;

// Reads a file. A read error counts as the end of the data.
class FileReader : public AbstractReader {
public:
  // Opens path for reading; FileOpenError when it cannot be opened. The text
  // flag has no meaning on this platform.
  FileReader(sysenvt *env, const char *path, bool text = false);
  // Reads an open descriptor; owns says whether close closes it.
  FileReader(sysenvt *env, int fd, bool owns) noexcept;
  ~FileReader() override;
  void release() override { release_to_environment(); }
  int descriptor() const noexcept { return fd_; }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;
  void do_close() override;

private:
  std::string path_;
  int fd_;
  bool owns_;
};

// Writes a file, created with owner read and write permission when missing,
// emptied unless append. A write error fails the writer.
class FileWriter : public AbstractWriter {
public:
  FileWriter(sysenvt *env, const char *path, bool append = false, bool text = false);
  FileWriter(sysenvt *env, int fd, bool owns) noexcept;
  ~FileWriter() override;
  void release() override { release_to_environment(); }
  int descriptor() const noexcept { return fd_; }

protected:
  uint64_t write_some(const void *data, uint64_t n) override;
  void do_close() override;

private:
  int fd_;
  bool owns_;
  std::string path_;
};

// Reads ahead of the caller on a worker thread. A failure of the source
// reaches the caller as AsyncIOError once the buffers completed before it
// have been consumed. Made with new; release deletes.
class AsyncReader : public AbstractReader {
public:
  static constexpr uint64_t buffer_size = 1048576;

  explicit AsyncReader(AbstractReader &source);
  ~AsyncReader() override;
  void release() override { delete this; }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;
  void do_close() override;

private:
  enum State { filling = 0, source_ended = 1, source_failed = 2 };
  struct Block {
    std::unique_ptr<uint8_t[]> data;
    uint64_t position = 0;
    uint64_t fill = 0;
    int32_t state = filling;
  };
  void work();
  void stop_worker() noexcept;
  uint64_t copy_front(uint8_t *out, uint64_t n) noexcept;

  Block blocks_[2];
  Block *front_;
  Block *back_;
  bool stop_ = false;
  bool done_ = false;
  bool caller_waiting_ = false;
  AbstractReader *source_;
  std::mutex mutex_;
  std::condition_variable worker_may_go_on_;
  std::condition_variable data_ready_;
  std::thread worker_;
};

// Writes behind the caller on a worker thread. A failure of the target is
// reported as AsyncIOError by the next write, flush or close; close waits
// until everything has been written and the target flushed (not closed).
class AsyncWriter : public AbstractWriter {
public:
  static constexpr uint64_t buffer_size = 1048576;

  explicit AsyncWriter(AbstractWriter &target);
  ~AsyncWriter() override;
  void release() override { delete this; }

  // Hands the filled front buffer to the worker (waiting until the worker
  // has written the one before).
  void hand_over();

protected:
  uint64_t write_some(const void *data, uint64_t n) override;
  void do_close() override;
  void do_flush() override { hand_over(); }

private:
  struct Block {
    std::unique_ptr<uint8_t[]> data;
    uint64_t fill = 0;
    bool last = false;
  };
  void work();
  void finish();
  [[noreturn]] void fail_caller();

  Block blocks_[2];
  Block *front_;
  Block *back_;
  std::atomic<bool> error_{false};
  bool finished_ = false;
  bool running_ = true;
  uint64_t taken_ = 0;
  AbstractWriter *target_;
  std::mutex mutex_;
  std::condition_variable buffer_done_;
  std::condition_variable buffer_ready_;
  std::thread worker_;
};

}  // namespace ZLM::IO

#endif
