// Certificates written by presolve, checked against their defining
// conditions: a Farkas vector (A'y + slx - sux = 0, duals only on bounds
// that exist, positive dual value) for primal infeasibility, a ray (inside
// the recession cone of all bounds, negative objective) for dual
// infeasibility, and the stated layout for the conic certificates.
#include <gtest/gtest.h>

#include "cpub/fatal_expect.h"
#include "math/mathenv.h"
#include "prslv/afcoco.h"
#include "prslv/prlogred.h"
#include "prslv_fixture.h"
#include "zolma.h"

namespace {

// Largest violation of the Farkas conditions; value receives the dual value.
double farkas_violation(const Lp &lp, const Solution &s, double *value)
{
  double worst = 0.0, v = 0.0;
  std::vector<double> aty(lp.n(), 0.0);
  for (int32_t j = 0; j < lp.n(); ++j)
    for (const auto &e : lp.cols[j]) aty[j] += e.second * s.y[e.first];
  auto side = [&](int32_t bk, double l, double u, double sl, double su) {
    worst = std::max({worst, -sl, -su});
    if (prslv_haslower(bk))
      v += l * sl;
    else
      worst = std::max(worst, std::fabs(sl));
    if (prslv_hasupper(bk))
      v -= u * su;
    else
      worst = std::max(worst, std::fabs(su));
  };
  for (int32_t i = 0; i < lp.m(); ++i) {
    worst = std::max(worst, std::fabs(s.y[i] - (s.slc[i] - s.suc[i])));
    side(lp.bkc[i], lp.blc[i], lp.buc[i], s.slc[i], s.suc[i]);
  }
  for (int32_t j = 0; j < lp.n(); ++j) {
    worst = std::max(worst, std::fabs(aty[j] + s.slx[j] - s.sux[j]));
    side(lp.bkx[j], lp.blx[j], lp.bux[j], s.slx[j], s.sux[j]);
  }
  *value = v;
  return worst;
}

// Largest violation of the ray conditions; value receives c'x + cc'Ax.
double ray_violation(const Lp &lp, const Solution &s, double *value)
{
  double worst = 0.0, v = 0.0;
  std::vector<double> ax(lp.m(), 0.0);
  for (int32_t j = 0; j < lp.n(); ++j) {
    for (const auto &e : lp.cols[j]) ax[e.first] += e.second * s.xx[j];
    v += lp.cx[j] * s.xx[j];
    if (prslv_haslower(lp.bkx[j])) worst = std::max(worst, -s.xx[j]);
    if (prslv_hasupper(lp.bkx[j])) worst = std::max(worst, s.xx[j]);
  }
  for (int32_t i = 0; i < lp.m(); ++i) {
    v += lp.cc[i] * ax[i];
    worst = std::max(worst, std::fabs(ax[i] - s.xc[i]));
    if (prslv_haslower(lp.bkc[i])) worst = std::max(worst, -ax[i]);
    if (prslv_hasupper(lp.bkc[i])) worst = std::max(worst, ax[i]);
  }
  *value = v;
  return worst;
}

// The basic part of a solution record over a second Solution.
void bind_basic(prslv_sol *sol, Solution *b)
{
  sol->baswanted = 1;
  sol->basskc = b->skc.data();
  sol->basskx = b->skx.data();
  sol->basxc = b->xc.data();
  sol->basxx = b->xx.data();
  sol->basy = b->y.data();
  sol->basslc = b->slc.data();
  sol->bassuc = b->suc.data();
  sol->basslx = b->slx.data();
  sol->bassux = b->sux.data();
}

TEST(PrslvCertificates, RowWhoseActivityMissesABound)
{
  // c0: x0 + x1 <= -1 with x >= 0 (upper side missed);
  // c1: x2 - x3 + 0 x4 >= 5 with x2 in [0, 2], x3 >= 0, x4 in [1, 3]
  // (largest activity 2 misses the lower bound); x5 is fixed.
  Lp lp;
  lp.bkc = {BK_UP, BK_LO};
  lp.blc = {-kInf, 5.0};
  lp.buc = {-1.0, kInf};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_LO, BK_LO, BK_RA, BK_LO, BK_RA, BK_FX};
  lp.blx = {0.0, 0.0, 0.0, 0.0, 1.0, 1.0};
  lp.bux = {kInf, kInf, 2.0, kInf, 3.0, 1.0};
  lp.cx = std::vector<double>(6, 0.0);
  lp.cols = {{{0, 1.0}}, {{0, 1.0}}, {{1, 1.0}}, {{1, -1.0}}, {{1, 0.0}}, {}};
  for (int32_t row : {0, 1}) {
    PresolveFixture f(lp);
    Solution basic(2, 6);
    bind_basic(&f.sol(), &basic);
    std::vector<int32_t> cols = f.rowcols(row);
    std::vector<double> vals = f.rowvals(row);
    ASSERT_EQ(prslv_certrowinfeas(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), row == 1,
                                  static_cast<int32_t>(cols.size()), cols.data(), vals.data(), row),
              0);
    EXPECT_EQ(f.stats().status, 4);
    for (const Solution *s :
         {static_cast<const Solution *>(&f.kept()), static_cast<const Solution *>(&basic)}) {
      double value = 0.0;
      EXPECT_LE(farkas_violation(lp, *s, &value), 1e-12) << row;
      EXPECT_GT(value, 0.0) << row;
    }
    EXPECT_EQ(f.sol().itrprosta, ZLM_PRO_STA_PRIM_INFEAS);
    EXPECT_EQ(f.sol().itrsolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    EXPECT_EQ(f.sol().bassolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    EXPECT_EQ(f.kept().skc[row], row == 0 ? ZLM_SK_UPR : ZLM_SK_LOW);
    EXPECT_EQ(basic.skc[row], ZLM_SK_BAS);
  }
}

TEST(PrslvCertificates, EmptyConstraintIsInfeasibleOrFreed)
{
  Lp lp;
  lp.bkc = {BK_LO, BK_RA};
  lp.blc = {2e-6, -1e-7};
  lp.buc = {kInf, 5.0};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_LO};
  lp.blx = {0.0};
  lp.bux = {kInf};
  lp.cx = {1.0};
  lp.cols = {{}};
  PresolveFixture f(lp);
  ASSERT_EQ(prslv_certemptycon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 1), 0);
  EXPECT_EQ(f.lp().bkc[1], BK_FR);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_EQ(f.p()->stk_num, 1);
  ASSERT_EQ(prslv_certemptycon(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0), 0);
  EXPECT_EQ(f.stats().status, 4);
  EXPECT_DOUBLE_EQ(f.kept().y[0], 1.0 / (2e-6 - 1e-6));
  EXPECT_DOUBLE_EQ(f.kept().slc[0], f.kept().y[0]);
  EXPECT_EQ(f.kept().skc[0], ZLM_SK_LOW);
  double value = 0.0;
  Lp restored = lp;  // the freed row is checked with its bounds as given
  EXPECT_LE(farkas_violation(restored, f.kept(), &value), 1e-12);
  EXPECT_GT(value, 0.0);
}

