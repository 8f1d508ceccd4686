// Dual simplex phase 2 on the engine state: a row whose updated basic value
// drifted out of its bounds, while the values the factor gives keep it
// inside, is no proof of infeasibility; the loop computes the point again
// and ends optimal. The objective range: a dual objective above
// MAX_DUAL_OBJ stops the loop only when the limit lies below the optimum,
// and the dual point it leaves bounds the problem above the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "common/xorshift.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"
#include "simng/simalg.h"
#include "simng/simstate.h"
#include "simng/simtask.h"
#include "simng/task_fixture.h"

namespace {

// One row x0 = 0.5 (its logical fixed at 0), x0 in [0, 1], cost 1: the
// basis {x0} is optimal, and the row has no other column that may enter.
lopro single_column_view()
{
  const std::vector<int64_t> ptr{0, 1};
  const std::vector<int32_t> sub{0};
  const std::vector<double> val{1.0}, c{1.0}, b{0.5}, bl{0.0}, bu{1.0};
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  return lp;
}

template <class R>
void drifted_row_is_no_certificate(double drifted)
{
  TestEnv env = make_test_env();
  const lopro lp = single_column_view();
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  const uint8_t sta[2] = {SIM_BS, SIM_EQ};
  ASSERT_TRUE(st.load_basis(sta));
  st.refactor();
  ASSERT_NEAR(tov(st.x[0]), 0.5, 1e-12);
  // The updated value leaves the box; the row's only other column is
  // fixed, so the ratio test finds nothing to enter.
  st.x[0] = drifted;
  EXPECT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
  EXPECT_NEAR(tov(st.x[0]), 0.5, 1e-12);
  EXPECT_EQ(st.head[0], 0);
  EXPECT_TRUE(st.basis_consistent());
}

TEST(DualPhase2, DriftedRowWithoutEnteringColumnIsNoCertificate)
{
  for (double drifted : {2.0, -1.0}) {
    SCOPED_TRACE(drifted);
    drifted_row_is_no_certificate<R64>(drifted);
    drifted_row_is_no_certificate<R128>(drifted);
  }
}

// A covering problem in the engine's form: row i is Σ_j a_ij x_j − t_i = 0
// with t_i ≥ b_i, every x_j in [0, 3] at cost c_j ≥ 1. The slack basis is
// dual feasible with dual objective 0, from which the dual simplex climbs
// to the optimum; the boxes give the ratio test bound flips.
struct Covering {
  int32_t m = 0, n = 0;
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;
  simlp_input input() const { return zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu); }
};

Covering covering(int32_t m, int32_t n, uint32_t seed)
{
  Covering q;
  q.m = m;
  q.n = n + m;
  zolmatest::xorshift32 draw{seed};
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < m; ++i) {
      if (draw() % 4 != 0 && i != j % m) continue;
      q.sub.push_back(i);
      q.val.push_back(1.0 + static_cast<double>(draw() % 3));
    }
    q.ptr.push_back(static_cast<int64_t>(q.sub.size()));
    q.c.push_back(1.0 + static_cast<double>(draw() % 97) / 10.0);
    q.bl.push_back(0.0);
    q.bu.push_back(3.0);
  }
  for (int32_t i = 0; i < m; ++i) {
    q.sub.push_back(i);
    q.val.push_back(-1.0);
    q.ptr.push_back(static_cast<int64_t>(q.sub.size()));
    q.c.push_back(0.0);
    q.bl.push_back(1.0 + static_cast<double>(draw() % 4));
    q.bu.push_back(std::numeric_limits<double>::infinity());
  }
  q.b.assign(m, 0.0);
  return q;
}

