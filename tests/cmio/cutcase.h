// The cut tests' helpers: a small mixed-integer model, its loading into a
// task, the exact largest value of a linear form over its feasible set
// (integer variables enumerated, at most two bounded continuous ones over
// the vertices of their polygon), and the check of every candidate cut of
// a list of separators against that maximum.
#ifndef ZOLMA_TESTS_CMIO_CUTCASE_H
#define ZOLMA_TESTS_CMIO_CUTCASE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/separator.h"
#include "cmio/mioload.h"
#include "zolma.h"

namespace cutcase {

inline constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::boundkey;
using mioload::load;
using mioload::Model;

// A 0/1 knapsack with a cardinality row.
inline Model knapsackwithcardinality()
{
  Model m;
  for (double c : {-5.0, -4.0, -3.0, -7.0, -2.0, -6.0}) m.addvar(c, 0, 1, true);
  m.addrow({5, 4, 3, 7, 2, 6}, -inf, 13);
  m.addrow({1, 1, 1, 1, 1, 1}, -inf, 4);
  return m;
}

// Fixed charges over continuous y1, y2 and binaries z1, z2, z3:
// y1 <= 6 z1, y2 <= 5 z2 + 2 z3 and y1 + y2 >= 7. Callers add a budget
// over the z.
inline Model fixedchargerows()
{
  Model m;
  m.addvar(1.0, 0, 6, false);
  m.addvar(1.5, 0, 5, false);
  m.addvar(8.0, 0, 1, true);
  m.addvar(5.0, 0, 1, true);
  m.addvar(3.0, 0, 1, true);
  m.addrow({1, 0, -6}, -inf, 0);
  m.addrow({0, 1, 0, -5, -2}, -inf, 0);
  m.addrow({1, 1}, 7, inf);
  return m;
}

// The fixed charges above with the budget z1 + z2 + z3 <= 2. Probing fixes
// z1 at 1 (without it the demand is out of reach) and finds implications
// such as z2 = 0 implying y2 <= 2 and y1 >= 5.
inline Model fixedcharge()
{
  Model m = fixedchargerows();
  m.addrow({0, 0, 1, 1, 1}, -inf, 2);
  return m;
}

// The task's integer solution is proved optimal at the reference value
// (relative 1e-6, absolute 1e-4).
inline void expect_integer_optimum(ZLMtask_t task, double reference)
{
  int32_t solsta = 0;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &obj), 0);
  EXPECT_NEAR(obj, reference, 1e-6 * std::fabs(reference) + 1e-4);
}

// The largest value of a.x over the feasible points: integer variables
// enumerated, the (at most two) continuous ones over the vertices of their
// polygon. -inf when the problem is infeasible.
inline double maxactivity(const Model &m, const std::vector<double> &a)
{
  const int32_t n = m.numvar();
  std::vector<int32_t> ints, conts;
  for (int32_t j = 0; j < n; ++j) (m.integer[j] ? ints : conts).push_back(j);
  std::vector<double> x(m.lb);
  double best = -inf;
  // Constraints on the continuous part: g . y <= h.
  struct half {
    double g[2], h;
  };
  std::function<void(size_t)> rec = [&](size_t k) {
    if (k < ints.size()) {
      const int32_t j = ints[k];
      for (double v = m.lb[j]; v <= m.ub[j]; v += 1.0) {
        x[j] = v;
        rec(k + 1);
      }
      return;
    }
    std::vector<half> hs;
    for (size_t i = 0; i < m.rows.size(); ++i) {
      double rest = 0.0, g[2] = {0, 0};
      for (int32_t j = 0; j < n; ++j) {
        if (m.integer[j])
          rest += m.rows[i][j] * x[j];
        else
          g[conts[0] == j ? 0 : 1] = m.rows[i][j];
      }
      if (std::isfinite(m.rup[i])) hs.push_back({{g[0], g[1]}, m.rup[i] - rest});
      if (std::isfinite(m.rlo[i])) hs.push_back({{-g[0], -g[1]}, rest - m.rlo[i]});
    }
    for (size_t q = 0; q < conts.size(); ++q) {
      const int32_t j = conts[q];
      half up{{0, 0}, m.ub[j]}, lo{{0, 0}, -m.lb[j]};
      up.g[q] = 1;
      lo.g[q] = -1;
      hs.push_back(up);
      hs.push_back(lo);
    }
    auto feasible = [&](const double *y) {
      for (const half &h : hs)
        if (h.g[0] * y[0] + h.g[1] * y[1] > h.h + 1e-9 * std::max(1.0, std::fabs(h.h)))
          return false;
      return true;
    };
    auto consider = [&](const double *y) {
      if (!feasible(y)) return;
      double v = 0.0;
      for (int32_t j = 0; j < n; ++j) v += a[j] * (m.integer[j] ? x[j] : 0.0);
      for (size_t q = 0; q < conts.size(); ++q) v += a[conts[q]] * y[q];
      best = std::max(best, v);
    };
    if (conts.empty()) {
      const double y[2] = {0, 0};
      consider(y);
    } else if (conts.size() == 1) {
      for (const half &h : hs)
        if (h.g[0] != 0.0) {
          const double y[2] = {h.h / h.g[0], 0};
          consider(y);
        }
    } else {
      for (size_t p = 0; p < hs.size(); ++p)
        for (size_t q = p + 1; q < hs.size(); ++q) {
          const double det = hs[p].g[0] * hs[q].g[1] - hs[p].g[1] * hs[q].g[0];
          if (std::fabs(det) < 1e-12) continue;
          const double y[2] = {(hs[p].h * hs[q].g[1] - hs[p].g[1] * hs[q].h) / det,
                               (hs[p].g[0] * hs[q].h - hs[p].h * hs[q].g[0]) / det};
          consider(y);
        }
    }
  };
  rec(0);
  return best;
}

struct Checked {
  int64_t cuts[ZLMI_SEP_NUMFAMILIES] = {};
  int32_t maxrank = 0;  // of the Gomory cuts
};

// Checks every candidate of the separators against the feasible set and
// counts them in ch (when given).
inline void checkcandidates(const Model &m, const std::vector<ZLMI_separator *> &seps, Checked *ch)
{
  for (ZLMI_separator *sep : seps)
    for (const ZLMI_cut *cut : sep->candidates.cuts) {
      std::vector<double> a(m.numvar(), 0.0);
      for (size_t k = 0; k < cut->ind.size(); ++k) a[cut->ind[k]] += cut->val[k];
      const double top = maxactivity(m, a);
      EXPECT_LE(top, cut->up + 1e-6 * std::max(1.0, std::fabs(cut->up)))
          << sep->name << " cuts off a feasible point";
      if (!ch) continue;
      ++ch->cuts[sep->family];
      if (sep->family == ZLMI_SEP_GMI) ch->maxrank = std::max(ch->maxrank, cut->rank);
    }
}

// What a separator reads at the point x with activities act: the problem
// with its global bounds, no incumbent.
inline ZLMI_sepdata pointdata(const ZLMI_prob &prob, const ZLMI_settings &s,
                              const std::vector<double> &lb, const std::vector<double> &ub,
                              const double *x, const double *act)
{
  ZLMI_sepdata d;
  d.prob = &prob;
  d.s = &s;
  d.lb = lb.data();
  d.ub = ub.data();
  d.x = x;
  d.act = act;
  d.cutoff = inf;
  return d;
}

}  // namespace cutcase

#endif
