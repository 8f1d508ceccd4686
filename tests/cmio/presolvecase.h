// Small dense problems for the tests of the mixed-integer presolve: the
// problem and its optimizer form, the enumeration of its integer points
// (continuous variables completed by the equations that determine them),
// and a fixture that loads such a problem into a task.
#ifndef ZOLMA_TESTS_CMIO_PRESOLVECASE_H
#define ZOLMA_TESTS_CMIO_PRESOLVECASE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/presolve.h"
#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace presolvecase {

constexpr double inf = std::numeric_limits<double>::infinity();

struct Dense {
  std::vector<double> c, lb, ub;
  std::vector<char> isint;
  std::vector<std::vector<double>> rows;
  std::vector<double> rlo, rup;
  double cfix = 0.0;

  int32_t addvar(double cj, double l, double u, bool integer)
  {
    c.push_back(cj);
    lb.push_back(l);
    ub.push_back(u);
    isint.push_back(integer);
    for (auto &r : rows) r.push_back(0.0);
    return static_cast<int32_t>(c.size()) - 1;
  }
  void addrow(std::vector<double> a, double lo, double up)
  {
    a.resize(c.size(), 0.0);
    rows.push_back(std::move(a));
    rlo.push_back(lo);
    rup.push_back(up);
  }
};

// Presolves p with one reduction type as the only one (besides the removal
// of fixed columns, which always runs).
inline ZLMI_presolve_result reducewithonly(const ZLMI_prob &p, int32_t type)
{
  ZLMI_presolve pre;
  ZLMI_presolve_create(ZLMI_settings{}, &pre);
  for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) ZLMI_presolve_setenabled(&pre, k, k == type);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
  return res;
}

inline ZLMI_prob toprob(const Dense &d)
{
  ZLMI_prob p;
  p.numvar = static_cast<int32_t>(d.c.size());
  p.numcon = static_cast<int32_t>(d.rows.size());
  p.c = d.c;
  p.cfix = d.cfix;
  p.lb = d.lb;
  p.ub = d.ub;
  p.isint = d.isint;
  p.rlo = d.rlo;
  p.rup = d.rup;
  p.rowlinear.assign(p.numcon, 1);
  p.rowbeg.push_back(0);
  for (const auto &r : d.rows) {
    for (int32_t j = 0; j < p.numvar; ++j)
      if (r[j] != 0.0) {
        p.rowind.push_back(j);
        p.rowval.push_back(r[j]);
      }
    p.rowbeg.push_back(static_cast<int64_t>(p.rowind.size()));
  }
  p.colbeg.assign(p.numvar + 1, 0);
  for (int32_t j : p.rowind) ++p.colbeg[j + 1];
  for (int32_t j = 0; j < p.numvar; ++j) p.colbeg[j + 1] += p.colbeg[j];
  std::vector<int64_t> next(p.colbeg.begin(), p.colbeg.end() - 1);
  p.colind.resize(p.rowind.size());
  p.colval.resize(p.rowind.size());
  for (int32_t i = 0; i < p.numcon; ++i)
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      p.colind[next[p.rowind[k]]] = i;
      p.colval[next[p.rowind[k]]++] = p.rowval[k];
    }
  return p;
}

// A continuous variable in no equation whose rows hold no other free
// variable: the rows and bounds leave it an interval for the other values
// of x, and it takes the end its cost prefers (the lower one for no cost,
// a finite one where there is one, 0 in an unbounded one). An empty
// interval leaves it at its lower end, where the point is judged
// infeasible. false when the variable does not have this form.
inline bool inequalityonly(const ZLMI_prob &p, int32_t j, std::vector<double> *x)
{
  auto free = [&](int32_t k) { return !p.isint[k] && p.lb[k] != p.ub[k]; };
  double lo = p.lb[j], up = p.ub[j];
  for (int64_t e = p.colbeg[j]; e < p.colbeg[j + 1]; ++e) {
    const int32_t i = p.colind[e];
    if (p.rlo[i] == p.rup[i]) return false;
    double s = 0.0, aj = 0.0;
    for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) {
      if (p.rowind[k] == j)
        aj += p.rowval[k];
      else if (free(p.rowind[k]))
        return false;
      else
        s += p.rowval[k] * (*x)[p.rowind[k]];
    }
    if (aj == 0.0) continue;
    // rlo - s <= aj x_j <= rup - s.
    double l = (p.rlo[i] - s) / aj, u = (p.rup[i] - s) / aj;
    if (aj < 0) std::swap(l, u);
    lo = std::max(lo, l);
    up = std::min(up, u);
  }
  const double c = p.c[j];
  double v = c < 0 ? up : lo;
  if (!std::isfinite(v)) v = std::isfinite(lo) ? lo : std::isfinite(up) ? up : 0.0;
  if (lo > up) v = std::isfinite(lo) ? lo : 0.0;
  (*x)[j] = v;
  return true;
}

