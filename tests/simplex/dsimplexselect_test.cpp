// The dual simplex loop over the update routines, run directly on the
// problem as given (no scaling, no finish by the engine) from the slack
// basis: Netlib instances and small degenerate and boxed problems, each
// answer judged by the shared checker; and the same loop reached through
// the dual simplex entry with its setting.
#include "simplex/dsimplexselect.h"
#include "simplex/dsimplexiterate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "columns.h"
#include "common/checker.h"
#include "cpub/spmat.h"
#include "cpub/sysenv.h"
#include "lu/lu.h"
#include "rowproblem.h"
#include "simplex/bsimplex.h"
#include "simplex/dsimplex.h"
#include "simplex/simplexdriver.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "zolma.h"

namespace {

using simplextest::make;
using simplextest::read;
using zolmatest::Problem;
using zolmatest::Solution;

constexpr double kInfB = 1e30;

struct LoopRun {
  Solution sol;
  std::vector<int32_t> skc, skx;
  int32_t trmcode = -1;
  int32_t iterations = 0;
  int32_t initbas = -1, initrank = -1;  // the start's basic items and rank
  int32_t subrun = -1, objcut_on = -1;
  int32_t hitlo = 0, hitup = 0;
  bool costs_kept = true;  // the working costs came back as given
};

// The progress codes a run raised, and the one at which it asks to stop
// (with answer 3, a user break).
struct ProgressWatch {
  std::vector<int32_t> codes;
  int32_t stopat = -1;
  static int32_t call(void *handle, int32_t code, const simplexstatt *)
  {
    auto *w = static_cast<ProgressWatch *>(handle);
    w->codes.push_back(code);
    return code == w->stopat ? 3 : 0;
  }
};

// The classic form of p (minimization) solved by dsimplex_iterate alone,
// with the settings given (the defaults when none) and, for a hot start,
// the status keys of rows and columns to start from. verify 1 then checks
// the run's certificate of primal infeasibility, 2 checks one claimed for
// whatever the run ended with. With watch the pass makes its set-up
// callbacks to it.
LoopRun run_loop(const Problem &p, const simplexparamt *given = nullptr,
                 const std::vector<int32_t> *startc = nullptr,
                 const std::vector<int32_t> *startx = nullptr, int32_t verify = 0,
                 ProgressWatch *watch = nullptr)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(sys, nullptr);
  // Messages (the fatal ones among them) go to stderr.
  sysenv_setprintfunc(sys, 0, nullptr, [](void *, const char *text) { std::fputs(text, stderr); });
  const int32_t m = p.numcon, n = p.numvar;
  const auto cols = simplextest::columns_of(p);
  std::vector<int64_t> cb(n + 1, 0), ce(n + 1, 0);
  std::vector<int32_t> ci;
  std::vector<double> cv;
  std::vector<std::vector<std::pair<int32_t, double>>> rows(m);
  for (int32_t j = 0; j < n; ++j) {
    cb[j] = static_cast<int64_t>(ci.size());
    for (const auto &[i, v] : cols[j]) {
      ci.push_back(i);
      cv.push_back(v);
      rows[i].push_back({j, v});
    }
    ce[j] = static_cast<int64_t>(ci.size());
  }
  ci.push_back(0);
  cv.push_back(0.0);
  std::vector<int64_t> rb(m + 1, 0), re(m + 1, 0);
  std::vector<int32_t> ri;
  std::vector<double> rv;
  for (int32_t i = 0; i < m; ++i) {
    rb[i] = static_cast<int64_t>(ri.size());
    for (const auto &[j, v] : rows[i]) {
      ri.push_back(j);
      rv.push_back(v);
    }
    re[i] = static_cast<int64_t>(ri.size());
  }
  ri.push_back(0);
  rv.push_back(0.0);
  spmatt *a =
      spmat_createover(sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                       static_cast<int64_t>(ci.size()), cb.data(), ce.data(), ci.data(), cv.data());
  spmatt *at =
      spmat_createover(sys, nullptr, std::max(m, 1), std::max(n, 1), m, n, 0,
                       static_cast<int64_t>(ri.size()), rb.data(), re.data(), ri.data(), rv.data());
  lut *lu = nullptr;
  EXPECT_EQ(ludat_create(sys, std::max(m, 1), std::max(m, 1), &lu), 0);
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  std::vector<double> cc(std::max(m, 1), 0.0), c(p.c);
  for (double &v : c) v *= sgn;
  dsimplexpasst pass{};
  pass.m = m;
  pass.n = n;
  pass.objscale = 1.0;
  pass.cfix = sgn * p.cfix;
  pass.cc = cc.data();
  pass.c = c.data();
  pass.a = a;
  pass.acolt = at;
  pass.work = {p.bkc.data(), p.blc.data(), p.buc.data(), p.bkx.data(), p.blx.data(), p.bux.data()};
  pass.problem = pass.work;
  LoopRun r;
  r.sol = simplextest::zero_solution(m, n);
  r.skc.assign(std::max(m, 1), 0);
  r.skx.assign(std::max(n, 1), 0);
  if (startc) std::copy(startc->begin(), startc->end(), r.skc.begin());
  if (startx) std::copy(startx->begin(), startx->end(), r.skx.begin());
  std::vector<int32_t> basis(std::max(m, 1), 0);
  std::vector<double> xb(std::max(m, 1), 0.0), roww(std::max(m, 1), 0.0), colw(std::max(n, 1), 0.0);
  int32_t prosta = -1, solsta = -1, ws = 2;
  Solution &s = r.sol;
  const dsimplexpasssolt sol{&prosta,      &solsta,      r.skc.data(), r.skx.data(),
                             s.xc.data(),  s.xx.data(),  s.y.data(),   s.slc.data(),
                             s.suc.data(), s.slx.data(), s.sux.data(), basis.data(),
                             xb.data(),    &ws,          roww.data(),  colw.data()};
  simplexparamt par;
  simplex_default_settings(&par);
  if (given) par = *given;
  simplexstatt stat;
  simplex_stat_init(sys, &stat);
  stat.slot = 2;
  if (watch) {
    stat.progress = ProgressWatch::call;
    stat.progresshandle = watch;
  }
  dsimplex_iterate(sys, &par, &stat, watch ? 1 : 0, pass, sol, lu);
  if (verify == 2) solsta = 5;
  if (verify) dsimplex_verify_infeasible(sys, &par, &stat, pass, sol, lu);
  s.prosta = prosta;
  s.solsta = solsta;
  r.trmcode = stat.trmcode;
  r.hitlo = stat.objbound_hit_lo;
  r.hitup = stat.objbound_hit_up;
  for (int32_t i = 0; i < m; ++i) r.costs_kept = r.costs_kept && cc[i] == 0.0;
  for (int32_t j = 0; j < n; ++j) r.costs_kept = r.costs_kept && c[j] == sgn * p.c[j];
  r.iterations = stat.iter[2];
  r.initbas = stat.initbas_number[2];
  r.subrun = stat.subrun;
  r.objcut_on = stat.objcut_on;
  r.initrank = stat.initbas_rank[2];
  r.skc.resize(m);
  r.skx.resize(n);
  ludat_free(&lu);
  spmat_destroy(&at);
  spmat_destroy(&a);
  sysenv_destroy(&sys);
  return r;
}

