// The rules of single cut families on small problems whose feasible sets
// are searched exactly: which binaries the implied-bound separators use,
// and the rounding of one row with a given complementation. Every cut is
// checked against the largest value of its left-hand side over the
// feasible set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "cmio/cutcase.h"
#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"
#include "cmio/include/separator.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using namespace cutcase;

class CutFamily : public EnvTaskTest {
protected:
  // Loads the model, builds the problem with its prepared bounds and the
  // relations the separators read.
  void prepare(const Model &m)
  {
    load(task, m);
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    lb = prob.lb;
    ub = prob.ub;
    ASSERT_TRUE(ZLMI_prob_prepare(prob, s, lb.data(), ub.data()));
    std::vector<ZLMI_boundchange> fixings;
    ASSERT_TRUE(
        ZLMI_relations_build(prob, s, lb.data(), ub.data(), 1000000, &rels, &cliques, &fixings));
  }
  ZLMI_sepdata at(const std::vector<double> &x)
  {
    act.assign(prob.numcon, 0.0);
    ZLMI_prob_activities(prob, x.data(), act.data());
    ZLMI_sepdata d = pointdata(prob, s, lb, ub, x.data(), act.data());
    d.rels = &rels;
    d.cliques = &cliques;
    return d;
  }
  ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_prob prob;
  std::vector<double> lb, ub, act;
  ZLMI_relations rels;
  ZLMI_cliquetable cliques;
};

using cutkey = std::tuple<std::vector<int32_t>, std::vector<double>, double>;

std::set<cutkey> cutset(const ZLMI_separator *sep)
{
  std::set<cutkey> out;
  for (const ZLMI_cut *c : sep->candidates.cuts) out.insert({c->ind, c->val, c->up});
  return out;
}

TEST_F(CutFamily, ProjectedImpliedBoundsLeaveOutTheBinariesThePlainSeparatorCut)
{
  ASSERT_NO_FATAL_FAILURE(prepare(fixedcharge()));
  std::vector<ZLMI_separator *> list;
  list.push_back(ZLMI_separator_impliedbound_create(s));
  list.push_back(ZLMI_separator_projimpliedbound_create(s, &list));
  ZLMI_separator *alone = ZLMI_separator_projimpliedbound_create(s);
  ASSERT_NE(list[0], nullptr);
  ASSERT_NE(list[1], nullptr);
  ASSERT_NE(alone, nullptr);
  // A budget of 0 does nothing, and no flags exist before an execution.
  const std::vector<double> x0 = {3.5, 4.0, 0.25, 0.5, 0.75};
  int32_t result = -1;
  ASSERT_EQ(ZLMI_separator_execute(list[0], at(x0), true, 0, 1, &result), 0);
  EXPECT_EQ(result, ZLMI_SEPARATORRES_NO_EXEC);
  EXPECT_EQ(ZLMI_separator_impliedbound_getflags(list[0]), nullptr);
  // Points with the binaries fractional and the continuous variables above
  // what the binaries allow.
  const std::vector<std::vector<double>> points = {
      x0, {5.0, 2.0, 0.5, 0.2, 0.5}, {2.0, 5.0, 0.5, 0.5, 0.5}, {6.0, 5.0, 0.1, 0.1, 0.1}};
  int64_t plaincuts = 0, fewer = 0;
  for (const std::vector<double> &x : points) {
    SCOPED_TRACE(x[0]);
    const ZLMI_sepdata d = at(x);
    for (ZLMI_separator *sep : {list[0], list[1], alone}) {
      ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
      EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
    }
    checkcandidates(fixedcharge(), {list[0], list[1], alone}, nullptr);
    // The flags are the binaries of the plain cuts (y first, x second).
    const char *flags = ZLMI_separator_impliedbound_getflags(list[0]);
    ASSERT_NE(flags, nullptr);
    std::vector<char> cut(prob.numvar, 0);
    for (const ZLMI_cut *c : list[0]->candidates.cuts) {
      ASSERT_EQ(c->ind.size(), 2u);
      cut[c->ind[1]] = 1;
    }
    for (int32_t j = 0; j < prob.numvar; ++j) EXPECT_EQ(flags[j], cut[j]) << j;
    plaincuts += static_cast<int64_t>(list[0]->candidates.size());
    // The projection after the plain separator makes a part of the cuts
    // it makes on its own.
    const std::set<cutkey> after = cutset(list[1]), own = cutset(alone);
    EXPECT_TRUE(std::includes(own.begin(), own.end(), after.begin(), after.end()));
    fewer += after.size() < own.size();
    for (ZLMI_separator *sep : {list[0], list[1], alone}) sep->candidates.clear();
  }
  EXPECT_GT(plaincuts, 0);
  EXPECT_GT(fewer, 0);
  // With a budget of 1 the plain separator ends after the binary that
  // reached it.
  ASSERT_EQ(ZLMI_separator_execute(list[0], at(points[3]), true, 1, 1, &result), 0);
  const char *flags = ZLMI_separator_impliedbound_getflags(list[0]);
  EXPECT_EQ(std::count(flags, flags + prob.numvar, 1), 1);
  // A binary within 1e-6 of 0 or 1 counts as integral and is left alone,
  // even where its implication (z2 = 0 implies y2 <= 2: y2 - 3 z2 <= 2) is
  // violated.
  const struct {
    double z, y;
    char flag;
  } near[] = {{0.0000005, 4.0, 0}, {0.9999995, 5.0, 0}, {0.000002, 4.0, 1}};
  for (const auto &c : near) {
    SCOPED_TRACE(c.z);
    ASSERT_EQ(ZLMI_separator_execute(list[0], at({3.0, c.y, 1.0, c.z, 1.0}), true, -1, 1, &result),
              0);
    EXPECT_EQ(ZLMI_separator_impliedbound_getflags(list[0])[3], c.flag);
    checkcandidates(fixedcharge(), {list[0]}, nullptr);
    list[0]->candidates.clear();
  }
  for (ZLMI_separator *sep : {list[0], list[1], alone}) ZLMI_separator_free(&sep);
}

