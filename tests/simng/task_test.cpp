// The simplex task object: netlib instances loaded row by row and column by
// column and judged by the shared checker; hot starts after a bound and a
// cost change; the planned steps, stops and closing of a run; settings and
// their errors; result codes and name tables; the information copy and the
// progress line; read-out of statuses, basis, values and measures; the
// solution summary texts; and solves with the basis factor against a dense
// reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/checker.h"
#include "cpub/sysenv.h"
#include "simng/simalg.h"
#include "simng/simtransform.h"
#include "simng/task.h"
#include "simng/task_fixture.h"
#include "zolma.h"

namespace {

using zolmatest::Check;
using zolmatest::Problem;
using zolmatest::Solution;

constexpr double kInf = std::numeric_limits<double>::infinity();

using simtask_test::Env;
using simtask_test::has_low;
using simtask_test::has_up;
using simtask_test::read_instance;
using simtask_test::TaskPtr;

// The problem in equality form: the variables, then one slack per row with
// a_iᵀx − t_i = 0 and the row's bounds on t_i. cost_of and bounds of
// variables may be overridden.
void load(simtask &t, const Problem &p, int32_t changed = -1, double lo = 0.0, double up = 0.0,
          int32_t costvar = -1, double cost = 0.0)
{
  const int32_t m = p.numcon, n = p.numvar;
  ASSERT_EQ(t.new_problem(m, n + m, 0, static_cast<int64_t>(p.aval.size()) + m), SIM_RES_OK);
  ASSERT_EQ(t.append_cons(m, std::vector<double>(m, 0.0).data()), SIM_RES_OK);
  std::vector<std::vector<int32_t>> rows(n);
  std::vector<std::vector<double>> vals(n);
  for (size_t k = 0; k < p.aval.size(); ++k) {
    rows[p.asubj[k]].push_back(p.asubi[k]);
    vals[p.asubj[k]].push_back(p.aval[k]);
  }
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  for (int32_t j = 0; j < n; ++j) {
    uint8_t hl = has_low(p.bkx[j]), hu = has_up(p.bkx[j]);
    double l = p.blx[j], u = p.bux[j];
    if (j == changed) {
      hl = lo > -kInf;
      hu = up < kInf;
      l = lo;
      u = up;
    }
    const double c = j == costvar ? cost : sgn * p.c[j];
    ASSERT_EQ(t.append_var(c, static_cast<int32_t>(rows[j].size()), rows[j].data(), vals[j].data(),
                           hl, l, hu, u, 0, 0, 1),
              SIM_RES_OK);
  }
  for (int32_t i = 0; i < m; ++i) {
    const double minus1 = -1.0;
    ASSERT_EQ(t.append_var(0.0, 1, &i, &minus1, has_low(p.bkc[i]), p.blc[i], has_up(p.bkc[i]),
                           p.buc[i], 1, 0, 1),
              SIM_RES_OK);
  }
  t.put_cfix(sgn * p.cfix);
}

// The task's answer in the checker's terms.
Solution fetch(simtask &t, const Problem &p)
{
  const int32_t m = p.numcon, n = p.numvar;
  std::vector<double> x(n + m), y(m), slx(n + m), sux(n + m);
  EXPECT_EQ(t.get_x(x.data()), SIM_RES_OK);
  EXPECT_EQ(t.get_y(y.data()), SIM_RES_OK);
  EXPECT_EQ(t.get_slx_sux(slx.data(), sux.data(), nullptr), SIM_RES_OK);
  Solution s;
  s.xx.assign(x.begin(), x.begin() + n);
  s.xc.assign(x.begin() + n, x.end());
  s.y = y;
  s.slx.assign(slx.begin(), slx.begin() + n);
  s.sux.assign(sux.begin(), sux.begin() + n);
  s.slc.assign(slx.begin() + n, slx.end());
  s.suc.assign(sux.begin() + n, sux.end());
  s.snx.assign(n, 0.0);
  // The task holds a maximization as the minimization of -c x, so its duals
  // are already in the checker's minimization form.
  return s;
}

int32_t solve(simtask &t, int32_t *stop = nullptr)
{
  int32_t reason = -1;
  EXPECT_EQ(t.optimize(&reason), SIM_RES_OK);
  if (stop) *stop = reason;
  int32_t solsta = -1;
  EXPECT_EQ(t.get_solsta(&solsta), SIM_RES_OK);
  return solsta;
}

int64_t iterations(const simtask &t)
{
  simtask_infoout out;
  t.get_info(out);
  return out.linf[SIM_OLINF_ITER];
}

struct Instance {
  const char *file;
  double reference;
};

const Instance kInstances[] = {
    {"netlib/afiro.mps.gz", -4.6475314286e+02},
    {"netlib/adlittle.mps.gz", 2.2549496316e+05},
    {"netlib/sc50a.mps.gz", -6.4575077059e+01},
    {"simng/scfxm1.mps.gz", 1.8416759028e+04},
};

class TaskNetlib : public ::testing::TestWithParam<std::tuple<Instance, int32_t, int32_t>> {};

TEST_P(TaskNetlib, SolvesToTheReferenceWithAConsistentBasis)
{
  const auto [inst, optimizer, statetype] = GetParam();
  Env env;
  const Problem p = read_instance(inst.file);
  TaskPtr t(env.sys);
  ASSERT_NE(t.t, nullptr);
  t->set_iparam(SIM_IPAR_OPTIMIZER, optimizer);
  t->set_iparam(SIM_IPAR_STATETYPE, statetype);
  load(*t, p);
  int32_t stop = -1;
  ASSERT_EQ(solve(*t, &stop), SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(stop, SIM_TRME_OK);
  EXPECT_EQ(t->step_depth(), 0);
  const Solution s = fetch(*t, p);
  const Check r = zolmatest::check(p, s, 1.0, 1e-6);
  const double scale = 1e-9 * std::fabs(inst.reference) + 1e-9;
  EXPECT_NEAR(r.pobj, inst.reference, scale);
  EXPECT_NEAR(r.dobj, inst.reference, scale);
  EXPECT_LE(r.pviol, 1e-6);
  EXPECT_LE(r.dviol, 1e-6);

  // The basis read-out: one distinct basic column per row, each with a
  // basic status, and as many basic statuses as rows.
  const int32_t m = t->get_numcon(), n = t->get_numvar();
  std::vector<int32_t> basis(m);
  std::vector<uint8_t> colsta(n);
  ASSERT_EQ(t->get_basis(basis.data()), SIM_RES_OK);
  ASSERT_EQ(t->get_colsta(colsta.data()), SIM_RES_OK);
  std::vector<int32_t> seen(n, 0);
  for (int32_t j : basis) {
    ASSERT_GE(j, 0);
    ASSERT_LT(j, n);
    EXPECT_EQ(++seen[j], 1);
    EXPECT_TRUE(sim_colsta_basic(colsta[j]));
  }
  int32_t nbasic = 0;
  for (uint8_t k : colsta) nbasic += sim_colsta_basic(k);
  EXPECT_EQ(nbasic, m);

  // The measures agree with the checker's view of the point.
  uint8_t na = 1;
  double v = -1.0;
  ASSERT_EQ(t->get_measure(SIM_MEASURE_PRIMAL_RESIDUAL, &na, &v), SIM_RES_OK);
  EXPECT_EQ(na, 0);
  EXPECT_LE(v, 1e-6);
  ASSERT_EQ(t->get_measure(SIM_MEASURE_BASIS_COND, &na, &v), SIM_RES_OK);
  EXPECT_EQ(na, 0);
  EXPECT_GE(v, 1.0);

  // A second optimize continues from the optimal basis without iterating.
  const int64_t before = iterations(*t);
  EXPECT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(iterations(*t), before);
}

INSTANTIATE_TEST_SUITE_P(
    Instances, TaskNetlib,
    ::testing::Combine(::testing::ValuesIn(kInstances), ::testing::Values(0, 2),
                       ::testing::Values(SIM_STATETYPE_R64, SIM_STATETYPE_R128)));

// The dual loops with the long-step ratio test in every run (the state's
// dual_long_step 2), in both number types: the same optima, checked on the
// caller's data, with a consistent basis.
TEST(TaskLongStep, DualRunsReachTheReferences)
{
  const Instance cases[] = {
      kInstances[1], kInstances[2], kInstances[3], {"simng/25fv47.mps.gz", 5.5018458883e+03}};
  for (const Instance &inst : cases)
    for (int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
      Env env;
      const Problem p = read_instance(inst.file);
      TaskPtr t(env.sys);
      ASSERT_NE(t.t, nullptr);
      t->set_iparam(SIM_IPAR_OPTIMIZER, 0);
      t->set_iparam(SIM_IPAR_STATETYPE, statetype);
      load(*t, p);
      t->make_state();
      if (t->holder.s64) t->holder.s64->dual_long_step = 2;
      if (t->holder.s128) t->holder.s128->dual_long_step = 2;
      ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL) << inst.file;
      ASSERT_TRUE(t->holder.s64 || t->holder.s128);
      if (t->holder.s64) {
        ASSERT_TRUE(t->holder.s64->alg);
        EXPECT_TRUE(t->holder.s64->alg->long_step);
      }
      const Solution s = fetch(*t, p);
      const Check r = zolmatest::check(p, s, 1.0, 1e-6);
      const double scale = 1e-9 * std::fabs(inst.reference) + 1e-9;
      EXPECT_NEAR(r.pobj, inst.reference, scale) << inst.file;
      EXPECT_LE(r.pviol, 1e-6) << inst.file;
      EXPECT_LE(r.dviol, 1e-6) << inst.file;
    }
}

// A maximization is loaded as the minimization of -c x: its answer, read
// back in the checker's minimization form, has the duals of afiro negated.
TEST(TaskMaximize, AnswerIsJudgedInTheMinimizationForm)
{
  Env env;
  Problem p = read_instance("netlib/afiro.mps.gz");
  for (double &v : p.c) v = -v;
  p.cfix = -p.cfix;
  p.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  TaskPtr t(env.sys);
  ASSERT_NE(t.t, nullptr);
  load(*t, p);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  const Check r = zolmatest::check(p, fetch(*t, p), 1.0, 1e-6);
  EXPECT_NEAR(r.pobj, 4.6475314286e+02, 1e-6);
  EXPECT_NEAR(r.dobj, 4.6475314286e+02, 1e-6);
  EXPECT_LE(r.pviol, 1e-6);
  EXPECT_LE(r.dviol, 1e-6);
}

// A reference solve of the changed problem and a hot-started one from the
// task of the original problem: the same optimum, in a few iterations.
void expect_hot_start(const Problem &p, int32_t changed, double lo, double up, int32_t costvar,
                      double cost)
{
  Env env;
  TaskPtr base(env.sys), cold(env.sys), hot(env.sys);
  load(*base, p);
  ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
  load(*cold, p, changed, lo, up, costvar, cost);
  ASSERT_EQ(solve(*cold), SIM_SOLSTA_OPTIMAL);
  load(*hot, p, changed, lo, up, costvar, cost);
  std::vector<int32_t> map(hot->get_numvar());
  for (size_t j = 0; j < map.size(); ++j) map[j] = static_cast<int32_t>(j);
  ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
            SIM_RES_OK);
  simtask_infoout out;
  hot->get_info(out);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART], 1);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_TASKSOURCE], 1);
  ASSERT_EQ(solve(*hot), SIM_SOLSTA_OPTIMAL);
  const Check rc = zolmatest::check(p, fetch(*cold, p), 1.0, 1e-6);
  const Check rh = zolmatest::check(p, fetch(*hot, p), 1.0, 1e-6);
  EXPECT_NEAR(rh.pobj, rc.pobj, 1e-7 * (1.0 + std::fabs(rc.pobj)));
  EXPECT_LE(iterations(*hot), 10);
  EXPECT_LT(iterations(*hot), iterations(*cold));
}

TEST(TaskHotStart, AfterABoundChangeReachesTheNewOptimumInFewIterations)
{
  const Problem p = read_instance("netlib/afiro.mps.gz");
  Env env;
  TaskPtr t(env.sys);
  load(*t, p);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  std::vector<double> x(t->get_numvar());
  ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
  // The structural variable with the largest value gets an upper bound at
  // half of it.
  int32_t jmax = 0;
  for (int32_t j = 0; j < p.numvar; ++j)
    if (x[j] > x[jmax]) jmax = j;
  ASSERT_GT(x[jmax], 0.0);
  expect_hot_start(p, jmax, p.blx[jmax], 0.5 * x[jmax], -1, 0.0);
}

TEST(TaskHotStart, AfterACostChangeReachesTheNewOptimumInFewIterations)
{
  const Problem p = read_instance("netlib/afiro.mps.gz");
  Env env;
  TaskPtr t(env.sys);
  load(*t, p);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  std::vector<double> s(t->get_numvar());
  ASSERT_EQ(t->get_s(s.data()), SIM_RES_OK);
  // A non-basic variable with a positive reduced cost becomes attractive.
  int32_t q = -1;
  for (int32_t j = 0; j < p.numvar && q < 0; ++j)
    if (s[j] > 1e-3 && has_low(p.bkx[j]) && !has_up(p.bkx[j])) q = j;
  ASSERT_GE(q, 0);
  expect_hot_start(p, -1, 0.0, 0.0, q, p.c[q] - s[q] - 0.05);
}

// Seeded random boxed problems, feasible by construction (the row ranges
// hold A x0 for a point x0 of the box): after a random bound or cost
// change, a task hot-started from the original task's state reaches the
// optimum a cold task finds, in both number types and both algorithms.
Problem random_problem(std::mt19937 &gen, int32_t m, int32_t n)
{
  std::uniform_real_distribution<double> u01(0.0, 1.0), sym(-1.0, 1.0);
  Problem p;
  p.numcon = m;
  p.numvar = n;
  p.c.resize(n);
  p.bkx.assign(n, ZLM_BK_RA);
  p.blx.assign(n, 0.0);
  p.bux.resize(n);
  std::vector<double> x0(n), ax(m, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    p.c[j] = sym(gen);
    p.bux[j] = 1.0 + 4.0 * u01(gen);
    x0[j] = p.bux[j] * u01(gen);
    for (int32_t i = 0; i < m; ++i)
      if (u01(gen) < 0.4) {
        const double a = std::round(10.0 * sym(gen)) / 2.0;
        if (a == 0.0) continue;
        p.asubi.push_back(i);
        p.asubj.push_back(j);
        p.aval.push_back(a);
        ax[i] += a * x0[j];
      }
  }
  for (int32_t i = 0; i < m; ++i) {
    const int32_t kind = static_cast<int32_t>(4.0 * u01(gen));
    const double lo = ax[i] - u01(gen), up = ax[i] + u01(gen);
    p.bkc.push_back(kind == 0   ? ZLM_BK_LO
                    : kind == 1 ? ZLM_BK_UP
                    : kind == 2 ? ZLM_BK_FX
                                : ZLM_BK_RA);
    p.blc.push_back(kind == 2 ? ax[i] : lo);
    p.buc.push_back(kind == 2 ? ax[i] : up);
  }
  return p;
}

TEST(TaskHotStart, SeededRandomChangesReachTheColdOptimum)
{
  std::mt19937 gen(20261218);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  Env env;
  for (int32_t round = 0; round < 12; ++round) {
    const Problem p = random_problem(gen, 12 + round, 20 + 2 * round);
    const int32_t optimizer = round % 2 == 0 ? 0 : 2;
    const int32_t type = round % 3 == 0 ? SIM_STATETYPE_R128 : SIM_STATETYPE_R64;
    const int32_t j = static_cast<int32_t>(u01(gen) * p.numvar);
    const bool bound = round % 2 == 0;
    const double up = 0.5 * p.bux[j], cost = -2.0 * std::fabs(p.c[j]) - 0.5;
    auto make = [&](TaskPtr &t, bool changed) {
      t->set_iparam(SIM_IPAR_OPTIMIZER, optimizer);
      t->set_iparam(SIM_IPAR_STATETYPE, type);
      if (!changed)
        load(*t, p);
      else if (bound)
        load(*t, p, j, 0.0, up);
      else
        load(*t, p, -1, 0.0, 0.0, j, cost);
    };
    TaskPtr base(env.sys), cold(env.sys), hot(env.sys);
    make(base, false);
    make(cold, true);
    make(hot, true);
    ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL) << round;
    ASSERT_EQ(solve(*cold), SIM_SOLSTA_OPTIMAL) << round;
    std::vector<int32_t> map(hot->get_numvar());
    for (size_t k = 0; k < map.size(); ++k) map[k] = static_cast<int32_t>(k);
    ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
              SIM_RES_OK);
    ASSERT_EQ(solve(*hot), SIM_SOLSTA_OPTIMAL) << round;
    Problem q = p;
    if (bound)
      q.bux[j] = up;
    else
      q.c[j] = cost;
    const Check rc = zolmatest::check(q, fetch(*cold, q), 1.0, 1e-6);
    const Check rh = zolmatest::check(q, fetch(*hot, q), 1.0, 1e-6);
    EXPECT_LE(rh.pviol, 1e-6) << round;
    EXPECT_LE(rh.dviol, 1e-6) << round;
    EXPECT_NEAR(rh.pobj, rc.pobj, 1e-7 * (1.0 + std::fabs(rc.pobj))) << round;
    EXPECT_NEAR(rh.dobj, rc.pobj, 1e-7 * (1.0 + std::fabs(rc.pobj))) << round;
    EXPECT_LE(iterations(*hot), iterations(*cold)) << round;
  }
}

// The step on top of the stack each time the machine polls before a step,
// without repeats.
struct StepTrace {
  simtask *task = nullptr;
  std::vector<int32_t> codes;
  bool has(int32_t code) const
  {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }
};

int32_t record_step(void *handle, int32_t code, int64_t, const simtask_infoout *)
{
  auto *tr = static_cast<StepTrace *>(handle);
  const int32_t depth = tr->task->step_depth();
  if (code != SIM_CB_POLL || depth == 0) return 0;
  const int32_t top = tr->task->step_code(depth - 1);
  if (tr->codes.empty() || tr->codes.back() != top) tr->codes.push_back(top);
  return 0;
}

// simtask_optimize is one run of the task's step machine: without a basis
// the run plans the cold-start seek step and the crash; from the optimal
// basis of that run it plans the warm seek step, no crash, and needs no
// iteration. Both answers pass the checker, and the one-call form gives the
// cold run's iterations and objective.
TEST(TaskOneCall, ColdAndHotStartsRunThroughTheStepMachine)
{
  Env env;
  const Problem p = read_instance("simng/scfxm1.mps.gz");
  TaskPtr source(env.sys);
  load(*source, p);
  const simlp_input in = source->problem.input();
  struct Route {
    int32_t algorithm, seek_cold, seek_warm, crash;
  };
  const Route routes[] = {{SIM_ALG_DUAL, SIMSTEP_SEEK_OPTIMAL_DUAL_COLDSTART,
                           SIMSTEP_SEEK_OPTIMAL_DUAL, SIMSTEP_DUALCRASH},
                          {SIM_ALG_PRIMAL, SIMSTEP_SEEK_OPTIMAL_PRIMAL_COLDSTART,
                           SIMSTEP_SEEK_OPTIMAL_PRIMAL, SIMSTEP_PRIMALCRASH}};
  for (const Route &rt : routes) {
    SCOPED_TRACE(rt.algorithm);
    simtask_settings knobs;
    knobs.algorithm = rt.algorithm;
    const simtask_settings set = simtask_settings_from_knobs(knobs);
    simtask_result cold, hot, once;
    StepTrace ct, ht;
    for (const bool warm : {false, true}) {
      TaskPtr t(env.sys, &set);
      StepTrace &tr = warm ? ht : ct;
      tr.task = t.t;
      t->put_callback(&tr, record_step);
      simtask_result &res = warm ? hot : cold;
      ASSERT_EQ(simtask_optimize_task(*t, in, warm ? cold.colsta.data() : nullptr, res),
                SIM_RES_OK);
      ASSERT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
      const Check r = zolmatest::check(p, fetch(*t, p), 1.0, 1e-6);
      EXPECT_NEAR(r.pobj, 1.8416759028e+04, 1e-9 * 1.8416759028e+04);
      EXPECT_LE(r.pviol, 1e-6);
      EXPECT_LE(r.dviol, 1e-6);
    }
    ASSERT_FALSE(ct.codes.empty());
    ASSERT_FALSE(ht.codes.empty());
    EXPECT_EQ(ct.codes.front(), rt.seek_cold);
    EXPECT_TRUE(ct.has(rt.crash));
    EXPECT_FALSE(ct.has(rt.seek_warm));
    EXPECT_EQ(ht.codes.front(), rt.seek_warm);
    EXPECT_FALSE(ht.has(rt.crash));
    EXPECT_FALSE(ht.has(rt.seek_cold));
    EXPECT_GT(cold.iter, 20);
    EXPECT_EQ(hot.iter, 0);
    EXPECT_EQ(hot.colsta, cold.colsta);
    ASSERT_EQ(simtask_optimize(env.sys, in, knobs, nullptr, once), SIM_RES_OK);
    EXPECT_EQ(once.solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(once.iter, cold.iter);
    EXPECT_EQ(once.pobj, cold.pobj);
    EXPECT_EQ(once.colsta, cold.colsta);
  }
}

// The one-call run reads the caller's columns in place: it must accept and
// refuse exactly the inputs that appending them to a task accepts and
// refuses, and a borrowed array must copy itself before its first change.
TEST(TaskOneCall, ReadsTheCallersColumnsInPlaceWithTheAppendChecks)
{
  Env env;
  // min x0 + 2 x1 subject to x0 + x1 − t = 0, t in [1, 4], x ≥ 0.
  struct Lp {
    std::vector<int64_t> colptr{0, 1, 2, 3};
    std::vector<int32_t> sub{0, 0, 0};
    std::vector<double> val{1.0, 1.0, -1.0};
    std::vector<double> c{1.0, 2.0, 0.0}, b{0.0};
    std::vector<double> bl{0.0, 0.0, 1.0}, bu{kInf, kInf, 4.0};
    simlp_input input() const
    {
      simlp_input in;
      in.m = 1;
      in.n = 3;
      in.colptr = colptr.data();
      in.sub = sub.data();
      in.val = val.data();
      in.c = c.data();
      in.b = b.data();
      in.bl = bl.data();
      in.bu = bu.data();
      return in;
    }
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char *name;
    void (*spoil)(Lp &, double);
  };
  const Case cases[] = {
      {"valid", [](Lp &, double) {}},
      {"row out of range", [](Lp &lp, double) { lp.sub[1] = 1; }},
      {"negative row", [](Lp &lp, double) { lp.sub[0] = -1; }},
      {"entry not finite", [](Lp &lp, double) { lp.val[2] = kInf; }},
      {"cost not finite", [](Lp &lp, double v) { lp.c[1] = v; }},
      {"lower bound NaN", [](Lp &lp, double v) { lp.bl[0] = v; }},
      {"crossed bounds", [](Lp &lp, double) { lp.bl[2] = 5.0; }},
      {"lower bound +inf", [](Lp &lp, double) { lp.bl[1] = kInf; }},
      {"upper bound -inf", [](Lp &lp, double) { lp.bu[1] = -kInf; }},
      {"free and fixed at -inf", [](Lp &lp, double) { lp.bl[0] = lp.bu[0] = -kInf; }},
      {"starts fall", [](Lp &lp, double) { lp.colptr[2] = 0; }},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    Lp lp;
    cs.spoil(lp, nan);
    const Lp before = lp;
    const simlp_input in = lp.input();
    simtask_settings knobs;
    const simtask_settings set = simtask_settings_from_knobs(knobs);
    TaskPtr t(env.sys, &set);
    simtask_result copied, borrowed;
    const int32_t rc = simtask_optimize_task(*t, in, nullptr, copied);
    const int32_t rb = simtask_optimize(env.sys, in, knobs, nullptr, borrowed);
    EXPECT_EQ(rb, rc);
    EXPECT_EQ(rb == SIM_RES_INVALID_PROBLEM, std::string(cs.name) != "valid");
    EXPECT_EQ(borrowed.solsta, copied.solsta);
    EXPECT_EQ(borrowed.colsta, copied.colsta);
    EXPECT_EQ(borrowed.x, copied.x);
    EXPECT_EQ(borrowed.iter, copied.iter);
    // The caller's arrays are read, never written (NaN included).
    const auto same = [](const std::vector<double> &u, const std::vector<double> &v) {
      return u.size() == v.size() &&
             std::memcmp(u.data(), v.data(), u.size() * sizeof(double)) == 0;
    };
    EXPECT_TRUE(same(lp.c, before.c));
    EXPECT_TRUE(same(lp.bl, before.bl));
    EXPECT_TRUE(same(lp.bu, before.bu));
    EXPECT_TRUE(same(lp.val, before.val));
    if (rb == SIM_RES_OK) {
      EXPECT_EQ(borrowed.solsta, SIM_SOLSTA_OPTIMAL);
      EXPECT_DOUBLE_EQ(borrowed.pobj, 1.0);
    }
  }

  const std::vector<double> caller{1.0, 2.0, 3.0};
  simtask_array<double> a;
  a.borrow(caller.data(), caller.size());
  EXPECT_TRUE(a.borrowed());
  EXPECT_EQ(std::as_const(a).data(), caller.data());
  EXPECT_EQ(a.size(), 3u);
  EXPECT_TRUE(a == caller);
  simtask_array<double> copy = a;  // a copy reads the same arrays
  EXPECT_EQ(std::as_const(copy).data(), caller.data());
  a[1] = 5.0;  // the first change copies
  EXPECT_FALSE(a.borrowed());
  EXPECT_NE(std::as_const(a).data(), caller.data());
  EXPECT_EQ(caller[1], 2.0);
  EXPECT_EQ(std::as_const(a)[1], 5.0);
  EXPECT_EQ(std::as_const(a)[2], 3.0);
  copy.push_back(4.0);
  EXPECT_EQ(copy.size(), 4u);
  EXPECT_EQ(std::as_const(copy)[0], 1.0);
  EXPECT_EQ(caller.size(), 3u);
  simtask_array<double> none;
  none.borrow(nullptr, 0);
  EXPECT_FALSE(none.borrowed());
  EXPECT_TRUE(none.empty());
}

TEST(TaskHotStart, FromStatusesCountsWhatItAccepts)
{
  Env env;
  TaskPtr t(env.sys);
  // min x0 + x1 subject to x0 + x1 − t = 0, t ≥ 1, x ≥ 0.
  ASSERT_EQ(t->new_problem(1, 3, 0, 3), SIM_RES_OK);
  const double zero = 0.0, one = 1.0, minus1 = -1.0;
  const int32_t r0 = 0;
  ASSERT_EQ(t->append_cons(1, &zero), SIM_RES_OK);
  ASSERT_EQ(t->append_var(1.0, 1, &r0, &one, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(2.0, 1, &r0, &one, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t->append_var(0.0, 1, &r0, &minus1, 1, 1.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
  // x0 basic, x1 at lower, t at an upper bound it does not have.
  const uint8_t sta[3] = {SIM_BS, SIM_LL, SIM_UL};
  ASSERT_EQ(t->load_hotstart(sta, nullptr, nullptr, nullptr), SIM_RES_OK);
  simtask_infoout out;
  t->get_info(out);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART], 1);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_PRIMALPOINT], 0);
  EXPECT_EQ(out.linf[SIM_OLINF_HOTSTART_NUM_COLSTA_INPUT], 3);
  EXPECT_EQ(out.linf[SIM_OLINF_HOTSTART_NUM_COLSTA_ACCEPTED], 2);
  EXPECT_EQ(out.linf[SIM_OLINF_HOTSTART_NUM_BAS_INPUT], 1);
  EXPECT_EQ(out.linf[SIM_OLINF_HOTSTART_NUM_BAS_ACCEPTED], 1);
  EXPECT_FALSE(t->has_primal());
  EXPECT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(iterations(*t), 0);
  std::vector<double> x(3);
  ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
  EXPECT_NEAR(x[0], 1.0, 1e-12);
  EXPECT_NEAR(x[1], 0.0, 1e-12);
}

TEST(TaskHotStart, AHandedPointPlacesTheColumnsTheStatusesLeaveOpen)
{
  // min x0 − x1 subject to x0 + x1 − t = 0, t ∈ [0, 2], x ∈ [0, 1]: the
  // optimum has t basic, x0 at 0 and x1 at 1. All three columns come as
  // basic; the one row keeps t and the other two leave the basis: with a
  // point each goes to the bound nearer its value (the lower one on a
  // tie), and the hot start's point is that of those bounds.
  struct Case {
    const char *what;
    std::vector<double> x;      // handed point (t, x0, x1)
    std::vector<double> start;  // the hot start's point
  };
  const Case cases[] = {
      {"point at the optimum", {1.0, 0.0, 1.0}, {1.0, 0.0, 1.0}},
      {"point near the optimum", {0.8, 0.3, 0.7}, {1.0, 0.0, 1.0}},
      {"point far from it", {1.0, 1.0, 0.0}, {1.0, 1.0, 0.0}},
      {"ties", {1.0, 0.5, 0.5}, {0.0, 0.0, 0.0}},
      {"no point", {}, {}},
  };
  for (const Case &c : cases) {
    Env env;
    TaskPtr t(env.sys);
    ASSERT_EQ(t->new_problem(1, 3, 0, 3), SIM_RES_OK);
    const double zero = 0.0, one = 1.0, minus1 = -1.0;
    const int32_t r0 = 0;
    ASSERT_EQ(t->append_cons(1, &zero), SIM_RES_OK);
    ASSERT_EQ(t->append_var(0.0, 1, &r0, &minus1, 1, 0.0, 1, 2.0, 1, 0, 1), SIM_RES_OK);
    ASSERT_EQ(t->append_var(1.0, 1, &r0, &one, 1, 0.0, 1, 1.0, 0, 0, 1), SIM_RES_OK);
    ASSERT_EQ(t->append_var(-1.0, 1, &r0, &one, 1, 0.0, 1, 1.0, 0, 0, 1), SIM_RES_OK);
    const uint8_t sta[3] = {SIM_BS, SIM_BS, SIM_BS};
    ASSERT_EQ(t->load_hotstart(sta, c.x.empty() ? nullptr : c.x.data(), nullptr, nullptr),
              SIM_RES_OK)
        << c.what;
    std::vector<double> x(3);
    EXPECT_EQ(t->has_primal(), !c.start.empty()) << c.what;
    if (!c.start.empty()) {
      ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
      for (int32_t j = 0; j < 3; ++j) EXPECT_NEAR(x[j], c.start[j], 1e-12) << c.what << j;
    }
    EXPECT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL) << c.what;
    ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-12) << c.what;
    EXPECT_NEAR(x[1], 0.0, 1e-12) << c.what;
    EXPECT_NEAR(x[2], 1.0, 1e-12) << c.what;
  }
}

