// Learned rows: every row that the conflict analysis derives from an
// infeasible propagation, and every dual-ray row from any multipliers, must
// hold at every feasible point of the problem (enumerated here on small
// integer boxes; for cutoff rows every point at or below the cutoff). The
// store's caps, keys, ages, one-variable rows and switch-off rule, and
// whole searches on random problems whose stored rows are checked against
// the enumerated feasible points after every round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_set>
#include <vector>

#include "cmio/include/conflict.h"
#include "cmio/include/cut.h"
#include "cmio/include/mioopt.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/pointcase.h"
#include "cmio/presolvecase.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A random problem: small boxes (some shifted below zero), the last
// continuous variables continuous, rows with integral and fractional
// coefficients and random sides.
ZLMI_prob randomprob(std::mt19937 &rng, int32_t n, int32_t m, int32_t continuous = 0)
{
  ZLMI_prob p;
  p.numvar = n;
  p.numcon = m;
  std::uniform_int_distribution<int> lo(-1, 0), width(1, 2), coef(-4, 4), pick(0, 2);
  std::uniform_real_distribution<double> frac(0.0, 1.0);
  for (int32_t j = 0; j < n; ++j) {
    p.lb.push_back(lo(rng));
    p.ub.push_back(p.lb.back() + width(rng));
    p.c.push_back(coef(rng));
    p.isint.push_back(j < n - continuous);
  }
  p.rowbeg.push_back(0);
  for (int32_t i = 0; i < m; ++i) {
    double minact = 0, maxact = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (pick(rng) == 0) continue;
      double a = coef(rng);
      if (a == 0) continue;
      if (pick(rng) == 0) a += 0.5 * frac(rng);
      p.rowind.push_back(j);
      p.rowval.push_back(a);
      minact += a > 0 ? a * p.lb[j] : a * p.ub[j];
      maxact += a > 0 ? a * p.ub[j] : a * p.lb[j];
    }
    p.rowbeg.push_back(static_cast<int64_t>(p.rowind.size()));
    // A side in the upper half of the range (<=) or the lower half (>=).
    const double mid = minact + (maxact - minact) * (0.3 + 0.4 * frac(rng));
    const int side = pick(rng);
    p.rlo.push_back(side == 1 ? -inf : mid - 0.7 * (maxact - minact) * frac(rng));
    p.rup.push_back(side == 2 ? inf : mid);
  }
  p.rowlinear.assign(m, 1);
  ZLMI_prob_buildcolumns(&p);
  return p;
}

// Every point of the box meeting the rows, continuous variables on a grid
// of step 1/4 (a row valid for the problem holds at each of them).
std::vector<std::vector<double>> feasiblepoints(const ZLMI_prob &p)
{
  std::vector<std::vector<double>> out;
  std::vector<double> x(p.lb);
  for (;;) {
    bool ok = true;
    for (int32_t i = 0; i < p.numcon && ok; ++i) {
      double act = 0;
      for (int64_t k = p.rowbeg[i]; k < p.rowbeg[i + 1]; ++k) act += p.rowval[k] * x[p.rowind[k]];
      ok = act >= p.rlo[i] - 1e-9 && act <= p.rup[i] + 1e-9;
    }
    if (ok) out.push_back(x);
    int32_t j = 0;
    while (j < p.numvar && x[j] >= p.ub[j]) x[j] = p.lb[j], ++j;
    if (j == p.numvar) break;
    x[j] += p.isint[j] ? 1.0 : 0.25;
  }
  return out;
}

bool holds(const ZLMI_conflictrow &r, const std::vector<double> &x)
{
  double act = 0;
  for (size_t k = 0; k < r.ind.size(); ++k) act += r.val[k] * x[r.ind[k]];
  const double tol = 1e-7 * std::max(1.0, std::fabs(act));
  return act >= r.lo - tol && act <= r.up + tol;
}

ZLMI_settings settings()
{
  ZLMI_settings s;
  return s;
}

TEST(Conflict, PropagationConflictRowsHoldAtEveryFeasiblePoint)
{
  std::mt19937 rng(7);
  const ZLMI_settings s = settings();
  int32_t derived = 0, conflicts = 0;
  for (int trial = 0; trial < 600; ++trial) {
    // Pure integer problems, then mixed ones.
    const ZLMI_prob p = randomprob(rng, 7, 5, trial < 300 ? 0 : 2);
    const auto points = feasiblepoints(p);
    ZLMI_prob empty;
    empty.numvar = p.numvar;
    for (int dive = 0; dive < 6; ++dive) {
      // Decisions: a few variables fixed at random values of their boxes.
      std::vector<double> lb(p.lb), ub(p.ub);
      ZLMI_proptrail trail;
      std::uniform_int_distribution<int32_t> var(0, p.numvar - 1);
      for (int d = 0; d < 3; ++d) {
        const int32_t j = var(rng);
        if (!p.isint[j]) continue;
        std::uniform_int_distribution<int> value(static_cast<int>(p.lb[j]),
                                                 static_cast<int>(p.ub[j]));
        const double v = value(rng);
        if (v > lb[j]) trail.entries.push_back({j, lb[j], v, true, -1});
        if (v < ub[j]) trail.entries.push_back({j, ub[j], v, false, -1});
        if (v < lb[j] || v > ub[j]) break;
        lb[j] = ub[j] = v;
      }
      if (ZLMI_prob_propagate_trail(p, s, lb.data(), ub.data(), nullptr, &trail, 0)) continue;
      ++conflicts;
      ZLMI_conflictrow row;
      if (!ZLMI_conflict_analyze(p, empty, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(), trail,
                                 &row))
        continue;
      ++derived;
      for (double v : row.val) EXPECT_GT(std::fabs(v), s.minboundchange);
      for (const auto &x : points) ASSERT_TRUE(holds(row, x)) << "trial " << trial;
    }
  }
  // The cases exercise the analysis, not only its refusals.
  EXPECT_GT(conflicts, 100);
  EXPECT_GT(derived, 30);
}

