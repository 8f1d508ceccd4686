// Number text conversion (see dtoaenv.h).
//
// Digits: the standard library's correctly rounded conversions give the
// digits (shortest round trip, or a fixed count of significant digits rounded
// to nearest, ties to even). A double's exact decimal expansion has at most
// 767 significant digits, so a request for more digits is served exactly by
// the expansion and trailing zeros are dropped.
//
// Pool: the digit string of a conversion lives in a block of class k, which
// takes floor(2^k/2) + 4 words of the pool; the class is the smallest whose
// block holds a request of i characters, i being the digits asked for (18 for
// the shortest forms, 8 for the special texts). A block's first four bytes
// hold its class and the string follows. A finished string goes back onto the
// free list of its class at the next conversion, where the next request of
// that class takes it again. Blocks never return to the pool; a request that
// the rest of the pool cannot hold is a fatal assertion.
//
// Parsing: fast_float in its general format.
#include "cpub/dtoaenv.h"

#include "cpub/sysenv.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kClasses = 16;
constexpr int32_t kShortestRequest = 18;
constexpr int32_t kSpecialRequest = 8;
// Significant digits beyond which every double's expansion is exact.
constexpr int32_t kExactDigits = 800;

// A free block: the link of its free list and its class.
struct freeblock {
  freeblock *next;
  int32_t k;
};

}  // namespace

struct dtoaenv {
  sysenvt *sys;
  freeblock **blocklists;  // kClasses heads of free lists
  int64_t poolwords;
  uint64_t *poolfree;
  uint64_t *pool;
  char *result;  // the block of the last digit string, or none
};

namespace {

int64_t block_words(int32_t k) { return (int64_t{1} << k) / 2 + 4; }

// Smallest class whose block holds a request of i characters.
int32_t request_class(int64_t i)
{
  int32_t k = 0;
  for (int64_t j = 4; 24 + j <= i; j <<= 1) ++k;
  return k;
}

[[noreturn]] void pool_exhausted(dtoaenv *env, int64_t needed)
{
  sysenv_printf(env->sys, "\n##### %d %d %d\n", static_cast<int>(env->poolfree - env->pool),
                static_cast<int>(needed), static_cast<int>(env->poolwords));
  SYSENV_ASSERT(env->sys, false);
  std::abort();  // the assertion does not return
}

// A block of class k, from its free list or carved from the pool.
char *block_take(dtoaenv *env, int32_t k)
{
  if (k < kClasses && env->blocklists[k]) {
    freeblock *b = env->blocklists[k];
    env->blocklists[k] = b->next;
    return reinterpret_cast<char *>(b);
  }
  int64_t words = k < 62 ? block_words(k) : INT64_MAX;
  if (k >= kClasses || words > env->poolwords - (env->poolfree - env->pool))
    pool_exhausted(env, words);
  char *block = reinterpret_cast<char *>(env->poolfree);
  env->poolfree += words;
  return block;
}

void block_give(dtoaenv *env, char *block)
{
  int32_t k;
  std::memcpy(&k, block, sizeof k);
  auto *b = reinterpret_cast<freeblock *>(block);
  b->k = k;
  b->next = env->blocklists[k];
  env->blocklists[k] = b;
}

void release_result(dtoaenv *env)
{
  if (env->result) block_give(env, env->result);
  env->result = nullptr;
}

// Stores the digits in a block for a request of i characters; returns the
// string.
const char *store_result(dtoaenv *env, int64_t request, const char *digits, size_t length)
{
  int32_t k = request_class(request);
  char *block = block_take(env, k);
  std::memcpy(block, &k, sizeof k);
  char *text = block + sizeof k;
  std::memcpy(text, digits, length);
  text[length] = '\0';
  env->result = block;
  return text;
}

// Digits and decimal point of a finite positive x; returns the digit count.
size_t positive_digits(double x, bool shortest, int32_t ndigits, char *digits, int32_t *point)
{
  char text[kExactDigits + 16];
  std::to_chars_result r;
  if (shortest) {
    r = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
  } else {
    int32_t precision = std::min(std::max(ndigits, 1), kExactDigits) - 1;
    r = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, precision);
  }
  const char *e = std::find(text, r.ptr, 'e');
  size_t length = 0;
  for (const char *p = text; p < e; ++p)
    if (*p != '.') digits[length++] = *p;
  while (length > 1 && digits[length - 1] == '0') --length;
  int32_t exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
  *point = exponent + 1;
  return length;
}

// End of the longest run of characters that can belong to a number, so that
// parsing does not depend on the length of the text after it.
const char *number_span_end(const char *text)
{
  const char *p = text;
  for (;; ++p) {
    char c = *p;
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && c != '.' && c != '+' && c != '-' && c != '(' && c != ')' && c != '_') break;
  }
  return p;
}

