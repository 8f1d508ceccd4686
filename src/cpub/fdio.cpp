// File and asynchronous streams. Open failures raise FileOpenError; read and
// write errors of a descriptor end the reader or fail the writer; the
// asynchronous streams report their worker's failure as AsyncIOError.
#include "cpub/fdio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ZLM::IO {

namespace {
constexpr uint64_t kMaxIo = 2147483647;

int open_for_writing(const char *path, bool append)
{
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  return ::open(path, flags, 0600);
}
}  // namespace

void remove_failed_output(const char *path) noexcept
{
  struct stat info;
  if (path && ::lstat(path, &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path);
}

// ---------------------------------------------------------------------------
// FileReader

FileReader::FileReader(sysenvt *env, const char *path, bool)
    : AbstractReader(env), path_(path ? path : ""), fd_(-1), owns_(true)
{
  if (path) fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw FileOpenError(fdio_file, 79);
}

FileReader::FileReader(sysenvt *env, int fd, bool owns) noexcept
    : AbstractReader(env), fd_(fd), owns_(owns)
{
}

FileReader::~FileReader()
{
  if (owns_ && fd_ >= 0) ::close(fd_);
}

uint64_t FileReader::read_some(void *buffer, uint64_t n)
{
  ssize_t got;
  do got = ::read(fd_, buffer, std::min(n, kMaxIo));
  while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<uint64_t>(got) : 0;
}

void FileReader::do_close()
{
  if (owns_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// ---------------------------------------------------------------------------
// FileWriter

FileWriter::FileWriter(sysenvt *env, const char *path, bool append, bool)
    : AbstractWriter(env), fd_(-1), owns_(true), path_(path ? path : "")
{
  if (path) fd_ = open_for_writing(path, append);
  if (fd_ < 0) throw FileOpenError(fdio_file, 141);
}

FileWriter::FileWriter(sysenvt *env, int fd, bool owns) noexcept
    : AbstractWriter(env), fd_(fd), owns_(owns)
{
}

FileWriter::~FileWriter()
{
  if (owns_ && fd_ >= 0) ::close(fd_);
}

uint64_t FileWriter::write_some(const void *data, uint64_t n)
{
  ssize_t put;
  do put = ::write(fd_, data, std::min(n, kMaxIo));
  while (put < 0 && errno == EINTR);
  return put > 0 ? static_cast<uint64_t>(put) : 0;
}

void FileWriter::do_close()
{
  if (owns_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// ---------------------------------------------------------------------------
// AsyncReader
//
// The worker fills the back block under the lock; the caller reads the front
// block without it and swaps the two under the lock once the front is used
// up. While the caller waits for data the worker pauses after each read that
// gave some, so that the caller gets the lock.

AsyncReader::AsyncReader(AbstractReader &source)
    : AbstractReader(source.environment()), front_(&blocks_[0]), back_(&blocks_[1]),
      source_(&source)
{
  for (Block &b : blocks_) b.data.reset(new uint8_t[buffer_size]);
  worker_ = std::thread(&AsyncReader::work, this);
}

AsyncReader::~AsyncReader()
{
  stop_worker();
  if (worker_.joinable()) worker_.join();
}

void AsyncReader::stop_worker() noexcept
{
  std::lock_guard<std::mutex> guard(mutex_);
  stop_ = true;
  worker_may_go_on_.notify_all();
}

void AsyncReader::work()
{
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    worker_may_go_on_.wait(lock, [this] {
      return stop_ || (back_->fill < buffer_size && !(caller_waiting_ && back_->fill > 0));
    });
    if (stop_) return;
    Block *b = back_;
    uint64_t got;
    try {
      got = source_->read(b->data.get() + b->fill, buffer_size - b->fill);
    } catch (...) {
      b->state = source_failed;
      data_ready_.notify_all();
      return;
    }
    if (got == 0) {
      b->state = source_ended;
      data_ready_.notify_all();
      return;
    }
    b->fill += got;
    data_ready_.notify_all();
  }
}

uint64_t AsyncReader::copy_front(uint8_t *out, uint64_t n) noexcept
{
  uint64_t take = std::min(front_->fill - front_->position, n);
  std::memcpy(out, front_->data.get() + front_->position, take);
  front_->position += take;
  return take;
}

uint64_t AsyncReader::read_some(void *buffer, uint64_t n)
{
  auto *out = static_cast<uint8_t *>(buffer);
  if (done_) return 0;
  if (front_->position < front_->fill) return copy_front(out, n);
  if (front_->state == source_ended) {
    done_ = true;
    return 0;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  caller_waiting_ = true;
  data_ready_.wait(lock, [this] { return back_->fill > 0 || back_->state != filling; });
  caller_waiting_ = false;
  if (back_->state == source_failed) {
    done_ = true;
    worker_may_go_on_.notify_all();
    throw AsyncIOError();
  }
  if (back_->fill == 0) {
    done_ = true;
    return 0;
  }
  Block *used = front_;
  used->position = used->fill = 0;
  used->state = filling;
  front_ = back_;
  back_ = used;
  worker_may_go_on_.notify_all();
  lock.unlock();
  return copy_front(out, n);
}

void AsyncReader::do_close() { stop_worker(); }

// ---------------------------------------------------------------------------
// AsyncWriter
//
// The caller fills the front block without the lock; a full (or final) front
// block is swapped with the back block under the lock once the worker has
// written the back one. The worker writes without the lock: the back block is
// its own until it sets the block's fill to 0.

AsyncWriter::AsyncWriter(AbstractWriter &target)
    : AbstractWriter(target.environment()), front_(&blocks_[0]), back_(&blocks_[1]),
      target_(&target)
{
  for (Block &b : blocks_) b.data.reset(new uint8_t[buffer_size]);
  worker_ = std::thread(&AsyncWriter::work, this);
}

AsyncWriter::~AsyncWriter()
{
  if (!worker_.joinable()) return;
  try {
    finish();
  } catch (...) {
  }
  if (worker_.joinable()) worker_.join();
}

void AsyncWriter::work()
{
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    buffer_ready_.wait(lock, [this] { return back_->fill > 0 || back_->last; });
    Block *b = back_;
    bool ok = true;
    lock.unlock();
    try {
      if (b->fill > 0) ok = target_->write_all(b->data.get(), b->fill) == b->fill;
      if (ok && b->last) target_->flush();
    } catch (...) {
      ok = false;
    }
    lock.lock();
    b->fill = 0;
    if (!ok || b->last) {
      if (!ok) error_ = true;
      b->last = false;
      running_ = false;
      buffer_done_.notify_all();
      return;
    }
    buffer_done_.notify_all();
  }
}

void AsyncWriter::fail_caller()
{
  finished_ = true;
  throw AsyncIOError();
}

void AsyncWriter::hand_over()
{
  std::unique_lock<std::mutex> lock(mutex_);
  if (error_) fail_caller();
  if (front_->fill == 0 && !front_->last) return;
  buffer_done_.wait(lock, [this] { return !running_ || (back_->fill == 0 && !back_->last); });
  if (error_ || !running_) fail_caller();
  std::swap(front_, back_);
  front_->fill = 0;
  front_->last = false;
  buffer_ready_.notify_all();
}

uint64_t AsyncWriter::write_some(const void *data, uint64_t n)
{
  if (finished_) return 0;
  auto *in = static_cast<const uint8_t *>(data);
  for (uint64_t done = 0; done < n;) {
    if (error_) fail_caller();
    uint64_t take = std::min(buffer_size - front_->fill, n - done);
    std::memcpy(front_->data.get() + front_->fill, in + done, take);
    front_->fill += take;
    done += take;
    if (front_->fill == buffer_size) hand_over();
  }
  if (error_) fail_caller();
  taken_ += n;
  return n;
}

// Hands over the last block and waits for the worker to end.
void AsyncWriter::finish()
{
  front_->last = true;
  finished_ = true;
  bool failed = false;
  try {
    hand_over();
  } catch (const AsyncIOError &) {
    failed = true;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    buffer_done_.wait(lock, [this] { return !running_; });
  }
  worker_.join();
  if (failed || error_) throw AsyncIOError();
}

void AsyncWriter::do_close()
{
  if (worker_.joinable()) finish();
}

}  // namespace ZLM::IO
