// Pieces of the primal simplex: the leave counters (the factor of a column
// that keeps leaving the basis falls by 16 on every 32nd leave once the
// running average of the counts passes 32, and a factor below 1e-35 is a
// setback at each such event), the guards of its loop, the reduced costs of
// listed columns, the exchange in the factor with its work rule, the
// Harris tolerance's raise and lowering, the tightened pivoting of the
// factor and the degenerate iterations a run books.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"

#include "simng/psim.h"
#include "simng/simtask.h"
#include "zolma.h"

namespace {

// min −2 x0 − x1 s.t. x0 − x1 + x2 = 0, x0 + x1 + x3 = 2, 0 ≤ x ≤ bu.
bool build_two_rows(lopro &lp, const std::vector<double> &bu)
{
  const std::vector<int64_t> ptr{0, 2, 4, 5, 6};
  const std::vector<int32_t> sub{0, 1, 0, 1, 0, 1};
  const std::vector<double> val{1.0, 1.0, -1.0, 1.0, 1.0, 1.0}, c{-2.0, -1.0, 0.0, 0.0};
  const std::vector<double> b{0.0, 2.0}, bl(4, 0.0);
  return lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false);
}

// The state's point solves the rows: A x = rhs within 1e-12.
void expect_rows_hold(const lopro &lp, const simstate<R64> &st)
{
  for (int32_t i = 0; i < st.m; ++i) {
    double act = -st.rhs[i];
    for (int32_t j = 0; j < st.nt; ++j) {
      std::vector<double> a(st.m, 0.0);
      lopro_addcol(lp, j, 1.0, a.data());
      act += a[i] * st.x[j];
    }
    EXPECT_NEAR(act, 0.0, 1e-12) << "row " << i;
  }
}

TEST(PsimLeaveCount, PenaltyOnRepeatedLeaving)
{
  psim_leavecount lc(3);
  float f0 = 1.0f, f1 = 1.0f;
  // A few leaves of another column never touch column 0's factor.
  for (int32_t k = 0; k < 40; ++k) EXPECT_FALSE(lc.left(1, f1));
  EXPECT_EQ(f1, 1.0f);
  EXPECT_EQ(lc.c1[1], 40);
  EXPECT_EQ(lc.c2[1], 40);
  int32_t divisions = 0, setbacks = 0, first_setback = -1;
  for (int32_t k = 1; k <= 2000; ++k) {
    const double a2 = lc.a2;
    const float before = f0;
    const bool setback = lc.left(0, f0);
    const double avg = 0.995 * a2 + (1.0 - 0.995) * k;
    EXPECT_DOUBLE_EQ(lc.a2, avg);
    // An event on every multiple of 32 once the average is past 32.
    const bool event = k % 32 == 0 && lc.a2 > 32.0;
    EXPECT_EQ(f0, event ? before * 0.0625f : before) << "leave " << k;
    EXPECT_EQ(setback, event && f0 < 1e-35f) << "leave " << k;
    divisions += event;
    if (setback) {
      ++setbacks;
      if (first_setback < 0) first_setback = divisions;
    }
  }
  EXPECT_GT(divisions, 30);
  // 16^-29 ≈ 1.3e-35 is no setback yet, 16^-30 ≈ 7.9e-37 is, and so is
  // every event after it (the factor underflows to 0 and stays there).
  EXPECT_EQ(first_setback, 30);
  EXPECT_EQ(setbacks, divisions - 29);
  EXPECT_EQ(lc.c1[0], 2000);
}

// The purification's candidates: the highest index first; a column that
// keeps leaving the basis is demoted four classes on each 32nd leave once
// the running average passes 32 and then waits behind every candidate of a
// higher class, the highest index first among equals; its scale below
// 1e-35 is a setback at each further demotion.
TEST(PsimPurifyQueue, ColumnsThatKeepLeavingWaitForTheOthers)
{
  EXPECT_EQ(psim_purify_queue::key(1.0f), 68);
  EXPECT_EQ(psim_purify_queue::key(1.5f), 68);
  EXPECT_EQ(psim_purify_queue::key(0.0625f), 64);
  EXPECT_EQ(psim_purify_queue::key(0.0f), 0);
  EXPECT_EQ(psim_purify_queue::key(1e30f), 135);
  psim_purify_queue q(6);
  EXPECT_EQ(q.top(), -1);
  for (int32_t j : {1, 3, 4}) q.add(j);
  q.add(3);  // a member joins once
  EXPECT_EQ(q.members.size(), 3u);
  EXPECT_EQ(q.top(), 4);
  // 32 leaves of column 4 keep the average below 32: no demotion.
  for (int32_t k = 0; k < 32; ++k) EXPECT_FALSE(q.left(4));
  EXPECT_EQ(q.scale[4], 1.0f);
  EXPECT_EQ(q.top(), 4);
  // Column 4 keeps leaving until the average passes 32: on its next
  // multiple of 32 it falls to class 64, behind 3 and 1.
  int32_t k = 32;
  while (q.scale[4] == 1.0f) {
    EXPECT_FALSE(q.left(4));
    ++k;
  }
  EXPECT_EQ(k % 32, 0);
  EXPECT_GT(q.leaves.a2, 32.0);
  EXPECT_EQ(q.scale[4], 0.0625f);
  EXPECT_EQ(q.demoted, 1);
  EXPECT_EQ(q.top(), 3);
  q.remove(3);
  EXPECT_EQ(q.top(), 1);
  // A demoted column that joins later still waits; one of the start class
  // goes before it whatever its index.
  q.add(0);
  EXPECT_EQ(q.top(), 1);
  q.remove(1);
  EXPECT_EQ(q.top(), 0);
  q.remove(0);
  EXPECT_EQ(q.top(), 4);
  // Further demotions: the 30th takes the scale below 1e-35, a setback then
  // and at every demotion after it.
  int32_t demotions = 1, setbacks = 0, first = -1;
  for (int32_t n = 0; n < 33 * 32; ++n) {
    const bool setback = q.left(4);
    // (The scale underflows to 0 after a few more and stays there.)
    if (q.leaves.c2[4] % 32 == 0) ++demotions;
    if (setback) {
      ++setbacks;
      if (first < 0) first = demotions;
    }
  }
  EXPECT_EQ(first, 30);
  EXPECT_EQ(setbacks, demotions - 29);
  EXPECT_EQ(q.demoted, 1);
  q.remove(4);
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.demoted, 0);
}

// A demotion divides the scale of the column's pricing unit (the term of a
// piece) and keys the column anew: a member in place (one unit of queue
// work), another column by joining (three); the other pieces of the term
// keep their keys until they join again.
TEST(PsimPurifyQueue, DemotionKeysTheColumnByItsUnit)
{
  psim_purify_queue q(6);
  q.unit = {0, 1, 1, 1, 4, 5};  // columns 1..3: one term
  for (int32_t j : {2, 3, 5}) q.add(j);
  EXPECT_EQ(q.top(), 5);
  // Column 2 leaves until its first demotion.
  int32_t leaves = 0;
  while (q.scale[1] == 1.0f) {
    q.work = 0;
    EXPECT_FALSE(q.left(2));
    ++leaves;
  }
  EXPECT_EQ(leaves % 32, 0);
  EXPECT_EQ(q.work, 1);
  EXPECT_EQ(q.scale[1], 0.0625f);
  EXPECT_EQ(q.keys[2], 64);
  EXPECT_EQ(q.keys[3], 68);
  EXPECT_EQ(q.demoted, 1);
  q.remove(5);
  EXPECT_EQ(q.top(), 3);
  // Column 2, out of the queue, on its next 32nd leave: the term falls to
  // 1/256 and column 2 joins with that key.
  q.remove(2);
  for (int32_t k = 1; k <= 32; ++k) {
    q.work = 0;
    EXPECT_FALSE(q.left(2));
    EXPECT_EQ(q.work, k == 32 ? 3 : 0) << k;
  }
  EXPECT_EQ(q.scale[1], 0.00390625f);
  ASSERT_TRUE(q.queued[2]);
  EXPECT_EQ(q.keys[2], 60);
  EXPECT_EQ(q.demoted, 1);
  EXPECT_EQ(q.top(), 3);
  // Column 3 joins again with the term's present class; the highest index
  // goes first among equals.
  q.remove(3);
  q.add(3);
  EXPECT_EQ(q.keys[3], 60);
  EXPECT_EQ(q.demoted, 2);
  EXPECT_EQ(q.top(), 3);
}

// A primal loop left by an exception while its bounds are perturbed: the
// guard puts the unperturbed bounds back and the nonbasic columns onto
// them; with the flag clear it changes nothing.
TEST(PsimRestoreBoundsGuard, BoundsBackOnEveryWayOut)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  // x0 + x1 + x2 = 1 over 0 <= x0 <= 2, 1 <= x1 <= 1, -inf < x2 <= 3.
  const std::vector<int64_t> ptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1.0, 1.0, 1.0}, c{0.0, 0.0, 0.0}, b{1.0};
  const std::vector<double> bl{0.0, 1.0, -INF}, bu{2.0, 1.0, 3.0};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  st.crash_basis();
  st.refactor();
  const std::vector<double> lo0 = st.lo, up0 = st.up;
  for (bool flag : {true, false}) {
    bool perturbed = flag;
    try {
      const psim_restore_bounds_guard<R64> guard(st, lo0, up0, perturbed);
      for (int32_t j = 0; j < st.nt; ++j) {
        if (st.lo[j] > -INF) st.lo[j] -= 1e-7;
        if (st.up[j] < INF) st.up[j] += 1e-7;
      }
      st.colsta[1] = SIM_LL;
      st.colsta[2] = SIM_UL;
      st.x[1] = st.lo[1];
      st.x[2] = st.up[2];
      throw std::runtime_error("factor failure");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(perturbed);
    if (!flag) {
      EXPECT_EQ(st.lo[0], -1e-7);
      continue;
    }
    EXPECT_EQ(st.lo, lo0);
    EXPECT_EQ(st.up, up0);
    for (int32_t j = 0; j < st.nt; ++j)
      if (st.where[j] < 0) EXPECT_EQ(st.x[j], st.nbvalue(j)) << "column " << j;
    // The fixed column is EQ again on its bound.
    if (st.where[1] < 0) {
      EXPECT_EQ(st.colsta[1], SIM_EQ);
      EXPECT_EQ(st.x[1], 1.0);
    }
    if (st.where[2] < 0) EXPECT_EQ(st.x[2], 3.0);
  }
}

// A nonbasic column with a NaN reduced cost ends the primal loop in
// trouble (after one refresh) instead of an optimum that skipped it.
TEST(PsimNanReducedCost, EndsInTrouble)
{
  TestEnv env = make_test_env();
  // x0 + x1 = 1 over 0 <= x0, x1 <= 2, minimize x0 + x1.
  const std::vector<int64_t> ptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1.0, 1.0}, c{1.0, 1.0}, b{1.0};
  const std::vector<double> bl{0.0, 0.0}, bu{2.0, 2.0};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  for (bool poison : {false, true}) {
    simstate<R64> st(lp, set, env.get());
    st.crash_basis();
    st.refactor();
    int32_t j = -1;
    for (int32_t k = 0; k < lp.n; ++k)
      if (st.where[k] < 0) j = k;
    ASSERT_GE(j, 0);
    if (poison) st.cost[j] = std::numeric_limits<double>::quiet_NaN();
    const simloop out = st.primal();
    EXPECT_EQ(out, poison ? SIMLOOP_TROUBLE : SIMLOOP_OPTIMAL);
    EXPECT_EQ(st.setbacks > 0, poison);
  }
}

