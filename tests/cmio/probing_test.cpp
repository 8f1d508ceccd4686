// Probing in score order: its deductions (fixings, bounds that hold on both
// sides, substitutions of variables fixed on both sides) on named cases,
// the candidate order and the stop after a fruitless streak, and seeded
// random problems whose integer points are enumerated: no point may be cut
// off, and every substitution must hold at every point. Small models with
// substitutions go through the public interface, judged by the checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presol_prober.h"
#include "cmio/mioload.h"
#include "cmio/probecase.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;
using probecase::points;
using probecase::probe;
using probecase::Probed;
using probecase::settings;

TEST(MioProbing, EachDeductionFiresOnItsCase)
{
  // y + z - 3x = 2, y, z integer in [0, 10], z <= 0 by a row: y = 2 when
  // x = 0 and 5 when x = 1, so y = 2 + 3x.
  ZLMI_prob p =
      makeprob({{-3, 1, 1}, {0, 0, 1}}, {2, -inf}, {2, 0}, {0, 0, 0}, {1, 10, 10}, {1, 1, 1});
  Probed r = probe(p);
  ASSERT_TRUE(r.feasible);
  ASSERT_EQ(r.res.subst.size(), 1u);
  EXPECT_EQ(r.res.subst[0].y, 1);
  EXPECT_EQ(r.res.subst[0].x, 0);
  EXPECT_EQ(r.res.subst[0].c, 2.0);
  EXPECT_EQ(r.res.subst[0].f, 3.0);
  // With 5y <= 100 on top, a coefficient guard of 0.5 refuses the factor 3
  // on a column whose coefficients reach 5; the guard 0.01 allows it.
  p = makeprob({{-3, 1, 1}, {0, 0, 1}, {0, 5, 0}}, {2, -inf, -inf}, {2, 0, 100}, {0, 0, 0},
               {1, 10, 10}, {1, 1, 1});
  r = probe(p, 1000000, 0.5);
  ASSERT_TRUE(r.feasible);
  EXPECT_TRUE(r.res.subst.empty());
  EXPECT_EQ(probe(p, 1000000, 0.01).res.subst.size(), 1u);
  // The same with y continuous: propagation pins y only to within its
  // loosened bounds, y = 2 + 3x up to that sliver.
  p = makeprob({{-3, 1, 1}, {0, 0, 1}}, {2, -inf}, {2, 0}, {0, 0, 0}, {1, 10, 10}, {1, 0, 1});
  r = probe(p);
  ASSERT_TRUE(r.feasible);
  ASSERT_EQ(r.res.subst.size(), 1u);
  EXPECT_EQ(r.res.subst[0].y, 1);
  EXPECT_EQ(r.res.subst[0].x, 0);
  EXPECT_NEAR(r.res.subst[0].c, 2.0, 1e-8);
  EXPECT_NEAR(r.res.subst[0].f, 3.0, 1e-8);

  // y >= 3 - 3x and y >= x, y integer in [0, 10]: y >= 3 at x = 0 and
  // y >= 1 at x = 1, so y >= 1 globally, which propagation alone misses.
  p = makeprob({{3, 1}, {-1, 1}}, {3, 0}, {inf, inf}, {0, 0}, {1, 10}, {1, 1});
  r = probe(p);
  ASSERT_TRUE(r.feasible);
  EXPECT_EQ(r.lb[1], 1.0);
  EXPECT_EQ(r.res.tightened, 1);
  EXPECT_EQ(r.res.fixed, 0);
  // The same with y continuous: its bound moves by the hull as well.
  p.isint[1] = 0;
  r = probe(p);
  ASSERT_TRUE(r.feasible);
  EXPECT_NEAR(r.lb[1], 1.0, 1e-6);
  EXPECT_LE(r.lb[1], 1.0);
  EXPECT_EQ(r.res.tightened, 1);

  // x + y <= 1 and x - y <= 0: x = 1 fails, so x = 0.
  p = makeprob({{1, 1}, {1, -1}}, {-inf, -inf}, {1, 0}, {0, 0}, {1, 2}, {1, 1});
  r = probe(p);
  ASSERT_TRUE(r.feasible);
  EXPECT_EQ(r.ub[0], 0.0);
  EXPECT_GE(r.res.fixed, 1);
  // Both values fail: infeasible.
  p = makeprob({{1, 1}, {1, -1}}, {1, 0}, {1, 0}, {0, 0}, {1, 1}, {1, 1});
  EXPECT_FALSE(probe(p).feasible);
}

