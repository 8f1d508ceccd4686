// Linear problems with an improving ray whose data span many orders of
// magnitude. The optimizer's test of a ray measures its products A x in
// the scaled problem; rows with a small scale barely enter, and a ray it
// accepts after a few iterations can miss them, once unscaled, a hundred
// times beyond the bound the test holds it to (tolinfeas·|c'x|). A boxed
// column's value in the ray is the residual of its bound row, which the
// reductions of the linear optimizer can magnify outside its bounds. The
// interior-point ray handed to the task holds on the task's own data: its
// columns stay in their recession cones, and its rows meet theirs within
// tolinfeas·|c'x| when the primal form is solved (the optimizer's test of
// the ray) or within the near factor times that when the dual form is (the
// driver's test of the ray mapped back from the dual's Farkas vector).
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

struct Case {
  const char *name;
  const char *file;
  int32_t form;
  double tol;  // on the rows, relative to |c'x|
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

class IpoRayCertificate : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(IpoRayCertificate, RayHoldsOnTheTask)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + GetParam().file;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, GetParam().form), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  for (int32_t j = 0; j < p.numvar; ++j) {
    const bool lower = p.bkx[j] == ZLM_BK_LO || p.bkx[j] == ZLM_BK_RA || p.bkx[j] == ZLM_BK_FX;
    const bool upper = p.bkx[j] == ZLM_BK_UP || p.bkx[j] == ZLM_BK_RA || p.bkx[j] == ZLM_BK_FX;
    if (lower) EXPECT_GE(s.xx[j], 0.0) << "column " << j;
    if (upper) EXPECT_LE(s.xx[j], 0.0) << "column " << j;
  }
  const zolmatest::Check r = zolmatest::check(p, s, 0.0, 1e-6);
  ASSERT_LT(r.pobj, 0.0);
  EXPECT_LE(r.pviol, GetParam().tol * -r.pobj);
}

// The default infeasibility tolerance, and that times the default near
// factor.
INSTANTIATE_TEST_SUITE_P(
    Rays, IpoRayCertificate,
    ::testing::Values(Case{"BoxedColumn55", "lpray55.mps.gz", ZLM_SOLVE_PRIMAL, 1e-10},
                      Case{"SmallRowScale50", "lpray50.mps.gz", ZLM_SOLVE_PRIMAL, 1e-10},
                      Case{"SmallRowScale58", "lpray58.mps.gz", ZLM_SOLVE_PRIMAL, 1e-10},
                      Case{"DualForm55", "lpray55.mps.gz", ZLM_SOLVE_DUAL, 1e-8},
                      Case{"DualForm50", "lpray50.mps.gz", ZLM_SOLVE_DUAL, 1e-8},
                      Case{"DualForm58", "lpray58.mps.gz", ZLM_SOLVE_DUAL, 1e-8}));

}  // namespace
