/*
 * These tests cover both directions between doubles and decimal text: digit strings, scientific
 * formatting and parsing. The C library's strtod and snprintf serve as the reference for random
 * bit patterns, and tables fix the edge cases. The fixture creates a sysenv and a dtoaenv on top
 * of it. Digit strings live in a fixed pool inside that environment and are overwritten by later
 * conversions, so the helpers copy them at once. Parsing is tested with a null environment and
 * through numparse on pieces of given length.
 */
#include "cpub/dtoaenv.h"
#include "cpub/sysenv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// This is 2^-1074, about 4.94e-324.
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();

class Dtoaenv : public ::testing::Test {
 protected:
  void SetUp() override
  {
    sys = sysenv_create(0, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    env = dtoaenv_create(sys);
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override
  {
    // The environment goes before the sysenv it was created from, and destroying it also clears
    // the caller's pointer.
    dtoaenv_destroy(&env);
    EXPECT_EQ(env, nullptr);
    sysenv_destroy(&sys);
  }

  // The value is 0.text x 10^point, so 2.5 is text "25" with point 1. The sign is kept apart and
  // never appears in text.
  struct digits {
    std::string text;
    int32_t point;
    int32_t negative;
  };
  digits convert(double x, int32_t mode, int32_t ndigits)
  {
    digits d{};
    // Assigning to a std::string copies the digits before another conversion can reuse their
    // block.
    d.text = dtoaenv_digits(env, x, mode, ndigits, &d.point, &d.negative);
    return d;
  }
  // The buffer starts with a marker, so a refusal also shows that nothing was written: the result
  // is then "refused:untouched". bufsize is only the size claimed to the formatter and must not
  // exceed the real 128.
  std::string format(double x, int32_t prec = 16, int64_t bufsize = 128)
  {
    char buf[128] = "untouched";
    int32_t ok = dtoaenv_format(env, x, prec, bufsize, buf);
    return ok ? std::string(buf) : "refused:" + std::string(buf);
  }

  sysenvt *sys = nullptr;
  dtoaenv *env = nullptr;
};

// The value 0.d1d2... x 10^point read back by the C library.
double read_back(const std::string &digits, int32_t point)
{
  std::string text = "0." + digits + "e" + std::to_string(point);
  return std::strtod(text.c_str(), nullptr);
}

TEST_F(Dtoaenv, ShortestDigitsOfHardCases)
{
  struct kase {
    double x;
    const char *digits;
    int32_t point;
  };
  // The inputs sit where shortest output tends to fail: both ends of the subnormal range, the
  // largest double, and values such as 1e23 that are not exactly representable.
  const kase cases[] = {
      {kMinSubnormal, "5", -323},
      {3 * kMinSubnormal, "15", -322},
      {2.225073858507201e-308, "2225073858507201", -307},  // largest subnormal
      {2.2250738585072014e-308, "22250738585072014", -307},  // smallest normal
      {1.7976931348623157e308, "17976931348623157", 309},
      {0.1, "1", 0},
      {0.3, "3", 0},
      {1.0 / 3.0, "3333333333333333", 0},
      {1e23, "1", 24},
      {9007199254740993.0, "9007199254740992", 16},  // 2^53 + 1 rounds to 2^53
      {123456789012345678.0, "12345678901234568", 18},
      {5e-310, "5", -309},
      {1.0, "1", 1},
      {-2.5, "25", 1},
  };
  for (const kase &c : cases) {
    // Modes 0 and 1 must both give the shortest digits that read back.
    for (int32_t mode : {0, 1}) {
      digits d = convert(c.x, mode, 0);
      EXPECT_EQ(d.text, c.digits) << c.x;
      EXPECT_EQ(d.point, c.point) << c.x;
      EXPECT_EQ(d.negative, c.x < 0 ? 1 : 0);
      EXPECT_EQ(read_back(d.text, d.point), std::fabs(c.x));
    }
  }
}

TEST_F(Dtoaenv, ShortestDigitsRoundTripAndCannotBeShorter)
{
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // Random bits, not random values, spread the samples over all exponents, subnormals included.
    // Clearing the top bit leaves only positive numbers, while infinities and NaNs are skipped
    // below.
    uint64_t bits = rng() & ~(uint64_t{1} << 63);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x) || x == 0) continue;
    digits d = convert(x, 0, 0);
    ASSERT_EQ(read_back(d.text, d.point), x) << d.text;
    ASSERT_NE(d.text.back(), '0');
    if (d.text.size() > 1) {
      char shorter[64];
      // "%.*e" prints one digit before the point, so a precision of size - 2 yields exactly one
      // digit fewer. A 17-digit text is retried with 16. One-digit texts are excluded, since their
      // precision would be negative.
      std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(d.text.size()) - 2, x);
      ASSERT_NE(std::strtod(shorter, nullptr), x) << shorter << " also reads back";
    }
  }
}

