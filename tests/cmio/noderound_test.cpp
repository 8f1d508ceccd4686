// The node side of the cut rounds: running a list of separators with a cut
// budget shared along the list, the due list of a job's node separators at
// a node, the adaptation of their node frequencies, and the moving of
// candidates. Stand-in separators hand over a given number of cuts and
// report a given result, so that the framework's bookkeeping is seen alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cmio/include/cut.h"
#include "cmio/include/cutgen.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/separator.h"

namespace {

// What a stand-in separator does and what it saw.
struct standin {
  int32_t cuts = 0;    // cuts it hands over (at most the budget)
  int32_t result = 1;  // the result it reports
  int32_t fail = 0;    // a nonzero return instead
  std::vector<int32_t> budgets, rounds;
  std::vector<bool> atroot;
  int32_t boundvar = -1;  // queues a new upper bound 0 of this variable
};

int32_t standinexec(ZLMI_separator *sep, const ZLMI_sepdata &, bool atroot, int32_t budget,
                    int32_t round, int32_t *result)
{
  standin &st = *static_cast<standin *>(sep->user);
  st.budgets.push_back(budget);
  st.rounds.push_back(round);
  st.atroot.push_back(atroot);
  if (st.fail) return st.fail;
  *result = st.result;
  for (int32_t k = 0; k < st.cuts && (budget == -1 || sep->found < budget); ++k) {
    const int32_t ind[2] = {0, 1 + k};
    const double val[2] = {1.0, 1.0 + sep->listindex};
    ZLMI_separator_addcut(sep, ind, val, 2, 1.0);
  }
  if (st.boundvar >= 0) ZLMI_separator_addboundchange(sep, st.boundvar, 0, 0.0);
  return 0;
}

struct NodeRound : ::testing::Test {
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  std::vector<standin> st = std::vector<standin>(ZLMI_NODESEP_SLOTS);
  std::vector<ZLMI_separator *> list;
  ZLMI_prob prob;
  void make(int32_t n)
  {
    for (int32_t i = 0; i < n; ++i) {
      ZLMI_separator *sep =
          ZLMI_separator_create("SEPARATOR_CMIR", ZLMI_SEP_CMIR, standinexec, nullptr, s);
      ASSERT_NE(sep, nullptr);
      sep->user = &st[i];
      sep->listindex = i;
      ZLMI_separator_setfrequency(sep, 10, 0.3, 5);
      list.push_back(sep);
    }
    prob.numvar = 4;
    prob.isint.assign(4, 1);
  }
  void TearDown() override
  {
    for (ZLMI_separator *&sep : list) ZLMI_separator_free(&sep);
  }
};

// The budget is shared along the list: each separator gets what the ones
// before it left, never less than 0; -1 stays -1 however many cuts came.
// A separator that ran records the node's depth at its list index; one that
// did not run keeps its former depth. The candidates move into the list
// from the last to the first.
TEST_F(NodeRound, BudgetIsSharedAndRunsAreRecordedAtTheirIndex)
{
  make(3);
  st[0].cuts = 2;
  st[1].cuts = 5;
  st[2].cuts = 1;
  st[2].result = ZLMI_SEPARATORRES_NO_EXEC;
  ZLMI_node node;
  node.depth = 17;
  node.sepdepth = {3, 4, 5, 6};
  ZLMI_sepdata d;
  struct Case {
    int32_t budget;
    std::vector<int32_t> seen;  // budgets the three separators get
    int32_t taken;              // candidates after the run
  } cases[] = {
      {-1, {-1, -1, -1}, 8},
      {4, {4, 2, 0}, 4},
      {0, {0, 0, 0}, 0},
      {2, {2, 0, 0}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.budget);
    for (standin &x : st) x.budgets.clear();
    node.sepdepth = {3, 4, 5, 6};
    ZLMI_cutlist candidates(false);
    bool cutoff = true;  // cleared by the run
    ASSERT_EQ(ZLMI_cutgen_runseparators(list, d, &candidates, c.budget, false, 2, &node, nullptr,
                                        nullptr, nullptr, &cutoff),
              0);
    EXPECT_FALSE(cutoff);
    for (int32_t i = 0; i < 3; ++i) {
      ASSERT_EQ(st[i].budgets.size(), 1u);
      EXPECT_EQ(st[i].budgets[0], c.seen[i]) << "separator " << i;
      EXPECT_TRUE(list[i]->candidates.cuts.empty());
    }
    EXPECT_EQ(candidates.size(), c.taken);
    // Separators 0 and 1 ran; 2 reported that it did not; slot 3 is no one's.
    EXPECT_EQ(node.sepdepth[0], 17);
    EXPECT_EQ(node.sepdepth[1], 17);
    EXPECT_EQ(node.sepdepth[2], 5);
    EXPECT_EQ(node.sepdepth[3], 6);
  }
  // Each separator's candidates move from its last to its first: the first
  // separator's cut, then the second's second cut and its first.
  st[0].cuts = 1;
  st[1].cuts = 2;
  st[2].cuts = 0;
  ZLMI_cutlist candidates(false);
  bool cutoff = false;
  ASSERT_EQ(ZLMI_cutgen_runseparators(list, d, &candidates, -1, false, 1, nullptr, nullptr, nullptr,
                                      nullptr, &cutoff),
            0);
  ASSERT_EQ(candidates.size(), 3);
  EXPECT_EQ(candidates.cuts[0]->ind, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(candidates.cuts[1]->ind, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(candidates.cuts[2]->ind, (std::vector<int32_t>{0, 1}));
  EXPECT_DOUBLE_EQ(candidates.cuts[0]->val[1], 1.0);
  EXPECT_DOUBLE_EQ(candidates.cuts[2]->val[1], 2.0);
}

// A cut-off reported in one run is forgotten by the next; a failing
// separator ends the run with its result, its statistics untouched and the
// later separators not run. Bound changes are applied after all ran (only
// tightening ones) or dropped without bounds.
TEST_F(NodeRound, CutOffIsClearedFailuresEndTheRunBoundsApplyAtTheEnd)
{
  make(2);
  ZLMI_sepdata d;
  bool cutoff = false;
  st[0].result = ZLMI_SEPARATORRES_CUT_OFF;
  st[1].boundvar = 2;
  std::vector<double> lb(4, 0.0), ub(4, 3.0);
  ASSERT_EQ(ZLMI_cutgen_runseparators(list, d, nullptr, -1, true, 1, nullptr, &prob, lb.data(),
                                      ub.data(), &cutoff),
            0);
  EXPECT_TRUE(cutoff);
  EXPECT_EQ(ub[2], 0.0);
  EXPECT_TRUE(list[1]->boundchanges.empty());
  EXPECT_TRUE(st[0].atroot[0]);
  st[0].result = ZLMI_SEPARATORRES_EXEC;
  st[1].boundvar = 3;
  ASSERT_EQ(ZLMI_cutgen_runseparators(list, d, nullptr, -1, false, 2, nullptr, nullptr, nullptr,
                                      nullptr, &cutoff),
            0);
  EXPECT_FALSE(cutoff);
  EXPECT_EQ(ub[3], 3.0);
  EXPECT_TRUE(list[1]->boundchanges.empty());
  EXPECT_EQ(st[1].rounds, (std::vector<int32_t>{1, 2}));
  const int64_t exec0 = list[0]->executions;
  st[0].fail = 1;
  ASSERT_EQ(ZLMI_cutgen_runseparators(list, d, nullptr, -1, false, 3, nullptr, nullptr, nullptr,
                                      nullptr, &cutoff),
            1);
  EXPECT_EQ(list[0]->executions, exec0);
  EXPECT_EQ(st[1].rounds.size(), 2u);
}

// Due at a node: the separators whose last run lies at least their own
// frequency above the node's depth.
TEST_F(NodeRound, DueListTakesEachSeparatorByItsOwnFrequency)
{
  make(3);
  ZLMI_node node;
  node.depth = 12;
  node.sepdepth = {2, 5, 0, 0};
  const int32_t freq[ZLMI_NODESEP_SLOTS] = {10, 7, 13, 1};
  std::vector<ZLMI_separator *> due;
  ASSERT_EQ(ZLMI_cutgen_duelist(list, freq, node, &due), 0);
  // 12 - 2 >= 10 and 12 - 5 >= 7, but 12 - 0 < 13.
  EXPECT_EQ(due, (std::vector<ZLMI_separator *>{list[0], list[1]}));
  node.depth = 11;
  ASSERT_EQ(ZLMI_cutgen_duelist(list, freq, node, &due), 0);
  EXPECT_TRUE(due.empty());
  // A separator of no node list (index -1) is never due.
  list[0]->listindex = -1;
  node.depth = 100;
  ASSERT_EQ(ZLMI_cutgen_duelist(list, freq, node, &due), 0);
  EXPECT_EQ(due, (std::vector<ZLMI_separator *>{list[1], list[2]}));
}

// The frequency of a node separator from its execution totals, with base 10,
// failure ratio 0.3 and minimum executions 5; and the counts it hands over.
TEST_F(NodeRound, FrequencyGrowsWithTheShareOfFruitlessRuns)
{
  make(1);
  const ZLMI_separator &sep = *list[0];
  struct Case {
    int64_t exec, fruitless;
    int32_t current, expected;
  } cases[] = {
      {5, 5, 37, 37},     // not more than the minimum executions
      {6, 0, 37, 10},     // all found cuts: the base
      {10, 3, 50, 10},    // share 0.3 is the failure ratio itself
      {10, 10, 10, 100},  // all fruitless: the largest interval
      {20, 13, 10, 33},   // q = 0.65: 10 + 90 (1/2)^2 = 32.5, rounded up
      {100, 51, 10, 18},  // q = 0.51: 10 + 90 (0.3)^2 = 18.1
  };
  for (const Case &c : cases)
    EXPECT_EQ(ZLMI_cutgen_nodefrequency(sep, c.exec, c.fruitless, c.current), c.expected)
        << c.exec << " " << c.fruitless;
  // A separator without a base frequency keeps the current one.
  ZLMI_separator *other = list[0];
  ZLMI_separator_setfrequency(other, -1, 0.3, 5);
  EXPECT_EQ(ZLMI_cutgen_nodefrequency(*other, 100, 100, 42), 42);
  EXPECT_EQ(ZLMI_separator_getfrequency(other), -1);
  other->executions = 7;
  other->fruitless = 2;
  int64_t e = 3, f = 1;
  ZLMI_separator_takecounts(other, &e, &f);
  EXPECT_EQ(e, 10);
  EXPECT_EQ(f, 3);
  EXPECT_EQ(other->executions, 0);
  EXPECT_EQ(other->fruitless, 0);
}

}  // namespace