TEST(TaskHotStart, FromAPointAloneFindsItsBasis)
{
  // The optimum of afiro handed over as x only: the statuses derived from
  // it (degenerate basic columns at a bound start non-basic) leave a few
  // iterations of the cold run.
  const Problem p = read_instance("netlib/afiro.mps.gz");
  Env env;
  TaskPtr a(env.sys), b(env.sys);
  load(*a, p);
  ASSERT_EQ(solve(*a), SIM_SOLSTA_OPTIMAL);
  std::vector<double> x(a->get_numvar());
  ASSERT_EQ(a->get_x(x.data()), SIM_RES_OK);
  load(*b, p);
  ASSERT_EQ(b->load_hotstart(nullptr, x.data(), nullptr, nullptr), SIM_RES_OK);
  simtask_infoout out;
  b->get_info(out);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_PRIMALPOINT], 1);
  EXPECT_EQ(out.iinf[SIM_OIINF_HOTSTART_DUALPOINT], 0);
  EXPECT_EQ(out.linf[SIM_OLINF_HOTSTART_NUM_COLSTA_INPUT], 0);
  EXPECT_TRUE(b->has_primal());
  EXPECT_FALSE(b->has_dual());
  ASSERT_EQ(solve(*b), SIM_SOLSTA_OPTIMAL);
  EXPECT_LT(2 * iterations(*b), iterations(*a));
  const Check r = zolmatest::check(p, fetch(*b, p), 1.0, 1e-6);
  EXPECT_NEAR(r.pobj, -4.6475314286e+02, 1e-6);
}

// Dual purification: the optimal basis of an instance with its degenerate
// basic columns (basic at a bound) marked B+ or B- and one basic column
// strictly inside its bounds marked B+ is the hot start; the run moves the
// marked columns out of the basis to their bounds and still ends at the
// reference optimum with a consistent basis. Without the purification
// setting the marks change nothing.
// The statuses of base's optimal basis with the degenerate basic columns
// marked B+ (at the lower bound) or B- (at the upper bound), and the first
// basic column at least 1e-3 above a finite lower bound, interior, marked B+.
std::vector<uint8_t> purify_start(const Problem &p, simtask &base, int32_t &degenerate,
                                  int32_t &interior)
{
  const int32_t n = base.get_numvar();
  std::vector<uint8_t> sta(n);
  std::vector<double> x(n);
  EXPECT_EQ(base.get_colsta(sta.data()), SIM_RES_OK);
  EXPECT_EQ(base.get_x(x.data()), SIM_RES_OK);
  std::vector<double> lo(n, -kInf), up(n, kInf);
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (has_low(p.bkx[j])) lo[j] = p.blx[j];
    if (has_up(p.bkx[j])) up[j] = p.bux[j];
  }
  for (int32_t i = 0; i < p.numcon; ++i) {
    if (has_low(p.bkc[i])) lo[p.numvar + i] = p.blc[i];
    if (has_up(p.bkc[i])) up[p.numvar + i] = p.buc[i];
  }
  degenerate = 0;
  interior = -1;
  for (int32_t j = 0; j < n; ++j) {
    if (!sim_colsta_basic(sta[j])) continue;
    if (lo[j] > -kInf && std::fabs(x[j] - lo[j]) <= 1e-9 * (1.0 + std::fabs(lo[j]))) {
      sta[j] = SIM_BP;
      ++degenerate;
    } else if (up[j] < kInf && std::fabs(x[j] - up[j]) <= 1e-9 * (1.0 + std::fabs(up[j]))) {
      sta[j] = SIM_BM;
      ++degenerate;
    } else if (interior < 0 && lo[j] > -kInf && x[j] > lo[j] + 1e-3) {
      interior = j;
    }
  }
  if (interior >= 0) sta[interior] = SIM_BP;
  return sta;
}

// The answer of t: the reference optimum by the checker.
void expect_reference(simtask &t, const Problem &p, double reference)
{
  const Check r = zolmatest::check(p, fetch(t, p), 1.0, 1e-6);
  const double scale = 1e-9 * std::fabs(reference) + 1e-9;
  EXPECT_NEAR(r.pobj, reference, scale);
  EXPECT_NEAR(r.dobj, reference, scale);
  EXPECT_LE(r.pviol, 1e-6);
  EXPECT_LE(r.dviol, 1e-6);
}

class TaskPurify : public ::testing::TestWithParam<std::tuple<Instance, int32_t>> {};

