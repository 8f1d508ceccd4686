// Cutting planes: every cut of every family must hold for every feasible
// point of the problem. Small mixed-integer problems whose integer points
// can be enumerated (and with at most two bounded continuous variables,
// whose polygon for fixed integers is searched over its vertices) are cut
// in rounds at their relaxation points and at random points, and each cut
// is checked against the exact maximum of its left-hand side over the
// feasible set. Then the pieces with their own rules: pools, selection,
// lifting, and the cut loop end to end on public instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cmio/cutcase.h"
#include "cmio/include/cliquetable.h"
#include "cmio/include/cut.h"
#include "cmio/include/cutgen.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miorelax.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/separator.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using namespace cutcase;

// A knapsack that only an aggregation shows: 5 x1 + 4 x2 + 3 x3 <= y and
// y + w <= 7 add up to 5 x1 + 4 x2 + 3 x3 + w <= 7, while each row alone
// (y at its upper bound 20) gives no cover.
Model aggregatedknapsack()
{
  Model m;
  for (double c : {-5.0, -4.0, -3.0}) m.addvar(c, 0, 1, true);
  m.addvar(0.0, 0, 20, false);
  m.addvar(0.0, 0, 10, false);
  m.addrow({5, 4, 3, -1}, -inf, 0);
  m.addrow({0, 0, 0, 1, 1}, -inf, 7);
  return m;
}

// The table of problems: knapsacks, set packing, fixed charge, general
// integer rows, and seeded random rows.
std::vector<std::pair<std::string, Model>> problems()
{
  std::vector<std::pair<std::string, Model>> out;
  out.push_back({"knapsack", knapsackwithcardinality()});
  {
    Model m;
    for (double c : {-1.0, -1.0, -1.0, -1.0, -1.0}) m.addvar(c, 0, 1, true);
    m.addrow({1, 1}, -inf, 1);
    m.addrow({0, 1, 1}, -inf, 1);
    m.addrow({1, 0, 1}, -inf, 1);
    m.addrow({0, 0, 1, 1}, -inf, 1);
    m.addrow({0, 0, 0, 1, 1}, -inf, 1);
    m.addrow({1, 0, 0, 0, 1}, -inf, 1);
    out.push_back({"set packing", m});
  }
  out.push_back({"fixed charge", fixedcharge()});
  {
    Model m;
    m.addvar(-2, 0, 4, true);
    m.addvar(-3, 0, 3, true);
    m.addvar(1, 0, 4, true);
    m.addvar(-1, 0, 2.5, false);
    m.addrow({3, 5, -2}, 7, 7);
    m.addrow({2, 3, 0, 1}, -inf, 9.5);
    m.addrow({-1, 2, 1, -0.5}, -2.25, 6);
    out.push_back({"general integer", m});
  }
  {
    // Negative coefficients: complemented items of a knapsack.
    Model m;
    for (double c : {-3.0, 2.0, -4.0, 1.0, -2.0}) m.addvar(c, 0, 1, true);
    m.addvar(0.5, 0, 3, false);
    m.addrow({-4, 6, 3, -5, 4, 1}, -2, inf);
    m.addrow({4, -6, -3, 5, -4}, -inf, 5);
    out.push_back({"complemented knapsack", m});
  }
  {
    // Items at one that are lifted down, and an item heavier than the
    // capacity (x5) that can never be at one.
    Model m;
    for (double c : {-12.0, -5.0, -5.0, -4.0, -3.0, -9.0, -1.0}) m.addvar(c, 0, 1, true);
    m.addrow({6, 5, 5, 4, 3, 14, 2}, -inf, 12);
    m.addrow({1, 0, 0, 0, 0, 0, -1}, -inf, 0.5);
    out.push_back({"knapsack lifted down", m});
  }
  {
    // Cliques over complemented literals: x0 + x1 <= 1, x0 <= x2 and
    // x1 <= x2 make {x0, x1, not x2} a clique, x0 + x1 - x2 <= 0; x3 <= x4
    // and x3 + x5 <= 1, x4 + x5 >= 1 chain on.
    Model m;
    for (double c : {-1.0, -1.0, 0.6, -1.0, 0.2, -0.5}) m.addvar(c, 0, 1, true);
    m.addrow({1, 1}, -inf, 1);
    m.addrow({1, 0, -1}, -inf, 0);
    m.addrow({0, 1, -1}, -inf, 0);
    m.addrow({0, 0, 0, 1, -1}, -inf, 0);
    m.addrow({0, 0, 0, 1, 0, 1}, -inf, 1);
    m.addrow({0, 0, 0, 0, 1, 1}, 1, inf);
    out.push_back({"complemented cliques", m});
  }
  out.push_back({"aggregated knapsack", aggregatedknapsack()});
  {
    // A continuous variable between two relations, 4 z1 <= x <= 2 + 4 z2,
    // inside simple bounds [1, 6]: at z1 = 1, z2 = 0.5 both relations hold x
    // at 4, and at equal distances the tighter one complements it.
    Model m;
    m.addvar(-1.0, 1, 6, false);
    m.addvar(2.0, 0, 1, true);
    m.addvar(1.5, 0, 1, true);
    m.addvar(-0.5, 0, 2, true);
    m.addrow({1, -4}, 0, inf);
    m.addrow({1, 0, -4}, -inf, 2);
    m.addrow({1, 0, 0, 1.5}, -inf, 6.5);
    m.addrow({0, 1, 1, 1}, 1.5, inf);
    out.push_back({"relations on both sides", m});
  }
  {
    // Bounds below 0 and a variable that can only sit at its upper bound
    // side: the complementation moves negative bounds into the right-hand
    // sides; the equality over integers has a fractional coefficient, and
    // the continuous variable is bounded by an integer one through a row.
    Model m;
    m.addvar(-1.0, -3, 2, true);
    m.addvar(2.0, -2, 4, true);
    m.addvar(1.0, -5, -1, true);
    m.addvar(-1.5, -2, 3, false);
    m.addvar(0.5, -4, 4, true);
    m.addrow({2, -3, 1, 0, 0.5}, -inf, 2.5);
    m.addrow({1, 1, -2, 1}, 1.5, 8.5);
    m.addrow({0, 0, 0, 1, -1.5}, -inf, 0.25);
    m.addrow({1.5, 0, 0, 0, 1}, -0.5, -0.5);
    out.push_back({"negative bounds", m});
  }
  {
    // x3 = -0.75 - 1e-6 x0 within bounds 1e-6 apart: at x3 = -0.75 both
    // bounds lie within the tolerance, and a lift-and-project split on x0
    // that took x3 at its lower bound in the rows but at -0.75 in their
    // sides called x0 = 1 out of reach and cut off the optimum (1, 0).
    Model m;
    m.addvar(-2.5, 0, 1, true);
    m.addvar(-6.0, 0, 1, true);
    m.addvar(6.5, -1.5, -0.5769, false);
    m.addvar(5.0, -0.750001, -0.75, false);
    m.addrow({1, 0, 0, 1e6}, -750000, -750000);
    m.addrow({1, 1}, -inf, 1);
    m.addrow({0, 1e6, -1, 3e6}, -inf, -1249999.4375);
    out.push_back({"narrow bounds of a large coefficient", m});
  }
  // A staffing plan over two periods: the staff s2 is 3/4 of s1 plus the
  // hires a1, so s1 must be a multiple of 4 (a fractional coefficient in an
  // equation over integers); each period's hours 3 s - 2 a plus overtime u
  // (at most 2 s) meet a demand. Once with continuous overtime, once with
  // integral overtime (as presolve finds it when the demands are integral).
  for (const bool integralovertime : {false, true}) {
    Model m;
    m.addvar(9.0, 3, 8, true);               // s1
    m.addvar(5.0, 0, 3, true);               // a1
    m.addvar(9.0, 3, 8, true);               // s2
    m.addvar(5.0, 0, 2, true);               // a2
    m.addvar(2.0, 0, 12, integralovertime);  // u1
    m.addvar(2.0, 0, 12, integralovertime);  // u2
    m.addrow({0.75, 1, -1}, 0, 0);
    m.addrow({3, -2, 0, 0, 1}, 13, inf);
    m.addrow({-2, 0, 0, 0, 1}, -inf, 0);
    m.addrow({0, 0, 3, -2, 0, 1}, 17, inf);
    m.addrow({0, 0, -2, 0, 0, 1}, -inf, 0);
    out.push_back({integralovertime ? "staffing, integral overtime" : "staffing", m});
  }
  std::mt19937 gen(20);
  for (int k = 0; k < 8; ++k) {
    Model m;
    std::uniform_int_distribution<int> coef(-6, 9), range(1, 3), sign(0, 1);
    const int ni = 6, nc = k % 3;
    for (int j = 0; j < ni; ++j) m.addvar(-coef(gen), 0, j % 2 ? 1 : range(gen), true);
    for (int j = 0; j < nc; ++j) m.addvar(-coef(gen) * 0.5, 0, 2.0 + j, false);
    for (int i = 0; i < 4; ++i) {
      std::vector<double> a(ni + nc);
      double s = 0.0;
      for (int j = 0; j < ni + nc; ++j) {
        a[j] = coef(gen) * (j >= ni ? 0.75 : 1.0);
        s += std::max(0.0, a[j]) * m.ub[j];
      }
      const double b = std::floor(0.45 * s) + 0.5 * (i % 2);
      if (sign(gen))
        m.addrow(a, -inf, b);
      else
        m.addrow(a, -b - 3, b);
    }
    out.push_back({"random " + std::to_string(k), m});
  }
  return out;
}

class CutValidity : public EnvTaskTest {
protected:
  // Loads the model and builds the optimizer's problem with its bounds.
  void prepare(const Model &m, const ZLMI_settings &s, ZLMI_prob *prob, std::vector<double> *lb,
               std::vector<double> *ub)
  {
    load(task, m);
    ASSERT_EQ(miomain_buildfromtask(task, prob), 0);
    *lb = prob->lb;
    *ub = prob->ub;
    ASSERT_TRUE(ZLMI_prob_prepare(*prob, s, lb->data(), ub->data()));
  }
};

TEST_F(CutValidity, NoCutOfAnyFamilyCutsOffAFeasiblePoint)
{
  Checked total;
  int64_t incrementalcuts = 0;
  for (const auto &[name, m] : problems()) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    load(task, m);
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    s.cutlipro = true;  // off by default
    std::vector<double> lb(prob.lb), ub(prob.ub);
    ASSERT_TRUE(ZLMI_prob_prepare(prob, s, lb.data(), ub.data()));
    ZLMI_relations rels;
    ZLMI_cliquetable cliques;
    std::vector<ZLMI_boundchange> fixings;
    ASSERT_TRUE(
        ZLMI_relations_build(prob, s, lb.data(), ub.data(), 1000000, &rels, &cliques, &fixings));
    // The fixings of probing must keep every feasible point too.
    for (const ZLMI_boundchange &c : fixings) {
      std::vector<double> a(m.numvar(), 0.0);
      a[c.var] = c.kind == 0 ? 1.0 : -1.0;
      EXPECT_LE(maxactivity(m, a), c.kind == 0 ? c.value : -c.value);
    }
    // Implications: each must hold at every feasible point with the binary
    // at its value.
    ZLMI_cutgen *cg = nullptr;
    ASSERT_EQ(ZLMI_cutgen_create(s, &cg), 0);
    // A rounding separator whose aggregations go on incrementally from
    // their first step.
    ZLMI_separator *incremental = ZLMI_separator_cmir_create(s, 20000, 50000000000LL, 3, 1);
    ASSERT_NE(incremental, nullptr);
    cg->seps.push_back(incremental);
    ZLMI_relax *relax = nullptr;
    ASSERT_EQ(ZLMI_relax_create(task, prob, s, &relax), 0);
    std::vector<double> act(prob.numcon);
    ZLMI_relaxsol sol;
    for (int32_t round = 1; round <= 6; ++round) {
      ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
      if (sol.status != ZLMI_RELAX_OPTIMAL) break;
      ZLMI_prob_activities(prob, sol.x.data(), act.data());
      ZLMI_sepdata d = pointdata(prob, s, lb, ub, sol.x.data(), act.data());
      // The relaxation's bound holds for every feasible point: the
      // objective bounded by it is a row like the others.
      d.bound = sol.bound;
      d.redcost = sol.redcost.empty() ? nullptr : sol.redcost.data();
      d.rels = &rels;
      d.cliques = &cliques;
      d.relax = relax;
      d.cutrows = &cg->rows;
      d.task = task;
      for (ZLMI_separator *sep : cg->seps) {
        int32_t result = 0;
        ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, round, &result), 0);
      }
      checkcandidates(m, cg->seps, &total);
      ZLMI_cutlist added(false);
      for (ZLMI_separator *sep : cg->seps)
        ASSERT_EQ(ZLMI_separator_select(sep, sol.x.data(), prob.numvar, -1, &added), 0);
      if (added.size() == 0) break;
      for (ZLMI_cut *cut : added.cuts) {
        ASSERT_EQ(ZLMI_relax_addcut(relax, static_cast<int32_t>(cut->ind.size()), cut->ind.data(),
                                    cut->val.data(), -inf, cut->up),
                  0);
        ASSERT_EQ(cg->rows.add(cut), 0);
      }
    }
    // Random points in the box: the row-based families must stay valid
    // wherever the point lies.
    std::mt19937 gen(7);
    for (int k = 0; k < 30; ++k) {
      std::vector<double> x(prob.numvar);
      for (int32_t j = 0; j < prob.numvar; ++j)
        x[j] = std::uniform_real_distribution<double>(lb[j], ub[j])(gen);
      ZLMI_prob_activities(prob, x.data(), act.data());
      ZLMI_sepdata d = pointdata(prob, s, lb, ub, x.data(), act.data());
      d.rels = &rels;
      d.cliques = &cliques;
      d.task = task;
      for (ZLMI_separator *sep : cg->seps) {
        int32_t result = 0;
        sep->executions = 0;  // each point as a first execution at the root
        ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
      }
      checkcandidates(m, cg->seps, &total);
      for (ZLMI_separator *sep : cg->seps) sep->candidates.clear();
    }
    incrementalcuts += incremental->totalfound;
    ZLMI_relax_free(&relax);
    ZLMI_cutgen_free(&cg);
  }
  EXPECT_GT(incrementalcuts, 0);
  // Every family of the loop produced cuts somewhere in the table.
  for (int32_t f : {ZLMI_SEP_CMIR, ZLMI_SEP_GMI, ZLMI_SEP_CLIQUE, ZLMI_SEP_KNAPSACK_COVER,
                    ZLMI_SEP_IMPLIED_BOUND, ZLMI_SEP_LIPRO})
    EXPECT_GT(total.cuts[f], 0) << "family " << f;
  // Later rounds cut with Gomory rows over earlier cuts as well.
  EXPECT_GT(total.maxrank, 1);
}

