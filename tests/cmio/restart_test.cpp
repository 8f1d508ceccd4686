// Restarts of branch and bound: the hull of the open nodes, the closed share
// of the tree, the restart rule's votes and thresholds, and a restart in the
// middle of a search that keeps the optimum (judged by the checker) and
// counts the nodes of both searches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cmio/include/cutgen.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/restart.h"
#include "cmio/mioload.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

class Restart : public mioload::TaskFixture {
protected:
  // A knapsack with n binaries, maximized, loaded into the task.
  void knapsack(uint32_t seed, int32_t n, int32_t rows)
  {
    std::mt19937 rng(seed);
    std::vector<double> c(n), lb(n, 0.0), ub(n, 1.0);
    for (double &x : c) x = std::uniform_int_distribution<int>(10, 80)(rng);
    mioload::putvariables(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE, c, lb, ub,
                          std::vector<bool>(n, true));
    ASSERT_EQ(ZLM_appendcons(task, rows), 0);
    knapsackrows(rng, rows, n, 2.0);
  }

  // Rows 0 .. rows - 1 over the first n variables, random weights in
  // [5, 60], each bounded by its weights' sum over divisor.
  void knapsackrows(std::mt19937 &rng, int32_t rows, int32_t n, double divisor)
  {
    std::uniform_int_distribution<int> w(5, 60);
    std::vector<int32_t> sub(n);
    for (int32_t j = 0; j < n; ++j) sub[j] = j;
    for (int32_t i = 0; i < rows; ++i) {
      std::vector<double> a(n);
      double total = 0.0;
      for (double &x : a) total += x = w(rng);
      ASSERT_EQ(ZLM_putarow(task, i, n, sub.data(), a.data()), 0);
      ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -inf, std::floor(total / divisor)), 0);
    }
  }

  // A knapsack with n binaries x and n / 2 integers t_i in [0, 2] bound by
  // the equations t_i = x_2i + x_2i+1, the t in the knapsack rows too:
  // once bounds fix one x of a pair, the presolve aggregates its equation.
  void linked(uint32_t seed, int32_t n, int32_t rows)
  {
    std::mt19937 rng(seed);
    const int32_t m = n / 2, all = n + m;
    std::vector<double> c(all), lb(all, 0.0), ub(all, 1.0);
    for (double &x : c) x = std::uniform_int_distribution<int>(10, 80)(rng);
    for (int32_t i = 0; i < m; ++i) {
      ub[n + i] = 2.0;
      c[n + i] = -0.5 * c[n + i];
    }
    mioload::putvariables(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE, c, lb, ub,
                          std::vector<bool>(all, true));
    ASSERT_EQ(ZLM_appendcons(task, rows + m), 0);
    knapsackrows(rng, rows, all, 3.0);
    for (int32_t i = 0; i < m; ++i) {
      const int32_t s3[3] = {2 * i, 2 * i + 1, n + i};
      const double a3[3] = {1.0, 1.0, -1.0};
      ASSERT_EQ(ZLM_putarow(task, rows + i, 3, s3, a3), 0);
      ASSERT_EQ(ZLM_putconbound(task, rows + i, ZLM_BK_FX, 0.0, 0.0), 0);
    }
  }

  // An open node at a depth with bound changes.
  void pushnode(int32_t depth, std::vector<ZLMI_bndchg> changes)
  {
    auto n = std::make_unique<ZLMI_node>();
    n->id = o->nextid++;
    n->depth = depth;
    n->changes = std::move(changes);
    ZLMI_nodestore_push(&o->store, std::move(n));
  }

  // The incumbent judged by the checker on the task's problem; its objective.
  double judge() { return mioload::judgeincumbent(task, *o); }

  // The optimum of a solve without presolve and without root passes: its
  // series of runs begins at its last, so that no pass is due.
  double nopasses()
  {
    make(0);
    o->s.presolve = false;
    o->restart.presolveruns = ZLMI_PRESOLVE_MAXRUNS - 1;
    EXPECT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
    EXPECT_EQ(o->stats.rootpasses, 0);
    EXPECT_EQ(o->stats.presolveruns, 1);
    const double opt = judge();
    o.reset();
    return opt;
  }
};

