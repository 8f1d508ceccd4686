// gzip and zstd streams and the output-stream adapter. Buffers come from the
// stream's environment; allocation failures raise std::bad_alloc.
#include "cpub/zio.h"

#include <algorithm>
#include <cstring>

namespace ZLM::IO {

namespace {
// Turns a null from the allocator into std::bad_alloc, so callers use the result unchecked.
// Whatever they allocated before the call stays theirs to free.
uint8_t *env_buffer(sysenvt *env, uint64_t bytes)
{
  auto *p = static_cast<uint8_t *>(sysenv_calloc(env, zio_file, 60, bytes, 1));
  if (!p) throw std::bad_alloc();
  return p;
}

// Called from inside zlib, so failure is returned as null rather than thrown through C frames;
// zlib then reports Z_MEM_ERROR, which the GZipWriter constructor turns into std::bad_alloc. The
// env argument is the stream's opaque pointer.
voidpf zlib_alloc(voidpf env, uInt items, uInt size)
{
  return sysenv_calloc(static_cast<sysenvt *>(env), zio_file, 355, items, size);
}

void zlib_free(voidpf env, voidpf block)
{
  sysenv_free(static_cast<sysenvt *>(env), zio_file, 357, block);
}

// Lines of the zstd writer's failures.
constexpr int kLineZstdInit = 520;
constexpr int kLineZstdCompress = 545;
constexpr int kLineZstdFlush = 560;
constexpr int kLineZstdEnd = 575;
constexpr int kLineZstdShortWrite = 590;
constexpr int kLineZstdTruncated = 192;
}  // namespace

// ---------------------------------------------------------------------------
// GZipReader

GZipReader::GZipReader(AbstractReader &source)
    : AbstractReader(source.environment()), source_(&source)
{
  // The destructor does not run for a constructor that throws, so each failure below releases by
  // hand what has been acquired up to that point.
  in_ = env_buffer(environment(), buffer_size);
  try {
    out_ = env_buffer(environment(), buffer_size);
  } catch (...) {
    sysenv_free(environment(), zio_file, 67, in_);
    throw;
  }
  stream_.next_in = in_;
  stream_.avail_in = 0;
  // 47 is 15 + 32: the largest window of 2^15 bytes, plus zlib's automatic detection of a gzip or
  // zlib header.
  int rc = inflateInit2(&stream_, 47);
  if (rc != Z_OK) {
    sysenv_free(environment(), zio_file, 67, out_);
    sysenv_free(environment(), zio_file, 67, in_);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    throw GZipError(zio_file, 252, rc);
  }
  // A fully free output buffer means that nothing has been produced yet, so the first read_some
  // goes on to fetch input and inflate.
  stream_.next_out = out_;
  stream_.avail_out = buffer_size;
}

GZipReader::~GZipReader()
{
  inflateEnd(&stream_);
  sysenv_free(environment(), zio_file, 67, out_);
  sysenv_free(environment(), zio_file, 67, in_);
}

// Overwrites in_ from the front, so it may run only when avail_in is 0. A short read is normal;
// only a read of 0 bytes marks the end of the source.
void GZipReader::fill_input()
{
  uint64_t got = source_->read(in_, buffer_size);
  stream_.next_in = in_;
  stream_.avail_in = static_cast<uInt>(got);
  if (got == 0) source_done_ = true;
}

// After the end of a member: another member follows when the source holds
// more bytes; a trailing byte that does not start one is a format error of
// the next inflate step.
bool GZipReader::next_member()
{
  while (stream_.avail_in == 0 && !source_done_) fill_input();
  if (stream_.avail_in == 0) return false;
  // The reset leaves next_in and avail_in alone, so bytes already buffered behind the finished
  // member become the start of the next one.
  inflateReset(&stream_);
  stream_end_ = false;
  return true;
}

// Restarts the output buffer at its front, which discards its contents; read_some calls it only
// once every produced byte has been delivered.
void GZipReader::inflate_step()
{
  stream_.next_out = out_;
  stream_.avail_out = buffer_size;
  read_position_ = 0;
  int rc = inflate(&stream_, Z_NO_FLUSH);
  switch (rc) {
  case Z_OK: return;
  case Z_STREAM_END: stream_end_ = true; return;
  // No progress with the whole output buffer free: the data end inside a
  // member.
  case Z_BUF_ERROR: throw GZipFormatError(zio_file, 303);
  case Z_MEM_ERROR: throw GZipError(zio_file, 306, rc);
  case Z_STREAM_ERROR: throw GZipError(zio_file, 309, rc);
  case Z_DATA_ERROR: throw GZipError(zio_file, 312, rc);
  default: throw GZipError(zio_file, 315, rc);
  }
}

// Returns fewer than n bytes only when the source ends after a complete member. The order of the
// branches matters: produced bytes go out before stream_end_ is looked at, because the step that
// ends a member can also yield its last data. An empty source never reaches a member's end, so it
// raises GZipFormatError instead of giving 0 bytes.
uint64_t GZipReader::read_some(void *buffer, uint64_t n)
{
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t delivered = 0;
  while (delivered < n) {
    // Bytes the last inflate step put into out_; those below read_position_ are already delivered.
    // With 30 bytes left and 100 wanted, this pass copies 30 and later passes supply the other 70.
    uint64_t produced = buffer_size - stream_.avail_out;
    if (produced > read_position_) {
      uint64_t take = std::min(produced - read_position_, n - delivered);
      std::memcpy(out + delivered, out_ + read_position_, take);
      read_position_ += take;
      delivered += take;
    } else if (stream_end_) {
      if (!next_member()) break;
    } else if (stream_.avail_in == 0 && !source_done_) {
      fill_input();
    } else {
      inflate_step();
    }
  }
  return delivered;
}

// ---------------------------------------------------------------------------
// GZipWriter

GZipWriter::GZipWriter(AbstractWriter &target, int level)
    : AbstractWriter(target.environment()), target_(&target)
{
  out_ = env_buffer(environment(), buffer_size);
  // zlib reads the allocation hooks during deflateInit2, so they must be set before it.
  stream_.zalloc = zlib_alloc;
  stream_.zfree = zlib_free;
  stream_.opaque = environment();
  // 31 is 15 + 16: the largest window, with a gzip header and trailer instead of the zlib ones.
  int rc = deflateInit2(&stream_, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) {
    sysenv_free(environment(), zio_file, 67, out_);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    throw GZipError(zio_file, 382, rc);
  }
  stream_.next_out = out_;
  stream_.avail_out = buffer_size;
}

GZipWriter::~GZipWriter()
{
  // An exception must not leave a destructor, so a failure to finish is dropped here. The
  // compressor state and the buffer are released below in either case.
  if (!finished_ && !has_failed() && !is_closed()) {
    try {
      finish();
    } catch (...) {
    }
  }
  end_stream();
  sysenv_free(environment(), zio_file, 67, out_);
}

void GZipWriter::end_stream() noexcept
{
  // Both finish and the destructor come here; the flag keeps deflateEnd from running twice on one
  // stream.
  if (!ended_) deflateEnd(&stream_);
  ended_ = true;
}

// Sends the compressed bytes waiting in the output buffer. When the target
// takes fewer, the rest moves to the front and false is returned.
bool GZipWriter::send_output()
{
  uint64_t pending = buffer_size - stream_.avail_out;
  if (pending == 0) return true;
  uint64_t got = target_->write_all(out_, pending);
  // If 100 bytes wait and the target takes 60, the last 40 move to the front and next_out points
  // just behind them, so later output follows in the right order.
  std::memmove(out_, out_ + got, pending - got);
  stream_.next_out = out_ + (pending - got);
  stream_.avail_out = static_cast<uInt>(buffer_size - (pending - got));
  return got == pending;
}

uint64_t GZipWriter::write_some(const void *data, uint64_t n)
{
  auto *in = static_cast<const uint8_t *>(data);
  uint64_t consumed = 0;
  while (consumed < n) {
    // avail_in is a 32-bit count, so larger inputs go in pieces: 5,000,000,000 bytes become
    // 4,294,967,295 and then 705,032,705.
    uint64_t piece = std::min<uint64_t>(n - consumed, 4294967295u);
    stream_.next_in = const_cast<Bytef *>(in + consumed);
    stream_.avail_in = static_cast<uInt>(piece);
    while (stream_.avail_in > 0) {
      int rc = deflate(&stream_, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw GZipError(zio_file, 413, rc);
      // The count covers input the compressor has absorbed, even if its compressed form still
      // waits in out_. With a first piece of 1000 bytes and avail_in at 200, it is 800.
      if (!send_output()) return consumed + piece - stream_.avail_in;
    }
    consumed += piece;
  }
  taken_ += n;
  return n;
}

void GZipWriter::finish()
{
  if (finished_) return;
  // Set before the work, so that after an exception the destructor does not try to finish a second
  // time.
  finished_ = true;
  // A short write can leave avail_in counting bytes of a caller's buffer that may no longer exist;
  // deflate must not read them now.
  stream_.avail_in = 0;
  for (;;) {
    // Z_OK means that more output is to come, so the step repeats with an emptied buffer until
    // Z_STREAM_END confirms that the trailer is out.
    int rc = deflate(&stream_, Z_FINISH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
      throw GZipError(zio_file, 468, rc);
    if (!send_output()) throw OutputError(zio_file, 475);
    if (rc == Z_STREAM_END) break;
  }
  end_stream();
}

// ---------------------------------------------------------------------------
// ZSTDReader

ZSTDReader::ZSTDReader(AbstractReader &source)
    : AbstractReader(source.environment()), source_(&source),
      in_capacity_(ZSTD_DStreamInSize())
{
  uint64_t out_capacity = ZSTD_DStreamOutSize();
  out_buffer_ = env_buffer(environment(), out_capacity);
  try {
    in_buffer_ = env_buffer(environment(), in_capacity_);
    stream_ = ZSTD_createDStream();
    // Thrown inside the try block so that both buffers are released on this path too.
    if (!stream_) throw std::bad_alloc();
  } catch (...) {
    sysenv_free(environment(), zio_file, 67, in_buffer_);
    sysenv_free(environment(), zio_file, 67, out_buffer_);
    throw;
  }
  ZSTD_initDStream(stream_);
  out_ = {out_buffer_, out_capacity, 0};
  in_ = {in_buffer_, 0, 0};
}

ZSTDReader::~ZSTDReader()
{
  ZSTD_freeDStream(stream_);
  sysenv_free(environment(), zio_file, 67, in_buffer_);
  sysenv_free(environment(), zio_file, 67, out_buffer_);
}

void ZSTDReader::decompress_step(int line)
{
  // The caller sets out_.pos to 0 first, so a nonzero position afterwards shows that this very
  // step produced output.
  size_t in_before = in_.pos;
  size_t rc = ZSTD_decompressStream(stream_, &out_, &in_);
  if (ZSTD_isError(rc)) throw ZSTDError(zio_file, line, rc);
  // 0 means a frame has been decoded and flushed completely; a step that
  // moved nothing says nothing about frames.
  if (in_.pos != in_before || out_.pos != 0) in_frame_ = rc != 0;
}

uint64_t ZSTDReader::read_some(void *buffer, uint64_t n)
{
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t delivered = 0;
  while (delivered < n) {
    if (out_.pos > read_position_) {
      uint64_t take = std::min<uint64_t>(out_.pos - read_position_, n - delivered);
      std::memcpy(out + delivered, out_buffer_ + read_position_, take);
      read_position_ += take;
      delivered += take;
      continue;
    }
    // Everything produced has been delivered, so the whole output buffer can be reused by the next
    // step.
    out_.pos = 0;
    read_position_ = 0;
    if (in_.pos < in_.size) {
      decompress_step(170);
    } else if (!source_done_) {
      uint64_t got = source_->read(in_buffer_, in_capacity_);
      in_ = {in_buffer_, got, 0};
      if (got == 0) source_done_ = true;
    } else {
      // The source is exhausted, but the decompressor may still hold output that did not fit
      // earlier. It is stepped without input until it yields nothing; only then does in_frame_
      // tell a truncated frame from a proper end.
      decompress_step(190);
      if (out_.pos == 0) {
        if (in_frame_) throw CompressedStreamPrematureEOFError(zio_file, kLineZstdTruncated);
        break;
      }
    }
  }
  return delivered;
}

// ---------------------------------------------------------------------------
// ZSTDWriter

ZSTDWriter::ZSTDWriter(AbstractWriter &target, int level)
    : AbstractWriter(target.environment()), target_(&target),
      level_(std::clamp(level, 1, ZSTD_maxCLevel()))
{
  stream_ = ZSTD_createCStream();
  if (!stream_) throw std::bad_alloc();
  // Frames carry a checksum of their content so that damaged data are found
  // when they are read.
  size_t rc = ZSTD_initCStream(stream_, level_);
  // The checksum setting has to be in place before the first data are compressed. One check below
  // covers both calls.
  if (!ZSTD_isError(rc)) rc = ZSTD_CCtx_setParameter(stream_, ZSTD_c_checksumFlag, 1);
  if (ZSTD_isError(rc)) {
    ZSTD_freeCStream(stream_);
    throw ZSTDError(zio_file, kLineZstdInit, rc);
  }
  uint64_t capacity = ZSTD_CStreamOutSize();
  try {
    out_buffer_ = env_buffer(environment(), capacity);
  } catch (...) {
    ZSTD_freeCStream(stream_);
    throw;
  }
  out_ = {out_buffer_, capacity, 0};
}

ZSTDWriter::~ZSTDWriter()
{
  if (!has_failed() && !is_closed()) {
    try {
      drain(ZSTD_flushStream, kLineZstdFlush);
      drain(ZSTD_endStream, kLineZstdEnd);
    } catch (...) {
    }
  }
  free_stream();
}

void ZSTDWriter::free_stream() noexcept
{
  ZSTD_freeCStream(stream_);
  stream_ = nullptr;
  sysenv_free(environment(), zio_file, 67, out_buffer_);
  out_buffer_ = nullptr;
}

// Hands every produced byte to the target.
void ZSTDWriter::send_output()
{
  uint64_t pending = out_.pos;
  // Emptied before the write, so bytes the target refuses are dropped and not sent again, unlike
  // in GZipWriter, which keeps them.
  out_.pos = 0;
  if (pending > 0 && target_->write_all(out_buffer_, pending) != pending)
    throw OutputError(zio_file, kLineZstdShortWrite);
}

uint64_t ZSTDWriter::write_some(const void *data, uint64_t n)
{
  ZSTD_inBuffer in = {data, n, 0};
  while (in.pos < in.size) {
    // The call advances in.pos itself, and a result that is no error is only a size hint. Small
    // inputs may just be buffered, leaving nothing to send.
    size_t rc = ZSTD_compressStream(stream_, &out_, &in);
    if (ZSTD_isError(rc)) throw ZSTDError(zio_file, kLineZstdCompress, rc);
    send_output();
  }
  return n;
}

// Runs a flushing step until the compressor holds nothing more.
void ZSTDWriter::drain(size_t (*step)(ZSTD_CStream *, ZSTD_outBuffer *), int line)
{
  for (;;) {
    // The result is a bound on the bytes still held inside the compressor. Sending the output
    // after each step makes room for the next, and 0 ends the loop.
    size_t rc = step(stream_, &out_);
    if (ZSTD_isError(rc)) throw ZSTDError(zio_file, line, rc);
    send_output();
    if (rc == 0) return;
  }
}

void ZSTDWriter::do_flush()
{
  try {
    drain(ZSTD_flushStream, kLineZstdFlush);
  } catch (...) {
    // The destructor tests for failure before it tries to end the frame, so a stream marked here
    // is only freed.
    set_failed();
    throw;
  }
}

void ZSTDWriter::do_close()
{
  drain(ZSTD_flushStream, kLineZstdFlush);
  // Ending the frame writes its last block and the content checksum. The stream and its buffer
  // stay allocated until the destructor.
  drain(ZSTD_endStream, kLineZstdEnd);
}

// ---------------------------------------------------------------------------
// streambuf

streambuf::~streambuf()
{
  if (good_) write_pending();
}

// Writes the put area out; the area is emptied whatever the outcome.
bool streambuf::write_pending()
{
  uint64_t pending = this->pending();
  bool ok = true;
  if (pending > 0) {
    try {
      ok = target_->write_all(pbase(), pending) == pending;
    } catch (...) {
      ok = false;
    }
  }
  setp(area_, area_ + sizeof area_);
  return ok;
}

// A successful write empties the area, so there is room for ch. An eof argument asks for the write
// alone, and success must then be reported as some value other than eof.
streambuf::int_type streambuf::overflow(int_type ch)
{
  if (!good_) return traits_type::eof();
  if (!write_pending()) {
    good_ = false;
    return traits_type::eof();
  }
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int streambuf::sync()
{
  if (!good_) return 0;
  uint64_t pending = this->pending();
  if (pending > 0) {
    uint64_t taken;
    try {
      taken = target_->write_all(pbase(), pending);
    } catch (...) {
      setp(area_, area_ + sizeof area_);
      return -1;
    }
    // A short write still returns 0 here; the next overflow finds good_ false and returns eof.
    if (taken < pending) good_ = false;
  }
  setp(area_, area_ + sizeof area_);
  return 0;
}

}  // namespace ZLM::IO
