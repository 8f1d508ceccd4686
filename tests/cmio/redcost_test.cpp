// Reduced-cost fixing: the nonbasic pass and the use of an implied reduced
// cost on their cases, and on small random problems solved by the
// relaxation in random node boxes, every bound change judged against the
// enumerated integer points that beat the cutoff: none of them may be cut
// off. Last, random problems solved whole under the fixing, judged by the
// checker against their enumerated optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/redcost.h"
#include "cmio/presolvecase.h"
#include "zolma.h"

namespace {

using namespace presolvecase;

// A relaxation answer with the given bound and reduced costs.
ZLMI_relaxsol answer(double bound, std::vector<double> redcost)
{
  ZLMI_relaxsol sol;
  sol.status = ZLMI_RELAX_OPTIMAL;
  sol.bound = bound;
  sol.redcost = std::move(redcost);
  sol.x.assign(sol.redcost.size(), 0.0);
  return sol;
}

TEST(MioRedcost, NonbasicCases)
{
  struct nbcase {
    const char *what;
    bool integer;
    double l, u, d, bound, cutoff;
    // The expected change: none, or the new lower and upper bound.
    bool changed;
    double lo, up;
    double loss = 0.0;  // what the duals fail to prove
  };
  const double rise5 = 5.0;  // cutoff - bound in most cases
  const std::vector<nbcase> cases = {
      {"integer at 0 of [0, 10], cost 2, gap 5: floor(2.5)", true, 0, 10, 2, 0, rise5, true, -inf,
       2},
      {"a move up to the cutoff exactly stays", true, 0, 10, 1, 0, 3, true, -inf, 3},
      {"integer at its upper bound", true, 0, 10, -2, 0, rise5, true, 8, inf},
      {"no room: the bound is the node's own", true, 0, 1, 10, 0, rise5, true, -inf, 0},
      {"a small cost tightens nothing", true, 0, 10, 0.4, 0, rise5, false, 0, 0},
      {"continuous with a finite upper bound", false, 1, 100, 0.5, 0, rise5, true, -inf, 11},
      {"continuous with an infinite upper bound below 1e6", false, 0, inf, 1e-3, 0, rise5, true,
       -inf, 5000},
      {"continuous with an infinite upper bound at 1e6 or beyond", false, 0, inf, 1e-6, 0, rise5,
       false, 0, 0},
      {"continuous moved too little", false, 0, 5, 1, 0, 4.9999999, false, 0, 0},
      {"infinite cutoff", true, 0, 10, 2, 0, inf, false, 0, 0},
      {"a bound beyond the cutoff", true, 0, 10, 2, 6, rise5, false, 0, 0},
      {"fixed variables are left alone", true, 3, 3, 2, 0, rise5, false, 0, 0},
      {"a loss of the duals widens the gap: 5 + 1 at 2 per unit", true, 0, 10, 2, 0, rise5, true,
       -inf, 3, 1.0},
      {"a loss within the margin for inexact duals: as without", true, 0, 10, 1, 0, 3, true, -inf,
       3, 1e-9},
      {"duals that prove nothing fix nothing", true, 0, 10, 2, 0, rise5, false, 0, 0, inf},
  };
  const ZLMI_settings s;
  for (const nbcase &c : cases) {
    SCOPED_TRACE(c.what);
    Dense d;
    d.addvar(1, c.l, c.u, c.integer);
    const ZLMI_prob p = toprob(d);
    ZLMI_relaxsol sol = answer(c.bound, {c.d});
    sol.dualloss = c.loss;
    std::vector<ZLMI_bndchg> out;
    const int32_t n = ZLMI_redcost_nonbasic(p, s, sol, &c.l, &c.u, c.cutoff, &out);
    ASSERT_EQ(out.size(), c.changed ? 1u : 0u);
    EXPECT_EQ(n, c.changed && c.integer ? 1 : 0);
    if (!c.changed) continue;
    EXPECT_EQ(out[0].j, 0);
    if (c.integer) {
      EXPECT_EQ(out[0].lo, c.lo);
      EXPECT_EQ(out[0].up, c.up);
    } else {
      // A continuous bound moves by the rise with its margin, never less.
      const double got = c.d > 0 ? out[0].up : out[0].lo, want = c.d > 0 ? c.up : c.lo;
      EXPECT_EQ(c.d > 0 ? out[0].lo : out[0].up, c.d > 0 ? -inf : inf);
      EXPECT_NEAR(got, want, 1e-4 * std::max(1.0, std::fabs(want)));
      EXPECT_TRUE(c.d > 0 ? got >= want : got <= want);
    }
  }
}

TEST(MioRedcost, ImpliedReducedCostCases)
{
  struct fixcase {
    const char *what;
    double a, x, l, u, z, cutoff;
    bool changed;
    double lo, up;
    double loss = 0.0;
  };
  const std::vector<fixcase> cases = {
      {"at its lower bound, rise 5 at 2 per unit", 2, 0, 0, 10, 0, 5, true, -inf, 2},
      {"at its upper bound", -2, 10, 0, 10, 0, 5, true, 8, inf},
      {"a value just above its lower bound", 2, 1e-7, 0, 10, 0, 5, true, -inf, 2},
      {"no room at all: fixed at its bound", 10, 3, 3, 4, 0, 5, true, -inf, 3},
      {"too cheap to tighten", 0.5, 0, 0, 1, 0, 5, false, 0, 0},
      {"below 1e-6 it says nothing", 1e-7, 0, 0, 1, 0, 1e-8, false, 0, 0},
      {"infinite: left to the ratio test's own fixing", inf, 0, 0, 1, 0, 5, false, 0, 0},
      {"no cutoff", 2, 0, 0, 10, 0, inf, false, 0, 0},
      {"a loss of the duals widens the gap", -2, 10, 0, 10, 0, 5, true, 7, inf, 1.0},
      {"duals that prove nothing", 2, 0, 0, 10, 0, 5, false, 0, 0, inf},
  };
  for (const fixcase &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ZLMI_bndchg> out;
    const bool changed =
        ZLMI_redcost_fixvar(ZLMI_redcostbasic{0, c.a, c.x}, c.z, c.loss, c.cutoff, c.l, c.u, &out);
    EXPECT_EQ(changed, c.changed);
    ASSERT_EQ(out.size(), c.changed ? 1u : 0u);
    if (!c.changed) continue;
    EXPECT_EQ(out[0].lo, c.lo);
    EXPECT_EQ(out[0].up, c.up);
  }
}

// A random pure integer problem: n variables in small boxes, m rows of
// small integer coefficients with sides that the box centre meets, integer
// costs (degenerate relaxations with basic variables at their bounds come
// often).
Dense randomproblem(std::mt19937 &rng, int32_t n, int32_t m)
{
  std::uniform_int_distribution<int32_t> coef(-3, 3), cost(-4, 6), width(1, 3), kind(0, 2);
  Dense d;
  for (int32_t j = 0; j < n; ++j) d.addvar(cost(rng), 0, width(rng), true);
  for (int32_t i = 0; i < m; ++i) {
    std::vector<double> a(n);
    double mid = 0.0;
    for (int32_t j = 0; j < n; ++j) {
      a[j] = coef(rng);
      mid += a[j] * 0.5 * d.ub[j];
    }
    const double r = std::floor(mid);
    switch (kind(rng)) {
    case 0: d.addrow(a, -inf, r); break;
    case 1: d.addrow(a, r, inf); break;
    default: d.addrow(a, r - 1, r + 1); break;
    }
  }
  return d;
}

// randomproblem with a free continuous y tied to one integer x_a by an
// equation M x_a - 3 x_b - 0.5 y = r of a large M, and a row bounding y
// from above: the slack of that row moves x_a through y by an entry of
// about 1 / (M * 5900) in x_a's tableau row, at no cost, and a dual of
// that row within the tolerance, of either sign, weighs on a point by its
// activity, which y can push as far as M.
Dense chainproblem(std::mt19937 &rng)
{
  std::uniform_int_distribution<int32_t> nvar(3, 5), ncon(1, 3), pick(0, 2), exponent(2, 6);
  Dense d = randomproblem(rng, nvar(rng), ncon(rng));
  const auto n = static_cast<int32_t>(d.c.size());
  const int32_t a = pick(rng) % n;
  const double M = 4.1 * std::pow(10.0, exponent(rng)), r = std::floor(M * 0.5 * d.ub[a]);
  const int32_t y = d.addvar(0.0, -inf, inf, false);
  std::vector<double> eq(n + 1, 0.0), bound(n + 1, 0.0);
  eq[a] = M;
  eq[(a + 1) % n] = -3;
  eq[y] = -0.5;
  d.addrow(eq, r, r);
  bound[y] = 2936.13;
  bound[(a + 2) % n] = -3;
  d.addrow(bound, -inf, -469.25);
  return d;
}

bool inbox(const std::vector<double> &x, const std::vector<double> &lb,
           const std::vector<double> &ub)
{
  for (size_t j = 0; j < x.size(); ++j)
    if (x[j] < lb[j] || x[j] > ub[j]) return false;
  return true;
}

// Every bound change holds for every point of the box lb, ub among the
// feasible points whose objective lies below the cutoff.
void expectkeeps(const std::vector<std::vector<double>> &points, const ZLMI_prob &p,
                 const std::vector<double> &lb, const std::vector<double> &ub, double cutoff,
                 const std::vector<ZLMI_bndchg> &changes)
{
  for (const std::vector<double> &x : points) {
    if (!inbox(x, lb, ub) || ZLMI_prob_linobj(p, x.data()) >= cutoff) continue;
    for (const ZLMI_bndchg &c : changes)
      EXPECT_TRUE(x[c.j] >= c.lo && x[c.j] <= c.up)
          << "a point of objective " << ZLMI_prob_linobj(p, x.data()) << " below the cutoff "
          << cutoff << " has x" << c.j << " = " << x[c.j] << " outside [" << c.lo << ", " << c.up
          << "]";
  }
}

class MioRedcostRandom : public TaskFixture {
protected:
  struct counts {
    int64_t boxes = 0, changes = 0, implied = 0, fixed = 0, stops = 0;
  };

