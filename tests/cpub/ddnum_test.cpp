/*
 * These tests check arithmetic on pairs of doubles, where the value is hi + lo, against exact
 * integer sums and __float128 references. The fixture collects the operation tables this processor
 * can run, and most tests repeat their checks for each table. Random operands come from a fixed
 * seed, so a failure can be repeated. The last test covers the strided array helpers and needs no
 * fixture.
 */
#include "cpub/ddnum.h"
#include "cpub/sysenv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// An exact value m * 2^e with an integer m.
struct exact {
  // A product of two 53-bit significands takes at most 106 bits and therefore fits.
  __int128 m;
  int e;
};

// Drops trailing zero bits so that the exponent is the value's lowest set bit.
exact trimmed(exact x)
{
  // Zero has no set bit and would loop forever, so it is left as it is. Division rather than a
  // shift keeps negative values exact.
  while (x.m != 0 && (x.m & 1) == 0) {
    x.m /= 2;
    ++x.e;
  }
  return x;
}

// Scaling f by 2^53 makes it an integer without rounding. For 1.5, frexp gives 0.75 and e = 1, and
// trimming reduces the result to 3 * 2^-1. The argument must be finite.
exact of(double x)
{
  int e = 0;
  double f = std::frexp(x, &e);  // x = f * 2^e, 0.5 <= |f| < 1
  return trimmed(exact{static_cast<__int128>(std::ldexp(f, 53)), e - 53});
}

exact times(double p, double q)
{
  exact a = of(p);
  exact b = of(q);
  return trimmed(exact{a.m * b.m, a.e + b.e});
}

// Whether the two sums of exact terms are equal; terms must lie within about
// 120 bits of each other.
bool equal_sums(const std::vector<exact> &lhs, const std::vector<exact> &rhs)
{
  // Both sides are brought to the smallest exponent and subtracted as integers. Comparing 3 * 2^-1
  // with 1 * 2^0 + 1 * 2^-1 uses base -1 and gives 3 - 2 - 1 = 0. Zero terms are passed over
  // because their exponent means nothing; if every term is zero, no shift happens and the sums are
  // equal.
  int base = INT32_MAX;
  for (const auto *side : {&lhs, &rhs})
    for (const exact &t : *side)
      if (t.m != 0) base = std::min(base, t.e);
  __int128 total = 0;
  for (const exact &t : lhs)
    if (t.m != 0) total += t.m << (t.e - base);
  for (const exact &t : rhs)
    if (t.m != 0) total -= t.m << (t.e - base);
  return total == 0;
}

struct path {
  const char *name;
  const ddnumops *ops;
};

