// The presolve's reductions on implications: satisfied and impossible
// implications, fixed indicators, big-M rows whose points are checked
// against the implication they replace, implications derived from rows
// checked against every point of the row, the removal of stale
// implications and variable-bound relations, and the presolve rounds on
// small problems with model implications, against enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presol_impl.h"
#include "cmio/include/separator.h"
#include "cmio/presolvecase.h"

namespace {

using namespace presolvecase;

constexpr int32_t model = 1, derived = 0;

// Variables 0 (the binary x), 1 (y) and 2 (z) with the given boxes.
struct ImplCase {
  std::vector<double> lb, ub;
  ZLMI_relations rels;
  ZLMI_settings s;
  explicit ImplCase(std::vector<double> l, std::vector<double> u)
      : lb(std::move(l)), ub(std::move(u))
  {
    ZLMI_relations_reset(&rels, static_cast<int32_t>(lb.size()));
  }
  void add(int32_t x, int32_t y, int32_t literal, double v, int32_t direction)
  {
    ASSERT_EQ(ZLMI_var_addimpl(&rels, x, y, literal, v, direction, model), 0);
  }
  int32_t num(int32_t x, int32_t l, int32_t r)
  {
    return ZLMI_var_getnumimpls(rels, x, l, r, model);
  }
};

TEST(MioPresolveImplications, SatisfiedAndImpossibleImplications)
{
  // x = 1 => y >= 3 with y in [4, 10]: satisfied and dropped; with y in
  // [0, 2]: impossible, so x = 0.
  {
    ImplCase c({0, 4, 0}, {1, 10, 10});
    c.add(0, 1, 0, 3, 1);
    c.add(0, 2, 0, 11, 0);  // z <= 11 holds at z's bound as well
    c.add(0, 2, 0, 5, 0);   // z <= 5 does not
    EXPECT_EQ(ZLMI_presolve_dropsatisfiedimpls(&c.rels, c.s, c.lb.data(), c.ub.data(), 0, 0, 1), 1);
    EXPECT_EQ(ZLMI_presolve_dropsatisfiedimpls(&c.rels, c.s, c.lb.data(), c.ub.data(), 0, 0, 0), 1);
    EXPECT_EQ(c.num(0, 0, 1), 0);
    ASSERT_EQ(c.num(0, 0, 0), 1);
    EXPECT_EQ(ZLMI_var_getimpl(c.rels, 0, 0, 0, 0, model).bound, 5);
    EXPECT_EQ(c.rels.vars[1].implin, 0);
    EXPECT_EQ(c.rels.vars[2].implin, 1);
  }
  struct fixcase {
    const char *what;
    int32_t literal, direction;
    double v;
    double wantlb, wantub;  // x's bounds afterwards
  };
  const std::vector<fixcase> cases = {
      {"x = 1 => y >= 3, y <= 2", 0, 1, 3, 0, 0},
      {"x = 1 => y <= -1, y >= 0", 0, 0, -1, 0, 0},
      {"x = 0 => y >= 3", 1, 1, 3, 1, 1},
      {"x = 0 => y <= 2: possible", 1, 0, 2, 0, 1},
  };
  for (const fixcase &f : cases) {
    SCOPED_TRACE(f.what);
    for (const bool remove : {false, true}) {
      ImplCase d = ImplCase({0, 0, 0}, {1, 2, 10});
      d.add(0, 1, f.literal, f.v, f.direction);
      ZLMI_presolve_impossibleliteral(&d.rels, d.s, d.lb.data(), d.ub.data(), 0, f.literal,
                                      f.direction, remove);
      EXPECT_EQ(d.lb[0], f.wantlb);
      EXPECT_EQ(d.ub[0], f.wantub);
      const bool fixedit = f.wantlb == f.wantub;
      EXPECT_EQ(d.num(0, f.literal, f.direction), remove && fixedit ? 0 : 1);
    }
  }
}

TEST(MioPresolveImplications, FixedIndicatorAppliesTheLiveLiteral)
{
  // x = 1 => y >= 3 with y in [0, 2] fixes x at 0; then x = 0 => z <= 4 and
  // x = 0 => y >= 1 are applied and the implications of x = 1 discarded.
  for (const bool remove : {true, false}) {
    SCOPED_TRACE(remove ? "with removals" : "without removals");
    ImplCase c({0, 0, 0}, {1, 2, 10});
    c.add(0, 1, 0, 3, 1);
    c.add(0, 2, 0, 7, 0);
    c.add(0, 2, 1, 4, 0);
    c.add(0, 1, 1, 1, 1);
    int64_t removedcount = 0, fixedcount = 0;
    bool infeasible = false;
    ZLMI_presolve_fixedindicator(&c.rels, c.s, c.lb.data(), c.ub.data(), 0, remove, &removedcount,
                                 &fixedcount, &infeasible);
    EXPECT_FALSE(infeasible);
    EXPECT_EQ(c.ub[0], 0);
    EXPECT_EQ(c.ub[2], 4);
    EXPECT_EQ(c.lb[1], 1);
    EXPECT_EQ(fixedcount, remove ? 1 : 0);
    EXPECT_EQ(removedcount, remove ? 3 : 0);  // the impossible one went first
    EXPECT_EQ(ZLMI_var_getnumimplstotal(c.rels, 0), remove ? 0 : 4);
    EXPECT_EQ(c.rels.vars[0].uplocks + c.rels.vars[0].downlocks, remove ? 0 : 4);
  }
  // A fixed x whose live implications contradict the bounds.
  ImplCase c({1, 0, 0}, {1, 2, 10});
  c.add(0, 1, 0, 5, 1);
  bool infeasible = false;
  ZLMI_presolve_fixedindicator(&c.rels, c.s, c.lb.data(), c.ub.data(), 0, true, nullptr, nullptr,
                               &infeasible);
  EXPECT_TRUE(infeasible);
  // An unfixed x without an impossible literal is left as it is.
  ImplCase u({0, 0, 0}, {1, 10, 10});
  u.add(0, 1, 0, 3, 1);
  int64_t removedcount = 0, fixedcount = 0;
  infeasible = false;
  ZLMI_presolve_fixedindicator(&u.rels, u.s, u.lb.data(), u.ub.data(), 0, true, &removedcount,
                               &fixedcount, &infeasible);
  EXPECT_EQ(removedcount + fixedcount, 0);
  EXPECT_EQ(u.lb[1], 0);
  EXPECT_EQ(u.num(0, 0, 1), 1);
}

TEST(MioPresolveImplications, BigMRowsHoldExactlyTheImplication)
{
  struct bigmcase {
    const char *what;
    int32_t literal, direction;
    double v, ylo, yup;
    bool row;   // a row is made
    bool kept;  // the implication stays
  };
  const std::vector<bigmcase> cases = {
      {"x = 1 => y <= 2", 0, 0, 2, 0, 10, true, false},
      {"x = 1 => y >= 3", 0, 1, 3, 0, 10, true, false},
      {"x = 0 => y <= 2", 1, 0, 2, -5, 10, true, false},
      {"x = 0 => y >= 3", 1, 1, 3, -5, 10, true, false},
      {"big-M above the limit", 0, 0, 2, 0, 1e7, false, true},
      {"unbounded y", 0, 0, 2, 0, inf, false, true},
      {"big-M below the tolerance", 0, 0, 10 - 1e-9, 0, 10, false, false},
  };
  for (const bigmcase &b : cases) {
    SCOPED_TRACE(b.what);
    ImplCase c({0, b.ylo, 0}, {1, b.yup, 1});
    c.add(0, 1, b.literal, b.v, b.direction);
    std::vector<ZLMI_presolve_bigmrow> rows;
    bool space = false;
    const int64_t removed =
        ZLMI_presolve_linearizeimpls(&c.rels, c.s, c.lb.data(), c.ub.data(), 0, b.literal,
                                     b.direction, ZLMI_PRESOLVE_DEFAULT_BIGM, 7, &rows, &space);
    EXPECT_FALSE(space);
    EXPECT_EQ(removed, b.kept ? 0 : 1);
    EXPECT_EQ(c.num(0, b.literal, b.direction), b.kept ? 1 : 0);
    ASSERT_EQ(rows.size(), b.row ? 1u : 0u);
    if (!b.row) continue;
    const ZLMI_presolve_bigmrow &r = rows[0];
    EXPECT_EQ(r.name, "impl_bigm_c7");
    EXPECT_EQ(r.vars[0], 1);
    EXPECT_EQ(r.vars[1], 0);
    // At each value of x, the y in its box that the row allows are those of
    // the implication where x's literal holds, all others elsewhere.
    for (const double x : {0.0, 1.0}) {
      const bool active = (b.literal == 0) == (x == 1.0);
      for (double y = b.ylo; y <= b.yup; y += 0.5) {
        const double act = r.coefs[0] * y + r.coefs[1] * x;
        const bool inrow = act >= r.lo - 1e-12 && act <= r.up + 1e-12;
        const bool implied = b.direction == 1 ? y >= b.v - 1e-12 : y <= b.v + 1e-12;
        EXPECT_EQ(inrow, !active || implied) << "x " << x << " y " << y;
      }
    }
  }
  // The example row: x = 1 => y <= 2 over y in [0, 10] is y + 8x <= 10.
  ImplCase c({0, 0, 0}, {1, 10, 1});
  c.add(0, 1, 0, 2, 0);
  std::vector<ZLMI_presolve_bigmrow> rows;
  bool space = false;
  ZLMI_presolve_linearizeimpls(&c.rels, c.s, c.lb.data(), c.ub.data(), 0, 0, 0,
                               ZLMI_PRESOLVE_DEFAULT_BIGM, 0, &rows, &space);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].coefs[1], 8);
  EXPECT_EQ(rows[0].up, 10);
  EXPECT_EQ(rows[0].lo, -inf);
}

