// Primal simplex of the engine. While basic columns violate their bounds
// the loop works on the sum of infeasibilities (cost −1 below the lower
// bound, +1 above the upper bound), otherwise on the problem's costs.
// The reduced costs follow the basis changes through the pivot row while
// the costs stay the same, and are computed anew when the phase-1 costs
// change or the factor is fresh. Pricing takes the largest reduced-cost
// violation in phase 1 (Dantzig: the phase-1 duals of a poor basis can be
// large, and Devex weights then favour its worst columns) and the largest
// squared violation over the Devex weight in phase 2. The two-pass ratio
// test with Harris tolerances stops an infeasible basic column where it
// reaches its violated bound and lets a boxed entering column flip to its
// other bound without a basis change.
// A phase-1 optimum with infeasibility left gives the Farkas certificate in
// ray_y; an unbounded phase-2 step gives the ray in ray_x.
#include <algorithm>
#include <cmath>
#include <limits>

#include "simng/simstate.h"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();
}

template <class R>
void simstate<R>::primal_duals(const std::vector<double> &cb, bool phase1)
{
  for (int32_t i = 0; i < m; ++i) y[i] = R(cb[i]);
  fac.btran(y.data());
  for (int32_t j = 0; j < nt; ++j)
    s[j] = where[j] >= 0 ? R(0.0) : R(phase1 ? 0.0 : cost[j]) - lopro_dot(lp, j, y.data());
}

template <class R>
int32_t simstate<R>::primal_price(const std::vector<uint8_t> &banned,
                                  const std::vector<double> &weight) const
{
  int32_t q = -1;
  double best = 0.0;
  for (int32_t j = 0; j < nt; ++j) {
    if (where[j] >= 0 || banned[j]) continue;
    const double v = dual_viol(j);
    if (v > 0.0 && v * v > best * weight[j]) {
      best = v * v / weight[j];
      q = j;
    }
  }
  return q;
}

template <class R>
void simstate<R>::update_devex(std::vector<double> &devex, int32_t q, int32_t p, double arq) const
{
  // w_j = max(w_j, (α_rj/α_rq)² w_q) over the pivot row, w_p = max(w_q/α_rq², 1);
  // weights grown past 1e6 no longer measure the edges: a new framework.
  const double wq = devex[q];
  bool reset = false;
  for (int32_t j : arowlist) {
    if (j == q) continue;
    const double ratio = tov(arow[j]) / arq;
    devex[j] = std::max(devex[j], ratio * ratio * wq);
    reset = reset || devex[j] > 1e6;
  }
  devex[p] = std::max(wq / (arq * arq), 1.0);
  if (reset || devex[p] > 1e6) devex.assign(nt, 1.0);
}

