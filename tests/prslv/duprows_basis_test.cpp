// Rows that presolve finds parallel once other reductions have emptied
// them, each with a slack column, the kept row's own logical basic in the
// reduced problem's basis. The undo makes the kept slack basic; when it
// left the row's logical basic beside it, the two (one direction) wrote one
// basic row less than the problem has rows into the task's basis. The
// freed row's slack takes the place when no dual moved to it
// (duprows_basic_logical); when one did, the freed row keeps its own
// logical, whose dual is 0 while the kept slack has no cost
// (duprows_freed_row_logical, _b: 13 basic entries for 14 rows, 7 for 8).
// A kept slack with a cost leaves no such entry: its basis, singular, is
// refused on the task and the problem solved again as it stands
// (duprows_costed_slack, _b: a column singleton basic beside its row's
// basic logical). Each optimizer's basic solution with presolve on is an
// optimal basis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/checker.h"
#include "presolved_file.h"
#include "zolma.h"

namespace {

// A problem file and its optimum from an exact simplex.
struct Case {
  const char *file;
  double optimum;
};

const Case kCases[] = {
    {"lp/duprows_basic_logical.mps", 110.0},          // the freed slack basic
    {"lp/duprows_freed_row_logical.mps", 15.0},       // the freed row's logical basic
    {"lp/duprows_freed_row_logical_b.mps", -26.625},  // the same
    {"lp/duprows_costed_slack.mps", 11.0},            // solved again as it stands
    {"lp/duprows_costed_slack_b.mps", -41.0},         // the same
};

class DupRowsBasis : public ::testing::TestWithParam<prslvtest::Setting> {};

TEST_P(DupRowsBasis, BasicSolutionIsAnOptimalBasis)
{
  for (const Case &k : kCases) {
    SCOPED_TRACE(k.file);
    prslvtest::FileTask t;
    ASSERT_NO_FATAL_FAILURE(t.read(k.file));
    zolmatest::Solution s;
    ASSERT_NO_FATAL_FAILURE(t.solve(GetParam(), ZLM_PRESOLVE_MODE_ON, &s));
    const zolmatest::Problem &p = t.problem;
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-9);
    EXPECT_NEAR(c.pobj, k.optimum, 1e-9 * std::fmax(1.0, std::fabs(k.optimum)));
    EXPECT_LE(c.pviol, 1e-9);
    EXPECT_LE(c.dviol, 1e-9);
    std::vector<int32_t> skc(p.numcon), skx(p.numvar);
    ASSERT_EQ(ZLM_getskc(t.task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(t.task, ZLM_SOL_BAS, skx.data()), 0);
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-9), "");
  }
}

const prslvtest::Setting kBasic[] = {
    {"interior_basis", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_BAS},
    {"dual_simplex", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
    {"primal_simplex", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
    {"primal_dual_simplex", ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX, ZLM_SOL_BAS},
};

INSTANTIATE_TEST_SUITE_P(Optimizers, DupRowsBasis, ::testing::ValuesIn(kBasic),
                         prslvtest::setting_name);

}  // namespace
