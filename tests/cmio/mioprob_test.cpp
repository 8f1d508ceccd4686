// Bound reductions of the mixed-integer problem model: preparation,
// propagation over row activities and probing, each checked against the
// integer points that the original bounds hold (no reduction may lose one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/mioutil.h"
#include "cmio/mioload.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::makeprob;

// Every integer point of the box [lb, ub] (finite, small) that meets the rows.
std::vector<std::vector<double>> points(const ZLMI_prob &p, const std::vector<double> &lb,
                                        const std::vector<double> &ub)
{
  std::vector<std::vector<double>> out;
  std::vector<double> x(lb);
  for (;;) {
    if (ZLMI_prob_maxviol(p, x.data()) <= 1e-9) out.push_back(x);
    int32_t j = 0;
    while (j < p.numvar && x[j] >= ub[j]) x[j] = lb[j], ++j;
    if (j == p.numvar) return out;
    x[j] += 1;
  }
}

const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);

TEST(MioProb, RowActivitiesCountInfiniteTermsAndGiveResiduals)
{
  // Row 0: 2x - 3y + z with x in [1, 4], y in [-1, 2], z in [0, +inf);
  // row 1 has an explicit zero on the unbounded z, which counts for nothing.
  ZLMI_prob p = makeprob({{2.0, -3.0, 1.0}, {1.0, 1.0, 0.0}}, {-inf, -inf}, {10.0, 10.0},
                         {1.0, -1.0, 0.0}, {4.0, 2.0, inf}, {1, 1, 0});
  p.rowind.push_back(2);
  p.rowval.push_back(0.0);
  p.rowbeg.back() += 1;
  ZLMI_conact mn, mx;
  ZLMI_con_computeminact(p, 0, p.lb.data(), p.ub.data(), &mn);
  ZLMI_con_computemaxact(p, 0, p.lb.data(), p.ub.data(), &mx);
  EXPECT_EQ(mn.finite, 2.0 - 6.0 + 0.0);
  EXPECT_EQ(mn.ninf, 0);
  EXPECT_EQ(mn.magnitude, 8.0);
  EXPECT_EQ(mx.finite, 8.0 + 3.0);
  EXPECT_EQ(mx.ninf, 1);
  EXPECT_EQ(ZLMI_con_getminact(mn), -4.0);
  EXPECT_EQ(ZLMI_con_getmaxact(mx), inf);

  // Residuals: each term's own extreme removed; the only infinite term
  // removed leaves the finite part; a negligible coefficient is unknown.
  EXPECT_EQ(ZLMI_con_residualminact(mn, settings, 2.0, 1.0, 4.0), -6.0);
  EXPECT_EQ(ZLMI_con_residualminact(mn, settings, -3.0, -1.0, 2.0), 2.0);
  EXPECT_EQ(ZLMI_con_residualmaxact(mx, settings, 1.0, 0.0, inf), 11.0);
  EXPECT_EQ(ZLMI_con_residualmaxact(mx, settings, 2.0, 1.0, 4.0), inf);
  EXPECT_EQ(ZLMI_con_residualminact(mn, settings, 1e-12, 0.0, inf), -inf);
  EXPECT_EQ(ZLMI_con_residualmaxact(mx, settings, -1e-12, 0.0, inf), inf);
  // Two terms removed and y fixed at v: x and z out of the maximum, y at 1.
  EXPECT_EQ(ZLMI_con_residualmaxact2(mx, settings, 2.0, 1.0, 4.0, 1.0, 0.0, inf, 5.0), 3.0 + 5.0);
  EXPECT_EQ(ZLMI_con_residualmaxact2(mx, settings, 2.0, 1.0, 4.0, -3.0, -1.0, 2.0, 1.0), inf);
  EXPECT_EQ(ZLMI_con_residualminact2(mn, settings, 2.0, 1.0, 4.0, -3.0, -1.0, 2.0, 1.0), 0.0 - 3.0);

  ZLMI_con_computemaxact(p, 1, p.lb.data(), p.ub.data(), &mx);
  EXPECT_EQ(mx.ninf, 0);
  EXPECT_EQ(ZLMI_con_getmaxact(mx), 6.0);
}

TEST(MioProb, RowMeasuresAndHash)
{
  // Row 0: x - 2y + 3w in [-1, 4]; row 1 is row 0 times -2; row 2 differs
  // from row 0 in its upper bound only; row 3 is row 0 times 0.5 with its
  // nonzeros in reverse order; row 4 is empty and free.
  ZLMI_prob p = makeprob({{1.0, -2.0, 0.0, 3.0},
                          {-2.0, 4.0, 0.0, -6.0},
                          {1.0, -2.0, 0.0, 3.0},
                          {0.5, -1.0, 0.0, 1.5},
                          {0.0, 0.0, 0.0, 0.0}},
                         {-1.0, -8.0, -1.0, -0.5, -inf}, {4.0, 2.0, 5.0, 2.0, inf},
                         {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}, {1, 0, 0, 1});
  std::reverse(p.rowind.begin() + p.rowbeg[3], p.rowind.begin() + p.rowbeg[4]);
  std::reverse(p.rowval.begin() + p.rowbeg[3], p.rowval.begin() + p.rowbeg[4]);

  int64_t work = 0;
  EXPECT_DOUBLE_EQ(ZLMI_con_norm(p, 0, &work), std::sqrt(14.0));
  EXPECT_EQ(work, 3);
  EXPECT_DOUBLE_EQ(ZLMI_con_normwithbounds(p, 0, &work), std::sqrt(14.0 + 1.0 + 16.0));
  EXPECT_EQ(work, 3 + 5);
  EXPECT_DOUBLE_EQ(ZLMI_con_normwithbounds(p, 4, nullptr), 0.0);
  EXPECT_EQ(ZLMI_con_maxabscoef(p, 1, nullptr), 6.0);
  EXPECT_EQ(ZLMI_con_maxabscoef(p, 4, nullptr), 0.0);
  EXPECT_EQ(ZLMI_con_getnumintvars(p, 0), 2);
  std::vector<double> dense(4, 9.0);
  ZLMI_con_scatter(p, 3, dense.data());
  EXPECT_EQ(dense, (std::vector<double>{0.5, -1.0, 9.0, 1.5}));

  const uint64_t h0 = ZLMI_con_hash(p, 0);
  EXPECT_EQ(ZLMI_con_hash(p, 1), h0);  // negated and scaled, bounds swapped
  EXPECT_EQ(ZLMI_con_hash(p, 3), h0);  // scaled, nonzeros in another order
  EXPECT_NE(ZLMI_con_hash(p, 2), h0);
  EXPECT_EQ(ZLMI_con_hash(p, 4), 0u);
  // The mixing steps as defined.
  uint64_t x = 1;
  x ^= x >> 32;
  x *= 0x5555555555555555ULL;
  EXPECT_EQ(ZLMI_hashmix64(1), (x ^ (x >> 32)) * 0xf04eea4971d605c7ULL);
  uint32_t y = 7;
  y ^= y >> 16;
  y *= 0x55555555u;
  EXPECT_EQ(ZLMI_hashmix32(7), (y ^ (y >> 16)) * 0xcc0f8e27u);
}

