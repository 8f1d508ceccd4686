// Exact work counter: a signed integer of up to 256 bits (sixteen limbs of 16
// bits, least significant first, each in a 32-bit word so that a limb product
// plus a carry fits in 32 bits). Besides its value a counter has a state: a
// result that does not fit makes it infinite instead of wrapping, undefined
// operations make it "not a number", and an inconsistency of the long division
// makes it "error".
//
// Every operation changes its first counter and only reads the others; none
// fails or allocates. With two counter operands, an error operand gives error
// and otherwise a NaN operand gives NaN, the value fields left as they were.
#ifndef ZOLMA_CPUB_BIGINT_H
#define ZOLMA_CPUB_BIGINT_H

#include <cstdint>

constexpr int32_t BIGINT_LIMBS = 16;

enum bigintstate : int32_t {
  BIGINT_FINITE = 0,
  BIGINT_INFINITE = 1,  // the value overflowed 16 limbs; the sign is kept
  BIGINT_NAN = 2,
  BIGINT_ERROR = 3,
};

struct bigint {
  uint32_t limbs[BIGINT_LIMBS];  // limbs at and above count have no meaning
  int16_t count;                 // limbs in use; 0 is zero; the top one is non-zero
  int16_t sign;                  // +1 or -1; zero carries +1
  int32_t state;                 // a bigintstate
};

void bigint_zero(bigint *x);
void bigint_copy(bigint *dst, const bigint *src);
void bigint_setuint64(bigint *x, uint64_t v);
void bigint_setint64(bigint *x, int64_t v);
void bigint_setint32(bigint *x, int32_t v);

// -1, 0 or +1 by sign, then magnitude; the state is not looked at, so an
// infinite counter compares by the limbs its overflow left.
int32_t bigint_compare(const bigint *a, const bigint *b);

// x = x + s * |y| for s = +1 or -1. An infinite x absorbs finite y; a finite x
// plus an infinite y is infinite with sign s; infinities of opposite sign give
// NaN.
void bigint_addsigned(bigint *x, const bigint *y, int32_t s);
void bigint_add(bigint *x, const bigint *y);
void bigint_sub(bigint *x, const bigint *y);
// x = x * y; an infinite operand times a non-zero one is infinite, times zero
// gives zero.
void bigint_mul(bigint *x, const bigint *y);
// x = floor(x / y) for positive y; a divisor that is negative or zero gives NaN;
// infinite / finite keeps x, finite / infinite gives zero, infinite / infinite
// NaN.
void bigint_div(bigint *x, const bigint *y);
// Long division of magnitudes: q = floor(|r| / |d|), r = |r| - q * |d|, both
// non-negative. A zero or infinite divisor or remainder gives NaN in both.
void bigint_divrem(bigint *q, bigint *r, const bigint *d);

void bigint_adduint64(bigint *x, uint64_t v);
void bigint_addint64(bigint *x, int64_t v);
void bigint_muluint64(bigint *x, uint64_t v);
// v = 0 gives NaN.
void bigint_divuint64(bigint *x, uint64_t v);
void bigint_mulint32(bigint *x, int32_t v);
// x = x + a * b, the product formed exactly as a counter first.
void bigint_addprodint32(bigint *x, int32_t a, int32_t b);

// Limbs summed from the top in double arithmetic; an infinite counter gives a
// signed infinity, NaN and error give 0.
double bigint_todouble(const bigint *x);
// floor(log2 |x|) from the limbs in use; -1 for zero; the state is not looked
// at.
int32_t bigint_log2(const bigint *x);

enum bigintmode : int32_t {
  BIGINT_TEXT_HEX = 0,      // "FF"
  BIGINT_TEXT_DECIMAL = 1,  // "-1234"
  BIGINT_TEXT_LIMBS = 2,    // the limbs in decimal from the top: "3:7"
};

// Writes x as zero-terminated text into buf. Returns the characters written
// (the sign included), or 0 when the text does not fit; a text that does not
// fit leaves the empty text (bufsize 0 writes nothing). An infinite counter
// gives "Infinity" (returning 9, or 10 with "-"), NaN "NAN" (4) and error
// "Error" (6). Another mode writes only the sign.
int32_t bigint_totext(int32_t mode, int64_t bufsize, char *buf, const bigint *x);

#endif