// The weak-duality bound of y: bᵀy + Σ_j min over [l_j, u_j] of
// (c_j − a_jᵀy)·x_j, −∞ when a reduced cost leans on an infinite bound
// by more than tol.
double dual_bound(const Covering &q, const std::vector<double> &y, double tol)
{
  double d = 0.0;
  for (int32_t i = 0; i < q.m; ++i) d += q.b[i] * y[i];
  for (int32_t j = 0; j < q.n; ++j) {
    double s = q.c[j];
    for (int64_t k = q.ptr[j]; k < q.ptr[j + 1]; ++k) s -= q.val[k] * y[q.sub[k]];
    const double bound = s >= 0.0 ? q.bl[j] : q.bu[j];
    if (std::isfinite(bound))
      d += s * bound;
    else if (std::fabs(s) > tol)
      return -std::numeric_limits<double>::infinity();
  }
  return d;
}

// The k×k assignment problem in the engine's form, costs
// ((i+1)(j+2) mod 7) + (i·j mod 3): highly degenerate (one redundant row),
// so that the dual loop stalls and perturbs its costs on the way.
Covering assignment(int32_t k)
{
  Covering q;
  q.m = 2 * k;
  q.n = k * k + q.m;
  for (int32_t i = 0; i < k; ++i)
    for (int32_t j = 0; j < k; ++j) {
      q.sub.insert(q.sub.end(), {i, k + j});
      q.val.insert(q.val.end(), {1.0, 1.0});
      q.ptr.push_back(static_cast<int64_t>(q.sub.size()));
      q.c.push_back(static_cast<double>((i + 1) * (j + 2) % 7 + i * j % 3));
      q.bl.push_back(0.0);
      q.bu.push_back(std::numeric_limits<double>::infinity());
    }
  for (int32_t i = 0; i < q.m; ++i) {
    q.sub.push_back(i);
    q.val.push_back(-1.0);
    q.ptr.push_back(static_cast<int64_t>(q.sub.size()));
    q.c.push_back(0.0);
    q.bl.push_back(1.0);
    q.bu.push_back(1.0);
  }
  q.b.assign(q.m, 0.0);
  return q;
}

simtask_settings range_settings(int32_t statetype, double limit, bool watch)
{
  simtask_settings set;
  set.statetype = statetype;
  set.dpar[SIM_DPAR_MAX_DUAL_OBJ] = limit;
  set.ipar[SIM_IPAR_MAX_DUAL_OBJ_NA] = watch ? 0 : 1;
  // The plain ratio test, as the node relaxations that set such limits
  // take it: a long step may pass a limit just below the optimum and the
  // optimum in one iteration, and the run then ends optimal.
  set.ipar[SIM_IPAR_DUAL_LONG_STEP] = 0;
  return set;
}