  // Both passes on trials problems of make, each solved in the root box and
  // in boxes of a node, for several cutoffs: the relaxation's bound and
  // every bound change keep the enumerated points, and withcutoff, so do
  // the relaxation's stops at each cutoff.
  template <class Make>
  counts keepsthepoints(std::mt19937 &rng, int32_t trials, Make make, bool withcutoff = false)
  {
    counts k;
    for (int32_t trial = 0; trial < trials; ++trial) {
      SCOPED_TRACE(trial);
      const Dense d = make();
      ZLM_deletetask(&task);
      EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
      ZLMI_prob prob;
      EXPECT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
      const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
      ZLMI_relax *relax = nullptr;
      EXPECT_EQ(ZLMI_relax_create(task, prob, s, &relax), ZLMI_RES_OK);
      if (!relax) return k;
      const Enumerated e = enumerate(toprob(d));
      for (int32_t box = 0; box < 4; ++box) {
        // The root box, then boxes of a node: some bounds pulled in.
        std::vector<double> lb(d.lb), ub(d.ub);
        for (int32_t j = 0; box > 0 && j < prob.numvar; ++j) {
          std::uniform_int_distribution<int32_t> pull(0, 3);
          if (pull(rng) == 0 && lb[j] < ub[j]) lb[j] += 1;
          if (pull(rng) == 0 && lb[j] < ub[j]) ub[j] -= 1;
        }
        ZLMI_relaxsol sol;
        EXPECT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), ZLMI_RES_OK);
        if (sol.status != ZLMI_RELAX_OPTIMAL) continue;
        ++k.boxes;
        // The relaxation's bound holds for every point of the box.
        for (const std::vector<double> &x : e.solutions)
          if (inbox(x, lb, ub))
            EXPECT_GE(ZLMI_prob_linobj(prob, x.data()),
                      sol.bound - 1e-6 * std::max(1.0, std::fabs(sol.bound)));
        // Cutoffs from just above the bound to above the best point, and
        // one below the bound, which a solve from the optimal basis stops
        // at straight away unless the loss of its duals brings its dual
        // objective below it.
        std::uniform_real_distribution<double> above(0.0, 6.0);
        const double cutoffs[] = {sol.bound + 0.5, sol.bound + above(rng),
                                  std::isfinite(e.best) ? e.best + 1.0 : sol.bound + 2.0,
                                  sol.bound - 0.5};
        for (double cutoff : cutoffs) {
          if (withcutoff) {
            // The relaxation solved again against the cutoff, from
            // scratch: a stop at the cutoff holds for every point. (From
            // the optimal basis the solve ends at once, without a stop.)
            ZLMI_relaxsol stopped;
            const ZLMI_relaxbasis scratch;
            ZLMI_relax_setcutoff(relax, cutoff);
            EXPECT_EQ(ZLMI_relax_solve_from(relax, lb.data(), ub.data(), -1.0, &scratch, &stopped),
                      ZLMI_RES_OK);
            if (ZLMI_babjob_relaxhitcutoff(stopped)) {
              ++k.stops;
              for (const std::vector<double> &x : e.solutions)
                if (inbox(x, lb, ub))
                  EXPECT_GE(ZLMI_prob_linobj(prob, x.data()),
                            cutoff - 1e-6 * std::max(1.0, std::fabs(cutoff)));
            }
          }
          std::vector<ZLMI_redcostbasic> imp;
          std::vector<ZLMI_bndchg> fix, out;
          EXPECT_EQ(
              ZLMI_redcost_basic(relax, prob, s, sol, lb.data(), ub.data(), s.zerotol, &imp, &fix),
              ZLMI_RES_OK);
          ZLMI_redcost_fix(prob, s, sol, lb.data(), ub.data(), cutoff, imp, fix, &out);
          k.implied += static_cast<int64_t>(imp.size());
          k.fixed += static_cast<int64_t>(fix.size());
          k.changes += static_cast<int64_t>(out.size());
          expectkeeps(e.solutions, prob, lb, ub, cutoff, out);
        }
      }
      ZLMI_relax_free(&relax);
    }
    return k;
  }
};

