// The primal-dual simplex optimizer: the parametric run on small problems
// that exercise free, fixed, boxed, upper-bounded, empty and degenerate
// parts and the two infeasibilities, in double and double-double; its stop
// and iteration limit; and the optimizer of the linear optimizer on public
// Netlib instances, each basic solution judged by the shared checker and
// the basis check against the reference optimum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/checker.h"
#include "cpub/sysenv.h"
#include "lo/netlib_fixture.h"
#include "lo/purify.h"
#include "lo/purify_pivotrow.h"
#include "simng/lopro.h"
#include "simng/simtask.h"
#include "zolma.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A small problem by columns: entries (row, value) per column.
struct Small {
  const char *name;
  int32_t m;
  std::vector<std::vector<std::pair<int32_t, double>>> cols;
  std::vector<double> c, b, bl, bu;
  int32_t solsta;
  double optimum;  // for SIM_SOLSTA_OPTIMAL
};

struct Input {
  std::vector<int64_t> colptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val;
  simlp_input in;
  explicit Input(const Small &k)
  {
    for (const auto &col : k.cols) {
      for (const auto &[i, v] : col) {
        sub.push_back(i);
        val.push_back(v);
      }
      colptr.push_back(static_cast<int64_t>(sub.size()));
    }
    in.m = k.m;
    in.n = static_cast<int32_t>(k.cols.size());
    in.colptr = colptr.data();
    in.sub = sub.data();
    in.val = val.data();
    in.c = k.c.data();
    in.b = k.b.data();
    in.bl = k.bl.data();
    in.bu = k.bu.data();
  }
};

// The 3×3 assignment problem with costs c_ij (rows: the three agents, then
// the three tasks; one equation is redundant).
Small assignment()
{
  const double cost[3][3] = {{4, 1, 3}, {2, 0, 5}, {3, 2, 2}};
  Small k{"assignment", 6, {}, {}, {1, 1, 1, 1, 1, 1}, {}, {}, SIM_SOLSTA_OPTIMAL, 5.0};
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) {
      k.cols.push_back({{i, 1.0}, {3 + j, 1.0}});
      k.c.push_back(cost[i][j]);
      k.bl.push_back(0.0);
      k.bu.push_back(INF);
    }
  return k;
}

std::vector<Small> smallcases()
{
  return {
      // x1 = x2 free, x1 + x2 ≤ 4: both at 2.
      {"free",
       2,
       {{{0, 1}, {1, 1}}, {{0, 1}, {1, -1}}, {{0, 1}}},
       {-1, -2, 0},
       {4, 0},
       {-INF, -INF, 0},
       {INF, INF, INF},
       SIM_SOLSTA_OPTIMAL,
       -6.0},
      // x1 fixed at 5 covers x1 + x2 ≥ 3 alone.
      {"fixed",
       1,
       {{{0, 1}}, {{0, 1}}, {{0, -1}}},
       {1, 1, 0},
       {3},
       {5, 0, 0},
       {5, 10, INF},
       SIM_SOLSTA_OPTIMAL,
       5.0},
      // Three boxed columns end on their upper bounds (bound flips).
      {"boxed",
       1,
       {{{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}},
       {-1, -1, -1, 0},
       {10},
       {0, 0, 0, 0},
       {2, 2, 2, INF},
       SIM_SOLSTA_OPTIMAL,
       -6.0},
      // A column with an upper bound only: x ≤ 3 against x + y = 5.
      {"upper only",
       1,
       {{{0, 1}}, {{0, 1}}},
       {-1, 0},
       {5},
       {-INF, 0},
       {3, INF},
       SIM_SOLSTA_OPTIMAL,
       -3.0},
      // An empty row (0 = 0) and an empty ranged column on its lower bound.
      {"empty row and column",
       2,
       {{{0, 1}}, {{0, 1}}, {}},
       {-1, 0, 1},
       {1, 0},
       {0, 0, -1},
       {INF, INF, 3},
       SIM_SOLSTA_OPTIMAL,
       -2.0},
      // A free column with neither entries nor cost stays out at zero: a
      // nonbasic free variable at zero belongs to a basic solution.
      {"free empty column",
       1,
       {{{0, 1}}, {}},
       {1, 0},
       {1},
       {0, -INF},
       {INF, INF},
       SIM_SOLSTA_OPTIMAL,
       1.0},
      assignment(),
      // x1 + x2 = 3 with 0 ≤ x ≤ 1.
      {"infeasible",
       1,
       {{{0, 1}}, {{0, 1}}},
       {1, 1},
       {3},
       {0, 0},
       {1, 1},
       SIM_SOLSTA_PRIMAL_INFEAS_CER,
       0.0},
      // An empty row asking for 0 = 1.
      {"infeasible empty row",
       2,
       {{{0, 1}}},
       {1},
       {1, 1},
       {0},
       {INF},
       SIM_SOLSTA_PRIMAL_INFEAS_CER,
       0.0},
      // x1 = x2 ≥ 0 with cost −x1: the ray (1, 1).
      {"unbounded",
       1,
       {{{0, 1}}, {{0, -1}}},
       {-1, 0},
       {0},
       {0, 0},
       {INF, INF},
       SIM_SOLSTA_DUAL_INFEAS_CER,
       0.0},
  };
}

// Each case in both number types, scaled and unscaled, with and without
// the margin (basis identification's clean-up runs without): the engine
// confirms the status, an optimum has the reference objective, and the
// parametric run itself reached the conclusion (an optimum the engine's
// check takes no iteration on).
TEST(PrimalDualSimplex, SmallProblems)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  for (const Small &k : smallcases()) {
    const Input data(k);
    for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128})
      for (const int32_t scale : {0, 1})
        for (const int32_t margin : {1, 0}) {
          const std::string what = std::string(k.name) + " type " + std::to_string(statetype) +
                                   " scale " + std::to_string(scale) + " margin " +
                                   std::to_string(margin);
          purify_pds_settings set;
          set.statetype = statetype;
          set.scale = scale;
          set.margin = margin;
          simtask_result res;
          purify_pds_stats stats;
          ASSERT_EQ(purify_optimize_pds(sys, data.in, set, res, stats), PURIFY_RES_OK) << what;
          EXPECT_EQ(res.solsta, k.solsta) << what;
          // The engine's check may take a step to state a certificate its
          // own way, none to confirm an optimum.
          if (k.solsta == SIM_SOLSTA_OPTIMAL) EXPECT_EQ(stats.checkiter, 0) << what;
          EXPECT_EQ(stats.restarts, 0) << what;
          // One set-up: nothing asked for a repetition.
          EXPECT_EQ(stats.setups, 1) << what;
          // The perturbations come from the run's own generator: the same
          // input takes the same steps to the same basis.
          simtask_result again;
          purify_pds_stats twice;
          ASSERT_EQ(purify_optimize_pds(sys, data.in, set, again, twice), PURIFY_RES_OK) << what;
          EXPECT_EQ(twice.iter64 + twice.iter128, stats.iter64 + stats.iter128) << what;
          EXPECT_EQ(again.colsta, res.colsta) << what;
          const int32_t expected = k.solsta == SIM_SOLSTA_OPTIMAL ? PURIFY_PDS_OPTIMAL
                                   : k.solsta == SIM_SOLSTA_PRIMAL_INFEAS_CER
                                       ? PURIFY_PDS_PRIMAL_INFEASIBLE
                                       : PURIFY_PDS_DUAL_INFEASIBLE;
          EXPECT_EQ(stats.outcome, expected) << what;
          EXPECT_EQ(statetype == SIM_STATETYPE_R128 ? stats.iter64 : stats.iter128, 0) << what;
          // The profile: every step files breakpoints; a pivot row comes with
          // the gathering of its reduced costs; the profiled work is part of
          // the run's.
          if (stats.iter64 + stats.iter128 > 0) EXPECT_GT(stats.sec_calls[6], 0) << what;
          EXPECT_EQ(stats.sec_calls[2], stats.sec_calls[3]) << what;
          int64_t profiled = 0;
          for (int32_t sec = 0; sec < PURIFY_PDS_NSECTIONS; ++sec) {
            EXPECT_EQ(stats.sec_work[sec], twice.sec_work[sec]) << what << " " << sec;
            EXPECT_EQ(stats.sec_calls[sec], twice.sec_calls[sec]) << what << " " << sec;
            if (sec != 6) profiled += stats.sec_work[sec];
          }
          EXPECT_LE(profiled, stats.work) << what;
          if (k.solsta != SIM_SOLSTA_OPTIMAL) continue;
          double obj = 0.0;
          for (size_t j = 0; j < k.c.size(); ++j) obj += k.c[j] * res.x[j];
          EXPECT_NEAR(obj, k.optimum, 1e-12) << what;
        }
  }
  sysenv_destroy(&sys);
}

