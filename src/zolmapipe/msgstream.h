// Framed message streams of the optimization worker, and the failure records
// that end it.
//
// A frame is a two-byte big-endian header (bit 15: last frame of the message,
// bits 14..0: payload length, at most 32767) followed by the payload. A
// message is a title line, "key:value" header lines, an empty line and a
// body, cut into frames. The worker reads messages from its standard input
// with one `MsgRead` and writes them to its standard output with one
// `MsgWrite`; task files, updates and solutions pass through them without a
// second buffer. Neither object locks: one thread reads, one thread writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

namespace zolmapipe {

// Where a failure was raised: a source file name and a line.
struct SourcePlace {
  const char *file;
  std::int32_t line;
};
#define ZOLMAPIPE_HERE (::zolmapipe::SourcePlace{__FILE__, __LINE__})

// The failure records of the worker; none derives from another.
struct StateError { SourcePlace at; };
struct PipeEnd { SourcePlace at; };
struct PipeError { SourcePlace at; };
struct ProtocolError { SourcePlace at; };
struct ProcessError { SourcePlace at; };
struct ServerStateError {
  SourcePlace at;
  std::int32_t expected;
  std::int32_t found;
};
struct ZolmaError {
  SourcePlace at;
  std::int32_t code;
  std::string text;
};
// A library call failed; raised right after the code line was written.
struct ResponseError {
  std::int32_t code;
  SourcePlace at;
};
// A failed update ends the worker with the bare response code.
struct BareResponseCode {
  std::int32_t code;
};

// "file:line:" of a place, the file without its directories.
std::string place_text(SourcePlace at);

// The code line on the error output: place, ": err = ", the code.
void write_code_line(SourcePlace at, std::int32_t code);

enum class StreamState : std::int32_t { READY = 0, MESSAGE = 1, CLOSED = 2 };

inline constexpr std::size_t kFramePayload = 32767;

// Reads framed messages from a file descriptor with blocking reads.
class MsgRead {
 public:
  explicit MsgRead(int input) : input_(input) {}
  MsgRead(const MsgRead &) = delete;
  MsgRead &operator=(const MsgRead &) = delete;

  // Starts the next message and gives its title; false once the input has
  // ended. The title stays valid until the next read.
  bool next_title(std::string &title);
  // Body bytes of the open message; 0 at its end.
  std::size_t read(void *buffer, std::size_t count);
  // One line with its LF, at most capacity - 1 bytes, zero-terminated;
  // returns its length, 0 at the end of the message.
  std::size_t read_line(char *buffer, std::size_t capacity);
  // Discards the rest of the open message; returns the bytes discarded.
  std::size_t skip();

  StreamState state() const { return state_; }

  // The read function handed to the library (handle = the reader). A
  // failure of the pipe is kept and ends the data; `rethrow_failure` raises
  // it once the library has returned.
  static std::size_t read_function(void *handle, void *dest, std::size_t count);
  void rethrow_failure();

 private:
  // Reads the next frame of the open message; false after the last frame.
  bool read_frame();
  void read_exactly(unsigned char *dest, std::size_t count);

  int input_;
  bool last_frame_ = false;
  StreamState state_ = StreamState::READY;
  unsigned char buffer_[65536];
  std::int32_t position_ = 0;
  std::int32_t fill_ = 0;
  std::exception_ptr failure_;
};

// Writes framed messages to a buffered output stream.
class MsgWrite {
 public:
  explicit MsgWrite(std::FILE *output) : output_(output) {}
  MsgWrite(const MsgWrite &) = delete;
  MsgWrite &operator=(const MsgWrite &) = delete;

  // Opens a message and writes its title line.
  void begin(const char *title);
  // Appends bytes to the open message; returns how many were taken (0 once
  // the pipe has failed).
  std::size_t write(const void *bytes, std::size_t count);
  std::size_t write(const char *text);
  // Appends count values of width 4 or 8 bytes, most significant byte first;
  // no value is split between two frames.
  void write_values(const void *values, std::size_t count, int width);
  // Emits the final frame of the open message.
  void end();
  // Ends a message that is still open.
  void close();

  StreamState state() const { return state_; }

  // The write function handed to the library (handle = the writer); a
  // failure is kept and `rethrow_failure` raises it afterwards.
  static std::size_t write_function(void *handle, const void *src, std::size_t count);
  void rethrow_failure();

 private:
  void emit(bool final);
  void put_raw(const void *bytes, std::size_t count, bool payload);

  std::FILE *output_;
  unsigned char buffer_[kFramePayload];
  std::int64_t fill_ = 0;
  StreamState state_ = StreamState::READY;
  std::exception_ptr failure_;
};

}  // namespace zolmapipe
