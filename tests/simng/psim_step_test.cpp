// The ratio test of the primal step: the entering column's own bound wins
// a tie with the Harris bound (a bound flip); among the rows within the
// Harris bound the largest pivot leaves; phase 1 passes the breakpoints of
// infeasible basic columns while its slope stays below its tolerance, but not beyond
// a feasible column's bound; entries below the pivot tolerance are passed
// over and listed, and one that moves its column toward a finite bound
// still blocks an otherwise unbounded direction (within a finite step, one
// that carries its column across a bound).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "simng/import/number.h"
#include "simng/psim_step.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// One basic column per row (column i in row i).
struct Row {
  double alpha, x, lo, up;
};

struct Case {
  const char *name;
  std::vector<Row> rows;
  double delta, dj;
  psim_step_result::outcome kind;
  int32_t pos;
  double theta, target;
  int32_t nties;  // -1: pass 2 does not run
};

template <class R>
psim_step_result run(const std::vector<Row> &rows, double delta, double dj, psim_step_work &w,
                     bool *small_blocks = nullptr, double slope_tol = 1e-12, int64_t budget = -1)
{
  const int32_t n = static_cast<int32_t>(rows.size());
  std::vector<int32_t> list(n), head(n);
  std::vector<R> col(n), x(n);
  std::vector<double> lo(n), up(n), tol(n, 1e-9);
  for (int32_t i = 0; i < n; ++i) {
    list[i] = head[i] = i;
    col[i] = R(rows[i].alpha);
    x[i] = R(rows[i].x);
    lo[i] = rows[i].lo;
    up[i] = rows[i].up;
  }
  psim_step_input<R> in;
  in.nlist = n;
  in.list = list.data();
  in.col = col.data();
  in.head = head.data();
  in.x = x.data();
  in.lo = lo.data();
  in.up = up.data();
  in.tol = tol.data();
  in.piv = 1e-9;
  in.dir = 1;  // a unit step changes row i's basic value by −αᵢ
  in.delta = delta;
  in.dj = dj;
  in.slope_tol = slope_tol;
  in.budget = budget;
  psim_step_result res;
  psim_step<R>::select(in, w, res);
  if (small_blocks) *small_blocks = psim_step<R>::small_entry_blocks(in);
  return res;
}

TEST(PsimStepRatio, Outcomes)
{
  using K = psim_step_result;
  const std::vector<Case> cases{
      {"own bound at the Harris bound flips",
       {{1.0, 1.0, 0.0, 2.0}},
       1.0,
       1.0,
       K::FLIP,
       -1,
       0.0,
       0.0,
       -1},
      {"own bound beyond it: the row leaves at its exact ratio",
       {{1.0, 1.0, 0.0, 2.0}},
       1.5,
       1.0,
       K::EXCHANGE,
       0,
       1.0,
       0.0,
       1},
      {"the largest pivot of the ties leaves",
       {{1.0, 1.0, 0.0, 2.0}, {2.0, 2.0, 0.0, 3.0}, {-1.0, 0.5, 0.0, 5.0}},
       INF,
       1.0,
       K::EXCHANGE,
       1,
       1.0,
       0.0,
       2},
      {"a column moving up blocks at its upper bound",
       {{-0.5, 1.0, 0.0, 2.0}},
       INF,
       1.0,
       K::EXCHANGE,
       0,
       2.0,
       2.0,
       1},
      {"no finite bound in the way",
       {{1.0, 1.0, -INF, 2.0}, {-1.0, 0.0, 0.0, INF}},
       INF,
       1.0,
       K::UNBOUNDED,
       -1,
       0.0,
       0.0,
       -1},
      // Phase 1: rows 0 and 1 lie below their lower bounds and return at
      // ratios 1 and 3 (pivot 1 each).
      {"the breakpoint that turns the slope leaves",
       {{-1.0, -1.0, 0.0, INF}, {-1.0, -3.0, 0.0, INF}},
       INF,
       1.5,
       K::EXCHANGE,
       1,
       3.0,
       0.0,
       -1},
      {"a small slope stops at the first breakpoint",
       {{-1.0, -1.0, 0.0, INF}, {-1.0, -3.0, 0.0, INF}},
       INF,
       0.5,
       K::EXCHANGE,
       0,
       1.0,
       0.0,
       -1},
      {"the own bound before the deciding breakpoint flips",
       {{-1.0, -1.0, 0.0, INF}, {-1.0, -3.0, 0.0, INF}},
       2.0,
       1.5,
       K::FLIP,
       -1,
       0.0,
       0.0,
       -1},
      {"a feasible column bounds the long step",
       {{-1.0, -1.0, 0.0, INF}, {-1.0, -3.0, 0.0, INF}, {1.0, 2.0, 0.0, 4.0}},
       INF,
       1.5,
       K::EXCHANGE,
       2,
       2.0,
       0.0,
       1},
      {"the last breakpoint leaves when nothing else bounds",
       {{-1.0, -1.0, 0.0, INF}, {-1.0, -3.0, 0.0, INF}},
       INF,
       5.0,
       K::EXCHANGE,
       1,
       3.0,
       0.0,
       -1},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    for (const bool dd : {false, true}) {
      SCOPED_TRACE(dd ? "R128" : "R64");
      psim_step_work w;
      const psim_step_result r =
          dd ? run<R128>(t.rows, t.delta, t.dj, w) : run<R64>(t.rows, t.delta, t.dj, w);
      EXPECT_EQ(r.kind, t.kind);
      if (t.kind == K::EXCHANGE) {
        EXPECT_EQ(r.pos, t.pos);
        EXPECT_NEAR(r.theta, t.theta, 1e-12);
        EXPECT_EQ(r.target, t.target);
      }
      EXPECT_EQ(r.pass2, t.nties >= 0);
      if (t.nties >= 0) EXPECT_EQ(r.nties, t.nties);
      EXPECT_TRUE(w.watch.empty());
    }
  }
}