TEST_F(CutFamily, KnapsackWithoutPointsEndsTheCoverExecution)
{
  // 5 x0 + 5 x1 + 5 x2 <= 9 has the cover x0 + x1 + x2 <= 1 at x = 1/2;
  // x3 + .. + x8 >= 5 has no point once x3 and x4 are fixed at 0, and as
  // the longer row it is tried first.
  Model m;
  for (int k = 0; k < 9; ++k) m.addvar(-1.0, 0, 1, true);
  m.addrow({5, 5, 5}, -inf, 9);
  m.addrow({0, 0, 0, 1, 1, 1, 1, 1, 1}, 5, inf);
  load(task, m);
  ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
  const std::vector<double> x = {0.5, 0.5, 0.5, 0, 0, 0.75, 0.75, 0.75, 0.75};
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed);
    lb = prob.lb;
    ub = prob.ub;
    if (fixed) ub[3] = ub[4] = 0.0;
    act.assign(prob.numcon, 0.0);
    ZLMI_prob_activities(prob, x.data(), act.data());
    const ZLMI_sepdata d = pointdata(prob, s, lb, ub, x.data(), act.data());
    ZLMI_separator *sep = ZLMI_separator_knapsackcover_create(s);
    ASSERT_NE(sep, nullptr);
    int32_t result = -1;
    ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
    if (fixed) {
      EXPECT_EQ(result, ZLMI_SEPARATORRES_CUT_OFF);
      EXPECT_EQ(sep->found, 0);
    } else {
      EXPECT_EQ(result, ZLMI_SEPARATORRES_EXEC);
      EXPECT_GT(sep->found, 0);
      checkcandidates(m, {sep}, nullptr);
    }
    ZLMI_separator_free(&sep);
  }
}