TEST(CutPool, RejectsScaledDuplicatesAndAgesOutIdleCuts)
{
  ZLMI_cutpool pool;
  ZLMI_cutpool_init(&pool, nullptr, 2, 1, -1, true);
  const int32_t ind[3] = {0, 2, 5};
  const double a[3] = {1.0, 2.0, -1.5}, a2[3] = {2.0, 4.0, -3.0}, b[3] = {1.0, 2.0, -1.0};
  ZLMI_cut *c1 = nullptr, *c2 = nullptr, *c3 = nullptr;
  ASSERT_EQ(ZLMI_cut_create(ind, a, 3, 4.0, &c1), 0);
  ASSERT_EQ(ZLMI_cut_create(ind, a2, 3, 8.0, &c2), 0);  // c1 times 2
  ASSERT_EQ(ZLMI_cut_create(ind, b, 3, 4.0, &c3), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&pool, c1), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&pool, c2), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&pool, c3), 0);
  EXPECT_EQ(ZLMI_cutpool_getsize(&pool), 2);
  // A child pool sees the parent's hashes.
  ZLMI_cutpool child;
  ZLMI_cutpool_init(&child, &pool, -1, -1, -1, true);
  EXPECT_EQ(ZLMI_cutpool_accept(&child, c2), 0);
  // x violates c3 only: c1 ages past the maximum age of 1 and leaves.
  const double x[6] = {0, 0, 3.5, 0, 0, 2};
  ZLMI_cutlist cand;
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(ZLMI_cutpool_getcandidates(&pool, x, 1e-3, nullptr, &cand), 0);
    ZLMI_cutpool_age(&pool);
  }
  ASSERT_EQ(ZLMI_cutpool_getsize(&pool), 1);
  EXPECT_EQ(ZLMI_cutpool_get(&pool, 0), c3);
  cand.clear();
  ZLMI_cutpool_destroy(&child);
  ZLMI_cutpool_destroy(&pool);
  for (ZLMI_cut *c : {c1, c2, c3}) ZLMI_cut_release(&c, false);
}

// Aging of a pool without a parent, from given ages, activity and checks:
// inactive cuts above the maximum age always leave; while the pool is over
// its size the lowest-ranked cuts leave too, active ones included, but only
// once they were checked often enough. A pool at exactly its size loses
// only the old inactive cuts.
TEST(CutPool, AgingRemovesOldIdleCutsAndForSizeOnlyWellCheckedOnes)
{
  struct Shape {
    int64_t active, age, checks;
  };
  const struct Case {
    int32_t maxcuts;
    std::vector<Shape> cuts;  // cut k has k + 1 nonzeros: the shorter ranks first
    std::vector<int32_t> survivors;
  } cases[] = {
      // At its size: only the old inactive cut goes, the old active one stays.
      {3, {{0, 0, 9}, {1, 5, 9}, {0, 5, 9}}, {0, 1}},
      // One over: the last-ranked cut goes when well checked ...
      {3, {{0, 0, 9}, {0, 0, 9}, {0, 0, 9}, {0, 0, 9}}, {0, 1, 2}},
      // ... else it stays and the next well-checked one goes.
      {3, {{0, 0, 9}, {0, 0, 9}, {0, 0, 9}, {0, 0, 1}}, {0, 1, 3}},
      // Active cuts above the maximum age leave for size once checked; a
      // lower-ranked one checked too rarely lets a better one go instead.
      {1, {{1, 5, 9}, {1, 5, 9}}, {0}},
      {1, {{1, 5, 9}, {1, 5, 1}}, {1}},
  };
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    ZLMI_cutpool pool;
    ZLMI_cutpool_init(&pool, nullptr, cases[c].maxcuts, 2, 2, true);
    std::vector<ZLMI_cut *> cuts;
    for (size_t k = 0; k < cases[c].cuts.size(); ++k) {
      const std::vector<int32_t> ind = [&] {
        std::vector<int32_t> v(k + 1);
        std::iota(v.begin(), v.end(), 0);
        return v;
      }();
      const std::vector<double> val(k + 1, 1.0);
      ZLMI_cut *cut = nullptr;
      ASSERT_EQ(ZLMI_cut_create(ind.data(), val.data(), static_cast<int32_t>(k + 1), 1.0, &cut), 0);
      cut->active = cases[c].cuts[k].active;
      cut->age = cases[c].cuts[k].age;
      cut->totalchecks = cases[c].cuts[k].checks;
      ASSERT_EQ(ZLMI_cutpool_add(&pool, cut), 0);
      cuts.push_back(cut);
    }
    ZLMI_cutpool_age(&pool);
    std::vector<int32_t> left;
    for (int32_t i = 0; i < ZLMI_cutpool_getsize(&pool); ++i)
      left.push_back(static_cast<int32_t>(
          std::find(cuts.begin(), cuts.end(), ZLMI_cutpool_get(&pool, i)) - cuts.begin()));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, cases[c].survivors);
    ZLMI_cutpool_destroy(&pool);
    for (ZLMI_cut *&cut : cuts) {
      ZLMI_cut_release(&cut, false);  // the last reference frees it
      EXPECT_EQ(cut, nullptr);
    }
  }
}

// A cut whose efficacy equals the minimum counts as satisfied and is no
// candidate; releasing a cut another holder keeps leaves the pointer.
TEST(CutPool, EfficacyAtTheMinimumIsSatisfiedAndSharedCutsSurviveARelease)
{
  const int32_t ind[1] = {0};
  const double val[1] = {1.0};
  ZLMI_cut *cut = nullptr;
  ASSERT_EQ(ZLMI_cut_create(ind, val, 1, 0.0, &cut), 0);
  ZLMI_cutpool pool;
  ZLMI_cutpool_init(&pool, nullptr, -1, -1, -1, true);
  ASSERT_EQ(ZLMI_cutpool_add(&pool, cut), 0);
  const double x[1] = {0.5};
  ZLMI_cutlist cand;
  ASSERT_EQ(ZLMI_cutpool_getcandidates(&pool, x, 0.5, nullptr, &cand), 0);
  EXPECT_EQ(cand.size(), 0);
  EXPECT_EQ(cut->satisfied, 1);
  EXPECT_EQ(cut->violated, 0);
  ASSERT_EQ(ZLMI_cutpool_getcandidates(&pool, x, 0.25, nullptr, &cand), 0);
  EXPECT_EQ(cand.size(), 1);
  EXPECT_EQ(cut->violated, 1);
  cand.clear();
  ZLMI_cut *mine = cut;
  ZLMI_cut_release(&mine, false);  // the pool still holds it
  EXPECT_EQ(mine, cut);
  EXPECT_EQ(cut->refs, 1);
  ZLMI_cutpool_destroy(&pool);
}

// A node takes the violated cuts of its job's pool chain (the parent's
// too), the most efficacious first, up to the limit, never one it holds.
TEST(CutPool, AddViolatedTakesTheMostEfficaciousCutsTheListLacks)
{
  ZLMI_cutpool parent, pool;
  ZLMI_cutpool_init(&parent, nullptr, -1, -1, -1, true);
  ZLMI_cutpool_init(&pool, &parent, -1, -1, -1, true);
  // At x = (1, 1): x0 <= 0.5 (violation 0.5), x1 <= 0 (1), x0 + x1 <= 1
  // (efficacy 1/sqrt 2), x0 <= 1 (satisfied).
  const int32_t i0[1] = {0}, i1[1] = {1}, i01[2] = {0, 1};
  const double one[2] = {1.0, 1.0};
  ZLMI_cut *c[4] = {};
  ASSERT_EQ(ZLMI_cut_create(i0, one, 1, 0.5, &c[0]), 0);
  ASSERT_EQ(ZLMI_cut_create(i1, one, 1, 0.0, &c[1]), 0);
  ASSERT_EQ(ZLMI_cut_create(i01, one, 2, 1.0, &c[2]), 0);
  ASSERT_EQ(ZLMI_cut_create(i0, one, 1, 1.0, &c[3]), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&parent, c[0]), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&pool, c[1]), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&pool, c[2]), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&pool, c[3]), 0);
  const double x[2] = {1.0, 1.0};
  struct Case {
    int32_t limit;
    bool holdsbest;
    std::vector<const ZLMI_cut *> expected;  // after the held cuts
  } cases[] = {
      {-1, false, {c[1], c[2], c[0]}},
      {2, false, {c[1], c[2]}},
      {2, true, {c[2], c[0]}},
      {0, false, {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.limit);
    ZLMI_cutlist list(false);
    if (k.holdsbest) ASSERT_EQ(list.add(c[1]), 0);
    const int32_t held = list.size();
    ASSERT_EQ(ZLMI_cutpool_addviolated(&pool, x, 1e-6, k.limit, &list), 0);
    ASSERT_EQ(list.size() - held, static_cast<int32_t>(k.expected.size()));
    for (size_t q = 0; q < k.expected.size(); ++q) EXPECT_EQ(list.cuts[held + q], k.expected[q]);
  }
  ZLMI_cutpool_destroy(&pool);
  ZLMI_cutpool_destroy(&parent);
  for (ZLMI_cut *&cut : c) ZLMI_cut_release(&cut, false);
}

// Flush moves a job pool's own cuts into its parent unless the parent holds
// the row already; maintenance leaves each row once in the parent, even when
// the parent had taken duplicates without its map. A copy is a new cut of
// the same row.
TEST(CutPool, FlushAndMaintainKeepEachRowOnceInTheParent)
{
  const int32_t ind[2] = {0, 1};
  const double a[2] = {1.0, 1.0}, b[2] = {1.0, -1.0}, c[2] = {2.0, 1.0};
  ZLMI_cut *ca = nullptr, *cb = nullptr, *cc = nullptr;
  ASSERT_EQ(ZLMI_cut_create(ind, a, 2, 1.0, &ca), 0);
  ASSERT_EQ(ZLMI_cut_create(ind, b, 2, 0.0, &cb), 0);
  ASSERT_EQ(ZLMI_cut_create(ind, c, 2, 2.0, &cc), 0);
  ZLMI_cut *copy = nullptr;
  ASSERT_EQ(ZLMI_cut_createcopy(ca, &copy), 0);
  EXPECT_NE(copy, ca);
  EXPECT_EQ(copy->hash, ca->hash);
  EXPECT_EQ(copy->refs, 1);

  ZLMI_cutpool global, job;
  ZLMI_cutpool_init(&global, nullptr, 10, 10, -1, true);
  ZLMI_cutpool_init(&job, &global, -1, -1, -1, true);
  ASSERT_EQ(ZLMI_cutpool_add(&global, ca), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&job, cb), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&job, cc), 0);
  // The copy is a duplicate of a parent cut: a child pool rejects it.
  ASSERT_EQ(ZLMI_cutpool_add(&job, copy), 0);
  EXPECT_EQ(ZLMI_cutpool_getsize(&job), 3);
  // A duplicate slipped into the parent's array without its map.
  global.cuts.push_back(copy);
  ZLMI_cut_addref(copy, false);
  ASSERT_EQ(ZLMI_cutpool_maintain(&job, {}, 0, 2), 0);
  EXPECT_TRUE(job.cuts.empty());
  ASSERT_EQ(global.cuts.size(), 3u);
  int32_t held = 0;
  for (ZLMI_cut *cut : global.cuts) held += cut == ca || cut == copy;
  EXPECT_EQ(held, 1);
  EXPECT_EQ(global.map.size(), 3u);
  // Flushing again moves nothing and releases the duplicate it holds.
  ASSERT_EQ(ZLMI_cutpool_add(&job, cb), 0);  // rejected: the parent holds it
  ZLMI_cut *again = nullptr;
  ASSERT_EQ(ZLMI_cut_createcopy(cc, &again), 0);
  job.cuts.push_back(again);  // an own cut that the parent holds by hash
  ASSERT_EQ(ZLMI_cutpool_flush(&job), 0);
  EXPECT_TRUE(job.cuts.empty());
  EXPECT_EQ(global.cuts.size(), 3u);
  ZLMI_cutpool_destroy(&job);
  ZLMI_cutpool_destroy(&global);
  for (ZLMI_cut *cut : {ca, cb, cc, copy}) ZLMI_cut_release(&cut, false);
}

