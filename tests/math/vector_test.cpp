// Vector kernels against plain loops over several lengths and strides, and
// the special-value paths that are part of their contract.
#include <algorithm>
#include <cmath>
#include <limits>

#include "math_fixture.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Shape {
  int32_t n, incx, incy;
};

// Lengths around the unrolling width, unit, wide and negative strides.
const Shape kShapes[] = {{0, 1, 1},  {1, 1, 1},  {7, 1, 1},   {8, 1, 1},  {17, 1, 1},
                         {33, 2, 3}, {20, 3, 1}, {12, -1, 2}, {9, 2, -2}, {-4, 1, 1}};

// Start pointer of a strided vector of n entries inside storage v, so that
// entry i = start + i*inc stays inside.
double *start_of(std::vector<double> &v, int32_t n, int32_t inc)
{
  return inc >= 0 || n <= 0 ? v.data() : v.data() + static_cast<int64_t>(n - 1) * -inc;
}

size_t storage(int32_t n, int32_t inc)
{
  return static_cast<size_t>(std::max(1, n) * std::max(1, std::abs(inc)));
}

}  // namespace

TEST(VectorKernels, MatchPlainLoopsOnRandomData)
{
  MathEnv m;
  const mathenv_table &k = m.k();
  for (const Shape &s : kShapes) {
    SCOPED_TRACE(testing::Message() << "n=" << s.n << " incx=" << s.incx << " incy=" << s.incy);
    std::vector<double> xs = random_vector(storage(s.n, s.incx), 1);
    std::vector<double> ys = random_vector(storage(s.n, s.incy), 2);
    const double *x = start_of(xs, s.n, s.incx);
    auto X = [&](int32_t i) { return x[static_cast<int64_t>(i) * s.incx]; };
    const double alpha = 0.75, beta = -1.5;

    double dot = 0, sum = 0, sumsq = 0, asum = 0, amax = 0;
    for (int32_t i = 0; i < s.n; ++i) {
      dot += X(i) * start_of(ys, s.n, s.incy)[static_cast<int64_t>(i) * s.incy];
      sum += X(i);
      sumsq += X(i) * X(i);
      asum += std::fabs(X(i));
      amax = std::max(amax, std::fabs(X(i)));
    }
    const bool positive = s.incx >= 1;
    EXPECT_DOUBLE_EQ(k.dot64(s.n, x, s.incx, start_of(ys, s.n, s.incy), s.incy), dot);
    EXPECT_EQ(k.sum(s.n, x, s.incx), sum);
    EXPECT_EQ(k.sum64(s.n, x, s.incx), sum);
    EXPECT_EQ(k.sumsq(s.n, x, s.incx), sumsq);
    EXPECT_EQ(k.asum(s.n, x, s.incx), positive ? asum : 0.0);
    EXPECT_EQ(k.amax64(s.n, x, s.incx), positive ? amax : 0.0);
    EXPECT_EQ(k.nrm2(s.n, x, s.incx), positive && s.n > 0 ? std::sqrt(sumsq) : 0.0);

    // Updates: compare every entry of the output storage.
    auto check_update = [&](const char *what, auto kernel, auto formula) {
      std::vector<double> got = ys, want = ys;
      kernel(start_of(got, s.n, s.incy));
      double *w = start_of(want, s.n, s.incy);
      for (int32_t i = 0; i < s.n; ++i) {
        double &y = w[static_cast<int64_t>(i) * s.incy];
        y = formula(X(i), y);
      }
      EXPECT_EQ(got, want) << what;
    };
    check_update("scalcopy", [&](double *y) { k.scalcopy(s.n, alpha, x, s.incx, y, s.incy); },
                 [&](double xi, double) { return alpha * xi; });
    check_update(
        "scalecopy", [&](double *y) { k.scalecopy(s.n, alpha, x, s.incx, y, s.incy); },
        [&](double xi, double) { return alpha * xi; });
    check_update(
        "scalecopy by -1", [&](double *y) { k.scalecopy(s.n, -1.0, x, s.incx, y, s.incy); },
        [&](double xi, double) { return -xi; });
    check_update("scalcopy64", [&](double *y) { k.scalcopy64(s.n, alpha, x, s.incx, y, s.incy); },
                 [&](double xi, double) { return alpha * xi; });
    check_update("axpy64", [&](double *y) { k.axpy64(s.n, alpha, x, s.incx, y, s.incy); },
                 [&](double xi, double y) { return alpha * xi + y; });
    check_update("axpby", [&](double *y) { k.axpby(s.n, alpha, x, s.incx, beta, y, s.incy); },
                 [&](double xi, double y) { return alpha * xi + beta * y; });
    check_update("copy", [&](double *y) { k.copy(s.n, x, s.incx, y, s.incy); },
                 [&](double xi, double) { return xi; });
    check_update("vmul", [&](double *y) { k.vmul(s.n, alpha, y, s.incy, x, s.incx); },
                 [&](double xi, double y) { return (xi * alpha) * y; });
    check_update("vdiv", [&](double *y) { k.vdiv(s.n, y, s.incy, x, s.incx); },
                 [&](double xi, double y) { return y / xi; });
    check_update("scal", [&](double *y) { k.scal(s.n, alpha, y, s.incy); },
                 [&](double, double y) { return alpha * y; });
    check_update("fill", [&](double *y) { k.fill(s.n, alpha, y, s.incy); },
                 [&](double, double) { return alpha; });
    check_update("zero", [&](double *y) { k.zero(s.n, y, s.incy); },
                 [&](double, double) { return 0.0; });
  }
}

