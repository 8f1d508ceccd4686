/*
 * Checks the bigint counter, a sign and magnitude number of at most 16 limbs of 16 bits, lowest
 * limb first, with a state beside the value: finite, infinite, NaN or error. The helpers build
 * operands from integers, limbs or states, the operations change their first operand in place, and
 * results are mostly compared as text. Random operands are checked against __int128 where the
 * numbers fit, and beyond that by rebuilding a dividend from a known quotient and remainder. The
 * generators have fixed seeds, so a failing case comes back on the next run.
 */
#include "cpub/bigint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>
#include <cmath>
#include <random>
#include <string>

namespace {

bigint make(int64_t v)
{
  bigint x;
  bigint_setint64(&x, v);
  return x;
}

// 2^bits - 1 for bits a multiple of 16.
bigint all_ones(int32_t bits)
{
  bigint x;
  bigint_zero(&x);
  for (int32_t i = 0; i < bits / 16; ++i) x.limbs[i] = 0xFFFF;
  x.count = static_cast<int16_t>(bits / 16);
  return x;
}

// Doubles 1 e times. 255 is the largest e with a finite result, since 2^256 needs a seventeenth
// limb.
bigint power_of_two(int32_t e)
{
  bigint x;
  bigint_setint64(&x, 1);
  for (int32_t i = 0; i < e; ++i) bigint_mulint32(&x, 2);
  return x;
}

// Reaches infinity through a real overflow, 2^256 - 1 plus 1, so the remaining fields are what the
// library leaves there. The sign is set afterwards.
bigint infinite(int16_t sign)
{
  bigint x = all_ones(256);
  bigint_adduint64(&x, 1);
  x.sign = sign;
  return x;
}

// Only the state is replaced; the value 5 stays in the limbs, so a function that ignored the state
// would give a visibly wrong result.
bigint with_state(int32_t state)
{
  bigint x = make(5);
  x.state = state;
  return x;
}

// 256 chars are ample: the largest finite magnitude has 78 decimal digits.
std::string text(const bigint &x, int32_t mode = BIGINT_TEXT_DECIMAL)
{
  char buf[256];
  bigint_totext(mode, sizeof buf, buf, &x);
  return buf;
}

// The reference conversion for the random tests. The magnitude is taken in unsigned arithmetic,
// because negating the smallest __int128 as a signed value would overflow. Zero is handled first,
// since the digit loop would give an empty string for it.
std::string int128_text(__int128 v)
{
  if (v == 0) return "0";
  bool negative = v < 0;
  unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : v;
  std::string s;
  for (; m; m /= 10) s.insert(s.begin(), static_cast<char>('0' + m % 10));
  return negative ? "-" + s : s;
}

// A counter of the given limbs, least significant first.
bigint from_limbs(const std::vector<uint32_t> &limbs)
{
  bigint x;
  bigint_zero(&x);
  for (size_t i = 0; i < limbs.size(); ++i) x.limbs[i] = limbs[i];
  // High zero limbs are dropped next, so that the top counted limb is nonzero: {7, 0} gets count
  // 1, and {0} gets count 0, which is zero.
  x.count = static_cast<int16_t>(limbs.size());
  while (x.count && x.limbs[x.count - 1] == 0) --x.count;
  return x;
}

// Draws 1 to maxlimbs limbs, so maxlimbs must be at least 1. The top limb is forced to be nonzero,
// which keeps the count as drawn; the division test relies on it when it sizes its operands.
bigint random_counter(std::mt19937_64 &rng, int32_t maxlimbs)
{
  std::vector<uint32_t> limbs(1 + rng() % maxlimbs);
  for (uint32_t &l : limbs) l = static_cast<uint32_t>(rng() & 0xFFFF);
  if (rng() % 4 == 0) limbs.back() = 1;  // small top limbs stress the trial digits
  if (limbs.back() == 0) limbs.back() = 0xFFFF;
  return from_limbs(limbs);
}

// The pairs around 65535 and 65536 carry into a second limb and borrow back out of it; those with
// INT64_MIN leave the 64-bit range.
TEST(Bigint, SignedAdditionAndSubtraction)
{
  struct kase {
    int64_t x, y;
    bool subtract;
    const char *result;
  };
  const kase cases[] = {
      {-5, 3, false, "-2"}, {5, -5, false, "0"},  {-3, -3, true, "0"},   {0, -7, false, "-7"},
      {-7, 0, false, "-7"}, {0, 0, true, "0"},    {65535, 1, false, "65536"},
      {65536, 1, true, "65535"},
      {INT64_MIN, INT64_MIN, false, "-18446744073709551616"},
      {INT64_MAX, INT64_MIN, true, "18446744073709551615"},
  };
  for (const kase &c : cases) {
    bigint x = make(c.x);
    bigint y = make(c.y);
    c.subtract ? bigint_sub(&x, &y) : bigint_add(&x, &y);
    EXPECT_EQ(text(x), c.result) << c.x << (c.subtract ? " - " : " + ") << c.y;
    EXPECT_EQ(x.state, BIGINT_FINITE);
    // Zero has a single form, no limbs and sign +1, even when it comes from negative operands as
    // in -3 - -3.
    if (x.count == 0) {
      EXPECT_EQ(x.sign, 1) << "zero carries +1";
    }
  }
  bigint x = make(21);
  // Target and operand may be the same object, so the operation must not lose the operand while it
  // writes the result.
  bigint_add(&x, &x);
  EXPECT_EQ(text(x), "42");
  bigint_sub(&x, &x);
  EXPECT_EQ(text(x), "0");
  EXPECT_EQ(x.sign, 1);
}

TEST(Bigint, OverflowMakesTheCounterInfinite)
{
  bigint x = all_ones(256);
  EXPECT_EQ(text(x),
            "115792089237316195423570985008687907853269984665640564039457584007913129639935");
  EXPECT_EQ(text(x, BIGINT_TEXT_HEX), std::string(64, 'F'));
  // One more than the largest finite value. From here on finite additions no longer change the
  // state, as the -1000 below shows.
  bigint_adduint64(&x, 1);
  EXPECT_EQ(x.state, BIGINT_INFINITE);
  EXPECT_EQ(x.sign, 1);
  EXPECT_EQ(x.count, 16);
  bigint_addint64(&x, -1000);
  EXPECT_EQ(x.state, BIGINT_INFINITE);
  EXPECT_EQ(bigint_todouble(&x), HUGE_VAL);

  // Infinities of opposite sign have no defined sum, so the result is NaN, while 3 minus infinity
  // is minus infinity.
  bigint minus = infinite(-1);
  bigint_add(&x, &minus);
  EXPECT_EQ(x.state, BIGINT_NAN);

  bigint f = make(3);
  bigint plus = infinite(1);
  bigint_sub(&f, &plus);
  EXPECT_EQ(f.state, BIGINT_INFINITE);
  EXPECT_EQ(f.sign, -1);

  bigint top = power_of_two(255);
  EXPECT_EQ(top.state, BIGINT_FINITE);
  bigint_mulint32(&top, 2);
  EXPECT_EQ(top.state, BIGINT_INFINITE);
  // 2^128 squared is 2^256, the smallest magnitude that no longer fits; both factors are the same
  // object.
  bigint big = power_of_two(128);
  bigint_mul(&big, &big);
  EXPECT_EQ(big.state, BIGINT_INFINITE);
  // An overflowing product keeps its sign: -2^200 times 2^60 ends as minus infinity.
  bigint negbig = power_of_two(200);
  bigint_mulint32(&negbig, -1);
  bigint_muluint64(&negbig, uint64_t{1} << 60);
  EXPECT_EQ(negbig.state, BIGINT_INFINITE);
  EXPECT_EQ(negbig.sign, -1);
}

TEST(Bigint, ProductsAndQuotientsAgreeWithInt128)
{
  std::mt19937_64 rng(5);
  for (int i = 0; i < 5000; ++i) {
    // The random shift spreads the operands over all magnitudes from full width down to 0 or -1,
    // so that short limb counts occur as well.
    int64_t a = static_cast<int64_t>(rng()) >> (rng() % 64);
    int64_t b = static_cast<int64_t>(rng()) >> (rng() % 64);
    bigint x = make(a);
    bigint y = make(b);
    bigint_mul(&x, &y);
    ASSERT_EQ(text(x), int128_text(static_cast<__int128>(a) * b)) << a << " * " << b;

    int64_t c = static_cast<int64_t>(rng()) >> 3;
    // The product is at most 2^126 in magnitude and c at most 2^60, so the sum cannot overflow
    // __int128.
    __int128 n = static_cast<__int128>(a) * b + c;
    // Setting the lowest bit keeps the divisor from being zero.
    uint64_t d = (rng() >> (rng() % 64)) | 1;
    __int128 q = n / static_cast<__int128>(d);
    // C++ division truncates toward zero while the counter rounds down: -7 / 3 gives -2 here and
    // is corrected to -3.
    if (n % static_cast<__int128>(d) != 0 && n < 0) q -= 1;  // floor
    bigint xn = x;
    bigint_addint64(&xn, c);
    bigint_divuint64(&xn, d);
    ASSERT_EQ(text(xn), int128_text(q)) << int128_text(n) << " / " << d;
  }
}

TEST(Bigint, LongDivisionRecoversQuotientAndRemainder)
{
  // x = a*b + c with c < b: floor(x / b) = a and the remainder is c, for
  // operands up to the full width.
  std::mt19937_64 rng(9);
  for (int i = 0; i < 3000; ++i) {
    bigint b = random_counter(rng, 8);
    // b and a together have at most 16 limbs, and with c < b the sum a*b + c stays below 2^256, so
    // x is finite.
    bigint a = random_counter(rng, 16 - b.count);
    bigint c = random_counter(rng, b.count);
    // One subtraction is often enough to bring c below b, but not when b has a small top limb; c
    // then falls back to zero, which is a valid remainder.
    if (bigint_compare(&c, &b) >= 0) bigint_sub(&c, &b);
    if (bigint_compare(&c, &b) >= 0) bigint_zero(&c);
    bigint x = a;
    bigint_mul(&x, &b);
    bigint_add(&x, &c);
    ASSERT_EQ(x.state, BIGINT_FINITE);
    // r goes in as the dividend and comes back as the remainder, so x is copied to remain
    // available for bigint_div.
    bigint r = x;
    bigint q;
    bigint_divrem(&q, &r, &b);
    ASSERT_EQ(bigint_compare(&q, &a), 0) << text(x) << " / " << text(b);
    ASSERT_EQ(bigint_compare(&r, &c), 0) << text(x) << " % " << text(b);
    bigint_div(&x, &b);
    ASSERT_EQ(bigint_compare(&x, &a), 0);
  }
}

// Divisors of zero or below give NaN, minus infinity included. A finite number over plus infinity
// is 0. A null result means that only the state is compared.
TEST(Bigint, DivisionRoundsTowardMinusInfinity)
{
  struct kase {
    bigint x, y;
    int32_t state;
    const char *result;
  };
  const kase cases[] = {
      {make(7), make(2), BIGINT_FINITE, "3"},
      {make(-7), make(2), BIGINT_FINITE, "-4"},
      {make(-1), make(2), BIGINT_FINITE, "-1"},
      {make(-6), make(2), BIGINT_FINITE, "-3"},
      {make(1), make(2), BIGINT_FINITE, "0"},
      {make(5), make(0), BIGINT_NAN, nullptr},
      {make(5), make(-1), BIGINT_NAN, nullptr},
      {make(5), infinite(1), BIGINT_FINITE, "0"},
      {infinite(1), infinite(1), BIGINT_NAN, nullptr},
      {infinite(-1), make(5), BIGINT_INFINITE, nullptr},
      {make(5), infinite(-1), BIGINT_NAN, nullptr},
  };
  for (const kase &c : cases) {
    bigint x = c.x;
    bigint_div(&x, &c.y);
    EXPECT_EQ(x.state, c.state) << text(c.x) << " / " << text(c.y);
    if (c.result) {
      EXPECT_EQ(text(x), c.result) << text(c.x) << " / " << text(c.y);
    }
  }
  bigint x = make(5);
  bigint_divuint64(&x, 0);
  EXPECT_EQ(x.state, BIGINT_NAN);
}

// Zero times infinity is a plain zero with sign +1 here, unlike in floating point, where it is
// NaN.
TEST(Bigint, InfiniteProducts)
{
  struct kase {
    bigint x, y;
    int32_t state;
    int16_t sign;
  };
  const kase cases[] = {
      {infinite(1), make(0), BIGINT_FINITE, 1},
      {infinite(1), make(-2), BIGINT_INFINITE, -1},
      {make(0), infinite(-1), BIGINT_FINITE, 1},
      {infinite(-1), infinite(-1), BIGINT_INFINITE, 1},
      {make(-3), make(0), BIGINT_FINITE, 1},
  };
  for (const kase &c : cases) {
    bigint x = c.x;
    bigint_mul(&x, &c.y);
    EXPECT_EQ(x.state, c.state);
    EXPECT_EQ(x.sign, c.sign);
    if (c.state == BIGINT_FINITE) {
      EXPECT_EQ(x.count, 0);
    }
  }
}

// An error operand outranks NaN. When the second operand is NaN, only the state of the first
// changes and its limbs are kept.
TEST(Bigint, ErrorAndNaNOperandsDecideTheState)
{
  bigint x = with_state(BIGINT_NAN);
  bigint e = with_state(BIGINT_ERROR);
  bigint_add(&x, &e);
  EXPECT_EQ(x.state, BIGINT_ERROR);
  for (auto op : {bigint_add, bigint_sub, bigint_mul, bigint_div}) {
    bigint y = make(7);
    bigint nan = with_state(BIGINT_NAN);
    op(&y, &nan);
    EXPECT_EQ(y.state, BIGINT_NAN);
    EXPECT_EQ(y.count, 1);
    EXPECT_EQ(y.limbs[0], 7u) << "value fields left as they were";
  }
}

TEST(Bigint, MachineIntegerOperands)
{
  bigint x;
  bigint_setint64(&x, INT64_MIN);
  EXPECT_EQ(text(x), "-9223372036854775808");
  bigint_setuint64(&x, UINT64_MAX);
  EXPECT_EQ(text(x), "18446744073709551615");
  bigint_setint32(&x, INT32_MIN);
  // The magnitude 2^31 is 0x80000000, the limbs 0 and 0x8000. Its square, 2^62, is the text
  // expected below.
  EXPECT_EQ(x.count, 2);
  bigint_mulint32(&x, INT32_MIN);
  EXPECT_EQ(text(x), "4611686018427387904");
  bigint_setint32(&x, 10);
  // The product 3 * 2^31 = 6442450944 does not fit in 32 bits, so it has to be formed in a wider
  // type before the 10 is added.
  bigint_addprodint32(&x, -3, INT32_MIN);
  EXPECT_EQ(text(x), "6442450954");
  bigint_addprodint32(&x, INT32_MAX, INT32_MAX);
  EXPECT_EQ(text(x), "4611686020574871563");
}

// For two negative numbers the longer magnitude is the smaller value: -65536 has two limbs and
// sorts before -1.
TEST(Bigint, ComparesBySignThenMagnitude)
{
  struct kase {
    bigint a, b;
    int32_t result;
  };
  const kase cases[] = {
      {make(0), make(-5), 1},         {make(-5), make(0), -1},      {make(-5), make(-3), -1},
      {make(70000), make(65536), 1},  {make(65536), make(65535), 1}, {make(-65536), make(-1), -1},
      {make(12), make(12), 0},        {make(0), make(0), 0},
  };
  for (const kase &c : cases) EXPECT_EQ(bigint_compare(&c.a, &c.b), c.result);
}

TEST(Bigint, ConvertsToDoubleAndLog2)
{
  bigint v = make(-123456789012345);
  // The magnitude is below 2^53, so the double is exact and can be compared with ==.
  EXPECT_EQ(bigint_todouble(&v), -123456789012345.0);
  bigint p = power_of_two(255);
  EXPECT_EQ(bigint_todouble(&p), std::ldexp(1.0, 255));
  EXPECT_EQ(bigint_log2(&p), 255);
  bigint nan = with_state(BIGINT_NAN);
  bigint err = with_state(BIGINT_ERROR);
  bigint minf = infinite(-1);
  EXPECT_EQ(bigint_todouble(&nan), 0.0);
  EXPECT_EQ(bigint_todouble(&err), 0.0);
  EXPECT_EQ(bigint_todouble(&minf), -HUGE_VAL);
  struct kase {
    int64_t v;
    int32_t log2;
  };
  // The logarithm is that of the magnitude, rounded down, so -65535 gives 15 and 3 gives 1. Zero
  // has none and returns -1.
  for (kase c : {kase{1, 0}, kase{65536, 16}, kase{0, -1}, kase{-65535, 15}, kase{3, 1}}) {
    bigint x = make(c.v);
    EXPECT_EQ(bigint_log2(&x), c.log2) << c.v;
  }
}

TEST(Bigint, TextModesAndBufferSizes)
{
  struct kase {
    bigint x;
    int32_t mode;
    int64_t bufsize;
    int32_t result;
    const char *text;
  };
  // For numbers the result is the length without the terminator, 4 for 1234; for the words it
  // includes it, 9 for Infinity. Text that does not fit with its terminator gives 0 and an empty
  // string. Limbs are printed highest first, so 3 * 65536 + 7 is 3:7. An unknown mode prints at
  // most the sign.
  const kase cases[] = {
      {make(255), BIGINT_TEXT_HEX, 64, 2, "FF"},
      {make(-1234), BIGINT_TEXT_DECIMAL, 64, 5, "-1234"},
      {make(1234), BIGINT_TEXT_DECIMAL, 3, 0, ""},
      {make(1234), BIGINT_TEXT_DECIMAL, 5, 4, "1234"},
      {make(-1234), BIGINT_TEXT_DECIMAL, 5, 0, ""},
      {make(3 * 65536 + 7), BIGINT_TEXT_LIMBS, 64, 3, "3:7"},
      {make(-(int64_t{1} << 32)), BIGINT_TEXT_LIMBS, 64, 6, "-1:0:0"},
      {make(3 * 65536 + 7), BIGINT_TEXT_LIMBS, 3, 0, ""},
      {make(0), BIGINT_TEXT_HEX, 2, 1, "0"},
      {make(-5), 9, 64, 1, "-"},
      {make(5), 9, 64, 0, ""},
      {make(5), BIGINT_TEXT_DECIMAL, 1, 0, ""},
      {infinite(1), BIGINT_TEXT_DECIMAL, 64, 9, "Infinity"},
      {infinite(-1), BIGINT_TEXT_DECIMAL, 64, 10, "-Infinity"},
      {infinite(1), BIGINT_TEXT_DECIMAL, 9, 9, "Infinity"},
      {infinite(1), BIGINT_TEXT_DECIMAL, 8, 0, ""},
      {infinite(-1), BIGINT_TEXT_DECIMAL, 9, 0, ""},
      {with_state(BIGINT_NAN), BIGINT_TEXT_HEX, 4, 4, "NAN"},
      {with_state(BIGINT_NAN), BIGINT_TEXT_HEX, 3, 0, ""},
      {with_state(BIGINT_ERROR), BIGINT_TEXT_HEX, 6, 6, "Error"},
      {with_state(BIGINT_ERROR), BIGINT_TEXT_HEX, 5, 0, ""},
  };
  for (const kase &c : cases) {
    char buf[80];
    // The buffer is longer than the largest bufsize in the table, so the byte at buf[bufsize] is a
    // valid guard that has to keep its x.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(bigint_totext(c.mode, c.bufsize, buf, &c.x), c.result) << c.text;
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(buf[c.bufsize], 'x') << "wrote beyond the buffer: " << c.text;
  }
  // With size 0 there is no room even for the terminator, so nothing may be written.
  char untouched = 'x';
  bigint one = make(1);
  EXPECT_EQ(bigint_totext(BIGINT_TEXT_DECIMAL, 0, &untouched, &one), 0);
  EXPECT_EQ(untouched, 'x');
}

}  // namespace
