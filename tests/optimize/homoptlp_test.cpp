// The deprecated interior-point path on small linear tasks: every bound
// kind of rows and columns, free and fixed items, empty rows and columns,
// maximization, and infeasible and unbounded tasks with their certificates.
// Each interior solution is judged by the shared checker; a status other
// than the expected one fails the case.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

constexpr double inf = HUGE_VAL;

struct Lp {
  std::vector<double> c;
  std::vector<std::vector<double>> a;  // rows
  std::vector<int32_t> bkc;
  std::vector<double> blc, buc;
  std::vector<int32_t> bkx;
  std::vector<double> blx, bux;
  int32_t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
};

void load(ZLMtask_t task, const Lp &lp)
{
  const int32_t m = static_cast<int32_t>(lp.bkc.size()), n = static_cast<int32_t>(lp.c.size());
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, lp.c[j]), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, lp.bkx[j], lp.blx[j], lp.bux[j]), 0);
  }
  for (int32_t i = 0; i < m; ++i) {
    ASSERT_EQ(ZLM_putconbound(task, i, lp.bkc[i], lp.blc[i], lp.buc[i]), 0);
    for (int32_t j = 0; j < n; ++j)
      if (lp.a[i][j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, lp.a[i][j]), 0);
  }
  ASSERT_EQ(ZLM_putobjsense(task, lp.sense), 0);
}

struct Case {
  const char *name;
  Lp lp;
  int32_t solsta;
  double optimum;  // for OPTIMAL
};

std::vector<Case> cases()
{
  std::vector<Case> v;
  // min x0 + 2 x1 s.t. x0 + x1 >= 1, x0 - x1 <= 0.5 (ranged below), x >= 0.
  v.push_back({"lower bounds and a ranged row",
               {{1, 2},
                {{1, 1}, {1, -1}},
                {ZLM_BK_LO, ZLM_BK_RA},
                {1, -3},
                {inf, 0.5},
                {ZLM_BK_LO, ZLM_BK_LO},
                {0, 0},
                {inf, inf}},
               ZLM_SOL_STA_OPTIMAL,
               1.25});
  // A free column, an upper-bounded one, a fixed one, an equality row.
  // min -x1 + x0 s.t. x0 + x1 + x2 = 4, x0 free, x1 <= 3, x2 = 0.5, x0 >= ... via row
  // second row: x0 >= -1 as a lower-bounded row.
  v.push_back({"free, upper and fixed columns",
               {{1, -1, 0},
                {{1, 1, 1}, {1, 0, 0}},
                {ZLM_BK_FX, ZLM_BK_LO},
                {4, -1},
                {4, inf},
                {ZLM_BK_FR, ZLM_BK_UP, ZLM_BK_FX},
                {-inf, -inf, 0.5},
                {inf, 3, 0.5}},
               ZLM_SOL_STA_OPTIMAL,
               0.5 - 3.0});
  // Maximization with a ranged column and an upper-bounded row; an empty
  // row and an empty column (free, zero cost) on the side.
  v.push_back({"maximization, ranged column, empty row and column",
               {{3, 1, 0},
                {{1, 2, 0}, {0, 0, 0}},
                {ZLM_BK_UP, ZLM_BK_FR},
                {-inf, -inf},
                {4, inf},
                {ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_FR},
                {0, 0, -inf},
                {2, inf, inf},
                ZLM_OBJECTIVE_SENSE_MAXIMIZE},
               ZLM_SOL_STA_OPTIMAL,
               7.0});
  // x0 + x1 <= 1 and x0 + x1 >= 3: primal infeasible.
  v.push_back({"infeasible rows",
               {{1, 1},
                {{1, 1}, {1, 1}},
                {ZLM_BK_UP, ZLM_BK_LO},
                {-inf, 3},
                {1, inf},
                {ZLM_BK_LO, ZLM_BK_LO},
                {0, 0},
                {inf, inf}},
               ZLM_SOL_STA_PRIM_INFEAS_CER,
               0.0});
  // Crossing bounds of a ranged column.
  v.push_back(
      {"crossing column bounds",
       {{1, 1}, {{1, 1}}, {ZLM_BK_LO}, {0}, {inf}, {ZLM_BK_RA, ZLM_BK_LO}, {2, 0}, {1, inf}},
       ZLM_SOL_STA_PRIM_INFEAS_CER,
       0.0});
  // min -x0 - x1 s.t. x0 - x1 <= 1: unbounded.
  v.push_back(
      {"unbounded",
       {{-1, -1}, {{1, -1}}, {ZLM_BK_UP}, {-inf}, {1}, {ZLM_BK_LO, ZLM_BK_LO}, {0, 0}, {inf, inf}},
       ZLM_SOL_STA_DUAL_INFEAS_CER,
       0.0});
  return v;
}

