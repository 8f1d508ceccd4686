// The objective cutoff row in bound propagation: c'x <= cutoff - cfix as a
// stage of the propagation loop. Each deduction on its case, the activity
// kept from the bound events against one recomputed from the bounds,
// random boxes where no integer point better than the cutoff leaves the
// propagated box (checked by enumeration), and random problems solved
// through the public interface with the propagation on, judged by the
// shared checker against their enumerated optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "cmio/include/conwatch.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/objprop.h"
#include "cmio/include/presolve.h"
#include "cmio/pointcase.h"
#include "cmio/presolvecase.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

using namespace presolvecase;

struct propagated {
  bool feasible = true;
  std::vector<double> lb, ub;
  int64_t changes = 0;  // bounds the cutoff row tightened
  ZLMI_proptrail trail;
};

// Propagates d's rows from its bounds with the cutoff row as a stage (none
// for an infinite cutoff), every row marked at the start.
propagated propagate(const Dense &d, double cutoff)
{
  const ZLMI_prob p = toprob(d);
  propagated out;
  out.lb = p.lb;
  out.ub = p.ub;
  ZLMI_settings s;
  ZLMI_propbox box;
  EXPECT_EQ(ZLMI_propbox_init(&box, p, nullptr, out.lb.data(), out.ub.data()), 0);
  std::fill(box.modified.begin(), box.modified.end(), 1);
  box.trail = &out.trail;
  ZLMI_objprop *op = nullptr;
  EXPECT_EQ(ZLMI_objprop_make(&box, s, cutoff, &op), 0);
  ZLMI_propstages stages;
  stages.objcutoff = ZLMI_objprop_stage(op);
  char infeasible = 0;
  EXPECT_EQ(ZLMI_propagate_marked(s, &box, &stages, &infeasible, nullptr, -1), 0);
  out.feasible = infeasible == 0;
  if (op) out.changes = op->changes;
  ZLMI_objprop_free(&op);
  return out;
}

TEST(MioObjectiveCutoff, EachDeductionOnItsCase)
{
  struct cutcase {
    const char *what;
    Dense d;
    double cutoff;
    bool feasible;
    std::vector<double> lb, ub;  // expected where feasible
  };
  std::vector<cutcase> cases;
  {
    // min x + 2 y over [0, 10]^2 integers, cutoff 5: x <= 5, y <= 2.
    Dense d;
    d.addvar(1, 0, 10, true);
    d.addvar(2, 0, 10, true);
    cases.push_back({"upper bounds of positive costs", d, 5, true, {0, 0}, {5, 2}});
  }
  {
    // min -x + 0 y, x in [0, 10] integer, constant 1: -x + 1 <= -2 gives x >= 3.
    Dense d;
    d.addvar(-1, 0, 10, true);
    d.addvar(0, 0, 4, true);
    d.cfix = 1;
    cases.push_back(
        {"lower bound of a negative cost, with the constant", d, -2, true, {3, 0}, {10, 4}});
  }
  {
    // min x + y with x unbounded below: only x is limited, by y's term.
    Dense d;
    d.addvar(1, -inf, 10, true);
    d.addvar(1, 0, 5, true);
    cases.push_back({"one infinite term", d, 4, true, {-inf, 0}, {4, 5}});
  }
  {
    // Two infinite terms: nothing.
    Dense d;
    d.addvar(1, -inf, 10, true);
    d.addvar(1, -inf, 5, true);
    cases.push_back({"two infinite terms", d, 4, true, {-inf, -inf}, {10, 5}});
  }
  {
    Dense d;
    d.addvar(1, 3, 10, true);
    d.addvar(1, 3, 10, true);
    cases.push_back({"activity above the cutoff", d, 5, false, {}, {}});
  }
  {
    // A row raises x to 3 (an event moves the activity), then the cutoff
    // 5 limits y to 2, and the row y + z >= 6 lifts z to 4.
    Dense d;
    d.addvar(1, 0, 10, true);
    d.addvar(1, 0, 10, true);
    d.addvar(0, 0, 10, true);
    d.addrow({1, 0, 0}, 3, inf);
    d.addrow({0, 1, 1}, 6, inf);
    cases.push_back({"rows and cutoff in turn", d, 5, true, {3, 0, 4}, {5, 2, 10}});
  }
  {
    // The same with the cutoff row emptying the box after the rows.
    Dense d;
    d.addvar(1, 0, 10, true);
    d.addvar(1, 0, 10, true);
    d.addrow({1, 1}, 6, inf);
    cases.push_back({"rows then cutoff infeasible", d, 5, false, {}, {}});
  }
  {
    // A continuous variable keeps a loosened bound: 2 x <= 3 gives 1.5 up to 1e-9.
    Dense d;
    d.addvar(2, 0, 10, false);
    cases.push_back({"continuous bound", d, 3, true, {0}, {1.5}});
  }
  {
    Dense d;
    d.addvar(1, 0, 10, true);
    cases.push_back({"no cutoff", d, inf, true, {0}, {10}});
  }
  for (const cutcase &c : cases) {
    SCOPED_TRACE(c.what);
    const propagated r = propagate(c.d, c.cutoff);
    ASSERT_EQ(r.feasible, c.feasible);
    // Without rows every change is the cutoff row's: in the history without
    // a reason row; an empty box it proves is no row's conflict.
    if (!c.feasible) {
      if (c.d.rows.empty()) EXPECT_EQ(r.trail.conflictrow, -1);
      continue;
    }
    if (c.d.rows.empty())
      for (const ZLMI_propentry &e : r.trail.entries) EXPECT_EQ(e.reason, -1);
    for (size_t j = 0; j < c.lb.size(); ++j) {
      SCOPED_TRACE(j);
      if (std::isinf(c.lb[j]))
        EXPECT_EQ(r.lb[j], c.lb[j]);
      else
        EXPECT_NEAR(r.lb[j], c.lb[j], 1e-7);
      EXPECT_NEAR(r.ub[j], c.ub[j], 1e-7);
      EXPECT_GE(r.ub[j], c.ub[j]);
    }
  }
}