TEST(Conflict, HistoryOfDecisionsOnlyGivesNoRow)
{
  // x0 + x1 <= 1 with both fixed to 1 by decisions: the row alone is
  // violated but no change has a reason.
  ZLMI_prob p;
  p.numvar = 2;
  p.numcon = 1;
  p.lb = {0, 0};
  p.ub = {1, 1};
  p.c = {0, 0};
  p.isint = {1, 1};
  p.rowbeg = {0, 2};
  p.rowind = {0, 1};
  p.rowval = {1, 1};
  p.rlo = {-inf};
  p.rup = {1};
  p.rowlinear = {1};
  ZLMI_prob_buildcolumns(&p);
  const ZLMI_settings s = settings();
  std::vector<double> lb{1, 1}, ub{1, 1};
  ZLMI_proptrail trail;
  trail.entries = {{0, 0, 1, true, -1}, {1, 0, 1, true, -1}};
  ASSERT_FALSE(ZLMI_prob_propagate_trail(p, s, lb.data(), ub.data(), nullptr, &trail, 0));
  EXPECT_EQ(trail.conflictrow, 0);
  ZLMI_prob empty;
  empty.numvar = 2;
  ZLMI_conflictrow row;
  EXPECT_FALSE(ZLMI_conflict_analyze(p, empty, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(),
                                     trail, &row));
}

// 0.9 x + y - z = 0 of integers with x fixed at 67 has no integral point.
// With y and z in narrow boxes the propagation steps their bounds a unit a
// pass until they cross, and the crossing is handed to the analysis as the
// conflict of the row; the divisor test, which no bound explains and which
// gives the analysis nothing, must not cut that short (flugpl's search
// leans on the rows learned so). Where y and z span hundreds of units, or
// have no upper bounds, the divisor test ends the node at once, without a
// conflict row.
TEST(Conflict, RowWithoutIntegralPointsLeavesNarrowBoxesToTheAnalysis)
{
  const struct {
    double yup, zup;
    bool analysed;
  } cases[] = {{18, 75, true}, {500, 600, false}, {inf, inf, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.yup);
    ZLMI_prob p;
    p.numvar = 3;
    p.numcon = 1;
    p.lb = {0, 0, 57};
    p.ub = {100, c.yup, c.zup};
    p.c = {0, 0, 0};
    p.isint = {1, 1, 1};
    p.rowbeg = {0, 3};
    p.rowind = {0, 1, 2};
    p.rowval = {0.9, 1, -1};
    p.rlo = {0};
    p.rup = {0};
    p.rowlinear = {1};
    ZLMI_prob_buildcolumns(&p);
    std::vector<double> lb(p.lb), ub(p.ub);
    lb[0] = ub[0] = 67;
    ZLMI_proptrail trail;
    trail.entries = {{0, 0, 67, true, -1}, {0, 100, 67, false, -1}};
    EXPECT_FALSE(
        ZLMI_prob_propagate_trail(p, settings(), lb.data(), ub.data(), nullptr, &trail, 0));
    EXPECT_EQ(trail.conflictrow, c.analysed ? 0 : -1);
  }
}

