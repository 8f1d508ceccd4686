// Matrix dump writers over the system file streams: the text form chooses
// gzip (level 0) or zstd by the name's ending and writes in text mode, so
// every line ends in "\r\n"; the binary form writes the machine's
// little-endian numbers with no separators. Both print "Writing path: %s\n"
// first and return the stream's status.
#include "math/matrixio.h"

#include <cctype>
#include <cstring>

#include "cpub/dtoaenv.h"
#include "cpub/sysenv.h"
#include "cpub/sysfile.h"

namespace {

// The length test comes first because name + n - e would point before the string if the ending
// were longer than the name.
bool ends_with(const char *name, const char *ending)
{
  size_t n = std::strlen(name), e = std::strlen(ending);
  return n >= e && std::strcmp(name + n - e, ending) == 0;
}

// The match is case-sensitive and looks at the last ending alone, so "m.GZ" and "m.gz.txt" are
// both written uncompressed.
int32_t compression_of(const char *name)
{
  if (ends_with(name, ".gz")) return SYSFILE_GZIP;
  if (ends_with(name, ".zst")) return SYSFILE_ZSTD;
  return SYSFILE_PLAIN;
}

// Once *status is non-zero this does nothing, so callers can chain writes and the first error
// survives.
void write_int(sysfilet *f, int32_t v, int32_t *status)
{
  if (*status == 0) *status = sysfile_printf(f, "%d\n", v);
}

// Order of the dump, one number per line: a, b, ncol, the column lengths, the indices of every
// column, then the values in the same order. Columns are reached through beg and len, so gaps
// between them in idx and val are skipped.
void write_text_body(sysfilet *f, dtoaenv *conv, int32_t a, int32_t b, int32_t ncol,
                     const int32_t *len, const uint64_t *beg, const int32_t *idx, const double *val,
                     const int32_t *map, int32_t *status)
{
  write_int(f, a, status);
  write_int(f, b, status);
  write_int(f, ncol, status);
  // Lengths are counts, not indices, so they bypass the map.
  matrixio_writeints(f, ncol, len, nullptr, status);
  for (int32_t j = 0; j < ncol && *status == 0; ++j)
    matrixio_writeints(f, len[j], idx + beg[j], map, status);
  char text[128];
  for (int32_t j = 0; j < ncol && *status == 0; ++j)
    for (int32_t k = 0; k < len[j] && *status == 0; ++k) {
      dtoaenv_format(conv, val[beg[j] + k], 15, sizeof text, text);
      sysfile_putsstatus(f, text, status);
      sysfile_putnewline(f, status);
    }
}

}  // namespace

// With a map, each value is a position in it: values {1, 0} and map {5, 7} write 7, then 5. The
// map must therefore cover every value passed.
void matrixio_writeints(sysfilet *stream, int64_t count, const int32_t *values, const int32_t *map,
                        int32_t *status)
{
  for (int64_t i = 0; i < count && *status == 0; ++i)
    write_int(stream, map ? map[values[i]] : values[i], status);
}

int32_t matrixio_writetext(sysenvt *env, const char *name, int32_t a, int32_t b, int32_t ncol,
                           const int32_t *len, const uint64_t *beg, const int32_t *idx,
                           const double *val, const int32_t *map)
{
  sysenv_printf(env, "Writing path: %s\n", name);
  // Created before the stream is opened, so a failure here can return with nothing to release.
  dtoaenv *conv = dtoaenv_create(env);
  if (!conv) return SYSENV_ERR_SPACE;
  int32_t status = 0;
  sysfilet *f = nullptr;
  sysfile_open(env, name, 1, 0, 1, 0, compression_of(name), 0, &f, &status);
  if (status == 0) write_text_body(f, conv, a, b, ncol, len, beg, idx, val, map, &status);
  // Tests the stream, not the status, so that it is also closed after a failed write; the close
  // result counts only if nothing failed earlier.
  if (f) {
    const int32_t closed = sysfile_close(&f);
    if (status == 0) status = closed;
  }
  dtoaenv_destroy(&conv);
  return status;
}

// Starts are not stored; a reader rebuilds them by summing the lengths. Two columns of lengths 2
// and 1 take 12 + 8 + 12 + 24 = 56 bytes.
int32_t matrixio_writebinary(sysenvt *env, const char *name, int32_t a, int32_t b, int32_t ncol,
                             const int32_t *len, const uint64_t *beg, const int32_t *idx,
                             const double *val, const void *mustbenull)
{
  // Indices go out untranslated here, unlike in the text form.
  SYSENV_ASSERT(env, mustbenull == nullptr);
  sysenv_printf(env, "Writing path: %s\n", name);
  int32_t status = 0;
  sysfilet *f = nullptr;
  sysfile_open(env, name, 0, 0, 1, 0, SYSFILE_PLAIN, 0, &f, &status);
  if (status != 0) return status;
  int32_t head[3] = {a, b, ncol};
  sysfile_write(f, head, sizeof(int32_t), 3, &status);
  if (ncol > 0) sysfile_write(f, len, sizeof(int32_t), ncol, &status);
  for (int32_t j = 0; j < ncol; ++j)
    if (len[j] > 0) sysfile_write(f, idx + beg[j], sizeof(int32_t), len[j], &status);
  for (int32_t j = 0; j < ncol; ++j)
    if (len[j] > 0) sysfile_write(f, val + beg[j], sizeof(double), len[j], &status);
  const int32_t closed = sysfile_close(&f);
  return status != 0 ? status : closed;
}

// Filters the object name but appends the suffix unchanged: "a/b 1" with ".gz" gives "ab1.gz".
// Null inputs count as empty, and the caller owns *name.
int32_t matrixio_dumpname(sysenvt *env, const char *objectname, const char *suffix, char **name)
{
  size_t n = objectname ? std::strlen(objectname) : 0;
  size_t s = suffix ? std::strlen(suffix) : 0;
  // Sized for the unfiltered name, an upper bound, since filtering can only shorten it.
  char *out = SYSENV_ALLOC(env, n + s + 1, char);
  *name = out;
  if (!out) return SYSENV_ERR_SPACE;
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    // isalnum is undefined for negative char values, hence the cast.
    unsigned char c = static_cast<unsigned char>(objectname[i]);
    if (std::isalnum(c) || c == '_' || c == '-') out[k++] = static_cast<char>(c);
  }
  if (s) std::memcpy(out + k, suffix, s);
  out[k + s] = '\0';
  return 0;
}
