// Element readers of the task file reader (zolmataskfmt.h): the array
// header check with its byte-order detection, typed array reads with byte
// swapping, number texts, name lists, parameter lines, entry paths and the
// unescaping of names.
//
// Failures: ZLM::task::MatrixHeaderError for a header that is not what the
// caller expects, ZLM::tarfile::TarIOError for an entry shorter than the
// data asked for, ZLM::task::NumberConvError for a number text without
// digits, and the response code of a name setter (raised as
// ZLM::ZolmaError).
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "cpub/dtoaenv.h"
#include "zolma/formats/zolmataskfmt.h"
#include "zolma/zolmagenname.h"

namespace {

// Label passed with __LINE__ to the exceptions of this reader.
const char *const SRC = "src/zolma/zolmartask_elem";

template <class T>
void swapbytes(T *values, int64_t n)
{
  // Reverses the bytes of each value in place, so 01 02 03 04 becomes 04 03 02 01; the order of
  // the values stays.
  for (int64_t i = 0; i < n; ++i) {
    auto *b = reinterpret_cast<uint8_t *>(values + i);
    std::reverse(b, b + sizeof(T));
  }
}

template <class T>
void readarray(ZLM::tarfile::TarReader &tar, T *values, int64_t n, bool swap)
{
  // An empty or negative count reads nothing, so callers may pass the count of an empty list
  // directly.
  if (n <= 0) return;
  // Guards the byte count against wrapping: 2^61 values of 8 bytes would be 2^64 bytes, which is 0
  // in 64 bits.
  if (static_cast<uint64_t>(n) > std::numeric_limits<uint64_t>::max() / sizeof(T))
    throw ZLM::tarfile::TarIOError(SRC, __LINE__);
  tar.read_exact(values, static_cast<uint64_t>(n) * sizeof(T));
  if (swap) swapbytes(values, n);
}

int64_t get64(const uint8_t *p, bool swap)
{
  int64_t v;
  // memcpy because p points into a byte buffer and need not be aligned for an int64_t.
  std::memcpy(&v, p, 8);
  if (swap) swapbytes(&v, 1);
  return v;
}

// The leading "-"? digits of a text as a value of the range [lo, hi]; no
// digit: NumberConvError; out of range: false.
bool parseint(const char *text, size_t length, int64_t lo, uint64_t hi, int64_t *value)
{
  size_t k = 0;
  const bool negative = length > 0 && text[0] == '-';
  if (negative) ++k;
  const size_t first = k;
  uint64_t v = 0;
  bool overflow = false;
  // Largest magnitude allowed. -lo itself would overflow for the int64 minimum, so 1 is added
  // before negating and again afterwards, which gives 2^63.
  const uint64_t limit = negative ? static_cast<uint64_t>(-(lo + 1)) + 1 : hi;
  for (; k < length && text[k] >= '0' && text[k] <= '9'; ++k) {
    const uint64_t digit = static_cast<uint64_t>(text[k] - '0');
    // Same as v * 10 + digit > limit, but without computing a number that could wrap. For int32,
    // "2147483648" ends with v = 214748364 and digit 8: (2147483647 - 8) / 10 = 214748363 is
    // smaller, so it overflows. With a minus sign the limit is 2147483648, the quotient is
    // 214748364 and the text is accepted.
    if (v > (limit - digit) / 10) overflow = true;
    if (!overflow) v = v * 10 + digit;
  }
  // Tested before overflow; an empty text and a lone "-" end up here.
  if (k == first) throw ZLM::task::NumberConvError();
  if (overflow) return false;
  *value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

// The component of a path that starts at pos; pos moves past it and its
// '/', more tells whether a '/' followed.
std::string_view component(std::string_view path, size_t &pos, bool &more)
{
  // With pos at the end of the path nothing is found and the component is empty, so a path like
  // "a/" has the two components "a" and "".
  const size_t slash = path.find('/', pos);
  std::string_view c = path.substr(pos, slash == std::string_view::npos ? path.npos : slash - pos);
  more = slash != std::string_view::npos;
  pos = more ? slash + 1 : path.size();
  return c;
}

int hexvalue(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Any other character counts as 0, so a malformed \x escape is not reported.
  return 0;
}

}  // namespace

void rtask_read_matrix_header_raw(ZLM::tarfile::TarReader &tar, rtask_matrix &h)
{
  // Fixed layout: magic in bytes 0 to 3, kind at 4, element type at 6, index type at 7, then rows,
  // columns and count as 64-bit numbers from 8, 16 and 24, and the list length from 32.
  uint8_t raw[40];
  tar.read_exact(raw, sizeof raw);
  std::memcpy(h.magic, raw, 4);
  // The magic shows the writer's byte order: if it reads backwards, each number of more than one
  // byte in the header and in the arrays behind it has to be swapped. h.swap must be set before
  // the get64 calls.
  if (std::memcmp(raw, "ZLMM", 4) == 0) {
    h.swap = false;
  } else if (std::memcmp(raw, "MMLZ", 4) == 0) {
    h.swap = true;
  } else {
    throw ZLM::task::MatrixHeaderError(SRC, __LINE__);
  }
  h.kind = raw[4];
  h.elemtype = raw[6];
  h.indextype = raw[7];
  h.rows = get64(raw + 8, h.swap);
  h.cols = get64(raw + 16, h.swap);
  h.count = get64(raw + 24, h.swap);
  // Only the mixed index type has a 64-bit list length. For the others just four bytes are taken,
  // since an eight-byte read would mix in the bytes behind them.
  if (h.indextype == TASKFMT_INDEX_MIXED) {
    h.listlen = get64(raw + 32, h.swap);
  } else {
    uint32_t list;
    std::memcpy(&list, raw + 32, 4);
    if (h.swap) swapbytes(&list, 1);
    h.listlen = list;
  }
}

void rtask_read_matrix_header(ZLM::tarfile::TarReader &tar, rtask_matrix &h, uint8_t kind,
                              uint8_t elemtype, uint32_t indextype, int64_t rows, int64_t cols)
{
  // Leaves the reader right behind the header, at the first array value. The caller has to deal
  // with h.count, which isn't compared with anything here.
  rtask_read_matrix_header_raw(tar, h);
  if (h.kind != kind) throw ZLM::task::MatrixHeaderError(SRC, __LINE__);
  if (h.elemtype != elemtype) throw ZLM::task::MatrixHeaderError(SRC, __LINE__);
  // 0xFFFF accepts each index type; it can't clash with a real one, as that comes from a single
  // byte. Likewise a negative rows or cols switches off its check.
  if (indextype != 0xFFFF && h.indextype != indextype)
    throw ZLM::task::MatrixHeaderError(SRC, __LINE__);
  if (rows >= 0 && h.rows != rows) throw ZLM::task::MatrixHeaderError(SRC, __LINE__);
  if (cols >= 0 && h.cols != cols) throw ZLM::task::MatrixHeaderError(SRC, __LINE__);
}

void rtask_read_array8(ZLM::tarfile::TarReader &tar, double *values, int64_t n, bool swap)
{
  readarray(tar, values, n, swap);
}

void rtask_read_array4(ZLM::tarfile::TarReader &tar, int32_t *values, int64_t n, bool swap)
{
  readarray(tar, values, n, swap);
}

void rtask_read_array8i(ZLM::tarfile::TarReader &tar, int64_t *values, int64_t n, bool swap)
{
  readarray(tar, values, n, swap);
}

// Out of range leaves *value as it was, so callers preset a value they can recognise, such as -1.
// Text after the digits is ignored.
void rtask_parse_int64(const char *text, size_t length, int64_t *value)
{
  int64_t v = 0;
  if (parseint(text, length, std::numeric_limits<int64_t>::min(),
               std::numeric_limits<int64_t>::max(), &v))
    *value = v;
}

void rtask_parse_int32(const char *text, size_t length, int32_t *value)
{
  int64_t v = 0;
  if (parseint(text, length, std::numeric_limits<int32_t>::min(),
               std::numeric_limits<int32_t>::max(), &v))
    *value = static_cast<int32_t>(v);
}

void rtask_parse_double(dtoaenv *env, std::string_view text, double *value)
{
  double v = 0.0;
  // A return value of 0 is taken as no number found; *value is then left unchanged.
  if (numparse_todouble(env, text.data(), text.size(), &v) == 0)
    throw ZLM::task::NumberConvError();
  *value = v;
}

void rtask_read_names(zlmtaskt *task, std::string_view text, int64_t n, rtask_namesetter setter)
{
  if (text.empty() || n <= 0) return;
  std::string buffer(1024, '\0');
  size_t pos = 0;
  // Line i names item i. An empty line sets an empty name, surplus lines are ignored, and items
  // beyond the last line get no call.
  for (int64_t i = 0; i < n && pos < text.size(); ++i) {
    const size_t end = text.find('\n', pos);
    // Each name must be closed by a newline; an unterminated rest is dropped.
    if (end == std::string_view::npos) break;
    const size_t length = end - pos;
    // Grows only when needed. rtask_unescape writes at most length characters and a closing zero,
    // which fits.
    if (buffer.size() < 2 * length + 1) buffer.assign(2 * length + 1, '\0');
    rtask_unescape(text.data() + pos, length, buffer.data());
    zolmaerror_check(setter(task, i, buffer.c_str()));
    pos = end + 1;
  }
}

bool rtask_split_param_line(std::string_view text, std::string_view *key, std::string_view *value,
                            std::string_view *rest)
{
  const size_t end = text.find('\n');
  // An empty line ends the parameters just as the end of the text does. On false the outputs are
  // not set.
  if (text.empty() || end == std::string_view::npos || end == 0) return false;
  const std::string_view line = text.substr(0, end);
  // Splits at the first '=', so "A = b=c" gives key "A" and value "b=c". The results are views
  // into text, which must outlive them.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view k = line.substr(0, eq), v = line.substr(eq + 1);
  while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  *key = k;
  *value = v;
  *rest = text.substr(end + 1);
  return true;
}

bool rtask_path_match2(std::string_view path, bool exact, std::string_view c1, std::string_view c2)
{
  size_t pos = 0;
  bool more = false;
  // Without this test "Task" would match when c2 is empty, because component returns an empty
  // string at the end of the path.
  if (path.find('/') == std::string_view::npos) return false;
  if (component(path, pos, more) != c1) return false;
  if (component(path, pos, more) != c2) return false;
  // Compares whole components: "Task/solution/basic" matches ("Task", "solution") unless exact is
  // set.
  return !(exact && more);
}

bool rtask_path_match3(std::string_view path, bool exact, std::string_view c1, std::string_view c2,
                       std::string_view c3)
{
  size_t pos = 0;
  bool more = false;
  // Takes off the first component and leaves the rest, including the exact test, to the shorter
  // match.
  if (component(path, pos, more) != c1 || !more) return false;
  return rtask_path_match2(path.substr(pos), exact, c2, c3);
}

bool rtask_path_match4(std::string_view path, bool exact, std::string_view c1, std::string_view c2,
                       std::string_view c3, std::string_view c4)
{
  size_t pos = 0;
  bool more = false;
  if (component(path, pos, more) != c1 || !more) return false;
  return rtask_path_match3(path.substr(pos), exact, c2, c3, c4);
}

void rtask_unescape(const char *text, size_t length, char *output)
{
  // output needs room for length + 1 characters, because no escape grows when it is decoded.
  size_t k = 0, o = 0;
  while (k < length) {
    const char c = text[k++];
    if (c != '\\') {
      output[o++] = c;
      continue;
    }
    // A backslash at the very end has nothing to escape and is kept.
    if (k == length) {
      output[o++] = '\\';
      break;
    }
    const char e = text[k++];
    switch (e) {
    case 'n': output[o++] = '\n'; break;
    case 'r': output[o++] = '\r'; break;
    case 't': output[o++] = '\t'; break;
    case 'x':
      if (length - k >= 2) {
        // For example \x41 gives 16 * 4 + 1 = 65, the letter 'A'.
        output[o++] = static_cast<char>(16 * hexvalue(text[k]) + hexvalue(text[k + 1]));
        k += 2;
      }
      break;
    default: output[o++] = e; break;
    }
  }
  output[o] = '\0';
}
