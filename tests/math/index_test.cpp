// Index-list kernels against plain loops, with repeated indices and the
// special values of their contracts.
#include <cmath>
#include <limits>

#include "math_fixture.h"

TEST(IndexKernels, MatchPlainLoops)
{
  MathEnv m;
  const mathenv_table &k = m.k();
  const std::vector<double> dense = random_vector(40, 5);
  const std::vector<double> compact = random_vector(12, 6);
  // Index 17 occurs at positions 1, 4 and 11 and index 8 at 5 and 6, so n = 5 already has a repeat
  // and n = 12 has a triple. 0 and 39 are the two ends of the dense vector.
  const std::vector<int32_t> idx = {3, 17, 0, 39, 17, 8, 8, 22, 5, 31, 2, 17};
  const std::vector<int64_t> idx64(idx.begin(), idx.end());
  for (int32_t n : {0, 1, 5, 9, 12}) {
    SCOPED_TRACE(n);
    double doti = 0, dotii = 0, asum = 0, sumsq = 0, amax = 0;
    for (int32_t i = 0; i < n; ++i) {
      const double d = dense[idx[i]];
      doti += compact[i] * d;
      dotii += d * compact[idx[i] % 12];
      asum += std::fabs(d);
      sumsq += d * d;
      amax = std::fmax(amax, std::fabs(d));
    }
    // The double-indexed product reads both vectors through idx, so the short one is repeated up
    // to length 40. Index 39, for example, reads compact[3].
    std::vector<double> other(40);
    for (int j = 0; j < 40; ++j) other[j] = compact[j % 12];
    // These comparisons are exact, so the kernels have to accumulate in the same order as the loop
    // above; a reordered sum could round differently.
    EXPECT_EQ(k.doti(n, compact.data(), idx.data(), dense.data()), doti);
    EXPECT_EQ(k.doti64(n, compact.data(), idx64.data(), dense.data()), doti);
    EXPECT_EQ(k.dotii(n, dense.data(), other.data(), idx.data()), dotii);
    EXPECT_EQ(k.asumi(n, dense.data(), idx.data()), asum);
    EXPECT_EQ(k.sumsqi(n, dense.data(), idx.data()), sumsq);
    EXPECT_EQ(k.sumsqi64(n, dense.data(), idx64.data()), sumsq);
    EXPECT_EQ(k.nrm2i(n, dense.data(), idx.data()), std::sqrt(sumsq));
    EXPECT_EQ(k.nrm2i64(n, dense.data(), idx64.data()), std::sqrt(sumsq));
    EXPECT_EQ(k.amaxi(n, dense.data(), idx.data()), amax);

    for (double alpha : {0.0, 1.0, -1.0, 0.3}) {
      std::vector<double> want = dense, got = dense, got64 = dense;
      // Repeated indices accumulate: at n = 12 entry 17 receives three updates, which a kernel
      // working from one old value of y would lose.
      if (alpha != 0.0)
        for (int32_t i = 0; i < n; ++i) want[idx[i]] += alpha * compact[i];
      k.axpyi(n, alpha, compact.data(), idx.data(), got.data());
      k.axpyi64(n, alpha, compact.data(), idx64.data(), got64.data());
      EXPECT_EQ(got, want) << alpha;
      EXPECT_EQ(got64, want) << alpha;
    }

    // The -1 fill beyond position n shows that a gather writes no more than n entries.
    std::vector<double> gathered(12, -1), gathered64(12, -1), want(12, -1);
    for (int32_t i = 0; i < n; ++i) want[i] = dense[idx[i]];
    k.gthr(n, dense.data(), gathered.data(), idx.data());
    k.gthr64(n, dense.data(), gathered64.data(), idx64.data());
    EXPECT_EQ(gathered, want);
    EXPECT_EQ(gathered64, want);

    std::vector<double> scaled = dense, scaledwant = dense;
    // A repeated index is scaled once per occurrence, so at n = 12 entry 17 ends at 0.5 * 0.5 *
    // 0.5 = 0.125 of its value.
    for (int32_t i = 0; i < n; ++i) scaledwant[idx[i]] *= 0.5;
    k.scali(n, 0.5, scaled.data(), idx.data());
    EXPECT_EQ(scaled, scaledwant);

    std::vector<double> zeroed = dense, zeroedwant = dense;
    for (int32_t i = 0; i < n; ++i) zeroedwant[idx[i]] = 0.0;
    k.zeroidx(n, zeroed.data(), idx.data());
    EXPECT_EQ(zeroed, zeroedwant);
  }
}

TEST(IndexKernels, EdgeCases)
{
  MathEnv m;
  const mathenv_table &k = m.k();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const int32_t idx[] = {0, 1, 2};
  const double v[] = {-3.0, nan, 2.0};
  // The NaN is skipped and the magnitude of -3 beats 2.
  EXPECT_EQ(k.amaxi(3, v, idx), 3.0);
  // With NaN as the only entry nothing is left to compare, and the result is the starting value 0.
  EXPECT_EQ(k.amaxi(1, v + 1, idx), 0.0);
  const double three_four[] = {3.0, 4.0};
  EXPECT_EQ(k.nrm2i(2, three_four, idx), 5.0);

  // alpha = 0 leaves y alone even where x holds NaN.
  const int64_t idx64[] = {0, 1};
  double y[] = {1.0, 2.0};
  const double nans[] = {nan, nan};
  // Since 0 * NaN is NaN, the kernel has to return early for alpha = 0 instead of multiplying
  // through.
  k.axpyi64(2, 0.0, nans, idx64, y);
  EXPECT_EQ(y[0], 1.0);
  EXPECT_EQ(y[1], 2.0);

  // The last occurrence of a repeated index wins.
  const int32_t rep[] = {4, 1, 4};
  double dense[5] = {};
  const double x[] = {7.0, 8.0, 9.0};
  // Position 4 is written with 7 and then with 9, so the scatter must run in list order.
  k.sctr(3, x, rep, dense);
  EXPECT_EQ(dense[4], 9.0);
  EXPECT_EQ(dense[1], 8.0);

  // Pointers are moved and their sources cleared.
  int a = 1, b = 2;
  void *slots[5] = {nullptr, &b, nullptr, nullptr, &a};
  void *out[2] = {};
  const int32_t from[] = {4, 1};
  // The output follows the index list, not the slot order: slot 4 goes to out[0] and slot 1 to
  // out[1].
  k.gthrmove(2, slots, out, from);
  EXPECT_EQ(out[0], &a);
  EXPECT_EQ(out[1], &b);
  EXPECT_EQ(slots[4], nullptr);
  EXPECT_EQ(slots[1], nullptr);
}