// Parses a number at first (not beyond last); returns the end of what was
// used, or none when there is no number.
const char *parse_number(const char *first, const char *last, double *value)
{
  double v = 0.0;
  auto r = fast_float::from_chars(first, last, v, fast_float::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return nullptr;
  *value = v;  // values beyond the range come back as an infinity or a zero
  return r.ptr;
}

}  // namespace

dtoaenv *dtoaenv_create(sysenvt *sys)
{
  auto *env = SYSENV_CALLOC(sys, 1, dtoaenv);
  if (!env) return nullptr;
  env->sys = sys;
  env->blocklists = SYSENV_CALLOC(sys, kClasses, freeblock *);
  if (!env->blocklists) {
    SYSENV_FREE(sys, env);
    return nullptr;
  }
  env->pool = SYSENV_CALLOC(sys, DTOAENV_POOLWORDS, uint64_t);
  if (!env->pool) {
    SYSENV_FREE(sys, env->blocklists);
    SYSENV_FREE(sys, env);
    return nullptr;
  }
  env->poolwords = DTOAENV_POOLWORDS;
  env->poolfree = env->pool;
  return env;
}

void dtoaenv_destroy(dtoaenv **env)
{
  if (!env || !*env) return;
  dtoaenv *e = *env;
  release_result(e);
  sysenvt *sys = e->sys;
  SYSENV_FREE(sys, e->blocklists);
  SYSENV_FREE(sys, e->pool);
  SYSENV_FREE(sys, e);
  *env = nullptr;
}

const char *dtoaenv_digits(dtoaenv *env, double x, int32_t mode, int32_t ndigits, int32_t *point,
                           int32_t *negative)
{
  release_result(env);
  uint64_t bits = std::bit_cast<uint64_t>(x);
  *negative = static_cast<int32_t>(bits >> 63);
  bits &= ~(uint64_t{1} << 63);
  if ((bits >> 52) == 0x7ff) {
    *point = DTOAENV_SPECIALPOINT;
    bool infinite = (bits & ((uint64_t{1} << 52) - 1)) == 0;
    return infinite ? store_result(env, kSpecialRequest, "Infinity", 8)
                    : store_result(env, kSpecialRequest, "NaN", 3);
  }
  bool shortest = mode == 0 || mode == 1;
  int64_t request = shortest ? kShortestRequest : std::max(ndigits, 1);
  if (bits == 0) {
    *point = 1;
    return store_result(env, request, "0", 1);
  }
  char digits[kExactDigits + 16];
  size_t length = positive_digits(std::bit_cast<double>(bits), shortest, ndigits, digits, point);
  return store_result(env, request, digits, length);
}

int32_t dtoaenv_format(dtoaenv *env, double x, int32_t prec, int64_t bufsize, char *buf)
{
  if (bufsize < int64_t{prec} + 9 || bufsize < 16) return 0;
  int32_t point = 0;
  int32_t negative = 0;
  int32_t ndigits = prec < INT32_MAX ? prec + 1 : INT32_MAX;
  const char *digits = dtoaenv_digits(env, x, 2, ndigits, &point, &negative);
  if (point == DTOAENV_SPECIALPOINT) {
    std::strcpy(buf, digits);
    return 1;
  }
  char *p = buf;
  if (negative) *p++ = '-';
  *p++ = digits[0];
  if (digits[1]) {
    *p++ = '.';
    for (const char *d = digits + 1; *d; ++d) *p++ = *d;
  }
  *p++ = 'e';
  *p++ = point >= 1 ? '+' : '-';
  int32_t exponent = point >= 1 ? point - 1 : 1 - point;
  p = std::to_chars(p, buf + bufsize, exponent).ptr;
  *p = '\0';
  return 1;
}

double dtoaenv_strtod(dtoaenv *, const char *text, const char **end)
{
  if (text[0] == '.' && text[1] == '\0') return 0.0;
  double value = 0.0;
  const char *used = parse_number(text, number_span_end(text), &value);
  if (end) *end = used ? used : text;
  return used ? value : 0.0;
}

dtoaenv *numparse_acquire(sysenvt *sys)
{
  struct bad_allocation : std::bad_alloc {
    const char *what() const noexcept override { return "bad allocation"; }
  };
  dtoaenv *env = dtoaenv_create(sys);
  if (!env) throw bad_allocation();
  return env;
}

void numparse_release(dtoaenv *env) { dtoaenv_destroy(&env); }

int64_t numparse_todouble(dtoaenv *, const char *text, size_t length, double *value)
{
  if (length == 1 && text[0] == '.') {
    *value = 0.0;
    return 1;
  }
  if (length == 0) return 0;
  const char *used = parse_number(text, text + length, value);
  return used ? used - text : 0;
}

double numparse_todoublevalue(dtoaenv *env, const char *text, size_t length)
{
  double value = 0.0;
  numparse_todouble(env, text, length, &value);
  return value;
}