// A conflict row that neither side alone shows violated: 1 <= 2x - 2y <= 1
// (x, y in [0, 2]) has no integer point, and propagation empties x's
// domain by rounding between the sides after y + z <= 2 lowered y's upper
// bound to 1 at the decision z = 1. The bound the row implies for x (at
// x's upper bound) starts the analysis, which resolves y's change into
// 2x + 2z <= 5. Without a conflict variable or without both sides of the
// row there is no row.
TEST(Conflict, RoundingBetweenTheSidesOfTheConflictRow)
{
  struct Case {
    const char *name;
    double rlo;
    int32_t conflictvar;
    bool derived;
  };
  const Case cases[] = {
      {"both sides", 1.0, 0, true},
      {"no conflict variable", 1.0, -1, false},
      {"one side", -inf, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLMI_prob p;
    p.numvar = 3;
    p.numcon = 2;
    p.lb = {0, 0, 0};
    p.ub = {2, 2, 1};
    p.c = {0, 0, 0};
    p.isint = {1, 1, 1};
    p.rowbeg = {0, 2, 4};
    p.rowind = {0, 1, 1, 2};
    p.rowval = {2, -2, 1, 1};
    p.rlo = {c.rlo, -inf};
    p.rup = {1, 2};
    p.rowlinear = {1, 1};
    ZLMI_prob_buildcolumns(&p);
    const ZLMI_settings s = settings();
    const std::vector<double> lb{0, 0, 1}, ub{2, 1, 1};
    ZLMI_proptrail trail;
    trail.entries = {{2, 0, 1, true, -1}, {1, 2, 1, false, 1}};
    trail.conflictrow = 0;
    trail.conflictvar = c.conflictvar;
    ZLMI_prob empty;
    empty.numvar = 3;
    ZLMI_conflictrow row;
    ASSERT_EQ(ZLMI_conflict_analyze(p, empty, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(),
                                    trail, &row),
              c.derived);
    if (!c.derived) continue;
    EXPECT_EQ(row.ind, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(row.val, (std::vector<double>{2, 2}));
    EXPECT_EQ(row.lo, -inf);
    // The side is moved out by the rounding of the combined terms, no more.
    EXPECT_GE(row.up, 5.0);
    EXPECT_NEAR(row.up, 5.0, 1e-13);
  }
}

// Resolving x + 1e-7 y <= 0.5 with x's rise by x - z >= 0 at the decision
// z = 1 leaves z + 1e-7 y <= 0.5. The term of y is too small to keep: it is
// relaxed with y's global lower bound into z <= 0.5 when y has one, and
// without one there is no row (no coefficient of magnitude 1e-6 or less
// ever enters a row).
TEST(Conflict, TinyTermsOfTheResolvedRowNeedAGlobalBound)
{
  for (double ylo : {0.0, -inf}) {
    SCOPED_TRACE(ylo);
    ZLMI_prob p;
    p.numvar = 3;
    p.numcon = 2;
    p.lb = {0, ylo, 0};
    p.ub = {1, 4, 1};
    p.c = {0, 0, 0};
    p.isint = {1, 0, 1};
    p.rowbeg = {0, 2, 4};
    p.rowind = {0, 1, 0, 2};
    p.rowval = {1, 1e-7, 1, -1};
    p.rlo = {-inf, 0};
    p.rup = {0.5, inf};
    p.rowlinear = {1, 1};
    ZLMI_prob_buildcolumns(&p);
    const ZLMI_settings s = settings();
    const std::vector<double> lb{1, ylo, 1}, ub{1, 4, 1};
    ZLMI_proptrail trail;
    trail.entries = {{2, 0, 1, true, -1}, {0, 0, 1, true, 1}};
    trail.conflictrow = 0;
    ZLMI_prob empty;
    empty.numvar = 3;
    ZLMI_conflictrow row;
    const bool derived = ZLMI_conflict_analyze(p, empty, s, p.lb.data(), p.ub.data(), lb.data(),
                                               ub.data(), trail, &row);
    ASSERT_EQ(derived, std::isfinite(ylo));
    if (!derived) continue;
    EXPECT_EQ(row.ind, std::vector<int32_t>{2});
    EXPECT_EQ(row.val, std::vector<double>{1.0});
    EXPECT_GE(row.up, 0.5);
    EXPECT_NEAR(row.up, 0.5, 1e-13);
  }
}

TEST(Conflict, DualRayRowsHoldForAnyMultipliers)
{
  std::mt19937 rng(11);
  const ZLMI_settings s = settings();
  std::normal_distribution<double> mult(0.0, 1.0);
  int32_t derived = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const ZLMI_prob p = randomprob(rng, 6, 4);
    const auto points = feasiblepoints(p);
    std::vector<double> y(p.numcon);
    for (double &v : y) v = mult(rng);
    // Multipliers on sides that do not exist give nothing.
    for (int32_t i = 0; i < p.numcon; ++i)
      if ((y[i] > 0 && std::isinf(p.rlo[i])) || (y[i] < 0 && std::isinf(p.rup[i]))) y[i] = -y[i];
    // A node box: a vertex of the global box, so that some rows show it
    // infeasible.
    std::vector<double> lb(p.lb), ub(p.ub);
    for (int32_t j = 0; j < p.numvar; ++j) {
      if (rng() % 2)
        ub[j] = lb[j];
      else
        lb[j] = ub[j];
    }
    for (bool infeasible : {true, false}) {
      double cutoff = 0.0;
      if (!infeasible) {
        double best = inf;
        for (const auto &x : points) {
          double obj = 0;
          for (int32_t j = 0; j < p.numvar; ++j) obj += p.c[j] * x[j];
          best = std::min(best, obj);
        }
        cutoff = std::isfinite(best) ? best + 1 : 0.0;
      }
      ZLMI_conflictrow row;
      if (!ZLMI_conflict_dualray(p, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(), y,
                                 infeasible, cutoff, &row))
        continue;
      ++derived;
      for (const auto &x : points) {
        double obj = 0;
        for (int32_t j = 0; j < p.numvar; ++j) obj += p.c[j] * x[j];
        if (!infeasible && obj > cutoff) continue;
        ASSERT_TRUE(holds(row, x)) << "trial " << trial << " infeasible " << infeasible;
      }
      // The row is violated in the node it came from.
      double maxact = 0;
      for (size_t k = 0; k < row.ind.size(); ++k)
        maxact += row.val[k] * (row.val[k] > 0 ? ub[row.ind[k]] : lb[row.ind[k]]);
      EXPECT_LT(maxact, row.lo);
    }
  }
  EXPECT_GT(derived, 20);
}

TEST(Conflict, DualRayRowsWithCutRowsHold)
{
  // Cut rows a x <= up valid for every integer solution (up the largest
  // a x over the feasible points) join the sum with nonpositive
  // multipliers: at nodes (vertices of the box) that violate a cut, the
  // rows derived hold at every feasible point, and more nodes give a row
  // than from the rows alone; a positive multiplier on a cut gives none,
  // and multipliers that do not match the cut rows in number leave the cut
  // rows out.
  std::mt19937 rng(31);
  const ZLMI_settings s = settings();
  std::normal_distribution<double> mult(0.0, 1.0);
  std::uniform_int_distribution<int> coef(-3, 3);
  int32_t withcuts = 0, without = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const ZLMI_prob p = randomprob(rng, 6, 3);
    const auto points = feasiblepoints(p);
    if (points.empty()) continue;
    std::vector<ZLMI_cut *> owned;
    std::vector<const ZLMI_cut *> cuts;
    for (int k = 0; k < 3; ++k) {
      std::vector<int32_t> ind;
      std::vector<double> val;
      for (int32_t j = 0; j < p.numvar; ++j)
        if (const int a = coef(rng); a != 0) {
          ind.push_back(j);
          val.push_back(a);
        }
      if (ind.empty()) continue;
      double up = -inf;
      for (const auto &x : points) {
        double act = 0.0;
        for (size_t e = 0; e < ind.size(); ++e) act += val[e] * x[ind[e]];
        up = std::max(up, act);
      }
      ZLMI_cut *cut = nullptr;
      ASSERT_EQ(ZLMI_cut_create(ind.data(), val.data(), static_cast<int32_t>(ind.size()), up, &cut),
                0);
      owned.push_back(cut);
      cuts.push_back(cut);
    }
    // The node: a vertex of the box; a cut it violates gets multiplier -1,
    // the rows small random ones (none in every other trial).
    std::vector<double> lb(p.lb), ub(p.ub);
    for (int32_t j = 0; j < p.numvar; ++j) (rng() % 2 ? ub[j] : lb[j]) = rng() % 2 ? lb[j] : ub[j];
    std::vector<double> y(p.numcon + cuts.size(), 0.0);
    for (int32_t i = 0; i < p.numcon; ++i) {
      y[i] = trial % 2 ? 0.1 * mult(rng) : 0.0;
      if ((y[i] > 0 && std::isinf(p.rlo[i])) || (y[i] < 0 && std::isinf(p.rup[i]))) y[i] = -y[i];
    }
    for (size_t k = 0; k < cuts.size(); ++k) {
      double act = 0.0;
      for (size_t e = 0; e < cuts[k]->ind.size(); ++e) act += cuts[k]->val[e] * lb[cuts[k]->ind[e]];
      if (act > cuts[k]->up + 0.5) {
        y[p.numcon + k] = -1.0;
        break;
      }
    }
    ZLMI_conflictrow row, alone;
    const std::vector<double> rowsonly(y.begin(), y.begin() + p.numcon);
    if (ZLMI_conflict_dualray(p, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(), rowsonly, true,
                              0.0, &alone))
      ++without;
    if (ZLMI_conflict_dualray(p, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(), y, true, 0.0,
                              &row, &cuts)) {
      ++withcuts;
      for (const auto &x : points) ASSERT_TRUE(holds(row, x));
    }
    // The same multipliers without a matching cut list: the rows alone.
    ZLMI_conflictrow ignored;
    const std::vector<const ZLMI_cut *> fewer(cuts.begin(), cuts.end() - (cuts.empty() ? 0 : 1));
    EXPECT_EQ(ZLMI_conflict_dualray(p, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(), y, true,
                                    0.0, &ignored, cuts.empty() ? nullptr : &fewer),
              ZLMI_conflict_dualray(p, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(), rowsonly,
                                    true, 0.0, &alone));
    if (!cuts.empty()) {
      std::vector<double> wrong(y);
      wrong[p.numcon] = 1.0;
      EXPECT_FALSE(ZLMI_conflict_dualray(p, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(),
                                         wrong, true, 0.0, &ignored, &cuts));
    }
    for (ZLMI_cut *&cut : owned) ZLMI_cut_release(&cut, false);
  }
  EXPECT_GT(withcuts, without);
  EXPECT_GT(withcuts, 15);
}

