// A node's evaluation on its job: the box from the global bounds and the
// node's changes (snapping, the zero tolerance, a contradiction), the
// integrality test of relaxation values, and the evaluation itself on a
// small knapsack: a node already cut off by its bound is closed without a
// solve, a contradicting or fully fixed node needs none, and the root's
// relaxation raises its bound (its point judged by the checker).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"
#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

class NodeEval : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ZLM_putintparam(task, ZLM_IPAR_LOG, 0);
    // max 5 x0 + 4 x1 + 3 x2 + 2 x3 over binaries with 2 x0 + 3 x1 + x2 + 4 x3
    // <= 5, and a continuous x4 in [0, 10] that costs 1.
    mioload::Model m;
    m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    for (double c : {5.0, 4.0, 3.0, 2.0}) m.addvar(c, 0.0, 1.0, true);
    m.addvar(-1.0, 0.0, 10.0, false);
    m.addrow({2.0, 3.0, 1.0, 4.0, 0.0}, -inf, 5.0);
    mioload::load(task, m);
    data = zolmatest::gather(task);
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    ZLMI_settings s = ZLMI_settings_fromtask(task, 1, prob.sign);
    s.restartlimit = 0;
    o = std::make_unique<ZLMI_zlmi>(task, s, std::move(prob));
  }
  void TearDown() override
  {
    o.reset();
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }

  // The job with its relaxation, and a node work record of a node with the
  // given changes and bound.
  ZLMI_babjob *job()
  {
    if (o->jobs.empty()) EXPECT_EQ(zlmi_jobs_prepare(o.get()), ZLMI_RES_OK);
    return o->babjobs.at(0);
  }
  static ZLMI_nodework work(std::vector<ZLMI_bndchg> changes, int32_t depth, double bound)
  {
    ZLMI_nodework w;
    w.node = std::make_unique<ZLMI_node>();
    w.node->changes = std::move(changes);
    w.node->depth = depth;
    w.node->bound = bound;
    return w;
  }

  // The checker's largest primal violation of a relaxation point x against
  // the task's own data.
  double violation(const std::vector<double> &x) const
  {
    zolmatest::Solution s;
    s.xx = x;
    s.xc.assign(static_cast<size_t>(data.numcon), 0.0);
    for (size_t k = 0; k < data.aval.size(); ++k)
      s.xc[data.asubi[k]] += data.aval[k] * x[data.asubj[k]];
    s.y = s.slc = s.suc = std::vector<double>(static_cast<size_t>(data.numcon), 0.0);
    s.slx = s.sux = s.snx = std::vector<double>(static_cast<size_t>(data.numvar), 0.0);
    return zolmatest::check(data, s, 1.0, 1e-7).pviol;
  }

  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  zolmatest::Problem data;
  std::unique_ptr<ZLMI_zlmi> o;
};

TEST_F(NodeEval, GlobalBoundsTakeTheChangesInOrderWithSnapping)
{
  o->jobs.assign(1, nullptr);  // a record job: the box needs no relaxation
  ASSERT_EQ(zlmi_jobs_syncprob(o.get()), ZLMI_RES_OK);
  const ZLMI_babjob *jb = o->babjobs[0];
  o->gub[4] = 6.0;  // the global bounds, not the problem's, are the start
  struct Case {
    std::vector<ZLMI_bndchg> changes;
    bool infeasible;
    double lb0, ub0, lb4, ub4;
  } cases[] = {
      {{}, false, 0.0, 1.0, 0.0, 6.0},
      // A lower bound 1e-12 above the upper bound snaps onto it.
      {{{0, 1.0 + 1e-12, inf}}, false, 1.0, 1.0, 0.0, 6.0},
      // 2e-9 above the lower bound raises it, 5e-10 is below the zero tolerance.
      {{{4, 2e-9, inf}}, false, 0.0, 1.0, 2e-9, 6.0},
      {{{4, 5e-10, inf}}, false, 0.0, 1.0, 0.0, 6.0},
      // The node's changes from the root down: the later one narrows further.
      {{{4, 1.0, 5.0}, {4, 2.0, 4.0}}, false, 0.0, 1.0, 2.0, 4.0},
      {{{4, 2.0, 4.0}, {4, 1.0, 5.0}}, false, 0.0, 1.0, 2.0, 4.0},
      // The branching bound against an earlier fixing leaves no point.
      {{{0, 1.0, inf}, {0, -inf, 0.0}}, true, 1.0, 1.0, 0.0, 6.0},
      {{{4, 6.5, inf}}, true, 0.0, 1.0, 0.0, 6.0},
  };
  for (const Case &c : cases) {
    ZLMI_node node;
    node.changes = c.changes;
    ZLMI_nodebounds b;
    bool infeasible = !c.infeasible;
    ASSERT_EQ(ZLMI_babjob_applyglobalbounds(jb, node, &b, &infeasible), ZLMI_RES_OK);
    EXPECT_EQ(infeasible, c.infeasible) << c.changes.size();
    EXPECT_EQ(b.lb[0], c.lb0);
    EXPECT_EQ(b.ub[0], c.ub0);
    EXPECT_EQ(b.lb[4], c.lb4);
    EXPECT_EQ(b.ub[4], c.ub4);
  }
  o->jobs.clear();
}

