// System file streams: a 1 MiB buffer over a file reached through five
// callbacks (plain C files, zlib gzip files, the compressed C stream of
// syszstd, or a byte-stream reader). Results travel in a caller-owned status
// variable (see sysfile.h); a read callback that reports an error makes the
// reading operation fail with status 3 instead of seeing the end of the
// input.
#include "cpub/sysfile.h"

#include "cpub/gio.h"
#include "cpub/syszstd.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

// A read callback returns the bytes delivered, 0 at the end of the input or a negative value for
// an error. A write callback returns the bytes it took, and the callers here treat fewer than n as
// a failed write.
typedef int64_t (*sysfile_readfunc)(void *file, void *buffer, uint64_t n);
typedef int64_t (*sysfile_writefunc)(void *file, const void *data, uint64_t n);
typedef int32_t (*sysfile_closefunc)(void *file);
typedef int32_t (*sysfile_flushfunc)(void *file);
typedef int32_t (*sysfile_rewindfunc)(void *file);

// One buffer serves a single direction. In a read stream the bytes from position up to length are
// still unread; in a write stream the bytes from 0 up to length wait to be sent and position stays
// 0. A null read or write pointer marks the direction the stream does not have, and the functions
// below test these pointers, not a mode flag.
struct sysfilebuft {
  sysfile_readfunc read;
  sysfile_writefunc write;
  sysfile_closefunc close;
  sysfile_flushfunc flush;
  sysfile_rewindfunc rewind;
  void *file;
  // Consulted only by sysfile_putc, and through it by sysfile_puts and what builds on that.
  // sysfile_write passes bytes unchanged, and sysfile_getline drops '\r' before a newline in
  // either mode.
  int32_t textmode;
  uint64_t capacity;
  uint64_t length;
  uint64_t position;
  uint8_t *buffer;
};

struct sysfilet {
  sysenvt *env;
  sysfilebuft *buf;
};

static const uint64_t SYSFILE_CAPACITY = 1048576;
// zlib takes the byte count as unsigned and returns it as int, so a piece of 1 GiB keeps the
// result positive.
static const unsigned SYSFILE_ZLIBPIECE = 1u << 30;

// ---------------------------------------------------------------------------
// Callback sets

static int64_t plain_read(void *f, void *buffer, uint64_t n)
{
  size_t got = std::fread(buffer, 1, n, static_cast<FILE *>(f));
  // Bytes read before an error are delivered first; the error is reported only by a call that gets
  // nothing.
  return got == 0 && std::ferror(static_cast<FILE *>(f)) ? -1 : static_cast<int64_t>(got);
}
static int64_t plain_write(void *f, const void *data, uint64_t n)
{
  return static_cast<int64_t>(std::fwrite(data, 1, n, static_cast<FILE *>(f)));
}
static int32_t plain_close(void *f) { return std::fclose(static_cast<FILE *>(f)); }
static int32_t plain_flush(void *f) { return std::fflush(static_cast<FILE *>(f)); }
static int32_t plain_rewind(void *f)
{
  std::rewind(static_cast<FILE *>(f));
  return 0;
}

// gzread reports damaged data with -1; data that end inside a member read as
// an end of file with the error recorded in the stream, which is reported
// here as -1 too.
static int64_t gzip_read(void *f, void *buffer, uint64_t n)
{
  gzFile file = static_cast<gzFile>(f);
  int got = gzread(file, buffer, static_cast<unsigned>(std::min<uint64_t>(n, SYSFILE_ZLIBPIECE)));
  if (got == 0) {
    int error = Z_OK;
    gzerror(file, &error);
    if (error != Z_OK) return -1;
  }
  return got;
}
static int64_t gzip_write(void *f, const void *data, uint64_t n)
{
  auto *in = static_cast<const uint8_t *>(data);
  uint64_t done = 0;
  while (done < n) {
    unsigned piece = static_cast<unsigned>(std::min<uint64_t>(n - done, SYSFILE_ZLIBPIECE));
    int put = gzwrite(static_cast<gzFile>(f), in + done, piece);
    // gzwrite returns 0 on an error. The loop then ends with a short total, which the caller
    // recognizes as a failed write.
    if (put <= 0) break;
    done += static_cast<uint64_t>(put);
  }
  return static_cast<int64_t>(done);
}
static int32_t gzip_close(void *f) { return gzclose(static_cast<gzFile>(f)); }
// Z_NO_FLUSH forces no flush point in the compressed data, so the tail may stay in the compressor
// until gzclose writes it.
static int32_t gzip_flush(void *f) { return gzflush(static_cast<gzFile>(f), Z_NO_FLUSH); }
static int32_t gzip_rewind(void *f) { return gzrewind(static_cast<gzFile>(f)); }

