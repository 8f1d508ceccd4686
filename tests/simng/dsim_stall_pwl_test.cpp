// The dual loop's stall reaction on piecewise-linear groups, the cost shift
// of wrongly signed flipped columns and the freeze of a row whose factor
// update was refused: the pieces of a group are put in convex order (those
// before the active piece at their upper bound, those after it at their
// lower bound) without changing the group's value where the pieces are off
// their bounds; a flipped column whose reduced cost leans the wrong way
// for the bound it leaves has it moved into its working cost; a refrozen
// row is shifted by its new basic column's violation in the gradient view.
// Also the view's kernels beside them: the group part of the pivot row and
// the refresh of the nonbasic values from the columns change list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simalg.h"
#include "simng/simchangelist.h"
#include "simng/simstate.h"
#include "simng/simtask.h"
#include "simng/task_fixture.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A problem in the engine's form with its groups: columns by column, the
// groups' first columns and sizes.
struct GroupedLp {
  int32_t m = 0;
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;
  std::vector<int32_t> first, size;
  void column(const std::vector<int32_t> &rows, const std::vector<double> &vals, double cost,
              double lo, double up)
  {
    sub.insert(sub.end(), rows.begin(), rows.end());
    val.insert(val.end(), vals.begin(), vals.end());
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(cost);
    bl.push_back(lo);
    bu.push_back(up);
  }
  int32_t n() const { return static_cast<int32_t>(c.size()); }
  // The view, with the groups when grouped is set.
  void build(lopro &lp, bool grouped) const
  {
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu), false));
    int64_t ticks = 0;
    if (grouped && !first.empty())
      ASSERT_TRUE(lopro_set_groups(lp, static_cast<int32_t>(first.size()), first.data(),
                                   size.data(), ticks));
  }
};

// One row, a group of four pieces of the column +1 (the costs given, each
// piece in [0, 1]) and the row's slack column −1 fixed at b.
GroupedLp four_pieces(double b, const std::vector<double> &costs = {1.0, 2.0, 2.0, 3.0})
{
  GroupedLp g;
  g.m = 1;
  for (const double cost : costs) g.column({0}, {1.0}, cost, 0.0, 1.0);
  g.column({0}, {-1.0}, 0.0, b, b);
  g.b = {0.0};
  g.first = {0};
  g.size = {4};
  return g;
}

// The statuses of the state's columns as given (nonbasic ones only change;
// the basis stays the logical's), with x on the statuses' bounds except
// where xs gives a value (for SB), and s given.
template <class R>
void set_group(simstate<R> &st, const std::vector<uint8_t> &sta, const std::vector<double> &s,
               const std::vector<double> &xs)
{
  for (size_t k = 0; k < sta.size(); ++k) {
    const auto j = static_cast<int32_t>(k);
    st.colsta[j] = sta[k];
    st.x[j] = sta[k] == SIM_SB ? xs[k] : st.nbvalue(j);
    st.s[j] = s[k];
  }
}

TEST(DualGroupNormalisation, FlipListsPutEachGroupInConvexOrder)
{
  TestEnv env = make_test_env();
  const double t = 1e-6;
  struct Case {
    const char *what;
    std::vector<uint8_t> sta;
    std::vector<double> s, xs;
    int32_t basic;  // the piece made basic (-1: none)
    std::vector<int32_t> tolower, toupper;
  };
  const Case cases[] = {
      // The basic piece is the active one: the pieces before it go up,
      // those after it down.
      {"basic piece",
       {SIM_LL, SIM_BS, SIM_UL, SIM_UL},
       {-1.0, 0.0, 0.0, 1.0},
       {0, 0, 0, 0},
       1,
       {2, 3},
       {0}},
      // No basic piece: the active range is the pieces with |s| ≤ TOL_S
      // (1 and 2); all of them at their lower bounds, so the range starts
      // at its first piece and everything from there goes down.
      {"zero range at lower",
       {SIM_LL, SIM_LL, SIM_LL, SIM_UL},
       {-1.0, 0.0, 0.5 * t, 1.0},
       {0, 0, 0, 0},
       -1,
       {3},
       {0}},
      // The zero range off its bounds (0.3 and 0.6): the split keeps the
      // group's value 0.9 as near as the bounds allow, piece 1 up (1.0),
      // piece 2 down.
      {"split keeps the value",
       {SIM_UL, SIM_SB, SIM_SB, SIM_LL},
       {-1.0, 0.0, 0.0, 1.0},
       {0, 0.3, 0.6, 0},
       -1,
       {2},
       {1}},
      // Pieces already in convex order stay.
      {"in order",
       {SIM_UL, SIM_LL, SIM_LL, SIM_LL},
       {-1.0, 0.0, 0.0, 1.0},
       {0, 0, 0, 0},
       -1,
       {},
       {}},
      // Every reduced cost negative: every piece belongs at its upper bound.
      {"all negative",
       {SIM_UL, SIM_LL, SIM_UL, SIM_LL},
       {-3.0, -2.0, -2.0, -1.0},
       {0, 0, 0, 0},
       -1,
       {},
       {1, 3}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.what);
    const GroupedLp g = four_pieces(2.0);
    lopro lp;
    g.build(lp, true);
    simtask_settings set;
    set.dpar[SIM_DPAR_TOL_S] = t;
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta = {SIM_LL, SIM_LL, SIM_LL, SIM_LL, SIM_EQ, SIM_BS};
    if (cs.basic >= 0) {
      sta[cs.basic] = SIM_BS;
      sta[5] = SIM_EQ;
    }
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    std::vector<uint8_t> gs = cs.sta;
    set_group(st, gs, cs.s, cs.xs);
    std::vector<int32_t> tolower, toupper;
    st.dsim_pwl_flip_lists(tolower, toupper);
    EXPECT_EQ(tolower, cs.tolower);
    EXPECT_EQ(toupper, cs.toupper);
  }
  // Without groups both lists are empty and the normalisation does nothing.
  const GroupedLp g = four_pieces(2.0);
  lopro lp;
  g.build(lp, false);
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  const uint8_t sta[6] = {SIM_UL, SIM_LL, SIM_UL, SIM_LL, SIM_EQ, SIM_BS};
  ASSERT_TRUE(st.load_basis(sta));
  st.refactor();
  std::vector<int32_t> tolower{7}, toupper{7};
  st.dsim_pwl_flip_lists(tolower, toupper);
  EXPECT_TRUE(tolower.empty());
  EXPECT_TRUE(toupper.empty());
  EXPECT_EQ(st.dsim_normalize_pwl(), 0);
}