// Reduced costs of listed columns: c − aᵀy for the nonbasic ones (the
// slack prefix −e_k gives c_k + y_k), zero costs when none are given,
// basic columns untouched.
TEST(PsimPriceCands, ReducedCostsOfListedColumns)
{
  // Two slacks −e_0, −e_1, then (2, 1) and (0, 3) by rows 0 and 1.
  const std::vector<int64_t> ptr{0, 1, 2, 4, 5};
  const std::vector<int32_t> sub{0, 1, 0, 1, 1};
  const std::vector<double> val{-1.0, -1.0, 2.0, 1.0, 3.0};
  const std::vector<double> c{0.5, -1.0, 4.0, 2.0}, b{0.0, 0.0};
  const std::vector<double> bl(4, 0.0), bu(4, 1.0);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  ASSERT_EQ(lp.idslack, 2);
  const std::vector<double> y{1.5, -2.0};
  // Columns 1 and the logical of row 0 are basic.
  const std::vector<int32_t> where{-1, 0, -1, -1, 1, -1};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> s(6, nan);
  int64_t ticks = 0;
  const std::vector<double> cost{0.5, -1.0, 4.0, 2.0, 0.0, 0.0};
  psim_price_cands(lp, where.data(), cost.data(), y.data(), s.data(), 6, nullptr, ticks);
  EXPECT_EQ(s[0], 0.5 + 1.5);
  EXPECT_TRUE(std::isnan(s[1]));
  EXPECT_EQ(s[2], 4.0 - (2.0 * 1.5 + 1.0 * -2.0));
  EXPECT_EQ(s[3], 2.0 - 3.0 * -2.0);
  EXPECT_TRUE(std::isnan(s[4]));
  EXPECT_EQ(s[5], 0.0 - -2.0);
  EXPECT_GT(ticks, 0);
  // A list, zero costs.
  std::vector<double> t(6, nan);
  const std::vector<int32_t> list{3, 1, 0};
  psim_price_cands(lp, where.data(), nullptr, y.data(), t.data(), 3, list.data(), ticks);
  EXPECT_EQ(t[3], 6.0);
  EXPECT_TRUE(std::isnan(t[1]));
  EXPECT_EQ(t[0], 1.5);
  EXPECT_TRUE(std::isnan(t[2]));
}

// The rule that refactorizes for speed: the first exchange after a
// factorization seeds the per-nonzero means from the basis nonzeros; a
// mean exactly 1.03 times the best keeps the update, one above it after a
// streak of rising means asks for a factorization; no gain (no updates
// since the factorization) always keeps it.
TEST(PsimUpdateFactor, RefactorForSpeedRule)
{
  psim_luwork lw;
  lw.fresh(1000);
  EXPECT_TRUE(lw.armed);
  // Seeded: base 1000 / 100, then 10 / 100 per nonzero for the exchange.
  EXPECT_TRUE(lw.keep_update(10.0, 100, 0, false));
  EXPECT_DOUBLE_EQ(lw.ticks_per_anz_since_refactor, 10.1);
  EXPECT_DOUBLE_EQ(lw.best_tickmean_per_anz, 10.1);
  EXPECT_DOUBLE_EQ(lw.last_tickmean, 1010.0);
  EXPECT_EQ(lw.refac4speed_streak, 0);
  // Means 100, 101, then 103 = 1.03 · 100 (kept) or 310 / 3 (refactor).
  for (const double e3 : {107.0, 108.0}) {
    for (const bool gain : {true, false}) {
      lw.fresh(0);
      EXPECT_TRUE(lw.keep_update(100.0, 1, 0, false));
      EXPECT_TRUE(lw.keep_update(102.0, 1, 0, false));
      EXPECT_EQ(lw.refac4speed_streak, 2);
      const bool keep = lw.keep_update(e3, 1, 0, !gain);
      EXPECT_EQ(lw.refac4speed_streak, 4);
      EXPECT_EQ(keep, e3 == 107.0 || !gain) << e3;
    }
  }
  // A falling mean ends the streak.
  lw.fresh(0);
  for (const double e : {100.0, 102.0, 110.0}) lw.keep_update(e, 1, 0, false);
  EXPECT_EQ(lw.refac4speed_streak, 4);
  EXPECT_TRUE(lw.keep_update(0.0, 1, 0, false));
  EXPECT_EQ(lw.refac4speed_streak, 0);
}

// The exchange in the factor: an accepted replacement leaves a factor of
// the new basis (its column solve gives the unit vector of its position);
// a refused one (no spike kept) factors the basis anew. The first update
// after a factorization is kept whatever the work rule's means say.
TEST(PsimUpdateFactor, ReplacesOrFactorsAnew)
{
  TestEnv env = make_test_env();
  // Rows: x0 + 2 x1 + x2 = 3, x1 + 3 x2 = 2 (logicals added by the view).
  const std::vector<int64_t> ptr{0, 1, 3, 5};
  const std::vector<int32_t> sub{0, 0, 1, 0, 1};
  const std::vector<double> val{1.0, 2.0, 1.0, 1.0, 3.0}, c{1.0, 1.0, 1.0}, b{3.0, 2.0};
  const std::vector<double> bl(3, 0.0), bu(3, 10.0);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  for (const int32_t way : {0, 1, 2}) {
    simstate<R64> st(lp, set, env.get());
    st.crash_basis();
    st.refactor();
    // An entering column with a usable pivot in the solved column.
    int32_t q = -1, r = -1;
    std::vector<double> col(st.m, 0.0);
    for (int32_t j = 0; j < st.nt && q < 0; ++j) {
      if (st.where[j] >= 0) continue;
      std::fill(col.begin(), col.end(), 0.0);
      lopro_addcol(lp, j, 1.0, col.data());
      st.fac.ftran(col.data(), way != 1);
      for (int32_t i = 0; i < st.m; ++i)
        if (std::fabs(col[i]) > 0.1) {
          q = j;
          r = i;
          break;
        }
    }
    ASSERT_GE(q, 0);
    const int32_t p = st.head[r];
    st.head[r] = q;
    st.where[q] = r;
    st.where[p] = -1;
    st.colsta[q] = SIM_BS;
    st.colsta[p] = SIM_LL;
    st.x[p] = st.lo[p];
    psim_luwork lw;
    if (way == 2) {
      // An exchange far costlier than the means after two rising ones.
      lw.fresh(0);
      lw.keep_update(1.0, 1, 0, false);
      lw.keep_update(3.0, 1, 0, false);
      lw.work_at_iter = st.fac.work - 1000000;
    }
    const bool anew = psim_update_factor(st, r, &lw, 0);
    EXPECT_EQ(anew, way == 1) << way;
    EXPECT_EQ(st.fac.netas(), way == 1 ? 0 : 1);
    if (anew) EXPECT_TRUE(lw.armed);
    // B e_r = a_q on the new basis, and the point solves the rows.
    std::fill(col.begin(), col.end(), 0.0);
    lopro_addcol(lp, q, 1.0, col.data());
    st.fac.ftran(col.data());
    for (int32_t i = 0; i < st.m; ++i) EXPECT_NEAR(col[i], i == r ? 1.0 : 0.0, 1e-12) << way;
    if (anew) expect_rows_hold(lp, st);
  }
}

// A column that a rank-deficient factorization put out of the basis takes
// the status its value suggests (TOL_X 1e-6): the bound it lies within
// TOL_X of, the bound with the larger gap beyond it when within both (LL
// on a tie), the nearer bound when within neither (the engine keeps no
// superbasic columns), EQ when fixed and SB when free. The flag tells a
// value beyond a finite bound by more than tol.
TEST(PsimRepairSingular, StatusOfTheLeavingColumnFromItsValue)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  const double tiny = std::ldexp(1.0, -20);  // below TOL_X
  struct Case {
    double lo, up, x;
    uint8_t sta;
    bool outside;
  };
  const Case cases[] = {
      {0.0, 1.0, 5e-7, SIM_LL, false},        {0.0, 1.0, 1.0 - 5e-7, SIM_UL, false},
      {0.0, tiny, 0.5 * tiny, SIM_LL, false}, {0.0, tiny, 0.75 * tiny, SIM_UL, false},
      {0.0, 1.0, 0.3, SIM_LL, false},         {0.0, 1.0, 0.7, SIM_UL, false},
      {0.0, 1.0, -1.0, SIM_LL, true},         {0.0, 1.0, 1.0 + 1e-9, SIM_UL, false},
      {1.0, 1.0, 7.0, SIM_EQ, true},          {-INF, INF, 3.0, SIM_SB, false},
      {-INF, 2.0, -5.0, SIM_UL, false},       {-1.0, INF, 4.0, SIM_LL, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(::testing::Message() << k.lo << " " << k.up << " " << k.x);
    // One row x0 − t = 0 over the case's bounds on x0.
    const std::vector<int64_t> ptr{0, 1};
    const std::vector<int32_t> sub{0};
    const std::vector<double> val{1.0}, c{0.0}, b{0.0}, bl{k.lo}, bu{k.up};
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
    simtask_settings set;
    simstate<R64> st(lp, set, env.get());
    // The logical holds the row; x0 was basic before.
    st.head[0] = lp.n;
    st.where[lp.n] = 0;
    st.where[0] = -1;
    st.colsta[0] = SIM_BS;
    const int32_t head0[] = {0};
    const R64 x0[] = {R64(k.x)};
    // The pairs go after the one already listed.
    int32_t count = 1, entering[2] = {-1, -1}, leaving[2] = {-1, -1};
    const bool outside = psim_repair_singular(st, 1e-6, head0, x0, count, entering, leaving);
    EXPECT_EQ(st.colsta[0], k.sta);
    EXPECT_EQ(outside, k.outside);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(entering[1], lp.n);
    EXPECT_EQ(leaving[1], 0);
    EXPECT_EQ(st.x[0], st.nbvalue(0));
    // Nothing repaired: nothing changes.
    count = 0;
    const int32_t same[] = {lp.n};
    EXPECT_FALSE(psim_repair_singular(st, 1e-6, same, x0, count, entering, leaving));
    EXPECT_EQ(count, 0);
  }
}

// The primal loops' factorization of a singular basis: two equal columns
// basic at 1 − 5e-7 under their upper bound 1; the one the factor drops
// goes to that bound (not to the lower one a zero reduced cost gives) and
// the point is recomputed for the repaired basis.
TEST(PsimFactorize, SingularBasisRepairedByValue)
{
  TestEnv env = make_test_env();
  // Rows x0 + x1 + x2 = 2, x0 + x1 = 2 − 1e-6 over 0 <= x <= 1.
  const std::vector<int64_t> ptr{0, 2, 4, 5};
  const std::vector<int32_t> sub{0, 1, 0, 1, 0};
  const std::vector<double> val{1.0, 1.0, 1.0, 1.0, 1.0}, c{0.0, 0.0, 0.0};
  const std::vector<double> b{2.0, 2.0 - 1e-6}, bl(3, 0.0), bu(3, 1.0);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  for (int32_t j = 0; j < st.nt; ++j) st.where[j] = -1;
  st.head = {0, 1};
  st.where[0] = 0;
  st.where[1] = 1;
  st.colsta[0] = st.colsta[1] = SIM_BS;
  for (int32_t j = 2; j < st.nt; ++j) {
    st.colsta[j] = SIM_LL;
    st.x[j] = st.lo[j];
  }
  st.x[0] = st.x[1] = 1.0 - 5e-7;
  bool outside = true;
  EXPECT_EQ(psim_factorize(st, 1e-6, &outside), 1);
  EXPECT_FALSE(outside);
  const int32_t left = st.where[0] < 0 ? 0 : 1;
  EXPECT_LT(st.where[left], 0);
  EXPECT_EQ(st.colsta[left], SIM_UL);
  EXPECT_EQ(st.x[left], 1.0);
  // The rows hold for the point of the repaired basis.
  expect_rows_hold(lp, st);
}

