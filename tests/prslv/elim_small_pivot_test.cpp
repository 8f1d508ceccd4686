// An equation -1e5 x2 - 1e-7 x3 = -300000.0000004 that the eliminator's
// doubleton block took with x2 as the root: postsolve computed x3 from it,
// which magnifies x2's rounding by 1e12, and every optimizer's basic answer
// with presolve on came back optimal with x3 at its upper bound 4 in its
// status and 4.00019 in value. The eliminator leaves a row whose pivot lies
// that far below the root's entry; each answer must meet the bounds and
// carry a valid basis.
#include <gtest/gtest.h>

#include <vector>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

using prslvtest::Setting;

class ElimSmallPivot : public ::testing::TestWithParam<Setting> {};

TEST_P(ElimSmallPivot, PresolvedAnswerMeetsTheBounds)
{
  prslvtest::FileTask t;
  ASSERT_NO_FATAL_FAILURE(t.read("prslv/elim_small_pivot.mps"));
  zolmatest::Solution s;
  ASSERT_NO_FATAL_FAILURE(t.solve(GetParam(), ZLM_PRESOLVE_MODE_ON, &s));
  const zolmatest::Problem &p = t.problem;
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  ASSERT_EQ(s.xx.size(), 6u);
  EXPECT_LE(s.xx[3], 4.0 + 1e-9);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-9);
  EXPECT_NEAR(c.pobj, 599933.0, 1e-6);
  EXPECT_LE(c.pviolitem, 1e-9);
  std::vector<int32_t> skc(p.numcon), skx(p.numvar);
  ASSERT_EQ(ZLM_getskc(t.task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(t.task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-9), "");
}

INSTANTIATE_TEST_SUITE_P(
    Optimizers, ElimSmallPivot,
    ::testing::Values(Setting{"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
                      Setting{"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      Setting{"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS}),
    prslvtest::setting_name);

}  // namespace