TEST(DeprecatedInteriorPoint, SmallTasksAndCertificates)
{
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    for (const int32_t basis : {ZLM_BI_NEVER, ZLM_BI_IF_FEASIBLE}) {
      ZLMenv_t env = nullptr;
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      load(task, c.lp);
      const zolmatest::Problem p = zolmatest::gather(task);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
      ZLMrescodee trm = 0;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      EXPECT_EQ(trm, ZLM_RES_OK);
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
      ASSERT_EQ(s.solsta, c.solsta);
      if (c.solsta == ZLM_SOL_STA_OPTIMAL) {
        const zolmatest::Check k = zolmatest::check(p, s, 1.0, 1e-7);
        EXPECT_LT(k.pviol, 1e-7);
        EXPECT_LT(k.dviol, 1e-7);
        const double want = c.optimum;
        EXPECT_NEAR(k.pobj, want, 1e-7 * (1.0 + std::fabs(want)));
        EXPECT_NEAR(k.dobj, want, 1e-7 * (1.0 + std::fabs(want)));
        EXPECT_EQ(s.prosta, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
      } else {
        const zolmatest::Check k = zolmatest::check(p, s, 0.0, 1e-7);
        if (c.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
          EXPECT_GT(k.dobj, 0.0);
          EXPECT_LT(k.dviol, 1e-7 * k.dobj);
          EXPECT_EQ(s.prosta, ZLM_PRO_STA_PRIM_INFEAS);
        } else {
          EXPECT_LT(k.pobj, 0.0);
          EXPECT_LT(k.pviol, -1e-7 * k.pobj);
          EXPECT_EQ(s.prosta, ZLM_PRO_STA_DUAL_INFEAS);
        }
      }
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
  }
}

// The iteration limit: no OPTIMAL interior solution for an unfinished run,
// the limit's termination code, and the basis identification by the basis
// setting: always and if-feasible run it, no-error only when the limit is to
// be ignored. A basic solution that comes out is judged like any other.
TEST(DeprecatedInteriorPoint, IterationLimitAndTheBasisIdentificationDecision)
{
  struct Setting {
    int32_t basis, ignoremaxiter;
    bool basic;
  };
  const Setting settings[] = {{ZLM_BI_NEVER, 0, false},
                              {ZLM_BI_ALWAYS, 0, true},
                              {ZLM_BI_IF_FEASIBLE, 0, true},
                              {ZLM_BI_NO_ERROR, 0, false},
                              {ZLM_BI_NO_ERROR, 1, true}};
  for (const Setting &st : settings) {
    SCOPED_TRACE(testing::Message() << "basis " << st.basis << " ignore " << st.ignoremaxiter);
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS, 3), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, st.basis), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_BI_IGNORE_MAX_ITER, st.ignoremaxiter), 0);
    ZLMrescodee trm = 0;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_TRM_MAX_ITERATIONS);
    int32_t solsta = -1;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_UNKNOWN);
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
    EXPECT_EQ(defined != 0, st.basic);
    if (defined) {
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check k = zolmatest::check(p, s, 1.0, 1e-9);
      EXPECT_LT(k.pviol, 1e-9);
      EXPECT_LT(k.dviol, 1e-9);
      EXPECT_NEAR(k.pobj, -4.6475314286E+02, 1e-9 * 465.0);
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

// A status is a promise, also where the iteration struggles: greenbea
// (whose optimum has columns of size 1e8, where a reduced cost off by 1e-4
// moves the objective by 1e4) and woodw, in both forms, with and without
// presolve. An OPTIMAL interior solution must meet the checker at the
// reference; the basic solution from the basis identification always does.
// greenbea's primal form without presolve must finish: there the primal
// residual stalls on the columns whose s/x collapses until the first
// regularization level floors their scaling. pilot87's dual form must
// finish too: its free duals fill the cone, and the problem's dual
// feasibility (the dual form's primal one) meets the check on the problem
// only when the solves refine both equations. perold's dual form ends
// optimal by the iteration's own test with the problem's primal residuals
// (the dual form's dual ones) still above the check on the problem; it
// must finish through the second solve with tighter tolerances. greenbea's
// dual form stalls with its own primal residual stuck at 4e-3 while the gap
// closes; it must finish through the primal form.
TEST(DeprecatedInteriorPoint, AnOptimalStatusIsAPromise)
{
  struct Run {
    const char *name;
    double optimum;
    int32_t form, presolve;
    bool finishes = false;
  };
  const Run runs[] = {
      {"greenbea", -7.2555248130e+07, ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_OFF, true},
      {"greenbea", -7.2555248130e+07, ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_FREE, true},
      {"greenbea", -7.2555248130e+07, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_FREE},
      {"greenbea", -7.2555248130e+07, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_OFF, true},
      {"woodw", 1.3044763331e+00, ZLM_SOLVE_PRIMAL, ZLM_PRESOLVE_MODE_FREE},
      {"woodw", 1.3044763331e+00, ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_FREE},
      {"pilot87", 3.0171034733e+02, ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_FREE, true},
      {"perold", -9.3807552782e+03, ZLM_SOLVE_DUAL, ZLM_PRESOLVE_MODE_FREE, true}};
  for (const Run &r : runs) {
    SCOPED_TRACE(testing::Message()
                 << r.name << ", form " << r.form << ", presolve " << r.presolve);
    ZLMenv_t env = nullptr;
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + r.name + ".mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DEPRECATED_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, r.form), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, r.presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_ALWAYS), 0);
    ZLMrescodee trm = 0;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const double tol = 1e-6 * (1.0 + std::fabs(r.optimum));
    const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    if (r.finishes) EXPECT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL);
    if (itr.solsta == ZLM_SOL_STA_OPTIMAL) {
      const zolmatest::Check k = zolmatest::check(p, itr, 1.0, 1e-7);
      EXPECT_NEAR(k.pobj, r.optimum, tol);
      EXPECT_NEAR(k.dobj, r.optimum, tol);
      EXPECT_EQ(trm, ZLM_RES_OK);
    } else {
      // An unfinished run says so.
      EXPECT_EQ(itr.solsta, ZLM_SOL_STA_UNKNOWN);
      EXPECT_EQ(trm, ZLM_RES_TRM_STALL);
    }
    const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check k = zolmatest::check(p, bas, 1.0, 1e-7);
    EXPECT_NEAR(k.pobj, r.optimum, tol);
    EXPECT_NEAR(k.dobj, r.optimum, tol);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