// n fruitless binaries x_i with x_i + v_i <= 3 and x_i - v_i <= 1 (v_i in
// [0, 2]: neither value of x_i implies anything), then one binary x with
// x + y <= 1 and x - y <= 0 that probing
// fixes at 0 (y continuous); every binary has two up-locks, so all score alike and the
// order is by position.
ZLMI_prob streak(int32_t n)
{
  const int32_t nv = 2 * n + 2;
  std::vector<std::vector<double>> rows;
  std::vector<double> rlo, rup, lb(nv, 0.0), ub(nv, 2.0);
  std::vector<char> isint(nv, 1);
  isint[static_cast<size_t>(nv - 1)] = 0;  // y is continuous, no candidate
  auto row = [&](int32_t a, double ca, int32_t b, double cb, double up) {
    std::vector<double> r(nv, 0.0);
    r[a] = ca;
    r[b] = cb;
    rows.push_back(r);
    rlo.push_back(-inf);
    rup.push_back(up);
  };
  for (int32_t i = 0; i < n; ++i) {
    ub[2 * i] = 1.0;
    row(2 * i, 1, 2 * i + 1, 1, 3);
    row(2 * i, 1, 2 * i + 1, -1, 1);
  }
  ub[2 * n] = 1.0;
  row(2 * n, 1, 2 * n + 1, 1, 1);
  row(2 * n, 1, 2 * n + 1, -1, 0);
  return makeprob(rows, rlo, rup, lb, ub, isint);
}

TEST(MioProbing, FruitlessStreakAndOrderBoundTheRun)
{
  // 500 fruitless probes in a row leave the last binary its turn, 501 not.
  Probed r = probe(streak(500));
  ASSERT_TRUE(r.feasible);
  EXPECT_EQ(r.ub[1000], 0.0);
  EXPECT_EQ(r.res.probes, 501);
  r = probe(streak(501));
  ASSERT_TRUE(r.feasible);
  EXPECT_EQ(r.ub[1002], 1.0);
  EXPECT_EQ(r.res.probes, 501);

  // A budget of one probe goes to the binary with the most locks, here
  // the last one after a third row locks it.
  ZLMI_prob p = streak(3);
  std::vector<std::vector<double>> rows;
  for (int32_t i = 0; i < p.numcon; ++i) {
    std::vector<double> row(p.numvar, 0.0);
    for (int64_t e = p.rowbeg[i]; e < p.rowbeg[i + 1]; ++e) row[p.rowind[e]] = p.rowval[e];
    rows.push_back(row);
  }
  rows.push_back(std::vector<double>(p.numvar, 0.0));
  rows.back()[6] = 1.0;
  rows.back()[5] = 1.0;
  p.rlo.push_back(-inf);
  p.rup.push_back(3.0);
  p = makeprob(rows, p.rlo, p.rup, p.lb, p.ub, p.isint);
  r = probe(p, 1);
  ASSERT_TRUE(r.feasible);
  EXPECT_EQ(r.res.probes, 1);
  EXPECT_EQ(r.ub[6], 0.0);
}