TEST(MioProb, VariableTestsAndLocks)
{
  // Rows: x + y >= 1 (locks x and y down), x - z <= 3 (x up, z down),
  // -x + y in [0, 2] (x both ways, y both ways), and a quadratic row on z.
  ZLMI_prob p = makeprob({{1.0, 1.0, 0.0}, {1.0, 0.0, -1.0}, {-1.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
                         {1.0, -inf, 0.0, -inf}, {inf, 3.0, 2.0, inf}, {0.0, -1.0, 2.0},
                         {1.0, 1.0, 2.0}, {1, 1, 0});
  p.rowlinear[3] = 0;
  struct Case {
    int32_t j, down, up;
    bool binary, fixed;
  };
  const Case cases[] = {{0, 2, 2, true, false}, {1, 2, 1, false, false}, {2, 2, 1, false, true}};
  for (const Case &c : cases) {
    int32_t down = -1, up = -1;
    ZLMI_var_getlocks(p, c.j, &down, &up);
    EXPECT_EQ(down, c.down) << c.j;
    EXPECT_EQ(up, c.up) << c.j;
    EXPECT_EQ(ZLMI_var_getnlocksdown(p, c.j), c.down);
    EXPECT_EQ(ZLMI_var_getnlocksup(p, c.j), c.up);
    EXPECT_EQ(ZLMI_var_isbinary(p, c.j), c.binary) << c.j;
    EXPECT_EQ(ZLMI_var_isfixed(p, c.j), c.fixed) << c.j;
  }
  EXPECT_TRUE(ZLMI_var_isinteger(p, 1));
  EXPECT_FALSE(ZLMI_var_isinteger(p, 2));
  EXPECT_EQ(ZLMI_var_getcon(p, 2, 0), 1);
  EXPECT_EQ(ZLMI_var_getcoef(p, 2, 0), -1.0);
  EXPECT_EQ(ZLMI_var_getcon(p, 2, 1), 3);
  p.lb[1] = -inf;
  EXPECT_FALSE(ZLMI_var_haslb(p, 1));
  EXPECT_TRUE(ZLMI_var_hasub(p, 1));
}

TEST(MioProb, ImpliedBoundsOfOneRowAndOfAColumn)
{
  struct Case {
    bool isint;
    double l, u, a, slower, supper;
    bool several;
    double wantl, wantu;
  };
  const Case cases[] = {
      {false, 0, 10, 2, -inf, 6, false, 0, 3},           // upper side bounds x above
      {false, 0, 10, 3, -inf, 1, true, 0, 0.33334},      // rounded up to five decimals
      {false, -10, 10, -2, -inf, 6, false, -3, 10},      // a negative coefficient bounds below
      {false, 0, 10, 2, 4, inf, false, 2, 10},           // lower side bounds x below
      {false, 0, 10, 2, -inf, 40, false, 0, 10},         // no tightening
      {true, 0, 10, 3, -inf, 7, false, 0, 2},            // integer rounded inward
      {true, 0, 10, 3, -inf, 5.999999, false, 0, 2},     // with the rounding margin
      {false, 0, 10, 1, 5, 5, false, 5, 5},              // both sides meet
      {false, 0, 10, 1, 5 + 5e-7, 5, false, 5, 5},       // crossing within the tolerance: fixed
      {false, 0, 10, 1, 6, 5, false, 6, 5},              // crossing: left for the caller
      {false, 0, 10, 1e-12, -inf, 1e-12, false, 0, 10},  // a negligible coefficient
  };
  for (const Case &c : cases) {
    double l = 0.0, u = 0.0;
    int64_t work = 0;
    ZLMI_var_impliedbounds(settings, c.isint, c.l, c.u, c.a, c.slower, c.supper, c.several, &work,
                           &l, &u);
    EXPECT_NEAR(l, c.wantl, 1e-12) << c.a << " " << c.slower << " " << c.supper;
    EXPECT_NEAR(u, c.wantu, 1e-12) << c.a << " " << c.slower << " " << c.supper;
    EXPECT_EQ(work, 2);
  }

  // 2x + 3y <= 6 with x, y integer in [0, 10].
  const ZLMI_prob p = makeprob({{2.0, 3.0}}, {-inf}, {6.0}, {0.0, 0.0}, {10.0, 10.0}, {1, 1});
  ZLMI_conact mn, mx;
  ZLMI_con_computeminact(p, 0, p.lb.data(), p.ub.data(), &mn);
  ZLMI_con_computemaxact(p, 0, p.lb.data(), p.ub.data(), &mx);
  double l = 0.0, u = 0.0;
  int64_t work = 0;
  ZLMI_con_impliedbounds(p, settings, 0, 0, p.lb.data(), p.ub.data(), mn, mx, nullptr, nullptr,
                         &work, &l, &u);
  EXPECT_EQ(l, 0.0);
  EXPECT_EQ(u, 3.0);
  EXPECT_EQ(work, 6);
  ZLMI_con_impliedbounds(p, settings, 0, 1, p.lb.data(), p.ub.data(), mn, mx, nullptr, nullptr,
                         nullptr, &l, &u);
  EXPECT_EQ(u, 2.0);
  // Residual activities handed in take the place of the row's: with the
  // other term at least 1, x <= 2.5, so 2.
  const double minres[] = {1.0, 0.0}, maxres[] = {inf, inf};
  ZLMI_con_impliedbounds(p, settings, 0, 0, p.lb.data(), p.ub.data(), mn, mx, minres, maxres,
                         nullptr, &l, &u);
  EXPECT_EQ(u, 2.0);

  // x + y >= 1 and x - z <= 3 with y in [0, 1], z in [0, 2]: x in [0, 5]
  // from the rows, x's own bounds [-100, 100] left out; w + x <= 4 with w
  // free gives nothing.
  const ZLMI_prob q = makeprob({{1.0, 1.0, 0.0, 0.0}, {1.0, 0.0, -1.0, 0.0}, {1.0, 0.0, 0.0, 1.0}},
                               {1.0, -inf, -inf}, {inf, 3.0, 4.0}, {-100.0, 0.0, 0.0, -inf},
                               {100.0, 1.0, 2.0, inf}, {0, 0, 0, 0});
  ZLMI_var_rowimpliedbounds(q, settings, 0, q.lb.data(), q.ub.data(), &l, &u);
  EXPECT_EQ(l, 0.0);
  EXPECT_EQ(u, 5.0);
  ZLMI_var_rowimpliedbounds(q, settings, 3, q.lb.data(), q.ub.data(), &l, &u);
  EXPECT_EQ(l, -inf);
  EXPECT_EQ(u, 4.0 - -100.0);
  EXPECT_EQ(ZLMI_var_boundviolation(q, 1, 1.5), 0.5);
  EXPECT_EQ(ZLMI_var_boundviolation(q, 1, -2.0), 2.0);
  EXPECT_EQ(ZLMI_var_boundviolation(q, 1, 0.5), 0.0);
}

TEST(MioProb, IntegralStepOfARow)
{
  // Variables 0 to 2 integer, 3 continuous.
  const ZLMI_prob p =
      makeprob({{2.0, 4.0, 0.0, 0.0},
                {0.5, 1.5, 0.0, 0.0},
                {-3.0, 0.0, 0.0, 0.0},
                {0.0, 0.0, 0.0, 0.0},
                {1.0, 1e-11, 0.0, 0.0},
                {1.0 / 9973.0, 1.0 / 9967.0, 0.0, 0.0},  // a multiplier beyond 1e7
                {1.0, 0.0, 0.0, 1.0},
                {0.3, 0.0, 0.7, 0.0}},
               std::vector<double>(8, -inf), std::vector<double>(8, 10.0),
               std::vector<double>(4, 0.0), std::vector<double>(4, 5.0), {1, 1, 1, 0});
  const double want[] = {2.0, 0.5, -3.0, 1.0, -1.0, -1.0, 0.0, 0.1};
  for (int32_t i = 0; i < 8; ++i) EXPECT_NEAR(ZLMI_con_getintstep(p, i), want[i], 1e-12) << i;
}

TEST(MioProb, PropagationTightensAndDetectsInfeasibility)
{
  // 2x + 3y <= 6 with x, y integer in [0, 10]: x <= 3, y <= 2.
  ZLMI_prob p = makeprob({{2, 3}}, {-inf}, {6}, {0, 0}, {10, 10}, {1, 1});
  std::vector<double> lb(p.lb), ub(p.ub);
  int64_t changed = 0;
  ASSERT_TRUE(ZLMI_prob_propagate(p, settings, lb.data(), ub.data(), &changed));
  EXPECT_EQ(ub[0], 3.0);
  EXPECT_EQ(ub[1], 2.0);
  EXPECT_EQ(changed, 2);
  // x + y >= 3 on top, x <= 1: y >= 2, so y = 2 and then x = 0 fails x + y >= 3.
  p = makeprob({{2, 3}, {1, 1}}, {-inf, 3}, {6, inf}, {0, 0}, {1, 10}, {1, 1});
  lb = p.lb;
  ub = p.ub;
  EXPECT_FALSE(ZLMI_prob_propagate(p, settings, lb.data(), ub.data(), nullptr));
  // A continuous variable gets its bound with a tiny margin only.
  p = makeprob({{1, 1}}, {-inf}, {2.5}, {0, 1}, {10, 10}, {0, 1});
  lb = p.lb;
  ub = p.ub;
  ASSERT_TRUE(ZLMI_prob_propagate(p, settings, lb.data(), ub.data(), nullptr));
  EXPECT_NEAR(ub[0], 1.5, 1e-8);
  EXPECT_GE(ub[0], 1.5);
  EXPECT_EQ(ub[1], 2.0);
  // One infinite contribution: the free variable is bounded by the others.
  p = makeprob({{1, -1}}, {0}, {inf}, {-inf, 2}, {inf, 4}, {1, 1});
  lb = p.lb;
  ub = p.ub;
  ASSERT_TRUE(ZLMI_prob_propagate(p, settings, lb.data(), ub.data(), nullptr));
  EXPECT_EQ(lb[0], 2.0);
  EXPECT_EQ(ub[0], inf);
}

// A first bound on a side where a variable has none: a row of several
// nonzeros gives one only within 1e6 in magnitude, a row of one nonzero
// any (below the largest bound propagation takes at all).
TEST(MioProb, PropagationGivesNoHugeFirstBoundFromARowOfSeveralNonzeros)
{
  struct Case {
    const char *name;
    std::vector<double> row;
    double rlo, rup;
    double xlo, xup;
  };
  const Case cases[] = {
      {"huge lower, two nonzeros", {1, 1}, -2e6, inf, -inf, inf},
      {"huge lower, one nonzero", {1, 0}, -2e6, inf, -2e6, inf},
      {"moderate lower, two nonzeros", {1, 1}, -5e5, inf, -500001, inf},
      {"huge upper, two nonzeros", {1, -1}, -inf, 2e6, -inf, inf},
      {"huge upper, one nonzero", {1, 0}, -inf, 2e6, -inf, 2e6},
      {"moderate upper, two nonzeros", {1, -1}, -inf, 5e5, -inf, 500001},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // x free and integer, y integer in [0, 1].
    ZLMI_prob p = makeprob({c.row}, {c.rlo}, {c.rup}, {-inf, 0}, {inf, 1}, {1, 1});
    std::vector<double> lb(p.lb), ub(p.ub);
    ASSERT_TRUE(ZLMI_prob_propagate(p, settings, lb.data(), ub.data(), nullptr));
    EXPECT_EQ(lb[0], c.xlo);
    EXPECT_EQ(ub[0], c.xup);
  }
}

// An integer's bound from a row a x + y >= lo (y continuous in [0, yu])
// keeps the row's feasibility tolerance, however small a is: a point that
// meets the row within it stays, and a row met within it proves no
// infeasibility; beyond it the bound rises as before.
TEST(MioProb, IntegerBoundsKeepTheRowsTolerance)
{
  struct Case {
    const char *name;
    double a, lo, yu, xu;
    bool infeasible;
    double xlo;
  };
  const Case cases[] = {
      {"whole coefficient", 1, 2.5, 1, 10, false, 2},
      {"tiny coefficient within the tolerance", 1e-8, 1, 1 - 1e-7, 10000, false, 0},
      {"tiny coefficient beyond the tolerance", 1e-8, 1, 1 - 1e-5, 10000, false, 900},
      {"fixed integer, row within the tolerance", 3e-9, 1e-12, 0, 0, false, 0},
      {"fixed integer, row beyond the tolerance", 1, 0.5, 0, 0, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_prob p = makeprob({{c.a, 1}}, {c.lo}, {inf}, {0, 0}, {c.xu, c.yu}, {1, 0});
    std::vector<double> lb(p.lb), ub(p.ub);
    ZLMI_propbox box;
    ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
    char infeasible = 0;
    int64_t changes = 0;
    ASSERT_EQ(ZLMI_con_propagate(&box, 0, settings, &infeasible, &changes, nullptr, false), 0);
    EXPECT_EQ(infeasible != 0, c.infeasible);
    if (!c.infeasible) EXPECT_EQ(lb[0], c.xlo);
  }
}

// A continuous variable's windows are exact, but rows that meet each other
// only within their tolerance prove no infeasibility: 1e-3 x = 1e-3 holds
// within 1e-6 for x in [0.999, 1.001], so x >= 1.0005 beside it leaves a
// point and x >= 1.01 none, in propagation and in probing (over a binary
// y in a row that never binds). The middle of x's bounds meets the rows
// within the tolerance; the windows widen only when the exact ones are
// empty.
TEST(MioProb, ContinuousWindowsProveInfeasibilityOnlyBeyondTheRowsTolerance)
{
  struct Case {
    const char *name;
    double side;
    bool feasible;
    double width;  // the most that x's bounds may lie apart
  };
  const Case cases[] = {
      {"exact windows meet", 1.0, true, 1e-8},
      {"windows meet within the tolerance", 1.0005, true, 1e-3},
      {"windows miss beyond the tolerance", 1.01, false, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_prob p = makeprob({{1e-3, 0}, {1, 0}, {1, -1}}, {1e-3, c.side, -inf}, {1e-3, inf, 10},
                           {-10, 0}, {10, 1}, {0, 1});
    std::vector<double> lb(p.lb), ub(p.ub);
    EXPECT_EQ(ZLMI_prob_propagate(p, settings, lb.data(), ub.data(), nullptr), c.feasible);
    if (c.feasible) {
      EXPECT_LE(lb[0], ub[0]);
      EXPECT_LE(ub[0] - lb[0], c.width);
      const std::vector<double> middle = {0.5 * (lb[0] + ub[0]), lb[1]};
      EXPECT_LE(ZLMI_prob_maxviol(p, middle.data()), settings.feastol);
    }
    lb = p.lb;
    ub = p.ub;
    EXPECT_EQ(ZLMI_prob_probe(p, settings, lb.data(), ub.data(), 1000000, nullptr), c.feasible);
  }
}

// The propagation record of a row: x + y <= 1 over x, y in [0, 5] and a
// third variable outside the row. A pass that tightens adds 3 / 2 to the
// score and sets counted idle passes to 0; one that tightens nothing adds
// an idle pass; a row whose activity range lies within its bounds is not a
// pass at all. An integer-only row leaves the continuous x alone.
TEST(MioProb, PropagationPassesCountInTheRowsRecord)
{
  struct Case {
    const char *name;
    double rlo, rup;
    char xint;
    bool intonly;
    int64_t idle0;
    int32_t passes;
    double xup, yup;
    int64_t changes;
    uint64_t calls;
    double score;
    int64_t idle;
  };
  const Case cases[] = {
      {"tightens both", -inf, 1, 1, false, 4, 1, 1, 1, 2, 1, 1.5, 0},
      {"idle not counted", -inf, 1, 1, false, -1, 1, 1, 1, 2, 1, 1.5, -1},
      {"second pass idle", -inf, 1, 1, false, 4, 2, 1, 1, 2, 2, 1.5, 1},
      {"free row", -inf, inf, 1, false, 4, 1, 5, 5, 0, 0, 0, 4},
      {"bounds beyond the range", -1, 10, 1, false, 4, 1, 5, 5, 0, 0, 0, 4},
      {"nothing to tighten", 1, inf, 1, false, 4, 1, 5, 5, 0, 1, 0, 5},
      {"integer only", -inf, 1, 0, true, 0, 1, 5, 1, 1, 1, 1.5, 0},
      {"continuous tightened", -inf, 1, 0, false, 0, 1, 1, 1, 2, 1, 1.5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_prob p = makeprob({{1, 1, 0}}, {c.rlo}, {c.rup}, {0, 0, 0}, {5, 5, 1}, {c.xint, 1, 1});
    std::vector<double> lb(p.lb), ub(p.ub);
    ZLMI_propbox box;
    ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
    EXPECT_EQ(ZLMI_con_getidlepasses(box, 0), -1);
    ZLMI_con_setidlepasses(&box, 0, c.idle0);
    ZLMI_con_setintonly(&box, 0, c.intonly);
    int64_t changes = 0;
    for (int32_t pass = 0; pass < c.passes; ++pass) {
      char infeasible = 0;
      ASSERT_EQ(ZLMI_con_propagate(&box, 0, settings, &infeasible, &changes, nullptr, false), 0);
      EXPECT_EQ(infeasible, 0);
    }
    EXPECT_NEAR(ub[0], c.xup, 1e-8);
    EXPECT_EQ(ub[1], c.yup);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(ZLMI_con_getpropcalls(box, 0), c.calls);
    EXPECT_EQ(ZLMI_con_getpropscore(box, 0), c.score);
    EXPECT_EQ(ZLMI_con_getidlepasses(box, 0), c.idle);
    EXPECT_EQ(ZLMI_con_getintonly(box, 0), c.intonly);
  }
  // Learned rows count their idle passes from the start, and the learned
  // rows' integer-only switch leaves the problem's rows alone.
  ZLMI_prob p = makeprob({{1, 1, 0}}, {-inf}, {1}, {0, 0, 0}, {5, 5, 1}, {0, 1, 1});
  ZLMI_prob learned = makeprob({{0, 1, 1}}, {-inf}, {1}, {0, 0, 0}, {5, 5, 1}, {0, 1, 1});
  std::vector<double> lb(p.lb), ub(p.ub);
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, p, &learned, lb.data(), ub.data()), 0);
  ZLMI_propbox_setextraintonly(&box, true);
  EXPECT_EQ(ZLMI_con_getidlepasses(box, 0), -1);
  EXPECT_EQ(ZLMI_con_getidlepasses(box, 1), 0);
  EXPECT_FALSE(ZLMI_con_getintonly(box, 0));
  EXPECT_TRUE(ZLMI_con_getintonly(box, 1));
}

// A row whose slack covers every variable's domain (times its coefficient)
// tightens nothing, a domain just past the slack by less than the smallest
// bound change neither; a little more, or an integer bound that is not
// whole, and the bound moves. Both sides and both signs of coefficients.
TEST(MioProb, PropagationNearTheRowsSlack)
{
  struct Case {
    const char *name;
    double a, rlo, rup;
    double xl, xu, yl, yu;
    char yint;
    int64_t changes;
    double ylo, yup;
  };
  const Case cases[] = {
      {"slack equals the domain", 1, -inf, 10, 0, 0, 0, 10, 0, 0, 0, 10},
      {"domain past the slack within the bound change", 1, -inf, 10, 0, 0, 0, 10 + 1e-7, 0, 0, 0,
       10 + 1e-7},
      {"domain past the slack beyond the bound change", 1, -inf, 10, 0, 0, 0, 10 + 1e-4, 0, 1, 0,
       10},
      {"fractional integer bound within the slack", 1, -inf, 10.6, 0, 0, 0, 10.5, 1, 1, 0, 10},
      {"negative coefficient, slack covers", -1, -inf, 20, 0, 10, -10, 3, 0, 0, -10, 3},
      {"negative coefficient, lower bound rises", -1, -inf, -3, 0, 10, -10, 3, 0, 2, 3, 3},
      {"lower side covers", 1, 5, inf, 0, 10, 0, 10, 1, 0, 0, 10},
      {"lower side raises the integer", 1, 15, inf, 0, 10, 0, 10, 1, 2, 5, 10},
      {"both sides cover", 1, 4, 16, 0, 10, 0, 10, 1, 0, 0, 10},
      {"both sides, the upper short", 1, 4, 8, 0, 10, 0, 10, 1, 2, 0, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_prob p = makeprob({{1, c.a}}, {c.rlo}, {c.rup}, {c.xl, c.yl}, {c.xu, c.yu}, {0, c.yint});
    std::vector<double> lb(p.lb), ub(p.ub);
    ZLMI_propbox box;
    ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
    char infeasible = 0;
    int64_t changes = 0;
    ASSERT_EQ(ZLMI_con_propagate(&box, 0, settings, &infeasible, &changes, nullptr, false), 0);
    EXPECT_EQ(infeasible, 0);
    EXPECT_EQ(changes, c.changes);
    EXPECT_NEAR(lb[1], c.ylo, 1e-6);
    EXPECT_NEAR(ub[1], c.yup, 1e-6);
  }
}

// The activity of a row of large terms is computed with a rounding error
// far above the feasibility tolerance: 3e10 y0 + c1 y1 + ... + c4 y4 sums to
// 2.2e-6 above its exact value, so the bound on the integer x comes out as
// 2.999996 though x = 3 meets the row exactly. The bound must keep x = 3.
TEST(MioProb, PropagationKeepsIntegerPointsPastTheSumsRoundingError)
{
  const double c[] = {0.919356939210688, 0.29348949437066774, 0.8937587976957898,
                      0.14168064702669492};
  const double up = 30000000005.248287;
  ZLMI_prob p = makeprob({{1, 3e10, c[0], c[1], c[2], c[3]}}, {-inf}, {up}, {0, 1, 1, 1, 1, 1},
                         {10, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0});
  const std::vector<double> x3 = {3, 1, 1, 1, 1, 1};
  ASSERT_LE(ZLMI_prob_maxviol(p, x3.data()), 1e-12);
  std::vector<double> lb(p.lb), ub(p.ub);
  ASSERT_TRUE(ZLMI_prob_propagate(p, settings, lb.data(), ub.data(), nullptr));
  EXPECT_EQ(ub[0], 3.0);
}

// An integer solution holds each row within the feasibility tolerance
// itself: -2 y = -13 at y = 6.5000014 misses by 2.8e-6, however large the
// side; a bound likewise by its distance. The rounding error of a sum of
// huge terms is no violation (the case above).
TEST(MioProb, ViolationsAreMeasuredAbsolutely)
{
  const ZLMI_prob p = makeprob({{-2}}, {-13}, {-13}, {0}, {100}, {0});
  const struct {
    double y, viol;
  } cases[] = {{6.5, 0.0}, {6.5000014, 2.8e-6}, {6.4999996, 8e-7}};
  for (const auto &t : cases) {
    SCOPED_TRACE(t.y);
    EXPECT_NEAR(ZLMI_prob_maxviol(p, &t.y), t.viol, 1e-12);
  }
  const ZLMI_prob box = makeprob({}, {}, {}, {0}, {100}, {0});
  const double y = 100.000002;
  EXPECT_NEAR(ZLMI_prob_maxviol(box, &y), 2e-6, 1e-12);
}

TEST(MioProb, PreparationRoundsIntegerBoundsInward)
{
  ZLMI_prob p = makeprob({}, {}, {}, {-1.5, 0.2, 0.999999}, {2.7, 0.8, 3}, {1, 0, 1});
  std::vector<double> lb(p.lb), ub(p.ub);
  ASSERT_TRUE(ZLMI_prob_prepare(p, settings, lb.data(), ub.data()));
  EXPECT_EQ(lb[0], -1.0);
  EXPECT_EQ(ub[0], 2.0);
  EXPECT_EQ(lb[1], 0.2);  // continuous: untouched
  EXPECT_EQ(lb[2], 1.0);  // within the integrality tolerance of 1
  p = makeprob({}, {}, {}, {0.2}, {0.8}, {1});
  lb = p.lb;
  ub = p.ub;
  EXPECT_FALSE(ZLMI_prob_prepare(p, settings, lb.data(), ub.data()));
}

TEST(MioProb, ProbingFixesWhatPropagationCannot)
{
  // x0 + x1 <= 1 and x0 - x1 <= 0: x0 = 1 forces x1 = 1 and then x1 = 0.
  ZLMI_prob p = makeprob({{1, 1}, {1, -1}}, {-inf, -inf}, {1, 0}, {0, 0}, {1, 1}, {1, 1});
  std::vector<double> lb(p.lb), ub(p.ub);
  ASSERT_TRUE(ZLMI_prob_propagate(p, settings, lb.data(), ub.data(), nullptr));
  EXPECT_EQ(ub[0], 1.0);
  ASSERT_TRUE(ZLMI_prob_probe(p, settings, lb.data(), ub.data(), 1000000, nullptr));
  EXPECT_EQ(ub[0], 0.0);
  // Both sides infeasible: x0 + x1 = 1, x0 - x1 = 0.
  p = makeprob({{1, 1}, {1, -1}}, {1, 0}, {1, 0}, {0, 0}, {1, 1}, {1, 1});
  lb = p.lb;
  ub = p.ub;
  EXPECT_FALSE(ZLMI_prob_probe(p, settings, lb.data(), ub.data(), 1000000, nullptr));
}

TEST(MioProb, ReductionsKeepEveryIntegerPointOfSeededProblems)
{
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coef(-3, 3), side(-4, 6), pickint(0, 3);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const int32_t n = 4, m = 3;
    std::vector<std::vector<double>> rows(m, std::vector<double>(n));
    std::vector<double> rlo(m), rup(m);
    for (int32_t i = 0; i < m; ++i) {
      for (double &a : rows[i]) a = coef(rng);
      const double a = side(rng), b = side(rng);
      rlo[i] = i == 0 ? -inf : std::min(a, b);
      rup[i] = std::max(a, b);
    }
    std::vector<double> lb(n), ub(n);
    std::vector<char> isint(n, 1);
    for (int32_t j = 0; j < n; ++j) {
      lb[j] = -pickint(rng);
      ub[j] = lb[j] + pickint(rng) + (j < 2 ? 0 : 1);
      if (j < 2) lb[j] = 0, ub[j] = 1;  // two binaries for probing
    }
    ZLMI_prob p = makeprob(rows, rlo, rup, lb, ub, isint);
    const auto before = points(p, lb, ub);
    std::vector<double> l(lb), u(ub);
    bool feasible = ZLMI_prob_prepare(p, settings, l.data(), u.data()) &&
                    ZLMI_prob_propagate(p, settings, l.data(), u.data(), nullptr) &&
                    ZLMI_prob_probe(p, settings, l.data(), u.data(), 1000000, nullptr);
    if (!feasible) {
      EXPECT_TRUE(before.empty());
      continue;
    }
    for (const auto &x : before)
      for (int32_t j = 0; j < n; ++j) {
        EXPECT_GE(x[j], l[j]);
        EXPECT_LE(x[j], u[j]);
      }
  }
}

}  // namespace

namespace {

// Row i of the problem as (coefficients by variable, lower, upper).
struct RowImage {
  std::vector<double> a;
  double lo, up;
};

RowImage rowimage(const ZLMI_prob &p, int32_t i)
{
  RowImage r{std::vector<double>(static_cast<size_t>(p.numvar), 0.0), ZLMI_con_getlb(p, i),
             ZLMI_con_getub(p, i)};
  for (int64_t k = 0; k < ZLMI_con_getnumnz(p, i); ++k)
    r.a[static_cast<size_t>(ZLMI_con_getvarpos(p, i, k))] += ZLMI_con_getcoef(p, i, k);
  return r;
}

}  // namespace

TEST(MioProb, RowAccessorsAndStructureTests)
{
  // Row 0: 2x + 3y in [1, 1]; row 1: empty and free; row 2: empty with an
  // upper bound; row 3: 0.5x - y in (-inf, 4].
  ZLMI_prob p = makeprob({{2, 3}, {0, 0}, {0, 0}, {0.5, -1}}, {1, -inf, -inf, -inf}, {1, inf, 0, 4},
                         {0, -inf}, {1, 5}, {1, 1});
  EXPECT_TRUE(ZLMI_con_isequality(p, 0));
  EXPECT_TRUE(ZLMI_con_haslb(p, 0) && ZLMI_con_hasub(p, 0));
  EXPECT_TRUE(ZLMI_con_isempty(p, 1));
  EXPECT_FALSE(ZLMI_con_isempty(p, 2));
  EXPECT_FALSE(ZLMI_con_haslb(p, 3));
  EXPECT_EQ(ZLMI_con_getnumnz(p, 3), 2);
  EXPECT_EQ(ZLMI_getvar(p, 3, 1), 1);
  EXPECT_EQ(ZLMI_con_getcoef(p, 3, 1), -1.0);
  // Integral: integer variables and integral coefficients (an empty row too).
  EXPECT_TRUE(ZLMI_con_isintegral(p, 0));
  EXPECT_TRUE(ZLMI_con_isintegral(p, 1));
  EXPECT_FALSE(ZLMI_con_isintegral(p, 3));
  // Widest domain and largest coefficient; y lacks a lower bound.
  EXPECT_EQ(ZLMI_con_updatedomwidth(p, 0, p.lb.data(), p.ub.data()), inf);
  const std::vector<double> lb = {0, -2}, ub = {1, 5};
  EXPECT_EQ(ZLMI_con_updatedomwidth(p, 0, lb.data(), ub.data()), 7.0);
  EXPECT_EQ(ZLMI_con_updatedomwidth(p, 1, lb.data(), ub.data()), -inf);
  EXPECT_EQ(ZLMI_con_updatemaxcoef(p, 0), 3.0);
  EXPECT_EQ(ZLMI_con_updatemaxcoef(p, 1), -1.0);
  // Bound changes of a row move its locks.
  EXPECT_EQ(ZLMI_var_getnlocksdown(p, 0), 1);
  ZLMI_con_setlb(&p, 3, -2.0);
  EXPECT_EQ(ZLMI_var_getnlocksdown(p, 0), 2);
  ZLMI_con_addtoub(&p, 3, 1.0);
  ZLMI_con_addtolb(&p, 3, -1.0);
  EXPECT_EQ(ZLMI_con_getub(p, 3), 5.0);
  EXPECT_EQ(ZLMI_con_getlb(p, 3), -3.0);
  ZLMI_con_setub(&p, 3, inf);
  EXPECT_EQ(ZLMI_var_getnlocksup(p, 1), 2);  // row 0 and -y >= -3
}

TEST(MioProb, EfficacyAndParallelism)
{
  // Row 0: 3x + 4y <= 1 (norm 5); row 1: 6x + 8y (parallel); row 2: all
  // zero coefficients.
  ZLMI_prob p =
      makeprob({{3, 4}, {6, 8}, {1, -1}}, {-inf, -inf, -inf}, {1, 1, 0}, {0, 0}, {10, 10}, {0, 0});
  p.rowval[4] = p.rowval[5] = 0.0;
  const std::vector<double> x = {1, 1};
  EXPECT_DOUBLE_EQ(ZLMI_con_efficacy(p, 0, x.data(), 0.0, x.data(), p.lb.data(), p.ub.data()),
                   6.0 / 5.0);
  // With a distance, only x may move down by more than 0.5: norm 3.
  const std::vector<double> rel = {1, 0.25};
  EXPECT_DOUBLE_EQ(ZLMI_con_efficacy(p, 0, x.data(), 0.5, rel.data(), p.lb.data(), p.ub.data()),
                   6.0 / 3.0);
  // Row 2 violated by nothing and of norm 0: no division by zero.
  EXPECT_EQ(ZLMI_con_efficacy(p, 2, x.data(), 0.0, x.data(), p.lb.data(), p.ub.data()), 0.0);
  p.rup[2] = -1.0;
  EXPECT_DOUBLE_EQ(ZLMI_con_efficacy(p, 2, x.data(), 0.0, x.data(), p.lb.data(), p.ub.data()),
                   1.0 / 1e-9);
  std::vector<double> dense(2, 0.0);
  ZLMI_con_scatter(p, 1, dense.data());
  EXPECT_DOUBLE_EQ(ZLMI_con_parallelism(p, 0, dense.data(), ZLMI_con_norm(p, 1, nullptr)), 1.0);
  EXPECT_EQ(ZLMI_con_parallelism(p, 2, dense.data(), 10.0), 0.0);
}

TEST(MioProb, ScalingToIntegralCoefficients)
{
  struct Case {
    const char *what;
    std::vector<double> a;
    double lo, up;
    std::vector<char> isint;
    bool tryintegral;
    double factor;
    std::vector<double> scaled;
    double slo, sup;
  };
  const double c12 = std::ldexp(1.0, -12);
  const Case cases[] = {
      {"all integer, multiplier 4", {0.5, 0.25}, -inf, 1.3, {1, 1}, true, 4.0, {2, 1}, -inf, 5.0},
      {"lower bound rounded up", {0.5, 0.25}, 0.3, inf, {1, 1}, true, 4.0, {2, 1}, 2.0, inf},
      {"integral already", {2, 3}, -inf, 7.5, {1, 1}, true, 1.0, {2, 3}, -inf, 7.5},
      {"continuous 3000 gives 2^-12",
       {3000, 1},
       -7,
       7,
       {0, 1},
       true,
       c12,
       {3000 * c12, c12},
       -7 * c12,
       7 * c12},
      {"not asked: by the continuous",
       {0.5, 0.25},
       -inf,
       1.0,
       {1, 0},
       false,
       4.0,
       {2, 1},
       -inf,
       4.0},
      {"only integer, not asked",
       {0.5, 0.25},
       -inf,
       1.0,
       {1, 1},
       false,
       1.0,
       {0.5, 0.25},
       -inf,
       1.0},
      {"continuous of size 1", {0.9, 5}, -inf, 2, {0, 1}, false, 1.0, {0.9, 5}, -inf, 2.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZLMI_prob p = makeprob({c.a}, {c.lo}, {c.up}, {0, 0}, {10, 10}, c.isint);
    EXPECT_EQ(ZLMI_con_scaletointegral(&p, 0, c.tryintegral), c.factor);
    const RowImage r = rowimage(p, 0);
    EXPECT_EQ(r.a, c.scaled);
    EXPECT_EQ(r.lo, c.slo);
    EXPECT_EQ(r.up, c.sup);
  }
}

TEST(MioProb, DroppingNegligibleCoefficients)
{
  // Row 0: -1e-4 x + y + 1e-10 z + 1e-4 w in [1, 5] with x in [2, 2.00001]
  // (its range goes into the bounds), z free (dropped alone: within the
  // zero tolerance), w fixed (kept); row 1: x + y <= 3 stays.
  ZLMI_prob p = makeprob({{-1e-4, 1, 1e-10, 1e-4}, {1, 1, 0, 0}}, {1, -inf}, {5, 3},
                         {2, 0, -inf, 1}, {2.00001, 4, inf, 1}, {0, 0, 0, 0});
  EXPECT_EQ(ZLMI_con_dropsmallcoefs(&p, 0, settings, p.lb.data(), p.ub.data()), 2);
  const RowImage r = rowimage(p, 0);
  EXPECT_EQ(r.a, (std::vector<double>{0, 1, 0, 1e-4}));
  EXPECT_DOUBLE_EQ(r.up, 5 + 1e-4 * 2.00001);
  EXPECT_DOUBLE_EQ(r.lo, 1 + 1e-4 * 2);
  EXPECT_EQ(rowimage(p, 1).a, (std::vector<double>{1, 1, 0, 0}));
  // The columns follow the rows.
  EXPECT_EQ(p.colbeg, (std::vector<int64_t>{0, 1, 3, 3, 4}));
  EXPECT_EQ(ZLMI_var_getcon(p, 0, 0), 1);
  // Nothing more to drop.
  EXPECT_EQ(ZLMI_con_dropsmallcoefs(&p, 0, settings, p.lb.data(), p.ub.data()), 0);
}

TEST(MioProb, ProblemCountsAndObjective)
{
  // x binary, y integer in [0, 5], z continuous fixed, w continuous in a
  // quadratic cone with x; objective (1, NaN, 0, -2).
  ZLMI_prob p = makeprob({{1, 1, 0, 0}, {0, 1, 1, 1}, {0, 0, 0, 0}}, {-inf, -inf, -inf},
                         {1, 1, inf}, {0, 0, 2, 0}, {1, 5, 2, inf}, {1, 1, 0, 0});
  p.c = {1, std::numeric_limits<double>::quiet_NaN(), 0, -2};
  p.cones.push_back({ZLMI_PROBCONE_QUAD, {}, {3, 0}});
  p.cones.push_back({ZLMI_PROBCONE_PRIMAL_POW, {0.5}, {1, 2, 3}});
  p.incone = {1, 1, 1, 1};
  EXPECT_EQ(ZLMI_prob_getnumvars(p), 4);
  EXPECT_EQ(ZLMI_prob_getnumcons(p), 3);
  EXPECT_EQ(ZLMI_prob_getnumintvars(p), 2);
  EXPECT_EQ(ZLMI_prob_getnumbinvars(p), 1);
  EXPECT_EQ(ZLMI_prob_getnumfixedvars(p), 1);
  EXPECT_EQ(ZLMI_prob_getnumnz(p), 5);
  EXPECT_EQ(ZLMI_prob_maxconlen(p), 3);
  std::vector<double> values(4, -1.0);
  std::vector<char> flags = {0, 0, 7, 0};
  std::vector<int32_t> list(4, -1);
  int32_t count = 0;
  ZLMI_prob_getobjnz(p, values.data(), flags.data(), list.data(), &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ((std::vector<int32_t>(list.begin(), list.begin() + count)),
            (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(flags, (std::vector<char>{1, 1, 7, 1}));  // a zero's flag stays
  EXPECT_TRUE(std::isnan(values[1]));
  p.c[1] = 2.0;
  EXPECT_DOUBLE_EQ(ZLMI_prob_objnorm(p), 3.0);
  int32_t types[6];
  ZLMI_prob_getconetypecounts(p, types);
  EXPECT_EQ((std::vector<int32_t>(types, types + 6)), (std::vector<int32_t>{1, 0, 0, 0, 1, 0}));
  int32_t members = 0, binary = 0, integer = 0, continuous = 0;
  ZLMI_prob_getconevarcounts(p, &members, &binary, &integer, &continuous);
  EXPECT_EQ(members, 5);
  EXPECT_EQ(binary, 1);
  EXPECT_EQ(integer, 2);
  EXPECT_EQ(continuous, 3);
  EXPECT_TRUE(ZLMI_var_hascone(p, 3));
  EXPECT_FALSE(ZLMI_var_isplain(p, 3));
  const std::vector<double> inside = {1, 5, 2, 1e9}, outside = {1, 5.1, 2, 0};
  EXPECT_TRUE(ZLMI_prob_relaxsolinbounds(p, inside.data(), 1e-6));
  EXPECT_FALSE(ZLMI_prob_relaxsolinbounds(p, outside.data(), 1e-6));
  EXPECT_TRUE(ZLMI_prob_relaxsolinbounds(p, outside.data(), 0.2));
  // Names by kind and position.
  EXPECT_EQ(ZLMI_var_formatname(p, 0, "x"), "xbx0");
  EXPECT_EQ(ZLMI_var_formatname(p, 1, "x"), "xgx1");
  EXPECT_EQ(ZLMI_var_formatname(p, 3, ""), "cx3");
}

namespace {

struct Seen {
  int32_t bounds = 0, rows = 0;
};

int32_t count(void *user, const ZLMI_event *ev)
{
  Seen *s = static_cast<Seen *>(user);
  if (ZLMI_event_gettype(ev) == ZLMI_EVENTTYPE_CONMODIFIED)
    ++s->rows;
  else
    ++s->bounds;
  return 0;
}

}  // namespace

TEST(MioProb, VariableBoundSettersOfABox)
{
  // x in rows 0 and 1: a setter marks both, a quiet one neither; the
  // present value changes nothing and raises nothing.
  ZLMI_prob p = makeprob({{1, 1}, {1, -1}}, {-inf, -inf}, {4, 4}, {0, 0}, {5, 5}, {1, 1});
  std::vector<double> lb(p.lb), ub(p.ub);
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
  Seen seen;
  ZLMI_eventhandler *h = nullptr;
  ASSERT_EQ(ZLMI_eventhandler_create(count, &seen, "count", &h), 0);
  for (int32_t type :
       {ZLMI_EVENTTYPE_CONMODIFIED, ZLMI_EVENTTYPE_LBCHANGED, ZLMI_EVENTTYPE_UBCHANGED})
    ASSERT_EQ(ZLMI_eventdispatcher_subscribe(&box.events, h, type), 0);
  ZLMI_proptrail trail;
  box.trail = &trail;
  EXPECT_EQ(ZLMI_var_setlb(&box, 0, 0.0), 0);
  EXPECT_EQ(seen.bounds + seen.rows, 0);
  EXPECT_EQ(ZLMI_var_setlbquiet(&box, 0, 1.0), 0);
  EXPECT_EQ(ZLMI_var_setubquiet(&box, 0, 3.0), 0);
  EXPECT_EQ(seen.bounds, 2);
  EXPECT_EQ(seen.rows, 0);
  EXPECT_FALSE(box.changed);
  EXPECT_EQ(ZLMI_var_setub(&box, 0, 2.0), 0);
  EXPECT_EQ(seen.bounds, 3);
  EXPECT_EQ(seen.rows, 2);
  EXPECT_EQ(box.modified, (std::vector<char>{1, 1}));
  EXPECT_EQ(lb[0], 1.0);
  EXPECT_EQ(ub[0], 2.0);
  ASSERT_EQ(trail.entries.size(), 3u);
  EXPECT_EQ(trail.entries[0].oldbound, 0.0);
  EXPECT_TRUE(trail.entries[0].islower);
  EXPECT_EQ(trail.entries[2].reason, -1);
  ZLMI_eventhandler_free(&h);
}

TEST(MioProb, CopiesBoundTransfersAndSortedRows)
{
  ZLMI_prob p =
      makeprob({{1, -3, 2}, {0, 1, 1}}, {-inf, 1}, {4, inf}, {0, 0, 0}, {5, 5, 5}, {1, 0, 1});
  p.cones.push_back({ZLMI_PROBCONE_QUAD, {}, {0, 1}});
  ZLMI_prob q;
  ASSERT_EQ(ZLMI_prob_clone(p, &q), 0);
  EXPECT_EQ(q.rowval, p.rowval);
  EXPECT_EQ(q.colind, p.colind);
  ASSERT_EQ(ZLMI_prob_getnumcones(q), 1);
  EXPECT_EQ(ZLMI_cone_getvars(ZLMI_prob_getcone(q, 0)), (std::vector<int32_t>{0, 1}));
  // The copy is independent of its source.
  q.rowval[0] = 7;
  EXPECT_EQ(p.rowval[0], 1.0);

  // Bounds go over through the destination's setters: z's change marks
  // both rows, x's the first only, y's nothing (unchanged).
  p.lb[0] = 1;
  p.ub[2] = 3;
  std::vector<double> lb(q.lb), ub(q.ub);
  ZLMI_propbox box;
  ASSERT_EQ(ZLMI_propbox_init(&box, q, nullptr, lb.data(), ub.data()), 0);
  ASSERT_EQ(ZLMI_prob_copyboundsto(p, &box), 0);
  EXPECT_EQ(lb, p.lb);
  EXPECT_EQ(ub, p.ub);
  EXPECT_EQ(box.modified, (std::vector<char>{1, 1}));
  std::vector<double> lb2(p.lb), ub2(p.ub);
  ASSERT_EQ(ZLMI_propbox_init(&box, q, nullptr, lb2.data(), ub2.data()), 0);
  ASSERT_EQ(ZLMI_prob_copyboundsto(p, &box), 0);
  EXPECT_FALSE(box.changed);
  // By id: in a copy without x (z moved to its place) z still gets z's
  // bounds and y y's.
  ZLMI_prob r;
  ASSERT_EQ(ZLMI_prob_clone(p, &r), 0);
  r.cones.clear();
  ZLMI_prob_removevar(&r, 0);
  std::vector<double> lb3 = {0, 0}, ub3 = {9, 9};
  ASSERT_EQ(ZLMI_propbox_init(&box, r, nullptr, lb3.data(), ub3.data()), 0);
  ASSERT_EQ(ZLMI_prob_copyboundsto(p, &box), 0);
  EXPECT_EQ(lb3, (std::vector<double>{0, 0}));
  EXPECT_EQ(ub3, (std::vector<double>{3, 5}));

  // Row 0 sorted by |a|: -3y, 2z, x; the row and its columns still agree.
  ZLMI_con_sortbycoef(&p, 0);
  EXPECT_EQ((std::vector<int32_t>(p.rowind.begin(), p.rowind.begin() + 3)),
            (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(rowimage(p, 0).a, (std::vector<double>{1, -3, 2}));
  for (int32_t j = 0; j < p.numvar; ++j)
    for (int64_t k = 0; k < ZLMI_var_getnumnz(p, j); ++k) {
      const int32_t i = ZLMI_var_getconpos(p, j, k);
      EXPECT_EQ(rowimage(p, i).a[static_cast<size_t>(j)], ZLMI_var_getcoef(p, j, k));
    }
  ZLMI_prob_sortrowsbycoef(&p);
  EXPECT_EQ(p.rowval, (std::vector<double>{-3, 2, 1, 1, 1}));
}

namespace {

// Every column entry names a row that holds the variable with the same
// coefficient, and every nonzero appears in its column once.
void expectcolumnsagree(const ZLMI_prob &p)
{
  int64_t entries = 0;
  for (int32_t j = 0; j < p.numvar; ++j)
    for (int64_t k = 0; k < ZLMI_var_getnumnz(p, j); ++k, ++entries) {
      const int32_t i = ZLMI_var_getconpos(p, j, k);
      const int64_t at = ZLMI_var_getnzpos(p, j, k);
      ASSERT_GE(at, 0);
      EXPECT_EQ(ZLMI_con_getcoef(p, i, at), ZLMI_var_getcoef(p, j, k));
    }
  EXPECT_EQ(entries, ZLMI_prob_getnumnz(p));
}

}  // namespace

TEST(MioProb, EditingRowsKeepsTheColumnsInStep)
{
  // Row 0: x + 2y + 3z <= 6; row 1: y - z >= 0; row 2: x + z in [1, 2].
  ZLMI_prob p = makeprob({{1, 2, 3}, {0, 1, -1}, {1, 0, 1}}, {-inf, 0, 1}, {6, inf, 2}, {0, 0, 0},
                         {1, 1, 1}, {1, 1, 1});
  // A coefficient within the zero tolerance removes the nonzero; the row's
  // last takes its slot and x's column no longer lists row 0.
  ZLMI_con_setcoef(&p, 0, 0, 1e-10, settings);
  EXPECT_EQ(ZLMI_con_getnumnz(p, 0), 2);
  EXPECT_EQ(ZLMI_con_getvarpos(p, 0, 0), 2);
  EXPECT_EQ(ZLMI_var_getnumnz(p, 0), 1);
  expectcolumnsagree(p);
  // A zero added is kept; a sum that cancels leaves, a tiny new one is not
  // added.
  ZLMI_con_addnz(&p, 1, 0, 0.0);
  EXPECT_EQ(ZLMI_con_getnumnz(p, 1), 3);
  const std::vector<double> dense = {5, -1, 1e-12};
  const std::vector<int32_t> listed = {0, 1, 2};
  ZLMI_con_addvec(&p, 1, dense.data(), listed.data(), 3, settings);
  EXPECT_EQ(rowimage(p, 1).a, (std::vector<double>{5, 0, -1 + 1e-12}));
  EXPECT_EQ(ZLMI_con_getnumnz(p, 1), 2);
  expectcolumnsagree(p);
  // Through a variable's column entry.
  ZLMI_var_setcoef(&p, 2, 0, 4.0, settings);
  EXPECT_EQ(rowimage(p, ZLMI_var_getconpos(p, 2, 0)).a[2], 4.0);
  // Rows added and removed: the last row takes the removed one's place.
  const int32_t ind[] = {0, 1};
  const double val[] = {1, 1};
  EXPECT_EQ(ZLMI_prob_addcon(&p, ind, val, 2, -inf, 1), 3);
  ZLMI_prob_removecon(&p, 0);
  EXPECT_EQ(ZLMI_prob_getnumcons(p), 3);
  EXPECT_EQ(rowimage(p, 0).a, (std::vector<double>{1, 1, 0}));
  EXPECT_EQ(ZLMI_con_getub(p, 0), 1.0);
  EXPECT_EQ(rowimage(p, 2).a, (std::vector<double>{1, 0, 1}));
  expectcolumnsagree(p);
  ZLMI_prob_removecon(&p, 2);
  EXPECT_EQ(ZLMI_prob_getnumcons(p), 2);
  ZLMI_con_clear(&p, 1);
  EXPECT_TRUE(ZLMI_con_isempty(p, 1));
  expectcolumnsagree(p);
  EXPECT_EQ(ZLMI_var_getnlocksup(p, 1), 1);  // row 0 only

  // Activity upkeep and the cone of a variable.
  ZLMI_conact act;
  ZLMI_con_addtominact(&act, 6.0, -1);
  ZLMI_con_addtomaxact(&act, -2.0, 2);
  EXPECT_EQ(act.finite, 4.0);
  EXPECT_EQ(act.ninf, 1);
  p.cones.push_back({ZLMI_PROBCONE_QUAD, {}, {2, 0}});
  EXPECT_EQ(ZLMI_var_getcone(p, 0), 0);
  EXPECT_EQ(ZLMI_var_getcone(p, 1), -1);
  ZLMI_var_settype(&p, 1, 0);
  ZLMI_var_setobj(&p, 1, 2.5);
  EXPECT_FALSE(ZLMI_var_isinteger(p, 1));
  EXPECT_EQ(p.c[1], 2.5);
}