// Whether every point of the rows (s binary, z integer in its box, y on a
// grid of its box) meets the derived implications of s.
void expectimplicationshold(const Dense &d, const ZLMI_relations &rels, int32_t sv)
{
  const ZLMI_prob p = toprob(d);
  int64_t points = 0;
  for (double s = 0; s <= 1; ++s)
    for (double z = d.lb[2]; z <= d.ub[2]; ++z)
      for (double y = d.lb[1]; y <= d.ub[1] + 1e-12; y += 0.125) {
        const std::vector<double> x = {s, y, z};
        if (ZLMI_prob_maxviol(p, x.data()) > 1e-12) continue;
        ++points;
        const int32_t l = s == 1 ? 0 : 1;
        for (int32_t r = 0; r < 2; ++r)
          for (int32_t i = 0; i < ZLMI_var_getnumimpls(rels, sv, l, r, derived); ++i) {
            const ZLMI_implentry &e = ZLMI_var_getimpl(rels, sv, i, l, r, derived);
            const double v = x[static_cast<size_t>(e.var)];
            if (r == 1)
              EXPECT_GE(v, e.bound - 1e-9) << "s " << s << " y " << y << " z " << z;
            else
              EXPECT_LE(v, e.bound + 1e-9) << "s " << s << " y " << y << " z " << z;
          }
      }
  EXPECT_GT(points, 0);
}