// The basis is factored anew when the factor work per update has grown
// past its best average (the purification's rule), not only after a fixed
// count of updates: a 12×12 assignment problem takes far fewer steps than
// that count, yet its growing updates renew the factor on the way. The
// costs (i + 5j) mod 12 have a zero in every row and column on the
// permutation j = −5i mod 12, so the optimum is 0.
TEST(PrimalDualSimplex, RefactorsByTheWorkPerUpdate)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  constexpr int32_t k = 12;
  Small a{"assignment", 2 * k, {}, {}, {}, {}, {}, SIM_SOLSTA_OPTIMAL, 0.0};
  a.b.assign(2 * k, 1.0);
  for (int32_t i = 0; i < k; ++i)
    for (int32_t j = 0; j < k; ++j) {
      a.cols.push_back({{i, 1.0}, {k + j, 1.0}});
      a.c.push_back(static_cast<double>((i + 5 * j) % k));
      a.bl.push_back(0.0);
      a.bu.push_back(INF);
    }
  const Input data(a);
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    purify_pds_settings set;
    set.statetype = statetype;
    simtask_result res;
    purify_pds_stats stats;
    ASSERT_EQ(purify_optimize_pds(sys, data.in, set, res, stats), PURIFY_RES_OK) << statetype;
    EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL) << statetype;
    double obj = 0.0;
    for (size_t j = 0; j < a.c.size(); ++j) obj += a.c[j] * res.x[j];
    EXPECT_NEAR(obj, 0.0, 1e-12) << statetype;
    EXPECT_LT(stats.iter64 + stats.iter128, 100) << statetype;
    EXPECT_GE(stats.refactors, 2) << statetype;
  }
  sysenv_destroy(&sys);
}

