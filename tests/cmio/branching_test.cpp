// Branching in the mixed-integer search: the pseudocost record's
// observations and queries, the candidate order and the branching
// directions on their cases, random problems solved under every direction
// and judged by the shared checker against their enumerated optimum, and
// the open nodes dropped when propagation empties the global box under the
// cutoff (sound only when no enumerated point beats the cutoff), and how a
// node's bounds meet a bound change that holds for them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/pointcase.h"
#include "cmio/presolvecase.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

using namespace presolvecase;

// A global record and a job's record over three variables.
struct pscostpair {
  ZLMI_settings s;
  ZLMI_pscost global, local;
  pscostpair()
  {
    EXPECT_EQ(ZLMI_pscost_create(3, &global, nullptr), 0);
    EXPECT_EQ(ZLMI_pscost_create(3, &local, &global), 0);
  }
  void observe(int32_t dir, int32_t j, double value, double gain)
  {
    ZLMI_pscost_update(s, &local, dir, j, value, gain);
  }
};

// The sum of each total's array, which the record keeps equal to it.
void expecttotals(const ZLMI_pscost &ps)
{
  double down = 0.0, up = 0.0;
  int64_t ndown = 0, nup = 0;
  for (size_t j = 0; j < ps.downsum.size(); ++j) {
    down += ps.downsum[j];
    up += ps.upsum[j];
    ndown += ps.downcount[j];
    nup += ps.upcount[j];
  }
  EXPECT_DOUBLE_EQ(ps.downtotal, down);
  EXPECT_DOUBLE_EQ(ps.uptotal, up);
  EXPECT_EQ(ps.downtotalcount, ndown);
  EXPECT_EQ(ps.uptotalcount, nup);
}

TEST(MioPseudocost, ObservationsAndQueries)
{
  pscostpair p;
  const ZLMI_pscost &ps = p.local;
  // No history at all: 1.0 in both directions.
  EXPECT_EQ(ZLMI_pscost_get(ps, 0, 0), 1.0);
  EXPECT_EQ(ZLMI_pscost_get(ps, 2, 1), 1.0);
  EXPECT_EQ(ZLMI_pscost_getaverage(ps, 1), 1.0);
  struct step {
    const char *what;
    int32_t dir, j;
    double value, gain;
    // Afterwards: pseudocost and count of (dir, j), and the direction's
    // average.
    double get;
    int64_t count;
    double average;
  };
  const std::vector<step> steps = {
      {"a gain of 3 over a distance of 0.25 down: 12 per unit", 0, 0, 2.25, 3.0, 12.0, 1, 12.0},
      {"a negative gain is an observation of no gain and still counts", 0, 0, 4.5, -2.0, 6.0, 2,
       6.0},
      {"an integral value moves the variable by half a unit", 1, 1, 3.0 + 1e-7, 2.0, 4.0, 1, 4.0},
      {"up over 0.75", 1, 2, 1.25, 3.0, 4.0, 1, 4.0},
      {"a gain that is no number says nothing", 1, 2, 1.5, std::nan(""), 4.0, 1, 4.0},
      {"an infinite gain says nothing", 0, 1, 1.5, HUGE_VAL, 6.0, 0, 6.0},
  };
  for (const step &c : steps) {
    SCOPED_TRACE(c.what);
    p.observe(c.dir, c.j, c.value, c.gain);
    EXPECT_DOUBLE_EQ(ZLMI_pscost_get(ps, c.j, c.dir), c.get);
    EXPECT_EQ(ZLMI_pscost_getcount(ps, c.j, c.dir), c.count);
    EXPECT_DOUBLE_EQ(ZLMI_pscost_getaverage(ps, c.dir), c.average);
    expecttotals(ps);
  }
  // A variable never observed down takes the mean of all down observations.
  EXPECT_DOUBLE_EQ(ZLMI_pscost_get(ps, 2, 0), 6.0);
  // Only the job's record changed.
  EXPECT_EQ(p.global.downtotalcount + p.global.uptotalcount, 0);
}

