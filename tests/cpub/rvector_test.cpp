/*
 * Compares vector kernels with plain reference loops, in large part bit for bit, so special
 * values, signed zeros and the order of additions count as part of the result. A typical test
 * copies the input, runs the kernel on one copy and the loop on the other, and compares both,
 * untouched positions included. Sparse matrix products are held against a dense computation within
 * a tolerance. The slice tests carve pieces from one buffer, with a running count of used doubles
 * carried from call to call.
 */
#include "cpub/rvector.h"
#include "cpub/sysenv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Comparing bytes tells 0.0 from -0.0, which == would treat as equal.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two NaNs match whatever their bits, as arithmetic does not fix the sign or payload of a NaN. A
// size mismatch returns from this helper before elements are read, but the calling test goes on.
void expect_same(const std::vector<double> &got, const std::vector<double> &want, const char *what,
                 double a)
{
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(same_bits(got[i], want[i]) || (std::isnan(got[i]) && std::isnan(want[i])))
        << what << " a=" << a << " at " << i << ": " << got[i] << " vs " << want[i];
}

// The generator is passed by reference so that successive calls go on in its sequence and give
// different vectors.
std::vector<double> random_vector(std::mt19937_64 &rng, size_t n)
{
  std::uniform_real_distribution<double> d(-10.0, 10.0);
  std::vector<double> v(n);
  for (double &x : v) x = d(rng);
  return v;
}

// The values of a with their own paths, and some that take the general one.
const double kScales[] = {0.0, -0.0, 1.0, -1.0, 2.5, -0.3, kNaN};

TEST(Rvector, ScaledAdditionsMatchPlainLoops)
{
  std::mt19937_64 rng(1);
  const int32_t n = 11;
  // Out of order but without repeats. A repeat would break the clearing case, whose reference
  // keeps reading the original x. Index 7 brings the NaN into the forms that index x.
  const std::vector<int32_t> idx = {7, 2, 9, 0, 4};
  for (double a : kScales) {
    std::vector<double> x = random_vector(rng, n);
    x[3] = kInf;  // a = 0 must not touch y even here
    x[7] = kNaN;
    const std::vector<double> y0 = random_vector(rng, n);
    // Since -0.0 == 0.0 holds, both zeros leave y alone. A NaN scale compares unequal to zero, so
    // it takes the product and turns the updated entries into NaN.
    auto update = [a](double xv, double yv) { return a == 0.0 ? yv : xv * a + yv; };

    std::vector<double> y = y0, want = y0;
    rvec_axpy(n, a, x.data(), y.data());
    for (int32_t i = 0; i < n; ++i) want[i] = update(x[i], want[i]);
    expect_same(y, want, "axpy", a);

    y = y0, want = y0;
    // x is packed here: x[k] goes to y[idx[k]], so the infinity in x[3] lands on y[0].
    rvec_axpysparse(5, a, x.data(), idx.data(), y.data());
    for (int32_t k = 0; k < 5; ++k) want[idx[k]] = update(x[k], want[idx[k]]);
    expect_same(y, want, "axpysparse", a);

    y = y0, want = y0;
    // Now x and y share the index, and x[idx[k]] goes to y[idx[k]].
    rvec_axpyindexed(5, a, x.data(), idx.data(), y.data());
    for (int32_t k = 0; k < 5; ++k) want[idx[k]] = update(x[idx[k]], want[idx[k]]);
    expect_same(y, want, "axpyindexed", a);

    std::vector<double> w = x;
    y = y0, want = y0;
    std::vector<double> wantw = x;
    // The touched entries of w must become zero for every scale, even for a = 0, where y stays as
    // it was. Entries outside idx keep their values.
    rvec_axpyindexedclear(5, a, w.data(), idx.data(), y.data());
    for (int32_t k = 0; k < 5; ++k) {
      want[idx[k]] = update(x[idx[k]], want[idx[k]]);
      wantw[idx[k]] = 0.0;
    }
    expect_same(y, want, "axpyindexedclear", a);
    expect_same(w, wantw, "axpyindexedclear w", a);
  }
}

