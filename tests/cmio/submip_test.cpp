// Sub-problem solving with a nested optimizer: a sub-problem inside a
// heuristic's sub-problem is not solved; a heuristic's sub-optimizer
// passes its solutions (judged by the shared checker) and its counters to
// the parent; a paused sub-optimizer goes on with its search, keeping its
// branch limit, and ends at the optimum found by dynamic programming.
// Sub-problems solved side by side in rounds: each ends at its optimum and
// leaves the vector, an infeasible one leaves it too, and a parent whose
// branch limit is used up advances none.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/submip.h"
#include "cmio/mioload.h"
#include "zolma.h"

namespace {

using mioload::load;
using mioload::Model;

// A 0/1 knapsack of two rows with values correlated to the weights
// (maximized) and its optimum by dynamic programming over both rows.
Model knapsack(uint32_t seed, int32_t n, double *opt)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> w(5, 20);
  Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  std::vector<int> w1(n), w2(n), vs(n);
  for (int32_t j = 0; j < n; ++j) {
    w1[j] = w(rng);
    w2[j] = w(rng);
    vs[j] = w1[j] + w2[j] + 5;
    m.addvar(vs[j], 0, 1, true);
  }
  const int c1 = std::accumulate(w1.begin(), w1.end(), 0) / 2;
  const int c2 = std::accumulate(w2.begin(), w2.end(), 0) / 2;
  m.addrow(std::vector<double>(w1.begin(), w1.end()), -INFINITY, c1);
  m.addrow(std::vector<double>(w2.begin(), w2.end()), -INFINITY, c2);
  std::vector<int> best((c1 + 1) * (c2 + 1), 0);
  for (int32_t j = 0; j < n; ++j)
    for (int a = c1; a >= w1[j]; --a)
      for (int b = c2; b >= w2[j]; --b)
        best[a * (c2 + 1) + b] =
            std::max(best[a * (c2 + 1) + b], best[(a - w1[j]) * (c2 + 1) + b - w2[j]] + vs[j]);
  *opt = best[c1 * (c2 + 1) + c2];
  return m;
}

struct Fixture : ::testing::Test {
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  double opt = 0.0;
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);

  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(task, knapsack(7, 40, &opt));
  }
  void TearDown() override
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
  std::unique_ptr<ZLMI_zlmi> make()
  {
    ZLMI_prob prob;
    EXPECT_EQ(miomain_buildfromtask(task, &prob), 0);
    return std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  }
  // A parent in the middle of its search: one open node of unknown bound.
  std::unique_ptr<ZLMI_zlmi> parent()
  {
    std::unique_ptr<ZLMI_zlmi> o = make();
    std::unique_ptr<ZLMI_node> node;
    EXPECT_EQ(ZLMI_node_create(0, nullptr, -1, 0, 0.0, &node), 0);
    ZLMI_nodestore_push(&o->store, std::move(node));
    return o;
  }
};

using MioSubmip = Fixture;

TEST_F(MioSubmip, NotSolvedInsideAHeuristicSubProblem)
{
  std::unique_ptr<ZLMI_zlmi> p = parent(), sub = make();
  p->is_heur_submip = true;
  ZLMI_prob copy = p->prob;
  EXPECT_EQ(ZLMI_submip_solve_for_heur(p.get(), sub.get(), &copy, {}, true), ZLMI_RES_OK);
  EXPECT_EQ(sub->stats.relaxs, 0);
  EXPECT_FALSE(sub->hasinc);
  EXPECT_FALSE(sub->is_heur_submip);
  // The problem was not taken over.
  EXPECT_EQ(copy.numvar, p->prob.numvar);
}

