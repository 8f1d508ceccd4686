// The node side of the cut rounds: running a list of separators with a cut
// budget shared along the list, the due list of a job's node separators at
// a node, the adaptation of their node frequencies, and the moving of
// candidates. Stand-in separators hand over a given number of cuts and
// report a given result, so that the framework's bookkeeping is seen alone;
// then a full node list of real separators cuts small problems whose
// feasible sets are searched exactly, and public instances are solved with
// it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cmio/cutcase.h"
#include "cmio/include/cliquetable.h"
#include "cmio/include/cut.h"
#include "cmio/include/cutgen.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miosett.h"
#include "cmio/include/miotree.h"
#include "cmio/include/separator.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using namespace cutcase;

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

// The select callbacks. The conic one takes every candidate whose efficacy
// exceeds the separator's minimum efficacy (not one that equals it), from
// the last candidate to the first, skipping the cuts the list holds; with
// a limit the most efficacious. The shared one is the cut selection with
// the separator's thresholds.
TEST_F(NodeRound, SelectCallbacksOfTheConicAndTheOtherSeparators)
{
  make(1);
  ZLMI_separator *sep = list[0];
  // At x = (1, 1, 1, 1) the cuts x_k <= up have efficacy 1 - up: 0, 0.5,
  // 2 and 1.
  const std::vector<double> x(4, 1.0);
  const double ups[] = {1.0, 0.5, -1.0, 0.0};
  auto fill = [&]() {
    sep->candidates.clear();
    for (int32_t k = 0; k < 4; ++k) {
      const double one = 1.0;
      ZLMI_separator_addcut(sep, &k, &one, 1, ups[k]);
    }
  };
  sep->mineff = 0.5 - 1e-12;
  fill();
  ZLMI_cutlist got(false);
  ASSERT_EQ(ZLMI_separator_addviolatedcuts(sep, x.data(), 4, -1, &got), 0);
  ASSERT_EQ(got.size(), 3);
  EXPECT_DOUBLE_EQ(got.cuts[0]->up, 0.0);  // the last candidate first
  EXPECT_DOUBLE_EQ(got.cuts[1]->up, -1.0);
  EXPECT_DOUBLE_EQ(got.cuts[2]->up, 0.5);
  EXPECT_TRUE(sep->candidates.cuts.empty());
  sep->mineff = 0.5;
  fill();
  ZLMI_cutlist strict(false);
  ASSERT_EQ(ZLMI_separator_addviolatedcuts(sep, x.data(), 4, -1, &strict), 0);
  EXPECT_EQ(strict.size(), 2);  // efficacy 0.5 is not above 0.5
  // A limit takes the most efficacious; a cut the list holds is skipped.
  fill();
  ZLMI_cutlist held(false);
  ASSERT_EQ(held.add(sep->candidates.cuts[2]), 0);
  ASSERT_EQ(ZLMI_separator_addviolatedcuts(sep, x.data(), 4, 1, &held), 0);
  ASSERT_EQ(held.size(), 2);
  EXPECT_DOUBLE_EQ(held.cuts[1]->up, 0.0);
  // The shared callback through the timed select: the threshold
  // max(0.001, 0.01 * 2) passes the three violated cuts, orthogonal to
  // each other.
  sep->select = ZLMI_separator_selectcuts;
  sep->mineff = 0.001;
  sep->releff = 0.01;
  sep->minorth = 0.5;
  fill();
  ZLMI_cutlist sel(false);
  ASSERT_EQ(ZLMI_separator_select(sep, x.data(), 4, -1, &sel), 0);
  EXPECT_EQ(sel.size(), 3);
  EXPECT_EQ(sep->selected, 3);
  EXPECT_TRUE(sep->candidates.cuts.empty());
  // Without a select callback nothing is taken.
  sep->select = nullptr;
  fill();
  ZLMI_cutlist none(false);
  ASSERT_EQ(ZLMI_separator_select(sep, x.data(), 4, -1, &none), 0);
  EXPECT_EQ(none.size(), 0);
  sep->candidates.clear();
}

