// The stage solves of the basis factor through the column storage of L and
// U: their two-stage forward solve and the transposed pair agree with the
// factor's own solves (also after column replacements), consume their
// right-hand side and leave the factor's work vector all zero; a factor
// without a factorization answers NOFACTOR. The set-up and release of a
// factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cpub/test_env.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/task_fixture.h"

namespace {

// A sparse m×m matrix with a dominant diagonal and a few random entries
// per column (columns 0..m-1, logicals m..2m-1).
lopro sparse_view(int32_t m, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> row(0, m - 1);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<int64_t> ptr(m + 1, 0);
  std::vector<int32_t> sub;
  std::vector<double> vals, zero(m, 0.0), lo(m, -1.0), up(m, 1.0);
  for (int32_t j = 0; j < m; ++j) {
    std::vector<int32_t> rows{j};
    for (int32_t k = 0; k < 3; ++k) rows.push_back(row(gen));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int32_t i : rows) {
      sub.push_back(i);
      vals.push_back(i == j ? 4.0 + val(gen) : val(gen));
    }
    ptr[j + 1] = static_cast<int64_t>(sub.size());
  }
  return simtask_test::view_from_columns(m, ptr, sub, vals, zero, zero, lo, up);
}

template <class R>
bool all_zero(const std::vector<R> &v)
{
  return std::all_of(v.begin(), v.end(), [](const R &e) { return e == R(0.0); });
}

// The right-hand side e_r + 0.5·e_{r+3} (mod m) as a listed dense vector.
template <class R>
int32_t make_rhs(int32_t m, int32_t r, std::vector<R> &b, std::vector<int32_t> &idx)
{
  std::fill(b.begin(), b.end(), R(0.0));
  idx[0] = r;
  b[r] = 1.0;
  const int32_t r2 = (r + 3) % m;
  if (r2 == r) return 1;
  idx[1] = r2;
  b[r2] = 0.5;
  return 2;
}

template <class R>
void check_stages(int32_t replacements)
{
  const int32_t m = 30;
  TestEnv env = make_test_env();
  const lopro lp = sparse_view(m, 7u + static_cast<uint32_t>(replacements));
  std::vector<int32_t> head(m);
  for (int32_t p = 0; p < m; ++p) head[p] = replacements > 0 ? m + p : p;
  simfactor<R> f;
  f.create(env.get(), m);
  std::vector<int32_t> dropped;
  f.factor(lp, head.data(), &dropped);
  ASSERT_TRUE(dropped.empty());
  for (int32_t k = 0; k < replacements; ++k) {
    std::vector<R> alpha(m, R(0.0));
    lopro_addcol(lp, k, R(1.0), alpha.data());
    f.ftran(alpha.data(), true);
    ASSERT_TRUE(f.update(k));
    head[k] = k;
  }
  const double tol = simfactor_solve_drop<R>();
  std::vector<R> b(m), x(m, R(0.0)), mid(m, R(0.0)), ref(m);
  std::vector<int32_t> idx(m), xidx(m), midx(m);
  for (int32_t r = 0; r < m; r += 7) {
    SCOPED_TRACE(r);
    for (bool transpose : {false, true}) {
      SCOPED_TRACE(transpose);
      int32_t nb = make_rhs(m, r, b, idx);
      ref = b;
      if (transpose)
        f.btran(ref.data());
      else
        f.ftran(ref.data());
      int32_t nx = 0, nmid = 0;
      int64_t ticks = 0;
      if (transpose) {
        ASSERT_EQ(simfactor_ustage(f, 0, tol, &nb, b.data(), idx.data(), &nmid, mid.data(),
                                   midx.data(), &ticks),
                  SIM_TRM_OK);
        EXPECT_TRUE(all_zero(b));
        ASSERT_EQ(simfactor_lstage(f, 0, tol, &nmid, mid.data(), midx.data(), &nx, x.data(),
                                   xidx.data(), &ticks),
                  SIM_TRM_OK);
        EXPECT_EQ(nmid, 0);
        EXPECT_TRUE(all_zero(mid));
      } else {
        // In place: the right-hand side array receives the result.
        ASSERT_EQ(
            simfactor_ftran(f, tol, &nb, b.data(), idx.data(), &nx, b.data(), xidx.data(), &ticks),
            SIM_TRM_OK);
        x = b;
        std::fill(b.begin(), b.end(), R(0.0));
      }
      EXPECT_EQ(nb, 0);
      EXPECT_GT(ticks, 0);
      EXPECT_TRUE(all_zero(f.mid));
      // The listed entries hold the whole result.
      std::vector<R> listed(m, R(0.0));
      for (int32_t k = 0; k < nx; ++k) listed[xidx[k]] = x[xidx[k]];
      for (int32_t i = 0; i < m; ++i) {
        EXPECT_NEAR(tov(listed[i]), tov(ref[i]), 1e-12 * (1.0 + std::fabs(tov(ref[i])))) << i;
        EXPECT_EQ(listed[i], x[i]) << i;
      }
      std::fill(x.begin(), x.end(), R(0.0));
    }
  }
}

