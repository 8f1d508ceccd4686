// Aggregation of variables into the rows and the objective, the records of
// aggregations, merges and definitions, and the hand-over of a binary's
// model implications when it is replaced by another binary.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/miorel.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presolve.h"
#include "cmio/include/varexpr.h"
#include "cmio/mioload.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;

const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);

std::vector<double> denserow(const ZLMI_prob &p, int32_t i)
{
  std::vector<double> a(static_cast<size_t>(p.numvar), 0.0);
  for (int64_t k = 0; k < ZLMI_con_getnumnz(p, i); ++k)
    a[static_cast<size_t>(ZLMI_con_getvarpos(p, i, k))] += ZLMI_con_getcoef(p, i, k);
  return a;
}

// The column copy lists exactly the rows' nonzeros.
void expectcolumnsagree(const ZLMI_prob &p)
{
  int64_t total = 0;
  for (int32_t j = 0; j < p.numvar; ++j)
    for (int64_t k = 0; k < ZLMI_var_getnumnz(p, j); ++k, ++total) {
      const int32_t i = ZLMI_var_getcon(p, j, k);
      EXPECT_EQ(denserow(p, i)[j], ZLMI_var_getcoef(p, j, k)) << "row " << i << " var " << j;
    }
  EXPECT_EQ(total, ZLMI_prob_getnumnz(p));
}

}  // namespace

