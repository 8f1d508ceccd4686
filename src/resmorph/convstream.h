// Byte sources and sinks of the solution-file converter.
//
// Input side: the abstract `Reader` (block read and single-byte get), the
// C-stream readers `FDescReader` (borrowed stream, used for standard input)
// and `FileReader` (owned stream), and `zstd::Reader`, which decompresses
// another Reader. Output side: `zstd::outstreambuf` and `gzip::streambuf`,
// standard stream buffers that compress everything written to them into a
// destination stream buffer. Compressed output is complete only after
// close(), which the destructor also runs; flushing an output stream above
// them does not complete it.
//
// Failures are thrown by value: IOError (a destination that accepts no
// bytes, an input that cannot be read), zstd::CompressionError and
// gzip::GZipError (with zlib's result code).
#ifndef ZOLMA_RESMORPH_CONVSTREAM_H
#define ZOLMA_RESMORPH_CONVSTREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <streambuf>
#include <string>
#include <vector>

#include <zlib.h>
#include <zstd.h>

namespace resmorph {

// An input that cannot be opened or read, or a destination that takes no
// bytes. `text`, when not empty, is the line the program prints for it.
struct IOError {
  std::string text;
};

// Abstract byte source.
class Reader {
public:
  Reader() = default;
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;
  // Reads up to n bytes into buf; returns the count read, 0 at the end.
  virtual size_t read(void *buf, size_t n) = 0;
  // The next byte as 0..255, or -1 at the end of the input.
  virtual int get() = 0;
  virtual ~Reader() = default;
};

// Reader over a C stream that it does not own.
class FDescReader : public Reader {
public:
  explicit FDescReader(std::FILE *stream) noexcept : stream_(stream) {}
  // A short count means the end of the input; a read error raises IOError.
  size_t read(void *buf, size_t n) override;
  int get() override;

protected:
  std::FILE *stream_;
};

// Reader over a C stream that it owns and closes.
class FileReader : public FDescReader {
public:
  explicit FileReader(std::FILE *stream) noexcept : FDescReader(stream) {}
  ~FileReader() override;
};

// Writes all n bytes to a stream buffer; a call that takes nothing raises
// IOError.
void write_fully(std::streambuf *dest, const char *data, size_t n);

namespace zstd {

// zstd reported a failure while compressing or decompressing.
struct CompressionError {};

// Decompresses the zstd frames delivered by a source Reader, which must
// outlive it. Once finished (source exhausted, or a failure) it answers
// read with 0 and get with -1 for ever.
class Reader : public resmorph::Reader {
public:
  explicit Reader(resmorph::Reader &source);
  ~Reader() override;
  size_t read(void *buf, size_t n) override;
  int get() override;

private:
  void refill();
  void finish();

  ZSTD_DStream *ctx_;
  ZSTD_outBuffer out_;
  ZSTD_inBuffer in_;
  std::vector<unsigned char> inbuf_;
  std::vector<unsigned char> outbuf_;
  size_t pos_ = 0;          // decompressed bytes already handed out
  bool active_ = true;      // decompressed data may still come
  bool source_more_ = true; // the source may still deliver bytes
  bool in_frame_ = false;   // a frame has begun and not yet ended
  resmorph::Reader &source_;
};

// Stream buffer that zstd-compresses into a destination stream buffer
// (borrowed). Levels below 1 become 1, above the maximum the maximum.
class outstreambuf : public std::streambuf {
public:
  outstreambuf(std::streambuf *dest, int level);
  ~outstreambuf() override;
  outstreambuf(const outstreambuf &) = delete;
  outstreambuf &operator=(const outstreambuf &) = delete;
  // Compresses what is buffered and ends the frame; runs once.
  void close();

protected:
  int_type overflow(int_type c) override;

private:
  void drain_output();

  static constexpr size_t put_size = 65536;
  ZSTD_CCtx *ctx_;
  ZSTD_outBuffer out_;
  ZSTD_inBuffer in_;
  char put_[put_size];
  std::vector<char> outbuf_;
  std::streambuf *dest_;
  bool active_ = true;
};

}  // namespace zstd

namespace gzip {

// A zlib call failed; code is zlib's result.
struct GZipError {
  int32_t code;
};

// Stream buffer that gzip-compresses into a destination stream buffer
// (borrowed): deflate, window bits 31, memory level 8, default strategy.
class streambuf : public std::streambuf {
public:
  streambuf(std::streambuf *dest, int level);
  ~streambuf() override;
  streambuf(const streambuf &) = delete;
  streambuf &operator=(const streambuf &) = delete;
  // Compresses what is buffered and writes the gzip trailer; runs once.
  void close();

protected:
  int_type overflow(int_type c) override;

private:
  void end_deflate() noexcept;

  static constexpr size_t buffer_size = 65536;
  z_stream zs_;
  char put_[buffer_size];
  std::vector<unsigned char> outbuf_;
  std::streambuf *dest_;
  bool active_ = true;
};

}  // namespace gzip

}  // namespace resmorph

#endif