// Pivots lost to cancellation, from the basis {x1, x2} of rows x1 + x3 = 0
// and 1e11·x1 + x2 + (1e11 ∓ δ)·x3 = b2, x1 free, x2, x3 ≥ 0, unscaled.
//   - Dual step: b2 = −1, minimize x3. The only pivot that mends the basis
//     (x2 = −1 there) is rho·a_3 = −δ from products of size 1e11; each
//     refusal moves x2's bound inside so that it breaks again at about
//     half the λ. Optimum x3 = 1/δ.
//   - Primal step: b2 = 1 (x2 = 1, feasible), 1e11 + δ, x3 ≤ 10/δ, minimize
//     −x3. x3 enters and x2 blocks it first with the pivot δ: each refusal
//     moves x3's reduced cost back inside and doubles x2's room to its
//     bound, two shifted conditions. The rows are so ill-conditioned that
//     x3 = 10/δ meets them within tolerances relative to their size as well
//     as x3 = 1/δ does, so the engine's check may leave the status unknown,
//     but nothing may be claimed infeasible or unbounded.
// The double run refuses until the perturbation passes its limit, repeats
// its set-up once, gets there again and hands over to double-double, which
// takes the pivot; without boosting the engine's check finishes from the
// double run's basis. Either way the point is judged on the problem's rows.
TEST(PrimalDualSimplex, PivotLostToCancellationIsRefused)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const double delta = 1.0, big = 1e11;
  struct Case {
    Small k;
    double a23;           // x3's entry in the second row
    int64_t extrashifts;  // shifts beyond one per step at least
    bool unknownallowed;  // the engine's check may end without a status
    double x3lo, x3hi;    // where x3 may end
  };
  const Case cases[] = {
      {{"dual step",
        2,
        {{{0, 1.0}, {1, big}}, {{1, 1.0}}, {{0, 1.0}, {1, big - delta}}},
        {0.0, 0.0, 1.0},
        {0.0, -1.0},
        {-INF, 0.0, 0.0},
        {INF, INF, INF},
        SIM_SOLSTA_OPTIMAL,
        1.0 / delta},
       big - delta,
       0,
       false,
       0.0,
       1.0 / delta},
      {{"primal step",
        2,
        {{{0, 1.0}, {1, big}}, {{1, 1.0}}, {{0, 1.0}, {1, big + delta}}},
        {0.0, 0.0, -1.0},
        {0.0, 1.0},
        {-INF, 0.0, 0.0},
        {INF, INF, 10.0 / delta},
        SIM_SOLSTA_OPTIMAL,
        -1.0 / delta},
       big + delta,
       10,
       true,
       1.0 / delta,
       10.0 / delta},
  };
  const std::vector<uint8_t> from{SIM_BS, SIM_BS, SIM_LL, SIM_EQ, SIM_EQ};
  for (const Case &c : cases) {
    const Input data(c.k);
    for (const int32_t boost : {1, 0}) {
      const std::string what = std::string(c.k.name) + " boost " + std::to_string(boost);
      purify_pds_settings set;
      set.scale = 0;
      set.boost = boost;
      simtask_result res;
      purify_pds_stats stats;
      const int32_t r = purify_optimize_pds(sys, data.in, set, res, stats, from.data());
      // Success is a conclusion; a check that ends without one hands the
      // basis back as numerical trouble.
      if (c.unknownallowed && res.solsta == SIM_SOLSTA_UNKNOWN) {
        EXPECT_EQ(r, PURIFY_RES_UNSTABLE) << what;
        ASSERT_EQ(res.colsta.size(), 5u) << what;
        continue;
      }
      ASSERT_EQ(r, PURIFY_RES_OK) << what;
      ASSERT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL) << what;
      EXPECT_EQ(stats.restarts, boost) << what;
      EXPECT_EQ(stats.setups, 2 + boost) << what;
      // Some thirty refusals per set-up: the perturbation doubles with each.
      EXPECT_GE(stats.iter64, 40) << what;
      EXPECT_GE(stats.shifts, stats.iter64 + c.extrashifts) << what;
      EXPECT_EQ(stats.outcome, boost ? PURIFY_PDS_OPTIMAL : PURIFY_PDS_TROUBLE) << what;
      // The point on the caller's data, within tolerances relative to the
      // rows' size: both rows, the bounds, and x3 where it may end (in the
      // dual case x3 = 0 with x1 = −1/big meets the rows within those
      // tolerances too).
      ASSERT_EQ(res.x.size(), 3u) << what;
      const std::vector<double> &x = res.x;
      EXPECT_NEAR(x[0] + x[2], 0.0, 1e-9) << what;
      EXPECT_NEAR(big * x[0] + x[1] + c.a23 * x[2], c.k.b[1], 1e-9 * big) << what;
      EXPECT_GE(x[1], -1e-9) << what;
      EXPECT_GE(x[2], c.x3lo - 1e-9) << what;
      EXPECT_LE(x[2], c.x3hi + 1e-9) << what;
    }
  }
  sysenv_destroy(&sys);
}

