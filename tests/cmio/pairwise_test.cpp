// Two-row bound tightening: the knapsack relaxation's residual bounds
// against enumeration, the pass on random integer models (no integer point
// that meets the rows may leave the box), and problems solved through the
// public interface with the presolve on and off, judged by the shared
// checker on the original problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cmio/include/miosett.h"
#include "cmio/include/presol_pairwise.h"
#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"
#include "common/checker.h"
#include "mioload.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Sparse rows and columns of a model, and its bounds, as the pass sees them.
struct Sparse {
  std::vector<std::vector<int32_t>> rind, colrows;
  std::vector<std::vector<double>> rval;
  std::vector<char> rowalive, colalive, isint;
  std::vector<double> lb, ub;

  explicit Sparse(const mioload::Model &m)
      : rind(m.rows.size()),
        colrows(static_cast<size_t>(m.numvar())),
        rval(m.rows.size()),
        rowalive(m.rows.size(), 1),
        colalive(static_cast<size_t>(m.numvar()), 1),
        lb(m.lb),
        ub(m.ub)
  {
    for (size_t i = 0; i < m.rows.size(); ++i)
      for (int32_t j = 0; j < m.numvar(); ++j)
        if (m.rows[i][static_cast<size_t>(j)] != 0.0) {
          rind[i].push_back(j);
          rval[i].push_back(m.rows[i][static_cast<size_t>(j)]);
          colrows[static_cast<size_t>(j)].push_back(static_cast<int32_t>(i));
        }
    for (bool b : m.integer) isint.push_back(b);
  }
};

// The presolve's view of a model held in sp (bounds in sp).
ZLMI_domcols_problem view(mioload::Model *m, Sparse *sp)
{
  ZLMI_domcols_problem p;
  p.n = m->numvar();
  p.rind = &sp->rind;
  p.rval = &sp->rval;
  p.colrows = &sp->colrows;
  p.rowalive = &sp->rowalive;
  p.colalive = &sp->colalive;
  p.rlo = &m->rlo;
  p.rup = &m->rup;
  p.c = &m->c;
  p.isint = &sp->isint;
  p.lb = &sp->lb;
  p.ub = &sp->ub;
  return p;
}

// The pass alone on a model: its bounds tightened in place, the number of
// changes returned.
int64_t runpass(mioload::Model *m, bool keep = false, bool *infeasible = nullptr)
{
  Sparse sp(*m);
  const ZLMI_domcols_problem p = view(m, &sp);
  ZLMI_settings s;
  ZLMI_pairwise_state st;
  st.keepresiduals = keep;
  const int64_t changes = ZLMI_presolve_pairbounds(p, s, &st);
  EXPECT_FALSE(st.enabled);
  EXPECT_EQ(ZLMI_presolve_pairbounds(p, s, &st), 0);  // once per presolve
  if (infeasible) *infeasible = st.infeasible;
  m->lb = sp.lb;
  m->ub = sp.ub;
  return changes;
}

// The parallel-singleton reduction alone on a model: bounds tightened and
// the rows it removes erased (their indices returned).
std::vector<int32_t> runsingletons(mioload::Model *m)
{
  Sparse sp(*m);
  ZLMI_settings s;
  std::vector<int32_t> removed;
  ZLMI_presolve_parallelsingletons(view(m, &sp), s, &removed);
  m->lb = sp.lb;
  m->ub = sp.ub;
  std::vector<int32_t> sorted = removed;
  std::sort(sorted.rbegin(), sorted.rend());
  for (int32_t i : sorted) {
    m->rows.erase(m->rows.begin() + i);
    m->rlo.erase(m->rlo.begin() + i);
    m->rup.erase(m->rup.begin() + i);
  }
  return removed;
}

// Calls f on every integer point of the box [lb, ub].
template <class F>
void forpoints(const std::vector<double> &lb, const std::vector<double> &ub, F f)
{
  std::vector<double> x(lb);
  for (;;) {
    f(x);
    size_t j = 0;
    while (j < x.size() && x[j] >= ub[j]) x[j] = lb[j], ++j;
    if (j == x.size()) return;
    x[j] += 1;
  }
}

double dot(const std::vector<double> &a, const std::vector<double> &x)
{
  double s = 0.0;
  for (size_t j = 0; j < x.size(); ++j) s += a[j] * x[j];
  return s;
}

bool meets(const mioload::Model &m, const std::vector<double> &x)
{
  for (size_t i = 0; i < m.rows.size(); ++i) {
    const double a = dot(m.rows[i], x);
    if (a < m.rlo[i] - 1e-9 || a > m.rup[i] + 1e-9) return false;
  }
  return true;
}

// A random row of small integer coefficients over all variables.
std::vector<double> randomrow(std::mt19937 &rng, int32_t n)
{
  std::uniform_int_distribution<int> coef(-4, 4), pick(0, 9);
  std::vector<double> a(static_cast<size_t>(n), 0.0);
  for (double &v : a)
    if (pick(rng) < 8) v = coef(rng);
  if (std::all_of(a.begin(), a.end(), [](double v) { return v == 0.0; })) a[0] = 1.0;
  return a;
}