TEST(MioObjectiveCutoff, NoRowForAQuadraticObjective)
{
  Dense d;
  d.addvar(1, 0, 10, true);
  ZLMI_prob p = toprob(d);
  p.quadobj = true;
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, p.lb.data(), p.ub.data()), 0);
  ZLMI_objprop *op = nullptr;
  const ZLMI_settings s{};  // kept by the record: it must outlive it
  ASSERT_EQ(ZLMI_objprop_make(&box, s, 1.0, &op), 0);
  EXPECT_EQ(op, nullptr);
  EXPECT_EQ(ZLMI_objprop_stage(op).run, nullptr);
}

// Bound changes through the box's setter keep the activity equal to the
// one recomputed from the bounds, infinite terms counted apart; a change
// that does not move the activity (the bound on the other side) leaves the
// row unlooked.
TEST(MioObjectiveCutoff, ActivityFollowsTheBoundEvents)
{
  std::mt19937 rng(5);
  Dense d;
  for (int j = 0; j < 8; ++j)
    d.addvar(static_cast<double>(static_cast<int>(rng() % 7) - 3), -inf, inf, false);
  const ZLMI_prob p = toprob(d);
  std::vector<double> lb(p.lb), ub(p.ub);
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
  ZLMI_objprop *op = nullptr;
  const ZLMI_settings s{};  // kept by the record: it must outlive it
  ASSERT_EQ(ZLMI_objprop_make(&box, s, 1e6, &op), 0);
  ASSERT_NE(op, nullptr);
  for (int t = 0; t < 400; ++t) {
    const int32_t j = static_cast<int32_t>(rng() % 8);
    const bool upper = rng() % 2;
    const double v = std::uniform_real_distribution<double>(-5, 5)(rng);
    ASSERT_EQ(ZLMI_propbox_setbound(&box, j, v, upper, -1), 0);
    double finite = 0;
    int32_t ninf = 0;
    for (int32_t k = 0; k < 8; ++k) {
      const double term = p.c[k] > 0 ? p.c[k] * lb[k] : p.c[k] * ub[k];
      if (p.c[k] == 0) continue;
      if (std::isinf(term))
        ++ninf;
      else
        finite += term;
    }
    ASSERT_EQ(op->ninf, ninf);
    ASSERT_NEAR(op->finite, finite, 1e-9 * (1 + op->magnitude));
  }
  // A look, then a change of an upper bound of a positive cost: no look.
  op->moved = true;
  char infeasible = 0;
  ASSERT_EQ(ZLMI_objprop_run(op, &box, &infeasible), 0);
  const int64_t looks = op->looks;
  int32_t pos = 0;
  while (p.c[pos] <= 0) ++pos;
  ASSERT_EQ(ZLMI_propbox_setbound(&box, pos, ub[pos] + 1, true, -1), 0);
  EXPECT_FALSE(op->moved);
  ASSERT_EQ(ZLMI_objprop_run(op, &box, &infeasible), 0);
  EXPECT_EQ(op->looks, looks);
  ZLMI_objprop_free(&op);
  EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(&box.events, ZLMI_EVENTTYPE_LBCHANGED), 0);
  EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(&box.events, ZLMI_EVENTTYPE_UBCHANGED), 0);
}

