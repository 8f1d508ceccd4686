// Basis identification after the interior point: the identification on a
// small problem whose optimal face is an edge, and the default optimizer of
// the linear optimizer on public Netlib instances (plain, maximized,
// dualized, folded, without presolve, concurrent), each basic solution judged by the
// shared checker and the basis check against the reference optimum; the
// settings that switch it off and its progress codes.
#include "lo/purify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "common/simlpinput.h"
#include "common/sysenvtest.h"
#include "cpub/sysenv.h"
#include "lo/netlib_fixture.h"
#include "simng/factor.h"
#include "simng/lopro.h"
#include "simng/simtask.h"
#include "zolma.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Every test of the identification's steps runs in an environment of one
// thread.
class Purify : public SysEnvTest {};

// minimize −x1 − x2 subject to x1 + x2 + s = 1, 0 ≤ x1, x2 ≤ 10, s ≥ 0:
// every point of the edge x1 + x2 = 1 is optimal; the interior point sits
// in its middle, where neither x1 nor x2 is at a bound.
TEST_F(Purify, EdgeOfOptimaEndsOnAVertex)
{
  const std::vector<int64_t> colptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1, 1, 1}, c{-1, -1, 0}, b{1}, bl{0, 0, 0}, bu{10, 10, INF};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  const std::vector<double> x{0.5, 0.5, 1e-10}, slx{1e-10, 1e-10, 1.0}, sux{0, 0, 0};
  for (const int32_t scale : {0, 1}) {
    purify_settings set;
    set.scale = scale;
    simtask_result res;
    bool verified = false;
    purify_stats stats;
    ASSERT_EQ(purify_optimize(sys, in, set, {x.data(), slx.data(), sux.data()}, SIM_SOLSTA_UNKNOWN,
                              nullptr, nullptr, res, &verified, stats),
              PURIFY_RES_OK);
    ASSERT_TRUE(verified);
    EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_NEAR(res.x[0] + res.x[1], 1.0, 1e-12);
    EXPECT_NEAR(res.x[2], 0.0, 1e-12);
    // One of x1, x2 is basic; the other rests on its lower bound.
    EXPECT_EQ((res.colsta[0] == SIM_BS) + (res.colsta[1] == SIM_BS), 1);
    for (int32_t j = 0; j < 2; ++j)
      if (res.colsta[j] != SIM_BS) EXPECT_EQ(res.x[j], 0.0);
    // The push made the vertex: the clean-up had nothing left to do.
    EXPECT_GE(stats.crash.pushes, 2);
    EXPECT_EQ(stats.iter64, 0);
  }
}

// The engine that judges and cleans up the basis uses the identification's
// basis tolerances: x1 + x2 = 1 with 0 <= x1, x2 <= 0.4999999 misses
// feasibility by 2e-7, which a primal tolerance of 1e-5 forgives and one of
// 1e-9 does not.
TEST_F(Purify, EngineTakesTheBasisTolerances)
{
  const std::vector<int64_t> colptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const double u = 0.4999999;
  const std::vector<double> val{1, 1}, c{1, 2}, b{1}, bl{0, 0}, bu{u, u};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  const std::vector<double> x{u, u}, slx{0, 0}, sux{1, 0};
  const struct {
    double tol;
    bool optimal;
  } cases[] = {{1e-5, true}, {1e-9, false}};
  for (const auto &k : cases) {
    for (const int32_t pds : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "tol " << k.tol << " pds " << pds);
      purify_settings set;
      set.scale = 0;
      set.pdsclean = pds;
      set.tol_x = set.tol_s = k.tol;
      simtask_result res;
      bool verified = false;
      purify_stats stats;
      ASSERT_EQ(purify_optimize(sys, in, set, {x.data(), slx.data(), sux.data()},
                                SIM_SOLSTA_UNKNOWN, nullptr, nullptr, res, &verified, stats),
                PURIFY_RES_OK);
      EXPECT_EQ(verified && res.solsta == SIM_SOLSTA_OPTIMAL, k.optimal) << res.solsta;
    }
  }
}

// The primal-dual simplex clean-up judges its conditions by the
// identification's basis tolerances too: x1 + x2 = 1 with 0 <= x1, x2 <= 2
// and costs 1 and 1 - 1e-7 from the vertex x1 = 1 leaves x2 on its lower
// bound with a reduced cost of -1e-7, dual feasible within 1e-6 (no step)
// and not within 1e-9 (x2 enters). The engine's check of the final basis
// keeps its own tolerances: both end on the vertex x2 = 1.
TEST_F(Purify, PrimalDualCleanUpTakesTheBasisTolerances)
{
  const std::vector<int64_t> colptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1, 1}, c{1, 1 - 1e-7}, b{1}, bl{0, 0}, bu{2, 2};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  const std::vector<double> x{1, 0}, slx{0, 0}, sux{0, 0};
  const struct {
    double tol;
    bool steps;
  } cases[] = {{1e-6, false}, {1e-9, true}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << "tol " << k.tol);
    purify_settings set;
    set.scale = 0;
    set.tol_x = set.tol_s = k.tol;
    simtask_result res;
    bool verified = false;
    purify_stats stats;
    ASSERT_EQ(purify_optimize(sys, in, set, {x.data(), slx.data(), sux.data()}, SIM_SOLSTA_UNKNOWN,
                              nullptr, nullptr, res, &verified, stats),
              PURIFY_RES_OK);
    ASSERT_TRUE(verified);
    ASSERT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(stats.pds.event, PURIFY_EVENT_END_PDS);
    EXPECT_EQ(stats.pds.primaliter + stats.pds.dualiter > 0, k.steps)
        << stats.pds.primaliter << " " << stats.pds.dualiter;
    EXPECT_EQ(res.x[1], 1.0);
  }
}

// The engine's clean-up (without the primal-dual simplex) iterates with
// the basis tolerances and is finished with its own: on the same problem
// its run from the vertex x1 = 1 stops there within 1e-6, and the primal
// simplex after it brings x2 in, so that both tolerances end on the optimum
// x2 = 1 (on the vertex x1 = 1 the objective missed it by 1e-7).
TEST_F(Purify, EngineCleanUpEndsOnTheOptimumWithinItsOwnTolerances)
{
  const std::vector<int64_t> colptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1, 1}, c{1, 1 - 1e-7}, b{1}, bl{0, 0}, bu{2, 2};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  const std::vector<double> x{1, 0}, slx{0, 0}, sux{0, 0};
  for (const double tol : {1e-6, 1e-9}) {
    SCOPED_TRACE(testing::Message() << "tol " << tol);
    purify_settings set;
    set.scale = 0;
    set.pdsclean = 0;
    set.tol_x = set.tol_s = tol;
    simtask_result res;
    bool verified = false;
    purify_stats stats;
    ASSERT_EQ(purify_optimize(sys, in, set, {x.data(), slx.data(), sux.data()}, SIM_SOLSTA_UNKNOWN,
                              nullptr, nullptr, res, &verified, stats),
              PURIFY_RES_OK);
    ASSERT_TRUE(verified);
    ASSERT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(res.x[1], 1.0);
    EXPECT_EQ(res.pobj, 1 - 1e-7);
  }
}

// A stop answered at an event of the identification ends it with the code
// of the answer (time limit, tick limit, a stop asked for; any other
// nonzero answer as a stop asked for), and no later event is reported.
TEST_F(Purify, StopAnswerGivesItsCode)
{
  const std::vector<int64_t> colptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1, 1, 1}, c{-1, -1, 0}, b{1}, bl{0, 0, 0}, bu{10, 10, INF};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  const std::vector<double> x{0.5, 0.5, 1e-10}, slx{1e-10, 1e-10, 1.0}, sux{0, 0, 0};
  struct Answer {
    int32_t at, answer;
    std::vector<int32_t> events;
  };
  const struct Case {
    int32_t at, answer, code;
  } cases[] = {
      {PURIFY_EVENT_BEGIN_DUAL, 1, PURIFY_RES_TIME_LIMIT},
      {PURIFY_EVENT_END_PRIMAL, 2, PURIFY_RES_TICK_LIMIT},
      {PURIFY_EVENT_BEGIN_OPTIMIZER, 3, PURIFY_RES_STOPPED},
      {PURIFY_EVENT_BEGIN_INIT, 9, PURIFY_RES_STOPPED},
  };
  for (const Case &k : cases) {
    Answer a{k.at, k.answer, {}};
    const purify_progressfn fn = [](void *h, int32_t event) -> int32_t {
      auto *p = static_cast<Answer *>(h);
      p->events.push_back(event);
      return event == p->at ? p->answer : 0;
    };
    purify_settings set;
    simtask_result res;
    bool verified = true;
    purify_stats stats;
    EXPECT_EQ(purify_optimize(sys, in, set, {x.data(), slx.data(), sux.data()}, SIM_SOLSTA_UNKNOWN,
                              fn, &a, res, &verified, stats),
              k.code)
        << k.at;
    EXPECT_FALSE(verified) << k.at;
    ASSERT_FALSE(a.events.empty()) << k.at;
    EXPECT_EQ(a.events.back(), k.at) << k.at;
  }
}

// A certificate of the interior point is confirmed by the engine or not
// kept: x1 + x2 = 3 with 0 ≤ x ≤ 1 has none but an infeasibility proof.
TEST_F(Purify, CertificateIsKeptOnlyWhenProven)
{
  const std::vector<int64_t> colptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1, 1}, c{1, 1}, b{3}, bl{0, 0}, bu{1, 1};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  const std::vector<double> zero{0, 0};
  const struct {
    int32_t claimed;
    bool holds;
  } cases[] = {{SIM_SOLSTA_PRIMAL_INFEAS_CER, true}, {SIM_SOLSTA_DUAL_INFEAS_CER, false}};
  for (const auto &k : cases) {
    simtask_result res;
    bool verified = true;
    purify_stats stats;
    EXPECT_EQ(purify_optimize(sys, in, purify_settings{}, {zero.data(), zero.data(), zero.data()},
                              k.claimed, nullptr, nullptr, res, &verified, stats),
              PURIFY_RES_OK);
    EXPECT_EQ(verified, k.holds) << k.claimed;
  }
}