// A random integer model of two to four rows over three to five variables
// with small boxes; rows with one side, two sides or equations.
mioload::Model randommodel(std::mt19937 &rng)
{
  std::uniform_int_distribution<int> pick(0, 9), side(-6, 6);
  mioload::Model m;
  const int n = 3 + static_cast<int>(rng() % 3);
  for (int j = 0; j < n; ++j)
    m.addvar(side(rng), -(pick(rng) % 3 == 0 ? 1 : 0), 1 + pick(rng) % 3, true);
  const int nrows = 2 + static_cast<int>(rng() % 3);
  for (int r = 0; r < nrows; ++r) {
    const double b = side(rng);
    switch (pick(rng) % 4) {
    case 0: m.addrow(randomrow(rng, n), -inf, b); break;
    case 1: m.addrow(randomrow(rng, n), b, inf); break;
    case 2: m.addrow(randomrow(rng, n), b - 1 - pick(rng) % 4, b); break;
    default: m.addrow(randomrow(rng, n), b, b); break;
    }
  }
  return m;
}

// The residual bounds of the relaxation never cut off a point of the box
// that meets the other row, and at least sometimes tighten the box's.
TEST(MioPairwise, RelaxationBoundsHoldForEveryFeasiblePoint)
{
  std::mt19937 rng(106);
  int tightened = 0, infeasible = 0;
  for (int t = 0; t < 4000; ++t) {
    SCOPED_TRACE(t);
    const int32_t n = 3 + static_cast<int32_t>(rng() % 3);
    std::vector<double> lb, ub;
    for (int32_t j = 0; j < n; ++j) {
      lb.push_back(-static_cast<double>(rng() % 2));
      ub.push_back(lb.back() + 1 + static_cast<double>(rng() % 3));
    }
    const std::vector<double> trow = randomrow(rng, n), orow = randomrow(rng, n);
    std::vector<int32_t> tind, oind;
    std::vector<double> tval, oval;
    for (int32_t j = 0; j < n; ++j) {
      if (trow[static_cast<size_t>(j)] != 0.0) tind.push_back(j), tval.push_back(trow[j]);
      if (orow[static_cast<size_t>(j)] != 0.0) oind.push_back(j), oval.push_back(orow[j]);
    }
    const double beta = static_cast<double>(static_cast<int>(rng() % 9) - 4);
    const bool negate = rng() % 2, maximize = rng() % 2;
    std::vector<int32_t> slot(static_cast<size_t>(n), -1);
    std::vector<double> bound(tind.size(), maximize ? inf : -inf);
    const int32_t r = ZLMI_presolve_pairlp(tind, tval, oind, oval, beta, negate, maximize, lb, ub,
                                           1e-6, &slot, &bound);
    for (int32_t v : slot) EXPECT_EQ(v, -1);
    if (r < 0) ++infeasible;
    tightened += std::max(r, 0);
    forpoints(lb, ub, [&](const std::vector<double> &x) {
      const double o = dot(orow, x);
      if (negate ? o < beta : o > beta) return;
      // The box's vertices are among the points: an infeasible answer
      // leaves none that meets O.
      EXPECT_GE(r, 0);
      const double act = dot(trow, x);
      for (size_t k = 0; k < tind.size(); ++k) {
        const double rest = act - tval[k] * x[static_cast<size_t>(tind[k])];
        if (maximize)
          EXPECT_LE(rest, bound[k] + 1e-9);
        else
          EXPECT_GE(rest, bound[k] - 1e-9);
      }
    });
  }
  EXPECT_GT(tightened, 1000);
  EXPECT_GT(infeasible, 0);
}

// The best value of max sum p_i y_i, sum w_i y_i <= cap, y in [0, 1]^n
// without item skip (-1: none), over the vertices: a subset taken whole and
// at most one item by a fraction.
double bruteknapsack(const std::vector<ZLMI_knapsack_item> &items, double cap, size_t skip)
{
  const size_t n = items.size();
  double best = 0.0;
  for (uint32_t set = 0; set < (1u << n); ++set) {
    if (skip < n && (set >> skip & 1u)) continue;
    double w = 0.0, z = 0.0;
    for (size_t i = 0; i < n; ++i)
      if (set >> i & 1u) w += items[i].weight, z += items[i].profit;
    if (w > cap) continue;
    best = std::max(best, z);
    for (size_t k = 0; k < n; ++k)
      if (k != skip && !(set >> k & 1u))
        best = std::max(best, z + items[k].profit * std::min(1.0, (cap - w) / items[k].weight));
  }
  return best;
}

