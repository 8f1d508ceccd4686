// Byte streams of the server: readers and writers with (count, error)
// results, where end of stream is the error kEOF; file-descriptor streams for
// pipes and sockets; a buffered reader with line reads; stream copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

struct IoResult {
  size_t n = 0;
  Error err;
};

// A reader delivers up to `len` bytes; it may deliver bytes and an error
// together. A result of 0 bytes and no error means nothing was available.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual IoResult Read(void *buf, size_t len) = 0;
};

// A writer takes all `len` bytes or reports an error with the count taken.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual IoResult Write(const void *buf, size_t len) = 0;
  IoResult Write(std::string_view s) { return Write(s.data(), s.size()); }
};

// Reads from a file descriptor, retrying interrupted calls; 0 bytes is EOF.
// The descriptor is borrowed.
class FdReader : public Reader {
 public:
  explicit FdReader(int fd) : fd_(fd) {}
  IoResult Read(void *buf, size_t len) override;

 private:
  int fd_;
};

// Writes the whole buffer to a file descriptor. The descriptor is borrowed.
class FdWriter : public Writer {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  IoResult Write(const void *buf, size_t len) override;
  using Writer::Write;

 private:
  int fd_;
};

// Collects everything written into a string.
class StringWriter : public Writer {
 public:
  IoResult Write(const void *buf, size_t len) override;
  using Writer::Write;
  std::string data;
};

// Delivers a fixed string, then EOF.
class StringReader : public Reader {
 public:
  explicit StringReader(std::string s) : data_(std::move(s)) {}
  IoResult Read(void *buf, size_t len) override;

 private:
  std::string data_;
  size_t pos_ = 0;
};

// A buffered reader over another reader with a fixed buffer size.
class BufReader : public Reader {
 public:
  BufReader(Reader *src, size_t size);
  ~BufReader() override;
  BufReader(const BufReader &) = delete;
  BufReader &operator=(const BufReader &) = delete;

  IoResult Read(void *buf, size_t len) override;
  // One line without its line end ("\n" or "\r\n"). A line longer than the
  // buffer comes in pieces of at most the buffer's size, each returned as a
  // line. At the end of the input a last line without line end is returned
  // without error; after it the error is EOF with an empty line.
  Error ReadLine(std::string &line);

 private:
  bool fill();  // reads once into the free space; false when an error is pending

  Reader *src_;
  char *buf_;
  size_t size_;
  size_t r_ = 0, w_ = 0;
  Error err_;
};

// Copies `src` to `dst` until end of stream, in chunks of 32 KiB. Returns the
// bytes written and the first error other than EOF of the source.
struct CopyResult {
  int64_t n = 0;
  Error err;
};
CopyResult copy(Writer &dst, Reader &src);
// Reads everything up to end of stream into `out`; returns the first error
// other than EOF.
Error read_all(Reader &src, std::string &out);
// Reads exactly `len` bytes unless an error comes first.
IoResult read_full(Reader &src, void *buf, size_t len);

}  // namespace base