TEST_F(Dtoaenv, FixedDigitCountsAreCorrectlyRoundedTiesToEven)
{
  struct kase {
    double x;
    int32_t ndigits;
    const char *digits;
    int32_t point;
  };
  // Binary fractions such as 0.125 and 2.5 are exact ties and go to the even digit: 12 and 2, but
  // 0.375 gives 38. A carry can lengthen the number: 9.5 becomes 10, and with its trailing zero
  // dropped that is "1" with point 2.
  const kase cases[] = {
      {0.125, 2, "12", 0},  {0.375, 2, "38", 0}, {2.5, 1, "2", 1},   {3.5, 1, "4", 1},
      {9.5, 1, "1", 2},     {999.96, 4, "1", 4}, {0.1, 17, "10000000000000001", 0},
      {0.1, 30, "100000000000000005551115123126", 0},
      {123.0, 0, "1", 3},  // at least one digit
      {1.0 / 3.0, 1, "3", 0},
  };
  for (const kase &c : cases) {
    digits d = convert(c.x, 2, c.ndigits);
    EXPECT_EQ(d.text, c.digits) << c.x << " " << c.ndigits;
    EXPECT_EQ(d.point, c.point) << c.x << " " << c.ndigits;
  }
  // The exact expansion of the smallest subnormal has 751 significant digits;
  // asking for more gives exactly those.
  digits exact = convert(kMinSubnormal, 2, 2000);
  EXPECT_EQ(exact.text.size(), 751u);
  EXPECT_EQ(exact.text.substr(0, 20), "49406564584124654417");
  EXPECT_EQ(exact.text.substr(exact.text.size() - 5), "65625");

  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x) || x == 0) continue;
    // Counts from 1 to 25 go past the 17 digits that identify a double, so the exact expansion is
    // needed too.
    int32_t ndigits = 1 + static_cast<int32_t>(rng() % 25);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.*e", ndigits - 1, std::fabs(x));
    std::string want;
    // Brings the C library's text to the same form: 1.50e+00 loses its point and trailing zeros
    // and becomes "15".
    for (const char *p = expected; *p != 'e'; ++p)
      if (*p != '.') want += *p;
    while (want.size() > 1 && want.back() == '0') want.pop_back();
    digits d = convert(x, 2, ndigits);
    ASSERT_EQ(d.text, want) << expected;
    // The library puts the point after the first digit and the tested code before it, hence the
    // extra one: exponent 0 corresponds to point 1.
    ASSERT_EQ(d.point, std::atoi(std::strchr(expected, 'e') + 1) + 1) << expected;
    ASSERT_EQ(d.negative, std::signbit(x) ? 1 : 0);
  }
}

TEST_F(Dtoaenv, SpecialValuesAndZeros)
{
  struct kase {
    double x;
    const char *digits;
    int32_t point;
    int32_t negative;
  };
  // Point 9999 marks a text that is not a number's digits. The sign is still reported for NaN and
  // for zero.
  const kase cases[] = {
      {kInf, "Infinity", 9999, 0}, {-kInf, "Infinity", 9999, 1}, {kNaN, "NaN", 9999, 0},
      {-kNaN, "NaN", 9999, 1},     {0.0, "0", 1, 0},            {-0.0, "0", 1, 1},
  };
  for (const kase &c : cases) {
    for (int32_t mode : {0, 2}) {
      digits d = convert(c.x, mode, 17);
      EXPECT_EQ(d.text, c.digits);
      EXPECT_EQ(d.point, c.point);
      EXPECT_EQ(d.negative, c.negative);
    }
  }
}