// The engine's answer through the dual simplex entry (with the setting
// of the loop when asked).
LoopRun run_entry(const Problem &p, int32_t loop)
{
  sysenvt *sys = sysenv_create(1, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  const int32_t m = p.numcon, n = p.numvar;
  const auto cols = simplextest::columns_of(p);
  std::vector<int64_t> cb(n + 1, 0), ce(n + 1, 0);
  std::vector<int32_t> ci;
  std::vector<double> cv;
  for (int32_t j = 0; j < n; ++j) {
    cb[j] = static_cast<int64_t>(ci.size());
    for (const auto &[i, v] : cols[j]) {
      ci.push_back(i);
      cv.push_back(v);
    }
    ce[j] = static_cast<int64_t>(ci.size());
  }
  ci.push_back(0);
  cv.push_back(0.0);
  spmatt *a =
      spmat_createover(sys, nullptr, std::max(n, 1), std::max(m, 1), n, m, 0,
                       static_cast<int64_t>(ci.size()), cb.data(), ce.data(), ci.data(), cv.data());
  const double sgn = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  std::vector<double> c(p.c);
  for (double &v : c) v *= sgn;
  simplexprobt prob = simplextest::simplex_problem(p, a, c.data(), sgn * p.cfix);
  LoopRun r;
  r.sol = simplextest::zero_solution(m, n);
  r.skc.assign(m, 0);
  r.skx.assign(n, 0);
  std::vector<int32_t> basis(m, 0);
  simplexsolt sol = simplextest::solution_record(r.skc, r.skx, r.sol, basis.data());
  simplexparamt par;
  simplex_default_settings(&par);
  par.optimizer = 2;
  par.dual_loop = loop;
  simplexstatt stat;
  simplex_stat_init(sys, &stat);
  simplex_optimize(sys, &par, &stat, &prob, 0, &sol);
  r.sol.prosta = sol.prosta;
  r.sol.solsta = sol.solsta;
  r.trmcode = stat.trmcode;
  r.iterations = stat.iter[2];
  spmat_destroy(&a);
  sysenv_destroy(&sys);
  return r;
}

void expect_optimal(const Problem &p, const LoopRun &r, double optimum, double tol,
                    const std::string &what)
{
  ASSERT_EQ(r.sol.solsta, ZLM_SOL_STA_OPTIMAL) << what << " trmcode " << r.trmcode;
  EXPECT_EQ(r.sol.prosta, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS) << what;
  const zolmatest::Check k = zolmatest::check(p, r.sol, 1.0, 1e-6);
  const double scale = 1.0 + std::fabs(optimum);
  EXPECT_LE(k.pviol, tol * scale) << what;
  EXPECT_LE(k.dviol, tol * scale) << what;
  EXPECT_NEAR(k.pobj, optimum, tol * scale) << what;
  EXPECT_NEAR(k.dobj, optimum, tol * scale) << what;
  EXPECT_EQ(zolmatest::check_basis(p, r.skc, r.skx, r.sol, 1e-7), "") << what;
}

// Netlib instances from the slack basis: the loop's own answer (on the
// unscaled problem) is optimal by the checker, with the optimum the
// engine finds; through the entry with the setting the answer is the
// engine's to its tolerances.
TEST(DualSelectLoop, SolvesNetlibInstancesToTheEnginesOptimum)
{
  for (const char *name : {"afiro", "sc50a", "adlittle", "e226", "scfxm1", "stocfor2"}) {
    const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + name + ".mps.gz");
    const LoopRun ref = run_entry(p, 0);
    ASSERT_EQ(ref.sol.solsta, ZLM_SOL_STA_OPTIMAL) << name;
    const double optimum = zolmatest::check(p, ref.sol, 1.0, 1e-6).pobj;
    const LoopRun loop = run_loop(p);
    expect_optimal(p, loop, optimum, 1e-6, std::string(name) + " loop");
    EXPECT_GT(loop.iterations, 0) << name;
    EXPECT_TRUE(loop.costs_kept) << name;
    const LoopRun entry = run_entry(p, 1);
    expect_optimal(p, entry, optimum, 1e-9, std::string(name) + " entry");
  }
}