// Conic cuts on small mixed-integer cone problems: at random relaxation
// points the cuts found must hold at every feasible point. Integer members
// are enumerated; a continuous member enters a cut linearly, so its feasible
// interval for the fixed integers is checked at both ends.
TEST(ConicCuts, NoCutCutsOffAFeasiblePoint)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, true, 0, ZLMI_NODESEL_AUTO);
  struct Problem {
    const char *name;
    std::vector<ZLMI_cone> cones;
    std::vector<double> lb, ub;
    std::vector<char> isint;
    // The feasible points to check a cut against (integers enumerated,
    // continuous members at the ends of their intervals).
    std::function<std::vector<std::vector<double>>()> points;
  };
  const auto intbox = [](int32_t n, int32_t lo0, int32_t lo, int32_t hi,
                         const std::function<bool(const std::vector<double> &)> &in) {
    std::vector<std::vector<double>> out;
    std::vector<double> y(n, 0.0);
    std::function<void(int32_t)> rec = [&](int32_t j) {
      if (j == n) {
        if (in(y)) out.push_back(y);
        return;
      }
      for (int32_t v = j == 0 ? lo0 : lo; v <= hi; ++v) {
        y[j] = v;
        rec(j + 1);
      }
    };
    rec(0);
    return out;
  };
  std::vector<Problem> problems;
  // All-integer quadratic and rotated cones: projection cuts.
  problems.push_back(
      {"quadratic", {{ZLMI_CONE_QUADRATIC, {0, 1, 2}, {}}}, {0, -3, -3}, {4, 3, 3}, {1, 1, 1}, [&] {
         return intbox(3, 0, -3, 4, [](const std::vector<double> &y) {
           return std::fabs(y[1]) <= 3 && std::fabs(y[2]) <= 3 &&
                  y[0] * y[0] >= y[1] * y[1] + y[2] * y[2];
         });
       }});
  problems.push_back({"rotated",
                      {{ZLMI_CONE_ROTATED, {0, 1, 2, 3}, {}}},
                      {0, 0, -3, -3},
                      {3, 3, 3, 3},
                      {1, 1, 1, 1},
                      [&] {
                        return intbox(4, 0, -3, 3, [](const std::vector<double> &y) {
                          return y[0] >= 0 && y[1] >= 0 &&
                                 2 * y[0] * y[1] >= y[2] * y[2] + y[3] * y[3];
                        });
                      }});
  // Hyperbola: 2 x0 x1 >= 2^2 with x0 integer in [0, 10], x1 in [0, 5].
  problems.push_back(
      {"hyperbola", {{ZLMI_CONE_ROTATED, {0, 1, 2}, {}}}, {0, 0, 2}, {10, 5, 2}, {1, 0, 0}, [] {
         std::vector<std::vector<double>> out;
         for (int32_t a = 1; a <= 10; ++a)
           for (double b : {2.0 / a, 5.0})
             if (b <= 5.0) out.push_back({double(a), b, 2.0});
         return out;
       }});
  // Parabola: 2 * 1.5 * x0 >= x2^2 with x0 integer in [0, 10], x2 in [-4, 4].
  problems.push_back(
      {"parabola", {{ZLMI_CONE_ROTATED, {0, 1, 2}, {}}}, {0, 1.5, -4}, {10, 1.5, 4}, {1, 0, 0}, [] {
         std::vector<std::vector<double>> out;
         for (int32_t a = 0; a <= 10; ++a) {
           const double r = std::min(4.0, std::sqrt(3.0 * a));
           out.push_back({double(a), 1.5, r});
           out.push_back({double(a), 1.5, -r});
         }
         return out;
       }});
  // Lifted: x0 >= |x1..x4| written as 2 x0 t_j >= x_j^2, sum t_j <= x0 / 2.
  // The cuts are checked on points of the sub-cones' boundaries.
  problems.push_back({"lifted",
                      {{ZLMI_CONE_QUADRATIC, {0, 1, 2, 3, 4}, {5, 6, 7, 8}}},
                      {0, -3, -3, -3, -3, 0, 0, 0, 0},
                      {4, 3, 3, 3, 3, 10, 10, 10, 10},
                      {1, 1, 1, 1, 1, 0, 0, 0, 0},
                      [&] {
                        std::vector<std::vector<double>> out;
                        for (const auto &y : intbox(5, 1, -3, 4, [](const std::vector<double> &v) {
                               double sq = 0;
                               for (int k = 1; k < 5; ++k) sq += v[k] * v[k];
                               return std::fabs(v[1]) <= 3 && std::fabs(v[2]) <= 3 &&
                                      std::fabs(v[3]) <= 3 && std::fabs(v[4]) <= 3 &&
                                      v[0] * v[0] >= sq;
                             })) {
                          std::vector<double> z(y);
                          for (int k = 1; k < 5; ++k) z.push_back(y[k] * y[k] / (2 * y[0]));
                          out.push_back(z);
                        }
                        return out;
                      }});
  std::mt19937 rng(7);
  for (const Problem &pr : problems) {
    SCOPED_TRACE(pr.name);
    ZLMI_prob prob;
    prob.numvar = static_cast<int32_t>(pr.lb.size());
    prob.lb = pr.lb;
    prob.ub = pr.ub;
    prob.isint = pr.isint;
    prob.rowbeg = {0};
    const std::vector<std::vector<double>> feasible = pr.points();
    ASSERT_FALSE(feasible.empty());
    ZLMI_separator *sep = ZLMI_separator_cone_create(s);
    ASSERT_NE(sep, nullptr);
    int64_t cuts = 0;
    for (int32_t trial = 0; trial < 300; ++trial) {
      std::vector<double> x(prob.numvar);
      for (int32_t j = 0; j < prob.numvar; ++j)
        x[j] = std::uniform_real_distribution<double>(pr.lb[j], pr.ub[j])(rng);
      ZLMI_sepdata d;
      d.prob = &prob;
      d.s = &s;
      d.lb = pr.lb.data();
      d.ub = pr.ub.data();
      d.x = x.data();
      d.cones = &pr.cones;
      int32_t result = 0;
      ASSERT_EQ(ZLMI_separator_execute(sep, d, false, -1, 1, &result), 0);
      EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
      for (ZLMI_cut *cut : sep->candidates.cuts) {
        for (const std::vector<double> &y : feasible)
          ASSERT_LE(ZLMI_cut_activity(cut, y.data()),
                    cut->up + 1e-6 * std::max(1.0, std::fabs(cut->up)))
              << "a cut cuts off a feasible point";
        ++cuts;
      }
      // A lifted cone gets at most one cut per sub-cone.
      if (!pr.cones[0].aux.empty()) EXPECT_LE(sep->candidates.size(), 4);
      sep->candidates.clear();
    }
    EXPECT_GT(cuts, 0);
    ZLMI_separator_free(&sep);
  }
}

// The cases with known answers: the hyperbola and parabola secants of a
// rotated cone, a satisfied cone and a problem without cones.
TEST(ConicCuts, SecantAndTrivialCases)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, true, 0, ZLMI_NODESEL_AUTO);
  ZLMI_prob prob;
  prob.numvar = 3;
  prob.lb = {0, 0, 2};
  prob.ub = {10, 5, 2};
  prob.isint = {1, 0, 0};
  prob.rowbeg = {0};
  const std::vector<ZLMI_cone> cones = {{ZLMI_CONE_ROTATED, {0, 1, 2}, {}}};
  ZLMI_separator *sep = ZLMI_separator_cone_create(s);
  ASSERT_NE(sep, nullptr);
  const auto run = [&](std::vector<double> x, const std::vector<ZLMI_cone> *c) {
    ZLMI_sepdata d;
    d.prob = &prob;
    d.s = &s;
    d.lb = prob.lb.data();
    d.ub = prob.ub.data();
    d.x = x.data();
    d.cones = c;
    int32_t result = -1;
    EXPECT_EQ(ZLMI_separator_execute(sep, d, false, -1, 1, &result), 0);
    return result;
  };
  // x0 integer, x2 fixed at 2, x1 = 0.5: the cut x0 + 6 x1 >= 7.
  EXPECT_EQ(run({1.0, 0.5, 2.0}, &cones), ZLMI_SEPARATORRES_EXEC);
  ASSERT_EQ(sep->candidates.size(), 1);
  const ZLMI_cut *cut = sep->candidates.cuts[0];
  double c0 = 0, c1 = 0;
  for (size_t k = 0; k < cut->ind.size(); ++k) (cut->ind[k] == 0 ? c0 : c1) = cut->val[k];
  EXPECT_DOUBLE_EQ(c0, -1.0);
  EXPECT_DOUBLE_EQ(c1, -6.0);
  EXPECT_DOUBLE_EQ(cut->up, -7.0);
  sep->candidates.clear();
  // x0 below 0.1: no secant; the supporting hyperplane at the projection
  // takes all three members.
  EXPECT_EQ(run({0.05, 0.5, 2.0}, &cones), ZLMI_SEPARATORRES_EXEC);
  ASSERT_EQ(sep->candidates.size(), 1);
  EXPECT_EQ(sep->candidates.cuts[0]->ind.size(), 3u);
  EXPECT_EQ(sep->candidates.cuts[0]->up, 0.0);
  sep->candidates.clear();
  // Within the tolerance: no cut, but the separator ran.
  EXPECT_EQ(run({2.0, 1.0 - 1e-7, 2.0}, &cones), ZLMI_SEPARATORRES_EXEC);
  EXPECT_EQ(sep->candidates.size(), 0);
  // The parabola 2 x0 >= x2^2 (x1 fixed at 1): at x2 = +-2.5 and x0 = 3,
  // d = ceil(3.125) = 4 and the secant through (sqrt 8, 4) and (sqrt 6, 3),
  // with the slope's sign that of x2, cuts the point off.
  prob.lb = {0, 1, -5};
  prob.ub = {10, 1, 5};
  for (double q : {2.5, -2.5}) {
    SCOPED_TRACE(q);
    EXPECT_EQ(run({3.0, 1.0, q}, &cones), ZLMI_SEPARATORRES_EXEC);
    ASSERT_EQ(sep->candidates.size(), 1);
    const ZLMI_cut *pc = sep->candidates.cuts[0];
    const double h = 1.0 / (std::sqrt(8.0) - std::sqrt(6.0));
    double cs = 0, cq = 0;
    for (size_t k = 0; k < pc->ind.size(); ++k) (pc->ind[k] == 0 ? cs : cq) = pc->val[k];
    EXPECT_DOUBLE_EQ(cs, -1.0);
    EXPECT_DOUBLE_EQ(cq, q > 0 ? h : -h);
    EXPECT_DOUBLE_EQ(pc->up, -(4.0 - h * std::sqrt(8.0)));
    const double x[3] = {3.0, 1.0, q};
    EXPECT_GT(ZLMI_cut_activity(pc, x), pc->up + 0.1);
    sep->candidates.clear();
  }
  const std::vector<ZLMI_cone> none;
  EXPECT_EQ(run({1.0, 0.5, 2.0}, &none), ZLMI_SEPARATORRES_NO_EXEC);
  EXPECT_EQ(run({1.0, 0.5, 2.0}, nullptr), ZLMI_SEPARATORRES_NO_EXEC);
  // A cone of another type (2, the library's primal exponential cone) has
  // no projection here: its point is left alone and the separator reports
  // a fault rather than cut with the hyperplane of a quadratic cone, which
  // would not hold for it.
  std::vector<double> p = {1.0, 2.0, 3.0};
  EXPECT_EQ(ZLMI_cone_project(2, &p), std::numeric_limits<double>::infinity());
  EXPECT_EQ(p, (std::vector<double>{1.0, 2.0, 3.0}));
  const std::vector<ZLMI_cone> exponential = {{2, {0, 1, 2}, {}}};
  std::vector<double> x = {1.0, 0.5, 2.0};
  ZLMI_sepdata d;
  d.prob = &prob;
  d.s = &s;
  d.lb = prob.lb.data();
  d.ub = prob.ub.data();
  d.x = x.data();
  d.cones = &exponential;
  int32_t result = -1;
  EXPECT_EQ(ZLMI_separator_execute(sep, d, false, -1, 1, &result), ZLMI_RES_ERR_MIO_INTERNAL);
  EXPECT_EQ(sep->candidates.size(), 0);
  ZLMI_separator_free(&sep);
}

