// Symmetric triplet routines against a dense reference: the normal form
// (lower triangle, columns in order of first occurrence, one triplet per
// position), the sorted sum, the quadratic form and the product.
#include "cpub/symmat.h"

#include "cpub/bufenv.h"
#include "cpub/memman.h"
#include "cpub/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace {

struct Triplets {
  std::vector<int32_t> r, c;
  std::vector<double> v;
};

// The lower triangle of the matrix the triplets stand for.
std::map<std::pair<int32_t, int32_t>, double> lower(const Triplets &t, int64_t b, int64_t e)
{
  std::map<std::pair<int32_t, int32_t>, double> m;
  // Folds (r, c) and (c, r) onto the same key, with the larger index as row, and adds their
  // values.
  for (int64_t k = b; k < e; ++k) m[{std::max(t.r[k], t.c[k]), std::min(t.r[k], t.c[k])}] += t.v[k];
  return m;
}

Triplets randomtriplets(std::mt19937 &rng, int32_t n, int count)
{
  Triplets t;
  for (int k = 0; k < count; ++k) {
    t.r.push_back(rng() % n);
    t.c.push_back(rng() % n);
    // Values are whole numbers from -4 to 11, so sums are exact in any order and the tests can
    // compare doubles for equality.
    t.v.push_back(static_cast<double>(rng() % 16) - 4.0);
  }
  return t;
}

TEST(Symmat, NormalizeMovesToTheLowerTriangleAndSumsDuplicates)
{
  TestEnv env = make_test_env();
  // Two triplets before the range stay untouched.
  Triplets t{{9, 9, 0, 1, 1}, {9, 9, 1, 0, 1}, {-1, -1, 2.0, 3.0, 1.0}};
  // The integer workspace starts with junk, so the result cannot depend on it being zeroed.
  std::vector<int32_t> iwork(4 * 10, 12345);
  std::vector<double> dwork(10);
  int64_t newend = -1;
  symmat_normalize(env.get(), 10, 2, 5, &newend, t.r.data(), t.c.data(), t.v.data(), 40,
                   iwork.data(), 10, dwork.data());
  // newend is an absolute index: (0, 1) is flipped and joins (1, 0) as 2 + 3 = 5, (1, 1) follows,
  // and the two triplets left end at 2 + 2 = 4.
  EXPECT_EQ(newend, 4);
  EXPECT_EQ(t.r[0], 9);
  EXPECT_EQ((std::vector<int32_t>{t.r[2], t.c[2], t.r[3], t.c[3]}), (std::vector<int32_t>{1, 0, 1, 1}));
  EXPECT_EQ(t.v[2], 5.0);
  EXPECT_EQ(t.v[3], 1.0);
}

TEST(Symmat, NormalizeMatchesTheDenseReference)
{
  TestEnv env = make_test_env();
  std::mt19937 rng(4);
  for (int run = 0; run < 60; ++run) {
    const int32_t n = 1 + rng() % 8;
    Triplets t = randomtriplets(rng, n, rng() % 30);
    const int64_t count = static_cast<int64_t>(t.r.size());
    // Taken before the call, which overwrites the triplets in place.
    const auto want = lower(t, 0, count);
    // Columns in order of first occurrence after the move to the lower triangle.
    std::vector<int32_t> colorder;
    for (int64_t k = 0; k < count; ++k) {
      const int32_t c = std::min(t.r[k], t.c[k]);
      if (std::find(colorder.begin(), colorder.end(), c) == colorder.end()) colorder.push_back(c);
    }
    // Every fourth run passes null for the values; only positions and column order are checked
    // then.
    const bool withvalues = run % 4 != 0;
    std::vector<int32_t> iwork(4 * n);
    std::vector<double> dwork(n);
    int64_t newend = -1;
    symmat_normalize(env.get(), n, 0, count, &newend, t.r.data(), t.c.data(),
                     withvalues ? t.v.data() : nullptr, 4 * n, iwork.data(), n, dwork.data());
    // The map keeps a key even when its values cancel, so a position whose sum is zero must still
    // be present.
    ASSERT_EQ(newend, static_cast<int64_t>(want.size()));
    std::vector<int32_t> cols;
    std::map<std::pair<int32_t, int32_t>, double> got;
    for (int64_t k = 0; k < newend; ++k) {
      ASSERT_GE(t.r[k], t.c[k]);
      ASSERT_EQ(got.count({t.r[k], t.c[k]}), 0u) << "one triplet per position";
      got[{t.r[k], t.c[k]}] = t.v[k];
      // A column is appended whenever it differs from the one before. If a column were split into
      // two groups it would appear twice and no longer match colorder, so this also checks that
      // columns are contiguous.
      if (cols.empty() || cols.back() != t.c[k]) cols.push_back(t.c[k]);
    }
    ASSERT_EQ(cols, colorder);
    if (withvalues) {
      ASSERT_EQ(got, want);
    }
  }
}