TEST(MioPseudocost, FractionalDistance)
{
  const ZLMI_settings s;
  struct distcase {
    double value;
    int32_t dir;
    double dist;
  };
  const std::vector<distcase> cases = {
      {2.25, 0, 0.25}, {2.25, 1, 0.75}, {-1.75, 0, 0.25},     {-1.75, 1, 0.75},
      {3.0, 0, 0.5},   {3.0, 1, 0.5},   {3.0 - 1e-6, 1, 0.5}, {3.0 + 1e-6, 0, 0.5},
  };
  for (const distcase &c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_NEAR(ZLMI_pscost_fracdist(s, c.value, c.dir), c.dist, 1e-12);
  }
}

// Queries add the job's figures and the global ones; a merge moves the
// job's figures into the global record and leaves the job's empty.
TEST(MioPseudocost, MergeIntoGlobal)
{
  pscostpair p;
  p.observe(0, 0, 0.5, 1.0);  // 2 per unit
  p.observe(1, 1, 0.5, 2.0);  // 4 per unit
  ZLMI_pscost_merge(&p.local);
  for (const ZLMI_pscost *ps : {&p.local}) {
    EXPECT_EQ(ps->downtotal + ps->uptotal, 0.0);
    EXPECT_EQ(ps->downtotalcount + ps->uptotalcount, 0);
    for (size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(ps->downsum[j] + ps->upsum[j], 0.0);
      EXPECT_EQ(ps->downcount[j] + ps->upcount[j], 0);
    }
  }
  EXPECT_DOUBLE_EQ(p.global.downtotal, 2.0);
  EXPECT_DOUBLE_EQ(p.global.uptotal, 4.0);
  expecttotals(p.global);
  // The job sees the global history and adds its own to it.
  EXPECT_DOUBLE_EQ(ZLMI_pscost_get(p.local, 0, 0), 2.0);
  p.observe(0, 0, 0.5, 3.0);  // 6 per unit
  EXPECT_DOUBLE_EQ(ZLMI_pscost_get(p.local, 0, 0), 4.0);
  EXPECT_EQ(ZLMI_pscost_getcount(p.local, 0, 0), 2);
  EXPECT_DOUBLE_EQ(ZLMI_pscost_getaverage(p.local, 0), 4.0);
  // A second merge adds exactly the job's totals.
  ZLMI_pscost_merge(&p.local);
  EXPECT_DOUBLE_EQ(p.global.downtotal, 8.0);
  EXPECT_EQ(p.global.downtotalcount, 2);
  EXPECT_DOUBLE_EQ(p.global.downsum[0], 8.0);
  EXPECT_EQ(p.global.downcount[0], 2);
  EXPECT_DOUBLE_EQ(ZLMI_pscost_get(p.local, 0, 0), 4.0);
}

// After a remap each variable holds its old mean as one observation; one
// without history keeps none, a removed one leaves, and a new one starts
// empty.
TEST(MioPseudocost, RemapKeepsMeans)
{
  pscostpair p;
  p.observe(0, 0, 0.5, 1.0);  // down 2, 6: mean 4
  p.observe(0, 0, 0.5, 3.0);
  p.observe(1, 0, 0.5, 5.0);  // up 10
  p.observe(1, 2, 0.5, 1.0);  // up 2 (variable 2 is removed)
  ZLMI_pscost_merge(&p.local);
  // New positions: 0 <- old 1, 1 <- old 0, 2 and 3 new; old 2 is gone.
  ASSERT_EQ(ZLMI_pscost_remap(&p.global, 4, {1, 0, -1, -1}), 0);
  ASSERT_EQ(p.global.downsum.size(), 4u);
  struct remapcase {
    int32_t j, dir;
    double sum;
    int64_t count;
  };
  const std::vector<remapcase> cases = {
      {1, 0, 4.0, 1}, {1, 1, 10.0, 1}, {0, 0, 0.0, 0}, {0, 1, 0.0, 0},
      {2, 0, 0.0, 0}, {2, 1, 0.0, 0},  {3, 0, 0.0, 0}, {3, 1, 0.0, 0},
  };
  for (const remapcase &c : cases) {
    SCOPED_TRACE(c.j * 2 + c.dir);
    EXPECT_DOUBLE_EQ(c.dir == 0 ? p.global.downsum[c.j] : p.global.upsum[c.j], c.sum);
    EXPECT_EQ(c.dir == 0 ? p.global.downcount[c.j] : p.global.upcount[c.j], c.count);
  }
  expecttotals(p.global);
  EXPECT_EQ(p.global.downtotalcount, 1);
  EXPECT_EQ(p.global.uptotalcount, 1);
  // The job's record follows the new size before its next use.
  EXPECT_EQ(ZLMI_pscost_create(4, &p.local, &p.global), 0);
  EXPECT_DOUBLE_EQ(ZLMI_pscost_get(p.local, 1, 0), 4.0);
  EXPECT_DOUBLE_EQ(ZLMI_pscost_get(p.local, 3, 1), 10.0);
  ZLMI_pscost_free(&p.local);
  EXPECT_TRUE(p.local.downsum.empty());
  EXPECT_EQ(p.local.parent, nullptr);
  ZLMI_pscost_free(nullptr);
}