// A singular starting basis is repaired by the rows' logicals; a column it
// drops whose value lies strictly between its bounds stays there, nonbasic,
// and must still end on a bound or in the basis. Two empty boxed columns
// that nothing blocks (x1 ∈ [−1, 1] with cost −1, x2 ∈ [−3, 2] with cost
// 1) must go to their own bounds (a ray would be a false claim of
// unboundedness); two parallel boxed columns (x5 + x6 = 1 in [−2, 2]²,
// cost x5 + 2·x6) must end with x6 basic at −1. Either column pair is the
// singular start; the optimum is x = (1, −3, 4, 0, 2, −1), objective −8,
// with every nonbasic column on a bound.
TEST(PrimalDualSimplex, RepairedBasisKeepsDroppedColumnsBetweenTheirBounds)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const Small k{"repair",
                2,
                {{}, {}, {{0, 1.0}}, {{0, 1.0}}, {{1, 1.0}}, {{1, 1.0}}},
                {-1.0, 1.0, -1.0, 0.0, 1.0, 2.0},
                {4.0, 1.0},
                {-1.0, -3.0, 0.0, 0.0, -2.0, -2.0},
                {1.0, 2.0, INF, INF, 2.0, 2.0},
                SIM_SOLSTA_OPTIMAL,
                -8.0};
  const Input data(k);
  const uint8_t B = SIM_BS, L = SIM_LL, E = SIM_EQ;
  const std::vector<std::vector<uint8_t>> starts{{B, B, L, L, L, L, E, E},
                                                 {L, L, L, L, B, B, E, E}};
  const std::vector<double> optimum{1.0, -3.0, 4.0, 0.0, 2.0, -1.0};
  for (size_t start = 0; start < starts.size(); ++start)
    for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128})
      for (const int32_t margin : {1, 0}) {
        const std::string what = "start " + std::to_string(start) + " type " +
                                 std::to_string(statetype) + " margin " + std::to_string(margin);
        purify_pds_settings set;
        set.scale = 0;
        set.statetype = statetype;
        set.margin = margin;
        simtask_result res;
        purify_pds_stats stats;
        ASSERT_EQ(purify_optimize_pds(sys, data.in, set, res, stats, starts[start].data()),
                  PURIFY_RES_OK)
            << what;
        ASSERT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL) << what;
        EXPECT_EQ(stats.outcome, PURIFY_PDS_OPTIMAL) << what;
        EXPECT_EQ(stats.checkiter, 0) << what;
        // The start's factorization is the one repair: both empty columns
        // go, or one of the parallel pair.
        EXPECT_EQ(stats.repairs, 1) << what;
        EXPECT_EQ(stats.replaced, start == 0 ? 2 : 1) << what;
        ASSERT_EQ(res.x.size(), optimum.size()) << what;
        ASSERT_EQ(res.colsta.size(), optimum.size() + 2) << what;
        double obj = 0.0;
        int32_t basic = 0;
        for (size_t j = 0; j < optimum.size(); ++j) {
          EXPECT_NEAR(res.x[j], optimum[j], 1e-12) << what << " x" << j + 1;
          obj += k.c[j] * res.x[j];
          const uint8_t st = res.colsta[j];
          basic += st == SIM_BS;
          if (st == SIM_LL) EXPECT_EQ(res.x[j], k.bl[j]) << what << " x" << j + 1;
          if (st == SIM_UL) EXPECT_EQ(res.x[j], k.bu[j]) << what << " x" << j + 1;
          EXPECT_TRUE(st == SIM_BS || st == SIM_LL || st == SIM_UL) << what << " x" << j + 1;
        }
        basic += (res.colsta[6] == SIM_BS) + (res.colsta[7] == SIM_BS);
        EXPECT_EQ(basic, 2) << what;
        EXPECT_EQ(res.colsta[5], SIM_BS) << what;
        EXPECT_NEAR(obj, k.optimum, 1e-12) << what;
      }
  sysenv_destroy(&sys);
}

// A run that ends in numerical trouble dumps the variable whose refused
// pivot could not be moved inside when asked to, in the dump's texts, and
// takes the same steps either way.
TEST(PrimalDualSimplex, TroubleDumpsTheVariable)
{
  struct Sink {
    std::string text;
  } sink;
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  sysenv_setprintfunc(sys, 0, &sink,
                      [](void *h, const char *text) { static_cast<Sink *>(h)->text += text; });
  const double big = 1e11;
  const Small k{"cancellation",
                2,
                {{{0, 1.0}, {1, big}}, {{1, 1.0}}, {{0, 1.0}, {1, big - 1.0}}},
                {0.0, 0.0, 1.0},
                {0.0, -1.0},
                {-INF, 0.0, 0.0},
                {INF, INF, INF},
                SIM_SOLSTA_OPTIMAL,
                1.0};
  const Input data(k);
  const std::vector<uint8_t> from{SIM_BS, SIM_BS, SIM_LL, SIM_EQ, SIM_EQ};
  int64_t iter[2] = {0, 0};
  for (const int32_t dump : {0, 1}) {
    sink.text.clear();
    purify_pds_settings set;
    set.scale = 0;
    set.boost = 0;
    set.printtrouble = dump;
    simtask_result res;
    purify_pds_stats stats;
    ASSERT_EQ(purify_optimize_pds(sys, data.in, set, res, stats, from.data()), PURIFY_RES_OK);
    EXPECT_EQ(stats.outcome, PURIFY_PDS_TROUBLE);
    iter[dump] = stats.iter64;
    if (!dump) {
      EXPECT_EQ(sink.text.find("Variable. j="), std::string::npos);
      continue;
    }
    // Both set-ups end on the same refused pivot of x2 (j = 1), basic.
    const std::string head = "Variable. j=1        c=0.000000e+00 hat_c=";
    ASSERT_NE(sink.text.find(head), std::string::npos) << sink.text;
    for (const char *part :
         {" Status: Basic\n", "lambda_max - lambda_j = (", ") = ", " >= 0.0\n",
          "var_lo=0.000000e+00        hat_var_lo=", "var_up=inf                 hat_var_up=",
          "dot_var_primal + lambda * bar_var_primal  = (", " in [",
          ",inf] dist(lo)=", "dot_var_dual   + lambda * bar_var_dual    = (",
          "dot_r + lambda * bar_r                    = (", ") = r = ", "Primal feasible=0,0\n",
          "Dual   feasible=1,1\n"})
      EXPECT_NE(sink.text.find(part), std::string::npos) << part << "\n" << sink.text;
  }
  EXPECT_EQ(iter[0], iter[1]);
  sysenv_destroy(&sys);
}

// A basis that fails the final check after its second set-up ends the run
// in numerical trouble, never as an optimum: with both tolerances 0 the
// values computed afresh from the factor miss a condition by rounding each
// time (two parallel columns, x2 and x6, and an explicit zero entry). The
// engine's check then finishes from that basis to the verified optimum, and
// with the precision boost the double-double repetition runs.
TEST(PrimalDualSimplex, FinalCheckFailedTwiceIsTrouble)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const Small k{"rounding",
                3,
                {{{0, 2.59}, {1, 2.59}, {2, 1.11}},
                 {{1, 1.85}, {2, -0.37}},
                 {{0, 1.11}, {1, 1.48}, {2, 0.74}},
                 {{0, -1.11}, {1, 0.74}, {2, -0.74}},
                 {{0, -1.11}, {1, -0.0}, {2, 1.85}},
                 {{1, 1.85}, {2, -0.37}}},
                {-0.13, -0.52, 0.26, 0.65, -0.26, -0.52},
                {0.21, 0.27, 0.09},
                {0, 0, 0, 0, 0, 0},
                {1.1, 1, INF, 1.1, 1.4, 1},
                SIM_SOLSTA_OPTIMAL,
                0.0};
  const Input data(k);
  for (const int32_t boost : {0, 1}) {
    purify_pds_settings set;
    set.tol_x = 0.0;
    set.tol_s = 0.0;
    set.boost = boost;
    simtask_result res;
    purify_pds_stats stats;
    ASSERT_EQ(purify_optimize_pds(sys, data.in, set, res, stats), PURIFY_RES_OK) << boost;
    EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL) << boost;
    EXPECT_EQ(stats.restarts, boost) << boost;
    if (!boost) {
      EXPECT_EQ(stats.setups, 2);
      EXPECT_EQ(stats.outcome, PURIFY_PDS_TROUBLE);
    }
  }
  sysenv_destroy(&sys);
}