// The push on a small transportation problem (3 supplies with slacks, 4
// demands) from a strictly interior point and the all-logical basis: every
// structural column is to go to its lower bound, so the logicals (fixed at
// 0) leave one by one. The result must be a basic point: A x = b, the basis
// heading and the statuses agree, the nonbasic columns sit on their bounds
// and the basic ones within theirs.
// The engine's input over the caller's vectors (which must outlive it).
// Copies of a transportation problem (3 supplies, 4 demands, the arcs of
// the second demand bounded by 4, a slack per supply) side by side, from
// the point that splits every demand evenly over the supplies, with the
// slack basis: every arc and slack lies between its bounds.
struct Transport {
  std::vector<int64_t> colptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, bl, bu, x, b;
  simlp_input in;
  explicit Transport(int32_t copies)
  {
    constexpr int32_t S = 3, T = 4;
    const double supply[S] = {10, 12, 9}, demand[T] = {5, 8, 6, 7};
    for (int32_t k = 0; k < copies; ++k) {
      const int32_t r0 = k * (S + T);
      for (int32_t i = 0; i < S; ++i)
        for (int32_t j = 0; j < T; ++j) {
          sub.insert(sub.end(), {r0 + i, r0 + S + j});
          val.insert(val.end(), {1.0, 1.0});
          colptr.push_back(static_cast<int64_t>(sub.size()));
          c.push_back(1.0 + (3 * i + 5 * j) % 7);
          bl.push_back(0.0);
          bu.push_back(j == 1 ? 4.0 : INF);
          x.push_back(demand[j] / S);
        }
      for (int32_t i = 0; i < S; ++i) {
        sub.push_back(r0 + i);
        val.push_back(1.0);
        colptr.push_back(static_cast<int64_t>(sub.size()));
        c.push_back(0.0);
        bl.push_back(0.0);
        bu.push_back(INF);
        double used = 0.0;
        for (int32_t j = 0; j < T; ++j) used += demand[j] / S;
        x.push_back(supply[i] - used);
      }
      b.insert(b.end(), supply, supply + S);
      b.insert(b.end(), demand, demand + T);
    }
    in = zolmatest::simlpinput(copies * (S + T), colptr, sub, val, c, b, bl, bu);
  }
};

// A basic point of the view: A x = b, within the bounds, the nonbasic
// columns on the bounds their statuses name, head and statuses agreeing.
void expectbasicfeasible(const lopro &lp, const std::vector<double> &b,
                         const std::vector<double> &xp, const std::vector<uint8_t> &status,
                         const std::vector<int32_t> &head)
{
  std::vector<double> r(b);
  for (int32_t j = 0; j < lp.ntot; ++j) lopro_addcol(lp, j, -xp[j], r.data());
  for (int32_t i = 0; i < lp.m; ++i) EXPECT_NEAR(r[i], 0.0, 1e-9) << "row " << i;
  std::vector<int32_t> sorted(head);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (int32_t j = 0; j < lp.ntot; ++j) {
    const bool inhead = std::binary_search(sorted.begin(), sorted.end(), j);
    EXPECT_EQ(status[j] == SIM_BS, inhead) << "column " << j;
    EXPECT_GE(xp[j], lp.l[j] - 1e-9) << "column " << j;
    EXPECT_LE(xp[j], lp.u[j] + 1e-9) << "column " << j;
    if (!inhead) EXPECT_EQ(xp[j], status[j] == SIM_UL ? lp.u[j] : lp.l[j]) << "column " << j;
  }
}

// The slack basis of the view, every other column at its lower bound.
void slackbasis(const lopro &lp, std::vector<uint8_t> &status, std::vector<int32_t> &head)
{
  status.assign(static_cast<size_t>(lp.ntot), SIM_LL);
  head.clear();
  for (int32_t i = 0; i < lp.m; ++i) {
    head.push_back(lp.n + i);
    status[lp.n + i] = SIM_BS;
  }
}

// Copies of the transportation problem in the engine's view, with their
// point and the slack basis.
struct TransportStart {
  const Transport tp;
  lopro lp;
  const bool built;
  std::vector<double> x;
  std::vector<uint8_t> status;
  std::vector<int32_t> head;
  explicit TransportStart(int32_t copies) : tp(copies), built(lopro_build(lp, tp.in, false))
  {
    if (!built) return;
    x = tp.x;
    x.resize(static_cast<size_t>(lp.ntot), 0.0);
    slackbasis(lp, status, head);
  }
};

TEST_F(Purify, PrimalPushEndsOnABasicFeasiblePoint)
{
  const Transport tp(1);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, tp.in, false));
  std::vector<double> x(tp.x);
  x.resize(static_cast<size_t>(lp.ntot), 0.0);
  // By index, and in an order of priorities that differs from it (the
  // later columns first, ties among every third).
  std::vector<double> priority(static_cast<size_t>(lp.ntot));
  for (int32_t j = 0; j < lp.ntot; ++j) priority[j] = -static_cast<double>(j / 3);
  for (const std::vector<double> *order : {static_cast<const std::vector<double> *>(nullptr),
                                           static_cast<const std::vector<double> *>(&priority)}) {
    std::vector<double> xp(x);
    std::vector<uint8_t> status;
    std::vector<int32_t> head;
    slackbasis(lp, status, head);
    purify_crashinfo info;
    // Every range of columns pushed is reported (an interval of one unit).
    int32_t reports = 0;
    purify_progressstate prog;
    prog.fn = [](void *h, int32_t event) -> int32_t {
      if (event == PURIFY_EVENT_PRIMAL) ++*static_cast<int32_t *>(h);
      return 0;
    };
    prog.handle = &reports;
    prog.interval = 1;
    ASSERT_TRUE(purify_primal(sys, lp, xp, status, head, 1e-9, info, order, nullptr, &prog));
    EXPECT_GT(reports, 0);
    EXPECT_FALSE(prog.stopped());
    EXPECT_EQ(info.primalremaining, 0);
    EXPECT_GT(info.pushpivots, 0);
    // The pushes' updates: a step was taken and its work counted.
    EXPECT_GT(info.maxstep, 0.0);
    EXPECT_GE(info.pushwork, 64 * info.pushpivots);
    expectbasicfeasible(lp, tp.b, xp, status, head);
    // From the basic point reached there is nothing to push, but the basis
    // is factored: that work is the push's.
    {
      std::vector<double> xa(xp);
      std::vector<uint8_t> sa(status);
      std::vector<int32_t> ha(head);
      purify_crashinfo again;
      ASSERT_TRUE(purify_primal(sys, lp, xa, sa, ha, 1e-9, again, order, nullptr, nullptr));
      EXPECT_EQ(again.pushpivots, 0);
      EXPECT_GT(again.pushwork, 0);
      for (size_t j = 0; j < xp.size(); ++j) EXPECT_NEAR(xa[j], xp[j], 1e-12) << j;
    }
    // The push's own measures of its end agree: every nonbasic column on
    // its bound, the basic ones within theirs, A x = b.
    EXPECT_GT(info.primalnontrivial, 0);
    EXPECT_EQ(info.primaldistance, 0.0);
    EXPECT_LE(info.primalviolation, 1e-9);
    EXPECT_LE(info.primalresidual, 1e-9);
    EXPECT_EQ(info.primalleft, 0);
    EXPECT_LE(info.primalhead + info.primaltail, lp.m);
    // Its counts over the final basis: columns of one entry (row logicals
    // among them) and columns with equal bounds (the logicals of equations).
    int64_t singletons = 0, fixed = 0;
    for (int32_t j : head) {
      int32_t nnz = 1;
      if (j < lp.n) nnz = static_cast<int32_t>(lp.cbeg[j + 1] - lp.cbeg[j]);
      singletons += nnz == 1;
      fixed += lp.l[j] == lp.u[j];
    }
    EXPECT_EQ(info.primalbasicsingletons, singletons);
    EXPECT_EQ(info.primalbasicfixed, fixed);
  }
}

// The kinds of step of one pushed column on the row x0 + x1 = 1 with x0
// basic: x1 reaches the bound its status names first (it stays nonbasic
// there), or the basic x0 reaches a bound first and the two are exchanged
// (x0 leaves on that bound); a free x1 enters at the first basic column
// that blocks, and stays where it is when nothing blocks either way.
TEST_F(Purify, PrimalPushStepKindsOfOneColumn)
{
  const struct Case {
    const char *name;
    double l0, u0, l1, u1;
    uint8_t st1;    // x1's status before
    bool exchange;  // x1 ends basic
    double x0, x1;  // values after
    uint8_t st0;    // x0's status after
  } cases[] = {
      {"to its lower bound", 0.0, 10.0, 0.0, 1.0, SIM_LL, false, 1.0, 0.0, SIM_BS},
      {"to its upper bound", 0.0, 10.0, 0.0, 1.0, SIM_UL, false, 0.0, 1.0, SIM_BS},
      {"blocked on the way up", 0.2, 10.0, 0.0, 1.0, SIM_UL, true, 0.2, 0.8, SIM_LL},
      {"blocked on the way down", 0.0, 0.7, 0.0, 1.0, SIM_LL, true, 0.7, 0.3, SIM_UL},
      {"free, blocked", 0.0, 10.0, -INF, INF, SIM_SB, true, 0.0, 1.0, SIM_LL},
      {"free, nothing blocks", -INF, INF, -INF, INF, SIM_SB, false, 0.5, 0.5, SIM_BS},
  };
  for (const Case &k : cases) {
    const std::vector<int64_t> colptr{0, 1, 2};
    const std::vector<int32_t> sub{0, 0};
    const std::vector<double> val{1.0, 1.0}, c{0.0, 0.0}, b{1.0};
    const std::vector<double> bl{k.l0, k.l1}, bu{k.u0, k.u1};
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu), false));
    std::vector<double> x{0.5, 0.5, 0.0};
    std::vector<uint8_t> status{SIM_BS, k.st1, SIM_EQ};
    std::vector<int32_t> head{0};
    purify_crashinfo info;
    info.condition = true;
    ASSERT_TRUE(purify_primal(sys, lp, x, status, head, 1e-9, info)) << k.name;
    EXPECT_EQ(info.pushpivots, k.exchange ? 1 : 0) << k.name;
    EXPECT_EQ(head, std::vector<int32_t>{k.exchange ? 1 : 0}) << k.name;
    EXPECT_EQ(status[1], k.exchange ? uint8_t{SIM_BS} : k.st1) << k.name;
    EXPECT_EQ(status[0], k.st0) << k.name;
    EXPECT_NEAR(x[0], k.x0, 1e-12) << k.name;
    EXPECT_NEAR(x[1], k.x1, 1e-12) << k.name;
    EXPECT_LE(purify_primalresidual(lp, x.data()), 1e-12) << k.name;
    EXPECT_EQ(info.primalresidual, purify_primalresidual(lp, x.data())) << k.name;
    // The one basic column has a single entry and unequal bounds.
    EXPECT_EQ(info.primalbasicsingletons, 1) << k.name;
    EXPECT_EQ(info.primalbasicfixed, 0) << k.name;
    // The factor it ends on: the 1×1 basis of a unit entry.
    EXPECT_NEAR(info.primalcond, 1.0, 1e-12) << k.name;
    EXPECT_GE(info.primalunnz, 1) << k.name;
  }
}

