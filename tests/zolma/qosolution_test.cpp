// Mapping of a conic answer back onto a quadratic task, on hand-made
// answers: activities in task terms, status keys from the cone status, the
// dual scaling with the objective's sign, activities of free quadratic rows,
// and the certificate variables recovered from the duals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prslv/afcoco.h"
#include "task_fixture.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/zolmasol.h"

namespace {

class QoSolutionTest : public TaskTest {
protected:
  // x1 free, constraint 0: 1/2 x1^2 <= bound; optionally a free row 1 with
  // x1 + 1/2 x1^2.
  void build(double bound, bool freerow, qoconict &p)
  {
    ASSERT_EQ(ZLM_appendvars(task, 1), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_FR, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
    ASSERT_EQ(ZLM_appendcons(task, freerow ? 2 : 1), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, bound), 0);
    const int32_t q[] = {0};
    const double v[] = {1.0};
    ASSERT_EQ(ZLM_putqconk(task, 0, 1, q, q, v), 0);
    if (freerow) {
      ASSERT_EQ(ZLM_putqconk(task, 1, 1, q, q, v), 0);
      ASSERT_EQ(ZLM_putaij(task, 1, 0, 1.0), 0);
    }
    ASSERT_EQ(zolmaqo_buildconic(task, 1, 1, 1, &p), 0);
  }
  static qosolutiont answer(const qoconict &p)
  {
    qosolutiont s;
    s.skc.assign(p.numcon, ZLM_SK_BAS);
    s.skx.assign(p.numvar, ZLM_SK_BAS);
    s.xc.assign(p.numcon, 0.0);
    s.xx.assign(p.numvar, 0.0);
    s.y.assign(p.numcon, 0.0);
    s.slc.assign(p.numcon, 0.0);
    s.suc.assign(p.numcon, 0.0);
    s.slx.assign(p.numvar, 0.0);
    s.sux.assign(p.numvar, 0.0);
    s.conestatus.assign(p.cones->count, 0);
    return s;
  }
};

TEST_F(QoSolutionTest, ActivitiesStatusKeysAndDuals)
{
  qoconict p;
  build(4.0, true, p);
  ASSERT_EQ(p.numvar, 4);  // x1, u, t, y1
  const double x = 2.0 * std::sqrt(2.0);
  qosolutiont s = answer(p);
  s.prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  s.solsta = ZLM_SOL_STA_OPTIMAL;
  s.xx = {x, 1.0, 4.0, x};
  s.xc = {4.0, 123.0, 0.0};  // row 1 is free: its activity is recomputed
  s.y = {1.0, 7.0, 0.5};
  s.suc = {1.0, 7.0, 0.0};
  s.conestatus = {8};
  // The made-up answer is no optimum of the problem: this test follows the
  // mapping, so the check of the optimal label on the result is widened away.
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS, 1.0), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP, 1.0), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_NEAR_REL, 1e10), 0);
  ASSERT_EQ(zolmaqo_mapsolution(task, p, s), 0);
  std::vector<double> xc(2), y(2), suc(2), xx(1);
  std::vector<int32_t> skc(2);
  ASSERT_EQ(ZLM_getxc(task, ZLM_SOL_ITR, xc.data()), 0);
  ASSERT_EQ(ZLM_gety(task, ZLM_SOL_ITR, y.data()), 0);
  ASSERT_EQ(ZLM_getsuc(task, ZLM_SOL_ITR, suc.data()), 0);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_ITR, skc.data()), 0);
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xx.data()), 0);
  EXPECT_NEAR(xc[0], 4.0, 1e-12);
  EXPECT_NEAR(xc[1], x + 4.0, 1e-12);
  EXPECT_EQ(skc[0], ZLM_SK_UPR);
  EXPECT_EQ(y[0], -1.0);  // maximization: the duals change sign
  EXPECT_EQ(suc[0], -1.0);
  EXPECT_EQ(y[1], 0.0);   // free row
  EXPECT_EQ(xx[0], x);
  EXPECT_EQ(zolmasol_getsolsta(task, ZLM_SOL_ITR), ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(zolmasol_getprosta(task, ZLM_SOL_ITR), ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  zolmaqo_freeconic(&p);
}

TEST_F(QoSolutionTest, CertificateVariablesFromDuals)
{
  qoconict p;
  build(-1.0, false, p);
  qosolutiont s = answer(p);
  s.prosta = ZLM_PRO_STA_PRIM_INFEAS;
  s.solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  s.y = {-1.0, 0.5};
  ASSERT_EQ(zolmaqo_mapsolution(task, p, s), 0);
  double xx = 0.0;
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, &xx), 0);
  EXPECT_DOUBLE_EQ(xx, -0.5);
  EXPECT_EQ(zolmasol_getsolsta(task, ZLM_SOL_ITR), ZLM_SOL_STA_PRIM_INFEAS_CER);

  // A dual of the wrong sign makes the gathered matrix indefinite: the
  // answer is refused and no status is stored.
  ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITR), 0);
  s = answer(p);
  s.solsta = ZLM_SOL_STA_PRIM_INFEAS_CER;
  s.y = {1.0, 0.5};
  EXPECT_EQ(zolmaqo_mapsolution(task, p, s), ZLM_RES_ERR_FINAL_SOLUTION);
  EXPECT_EQ(zolmasol_getsolsta(task, ZLM_SOL_ITR), ZLM_SOL_STA_UNKNOWN);
  zolmaqo_freeconic(&p);
}