TEST(MioPresolveImplications, RowsGiveTheBinaryImplications)
{
  struct rowcase {
    const char *what;
    std::vector<double> a;  // s, y, z
    double lo, up;
    int32_t s0, s1;  // implications of s = 0 and of s = 1 found
  };
  // s binary, y continuous in [0, 8], z integer in [0, 3].
  const std::vector<rowcase> cases = {
      {"y <= 8 s: s = 0 => y <= 0", {-8, 1, 0}, -inf, 0, 1, 0},
      {"2y + 4s >= 4: s = 0 => y >= 2", {4, 2, 0}, 4, inf, 1, 0},
      {"y + z - 3s <= 2: y <= 2 at s = 0, 5 at s = 1", {-3, 1, 1}, -inf, 2, 2, 1},
      {"ranged -2 <= y - 4s + z <= 1", {-4, 1, 1}, -2, 1, 2, 1},
      {"a row that bounds nothing", {1, 1, 1}, -inf, 20, 0, 0},
  };
  for (const rowcase &c : cases) {
    SCOPED_TRACE(c.what);
    Dense d;
    d.addvar(0, 0, 1, true);
    d.addvar(0, 0, 8, false);
    d.addvar(0, 0, 3, true);
    d.addrow(c.a, c.lo, c.up);
    const ZLMI_prob p = toprob(d);
    ZLMI_relations rels;
    ZLMI_relations_reset(&rels, p.numvar);
    ASSERT_EQ(ZLMI_presolve_detectvbs(&rels, p, ZLMI_settings{}, p.lb.data(), p.ub.data()), 0);
    int32_t s0 = 0, s1 = 0;
    for (int32_t r = 0; r < 2; ++r) {
      s0 += ZLMI_var_getnumimpls(rels, 0, 1, r, derived);
      s1 += ZLMI_var_getnumimpls(rels, 0, 0, r, derived);
    }
    EXPECT_EQ(s0, c.s0);
    EXPECT_EQ(s1, c.s1);
    EXPECT_EQ(ZLMI_var_getnumimplstotal(rels, 0), 0);  // nothing in the model table
    expectimplicationshold(d, rels, 0);
  }
  // Rows of integers only, and a fixed binary, give nothing.
  Dense d;
  d.addvar(0, 0, 1, true);
  d.addvar(0, 0, 8, true);
  d.addvar(0, 1, 1, true);
  d.addvar(0, 0, 8, false);
  d.addrow({-8, 1}, -inf, 0);
  d.addrow({0, 0, -8, 1}, -inf, 0);
  const ZLMI_prob p = toprob(d);
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, p.numvar);
  ASSERT_EQ(ZLMI_presolve_detectvbs(&rels, p, ZLMI_settings{}, p.lb.data(), p.ub.data()), 0);
  EXPECT_EQ(rels.numderived, 0);
}