TEST_F(NodeEval, IntegralityIgnoresFixedAndContinuousVariables)
{
  o->jobs.assign(1, nullptr);
  ASSERT_EQ(zlmi_jobs_syncprob(o.get()), ZLMI_RES_OK);
  const ZLMI_babjob *jb = o->babjobs[0];
  const double t = o->s.inttol;
  ZLMI_nodebounds free{{0, 0, 0, 0, 0}, {1, 1, 1, 1, 10}};
  ZLMI_nodebounds fixed0{{0.5, 0, 0, 0, 0}, {0.5, 1, 1, 1, 10}};
  struct Case {
    const ZLMI_nodebounds *b;
    std::vector<double> x;
    bool integral;
  } cases[] = {
      {&free, {0, 1, 1, 0, 3.7}, true},  // the continuous variable may be anything
      {&free, {0.5 * t, 1.0 - 0.5 * t, 1, 0, 0}, true},
      {&free, {0, 1, 2.0 * t, 0, 0}, false},
      {&free, {0, 0.5, 1, 0, 0}, false},
      {&fixed0, {0.5, 1, 0, 0, 0}, true},  // a fixed variable is not tested
  };
  for (const Case &c : cases)
    EXPECT_EQ(ZLMI_babjob_isintegral(jb, *c.b, c.x), c.integral) << c.x[0] << " " << c.x[2];
  o->jobs.clear();
}

TEST_F(NodeEval, ANodeCutOffByItsBoundIsClosedWithoutASolve)
{
  ZLMI_babjob *jb = job();
  o->hasinc = true;
  o->incobj = -9.0;  // the minimized form of the objective 9
  ZLMI_nodework w = work({{0, 1.0, inf}}, 1, -8.0);
  ASSERT_EQ(ZLMI_node_evaluate(w.node.get(), jb, &w), ZLMI_RES_OK);
  EXPECT_EQ(w.status, ZLMI_NODESTA_OBJ_CUTOFF);
  EXPECT_FALSE(w.solved);
  EXPECT_EQ(w.sol.iterations, 0);
  EXPECT_EQ(w.node->bound, -8.0);
}

TEST_F(NodeEval, ContradictingAndFixedNodesNeedNoRelaxation)
{
  ZLMI_babjob *jb = job();
  ZLMI_nodework empty = work({{0, 1.0, inf}, {0, -inf, 0.0}}, 2, -inf);
  ASSERT_EQ(ZLMI_node_evaluate(empty.node.get(), jb, &empty), ZLMI_RES_OK);
  EXPECT_EQ(empty.status, ZLMI_NODESTA_INFEAS);
  EXPECT_TRUE(empty.empty);
  EXPECT_FALSE(empty.solved);
  // Fixing x0 and x3 to 1 overfills the row: the node presolve finds it.
  ZLMI_nodework over = work({{0, 1.0, inf}, {3, 1.0, inf}}, 2, -inf);
  ASSERT_EQ(ZLMI_node_evaluate(over.node.get(), jb, &over), ZLMI_RES_OK);
  EXPECT_EQ(over.status, ZLMI_NODESTA_INFEAS);
  EXPECT_FALSE(over.solved);
}

TEST_F(NodeEval, TheRootsRelaxationRaisesItsBoundAndBranchesOnAFraction)
{
  ZLMI_babjob *jb = job();
  ZLMI_nodework w = work({}, 0, -inf);
  ASSERT_EQ(ZLMI_node_evaluate(w.node.get(), jb, &w), ZLMI_RES_OK);
  ASSERT_TRUE(w.solved);
  ASSERT_EQ(w.status, ZLMI_NODESTA_RELAX_OPTIMAL);
  ASSERT_EQ(w.sol.status, ZLMI_RELAX_OPTIMAL);
  EXPECT_EQ(w.node->bound, w.sol.bound);
  EXPECT_LE(violation(w.sol.x), 1e-7);
  // The fractional optimum: x0 = x2 = 1, x1 = 2/3 (objective 5 + 3 + 8/3).
  EXPECT_NEAR(w.node->bound, -(8.0 + 8.0 / 3.0), 1e-7) << "minimized form";
  EXPECT_FALSE(ZLMI_babjob_isintegral(jb, w.b, w.sol.x));
  // The up child of x1: x1 = x2 = 1 and x0 = 1/2 (objective 9.5).
  ZLMI_nodework up = work({{1, 1.0, inf}}, 1, w.node->bound);
  up.node->branchvar = 1;
  up.node->branchdir = 1;
  ASSERT_EQ(ZLMI_node_evaluate(up.node.get(), jb, &up), ZLMI_RES_OK);
  ASSERT_EQ(up.status, ZLMI_NODESTA_RELAX_OPTIMAL);
  EXPECT_GE(up.node->bound, w.node->bound) << "a child's bound never falls below its parent's";
  EXPECT_LE(violation(up.sol.x), 1e-7);
  EXPECT_NEAR(up.sol.x[1], 1.0, 1e-9);
  EXPECT_NEAR(up.node->bound, -9.5, 1e-7);
}

TEST_F(NodeEval, ARelaxationStoppedAtTheCutoffClosesTheNode)
{
  ZLMI_babjob *jb = job();
  // The root's relaxation optimum is -32/3 in the minimized form: a cutoff
  // of -11 lies beyond it, so the solve stops there with a bound that holds.
  ZLMI_relax_setcutoff(o->jobs[0], -11.0);
  ZLMI_nodework w = work({}, 0, -inf);
  ASSERT_EQ(ZLMI_node_evaluate(w.node.get(), jb, &w), ZLMI_RES_OK);
  EXPECT_TRUE(w.solved);
  EXPECT_EQ(w.sol.stop, 8u);
  EXPECT_EQ(w.status, ZLMI_NODESTA_OBJ_CUTOFF);
}

}  // namespace