TEST_F(Restart, HullOfTheOpenNodes)
{
  // Four variables in [0, 10]. x0 is raised in every node (to 2 and 4: the
  // hull's lower bound is 2); x1 is lowered in every node, twice in one
  // (the node's bound is the tighter, 5; the hull's is 7); x2 is raised in
  // all but one node and keeps its bound; x3 is fixed by one node only. An
  // empty node (x3 in [6, 5]) holds no solution and takes no part.
  knapsack(1, 4, 1);
  for (int32_t j = 0; j < 4; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0), 0);
  make(10);
  pushnode(2, {{0, 2, inf}, {1, -inf, 7}, {2, 3, inf}});
  pushnode(3, {{0, 4, inf}, {1, -inf, 6}, {1, -inf, 5}, {2, 1, inf}});
  pushnode(1, {{0, 3, inf}, {1, -inf, 7}, {3, 4, 4}});
  pushnode(1, {{0, 2, inf}, {1, -inf, 2}});
  pushnode(4, {{3, 6, inf}, {3, -inf, 5}, {0, 9, 9}});
  int64_t moved = 0;
  zlmi_tighten_to_open_nodes(o.get(), &moved);
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(o->glb[0], 2.0);
  EXPECT_EQ(o->gub[0], 10.0);
  EXPECT_EQ(o->glb[1], 0.0);
  EXPECT_EQ(o->gub[1], 7.0);
  EXPECT_EQ(o->glb[2], 0.0);
  EXPECT_EQ(o->glb[3], 0.0);
  EXPECT_EQ(o->gub[3], 10.0);
  // Without open nodes nothing moves.
  ZLMI_nodestore_clear(&o->store);
  zlmi_tighten_to_open_nodes(o.get(), &moved);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(o->glb[0], 2.0);
}

TEST_F(Restart, ClosedShareOfTheTree)
{
  knapsack(1, 4, 1);
  make(10);
  EXPECT_EQ(zlmi_closedfraction(o.get()), 1.0);
  pushnode(0, {});
  EXPECT_EQ(zlmi_closedfraction(o.get()), 0.0);
  ZLMI_nodestore_clear(&o->store);
  pushnode(1, {});
  pushnode(2, {});
  pushnode(3, {});
  EXPECT_DOUBLE_EQ(zlmi_closedfraction(o.get()), 0.125);
}

TEST_F(Restart, RuleVotesBeforeItRestarts)
{
  // A stalled tree: one open node that never changes and no leaves, so
  // that after the first check (at 1000 solved nodes, which only records
  // the tree) every check, 100 nodes later each, estimates a huge tree and
  // votes; the vote reaching the threshold floor(1.5^R m 10 + 0.5)
  // restarts. The model has 32 binaries, 8 of them fixed by their bounds:
  // the presolve leaves 24 variables, and m is the share of those not
  // fixed, so the 8 never lower the threshold; fixings of the search do.
  knapsack(3, 32, 3);
  for (int32_t j = 24; j < 32; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FX, 0.0, 0.0), 0);
  struct rulecase {
    int32_t done;         // restarts done, R
    int32_t searchfixed;  // of the 24 variables, fixed in the search
    int32_t threshold;
  };
  const rulecase cases[] = {{0, 0, 10}, {1, 0, 15}, {0, 12, 5}, {1, 12, 8}};
  for (const rulecase &c : cases) {
    SCOPED_TRACE(testing::Message() << "restarts done " << c.done << ", fixed " << c.searchfixed);
    make(10);
    o->s.presolve = false;
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP) << "the model is solved first";
    ASSERT_EQ(o->stats.presolved.numvar, 24);
    const double opt = o->incobj;
    o->glb = o->prob.lb;
    o->gub = o->prob.ub;
    // Fixed where the incumbent lies, so that the restart's search keeps it.
    for (int32_t j = 0; j < c.searchfixed; ++j) o->glb[j] = o->gub[j] = std::round(o->incx[j]);
    ZLMI_nodestore_clear(&o->store);
    o->restart = ZLMI_restartstate{};
    o->restart.count = c.done;
    o->restart.baseid = o->nextid;
    o->restart.basebranches = o->stats.branches;
    o->restart.basenodes = o->stats.solvednodes;
    pushnode(3, {});
    bool restarted = false;
    o->stats.solvednodes += 999;
    ASSERT_EQ(zlmi_check_restart(o.get(), &restarted), ZLMI_RES_OK);
    EXPECT_EQ(o->restart.lastnodes, 0) << "no check before 1000 nodes";
    o->stats.solvednodes += 1;
    ASSERT_EQ(zlmi_check_restart(o.get(), &restarted), ZLMI_RES_OK);
    EXPECT_EQ(o->restart.lastnodes, 1000);
    EXPECT_EQ(o->restart.votes, 0);
    // A check that only recorded the tree leaves the check point: the
    // next round votes at once.
    EXPECT_EQ(o->restart.nextcheck, 1000);
    for (int32_t v = 1; v < c.threshold; ++v) {
      o->stats.solvednodes += v == 1 ? 1 : 100;
      ASSERT_EQ(zlmi_check_restart(o.get(), &restarted), ZLMI_RES_OK);
      ASSERT_FALSE(restarted) << "vote " << v;
      EXPECT_EQ(o->restart.votes, v);
      // A check before the next check point does nothing.
      o->stats.solvednodes += 1;
      ASSERT_EQ(zlmi_check_restart(o.get(), &restarted), ZLMI_RES_OK);
      o->stats.solvednodes -= 1;
      EXPECT_EQ(o->restart.votes, v);
    }
    o->stats.solvednodes += 100;
    const int32_t r = zlmi_check_restart(o.get(), &restarted);
    EXPECT_TRUE(restarted);
    EXPECT_EQ(r, ZLMI_RES_TRM_MIO_ABS_GAP);
    EXPECT_EQ(o->restart.count, c.done + 1);
    EXPECT_EQ(o->incobj, opt);
  }
}