class Ddnum : public ::testing::Test {
 protected:
  void SetUp() override
  {
    sys = sysenv_create(0, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The split table comes first and is present on every processor, so a second entry exists only
    // where FMA does.
    paths.push_back({"split", &ddnum_splitops});
    if (ddnum_hasfma(sys)) paths.push_back({"fma", &ddnum_fmaops});
  }
  void TearDown() override { sysenv_destroy(&sys); }

  // A double with a random significand and an exponent in [lo, hi].
  double random_double(int lo, int hi)
  {
    // With f in [0.5, 1) the magnitude lies in [2^(lo-1), 2^hi). The sign costs one more draw from
    // rng.
    std::uniform_real_distribution<double> f(0.5, 1.0);
    std::uniform_int_distribution<int> e(lo, hi);
    double x = std::ldexp(f(rng), e(rng));
    return rng() & 1 ? -x : x;
  }
  ddnum random_ddnum(int lo, int hi)
  {
    double h = random_double(lo, hi);
    // The low part stays below a quarter of a unit in the last place of h. For h = 1.0 it lies
    // between 2^-55 and 2^-54, so h + l rounds back to h and the pair is normalized.
    double l = std::ldexp(random_double(-1, -1), std::ilogb(h) - 53);
    return ddnum{h + l, (h - (h + l)) + l};
  }

  sysenvt *sys = nullptr;
  std::vector<path> paths;
  std::mt19937_64 rng{17};
};

TEST_F(Ddnum, SumAndProductOfTwoDoublesAreExact)
{
  for (const path &p : paths) {
    for (int i = 0; i < 20000; ++i) {
      double a = random_double(-30, 30);
      // Exponents within 30 of zero keep all terms inside the span equal_sums can hold in 128
      // bits.
      double b = random_double(-30, 30);
      ddnum x{a, 0.0}, y{b, 0.0}, r;
      p.ops->add(&r, &x, &y);
      ASSERT_TRUE(equal_sums({of(r.hi), of(r.lo)}, {of(a), of(b)})) << p.name << a << " + " << b;
      // Holds only when lo is too small to change hi by rounding, which is what makes a pair
      // normalized.
      ASSERT_EQ(r.hi + r.lo, r.hi) << "not normalized";
      p.ops->mul(&r, &x, &y);
      ASSERT_TRUE(equal_sums({of(r.hi), of(r.lo)}, {times(a, b)})) << p.name << a << " * " << b;
      ASSERT_EQ(r.hi + r.lo, r.hi) << "not normalized";
    }
    // Large factors, beyond the range where splitting a factor is safe.
    double big = std::ldexp(0x1.23456789abcdfp0, 1000);
    // The usual split multiplies by 2^27 + 1, which would overflow for a factor near 2^1000. The
    // product itself is only about 2^101, so an exact answer exists.
    double small = std::ldexp(0x1.fedcba9876543p0, -900);
    ddnum x{big, 0.0}, y{small, 0.0}, r;
    p.ops->mul(&r, &x, &y);
    EXPECT_TRUE(equal_sums({of(r.hi), of(r.lo)}, {times(big, small)})) << p.name;
  }
}

TEST_F(Ddnum, OperationsAreAccurateToAboutOneHundredBits)
{
  using quad = __float128;
  auto qabs = [](quad v) { return v < 0 ? -v : v; };
  auto value = [](const ddnum &x) { return static_cast<quad>(x.hi) + static_cast<quad>(x.lo); };
  // The error is measured against a separate scale. For sums the callers pass the magnitudes of
  // the terms added up, since a + b may nearly cancel and an error relative to the tiny result
  // would then exceed the bound.
  auto relerr = [](quad got, quad want, quad scale) {
    quad d = got - want;
    if (d < 0) d = -d;
    if (scale < 0) scale = -scale;
    return static_cast<double>(d / scale);
  };
  // __float128 carries 113 significant bits, so the reference's own rounding stays well below this
  // limit.
  const double bound = std::ldexp(1.0, -100);
  for (const path &p : paths) {
    for (int i = 0; i < 20000; ++i) {
      ddnum a = random_ddnum(-20, 20);
      ddnum b = random_ddnum(-20, 20);
      ddnum c = random_ddnum(-20, 20);
      quad qa = value(a), qb = value(b), qc = value(c);
      ddnum r;
      p.ops->add(&r, &a, &b);
      ASSERT_LE(relerr(value(r), qa + qb, qabs(qa) + qabs(qb)), bound) << p.name;
      p.ops->sub(&r, &a, &b);
      ASSERT_LE(relerr(value(r), qa - qb, qabs(qa) + qabs(qb)), bound) << p.name;
      p.ops->mul(&r, &a, &b);
      ASSERT_LE(relerr(value(r), qa * qb, qa * qb), bound) << p.name;
      p.ops->div(&r, &a, &b);
      ASSERT_LE(relerr(value(r), qa / qb, qa / qb), bound) << p.name;
      p.ops->fma(&r, &a, &b, &c);
      quad scale = qabs(qa * qb) + qabs(qc);
      ASSERT_LE(relerr(value(r), qa * qb + qc, scale), bound) << p.name;
      ASSERT_EQ(r.hi + r.lo, r.hi) << "not normalized";
    }
  }
}

TEST_F(Ddnum, BothPathsGiveTheSameBits)
{
  if (paths.size() < 2) GTEST_SKIP() << "the processor has no FMA";
  for (int i = 0; i < 20000; ++i) {
    // Exponents up to 300 keep a * b / c below about 2^901, so nothing overflows.
    ddnum a = random_ddnum(-300, 300);
    ddnum b = random_ddnum(-300, 300);
    ddnum c = random_ddnum(-300, 300);
    ddnum r[2];
    for (int k = 0; k < 2; ++k) {
      const ddnumops &ops = *paths[k].ops;
      ddnum t;
      ops.mul(&t, &a, &b);
      ops.div(&r[k], &t, &c);
      ops.fma(&t, &a, &b, &c);
      // Folding the quotient and the fma result into one pair lets a single comparison cover mul,
      // div, fma and add.
      ops.add(&r[k], &r[k], &t);
    }
    ASSERT_EQ(r[0].hi, r[1].hi);
    ASSERT_EQ(r[0].lo, r[1].lo);
  }
}

TEST_F(Ddnum, KnownValues)
{
  // 2^-60 is less than half the spacing of doubles at 1.0, so the sum must keep it entirely in lo.
  const double tiny = std::ldexp(1.0, -60);
  for (const path &p : paths) {
    ddnum one{1.0, 0.0}, three{3.0, 0.0}, small{tiny, 0.0}, r;
    p.ops->add(&r, &one, &small);
    EXPECT_EQ(r.hi, 1.0) << p.name;
    EXPECT_EQ(r.lo, tiny) << p.name;

    p.ops->div(&r, &one, &three);
    EXPECT_EQ(r.hi, 1.0 / 3.0) << p.name;
    // The remainder 1 - 3*hi is exact in double; lo is its third, rounded.
    EXPECT_EQ(r.lo, std::fma(-3.0, 1.0 / 3.0, 1.0) / 3.0) << p.name;
    EXPECT_NEAR(r.lo, 1.85e-17, 0.01e-17) << p.name;

    ddnum x = random_ddnum(-5, 5);
    p.ops->sub(&r, &x, &x);
    EXPECT_EQ(r.hi, 0.0) << p.name;
    EXPECT_EQ(r.lo, 0.0) << p.name;

    // The result may be an operand.
    ddnum y{2.0, tiny};
    // The square is 4 + 4 * tiny + tiny^2. The last term, 2^-120, is too small beside 2^-58 to
    // survive in lo.
    p.ops->mul(&y, &y, &y);
    EXPECT_EQ(y.hi, 4.0) << p.name;
    EXPECT_EQ(y.lo, 4.0 * tiny) << p.name;
    // Here the result is both a factor and the addend: 3y + y = 4y takes (4, 4 * tiny) to (16, 16
    // * tiny). Storing hi before all inputs are read would spoil it.
    p.ops->fma(&y, &y, &three, &y);
    EXPECT_EQ(y.hi, 16.0) << p.name;
    EXPECT_EQ(y.lo, 16.0 * tiny) << p.name;
  }
  double back;
  ddnum pair{1.0, tiny};
  ddnum_todoubles(1, &pair, 1, &back, 1);
  EXPECT_EQ(back, 1.0);
}

TEST_F(Ddnum, DispatchFollowsTheProcessorGate)
{
  // Without an environment the answer is no FMA.
  EXPECT_EQ(ddnum_hasfma(nullptr), 0);
  ddnum a = random_ddnum(-5, 5), b = random_ddnum(-5, 5), c = random_ddnum(-5, 5);
  // The plain ddnum_fma and ddnum_div must give the bits of the table that the gate selects.
  const ddnumops &ops = ddnum_hasfma(sys) ? ddnum_fmaops : ddnum_splitops;
  ddnum want, got;
  ops.fma(&want, &a, &b, &c);
  ddnum_fma(&got, &a, &b, &c);
  EXPECT_EQ(got.hi, want.hi);
  EXPECT_EQ(got.lo, want.lo);
  ops.div(&want, &a, &b);
  ddnum_div(&got, &a, &b);
  EXPECT_EQ(got.hi, want.hi);
  EXPECT_EQ(got.lo, want.lo);
}

TEST(DdnumArrays, StridedConversionsAndFills)
{
  const double x[6] = {1, 2, 3, 4, 5, 6};
  ddnum y[6];
  ddnum_zero(6, y);
  ddnum_fromdoubles(3, x, 2, y, 1);  // 1, 3, 5
  EXPECT_EQ(y[2].hi, 5.0);
  EXPECT_EQ(y[2].lo, 0.0);
  // Too small to show in a double, so converting y[1] back must still give 3.0.
  y[1].lo = std::ldexp(1.0, -70);
  double back[6] = {0, 0, 0, 0, 0, 0};
  // The output stride of 2 fills back[0], back[2] and back[4]; the gap at back[1] keeps its zero.
  ddnum_todoubles(3, y, 1, back, 2);
  EXPECT_EQ(back[0], 1.0);
  EXPECT_EQ(back[2], 3.0);
  EXPECT_EQ(back[4], 5.0);
  EXPECT_EQ(back[1], 0.0);
  ddnum_swap(0, 2, y);
  EXPECT_EQ(y[0].hi, 5.0);
  EXPECT_EQ(y[2].hi, 1.0);
  double c[3] = {9, 9, 9};
  // Starting at x[1] with stride 3 reads 2 and 5. The count of 2 leaves c[2] at 9.
  ddnum_copystrided(2, x + 1, 3, c, 1);
  EXPECT_EQ(c[0], 2.0);
  EXPECT_EQ(c[1], 5.0);
  ddnum_copystrided(0, x, 1, c, 1);
  ddnum_fromdoubles(-1, x, 1, y, 1);
  EXPECT_EQ(c[2], 9.0);
  // The count is in doubles, not pairs, so only c[0] and c[1] are cleared.
  ddnum_zerowords(2, c);
  EXPECT_EQ(c[0] + c[1], 0.0);
  EXPECT_EQ(c[2], 9.0);
  ddnum_zero(6, y);
  for (const ddnum &v : y) EXPECT_EQ(v.hi + v.lo, 0.0);
}

}  // namespace