// Settling before the push on the row x0 + x1 = 1 with x0 basic: a
// nonbasic x1 already on a bound takes that bound whatever the start gave
// it and is not moved (exact comparisons: one ulp inside is still pushed,
// onto the bound its status names); one beyond a bound takes that bound
// and is moved onto it, not across to the other.
TEST_F(Purify, PrimalPushSettlesColumnsOnTheirBounds)
{
  const double inside = std::nextafter(1.0, 0.0);
  const struct Case {
    const char *name;
    double l1, u1, x1;
    uint8_t st1;      // x1's status before
    int64_t settled;  // columns settled
    uint8_t after;    // x1's status after
    double x1after;
  } cases[] = {
      {"on its lower bound, told upper", 0.0, 1.0, 0.0, SIM_UL, 1, SIM_LL, 0.0},
      {"on its upper bound, told lower", 0.0, 1.0, 1.0, SIM_LL, 1, SIM_UL, 1.0},
      {"one ulp inside its upper bound", 0.0, 1.0, inside, SIM_LL, 0, SIM_LL, 0.0},
      {"below its lower bound, told upper", 0.0, 1.0, -0.25, SIM_UL, 1, SIM_LL, 0.0},
      {"above an upper bound only", -INF, 1.0, 1.5, SIM_UL, 1, SIM_UL, 1.0},
  };
  for (const Case &k : cases) {
    const std::vector<int64_t> colptr{0, 1, 2};
    const std::vector<int32_t> sub{0, 0};
    const std::vector<double> val{1.0, 1.0}, c{0.0, 0.0}, b{1.0};
    const std::vector<double> bl{0.0, k.l1}, bu{10.0, k.u1};
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu), false));
    std::vector<double> x{1.0 - k.x1, k.x1, 0.0};
    std::vector<uint8_t> status{SIM_BS, k.st1, SIM_EQ};
    std::vector<int32_t> head{0};
    purify_crashinfo info;
    ASSERT_TRUE(purify_primal(sys, lp, x, status, head, 1e-9, info)) << k.name;
    EXPECT_EQ(info.primalsettled, k.settled) << k.name;
    EXPECT_EQ(status[1], k.after) << k.name;
    EXPECT_EQ(status[0], uint8_t{SIM_BS}) << k.name;
    EXPECT_EQ(info.pushpivots, 0) << k.name;
    EXPECT_EQ(x[1], k.x1after) << k.name;
    EXPECT_LE(purify_primalresidual(lp, x.data()), 1e-12) << k.name;
  }
}

// The largest residual of A x = b, row logicals included, and 0 without
// rows.
TEST_F(Purify, PrimalResidualIsTheLargestRowResidual)
{
  const std::vector<int64_t> colptr{0, 2, 3};
  const std::vector<int32_t> sub{0, 1, 1};
  const std::vector<double> val{1.0, 2.0, -1.0}, c{0.0, 0.0}, b{1.0, 3.0};
  const std::vector<double> bl{0.0, 0.0}, bu{INF, INF};
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(2, colptr, sub, val, c, b, bl, bu), false));
  // Row 0: 1 − 0.5 − 0.25 = 0.25; row 1: 3 − 1 + 1 = 3.
  const std::vector<double> x{0.5, 1.0, 0.25, 0.0};
  EXPECT_EQ(purify_primalresidual(lp, x.data()), 3.0);
  const std::vector<double> y{1.0, 0.0, 0.0, 1.0};
  EXPECT_EQ(purify_primalresidual(lp, y.data()), 0.0);
  const std::vector<int64_t> none{0};
  lopro empty;
  ASSERT_TRUE(lopro_build(empty, zolmatest::simlpinput(0, none, {}, {}, {}, {}, {}, {}), false));
  EXPECT_EQ(purify_primalresidual(empty, nullptr), 0.0);
}

// The primal update: the entering value moves by t, each listed basic
// column by −direction·t at its position, unlisted ones not at all; the
// largest |t| is kept and the work is 132 per listed position plus 64.
TEST_F(Purify, PrimalUpdateMovesTheListedBasicColumns)
{
  struct Case {
    std::vector<int32_t> pos;
    double t, maxbefore;
    std::vector<double> after;
    double maxafter;
    int64_t work;
  };
  // Basis head (by position) {3, 0, 2}, q = 1, direction {0.5, 7, −2}
  // by position, x = (10, 20, 30, 40) before.
  const Case cases[] = {
      {{}, -1.5, 0.0, {10.0, 18.5, 30.0, 40.0}, 1.5, 64},
      {{0, 2}, -1.5, 0.0, {10.0, 18.5, 27.0, 40.75}, 1.5, 328},
      {{0, 1, 2}, 2.0, 5.0, {-4.0, 22.0, 34.0, 39.0}, 5.0, 460},
  };
  const std::vector<int32_t> head{3, 0, 2};
  const std::vector<double> direction{0.5, 7.0, -2.0};
  for (const Case &k : cases) {
    std::vector<double> x{10.0, 20.0, 30.0, 40.0};
    double maxstep = k.maxbefore;
    int64_t work = -1;
    purify_primalupdate(head.data(), static_cast<int32_t>(k.pos.size()), direction.data(),
                        k.pos.data(), k.t, 1, x.data(), &maxstep, &work);
    EXPECT_EQ(x, k.after) << k.pos.size();
    EXPECT_EQ(maxstep, k.maxafter) << k.pos.size();
    EXPECT_EQ(work, k.work) << k.pos.size();
  }
}

// Many copies: beyond PURIFY_PRIMAL_PARTS_MIN columns far from their
// bounds, each copy is a closed part of the slack basis and is pushed on
// its own factor; below it, on the factor of the whole basis. The point
// ends basic and feasible either way; with a handed factor no part is
// factored.
TEST_F(Purify, PrimalPushTakesPartsOfTheBasisOnTheirOwnFactors)
{
  const struct {
    int32_t copies;
    bool handed, parts;
  } cases[] = {{50, false, false}, {120, false, true}, {120, true, false}};
  for (const auto &k : cases) {
    TransportStart st(k.copies);
    ASSERT_TRUE(st.built);
    const lopro &lp = st.lp;
    std::vector<double> &xp = st.x;
    std::vector<uint8_t> &status = st.status;
    std::vector<int32_t> &head = st.head;
    purify_handover hand;
    hand.fac = std::make_unique<simfactor<double>>();
    hand.head = &head;
    if (k.handed) {
      hand.fac->create(sys, lp.m);
      std::vector<int32_t> h(head), dropped;
      hand.fac->factor(lp, h.data(), &dropped);
      hand.current = true;
    }
    purify_crashinfo info;
    info.condition = true;
    ASSERT_TRUE(purify_primal(sys, lp, xp, status, head, 1e-9, info, nullptr, &hand));
    // The slack basis it starts from is all head, its condition known only
    // from a handed factor.
    EXPECT_EQ(info.primalstarthead, lp.m) << k.copies << " " << k.handed;
    EXPECT_EQ(info.primalstarttail, 0) << k.copies << " " << k.handed;
    EXPECT_EQ(info.primalstartsingletons, lp.m) << k.copies << " " << k.handed;
    if (k.handed)
      EXPECT_NEAR(info.primalstartcond, 1.0, 1e-12) << k.copies;
    else
      EXPECT_EQ(info.primalstartcond, INF) << k.copies;
    EXPECT_EQ(info.primalparts, k.parts ? k.copies : 0) << k.copies << " " << k.handed;
    // Two copies of seven rows share a factor.
    EXPECT_EQ(info.primalgroups, k.parts ? k.copies / 2 : 0) << k.copies << " " << k.handed;
    EXPECT_EQ(info.primalinparts > 0, k.parts) << k.copies << " " << k.handed;
    // A transport basis is triangular: every group's rows are finished.
    EXPECT_EQ(info.primalemptied, info.primalgroups) << k.copies << " " << k.handed;
    EXPECT_EQ(info.primalskipped, 0) << k.copies << " " << k.handed;
    EXPECT_GT(info.pushpivots, 0);
    expectbasicfeasible(lp, st.tp.b, xp, status, head);
    // The handed factor is that of the final basis.
    EXPECT_TRUE(hand.current);
  }
}

// A dual push without a dual-interior basic column changes nothing: the
// factor the primal push hands over stays that of the basis, so the
// clean-up after it need not factor the basis again.
TEST_F(Purify, DualPushWithNothingToDoKeepsTheHandedFactor)
{
  TransportStart st(10);
  ASSERT_TRUE(st.built);
  const lopro &lp = st.lp;
  purify_handover hand;
  hand.fac = std::make_unique<simfactor<double>>();
  hand.head = &st.head;
  purify_crashinfo info;
  ASSERT_TRUE(purify_primal(sys, lp, st.x, st.status, st.head, 1e-9, info, nullptr, &hand));
  ASSERT_TRUE(hand.current);
  const std::vector<int32_t> head = st.head;
  const std::vector<uint8_t> status = st.status;
  std::vector<double> d(static_cast<size_t>(lp.ntot), 0.0);
  ASSERT_TRUE(purify_dual(sys, lp, d, st.status, st.head, 1e-9, info, &hand));
  EXPECT_EQ(info.dualinterior, 0);
  EXPECT_EQ(st.head, head);
  EXPECT_EQ(st.status, status);
  EXPECT_TRUE(hand.current);
}

// Seven arcs of a copy (supply 0 to every demand, supplies 1 and 2 to
// demands 0 and 1) make a singular basis of its seven rows: transport
// arcs have rank rows − 1. Each copy's part is then repaired on its own
// factor, one arc giving way to a row logical, and pushed there; the point
// ends basic and feasible.
TEST_F(Purify, PrimalPushRepairsSingularPartsOnTheirOwnFactors)
{
  constexpr int32_t COPIES = 150, COLS = 15, ROWS = 7;
  TransportStart st(COPIES);
  ASSERT_TRUE(st.built);
  const lopro &lp = st.lp;
  std::vector<double> &xp = st.x;
  std::vector<uint8_t> &status = st.status;
  std::vector<int32_t> &head = st.head;
  const int32_t arcs[ROWS] = {0, 1, 2, 3, 4, 8, 5};
  for (int32_t k = 0; k < COPIES; ++k)
    for (int32_t r = 0; r < ROWS; ++r) {
      const int32_t p = k * ROWS + r, j = k * COLS + arcs[r];
      status[head[p]] = SIM_EQ;
      head[p] = j;
      status[j] = SIM_BS;
    }
  purify_crashinfo info;
  ASSERT_TRUE(purify_primal(sys, lp, xp, status, head, 1e-9, info));
  EXPECT_EQ(info.primalparts, COPIES);
  EXPECT_EQ(info.primalrepairs, info.primalgroups);
  EXPECT_EQ(info.primalreplaced, COPIES);
  EXPECT_GT(info.primalinparts, 0);
  EXPECT_EQ(info.primalemptied, info.primalgroups);
  expectbasicfeasible(lp, st.tp.b, xp, status, head);
}