// The work-vector guard clears the entries listed when the scope is left,
// the list as it stands then, also when an exception passes; disarmed it
// leaves them.
TEST(PsimWorkClearGuard, ClearsListedEntriesOnEveryWayOut)
{
  std::vector<double> v{1.0, 2.0, 3.0, 4.0};
  std::vector<int32_t> list{0};
  int64_t ticks = 0;
  try {
    const work_clear_guard<double> guard(list, v.data(), &ticks);
    list.push_back(2);
    throw std::runtime_error("solve failed");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(v, (std::vector<double>{0.0, 2.0, 0.0, 4.0}));
  EXPECT_EQ(ticks, 2 * 68);
  {
    work_clear_guard<double> guard(list, v.data());
    list.assign({1, 3});
    guard.armed = false;
  }
  EXPECT_EQ(v, (std::vector<double>{0.0, 2.0, 0.0, 4.0}));
  {
    const work_clear_guard<double> guard(list, v.data());
  }
  EXPECT_EQ(v, (std::vector<double>(4, 0.0)));
  EXPECT_EQ(ticks, 2 * 68);
}

// The step's ends that a loop reports: an unbounded direction in phase 2
// leaves a ray (A·ray = 0 over all columns, logicals included, with a
// falling objective: x0 = x1 grows along it), and an entering column whose
// own bound comes first flips to it without a basis change.
TEST(PsimStep, UnboundedRayAndBoundFlip)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  simtask_settings set;
  {
    // min −x0 s.t. x0 − x1 = 0, x ≥ 0.
    const std::vector<int64_t> ptr{0, 1, 2};
    const std::vector<int32_t> sub{0, 0};
    const std::vector<double> val{1.0, -1.0}, c{-1.0, 0.0}, b{0.0};
    const std::vector<double> bl{0.0, 0.0}, bu{INF, INF};
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
    simstate<R64> st(lp, set, env.get());
    st.crash_basis();
    st.refactor();
    ASSERT_EQ(st.primal(), SIMLOOP_UNBOUNDED);
    ASSERT_EQ(static_cast<int32_t>(st.ray_x.size()), st.nt);
    std::vector<double> act(st.m, 0.0);
    double slope = 0.0;
    for (int32_t j = 0; j < st.nt; ++j) {
      lopro_addcol(lp, j, st.ray_x[j], act.data());
      slope += st.cost[j] * st.ray_x[j];
    }
    EXPECT_NEAR(act[0], 0.0, 1e-12);
    EXPECT_LT(slope, 0.0);
    EXPECT_GT(st.ray_x[0], 0.0);
    EXPECT_NEAR(st.ray_x[0], st.ray_x[1], 1e-12);
  }
  {
    // min −x0 s.t. x0 + x1 = 1, 0 ≤ x0 ≤ 0.5, 0 ≤ x1 ≤ 10, from the basis
    // {x1}: x0 reaches 0.5 before x1 reaches 0.
    const std::vector<int64_t> ptr{0, 1, 2};
    const std::vector<int32_t> sub{0, 0};
    const std::vector<double> val{1.0, 1.0}, c{-1.0, 0.0}, b{1.0};
    const std::vector<double> bl{0.0, 0.0}, bu{0.5, 10.0};
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta(st.nt, SIM_LL);
    sta[1] = SIM_BS;
    for (int32_t j = lp.n; j < st.nt; ++j) sta[j] = SIM_EQ;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    ASSERT_EQ(st.head[0], 1);
    EXPECT_EQ(st.primal(), SIMLOOP_OPTIMAL);
    EXPECT_EQ(st.head[0], 1);
    EXPECT_EQ(st.colsta[0], SIM_UL);
    EXPECT_NEAR(st.x[0], 0.5, 1e-12);
    EXPECT_NEAR(st.x[1], 0.5, 1e-12);
    EXPECT_EQ(st.iter_primal, 1);
  }
}

// The weights guard writes the entries' reference weights back by column
// (through the list when one is given), also when an exception passes, and
// a primal loop leaves its weights in the state.
TEST(PsimStoreWeightsGuard, WeightsBackByColumn)
{
  std::vector<psim_pricentry> entries(3);
  entries[0].weight = 2.0;
  entries[1].weight = 3.0;
  entries[2].weight = 5.0;
  std::vector<double> colw;
  try {
    const psim_store_weights_guard guard(entries, nullptr, colw, 3);
    throw std::runtime_error("factor failure");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(colw, (std::vector<double>{2.0, 3.0, 5.0}));
  const std::vector<int32_t> list{3, 0, 1};
  {
    const psim_store_weights_guard guard(entries, list.data(), colw, 4);
  }
  EXPECT_EQ(colw, (std::vector<double>{3.0, 5.0, 5.0, 2.0}));
  {
    psim_store_weights_guard guard(entries, nullptr, colw, 4);
    entries[0].weight = 7.0;
    guard.armed = false;
  }
  EXPECT_EQ(colw[0], 3.0);

  TestEnv env = make_test_env();
  // min −x0 − x1 s.t. x0 + 2 x1 ≤ 4 (row logical), 0 ≤ x ≤ 3.
  const std::vector<int64_t> ptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1.0, 2.0}, c{-1.0, -1.0}, b{4.0};
  const std::vector<double> bl{0.0, 0.0}, bu{3.0, 3.0};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  st.crash_basis();
  st.refactor();
  EXPECT_EQ(st.primal(), SIMLOOP_OPTIMAL);
  ASSERT_EQ(static_cast<int32_t>(st.colweights.size()), st.nt);
  for (double w : st.colweights) EXPECT_GE(w, 1.0);
}

}  // namespace

namespace {

// Tightening the factor's pivoting: options 3 and 6 grow by 3.4 up to 1,
// the values before the first tightening are kept (later tightenings keep
// them), none is possible once option 3 is 1, and the restore puts the
// kept values back once.
TEST(PsimTightenLu, GrowsToOneAndRestoresOnce)
{
  TestEnv env = make_test_env();
  simfactor<R64> fac;
  fac.create(env.get(), 3);
  const double o3 = lux_getdparam(fac.lu, 3), o6 = lux_getdparam(fac.lu, 6);
  ASSERT_LT(o3, 1.0);
  double s3 = 0.0, s6 = 0.0;
  double want3 = o3, want6 = o6;
  int32_t rounds = 0;
  while (psim_tighten_lu(fac, s3, s6)) {
    want3 = std::min(1.0, 3.4 * want3);
    want6 = std::min(1.0, 3.4 * want6);
    EXPECT_DOUBLE_EQ(lux_getdparam(fac.lu, 3), want3);
    EXPECT_DOUBLE_EQ(lux_getdparam(fac.lu, 6), want6);
    EXPECT_EQ(s3, o3);
    EXPECT_EQ(s6, o6);
    ASSERT_LT(++rounds, 50);
  }
  EXPECT_EQ(lux_getdparam(fac.lu, 3), 1.0);
  // 0.01 · 3.4⁴ > 1: four tightenings reach the strict threshold.
  if (o3 == 0.01) EXPECT_EQ(rounds, 4);
  psim_restore_lu(fac, s3, s6);
  EXPECT_EQ(lux_getdparam(fac.lu, 3), o3);
  EXPECT_EQ(lux_getdparam(fac.lu, 6), o6);
  EXPECT_EQ(s3, 0.0);
  EXPECT_EQ(s6, 0.0);
  // Nothing saved: the options stay as they are.
  lux_putdparam(fac.lu, 3, 0.5);
  psim_restore_lu(fac, s3, s6);
  EXPECT_EQ(lux_getdparam(fac.lu, 3), 0.5);
}

// A primal run books its degenerate iterations into the information
// record (added to what is there, never more than its iterations) with the
// check of its optimum, and leaves the factor's pivot options as it found
// them; without a record the run is the same.
TEST(PsimPrimal, BooksDegenerateIterations)
{
  TestEnv env = make_test_env();
  // min −2 x0 − x1 s.t. x0 − x1 + x2 = 0, x0 + x1 + x3 = 2, 0 ≤ x ≤ 10:
  // the start basis {x2, x3} has x2 = 0, and x0 (the better candidate)
  // entering is blocked by x2 at once (a degenerate step). Optimum
  // x0 = x1 = 1.
  lopro lp;
  ASSERT_TRUE(build_two_rows(lp, std::vector<double>(4, 10.0)));
  simtask_settings set;
  int64_t iters[2] = {0, 0};
  for (const bool book : {true, false}) {
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta(st.nt, SIM_EQ);
    sta[0] = sta[1] = SIM_LL;
    sta[2] = sta[3] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    const double o3 = lux_getdparam(st.fac.lu, 3), o6 = lux_getdparam(st.fac.lu, 6);
    simtask_info info{};
    info.linf[SIM_LINF_ITER_PRIMAL_DEGEN] = 7;
    info.linf[SIM_LINF_NUM_PROGRESS_STALL] = 3;
    ASSERT_EQ(psim_primal(st, book ? &info : nullptr), SIMLOOP_OPTIMAL);
    iters[book] = st.iter_primal;
    EXPECT_NEAR(st.x[0], 1.0, 1e-9);
    EXPECT_NEAR(st.x[1], 1.0, 1e-9);
    EXPECT_NEAR(st.x[0] - st.x[1] + st.x[2], 0.0, 1e-12);
    EXPECT_NEAR(st.x[0] + st.x[1] + st.x[3], 2.0, 1e-12);
    const int64_t degen = info.linf[SIM_LINF_ITER_PRIMAL_DEGEN] - 7;
    if (book) {
      EXPECT_GE(degen, 1);
      EXPECT_LE(degen, st.iter_primal);
      EXPECT_EQ(info.linf[SIM_LINF_NUM_PROGRESS_STALL], 3);
      // The optimum held on its check; nothing was lost or set aside.
      EXPECT_EQ(info.iinf[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE2], 1);
      EXPECT_EQ(info.iinf[SIM_IINF_REFINEATTEMPT_FEAS_DUALVAR], 1);
      EXPECT_EQ(info.iinf[SIM_IINF_REFINEATTEMPT_INFEAS_PRIMALVAR_PHASE2], 0);
      EXPECT_EQ(info.linf[SIM_LINF_NUM_FATAL_FEASIBILITY_LOSS], 0);
      EXPECT_EQ(info.linf[SIM_LINF_NUM_FATAL_GRADIENT_STALL], 0);
      EXPECT_EQ(info.linf[SIM_LINF_NUM_SINGULAR_BASES], 0);
    } else {
      EXPECT_EQ(degen, 0);
    }
    EXPECT_EQ(lux_getdparam(st.fac.lu, 3), o3);
    EXPECT_EQ(lux_getdparam(st.fac.lu, 6), o6);
  }
  EXPECT_EQ(iters[0], iters[1]);
}

}  // namespace

namespace {

// The Harris tolerance's raise: a table of the running figures it reads
// (iterations since the last change, step average against its mark, ties
// and their share, degenerate against non-degenerate steps) and whether
// it doubles, up to the cap of the phase.
TEST(PsimHarris, RaiseRule)
{
  TestEnv env = make_test_env();
  const std::vector<int64_t> ptr{0, 1};
  const std::vector<int32_t> sub{0};
  const std::vector<double> val{1.0}, c{1.0}, b{1.0}, bl{0.0}, bu{2.0};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  const double tp = st.tp;
  struct Case {
    const char *what;
    int32_t iters, raises;
    double step, mark, ties, tiefrac, degen, harris;
    bool phase1, raised;
    double after;  // the new tolerance as a share of tp
  };
  const Case cases[] = {
      {"long calm stretch", 1001, 0, 0.0, 0.0, 1.0, 0.001, 0.1, 0.25, false, true, 0.5},
      {"not long enough", 1000, 0, 0.0, 0.0, 1.0, 0.001, 0.1, 0.25, false, false, 0.25},
      {"steps grew by 80%", 251, 0, 1.9, 1.0, 1.0, 0.001, 0.1, 0.25, false, true, 0.5},
      {"steps grew less", 251, 0, 1.7, 1.0, 1.0, 0.001, 0.1, 0.25, false, false, 0.25},
      {"growth too early", 250, 0, 1.9, 1.0, 1.0, 0.001, 0.1, 0.25, false, false, 0.25},
      {"many ties", 1001, 0, 0.0, 0.0, 100.0, 0.002, 0.1, 0.25, false, false, 0.25},
      {"degenerate steps", 1001, 0, 0.0, 0.0, 1.0, 0.001, 2.0, 0.25, false, false, 0.25},
      {"raises tell", 1001, 20, 0.0, 0.0, 1.0, 0.001, 0.1, 0.25, false, false, 0.25},
      {"capped at tolx", 1001, 0, 0.0, 0.0, 1.0, 0.001, 0.1, 0.75, false, true, 1.0},
      {"at the cap", 1001, 0, 0.0, 0.0, 1.0, 0.001, 0.1, 1.0, false, false, 1.0},
      {"phase 1 cap", 1001, 0, 0.0, 0.0, 1.0, 0.001, 0.1, 0.75, true, true, 0.99},
  };
  for (const Case &k : cases) {
    psim_stepargs<R64> a(st);
    a.tol_iters = k.iters;
    a.tol_raises = k.raises;
    a.step_avg = k.step;
    a.step_avg_mark = k.mark;
    a.ties_avg = k.ties;
    a.tiefrac_avg = k.tiefrac;
    a.degen_sum = k.degen;
    a.nondegen_sum = 10.0;
    a.harris = k.harris * tp;
    a.harris_max = a.harris;
    EXPECT_EQ(psim_adapt_harris(a, k.phase1), k.raised) << k.what;
    EXPECT_DOUBLE_EQ(a.harris, k.after * tp) << k.what;
    EXPECT_DOUBLE_EQ(a.harris_max, k.after * tp) << k.what;
    EXPECT_EQ(a.tol_iters, k.raised ? 0 : k.iters + 1) << k.what;
    EXPECT_EQ(a.tol_raises, k.raises + (k.raised ? 1 : 0)) << k.what;
    // Phase 2 marks the step average of the raise.
    EXPECT_EQ(a.step_avg_mark, k.raised && !k.phase1 ? k.step : k.mark) << k.what;
  }
}

// Lowering the Harris tolerance at a stall: halved down to 0.005·tolx;
// basic columns beyond a bound by more than the new relaxation but within
// the old one get that bound moved to their value plus the new relaxation,
// the others (and the skipped position) keep theirs.
TEST(PsimHarris, LowerMovesBoundsOfColumnsOutsideTheNewRelaxation)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  // Four singleton columns, one per row (the crash basis takes them).
  const std::vector<int64_t> ptr{0, 1, 2, 3, 4};
  const std::vector<int32_t> sub{0, 1, 2, 3};
  const std::vector<double> val(4, 1.0), c(4, 0.0), b(4, 1.0);
  const std::vector<double> bl{0.0, 0.0, 0.0, -INF}, bu{1.0, 1.0, 1.0, 1.0};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(4, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  st.crash_basis();
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(st.head[i], i);
  const double t = st.tpc[0];
  ASSERT_EQ(st.tpc[3], t);
  psim_stepargs<R64> a(st);
  a.harris = st.tp;  // relaxation t, halved to t/2
  // x0 0.8t below its lower bound (moved), x1 0.3t below (within t/2,
  // kept), x2 1.5t above its upper bound (beyond the old relaxation,
  // kept), x3 0.8t above (moved), all but position 1 considered.
  st.x[0] = -0.8 * t;
  st.x[1] = -0.3 * t;
  st.x[2] = 1.0 + 1.5 * t;
  st.x[3] = 1.0 + 0.8 * t;
  EXPECT_TRUE(psim_lower_harris(a, 1));
  EXPECT_DOUBLE_EQ(a.harris, 0.5 * st.tp);
  EXPECT_EQ(a.tol_raises, -1);
  EXPECT_DOUBLE_EQ(st.lo[0], -0.8 * t + 0.5 * t);
  EXPECT_EQ(st.lo[1], 0.0);
  EXPECT_EQ(st.up[2], 1.0);
  EXPECT_DOUBLE_EQ(st.up[3], 1.0 + 0.8 * t - 0.5 * t);
  EXPECT_EQ(st.lo[3], -INF);
  // Skipped, x1 keeps its bound even beyond the new relaxation.
  st.x[1] = -0.4 * t;
  a.harris = 0.5 * st.tp;  // → t/4
  psim_lower_harris(a, 1);
  EXPECT_EQ(st.lo[1], 0.0);
  // The floor: 0.005·tolx is not lowered further.
  a.harris = 0.006 * st.tp;
  psim_lower_harris(a, -1);
  EXPECT_DOUBLE_EQ(a.harris, 0.005 * st.tp);
}

}  // namespace

