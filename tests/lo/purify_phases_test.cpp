// Which pushes basis identification runs by the status of the interior
// point, the objective's direction of the primal push, and the primal ray
// search's steps counted against the progress budget.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "common/simlpinput.h"
#include "common/sysenvtest.h"
#include "cpub/sysenv.h"
#include "lo/purify.h"
#include "prslv/lo.h"
#include "simng/lopro.h"
#include "simng/simcodes.h"
#include "simng/simtask.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

class PurifyPhases : public SysEnvTest {};

TEST(PurifyPhaseTable, PushesByTheStatusOfThePoint)
{
  const struct {
    int32_t w;
    bool primal, objective, dual, raysearch;
  } cases[] = {
      {LO_SOL_STA_UNKNOWN, true, false, true, false},
      {LO_SOL_STA_OPTIMAL, true, false, true, false},
      {LO_SOL_STA_PRIM_FEAS, true, true, false, false},
      {LO_SOL_STA_DUAL_FEAS, false, false, true, true},
      {LO_SOL_STA_PRIM_INFEAS_CER, false, false, true, true},
      {LO_SOL_STA_DUAL_INFEAS_CER, true, true, false, false},
      {6, false, false, false, false},
      {-1, false, false, false, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.w);
    const purify_phaseplan plan = purify_phases(k.w);
    EXPECT_EQ(plan.primal, k.primal);
    EXPECT_EQ(plan.objective, k.objective);
    EXPECT_EQ(plan.dual, k.dual);
    EXPECT_EQ(plan.raysearch, k.raysearch);
  }
  // The engine's codes map onto the same statuses.
  const int32_t engine[6][2] = {{SIM_SOLSTA_UNKNOWN, LO_SOL_STA_UNKNOWN},
                                {SIM_SOLSTA_OPTIMAL, LO_SOL_STA_OPTIMAL},
                                {SIM_SOLSTA_PRIMAL_FEAS, LO_SOL_STA_PRIM_FEAS},
                                {SIM_SOLSTA_DUAL_FEAS, LO_SOL_STA_DUAL_FEAS},
                                {SIM_SOLSTA_PRIMAL_INFEAS_CER, LO_SOL_STA_PRIM_INFEAS_CER},
                                {SIM_SOLSTA_DUAL_INFEAS_CER, LO_SOL_STA_DUAL_INFEAS_CER}};
  for (const auto &e : engine) EXPECT_EQ(purify_lostatus(e[0]), e[1]) << e[0];
}

// x1 + x2 + x3 = 1 with x ≥ 0, x1, x2 ≤ 1 and x3 ≥ 0 basic; the point
// (0.5, 0.5, 0) puts both x1 and x2 between their bounds. Every run of the
// identification from it shows the pushes the point's status asks for, in
// their order.
TEST_F(PurifyPhases, IdentificationRunsThePushesOfTheStatus)
{
  const std::vector<int64_t> colptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1, 1, 1}, c{-1, -1, 0}, b{1}, bl{0, 0, 0}, bu{10, 10, INF};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  const std::vector<double> x{0.5, 0.5, 1e-10}, slx{1e-10, 1e-10, 1.0}, sux{0, 0, 0};
  const struct {
    int32_t status;
    std::vector<int32_t> phases;
  } cases[] = {
      {SIM_SOLSTA_UNKNOWN, {PURIFY_EVENT_BEGIN_PRIMAL, PURIFY_EVENT_BEGIN_DUAL}},
      {SIM_SOLSTA_OPTIMAL, {PURIFY_EVENT_BEGIN_PRIMAL, PURIFY_EVENT_BEGIN_DUAL}},
      {SIM_SOLSTA_PRIMAL_FEAS, {PURIFY_EVENT_BEGIN_PRIMAL}},
      {SIM_SOLSTA_DUAL_FEAS, {PURIFY_EVENT_BEGIN_DUAL}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.status);
    std::vector<int32_t> events;
    const purify_progressfn fn = [](void *h, int32_t event) -> int32_t {
      auto *e = static_cast<std::vector<int32_t> *>(h);
      if (event == PURIFY_EVENT_BEGIN_PRIMAL || event == PURIFY_EVENT_BEGIN_DUAL)
        e->push_back(event);
      return 0;
    };
    purify_settings set;
    simtask_result res;
    bool verified = false;
    purify_stats stats;
    EXPECT_EQ(purify_optimize(sys, in, set, {x.data(), slx.data(), sux.data()}, k.status, fn,
                              &events, res, &verified, stats),
              PURIFY_RES_OK);
    EXPECT_EQ(stats.phases, k.phases);
    EXPECT_EQ(events, k.phases);
    // The clean-up still ends at the optimum.
    ASSERT_TRUE(verified);
    EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  }
}