// Copies of two rows with the basic columns a = (1, 1), b = (1, −1) and
// the moving columns c = (1, 0), d = (0, 1) halfway between 0 and 1,
// beside copies whose basic columns are the arcs of a chain, so that
// peeling finishes them. Each copy is a part; eight share a group. Both
// moving columns go to 0 on the group's factor without a basis change. A
// dense block keeps t = u = 2 on its rows, so such groups keep their rows
// (and their basic columns); the chain copies peel from their ends and
// their groups end empty. The point, judged by the shared checker, is
// primal feasible and its basis valid.
TEST_F(Purify, PrimalGroupStepPeelsFinishedRowsAndKeepsTheRest)
{
  constexpr int32_t BLOCKS = 400, CHAINS = 400;
  std::vector<int64_t> colptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, bl, bu, x0, b;
  std::vector<uint8_t> basic;
  auto column = [&](std::initializer_list<std::pair<int32_t, double>> entries, double lo, double up,
                    double at, bool isbasic) {
    for (const auto &[i, v] : entries) {
      sub.push_back(i);
      val.push_back(v);
      while (static_cast<int32_t>(b.size()) <= i) b.push_back(0.0);
      b[i] += v * at;
    }
    colptr.push_back(static_cast<int64_t>(sub.size()));
    c.push_back(0.0);
    bl.push_back(lo);
    bu.push_back(up);
    x0.push_back(at);
    basic.push_back(isbasic ? 1 : 0);
  };
  for (int32_t k = 0; k < BLOCKS + CHAINS; ++k) {
    const int32_t r = 2 * k;
    if (k < BLOCKS) {
      column({{r, 1.0}, {r + 1, 1.0}}, 0.0, 10.0, 3.0, true);
      column({{r, 1.0}, {r + 1, -1.0}}, 0.0, 10.0, 1.0, true);
    } else {
      // A lower triangular pair of basic columns: (1, 1) and (0, 1).
      column({{r, 1.0}, {r + 1, 1.0}}, 0.0, 10.0, 3.0, true);
      column({{r + 1, 1.0}}, 0.0, 10.0, 2.0, true);
    }
    column({{r, 1.0}}, 0.0, 1.0, 0.5, false);
    column({{r + 1, 1.0}}, 0.0, 1.0, 0.5, false);
  }
  const int32_t m = 2 * (BLOCKS + CHAINS);
  const simlp_input in = zolmatest::simlpinput(m, colptr, sub, val, c, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  std::vector<double> x(x0);
  x.resize(static_cast<size_t>(lp.ntot), 0.0);
  std::vector<uint8_t> status(static_cast<size_t>(lp.ntot), SIM_LL);
  std::vector<int32_t> head;
  for (int32_t j = 0; j < lp.n; ++j)
    if (basic[j]) {
      status[j] = SIM_BS;
      head.push_back(j);
    }
  for (int32_t i = 0; i < m; ++i) status[lp.n + i] = SIM_EQ;
  ASSERT_EQ(static_cast<int32_t>(head.size()), m);
  purify_crashinfo info;
  ASSERT_TRUE(purify_primal(sys, lp, x, status, head, 1e-9, info));
  EXPECT_EQ(info.primalparts, BLOCKS + CHAINS);
  EXPECT_EQ(info.primalgroups, (BLOCKS + CHAINS) / 8);
  EXPECT_EQ(info.primalinparts, 2 * (BLOCKS + CHAINS));
  EXPECT_EQ(info.primalemptied, CHAINS / 8);
  EXPECT_EQ(info.primalskipped, 0);
  EXPECT_EQ(info.pushpivots, 0);
  // The shared checker: the point's residuals and its basis.
  zolmatest::Problem p;
  p.numcon = m;
  p.numvar = lp.n;
  p.c = c;
  p.blc = b;
  p.buc = b;
  p.bkc.assign(static_cast<size_t>(m), ZLM_BK_FX);
  p.blx = bl;
  p.bux = bu;
  p.bkx.assign(static_cast<size_t>(lp.n), ZLM_BK_RA);
  for (int32_t j = 0; j < lp.n; ++j)
    for (int64_t e = colptr[j]; e < colptr[j + 1]; ++e) {
      p.asubi.push_back(sub[e]);
      p.asubj.push_back(j);
      p.aval.push_back(val[e]);
    }
  zolmatest::Solution s;
  s.xx.assign(x.begin(), x.begin() + lp.n);
  s.xc.assign(static_cast<size_t>(m), 0.0);
  for (size_t t = 0; t < p.aval.size(); ++t) s.xc[p.asubi[t]] += p.aval[t] * s.xx[p.asubj[t]];
  s.y.assign(static_cast<size_t>(m), 0.0);
  s.slc = s.suc = s.y;
  s.slx.assign(static_cast<size_t>(lp.n), 0.0);
  s.sux = s.snx = s.slx;
  const zolmatest::Check chk = zolmatest::check(p, s, 1.0, 1e-9);
  EXPECT_LE(chk.pviol, 1e-9);
  std::vector<int32_t> skc(static_cast<size_t>(m)), skx(static_cast<size_t>(lp.n));
  for (int32_t i = 0; i < m; ++i) skc[i] = status[lp.n + i] == SIM_BS ? ZLM_SK_BAS : ZLM_SK_FIX;
  for (int32_t j = 0; j < lp.n; ++j)
    skx[j] = status[j] == SIM_BS ? ZLM_SK_BAS : status[j] == SIM_UL ? ZLM_SK_UPR : ZLM_SK_LOW;
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-9), "");
  // The moving columns ended on 0, the blocks' basic columns moved.
  for (int32_t k = 0; k < BLOCKS; ++k) {
    EXPECT_EQ(x[4 * k + 2], 0.0);
    EXPECT_EQ(x[4 * k + 3], 0.0);
    EXPECT_NEAR(x[4 * k], 3.5, 1e-12);
    EXPECT_NEAR(x[4 * k + 1], 1.0, 1e-12);
  }
}

// The dual push on x1 + x2 − s = 1 (all ≥ 0, costs 1, 2, 0) with x2 as
// the proposed basis and reduced costs from a dual value y. With y = 1 the
// reduced cost 1 of x2 sends it to its lower bound and x1, whose reduced
// cost is 0 and may not go negative, enters at once. With y = 3 and an
// upper bound on x2, the step drives its reduced cost −1 to zero before
// anything blocks. A reduced cost at the tolerance itself, or one pointing
// at a missing bound, leaves the basis alone.
TEST_F(Purify, DualPushSendsDualInteriorColumnsOut)
{
  const std::vector<int64_t> colptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1, 1, -1}, c{1, 2, 0}, b{1}, bl{0, 0, 0};
  constexpr double TOL = 1e-6;
  const struct {
    double y, u2;   // the dual value and the upper bound of x2
    int32_t basic;  // the basic column afterwards
    uint8_t x2;     // the status of x2 afterwards
    double d2;      // the reduced cost of x2 afterwards
  } cases[] = {
      {1.0, INF, 0, SIM_LL, 1.0},
      {2.0 - TOL, INF, 1, SIM_BS, TOL},
      {3.0, INF, 1, SIM_BS, -1.0},
      {3.0, 5.0, 1, SIM_BS, 0.0},
      // x2 fixed at 0: dual interior either way; its reduced cost goes
      // to zero, or it leaves fixed where x1, of the wrong sign at its
      // lower bound, blocks at once.
      {3.0, 0.0, 1, SIM_BS, 0.0},
      {1.5, 0.0, 0, SIM_EQ, 0.5},
  };
  for (const auto &k : cases) {
    const std::vector<double> bu{INF, k.u2, INF};
    const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, in, false));
    std::vector<double> d{1.0 - k.y, 2.0 - k.y, k.y, 0.0};
    std::vector<uint8_t> status{SIM_LL, SIM_BS, SIM_LL, SIM_EQ};
    std::vector<int32_t> head{1};
    purify_crashinfo info;
    ASSERT_TRUE(purify_dual(sys, lp, d, status, head, TOL, info));
    EXPECT_EQ(head[0], k.basic) << k.y << " " << k.u2;
    EXPECT_EQ(status[1], k.x2) << k.y << " " << k.u2;
    EXPECT_EQ(status[head[0]], SIM_BS);
    EXPECT_NEAR(d[1], k.d2, 1e-15) << k.y << " " << k.u2;
    // An entering x1 keeps its reduced cost 1 − y: zero when it blocked
    // within its sign, −0.5 when it blocked at once of the wrong sign.
    const double dx1 = 1.0 - k.y;
    EXPECT_NEAR(d[head[0]], k.basic == 1 ? k.d2 : dx1, 1e-15);
    EXPECT_EQ(info.dualpivots, k.basic != 1 ? 1 : 0);
    // Dual interior at the start: every case that ends with an exchange
    // or a zero reduced cost; x2 basic at -1 without an upper bound stays
    // as it is, beyond the tolerance, and so does x1 at −0.5.
    const bool interior = k.basic != 1 || k.d2 == 0.0;
    EXPECT_EQ(info.dualinterior, interior ? 1 : 0);
    EXPECT_EQ(info.dualsteps, k.basic == 1 && k.d2 == 0.0 ? 1 : 0);
    const bool left = k.basic == 1 ? k.d2 == -1.0 : std::fabs(dx1) > TOL;
    EXPECT_EQ(info.dualbasicleft, left ? 1 : 0);
    EXPECT_EQ(info.dualfailed, 0);
  }
}

// The same row with y = 1.2 and the duals' own reduced cost −y on the
// logical: x2's reduced cost 0.8 sends it out, and x1, at its lower bound
// with the wrong sign −0.2, blocks the step at once and enters. Its
// reduced cost stays −0.2, those of the others stay those of y: the duals
// the costs give the basis {x1} (y = 1) differ, and cleared to zero it
// would hide that. With an upper bound on x1 it is dual interior there and
// its own step takes it to zero, the duals to y = 1: every reduced cost
// then that of the basis, of the signs the statuses need.
TEST_F(Purify, DualPushKeepsTheReducedCostsOfItsDuals)
{
  const std::vector<int64_t> colptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1, 1, -1}, c{1, 2, 0}, b{1}, bl{0, 0, 0};
  constexpr double TOL = 1e-6, Y = 1.2;
  const struct {
    double u1;       // the upper bound of x1
    double y;        // the duals at the end
    int64_t pushes;  // x1's own step is the second
  } cases[] = {{INF, Y, 1}, {5.0, 1.0, 2}};
  for (const auto &k : cases) {
    const std::vector<double> bu{k.u1, INF, INF};
    const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, in, false));
    std::vector<double> d{1.0 - Y, 2.0 - Y, Y, -Y};
    std::vector<uint8_t> status{SIM_LL, SIM_BS, SIM_LL, SIM_EQ};
    std::vector<int32_t> head{1};
    purify_crashinfo info;
    ASSERT_TRUE(purify_dual(sys, lp, d, status, head, TOL, info));
    EXPECT_EQ(head[0], 0) << k.u1;
    EXPECT_EQ(status[0], SIM_BS) << k.u1;
    EXPECT_EQ(status[1], SIM_LL) << k.u1;
    EXPECT_EQ(info.dualpivots, 1) << k.u1;
    EXPECT_EQ(info.dualpushes, k.pushes) << k.u1;
    // d = c − Aᵀy with y = −d on the logical: the duals the steps moved.
    const double y = -d[3];
    EXPECT_NEAR(y, k.y, 1e-15) << k.u1;
    for (int32_t j = 0; j < 3; ++j) EXPECT_NEAR(d[j], c[j] - val[j] * y, 1e-15) << k.u1 << " " << j;
  }
}