namespace {

// An unbounded direction proves unboundedness only from a primal feasible
// point. Each case: min −x0 over x0 − x1 = 0 (x0, x1 ≥ 0, unbounded along
// x0 = x1) and a second row on x2 ≥ 0 (with x3 ∈ [0, 1] when given) whose
// basic solution puts x2 at −viol; the loop's x may be made to show x2 = 0
// (updated values the factor does not back), a ray check may already have
// been made in the run, and TOL_X_RAY may lie below the loop's own
// tolerance (1e-9).
TEST(PsimRay, StartPointMustBeFeasible)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  struct Case {
    const char *name;
    double viol, tol_x_ray;
    bool with_x3, hide, checked_before;
    simloop out;
    double x2_min;  // least x2 of the fresh point at the end
    int64_t losses;
    int32_t tight_after;  // ATTEMPT_TOL_X_RAY at the end
  };
  const Case cases[] = {
      // The fresh point is infeasible: phase 1 moves x3 up until x2 = 0,
      // then the ray holds.
      {"drift", 5e-3, 1e-9, true, true, false, SIMLOOP_UNBOUNDED, -1e-9, 0, 0},
      // Nothing can move x2: the problem is infeasible, not unbounded (the
      // tight tolerances stay asked for, phase 1 ended on them).
      {"infeasible", 5e-3, 1e-9, false, true, false, SIMLOOP_INFEASIBLE, -INF, 0, 1},
      // The same on a run's second check: the phase ends in trouble.
      {"second", 5e-3, 1e-9, false, true, true, SIMLOOP_TROUBLE, -INF, 1, 0},
      // Within the loop's tolerance but not TOL_X_RAY: phase 1 on the
      // tightened tolerances moves x3 until x2 = 0.
      {"tightened", 5e-10, 1e-12, true, false, false, SIMLOOP_UNBOUNDED, -1e-12, 0, 0},
      // Nothing can move x2: the loop's own tolerances come back and the
      // ray holds against TOL_X.
      {"plain", 5e-10, 1e-12, false, false, false, SIMLOOP_UNBOUNDED, -6e-10, 0, 0},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    std::vector<int64_t> ptr{0, 1, 2, 3};
    std::vector<int32_t> sub{0, 0, 1};
    std::vector<double> val{1.0, -1.0, 1.0}, c{-1.0, 0.0, 0.0}, b{0.0, -t.viol};
    std::vector<double> bl{0.0, 0.0, 0.0}, bu{INF, INF, 10.0};
    if (t.with_x3) {
      ptr.push_back(4);
      sub.push_back(1);
      val.push_back(-1.0);
      c.push_back(0.0);
      bl.push_back(0.0);
      bu.push_back(1.0);
    }
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
    simtask_settings set;
    set.dpar[SIM_DPAR_TOL_X_RAY] = t.tol_x_ray;
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta(st.nt, SIM_EQ);
    sta[0] = SIM_LL;
    sta[1] = sta[2] = SIM_BS;
    if (t.with_x3) sta[3] = SIM_LL;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    ASSERT_NEAR(tov(st.x[2]), -t.viol, 1e-15);
    if (t.hide) st.x[2] = 0.0;
    simtask_info info{};
    info.iinf[SIM_IINF_ATTEMPT_NUM_TOL_X_RAY] = t.checked_before ? 1 : 0;
    EXPECT_EQ(psim_primal(st, &info), t.out);
    EXPECT_EQ(info.iinf[SIM_IINF_ATTEMPT_NUM_TOL_X_RAY], 1);
    EXPECT_EQ(info.iinf[SIM_IINF_ATTEMPT_TOL_X_RAY], t.tight_after);
    EXPECT_EQ(info.linf[SIM_LINF_NUM_FATAL_FEASIBILITY_LOSS], t.losses);
    EXPECT_GE(st.setbacks, 1);
    if (t.out == SIMLOOP_UNBOUNDED) {
      ASSERT_EQ(static_cast<int32_t>(st.ray_x.size()), st.nt);
      EXPECT_GT(st.ray_x[0], 0.0);
      EXPECT_NEAR(st.ray_x[0], st.ray_x[1], 1e-12);
      st.recompute_primal();
      EXPECT_GE(tov(st.x[2]), t.x2_min);
    }
    if (t.out == SIMLOOP_INFEASIBLE) {
      ASSERT_EQ(static_cast<int32_t>(st.ray_y.size()), st.m);
      EXPECT_GT(std::fabs(tov(st.ray_y[1])), 0.0);
    }
  }
}

// An unbounded direction is a ray only when its slope clears the rounding
// of the costs along it: min c0·x0 + c1·x1 + 1e4·x2 over x0 − x1 = 0
// (x0, x1 ≥ 0, x2 ∈ [0, 1]) descends along x0 = x1 at the rate −(c0 + c1).
// The costly x2 stays at 0 along the ray and has no say: a slope of −1e-8
// beside it is a ray (the largest cost over all columns once refused it).
// A slope of −1e-13 over costs of 1 is rounding of those costs: the loop
// ends at x0 = 0 instead of claiming unboundedness. The check of a ray on
// the caller's data agrees on the direction (1, 1, 0).
TEST(PsimRay, SlopeMustClearTheRoundingOfItsOwnTerms)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  struct Case {
    const char *name;
    double c0, c1;
    simloop out;
  };
  const Case cases[] = {
      {"clear", -1e-3, 0.0, SIMLOOP_UNBOUNDED},
      {"small beside a costly column elsewhere", -1e-8, 0.0, SIMLOOP_UNBOUNDED},
      {"rounding of its own costs", 1.0, -(1.0 + 1e-13), SIMLOOP_OPTIMAL},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    const std::vector<int64_t> ptr{0, 1, 2, 2};
    const std::vector<int32_t> sub{0, 0};
    const std::vector<double> val{1.0, -1.0}, c{t.c0, t.c1, 1e4}, b{0.0};
    const std::vector<double> bl{0.0, 0.0, 0.0}, bu{INF, INF, 1.0};
    const simlp_input in = zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu);
    simtask_result ray;
    ray.x = {1.0, 1.0, 0.0};
    EXPECT_EQ(simtask_check_ray(in, ray), t.out == SIMLOOP_UNBOUNDED);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, in, false));
    simtask_settings set;
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta(st.nt, SIM_EQ);
    sta[0] = sta[2] = SIM_LL;
    sta[1] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    simtask_info info{};
    ASSERT_EQ(psim_primal(st, &info), t.out);
    if (t.out == SIMLOOP_UNBOUNDED) {
      EXPECT_GT(st.ray_x[0], 0.0);
      EXPECT_NEAR(st.ray_x[0], st.ray_x[1], 1e-12);
      EXPECT_EQ(st.ray_x[2], 0.0);
    } else {
      EXPECT_EQ(tov(st.x[0]), 0.0);
      EXPECT_EQ(tov(st.x[2]), 0.0);
    }
  }
}

// The check of a ray on the caller's data holds each row's residual
// against that row's own terms and drops the moves towards finite bounds.
// Over min c·x (columns ≥ 0, bounded above where a case says, rows = 0),
// the largest row residual beside the slope once decided either way: a
// row of 1e-9 that the ray breaks outright passed, a row of 1e8 left with
// rounding (3.5e-15 of its terms) failed.
TEST(SimtaskCheckRay, RowsAreJudgedOnTheirOwnScale)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  struct Case {
    const char *name;
    int32_t m;
    std::vector<int64_t> ptr;
    std::vector<int32_t> sub;
    std::vector<double> val, c, bu, ray;
    bool holds;
    std::vector<double> handed;  // the ray handed out when it holds
  };
  const double just_below_1 = 1.0 - std::ldexp(1.0, -47);
  const Case cases[] = {
      // 1e-9·x0 + x2 = 0 with x2 fixed at 0 allows no ray along x0 = x1.
      {"tiny row broken",
       2,
       {0, 2, 3, 4},
       {0, 1, 0, 1},
       {1.0, 1e-9, -1.0, 1.0},
       {-1.0, 0.0, 0.0},
       {INF, INF, 0.0},
       {1.0, 1.0, 0.0},
       false,
       {}},
      {"large row with rounding",
       1,
       {0, 1, 2},
       {0, 0},
       {1e8, -1e8},
       {-1e-3, 0.0},
       {INF, INF},
       {1.0, just_below_1},
       true,
       {1.0, just_below_1}},
      // x2 ≤ 1 moves on no row: its move goes and the rest is the ray.
      {"bounded column off the rows",
       1,
       {0, 1, 2, 2},
       {0, 0},
       {1.0, -1.0},
       {-1.0, 0.0, 0.0},
       {INF, INF, 1.0},
       {1.0, 1.0, 1e-3},
       true,
       {1.0, 1.0, 0.0}},
      // x0 − x1 = 0 rests on x1 ≤ 1 moving: without it the row fails.
      {"bounded column holding a row",
       1,
       {0, 1, 2},
       {0, 0},
       {1.0, -1.0},
       {-1.0, 0.0},
       {INF, 1.0},
       {1.0, 1.0},
       false,
       {}},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    const int32_t n = static_cast<int32_t>(t.c.size());
    const std::vector<double> b(t.m, 0.0), bl(n, 0.0);
    const simlp_input in = zolmatest::simlpinput(t.m, t.ptr, t.sub, t.val, t.c, b, bl, t.bu);
    simtask_result ray;
    ray.x = t.ray;
    ASSERT_EQ(simtask_check_ray(in, ray), t.holds);
    if (t.holds) {
      EXPECT_LT(ray.pobj, 0.0);
      for (int32_t j = 0; j < n; ++j) EXPECT_EQ(ray.x[j], t.handed[j]) << j;
    }
  }
}

}  // namespace

