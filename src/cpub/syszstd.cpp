// Compressed C stream over zstd's streaming interface. Buffers of zstd's
// recommended sizes come from the system environment; a compression or
// decompression error ends the call and is reported in its result.
#include "cpub/syszstd.h"

#include <algorithm>
#include <cstring>
#include <zstd.h>

struct syszstdt {
  sysenvt *env;
  ZSTD_CStream *cstream;
  ZSTD_DStream *dstream;
  ZSTD_outBuffer out;
  ZSTD_inBuffer in;
  size_t incapacity;
  size_t outcapacity;
  uint8_t *inbuffer;
  uint8_t *outbuffer;
  int32_t level;
  uint64_t written;
  FILE *file;
  int32_t endofinput;
  size_t outread;   // decompressed bytes of the output window already handed out
  int32_t inframe;  // a frame has begun and is not complete
  int32_t failed;   // damaged or truncated data, or a read error
};

static void syszstd_free(syszstdt *z)
{
  ZSTD_freeCStream(z->cstream);
  ZSTD_freeDStream(z->dstream);
  SYSENV_FREE(z->env, z->inbuffer);
  SYSENV_FREE(z->env, z->outbuffer);
  SYSENV_FREE(z->env, z);
}

syszstdt *syszstd_create(sysenvt *env, FILE *file, int32_t level, int32_t read)
{
  syszstdt *z = SYSENV_CALLOC(env, 1, syszstdt);
  if (!z) return nullptr;
  z->env = env;
  z->file = file;
  bool ok;
  if (read) {
    z->incapacity = ZSTD_DStreamInSize();
    z->outcapacity = ZSTD_DStreamOutSize();
    z->inbuffer = SYSENV_ALLOC(env, z->incapacity, uint8_t);
    z->outbuffer = SYSENV_ALLOC(env, z->outcapacity, uint8_t);
    z->dstream = ZSTD_createDStream();
    ok = z->inbuffer && z->outbuffer && z->dstream && !ZSTD_isError(ZSTD_initDStream(z->dstream));
    z->out = {z->outbuffer, z->outcapacity, 0};
    z->in = {z->inbuffer, 0, 0};
  } else {
    z->level = std::clamp(level, 1, ZSTD_maxCLevel());
    z->outcapacity = ZSTD_CStreamOutSize();
    z->outbuffer = SYSENV_ALLOC(env, z->outcapacity, uint8_t);
    z->cstream = ZSTD_createCStream();
    // Frames carry a checksum of their content so that damaged data are
    // found when the file is read.
    ok = z->outbuffer && z->cstream && !ZSTD_isError(ZSTD_initCStream(z->cstream, z->level)) &&
         !ZSTD_isError(ZSTD_CCtx_setParameter(z->cstream, ZSTD_c_checksumFlag, 1));
    z->out = {z->outbuffer, z->outcapacity, 0};
  }
  if (!ok) {
    syszstd_free(z);
    return nullptr;
  }
  return z;
}

int32_t syszstd_level(const syszstdt *z) { return z->level; }

// Writes the pending compressed output. When the file takes fewer bytes the
// rest moves to the front and stays pending; false then.
static bool syszstd_writepending(syszstdt *z)
{
  size_t pending = z->out.pos;
  size_t put = pending > 0 ? std::fwrite(z->outbuffer, 1, pending, z->file) : 0;
  z->written += put;
  std::memmove(z->outbuffer, z->outbuffer + put, pending - put);
  z->out.pos = pending - put;
  return put == pending;
}

int64_t syszstd_write(syszstdt *z, const void *data, uint64_t n)
{
  ZSTD_inBuffer in = {data, n, 0};
  while (in.pos < in.size) {
    size_t rc = ZSTD_compressStream(z->cstream, &z->out, &in);
    if (ZSTD_isError(rc)) break;
    if (!syszstd_writepending(z)) break;
  }
  return static_cast<int64_t>(in.pos);
}

// Runs a flushing step until the compressor holds nothing more.
static bool syszstd_drain(syszstdt *z, size_t (*step)(ZSTD_CStream *, ZSTD_outBuffer *))
{
  for (;;) {
    size_t rc = step(z->cstream, &z->out);
    if (ZSTD_isError(rc) || !syszstd_writepending(z)) return false;
    if (rc == 0) return true;
  }
}

int32_t syszstd_flush(syszstdt *z)
{
  if (!z->cstream) return std::fflush(z->file);
  bool ok = syszstd_drain(z, ZSTD_flushStream);
  int rc = std::fflush(z->file);
  return ok ? rc : EOF;
}

// One decompression step into the emptied output window. A step that moved
// nothing says nothing about frames; otherwise a result of 0 means a frame
// has been decoded and flushed completely.
static bool syszstd_step(syszstdt *z)
{
  size_t before = z->in.pos;
  size_t rc = ZSTD_decompressStream(z->dstream, &z->out, &z->in);
  if (ZSTD_isError(rc)) return false;
  if (z->in.pos != before || z->out.pos != 0) z->inframe = rc != 0;
  return true;
}

int64_t syszstd_read(syszstdt *z, void *buffer, uint64_t n)
{
  auto *to = static_cast<uint8_t *>(buffer);
  uint64_t delivered = 0;
  while (delivered < n) {
    if (z->outread < z->out.pos) {
      size_t take = std::min<uint64_t>(z->out.pos - z->outread, n - delivered);
      std::memcpy(to + delivered, z->outbuffer + z->outread, take);
      z->outread += take;
      delivered += take;
      continue;
    }
    z->out.pos = z->outread = 0;
    if (z->failed) break;
    if (z->in.pos == z->in.size && !z->endofinput) {
      size_t got = std::fread(z->inbuffer, 1, z->incapacity, z->file);
      z->in = {z->inbuffer, got, 0};
      if (got == 0) {
        if (std::ferror(z->file)) {
          z->failed = 1;
          break;
        }
        z->endofinput = 1;
      }
    }
    if (!syszstd_step(z)) {
      z->failed = 1;
      continue;
    }
    if (z->endofinput && z->in.pos == z->in.size && z->out.pos == 0) {
      if (z->inframe) z->failed = 1;
      break;
    }
  }
  if (delivered == 0 && z->failed) return -1;
  return static_cast<int64_t>(delivered);
}

int32_t syszstd_close(syszstdt *z)
{
  if (!z) return 0;
  bool ok = true;
  if (z->cstream) ok = syszstd_drain(z, ZSTD_flushStream) && syszstd_drain(z, ZSTD_endStream);
  int rc = std::fclose(z->file);
  syszstd_free(z);
  return ok && rc == 0 ? 0 : EOF;
}

int32_t syszstd_rewind(syszstdt *z)
{
  if (!z->dstream) return -1;
  ZSTD_initDStream(z->dstream);
  z->out.pos = z->outread = 0;
  z->in = {z->inbuffer, 0, 0};
  z->endofinput = 0;
  z->inframe = 0;
  z->failed = 0;
  std::rewind(z->file);
  return 0;
}