// The aging order: active before inactive, then younger, then shorter; 0
// only when all three agree.
TEST(CutPoolOrder, AgeCompareRanksActiveYoungShortFirst)
{
  struct CutShape {
    int64_t active, age;
    int32_t nz;
  };
  auto make = [](const CutShape &sp) {
    std::vector<int32_t> ind(sp.nz);
    std::vector<double> val(sp.nz, 1.0);
    for (int32_t k = 0; k < sp.nz; ++k) ind[k] = k;
    ZLMI_cut *cut = nullptr;
    EXPECT_EQ(ZLMI_cut_create(ind.data(), val.data(), sp.nz, 1.0, &cut), 0);
    cut->active = sp.active;
    cut->age = sp.age;
    return cut;
  };
  struct Case {
    CutShape a, b;
    int32_t expected;
  } cases[] = {
      {{1, 90, 9}, {0, 0, 1}, -1},  // active wins over age and length
      {{0, 3, 9}, {0, 4, 1}, -1},   // then the younger
      {{2, 4, 2}, {1, 4, 3}, -1},   // then the shorter; the active count is a flag
      {{0, 4, 3}, {0, 4, 2}, 1},   {{3, 4, 3}, {1, 4, 3}, 0},
  };
  for (const Case &c : cases) {
    ZLMI_cut *a = make(c.a), *b = make(c.b);
    EXPECT_EQ(ZLMI_cutpool_agecompare(a, b), c.expected);
    EXPECT_EQ(ZLMI_cutpool_agecompare(b, a), -c.expected);
    a->active = b->active = 0;
    ZLMI_cut_release(&a, false);
    ZLMI_cut_release(&b, false);
  }
}

int32_t failinginit(ZLMI_separator *) { return 1; }

int32_t freecalls = 0;
void countfree(ZLMI_separator *) { ++freecalls; }

// A failing initialise callback frees the record through its free callback.
TEST(SeparatorRecord, FailingInitialiseFreesTheRecord)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  freecalls = 0;
  EXPECT_EQ(ZLMI_separator_create("X", ZLMI_SEP_CMIR, standinexec, countfree, s, failinginit),
            nullptr);
  EXPECT_EQ(freecalls, 1);
  ZLMI_separator *sep = ZLMI_separator_create("X", ZLMI_SEP_CMIR, standinexec, countfree, s);
  ASSERT_NE(sep, nullptr);
  EXPECT_EQ(sep->select, ZLMI_separator_selectcuts);
  EXPECT_DOUBLE_EQ(sep->mineff, s.cut_min_efficacy);
  ZLMI_separator_free(&sep);
  EXPECT_EQ(sep, nullptr);
  EXPECT_EQ(freecalls, 2);
}

// The node list with every family its switches allow: the rounding
// separator first, then knapsack covers, cliques and implied bounds, each
// at its own index, with the job pool and the base frequency.
TEST(NodeList, HoldsTheSwitchedFamiliesAtTheirIndices)
{
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_cutpool pool;
  ZLMI_cutpool_init(&pool, nullptr, -1, -1, -1, true);
  struct Case {
    std::vector<std::string> switches;
    bool job_separators, cmir;
    std::vector<int32_t> families;
  } cases[] = {
      {{}, true, true, {ZLMI_SEP_CMIR}},
      {{}, false, true, {}},
      {{"nodeclique"}, true, false, {ZLMI_SEP_CLIQUE}},
      {{"nodeimplied", "nodeknapsack", "nodeclique"},
       true,
       true,
       {ZLMI_SEP_CMIR, ZLMI_SEP_KNAPSACK_COVER, ZLMI_SEP_CLIQUE, ZLMI_SEP_IMPLIED_BOUND}},
  };
  for (const Case &c : cases) {
    s.debugswitches = c.switches;
    s.job_separators = c.job_separators;
    s.cutcmir = c.cmir;
    std::vector<ZLMI_separator *> list;
    ASSERT_EQ(ZLMI_cutgen_makenodelist(s, &pool, &list), 0);
    ASSERT_EQ(list.size(), c.families.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i]->family, c.families[i]);
      EXPECT_EQ(list[i]->listindex, static_cast<int32_t>(i));
      EXPECT_EQ(ZLMI_separator_getfrequency(list[i]), 10);
      EXPECT_EQ(list[i]->pool, &pool);
      EXPECT_EQ(list[i]->mineff, -1.0);
    }
    for (ZLMI_separator *&sep : list) ZLMI_separator_free(&sep);
  }
  ZLMI_cutpool_destroy(&pool);
}

