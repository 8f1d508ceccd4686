// Dual objective bookkeeping of the engine.
//
// The objective watch of the dual phase 2 on the bounded-ray problem: while
// the transform is in force the loop stops as soon as no nonbasic column
// rests on an artificial bound with a reduced cost that pays for it. It
// leaves x = 0 with every nonbasic column on a zero bound, optimal for the
// boxed problem, and after the pop the reduced costs are feasible for the
// true bounds: the dual phase 2 there ends at the same optimum as after the
// boxed optimum without the watch.
//
// The dual recovery of a restricted-bound pop reports the change of the
// dual objective its pivots make, measured on the restricted bounds; a held
// dual objective value follows it, and bound flips move it too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "common/xorshift.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/siminfo.h"
#include "simng/simstate.h"
#include "simng/simtransform.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Rows Σ_j a_ij x_j − t_i = 0 with t_i in [1, 10] and positive entries, so
// that every x_j ≥ 0 is bounded through its rows. With paying columns every
// third column has a negative cost and no upper bound, which no flip makes
// dual feasible at the slack basis; every fifth column is free at no cost
// (its box puts it at ±1000, which violates rows without a product); the
// others have a positive cost and the box [0, 4].
struct Problem {
  int32_t m = 0;
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;
};

Problem make_problem(int32_t m, int32_t n, uint32_t seed, bool paying)
{
  Problem q;
  q.m = m;
  zolmatest::xorshift32 draw{seed};
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < m; ++i) {
      if (draw() % 3 != 0 && i != j % m) continue;
      q.sub.push_back(i);
      q.val.push_back(1.0 + static_cast<double>(draw() % 4));
    }
    q.ptr.push_back(static_cast<int64_t>(q.sub.size()));
    const double cost = 1.0 + static_cast<double>(draw() % 50) / 10.0;
    if (paying && j % 3 == 0) {
      q.c.push_back(-cost);
      q.bl.push_back(0.0);
      q.bu.push_back(inf);
    } else if (j % 5 == 1) {
      q.c.push_back(0.0);
      q.bl.push_back(-inf);
      q.bu.push_back(inf);
    } else {
      q.c.push_back(cost);
      q.bl.push_back(0.0);
      q.bu.push_back(4.0);
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    q.sub.push_back(i);
    q.val.push_back(-1.0);
    q.ptr.push_back(static_cast<int64_t>(q.sub.size()));
    q.c.push_back(0.0);
    q.bl.push_back(1.0);
    q.bu.push_back(10.0);
  }
  q.b.assign(m, 0.0);
  return q;
}

struct Outcome {
  simloop boxed = SIMLOOP_TROUBLE, final = SIMLOOP_TROUBLE;
  double objective = 0.0;
  int64_t boxed_iter = 0;  // iterations of the loop on the boxed problem
};

template <class R>
Outcome solve_through_boxes(const Problem &q, bool watch)
{
  TestEnv env = make_test_env();
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(q.m, q.ptr, q.sub, q.val, q.c, q.b, q.bl, q.bu),
                          false));
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  st.objective_watch = watch;
  st.crash_basis();
  st.refactor();
  Outcome out;
  simtask_info info{};
  simtransform *tr =
      simtransform_push(env.get(), st, info, SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS);
  EXPECT_NE(tr, nullptr);
  EXPECT_TRUE(st.taskview_bound_opt.has_value());
  out.boxed = st.dual_phase2();
  out.boxed_iter = st.iter;
  if (watch && out.boxed == SIMLOOP_OPTIMAL) {
    // The early stop's point: x = 0, nothing nonbasic off a zero bound.
    for (int32_t j = 0; j < st.nt; ++j) {
      EXPECT_EQ(tov(st.x[j]), 0.0) << j;
      if (st.where[j] < 0) EXPECT_EQ(st.nbvalue(j), 0.0) << j;
    }
  }
  simtransform_pop(&st, &info, SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS, &tr, true);
  EXPECT_FALSE(st.taskview_bound_opt.has_value());
  // Feasible reduced costs for the true bounds, and no watch any more.
  EXPECT_EQ(st.sim_max_dual_infeasibility(), 0.0);
  EXPECT_LE(st.dual_residual(), 1e-9);
  out.final = st.dual_phase2();
  EXPECT_TRUE(st.basis_consistent());
  // The optimum judged on the problem's own data: bounds and rows hold,
  // and cᵀx equals the dual bound of y.
  double cx = 0.0, dual = 0.0;
  std::vector<double> row(static_cast<size_t>(q.m), 0.0);
  for (int32_t j = 0; j + 1 < static_cast<int32_t>(q.ptr.size()); ++j) {
    const double x = tov(st.x[j]);
    EXPECT_GE(x, q.bl[j] - 1e-7) << j;
    EXPECT_LE(x, q.bu[j] + 1e-7) << j;
    cx += q.c[j] * x;
    double s = q.c[j];
    for (int64_t k = q.ptr[j]; k < q.ptr[j + 1]; ++k) {
      row[q.sub[k]] += q.val[k] * x;
      s -= q.val[k] * tov(st.y[q.sub[k]]);
    }
    const double bound = s >= 0.0 ? q.bl[j] : q.bu[j];
    if (std::isfinite(bound))
      dual += s * bound;
    else
      EXPECT_LE(std::fabs(s), 1e-7) << j;
  }
  for (int32_t i = 0; i < q.m; ++i) EXPECT_NEAR(row[i], 0.0, 1e-7) << i;
  EXPECT_NEAR(cx, dual, 1e-6 * (1.0 + std::fabs(cx)));
  out.objective = cx;
  return out;
}