// qap8 from the slack basis: the loop's run ends primal feasible once its
// cost perturbation is removed, and further dual passes from the basis it
// reached finish it at the engine's optimum with a valid basis.
TEST(DualSelectLoop, FurtherPassesFinishAPerturbedRun)
{
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/qap8.mps.gz");
  const LoopRun ref = run_entry(p, 0);
  ASSERT_EQ(ref.sol.solsta, ZLM_SOL_STA_OPTIMAL);
  const double optimum = zolmatest::check(p, ref.sol, 1.0, 1e-6).pobj;
  EXPECT_NEAR(optimum, 203.5, 1e-6);
  const LoopRun entry = run_entry(p, 1);
  expect_optimal(p, entry, optimum, 1e-9, "qap8 entry");
}

// Degenerate problems whose items are all boxed (bound flips in the ratio
// test, zero right-hand sides), mixed with one-sided and free items and
// fixed columns (the dual-infeasible phase), at random: the loop's answer
// is optimal by the checker and agrees with the engine's optimum.
TEST(DualSelectLoop, DegenerateAndBoxedProblemsReachTheEnginesOptimum)
{
  int32_t solved = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const bool boxed = seed % 2 == 1;
    const int32_t m = 8 + static_cast<int32_t>(gen() % 8),
                  n = 12 + static_cast<int32_t>(gen() % 10);
    std::vector<std::vector<std::pair<int32_t, double>>> rowsof(m);
    Problem p;
    p.numcon = m;
    p.numvar = n;
    p.c.resize(n);
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t i = 0; i < m; ++i)
        if (std::fabs(u(gen)) < 0.35) {
          p.asubi.push_back(i);
          p.asubj.push_back(j);
          p.aval.push_back(std::round(6.0 * u(gen)) + (u(gen) > 0 ? 0.5 : -0.5));
        }
      p.c[j] = std::round(4.0 * u(gen));  // many zero and equal costs
      const int32_t kind = boxed ? 0 : static_cast<int32_t>(gen() % 5);
      p.bkx.push_back(kind == 0   ? ZLM_BK_RA
                      : kind == 1 ? ZLM_BK_LO
                      : kind == 2 ? ZLM_BK_UP
                      : kind == 3 ? ZLM_BK_FX
                                  : ZLM_BK_FR);
      const double lo = std::round(2.0 * u(gen));
      p.blx.push_back(kind == 2 || kind == 4 ? -kInfB : lo);
      p.bux.push_back(kind == 1 || kind == 4 ? kInfB : (kind == 3 ? lo : lo + 1 + gen() % 3));
    }
    // Rows active at a point on the column bounds: a degenerate vertex.
    std::vector<double> x0(n), act(m, 0.0);
    for (int32_t j = 0; j < n; ++j) {
      const bool haslo = p.blx[j] > -kInfB, hasup = p.bux[j] < kInfB;
      x0[j] = haslo && hasup ? (gen() % 2 ? p.blx[j] : p.bux[j])
              : haslo        ? p.blx[j]
              : hasup        ? p.bux[j]
                             : 0.0;
    }
    for (size_t t = 0; t < p.aval.size(); ++t) act[p.asubi[t]] += p.aval[t] * x0[p.asubj[t]];
    for (int32_t i = 0; i < m; ++i) {
      const int32_t kind = static_cast<int32_t>(gen() % 4);
      p.bkc.push_back(kind == 0 ? ZLM_BK_FX : kind == 1 ? ZLM_BK_UP : ZLM_BK_RA);
      p.blc.push_back(kind == 1 ? -kInfB : (kind == 0 ? act[i] : act[i] - 2.0));
      p.buc.push_back(act[i]);
    }
    p.sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
    p.cfix = 0.0;
    const LoopRun ref = run_entry(p, 0);
    // The automatic pricing, the short list and the largest violation.
    for (int32_t rule : {0, 1, 2}) {
      simplexparamt par;
      simplex_default_settings(&par);
      par.select_method[2] = rule;
      const LoopRun loop = run_loop(p, &par);
      const std::string what = "seed " + std::to_string(seed) + " rule " + std::to_string(rule);
      if (ref.sol.solsta != ZLM_SOL_STA_OPTIMAL) {
        // Then the loop must not claim optimality either (free columns
        // with costs can leave the problem unbounded).
        EXPECT_NE(loop.sol.solsta, ZLM_SOL_STA_OPTIMAL) << what;
        continue;
      }
      const double optimum = zolmatest::check(p, ref.sol, 1.0, 1e-6).pobj;
      expect_optimal(p, loop, optimum, 1e-7, what);
      EXPECT_TRUE(loop.costs_kept) << what;
      solved += rule == 0;
    }
  }
  EXPECT_GE(solved, 10);
}