// The dual ratio test on one row: the leaving column 0 (basic) and
// nonbasic candidates 1 to 4 whose columns hold 1, 3, 2 and 1 entries. A
// step h in direction dir moves s_0 by dir·h and s_j by dir·h·α_j.
TEST_F(Purify, DualRatioTestOutcomesAndChoice)
{
  const std::vector<int64_t> colptr{0, 3, 4, 7, 9, 10};
  const std::vector<int32_t> sub{0, 1, 2, 0, 0, 1, 2, 0, 1, 0};
  const std::vector<double> val(sub.size(), 1.0), c(5, 0.0), b(3, 1.0), bl(5, 0.0), bu(5, INF);
  const simlp_input in = zolmatest::simlpinput(3, colptr, sub, val, c, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  const struct {
    const char *name;
    int32_t code;
    double s0, delta;
    std::vector<uint8_t> st;  // statuses of columns 1 to 4
    std::vector<double> s, alpha;
    int32_t outcome, entering;
    double step;
  } cases[] = {
      {"nothing blocks: down to zero",
       PURIFY_CODE_LOWER,
       2.0,
       0.0,
       {SIM_LL, SIM_LL, SIM_LL, SIM_LL},
       {1, 1, 1, 1},
       {-1e-9, 0, 0, 0},
       PURIFY_DRT_DOWN,
       -1,
       2.0},
      {"blocked before zero",
       PURIFY_CODE_LOWER,
       2.0,
       0.0,
       {SIM_LL, SIM_LL, SIM_LL, SIM_LL},
       {1, 1, 1, 1},
       {0, 0, 1, 0},
       PURIFY_DRT_BLOCKED_DOWN,
       3,
       1.0},
      {"blocker beyond zero",
       PURIFY_CODE_LOWER,
       2.0,
       0.0,
       {SIM_LL, SIM_LL, SIM_LL, SIM_LL},
       {3, 1, 1, 1},
       {1, 0, 0, 0},
       PURIFY_DRT_DOWN,
       -1,
       2.0},
      {"upper code goes up",
       PURIFY_CODE_UPPER,
       -2.0,
       0.0,
       {SIM_UL, SIM_LL, SIM_LL, SIM_LL},
       {-0.5, 1, 1, 1},
       {1, 0, 0, 0},
       PURIFY_DRT_BLOCKED_UP,
       1,
       0.5},
      {"fixed goes towards zero",
       PURIFY_CODE_FIXED,
       -2.0,
       0.0,
       {SIM_EQ, SIM_LL, SIM_LL, SIM_LL},
       {5, 1, 1, 1},
       {-7, -0.1, 0, 0},
       PURIFY_DRT_UP,
       -1,
       2.0},
      {"away from zero: a ray",
       PURIFY_CODE_LOWER,
       2.0,
       1.0,
       {SIM_LL, SIM_LL, SIM_LL, SIM_LL},
       {1, 1, 1, 1},
       {1, 1, 1, 1},
       PURIFY_DRT_RAY_UP,
       -1,
       INF},
      {"away from zero, blocked",
       PURIFY_CODE_LOWER,
       2.0,
       1.0,
       {SIM_LL, SIM_LL, SIM_LL, SIM_LL},
       {1, 1, 4, 1},
       {1, -2, -1, 0},
       PURIFY_DRT_BLOCKED_UP,
       2,
       0.5},
      {"nothing to move",
       PURIFY_CODE_LOWER,
       0.0,
       0.0,
       {SIM_LL, SIM_LL, SIM_LL, SIM_LL},
       {1, 1, 1, 1},
       {1, 1, 1, 1},
       PURIFY_DRT_NONE,
       -1,
       0.0},
      // Ties: the fewest column entries among pivots of at least 1% of
      // the largest, then the largest pivot.
      {"fewest entries wins the tie",
       PURIFY_CODE_LOWER,
       2.0,
       0.0,
       {SIM_LL, SIM_LL, SIM_LL, SIM_LL},
       {0.5, 5, 0, 0.5},
       {0, 10, 0, 1},
       PURIFY_DRT_BLOCKED_DOWN,
       4,
       0.5},
      {"a tiny pivot is passed over",
       PURIFY_CODE_LOWER,
       2.0,
       0.0,
       {SIM_LL, SIM_LL, SIM_LL, SIM_LL},
       {0.5, 5, 0, 0.005},
       {0, 10, 0, 0.009},
       PURIFY_DRT_BLOCKED_DOWN,
       2,
       0.5},
      {"then the larger pivot",
       PURIFY_CODE_LOWER,
       2.0,
       0.0,
       {SIM_LL, SIM_LL, SIM_LL, SIM_LL},
       {0.5, 0, 0, 1},
       {1, 0, 0, 2},
       PURIFY_DRT_BLOCKED_DOWN,
       4,
       0.5},
      {"free nonbasic blocks at once",
       PURIFY_CODE_LOWER,
       2.0,
       0.0,
       {SIM_SB, SIM_LL, SIM_LL, SIM_LL},
       {0, 1, 1, 1},
       {-1e-3, 0, 0, 0},
       PURIFY_DRT_BLOCKED_DOWN,
       1,
       0.0},
  };
  for (const auto &k : cases) {
    std::vector<uint8_t> status{SIM_BS};
    status.insert(status.end(), k.st.begin(), k.st.end());
    status.resize(static_cast<size_t>(lp.ntot), SIM_EQ);
    std::vector<double> s{k.s0}, alpha{0.0};
    s.insert(s.end(), k.s.begin(), k.s.end());
    alpha.insert(alpha.end(), k.alpha.begin(), k.alpha.end());
    s.resize(static_cast<size_t>(lp.ntot), 0.0);
    alpha.resize(static_cast<size_t>(lp.ntot), 0.0);
    const std::vector<int32_t> vars{1, 2, 3, 4};
    double step = -1.0, pivot = 0.0;
    int32_t entering = -2;
    int64_t work = 0;
    const int32_t outcome =
        purify_dualratiotest(lp, 1e-8, 1e-7, status.data(), s.data(), k.delta, 0, k.code, 4,
                             alpha.data(), vars.data(), &step, &entering, &pivot, &work);
    EXPECT_EQ(outcome, k.outcome) << k.name;
    EXPECT_EQ(entering, k.entering) << k.name;
    EXPECT_DOUBLE_EQ(step, k.step) << k.name;
    if (entering >= 0) EXPECT_EQ(pivot, alpha[entering]) << k.name;
    EXPECT_GT(work, 0) << k.name;
  }
}

// The dual ratio test of a basic row logical (fixed at zero, column 5 of
// the view above, the logical of row 0): its step passes zero to a column
// that blocks beyond it, or goes the other way when that side's pivot is
// larger (equal pivots: the increasing side); it stops at zero only when
// nothing blocks or when passing zero would take a large step.
TEST_F(Purify, DualRatioTestLogicalPassesZero)
{
  const std::vector<int64_t> colptr{0, 3, 4, 7, 9, 10};
  const std::vector<int32_t> sub{0, 1, 2, 0, 0, 1, 2, 0, 1, 0};
  const std::vector<double> val(sub.size(), 1.0), c(5, 0.0), b(3, 1.0), bl(5, 0.0), bu(5, INF);
  const simlp_input in = zolmatest::simlpinput(3, colptr, sub, val, c, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  constexpr int32_t LOGICAL = 5;
  const struct {
    const char *name;
    double s5;
    std::vector<double> s, alpha;  // columns 1 to 4, all at their lower bounds
    int32_t outcome, entering;
    double step;
  } cases[] = {
      {"a blocker beyond zero enters",
       2.0,
       {3, 1, 1, 1},
       {1, 0, 0, 0},
       PURIFY_DRT_BLOCKED_DOWN,
       1,
       3.0},
      {"the larger pivot, not the shorter step",
       2.0,
       {1, 3, 1, 1},
       {0.5, -1, 0, 0},
       PURIFY_DRT_BLOCKED_UP,
       2,
       3.0},
      {"the larger pivot beyond zero",
       2.0,
       {3, 1, 1, 1},
       {1, -0.5, 0, 0},
       PURIFY_DRT_BLOCKED_DOWN,
       1,
       3.0},
      {"equal pivots: the increasing side",
       2.0,
       {3, 2, 1, 1},
       {1, -1, 0, 0},
       PURIFY_DRT_BLOCKED_UP,
       2,
       2.0},
      {"a blocker before zero as for any column",
       -2.0,
       {3, 1, 1, 1},
       {0, 0, -1, 0},
       PURIFY_DRT_BLOCKED_UP,
       3,
       1.0},
      {"a large step beyond zero stops at zero",
       2.0,
       {300, 1, 1, 1},
       {1, 0, 0, 0},
       PURIFY_DRT_DOWN,
       -1,
       2.0},
      {"nothing blocks: to zero", -2.0, {1, 1, 1, 1}, {0, 0, 0, 0}, PURIFY_DRT_UP, -1, 2.0},
  };
  for (const auto &k : cases) {
    std::vector<uint8_t> status(static_cast<size_t>(lp.ntot), SIM_EQ);
    std::vector<double> s(static_cast<size_t>(lp.ntot), 0.0), alpha(s.size(), 0.0);
    status[0] = SIM_BS;
    status[LOGICAL] = SIM_BS;
    s[LOGICAL] = k.s5;
    for (int32_t j = 1; j <= 4; ++j) {
      status[j] = SIM_LL;
      s[j] = k.s[j - 1];
      alpha[j] = k.alpha[j - 1];
    }
    const std::vector<int32_t> vars{1, 2, 3, 4};
    double step = -1.0, pivot = 0.0;
    int32_t entering = -2;
    int64_t work = 0;
    const int32_t outcome = purify_dualratiotest(lp, 1e-8, 1e-7, status.data(), s.data(), 0.0,
                                                 LOGICAL, PURIFY_CODE_FIXED, 4, alpha.data(),
                                                 vars.data(), &step, &entering, &pivot, &work);
    EXPECT_EQ(outcome, k.outcome) << k.name;
    EXPECT_EQ(entering, k.entering) << k.name;
    EXPECT_DOUBLE_EQ(step, k.step) << k.name;
    if (entering >= 0) EXPECT_EQ(pivot, alpha[entering]) << k.name;
  }
}

// The pivot check of an exchange: agreement within 2^-13 of the larger
// magnitude, and a recomputed pivot not made by cancellation.
TEST_F(Purify, PivotCheckAgreementAndCancellation)
{
  const double eps = 0.0001220703125;
  const struct {
    double given, recomputed, sumabs;
    bool agree, sizeok;
  } cases[] = {
      {1.0, 1.0, 1.0, true, true},
      {1.0, 1.0 - eps, 1.0, true, true},  // difference eps, larger magnitude 1
      {1.0, 1.0 - 2 * eps, 1.0, false, true},
      {-2.0, 2.0, 2.0, false, true},     // opposite signs never agree
      {1e-12, 1e-12, 1.0, true, false},  // cancelled: below 3.67e-11 of the products
      {1e-10, 1e-10, 1.0, true, true},
      {0.0, 0.0, 0.0, true, true},
  };
  for (const auto &k : cases) {
    bool agree = !k.agree, sizeok = !k.sizeok;
    const bool ok =
        purify_pivotcheck(k.given, k.recomputed, k.sumabs, purify_pivottol{}, &agree, &sizeok);
    EXPECT_EQ(agree, k.agree) << k.given << " " << k.recomputed;
    EXPECT_EQ(sizeok, k.sizeok) << k.given << " " << k.recomputed;
    EXPECT_EQ(ok, k.agree && k.sizeok) << k.given << " " << k.recomputed;
  }
}

// The ratio tests' tolerance rises tenfold after every ten failed steps,
// never beyond 100 times the start.
TEST_F(Purify, DualTolerancesRelaxAfterFailedSteps)
{
  purify_dualset set(1e-7);
  const struct {
    int32_t failures;
    double tol;
  } steps[] = {{9, 1e-7}, {1, 1e-6}, {9, 1e-6}, {1, 1e-5}, {30, 1e-5}};
  int64_t total = 0;
  for (const auto &k : steps) {
    for (int32_t f = 0; f < k.failures; ++f) set.fail();
    total += k.failures;
    EXPECT_NEAR(set.tol_cur, k.tol, 1e-18) << total;
    EXPECT_EQ(set.failures, total);
    EXPECT_EQ(set.tol, 1e-7);
  }
}

// The triangular structure of a basis: rows 0 and 1 are reached by one
// basic column each (after peeling), rows 2 and 3 form a bump, and the
// column of row 4 is alone in the rows left. The orders are permutations
// of the rows and of the heading, head pairs first and tail pairs last.
// The tail and the two extremes: on c0 = e0 + 2e1 + 3e2, c1 = 3e0 + e1 +
// 2e2, c2 = e2 no row is a singleton, c2 alone is a column singleton (the
// tail pair of row 2, at the last position) and rows 0 and 1 with c0 and
// c1 are the bump (columns in heading order); a basis of logicals is all
// head, in increasing row order.
TEST_F(Purify, TriangularTailAndExtremes)
{
  const std::vector<int64_t> colptr{0, 3, 6, 7};
  const std::vector<int32_t> sub{0, 1, 2, 0, 1, 2, 2};
  const std::vector<double> val{1, 2, 3, 3, 1, 2, 1}, c(3, 0.0), b(3, 1.0), bl(3, 0.0), bu(3, INF);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(3, colptr, sub, val, c, b, bl, bu), false));
  lp.make_rowwise();
  const struct {
    std::vector<int32_t> heading;
    int32_t head, tail;
    std::vector<int32_t> rows, cols;
  } cases[] = {
      {{2, 1, 0}, 0, 1, {0, 1, 2}, {1, 0, 2}},
      {{2, 0, 1}, 0, 1, {0, 1, 2}, {0, 1, 2}},
      {{5, 3, 4}, 3, 0, {0, 1, 2}, {3, 4, 5}},
  };
  for (const auto &k : cases) {
    std::vector<int32_t> rows(3, -1), cols(3, -1);
    int32_t nh = -1, nt = -1;
    EXPECT_GT(purify_triangular(sys, lp, k.heading.data(), &nh, &nt, rows.data(), cols.data()), 0);
    EXPECT_EQ(nh, k.head) << k.heading[1];
    EXPECT_EQ(nt, k.tail) << k.heading[1];
    EXPECT_EQ(rows, k.rows) << k.heading[1];
    EXPECT_EQ(cols, k.cols) << k.heading[1];
  }
}