// Paying columns: the watch holds one of them until the boxed loop is
// nearly done. Without them every product is 0 at the slack basis and the
// loop stops at once, before the pivots the boxed optimum needs.
TEST(DualPhase2Watch, EarlyStopLeavesDualFeasibleStartForTheTrueBounds)
{
  int32_t earlier = 0;
  for (bool paying : {true, false})
    for (uint32_t seed : {7u, 19u, 23u, 101u, 5u, 77u}) {
      SCOPED_TRACE(testing::Message() << seed << " " << paying);
      const Problem q = make_problem(30, 90, seed, paying);
      const Outcome off = solve_through_boxes<R64>(q, false);
      ASSERT_EQ(off.boxed, SIMLOOP_OPTIMAL);
      ASSERT_EQ(off.final, SIMLOOP_OPTIMAL);
      const Outcome on = solve_through_boxes<R64>(q, true);
      EXPECT_EQ(on.boxed, SIMLOOP_OPTIMAL);
      EXPECT_EQ(on.final, SIMLOOP_OPTIMAL);
      EXPECT_NEAR(on.objective, off.objective, 1e-7 * (1.0 + std::fabs(off.objective)));
      EXPECT_LE(on.boxed_iter, off.boxed_iter);
      if (!paying) EXPECT_EQ(on.boxed_iter, 0);
      earlier += on.boxed_iter < off.boxed_iter;
      const Outcome dd = solve_through_boxes<R128>(q, true);
      EXPECT_EQ(dd.final, SIMLOOP_OPTIMAL);
      EXPECT_NEAR(dd.objective, off.objective, 1e-7 * (1.0 + std::fabs(off.objective)));
    }
  EXPECT_GT(earlier, 0);
}

// Without paying columns the watch stops the boxed loop at once. When the
// duals it starts from had drifted beyond the working dual system
// tolerance on the problem's own costs, the early stop's fresh dual point
// shows it: the dual tolerances widen fourfold, without a setback, and
// the loop goes on from the fresh point to an optimum of the boxed
// problem.
TEST(DualPhase2Watch, EarlyStopOnDriftedDualsWidensTheDualTolerances)
{
  for (const double drift : {0.0, 1e-6}) {
    SCOPED_TRACE(drift);
    const Problem q = make_problem(30, 90, 7u, false);
    TestEnv env = make_test_env();
    lopro lp;
    ASSERT_TRUE(lopro_build(
        lp, zolmatest::simlpinput(q.m, q.ptr, q.sub, q.val, q.c, q.b, q.bl, q.bu), false));
    simtask_settings set;
    simstate<R64> st(lp, set, env.get());
    st.objective_watch = true;
    st.crash_basis();
    st.refactor();
    simtask_info info{};
    simtransform *tr =
        simtransform_push(env.get(), st, info, SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS);
    ASSERT_NE(tr, nullptr);
    // A nonbasic column's reduced cost drifts away from its sign's side.
    int32_t j = 0;
    while (j < st.nt && (st.where[j] >= 0 || st.colsta[j] != SIM_LL)) ++j;
    ASSERT_LT(j, st.nt);
    const double s0 = tov(st.s[j]);
    st.s[j] += drift;
    const double tol_dsys = st.tol_dsys, tol_comp = st.tol_comp;
    const int32_t setbacks = st.setbacks;
    EXPECT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
    const bool widened = drift > 0.0;
    EXPECT_EQ(st.tol_dsys, widened ? 4.0 * tol_dsys : tol_dsys);
    EXPECT_EQ(st.tol_comp, widened ? 4.0 * tol_comp : tol_comp);
    EXPECT_EQ(st.setbacks, setbacks);
    // Without a drift the loop stops at its first look, on the duals it
    // started from.
    if (!widened) {
      EXPECT_EQ(st.iter, 0);
      EXPECT_NEAR(tov(st.s[j]), s0, 1e-12);
    }
    simtransform_pop(&st, &info, SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS, &tr, true);
  }
}