class MioBranching : public TaskFixture {
protected:
  // The optimizer object of d (minimized) on a fresh task with the given
  // integer parameters.
  std::unique_ptr<ZLMI_zlmi> optimizer(const Dense &d,
                                       const std::vector<std::pair<int32_t, int32_t>> &params = {})
  {
    ZLM_deletetask(&task);
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
    for (auto [k, v] : params) EXPECT_EQ(ZLM_putintparam(task, k, v), 0);
    ZLMI_prob prob;
    EXPECT_EQ(miomain_buildfromtask(task, &prob), 0);
    const ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    return std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  }
};

// Binaries come before general integers whatever their products; among
// equals the larger product, then the lower position; fixed and integral
// variables are no candidates.
TEST_F(MioBranching, CandidateOrder)
{
  Dense d;
  d.addvar(1, 0, 5, true);  // general integer
  d.addvar(1, 0, 1, true);  // binary
  d.addvar(1, 0, 1, true);  // binary
  d.addvar(1, 0, 9, true);  // general integer
  d.addvar(1, 0, 4, false);
  const std::unique_ptr<ZLMI_zlmi> o = optimizer(d);
  ASSERT_EQ(o->prob.numvar, 5);
  std::vector<double> lb = o->glb, ub = o->gub;
  // Without history the products are f (1 - f): largest for the general
  // integer at 2.5, but the binaries go first; among them 0.5 beats 0.2.
  EXPECT_EQ(zlmi_branchvar(o.get(), {2.5, 0.2, 0.5, 3.5, 1.5}, lb, ub), 2);
  // Equal products: the lower position.
  EXPECT_EQ(zlmi_branchvar(o.get(), {2.5, 0.5, 0.5, 3.5, 1.5}, lb, ub), 1);
  // Binaries integral: the general integers, equal products, lower position.
  EXPECT_EQ(zlmi_branchvar(o.get(), {2.5, 0.0, 1.0, 3.5, 1.5}, lb, ub), 0);
  // A binary fixed at the node is no candidate, nor is the continuous one.
  lb[1] = ub[1] = 0.0;
  lb[2] = ub[2] = 1.0;
  EXPECT_EQ(zlmi_branchvar(o.get(), {2.0, 0.0, 1.0, 3.5, 1.5}, lb, ub), 3);
  EXPECT_EQ(zlmi_branchvar(o.get(), {2.0, 0.0, 1.0, 3.0, 1.5}, lb, ub), -1);
  // History: the general integer 3 gains much per unit in both directions,
  // the general integer 0 little.
  ZLMI_pscost_update(o->s, &o->pscost, 0, 0, 0.5, 0.5);
  ZLMI_pscost_update(o->s, &o->pscost, 1, 0, 0.5, 0.5);
  ZLMI_pscost_update(o->s, &o->pscost, 0, 3, 0.5, 50.0);
  ZLMI_pscost_update(o->s, &o->pscost, 1, 3, 0.5, 50.0);
  EXPECT_EQ(zlmi_branchvar(o.get(), {2.5, 0.0, 1.0, 3.5, 1.5}, lb, ub), 3);
}