TEST(MioProbing, FruitfulRunsGetMoreWork)
{
  // Ten independent pairs x_i + y_i <= 1, x_i - y_i <= 0 (y_i continuous),
  // each probe fixing its x_i at 0, with the work of three probes: plain
  // probing stops after three, the run that keeps fixing finishes all ten.
  const int32_t k = 10, n = 2 * k;
  std::vector<std::vector<double>> rows;
  std::vector<double> rlo, rup, lb(n, 0.0), ub(n, 1.0);
  std::vector<char> isint(n, 0);
  for (int32_t i = 0; i < k; ++i) {
    isint[2 * i] = 1;
    for (const double b : {1.0, -1.0}) {
      std::vector<double> row(n, 0.0);
      row[2 * i] = 1.0;
      row[2 * i + 1] = b;
      rows.push_back(row);
      rlo.push_back(-inf);
      rup.push_back(b > 0 ? 1.0 : 0.0);
    }
  }
  const ZLMI_prob p = makeprob(rows, rlo, rup, lb, ub, isint);
  const int64_t budget = 3 * (n + 2 * 8);
  std::vector<double> l(p.lb), u(p.ub);
  ASSERT_TRUE(ZLMI_prob_probe(p, settings, l.data(), u.data(), budget, nullptr));
  int32_t plain = 0;
  for (int32_t i = 0; i < k; ++i) plain += u[2 * i] == 0.0;
  EXPECT_EQ(plain, 3);
  const Probed r = probe(p, budget);
  ASSERT_TRUE(r.feasible);
  for (int32_t i = 0; i < k; ++i) EXPECT_EQ(r.ub[2 * i], 0.0);
  EXPECT_EQ(r.res.fixed, k);
}

// k binaries x_i with a continuous partner y_i in x_i + y_i <= 1: every
// probe is fruitless and costs the same work, k + 2 + 8 (ZLMI_prob_probeplanned).
ZLMI_prob fruitlesspairs(int32_t k)
{
  const int32_t n = 2 * k;
  std::vector<std::vector<double>> rows;
  std::vector<double> rlo, rup, lb(n, 0.0), ub(n, 1.0);
  std::vector<char> isint(n, 0);
  for (int32_t i = 0; i < k; ++i) {
    isint[i] = 1;
    std::vector<double> row(n, 0.0);
    row[i] = row[k + i] = 1.0;
    rows.push_back(row);
    rlo.push_back(-inf);
    rup.push_back(1.0);
  }
  return makeprob(rows, rlo, rup, lb, ub, isint);
}

// The persistent prober: a later run takes the binaries probed least often
// first, and the runs share one cumulative budget, so that a run may find
// it spent from the start.
TEST(MioProber, LaterRunsProbeTheLeastProbedFirstWithinOneBudget)
{
  const int32_t k = 10;
  const ZLMI_prob p = fruitlesspairs(k);
  const int64_t probework = 2 * k + 8;
  ZLMI_prober *prober = nullptr;
  ASSERT_EQ(ZLMI_prober_create(0.01, &prober), 0);
  std::vector<double> l(p.lb), u(p.ub);
  ZLMI_proberesult res;
  auto counts = [&]() {
    return std::vector<int32_t>(prober->probecounts.begin(), prober->probecounts.begin() + k);
  };
  ASSERT_TRUE(ZLMI_prober_run(prober, p, settings, l.data(), u.data(), 3 * probework, false,
                              nullptr, &res));
  EXPECT_EQ(res.probes, 3);
  EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  // A base of six probes leaves three after the first run's.
  ASSERT_TRUE(ZLMI_prober_run(prober, p, settings, l.data(), u.data(), 6 * probework, false,
                              nullptr, &res));
  EXPECT_EQ(res.probes, 3);
  EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
  // The same base again: spent from the start; the run still counts.
  ASSERT_TRUE(ZLMI_prober_run(prober, p, settings, l.data(), u.data(), 6 * probework, false,
                              nullptr, &res));
  EXPECT_EQ(res.probes, 0);
  EXPECT_EQ(prober->runs, 3);
  EXPECT_EQ(prober->probes, 6);
  EXPECT_EQ(prober->work, 6 * probework);
  // A base of ten probes: the four never probed.
  ASSERT_TRUE(ZLMI_prober_run(prober, p, settings, l.data(), u.data(), 10 * probework, false,
                              nullptr, &res));
  EXPECT_EQ(res.probes, 4);
  EXPECT_EQ(counts(), std::vector<int32_t>(k, 1));
  // With room for many more, every binary once more.
  ASSERT_TRUE(ZLMI_prober_run(prober, p, settings, l.data(), u.data(), 100 * probework, false,
                              nullptr, &res));
  EXPECT_EQ(res.probes, k);
  EXPECT_EQ(counts(), std::vector<int32_t>(k, 2));
  ZLMI_prober_free(&prober);
  EXPECT_EQ(prober, nullptr);
  ZLMI_prober_free(&prober);
}