TEST(Symmat, SortSumOrdersByRowThenColumnAndAddsRuns)
{
  TestEnv env = make_test_env();
  bufenv *buf = bufenv_create(env.get(), 8, 0);
  Triplets t{{2, 1, 2}, {1, 1, 1}, {1.0, 2.0, 4.0}};
  int64_t count = -1;
  ASSERT_EQ(symmat_sortsum(env.get(), buf, nullptr, 0, 3, t.r.data(), t.c.data(), t.v.data(), &count),
            1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ((std::vector<int32_t>{t.r[0], t.c[0], t.r[1], t.c[1]}), (std::vector<int32_t>{1, 1, 2, 1}));
  EXPECT_EQ(t.v[0], 2.0);
  EXPECT_EQ(t.v[1], 5.0);

  std::mt19937 rng(6);
  for (int run = 0; run < 40; ++run) {
    Triplets u = randomtriplets(rng, 6, rng() % 40);
    std::map<std::pair<int32_t, int32_t>, double> want;
    // Keys keep row and column as given: unlike normalizing, the sorted sum does not move entries
    // to the lower triangle.
    for (size_t k = 0; k < u.r.size(); ++k) want[{u.r[k], u.c[k]}] += u.v[k];
    const int64_t n = static_cast<int64_t>(u.r.size());
    ASSERT_EQ(symmat_sortsum(env.get(), buf, nullptr, 0, n, u.r.data(), u.c.data(), u.v.data(), &count),
              1);
    ASSERT_EQ(count, static_cast<int64_t>(want.size()));
    int64_t k = 0;
    // The map iterates by row, then column, which is exactly the order the routine must produce.
    for (const auto &[rc, v] : want) {
      ASSERT_EQ(u.r[k], rc.first);
      ASSERT_EQ(u.c[k], rc.second);
      ASSERT_EQ(u.v[k], v);
      ++k;
    }
  }
  bufenv_destroy(&buf);
}

// With the memory manager refusing its k-th allocation, the sorted sum
// either succeeds or reports 0, and nothing leaks.
TEST(Symmat, SortSumReportsMissingScratch)
{
  bool done = false;
  int failures = 0;
  // Raises the allowance until the sort first succeeds; the bound of 200 keeps the loop finite if
  // it never does.
  for (int64_t limit = 0; !done && limit < 200; ++limit) {
    sysenvt *env = sysenv_create(1, 10, limit, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // With a small limit even the environment or the buffer cannot be created. Such rounds are not
    // counted as failures of the sort.
    if (!env) continue;
    bufenv *buf = bufenv_create(env, 8, 0);
    if (buf) {
      Triplets t{{3, 1, 3, 0}, {1, 1, 1, 0}, {1.0, 2.0, 4.0, 8.0}};
      int64_t count = -1;
      const int32_t r =
          symmat_sortsum(env, buf, nullptr, 0, 4, t.r.data(), t.c.data(), t.v.data(), &count);
      if (r == 1) {
        done = true;
        // The two (3, 1) entries merge to 1 + 4 = 5 and sort last, after (0, 0) and (1, 1).
        EXPECT_EQ(count, 3);
        EXPECT_EQ(t.v[2], 5.0);
      } else {
        ++failures;
        // On failure the count must be left as it was.
        EXPECT_EQ(count, -1);
      }
      bufenv_destroy(&buf);
    }
    // Must come after the buffer environment is destroyed, since the result 0 is what shows that
    // nothing is left allocated.
    EXPECT_EQ(sysenv_destroy(&env), 0);
  }
  EXPECT_TRUE(done);
  EXPECT_GE(failures, 3);  // perm, work and the permutation's scratch
}

TEST(Symmat, QuadraticFormAndProductMatchTheDenseMatrix)
{
  const int32_t r0[] = {1}, c0[] = {0};
  const double v0[] = {3.0}, y0[] = {1.0, 2.0};
  // An off-diagonal triplet stands for both mirrored entries, so it counts twice: 2 * 3 * 1 * 2 =
  // 12.
  EXPECT_EQ(symmat_quadform(1.0, 0, 1, r0, c0, v0, y0), 12.0);
  EXPECT_EQ(symmat_quadform(2.0, 0, 0, r0, c0, v0, y0), 0.0);

  const int32_t r1[] = {0, 1}, c1[] = {0, 0};
  const double v1[] = {2.0, 1.0}, x1[] = {1.0, 1.0};
  double y1[] = {std::numeric_limits<double>::quiet_NaN(), 7.0};
  // The matrix is {2, 1; 1, 0}, giving 3 and 1. Multiplying by beta would keep the NaN, as 0 * NaN
  // is NaN, so y has to be overwritten.
  symmat_mulvec(2, 1.0, 0, 2, r1, c1, v1, x1, 0.0, y1);  // beta 0 clears even a NaN
  EXPECT_EQ(y1[0], 3.0);
  EXPECT_EQ(y1[1], 1.0);

  std::mt19937 rng(12);
  for (int run = 0; run < 40; ++run) {
    const int32_t n = 1 + rng() % 6;
    Triplets t = randomtriplets(rng, n, rng() % 12);
    std::vector<std::vector<double>> s(n, std::vector<double>(n, 0.0));
    for (size_t k = 0; k < t.r.size(); ++k) {
      s[t.r[k]][t.c[k]] += t.v[k];
      // Mirrors off-diagonal entries only; a diagonal one would otherwise be added twice.
      if (t.r[k] != t.c[k]) s[t.c[k]][t.r[k]] += t.v[k];
    }
    std::vector<double> x(n), y(n), want(n);
    for (int32_t i = 0; i < n; ++i) {
      x[i] = static_cast<double>(rng() % 7) - 3.0;
      y[i] = static_cast<double>(rng() % 5);
    }
    double quad = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      // Built from y before the product overwrites it: want = 2 * y - 0.5 * S * x.
      want[i] = 2.0 * y[i];
      for (int32_t j = 0; j < n; ++j) {
        want[i] += -0.5 * s[i][j] * x[j];
        quad += x[i] * s[i][j] * x[j];
      }
    }
    const int64_t e = static_cast<int64_t>(t.r.size());
    // All terms are small multiples of 0.5, which doubles hold exactly, so equality holds whatever
    // the order of summation.
    EXPECT_EQ(symmat_quadform(0.5, 0, e, t.r.data(), t.c.data(), t.v.data(), x.data()), 0.5 * quad);
    symmat_mulvec(n, -0.5, 0, e, t.r.data(), t.c.data(), t.v.data(), x.data(), 2.0, y.data());
    EXPECT_EQ(y, want);
  }
}

}  // namespace