TEST(VarExpr, AggregationRewritesRowsAndObjectiveInEveryMode)
{
  // x = 2y + 1 with x's coefficient 3 in 0 <= 3x + z <= 10 and 1 in
  // x - y <= 4; objective 4x + y.
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ZLMI_prob p = makeprob({{3, 0, 1}, {1, -1, 0}}, {0, -inf}, {10, 4}, {-inf, -5, 0}, {inf, 5, 3},
                           {0, 0, 0});
    p.c = {4, 1, 0};
    ZLMI_varrecords recs;
    ZLMI_varrecords_reset(&recs, p.numvar);
    std::vector<char> modified(p.numcon, 0);
    const double c[] = {2.0};
    const int32_t y[] = {1};
    ASSERT_EQ(
        ZLMI_var_aggregate(&p, settings, &recs, nullptr, 0, c, y, 1, 1.0, mode, modified.data()),
        0);
    EXPECT_EQ(denserow(p, 0), (std::vector<double>{0, 6, 1}));
    EXPECT_EQ(ZLMI_con_getlb(p, 0), -3.0);
    EXPECT_EQ(ZLMI_con_getub(p, 0), 7.0);
    // x - y <= 4 becomes y <= 3; the infinite side stays.
    EXPECT_EQ(denserow(p, 1), (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(ZLMI_con_getlb(p, 1), -inf);
    EXPECT_EQ(ZLMI_con_getub(p, 1), 3.0);
    EXPECT_EQ(ZLMI_var_getnumnz(p, 0), 0);
    expectcolumnsagree(p);
    EXPECT_EQ(p.c, (std::vector<double>{0, 9, 0}));
    EXPECT_EQ(p.cfix, 4.0);
    EXPECT_EQ(modified, (std::vector<char>{1, 1}));
    // The record gives x back.
    EXPECT_EQ(recs.status[0], ZLMI_VARSTA_AGGREGATED);
    ASSERT_TRUE(ZLMI_var_isaggregated(recs, 0));
    EXPECT_FALSE(ZLMI_var_isaggregated(recs, 1));
    EXPECT_EQ(ZLMI_var_getaggrcount(recs, 0), 1);
    EXPECT_EQ(ZLMI_var_getaggrvars(recs, 0)[0], 1);
    EXPECT_EQ(ZLMI_var_getaggrcoefs(recs, 0)[0], 2.0);
    EXPECT_EQ(ZLMI_var_getaggrconst(recs, 0), 1.0);
  }
}

TEST(VarExpr, AggregationKeepsEveryPointsActivitiesAndObjective)
{
  // Seeded problems: x (position 0) = sum c_i y_i + d over two or three
  // other variables; at any point with x set by the expression, each row's
  // activity less the shift of its bounds, and the objective with its
  // constant, are the same before and after.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coef(-3, 3);
  for (int trial = 0; trial < 30; ++trial) {
    const int32_t n = 5, m = 4;
    std::vector<std::vector<double>> rows(m, std::vector<double>(n));
    for (auto &r : rows)
      for (double &a : r) a = coef(rng);
    rows[0][0] = rows[0][0] == 0 ? 2 : rows[0][0];
    ZLMI_prob p =
        makeprob(rows, {-5, -inf, -2, -inf}, {5, 6, inf, inf}, std::vector<double>(n, -10),
                 std::vector<double>(n, 10), std::vector<char>(n, 0));
    for (double &cj : p.c) cj = coef(rng);
    const ZLMI_prob before = p;
    const int32_t count = 2 + trial % 2;
    std::vector<int32_t> y;
    std::vector<double> c;
    for (int32_t i = 0; i < count; ++i) {
      y.push_back(1 + (trial + 2 * i) % (n - 1));
      c.push_back(coef(rng) + 0.5);
    }
    if (count == 3 && y[2] == y[0]) y[2] = y[0] % (n - 1) + 1;
    const double d = 0.25 * coef(rng);
    ZLMI_varrecords recs;
    ZLMI_varrecords_reset(&recs, n);
    ASSERT_EQ(ZLMI_var_aggregate(&p, settings, &recs, nullptr, 0, c.data(), y.data(), count, d,
                                 trial % 3, nullptr),
              0);
    expectcolumnsagree(p);
    EXPECT_EQ(ZLMI_var_getnumnz(p, 0), 0);
    for (int point = 0; point < 5; ++point) {
      std::vector<double> x(n);
      for (double &v : x) v = coef(rng);
      x[0] = ZLMI_varexpr_eval(*recs.aggr[0], x.data());
      std::vector<double> a0(m), a1(m);
      ZLMI_prob_activities(before, x.data(), a0.data());
      ZLMI_prob_activities(p, x.data(), a1.data());
      for (int32_t i = 0; i < m; ++i) {
        const double shift = rows[i][0] * d;
        EXPECT_NEAR(a1[i] + shift, a0[i], 1e-9) << trial;
        if (std::isfinite(before.rlo[i])) EXPECT_NEAR(p.rlo[i] + shift, before.rlo[i], 1e-12);
        if (std::isfinite(before.rup[i])) EXPECT_NEAR(p.rup[i] + shift, before.rup[i], 1e-12);
      }
      EXPECT_NEAR(ZLMI_prob_linobj(p, x.data()), ZLMI_prob_linobj(before, x.data()), 1e-9);
    }
  }
}

TEST(VarExpr, ObjectiveCoefficientWithinTheZeroToleranceIsStoredAsZero)
{
  // x = y: y's new coefficient 1 + (-1 + 1e-12) is 1e-12, stored as 0; its
  // sign changed from positive, so y's rows are marked, and x's because its
  // coefficient was not 0.
  ZLMI_prob p = makeprob({{0, 1, 1}, {1, 0, 1}, {0, 0, 1}}, {-inf, -inf, -inf}, {1, 1, 1},
                         {0, 0, 0}, {1, 1, 1}, {0, 0, 0});
  p.c = {1.0, -1.0 + 1e-12, 0.0};
  std::vector<char> modified(3, 0);
  const double c[] = {1.0};
  const int32_t y[] = {1};
  ZLMI_var_substobj(&p, settings, 0, c, y, 1, 0.0, modified.data());
  EXPECT_EQ(p.c[1], 0.0);
  EXPECT_EQ(p.c[0], 0.0);
  EXPECT_EQ(modified, (std::vector<char>{1, 1, 0}));
  // A coefficient that keeps its sign marks only x's rows.
  p.c = {2.0, 1.0, 0.0};
  modified.assign(3, 0);
  ZLMI_var_substobj(&p, settings, 0, c, y, 1, 0.5, modified.data());
  EXPECT_EQ(p.c[1], 3.0);
  EXPECT_EQ(p.cfix, 1.0);
  EXPECT_EQ(modified, (std::vector<char>{0, 1, 0}));
}

TEST(VarExpr, ModelImplicationsPassToTheOneReplacingBinary)
{
  // Binary x (0) with the model implications x = 1 -> z <= 0 and x = 0 ->
  // z >= 1 (z = 2), replaced by y (1).
  struct Case {
    double c, d;
    int32_t count;
    bool handed, flipped;
  };
  const Case cases[] = {
      {-1.0, 1.0, 1, true, true},   // x = 1 - y
      {1.0, 0.0, 1, true, false},   // x = y
      {0.5, 0.0, 2, false, false},  // x = 0.5 y + 0.5 w: x keeps them
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.c);
    ZLMI_prob p = makeprob({{1, 1, 0, 1}}, {-inf}, {2}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1});
    ZLMI_relations rels;
    ZLMI_relations_reset(&rels, p.numvar);
    ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 2, 0, 0.0, 0, 1), 0);
    ASSERT_EQ(ZLMI_var_addimpl(&rels, 0, 2, 1, 1.0, 1, 1), 0);
    ZLMI_varrecords recs;
    ZLMI_varrecords_reset(&recs, p.numvar);
    const double c[] = {cs.c, 0.5};
    const int32_t y[] = {1, 3};
    ASSERT_EQ(ZLMI_var_aggregate(&p, settings, &recs, &rels, 0, c, y, cs.count, cs.d, 2, nullptr),
              0);
    const int32_t onx =
        ZLMI_var_getnumimpls(rels, 0, 0, 0, 1) + ZLMI_var_getnumimpls(rels, 0, 1, 1, 1);
    EXPECT_EQ(onx, cs.handed ? 0 : 2);
    if (!cs.handed) {
      EXPECT_EQ(rels.nummodel, 2);
      continue;
    }
    const int32_t l1 = cs.flipped ? 1 : 0, l0 = 1 - l1;
    ASSERT_EQ(ZLMI_var_getnumimpls(rels, 1, l1, 0, 1), 1);
    EXPECT_EQ(ZLMI_var_getimpl(rels, 1, 0, l1, 0, 1).var, 2);
    EXPECT_EQ(ZLMI_var_getimpl(rels, 1, 0, l1, 0, 1).bound, 0.0);
    ASSERT_EQ(ZLMI_var_getnumimpls(rels, 1, l0, 1, 1), 1);
    EXPECT_EQ(ZLMI_var_getimpl(rels, 1, 0, l0, 1, 1).bound, 1.0);
    EXPECT_EQ(rels.nummodel, 2);
    EXPECT_EQ(rels.vars[2].implin, 2);
    EXPECT_EQ(rels.vars[0].uplocks + rels.vars[0].downlocks, 0);
  }
}

