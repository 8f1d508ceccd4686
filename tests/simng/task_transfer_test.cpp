// Handing a task's state over to another number type: what moves, what is
// converted and how, the work charged, and the refusals that leave the old
// state untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "cpub/ddnum.h"
#include "simng/simalg.h"
#include "simng/simcodes.h"
#include "simng/simstate.h"
#include "simng/task.h"
#include "simng/task_fixture.h"

namespace {

using simtask_test::Env;

template <class R>
std::unique_ptr<simtask_state<R>> sample_state()
{
  auto st = std::make_unique<simtask_state<R>>();
  st->solsta = SIM_SOLSTA_PRIMAL_FEAS;
  st->primal_status = 3;
  st->has_basis = true;
  st->colsta = {SIM_BS, SIM_LL, SIM_UL};
  st->head = {0};
  st->x = {R(1.0), R(2.5), R(-3.0)};
  st->y = {R(0.5)};
  st->s = {R(0.0), R(1.0), R(-1.0)};
  simstep_push(st->steps, SIMSTEP_SEEK_OPTIMAL_DUAL, simstep_frame{});
  st->crash_rows = {2};
  st->dual_crash_rule = 0;
  st->primal_crash_rule = 1;
  st->dual_long_step = 2;
  return st;
}

TEST(TaskTransfer, DoubleToDoubleDoubleWidensExactlyAndMovesTheSteps)
{
  Env env;
  if (!ddnum_hasfma(env.sys)) GTEST_SKIP() << "no fused multiply-add";
  simtask_info info{};
  auto old = sample_state<R64>();
  simstate_holder next;
  simstate_switch_from(env.sys, old, next, SIM_STATETYPE_R128, info);
  EXPECT_EQ(old, nullptr);
  ASSERT_NE(next.s128, nullptr);
  EXPECT_EQ(next.s64, nullptr);
  EXPECT_EQ(next.statetype, SIM_STATETYPE_R128);
  const simtask_state<R128> &nw = *next.s128;
  EXPECT_EQ(nw.solsta, SIM_SOLSTA_PRIMAL_FEAS);
  EXPECT_EQ(nw.primal_status, 3);
  EXPECT_TRUE(nw.has_basis);
  EXPECT_EQ(nw.colsta, (std::vector<uint8_t>{SIM_BS, SIM_LL, SIM_UL}));
  EXPECT_EQ(nw.steps.depth, 1);
  EXPECT_EQ(nw.alg, nullptr);  // factors again when it runs
  // The crash candidates and the algorithm rules go along.
  EXPECT_EQ(nw.crash_rows, (std::vector<int32_t>{2}));
  EXPECT_EQ(nw.dual_crash_rule, 0);
  EXPECT_EQ(nw.primal_crash_rule, 1);
  EXPECT_EQ(nw.dual_long_step, 2);
  ASSERT_EQ(nw.x.size(), 3u);
  EXPECT_EQ(nw.x[1].v.hi, 2.5);
  EXPECT_EQ(nw.x[1].v.lo, 0.0);
  // 7 numbers, 8 bytes read and 16 written each.
  EXPECT_EQ(info.ticks, 7 * 24);
}

TEST(TaskTransfer, DoubleDoubleToDoubleAddsBothParts)
{
  Env env;
  simtask_info info{};
  auto old = sample_state<R128>();
  // 1 + 2⁻⁶⁰ is not a double: the conversion gives the nearest one.
  old->x[0] = R128(ddnum{1.0, std::ldexp(1.0, -60)});
  old->y[0] = R128(ddnum{0.5, std::ldexp(1.0, -52)});
  simtask_state<R64> nw;
  simstate_transfer<R128, R64>(nw, *old, info);
  EXPECT_EQ(nw.x[0], 1.0);
  EXPECT_EQ(nw.y[0], 0.5 + std::ldexp(1.0, -52));
  EXPECT_EQ(nw.s[2], -1.0);
  EXPECT_EQ(old->steps.depth, 0);
  EXPECT_TRUE(old->colsta.empty());
  EXPECT_EQ(info.ticks, 7 * 24);

  // Within one type: copies, 16 or 32 bytes per number.
  simtask_info same{};
  auto a = sample_state<R64>();
  simtask_state<R64> b;
  simstate_transfer<R64, R64>(b, *a, same);
  EXPECT_EQ(b.x, (std::vector<R64>{1.0, 2.5, -3.0}));
  EXPECT_EQ(same.ticks, 7 * 16);
  // Onto itself: nothing happens.
  simstate_transfer<R64, R64>(b, b, same);
  EXPECT_EQ(b.steps.depth, 1);
  EXPECT_EQ(same.ticks, 7 * 16);
}

// The engine's work areas go along with a switch of number type: the
// gradient-score weights and marks follow their columns into the basis the
// new engine state installs (in place of the exact weights it would
// compute), the primal reference weights go as they are; a basis with other
// columns computes its exact weights.
TEST(TaskTransfer, EngineWorkAreasFollowTheBasisToTheOtherType)
{
  Env env;
  if (!ddnum_hasfma(env.sys)) GTEST_SKIP() << "no fused multiply-add";
  simtask_test::TaskPtr t(env.sys);
  simtask_test::load_packing(*t, 3);
  simtask_info info{};
  simtask_settings set;
  auto old = simstate_create<R64>(env.sys, t->problem, set, info);
  old->alg = std::make_unique<simstate<R64>>(old->view, old->set, env.sys);
  simstate<R64> &a = *old->alg;
  simalg_start(a, nullptr);
  const int32_t m = a.m;
  ASSERT_GT(m, 1);
  // Weight 2 + column by position, positions in reverse order; the column
  // at position 0 marked.
  std::reverse(a.head.begin(), a.head.end());
  for (int32_t i = 0; i < m; ++i) a.gsw[i] = 2.0 + a.head[i];
  a.gsw_marks.assign(static_cast<size_t>(m / 32 + 1), 0u);
  a.gsw_marks[0] = 1u;
  a.gsw_valid = true;
  a.colweights.assign(static_cast<size_t>(a.nt), 1.5);
  a.colweights_valid = true;
  const int32_t marked = a.head[0];
  const std::vector<uint8_t> sta = a.colsta;
  const int64_t ticks0 = info.ticks;
  const int64_t points = static_cast<int64_t>(old->x.size() + old->y.size() + old->s.size());
  simtask_state<R128> nw;
  simstate_transfer<R64, R128>(nw, *old, info);
  EXPECT_TRUE(nw.carried.held);
  EXPECT_FALSE(a.gsw_valid);
  EXPECT_FALSE(a.colweights_valid);
  // The point converted (24 per number), the weights copied (16 each), the
  // positions and mark words 8 each.
  EXPECT_EQ(info.ticks - ticks0, 24 * points + 16 * m + 8 * m + 8 * (m / 32 + 1));

  simstate<R128> b(nw.view, nw.set, env.sys);
  simalg_start(b, sta.data(), nullptr, &nw.carried);
  EXPECT_FALSE(nw.carried.held);
  ASSERT_TRUE(b.gsw_valid);
  for (int32_t i = 0; i < m; ++i) {
    EXPECT_EQ(b.gsw[i], 2.0 + b.head[i]);
    EXPECT_EQ((b.gsw_marks[i >> 5] >> (i & 31)) & 1u, b.head[i] == marked ? 1u : 0u);
  }
  EXPECT_NE(b.head[0], marked);  // the positions did move
  ASSERT_TRUE(b.colweights_valid);
  EXPECT_EQ(b.colweights[0], 1.5);

  // Weights kept for a basis of other columns (the structural ones,
  // nonbasic in the crash basis) are not taken.
  simstate_workareas w;
  w.held = w.gsw_valid = true;
  w.gsw.assign(static_cast<size_t>(m), 7.0);
  w.gsw_marks.assign(static_cast<size_t>(m / 32 + 1), ~0u);
  for (int32_t i = 0; i < m; ++i) {
    ASSERT_NE(sta[i], SIM_BS);
    w.head.push_back(i);
  }
  simstate<R128> c(nw.view, nw.set, env.sys);
  simalg_start(c, sta.data(), nullptr, &w);
  ASSERT_TRUE(c.gsw_valid);
  for (int32_t i = 0; i < m; ++i) {
    EXPECT_NE(c.gsw[i], 7.0);
    EXPECT_EQ((c.gsw_marks[i >> 5] >> (i & 31)) & 1u, 0u);
  }
}

TEST(TaskTransfer, UnknownTypeIsRefusedBeforeTheOldStateIsTouched)
{
  Env env;
  simtask_info info{};
  auto old = sample_state<R64>();
  simstate_holder next;
  try {
    simstate_switch_from(env.sys, old, next, 7, info);
    ADD_FAILURE() << "no exception";
  } catch (const sim_res_errorbase &e) {
    EXPECT_EQ(e.res_code(), SIM_RES_INTERNAL);
  }
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->steps.depth, 1);
  EXPECT_EQ(old->x.size(), 3u);
  EXPECT_FALSE(next.has_state());
  EXPECT_EQ(info.ticks, 0);
}

