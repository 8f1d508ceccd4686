// The deprecated interior-point path in its primal and its dual standard
// form: the same optimum from both forms on netlib instances and on small
// problems with every bound kind, row costs and free rows; certificates
// mapped back from the dual form; the cases the column analysis settles
// before any iteration; and the choice between the forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "cpub/memman.h"
#include "optimize/optslv.h"
#include "optimize/optslv_fixture.h"
#include "prslv/prselim.h"
#include "zolma.h"

namespace {

using namespace optslvtest;

Lp fromtask(const zolmatest::Problem &p)
{
  Lp lp;
  lp.m = p.numcon;
  lp.n = p.numvar;
  const double h = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  lp.cfix = h * p.cfix;
  for (double v : p.c) lp.c.push_back(h * v);
  lp.bkc = p.bkc;
  lp.blc = p.blc;
  lp.buc = p.buc;
  lp.bkx = p.bkx;
  lp.blx = p.blx;
  lp.bux = p.bux;
  std::vector<std::vector<std::pair<int32_t, double>>> cols(lp.n);
  for (size_t e = 0; e < p.aval.size(); ++e) cols[p.asubj[e]].push_back({p.asubi[e], p.aval[e]});
  for (int32_t j = 0; j < lp.n; ++j) {
    std::sort(cols[j].begin(), cols[j].end());
    lp.begin.push_back(static_cast<int64_t>(lp.index.size()));
    for (const auto &e : cols[j]) {
      lp.index.push_back(e.first);
      lp.value.push_back(e.second);
    }
    lp.end.push_back(static_cast<int64_t>(lp.index.size()));
  }
  return lp;
}

struct Outcome {
  int32_t term = -1, prosta = -1, solsta = -1, dualform = -1, iter = 0, presolved = 0;
  double infopobj = 0.0, infodobj = 0.0;  // as the statistics report them
  std::string printed;
  double pobj = 0.0;
  std::vector<int32_t> skc, skx;
  std::vector<double> xc, xx, y, slc, suc, slx, sux;
};

Outcome solve(Lp lp, int32_t solveform, optslv_progressfunc progress = nullptr,
              void *handle = nullptr, int32_t loglevel = 0, const homoptlp_settings *base = nullptr)
{
  Env env;
  lp.index.push_back(0);
  lp.value.push_back(0.0);
  lp.begin.push_back(0);
  lp.end.push_back(0);
  spmatt *A = spmat_createover(env.sys, env.menv, std::max(lp.n, 1), std::max(lp.m, 1), lp.n, lp.m,
                               0, static_cast<int64_t>(lp.index.size()), lp.begin.data(),
                               lp.end.data(), lp.index.data(), lp.value.data());
  EXPECT_NE(A, nullptr);
  Outcome run;
  if (!A) return run;
  optlpt l{lp.m,          lp.n,          lp.cfix,       lp.c.data(),   A,
           lp.bkc.data(), lp.blc.data(), lp.buc.data(), lp.bkx.data(), lp.blx.data(),
           lp.bux.data()};
  if (!lp.cc.empty()) l.cc = lp.cc.data();
  run.skc.assign(lp.m, 0);
  run.skx.assign(lp.n, 0);
  run.xc.assign(lp.m, 0.0);
  run.y.assign(lp.m, 0.0);
  run.slc.assign(lp.m, 0.0);
  run.suc.assign(lp.m, 0.0);
  run.xx.assign(lp.n, 0.0);
  run.slx.assign(lp.n, 0.0);
  run.sux.assign(lp.n, 0.0);
  optitrsolt sol{0,
                 0,
                 run.skc.data(),
                 run.skx.data(),
                 run.xc.data(),
                 run.xx.data(),
                 run.y.data(),
                 run.slc.data(),
                 run.suc.data(),
                 run.slx.data(),
                 run.sux.data()};
  homoptlp_settings sett = base ? *base : homoptlp_settings{};
  sett.solveform = solveform;
  sett.loglevel = loglevel;
  const homoptlp_env henv{env.sys, env.buf, env.buf2, env.menv, env.cotton, 1};
  optslvinfot info{};
  run.term = optslv_optimize(&henv, &sett, &l, &sol, &info, progress, handle);
  run.prosta = sol.prosta;
  run.solsta = sol.solsta;
  run.dualform = info.dualform;
  run.presolved = info.presolved;
  run.iter = info.iter;
  run.infopobj = info.pobj;
  run.infodobj = info.dobj;
  run.printed = env.printed;
  run.pobj = lp.cfix;
  for (int32_t j = 0; j < lp.n; ++j) run.pobj += lp.c[j] * run.xx[j];
  for (int32_t i = 0; i < static_cast<int32_t>(lp.cc.size()); ++i) run.pobj += lp.cc[i] * run.xc[i];
  spmat_destroy(&A);
  return run;
}

bool near(double a, double b, double rel)
{
  return std::fabs(a - b) <= rel * std::max(1.0, std::fabs(b));
}

struct Instance {
  const char *name;
  double optimum;
};

class BothForms : public testing::TestWithParam<Instance> {};

// Each netlib instance solved once in each form: both optimal at the
// reference, and the form reported is the one asked for.
TEST_P(BothForms, SameOptimumAsTheReference)
{
  const Instance &inst = GetParam();
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + inst.name + ".mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  const Lp lp = fromtask(zolmatest::gather(task));
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  for (int32_t form : {1, 2})
    for (int32_t presolve : {0, 1}) {
      SCOPED_TRACE(testing::Message()
                   << (form == 1 ? "primal form" : "dual form") << ", presolve " << presolve);
      homoptlp_settings sett;
      sett.presolveuse = presolve;
      const Outcome run = solve(lp, form, nullptr, nullptr, 0, &sett);
      EXPECT_EQ(run.term, 0);
      EXPECT_EQ(run.presolved, presolve);
      EXPECT_EQ(run.dualform, form == 2 ? 1 : 0);
      ASSERT_EQ(run.solsta, 1);
      EXPECT_EQ(run.prosta, 1);
      EXPECT_TRUE(near(run.pobj, inst.optimum, 1e-6)) << run.pobj << " vs " << inst.optimum;
      // The statistics' objectives are the problem's, whichever form ran.
      EXPECT_TRUE(near(run.infopobj, inst.optimum, 1e-6)) << run.infopobj;
      EXPECT_TRUE(near(run.infodobj, inst.optimum, 1e-6)) << run.infodobj;
    }
}

INSTANTIATE_TEST_SUITE_P(Netlib, BothForms,
                         testing::Values(Instance{"afiro", -4.6475314286e+02},
                                         Instance{"adlittle", 2.2549496316e+05},
                                         Instance{"sc50a", -6.4575077059e+01},
                                         Instance{"scfxm1", 1.8416759028e+04},
                                         Instance{"stocfor2", -3.9024408538e+04}),
                         [](const testing::TestParamInfo<Instance> &i) { return i.param.name; });

// The whole deprecated path through the task, with the basis
// identification after the interior point, in each form: the basic
// solution judged by the checker and the basis check, at the reference,
// and the two forms at the same optimum to 1e-9. Where an interior point
// is not confirmed optimal (the run ended stalled), the basic solution
// still must be.
TEST(WholePathBothForms, SameBasicOptimumFromEitherForm)
{
  const Instance instances[] = {{"e226", -1.16389290724e+01},
                                {"25fv47", 5.5018458883e+03},
                                {"perold", -9.3807580773e+03},
                                {"degen3", -9.8729400000e+02},
                                {"stocfor2", -3.9024408538e+04}};
  for (const Instance &inst : instances) {
    double objective[2] = {0.0, 0.0};
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t form = k == 0 ? ZLM_SOLVE_PRIMAL : ZLM_SOLVE_DUAL;
      const std::string what = std::string(inst.name) + (k == 0 ? ", primal form" : ", dual form");
      ZLMenv_t env = nullptr;
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      const std::string path =
          std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + inst.name + ".mps.gz";
      ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << what;
      const zolmatest::Problem p = zolmatest::gather(task);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0) << what;
      int32_t dualsolved = -1;
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dualsolved), 0);
      EXPECT_EQ(dualsolved, k) << what;
      // What the factorization's set-up chose reaches the items.
      ZLMint64t factnz = 0;
      double flops = 0.0;
      ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_INTPNT_FACTOR_NUM_NZ, &factnz), 0);
      ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_INTPNT_FACTOR_NUM_FLOPS, &flops), 0);
      EXPECT_GT(factnz, 0) << what;
      EXPECT_GT(flops, 0.0) << what;
      const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      std::vector<int32_t> skc(p.numcon), skx(p.numvar);
      ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0) << what;
      ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0) << what;
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
      ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL) << what;
      const zolmatest::Check c = zolmatest::check(p, bas, 1.0, 1e-6);
      const double scale = 1.0 + std::fabs(inst.optimum);
      EXPECT_LE(c.pviol, 1e-6 * scale) << what;
      EXPECT_LE(c.dviol, 1e-6 * scale) << what;
      EXPECT_NEAR(c.pobj, c.dobj, 1e-9 * scale) << what;
      EXPECT_TRUE(near(c.pobj, inst.optimum, 1e-6)) << what << ": " << c.pobj;
      EXPECT_EQ(zolmatest::check_basis(p, skc, skx, bas, 1e-9), "") << what;
      objective[k] = c.pobj;
    }
    EXPECT_NEAR(objective[0], objective[1], 1e-9 * (1.0 + std::fabs(objective[0]))) << inst.name;
  }
}

