// The reduced costs the primal loop keeps across the hand-ons of its
// piecewise-linear terms, against those of the basis they belong to: the
// loop's poll, asked before every iteration, solves Bᵀy = c_B densely and
// holds s_j = c_j − a_jᵀy against the loop's s for every nonbasic column.
// The pieces of a term share their matrix column, so a basic piece's row
// prices every piece of its term at that row's basic cost; when the leaving
// row's basic piece hands its row on within the step, it leaves the basis
// in effect as well and its reduced cost must follow the pivot row like
// that of the piece that leaves in its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/psim.h"
#include "simng/simstate.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

using Entries = std::vector<std::pair<int32_t, double>>;

// A problem in the engine's form: columns one by one, the groups' first
// columns and sizes (each piece carries its group's entries).
struct GroupedLp {
  int32_t m = 0;
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;
  std::vector<int32_t> first, size;
  void column(const Entries &e, double cost, double lo, double up)
  {
    for (const auto &[i, v] : e) {
      sub.push_back(i);
      val.push_back(v);
    }
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(cost);
    bl.push_back(lo);
    bu.push_back(up);
  }
  // A term of pieces (cost, upper bound), each in [0, up].
  void term(const std::vector<std::pair<double, double>> &pieces, const Entries &e)
  {
    first.push_back(static_cast<int32_t>(c.size()));
    size.push_back(static_cast<int32_t>(pieces.size()));
    for (const auto &[cost, up] : pieces) column(e, cost, 0.0, up);
  }
  bool build(lopro &lp) const
  {
    if (!lopro_build(lp, zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu), false))
      return false;
    int64_t ticks = 0;
    return lopro_set_groups(lp, static_cast<int32_t>(first.size()), first.data(), size.data(),
                            ticks);
  }
};

// Columns that never pay (cost 100 on row 1, at their lower bound 0),
// put between the terms and z so that partial pricing has sections to
// rotate through, the terms in the first of them and z in the last.
void add_fillers(GroupedLp &g, int32_t count)
{
  for (int32_t k = 0; k < count; ++k) g.column({{1, 1.0}}, 100.0, 0.0, INF);
}

// One four-piece term B (costs 1, 2, 3, 4, the first three in [0, 1])
// against z of cost zc:
//   B − z + s0 = 0 (s0 fixed at 0), z + u = 10, B + v = 0 (v ∈ [−20, 20]).
// The columns: B0 … B3, z, s0, u, v.
GroupedLp one_term(double zc, int32_t fillers = 0)
{
  GroupedLp g;
  g.m = 3;
  g.b = {0.0, 10.0, 0.0};
  g.term({{1.0, 1.0}, {2.0, 1.0}, {3.0, 1.0}, {4.0, INF}}, {{0, 1.0}, {2, 1.0}});
  add_fillers(g, fillers);
  g.column({{0, -1.0}, {1, 1.0}}, zc, 0.0, 10.0);
  g.column({{0, 1.0}}, 0.0, 0.0, 0.0);
  g.column({{1, 1.0}}, 0.0, 0.0, INF);
  g.column({{2, 1.0}}, 0.0, -20.0, 20.0);
  return g;
}

// Two terms, A (costs 1, 3, 6) and B (costs −2, 0, 2, 5), every piece but
// the last of a term in [0, 1]:
//   A + B − z + s0 = 0 (s0 fixed at 0), z + u = cap, A − B + v = 0
//   (v ∈ [−20, 20]), z ∈ [0, 10] of cost zc.
// The columns: A0 … A2, B0 … B3, z, s0, u, v.
GroupedLp two_terms(double cap, double zc, int32_t fillers = 0)
{
  GroupedLp g;
  g.m = 3;
  g.b = {0.0, cap, 0.0};
  g.term({{1.0, 1.0}, {3.0, 1.0}, {6.0, INF}}, {{0, 1.0}, {2, 1.0}});
  g.term({{-2.0, 1.0}, {0.0, 1.0}, {2.0, 1.0}, {5.0, INF}}, {{0, 1.0}, {2, -1.0}});
  add_fillers(g, fillers);
  g.column({{0, -1.0}, {1, 1.0}}, zc, 0.0, 10.0);
  g.column({{0, 1.0}}, 0.0, 0.0, 0.0);
  g.column({{1, 1.0}}, 0.0, 0.0, INF);
  g.column({{2, 1.0}}, 0.0, -20.0, 20.0);
  return g;
}

