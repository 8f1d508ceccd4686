// Byte streams: the reader and writer bases every stream of the library
// derives from, the stream errors, the streams over caller callbacks, and the
// buffered, fixed-size and in-memory streams.
//
// A reader pulls bytes through `read_some`, a writer pushes them through
// `write_some`; the non-virtual operations of the bases keep the state
// (closed, ended or failed) and the byte counts, and turn an exception of a
// hook into a state change before passing it on. No stream owns the stream
// below it unless its class says so.
#ifndef ZOLMA_CPUB_GIO_H
#define ZOLMA_CPUB_GIO_H

#include "cpub/sysenv.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string_view>
#include <utility>

namespace ZLM::IO {

// Source-file tags carried by the exceptions of the stream layer.
inline constexpr const char *gio_file = "src/cpub/gio";
inline constexpr const char *fdio_file = "src/cpub/fdio";
inline constexpr const char *zio_file = "src/cpub/zio";
inline constexpr const char *baio_file = "src/cpub/baio";
inline constexpr const char *tarfile_file = "src/cpub/tarfile";

// ---------------------------------------------------------------------------
// Errors. Every stream error names the module and line that raised it.

class Error : public std::exception {
public:
  Error(const char *file, int line) noexcept : file_(file), line_(line) {}
  const char *what() const noexcept override { return "IO::Error"; }
  const char *file() const noexcept { return file_; }
  int32_t line() const noexcept { return line_; }

private:
  const char *file_;
  int32_t line_;
};

class InputError : public Error {
public:
  using Error::Error;
  const char *what() const noexcept override { return "IO::InputError"; }
};

class OutputError : public Error {
public:
  using Error::Error;
  const char *what() const noexcept override { return "IO::OutputIOError"; }
};

// Writing to a closed or failed writer, or a writer that took nothing.
class InvalidStreamWriteException : public Error {
public:
  using Error::Error;
  const char *what() const noexcept override { return "IO::InvalidStreamWriteException"; }
};

// A stream of known length closed before all of its bytes went through.
class IncompleteIOError : public InputError {
public:
  IncompleteIOError(const char *file, int line, uint64_t remains) noexcept;
  const char *what() const noexcept override { return message_; }
  uint64_t remains() const noexcept { return remains_; }

private:
  uint64_t remains_;
  char message_[64];
};

class FileOpenError : public Error {
public:
  using Error::Error;
  const char *what() const noexcept override { return "IO::FileOpenError"; }
};

class FileWriteError : public OutputError {
public:
  using OutputError::OutputError;
};

// A zlib step that failed; code is zlib's result.
class GZipError : public Error {
public:
  GZipError(const char *file, int line, int32_t code) noexcept;
  const char *what() const noexcept override { return message_; }
  int32_t code() const noexcept { return code_; }

private:
  int32_t code_;
  char message_[48];
};

// Damaged or truncated gzip data.
class GZipFormatError : public InputError {
public:
  using InputError::InputError;
  const char *what() const noexcept override { return "IO::GZipFormatError"; }
};

// A zstd step that failed; code is zstd's result.
class ZSTDError : public Error {
public:
  ZSTDError(const char *file, int line, uint64_t code) noexcept;
  const char *what() const noexcept override { return message_; }
  uint64_t code() const noexcept { return code_; }

private:
  uint64_t code_;
  char message_[64];
};

class ZSTDFormatError : public InputError {
public:
  using InputError::InputError;
};

// Compressed data that end inside a frame.
class CompressedStreamPrematureEOFError : public InputError {
public:
  using InputError::InputError;
  const char *what() const noexcept override { return "IO::CompressedStreamPrematureEOFError"; }
};

// ---------------------------------------------------------------------------
// Stream objects that live in their environment's memory. `create` allocates
// one there; the object's `release` destroys it and frees the block.

template <class T, class... Args>
T *create(sysenvt *env, Args &&...args)
{
  void *block = sysenv_alloc(env, gio_file, 54, 1, sizeof(T));
  if (!block) throw std::bad_alloc();
  try {
    return ::new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    sysenv_free(env, gio_file, 67, block);
    throw;
  }
}

// ---------------------------------------------------------------------------
// Reader base.

class AbstractReader {
public:
  explicit AbstractReader(sysenvt *env) noexcept : env_(env) {}
  virtual ~AbstractReader() = default;
  AbstractReader(const AbstractReader &) = delete;
  AbstractReader &operator=(const AbstractReader &) = delete;