// Rows with entries from 3e-2 to 5e9 and a unique feasible point
// (x1 = 1.37e-7, x2 = 3.75e-5, x3 = -22992.9; the optimum 4085.59242590835
// by exact arithmetic): the run's final basis leaves the dual check without
// a status, and the check goes on by the primal simplex from the basis it
// reached to the optimum. A check that ends without a conclusion is never a
// success.
TEST(PrimalDualSimplex, CheckWithoutAConclusionGoesOnByTheOtherAlgorithm)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const Small k{"badly scaled",
                3,
                {{{0, -0.03279308810144671}, {1, 4734840044.1866617}, {2, 4751986.2608930152}},
                 {{0, 235926560.79808927}},
                 {{0, 0.38468551607558493}, {1, 0.028106711319348332}}},
                {0.04948817216525303, -0.18019976264281601, -0.17768917806151452},
                {0.14738524101948064, 0.3257723064253219, 0.64892249441061201},
                {-INF, 0.0, -INF},
                {INF, 1.1266174172247285, INF},
                SIM_SOLSTA_OPTIMAL,
                4085.59242590835};
  const Input data(k);
  for (const int32_t margin : {1, 0}) {
    purify_pds_settings set;
    set.margin = margin;
    simtask_result res;
    purify_pds_stats stats;
    const int32_t r = purify_optimize_pds(sys, data.in, set, res, stats);
    ASSERT_EQ(r, PURIFY_RES_OK) << margin;
    ASSERT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL) << margin;
    double obj = 0.0;
    for (size_t j = 0; j < k.c.size(); ++j) obj += k.c[j] * res.x[j];
    EXPECT_NEAR(obj, k.optimum, 1e-8 * k.optimum) << margin;
    EXPECT_NEAR(res.x[1], 3.74913e-05, 1e-9) << margin;
  }
  sysenv_destroy(&sys);
}

// A progress answer stops the run with no solution; an iteration limit
// hands back the basis reached as a basic solution with status unknown.
TEST(PrimalDualSimplex, StopAndIterationLimit)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const Small k = assignment();
  const Input data(k);
  struct Calls {
    int32_t n = 0;
  } calls;
  purify_pds_settings set;
  set.report = 1;
  set.handle = &calls;
  set.progress = [](void *h, const purify_pds_progress &st) -> int32_t {
    if (st.event != PURIFY_EVENT_PDS) return 0;
    ++static_cast<Calls *>(h)->n;
    EXPECT_GT(st.lambda, 0.0);
    return 3;
  };
  simtask_result res;
  purify_pds_stats stats;
  EXPECT_EQ(purify_optimize_pds(sys, data.in, set, res, stats), PURIFY_RES_STOPPED);
  EXPECT_EQ(calls.n, 1);
  EXPECT_TRUE(res.colsta.empty());
  EXPECT_TRUE(res.x.empty());
  purify_pds_settings lim;
  lim.max_iter = 0;
  EXPECT_EQ(purify_optimize_pds(sys, data.in, lim, res, stats), PURIFY_RES_MAX_ITER);
  EXPECT_EQ(res.solsta, SIM_SOLSTA_UNKNOWN);
  ASSERT_EQ(res.colsta.size(), k.cols.size() + static_cast<size_t>(k.m));
  for (int32_t i = 0; i < k.m; ++i) EXPECT_EQ(res.colsta[k.cols.size() + i], SIM_BS);
  EXPECT_EQ(res.x.size(), k.cols.size());
  EXPECT_EQ(stats.checkiter, 0);
  // A limit of 0 ends at the limit even where the start is optimal and no
  // step is needed (min x1 + x2 with x1 + x2 ≥ 1 from the basis {x1}); the
  // basis comes back with the status the engine's check gives it.
  const Small optimalstart{"optimal start",
                           1,
                           {{{0, 1}}, {{0, 1}}, {{0, -1}}},
                           {1, 1, 0},
                           {1},
                           {0, 0, 0},
                           {INF, INF, INF},
                           SIM_SOLSTA_OPTIMAL,
                           1.0};
  const Input at(optimalstart);
  const std::vector<uint8_t> from{SIM_BS, SIM_LL, SIM_LL, SIM_LL};
  purify_pds_settings none;
  for (const int64_t limit : {int64_t{0}, int64_t{-1}}) {
    none.max_iter = limit;
    ASSERT_EQ(purify_optimize_pds(sys, at.in, none, res, stats, from.data()),
              limit == 0 ? PURIFY_RES_MAX_ITER : PURIFY_RES_OK)
        << limit;
    EXPECT_EQ(stats.outcome, limit == 0 ? PURIFY_PDS_MAX_ITER : PURIFY_PDS_OPTIMAL) << limit;
    EXPECT_EQ(stats.iter64, 0) << limit;
    ASSERT_EQ(res.x.size(), 3u) << limit;
    EXPECT_NEAR(res.x[0] + res.x[1], 1.0, 1e-12) << limit;
  }
  sysenv_destroy(&sys);
}