namespace {

// The progress event: which calls reach the callback (code, with or
// without a copy of the record), the stamps they leave and the stop an
// answer asks for. The record holds ITER 25, 150 OPTIMIZER ticks and the
// stamps below; the step stack's stamp is 9.
TEST(SimstateProgressEvent, CallsStampsAndStops)
{
  struct Calls {
    std::vector<std::pair<int32_t, bool>> seen;  // code, copy given
    int32_t answer = 0;
  };
  const simstate_progress_func record = [](void *h, int32_t code, int64_t,
                                           const simtask_infoout *copy) {
    auto *c = static_cast<Calls *>(h);
    c->seen.emplace_back(code, copy != nullptr);
    return c->answer;
  };
  struct Case {
    const char *name;
    int32_t code;
    bool with_func;
    int64_t callstamp, freq_iter, iterstamp, freq_alive;
    int32_t answer;
    std::vector<std::pair<int32_t, bool>> seen;
    bool row;  // the row stamps follow
  };
  const Case cases[] = {
      {"no function", SIM_CB_PROGRESS, false, 8, 0, 0, 0, 0, {}, false},
      {"unknown code", 5, true, 8, 0, 0, 0, 0, {}, false},
      {"nothing due", SIM_CB_PROGRESS, true, 9, 0, 0, 0, 0, {}, false},
      {"stack changed", SIM_CB_PROGRESS, true, 8, 0, 0, 0, 0, {{3, true}}, true},
      {"iterations due", SIM_CB_PROGRESS, true, 9, 10, 15, 0, 0, {{3, true}}, true},
      {"alive instead", SIM_CB_PROGRESS, true, 9, 10, 16, 100, 0, {{2, false}}, false},
      {"alive not due", SIM_CB_POLL, true, 9, 0, 0, 120, 0, {}, false},
      {"poll due", SIM_CB_POLL, true, 9, 0, 0, 100, 0, {{2, false}}, false},
      {"begin at once", SIM_CB_BEGIN, true, 9, 0, 0, 0, 7, {{0, false}}, false},
      {"row stops", SIM_CB_PROGRESS, true, 8, 0, 0, 0, 3, {{3, true}}, true},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    simtask_info info{};
    info.linf[SIM_LINF_ITER] = 25;
    info.tickstot[SIM_TIMING_OPTIMIZER] = 150;
    info.linf[SIM_LINF_PROGRESSLOG_CALLSTACKSTAMP] = t.callstamp;
    info.linf[SIM_LINF_PROGRESSLOG_ITERSTAMP] = t.iterstamp;
    info.linf[SIM_LINF_PROGRESSLOG_TICKSTAMP] = 0;
    info.linf[SIM_LINF_PROGRESSALIVE_TICKSTAMP] = 40;
    info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP] = 4;
    simtask_settings set;
    set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_ITER] = t.freq_iter;
    set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_TICKS] = 0;
    set.lpar[SIM_LPAR_PROGRESSALIVE_FREQ_TICKS] = t.freq_alive;
    Calls calls;
    calls.answer = t.answer;
    int32_t stop = SIM_TRME_OK;
    // The refresh moves the source stamp: the row keeps the one before.
    const bool asked =
        simstate_progress_event(info, set, t.with_func ? record : nullptr, &calls, 9, t.code, stop,
                                [](simtask_info &i) { i.iinf[SIM_IINF_TASKINFOSOURCE_STAMP] = 5; });
    EXPECT_EQ(calls.seen, t.seen);
    EXPECT_EQ(asked, t.answer != 0);
    EXPECT_EQ(stop, t.answer != 0 ? SIM_TRME_USERCALLBACK : SIM_TRME_OK);
    if (t.answer != 0) EXPECT_EQ(info.iinf[SIM_IINF_TRM_USERCALLBACK_EXITCODE], t.answer);
    const int64_t *li = info.linf;
    EXPECT_EQ(li[SIM_LINF_PROGRESSLOG_CALLSTACKSTAMP], t.row ? 9 : t.callstamp);
    EXPECT_EQ(li[SIM_LINF_PROGRESSLOG_ITERSTAMP], t.row ? 25 : t.iterstamp);
    EXPECT_EQ(li[SIM_LINF_PROGRESSLOG_TICKSTAMP], t.row ? 150 : 0);
    EXPECT_EQ(li[SIM_LINF_PROGRESSLOG_TASKINFOSOURCESTAMP], t.row ? 4 : 0);
    EXPECT_EQ(li[SIM_LINF_PROGRESSALIVE_TICKSTAMP], t.seen.empty() ? 40 : 150);
  }
}

}  // namespace

namespace {

// min −x0 over x0 − x2 = 0 (x2 free) and e·x0 + x1 = 1 (0 ≤ x1 ≤ 10)
// from the basis {x2, x1}: x0 grows until x1 reaches 0 at 1/e, however
// small the entry e against the column's largest (1). An entry below the
// pivot tolerance still blocks; only one below the floor of the ratio
// test (1e-11) is taken for a zero.
TEST(PsimRay, SmallEntryStillBlocks)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  for (const double e : {5e-8, 5e-9, 1e-10}) {
    SCOPED_TRACE(e);
    const std::vector<int64_t> ptr{0, 2, 3, 4};
    const std::vector<int32_t> sub{0, 1, 1, 0};
    const std::vector<double> val{1.0, e, 1.0, -1.0}, c{-1.0, 0.0, 0.0}, b{0.0, 1.0};
    const std::vector<double> bl{0.0, 0.0, -INF}, bu{INF, 10.0, INF};
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
    simtask_settings set;
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta(st.nt, SIM_EQ);
    sta[0] = SIM_LL;
    sta[1] = sta[2] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    ASSERT_EQ(st.primal(), SIMLOOP_OPTIMAL);
    EXPECT_NEAR(tov(st.x[0]) * e, 1.0, 1e-9);
    EXPECT_NEAR(tov(st.x[1]), 0.0, 1e-9);
    EXPECT_NEAR(tov(st.x[2]), tov(st.x[0]), 1e-9 * tov(st.x[0]));
  }
}

}  // namespace

namespace {

// A wide transport problem through the public interface: ns supplies of
// `supply` each (rows ≤), nd demands of 1 each (rows ≥), costs from a
// fixed pattern; total supply below total demand makes it infeasible.
ZLMtask_t transport_task(ZLMenv_t env, int32_t ns, int32_t nd, double supply, int32_t selection)
{
  ZLMtask_t task = nullptr;
  if (ZLM_maketask(env, 0, 0, &task) != 0) return nullptr;
  ZLM_appendcons(task, ns + nd);
  ZLM_appendvars(task, ns * nd);
  for (int32_t i = 0; i < ns; ++i) ZLM_putconbound(task, i, ZLM_BK_UP, 0.0, supply);
  for (int32_t k = 0; k < nd; ++k) ZLM_putconbound(task, ns + k, ZLM_BK_LO, 1.0, 0.0);
  for (int32_t i = 0; i < ns; ++i)
    for (int32_t k = 0; k < nd; ++k) {
      const int32_t j = i * nd + k;
      const int32_t sub[2] = {i, ns + k};
      const double val[2] = {1.0, 1.0};
      ZLM_putacol(task, j, 2, sub, val);
      ZLM_putvarbound(task, j, ZLM_BK_LO, 0.0, 0.0);
      ZLM_putcj(task, j, 1.0 + static_cast<double>((7 * i + 13 * k + i * k) % 29));
    }
  ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX);
  ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF);
  ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_PRIMAL);
  ZLM_putintparam(task, ZLM_IPAR_SIM_PRIMAL_SELECTION, selection);
  return task;
}

// Priced by sections (a wide problem: about five of them), the primal loop
// reaches the optimum of full pricing, judged by the checker, and proves
// infeasibility when supply falls short; both ends are decided over every
// column, not over the section last priced.
TEST(PsimPartial, SectionsReachTheEndsOfFullPricing)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  double obj[2] = {0.0, 0.0};
  for (const int32_t sel : {ZLM_SIM_SELECTION_PARTIAL, ZLM_SIM_SELECTION_FULL}) {
    SCOPED_TRACE(sel);
    ZLMtask_t task = transport_task(env, 6, 400, 80.0, sel);
    ASSERT_NE(task, nullptr);
    const zolmatest::Problem p = zolmatest::gather(task);
    int32_t trm = -1, solsta = -1;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check r =
        zolmatest::check(p, zolmatest::fetch(task, p, ZLM_SOL_BAS), 1.0, 1e-6);
    EXPECT_LE(r.pviol, 1e-6);
    EXPECT_LE(r.dviol, 1e-6);
    EXPECT_NEAR(r.pobj, r.dobj, 1e-7 * std::fabs(r.pobj));
    obj[sel == ZLM_SIM_SELECTION_FULL] = r.pobj;
    ZLM_deletetask(&task);

    // 6·60 < 400: no flow meets the demands.
    task = transport_task(env, 6, 400, 60.0, sel);
    ASSERT_NE(task, nullptr);
    const zolmatest::Problem q = zolmatest::gather(task);
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const zolmatest::Check c =
        zolmatest::check(q, zolmatest::fetch(task, q, ZLM_SOL_BAS), 0.0, 1e-6);
    EXPECT_LE(c.dviol, 1e-6);
    EXPECT_GT(c.dobj, 0.0);
    ZLM_deletetask(&task);
  }
  EXPECT_NEAR(obj[0], obj[1], 1e-7 * std::fabs(obj[1]));
  ZLM_deleteenv(&env);
}

}  // namespace

namespace {

// A wide transport through the primal loop from a basis of the supply
// slacks and the demand rows' logicals: 20 supplies (rows with a slack
// column) and 300 demands of 1 (19 columns per row). Phase 1 weighs in
// the costs, so that it ends in a cheap point and phase 2 has little left
// to do, with full pricing and by sections alike. Both reach
// the same optimum within the bounds in far fewer iterations than with a
// phase 1 on the infeasibilities alone (supply 20: 800 with full pricing
// and 870 with sections against 315 and 655 with the costs; supply 15:
// 761 and 1150 against 429 and 741). When supply falls short the
// weight of the costs goes, and the phase-1 duals prove infeasibility: no
// point of the box meets yᵀAx = yᵀb.
TEST(PsimPhase1, CostsSteerTheFeasibleEndOfAWideProblem)
{
  TestEnv env = make_test_env();
  const int32_t ns = 20, nd = 300, m = ns + nd, n = ns * nd + ns;
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c;
  for (int32_t i = 0; i < ns; ++i)
    for (int32_t k = 0; k < nd; ++k) {
      sub.insert(sub.end(), {i, ns + k});
      val.insert(val.end(), {1.0, 1.0});
      ptr.push_back(static_cast<int64_t>(sub.size()));
      c.push_back(1.0 + static_cast<double>((7 * i + 13 * k + i * k) % 29));
    }
  for (int32_t i = 0; i < ns; ++i) {
    sub.push_back(i);
    val.push_back(1.0);
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(0.0);
  }
  const std::vector<double> bl(n, 0.0), bu(n, INFINITY);
  const struct {
    double supply;
    simloop out;
    int64_t max_iter[2];  // full pricing, sections
  } cases[] = {
      {20.0, SIMLOOP_OPTIMAL, {450, 800}},
      {15.0, SIMLOOP_OPTIMAL, {550, 950}},  // total supply equals the demand
      {14.0, SIMLOOP_INFEASIBLE, {-1, -1}},
  };
  for (const auto &t : cases) {
    std::vector<double> b(m, 1.0);
    for (int32_t i = 0; i < ns; ++i) b[i] = t.supply;
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu), false));
    double objective[2] = {0.0, 0.0};
    for (const int32_t partial : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "supply " << t.supply << " partial " << partial);
      simtask_settings set;
      set.primal_partial = partial;
      simstate<R64> st(lp, set, env.get());
      std::vector<uint8_t> sta(st.nt, SIM_LL);
      for (int32_t i = 0; i < m; ++i) sta[n + i] = i < ns ? SIM_EQ : SIM_BS;
      for (int32_t i = 0; i < ns; ++i) sta[ns * nd + i] = SIM_BS;
      ASSERT_TRUE(st.load_basis(sta.data()));
      st.refactor();
      simtask_info info{};
      ASSERT_EQ(psim_primal(st, &info), t.out);
      if (t.out == SIMLOOP_INFEASIBLE) {
        ASSERT_EQ(static_cast<int32_t>(st.ray_y.size()), m);
        double yb = 0.0, lo = 0.0, hi = 0.0;
        for (int32_t i = 0; i < m; ++i) yb += tov(st.ray_y[i]) * b[i];
        for (int32_t j = 0; j < n; ++j) {
          double z = 0.0;
          for (int64_t k = ptr[j]; k < ptr[j + 1]; ++k) z += tov(st.ray_y[sub[k]]) * val[k];
          lo += z < 0.0 ? z * bu[j] : 0.0;
          hi += z > 0.0 ? z * bu[j] : 0.0;
        }
        EXPECT_TRUE(lo > yb + 1e-9 || hi < yb - 1e-9);
        continue;
      }
      EXPECT_LE(st.iter_primal, t.max_iter[partial]);
      std::vector<double> r(b);
      for (int32_t j = 0; j < n; ++j) {
        const double x = tov(st.x[j]);
        EXPECT_GE(x, -1e-9);
        for (int64_t k = ptr[j]; k < ptr[j + 1]; ++k) r[sub[k]] -= val[k] * x;
        objective[partial] += c[j] * x;
      }
      for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(r[i], 0.0, 1e-9);
    }
    EXPECT_NEAR(objective[1], objective[0], 1e-9 * std::fabs(objective[0]));
  }
}