// min -x0 subject to c0: x0 - x1 <= 1 and c1: x0 + x3 >= 2 with x0, x1 >= 0
// and x3 in [0, 1]: the ray x0 = 1 is compensated in c0 by the singleton
// column x1 and absorbed by the activity of c1.
Lp unbounded()
{
  Lp lp;
  lp.bkc = {BK_UP, BK_LO};
  lp.blc = {-kInf, 2.0};
  lp.buc = {1.0, kInf};
  lp.cc = {0.0, 0.0};
  lp.bkx = {BK_LO, BK_LO, BK_RA};
  lp.blx = {0.0, 0.0, 0.0};
  lp.bux = {kInf, kInf, 1.0};
  lp.cx = {-1.0, 0.0, 0.0};
  lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, -1.0}}, {{1, 1.0}}};
  return lp;
}

TEST(PrslvCertificates, RayOfAVariableWithCompensatingCandidates)
{
  Lp lp = unbounded();
  PresolveFixture f(lp);
  Solution basic(2, 3);
  bind_basic(&f.sol(), &basic);
  int32_t none = 5;
  prslv_candidate cand[2] = {{2 + 1, -1.0, none, 0.0}, {1, 1.0, none, 0.0}};
  std::vector<int32_t> rows = f.colrows(0);
  std::vector<double> vals = f.colvals(0);
  ASSERT_EQ(prslv_certvardualinfeas(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0, 1.0,
                                    2, rows.data(), vals.data(), cand),
            0);
  EXPECT_EQ(f.stats().status, 5);
  EXPECT_EQ(f.sol().itrsolsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
  for (const Solution *s :
       {static_cast<const Solution *>(&f.kept()), static_cast<const Solution *>(&basic)}) {
    double value = 0.0;
    EXPECT_LE(ray_violation(lp, *s, &value), 1e-12);
    EXPECT_LT(value, 0.0);
  }
  EXPECT_EQ(basic.skx[1], ZLM_SK_BAS);
  EXPECT_EQ(basic.skc[0], ZLM_SK_UPR);
  // A direction that lowers an activity without a candidate is fatal.
  EXPECT_FATAL(prslv_certvardualinfeas(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0,
                                       -1.0, 2, rows.data(), vals.data(), cand),
               "dualinfeasvar guy");
}

TEST(PrslvCertificates, RayOfAColumnSingletonAndOfAnEmptyColumn)
{
  // c0: x0 + x1 >= 1, x0 >= 0 with cost -1 only in c0, x1 in [0, 1].
  Lp lp;
  lp.bkc = {BK_LO};
  lp.blc = {1.0};
  lp.buc = {kInf};
  lp.cc = {0.0};
  lp.bkx = {BK_LO, BK_RA, BK_UP};
  lp.blx = {0.0, 0.0, -kInf};
  lp.bux = {kInf, 1.0, 0.0};
  lp.cx = {-1.0, 0.0, 2.0};
  lp.cols = {{{0, 1.0}}, {{0, 1.0}}, {}};
  PresolveFixture f(lp);
  prslv_candidate cand = {0, 1.0, 4, 0.0};
  ASSERT_EQ(prslv_certsingletondualinfeas(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), 0,
                                          0, 1.0, 1.0, &cand),
            0);
  double value = 0.0;
  EXPECT_LE(ray_violation(lp, f.kept(), &value), 1e-12);
  EXPECT_LT(value, 0.0);
  // The empty column x2 with a positive cost and no lower bound goes down.
  PresolveFixture g(lp);
  ASSERT_EQ(prslv_certvardualinfeas(&g.settings(), g.p(), &g.sol(), &g.stats(), &g.work(), 2, -1.0,
                                    0, nullptr, nullptr, nullptr),
            0);
  EXPECT_LE(ray_violation(lp, g.kept(), &value), 1e-12);
  EXPECT_LT(value, 0.0);
}