// The continuous knapsack's optimum and the loss values of the items it
// takes (whole or critical) against enumeration; ties of profit per
// weight included.
TEST(MioPairwise, FractionalKnapsackMatchesEnumeration)
{
  std::mt19937 rng(29);
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    const size_t n = 1 + rng() % 6;
    std::vector<ZLMI_knapsack_item> items(n);
    std::vector<int32_t> order;
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) {
      items[i].profit = 1.0 + static_cast<double>(rng() % 6);
      items[i].weight = 1.0 + static_cast<double>(rng() % 4);
      total += items[i].weight;
      order.push_back(static_cast<int32_t>(i));
    }
    const double cap = 0.5 + static_cast<double>(rng() % static_cast<uint32_t>(total + 1));
    std::vector<double> loss(n, 7.0);  // 7: not set
    const double z = ZLMI_presolve_fracknapsack(items, &order, cap, &loss);
    const double best = bruteknapsack(items, cap, n);
    EXPECT_NEAR(z, best, 1e-9);
    for (size_t i = 0; i < n; ++i) {
      if (loss[i] == 7.0) continue;  // an item the optimum leaves out loses nothing
      EXPECT_NEAR(z + loss[i], bruteknapsack(items, cap, i), 1e-9) << "item " << i;
    }
    // Every item of the optimum's support has its loss value.
    double taken = 0.0;
    for (size_t i = 0; i < n; ++i)
      if (loss[i] != 7.0) taken += items[i].weight;
    EXPECT_GE(taken + 1e-9, std::min(cap, total));
  }
}

// The items of a relaxation: complemented variables, items that only free
// capacity taken whole, items of no profit left out.
TEST(MioPairwise, KnapsackItemsOfARelaxation)
{
  // Maximize T = 2 x0 - 3 x1 + 0 x2 subject to O = x0 + x1 - x2 <= 1,
  // x in [0, 2] x [0, 1] x [0, 4]. x1 is complemented (x1 = 1 - y1): its
  // weight -1 only frees capacity; x2's weight -4 too, with no profit.
  const std::vector<int32_t> tind{0, 1}, oind{0, 1, 2};
  const std::vector<double> tval{2.0, -3.0}, oval{1.0, 1.0, -1.0};
  const std::vector<double> lb{0.0, 0.0, 0.0}, ub{2.0, 1.0, 4.0};
  std::vector<int32_t> slot(3, -1);
  ZLMI_knapsack k;
  ZLMI_presolve_knapsackitems(tind, tval, oind, oval, 1.0, false, true, lb, ub, &slot, &k);
  for (int32_t v : slot) EXPECT_EQ(v, -1);
  ASSERT_EQ(k.vars, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(k.base, (std::vector<double>{0.0, 1.0, 0.0}));
  // Base point: T = -3, O = 1; the weight -1 of y1 and -4 of y2 (x2 = 4 y2)
  // free capacity, y1 gains its profit 3.
  EXPECT_DOUBLE_EQ(k.constant, 0.0);
  EXPECT_DOUBLE_EQ(k.cap, 0.0 + 1.0 + 4.0);
  EXPECT_EQ(k.order, (std::vector<int32_t>{0}));
  EXPECT_DOUBLE_EQ(k.items[0].profit, 4.0);
  EXPECT_DOUBLE_EQ(k.items[0].weight, 2.0);
  EXPECT_DOUBLE_EQ(k.loss[1], -3.0);
  EXPECT_DOUBLE_EQ(k.loss[2], 0.0);
}

// The pass on random integer models, with and without the residual
// activities kept from pair to pair: every integer point that meets all
// rows stays inside the tightened box; a pass that finds the model
// infeasible leaves no point of the box that meets all rows.
TEST(MioPairwise, PassKeepsEveryIntegerFeasiblePoint)
{
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    std::mt19937 rng(27);
    int64_t changes = 0;
    int feasible = 0, infeasible = 0;
    for (int t = 0; t < 4000; ++t) {
      SCOPED_TRACE(t);
      mioload::Model m = randommodel(rng);
      const mioload::Model orig = m;
      bool none = false;
      changes += runpass(&m, keep, &none);
      infeasible += none;
      bool any = false;
      forpoints(orig.lb, orig.ub, [&](const std::vector<double> &x) {
        if (!meets(orig, x)) return;
        any = true;
        for (size_t j = 0; j < x.size(); ++j) {
          EXPECT_GE(x[j], m.lb[j]);
          EXPECT_LE(x[j], m.ub[j]);
        }
      });
      feasible += any;
      if (none) EXPECT_FALSE(any);
    }
    EXPECT_GT(feasible, 1000);
    EXPECT_GT(changes, 300);
    EXPECT_GT(infeasible, 0);
  }
}