// The step settings: without centrality correctors, with the widest
// corrector band, the heaviest centering and a narrower neighbourhood, and
// with settings out of range (brought into range), every run still ends
// optimal at the reference, in both forms.
TEST(StepSettings, EveryChoiceReachesTheReference)
{
  struct Variant {
    const char *name;
    void (*apply)(homoptlp_settings &);
  };
  const Variant variants[] = {
      {"no correctors", [](homoptlp_settings &s) { s.maxncorset = 0; }},
      {"automatic correctors", [](homoptlp_settings &s) { s.maxncorset = -1; }},
      {"widest band", [](homoptlp_settings &s) { s.corband = 1.0; }},
      {"heavy centering", [](homoptlp_settings &s) { s.gammabase = 0.9999; }},
      {"narrower neighbourhood", [](homoptlp_settings &s) { s.betal = 1e-4; }},
      {"no regularization", [](homoptlp_settings &s) { s.allowregu = 0; }},
      {"fast convergence", [](homoptlp_settings &s) { s.usefast = 1; }},
      {"fast convergence, any predictor",
       [](homoptlp_settings &s) {
         s.usefast = 1;
         s.fastaalp = 1.0;
       }},
      {"out of range", [](homoptlp_settings &s) {
         s.gammabase = 5.0;
         s.betal = -1.0;
         s.corband = 0.0;
         s.tolrelstep = 2.0;
       }}};
  const Instance instances[] = {
      {"afiro", -4.6475314286e+02}, {"sc50a", -6.4575077059e+01}, {"e226", -1.1638929066e+01}};
  for (const Instance &inst : instances) {
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + inst.name + ".mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const Lp lp = fromtask(zolmatest::gather(task));
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
    for (const Variant &v : variants)
      for (int32_t form : {1, 2}) {
        SCOPED_TRACE(testing::Message() << inst.name << ", " << v.name << ", form " << form);
        homoptlp_settings sett;
        v.apply(sett);
        const Outcome run = solve(lp, form, nullptr, nullptr, 0, &sett);
        EXPECT_EQ(run.term, 0);
        ASSERT_EQ(run.solsta, 1);
        EXPECT_TRUE(near(run.pobj, inst.optimum, 1e-6)) << run.pobj;
      }
  }
}

struct Small {
  const char *name;
  Lp lp;
  int32_t prosta, solsta;
  double optimum;  // for an optimal solution
};