TEST_F(MioSubmip, HeuristicSubProblemPassesSolutionsAndCounters)
{
  // The sub-optimizer is made without a problem: it gets the parent's.
  std::unique_ptr<ZLMI_zlmi> p = parent(), sub = std::make_unique<ZLMI_zlmi>(task, s, ZLMI_prob{});
  int32_t progress = 0;
  zlmi_setcallback(p.get(), [&progress](int32_t event) {
    progress += event == ZLMI_EVENT_PROGRESS;
    return 0;
  });
  ZLMI_prob copy = p->prob;
  const int32_t r = ZLMI_submip_solve_for_heur(p.get(), sub.get(), &copy, {}, false);
  EXPECT_TRUE(r == ZLMI_RES_TRM_MIO_ABS_GAP || r == ZLMI_RES_TRM_MIO_REL_GAP) << r;
  EXPECT_TRUE(sub->is_heur_submip);
  ASSERT_TRUE(sub->hasinc);
  ASSERT_TRUE(p->hasinc);
  // The parent holds the sub-optimizer's best solution, a solution of the
  // task's problem.
  EXPECT_NEAR(-p->incobj, opt, 1e-6);
  EXPECT_NEAR(mioload::judgeincumbent(task, *p), opt, 1e-6);
  EXPECT_GT(progress, 0);
  EXPECT_GT(p->stats.relaxs, 0);
  EXPECT_LE(p->stats.relaxs, sub->stats.relaxs);
  EXPECT_LE(p->stats.branches, sub->stats.branches);
  // The record lived for the call only.
  EXPECT_FALSE(sub->callback);
}

TEST_F(MioSubmip, ParentTerminationStopsTheSubOptimizer)
{
  std::unique_ptr<ZLMI_zlmi> p = parent(), sub = make();
  p->s.maxrelaxs = 0;
  p->stats.relaxs = 1;
  ZLMI_prob copy = p->prob;
  const int32_t r = ZLMI_submip_solve_for_heur(p.get(), sub.get(), &copy, {}, true);
  EXPECT_EQ(r, ZLMI_RES_TRM_MIO_MAX_RELAXS);
}

TEST_F(MioSubmip, PausedSearchGoesOnAndKeepsItsBranchLimit)
{
  s.maxbranches = 2;
  std::unique_ptr<ZLMI_zlmi> sub = make();
  EXPECT_FALSE(sub->stats.babstarted);
  EXPECT_EQ(ZLMI_submip_solve(nullptr, sub.get(), nullptr, {}, nullptr, false, true),
            ZLMI_RES_TRM_MIO_MAX_BRANCHS);
  EXPECT_TRUE(sub->stats.babstarted);
  EXPECT_EQ(sub->s.maxbranches, 2);
  const int64_t relaxs = sub->stats.relaxs;
  // A higher limit for the next call only: the search goes on from its
  // open nodes (no second root) and finds the optimum.
  int32_t r = ZLMI_RES_TRM_MIO_MAX_BRANCHS;
  for (int32_t round = 0; round < 100 && r == ZLMI_RES_TRM_MIO_MAX_BRANCHS; ++round) {
    sub->s.maxbranches = sub->stats.branches + 50;
    r = ZLMI_submip_solve(nullptr, sub.get(), nullptr, {}, nullptr, false, true);
  }
  EXPECT_TRUE(r == ZLMI_RES_TRM_MIO_ABS_GAP || r == ZLMI_RES_TRM_MIO_REL_GAP) << r;
  EXPECT_GT(sub->stats.relaxs, relaxs);
  ASSERT_TRUE(sub->hasinc);
  EXPECT_NEAR(mioload::judgeincumbent(task, *sub), opt, 1e-6);
}