// The group of four pieces at costs −2, 0, 0, 1 out of order (pieces 0
// and 2 up, 1 and 3 down; the row's logical basic, y = 0, so dual feasible
// and optimal): ten stalled iterations make the stall reaction normalise
// the group and perturb the costs. Pieces 1 and 2 share the zero reduced
// cost: the split keeps their sum 1, piece 1 goes up and piece 2 down; the
// group ends in convex order, the row stays satisfied and the loop from
// there ends at the same optimum −2. STALLSTRATEGY 1 leaves the pieces
// where they were.
template <class R>
void stall_normalises(int32_t strategy)
{
  TestEnv env = make_test_env();
  const GroupedLp g = four_pieces(2.0, {-2.0, 0.0, 0.0, 1.0});
  lopro lp;
  g.build(lp, true);
  simtask_settings set;
  set.ipar[SIM_IPAR_STALLSTRATEGY] = strategy;
  simstate<R> st(lp, set, env.get());
  const uint8_t sta[6] = {SIM_UL, SIM_LL, SIM_UL, SIM_LL, SIM_EQ, SIM_BS};
  ASSERT_TRUE(st.load_basis(sta));
  st.refactor();
  ASSERT_NEAR(tov(st.x[5]), 0.0, 1e-12);  // 1 + 1 − 2
  st.dsim_progress_init();
  st.dprogress_count = 10;
  st.gradient = 1;
  const bool moved = st.stall_reaction();
  if (strategy != 0) {
    EXPECT_FALSE(moved);
    EXPECT_EQ(st.num_pwl_normalized, 0);
    EXPECT_EQ(st.colsta[1], SIM_LL);
    EXPECT_EQ(st.colsta[2], SIM_UL);
  } else {
    EXPECT_TRUE(moved);
    EXPECT_EQ(st.num_pwl_normalized, 2);
    const uint8_t want[4] = {SIM_UL, SIM_UL, SIM_LL, SIM_LL};
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(st.colsta[k], want[k]) << k;
    EXPECT_NEAR(tov(st.x[5]), 0.0, 1e-12);
    std::vector<R> x(st.x.begin(), st.x.end());
    EXPECT_NEAR(tov(lp.check_primal(x.data())), 0.0, 1e-12);
  }
  EXPECT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
  double obj = 0.0;
  for (int32_t j = 0; j < 4; ++j) obj += lp.c[j] * tov(st.x[j]);
  EXPECT_NEAR(obj, -2.0, 1e-9);
  EXPECT_TRUE(st.basis_consistent());
}

TEST(DualGroupNormalisation, StallReactionMovesThePiecesToConvexOrder)
{
  for (const int32_t strategy : {0, 1}) {
    SCOPED_TRACE(strategy);
    stall_normalises<R64>(strategy);
    stall_normalises<R128>(strategy);
  }
}