// Limits at and above the optimum never stop the run: it ends optimal with
// the run's iterations without the watch. Limits below it stop the run
// early with a dual feasible point whose bound exceeds the limit and not
// the optimum; with MAX_DUAL_OBJ_NA set the same limit is ignored. Three
// covering problems and a degenerate assignment (seed 0).
TEST(DualPhase2, ObjectiveRangeStopsOnlyBelowTheOptimum)
{
  TestEnv env = make_test_env();
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    for (const uint32_t seed : {7u, 12345u, 99991u, 0u}) {
      SCOPED_TRACE(::testing::Message() << "statetype " << statetype << " seed " << seed);
      const Covering q = seed == 0 ? assignment(12) : covering(40, 60, seed);
      const simlp_input in = q.input();
      simtask_result free;
      ASSERT_EQ(
          simtask_optimize(env.get(), in, range_settings(statetype, 0.0, false), nullptr, free),
          SIM_RES_OK);
      ASSERT_EQ(free.solsta, SIM_SOLSTA_OPTIMAL);
      const double z = free.pobj;
      ASSERT_GT(z, 1.0);
      ASSERT_GT(free.iter, 10);
      EXPECT_NEAR(dual_bound(q, free.y, 1e-9), z, 1e-6 * z);
      for (const double above : {0.0, 1e-9, 1e-6, 1e-2, 1e3}) {
        SCOPED_TRACE(::testing::Message() << "above " << above);
        simtask_result r;
        ASSERT_EQ(simtask_optimize(env.get(), in, range_settings(statetype, z + above * z, true),
                                   nullptr, r),
                  SIM_RES_OK);
        EXPECT_EQ(r.solsta, SIM_SOLSTA_OPTIMAL);
        EXPECT_EQ(r.iter, free.iter);
        EXPECT_NEAR(r.pobj, z, 1e-9 * z);
      }
      for (const double below : {0.999, 0.9, 0.5, 1e-3}) {
        SCOPED_TRACE(::testing::Message() << "below " << below);
        const double limit = below * z;
        simtask_result r;
        ASSERT_EQ(
            simtask_optimize(env.get(), in, range_settings(statetype, limit, true), nullptr, r),
            SIM_RES_OBJECTIVE_RANGE);
        EXPECT_EQ(r.solsta, SIM_SOLSTA_DUAL_FEAS);
        EXPECT_LE(r.iter, free.iter);
        if (below <= 0.5) EXPECT_LT(r.iter, free.iter);
        EXPECT_GT(r.dobj, limit);
        EXPECT_LE(r.dobj, z * (1.0 + 1e-9));
        const double d = dual_bound(q, r.y, 1e-9);
        EXPECT_GT(d, limit);
        EXPECT_LE(d, z * (1.0 + 1e-9));
        simtask_result off;
        ASSERT_EQ(
            simtask_optimize(env.get(), in, range_settings(statetype, limit, false), nullptr, off),
            SIM_RES_OK);
        EXPECT_EQ(off.solsta, SIM_SOLSTA_OPTIMAL);
        EXPECT_EQ(off.iter, free.iter);
      }
      // The hot start from the optimal basis needs no iteration; its dual
      // objective above the limit ends the run at once, before any pivot.
      simtask_result hot;
      ASSERT_EQ(simtask_optimize(env.get(), in, range_settings(statetype, 0.5 * z, true),
                                 free.colsta.data(), hot),
                SIM_RES_OK);
      EXPECT_EQ(hot.solsta, SIM_SOLSTA_OPTIMAL);
      EXPECT_EQ(hot.iter, 0);
    }
  }
}

// The covering problem as a task's own, with an objective constant.
void load_task(simtask &t, const Covering &q, double cfix)
{
  ASSERT_EQ(t.new_problem(q.m, q.n, 0, q.ptr.back()), SIM_RES_OK);
  ASSERT_EQ(t.append_cons(q.m, q.b.data()), SIM_RES_OK);
  for (int32_t j = 0; j < q.n; ++j) {
    const int64_t k0 = q.ptr[j];
    ASSERT_EQ(t.append_var(q.c[j], static_cast<int32_t>(q.ptr[j + 1] - k0), q.sub.data() + k0,
                           q.val.data() + k0, 1, q.bl[j], std::isfinite(q.bu[j]) ? 1 : 0, q.bu[j],
                           0, 0, 1),
              SIM_RES_OK);
  }
  ASSERT_EQ(t.put_cfix(cfix), SIM_RES_OK);
}