// The events of a run: the begin first, the end last, a report at the
// first iteration, and heartbeats each once the work has passed the
// interval since the one before. Neither the events nor their intervals
// change a step.
TEST(PrimalDualSimplex, EventsAndHeartbeat)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const Small k = assignment();
  const Input data(k);
  simtask_result res;
  purify_pds_stats plain;
  ASSERT_EQ(purify_optimize_pds(sys, data.in, purify_pds_settings{}, res, plain), PURIFY_RES_OK);
  ASSERT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  ASSERT_GT(plain.iter64, 1);
  ASSERT_GT(plain.work, 0);
  struct Recorder {
    std::vector<purify_pds_progress> seen;
  };
  for (const int64_t beat : {int64_t{1}, plain.work / 3, plain.work + 1}) {
    Recorder rec;
    purify_pds_settings set;
    set.heartbeat = beat;
    set.handle = &rec;
    set.progress = [](void *h, const purify_pds_progress &st) -> int32_t {
      static_cast<Recorder *>(h)->seen.push_back(st);
      return 0;
    };
    purify_pds_stats stats;
    ASSERT_EQ(purify_optimize_pds(sys, data.in, set, res, stats), PURIFY_RES_OK) << beat;
    EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL) << beat;
    EXPECT_EQ(stats.iter64, plain.iter64) << beat;
    EXPECT_EQ(stats.primaliter, plain.primaliter) << beat;
    EXPECT_EQ(stats.work, plain.work) << beat;
    ASSERT_GE(rec.seen.size(), 3u) << beat;
    EXPECT_EQ(rec.seen.front().event, PURIFY_EVENT_BEGIN_PDS) << beat;
    EXPECT_EQ(rec.seen.front().work, 0) << beat;
    EXPECT_EQ(rec.seen.back().event, PURIFY_EVENT_END_PDS) << beat;
    EXPECT_EQ(rec.seen.back().work, plain.work) << beat;
    int64_t reports = 0, beats = 0, last = 0;
    for (size_t k = 1; k + 1 < rec.seen.size(); ++k) {
      const purify_pds_progress &st = rec.seen[k];
      ASSERT_TRUE(st.event == PURIFY_EVENT_PDS || st.event == PURIFY_EVENT_HEARTBEAT) << beat;
      EXPECT_GE(st.work, rec.seen[k - 1].work) << beat;
      EXPECT_GE(st.ticks, 0) << beat;
      if (st.event == PURIFY_EVENT_PDS) {
        // The first report comes at the first iteration, before any step.
        if (reports++ == 0) EXPECT_EQ(st.primaliter + st.dualiter, 0) << beat;
        continue;
      }
      EXPECT_GE(st.work, last + beat) << beat;
      last = st.work;
      ++beats;
    }
    // The default report interval leaves the first report and the one at
    // the end of the parametric run.
    EXPECT_EQ(reports, 2) << beat;
    // With an interval of one unit every breakpoint step is preceded by one.
    if (beat == 1) {
      EXPECT_GE(beats, 1) << beat;
      EXPECT_LE(beats, plain.iter64) << beat;
    }
    if (beat == plain.work / 3) {
      EXPECT_GE(beats, 1) << beat;
      EXPECT_LE(beats, 3) << beat;
    }
    if (beat > plain.work) EXPECT_EQ(beats, 0) << beat;
  }
  sysenv_destroy(&sys);
}

// With a report before every step the reported counts of variables that
// fail at λ = 0 stay within the variables, show the slack start failing
// and reach zero in the report at the end of the parametric run.
TEST(PrimalDualSimplex, ReportedInfeasibilitiesFallToZero)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const Small k = assignment();
  const Input data(k);
  struct Recorder {
    std::vector<purify_pds_progress> seen;
  } rec;
  purify_pds_settings set;
  set.report = 1;
  set.handle = &rec;
  set.progress = [](void *h, const purify_pds_progress &st) -> int32_t {
    if (st.event == PURIFY_EVENT_PDS) static_cast<Recorder *>(h)->seen.push_back(st);
    return 0;
  };
  simtask_result res;
  purify_pds_stats stats;
  ASSERT_EQ(purify_optimize_pds(sys, data.in, set, res, stats), PURIFY_RES_OK);
  EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  const int64_t ntot = static_cast<int64_t>(k.cols.size()) + k.m;
  // One report before each breakpoint step and one at the end.
  ASSERT_GE(rec.seen.size(), 2u);
  EXPECT_LE(static_cast<int64_t>(rec.seen.size()), stats.iter64 + 1);
  for (const purify_pds_progress &st : rec.seen) {
    EXPECT_GE(st.npinf, 0);
    EXPECT_GE(st.ndinf, 0);
    EXPECT_LE(st.npinf, ntot);
    EXPECT_LE(st.ndinf, ntot);
  }
  // The slack basis of the assignment rows misses every right-hand side.
  EXPECT_GT(rec.seen.front().npinf + rec.seen.front().ndinf, 0);
  EXPECT_EQ(rec.seen.back().npinf, 0);
  EXPECT_EQ(rec.seen.back().ndinf, 0);
  sysenv_destroy(&sys);
}