TEST_P(TaskPurify, MarkedBasicColumnsLeaveAtTheirBoundsAndTheOptimumStays)
{
  const auto [inst, statetype] = GetParam();
  const Problem p = read_instance(inst.file);
  Env env;
  TaskPtr base(env.sys);
  base->set_iparam(SIM_IPAR_STATETYPE, statetype);
  load(*base, p);
  ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
  const int32_t n = base->get_numvar();
  int32_t degenerate = 0, interior = -1;
  const std::vector<uint8_t> marked = purify_start(p, *base, degenerate, interior);
  ASSERT_GT(degenerate, 0) << inst.file;
  ASSERT_GE(interior, 0);

  for (int32_t purify : {1, 0}) {
    TaskPtr hot(env.sys);
    hot->set_iparam(SIM_IPAR_STATETYPE, statetype);
    hot->set_iparam(SIM_IPAR_PURIFY_DUAL, purify);
    load(*hot, p);
    ASSERT_EQ(hot->load_hotstart(marked.data(), nullptr, nullptr, nullptr), SIM_RES_OK);
    int32_t stop = -1;
    ASSERT_EQ(solve(*hot, &stop), SIM_SOLSTA_OPTIMAL) << "purify " << purify;
    EXPECT_EQ(stop, SIM_TRME_OK);
    EXPECT_EQ(hot->step_depth(), 0);
    expect_reference(*hot, p, inst.reference);
    std::vector<uint8_t> after(n);
    std::vector<int32_t> basis(hot->get_numcon());
    ASSERT_EQ(hot->get_colsta(after.data()), SIM_RES_OK);
    ASSERT_EQ(hot->get_basis(basis.data()), SIM_RES_OK);
    int32_t nbasic = 0, stayed = 0;
    for (int32_t j = 0; j < n; ++j) {
      nbasic += sim_colsta_basic(after[j]);
      if (marked[j] >= SIM_BM && j != interior) stayed += sim_colsta_basic(after[j]);
    }
    EXPECT_EQ(nbasic, hot->get_numcon());
    for (int32_t j : basis) EXPECT_TRUE(sim_colsta_basic(after[j]));
    simtask_infoout out;
    hot->get_info(out);
    if (purify) {
      // The interior column always moves; a degenerate one may have no
      // entering column that keeps the reduced costs feasible (sc50a's
      // only one has none), or may come back when only marked columns can
      // take its place.
      EXPECT_GT(out.linf[SIM_OLINF_ITER_DUAL_PURIFY], 0);
      if (degenerate > 1) EXPECT_LT(stayed, degenerate);
    } else {
      EXPECT_EQ(out.linf[SIM_OLINF_ITER_DUAL_PURIFY], 0);
      EXPECT_EQ(stayed, degenerate);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, TaskPurify,
                         ::testing::Combine(::testing::ValuesIn(kInstances),
                                            ::testing::Values(SIM_STATETYPE_R64,
                                                              SIM_STATETYPE_R128)));

// An iteration limit met inside the purification stops the run with the
// purification still planned and the marks it has not reached kept; the
// next optimize without the limit finishes it at the optimum.
TEST(TaskPurify, AnIterationLimitLeavesItPlannedAndTheNextRunFinishesIt)
{
  const Problem p = read_instance("simng/scfxm1.mps.gz");
  Env env;
  TaskPtr base(env.sys), hot(env.sys);
  load(*base, p);
  ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
  int32_t degenerate = 0, interior = -1;
  const std::vector<uint8_t> marked = purify_start(p, *base, degenerate, interior);
  ASSERT_GT(degenerate, 5);
  load(*hot, p);
  ASSERT_EQ(hot->load_hotstart(marked.data(), nullptr, nullptr, nullptr), SIM_RES_OK);
  hot->set_lparam(SIM_LPAR_MAX_ITER, 3);
  int32_t stop = -1;
  EXPECT_EQ(hot->optimize(&stop), SIM_RES_OK);
  EXPECT_EQ(stop, SIM_TRME_MAX_ITERATIONS);
  ASSERT_GT(hot->step_depth(), 0);
  EXPECT_EQ(hot->step_code(hot->step_depth() - 1), SIMSTEP_DUALPURIFY_SEEK_OPTIMAL);
  simtask_infoout out;
  hot->get_info(out);
  EXPECT_EQ(out.linf[SIM_OLINF_ITER], 3);
  EXPECT_EQ(out.linf[SIM_OLINF_ITER_DUAL_PURIFY], 3);
  hot->set_lparam(SIM_LPAR_MAX_ITER, -1);
  ASSERT_EQ(solve(*hot, &stop), SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(stop, SIM_TRME_OK);
  EXPECT_EQ(hot->step_depth(), 0);
  hot->get_info(out);
  EXPECT_GT(out.linf[SIM_OLINF_ITER_DUAL_PURIFY], 3);
  expect_reference(*hot, p, 1.8416759028e+04);
}

// A small problem with known answers: min −x0 − 2 x1 subject to
// x0 + x1 + t0 = 4 (t0 ≥ 0), x0 − x1 + t1 = 1 (t1 ≥ 0), 0 ≤ x0 ≤ 3,
// x1 fixed at 2 (optimum x = (2, 2), y = (−1, 0)).
void load_small(simtask &t, double fix = 2.0)
{
  ASSERT_EQ(t.new_problem(2, 4, 0, 6), SIM_RES_OK);
  const double b[2] = {4.0, 1.0};
  ASSERT_EQ(t.append_cons(2, b), SIM_RES_OK);
  const int32_t rows[2] = {0, 1};
  const double c0[2] = {1.0, 1.0}, c1[2] = {1.0, -1.0}, one = 1.0;
  ASSERT_EQ(t.append_var(-1.0, 2, rows, c0, 1, 0.0, 1, 3.0, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.append_var(-2.0, 2, rows, c1, 1, fix, 1, fix, 0, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.append_var(0.0, 1, &rows[0], &one, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
  ASSERT_EQ(t.append_var(0.0, 1, &rows[1], &one, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
}

TEST(TaskReadout, ValuesSplitReducedCostsAndMeasures)
{
  Env env;
  TaskPtr t(env.sys);
  load_small(*t);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  std::vector<double> x(4), y(2), s(4), slx(4), sux(4);
  ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
  ASSERT_EQ(t->get_y(y.data()), SIM_RES_OK);
  ASSERT_EQ(t->get_s(s.data()), SIM_RES_OK);
  EXPECT_NEAR(x[0], 2.0, 1e-12);
  EXPECT_NEAR(x[1], 2.0, 1e-12);
  EXPECT_NEAR(y[0], -1.0, 1e-12);
  EXPECT_NEAR(y[1], 0.0, 1e-12);
  // s = c − Aᵀy: x1 fixed with s = −2 + 1 = −1.
  EXPECT_NEAR(s[1], -1.0, 1e-12);
  double maxfree = -1.0;
  std::vector<uint8_t> colsta(4);
  ASSERT_EQ(t->get_colsta(colsta.data()), SIM_RES_OK);
  EXPECT_EQ(colsta[1], SIM_EQ);
  ASSERT_EQ(t->get_slx_sux(slx.data(), sux.data(), &maxfree), SIM_RES_OK);
  EXPECT_EQ(slx[1], 0.0);
  EXPECT_NEAR(sux[1], 1.0, 1e-12);
  EXPECT_EQ(maxfree, 0.0);  // the basic columns' s is exactly 0
  // t0 at its lower bound 0 with s = 1.
  EXPECT_EQ(colsta[2], SIM_LL);
  EXPECT_NEAR(slx[2], 1.0, 1e-12);

  const struct {
    int32_t measure;
    double bound;
  } cases[] = {{SIM_MEASURE_DUAL_INFEAS, 0.0},     {SIM_MEASURE_BASIC_S, 0.0},
               {SIM_MEASURE_DUAL_RESIDUAL, 1e-14}, {SIM_MEASURE_PRIMAL_INFEAS, 0.0},
               {SIM_MEASURE_NONBASIC_X, 0.0},      {SIM_MEASURE_PRIMAL_RESIDUAL, 1e-14}};
  for (const auto &c : cases) {
    uint8_t na = 1;
    double v = -1.0;
    ASSERT_EQ(t->get_measure(c.measure, &na, &v), SIM_RES_OK);
    EXPECT_EQ(na, 0) << c.measure;
    EXPECT_LE(v, c.bound) << c.measure;
  }
  uint8_t na = 0;
  double v = 0.0;
  EXPECT_EQ(t->get_measure(7, &na, &v), SIM_RES_MISSING_INFO);
  // Compatibility switched off on the dual side: no dual values, the
  // status loses its dual part.
  t->info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL] = 0;
  EXPECT_FALSE(t->has_dual());
  EXPECT_EQ(t->get_y(y.data()), SIM_RES_MISSING_SOLUTION);
  int32_t solsta = -1;
  ASSERT_EQ(t->get_solsta(&solsta), SIM_RES_OK);
  EXPECT_EQ(solsta, SIM_SOLSTA_PRIMAL_FEAS);
  t->info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL] = 0;
  EXPECT_EQ(t->get_colsta(colsta.data()), SIM_RES_MISSING_SOLUTION);
}

TEST(TaskReadout, CertificatesAndMissingValues)
{
  Env env;
  {
    // Infeasible: x0 + x1 = 4 with x0 ≤ 3 and x1 fixed at −2 → PRIMAL_INFEAS_CER.
    TaskPtr t(env.sys);
    load_small(*t, -2.0);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_PRIMAL_INFEAS_CER);
    EXPECT_TRUE(t->has_dual());
    EXPECT_FALSE(t->has_primal());
    std::vector<double> x(4), y(2);
    EXPECT_EQ(t->get_x(x.data()), SIM_RES_MISSING_SOLUTION);
    EXPECT_EQ(t->get_y(y.data()), SIM_RES_OK);
  }
  {
    // Unbounded: min −x, x − t = 0, t ≥ 0, x free → a primal ray.
    TaskPtr t(env.sys);
    ASSERT_EQ(t->new_problem(1, 2, 0, 2), SIM_RES_OK);
    const double zero = 0.0, one = 1.0, minus1 = -1.0;
    const int32_t r0 = 0;
    ASSERT_EQ(t->append_cons(1, &zero), SIM_RES_OK);
    ASSERT_EQ(t->append_var(-1.0, 1, &r0, &one, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
    ASSERT_EQ(t->append_var(0.0, 1, &r0, &minus1, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_DUAL_INFEAS_CER);
    std::vector<double> x(2);
    ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
    EXPECT_GT(x[0], 0.0);
    EXPECT_NEAR(x[0], x[1], 1e-12);
  }
  {
    // Unbounded through the implied bounds: min −x0 with x0 − x2 = 0,
    // x2 ≥ 0, x0 free, and x1 free but held to [−1, 1] by its row. The
    // dual phases run on the implied bounds and find the ray there; the
    // statuses read out name bounds the columns have of their own.
    TaskPtr t(env.sys);
    ASSERT_EQ(t->new_problem(2, 5, 0, 6), SIM_RES_OK);
    const double zeros[2] = {0.0, 0.0}, one = 1.0, minus1 = -1.0;
    const int32_t r0 = 0, r1 = 1;
    ASSERT_EQ(t->append_cons(2, zeros), SIM_RES_OK);
    ASSERT_EQ(t->append_var(-1.0, 1, &r1, &one, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
    ASSERT_EQ(t->append_var(0.0, 1, &r0, &one, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
    ASSERT_EQ(t->append_var(0.0, 1, &r1, &minus1, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
    ASSERT_EQ(t->append_var(0.0, 1, &r0, &minus1, 1, -1.0, 1, 1.0, 1, 0, 1), SIM_RES_OK);
    ASSERT_EQ(t->append_var(0.0, 1, &r1, &minus1, 1, 0.0, 1, 0.0, 1, 0, 1), SIM_RES_OK);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_DUAL_INFEAS_CER);
    std::vector<double> x(5);
    ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
    EXPECT_GT(x[0], 0.0);
    EXPECT_NEAR(x[0], x[2], 1e-12);
    std::vector<uint8_t> sta(5);
    ASSERT_EQ(t->get_colsta(sta.data()), SIM_RES_OK);
    const bool lo[5] = {false, false, true, true, true}, up[5] = {false, false, false, true, true};
    for (int32_t j = 0; j < 5; ++j) {
      SCOPED_TRACE(j);
      if (sim_colsta_basic(sta[j])) continue;
      EXPECT_TRUE(!sim_colsta_atlower(sta[j]) || lo[j]);
      EXPECT_TRUE(!sim_colsta_atupper(sta[j]) || up[j]);
    }
  }
  {
    // Without a state.
    TaskPtr t(env.sys);
    load_small(*t);
    int32_t solsta = 0;
    std::vector<double> x(4);
    EXPECT_EQ(t->get_solsta(&solsta), SIM_RES_MISSING_STATE);
    EXPECT_EQ(t->get_x(x.data()), SIM_RES_MISSING_STATE);
    EXPECT_EQ(t->finish(), SIM_RES_MISSING_STATE);
    EXPECT_FALSE(t->has_primal());
    uint8_t na = 0;
    double v = 0.0;
    EXPECT_EQ(t->get_measure(SIM_MEASURE_BASIS_COND, &na, &v), SIM_RES_OK);
    EXPECT_EQ(na, 1);
  }
}

TEST(TaskProblem, AppendsAreCheckedBeforeAnythingIsStored)
{
  Env env;
  TaskPtr t(env.sys);
  EXPECT_EQ(t->new_problem(-1, 0, 0, 0), SIM_RES_MAXNUMCON);
  EXPECT_EQ(t->new_problem(0, -1, 0, 0), SIM_RES_MAXNUMVAR);
  EXPECT_EQ(t->new_problem(0, 0, -1, 0), SIM_RES_MAXNUMPWL);
  EXPECT_EQ(t->new_problem(0, 0, 0, -1), SIM_RES_MAXNUMANZ);
  // Capacities only bound the appends: a huge one allocates nothing.
  ASSERT_EQ(t->new_problem(2000000000, 2000000000, 0, int64_t{1} << 60), SIM_RES_OK);
  ASSERT_EQ(t->new_problem(2, 3, 0, 3), SIM_RES_OK);
  const double b[3] = {1.0, 2.0, 3.0};
  EXPECT_EQ(t->append_cons(3, b), SIM_RES_MAXNUMCON);
  EXPECT_EQ(t->get_numcon(), 0);
  EXPECT_EQ(t->append_cons(0, nullptr), SIM_RES_OK);
  ASSERT_EQ(t->append_cons(2, b), SIM_RES_OK);
  const int32_t rows[2] = {0, 1}, bad[1] = {2};
  const double vals[2] = {1.0, 2.0}, zero = 0.0;
  const struct {
    int32_t count;
    const int32_t *rows;
    const double *vals;
    uint8_t hl;
    double l;
    uint8_t hu;
    double u;
    uint8_t singleton;
    int32_t piece, npieces;
    int32_t expect;
  } cases[] = {
      {1, rows, vals, 1, 3.0, 1, 2.0, 0, 0, 1, SIM_RES_INCONSISTENT_BOUND},
      {2, rows, vals, 1, 0.0, 0, 0.0, 1, 0, 1, SIM_RES_INVALID_SINGLETON},
      {1, rows, &zero, 1, 0.0, 0, 0.0, 1, 0, 1, SIM_RES_INVALID_SINGLETON},
      {1, bad, vals, 1, 0.0, 0, 0.0, 0, 0, 1, SIM_RES_INVALID_INDEX},
      {1, rows, vals, 1, 0.0, 0, 0.0, 0, 0, 2, SIM_RES_INVALID_PWL},
      {1, rows, vals, 1, 0.0, 1, 1.0, 0, 1, 1, SIM_RES_INVALID_PWL},
  };
  for (const auto &c : cases)
    EXPECT_EQ(t->append_var(1.0, c.count, c.rows, c.vals, c.hl, c.l, c.hu, c.u, c.singleton,
                            c.piece, c.npieces),
              c.expect);
  EXPECT_EQ(t->get_numvar(), 0);
  EXPECT_EQ(t->append_var(1.0, 2, rows, vals, 1, 2.0, 1, 2.0, 0, 0, 1), SIM_RES_OK);
  EXPECT_EQ(t->append_var(1.0, 2, rows, vals, 1, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_MAXNUMANZ);
  EXPECT_EQ(t->append_var(1.0, 1, rows, vals, 0, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
  EXPECT_EQ(t->problem.consingleton[0], 1);
  EXPECT_EQ(t->append_var(1.0, 0, nullptr, nullptr, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
  EXPECT_EQ(t->append_var(1.0, 0, nullptr, nullptr, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_MAXNUMVAR);
  // Every refusal logged its code once.
  EXPECT_NE(env.text.find("ZOLMA ERROR: SIM_RES_INVALID_SINGLETON emitted at "), std::string::npos);
}

// A callback that records the codes and stops at the given poll.
struct Recorder {
  std::vector<int32_t> codes;
  int32_t stop_at_poll = -1;
  int32_t polls = 0;
  static int32_t call(void *h, int32_t code, int64_t, const simtask_infoout *copy)
  {
    auto *r = static_cast<Recorder *>(h);
    r->codes.push_back(code);
    if (code == SIM_CB_POLL) {
      EXPECT_EQ(copy, nullptr);
      if (r->polls++ == r->stop_at_poll) return 7;
    }
    return 0;
  }
};

TEST(TaskRun, PlansStepsStopsOnTheCallbackAndClosesTheRun)
{
  Env env;
  const Problem p = read_instance("netlib/afiro.mps.gz");
  Recorder rec;  // outlives the task, whose freeing may end a run
  TaskPtr t(env.sys);
  load(*t, p);
  rec.stop_at_poll = 0;
  t->put_callback(&rec, Recorder::call);
  int32_t stop = -1;
  ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
  EXPECT_EQ(stop, SIM_TRME_USERCALLBACK);
  EXPECT_EQ(t->get_callback_exitcode(), 7);
  // Bottom to top: primal purification, dual purification, the cold seek.
  ASSERT_EQ(t->step_depth(), 3);
  EXPECT_EQ(t->step_code(0), SIMSTEP_PRIMALPURIFY_SEEK_OPTIMAL);
  EXPECT_EQ(t->step_code(1), SIMSTEP_DUALPURIFY_SEEK_OPTIMAL);
  EXPECT_EQ(t->step_code(2), SIMSTEP_SEEK_OPTIMAL_DUAL_COLDSTART);
  const int64_t stamp = t->step_stamp();
  ASSERT_EQ(t->finish(), SIM_RES_OK);
  EXPECT_EQ(t->step_depth(), 0);
  EXPECT_EQ(t->step_stamp(), stamp + 3);
  ASSERT_EQ(rec.codes.size(), 3u);
  EXPECT_EQ(rec.codes[0], SIM_CB_BEGIN);
  EXPECT_EQ(rec.codes[2], SIM_CB_END);
  // A finished run: finish again changes nothing and calls nothing.
  ASSERT_EQ(t->finish(), SIM_RES_OK);
  EXPECT_EQ(rec.codes.size(), 3u);

  // A stop inside the engine's iterations leaves the run open; the next
  // optimize closes it and continues warm to the optimum.
  rec.codes.clear();
  rec.polls = 0;
  rec.stop_at_poll = 5;
  ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
  EXPECT_EQ(stop, SIM_TRME_USERCALLBACK);
  // The runner that stopped stays on top: the dual phase 2 of the plan.
  EXPECT_GT(t->step_depth(), 0);
  EXPECT_EQ(t->step_code(t->step_depth() - 1), SIMSTEP_DUALPHASE2);
  rec.stop_at_poll = -1;
  EXPECT_EQ(solve(*t, &stop), SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(stop, SIM_TRME_OK);
  EXPECT_EQ(t->step_depth(), 0);
  EXPECT_EQ(rec.codes.back(), SIM_CB_END);

  // An iteration limit stops with MAX_ITERATIONS.
  TaskPtr u(env.sys);
  load(*u, p);
  u->set_lparam(SIM_LPAR_MAX_ITER, 2);
  ASSERT_EQ(u->optimize(&stop), SIM_RES_OK);
  EXPECT_EQ(stop, SIM_TRME_MAX_ITERATIONS);

  // The loops' limit test counts the run's setbacks against its allowance
  // (MAX_SETBACKS_TRM; with the boost on, a double run's allowance is at
  // most that): with none allowed the first test stops the loop, before
  // its first iteration, and the run ends with MAX_SETBACKS.
  for (const int32_t boost : {0, 1}) {
    TaskPtr v(env.sys);
    load(*v, p);
    v->set_iparam(SIM_IPAR_MAX_SETBACKS_TRM, 0);
    v->set_iparam(SIM_IPAR_PRECISION_BOOST, boost);
    ASSERT_EQ(v->optimize(&stop), SIM_RES_OK);
    EXPECT_EQ(stop, SIM_TRME_MAX_SETBACKS) << boost;
    EXPECT_EQ(iterations(*v), 0) << boost;
  }

  // No optimizer: nothing planned, the driver refuses an empty stack.
  TaskPtr w(env.sys);
  load(*w, p);
  w->set_iparam(SIM_IPAR_OPTIMIZER, 3);
  EXPECT_EQ(w->optimize(&stop), SIM_RES_MISSING_JOB);
  EXPECT_EQ(stop, SIM_TRME_END);

  // drop_state returns to the problem-defined stage.
  t->drop_state();
  int32_t solsta = 0;
  EXPECT_EQ(t->get_solsta(&solsta), SIM_RES_MISSING_STATE);
  EXPECT_EQ(iterations(*t), 0);
}

TEST(TaskRun, LimitsProgressRowsAndUnwinding)
{
  Env env;
  const Problem p = read_instance("netlib/adlittle.mps.gz");
  int32_t stop = -1;
  {
    // The work limit and the time limit stop the run with their reasons.
    TaskPtr t(env.sys);
    load(*t, p);
    t->set_lparam(SIM_LPAR_MAX_TICKS, 1);
    ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
    EXPECT_EQ(stop, SIM_TRME_MAX_TICKS);
    t->set_lparam(SIM_LPAR_MAX_TICKS, -1);
    t->set_dparam(SIM_DPAR_MAX_TIME, 0.0);
    ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
    EXPECT_EQ(stop, SIM_TRME_MAX_TIME);
    t->set_dparam(SIM_DPAR_MAX_TIME, -1.0);
    EXPECT_EQ(solve(*t, &stop), SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(stop, SIM_TRME_OK);
  }
  {
    // Progress rows when the step stack's stamp moves (the first poll of
    // the run is one), every PROGRESSLOG_FREQ_ITER iterations or every
    // PROGRESSLOG_FREQ_TICKS ticks since the last row; the last one carries
    // the final iteration count. The heartbeat poll comes every iteration
    // whatever the rows do.
    struct Rows {
      std::vector<simtask_infoout> rows;
      std::vector<int64_t> ticks;
      int64_t polls = 0;
      static int32_t call(void *h, int32_t code, int64_t ticks, const simtask_infoout *copy)
      {
        auto *r = static_cast<Rows *>(h);
        r->polls += code == SIM_CB_POLL;
        if (code != SIM_CB_PROGRESS) return 0;
        r->rows.push_back(*copy);
        r->ticks.push_back(ticks);
        return 0;
      }
    };
    const struct {
      int64_t freq_iter, freq_ticks;
    } cases[] = {{10, 0}, {0, 0}, {0, 1}};
    for (const auto &c : cases) {
      SCOPED_TRACE(c.freq_iter);
      SCOPED_TRACE(c.freq_ticks);
      TaskPtr t(env.sys);
      load(*t, p);
      t->set_lparam(SIM_LPAR_PROGRESSLOG_FREQ_ITER, c.freq_iter);
      t->set_lparam(SIM_LPAR_PROGRESSLOG_FREQ_TICKS, c.freq_ticks);
      Rows rows;
      t->put_callback(&rows, Rows::call);
      ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
      const int64_t iters = iterations(*t);
      ASSERT_FALSE(rows.rows.empty());
      EXPECT_EQ(rows.rows.front().linf[SIM_OLINF_ITER], 0);
      EXPECT_EQ(rows.rows.back().linf[SIM_OLINF_ITER], iters);
      EXPECT_GE(rows.polls, iters);
      for (size_t k = 1; k < rows.rows.size(); ++k) {
        EXPECT_GE(rows.ticks[k], rows.ticks[k - 1]);
        if (c.freq_iter > 0)
          EXPECT_LE(rows.rows[k].linf[SIM_OLINF_ITER] - rows.rows[k - 1].linf[SIM_OLINF_ITER],
                    c.freq_iter);
      }
      if (c.freq_iter > 0) EXPECT_GE(rows.rows.size(), static_cast<size_t>(iters / c.freq_iter));
      // Without a frequency only the step stack's changes give rows; with
      // a tick every poll does.
      if (c.freq_iter == 0 && c.freq_ticks == 0) EXPECT_LT(rows.rows.size(), 10u);
      if (c.freq_ticks > 0) EXPECT_GE(rows.rows.size(), static_cast<size_t>(iters));
      // A dual row after the first iteration carries the count of rows the
      // last pricing found violated: at most every row, and not none all
      // the way to the optimum.
      int64_t dual_rows = 0, most = 0;
      for (const simtask_infoout &row : rows.rows) {
        if (row.iinf[SIM_OIINF_STAGE] != SIM_PHASE_D2 || row.linf[SIM_OLINF_ITER] == 0) continue;
        ++dual_rows;
        EXPECT_LE(row.linf[SIM_OLINF_NUM_PRICING_CANDIDATES], p.numcon);
        most = std::max(most, row.linf[SIM_OLINF_NUM_PRICING_CANDIDATES]);
      }
      if (dual_rows > 0) EXPECT_GT(most, 0);
      simtask_infoout out;
      t->get_info(out);
      EXPECT_EQ(out.iinf[SIM_OIINF_PRIMAL_OBJ_NA], 0);
      EXPECT_NEAR(out.dinf[SIM_ODINF_PRIMAL_OBJ], 2.2549496316e+05, 1e-4);
    }
  }
  {
    // A planned transform the engine cannot undo makes closing fail; the
    // rest of the run is closed all the same.
    TaskPtr t(env.sys);
    load(*t, p);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    t->push_step(SIMSTEP_DUALPHASE2);
    simstep_frame rec;
    rec.transform_kind = SIM_TRANSFORM_DUALBOUNDEDRAY;
    simstep_push(t->holder.s64->steps, SIMSTEP_TRANSFORM_DUALBOUNDEDRAY, rec);
    EXPECT_EQ(t->finish(), SIM_RES_INTERNAL);
    EXPECT_EQ(t->step_depth(), 0);
    EXPECT_EQ(t->finish(), SIM_RES_OK);
  }
}

TEST(TaskReadout, DoubleDoubleGetters)
{
  Env env;
  const Problem p = read_instance("netlib/afiro.mps.gz");
  for (int32_t type : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_STATETYPE, type);
    load(*t, p);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    const int32_t m = t->get_numcon(), n = t->get_numvar();
    std::vector<double> x(n), y(m);
    std::vector<R128> xx(n), yy(m);
    ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
    ASSERT_EQ(t->get_y(y.data()), SIM_RES_OK);
    t->get_x_impl(xx.data());
    t->get_y_impl(yy.data());
    for (int32_t i = 0; i < m; ++i) {
      EXPECT_EQ(tov(yy[i]), y[i]);
      if (type == SIM_STATETYPE_R64) EXPECT_EQ(yy[i].v.lo, 0.0);  // widened exactly
    }
    for (int32_t j = 0; j < n; ++j) EXPECT_EQ(tov(xx[j]), x[j]);
  }
}

// Rows H x − t = 0 with t ≥ H·1 over free x, H the Hilbert matrix of
// order 7 times lcm(1..15) with rows scaled by powers of ten, minimizing
// (Hᵀ1)ᵀx: the optimum is x = 1 with every row active, its basic values
// from a solve with H (condition near 1e9).
void load_hilbert(simtask &t)
{
  const int32_t n = 7;
  ASSERT_EQ(t.new_problem(n, 2 * n, 0, n * n + n), SIM_RES_OK);
  ASSERT_EQ(t.append_cons(n, std::vector<double>(n, 0.0).data()), SIM_RES_OK);
  std::vector<std::vector<double>> h(n, std::vector<double>(n));
  std::vector<double> rhs(n, 0.0), cost(n, 0.0);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      h[i][j] = std::pow(10.0, i % 3) * (360360.0 / (i + j + 1));
      rhs[i] += h[i][j];
      cost[j] += h[i][j];
    }
  std::vector<int32_t> rows(n);
  for (int32_t i = 0; i < n; ++i) rows[i] = i;
  for (int32_t j = 0; j < n; ++j) {
    std::vector<double> col(n);
    for (int32_t i = 0; i < n; ++i) col[i] = h[i][j];
    ASSERT_EQ(t.append_var(cost[j], n, rows.data(), col.data(), 0, 0.0, 0, 0.0, 0, 0, 1),
              SIM_RES_OK);
  }
  const double minus1 = -1.0;
  for (int32_t i = 0; i < n; ++i)
    ASSERT_EQ(t.append_var(0.0, 1, &rows[i], &minus1, 1, rhs[i], 0, 0.0, 1, 0, 1), SIM_RES_OK);
}

TEST(TaskRun, PrecisionBoostTakesAnUncertainDoubleRunToDoubleDouble)
{
  Env env;
  struct Codes {
    std::vector<int32_t> codes;
    static int32_t call(void *h, int32_t code, int64_t, const simtask_infoout *)
    {
      static_cast<Codes *>(h)->codes.push_back(code);
      return 0;
    }
  };
  for (int32_t boost : {0, 1}) {
    // The recorder outlives the task: freeing the task ends its run.
    Codes cb;
    TaskPtr t(env.sys);
    load_hilbert(*t);
    // Residuals far below what double can give on this system.
    t->set_dparam(SIM_DPAR_TOL_X, 1e-15);
    t->set_dparam(SIM_DPAR_TOL_S, 1e-15);
    t->set_iparam(SIM_IPAR_PRECISION_BOOST, boost);
    t->put_callback(&cb, Codes::call);
    int32_t stop = -1;
    const int32_t solsta = solve(*t, &stop);
    simtask_infoout out;
    t->get_info(out);
    const int32_t switches =
        static_cast<int32_t>(std::count(cb.codes.begin(), cb.codes.end(), SIM_CB_STATETYPE));
    if (boost == 0) {
      EXPECT_EQ(solsta, SIM_SOLSTA_UNKNOWN);
      EXPECT_EQ(out.iinf[SIM_OIINF_NUM_PRECISION_BOOST], 0);
      EXPECT_EQ(switches, 0);
      // Without the boost the dual phases start again from the basis
      // reached, with the perturbation's growth halved towards 1 each time
      // (4, 2.5, 1.75, 1.375), until the run's restarts are spent; then the
      // run stops with the dual phase 2 kept.
      EXPECT_EQ(stop, SIM_TRME_NUMERICAL_PROBLEM);
      ASSERT_NE(t->holder.s64, nullptr);
      EXPECT_EQ(t->holder.s64->dual_restarts, SIM_DUAL_RESTARTS);
      EXPECT_EQ(t->info.dinf[SIM_DINF_PERTURBATION_HEATING], 1.375);
      ASSERT_GT(t->step_depth(), 0);
      EXPECT_EQ(t->step_code(t->step_depth() - 1), SIMSTEP_DUALPHASE2);
      continue;
    }
    EXPECT_EQ(solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(out.iinf[SIM_OIINF_NUM_PRECISION_BOOST], 1);
    EXPECT_EQ(out.iinf[SIM_OIINF_STATETYPE], SIM_STATETYPE_R128);
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(t->holder.statetype, SIM_STATETYPE_R128);
    std::vector<double> x(14);
    ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
    for (int32_t j = 0; j < 7; ++j) EXPECT_NEAR(x[j], 1.0, 1e-12);
  }
}

TEST(TaskProblem, EmptyShapesAndMissingOutputs)
{
  Env env;
  {
    // No rows: min x0 − x1 over boxes.
    TaskPtr t(env.sys);
    ASSERT_EQ(t->new_problem(0, 2, 0, 0), SIM_RES_OK);
    ASSERT_EQ(t->append_var(1.0, 0, nullptr, nullptr, 1, -1.0, 1, 2.0, 0, 0, 1), SIM_RES_OK);
    ASSERT_EQ(t->append_var(-1.0, 0, nullptr, nullptr, 1, -1.0, 1, 2.0, 0, 0, 1), SIM_RES_OK);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    std::vector<double> x(2);
    ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
    EXPECT_EQ(x[0], -1.0);
    EXPECT_EQ(x[1], 2.0);
    EXPECT_EQ(t->print_solution_summary(), SIM_RES_OK);
  }
  {
    // Nothing at all.
    TaskPtr t(env.sys);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  }
  {
    // Null outputs are refused, not written.
    TaskPtr t(env.sys);
    load_small(*t);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(t->get_x(nullptr), SIM_RES_INVALID_PARAM);
    EXPECT_EQ(t->get_y(nullptr), SIM_RES_INVALID_PARAM);
    EXPECT_EQ(t->get_s(nullptr), SIM_RES_INVALID_PARAM);
    EXPECT_EQ(t->get_colsta(nullptr), SIM_RES_INVALID_PARAM);
    EXPECT_EQ(t->get_basis(nullptr), SIM_RES_INVALID_PARAM);
    EXPECT_EQ(t->get_solsta(nullptr), SIM_RES_INVALID_PARAM);
    EXPECT_EQ(t->get_slx_sux(nullptr, nullptr, nullptr), SIM_RES_INVALID_PARAM);
    EXPECT_EQ(t->get_measure(0, nullptr, nullptr), SIM_RES_INVALID_PARAM);
  }
}

TEST(TaskRun, CallbackRecordWithoutFunctionAndDropOfAnOpenRun)
{
  Env env;
  const Problem p = read_instance("netlib/afiro.mps.gz");
  TaskPtr t(env.sys);
  load(*t, p);
  // Without a function the run is still announced and closed.
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(t->callback.pending, 0);
  // A run stopped by the callback stays announced; dropping the state
  // closes it with the end call.
  Recorder rec;
  rec.stop_at_poll = 0;
  t->put_callback(&rec, Recorder::call);
  t->drop_state();
  int32_t stop = -1;
  ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
  EXPECT_EQ(stop, SIM_TRME_USERCALLBACK);
  EXPECT_EQ(t->callback.pending, 1);
  t->drop_state();
  EXPECT_EQ(t->callback.pending, 0);
  ASSERT_FALSE(rec.codes.empty());
  EXPECT_EQ(rec.codes.back(), SIM_CB_END);
  EXPECT_EQ(t->step_depth(), 0);
  EXPECT_EQ(t->get_callback_exitcode(), 0);  // the record was reset
}

TEST(TaskSettings, ByNameWithRangesAndScaledTolerances)
{
  Env env;
  simtask_settings set;
  EXPECT_EQ(set.ipar[SIM_IPAR_SIMDEBUG_LOG], 4);
  EXPECT_EQ(set.lpar[SIM_LPAR_PROGRESSLOG_FREQ_TICKS], int64_t{1} << 36);
  EXPECT_EQ(set.dpar[SIM_DPAR_MIN_PRIMAL_OBJ], -std::numeric_limits<double>::max());
  ASSERT_EQ(simsetting_count(), 41);
  EXPECT_STREQ(simsetting_name(0), "ALTRETURN_INFEAS_CER");
  EXPECT_STREQ(simsetting_name(20), "DUAL_LONG_STEP");
  EXPECT_STREQ(simsetting_name(40), "MAX_DUAL_OBJ");

  const struct {
    const char *name;
    double value;
    int32_t expect;
  } cases[] = {
      {"OPTIMIZER", 2, SIM_RES_OK},
      {"OPTIMIZER", 3, SIM_RES_INVALID_PARAM},
      {"STATETYPE", 0.5, SIM_RES_INVALID_PARAM},
      {"MAX_ITER", -1, SIM_RES_OK},
      {"MAX_ITER", -2, SIM_RES_INVALID_PARAM},
      {"TOL_X", 1e-8, SIM_RES_OK},
      {"TOL_X", -1e-8, SIM_RES_INVALID_PARAM},
      {"TOL_S", 0.0, SIM_RES_INVALID_PARAM},
      {"TOL_S", std::nan(""), SIM_RES_INVALID_PARAM},
      {"NO_SUCH_SETTING", 1, SIM_RES_INVALID_PARAM},
      {"MAX_TIME", kInf, SIM_RES_OK},
  };
  for (const auto &c : cases)
    EXPECT_EQ(simtask_settings_put(set, c.name, c.value), c.expect) << c.name;
  double v = 0.0;
  ASSERT_EQ(simtask_settings_get(set, "OPTIMIZER", &v), SIM_RES_OK);
  EXPECT_EQ(v, 2.0);
  ASSERT_EQ(simtask_settings_get(set, "TOL_X", &v), SIM_RES_OK);
  EXPECT_EQ(v, 1e-8);
  EXPECT_EQ(simtask_settings_get(set, "TOL_Y", &v), SIM_RES_INVALID_PARAM);

  // A task copies the record it is given.
  TaskPtr t(env.sys, &set);
  EXPECT_EQ(t->settings.ipar[SIM_IPAR_OPTIMIZER], 2);
  EXPECT_EQ(t->settings.dpar[SIM_DPAR_TOL_X], 1e-8);
  EXPECT_EQ(t->scale_tolerances(-1.0), SIM_RES_INVALID_PARAM);
  EXPECT_EQ(t->settings.dpar[SIM_DPAR_TOL_X], 1e-8);
  EXPECT_EQ(t->scale_tolerances(2.0), SIM_RES_OK);
  EXPECT_NEAR(t->settings.dpar[SIM_DPAR_TOL_X], 1e-16, 1e-30);
  EXPECT_EQ(t->settings.dpar[SIM_DPAR_MAX_TIME], kInf);  // not a tolerance
  EXPECT_EQ(t->scale_tolerances(0.0), SIM_RES_OK);
  EXPECT_EQ(t->settings.dpar[SIM_DPAR_TOL_COMP], 1.0);

  // The information record takes the system tolerances at each reset.
  t->set_dparam(SIM_DPAR_TOL_DSYS, 1e-7);
  t->drop_state();
  EXPECT_EQ(t->info.dinf[SIM_DINF_TOL_DSYS], 1e-7);
}

TEST(TaskInfo, FreshCopyPositionsAndProgressLine)
{
  Env env;
  TaskPtr t(env.sys);
  simtask_infoout out;
  t->get_info(out);
  for (int32_t k : {SIM_OIINF_DUAL_COLSTAFEAS_NA, SIM_OIINF_DUAL_OBJ_NA,
                    SIM_OIINF_PRIMAL_COLSTAFEAS_NA, SIM_OIINF_PRIMAL_OBJ_NA})
    EXPECT_EQ(out.iinf[k], 1);
  EXPECT_EQ(out.linf[SIM_OLINF_ITER], 0);
  for (int32_t k = 0; k < SIM_TIMING_COUNT; ++k) EXPECT_EQ(out.tickstot[k], 0);
  EXPECT_EQ(t->info.iinf[SIM_IINF_PRECISION_BOOST_SETBACKSTAMP],
            std::numeric_limits<int32_t>::min());
  EXPECT_STREQ(siminfo_int32_name(SIM_IINF_ISFRAME_SOLUTIONSUMMARY), "ISFRAME_SOLUTIONSUMMARY");
  EXPECT_STREQ(siminfo_int64_name(SIM_LINF_MIN_PRIMAL_OBJ_ITERSTAMP), "MIN_PRIMAL_OBJ_ITERSTAMP");
  EXPECT_STREQ(sim_timing_name(39), "IGNORE_ITER");

  // Position 22 is NUM_FATAL_FEASIBILITY_LOSS; 26 is outside.
  t->info.linf[SIM_LINF_NUM_FATAL_FEASIBILITY_LOSS] = 5;
  t->info.linf[SIM_LINF_NUM_COMPLEMENTARITY_LOSS] = 9;
  EXPECT_EQ(siminfo_get_int64(env.sys, t->info, 22), 5);
  EXPECT_THROW(siminfo_get_int64(env.sys, t->info, 26), sim_res_errorbase);
  // The copy puts the primal objective before the primal infeasibility.
  t->info.dinf[SIM_DINF_TASKVIEW_PRIMAL_OBJ] = 3.0;
  t->info.dinf[SIM_DINF_TASKVIEW_PRIMAL_COLSTAFEAS] = 4.0;
  t->get_info(out);
  EXPECT_EQ(out.dinf[2], 3.0);
  EXPECT_EQ(out.dinf[3], 4.0);

  EXPECT_EQ(simtask_progressline_text(SIM_CB_BEGIN, nullptr),
            "Iter      Ncand     PFEAS       DFEAS       POBJ              DOBJ              "
            "GTicks      \n");
  simtask_infoout row{};
  row.linf[SIM_OLINF_ITER] = 12;
  row.linf[SIM_OLINF_NUM_PRICING_CANDIDATES] = 3;
  row.iinf[SIM_OIINF_PRIMAL_COLSTAFEAS_NA] = 1;
  row.dinf[SIM_ODINF_DUAL_COLSTAFEAS] = 0.5;
  row.dinf[SIM_ODINF_PRIMAL_OBJ] = 1.0;
  row.iinf[SIM_OIINF_DUAL_OBJ_NA] = 1;
  row.tickstot[SIM_TIMING_OPTIMIZER] = 2500000000;
  EXPECT_EQ(simtask_progressline_text(SIM_CB_PROGRESS, &row),
            "12        3         NA          5.00e-01    1.000000e+00      NA                "
            "2.50e+00    \n");
  EXPECT_EQ(simtask_progressline_text(SIM_CB_POLL, &row), "");
  testing::internal::CaptureStdout();
  unsigned char off = 0, on = 1;
  EXPECT_EQ(simtask_progress_callback(&off, SIM_CB_BEGIN, 0, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  EXPECT_EQ(simtask_progress_callback(&on, SIM_CB_BEGIN, 0, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 4), "Iter");

  // The engine's own callback on a run: the header, then the last row with
  // the iteration count and both objectives.
  const Problem p = read_instance("netlib/afiro.mps.gz");
  TaskPtr u(env.sys);
  load(*u, p);
  u->put_callback(&on, simtask_progress_callback);
  testing::internal::CaptureStdout();
  ASSERT_EQ(solve(*u), SIM_SOLSTA_OPTIMAL);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.find("Iter      Ncand     PFEAS"), 0u) << text;
  const std::string last = fmt::format("{:<10}", iterations(*u));
  const size_t lastrow = text.rfind('\n', text.size() - 2) + 1;
  EXPECT_EQ(text.substr(lastrow, 10), last) << text;
  EXPECT_NE(text.find("-4.647531e+02     -4.647531e+02     ", lastrow), std::string::npos) << text;
}

TEST(TaskCodes, NameTablesStatusRulesAndTheStepStack)
{
  EXPECT_STREQ(sim_res_name(SIM_RES_MISSING_INFO), "SIM_RES_MISSING_INFO");
  EXPECT_STREQ(sim_res_name(31), "??");
  EXPECT_STREQ(sim_phase_name(0), "NA");
  EXPECT_STREQ(sim_phase_name(9), "NA");
  EXPECT_STREQ(sim_phase_name(SIM_PHASE_D2), "D2");
  EXPECT_STREQ(sim_solsta_name(6), "??");
  EXPECT_STREQ(sim_trmcode_name(8), "??");
  EXPECT_STREQ(sim_trmcode_name(SIM_TRM_SINGULAR), "SINGULAR");
  EXPECT_STREQ(sim_statetype_name(2), "??");
  EXPECT_STREQ(sim_statetype_name(1), "R128");
  Env fenv;
  EXPECT_EQ(sim_factor_trmcode(2, fenv.sys, "f", 1), SIM_TRM_SINGULAR);
  EXPECT_EQ(sim_factor_trmcode(7, fenv.sys, "f", 1), SIM_TRM_USER_CALLBACK);
  EXPECT_EQ(sim_factor_trmcode(12, fenv.sys, "f", 1), SIM_TRM_NOFACTOR);
  EXPECT_THROW(sim_factor_trmcode(1, fenv.sys, "f", 1), std::bad_alloc);
  EXPECT_THROW(sim_factor_trmcode(9, fenv.sys, "f", 1), sim_res_errorbase);
  fenv.text.clear();
  EXPECT_THROW(simfactor_fail(2, fenv.sys, "f", 3), sim_res_errorbase);
  EXPECT_EQ(fenv.text, "FACTOR RES: SINGULAR\nZOLMA ERROR: SIM_RES_INTERNAL emitted at f(3).\n");
  EXPECT_STREQ(simstep_name(SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY),
               "TRANSFORM_RESTRICTXBOUND_DUALRECOVERY");
  EXPECT_EQ(sim_transform_step(SIM_TRANSFORM_DUALBOUNDEDRAY), SIMSTEP_TRANSFORM_DUALBOUNDEDRAY);
  EXPECT_EQ(simstep_side_timing(simstep_side(SIMSTEP_PRIMALPHASE2)), 4);
  EXPECT_EQ(sim_solsta_drop_dual(sim_solsta_drop_primal(SIM_SOLSTA_OPTIMAL)), SIM_SOLSTA_UNKNOWN);
  EXPECT_EQ(sim_solsta_drop_primal(SIM_SOLSTA_PRIMAL_INFEAS_CER), SIM_SOLSTA_PRIMAL_INFEAS_CER);
  EXPECT_TRUE(sim_solsta_has_primal(SIM_SOLSTA_DUAL_INFEAS_CER));
  EXPECT_FALSE(sim_solsta_has_dual(SIM_SOLSTA_DUAL_INFEAS_CER));

  simstep_stack s;
  EXPECT_EQ(simstep_top_phase(s), 0);
  simstep_push(s, SIMSTEP_DUALPHASE2, simstep_frame{});
  EXPECT_EQ(simstep_phase(s), SIM_PHASE_D2);
  simstep_push(s, SIMSTEP_NONE, simstep_frame{});
  simstep_pop(s);
  EXPECT_EQ(s.depth, 1);
  EXPECT_EQ(s.stamp, 3);
  simstep_frame r;
  r.phase = SIM_PHASE_P1;
  simstep_replace(s, SIMSTEP_PRIMALPHASE1, r);
  EXPECT_EQ(s.depth, 1);
  EXPECT_EQ(s.stamp, 4);
  EXPECT_EQ(simstep_phase(s), SIM_PHASE_P1);

  // A raised code is logged once where it is raised and comes back as its
  // code at the interface; other exceptions map to SPACE and INTERNAL.
  Env env;
  auto code_of = [&](auto raise) {
    try {
      raise();
    } catch (...) {
      return sim_res_from_exception();
    }
    return -1;
  };
  EXPECT_EQ(code_of([&] { SIM_RAISE(env.sys, SIM_RES_MISSING_STATE); }), SIM_RES_MISSING_STATE);
  EXPECT_EQ(env.text.find("ZOLMA ERROR: SIM_RES_MISSING_STATE emitted at "), 0u);
  EXPECT_EQ(std::count(env.text.begin(), env.text.end(), '\n'), 1);
  EXPECT_EQ(code_of([] { throw std::bad_alloc(); }), SIM_RES_SPACE);
  EXPECT_EQ(code_of([] { throw 3; }), SIM_RES_INTERNAL);
  env.text.clear();
  EXPECT_EQ(code_of([&] {
              try {
                SIM_RAISE(env.sys, SIM_RES_INTERNAL);
              } catch (...) {
                sim_reraise(env.sys, "cleanup", 12);
              }
            }),
            SIM_RES_INTERNAL);
  EXPECT_NE(env.text.find("ZOLMA ERROR: Reemitted at cleanup(12).\n"), std::string::npos);
}

TEST(TaskSummary, TextsOfTheSections)
{
  char buf[32];
  sim_format_share(buf, 0.0);
  EXPECT_STREQ(buf, "0ppm");
  sim_format_share(buf, 0.0005);
  EXPECT_STREQ(buf, "500ppm");
  sim_format_share(buf, 0.25);
  EXPECT_STREQ(buf, "25.0%");
  sim_format_share(buf, std::nan(""));
  EXPECT_STREQ(buf, "nanppm");

  Env env;
  TaskPtr t(env.sys);
  load_small(*t);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  env.text.clear();
  ASSERT_EQ(t->print_solution_summary(), SIM_RES_OK);
  const std::string &s = env.text;
  EXPECT_EQ(s.find("Simplex solution summary\n  Solution status : OPTIMAL\n"), 0u) << s;
  EXPECT_NE(s.find("  Primal.  obj: -6.000000e+00      "), std::string::npos) << s;
  EXPECT_NE(s.find("  Dual.    obj: -6.000000e+00      "), std::string::npos) << s;
  EXPECT_NE(s.find("  Optima.  gap: 0e+00    (compx: "), std::string::npos) << s;
  const size_t h = s.find("  hash: ");
  ASSERT_NE(h, std::string::npos) << s;
  EXPECT_EQ(s.find(' ', h + 8), h + 19);  // eleven characters, then padding
  // The double-double instance prints the same figures for this problem.
  const std::string r64 = s;
  TaskPtr u(env.sys);
  u->set_iparam(SIM_IPAR_STATETYPE, SIM_STATETYPE_R128);
  load_small(*u);
  ASSERT_EQ(solve(*u), SIM_SOLSTA_OPTIMAL);
  env.text.clear();
  ASSERT_EQ(u->print_solution_summary(), SIM_RES_OK);
  EXPECT_EQ(s, r64);

  // Without status keys, and a status outside the table.
  const double x[4] = {2, 2, 0, 1}, y[2] = {-1, 0}, sv[4] = {0, -1, 1, 0};
  const int32_t head[2] = {0, 3};
  env.text.clear();
  t->problem.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_OPTIMAL, nullptr, nullptr,
                                         head, true, true, x, y, sv);
  EXPECT_NE(s.find("  Solution status : OPTIMAL (without status keys)\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("Degen"), std::string::npos);
  EXPECT_EQ(s.find("Basis."), std::string::npos);
  env.text.clear();
  t->problem.print_solution_summary<R64>(env.sys, nullptr, 7, nullptr, nullptr, head, true, true, x,
                                         y, sv);
  EXPECT_NE(s.find("  Solution status : ??"), std::string::npos);
  EXPECT_NE(s.find("Primal."), std::string::npos);
  EXPECT_NE(s.find("Dual."), std::string::npos);
  EXPECT_EQ(s.find("Optima."), std::string::npos);
  env.text.clear();
  t->problem.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_UNKNOWN, nullptr, nullptr,
                                         head, true, false, x, y, sv);
  EXPECT_NE(s.find("  Optima.  missing\n"), std::string::npos) << s;
  // A dual ray: no primal line, objective without the constant.
  env.text.clear();
  t->problem.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_PRIMAL_INFEAS_CER, nullptr,
                                         nullptr, head, true, true, x, y, sv);
  EXPECT_EQ(s.find("Primal."), std::string::npos);
  EXPECT_NE(s.find("Dual."), std::string::npos);
  // An empty basis hashes to zero.
  simtask_problem empty;
  simsummary_basis fb;
  fb.factored = true;
  env.text.clear();
  empty.print_solution_summary<R64>(env.sys, nullptr, SIM_SOLSTA_OPTIMAL, &fb, nullptr, nullptr,
                                    false, false, nullptr, nullptr, nullptr);
  EXPECT_NE(s.find(" cond: NA       hash: 00000000000"), std::string::npos) << s;
}

// The figure that follows a label in a summary text, the label searched
// from position from on (NaN when it is missing).
double figure_after(const std::string &text, const std::string &label, size_t from = 0)
{
  const size_t at = text.find(label, from);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

double max_abs(const std::vector<double> &v)
{
  double r = 0.0;
  for (const double e : v) r = std::max(r, std::fabs(e));
  return r;
}

std::string magnitude(double v) { return fmt::format("{:<7}", fmt::format("{:.0e}", v)); }

// The summary of afiro's optimum states the objective the checker finds,
// the magnitudes of the values read out, violations and complementarity
// at rounding level and the basis figures; in both number types.
TEST(TaskSummary, FiguresOfANetlibOptimum)
{
  const Problem p = read_instance("netlib/afiro.mps.gz");
  const double ref = -4.6475314286e+02;
  for (const int32_t type : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    SCOPED_TRACE(type);
    Env env;
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_STATETYPE, type);
    load(*t, p);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    const int32_t m = t->get_numcon(), n = t->get_numvar();
    std::vector<double> x(n), y(m), sv(n);
    ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
    ASSERT_EQ(t->get_y(y.data()), SIM_RES_OK);
    ASSERT_EQ(t->get_s(sv.data()), SIM_RES_OK);
    const Check r = zolmatest::check(p, fetch(*t, p), 1.0, 1e-6);
    env.text.clear();
    ASSERT_EQ(t->print_solution_summary(), SIM_RES_OK);
    const std::string s = env.text;
    EXPECT_EQ(s.rfind("Simplex solution summary\n  Solution status : OPTIMAL\n", 0), 0u) << s;
    const size_t dual = s.find("  Dual.    obj: ");
    ASSERT_NE(dual, std::string::npos) << s;
    // Objectives to the printed seven digits.
    const double pobj = figure_after(s, "  Primal.  obj: "), dobj = figure_after(s, "obj: ", dual);
    EXPECT_NEAR(pobj, r.pobj, 1e-6 * std::fabs(ref)) << s;
    EXPECT_NEAR(pobj, ref, 1e-6 * std::fabs(ref)) << s;
    EXPECT_NEAR(dobj, ref, 1e-6 * std::fabs(ref)) << s;
    EXPECT_NE(s.find("  |x|: " + magnitude(max_abs(x))), std::string::npos) << s;
    EXPECT_NE(s.find("  |y|: " + magnitude(max_abs(y)) + "  |s|: " + magnitude(max_abs(sv))),
              std::string::npos)
        << s;
    for (const size_t from : {size_t{0}, dual}) {
      EXPECT_LE(figure_after(s, "  Viol.  con: ", from), 1e-9) << s;
      EXPECT_LE(figure_after(s, "  var: ", from), 1e-9) << s;
    }
    EXPECT_LE(figure_after(s, "  gap: "), 1e-9 * std::fabs(ref)) << s;
    for (const char *label : {"(compx: ", ", compy: ", ", comps: ", ", compmap: "})
      EXPECT_LE(figure_after(s, label), 1e-8) << label << s;
    // The basis line: a finite condition estimate, an eleven-character
    // fingerprint and three shares in percent.
    const size_t basis = s.find("  Basis.  cond: ");
    ASSERT_NE(basis, std::string::npos) << s;
    const double cond = figure_after(s, " cond: ", basis);
    EXPECT_GE(cond, 1.0) << s;
    EXPECT_LT(cond, 1e12) << s;
    const size_t h = s.find("  hash: ", basis) + 8;
    const std::string hash = s.substr(h, 11);
    EXPECT_EQ(
        hash.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-="),
        std::string::npos)
        << s;
    EXPECT_EQ(s[h + 11], ' ') << s;
    for (const char *label : {"  sicol: ", "  sirow: ", "  tri: "}) {
      const double share = figure_after(s, label, basis);
      EXPECT_GT(share, 0.0) << label << s;
      EXPECT_LE(share, 100.0) << label << s;
    }
    EXPECT_EQ(s.back(), '\n');
  }
}

// afiro with X01 at least 100 against its row X05 (X01 ≤ 80): the summary
// of the infeasibility certificate has no primal and no optimality line;
// its dual line reports the ray, whose objective (the bound terms the
// column statuses name; the right-hand sides of the equality form are 0)
// is positive and whose residual |aⱼᵀy + sⱼ| is at rounding level. The
// bound propagation settles it before an iteration. The split reduced
// costs the statuses give are the certificate too.
TEST(TaskSummary, FiguresOfAnInfeasibleNetlibVariant)
{
  Problem p = read_instance("netlib/afiro.mps.gz");
  ASSERT_TRUE(has_low(p.bkx[0]) && !has_up(p.bkx[0]));
  p.blx[0] = 100.0;
  const int32_t m = p.numcon, n = p.numvar;
  // With the bound propagation the certificate comes from the crossing of
  // X01's bounds; without it from the dual simplex, whose leaving column
  // X01 alone leans on its bound: its status must say so (B+), or the
  // split reduced costs lose it. The primal simplex finds its own.
  for (const int32_t run : {0, 1, 2}) {
    SCOPED_TRACE(run);
    Env env;
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_SKIP_BOUNDPROPAGATION, run == 1 ? 1 : 0);
    if (run == 2) t->set_iparam(SIM_IPAR_OPTIMIZER, 2);
    load(*t, p);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_PRIMAL_INFEAS_CER);
    std::vector<double> y(m), sv(n + m);
    std::vector<uint8_t> sta(n + m);
    ASSERT_EQ(t->get_y(y.data()), SIM_RES_OK);
    ASSERT_EQ(t->get_s(sv.data()), SIM_RES_OK);
    ASSERT_EQ(t->get_colsta(sta.data()), SIM_RES_OK);
    double value = 0.0;
    for (int32_t j = 0; j < n + m; ++j) {
      const bool var = j < n;
      const int32_t bk = var ? p.bkx[j] : p.bkc[j - n];
      const double lo = var ? p.blx[j] : p.blc[j - n], up = var ? p.bux[j] : p.buc[j - n];
      if (sim_colsta_atlower(sta[j])) {
        ASSERT_TRUE(has_low(bk));
        value += lo * sv[j];
      } else if (sim_colsta_atupper(sta[j])) {
        ASSERT_TRUE(has_up(bk));
        value += up * sv[j];
      }
    }
    ASSERT_GT(value, 0.0);
    // The checker judges y with the split reduced costs the statuses give.
    std::vector<double> slx(n + m), sux(n + m);
    ASSERT_EQ(t->get_slx_sux(slx.data(), sux.data(), nullptr), SIM_RES_OK);
    Solution cer;
    cer.y = y;
    cer.xx.assign(n, 0.0);
    cer.xc.assign(m, 0.0);
    cer.snx.assign(n, 0.0);
    cer.slx.assign(slx.begin(), slx.begin() + n);
    cer.sux.assign(sux.begin(), sux.begin() + n);
    cer.slc.assign(slx.begin() + n, slx.end());
    cer.suc.assign(sux.begin() + n, sux.end());
    const Check r = zolmatest::check(p, cer, 0.0, 1e-9);
    EXPECT_GT(r.dobj, 0.0);
    EXPECT_NEAR(r.dobj, value, 1e-9 * value);
    EXPECT_LE(r.dviol, 1e-9);
    env.text.clear();
    ASSERT_EQ(t->print_solution_summary(), SIM_RES_OK);
    const std::string s = env.text;
    EXPECT_EQ(s.rfind("Simplex solution summary\n  Solution status : PRIMAL_INFEAS_CER\n", 0), 0u)
        << s;
    EXPECT_EQ(s.find("Primal."), std::string::npos) << s;
    EXPECT_EQ(s.find("Optima."), std::string::npos) << s;
    const size_t dual = s.find("  Dual.    obj: ");
    ASSERT_NE(dual, std::string::npos) << s;
    EXPECT_NEAR(figure_after(s, "obj: ", dual), value, 1e-6 * value) << s;
    EXPECT_NE(s.find("  |y|: " + magnitude(max_abs(y)) + "  |s|: " + magnitude(max_abs(sv))),
              std::string::npos)
        << s;
    EXPECT_LE(figure_after(s, "  Viol.  con: ", dual), 1e-9) << s;
    EXPECT_LE(figure_after(s, "  var: ", dual), 1e-9) << s;
  }
}

// B z = r and Bᵀ z = e_k against the dense basis of the caller's columns.
void expect_factor_solves(int32_t statetype)
{
  Env env;
  const Problem p = read_instance("netlib/afiro.mps.gz");
  TaskPtr t(env.sys);
  t->set_iparam(SIM_IPAR_STATETYPE, statetype);
  load(*t, p);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  const int32_t m = t->get_numcon();
  const int32_t n = t->get_numvar();
  std::vector<int32_t> basis(m);
  ASSERT_EQ(t->get_basis(basis.data()), SIM_RES_OK);
  // A position the caller's columns leave to a row's unit column reads -1;
  // the state's own head names the row.
  const std::vector<int32_t> &head = t->holder.s64 ? t->holder.s64->head : t->holder.s128->head;
  const simtask_problem &pr = t->problem;
  std::vector<double> dense(static_cast<size_t>(m) * m, 0.0);  // column k of B at k·m
  for (int32_t k = 0; k < m; ++k) {
    if (basis[k] < 0) {
      ASSERT_GE(head[k], n);
      dense[static_cast<size_t>(k) * m + head[k] - n] = 1.0;
      continue;
    }
    EXPECT_EQ(basis[k], head[k]);
    for (int64_t e = pr.colptr[basis[k]]; e < pr.colptr[basis[k] + 1]; ++e)
      dense[static_cast<size_t>(k) * m + pr.subi[e]] = pr.val[e];
  }
  std::vector<int32_t> idx(m), outidx(m);
  std::vector<double> rhs(m), out(m);
  int32_t nz = 0, code = -1;
  simfactor_solve_request req;
  req.result = &code;
  req.out_nz = &nz;
  req.out_idx = outidx.data();
  req.out_val = out.data();
  for (int32_t r = 0; r < m; ++r) {
    std::fill(rhs.begin(), rhs.end(), 0.0);
    std::fill(out.begin(), out.end(), 0.0);
    rhs[r] = 1.0;
    idx[0] = r;
    req.transpose = 1;
    req.rhs_nz = 1;
    req.rhs_idx = idx.data();
    req.rhs_val = rhs.data();
    ASSERT_EQ(simtask_factor_solve(*t, req), SIM_TRM_OK);
    EXPECT_EQ(code, SIM_TRM_OK);
    // zᵀB = e_rᵀ, column by column.
    for (int32_t k = 0; k < m; ++k) {
      double d = 0.0;
      for (int32_t i = 0; i < m; ++i) d += dense[static_cast<size_t>(k) * m + i] * out[i];
      EXPECT_NEAR(d, k == r ? 1.0 : 0.0, 1e-12) << r << " " << k;
    }
    for (int32_t e = 0; e < nz; ++e) EXPECT_NE(out[outidx[e]], 0.0);
  }
  // B z = r for a seeded random r.
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (int32_t i = 0; i < m; ++i) {
    rhs[i] = dist(gen);
    idx[i] = i;
  }
  std::fill(out.begin(), out.end(), 0.0);
  req.transpose = 0;
  req.rhs_nz = m;
  ASSERT_EQ(simtask_factor_solve(*t, req), SIM_TRM_OK);
  for (int32_t i = 0; i < m; ++i) {
    double d = 0.0;
    for (int32_t k = 0; k < m; ++k) d += dense[static_cast<size_t>(k) * m + i] * out[k];
    EXPECT_NEAR(d, rhs[i], 1e-12) << i;
  }
}

TEST(TaskFactorSolve, MatchesTheDenseBasisInDouble) { expect_factor_solves(SIM_STATETYPE_R64); }
TEST(TaskFactorSolve, MatchesTheDenseBasisInDoubleDouble)
{
  expect_factor_solves(SIM_STATETYPE_R128);
}

}  // namespace

namespace {

// The code of the engine error a call raises (-1: none), or of a domain
// error its message.
template <class F>
int32_t raised_code(F &&call, std::string *domain = nullptr)
{
  try {
    call();
  } catch (const sim_res_errorbase &e) {
    return e.res_code();
  } catch (const std::domain_error &e) {
    if (domain) *domain = e.what();
    return -2;
  }
  return -1;
}

// The double state of the solved small problem, and a run of its step
// machine.
struct SolvedSmall {
  Env env;
  TaskPtr t{env.sys};
  bool sw = false;
  int32_t type = -1;
  SolvedSmall()
  {
    load_small(*t);
    EXPECT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  }
  simtask_state<R64> &state() const { return *t->holder.s64; }
  int32_t run() { return t->simalg_run(state(), sw, type); }
};

}  // namespace

// The inline steps of the machine and the codes it refuses, on the state
// of a solved problem.
TEST(TaskSteps, InlineStepsArgumentsAndRefusedCodes)
{
  SolvedSmall fx;
  Env &env = fx.env;
  TaskPtr &t = fx.t;
  simtask_state<R64> &st = fx.state();
  bool &sw = fx.sw;
  int32_t &type = fx.type;
  auto run = [&]() { return fx.run(); };
  EXPECT_EQ(run(), SIM_TRME_OK);  // an empty stack: nothing to do

  struct Case {
    int32_t code, tag;
    int64_t value;
    int32_t raised;  // engine error code, -2 a domain error, -1 none
    const char *message;
  };
  const Case cases[] = {
      {SIMSTEP_SEEK_PRIMALFEAS_FREE, 0, 0, SIM_RES_INTERNAL, ""},
      {SIMSTEP_PRIMALPURIFY_SEEK_FEAS, 0, 0, SIM_RES_INTERNAL, ""},
      {SIMSTEP_PRECISION_BOOST, 1, 2, -2, "src\\simng\\import\\number: Enum convertion failed"},
      {SIMSTEP_DUALPURIFY_SEEK_FEAS, 1, int64_t{1} << 40, -2,
       "src\\simng\\import\\number: Integer convertion failed"},
      // A record of the double-double machine passes the double one.
      {SIMSTEP_PRECISION_BOOST, 1, 1, -1, ""},
      {SIMSTEP_NONE, 0, 0, -1, ""},
      // Without tag the purification has no argument and nothing to do.
      {SIMSTEP_DUALPURIFY_SEEK_FEAS, 0, int64_t{1} << 40, -1, ""},
  };
  for (const Case &c : cases) {
    simstep_frame f;
    f.tag = c.tag;
    f.value = c.value;
    simstep_push(st.steps, c.code, f);
    std::string message;
    EXPECT_EQ(raised_code([&]() { run(); }, &message), c.raised) << simstep_name(c.code);
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(sw);
    if (c.raised == -1) EXPECT_EQ(st.steps.depth, 0) << simstep_name(c.code);
    ASSERT_EQ(t->finish(), SIM_RES_OK);
  }

  // A boost record of the double machine asks for double-double and notes
  // the setbacks so far.
  t->info.iinf[SIM_IINF_SETBACKS] = 12;
  simstep_frame boost;
  boost.tag = 1;
  simstep_push(st.steps, SIMSTEP_DUALPHASE2, simstep_frame{});
  simstep_push(st.steps, SIMSTEP_PRECISION_BOOST, boost);
  EXPECT_EQ(run(), SIM_TRME_OK);
  EXPECT_TRUE(sw);
  EXPECT_EQ(type, SIM_STATETYPE_R128);
  EXPECT_EQ(t->info.iinf[SIM_IINF_PRECISION_BOOST_SETBACKSTAMP], 12);
  ASSERT_EQ(st.steps.depth, 1);
  EXPECT_EQ(simstep_top_code(st.steps), SIMSTEP_DUALPHASE2);
  // The stamp allows MAX_SETBACKS_PRECISION_BOOST more setbacks in a
  // double run with the boost on; without it the run's limit is the
  // setting MAX_SETBACKS_TRM.
  sw = false;
  t->set_iparam(SIM_IPAR_PRECISION_BOOST, 1);
  EXPECT_EQ(run(), SIM_TRME_OK);
  EXPECT_EQ(t->info.iinf[SIM_IINF_MAX_SETBACKS], 12 + 40);
  t->set_iparam(SIM_IPAR_PRECISION_BOOST, 0);
  EXPECT_EQ(run(), SIM_TRME_OK);
  EXPECT_EQ(t->info.iinf[SIM_IINF_MAX_SETBACKS], 200);

  // The double-double machine acts on its own records (1) only, and its
  // limit is always MAX_SETBACKS_TRM.
  TaskPtr u(env.sys);
  u->set_iparam(SIM_IPAR_STATETYPE, SIM_STATETYPE_R128);
  u->set_iparam(SIM_IPAR_PRECISION_BOOST, 1);
  load_small(*u);
  ASSERT_EQ(solve(*u), SIM_SOLSTA_OPTIMAL);
  simtask_state<R128> &dd = *u->holder.s128;
  for (const int64_t value : {0, 1}) {
    sw = false;
    simstep_frame g;
    g.tag = 1;
    g.value = value;
    simstep_push(dd.steps, SIMSTEP_PRECISION_BOOST, g);
    EXPECT_EQ(u->simalg_run(dd, sw, type), SIM_TRME_OK);
    EXPECT_EQ(sw, value == 1);
    EXPECT_EQ(dd.steps.depth, 0);
    EXPECT_EQ(u->info.iinf[SIM_IINF_MAX_SETBACKS], 200);
  }
}

// A breakpoint stops a run once; the seek and phase steps on a state that
// is already optimal pop themselves; dual phase 2 without a dual feasible
// basis is refused.
TEST(TaskSteps, BreakpointFinalStatusesAndPreconditions)
{
  SolvedSmall fx;
  Env &env = fx.env;
  TaskPtr &t = fx.t;
  simtask_state<R64> &st = fx.state();
  auto run = [&]() { return fx.run(); };

  simstep_push(st.steps, SIMSTEP_DUALPHASE2, simstep_frame{});
  simstep_push(st.steps, SIMSTEP_BREAKPOINT, simstep_frame{});
  EXPECT_EQ(run(), SIM_TRME_ALG_BREAKPOINT);
  ASSERT_EQ(st.steps.depth, 2);
  EXPECT_EQ(simstep_top_code(st.steps), SIMSTEP_BREAKPOINT);
  EXPECT_EQ(run(), SIM_TRME_OK);
  EXPECT_EQ(st.steps.depth, 0);

  for (int32_t code :
       {SIMSTEP_SEEK_OPTIMAL_DUAL, SIMSTEP_SEEK_OPTIMAL_PRIMAL_COLDSTART,
        SIMSTEP_DUALPHASE1_SEEK_FEAS, SIMSTEP_PRIMALPHASE2, SIMSTEP_SEEK_DUALFEAS_FREE}) {
    const int64_t stamp = st.steps.stamp;
    simstep_push(st.steps, code, simstep_frame{});
    EXPECT_EQ(run(), SIM_TRME_OK) << simstep_name(code);
    EXPECT_EQ(st.steps.depth, 0) << simstep_name(code);
    EXPECT_EQ(st.steps.stamp, stamp + 2) << simstep_name(code);
  }
  EXPECT_EQ(st.solsta, SIM_SOLSTA_OPTIMAL);

  for (int32_t code : {SIMSTEP_DUALPHASE2, SIMSTEP_PRIMALPHASE2}) {
    st.solsta = SIM_SOLSTA_UNKNOWN;
    simstep_push(st.steps, code, simstep_frame{});
    EXPECT_EQ(raised_code(run), SIM_RES_ALG_PRECONDITION) << simstep_name(code);
    EXPECT_EQ(st.steps.depth, 1);
    ASSERT_EQ(t->finish(), SIM_RES_OK);
  }
  EXPECT_NE(env.text.find("ZOLMA ERROR: SIM_RES_ALG_PRECONDITION emitted at simalg_runalg("),
            std::string::npos)
      << env.text;
}

// The cold dual route: the seek step plans dual phase 2 over phase 1 over
// the crash; a free column with the wrong reduced cost makes phase 1 box
// the problem and run dual phase 2 on it in stage D1 above the bounded-ray
// transform, which then gives the dual phase back (a bounded problem) or a
// primal ray (an unbounded one).
TEST(TaskSteps, ColdDualRouteThroughTheBoundedRayTransform)
{
  Env env;
  // min −s·x0 subject to x0 + x1 = 4, x0 + x2 = 4, x1, x2 ≥ 0, x0 free:
  // the crash takes the singletons x1 and x2, so x0 starts nonbasic with
  // the reduced cost −s. s = +1 has the optimum x0 = 4; s = −1 is unbounded
  // along x0 = −1, x1 = x2 = 1.
  for (const double sign : {1.0, -1.0}) {
    TaskPtr t(env.sys);
    ASSERT_EQ(t->new_problem(2, 3, 0, 4), SIM_RES_OK);
    const double b[2] = {4.0, 4.0}, ones[2] = {1.0, 1.0};
    const int32_t rows[2] = {0, 1};
    ASSERT_EQ(t->append_cons(2, b), SIM_RES_OK);
    ASSERT_EQ(t->append_var(-sign, 2, rows, ones, 0, 0.0, 0, 0.0, 0, 0, 1), SIM_RES_OK);
    for (int32_t i = 0; i < 2; ++i)
      ASSERT_EQ(t->append_var(0.0, 1, &rows[i], ones, 1, 0.0, 0, 0.0, 1, 0, 1), SIM_RES_OK);
    // The route on the own bounds (the restricted set would box x0 above).
    t->set_iparam(SIM_IPAR_SKIP_BOUNDPROPAGATION, 1);
    Recorder rec;
    t->put_callback(&rec, Recorder::call);
    int32_t stop = -1;
    rec.stop_at_poll = 1;  // after the seek step
    ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
    ASSERT_EQ(stop, SIM_TRME_USERCALLBACK);
    const int32_t d = t->step_depth();
    ASSERT_GE(d, 3);
    EXPECT_EQ(t->step_code(d - 3), SIMSTEP_DUALPHASE2);
    EXPECT_EQ(t->step_code(d - 2), SIMSTEP_DUALPHASE1_SEEK_FEAS);
    EXPECT_EQ(t->step_code(d - 1), SIMSTEP_DUALCRASH);
    ASSERT_EQ(t->finish(), SIM_RES_OK);

    t->drop_state();
    rec.polls = 0;
    rec.stop_at_poll = 3;  // after the seek, the crash and phase 1
    ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
    ASSERT_EQ(stop, SIM_TRME_USERCALLBACK);
    const int32_t e = t->step_depth();
    ASSERT_GE(e, 3);
    EXPECT_EQ(t->step_code(e - 3), SIMSTEP_DUALPHASE2);
    EXPECT_EQ(t->step_code(e - 2), SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS);
    EXPECT_EQ(t->step_code(e - 1), SIMSTEP_DUALPHASE2);
    EXPECT_EQ(t->holder.s64->steps.recs[e - 1].phase, SIM_PHASE_D1);
    // Closing the open run undoes the box.
    ASSERT_EQ(t->finish(), SIM_RES_OK);
    EXPECT_EQ(t->holder.s64->alg->rhs[0], 4.0);

    rec.stop_at_poll = -1;
    std::vector<double> x(3);
    if (sign > 0) {
      ASSERT_EQ(solve(*t, &stop), SIM_SOLSTA_OPTIMAL);
      ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
      EXPECT_NEAR(x[0], 4.0, 1e-12);
      EXPECT_NEAR(x[1], 0.0, 1e-12);
      EXPECT_NEAR(x[2], 0.0, 1e-12);
    } else {
      ASSERT_EQ(solve(*t, &stop), SIM_SOLSTA_DUAL_INFEAS_CER);
      ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
      EXPECT_LT(x[0], 0.0);
      EXPECT_NEAR(x[1], -x[0], 1e-12);
      EXPECT_NEAR(x[2], -x[0], 1e-12);
    }
    simtask_infoout out;
    t->get_info(out);
    EXPECT_GE(out.linf[SIM_OLINF_ITER_DUAL_PHASE1], 1);
    EXPECT_EQ(stop, SIM_TRME_OK);
    EXPECT_EQ(t->step_depth(), 0);
  }
}

// The warm routes after a hot start: the seek step leaves dual phase 2 over
// the repairing dual phase 1, or the two primal phases, and the optimal
// basis of the source needs no iteration.
TEST(TaskSteps, WarmRoutesAfterAHotStart)
{
  Env env;
  TaskPtr base(env.sys);
  load_small(*base);
  ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
  struct Route {
    int32_t optimizer, below, top;
  };
  for (const Route r : {Route{0, SIMSTEP_DUALPHASE2, SIMSTEP_DUALPHASE1_SEEK_REPAIR},
                        Route{2, SIMSTEP_PRIMALPHASE2, SIMSTEP_PRIMALPHASE1}}) {
    TaskPtr hot(env.sys);
    hot->set_iparam(SIM_IPAR_OPTIMIZER, r.optimizer);
    load_small(*hot);
    std::vector<int32_t> map(hot->get_numvar());
    for (size_t j = 0; j < map.size(); ++j) map[j] = static_cast<int32_t>(j);
    ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
              SIM_RES_OK);
    Recorder rec;
    rec.stop_at_poll = 1;
    hot->put_callback(&rec, Recorder::call);
    int32_t stop = -1;
    ASSERT_EQ(hot->optimize(&stop), SIM_RES_OK);
    ASSERT_EQ(stop, SIM_TRME_USERCALLBACK);
    const int32_t d = hot->step_depth();
    ASSERT_GE(d, 2);
    EXPECT_EQ(hot->step_code(d - 2), r.below);
    EXPECT_EQ(hot->step_code(d - 1), r.top);
    rec.stop_at_poll = -1;
    ASSERT_EQ(solve(*hot, &stop), SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(stop, SIM_TRME_OK);
    EXPECT_EQ(iterations(*hot), 0);
  }
}

// The primal phases on a hot start (load_small's columns x0, x1, t0, t1
// and the rows' unit columns): a start within its bounds leaves phase 1 to
// phase 2 before the loop, with the status PRIMAL_FEAS and PRIMAL_COLSTAFEAS
// measured; an optimal one also ends phase 2 before its loop; a start
// outside its bounds (x0 at its upper bound 3 gives t0 = −1) goes through
// the phase 1 loop. Each run ends at the optimum x = (2, 2).
TEST(TaskSteps, PrimalPhasesLeaveEarlyOnAFeasibleHotStart)
{
  Env env;
  struct AtPhase2 {
    simtask *task = nullptr;
    int32_t solsta = -1, colstafeas_na = -1;
    double colstafeas = -1.0;
    static int32_t call(void *h, int32_t code, int64_t, const simtask_infoout *)
    {
      auto *a = static_cast<AtPhase2 *>(h);
      const int32_t d = a->task->step_depth();
      if (code != SIM_CB_POLL || d == 0 || a->solsta >= 0 ||
          a->task->step_code(d - 1) != SIMSTEP_PRIMALPHASE2)
        return 0;
      EXPECT_EQ(a->task->get_solsta(&a->solsta), SIM_RES_OK);
      a->colstafeas_na = a->task->info.iinf[SIM_IINF_PRIMAL_COLSTAFEAS_NA];
      a->colstafeas = a->task->info.dinf[SIM_DINF_PRIMAL_COLSTAFEAS];
      return 0;
    }
  };
  struct Case {
    const char *name;
    uint8_t x0;  // the status of x0 in the slack basis; 255: base's optimal basis
    int32_t at_phase2;
    bool loop;  // whether a primal loop runs (and iterates)
  };
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    SCOPED_TRACE(statetype);
    TaskPtr base(env.sys);
    base->set_iparam(SIM_IPAR_STATETYPE, statetype);
    load_small(*base);
    ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
    for (const Case c : {Case{"optimal", 255, SIM_SOLSTA_PRIMAL_FEAS, false},
                         Case{"feasible", SIM_LL, SIM_SOLSTA_PRIMAL_FEAS, true},
                         Case{"infeasible", SIM_UL, SIM_SOLSTA_OPTIMAL, true}}) {
      SCOPED_TRACE(c.name);
      TaskPtr t(env.sys);
      t->set_iparam(SIM_IPAR_STATETYPE, statetype);
      t->set_iparam(SIM_IPAR_OPTIMIZER, 2);
      load_small(*t);
      if (c.x0 == 255) {
        std::vector<int32_t> map(t->get_numvar());
        for (size_t j = 0; j < map.size(); ++j) map[j] = static_cast<int32_t>(j);
        ASSERT_EQ(t->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
                  SIM_RES_OK);
      } else {
        const std::vector<uint8_t> slacks = {c.x0, SIM_EQ, SIM_BS, SIM_BS, SIM_EQ, SIM_EQ};
        ASSERT_EQ(t->load_hotstart_statuses(slacks.data()), SIM_RES_OK);
      }
      AtPhase2 at;
      at.task = t.t;
      t->put_callback(&at, AtPhase2::call);
      ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
      EXPECT_EQ(at.solsta, c.at_phase2);
      if (c.at_phase2 == SIM_SOLSTA_PRIMAL_FEAS) {
        EXPECT_EQ(at.colstafeas_na, 0);
        EXPECT_GE(at.colstafeas, 0.0);
        EXPECT_LE(at.colstafeas, 1e-9);
      }
      EXPECT_EQ(iterations(*t) > 0, c.loop);
      // The loop's kernels are booked on DELTA_S when it runs.
      EXPECT_EQ(t->info.tickstot[SIM_TIMING_DELTA_S] > 0, c.loop);
      std::vector<double> x(t->get_numvar());
      ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
      EXPECT_NEAR(x[0], 2.0, 1e-9);
      EXPECT_NEAR(x[1], 2.0, 1e-9);
    }
  }
}

namespace {

// A view of rows A x = b over columns with bounds (unscaled).
lopro small_view(int32_t m, const std::vector<std::vector<std::pair<int32_t, double>>> &cols,
                 const std::vector<double> &b, const std::vector<double> &lo,
                 const std::vector<double> &up)
{
  std::vector<int64_t> ptr{0};
  std::vector<int32_t> sub;
  std::vector<double> val;
  for (const auto &c : cols) {
    for (const auto &[r, a] : c) {
      sub.push_back(r);
      val.push_back(a);
    }
    ptr.push_back(static_cast<int64_t>(sub.size()));
  }
  const std::vector<double> cost(cols.size(), 0.0);
  return simtask_test::view_from_columns(m, ptr, sub, val, cost, b, lo, up);
}

}  // namespace

// Bound propagation: tight bounds make no record; a row lends an implied
// bound (with its margin) to a column; a free column gets both bounds from
// a row whose other columns are bounded; a crossing is kept as the
// conflict; skipping builds nothing.
TEST(TaskStages, PropagationRecordsImpliedBoundsAndConflicts)
{
  {
    // x0 − x1 = 0 with x0 in [0, 10] and x1 in [1, 10]: x0 ≥ 1 − margin.
    lopro lp = small_view(1, {{{0, 1.0}}, {{0, -1.0}}}, {0.0}, {0.0, 1.0}, {10.0, 10.0});
    const lopro_stages &st = lp.stages;
    lp.make_stages(1e-9, true);
    EXPECT_FALSE(st.built);
    lp.make_stages(1e-9, false);
    ASSERT_TRUE(st.built);
    EXPECT_NEAR(st.lo[0], 1.0, 1e-5);
    EXPECT_LE(st.lo[0], 1.0);
    EXPECT_EQ(st.up[0], 10.0);
    ASSERT_EQ(st.rec_row.size(), 1u);
    EXPECT_EQ(st.rec_row[0], 0);
    EXPECT_EQ(st.rec_col[0], 2u * 0 + 1);
    EXPECT_EQ(st.gap, 0.0);
  }
  {
    // Already tight: x0 + x1 = 1 over [0, 1]².
    lopro lp = small_view(1, {{{0, 1.0}}, {{0, 1.0}}}, {1.0}, {0.0, 0.0}, {1.0, 1.0});
    const lopro_stages &st = lp.stages;
    lp.make_stages(1e-6, false);
    ASSERT_TRUE(st.built);
    EXPECT_TRUE(st.rec_row.empty());
    EXPECT_EQ(st.lo, lp.l);
    EXPECT_EQ(st.up, lp.u);
  }
  {
    // x0 + x1 = 4 with x1 in [0, 1] and x0 free: x0 in [3, 4].
    lopro lp = small_view(1, {{{0, 1.0}}, {{0, 1.0}}}, {4.0}, {-kInf, 0.0}, {kInf, 1.0});
    const lopro_stages &st = lp.stages;
    lp.make_stages(1e-6, false);
    EXPECT_NEAR(st.lo[0], 3.0, 1e-5);
    EXPECT_NEAR(st.up[0], 4.0, 1e-5);
    EXPECT_LE(st.lo[0], 3.0);
    EXPECT_GE(st.up[0], 4.0);
    EXPECT_EQ(st.rec_row.size(), 2u);
  }
  {
    // x0 + x1 = 5 over [0, 1]²: the row cannot reach 5.
    lopro lp = small_view(1, {{{0, 1.0}}, {{0, 1.0}}}, {5.0}, {0.0, 0.0}, {1.0, 1.0});
    const lopro_stages &st = lp.stages;
    lp.make_stages(1e-6, false);
    EXPECT_NEAR(st.gap, 3.0, 1e-5);
    EXPECT_EQ(st.conflict_row, 0);
    EXPECT_LT(st.conflict_side >> 1, 2u);
  }
}

// The stages live with the view: built once (a second request with other
// settings changes nothing), freed by release_stages, and dropped when the
// view is built again from other data, whose request then propagates anew.
TEST(TaskStages, StagesBelongToTheViewAndGoWithARebuild)
{
  lopro lp = small_view(1, {{{0, 1.0}}, {{0, -1.0}}}, {0.0}, {0.0, 1.0}, {10.0, 10.0});
  lp.make_stages(1e-9, false);
  ASSERT_TRUE(lp.stages.built);
  ASSERT_EQ(lp.stages.rec_row.size(), 1u);
  lp.make_stages(0.5, false);
  EXPECT_EQ(lp.stages.rec_row.size(), 1u);
  lp.release_stages();
  EXPECT_FALSE(lp.stages.built);
  EXPECT_TRUE(lp.stages.lo.empty());
  EXPECT_TRUE(lp.stages.rec_row.empty());
  lp.make_stages(1e-9, false);
  ASSERT_TRUE(lp.stages.built);
  // Rebuilt as x0 + x1 = 1 over [0, 1]², where nothing is implied.
  const std::vector<int64_t> ptr{0, 1, 2};
  const std::vector<int32_t> sub{0, 0};
  const std::vector<double> val{1.0, 1.0}, c{0.0, 0.0}, b{1.0}, bl{0.0, 0.0}, bu{1.0, 1.0};
  ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(1, ptr, sub, val, c, b, bl, bu), false));
  EXPECT_FALSE(lp.stages.built);
  lp.make_stages(1e-9, false);
  ASSERT_TRUE(lp.stages.built);
  EXPECT_TRUE(lp.stages.rec_row.empty());
  EXPECT_EQ(lp.stages.lo, lp.l);
}

// The relaxed set drops the own bounds the rows imply: from the own bounds
// of the other columns after the first sweep (x0 − x1 = 0 with x1 ≥ 1 makes
// x0 ≥ 0 redundant, not x1 ≥ 1), and after the later sweeps those the
// restricted set tightens by more than 1% (a chain x0 = x1 = x2 with x2 in
// [5, 10] leaves x0 and x1 free); tight bounds stay.
TEST(TaskStages, RelaxedSetDropsTheBoundsTheRowsImply)
{
  struct Case {
    const char *what;
    int32_t m;
    std::vector<std::vector<std::pair<int32_t, double>>> cols;
    std::vector<double> b, lo, up;
    std::vector<uint8_t> relaxed;  // bit 0 lower kept, bit 1 upper kept
  };
  const std::vector<Case> cases = {
      {"x0 - x1 = 0", 1, {{{0, 1.0}}, {{0, -1.0}}}, {0.0}, {0.0, 1.0}, {10.0, 10.0}, {2, 3}},
      {"tight", 1, {{{0, 1.0}}, {{0, 1.0}}}, {1.0}, {0.0, 0.0}, {1.0, 1.0}, {3, 3}},
      {"chain",
       2,
       {{{0, 1.0}}, {{0, -1.0}, {1, 1.0}}, {{1, -1.0}}},
       {0.0, 0.0},
       {0.0, 0.0, 5.0},
       {100.0, 100.0, 10.0},
       {0, 0, 3}},
      {"free column", 1, {{{0, 1.0}}, {{0, 1.0}}}, {4.0}, {-kInf, 0.0}, {kInf, 1.0}, {0, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    lopro lp = small_view(c.m, c.cols, c.b, c.lo, c.up);
    const lopro_stages &st = lp.stages;
    lp.make_stages(1e-6, false);
    ASSERT_TRUE(st.built);
    ASSERT_EQ(st.relaxed.size(), static_cast<size_t>(lp.ntot));
    for (size_t j = 0; j < c.relaxed.size(); ++j) EXPECT_EQ(st.relaxed[j], c.relaxed[j]) << j;
    std::vector<double> lo, up;
    lopro_relaxed_bounds(lp, lo, up);
    for (int32_t j = 0; j < lp.ntot; ++j) {
      EXPECT_EQ(lo[j], (st.relaxed[j] & 1) ? lp.l[j] : -kInf) << j;
      EXPECT_EQ(up[j], (st.relaxed[j] & 2) ? lp.u[j] : kInf) << j;
    }
  }
}

// A crossing found by the propagation settles an infeasible problem; the
// certificate passes the Farkas conditions. Skipping the propagation
// builds no stages and the dual simplex finds a certificate as well.
TEST(TaskStages, ACrossingGivesTheInfeasibilityCertificate)
{
  Env env;
  for (const int32_t skip : {0, 1}) {
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_SKIP_BOUNDPROPAGATION, skip);
    load_small(*t, -2.0);
    int32_t stop = -1;
    ASSERT_EQ(solve(*t, &stop), SIM_SOLSTA_PRIMAL_INFEAS_CER);
    EXPECT_EQ(stop, SIM_TRME_OK);
    EXPECT_EQ(t->step_depth(), 0);
    // The propagation settles it without an iteration; the dual simplex
    // may take a step of bound flips before its ratio test finds no entry.
    EXPECT_LE(iterations(*t), skip);
    const lopro_stages &sg = t->holder.s64->view.stages;
    EXPECT_EQ(sg.built, skip == 0);
    if (skip == 0) EXPECT_GT(sg.gap, 0.5);
    // y ≠ 0 with bᵀy + the bound terms of s = −Aᵀy positive.
    std::vector<double> y(2), s(4);
    ASSERT_EQ(t->get_y(y.data()), SIM_RES_OK);
    ASSERT_EQ(t->get_s(s.data()), SIM_RES_OK);
    const double lo[4] = {0.0, -2.0, 0.0, 0.0}, up[4] = {3.0, -2.0, kInf, kInf};
    double value = 4.0 * y[0] + 1.0 * y[1];
    for (int32_t j = 0; j < 4; ++j) {
      if (s[j] > 1e-12) {
        ASSERT_GT(lo[j], -kInf);
        value += lo[j] * s[j];
      } else if (s[j] < -1e-12) {
        ASSERT_LT(up[j], kInf);
        value += up[j] * s[j];
      }
    }
    EXPECT_GT(value, 1e-9);
  }
}

// Runs f on a task per number type and propagation setting (skip 0 and 1),
// with p loaded.
template <class F>
void for_each_task(sysenvt *sys, const Problem &p, F &&f)
{
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128})
    for (const int32_t skip : {0, 1}) {
      SCOPED_TRACE(statetype * 10 + skip);
      TaskPtr t(sys);
      t->set_iparam(SIM_IPAR_STATETYPE, statetype);
      t->set_iparam(SIM_IPAR_SKIP_BOUNDPROPAGATION, skip);
      load(*t, p);
      f(*t, statetype, skip);
    }
}

// The certificate in y of the equality form load() makes, in the checker's
// terms: s = −Āᵀy split by sign, the slack columns' parts for the rows.
Solution certificate_solution(const Problem &p, const std::vector<double> &y)
{
  const int32_t m = p.numcon, n = p.numvar;
  std::vector<double> aty(n, 0.0);
  for (size_t k = 0; k < p.aval.size(); ++k) aty[p.asubj[k]] += p.aval[k] * y[p.asubi[k]];
  Solution s;
  s.y = y;
  s.xx.assign(n, 0.0);
  s.xc.assign(m, 0.0);
  s.snx.assign(n, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    s.slx.push_back(std::max(-aty[j], 0.0));
    s.sux.push_back(std::max(aty[j], 0.0));
  }
  for (int32_t i = 0; i < m; ++i) {
    s.slc.push_back(std::max(y[i], 0.0));
    s.suc.push_back(std::max(-y[i], 0.0));
  }
  return s;
}

// The dual-ray transform's push, release test and pop on the engine state
// alg of task t, which holds a certificate of primal infeasibility of p.
template <class R>
void expect_dual_ray(sysenvt *sys, simtask &t, simstate<R> &alg, const Problem &p)
{
  const std::vector<double> cost = alg.cost;
  const simlp_input in = t.problem.input();

  int32_t solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
  const int64_t stamp = t.info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP];
  simtransform *tr = simtransform_push(sys, alg, t.info, SIM_TRANSFORM_DUALRAY, &solsta);
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(solsta, SIM_SOLSTA_DUAL_FEAS);
  EXPECT_TRUE(std::all_of(alg.cost.begin(), alg.cost.end(), [](double v) { return v == 0.0; }));
  for (int32_t i = 0; i < alg.m; ++i) EXPECT_TRUE(alg.y[i] == alg.ray_y[i]);
  EXPECT_EQ(t.info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL], 0);
  EXPECT_EQ(t.info.iinf[SIM_IINF_DUAL_OBJ_NA], 1);
  EXPECT_EQ(t.info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP], stamp + 1);
  // s = −Āᵀy over every column: the zero-cost problem's reduced costs.
  for (int32_t j = 0; j < alg.nt; ++j)
    EXPECT_NEAR(tov(alg.s[j] + lopro_dot(alg.lp, j, alg.y.data())), 0.0, 1e-15);
  const dualray_result c = dualray_check(alg, solsta);
  EXPECT_TRUE(c.answer);
  EXPECT_GT(c.dobj, 0.0);
  EXPECT_LE(c.dviol, alg.td);
  simtransform_pop(&alg, &t.info, SIM_TRANSFORM_DUALRAY, &tr, true, &solsta);
  EXPECT_EQ(tr, nullptr);
  EXPECT_EQ(solsta, SIM_SOLSTA_PRIMAL_INFEAS_CER);
  EXPECT_EQ(alg.cost, cost);
  EXPECT_EQ(t.info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP], stamp + 2);
  simtask_result res;
  ASSERT_EQ(simalg_readout(alg, in, SIMLOOP_INFEASIBLE, res), SIM_RES_OK);
  ASSERT_EQ(res.solsta, SIM_SOLSTA_PRIMAL_INFEAS_CER);
  const Check r = zolmatest::check(p, certificate_solution(p, res.y), 0.0, 1e-9);
  EXPECT_GT(r.dobj, 1e-6);
  EXPECT_LE(r.dviol, 1e-9);

  // The point turned around is no certificate; a primal status has none.
  solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
  tr = simtransform_push(sys, alg, t.info, SIM_TRANSFORM_DUALRAY, &solsta);
  for (auto &v : alg.y) v = -v;
  for (auto &v : alg.s) v = -v;
  EXPECT_FALSE(dualray_check(alg, solsta).answer);
  simtransform_pop(&alg, &t.info, SIM_TRANSFORM_DUALRAY, &tr, true, &solsta);
  EXPECT_EQ(solsta, SIM_SOLSTA_UNKNOWN);
  EXPECT_EQ(alg.cost, cost);
  solsta = SIM_SOLSTA_OPTIMAL;
  tr = simtransform_push(sys, alg, t.info, SIM_TRANSFORM_DUALRAY, &solsta);
  EXPECT_EQ(solsta, SIM_SOLSTA_PRIMAL_FEAS);
  EXPECT_FALSE(dualray_check(alg, solsta).answer);
  // Without mapping back a primal status stays, a zero-cost dual one goes.
  simtransform_pop(&alg, &t.info, SIM_TRANSFORM_DUALRAY, &tr, false, &solsta);
  EXPECT_EQ(solsta, SIM_SOLSTA_PRIMAL_FEAS);
  solsta = SIM_SOLSTA_PRIMAL_INFEAS_CER;
  tr = simtransform_push(sys, alg, t.info, SIM_TRANSFORM_DUALRAY, &solsta);
  simtransform_pop(&alg, &t.info, SIM_TRANSFORM_DUALRAY, &tr, false, &solsta);
  EXPECT_EQ(solsta, SIM_SOLSTA_UNKNOWN);
  EXPECT_EQ(alg.cost, cost);
}

// The dual-ray transform on the engine state of an infeasible problem
// (x0 + x1 ≤ 1, x0 + 2 x1 ≥ 3, x ≥ 0), found by the dual simplex or by the
// propagation: the push zeroes the costs and makes the certificate a dual
// feasible point of the zero-cost problem; the pop takes it back as the
// certificate, which the checker judges on the data, and restores the
// costs. A point that is no certificate, or a status without a dual ray,
// pops to UNKNOWN.
TEST(TaskTransforms, DualRayKeepsTheCertificateAsADualFeasiblePoint)
{
  Env env;
  Problem p;
  p.numcon = 2;
  p.numvar = 2;
  p.c = {1.0, 2.0};
  p.bkc = {ZLM_BK_UP, ZLM_BK_LO};
  p.blc = {-kInf, 3.0};
  p.buc = {1.0, kInf};
  p.bkx = {ZLM_BK_LO, ZLM_BK_LO};
  p.blx = {0.0, 0.0};
  p.bux = {kInf, kInf};
  p.asubi = {0, 1, 0, 1};
  p.asubj = {0, 0, 1, 1};
  p.aval = {1.0, 1.0, 1.0, 2.0};
  for_each_task(env.sys, p, [&](simtask &t, int32_t statetype, int32_t) {
    ASSERT_EQ(solve(t), SIM_SOLSTA_PRIMAL_INFEAS_CER);
    if (statetype == SIM_STATETYPE_R64)
      expect_dual_ray(env.sys, t, *t.holder.s64->alg, p);
    else
      expect_dual_ray(env.sys, t, *t.holder.s128->alg, p);
  });
}

namespace {

// A minimization over rows with bound keys and columns with bound keys,
// A by triplets.
Problem lp_problem(std::vector<double> c, std::vector<int32_t> bkc, std::vector<double> blc,
                   std::vector<double> buc, std::vector<int32_t> bkx, std::vector<double> blx,
                   std::vector<double> bux, std::vector<int32_t> asubi, std::vector<int32_t> asubj,
                   std::vector<double> aval)
{
  Problem p;
  p.numcon = static_cast<int32_t>(bkc.size());
  p.numvar = static_cast<int32_t>(c.size());
  p.c = std::move(c);
  p.bkc = std::move(bkc);
  p.blc = std::move(blc);
  p.buc = std::move(buc);
  p.bkx = std::move(bkx);
  p.blx = std::move(blx);
  p.bux = std::move(bux);
  p.asubi = std::move(asubi);
  p.asubj = std::move(asubj);
  p.aval = std::move(aval);
  return p;
}

// min cost·x0 subject to x0 + x1 = 4, x0 + x2 = 4, x0 free, x1, x2 ≥ 0 (the
// rows' slacks fixed at 4): the rows imply x0 ≤ 4 and nothing below.
Problem free_column_problem(double cost)
{
  return lp_problem({cost, 0.0, 0.0}, {ZLM_BK_FX, ZLM_BK_FX}, {4.0, 4.0}, {4.0, 4.0},
                    {ZLM_BK_FR, ZLM_BK_LO, ZLM_BK_LO}, {-kInf, 0.0, 0.0}, {kInf, kInf, kInf},
                    {0, 1, 0, 1}, {0, 0, 1, 2}, {1.0, 1.0, 1.0, 1.0});
}

}  // namespace

// The cold dual route on the restricted bounds: the seek step plans the
// dual phases above the restricted-bound transform's entry, under a dual
// phase 2 on the own bounds. For cost −1 the implied bound x0 ≤ 4 lets
// dual phase 1 flip x0 instead of boxing the problem, and at the release
// the reduced cost that leaned on it goes to the row that implied it; for
// +1 the box of the restricted problem finds the ray. Either answer on the
// own bounds passes the checker.
TEST(TaskTransforms, RestrictedBoundsCarryTheDualPhasesAndMapBack)
{
  Env env;
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128})
    for (const double cost : {-1.0, 1.0}) {
      SCOPED_TRACE(statetype * 10 + (cost > 0.0));
      const Problem p = free_column_problem(cost);
      Recorder rec;  // outlives the task, whose freeing ends the open run
      TaskPtr t(env.sys);
      t->set_iparam(SIM_IPAR_STATETYPE, statetype);
      load(*t, p);
      t->put_callback(&rec, Recorder::call);
      rec.stop_at_poll = 1;  // after the seek step
      int32_t stop = -1;
      ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
      ASSERT_EQ(stop, SIM_TRME_USERCALLBACK);
      const int32_t d = t->step_depth();
      ASSERT_GE(d, 5);
      const int32_t route[5] = {SIMSTEP_DUALPHASE2, SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY,
                                SIMSTEP_DUALPHASE2, SIMSTEP_DUALPHASE1_SEEK_FEAS,
                                SIMSTEP_DUALCRASH};
      for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(t->step_code(d - 5 + i), route[i]);
      const int32_t *ii = t->info.iinf;
      const int32_t compat_dual = ii[SIM_IINF_TASKCOMPATIBILITY_DUAL];
      const int32_t compat_primal = ii[SIM_IINF_TASKCOMPATIBILITY_PRIMAL];
      ASSERT_EQ(t->finish(), SIM_RES_OK);
      // The restricted problem's figures are not the caller's while the
      // transform lives; its pop restores what the push saved.
      EXPECT_EQ(compat_dual, 0);
      EXPECT_EQ(compat_primal, 0);
      EXPECT_EQ(ii[SIM_IINF_TASKCOMPATIBILITY_DUAL], 1);
      EXPECT_EQ(ii[SIM_IINF_TASKCOMPATIBILITY_PRIMAL], 1);

      t->drop_state();
      rec.polls = 0;
      rec.stop_at_poll = 3;  // after the seek, the crash and phase 1
      ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
      ASSERT_EQ(stop, SIM_TRME_USERCALLBACK);
      // For cost −1 phase 1 flipped x0 to its implied bound 4, with no
      // bounded-ray box; for +1 the box of the restricted problem runs
      // above the restricted dual phase 2.
      ASSERT_EQ(t->step_depth(), cost < 0.0 ? d - 2 : d);
      EXPECT_EQ(t->step_code(d - 4), SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY);
      EXPECT_EQ(t->step_code(d - 3), SIMSTEP_DUALPHASE2);
      if (cost > 0.0) EXPECT_EQ(t->step_code(d - 2), SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS);
      // Closing the open run gives the engine its own bounds back.
      ASSERT_EQ(t->finish(), SIM_RES_OK);
      if (statetype == SIM_STATETYPE_R64)
        EXPECT_EQ(t->holder.s64->alg->up[0], kInf);
      else
        EXPECT_EQ(t->holder.s128->alg->up[0], kInf);

      rec.stop_at_poll = -1;
      if (cost < 0.0) {
        ASSERT_EQ(solve(*t, &stop), SIM_SOLSTA_OPTIMAL);
        const Check r = zolmatest::check(p, fetch(*t, p), 1.0, 1e-9);
        EXPECT_NEAR(r.pobj, -4.0, 1e-9);
        EXPECT_NEAR(r.dobj, -4.0, 1e-9);
        EXPECT_LE(r.pviol, 1e-9);
        EXPECT_LE(r.dviol, 1e-9);
      } else {
        ASSERT_EQ(solve(*t, &stop), SIM_SOLSTA_DUAL_INFEAS_CER);
        std::vector<double> x(5);
        ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
        Solution ray;
        ray.xx.assign(x.begin(), x.begin() + 3);
        ray.xc.assign(x.begin() + 3, x.end());
        ray.y.assign(2, 0.0);
        for (auto *v : {&ray.slx, &ray.sux, &ray.snx}) v->assign(3, 0.0);
        for (auto *v : {&ray.slc, &ray.suc}) v->assign(2, 0.0);
        const Check r = zolmatest::check(p, ray, 0.0, 1e-9);
        EXPECT_LT(r.pobj, -1e-9);
        EXPECT_LE(r.pviol, 1e-9 * (1.0 + std::fabs(r.pobj)));
      }
      EXPECT_EQ(stop, SIM_TRME_OK);
      EXPECT_EQ(t->step_depth(), 0);
    }
}

// A crossing that one row alone does not prove: x0 − x1 = 0 and
// x0 + x2 = 5 with x1, x2 in [0, 1] and x0 free. The propagation's
// candidate y = e_r of the crossing row leans on the bound of x0 implied by
// the other row; the release moves that lean onto the other row's dual,
// and the certificate, which the checker judges on the data, uses both.
TEST(TaskTransforms, RestrictedBoundCertificateIsMappedToTheOwnBounds)
{
  Env env;
  const Problem p = lp_problem({1.0, 0.0, 0.0}, {ZLM_BK_FX, ZLM_BK_FX}, {0.0, 5.0}, {0.0, 5.0},
                               {ZLM_BK_FR, ZLM_BK_RA, ZLM_BK_RA}, {-kInf, 0.0, 0.0},
                               {kInf, 1.0, 1.0}, {0, 1, 0, 1}, {0, 0, 1, 2}, {1.0, 1.0, -1.0, 1.0});
  for_each_task(env.sys, p, [&](simtask &t, int32_t, int32_t skip) {
    int32_t stop = -1;
    ASSERT_EQ(solve(t, &stop), SIM_SOLSTA_PRIMAL_INFEAS_CER);
    EXPECT_EQ(stop, SIM_TRME_OK);
    EXPECT_EQ(t.step_depth(), 0);
    std::vector<double> y(2);
    ASSERT_EQ(t.get_y(y.data()), SIM_RES_OK);
    const Check r = zolmatest::check(p, certificate_solution(p, y), 0.0, 1e-9);
    EXPECT_GT(r.dobj, 1e-6);
    EXPECT_LE(r.dviol, 1e-9);
    EXPECT_NE(y[0], 0.0);
    EXPECT_NE(y[1], 0.0);
    // The propagation settles it without an iteration of the dual phases;
    // only the dual purification of the certificate mapped back (when it
    // leans on two or more basic columns) iterates.
    simtask_infoout out;
    t.get_info(out);
    if (skip == 0) EXPECT_EQ(iterations(t), out.linf[SIM_OLINF_ITER_DUAL_PURIFY]);
  });
}

namespace {

// The task's basis in the checker's terms (the variables' keys, then the
// rows' keys from their slack columns) judged with the point read back.
std::string task_basis_fault(simtask &t, const Problem &p)
{
  const int32_t n = p.numvar, m = p.numcon;
  std::vector<uint8_t> colsta(static_cast<size_t>(n) + m);
  EXPECT_EQ(t.get_colsta(colsta.data()), SIM_RES_OK);
  auto key = [](uint8_t k) {
    return sim_colsta_basic(k) ? ZLM_SK_BAS
           : k == SIM_LL       ? ZLM_SK_LOW
           : k == SIM_UL       ? ZLM_SK_UPR
           : k == SIM_EQ       ? ZLM_SK_FIX
                               : ZLM_SK_SUPBAS;
  };
  std::vector<int32_t> skx(n), skc(m);
  for (int32_t j = 0; j < n; ++j) skx[j] = key(colsta[j]);
  for (int32_t i = 0; i < m; ++i) skc[i] = key(colsta[n + i]);
  return zolmatest::check_basis(p, skc, skx, fetch(t, p), 1e-9);
}

// Takes the callback off a task when it ends: declared after the recorders
// the callback writes to, it keeps them from being called after their end
// on every way out of a test (a failed assertion included).
struct CallbackOff {
  simtask &t;
  ~CallbackOff() { t.put_callback(nullptr, nullptr); }
};

// The statuses of the variables and the rows' slack columns for a hot
// start of the equality form load() makes.
void hot_start(simtask &t, std::vector<uint8_t> sta)
{
  ASSERT_EQ(t.load_hotstart(sta.data(), nullptr, nullptr, nullptr), SIM_RES_OK);
}

}  // namespace

// A warm dual start runs its dual phases on the restricted bounds as a cold
// one does: from the basis {x1, x2} of min −x0 over x0 + x1 = 4, x0 + x2 = 4
// (x0 free, x1, x2 ≥ 0), the reduced cost −1 of the nonbasic x0 has the
// wrong sign for any bound x0 has of its own, but the rows imply x0 ≤ 4, so
// dual phase 1 flips x0 there instead of boxing the problem. Without the
// propagation the box is the way. Both runs reach the optimum x0 = 4, which
// the checker and its basis check confirm.
TEST(TaskTransforms, AWarmDualStartRunsOnTheRestrictedBounds)
{
  Env env;
  const Problem p = free_column_problem(-1.0);
  for_each_task(env.sys, p, [&](simtask &t, int32_t, int32_t skip) {
    hot_start(t, {SIM_SB, SIM_BS, SIM_BS, SIM_EQ, SIM_EQ});
    Recorder rec;
    StepTrace trace;
    trace.task = &t;
    const CallbackOff off{t};
    t.put_callback(&rec, Recorder::call);
    rec.stop_at_poll = 1;  // after the seek step
    int32_t stop = -1;
    ASSERT_EQ(t.optimize(&stop), SIM_RES_OK);
    ASSERT_EQ(stop, SIM_TRME_USERCALLBACK);
    const int32_t d = t.step_depth();
    if (skip == 0) {
      ASSERT_GE(d, 4);
      const int32_t route[4] = {SIMSTEP_DUALPHASE2, SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY,
                                SIMSTEP_DUALPHASE2, SIMSTEP_DUALPHASE1_SEEK_REPAIR};
      for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(t.step_code(d - 4 + i), route[i]) << i;
      // The engine works on the restricted bound of x0 from the push on.
      const double up0 = t.holder.s64 ? t.holder.s64->alg->up[0] : t.holder.s128->alg->up[0];
      EXPECT_LT(up0, kInf);
    } else {
      ASSERT_GE(d, 2);
      EXPECT_EQ(t.step_code(d - 2), SIMSTEP_DUALPHASE2);
      EXPECT_EQ(t.step_code(d - 1), SIMSTEP_DUALPHASE1_SEEK_REPAIR);
    }
    ASSERT_EQ(t.finish(), SIM_RES_OK);

    hot_start(t, {SIM_SB, SIM_BS, SIM_BS, SIM_EQ, SIM_EQ});
    t.put_callback(&trace, record_step);
    ASSERT_EQ(solve(t, &stop), SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(stop, SIM_TRME_OK);
    EXPECT_EQ(trace.has(SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY), skip == 0);
    EXPECT_EQ(trace.has(SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_REPAIR), skip != 0);
    // The propagation's work and the dual checks of phase 1 are charged to
    // their timing categories.
    simtask_infoout out;
    t.get_info(out);
    EXPECT_EQ(out.tickstot[SIM_TIMING_BOUND_PROPAGATION] > 0, skip == 0);
    EXPECT_GE(out.tickstot[SIM_TIMING_CHECK_DUAL], 136 * 7);
    const Check r = zolmatest::check(p, fetch(t, p), 1.0, 1e-9);
    EXPECT_NEAR(r.pobj, -4.0, 1e-9);
    EXPECT_NEAR(r.dobj, -4.0, 1e-9);
    EXPECT_LE(r.pviol, 1e-9);
    EXPECT_LE(r.dviol, 1e-9);
    EXPECT_EQ(task_basis_fault(t, p), "");
    // The own bounds are the engine's again.
    const double up0 = t.holder.s64 ? t.holder.s64->alg->up[0] : t.holder.s128->alg->up[0];
    EXPECT_EQ(up0, kInf);
  });
}

// A warm start on an infeasible problem whose propagation meets a crossing
// (x0 − x1 = 0 and x0 + x2 = 5 with x1, x2 in [0, 1], x0 free) gets the
// certificate of the crossing row, mapped back to the own bounds at the
// transform's release, as a cold start does, without an iteration of the
// dual phases; the checker judges it on the data.
TEST(TaskTransforms, AWarmStartSettlesACrossingThroughTheMappedCertificate)
{
  Env env;
  const Problem p = lp_problem({1.0, 0.0, 0.0}, {ZLM_BK_FX, ZLM_BK_FX}, {0.0, 5.0}, {0.0, 5.0},
                               {ZLM_BK_FR, ZLM_BK_RA, ZLM_BK_RA}, {-kInf, 0.0, 0.0},
                               {kInf, 1.0, 1.0}, {0, 1, 0, 1}, {0, 0, 1, 2}, {1.0, 1.0, -1.0, 1.0});
  for_each_task(env.sys, p, [&](simtask &t, int32_t, int32_t skip) {
    hot_start(t, {SIM_BS, SIM_LL, SIM_BS, SIM_EQ, SIM_EQ});
    StepTrace trace;
    trace.task = &t;
    const CallbackOff off{t};
    t.put_callback(&trace, record_step);
    int32_t stop = -1;
    ASSERT_EQ(solve(t, &stop), SIM_SOLSTA_PRIMAL_INFEAS_CER);
    EXPECT_EQ(stop, SIM_TRME_OK);
    EXPECT_EQ(trace.codes.front(), SIMSTEP_SEEK_OPTIMAL_DUAL);
    std::vector<double> y(2);
    ASSERT_EQ(t.get_y(y.data()), SIM_RES_OK);
    const Check r = zolmatest::check(p, certificate_solution(p, y), 0.0, 1e-9);
    EXPECT_GT(r.dobj, 1e-6);
    EXPECT_LE(r.dviol, 1e-9);
    if (skip == 0) {
      EXPECT_FALSE(trace.has(SIMSTEP_DUALPHASE1_SEEK_REPAIR));
      simtask_infoout out;
      t.get_info(out);
      EXPECT_EQ(iterations(t), out.linf[SIM_OLINF_ITER_DUAL_PURIFY]);
    }
  });
}

// Warm dual starts after a cost change on netlib instances: the changed
// column becomes attractive, so the basis of the original optimum is dual
// infeasible there. With and without the propagation the run reaches the
// optimum of a cold start, which the checker and its basis check confirm,
// and so does a warm run stopped inside the restricted phase and resumed.
TEST(TaskHotStart, AfterACostChangeTheRestrictedRouteReachesTheColdOptimum)
{
  Env env;
  for (const char *file : {"netlib/adlittle.mps.gz", "simng/scfxm1.mps.gz"}) {
    SCOPED_TRACE(file);
    const Problem p = read_instance(file);
    TaskPtr base(env.sys);
    load(*base, p);
    ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
    std::vector<double> s(base->get_numvar());
    ASSERT_EQ(base->get_s(s.data()), SIM_RES_OK);
    int32_t q = 0;
    for (int32_t j = 0; j < p.numvar; ++j)
      if (s[j] > s[q]) q = j;
    ASSERT_GT(s[q], 1e-6);
    Problem changed = p;
    changed.c[q] = p.c[q] - s[q] - 0.05 * (1.0 + std::fabs(p.c[q]));
    TaskPtr cold(env.sys);
    load(*cold, changed);
    ASSERT_EQ(solve(*cold), SIM_SOLSTA_OPTIMAL);
    const Check rc = zolmatest::check(changed, fetch(*cold, changed), 1.0, 1e-6);
    for (const int32_t skip : {0, 1}) {
      SCOPED_TRACE(skip);
      TaskPtr hot(env.sys);
      hot->set_iparam(SIM_IPAR_SKIP_BOUNDPROPAGATION, skip);
      load(*hot, changed);
      std::vector<int32_t> map(hot->get_numvar());
      for (size_t j = 0; j < map.size(); ++j) map[j] = static_cast<int32_t>(j);
      ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
                SIM_RES_OK);
      StepTrace trace;
      trace.task = hot.t;
      const CallbackOff off{*hot};
      hot->put_callback(&trace, record_step);
      ASSERT_EQ(solve(*hot), SIM_SOLSTA_OPTIMAL);
      EXPECT_EQ(trace.has(SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY), skip == 0);
      const Check rh = zolmatest::check(changed, fetch(*hot, changed), 1.0, 1e-6);
      EXPECT_NEAR(rh.pobj, rc.pobj, 1e-9 * (1.0 + std::fabs(rc.pobj)));
      EXPECT_NEAR(rh.dobj, rc.pobj, 1e-9 * (1.0 + std::fabs(rc.pobj)));
      EXPECT_LE(rh.pviol, 1e-6);
      EXPECT_LE(rh.dviol, 1e-6);
      EXPECT_EQ(task_basis_fault(*hot, changed), "");
      EXPECT_LT(iterations(*hot), iterations(*cold));
    }
    // An iteration limit stops the warm run inside the restricted dual
    // phase 2; the next optimize closes the open run (the transform undone
    // without mapping back) and plans the warm route again from the basis
    // reached, which ends at the same optimum.
    TaskPtr hot(env.sys);
    load(*hot, changed);
    std::vector<int32_t> map(hot->get_numvar());
    for (size_t j = 0; j < map.size(); ++j) map[j] = static_cast<int32_t>(j);
    ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
              SIM_RES_OK);
    hot->set_lparam(SIM_LPAR_MAX_ITER, 1);
    int32_t stop = -1;
    solve(*hot, &stop);
    ASSERT_EQ(stop, SIM_TRME_MAX_ITERATIONS);
    const int32_t d = hot->step_depth();
    ASSERT_GE(d, 3);
    EXPECT_EQ(hot->step_code(d - 1), SIMSTEP_DUALPHASE2);
    EXPECT_EQ(hot->step_code(d - 2), SIMSTEP_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY);
    hot->set_lparam(SIM_LPAR_MAX_ITER, -1);
    ASSERT_EQ(solve(*hot, &stop), SIM_SOLSTA_OPTIMAL);
    EXPECT_EQ(stop, SIM_TRME_OK);
    EXPECT_EQ(hot->step_depth(), 0);
    const Check rh = zolmatest::check(changed, fetch(*hot, changed), 1.0, 1e-6);
    EXPECT_NEAR(rh.pobj, rc.pobj, 1e-9 * (1.0 + std::fabs(rc.pobj)));
    EXPECT_LE(rh.pviol, 1e-6);
    EXPECT_LE(rh.dviol, 1e-6);
    EXPECT_EQ(task_basis_fault(*hot, changed), "");
  }
}

// The dual recovery on x0 + x1 = 4 with x1 in [0, 1] and x0 free (the row
// implies 3 ≤ x0 ≤ 4): a reduced cost of x0 on its implied upper bound goes
// to the row's dual, s = c − Aᵀy holds over the row, and s_0 is 0. Taken
// only for a column at the record's bound; with own bounds given, only for
// a side the column lacks.
TEST(TaskTransforms, DualRecoveryMovesAReducedCostOntoTheImplyingRow)
{
  lopro lp = small_view(1, {{{0, 1.0}}, {{0, 1.0}}}, {4.0}, {-kInf, 0.0}, {kInf, 1.0});
  const lopro_stages &sg = lp.stages;
  lp.make_stages(1e-6, false);
  ASSERT_EQ(sg.rec_row.size(), 2u);
  const double c[3] = {-1.0, 0.0, 0.0};  // x0, x1, the row's logical
  const std::vector<double> own_lo = lp.l, own_up = lp.u;
  struct Case {
    uint8_t sta0;
    bool with_status, with_own;
    int64_t pivots;
  };
  const Case cases[] = {
      {SIM_UL, true, true, 1},    // at the implied upper bound it lacks
      {SIM_LL, true, true, 0},    // its status names the other side
      {SIM_UL, false, false, 1},  // a certificate: the sign names the bound
  };
  for (const Case &k : cases) {
    std::vector<R64> y(1, 0.0), s(3);
    for (int32_t j = 0; j < 3; ++j) s[j] = c[j];
    const std::vector<uint8_t> sta = {k.sta0, SIM_BS, SIM_EQ};
    std::vector<uint8_t> touched(3, 0);
    int64_t ticks = 0;
    const int64_t n = rxbound_dual_recovery<R64>(
        lp, sg, k.with_status ? sta.data() : nullptr, k.with_own ? own_lo.data() : nullptr,
        k.with_own ? own_up.data() : nullptr, 1e-9, y, s, touched, ticks);
    EXPECT_EQ(n, k.pivots);
    for (int32_t j = 0; j < 3; ++j)
      EXPECT_NEAR(s[j], c[j] - lopro_dot(lp, j, y.data()), 1e-15) << j;
    if (k.pivots > 0) {
      EXPECT_EQ(s[0], 0.0);
      EXPECT_EQ(y[0], -1.0);
      EXPECT_EQ(touched[1], 1);
      EXPECT_GT(ticks, 0);
    } else {
      EXPECT_EQ(y[0], 0.0);
    }
  }
}

namespace {

// min −10x1 − 7x2 − 5x3 − 3x4 subject to 4x1 + 3x2 + 2x3 + x4 ≤ 6, x in
// [0, 1]⁴ (optimum −15.5): every column boxed, so dual phase 1 flips.
Problem knapsack_problem()
{
  return lp_problem({-10.0, -7.0, -5.0, -3.0}, {ZLM_BK_UP}, {-kInf}, {6.0},
                    std::vector<int32_t>(4, ZLM_BK_RA), std::vector<double>(4, 0.0),
                    std::vector<double>(4, 1.0), {0, 0, 0, 0}, {0, 1, 2, 3}, {4.0, 3.0, 2.0, 1.0});
}

}  // namespace

// Dual phase 1 works on a fresh dual point: one with an iteration since
// its last recomputation is recomputed from the factor first. When the
// point it holds as fresh is no longer the reduced costs of its y (a drift
// of 1 in a basic reduced cost, beyond TOL_DSYS_NEAR), the flips do not
// make it dual feasible: the phase boxes the problem instead, and the run
// still ends at the optimum, which the checker confirms.
TEST(TaskSteps, DualPhase1RecomputesOrBoxesADriftedDualPoint)
{
  Env env;
  const Problem p = knapsack_problem();
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh);
    Recorder rec;  // outlives the task, whose freeing ends the open run
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_SKIP_BOUNDPROPAGATION, 1);
    load(*t, p);
    t->put_callback(&rec, Recorder::call);
    rec.stop_at_poll = 2;  // after the seek and the crash
    int32_t stop = -1;
    ASSERT_EQ(t->optimize(&stop), SIM_RES_OK);
    ASSERT_EQ(stop, SIM_TRME_USERCALLBACK);
    simtask_state<R64> &st = *t->holder.s64;
    ASSERT_EQ(simstep_top_code(st.steps), SIMSTEP_DUALPHASE1_SEEK_FEAS);
    const int32_t depth = st.steps.depth;
    simstate<R64> &alg = *st.alg;
    alg.s[alg.head[0]] += 1.0;
    int64_t *li = t->info.linf;
    li[SIM_LINF_FRESHDUAL_ITERSTAMP] = li[SIM_LINF_ITER] - (fresh ? 0 : 1);
    t->info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA] = 0;
    rec.polls = 0;
    rec.stop_at_poll = 1;  // after dual phase 1
    bool sw = false;
    int32_t type = 0;
    ASSERT_EQ(t->simalg_run(st, sw, type), SIM_TRME_USERCALLBACK);
    if (fresh) {
      // The drifted point: dual phase 2 on the box, above its transform.
      ASSERT_EQ(st.steps.depth, depth + 1);
      EXPECT_EQ(st.steps.codes[depth - 1], SIMSTEP_TRANSFORM_PRIMALBOUNDEDRAY_SEEK_FEAS);
      EXPECT_EQ(simstep_top_code(st.steps), SIMSTEP_DUALPHASE2);
    } else {
      // Recomputed, then flipped: dual feasible, dual phase 2 next.
      EXPECT_EQ(st.steps.depth, depth - 1);
      EXPECT_EQ(simstep_top_code(st.steps), SIMSTEP_DUALPHASE2);
      EXPECT_EQ(st.solsta, SIM_SOLSTA_DUAL_FEAS);
      EXPECT_EQ(li[SIM_LINF_FRESHDUAL_ITERSTAMP], li[SIM_LINF_ITER]);
      EXPECT_EQ(t->info.iinf[SIM_IINF_DUAL_COLSTAFEAS_NA], 1);
    }
    rec.stop_at_poll = -1;
    ASSERT_EQ(t->simalg_run(st, sw, type), SIM_TRME_OK);
    EXPECT_FALSE(sw);
    EXPECT_EQ(st.steps.depth, 0);
    ASSERT_EQ(st.solsta, SIM_SOLSTA_OPTIMAL);
    const Check r = zolmatest::check(p, fetch(*t, p), 1.0, 1e-9);
    EXPECT_NEAR(r.pobj, -15.5, 1e-9);
    EXPECT_NEAR(r.dobj, -15.5, 1e-9);
    EXPECT_LE(r.pviol, 1e-9);
    EXPECT_LE(r.dviol, 1e-9);
  }
}

// A hot start from an optimal basis: dual phase 2 finds it optimal on the
// view's own bounds and costs as it stands, with no iteration and no
// factorization beyond the hot start's (less factor work than one
// refactorization), and the checker confirms the optimum.
TEST(TaskSteps, DualPhase2TakesAnOptimalHotStartWithoutFactoringAgain)
{
  Env env;
  const Problem p = read_instance("netlib/afiro.mps.gz");
  TaskPtr base(env.sys), hot(env.sys);
  load(*base, p);
  ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
  load(*hot, p);
  std::vector<int32_t> map(hot->get_numvar());
  for (size_t j = 0; j < map.size(); ++j) map[j] = static_cast<int32_t>(j);
  ASSERT_EQ(hot->load_hotstart_basis(base.t, map.data(), nullptr, nullptr, nullptr, nullptr),
            SIM_RES_OK);
  simstate<R64> *alg = hot->holder.s64->alg.get();
  ASSERT_NE(alg, nullptr);
  const int64_t work0 = alg->fac.work;
  ASSERT_EQ(solve(*hot), SIM_SOLSTA_OPTIMAL);
  EXPECT_EQ(iterations(*hot), 0);
  ASSERT_EQ(hot->holder.s64->alg.get(), alg);  // the hot start's engine state ran
  const int64_t grown = alg->fac.work - work0;
  const int64_t work1 = alg->fac.work;
  alg->fachead.clear();  // a factorization of the basis, forced
  alg->refactor();
  EXPECT_LT(grown, alg->fac.work - work1);
  const Check r = zolmatest::check(p, fetch(*hot, p), 1.0, 1e-9);
  EXPECT_NEAR(r.pobj, -4.6475314286e+02, 1e-6);
  EXPECT_NEAR(r.dobj, -4.6475314286e+02, 1e-6);
  EXPECT_LE(r.pviol, 1e-9);
  EXPECT_LE(r.dviol, 1e-9);
}

// A stall of the dual loop on the own bounds gives its pricing the relaxed
// set of the propagation (perold stalls once): the answer, judged by the
// checker, is the optimum on the own bounds, which the loop confirms on
// them (DUALGRADIENT ends at 1). Pricing on the own bounds throughout
// (setting 1) meets no stall; a setting beyond the relaxed set is refused.
TEST(TaskSteps, ADualStallPricesOnTheRelaxedSetUntilTheOwnBoundsConfirm)
{
  Env env;
  const Problem p = read_instance("netlib/perold.mps.gz");
  for (const int32_t gradient : {0, 1, 3}) {
    SCOPED_TRACE(gradient);
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_OPTIMIZER, 1);
    t->set_iparam(SIM_IPAR_DUALGRADIENT, gradient);
    load(*t, p);
    if (gradient == 3) {
      EXPECT_EQ(t->optimize(nullptr), SIM_RES_INTERNAL);
      continue;
    }
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    ASSERT_TRUE(t->holder.s64->view.stages.built);
    EXPECT_EQ(t->info.linf[SIM_LINF_NUM_PROGRESS_STALL] > 0, gradient == 0);
    EXPECT_EQ(t->info.iinf[SIM_IINF_DUALGRADIENT], 1);
    expect_reference(*t, p, -9.3807552782e+03);
  }
}

// A dual or primal run ends on a factor made for its final basis: asked to
// refactor, the engine computes the point again from that factor (the same
// work as the point alone, the same x, y and s bit for bit as after a
// factorization) instead of factoring the unchanged basis once more.
TEST(TaskSteps, AnOptimalRunEndsOnAFactorThatServesWithoutFactoringAgain)
{
  Env env;
  const Problem p = read_instance("netlib/adlittle.mps.gz");
  for (const int32_t optimizer : {1, 2}) {
    SCOPED_TRACE(optimizer);
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_OPTIMIZER, optimizer);
    load(*t, p);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    simstate<R64> &alg = *t->holder.s64->alg;
    ASSERT_TRUE(alg.factor_fresh());
    const std::vector<int32_t> head = alg.head;
    const int64_t work0 = alg.fac.work;
    alg.recompute_dual();
    alg.recompute_primal();
    const int64_t point = alg.fac.work - work0;
    alg.refactor();
    EXPECT_EQ(alg.fac.work - work0, 2 * point);
    EXPECT_EQ(alg.head, head);
    const std::vector<R64> x = alg.x, y = alg.y, s = alg.s;
    alg.fachead.clear();
    const int64_t work1 = alg.fac.work;
    alg.refactor();
    EXPECT_GT(alg.fac.work - work1, point);
    EXPECT_TRUE(alg.factor_fresh());
    EXPECT_EQ(alg.head, head);
    EXPECT_EQ(alg.x, x);
    EXPECT_EQ(alg.y, y);
    EXPECT_EQ(alg.s, s);
    expect_reference(*t, p, 2.2549496316e+05);
  }
}

// Both restricted-bound kinds on the engine state of a solved problem: the
// push gives the engine the restricted set (x0 ≤ 4 from the rows) and makes
// the state's figures the restricted problem's; the pop gives the own
// bounds back with the basic values recomputed, and with map back an
// optimum of the restricted problem becomes DUAL_FEAS (the dual phase after
// it confirms it); without, the status stays.
TEST(TaskTransforms, RestrictedBoundPushAndPopOnAnEngineState)
{
  Env env;
  const Problem p = free_column_problem(-1.0);
  TaskPtr t(env.sys);
  load(*t, p);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  simstate<R64> &alg = *t->holder.s64->alg;
  const lopro_stages &sg = t->holder.s64->view.stages;
  ASSERT_TRUE(sg.built);
  ASSERT_LT(sg.up[0], kInf);
  const std::vector<double> lo = alg.lo, up = alg.up;
  for (const int32_t kind :
       {SIM_TRANSFORM_RESTRICTXBOUND_PRIMALRECOVERY, SIM_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY})
    for (const bool map_back : {true, false}) {
      SCOPED_TRACE(kind * 10 + map_back);
      int32_t solsta = SIM_SOLSTA_OPTIMAL;
      const int32_t stamp = t->info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP];
      simtransform *tr = simtransform_push(env.sys, alg, t->info, kind, &solsta, &sg);
      ASSERT_NE(tr, nullptr);
      EXPECT_EQ(solsta, SIM_SOLSTA_OPTIMAL);
      EXPECT_EQ(alg.lo, sg.lo);
      EXPECT_EQ(alg.up, sg.up);
      EXPECT_EQ(t->info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL], 0);
      EXPECT_EQ(t->info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL], 0);
      EXPECT_EQ(t->info.iinf[SIM_IINF_PRIMAL_OBJ_NA], 1);
      EXPECT_EQ(t->info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP], stamp + 1);
      simtransform_pop(&alg, &t->info, kind, &tr, map_back, &solsta);
      EXPECT_EQ(tr, nullptr);
      EXPECT_EQ(solsta, map_back ? SIM_SOLSTA_DUAL_FEAS : SIM_SOLSTA_OPTIMAL);
      EXPECT_EQ(alg.lo, lo);
      EXPECT_EQ(alg.up, up);
      EXPECT_EQ(t->info.iinf[SIM_IINF_TASKCOMPATIBILITY_DUAL], 1);
      EXPECT_EQ(t->info.iinf[SIM_IINF_TASKCOMPATIBILITY_PRIMAL], 1);
      EXPECT_EQ(t->info.iinf[SIM_IINF_TASKINFOSOURCE_STAMP], stamp + 2);
      // A x = b for the engine's point on the own bounds.
      std::vector<double> ax(alg.m, 0.0);
      for (int32_t j = 0; j < alg.nt; ++j) {
        EXPECT_GE(alg.x[j], alg.lo[j] - 1e-9);
        EXPECT_LE(alg.x[j], alg.up[j] + 1e-9);
        std::vector<R64> col(alg.m, 0.0);
        lopro_addcol(alg.lp, j, alg.x[j], col.data());
        for (int32_t i = 0; i < alg.m; ++i) ax[i] += col[i];
      }
      for (int32_t i = 0; i < alg.m; ++i) EXPECT_NEAR(ax[i], alg.rhs[i], 1e-9);
    }
}

