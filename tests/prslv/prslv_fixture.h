// A small presolve problem in a presolve object, its work record built by
// plain recomputation, a kept solution record with arrays of the problem's
// size, and an independent checker of the optimality conditions of a linear
// problem
//
//   min cx'x + cc'(Ax) + cfix,  blc <= Ax <= buc,  blx <= x <= bux
//
// with y the constraint duals: cx - A'y = slx - sux and cc + y = slc - suc,
// bound duals non-negative, zero on bounds the key lacks, and complementary
// to the distance from their bound.
#ifndef ZOLMA_TESTS_PRSLV_PRSLV_FIXTURE_H
#define ZOLMA_TESTS_PRSLV_PRSLV_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "cpub/bufenv.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "cpub/test_env.h"
#include "math/mathenv.h"
#include "prslv/prlog.h"
#include "prslv/prslv.h"

constexpr double kInf = std::numeric_limits<double>::infinity();

// A linear problem by columns.
struct Lp {
  std::vector<int32_t> bkc;
  std::vector<double> blc, buc, cc;
  std::vector<int32_t> bkx;
  std::vector<double> blx, bux, cx;
  std::vector<std::vector<std::pair<int32_t, double>>> cols;  // (row, value) per column
  double cfix = 0.0;
  int32_t m() const { return static_cast<int32_t>(bkc.size()); }
  int32_t n() const { return static_cast<int32_t>(bkx.size()); }
};

// A solution in the full index space.
struct Solution {
  std::vector<int32_t> skc, skx;
  std::vector<double> xc, xx, y, slc, suc, slx, sux;
  Solution(int32_t m, int32_t n)
      : skc(m), skx(n), xc(m), xx(n), y(m), slc(m), suc(m), slx(n), sux(n)
  {
  }
};

// Text printed through the environment's sink, collected per fixture and
// passed on to standard output (where the death tests look for fatal text).
inline std::string &captured()
{
  static std::string text;
  return text;
}
inline void capture_print(void *, const char *text)
{
  captured() += text;
  std::fputs(text, stdout);
}

class PresolveFixture {
 public:
  explicit PresolveFixture(const Lp &lp) : lp_(lp), env_(make_test_env())
  {
    sysenvt *env = env_.get();
    sysenv_setprintfunc(env, 0, nullptr, capture_print);
    captured().clear();
    buffers_ = bufenv_create(env, 64, 0);
    menv_ = mathenv_create(env, buffers_);
    m_ = lp.m();
    n_ = lp.n();
    a_ = spmat_create(env, menv_, std::max(n_, 1), std::max(m_, 1));
    spmat_setnvec(a_, n_);
    spmat_setvlen(a_, m_);
    std::vector<int64_t> ends;
    std::vector<int32_t> idx;
    std::vector<double> val;
    for (const auto &c : lp.cols) {
      for (const auto &e : c) {
        idx.push_back(e.first);
        val.push_back(e.second);
      }
      ends.push_back(static_cast<int64_t>(idx.size()));
    }
    spmat_reservennz(__FILE__, __LINE__, a_, std::max<int64_t>(2 * idx.size(), 1));
    if (n_ > 0) spmat_load(a_, ends.data(), idx.data(), val.data());
    spmat_transpose(a_, nullptr, 0, 0, &acolt_);
    p_ = prslv_create(env, buffers_, buffers_, menv_, m_, n_);
    p_->numcon = m_;
    p_->numvar = n_;
    p_->cc = lp_.cc.data();
    p_->cx = lp_.cx.data();
    p_->cfix = lp_.cfix;
    p_->a = a_;
    p_->bkc = lp_.bkc.data();
    p_->blc = lp_.blc.data();
    p_->buc = lp_.buc.data();
    p_->bkx = lp_.bkx.data();
    p_->blx = lp_.blx.data();
    p_->bux = lp_.bux.data();
    settings_.lindep_new = 0;
    prslv_init_settings(&settings_);
    stats_ = prslv_stats();
    prslv_count_keys(p_, &stats_, 0);
    prslv_count_keys(p_, &stats_, 1);
    build_work();
    bind_solution(&kept_, &sol_);
  }
  ~PresolveFixture()
  {
    prslv_free(&p_);
    spmat_destroy(&acolt_);
    spmat_destroy(&a_);
    mathenv_free(&menv_);
    bufenv_destroy(&buffers_);
  }
  PresolveFixture(const PresolveFixture &) = delete;
  PresolveFixture &operator=(const PresolveFixture &) = delete;

