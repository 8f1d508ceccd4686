// The branch-and-bound job record: node ids unique over the jobs by their
// stride, also when the number of jobs changes; the round counters summed
// into the statistics and zeroed; the pending global bounds with their
// snapping and minimum change; the branching-direction rules; and a search
// on four jobs whose counters agree with the tree it solved, run twice with
// the same result (the incumbent judged by the checker); the job round
// limit of work, which ends a job's round after its first node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/mioreport.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

class Babjob : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
  }
  void TearDown() override
  {
    if (o) o->jobs.clear();  // the record tests hold no relaxations
    o.reset();
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // A maximized knapsack of n binaries under two rows, loaded into the task.
  void knapsack(uint32_t seed, int32_t n)
  {
    std::mt19937 rng(seed);
    mioload::Model m;
    m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    std::uniform_int_distribution<int> value(10, 80), weight(5, 60);
    for (int32_t j = 0; j < n; ++j) m.addvar(value(rng), 0.0, 1.0, true);
    for (int32_t i = 0; i < 2; ++i) {
      std::vector<double> a(n);
      double total = 0.0;
      for (double &x : a) total += x = weight(rng);
      m.addrow(a, -inf, std::floor(total / 2.0));
    }
    mioload::load(task, m);
  }

  void make(int32_t threads, int64_t worklimit = 10000000, int64_t roundwork = -1)
  {
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    ZLMI_settings s = ZLMI_settings_fromtask(task, threads, prob.sign);
    s.relgaptol = 0.0;
    s.absgaptol = 0.0;
    s.restartlimit = 0;
    s.initialworklimit = worklimit;
    if (roundwork >= 0) {
      // The open nodes shared among the jobs, several a round.
      s.debugswitches.push_back("nodequota");
      s.job_round_work = roundwork;
    }
    o = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  }

  // The record tests: jobs without relaxations.
  void jobs(int32_t count)
  {
    o->jobs.assign(static_cast<size_t>(count), nullptr);
    ASSERT_EQ(zlmi_jobs_syncprob(o.get()), ZLMI_RES_OK);
    ASSERT_EQ(o->babjobs.size(), static_cast<size_t>(count));
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  std::unique_ptr<ZLMI_zlmi> o;
};

TEST_F(Babjob, NodeIdsFollowTheStrideAndStayUniqueWhenTheJobsChange)
{
  knapsack(1, 6);
  make(1);
  jobs(3);
  std::vector<int64_t> one;
  for (int32_t k = 0; k < 3; ++k) one.push_back(ZLMI_babjob_nextnodeid(o->babjobs[1]));
  EXPECT_EQ(one, (std::vector<int64_t>{1, 4, 7}));
  std::set<int64_t> seen(one.begin(), one.end());
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_TRUE(seen.insert(zlmi_newnodeid(o.get(), 0)).second);
    EXPECT_TRUE(seen.insert(zlmi_newnodeid(o.get(), 2)).second);
  }
  EXPECT_EQ(o->nextid, 4) << "the nodes made through the optimizer are counted";
  // Fewer jobs: the ids start anew above every id given so far.
  jobs(2);
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t j = 0; j < 2; ++j) {
      const int64_t id = zlmi_newnodeid(o.get(), j);
      EXPECT_GT(id, 7);
      EXPECT_TRUE(seen.insert(id).second) << id;
    }
  EXPECT_EQ(o->babjobs[1]->stride, 2);
}

