// Framed message streams of the worker: blocking frame reads from a file
// descriptor, frame writes to a buffered stream with a flush after each
// write, and the error-output lines of the failure records.
#include "zolmapipe/msgstream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace zolmapipe {

std::string place_text(SourcePlace at) {
  const char *name = std::strrchr(at.file, '/');
  name = name ? name + 1 : at.file;
  return std::string(name) + ":" + std::to_string(at.line) + ":";
}

void write_code_line(SourcePlace at, std::int32_t code) {
  std::fprintf(stderr, "%s: err = %d\n", place_text(at).c_str(), static_cast<int>(code));
  std::fflush(stderr);
}

// ---- MsgRead ------------------------------------------------------------------

void MsgRead::read_exactly(unsigned char *dest, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(input_, dest + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PipeEnd{ZOLMAPIPE_HERE};
    }
    if (n == 0) {
      state_ = StreamState::CLOSED;
      throw PipeEnd{ZOLMAPIPE_HERE};
    }
    got += static_cast<std::size_t>(n);
  }
}

bool MsgRead::read_frame() {
  if (position_ < fill_) throw StateError{ZOLMAPIPE_HERE};
  if (last_frame_) return false;
  if (state_ != StreamState::MESSAGE) throw StateError{ZOLMAPIPE_HERE};
  unsigned char header[2];
  read_exactly(header, 2);
  last_frame_ = (header[0] & 0x80) != 0;
  const std::int32_t length = (header[0] & 0x7F) * 256 + header[1];
  position_ = 0;
  fill_ = 0;
  read_exactly(buffer_, static_cast<std::size_t>(length));
  fill_ = length;
  return true;
}

bool MsgRead::next_title(std::string &title) {
  if (state_ == StreamState::CLOSED) return false;
  if (state_ == StreamState::MESSAGE && (!last_frame_ || position_ < fill_))
    throw StateError{ZOLMAPIPE_HERE};
  state_ = StreamState::MESSAGE;
  last_frame_ = false;
  position_ = fill_ = 0;
  read_frame();
  const unsigned char *begin = buffer_ + position_;
  const unsigned char *stop = buffer_ + fill_;
  const unsigned char *lf = std::find(begin, stop, '\n');
  title.assign(reinterpret_cast<const char *>(begin), static_cast<std::size_t>(lf - begin));
  position_ = static_cast<std::int32_t>((lf == stop ? lf : lf + 1) - buffer_);
  return true;
}

std::size_t MsgRead::read(void *buffer, std::size_t count) {
  if (state_ != StreamState::MESSAGE) return 0;
  auto *out = static_cast<unsigned char *>(buffer);
  std::size_t copied = 0;
  while (copied < count) {
    if (position_ == fill_) {
      if (last_frame_ || !read_frame()) break;
      continue;
    }
    std::size_t n = std::min(count - copied, static_cast<std::size_t>(fill_ - position_));
    std::memcpy(out + copied, buffer_ + position_, n);
    position_ += static_cast<std::int32_t>(n);
    copied += n;
  }
  return copied;
}