// A stop answered to any event ends the run with the response of the
// answer (1 time limit, 2 tick limit, 3 stop) and no solution; a stop
// answered to the begin comes before anything is computed, and the end is
// still sent.
TEST(PrimalDualSimplex, StopAnswers)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const Small k = assignment();
  const Input data(k);
  struct Stopper {
    int32_t event, answer;
    std::vector<int32_t> seen;
  };
  const int32_t responses[] = {PURIFY_RES_TIME_LIMIT, PURIFY_RES_TICK_LIMIT, PURIFY_RES_STOPPED};
  for (const int32_t event :
       {PURIFY_EVENT_BEGIN_PDS, PURIFY_EVENT_PDS, PURIFY_EVENT_HEARTBEAT, PURIFY_EVENT_END_PDS})
    for (int32_t answer = 1; answer <= 3; ++answer) {
      const std::string what = std::to_string(event) + " " + std::to_string(answer);
      Stopper stop{event, answer, {}};
      purify_pds_settings set;
      set.heartbeat = 1;
      set.handle = &stop;
      set.progress = [](void *h, const purify_pds_progress &st) -> int32_t {
        auto *s = static_cast<Stopper *>(h);
        s->seen.push_back(st.event);
        return st.event == s->event ? s->answer : 0;
      };
      simtask_result res;
      purify_pds_stats stats;
      EXPECT_EQ(purify_optimize_pds(sys, data.in, set, res, stats), responses[answer - 1]) << what;
      EXPECT_TRUE(res.colsta.empty()) << what;
      EXPECT_TRUE(res.x.empty()) << what;
      ASSERT_FALSE(stop.seen.empty()) << what;
      EXPECT_EQ(stop.seen.back(), PURIFY_EVENT_END_PDS) << what;
      EXPECT_EQ(std::count(stop.seen.begin(), stop.seen.end(), event), 1) << what;
      if (event == PURIFY_EVENT_BEGIN_PDS) {
        EXPECT_EQ(stop.seen.size(), 2u) << what;
        EXPECT_EQ(stats.iter64, 0) << what;
        EXPECT_EQ(stats.work, 0) << what;
      }
    }
  sysenv_destroy(&sys);
}

// The pivot row ρᵀ[A I] by rows and by columns on a random 30 × 60 matrix,
// every third column skipped: the same entries within rounding, for a ρ
// with three nonzeros and a dense one; the cheaper choice lists a sparse
// ρ's row by rows (each row's logical first) and a dense ρ's by columns
// (in column order).
TEST(PrimalDualSimplex, PivotRowByRowsAndByColumnsAgree)
{
  const int32_t m = 30, n = 60;
  uint64_t state = 12345;
  const auto next = [&]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  Small k{"random",
          m,
          {},
          std::vector<double>(n, 0.0),
          std::vector<double>(m, 0.0),
          std::vector<double>(n, 0.0),
          std::vector<double>(n, INF),
          SIM_SOLSTA_OPTIMAL,
          0.0};
  for (int32_t j = 0; j < n; ++j) {
    k.cols.emplace_back();
    for (int32_t i = 0; i < m; ++i)
      if (next() < 0.15) k.cols.back().push_back({i, next() * 2.0 - 1.0});
  }
  const Input data(k);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, data.in, false));
  const auto skip = [](int32_t q) { return q % 3 == 0; };
  for (const bool dense : {false, true}) {
    std::vector<double> rho(m, 0.0);
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < m; ++i)
      if (dense || i % 10 == 4) {
        rho[i] = next() * 2.0 - 1.0;
        rows.push_back(i);
      }
    std::vector<double> byrows(lp.ntot, 0.0), bycols(lp.ntot, 0.0), cheaper(lp.ntot, 0.0);
    std::vector<uint8_t> mark(lp.ntot, 0);
    std::vector<int32_t> rlist, clist, chosen;
    purify_pivotrow(lp, rho.data(), rows, skip, byrows.data(), mark.data(), rlist);
    purify_pivotrow_bycolumns(lp, rho.data(), skip, bycols.data(), clist);
    purify_pivotrow_cheaper(lp, rho.data(), rows, skip, cheaper.data(), mark.data(), chosen);
    for (int32_t q = 0; q < lp.ntot; ++q) {
      EXPECT_NEAR(byrows[q], bycols[q], 1e-14) << dense << " " << q;
      EXPECT_EQ(cheaper[q], dense ? bycols[q] : byrows[q]) << dense << " " << q;
      if (skip(q)) EXPECT_EQ(bycols[q], 0.0) << q;
    }
    std::vector<int32_t> a = rlist, b = clist;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << dense;
    EXPECT_TRUE(std::is_sorted(clist.begin(), clist.end())) << dense;
    EXPECT_EQ(chosen, dense ? clist : rlist) << dense;
    ASSERT_FALSE(rlist.empty());
    if (!dense) EXPECT_EQ(rlist[0], n + rows[0]);
    EXPECT_FALSE(std::count_if(clist.begin(), clist.end(), skip)) << dense;
  }
}

using lotest::Instance;
using lotest::readinstance;

// The settings of a path through the driver beside the optimizer.
struct Path {
  const char *name;
  bool maximize;
  int32_t solveform, presolve, precision;
};

const Path kPaths[] = {
    {"plain", false, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_ON, ZLM_SIM_PRECISION_NORMAL},
    {"maximized", true, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_ON, ZLM_SIM_PRECISION_NORMAL},
    {"dualized", false, ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_ON, ZLM_SIM_PRECISION_NORMAL},
    {"no presolve", false, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_OFF, ZLM_SIM_PRECISION_NORMAL},
    {"extended", false, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_ON, ZLM_SIM_PRECISION_EXTENDED},
};

class PrimalDualSimplexNetlib : public ::testing::TestWithParam<Instance> {};

// The optimizer's basic solution at the reference within 1e-9 relative,
// with a valid basis and no interior solution.
TEST_P(PrimalDualSimplexNetlib, BasicSolutionAtTheReference)
{
  const Instance &c = GetParam();
  const bool small = std::string(c.file) == "afiro.mps.gz" || std::string(c.file) == "sc50a.mps.gz";
  for (const Path &path : kPaths) {
    if (!small && std::string(path.name) != "plain") continue;
    const std::string what = std::string(c.file) + " " + path.name;
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = readinstance(env, c.file);
    ASSERT_NE(task, nullptr);
    double optimum = c.optimum;
    if (path.maximize) {
      lotest::negateobjective(task);
      optimum = -optimum;
    }
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, path.solveform), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, path.presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, path.precision), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMrescodee trm;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0) << what;
    EXPECT_EQ(trm, ZLM_RES_OK) << what;
    ZLMbooleant itr = 1;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITR, &itr), 0);
    EXPECT_FALSE(itr) << what;
    lotest::expectbasicoptimum(task, p, optimum, what);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

