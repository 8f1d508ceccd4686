// Relations and aggregations read from rows in floating point stay sound:
// a derived implication is moved out by the rounding of the rows it came
// from, one that rounding swamps is dropped, and only a bound that crosses
// its variable's domain by more than that makes its literal impossible; an
// aggregation drops what is left of a cancelled column only where the
// column's bounds hold its term.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "cmio/cutcase.h"
#include "cmio/include/cliquetable.h"
#include "cmio/include/miorel.h"
#include "cmio/include/separator.h"
#include "cmio/mioload.h"
#include "cmio/probecase.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;
using probecase::settings;

// One derived implication of x0 on x1, rounded out over a one-row problem.
struct RoundoutCase {
  const char *name;
  std::vector<double> row;
  double rlo, rup;
  std::vector<double> lb, ub;
  std::vector<char> isint;
  int32_t value;  // x0 = value implies the bound
  bool upper;
  double bound;
  // What is left: the bound kept (NaN when dropped), and whether x0 = value
  // is reported impossible.
  double kept;
  bool impossible;
};

TEST(MioRelationsRoundout, BoundsMovedDroppedOrImpossible)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 2e-6 x0 - 1.2e-28 x1 + 2e-6 x2 over x1 in [3, 9]: the row's rounding,
  // about 3e-20, over 1.2e-28 leaves x1 unknown by 2.8e8.
  const std::vector<double> tiny = {1.9999999999999999e-06, -1.1999999999999999e-28,
                                    2.0000000000059999e-06};
  const double tlo = -2.9499487690998238e-06, tup = -2.9499487507678124e-06;
  const std::vector<double> tlb = {0, 3, -2.25}, tub = {1, 9, -1.474974384545487};
  const std::vector<RoundoutCase> cases = {
      // Integral data round nothing: the bound stays as found.
      {"exact", {2, 1}, -inf, 3, {0, 0}, {1, 5}, {1, 1}, 1, true, 1.0, 1.0, false},
      // A decimal row moves a bound out by less than 1e-9 of it: kept as is.
      {"decimal",
       {0.3, 0.7},
       -inf,
       0.9,
       {0, 0},
       {1, 5},
       {1, 0},
       1,
       true,
       0.6 / 0.7,
       0.6 / 0.7,
       false},
      // x0 = 0 gave x1 <= 0 from a side that cancelled to 0: dropped.
      {"swamped", tiny, tlo, tup, tlb, tub, {1, 1, 0}, 0, true, 0.0, nan, false},
      // x0 = 1 forces x1 >= 3.7e21, its rounding below 1e-9 of it: x0 = 1
      // is impossible.
      {"crossing",
       tiny,
       tlo,
       tup,
       tlb,
       tub,
       {1, 1, 0},
       1,
       false,
       3.7495729229526094e21,
       3.7495729229526094e21,
       true},
      // With -1e-12 x1 the rounding, 3.36e-20 over 1e-12, passes 1e-9 of
      // x1 >= 5: the bound moves out by it.
      {"moved",
       {tiny[0], -1e-12, tiny[2]},
       tlo,
       tup,
       {0, 0, -2.25},
       tub,
       {1, 0, 0},
       1,
       false,
       5.0,
       5.0 - 3.3605e-8,
       false},
      // A crossing within the feasibility tolerance proves nothing.
      {"withintolerance", {1, 1}, -inf, 1, {0, 0}, {1, 1}, {1, 0}, 1, true, -1e-10, -1e-10, false},
  };
  for (const RoundoutCase &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_prob p = makeprob({c.row}, {c.rlo}, {c.rup}, c.lb, c.ub, c.isint);
    ZLMI_relations rels;
    ZLMI_relations_reset(&rels, p.numvar);
    const int32_t flag = 1 - c.value, dir = c.upper ? 0 : 1;
    ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 1, flag, c.bound, dir, 0), 0);
    std::vector<std::pair<int32_t, int32_t>> impossible;
    ASSERT_EQ(ZLMI_relations_roundout(&rels, p, settings, c.lb.data(), c.ub.data(), &impossible),
              0);
    if (std::isnan(c.kept)) {
      EXPECT_EQ(ZLMI_var_getnumimpls(rels, 0, flag, dir, 0), 0);
      EXPECT_EQ(rels.numderived, 0);
    } else {
      ASSERT_EQ(ZLMI_var_getnumimpls(rels, 0, flag, dir, 0), 1);
      const double v = ZLMI_var_getimpl(rels, 0, 0, flag, dir, 0).bound;
      if (c.kept == c.bound)
        EXPECT_EQ(v, c.kept);
      else
        EXPECT_NEAR(v, c.kept, 1e-2 * std::fabs(c.bound - c.kept));
    }
    ASSERT_EQ(impossible.size(), c.impossible ? 1u : 0u);
    if (c.impossible) EXPECT_EQ(impossible[0], std::make_pair(0, c.value));
  }
}