std::vector<Small> smallcases()
{
  std::vector<Small> v;
  // Every column kind: LO, UP (flipped), RA with the smaller magnitude
  // above (flipped), FX, FR; rows LO, UP, FX, RA on both sides.
  // min x0 − x1 + x2 + 2 x3 + x4 with
  //   x0 + x1 + x4 >= 1, x1 + x2 <= 3, x0 + x3 = 2, −1 <= x2 − x4 <= 1,
  //   −4 <= x0 − x1 <= 2 (upper side smaller)
  //   x0 >= 0, x1 <= 2, −3 <= x2 <= −1, x3 = 0.5, x4 free.
  {
    Lp lp = dense(
        {1, -1, 1, 2, 1},
        {{1, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {1, 0, 0, 1, 0}, {0, 0, 1, 0, -1}, {1, -1, 0, 0, 0}},
        {LO, UP, FX, RA, RA}, {1, -inf, 2, -1, -4}, {inf, 3, 2, 1, 2}, {LO, UP, RA, FX, FR},
        {0, -inf, -3, 0.5, -inf}, {inf, 2, -1, 0.5, inf});
    // x3 = 0.5 → x0 = 1.5; x1 <= 2, x1 >= x0 − 2 = −0.5; x2 − x4 in [−1, 1];
    // x1 + x2 <= 3; x0 + x1 + x4 >= 1. Minimize −x1 + x2 + x4 (+1.5 + 1):
    // x1 = 2, x2 = −3, x4 = x2 − 1 = −4 would need 1.5 + 2 − 4 >= 1: no;
    // x4 >= −2.5 and x4 >= x2 − 1: x2 = −3, x4 = −2.5 (x2 − x4 = −0.5 ok).
    // Objective 1.5 − 2 − 3 + 1 − 2.5 = −5.
    v.push_back({"every bound kind", lp, 1, 1, -5.0});
  }
  // Free rows with costs move into the columns; a LO row with a cost.
  // min x0 + x1 + 2·(x0 − x1) [free row cost] + 1·(x0 + x1) [LO row cost]
  //   with x0 + x1 >= 2, x0 − x1 free row, 0 <= x0, x1 <= 3.
  {
    Lp lp =
        dense({1, 1}, {{1, 1}, {1, -1}}, {LO, FR}, {2, -inf}, {inf, inf}, {RA, RA}, {0, 0}, {3, 3});
    lp.cc = {1, 2};
    // Cost 4 x0 + 0 x1 → x0 = 0, x1 = 2: 0·… objective 4·0 + 0·2 = 0? x1
    // has cost 1 − 2 + 1 = 0; x0 cost 1 + 2 + 1 = 4: optimum 0 at x0 = 0.
    v.push_back({"row costs and a free row", lp, 1, 1, 0.0});
  }
  // A ranged, a LO and a FX row; a LO, a FR and a RA column, each in two
  // rows: x1 = 3 − x2, optimum 7 at (0, 2, 1).
  v.push_back({"ranged, fixed and free items",
               dense({1, 2, 3}, {{1, 1, 0}, {1, 0, 2}, {0, 1, 1}}, {RA, LO, FX}, {1, 2, 3},
                     {4, inf, 3}, {LO, FR, RA}, {0, -inf, 0}, {inf, inf, 5}),
               1, 1, 7.0});
  // Only ranged rows: in the dual form each row gives two multipliers and
  // no dual is free. min x0 + x1 with 1 <= x0 + x1 <= 3, −1 <= x0 − x1 <= 1.
  v.push_back(
      {"only ranged rows",
       dense({1, 1}, {{1, 1}, {1, -1}}, {RA, RA}, {1, -1}, {3, 1}, {LO, LO}, {0, 0}, {inf, inf}), 1,
       1, 1.0});
  // A dual bounded on both sides, the upper bound the smaller in magnitude
  // (the dual column is shifted by it and negated): the LO row r0 with cost
  // 5 bounds its dual below by −5, the LO singleton x1 above by 1. x0 also
  // sits in the UP row r1. min 2 x0 + x1 + 5 (x0 + x1) with x0 + x1 >= 1,
  // x0 <= 4: 7 x0 + 6 x1, optimum 6 at x1 = 1 with the dual at its upper
  // bound 1.
  {
    Lp lp = dense({2, 1}, {{1, 1}, {1, 0}}, {LO, UP}, {1, -inf}, {inf, 4}, {LO, LO}, {0, 0},
                  {inf, inf});
    lp.cc = {5, 0};
    v.push_back({"dual bounded on both sides", lp, 1, 1, 6.0});
  }
  // Infeasible: x0 + x1 >= 3 with x <= 1.
  v.push_back({"primal infeasible",
               dense({1, 1}, {{1, 1}}, {LO}, {3}, {inf}, {RA, RA}, {0, 0}, {1, 1}), 4, 5, 0.0});
  // Unbounded: min −x0 with x0 − x1 >= 0, x >= 0.
  v.push_back({"dual infeasible",
               dense({-1, 0}, {{1, -1}}, {LO}, {0}, {inf}, {LO, LO}, {0, 0}, {inf, inf}), 5, 6,
               0.0});
  return v;
}

// Small problems in both forms, with and without presolve (which settles
// some of them itself, with the interior solution postsolved): statuses,
// and the optimum itself.
TEST(OptimizerDataForms, SmallProblemsInBothForms)
{
  for (const Small &sc : smallcases())
    for (int32_t form : {1, 2})
      for (int32_t presolve : {0, 1}) {
        SCOPED_TRACE(testing::Message() << sc.name << (form == 1 ? ", primal" : ", dual")
                                        << ", presolve " << presolve);
        homoptlp_settings sett;
        sett.presolveuse = presolve;
        const Outcome run = solve(sc.lp, form, nullptr, nullptr, 0, &sett);
        EXPECT_EQ(run.presolved, presolve);
        // The column analysis settles some problems before any form is built.
        if (run.iter > 0) EXPECT_EQ(run.dualform, form == 2 ? 1 : 0);
        EXPECT_EQ(run.prosta, sc.prosta);
        EXPECT_EQ(run.solsta, sc.solsta);
        if (sc.solsta == 1) EXPECT_NEAR(run.pobj, sc.optimum, 1e-6);
        if (sc.solsta == 6) {
          // A ray: A x within the row bounds' recession cone and cᵀx < 0.
          EXPECT_LT(run.xx[0] * sc.lp.c[0] + run.xx[1] * sc.lp.c[1], 0.0);
          EXPECT_GE(run.xx[0] - run.xx[1], -1e-8);
        }
        if (sc.solsta == 5) {
          // y ≥ 0 on the LO row, with positive bound value.
          EXPECT_GT(run.y[0], 0.0);
        }
      }
}

// The column analysis settles a column that only touches free rows: a
// negative reduced cost on a LO column is a ray (no iteration runs), a
// positive one puts it at its bound.
TEST(OptimizerDataForms, ColumnAnalysisCertificateAndDecidedColumns)
{
  // min −x0 + x1 + x2, x0 and x1 only in a free row, x2 in a LO row.
  Lp lp = dense({-1, 1, 1}, {{1, 1, 0}, {0, 0, 1}}, {FR, LO}, {-inf, 1}, {inf, inf}, {LO, LO, LO},
                {0, 0, 0}, {inf, inf, inf});
  Outcome run = solve(lp, 0);
  EXPECT_EQ(run.prosta, 5);
  EXPECT_EQ(run.solsta, 6);
  EXPECT_EQ(run.iter, 0);
  EXPECT_EQ(run.xx[0], 1.0);
  EXPECT_EQ(run.skx[0], 2);
  EXPECT_EQ(run.xc[0], 1.0);
  // With a positive cost the column is decided at its bound and the rest
  // is solved: x2 = 1.
  lp.c[0] = 2.0;
  for (int32_t form : {0, 2}) {
    run = solve(lp, form);
    EXPECT_EQ(run.solsta, 1);
    EXPECT_NEAR(run.pobj, 1.0, 1e-7);
    EXPECT_EQ(run.skx[0], 3);
    // The dual form takes the decided column's bound as it is.
    EXPECT_NEAR(run.xx[0], 0.0, form == 2 ? 0.0 : 1e-8);
  }
}

// A free singleton fixes the dual of its row, whose value it then takes up;
// a LO singleton bounds the dual of its row from above and ends basic when
// that bound is active. min x0 + 2.5 x1 + x2 with x0 + x1 >= 1,
// x1 + x2 >= 2, x0 free: optimum 3 at (1, 0, 2), y = (1, 1).
TEST(OptimizerDataForms, SingletonsOwningDualBounds)
{
  const Lp lp = dense({1, 2.5, 1}, {{1, 1, 0}, {0, 1, 1}}, {LO, LO}, {1, 2}, {inf, inf},
                      {FR, LO, LO}, {-inf, 0, 0}, {inf, inf, inf});
  for (int32_t form : {1, 2}) {
    SCOPED_TRACE(form == 1 ? "primal form" : "dual form");
    const Outcome run = solve(lp, form);
    ASSERT_EQ(run.solsta, 1);
    EXPECT_NEAR(run.pobj, 3.0, 1e-7);
    EXPECT_NEAR(run.xx[0], 1.0, 1e-7);
    EXPECT_NEAR(run.xx[1], 0.0, 1e-7);
    EXPECT_NEAR(run.xx[2], 2.0, 1e-7);
    EXPECT_NEAR(run.y[0], 1.0, 1e-7);
    EXPECT_NEAR(run.y[1], 1.0, 1e-7);
    EXPECT_EQ(run.skx[0], 2);
    EXPECT_EQ(run.skx[1], 3);
    EXPECT_EQ(run.skx[2], 2);
    EXPECT_EQ(run.skc[0], 3);
    EXPECT_EQ(run.skc[1], 3);
  }
}

// Crossing ranged bounds are a certificate before anything is built; a
// crossing within the tolerance is accepted.
TEST(OptimizerDataForms, CrossingBounds)
{
  Lp lp = dense({1}, {{1}}, {RA}, {2}, {1}, {LO}, {0}, {inf});
  Outcome run = solve(lp, 0);
  EXPECT_EQ(run.prosta, 4);
  EXPECT_EQ(run.solsta, 5);
  EXPECT_EQ(run.skc[0], 6);
  EXPECT_EQ(run.slc[0], 1.0);
  EXPECT_EQ(run.suc[0], 1.0);
  EXPECT_EQ(run.skx[0], 3);
  lp.blc[0] = 1.0 + 1e-9;
  run = solve(lp, 0);
  EXPECT_EQ(run.solsta, 1);
  EXPECT_NEAR(run.xx[0], 1.0, 1e-6);
}

// The free choice: many rows against one column picks the dual at once;
// many columns against few rows picks the primal; columns that are
// singletons leave no dual row behind.
TEST(OptimizerDataForms, ChoiceOfTheForm)
{
  const Lp tall =
      dense({1}, {{1}, {2}, {3}}, {LO, LO, LO}, {1, 1, 1}, {inf, inf, inf}, {LO}, {0}, {inf});
  Outcome run = solve(tall, 0);
  EXPECT_EQ(run.dualform, 1);
  EXPECT_NEAR(run.pobj, 1.0, 1e-7);
  EXPECT_EQ(solve(tall, 1).dualform, 0);
  // Two rows, six columns in both of them: 3 × 2 <= 6.
  const Lp wide = dense({1, 2, 3, 4, 5, 6}, {{1, 1, 1, 1, 1, 1}, {1, 2, 1, 2, 1, 2}}, {LO, LO},
                        {1, 1}, {inf, inf}, {LO, LO, LO, LO, LO, LO}, {0, 0, 0, 0, 0, 0},
                        {inf, inf, inf, inf, inf, inf});
  run = solve(wide, 0);
  EXPECT_EQ(run.dualform, 0);
  EXPECT_NEAR(run.pobj, 1.0, 1e-7);
  // One row, three singleton columns: each gives a bound on the row's dual
  // (y <= 1, 2, 3; the tightest owns it) and no dual row is left.
  const Lp singles =
      dense({1, 2, 3}, {{1, 1, 1}}, {LO}, {1}, {inf}, {LO, LO, LO}, {0, 0, 0}, {inf, inf, inf});
  run = solve(singles, 0);
  EXPECT_EQ(run.dualform, 1);
  EXPECT_EQ(run.solsta, 1);
  EXPECT_NEAR(run.pobj, 1.0, 1e-7);
  EXPECT_NEAR(run.xx[0], 1.0, 1e-7);
  EXPECT_EQ(run.skx[0], 2);
  EXPECT_EQ(run.skx[1], 3);
  EXPECT_EQ(run.skx[2], 3);
  EXPECT_EQ(run.skc[0], 3);
  EXPECT_NEAR(run.y[0], 1.0, 1e-7);
}

// The progress function sees the entry, the set-up, every iteration and
// the exit, in that order; an answer to stop ends the run with code 5.
struct Progress {
  std::vector<int32_t> codes;
  int32_t stopat = -1;  // iteration at which to answer stop
};

int32_t record(void *handle, int32_t code, const optslvinfot *info)
{
  auto *p = static_cast<Progress *>(handle);
  p->codes.push_back(code);
  EXPECT_EQ(info == nullptr, code == 0);
  return code == 3 && info && info->iter == p->stopat ? 1 : 0;
}

TEST(OptimizerDataForms, ProgressAndStop)
{
  const Lp lp =
      dense({1, -1, 1, 2, 1},
            {{1, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {1, 0, 0, 1, 0}, {0, 0, 1, 0, -1}, {1, -1, 0, 0, 0}},
            {LO, UP, FX, RA, RA}, {1, -inf, 2, -1, -4}, {inf, 3, 2, 1, 2}, {LO, UP, RA, FX, FR},
            {0, -inf, -3, 0.5, -inf}, {inf, 2, -1, 0.5, inf});
  Progress whole;
  Outcome run = solve(lp, 1, record, &whole);
  ASSERT_EQ(run.solsta, 1);
  ASSERT_GE(whole.codes.size(), 5u);
  EXPECT_EQ(whole.codes[0], 0);
  EXPECT_EQ(whole.codes[1], 1);
  EXPECT_EQ(whole.codes[2], 2);
  EXPECT_EQ(whole.codes.back(), 4);
  const size_t iterations = std::count(whole.codes.begin(), whole.codes.end(), 3);
  EXPECT_EQ(iterations, static_cast<size_t>(run.iter));
  Progress stop;
  stop.stopat = 2;
  run = solve(lp, 1, record, &stop);
  EXPECT_EQ(run.term, 5);
  EXPECT_EQ(run.iter, 2);
  EXPECT_EQ(run.solsta, 0);
  EXPECT_EQ(stop.codes.back(), 4);
}

// Presolve's events reach the caller between the entry and the set-up, its
// ends with the run's statistics; an answer to them is presolve's progress
// answer, so a user stop (3) at its end stops the run before any iteration.
struct PresolveProgress {
  std::vector<int32_t> codes;
  std::vector<bool> withinfo;
  int32_t answerat = -1, answer = 0;
};

int32_t recordpresolve(void *handle, int32_t code, const optslvinfot *info)
{
  auto *p = static_cast<PresolveProgress *>(handle);
  p->codes.push_back(code);
  p->withinfo.push_back(info != nullptr);
  return code == p->answerat ? p->answer : 0;
}

TEST(OptimizerDataForms, PresolveEventsAndStop)
{
  const Lp lp = dense({1, 2, 1}, {{1, 1, 0}, {0, 1, 1}, {1, 0, 1}}, {LO, LO, UP}, {1, 2, -inf},
                      {inf, inf, 4}, {LO, LO, LO}, {0, 0, 0}, {inf, inf, inf});
  homoptlp_settings sett;
  sett.presolveuse = 1;
  PresolveProgress whole;
  Outcome run = solve(lp, 1, recordpresolve, &whole, 0, &sett);
  ASSERT_EQ(run.solsta, 1);
  const auto at = [&](int32_t code) {
    return std::find(whole.codes.begin(), whole.codes.end(), code) - whole.codes.begin();
  };
  ASSERT_LT(at(PRSLV_EVENT_END), static_cast<std::ptrdiff_t>(whole.codes.size()));
  EXPECT_EQ(at(0), 0);
  EXPECT_LT(at(0), at(PRSLV_EVENT_BEGIN));
  EXPECT_LT(at(PRSLV_EVENT_BEGIN), at(PRSLV_EVENT_END));
  EXPECT_LT(at(PRSLV_EVENT_END), at(1));
  for (size_t k = 0; k < whole.codes.size(); ++k) {
    const int32_t code = whole.codes[k];
    if (code < PRSLV_EVENT_BEGIN) continue;
    const bool end =
        code == PRSLV_EVENT_ELIM_END || code == PRSLV_EVENT_LINDEP_END || code == PRSLV_EVENT_END;
    EXPECT_EQ(whole.withinfo[k], end) << "code " << code;
  }
  // Answers outside 0..3 read as going on.
  PresolveProgress odd;
  odd.answerat = PRSLV_EVENT_END;
  odd.answer = 7;
  EXPECT_EQ(solve(lp, 1, recordpresolve, &odd, 0, &sett).solsta, 1);
  PresolveProgress stop;
  stop.answerat = PRSLV_EVENT_END;
  stop.answer = 3;
  run = solve(lp, 1, recordpresolve, &stop, 0, &sett);
  EXPECT_EQ(run.term, 5);
  EXPECT_EQ(run.iter, 0);
  EXPECT_EQ(run.solsta, 0);
  EXPECT_EQ(std::count(stop.codes.begin(), stop.codes.end(), 1), 0);
  EXPECT_EQ(stop.codes.back(), 4);
}

// The iteration's own diagnostic lines, by its log level.
TEST(OptimizerDataForms, IterationLog)
{
  const Lp lp = dense({1, 2}, {{1, 1}}, {LO}, {1}, {inf}, {LO, LO}, {0, 0}, {inf, inf});
  EXPECT_EQ(solve(lp, 1).printed, "");
  const Outcome run = solve(lp, 1, nullptr, nullptr, 3);
  ASSERT_EQ(run.solsta, 1);
  EXPECT_NE(run.printed.find("Normal termination.\n"), std::string::npos) << run.printed;
  EXPECT_NE(run.printed.find("solsta     : 1\n"), std::string::npos);
  EXPECT_NE(run.printed.find("numcor     : "), std::string::npos);
  EXPECT_NE(run.printed.find("Initial factor\n"), std::string::npos);
  EXPECT_EQ(run.printed.find("Primal feasible:"), std::string::npos);
  const std::string tests = solve(lp, 1, nullptr, nullptr, 10).printed;
  for (const char *line :
       {"Primal feasible:", "4825: relax: 1.000000e+00 relaxing: 0\n", "pfeasf: "})
    EXPECT_NE(tests.find(line), std::string::npos) << line;
  // With usefast and every predictor counting as fast, a run whose point
  // meets the hundredfold tolerances first ends by the fast test, at the
  // optimum all the same; which tolerance shows it depends on the steps.
  {
    int32_t byfast = 0;
    for (const double tol : {1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14}) {
      homoptlp_settings fastsett;
      fastsett.usefast = 1;
      fastsett.fastaalp = 1.0;
      fastsett.tolpfeas = fastsett.toldfeas = fastsett.tolrelgap = tol;
      const Outcome f = solve(lp, 1, nullptr, nullptr, 3, &fastsett);
      ASSERT_EQ(f.solsta, 1) << tol;
      EXPECT_TRUE(near(f.pobj, 1.0, 1e-8)) << f.pobj;
      EXPECT_NE(f.printed.find("usefast     : 1"), std::string::npos);
      byfast += f.printed.find("Terminate because off fast convergence.\n") != std::string::npos;
    }
    EXPECT_GT(byfast, 0);
  }
  // The infeasibility tests tell their measures: x1 + x2 >= 1 with both
  // columns at most 0 ends with a primal certificate, minimizing -x over
  // x >= 0 (its row x >= 0) with a dual one.
  const Lp pinf = dense({1, 1}, {{1, 1}}, {LO}, {1}, {inf}, {UP, UP}, {-inf, -inf}, {0, 0});
  const Outcome p = solve(pinf, 1, nullptr, nullptr, 10);
  EXPECT_EQ(p.solsta, 5);
  EXPECT_NE(p.printed.find("Primal infeasibility check: by: "), std::string::npos) << p.printed;
  const Lp dinf = dense({-1}, {{1}}, {LO}, {0}, {inf}, {LO}, {0}, {inf});
  const Outcome d = solve(dinf, 1, nullptr, nullptr, 10);
  EXPECT_EQ(d.solsta, 6);
  EXPECT_NE(d.printed.find("Dual infeas. check. tol: "), std::string::npos) << d.printed;
  // The check of each direction against the Newton equations: the
  // residuals of a solved system are tiny.
  const std::string checked = solve(lp, 1, nullptr, nullptr, 2).printed;
  const size_t at = checked.find("presi       : ");
  ASSERT_NE(at, std::string::npos) << checked;
  EXPECT_LT(std::fabs(std::stod(checked.substr(at + 14, 12))), 1e-8) << checked.substr(at, 80);
  for (const char *name : {"dresi       : ", "gresi       : "}) {
    const size_t k = checked.find(name);
    ASSERT_NE(k, std::string::npos) << name;
    EXPECT_LT(std::fabs(std::stod(checked.substr(k + 14, 12))), 1e-8) << checked.substr(k, 40);
  }
}

// The regularization control when every step is too short: with the level
// allowed to rise, each stalled pass raises it by one until it passes 4
// and the run ends as stalled; without, the first stall ends the run. In
// both cases the last point is reported without a status. A stalled dual
// form (2) is followed by the primal form, which stalls the same way: the
// level rises through both runs.
TEST(RegularizationControl, ShortStepsRaiseTheLevelUntilTheRunStalls)
{
  struct Row {
    int32_t allowregu;
    const char *ending;
    int32_t increases;  // "Increase the regulevel" lines
  };
  const Row rows[] = {
      {1, "5365: Terminate due to numerical problems (regulevel>maxregulevel, 5>4).\n", 5},
      {0, "Warning: The solver is stalled due to the short stepsize", 0}};
  const Lp lp = dense({1, 2, 1}, {{1, 1, 1}, {1, -1, 0}}, {LO, RA}, {1, -3}, {inf, 0.5},
                      {LO, LO, RA}, {0, 0, 0}, {inf, inf, 4});
  for (const Row &r : rows)
    for (int32_t form : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "allowregu " << r.allowregu << ", form " << form);
      homoptlp_settings sett;
      sett.allowregu = r.allowregu;
      sett.tolstepsize = 2.0;  // no step is ever long enough
      const Outcome run = solve(lp, form, nullptr, nullptr, 3, &sett);
      EXPECT_EQ(run.term, 6);
      EXPECT_EQ(run.solsta, 0);
      EXPECT_NE(run.printed.find(r.ending), std::string::npos) << run.printed;
      int32_t increases = 0;
      for (size_t at = run.printed.find("Increase the regulevel"); at != std::string::npos;
           at = run.printed.find("Increase the regulevel", at + 1))
        ++increases;
      EXPECT_EQ(increases, form == 2 ? 2 * r.increases : r.increases);
      // The first level switches the refinement of both equations on, once
      // per run.
      int32_t refine = 0;
      for (size_t at = run.printed.find("Turn on iterative refinement\n"); at != std::string::npos;
           at = run.printed.find("Turn on iterative refinement\n", at + 1))
        ++refine;
      EXPECT_EQ(refine, r.increases == 0 ? 0 : form == 2 ? 2 : 1);
    }
}

// The homogeneous iteration with free columns in one quadratic cone whose
// empty root column comes last: the optimum has free values of either sign,
// reached with and without the scaling and from both starting points; the
// root stays above the body's norm and the free columns' reduced costs
// vanish. A free column that lowers the cost without end gives a ray, and
// a cone that breaks the form's rules is refused with code 12.
TEST(FreeVariableCone, SolvesAndRefusesMalformedCones)
{
  // min x0 + 2 x1 + f0  s.t.  f0 + f1 = −3,  f0 − f1 − x0 + x1 = 1:
  // the optimum −1 at x = 0, f = (−1, −2); column 4 is the root.
  const auto form = [](const std::vector<double> &c, const std::vector<std::vector<double>> &rows) {
    return dense(c, rows, {FX, FX}, {-3, 1}, {-3, 1}, {LO, LO, FR, FR, FR},
                 {0, 0, -inf, -inf, -inf}, {inf, inf, inf, inf, inf});
  };
  const Lp lp = form({1, 2, 1, 0, 0}, {{0, 0, 1, 1, 0}, {-1, 1, 1, -1, 0}});
  const std::vector<double> b{-3.0, 1.0}, u(5, 1e30);
  const auto run = [&](Lp l, const homoptlp_settings &sett, int32_t conedim,
                       const std::vector<double> &up, homoptlp_result *res) {
    Env env;
    spmatt *A = columnstore(env, l);
    EXPECT_NE(A, nullptr);
    const homoptlp_env henv{env.sys, env.buf, env.buf2, env.menv, env.cotton, 1};
    const homoptlp_problem prob{2, 5, A, b.data(), l.c.data(), up.data(), 0.0, 1.0, conedim};
    const int32_t term = homoptlp_optimize(&henv, &sett, &prob, res);
    spmat_destroy(&A);
    return term;
  };
  for (int32_t scaling : {0, 1})
    for (int32_t start : {0, 2}) {
      SCOPED_TRACE(testing::Message() << "scaling " << scaling << ", start " << start);
      homoptlp_settings sett;
      sett.scaling = scaling;
      sett.startingpoint = start;
      homoptlp_result res;
      ASSERT_EQ(run(lp, sett, 3, u, &res), 0);
      ASSERT_EQ(res.solsta, 1);
      EXPECT_NEAR(res.pobj, -1.0, 1e-7);
      EXPECT_NEAR(res.dobj, -1.0, 1e-7);
      EXPECT_NEAR(res.x[0], 0.0, 1e-7);
      EXPECT_NEAR(res.x[1], 0.0, 1e-7);
      EXPECT_NEAR(res.x[2], -1.0, 1e-7);
      EXPECT_NEAR(res.x[3], -2.0, 1e-7);
      EXPECT_GT(res.x[4], std::hypot(res.x[2], res.x[3]));
      // Reduced costs of the free columns: c − Aᵀy.
      EXPECT_NEAR(1.0 - res.y[0] - res.y[1], 0.0, 1e-7);
      EXPECT_NEAR(0.0 - res.y[0] + res.y[1], 0.0, 1e-7);
    }
  {
    // f1 enters no row and has a negative cost: a ray along f1.
    SCOPED_TRACE("ray");
    homoptlp_result res;
    EXPECT_EQ(run(form({1, 2, 1, -1, 0}, {{0, 0, 1, 0, 0}, {-1, 1, 1, 0, 0}}), homoptlp_settings{},
                  3, u, &res),
              0);
    EXPECT_EQ(res.solsta, 6);
    EXPECT_GT(res.x[3], 0.0);
  }
  // Malformed cones: a single column, a root with entries, an upper bound
  // inside the cone.
  std::vector<double> bounded = u;
  bounded[3] = 5.0;
  const Lp rooted = form({1, 2, 1, 0, 0}, {{0, 0, 1, 1, 1}, {-1, 1, 1, -1, 0}});
  struct Bad {
    const char *name;
    const Lp *lp;
    int32_t conedim;
    const std::vector<double> *up;
  };
  const Bad bad[] = {{"one column", &lp, 1, &u},
                     {"root with entries", &rooted, 3, &u},
                     {"upper bound", &lp, 3, &bounded}};
  for (const Bad &x : bad) {
    SCOPED_TRACE(x.name);
    homoptlp_result res;
    EXPECT_EQ(run(*x.lp, homoptlp_settings{}, x.conedim, *x.up, &res), 12);
    EXPECT_EQ(res.solsta, 0);
  }
}

// Memory running out at each allocation in turn, with presolve on: every
// run ends either out of space (code 1, no optimal status) or with the
// optimum, and nothing stays allocated (the environment's check).
TEST(OptimizerDataForms, AllocationFailuresWithPresolve)
{
  Lp lp = dense({1, 2, 3}, {{1, 1, 0}, {1, 0, 2}, {0, 1, 1}}, {RA, LO, FX}, {1, 2, 3}, {4, inf, 3},
                {LO, FR, RA}, {0, -inf, 0}, {inf, inf, 5});
  bool finished = false;
  for (int64_t limit = 0; limit < 20000 && !finished; ++limit) {
    SCOPED_TRACE(testing::Message() << "limit " << limit);
    Env env;
    spmatt *A = columnstore(env, lp);
    ASSERT_NE(A, nullptr);
    const optlpt l = lprecord(env, lp, A);
    Solution sol(lp.m, lp.n);
    homoptlp_settings sett;
    sett.presolveuse = 1;
    sett.solveform = 1;
    const homoptlp_env henv{env.sys, env.buf, env.buf2, env.menv, env.cotton, 1};
    optslvinfot info{};
    env.sys->mm->alloclimit = limit;
    const int32_t term = optslv_optimize(&henv, &sett, &l, &sol.rec, &info);
    env.sys->mm->alloclimit = -1;
    if (term == 1) {
      EXPECT_NE(sol.rec.solsta, 1);
    } else {
      EXPECT_EQ(term, 0);
      ASSERT_EQ(sol.rec.solsta, 1);
      EXPECT_NEAR(sol.xx[0] + 2 * sol.xx[1] + 3 * sol.xx[2], 7.0, 1e-6);
      finished = sol.rec.solsta == 1 && info.presolved == 1;
    }
    spmat_destroy(&A);
  }
  EXPECT_TRUE(finished);
}

}  // namespace