TEST_F(MioRedcostRandom, NeverCutsOffAPointBelowTheCutoff)
{
  std::mt19937 rng(20261220);
  std::uniform_int_distribution<int32_t> nvar(3, 6), ncon(2, 4);
  const counts k =
      keepsthepoints(rng, 150, [&] { return randomproblem(rng, nvar(rng), ncon(rng)); });
  // The cases reach every part of both passes.
  EXPECT_GT(k.boxes, 300);
  EXPECT_GT(k.changes, 100);
  EXPECT_GT(k.implied, 10);
  EXPECT_GT(k.fixed, 0);
}

// The same on problems whose basic integers have tableau rows with tiny
// entries on positions without cost, and whose duals of the wrong sign
// within the tolerance sit on rows of a huge activity range (trials 460
// and 526: a point of objective 3 below the cutoff 3.345 had x2 = 2, fixed
// at 1 by its reduced cost 4, while c3: -3 x3 + 2936.13 x4 <= -469.25 had
// the dual 8.3e-11 and x4, free but for its equation, paid the point 1
// back; trial 64: a point of objective 12 in a box whose relaxation had
// the bound 13).
TEST_F(MioRedcostRandom, TinyTableauEntriesAndWrongSignDualsCutOffNoPoint)
{
  std::mt19937 rng(99);
  const counts k = keepsthepoints(rng, 600, [&] { return chainproblem(rng); });
  EXPECT_GT(k.boxes, 1000);
  EXPECT_GT(k.changes, 100);
  EXPECT_GT(k.implied, 100);
}