// Implications of earlier runs apply in the probes of their variable: x =
// 1 => y <= 2, which no row gives, makes y + 3z >= 3 force z = 1 when x =
// 1 (a pair of literals that only the stored implication finds, while the
// implication itself does not come back); x = 1 => y >= 6 past y's bound
// fixes x to 0.
TEST(MioProber, StoredImplicationsApplyInTheProbesOfTheirVariable)
{
  const ZLMI_prob p = makeprob({{0, 1, 3}, {1, 0, 1}, {1, 0, -1}}, {3, -inf, -1}, {inf, 2, inf},
                               {0, 0, 0}, {1, 5, 1}, {1, 1, 1});
  auto run = [&](const std::vector<ZLMI_probeimpl> *stored, std::vector<double> *l,
                 std::vector<double> *u, ZLMI_proberesult *res) {
    ZLMI_probeplan plan;
    plan.order = {0};
    std::vector<int32_t> visits(3, 0);
    plan.visits = &visits;
    plan.stored = stored;
    plan.overbudget = [](int64_t, const ZLMI_proberesult &) { return false; };
    *l = p.lb;
    *u = p.ub;
    return ZLMI_prob_probeplanned(p, settings, l->data(), u->data(), 0.01, true, &plan, res);
  };
  auto haspair = [](const ZLMI_proberesult &r) {
    for (const ZLMI_probepair &q : r.pairs)
      if (q.x == 0 && q.xvalue == 1 && q.y == 2 && q.yvalue == 0) return true;
    return false;
  };
  std::vector<double> l, u;
  ZLMI_proberesult res;
  ASSERT_TRUE(run(nullptr, &l, &u, &res));
  EXPECT_FALSE(haspair(res));
  const std::vector<ZLMI_probeimpl> upper = {{0, 1, 1, true, 2.0}};
  ASSERT_TRUE(run(&upper, &l, &u, &res));
  EXPECT_TRUE(haspair(res));
  for (const ZLMI_probeimpl &e : res.impls) EXPECT_FALSE(e.x == 0 && e.y == 1 && e.upper);
  const std::vector<ZLMI_probeimpl> past = {{0, 1, 1, false, 6.0}};
  ASSERT_TRUE(run(&past, &l, &u, &res));
  EXPECT_EQ(u[0], 0.0);
  EXPECT_EQ(res.fixed, 1);
}