TEST(CutSelection, ThresholdsAndParallelism)
{
  // Efficacies at x = (1, 1, 1): 4, 1 (equal to the relative threshold
  // 0.25 * 4, not taken), 1.5, and a row nearly parallel to the first
  // (dropped once the first is taken).
  const double x[3] = {1, 1, 1};
  struct row {
    std::vector<int32_t> ind;
    std::vector<double> val;
    double up;
  };
  const row rows[] = {
      {{0}, {1.0}, -3.0}, {{1}, {1.0}, 0.0}, {{2}, {1.0}, -0.5}, {{0, 1}, {1.0, 0.1}, -2.0}};
  ZLMI_cutlist cand;
  std::vector<ZLMI_cut *> made;
  for (const row &r : rows) {
    ZLMI_cut *c = nullptr;
    ASSERT_EQ(
        ZLMI_cut_create(r.ind.data(), r.val.data(), static_cast<int32_t>(r.ind.size()), r.up, &c),
        0);
    made.push_back(c);
    ASSERT_EQ(cand.take(c), 0);
  }
  ZLMI_cutlist node(true);
  ASSERT_EQ(ZLMI_cutsel_select(&cand, x, 3, -1, 0.001, 0.25, 0.5, &node), 0);
  ASSERT_EQ(node.size(), 2);
  EXPECT_EQ(node.cuts[0], made[0]);
  EXPECT_EQ(node.cuts[1], made[2]);
  EXPECT_EQ(cand.size(), 0);
}

TEST(LiftAndProject, CandidatesTriedAreSpreadOverTheSortedList)
{
  // 300 candidates: all of them in order.
  const std::vector<int32_t> all = ZLMI_lipro_positions(300);
  ASSERT_EQ(all.size(), 300u);
  for (int32_t j = 0; j < 300; ++j) EXPECT_EQ(all[j], j);
  // 1200: step 2.4 from 1.2, so positions 1, 4, 6, 8, 11, ..., 500 of them.
  const std::vector<int32_t> some = ZLMI_lipro_positions(1200);
  ASSERT_EQ(some.size(), 500u);
  const int32_t head[] = {1, 4, 6, 8, 11};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(some[k], head[k]);
  EXPECT_LT(some.back(), 1200);
  EXPECT_TRUE(ZLMI_lipro_positions(0).empty());
}

// A solve with the root cut loop and each family alone: the same optimum,
// and the information items count the cuts of the family.
TEST_F(CutValidity, EachFamilyAloneKeepsTheOptimumOfPublicInstances)
{
  struct Case {
    const char *file;
    double reference;
  };
  const Case cases[] = {
      {"p0033.mps.gz", 3089.0}, {"egout.mps.gz", 568.1007}, {"lseu.mps.gz", 1120.0}};
  const int32_t switches[] = {ZLM_IPAR_MIO_CUT_CMIR,          ZLM_IPAR_MIO_CUT_GMI,
                              ZLM_IPAR_MIO_CUT_CLIQUE,        ZLM_IPAR_MIO_CUT_KNAPSACK_COVER,
                              ZLM_IPAR_MIO_CUT_IMPLIED_BOUND, ZLM_IPAR_MIO_CUT_LIPRO};
  for (const Case &c : cases)
    for (int32_t on : switches) {
      SCOPED_TRACE(std::string(c.file) + " switch " + std::to_string(on));
      TearDown();
      SetUp();
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/" + c.file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      for (int32_t sw : switches) ZLM_putintparam(task, sw, sw == on ? 1 : 0);
      ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-9);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      expect_integer_optimum(task, c.reference);
      int32_t rounds = 0;
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_NUM_ROOT_CUT_ROUNDS, &rounds), 0);
      EXPECT_GE(rounds, 1);
    }
}

// Cut rounds at nodes, with one job and with several sharing the
// optimizer's pool, and switched off: the same optimum.
TEST_F(CutValidity, NodeRoundsKeepTheOptimumOfPublicInstances)
{
  struct Case {
    const char *file;
    double reference;
  };
  const Case cases[] = {
      {"p0033.mps.gz", 3089.0}, {"egout.mps.gz", 568.1007}, {"lseu.mps.gz", 1120.0}};
  struct Run {
    int32_t threads;
    const char *debug;
  };
  const Run runs[] = {{1, "dumpcuts"}, {4, ""}, {1, "nonodecuts"}};
  for (const Case &c : cases)
    for (const Run &run : runs) {
      SCOPED_TRACE(std::string(c.file) + " threads " + std::to_string(run.threads) + " " +
                   run.debug);
      TearDown();
      SetUp();
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/" + c.file;
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
      ZLM_putstrparam(task, ZLM_SPAR_MIO_DEBUG_STRING, run.debug);
      ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, run.threads);
      ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_ROOT_CUT_ROUNDS, 2);
      ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-9);
      ZLMrescodee trm = ZLM_RES_OK;
      const bool dump = std::string(run.debug) == "dumpcuts";
      if (dump) ::testing::internal::CaptureStdout();
      const ZLMrescodee r = ZLM_optimizetrm(task, &trm);
      const std::string out = dump ? ::testing::internal::GetCapturedStdout() : "";
      ASSERT_EQ(r, 0);
      // lseu branches: its nodes take cuts.
      if (dump && std::string(c.file) == "lseu.mps.gz") {
        const size_t at = out.rfind("node cuts: rounds ");
        ASSERT_NE(at, std::string::npos);
        long long rounds = 0, cuts = 0;
        ASSERT_EQ(std::sscanf(out.c_str() + at, "node cuts: rounds %lld cuts %lld", &rounds, &cuts),
                  2);
        EXPECT_GT(rounds, 0);
        EXPECT_GT(cuts, 0);
      }
      expect_integer_optimum(task, c.reference);
    }
}

}  // namespace

// The stall test of the root loop, as (bound after, bound before) with the
// default relative tolerance 1e-3: the gain is measured against the larger
// of the two bounds and one.
TEST(CutRounds, RoundStallsWhenItsRelativeGainIsSmall)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  struct Case {
    double b, prev;
    bool stalled;
  } cases[] = {
      {100.0, 100.0, true},      // nothing moved
      {100.5, 100.0, false},     // gain 5e-3 of the bound
      {291.1, 291.0, true},      // gain 3.4e-4 of the bound
      {0.0005, 0.0, true},       // near zero the scale is one
      {0.002, 0.0, false},       // ... so 2e-3 is no stall
      {-50.0, -50.06, false},    // negative bounds: 1.2e-3 of the bound
      {1e8 + 101.0, 1e8, true},  // large bound, little gain
  };
  for (const Case &c : cases)
    EXPECT_EQ(ZLMI_cutgen_stalledround(c.b, c.prev, s), c.stalled) << c.b << " " << c.prev;
  // An infinite difference is no stall and is returned as it is; so is the
  // NaN of two equal infinities.
  EXPECT_EQ(ZLMI_reldiff(inf, 5.0, 1.0), inf);
  EXPECT_EQ(ZLMI_reldiff(5.0, inf, 1.0), -inf);
  EXPECT_TRUE(std::isnan(ZLMI_reldiff(inf, inf, 1.0)));
  EXPECT_FALSE(ZLMI_cutgen_stalledround(inf, -inf, s));
  EXPECT_FALSE(ZLMI_cutgen_stalledround(-inf, -inf, s));
  EXPECT_TRUE(ZLMI_cutgen_stalledround(-inf, 3.0, s));
  // The scale is the larger magnitude of the two, at least c.
  EXPECT_DOUBLE_EQ(ZLMI_reldiff(3.0, -6.0, 1.0), 1.5);
  EXPECT_DOUBLE_EQ(ZLMI_reldiff(0.5, 0.25, 2.0), 0.125);
}

// At the root a round stalls only when, besides its small relative gain,
// it gained no more than all rounds before it together: (bound after,
// bound before, bound at the start of the loop), the first of bell5.
TEST(CutRounds, RootRoundGainingMoreThanTheRoundsBeforeGoesOn)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  struct Case {
    double b, prev, start;
    bool stalled;
  } cases[] = {
      {8919210.787, 8912505.574, 8912505.574, false},  // a first round with a gain goes on
      {1000.0, 1000.0, 1000.0, true},                  // a first round without one stalls
      {1000.0 + 1e-6, 1000.0, 1000.0, true},           // ... and so does one within 2e-6
      {8929435.822, 8919210.787, 8912505.574, false},  // gained more than the first round
      {8929435.822, 8925000.0, 8912505.574, true},     // gained less than the rounds before
      {1000.5, 1000.0, 999.0, true},                   // less than before: the relative test rules
      {1002.0, 1000.0, 990.0, false},                  // ... and 2e-3 of the bound is no stall
  };
  for (const Case &c : cases)
    EXPECT_EQ(ZLMI_cutgen_rootstalled(c.b, c.prev, c.start, s), c.stalled)
        << c.b << " " << c.prev << " " << c.start;
}