TEST_F(Dtoaenv, FormatsScientificText)
{
  struct kase {
    double x;
    const char *text;
  };
  // Precision 16 means 17 significant digits with trailing zeros dropped, not the shortest text,
  // which is why 0.1 shows its final 1. Negative zero keeps its sign, while infinity and NaN are
  // written without one.
  const kase cases[] = {
      {1.0, "1e+0"},
      {1.5, "1.5e+0"},
      {100, "1e+2"},
      {0.001, "1e-3"},
      {0.1, "1.0000000000000001e-1"},
      {1.0 / 3.0, "3.3333333333333331e-1"},
      {kMinSubnormal, "4.9406564584124654e-324"},
      {-kMinSubnormal, "-4.9406564584124654e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.0, "0e+0"},
      {-0.0, "-0e+0"},
      {kInf, "Infinity"},
      {-kInf, "Infinity"},
      {kNaN, "NaN"},
      {-kNaN, "NaN"},
  };
  for (const kase &c : cases) EXPECT_EQ(format(c.x), c.text) << c.x;
  // Precision 0 leaves one digit, and the tie in 2.5 goes to the even 2.
  EXPECT_EQ(format(2.5, 0), "2e+0");
  EXPECT_EQ(format(1234.5678, 3), "1.235e+3");
}

TEST_F(Dtoaenv, FormatRefusesBuffersBelowTheLongestText)
{
  EXPECT_EQ(format(1.0, 16, 16), "refused:untouched");
  // The size is judged by the longest text the precision allows, not by the value: "1e+0" would
  // need only 5 bytes. The longest has 24 characters, so 25 bytes with the terminator is the first
  // size accepted.
  EXPECT_EQ(format(1.0, 16, 24), "refused:untouched");
  EXPECT_EQ(format(-kMinSubnormal, 16, 25), "-4.9406564584124654e-324");
  EXPECT_EQ(format(1.0, 2, 15), "refused:untouched");  // at least 16 in any case
  EXPECT_EQ(format(1.0, 2, 16), "1e+0");
}

TEST_F(Dtoaenv, SeventeenDigitTextReadsBackToEveryDouble)
{
  std::mt19937_64 rng(3);
  char buf[32];
  for (int i = 0; i < 20000; ++i) {
    // The sign bit stays random here, so negative numbers and negative zero are possible.
    uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (!std::isfinite(x)) continue;
    ASSERT_EQ(dtoaenv_format(env, x, 16, sizeof buf, buf), 1);
    const char *end = nullptr;
    double back = dtoaenv_strtod(env, buf, &end);
    ASSERT_EQ(*end, '\0') << buf;
    // Comparing bytes also tells -0.0 from 0.0, which == would not.
    ASSERT_EQ(std::memcmp(&back, &x, sizeof x), 0) << buf;
  }
}

TEST_F(Dtoaenv, NextConversionReusesTheDigitBlock)
{
  int32_t point, negative;
  const char *first = dtoaenv_digits(env, 1.5, 2, 17, &point, &negative);
  const char *second = dtoaenv_digits(env, 2.5, 2, 17, &point, &negative);
  EXPECT_EQ(first, second);  // the first string is gone
  EXPECT_STREQ(second, "25");
  // Conversions of every size that fits keep reusing their blocks instead of
  // filling the pool.
  for (int round = 0; round < 200; ++round)
    for (int32_t ndigits : {1, 17, 40, 100, 500, 2000, 3000})
      dtoaenv_digits(env, 1.0 / (round + 3), 2, ndigits, &point, &negative);
  // After 1400 conversions of mixed sizes the pool must still be able to serve another.
  EXPECT_STREQ(dtoaenv_digits(env, 0.1, 0, 0, &point, &negative), "1");
}

TEST_F(Dtoaenv, ExhaustingThePoolIsFatal)
{
  // An EXPECT_EXIT body runs in a child process, so what it takes from the pool is not missing in
  // the parent.
  int32_t point, negative;
  // One request beyond the pool: a block of 1028 words.
  EXPECT_EXIT(dtoaenv_digits(env, 1.0, 2, 5000, &point, &negative), ::testing::ExitedWithCode(255),
              "");
  // A freed block serves only its own class: requests of falling classes
  // carve 516 + 260 + 132 words, and the 68 of the fourth do not fit.
  EXPECT_EXIT(
      {
        for (int32_t ndigits : {2072, 1048, 540, 280})
          dtoaenv_digits(env, 1.0, 2, ndigits, &point, &negative);
      },
      ::testing::ExitedWithCode(255), "");
  // The first three requests alone, 516 + 260 + 132 = 908 words, must succeed in this process.
  // That pins the failure above on the fourth.
  for (int32_t ndigits : {2072, 1048, 540}) dtoaenv_digits(env, 1.0, 2, ndigits, &point, &negative);
}

TEST(Dtoaenv_strtod, ParsesTheGeneralFormat)
{
  struct kase {
    const char *text;
    int used;
    double value;
  };
  // The used column counts the characters consumed. An incomplete tail is given back: "1e" stops
  // after the 1, "infinit" after "inf", and "nan(" before the bracket. Leading blanks and a plus
  // sign are not accepted and consume nothing.
  const kase cases[] = {
      {"1.5x", 3, 1.5},
      {"1e400", 5, kInf},
      {"-1e-400", 7, -0.0},
      {"INFINITY", 8, kInf},
      {"-inf", 4, -kInf},
      {"infinit", 3, kInf},
      {"nan(abc)", 8, kNaN},
      {"nan(", 3, kNaN},
      {"NaN(a_1) ", 8, kNaN},
      {"1.", 2, 1.0},
      {".5", 2, 0.5},
      {"1e", 1, 1.0},
      {"2E-3,", 4, 0.002},
      {"12 34", 2, 12.0},
      {"9007199254740993", 16, 9007199254740992.0},
      {"1e23", 4, 1e23},
      {"4.9406564584124654e-324", 23, kMinSubnormal},
      {"2.4703282292062328e-324", 23, kMinSubnormal},  // just above half the smallest
      {"2.4703282292062327e-324", 23, 0.0},            // just below
      {"1.7976931348623158e308", 22, 1.7976931348623157e308},
      {"1.7976931348623159e308", 22, kInf},
      {"+1", 0, 0.0},
      {" 1", 0, 0.0},
      {"-.", 0, 0.0},
      {"-", 0, 0.0},
      {"e5", 0, 0.0},
      {"", 0, 0.0},
  };
  for (const kase &c : cases) {
    const char *end = nullptr;
    double v = dtoaenv_strtod(nullptr, c.text, &end);
    EXPECT_EQ(end - c.text, c.used) << '"' << c.text << '"';
    // NaN compares unequal to everything, itself included, so it needs a check of its own.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(v)) << c.text;
    } else {
      EXPECT_EQ(v, c.value) << c.text;
      // Tells the -0.0 expected from "-1e-400" apart from plain zero.
      EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
    }
  }
  EXPECT_TRUE(std::signbit(dtoaenv_strtod(nullptr, "-nan", nullptr)));
}