// The separators of the optimizer's list feed the global pool, and those
// of a job's node list the job pool, only while the pool link is on.
TEST(PoolLink, SeparatorsFeedThePoolsOnlyWithTheLinkOn)
{
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link);
    ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    s.separator_pool_link = link;
    ZLMI_cutgen *cg = nullptr;
    ASSERT_EQ(ZLMI_cutgen_create(s, &cg), 0);
    ASSERT_FALSE(cg->seps.empty());
    for (const ZLMI_separator *sep : cg->seps)
      EXPECT_EQ(sep->pool, link ? &cg->pool : nullptr) << sep->name;
    ZLMI_cutpool pool;
    ZLMI_cutpool_init(&pool, &cg->pool, -1, -1, -1, true);
    std::vector<ZLMI_separator *> list;
    ASSERT_EQ(ZLMI_cutgen_makenodelist(s, &pool, &list), 0);
    ASSERT_FALSE(list.empty());
    for (ZLMI_separator *&sep : list) {
      EXPECT_EQ(sep->pool, link ? &pool : nullptr) << sep->name;
      ZLMI_separator_free(&sep);
    }
    ZLMI_cutpool_destroy(&pool);
    ZLMI_cutgen_free(&cg);
  }
}

// The optimizer's list holds each implied-bound separator by its own
// switch; the parameter sets both.
class RootList : public EnvTaskTest {};

TEST_F(RootList, EachImpliedBoundSeparatorFollowsItsOwnSwitch)
{
  for (const int32_t on : {0, 1}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_MIO_CUT_IMPLIED_BOUND, on), 0);
    const ZLMI_settings s = ZLMI_settings_fromtask(task, 1, 1.0);
    EXPECT_EQ(s.cut_implied_bound, on == 1);
    EXPECT_EQ(s.cut_projected_implied_bound, on == 1);
  }
  const struct {
    bool plain, projected;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto &c : cases) {
    ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    s.cut_implied_bound = c.plain;
    s.cut_projected_implied_bound = c.projected;
    ZLMI_cutgen *cg = nullptr;
    ASSERT_EQ(ZLMI_cutgen_create(s, &cg), 0);
    bool plain = false, projected = false;
    for (const ZLMI_separator *sep : cg->seps) {
      plain = plain || sep->name == "SEPARATOR_IMPLIED_BOUND";
      projected = projected || sep->name == "SEPARATOR_PROJECTED_IMPLIED_BOUND";
    }
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(projected, c.projected);
    ZLMI_cutgen_free(&cg);
  }
}

class NodeListCuts : public EnvTaskTest {};