// An ACC list over the fixture's variables and the solution's ACC arrays.
struct Cones {
  afcocot *acc;
  explicit Cones(PresolveFixture &f) : acc(afcoco_create(f.env(), f.menv(), 4, 1, 2)) {}
  ~Cones() { afcoco_free(&acc); }
};

void free_accsol(PresolveFixture &f, prslv_sol *sol)
{
  SYSENV_FREE(f.env(), sol->statusacc_p);
  SYSENV_FREE(f.env(), sol->dotystart);
  SYSENV_FREE(f.env(), sol->statusacc);
  void *doty = sol->doty;
  f.menv()->k.freebuf(f.menv(), __FILE__, __LINE__, &doty);
}

Lp coneproblem()
{
  Lp lp;
  lp.bkc = {BK_RA};
  lp.blc = {0.0};
  lp.buc = {4.0};
  lp.cc = {0.0};
  lp.bkx = {BK_RA, BK_LO, BK_UP, BK_FR};
  lp.blx = {0.0, 0.0, -kInf, -kInf};
  lp.bux = {3.0, kInf, 1.0, kInf};
  lp.cx = {0.0, 0.0, 0.0, 0.0};
  lp.cols = {{{0, 1.0}}, {{0, 2.0}}, {}, {}};
  return lp;
}

