// The interior point on a dual form, seen on the problem that shows its
// weak spot: greenbea solved as its dual. The optimizer's primal rows are
// greenbea's columns, and their multipliers are greenbea's primal values,
// up to 3e8. Near the optimum one of those rows (a free column of the
// dual and two columns at their bound) keeps a residual that no direction
// removes, the run stalls with a primal residual of 3e-7 relative to
// 1 + ‖b‖∞, and the near-optimality test after the loop accepts the point:
// its objective is 1.3e-3 off the optimum, and mapped back its dual
// residual is 7e-5 relative to 1 + ‖c‖∞. Whatever the optimizer calls that
// point, a solution the task hands out as optimal must hold on the task's
// problem, with basis identification and without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

using zolmatest::finitemax;

constexpr double kOptimum = -72555248.13;

struct Case {
  const char *name;
  ZLMint32t basis;  // ZLM_IPAR_INTPNT_BASIS
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

class IpoDualForm : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(IpoDualForm, GreenbeaSolutionsCalledOptimalHoldOnTheTask)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/greenbea.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, GetParam().basis), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
  const double bscale =
      1.0 + std::max({finitemax(p.blc), finitemax(p.buc), finitemax(p.blx), finitemax(p.bux)});
  const double cscale = 1.0 + finitemax(p.c);
  int optimal = 0;
  for (ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
    SCOPED_TRACE(which == ZLM_SOL_ITR ? "interior" : "basic");
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, which, &defined), 0);
    if (!defined) continue;
    const zolmatest::Solution s = zolmatest::fetch(task, p, which);
    if (s.solsta != ZLM_SOL_STA_OPTIMAL) continue;
    ++optimal;
    const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
    EXPECT_LE(r.pviol, 1e-6 * bscale);
    EXPECT_LE(r.dviol, 1e-6 * cscale);
    const double tol = which == ZLM_SOL_BAS ? 1e-8 : 1e-7;
    EXPECT_NEAR(r.pobj, kOptimum, tol * std::fabs(kOptimum));
    EXPECT_NEAR(r.dobj, kOptimum, 1e-7 * std::fabs(kOptimum));
  }
  // The task's problem is solved in the end: the answer is there, not only
  // withheld.
  EXPECT_GE(optimal, 1);
}

INSTANTIATE_TEST_SUITE_P(Basis, IpoDualForm,
                         ::testing::Values(Case{"identified", ZLM_BI_ALWAYS},
                                           Case{"interior_only", ZLM_BI_NEVER}),
                         [](const ::testing::TestParamInfo<Case> &i) { return i.param.name; });

}  // namespace