TEST_F(QoSolutionTest, ObjectiveValueInTaskTerms)
{
  EXPECT_EQ(zolmaqo_objective(task, 0, 0.5, 1.0, 3.0), 8.0);
  EXPECT_EQ(zolmaqo_objective(task, 1, 1.0, 0.0, 2.0), 2.0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  EXPECT_EQ(zolmaqo_objective(task, 0, 1.0, -1.0, 3.0), -2.0);
}

// min 1/2 (x1^2 + x2^2) with x1 + x2 = 2, free variables: the optimum is
// x = (1, 1) with the row's dual 1, and in the conic form (x1, x2, u, t, y1,
// y2; rows: the task's row, then x - y = 0) the duals of the rows y = F x
// are s_y = (-1, -1). A solve of the conic dual leaves x off the optimum
// along the row by about the root of the final complementarity while its
// duals are right; the mapping moves x onto F x = -s_y inside the row, so the
// answer meets the quadratic problem's gap. An answer of the primal form is
// stored as it came.
// Minimize 1/2 |x|^2 subject to x1 + x2 = 2: an answer whose variables miss
// F x = -s_y by 1e-3 is moved onto it, in either form.
TEST_F(QoSolutionTest, VariablesMoveOntoTheEpigraphDuals)
{
  struct Case {
    int32_t solveddual;
    double x1;  // the stored first variable
    int32_t solsta;
  };
  const Case cases[] = {{1, 1.0, ZLM_SOL_STA_OPTIMAL}, {0, 1.0, ZLM_SOL_STA_OPTIMAL}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.solveddual);
    ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITR), 0);
    if (task->numvar == 0) {
      ASSERT_EQ(ZLM_appendvars(task, 2), 0);
      ASSERT_EQ(ZLM_appendcons(task, 1), 0);
      for (int32_t j = 0; j < 2; ++j) {
        ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, 0.0, 0.0), 0);
        ASSERT_EQ(ZLM_putaij(task, 0, j, 1.0), 0);
      }
      ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 2.0, 2.0), 0);
      const int32_t q[] = {0, 1};
      const double v[] = {1.0, 1.0};
      ASSERT_EQ(ZLM_putqobj(task, 2, q, q, v), 0);
    }
    qoconict p;
    ASSERT_EQ(zolmaqo_buildconic(task, 1, 0, 0, &p), 0);
    ASSERT_EQ(p.numvar, 6);
    ASSERT_EQ(p.numcon, 3);
    qosolutiont s = answer(p);
    s.prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
    s.solsta = ZLM_SOL_STA_OPTIMAL;
    s.solveddual = c.solveddual;
    s.xx = {1.001, 0.999, 1.0, 1.0000010000000002, 1.001, 0.999};
    s.xc = {2.0, 0.0, 0.0};
    s.y = {1.0, -1.0, -1.0};
    s.slc = {1.0, 0.0, 0.0};
    s.conestatus = {0};
    ASSERT_EQ(zolmaqo_mapsolution(task, p, s), 0);
    std::vector<double> xx(2), xc(1);
    ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xx.data()), 0);
    ASSERT_EQ(ZLM_getxc(task, ZLM_SOL_ITR, xc.data()), 0);
    EXPECT_NEAR(xx[0], c.x1, 1e-12);
    EXPECT_NEAR(xx[0] + xx[1], 2.0, 1e-12);
    EXPECT_NEAR(xc[0], 2.0, 1e-12);
    if (c.solsta >= 0) {
      EXPECT_EQ(zolmasol_getsolsta(task, ZLM_SOL_ITR), c.solsta);
      double pobj = 0.0, dobj = 0.0;
      ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_ITR, &pobj), 0);
      ASSERT_EQ(ZLM_getdualobj(task, ZLM_SOL_ITR, &dobj), 0);
      EXPECT_NEAR(pobj, 1.0, 1e-12);
      EXPECT_NEAR(dobj, 1.0, 1e-12);
    }
    zolmaqo_freeconic(&p);
  }
}