// Completes the continuous variables of a point from equations that
// determine them: each continuous variable of the problems below lies in an
// equation with no other continuous variable. false when one does not.
inline bool complete(const ZLMI_prob &p, std::vector<double> *x)
{
  auto free = [&](int32_t j) { return !p.isint[j] && p.lb[j] != p.ub[j]; };
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (!free(j)) continue;
    // Of the equations where j is alone, the one with j's largest
    // coefficient: a tiny one elsewhere leaves j a wide range.
    double best = 0.0, value = 0.0;
    for (int64_t e = p.colbeg[j]; e < p.colbeg[j + 1]; ++e) {
      const int32_t i = p.colind[e];
      if (p.rlo[i] != p.rup[i]) continue;
      double s = p.rlo[i], aj = 0.0;
      bool alone = true;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
        if (p.rowind[k] == j)
          aj = p.rowval[k];
        else if (free(p.rowind[k]))
          alone = false;
        else
          s -= p.rowval[k] * (*x)[p.rowind[k]];
      if (!alone || std::fabs(aj) <= best) continue;
      best = std::fabs(aj);
      value = s / aj;
    }
    if (best > 0.0)
      (*x)[j] = value;
    else if (!inequalityonly(p, j, x))
      return false;
  }
  return true;
}

struct Enumerated {
  bool determined = true;  // every continuous variable follows from the integers
  bool feasible = false;
  double best = inf;
  std::vector<std::vector<double>> solutions;  // every feasible point
};

// Every point over the integer boxes, continuous variables completed by
// their equations (or at their fixed value), judged with the model's own
// violation measure (at most tol).
inline Enumerated enumerate(const ZLMI_prob &p, double tol = 1e-9)
{
  Enumerated e;
  std::vector<double> x(p.numvar, 0.0);
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (p.lb[j] > p.ub[j]) return e;
    x[j] = p.isint[j] || p.lb[j] == p.ub[j] ? p.lb[j] : 0.0;
  }
  for (;;) {
    std::vector<double> y(x);
    if (!complete(p, &y)) {
      e.determined = false;
      return e;
    }
    if (ZLMI_prob_maxviol(p, y.data()) <= tol) {
      const double z = ZLMI_prob_linobj(p, y.data());
      e.feasible = true;
      e.best = std::min(e.best, z);
      e.solutions.push_back(y);
    }
    int32_t j = 0;
    while (j < p.numvar && (!p.isint[j] || x[j] >= p.ub[j])) {
      if (p.isint[j]) x[j] = p.lb[j];
      ++j;
    }
    if (j == p.numvar) return e;
    x[j] += 1;
  }
}

// Checks that a presolve result keeps the optimum of p, enumerated as orig:
// an infeasible result only for an infeasible p, otherwise the same optimum,
// and each solution of the reduced problem expands into a solution of p
// with the same objective.
inline void expectkeepsoptimum(const ZLMI_prob &p, const ZLMI_presolve_result &res,
                               const Enumerated &orig)
{
  if (res.infeasible) {
    EXPECT_FALSE(orig.feasible);
    return;
  }
  const Enumerated red = enumerate(res.reduced);
  EXPECT_EQ(red.feasible, orig.feasible);
  if (!orig.feasible || !red.feasible) return;
  EXPECT_NEAR(red.best, orig.best, 1e-9);
  for (const std::vector<double> &y : red.solutions) {
    std::vector<double> x(y);
    ZLMI_presolve_expand(res.stack, x.data());
    EXPECT_LE(ZLMI_prob_maxviol(p, x.data()), 1e-9);
    EXPECT_NEAR(ZLMI_prob_linobj(p, x.data()), ZLMI_prob_linobj(res.reduced, y.data()), 1e-9);
  }
}

