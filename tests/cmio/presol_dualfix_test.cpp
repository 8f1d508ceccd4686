// Dual fixing of rows in the mixed-integer presolve: an inequality that a
// continuous variable, pushed towards one side by its cost and blocked in
// that direction by this row alone, can always be made tight becomes an
// equation. Each case on its own; random problems with one continuous
// variable whose optimum (enumerated over the integers, the continuous
// variable at its best end) is kept and whose reduced solutions hold on
// the original; and searches with the reduction on, their solutions judged
// by the shared checker on the task's data.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

using namespace presolvecase;

struct mixedbest {
  bool known = true;  // at most one continuous variable is free
  bool feasible = false;
  double best = inf;
  std::vector<double> x;
};

// The optimum over the integer points of the box, the one free continuous
// variable (if any) at the end of its interval that its cost prefers (not
// known when that end is infinite).
mixedbest enumeratemixed(const ZLMI_prob &p)
{
  mixedbest out;
  int32_t y = -1;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (p.isint[j] || p.lb[j] == p.ub[j]) continue;
    if (y >= 0) {
      out.known = false;
      return out;
    }
    y = j;
  }
  std::vector<double> x(p.numvar);
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (p.lb[j] > p.ub[j]) return out;
    x[j] = p.isint[j] ? p.lb[j] : p.lb[j];
  }
  for (;;) {
    // The interval of y that the rows leave at this integer point.
    double lo = y >= 0 ? p.lb[y] : 0, up = y >= 0 ? p.ub[y] : 0;
    bool ok = true;
    for (int32_t i = 0; i < p.numcon && ok; ++i) {
      double rest = 0, a = 0;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k)
        if (p.rowind[k] == y)
          a = p.rowval[k];
        else
          rest += p.rowval[k] * x[p.rowind[k]];
      const double l = p.rlo[i] - rest, u = p.rup[i] - rest;
      if (a == 0) {
        ok = l <= 1e-9 && u >= -1e-9;
      } else {
        lo = std::max(lo, a > 0 ? l / a : u / a);
        up = std::min(up, a > 0 ? u / a : l / a);
      }
    }
    if (ok && lo <= up + 1e-9) {
      if (y >= 0) {
        const double v = p.c[y] > 0 ? lo : p.c[y] < 0 ? up : std::isfinite(lo) ? lo : up;
        if (std::isinf(v)) {
          out.known = false;  // unbounded, or a free y of no cost
          return out;
        }
        x[y] = v;
      }
      const double z = ZLMI_prob_linobj(p, x.data());
      if (z < out.best - 1e-12) {
        out.best = z;
        out.x = x;
      }
      out.feasible = true;
    }
    int32_t j = 0;
    while (j < p.numvar && (!p.isint[j] || x[j] >= p.ub[j])) {
      if (p.isint[j]) x[j] = p.lb[j];
      ++j;
    }
    if (j == p.numvar) return out;
    x[j] += 1;
  }
}

ZLMI_settings dualfixon()
{
  ZLMI_settings s;
  s.presolvedualfix = true;
  return s;
}

TEST(MioPresolveDualFixing, EachCaseOnItsOwn)
{
  struct fixcase {
    const char *what;
    double cy, a;     // y's cost and coefficient in 2 x1 + x2 + a y <= 6 (a not
                      // +-1, so that y does not become an implied integer)
    double ylo, yup;  // y's box
    bool secondlock;  // y also in a row that blocks it in the same direction
    bool fixed;
  };
  const std::vector<fixcase> cases = {
      {"pushed up to the side", -1, 1.5, -4, 10, false, true},
      {"indifferent cost", 0, 1.5, -4, 10, false, true},
      {"cost against the side", 1, 1.5, -4, 10, false, false},
      {"a second lock", -1, 1.5, -4, 10, true, false},
      {"box too short to reach the side", -1, 1.5, -4, 2, false, false},
      {"box too short to absorb the rest", -1, 1.5, 0, 10, false, false},
      {"negative coefficient, pushed down", 1, -1.5, -10, 4, false, true},
  };
  for (const fixcase &c : cases) {
    SCOPED_TRACE(c.what);
    Dense d;
    d.addvar(-1, 0, 3, true);
    d.addvar(-1, 0, 3, true);
    d.addvar(c.cy, c.ylo, c.yup, false);
    d.addrow({2, 1, c.a}, -inf, 6);
    d.addrow({1, -1, 0}, -1, 1);
    if (c.secondlock) d.addrow({0, 1, c.a}, -inf, 5);
    const ZLMI_prob p = toprob(d);
    ZLMI_presolve_result off, on;
    ZLMI_presolve_reduce(p, ZLMI_settings{}, &off);
    ZLMI_presolve_reduce(p, dualfixon(), &on);
    EXPECT_EQ(off.stats[ZLMI_PRESOLVETYPE_CON_DUAL_FIXING], 0);
    EXPECT_EQ(on.stats[ZLMI_PRESOLVETYPE_CON_DUAL_FIXING] > 0, c.fixed);
    ASSERT_FALSE(on.infeasible);
    const mixedbest orig = enumeratemixed(p), red = enumeratemixed(on.reduced);
    ASSERT_TRUE(orig.known && red.known);
    EXPECT_NEAR(red.best, orig.best, 1e-9);
  }
}