TEST_F(Babjob, CreateStartsAtTheSettingsAndThePathRunsNearestFirst)
{
  knapsack(5, 6);
  make(1);
  ZLMI_babjob *job = nullptr;
  ASSERT_EQ(ZLMI_babjob_create(o.get(), 2, &job), ZLMI_RES_OK);
  EXPECT_EQ(job->optimizer, o.get());
  EXPECT_EQ(job->index, 2);
  EXPECT_EQ(job->nextid, 2);
  EXPECT_EQ(job->nodequota, 50);
  EXPECT_EQ(job->iterlimit, 10000000);
  EXPECT_TRUE(ZLMI_babjob_usesopti(job));
  // Without a node of the round the job's part ends at once.
  job->loopresult = ZLMI_RES_ERR_SPACE;
  ZLMI_babjob_solve_nodes(job);
  EXPECT_EQ(job->loopresult, ZLMI_RES_OK);
  // A quota of 0 evaluates none of the round's nodes: both go back.
  std::vector<ZLMI_nodework> round(2);
  for (ZLMI_nodework &w : round) w.node = std::make_unique<ZLMI_node>();
  job->round = round.data();
  job->roundnodes = 2;
  job->nodequota = 0;
  ZLMI_babjob_solve_nodes(job);
  EXPECT_EQ(job->loopresult, ZLMI_RES_OK);
  for (const ZLMI_nodework &w : round) {
    EXPECT_TRUE(w.skipped);
    EXPECT_FALSE(w.solved);
    EXPECT_EQ(w.status, ZLMI_NODESTA_UNKNOWN);
  }
  job->round = nullptr;
  job->roundnodes = 0;
  ZLMI_node node;
  node.depth = 3;
  for (int32_t j : {3, 5, 7}) node.path.push_back(j);  // 3 at the root's child, then 5, then 7
  std::vector<int32_t> path{1, 1, 1, 1, 1};
  ASSERT_EQ(ZLMI_babjob_getbranchpath(job, node, &path), 0);
  EXPECT_EQ(path, (std::vector<int32_t>{7, 5, 3}));
  ASSERT_EQ(ZLMI_babjob_getbranchpath(job, ZLMI_node{}, &path), 0);
  EXPECT_TRUE(path.empty()) << "the root has no branching";
  ZLMI_babjob_free(&job);
  EXPECT_EQ(job, nullptr);
  ZLMI_babjob_free(&job);  // an empty pointer is ignored
}

TEST_F(Babjob, RoundCountersAddIntoTheStatisticsAndReset)
{
  knapsack(2, 6);
  make(1);
  jobs(2);
  ZLMI_stats before = o->stats;
  for (int32_t j = 0; j < 2; ++j) {
    ZLMI_babjob *job = o->babjobs[j];
    job->nodesevaluated = 3 + j;
    job->nodesclosed = 2;
    job->relaxsolved = 5;
    job->sbtrials = 2;
    job->dualiter = 100;
    job->primaliter = 10;
    job->intpntiter = 1;
    job->sbiter = 7;
    job->closedweight = 0.25;
    job->primalillposed = 1;
    job->dualillposed = 2 + j;
    ZLMI_babjob_addwork(job, 40);
    job->nodequota = 9;
    job->iterlimit = 77;
    job->deepest = 4;
  }
  EXPECT_DOUBLE_EQ(ZLMI_babjob_addstats(o->babjobs[0], &o->stats), before.treeweight + 0.25);
  EXPECT_DOUBLE_EQ(ZLMI_babjob_addstats(o->babjobs[1], &o->stats), before.treeweight + 0.5);
  EXPECT_EQ(o->stats.solvednodes - before.solvednodes, 7);
  EXPECT_EQ(o->stats.closednodes - before.closednodes, 4);
  EXPECT_EQ(o->stats.relaxs - before.relaxs, 10);
  EXPECT_EQ(o->stats.sbrelaxs - before.sbrelaxs, 4);
  EXPECT_EQ(o->stats.relaxiter - before.relaxiter, 222);
  EXPECT_EQ(o->stats.simplexiter - before.simplexiter, 220);
  EXPECT_EQ(o->stats.sbiter - before.sbiter, 14);
  EXPECT_EQ(o->stats.work - before.work, 80);
  EXPECT_EQ(zlmi_getnumprimillposedcer(o.get()) - before.primalillposed, 2);
  EXPECT_EQ(zlmi_getnumdualillposedcer(o.get()) - before.dualillposed, 5);
  // The reporting publishes the ill-posed answers with the other counters.
  ZLMI_mainreporting rep;
  ZLMI_mainreporting_attach(&rep, o.get(), task);
  ASSERT_EQ(ZLMI_mainreporting_callback(&rep, ZLMI_EVENT_PROGRESS_NOLOG), ZLMI_RES_OK);
  ZLMint64t prim = -1, dual = -1;
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_MIO_NUM_PRIM_ILLPOSED_CER, &prim), 0);
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_MIO_NUM_DUAL_ILLPOSED_CER, &dual), 0);
  EXPECT_EQ(prim, o->stats.primalillposed);
  EXPECT_EQ(dual, o->stats.dualillposed);
  ZLMI_babjob *job = o->babjobs[0];
  ZLMI_babjob_resetstats(job);
  EXPECT_EQ(job->nodesevaluated, 0);
  EXPECT_EQ(job->nodesclosed, 0);
  EXPECT_EQ(job->relaxsolved, 0);
  EXPECT_EQ(job->dualiter + job->primaliter + job->intpntiter + job->sbiter + job->work, 0);
  EXPECT_EQ(job->primalillposed + job->dualillposed, 0);
  EXPECT_EQ(job->closedweight, 0.0);
  EXPECT_EQ(job->nodequota, 9);
  EXPECT_EQ(job->iterlimit, 77);
  EXPECT_EQ(job->deepest, 4);
}

