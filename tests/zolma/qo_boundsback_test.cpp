// An answer of the conic form that leaves a variable just past its bound,
// as presolve's way back can (a doubleton block gives the kept variable the
// bounds of the eliminated one scaled down by the ratio of their
// coefficients, so a bound residual of 1e-10 on it comes back as 1e-6 on
// the eliminated one): the mapping onto the task puts the variable on its
// bound when that cuts the task's primal violation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prslv/afcoco.h"
#include "task_fixture.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/zolmasol.h"

namespace {

class QoBoundsBackTest : public TaskTest {};

// Minimize 1/2 (x1^2 + x2^2) with x1 >= 1.5 (in no row) and x2 = 2 through
// row 0: the optimum is x = (1.5, 2), the row's dual 2 and x1's bound dual
// 1.5. The conic form has the columns x1, x2, u, t, y1, y2 and the rows: the
// task's row, then x - y = 0.
TEST_F(QoBoundsBackTest, VariablePastItsBoundComesBackOnIt)
{
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 1.5, 0.0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_FR, 0.0, 0.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 1, 1.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 2.0, 2.0), 0);
  const int32_t q[] = {0, 1};
  const double v[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putqobj(task, 2, q, q, v), 0);
  qoconict p;
  ASSERT_EQ(zolmaqo_buildconic(task, 1, 0, 0, &p), 0);
  ASSERT_EQ(p.numvar, 6);
  ASSERT_EQ(p.numcon, 3);

  // The run's answer, 1e-6 past x1's bound and otherwise optimal.
  const double x1 = 1.5 - 1e-6;
  qosolutiont s;
  s.prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  s.solsta = ZLM_SOL_STA_OPTIMAL;
  s.skc.assign(p.numcon, ZLM_SK_BAS);
  s.skx.assign(p.numvar, ZLM_SK_BAS);
  s.xx = {x1, 2.0, 1.0, 0.5 * (x1 * x1 + 4.0), x1, 2.0};
  s.xc = {2.0, 0.0, 0.0};
  s.y = {2.0, -1.5, -2.0};
  s.slc = {2.0, 0.0, 0.0};
  s.suc.assign(p.numcon, 0.0);
  s.slx = {1.5, 0.0, 0.0, 0.0, 0.0, 0.0};
  s.sux.assign(p.numvar, 0.0);
  s.conestatus = {0};
  ASSERT_EQ(zolmaqo_mapsolution(task, p, s), 0);

  std::vector<double> xx(2), xc(1);
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xx.data()), 0);
  ASSERT_EQ(ZLM_getxc(task, ZLM_SOL_ITR, xc.data()), 0);
  EXPECT_EQ(xx[0], 1.5);
  EXPECT_NEAR(xx[1], 2.0, 1e-12);
  EXPECT_NEAR(xc[0], 2.0, 1e-12);
  double pobj = 0, pcon = 0, pvar = 0, pbar = 0, pcone = 0, pitg = 0;
  double dobj = 0, dcon = 0, dvar = 0, dbar = 0, dcone = 0;
  ASSERT_EQ(ZLM_getsolutioninfo(task, ZLM_SOL_ITR, &pobj, &pcon, &pvar, &pbar, &pcone, &pitg, &dobj,
                                &dcon, &dvar, &dbar, &dcone),
            0);
  EXPECT_LE(std::max(pcon, pvar), 1e-12);
  EXPECT_LE(std::max(dcon, dvar), 1e-12);
  EXPECT_NEAR(pobj, 3.125, 1e-12);
  EXPECT_NEAR(dobj, 3.125, 1e-12);
  EXPECT_EQ(zolmasol_getsolsta(task, ZLM_SOL_ITR), ZLM_SOL_STA_OPTIMAL);
  zolmaqo_freeconic(&p);
}

}  // namespace