// x0 + x1 + x2 = 4 with x0 in [1, 10], x1 in [0, 1] and x2 in [−0.5, 0]:
// the row implies 3 ≤ x0 ≤ 4.5. From the basis {x2}, with x1 on the side
// opposite to x0's, the restricted problem is optimal with x0 on an implied
// bound (up to the bound's margin), its reduced cost leaning on it (cost ±1,
// which the recovery moves onto the row's dual) or not (cost 0). At the
// release x0 keeps its value and loses the side: it is superbasic within
// its own bounds with a zero reduced cost, while the other statuses fit the
// own bounds as they were. A reset of the nonbasic values from the
// statuses keeps the superbasic x0 within its bounds. The dual phase 2 on
// the own bounds then confirms the optimum, and the task's own run of the
// problem ends with a basis that passes the checker.
TEST(TaskTransforms, TheReleaseDropsTheSideOfAMovedBound)
{
  Env env;
  struct Case {
    double c0, c1;
    uint8_t sta0, sta1;
    double obj;
  };
  const Case cases[] = {
      {1.0, -1.0, SIM_LL, SIM_UL, 2.0},   // x0 = 3 leaning on the implied lower bound
      {-1.0, 1.0, SIM_UL, SIM_LL, -4.5},  // x0 = 4.5 leaning on the implied upper bound
      {0.0, -1.0, SIM_LL, SIM_UL, -1.0},  // x0 = 3 without a lean
  };
  const std::vector<double> lo{1.0, 0.0, -0.5}, up{10.0, 1.0, 0.0};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.c0);
    lopro lp = simtask_test::view_from_columns(1, {0, 1, 2, 3}, {0, 0, 0}, {1.0, 1.0, 1.0},
                                               {k.c0, k.c1, 0.0}, {4.0}, lo, up);
    lp.make_stages(1e-6, false);
    const lopro_stages &sg = lp.stages;
    ASSERT_TRUE(sg.built);
    ASSERT_GT(sg.lo[0], 2.9);
    ASSERT_LT(sg.up[0], 4.6);
    simtask_settings set;
    simstate<R64> alg(lp, set, env.sys);
    const int32_t cand = 2;
    alg.crash_basis(&cand);
    ASSERT_EQ(alg.head[0], 2);
    alg.colsta[0] = k.sta0;
    alg.colsta[1] = k.sta1;
    alg.refactor();
    alg.recompute_dual();
    alg.recompute_primal();
    simtask_info info{};
    int32_t solsta = SIM_SOLSTA_UNKNOWN;
    const int32_t kind = SIM_TRANSFORM_RESTRICTXBOUND_DUALRECOVERY;
    simtransform *tr = simtransform_push(env.sys, alg, info, kind, &solsta, &sg);
    ASSERT_NE(tr, nullptr);
    // The basis is the restricted optimum (x2 outside its bound by no more
    // than the implied bound's margin).
    ASSERT_EQ(alg.colsta[0], k.sta0);
    const double x0 = alg.x[0];
    EXPECT_LE(alg.x[2], up[2] + 1e-5);
    EXPECT_GE(alg.x[2], lo[2] - 1e-5);
    EXPECT_EQ(x0, k.sta0 == SIM_LL ? sg.lo[0] : sg.up[0]);
    std::vector<uint8_t> before = alg.colsta;
    solsta = SIM_SOLSTA_OPTIMAL;
    simtransform_pop(&alg, &info, kind, &tr, true, &solsta);
    EXPECT_EQ(solsta, SIM_SOLSTA_DUAL_FEAS);
    EXPECT_EQ(alg.colsta[0], SIM_SB);
    EXPECT_EQ(alg.x[0], x0);
    EXPECT_NEAR(alg.s[0], 0.0, 1e-12);
    for (int32_t j = 1; j < alg.nt; ++j) EXPECT_EQ(alg.colsta[j], before[j]) << j;
    for (int32_t j = 0; j < 3; ++j) {
      EXPECT_GE(alg.x[j], lo[j] - 1e-5) << j;
      EXPECT_LE(alg.x[j], up[j] + 1e-5) << j;
    }
    EXPECT_LE(alg.dual_residual(), 1e-12);
    // Nonbasic values reset from the statuses: the superbasic x0 goes to the
    // point of its own range nearest 0, its lower bound 1.
    alg.recompute_primal();
    EXPECT_EQ(alg.x[0], 1.0);
    EXPECT_EQ(alg.dual_phase2(), SIMLOOP_OPTIMAL);
    const double obj = k.c0 * alg.x[0] + k.c1 * alg.x[1];
    EXPECT_NEAR(obj, k.obj, 1e-9);

    const Problem p =
        lp_problem({k.c0, k.c1, 0.0}, {ZLM_BK_FX}, {4.0}, {4.0}, {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_RA},
                   lo, up, {0, 0, 0}, {0, 1, 2}, {1.0, 1.0, 1.0});
    for_each_task(env.sys, p, [&](simtask &t, int32_t, int32_t) {
      hot_start(t, {k.sta0, k.sta1, SIM_BS, SIM_EQ});
      ASSERT_EQ(solve(t), SIM_SOLSTA_OPTIMAL);
      const Check r = zolmatest::check(p, fetch(t, p), 1.0, 1e-9);
      EXPECT_NEAR(r.pobj, k.obj, 1e-9);
      EXPECT_LE(r.pviol, 1e-9);
      EXPECT_LE(r.dviol, 1e-9);
      EXPECT_EQ(task_basis_fault(t, p), "");
    });
  }
}