TEST(Conflict, DualRayNeedsTheSidesItsMultipliersUse)
{
  ZLMI_prob p;
  p.numvar = 1;
  p.numcon = 1;
  p.lb = {0};
  p.ub = {1};
  p.c = {1};
  p.isint = {1};
  p.rowbeg = {0, 1};
  p.rowind = {0};
  p.rowval = {1};
  p.rlo = {-inf};
  p.rup = {0.5};
  p.rowlinear = {1};
  ZLMI_prob_buildcolumns(&p);
  const ZLMI_settings s = settings();
  std::vector<double> lb{1}, ub{1};
  ZLMI_conflictrow row;
  // A positive multiplier needs a lower side, which the row lacks.
  EXPECT_FALSE(ZLMI_conflict_dualray(p, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(), {1.0},
                                     true, 0.0, &row));
  // The upper side with -1: -x >= -0.5, which x = 1 violates, rounded for
  // the integer x to -x >= 0.
  ASSERT_TRUE(ZLMI_conflict_dualray(p, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(), {-1.0},
                                    true, 0.0, &row));
  EXPECT_EQ(row.ind, std::vector<int32_t>{0});
  EXPECT_DOUBLE_EQ(row.val[0], -1.0);
  EXPECT_DOUBLE_EQ(row.lo, 0.0);
}

// x + 5e-7 y <= 0.5 (x integer in [0, 1], y continuous) with multiplier -1
// proves x = 1 infeasible. The term of y is too small to keep: it is relaxed
// with y's global lower bound (-5e-7 y >= -5e-7 lb), and without one there
// is no row. At lower bound 0 the rounding of -x >= -0.5 gives -x >= 0; at
// lower bound -1e6 the relaxed row -x >= -1 holds at x = 1 (as the problem
// does with y = -1e6), so there is no row. A term below the ray tolerance
// (1e-13 y) is no different: dropped without y's bound, the row would cut
// off x = 1, y = -1e13.
TEST(Conflict, DualRayRelaxesTinyTermsWithGlobalBounds)
{
  struct Case {
    double coef, ylo;
    bool derived;
  };
  for (const Case &c : {Case{5e-7, 0.0, true}, Case{5e-7, -1e6, false}, Case{5e-7, -inf, false},
                        Case{1e-13, 0.0, true}, Case{1e-13, -inf, false}}) {
    SCOPED_TRACE(testing::Message() << c.coef << " " << c.ylo);
    ZLMI_prob p;
    p.numvar = 2;
    p.numcon = 1;
    p.lb = {0, c.ylo};
    p.ub = {1, 4};
    p.c = {0, 0};
    p.isint = {1, 0};
    p.rowbeg = {0, 2};
    p.rowind = {0, 1};
    p.rowval = {1, c.coef};
    p.rlo = {-inf};
    p.rup = {0.5};
    p.rowlinear = {1};
    ZLMI_prob_buildcolumns(&p);
    const ZLMI_settings s = settings();
    const std::vector<double> lb{1, std::isinf(c.ylo) ? 0.0 : c.ylo}, ub{1, 4};
    ZLMI_conflictrow row;
    ASSERT_EQ(ZLMI_conflict_dualray(p, s, p.lb.data(), p.ub.data(), lb.data(), ub.data(), {-1.0},
                                    true, 0.0, &row),
              c.derived);
    if (!c.derived) continue;
    EXPECT_EQ(row.ind, std::vector<int32_t>{0});
    EXPECT_DOUBLE_EQ(row.val[0], -1.0);
    EXPECT_NEAR(row.lo, 0.0, 1e-12);
  }
}

ZLMI_conflictrow makerow(std::vector<int32_t> ind, std::vector<double> val, double lo, double up)
{
  return ZLMI_conflictrow{std::move(ind), std::move(val), lo, up};
}