TEST_F(Restart, LimitStopsTheRule)
{
  knapsack(3, 12, 2);
  make(0);
  pushnode(3, {});
  bool restarted = true;
  for (int32_t k = 0; k < 20; ++k) {
    o->stats.solvednodes += 1000;
    ASSERT_EQ(zlmi_check_restart(o.get(), &restarted), ZLMI_RES_OK);
    EXPECT_FALSE(restarted);
  }
  EXPECT_EQ(o->restart.votes, 0);
  ASSERT_EQ(zlmi_restart(o.get(), &restarted), ZLMI_RES_OK);
  EXPECT_FALSE(restarted);
  EXPECT_EQ(ZLMI_nodestore_count(&o->store), 1);
}

TEST_F(Restart, KeptRowsAreCrushedIntoTheNewVariables)
{
  // Learned rows of each kind collected from the store (all, or those that
  // tightened a bound or were not propagated yet), then handed to a store over the variables after
  // a new substitution x0 = x1 + 1 and a merge of x2 and x3: the row over x0 comes back over x1
  // with its side moved, the row naming x3 is dropped, and the kinds are kept.
  knapsack(1, 4, 1);
  make(10);
  ZLMI_conflictstore_init(&o->conflicts, o->prob);
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&o->conflicts, {{0, 2}, {1.0, 1.0}, 2.0, inf}, 0));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&o->conflicts, {{3, 1}, {1.0, 1.0}, -inf, 1.0}, 1));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&o->conflicts, {{1}, {2.0}, -inf, 1.0}, 2));
  // Useful: a row that reduced a domain, or one not propagated yet.
  o->conflicts.score = {0.0, 0.0, 3.0};
  o->conflicts.passes = {4, 0, 4};
  std::vector<ZLMI_conflictrow> useful[3];
  ASSERT_EQ(zlmi_collect_rows(o.get(), useful, true), ZLMI_RES_OK);
  EXPECT_EQ(useful[0].size(), 0u);
  EXPECT_EQ(useful[1].size(), 1u);
  EXPECT_EQ(useful[2].size(), 1u);
  std::vector<ZLMI_conflictrow> rows[3];
  ASSERT_EQ(zlmi_collect_rows(o.get(), rows, false), ZLMI_RES_OK);
  ZLMI_presolve_record sub;
  sub.j = 0;
  sub.aj = 1.0;
  sub.rhs = 1.0;
  sub.ind = {1};
  sub.val = {-1.0};
  ZLMI_presolve_record merge;
  merge.kind = ZLMI_presolve_record::MERGE;
  merge.j = 2;
  merge.k = 3;
  merge.ratio = 1.0;
  const size_t first = o->presolved.stack.size();
  o->presolved.stack.push_back(sub);
  o->presolved.stack.push_back(merge);
  ZLMI_conflictstore_init(&o->conflicts, o->prob);
  // The rows of kinds 0 and 1 name a variable of the merge (x2, after the
  // substitution, and x3) and go.
  ASSERT_EQ(zlmi_distribute_rows(o.get(), rows, first), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_conflictstore_getnumrows(o->conflicts), 1);
  EXPECT_EQ(o->conflicts.kind[0], 2);
  EXPECT_EQ(o->conflicts.rows[0].ind, std::vector<int32_t>{1});
  for (const auto &r : rows) EXPECT_TRUE(r.empty());
  // Without the merge the first row comes back over x1 and x2.
  std::vector<ZLMI_conflictrow> again[3];
  again[0].push_back({{0, 2}, {1.0, 1.0}, 2.0, inf});
  o->presolved.stack.pop_back();
  ZLMI_conflictstore_init(&o->conflicts, o->prob);
  ASSERT_EQ(zlmi_distribute_rows(o.get(), again, first), ZLMI_RES_OK);
  ASSERT_EQ(ZLMI_conflictstore_getnumrows(o->conflicts), 1);
  EXPECT_EQ(o->conflicts.kind[0], 0);
  EXPECT_EQ(o->conflicts.rows[0].ind, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(o->conflicts.rows[0].lo, 1.0);
}