// A small random problem: integer variables in small boxes (one sometimes
// unbounded on one side), a continuous one in some, random rows.
Dense randomproblem(std::mt19937 &rng)
{
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  Dense d;
  const int n = pick(2, 5);
  for (int j = 0; j < n; ++j) {
    const double l = pick(-2, 1), u = l + pick(0, 4);
    d.addvar(pick(-4, 4), l, u, true);
  }
  if (rng() % 3 == 0) d.ub[0] = inf;
  const int m = pick(0, 3);
  for (int i = 0; i < m; ++i) {
    std::vector<double> a(n, 0.0);
    for (int j = 0; j < n; ++j)
      if (rng() % 2) a[j] = pick(-3, 3);
    const double side = pick(-4, 6);
    if (rng() % 2)
      d.addrow(a, -inf, side);
    else
      d.addrow(a, side, inf);
  }
  d.cfix = pick(-2, 2);
  return d;
}

// The integer points of d's box that meet p's rows.
std::vector<std::vector<double>> feasiblepoints(const Dense &d, const ZLMI_prob &p)
{
  std::vector<std::vector<double>> points;
  eachpoint(d, [&](const std::vector<double> &x) {
    if (ZLMI_prob_maxviol(p, x.data()) <= 1e-9) points.push_back(x);
  });
  return points;
}

TEST(MioObjectiveCutoff, NoBetterIntegerPointIsCutOff)
{
  std::mt19937 rng(11);
  int64_t tightened = 0, emptied = 0;
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    const Dense d = randomproblem(rng);
    const ZLMI_prob p = toprob(d);
    const std::vector<std::vector<double>> points = feasiblepoints(d, p);
    const double cutoff = points.empty() || rng() % 4 == 0
                              ? static_cast<double>(static_cast<int>(rng() % 9) - 4)
                              : ZLMI_prob_linobj(p, points[rng() % points.size()].data()) -
                                    static_cast<double>(rng() % 2);
    const propagated r = propagate(d, cutoff);
    tightened += r.changes;
    emptied += !r.feasible;
    for (const std::vector<double> &x : points) {
      if (ZLMI_prob_linobj(p, x.data()) > cutoff + 1e-9) continue;
      ASSERT_TRUE(r.feasible);
      for (size_t j = 0; j < x.size(); ++j) {
        EXPECT_GE(x[j], r.lb[j]);
        EXPECT_LE(x[j], r.ub[j]);
      }
    }
  }
  EXPECT_GT(tightened, 1000);
  EXPECT_GT(emptied, 100);
}

class MioObjectiveCutoffTask : public TaskFixture {
protected:
  // The optimizer object of d (minimized) on a fresh task with the
  // objective propagation switched to on and the given integer parameters.
  std::unique_ptr<ZLMI_zlmi> optimizer(const Dense &d, int32_t on,
                                       const std::vector<std::pair<int32_t, int32_t>> &params = {})
  {
    ZLM_deletetask(&task);
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_PROPAGATE_OBJECTIVE_CONSTRAINT, on), 0);
    for (auto [k, v] : params) EXPECT_EQ(ZLM_putintparam(task, k, v), 0);
    ZLMI_prob prob;
    EXPECT_EQ(miomain_buildfromtask(task, &prob), 0);
    const ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    EXPECT_EQ(s.nodeobjprop, on != 0);
    return std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  }
};

// Solved through the public interface with the objective propagation on and
// presolve off (the search does the work): the enumerated optimum, the
// solution judged by the checker on the task's own rows.
TEST_F(MioObjectiveCutoffTask, SolvedProblemsKeepTheOptimum)
{
  std::mt19937 rng(17);
  int32_t solved = 0;
  for (int t = 0; t < 80; ++t) {
    SCOPED_TRACE(t);
    Dense d = randomproblem(rng);
    if (std::isinf(d.ub[0])) d.ub[0] = d.lb[0] + 5;  // the enumeration would cut that box
    // A knapsack row over more variables makes the search branch.
    for (int j = 0; j < 6; ++j) d.addvar(-static_cast<double>(3 + rng() % 9), 0, 1, true);
    std::vector<double> w(d.c.size(), 0.0);
    for (size_t j = d.c.size() - 6; j < d.c.size(); ++j) w[j] = 2 + static_cast<double>(rng() % 9);
    d.addrow(w, -inf, 17);
    const ZLMI_prob p = toprob(d);
    bool feasible = false;
    double best = inf;
    eachpoint(d, [&](const std::vector<double> &x) {
      if (ZLMI_prob_maxviol(p, x.data()) > 1e-9) return;
      feasible = true;
      best = std::min(best, ZLMI_prob_linobj(p, x.data()));
    });
    solvedwith(d, ZLM_OBJECTIVE_SENSE_MINIMIZE,
               {{ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF},
                {ZLM_IPAR_MIO_PROPAGATE_OBJECTIVE_CONSTRAINT, ZLM_ON}},
               feasible, best);
    solved += feasible;
  }
  EXPECT_GT(solved, 30);
}

