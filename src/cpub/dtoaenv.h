// Number text conversion. A dtoaenv turns doubles into correctly rounded
// decimal digits and scientific text without global state: the digit strings
// it hands out live in blocks carved from a private pool of 925 words, reused
// through per-class free lists, so a conversion allocates nothing from the
// system. Decimal text is parsed into doubles (correctly rounded, "." as the
// decimal point, infinities and NaN accepted, out-of-range values giving an
// infinity or a zero).
//
// Failure meaning: creation fails with none (numparse_acquire throws
// std::bad_alloc); exhausting the pool is a fatal assertion; a text without a
// number uses no characters.
#ifndef ZOLMA_CPUB_DTOAENV_H
#define ZOLMA_CPUB_DTOAENV_H

#include <cstddef>
#include <cstdint>

struct sysenvt;
struct dtoaenv;

// Words of the private pool of every environment.
constexpr int64_t DTOAENV_POOLWORDS = 925;
// The decimal point of infinities and NaN in dtoaenv_digits.
constexpr int32_t DTOAENV_SPECIALPOINT = 9999;

dtoaenv *dtoaenv_create(sysenvt *sys);
// Frees the environment and its outstanding digit string; sets *env to none.
void dtoaenv_destroy(dtoaenv **env);

// Decimal digits of x: only digits, no sign or point, no trailing zeros; the
// value is 0.d1d2d3... x 10^point. Modes 0 and 1 give the shortest string that
// reads back to x, every other mode ndigits (at least 1) correctly rounded
// significant digits, ties to even. negative is 1 when the sign bit of x is
// set. Infinities and NaN give "Infinity" or "NaN" with point 9999; a zero
// gives "0" with point 1. The string stays valid until the next conversion on
// the same environment.
const char *dtoaenv_digits(dtoaenv *env, double x, int32_t mode, int32_t ndigits, int32_t *point,
                           int32_t *negative);

// x in scientific notation with at most prec + 1 significant digits, such as
// "1.5e+0", "-1e-3" or "0e+0"; infinities give "Infinity" and NaN "NaN", with
// no sign. Returns 1, or 0 with nothing written when bufsize is below prec + 9
// or below 16.
int32_t dtoaenv_format(dtoaenv *env, double x, int32_t prec, int64_t bufsize, char *buf);

// Parses the decimal number at the start of a zero-terminated text. The
// accepted form is an optional "-", digits with an optional "." and fraction
// (at least one digit in all), an optional exponent; or "inf", "infinity",
// "nan" or "nan(chars)" in any case after the optional "-". No leading blanks
// or "+". *end (when end is given) receives the position after the last
// character used, the text's start when there is no number (the value is then
// 0). The lone text "." gives 0 and leaves *end unchanged. env is not used and
// may be none.
double dtoaenv_strtod(dtoaenv *env, const char *text, const char **end);

// The number parsing of the class-based file readers. numparse_acquire makes
// an environment for one read and throws std::bad_alloc ("bad allocation")
// when it cannot; numparse_release destroys it.
dtoaenv *numparse_acquire(sysenvt *sys);
void numparse_release(dtoaenv *env);
// Parses the longest number at the start of the piece text[0..length), which
// need not be zero-terminated. Stores the value and returns the characters
// used, 0 when the piece does not begin with a number. The lone "." counts as
// the number 0 of one character.
int64_t numparse_todouble(dtoaenv *env, const char *text, size_t length, double *value);
// The value alone (0 when the piece does not begin with a number).
double numparse_todoublevalue(dtoaenv *env, const char *text, size_t length);

#endif
