// Semidefinite problems whose rows carry factors from 1e-3 to 1e3 (one
// block of order 3 or 4, equality rows in affine conic form, a planted
// optimum). The dual point ends with y near 3e4 and the semidefinite
// objective's entries near 2e3, so the dual residual C - sum_i y_i A_i - S,
// 1e-6 to 2.4e-6 in absolute terms, is about 1e-9 of the objective's size:
// the interior point's relative test is met with room. The driver's own
// check of the answer on the task measured it against the scalar costs
// alone, which a pure semidefinite problem does not have, and withdrew the
// optimal answer. Judged by the shared checker on the problem as read.
#include <gtest/gtest.h>

#include <algorithm>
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
  ZLMint32t form;
};

std::ostream &operator<<(std::ostream &os, const Case &c)
{
  return os << c.file << (c.form == ZLM_SOLVE_DUAL ? " dual" : " primal");
}

const Case kCases[] = {
    {"sdpscaled148.cbf", 1963.8160920111125, ZLM_SOLVE_PRIMAL},
    {"sdpscaled148.cbf", 1963.8160920111125, ZLM_SOLVE_DUAL},
    {"sdpscaled495.cbf", -4201.64912756411, ZLM_SOLVE_PRIMAL},
    {"sdpscaled495.cbf", -4201.64912756411, ZLM_SOLVE_DUAL},
};

const double kTol = 1e-8;

// 1 + the largest magnitude of the objective, its semidefinite entries
// included, and 1 + the largest magnitude of the constants: the sizes the
// dual and the primal side are measured against.
double objectivesize(const zolmatest::Problem &p)
{
  double v = zolmatest::finitemax(p.c);
  for (const zolmatest::Problem::Bar &e : p.barc) v = std::max(v, std::fabs(e.v));
  return 1.0 + v;
}

double constantsize(const zolmatest::Problem &p)
{
  return 1.0 + std::max({zolmatest::finitemax(p.blc), zolmatest::finitemax(p.buc),
                         zolmatest::finitemax(p.blx), zolmatest::finitemax(p.bux),
                         zolmatest::finitemax(p.g)});
}

class BadlyScaledSdp : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BadlyScaledSdp, PointMeetsTheTolerancesOfTheProblemAsRead)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  // The cones within the tolerance of their side's size: the rows of the
  // affine conic constraint on the primal side, C - sum_i y_i A_i on the dual.
  const zolmatest::Check k = zolmatest::check(p, s, 1.0, kTol * constantsize(p));
  EXPECT_TRUE(k.pcone);
  EXPECT_TRUE(zolmatest::check(p, s, 1.0, kTol * objectivesize(p)).dcone);
  const zolmatest::Relative r = zolmatest::relative(p, k);
  EXPECT_LE(r.primal, kTol);
  EXPECT_LE(r.dual, kTol) << "dual residual " << k.dviol;
  EXPECT_LE(r.gap, kTol);
  EXPECT_NEAR(k.pobj, c.optimum, 1e-6 * std::fabs(c.optimum));
}

INSTANTIATE_TEST_SUITE_P(Files, BadlyScaledSdp, ::testing::ValuesIn(kCases));

}  // namespace