// The limit is the caller's, objective constant included: the task's
// constant moves it for the engine, which leaves the constant out. A run
// that stops reports OBJECTIVE_RANGE as its stop reason and a dual
// objective (constant included) above the limit and not above the
// optimum; a limit just above the optimum never stops it.
TEST(DualPhase2, ObjectiveRangeCountsTheObjectiveConstant)
{
  simtask_test::Env env;
  const Covering q = covering(30, 45, 4242u);
  struct Run {
    int32_t stop = -1, solsta = -1;
    double pobj = 0.0, dobj = 0.0;
    int64_t iter = 0;
    std::vector<double> y;
  };
  for (const double cfix : {0.0, 1000.0, -1000.0}) {
    SCOPED_TRACE(cfix);
    auto run = [&](double limit, bool watch) {
      const simtask_settings set =
          simtask_settings_from_knobs(range_settings(SIM_STATETYPE_R64, limit, watch));
      simtask_test::TaskPtr t(env.sys, &set);
      Run r;
      load_task(*t, q, cfix);
      EXPECT_EQ(t->optimize(&r.stop), SIM_RES_OK);
      r.solsta = t->holder.s64 ? t->holder.s64->solsta : -1;
      r.pobj = t->info.dinf[SIM_DINF_PRIMAL_OBJ];
      r.dobj = t->info.dinf[SIM_DINF_DUAL_OBJ];
      r.iter = t->info.linf[SIM_LINF_ITER];
      if (t->holder.s64) r.y.assign(t->holder.s64->y.begin(), t->holder.s64->y.begin() + q.m);
      return r;
    };
    const Run free = run(0.0, false);
    ASSERT_EQ(free.stop, SIM_TRME_OK);
    ASSERT_EQ(free.solsta, SIM_SOLSTA_OPTIMAL);
    const double z = free.pobj;  // the constant included
    const double span = z - cfix;
    ASSERT_GT(span, 1.0);
    const Run above = run(z + 1e-7 * span, true);
    EXPECT_EQ(above.stop, SIM_TRME_OK);
    EXPECT_EQ(above.solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(above.iter, free.iter);
    const double limit = z - 0.5 * span;
    const Run below = run(limit, true);
    EXPECT_EQ(below.stop, SIM_TRME_OBJECTIVE_RANGE);
    EXPECT_EQ(below.solsta, SIM_SOLSTA_DUAL_FEAS);
    EXPECT_LT(below.iter, free.iter);
    EXPECT_GT(below.dobj, limit);
    EXPECT_LE(below.dobj, z + 1e-9 * span);
    ASSERT_EQ(below.y.size(), static_cast<size_t>(q.m));
    EXPECT_GT(dual_bound(q, below.y, 1e-9) + cfix, limit);
  }
}

// Bound flips on the slack basis of a sparse problem (m rows, column j
// with entries 1 in row j mod m and 2 in row (7j + 3) mod m, every
// column in [0, 3] at its lower bound): the basic values that the flips'
// solve and update leave equal those of a fresh primal point, whether the
// flipped columns touch few rows (their rows listed for the solve) or
// many (the rows swept), and the change vector comes back all zero.
template <class R>
void flips_move_the_basic_values()
{
  TestEnv env = make_test_env();
  const int32_t m = 64, n = 48;
  Covering q;
  q.m = m;
  q.n = n + m;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t a = j % m, b = (7 * j + 3) % m;
    q.sub.insert(q.sub.end(), {std::min(a, b), std::max(a, b)});
    q.val.insert(q.val.end(), {a < b ? 1.0 : 2.0, a < b ? 2.0 : 1.0});
    q.ptr.push_back(static_cast<int64_t>(q.sub.size()));
    q.c.push_back(1.0);
    q.bl.push_back(0.0);
    q.bu.push_back(3.0);
  }
  for (int32_t i = 0; i < m; ++i) {
    q.sub.push_back(i);
    q.val.push_back(-1.0);
    q.ptr.push_back(static_cast<int64_t>(q.sub.size()));
    q.c.push_back(0.0);
    q.bl.push_back(-10.0);
    q.bu.push_back(10.0);
  }
  q.b.assign(m, 0.5);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, q.input(), false));
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  std::vector<uint8_t> sta(st.nt, SIM_LL);
  for (int32_t i = 0; i < m; ++i) sta[n + i] = SIM_BS;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  // One column (2 rows, listed), then a dozen at once (swept), then one
  // back down.
  for (const std::vector<int32_t> &flips :
       std::vector<std::vector<int32_t>>{{5}, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}, {5}}) {
    st.dsim_flip_statuses(flips);
    st.flip_delta_x(flips);
    st.dsim_apply_flips(flips);
    const std::vector<R> updated = st.x;
    st.recompute_primal();
    for (int32_t j = 0; j < q.n; ++j) EXPECT_NEAR(tov(updated[j]), tov(st.x[j]), 1e-12) << j;
    for (int32_t i = 0; i < m; ++i) EXPECT_EQ(tov(st.dx[i]), 0.0) << i;
  }
  EXPECT_EQ(tov(st.x[5]), 0.0);
  EXPECT_EQ(tov(st.x[12]), 3.0);
}