// qap8 is symmetric: the optimizer does not fold it.
INSTANTIATE_TEST_SUITE_P(Netlib, PrimalDualSimplexNetlib, ::testing::ValuesIn(lotest::kNetlib),
                         lotest::instancename);

// The run's progress codes: begin and end once each, rows between them, no
// interior point; a stop answered to a row ends the run without a basic
// solution.
TEST(PrimalDualSimplexSettings, ProgressCodesAndStop)
{
  for (const bool stop : {false, true}) {
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = readinstance(env, "afiro.mps.gz");
    lotest::CodeRecorder seen;
    seen.stopat = stop ? ZLM_CALLBACK_PRIMAL_DUAL_SIMPLEX : -1;
    ASSERT_EQ(ZLM_putcallbackfunc(task, lotest::CodeRecorder::record, &seen), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX), 0);
    ZLMrescodee trm;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, stop ? ZLM_RES_TRM_USER_CALLBACK : ZLM_RES_OK);
    const auto count = [&](int32_t code) {
      return std::count(seen.codes.begin(), seen.codes.end(), code);
    };
    EXPECT_EQ(count(ZLM_CALLBACK_BEGIN_PRIMAL_DUAL_SIMPLEX), 1);
    EXPECT_EQ(count(ZLM_CALLBACK_END_PRIMAL_DUAL_SIMPLEX), 1);
    EXPECT_GE(count(ZLM_CALLBACK_PRIMAL_DUAL_SIMPLEX), 1);
    EXPECT_EQ(count(ZLM_CALLBACK_BEGIN_INTPNT), 0);
    ZLMbooleant bas = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &bas), 0);
    EXPECT_EQ(bas != 0, !stop);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace

namespace {

// Small tasks without a finite optimum, with presolve on and off: the
// certificate the optimizer hands back is judged by the shared checker
// (weight 0): a primal infeasibility certificate proves it by a positive
// dual objective, a dual one (a ray) by a negative primal objective.
TEST(PrimalDualSimplexSettings, CertificatesPassTheChecker)
{
  struct Case {
    const char *what;
    int32_t solsta;
    void (*make)(ZLMtask_t);
  };
  const Case cases[] = {
      // x1 + x2 = 3 with 0 ≤ x ≤ 1; a second row x1 − x2 ≤ 5 to keep it
      // from being a single row.
      {"infeasible", ZLM_SOL_STA_PRIM_INFEAS_CER,
       [](ZLMtask_t t) {
         ASSERT_EQ(ZLM_appendvars(t, 2), 0);
         ASSERT_EQ(ZLM_appendcons(t, 2), 0);
         for (int32_t j = 0; j < 2; ++j) {
           ASSERT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, 0.0, 1.0), 0);
           ASSERT_EQ(ZLM_putcj(t, j, 1.0), 0);
           ASSERT_EQ(ZLM_putaij(t, 0, j, 1.0), 0);
           ASSERT_EQ(ZLM_putaij(t, 1, j, j == 0 ? 1.0 : -1.0), 0);
         }
         ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_FX, 3.0, 3.0), 0);
         ASSERT_EQ(ZLM_putconbound(t, 1, ZLM_BK_UP, -INF, 5.0), 0);
       }},
      // minimize −x1 − x3 subject to x1 − x2 = 0, x2 + x3 ≤ 4, x1, x2 ≥ 0, x3
      // free: the ray grows x1 = x2 and lowers x3 no faster.
      {"unbounded", ZLM_SOL_STA_DUAL_INFEAS_CER,
       [](ZLMtask_t t) {
         ASSERT_EQ(ZLM_appendvars(t, 3), 0);
         ASSERT_EQ(ZLM_appendcons(t, 2), 0);
         ASSERT_EQ(ZLM_putvarbound(t, 0, ZLM_BK_LO, 0.0, INF), 0);
         ASSERT_EQ(ZLM_putvarbound(t, 1, ZLM_BK_LO, 0.0, INF), 0);
         ASSERT_EQ(ZLM_putvarbound(t, 2, ZLM_BK_FR, -INF, INF), 0);
         ASSERT_EQ(ZLM_putcj(t, 0, -2.0), 0);
         ASSERT_EQ(ZLM_putcj(t, 2, -1.0), 0);
         ASSERT_EQ(ZLM_putaij(t, 0, 0, 1.0), 0);
         ASSERT_EQ(ZLM_putaij(t, 0, 1, -1.0), 0);
         ASSERT_EQ(ZLM_putaij(t, 1, 1, 1.0), 0);
         ASSERT_EQ(ZLM_putaij(t, 1, 2, 1.0), 0);
         ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_FX, 0.0, 0.0), 0);
         ASSERT_EQ(ZLM_putconbound(t, 1, ZLM_BK_UP, -INF, 4.0), 0);
       }},
  };
  for (const Case &k : cases)
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      const std::string what = std::string(k.what) + " presolve " + std::to_string(presolve);
      ZLMenv_t env = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      k.make(task);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      const zolmatest::Problem p = zolmatest::gather(task);
      ZLMrescodee trm;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0) << what;
      EXPECT_EQ(trm, ZLM_RES_OK) << what;
      const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(bas.solsta, k.solsta) << what;
      const zolmatest::Check c = zolmatest::check(p, bas, 0.0, 1e-9);
      if (k.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
        EXPECT_LE(c.dviol, 1e-9) << what;
        EXPECT_GT(c.dobj, 1e-6) << what;
      } else {
        EXPECT_LE(c.pviol, 1e-9) << what;
        EXPECT_LT(c.pobj, -1e-6) << what;
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
}

}  // namespace
