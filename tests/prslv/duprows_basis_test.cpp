// Two rows that presolve finds parallel once other reductions have emptied
// them, each with a slack column, the kept row's own logical basic in the
// reduced problem's basis. The undo makes the kept slack basic; when it
// left the row's logical basic beside it, the two (one direction) wrote one
// basic row less than the problem has rows into the task's basis. Each
// optimizer's basic solution with presolve on is an optimal basis.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

class DupRowsBasis : public ::testing::TestWithParam<prslvtest::Setting> {};

TEST_P(DupRowsBasis, BasicSolutionIsAnOptimalBasis)
{
  prslvtest::FileTask t;
  ASSERT_NO_FATAL_FAILURE(t.read("lp/duprows_basic_logical.mps"));
  zolmatest::Solution s;
  ASSERT_NO_FATAL_FAILURE(t.solve(GetParam(), ZLM_PRESOLVE_MODE_ON, &s));
  const zolmatest::Problem &p = t.problem;
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  // 110 from an exact simplex.
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-9);
  EXPECT_NEAR(c.pobj, 110.0, 1e-9 * 110.0);
  EXPECT_LE(c.pviol, 1e-9);
  EXPECT_LE(c.dviol, 1e-9);
  std::vector<int32_t> skc(p.numcon), skx(p.numvar);
  ASSERT_EQ(ZLM_getskc(t.task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(t.task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-9), "");
}

const prslvtest::Setting kBasic[] = {
    {"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
    {"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
    {"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
};

INSTANTIATE_TEST_SUITE_P(Optimizers, DupRowsBasis, ::testing::ValuesIn(kBasic),
                         prslvtest::setting_name);

}  // namespace