TEST_F(Restart, SearchRestartedInTheMiddleKeepsTheOptimum)
{
  // The search stops at a branching limit with open nodes; a restart then
  // tightens to their hull, turns the root cuts into rows, presolves and solves again
  // from the root. The optimum is that of an uninterrupted search, judged
  // by the checker, and the node count covers both searches; on one
  // thread and with four jobs. The presolve runs again on the hull and
  // aggregates equations whose pairs the hull fixed in part; the incumbent
  // and the learned rows are crushed into its variables.
  int32_t represolved = 0;
  for (uint32_t seed : {4u, 5u, 6u, 7u}) {
    const int32_t threads = seed == 5u ? 4 : 1;
    SCOPED_TRACE(testing::Message() << "seed " << seed << " threads " << threads);
    TearDown();
    SetUp();
    linked(seed, 60, 8);
    make(0);
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
    const double opt = judge();
    o.reset();
    make(1, threads);
    o->s.maxbranches = 10;
    o->s.relgaptol = 0.0;
    // The first search's presolve is the last run it may make: it makes no
    // further root pass, so that what its root fixed is left to the
    // restart's presolve.
    o->restart.presolveruns = ZLMI_PRESOLVE_MAXRUNS - 1;
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_MAX_BRANCHS);
    ASSERT_EQ(o->stats.rootpasses, 0);
    ASSERT_GT(ZLMI_nodestore_count(&o->store), 0);
    const int32_t rows = o->prob.numcon;
    const int32_t cuts = o->cutgen ? o->cutgen->rows.size() : 0;
    const int64_t nodes = o->stats.solvednodes;
    o->s.maxbranches = -1;
    const size_t recs = o->presolved.stack.size();
    const int32_t runs = o->stats.presolveruns, passes = o->stats.rootpasses;
    // The pseudocosts go into the new search with one observation of each
    // variable's mean per direction (the variables keep their positions):
    // looked at in the first event after the restart's own, the begin of
    // its presolve.
    const ZLMI_pscost before = o->pscost;
    ASSERT_GT(before.downtotalcount + before.uptotalcount, 0);
    bool sawrestart = false, checked = false;
    std::vector<int32_t> presolveevents;
    ZLMI_zlmi *oo = o.get();
    o->callback = [&](int32_t event) {
      if (sawrestart && (event == ZLMI_EVENT_BEGIN_PRESOLVE || event == ZLMI_EVENT_END_PRESOLVE))
        presolveevents.push_back(event);
      if (event == ZLMI_EVENT_RESTART) {
        sawrestart = true;
      } else if (sawrestart && !checked) {
        checked = true;
        const ZLMI_pscost &ps = oo->pscost;
        EXPECT_EQ(ps.downsum.size(), before.downsum.size());
        for (size_t j = 0; j < ps.downsum.size() && j < before.downsum.size(); ++j) {
          EXPECT_EQ(ps.downcount[j], before.downcount[j] > 0 ? 1 : 0);
          EXPECT_EQ(ps.upcount[j], before.upcount[j] > 0 ? 1 : 0);
          if (before.downcount[j] > 0)
            EXPECT_DOUBLE_EQ(ps.downsum[j], before.downsum[j] / before.downcount[j]);
          if (before.upcount[j] > 0)
            EXPECT_DOUBLE_EQ(ps.upsum[j], before.upsum[j] / before.upcount[j]);
        }
      }
      return 0;
    };
    double bound = 0.0;
    ASSERT_TRUE(zlmi_getbestbound(o.get(), &bound));
    bool restarted = false;
    const int32_t r = zlmi_restart(o.get(), &restarted);
    EXPECT_TRUE(checked);
    // The bound of the first search floors the bound of the second, and
    // the optimum lies above it.
    EXPECT_TRUE(o->globalboundset);
    EXPECT_GE(o->globalbound, bound);
    EXPECT_LE(bound, o->incobj + 1e-9 * (1.0 + std::fabs(o->incobj)));
    o->callback = nullptr;
    EXPECT_TRUE(restarted);
    EXPECT_EQ(r, ZLMI_RES_TRM_MIO_ABS_GAP);
    EXPECT_EQ(o->restart.count, 1);
    // The restart's presolve is a run of its own, told and counted as one,
    // the first since the restart; each root pass of the new search adds
    // one more.
    const int32_t after = o->stats.rootpasses - passes;
    std::vector<int32_t> want;
    for (int32_t k = 0; k <= after; ++k) {
      want.push_back(ZLMI_EVENT_BEGIN_PRESOLVE);
      want.push_back(ZLMI_EVENT_END_PRESOLVE);
    }
    EXPECT_EQ(presolveevents, want);
    EXPECT_EQ(o->stats.presolveruns, runs + 1 + after);
    EXPECT_EQ(o->restart.presolveruns, 1 + after);
    // The cut rows joined the rows, which the presolve may then reduce (a
    // root pass of the new search adds the cut rows of its own root).
    if (after == 0) EXPECT_LE(o->prob.numcon, rows + cuts);
    represolved += o->presolved.stack.size() > recs;
    EXPECT_GT(o->stats.solvednodes, nodes);
    EXPECT_NEAR(judge(), opt, 1e-6 * (1.0 + std::fabs(opt)));
    // The limit now reached, a further restart does nothing.
    ASSERT_EQ(zlmi_restart(o.get(), &restarted), ZLMI_RES_OK);
    EXPECT_FALSE(restarted);
  }
  EXPECT_GE(represolved, 2);
}