// Minimize 1/2 |x|^2 subject to x1 + x2 = 2 with the exact x = (1, 1) and a
// row dual 1.002 that the conic equations carry through s_y = -1.002: on the
// quadratic problem the reduced costs Q x - y are off by 2e-3 and the gap by
// 4e-3, far from optimal. The row holds x where it is, and the row takes the
// reduced costs into its dual (y = 1, optimal) in either form; an answer of
// the primal form once kept y = 1.002 and was reported unknown.
TEST_F(QoSolutionTest, DualsRecomputedFromQx)
{
  struct Case {
    int32_t solveddual;
    double y;  // the stored row dual
    int32_t solsta;
  };
  const Case cases[] = {{0, 1.0, ZLM_SOL_STA_OPTIMAL}, {1, 1.0, ZLM_SOL_STA_OPTIMAL}};
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  for (int32_t j = 0; j < 2; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, j, 1.0), 0);
  }
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, 2.0, 2.0), 0);
  const int32_t q[] = {0, 1};
  const double v[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putqobj(task, 2, q, q, v), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.solveddual);
    ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITR), 0);
    qoconict p;
    ASSERT_EQ(zolmaqo_buildconic(task, 1, 0, 0, &p), 0);
    ASSERT_EQ(p.numvar, 6);  // x1, x2, u, t, y1, y2
    qosolutiont s = answer(p);
    s.prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
    s.solsta = ZLM_SOL_STA_OPTIMAL;
    s.solveddual = c.solveddual;
    s.xx = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    s.xc = {2.0, 0.0, 0.0};
    s.y = {1.002, -1.002, -1.002};
    s.slc = {1.002, 0.0, 0.0};
    s.conestatus = {0};
    ASSERT_EQ(zolmaqo_mapsolution(task, p, s), 0);
    std::vector<double> xx(2), y(1);
    ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xx.data()), 0);
    ASSERT_EQ(ZLM_gety(task, ZLM_SOL_ITR, y.data()), 0);
    EXPECT_NEAR(xx[0], 1.0, 1e-12);
    EXPECT_NEAR(xx[1], 1.0, 1e-12);
    EXPECT_NEAR(y[0], c.y, 1e-12);
    EXPECT_EQ(zolmasol_getsolsta(task, ZLM_SOL_ITR), c.solsta);
    double dobj = 0.0;
    ASSERT_EQ(ZLM_getdualobj(task, ZLM_SOL_ITR, &dobj), 0);
    EXPECT_NEAR(dobj, 2.0 * c.y - 1.0, 1e-12);
    zolmaqo_freeconic(&p);
  }
}

}  // namespace