static int64_t zstd_read(void *f, void *buffer, uint64_t n)
{
  return syszstd_read(static_cast<syszstdt *>(f), buffer, n);
}
static int64_t zstd_write(void *f, const void *data, uint64_t n)
{
  return syszstd_write(static_cast<syszstdt *>(f), data, n);
}
static int32_t zstd_close(void *f) { return syszstd_close(static_cast<syszstdt *>(f)); }
static int32_t zstd_flush(void *f) { return syszstd_flush(static_cast<syszstdt *>(f)); }
static int32_t zstd_rewind(void *f) { return syszstd_rewind(static_cast<syszstdt *>(f)); }

static int64_t reader_read(void *f, void *buffer, uint64_t n)
{
  return static_cast<int64_t>(
      ZLM::IO::reader_read_callback(static_cast<ZLM::IO::AbstractReader *>(f), buffer, n));
}
// The stream only borrows the reader: closing leaves it alone, and the caller must keep it alive
// as long as the stream is read.
static int32_t reader_close(void *) { return 0; }

// ---------------------------------------------------------------------------
// Opening and closing

static sysfilet *sysfile_alloc(sysenvt *env)
{
  sysfilet *s = SYSENV_CALLOC(env, 1, sysfilet);
  if (!s) return nullptr;
  s->env = env;
  s->buf = SYSENV_CALLOC(env, 1, sysfilebuft);
  if (s->buf) s->buf->buffer = SYSENV_ALLOC(env, SYSFILE_CAPACITY, uint8_t);
  // Whatever was obtained before a failure is given back, so a null result leaves nothing to free.
  if (!s->buf || !s->buf->buffer) {
    if (s->buf) SYSENV_FREE(env, s->buf);
    SYSENV_FREE(env, s);
    return nullptr;
  }
  s->buf->capacity = SYSFILE_CAPACITY;
  return s;
}

static void sysfile_free(sysfilet *s)
{
  SYSENV_FREE(s->env, s->buf->buffer);
  SYSENV_FREE(s->env, s->buf);
  SYSENV_FREE(s->env, s);
}

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
static bool sysfile_isutf8(const char *text)
{
  const auto *p = reinterpret_cast<const uint8_t *>(text);
  while (*p) {
    uint32_t c = *p++;
    // The leading bits give the number of continuation bytes: 110 means one, 1110 two and 11110
    // three. A continuation byte in the leading place matches none of them and gives -1.
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (more < 0) return false;
    // The mask keeps the payload bits of the lead byte, 0x1F, 0x0F or 0x07 for one to three
    // further bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    uint32_t code = more == 0 ? c : c & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
      // The terminator fails this test too, so a sequence cut off at the end of the text is
      // refused without reading beyond it.
      if ((*p & 0xC0) != 0x80) return false;
      code = code << 6 | (*p++ & 0x3F);
    }
    // The smallest code that needs each length; a smaller one is an overlong form. C0 80 decodes
    // to 0, which is below 0x80, and is refused.
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  }
  return true;
}