TEST(MioProber, BudgetGrowsWithFixingsAndRuns)
{
  struct row {
    int64_t work, probes, fixed, substituted;
    int32_t runs;
    bool over;
  };
  // Base 100: a = 0 gives 100; a = 1 gives 600 times min(runs, 5); a at or
  // below 0.25 keeps c = 1; the factor is held at 6 (a = 5 gives 3000 at 9
  // runs, not 13000).
  const row rows[] = {
      {99, 10, 0, 0, 3, false},  {100, 10, 0, 0, 3, true},    {100, 1, 0, 0, 1, true},
      {599, 10, 5, 5, 1, false}, {600, 10, 5, 5, 1, true},    {1799, 10, 5, 5, 3, false},
      {1800, 10, 5, 5, 3, true}, {2999, 10, 10, 0, 9, false}, {3000, 10, 10, 0, 9, true},
      {224, 4, 1, 0, 4, false},  {225, 4, 1, 0, 4, true},     {2999, 1, 5, 0, 9, false},
      {3000, 1, 5, 0, 9, true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message()
                 << "work " << r.work << " probes " << r.probes << " runs " << r.runs);
    ZLMI_prober pr;
    pr.work = r.work;
    pr.probes = r.probes;
    pr.fixed = r.fixed;
    pr.substituted = r.substituted;
    pr.runs = r.runs;
    EXPECT_EQ(ZLMI_prober_overbudget(pr, 100), r.over);
  }
  // A run under way adds its work and counts.
  ZLMI_prober pr;
  pr.runs = 1;
  ZLMI_proberesult res;
  res.probes = 2;
  res.fixed = 2;
  EXPECT_FALSE(ZLMI_prober_overbudget(pr, 100, 599, &res));
  EXPECT_TRUE(ZLMI_prober_overbudget(pr, 100, 600, &res));
}

TEST(MioProber, ScoreAndCandidateOrder)
{
  // x0 locked down by two rows and up by one; x1 in cliques and with
  // derived implications.
  const ZLMI_prob p =
      makeprob({{1, 1}, {1, 0}, {-1, 0}}, {1, 0, -inf}, {inf, inf, 0}, {0, 0}, {1, 1}, {1, 1});
  int32_t down = 0, up = 0;
  ZLMI_var_getlocks(p, 0, &down, &up);
  EXPECT_DOUBLE_EQ(ZLMI_probing_score(p, nullptr, 0), std::log((down + 1.0) * (up + 1.0)));
  // Two stored implications of x0 = 1 and one of x0 = 0.
  EXPECT_DOUBLE_EQ(ZLMI_probing_score(p, nullptr, 0, 2, 1), std::log((down + 21.0) * (up + 11.0)));
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, 2);
  ASSERT_EQ(ZLMI_var_addclique(&rels, 1, false, 0), 0);
  ASSERT_EQ(ZLMI_var_addclique(&rels, 1, true, 1), 0);
  ASSERT_EQ(ZLMI_var_addclique(&rels, 1, true, 2), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 1, 0, 0, 0.0, 0, 0), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 1, 0, 1, 1.0, 1, 0), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 1, 0, 1, 0.0, 0, 0), 0);
  ZLMI_var_getlocks(p, 1, &down, &up);
  EXPECT_DOUBLE_EQ(ZLMI_probing_score(p, &rels, 1),
                   std::log((down + 200.0 + 10.0 + 1.0) * (up + 100.0 + 20.0 + 1.0)));
  // Larger keys first, equal keys by ascending variable.
  std::vector<ZLMI_probecand> c = {{1.0, 4}, {2.0, 7}, {1.0, 2}, {-3.0, 0}, {2.0, 1}};
  std::sort(c.begin(), c.end(), ZLMI_prober_comparecand);
  std::vector<int32_t> order;
  for (const ZLMI_probecand &x : c) order.push_back(x.var);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 7, 2, 4, 0}));
}

// A random problem over three binaries and three small integers with
// inequality rows and, often, an equation that ties an integer to the
// binaries so that substitutions occur. With continuous, variable 3 is
// continuous, and the equation's coefficient on it is 1 or 2.
ZLMI_prob randomprob(std::mt19937 &rng, bool continuous = false)
{
  std::uniform_int_distribution<int> coef(-3, 3), side(-3, 6), pick(0, 3);
  const int32_t n = 6, m = 3 + pick(rng) % 2;
  std::vector<std::vector<double>> rows(m, std::vector<double>(n));
  std::vector<double> rlo(m), rup(m), lb(n), ub(n);
  std::vector<char> isint(n, 1);
  for (int32_t j = 0; j < n; ++j) {
    lb[j] = j < 3 ? 0 : -pick(rng) % 2;
    ub[j] = j < 3 ? 1 : lb[j] + 1 + pick(rng);
  }
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = 0; j < n; ++j) rows[i][j] = pick(rng) == 0 ? 0 : coef(rng);
    const double a = side(rng), b = side(rng);
    rlo[i] = pick(rng) == 0 ? -inf : std::min(a, b);
    rup[i] = pick(rng) == 0 ? inf : std::max(a, b);
  }
  if (pick(rng) != 0) {  // y_3 = c + f x_k (+ a second binary sometimes)
    std::vector<double> &r = rows[0];
    std::fill(r.begin(), r.end(), 0.0);
    r[3] = 1;
    r[static_cast<size_t>(pick(rng) % 3)] = -coef(rng);
    if (pick(rng) == 0) r[static_cast<size_t>(pick(rng) % 3)] += 1;
    rlo[0] = rup[0] = pick(rng) % 2;
    if (continuous && pick(rng) < 2) r[3] = 2;
  }
  if (continuous) isint[3] = 0;
  return makeprob(rows, rlo, rup, lb, ub, isint);
}