// The aggregation of two rows gives the cover x1 + x2 <= 1 at a point where
// no single row gives a cut; it holds at every feasible point.
TEST_F(CutValidity, AggregatedRowsGiveACoverNoSingleRowGives)
{
  const Model m = aggregatedknapsack();
  ZLMI_prob prob;
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  std::vector<double> lb, ub;
  ASSERT_NO_FATAL_FAILURE(prepare(m, s, &prob, &lb, &ub));
  ASSERT_EQ(prob.numvar, 5);
  const double x[5] = {0.6, 0.6, 0.4, 6.6, 0.4};
  std::vector<double> act(prob.numcon);
  ZLMI_prob_activities(prob, x, act.data());
  ZLMI_separator *sep = ZLMI_separator_knapsackcover_create(s);
  ASSERT_NE(sep, nullptr);
  ZLMI_sepdata d = pointdata(prob, s, lb, ub, x, act.data());
  int32_t result = 0;
  ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
  ASSERT_GE(sep->candidates.size(), 1);
  bool cover = false;
  for (const ZLMI_cut *cut : sep->candidates.cuts) {
    std::vector<double> a(m.numvar(), 0.0);
    for (size_t k = 0; k < cut->ind.size(); ++k) a[cut->ind[k]] += cut->val[k];
    EXPECT_LE(maxactivity(m, a), cut->up + 1e-9);
    EXPECT_GT(ZLMI_cut_efficacy(cut, x), 0.1);
    cover = cover || (a[0] == 1.0 && a[1] == 1.0 && cut->up == 1.0);
  }
  EXPECT_TRUE(cover);
  // A budget of 0 does no work.
  sep->candidates.clear();
  ASSERT_EQ(ZLMI_separator_execute(sep, d, true, 0, 1, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_NO_EXEC);
  EXPECT_EQ(sep->candidates.size(), 0);
  // At the root it runs eleven times; at a node it runs whenever asked.
  for (int k = 1; k < 11; ++k) {
    ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
    EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC) << k;
  }
  sep->candidates.clear();
  ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_NO_EXEC);
  EXPECT_EQ(sep->candidates.size(), 0);
  ASSERT_EQ(ZLMI_separator_execute(sep, d, false, -1, 1, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
  EXPECT_GE(sep->candidates.size(), 1);
  ZLMI_separator_free(&sep);
}

// min 2 (x1 + x2 + x3) over binaries with x1 + x2 + x3 = y1 = ... = y7 >=
// 1.5 over free y's: only the objective, bounded by the relaxation's bound,
// is a row that gives a cut.
Model objectivechain()
{
  Model m;
  for (int k = 0; k < 3; ++k) m.addvar(2.0, 0.0, 1.0, true);
  for (int k = 0; k < 7; ++k) m.addvar(0.0, -inf, inf, false);
  m.addrow({1.0, 1.0, 1.0, -1.0}, 0.0, 0.0);
  for (int k = 0; k < 6; ++k) {
    std::vector<double> a(10, 0.0);
    a[3 + k] = 1.0;
    a[4 + k] = -1.0;
    m.addrow(a, 0.0, 0.0);
  }
  std::vector<double> last(10, 0.0);
  last[9] = 1.0;
  m.addrow(last, 1.5, inf);
  return m;
}

// The objective bounded by the relaxation's bound is a knapsack of its own:
// the chain above has no knapsack row, and no aggregation of at most six
// rows reaches one, but 2 (x1 + x2 + x3) >= 3 gives the cover x1 + x2 + x3
// >= 2.
TEST_F(CutValidity, ObjectiveBoundedByTheRelaxationIsAKnapsack)
{
  const Model m = objectivechain();
  ZLMI_prob prob;
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  std::vector<double> lb, ub;
  ASSERT_NO_FATAL_FAILURE(prepare(m, s, &prob, &lb, &ub));
  ASSERT_EQ(prob.numvar, 10);
  std::vector<double> x(10, 1.5);
  x[0] = x[1] = x[2] = 0.5;
  std::vector<double> act(prob.numcon);
  ZLMI_prob_activities(prob, x.data(), act.data());
  ZLMI_separator *sep = ZLMI_separator_knapsackcover_create(s);
  ASSERT_NE(sep, nullptr);
  for (const double bound : {-inf, 3.0}) {
    SCOPED_TRACE(bound);
    ZLMI_sepdata d = pointdata(prob, s, lb, ub, x.data(), act.data());
    d.bound = bound;
    int32_t result = 0;
    ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
    if (bound == -inf) {
      EXPECT_EQ(sep->candidates.size(), 0);
      continue;
    }
    ASSERT_GE(sep->candidates.size(), 1);
    // The feasible binaries are those with at least two ones.
    for (const ZLMI_cut *cut : sep->candidates.cuts) {
      for (int bits = 0; bits < 8; ++bits) {
        if (__builtin_popcount(bits) < 2) continue;
        double lhs = 0.0;
        for (size_t k = 0; k < cut->ind.size(); ++k)
          if (cut->ind[k] < 3 && (bits >> cut->ind[k]) & 1) lhs += cut->val[k];
        EXPECT_LE(lhs, cut->up + 1e-9) << bits;
      }
      EXPECT_GT(ZLMI_cut_efficacy(cut, x.data()), 0.1);
    }
    const ZLMI_cut *cut = sep->candidates.cuts[0];
    ASSERT_EQ(cut->ind.size(), 3u);
    for (double v : cut->val) EXPECT_NEAR(v / -cut->up, -0.5, 1e-9);
    sep->candidates.clear();
  }
  ZLMI_separator_free(&sep);
}

// At the root the rounding separator aggregates the objective as a row,
// bounded by the relaxation's bound: on the problem above, 2 (x1 + x2 + x3)
// >= 3 rounds to x1 + x2 + x3 >= 2, which no aggregation of the problem's
// own rows gives (the chain of free y's is longer than five rows). At a
// node the objective takes no part, and the problem's rows are untouched.
// At the root an execution after a selection that kept none of its cuts
// does nothing.
TEST_F(CutValidity, RoundingAggregatesTheObjectiveRowAtTheRoot)
{
  const Model m = objectivechain();
  ZLMI_prob prob;
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  std::vector<double> lb, ub;
  ASSERT_NO_FATAL_FAILURE(prepare(m, s, &prob, &lb, &ub));
  ASSERT_EQ(prob.numvar, 10);
  const int32_t numcon = prob.numcon;
  std::vector<double> x(10, 1.5);
  x[0] = x[1] = x[2] = 0.5;
  std::vector<double> act(prob.numcon);
  ZLMI_prob_activities(prob, x.data(), act.data());
  struct Case {
    double bound;
    bool atroot;
    bool cover;
  };
  for (const Case c : {Case{-inf, true, false}, Case{3.0, false, false}, Case{3.0, true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.bound << " root " << c.atroot);
    ZLMI_separator *sep = ZLMI_separator_cmir_create(s, 20000, 50000000000LL, 3);
    ASSERT_NE(sep, nullptr);
    ZLMI_sepdata d = pointdata(prob, s, lb, ub, x.data(), act.data());
    d.bound = c.bound;
    int32_t result = 0;
    ASSERT_EQ(ZLMI_separator_execute(sep, d, c.atroot, -1, 1, &result), 0);
    EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
    EXPECT_EQ(prob.numcon, numcon);
    bool cover = false;
    for (const ZLMI_cut *cut : sep->candidates.cuts) {
      // Valid on every binary point with at least two ones.
      for (int bits = 0; bits < 8; ++bits) {
        if (__builtin_popcount(bits) < 2) continue;
        double lhs = 0.0;
        for (size_t k = 0; k < cut->ind.size(); ++k)
          if (cut->ind[k] < 3 && (bits >> cut->ind[k]) & 1) lhs += cut->val[k];
        EXPECT_LE(lhs, cut->up + 1e-9) << bits;
      }
      bool sum = cut->ind.size() == 3 && cut->up < 0.0;
      for (size_t k = 0; sum && k < 3; ++k) sum = std::fabs(cut->val[k] / -cut->up + 0.5) < 1e-9;
      cover = cover || sum;
    }
    EXPECT_EQ(cover, c.cover);
    if (c.cover) {
      sep->selected = 0;
      sep->candidates.clear();
      ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 2, &result), 0);
      EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
      EXPECT_EQ(sep->candidates.size(), 0);
    }
    ZLMI_separator_free(&sep);
  }
}

// The root loop processes the root after every solve as a node: the
// rounding heuristics give mod008 its optimum 307 at once, and the reduced
// costs then fix most of its binaries, so the covers of the six rows close
// most of the gap from the relaxation's 290.93 (without that processing
// the first round gains 0.03% and the loop stalls there).
TEST_F(CutValidity, RootLoopFixesByReducedCostsBetweenRounds)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/mod008.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ZLM_putstrparam(task, ZLM_SPAR_MIO_DEBUG_STRING, "dumpcuts");
  ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
  ZLMrescodee trm = ZLM_RES_OK;
  ::testing::internal::CaptureStdout();
  const ZLMrescodee r = ZLM_optimizetrm(task, &trm);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(r, 0);
  const size_t at = out.find("root cuts: rounds ");
  ASSERT_NE(at, std::string::npos);
  int rounds = 0;
  double before = 0.0, after = 0.0;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "root cuts: rounds %d bound %lf -> %lf", &rounds, &before,
                        &after),
            3);
  EXPECT_GT(rounds, 2);
  EXPECT_NEAR(before, 290.93, 0.01);
  EXPECT_GT(after, 299.0);
  EXPECT_LE(after, 307.0 + 1e-6);
  int32_t solsta = 0;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITG, &obj), 0);
  EXPECT_NEAR(obj, 307.0, 1e-6);
}

// The rest rules of the rounding separators on the relaxation point of a
// problem where both find cuts: a budget of 0 means no execution; after an
// execution whose cuts the selection all passed over the Gomory separator
// rests at nodes as at the root (and still counts as executed), while the
// aggregating one rests at the root only. The optimizer's time check ends
// an execution with its result.
TEST_F(CutValidity, RoundingSeparatorsRestAfterAFruitlessSelection)
{
  Model m;
  for (const auto &[name, pm] : problems())
    if (name == "general integer") m = pm;
  ASSERT_GT(m.numvar(), 0);
  ZLMI_prob prob;
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  std::vector<double> lb, ub;
  ASSERT_NO_FATAL_FAILURE(prepare(m, s, &prob, &lb, &ub));
  ZLMI_relax *relax = nullptr;
  ASSERT_EQ(ZLMI_relax_create(task, prob, s, &relax), 0);
  ZLMI_relaxsol sol;
  ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
  ASSERT_EQ(sol.status, ZLMI_RELAX_OPTIMAL);
  std::vector<double> act(prob.numcon);
  ZLMI_prob_activities(prob, sol.x.data(), act.data());
  const ZLMI_cutlist norows(false);
  ZLMI_sepdata d = pointdata(prob, s, lb, ub, sol.x.data(), act.data());
  d.relax = relax;
  d.cutrows = &norows;
  struct Case {
    bool gomory, atroot, rests;
  };
  for (const Case c : {Case{true, true, true}, Case{true, false, true}, Case{false, true, true},
                       Case{false, false, false}}) {
    SCOPED_TRACE(::testing::Message() << "gomory " << c.gomory << " root " << c.atroot);
    ZLMI_separator *sep = c.gomory ? ZLMI_separator_gmi_create(s)
                                   : ZLMI_separator_cmir_create(s, 20000, 50000000000LL, 3);
    ASSERT_NE(sep, nullptr);
    int32_t result = -1;
    ASSERT_EQ(ZLMI_separator_execute(sep, d, c.atroot, 0, 1, &result), 0);
    EXPECT_EQ(result, ZLMI_SEPARATORRES_NO_EXEC);
    ASSERT_EQ(ZLMI_separator_execute(sep, d, c.atroot, -1, 1, &result), 0);
    EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
    checkcandidates(m, {sep}, nullptr);
    EXPECT_GT(sep->candidates.size(), 0);
    sep->candidates.clear();
    sep->selected = 0;
    ASSERT_EQ(ZLMI_separator_execute(sep, d, c.atroot, -1, 2, &result), 0);
    EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
    EXPECT_EQ(sep->candidates.size() == 0, c.rests);
    // The optimizer's time check ends an execution before its first start
    // row or candidate (the aggregating separator checks at the root only).
    sep->executions = 0;
    sep->candidates.clear();
    ZLMI_sepdata late = d;
    late.checkpoint = [] { return int32_t{ZLMI_RES_TRM_MAX_TIME}; };
    const bool checked = c.gomory || c.atroot;
    EXPECT_EQ(ZLMI_separator_execute(sep, late, c.atroot, -1, 3, &result),
              checked ? ZLMI_RES_TRM_MAX_TIME : ZLMI_RES_OK);
    EXPECT_EQ(sep->candidates.size() == 0, checked);
    ZLMI_separator_free(&sep);
  }
  ZLMI_relax_free(&relax);
}

// The clique separator over a table made by hand: the pairs {x0, x1},
// {x0, x2}, {x1, x2} form a clique no table entry holds, and {x3, not x4}
// {x5, x6} stand beside it.
TEST_F(CutValidity, CliquesExtendOverTheTableAndComplementLiterals)
{
  Model m;
  for (int k = 0; k < 7; ++k) m.addvar(-1.0, 0, 1, true);
  m.addrow({1, 1, 1, 1, 1, 1, 1}, -inf, 6);
  ZLMI_prob prob;
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  std::vector<double> lb, ub;
  ASSERT_NO_FATAL_FAILURE(prepare(m, s, &prob, &lb, &ub));
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, prob.numvar);
  ZLMI_cliquetable table;
  const double x[7] = {0.7, 0.7, 0.7, 0.75, 0.5, 0.625, 0.625};
  std::vector<double> act(prob.numcon);
  ZLMI_prob_activities(prob, x, act.data());
  ZLMI_sepdata d = pointdata(prob, s, lb, ub, x, act.data());
  d.rels = &rels;
  d.cliques = &table;
  ZLMI_separator *sep = ZLMI_separator_clique_create(s);
  ASSERT_NE(sep, nullptr);
  int32_t result = -1;
  // An empty table does nothing.
  ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_NO_EXEC);
  ZLMI_cliquetable_addpair(&table, &rels, 0, false, 1, false);
  ZLMI_cliquetable_addpair(&table, &rels, 0, false, 2, false);
  ZLMI_cliquetable_addpair(&table, &rels, 1, false, 2, false);
  ZLMI_cliquetable_addpair(&table, &rels, 3, false, 4, true);
  ZLMI_cliquetable_addpair(&table, &rels, 5, false, 6, false);
  // A budget of 0 does nothing either.
  ASSERT_EQ(ZLMI_separator_execute(sep, d, true, 0, 1, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_NO_EXEC);
  EXPECT_EQ(sep->candidates.size(), 0);
  ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
  // Each violated clique once: x0 + x1 + x2 <= 1 (from whichever pair
  // comes first), x3 - x4 <= 0 and x5 + x6 <= 1.
  std::vector<std::vector<double>> cuts;
  for (const ZLMI_cut *cut : sep->candidates.cuts) {
    std::vector<double> a(m.numvar(), 0.0);
    for (size_t k = 0; k < cut->ind.size(); ++k) a[cut->ind[k]] += cut->val[k];
    a.push_back(cut->up);
    cuts.push_back(a);
  }
  std::sort(cuts.begin(), cuts.end());
  const std::vector<std::vector<double>> expect = {
      {0, 0, 0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, -1, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 1}};
  EXPECT_EQ(cuts, expect);
  // The table cliques go by value: a pair of the triangle is worth 1.4, the
  // other two 1.25, so with a budget of one cut the triangle comes first.
  // The two of equal value go by their keys, a mix of the clique number
  // (the seed reaches only the keys' middle bits): clique 4, {x5, x6}, has
  // the larger key.
  for (const bool triangle : {true, false}) {
    std::vector<double> y(x, x + 7);
    if (!triangle) y[0] = y[1] = y[2] = 0.0;
    ZLMI_sepdata dd = d;
    dd.x = y.data();
    sep->candidates.clear();
    ASSERT_EQ(ZLMI_separator_execute(sep, dd, true, 1, 1, &result), 0);
    ASSERT_EQ(sep->candidates.size(), 1);
    const ZLMI_cut *cut = sep->candidates.cuts[0];
    EXPECT_EQ(cut->ind.size(), triangle ? 3 : 2);
    if (!triangle) EXPECT_EQ(std::min(cut->ind[0], cut->ind[1]), 5);
  }
  ZLMI_separator_free(&sep);
}