// With an incumbent, the propagated global box and the dives' propagation
// (a fixing, then the rows and the cutoff) keep every integer point of the
// rows better than the cutoff, found by enumeration, and tighten bounds by
// the cutoff on a good share of random problems.
TEST_F(MioObjectiveCutoffTask, GlobalBoxAndDivesKeepBetterPoints)
{
  std::mt19937 rng(29);
  int64_t global = 0, dive = 0;
  for (int t = 0; t < 400; ++t) {
    SCOPED_TRACE(t);
    const Dense d = randomproblem(rng);
    const std::unique_ptr<ZLMI_zlmi> o = optimizer(d, ZLM_ON);
    const ZLMI_prob &p = o->prob;
    const std::vector<std::vector<double>> points = feasiblepoints(d, p);
    if (points.empty()) continue;
    o->hasinc = true;
    o->incobj = ZLMI_prob_linobj(p, points[rng() % points.size()].data());
    const double cutoff = zlmi_getcutoff(o.get());
    std::vector<std::vector<double>> better;
    for (const std::vector<double> &x : points)
      if (ZLMI_prob_linobj(p, x.data()) <= cutoff) better.push_back(x);
    auto within = [&](const std::vector<double> &x, const double *lb, const double *ub) {
      for (size_t j = 0; j < x.size(); ++j)
        if (x[j] < lb[j] || x[j] > ub[j]) return false;
      return true;
    };
    zlmi_propagate_global(o.get());
    const ZLMI_propbase &b = o->propbase;
    EXPECT_EQ(b.cutoffchanges, o->stats.globalcutoffbounds);
    if (!better.empty()) ASSERT_TRUE(b.valid);
    for (const std::vector<double> &x : better) EXPECT_TRUE(within(x, b.lb.data(), b.ub.data()));
    global += o->stats.globalcutoffbounds;
    // A dive's fixing of a variable of the objective at a value of its
    // domain, propagated.
    const auto j = static_cast<int32_t>(rng() % d.c.size());
    std::vector<double> lb = o->glb, ub = o->gub;
    const double top = std::isinf(ub[j]) ? lb[j] + 12 : ub[j];
    lb[j] = ub[j] = lb[j] + static_cast<double>(rng() % static_cast<uint32_t>(top - lb[j] + 1));
    const bool feasible =
        zlmi_propagate(o.get(), lb.data(), ub.data(), nullptr, &o->stats.divecutoffbounds);
    for (const std::vector<double> &x : better) {
      if (x[j] != lb[j]) continue;
      ASSERT_TRUE(feasible);
      EXPECT_TRUE(within(x, lb.data(), ub.data()));
    }
    dive += o->stats.divecutoffbounds;
  }
  EXPECT_GT(global, 100);
  EXPECT_GT(dive, 100);
}

// Knapsacks whose search branches after its first incumbent: the nodes' and
// the dives' propagation tighten bounds by the cutoff only when it is
// switched on, and the optimum (checked on the original problem) is the same.
TEST_F(MioObjectiveCutoffTask, NodesTightenByTheCutoff)
{
  std::mt19937 rng(23);
  int64_t tightened = 0, dive = 0;
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    Dense d;
    for (int j = 0; j < 30; ++j) d.addvar(-static_cast<double>(10 + rng() % 40), 0, 1, true);
    for (int k = 0; k < 2; ++k) {
      std::vector<double> w(30);
      double sum = 0;
      for (double &v : w) sum += v = static_cast<double>(5 + rng() % 30);
      d.addrow(w, -inf, std::floor(sum / 3));
    }
    double best[2] = {0, 0};
    for (int on = 0; on < 2; ++on) {
      const std::unique_ptr<ZLMI_zlmi> o = optimizer(d, on,
                                                     {{ZLM_IPAR_MIO_CUT_CMIR, 0},
                                                      {ZLM_IPAR_MIO_CUT_GMI, 0},
                                                      {ZLM_IPAR_MIO_CUT_KNAPSACK_COVER, 0}});
      zlmi_solve(o.get());
      ASSERT_TRUE(o->hasinc);
      if (on) {
        tightened += o->stats.cutoffbounds;
        dive += o->stats.divecutoffbounds;
      } else {
        EXPECT_EQ(o->stats.cutoffbounds + o->stats.globalcutoffbounds + o->stats.divecutoffbounds,
                  0);
      }
      std::vector<double> x = o->incx;
      ZLMI_presolve_expand(o->presolved.stack, x.data());
      EXPECT_LE(ZLMI_prob_maxviol(o->presolved.original, x.data()), 1e-9);
      best[on] = ZLMI_prob_linobj(o->presolved.original, x.data());
    }
    EXPECT_NEAR(best[1], best[0], 1e-9);
  }
  EXPECT_GT(tightened, 0);
  EXPECT_GT(dive, 0);
}

}  // namespace
