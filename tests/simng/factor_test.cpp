// The engine's basis factor: solves with B and Bᵀ after factoring and after
// a sequence of column replacements, in double and double-double; on an
// ill-conditioned basis the double-double solves keep their digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cpub/test_env.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/task_fixture.h"

namespace {

// The n×n Hilbert matrix as a view (columns 0..n-1, logicals n..2n-1).
lopro hilbert_view(int32_t n)
{
  std::vector<int64_t> ptr(n + 1, 0);
  std::vector<int32_t> sub;
  std::vector<double> val, zero(n, 0.0), lo(n, -1.0), up(n, 1.0);
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      sub.push_back(i);
      val.push_back(1.0 / (i + j + 1));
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

// Largest error of x = B⁻¹(B·1) and of y = B⁻ᵀ(Bᵀ·1) against 1, with the
// products formed exactly enough in double-double from the view.
template <class R>
double roundtrip_error(simfactor<R> &f, const lopro &lp, const std::vector<int32_t> &head)
{
  const int32_t m = lp.m;
  std::vector<R> b(m, R(0.0)), c(m, R(0.0));
  for (int32_t p = 0; p < m; ++p) {
    lopro_addcol(lp, head[p], R(1.0), b.data());
    c[p] = lopro_dot(lp, head[p], std::vector<R>(m, R(1.0)).data());
  }
  f.ftran(b.data());
  f.btran(c.data());
  double err = 0.0;
  for (int32_t i = 0; i < m; ++i)
    err = std::max({err, std::fabs(tov(b[i] - R(1.0))), std::fabs(tov(c[i] - R(1.0)))});
  return err;
}

template <class R>
double hilbert_error(int32_t n, int32_t replacements)
{
  TestEnv env = make_test_env();
  const lopro lp = hilbert_view(n);
  std::vector<int32_t> head(n);
  // Start from the logicals, then bring the columns in one by one through
  // the eta file (or all at once when no replacements are asked).
  for (int32_t p = 0; p < n; ++p) head[p] = replacements > 0 ? n + p : p;
  simfactor<R> f;
  f.create(env.get(), n);
  std::vector<int32_t> dropped;
  f.factor(lp, head.data(), &dropped);
  EXPECT_TRUE(dropped.empty());
  for (int32_t k = 0; k < std::min(replacements, n); ++k) {
    std::vector<R> alpha(n, R(0.0));
    lopro_addcol(lp, k, R(1.0), alpha.data());
    f.ftran(alpha.data(), true);
    EXPECT_TRUE(f.update(k));
    head[k] = k;
  }
  return roundtrip_error(f, lp, head);
}

TEST(SimFactor, SolvesStayRightThroughReplacements)
{
  EXPECT_LE(hilbert_error<R64>(4, 0), 1e-10);
  EXPECT_LE(hilbert_error<R64>(4, 4), 1e-10);
  EXPECT_LE(hilbert_error<R128>(4, 4), 1e-25);
}

TEST(SimFactor, DoubleDoubleKeepsItsDigitsOnHilbertBases)
{
  const double e64 = hilbert_error<R64>(10, 0);
  const double e128 = hilbert_error<R128>(10, 0);
  EXPECT_GT(e64, 1e-8);  // cond(H10) is about 1.6e13
  EXPECT_LE(e128, 1e-12);
  EXPECT_LE(hilbert_error<R128>(10, 10), 1e-12);
}

// The set-up's lux options in each number type, the saved options the
// pivot-tolerance control restores, and a factor for a view without rows.
TEST(SimFactor, SetUpRecordsItsOptions)
{
  TestEnv env = make_test_env();
  simfactor<R64> f;
  f.create(env.get(), 5);
  EXPECT_EQ(lux_getdparam(f.lu, 2), 1e-10);
  EXPECT_EQ(lux_getdparam(f.lu, 1), 1e-12);
  EXPECT_EQ(lux_getdparam(f.lu, 4), 0.0);
  EXPECT_EQ(f.pivtol, 0.01);
  EXPECT_EQ(f.pivtol, lux_getdparam(f.lu, 3));
  EXPECT_EQ(f.lux_dopt6, lux_getdparam(f.lu, 6));
  EXPECT_EQ(f.lux_iopt4, lux_getiparam(f.lu, 4));
  EXPECT_EQ(f.raise_countdown, 0);
  EXPECT_EQ(f.raise_period, 1);
  EXPECT_EQ(f.raise_streak, 0);
  EXPECT_EQ(f.vwork_size, static_cast<int64_t>(f.vwork.size()));
  EXPECT_EQ(f.iwork_size, static_cast<int64_t>(f.iwork.size()));

  simfactor<R128> d;
  d.create(env.get(), 5);
  EXPECT_EQ(lux_getdparam(d.lu, 2), 1e-20);
  EXPECT_EQ(lux_getdparam(d.lu, 1), 1e-24);
  EXPECT_EQ(d.pivtol, 0.01);

  simfactor<R64> e;
  e.create(env.get(), 0);
  const lopro lp = hilbert_view(0);
  e.factor(lp, nullptr, nullptr);
  EXPECT_EQ(e.netas(), 0);
}

TEST(SimFactor, RankDeficientBasisIsRepairedWithLogicals)
{
  TestEnv env = make_test_env();
  const lopro lp = hilbert_view(3);
  std::vector<int32_t> head{0, 0, 1};  // a repeated column
  simfactor<R64> f;
  f.create(env.get(), 3);
  std::vector<int32_t> dropped;
  f.factor(lp, head.data(), &dropped);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0], 0);
  int32_t logicals = 0;
  for (int32_t j : head) logicals += j >= 3;
  EXPECT_EQ(logicals, 1);
  EXPECT_LE(roundtrip_error(f, lp, head), 1e-12);
}