namespace {

// The driver's settings over their defaults, carried into the run: the
// tolerance of crossing bounds (presolve's primal tolerance) and the
// iteration limit.
TEST(DriverSettings, CarriedIntoTheRun)
{
  optslvsettingst s;
  optdef_initsettings(&s);
  EXPECT_EQ(s.basis, 1);
  EXPECT_EQ(s.presolveuse, 1);
  s.presolveuse = 0;
  homoptlp_settings h;
  optslv_homsettings(&s, &h);
  EXPECT_EQ(h.tolpfeas, 1e-10);
  EXPECT_EQ(h.maxiter, 200);
  Lp crossing = dense({1}, {{1}}, {RA}, {1.0 + 1e-11}, {1}, {LO}, {0}, {inf});
  Outcome run = solve(crossing, 0, nullptr, nullptr, 0, &h);
  EXPECT_EQ(run.solsta, 1);
  EXPECT_NEAR(run.xx[0], 1.0, 1e-6);
  s.presolvetolx = 1e-12;
  optslv_homsettings(&s, &h);
  run = solve(crossing, 0, nullptr, nullptr, 0, &h);
  EXPECT_EQ(run.prosta, 4);
  EXPECT_EQ(run.solsta, 5);
  EXPECT_EQ(run.skc[0], 6);
  // Two rows, six columns: more than one iteration.
  const Lp wide = dense({1, 2, 3, 4, 5, 6}, {{1, 1, 1, 1, 1, 1}, {1, 2, 1, 2, 1, 2}}, {LO, LO},
                        {1, 1}, {inf, inf}, {LO, LO, LO, LO, LO, LO}, {0, 0, 0, 0, 0, 0},
                        {inf, inf, inf, inf, inf, inf});
  run = solve(wide, 0, nullptr, nullptr, 0, &h);
  EXPECT_EQ(run.term, 0);
  EXPECT_GT(run.iter, 1);
  EXPECT_NEAR(run.pobj, 1.0, 1e-7);
  s.maxiter = 1;
  optslv_homsettings(&s, &h);
  run = solve(wide, 0, nullptr, nullptr, 0, &h);
  EXPECT_EQ(run.term, 2);
  EXPECT_EQ(run.solsta, 0);
}

// The number printed after a label of the iteration's log (the last one
// when it is printed more than once); -1 when there is none.
int64_t logvalue(const std::string &log, const std::string &label)
{
  const size_t at = log.rfind(label);
  if (at == std::string::npos) return -1;
  return std::stoll(log.substr(at + label.size()));
}

// The driver's corrector count reaches the iteration: 0 computes no
// centrality corrector, a positive count is the most per attempt, and a
// negative one leaves the choice to the iteration (1 to 10 by the work of
// a solve against that of a factorization); every run ends at the
// reference. The fast termination is the iteration's only when a basis
// is to be identified: with every predictor counting as fast, some
// tolerance ends a run by it with the basis switch on, none without.
TEST(DriverSettings, CorrectorsAndFastTermination)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/e226.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  const Lp e226 = fromtask(zolmatest::gather(task));
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  struct Case {
    int32_t maxnumcor;
    int64_t lo, hi;  // the range of the count per attempt the run takes
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {4, 4, 4}, {-1, 1, 10}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "maxnumcor " << c.maxnumcor);
    optslvsettingst s;
    optdef_initsettings(&s);
    s.maxnumcor = c.maxnumcor;
    homoptlp_settings h;
    optslv_homsettings(&s, &h);
    const Outcome run = solve(e226, 1, nullptr, nullptr, 2, &h);
    ASSERT_EQ(run.solsta, 1);
    EXPECT_TRUE(near(run.pobj, -1.1638929066e+01, 1e-6)) << run.pobj;
    const int64_t maxncor = logvalue(run.printed, "maxncor: ");
    const int64_t numcor = logvalue(run.printed, "numcor     : ");
    EXPECT_GE(maxncor, c.lo);
    EXPECT_LE(maxncor, c.hi);
    // Two attempts at most per iteration.
    EXPECT_LE(numcor, 2 * maxncor * run.iter);
    if (c.maxnumcor == 0) EXPECT_EQ(numcor, 0);
    if (c.maxnumcor > 0) EXPECT_GT(numcor, 0);
  }
  const Lp lp = dense({1, 2}, {{1, 1}}, {LO}, {1}, {inf}, {LO, LO}, {0, 0}, {inf, inf});
  for (const int32_t basis : {0, 1}) {
    int32_t byfast = 0;
    for (const double tol : {1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14}) {
      SCOPED_TRACE(testing::Message() << "basis " << basis << ", tolerance " << tol);
      optslvsettingst s;
      optdef_initsettings(&s);
      s.basis = basis;
      s.presolveuse = 0;
      s.fastaalp = 1.0;
      s.tolpfeas = s.toldfeas = s.tolrelgap = tol;
      homoptlp_settings h;
      optslv_homsettings(&s, &h);
      const Outcome f = solve(lp, 1, nullptr, nullptr, 3, &h);
      ASSERT_EQ(f.solsta, 1);
      EXPECT_TRUE(near(f.pobj, 1.0, 1e-8)) << f.pobj;
      byfast += f.printed.find("Terminate because off fast convergence.\n") != std::string::npos;
    }
    if (basis == 0) EXPECT_EQ(byfast, 0);
    if (basis != 0) EXPECT_GT(byfast, 0);
  }
}