// The search's implication table takes the implications of rows even where
// no probing budget is left: y <= 8 s gives s = 0 => y <= 0.
TEST(MioPresolveImplications, TheSearchTableHoldsTheRowImplications)
{
  Dense d;
  d.addvar(0, 0, 1, true);
  d.addvar(-1, 0, 8, false);
  d.addrow({-8, 1}, -inf, 0);
  const ZLMI_prob p = toprob(d);
  std::vector<double> lb = p.lb, ub = p.ub;
  ZLMI_relations rels;
  ZLMI_cliquetable cliques;
  std::vector<ZLMI_boundchange> fixings;
  ASSERT_TRUE(ZLMI_relations_build(p, ZLMI_settings{}, lb.data(), ub.data(), 0, &rels, &cliques,
                                   &fixings, nullptr));
  ASSERT_EQ(ZLMI_var_getnumimpls(rels, 0, 1, 0, derived), 1);
  EXPECT_EQ(ZLMI_var_getimpl(rels, 0, 0, 1, 0, derived).var, 1);
  EXPECT_EQ(ZLMI_var_getimpl(rels, 0, 0, 1, 0, derived).bound, 0);
  EXPECT_EQ(ZLMI_var_getnumimpls(rels, 0, 0, 0, derived), 0);  // s = 1 leaves y its bound
}