// A problem with at least 64 columns per row is priced by sections even
// when the settings leave the choice to the loop; its end must still be
// judged over every column. Four rows and 400 boxed columns (entries 1 in
// row j mod 4 and −w in the next row), costs of both signs, the right-hand
// side that of x = 1/2: the answer is checked on the problem's data, with
// the reduced costs c − Aᵀy of the returned duals against each column's
// status and the basis of m columns at their values.
TEST(PsimPhase2, VeryWideProblemReachesAnOptimalBasis)
{
  TestEnv env = make_test_env();
  const int32_t m = 4, n = 400;
  const double weights[] = {0.5, 1.0, 2.0};
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b(m, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t r0 = j % m, r1 = (j + 1) % m;
    const double w = weights[(j / m) % 3];
    sub.insert(sub.end(), {std::min(r0, r1), std::max(r0, r1)});
    val.insert(val.end(), r0 < r1 ? std::initializer_list<double>{1.0, -w}
                                  : std::initializer_list<double>{-w, 1.0});
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(static_cast<double>((37 * j) % 23) - 11.0);
    b[r0] += 0.5;
    b[r1] -= 0.5 * w;
  }
  const std::vector<double> bl(n, 0.0), bu(n, 1.0);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  ASSERT_EQ(set.primal_partial, 0);
  simstate<R64> st(lp, set, env.get());
  std::vector<uint8_t> sta(st.nt, SIM_LL);
  for (int32_t i = 0; i < m; ++i) sta[n + i] = SIM_BS;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  simtask_info info{};
  ASSERT_EQ(psim_primal(st, &info), SIMLOOP_OPTIMAL);
  int32_t nbasic = 0;
  std::vector<double> r(b);
  for (int32_t j = 0; j < n; ++j) {
    SCOPED_TRACE(testing::Message() << "column " << j);
    const double x = tov(st.x[j]);
    double d = c[j];
    for (int64_t k = ptr[j]; k < ptr[j + 1]; ++k) {
      r[sub[k]] -= val[k] * x;
      d -= tov(st.y[sub[k]]) * val[k];
    }
    switch (st.colsta[j]) {
    case SIM_LL:
      EXPECT_EQ(x, 0.0);
      EXPECT_GE(d, -1e-9);
      break;
    case SIM_UL:
      EXPECT_EQ(x, 1.0);
      EXPECT_LE(d, 1e-9);
      break;
    default:
      ASSERT_GE(st.colsta[j], SIM_BS);
      ++nbasic;
      EXPECT_GE(x, -1e-9);
      EXPECT_LE(x, 1.0 + 1e-9);
      EXPECT_NEAR(d, 0.0, 1e-9);
    }
  }
  // The logicals of the equality rows are fixed at 0; a basic one is
  // degenerate and leaves its row's dual at 0.
  for (int32_t i = 0; i < m; ++i) {
    EXPECT_NEAR(r[i], 0.0, 1e-9);
    EXPECT_NEAR(tov(st.x[n + i]), 0.0, 1e-9);
    if (st.colsta[n + i] >= SIM_BS) {
      ++nbasic;
      EXPECT_NEAR(tov(st.y[i]), 0.0, 1e-9);
    }
  }
  EXPECT_EQ(nbasic, m);
}

}  // namespace

namespace {

// Phase 1 looks again only at its infeasible basic columns while the step
// keeps the feasible ones feasible, but a column the ratio test passed
// over for its tiny entry may still leave its bounds on a long step. The
// case: x0 (basic, at its lower bound 1) has the entry 1e-10 in the
// column of x1, which must grow by 1e5 to make x2 feasible; x0 then lies
// 1e-5 below its bound and x3 (cost 1) must lift it. Phase 1 sees that at
// once, so no optimum is claimed on a point that leaves the bounds.
TEST(PsimPhase1, TinyEntryMovesFeasibleColumnOut)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  // x0 + 1e-10 x1 − x3 = 1, −x1 + x2 = −1e5.
  const std::vector<int64_t> ptr{0, 1, 3, 4, 5};
  const std::vector<int32_t> sub{0, 0, 1, 1, 0};
  const std::vector<double> val{1.0, 1e-10, -1.0, 1.0, -1.0}, c{0.0, 0.0, 0.0, 1.0};
  const std::vector<double> b{1.0, -1e5}, bl{1.0, 0.0, 0.0, 0.0}, bu{2.0, INF, INF, 1.0};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  for (const bool dd : {false, true}) {
    SCOPED_TRACE(dd ? "R128" : "R64");
    auto run = [&](auto &st) {
      std::vector<uint8_t> sta(st.nt, SIM_LL);
      sta[0] = sta[2] = SIM_BS;
      ASSERT_TRUE(st.load_basis(sta.data()));
      st.refactor();
      simtask_info info{};
      EXPECT_EQ(psim_primal(st, &info), SIMLOOP_OPTIMAL);
      EXPECT_EQ(info.linf[SIM_LINF_NUM_FATAL_FEASIBILITY_LOSS], 0);
      EXPECT_EQ(info.iinf[SIM_IINF_REFINEATTEMPT_INFEAS_PRIMALVAR_PHASE2], 0);
      st.recompute_primal();
      EXPECT_NEAR(tov(st.x[1]), 1e5, 1e-6);
      EXPECT_NEAR(tov(st.x[3]), 1e-5, 1e-9);
      EXPECT_GE(tov(st.x[0]), 1.0 - 1e-9);
      EXPECT_GE(tov(st.x[2]), -1e-9);
    };
    if (dd) {
      simstate<R128> st(lp, set, env.get());
      run(st);
    } else {
      simstate<R64> st(lp, set, env.get());
      run(st);
    }
  }
}

}  // namespace

namespace {

// Phase 1 lowers the infeasibility of x1 only through its entry e in the
// column of x0, far below the pivot tolerance beside the entry 1e4 of the
// free x2: 1e4·x0 − x2 = 0, e·x0 + x1 = 1, x0 ≥ 0, 0 ≤ x1 ≤ 0.5, min x0,
// from the basis {x2, x1}. The ratio test passes over e and finds no
// block, yet the sum of infeasibilities cannot fall for ever: the entry
// blocks after all, x0 grows to 0.5/e and the optimum follows. (Taking
// the direction for a doubtful one made the factor anew and set x0 aside
// again and again, with no other column to take its place.)
TEST(PsimPhase1, SmallEntryBoundsAnUnboundedLookingDirection)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  for (const double e : {1e-3, 1e-5}) {
    SCOPED_TRACE(e);
    const std::vector<int64_t> ptr{0, 2, 3, 4};
    const std::vector<int32_t> sub{0, 1, 1, 0};
    const std::vector<double> val{1e4, e, 1.0, -1.0}, c{1.0, 0.0, 0.0}, b{0.0, 1.0};
    const std::vector<double> bl{0.0, 0.0, -INF}, bu{INF, 0.5, INF};
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, ptr, sub, val, c, b, bl, bu), false));
    simtask_settings set;
    set.max_iter = 1000;
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta(st.nt, SIM_EQ);
    sta[0] = SIM_LL;
    sta[1] = sta[2] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    ASSERT_EQ(st.primal(), SIMLOOP_OPTIMAL);
    st.recompute_primal();
    EXPECT_NEAR(tov(st.x[0]) * e, 0.5, 1e-9);
    EXPECT_NEAR(tov(st.x[1]), 0.5, 1e-9);
    EXPECT_NEAR(tov(st.x[2]), 1e4 * tov(st.x[0]), 1e-9 * tov(st.x[2]));
  }
}

}  // namespace

namespace {

// A claim of infeasibility holds only when no phase-1 reduced cost passes
// TOL_S_RAY's share of the loop's dual tolerance (here 1e-6):
// 2e6·x2 + x0 − x1 = −10 with x ≥ 0 and x1 ≤ 1 has x2 below 0 whatever x0
// and x1, and x1's phase-1 reduced cost −5e-7 lies within 1e-6. With
// TOL_S_RAY = 1e-9 the first claim fails on it and x1 moves to its upper
// bound before the claim holds; with TOL_S_RAY = 1e-6 the first claim
// holds.
TEST(PsimPhase1, InfeasibilityClaimHeldToTolSRay)
{
  TestEnv env = make_test_env();
  const std::vector<int64_t> ptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1.0, -1.0, 2e6}, c{0.0, 0.0, 0.0}, b{-10.0};
  const std::vector<double> bl{0.0, 0.0, 0.0}, bu{1e30, 1.0, 1e30};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  struct Case {
    double tol_s_ray;
    uint8_t x1_status;
    double dual_viol;  // DUAL_COLSTAFEAS of the claim that held
  };
  for (const Case t : {Case{1e-9, SIM_UL, 0.0}, Case{1e-6, SIM_LL, 5e-7}}) {
    SCOPED_TRACE(t.tol_s_ray);
    simtask_settings set;
    set.tol_s = 1e-6;
    set.dpar[SIM_DPAR_TOL_S_RAY] = t.tol_s_ray;
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta(st.nt, SIM_EQ);
    sta[0] = sta[1] = SIM_LL;
    sta[2] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    simtask_info info{};
    info.linf[SIM_LINF_FRESHDUAL_ITERSTAMP] = -5;
    ASSERT_EQ(psim_primal(st, &info), SIMLOOP_INFEASIBLE);
    // The phase-1 duals are not stamped as the problem's.
    EXPECT_LT(info.linf[SIM_LINF_FRESHDUAL_ITERSTAMP], 0);
    EXPECT_EQ(st.colsta[1], t.x1_status);
    EXPECT_NEAR(info.dinf[SIM_DINF_DUAL_COLSTAFEAS], t.dual_viol, 1e-12);
    EXPECT_EQ(info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA], 0);
    // The certificate: yᵀA ≤ 0 on the columns at their lower bounds
    // (x0 and, when there, x1), yᵀA ≥ 0 on x1 at its upper bound and
    // yᵀb > max over the box of yᵀAx.
    ASSERT_EQ(static_cast<int32_t>(st.ray_y.size()), 1);
    const double y = st.ray_y[0];
    EXPECT_LT(y, 0.0);
    EXPECT_GE(-y * 1.0, 0.0);
    EXPECT_GT(y * -10.0 - (t.x1_status == SIM_UL ? -y : 0.0), 0.0);
  }
}

}  // namespace