TEST_F(MioBranching, PreferredDirections)
{
  Dense d;
  d.addvar(1, 0, 10, true);
  d.addvar(1, 0, 10, true);
  struct dircase {
    const char *what;
    int32_t code;
    double v, lb, ub;
    int32_t up;
  };
  const std::vector<dircase> cases = {
      {"free goes up", ZLM_BRANCH_DIR_FREE, 2.2, 0, 10, 1},
      {"up", ZLM_BRANCH_DIR_UP, 2.2, 0, 10, 1},
      {"down", ZLM_BRANCH_DIR_DOWN, 2.8, 0, 10, 0},
      {"near, fraction below one half", ZLM_BRANCH_DIR_NEAR, 2.2, 0, 10, 0},
      {"near, fraction one half", ZLM_BRANCH_DIR_NEAR, 2.5, 0, 10, 1},
      {"far, fraction below one half", ZLM_BRANCH_DIR_FAR, 2.2, 0, 10, 1},
      {"far, fraction one half", ZLM_BRANCH_DIR_FAR, 2.5, 0, 10, 0},
      {"below the root value", ZLM_BRANCH_DIR_ROOT_LP, 2.5, 0, 10, 0},
      {"above the root value", ZLM_BRANCH_DIR_ROOT_LP, 4.5, 0, 10, 1},
      {"at the root value within tolerance", ZLM_BRANCH_DIR_ROOT_LP, 3.0 - 1e-12, 0, 10, 1},
      {"guided, incumbent above", ZLM_BRANCH_DIR_GUIDED, 2.5, 0, 10, 1},
      {"guided, incumbent below", ZLM_BRANCH_DIR_GUIDED, 7.5, 0, 10, 0},
      {"pseudocost, cheaper up", ZLM_BRANCH_DIR_PSEUDOCOST, 2.5, 0, 10, 1},
      {"pseudocost, cheaper down", ZLM_BRANCH_DIR_PSEUDOCOST, 2.1, 0, 10, 0},
      {"room, more above", ZLMI_BRANCHDIR_ROOM, 2.5, 0, 10, 0},
      {"room, more below", ZLMI_BRANCHDIR_ROOM, 7.5, 0, 10, 1},
      {"room, half a unit more below", ZLMI_BRANCHDIR_ROOM, 2.5, 0, 5, 1},
  };
  for (const dircase &c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<ZLMI_zlmi> o = optimizer(d);
    o->s.branchdir = c.code;
    o->rootsol.x = {3.0, 3.0};
    o->hasinc = true;
    o->incx = {5.0, 5.0};
    // Down costs 10 per unit, up 2: at 2.5 up is cheaper; at 2.1 the down
    // distance is so short that down is.
    ZLMI_pscost_update(o->s, &o->pscost, 0, 0, 0.5, 5.0);
    ZLMI_pscost_update(o->s, &o->pscost, 1, 0, 0.5, 1.0);
    EXPECT_EQ(zlmi_preferreddir(o.get(), 0, c.v, c.lb, c.ub), c.up);
  }
  // Guided without an incumbent goes up.
  const std::unique_ptr<ZLMI_zlmi> o = optimizer(d);
  o->s.branchdir = ZLM_BRANCH_DIR_GUIDED;
  EXPECT_EQ(zlmi_preferreddir(o.get(), 0, 7.5, 0, 10), 1);
}

// Small random problems: integer variables in small boxes with random rows,
// and a knapsack over more binaries that makes the search branch.
Dense branchingproblem(std::mt19937 &rng)
{
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  Dense d;
  const int n = pick(2, 4);
  for (int j = 0; j < n; ++j) {
    const double l = pick(-2, 1);
    d.addvar(pick(-4, 4), l, l + pick(1, 4), true);
  }
  for (int i = pick(1, 3); i > 0; --i) {
    std::vector<double> a(n, 0.0);
    for (int j = 0; j < n; ++j)
      if (rng() % 2) a[j] = pick(-3, 3);
    if (rng() % 2)
      d.addrow(a, -inf, pick(-2, 6));
    else
      d.addrow(a, pick(-4, 2), inf);
  }
  for (int j = 0; j < 6; ++j) d.addvar(-static_cast<double>(pick(3, 11)), 0, 1, true);
  std::vector<double> w(d.c.size(), 0.0);
  for (size_t j = d.c.size() - 6; j < d.c.size(); ++j) w[j] = pick(2, 10);
  w[0] = pick(-2, 2);
  d.addrow(w, -inf, pick(12, 22));
  return d;
}

// The enumerated optimum of d: false when it has no feasible point.
bool enumerated(const Dense &d, double *best)
{
  const ZLMI_prob p = toprob(d);
  bool feasible = false;
  *best = inf;
  eachpoint(d, [&](const std::vector<double> &x) {
    if (ZLMI_prob_maxviol(p, x.data()) > 1e-9) return;
    feasible = true;
    *best = std::min(*best, ZLMI_prob_linobj(p, x.data()));
  });
  return feasible;
}