  // One call of read_some: at most n bytes, 0 at the end.
  uint64_t read(void *buffer, uint64_t n);
  // Exactly n bytes unless the data end first.
  uint64_t read_full(void *buffer, uint64_t n);
  // Appends up to n bytes (n = 0: everything up to the end) to a text with
  // an append(const char *, size_t) operation.
  template <class Text>
  void read_to_string(Text &text, uint64_t n = 0);
  void close();

  // Destroys the object and frees its memory the way it was obtained.
  virtual void release() = 0;

  sysenvt *environment() const noexcept { return env_; }
  bool is_closed() const noexcept { return closed_; }
  bool has_ended() const noexcept { return ended_; }
  uint64_t bytes_read() const noexcept { return bytes_read_; }

protected:
  // At most n bytes (n > 0); 0 means there is no more data. Never called
  // after the end, after a failure or after close.
  virtual uint64_t read_some(void *buffer, uint64_t n) = 0;
  // Runs once, from close.
  virtual void do_close() {}

  void set_ended() noexcept { ended_ = true; }
  // Clears the closed and end marks so that the reader can be read again
  // (a reader over a sequence of parts starting the next part).
  void reopen() noexcept { closed_ = ended_ = false; }
  // release() of classes made with create().
  void release_to_environment() noexcept;

private:
  sysenvt *env_;
  bool closed_ = false;
  bool ended_ = false;
  uint64_t bytes_read_ = 0;
};

template <class Text>
void AbstractReader::read_to_string(Text &text, uint64_t n)
{
  if (closed_ || ended_) return;
  char block[1024];
  uint64_t left = n;
  for (;;) {
    uint64_t want = n == 0 ? sizeof block : (left < sizeof block ? left : sizeof block);
    uint64_t got = read(block, want);
    if (got == 0) return;
    text.append(block, got);
    if (n != 0) {
      left -= got;
      if (left == 0) return;
    }
  }
}

// ---------------------------------------------------------------------------
// Writer base.

class AbstractWriter {
public:
  explicit AbstractWriter(sysenvt *env) noexcept : env_(env) {}
  virtual ~AbstractWriter() = default;
  AbstractWriter(const AbstractWriter &) = delete;
  AbstractWriter &operator=(const AbstractWriter &) = delete;

  // One call of write_some. Raises InvalidStreamWriteException on a closed or
  // failed writer and when write_some takes nothing.
  uint64_t write(const void *data, uint64_t n);
  // Repeated write until all n bytes are taken; returns the bytes taken.
  uint64_t write_all(const void *data, uint64_t n);
  // Copies everything the reader delivers; returns the bytes written.
  uint64_t copy_from(AbstractReader &reader);
  // Writes a zero-terminated text without its terminator; true when all of
  // it was taken.
  bool write_cstring(const char *text);
  void close();
  void flush();

  virtual void release() = 0;

  sysenvt *environment() const noexcept { return env_; }
  bool is_closed() const noexcept { return closed_; }
  bool has_failed() const noexcept { return failed_; }
  uint64_t bytes_written() const noexcept { return bytes_written_; }

protected:
  // Takes at most n bytes (n > 0); 0 means the writer cannot take data.
  virtual uint64_t write_some(const void *data, uint64_t n) = 0;
  // Run by close after do_flush. The closed flag is already set then.
  virtual void do_close() {}
  // Run by flush and by close.
  virtual void do_flush() {}

