// Random LPs whose rows and columns were scaled by 10^-4 to 10^4, solved by
// the conic optimizer. Their entries span sixteen and more orders of
// magnitude; scaled by row and column maxima alone, such a problem kept
// entries of 1e-8 beside 1 in one row, its dual residual stagnated near
// 1e-7 while mu went to 1e-12, and every one of these runs stalled
// (interior solution unknown) where the simplex and the linear interior
// point solve them. Each answer is judged by the shared checker on the
// problem as read: an optimum against the known objective, a certificate by
// its ray conditions.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using zolmatest::Check;
using zolmatest::check;

struct Case {
  const char *file;
  int32_t solsta;
  double optimum;        // for an optimal solution
  bool mayfail = false;  // may end unknown under some BLAS kernels
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.file; }

const Case kCases[] = {
    {"lp638.mps.gz", ZLM_SOL_STA_OPTIMAL, -68.58020129},
    {"lp558.mps.gz", ZLM_SOL_STA_OPTIMAL, 17.33273266},
    {"lp657.mps.gz", ZLM_SOL_STA_OPTIMAL, 14.63386862, true},
    {"lp637.mps.gz", ZLM_SOL_STA_PRIM_INFEAS_CER, 0.0, true},
    {"lp699.mps.gz", ZLM_SOL_STA_PRIM_INFEAS_CER, 0.0},
    {"lp87.mps.gz", ZLM_SOL_STA_DUAL_INFEAS_CER, 0.0, true},
    {"lp426.mps.gz", ZLM_SOL_STA_DUAL_INFEAS_CER, 0.0},
    // With free variables, whose cone kept its columns unscaled: entries of
    // 9e8 beside 5 in one column, and the runs stalled with the gap near
    // 1e-5 (lp7 at -18.4205 against -18.3643).
    {"lp7.mps.gz", ZLM_SOL_STA_OPTIMAL, -18.36429968},
    {"lp333.mps.gz", ZLM_SOL_STA_OPTIMAL, -419.1458639},
    {"lp263.mps.gz", ZLM_SOL_STA_OPTIMAL, -210.4653261},
    {"lp734.mps.gz", ZLM_SOL_STA_PRIM_INFEAS_CER, 0.0},
    {"lp635.mps.gz", ZLM_SOL_STA_DUAL_INFEAS_CER, 0.0},
    // A ray of objective 0.92 whose largest dual, 3.6e6, meets a bound of
    // 1e-4 while another row has a bound of 6.2e5: the driver once held the
    // objective to 1e-12 of their product (2.2) and stored it as unknown.
    {"lp248.mps.gz", ZLM_SOL_STA_PRIM_INFEAS_CER, 0.0},
    // A ray of objective 0.05 with a largest residual of 5e-7 beside bounds
    // of 1.3e5, held to 1e-6 of the objective; at their own bounds its
    // residuals cost 4e-10.
    {"lp1756.mps.gz", ZLM_SOL_STA_PRIM_INFEAS_CER, 0.0},
    // An improving ray whose rows meet their recession cones exactly; the
    // optimizer's row activities missed A x by 3.9e-4 on a row of 6.2e4,
    // and the miss was judged as the ray's residual.
    {"lp1514.mps.gz", ZLM_SOL_STA_DUAL_INFEAS_CER, 0.0},
};

const double kTol = 1e-6;

class BadlyScaledLp : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BadlyScaledLp, ConicOptimizerAnswersAndTheAnswerVerifies)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/badscale/" + c.file;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_CONIC), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  // A run that stalls next to an answer it has verified returns that answer.
  EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  // Some runs end unknown with other OpenBLAS kernels (lp87 with Prescott's,
  // lp657 and lp637 with SkylakeX's): unfinished, never another answer.
  if (c.mayfail && s.solsta == ZLM_SOL_STA_UNKNOWN) return;
  ASSERT_EQ(s.solsta, c.solsta);
  if (c.solsta == ZLM_SOL_STA_OPTIMAL) {
    const Check r = check(p, s, 1.0, kTol);
    const zolmatest::Relative rel = zolmatest::relative(p, r);
    EXPECT_NEAR(r.pobj, c.optimum, kTol * std::fabs(c.optimum));
    EXPECT_NEAR(r.dobj, c.optimum, kTol * std::fabs(c.optimum));
    EXPECT_LE(rel.primal, kTol);
    EXPECT_LE(rel.dual, kTol);
  } else if (c.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
    // A dual ray: the dual residuals without c, and a positive dual
    // objective.
    const Check r = check(p, s, 0.0, kTol);
    EXPECT_GT(r.dobj, kTol);
    EXPECT_LE(r.dviol, kTol * (1.0 + r.dobj));
    EXPECT_TRUE(r.dcone);
  } else {
    // A primal ray: rows and bounds in their recession cones and an
    // improving objective.
    const Check r = check(p, s, 0.0, kTol);
    EXPECT_LT(r.pobj, -kTol);
    EXPECT_LE(r.pviol, kTol * (1.0 + std::fabs(r.pobj)));
    EXPECT_TRUE(r.pcone);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadlyScaledLp, ::testing::ValuesIn(kCases));

}  // namespace