// The cost perturbation on groups. Row 0 holds group A, five pieces at
// costs 1, 2, 2, 3, 4 (the first in [−∞, 1], the last in [0, ∞], the others
// in [0, 1]) with y = 2, so s = −1, 0, 0, 1, 2, statuses UL, UL, SB, LL, LL
// (convex order), and an ordinary column in [0, ∞] at LL with s = 0; row
// 1 holds group B, three pieces of which the middle one is basic. Group A
// is perturbed in two runs: pieces 0 and 1 (at their upper bounds before
// the first piece that is not) keep s ≤ 0 and their reduced costs and costs
// strictly below the next piece's, pieces 3 and 4 (at their lower bounds
// after the last piece that is not) keep s ≥ 0 and stay strictly above the
// previous piece's; piece 2 between the runs and group B keep their costs.
// The first piece, without a lower bound, prefers a positive shift and
// the last, without an upper bound, a negative one. Every shift is at least
// x/2 in magnitude and at most about 2x beyond its range's end, x = 1e-8
// (1e-16 in double-double).
template <class R>
void group_perturbation()
{
  TestEnv env = make_test_env();
  GroupedLp g;
  g.m = 2;
  const double ca[5] = {1.0, 2.0, 2.0, 3.0, 4.0};
  for (int32_t k = 0; k < 5; ++k)
    g.column({0}, {1.0}, ca[k], k == 0 ? -INF : 0.0, k == 4 ? INF : 1.0);
  for (int32_t k = 0; k < 3; ++k) g.column({1}, {1.0}, 1.0 + k, 0.0, 1.0);
  g.column({0}, {1.0}, 2.0, 0.0, INF);  // ordinary column 8
  g.column({0}, {-1.0}, 0.0, 0.0, 10.0);
  g.column({1}, {-1.0}, 0.0, 0.0, 10.0);
  g.b = {0.0, 0.0};
  g.first = {0, 5};
  g.size = {5, 3};
  lopro lp;
  g.build(lp, true);
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  std::vector<uint8_t> sta(static_cast<size_t>(st.nt), SIM_LL);
  sta[6] = SIM_BS;   // group B's middle piece
  sta[11] = SIM_BS;  // row 0's logical
  sta[12] = SIM_EQ;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  set_group(st, {SIM_UL, SIM_UL, SIM_SB, SIM_LL, SIM_LL, SIM_LL, SIM_BS, SIM_UL, SIM_LL},
            {-1.0, 0.0, 0.0, 1.0, 2.0, 0.0, 0.0, 0.0, 0.0}, {0, 0, 0.5, 0, 0, 0, 0, 0, 0});
  const std::vector<R> s0 = st.s;
  const std::vector<double> c0 = st.cost;
  st.dobj = 5.0;
  st.dobj_valid = true;
  st.dsim_perturb_costs(1.0);
  const double x = sizeof(R) == sizeof(double) ? 1e-8 : 1e-16;
  std::vector<double> w(9), sv(9);
  for (int32_t j = 0; j < 9; ++j) {
    w[j] = st.pert[j];
    sv[j] = tov(st.s[j]);
    EXPECT_NEAR(tov(st.s[j] - s0[j]), w[j], sizeof(R) == sizeof(double) ? 1e-15 : 1e-30) << j;
    EXPECT_EQ(st.cost[j], c0[j] + w[j]) << j;
  }
  for (const int32_t j : {0, 1, 3, 4, 8}) {
    EXPECT_GE(std::fabs(w[j]), 0.5 * x) << j;
    EXPECT_LE(std::fabs(w[j]), 3.0 * x + 0x1.0p-50) << j;
  }
  for (const int32_t j : {2, 5, 6, 7}) EXPECT_EQ(w[j], 0.0) << j;
  EXPECT_LE(sv[0], 0.0);
  EXPECT_LE(sv[1], 0.0);
  EXPECT_GE(sv[3], 0.0);
  EXPECT_GE(sv[4], 0.0);
  EXPECT_GE(sv[8], 0.0);
  for (int32_t k = 0; k + 1 < 5; ++k) {
    EXPECT_LT(sv[k], sv[k + 1]) << k;
    EXPECT_LT(c0[k] + w[k], c0[k + 1] + w[k + 1]) << k;
  }
  // A shift towards the missing bound is turned round whenever its mirror
  // lies in the drawn interval, here [−1.5x, 1.5x].
  if (w[0] < 0.0) EXPECT_GT(-w[0], 1.5 * x);
  if (w[4] > 0.0) EXPECT_GT(w[4], 1.5 * x);
  double big = 0.0, moved = 0.0;
  for (int32_t j = 0; j < 9; ++j) {
    big = std::max(big, std::fabs(w[j]));
    moved += w[j] * st.nbvalue(j);
  }
  EXPECT_EQ(st.perturb_c, big);
  // The running dual objective follows each shift on the bound it rests on.
  EXPECT_NEAR(st.dobj, 5.0 + moved, 1e-15);
  // Taken off, the true costs are back.
  EXPECT_TRUE(st.dsim_unperturb_costs());
  for (int32_t j = 0; j < 9; ++j) EXPECT_NEAR(st.cost[j], c0[j], 1e-15) << j;
}

TEST(DualCostPerturbation, GroupsKeepTheirPiecesInOrder)
{
  group_perturbation<R64>();
  group_perturbation<R128>();
}

// An instance of the test data in the engine's form: row i is
// Σ_j a_ij x_j − t_i = 0 with t_i in the row's bounds. With split set every
// column with a finite lower bound l is two pieces of one group at its
// cost, the first in [l, m] and the second in [0, u − m] (m the middle of
// a finite range, else l + 1): the same problem.
GroupedLp engine_form(const zolmatest::Problem &p, bool split)
{
  GroupedLp g;
  g.m = p.numcon;
  std::vector<std::vector<std::pair<int32_t, double>>> cols(static_cast<size_t>(p.numvar));
  for (size_t k = 0; k < p.aval.size(); ++k)
    cols[static_cast<size_t>(p.asubj[k])].emplace_back(p.asubi[k], p.aval[k]);
  for (int32_t j = 0; j < p.numvar; ++j) {
    auto &cj = cols[static_cast<size_t>(j)];
    std::sort(cj.begin(), cj.end());
    std::vector<int32_t> rows;
    std::vector<double> vals;
    for (const auto &e : cj) {
      rows.push_back(e.first);
      vals.push_back(e.second);
    }
    const double l = simtask_test::has_low(p.bkx[j]) ? p.blx[j] : -INF;
    const double u = simtask_test::has_up(p.bkx[j]) ? p.bux[j] : INF;
    if (split && l > -INF && u > l) {
      const double mid = u < INF ? 0.5 * (l + u) : l + 1.0;
      g.first.push_back(g.n());
      g.size.push_back(2);
      g.column(rows, vals, p.c[j], l, mid);
      g.column(rows, vals, p.c[j], 0.0, u < INF ? u - mid : INF);
    } else {
      g.column(rows, vals, p.c[j], l, u);
    }
  }
  for (int32_t i = 0; i < p.numcon; ++i)
    g.column({i}, {-1.0}, 0.0, simtask_test::has_low(p.bkc[i]) ? p.blc[i] : -INF,
             simtask_test::has_up(p.bkc[i]) ? p.buc[i] : INF);
  g.b.assign(g.m, 0.0);
  return g;
}

