// C-string and number-text utilities of the system environment, used by the
// file readers and the parameter code. None keeps state; where an
// environment is passed it is not used. Parsers report whether the whole
// text was used and leave what they converted in the value.
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cpub/sysenv.h"
#include "cpub/utf8wide.h"

namespace {

// The test for '\0' is needed because strchr also finds the terminator of the set. Without it the
// separator scan in sysenv_strtoken would run past the end of the text. A null set matches
// nothing.
bool inset(char c, const char *set) { return c != '\0' && set && std::strchr(set, c) != nullptr; }

bool printable(unsigned char c, bool allowblanks)
{
  if (c < 0x20 || c >= 0x7F) return false;
  return allowblanks || c != ' ';
}

}  // namespace

uint64_t sysenv_strlen(const char *text) { return text ? std::strlen(text) : 0; }

int32_t sysenv_strlen32(const sysenvt *, const char *text)
{
  return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// Unlike the two functions above, this one needs a text that is not null.
uint32_t sysenv_strlenu(const char *text) { return static_cast<uint32_t>(std::strlen(text)); }

char *sysenv_strlcpy(size_t size, char *buffer, const char *source)
{
  if (size == 0) return nullptr;
  size_t n = source ? std::strlen(source) : 0;
  // The text is cut so that the terminator fits: "hello" with size 4 leaves n at 3 and gives
  // "hel".
  if (n > size - 1) n = size - 1;
  if (n > 0) std::memmove(buffer, source, n);
  buffer[n] = '\0';
  return buffer;
}

void sysenv_strremovechar(char *text, char character)
{
  // A terminator cannot be removed, so that request is ignored. The compaction works in place
  // because out never gets ahead of in.
  if (!text || character == '\0') return;
  char *out = text;
  for (const char *in = text; *in; ++in)
    if (*in != character) *out++ = *in;
  *out = '\0';
}

void sysenv_strtoupper(size_t n, char *text)
{
  // The cast keeps bytes from 0x80 up out of the negative range, for which toupper is not defined.
  for (size_t i = 0; i < n && text[i]; ++i)
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
}

// Returns the length after trimming. For "  ab" and a blank, length is 4 and skip is 2, three
// bytes move (the terminator included), and the result is 2.
size_t sysenv_strtrimleft(char *text, char character)
{
  if (!text) return 0;
  size_t length = std::strlen(text);
  if (character == '\0' || text[0] != character) return length;
  size_t skip = 0;
  while (text[skip] == character) ++skip;
  std::memmove(text, text + skip, length - skip + 1);
  return length - skip;
}

void sysenv_strtrimright(char *text, char character)
{
  if (!text || character == '\0') return;
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == character) text[--length] = '\0';
}

// The caller sets *start to where the search begins; it is moved to the token and *end to the
// position just behind it. For " ab,c" with start 0, separators " " and stops ",", start becomes
// 1, end 3 and out "ab". An empty token is possible, and out needs room for the token and a
// terminator.
void sysenv_strtoken(const char *text, const char *separators, const char *stops, char *out,
                     size_t *start, size_t *end)
{
  while (inset(text[*start], separators)) ++*start;
  *end = *start;
  while (text[*end] != '\0' && !inset(text[*end], stops)) ++*end;
  if (out) {
    std::memcpy(out, text + *start, *end - *start);
    out[*end - *start] = '\0';
  }
}

bool sysenv_strprintable(const char *text, int32_t allowblanks)
{
  // A null or empty text counts as printable.
  for (const char *c = text; c && *c; ++c)
    if (!printable(static_cast<unsigned char>(*c), allowblanks != 0)) return false;
  return true;
}

int32_t sysenv_isprintname(const char *text, int32_t allowblanks)
{
  return sysenv_strprintable(text, allowblanks) ? 1 : 0;
}