// Small problems for every family of the node list: a knapsack with a
// cardinality row, a fixed charge with its variable bounds, and conflicting
// pairs of binaries whose cliques the rows only show pairwise.
std::vector<std::pair<std::string, Model>> nodeproblems()
{
  std::vector<std::pair<std::string, Model>> out;
  out.push_back({"knapsack", knapsackwithcardinality()});
  {
    Model m = fixedchargerows();
    m.addvar(-1.0, 0, 3, true);
    m.addrow({0, 0, 1, 1, 1, 0.5}, -inf, 2.5);
    out.push_back({"fixed charge", m});
  }
  {
    Model m;
    for (double c : {-1.0, -1.2, -0.9, -1.1, -1.0, -0.7}) m.addvar(c, 0, 1, true);
    m.addrow({1, 1}, -inf, 1);
    m.addrow({0, 1, 1}, -inf, 1);
    m.addrow({1, 0, 1}, -inf, 1);
    m.addrow({0, 0, 1, 1, 0, -1}, -inf, 0);
    m.addrow({0, 0, 0, 1, 1}, -inf, 1);
    m.addrow({2, 0, 0, 0, 3, 2}, -inf, 4);
    out.push_back({"conflicts", m});
  }
  return out;
}

// The whole node list runs as a node round runs it, over the global bounds
// with a budget, at the relaxation's point and at random points; every
// candidate it hands over must hold at every feasible point.
TEST_F(NodeListCuts, EveryCandidateOfTheNodeListHolds)
{
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  s.debugswitches = {"nodeknapsack", "nodeclique", "nodeimplied"};
  int64_t cuts[ZLMI_SEP_NUMFAMILIES] = {};
  for (const auto &[name, m] : nodeproblems()) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    load(task, m);
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    std::vector<double> lb(prob.lb), ub(prob.ub);
    ASSERT_TRUE(ZLMI_prob_prepare(prob, s, lb.data(), ub.data()));
    ZLMI_relations rels;
    ZLMI_cliquetable cliques;
    std::vector<ZLMI_boundchange> fixings;
    ASSERT_TRUE(
        ZLMI_relations_build(prob, s, lb.data(), ub.data(), 1000000, &rels, &cliques, &fixings));
    ZLMI_cutpool pool;
    ZLMI_cutpool_init(&pool, nullptr, -1, -1, -1, true);
    std::vector<ZLMI_separator *> list;
    ASSERT_EQ(ZLMI_cutgen_makenodelist(s, &pool, &list), 0);
    ASSERT_EQ(list.size(), 4u);
    ZLMI_relax *relax = nullptr;
    ASSERT_EQ(ZLMI_relax_create(task, prob, s, &relax), 0);
    ZLMI_relaxsol sol;
    ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
    ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
    std::vector<std::vector<double>> points{sol.x};
    std::mt19937 gen(11);
    for (int k = 0; k < 40; ++k) {
      std::vector<double> x(prob.numvar);
      for (int32_t j = 0; j < prob.numvar; ++j)
        x[j] = std::uniform_real_distribution<double>(lb[j], ub[j])(gen);
      points.push_back(x);
    }
    std::vector<double> act(prob.numcon);
    ZLMI_node node;
    for (size_t k = 0; k < points.size(); ++k) {
      ZLMI_prob_activities(prob, points[k].data(), act.data());
      ZLMI_sepdata d = pointdata(prob, s, lb, ub, points[k].data(), act.data());
      d.rels = &rels;
      d.cliques = &cliques;
      d.task = task;
      node.depth = static_cast<int32_t>(10 * (k + 1));
      ZLMI_cutlist candidates(false);
      bool cutoff = false;
      ASSERT_EQ(ZLMI_cutgen_runseparators(list, d, &candidates, k % 3 == 0 ? -1 : 6, false, 1,
                                          &node, nullptr, nullptr, nullptr, &cutoff),
                0);
      for (const ZLMI_cut *cut : candidates.cuts) {
        std::vector<double> a(m.numvar(), 0.0);
        for (size_t q = 0; q < cut->ind.size(); ++q) a[cut->ind[q]] += cut->val[q];
        EXPECT_LE(maxactivity(m, a), cut->up + 1e-6 * std::max(1.0, std::fabs(cut->up)))
            << "family " << cut->family << " cuts off a feasible point";
        ++cuts[cut->family];
      }
      // The budget holds, but for the rounding separator's last start row,
      // whose two cuts (of the row and of its negation) come together.
      if (k % 3 != 0) EXPECT_LE(candidates.size(), 6 + 1);
    }
    for (ZLMI_separator *&sep : list) ZLMI_separator_free(&sep);
    ZLMI_relax_free(&relax);
    ZLMI_cutpool_destroy(&pool);
  }
  for (int32_t f :
       {ZLMI_SEP_CMIR, ZLMI_SEP_KNAPSACK_COVER, ZLMI_SEP_CLIQUE, ZLMI_SEP_IMPLIED_BOUND})
    EXPECT_GT(cuts[f], 0) << "family " << f;
}