struct NetlibOutcome {
  simloop result = SIMLOOP_TROUBLE;
  double obj = 0.0;
  int64_t stalls = 0, iter = 0, normalized = 0;
};

// The dual loops from the crash basis: phase 1 when that basis is not dual
// feasible, then phase 2.
template <class R>
NetlibOutcome dual_on(const GroupedLp &g, bool grouped, int32_t strategy)
{
  TestEnv env = make_test_env();
  lopro lp;
  EXPECT_TRUE(
      lopro_build(lp, zolmatest::simlpinput(g.m, g.ptr, g.sub, g.val, g.c, g.b, g.bl, g.bu), true));
  int64_t ticks = 0;
  if (grouped)
    EXPECT_TRUE(lopro_set_groups(lp, static_cast<int32_t>(g.first.size()), g.first.data(),
                                 g.size.data(), ticks));
  simtask_settings set;
  set.ipar[SIM_IPAR_STALLSTRATEGY] = strategy;
  simstate<R> st(lp, set, env.get());
  st.crash_basis();
  st.refactor();
  NetlibOutcome out;
  st.gradient = 1;
  if (st.sim_max_dual_infeasibility() > 0.0) {
    out.result = st.dual_phase1();
    if (out.result != SIMLOOP_OPTIMAL) return out;
  }
  // The engine's clean-up after the loop, as the task runs it: a loop that
  // ended on a dual infeasibility goes to the primal simplex.
  out.result = simalg_settle(st, st.dual_phase2());
  for (int32_t j = 0; j < lp.n; ++j) out.obj += lp.c[j] * tov(st.x[j]);
  out.stalls = st.progress_stalls;
  out.iter = st.iter;
  out.normalized = st.num_pwl_normalized;
  EXPECT_TRUE(st.basis_consistent());
  return out;
}

// 25fv47 in the engine's form with its columns split into groups of two
// pieces, and costs only on every tenth column (the others 0, so that
// most dual steps are degenerate): the dual loop stalls, and its lasting
// stall normalises the groups (the ties of equal pieces leave them out of
// order) and perturbs the costs. The optimum is that of the same pieces as
// plain columns, and the same with STALLSTRATEGY 1 (neither).
TEST(DualGroupNormalisation, StallingGroupedProblemKeepsItsOptimum)
{
  const zolmatest::Problem p = simtask_test::read_instance("netlib/25fv47.mps.gz");
  GroupedLp g = engine_form(p, true);
  for (size_t j = 0; j < g.c.size(); ++j)
    if (j % 10 != 0) g.c[j] = 0.0;
  const NetlibOutcome plain = dual_on<R64>(g, false, 0);
  ASSERT_EQ(plain.result, SIMLOOP_OPTIMAL);
  EXPECT_EQ(plain.normalized, 0);
  const NetlibOutcome grouped = dual_on<R64>(g, true, 0);
  EXPECT_EQ(grouped.result, SIMLOOP_OPTIMAL);
  EXPECT_GT(grouped.stalls, 0);
  EXPECT_GT(grouped.normalized, 0);
  const double tol = 1e-9 * std::max(1.0, std::fabs(plain.obj));
  EXPECT_NEAR(grouped.obj, plain.obj, tol);
  const NetlibOutcome off = dual_on<R64>(g, true, 1);
  EXPECT_EQ(off.result, SIMLOOP_OPTIMAL);
  EXPECT_EQ(off.normalized, 0);
  EXPECT_NEAR(off.obj, plain.obj, tol);
}

// One row x0 + x1 + x2 = 2 (its slack fixed), each x_j in [0, 1] at costs
// 1, 2, 3; from the logical basis the dual step passes x0's breakpoint
// (a flip to its upper bound) and x1 enters: x = (1, 1, 0), objective 3.
// x0's working cost is made −1e-12 (a reduced cost that leans, within the
// tolerance, against the lower bound it rests on): the flip moves that into
// its working cost, and the answer on the true costs stays the same.
template <class R>
void wrongly_signed_flip(double lean)
{
  TestEnv env = make_test_env();
  GroupedLp g;
  g.m = 1;
  for (const double cost : {1.0, 2.0, 3.0}) g.column({0}, {1.0}, cost, 0.0, 1.0);
  g.column({0}, {-1.0}, 0.0, 2.0, 2.0);
  g.b = {0.0};
  lopro lp;
  g.build(lp, false);
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  const uint8_t sta[5] = {SIM_LL, SIM_LL, SIM_LL, SIM_EQ, SIM_BS};
  ASSERT_TRUE(st.load_basis(sta));
  st.refactor();
  // The kernel alone: x0 (LL, s < 0) goes up and is shifted; x1 (LL,
  // s > 0) is not; x2 at UL with s > 0 goes down and is shifted.
  {
    simstate<R> k(lp, set, env.get());
    ASSERT_TRUE(k.load_basis(sta));
    k.refactor();
    k.colsta[2] = SIM_UL;
    k.s[0] = -1e-12;
    k.s[2] = 0.25;
    k.dsim_shift_flipped_costs({0, 1, 2});
    EXPECT_EQ(tov(k.s[0]), 0.0);
    EXPECT_EQ(k.cost[0], 1.0 + 1e-12);
    EXPECT_EQ(tov(k.s[1]), 2.0);
    EXPECT_EQ(k.cost[1], 2.0);
    EXPECT_EQ(tov(k.s[2]), 0.0);
    EXPECT_EQ(k.cost[2], 2.75);
    EXPECT_TRUE(k.shifted);
  }
  // An earlier shift left x0's working cost at lean.
  st.cost[0] = lean;
  st.s[0] = lean;
  st.shifted = true;
  EXPECT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
  EXPECT_EQ(st.num_flip_shifts, lean < 0.0 ? 1 : 0);
  EXPECT_NEAR(tov(st.x[0]), 1.0, 1e-12);
  EXPECT_NEAR(tov(st.x[1]), 1.0, 1e-12);
  EXPECT_NEAR(tov(st.x[2]), 0.0, 1e-12);
  EXPECT_EQ(st.cost, lp.c);  // the optimality check took the shifts off
  EXPECT_NEAR(tov(st.s[0]), -1.0, 1e-12);
  EXPECT_TRUE(st.basis_consistent());
}