uint32_t sysenv_strhash(const char *text)
{
  uint32_t h = 0;
  for (const char *c = text; c && *c; ++c) {
    // Bytes from 0x80 up are sign-extended before the addition, so the hash does not depend on
    // whether plain char is signed. The sums and products wrap modulo 2^32.
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    h *= 17;
    h ^= h >> 6;
  }
  h *= 9;
  h ^= h >> 11;
  h *= 32769;
  return h;
}

bool sysenv_strtoint32(const char *text, int32_t *value)
{
  if (!text) text = "";
  char *end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  // Out-of-range numbers saturate and still count as parsed: "3000000000" stores 2147483647 and
  // returns true. "12x" stores 12 and returns false, while an empty text stores 0 and returns
  // true.
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = static_cast<int32_t>(v);
  return *end == '\0';
}

bool sysenv_strtoint64(const char *text, int64_t *value)
{
  if (!text) text = "";
  char *end = nullptr;
  *value = static_cast<int64_t>(std::strtoll(text, &end, 10));
  return *end == '\0';
}

// A single character is a number only when it is a digit. Longer texts are
// read with strtod and accepted when it stopped at the end, at a blank or at
// a '0'; a text whose only leftover is a final '.' (as in "1e3.") keeps the
// value read before that point.
bool sysenv_strtodouble(const char *text, double *value)
{
  // An empty text is refused here, unlike in the integer parsers, and the value is left untouched.
  if (!text || text[0] == '\0') return false;
  if (text[1] == '\0') {
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    *value = text[0] - '0';
    return true;
  }
  char *end = nullptr;
  *value = std::strtod(text, &end);
  if (*end == '\0' || *end == ' ' || *end == '\t' || *end == '0') return true;
  return *end == '.' && end[1] == '\0' && end != text;
}

int32_t sysenv_vsnprintf(size_t size, char *buffer, const char *format, va_list args)
{
  if (size == 0) return -1;
  int n = std::vsnprintf(buffer, size, format, args);
  // vsnprintf returns the length the whole text would need, so a result of size or more means a
  // cut. "abcd" with size 4 returns -1, yet the buffer holds "abc" with its terminator.
  if (n < 0 || static_cast<size_t>(n) >= size) return -1;
  return n;
}

int32_t sysenv_snprintf(size_t size, char *buffer, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  int32_t n = sysenv_vsnprintf(size, buffer, format, ap);
  va_end(ap);
  return n;
}

int32_t sysenv_vsnprintf_env(const sysenvt *, size_t size, char *buffer, const char *format,
                             va_list args)
{
  return sysenv_vsnprintf(size, buffer, format, args);
}

void sysenv_formatsize(int32_t grouped, size_t size, char *buffer, uint64_t bytes)
{
  if (!grouped) {
    sysenv_snprintf(size, buffer, "%" PRIu64, bytes);
    return;
  }
  // The groups are GiB, MiB, KiB and bytes, ten bits each except the first, which is not masked
  // and can pass 1023. 5243904 bytes print as "0:5:1:0".
  sysenv_snprintf(size, buffer, "%" PRIu64 ":%" PRIu64 ":%" PRIu64 ":%" PRIu64, bytes >> 30,
                  (bytes >> 20) & 0x3FF, (bytes >> 10) & 0x3FF, bytes & 0x3FF);
}

bool sysenv_fitsint32(const sysenvt *, int64_t value)
{
  return value >= INT32_MIN && value <= INT32_MAX;
}

int64_t sysenv_int32to64(const sysenvt *, int32_t value) { return value; }

double sysenv_int64todouble(const sysenvt *, int64_t value) { return static_cast<double>(value); }

int64_t ret_second_arg(const sysenvt *, int64_t count) { return count; }

int32_t *sysenv_intelem(const sysenvt *, int32_t *array, int64_t index) { return array + index; }

int32_t sysenv_utf8towide(const sysenvt *, size_t capacity, size_t *count, uint16_t *buffer,
                          size_t *consumed, const char *text)
{
  if (!text) text = "";
  if (!utf8_to_wchar(text, std::strlen(text), buffer, capacity, consumed, count))
    return SYSENV_ERR_WIDENAME;
  return SYSENV_OK;
}