TEST(VectorKernels, BlasEntriesFollowBlasRules)
{
  MathEnv m;
  std::vector<double> x = {1, 2, 3}, y = {1, 1, 1};
  m.k().axpy(3, 2.0, x.data(), 1, y.data(), 1);
  EXPECT_EQ(y, (std::vector<double>{3, 5, 7}));
  // A negative BLAS stride starts at the far end.
  m.k().axpy(3, 1.0, x.data(), -1, y.data(), 1);
  EXPECT_EQ(y, (std::vector<double>{6, 7, 8}));
  EXPECT_EQ(m.k().dot(3, x.data(), 1, y.data(), 1), 6 + 14 + 24);
  EXPECT_EQ(m.k().dot(-1, x.data(), 1, y.data(), 1), 0.0);
}

TEST(VectorKernels, SpecialScalarPaths)
{
  MathEnv m;
  const mathenv_table &k = m.k();
  const std::vector<double> x = {kInf, kNaN, 2.0, 0.0};
  std::vector<double> y(4, 9.0);

  // alpha = 0 with unit strides writes zeros without reading x ...
  k.scalcopy(4, 0.0, x.data(), 1, y.data(), 1);
  EXPECT_EQ(y, std::vector<double>(4, 0.0));
  // ... with stride 2 it multiplies, so infinities and NaN give NaN.
  std::vector<double> x2 = {kInf, 0, kNaN, 0}, y2(4, 9.0);
  k.scalcopy(2, 0.0, x2.data(), 2, y2.data(), 2);
  EXPECT_TRUE(std::isnan(y2[0]) && std::isnan(y2[2]));

  // alpha = -1 flips the sign bit: 0.0 becomes -0.0.
  std::vector<double> z = {0.0, 1.0};
  k.scalcopy(2, -1.0, z.data(), 1, y.data(), 1);
  EXPECT_TRUE(std::signbit(y[0]));
  EXPECT_EQ(y[1], -1.0);
  // scalecopy takes the same paths: zero fill past infinities and NaN, an
  // exact copy for 1, a sign flip for -1.
  y.assign(4, 9.0);
  k.scalecopy(4, 0.0, x.data(), 1, y.data(), 1);
  EXPECT_EQ(y, std::vector<double>(4, 0.0));
  k.scalecopy(4, 1.0, x.data(), 1, y.data(), 1);
  EXPECT_TRUE(y[0] == kInf && std::isnan(y[1]) && y[2] == 2.0 && y[3] == 0.0);
  k.scalecopy(2, -1.0, z.data(), 1, y.data(), 1);
  EXPECT_TRUE(std::signbit(y[0]));
  EXPECT_EQ(y[1], -1.0);

  // axpy64 with alpha = 0 leaves y alone even against NaN.
  std::vector<double> w = {1.0, 2.0, 3.0, 4.0};
  k.axpy64(4, 0.0, x.data(), 1, w.data(), 1);
  EXPECT_EQ(w, (std::vector<double>{1, 2, 3, 4}));

  // axpby with beta = 0 overwrites a y holding NaN.
  std::vector<double> v = {kNaN, kNaN};
  const double one[] = {1.0, 2.0};
  k.axpby(2, 3.0, one, 1, 0.0, v.data(), 1);
  EXPECT_EQ(v, (std::vector<double>{3.0, 6.0}));
  // alpha = 0, beta != 0 scales y without reading x.
  k.axpby(2, 0.0, x.data(), 1, 2.0, v.data(), 1);
  EXPECT_EQ(v, (std::vector<double>{6.0, 12.0}));

  // In place (x and y the same vector), odd length: each entry from its own
  // old value.
  std::vector<double> self = {1.0, -2.0, 4.0};
  k.axpby(3, 0.5, self.data(), 1, 2.0, self.data(), 1);
  EXPECT_EQ(self, (std::vector<double>{2.5, -5.0, 10.0}));

  // scal with alpha = 0 stores zeros over NaN and infinity.
  std::vector<double> s = {kNaN, kInf, 1.0};
  k.scal(3, 0.0, s.data(), 1);
  EXPECT_EQ(s, std::vector<double>(3, 0.0));
}