TEST(MioPresolveImplications, StaleImplicationsAndRelationsLeave)
{
  // y <= 8 s and y >= 2 z - 6 over s binary, z integer, y continuous: the
  // relations of y name s and z; once z has left the problem its relations
  // and the implications that name it go.
  Dense d;
  d.addvar(0, 0, 1, true);
  d.addvar(0, 0, 8, false);
  d.addvar(0, 0, 5, true);
  d.addrow({-8, 1, 0}, -inf, 0);
  d.addrow({0, 1, -2}, -6, inf);
  const ZLMI_prob p = toprob(d);
  ZLMI_relations rels;
  ZLMI_relations_reset(&rels, p.numvar);
  ASSERT_EQ(ZLMI_presolve_updatevbs(&rels, p, 1, nullptr), 0);
  ASSERT_EQ(rels.vars[1].vubs.size(), 1u);
  ASSERT_EQ(rels.vars[1].vlbs.size(), 1u);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 2, 0, 3, 0, derived), 0);
  ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 1, 1, 0, 0, derived), 0);
  // Level 1 rebuilds; level 0 leaves everything.
  ASSERT_EQ(ZLMI_presolve_updatevbs(&rels, p, 1, nullptr), 0);
  EXPECT_EQ(rels.vars[1].vubs.size() + rels.vars[1].vlbs.size(), 2u);
  const std::vector<int8_t> status = {ZLMI_VARSTA_ACTIVE, ZLMI_VARSTA_ACTIVE,
                                      ZLMI_VARSTA_AGGREGATED};
  ASSERT_EQ(ZLMI_presolve_updatevbs(&rels, p, 0, status.data()), 0);
  EXPECT_EQ(rels.vars[1].vubs.size() + rels.vars[1].vlbs.size(), 2u);
  // Level 2 drops the relation on z and keeps the one on s.
  ASSERT_EQ(ZLMI_presolve_updatevbs(&rels, p, 2, status.data()), 0);
  ASSERT_EQ(rels.vars[1].vubs.size() + rels.vars[1].vlbs.size(), 1u);
  EXPECT_EQ(rels.vars[1].vubs[0].var, 0);
  EXPECT_EQ(ZLMI_presolve_dropstalevbs(&rels, 1, status.data()), 0);
  EXPECT_EQ(ZLMI_presolve_dropstaleimpls(&rels, status.data()), 1);
  EXPECT_EQ(ZLMI_var_getnumimpls(rels, 0, 0, 0, derived), 0);
  EXPECT_EQ(ZLMI_var_getnumimpls(rels, 0, 1, 0, derived), 1);
  EXPECT_EQ(rels.numderived, 1);
}

}  // namespace

// The points of an enumeration that also meet the model implications, and
// the best objective among them.
struct Kept {
  std::vector<std::vector<double>> points;
  double best = inf;
};

Kept withimplications(const ZLMI_prob &p, const Enumerated &e, const ZLMI_relations &rels)
{
  Kept k;
  for (const std::vector<double> &x : e.solutions) {
    bool ok = true;
    for (int32_t j : rels.implvars) ok = ok && ZLMI_var_checkimpls(rels, j, x.data(), 1e-9, 1e-9);
    if (!ok) continue;
    k.points.push_back(x);
    k.best = std::min(k.best, ZLMI_prob_linobj(p, x.data()));
  }
  return k;
}

