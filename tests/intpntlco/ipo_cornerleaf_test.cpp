// A leaf LP of a mixed-integer run whose one row mixes the entries 2e6
// and 3e-6: 2e6·x6 + 3e-6·x7 = b - (x2 + 3·x4) with x6 >= -3.5 and
// x7 >= -3. In decimals b makes the two lower bounds the one feasible
// point; the double nearest to b lies 3.0e-10 below the row's smallest
// activity on the box, so the problem as stored is infeasible, by 4e-17 of
// its right-hand side. Dual feasibility asks |y| >= 1.5/3e-6 = 5e5 (x7's
// reduced cost), so the row's 3.0e-10 puts at least 1.5e-4 between the
// objectives of a complementary pair: the iterates, whose complementarity
// goes to zero, keep a relative gap of 6.3e-6 or more, beyond the gap
// tolerance and beyond the near-optimal level. (Only a point that keeps a
// complementarity of 1.5e-4 to balance the row closes the gap, and the
// steps pass such a point within one step.) A Farkas vector is no better:
// its objective is 4e-17 of the products it is formed from. The interior
// point stalls and claims neither (72 of the 720 leaves of the run, all of
// this kind).
//
// Moved up to leave the row an interior (x7 = -1 at the optimum), the same
// leaf has an optimum, which the interior point reaches to the last digits
// although x7 is fixed by an entry of 3e-6 beside one of 2e6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using zolmatest::finitemax;

struct Case {
  const char *name;
  double rhs;
  bool folded;  // the fixed columns moved into the right-hand side
  bool corner;
  double optimum;  // of the stored data, in exact arithmetic (interior cases)
  // The duals' rounding may leave them beyond the dual tolerance, and the
  // run then ends without a claim (interior cases).
  bool mayholdback;
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

class IpoCornerLeaf : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(IpoCornerLeaf, NoClaimBeyondWhatTheDataAllows)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/scaled_leaf_reduced_cost.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  // x2 = 2 and x4 = -1 give the row -1; the subtraction is exact.
  double b = c.rhs;
  if (c.folded) {
    const ZLMint32t fixed[] = {0, 1, 2, 3, 4};
    b -= 2.0 - 3.0;
    ASSERT_EQ(ZLM_removevars(task, 5, fixed), 0);
  }
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, b, b), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  const double bscale =
      1.0 + std::max({finitemax(p.blc), finitemax(p.buc), finitemax(p.blx), finitemax(p.bux)});
  const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
  if (c.corner) {
    // The premise: the stored right-hand side is below the smallest
    // activity, by about 3e-10 (in this order only the last sum rounds).
    const double below = ((c.folded ? b : b + 1.0) + 7e6) + 3e-6 * 3.0;
    EXPECT_NEAR(below, -3.0e-10, 1e-11);
    EXPECT_EQ(trm, ZLM_RES_TRM_STALL);
    EXPECT_NE(s.solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_NE(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    return;
  }
  // The interior point's primal is the optimum: x7 to the rounding of the
  // row, and so the objective to 1e-9 of it. With the fixed columns folded
  // the shifts of x6 and x7 meet in one row: 3e-6 * 1 taken off b before
  // 2e6 * -3.5 rounds at 7e6 and moves the row by 2e-10, the objective by
  // 1e-4. The dual objective of its duals (y = 5e5, a reduced cost of 1e12
  // on x6) sums products of 3.5e12 to about 20, which a sum in double
  // leaves 5e-4 off. Summed exactly it is as near the primal's as duals
  // rounded to double can be (1.6e-4 off, an epsilon of its terms being
  // 1.6e-3), and the run claims the optimum.
  EXPECT_LE(r.pviol, 1e-9 * bscale);
  EXPECT_NEAR(r.pobj, c.optimum, 1e-9 * std::fabs(c.optimum));
  const zolmatest::Relative rel = zolmatest::relative(p, r);
  if (c.mayholdback && trm != ZLM_RES_OK) {
    // Folded, the duals balance a reduced cost of 1e12 on x6 by y = 5e5,
    // whose rounding to double leaves a column residual of up to 2e-4:
    // under some kernels the run's last duals keep 5e-5 of it (relative),
    // beyond the dual tolerance, and the run ends without a claim. The
    // primal above is the optimum all the same.
    EXPECT_EQ(trm, ZLM_RES_TRM_STALL);
    EXPECT_NE(s.solsta, ZLM_SOL_STA_OPTIMAL);
    EXPECT_GT(rel.dual, 1e-8);
    return;
  }
  EXPECT_EQ(trm, ZLM_RES_OK);
  EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_LE(rel.gap, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(
    Leaves, IpoCornerLeaf,
    ::testing::Values(
        Case{"CornerOnly", -7000001.000009, false, true, 0.0, false},
        Case{"CornerOnlyFolded", -7000001.000009, true, true, 0.0, false},
        Case{"ThinInterior", -7000001.000003, false, false, -19.999895006418228, false},
        Case{"ThinInteriorFolded", -7000001.000003, true, false, 2.000104993581772, true}));

}  // namespace
