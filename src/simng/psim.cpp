// Primal simplex of the engine. While basic columns violate their bounds
// the loop works on the sum of infeasibilities (cost −1 below the lower
// bound, +1 above the upper bound), otherwise on the problem's costs.
// Pricing takes the largest reduced-cost violation (Dantzig); the two-pass
// ratio test with Harris tolerances stops an infeasible basic column where
// it reaches its violated bound and lets a boxed entering column flip to its
// other bound without a basis change. A phase-1 optimum with infeasibility
// left gives the Farkas certificate in ray_y; an unbounded phase-2 step
// gives the ray in ray_x.
#include <algorithm>
#include <cmath>
#include <limits>

#include "simng/simstate.h"

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();
}

template <class R>
simloop simstate<R>::primal()
{
  std::vector<double> c1(m, 0.0);
  int32_t troubles = 0;
  for (;;) {
    if (limit_reached()) return SIMLOOP_LIMIT;
    if (fac.netas() >= set.refactor_freq) refactor();
    bool phase1 = false;
    for (int32_t i = 0; i < m; ++i) {
      const int32_t j = head[i];
      const double v = tov(x[j]);
      c1[i] = v < lo[j] - tpc[j] ? -1.0 : (v > up[j] + tpc[j] ? 1.0 : 0.0);
      phase1 = phase1 || c1[i] != 0.0;
    }
    for (int32_t i = 0; i < m; ++i) y[i] = phase1 ? R(c1[i]) : R(cost[head[i]]);
    fac.btran(y.data());
    int32_t q = -1;
    double best = 0.0;
    for (int32_t j = 0; j < nt; ++j) {
      if (where[j] >= 0) {
        s[j] = 0.0;
        continue;
      }
      s[j] = R(phase1 ? 0.0 : cost[j]) - lopro_dot(lp, j, y.data());
      const double v = dual_viol(j);
      if (v > best) {
        best = v;
        q = j;
      }
    }
    if (q < 0) {
      if (fac.netas() > 0) {  // confirm on a fresh factor
        refactor();
        continue;
      }
      if (phase1) {
        ray_y = y;
        return SIMLOOP_INFEASIBLE;
      }
      return SIMLOOP_OPTIMAL;
    }
    const int32_t dir = tov(s[q]) < 0.0 ? 1 : -1;
    for (int32_t i = 0; i < m; ++i) col[i] = 0.0;
    lopro_addcol(lp, q, R(1.0), col.data());
    fac.ftran(col.data());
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
      if (++troubles > 50) return SIMLOOP_TROUBLE;
      refactor();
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
    s[p] = 0.0;
    fac.update(r, col.data());
    ++iter;
    ++iter_primal;
  }
}

template simloop simstate<R64>::primal();
template simloop simstate<R128>::primal();