// The state's random generator: seeded from RANDOMSEED (a seed of 0 as
// all bits set) or copied word for word, and carried over a switch of
// number type.
TEST(TaskRandom, SeededOrCopiedAndCarriedOverASwitch)
{
  Env env;
  simtask_test::TaskPtr t(env.sys);
  simtask_test::load_packing(*t, 3);
  simtask_info info{};
  struct Case {
    int64_t seed;
    uint64_t word;
  };
  for (const Case &k : {Case{0, ~0ull}, Case{1, 1}, Case{99, 99}}) {
    simtask_settings set;
    set.lpar[SIM_LPAR_RANDOMSEED] = k.seed;
    // A new state has no perturbation in force; its view's costs and
    // bounds cost 12 ticks per variable (and the view's caches their own).
    info.dinf[SIM_DINF_PERTURB_C] = info.dinf[SIM_DINF_PERTURB_XLO] =
        info.dinf[SIM_DINF_PERTURB_XUP] = 1.0;
    const int64_t ticks0 = info.ticks;
    auto st = simstate_create<R64>(env.sys, t->problem, set, info);
    EXPECT_EQ(info.dinf[SIM_DINF_PERTURB_C], 0.0);
    EXPECT_EQ(info.dinf[SIM_DINF_PERTURB_XLO], 0.0);
    EXPECT_EQ(info.dinf[SIM_DINF_PERTURB_XUP], 0.0);
    EXPECT_EQ(info.ticks - ticks0, 12 * 6 + st->view.product_ticks);
    EXPECT_EQ(st->rand_state[0], k.word);
    EXPECT_EQ(st->rand_state[1], k.word);
    EXPECT_EQ(st->rand_state[2], 1u);
  }
  const uint64_t given[3] = {5, 6, 7};
  auto st = simstate_create<R64>(env.sys, t->problem, simtask_settings{}, info, given);
  EXPECT_EQ(std::vector<uint64_t>(st->rand_state, st->rand_state + 3),
            (std::vector<uint64_t>{5, 6, 7}));
  simstate_holder next;
  simstate_switch_from(env.sys, st, next, SIM_STATETYPE_R64, info);
  ASSERT_NE(next.s64, nullptr);
  EXPECT_EQ(std::vector<uint64_t>(next.s64->rand_state, next.s64->rand_state + 3),
            (std::vector<uint64_t>{5, 6, 7}));
}