// The root fixes variables by reduced costs and propagation once it has an
// incumbent; when that is more than 1% of them the presolve runs again on
// the tightened problem and the search starts over from the root, at most
// six presolve runs in all. The optimum is that of a solve without presolve
// and without root passes, judged by the checker; on some seed a later run
// reduces the problem further.
TEST_F(Restart, RootPassesPresolveWhatTheRootFixed)
{
  int32_t withpasses = 0, reducedlater = 0;
  for (uint32_t seed : {4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    TearDown();
    SetUp();
    linked(seed, 60, 8);
    const double opt = nopasses();
    make(0);
    std::vector<size_t> records;
    ZLMI_zlmi *oo = o.get();
    o->callback = [&](int32_t event) {
      if (event == ZLMI_EVENT_END_PRESOLVE) records.push_back(oo->presolved.stack.size());
      return 0;
    };
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
    o->callback = nullptr;
    EXPECT_EQ(o->restart.count, 0);
    EXPECT_EQ(o->stats.presolveruns, 1 + o->stats.rootpasses);
    EXPECT_EQ(o->restart.presolveruns, o->stats.presolveruns);
    EXPECT_LE(o->stats.presolveruns, ZLMI_PRESOLVE_MAXRUNS);
    ASSERT_EQ(records.size(), static_cast<size_t>(o->stats.presolveruns));
    withpasses += o->stats.rootpasses > 0;
    reducedlater += records.back() > records.front();
    EXPECT_NEAR(judge(), opt, 1e-6 * (1.0 + std::fabs(opt)));
  }
  EXPECT_GE(withpasses, 2);
  EXPECT_GE(reducedlater, 1);
}

// A further root pass is due when the root fixed more than 1% of the
// variables, the root is open and fewer than six passes were made since the
// last restart, with the presolve on or off: the sixth is the last even when
// the root fixes many more.
TEST_F(Restart, AtMostSixRootPasses)
{
  linked(4, 60, 8);
  make(0);
  o->s.maxbranches = 1;
  ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_MAX_BRANCHS);
  ASSERT_GT(ZLMI_nodestore_count(&o->store), 0);
  ASSERT_TRUE(o->presolved.active);
  const int32_t n = o->prob.numvar;
  const int64_t fixed = zlmi_numfixed(o.get());
  const int64_t onepercent = n / 100;  // fixing this many is not more than 1%
  struct Case {
    int32_t runs;
    int64_t before;
    bool presolve, due;
  } cases[] = {
      {1, fixed - n, true, true},
      {5, fixed - n, true, true},
      {6, fixed - n, true, false},
      {7, fixed - n, true, false},
      {1, fixed, true, false},
      {1, fixed - onepercent, true, false},
      {1, fixed - onepercent - 1, true, true},
      {1, fixed - n, false, true},
      {5, fixed - n, false, true},
      {6, fixed - n, false, false},
      {1, fixed - onepercent, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "runs " << c.runs << " before " << c.before);
    o->restart.presolveruns = c.runs;
    o->s.presolve = c.presolve;
    EXPECT_EQ(zlmi_root_pass_due(o.get(), c.before), c.due);
  }
  // A closed root makes no pass.
  o->restart.presolveruns = 1;
  o->s.presolve = true;
  ZLMI_nodestore_clear(&o->store);
  EXPECT_FALSE(zlmi_root_pass_due(o.get(), fixed - n));
}