// x0 + x1 + x2 = 4 and x0 − x2 = 1 with x1 in [0, 1], x2 in [0, 2] and x0
// free: the rows imply bounds of x0, whose reduced cost then leans on them.
TEST(DualRecoveryObjective, ChangeIsTheDualObjectiveMovedOnTheRestrictedBounds)
{
  const std::vector<int64_t> ptr{0, 2, 3, 5};
  const std::vector<int32_t> sub{0, 1, 0, 0, 1};
  const std::vector<double> val{1.0, 1.0, 1.0, 1.0, -1.0}, c{0.0, 0.0, 0.0}, b{4.0, 1.0};
  const std::vector<double> bl{-inf, 0.0, 0.0}, bu{inf, 1.0, 2.0};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  const lopro_stages &sg = lp.stages;
  lp.make_stages(1e-6, false);
  ASSERT_TRUE(sg.built);
  ASSERT_FALSE(sg.rec_row.empty());
  ASSERT_TRUE(std::isfinite(sg.lo[0]) || std::isfinite(sg.up[0]));
  const int32_t nt = lp.ntot;
  // The dual objective on the restricted bounds for the statuses.
  const auto dual_objective = [&](const std::vector<uint8_t> &sta, const std::vector<R64> &y,
                                  const std::vector<R64> &s) {
    double d = 0.0;
    for (int32_t i = 0; i < lp.m; ++i) d += lp.b[i] * y[i];
    for (int32_t j = 0; j < nt; ++j) {
      if (sim_colsta_atlower(sta[j]))
        d += sg.lo[j] * s[j];
      else if (sim_colsta_atupper(sta[j]))
        d += sg.up[j] * s[j];
    }
    return d;
  };
  struct Case {
    double c0, y0, y1;
    uint8_t sta0, sta2;
  };
  const Case cases[] = {
      {-1.0, 0.0, 0.0, SIM_UL, SIM_BS},  {2.5, 0.0, 0.0, SIM_LL, SIM_BS},
      {-3.0, 0.5, -1.0, SIM_UL, SIM_LL}, {1.5, -0.25, 2.0, SIM_LL, SIM_UL},
      {0.0, 1.0, 1.0, SIM_UL, SIM_BS},
  };
  int32_t pivoted = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.c0 << " " << k.y0 << " " << k.y1);
    std::vector<R64> y{k.y0, k.y1}, s(static_cast<size_t>(nt));
    std::vector<double> cost(static_cast<size_t>(nt), 0.0);
    cost[0] = k.c0;
    for (int32_t j = 0; j < nt; ++j) s[j] = cost[j] - lopro_dot(lp, j, y.data());
    std::vector<uint8_t> sta(static_cast<size_t>(nt), SIM_BS);
    sta[0] = k.sta0;
    sta[1] = SIM_LL;
    sta[2] = k.sta2;
    const double before = dual_objective(sta, y, s);
    std::vector<uint8_t> touched(static_cast<size_t>(nt), 0);
    int64_t ticks = 0;
    R64 change = 0.0;
    const int64_t n =
        rxbound_dual_recovery<R64>(lp, sg, sta.data(), lp.l.data(), lp.u.data(), 1e-9, y, s,
                                   touched, ticks, &change, sg.lo.data(), sg.up.data());
    pivoted += n > 0;
    EXPECT_NEAR(change, dual_objective(sta, y, s) - before, 1e-12);
    if (n == 0) EXPECT_EQ(change, 0.0);
    // s stays the reduced costs of y.
    for (int32_t j = 0; j < nt; ++j) EXPECT_NEAR(s[j], cost[j] - lopro_dot(lp, j, y.data()), 1e-12);
  }
  EXPECT_GT(pivoted, 0);
}

