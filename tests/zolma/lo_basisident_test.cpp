// Basis identification after the interior point: the classification of an
// interior solution by the basis tolerances (one column per case), the
// identification from a known interior solution of a small problem, and the
// default optimizer's basic solutions on Netlib problems judged by the
// shared checker and its basis check.
#include "lo_known_fixture.h"
#include "task_fixture.h"

#include "lo/lodata.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/drivers/zolmalo_private.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/checker.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// One column of the classification: its bounds in the scaled problem, its
// column scale, the interior solution's value, bound duals and status, and
// the expected status, value and bound duals in the scaled problem.
struct ClassCase {
  const char *what;
  double l, u, s;
  double x, sl, su;
  int32_t act;
  int32_t want;
  double wx, wsl, wsu;
};

// tol_x = 1e-8, tol_s = 1e-6.
const ClassCase kCases[] = {
    {"free, whatever its status", -inf, inf, 1.0, 3.0, 0.0, 0.0, LO_ACT_STA_ON_LOW,
     LO_ACT_STA_PRIMAL_INTERIOR, 3.0, 0.0, 0.0},
    {"free without a status", -inf, inf, 1.0, -2.0, 0.0, 0.0, LO_ACT_STA_UNKNOWN,
     LO_ACT_STA_PRIMAL_INTERIOR, -2.0, 0.0, 0.0},
    {"upper bound only, reported basic", -inf, 5.0, 1.0, 1.0, 0.0, 0.0, LO_ACT_STA_BASIC,
     LO_ACT_STA_BASIC, 1.0, 0.0, 0.0},
    {"lower bound only, reported basic", 0.0, inf, 1.0, 4.0, 0.0, 0.0, LO_ACT_STA_BASIC,
     LO_ACT_STA_PRIMAL_INTERIOR, 4.0, 0.0, 0.0},
    {"at its lower bound with a large dual", 0.0, inf, 1.0, 1e-7, 1e-3, 0.0, LO_ACT_STA_ON_LOW,
     LO_ACT_STA_ON_LOW, 0.0, 1e-3, 0.0},
    {"at its lower bound, dual within tol_s, far from it", 0.0, inf, 1.0, 1.0, 1e-7, 0.0,
     LO_ACT_STA_ON_LOW, LO_ACT_STA_PRIMAL_INTERIOR, 1.0, 0.0, 0.0},
    {"interior, 1e-9 from its lower bound, dual 1e-4", 0.0, inf, 1.0, 1e-9, 1e-4, 0.0,
     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_ON_LOW, 0.0, 1e-4, 0.0},
    {"interior, 1e-9 from its lower bound, dual 1e-6", 0.0, inf, 1.0, 1e-9, 1e-6, 0.0,
     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_PRIMAL_INTERIOR, 1e-9, 0.0, 0.0},
    {"interior, 2e-8 from its lower bound (beyond tol_x), dual 0.2", 0.0, inf, 1.0, 2e-8, 0.2, 0.0,
     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_PRIMAL_INTERIOR, 2e-8, 0.0, 0.0},
    {"at its lower bound, dual within tol_s, too near to leave it", 0.0, inf, 1.0, 1e-4, 1e-7, 0.0,
     LO_ACT_STA_ON_LOW, LO_ACT_STA_ON_LOW, 0.0, 1e-7, 0.0},
    {"at its upper bound", -inf, 5.0, 1.0, 5.0, 0.0, 2.0, LO_ACT_STA_ON_UP, LO_ACT_STA_ON_UP, 5.0,
     0.0, 2.0},
    {"interior next to its upper bound", -inf, 5.0, 1.0, 5.0 - 1e-9, 0.0, 1e-3,
     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_ON_UP, 5.0, 0.0, 1e-3},
    {"boxed, within tol_x of both bounds, both duals large", 0.0, 2e-9, 1.0, 1e-9, 1.0, 1.0,
     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_ON_LOW, 0.0, 1.0, 0.0},
    {"boxed, interior next to its upper bound", 0.0, 1.0, 1.0, 1.0 - 1e-9, 0.0, 1e-3,
     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_ON_UP, 1.0, 0.0, 1e-3},
    {"boxed, at its upper bound with a tiny dual, far from it", 0.0, 10.0, 1.0, 4.0, 0.0, 1e-8,
     LO_ACT_STA_ON_UP, LO_ACT_STA_PRIMAL_INTERIOR, 4.0, 0.0, 0.0},
    {"boxed, interior but below its lower bound", 0.0, 10.0, 1.0, -0.5, 0.0, 0.0,
     LO_ACT_STA_PRIMAL_INTERIOR, LO_ACT_STA_ON_LOW, 0.0, 0.0, 0.0},
    {"boxed, reported basic", 0.0, 10.0, 1.0, 3.0, 0.0, 0.0, LO_ACT_STA_BASIC,
     LO_ACT_STA_PRIMAL_INTERIOR, 3.0, 0.0, 0.0},
    {"fixed, its duals netted", 2.0, 2.0, 1.0, 2.0, 3.0, 1.0, LO_ACT_STA_FIXED, LO_ACT_STA_FIXED,
     2.0, 2.0, 0.0},
    {"scaled by 4: value 8 is 2, dual 0.25 is 1", 0.0, inf, 4.0, 8.0, 0.25, 0.0, LO_ACT_STA_ON_LOW,
     LO_ACT_STA_ON_LOW, 0.0, 1.0, 0.0},
};