TEST(DualFlipShift, WronglySignedFlippedColumnGetsItsCostShift)
{
  for (const double lean : {-1e-12, 0.0}) {
    SCOPED_TRACE(lean);
    wrongly_signed_flip<R64>(lean);
    wrongly_signed_flip<R128>(lean);
  }
}

// dsim_refreeze_row: row 0's basic column x0 in [0, 1] (relaxed set
// [−1, 2]) at a value v; in freeze mode the row is shifted by the signed
// violation in the gradient view, doubling on a second freeze; without
// freeze mode, in lock mode, the row is locked.
TEST(DualRowFreeze, RefreezeShiftsByTheNewBasicColumnsViolation)
{
  TestEnv env = make_test_env();
  GroupedLp g;
  g.m = 1;
  g.column({0}, {1.0}, 1.0, 0.0, 1.0);
  g.b = {0.5};
  lopro lp;
  g.build(lp, false);
  simtask_settings set;
  struct Case {
    double v;
    int32_t gradient;
    double lo_shift, up_shift;  // after one refreeze
  };
  const Case cases[] = {
      {-0.25, 1, 0.25, 0.0}, {1.5, 1, 0.0, 0.5}, {0.5, 1, 0.0, 0.0},
      {-0.25, 2, 0.0, 0.0},  {2.5, 2, 0.0, 0.5}, {-3.0, 2, 2.0, 0.0},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(::testing::Message() << "v " << cs.v << " gradient " << cs.gradient);
    simstate<R64> st(lp, set, env.get());
    const uint8_t sta[2] = {SIM_BS, SIM_EQ};
    ASSERT_TRUE(st.load_basis(sta));
    st.refactor();
    st.rlo = {-1.0, 0.0};
    st.rup = {2.0, 0.0};
    st.gradient = cs.gradient;
    st.dsim_heat_start();
    st.x[0] = cs.v;
    st.dsim_refreeze_row(0);
    EXPECT_EQ(st.heat_lo[0], cs.lo_shift);
    EXPECT_EQ(st.heat_up[0], cs.up_shift);
    const bool frozen = cs.lo_shift + cs.up_shift > 0.0;
    EXPECT_EQ(st.heat_count, frozen ? 1 : 0);
    EXPECT_EQ(st.num_gradfreeze, frozen ? 1 : 0);
    st.dsim_refreeze_row(0);
    EXPECT_EQ(st.heat_lo[0], 2.0 * cs.lo_shift);
    EXPECT_EQ(st.heat_up[0], 2.0 * cs.up_shift);
    EXPECT_EQ(st.heat_count, frozen ? 1 : 0);
    // A gradient view above 2 is an internal error; below 0 it is the
    // working bounds'.
    st.gradient = 3;
    EXPECT_ANY_THROW(st.dsim_refreeze_row(0));
    st.gradient = -1;
    EXPECT_EQ(st.dsim_gradient_view(-1).lo, st.lo.data());
  }
  simstate<R64> st(lp, set, env.get());
  const uint8_t sta[2] = {SIM_BS, SIM_EQ};
  ASSERT_TRUE(st.load_basis(sta));
  st.refactor();
  st.dsim_movelock_start();
  st.x[0] = 0.5;
  st.dsim_refreeze_row(0);
  st.dsim_refreeze_row(0);
  EXPECT_TRUE(st.row_locked(0));
  EXPECT_EQ(st.movelock_count, 1);
  EXPECT_EQ(st.num_movelock, 0);
}

}  // namespace