// A held dual objective follows the flips that make the reduced costs
// feasible: each flip adds s_j times the move of its bound.
TEST(DualRecoveryObjective, HeldDualObjectiveFollowsTheFlips)
{
  TestEnv env = make_test_env();
  const Problem q = make_problem(8, 20, 3u, false);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(q.m, q.ptr, q.sub, q.val, q.c, q.b, q.bl, q.bu),
                          false));
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  st.crash_basis();
  st.refactor();
  // Every boxed column on its wrong bound: at the upper one with s_j > 0.
  for (int32_t j = 0; j < st.nt; ++j)
    if (st.where[j] < 0 && st.boxed(j) && st.lo[j] != st.up[j] && tov(st.s[j]) > 0.0) {
      st.colsta[j] = SIM_UL;
      st.x[j] = st.nbvalue(j);
    }
  const auto objective = [&st]() {
    double d = 0.0;
    for (int32_t i = 0; i < st.m; ++i) d += st.rhs[i] * tov(st.y[i]);
    for (int32_t j = 0; j < st.nt; ++j)
      if (st.where[j] < 0) d += st.nbvalue(j) * tov(st.s[j]);
    return d;
  };
  const double start = objective();
  st.dual_obj_opt = start;
  EXPECT_TRUE(st.dsim_make_dualfeas());
  EXPECT_NEAR(*st.dual_obj_opt, objective(), 1e-9 * (1.0 + std::fabs(start)));
  // Each flip puts s_j·v_j at its minimum over the box: the value falls
  // to the weak-duality bound of y.
  EXPECT_LT(*st.dual_obj_opt, start);
  // Pushing a transform empties it.
  simtask_info info{};
  simtransform *tr =
      simtransform_push(env.get(), st, info, SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS);
  EXPECT_FALSE(st.dual_obj_opt.has_value());
  simtransform_pop(&st, &info, SIM_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS, &tr, false);
}

}  // namespace

namespace {

// Row exclusion and its counters: a row frozen with infeasibility 3 gets
// the shift 3, frozen again with 5 it gets max(6, 5) = 6, and each freeze
// counts; in lock mode a row is locked (and counted) once however often it
// is asked; with neither mode nothing happens.
TEST(DualRowExclusion, FreezeDoublesTheShiftAndLocksCountOnce)
{
  TestEnv env = make_test_env();
  const Problem q = make_problem(4, 6, 11u, false);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(q.m, q.ptr, q.sub, q.val, q.c, q.b, q.bl, q.bu),
                          false));
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  st.crash_basis();
  st.refactor();
  st.dsim_freeze_row(0, 3.0);  // no mode: nothing
  EXPECT_EQ(st.num_gradfreeze + st.num_movelock, 0);
  st.dsim_heat_start();
  st.dsim_freeze_row(1, 3.0);
  EXPECT_EQ(st.heat_lo[1], 3.0);
  st.dsim_freeze_row(1, 5.0);
  EXPECT_EQ(st.heat_lo[1], 6.0);
  st.dsim_freeze_row(2, -2.0);
  EXPECT_EQ(st.heat_up[2], 2.0);
  EXPECT_EQ(st.heat_count, 2);
  EXPECT_EQ(st.num_gradfreeze, 3);
  st.dsim_thaw_rows();
  EXPECT_EQ(st.heat_count, 0);
  EXPECT_EQ(st.heat_lo[1], 0.0);
  st.dsim_movelock_start();
  st.dsim_freeze_row(3, 1.0);
  st.dsim_freeze_row(3, 1.0);
  EXPECT_TRUE(st.row_locked(3));
  EXPECT_EQ(st.movelock_count, 1);
  EXPECT_EQ(st.num_movelock, 1);
  EXPECT_EQ(st.num_gradfreeze, 3);
}

}  // namespace