// Gathering rows out of stores: the useful-only filter, one copy per key
// of the propagation-conflict rows across the stores of one gathering, the
// cut of each kind to its cap by the conflict order, and the batch that
// hands rows back.
TEST(ConflictStore, ExportTrimAndBatch)
{
  ZLMI_prob p;
  p.numvar = 3;
  p.isint = {1, 1, 0};
  p.lb = {0, 0, 0};
  p.ub = {5, 5, 5};
  ZLMI_conflictstore a, b;
  ZLMI_conflictstore_init(&a, p);
  ZLMI_conflictstore_init(&b, p);
  // In a: two dual-ray rows (one passed 5 times without any reduction),
  // one cutoff row and one propagation-conflict row; b holds the same
  // propagation-conflict row and another one.
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&a, makerow({0, 1}, {1, 1}, 1, inf), 0));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&a, makerow({0, 1}, {1, 2}, 1, inf), 0));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&a, makerow({1, 2}, {1, 1}, -inf, 4), 1));
  const ZLMI_conflictrow shared = makerow({0, 2}, {2, 1}, -inf, 3);
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&a, shared, 2));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&b, shared, 2));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&b, makerow({1, 2}, {3, 1}, -inf, 6), 2));
  a.passes[1] = 5;

  for (bool useful : {false, true}) {
    std::vector<ZLMI_conflictexport> g[3];
    std::vector<ZLMI_conflictexport> *out[3] = {&g[0], &g[1], &g[2]};
    std::unordered_set<uint64_t> keys;
    ASSERT_EQ(ZLMI_conflictstore_export(a, out, &keys, useful), ZLMI_RES_OK);
    ASSERT_EQ(ZLMI_conflictstore_export(b, out, &keys, useful), ZLMI_RES_OK);
    EXPECT_EQ(g[0].size(), useful ? 1u : 2u);
    EXPECT_EQ(g[0][0].row.val, (std::vector<double>{1, 1}));
    EXPECT_EQ(g[1].size(), 1u);
    ASSERT_EQ(g[2].size(), 2u) << "the shared row goes once";
    EXPECT_EQ(g[2][0].key, ZLMI_conflictrow_hash(shared));
    EXPECT_EQ(g[2][1].row.up, 6.0);
  }
  // A kind left out is skipped.
  std::vector<ZLMI_conflictexport> only;
  std::vector<ZLMI_conflictexport> *out[3] = {nullptr, &only, nullptr};
  ASSERT_EQ(ZLMI_conflictstore_export(a, out, nullptr, false), ZLMI_RES_OK);
  EXPECT_EQ(only.size(), 1u);

  // 105 gathered dual-ray rows are cut to the 100 the order ranks first:
  // the younger, then the higher score per pass (never passed first).
  std::vector<ZLMI_conflictexport> many, cutoffs(75), none;
  for (int k = 0; k < 105; ++k) {
    ZLMI_conflictexport e;
    e.row = makerow({0}, {double(k + 1)}, 1, inf);
    e.age = k % 7;
    e.passes = k % 3;
    e.score = double(k % 5);
    many.push_back(e);
  }
  std::vector<ZLMI_conflictexport> sorted = many;
  std::stable_sort(sorted.begin(), sorted.end(), ZLMI_conflict_exportcompare);
  std::vector<ZLMI_conflictexport> *trim[3] = {&many, &cutoffs, &none};
  ZLMI_conflict_trimexport(trim);
  ASSERT_EQ(many.size(), 100u);
  EXPECT_EQ(cutoffs.size(), 75u);
  for (size_t k = 1; k < many.size(); ++k)
    EXPECT_FALSE(ZLMI_conflict_exportcompare(many[k], many[k - 1])) << k;
  // The five dropped are ranked last: nothing kept ranks after them.
  for (size_t k = 100; k < sorted.size(); ++k)
    EXPECT_FALSE(ZLMI_conflict_exportcompare(sorted[k], many.back())) << k;

  // The batch: every row joins at age 0 with its kind; a propagation-
  // conflict row whose key is held is not taken twice.
  ZLMI_conflictstore c;
  ZLMI_conflictstore_init(&c, p);
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&c, shared, 2));
  int32_t added = -1;
  ASSERT_EQ(ZLMI_conflictstore_addrows(
                &c, {makerow({0, 1}, {1, 1}, 1, inf), shared, makerow({1, 2}, {1, 1}, -inf, 4)},
                {0, 2, 1}, &added),
            ZLMI_RES_OK);
  EXPECT_EQ(added, 2);
  ASSERT_EQ(ZLMI_conflictstore_getnumrows(c), 3);
  EXPECT_EQ(c.kind, (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(c.age, (std::vector<int64_t>{0, 0, 0}));
  EXPECT_TRUE(c.dirty);
  EXPECT_EQ(c.keymap.size(), 1u);
}

TEST(ConflictStore, CapsKeysAgesAndOneVariableRows)
{
  ZLMI_prob p;
  p.numvar = 3;
  p.isint = {1, 1, 0};
  p.lb = {0, 0, 0};
  p.ub = {5, 5, 5};
  ZLMI_conflictstore store;
  ZLMI_conflictstore_init(&store, p);
  const ZLMI_settings s = settings();

  // 101 dual-ray rows: the oldest leaves and its statistics are kept.
  for (int k = 0; k < 101; ++k) {
    ASSERT_TRUE(
        ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1.0, double(k + 1)}, 1, inf), 0));
    ZLMI_conflictstore_record(&store, 1, {});
  }
  store.passes[0] = 7;  // the first row, the oldest
  ZLMI_conflictstore_trim(&store, ZLMI_CONFLICT_DUALRAY, 100);
  EXPECT_EQ(ZLMI_conflictstore_getnumrows(store), 100);
  EXPECT_EQ(store.removedcalls[ZLMI_CONFLICT_DUALRAY], 7);

  // Propagation-conflict rows are unique by key.
  const ZLMI_conflictrow r = makerow({0, 2}, {2.0, 1.0}, -inf, 3);
  EXPECT_TRUE(ZLMI_conflictstore_addrow(&store, r, ZLMI_CONFLICT_PROPAGATION));
  EXPECT_FALSE(ZLMI_conflictstore_addrow(&store, r, ZLMI_CONFLICT_PROPAGATION));
  EXPECT_EQ(ZLMI_conflictstore_getnumrows(store), 101);

  // A row that reduces stays young; old rows are purged.
  ZLMI_conflictstore_record(&store, 200, {100});
  ZLMI_conflictstore_purgeold(&store, s);
  EXPECT_EQ(ZLMI_conflictstore_getnumrows(store), 1);
  EXPECT_EQ(store.kind[0], ZLMI_CONFLICT_PROPAGATION);
  ZLMI_conflictstore_compile(&store, p);
  EXPECT_EQ(store.compiled.numcon, 1);
  EXPECT_EQ(store.compiled.colbeg.size(), 4u);

  // One-variable rows tighten global bounds by more than 1e-6 only, and a
  // coefficient range above 1e8 is refused.
  std::vector<double> glb(p.lb), gub(p.ub);
  int64_t tightened = 0;
  EXPECT_FALSE(ZLMI_conflict_acceptrow(s, p, makerow({0}, {2.0}, 3.0, inf), glb.data(), gub.data(),
                                       &tightened));
  EXPECT_EQ(glb[0], 2.0);  // x0 >= 1.5, rounded up
  EXPECT_FALSE(ZLMI_conflict_acceptrow(s, p, makerow({2}, {1.0}, -inf, 5.0 - 1e-8), glb.data(),
                                       gub.data(), &tightened));
  EXPECT_EQ(gub[2], 5.0);
  EXPECT_EQ(tightened, 1);
  EXPECT_FALSE(ZLMI_conflict_acceptrow(s, p, makerow({0, 1}, {1e-5, 1e4}, 1.0, inf), glb.data(),
                                       gub.data(), &tightened));
  EXPECT_TRUE(ZLMI_conflict_acceptrow(s, p, makerow({0, 1}, {1.0, 1e4}, 1.0, inf), glb.data(),
                                      gub.data(), &tightened));
}