// Every branching direction, the variable selection with strong branching,
// with presolve and root cuts off (the search does the work): the
// enumerated optimum, the solution judged by the checker.
TEST_F(MioBranching, EveryDirectionKeepsTheOptimum)
{
  std::mt19937 rng(41);
  int32_t solved = 0;
  for (int t = 0; t < 48; ++t) {
    SCOPED_TRACE(t);
    const Dense d = branchingproblem(rng);
    double best = inf;
    const bool feasible = enumerated(d, &best);
    const int32_t dir = t % 8;
    solvedwith(d, ZLM_OBJECTIVE_SENSE_MINIMIZE,
               {{ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF},
                {ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 0},
                {ZLM_IPAR_MIO_BRANCH_DIR, dir},
                {ZLM_IPAR_MIO_VAR_SELECTION,
                 t % 3 == 0 ? ZLM_MIO_VAR_SELECTION_STRONG : ZLM_MIO_VAR_SELECTION_FREE}},
               feasible, best);
    solved += feasible;
  }
  EXPECT_GT(solved, 20);
}

// With the incumbent at the enumerated optimum and the objective
// propagation on, the propagated global box under the cutoff is often
// empty; it is called empty only when no enumerated point beats the cutoff,
// and then the next round drops every open node.
TEST_F(MioBranching, EmptyGlobalBoxDropsTheOpenNodes)
{
  std::mt19937 rng(43);
  int32_t emptied = 0;
  for (int t = 0; t < 800; ++t) {
    SCOPED_TRACE(t);
    const Dense d = branchingproblem(rng);
    const std::unique_ptr<ZLMI_zlmi> o =
        optimizer(d, {{ZLM_IPAR_MIO_PROPAGATE_OBJECTIVE_CONSTRAINT, ZLM_ON}});
    const ZLMI_prob &p = o->prob;
    std::vector<std::vector<double>> points;
    eachpoint(d, [&](const std::vector<double> &x) {
      if (ZLMI_prob_maxviol(p, x.data()) <= 1e-9) points.push_back(x);
    });
    if (points.empty()) continue;
    // An incumbent at a random feasible point, often the best.
    const std::vector<double> &inc = points[rng() % points.size()];
    o->hasinc = true;
    o->incobj = ZLMI_prob_linobj(p, inc.data());
    for (const std::vector<double> &x : points)
      if (rng() % 2 == 0) o->incobj = std::min(o->incobj, ZLMI_prob_linobj(p, x.data()));
    const double cutoff = zlmi_getcutoff(o.get());
    bool better = false;
    for (const std::vector<double> &x : points)
      better = better || ZLMI_prob_linobj(p, x.data()) <= cutoff;
    zlmi_propagate_global(o.get());
    if (better) {
      EXPECT_FALSE(o->propbase.empty);
      continue;
    }
    if (!o->propbase.empty) continue;
    ++emptied;
    // Two open nodes; the round drops both and solves none.
    for (int k = 0; k < 2; ++k) {
      auto node = std::make_unique<ZLMI_node>();
      node->id = o->nextid++;
      node->bound = -inf;
      ZLMI_nodestore_push(&o->store, std::move(node));
    }
    std::vector<int64_t> dives;
    ASSERT_EQ(zlmi_parallel_solve_nodes(o.get(), 1, &dives), ZLMI_RES_OK);
    EXPECT_EQ(ZLMI_nodestore_count(&o->store), 0);
    EXPECT_EQ(o->stats.globalprunednodes, 2);
    EXPECT_EQ(o->stats.solvednodes, 0);
    EXPECT_TRUE(dives.empty());
  }
  EXPECT_GT(emptied, 30);
}

