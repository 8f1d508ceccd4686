// The numeric routines and random generators of the mixed-integer
// optimizer: exact values where other parts of the search depend on them
// bit for bit (random sequences, packing layout, summation order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "cmio/include/mioutil.h"

namespace {

// Each test calls the routines directly on scalars or small arrays and compares the results with
// constants or with a recomputation written out in the test. State that a routine advances, such
// as a generator's state or the work counter, is passed by pointer, so later checks in a test
// depend on the calls before them. Values are compared exactly except where decimal inputs have no
// exact binary form, and NaN results go through isnan because NaN compares unequal to itself.
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(MioUtil, FracpartIsDistanceToNearestInteger)
{
  struct Case {
    double x, want;
  };
  const Case cases[] = {{0.5, 0.5}, {-7.0, 0.0}, {-2.3, 0.3}, {2.3, 0.3}, {2.7, 0.3}, {0.0, 0.0}};
  for (const Case &c : cases) EXPECT_NEAR(ZLMI_fracpart(c.x), c.want, 1e-12) << c.x;
  EXPECT_NEAR(ZLMI_fracpart(3.9999999), 1e-7, 1e-12);
  EXPECT_EQ(ZLMI_fracpart(-2.3), ZLMI_fracpart(2.3));
}

TEST(MioUtil, RoundToInt64HalvesUpAndRefusesOutOfRange)
{
  struct Case {
    double x;
    int64_t want;
  };
  // Halves go up, not away from zero: -2.5 gives -2 and 2.5 gives 3. Doubles near 1e15 are 0.125
  // apart, so the added 0.25 really is in the input.
  const Case cases[] = {{-2.5, -2}, {2.5, 3}, {-0.4, 0}, {1e15 + 0.25, 1000000000000000}};
  for (const Case &c : cases) {
    int64_t out = 7;
    ASSERT_TRUE(ZLMI_roundtoint64(c.x, &out)) << c.x;
    EXPECT_EQ(out, c.want) << c.x;
  }
  // 2^63 is one above the largest int64_t. -2^63 would fit, yet it is refused too, so the accepted
  // range is symmetric. The 7 in out shows that a refused call writes nothing.
  for (double bad : {9223372036854775808.0, -9223372036854775808.0, inf,
                     std::numeric_limits<double>::quiet_NaN()}) {
    int64_t out = 7;
    EXPECT_FALSE(ZLMI_roundtoint64(bad, &out)) << bad;
    EXPECT_EQ(out, 7);
  }
}

TEST(MioUtil, IscloseIsStrict)
{
  EXPECT_TRUE(ZLMI_isclose(1.0, 1.0 + 1e-10, 1e-9, 0.0));
  EXPECT_FALSE(ZLMI_isclose(0.0, 1e-6, 0.5, 1e-6));  // |a - b| equals the absolute tolerance
  // The relative part allows only 0.5 * 0.5e-6 here, so it is the absolute tolerance that accepts
  // the pair.
  EXPECT_TRUE(ZLMI_isclose(0.0, 0.5e-6, 0.5, 1e-6));
  EXPECT_TRUE(ZLMI_isclose(100.0, 101.0, 0.01, 0.0));   // 1 < 0.01 * 101
  EXPECT_FALSE(ZLMI_isclose(100.0, 102.0, 0.01, 0.0));  // 2 >= 0.01 * 102
}

TEST(MioUtil, GeneratorSequencesAreReproduced)
{
  uint32_t s = 1;
  // The state becomes 1 * 1103515245 + 12345 = 1103527590, and the value returned comes from its
  // upper half: 1103527590 >> 16 = 16838.
  EXPECT_EQ(ZLMI_rand_lcg(&s), 16838u);
  EXPECT_EQ(s, 1103527590u);

  // From 1, the left shift by 13 gives 8193, the right shift by 17 adds nothing, and the left
  // shift by 5 gives 8193 ^ 262176 = 270369.
  EXPECT_EQ(ZLMI_rand_next(1), 270369u);
  s = 1;
  // The divisor is 2^32 - 1, not 2^32, so the largest state maps to exactly 1.0; callers must
  // expect both ends of the interval.
  EXPECT_EQ(ZLMI_rand_uniform(&s), 270369 / 4294967295.0);
  EXPECT_EQ(s, 270369u);
  // xorshift32 never leaves a nonzero state and stays in [0, 1].
  for (int i = 0; i < 1000; ++i) {
    const double u = ZLMI_rand_uniform(&s);
    ASSERT_NE(s, 0u);
    ASSERT_GE(u, 0.0);
    ASSERT_LE(u, 1.0);
  }

  // xorshift64* from 1: the state becomes 1 ^ (1 << 25) ^ ((1 ^ (1 << 25)) >> 27).
  uint64_t t = 1;
  const uint64_t r = ZLMI_rand_next64(&t);
  EXPECT_EQ(t, 33554433ull);
  // The result is the new state times the multiplier, wrapping modulo 2^64; the state itself is
  // stored without the multiplication.
  EXPECT_EQ(r, 33554433ull * 0x2545F4914F6CDD1Dull);
}

TEST(MioUtil, ShuffleSwapsEachPositionWithADrawnOne)
{
  const int32_t n = 7;
  std::vector<int32_t> a(n), want(n);
  std::iota(a.begin(), a.end(), 0);
  std::iota(want.begin(), want.end(), 0);
  uint32_t s = 12345;
  // The state advances before each swap, and the partner is drawn from all n positions, not just
  // the remaining ones. Changing either would change every shuffled order.
  for (int32_t i = 0; i < n; ++i) {
    s = ZLMI_rand_next(s);
    std::swap(want[i], want[s % n]);
  }
  const uint32_t seed = 12345;
  ZLMI_shuffle(a.data(), n, seed);
  EXPECT_EQ(a, want);
  std::vector<int32_t> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(sorted[i], i);
  // An empty or negative length touches nothing.
  ZLMI_shuffle(a.data(), 0, seed);
  ZLMI_shuffle(a.data(), -3, seed);
  EXPECT_EQ(a, want);
  int32_t one[1] = {42};
  ZLMI_shuffle(one, 1, seed);
  EXPECT_EQ(one[0], 42);
}

TEST(MioUtil, ExtendedArithmeticWithInfiniteBounds)
{
  EXPECT_EQ(ZLMI_ext_mul(-2.0, inf), -inf);
  EXPECT_EQ(ZLMI_ext_mul(-inf, -3.0), inf);
  EXPECT_EQ(ZLMI_ext_mul(2.0, 3.0), 6.0);
  EXPECT_TRUE(std::isnan(ZLMI_ext_mul(0.0, inf)));
  EXPECT_TRUE(std::isnan(ZLMI_ext_mul(-inf, 0.0)));
  EXPECT_EQ(ZLMI_ext_add(inf, 5.0), inf);
  EXPECT_EQ(ZLMI_ext_add(-7.0, -inf), -inf);
  EXPECT_EQ(ZLMI_ext_add(inf, inf), inf);
  EXPECT_EQ(ZLMI_ext_add(2.5, 0.5), 3.0);
  EXPECT_TRUE(std::isnan(ZLMI_ext_add(inf, -inf)));
}

TEST(MioUtil, BezoutSolvesTheDiophantineEquation)
{
  int64_t x = 0, y = 0;
  // If (x, y) solves the equation, so does (x + 5k, y - 3k); these checks pin which solution is
  // returned. The cases below test the equation alone.
  ZLMI_bezout(3, 5, 1, &x, &y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, -1);
  struct Case {
    int64_t a, b, c;
  };
  const Case cases[] = {{3, 5, 7}, {17, -5, 4}, {-9, 4, -3}, {1, 0, 5}, {101, 13, 1000000}};
  for (const Case &c : cases) {
    ZLMI_bezout(c.a, c.b, c.c, &x, &y);
    EXPECT_EQ(c.a * x + c.b * y, c.c) << c.a << " " << c.b << " " << c.c;
  }
}

TEST(MioUtil, ArrayKernels)
{
  const int32_t idx[] = {4, 1, 2};
  int32_t iv[] = {1, 2, 3, 4, 5};
  ZLMI_sparse_clearint(idx, iv, 3);
  EXPECT_EQ(std::vector<int32_t>(iv, iv + 5), (std::vector<int32_t>{1, 0, 0, 4, 0}));
  double dv[] = {1, 2, 3, 4, 5};
  // With a count of 2 only positions 4 and 1 are cleared; the third index is not read, so dv[2]
  // stays 3.
  ZLMI_sparse_clear(idx, dv, 2);
  EXPECT_EQ(std::vector<double>(dv, dv + 5), (std::vector<double>{1, 0, 3, 4, 0}));

  int32_t a[4] = {9, 9, 9, 9};
  int64_t work = 10;
  ZLMI_iota(a, 0, &work);
  EXPECT_EQ(work, 10);
  EXPECT_EQ(a[0], 9);
  ZLMI_iota(a, 3, &work);
  EXPECT_EQ(std::vector<int32_t>(a, a + 4), (std::vector<int32_t>{0, 1, 2, 9}));
  EXPECT_EQ(work, 13);
  // The counter moves by the signed length, so -2 takes it from 13 to 11 while the array is left
  // alone.
  ZLMI_iota(a, -2, &work);
  EXPECT_EQ(work, 11);

  const double v[] = {1.5, -4.0, 2.0};
  EXPECT_EQ(ZLMI_maxabs(v, 3), 4.0);
  EXPECT_EQ(ZLMI_maxabs(v, 0), 0.0);
  const double w[] = {2.0, 0.5, -1.0};
  EXPECT_EQ(ZLMI_dot(v, w, 3), 3.0 - 2.0 - 2.0);
  EXPECT_EQ(ZLMI_dot(v, w, -1), 0.0);
  // Summed in index order: 1e16 + 1 - 1e16 is 0 in that order, not 1.
  const double big[] = {1e16, 1.0, -1e16}, ones[] = {1.0, 1.0, 1.0};
  // Doubles near 1e16 are 2 apart, so adding 1 rounds back to 1e16. A reordered or vectorized sum
  // could give 1 instead.
  EXPECT_EQ(ZLMI_dot(big, ones, 3), 0.0);
  const double dense[] = {10.0, 20.0, 30.0};
  const int32_t where[] = {2, 0};
  const double vals[] = {0.5, -1.0};
  // The values pair with the indices, not with dense positions: 0.5 * dense[2] - 1.0 * dense[0] =
  // 5.
  EXPECT_EQ(ZLMI_sparse_dot(dense, vals, where, 2), 15.0 - 10.0);
  EXPECT_EQ(ZLMI_sparse_dot(dense, vals, where, 0), 0.0);
}

TEST(MioUtil, ScalePow2KeepsMantissas)
{
  double v[] = {3.0, -0.1, 1e300, 5e-310};
  const double orig[] = {3.0, -0.1, 1e300, 5e-310};
  ZLMI_scalepow2(v, 3, 12.0);  // 12 = 0.75 * 2^4
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], orig[i] / 16.0);
  EXPECT_EQ(v[3], orig[3]);
  // Dividing by 2^-1 doubles the entries, which already hold orig / 16, hence orig / 8. Zero then
  // has exponent 0 and changes nothing.
  ZLMI_scalepow2(v, 3, 0.25);  // 0.25 = 0.5 * 2^-1
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], orig[i] / 8.0);
  ZLMI_scalepow2(v, 3, 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], orig[i] / 8.0);
}