TEST(DualPhase2, FlipsMoveTheBasicValues)
{
  flips_move_the_basic_values<R64>();
  flips_move_the_basic_values<R128>();
}

}  // namespace

// The optimality check on shifted costs. One row x0 + x1 = b (its logical
// fixed at 0), x0 in [0, u0] basic, x1 in [0, u1] at its lower bound, the
// true costs c0 > c1; the loop ends with x0's working cost shifted to w0,
// at which the point is dual feasible. The true costs make x1 dual
// infeasible on this basis; the reduced cost d0 = c0 − w0 that the
// shifted dual point leaves on x0 repairs it when x0 sits at its lower
// bound (b = 0). The correction is refused when x0 lies inside its bounds
// with d0 above the dual tolerance, or, while no complementarity loss has
// been counted, with |x0|·d0 above the complementarity tolerance. A
// refused check flips a boxed x1 to its upper bound and the loop goes on
// to the optimum; without an upper bound on x1 no flip repairs it: the
// phase ends without an optimum on the dual infeasible point (a fatal
// feasibility loss), and the clean-up's primal simplex finds the optimum
// from there.
struct ShiftedExit {
  const char *name;
  double b, u0, u1, c0, w0, c1;
  double tol_comp;
  int64_t loss_before;
  bool corrected;
  int64_t loss_after, fatal;
  double objective;
};

template <class R>
void shifted_exit(const ShiftedExit &c)
{
  TestEnv env = make_test_env();
  const std::vector<int64_t> ptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1.0, 1.0}, cost{c.c0, c.c1}, b{c.b}, bl{0.0, 0.0}, bu{c.u0, c.u1};
  const simlp_input in = zolmatest::simlpinput(1, ptr, sub, val, cost, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  const uint8_t sta[3] = {SIM_BS, SIM_LL, SIM_EQ};
  ASSERT_TRUE(st.load_basis(sta));
  st.tol_comp = c.tol_comp;
  st.num_complementarity_loss = c.loss_before;
  st.cost[0] = c.w0;
  st.shifted = true;
  st.refactor();
  ASSERT_EQ(st.sim_max_dual_infeasibility(), 0.0);
  // A dual infeasibility no flip repairs is no optimum: the phase ends
  // without one.
  const simloop out = st.dual_phase2();
  ASSERT_EQ(out, c.fatal > 0 ? SIMLOOP_TROUBLE : SIMLOOP_OPTIMAL);
  EXPECT_EQ(st.dual_lost, c.fatal > 0);
  EXPECT_EQ(st.cost, lp.c);
  EXPECT_FALSE(st.shifted);
  EXPECT_EQ(st.dual_corrected, c.corrected);
  EXPECT_EQ(st.num_complementarity_loss, c.loss_after);
  EXPECT_EQ(st.num_fatal_feasibility_loss, c.fatal);
  if (c.corrected) {
    // y from the shifted cost, x0 keeping d0 as its reduced cost.
    EXPECT_NEAR(tov(st.y[0]), c.w0, 1e-15);
    EXPECT_NEAR(tov(st.s[0]), c.c0 - c.w0, 1e-15);
    EXPECT_EQ(st.sim_max_dual_infeasibility(), 0.0);
  } else if (c.fatal > 0) {
    EXPECT_GT(st.sim_max_dual_infeasibility(), 0.0);
  } else {
    // Flipped: the loop went on from the flipped point to a fresh optimum.
    EXPECT_EQ(st.sim_max_dual_infeasibility(), 0.0);
  }
  if (c.corrected || c.fatal > 0) {
    // The read-out judges the point of the shifted cost's y on the
    // caller's data: x0's reduced cost d0 is an optimum's where x0 sits at
    // the bound it leans on (or where d0 is within the tolerances), never
    // where x0 lies inside its bounds.
    const std::vector<R> y = st.y;
    st.y[0] = c.w0;
    simtask_result kept;
    ASSERT_EQ(simalg_readout(st, in, SIMLOOP_OPTIMAL, kept), SIM_RES_OK);
    const bool holds = c.b == 0.0 || std::fabs(c.c0 - c.w0) <= 1e-6;
    EXPECT_EQ(kept.solsta == SIM_SOLSTA_OPTIMAL, holds);
    st.y = y;
  }
  // The clean-up keeps a corrected or flipped point (no primal iteration)
  // and repairs a dual infeasible one; either way the answer holds on the
  // caller's data.
  ASSERT_EQ(simalg_settle(st, out), SIMLOOP_OPTIMAL);
  EXPECT_EQ(st.iter_primal == 0, c.fatal == 0);
  EXPECT_EQ(st.dual_corrected, c.corrected);
  simtask_result res;
  ASSERT_EQ(simalg_readout(st, in, SIMLOOP_OPTIMAL, res), SIM_RES_OK);
  EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_NEAR(res.pobj, c.objective, 1e-6 * (1.0 + std::fabs(c.objective)));
  // The next loop starts from the basis's own dual point.
  st.dual_phase2();
  EXPECT_FALSE(st.dual_corrected);
}