  void set_failed() noexcept { failed_ = true; }
  void release_to_environment() noexcept;

private:
  bool failed_ = false;
  bool closed_ = false;
  sysenvt *env_;
  uint64_t bytes_written_ = 0;
};

// ---------------------------------------------------------------------------
// Streams over functions of the caller.

using ReadFunc = uint64_t (*)(void *handle, void *buffer, uint64_t n);
using WriteFunc = uint64_t (*)(void *handle, const void *data, uint64_t n);
using HandleFunc = void (*)(void *handle);

// Reads through read(handle, buffer, n) until it returns 0; close(handle) is
// called by close, or by destruction when the reader was not closed.
class Reader : public AbstractReader {
public:
  Reader(sysenvt *env, void *handle, ReadFunc read, HandleFunc close) noexcept;
  ~Reader() override;
  void release() override { release_to_environment(); }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;
  void do_close() override;

private:
  bool done_ = false;
  void *handle_;
  ReadFunc read_;
  HandleFunc close_;
};

// Writes through write(handle, data, n); 0 taken is a failure. Destruction of
// a writer that neither failed nor was closed flushes and then closes.
class Writer : public AbstractWriter {
public:
  Writer(sysenvt *env, void *handle, WriteFunc write, HandleFunc close, HandleFunc flush) noexcept;
  ~Writer() override;
  void release() override { release_to_environment(); }

protected:
  uint64_t write_some(const void *data, uint64_t n) override;
  void do_close() override;
  void do_flush() override;

private:
  void *handle_;
  bool done_ = false;
  WriteFunc write_;
  HandleFunc close_;
  HandleFunc flush_;
};

// The read callback that lets the system file streams read from a reader:
// `read` on the reader; an exception gives 0 (the reader has then ended).
uint64_t reader_read_callback(AbstractReader *reader, void *buffer, uint64_t n) noexcept;

// The one-time start of the socket layer. Nothing needs starting on this
// platform; the call only records that it happened.
void sockio_startup() noexcept;
bool sockio_started() noexcept;

// ---------------------------------------------------------------------------
// Buffered reader: cheap single bytes, lines and whole items over a source.

class BufferedReader : public AbstractReader {
public:
  // The buffer (size 0: none) comes from the source's environment.
  BufferedReader(AbstractReader &source, uint64_t size);
  ~BufferedReader() override;
  void release() override { release_to_environment(); }

  // Makes the buffer hold new data once it is used up; sets ended when the
  // source gives nothing more.
  void refill();

  // The next byte, or -1 at the end.
  int get_byte()
  {
    if (position_ >= fill_) {
      refill();
      if (position_ >= fill_) return -1;
    }
    ++consumed_;
    return buffer_[position_++];
  }

  // The bytes held and not yet handed out, after refilling a used-up
  // buffer (count 0 at the end); hand_out(n) takes the first n of them. A
  // scanner works on runs of bytes this way, without a call per byte.
  const uint8_t *held_bytes(uint64_t *count)
  {
    if (position_ >= fill_) refill();
    *count = fill_ - position_;
    return buffer_ + position_;
  }
  void hand_out(uint64_t n)
  {
    position_ += n;
    consumed_ += n;
  }

  // Takes bytes up to and including the next '\n', at most n of them, into
  // buffer (which holds n + 1 bytes) and terminates them; returns the count.
  uint64_t read_line(char *buffer, uint64_t n);
  // Appends bytes up to and including the next '\n', at most n, to a text. A
  // byte with the high bit set is taken from the stream and ends the call
  // without being appended.
  template <class Text>
  uint64_t read_line_to_string(Text &text, uint64_t n);

  // Whole items of `size` bytes, at most count; an incomplete trailing item
  // stays in the buffer and comes first at the next read.
  virtual uint64_t read_items_buffered(void *buffer, uint64_t size, uint64_t count);
  virtual uint64_t read_items(void *buffer, uint64_t size, uint64_t count);

