// An equation -1e5 x2 - 1e-7 x3 = -300000.0000004 that the eliminator's
// doubleton block took with x2 as the root: postsolve computed x3 from it,
// which magnifies x2's rounding by 1e12, and every optimizer's basic answer
// with presolve on came back optimal with x3 at its upper bound 4 in its
// status and 4.00019 in value. The eliminator leaves a row whose pivot lies
// that far below the root's entry; each answer must meet the bounds and
// carry a valid basis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Setting {
  const char *name;
  int32_t optimizer;
};

std::ostream &operator<<(std::ostream &os, const Setting &r) { return os << r.name; }

class ElimSmallPivot : public ::testing::TestWithParam<Setting> {};

TEST_P(ElimSmallPivot, PresolvedAnswerMeetsTheBounds)
{
  const Setting run = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/prslv/elim_small_pivot.mps";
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
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  ASSERT_EQ(s.xx.size(), 6u);
  EXPECT_LE(s.xx[3], 4.0 + 1e-9);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-9);
  EXPECT_NEAR(c.pobj, 599933.0, 1e-6);
  EXPECT_LE(c.pviolitem, 1e-9);
  std::vector<int32_t> skc(p.numcon), skx(p.numvar);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-9), "");
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

INSTANTIATE_TEST_SUITE_P(Optimizers, ElimSmallPivot,
                         ::testing::Values(Setting{"interior_basis", ZLM_OPTIMIZER_INTPNT},
                                           Setting{"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX},
                                           Setting{"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX}),
                         [](const ::testing::TestParamInfo<Setting> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
