// The basis factor's column replacement codes, the direct load of an
// incomplete basis past the column cache, and the work vectors the solves
// and replacements leave all zero.
#include <gtest/gtest.h>

#include <vector>

#include "cpub/test_env.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/task_fixture.h"

namespace {

// A 4×4 lower bidiagonal view (a_jj = 2, a_{j+1,j} = 1), logicals 4..7.
lopro bidiagonal_view()
{
  const int32_t n = 4;
  std::vector<int64_t> ptr(n + 1, 0);
  std::vector<int32_t> sub;
  std::vector<double> val, zero(n, 0.0), lo(n, 0.0), up(n, 1.0);
  for (int32_t j = 0; j < n; ++j) {
    sub.push_back(j);
    val.push_back(2.0);
    if (j + 1 < n) {
      sub.push_back(j + 1);
      val.push_back(1.0);
    }
    ptr[j + 1] = static_cast<int64_t>(sub.size());
  }
  return simtask_test::view_from_columns(n, ptr, sub, val, zero, zero, lo, up);
}

template <class R>
bool all_zero(const std::vector<R> &v)
{
  for (const R &a : v)
    if (a != R(0.0)) return false;
  return true;
}

template <class R>
void replacement_codes()
{
  TestEnv env = make_test_env();
  const lopro lp = bidiagonal_view();
  std::vector<int32_t> head{4, 5, 6, 7};
  simfactor<R> f;
  f.create(env.get(), 4);
  f.factor(lp, head.data(), nullptr);

  // e_1 entering at position 0 leaves the basis singular: refused as
  // unstable, and both vectors are cleared.
  std::vector<R> alpha(4, R(0.0)), rho(4, R(0.0));
  alpha[1] = 1.0;
  f.ftran(alpha.data(), true);
  rho[0] = 1.0;
  f.btran(rho.data());
  EXPECT_EQ(f.replace_column(0), SIM_TRM_NUMERICAL_PROBLEM);
  EXPECT_TRUE(all_zero(f.spike));
  EXPECT_TRUE(all_zero(f.urow));
  EXPECT_TRUE(f.spikelist.empty());
  EXPECT_EQ(f.upos, -1);
  EXPECT_EQ(f.netas(), 0);

  // Column 0 of the view enters at position 0: accepted, one update.
  std::vector<R> a0(4, R(0.0));
  lopro_addcol(lp, 0, R(1.0), a0.data());
  f.ftran(a0.data(), true);
  EXPECT_TRUE(f.update(0));
  EXPECT_EQ(f.netas(), 1);
  EXPECT_TRUE(all_zero(f.spike));
  EXPECT_TRUE(all_zero(f.mid));
  head[0] = 0;
  // B x = a_0 gives e_0 with the new basis.
  std::vector<R> x(4, R(0.0));
  lopro_addcol(lp, 0, R(1.0), x.data());
  f.ftran(x.data());
  EXPECT_EQ(tov(x[0]), 1.0);
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(tov(x[i]), 0.0);
  EXPECT_TRUE(all_zero(f.mid));
}

TEST(SimFactorOps, ReplacementCodesAndClearedVectors)
{
  replacement_codes<R64>();
  replacement_codes<R128>();
}

TEST(SimFactorOps, IncompleteBasisLoadsDirectlyAndLeavesTheCache)
{
  TestEnv env = make_test_env();
  const lopro lp = bidiagonal_view();
  simfactor<R64> f;
  f.create(env.get(), 4);
  // An empty position makes the strict factorization singular; the cache
  // is not filled for such a basis.
  std::vector<int32_t> partial{0, -1, 2, 7};
  EXPECT_EQ(f.recompute_strict(lp, partial.data()), SIM_TRM_SINGULAR);
  EXPECT_EQ(f.cache.view, nullptr);
  // A complete basis goes through the cache and solves right.
  std::vector<int32_t> head{0, 1, 2, 3};
  EXPECT_EQ(f.recompute_strict(lp, head.data()), SIM_TRM_OK);
  EXPECT_EQ(f.cache.view, &lp);
  EXPECT_EQ(f.cache.now().basis, head);
  std::vector<double> b(4, 0.0);
  for (int32_t p = 0; p < 4; ++p) lopro_addcol(lp, head[p], 1.0, b.data());
  f.ftran(b.data());
  for (int32_t p = 0; p < 4; ++p) EXPECT_NEAR(b[p], 1.0, 1e-15);
}

}  // namespace