// A bound change within the tolerances of the opposite bound snaps onto it
// rather than closing the node; one that moves a bound by no more than the
// zero tolerance leaves it; one past the feasibility tolerance closes it.
TEST(MioGlobalBound, SnapsTightensOrCloses)
{
  const ZLMI_settings s;
  struct Case {
    double lo, up;  // the bound change
    double lb, ub;  // the node's bounds before
    bool feasible;
    double wantlb, wantub;
  };
  const Case cases[] = {
      {1e-12 + 2.0, inf, 0.0, 2.0, true, 2.0, 2.0},  // 1e-12 above the upper bound: snapped
      {2.0000000000001, inf, 0.0, 2.0, true, 2.0, 2.0},
      {2.0 - 1e-12, inf, 0.0, 2.0, true, 2.0, 2.0},  // within the snap tolerance below
      {2e-9, inf, 0.0, 5.0, true, 2e-9, 5.0},        // tightens by more than 1e-9
      {5e-10, inf, 0.0, 5.0, true, 0.0, 5.0},        // by less: unchanged
      {2.0 + 1e-5, inf, 0.0, 2.0, false, 0.0, 2.0},  // past the feasibility tolerance
      {-inf, 1.0 - 1e-8, 1.0, 3.0, true, 1.0, 1.0},  // an upper bound snapped onto the lower
      {-inf, 1.0 - 1e-5, 1.0, 3.0, false, 1.0, 3.0},
      {1.0, 2.0, 0.0, 3.0, true, 1.0, 2.0},
      {-inf, inf, 0.0, 3.0, true, 0.0, 3.0},
  };
  for (const Case &c : cases) {
    double lb = c.lb, ub = c.ub;
    EXPECT_EQ(zlmi_applyglobalbound(s, c.lo, c.up, &lb, &ub), c.feasible) << c.lo << " " << c.up;
    if (!c.feasible) continue;
    EXPECT_EQ(lb, c.wantlb) << c.lo << " " << c.up;
    EXPECT_EQ(ub, c.wantub) << c.lo << " " << c.up;
    EXPECT_LE(lb, ub);
  }
}

// The children's bound changes split the domain in two also where the value
// lies within the integrality tolerance of an integer.
TEST(MioBranchingBound, ChildrenSplitTheDomain)
{
  const ZLMI_settings s;
  struct Case {
    double v, ub;
    double downub, uplb;
  };
  const Case cases[] = {
      {2.5, 10.0, 2.0, 3.0},       {-1.25, 10.0, -2.0, -1.0},
      {1.0, 1.0, 0.0, 1.0},  // a binary at 1: children fixed to 0 and 1
      {1.0 - 1e-7, 1.0, 0.0, 1.0}, {1.0 + 1e-7, 1.0, 0.0, 1.0},
      {0.0, 1.0, 0.0, 1.0},        {1e-7, 1.0, 0.0, 1.0},
      {3.0, 7.0, 3.0, 4.0},        {0.5 + 1e-5, 1.0, 0.0, 1.0},
  };
  for (const Case &c : cases) {
    const ZLMI_bndchg down = zlmi_applybranching(s, 4, c.v, c.ub, 0);
    const ZLMI_bndchg up = zlmi_applybranching(s, 4, c.v, c.ub, 1);
    EXPECT_EQ(down.j, 4);
    EXPECT_EQ(up.j, 4);
    EXPECT_EQ(down.lo, -inf) << c.v;
    EXPECT_EQ(down.up, c.downub) << c.v;
    EXPECT_EQ(up.lo, c.uplb) << c.v;
    EXPECT_EQ(up.up, inf) << c.v;
  }
  // On the children of a node: the parent's changes stay first, and a
  // general integer at the integral value 3 in [0, 7] splits into [0, 3]
  // and [4, 7].
  ZLMI_node parent;
  parent.changes.push_back({1, 2.0, inf});
  for (int32_t dir = 0; dir < 2; ++dir) {
    std::unique_ptr<ZLMI_node> c;
    ASSERT_EQ(ZLMI_node_create(1 + dir, &parent, -1, 0, 0.0, &c), 0);
    ZLMI_node_applybranching(s, c.get(), 4, 3.0, 7.0, dir);
    ASSERT_EQ(c->changes.size(), 2u);
    EXPECT_EQ(c->changes[0].j, 1);
    EXPECT_EQ(c->branchvar, 4);
    EXPECT_EQ(c->branchdir, dir);
    EXPECT_EQ(c->branchvalue, 3.0);
    std::vector<double> lb = {0, 0, 0, 0, 0}, ub = {9, 9, 9, 9, 7};
    ZLMI_node_getboundsarrays(*c, lb.data(), ub.data());
    EXPECT_EQ(lb[4], dir == 0 ? 0.0 : 4.0);
    EXPECT_EQ(ub[4], dir == 0 ? 3.0 : 7.0);
    EXPECT_EQ(lb[1], 2.0);
  }
}

}  // namespace