// Small integer problems whose model implications the presolve rounds
// reduce: the reduction of each case's kind takes place, and the reduced
// problem with the implications left to it has the optimum of the
// original with all of them (both enumerated); every point of the reduced
// problem expands into a point of the original that meets the original
// implications.
TEST(MioPresolveImplications, PresolveRoundsReduceTheModelImplications)
{
  struct Impl {
    int32_t x, y, literal;
    double v;
    int32_t direction;
  };
  struct Case {
    const char *what;
    std::vector<double> c, lb, ub;
    std::vector<std::vector<double>> rows;
    std::vector<double> rlo, rup;
    std::vector<Impl> impls;
    int32_t kind;  // the kind that must count; 0 for an infeasible case
    int32_t newrows;
  };
  const std::vector<Case> cases = {
      // x = 1 => y <= 2 with y in [0, 5] becomes the row y + 3 x <= 5.
      {"big-M row",
       {-3, 0, 1},
       {0, 0, 0},
       {1, 5, 3},
       {{0, 1, 1}},
       {3},
       {inf},
       {{0, 1, 0, 2, 0}},
       ZLMI_PRESOLVETYPE_MANDATORY_IMPL_LINEARIZE,
       1},
      // The same for x = 0 => y >= 2, and x = 1 => z <= 1: y + 2 x >= 2 and
      // z + 2 x <= 3.
      {"big-M rows of both literals",
       {1, 1, -1},
       {0, 0, 0},
       {1, 4, 3},
       {{1, 1, 1}},
       {-inf},
       {6},
       {{0, 1, 1, 2, 1}, {0, 2, 0, 1, 0}},
       ZLMI_PRESOLVETYPE_MANDATORY_IMPL_LINEARIZE,
       2},
      // x = 1 => y >= 3 with y in [0, 2] fixes x at 0, whose x = 0 => z >= 1
      // then becomes z's bound.
      {"impossible literal",
       {-5, 1, 1},
       {0, 0, 0},
       {1, 2, 3},
       {{1, 1, 1}},
       {-inf},
       {4},
       {{0, 1, 0, 3, 1}, {0, 2, 1, 1, 1}},
       ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REMOVE_VIA_IMPL_VAR,
       0},
      // x = 1 => y >= 3 with y in [4, 6] holds anyway.
      {"satisfied",
       {-1, 1, 0},
       {0, 4, 0},
       {1, 6, 2},
       {{1, 1, 1}},
       {-inf},
       {7},
       {{0, 1, 0, 3, 1}},
       ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REDUNDANCY_DETECTION,
       0},
      // The row x >= 1 fixes x, and its x = 1 => y <= 2 becomes y's bound
      // (y's cost wants it at 5).
      {"fixed indicator",
       {0, -1, 1},
       {0, 0, 0},
       {1, 5, 3},
       {{1, 0, 0}, {0, 1, 1}},
       {1, 1},
       {inf, inf},
       {{0, 1, 0, 2, 0}},
       ZLMI_PRESOLVETYPE_MANDATORY_IMPL_REMOVE_VIA_IND_VAR,
       0},
      // x fixed at 1 with x = 1 => y >= 3 and x = 1 => y <= 1: infeasible.
      {"contradicting implications",
       {0, 1, 1},
       {1, 0, 0},
       {1, 5, 3},
       {{0, 1, 1}},
       {1},
       {inf},
       {{0, 1, 0, 3, 1}, {0, 1, 0, 1, 0}},
       0,
       0},
  };
  for (const Case &k : cases)
    for (bool queue : {true, false}) {
      SCOPED_TRACE(std::string(k.what) + (queue ? ", rows queued" : ", rows swept"));
      Dense d;
      for (size_t j = 0; j < k.c.size(); ++j) d.addvar(k.c[j], k.lb[j], k.ub[j], true);
      for (size_t i = 0; i < k.rows.size(); ++i) d.addrow(k.rows[i], k.rlo[i], k.rup[i]);
      const ZLMI_prob p = toprob(d);
      ZLMI_relations before, rels;
      ZLMI_relations_reset(&before, p.numvar);
      for (const Impl &e : k.impls)
        ASSERT_EQ(ZLMI_var_addimpl(&before, e.x, e.y, e.literal, e.v, e.direction, model), 0);
      ASSERT_EQ(ZLMI_relations_clone(before, true, true, &rels), 0);
      const Kept orig = withimplications(p, enumerate(p), before);
      ZLMI_presolve pre;
      ZLMI_presolve_create(ZLMI_settings{}, &pre);
      pre.queuerows = queue;
      ZLMI_presolve_result res;
      ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre, &rels);
      if (k.kind == 0) {
        EXPECT_TRUE(res.infeasible);
        EXPECT_TRUE(orig.points.empty());
        continue;
      }
      ASSERT_FALSE(res.infeasible);
      EXPECT_GT(res.stats[k.kind], 0);
      EXPECT_LT(rels.nummodel, before.nummodel);
      int32_t bigm = 0;
      for (int32_t o : res.roworigin) bigm += o >= p.numcon;
      EXPECT_EQ(bigm, k.newrows);
      const Kept red = withimplications(res.reduced, enumerate(res.reduced), rels);
      ASSERT_FALSE(orig.points.empty());
      ASSERT_FALSE(red.points.empty());
      EXPECT_NEAR(red.best, orig.best, 1e-9);
      for (const std::vector<double> &y : red.points) {
        std::vector<double> x(y);
        ZLMI_presolve_expand(res.stack, x.data());
        EXPECT_LE(ZLMI_prob_maxviol(p, x.data()), 1e-9);
        for (int32_t j : before.implvars)
          EXPECT_TRUE(ZLMI_var_checkimpls(before, j, x.data(), 1e-9, 1e-9));
        EXPECT_NEAR(ZLMI_prob_linobj(p, x.data()), ZLMI_prob_linobj(res.reduced, y.data()), 1e-9);
      }
    }
}