TEST(Dtoaenv_strtod, LonePointIsZeroAndLeavesTheEnd)
{
  const char *text = ".";
  // The pointer starts at an unrelated string to show that a lone point leaves it unwritten. That
  // differs from "-.", where the end is set to the start of the text.
  const char *end = "sentinel";
  const char *before = end;
  EXPECT_EQ(dtoaenv_strtod(nullptr, text, &end), 0.0);
  EXPECT_EQ(end, before);
}

TEST(Numparse, ParsesPiecesThatAreNotTerminated)
{
  sysenvt *sys = sysenv_create(0, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The parser is acquired from the sysenv, so it is released before the sysenv is destroyed.
  dtoaenv *np = numparse_acquire(sys);
  ASSERT_NE(np, nullptr);
  struct kase {
    const char *text;
    size_t length;
    int64_t used;
    double value;
  };
  // The length, not a terminator, ends the piece: four characters of "1.25e3" give 1.25. A lone
  // point counts as one character used and gives zero, unlike the untouched end pointer of
  // dtoaenv_strtod.
  const kase cases[] = {
      {"1.25e3xyz", 6, 6, 1250.0},
      {"1.25e3", 4, 4, 1.25},  // the piece ends before the exponent
      {"-7;", 3, 2, -7.0},
      {".", 1, 1, 0.0},
      {"abc", 3, 0, -1.0},
      {"1", 0, 0, -1.0},
      {"+5", 2, 0, -1.0},
  };
  for (const kase &c : cases) {
    // Where nothing is parsed the expected value is still -1.0, so a failed parse must leave the
    // output alone.
    double v = -1.0;
    EXPECT_EQ(numparse_todouble(np, c.text, c.length, &v), c.used) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  EXPECT_EQ(numparse_todoublevalue(np, "-2.5e-1]", 7), -0.25);
  // This variant returns only the value, so a failed parse cannot be told from a real zero.
  EXPECT_EQ(numparse_todoublevalue(np, "x", 1), 0.0);
  numparse_release(np);
  sysenv_destroy(&sys);
}

}  // namespace