// A problem of one row holding every case's column (coefficient 1) and an
// artificial slack column (coefficient −1, fixed at 0).
lodata *classproblem(ZLMtask_t task, int32_t nvar)
{
  lodata *lo = lodata_create(task->sys, 1, nvar + 1, nvar + 1);
  if (!lo) return nullptr;
  lo->numcon = 1;
  lo->numvar = nvar + 1;
  for (int32_t j = 0; j <= nvar; ++j) {
    lo->blx[j] = j < nvar ? kCases[j].l : 0.0;
    lo->bux[j] = j < nvar ? kCases[j].u : 0.0;
    lo->c[j] = 0.0;
    lo->acolnz[j] = 1;
    lo->acolptr[j] = j;
    lo->acolsub[j] = 0;
    lo->acolval[j] = j < nvar ? 1.0 : -1.0;
  }
  lo->b[0] = 0.0;
  lo->slackcol[0] = nvar;
  return lo;
}

TEST_F(TaskTest, InteriorSolutionClassifiedByTheBasisTolerances)
{
  constexpr auto nvar = static_cast<int32_t>(sizeof kCases / sizeof kCases[0]);
  lodata *lo = classproblem(task, nvar);
  ASSERT_NE(lo, nullptr);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_X, 1e-8), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_BASIS_TOL_S, 1e-6), 0);
  std::vector<double> x, sl, su, s;
  std::vector<int32_t> act;
  for (const ClassCase &c : kCases) {
    x.push_back(c.x);
    sl.push_back(c.sl);
    su.push_back(c.su);
    act.push_back(c.act);
    s.push_back(c.s);
  }
  s.push_back(1.0);
  const std::vector<double> r = {2.0};
  const double y[1] = {4.0};
  lobiclass out;
  ASSERT_EQ(lo_bi_classify(task, 1, nvar, LO_SOL_STA_OPTIMAL, x.data(), y, sl.data(), su.data(),
                           act.data(), 1, r, s, *lo, out),
            ZLM_RES_OK);
  ASSERT_EQ(out.varact.size(), static_cast<size_t>(nvar) + 1);
  for (int32_t j = 0; j < nvar; ++j) {
    const ClassCase &c = kCases[j];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(out.varact[j], c.want);
    EXPECT_DOUBLE_EQ(out.x[j], c.wx);
    EXPECT_DOUBLE_EQ(out.sl[j], c.wsl);
    EXPECT_DOUBLE_EQ(out.su[j], c.wsu);
  }
  // Every row is fixed with its dual scaled; the artificial slack is fixed
  // at 0 with the reduced cost −(−1)·y' on its lower side.
  EXPECT_EQ(out.conact[0], LO_ACT_STA_FIXED);
  EXPECT_DOUBLE_EQ(out.y[0], 2.0);
  EXPECT_EQ(out.varact[nvar], LO_ACT_STA_FIXED);
  EXPECT_EQ(out.x[nvar], 0.0);
  EXPECT_DOUBLE_EQ(out.sl[nvar], 2.0);
  EXPECT_EQ(out.su[nvar], 0.0);

  // Read as a primal certificate every finite bound is 0: the boxed column
  // at its upper bound is fixed at 0, its duals netted.
  const int32_t boxed = 14;
  ASSERT_STREQ(kCases[boxed].what, "boxed, at its upper bound with a tiny dual, far from it");
  ASSERT_EQ(lo_bi_classify(task, 1, nvar, LO_SOL_STA_PRIM_INFEAS_CER, x.data(), y, sl.data(),
                           su.data(), act.data(), 1, r, s, *lo, out),
            ZLM_RES_OK);
  EXPECT_EQ(out.solsta, LO_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(out.varact[boxed], LO_ACT_STA_FIXED);
  EXPECT_EQ(out.x[boxed], 0.0);
  EXPECT_EQ(out.sl[boxed], 0.0);
  EXPECT_DOUBLE_EQ(out.su[boxed], 1e-8);

  // A boxed column without a decided status is no case of the table.
  act[boxed] = LO_ACT_STA_UNKNOWN;
  EXPECT_EQ(lo_bi_classify(task, 1, nvar, LO_SOL_STA_OPTIMAL, x.data(), y, sl.data(), su.data(),
                           act.data(), 1, r, s, *lo, out),
            ZLM_RES_ERR_INTERNAL);
  lodata_free(&lo);
}