  sysenvt *env() const { return env_.get(); }
  mathenvt *menv() const { return menv_; }
  prslv *p() { return p_; }
  spmatt *acolt() { return acolt_; }
  prslv_settings &settings() { return settings_; }
  prslv_stats &stats() { return stats_; }
  prslv_work &work() { return work_; }
  prslv_sol &sol() { return sol_; }
  Solution &kept() { return kept_; }
  Lp &lp() { return lp_; }

  // Entries of column j and row i as given to the reductions.
  std::vector<int32_t> colrows(int32_t j) const
  {
    return {a_->index + a_->begin[j], a_->index + a_->end[j]};
  }
  std::vector<double> colvals(int32_t j) const
  {
    return {a_->value + a_->begin[j], a_->value + a_->end[j]};
  }
  std::vector<int32_t> rowcols(int32_t i) const
  {
    return {acolt_->index + acolt_->begin[i], acolt_->index + acolt_->end[i]};
  }
  std::vector<double> rowvals(int32_t i) const
  {
    return {acolt_->value + acolt_->begin[i], acolt_->value + acolt_->end[i]};
  }

  // Counts and activity bounds from scratch, as the driver builds them.
  void build_work()
  {
    conz_.assign(m_, 0);
    varnz_.assign(n_, 0);
    conok_.assign(m_, 1);
    varok_.assign(n_, 1);
    varacc_.assign(n_, 0);
    minninf_.assign(m_, 0);
    maxninf_.assign(m_, 0);
    actmin_.assign(m_, 0.0);
    actmax_.assign(m_, 0.0);
    recount(conz_, varnz_);
    for (int32_t i = 0; i < m_; ++i)
      if (lp_.bkc[i] != BK_FR)
        prslv_row_activity(p_, acolt_, i, &minninf_[i], &maxninf_[i], &actmin_[i], &actmax_[i]);
    work_.conz = conz_.data();
    work_.varnz = varnz_.data();
    work_.conok = conok_.data();
    work_.varok = varok_.data();
    work_.varacc = varacc_.data();
    work_.minninf = minninf_.data();
    work_.maxninf = maxninf_.data();
    work_.actmin = actmin_.data();
    work_.actmax = actmax_.data();
    connext_.assign(std::max(m_, 1), 0);
    varnext_.assign(std::max(n_, 1), 0);
    conbits_.assign(m_ / 32 + 1, 0);
    varbits_.assign(n_ / 32 + 1, 0);
    prslv_marks_init(p_, &work_.marks, connext_.data(), conbits_.data(), varnext_.data(),
                     varbits_.data());
  }

  // Active entries per row and column, counted from the matrix and keys.
  void recount(std::vector<int32_t> &conz, std::vector<int32_t> &varnz) const
  {
    conz.assign(m_, 0);
    varnz.assign(n_, 0);
    for (int32_t j = 0; j < n_; ++j)
      for (int64_t q = a_->begin[j]; q < a_->end[j]; ++q) {
        int32_t i = a_->index[q];
        if (lp_.bkc[i] == BK_FR || lp_.bkx[j] == BK_FX) continue;
        conz[i] += 1;
        varnz[j] += 1;
      }
  }

  // The work record and the per-key counts agree with a recomputation.
  void expect_consistent() const
  {
    std::vector<int32_t> conz, varnz;
    recount(conz, varnz);
    for (int32_t i = 0; i < m_; ++i)
      if (lp_.bkc[i] != BK_FR) {
        EXPECT_EQ(work_.conz[i], conz[i]) << "row " << i;
      }
    for (int32_t j = 0; j < n_; ++j)
      if (lp_.bkx[j] != BK_FX) {
        EXPECT_EQ(work_.varnz[j], varnz[j]) << "column " << j;
      }
    for (int32_t i = 0; i < m_; ++i) {
      if (lp_.bkc[i] == BK_FR) continue;
      int32_t nmin = 0, nmax = 0;
      double smin = 0.0, smax = 0.0;
      prslv_row_activity(p_, acolt_, i, &nmin, &nmax, &smin, &smax);
      EXPECT_EQ(work_.minninf[i], nmin) << "row " << i;
      EXPECT_EQ(work_.maxninf[i], nmax) << "row " << i;
      EXPECT_NEAR(work_.actmin[i], smin, 1e-12) << "row " << i;
      EXPECT_NEAR(work_.actmax[i], smax, 1e-12) << "row " << i;
    }
    prslv_stats fresh = prslv_stats();
    prslv_count_keys(p_, &fresh, 1);
    EXPECT_EQ(stats_.free_con_after, fresh.free_con_after);
    EXPECT_EQ(stats_.fixed_con_after, fresh.fixed_con_after);
    EXPECT_EQ(stats_.lower_con_after, fresh.lower_con_after);
    EXPECT_EQ(stats_.upper_con_after, fresh.upper_con_after);
    EXPECT_EQ(stats_.ranged_con_after, fresh.ranged_con_after);
    EXPECT_EQ(stats_.free_var_after, fresh.free_var_after);
    EXPECT_EQ(stats_.fixed_var_after, fresh.fixed_var_after);
    EXPECT_EQ(stats_.lower_var_after, fresh.lower_var_after);
    EXPECT_EQ(stats_.upper_var_after, fresh.upper_var_after);
    EXPECT_EQ(stats_.ranged_var_after, fresh.ranged_var_after);
  }