// The largest sum of alpha over the binary points of sum w x <= b (by
// dynamic programming over the capacity).
int64_t maxlifted(const std::vector<ZLMI_knapitem> &items, const std::vector<int64_t> &alpha,
                  int64_t b)
{
  std::vector<int64_t> best(static_cast<size_t>(b) + 1, 0);
  for (size_t j = 0; j < items.size(); ++j)
    for (int64_t c = b; c >= items[j].w; --c)
      best[c] = std::max(best[c], best[c - items[j].w] + alpha[j]);
  return best[b];
}

// Lifted covers of seeded random knapsacks, checked over every binary
// point: valid, and on the small ones tight (sequential lifting is exact,
// so some point of the knapsack reaches the right-hand side). Items sit at
// one, at zero and in between, some heavier than the capacity. The large
// ones hold more than 50 items at one that stay in the cover (the lightest
// join the core with coefficient 1) and more than 1000 at zero (the
// lightest keep coefficient 0).
TEST(KnapsackCover, LiftedCoversHoldOnEveryKnapsack)
{
  std::mt19937 gen(11);
  const auto uniform = [&gen](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(gen);
  };
  const ZLMI_settings s;  // feasibility tolerance 1e-6
  int32_t covers = 0, atone = 0;
  for (int k = 0; k < 440; ++k) {
    const bool large = k >= 400;
    std::vector<ZLMI_knapitem> items;
    int64_t total = 0, b = 0;
    if (!large) {
      const int32_t n = 3 + k % 9;
      for (int32_t j = 0; j < n; ++j) {
        const int64_t kind = uniform(0, 3);
        const double xt = kind == 0   ? 0.0
                          : kind == 1 ? 1.0
                                      : std::uniform_real_distribution<>()(gen);
        items.push_back({j, kind == 3, uniform(0, 20), xt});
        total += items.back().w;
      }
      b = uniform(1, std::max<int64_t>(1, total - 1));
    } else {
      // 60 to 79 items at one that fit with 4 to spare, a fractional item
      // of weight 5, and from k = 430 on 1100 items at zero.
      const int32_t ones = 60 + k % 20;
      for (int32_t j = 0; j < ones; ++j) {
        items.push_back({j, j % 2 == 0, uniform(1, 3), 1.0});
        total += items.back().w;
      }
      b = total + 4;
      items.push_back({ones, false, 5, 0.5});
      if (k >= 430)
        for (int32_t j = 0; j < 1100; ++j)
          items.push_back({ones + 1 + j, false, uniform(1, 30), 0.0});
    }
    for (const bool byratio : {false, true}) {
      std::vector<int64_t> alpha;
      int64_t rhs = 0;
      if (!ZLMI_knapsack_liftedcover(items, b, byratio, s, &alpha, &rhs)) continue;
      ++covers;
      const int64_t top = maxlifted(items, alpha, b);
      if (large)
        EXPECT_LE(top, rhs) << "knapsack " << k << " byratio " << byratio;
      else
        EXPECT_EQ(top, rhs) << "knapsack " << k << " byratio " << byratio;
      for (size_t j = 0; j < items.size(); ++j) atone += items[j].xt == 1.0 && alpha[j] > 0;
    }
  }
  EXPECT_GT(covers, 200);
  EXPECT_GT(atone, 0);
}

// The cover's edges: no fractional item or room for all items gives no
// cover; a complemented item enters with its coefficient turned and moves
// it off the right-hand side; a cut below the efficacy is not handed over.
TEST(KnapsackCover, CoverEdgesAndTheCutInTheVariables)
{
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  std::vector<int64_t> alpha;
  int64_t rhs = 0;
  // 3 x0 + 3 x1 + 3 x2 <= 5 at integral points: nothing to separate.
  const std::vector<ZLMI_knapitem> integral = {
      {0, false, 3, 1.0}, {1, false, 3, 0.0}, {2, false, 3, 0.0}};
  EXPECT_FALSE(ZLMI_knapsack_liftedcover(integral, 5, false, s, &alpha, &rhs));
  // Items off zero fit together: no cover.
  const std::vector<ZLMI_knapitem> fits = {
      {0, false, 3, 0.5}, {1, false, 3, 0.0}, {2, false, 3, 0.5}};
  EXPECT_FALSE(ZLMI_knapsack_liftedcover(fits, 6, false, s, &alpha, &rhs));
  // x0 + x1 + x2 <= 2 over 4 x0 + 4 x1 + 4 (1 - x2) <= 8 reads
  // 1 x0 + 1 x1 - 1 x2 <= 1, lifted: the item x3 of weight 9 cannot be at
  // one with anything and takes the coefficient d = 2.
  const std::vector<ZLMI_knapitem> ks = {
      {0, false, 4, 0.9}, {1, false, 4, 0.9}, {2, true, 4, 0.9}, {3, true, 9, 0.0}};
  ASSERT_TRUE(ZLMI_knapsack_liftedcover(ks, 8, false, s, &alpha, &rhs));
  EXPECT_EQ(alpha, (std::vector<int64_t>{1, 1, 1, 2}));
  EXPECT_EQ(rhs, 2);
  ZLMI_separator *sep = ZLMI_separator_knapsackcover_create(s);
  ASSERT_NE(sep, nullptr);
  const double x[4] = {0.9, 0.9, 0.1, 1.0};
  bool added = false;
  ASSERT_EQ(ZLMI_knapsack_addcut(sep, x, ks, alpha, rhs, 0.001, &added), 0);
  ASSERT_TRUE(added);
  ASSERT_EQ(sep->candidates.size(), 1);
  const ZLMI_cut *cut = sep->candidates.cuts[0];
  EXPECT_EQ(cut->ind, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(cut->val, (std::vector<double>{1, 1, -1, -2}));
  EXPECT_EQ(cut->up, -1.0);
  // At a point that violates it by less than the efficacy it stays back.
  const double y[4] = {0.5, 0.5005, 0.0, 1.0};
  ASSERT_EQ(ZLMI_knapsack_addcut(sep, y, ks, alpha, rhs, 0.001, &added), 0);
  EXPECT_FALSE(added);
  EXPECT_EQ(sep->candidates.size(), 1);
  ZLMI_separator_free(&sep);
}

// A row whose items fixed at one alone exceed its capacity has no point
// within the global bounds: the separator reports the cut-off.
TEST_F(CutValidity, KnapsackWithoutPointsCutsOff)
{
  Model m;
  for (int k = 0; k < 3; ++k) m.addvar(-1.0, 0, 1, true);
  m.addrow({5, 2, 2}, -inf, 6);
  m.addrow({1, 1, 1}, -inf, 2);
  ZLMI_prob prob;
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  std::vector<double> lb, ub;
  ASSERT_NO_FATAL_FAILURE(prepare(m, s, &prob, &lb, &ub));
  const double x[3] = {1.0, 0.5, 0.5};
  std::vector<double> act(prob.numcon);
  ZLMI_prob_activities(prob, x, act.data());
  for (const double fixed : {0.0, 1.0}) {
    SCOPED_TRACE(fixed);
    // With x0 fixed at one, 2 x1 + 2 x2 <= 1 is a knapsack; with x1 and x2
    // fixed at one too, 5 + 2 + 2 > 6.
    std::vector<double> l = lb, u = ub;
    l[0] = 1.0;
    if (fixed == 1.0) l[1] = l[2] = 1.0;
    ZLMI_separator *sep = ZLMI_separator_knapsackcover_create(s);
    ASSERT_NE(sep, nullptr);
    ZLMI_sepdata d = pointdata(prob, s, l, u, x, act.data());
    int32_t result = -1;
    ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
    EXPECT_EQ(result, fixed == 1.0 ? ZLMI_SEPARATORRES_CUT_OFF : ZLMI_SEPARATORRES_EXEC);
    ZLMI_separator_free(&sep);
  }
}

// Knapsack covers of random problems built for them: binary knapsack rows
// with negative coefficients, continuous variables bounded by binaries
// (y <= u z) entering the knapsacks, an equation and a covering row, so
// that single rows, aggregations, complemented items, variable bounds,
// the equation's second side and the objective row are all tried. The
// separator runs at the relaxation points of random nodes (with the
// relaxation's duals and bound) and at random points of the box; each cut
// must hold at every feasible point.
TEST_F(CutValidity, KnapsackCoversOfRandomProblemsHold)
{
  std::mt19937 gen(2026);
  std::uniform_int_distribution<int> w(1, 9), sign(0, 3), pick(0, 6);
  int64_t cuts = 0;
  for (int k = 0; k < 24; ++k) {
    SCOPED_TRACE(k);
    Model m;
    const int nb = 7;
    for (int j = 0; j < nb; ++j) m.addvar(-w(gen), 0, 1, true);
    m.addvar(-2.0, 0, 6, false);
    m.addvar(-1.5, 0, 4, false);
    for (int r = 0; r < 3; ++r) {
      std::vector<double> a(nb + 2, 0.0);
      double pos = 0.0;
      for (int j = 0; j < nb; ++j) {
        a[j] = sign(gen) == 0 ? -w(gen) : w(gen);
        pos += std::max(a[j], 0.0);
      }
      a[nb + r % 2] = r == 2 ? 0.0 : 1.0 + r;
      m.addrow(a, -inf, std::floor(0.5 * pos) + r);
    }
    // y <= 6 z and y' <= 4 z' on two of the binaries.
    const int z = pick(gen), z2 = (z + 1 + pick(gen) % 6) % nb;
    std::vector<double> vb(nb + 2, 0.0), vb2(nb + 2, 0.0);
    vb[nb] = 1.0;
    vb[z] = -6.0;
    vb2[nb + 1] = 1.0;
    vb2[z2] = -4.0;
    m.addrow(vb, -inf, 0.0);
    m.addrow(vb2, -inf, 0.0);
    // An equation over three binaries and y', and a covering row.
    std::vector<double> eq(nb + 2, 0.0), cover(nb + 2, 0.0);
    eq[pick(gen)] += 2.0;
    eq[pick(gen)] += 3.0;
    eq[pick(gen)] += 1.0;
    eq[nb + 1] = 1.0;
    m.addrow(eq, 2.0, 2.0);
    for (int j = 0; j < nb; j += 2) cover[j] = 1.0;
    m.addrow(cover, 1.0, inf);
    if (maxactivity(m, std::vector<double>(nb + 2, 0.0)) == -inf) continue;  // infeasible
    TearDown();
    SetUp();
    ZLMI_prob prob;
    ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    std::vector<double> lb, ub;
    ASSERT_NO_FATAL_FAILURE(prepare(m, s, &prob, &lb, &ub));
    ASSERT_EQ(prob.numvar, nb + 2);
    ZLMI_separator *sep = ZLMI_separator_knapsackcover_create(s);
    ASSERT_NE(sep, nullptr);
    ZLMI_relax *relax = nullptr;
    ASSERT_EQ(ZLMI_relax_create(task, prob, s, &relax), 0);
    std::vector<double> act(prob.numcon);
    const auto run = [&](const double *x, const double *y, double bound) {
      ZLMI_prob_activities(prob, x, act.data());
      ZLMI_sepdata d = pointdata(prob, s, lb, ub, x, act.data());
      d.rowdual = y;
      d.bound = bound;
      sep->executions = 0;
      int32_t result = 0;
      ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
      ASSERT_NE(result, ZLMI_SEPARATORRES_CUT_OFF);  // every problem here has points
      checkcandidates(m, {sep}, nullptr);
      cuts += sep->candidates.size();
      sep->candidates.clear();
    };
    for (int node = 0; node < 6; ++node) {
      // A node: up to two binaries fixed at random values.
      std::vector<double> l(lb), u(ub);
      for (int f = 0; f < node % 3; ++f) {
        const int j = pick(gen);
        l[j] = u[j] = static_cast<double>(sign(gen) % 2);
      }
      ZLMI_relaxsol sol;
      ASSERT_EQ(ZLMI_relax_solve(relax, l.data(), u.data(), -1.0, &sol), 0);
      if (sol.status != ZLMI_RELAX_OPTIMAL) continue;
      const bool duals = static_cast<int32_t>(sol.y.size()) >= prob.numcon;
      // The node's bound holds only within the node: the objective row is
      // tried with the root's bound alone.
      run(sol.x.data(), duals ? sol.y.data() : nullptr, node == 0 ? sol.bound : -inf);
    }
    for (int t = 0; t < 6; ++t) {
      std::vector<double> x(prob.numvar);
      for (int32_t j = 0; j < prob.numvar; ++j)
        x[j] = std::uniform_real_distribution<double>(lb[j], ub[j])(gen);
      run(x.data(), nullptr, -inf);
    }
    ZLMI_relax_free(&relax);
    ZLMI_separator_free(&sep);
  }
  EXPECT_GT(cuts, 500);
}

// Pool cuts kept across a restart are rewritten by the presolve records of
// the new search: the substitution x5 = x0 + x1 + x4 of the equation row.
TEST_F(CutValidity, RenewedPoolCutsHoldWhereTheOriginalsHeld)
{
  Model m;
  for (double c : {-5.0, -4.0, -3.0, -2.0, -4.0}) m.addvar(c, 0, 1, true);
  m.addvar(-1.0, 0, 3, true);
  m.addrow({-1, -1, 0, 0, -1, 1}, 0, 0);
  m.addrow({3, 4, 5, 2, 0, 6}, -inf, 10);
  m.addrow({1, 0, 1, 1, 0, 1}, -inf, 2);
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_prob prob;
  std::vector<double> lb, ub;
  ASSERT_NO_FATAL_FAILURE(prepare(m, s, &prob, &lb, &ub));
  ZLMI_presolve_record sub;
  sub.j = 5;
  sub.aj = 1.0;
  sub.ind = {0, 1, 4};
  sub.val = {-1.0, -1.0, -1.0};
  const std::vector<ZLMI_presolve_record> stack{sub};

  // Cuts of every family at the relaxation's points, into the global pool.
  ZLMI_cutgen *cg = nullptr;
  ASSERT_EQ(ZLMI_cutgen_create(s, &cg), 0);
  ZLMI_relax *relax = nullptr;
  ASSERT_EQ(ZLMI_relax_create(task, prob, s, &relax), 0);
  std::vector<double> act(prob.numcon);
  ZLMI_relaxsol sol;
  for (int32_t round = 1; round <= 4; ++round) {
    ASSERT_EQ(ZLMI_relax_solve(relax, lb.data(), ub.data(), -1.0, &sol), 0);
    if (sol.status != ZLMI_RELAX_OPTIMAL) break;
    ZLMI_prob_activities(prob, sol.x.data(), act.data());
    ZLMI_sepdata d = pointdata(prob, s, lb, ub, sol.x.data(), act.data());
    d.task = task;
    for (ZLMI_separator *sep : cg->seps) {
      int32_t result = 0;
      ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, round, &result), 0);
    }
    checkcandidates(m, cg->seps, nullptr);
    ZLMI_cutlist added(false);
    for (ZLMI_separator *sep : cg->seps)
      ASSERT_EQ(ZLMI_separator_select(sep, sol.x.data(), prob.numvar, -1, &added), 0);
    if (added.size() == 0) break;
    for (ZLMI_cut *cut : added.cuts)
      ASSERT_EQ(ZLMI_relax_addcut(relax, static_cast<int32_t>(cut->ind.size()), cut->ind.data(),
                                  cut->val.data(), -inf, cut->up),
                0);
  }
  ZLMI_relax_free(&relax);
  ZLMI_cutpool &pool = cg->pool;
  int32_t named = 0;
  for (const ZLMI_cut *cut : pool.cuts)
    named += std::count(cut->ind.begin(), cut->ind.end(), 5) > 0;
  ASSERT_GT(named, 0) << "no pool cut names the substituted variable";
  const size_t before = pool.cuts.size();
  ASSERT_EQ(ZLMI_cutpool_renew(&pool, stack, 0, prob.numvar), 0);
  EXPECT_LE(pool.cuts.size(), before);
  EXPECT_EQ(pool.map.size(), pool.cuts.size());
  for (const ZLMI_cut *cut : pool.cuts) {
    std::vector<double> a(m.numvar(), 0.0);
    double sq = 0.0;
    for (size_t k = 0; k < cut->ind.size(); ++k) {
      a[cut->ind[k]] += cut->val[k];
      sq += cut->val[k] * cut->val[k];
    }
    EXPECT_EQ(a[5], 0.0) << "a renewed cut names the substituted variable";
    EXPECT_NEAR(cut->norm, std::sqrt(sq), 1e-12);
    EXPECT_EQ(cut->hash, ZLMI_row_hash(cut->ind.data(), cut->val.data(),
                                       static_cast<int32_t>(cut->ind.size()), cut->up));
    // Every feasible point meets the substituted equation, so the renewed
    // row must hold wherever the original did.
    EXPECT_LE(maxactivity(m, a), cut->up + 1e-6 * std::max(1.0, std::fabs(cut->up)));
  }
  ZLMI_cutgen_free(&cg);
}