namespace {

// Three rows; columns 0-1 one group over rows {0, 1}, 2-4 a second group
// over rows {1, 2}, column 5 ordinary over rows {0, 2}.
lopro two_groups_view()
{
  GroupedLp g;
  g.m = 3;
  g.column({0, 1}, {0.1, 0.7}, 1.0, 0.0, 1.0);
  g.column({0, 1}, {0.1, 0.7}, 2.0, 0.0, 1.0);
  for (const double c : {0.0, 1.0, 3.0}) g.column({1, 2}, {-1.0, 4.0}, c, -1.0, 2.0);
  g.column({0, 2}, {3.0, 1.0 / 3.0}, 0.5, -INF, INF);
  g.b = {1.0, 2.0, 3.0};
  g.first = {0, 2};
  g.size = {2, 3};
  lopro lp;
  g.build(lp, true);
  return lp;
}

// The group product gives each group without a basic piece the value of
// the ordinary product of its pieces, −ρᵀa, and leaves out the groups with a
// basic piece and the values below 1e-80 (a NaN stays).
template <class R>
void group_product()
{
  const lopro lp = two_groups_view();
  int32_t anz = -1;
  std::vector<int32_t> alist(2, -1);
  std::vector<R> aval(2, R(0.0));
  int64_t ticks = 0;
  const std::vector<R> rho = {R(0.5), R(-1.0), R(0.25)};
  const uint8_t none[2] = {0, 0}, second[2] = {0, 1};
  lp.vecmatmul_pwl(none, rho.data(), &anz, alist.data(), aval.data(), ticks);
  ASSERT_EQ(anz, 2);
  EXPECT_EQ(alist[0], 0);
  EXPECT_EQ(alist[1], 1);
  EXPECT_EQ(tov(aval[0]), -tov(lopro_dot(lp, 0, rho.data())));  // −(0.05 − 0.7)
  EXPECT_EQ(tov(aval[1]), -tov(lopro_dot(lp, 4, rho.data())));  // −(1 + 1) = −2
  EXPECT_EQ(ticks, 2 * (sizeof(R) > sizeof(double) ? 33 : 25) + 4 * 76);
  lp.vecmatmul_pwl(second, rho.data(), &anz, alist.data(), aval.data(), ticks);
  ASSERT_EQ(anz, 1);
  EXPECT_EQ(alist[0], 0);
  // ρ orthogonal to the first group's column: dropped; a NaN in ρ is kept.
  const std::vector<R> orth = {R(0.0), R(0.0), R(0.25)};
  lp.vecmatmul_pwl(second, orth.data(), &anz, alist.data(), aval.data(), ticks);
  EXPECT_EQ(anz, 0);
  const std::vector<R> nan = {R(std::nan("")), R(0.0), R(0.0)};
  lp.vecmatmul_pwl(second, nan.data(), &anz, alist.data(), aval.data(), ticks);
  ASSERT_EQ(anz, 1);
  EXPECT_TRUE(std::isnan(tov(aval[0])));
}

TEST(DualViewKernels, GroupProductMatchesThePiecesProducts)
{
  group_product<R64>();
  group_product<R128>();
}

// The dual pivot row on the grouped view with piece 0 of the first group
// basic: for the row of that piece the other piece of its group takes
// exactly 1 (both hold the leaving column); for another row exactly 0 and
// no entry, while the pieces of the group without a basic piece share one
// value.
template <class R>
void group_pivot_row()
{
  TestEnv env = make_test_env();
  const lopro lp = two_groups_view();
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  const std::vector<uint8_t> sta = {SIM_BS, SIM_LL, SIM_LL, SIM_LL, SIM_LL,
                                    SIM_BS, SIM_EQ, SIM_BS, SIM_EQ};
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  st.dual_clear();
  const auto listed = [&st](int32_t j) {
    return std::find(st.arowlist.begin(), st.arowlist.end(), j) != st.arowlist.end();
  };
  st.dual_row(st.where[0]);
  EXPECT_EQ(tov(st.arow[1]), 1.0);
  EXPECT_TRUE(listed(1));
  st.dual_row(st.where[5]);
  EXPECT_EQ(tov(st.arow[1]), 0.0);
  EXPECT_FALSE(listed(1));
  EXPECT_NE(tov(st.arow[2]), 0.0);
  EXPECT_EQ(tov(st.arow[3]), tov(st.arow[2]));
  EXPECT_EQ(tov(st.arow[4]), tov(st.arow[2]));
  for (const int32_t j : st.arowlist) EXPECT_LT(st.where[j], 0) << j;
}

// Random dense 6-row bases holding piece 0 of a two-piece group: the other
// piece's pivot-row entry is exactly 1 in the row of piece 0 and exactly 0
// (and not listed) in every other row, where the rounded products are
// mostly not.
template <class R>
void group_pivot_rows_exact()
{
  TestEnv env = make_test_env();
  int32_t inexact = 0, rows_tried = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    uint32_t w = seed * 2654435761u;
    const auto draw = [&w]() {
      w ^= w << 13;
      w ^= w >> 17;
      w ^= w << 5;
      return static_cast<double>(w % 1000) / 97.0 - 5.0;
    };
    GroupedLp g;
    g.m = 6;
    const std::vector<int32_t> rows = {0, 1, 2, 3, 4, 5};
    std::vector<double> a(6);
    for (double &v : a) v = draw();
    g.column(rows, a, 1.0, 0.0, 1.0);
    g.column(rows, a, 2.0, 0.0, 1.0);
    for (int32_t j = 0; j < 5; ++j) {
      std::vector<double> c(6);
      for (double &v : c) v = draw();
      g.column(rows, c, 1.0, -INF, INF);
    }
    g.b.assign(6, 1.0);
    g.first = {0};
    g.size = {2};
    lopro lp;
    g.build(lp, true);
    simtask_settings set;
    simstate<R> st(lp, set, env.get());
    std::vector<uint8_t> sta(13, SIM_EQ);
    sta[0] = SIM_BS;
    sta[1] = SIM_LL;
    for (int32_t j = 2; j < 7; ++j) sta[j] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    st.dual_clear();
    for (int32_t r = 0; r < 6; ++r) {
      st.dual_row(r);
      ++rows_tried;
      const bool leaving = st.head[r] == 0;
      const bool listed = std::find(st.arowlist.begin(), st.arowlist.end(), 1) != st.arowlist.end();
      if (tov(st.arow[1]) != (leaving ? 1.0 : 0.0) || listed != leaving) ++inexact;
    }
  }
  EXPECT_EQ(rows_tried, 120);
  EXPECT_EQ(inexact, 0);
}