// What the poll saw: the iterations it was asked at, the largest gap of a
// nonbasic reduced cost against the basis's own (with its column and
// iteration) and whether a basic value was ever out of its bounds (the
// loop would then price phase-1 costs).
template <class R>
struct DualWatch {
  const simstate<R> *st = nullptr;
  int64_t last_iter = -1;
  double gap = 0.0;
  int32_t gap_col = -1;
  int64_t gap_iter = -1;
  bool infeasible = false;
  // Under partial pricing: the basic columns at the last poll, the polls
  // that saw a list, and a column that left the basis without joining it.
  std::vector<uint8_t> was_basic;
  int32_t listed_polls = 0;
  int32_t unlisted_leaver = -1;
};

// y from Bᵀy = c_B by Gaussian elimination with partial pivoting.
template <class R>
std::vector<double> dense_duals(const simstate<R> &st)
{
  const int32_t m = st.m;
  std::vector<std::vector<double>> a(m, std::vector<double>(m + 1, 0.0));
  for (int32_t k = 0; k < m; ++k) {
    std::vector<double> col(m, 0.0);
    lopro_addcol(st.lp, st.head[k], 1.0, col.data());
    for (int32_t i = 0; i < m; ++i) a[k][i] = col[i];
    a[k][m] = st.cost[st.head[k]];
  }
  for (int32_t p = 0; p < m; ++p) {
    int32_t best = p;
    for (int32_t k = p + 1; k < m; ++k)
      if (std::fabs(a[k][p]) > std::fabs(a[best][p])) best = k;
    std::swap(a[p], a[best]);
    for (int32_t k = 0; k < m; ++k) {
      if (k == p || a[k][p] == 0.0) continue;
      const double f = a[k][p] / a[p][p];
      for (int32_t i = p; i <= m; ++i) a[k][i] -= f * a[p][i];
    }
  }
  std::vector<double> y(m);
  for (int32_t i = 0; i < m; ++i) y[i] = a[i][m] / a[i][i];
  return y;
}

template <class R>
int32_t check_duals(void *handle, int64_t iter)
{
  auto &w = *static_cast<DualWatch<R> *>(handle);
  const simstate<R> &st = *w.st;
  w.last_iter = iter;
  for (int32_t i = 0; i < st.m; ++i) {
    const int32_t h = st.head[i];
    const double v = tov(st.x[h]);
    w.infeasible = w.infeasible || v < st.lo[h] - 1e-9 || v > st.up[h] + 1e-9;
  }
  const std::vector<double> y = dense_duals(st);
  // A list of the partial pricing holds every column that left the basis
  // since the last poll, and only listed columns have current reduced
  // costs.
  const uint8_t *listed = st.pricing_listed;
  if (listed) ++w.listed_polls;
  for (int32_t j = 0; j < st.nt; ++j) {
    const bool left = !w.was_basic.empty() && w.was_basic[j] && st.where[j] < 0;
    if (listed && left && !listed[j] && w.unlisted_leaver < 0) w.unlisted_leaver = j;
  }
  w.was_basic.assign(st.nt, 0);
  for (int32_t j = 0; j < st.nt; ++j) w.was_basic[j] = st.where[j] >= 0;
  for (int32_t j = 0; j < st.nt; ++j) {
    if (st.where[j] >= 0 || (listed && !listed[j])) continue;
    const double s = st.cost[j] - lopro_dot(st.lp, j, y.data());
    const double gap = std::fabs(tov(st.s[j]) - s);
    if (gap > w.gap) {
      w.gap = gap;
      w.gap_col = j;
      w.gap_iter = iter;
    }
  }
  return 0;
}

struct DualCase {
  const char *what;
  GroupedLp lp;
  std::vector<uint8_t> sta;  // the structural columns' statuses (logicals fixed)
  double obj;                // the optimal objective
};