TEST(VectorKernels, ExtremaAndTests)
{
  MathEnv m;
  const mathenv_table &k = m.k();
  const double a[] = {kNaN, -3.0, 2.0};
  EXPECT_EQ(k.amax(3, a, 1), 3.0);
  // The largest entry at an odd or an even place, NaNs in both, odd length.
  const double odd[] = {kNaN, 7.0, 1.0, kNaN, -2.0}, even[] = {1.0, kNaN, -5.0, 2.0, kNaN};
  EXPECT_EQ(k.amax(5, odd, 1), 7.0);
  EXPECT_EQ(k.amax(5, even, 1), 5.0);
  const double b[] = {1.0, kNaN, 4.0};
  EXPECT_EQ(k.vecmax(m.menv(), 3, b, 1), 4.0);
  EXPECT_EQ(k.vecmin(m.menv(), 3, b, 1), 1.0);
  const double c[] = {kNaN, 1.0};
  EXPECT_TRUE(std::isnan(k.vecmax(m.menv(), 2, c, 1)));
  EXPECT_EQ(k.vecmax(m.menv(), 0, c, 1), 0.0);

  const double zeros[] = {0.0, -0.0}, withnan[] = {0.0, kNaN};
  EXPECT_EQ(k.iszero(2, zeros, 1), 1);
  EXPECT_EQ(k.iszero(2, withnan, 1), 0);
  EXPECT_EQ(k.iszero(0, withnan, 1), 1);
  const double finite[] = {1.0, -1e308}, infinite[] = {1.0, kInf};
  EXPECT_EQ(k.allfinite(2, finite), 1);
  EXPECT_EQ(k.allfinite(2, infinite), 0);
  EXPECT_EQ(k.allfinite(2, withnan), 0);
  EXPECT_EQ(k.allfinite(0, infinite), 1);
  EXPECT_EQ(k.nrm2(2, finite, 0), 0.0);
}

TEST(VectorKernels, PermuteAndSwapMoveEightByteEntries)
{
  MathEnv m;
  int32_t status = 0;
  std::vector<int64_t> v = {10, 20, 30};
  const int32_t perm[] = {2, 0, 1};
  m.k().permute(m.menv(), 3, v.data(), perm, &status);
  EXPECT_EQ(v, (std::vector<int64_t>{30, 10, 20}));
  const int64_t pick[] = {1, 1, 0};
  m.k().permute64(m.menv(), 3, v.data(), pick, &status);
  EXPECT_EQ(v, (std::vector<int64_t>{10, 10, 30}));
  EXPECT_EQ(status, 0);
  m.k().swap(0, 2, v.data());
  EXPECT_EQ(v, (std::vector<int64_t>{30, 10, 10}));
  m.k().swap(1, 1, v.data());
  EXPECT_EQ(v, (std::vector<int64_t>{30, 10, 10}));
}

TEST(VectorKernels, SortAscending)
{
  MathEnv m;
  std::vector<double> v = {3, 1, 2, 1};
  EXPECT_EQ(m.k().sort(m.menv(), 4, v.data()), 0);
  EXPECT_EQ(v, (std::vector<double>{1, 1, 2, 3}));

  for (uint64_t seed : {1, 2, 3}) {
    for (int32_t n : {2, 3, 16, 1000}) {
      std::vector<double> r = random_vector(n, seed);
      // Many repeated values as well as distinct ones.
      if (seed == 2)
        for (double &x : r) x = std::round(x * 3);
      std::vector<double> want = r;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(m.k().sort(m.menv(), n, r.data()), 0);
      EXPECT_EQ(r, want) << n;
    }
  }
  std::vector<double> equal(50, 7.0);
  EXPECT_EQ(m.k().sort(m.menv(), 50, equal.data()), 0);
  EXPECT_EQ(equal, std::vector<double>(50, 7.0));
}

TEST(VectorKernels, SortEndsOnNaNAndPutsItLast)
{
  MathEnv m;
  std::vector<double> v = {kNaN, 3, kNaN, -1, 2, kNaN, 0};
  EXPECT_EQ(m.k().sort(m.menv(), 7, v.data()), 0);
  EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 4), (std::vector<double>{-1, 0, 2, 3}));
  for (int i = 4; i < 7; ++i) EXPECT_TRUE(std::isnan(v[i]));
  std::vector<double> all(5, kNaN);
  EXPECT_EQ(m.k().sort(m.menv(), 5, all.data()), 0);
}