// The ties of pass 2 feed the running averages; a test without pass 2
// leaves them.
TEST(PsimStepRatio, TieAverages)
{
  psim_step_work w;
  const psim_step_result r =
      run<R64>({{1.0, 1.0, 0.0, 2.0}, {2.0, 2.0, 0.0, 3.0}, {1.0, 3.0, 0.0, 9.0}}, INF, 1.0, w);
  ASSERT_TRUE(r.pass2);
  EXPECT_EQ(r.ncand, 3);
  EXPECT_EQ(r.nties, 2);
  double ties = 1.0, frac = 0.0;
  r.count_ties(ties, frac);
  EXPECT_DOUBLE_EQ(ties, 0.99 + 0.02);
  EXPECT_DOUBLE_EQ(frac, 0.01 * 2.0 / 3.0);
  const psim_step_result f = run<R64>({{1.0, 1.0, 0.0, 2.0}}, 0.5, 1.0, w);
  ASSERT_EQ(f.kind, psim_step_result::FLIP);
  f.count_ties(ties, frac);
  EXPECT_DOUBLE_EQ(ties, 0.99 + 0.02);
}

// The long step stops once the phase-1 objective no longer falls by more
// than slope_tol per unit step: after the first breakpoint the slope is
// −1e-6.
TEST(PsimStepRatio, LongStepSlopeTolerance)
{
  const std::vector<Row> rows{{-1.0, -1.0, 0.0, INF}, {-1.0, -3.0, 0.0, INF}};
  for (const double tol : {1e-12, 1e-5}) {
    SCOPED_TRACE(tol);
    psim_step_work w;
    const psim_step_result r = run<R64>(rows, INF, 1.0 + 1e-6, w, nullptr, tol);
    ASSERT_EQ(r.kind, psim_step_result::EXCHANGE);
    EXPECT_EQ(r.pos, tol < 1e-6 ? 1 : 0);
    EXPECT_EQ(r.theta, tol < 1e-6 ? 3.0 : 1.0);
  }
}

// The long step passes breakpoints only while the test's work stays below
// its budget; the breakpoint where it stopped leaves (the first one is
// always looked at). Three breakpoints at ratios 1, 3 and 5 that leave the
// slope falling: pass 1 costs 16 ticks per entry (48), their order
// 8·⌈log₂ 4⌉ per breakpoint (48), each one passed 12.
TEST(PsimStepRatio, LongStepWorkBudget)
{
  const std::vector<Row> rows{
      {-1.0, -1.0, 0.0, INF}, {-1.0, -3.0, 0.0, INF}, {-1.0, -5.0, 0.0, INF}};
  struct Budget {
    int64_t budget;
    int32_t pos;
    bool out;
  };
  for (const Budget &b : {Budget{-1, 2, false}, Budget{0, 0, true}, Budget{100, 0, true},
                          Budget{110, 1, true}, Budget{121, 2, false}}) {
    SCOPED_TRACE(b.budget);
    for (const bool dd : {false, true}) {
      psim_step_work w;
      const psim_step_result r = dd ? run<R128>(rows, INF, 10.0, w, nullptr, 1e-12, b.budget)
                                    : run<R64>(rows, INF, 10.0, w, nullptr, 1e-12, b.budget);
      ASSERT_EQ(r.kind, psim_step_result::EXCHANGE);
      EXPECT_EQ(r.pos, b.pos);
      EXPECT_EQ(r.theta, 1.0 + 2.0 * b.pos);
      EXPECT_EQ(r.out_of_budget, b.out);
      EXPECT_EQ(r.work, 96 + 12 * (b.pos + 1));
    }
  }
}