TEST_F(Purify, TriangularOrderOfTheBasis)
{
  // Columns: c0 = e0, c1 = e0 + e1 + e2, c2 = e2 + 2e3, c3 = 2e2 + e3,
  // c4 = e3 + e4.
  const std::vector<int64_t> colptr{0, 1, 4, 6, 8, 10};
  const std::vector<int32_t> sub{0, 0, 1, 2, 2, 3, 2, 3, 3, 4};
  const std::vector<double> val{1, 1, 1, 1, 1, 2, 2, 1, 1, 1}, c(5, 0.0), b(5, 1.0), bl(5, 0.0),
      bu(5, INF);
  const simlp_input in = zolmatest::simlpinput(5, colptr, sub, val, c, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  lp.make_rowwise();
  const std::vector<int32_t> heading{4, 3, 2, 1, 0};
  std::vector<int32_t> rows(5, -1), cols(5, -1);
  int32_t nh = -1, nt = -1;
  EXPECT_GT(purify_triangular(sys, lp, heading.data(), &nh, &nt, rows.data(), cols.data()), 0);
  // Row 1 holds c1 alone (rows are taken in increasing order), then row 0
  // holds c0 alone; row 4 holds c4 alone. Rows 2 and 3 with c2 and c3 are the bump (in increasing
  // row order and in heading order): both columns keep two entries there, so there is no tail.
  EXPECT_EQ(nh, 3);
  EXPECT_EQ(nt, 0);
  EXPECT_EQ((std::vector<int32_t>(rows.begin(), rows.begin() + 3)),
            (std::vector<int32_t>{1, 0, 4}));
  EXPECT_EQ((std::vector<int32_t>(cols.begin(), cols.begin() + 3)),
            (std::vector<int32_t>{1, 0, 4}));
  EXPECT_EQ((std::vector<int32_t>(rows.begin() + 3, rows.end())), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ((std::vector<int32_t>(cols.begin() + 3, cols.end())), (std::vector<int32_t>{3, 2}));
  // A basis of logicals but for c4 = e4 + e3 at row 3's position: the
  // logicals of rows 0, 1, 2, 4 are head pairs; c4 is in row 3 alone then.
  const std::vector<int32_t> logicals{5, 6, 7, 4, 9};
  EXPECT_GT(purify_triangular(sys, lp, logicals.data(), &nh, &nt, rows.data(), cols.data()), 0);
  EXPECT_EQ(nh + nt, 5);
  std::vector<int32_t> sr = rows, sc = cols, sh = logicals;
  std::sort(sr.begin(), sr.end());
  std::sort(sc.begin(), sc.end());
  std::sort(sh.begin(), sh.end());
  EXPECT_EQ(sr, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(sc, sh);
}

// A chain of M rows: basic x_i = 2e_i + e_{i+1} (x_last = 2e_last) and
// nonbasic y_i = e_i, every column between 0 and 10.
struct Chain {
  const int32_t m, n;
  std::vector<int64_t> colptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, c, b, bl, bu;
  simlp_input in;
  explicit Chain(int32_t rows) : m(rows), n(2 * rows), c(n, 0.0), b(m, 1.0), bl(n, 0.0), bu(n, 10.0)
  {
    for (int32_t i = 0; i < m; ++i) {
      sub.push_back(i);
      val.push_back(2.0);
      if (i + 1 < m) {
        sub.push_back(i + 1);
        val.push_back(1.0);
      }
      colptr.push_back(static_cast<int64_t>(sub.size()));
    }
    for (int32_t i = 0; i < m; ++i) {
      sub.push_back(i);
      val.push_back(1.0);
      colptr.push_back(static_cast<int64_t>(sub.size()));
    }
    in = zolmatest::simlpinput(m, colptr, sub, val, c, b, bl, bu);
  }
  // The x_i basic at reduced cost 1, so dual interior; the y_i at their
  // lower bounds with reduced cost 1/4; the logicals fixed.
  void start(std::vector<double> &d, std::vector<uint8_t> &status, std::vector<int32_t> &head) const
  {
    d.assign(static_cast<size_t>(n + m), 0.0);
    status.assign(static_cast<size_t>(n + m), SIM_LL);
    head.clear();
    for (int32_t i = 0; i < m; ++i) {
      d[i] = 1.0;
      status[i] = SIM_BS;
      head.push_back(i);
      d[m + i] = 0.25;
      status[n + i] = SIM_EQ;
    }
  }
};

// The columns of a problem built one by one, with the reduced costs of a
// dual push's start and the columns to make basic.
struct Columns {
  std::vector<int64_t> colptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val, d0;
  std::vector<uint8_t> basic;
  std::vector<double> c, b, bl, bu;
  void add(std::vector<std::pair<int32_t, double>> e, double dj, bool isbasic)
  {
    std::sort(e.begin(), e.end());
    for (auto [i, v] : e) {
      sub.push_back(i);
      val.push_back(v);
    }
    colptr.push_back(static_cast<int64_t>(sub.size()));
    d0.push_back(dj);
    basic.push_back(isbasic ? 1 : 0);
  }
  int32_t n() const { return static_cast<int32_t>(d0.size()); }
  // The engine's input on m rows (over this record, which must outlive
  // it): no costs, right-hand sides 1, every column between 0 and 10.
  simlp_input input(int32_t m)
  {
    c.assign(static_cast<size_t>(n()), 0.0);
    b.assign(static_cast<size_t>(m), 1.0);
    bl.assign(static_cast<size_t>(n()), 0.0);
    bu.assign(static_cast<size_t>(n()), 10.0);
    return zolmatest::simlpinput(m, colptr, sub, val, c, b, bl, bu);
  }
  // The start of the push on m rows: the reduced costs d0 (zero on the
  // logicals), the marked columns basic, the others at their lower bounds,
  // the logicals fixed.
  void start(int32_t m, std::vector<double> &d, std::vector<uint8_t> &status,
             std::vector<int32_t> &head) const
  {
    d = d0;
    d.resize(static_cast<size_t>(n() + m), 0.0);
    status.assign(static_cast<size_t>(n() + m), SIM_LL);
    head.clear();
    for (int32_t j = 0; j < n(); ++j)
      if (basic[j]) {
        status[j] = SIM_BS;
        head.push_back(j);
      }
    for (int32_t i = 0; i < m; ++i) status[n() + i] = SIM_EQ;
  }
};

// A basis of the view: m distinct basic columns, the heading and the
// statuses agreeing, and a factor without a repair.
void expectbasis(sysenvt *sys, const lopro &lp, const std::vector<int32_t> &head,
                 const std::vector<uint8_t> &status, const std::string &tag)
{
  ASSERT_EQ(static_cast<int32_t>(head.size()), lp.m) << tag;
  std::vector<int32_t> sorted = head;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << tag;
  EXPECT_EQ(std::count(status.begin(), status.end(), SIM_BS), lp.m) << tag;
  for (int32_t j : head) EXPECT_EQ(status[j], SIM_BS) << tag << " " << j;
  simfactor<double> fac;
  fac.create(sys, lp.m);
  std::vector<int32_t> dropped, h = head;
  fac.factor(lp, h.data(), &dropped);
  EXPECT_TRUE(dropped.empty()) << tag;
}

// A chain: basic x_i = 2e_i + e_{i+1} (x_last = 2e_last), each with reduced
// cost 1 and lower bound 0, so dual interior; nonbasic y_i = e_i at its
// lower bound with reduced cost 1/4. Row 0 holds x_0 alone; its step along
// that row lets y_0 enter, which leaves x_1 alone in row 1, and so on down
// the chain. From PURIFY_DUAL_SINGLETON_MIN dual-interior columns on, the
// steps come from the rows of A without a factor, below it from the
// factor; the outcome is the same. The reduced costs move only by a
// change of the duals (read off the logicals), and end correctly signed.
TEST_F(Purify, DualPushTakesRowSingletonsWithoutAFactor)
{
  constexpr double TOL = 1e-9;
  for (const int32_t M : {static_cast<int32_t>(PURIFY_DUAL_SINGLETON_MIN) - 1,
                          static_cast<int32_t>(PURIFY_DUAL_SINGLETON_MIN), 1500}) {
    const Chain ch(M);
    const int32_t n = ch.n;
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, ch.in, false));
    std::vector<double> d;
    std::vector<uint8_t> status;
    std::vector<int32_t> head;
    ch.start(d, status, head);
    const std::vector<double> d0 = d;
    purify_crashinfo info;
    info.condition = true;
    ASSERT_TRUE(purify_dual(sys, lp, d, status, head, TOL, info));
    const bool singletons = M >= PURIFY_DUAL_SINGLETON_MIN;
    EXPECT_EQ(info.dualsingletons, singletons ? M : 0) << M;
    EXPECT_EQ(info.dualpivots, M) << M;
    // The basis of the y_i is a row-singleton triangle of single entries,
    // factored whole (the identity) only without the singleton pass.
    EXPECT_EQ(info.dualbasicsingletons, M) << M;
    EXPECT_EQ(info.dualrowsingletons, M) << M;
    EXPECT_EQ(info.dualbasicleft, 0) << M;
    EXPECT_EQ(info.dualbasicmax, 0.0) << M;
    if (singletons) {
      EXPECT_EQ(info.dualcond, INF) << M;
      EXPECT_EQ(info.duallnnz, -1) << M;
    } else {
      EXPECT_NEAR(info.dualcond, 1.0, 1e-12) << M;
      EXPECT_GE(info.dualunnz, M) << M;
    }
    for (int32_t i = 0; i < M; ++i) {
      EXPECT_EQ(head[i], M + i) << M << " " << i;
      EXPECT_EQ(status[i], SIM_LL) << M << " " << i;
      EXPECT_EQ(d[M + i], 0.0) << M << " " << i;
      EXPECT_NEAR(d[i], i + 1 < M ? 0.25 : 0.5, 1e-15) << M << " " << i;
    }
    // d − d0 = −Aᵀ(y − y0) with y − y0 = −(d − d0) on the logicals.
    for (int32_t j = 0; j < n; ++j) {
      double change = 0.0;
      for (int64_t e = ch.colptr[j]; e < ch.colptr[j + 1]; ++e)
        change += ch.val[e] * (d[n + ch.sub[e]] - d0[n + ch.sub[e]]);
      EXPECT_NEAR(d[j] - d0[j], change, 1e-14) << M << " " << j;
    }
  }
}

// The pushes report their progress by work units: with an interval of
// one unit every dual step is reported, with the columns still to push,
// and a stop answer ends the push there; the basis stays one.
TEST_F(Purify, DualPushReportsProgressAndStops)
{
  constexpr int32_t M = 40;
  // Basic x_i = 2e_i + e_{i+1}, dual interior; nonbasic y_i = e_i.
  const Chain ch(M);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, ch.in, false));
  struct seen {
    int32_t stopat;
    std::vector<int32_t> events;
    std::vector<int64_t> remaining;
    const purify_crashinfo *info;
  };
  for (const int32_t stopat : {-1, 5}) {
    std::vector<double> d;
    std::vector<uint8_t> status;
    std::vector<int32_t> head;
    ch.start(d, status, head);
    purify_crashinfo info;
    seen rec{stopat, {}, {}, &info};
    purify_progressstate prog;
    prog.fn = [](void *h, int32_t event) -> int32_t {
      auto *r = static_cast<seen *>(h);
      r->events.push_back(event);
      if (event == PURIFY_EVENT_DUAL) r->remaining.push_back(r->info->dualremaining);
      return static_cast<int32_t>(r->events.size()) == r->stopat ? 1 : 0;
    };
    prog.handle = &rec;
    prog.interval = 1;
    prog.heartbeat = 1000000000;
    ASSERT_TRUE(purify_dual(sys, lp, d, status, head, 1e-9, info, nullptr, &prog));
    EXPECT_EQ(prog.stopped(), stopat > 0);
    for (int32_t e : rec.events) EXPECT_EQ(e, PURIFY_EVENT_DUAL);
    ASSERT_FALSE(rec.remaining.empty());
    for (size_t k = 1; k < rec.remaining.size(); ++k)
      EXPECT_LE(rec.remaining[k], rec.remaining[k - 1]);
    if (stopat < 0) {
      EXPECT_EQ(info.dualpivots, M);
      EXPECT_EQ(rec.remaining.back(), 0);
    } else {
      EXPECT_EQ(static_cast<int32_t>(rec.events.size()), stopat);
      EXPECT_LT(info.dualpivots, M);
      EXPECT_GT(rec.remaining.back(), 0);
    }
    EXPECT_EQ(std::count(status.begin(), status.end(), SIM_BS), M);
    for (int32_t j : head) EXPECT_EQ(status[j], SIM_BS);
  }
}