TEST(DualPhase2, OptimalityCheckCorrectsTheDualOfShiftedCosts)
{
  const double c1 = 1.0 - 1.3e-9;
  const double inf = std::numeric_limits<double>::infinity();
  const ShiftedExit cases[] = {
      {"degenerate basic column keeps its reduced cost", 0.0, 1.0, 1.0, 1.0, -1.0, -1.0, 1e-3, 0,
       true, 0, 0, 0.0},
      {"interior basic column: refused by the dual tolerance, flipped", 0.5, 1.0, 1.0, 1.0, -1.0,
       -1.0, 1e-3, 0, false, 0, 0, -0.5},
      {"interior basic column: refused, no bound to flip to", 0.5, 1.0, inf, 1.0, -1.0, -1.0, 1e-3,
       0, false, 0, 1, -0.5},
      {"large product: refused by complementarity, flipped", 1e4, 2e4, 1.0, 1.0, 1.0 - 5e-10, c1,
       1e-12, 0, false, 1, 0, 9999.0 + c1},
      {"large product: refused by complementarity, no bound to flip to", 1e4, 2e4, inf, 1.0,
       1.0 - 5e-10, c1, 1e-12, 0, false, 1, 1, 1e4 * c1},
      {"after a complementarity loss: the dual tolerance alone", 1e4, 2e4, 1.0, 1.0, 1.0 - 5e-10,
       c1, 1e-12, 1, true, 1, 0, 1e4},
  };
  for (const ShiftedExit &c : cases) {
    SCOPED_TRACE(c.name);
    shifted_exit<R64>(c);
    shifted_exit<R128>(c);
  }
}