TEST_F(CutFamily, RoundingOfOneRowWithItsComplementation)
{
  // x0 in [0, 3] and x1 in [0, 2] integer, y in [0, 2] and z <= 5
  // continuous.
  Model m;
  m.addvar(0, 0, 3, true);
  m.addvar(0, 0, 2, true);
  m.addvar(0, 0, 2, false);
  m.addvar(0, -inf, 5, false);
  load(task, m);
  ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
  struct rowcase {
    const char *name;
    std::vector<double> a;  // dense over x0, x1, y, z
    double lo, up;
    bool upperside;
    std::vector<char> compup;  // per variable
    bool made;
    std::vector<double> cut;  // dense
    double bound;             // the side's bound of the cut
  };
  const std::vector<rowcase> cases = {
      {"positive continuous leaves",
       {2, 3, 1, 0},
       -inf,
       4.5,
       true,
       {0, 0, 0, 0},
       true,
       {2, 3, 0, 0},
       4},
      {"negative continuous over 1 - f0",
       {2, 3, -1, 0},
       -inf,
       4.5,
       true,
       {0, 0, 0, 0},
       true,
       {2, 3, -2, 0},
       4},
      {"fractional coefficient",
       {1.75, 0, 1, 0},
       -inf,
       3.5,
       true,
       {0, 0, 0, 0},
       true,
       {1.5, 0, 0, 0},
       3},
      {"complemented at the upper bound",
       {2, 3, 0, 0},
       -inf,
       7.5,
       true,
       {1, 0, 0, 0},
       true,
       {2, 3, 0, 0},
       7},
      {"lower side", {2, 3, 0, 0}, 1.5, inf, false, {0, 0, 0, 0}, true, {2, 3, 0, 0}, 2},
      {"integral right-hand side", {2, 3, 1, 0}, -inf, 4, true, {0, 0, 0, 0}, false, {}, 0},
      {"fraction above the window",
       {2, 3, 0, 0},
       -inf,
       4.9999995,
       true,
       {0, 0, 0, 0},
       false,
       {},
       0},
      {"infinite bound", {2, 3, 0, 1}, -inf, 4.5, true, {0, 0, 0, 0}, false, {}, 0},
      {"tiny coefficient at an infinite bound",
       {2, 3, 0, 1e-10},
       -inf,
       4.5,
       true,
       {0, 0, 0, 1},
       false,
       {},
       0},
      // z -> -inf meets the row at any x0, x1: no cut may leave z out.
      {"coefficient below 1e-12 at an infinite bound",
       {2, 3, 0, 1e-13},
       -inf,
       4.5,
       true,
       {0, 0, 0, 1},
       false,
       {},
       0},
  };
  for (const rowcase &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_mirrow row, out;
    std::vector<char> comp;
    for (int32_t j = 0; j < 4; ++j)
      if (c.a[j] != 0.0) {
        row.ind.push_back(j);
        row.val.push_back(c.a[j]);
        comp.push_back(c.compup[j]);
      }
    row.lo = c.lo;
    row.up = c.up;
    bool made = false;
    ASSERT_EQ(ZLMI_cmir_roundrow(s, prob, prob.lb.data(), prob.ub.data(), row, c.upperside,
                                 comp.data(), 1e-6, 0.999999, &out, &made),
              0);
    ASSERT_EQ(made, c.made);
    if (!made) continue;
    std::vector<double> a(4, 0.0);
    for (size_t k = 0; k < out.ind.size(); ++k) a[out.ind[k]] += out.val[k];
    for (int32_t j = 0; j < 4; ++j) EXPECT_NEAR(a[j], c.cut[j], 1e-12) << j;
    EXPECT_NEAR(c.upperside ? out.up : out.lo, c.bound, 1e-12);
    EXPECT_EQ(c.upperside ? out.lo : out.up, c.upperside ? -inf : inf);
    // The cut holds wherever the row does (z takes no part).
    Model v;
    for (int32_t j = 0; j < 3; ++j) v.addvar(0, m.lb[j], m.ub[j], m.integer[j]);
    v.addrow({c.a[0], c.a[1], c.a[2]}, c.lo, c.up);
    a.resize(3);
    if (c.upperside) {
      EXPECT_LE(maxactivity(v, a), out.up + 1e-9);
    } else {
      for (double &e : a) e = -e;
      EXPECT_LE(maxactivity(v, a), -out.lo + 1e-9);
    }
  }
}

}  // namespace