TEST_F(Babjob, PendingGlobalBoundsSnapAndKeepToTheMinimumChange)
{
  knapsack(3, 6);
  make(1);
  jobs(2);
  struct Case {
    int32_t job;
    bool lower;
    double lb, ub, bound;  // global bounds before, the pending bound
    double wantlb, wantub;
  };
  const Case cases[] = {
      {0, true, 0.0, 2.0, 2.0000000000001, 2.0, 2.0},  // just above the upper bound: snapped
      {0, true, 0.0, 10.0, 5e-7, 0.0, 10.0},           // below the minimum change
      {1, false, 0.0, 10.0, 3.0, 0.0, 3.0},
      {1, false, 1.0, 10.0, 1.0 - 1e-12, 1.0, 1.0},  // just below the lower bound: snapped
      {1, true, 0.0, 1.0, 1.0, 1.0, 1.0},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case &c = cases[k];
    o->glb[k] = c.lb;
    o->gub[k] = c.ub;
    ZLMI_babjob *job = o->babjobs[c.job];
    const int32_t j = static_cast<int32_t>(k);
    ASSERT_EQ(c.lower ? ZLMI_babjob_pushgloballb(job, j, c.bound)
                      : ZLMI_babjob_pushglobalub(job, j, c.bound),
              0);
  }
  int64_t count = -1;
  EXPECT_EQ(zlmi_apply_pending_bounds(o.get(), &count), ZLMI_RES_OK);
  EXPECT_EQ(count, 4);
  for (size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(o->glb[k], cases[k].wantlb) << k;
    EXPECT_EQ(o->gub[k], cases[k].wantub) << k;
  }
  for (const ZLMI_babjob *job : o->babjobs) {
    EXPECT_TRUE(job->pendinglb.empty());
    EXPECT_TRUE(job->pendingub.empty());
  }
  EXPECT_EQ(zlmi_apply_pending_bounds(o.get(), &count), ZLMI_RES_OK);
  EXPECT_EQ(count, 0);
}

// The handler of the global bound changes puts each changed variable on the
// stack once and counts its changes; the job synchronization clears both.
// The propagated global box looks only at the stacked variables, and falls
// back to every variable when a synchronization emptied the stack before
// the box took it in or no handler watched the changes.
TEST_F(Babjob, GlobalBoundChangesGoOnTheStackOnceAndReachThePropagatedBox)
{
  // x0 + x1 + x2 <= 1 and x3 + x4 <= 1 over binaries.
  mioload::Model m;
  for (int32_t j = 0; j < 5; ++j) m.addvar(-1.0, 0.0, 1.0, true);
  m.addrow({1, 1, 1, 0, 0}, -inf, 1.0);
  m.addrow({0, 0, 0, 1, 1}, -inf, 1.0);
  mioload::load(task, m);
  make(1);
  jobs(1);
  bool own = false;
  ASSERT_EQ(zlmi_watch_global_bounds(o.get(), &own), ZLMI_RES_OK);
  ASSERT_TRUE(own);
  ASSERT_NE(o->boundhandler, nullptr);
  EXPECT_EQ(o->boundhandler->name, "Global var bound change event handler");
  bool again = true;
  ASSERT_EQ(zlmi_watch_global_bounds(o.get(), &again), ZLMI_RES_OK);
  EXPECT_FALSE(again) << "a second watch keeps the first handler";
  EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(&o->boundevents, ZLMI_EVENTTYPE_LBCHANGED), 1);

  zlmi_propagate_global(o.get());  // the box starts from the global bounds
  ASSERT_TRUE(o->propbase.valid);
  ASSERT_TRUE(o->propbase.tracked);
  ASSERT_EQ(zlmi_setglobalub(o.get(), 4, 0.5), ZLMI_RES_OK);
  ASSERT_EQ(zlmi_setgloballb(o.get(), 0, 1.0), ZLMI_RES_OK);
  ASSERT_EQ(zlmi_setglobalub(o.get(), 4, 0.0), ZLMI_RES_OK);
  ASSERT_EQ(zlmi_setglobalub(o.get(), 4, 0.0), ZLMI_RES_OK);  // no change: no event
  ASSERT_EQ(zlmi_setglobalub(o.get(), 0, 1.0), ZLMI_RES_OK);
  EXPECT_EQ(o->changedvars, (std::vector<int32_t>{4, 0}));
  EXPECT_EQ(o->changeduses[4], 2);
  EXPECT_EQ(o->changeduses[0], 1);
  ZLMI_babjob_pushglobalub(o->babjobs[0], 2, 0.0);
  ZLMI_babjob_pushglobalub(o->babjobs[0], 4, -0.0);  // no change of 4's bound
  int64_t count = 0;
  ASSERT_EQ(zlmi_apply_pending_bounds(o.get(), &count), ZLMI_RES_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(o->changedvars, (std::vector<int32_t>{4, 0, 2}));
  EXPECT_EQ(o->changeduses[2], 1);

  // The box takes the stack in: x0 = 1 empties x1 and x2's room.
  zlmi_propagate_global(o.get());
  EXPECT_EQ(o->propbase.lb[0], 1.0);
  EXPECT_EQ(o->propbase.ub[1], 0.0);
  EXPECT_EQ(o->propbase.ub[4], 0.0);
  EXPECT_EQ(o->propbase.ub[3], 1.0);
  EXPECT_EQ(o->changedseen, 3u);
  ASSERT_EQ(zlmi_jobs_syncprob(o.get()), ZLMI_RES_OK);
  EXPECT_TRUE(o->changedvars.empty());
  EXPECT_EQ(o->changeduses, std::vector<int64_t>(5, 0));
  EXPECT_TRUE(o->propbase.tracked) << "the box had taken every entry in";

  // A change the synchronization cleared before the box saw it.
  ASSERT_EQ(zlmi_setgloballb(o.get(), 3, 1.0), ZLMI_RES_OK);
  ASSERT_EQ(zlmi_jobs_syncprob(o.get()), ZLMI_RES_OK);
  EXPECT_FALSE(o->propbase.tracked);
  zlmi_propagate_global(o.get());
  EXPECT_EQ(o->propbase.lb[3], 1.0) << "the box compared every variable";
  EXPECT_TRUE(o->propbase.tracked);

  // Without the handler the changes are not stacked, and not trusted.
  zlmi_unwatch_global_bounds(o.get());
  EXPECT_EQ(o->boundhandler, nullptr);
  EXPECT_EQ(ZLMI_eventdispatcher_getnumhandlers(&o->boundevents, ZLMI_EVENTTYPE_UBCHANGED), 0);
  zlmi_unwatch_global_bounds(o.get());  // nothing to do
  ASSERT_EQ(zlmi_setglobalub(o.get(), 1, 0.0), ZLMI_RES_OK);
  EXPECT_EQ(o->gub[1], 0.0);
  EXPECT_TRUE(o->changedvars.empty());
  EXPECT_FALSE(o->propbase.tracked);
}