TEST(ConflictStore, KindsThatDoNotPayAreSwitchedOff)
{
  ZLMI_prob p;
  p.numvar = 2;
  p.isint = {1, 1};
  ZLMI_conflictstore store;
  ZLMI_conflictstore_init(&store, p);
  ZLMI_settings s = settings();
  s.conflictswitchoff = 3;
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, 1}, -inf, 1), 2));
  bool on[3] = {true, true, true};
  // Few passes: no judgement yet.
  ZLMI_conflictstore_record(&store, 500, {});
  ZLMI_conflictstore_judge(&store, s, on);
  EXPECT_TRUE(on[ZLMI_CONFLICT_PROPAGATION]);
  // 1500 passes without a reduction: three strikes at once switch it off
  // and its rows leave.
  ZLMI_conflictstore_record(&store, 1000, {});
  ZLMI_conflictstore_judge(&store, s, on);
  EXPECT_FALSE(on[ZLMI_CONFLICT_PROPAGATION]);
  EXPECT_EQ(ZLMI_conflictstore_getnumrows(store), 0);
  // A limit of -1 never switches off.
  s.dualrayswitchoff = -1;
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, 1}, 1, inf), 0));
  ZLMI_conflictstore_record(&store, 5000, {});
  for (int k = 0; k < 20; ++k) ZLMI_conflictstore_judge(&store, s, on);
  EXPECT_TRUE(on[ZLMI_CONFLICT_DUALRAY]);
}

// The limits of the store per kind. Trimming: one row over the cap removes
// the oldest row of that kind only (the first of equal ages), its passes
// and score going to the kind's removed figures. Purging: per analysis
// level, a row at its age limit stays and one past it leaves.
TEST(ConflictStore, CapsAndAgeLimitsPerKind)
{
  ZLMI_prob p;
  p.numvar = 2;
  p.isint = {1, 1};
  struct Trim {
    int32_t kind, cap;
  };
  for (const Trim &c : {Trim{ZLMI_CONFLICT_DUALRAY, 100}, Trim{ZLMI_CONFLICT_CUTOFF, 75},
                        Trim{ZLMI_CONFLICT_PROPAGATION, 1000}}) {
    SCOPED_TRACE(c.kind);
    ZLMI_conflictstore store;
    ZLMI_conflictstore_init(&store, p);
    // A row of another kind, older than all, is not touched.
    const int32_t other = (c.kind + 1) % 3;
    ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, -1}, 0, inf), other));
    store.age[0] = 1000000;
    for (int32_t k = 0; k <= c.cap; ++k)
      ASSERT_TRUE(
          ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, double(k + 2)}, 1, inf), c.kind));
    // Rows 5 and 9 of the kind share the largest age: row 5 goes.
    store.age[6] = store.age[10] = 50;
    store.passes[6] = 11;
    store.score[6] = 2.5;
    ZLMI_conflictstore_trim(&store, c.kind, c.cap);
    EXPECT_EQ(ZLMI_conflictstore_getnumrows(store), c.cap + 1);
    EXPECT_EQ(store.removedcalls[c.kind], 11);
    EXPECT_EQ(store.removedscore[c.kind], 2.5);
    EXPECT_EQ(store.removedcalls[other], 0);
    int32_t ofkind = 0, aged = 0;
    for (int32_t r = 0; r < ZLMI_conflictstore_getnumrows(store); ++r) {
      ofkind += store.kind[r] == c.kind;
      aged += store.age[r] == 50;
      EXPECT_NE(store.rows[r].val[1], 7.0);  // the row of row 5
    }
    EXPECT_EQ(ofkind, c.cap);
    EXPECT_EQ(aged, 1);
    // At the cap nothing more goes.
    ZLMI_conflictstore_trim(&store, c.kind, c.cap);
    EXPECT_EQ(ZLMI_conflictstore_getnumrows(store), c.cap + 1);
  }

  struct Purge {
    int32_t dualraylevel, conflictlevel;
    int64_t dualrayage, conflictage;
  };
  for (const Purge &c : {Purge{1, 1, 10, 100}, Purge{2, 2, 100, 100}, Purge{-1, -1, 10, 100}}) {
    SCOPED_TRACE(c.dualraylevel);
    ZLMI_settings s = settings();
    s.dualraylevel = c.dualraylevel;
    s.conflictlevel = c.conflictlevel;
    ASSERT_TRUE(ZLMI_settings_resolveconflicts(&s, false));
    ZLMI_conflictstore store;
    ZLMI_conflictstore_init(&store, p);
    const int64_t limit[3] = {c.dualrayage, c.dualrayage, c.conflictage};
    for (int32_t kind = 0; kind < 3; ++kind)
      for (int64_t extra = 0; extra < 2; ++extra) {
        ASSERT_TRUE(ZLMI_conflictstore_addrow(
            &store, makerow({0, 1}, {double(kind + 1), double(extra + 1)}, 1, inf), kind));
        store.age.back() = limit[kind] + extra;
        store.passes.back() = 3;
        store.score.back() = 0.5;
      }
    ZLMI_conflictstore_purgeold(&store, s);
    ASSERT_EQ(ZLMI_conflictstore_getnumrows(store), 3);
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(store.age[r], limit[store.kind[r]]);
    for (int32_t kind = 0; kind < 3; ++kind) {
      EXPECT_EQ(store.removedcalls[kind], 3);
      EXPECT_EQ(store.removedscore[kind], 0.5);
    }
  }
}

// Every node makes a pass of every held row; a pass that tightened a bound
// makes the row young again and scores the number of variables over the
// row's nonzeros (a short row scores more).
TEST(ConflictStore, PassesThatTightenScoreByRowLength)
{
  ZLMI_prob p;
  p.numvar = 6;
  p.isint.assign(6, 1);
  ZLMI_conflictstore store;
  ZLMI_conflictstore_init(&store, p);
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, 1}, 1, inf), 0));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1, 2}, {1, 1, 1}, 1, inf), 1));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({3, 4}, {1, -1}, -inf, 0), 2));
  ZLMI_conflictstore_record(&store, 4, {});
  ZLMI_conflictstore_record(&store, 3, {0, 1});
  EXPECT_EQ(store.passes, (std::vector<int64_t>{7, 7, 7}));
  EXPECT_EQ(store.age, (std::vector<int64_t>{0, 0, 7}));
  EXPECT_EQ(store.score, (std::vector<double>{3.0, 2.0, 0.0}));
}

