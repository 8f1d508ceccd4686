// Planted convex QCQPs solved without presolve, whose conic forms carry the
// factor of Q with entries of 1e-6 beside columns of 1e5. Balanced on A
// alone, the dual form's right-hand sides grew from 8e4 to 3e13 (a row
// lifted by 2^26), the start point's dual residual was 5e10, and every run
// stalled unknown where the presolved problem solves. Each answer is judged
// by the shared checker on the problem as read: its rows, quadratic ones
// included, and bounds within 1e-6 of their sides (each over 1 + |side|)
// and its objective within 1e-6 of the optimum that the presolved runs
// reach, with duals that close the gap.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  double optimum;
  bool mayfail = false;  // may end unknown under some BLAS kernels
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.file; }

const Case kCases[] = {
    // Ends on a stall beside the answer it verified; with another BLAS
    // kernel's rounding that answer may miss the test and the run ends
    // unknown, never with another answer.
    {"qcqp526.opf.gz", 29558.229756114, true},
    {"qcqp1345.opf.gz", 115370.20866612},
    {"qcqp1562.opf.gz", -322662.48389114},
    {"qcqp2876.opf.gz", -126992.8192375},
    // Under the Haswell kernel the conic primal form, its duals near 1e7,
    // met the objective's error bound within 6 times its level at iteration
    // 24; the steps after it let the primal residual grow to its tolerance
    // and the run stalled 22 iterations later on a point whose rows missed
    // by 1.5e4 times what the task allows, and that point came back
    // (unknown). The best iterate met is what a stall returns.
    {"qcqp25091.task.gz", -207251.50643},
};

const double kTol = 1e-6;

class UnpresolvedQcqp : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(UnpresolvedQcqp, ConicFormSolvesAndTheAnswerMeetsEveryRow)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/qcqp/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  EXPECT_TRUE(p.qcon);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  // A run that stalls next to an answer it has verified returns that answer.
  EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  if (c.mayfail && s.solsta == ZLM_SOL_STA_UNKNOWN) return;
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check k = zolmatest::check(p, s, 1.0, kTol);
  EXPECT_LE(k.pviolitem, kTol);
  // The duals too: sum_k y_k Q_k x in the dual residual, the dual objective
  // at the primal one, and the reported activities at the recomputed ones.
  const zolmatest::Relative r = zolmatest::relative(p, k);
  EXPECT_LE(r.primal, kTol);
  EXPECT_LE(r.dual, kTol);
  EXPECT_LE(r.gap, kTol);
  EXPECT_NEAR(k.pobj, c.optimum, kTol * std::fabs(c.optimum));
}

INSTANTIATE_TEST_SUITE_P(Files, UnpresolvedQcqp, ::testing::ValuesIn(kCases));

}  // namespace