TEST_F(Babjob, BranchRulesPreferTheChildOfTheirCode)
{
  knapsack(4, 6);
  make(1);
  jobs(1);
  ZLMI_babjob *job = o->babjobs[0];
  EXPECT_EQ(job->branchrule, o->s.branchdir);
  struct Case {
    int32_t code;
    double v, lb, ub;
    int32_t want;
  };
  const Case cases[] = {
      {ZLM_BRANCH_DIR_FREE, 2.3, 0, 10, 1}, {ZLM_BRANCH_DIR_UP, 2.3, 0, 10, 1},
      {ZLM_BRANCH_DIR_DOWN, 2.5, 0, 10, 0}, {ZLM_BRANCH_DIR_NEAR, 2.5, 0, 10, 1},
      {ZLM_BRANCH_DIR_NEAR, 2.3, 0, 10, 0}, {ZLM_BRANCH_DIR_FAR, 2.3, 0, 10, 1},
      {ZLM_BRANCH_DIR_FAR, 2.7, 0, 10, 0},  {ZLM_BRANCH_DIR_GUIDED, 0.5, 0, 1, 1},
      {ZLMI_BRANCHDIR_ROOM, 2.5, 0, 10, 0}, {ZLMI_BRANCHDIR_ROOM, 7.5, 0, 10, 1},
  };
  for (const Case &c : cases) {
    ZLMI_babjob_setbranchrule(job, c.code);
    EXPECT_EQ(job->branchrule, c.code);
    EXPECT_EQ(ZLMI_babjob_preferreddir(job, 0, c.v, c.lb, c.ub), c.want)
        << "code " << c.code << " at " << c.v;
  }
  // A code beyond the table leaves the rule.
  ZLMI_babjob_setbranchrule(job, ZLM_BRANCH_DIR_DOWN);
  ZLMI_babjob_setbranchrule(job, 9);
  EXPECT_EQ(job->branchrule, ZLM_BRANCH_DIR_DOWN);
}