template <class R>
simloop simstate<R>::primal()
{
  // The costs the reduced costs s belong to: per basic position, and
  // whether the nonbasic costs are the problem's (phase 2) or zero
  // (phase 1). When they change, or after a fresh factor, s is computed
  // anew; otherwise each basis change updates it from the pivot row.
  std::vector<double> c1(m, 0.0), cb(m, 0.0);
  bool stale = true, cbphase1 = false;
  // Phase-1 candidates whose column, on a fresh factor, moves no basic
  // column towards a bound: their reduced costs are rounding noise. They
  // sit out until the next basis change or factor.
  std::vector<uint8_t> banned(nt, 0);
  std::vector<int32_t> bannedlist;
  auto unban = [&] {
    for (int32_t j : bannedlist) banned[j] = 0;
    bannedlist.clear();
  };
  // Devex reference weights of phase 2 (a framework starts with phase 2).
  std::vector<double> devex(nt, 1.0);
  bool framework = false;
  int32_t troubles = 0;
  auto fresh_factor = [&] {
    refactor();
    stale = true;
    unban();
  };
  for (;;) {
    if (limit_reached()) return SIMLOOP_LIMIT;
    if (fac.netas() >= set.refactor_freq) fresh_factor();
    bool phase1 = false;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t j = head[i];
      const double v = tov(x[j]);
      c1[i] = v < lo[j] - tpc[j] ? -1.0 : (v > up[j] + tpc[j] ? 1.0 : 0.0);
      phase1 = phase1 || c1[i] != 0.0;
    }
    if (!phase1)
      for (int32_t i = 0; i < m; ++i) c1[i] = cost[head[i]];
    if (!stale && (phase1 != cbphase1 || c1 != cb)) stale = true;
    if (stale) {
      cb = c1;
      cbphase1 = phase1;
      primal_duals(cb, phase1);
      stale = false;
    }
    if (phase1 && framework) {
      devex.assign(nt, 1.0);
      framework = false;
    }
    framework = !phase1;
    int32_t q = primal_price(banned, devex);
    if (q < 0 && fac.netas() > 0) {  // confirm on a fresh factor
      fresh_factor();
      continue;
    }
    if (q < 0) {
      if (phase1) {
        ray_y = y;
        return SIMLOOP_INFEASIBLE;
      }
      return SIMLOOP_OPTIMAL;
    }
    const int32_t dir = tov(s[q]) < 0.0 ? 1 : -1;
    for (int32_t i = 0; i < m; ++i) col[i] = 0.0;
    lopro_addcol(lp, q, R(1.0), col.data());
    fac.ftran(col.data(), true);
    // Pass 1: the Harris bound on the step.
    double hmax = INF;
    for (int32_t i = 0; i < m; ++i) {
      const double a = -dir * tov(col[i]);  // change of x_B(i) per unit step
      if (std::fabs(a) < tpiv) continue;
      const int32_t j = head[i];
      const double v = tov(x[j]);
      double target;
      if (a < 0.0)
        target = v > up[j] + tpc[j] ? up[j] : lo[j];
      else
        target = v < lo[j] - tpc[j] ? lo[j] : up[j];
      if (std::fabs(target) == INF) continue;
      hmax = std::min(hmax, (std::fabs(v - target) + tpc[j]) / std::fabs(a));
    }
    const double range = up[q] - lo[q];
    if (range <= hmax && range < INF) {
      // The entering column moves to its other bound.
      const R step = dir > 0 ? R(range) : R(-range);
      for (int32_t i = 0; i < m; ++i)
        if (col[i] != R(0.0)) x[head[i]] -= step * col[i];
      colsta[q] = colsta[q] == SIM_LL ? SIM_UL : SIM_LL;
      x[q] = nbvalue(q);
      ++iter;
      ++iter_primal;
      continue;
    }
    if (hmax == INF) {
      if (!phase1 && fac.netas() == 0) {
        ray_x.assign(nt, R(0.0));
        ray_x[q] = dir;
        for (int32_t i = 0; i < m; ++i) ray_x[head[i]] = dir > 0 ? -col[i] : col[i];
        return SIMLOOP_UNBOUNDED;
      }
      if (phase1 && fac.netas() == 0) {
        banned[q] = 1;
        bannedlist.push_back(q);
        continue;
      }
      if (++troubles > 50) return SIMLOOP_TROUBLE;
      fresh_factor();
      continue;
    }
    // Pass 2: the largest pivot among the rows that block within the bound.
    int32_t r = -1;
    double bestmag = 0.0, theta = 0.0, rtarget = 0.0;
    for (int32_t i = 0; i < m; ++i) {
      const double a = -dir * tov(col[i]);
      if (std::fabs(a) < tpiv) continue;
      const int32_t j = head[i];
      const double v = tov(x[j]);
      double target;
      if (a < 0.0)
        target = v > up[j] + tpc[j] ? up[j] : lo[j];
      else
        target = v < lo[j] - tpc[j] ? lo[j] : up[j];
      if (std::fabs(target) == INF) continue;
      const double ratio = std::max(0.0, (v - target) / -a);
      if (ratio <= hmax && std::fabs(a) > bestmag) {
        bestmag = std::fabs(a);
        r = i;
        theta = ratio;
        rtarget = target;
      }
    }
    const int32_t p = head[r];
    // The pivot row: the reduced costs follow the change.
    for (int32_t i = 0; i < m; ++i) rho[i] = 0.0;
    rho[r] = 1.0;
    fac.btran(rho.data());
    pivot_row();
    const R arq = col[r];
    if (std::fabs(tov(arow[q]) - tov(arq)) > 1e-8 * (1.0 + std::fabs(tov(arq)))) {
      // The pivot row and the column disagree: the factor has lost accuracy.
      if (++troubles > 50) return SIMLOOP_TROUBLE;
      ++setbacks;
      fresh_factor();
      continue;
    }
    const R mult = s[q] / arq;
    for (int32_t j : arowlist)
      if (j != q) s[j] -= mult * arow[j];
    if (framework) update_devex(devex, q, p, tov(arq));
    for (int32_t i = 0; i < m; ++i) y[i] += mult * rho[i];
    // p leaves with its nonbasic cost (zero in phase 1) for the cost it had
    // as a basic column.
    s[p] = R((cbphase1 ? 0.0 : cost[p]) - cb[r]) - mult;
    s[q] = 0.0;
    cb[r] = cbphase1 ? 0.0 : cost[q];
    const R step = dir > 0 ? R(theta) : R(-theta);
    for (int32_t i = 0; i < m; ++i)
      if (col[i] != R(0.0)) x[head[i]] -= step * col[i];
    x[q] += step;
    x[p] = rtarget;
    head[r] = q;
    where[q] = r;
    where[p] = -1;
    colsta[q] = SIM_BS;
    colsta[p] = lo[p] == up[p] ? SIM_EQ : (rtarget == lo[p] ? SIM_LL : SIM_UL);
    if (!fac.update(r)) fresh_factor();
    unban();
    troubles = 0;
    ++iter;
    ++iter_primal;
  }
}

#define SIM_PSIM_INSTANCE(R)                                                                      \
  template void simstate<R>::primal_duals(const std::vector<double> &, bool);                     \
  template int32_t simstate<R>::primal_price(const std::vector<uint8_t> &,                        \
                                             const std::vector<double> &) const;                  \
  template void simstate<R>::update_devex(std::vector<double> &, int32_t, int32_t, double) const; \
  template simloop simstate<R>::primal();
SIM_PSIM_INSTANCE(R64)
SIM_PSIM_INSTANCE(R128)
