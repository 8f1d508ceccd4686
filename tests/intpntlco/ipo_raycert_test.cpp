// Linear problems with an improving ray whose data span many orders of
// magnitude. The optimizer's test of a ray measures its products A x in
// the scaled problem; rows with a small scale barely enter, and a ray it
// accepts after a few iterations can miss them, once unscaled, a hundred
// times beyond the bound the test holds it to (tolinfeas·|c'x|). A boxed
// column's value in the ray is the residual of its bound row, which the
// reductions of the linear optimizer can magnify outside its bounds. The
// interior-point ray handed to the task holds on the task's own data: its
// columns stay in their recession cones, and its rows meet theirs within
// tolinfeas·|c'x| when the primal form is solved (the optimizer's test of
// the ray) or within the near factor times that when the dual form is (the
// driver's test of the ray mapped back from the dual's Farkas vector).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Case {
  const char *name;
  const char *file;
  int32_t form;
  double tol;  // on the rows, relative to |c'x|
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

class IpoRayCertificate : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(IpoRayCertificate, RayHoldsOnTheTask)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + GetParam().file;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, GetParam().form), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  for (int32_t j = 0; j < p.numvar; ++j) {
    const bool lower = p.bkx[j] == ZLM_BK_LO || p.bkx[j] == ZLM_BK_RA || p.bkx[j] == ZLM_BK_FX;
    const bool upper = p.bkx[j] == ZLM_BK_UP || p.bkx[j] == ZLM_BK_RA || p.bkx[j] == ZLM_BK_FX;
    if (lower) EXPECT_GE(s.xx[j], 0.0) << "column " << j;
    if (upper) EXPECT_LE(s.xx[j], 0.0) << "column " << j;
  }
  const zolmatest::Check r = zolmatest::check(p, s, 0.0, 1e-6);
  ASSERT_LT(r.pobj, 0.0);
  EXPECT_LE(r.pviol, GetParam().tol * -r.pobj);
}

// The default infeasibility tolerance, and that times the default near
// factor.
INSTANTIATE_TEST_SUITE_P(
    Rays, IpoRayCertificate,
    ::testing::Values(Case{"BoxedColumn55", "lpray55.mps.gz", ZLM_SOLVE_PRIMAL, 1e-10},
                      Case{"SmallRowScale50", "lpray50.mps.gz", ZLM_SOLVE_PRIMAL, 1e-10},
                      Case{"SmallRowScale58", "lpray58.mps.gz", ZLM_SOLVE_PRIMAL, 1e-10},
                      Case{"DualForm55", "lpray55.mps.gz", ZLM_SOLVE_DUAL, 1e-8},
                      Case{"DualForm50", "lpray50.mps.gz", ZLM_SOLVE_DUAL, 1e-8},
                      Case{"DualForm58", "lpray58.mps.gz", ZLM_SOLVE_DUAL, 1e-8}));

// Certificates of primal infeasibility of badly scaled LPs. lpfarkas5
// (entries to 6e8, duals to 7e6, b'y = 1.2): the optimizer's residual of a
// row's slack column (4e-15 beside a dual of 1e-3) reached every column of
// the row times its entry when the task's multiplier was taken from the
// slack's duals (2e-6 to 8e-5 on the task's columns). lpfarkas243: the
// optimizer's test in the scaled problem took a certificate that missed a
// column of small scale by 4e-7 beside b'y = 0.6. The certificate handed
// to the task meets the optimizer's test of a certificate there at its
// widest (tolinfeas times the near factor, times b'y), beyond the rounding
// of each column's sum (its terms' count times the unit roundoff times the
// sum of their sizes), with and without the reductions. lpfarkas84
// (infeasible by a small margin, b'y near 2e-5 at the end): the whole point
// shrinks with τ, and the iterate's dual slack keeps τ·c, a fixed part of
// b'y, while y is a certificate once each slack is fitted to it (the
// nonnegative part of −Aᵀy); judged with the iterate's slack the run
// stalled without one.
struct FarkasCase {
  const char *name;
  const char *file;
  int32_t presolve;
};

std::ostream &operator<<(std::ostream &os, const FarkasCase &c) { return os << c.name; }

class IpoFarkasCertificate : public EnvTaskTest,
                             public ::testing::WithParamInterface<FarkasCase> {};

TEST_P(IpoFarkasCertificate, CertificateHoldsOnTheTask)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + GetParam().file;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, GetParam().presolve), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  const zolmatest::Check r = zolmatest::check(p, s, 0.0, 1e-6);
  ASSERT_GT(r.dobj, 0.0);
  const double unit = 0.5 * std::numeric_limits<double>::epsilon();
  for (int32_t i = 0; i < p.numcon; ++i)
    EXPECT_LE(std::fabs(s.y[i] - (s.slc[i] - s.suc[i])) -
                  3.0 * unit * (std::fabs(s.slc[i]) + std::fabs(s.suc[i])),
              1e-8 * r.dobj)
        << "row " << i;
  std::vector<double> res(p.numvar), size(p.numvar), count(p.numvar, 3.0);
  for (int32_t j = 0; j < p.numvar; ++j) {
    res[j] = s.slx[j] - s.sux[j];
    size[j] = std::fabs(s.slx[j]) + std::fabs(s.sux[j]);
  }
  for (size_t t = 0; t < p.aval.size(); ++t) {
    const double v = p.aval[t] * s.y[p.asubi[t]];
    res[p.asubj[t]] += v;
    size[p.asubj[t]] += std::fabs(v);
    count[p.asubj[t]] += 1.0;
  }
  for (int32_t j = 0; j < p.numvar; ++j)
    EXPECT_LE(std::fabs(res[j]) - count[j] * unit * size[j], 1e-8 * r.dobj) << "column " << j;
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, IpoFarkasCertificate,
    ::testing::Values(
        FarkasCase{"SlackResidual5", "lpfarkas5.mps.gz", ZLM_PRESOLVE_MODE_ON},
        FarkasCase{"SlackResidual5AsItStands", "lpfarkas5.mps.gz", ZLM_PRESOLVE_MODE_OFF},
        FarkasCase{"SmallColumnScale243", "lpfarkas243.mps.gz", ZLM_PRESOLVE_MODE_ON},
        FarkasCase{"SmallColumnScale243AsItStands", "lpfarkas243.mps.gz", ZLM_PRESOLVE_MODE_OFF},
        FarkasCase{"SmallMarginAsItStands84", "lpfarkas84.mps.gz", ZLM_PRESOLVE_MODE_OFF}));