namespace {

// The record's working tolerances start afresh only when the step stack's
// stamp moved since the last reset; the pivot and zero tolerances follow
// the number type.
TEST(PsimResetTolerances, OnlyWhenTheStackStampMoved)
{
  simtask_settings set;
  set.dpar[SIM_DPAR_TOL_PSYS] = 1e-9;
  set.dpar[SIM_DPAR_TOL_DSYS] = 2e-9;
  struct Case {
    bool dd;
    double pivot, zero;
  };
  for (const Case t : {Case{false, 1e-8, 1e-12}, Case{true, 1e-16, 1e-19}}) {
    SCOPED_TRACE(t.dd ? "R128" : "R64");
    auto reset = t.dd ? psim_reset_tolerances<R128> : psim_reset_tolerances<R64>;
    simtask_info info{};
    info.linf[SIM_LINF_PAR_RESET_CALLSTACKSTAMP] = 4;
    reset(info, set, 5);
    EXPECT_EQ(info.linf[SIM_LINF_PAR_RESET_CALLSTACKSTAMP], 5);
    EXPECT_EQ(info.dinf[SIM_DINF_TOL_PSYS], 1e-9);
    EXPECT_EQ(info.dinf[SIM_DINF_TOL_DSYS], 2e-9);
    EXPECT_EQ(info.dinf[SIM_DINF_TOL_PIVOT], t.pivot);
    EXPECT_DOUBLE_EQ(info.dinf[SIM_DINF_TOL_ZERO], t.zero);
    // A tolerance changed in the run stays while the stamp stands.
    info.dinf[SIM_DINF_TOL_PSYS] = 4e-9;
    reset(info, set, 5);
    EXPECT_EQ(info.dinf[SIM_DINF_TOL_PSYS], 4e-9);
    reset(info, set, 6);
    EXPECT_EQ(info.dinf[SIM_DINF_TOL_PSYS], 1e-9);
    EXPECT_EQ(info.linf[SIM_LINF_PAR_RESET_CALLSTACKSTAMP], 6);
  }
}

// What a primal run books at its start: the record's tolerances by the
// stack stamp, stale duals and the objective of the start point (x0 at
// its upper bound 10: −20), which an iteration limit of 0 leaves in
// place; a run stopped after one iteration books that iteration's work.
TEST(PsimPrimal, RecordItemsOfTheRun)
{
  TestEnv env = make_test_env();
  lopro lp;
  ASSERT_TRUE(build_two_rows(lp, {10.0, 10.0, 30.0, 30.0}));
  for (const int64_t limit : {int64_t{0}, int64_t{1}, int64_t{-1}}) {
    SCOPED_TRACE(limit);
    simtask_settings set;
    set.max_iter = limit;
    simstate<R64> st(lp, set, env.get());
    std::vector<uint8_t> sta(st.nt, SIM_EQ);
    sta[0] = SIM_UL;
    sta[1] = SIM_LL;
    sta[2] = sta[3] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    simtask_info info{};
    info.linf[SIM_LINF_PAR_RESET_CALLSTACKSTAMP] = -1;
    info.iinf[SIM_IINF_DUAL_OBJ_NA] = 0;
    const int64_t stamp = 3;
    const simloop out = psim_primal(st, &info, &stamp);
    EXPECT_EQ(info.linf[SIM_LINF_PAR_RESET_CALLSTACKSTAMP], 3);
    EXPECT_EQ(info.dinf[SIM_DINF_TOL_PIVOT], 1e-8);
    if (limit == 0) {
      EXPECT_EQ(out, SIMLOOP_LIMIT);
      EXPECT_EQ(st.iter, 0);
      EXPECT_EQ(info.dinf[SIM_DINF_PRIMAL_OBJ], -20.0);
      EXPECT_EQ(info.iinf[SIM_IINF_PRIMAL_OBJ_NA], 0);
      EXPECT_EQ(info.iinf[SIM_IINF_DUAL_OBJ_NA], 1);
      EXPECT_EQ(info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA], 1);
    } else if (limit == 1) {
      // The one iteration's solves and updates.
      EXPECT_EQ(out, SIMLOOP_LIMIT);
      EXPECT_EQ(st.iter, 1);
      EXPECT_GT(info.linf[SIM_LINF_LASTITER_TICKS], 0);
    } else {
      EXPECT_EQ(out, SIMLOOP_OPTIMAL);
      EXPECT_GT(st.iter, 0);
      EXPECT_LE(info.linf[SIM_LINF_FRESHPRIMAL_ITERSTAMP], st.iter);
      EXPECT_NEAR(tov(st.x[0]), 1.0, 1e-9);
      EXPECT_NEAR(tov(st.x[1]), 1.0, 1e-9);
      // The optimum held on a fresh point, whose figures the record keeps.
      EXPECT_EQ(info.linf[SIM_LINF_FRESHPRIMAL_ITERSTAMP], st.iter);
      EXPECT_EQ(info.linf[SIM_LINF_FRESHDUAL_ITERSTAMP], st.iter);
      EXPECT_NEAR(info.dinf[SIM_DINF_PRIMAL_OBJ], -3.0, 1e-12);
      EXPECT_EQ(info.iinf[SIM_IINF_PRIMAL_OBJ_NA], 0);
      EXPECT_LE(info.dinf[SIM_DINF_PRIMAL_COLSTAFEAS], 1e-12);
      EXPECT_EQ(info.iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA], 0);
      EXPECT_LE(info.dinf[SIM_DINF_DUAL_COLSTAFEAS], 1e-12);
    }
  }
}

}  // namespace

namespace {

// Phase 1's feasible end is checked on a fresh point before phase 2 takes
// it: each of a task's first two checks counts in
// REFINEATTEMPT_FEAS_PRIMALVAR_PHASE1, and after more than two the rays
// are no longer held to TOL_X_RAY (ATTEMPT_TOL_X_RAY goes to 0). The run
// leaves the true bounds (no perturbation booked) and, ending optimal on
// fresh duals of the problem's costs, stamps them with its iteration. The
// start: x0 at its upper bound 10 makes both slacks negative.
TEST(PsimPhase1, FeasibleEndCheckedOnFreshPoint)
{
  TestEnv env = make_test_env();
  lopro lp;
  ASSERT_TRUE(build_two_rows(lp, {10.0, 10.0, 30.0, 30.0}));
  struct Case {
    int32_t before, after;  // REFINEATTEMPT_FEAS_PRIMALVAR_PHASE1
    int32_t tight;          // ATTEMPT_TOL_X_RAY after the run (1 before)
  };
  auto run = [&](auto &st, const Case &t) {
    std::vector<uint8_t> sta(st.nt, SIM_EQ);
    sta[0] = SIM_UL;
    sta[1] = SIM_LL;
    sta[2] = sta[3] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    simtask_info info{};
    info.iinf[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE1] = t.before;
    info.iinf[SIM_IINF_ATTEMPT_NUM_TOL_X_RAY] = 1;
    info.iinf[SIM_IINF_ATTEMPT_TOL_X_RAY] = 1;
    info.dinf[SIM_DINF_PERTURB_XLO] = 1.0;
    info.linf[SIM_LINF_FRESHDUAL_ITERSTAMP] = -1;
    ASSERT_EQ(psim_primal(st, &info), SIMLOOP_OPTIMAL);
    EXPECT_EQ(info.iinf[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE1], t.after);
    EXPECT_EQ(info.iinf[SIM_IINF_ATTEMPT_TOL_X_RAY], t.tight);
    EXPECT_EQ(info.dinf[SIM_DINF_PERTURB_XLO], 0.0);
    EXPECT_EQ(info.dinf[SIM_DINF_PERTURB_XUP], 0.0);
    EXPECT_EQ(info.linf[SIM_LINF_FRESHDUAL_ITERSTAMP], st.iter);
    EXPECT_EQ(info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA], 1);
    EXPECT_NEAR(tov(st.x[0]), 1.0, 1e-9);
    EXPECT_NEAR(tov(st.x[1]), 1.0, 1e-9);
    // The duals stamped fresh are those of the problem's costs.
    for (int32_t j = 0; j < st.nt; ++j) {
      if (st.where[j] >= 0) continue;
      EXPECT_NEAR(tov(st.s[j]), st.cost[j] - tov(lopro_dot(lp, j, st.y.data())), 1e-12) << j;
    }
  };
  simtask_settings set;
  for (const Case t : {Case{0, 1, 1}, Case{1, 2, 1}, Case{2, 2, 1}, Case{3, 3, 0}}) {
    SCOPED_TRACE(t.before);
    simstate<R64> st(lp, set, env.get());
    run(st, t);
    simstate<R128> dd(lp, set, env.get());
    run(dd, t);
  }
}

}  // namespace

namespace {

// Partial pricing by sections on a wide problem (10 rows, 2010 columns,
// twenty sections): from the logical basis (infeasible, b = 20) the loop
// ends at the optimum of full pricing, also when each row registers its
// singleton column, whose nonbasic statuses join every tenth section.
TEST(PsimPartial, SectionsEndAtTheOptimumOfFullPricing)
{
  TestEnv env = make_test_env();
  const int32_t m = 10, nwide = 2000, n = m + nwide;
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, bl(n, 0.0), bu(n, 1.0), b(m, 20.0);
  // The singletons: x_i in [0, 30] with cost 1 covers row i.
  for (int32_t i = 0; i < m; ++i) {
    sub.push_back(i);
    val.push_back(1.0);
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(1.0);
    bu[i] = 30.0;
  }
  uint64_t word = 88172645463325252ull;
  auto draw = [&word] {
    word ^= word << 13;
    word ^= word >> 7;
    word ^= word << 17;
    return static_cast<double>(word >> 11) * 0x1p-53;
  };
  for (int32_t k = 0; k < nwide; ++k) {
    for (const int32_t r : {k % m, (k + 3) % m, (k + 7) % m}) {
      sub.push_back(r);
      val.push_back(0.5 + draw());
    }
    ptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(-draw());
  }
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(m, ptr, sub, val, c, b, bl, bu), false));
  double objective[3] = {0.0, 0.0, 0.0};
  for (int32_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    simtask_settings set;
    set.primal_partial = mode > 0 ? 1 : 0;
    simstate<R64> st(lp, set, env.get());
    if (mode == 2) {
      std::vector<int32_t> rows(m);
      for (int32_t i = 0; i < m; ++i) rows[i] = i;
      int64_t ticks = 0;
      simstate_save_rowlist(st, rows.data(), ticks);
    }
    std::vector<uint8_t> sta(st.nt, SIM_LL);
    for (int32_t i = 0; i < m; ++i) sta[n + i] = SIM_BS;
    ASSERT_TRUE(st.load_basis(sta.data()));
    st.refactor();
    simtask_info info{};
    ASSERT_EQ(psim_primal(st, &info), SIMLOOP_OPTIMAL);
    for (int32_t j = 0; j < n; ++j) {
      EXPECT_GE(tov(st.x[j]), bl[j] - 1e-9);
      EXPECT_LE(tov(st.x[j]), bu[j] + 1e-9);
      objective[mode] += c[j] * tov(st.x[j]);
    }
    for (int32_t i = 0; i < m; ++i) EXPECT_NEAR(tov(st.x[n + i]), 0.0, 1e-9);
  }
  EXPECT_NEAR(objective[1], objective[0], 1e-7 * std::fabs(objective[0]));
  EXPECT_NEAR(objective[2], objective[0], 1e-7 * std::fabs(objective[0]));
}

}  // namespace

namespace {

// The primal loops' transposed solve: Bᵀ z = ±r for a packed right-hand
// side by position agrees with the dense solve, lists z's nonzeros, and
// charges the scatter (76 per entry, 132 negated).
TEST(PsimBtran, PackedRightHandSideSolvesWithItsSign)
{
  TestEnv env = make_test_env();
  lopro lp;
  ASSERT_TRUE(build_two_rows(lp, std::vector<double>(4, 10.0)));
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  std::vector<uint8_t> sta(st.nt, SIM_EQ);
  sta[0] = sta[1] = SIM_BS;
  sta[2] = sta[3] = SIM_LL;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  struct Case {
    bool negate;
    std::vector<int32_t> idx;
    std::vector<R64> val;
    int64_t ticks;
  };
  const Case cases[] = {
      {false, {0}, {1.0}, 76},
      {true, {1}, {1.0}, 132},
      {false, {1, 0}, {4.0, 2.0}, 152},
      {true, {0, 1}, {2.0, -4.0}, 264},
  };
  for (const Case &k : cases) {
    std::vector<R64> rhs(2, 0.0), want(2, 0.0), z(2, 0.0);
    for (size_t t = 0; t < k.idx.size(); ++t) rhs[k.idx[t]] = k.negate ? -k.val[t] : k.val[t];
    ASSERT_EQ(st.fac.btran_dense(2, rhs.data(), want.data()), SIM_TRM_OK);
    int64_t ticks = 0;
    psim_btran(st.fac, k.negate, static_cast<int32_t>(k.idx.size()), k.idx.data(), k.val.data(),
               z.data(), ticks);
    EXPECT_EQ(ticks, k.ticks);
    std::vector<uint8_t> listed(2, 0);
    for (int32_t t = 0; t < st.fac.nresult(); ++t) listed[st.fac.result()[t]] = 1;
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(tov(z[i]), tov(want[i]), 1e-14) << i;
      if (tov(z[i]) != 0.0) EXPECT_TRUE(listed[i]) << i;
    }
  }
}

}  // namespace