// The dual pivot row over the view's row-wise copy split by groups, and
// the same view without it (the column-wise products, the groups beside a
// basic piece made exact afterwards), on random dense
// 6-row bases holding piece 0 of a two-piece group and five ordinary
// columns; beside them a group of three and one of two pieces, two
// ordinary columns and the logicals, all nonbasic: the same entries
// (within rounding) in every row. The split copy holds each row's ordinary
// entries and one entry per group.
template <class R>
void split_copy_pivot_rows()
{
  TestEnv env = make_test_env();
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    uint32_t w = seed * 2246822519u;
    const auto draw = [&w]() {
      w ^= w << 13;
      w ^= w >> 17;
      w ^= w << 5;
      return static_cast<double>(w % 1000) / 97.0 - 5.0;
    };
    const auto random_column = [&draw](std::vector<int32_t> &rows, std::vector<double> &vals) {
      rows.clear();
      vals.clear();
      for (int32_t i = 0; i < 6; ++i) {
        const double v = draw();
        if (std::fabs(v) > 2.0 || i == 0) {
          rows.push_back(i);
          vals.push_back(v);
        }
      }
    };
    GroupedLp g;
    g.m = 6;
    std::vector<int32_t> rows;
    std::vector<double> vals;
    const std::vector<int32_t> all = {0, 1, 2, 3, 4, 5};
    std::vector<double> a(6);
    for (double &v : a) v = draw();
    g.column(all, a, 1.0, 0.0, 1.0);  // group 0: pieces 0, 1
    g.column(all, a, 2.0, 0.0, 1.0);
    for (int32_t j = 0; j < 5; ++j) {  // ordinary basic columns 2-6
      for (double &v : a) v = draw();
      g.column(all, a, 1.0, -INF, INF);
    }
    random_column(rows, vals);
    for (const double c : {0.0, 1.0, 2.0}) g.column(rows, vals, c, 0.0, 1.0);  // group 1: 7-9
    random_column(rows, vals);
    for (const double c : {1.0, 3.0}) g.column(rows, vals, c, 0.0, 2.0);  // group 2: 10, 11
    for (int32_t j = 0; j < 2; ++j) {  // ordinary nonbasic 12, 13
      random_column(rows, vals);
      g.column(rows, vals, 0.5, 0.0, 4.0);
    }
    g.b.assign(6, 1.0);
    g.first = {0, 7, 10};
    g.size = {2, 3, 2};
    lopro split;
    g.build(split, true);
    ASSERT_EQ(split.grouprows_built, 2);
    for (int32_t i = 0; i < 6; ++i) {
      int64_t ordinary = 0, groups = 0;
      for (int64_t k = split.rbeg[i]; k < split.rbeg[i + 1]; ++k) {
        const int32_t j = split.ridx[k];
        if (split.colpwl[j] < 0) ++ordinary;
        if (split.colpwl[j] >= 0 && split.pwlfirst[split.colpwl[j]] == j) ++groups;
      }
      EXPECT_EQ(split.grow_tbeg[i + 1] - split.grow_tbeg[i], ordinary) << i;
      EXPECT_EQ(split.grow_gbeg[i + 1] - split.grow_gbeg[i], groups) << i;
    }
    lopro whole = split;
    whole.grouprows_built = 0;
    simtask_settings set;
    simstate<R> a_st(split, set, env.get()), b_st(whole, set, env.get());
    std::vector<uint8_t> sta(static_cast<size_t>(a_st.nt), SIM_EQ);
    sta[0] = SIM_BS;
    for (int32_t j = 1; j < 14; ++j) sta[j] = j <= 6 && j >= 2 ? SIM_BS : SIM_LL;
    ASSERT_TRUE(a_st.load_basis(sta.data()));
    ASSERT_TRUE(b_st.load_basis(sta.data()));
    a_st.refactor();
    b_st.refactor();
    a_st.dual_clear();
    b_st.dual_clear();
    // The row-wise products for the first at any count of ρ, the switch
    // point's choice (here column-wise) for the second.
    a_st.hint_trm = 1 << 20;
    for (int32_t r = 0; r < 6; ++r) {
      a_st.dual_row(r);
      b_st.dual_row(r);
      std::vector<double> da(a_st.nt, 0.0), db(b_st.nt, 0.0);
      for (const int32_t j : a_st.arowlist) {
        EXPECT_LT(a_st.where[j], 0) << j;
        EXPECT_EQ(da[j], 0.0) << "listed twice: " << j;
        da[j] = tov(a_st.arow[j]);
      }
      for (const int32_t j : b_st.arowlist) db[j] = tov(b_st.arow[j]);
      for (int32_t j = 0; j < a_st.nt; ++j) {
        EXPECT_NEAR(da[j], db[j], 1e-11 * (1.0 + std::fabs(db[j]))) << r << " " << j;
        EXPECT_EQ(da[j], tov(a_st.arow[j])) << "unlisted entry: " << j;
      }
      EXPECT_EQ(da[1], a_st.head[r] == 0 ? 1.0 : 0.0) << r;
      EXPECT_EQ(da[8], da[7]);
      EXPECT_EQ(da[9], da[7]);
      // The first went over the split copy, the second could not.
      EXPECT_TRUE(a_st.pivot_row(a_st.rholist.data(), static_cast<int32_t>(a_st.rholist.size())));
      EXPECT_FALSE(b_st.pivot_row(b_st.rholist.data(), static_cast<int32_t>(b_st.rholist.size())));
    }
  }
}

TEST(DualViewKernels, SplitCopyGivesThePivotRowOfTheWholeCopy)
{
  split_copy_pivot_rows<R64>();
  split_copy_pivot_rows<R128>();
}

TEST(DualViewKernels, PivotRowOfGroupsWithABasicPieceIsExact)
{
  group_pivot_row<R64>();
  group_pivot_row<R128>();
  group_pivot_rows_exact<R64>();
  group_pivot_rows_exact<R128>();
}