TEST(MioProbing, RandomProblemsKeepEveryIntegerPoint)
{
  int64_t fixed = 0, tightened = 0, substs = 0, infeasible = 0;
  const auto check = [&](const ZLMI_prob &p, const std::vector<std::vector<double>> &pts,
                         const Probed &r) {
    fixed += r.res.fixed;
    tightened += r.res.tightened;
    substs += static_cast<int64_t>(r.res.subst.size());
    // Every side taken back, the bounds never end looser than they began.
    for (int32_t j = 0; j < p.numvar; ++j) {
      EXPECT_GE(r.lb[j], p.lb[j]);
      EXPECT_LE(r.ub[j], p.ub[j]);
    }
    for (const auto &x : pts) {
      for (int32_t j = 0; j < p.numvar; ++j) {
        EXPECT_GE(x[j], r.lb[j]);
        EXPECT_LE(x[j], r.ub[j]);
      }
      for (const ZLMI_probesubst &t : r.res.subst) EXPECT_EQ(x[t.y], t.c + t.f * x[t.x]);
    }
  };
  probecase::randomruns(
      3000, 1907, [](std::mt19937 &rng) { return randomprob(rng); }, check, &infeasible);
  EXPECT_GT(fixed, 100);
  EXPECT_GT(tightened, 100);
  EXPECT_GT(substs, 100);
  EXPECT_GT(infeasible, 50);
}

// Calls f(x, lo, up) for every integer point x of the variables other
// than 3 within their bounds at which the rows leave variable 3 (continuous)
// the nonempty interval [lo, up] (x[3] is 0).
template <class F>
void forintervals(const ZLMI_prob &p, F f)
{
  std::vector<double> x(p.lb);
  x[3] = 0.0;
  for (;;) {
    double lo = p.lb[3], up = p.ub[3];
    for (int32_t i = 0; i < p.numcon && lo <= up + 1e-9; ++i) {
      double a = 0.0, rest = 0.0;
      for (int64_t e = p.rowbeg[i]; e < p.rowbeg[i + 1]; ++e)
        (p.rowind[e] == 3 ? a : rest) += p.rowval[e] * (p.rowind[e] == 3 ? 1.0 : x[p.rowind[e]]);
      if (a == 0.0) {
        if (rest < p.rlo[i] - 1e-9 || rest > p.rup[i] + 1e-9) up = -inf;
        continue;
      }
      const double l = (p.rlo[i] - rest) / a, u = (p.rup[i] - rest) / a;
      lo = std::max(lo, a > 0 ? l : u);
      up = std::min(up, a > 0 ? u : l);
    }
    if (lo <= up + 1e-9) f(x, lo, up);
    int32_t j = 0;
    while (j < p.numvar && (j == 3 || x[j] >= p.ub[j])) {
      if (j != 3) x[j] = p.lb[j];
      ++j;
    }
    if (j == p.numvar) return;
    x[j] += 1;
  }
}