// The basis identification's settings from the driver's: from the
// defaults, the smallest magnitude and the relative tolerances are 1e-12;
// the relative pivot tolerance is at least 0.01 and a negative clean-up
// choice leaves it to the purification.
TEST(DriverSettings, BasisIdentification)
{
  purif_settings p;
  optslv_initsettings(&p);
  EXPECT_EQ(p.mode, 0u);
  EXPECT_EQ(p.objsign, 1.0);
  EXPECT_EQ(p.tolrelpiv, 0.1);
  EXPECT_EQ(p.maxiter, 1000);
  optslvsettingst s;
  optdef_initsettings(&s);
  optslv_purifsettings(&s, &p);
  EXPECT_EQ(p.tolsmall, 1e-12);
  EXPECT_EQ(p.tolpiv, 1e-8);
  EXPECT_EQ(p.tolx, 1e-8);
  EXPECT_EQ(p.tols, 1e-8);
  EXPECT_EQ(p.reltolx, 1e-12);
  EXPECT_EQ(p.reltols, 1e-12);
  EXPECT_EQ(p.maxiter, 10000);
  const struct {
    double reltolpiv;
    int32_t flag;
    double tolrelpiv;
    uint32_t cleanflag;
  } cases[] = {{0.001, -3, 0.01, 0}, {0.5, 2, 0.5, 2}, {0.01, 1, 0.01, 1}};
  for (const auto &c : cases) {
    s.bireltolpiv = c.reltolpiv;
    s.biflag = c.flag;
    optslv_purifsettings(&s, &p);
    EXPECT_EQ(p.tolrelpiv, c.tolrelpiv);
    EXPECT_EQ(p.cleanflag, c.cleanflag);
  }
}

}  // namespace
