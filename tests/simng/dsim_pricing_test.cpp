// The data of the dual pricing. Sparse sprint (SPARSESPRINT 2): the scores
// also take the estimated density of each row's pivot row into account; runs
// with the sprint on reach the same optimum as without it, and a run that
// keeps choosing dense rows ends the sprint after ten of them and says so in
// the debug log. Gradient weights: started exact, the updates after each
// exchange (a column solve, or row solves for entering columns of one or two
// entries) keep every weight the squared norm of its row of the basis
// inverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cpub/test_env.h"
#include "simng/simstate.h"
#include "task_fixture.h"

namespace {

// min Σ c_j x_j subject to Σ_j a_ij x_j − t_i = b_i, x, t ≥ 0, with k
// entries a_ij in 1 ... 5 per row spread over n columns and c_j in 1 ... 3.
// The basis of the logicals (fixed at 0, so every row is violated) with x
// and t at their lower bounds is dual feasible.
struct covering {
  int32_t m, n;
  std::vector<int64_t> ptr;
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;
  lopro lp;
  covering(int32_t m_, int32_t n_, int32_t k) : m(m_), n(n_)
  {
    std::vector<std::vector<std::pair<int32_t, double>>> cols(n + m);
    for (int32_t i = 0; i < m; ++i) {
      for (int32_t e = 0; e < k; ++e) {
        const int32_t j = (i * 7 + e * std::max(1, n / k)) % n;
        bool dup = false;
        for (const auto &[r, v] : cols[j]) dup = dup || r == i;
        if (!dup) cols[j].push_back({i, 1.0 + (i * 3 + e * 5) % 5});
      }
      cols[n + i].push_back({i, -1.0});
      b.push_back(5.0 + i % 7);
    }
    ptr.push_back(0);
    for (int32_t j = 0; j < n + m; ++j) {
      for (const auto &[r, v] : cols[j]) {
        sub.push_back(r);
        val.push_back(v);
      }
      ptr.push_back(static_cast<int64_t>(sub.size()));
      c.push_back(j < n ? 1.0 + j % 3 : 0.0);
      bl.push_back(0.0);
      bu.push_back(INFINITY);
    }
    lp = simtask_test::view_from_columns(m, ptr, sub, val, c, b, bl, bu);
  }
};

struct outcome {
  simloop loop;
  double obj, infeas;
  int64_t iter;
  std::string log;
};

template <class R>
outcome solve(const covering &p, int32_t sprint, int32_t debuglog)
{
  simtask_test::Env env;
  simtask_settings set;
  set.ipar[SIM_IPAR_SPARSESPRINT] = sprint;
  set.ipar[SIM_IPAR_SIMDEBUG_LOG] = debuglog;
  simstate<R> st(p.lp, set, env.sys);
  std::vector<uint8_t> sta(st.nt, SIM_BS);
  for (int32_t j = 0; j < p.n + p.m; ++j) sta[j] = SIM_LL;
  EXPECT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  outcome o{st.dual_phase2(), 0.0, 0.0, st.iter, ""};
  EXPECT_TRUE(st.basis_consistent());
  // The point judged on the problem's own data: rows, bounds, objective.
  std::vector<double> act(p.m, 0.0);
  for (int32_t j = 0; j < p.n + p.m; ++j) {
    const double xj = tov(st.x[j]);
    o.infeas = std::max(o.infeas, -xj);
    o.obj += p.c[j] * xj;
    for (int64_t k = p.ptr[j]; k < p.ptr[j + 1]; ++k) act[p.sub[k]] += p.val[k] * xj;
  }
  for (int32_t i = 0; i < p.m; ++i) o.infeas = std::max(o.infeas, std::fabs(act[i] - p.b[i]));
  // Reduced costs of the structurals and slacks keep their signs.
  for (int32_t j = 0; j < p.n + p.m; ++j)
    if (st.where[j] < 0) EXPECT_GE(tov(st.s[j]), -1e-9) << j;
  o.log = env.text;
  return o;
}

template <class R>
void sprint_reaches_the_optimum(const covering &p, bool dense)
{
  const outcome off = solve<R>(p, 1, 1);
  const outcome on = solve<R>(p, 2, 1);
  ASSERT_EQ(off.loop, SIMLOOP_OPTIMAL);
  ASSERT_EQ(on.loop, SIMLOOP_OPTIMAL);
  EXPECT_LE(on.infeas, 1e-9);
  EXPECT_NEAR(on.obj, off.obj, 1e-9 * (1.0 + std::fabs(off.obj)));
  const bool ended = on.log.find("Sparse sprint ended (iter ") != std::string::npos;
  EXPECT_EQ(ended, dense) << on.log;
  EXPECT_EQ(off.log.find("Sparse sprint ended"), std::string::npos);
  // Without the debug log the sprint ends silently.
  if (dense) {
    const outcome quiet = solve<R>(p, 2, 0);
    EXPECT_EQ(quiet.log.find("Sparse sprint ended"), std::string::npos);
    EXPECT_EQ(quiet.iter, on.iter);
  }
}

TEST(DualSparseSprint, ReachesTheOptimumAndEndsOnDenseRows)
{
  // Sparse rows (4 entries over 60 columns): never at the count cap.
  const covering sparse(30, 60, 4);
  // Dense rows (every column): each row is at the cap from the start, so
  // the tenth choice ends the sprint.
  const covering dense(30, 30, 30);
  for (const auto &[p, d] : {std::pair<const covering *, bool>{&sparse, false}, {&dense, true}}) {
    SCOPED_TRACE(d ? "dense" : "sparse");
    sprint_reaches_the_optimum<R64>(*p, d);
    sprint_reaches_the_optimum<R128>(*p, d);
  }
}

// After the loop every row's weight is ‖e_iᵀB⁻¹‖² of the final basis. The
// slacks t_i enter with one entry, the structurals with up to k.
template <class R>
void weights_stay_exact(const covering &p)
{
  TestEnv env = make_test_env();
  simtask_settings set;
  simstate<R> st(p.lp, set, env.get());
  std::vector<uint8_t> sta(st.nt, SIM_BS);
  for (int32_t j = 0; j < p.n + p.m; ++j) sta[j] = SIM_LL;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  ASSERT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
  EXPECT_GT(st.iter, 5);
  std::vector<R> rho(p.m, R(0.0));
  for (int32_t i = 0; i < p.m; ++i) {
    rho.assign(p.m, R(0.0));
    rho[i] = 1.0;
    st.fac.btran(rho.data());
    double norm2 = 0.0;
    for (const R &v : rho) norm2 += tov(v) * tov(v);
    EXPECT_NEAR(st.gsw[i], norm2, 1e-7 * norm2) << "row " << i;
  }
}

TEST(DualGradientWeights, UpdatesKeepTheWeightsExact)
{
  for (const int32_t k : {1, 2, 4}) {
    SCOPED_TRACE(k);
    const covering p(20, 30, k);
    weights_stay_exact<R64>(p);
    weights_stay_exact<R128>(p);
  }
  // Every column in every row: each entering column solves dense, so
  // nearly every row changes in each exchange and the pricing takes its
  // pass over all rows instead of the queue.
  const covering dense(20, 20, 20);
  weights_stay_exact<R64>(dense);
  weights_stay_exact<R128>(dense);
}

// The weight update never leaves a row below the bound the exchange
// proves, f_i²/‖a_p‖² (f_i = α_iq/α_rq, a_p the leaving column), even from
// weights that lost every digit; the bound holds for the exact weights of
// the new basis. Weights the state does not know (the unit weights of a
// loaded basis) keep the plain floor 1e-8.
template <class R>
void weights_keep_the_exchange_floor(const covering &p, bool known)
{
  TestEnv env = make_test_env();
  simtask_settings set;
  simstate<R> st(p.lp, set, env.get());
  std::vector<uint8_t> sta(st.nt, SIM_BS);
  for (int32_t j = 0; j < p.n + p.m; ++j) sta[j] = SIM_LL;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  ASSERT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
  // A structural basic column leaves; the entering column is the first
  // nonbasic one with a clear pivot in its row.
  int32_t r = -1, q = -1;
  for (int32_t i = 0; i < p.m && q < 0; ++i) {
    if (st.head[i] >= p.n) continue;
    for (int32_t j = 0; j < st.nt && q < 0; ++j) {
      if (st.where[j] >= 0 || j >= p.n + p.m) continue;
      std::vector<R> a(p.m, R(0.0));
      lopro_addcol(st.lp, j, R(1.0), a.data());
      st.fac.ftran(a.data());
      if (std::fabs(tov(a[i])) > 0.1) {
        r = i;
        q = j;
      }
    }
  }
  ASSERT_GE(q, 0);
  st.col.assign(p.m, R(0.0));
  lopro_addcol(st.lp, q, R(1.0), st.col.data());
  st.fac.ftran(st.col.data());
  st.collist.clear();
  for (int32_t i = 0; i < p.m; ++i) st.collist.push_back(i);
  st.tau.assign(p.m, R(0.0));
  std::fill(st.gsw.begin(), st.gsw.end(), 0.0);
  st.gsw_valid = known;
  const double crq = tov(st.col[r]);
  const int32_t leaving = st.head[r];
  double a2 = 0.0;
  for (int64_t k = st.lp.cbeg[leaving]; k < st.lp.cbeg[leaving + 1]; ++k)
    a2 += st.lp.cval[k] * st.lp.cval[k];
  st.dsim_update_weights(r, crq, 0.0);
  st.head[r] = q;
  st.refactor();
  int32_t floored = 0;
  for (int32_t i = 0; i < p.m; ++i) {
    if (i == r) continue;
    const double f = tov(st.col[i]) / crq;
    std::vector<R> rho(p.m, R(0.0));
    rho[i] = 1.0;
    st.fac.btran(rho.data());
    double exact = 0.0;
    for (const R &v : rho) exact += tov(v) * tov(v);
    if (f == 0.0) continue;
    const double floor = known ? std::max(f * f / a2, 1e-8) : 1e-8;
    EXPECT_NEAR(st.gsw[i], floor, 1e-12 * floor) << "row " << i;
    EXPECT_LE(st.gsw[i], std::max(exact * (1.0 + 1e-9), 1e-8)) << "row " << i;
    if (f * f / a2 > 1e-8) ++floored;
  }
  EXPECT_GT(floored, 0);
}

TEST(DualGradientWeights, UpdatesKeepTheExchangeFloor)
{
  const covering p(20, 30, 4);
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known ? "known weights" : "unit weights of a loaded basis");
    weights_keep_the_exchange_floor<R64>(p, known);
    weights_keep_the_exchange_floor<R128>(p, known);
  }
}

}  // namespace