// An entry below the pivot tolerance neither bounds the step nor leaves;
// it is listed, and it blocks the direction when its column moves toward
// a finite bound.
TEST(PsimStepRatio, SmallEntriesListedAndBlocking)
{
  struct Small {
    Row row;
    bool blocks;
  };
  for (const Small t : {Small{{1e-12, 1.0, 0.0, INF}, true}, Small{{1e-12, 1.0, -INF, 5.0}, false},
                        Small{{-1e-12, 1.0, -INF, 5.0}, true}}) {
    SCOPED_TRACE(t.row.alpha);
    SCOPED_TRACE(t.row.lo);
    psim_step_work w;
    bool blocks = false;
    const psim_step_result r = run<R64>({t.row, {-1.0, 0.0, 0.0, INF}}, INF, 1.0, w, &blocks);
    EXPECT_EQ(r.kind, psim_step_result::UNBOUNDED);
    ASSERT_EQ(w.watch.size(), 1u);
    EXPECT_EQ(w.watch[0], 0);
    EXPECT_EQ(blocks, t.blocks);
  }
}

// Within a finite step an entry passed over for its size matters when its
// column ends on another side of its bounds than it starts (beyond the
// tolerance): leaving them or, from beyond one, returning within or
// crossing to the other side; entries below the least magnitude asked for,
// and those the test does not pass over, do not count. The change of the
// sum of bound violations counts every entry.
TEST(PsimStepRatio, SmallEntriesWithinAStepAndTheChangeOfTheViolations)
{
  struct Crossing {
    const char *name;
    Row row;
    double theta, least;
    bool crosses;
  };
  // A unit step changes the basic value by −α; the pivot tolerance is 1.
  const Crossing kCrossings[] = {
      {"stays within", {0.5, 1.0, 0.0, INF}, 1.0, 0.0, false},
      {"leaves its lower bound", {0.5, 1.0, 0.0, INF}, 3.0, 0.0, true},
      {"within the tolerance of its bound", {0.5, 1.0, 0.0, INF}, 2.0 + 1e-9, 0.0, false},
      {"below the least magnitude", {0.5, 1.0, 0.0, INF}, 3.0, 0.6, false},
      {"not passed over", {2.0, 10.0, 0.0, 4.0}, 6.0, 0.0, false},
      {"stays below its lower bound", {-0.5, -1.0, 0.0, 5.0}, 1.0, 0.0, false},
      {"returns within its bounds", {-0.5, -1.0, 0.0, 5.0}, 3.0, 0.0, true},
      {"crosses both bounds", {-0.5, -1.0, 0.0, 5.0}, 20.0, 0.0, true},
      {"moves away from the bound it breaks", {0.5, -1.0, 0.0, 5.0}, 3.0, 0.0, false},
  };
  auto input = [](const std::vector<Row> &rows, std::vector<double> &store) {
    const size_t n = rows.size();
    store.assign(6 * n, 0.0);
    double *col = store.data(), *x = col + n, *lo = x + n, *up = lo + n, *tol = up + n;
    for (size_t i = 0; i < n; ++i) {
      col[i] = rows[i].alpha;
      x[i] = rows[i].x;
      lo[i] = rows[i].lo;
      up[i] = rows[i].up;
      tol[i] = 1e-9;
    }
    psim_step_input<R64> in;
    in.nlist = static_cast<int32_t>(n);
    in.col = col;
    in.x = x;
    in.lo = lo;
    in.up = up;
    in.tol = tol;
    in.piv = 1.0;
    in.dir = 1;
    return in;
  };
  std::vector<int32_t> ident(8);
  for (int32_t i = 0; i < 8; ++i) ident[i] = i;
  for (const Crossing &c : kCrossings) {
    SCOPED_TRACE(c.name);
    std::vector<double> store;
    psim_step_input<R64> in = input({c.row}, store);
    in.list = in.head = ident.data();
    EXPECT_EQ(psim_step<R64>::small_entry_blocks(in, c.theta, c.least), c.crosses);
  }
  // Over a step of 3: +0.5 (leaves its lower bound), −1 (returns to its
  // lower bound), 0 (a large entry within), −1 (returns to its upper
  // bound), +0.75 (already below its lower bound, moves further down).
  std::vector<double> store;
  psim_step_input<R64> in = input({{0.5, 1.0, 0.0, INF},
                                   {-0.5, -1.0, 0.0, 5.0},
                                   {2.0, 10.0, 0.0, INF},
                                   {1.0, 5.0, 0.0, 4.0},
                                   {0.25, -1.0, 0.0, 5.0}},
                                  store);
  in.list = in.head = ident.data();
  EXPECT_DOUBLE_EQ(psim_step<R64>::infeas_change(in, 3.0), -0.75);
  EXPECT_EQ(psim_step<R64>::infeas_change(in, 0.0), 0.0);
}

}  // namespace