// A derived row longer than every given row takes no part in the rounding
// separator's aggregations: the knapsack below is the one row that gives
// rounding cuts, and once it counts as derived (longer than the given row
// x0 + x1 + x7 + x8 <= 1) none come; every cut found holds at every
// feasible point.
TEST_F(NodeListCuts, RoundingLeavesOutDerivedRowsLongerThanTheGivenOnes)
{
  Model m;
  for (double c : {-5.0, -4.0, -3.0, -7.0, -2.0, -6.0}) m.addvar(c, 0, 1, true);
  m.addvar(-0.5, 0, 4, false);
  m.addvar(-1.0, 0, 1, true);
  m.addvar(-1.0, 0, 1, true);
  m.addrow({5, 4, 3, 7, 2, 6, 1}, -inf, 13.5);
  m.addrow({1, 1, 0, 0, 0, 0, 0, 1, 1}, -inf, 1);
  load(task, m);
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
  std::vector<double> lb(prob.lb), ub(prob.ub);
  ASSERT_TRUE(ZLMI_prob_prepare(prob, s, lb.data(), ub.data()));
  ASSERT_EQ(prob.numcon, 2);
  // The knapsack is tight at the point, x4 fractional.
  const std::vector<double> x = {1, 0, 0, 1, 0.75, 0, 0, 0, 0};
  std::vector<double> act(prob.numcon);
  ZLMI_prob_activities(prob, x.data(), act.data());
  int64_t found[2] = {0, 0};
  for (const bool derived : {false, true}) {
    SCOPED_TRACE(derived);
    const char flags[2] = {1, 0};
    ZLMI_sepdata d = pointdata(prob, s, lb, ub, x.data(), act.data());
    if (derived) d.rowderived = flags;
    ZLMI_separator *sep = ZLMI_separator_cmir_create(s, 100, 500000000LL, 1);
    ASSERT_NE(sep, nullptr);
    int32_t result = 0;
    ASSERT_EQ(ZLMI_separator_execute(sep, d, false, -1, 1, &result), 0);
    EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
    checkcandidates(m, {sep}, nullptr);
    found[derived] = sep->found;
    ZLMI_separator_free(&sep);
  }
  EXPECT_GT(found[0], 0);
  EXPECT_EQ(found[1], 0);
}

// Node rounds with the full node list, with one job and with several: the
// optimum of public instances stays.
TEST_F(NodeListCuts, FullNodeListKeepsTheOptimumOfPublicInstances)
{
  struct Case {
    const char *file;
    double reference;
  };
  const Case cases[] = {{"p0033.mps.gz", 3089.0},
                        {"lseu.mps.gz", 1120.0},
                        {"mod008.mps.gz", 307.0},
                        {"p0201.mps.gz", 7615.0}};
  for (const Case &c : cases)
    for (const int32_t threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.file) + " threads " + std::to_string(threads));
      TearDown();
      SetUp();
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/" + c.file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      ZLM_putstrparam(task, ZLM_SPAR_MIO_DEBUG_STRING, "nodeknapsack:nodeclique:nodeimplied");
      ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads);
      ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-9);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      expect_integer_optimum(task, c.reference);
    }
}

}  // namespace