TEST(CutPool, RenewDropsMergedRowsAndTheDuplicatesItMakes)
{
  ZLMI_presolve_record sub, merge;
  sub.j = 5;
  sub.aj = 1.0;
  sub.ind = {0, 1, 4};
  sub.val = {-1.0, -1.0, -1.0};
  merge.kind = ZLMI_presolve_record::MERGE;
  merge.j = 2;
  merge.k = 3;
  merge.ratio = 1.0;
  const std::vector<ZLMI_presolve_record> stack{sub, merge};
  struct row {
    std::vector<int32_t> ind;
    std::vector<double> val;
    double up;
  };
  // x5 + x2 <= 2 and x0 + x1 + x4 + x2 <= 2 are one row after the
  // substitution (but x2 is merged); x5 + x4 <= 3 becomes x0 + x1 + 2 x4 <= 3
  // and its copy x0 + x1 + 2 x4 <= 3 a duplicate; x3 is merged; position 7
  // is no variable of the problem; x5 - x0 - x1 - x4 <= 0 has no
  // coefficients left.
  const std::vector<row> rows = {{{5, 2}, {1, 1}, 2},
                                 {{0, 1, 4, 2}, {1, 1, 1, 1}, 2},
                                 {{5, 4}, {1, 1}, 3},
                                 {{0, 1, 4}, {1, 1, 2}, 3},
                                 {{3, 0}, {1, 1}, 1},
                                 {{7, 0}, {1, 1}, 1},
                                 {{5, 0, 1, 4}, {1, -1, -1, -1}, 0}};
  ZLMI_cutpool global, job;
  ZLMI_cutpool_init(&global, nullptr, -1, -1, -1, true);
  ZLMI_cutpool_init(&job, &global, -1, -1, -1, true);
  std::vector<ZLMI_cut *> cuts;
  for (size_t k = 0; k < rows.size(); ++k) {
    ZLMI_cut *cut = nullptr;
    ASSERT_EQ(ZLMI_cut_create(rows[k].ind.data(), rows[k].val.data(),
                              static_cast<int32_t>(rows[k].ind.size()), rows[k].up, &cut),
              0);
    ASSERT_EQ(ZLMI_cutpool_add(k < 3 ? &global : &job, cut), 0);
    ZLMI_cut_release(&cut, false);
  }
  ASSERT_EQ(ZLMI_cutpool_getsize(&job), 7);
  ASSERT_EQ(ZLMI_cutpool_maintain(&job, stack, 0, 6), 0);
  EXPECT_TRUE(job.cuts.empty());
  ASSERT_EQ(global.cuts.size(), 1u);
  const ZLMI_cut *kept = global.cuts[0];
  std::vector<double> a(6, 0.0);
  for (size_t k = 0; k < kept->ind.size(); ++k) a[kept->ind[k]] += kept->val[k];
  EXPECT_EQ(a, (std::vector<double>{1, 1, 0, 0, 2, 0}));
  EXPECT_EQ(kept->up, 3.0);
  EXPECT_EQ(global.map.size(), 1u);
  // Without records the pool only rebuilds its map.
  ASSERT_EQ(ZLMI_cutpool_renew(&global, stack, stack.size(), 6), 0);
  EXPECT_EQ(global.cuts.size(), 1u);
  EXPECT_EQ(global.map.count(kept->hash), 1u);
  ZLMI_cutpool_destroy(&job);
  ZLMI_cutpool_destroy(&global);
}

TEST(CutList, AddRowsAppendsTheCutsAsProblemRows)
{
  ZLMI_prob p;
  p.numvar = 3;
  p.lb = {0, 0, 0};
  p.ub = {1, 1, 1};
  p.rowbeg = {0, 2};
  p.rowind = {0, 1};
  p.rowval = {1, 1};
  p.rlo = {-inf};
  p.rup = {1};
  p.rowlinear = {1};
  p.numcon = 1;
  ZLMI_prob_buildcolumns(&p);
  ZLMI_cutlist list(false);
  ASSERT_EQ(ZLMI_cutlist_addrows(list, &p), 0);
  EXPECT_EQ(p.numcon, 1);
  const int32_t ind[2][2] = {{1, 2}, {0, 2}};
  const double val[2][2] = {{2, 1}, {1, -1}};
  for (int k = 0; k < 2; ++k) {
    ZLMI_cut *cut = nullptr;
    ASSERT_EQ(ZLMI_cut_create(ind[k], val[k], 2, 2.0 - k, &cut), 0);
    ASSERT_EQ(list.take(cut), 0);
  }
  ASSERT_EQ(ZLMI_cutlist_addrows(list, &p), 0);
  ASSERT_EQ(p.numcon, 3);
  EXPECT_EQ(p.rowbeg, (std::vector<int64_t>{0, 2, 4, 6}));
  EXPECT_EQ(p.rowind, (std::vector<int32_t>{0, 1, 1, 2, 0, 2}));
  EXPECT_EQ(p.rup, (std::vector<double>{1, 2, 1}));
  EXPECT_EQ(p.rlo[2], -inf);
  EXPECT_EQ(p.rowlinear.size(), 3u);
  // The columns were rebuilt: x2 lies in the two new rows.
  ASSERT_EQ(p.colbeg.size(), 4u);
  EXPECT_EQ(p.colbeg[3] - p.colbeg[2], 2);
}

// A restart keeps the global pool's cuts, the first job's among them, but
// not those that became problem rows; the new cut generator rewrites them
// from the presolve records made after the restart.
TEST_F(CutValidity, RestartKeepsThePoolCutsThatAreNoRows)
{
  const Model m = knapsackwithcardinality();
  load(task, m);
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_zlmi o(task, s, std::move(prob));
  ASSERT_EQ(ZLMI_cutgen_create(o.s, &o.cutgen), 0);
  ZLMI_cutgen *cg = o.cutgen;
  const size_t numseps = cg->seps.size();
  auto jc = std::make_unique<ZLMI_jobcuts>();
  ZLMI_cutpool_init(&jc->pool, &cg->pool, -1, -1, -1, true);
  ZLMI_cutpool_init(&jc->conepool, &cg->conepool, -1, -1, -1, true);
  const int32_t ind[3] = {0, 1, 2};
  const double val[3][3] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
  ZLMI_cut *cuts[3] = {};
  for (int k = 0; k < 3; ++k) ASSERT_EQ(ZLMI_cut_create(ind, val[k], 3, 1.0, &cuts[k]), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&cg->pool, cuts[0]), 0);  // also a cut row
  ASSERT_EQ(cg->rows.add(cuts[0]), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&cg->pool, cuts[1]), 0);
  ASSERT_EQ(ZLMI_cutpool_add(&jc->pool, cuts[2]), 0);  // the first job's
  cg->jobs.push_back(std::move(jc));
  o.presolved.stack.resize(2);
  ASSERT_EQ(ZLMI_cutgen_restart(&o), ZLMI_RES_OK);
  ASSERT_NE(o.cutgen, nullptr);
  EXPECT_NE(o.cutgen, cg);
  EXPECT_EQ(o.cutgen->renewfrom, 2);
  EXPECT_EQ(o.cutgen->seps.size(), numseps);
  EXPECT_EQ(o.cutgen->rows.size(), 0);
  EXPECT_TRUE(o.cutgen->jobs.empty());
  EXPECT_EQ(o.cutgen->pool.cuts, (std::vector<ZLMI_cut *>{cuts[1], cuts[2]}));
  EXPECT_EQ(cuts[0]->refs, 1);  // only ours: the rows and the old pool let it go
  EXPECT_EQ(cuts[1]->refs, 2);
  EXPECT_EQ(cuts[2]->refs, 2);
  for (ZLMI_separator *sep : o.cutgen->seps) EXPECT_EQ(sep->pool, &o.cutgen->pool);
  // A problem the root loop does not cut lets the kept cuts go.
  ASSERT_EQ(ZLMI_relax_create(task, o.prob, o.s, &o.relax), 0);
  o.jobs.push_back(o.relax);
  o.s.rootcutrounds = 0;
  ASSERT_EQ(zlmi_run_cut_rounds(&o), ZLMI_RES_OK);
  EXPECT_EQ(o.cutgen, nullptr);
  for (ZLMI_cut *&cut : cuts) {
    EXPECT_EQ(cut->refs, 1);
    ZLMI_cut_release(&cut, false);
  }
}