// A random sparse view: m rows, n columns of three entries each.
lopro random_view(int32_t m, int32_t n, uint32_t seed)
{
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> row(0, m - 1);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::vector<int64_t> ptr(n + 1, 0);
  std::vector<int32_t> sub;
  std::vector<double> val, zero(n, 0.0), lo(n, -1.0), up(n, 1.0), b(m, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    std::vector<int32_t> rows;
    while (rows.size() < 3) {
      const int32_t i = row(gen);
      if (std::find(rows.begin(), rows.end(), i) == rows.end()) rows.push_back(i);
    }
    std::sort(rows.begin(), rows.end());
    for (int32_t i : rows) {
      sub.push_back(i);
      val.push_back(value(gen));
    }
    ptr[j + 1] = static_cast<int64_t>(sub.size());
  }
  return simtask_test::view_from_columns(m, ptr, sub, val, zero, b, lo, up);
}

// A run of column replacements from the slack basis of a random view:
// the factor, its basis head and which columns are basic.
template <class R>
struct SlackBasisRun {
  TestEnv env = make_test_env();
  int32_t m, n;
  lopro lp;
  std::vector<int32_t> head;
  std::vector<char> basic;
  simfactor<R> f;
  std::vector<int32_t> dropped;

  SlackBasisRun(int32_t rows, int32_t cols, uint32_t seed)
      : m(rows), n(cols), lp(random_view(rows, cols, seed)), head(rows), basic(cols + rows, 0)
  {
    for (int32_t p = 0; p < m; ++p) {
      head[p] = n + p;
      basic[n + p] = 1;
    }
    f.create(env.get(), m);
    f.factor(lp, head.data(), &dropped);
  }

  // The position a nonbasic column q enters at, that of its largest entry
  // in B⁻¹a_q (kept for the update); -1 for a basic column or one whose
  // largest entry is below 0.1.
  int32_t enteringrow(int32_t q)
  {
    if (basic[q]) return -1;
    std::vector<R> alpha(m, R(0.0));
    lopro_addcol(lp, q, R(1.0), alpha.data());
    f.ftran(alpha.data(), true);
    int32_t r = 0;
    for (int32_t i = 1; i < m; ++i)
      if (std::fabs(tov(alpha[i])) > std::fabs(tov(alpha[r]))) r = i;
    return std::fabs(tov(alpha[r])) < 0.1 ? -1 : r;
  }

  // Column q takes position r: the factor's update, or a factorization of
  // the new basis when the update refuses. Returns whether it updated.
  bool replace(int32_t r, int32_t q)
  {
    basic[head[r]] = 0;
    basic[q] = 1;
    head[r] = q;
    if (f.update(r)) return true;
    f.factor(lp, head.data(), &dropped);
    return false;
  }
};