// The random problems with variable 3 continuous: for every integer point
// of the others the rows leave variable 3 an interval; the probed bounds
// must hold each such interval whole, and a substitution must hold there
// (of variable 3: at both ends of it).
TEST(MioProbing, MixedProblemsKeepEveryInterval)
{
  std::mt19937 rng(2903);
  int64_t tightened = 0, infeasible = 0, substituted = 0;
  for (int32_t trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    const ZLMI_prob p = randomprob(rng, true);
    const Probed r = probe(p);
    bool anypoint = false;
    forintervals(p, [&](const std::vector<double> &x, double lo, double up) {
      anypoint = true;
      ASSERT_TRUE(r.feasible);
      EXPECT_LE(r.lb[3], lo + 1e-9);
      EXPECT_GE(r.ub[3], up - 1e-9);
      for (int32_t j = 0; j < p.numvar; ++j)
        if (j != 3) {
          EXPECT_GE(x[j], r.lb[j]);
          EXPECT_LE(x[j], r.ub[j]);
        }
      for (const ZLMI_probesubst &t : r.res.subst) {
        if (t.y != 3) {
          EXPECT_EQ(x[t.y], t.c + t.f * x[t.x]);
          continue;
        }
        EXPECT_NEAR(lo, t.c + t.f * x[t.x], 1e-8);
        EXPECT_NEAR(up, t.c + t.f * x[t.x], 1e-8);
      }
    });
    if (!r.feasible) {
      EXPECT_FALSE(anypoint);
      ++infeasible;
    }
    tightened += r.feasible && (r.lb[3] > p.lb[3] || r.ub[3] < p.ub[3]);
    for (const ZLMI_probesubst &t : r.res.subst) substituted += r.feasible && t.y == 3;
  }
  EXPECT_GT(tightened, 300);
  EXPECT_GT(substituted, 300);
  EXPECT_GT(infeasible, 50);
}

// The random problems through the optimizer, judged by the checker against
// enumeration (with variable 3 continuous, over the integer points of the
// others and the best end of variable 3's interval at each).
TEST(MioProbing, SubstitutionsKeepTheOptimumThroughTheOptimizer)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  std::mt19937 rng(33);
  std::uniform_int_distribution<int> cost(-5, 5);
  int32_t solved = 0;
  for (int32_t trial = 0; trial < 1200; ++trial) {
    SCOPED_TRACE(trial);
    const bool continuous = trial % 2 == 1;
    const ZLMI_prob p = randomprob(rng, continuous);
    mioload::Model m;
    for (int32_t j = 0; j < p.numvar; ++j) m.addvar(cost(rng), p.lb[j], p.ub[j], p.isint[j] != 0);
    for (int32_t i = 0; i < p.numcon; ++i) {
      std::vector<double> row(p.numvar, 0.0);
      for (int64_t e = p.rowbeg[i]; e < p.rowbeg[i + 1]; ++e) row[p.rowind[e]] = p.rowval[e];
      m.addrow(row, p.rlo[i], p.rup[i]);
    }
    double best = std::numeric_limits<double>::quiet_NaN();
    if (!continuous) {
      best = mioload::enumerate(m);
    } else {
      forintervals(p, [&](const std::vector<double> &x, double lo, double up) {
        double z = m.c[3] * (m.c[3] > 0 ? lo : up);
        for (int32_t j = 0; j < p.numvar; ++j) z += j == 3 ? 0.0 : m.c[j] * x[j];
        if (!(z >= best)) best = z;
      });
    }
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    mioload::load(task, m);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    const zolmatest::Problem problem = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), 0);
    const zolmatest::Solution sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    if (std::isnan(best)) {
      EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    } else {
      ASSERT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
      EXPECT_LE(c.pviol, 1e-6);
      EXPECT_LE(c.intviol, 1e-9);
      EXPECT_NEAR(c.pobj, best, 1e-6);
      ++solved;
    }
    ZLM_deletetask(&task);
  }
  EXPECT_GT(solved, 400);
  ZLM_deleteenv(&env);
}

}  // namespace