TEST(PrslvCertificates, ConicCertificatesAndTheirSolutionArrays)
{
  PresolveFixture f(coneproblem());
  Cones cones(f);
  const int64_t first[2] = {0, 1}, second[3] = {2, 3, 0};
  f.p()->acc = cones.acc;
  ASSERT_EQ(afcoco_reserve(cones.acc, 2, 3), 1);
  afcoco_append(cones.acc, AFCOCO_TYPE_QUAD, 2, nullptr, first);
  afcoco_append(cones.acc, AFCOCO_TYPE_RQUAD, 3, nullptr, second);
  prslv_sol &sol = f.sol();
  const double v[2] = {1.0, -2.0};
  ASSERT_EQ(prslv_certaccprimalinfeas(&f.settings(), f.p(), &sol, &f.stats(), 0, v), 0);
  EXPECT_EQ(f.stats().status, 4);
  EXPECT_EQ(sol.accstartnum, 2);
  EXPECT_EQ(sol.dotystart[1], 2);
  EXPECT_EQ(sol.statusacc_p[1], 1);
  EXPECT_EQ(sol.statusacc[0], 8);
  EXPECT_EQ(sol.doty[0], 1.0);
  EXPECT_EQ(sol.doty[1], -2.0);
  EXPECT_EQ(sol.doty[4], 0.0);
  const Solution &k = f.kept();
  EXPECT_EQ(k.sux[0], 1.0);
  EXPECT_EQ(k.slx[0], 0.0);
  EXPECT_EQ(k.slx[1], 2.0);
  EXPECT_EQ(k.skx[0], ZLM_SK_UPR);
  EXPECT_EQ(k.skx[1], ZLM_SK_LOW);
  EXPECT_EQ(k.skx[2], ZLM_SK_SUPBAS);
  EXPECT_EQ(sol.itrsolsta, ZLM_SOL_STA_PRIM_INFEAS_CER);

  // A primal direction: member values, activities A x and keys by value.
  const double x[3] = {1e-6, 2.0, 0.5};
  ASSERT_EQ(prslv_certaccdualinfeas(&f.settings(), f.p(), &sol, &f.stats(), 1, x), 0);
  EXPECT_EQ(f.stats().status, 5);
  EXPECT_EQ(sol.statusacc[sol.statusacc_p[1]], 7);
  EXPECT_EQ(k.xx[2], 1e-6);
  EXPECT_EQ(k.xx[0], 0.5);
  EXPECT_EQ(k.xc[0], 0.5);
  EXPECT_EQ(k.skx[0], ZLM_SK_UPR);  // a ranged member above tolx
  EXPECT_EQ(k.skx[2], ZLM_SK_UPR);  // an upper-bounded member from tolx on
  EXPECT_EQ(k.skx[3], ZLM_SK_SUPBAS);
  const double y[3] = {1e-6, 0.0, 0.0};
  ASSERT_EQ(prslv_certaccdualillposed(&f.settings(), f.p(), &sol, &f.stats(), 0, y), 0);
  EXPECT_EQ(k.skx[0], ZLM_SK_LOW);  // a ranged member exactly at tolx
  EXPECT_EQ(sol.itrsolsta, ZLM_SOL_STA_DUAL_ILLPOSED_CER);
  free_accsol(f, &sol);
}

TEST(PrslvCertificates, GrowingTheConicArraysKeepsTheirEntries)
{
  PresolveFixture f(coneproblem());
  Cones cones(f);
  f.p()->acc = cones.acc;
  const int64_t members[2] = {0, 1};
  afcoco_append(cones.acc, AFCOCO_TYPE_QUAD, 2, nullptr, members);
  prslv_sol &sol = f.sol();
  ASSERT_EQ(prslv_initsol(f.p(), &sol), 0);
  sol.doty[0] = 7.0;
  sol.doty[1] = 8.0;
  sol.statusacc[0] = 3;
  ASSERT_EQ(afcoco_reserve(cones.acc, 1, 2), 1);
  afcoco_append(cones.acc, AFCOCO_TYPE_QUAD, 2, nullptr, members);
  ASSERT_EQ(prslv_growaccsol(f.env(), f.menv(), cones.acc, &sol, 3, 4, 5), 0);
  EXPECT_EQ(sol.doty[0], 7.0);
  EXPECT_EQ(sol.doty[1], 8.0);
  EXPECT_EQ(sol.statusacc[0], 3);
  EXPECT_EQ(sol.accstartcap, 4);
  EXPECT_EQ(sol.dotycap, 7);
  ASSERT_EQ(prslv_growaccsol(f.env(), f.menv(), cones.acc, &sol, 0, 0, 0), 0);
  ASSERT_EQ(prslv_initsol(f.p(), &sol), 0);
  EXPECT_EQ(sol.accstartnum, 2);
  EXPECT_EQ(sol.dotystart[1], 2);
  EXPECT_EQ(sol.doty[0], 0.0);
  // Neither part wanted: nothing changes.
  sol.itrwanted = 0;
  f.kept().xx[0] = 4.0;
  ASSERT_EQ(prslv_initsol(f.p(), &sol), 0);
  EXPECT_EQ(f.kept().xx[0], 4.0);
  free_accsol(f, &sol);
}

}  // namespace