namespace {

// Primal purification on x0 + x1 + x2 = 2 with the basis {x0} and x1
// superbasic at v: each case names the bounds and costs, where x1 starts,
// and what the purification reaches (the loop's outcome and claim, x, the
// status of x0 and x1, the iterations).
struct PurifyCase {
  const char *name;
  double c0, c1, u0, l1, u1, v;
  simloop out;
  int32_t claim;
  double x0, x1;
  uint8_t sta0, sta1;
  int64_t iters;
  int64_t limit = -1;  // iteration limit (negative: none)
  bool queued = true;  // x1 is a candidate of the purification
};

template <class R>
void run_purify_case(const PurifyCase &pc)
{
  SCOPED_TRACE(pc.name);
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  const std::vector<int64_t> ptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1.0, 1.0, 1.0}, c{pc.c0, pc.c1, 0.0}, b{2.0};
  const std::vector<double> bl{0.0, pc.l1, 0.0}, bu{pc.u0, pc.u1, INF};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  std::vector<uint8_t> sta(st.nt, SIM_EQ);
  sta[0] = SIM_BS;
  sta[1] = sta[2] = SIM_LL;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  st.colsta[1] = SIM_SB;
  st.x[1] = pc.v;
  st.recompute_primal(true);
  st.iterlimit = pc.limit;
  ASSERT_NEAR(tov(st.x[0]), 2.0 - pc.v, 1e-12);
  ASSERT_EQ(psim_purify_candidate(st, 1, 1e-6), pc.queued);
  simtask_info info{};
  info.iinf[SIM_IINF_PRIMAL_OBJ_NA] = 1;
  int32_t claim = -1;
  EXPECT_EQ(psim_purify(st, &info, nullptr, claim), pc.out);
  EXPECT_EQ(claim, pc.claim);
  // The record's objective is that of the start point or of a point made
  // anew since (16 ticks a column each, also to OBJVAL); its duals wait
  // for the certification.
  const int64_t objval = info.tickstot[SIM_TIMING_OBJVAL];
  EXPECT_GE(objval, 16 * st.nt);
  EXPECT_EQ(objval % (16 * st.nt), 0);
  EXPECT_EQ(info.iinf[SIM_IINF_PRIMAL_OBJ_NA], 0);
  if (pc.out == SIMLOOP_LIMIT) {
    EXPECT_NEAR(info.dinf[SIM_DINF_PRIMAL_OBJ], pc.c0 * (2.0 - pc.v) + pc.c1 * pc.v, 1e-12);
    EXPECT_EQ(info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA], 1);
    EXPECT_EQ(info.iinf[SIM_IINF_DUAL_OBJ_NA], 1);
  } else {
    EXPECT_EQ(info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA], 0);
    EXPECT_EQ(info.iinf[SIM_IINF_DUAL_OBJ_NA], 1);
  }
  EXPECT_NEAR(tov(st.x[0]), pc.x0, 1e-12);
  EXPECT_NEAR(tov(st.x[1]), pc.x1, 1e-12);
  EXPECT_NEAR(tov(st.x[0] + st.x[1] + st.x[2]), 2.0, 1e-12);
  EXPECT_EQ(st.colsta[0], pc.sta0);
  EXPECT_EQ(st.colsta[1], pc.sta1);
  EXPECT_EQ(st.iter_primal, pc.iters);
  EXPECT_TRUE(st.basis_consistent());
  if (pc.out == SIMLOOP_LIMIT) return;
  for (int32_t j = 0; j < st.nt; ++j) EXPECT_FALSE(psim_purify_candidate(st, j, 1e-6)) << j;
}

TEST(PsimPurify, SuperbasicColumnsReachABasicSolution)
{
  constexpr double INF = std::numeric_limits<double>::infinity();
  const PurifyCase cases[] = {
      // Zero reduced cost: x1 goes down to 0 and x0 takes up the row.
      {"to the lower bound", -1.0, -1.0, 10.0, 0.0, 10.0, 0.7, SIMLOOP_OPTIMAL, SIM_SOLSTA_OPTIMAL,
       2.0, 0.0, SIM_BS, SIM_LL, 1},
      // x0 meets its upper bound 1.5 first: x1 enters the basis at 0.5.
      {"blocked by the basic column", -1.0, -1.0, 1.5, 0.0, 10.0, 0.7, SIMLOOP_OPTIMAL,
       SIM_SOLSTA_OPTIMAL, 1.5, 0.5, SIM_UL, SIM_BS, 1},
      // Only the upper bound is finite: x1 goes up to it.
      {"to the only bound", -1.0, -1.0, 10.0, -INF, 1.0, 0.25, SIMLOOP_OPTIMAL, SIM_SOLSTA_OPTIMAL,
       1.0, 1.0, SIM_BS, SIM_UL, 1},
      // A free column below 0 comes up to 0 and stays free there.
      {"free to zero", -1.0, -1.0, 10.0, -INF, INF, -3.0, SIMLOOP_OPTIMAL, SIM_SOLSTA_OPTIMAL, 2.0,
       0.0, SIM_BS, SIM_SB, 1},
      // A column beyond its only bound comes back to it.
      {"back to its bound", -1.0, -1.0, 10.0, 0.5, INF, 0.25, SIMLOOP_OPTIMAL, SIM_SOLSTA_OPTIMAL,
       1.5, 0.5, SIM_BS, SIM_LL, 1},
      // A cost that wants x1 up: at its lower bound the reduced cost is
      // wrong, the point stays primal feasible.
      {"dual infeasible at the bound", 0.0, -1.0, 10.0, 0.0, 10.0, 0.7, SIMLOOP_TROUBLE,
       SIM_SOLSTA_PRIMAL_FEAS, 2.0, 0.0, SIM_BS, SIM_LL, 1},
      // A limit stops it before the first move: the claim and the
      // superbasic value stand.
      {"iteration limit", -1.0, -1.0, 10.0, 0.0, 10.0, 0.7, SIMLOOP_LIMIT, SIM_SOLSTA_OPTIMAL, 1.3,
       0.7, SIM_BS, SIM_SB, 0, 0},
      // A free column within TOL_X of 0 is no candidate: no move, and the
      // certified point keeps it where it is.
      {"free near zero", -1.0, -1.0, 10.0, -INF, INF, 1e-7, SIMLOOP_OPTIMAL, SIM_SOLSTA_OPTIMAL,
       2.0 - 1e-7, 1e-7, SIM_BS, SIM_SB, 0, -1, false},
  };
  for (const PurifyCase &pc : cases) run_purify_case<R64>(pc);
  for (const PurifyCase &pc : cases) run_purify_case<R128>(pc);
}

// The refinement of an optimal claim on x0 + x1 + x2 = 2 with the basis
// {x0} (x0 = 2): x0 and y drifted by 1e-6 beyond the working tolerances.
// A side is refreshed in the first form while its feasible-refinement
// counter is below 2 or the side failed (which the infeasible counter
// records), in the second form while the counter is 2 or 3, and not at
// all above 3; a refresh that corrected its residual quadruples its
// tolerance.
struct RefineCase {
  const char *name;
  int32_t feas_p;
  bool pf;
  int32_t feas_d;
  bool df;
  int32_t want_feas_p, want_infeas_p, want_feas_d, want_infeas_d;
  bool refreshed_p, refreshed_d;
};

template <class R>
void refine_case(const RefineCase &rc)
{
  SCOPED_TRACE(rc.name);
  constexpr double INF = std::numeric_limits<double>::infinity();
  TestEnv env = make_test_env();
  const std::vector<int64_t> ptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1.0, 1.0, 1.0}, c{-1.0, 0.5, 0.0}, b{2.0};
  const std::vector<double> bl{0.0, 0.0, 0.0}, bu{10.0, 10.0, INF};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  simtask_settings set;
  simstate<R> st(lp, set, env.get());
  std::vector<uint8_t> sta(st.nt, SIM_EQ);
  sta[0] = SIM_BS;
  sta[1] = sta[2] = SIM_LL;
  ASSERT_TRUE(st.load_basis(sta.data()));
  st.refactor();
  st.x[0] += 1e-6;
  st.y[0] += 1e-6;
  simtask_info info{};
  info.iinf[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE2] = rc.feas_p;
  info.iinf[SIM_IINF_REFINEATTEMPT_FEAS_DUALVAR] = rc.feas_d;
  double tol_psys = 1e-9, tol_dsys = 1e-9;
  psim_purify_refine(st, &info, rc.pf, rc.df, tol_psys, tol_dsys);
  EXPECT_EQ(info.iinf[SIM_IINF_REFINEATTEMPT_FEAS_PRIMALVAR_PHASE2], rc.want_feas_p);
  EXPECT_EQ(info.iinf[SIM_IINF_REFINEATTEMPT_INFEAS_PRIMALVAR_PHASE2], rc.want_infeas_p);
  EXPECT_EQ(info.iinf[SIM_IINF_REFINEATTEMPT_FEAS_DUALVAR], rc.want_feas_d);
  EXPECT_EQ(info.iinf[SIM_IINF_REFINEATTEMPT_INFEAS_DUALVAR], rc.want_infeas_d);
  EXPECT_NEAR(tov(st.x[0]), rc.refreshed_p ? 2.0 : 2.0 + 1e-6, 1e-13);
  EXPECT_EQ(tol_psys, rc.refreshed_p ? 4e-9 : 1e-9);
  EXPECT_NEAR(tov(st.y[0]), rc.refreshed_d ? -1.0 : -1.0 + 1e-6, 1e-13);
  EXPECT_EQ(tol_dsys, rc.refreshed_d ? 4e-9 : 1e-9);
  // A refreshed dual point has the reduced costs of its y.
  if (rc.refreshed_d) EXPECT_NEAR(tov(st.s[1]), 1.5, 1e-13);
}

TEST(PsimPurify, RefinementCountersChooseTheRefresh)
{
  const RefineCase cases[] = {
      {"first form while below 2", 0, true, 1, true, 1, 0, 2, 0, true, true},
      {"second form at 2 and 3", 2, true, 3, true, 3, 0, 4, 0, true, true},
      {"none above 3", 4, true, 5, true, 4, 0, 5, 0, false, false},
      {"a failed side refreshes whatever its counter", 4, false, 7, false, 4, 1, 7, 1, true, true},
  };
  for (const RefineCase &rc : cases) {
    refine_case<R64>(rc);
    refine_case<R128>(rc);
  }
}

}  // namespace

namespace {

// The dual bound measure: a basic or SB column counts |s|, LL −s, UL s, EQ
// nothing; a NaN never raises it, and it is never below 0. The record
// takes it with its unavailable mark cleared.
TEST(SimstateDualColstafeas, MeasureByStatus)
{
  TestEnv env = make_test_env();
  lopro lp;
  ASSERT_TRUE(build_two_rows(lp, std::vector<double>(4, 10.0)));
  simtask_settings set;
  simstate<R64> st(lp, set, env.get());
  struct Case {
    uint8_t sta;
    double s, measure;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{SIM_BS, -0.5, 0.5}, {SIM_SB, 0.25, 0.25}, {SIM_LL, -0.75, 0.75},
                        {SIM_LL, 0.75, 0.0}, {SIM_UL, 0.5, 0.5},   {SIM_UL, -0.5, 0.0},
                        {SIM_EQ, -3.0, 0.0}, {SIM_SB, nan, 0.0}};
  for (const Case &c : cases) {
    for (int32_t j = 0; j < st.nt; ++j) {
      st.colsta[j] = SIM_EQ;
      st.s[j] = 0.0;
    }
    st.colsta[1] = c.sta;
    st.s[1] = c.s;
    simtask_info info{};
    info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA] = 1;
    const int64_t t0 = st.kernel_ticks;
    EXPECT_EQ(simstate_dual_colstafeas(st, &info), c.measure) << int(c.sta) << " " << c.s;
    EXPECT_EQ(info.dinf[SIM_DINF_DUAL_COLSTAFEAS], c.measure);
    EXPECT_EQ(info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA], 0);
    EXPECT_EQ(st.kernel_ticks - t0, 9 * st.nt);
    EXPECT_EQ(info.tickstot[SIM_TIMING_CHECK_DUAL], 9 * st.nt);
  }
  // Double-double values cost 17 ticks a column.
  simstate<R128> dd(lp, set, env.get());
  simtask_info info{};
  const int64_t t0 = dd.kernel_ticks;
  simstate_dual_colstafeas(dd, &info);
  EXPECT_EQ(dd.kernel_ticks - t0, 17 * dd.nt);
  EXPECT_EQ(info.tickstot[SIM_TIMING_CHECK_DUAL], 17 * dd.nt);
}

}  // namespace