// The pass with its coefficient follow-up on a model: bounds, coefficients
// and sides written back; the number of coefficients changed returned.
int64_t runfollowup(mioload::Model *m, bool followup, bool allsides, bool keep = false)
{
  Sparse sp(*m);
  const ZLMI_domcols_problem p = view(m, &sp);
  ZLMI_pairwise_state st;
  st.followup = followup;
  st.allsides = allsides;
  st.keepresiduals = keep;
  ZLMI_presolve_pairbounds(p, ZLMI_settings{}, &st);
  m->lb = sp.lb;
  m->ub = sp.ub;
  for (size_t i = 0; i < m->rows.size(); ++i)
    for (size_t k = 0; k < sp.rind[i].size(); ++k)
      m->rows[i][static_cast<size_t>(sp.rind[i][k])] = sp.rval[i][k];
  return st.coefs;
}

// Binaries x, y1, y2, y3 with 2x + y1 + y2 + y3 <= 3 and y1 + y2 <= 1:
// under the second row the rest of the first is at most 2, so x's
// coefficient drops to 1 and the side to 2 (integral: the rest is over
// integers), and the second row stays. The maximization that bounds the
// rest from above serves a lower side, so the row needs one, or the
// follow-up's relaxations of the other sides. Off, nothing changes.
TEST(MioPairwise, FollowUpTightensCoefficientsWithThePairsResiduals)
{
  struct Case {
    double lo;
    bool followup, allsides;
    int64_t coefs;
  };
  for (const Case &c : {Case{0, true, false, 1}, Case{-inf, true, true, 1},
                        Case{-inf, true, false, 0}, Case{0, false, true, 0}}) {
    SCOPED_TRACE(c.lo);
    SCOPED_TRACE(c.followup + 2 * c.allsides);
    mioload::Model m;
    for (int j = 0; j < 4; ++j) m.addvar(-1, 0, 1, true);
    m.addrow({2, 1, 1, 1}, c.lo, 3);
    m.addrow({0, 1, 1, 0}, -inf, 1);
    EXPECT_EQ(runfollowup(&m, c.followup, c.allsides), c.coefs);
    const bool tightened = c.coefs > 0;
    EXPECT_EQ(m.rows[0], (std::vector<double>{tightened ? 1.0 : 2.0, 1, 1, 1}));
    EXPECT_EQ(m.rup[0], tightened ? 2.0 : 3.0);
    EXPECT_EQ(m.rlo[0], c.lo);
    EXPECT_EQ(m.rows[1], (std::vector<double>{0, 1, 1, 0}));
    EXPECT_EQ(m.rup[1], 1.0);
  }
}

// The follow-up on random integer models, with and without the other
// sides, with and without the residual activities kept from pair to pair:
// the tightened model has exactly the integer points of the original.
TEST(MioPairwise, FollowUpKeepsTheIntegerPoints)
{
  for (int mode = 0; mode < 4; ++mode) {
    const bool allsides = (mode & 1) != 0, keep = (mode & 2) != 0;
    SCOPED_TRACE(mode);
    std::mt19937 rng(8);
    int64_t coefs = 0;
    for (int t = 0; t < 4000; ++t) {
      SCOPED_TRACE(t);
      mioload::Model m = randommodel(rng);
      const mioload::Model orig = m;
      coefs += runfollowup(&m, true, allsides, keep);
      forpoints(orig.lb, orig.ub, [&](const std::vector<double> &x) {
        bool inbox = true;
        for (size_t j = 0; j < x.size(); ++j) inbox = inbox && x[j] >= m.lb[j] && x[j] <= m.ub[j];
        EXPECT_EQ(meets(orig, x), inbox && meets(m, x));
      });
    }
    EXPECT_GT(coefs, allsides ? 100 : 50);
  }
}

// The whole presolve on random integer models with the follow-up on, with
// and without the relaxations of the other sides: the optimum stays, and
// every solution of the reduced model is one of the original.
TEST(MioPairwise, PresolveWithTheFollowUpKeepsTheOptimum)
{
  for (bool allsides : {false, true}) {
    SCOPED_TRACE(allsides);
    std::mt19937 rng(61);
    int64_t coefs = 0;
    for (int t = 0; t < 1500; ++t) {
      SCOPED_TRACE(t);
      const mioload::Model m = randommodel(rng);
      std::vector<char> isint(m.integer.begin(), m.integer.end());
      ZLMI_prob p = mioload::makeprob(m.rows, m.rlo, m.rup, m.lb, m.ub, isint);
      p.c = m.c;
      ZLMI_presolve pre;
      ZLMI_presolve_create(ZLMI_settings{}, &pre);
      pre.pairallsides = allsides;
      ZLMI_presolve_result res;
      ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
      presolvecase::expectkeepsoptimum(p, res, presolvecase::enumerate(p));
      coefs += res.stats[ZLMI_PRESOLVETYPE_CON_COEF_STRENGTHENING];
    }
    EXPECT_GT(coefs, 100);
  }
}