// With fillers (LL, after the pieces of the terms) the loop prices by
// sections.
template <class R>
void run_dual_case(const DualCase &dc, int32_t fillers = 0)
{
  SCOPED_TRACE(dc.what);
  TestEnv env = make_test_env();
  lopro lp;
  ASSERT_TRUE(dc.lp.build(lp));
  simtask_settings set;
  set.primal_partial = fillers > 0 ? 1 : 0;
  simstate<R> st(lp, set, env.get());
  int32_t pieces = 0;
  for (int32_t k : dc.lp.size) pieces += k;
  std::vector<uint8_t> sta(st.nt, SIM_EQ);
  std::copy(dc.sta.begin(), dc.sta.begin() + pieces, sta.begin());
  std::fill(sta.begin() + pieces, sta.begin() + pieces + fillers, SIM_LL);
  std::copy(dc.sta.begin() + pieces, dc.sta.end(), sta.begin() + pieces + fillers);
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  DualWatch<R> w;
  w.st = &st;
  st.poll = check_duals<R>;
  st.pollhandle = &w;
  ASSERT_EQ(psim_primal(st, nullptr), SIMLOOP_OPTIMAL);
  // The start is primal feasible: the loop priced the problem's costs
  // throughout, and the poll saw the state after every iteration.
  EXPECT_FALSE(w.infeasible);
  EXPECT_GE(st.iter_primal, 1);
  EXPECT_EQ(w.last_iter, st.iter);
  EXPECT_LE(w.gap, 1e-9) << "column " << w.gap_col << " after iteration " << w.gap_iter;
  if (fillers > 0) EXPECT_GE(w.listed_polls, 1) << "the loop never priced by sections";
  EXPECT_EQ(w.unlisted_leaver, -1) << "a column left the basis without joining the list";
  EXPECT_EQ(st.pricing_listed, nullptr);
  EXPECT_EQ(st.setbacks, 0);
  double obj = 0.0;
  for (int32_t j = 0; j < st.nt; ++j) obj += st.cost[j] * tov(st.x[j]);
  EXPECT_NEAR(obj, dc.obj, 1e-9);
}

TEST(PsimTermDuals, ReducedCostsFollowTheHandOns)
{
  const uint8_t B = SIM_BS, L = SIM_LL, E = SIM_EQ;
  const DualCase cases[] = {
      // z enters against the basic piece B0; the objective stops falling
      // once B passes into its third piece (cost 3 > 2.5), so the step ends
      // there: B0 hands the leaving row on to B1, which leaves at its upper
      // bound for z. Optimum B = z = 2: 1 + 2 − 5.
      {"leaving row hands on", one_term(-2.5), {B, L, L, L, L, E, B, B}, -2.0},
      // With z at cost −10 the objective falls all the way: u blocks at
      // z = 10, and B's row, not the leaving one, hands on to B3 (pieces 1,
      // 1, 1, 7).
      {"other row hands on", one_term(-10.0), {B, L, L, L, L, E, B, B}, 1 + 2 + 3 + 28 - 100.0},
      // The term enters with z basic and its first two pieces pass.
      {"entering term walks", one_term(-2.5), {L, L, L, L, B, E, B, B}, -2.0},
      // Two terms: z takes the pieces in cost order, B0 basic first.
      {"two terms, cap 10",
       two_terms(10.0, -4.0),
       {L, L, L, B, L, L, L, L, E, B, B},
       -2 + 0 + 1 + 2 + 3 - 4.0 * 5},
      {"two terms, cap 3.5",
       two_terms(3.5, -4.0),
       {L, L, L, B, L, L, L, L, E, B, B},
       -2 + 0 + 1 + 0.5 * 2 - 4.0 * 3.5},
      {"two terms, three pieces pay",
       two_terms(10.0, -1.5),
       {L, L, L, B, L, L, L, L, E, B, B},
       -2 + 0 + 1 - 1.5 * 3},
      {"two terms from the lower bounds",
       two_terms(10.0, -4.0),
       {L, L, L, L, L, L, L, L, B, B, B},
       -2 + 0 + 1 + 2 + 3 - 4.0 * 5},
  };
  for (const DualCase &dc : cases) {
    run_dual_case<R64>(dc);
    run_dual_case<R128>(dc);
  }
}

// The same hand-ons under partial pricing, with the terms in the first of
// the sections and z in the last: a piece that hands its row on leaves the basis and joins
// the list of the pass, as the pieces that leave by the step do, and the
// listed reduced costs stay those of the basis.
TEST(PsimTermDuals, PiecesThatHandOnJoinThePartialPricingList)
{
  const uint8_t B = SIM_BS, L = SIM_LL, E = SIM_EQ;
  constexpr int32_t F = 400;
  const DualCase cases[] = {
      {"leaving row hands on", one_term(-2.5, F), {B, L, L, L, L, E, B, B}, -2.0},
      {"other row hands on", one_term(-10.0, F), {B, L, L, L, L, E, B, B}, 1 + 2 + 3 + 28 - 100.0},
      {"two terms, cap 10",
       two_terms(10.0, -4.0, F),
       {L, L, L, B, L, L, L, L, E, B, B},
       -2 + 0 + 1 + 2 + 3 - 4.0 * 5},
      {"two terms, cap 3.5",
       two_terms(3.5, -4.0, F),
       {L, L, L, B, L, L, L, L, E, B, B},
       -2 + 0 + 1 + 0.5 * 2 - 4.0 * 3.5},
  };
  for (const DualCase &dc : cases) {
    run_dual_case<R64>(dc, F);
    run_dual_case<R128>(dc, F);
  }
}

}  // namespace
