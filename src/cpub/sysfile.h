// System file streams: the buffered C-level streams of the numerical core.
// One stream reads or writes one file (plain, gzip- or zstd-compressed)
// through five callbacks chosen at opening, with a 1 MiB buffer in front and
// an optional text mode that writes '\n' as "\r\n". A stream can also read
// from a byte-stream reader.
//
// Errors travel in a status variable of the caller: every operation that
// takes one does nothing while it is non-zero, so a sequence of writes is
// checked once at the end. Status values: 0 ok, 1 out of memory, 2 open
// failed (or a bad mode, no name, a name that is not valid UTF-8), 3 short
// read or unreadable (damaged or truncated compressed) data, 4 end of file,
// 5 short write, 6 not readable, 7 not rewindable.
#ifndef ZOLMA_CPUB_SYSFILE_H
#define ZOLMA_CPUB_SYSFILE_H

#include "cpub/sysenv.h"

#include <cstdint>

namespace ZLM::IO {
class AbstractReader;
}

// Compression kinds.
enum : int32_t { SYSFILE_PLAIN = 0, SYSFILE_GZIP = 1, SYSFILE_ZSTD = 2 };

struct sysfilet;

// Opens a file by its UTF-8 name. Exactly one of reading and writing (write
// or append) must be asked for. level is the gzip level (clamped to 0 .. 9);
// zstd streams compress at level 3. On failure the stream is none and status
// is set.
void sysfile_open(sysenvt *env, const char *name, int32_t text, int32_t read, int32_t write,
                  int32_t append, int32_t kind, int32_t level, sysfilet **stream, int32_t *status);
// The same with a UTF-16 name.
void sysfile_wopen(sysenvt *env, const char16_t *name, int32_t text, int32_t read, int32_t write,
                   int32_t append, int32_t kind, int32_t level, sysfilet **stream,
                   int32_t *status);
// Flushes, closes and frees; sets the handle to none. Returns 0, or for a
// write stream SYSENV_ERR_SHORTWRITE when the flush or the close failed.
int32_t sysfile_close(sysfilet **stream);
// A read-only stream over a reader that stays the caller's; 0, or 1 when out
// of memory.
int32_t sysfile_wrapreader(sysenvt *env, ZLM::IO::AbstractReader *reader, sysfilet **stream);

// Writing.
void sysfile_write(sysfilet *stream, const void *data, uint64_t size, uint64_t count,
                   int32_t *status);
int32_t sysfile_putc(sysfilet *stream, int character);
int32_t sysfile_puts(sysfilet *stream, const char *text);
int32_t sysfile_printf(sysfilet *stream, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void sysfile_putnewline(sysfilet *stream, int32_t *status);
void sysfile_putsstatus(sysfilet *stream, const char *text, int32_t *status);
void sysfile_writestatus(sysfilet *stream, uint64_t n, const void *data, int32_t *status);
void sysfile_flushbuffer(sysfilet *stream, int32_t *status);
int32_t sysfile_flush(sysfilet *stream);

// Reading.
uint64_t sysfile_readbytes(sysfilet *stream, void *buffer, uint64_t n, int32_t *status);
uint64_t sysfile_fread(sysfilet *stream, void *buffer, uint64_t size, uint64_t count,
                       int32_t *status);
// One line of at most max - 1 characters without its line end ("\n", "\r\n"
// or a final '\r'), terminated; length gets its character count. At the end
// of the input with nothing read: status 4 and the empty text.
void sysfile_getline(sysfilet *stream, uint64_t max, uint64_t *length, char *buffer,
                     int32_t *status);
// A line into n bytes, ended by exactly one '\n' and terminated.
void sysfile_readline(sysfilet *stream, uint64_t n, char *buffer, int32_t *status);
void sysfile_compactbuffer(sysfilet *stream, int32_t *status);
int32_t sysfile_rewind(sysfilet *stream);

#endif
