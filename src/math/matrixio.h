// Matrix dumps: a sparse matrix stored by columns written to a file for
// inspection and exchange, as text lines (plain, gzip or zstd by the name's
// ending; lines end in "\r\n") or as raw little-endian numbers.
//
// The matrix: ncol columns, column j holding idx[beg[j] + k], val[beg[j] + k]
// for k < len[j]. Results are the system file layer's status codes (0 when
// written); the first failed write ends the output and the file is closed.
#ifndef ZOLMA_MATH_MATRIXIO_H
#define ZOLMA_MATH_MATRIXIO_H

#include <cstdint>

struct sysenvt;
struct sysfilet;

// Text form: header a, header b, ncol, the column lengths, the row indices
// (through map when given), then the values with 16 significant digits, one
// number per line.
int32_t matrixio_writetext(sysenvt *env, const char *name, int32_t a, int32_t b, int32_t ncol,
                           const int32_t *len, const uint64_t *beg, const int32_t *idx,
                           const double *val, const int32_t *map);
// Binary form, never compressed: int32 a, b, ncol, the lengths, the row
// indices column after column, then the values as binary64. The last
// argument stands where the text form takes a map and must be null (fatal
// check).
int32_t matrixio_writebinary(sysenvt *env, const char *name, int32_t a, int32_t b, int32_t ncol,
                             const int32_t *len, const uint64_t *beg, const int32_t *idx,
                             const double *val, const void *mustbenull);
// count integers as "%d\n" lines, each through map when given; nothing once
// *status is non-zero.
void matrixio_writeints(sysfilet *stream, int64_t count, const int32_t *values, const int32_t *map,
                        int32_t *status);

// Dump file name from an object's name: the letters, digits, '_' and '-' of
// objectname (other characters are dropped, so the name cannot leave the
// current directory or carry shell or path syntax), followed by suffix.
// Allocated from the system environment; 0, or 1 when out of memory.
int32_t matrixio_dumpname(sysenvt *env, const char *objectname, const char *suffix, char **name);

#endif