// The chain family solved against each cutoff as well (trial 62: a box
// holding a point of objective 9 stopped at the cutoff 9.49999 with a dual
// objective that the loss of its duals brought below it).
TEST_F(MioRedcostRandom, CutoffStopsHoldForThePointsOfTheBox)
{
  std::mt19937 rng(116);
  const counts k = keepsthepoints(
      rng, 100, [&] { return chainproblem(rng); }, true);
  EXPECT_GT(k.stops, 0) << k.boxes;
}

// redcost_tinyentry_reduced: at the root x4 is basic at 3.9999993 below its
// upper bound 4, and its tableau row gives c0's slack, which moves x6 and
// through c1's 4.1e6 x4 and 0.5 x6 moves x4 at no cost, an entry of only
// 4.2e-11. Passed over, the other entries implied a cost of 7.2e6 per unit
// and, with the incumbent 12, x4 >= 4: the optimum -2.000003 at x4 = 3 was
// cut off. Every bound change of the basic pass must keep that point.
TEST_F(MioRedcostRandom, TinyTableauEntryKeepsTheOptimum)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/redcost_tinyentry_reduced.ptf";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), ZLMI_RES_OK);
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_relax *relax = nullptr;
  ASSERT_EQ(ZLMI_relax_create(task, prob, s, &relax), ZLMI_RES_OK);
  const std::vector<double> lb(prob.lb), ub(prob.ub);
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), ZLMI_RES_OK);
  ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
  // The optimum, x6 from the equality c1; it meets the rows exactly.
  std::vector<double> x = {3, 1, 0, -2, 3, 0, 0, 1.0000006};
  x[6] = 2.0 * (4.6327980624667486e-05 * 3 + 4 + 4101721.9596593464 * 3 -
                0.0022743118639618953 * 1.0000006 - 16406889);
  ASSERT_NEAR(ZLMI_prob_linobj(prob, x.data()), -2.000003, 1e-9);
  for (double cutoff : {12.0, 1.5, -1.9}) {
    SCOPED_TRACE(cutoff);
    std::vector<ZLMI_redcostbasic> imp;
    std::vector<ZLMI_bndchg> out;
    ASSERT_EQ(ZLMI_redcost_basic(relax, prob, s, sol, lb.data(), ub.data(), s.zerotol, &imp, &out),
              ZLMI_RES_OK);
    for (const ZLMI_redcostbasic &r : imp)
      ZLMI_redcost_fixvar(r, sol.bound, sol.dualloss, cutoff, lb[r.j], ub[r.j], &out);
    expectkeeps({x}, prob, lb, ub, cutoff, out);
  }
  ZLMI_relax_free(&relax);
}

// Whole solves of random problems, the search fixing by reduced costs at
// every node, on one thread and on four (whose jobs keep their own
// pseudocost records through a round): the enumerated optimum, the
// solution judged by the checker.
TEST_F(MioRedcostRandom, SolvesKeepTheOptimum)
{
  std::mt19937 rng(7);
  for (int32_t trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE(trial);
    const Dense d = randomproblem(rng, 8, 5);
    const Enumerated e = enumerate(toprob(d));
    for (int32_t threads : {1, 4}) {
      SCOPED_TRACE(threads);
      solvedwith(d, ZLM_OBJECTIVE_SENSE_MINIMIZE,
                 {{ZLM_IPAR_NUM_THREADS, threads}, {ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF}},
                 e.feasible, e.best);
    }
  }
}

}  // namespace