// Badly scaled primal infeasible LPs on which the interior point stalls
// short of a certificate (gen3_500, gen3_755: duals growing to 1e22). The
// basis identification that follows cleans the last iterate up to a
// certificate of the simplex engine, whose absolute test in the task's
// units it missed beside rows scaled by 1e6; judged in the scaled units it
// holds, and the basic solution decides the problem: a Farkas vector with
// b'y > 0 whose dual residuals are within 1e-6 of it.
class IpoStallBasicCertificate : public EnvTaskTest,
                                 public ::testing::WithParamInterface<FarkasCase> {};

TEST_P(IpoStallBasicCertificate, BasicSolutionDecides)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + GetParam().file;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, GetParam().presolve), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << "response " << trm;
  const zolmatest::Check r = zolmatest::check(p, s, 0.0, 1e-6);
  ASSERT_GT(r.dobj, 0.0);
  EXPECT_LE(r.dviol, 1e-6 * r.dobj);
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, IpoStallBasicCertificate,
    ::testing::Values(FarkasCase{"Stall500", "lpstall500.mps.gz", ZLM_PRESOLVE_MODE_ON},
                      FarkasCase{"Stall500AsItStands", "lpstall500.mps.gz", ZLM_PRESOLVE_MODE_OFF},
                      FarkasCase{"Stall755", "lpstall755.mps.gz", ZLM_PRESOLVE_MODE_ON},
                      FarkasCase{"Stall755AsItStands", "lpstall755.mps.gz",
                                 ZLM_PRESOLVE_MODE_OFF}));

// A problem infeasible by 1e-4 in a sum of its rows (lpfarkas1300160), on
// one thread: τ and κ went to zero together, and the run stalled with τ =
// 7.6e-6 above κ = 2.2e-6 and |Aᵀy + s| 3e10 times the Farkas test's
// bound; the interior solution was unknown. Going on without the costs,
// the optimizer meets the test within the near factor: the interior
// solution is a certificate, by the checker, with and without basis
// identification. (Without the reductions the continuation's best point
// under some kernels is 200 times the bound, beyond the near factor of
// 100, and the answer there stays unknown.)
class IpoStalledAboveKappa : public EnvTaskTest {};

TEST_F(IpoStalledAboveKappa, GoesOnWithoutTheCostsToACertificate)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/lpfarkas1300160.mps.gz";
  for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
    SCOPED_TRACE(basis == ZLM_BI_ALWAYS ? "with basis identification" : "without");
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << "response " << trm;
    const zolmatest::Check r = zolmatest::check(p, s, 0.0, 1e-9);
    ASSERT_GT(r.dobj, 0.0);
    EXPECT_LE(r.dviol, 1e-8 * r.dobj);
  }
}

// Certificates found in the dual form with the basis identification on,
// where a long step lets the optimal verdict take the relaxed level
// (lpray200030: a ray of norm 1.4e7 beside c'x = -1.4e4; lpfarkas202389,
// whose default form is the dual). Taken at that level too, the dual's
// Farkas vector met its test at 6.5 times the infeasibility tolerance,
// and the ray mapped back missed the driver's test on the task (rows off
// by 1e-3 beside 1.5e-4 allowed), which then solved the primal form again
// without presolve. A certificate is taken at the strict level: the dual
// form's answer is the one the task keeps.
struct RelaxedCase {
  const char *name;
  const char *file;
  int32_t form;
  int32_t solsta;
};

std::ostream &operator<<(std::ostream &os, const RelaxedCase &c) { return os << c.name; }

class IpoRelaxedCertificate : public EnvTaskTest,
                              public ::testing::WithParamInterface<RelaxedCase> {};

TEST_P(IpoRelaxedCertificate, DualFormAnswerIsKept)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + GetParam().file;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, GetParam().form), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1, dual = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual), 0);
  EXPECT_EQ(dual, 1);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(s.solsta, GetParam().solsta);
  const zolmatest::Check r = zolmatest::check(p, s, 0.0, 1e-6);
  if (s.solsta == ZLM_SOL_STA_DUAL_INFEAS_CER) {
    ASSERT_LT(r.pobj, 0.0);
    EXPECT_LE(r.pviol, 1e-8 * -r.pobj);
  } else {
    ASSERT_GT(r.dobj, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(DualForm, IpoRelaxedCertificate,
                         ::testing::Values(RelaxedCase{"Ray200030", "lpray200030.mps.gz",
                                                       ZLM_SOLVE_DUAL, ZLM_SOL_STA_DUAL_INFEAS_CER},
                                           RelaxedCase{"Farkas202389", "lpfarkas202389.mps.gz",
                                                       ZLM_SOLVE_FREE,
                                                       ZLM_SOL_STA_PRIM_INFEAS_CER}));

}  // namespace
