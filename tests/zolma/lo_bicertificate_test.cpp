// Certificates after the interior point: basis identification finds them by
// the ray searches of its pushes (the dual push for a primal infeasible
// problem, the primal push for a dual infeasible one), judged by the shared
// checker; the certificate of a primal simplex run on the dual form; and the
// write-back of a basic solution's bound duals by status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "lo/purify.h"
#include "prslv/lo.h"
#include "simng/simcodes.h"
#include "simng/simtask.h"
#include "zolma.h"

namespace {

constexpr double INF = 1e30;

struct Lp {
  const char *name;
  std::vector<double> c;
  std::vector<ZLMint32t> bkx;
  std::vector<double> blx, bux;
  std::vector<std::vector<double>> a;
  std::vector<ZLMint32t> bkc;
  std::vector<double> blc, buc;
  ZLMint32t want;
};

void load(ZLMtask_t task, const Lp &lp)
{
  const ZLMint32t n = static_cast<ZLMint32t>(lp.c.size()), m = static_cast<ZLMint32t>(lp.a.size());
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  for (ZLMint32t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, lp.c[j]), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, lp.bkx[j], lp.blx[j], lp.bux[j]), 0);
  }
  for (ZLMint32t i = 0; i < m; ++i) {
    ASSERT_EQ(ZLM_putconbound(task, i, lp.bkc[i], lp.blc[i], lp.buc[i]), 0);
    for (ZLMint32t j = 0; j < n; ++j)
      if (lp.a[i][j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, lp.a[i][j]), 0);
  }
}

// Judges the basic solution of a run: the expected certificate, holding
// by the checker (no violation, the certificate's objective of the right
// sign). The clean-up's iterations (the simplex engine's, which decides a
// certificate the ray searches miss) go to *clean.
void judge(ZLMtask_t task, ZLMint32t want, ZLMint64t *clean)
{
  const zolmatest::Problem p = zolmatest::gather(task);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, want);
  const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
  if (want == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    EXPECT_LE(c.dviol, 1e-9);
    EXPECT_GT(c.dobj, 0.0);
  } else {
    EXPECT_LE(c.pviol, 1e-9);
    EXPECT_LT(c.pobj, 0.0);
  }
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_BI_CLEAN_ITER, clean), 0);
}

class BiCertificate : public EnvTaskTest {};

TEST_F(BiCertificate, SmallInfeasibleProblemsGiveTheirCertificates)
{
  const Lp cases[] = {
      {"two rows that contradict",
       {1.0, 2.0, 0.5},
       {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_RA},
       {0.0, 0.0, 0.0},
       {INF, INF, 1.0},
       {{1.0, 1.0, 1.0}, {1.0, 1.0, 0.0}},
       {ZLM_BK_LO, ZLM_BK_UP},
       {5.0, -INF},
       {INF, 2.0},
       ZLM_SOL_STA_PRIM_INFEAS_CER},
      {"unbounded along two columns",
       {-1.0, -1.0, 1.0},
       {ZLM_BK_LO, ZLM_BK_LO, ZLM_BK_RA},
       {0.0, 0.0, 0.0},
       {INF, INF, 4.0},
       {{1.0, -1.0, 1.0}, {0.0, 1.0, 2.0}},
       {ZLM_BK_UP, ZLM_BK_LO},
       {-INF, 1.0},
       {1.0, INF},
       ZLM_SOL_STA_DUAL_INFEAS_CER},
  };
  for (const Lp &lp : cases)
    for (ZLMint32t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
      SCOPED_TRACE(std::string(lp.name) + (presolve ? ", presolve" : ""));
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      load(t, lp);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_optimize(t), ZLM_RES_OK);
      ZLMint64t clean = -1;
      judge(t, lp.want, &clean);
      // Without presolve the interior point's certificate reaches basis
      // identification, whose ray search proves it without the engine.
      if (presolve == ZLM_PRESOLVE_MODE_OFF) EXPECT_EQ(clean, 0);
      ASSERT_EQ(ZLM_deletetask(&t), 0);
    }
}

// An infeasible twin: a copy of the first row with an upper bound u
// asking for at least u + 1 + |u|. An unbounded twin: a new column at cost
// −1 that loosens the first row with one bound only.
void makeinfeasible(ZLMtask_t task)
{
  ZLMint32t m = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
  for (ZLMint32t i = 0; i < m; ++i) {
    ZLMint32t bk = 0, nz = 0;
    double bl = 0.0, bu = 0.0;
    ASSERT_EQ(ZLM_getconbound(task, i, &bk, &bl, &bu), 0);
    if (bk != ZLM_BK_UP && bk != ZLM_BK_FX && bk != ZLM_BK_RA) continue;
    ASSERT_EQ(ZLM_getarownumnz(task, i, &nz), 0);
    if (nz == 0) continue;
    std::vector<ZLMint32t> sub(nz);
    std::vector<double> val(nz);
    ASSERT_EQ(ZLM_getarow(task, i, &nz, sub.data(), val.data()), 0);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putarow(task, m, nz, sub.data(), val.data()), 0);
    ASSERT_EQ(ZLM_putconbound(task, m, ZLM_BK_LO, bu + 1.0 + std::fabs(bu), INF), 0);
    return;
  }
  FAIL() << "no row with an upper bound";
}

void makeunbounded(ZLMtask_t task)
{
  ZLMint32t m = 0, n = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_putvarbound(task, n, ZLM_BK_LO, 0.0, INF), 0);
  ASSERT_EQ(ZLM_putcj(task, n, -1.0), 0);
  for (ZLMint32t i = 0; i < m; ++i) {
    ZLMint32t bk = 0;
    double bl = 0.0, bu = 0.0;
    ASSERT_EQ(ZLM_getconbound(task, i, &bk, &bl, &bu), 0);
    if (bk != ZLM_BK_UP && bk != ZLM_BK_LO) continue;
    const ZLMint32t row[] = {i};
    const double a[] = {bk == ZLM_BK_UP ? -1.0 : 1.0};
    ASSERT_EQ(ZLM_putacol(task, n, 1, row, a), 0);
    return;
  }
  FAIL() << "no row with one bound";
}

