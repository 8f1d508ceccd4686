// Seeded random small linear problems and the check of what a presolve
// pass decided about one: a primal infeasibility certificate or a dual ray
// carried back by postsolve must hold for the problem as handed in, and an
// optimum of the reduced problem must map back to an optimum of it.
#ifndef ZOLMA_TESTS_PRSLV_RANDOM_LP_H
#define ZOLMA_TESTS_PRSLV_RANDOM_LP_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "reduce_check.h"
#include "zolma.h"

// m rows, n columns, small integer data; about half the entries are set.
inline Lp random_lp(uint32_t seed, int32_t m, int32_t n)
{
  uint32_t s = seed * 2654435761u + 12345u;
  auto next = [&](int32_t k) {
    s = s * 1103515245u + 12345u;
    return static_cast<int32_t>((s >> 16) % static_cast<uint32_t>(k));
  };
  Lp lp;
  const int32_t rowkeys[] = {BK_LO, BK_UP, BK_FX, BK_RA};
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = rowkeys[next(4)];
    double l = next(7) - 3.0, u = l + next(4);
    lp.bkc.push_back(bk);
    lp.blc.push_back(prslv_haslower(bk) ? l : -kInf);
    lp.buc.push_back(bk == BK_FX ? l : prslv_hasupper(bk) ? u : kInf);
    lp.cc.push_back(next(5) == 0 ? next(3) - 1.0 : 0.0);
  }
  const int32_t colkeys[] = {BK_LO, BK_UP, BK_RA, BK_FR, BK_RA, BK_LO};
  for (int32_t j = 0; j < n; ++j) {
    int32_t bk = colkeys[next(6)];
    double l = next(5) - 2.0, u = l + 1 + next(3);
    lp.bkx.push_back(bk);
    lp.blx.push_back(prslv_haslower(bk) ? l : -kInf);
    lp.bux.push_back(prslv_hasupper(bk) ? u : kInf);
    lp.cx.push_back(next(7) - 3.0);
    std::vector<std::pair<int32_t, double>> col;
    const double vals[] = {-2.0, -1.0, 1.0, 2.0, 3.0};
    for (int32_t i = 0; i < m; ++i)
      if (next(2)) col.emplace_back(i, vals[next(5)]);
    lp.cols.push_back(col);
  }
  return lp;
}

// How far x (with xc = A x) is from a direction of recession of lp.
inline double ray_violation(const Lp &lp, const Solution &s)
{
  double worst = 0.0;
  auto side = [&](int32_t bk, double v) {
    if (prslv_haslower(bk)) worst = std::max(worst, -v);
    if (prslv_hasupper(bk)) worst = std::max(worst, v);
  };
  std::vector<double> ax(lp.m(), 0.0);
  for (int32_t j = 0; j < lp.n(); ++j) {
    side(lp.bkx[j], s.xx[j]);
    for (const auto &e : lp.cols[j]) ax[e.first] += e.second * s.xx[j];
  }
  for (int32_t i = 0; i < lp.m(); ++i) {
    side(lp.bkc[i], ax[i]);
    worst = std::max(worst, std::fabs(ax[i] - s.xc[i]));
  }
  return worst;
}

// Binds the basic part of the solution record to b's arrays.
inline void bind_basic(prslv_sol &sol, Solution &b)
{
  sol.baswanted = 1;
  sol.basskc = b.skc.data();
  sol.basskx = b.skx.data();
  sol.basxc = b.xc.data();
  sol.basxx = b.xx.data();
  sol.basy = b.y.data();
  sol.basslc = b.slc.data();
  sol.bassuc = b.suc.data();
  sol.basslx = b.slx.data();
  sol.bassux = b.sux.data();
}

// Checks the state a pass left in f against the original lp; answers 1
// when an optimum was recovered.
inline int32_t expect_outcome(PresolveFixture &f, const Lp &lp, const std::string &label)
{
  std::optional<Solution> opt = tinylp::solve(lp);
  if (f.stats().status == ZLM_PRO_STA_PRIM_INFEAS) {
    EXPECT_FALSE(opt.has_value()) << label;
    Solution cert = f.kept();
    EXPECT_EQ(run_postsolve(f, cert, false, ZLM_SOL_STA_PRIM_INFEAS_CER), 0) << label;
    CertCheck c = primal_certificate(lp, cert);
    EXPECT_LE(c.residual, 1e-9) << label;
    EXPECT_GT(c.value, 0.0) << label;
    return 0;
  }
  if (f.stats().status == ZLM_PRO_STA_DUAL_INFEAS) {
    EXPECT_FALSE(opt.has_value()) << label;
    Solution ray = f.kept();
    EXPECT_EQ(run_postsolve(f, ray, false, ZLM_SOL_STA_DUAL_INFEAS_CER), 0) << label;
    EXPECT_LE(ray_violation(lp, ray), 1e-9) << label;
    EXPECT_LT(tinylp::objective(lp, ray.xx) - lp.cfix, -1e-9) << label;
    return 0;
  }
  EXPECT_EQ(f.stats().status, 0) << label;
  if (!opt || f.stats().status) return 0;
  expect_recovers(f, lp, false, label, 1e-8);
  return 1;
}

#endif