std::size_t MsgRead::read_line(char *buffer, std::size_t capacity) {
  if (capacity == 0 || state_ != StreamState::MESSAGE) return 0;
  std::size_t length = 0;
  while (length < capacity - 1) {
    if (position_ == fill_) {
      if (last_frame_ || !read_frame()) break;
      continue;
    }
    const char c = static_cast<char>(buffer_[position_++]);
    buffer[length++] = c;
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return length;
}

std::size_t MsgRead::skip() {
  if (state_ != StreamState::MESSAGE) return 0;
  std::size_t discarded = static_cast<std::size_t>(fill_ - position_);
  position_ = fill_;
  while (!last_frame_) {
    read_frame();
    discarded += static_cast<std::size_t>(fill_);
    position_ = fill_;
  }
  state_ = StreamState::READY;
  return discarded;
}

std::size_t MsgRead::read_function(void *handle, void *dest, std::size_t count) {
  auto *reader = static_cast<MsgRead *>(handle);
  if (reader->failure_) return 0;
  try {
    return reader->read(dest, count);
  } catch (...) {
    reader->failure_ = std::current_exception();
    return 0;
  }
}

void MsgRead::rethrow_failure() {
  if (std::exception_ptr failure = std::exchange(failure_, nullptr))
    std::rethrow_exception(failure);
}

// ---- MsgWrite -----------------------------------------------------------------

// Writes bytes to the output stream; a short write of a payload closes the
// writer.
void MsgWrite::put_raw(const void *bytes, std::size_t count, bool payload) {
  if (count > 0 && std::fwrite(bytes, 1, count, output_) != count) {
    if (payload) state_ = StreamState::CLOSED;
    throw PipeError{ZOLMAPIPE_HERE};
  }
}

void MsgWrite::emit(bool final) {
  if (state_ != StreamState::MESSAGE) return;
  if (!final && fill_ == 0) return;
  const unsigned char header[2] = {
      static_cast<unsigned char>(((fill_ / 256) & 0x7F) | (final ? 0x80 : 0)),
      static_cast<unsigned char>(fill_ & 0xFF)};
  if (final) state_ = StreamState::READY;
  put_raw(header, 2, false);
  put_raw(buffer_, static_cast<std::size_t>(fill_), true);
  fill_ = 0;
  if (std::fflush(output_) != 0) {
    state_ = StreamState::CLOSED;
    throw PipeError{ZOLMAPIPE_HERE};
  }
}

void MsgWrite::begin(const char *title) {
  if (state_ == StreamState::CLOSED) throw PipeEnd{ZOLMAPIPE_HERE};
  state_ = StreamState::MESSAGE;
  write(title);
  write("\n", 1);
}

std::size_t MsgWrite::write(const void *bytes, std::size_t count) {
  if (state_ == StreamState::CLOSED) return 0;
  if (state_ == StreamState::READY) throw StateError{ZOLMAPIPE_HERE};
  const auto *in = static_cast<const unsigned char *>(bytes);
  std::size_t left = count;
  try {
    if (fill_ > 0) {
      std::size_t n = std::min(kFramePayload - static_cast<std::size_t>(fill_), left);
      std::memcpy(buffer_ + fill_, in, n);
      fill_ += static_cast<std::int64_t>(n);
      in += n;
      left -= n;
      if (static_cast<std::size_t>(fill_) == kFramePayload) emit(false);
    }
    while (left >= kFramePayload) {
      static const unsigned char full[2] = {0x7F, 0xFF};
      put_raw(full, 2, false);
      put_raw(in, kFramePayload, true);
      in += kFramePayload;
      left -= kFramePayload;
    }
    if (std::fflush(output_) != 0) {
      state_ = StreamState::CLOSED;
      throw PipeError{ZOLMAPIPE_HERE};
    }
  } catch (...) {
    std::fputs("MsgWrite::write: Exception!!\n", stderr);
    std::fflush(stderr);
    throw;
  }
  std::memcpy(buffer_ + fill_, in, left);
  fill_ += static_cast<std::int64_t>(left);
  return count;
}

std::size_t MsgWrite::write(const char *text) { return write(text, std::strlen(text)); }

void MsgWrite::write_values(const void *values, std::size_t count, int width) {
  if (state_ == StreamState::READY) throw StateError{ZOLMAPIPE_HERE};
  if (state_ == StreamState::CLOSED) return;
  const auto *in = static_cast<const unsigned char *>(values);
  const std::size_t w = static_cast<std::size_t>(width);
  for (std::size_t i = 0; i < count; ++i, in += w) {
    if (kFramePayload - static_cast<std::size_t>(fill_) < w) emit(false);
    std::uint64_t value = 0;
    if (w == 4) {
      std::uint32_t v32;
      std::memcpy(&v32, in, 4);
      value = v32;
    } else {
      std::memcpy(&value, in, 8);
    }
    for (std::size_t b = 0; b < w; ++b)
      buffer_[fill_++] = static_cast<unsigned char>(value >> (8 * (w - 1 - b)));
    if (static_cast<std::size_t>(fill_) == kFramePayload) emit(false);
  }
}

void MsgWrite::end() { emit(true); }

void MsgWrite::close() {
  if (state_ == StreamState::MESSAGE) emit(true);
}

std::size_t MsgWrite::write_function(void *handle, const void *src, std::size_t count) {
  auto *writer = static_cast<MsgWrite *>(handle);
  if (writer->failure_) return 0;
  try {
    return writer->write(src, count);
  } catch (...) {
    writer->failure_ = std::current_exception();
    return 0;
  }
}

void MsgWrite::rethrow_failure() {
  if (std::exception_ptr failure = std::exchange(failure_, nullptr))
    std::rethrow_exception(failure);
}

}  // namespace zolmapipe