// A double-double task hot-started from the statuses of a double optimum,
// with the tolerances of a double-double run (raised to the power 2): it
// finishes the optimum in a few iterations, without a numerical stop,
// with every nonbasic value on the bound its status names.
TEST(TaskHotStart, DoubleDoubleFromADoubleOptimumFinishesIt)
{
  const Instance instances[] = {
      {"simng/25fv47.mps.gz", 5.5018458883e+03},
      {"netlib/perold.mps.gz", -9.3807552782e+03},
  };
  Env env;
  for (const Instance &inst : instances)
    for (const int32_t optimizer : {1, 2}) {
      SCOPED_TRACE(std::string(inst.file) + " " + std::to_string(optimizer));
      const Problem p = read_instance(inst.file);
      TaskPtr base(env.sys);
      base->set_iparam(SIM_IPAR_OPTIMIZER, optimizer);
      load(*base, p);
      ASSERT_EQ(solve(*base), SIM_SOLSTA_OPTIMAL);
      std::vector<uint8_t> sta(base->get_numvar());
      ASSERT_EQ(base->get_colsta(sta.data()), SIM_RES_OK);
      TaskPtr hot(env.sys);
      hot->set_iparam(SIM_IPAR_OPTIMIZER, optimizer);
      hot->set_iparam(SIM_IPAR_STATETYPE, SIM_STATETYPE_R128);
      ASSERT_EQ(hot->scale_tolerances(2.0), SIM_RES_OK);
      load(*hot, p);
      ASSERT_EQ(hot->load_hotstart(sta.data(), nullptr, nullptr, nullptr), SIM_RES_OK);
      int32_t stop = -1;
      ASSERT_EQ(solve(*hot, &stop), SIM_SOLSTA_OPTIMAL);
      EXPECT_EQ(stop, SIM_TRME_OK);
      EXPECT_LT(iterations(*hot), iterations(*base) / 10);
      const Check r = zolmatest::check(p, fetch(*hot, p), 1.0, 1e-6);
      EXPECT_NEAR(r.pobj, inst.reference, 1e-9 * std::fabs(inst.reference));
      EXPECT_LE(r.pviol, 1e-9);
      EXPECT_LE(r.dviol, 1e-9);
      EXPECT_EQ(task_basis_fault(*hot, p), "");
    }
}