// The coefficient tightening of one entry, by cases: x in [0, 1] under a
// "<=" row, a ">=" row, ranged rows, with a negative coefficient, a
// coefficient that vanishes (the row is redundant over the rest's range),
// and the cases it leaves alone (no slack to take, an infinite residual or
// bound on a finite side's way).
TEST(MioPairwise, TightenCoefficientByCases)
{
  struct Case {
    const char *what;
    double l, u, m, M, a, lo, up;
    bool changed;
    double na, nlo, nup;
  };
  const std::vector<Case> cases = {
      {"<= row", 0, 1, 0, 2, 2, -inf, 3, true, 1, -inf, 2},
      {">= row", 0, 1, 0, 2, 2, 1, inf, true, 1, 1, inf},
      {"ranged row, upper side", 0, 1, 0, 2, 3, 0, 4, true, 1, 0, 2},
      {"ranged row, lower side", 0, 1, 0, 2, 2, 1, 4, true, 1, 1, 3},
      {"negative coefficient", 0, 1, 0, 2, -2, -inf, 1, true, -1, -inf, 1},
      {"coefficient vanishes", 0, 1, 0, 1, 2, -inf, 3, true, 0, -inf, 1},
      {"no slack", 0, 1, 0, 3, 2, -inf, 3, false, 2, -inf, 3},
      {"no slack, ranged", 0, 1, 0, 2, 2, 0, 2, false, 2, 0, 2},
      {"infinite residual", 0, 1, 0, inf, 2, -inf, 3, false, 2, -inf, 3},
      {"infinite bound", 0, inf, 0, 2, 2, -inf, 3, false, 2, -inf, 3},
  };
  auto near = [](double v, double want) {
    return std::isinf(want) ? v == want : std::fabs(v - want) <= 1e-6;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double a = c.a, lo = c.lo, up = c.up;
    EXPECT_EQ(ZLMI_presolve_tightencoef(c.l, c.u, c.m, c.M, 1e-9, &a, &lo, &up), c.changed);
    EXPECT_TRUE(near(a, c.na)) << a;
    EXPECT_TRUE(near(lo, c.nlo)) << lo;
    EXPECT_TRUE(near(up, c.nup)) << up;
  }
}

// The integer bounds a row's term implies: lo - rmax <= a x <= up - rmin,
// rounded inward, but never against a point that meets the row within the
// feasibility tolerance, however small a is.
TEST(MioPairwise, TermBoundsByCases)
{
  struct Case {
    const char *what;
    double a, lo, up, rmin, rmax, nl, nu;
  };
  const double t = 1e-7;  // a violation within the tolerance
  const std::vector<Case> cases = {
      {"lower side", 2, 1, inf, 0, 0.5, 1, inf},
      {"upper side", 2, -inf, 3, 0, 1, -inf, 1},
      {"both sides", 1, 2.5, 4.5, 0, 0, 3, 4},
      {"negative coefficient", -2, 1, inf, 0, 0.5, -inf, -1},
      {"infinite residuals", 2, 1, 3, -inf, inf, -inf, inf},
      {"integral bound", 1, 3, inf, 0, 0, 3, inf},
      // 1e-8 x + y >= 1 with y <= 1 - 1e-7 holds at x = 0 within the
      // tolerance; x >= 10 would cut that point off.
      {"tiny coefficient, lower side", 1e-8, 1, inf, 0, 1 - t, -90, inf},
      {"tiny coefficient, upper side", 1e-8, -inf, t, 0, 1, -inf, 110},
      {"tiny negative coefficient", -1e-8, -inf, -1, -1 + t, 0, -90, inf},
      // A small coefficient that needs more than the tolerance still bounds.
      {"small coefficient", 1e-3, 1, inf, 0, 0.99, 10, inf},
      // A side within its tolerance above an integer bound keeps that bound.
      {"within the tolerance of an integer", 1, 3 + 5e-7, inf, 0, 0, 3, inf},
  };
  ZLMI_settings s;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double nl = 0, nu = 0;
    const double mag = std::fabs(c.lo) + std::fabs(c.up);
    ZLMI_presolve_termbounds(s, c.a, c.lo, c.up, c.rmin, c.rmax, std::isfinite(mag) ? mag : 4, &nl,
                             &nu);
    EXPECT_EQ(nl, c.nl);
    EXPECT_EQ(nu, c.nu);
  }
  // Through the row pass, with the propagation alone: 1e-8 x + y >= 1 keeps
  // x's box while y's bound leaves the row within the tolerance, and
  // raises x's lower bound once y's leaves it beyond.
  for (double yub : {1 - t, 1 - 1e-5}) {
    SCOPED_TRACE(yub);
    presolvecase::Dense d;
    d.addvar(1, 0, 10000, true);
    d.addvar(0, 0, yub, false);
    d.addrow({1e-8, 1}, 1, inf);
    ZLMI_presolve pre;
    ZLMI_presolve_create(s, &pre);
    for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k)
      ZLMI_presolve_setenabled(&pre, k, k == ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION);
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(presolvecase::toprob(d), s, &res, inf, &pre);
    ASSERT_FALSE(res.infeasible);
    EXPECT_EQ(res.reduced.lb[0], yub == 1 - t ? 0 : 900);
  }
}

