// Compressed C stream: a C file wrapped in zstd's streaming compressor or
// decompressor. It supplies the read, write, flush, close and rewind
// callbacks of the zstd kind of the system file streams.
//
// Reading delivers the decompressed bytes of every frame in order; damaged
// data and data that end inside a frame make the read report an error (a
// negative count) once the bytes decoded before the fault have been handed
// out.
#ifndef ZOLMA_CPUB_SYSZSTD_H
#define ZOLMA_CPUB_SYSZSTD_H

#include "cpub/sysenv.h"

#include <cstdint>
#include <cstdio>

struct syszstdt;

// A stream over an open C file that it then owns: decompressing when read is
// non-zero, else compressing at the level (clamped to 1 .. 22). None when
// memory or the zstd stream cannot be obtained (the file is then not
// closed).
syszstdt *syszstd_create(sysenvt *env, FILE *file, int32_t level, int32_t read);
// Decompressed bytes, up to n; 0 at the end; -1 when the data are damaged or
// truncated (or the file cannot be read) and nothing is left to hand out.
int64_t syszstd_read(syszstdt *stream, void *buffer, uint64_t n);
// Input bytes consumed: fewer than n when compression fails or the file
// takes fewer bytes than produced.
int64_t syszstd_write(syszstdt *stream, const void *data, uint64_t n);
// Flushes the compressor into the file and the file; 0 or EOF.
int32_t syszstd_flush(syszstdt *stream);
// Ends the frame (when compressing), closes the file and frees the stream;
// 0, or EOF when the end of the frame or the file's close failed.
int32_t syszstd_close(syszstdt *stream);
// Starts reading again from the beginning; -1 for a compressing stream.
int32_t syszstd_rewind(syszstdt *stream);
// The level the compressor works at (0 for a decompressing stream).
int32_t syszstd_level(const syszstdt *stream);

#endif