// The dual loop's stall tracking on the engine state: progress needs a rise
// of the dual objective beyond its best by a relative 1e-10; without it a
// leaving column met again raises the stall count, a new one clears it, and
// a new smallest count of violated rows empties the list without touching
// the count.
TEST(TaskStall, ProgressNeedsARelativeRiseAndRepeatsCountAsStalls)
{
  Env env;
  TaskPtr t(env.sys);
  t->set_iparam(SIM_IPAR_OPTIMIZER, 1);
  load_small(*t);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  simstate<R64> &alg = *t->holder.s64->alg;
  alg.dobj = 5.0;
  alg.dobj_valid = true;
  alg.dsim_progress_init();
  EXPECT_EQ(alg.dprogress_iter, std::numeric_limits<int32_t>::max());
  alg.iter = 7;
  alg.last_step = 0.0;
  alg.ratio_slope = 0.0;
  alg.dsim_track_progress(0, 2);
  EXPECT_DOUBLE_EQ(alg.dprogress_best, 5.0 + 5e-10);
  EXPECT_EQ(alg.dprogress_iter, 7);
  EXPECT_EQ(alg.dprogress_limit, std::numeric_limits<int32_t>::max());
  // A rise of 4e-10 stays below the best: the count of rows sets the low.
  alg.last_step = 4e-10;
  alg.ratio_slope = 1.0;
  alg.dsim_track_progress(0, 2);
  EXPECT_EQ(alg.dprogress_limit, 1);
  EXPECT_EQ(alg.dprogress_count, 0);
  alg.last_step = 0.0;
  alg.dsim_track_progress(0, 2);
  EXPECT_EQ(alg.dprogress_count, 0);
  EXPECT_EQ(alg.dprogress_set.size(), 1u);
  alg.dsim_track_progress(0, 2);
  alg.dsim_track_progress(0, 2);
  EXPECT_EQ(alg.dprogress_count, 2);
  alg.dsim_track_progress(1, 2);
  EXPECT_EQ(alg.dprogress_count, 0);
  alg.dsim_track_progress(1, 2);
  EXPECT_EQ(alg.dprogress_count, 1);
  alg.dsim_track_progress(0, 1);
  EXPECT_EQ(alg.dprogress_count, 1);
  EXPECT_EQ(alg.dprogress_limit, 0);
  EXPECT_EQ(alg.dprogress_set.size(), 0u);
  EXPECT_FALSE(alg.dprogress_set.has(0) || alg.dprogress_set.has(1));
}