// x̂_N from the statuses and the bounds given (the working ones, not the
// view's): only the listed columns, or every column after an overflow;
// the list is emptied either way.
TEST(DualViewKernels, RefreshOfTheNonbasicValuesFollowsTheColumnsList)
{
  const lopro lp = two_groups_view();
  ASSERT_EQ(lp.ntot, 9);
  const std::vector<double> lo = {0, 0, -1, -1, -1, -5, 0, 0, 0};
  const std::vector<double> up = {1, 1, 2, 2, 2, 7, 0, 0, 0};
  const std::vector<uint8_t> sta = {SIM_LL, SIM_UL, SIM_EQ, SIM_SB, SIM_BS,
                                    SIM_UL, SIM_BS, SIM_BS, SIM_EQ};
  std::vector<double> xhat(9, 42.0);
  simmarkset cols;
  cols.init(9, 8, std::numeric_limits<int32_t>::max());
  cols.add(1);
  cols.add(3);
  cols.add(5);
  int64_t ticks = 0;
  lp.refresh_nonbasic_x(lo.data(), up.data(), sta.data(), cols, xhat.data(), ticks);
  EXPECT_EQ(xhat, (std::vector<double>{42, 1, 42, 0, 42, 7, 42, 42, 42}));
  EXPECT_EQ(ticks, 3 * 196);
  EXPECT_TRUE(cols.list.empty());
  EXPECT_FALSE(cols.marked(1));
  EXPECT_FALSE(cols.every);
  cols.empty(true);
  lp.refresh_nonbasic_x(lo.data(), up.data(), sta.data(), cols, xhat.data(), ticks);
  EXPECT_EQ(xhat, (std::vector<double>{0, 1, -1, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(ticks, 3 * 196 + 9 * 25);
  EXPECT_FALSE(cols.every);
}

// The groups' has-a-basic-piece bytes, checked against the basis heads at
// every iteration of a run (through the loop's poll): the dual loops and
// the primal loop on 25fv47 with its columns split into groups of two
// pieces, each kept from exchange to exchange.
struct ByteWatch {
  const simstate<R64> *st = nullptr;
  int64_t checks = 0, mismatches = 0, basic_groups = 0;
};

int32_t watch_bytes(void *handle, int64_t)
{
  auto &w = *static_cast<ByteWatch *>(handle);
  const simstate<R64> &st = *w.st;
  std::vector<uint8_t> want(static_cast<size_t>(st.lp.numpwl), 0);
  for (int32_t i = 0; i < st.m; ++i)
    if (st.lp.colpwl[st.head[i]] >= 0) want[st.lp.colpwl[st.head[i]]] = 1;
  ++w.checks;
  w.mismatches += st.pwl_basic != want;
  for (const uint8_t b : want) w.basic_groups += b;
  return 0;
}

TEST(GroupBasicByte, FollowsTheBasisThroughDualAndPrimalRuns)
{
  TestEnv env = make_test_env();
  const zolmatest::Problem p = simtask_test::read_instance("netlib/25fv47.mps.gz");
  const GroupedLp g = engine_form(p, true);
  lopro lp;
  ASSERT_TRUE(
      lopro_build(lp, zolmatest::simlpinput(g.m, g.ptr, g.sub, g.val, g.c, g.b, g.bl, g.bu), true));
  int64_t ticks = 0;
  ASSERT_TRUE(lopro_set_groups(lp, static_cast<int32_t>(g.first.size()), g.first.data(),
                               g.size.data(), ticks));
  simtask_settings set;
  for (const bool dual : {true, false}) {
    SCOPED_TRACE(dual ? "dual" : "primal");
    simstate<R64> st(lp, set, env.get());
    st.crash_basis();
    st.refactor();
    ByteWatch w;
    w.st = &st;
    st.poll = watch_bytes;
    st.pollhandle = &w;
    st.gradient = 1;
    simloop out = SIMLOOP_OPTIMAL;
    if (dual) {
      if (st.sim_max_dual_infeasibility() > 0.0) out = st.dual_phase1();
      if (out == SIMLOOP_OPTIMAL) out = st.dual_phase2();
    } else {
      out = st.primal();
    }
    EXPECT_EQ(out, SIMLOOP_OPTIMAL);
    watch_bytes(&w, 0);
    EXPECT_GT(w.checks, 100);
    EXPECT_GT(w.basic_groups, 0);  // pieces were basic on the way
    EXPECT_EQ(w.mismatches, 0);
  }
}

// A factor update that the factor refuses (here: no column was solved for
// the exchange, so there is nothing to replace) still completes the
// exchange on a fresh factor, and counts as a setback and a singular basis;
// the entering piece marks its group.
TEST(GroupBasicByte, RefusedUpdateIsASetbackAndKeepsTheByte)
{
  TestEnv env = make_test_env();
  lopro lp;
  four_pieces(1.5).build(lp, true);
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  const uint8_t sta[6] = {SIM_UL, SIM_LL, SIM_LL, SIM_LL, SIM_EQ, SIM_BS};
  ASSERT_TRUE(st.load_basis(sta));
  st.refactor();
  ASSERT_EQ(st.pwl_basic, std::vector<uint8_t>{0});
  const int32_t setbacks0 = st.setbacks;
  st.dsim_swap_basis(0, 5, 1, 1);
  EXPECT_TRUE(st.update_refused);
  EXPECT_EQ(st.num_update_refused, 1);
  EXPECT_EQ(st.setbacks, setbacks0 + 1);
  EXPECT_EQ(st.num_singular_bases, 1);
  EXPECT_EQ(st.head[0], 1);
  EXPECT_TRUE(st.basis_consistent());
  EXPECT_EQ(st.pwl_basic, std::vector<uint8_t>{1});
  EXPECT_NEAR(tov(st.x[1]), 0.5, 1e-12);
}

}  // namespace