// Three sub-problems with a branch quota of 5 per round: two knapsacks,
// each ending at its optimum (the first round runs the roots only), and an
// infeasible knapsack, which leaves after its first round.
TEST_F(MioSubmip, SideBySideInRoundsUntilEachFinishes)
{
  std::unique_ptr<ZLMI_zlmi> p = parent();
  ZLMtask_t tasks[3] = {nullptr, nullptr, nullptr};
  double opts[3] = {0.0, 0.0, 0.0};
  std::unique_ptr<ZLMI_zlmi> slots[3];
  std::vector<zlmi::parallel_submip> subs(3);
  for (int32_t k = 0; k < 3; ++k) {
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &tasks[k]), 0);
    Model m = knapsack(11 + k, 30 + 5 * k, &opts[k]);
    // The last one must take at least more than all its items weigh.
    if (k == 2) m.addrow(std::vector<double>(m.numvar(), 1.0), m.numvar() + 1, INFINITY);
    load(tasks[k], m);
    subs[k].task = tasks[k];
    subs[k].settings = s;
    ASSERT_EQ(miomain_buildfromtask(tasks[k], &subs[k].prob), 0);
    subs[k].slot = &slots[k];
    subs[k].quota = 5;
  }
  const std::set<int32_t> finals = {ZLMI_RES_TRM_MIO_ABS_GAP, ZLMI_RES_TRM_MIO_REL_GAP,
                                    ZLMI_RES_TRM_MIO_INFEAS};
  std::vector<int64_t> left;
  int64_t firstbranches = -1;
  const auto roundcb = [&](ZLMI_zlmi *, int64_t remaining) {
    if (left.empty())
      for (const std::unique_ptr<ZLMI_zlmi> &o : slots)
        if (o) firstbranches = std::max(firstbranches, o->stats.branches);
    left.push_back(remaining);
    return 0;
  };
  EXPECT_EQ(ZLMI_submip_solve_submips_in_parallel(p.get(), &subs, roundcb, finals, 1000),
            ZLMI_RES_OK);
  EXPECT_TRUE(subs.empty());
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left.back(), 0);
  // The roots first: no branch beyond the root's in the first round, and
  // the infeasible one left after it.
  EXPECT_EQ(left.front(), 2);
  EXPECT_EQ(firstbranches, 1);
  EXPECT_GT(left.size(), 2u);
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(slots[k], nullptr);
    EXPECT_TRUE(finals.count(slots[k]->result));
    EXPECT_EQ(ZLMI_nodestore_count(&slots[k]->store), 0);
    if (k == 2) {
      EXPECT_EQ(slots[k]->result, ZLMI_RES_TRM_MIO_INFEAS);
      continue;
    }
    ASSERT_TRUE(slots[k]->hasinc);
    EXPECT_NEAR(mioload::judgeincumbent(tasks[k], *slots[k]), opts[k], 1e-6);
  }
  for (std::unique_ptr<ZLMI_zlmi> &o : slots) o.reset();
  for (ZLMtask_t &t : tasks) ZLM_deletetask(&t);
}

// With the parent's branch limit used up every quota is 0: nothing is made
// or advanced, and each round is the pass, the callback and the test.
TEST_F(MioSubmip, NoQuotaLeftAdvancesNothing)
{
  std::unique_ptr<ZLMI_zlmi> p = parent();
  p->s.maxbranches = 10;
  p->stats.branches = 10;
  std::unique_ptr<ZLMI_zlmi> slot;
  std::vector<zlmi::parallel_submip> subs(1);
  subs[0].task = task;
  subs[0].settings = s;
  subs[0].prob = p->prob;
  subs[0].slot = &slot;
  subs[0].quota = 5;
  int32_t calls = 0;
  const auto roundcb = [&calls](ZLMI_zlmi *, int64_t remaining) {
    EXPECT_EQ(remaining, 1);
    ++calls;
    return 0;
  };
  // The parent's termination test then ends the loop at its branch limit
  // after the first round.
  EXPECT_EQ(ZLMI_submip_solve_submips_in_parallel(p.get(), &subs, roundcb, {}, 3),
            ZLMI_RES_TRM_MIO_MAX_BRANCHS);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(slot, nullptr);
  ASSERT_EQ(subs.size(), 1u);
  // Without a branch limit of its own the loop ends at the round limit.
  p->s.maxbranches = -1;
  subs[0].quota = 0;
  calls = 0;
  EXPECT_EQ(ZLMI_submip_solve_submips_in_parallel(p.get(), &subs, roundcb, {}, 3), ZLMI_RES_OK);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