// Without presolve a further root pass prepares the problem the root left:
// the variables keep their positions, so the incumbent, the pseudocosts and
// the learned rows stay as they are; the root cut rows join the rows, the
// relations are derived anew, and the pass is told by the end-of-presolve
// event alone, whose answer does not stop it. The optimum is that of a
// solve without passes, judged by the checker, on one thread and with four
// jobs; a series that begins late still ends at its sixth member.
TEST_F(Restart, RootPassesWithoutPresolve)
{
  int32_t withpasses = 0;
  for (uint32_t seed : {4u, 5u, 6u, 7u, 8u}) {
    TearDown();
    SetUp();
    linked(seed, 60, 8);
    const double opt = nopasses();
    for (int32_t start : {0, ZLMI_PRESOLVE_MAXRUNS - 2}) {
      const int32_t threads = seed == 5u ? 4 : 1;
      SCOPED_TRACE(testing::Message()
                   << "seed " << seed << " series from " << start << " threads " << threads);
      make(0, threads);
      o->s.presolve = false;
      o->restart.presolveruns = start;
      ASSERT_NE(o->s.rootcutrounds, 0);
      const int32_t numvar = o->prob.numvar, numcon = o->prob.numcon;
      std::vector<int32_t> events;
      bool samevars = true, rowskept = true, derived = true;
      ZLMI_zlmi *oo = o.get();
      o->callback = [&](int32_t event) {
        if (event != ZLMI_EVENT_BEGIN_PRESOLVE && event != ZLMI_EVENT_END_PRESOLVE) return 0;
        events.push_back(event);
        if (oo->stats.rootpasses == 0) return 0;
        samevars = samevars && oo->prob.numvar == numvar && oo->presolved.stack.empty();
        rowskept = rowskept && oo->prob.numcon >= numcon;
        derived = derived && oo->relsbuilt;
        return static_cast<int32_t>(ZLMI_RES_TRM_MAX_TIME);
      };
      ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
      o->callback = nullptr;
      const int32_t passes = o->stats.rootpasses;
      std::vector<int32_t> want = {ZLMI_EVENT_BEGIN_PRESOLVE, ZLMI_EVENT_END_PRESOLVE};
      want.insert(want.end(), static_cast<size_t>(passes), ZLMI_EVENT_END_PRESOLVE);
      EXPECT_EQ(events, want);
      EXPECT_TRUE(samevars);
      EXPECT_TRUE(rowskept);
      EXPECT_TRUE(derived);
      EXPECT_EQ(o->restart.count, 0);
      EXPECT_EQ(o->stats.presolveruns, 1);
      EXPECT_EQ(o->restart.presolveruns, start + 1 + passes);
      EXPECT_LE(o->restart.presolveruns, ZLMI_PRESOLVE_MAXRUNS);
      if (start == 0) withpasses += passes > 0;
      EXPECT_NEAR(judge(), opt, 1e-6 * (1.0 + std::fabs(opt)));
    }
  }
  EXPECT_GE(withpasses, 2);
}

// A restart keeps the variables when the presolve is off, or when its
// reductions leave the problem as it was; its rows (the root cut rows joined
// them) and its global bounds (the hull of the open nodes) are new all the
// same, so the relations derived from the rows are derived again over them.
// Beside a knapsack, the row 5 y + x1 + x2 + x3 <= 6 over binaries holds no
// clique while y is free; every open node here raises y to 1, which makes
// {x1, x2, x3} one. The clique table and the implications of the new
// search, looked at as its preparation ends, are those built afresh over
// the problem and bounds of that moment (with the presolve off the clique
// is among them).
TEST_F(Restart, RestartDerivesTheRelationsAnew)
{
  for (const bool presolve : {false, true}) {
    SCOPED_TRACE(testing::Message() << "presolve " << presolve);
    TearDown();
    SetUp();
    knapsack(9, 30, 3);
    const int32_t y = 30;
    ASSERT_EQ(ZLM_appendvars(task, 4), 0);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    const int32_t sub[4] = {y, y + 1, y + 2, y + 3};
    const double a[4] = {5.0, 1.0, 1.0, 1.0}, c[4] = {1.0, 3.0, 4.0, 5.0};
    for (int32_t k = 0; k < 4; ++k) {
      ASSERT_EQ(ZLM_putvarbound(task, sub[k], ZLM_BK_RA, 0.0, 1.0), 0);
      ASSERT_EQ(ZLM_putvartype(task, sub[k], ZLM_VAR_TYPE_INT), 0);
      ASSERT_EQ(ZLM_putcj(task, sub[k], c[k]), 0);
    }
    ASSERT_EQ(ZLM_putarow(task, 3, 4, sub, a), 0);
    ASSERT_EQ(ZLM_putconbound(task, 3, ZLM_BK_UP, -inf, 6.0), 0);
    make(1);
    o->s.presolve = presolve;
    o->s.maxbranches = 10;
    o->restart.presolveruns = ZLMI_PRESOLVE_MAXRUNS - 1;
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_MAX_BRANCHS);
    ASSERT_TRUE(o->relsbuilt);
    if (!presolve) ASSERT_EQ(o->prob.numvar, 34);
    ZLMI_nodestore_clear(&o->store);
    if (o->glb[y] == 0.0 && o->gub[y] == 1.0) {
      pushnode(3, {{y, 1.0, inf}});
      pushnode(4, {{y, 1.0, inf}, {0, -inf, 0.0}});
    } else {
      ASSERT_TRUE(presolve);  // the presolve has taken y
      pushnode(3, {{0, -inf, 0.0}});
    }
    const size_t before = o->cliques.cliques.size();
    bool restarted = false, seen = false, sawrestart = false;
    ZLMI_zlmi *oo = o.get();
    o->callback = [&](int32_t event) -> int32_t {
      if (event == ZLMI_EVENT_RESTART) sawrestart = true;
      if (!sawrestart || event != ZLMI_EVENT_END_PRESOLVE) return 0;
      seen = true;
      std::vector<double> lb(oo->glb), ub(oo->gub);
      ZLMI_relations rels;
      ZLMI_cliquetable fresh;
      std::vector<ZLMI_boundchange> fixings;
      ZLMI_probedrelations probed = oo->probed;
      ZLMI_relations_build(oo->prob, oo->s, lb.data(), ub.data(), 30000000, &rels, &fresh, &fixings,
                           &probed);
      if (!presolve) {
        EXPECT_EQ(oo->glb[y], 1.0);
        EXPECT_GT(fresh.cliques.size(), before);
      }
      EXPECT_EQ(oo->rels.numderived, rels.numderived);
      EXPECT_EQ(oo->cliques.cliques.size(), fresh.cliques.size());
      for (size_t k = 0; k < fresh.cliques.size() && k < oo->cliques.cliques.size(); ++k) {
        const auto &u = oo->cliques.cliques[k], &v = fresh.cliques[k];
        EXPECT_EQ(u.size(), v.size());
        if (u.size() != v.size()) break;
        for (size_t l = 0; l < u.size(); ++l) {
          EXPECT_EQ(u[l].var, v[l].var);
          EXPECT_EQ(u[l].complemented, v[l].complemented);
        }
      }
      return static_cast<int32_t>(ZLMI_RES_TRM_USER_CB);
    };
    EXPECT_EQ(zlmi_restart(o.get(), &restarted), ZLMI_RES_TRM_USER_CB);
    o->callback = nullptr;
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(seen);
  }
}