TEST_F(TaskTest, KnownInteriorSolutionYieldsTheOptimalBasis)
{
  const loproblem p = known_loproblem();
  const losolt itr = known_lointerior();
  losolt bas;
  ASSERT_EQ(lo_identifybasis(task, p, itr, bas), ZLM_RES_OK);
  ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
  EXPECT_EQ(bas.var_act_sta,
            (std::vector<int32_t>{LO_ACT_STA_ON_LOW, LO_ACT_STA_BASIC, LO_ACT_STA_BASIC,
                                  LO_ACT_STA_ON_LOW, LO_ACT_STA_ON_UP, LO_ACT_STA_FIXED}));
  EXPECT_EQ(bas.con_act_sta, (std::vector<int32_t>{LO_ACT_STA_FIXED, LO_ACT_STA_FIXED}));
  const double wx[6] = {0.0, 1.0, 1.0, 0.0, 0.0, 1.0}, wz[6] = {1.0, 0.0, 0.0, 2.0, -1.0, 0.0};
  for (int32_t j = 0; j < 6; ++j) {
    EXPECT_NEAR(bas.xx[j], wx[j], 1e-12) << j;
    EXPECT_NEAR(bas.slx[j] - bas.sux[j], wz[j], 1e-12) << j;
  }
  EXPECT_NEAR(bas.y[0], 0.0, 1e-12);
  EXPECT_NEAR(bas.y[1], 0.0, 1e-12);
}

struct BiPath {
  const char *name;
  ZLMint32t form;
  bool presolve;
};

// The default optimizer (interior point and basis identification) on
// Netlib problems, with and without presolve and through the dual: the basic
// solution is optimal by the checker, at the published optimum, and its
// statuses form a basis.
TEST(BasisIdentification, DefaultOptimizerGivesAnOptimalBasis)
{
  const struct {
    const char *file;
    double optimum;
  } instances[] = {{"afiro.mps.gz", -4.6475314286e+02}, {"adlittle.mps.gz", 2.2549496316e+05},
                   {"blend.mps.gz", -3.0812149846e+01}, {"sc50a.mps.gz", -6.4575077059e+01},
                   {"e226.mps.gz", -11.6389290724},     {"perold.mps.gz", -9.3807552782e+03}};
  const BiPath paths[] = {{"presolve", ZLM_SOLVE_FREE, true},
                          {"no presolve", ZLM_SOLVE_FREE, false},
                          {"dual", ZLM_SOLVE_DUAL, true}};
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  for (const auto &c : instances)
    for (const BiPath &path : paths) {
      SCOPED_TRACE(std::string(c.file) + ", " + path.name);
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      const std::string file = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + c.file;
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
      ASSERT_EQ(ZLM_readdata(task, file.c_str()), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, path.form), 0);
      if (!path.presolve)
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
      const zolmatest::Problem p = zolmatest::gather(task);
      // Without presolve and through the dual the interior point stalls
      // on perold short of its tolerances; its last iterate is identified
      // all the same.
      const ZLMrescodee trm = ZLM_optimize(task);
      EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
      const double scale = 1.0 + std::fabs(c.optimum);
      EXPECT_NEAR(r.pobj, c.optimum, 1e-9 * scale);
      EXPECT_NEAR(r.dobj, c.optimum, 1e-9 * scale);
      EXPECT_LE(r.pviol, 1e-6);
      EXPECT_LE(r.dviol, 1e-6);
      std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
      ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
      ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
      EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-8), "");
      ASSERT_EQ(ZLM_deletetask(&task), 0);
    }
  ASSERT_EQ(ZLM_deleteenv(&env), 0);
}

