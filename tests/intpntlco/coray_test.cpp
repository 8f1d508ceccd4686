// A single cone with no rows whose costs are the rounding of zero, c =
// (-3.6e-15, 7.1e-15, 1.4e-14), solved without presolve. At the start
// point the ray x = e has no residual at all and c'x < 0, so the
// infeasibility test alone took it for a certificate of dual infeasibility
// at iteration 0 (which the driver then refused on the task's scale: status
// unknown). Its c'x lies below the rounding level of a cost of size 1 times
// x, so the run must go on to the optimum of 0, the answer the same cone
// with costs of exactly 0 gets. Judged by the shared checker on the
// problem as read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  ZLMint32t form;
};

std::ostream &operator<<(std::ostream &os, const Case &c)
{
  return os << c.file << (c.form == ZLM_SOLVE_DUAL ? " dual" : " primal");
}

const Case kCases[] = {
    {"tinycost_q.cbf", ZLM_SOLVE_PRIMAL}, {"tinycost_q.cbf", ZLM_SOLVE_DUAL},
    {"tinycost_r.cbf", ZLM_SOLVE_PRIMAL}, {"tinycost_r.cbf", ZLM_SOLVE_DUAL},
    {"tinycost_e.cbf", ZLM_SOLVE_PRIMAL}, {"tinycost_e.cbf", ZLM_SOLVE_DUAL},
};

const double kTol = 1e-8;

class RoundingCosts : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RoundingCosts, ConeWithoutRowsEndsOptimalNotWithARay)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check k = zolmatest::check(p, s, 1.0, kTol);
  EXPECT_TRUE(k.pcone);
  EXPECT_TRUE(k.dcone);
  const zolmatest::Relative r = zolmatest::relative(p, k);
  EXPECT_LE(r.primal, kTol);
  EXPECT_LE(r.dual, kTol);
  EXPECT_LE(r.gap, kTol);
  EXPECT_NEAR(k.pobj, 0.0, kTol);
}

INSTANTIATE_TEST_SUITE_P(Files, RoundingCosts, ::testing::ValuesIn(kCases));

}  // namespace