// Netlib twins through the interior point without presolve: each basic
// solution is the certificate, by the checker; those listed as found by
// the ray search need no clean-up iteration, the others are decided by the
// engine as before.
TEST_F(BiCertificate, NetlibTwinsGiveTheirCertificates)
{
  const struct {
    const char *file;
    bool infeasible;
    bool byray;
  } cases[] = {{"afiro", true, true},   {"afiro", false, true},   {"sc50a", true, true},
               {"sc50a", false, true},  {"adlittle", true, true}, {"adlittle", false, true},
               {"e226", true, true},    {"scfxm1", true, true},   {"scfxm1", false, true},
               {"25fv47", false, true}, {"25fv47", true, false}};
  for (const auto &k : cases) {
    SCOPED_TRACE(std::string(k.file) + (k.infeasible ? " infeasible" : " unbounded"));
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    const std::string file = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + k.file + ".mps.gz";
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(t, file.c_str()), 0);
    if (k.infeasible)
      makeinfeasible(t);
    else
      makeunbounded(t);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_optimize(t), ZLM_RES_OK);
    ZLMint64t clean = -1;
    judge(t, k.infeasible ? ZLM_SOL_STA_PRIM_INFEAS_CER : ZLM_SOL_STA_DUAL_INFEAS_CER, &clean);
    if (k.byray)
      EXPECT_EQ(clean, 0);
    else
      EXPECT_GT(clean, 0);
    ASSERT_EQ(ZLM_deletetask(&t), 0);
  }
}

// The dual form of greenbea's infeasible twin after presolve: the primal
// simplex ends with a ray of the dual whose basis left free and lower-bounded
// columns on an upper bound they lack, which the mapping back to the task
// refused with a fatal stop. Each run now hands back the certificate.
TEST_F(BiCertificate, PrimalSimplexOnTheDualFormGivesTheCertificate)
{
  for (ZLMint32t opt : {ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX}) {
    SCOPED_TRACE(opt);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    const std::string file = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/greenbea.mps.gz";
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(t, file.c_str()), 0);
    makeinfeasible(t);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, opt), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
    ASSERT_EQ(ZLM_optimize(t), ZLM_RES_OK);
    const zolmatest::Problem p = zolmatest::gather(t);
    const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
    EXPECT_LE(c.dviol, 1e-9 * std::max(1.0, c.dobj));
    EXPECT_GT(c.dobj, 0.0);
    ASSERT_EQ(ZLM_deletetask(&t), 0);
  }
}

// A problem infeasible by 1e-4 against rows with entries of 1e5 and bounds
// of 8e3, by the default optimizer. Without presolve the interior point
// ends optimal in its scaled tolerances, which the task's check refuses;
// the clean-up after it passed over the Farkas vectors its engine found
// from the pushed basis, and its last run, from the crash basis, ended
// without a status: the basic solution was unknown. The primal simplex
// from that run's basis finds the certificate.
TEST_F(BiCertificate, CleanUpWithoutAStatusGoesOnToTheCertificate)
{
  const std::string file =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/bi_cleanup_passed_certificate.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, file.c_str()), 0);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
  const zolmatest::Problem p = zolmatest::gather(task);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
  EXPECT_GT(c.dobj, 0.0);
  EXPECT_LE(c.dviol, 1e-9 * std::max(1.0, c.dobj));
}

// An optimal basic solution after the interior point carries its bound
// duals by status: a column at its lower bound has them all in slx, one at
// its upper bound all in sux, a basic one at most one of the two.
TEST_F(BiCertificate, OptimalBasicSolutionSplitsItsBoundDualsByStatus)
{
  const Lp lp{
      "three columns",        {-1.0, -2.0, 1.0, 3.0}, {ZLM_BK_RA, ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_LO},
      {0.0, 0.0, 0.0, 0.0},   {4.0, 1.0, INF, INF},   {{1.0, 1.0, 1.0, 1.0}, {1.0, -1.0, 0.0, 2.0}},
      {ZLM_BK_UP, ZLM_BK_LO}, {-INF, -1.0},           {3.0, INF},
      ZLM_SOL_STA_OPTIMAL};
  load(task, lp);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  const zolmatest::Problem p = zolmatest::gather(task);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-9);
  EXPECT_LE(c.pviol, 1e-9);
  EXPECT_LE(c.dviol, 1e-9);
  // x = (2, 1, 0, 0): x1 basic, x2 at its upper bound, x3 and x4 at their
  // lower bounds with reduced costs 2 and 4.
  EXPECT_NEAR(c.pobj, -4.0, 1e-9);
  std::vector<ZLMint32t> skx(4);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(skx, (std::vector<ZLMint32t>{ZLM_SK_BAS, ZLM_SK_UPR, ZLM_SK_LOW, ZLM_SK_LOW}));
  EXPECT_EQ(s.slx[0], 0.0);
  EXPECT_EQ(s.sux[0], 0.0);
  EXPECT_EQ(s.slx[1], 0.0);
  EXPECT_NEAR(s.sux[1], 1.0, 1e-9);
  for (int32_t j = 2; j < 4; ++j) EXPECT_EQ(s.sux[j], 0.0) << j;
  EXPECT_NEAR(s.slx[2], 2.0, 1e-9);
  EXPECT_NEAR(s.slx[3], 4.0, 1e-9);
}

}  // namespace