// The optimality check on the problem's own costs makes the point afresh
// once; when that moves a reduced cost beyond the working dual system
// tolerance, the updated duals had drifted and the dual tolerances widen
// fourfold (no setback). One row x0 + x1 = 1 at the optimal basis {x0}
// (costs 1 and 2, so s1 = 1), with s1 moved by drift before the loop.
template <class R>
void drift_case(double drift, bool widened)
{
  SCOPED_TRACE(testing::Message() << "drift " << drift);
  TestEnv env = make_test_env();
  const std::vector<int64_t> ptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1.0, 1.0}, cost{1.0, 2.0}, b{1.0}, bl{0.0, 0.0}, bu{4.0, 4.0};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, cost, b, bl, bu), false));
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  const uint8_t sta[3] = {SIM_BS, SIM_LL, SIM_EQ};
  ASSERT_TRUE(st.load_basis(sta));
  st.refactor();
  ASSERT_NEAR(tov(st.s[1]), 1.0, 1e-15);
  st.s[1] += drift;
  const double tol_dsys = st.tol_dsys, tol_comp = st.tol_comp;
  const int32_t setbacks = st.setbacks;
  ASSERT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
  EXPECT_EQ(st.tol_dsys, widened ? 4.0 * tol_dsys : tol_dsys);
  EXPECT_EQ(st.tol_comp, widened ? 4.0 * tol_comp : tol_comp);
  EXPECT_EQ(st.setbacks, setbacks);
  EXPECT_NEAR(tov(st.s[1]), 1.0, 1e-15);
  EXPECT_EQ(st.iter, 0);
}

TEST(DualPhase2, DriftedDualsAtTheOptimalityCheckWidenTheDualTolerances)
{
  const struct {
    double drift;
    bool widened;
  } cases[] = {{0.0, false}, {1e-12, false}, {1e-6, true}};
  for (const auto &c : cases) {
    drift_case<R64>(c.drift, c.widened);
    drift_case<R128>(c.drift, c.widened);
  }
}