// The pattern hash: one for every nonzero multiple of a vector and every
// order of its entries, another for other indices, other ratios or a
// vector with an entry more; 1 for an empty vector.
TEST(MioPairwise, PatternHashKeepsMultiplesTogether)
{
  auto hash = [](std::vector<double> c, std::vector<int32_t> p) {
    return ZLMI_presolve_patternhash(c.data(), p.data(), c.size());
  };
  const uint64_t h = hash({1, 2, -3}, {0, 4, 7});
  EXPECT_EQ(hash({2, 4, -6}, {0, 4, 7}), h);
  EXPECT_EQ(hash({-0.5, -1, 1.5}, {0, 4, 7}), h);
  EXPECT_EQ(hash({-6, 2, 4}, {7, 0, 4}), h);
  EXPECT_EQ(hash({1e-7, 2e-7, -3e-7}, {0, 4, 7}), h);
  EXPECT_NE(hash({1, 2, -3}, {0, 4, 8}), h);
  EXPECT_NE(hash({1, 2, 3}, {0, 4, 7}), h);
  EXPECT_NE(hash({1, 3, -3}, {0, 4, 7}), h);
  EXPECT_NE(hash({1, 2, -3, 1}, {0, 4, 7, 9}), h);
  EXPECT_EQ(hash({}, {}), 1u);
}

// x + 2y + z >= 6 with x + y <= 2 over [0, 3]: the box allows x + 2y up to
// 9, the second row only 4, so z >= 2; and x + z is at most 5 under the
// second row, so 2y >= 1 and y >= 1. The whole presolve finds them.
mioload::Model namedmodel()
{
  mioload::Model m;
  m.addvar(1, 0, 3, true);
  m.addvar(3, 0, 3, true);
  m.addvar(1, 0, 3, true);
  m.addrow({1, 2, 1}, 6, inf);
  m.addrow({1, 1, 0}, -inf, 2);
  return m;
}

TEST(MioPairwise, NamedCaseTightensInThePresolve)
{
  mioload::Model m = namedmodel();
  EXPECT_EQ(runpass(&m), 2);
  EXPECT_EQ(m.lb, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(m.ub, (std::vector<double>{3, 3, 3}));

  const mioload::Model n = namedmodel();
  std::vector<char> isint(n.integer.begin(), n.integer.end());
  const ZLMI_prob p = mioload::makeprob(n.rows, n.rlo, n.rup, n.lb, n.ub, isint);
  ZLMI_settings s;
  // Without the dual aggregation, which takes the rows from the last one
  // on (the row pass's order) before the pairs could tighten anything.
  ZLMI_presolve pre;
  ZLMI_presolve_create(s, &pre);
  ZLMI_presolve_setenabled(&pre, ZLMI_PRESOLVETYPE_CON_DUAL_AGGREGATION, false);
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, s, &res, std::numeric_limits<double>::infinity(), &pre);
  ASSERT_FALSE(res.infeasible);
  EXPECT_GE(res.stats[ZLMI_PRESOLVETYPE_CON_DOMAIN_PROPAGATION], 1);
  EXPECT_GE(res.reduced.lb[1], 1.0);
  EXPECT_GE(res.reduced.lb[2], 2.0);
}

// Binaries x, y, w with x + 2y + 3w = 3 and 2x + 4y + 6w + 3s <= 9, s in
// [0, 5] only there: 3s <= 9 - 6 gives s <= 1 and the second row goes. The
// same with the singleton in the equation (x + 2y + 3w + 3s = 6 and
// 2x + 4y + 6w in [2, 8]): 3s = 6 - (x + 2y + 3w) with the core in [1, 4]
// gives s in [2/3, 5/3], so the integer s is fixed at 1.
mioload::Model singletonmodel(bool inequation)
{
  mioload::Model m;
  m.addvar(1, 0, 1, true);
  m.addvar(2, 0, 1, true);
  m.addvar(1, 0, 1, true);
  m.addvar(-1, 0, 5, true);
  if (inequation) {
    m.addrow({1, 2, 3, 3}, 6, 6);
    m.addrow({2, 4, 6, 0}, 2, 8);
  } else {
    m.addrow({1, 2, 3, 0}, 3, 3);
    m.addrow({2, 4, 6, 3}, -inf, 9);
  }
  return m;
}