// Long runs of replacements, as a simplex run makes them: the entering
// column goes to the position of its largest entry, past the points where
// the factor rebuilds its pivot sequence; after every change the solves
// must agree with the basis. With dual_order each replacement follows the
// dual loop's solves: the row e_rᵀB⁻¹ (whose first stage the replacement
// takes over) and a solve without keep after the kept column. Returns
// B⁻¹·1 after the run.
template <class R>
std::vector<R> replacement_run(double bound, bool dual_order = false)
{
  SlackBasisRun<R> run(40, 160, 7);
  const int32_t m = run.m;
  simfactor<R> &f = run.f;
  std::mt19937 gen(11);
  std::uniform_int_distribution<int32_t> pick(0, run.n - 1);
  int32_t updates = 0;
  for (int32_t step = 0; step < 300; ++step) {
    const int32_t q = pick(gen);
    int32_t r = run.enteringrow(q);
    if (r < 0) continue;
    if (dual_order) {
      std::vector<R> rho(m, R(0.0)), other(m, R(0.0));
      rho[r] = 1.0;
      f.btran(rho.data(), &r, 1);
      EXPECT_EQ(f.upos, r);
      other[(r + 1) % m] = 1.0;
      f.ftran(other.data());
    }
    if (run.replace(r, q)) ++updates;
    EXPECT_TRUE(all_zero(f.mid));
    EXPECT_TRUE(all_zero(f.spike));
    EXPECT_TRUE(all_zero(f.urow));
    EXPECT_TRUE(run.dropped.empty());
    EXPECT_LE(roundtrip_error(f, run.lp, run.head), bound) << "after step " << step;
  }
  EXPECT_GT(updates, 30);
  EXPECT_EQ(f.netas(), updates);
  std::vector<R> ones(m, R(1.0));
  f.ftran(ones.data());
  return ones;
}

TEST(SimFactor, LongRunsOfReplacementsKeepTheSolvesRight)
{
  replacement_run<R64>(1e-9);
  replacement_run<R128>(1e-24);
}

// The row of U⁻¹ a replacement needs, kept from the solve of e_rᵀB⁻¹,
// gives the very factor the replacement's own solve gives.
TEST(SimFactor, AReplacementAfterTheRowSolveMakesTheSameFactor)
{
  const std::vector<R64> a = replacement_run<R64>(1e-9), b = replacement_run<R64>(1e-9, true);
  EXPECT_EQ(a, b);
  const std::vector<R128> c = replacement_run<R128>(1e-24), d = replacement_run<R128>(1e-24, true);
  ASSERT_EQ(c.size(), d.size());
  for (size_t i = 0; i < c.size(); ++i) EXPECT_TRUE(c[i] == d[i]) << i;
}

// A listed solve leaves its result zero outside the rows (positions) it
// lists, through replacements and dropped entries alike: the primal loop
// clears its row and weight vectors over the last result's list alone
// before the next solve into them. Each case reuses one vector that way
// and compares with a dense solve of the same right-hand side.
template <class R>
void listed_solves_leave_only_their_list(double tol)
{
  SlackBasisRun<R> run(40, 160, 5);
  const int32_t m = run.m;
  const lopro &lp = run.lp;
  simfactor<R> &f = run.f;
  std::mt19937 gen(3);
  std::uniform_int_distribution<int32_t> pick(0, run.n - 1), row(0, m - 1);
  // One reused vector per direction and the rows its last solve listed.
  std::vector<R> v[2] = {std::vector<R>(m, R(0.0)), std::vector<R>(m, R(0.0))};
  std::vector<int32_t> listed[2];
  int32_t updates = 0;
  for (int32_t step = 0; step < 200; ++step) {
    for (int32_t dir = 0; dir < 2; ++dir) {
      std::vector<R> &x = v[dir];
      for (int32_t i : listed[dir]) x[i] = 0.0;
      ASSERT_TRUE(all_zero(x)) << "step " << step << " dir " << dir;
      // A unit vector, two rows, or the entries of a column.
      std::vector<int32_t> list;
      const int32_t kind = step % 3;
      if (kind == 0) {
        list.push_back(row(gen));
        x[list[0]] = 1.0;
      } else if (kind == 1) {
        const int32_t a = row(gen), b = (a + 1 + row(gen) % (m - 1)) % m;
        list = {a, b};
        x[a] = 0.5;
        x[b] = -2.0;
      } else {
        const int32_t j = pick(gen);
        lopro_addcol(lp, j, R(1.0), x.data());
        for (int32_t i = 0; i < m; ++i)
          if (x[i] != R(0.0)) list.push_back(i);
      }
      std::vector<R> want(m);
      ASSERT_EQ(dir == 0 ? f.btran_dense(m, x.data(), want.data())
                         : f.ftran_dense(m, x.data(), want.data()),
                SIM_TRM_OK);
      const int32_t nb = static_cast<int32_t>(list.size());
      if (dir == 0)
        f.btran(x.data(), list.data(), nb);
      else
        f.ftran(x.data(), list.data(), nb);
      listed[dir].assign(f.result(), f.result() + f.nresult());
      std::vector<char> in(m, 0);
      for (int32_t i : listed[dir]) in[i] = 1;
      for (int32_t i = 0; i < m; ++i) {
        if (!in[i]) EXPECT_TRUE(x[i] == R(0.0)) << "step " << step << " dir " << dir << " " << i;
        EXPECT_NEAR(tov(x[i]), tov(want[i]), tol) << "step " << step << " dir " << dir << " " << i;
      }
    }
    const int32_t q = pick(gen);
    const int32_t r = run.enteringrow(q);
    if (r >= 0 && run.replace(r, q)) ++updates;
  }
  EXPECT_GT(updates, 20);
}