class TaskFixture : public EnvTaskTest {
protected:
  void load(const Dense &d, int32_t sense)
  {
    const auto n = static_cast<int32_t>(d.c.size()), m = static_cast<int32_t>(d.rows.size());
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    ASSERT_EQ(ZLM_appendcons(task, m), 0);
    ASSERT_EQ(ZLM_putobjsense(task, sense), 0);
    ASSERT_EQ(ZLM_putcfix(task, d.cfix), 0);
    auto key = [](double lo, double up) {
      if (std::isfinite(lo) && std::isfinite(up)) return lo == up ? ZLM_BK_FX : ZLM_BK_RA;
      return std::isfinite(lo) ? ZLM_BK_LO : std::isfinite(up) ? ZLM_BK_UP : ZLM_BK_FR;
    };
    for (int32_t j = 0; j < n; ++j) {
      ASSERT_EQ(ZLM_putcj(task, j, d.c[j]), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, key(d.lb[j], d.ub[j]), d.lb[j], d.ub[j]), 0);
      if (d.isint[j]) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
    }
    for (int32_t i = 0; i < m; ++i) {
      std::vector<int32_t> sub;
      std::vector<double> val;
      for (int32_t j = 0; j < n; ++j)
        if (d.rows[i][j] != 0.0) {
          sub.push_back(j);
          val.push_back(d.rows[i][j]);
        }
      ASSERT_EQ(ZLM_putarow(task, i, static_cast<int32_t>(sub.size()), sub.data(), val.data()), 0);
      ASSERT_EQ(ZLM_putconbound(task, i, key(d.rlo[i], d.rup[i]), d.rlo[i], d.rup[i]), 0);
    }
  }
  // Solves d in the given sense with presolve on and off: infeasible when
  // feasible is false, else integer optimal with the optimum best and the
  // solution judged by the checker on the task's own rows.
  void solvedlike(const Dense &d, int32_t sense, bool feasible, double best)
  {
    for (int32_t use : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(use);
      solvedwith(d, sense, {{ZLM_IPAR_PRESOLVE_USE, use}}, feasible, best);
    }
  }
  // Solves d in the given sense with the integer parameters given, judged
  // as above.
  void solvedwith(const Dense &d, int32_t sense,
                  const std::vector<std::pair<int32_t, int32_t>> &params, bool feasible,
                  double best)
  {
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(d, sense);
    for (auto [k, v] : params) ASSERT_EQ(ZLM_putintparam(task, k, v), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    const zolmatest::Problem prob = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
    if (!feasible) {
      EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
      return;
    }
    ASSERT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6);
    EXPECT_LE(c.intviol, 1e-9);
    EXPECT_NEAR(c.pobj, best, 1e-6 * (1 + std::fabs(best)));
  }
  // Solves d (minimized) with presolve on and off and judges each answer
  // by enumeration: integer optimal only with rows met to violtol, no
  // better than the optimum over the points that meet the rows within the
  // tolerance (loose) and no worse than the one over the points that meet
  // them exactly (exact); any other answer only when exact has no point.
  // With loosefeasible an integer optimum requires a loose point.
  void judgedbyenumeration(const Dense &d, const Enumerated &exact, const Enumerated &loose,
                           double violtol, bool loosefeasible)
  {
    for (int32_t use : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(use);
      ZLM_deletetask(&task);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, use), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
      const zolmatest::Problem prob = zolmatest::gather(task);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
      if (sol.solsta != ZLM_SOL_STA_INTEGER_OPTIMAL) {
        EXPECT_FALSE(exact.feasible);
        continue;
      }
      const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
      EXPECT_LE(c.pviol, violtol);
      if (loosefeasible) ASSERT_TRUE(loose.feasible);
      if (loose.feasible) EXPECT_GE(c.pobj, loose.best - 1e-6 * (1 + std::fabs(loose.best)));
      if (exact.feasible) EXPECT_LE(c.pobj, exact.best + 1e-6 * (1 + std::fabs(exact.best)));
    }
  }
};

}  // namespace presolvecase

#endif