// The weights of a loaded basis follow GRADSCORERECIPE: the engine's
// choice (0) keeps unit weights and leaves them unset; estimates (2) mark
// every row, and the dual loop makes a row's weight exact before it takes
// the row, so that some marks are gone at the end; exact values (3) leave
// no mark. Every recipe reaches the optimum of the changed problem, which
// the checker judges.
TEST(TaskWeights, LoadedBasisWeightsFollowTheRecipe)
{
  Env env;
  const Problem p = read_instance("simng/scfxm1.mps.gz");
  const int32_t n = p.numvar, m = p.numcon;
  TaskPtr cold(env.sys);
  cold->set_iparam(SIM_IPAR_OPTIMIZER, 1);
  load(*cold, p);
  ASSERT_EQ(solve(*cold), SIM_SOLSTA_OPTIMAL);
  std::vector<uint8_t> sta(n + m);
  std::vector<double> x(n + m);
  ASSERT_EQ(cold->get_colsta(sta.data()), SIM_RES_OK);
  ASSERT_EQ(cold->get_x(x.data()), SIM_RES_OK);
  int32_t k = 0;
  while (k < n && !(sim_colsta_basic(sta[k]) && x[k] > 1e-3)) ++k;
  ASSERT_LT(k, n);
  for (int32_t recipe : {0, 2, 3}) {
    SCOPED_TRACE(recipe);
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_OPTIMIZER, 1);
    t->set_iparam(SIM_IPAR_GRADSCORERECIPE, recipe);
    load(*t, p, k, 0.0, 0.5 * x[k]);
    ASSERT_EQ(t->load_hotstart(sta.data(), nullptr, nullptr, nullptr), SIM_RES_OK);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    EXPECT_GT(iterations(*t), 0);
    Problem q = p;
    q.bkx[k] = ZLM_BK_RA;
    q.blx[k] = 0.0;
    q.bux[k] = 0.5 * x[k];
    const Check r = zolmatest::check(q, fetch(*t, q), 1.0, 1e-6);
    EXPECT_LE(r.pviol, 1e-6);
    EXPECT_LE(r.dviol, 1e-6);
    const simstate<R64> &alg = *t->holder.s64->alg;
    EXPECT_EQ(alg.gsw_valid, recipe != 0);
    int32_t marked = 0;
    for (int32_t i = 0; i < alg.m && !alg.gsw_marks.empty(); ++i)
      marked += (alg.gsw_marks[i >> 5] >> (i & 31)) & 1u;
    if (recipe == 2) {
      EXPECT_GT(marked, 0);
      EXPECT_LT(marked, alg.m);
    } else {
      EXPECT_EQ(marked, 0);
    }
  }
}