TEST(MioPairwise, ParallelRowsApartFromASingleton)
{
  mioload::Model m = singletonmodel(false);
  EXPECT_EQ(runsingletons(&m), (std::vector<int32_t>{1}));
  EXPECT_EQ(m.ub, (std::vector<double>{1, 1, 1, 1}));
  m = singletonmodel(true);
  EXPECT_EQ(runsingletons(&m), (std::vector<int32_t>{1}));
  EXPECT_EQ(m.lb, (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(m.ub, (std::vector<double>{1, 1, 1, 1}));
  // Through the whole presolve: the row goes and s keeps its bound.
  for (bool inequation : {false, true}) {
    SCOPED_TRACE(inequation);
    const mioload::Model n = singletonmodel(inequation);
    std::vector<char> isint(n.integer.begin(), n.integer.end());
    ZLMI_presolve_result res;
    ZLMI_presolve_reduce(mioload::makeprob(n.rows, n.rlo, n.rup, n.lb, n.ub, isint),
                         ZLMI_settings{}, &res);
    ASSERT_FALSE(res.infeasible);
    // The other reductions of the rounds may take the row first.
    EXPECT_LT(res.reduced.numcon, static_cast<int32_t>(n.rows.size()));
    EXPECT_LE(res.reduced.ub[3], 1.0);
  }
}

// Random integer models of an equation and rows that are multiples of its
// core, some with a singleton of their own, some with the singleton in the
// equation: the reduced model has exactly the integer points of the
// original.
TEST(MioPairwise, ParallelSingletonsKeepTheIntegerPoints)
{
  std::mt19937 rng(25);
  std::uniform_int_distribution<int> coef(-3, 3), pick(0, 9);
  int removed = 0;
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    mioload::Model m;
    const int ncore = 2 + pick(rng) % 2;
    for (int j = 0; j < ncore; ++j) m.addvar(0, -(pick(rng) % 2), 1 + pick(rng) % 2, true);
    std::vector<double> core(static_cast<size_t>(ncore));
    for (double &v : core) v = coef(rng) == 0 ? 1 : coef(rng);
    if (std::all_of(core.begin(), core.end(), [](double v) { return v == 0.0; })) core[0] = 1;
    const bool inequation = pick(rng) < 4;
    std::vector<double> eq = core;
    if (inequation) {
      m.addvar(0, -(pick(rng) % 2), 1 + pick(rng) % 3, true);
      eq.push_back(coef(rng) == 0 ? 2 : coef(rng));
    }
    const double b = coef(rng);
    m.addrow(eq, b, b);
    const int nmult = 1 + pick(rng) % 3;
    for (int k = 0; k < nmult; ++k) {
      const double x = pick(rng) < 5 ? 1 + pick(rng) % 3 : -1 - pick(rng) % 2;
      std::vector<double> a(core.size());
      for (size_t q = 0; q < a.size(); ++q) a[q] = x * core[q];
      a.resize(static_cast<size_t>(m.numvar()), 0.0);
      if (!inequation) {  // a singleton of its own
        m.addvar(0, -(pick(rng) % 2), 1 + pick(rng) % 3, true);
        for (auto &r : m.rows) r.push_back(0.0);
        a.push_back(coef(rng) == 0 ? 1 : coef(rng));
      }
      const double side = coef(rng) * 2;
      switch (pick(rng) % 3) {
      case 0: m.addrow(a, -inf, side); break;
      case 1: m.addrow(a, side, inf); break;
      default: m.addrow(a, side - 2, side); break;
      }
    }
    for (auto &r : m.rows) r.resize(static_cast<size_t>(m.numvar()), 0.0);
    const mioload::Model orig = m;
    removed += static_cast<int>(runsingletons(&m).size());
    forpoints(orig.lb, orig.ub, [&](const std::vector<double> &x) {
      bool inbox = true;
      for (size_t j = 0; j < x.size(); ++j) inbox = inbox && x[j] >= m.lb[j] && x[j] <= m.ub[j];
      EXPECT_EQ(meets(orig, x), inbox && meets(m, x));
    });
  }
  EXPECT_GT(removed, 1000);
}

// Whether the dual argument finds the continuous variables of a model.
std::vector<int32_t> dualintegers(mioload::Model *m)
{
  Sparse sp(*m);
  return ZLMI_presolve_dualintegers(view(m, &sp));
}

// A continuous x (cost -1, x <= 10) whose only blocking row is x + 2y <= 7
// with y integer is integral at every optimum; with 2x + 2y <= 7 it is
// not (7/2), nor with a continuous y (though y is then), nor with a
// fractional upper bound.
TEST(MioPairwise, DualIntegrality)
{
  auto model = [](double d, bool yint, double ux) {
    mioload::Model m;
    m.addvar(-1, 0, ux, false);
    m.addvar(1, 0, 3, yint);
    m.addrow({d, 2}, -inf, 7);
    m.addrow({-1, 1}, -inf, 2);  // does not block x's move up
    return m;
  };
  mioload::Model m = model(1, true, 10);
  EXPECT_EQ(dualintegers(&m), (std::vector<int32_t>{0}));
  m = model(2, true, 10);
  EXPECT_TRUE(dualintegers(&m).empty());
  m = model(1, false, 10);  // y, pushed down to 0 and never blocked, is found instead
  EXPECT_EQ(dualintegers(&m), (std::vector<int32_t>{1}));
  m = model(1, true, 9.5);
  EXPECT_TRUE(dualintegers(&m).empty());
}

// Random models of integers and one continuous variable with a cost: where
// the dual argument finds it, the optimum with the variable integer equals
// the optimum with it continuous (both by enumeration of the integers and
// the best end of the variable's interval).
TEST(MioPairwise, DualIntegralityKeepsTheOptimum)
{
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> coef(-3, 3), pick(0, 9);
  int found = 0, feasible = 0;
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    mioload::Model m = randommodel(rng);
    m.addvar(pick(rng) < 5 ? -1 : 1, -(pick(rng) % 2), 1 + pick(rng) % 4, false);
    for (auto &r : m.rows)
      r.push_back(pick(rng) < 3 ? 0.0 : (pick(rng) < 6 ? 1.0 : -1.0) * (1 + pick(rng) % 2));
    const auto x = static_cast<size_t>(m.numvar() - 1);
    if (dualintegers(&m) != std::vector<int32_t>{static_cast<int32_t>(x)}) continue;
    ++found;
    double best[2] = {inf, inf};  // continuous, integer
    std::vector<double> lb(m.lb.begin(), m.lb.end() - 1), ub(m.ub.begin(), m.ub.end() - 1);
    forpoints(lb, ub, [&](std::vector<double> y) {
      y.push_back(0.0);
      double lo = m.lb[x], hi = m.ub[x];
      for (size_t i = 0; i < m.rows.size(); ++i) {
        const double a = dot(m.rows[i], y), d = m.rows[i][x];
        if (d == 0.0) {
          if (a < m.rlo[i] - 1e-9 || a > m.rup[i] + 1e-9) lo = inf;
          continue;
        }
        const double l = (m.rlo[i] - a) / d, h = (m.rup[i] - a) / d;
        lo = std::max(lo, d > 0 ? l : h);
        hi = std::min(hi, d > 0 ? h : l);
      }
      const double base = dot(m.c, y);
      auto value = [&](double l, double h) {
        return h < l ? inf : base + m.c[x] * (m.c[x] < 0 ? h : l);
      };
      best[0] = std::min(best[0], value(lo, hi));
      best[1] = std::min(best[1], value(std::ceil(lo - 1e-9), std::floor(hi + 1e-9)));
    });
    if (std::isinf(best[0])) continue;
    ++feasible;
    EXPECT_NEAR(best[1], best[0], 1e-9);
  }
  EXPECT_GT(feasible, 100);
  EXPECT_GT(found, 200);
}