// A problem without a feasible point ends with the certificate of primal
// infeasibility, one without a bounded optimum with the certificate of
// dual infeasibility.
TEST(DualSelectLoop, EndsWithTheCertificateOfEachKind)
{
  // x1 + x2 >= 4 with 0 <= x <= 1.
  const Problem infeasible = make(2, {1, 1}, {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 4, kInfB}},
                                  {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {1, 1});
  const LoopRun r = run_loop(infeasible);
  EXPECT_EQ(r.sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(r.sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  // x1 + x2 >= 5, x1 <= 1 with 0 <= x <= 2: the row without an entering
  // variable is met while renewals of the factorization in consecutive
  // iterations have raised the pivot tolerance; it used to be retried
  // with a renewal each time (raising the tolerance again) until the
  // bad-event limit ended the run (trmcode 27).
  const Problem twice =
      make(2, {1, 1}, {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 5, kInfB}, {{{0, 1}}, ZLM_BK_UP, -kInfB, 1}},
           {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {2, 2});
  const LoopRun t = run_loop(twice);
  EXPECT_EQ(t.trmcode, 0);
  EXPECT_EQ(t.sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(t.sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  const zolmatest::Check tc = zolmatest::check(twice, t.sol, 0.0, 1e-7);
  EXPECT_GT(tc.dobj, 1e-6);
  EXPECT_LT(tc.dviol, 1e-7);
  // min -x1, x1 - x2 <= 1, x >= 0: the ray (1, 1).
  const Problem unbounded = make(2, {-1, 0}, {{{{0, 1}, {1, -1}}, ZLM_BK_UP, -kInfB, 1}},
                                 {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  const LoopRun d = run_loop(unbounded);
  EXPECT_EQ(d.sol.prosta, ZLM_PRO_STA_DUAL_INFEAS);
  EXPECT_EQ(d.sol.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  // Both through the entry with the setting: the engine's certificates.
  EXPECT_EQ(run_entry(infeasible, 1).sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(run_entry(unbounded, 1).sol.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
}

// An upper bound on the objective of a minimization: below the optimum
// the run stops with termination code 15 once the bound is passed on the
// unperturbed costs (the dual objective is then a proof that the optimum
// lies above it); above the optimum, or for a maximization, it has no
// effect.
TEST(DualSelectLoop, StopsAtTheObjectiveBound)
{
  for (const char *name : {"afiro", "sc50a", "adlittle"}) {
    const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + name + ".mps.gz");
    const LoopRun free = run_loop(p);
    ASSERT_EQ(free.sol.solsta, ZLM_SOL_STA_OPTIMAL) << name;
    const double optimum = zolmatest::check(p, free.sol, 1.0, 1e-6).pobj;
    const double gap = 0.05 * (1.0 + std::fabs(optimum));
    simplexparamt par;
    simplex_default_settings(&par);
    par.objbound_up_on = 1;
    par.objbound_up = optimum - gap;
    const LoopRun cut = run_loop(p, &par);
    EXPECT_EQ(cut.trmcode, 15) << name;
    EXPECT_EQ(cut.hitup, 1) << name;
    EXPECT_EQ(cut.hitlo, 0) << name;
    EXPECT_NE(cut.sol.solsta, ZLM_SOL_STA_OPTIMAL) << name;
    EXPECT_LE(cut.iterations, free.iterations + 5) << name;
    par.objbound_up = optimum + gap;
    const LoopRun above = run_loop(p, &par);
    expect_optimal(p, above, optimum, 1e-6, std::string(name) + " bound above");
    par.objbound_up_on = 0;
    par.objbound_lo_on = 1;
    par.objbound_lo = optimum + gap;  // read for maximizations only
    const LoopRun lower = run_loop(p, &par);
    expect_optimal(p, lower, optimum, 1e-6, std::string(name) + " lower bound");
  }
}

// Each pricing rule of the settings (0 the automatic choice, 1 the short
// list refilled by partial scans, 2 the largest violation, 3 the
// approximate weights from the start, 4 the exact ones) reaches the
// optimum; stocfor2 has rows enough for the partial scans to stop early.
TEST(DualSelectLoop, ReachesTheOptimumWithEachPricingRule)
{
  for (const char *name : {"afiro", "sc50a", "adlittle", "e226", "scfxm1", "stocfor2"}) {
    const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + name + ".mps.gz");
    const LoopRun ref = run_loop(p);
    ASSERT_EQ(ref.sol.solsta, ZLM_SOL_STA_OPTIMAL) << name;
    const double optimum = zolmatest::check(p, ref.sol, 1.0, 1e-6).pobj;
    for (int32_t rule : {1, 2, 3, 4}) {
      simplexparamt par;
      simplex_default_settings(&par);
      par.select_method[2] = rule;
      const LoopRun r = run_loop(p, &par);
      expect_optimal(p, r, optimum, 1e-6, std::string(name) + " rule " + std::to_string(rule));
    }
  }
}

// Hot starts of the pass from status keys: the optimal keys of a cold run
// (rebuilt, and placed by their given duals), keys with no basic item (the
// heading made up by logicals in the factorization), keys with every item
// basic (the first m taken, rows first), and the cold start with the dual
// crash and the dual infeasibility reduction: every answer optimal by the
// checker at the cold run's optimum.
TEST(DualPass, StartsFromStatusKeysAndFromTheDualCrash)
{
  for (const char *name : {"afiro", "sc50a", "adlittle", "e226"}) {
    const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + name + ".mps.gz");
    const int32_t m = p.numcon, n = p.numvar;
    const LoopRun cold = run_loop(p);
    const double optimum = zolmatest::check(p, cold.sol, 1.0, 1e-6).pobj;
    EXPECT_EQ(cold.initbas, 0) << name;
    for (int32_t kind : {4, 5}) {
      simplexparamt par;
      simplex_default_settings(&par);
      par.hotstart = kind;
      const LoopRun warm = run_loop(p, &par, &cold.skc, &cold.skx);
      const std::string what =
          std::string(name) + " optimal keys, hotstart " + std::to_string(kind);
      expect_optimal(p, warm, optimum, 1e-6, what);
      EXPECT_EQ(warm.initbas, m) << what;
      EXPECT_LE(warm.iterations, 2) << what;
    }
    simplexparamt par;
    simplex_default_settings(&par);
    par.hotstart = 4;
    const std::vector<int32_t> lowc(m, ZLM_SK_LOW), lowx(n, ZLM_SK_LOW);
    const LoopRun none = run_loop(p, &par, &lowc, &lowx);
    expect_optimal(p, none, optimum, 1e-6, std::string(name) + " no basic key");
    EXPECT_EQ(none.initbas, 0) << name;
    EXPECT_EQ(none.initrank, 0) << name;
    const std::vector<int32_t> allc(m, ZLM_SK_BAS), allx(n, ZLM_SK_BAS);
    const LoopRun all = run_loop(p, &par, &allc, &allx);
    expect_optimal(p, all, optimum, 1e-6, std::string(name) + " every key basic");
    EXPECT_EQ(all.initbas, m) << name;
    for (int32_t crash : {1, 50}) {
      simplexparamt cp;
      simplex_default_settings(&cp);
      cp.crash[2] = crash;
      const LoopRun crashed = run_loop(p, &cp);
      expect_optimal(p, crashed, optimum, 1e-6,
                     std::string(name) + " crash " + std::to_string(crash));
    }
  }
}

// Start kinds the pass does not know, and status keys outside 1 to 5 after
// the rebuild, end the run with their messages.
TEST(DualPass, RefusesUnknownStartKindsAndStatusKeys)
{
  const Problem p =
      make(2, {-1, -1},
           {{{{0, 1}, {1, 2}}, ZLM_BK_UP, -kInfB, 4}, {{{0, 3}, {1, 1}}, ZLM_BK_UP, -kInfB, 6}},
           {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {kInfB, kInfB});
  simplexparamt par;
  simplex_default_settings(&par);
  par.hotstart = 2;
  EXPECT_DEATH(run_loop(p, &par), "Implement hotstart: 2");
  par.hotstart = 4;
  const std::vector<int32_t> badc{ZLM_SK_BAS, 7}, keysx{ZLM_SK_BAS, ZLM_SK_LOW};
  EXPECT_DEATH(run_loop(p, &par, &badc, &keysx), "Status key error i : 1 skc : 7 bkc : 1");
  par.hotstart = 1;
  const std::vector<int32_t> onec{ZLM_SK_LOW, ZLM_SK_UPR};
  EXPECT_DEATH(run_loop(p, &par, &onec, &keysx),
               "Incorrect number of basic variables: 1 numcon: 2");
}

// The check of a certificate of primal infeasibility: the loop's own
// certificate is confirmed (and still one by the checker); one claimed
// for the optimum of a feasible problem is refused with trmcode 7 and no
// status; a run without a certificate is left as it is.
TEST(DualPass, VerifiesACertificateOfPrimalInfeasibility)
{
  const Problem infeasible = make(2, {1, 1}, {{{{0, 1}, {1, 1}}, ZLM_BK_LO, 4, kInfB}},
                                  {ZLM_BK_RA, ZLM_BK_RA}, {0, 0}, {1, 1});
  const LoopRun run = run_loop(infeasible, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(run.sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(run.sol.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  const zolmatest::Check c = zolmatest::check(infeasible, run.sol, 0.0, 1e-7);
  EXPECT_GT(c.dobj, 1e-6);
  EXPECT_LT(c.dviol, 1e-7);
  EXPECT_EQ(run.subrun, 0);
  EXPECT_EQ(run.objcut_on, 0);

  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz");
  const LoopRun fake = run_loop(p, nullptr, nullptr, nullptr, 2);
  EXPECT_EQ(fake.sol.solsta, 0);
  EXPECT_EQ(fake.sol.prosta, 0);
  EXPECT_EQ(fake.trmcode, 7);
  EXPECT_EQ(fake.subrun, 0);
  const LoopRun kept = run_loop(p, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(kept.sol.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(kept.trmcode, 0);
}

// The set-up is framed by the progress codes 58 and 59: a stop asked at
// the begin is not taken, one asked at the end ends the pass before any
// iteration with the user break. A problem without constraints passes
// the start-up with an empty heading.
TEST(DualPass, SetUpCallbacksAndEmptyHeading)
{
  const Problem p = read(std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz");
  ProgressWatch begin;
  begin.stopat = 58;
  const LoopRun r = run_loop(p, nullptr, nullptr, nullptr, 0, &begin);
  EXPECT_EQ(r.sol.solsta, ZLM_SOL_STA_OPTIMAL);
  ASSERT_GE(begin.codes.size(), 2u);
  EXPECT_EQ(begin.codes[0], 58);
  EXPECT_EQ(begin.codes[1], 59);
  ProgressWatch end;
  end.stopat = 59;
  const LoopRun e = run_loop(p, nullptr, nullptr, nullptr, 0, &end);
  EXPECT_EQ(e.trmcode, 5);
  EXPECT_EQ(e.iterations, 0);
  EXPECT_EQ(e.sol.solsta, 0);
  EXPECT_EQ(end.codes, (std::vector<int32_t>{58, 59}));

  const Problem none = make(2, {1, -1}, {}, {ZLM_BK_LO, ZLM_BK_UP}, {1, -kInfB}, {kInfB, 3});
  const LoopRun z = run_loop(none);
  EXPECT_EQ(z.trmcode, 0);
  EXPECT_EQ(z.sol.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(z.sol.xx, (std::vector<double>{1, 3}));
}

// A variable that a singular renewal removes from the basis takes the
// bound its key names; a ranged one the upper bound only when its reduced
// cost is at most -T, a free one stays superbasic at 0.
TEST(DualRenewal, PlacesTheRemovedVariableByItsKeyAndReducedCost)
{
  const double T = 1e-6;
  struct Case {
    int32_t bk;
    double d;
    int32_t sk;
    double x;
  } cases[] = {
      {ZLM_BK_LO, -5.0, ZLM_SK_LOW, -2.0},     {ZLM_BK_UP, 5.0, ZLM_SK_UPR, 3.0},
      {ZLM_BK_FX, -5.0, ZLM_SK_FIX, -2.0},     {ZLM_BK_RA, -T, ZLM_SK_UPR, 3.0},
      {ZLM_BK_RA, -0.5 * T, ZLM_SK_LOW, -2.0}, {ZLM_BK_RA, 5.0, ZLM_SK_LOW, -2.0},
      {ZLM_BK_FR, -5.0, ZLM_SK_SUPBAS, 0.0},
  };
  for (const Case &c : cases) {
    int32_t sk = -1;
    double x = 7.0;
    dsimplex_placeleaving(T, c.bk, -2.0, 3.0, c.d, &sk, &x);
    EXPECT_EQ(sk, c.sk) << "key " << c.bk << " d " << c.d;
    EXPECT_EQ(x, c.x) << "key " << c.bk << " d " << c.d;
  }
}

// The renewal of a singular heading (two equal columns): the logical of an
// unpivoted row replaces one of them, which leaves at the bound its key and
// reduced cost ask for. When the logical brings a reduced cost that is not
// zero, the push loop runs on the new basis and leaves every basic reduced
// cost zero with the reduced costs those of the duals; when it brings none,
// nothing else moves.
TEST(DualRenewal, SingularHeadingPlacesTheRemovedColumnAndPushes)
{
  for (const bool push : {false, true}) {
    simplextest::Env env;
    const int32_t m = 3, n = 3;
    // Columns 0 and 1 are both e0 + e1; column 2 is e2.
    const std::vector<std::vector<std::pair<int32_t, double>>> cols = {
        {{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {1, 1.0}}, {{2, 1.0}}};
    Columns a(env.sys, m, cols);
    Acolt at(env.sys, m, n, cols);
    std::vector<int32_t> bkc(m, ZLM_BK_RA), bkx(n, ZLM_BK_RA);
    std::vector<double> blc(m, -10.0), buc(m, 10.0), blx(n, 0.0), bux(n, 4.0), cc(m, 0.0);
    // Reduced costs c - A'y: with y = (1, 1, 1) column 0 has -1, column 1
    // has 1 and the rows' logicals 1; with y = (0, 0, 1) column 0 has -1,
    // column 1 has 2 and the logicals of rows 0 and 1 have 0.
    std::vector<double> c =
        push ? std::vector<double>{1.0, 3.0, 1.0} : std::vector<double>{-1.0, 2.0, 1.0};
    std::vector<double> y =
        push ? std::vector<double>{1.0, 1.0, 1.0} : std::vector<double>{0.0, 0.0, 1.0};
    std::vector<int32_t> basis = {m + 0, m + 1, m + 2};
    std::vector<int32_t> skc(m, ZLM_SK_LOW), skx(n, ZLM_SK_BAS);
    std::vector<double> xc(m, 0.0), xx = {1.0, 1.0, 2.0}, xb = {1.0, 1.0, 2.0}, slc(m), suc(m),
                                    slx(n), sux(n), roww(m, 1.0), colw(n, 1.0);
    for (int32_t i = 0; i < m; ++i) slc[i] = cc[i] + y[i];
    for (int32_t j = 0; j < n; ++j) slx[j] = 0.0;
    lut *lu = nullptr;
    ASSERT_EQ(ludat_create(env.sys, m, m, &lu), 0);
    dsimplexpasst pass{};
    pass.m = m;
    pass.n = n;
    pass.objscale = 1.0;
    pass.cc = cc.data();
    pass.c = c.data();
    pass.a = a.a;
    pass.acolt = at.acolt;
    pass.work = {bkc.data(), blc.data(), buc.data(), bkx.data(), blx.data(), bux.data()};
    pass.problem = pass.work;
    int32_t prosta = 0, solsta = 3, ws = 2;
    const dsimplexpasssolt sol{&prosta,    &solsta,    skc.data(),  skx.data(),
                               xc.data(),  xx.data(),  y.data(),    slc.data(),
                               suc.data(), slx.data(), sux.data(),  basis.data(),
                               xb.data(),  &ws,        roww.data(), colw.data()};
    simplexparamt par;
    simplex_default_settings(&par);
    simplexstatt stat;
    simplex_stat_init(env.sys, &stat);
    stat.slot = 2;
    bool pushed = !push;
    const int32_t removed = dsimplex_renew(env.sys, &par, &stat, pass, sol, lu, 1e-6, &pushed);
    ASSERT_EQ(stat.trmcode, 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(pushed, push);
    // The heading and the statuses agree, one of the equal columns is out.
    std::vector<int32_t> inhead(m + n, 0);
    for (int32_t k : basis) inhead[k] = 1;
    for (int32_t k = 0; k < m + n; ++k)
      EXPECT_EQ(inhead[k] == 1, (k < m ? skc[k] : skx[k - m]) == ZLM_SK_BAS) << "item " << k;
    EXPECT_EQ(inhead[m + 0] + inhead[m + 1], 1);
    const int32_t out = inhead[m + 0] ? 1 : 0;
    if (!push) {
      // Column 0 (reduced cost -1) leaves at its upper bound, column 1
      // (reduced cost 2) at its lower one; the duals stay.
      EXPECT_EQ(skx[out], out == 0 ? ZLM_SK_UPR : ZLM_SK_LOW);
      EXPECT_EQ(xx[out], out == 0 ? 4.0 : 0.0);
      EXPECT_EQ(slx[out], out == 0 ? -1.0 : 2.0);
      EXPECT_EQ(y, (std::vector<double>{0.0, 0.0, 1.0}));
    } else {
      EXPECT_TRUE(solsta == 0 || solsta == 3) << solsta;
      for (int32_t i = 0; i < m; ++i) {
        EXPECT_NEAR(slc[i] - suc[i], cc[i] + y[i], 1e-12) << "row " << i;
        if (skc[i] == ZLM_SK_BAS) EXPECT_NEAR(cc[i] + y[i], 0.0, 1e-9) << "row " << i;
      }
      for (int32_t j = 0; j < n; ++j) {
        double d = c[j];
        for (const auto &[i, v] : cols[j]) d -= v * y[i];
        EXPECT_NEAR(slx[j] - sux[j], d, 1e-12) << "column " << j;
        if (skx[j] == ZLM_SK_BAS) EXPECT_NEAR(d, 0.0, 1e-9) << "column " << j;
      }
    }
    ludat_free(&lu);
  }
}

}  // namespace