// A small random problem: integer variables, one bounded continuous
// variable y, random inequalities over them (y in most).
Dense randomproblem(std::mt19937 &rng)
{
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  Dense d;
  const int n = pick(1, 4);
  for (int j = 0; j < n; ++j) {
    // The draws in a fixed order (the arguments of a call are evaluated in
    // an order each compiler chooses), so that every build meets the same
    // problems.
    const double l = pick(-2, 1);
    const double u = l + pick(0, 3);
    const double cj = pick(-3, 3);
    d.addvar(cj, l, u, true);
  }
  const double yl = pick(-12, 0);
  const double yu = yl + pick(4, 20);
  const double cy = pick(-2, 2);
  d.addvar(cy, yl, yu, false);
  const int m = pick(1, 3);
  for (int i = 0; i < m; ++i) {
    std::vector<double> a(n + 1, 0.0);
    for (int j = 0; j < n; ++j)
      if (rng() % 2) a[j] = pick(-3, 3);
    if (rng() % 4 != 0) a[n] = pick(-2, 1) + 0.5;
    const double side = pick(-4, 6);
    if (rng() % 2)
      d.addrow(a, -inf, side);
    else
      d.addrow(a, side, inf);
  }
  return d;
}

TEST(MioPresolveDualFixing, RandomProblemsKeepTheOptimum)
{
  std::mt19937 rng(41);
  int64_t fixed = 0;
  int32_t compared = 0;
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    const Dense d = randomproblem(rng);
    const ZLMI_prob p = toprob(d);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(p, dualfixon(), &res);
    fixed += res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_FIXING];
    const mixedbest orig = enumeratemixed(p);
    ASSERT_TRUE(orig.known);
    if (res.infeasible) {
      EXPECT_FALSE(orig.feasible);
      continue;
    }
    const mixedbest red = enumeratemixed(res.reduced);
    if (!red.known) continue;
    ++compared;
    ASSERT_EQ(red.feasible, orig.feasible);
    if (!orig.feasible) continue;
    EXPECT_NEAR(red.best, orig.best, 1e-9);
    std::vector<double> x(red.x);
    ZLMI_presolve_expand(res.stack, x.data());
    EXPECT_LE(ZLMI_prob_maxviol(p, x.data()), 1e-9);
    EXPECT_NEAR(ZLMI_prob_linobj(p, x.data()), red.best, 1e-9);
  }
  EXPECT_GT(fixed, 100);
  EXPECT_GT(compared, 1200);
}

using MioPresolveDualFixingTask = TaskFixture;

// The search on problems whose presolve fixes rows by duality: the
// incumbent, taken back to the task's variables, is judged by the checker
// on the task's own data and has the enumerated optimum.
TEST_F(MioPresolveDualFixingTask, SearchesAreJudgedOnTheOriginal)
{
  std::mt19937 rng(43);
  int32_t searched = 0;
  for (int t = 0; t < 20000 && searched < 40; ++t) {
    SCOPED_TRACE(t);
    const Dense d = randomproblem(rng);
    // Only problems whose presolve fixes a row.
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(toprob(d), dualfixon(), &res);
    if (res.stats[ZLMI_PRESOLVETYPE_CON_DUAL_FIXING] == 0) continue;
    ++searched;
    const mixedbest e = enumeratemixed(toprob(d));
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    const zolmatest::Problem prob = zolmatest::gather(task);
    ZLMI_prob mp;
    ASSERT_EQ(miomain_buildfromtask(task, &mp), 0);
    ZLMI_settings s = ZLMI_settings_fromtask(task, 1, mp.sign);
    s.presolvedualfix = true;
    auto o = std::make_unique<ZLMI_zlmi>(task, s, std::move(mp));
    const int32_t r = zlmi_solve(o.get());
    if (!e.feasible) {
      EXPECT_FALSE(o->hasinc);
      continue;
    }
    EXPECT_NE(r, ZLMI_RES_TRM_MIO_INFEAS);
    ASSERT_TRUE(o->hasinc);
    std::vector<double> x = o->incx;
    ZLMI_presolve_expand(o->presolved.stack, x.data());
    // An integer solution as the interface gives it: no duals.
    zolmatest::Solution sol;
    sol.xx = x;
    sol.xc.assign(d.rows.size(), 0.0);
    sol.y = sol.slc = sol.suc = sol.xc;
    sol.slx = sol.sux = sol.snx = std::vector<double>(x.size(), 0.0);
    for (size_t i = 0; i < d.rows.size(); ++i)
      for (size_t j = 0; j < x.size(); ++j) sol.xc[i] += d.rows[i][j] * x[j];
    const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6);
    EXPECT_LE(c.intviol, 1e-9);
    EXPECT_NEAR(c.pobj, e.best, 1e-6 * (1 + std::fabs(e.best)));
  }
  EXPECT_EQ(searched, 40);
}

}  // namespace