// Solves a model through the public interface; the status and, when
// optimal, the checker's objective on the original problem.
std::pair<int32_t, double> solve(ZLMenv_t env, const mioload::Model &m, int32_t presolve)
{
  ZLMtask_t task = nullptr;
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  mioload::load(task, m);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  const zolmatest::Problem prob = zolmatest::gather(task);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  const zolmatest::Solution sol = zolmatest::fetch(task, prob, ZLM_SOL_ITG);
  double obj = NAN;
  if (sol.solsta == ZLM_SOL_STA_INTEGER_OPTIMAL) {
    const zolmatest::Check c = zolmatest::check(prob, sol, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6);
    EXPECT_LE(c.intviol, 1e-9);
    obj = c.pobj;
  }
  ZLM_deletetask(&task);
  return {sol.solsta, obj};
}

// The named models and random ones with continuous columns added, with the
// presolve on and off: the same status and optimum, equal to enumeration
// where every variable is integer.
TEST(MioPairwise, SolvedWithAndWithoutPresolve)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  std::vector<mioload::Model> models{namedmodel(), singletonmodel(false), singletonmodel(true)};
  {  // a continuous singleton in the second row
    mioload::Model m = singletonmodel(false);
    m.integer[3] = false;
    m.rows[1][3] = 2;
    models.push_back(m);
  }
  std::mt19937 rng(29);
  for (int t = 0; t < 40; ++t) {
    mioload::Model m = randommodel(rng);
    if (t % 2) {  // a continuous column in every row
      m.addvar(0.5, 0, 2.5, false);
      for (auto &r : m.rows) r.push_back(static_cast<double>(static_cast<int>(rng() % 5) - 2));
    }
    models.push_back(m);
  }
  for (size_t t = 0; t < models.size(); ++t) {
    SCOPED_TRACE(t);
    const mioload::Model &m = models[t];
    const auto on = solve(env, m, ZLM_PRESOLVE_MODE_ON);
    const auto off = solve(env, m, ZLM_PRESOLVE_MODE_OFF);
    EXPECT_EQ(on.first, off.first);
    if (on.first != ZLM_SOL_STA_INTEGER_OPTIMAL) continue;
    EXPECT_NEAR(on.second, off.second, 1e-6 * (1 + std::fabs(off.second)));
    bool allint = true;
    for (bool b : m.integer) allint = allint && b;
    if (allint) EXPECT_NEAR(on.second, mioload::enumerate(m), 1e-6);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
