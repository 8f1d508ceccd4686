// Conic dual of a front end problem: the column layout (rows, ranged upper
// sides, bound columns, cone columns), dual domains, and the map of a dual
// solution back to the problem's solution and statuses.
#include <gtest/gtest.h>

#include <vector>

#include "math/math_fixture.h"
#include "optimize/optconic_dual.h"
#include "prslv/afcoco.h"
#include "zolma.h"

namespace {

struct Problem {
  std::vector<double> c;
  std::vector<int64_t> b, e;
  std::vector<int32_t> sub;
  std::vector<double> val;
  std::vector<int32_t> bkc;
  std::vector<double> blc, buc;
  std::vector<int32_t> bkx;
  std::vector<double> blx, bux;
  afcocot *cones = nullptr;
  optconic_probview view() const
  {
    return {static_cast<int32_t>(bkc.size()), static_cast<int32_t>(bkx.size()), c.data(), 2.0,
            b.data(), e.data(), sub.data(), val.data(), bkc.data(), blc.data(), buc.data(),
            bkx.data(), blx.data(), bux.data(), cones};
  }
};

TEST(OptconicDual, ColumnLayoutAndDualDomains)
{
  MathEnv me;
  // Rows: 0 UP (<= 4), 1 RA [1, 3]. Columns: 0 LO >= 0.5, 1 RA [0, 2], 2 FX 1, 3 FR.
  Problem p{{1, 2, 3, 4},     {0, 2, 3, 4},    {2, 3, 4, 5},    {0, 1, 1, 0, 1},
            {1, 2, 3, 4, 5}, {ZLM_BK_UP, ZLM_BK_RA}, {0, 1}, {4, 3},
            {ZLM_BK_LO, ZLM_BK_RA, ZLM_BK_FX, ZLM_BK_FR}, {0.5, 0, 1, 0}, {0, 2, 1, 0}};
  p.cones = afcoco_create(me.env(), me.menv(), 4, 2, 5);
  const int64_t zero[] = {3, 0}, pow[] = {1, 2, 3};
  afcoco_append(p.cones, AFCOCO_TYPE_ZERO, 2, nullptr, zero);
  const double alpha[] = {0.25, 0.75};
  afcoco_append(p.cones, AFCOCO_TYPE_PPOW, 3, afcoco_newvec(p.cones, 2, alpha), pow);
  const optconic_probview v = p.view();
  optconic_dualt d;
  ASSERT_EQ(optconic_builddual(me.env(), me.menv(), &v, &d), 0);

  // 2 row columns + 1 ranged + bounds (1 + 2 + 1 + 0) + 5 cone members.
  EXPECT_EQ(d.m, 4);
  EXPECT_EQ(d.n, 2 + 1 + 4 + 5);
  EXPECT_EQ(d.cfix, -2.0);
  EXPECT_EQ(d.c[0], 4.0);    // UP row: buc
  EXPECT_EQ(d.c[1], -1.0);   // RA row lower side: -blc
  EXPECT_EQ(d.c[2], 3.0);    // RA row upper side: buc
  EXPECT_EQ(d.aval[d.aptrb[0]], -1.0);  // UP row entries negated
  EXPECT_EQ(d.rangecol[1], 2);
  EXPECT_EQ(d.lowcol[0], 3);
  EXPECT_EQ(d.c[3], -0.5);
  EXPECT_EQ(d.upcol[1], 5);
  EXPECT_EQ(d.aval[d.aptrb[5]], -1.0);
  EXPECT_EQ(d.fixcol[2], 6);
  EXPECT_EQ(d.bkx[6], ZLM_BK_FR);
  EXPECT_EQ(d.c[6], -1.0);
  EXPECT_EQ(d.conecol, 7);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(d.bkc[k], ZLM_BK_FX);
    EXPECT_EQ(d.blc[k], p.c[k]);
  }
  ASSERT_EQ(d.cones->count, 2);
  EXPECT_EQ(d.cones->type[0], static_cast<uint32_t>(AFCOCO_TYPE_FREE));
  EXPECT_EQ(d.cones->type[1], static_cast<uint32_t>(AFCOCO_TYPE_DPOW));
  EXPECT_EQ(d.cones->weights[1]->values[1], 0.75);
  EXPECT_NE(d.cones->weights[1], p.cones->weights[1]);
  EXPECT_EQ(afcoco_getfrows(d.cones, 1)[0], 9);
  // Cone column of member 0 of the zero cone has +1 in dual row 3.
  EXPECT_EQ(d.asub[d.aptrb[7]], 3);
  optconic_freedual(&d);
  afcoco_free(&p.cones);
}

TEST(OptconicDual, SolutionAndCertificateMappedBack)
{
  MathEnv me;
  // min x s.t. x >= 1, x free, and a zero cone over x: the dual is
  // min -y s.t. y = 1, y >= 0 with y' = -1 its row dual.
  Problem p{{1}, {0}, {1}, {0}, {1}, {ZLM_BK_LO}, {1}, {0}, {ZLM_BK_FR}, {0}, {0}};
  p.cones = afcoco_create(me.env(), me.menv(), 1, 1, 1);
  const int64_t mem[] = {0};
  afcoco_append(p.cones, AFCOCO_TYPE_ZERO, 1, nullptr, mem);
  const optconic_probview v = p.view();
  optconic_dualt d;
  ASSERT_EQ(optconic_builddual(me.env(), me.menv(), &v, &d), 0);
  ASSERT_EQ(d.n, 2);
  d.prosta = ZLM_PRO_STA_PRIM_AND_DUAL_FEAS;
  d.solsta = ZLM_SOL_STA_OPTIMAL;
  d.xx[0] = 1.0;
  d.skx[0] = ZLM_SK_BAS;
  d.y[0] = -1.0;

  int32_t prosta = -1, solsta = -1, skc = -1, skx = -1, conesta = -1;
  double xc = 0, xx = 0, y = 0, conedual = 0, slc = 0, suc = 0, slx = 0, sux = 0;
  const int64_t zero = 0;
  optconic_solview out{&prosta, &solsta, &skc, &skx, &conesta, &zero, &xc, &xx, &y,
                       &conedual, &zero, &slc, &suc, &slx, &sux};
  optconic_mapdual(&v, &d, &out);
  EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(xx, 1.0);
  EXPECT_EQ(xc, 1.0);
  EXPECT_EQ(slc, 1.0);
  EXPECT_EQ(y, 1.0);
  EXPECT_EQ(skc, ZLM_SK_LOW);
  EXPECT_EQ(skx, ZLM_SK_SUPBAS);
  EXPECT_EQ(conesta, 8);

  d.prosta = ZLM_PRO_STA_DUAL_INFEAS;
  d.solsta = ZLM_SOL_STA_DUAL_INFEAS_CER;
  optconic_mapdual(&v, &d, &out);
  EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  optconic_freedual(&d);
  afcoco_free(&p.cones);
}

}  // namespace