// Row exclusion of the dual loops. In freeze mode a frozen row's shift on
// the side of its violation doubles or takes the new violation, whichever
// is larger; a leaving row is released (once); a thaw clears every shift
// and stamps the iteration. In
// lock mode a row is locked once however often it is refused; without
// either mode nothing is recorded.
TEST(TaskStall, FreezeShiftsAndLocksTakeRowsOutUntilTheThaw)
{
  Env env;
  TaskPtr t(env.sys);
  t->set_iparam(SIM_IPAR_OPTIMIZER, 1);
  load_small(*t);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  simstate<R64> &alg = *t->holder.s64->alg;
  ASSERT_GE(alg.m, 2);
  alg.heat_active = alg.movelock_active = false;
  alg.dsim_freeze_row(0, 3.0);
  EXPECT_EQ(alg.heat_count + alg.movelock_count, 0);

  alg.iter = 40;
  alg.dsim_heat_start();
  EXPECT_TRUE(alg.heat_active && !alg.movelock_active);
  EXPECT_EQ(alg.heat_iter, 40);
  alg.dsim_freeze_row(0, 3.0);
  EXPECT_EQ(alg.heat_lo[0], 3.0);
  alg.dsim_freeze_row(0, 5.0);
  EXPECT_EQ(alg.heat_lo[0], 6.0);
  alg.dsim_freeze_row(1, -4.0);
  alg.dsim_freeze_row(1, -9.0);
  EXPECT_EQ(alg.heat_up[1], 9.0);
  EXPECT_EQ(alg.heat_lo[1], 0.0);
  EXPECT_EQ(alg.heat_count, 2);
  alg.dsim_unfreeze_row(0);
  alg.dsim_unfreeze_row(0);
  EXPECT_EQ(alg.heat_count, 1);
  EXPECT_EQ(alg.heat_lo[0], 0.0);
  alg.iter = 45;
  alg.dsim_thaw_rows();
  EXPECT_EQ(alg.heat_count, 0);
  EXPECT_EQ(alg.heat_up[1], 0.0);
  EXPECT_EQ(alg.heat_iter, 45);

  alg.dsim_movelock_start();
  EXPECT_TRUE(alg.movelock_active && !alg.heat_active);
  EXPECT_FALSE(alg.row_locked(1));
  alg.dsim_freeze_row(1, 2.0);
  alg.dsim_freeze_row(1, 2.0);
  EXPECT_TRUE(alg.row_locked(1));
  EXPECT_FALSE(alg.row_locked(0));
  EXPECT_EQ(alg.movelock_count, 1);
  alg.dsim_thaw_rows();
  EXPECT_FALSE(alg.row_locked(1));
  EXPECT_EQ(alg.movelock_count, 0);
}

// The reaction to a stall and the cost perturbation, per number type and
// STALLSTRATEGY: while the relaxed set waits the first stall takes it;
// otherwise ten stalled iterations perturb the costs of the nonbasic columns
// at a bound that are neither fixed nor free, each within its dual-feasible
// range and at least half the magnitude away from 0 (none with strategy 1),
// and count a setback. The dual loop takes the perturbation off before it
// confirms the optimum, which the read-out judges on the caller's data.
template <class R>
void expect_perturbation(simtask &t, simstate<R> &alg, int32_t strategy, double reference)
{
  const double xm = std::is_same_v<R, R64> ? 1e-8 : 1e-16;
  alg.gradient = 0;
  alg.dprogress_count = 1;
  alg.stall_reaction();
  EXPECT_EQ(alg.gradient, 2);
  EXPECT_EQ(alg.dprogress_count, 0);
  EXPECT_TRUE(alg.pert_list.empty());
  alg.gradient = 1;
  alg.dprogress_count = 9;
  alg.stall_reaction();
  EXPECT_EQ(alg.dprogress_count, 9);
  EXPECT_TRUE(alg.pert_list.empty());

  const std::vector<double> cost = alg.cost;
  const std::vector<R> s = alg.s;
  const int32_t setbacks = alg.setbacks;
  alg.dprogress_count = 10;
  alg.stall_reaction();
  EXPECT_EQ(alg.dprogress_count, 0);
  EXPECT_EQ(alg.setbacks, setbacks + 1);
  EXPECT_EQ(alg.pert_scale, strategy == 0 ? 4.0 : 1.0);
  // The shifts are stored only once a perturbation is made.
  EXPECT_EQ(alg.pert.empty(), strategy != 0);
  int32_t perturbed = 0;
  double largest = 0.0;
  for (int32_t j = 0; j < alg.nt; ++j) {
    const uint8_t st = alg.colsta[j];
    const bool eligible = alg.where[j] < 0 && (st == SIM_LL || st == SIM_UL) &&
                          alg.lo[j] != alg.up[j] && (alg.lo[j] > -kInf || alg.up[j] < kInf);
    const double w = alg.pert.empty() ? 0.0 : alg.pert[j];
    if (!eligible || strategy != 0) {
      EXPECT_EQ(w, 0.0) << j;
      EXPECT_EQ(alg.cost[j], cost[j]) << j;
      continue;
    }
    ++perturbed;
    largest = std::max(largest, std::fabs(w));
    EXPECT_GE(std::fabs(w), 0.5 * xm) << j;
    // Within 2.5 times the magnitude of the point of the range nearest 0.
    const double lean = std::max(0.0, st == SIM_LL ? -tov(s[j]) : tov(s[j]));
    EXPECT_LE(std::fabs(w), 2.5 * xm + lean) << j;
    EXPECT_NEAR(alg.cost[j] - cost[j], w, 1e-12 * (1.0 + std::fabs(cost[j]))) << j;
    const double sj = tov(alg.s[j]);
    EXPECT_NEAR(sj - tov(s[j]), w, 1e-15 * (1.0 + std::fabs(sj))) << j;
    if (st == SIM_LL) EXPECT_GE(sj, 0.0) << j;
    if (st == SIM_UL) EXPECT_LE(sj, 0.0) << j;
  }
  EXPECT_EQ(perturbed > 0, strategy == 0);
  EXPECT_EQ(static_cast<int32_t>(alg.pert_list.size()), perturbed);
  EXPECT_EQ(alg.perturb_c, largest);

  const simloop out = simalg_settle(alg, alg.dual_phase2());
  ASSERT_EQ(out, SIMLOOP_OPTIMAL);
  EXPECT_TRUE(alg.pert_list.empty());
  EXPECT_EQ(alg.perturb_c, 0.0);
  EXPECT_EQ(alg.cost, alg.lp.c);
  simtask_result res;
  ASSERT_EQ(simalg_readout(alg, t.problem.input(), out, res), SIM_RES_OK);
  EXPECT_EQ(res.solsta, SIM_SOLSTA_OPTIMAL);
  EXPECT_NEAR(res.pobj, reference, 1e-9 * std::fabs(reference));
}

TEST(TaskStall, PerturbationKeepsDualFeasibilityAndLeavesBeforeTheOptimum)
{
  Env env;
  const Problem p = read_instance("netlib/adlittle.mps.gz");
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128})
    for (const int32_t strategy : {0, 1}) {
      SCOPED_TRACE(statetype * 10 + strategy);
      TaskPtr t(env.sys);
      t->set_iparam(SIM_IPAR_OPTIMIZER, 1);
      t->set_iparam(SIM_IPAR_STATETYPE, statetype);
      t->set_iparam(SIM_IPAR_STALLSTRATEGY, strategy);
      load(*t, p);
      ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
      if (statetype == SIM_STATETYPE_R64)
        expect_perturbation(*t, *t->holder.s64->alg, strategy, 2.2549496316e+05);
      else
        expect_perturbation(*t, *t->holder.s128->alg, strategy, 2.2549496316e+05);
    }
}

// A certificate built from one row of the problem leans on every basic
// column of that row: x0 + x1 ≥ 3 with x0, x1 in [0, 1], and
// x0 − x1 + x2 = 0 with x2 ≥ 0, hot-started with x0 and x1 basic, so that
// the propagation finds the crossing in the first row at once. Its two
// marked basic columns take the dual-ray route: the purification on the
// zero-cost problem pivots marked columns out of the basis until at most
// one is left, and the released certificate, judged by the checker on the
// data, leans on at most one basic column. Without dual purification the
// certificate of the row stands as it was, leaning on both. The statuses
// mark each leaning basic column with the bound it leans on.
TEST(TaskTransforms, ACertificateWithMarkedBasicColumnsIsPurifiedThroughTheDualRay)
{
  Env env;
  const Problem p = lp_problem({1.0, 1.0, 0.0}, {ZLM_BK_LO, ZLM_BK_FX}, {3.0, 0.0}, {kInf, 0.0},
                               {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_LO}, {0.0, 0.0, 0.0}, {1.0, 1.0, kInf},
                               {0, 1, 0, 1, 1}, {0, 0, 1, 1, 2}, {1.0, 1.0, 1.0, -1.0, 1.0});
  const int32_t n = p.numvar, m = p.numcon;
  for (const int32_t statetype : {SIM_STATETYPE_R64, SIM_STATETYPE_R128})
    for (const int32_t purify : {1, 0}) {
      SCOPED_TRACE(statetype * 10 + purify);
      StepTrace trace;
      TaskPtr t(env.sys);
      t->set_iparam(SIM_IPAR_STATETYPE, statetype);
      t->set_iparam(SIM_IPAR_PURIFY_DUAL, purify);
      load(*t, p);
      const std::vector<uint8_t> start = {SIM_BS, SIM_BS, SIM_LL, SIM_LL, SIM_EQ, SIM_EQ, SIM_EQ};
      ASSERT_EQ(t->load_hotstart_statuses(start.data()), SIM_RES_OK);
      trace.task = t.t;
      t->put_callback(&trace, record_step);
      ASSERT_EQ(solve(*t), SIM_SOLSTA_PRIMAL_INFEAS_CER);
      EXPECT_EQ(t->step_depth(), 0);
      EXPECT_EQ(trace.has(SIMSTEP_TRANSFORM_DUALRAY), purify == 1);
      simtask_infoout out;
      t->get_info(out);
      EXPECT_EQ(out.linf[SIM_OLINF_ITER_DUAL_PURIFY] > 0, purify == 1);

      std::vector<double> y(m);
      ASSERT_EQ(t->get_y(y.data()), SIM_RES_OK);
      const Check r = zolmatest::check(p, certificate_solution(p, y), 0.0, 1e-9);
      EXPECT_GT(r.dobj, 1e-6);
      EXPECT_LE(r.dviol, 1e-9);
      // The leans of the basic columns: s_j = −a_jᵀy (the slack of row i
      // has the column −e_i).
      std::vector<uint8_t> sta(n + m);
      ASSERT_EQ(t->get_colsta(sta.data()), SIM_RES_OK);
      std::vector<double> aty(n + m, 0.0);
      for (size_t k = 0; k < p.aval.size(); ++k) aty[p.asubj[k]] += p.aval[k] * y[p.asubi[k]];
      for (int32_t i = 0; i < m; ++i) aty[n + i] = -y[i];
      double big = 0.0;
      for (double v : y) big = std::max(big, std::fabs(v));
      // A basic column that leans on a bound says so: B+ for s_j > 0 (its
      // lower bound), B- for s_j < 0.
      int32_t leaning = 0;
      for (int32_t j = 0; j < n + m; ++j) {
        if (!sim_colsta_basic(sta[j]) || std::fabs(aty[j]) <= 1e-9 * big) continue;
        ++leaning;
        EXPECT_EQ(sta[j], -aty[j] > 0.0 ? SIM_BP : SIM_BM) << j;
      }
      EXPECT_EQ(leaning, purify == 1 ? 1 : 2);
    }
}

// The dual-ray route step by step on the same certificate (found without
// dual purification): the purification step pushes the transform and the
// purification above it; when the point the release finds is no
// certificate (here turned around), the certificate in hand before comes
// back, judged by the checker again.
TEST(TaskTransforms, ARefusedDualRayReleaseKeepsTheCertificateInHand)
{
  Env env;
  const Problem p = lp_problem({1.0, 1.0, 0.0}, {ZLM_BK_LO, ZLM_BK_FX}, {3.0, 0.0}, {kInf, 0.0},
                               {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_LO}, {0.0, 0.0, 0.0}, {1.0, 1.0, kInf},
                               {0, 1, 0, 1, 1}, {0, 0, 1, 1, 2}, {1.0, 1.0, 1.0, -1.0, 1.0});
  TaskPtr t(env.sys);
  t->set_iparam(SIM_IPAR_PURIFY_DUAL, 0);
  load(*t, p);
  const std::vector<uint8_t> start = {SIM_BS, SIM_BS, SIM_LL, SIM_LL, SIM_EQ, SIM_EQ, SIM_EQ};
  ASSERT_EQ(t->load_hotstart_statuses(start.data()), SIM_RES_OK);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_PRIMAL_INFEAS_CER);
  std::vector<double> y0(p.numcon), y(p.numcon);
  ASSERT_EQ(t->get_y(y0.data()), SIM_RES_OK);
  simtask_state<R64> &st = *t->holder.s64;
  simstate<R64> &alg = *st.alg;
  const std::vector<R64> ray = alg.ray_y;
  bool sw = false;
  int32_t type = 0;
  simstep_push(st.steps, SIMSTEP_DUALPURIFY_SEEK_OPTIMAL, simstep_frame{});
  ASSERT_EQ(t->simalg_runalg(st, sw, type), SIM_TRME_OK);
  ASSERT_EQ(st.steps.depth, 2);
  EXPECT_EQ(t->step_code(0), SIMSTEP_TRANSFORM_DUALRAY);
  EXPECT_EQ(t->step_code(1), SIMSTEP_DUALPURIFY_SEEK_OPTIMAL);
  EXPECT_EQ(st.solsta, SIM_SOLSTA_DUAL_FEAS);
  ASSERT_EQ(t->simalg_runalg(st, sw, type), SIM_TRME_OK);
  ASSERT_EQ(st.steps.depth, 1);
  for (auto &v : alg.y) v = -v;
  for (auto &v : alg.s) v = -v;
  ASSERT_EQ(t->simalg_runalg(st, sw, type), SIM_TRME_OK);
  EXPECT_EQ(st.steps.depth, 0);
  EXPECT_EQ(st.solsta, SIM_SOLSTA_PRIMAL_INFEAS_CER);
  EXPECT_EQ(alg.ray_y, ray);
  EXPECT_EQ(alg.cost, alg.lp.c);
  ASSERT_EQ(t->get_y(y.data()), SIM_RES_OK);
  EXPECT_EQ(y, y0);
  const Check r = zolmatest::check(p, certificate_solution(p, y), 0.0, 1e-9);
  EXPECT_GT(r.dobj, 1e-6);
  EXPECT_LE(r.dviol, 1e-9);
}

namespace {

// An optimum whose engine state carries superbasic columns (each moved off
// its bound into its range) is purified by the primal purification step of
// the next primal run: the answer is optimal again with no superbasic
// column left that has a finite bound, in double and double-double.
TEST(TaskRun, PrimalPurificationMovesSuperbasicColumns)
{
  Env env;
  const Problem p = read_instance("netlib/afiro.mps.gz");
  for (int32_t type : {SIM_STATETYPE_R64, SIM_STATETYPE_R128}) {
    SCOPED_TRACE(type);
    TaskPtr t(env.sys);
    t->set_iparam(SIM_IPAR_STATETYPE, type);
    load(*t, p);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    int32_t moved = 0;
    auto poke = [&](auto &st) {
      auto &alg = *st.alg;
      for (int32_t j = 0; j < p.numvar && moved < 3; ++j) {
        if (alg.where[j] >= 0 || alg.colsta[j] != SIM_LL || !(alg.up[j] > alg.lo[j])) continue;
        alg.colsta[j] = SIM_SB;
        alg.x[j] = alg.lo[j] + 1e-3 * std::min(1.0, alg.up[j] - alg.lo[j]);
        ++moved;
      }
      alg.recompute_primal(true);
      st.colsta = alg.colsta;
    };
    if (type == SIM_STATETYPE_R64)
      poke(*t->holder.s64);
    else
      poke(*t->holder.s128);
    ASSERT_EQ(moved, 3);
    t->set_iparam(SIM_IPAR_OPTIMIZER, 2);
    ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
    const Check r = zolmatest::check(p, fetch(*t, p), 1.0, 1e-6);
    EXPECT_NEAR(r.pobj, -4.6475314286e+02, 1e-6);
    EXPECT_LE(r.pviol, 1e-6);
    EXPECT_LE(r.dviol, 1e-6);
    std::vector<uint8_t> sta(p.numvar + p.numcon);
    ASSERT_EQ(t->get_colsta(sta.data()), SIM_RES_OK);
    for (int32_t j = 0; j < p.numvar; ++j)
      EXPECT_TRUE(sta[j] != SIM_SB || (!has_low(p.bkx[j]) && !has_up(p.bkx[j]))) << j;
  }
}

}  // namespace

namespace {

// A superbasic column that purification moves to the bound where its
// reduced cost is wrong (min −x0 with x0 + x1 ≤ 2, 0 ≤ x0 ≤ 1, 0 ≤ x1 ≤
// 10: x0 rests at 1 in the optimum, and purification takes it down to 0)
// downgrades the claim to PRIMAL_FEAS; the primal phase 2 planned above
// the purification wins the optimum back.
TEST(TaskRun, PrimalPurificationPlansThePhaseThatWinsTheClaimBack)
{
  Env env;
  Problem p;
  p.numcon = 1;
  p.numvar = 2;
  p.c = {-1.0, 0.0};
  p.bkx = {ZLM_BK_RA, ZLM_BK_RA};
  p.blx = {0.0, 0.0};
  p.bux = {1.0, 10.0};
  p.bkc = {ZLM_BK_UP};
  p.blc = {-kInf};
  p.buc = {2.0};
  p.asubi = {0, 0};
  p.asubj = {0, 1};
  p.aval = {1.0, 1.0};
  TaskPtr t(env.sys);
  load(*t, p);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  auto &alg = *t->holder.s64->alg;
  ASSERT_EQ(alg.colsta[0], SIM_UL);
  alg.colsta[0] = SIM_SB;
  alg.x[0] = 0.5;
  alg.recompute_primal(true);
  t->holder.s64->colsta = alg.colsta;
  simtask_infoout before;
  t->get_info(before);
  t->set_iparam(SIM_IPAR_OPTIMIZER, 2);
  ASSERT_EQ(solve(*t), SIM_SOLSTA_OPTIMAL);
  simtask_infoout out;
  t->get_info(out);
  EXPECT_EQ(out.linf[SIM_OLINF_NUM_FATAL_GRADIENT_STALL],
            before.linf[SIM_OLINF_NUM_FATAL_GRADIENT_STALL] + 1);
  std::vector<double> x(3);
  ASSERT_EQ(t->get_x(x.data()), SIM_RES_OK);
  EXPECT_NEAR(x[0], 1.0, 1e-9);
  EXPECT_NEAR(out.dinf[SIM_ODINF_PRIMAL_OBJ], -1.0, 1e-9);
  EXPECT_EQ(t->step_depth(), 0);
}

}  // namespace