TEST_F(Babjob, FourJobsSearchTheSameTreeTwiceAndTheirCountersAgreeWithIt)
{
  knapsack(11, 28);
  int64_t nodes = -1, branches = -1, relaxs = -1;
  double obj = 0.0;
  for (int32_t run = 0; run < 2; ++run) {
    make(4);
    ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
    const double z = mioload::judgeincumbent(task, *o);
    const ZLMI_stats &st = o->stats;
    ASSERT_GT(st.solvednodes, 1) << "the knapsack needs a tree";
    EXPECT_EQ(o->babjobs.size(), 4u);
    // Every evaluated node was branched or closed; the closed ones cover at
    // most the whole tree.
    EXPECT_LE(st.closednodes, st.solvednodes);
    EXPECT_GE(st.closednodes + st.branches, st.solvednodes);
    EXPECT_GT(st.treeweight, 0.0);
    EXPECT_LE(st.treeweight, 1.0 + 1e-12);
    EXPECT_GE(st.relaxs, st.solvednodes - st.closednodes);
    EXPECT_GE(st.work, st.solvednodes + 20 * st.relaxs - 20 * st.sbrelaxs);
    for (const ZLMI_babjob *job : o->babjobs) {
      EXPECT_EQ(job->nodesevaluated, 0) << "the counters were taken in after each round";
      EXPECT_TRUE(job->pendinglb.empty() && job->pendingub.empty());
    }
    if (run == 1) {
      EXPECT_EQ(st.solvednodes, nodes);
      EXPECT_EQ(st.branches, branches);
      EXPECT_EQ(st.relaxs, relaxs);
      EXPECT_EQ(z, obj);
    }
    nodes = st.solvednodes;
    branches = st.branches;
    relaxs = st.relaxs;
    obj = z;
    o.reset();
  }
}

// A job's iteration limit of one stops most node hot starts: those are
// solved again from the root's basis within ten iterations, then, where
// that does not do either, from scratch; the search keeps the optimum.
TEST_F(Babjob, NodeHotStartsStoppedAtTheIterationLimitRestartFromTheRootBasis)
{
  knapsack(11, 28);
  make(1);
  ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
  const double optimum = mioload::judgeincumbent(task, *o);
  ASSERT_GT(o->stats.solvednodes, 1) << "the knapsack needs a tree";
  EXPECT_EQ(ZLMI_relax_numrootretries(o->jobs[0]), 0);
  o.reset();
  make(1, 1);
  ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
  EXPECT_EQ(mioload::judgeincumbent(task, *o), optimum);
  EXPECT_GT(ZLMI_relax_numrootretries(o->jobs[0]), 0);
}

// With the open nodes shared among the jobs a round hands a job several
// nodes; a job round limit of one work unit lets each job evaluate only its
// first one, the others going back to the store. The search keeps the
// optimum and finds it the same way twice on four jobs. The knapsack's tree
// on four jobs holds more than twice as many open nodes as jobs, which a
// round needs to hand a job more than one.
TEST_F(Babjob, TheJobRoundLimitEndsAJobsRoundAfterItsFirstNode)
{
  knapsack(14, 45);
  make(1);
  ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP);
  const double optimum = mioload::judgeincumbent(task, *o);
  o.reset();
  struct Case {
    int32_t threads;
    int64_t roundwork;
    bool limited;
  };
  for (const Case c : {Case{1, 1000000000, false}, Case{1, 1, true}, Case{4, 1000000000, false},
                       Case{4, 1, true}}) {
    int64_t nodes = -1;
    for (int32_t run = 0; run < (c.threads > 1 ? 2 : 1); ++run) {
      make(c.threads, 10000000, c.roundwork);
      // The most nodes a round evaluated, from the progress event after
      // each round (the first one also counts the root's).
      int64_t seen = -1, most = 0;
      ZLMI_zlmi *opt = o.get();
      o->callback = [&, opt](int32_t event) {
        if (event == ZLMI_EVENT_PROGRESS) {
          if (seen >= 0) most = std::max(most, opt->stats.solvednodes - seen);
          seen = opt->stats.solvednodes;
        }
        return 0;
      };
      ASSERT_EQ(zlmi_solve(o.get()), ZLMI_RES_TRM_MIO_ABS_GAP) << c.threads << " " << c.roundwork;
      EXPECT_EQ(mioload::judgeincumbent(task, *o), optimum);
      const int32_t jobs = static_cast<int32_t>(o->babjobs.size());
      if (c.limited)
        EXPECT_LE(most, jobs) << c.threads << " threads";
      else
        EXPECT_GT(most, jobs) << "rounds of several nodes a job, " << c.threads << " threads";
      if (run == 1) EXPECT_EQ(o->stats.solvednodes, nodes);
      nodes = o->stats.solvednodes;
      o.reset();
    }
  }
}

}  // namespace