// Blocks of two rows: basic x = e_r + e_s and w = e_r − e_s, both dual
// interior (reduced cost 1, lower bound 0), so that no row holds a single
// basic column; nonbasic y_r = e_r at reduced cost 1/4, and a nonbasic
// z = e_s + e_r' from each block into the next at reduced cost zc, which
// can enter and tie the blocks together. From PURIFY_DUAL_SINGLETON_MIN
// dual-interior columns on, the blocks are pushed on factors of their own
// parts of the basis; below it on the factor of the whole basis. Either
// way the reduced costs move only by a change of the duals, the basic ones
// end at zero, the nonbasic ones correctly signed, and the basis is one,
// also when a part is singular and its factor puts a row logical in.
TEST_F(Purify, DualPushSolvesPartsOfTheBasisOnTheirOwnFactors)
{
  constexpr double TOL = 1e-9;
  const struct {
    int32_t blocks;
    double zc;
    bool parts;
    bool singular;  // the first block's w equals its x: its part is repaired
  } cases[] = {{400, 0.05, false, false},
               {800, 10.0, true, false},
               {800, 0.05, true, false},
               {800, 0.05, true, true},
               {1500, 0.3, true, false}};
  for (const auto &k : cases) {
    const int32_t M = 2 * k.blocks;
    Columns cols;
    for (int32_t b = 0; b < k.blocks; ++b) {
      const int32_t r = 2 * b, s = 2 * b + 1;
      cols.add({{r, 1.0}, {s, 1.0}}, 1.0, true);
      cols.add({{r, 1.0}, {s, b == 0 && k.singular ? 1.0 : -1.0}}, 1.0, true);
      cols.add({{r, 1.0}}, 0.25, false);
      if (b + 1 < k.blocks) cols.add({{s, 1.0}, {s + 1, 1.0}}, k.zc, false);
    }
    const std::vector<int64_t> &colptr = cols.colptr;
    const std::vector<int32_t> &sub = cols.sub;
    const std::vector<double> &val = cols.val, &d0 = cols.d0;
    const int32_t n = cols.n();
    const simlp_input in = cols.input(M);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, in, false));
    std::vector<double> d;
    std::vector<uint8_t> status;
    std::vector<int32_t> head;
    cols.start(M, d, status, head);
    purify_crashinfo info;
    ASSERT_TRUE(purify_dual(sys, lp, d, status, head, TOL, info));
    const std::string tag =
        std::to_string(k.blocks) + " " + std::to_string(k.zc) + " " + std::to_string(k.singular);
    EXPECT_EQ(info.dualinparts > 0, k.parts) << tag;
    EXPECT_EQ(info.dualparts > 0, k.parts) << tag;
    EXPECT_EQ(info.dualsingletons, 0) << tag;
    // A singular part is repaired once, by one row logical; with z too
    // dear to enter, every block stays a part of its own two rows.
    EXPECT_EQ(info.dualpartrepairs, k.singular ? 1 : 0) << tag;
    EXPECT_EQ(info.dualpartreplaced, k.singular ? 1 : 0) << tag;
    if (k.zc == 10.0) EXPECT_EQ(info.dualpartpairs, k.blocks) << tag;
    EXPECT_EQ(info.dualfailed, 0) << tag;
    EXPECT_EQ(info.dualbasicleft, 0) << tag;
    // A basis: m distinct basic columns, the head and the statuses
    // agreeing; nonsingular: it factors without a repair.
    expectbasis(sys, lp, head, status, tag);
    for (int32_t j = 0; j < n; ++j) {
      if (status[j] == SIM_BS) EXPECT_NEAR(d[j], 0.0, 1e-12) << tag << " " << j;
      if (status[j] == SIM_LL) EXPECT_GE(d[j], -TOL) << tag << " " << j;
      double change = 0.0;
      for (int64_t e = colptr[j]; e < colptr[j + 1]; ++e) change += val[e] * d[n + sub[e]];
      // d − d0 = −Aᵀ(y − y0) with y − y0 = −(d − d0) on the logicals,
      // whose starting reduced costs are zero: on every column, basic ones
      // included, so that a step on a part whose rows of the inverse were
      // not those of the whole basis shows.
      EXPECT_NEAR(d[j] - d0[j], change, 1e-12) << tag << " " << j;
    }
  }
}

// The block pass on random problems: blocks of two and three rows (no row
// with a single basic column), every basic column dual interior, random
// nonbasic columns within and across neighbouring blocks with random
// reduced costs. Whatever the steps did, the reduced costs moved only by a
// change of the duals, the nonbasic ones keep their signs and the basis
// stays one (nonsingular, the heading and statuses agreeing).
TEST_F(Purify, DualPushBlockPassOnRandomBlocks)
{
  constexpr double TOL = 1e-9;
  for (uint32_t seed : {1u, 2u, 3u}) {
    uint32_t state = seed * 2654435761u;
    auto next = [&] {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      return state;
    };
    auto uniform = [&] { return (next() % 1000000) / 1000000.0; };
    Columns cols;
    const auto column = [&](std::vector<std::pair<int32_t, double>> e, double dj, bool isbasic) {
      cols.add(std::move(e), dj, isbasic);
    };
    int32_t M = 0;
    while (M < 2400) {
      const int32_t k = 2 + static_cast<int32_t>(next() % 2), r = M;
      // k basic columns on k rows: a dense block of distinct values.
      for (int32_t c = 0; c < k; ++c) {
        std::vector<std::pair<int32_t, double>> e;
        for (int32_t i = 0; i < k; ++i) e.push_back({r + i, i == c ? 4.0 : 1.0 + uniform()});
        column(e, 0.5 + uniform(), true);
      }
      // Nonbasic columns: one inside, one into the next block.
      column({{r + static_cast<int32_t>(next() % k), 1.0}}, uniform(), false);
      column({{r + k - 1, 1.0}, {r + k, 0.5 + uniform()}}, uniform(), false);
      M += k;
    }
    // The last link points past the last row: drop that entry.
    if (cols.sub.back() == M) {
      cols.sub.pop_back();
      cols.val.pop_back();
      --cols.colptr.back();
    }
    const std::vector<int64_t> &colptr = cols.colptr;
    const std::vector<int32_t> &sub = cols.sub;
    const std::vector<double> &val = cols.val, &d0 = cols.d0;
    const int32_t n = cols.n();
    const simlp_input in = cols.input(M);
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, in, false));
    std::vector<double> d;
    std::vector<uint8_t> status;
    std::vector<int32_t> head;
    cols.start(M, d, status, head);
    ASSERT_EQ(static_cast<int32_t>(head.size()), M);
    purify_crashinfo info;
    ASSERT_TRUE(purify_dual(sys, lp, d, status, head, TOL, info));
    const std::string tag = std::to_string(seed);
    EXPECT_EQ(info.dualinterior, M) << tag;
    EXPECT_GT(info.dualparts, 0) << tag;
    expectbasis(sys, lp, head, status, tag);
    for (int32_t j = 0; j < n; ++j) {
      if (status[j] == SIM_LL) EXPECT_GE(d[j], -1e-7) << tag << " " << j;
      double change = 0.0;
      for (int64_t e = colptr[j]; e < colptr[j + 1]; ++e) change += val[e] * d[n + sub[e]];
      EXPECT_NEAR(d[j] - d0[j], change, 1e-9) << tag << " " << j;
    }
  }
}