TEST(SimFactor, ListedSolvesLeaveTheirResultZeroOutsideTheirList)
{
  listed_solves_leave_only_their_list<R64>(1e-9);
  listed_solves_leave_only_their_list<R128>(1e-24);
}

TEST(SimFactor, AReplacementWithoutItsColumnIsRefused)
{
  TestEnv env = make_test_env();
  const lopro lp = hilbert_view(4);
  std::vector<int32_t> head{4, 5, 6, 7};
  simfactor<R64> f;
  f.create(env.get(), 4);
  f.factor(lp, head.data(), nullptr);
  EXPECT_FALSE(f.update(0));  // no ftran kept its column
  // A column with no entry at the position would make the basis singular.
  std::vector<double> alpha(4, 0.0);
  alpha[1] = 1.0;
  f.ftran(alpha.data(), true);
  EXPECT_FALSE(f.update(0));
  EXPECT_EQ(f.netas(), 0);
  EXPECT_LE(roundtrip_error(f, lp, head), 1e-14);
}

// The refactorization-for-speed rule on made-up iteration costs: the mean
// work per iteration since the factorization (the factorization's own work
// plus each iteration's work beyond the first's) first falls; a mean within
// 3 % above its best neither counts nor says anything, and the third
// update whose mean lies more than 3 % above the best says that a new
// factorization pays. A new factorization starts the rule afresh.
TEST(SimFactor, RefactorizationPaysAtTheThirdRiseOfTheMeanWork)
{
  TestEnv env = make_test_env();
  const lopro lp = hilbert_view(4);
  std::vector<int32_t> head{0, 1, 2, 3};
  simfactor<R64> f;
  f.create(env.get(), 4);
  f.factor(lp, head.data(), nullptr);
  EXPECT_EQ(f.speed.iter_since_refactor, 0);
  EXPECT_EQ(f.speed.ticks_at_fresh_factor, f.speed.ticks_since_refactor);
  EXPECT_GT(f.speed.ticks_at_fresh_factor, 0);
  // One replacement, so that the factor is no longer fresh (its L part
  // holds the Hilbert columns' entries).
  std::vector<double> alpha(4, 0.0);
  lopro_addcol(lp, 4, 1.0, alpha.data());
  f.ftran(alpha.data(), true);
  ASSERT_TRUE(f.update(0));
  head[0] = 4;
  ASSERT_FALSE(f.is_fresh());
  f.speed.ticks_at_fresh_factor = f.speed.ticks_since_refactor = 1000;
  auto iteration = [&f](int64_t cost) {
    f.iteration_start();
    f.work += cost;
    return f.refactor_pays();
  };
  // Means 1000, 500, 333, 250 (the best), 256 (within 3 %), then 380,
  // 468 and 535: the third rise says yes.
  const struct {
    int64_t cost;
    bool pays;
    int32_t streak;
  } steps[] = {{100, false, 0}, {100, false, 0},  {100, false, 0},  {100, false, 0},
               {380, false, 0}, {1100, false, 1}, {1100, false, 2}, {1100, true, 3}};
  for (const auto &st : steps) {
    EXPECT_EQ(iteration(st.cost), st.pays) << "cost " << st.cost;
    EXPECT_EQ(f.speed.streak, st.streak);
  }
  EXPECT_DOUBLE_EQ(f.speed.best_tickmean, 250.0);
  EXPECT_EQ(f.speed.iter_since_refactor, 8);
  // A fresh factor: counted afresh, and updates of a fresh factor never
  // say yes.
  f.factor(lp, head.data(), nullptr);
  EXPECT_EQ(f.speed.iter_since_refactor, 0);
  EXPECT_EQ(f.speed.best_tickmean, simfactor<R64>::speed_rule::HUGE_MEAN);
  EXPECT_FALSE(iteration(1 << 30));
  EXPECT_EQ(f.speed.iter_since_refactor, 0);
}

}  // namespace