TEST(SimFactorStages, AgreeWithTheFactorsOwnSolves)
{
  for (int32_t replacements : {0, 5}) {
    SCOPED_TRACE(replacements);
    check_stages<R64>(replacements);
    check_stages<R128>(replacements);
  }
}

TEST(SimFactorStages, WithoutAFactorizationAnswerNofactorAndConsumeTheRightHandSide)
{
  const int32_t m = 5;
  TestEnv env = make_test_env();
  simfactor<R64> f;
  f.create(env.get(), m);
  std::vector<R64> b(m, 0.0), x(m, 0.0);
  std::vector<int32_t> idx{1, 3, 0, 0, 0}, xidx(m);
  b[1] = 1.0;
  b[3] = 2.0;
  int32_t nb = 2, nx = 7;
  EXPECT_EQ(
      simfactor_ftran(f, 1e-14, &nb, b.data(), idx.data(), &nx, x.data(), xidx.data(), nullptr),
      SIM_TRM_NOFACTOR);
  EXPECT_EQ(nb, 0);
  EXPECT_EQ(nx, 0);
  EXPECT_TRUE(all_zero(b));
  EXPECT_TRUE(all_zero(x));
}

TEST(SimFactorSetup, CreateSetsTheProgressIntervalAndReleaseAllowsAnotherCreate)
{
  const int32_t m = 20;
  TestEnv env = make_test_env();
  const lopro lp = sparse_view(m, 3u);
  simfactor<R128> f;
  simfactor_create(f, env.get(), m, 12345);
  ASSERT_NE(f.lu, nullptr);
  EXPECT_EQ(lux_getdparam(f.lu, 10), 12345.0);
  EXPECT_EQ(lux_getdparam(f.lu, 2), 1e-20);
  for (int32_t round = 0; round < 2; ++round) {
    simfactor_release(f);
    EXPECT_EQ(f.lu, nullptr);
    EXPECT_TRUE(f.iwork.empty() && f.acc.empty() && f.vwork.empty() && f.mid.empty());
  }
  // Created again, the factor factors and solves as a new one.
  simfactor_create(f, env.get(), m, 1);
  std::vector<int32_t> head(m), dropped;
  for (int32_t p = 0; p < m; ++p) head[p] = p;
  f.factor(lp, head.data(), &dropped);
  ASSERT_TRUE(dropped.empty());
  std::vector<R128> b(m, R128(0.0));
  lopro_addcol(lp, 4, R128(1.0), b.data());
  f.ftran(b.data());
  for (int32_t p = 0; p < m; ++p) EXPECT_NEAR(tov(b[p]), p == 4 ? 1.0 : 0.0, 1e-14) << p;
}

}  // namespace