// The strike table of the switch-off rule: with more than 1000 passes a
// score per pass below 0.1 strikes once, below 0.05 twice, below 0.025
// three times, and one of at least 0.1 clears the strikes; 1000 passes or
// fewer are not judged.
TEST(ConflictStore, StrikesPerReductionRatio)
{
  struct Case {
    int64_t passes;
    double score;
    int32_t before, after;
  };
  const Case cases[] = {
      {2000, 400.0, 5, 0},  // 0.2
      {2000, 200.0, 5, 0},  // 0.1
      {2000, 180.0, 5, 6},  // 0.09
      {2000, 98.0, 5, 7},   // 0.049
      {2000, 48.0, 5, 8},   // 0.024
      {2000, 0.0, 0, 3},    // 0
      {1000, 0.0, 5, 5},    // not judged
  };
  ZLMI_prob p;
  p.numvar = 2;
  p.isint = {1, 1};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.score);
    ZLMI_settings s = settings();
    s.dualrayswitchoff = 100;
    ZLMI_conflictstore store;
    ZLMI_conflictstore_init(&store, p);
    // Half the passes in a row held, half in removed ones.
    ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, 1}, 1, inf), 0));
    store.passes[0] = c.passes / 2;
    store.score[0] = c.score / 2;
    store.removedcalls[0] = c.passes - c.passes / 2;
    store.removedscore[0] = c.score - c.score / 2;
    store.strikes[0] = c.before;
    bool on[3] = {true, true, true};
    ZLMI_conflictstore_judge(&store, s, on);
    EXPECT_EQ(store.strikes[0], c.after);
    EXPECT_TRUE(on[0]);
    // A strike that reaches the limit switches the kind off; its rows stay
    // (only propagation-conflict rows leave with their kind).
    if (c.after <= c.before) continue;
    s.dualrayswitchoff = c.after;
    store.strikes[0] = c.before;
    ZLMI_conflictstore_judge(&store, s, on);
    EXPECT_FALSE(on[0]);
    EXPECT_EQ(ZLMI_conflictstore_getnumrows(store), 1);
  }
}

// A learned row x + y >= 3 (x integer, y continuous, both in [0, 2]) lifts
// x and y to 1 when it may tighten every variable, x alone when it may
// tighten integer variables only; it still proves a node with x <= 1 and
// y <= 0.5 infeasible.
TEST(ConflictStore, LearnedRowsOfConicProblemsTightenIntegersOnly)
{
  ZLMI_prob p;
  p.numvar = 2;
  p.isint = {1, 0};
  p.lb = {0, 0};
  p.ub = {2, 2};
  p.rowbeg = {0};
  ZLMI_prob_buildcolumns(&p);
  ZLMI_conflictstore store;
  ZLMI_conflictstore_init(&store, p);
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, 1}, 3, inf), 0));
  ZLMI_conflictstore_compile(&store, p);
  const ZLMI_settings s = settings();
  struct Case {
    bool intonly;
    double xup, yup;
    bool infeasible;
    double xlo, ylo;
  };
  for (const Case &c : {Case{false, 2, 2, false, 1, 1}, Case{true, 2, 2, false, 1, 0},
                        Case{true, 1, 0.5, true, 0, 0}}) {
    SCOPED_TRACE(c.intonly);
    std::vector<double> lb{0, 0}, ub{c.xup, c.yup};
    ZLMI_propbox box;
    ASSERT_EQ(ZLMI_propbox_init(&box, p, &store.compiled, lb.data(), ub.data()), 0);
    ZLMI_propbox_setextraintonly(&box, c.intonly);
    char infeasible = 0;
    ASSERT_EQ(ZLMI_con_propagate(&box, p.numcon, s, &infeasible, nullptr, nullptr, false), 0);
    EXPECT_EQ(infeasible != 0, c.infeasible);
    if (c.infeasible) continue;
    EXPECT_EQ(lb[0], c.xlo);
    EXPECT_NEAR(lb[1], c.ylo, 1e-8);
  }
}

// Emptied for a restart, the store keeps what the switch-off rule counts:
// the rows' passes and scores join the removed figures and the strikes
// stay, so a kind that did not pay before the restart is judged on all its
// rows.
TEST(ConflictStore, ClearedRowsKeepTheirStatistics)
{
  ZLMI_prob p;
  p.numvar = 2;
  p.isint = {1, 1};
  ZLMI_conflictstore store;
  ZLMI_conflictstore_init(&store, p);
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, 1}, 1, inf), 0));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, 2}, 1, inf), 0));
  ASSERT_TRUE(ZLMI_conflictstore_addrow(&store, makerow({0, 1}, {1, -1}, -inf, 0), 2));
  store.passes = {600, 500, 40};
  store.score = {1.0, 2.0, 4.0};
  store.removedcalls[0] = 100;
  store.removedscore[0] = 0.5;
  store.strikes[0] = 4;
  ZLMI_conflictstore_clearrows(&store, p);
  EXPECT_EQ(ZLMI_conflictstore_getnumrows(store), 0);
  EXPECT_TRUE(store.keymap.empty());
  EXPECT_EQ(store.removedcalls[0], 1200);
  EXPECT_EQ(store.removedscore[0], 3.5);
  EXPECT_EQ(store.removedcalls[2], 40);
  EXPECT_EQ(store.removedscore[2], 4.0);
  EXPECT_EQ(store.strikes[0], 4);
  // 1200 passes at a ratio below 0.025: three strikes reach a limit of 7.
  ZLMI_settings s = settings();
  s.dualrayswitchoff = 7;
  bool on[3] = {true, true, true};
  ZLMI_conflictstore_judge(&store, s, on);
  EXPECT_FALSE(on[ZLMI_CONFLICT_DUALRAY]);
}

TEST(ConflictSettings, LevelsResolveIntoSwitches)
{
  ZLMI_settings s;
  ASSERT_TRUE(ZLMI_settings_resolveconflicts(&s, false));
  EXPECT_TRUE(s.conflicton);
  EXPECT_EQ(s.conflictswitchoff, 1000);
  EXPECT_EQ(s.dualrayage, 10);
  ZLMI_settings c;
  ASSERT_TRUE(ZLMI_settings_resolveconflicts(&c, true));  // automatic: level 2 with cones
  EXPECT_EQ(c.dualrayswitchoff, -1);
  EXPECT_EQ(c.dualrayage, 100);
  EXPECT_EQ(c.dualraytol, 1e-6);
  ZLMI_settings off;
  off.conflictlevel = 0;
  off.dualraylevel = 0;
  ASSERT_TRUE(ZLMI_settings_resolveconflicts(&off, false));
  EXPECT_FALSE(off.conflicton);
  EXPECT_FALSE(off.dualrayon[0] || off.dualrayon[1]);
  ZLMI_settings bad;
  bad.dualraylevel = 3;
  EXPECT_FALSE(ZLMI_settings_resolveconflicts(&bad, false));
}

// ---- Learned rows of whole searches ---------------------------------------------------------

using presolvecase::Dense;