// The engine state a run makes draws from the state's generator, and the
// state a hot start from another task makes continues the sequence where
// that task's engine state left it.
TEST(TaskRandom, EngineStatesContinueTheSequence)
{
  Env env;
  simtask_test::TaskPtr t(env.sys), hot(env.sys);
  simtask_test::load_packing(*t, 6);
  const uint64_t given[3] = {5, 6, 7};
  t->make_state(given);
  int32_t reason = -1;
  ASSERT_EQ(t->optimize(&reason), SIM_RES_OK);
  simtask_state<R64> &st = *t->holder.s64;
  ASSERT_NE(st.alg, nullptr);
  // The seed and third words travel unchanged; the running word is 6 or
  // where the run's draws left it.
  EXPECT_EQ(st.alg->rand_state[0], 5u);
  EXPECT_EQ(st.alg->rand_state[2], 7u);
  for (int32_t d = 0; d < 7; ++d) st.alg->rand01();
  uint64_t w = st.alg->rand_state[1];
  const double next = sim_xorshift_draw(w);
  // The source's words before the hot start draws anything.
  simtask_test::load_packing(*hot, 6);
  std::vector<int32_t> map(hot->get_numvar());
  for (size_t j = 0; j < map.size(); ++j) map[j] = static_cast<int32_t>(j);
  ASSERT_EQ(hot->load_hotstart_basis(t.t, map.data(), nullptr, nullptr, nullptr, nullptr),
            SIM_RES_OK);
  ASSERT_NE(hot->holder.s64, nullptr);
  ASSERT_NE(hot->holder.s64->alg, nullptr);
  EXPECT_EQ(hot->holder.s64->alg->rand01(), next);
}

}  // namespace