// UTF-16 to UTF-8; false for an unpaired surrogate.
static bool sysfile_utf16toutf8(const char16_t *name, std::string &out)
{
  for (const char16_t *p = name; *p; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate at the end of the name is followed by the zero terminator, which is below
      // 0xDC00 and fails here.
      if (p[1] < 0xDC00 || p[1] > 0xDFFF) return false;
      // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The increment steps over the
      // low half, so the loop does not meet it as an unpaired one.
      c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// Puts the C, zlib or compressed stream of the kind on the descriptor and
// installs its callbacks. Returns the status; on failure the descriptor is
// closed.
static int32_t sysfile_attach(sysenvt *env, sysfilebuft *b, int fd, int32_t read,
                              int32_t append, int32_t kind, int32_t level)
{
  const char *mode = read ? "rb" : append ? "ab" : "wb";
  // Each branch replaces the whole record, so it must carry over textmode, capacity and buffer,
  // which were set before this call. Length and position start at 0.
  if (kind == SYSFILE_PLAIN) {
    FILE *f = fdopen(fd, mode);
    if (!f) {
      ::close(fd);
      return SYSENV_ERR_OPEN;
    }
    *b = {plain_read, plain_write, plain_close, plain_flush, plain_rewind, f,
          b->textmode, b->capacity, 0, 0, b->buffer};
  } else if (kind == SYSFILE_GZIP) {
    // Builds a mode such as "ab6" for appending at level 6; a level of 12 is clamped to 9. The
    // other two kinds do not use the level.
    char gzmode[4] = {mode[0], mode[1], static_cast<char>('0' + std::clamp(level, 0, 9)), 0};
    gzFile f = gzdopen(fd, read ? "rb" : gzmode);
    if (!f) {
      ::close(fd);
      return SYSENV_ERR_OPEN;
    }
    *b = {gzip_read, gzip_write, gzip_close, gzip_flush, gzip_rewind, f,
          b->textmode, b->capacity, 0, 0, b->buffer};
  } else {
    // fdopen does not truncate, and the O_APPEND flag set on the descriptor still sends appended
    // data to the end, so "wb" serves both ways of writing.
    FILE *f = fdopen(fd, read ? "rb" : "wb");
    if (!f) {
      ::close(fd);
      return SYSENV_ERR_OPEN;
    }
    syszstdt *z = syszstd_create(env, f, 3, read);
    if (!z) {
      // fclose also closes the descriptor, so no separate close may follow.
      std::fclose(f);
      return SYSENV_ERR_SPACE;
    }
    *b = {zstd_read, zstd_write, zstd_close, zstd_flush, zstd_rewind, z,
          b->textmode, b->capacity, 0, 0, b->buffer};
  }
  // Clearing the callbacks of the other direction is what makes writing to a read stream fail with
  // status 5, reading a write stream with 6 and rewinding it with 7.
  if (read) {
    b->write = nullptr;
    b->flush = nullptr;
  } else {
    b->read = nullptr;
    b->rewind = nullptr;
  }
  return SYSENV_OK;
}

static void sysfile_openpath(sysenvt *env, const char *path, int32_t text, int32_t read,
                             int32_t write, int32_t append, int32_t kind, int32_t level,
                             sysfilet **stream, int32_t *status)
{
  bool writing = write || append;
  // Exactly one direction must be asked for: read together with write or append is refused, and so
  // is a call with none of them.
  if ((read != 0) == writing || kind < SYSFILE_PLAIN || kind > SYSFILE_ZSTD) {
    *status = SYSENV_ERR_OPEN;
    return;
  }
  sysfilet *s = sysfile_alloc(env);
  if (!s) {
    *status = SYSENV_ERR_SPACE;
    return;
  }
  s->buf->textmode = text ? 1 : 0;
  // O_CLOEXEC keeps the descriptor from being inherited by programs started through exec. When
  // both write and append are given, append wins and the old contents stay.
  int flags = O_CLOEXEC | (read ? O_RDONLY : O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
  int fd = ::open(path, flags, 0644);
  if (fd < 0) {
    sysfile_free(s);
    *status = SYSENV_ERR_OPEN;
    return;
  }
  int32_t rc = sysfile_attach(env, s->buf, fd, read, append, kind, level);
  // The descriptor is already closed at this point, so only the memory of the stream remains to be
  // released.
  if (rc != SYSENV_OK) {
    sysfile_free(s);
    *status = rc;
    return;
  }
  *stream = s;
}

void sysfile_open(sysenvt *env, const char *name, int32_t text, int32_t read, int32_t write,
                  int32_t append, int32_t kind, int32_t level, sysfilet **stream, int32_t *status)
{
  // A status that is not 0 on entry turns the call into a no-op that leaves even *stream alone.
  // Callers can chain operations on one status and test it at the end, but must set it to 0 first.
  if (*status != 0) return;
  *stream = nullptr;
  if (!name || !sysfile_isutf8(name)) {
    *status = SYSENV_ERR_OPEN;
    return;
  }
  sysfile_openpath(env, name, text, read, write, append, kind, level, stream, status);
}

void sysfile_wopen(sysenvt *env, const char16_t *name, int32_t text, int32_t read, int32_t write,
                   int32_t append, int32_t kind, int32_t level, sysfilet **stream,
                   int32_t *status)
{
  if (*status != 0) return;
  *stream = nullptr;
  std::string path;
  if (!name || !sysfile_utf16toutf8(name, path)) {
    *status = SYSENV_ERR_OPEN;
    return;
  }
  sysfile_openpath(env, path.c_str(), text, read, write, append, kind, level, stream, status);
}

int32_t sysfile_close(sysfilet **stream)
{
  if (!stream || !*stream) return 0;
  sysfilet *s = *stream;
  // A write stream reports the first failure of its last bytes: the flush
  // of the buffer and of the layer below, or the close that ends the file
  // (the point where a compressor writes its tail and the system its data).
  const bool writing = s->buf->write != nullptr;
  // Must come before the close, which ends the file the buffered bytes go to. On a read stream it
  // does nothing and returns 0.
  int32_t status = sysfile_flush(s);
  // Runs even after a failed flush, so that the file and the memory are released in either case.
  const int32_t closed = s->buf->close(s->buf->file);
  if (writing && status == SYSENV_OK && closed != 0) status = SYSENV_ERR_SHORTWRITE;
  sysfile_free(s);
  *stream = nullptr;
  // What closing a read stream returned is dropped, since no data of the caller depend on it.
  return writing ? status : SYSENV_OK;
}

int32_t sysfile_wrapreader(sysenvt *env, ZLM::IO::AbstractReader *reader, sysfilet **stream)
{
  *stream = nullptr;
  sysfilet *s = sysfile_alloc(env);
  // The zeroed record leaves write, flush and rewind null, so the wrapped stream can only be read,
  // and sysfile_rewind answers 7.
  if (!s) return SYSENV_ERR_SPACE;
  s->buf->read = reader_read;
  s->buf->close = reader_close;
  s->buf->file = reader;
  *stream = s;
  return SYSENV_OK;
}

// ---------------------------------------------------------------------------
// Writing

void sysfile_flushbuffer(sysfilet *s, int32_t *status)
{
  sysfilebuft *b = s->buf;
  // Read streams and empty buffers pass without a change of status. Length goes back to 0 only
  // after the callback took every byte.
  if (*status != 0 || !b->write || b->length == 0) return;
  int64_t put = b->write(b->file, b->buffer, b->length);
  if (put < 0 || static_cast<uint64_t>(put) < b->length)
    *status = SYSENV_ERR_SHORTWRITE;
  else
    b->length = 0;
}

void sysfile_write(sysfilet *s, const void *data, uint64_t size, uint64_t count, int32_t *status)
{
  if (*status != 0) return;
  sysfilebuft *b = s->buf;
  if (!b->write) {
    *status = SYSENV_ERR_SHORTWRITE;
    return;
  }
  uint64_t n = size * count;
  uint64_t room = b->capacity - b->length;
  auto *in = static_cast<const uint8_t *>(data);
  // The comparison is strict, so data that exactly fill the buffer take the path below and are
  // sent at once.
  if (n < room) {
    std::memcpy(b->buffer + b->length, in, n);
    b->length += n;
    return;
  }
  // Filling and sending the buffer before the rest keeps the bytes in order. With 6 bytes of room
  // and 10 to write, 6 complete the buffer, which is sent, and the last 4 go straight to the
  // callback.
  std::memcpy(b->buffer + b->length, in, room);
  b->length = b->capacity;
  sysfile_flushbuffer(s, status);
  if (*status != 0) {
    *status = SYSENV_ERR_SHORTWRITE;
    return;
  }
  uint64_t rest = n - room;
  if (rest > 0) {
    int64_t put = b->write(b->file, in + room, rest);
    if (put < 0 || static_cast<uint64_t>(put) < rest) *status = SYSENV_ERR_SHORTWRITE;
  }
}

int32_t sysfile_putc(sysfilet *s, int character)
{
  sysfilebuft *b = s->buf;
  int32_t status = SYSENV_OK;
  if (b->textmode && character == '\n') {
    // Both characters must fit. With one byte free, sysfile_write puts '\r' into the buffer, sends
    // it and passes '\n' directly to the callback.
    if (b->length + 2 <= b->capacity) {
      b->buffer[b->length++] = '\r';
      b->buffer[b->length++] = '\n';
    } else {
      sysfile_write(s, "\r\n", 1, 2, &status);
    }
    return status;
  }
  // A character may fill the buffer completely without sending it. The next one then goes through
  // sysfile_write, which finds no room, sends the buffer and writes the character after it.
  if (b->length < b->capacity) {
    b->buffer[b->length++] = static_cast<uint8_t>(character);
  } else {
    char c = static_cast<char>(character);
    sysfile_write(s, &c, 1, 1, &status);
  }
  return status;
}

int32_t sysfile_puts(sysfilet *s, const char *text)
{
  if (!text) return SYSENV_OK;
  int32_t status = SYSENV_OK;
  while (*text && status == SYSENV_OK) {
    // The text is split at newlines because only sysfile_putc expands them in text mode; the runs
    // between them are written as blocks.
    size_t run = std::strcspn(text, "\n");
    if (run > 0) sysfile_write(s, text, 1, run, &status);
    text += run;
    if (*text == '\n' && status == SYSENV_OK) {
      status = sysfile_putc(s, '\n');
      ++text;
    }
  }
  return status;
}

int32_t sysfile_printf(sysfilet *s, const char *format, ...)
{
  char text[2048];
  va_list ap;
  va_start(ap, format);
  // Formatted text beyond 2,047 characters is cut, and the status does not show it.
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  return sysfile_puts(s, text);
}

void sysfile_putnewline(sysfilet *s, int32_t *status)
{
  if (*status == 0) *status = sysfile_putc(s, '\n');
}

void sysfile_putsstatus(sysfilet *s, const char *text, int32_t *status)
{
  if (*status == 0) *status = sysfile_puts(s, text);
}

void sysfile_writestatus(sysfilet *s, uint64_t n, const void *data, int32_t *status)
{
  sysfile_write(s, data, 1, n, status);
}

int32_t sysfile_flush(sysfilet *s)
{
  if (!s->buf->write) return SYSENV_OK;
  int32_t status = SYSENV_OK;
  sysfile_flushbuffer(s, &status);
  // The layer below is flushed only once it has received the whole buffer.
  if (status != SYSENV_OK) return status;
  return s->buf->flush(s->buf->file) == 0 ? SYSENV_OK : SYSENV_ERR_SHORTWRITE;
}

// ---------------------------------------------------------------------------
// Reading

void sysfile_compactbuffer(sysfilet *s, int32_t *status)
{
  if (*status != 0) return;
  sysfilebuft *b = s->buf;
  if (!b->read) {
    *status = SYSENV_ERR_NOTREADABLE;
    return;
  }
  // Unread bytes move to the front and new data are read in behind them, so a caller that needs
  // more contiguous input keeps what it had. The callers in this file come with nothing unread.
  uint64_t held = b->length - b->position;
  std::memmove(b->buffer, b->buffer + b->position, held);
  b->length = held;
  b->position = 0;
  int64_t got = b->read(b->file, b->buffer + held, b->capacity - held);
  if (got < 0) {
    *status = SYSENV_ERR_SHORTREAD;
    return;
  }
  b->length += static_cast<uint64_t>(got);
  // The end of the input is reported only when no byte is left at all. With unread bytes held the
  // status stays 0 even if nothing was added, so such a caller must compare the length to see
  // whether it grew.
  if (b->length == 0) *status = SYSENV_ERR_EOF;
}

uint64_t sysfile_readbytes(sysfilet *s, void *buffer, uint64_t n, int32_t *status)
{
  if (*status != 0) return 0;
  sysfilebuft *b = s->buf;
  auto *out = static_cast<uint8_t *>(buffer);
  uint64_t copied = 0;
  // The count returned is valid on failure too: with 10 bytes left and 16 asked for, 10 are copied
  // and the status becomes 4. A request for 0 bytes does not touch the stream.
  while (copied < n) {
    if (b->position == b->length) {
      sysfile_compactbuffer(s, status);
      if (*status != 0) break;
    }
    uint64_t take = std::min(b->length - b->position, n - copied);
    std::memcpy(out + copied, b->buffer + b->position, take);
    b->position += take;
    copied += take;
  }
  return copied;
}

uint64_t sysfile_fread(sysfilet *s, void *buffer, uint64_t size, uint64_t count, int32_t *status)
{
  if (*status != 0) return 0;
  uint64_t n = size * count;
  uint64_t got = sysfile_readbytes(s, buffer, n, status);
  // Any shortfall becomes status 3 here, the end of the input included. The result counts bytes,
  // not elements as the C function does.
  if (got < n && *status != SYSENV_ERR_SHORTREAD) *status = SYSENV_ERR_SHORTREAD;
  return got;
}

void sysfile_getline(sysfilet *s, uint64_t max, uint64_t *length, char *buffer, int32_t *status)
{
  if (*status != 0) return;
  sysfilebuft *b = s->buf;
  if (!b->read) {
    *status = SYSENV_ERR_NOTREADABLE;
    return;
  }
  if (max == 0) {
    *length = 0;
    return;
  }
  // One byte is kept for the terminator. A longer line comes in pieces: with max 4, "abcdefg" is
  // returned as "abc", "def" and "g" by three calls.
  uint64_t limit = max - 1, copied = 0;
  bool ended = false;
  while (copied < limit) {
    if (b->position == b->length) {
      // A separate status lets the end of the input be accepted when characters were already
      // copied. A last line without a newline is thus returned with status 0, and the next call
      // reports 4. A read error instead discards the partial line.
      int32_t fill = SYSENV_OK;
      sysfile_compactbuffer(s, &fill);
      if (fill == SYSENV_ERR_EOF && copied > 0) break;
      if (fill != SYSENV_OK) {
        *status = fill;
        buffer[0] = 0;
        *length = 0;
        return;
      }
    }
    uint64_t span = std::min(b->length - b->position, limit - copied);
    const uint8_t *from = b->buffer + b->position;
    const void *nl = std::memchr(from, '\n', span);
    // The newline is taken along so that position moves past it and the next call starts on the
    // following line.
    uint64_t take = nl ? static_cast<const uint8_t *>(nl) - from + 1 : span;
    std::memcpy(buffer + copied, from, take);
    b->position += take;
    copied += take;
    if (nl) {
      ended = true;
      break;
    }
  }
  // The newline goes first, then a '\r' before it: "ab\r\n" shrinks from 4 to 3 to 2 characters.
  if (ended) --copied;
  if (copied > 0 && buffer[copied - 1] == '\r') --copied;
  buffer[copied] = 0;
  *length = copied;
}

void sysfile_readline(sysfilet *s, uint64_t n, char *buffer, int32_t *status)
{
  if (*status != 0 || n == 0) return;
  // Sizes 1 and 2 leave no room for a character beside the newline and terminator, so they are
  // answered without reading from the stream.
  if (n == 1) {
    buffer[0] = 0;
    return;
  }
  if (n == 2) {
    buffer[0] = '\n';
    buffer[1] = 0;
    return;
  }
  uint64_t length = 0;
  // Passing n - 1 reserves a byte for the newline. With n = 5 at most 3 characters arrive, the
  // newline lands at index 3 and the terminator at 4. The newline is added even when the line was
  // cut or the input ended without one.
  sysfile_getline(s, n - 1, &length, buffer, status);
  if (*status != 0) return;
  buffer[length] = '\n';
  buffer[length + 1] = 0;
}

int32_t sysfile_rewind(sysfilet *s)
{
  sysfilebuft *b = s->buf;
  if (!b->rewind) return SYSENV_ERR_NOREWIND;
  // Buffered bytes come from the old place in the file and would otherwise be delivered before its
  // beginning.
  b->length = b->position = 0;
  b->rewind(b->file);
  return SYSENV_OK;
}