TEST(VarExpr, RecordsOfRowsMergesAndDefinitions)
{
  // The equality 2x + 4y - z = 6 solved for x: x = -2y + 0.5z + 3; for z:
  // z = 2x + 4y - 6. Rows and objective stay.
  ZLMI_prob p = makeprob({{2, 4, -1}}, {6}, {6}, {0, 0, 0}, {9, 9, 9}, {0, 0, 0});
  ZLMI_varrecords recs;
  ZLMI_varrecords_reset(&recs, 4);
  ASSERT_EQ(ZLMI_var_aggregatefromrow(&recs, p, 0, 0), 0);
  ASSERT_EQ(ZLMI_var_aggregatefromrow(&recs, p, 0, 2), 0);
  const double at[] = {0, 1, 4, 0};
  EXPECT_DOUBLE_EQ(ZLMI_varexpr_eval(*recs.aggr[0], at), -2 + 2 + 3);
  EXPECT_EQ(ZLMI_var_getaggrcount(recs, 2), 2);
  EXPECT_DOUBLE_EQ(ZLMI_var_getaggrconst(recs, 2), -6.0);
  const double at2[] = {1, 2, 0, 0};
  EXPECT_DOUBLE_EQ(ZLMI_varexpr_eval(*recs.aggr[2], at2), 2 + 8 - 6);
  EXPECT_EQ(ZLMI_con_getnumnz(p, 0), 3);
  EXPECT_EQ(recs.status[0], ZLMI_VARSTA_AGGREGATED);

  // z (3) = w (1) + 2 t (2): both hold the record and are merged.
  ASSERT_EQ(ZLMI_var_merge(&recs, 3, 1, 2, 2.0), 0);
  for (int32_t v : {1, 2}) {
    int32_t z = -1, w = -1, t = -1;
    double g = 0;
    ASSERT_TRUE(ZLMI_var_getmerge(recs, v, &z, &w, &t, &g));
    EXPECT_EQ(z, 3);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(g, 2.0);
    EXPECT_EQ(recs.status[v], ZLMI_VARSTA_MERGED);
  }
  int32_t z, w, t;
  double g;
  EXPECT_FALSE(ZLMI_var_getmerge(recs, 3, &z, &w, &t, &g));

  // A definition leaves the status; a fixed value is an expression of no
  // entries.
  ASSERT_EQ(ZLMI_var_setdefexpr(&recs, 3, nullptr, nullptr, 0, 7.5), 0);
  EXPECT_EQ(recs.status[3], ZLMI_VARSTA_ACTIVE);
  EXPECT_TRUE(recs.def[3]->coefs.empty());
  EXPECT_EQ(ZLMI_varexpr_eval(*recs.def[3], at), 7.5);
}