// minimize x1 − x2 subject to x1 + x2 + x3 = 2, 0 ≤ x1, x2 ≤ 1, x3 ≥ 0
// basic, from x1 = x2 = 0.5 held at their lower bounds by status: the
// plain push takes both down to 0 (x3 = 2); by the objective x2, whose
// reduced cost on that basis is −1, goes up to its bound 1 instead.
TEST_F(PurifyPhases, ObjectiveDirectionSendsAColumnToTheBoundThatLowersIt)
{
  const std::vector<int64_t> colptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1, 1, 1}, c{1, -1, 0}, b{2}, bl{0, 0, 0}, bu{1, 1, INF};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  for (const bool objective : {false, true}) {
    SCOPED_TRACE(objective);
    std::vector<double> x{0.5, 0.5, 1.0, 0.0};
    std::vector<uint8_t> status{SIM_LL, SIM_LL, SIM_BS, SIM_EQ};
    std::vector<int32_t> head{2};
    purify_crashinfo info;
    ASSERT_TRUE(purify_primal(sys, lp, x, status, head, 1e-9, info, nullptr, nullptr, nullptr,
                              nullptr, objective));
    EXPECT_EQ(status[0], SIM_LL);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(status[1], objective ? SIM_UL : SIM_LL);
    EXPECT_EQ(x[1], objective ? 1.0 : 0.0);
    EXPECT_DOUBLE_EQ(x[2], objective ? 1.0 : 2.0);
  }
}

// minimize −x1 subject to x1 − x2 + x3 = 0, x ≥ 0, x3 ≤ 2 basic at 0: the
// ray search first exchanges x1 and x3, and finds the ray in its second
// step. A time limit answered once the push itself is done ends the search
// after its first step, without the ray: the steps report their work.
TEST_F(PurifyPhases, TimeLimitStopsThePrimalRaySearch)
{
  const std::vector<int64_t> colptr{0, 1, 2, 3};
  const std::vector<int32_t> sub{0, 0, 0};
  const std::vector<double> val{1, -1, 1}, c{-1, 0, 0}, b{0}, bl{0, 0, 0}, bu{INF, INF, 2};
  const simlp_input in = zolmatest::simlpinput(1, colptr, sub, val, c, b, bl, bu);
  lopro lp;
  ASSERT_TRUE(lopro_build(lp, in, false));
  struct Calls {
    int32_t seen = 0, stopat = -1;
  };
  const purify_progressfn fn = [](void *h, int32_t) -> int32_t {
    auto *k = static_cast<Calls *>(h);
    ++k->seen;
    return k->seen == k->stopat ? 1 : 0;
  };
  auto run = [&](Calls &calls, purify_ray *ray, std::vector<int32_t> &head,
                 purify_progressstate &prog) {
    std::vector<double> x{0.0, 0.0, 0.0, 0.0};
    std::vector<uint8_t> status{SIM_LL, SIM_LL, SIM_BS, SIM_EQ};
    head = {2};
    purify_crashinfo info;
    prog.fn = fn;
    prog.handle = &calls;
    prog.interval = 1;
    prog.heartbeat = INT64_MAX;
    ASSERT_TRUE(purify_primal(sys, lp, x, status, head, 1e-9, info, nullptr, nullptr, &prog, ray));
  };
  // The calls of the push alone.
  Calls pushonly;
  std::vector<int32_t> head;
  purify_progressstate p0;
  run(pushonly, nullptr, head, p0);
  EXPECT_EQ(p0.status, 0);
  // With the search and no limit: the ray, after more calls.
  Calls free;
  purify_ray ray;
  purify_progressstate p1;
  run(free, &ray, head, p1);
  EXPECT_TRUE(ray.found);
  EXPECT_GT(free.seen, pushonly.seen);
  // The limit at the first call after the push's.
  Calls limited;
  limited.stopat = pushonly.seen + 1;
  purify_ray none;
  purify_progressstate p2;
  run(limited, &none, head, p2);
  EXPECT_EQ(p2.status, PURIFY_RES_TIME_LIMIT);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(head[0], 0);  // the first step was taken
}

}  // namespace