  // Bytes handed out by get_byte, the line reads and the item reads.
  uint64_t consumed() const noexcept { return consumed_; }
  uint64_t buffered() const noexcept { return fill_ - position_; }
  AbstractReader &source() const noexcept { return *source_; }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;

private:
  uint64_t fill_from_source(uint8_t *to, uint64_t n);
  uint64_t keep_partial_item(uint8_t *out, uint64_t delivered, uint64_t size);

  AbstractReader *source_;
  uint64_t fill_ = 0;
  uint64_t position_ = 0;
  uint8_t *buffer_ = nullptr;
  uint64_t size_;
  uint64_t consumed_ = 0;
};

template <class Text>
uint64_t BufferedReader::read_line_to_string(Text &text, uint64_t n)
{
  uint64_t taken = 0;
  while (taken < n) {
    int c = get_byte();
    if (c < 0 || c >= 0x80) break;
    char ch = static_cast<char>(c);
    text.append(&ch, 1);
    ++taken;
    if (ch == '\n') break;
  }
  return taken;
}

// ---------------------------------------------------------------------------
// Buffered writer: collects small writes; in line mode it sends complete
// lines at once.

class BufferedWriter : public AbstractWriter {
public:
  BufferedWriter(AbstractWriter &target, uint64_t capacity, bool line_mode);
  ~BufferedWriter() override;
  void release() override { release_to_environment(); }

  // Writes the buffered bytes to the target. False when this writer failed or
  // was closed, the target is closed, or not everything went out (the bytes
  // not taken stay buffered); true with an empty buffer otherwise.
  bool flush_buffer();

  bool good() const noexcept { return good_; }
  bool line_mode() const noexcept { return line_mode_; }
  uint64_t buffered() const noexcept { return fill_; }
  uint64_t capacity() const noexcept { return capacity_; }
  const uint8_t *buffer_data() const noexcept { return buffer_; }
  AbstractWriter &target() const noexcept { return *target_; }

protected:
  uint64_t write_some(const void *data, uint64_t n) override { return write_buffered(data, n); }
  void do_close() override;
  virtual uint64_t write_buffered(const void *data, uint64_t n);
  virtual void flush_buffered();

private:
  bool write_out();
  uint64_t write_straight(const uint8_t *data, uint64_t n);
  uint64_t write_plain(const uint8_t *data, uint64_t n);
  uint64_t write_lines(const uint8_t *data, uint64_t n);

  AbstractWriter *target_;
  uint64_t fill_ = 0;
  uint8_t *buffer_ = nullptr;
  uint64_t capacity_;
  bool good_ = true;
  bool line_mode_;
};

// ---------------------------------------------------------------------------
// Streams limited to a known number of bytes. In strict mode, closing one
// before all bytes went through raises IncompleteIOError.

class FixedSizeReader : public AbstractReader {
public:
  FixedSizeReader(AbstractReader &source, uint64_t limit, bool strict) noexcept;
  void release() override { release_to_environment(); }
  uint64_t remaining() const noexcept { return remaining_; }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;
  void do_close() override;

private:
  AbstractReader *source_;
  uint64_t remaining_;
  bool strict_;
};

class FixedSizeWriter : public AbstractWriter {
public:
  FixedSizeWriter(AbstractWriter &target, uint64_t limit, bool strict) noexcept;
  void release() override { release_to_environment(); }
  uint64_t remaining() const noexcept { return remaining_; }
  AbstractWriter &target() const noexcept { return *target_; }

protected:
  uint64_t write_some(const void *data, uint64_t n) override;
  void do_close() override;

private:
  AbstractWriter *target_;
  uint64_t remaining_;
  bool strict_;
};

// ---------------------------------------------------------------------------
// Reads a block of memory that the caller keeps alive.

class StringReader : public AbstractReader {
public:
  StringReader(std::string_view text, sysenvt *env) noexcept : AbstractReader(env), text_(text) {}
  void release() override {}

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;

private:
  std::string_view text_;
  uint64_t position_ = 0;
};

}  // namespace ZLM::IO

#endif