// A search on four jobs that restarts in the middle, its relations and
// symmetries made anew by the restart's pass, with the presolve on and off,
// is the same search twice: the same nodes, branchings, relaxations and
// incumbent, and the optimum of an uninterrupted search.
TEST_F(Restart, RestartedSearchOnFourJobsIsTheSameTwice)
{
  for (const bool presolve : {true, false}) {
    SCOPED_TRACE(testing::Message() << "presolve " << presolve);
    TearDown();
    SetUp();
    linked(5, 60, 8);
    make(0);
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
    const double opt = judge();
    o.reset();
    struct Outcome {
      int64_t nodes, branches, relaxs;
      int32_t restarts, searches;
      std::vector<double> x;
    } runs[2];
    for (Outcome &out : runs) {
      make(1, 4);
      o->s.presolve = presolve;
      o->s.maxbranches = 10;
      o->restart.presolveruns = ZLMI_PRESOLVE_MAXRUNS - 1;
      ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_MAX_BRANCHS);
      ASSERT_GT(ZLMI_nodestore_count(&o->store), 0);
      o->s.maxbranches = -1;
      bool restarted = false;
      EXPECT_EQ(zlmi_restart(o.get(), &restarted), ZLMI_RES_TRM_MIO_ABS_GAP);
      EXPECT_TRUE(restarted);
      EXPECT_EQ(o->babjobs.size(), 4u);
      EXPECT_NEAR(judge(), opt, 1e-6 * (1.0 + std::fabs(opt)));
      out = {o->stats.solvednodes, o->stats.branches,           o->stats.relaxs,
             o->restart.count,     o->stats.symmetrydetections, o->incx};
      o.reset();
    }
    EXPECT_EQ(runs[0].nodes, runs[1].nodes);
    EXPECT_EQ(runs[0].branches, runs[1].branches);
    EXPECT_EQ(runs[0].relaxs, runs[1].relaxs);
    EXPECT_EQ(runs[0].restarts, 1);
    EXPECT_EQ(runs[1].restarts, 1);
    EXPECT_EQ(runs[0].searches, runs[1].searches);
    EXPECT_EQ(runs[0].x, runs[1].x);
  }
}