// A wrong sign at a missing bound that points to a ray. One row x0 − x1 =
// 0 (its logical fixed at 0), x0 in [0, u0] basic, x1 in [0, ∞) at its
// lower bound, costs 1 and −2; the loop ends with x1's working cost
// shifted to 0, where the point x = 0 is dual feasible. On the true costs
// s1 = −1 at a bound x1 lacks: the phase ends without an optimum, and the
// clean-up's primal simplex either corrects it (u0 = 5: x0 = x1 = 5,
// objective −5) or proves the ray (u0 = ∞: x0 = x1 = t, cost −t), which
// the read-out certifies on the caller's data.
template <class R>
void missing_bound_exit(double u0)
{
  TestEnv env = make_test_env();
  const std::vector<int64_t> ptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> val{1.0, -1.0}, cost{1.0, -2.0}, b{0.0}, bl{0.0, 0.0}, bu{u0, inf};
  const simlp_input in = zolmatest::simlpinput(1, ptr, sub, val, cost, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  const uint8_t sta[3] = {SIM_BS, SIM_LL, SIM_EQ};
  ASSERT_TRUE(st.load_basis(sta));
  st.cost[1] = 0.0;
  st.shifted = true;
  st.refactor();
  ASSERT_EQ(st.sim_max_dual_infeasibility(), 0.0);
  const int32_t setbacks = st.setbacks;
  const simloop out = st.dual_phase2();
  EXPECT_EQ(out, SIMLOOP_TROUBLE);
  EXPECT_TRUE(st.dual_lost);
  EXPECT_EQ(st.num_fatal_feasibility_loss, 1);
  EXPECT_GT(st.setbacks, setbacks);
  EXPECT_EQ(st.cost, lp.c);
  EXPECT_NEAR(tov(st.s[1]), -1.0, 1e-12);
  const simloop settled = simalg_settle(st, out);
  EXPECT_FALSE(st.dual_lost);
  simtask_result res;
  if (u0 < inf) {
    ASSERT_EQ(settled, SIMLOOP_OPTIMAL);
    EXPECT_GT(st.iter_primal, 0);
    ASSERT_EQ(simalg_readout(st, in, settled, res), SIM_RES_OK);
    EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_NEAR(res.pobj, -5.0, 1e-9);
  } else {
    ASSERT_EQ(settled, SIMLOOP_UNBOUNDED);
    ASSERT_EQ(simalg_readout(st, in, settled, res), SIM_RES_OK);
    EXPECT_EQ(res.solsta, SIM_SOLSTA_DUAL_INFEAS_CER);
  }
}

TEST(DualPhase2, WrongSignAtAMissingBoundIsCorrectedOrProvesTheRay)
{
  for (const double u0 : {5.0, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(u0);
    missing_bound_exit<R64>(u0);
    missing_bound_exit<R128>(u0);
  }
}

namespace {

// A transportation problem whose costs take the ten values 1..10: rows
// 0..k-1 the supplies (Σ_j x_ij + r_i = s_i, r_i ≥ 0), rows k..2k-1 the
// demands (Σ_i x_ij = d_j, their logicals basic and violated at the
// start). The slack basis is dual feasible; the reduced costs of later
// bases are small integers, tied at 0 by the dozen.
struct Transport {
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;
  int32_t m = 0;
  explicit Transport(int32_t k)
  {
    zolmatest::xorshift32 rng{2463534242u};
    m = 2 * k;
    double total = 0.0;
    for (int32_t j = 0; j < k; ++j) {
      b.push_back(0.0);
      total += 10.0 + static_cast<double>(rng() % 20);
    }
    for (int32_t i = 0; i < k; ++i) b[i] = std::ceil(1.1 * total / k);
    for (int32_t j = 0; j < k; ++j) b.push_back(0.0);
    double left = total;
    for (int32_t j = 0; j < k; ++j) {
      b[k + j] = j + 1 < k ? std::floor(total / k) : left;
      left -= b[k + j];
    }
    for (int32_t i = 0; i < k; ++i)
      for (int32_t j = 0; j < k; ++j) column({i, k + j}, 1.0 + static_cast<double>(rng() % 10));
    for (int32_t i = 0; i < k; ++i) column({i}, 0.0);
  }
  void column(const std::vector<int32_t> &rows, double cost)
  {
    for (const int32_t r : rows) {
      sub.push_back(r);
      val.push_back(1.0);
    }
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(cost);
    bl.push_back(0.0);
    bu.push_back(std::numeric_limits<double>::infinity());
  }
};

// The optimum and iteration count of the dual loop from the slack basis,
// with or without the stall strategy (which also allows the start
// perturbation). The costs are the problem's own at the end.
struct TransportRun {
  double objective = 0.0;
  int64_t iter = 0;
};

TransportRun transport_run(const Transport &t, int32_t stallstrategy)
{
  TestEnv env = make_test_env();
  const simlp_input in = zolmatest::simlpinput(t.m, t.ptr, t.sub, t.val, t.c, t.b, t.bl, t.bu);
  lopro lp;
  EXPECT_TRUE(lopro_build(lp, in, false));
  simtask_settings set;
  set.ipar[SIM_IPAR_STALLSTRATEGY] = stallstrategy;
  simstate<R64> st(lp, set, env.get());
  st.crash_basis(nullptr);
  st.refactor();
  EXPECT_EQ(st.sim_max_dual_infeasibility(), 0.0);
  EXPECT_EQ(st.dual_phase2(), SIMLOOP_OPTIMAL);
  EXPECT_EQ(st.cost, lp.c);
  EXPECT_TRUE(st.pert_list.empty());
  EXPECT_EQ(st.sim_max_dual_infeasibility(), 0.0);
  TransportRun run;
  run.iter = st.iter;
  simtask_result res;
  EXPECT_EQ(simalg_readout(st, in, SIMLOOP_OPTIMAL, res), SIM_RES_OK);
  EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  run.objective = res.pobj;
  return run;
}

}  // namespace

// Costs with few distinct values start the loop perturbed: the ties that
// make nearly every dual step degenerate are broken, the loop needs far
// fewer iterations, and the perturbation is taken off before the optimum
// is confirmed on the true costs.
TEST(DualPhase2, TiedCostsStartPerturbed)
{
  const Transport t(60);
  const TransportRun plain = transport_run(t, 1);
  const TransportRun perturbed = transport_run(t, 0);
  EXPECT_NEAR(perturbed.objective, plain.objective, 1e-9 * std::fabs(plain.objective));
  EXPECT_LT(3 * perturbed.iter, 2 * plain.iter);
}