// A separator's proof at the root that no point remains leaves the search
// without a root: it ends infeasible without an incumbent.
TEST_F(CutValidity, RootCutOffLeavesNoRootToSolve)
{
  load(task, knapsackwithcardinality());
  ZLMI_prob prob;
  ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_zlmi o(task, s, std::move(prob));
  EXPECT_FALSE(ZLMI_cutgen_rootcutoff(&o));
  ASSERT_EQ(ZLMI_cutgen_create(o.s, &o.cutgen), 0);
  EXPECT_FALSE(ZLMI_cutgen_rootcutoff(&o));
  o.cutgen->cutoff = true;
  EXPECT_TRUE(ZLMI_cutgen_rootcutoff(&o));
  std::vector<int64_t> dives;
  ASSERT_EQ(zlmi_first_round(&o, &dives), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_nodestore_count(&o.store), 0);
  EXPECT_EQ(zlmi_check_termination(&o), ZLMI_RES_TRM_MIO_INFEAS);
}

// The scratch buffers of separators: a stack per pool, reused with their
// contents, grown to at least twice their size with the new part zeroed in
// the zero pool, and given back by their holder on every way out.
TEST(BufferStore, HandsOutReusesGrowsAndTakesBack)
{
  ZLMI_bufferstore *store = nullptr;
  ASSERT_EQ(ZLMI_bufferstore_create(nullptr, &store), 0);
  void *a = nullptr, *b = nullptr, *z = nullptr;
  ASSERT_EQ(ZLMI_bufferstore_get(store, &a, 0, false), 0);  // a size of 0 counts as 1
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(ZLMI_bufferstore_get(store, &b, 16, false), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(ZLMI_bufferstore_inuse(store, false), 2);
  std::memset(b, 7, 16);
  void *const bb = b;
  ZLMI_bufferstore_put(store, &b, false);
  EXPECT_EQ(b, nullptr);
  // The same buffer comes back with what it held.
  ASSERT_EQ(ZLMI_bufferstore_get(store, &b, 8, false), 0);
  EXPECT_EQ(b, bb);
  EXPECT_EQ(static_cast<unsigned char *>(b)[15], 7);
  // The zero pool: new bytes are zero, also where a buffer grows, and the
  // old ones stay.
  ASSERT_EQ(ZLMI_bufferstore_get(store, &z, 4, true), 0);
  const auto *zb = static_cast<unsigned char *>(z);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(zb[k], 0);
  static_cast<unsigned char *>(z)[0] = 5;
  ASSERT_EQ(ZLMI_bufferstore_resize(store, &z, 6, true), 0);
  EXPECT_EQ(store->zeroed.slots[0].size, 8);  // twice the old size
  zb = static_cast<unsigned char *>(z);
  EXPECT_EQ(zb[0], 5);
  for (int k = 4; k < 8; ++k) EXPECT_EQ(zb[k], 0);
  // A buffer of the other pool is none of this pool's.
  void *stray = a;
  EXPECT_EQ(ZLMI_bufferstore_resize(store, &stray, 64, true), ZLMI_RES_ERR_MIO_INTERNAL);
  ZLMI_bufferstore_put(store, &stray, true);
  EXPECT_EQ(stray, nullptr);
  EXPECT_EQ(ZLMI_bufferstore_inuse(store, false), 2);
  // Given back out of order, a buffer leaves the count at once.
  ZLMI_bufferstore_put(store, &a, false);
  EXPECT_EQ(ZLMI_bufferstore_inuse(store, false), 1);
  void *c = nullptr;
  ASSERT_EQ(ZLMI_bufferstore_get(store, &c, 1, false), 0);
  EXPECT_NE(c, bb);
  for (void **p : {&b, &c}) ZLMI_bufferstore_put(store, p, false);
  ZLMI_bufferstore_put(store, &z, true);
  EXPECT_EQ(ZLMI_bufferstore_inuse(store, false), 0);
  EXPECT_EQ(ZLMI_bufferstore_inuse(store, true), 0);
  {
    ZLMI_scratch<double> held(store, false);
    ASSERT_EQ(held.get(100), 0);
    held.data()[99] = 1.0;
    EXPECT_EQ(ZLMI_bufferstore_inuse(store, false), 1);
  }
  EXPECT_EQ(ZLMI_bufferstore_inuse(store, false), 0);
  ZLMI_bufferstore_free(nullptr, &store);
  EXPECT_EQ(store, nullptr);
}

// A separator's lent array: filled by assign, refilled in its own buffer
// when assigned again (grown when longer), and back in the store on
// release or when it goes.
TEST(BufferStore, SeparatorArraysRefillInPlaceAndGoBack)
{
  ZLMI_bufferstore store;
  {
    ZLMI_separray<int64_t> a(&store);
    a.assign(4, 7);
    EXPECT_EQ(a.size(), 4);
    for (int64_t k = 0; k < 4; ++k) EXPECT_EQ(a[k], 7);
    EXPECT_EQ(ZLMI_bufferstore_inuse(&store, false), 1);
    a[2] = 1;
    a.assign(1000, -1);
    EXPECT_EQ(ZLMI_bufferstore_inuse(&store, false), 1);
    for (int64_t k = 0; k < 1000; ++k) ASSERT_EQ(a[k], -1);
    ZLMI_separray<char> b(&store);
    b.assign(0, 1);
    EXPECT_EQ(ZLMI_bufferstore_inuse(&store, false), 2);
    b.release();
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(ZLMI_bufferstore_inuse(&store, false), 1);
  }
  EXPECT_EQ(ZLMI_bufferstore_inuse(&store, false), 0);
  ZLMI_bufferstore_release(&store);
}

// Every execution of a separator gives its scratch back.
TEST_F(CutValidity, ExecutionsGiveTheirScratchBack)
{
  const auto rows = [](const ZLMI_separator *sep) {
    std::vector<std::tuple<std::vector<int32_t>, std::vector<double>, double>> out;
    for (const ZLMI_cut *cut : sep->candidates.cuts) out.emplace_back(cut->ind, cut->val, cut->up);
    return out;
  };
  // A knapsack at a fractional point, and fixed charges at y = (3, 4),
  // z = (0.5, 0.8, 0), where 6 z1 + 5 z2 + 2 z3 >= 7 rounds to a cut.
  const struct {
    Model m;
    std::vector<double> x;
  } cases[] = {{knapsackwithcardinality(), {1.0, 0.5, 0.5, 0.0, 1.0, 0.5}},
               {fixedcharge(), {3.0, 4.0, 0.5, 0.8, 0.0}}};
  int64_t cmircuts = 0, cliqueruns = 0;
  for (const auto &c : cases) {
    TearDown();
    SetUp();
    ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
    s.cutlipro = true;  // off by default
    ZLMI_prob prob;
    std::vector<double> lb, ub;
    ASSERT_NO_FATAL_FAILURE(prepare(c.m, s, &prob, &lb, &ub));
    std::vector<double> act(prob.numcon);
    ZLMI_prob_activities(prob, c.x.data(), act.data());
    ZLMI_cutgen *cg = nullptr;
    ASSERT_EQ(ZLMI_cutgen_create(s, &cg), 0);
    ZLMI_relations rels;
    ZLMI_cliquetable cliques;
    std::vector<ZLMI_boundchange> fixings;
    ASSERT_TRUE(
        ZLMI_relations_build(prob, s, lb.data(), ub.data(), 1000000, &rels, &cliques, &fixings));
    ZLMI_sepdata d = pointdata(prob, s, lb, ub, c.x.data(), act.data());
    d.rels = &rels;
    d.cliques = &cliques;
    d.task = task;
    for (ZLMI_separator *sep : cg->seps) {
      SCOPED_TRACE(sep->name);
      int32_t result = 0;
      ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
      EXPECT_EQ(ZLMI_bufferstore_inuse(&sep->store, false), 0);
      EXPECT_EQ(ZLMI_bufferstore_inuse(&sep->store, true), 0);
      // The knapsack, rounding and clique separators hold their dense
      // arrays in buffers of the store, the lift-and-project separator the
      // duals of each cut it derives.
      if (result == ZLMI_SEPARATORRES_EXEC &&
          (sep->family == ZLMI_SEP_KNAPSACK_COVER || sep->family == ZLMI_SEP_CMIR ||
           sep->family == ZLMI_SEP_CLIQUE ||
           (sep->family == ZLMI_SEP_LIPRO && sep->candidates.size() > 0)))
        EXPECT_GT(sep->store.plain.capacity, 0);
      if (sep->family == ZLMI_SEP_CLIQUE) cliqueruns += result == ZLMI_SEPARATORRES_EXEC;
      if (sep->family == ZLMI_SEP_CMIR) cmircuts += sep->candidates.size();
      checkcandidates(c.m, {sep}, nullptr);
      // A second execution at the same point, on buffers lent before and
      // written by the first, finds the same cuts.
      const auto first = rows(sep);
      sep->candidates.clear();
      sep->executions = 0;
      ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
      EXPECT_EQ(rows(sep), first);
      EXPECT_EQ(ZLMI_bufferstore_inuse(&sep->store, false), 0);
    }
    ZLMI_cutgen_free(&cg);
  }
  EXPECT_GT(cmircuts, 0);
  EXPECT_GT(cliqueruns, 0);
}

// A cut's row is basic when its slack is basic or superbasic in the basis
// (the variables' statuses first, then the row and cut slacks'); a cut that
// is no row, or one past the basis, is not.
TEST(CutRows, TheSlackStatusTellsWhetherTheRowIsBasic)
{
  const int32_t ind[2] = {0, 1};
  const double val[2] = {1.0, 1.0};
  ZLMI_cut *cut = nullptr;
  ASSERT_EQ(ZLMI_cut_create(ind, val, 2, 1.0, &cut), 0);
  EXPECT_EQ(ZLMI_cut_getconid(cut), -1);
  std::vector<uint8_t> basis(2 + 3, 2);  // two variables, three rows
  EXPECT_FALSE(ZLMI_cut_isbasic(cut, basis, 2));
  cut->conid = 2;  // the first cut row after two problem rows
  EXPECT_EQ(ZLMI_cut_getconid(cut), 2);
  const struct {
    uint8_t status;
    bool basic;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {5, true}, {6, true}};
  for (const auto &c : cases) {
    basis[4] = c.status;
    EXPECT_EQ(ZLMI_cut_isbasic(cut, basis, 2), c.basic) << "status " << int{c.status};
  }
  cut->conid = 3;  // beyond the basis given
  EXPECT_FALSE(ZLMI_cut_isbasic(cut, basis, 2));
  ZLMI_cut_release(&cut, false);
}

// The root loop numbers the cut rows it keeps after the problem's rows in
// their order and forgets the number of a row it drops; with the debug
// switch "dropbasiccuts" it drops the rows basic in the last basis instead
// of the slack ones, and the search keeps its optimum either way.
TEST_F(CutValidity, RootRowsAreNumberedAndEitherDropKeepsTheOptimum)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/p0201.mps.gz";
  for (const bool bybasis : {false, true}) {
    SCOPED_TRACE(bybasis ? "by basis" : "by slack");
    TearDown();
    SetUp();
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    {
      ZLMI_prob prob;
      ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
      ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
      if (bybasis) s.debugswitches.push_back("dropbasiccuts");
      ZLMI_zlmi o(task, s, std::move(prob));
      ASSERT_EQ(ZLMI_relax_create(task, o.prob, o.s, &o.relax), 0);
      o.jobs.push_back(o.relax);
      ASSERT_EQ(zlmi_run_cut_rounds(&o), ZLMI_RES_OK);
      ASSERT_NE(o.cutgen, nullptr);
      const ZLMI_cutlist &rows = o.cutgen->rows;
      EXPECT_GT(rows.size(), 0);
      EXPECT_EQ(ZLMI_relax_numcuts(o.relax), rows.size());
      for (int32_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(ZLMI_cut_getconid(rows.cuts[k]), o.prob.numcon + k);
      for (const ZLMI_cut *cut : o.cutgen->pool.cuts)
        if (rows.find(cut) < 0) EXPECT_EQ(ZLMI_cut_getconid(cut), -1);
    }
    TearDown();
    SetUp();
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putstrparam(task, ZLM_SPAR_MIO_DEBUG_STRING, bybasis ? "dropbasiccuts" : "");
    ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-9);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    expect_integer_optimum(task, 7615.0);
  }
}