// After presolve, 2e-6 x0 - 1.2e-28 x1 + 2e-6 x2 lies in a range of width
// 1.8e-14, and (0, 9, -1.474974384545487) meets it exactly. The derived
// table had x0 = 0 => x1 <= 0 from a side that cancelled to 0 (exactly
// -1.06e-22), so propagating x0 = 0 emptied the bounds and cut the
// optimum off. The relations keep that point, and x0 = 1, which needs
// x1 >= 3.7e21, is fixed away.
TEST(MioRelationsRoundout, CancelledRowKeepsItsFeasiblePoint)
{
  const std::vector<double> lb0 = {0, 3, -2.25}, ub0 = {1, 9, -1.474974384545487};
  ZLMI_prob p =
      makeprob({{1.9999999999999999e-06, -1.1999999999999999e-28, 2.0000000000059999e-06}},
               {-2.9499487690998238e-06}, {-2.9499487507678124e-06}, lb0, ub0, {1, 1, 0});
  const std::vector<double> point = {0, 9, -1.474974384545487};
  ZLMI_relations rels;
  ZLMI_cliquetable t;
  std::vector<ZLMI_boundchange> fixings;
  std::vector<double> lb = lb0, ub = ub0;
  ASSERT_TRUE(
      ZLMI_relations_build(p, settings, lb.data(), ub.data(), 1000000, &rels, &t, &fixings));
  EXPECT_EQ(ub[0], 0.0);
  for (int32_t j = 0; j < p.numvar; ++j) {
    EXPECT_GE(point[j], lb[j]);
    EXPECT_LE(point[j], ub[j]);
  }
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t q = 0; q < ZLMI_var_getnumimpls(rels, 0, 1, r, 0); ++q) {
      const ZLMI_implentry &e = ZLMI_var_getimpl(rels, 0, q, 1, r, 0);
      if (r == 0) EXPECT_LE(point[e.var], e.bound) << e.var;
      if (r == 1) EXPECT_GE(point[e.var], e.bound) << e.var;
    }
  std::vector<double> plb = lb, pub = ub;
  pub[0] = 0.0;
  ASSERT_TRUE(ZLMI_relations_propagate(rels, t, p, settings, {0}, plb.data(), pub.data(), 1000000,
                                       nullptr));
  for (int32_t j = 0; j < p.numvar; ++j) {
    EXPECT_GE(point[j], plb[j]);
    EXPECT_LE(point[j], pub[j]);
  }
}

// 3 x0 + 3 x1 + 3 x2 + 0.1 y - L z <= 5 and -0.3 y + z <= 0, L = 0.1 / 0.3
// as computed and y free: the knapsack aggregation cancels y with the
// multiplier L, leaving 0.1 - 0.3 L = -1.85e-18 (0 as computed) on y, and
// z exactly. (1, 1, 0) with y = 2^60 and z = 0.3 y meets both rows exactly
// (the first at 3.87), so no cover of 3 x0 + 3 x1 + 3 x2 <= 5 holds.
TEST(MioAggregationDrop, CancelledFreeColumnStaysInTheKnapsack)
{
  const double L = 0.1 / 0.3, y = 0x1p60;
  const std::vector<double> lb = {0, 0, 0, -inf, -1e20}, ub = {1, 1, 1, inf, 1e20};
  ZLMI_prob p = makeprob({{3, 3, 3, 0.1, -L}, {0, 0, 0, -0.3, 1}}, {-inf, -inf}, {5, 0}, lb, ub,
                         {1, 1, 1, 0, 0});
  const std::vector<double> feasible = {1, 1, 0, y, 0.3 * y};
  ASSERT_EQ(-0.3 * y + feasible[4], 0.0);
  const double x[5] = {0.9, 0.9, 0.0, 0.0, 0.0};
  std::vector<double> act(2);
  ZLMI_prob_activities(p, x, act.data());
  ZLMI_separator *sep = ZLMI_separator_knapsackcover_create(settings);
  ASSERT_NE(sep, nullptr);
  ZLMI_sepdata d = cutcase::pointdata(p, settings, lb, ub, x, act.data());
  int32_t result = -1;
  ASSERT_EQ(ZLMI_separator_execute(sep, d, true, -1, 1, &result), 0);
  EXPECT_NE(result, ZLMI_SEPARATORRES_CUT_OFF);
  for (int32_t c = 0; c < sep->candidates.size(); ++c) {
    const ZLMI_cut *cut = sep->candidates.cuts[c];
    double lhs = 0.0;
    for (size_t k = 0; k < cut->ind.size(); ++k) lhs += cut->val[k] * feasible[cut->ind[k]];
    EXPECT_LE(lhs, cut->up + 1e-6) << c;
  }
  ZLMI_separator_free(&sep);
}

}  // namespace
