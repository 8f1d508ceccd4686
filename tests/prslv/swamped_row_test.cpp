// A doubleton equality whose substitution would move a large constant into
// a row of small entries and bounds. The presolve keeps such a pair, so that
// each optimizer's answer with presolve on is the exact optimum, as it is
// with presolve off, and not one that the magnified rounding moved.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Setting {
  const char *name;
  int32_t optimizer;
  int32_t whichsol;
};

std::ostream &operator<<(std::ostream &os, const Setting &r) { return os << r.name; }

class SwampedRow : public ::testing::TestWithParam<Setting> {};

TEST_P(SwampedRow, PresolvedAnswerIsTheExactOptimum)
{
  const Setting run = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/swamped_row.mps";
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
  EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  ASSERT_EQ(s.xx.size(), 3u);
  EXPECT_NEAR(s.xx[1], 0.0, 1e-12);
  EXPECT_NEAR(s.xx[2], 4.0, 1e-9);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-9);
  EXPECT_NEAR(c.pobj, 4.0, 1e-9);
  EXPECT_LE(c.pviol, 1e-9);
  EXPECT_LE(c.dviol, 1e-9);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

INSTANTIATE_TEST_SUITE_P(
    Optimizers, SwampedRow,
    ::testing::Values(Setting{"interior", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
                      Setting{"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
                      Setting{"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      Setting{"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS}),
    [](const ::testing::TestParamInfo<Setting> &info) { return std::string(info.param.name); });

}  // namespace