// A small problem whose search branches and meets infeasible and cut-off
// nodes: binaries and small integers in equations and knapsack rows with
// odd coefficients, sometimes a continuous variable (enumerated at its
// integer values, which are feasible points like any other).
Dense searchproblem(std::mt19937 &rng)
{
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  Dense d;
  const int n = pick(12, 14);
  for (int j = 0; j < n; ++j) {
    const double l = pick(-1, 0), u = l + (j % 3 == 0 ? 2 : 1);
    d.addvar(pick(-9, 3), l, u, j != n - 1 || rng() % 2 == 0);
  }
  const int m = pick(2, 4);
  for (int i = 0; i < m; ++i) {
    std::vector<double> a(n, 0.0);
    double sum = 0.0;
    for (int j = 0; j < n; ++j)
      if (rng() % 3 != 0) sum += std::fabs(a[j] = pick(-7, 9));
    const double side = std::floor(sum * (0.2 + 0.3 * static_cast<double>(rng() % 100) / 100.0));
    switch (rng() % 3) {
    case 0: d.addrow(a, side, side); break;
    case 1: d.addrow(a, -inf, side); break;
    default: d.addrow(a, -side, side + 2);
    }
  }
  return d;
}

class ConflictSearch : public presolvecase::TaskFixture {};

// Random searches with every analysis on and nothing switched off, the
// heuristics off so that the search keeps worse incumbents for a while. At
// each round's end every row the store holds and every global bound keep
// the feasible points (found by enumeration) that the search still needs:
// with the incumbent's reductions (reduced-cost fixing, the objective
// propagation, cutoff rows) those better than the cutoff, without them
// every one. Pure integer searches still end at the enumerated optimum, and
// the cases make rows of every kind.
TEST_F(ConflictSearch, StoredRowsNeverCutOffAFeasiblePoint)
{
  std::mt19937 rng(5);
  int64_t made[2][3] = {}, checked[2] = {0, 0};
  for (int t = 0; t < 400; ++t) {
    SCOPED_TRACE(t);
    const Dense d = searchproblem(rng);
    const bool incumbentfree = t % 2 == 1;
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    load(d, ZLM_OBJECTIVE_SENSE_MINIMIZE);
    for (auto [k, v] :
         std::vector<std::pair<int32_t, int32_t>>{{ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF},
                                                  {ZLM_IPAR_MIO_SYMMETRY_LEVEL, 0},
                                                  {ZLM_IPAR_MIO_MAX_NUM_RESTARTS, 0},
                                                  {ZLM_IPAR_MIO_HEURISTIC_LEVEL, 0},
                                                  {ZLM_IPAR_MIO_CONFLICT_ANALYSIS_LEVEL, 2},
                                                  {ZLM_IPAR_MIO_DUAL_RAY_ANALYSIS_LEVEL, 2},
                                                  {ZLM_IPAR_NUM_THREADS, 1}})
      ASSERT_EQ(ZLM_putintparam(task, k, v), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 0.0), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_ABS_GAP, 0.0), 0);
    ZLMI_prob prob;
    ASSERT_EQ(miomain_buildfromtask(task, &prob), 0);
    // Every other pair of searches with two jobs, whose rounds take two
    // nodes.
    ZLMI_settings s = ZLMI_settings_fromtask(task, t % 4 < 2 ? 1 : 2, prob.sign);
    if (incumbentfree) s.redcostfixing = s.nodeobjprop = s.presolveobjprop = false;
    ZLMI_zlmi o(task, s, std::move(prob));
    const ZLMI_prob &p = o.prob;
    std::vector<std::vector<double>> points;
    double best = inf;
    presolvecase::eachpoint(d, [&](const std::vector<double> &x) {
      if (ZLMI_prob_maxviol(p, x.data()) > 1e-9) return;
      points.push_back(x);
      best = std::min(best, ZLMI_prob_linobj(p, x.data()));
    });
    bool ok = true;
    o.callback = [&](int32_t event) {
      // The analyses are switched on by now, before the first node.
      if (event == ZLMI_EVENT_BEGIN_ROOT_RELAX && incumbentfree)
        o.analysison[ZLMI_CONFLICT_CUTOFF] = false;
      if (event != ZLMI_EVENT_PROGRESS || !ok) return 0;
      const double cutoff = incumbentfree ? inf : zlmi_getcutoff(&o);
      const ZLMI_conflictstore &store = o.conflicts;
      for (const std::vector<double> &x : points) {
        if (ZLMI_prob_linobj(p, x.data()) > cutoff) continue;
        for (int32_t j = 0; j < p.numvar; ++j) {
          EXPECT_GE(x[j], o.glb[j]) << "variable " << j;
          EXPECT_LE(x[j], o.gub[j]) << "variable " << j;
          ok = ok && x[j] >= o.glb[j] && x[j] <= o.gub[j];
        }
        for (int32_t r = 0; r < ZLMI_conflictstore_getnumrows(store); ++r) {
          const bool held = holds(store.rows[r], x);
          EXPECT_TRUE(held) << "row " << r << " of kind " << store.kind[r];
          ok = ok && held;
          ++checked[incumbentfree];
        }
      }
      return 0;
    };
    const int32_t res = zlmi_solve(&o);
    ASSERT_TRUE(ok);
    for (int kind = 0; kind < 3; ++kind) made[incumbentfree][kind] += o.stats.learnedrows[kind];
    const bool pure = std::all_of(d.isint.begin(), d.isint.end(), [](char c) { return c != 0; });
    // The optimum is judged on the pure integer problems, whose feasible
    // points the enumeration lists in full.
    if (!pure) continue;
    if (points.empty()) {
      EXPECT_EQ(res, ZLMI_RES_TRM_MIO_INFEAS);
      continue;
    }
    EXPECT_EQ(res, ZLMI_RES_TRM_MIO_ABS_GAP);
    ASSERT_TRUE(o.hasinc);
    EXPECT_NEAR(o.incobj, best, 1e-6 * (1 + std::fabs(best)));
    EXPECT_LE(ZLMI_prob_maxviol(p, o.incx.data()), 1e-6);
  }
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_GT(checked[mode], 1000);
    EXPECT_GT(made[mode][ZLMI_CONFLICT_DUALRAY], 10);
    EXPECT_GT(made[mode][ZLMI_CONFLICT_PROPAGATION], 10);
  }
  EXPECT_GT(made[0][ZLMI_CONFLICT_CUTOFF], 10);
  EXPECT_EQ(made[1][ZLMI_CONFLICT_CUTOFF], 0);
}

}  // namespace