TEST(MioUtil, BasisPackingLayout)
{
  EXPECT_EQ(ZLMI_basis_numwords(0), 1);
  EXPECT_EQ(ZLMI_basis_numwords(15), 1);
  // The count is n / 16 + 1, so a multiple of 16 gets one word more than its codes fill.
  EXPECT_EQ(ZLMI_basis_numwords(16), 2);
  EXPECT_EQ(ZLMI_basis_numwords(17), 2);
  EXPECT_EQ(ZLMI_basis_numwords(32), 3);

  // Seventeen statuses fill two words; the second has only its low bits.
  std::vector<int32_t> st(17);
  for (int32_t i = 0; i < 17; ++i) st[i] = 1 + (i * 7) % 4;
  // Starting from all ones exposes bits that packing fails to overwrite: st[16] is 1, code 0, so
  // the second word must end as 0.
  std::vector<uint32_t> words(ZLMI_basis_numwords(17), 0xFFFFFFFFu);
  ZLMI_basis_pack(st.data(), words.data(), 17);
  uint32_t first = 0;
  for (int32_t k = 0; k < 16; ++k) first |= static_cast<uint32_t>(st[k] - 1) << (2 * k);
  EXPECT_EQ(words[0], first);
  EXPECT_EQ(words[1], static_cast<uint32_t>(st[16] - 1));
  std::vector<int32_t> back(17, 0);
  ZLMI_basis_unpack(words.data(), back.data(), 17);
  EXPECT_EQ(back, st);

  // Byte statuses round-trip the same way; all fours set every bit.
  std::vector<uint8_t> b(16, 4), bb(16, 0);
  uint32_t w[2] = {0, 7};
  ZLMI_basis_pack(b.data(), w, 16);
  EXPECT_EQ(w[0], 0xFFFFFFFFu);
  EXPECT_EQ(w[1], 7u);  // a full group fills exactly one word
  ZLMI_basis_unpack(w, bb.data(), 16);
  EXPECT_EQ(bb, b);
}

}  // namespace