TEST(Rvector, AxpyOnOverlappingArraysRunsInIndexOrder)
{
  for (double a : {1.0, -1.0, 0.5}) {
    std::vector<double> buf = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<double> want = buf;
    // Each step reads the value the previous step wrote. With a = 1 the result is the running sum
    // 1, 3, 6, 10; a kernel that loaded several old values at once would give 1, 3, 5, 7.
    for (int32_t i = 0; i < 8; ++i) want[i + 1] = a == 1.0    ? want[i + 1] + want[i]
                                                  : a == -1.0 ? want[i + 1] - want[i]
                                                              : want[i] * a + want[i + 1];
    rvec_axpy(8, a, buf.data(), buf.data() + 1);
    expect_same(buf, want, "overlapping axpy", a);
  }
}

TEST(Rvector, CollectGathersTheTouchedPositions)
{
  for (double a : {0.0, 2.0}) {
    std::vector<double> w = {0, 1.5, 0, -2, 0, 4};
    std::vector<double> y = {10, 10, 10, 10, 10, 10};
    std::vector<int32_t> mark = {1, 1, 1, 1, 1, 1};
    const int32_t idx[] = {5, 1, 3};
    int32_t list[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t count = 2;
    // Appending starts at list[count], so entries 2 to 4 are filled and count goes from 2 to 5.
    // The offset 100 is added to the listed positions only: 5, 1, 3 become 105, 101, 103. Touched
    // positions get mark 0 and w 0 even when a is zero. For a = 2, y[1] becomes 10 + 2 * 1.5 = 13.
    rvec_axpyindexedcollect(3, a, w.data(), idx, mark.data(), y.data(), &count, list, 100);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::vector<int32_t>(list + 2, list + 5), (std::vector<int32_t>{105, 101, 103}));
    EXPECT_EQ(list[1], -1);
    EXPECT_EQ(mark, (std::vector<int32_t>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(w, (std::vector<double>{0, 0, 0, 0, 0, 0}));
    if (a == 0.0)
      EXPECT_EQ(y, (std::vector<double>{10, 10, 10, 10, 10, 10}));
    else
      EXPECT_EQ(y, (std::vector<double>{10, 13, 10, 6, 10, 18}));
  }
}

TEST(Rvector, ScalingsAndCopies)
{
  const std::vector<double> x = {kNaN, kInf, -3.0, 0.0, -0.0, 7.25, 1e300};
  const int32_t n = 7;
  for (double a : kScales) {
    // The filler 99 is no expected result, so an entry the copy skips shows up.
    std::vector<double> y(n, 99.0), want(n);
    rvec_scalecopy(n, a, x.data(), y.data());
    // A zero scale stores 0.0 outright; multiplying would turn the NaN and the infinity into NaN
    // and give some zeros a minus sign.
    for (int32_t i = 0; i < n; ++i)
      want[i] = a == 0.0 ? 0.0 : a == 1.0 ? x[i] : a == -1.0 ? -x[i] : x[i] * a;
    expect_same(y, want, "scalecopy", a);

    std::vector<double> z = x;
    rvec_scale(n, a, z.data());
    for (int32_t i = 0; i < n; ++i) want[i] = a == 0.0 ? 0.0 : a == 1.0 ? x[i] : a * x[i];
    expect_same(z, want, "scale", a);
  }
  std::vector<double> neg(n);
  rvec_negate(n, x.data(), neg.data());
  // The sign bit must flip for zeros and NaN too. Subtracting from 0.0 would fail at x[3], since
  // 0.0 - 0.0 is positive zero.
  for (int32_t i = 0; i < n; ++i) EXPECT_NE(std::signbit(neg[i]), std::signbit(x[i])) << i;
  EXPECT_TRUE(std::isnan(neg[0]));

  std::vector<double> copy(n, 0.0);
  rvec_copy(n, x.data(), copy.data());
  expect_same(copy, x, "copy", 1.0);
  rvec_scalecopy(0, 2.0, x.data(), copy.data());
  // A negative count is treated as empty; otherwise the scale 0.0 would wipe entries.
  rvec_scale(-4, 0.0, copy.data());
  expect_same(copy, x, "count 0", 0.0);
}

TEST(Rvector, IndexedCopiesScattersAndFills)
{
  const std::vector<double> x = {1, 2, 3, 4, 5};
  const int32_t idx[] = {4, 0, 2};
  std::vector<double> y(5, 0.0);
  // Source and target use the same position, so y[4] becomes -x[4] = -5, and positions 1 and 3
  // stay untouched.
  rvec_scaleindexed(3, -1.0, x.data(), idx, y.data());
  EXPECT_EQ(y, (std::vector<double>{-1, 0, -3, 0, -5}));
  rvec_scaleindexed(3, 0.5, x.data(), idx, y.data());
  EXPECT_EQ(y, (std::vector<double>{0.5, 0, 1.5, 0, 2.5}));
  rvec_copyindexed(3, x.data(), idx, y.data());
  EXPECT_EQ(y, (std::vector<double>{1, 0, 3, 0, 5}));
  rvec_scatter(3, x.data(), idx, y.data());  // y[4] = 1, y[0] = 2, y[2] = 3
  EXPECT_EQ(y, (std::vector<double>{2, 0, 3, 0, 1}));
  // Only indices below the limit 3 are written, but a skipped one still uses up its value: x[2] is
  // passed over with index 4, then y[0] takes x[3] = 4 and y[2] takes x[4] = 5.
  rvec_scatterlimited(3, y.data(), x.data() + 2, 3, idx);  // y[4] skipped
  EXPECT_EQ(y, (std::vector<double>{4, 0, 5, 0, 1}));
  rvec_fillindexed(2, -8.0, y.data(), idx);
  EXPECT_EQ(y, (std::vector<double>{-8, 0, 5, 0, -8}));
  rvec_fill(3, 6.0, y.data());
  EXPECT_EQ(y, (std::vector<double>{6, 6, 6, 0, -8}));
  // Exchanges two entries of one vector, given by position.
  rvec_swap(0, 4, y.data());
  EXPECT_EQ(y, (std::vector<double>{-8, 6, 6, 0, 6}));
}

TEST(Rvector, ReductionsSumInIndexOrder)
{
  // Summation order changes these sums: 1e16 + 1 rounds back to 1e16.
  const std::vector<double> x = {1e16, 1.0, -1e16, 1.0, 3.0, -0.5, 1e-3};
  const std::vector<double> y = {1.0, 1.0, 1.0, 1.0, -2.0, 4.0, 1.0};
  const int32_t idx[] = {6, 0, 1, 2, 3};
  const int32_t n = 7;
  double dot = 0, dotidx = 0, sumabs = 0, sumsq = 0, maxabs = 0, maxidx = 0;
  for (int32_t i = 0; i < n; ++i) {
    dot += x[i] * y[i];
    sumabs += std::fabs(x[i]);
    sumsq += x[i] * x[i];
    maxabs = std::max(maxabs, std::fabs(x[i]));
  }
  for (int32_t k = 0; k < 5; ++k) {
    dotidx += x[idx[k]] * y[idx[k]];
    maxidx = std::max(maxidx, std::fabs(x[idx[k]]));
  }
  // Exact equality is intended: a kernel that adds in another order, such as in several partial
  // sums, can round differently from the loops above.
  EXPECT_EQ(rvec_dot(n, x.data(), y.data()), dot);
  EXPECT_EQ(rvec_dotindexed(5, x.data(), y.data(), idx), dotidx);
  EXPECT_EQ(rvec_sumabs(n, x.data()), sumabs);
  EXPECT_EQ(rvec_sumsquares(n, x.data()), sumsq);
  EXPECT_EQ(rvec_maxabs(n, x.data()), maxabs);
  EXPECT_EQ(rvec_maxabsindexed(5, x.data(), idx), maxidx);
  EXPECT_EQ(rvec_dotindexed(5, x.data(), y.data(), idx), 1.0);  // ((1e-3 + 1e16 + 1) - 1e16) + 1
  EXPECT_EQ(rvec_dot(0, x.data(), y.data()), 0.0);
  // Empty and negative counts give 0.0 as the maximum.
  EXPECT_EQ(rvec_maxabs(-1, x.data()), 0.0);
  EXPECT_EQ(rvec_maxabsindexed(0, x.data(), idx), 0.0);
}

TEST(Rvector, StepLengthsStopAtTheFirstBoundary)
{
  const std::vector<double> x = {1.0, 2.0, 0.5, 4.0};
  const std::vector<double> s = {3.0, 1.0, 1.0, 1.0};
  const std::vector<double> dx = {-2.0, 1.0, -0.25, -1.0};  // ratios 0.5, -, 2, 4
  const std::vector<double> ds = {1.0, 1.0, 0.0, 2.0};      // never negative
  double ax = 1.0, as = 1.0;
  // The lengths come in as upper limits and are only lowered. Position 0 allows 1.0 / 2.0 = 0.5
  // for x, while ds has no negative entry and leaves the other at 1.
  rvec_steplengthpair(4, x.data(), s.data(), nullptr, dx.data(), ds.data(), &ax, &as);
  EXPECT_EQ(ax, 0.5);
  EXPECT_EQ(as, 1.0);
  const int32_t idx[] = {3, 2};
  ax = 10.0, as = 10.0;
  // With an index list only positions 3 and 2 count. For x the ratios are 4 / 1 = 4 and 0.5 / 0.25
  // = 2, so 2 is taken; s moves along dx as well here.
  rvec_steplengthpair(2, x.data(), s.data(), idx, dx.data(), dx.data(), &ax, &as);
  EXPECT_EQ(ax, 2.0);
  EXPECT_EQ(as, 1.0);  // 1 / 1 at position 3 for the s lane
  // Already below the smallest ratio of 0.5, so the call must not raise it.
  ax = 0.1;
  rvec_steplengthpair(4, x.data(), s.data(), nullptr, dx.data(), ds.data(), &ax, &as);
  EXPECT_EQ(ax, 0.1);
}

class Matvec : public ::testing::Test {
 protected:
  // A 3 x 4 matrix in compressed columns; column 2 is empty.
  //   [ 1  0  0  4 ]
  //   [ 0  2  0  5 ]
  //   [ 3  0  0 -1 ]
  const std::vector<int64_t> ptrb = {0, 2, 3, 3};
  // Ends are exclusive: column 3 holds entries 3 to 5, and column 2 begins and ends at 3.
  const std::vector<int64_t> ptre = {2, 3, 3, 6};
  // Row numbers need not be sorted within a column; column 0 lists row 2 before row 0.
  const std::vector<int32_t> sub = {2, 0, 1, 0, 1, 2};
  const std::vector<double> val = {3, 1, 2, 4, 5, -1};
  double dense(int32_t r, int32_t c) const
  {
    for (int64_t k = ptrb[c]; k < ptre[c]; ++k)
      if (sub[k] == r) return val[k];
    return 0.0;
  }
};

TEST_F(Matvec, MatchesDenseProducts)
{
  const std::vector<double> x4 = {1.5, -2, 7, 0.25};
  const std::vector<double> x3 = {-1, 0.5, 2};
  for (double alpha : {1.0, -1.0, 2.5}) {
    for (double beta : {0.0, 1.0, 0.5}) {
      // With beta = 0 the old y must be overwritten, not multiplied, because NaN times 0 is still
      // NaN.
      std::vector<double> y = {beta == 0.0 ? kNaN : 3.0, 1, 2};
      std::vector<double> want = y;
      for (int32_t r = 0; r < 3; ++r) {
        // This sum includes the zeros and runs along a dense row, so its rounding can differ from
        // the kernel's; hence the tolerance below.
        double sum = 0;
        for (int32_t c = 0; c < 4; ++c) sum += dense(r, c) * x4[c];
        double old = beta == 0.0 ? 0.0 : want[r] * beta;
        want[r] = old + alpha * sum;
      }
      rvec_matvec(nullptr, 0, alpha, 4, 3, ptrb.data(), ptre.data(), sub.data(), val.data(),
                  x4.data(), beta, y.data());
      for (int32_t r = 0; r < 3; ++r)
        EXPECT_NEAR(y[r], want[r], 1e-12) << "alpha " << alpha << " beta " << beta;

      std::vector<double> yt = {beta == 0.0 ? kNaN : 3.0, 1, 2, 3};
      std::vector<double> wantt = yt;
      for (int32_t c = 0; c < 4; ++c) {
        double sum = 0;
        for (int32_t r = 0; r < 3; ++r) sum += dense(r, c) * x3[r];
        double old = beta == 0.0 ? 0.0 : wantt[c] * beta;
        wantt[c] = old + alpha * sum;
      }
      // The second argument 1 selects the transposed product: x now has 3 entries and y has 4,
      // while the matrix sizes are still passed as 4 columns and 3 rows.
      rvec_matvec(nullptr, 1, alpha, 4, 3, ptrb.data(), ptre.data(), sub.data(), val.data(),
                  x3.data(), beta, yt.data());
      for (int32_t c = 0; c < 4; ++c)
        EXPECT_NEAR(yt[c], wantt[c], 1e-12) << "alpha " << alpha << " beta " << beta;
    }
  }
}

TEST_F(Matvec, EmptyShapesTouchNothing)
{
  std::vector<double> y = {kNaN, 1, 2};
  const std::vector<double> x = {1, 1, 1, 1};
  // Without rows y has no entries, so beta = 0 may not clear anything. The transposed call after
  // it has no columns, with the same effect.
  rvec_matvec(nullptr, 0, 1.0, 4, 0, ptrb.data(), ptre.data(), sub.data(), val.data(), x.data(),
              0.0, y.data());
  rvec_matvec(nullptr, 1, 1.0, 0, 3, ptrb.data(), ptre.data(), sub.data(), val.data(), x.data(),
              0.0, y.data());
  EXPECT_TRUE(std::isnan(y[0]));
  EXPECT_EQ(y[2], 2.0);
}

TEST(RvectorSlices, PadsToSixteenBytesOrToTheReferencePhase)
{
  sysenvt *sys = sysenv_create(0, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  alignas(16) double buf[16];
  uint64_t use = 0;
  double *slice = nullptr;
  rvector_reserveslice(__FILE__, __LINE__, sys, &use, 16, buf, nullptr, 3, &slice);
  EXPECT_EQ(slice, buf);
  EXPECT_EQ(use, 3u);
  // Three doubles are in use, and offset 3 is 24 bytes, no multiple of 16. One double is skipped:
  // the slice starts at 4 and use becomes 3 + 1 + 2 = 6.
  rvector_reserveslice(__FILE__, __LINE__, sys, &use, 16, buf, nullptr, 2, &slice);
  EXPECT_EQ(slice, buf + 4);
  EXPECT_EQ(use, 6u);
  // A reference vector at an odd double keeps the slice on its phase.
  alignas(16) double other[2];
  // Offset 6 would be aligned, but the reference lies 8 bytes past a 16-byte boundary, so one
  // double is skipped to reach 7.
  rvector_reserveslice(__FILE__, __LINE__, sys, &use, 16, buf, other + 1, 2, &slice);
  EXPECT_EQ(slice, buf + 7);
  EXPECT_EQ(use, 9u);
  // The aligned reference moves the start from 9 to 10, and 10 + 6 fills the buffer exactly.
  rvector_reserveslice(__FILE__, __LINE__, sys, &use, 16, buf, other, 6, &slice);
  EXPECT_EQ(slice, buf + 10);
  EXPECT_EQ(use, 16u);
  rvector_reserveslice(__FILE__, __LINE__, sys, &use, 16, nullptr, nullptr, 0, &slice);
  EXPECT_EQ(slice, nullptr);
  sysenv_destroy(&sys);
}

TEST(RvectorSlices, ABufferTooSmallIsFatal)
{
  alignas(16) double buf[8];
  uint64_t use = 7;  // the slice would need a pad double
  double *slice = nullptr;
  // 7 used, 1 of padding and 2 requested make 10, more than the capacity of 8.
  EXPECT_EXIT(rvector_reserveslice("caller.cpp", 12, nullptr, &use, 8, buf, nullptr, 2, &slice),
              ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(rvector_reserveslice("caller.cpp", 12, nullptr, &use, 8, nullptr, nullptr, 1, &slice),
              ::testing::ExitedWithCode(255), "");
  use = 0;
  // This length times the size of a double wraps in 64 bits, so it must be refused before it can
  // pass as a small request.
  EXPECT_EXIT(
      rvector_reserveslice("caller.cpp", 12, nullptr, &use, 8, buf, nullptr, UINT64_MAX, &slice),
      ::testing::ExitedWithCode(255), "");
  // The fatal calls ran in child processes, so use is still 0 here, and a request for the full
  // capacity is accepted.
  rvector_reserveslice("caller.cpp", 12, nullptr, &use, 8, buf, nullptr, 8, &slice);
  EXPECT_EQ(slice, buf);
}

}  // namespace