// Netlib instances cut off below their optimum z* by the row
// c'x <= z* - 1e-2 max(1, |z*|): the interior point's certificate is one no
// basis of the classified start proves at once, and basis identification
// searches a basic one from the basis its duals were pushed to. That is a
// basic certificate by the checker in fewer iterations than the dual
// simplex from scratch takes (from the crash basis it took more than those).
// How many fewer depends on the interior point's last iterate, and so on the
// BLAS kernel's rounding: woodw's clean-up took 281 iterations on some
// kernels and 339 on others, against the dual simplex's 662.
TEST(BasisIdentification, CertificateIsSearchedFromThePushedBasis)
{
  const struct {
    const char *file;
    double optimum;
  } cases[] = {
      {"stocfor2", -3.9024408538e+04}, {"scfxm1", 1.8416759028e+04}, {"woodw", 1.3044763331e+00}};
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  for (const auto &k : cases) {
    SCOPED_TRACE(k.file);
    ZLMint64t iterations[2] = {0, 0};
    for (const ZLMint32t optimizer : {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_DUAL_SIMPLEX}) {
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + k.file + ".mps.gz";
      ZLMtask_t t = zolmatest::readcutbelow(env, path, k.optimum);
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
      const zolmatest::Problem p = zolmatest::gather(t);
      ASSERT_EQ(ZLM_optimize(t), 0);
      const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
      EXPECT_GT(c.dobj, 0.0);
      EXPECT_LE(c.dviol, 1e-9 * c.dobj);
      std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
      ASSERT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
      ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
      EXPECT_EQ(std::count(skc.begin(), skc.end(), ZLM_SK_BAS) +
                    std::count(skx.begin(), skx.end(), ZLM_SK_BAS),
                p.numcon);
      if (optimizer == ZLM_OPTIMIZER_INTPNT) {
        ASSERT_EQ(ZLM_getlintinf(t, ZLM_LIINF_BI_CLEAN_ITER, &iterations[0]), 0);
      } else {
        ZLMint32t dual = 0;
        ASSERT_EQ(ZLM_getintinf(t, ZLM_IINF_SIM_DUAL_ITER, &dual), 0);
        iterations[1] = dual;
      }
      ASSERT_EQ(ZLM_deletetask(&t), 0);
    }
    EXPECT_LT(iterations[0], iterations[1]);
  }
  ASSERT_EQ(ZLM_deleteenv(&env), 0);
}

// A generated problem (8000 columns, 5000 rows) whose interior point, with
// four threads, leaves a column that enters on a pivot just above the push's
// tolerance; the factor refuses the update and every fresh factorization
// drops the column again. The push used to append it without end; it now
// leaves such a column where it is after a few tries, and the clean-up
// ends on the optimal basis.
TEST(BasisIdentification, ColumnTheFactorCannotKeepEndsThePush)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  ZLMtask_t t = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/bi_push_repeat.mps.gz";
  ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 4), 0);
  ASSERT_EQ(ZLM_putdouparam(t, ZLM_DPAR_OPTIMIZER_MAX_TIME, 120.0), 0);
  const zolmatest::Problem p = zolmatest::gather(t);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
  EXPECT_NE(trm, ZLM_RES_TRM_MAX_TIME);
  const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-9);
  // Columns reach 2e14 and duals 2e8: a reduced cost of -9e-7 on a column
  // at its bound, within the basis tolerance, left the objective 7.1 above
  // the optimum, 2.5e-7 of it (Prescott's kernels, whose clean-up ran with
  // the basis tolerances as its own). The optimum holds within 1e-9 of it.
  EXPECT_NEAR(c.pobj, -2.8628314667e+07, 1e-9 * 2.8628314667e+07);
  EXPECT_LE(zolmatest::relative(p, c).primal, 1e-11);
  // Reduced costs are judged relative to the costs, which reach 9e5: the
  // optimal basis's missed their signs by 1.7e-7 on some BLAS kernels and
  // by 1.6e-6 on others, 2e-12 of the largest cost.
  EXPECT_LE(zolmatest::relative(p, c).dual, 1e-11);
  ASSERT_EQ(ZLM_deletetask(&t), 0);
  ASSERT_EQ(ZLM_deleteenv(&env), 0);
}

}  // namespace
