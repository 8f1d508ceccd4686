// An infeasible problem whose presolve fixes a variable through an equation
// with a small entry: 3e-6 x2 = 0 forces x2 to its own lower bound 0. The
// Farkas multiplier of x2 belongs on that bound; moved onto the equation it
// is divided by 3e-6 and, through the entry -2e6 of x1 there, onto the
// equation -2 x1 = 0 that fixed x1 first, a certificate of size 5e11 whose
// value 2 is lost in its rounding. Each optimizer's certificate with
// presolve on must stay at the size of the one it needs (y = 1 on the row
// -2 x0 - 1.5 x2 >= 6, with the bounds of x0 and x2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Setting {
  const char *name;
  int32_t optimizer;
  int32_t whichsol;
};

std::ostream &operator<<(std::ostream &os, const Setting &r) { return os << r.name; }

class ForcingCertificate : public ::testing::TestWithParam<Setting> {};

TEST_P(ForcingCertificate, PresolvedCertificateKeepsItsSize)
{
  const Setting run = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/prslv/forcing_eq_smallentry.mps";
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, run.optimizer), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p, run.whichsol);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  double largest = 0.0;
  for (const std::vector<double> *v : {&s.y, &s.slc, &s.suc, &s.slx, &s.sux})
    for (double e : *v) largest = std::max(largest, std::fabs(e));
  EXPECT_LE(largest, 10.0);
  const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
  EXPECT_GE(c.dobj, 0.1 * largest);
  EXPECT_LE(c.dviol, 1e-9 * largest);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

// After a forcing row, two rows miss their bounds: a singleton row by 1e-5
// beside an entry 1e7 of a fixed column, and an empty row by 2 beside
// entries near 1. Presolve certifies the one whose margin is larger against
// its entries: value over size 5e-7 rather than 1e-12.
TEST_P(ForcingCertificate, RowOfTheLargerRelativeMarginCertifies)
{
  const Setting run = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/prslv/forcing_cert_smallmargin.mps";
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, run.optimizer), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p, run.whichsol);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  double largest = 0.0;
  for (const std::vector<double> *v : {&s.y, &s.slc, &s.suc, &s.slx, &s.sux})
    for (double e : *v) largest = std::max(largest, std::fabs(e));
  const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-9);
  EXPECT_GE(c.dobj, 1e-7 * largest);
  EXPECT_LE(c.dviol, 1e-9 * largest);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

INSTANTIATE_TEST_SUITE_P(
    Optimizers, ForcingCertificate,
    ::testing::Values(Setting{"interior", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
                      Setting{"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
                      Setting{"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      Setting{"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS}),
    [](const ::testing::TestParamInfo<Setting> &info) { return std::string(info.param.name); });

}  // namespace