  // The problem as the object holds it now (keys, bounds, costs, matrix).
  Lp current() const
  {
    Lp now = lp_;
    now.cfix = p_->cfix;
    for (int32_t j = 0; j < n_; ++j) {
      now.cols[j].clear();
      for (int64_t q = a_->begin[j]; q < a_->end[j]; ++q)
        now.cols[j].emplace_back(a_->index[q], a_->value[q]);
    }
    return now;
  }

  // The objective of the current (reduced) problem at x: a fixed column
  // keeps its own cost term, the constraint costs see the active entries.
  double objective(const std::vector<double> &x) const
  {
    double v = p_->cfix;
    for (int32_t j = 0; j < n_; ++j) {
      v += lp_.cx[j] * x[j];
      if (lp_.bkx[j] == BK_FX) continue;
      for (int64_t q = a_->begin[j]; q < a_->end[j]; ++q)
        if (lp_.bkc[a_->index[q]] != BK_FR) v += lp_.cc[a_->index[q]] * a_->value[q] * x[j];
    }
    return v;
  }

  // The solution record over a Solution's arrays, interior part only.
  void bind_solution(Solution *s, prslv_sol *sol)
  {
    *s = Solution(m_, n_);
    *sol = prslv_sol();
    sol->itrwanted = 1;
    sol->skc = s->skc.data();
    sol->skx = s->skx.data();
    sol->xc = s->xc.data();
    sol->xx = s->xx.data();
    sol->y = s->y.data();
    sol->slc = s->slc.data();
    sol->suc = s->suc.data();
    sol->slx = s->slx.data();
    sol->sux = s->sux.data();
  }

 private:
  Lp lp_;
  TestEnv env_;
  bufenv *buffers_ = nullptr;
  mathenvt *menv_ = nullptr;
  int32_t m_ = 0, n_ = 0;
  spmatt *a_ = nullptr;
  spmatt *acolt_ = nullptr;
  prslv *p_ = nullptr;
  prslv_settings settings_{};
  prslv_stats stats_{};
  prslv_work work_{};
  prslv_sol sol_{};
  Solution kept_{0, 0};
  std::vector<int32_t> conz_, varnz_, conok_, varok_, minninf_, maxninf_;
  std::vector<int64_t> varacc_;
  std::vector<double> actmin_, actmax_;
  std::vector<int32_t> connext_, varnext_, conbits_, varbits_;
};

// Largest violation of the optimality conditions of lp at the solution
// (primal feasibility, the two dual equations, signs, complementarity).
inline double kkt_violation(const Lp &lp, const Solution &s)
{
  int32_t m = lp.m(), n = lp.n();
  double worst = 0.0;
  auto bound = [&](int32_t bk, double l, double u, double v, double sl, double su) {
    if (prslv_haslower(bk)) worst = std::max({worst, l - v, std::fabs(sl * (v - l))});
    if (prslv_hasupper(bk)) worst = std::max({worst, v - u, std::fabs(su * (u - v))});
    worst = std::max({worst, -sl, -su});
    if (!prslv_haslower(bk)) worst = std::max(worst, std::fabs(sl));
    if (!prslv_hasupper(bk)) worst = std::max(worst, std::fabs(su));
  };
  std::vector<double> ax(m, 0.0), aty(n, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (const auto &e : lp.cols[j]) {
      ax[e.first] += e.second * s.xx[j];
      aty[j] += e.second * s.y[e.first];
    }
  for (int32_t i = 0; i < m; ++i) {
    worst = std::max(worst, std::fabs(ax[i] - s.xc[i]));
    worst = std::max(worst, std::fabs(lp.cc[i] + s.y[i] - (s.slc[i] - s.suc[i])));
    bound(lp.bkc[i], lp.blc[i], lp.buc[i], s.xc[i], s.slc[i], s.suc[i]);
  }
  for (int32_t j = 0; j < n; ++j) {
    worst = std::max(worst, std::fabs(lp.cx[j] - aty[j] - (s.slx[j] - s.sux[j])));
    bound(lp.bkx[j], lp.blx[j], lp.bux[j], s.xx[j], s.slx[j], s.sux[j]);
  }
  return worst;
}

#endif