// The setting the solve driver gives a presolve run: the statistics file
// only for the first run of a solve of its own that has not restarted,
// parallel rows kept apart while the first job's root cuts stand as rows.
// The file gets the run's total of every reduction kind.
TEST_F(Restart, PresolveRunsTakeTheDriversSetting)
{
  knapsack(3, 30, 3);
  make(1);
  const std::string path = ::testing::TempDir() + "mio_restart_presolve_stat.csv";
  std::remove(path.c_str());
  o->s.statpath = path;
  o->s.statname = "knap";
  o->s.statkey = "k1";
  ZLMI_presolvesetting first = zlmi_presolvesetting(o.get());
  EXPECT_TRUE(first.statsfile);
  EXPECT_FALSE(first.noparallelrows);
  o->is_heur_submip = true;
  EXPECT_FALSE(zlmi_presolvesetting(o.get()).statsfile);
  o->is_heur_submip = false;
  ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
  EXPECT_EQ(o->stats.presolveruns, 1);
  const ZLMI_presolvesetting later = zlmi_presolvesetting(o.get());
  EXPECT_FALSE(later.statsfile);
  EXPECT_EQ(later.noparallelrows, o->cutgen && o->cutgen->rows.size() > 0);
  std::FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> lines;
  char line[256];
  while (std::fgets(line, sizeof line, f)) lines.emplace_back(line);
  std::fclose(f);
  std::remove(path.c_str());
  ASSERT_EQ(lines.size(), static_cast<size_t>(ZLMI_PRESOLVETYPE_NUM - 1));
  for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k) {
    char want[256];
    std::snprintf(want, sizeof want, "knap,k1,%s,%lld\n", ZLMI_presolvetype_name(k),
                  static_cast<long long>(o->presolved.stats[k]));
    EXPECT_EQ(lines[static_cast<size_t>(k - 1)], want);
  }
  // An unopenable file replaces the result of a run that went well.
  TearDown();
  SetUp();
  knapsack(3, 30, 3);
  make(1);
  o->s.statpath = ::testing::TempDir() + "no/such/dir/stat.csv";
  EXPECT_EQ(zlmi_solve(o.get()), ZLMI_RES_ERR_FOPEN);
}

// A stop asked for at the begin of a restart's presolve ends the restart
// with the stop before anything is reduced; the end of the presolve is told
// all the same.
TEST_F(Restart, StopAtTheBeginOfTheRestartsPresolve)
{
  linked(4, 60, 8);
  make(1);
  o->s.maxbranches = 10;
  ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_MAX_BRANCHS);
  ASSERT_GT(ZLMI_nodestore_count(&o->store), 0);
  o->s.maxbranches = -1;
  const size_t recs = o->presolved.stack.size();
  const int32_t runs = o->stats.presolveruns;
  std::vector<int32_t> events;
  o->callback = [&](int32_t event) {
    events.push_back(event);
    return event == ZLMI_EVENT_BEGIN_PRESOLVE ? ZLMI_RES_TRM_USER_CB : ZLMI_RES_OK;
  };
  bool restarted = false;
  EXPECT_EQ(zlmi_restart(o.get(), &restarted), ZLMI_RES_TRM_USER_CB);
  o->callback = nullptr;
  EXPECT_TRUE(restarted);
  EXPECT_EQ(events, (std::vector<int32_t>{ZLMI_EVENT_RESTART, ZLMI_EVENT_BEGIN_PRESOLVE,
                                          ZLMI_EVENT_END_PRESOLVE}));
  EXPECT_EQ(o->presolved.stack.size(), recs);
  EXPECT_EQ(o->stats.presolveruns, runs + 1);
}

// A new search whose presolve finds nothing as good as the incumbent in the
// open nodes' hull closes its root: the incumbent is optimal and no node of
// the new search is solved. The tree left is one node that fixes every
// variable at 0, a point far worse than the incumbent, which the presolve
// cuts off by the objective row (the nodes do not propagate it), for a
// restart and for a further root pass.
TEST_F(Restart, InfeasiblePresolveOfTheNewSearchProvesTheIncumbent)
{
  for (const bool restart : {true, false}) {
    SCOPED_TRACE(testing::Message() << (restart ? "restart" : "root pass"));
    TearDown();
    SetUp();
    linked(4, 60, 8);
    make(1);
    o->s.maxbranches = 10;
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_MAX_BRANCHS);
    ASSERT_TRUE(o->hasinc);
    ASSERT_TRUE(o->presolved.active);
    o->s.maxbranches = -1;
    o->s.presolveobjprop = true;
    const double incobj = judge();
    ZLMI_nodestore_clear(&o->store);
    std::vector<ZLMI_bndchg> zeros;
    for (int32_t j = 0; j < o->prob.numvar; ++j)
      if (o->glb[j] < o->gub[j]) zeros.push_back({j, o->glb[j], o->glb[j]});
    pushnode(3, zeros);
    const int64_t relaxs = o->stats.relaxs, nodes = o->stats.solvednodes;
    bool restarted = false;
    const int32_t r = restart ? zlmi_restart(o.get(), &restarted) : zlmi_root_pass(o.get());
    EXPECT_EQ(r, ZLMI_RES_TRM_MIO_ABS_GAP);
    EXPECT_EQ(restarted, restart);
    EXPECT_EQ(o->stats.relaxs, relaxs);
    EXPECT_EQ(o->stats.solvednodes, nodes);
    EXPECT_EQ(ZLMI_nodestore_count(&o->store), 0);
    EXPECT_FALSE(o->rootpending);
    EXPECT_EQ(judge(), incobj);
  }
}

}  // namespace