using lotest::Instance;
using lotest::negateobjective;
using lotest::readinstance;

// How a run is set up: the parameters that choose the driver's path.
struct Path {
  const char *name;
  bool maximize;
  int32_t solveform, folding, presolve, optimizer;
};

const Path kPaths[] = {
    {"plain", false, ZLM_SOLVE_PRIMAL, ZLM_FOLDING_MODE_OFF, ZLM_PRESOLVE_MODE_ON,
     ZLM_OPTIMIZER_FREE},
    {"maximized", true, ZLM_SOLVE_PRIMAL, ZLM_FOLDING_MODE_OFF, ZLM_PRESOLVE_MODE_ON,
     ZLM_OPTIMIZER_FREE},
    {"dualized", false, ZLM_SOLVE_DUAL, ZLM_FOLDING_MODE_OFF, ZLM_PRESOLVE_MODE_ON,
     ZLM_OPTIMIZER_FREE},
    {"folded", false, ZLM_SOLVE_PRIMAL, ZLM_FOLDING_MODE_FORCE, ZLM_PRESOLVE_MODE_ON,
     ZLM_OPTIMIZER_FREE},
    {"no presolve", false, ZLM_SOLVE_PRIMAL, ZLM_FOLDING_MODE_OFF, ZLM_PRESOLVE_MODE_OFF,
     ZLM_OPTIMIZER_FREE},
    {"concurrent", false, ZLM_SOLVE_PRIMAL, ZLM_FOLDING_MODE_OFF, ZLM_PRESOLVE_MODE_ON,
     ZLM_OPTIMIZER_CONCURRENT},
};

// The default optimizer on an instance: an interior and a basic solution,
// the basic one at the reference within 1e-9 relative, with a valid basis.
class BasisIdentification : public ::testing::TestWithParam<Instance> {};

TEST_P(BasisIdentification, BasicSolutionAtTheReference)
{
  const Instance &c = GetParam();
  const bool small =
      std::string(c.file) == "afiro.mps.gz" || std::string(c.file) == "25fv47.mps.gz";
  for (const Path &path : kPaths) {
    if (!small && std::string(path.name) != "plain") continue;
    const std::string what = std::string(c.file) + " " + path.name;
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = readinstance(env, c.file);
    ASSERT_NE(task, nullptr);
    double optimum = c.optimum;
    if (path.maximize) {
      negateobjective(task);
      optimum = -optimum;
    }
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, path.solveform), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_FOLDING_USE, path.folding), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, path.presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, path.optimizer), 0);
    // On one thread the concurrent optimizer is its interior point alone,
    // whose answer the basis identification takes (on more a simplex
    // member may win and leave no interior solution).
    if (path.optimizer == ZLM_OPTIMIZER_CONCURRENT)
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMrescodee trm;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0) << what;
    // perold's interior point may stall a little short of its gap (2.7e-8
    // against 1e-8) with most of OpenBLAS's dense kernels; its answer meets
    // the near tolerance and is OPTIMAL, and the basis identification from
    // it must still reach the optimum.
    const bool maystall = std::string(c.file) == "perold.mps.gz";
    EXPECT_TRUE(trm == ZLM_RES_OK || (maystall && trm == ZLM_RES_TRM_STALL)) << what << " " << trm;
    const double scale = 1.0 + std::fabs(optimum);
    const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    // woodw's interior point ends at its feasibility tolerance on the
    // scaled, reduced problem; after the postsolve its rows miss it by 10 to
    // 15 times with some of OpenBLAS's dense kernels, and the driver then
    // hands the interior solution out as unknown beside the optimal basic
    // one (an interior optimum is held to 10 times its tolerances).
    const bool mayfailcheck = std::string(c.file) == "woodw.mps.gz";
    if (!(mayfailcheck && itr.solsta == ZLM_SOL_STA_UNKNOWN)) {
      EXPECT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL) << what;
      EXPECT_NEAR(zolmatest::check(p, itr, 1.0, 1e-6).pobj, optimum, 1e-6 * scale) << what;
    }
    lotest::expectbasicoptimum(task, p, optimum, what);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

INSTANTIATE_TEST_SUITE_P(Netlib, BasisIdentification, ::testing::ValuesIn(lotest::kNetlib),
                         lotest::instancename);

// ZLM_IPAR_INTPNT_BASIS: never gives no basic solution; the progress codes
// of an identification come in their order, its primal-dual simplex
// clean-up's among them; a stop asked at its begin, or at a report of the
// clean-up, ends the run with the interior solution alone.
TEST(BasisIdentificationSettings, SwitchAndProgressCodes)
{
  const struct {
    const char *what;
    int32_t basis;
    int32_t stop;  // the code a stop is asked at (−1: none)
    bool basic;
    ZLMrescodee trm;
  } cases[] = {{"always", ZLM_BI_ALWAYS, -1, true, ZLM_RES_OK},
               {"never", ZLM_BI_NEVER, -1, false, ZLM_RES_OK},
               {"stopped", ZLM_BI_ALWAYS, ZLM_CALLBACK_BEGIN_BI, false, ZLM_RES_TRM_USER_CALLBACK},
               {"stopped in the clean-up", ZLM_BI_ALWAYS,
                ZLM_CALLBACK_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX, false, ZLM_RES_TRM_USER_CALLBACK}};
  for (const auto &k : cases) {
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = readinstance(env, "afiro.mps.gz");
    lotest::CodeRecorder seen;
    seen.stopat = k.stop;
    ASSERT_EQ(ZLM_putcallbackfunc(task, lotest::CodeRecorder::record, &seen), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, k.basis), 0);
    ZLMrescodee trm;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0) << k.what;
    EXPECT_EQ(trm, k.trm) << k.what;
    ZLMbooleant itr = 0, bas = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITR, &itr), 0);
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &bas), 0);
    EXPECT_TRUE(itr) << k.what;
    EXPECT_EQ(bas != 0, k.basic) << k.what;
    const auto at = [&](int32_t code) {
      return std::find(seen.codes.begin(), seen.codes.end(), code) - seen.codes.begin();
    };
    const auto none = static_cast<std::ptrdiff_t>(seen.codes.size());
    if (k.basis == ZLM_BI_NEVER) {
      EXPECT_EQ(at(ZLM_CALLBACK_BEGIN_BI), none) << k.what;
    } else if (k.stop < 0) {
      const int32_t order[] = {ZLM_CALLBACK_END_INTPNT,
                               ZLM_CALLBACK_BEGIN_BI,
                               ZLM_CALLBACK_BEGIN_BI_INITIALIZE,
                               ZLM_CALLBACK_END_BI_INITIALIZE,
                               ZLM_CALLBACK_BEGIN_BI_PRIMAL,
                               ZLM_CALLBACK_END_BI_PRIMAL,
                               ZLM_CALLBACK_BEGIN_BI_DUAL,
                               ZLM_CALLBACK_END_BI_DUAL,
                               ZLM_CALLBACK_BEGIN_BI_OPTIMIZER,
                               ZLM_CALLBACK_BEGIN_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
                               ZLM_CALLBACK_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
                               ZLM_CALLBACK_END_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
                               ZLM_CALLBACK_END_BI_OPTIMIZER,
                               ZLM_CALLBACK_END_BI};
      for (size_t t = 0; t + 1 < std::size(order); ++t) {
        ASSERT_LT(at(order[t + 1]), none) << order[t + 1];
        EXPECT_LT(at(order[t]), at(order[t + 1])) << order[t];
      }
      double bitime = -1.0;
      ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_BI_TIME, &bitime), 0);
      EXPECT_GE(bitime, 0.0);
    } else if (k.stop == ZLM_CALLBACK_BEGIN_BI) {
      EXPECT_LT(at(ZLM_CALLBACK_END_BI), none) << k.what;
      EXPECT_EQ(at(ZLM_CALLBACK_BEGIN_BI_INITIALIZE), none) << k.what;
    } else {
      // The clean-up ends at the stop: no code of it or of the engine's
      // runs after it follows, but the identification's end does.
      EXPECT_EQ(std::count(seen.codes.begin(), seen.codes.end(), k.stop), 1) << k.what;
      EXPECT_EQ(at(ZLM_CALLBACK_END_BI_OPTIMIZER_PRIMAL_DUAL_SIMPLEX), none) << k.what;
      EXPECT_EQ(at(ZLM_CALLBACK_END_BI_OPTIMIZER), none) << k.what;
      EXPECT_LT(at(ZLM_CALLBACK_END_BI), none) << k.what;
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace

// Where nearly every column blocks (copies of a transport from the slack
// basis of fixed logicals: a column entering for each row), the groups
// fall to single columns; every column still ends on a bound or in the
// basis, and the counts of the pushes add up.
TEST_F(Purify, PrimalPushWhereNearlyEveryColumnBlocks)
{
  TransportStart st(400);
  ASSERT_TRUE(st.built);
  const lopro &lp = st.lp;
  purify_handover hand;
  hand.fac = std::make_unique<simfactor<double>>();
  hand.head = &st.head;
  hand.fac->create(sys, lp.m);
  std::vector<int32_t> h(st.head), dropped;
  hand.fac->factor(lp, h.data(), &dropped);
  hand.current = true;
  purify_crashinfo info;
  ASSERT_TRUE(purify_primal(sys, lp, st.x, st.status, st.head, 1e-9, info, nullptr, &hand));
  expectbasicfeasible(lp, st.tp.b, st.x, st.status, st.head);
  EXPECT_EQ(info.primalremaining, 0);
  EXPECT_GE(info.pushpivots, lp.m / 2);
  EXPECT_EQ(info.primaldistance, 0.0);
  EXPECT_TRUE(hand.current);
}
