// A dual power-cone problem whose presolved form drives the refinement of
// the Newton solves to trade primal accuracy for a small cut of the dual
// error: the kept directions missed the primal equations by 80 times the
// iterate's primal residual, every step was refused from iteration 11 on,
// and the run ended unknown 2.6e-7 off the optimum that the run without
// presolve reaches. Each answer is judged by the shared checker on the
// problem as read.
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
  ZLMint32t presolve;
};

std::ostream &operator<<(std::ostream &os, const Case &c)
{
  return os << c.file << (c.presolve == ZLM_PRESOLVE_MODE_OFF ? " without presolve" : "");
}

const Case kCases[] = {
    {"corefine_dpow.ptf", ZLM_PRESOLVE_MODE_FREE},
    {"corefine_dpow.ptf", ZLM_PRESOLVE_MODE_OFF},
};

// The optimum of both forms of the problem (primal and dual, with and
// without presolve, agree within 5e-9 of it).
const double kOptimum = -82309.7981;
const double kTol = 1e-7;

class RefinedDirections : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RefinedDirections, EndOptimalAtTheOptimum)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, c.presolve), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check k = zolmatest::check(p, s, 1.0, 1e-6);
  EXPECT_TRUE(k.pcone);
  EXPECT_TRUE(k.dcone);
  const zolmatest::Relative r = zolmatest::relative(p, k);
  EXPECT_LE(r.primal, 1e-6);
  EXPECT_LE(r.dual, 1e-6);
  EXPECT_LE(r.gap, 1e-6);
  EXPECT_LE(std::fabs(k.pobj - kOptimum), kTol * std::fabs(kOptimum));
}

INSTANTIATE_TEST_SUITE_P(Files, RefinedDirections, ::testing::ValuesIn(kCases));

}  // namespace
