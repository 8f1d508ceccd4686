// Compressed streams over other streams: gzip (zlib's deflate in a gzip
// wrapper) and zstd frames, and a standard output-stream adapter that writes
// into any writer.
//
// The readers decode every gzip member or zstd frame of their source in
// order; damaged data raise GZipFormatError, GZipError or ZSTDError, and
// data that end inside a gzip member or zstd frame raise GZipFormatError or
// CompressedStreamPrematureEOFError. The writers finish their stream once, at
// close or, when close was not called and nothing failed, at destruction; a
// compressed writer must be closed or destroyed before its target.
#ifndef ZOLMA_CPUB_ZIO_H
#define ZOLMA_CPUB_ZIO_H

#include "cpub/gio.h"

#include <ostream>
#include <streambuf>
#include <zlib.h>
#include <zstd.h>

namespace ZLM::IO {

class GZipReader : public AbstractReader {
public:
  static constexpr uint64_t buffer_size = 65536;

  explicit GZipReader(AbstractReader &source);
  ~GZipReader() override;
  void release() override { release_to_environment(); }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;

private:
  void fill_input();
  bool next_member();
  void inflate_step();

  AbstractReader *source_;
  z_stream stream_{};
  bool source_done_ = false;
  bool stream_end_ = false;
  uint8_t *in_ = nullptr;
  uint8_t *out_ = nullptr;
  uint64_t read_position_ = 0;
};

class GZipWriter : public AbstractWriter {
public:
  static constexpr uint64_t buffer_size = 65536;

  GZipWriter(AbstractWriter &target, int level);
  ~GZipWriter() override;
  void release() override { release_to_environment(); }

protected:
  uint64_t write_some(const void *data, uint64_t n) override;
  void do_close() override { finish(); }

private:
  bool send_output();
  void finish();
  void end_stream() noexcept;

  AbstractWriter *target_;
  z_stream stream_{};
  uint8_t *out_ = nullptr;
  uint64_t taken_ = 0;
  bool finished_ = false;
  bool ended_ = false;
};

class ZSTDReader : public AbstractReader {
public:
  explicit ZSTDReader(AbstractReader &source);
  ~ZSTDReader() override;
  void release() override { release_to_environment(); }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;

private:
  void decompress_step(int line);

  AbstractReader *source_;
  ZSTD_DStream *stream_ = nullptr;
  ZSTD_outBuffer out_{};
  ZSTD_inBuffer in_{};
  uint8_t *out_buffer_ = nullptr;
  uint8_t *in_buffer_ = nullptr;
  uint64_t in_capacity_;
  uint64_t read_position_ = 0;
  bool source_done_ = false;
  bool in_frame_ = false;  // a frame has begun and is not complete yet
};

class ZSTDWriter : public AbstractWriter {
public:
  // The level is clamped to 1 .. 22.
  ZSTDWriter(AbstractWriter &target, int level);
  ~ZSTDWriter() override;
  void release() override { release_to_environment(); }
  int level() const noexcept { return level_; }

protected:
  uint64_t write_some(const void *data, uint64_t n) override;
  void do_flush() override;
  void do_close() override;

private:
  void send_output();
  void drain(size_t (*step)(ZSTD_CStream *, ZSTD_outBuffer *), int line);
  void free_stream() noexcept;

  AbstractWriter *target_;
  ZSTD_CStream *stream_ = nullptr;
  ZSTD_outBuffer out_{};
  uint8_t *out_buffer_ = nullptr;
  int level_;
};

// A standard stream buffer whose put area (65,536 bytes) drains into a
// writer. A writer that takes fewer bytes than offered turns it not good;
// from then on nothing more is written.
class streambuf : public std::streambuf {
public:
  explicit streambuf(AbstractWriter &target) noexcept : target_(&target) {}
  ~streambuf() override;
  AbstractWriter &target() const noexcept { return *target_; }
  uint64_t pending() const noexcept { return static_cast<uint64_t>(pptr() - pbase()); }
  bool good() const noexcept { return good_; }

protected:
  int_type overflow(int_type ch) override;
  int sync() override;

private:
  bool write_pending();

  AbstractWriter *target_;
  bool good_ = true;
  char area_[65536];
};

// An output stream over a writer; its buffer is destroyed (and drained)
// before the standard stream.
class ostream : public std::ostream {
public:
  explicit ostream(AbstractWriter &target) : std::ostream(nullptr), buffer_(target)
  {
    rdbuf(&buffer_);
  }
  // Bytes the writer has taken plus the bytes waiting in the put area.
  uint64_t position() const noexcept
  {
    return buffer_.target().bytes_written() + buffer_.pending();
  }

private:
  streambuf buffer_;
};

}  // namespace ZLM::IO

#endif
