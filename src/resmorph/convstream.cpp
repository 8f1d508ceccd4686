// Byte sources and compressing stream buffers of the converter: C-stream
// readers, the zstd decompressing reader, and the zstd and gzip output
// buffers. A buffer that hits a failure closes itself for good, so that the
// destructor does not retry a write that already failed.
#include "resmorph/convstream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace resmorph {

size_t FDescReader::read(void *buf, size_t n)
{
  const size_t got = std::fread(buf, 1, n, stream_);
  if (got < n && std::ferror(stream_)) throw IOError{};
  return got;
}

int FDescReader::get() { return std::getc(stream_); }

FileReader::~FileReader()
{
  if (stream_) std::fclose(stream_);
}

void write_fully(std::streambuf *dest, const char *data, size_t n)
{
  while (n > 0) {
    const std::streamsize took = dest->sputn(data, static_cast<std::streamsize>(n));
    if (took <= 0) throw IOError{};
    data += took;
    n -= static_cast<size_t>(took);
  }
}

namespace zstd {

Reader::Reader(resmorph::Reader &source)
    : ctx_(ZSTD_createDStream()),
      inbuf_(ZSTD_DStreamInSize(), 0),
      outbuf_(ZSTD_DStreamOutSize(), 0),
      source_(source)
{
  if (!ctx_) throw std::bad_alloc();
  ZSTD_initDStream(ctx_);
  out_ = {outbuf_.data(), outbuf_.size(), 0};
  in_ = {inbuf_.data(), 0, 0};
}

Reader::~Reader() { ZSTD_freeDStream(ctx_); }

// The source is exhausted: the stream ends, cleanly only between frames.
void Reader::finish()
{
  active_ = false;
  source_more_ = false;
  if (in_frame_) throw CompressionError{};
}

// Makes decompressed bytes available unless the stream has ended. A
// decompression call that consumes input without producing output (a block
// still incomplete in the input buffer) is followed by more input rather
// than taken as the end.
void Reader::refill()
{
  if (pos_ < out_.pos || !active_) return;
  for (;;) {
    if (in_.pos == in_.size) {
      if (!source_more_) return finish();
      in_.pos = 0;
      in_.size = source_.read(inbuf_.data(), inbuf_.size());
      if (in_.size == 0) return finish();
    }
    out_.pos = 0;
    pos_ = 0;
    const size_t r = ZSTD_decompressStream(ctx_, &out_, &in_);
    if (ZSTD_isError(r)) {
      active_ = false;
      source_more_ = false;
      throw CompressionError{};
    }
    in_frame_ = r != 0;
    if (out_.pos > 0) return;
  }
}

size_t Reader::read(void *buf, size_t n)
{
  auto *dst = static_cast<unsigned char *>(buf);
  size_t copied = 0;
  while (copied < n) {
    if (pos_ == out_.pos) refill();
    if (pos_ == out_.pos) break;
    const size_t k = std::min(n - copied, out_.pos - pos_);
    std::memcpy(dst + copied, outbuf_.data() + pos_, k);
    pos_ += k;
    copied += k;
  }
  return copied;
}

int Reader::get()
{
  if (pos_ == out_.pos) refill();
  if (pos_ == out_.pos) return -1;
  return outbuf_[pos_++];
}

outstreambuf::outstreambuf(std::streambuf *dest, int level)
    : ctx_(ZSTD_createCCtx()), put_{}, outbuf_(ZSTD_CStreamOutSize(), 0), dest_(dest)
{
  if (!ctx_) throw std::bad_alloc();
  level = std::clamp(level, 1, ZSTD_maxCLevel());
  ZSTD_CCtx_setParameter(ctx_, ZSTD_c_compressionLevel, level);
  out_ = {outbuf_.data(), outbuf_.size(), 0};
  in_ = {put_, 0, 0};
  setp(put_, put_ + put_size);
}

outstreambuf::~outstreambuf()
{
  try {
    close();
  } catch (...) {
    // A failure here was either reported by an earlier close() or happens
    // while another error is being handled; the stream stays incomplete.
  }
  ZSTD_freeCCtx(ctx_);
}

void outstreambuf::drain_output()
{
  write_fully(dest_, static_cast<const char *>(out_.dst), out_.pos);
  out_.pos = 0;
}

outstreambuf::int_type outstreambuf::overflow(int_type c)
{
  if (!active_) return traits_type::eof();
  try {
    in_ = {put_, static_cast<size_t>(pptr() - pbase()), 0};
    while (in_.pos < in_.size) {
      const size_t r = ZSTD_compressStream2(ctx_, &out_, &in_, ZSTD_e_continue);
      if (ZSTD_isError(r)) throw CompressionError{};
      drain_output();
    }
  } catch (...) {
    active_ = false;
    throw;
  }
  setp(put_, put_ + put_size);
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

void outstreambuf::close()
{
  overflow(traits_type::eof());
  if (!active_) return;
  active_ = false;
  ZSTD_inBuffer none = {nullptr, 0, 0};
  const size_t flushed = ZSTD_compressStream2(ctx_, &out_, &none, ZSTD_e_flush);
  if (ZSTD_isError(flushed)) throw CompressionError{};
  drain_output();
  for (;;) {
    const size_t left = ZSTD_compressStream2(ctx_, &out_, &none, ZSTD_e_end);
    if (ZSTD_isError(left)) throw CompressionError{};
    drain_output();
    if (left == 0) break;
  }
}

}  // namespace zstd

namespace gzip {

streambuf::streambuf(std::streambuf *dest, int level)
    : zs_{}, put_{}, outbuf_(buffer_size, 0), dest_(dest)
{
  const int r = deflateInit2(&zs_, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  if (r == Z_MEM_ERROR) throw std::bad_alloc();
  if (r != Z_OK) throw GZipError{r};
  zs_.next_out = outbuf_.data();
  zs_.avail_out = buffer_size;
  setp(put_, put_ + buffer_size);
}

streambuf::~streambuf()
{
  try {
    close();
  } catch (...) {
    // Reported by an earlier close(), or another error is being handled.
  }
  end_deflate();
}

void streambuf::end_deflate() noexcept
{
  if (active_) deflateEnd(&zs_);
  active_ = false;
}

streambuf::int_type streambuf::overflow(int_type c)
{
  if (!active_) return traits_type::eof();
  try {
    zs_.next_in = reinterpret_cast<Bytef *>(put_);
    zs_.avail_in = static_cast<uInt>(pptr() - pbase());
    while (zs_.avail_in > 0) {
      const int r = deflate(&zs_, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_BUF_ERROR) throw GZipError{r};
      write_fully(dest_, reinterpret_cast<const char *>(outbuf_.data()),
                  buffer_size - zs_.avail_out);
      zs_.next_out = outbuf_.data();
      zs_.avail_out = buffer_size;
    }
  } catch (...) {
    end_deflate();
    throw;
  }
  setp(put_, put_ + buffer_size);
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

void streambuf::close()
{
  overflow(traits_type::eof());
  if (!active_) return;
  try {
    int r;
    do {
      zs_.next_out = outbuf_.data();
      zs_.avail_out = buffer_size;
      r = deflate(&zs_, Z_FINISH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) throw GZipError{r};
      write_fully(dest_, reinterpret_cast<const char *>(outbuf_.data()),
                  buffer_size - zs_.avail_out);
    } while (r != Z_STREAM_END);
  } catch (...) {
    end_deflate();
    throw;
  }
  end_deflate();
}

}  // namespace gzip

}  // namespace resmorph
