// Conic driver: the entry checks (optimizer, quadratic terms), removal of
// unused solutions, and the storing of the front end's answer as the
// task's interior solution (signs, zero-cone and ACC duals, statuses).
#include <gtest/gtest.h>

#include <vector>

#include "cotask_fixture.h"
#include "zolma.h"
#include "zolma/drivers/zolmaco.h"
#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/zolmasol.h"
#include "zolma/zolmatask.h"

namespace {

struct Task : CoTask {
  Task(int32_t numcon, int32_t numvar) : CoTask(numcon, numvar) {}
  void quadacc() { quadcone(0, 3); }
};

TEST(CoDriver, EntryChecks)
{
  struct Case {
    const char *name;
    int32_t optimizer;
    bool cone, quadobj;
    int32_t expect;
  } cases[] = {
      {"simplex on a cone", ZLM_OPTIMIZER_FREE_SIMPLEX, true, false, ZLM_RES_ERR_INV_OPTIMIZER},
      {"quadratic and cone", ZLM_OPTIMIZER_CONIC, true, true, ZLM_RES_ERR_MIXED_CONIC_AND_NL},
      {"held optimizer error first", ZLM_OPTIMIZER_DUAL_SIMPLEX, true, true,
       ZLM_RES_ERR_INV_OPTIMIZER},
      {"quadratic only", ZLM_OPTIMIZER_CONIC, false, true, ZLM_RES_ERR_INV_OPTIMIZER},
  };
  for (const Case &c : cases) {
    Task t(0, 3);
    if (c.cone) t.quadacc();
    if (c.quadobj) ASSERT_EQ(ZLM_putqobjij(t.task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_OPTIMIZER, c.optimizer), 0);
    EXPECT_EQ(zolmaco_optimize(t.task), c.expect) << c.name;
    ZLMbooleant def = 1;
    ASSERT_EQ(ZLM_solutiondef(t.task, ZLM_SOL_ITR, &def), 0);
    EXPECT_FALSE(def) << c.name;
  }
}

TEST(CoDriver, RemovesUnusedSolutions)
{
  Task t(0, 3);
  t.quadacc();
  std::vector<double> zeros(3, 0.0);
  std::vector<int32_t> keys(3, ZLM_SK_BAS);
  ASSERT_EQ(ZLM_putsolution(t.task, ZLM_SOL_BAS, nullptr, keys.data(), nullptr, nullptr,
                            zeros.data(), nullptr, nullptr, nullptr, zeros.data(), zeros.data(),
                            zeros.data()),
            0);
  ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_CONIC), 0);
  EXPECT_EQ(ZLM_optimize(t.task), 0);
  ZLMbooleant def = 1;
  ASSERT_EQ(ZLM_solutiondef(t.task, ZLM_SOL_BAS, &def), 0);
  EXPECT_FALSE(def);
}

// A hand-filled answer in the numbering of the problem building.
TEST(CoDriver, StoreSolutionSignsConeAndAccDuals)
{
  for (int32_t sense : {ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_OBJECTIVE_SENSE_MAXIMIZE}) {
    const double s = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
    Task t(1, 10);
    const int32_t zero[] = {4, 9}, quad[] = {0, 1, 2};
    ASSERT_EQ(ZLM_appendcone(t.task, ZLM_CT_ZERO, 0.0, 2, zero), 0);
    ASSERT_EQ(ZLM_appendcone(t.task, ZLM_CT_QUAD, 0.0, 3, quad), 0);
    t.quadacc();
    ASSERT_EQ(ZLM_putobjsense(t.task, sense), 0);
    zolmacoprobt p;
    ASSERT_EQ(zolmaco_buildproblem(t.task, &p), 0);
    ASSERT_EQ(p.numrow, 1 + 2 + 3);
    ASSERT_EQ(p.numcol, 13);
    p.prosta = 8;
    p.solsta = ZLM_SOL_STA_OPTIMAL;
    for (int32_t i = 0; i < p.numrow; ++i) p.y[i] = 10.0 + i;
    p.y[1] = 2.0;
    p.y[2] = -1.0;
    for (int64_t k = 0; k < p.conedim; ++k) p.conedual[k] = 100.0 + k;
    for (int32_t j = 0; j < p.numcol; ++j) {
      p.xx[j] = j;
      p.slx[j] = 0.5;
    }
    ASSERT_EQ(zolmasol_alloc(t.task, ZLM_SOL_ITR), 0);
    ASSERT_EQ(zolmaco_storesolution(t.task, &p), 0);
    zolmaco_freeproblem(t.task, &p);

    int32_t prosta = -1, solsta = -1;
    ASSERT_EQ(ZLM_getprosta(t.task, ZLM_SOL_ITR, &prosta), 0);
    ASSERT_EQ(ZLM_getsolsta(t.task, ZLM_SOL_ITR, &solsta), 0);
    EXPECT_EQ(prosta, ZLM_PRO_STA_UNKNOWN);
    EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    std::vector<double> snx(10), xx(10), y(1), doty(3);
    ASSERT_EQ(ZLM_getsnx(t.task, ZLM_SOL_ITR, snx.data()), 0);
    ASSERT_EQ(ZLM_getxx(t.task, ZLM_SOL_ITR, xx.data()), 0);
    ASSERT_EQ(ZLM_gety(t.task, ZLM_SOL_ITR, y.data()), 0);
    ASSERT_EQ(ZLM_getaccdoty(t.task, ZLM_SOL_ITR, 0, doty.data()), 0);
    EXPECT_EQ(xx[7], 7.0);
    EXPECT_EQ(y[0], s * 10.0);
    EXPECT_EQ(snx[4], s * 2.0);
    EXPECT_EQ(snx[9], s * -1.0);
    EXPECT_EQ(snx[0], s * 100.0);
    EXPECT_EQ(snx[2], s * 102.0);
    EXPECT_EQ(doty[0], s * 103.0);
    EXPECT_EQ(doty[2], s * 105.0);
  }
}

// min x0 over x0 >= |(x1, x2)|, x1 = 1, with a fourth variable x3 in
// [0, 1e5] that costs nothing, at the optimum x = (1, 1, 0, 1e4), y = 1 (the
// row's lower-side dual) and the ACC dual (1, -1, 0). An answer keeps
// OPTIMAL only when its gap together with what its violations can move the
// objectives by stays within the near gap tolerance: a dual sign violation
// of 1e-6 on x3 can move the dual bound by 1e-2 while the measured gap stays
// 0. The near factor as set judges a stalled answer; a converged one keeps
// the default factor when the near factor is set lower, and a gap tolerance
// tightened below the feasibility tolerances does not shrink the bound for
// what the residuals move.
TEST(CoDriver, OptimalAnswerHoldsOnlyWhenItsViolationsCannotMoveTheObjective)
{
  struct Case {
    const char *name;
    double x1, slx3;
    bool stalled;
    double nearrel, relgap;
    bool holds;
  } cases[] = {
      {"optimal point", 1.0, 0.0, true, 1000.0, 1e-8, true},
      {"tiny dual sign violation", 1.0, -1e-12, true, 1000.0, 1e-8, true},
      {"dual sign violation on a large variable", 1.0, -1e-6, true, 1000.0, 1e-8, false},
      {"row and cone violated by 1e-3", 1.0 + 1e-3, 0.0, true, 1000.0, 1e-8, false},
      {"stalled, 1e-6 moved, near factor 1", 1.0, -1e-10, true, 1.0, 1e-8, false},
      {"converged, 1e-6 moved, near factor 1", 1.0, -1e-10, false, 1.0, 1e-8, true},
      {"converged, 1e-6 moved, gap tolerance 1e-12", 1.0, -1e-10, false, 1000.0, 1e-12, true},
      {"converged, 1e-2 moved, near factor 1", 1.0, -1e-6, false, 1.0, 1e-8, false},
  };
  for (const Case &c : cases) {
    Task t(1, 4);
    t.quadacc();
    ASSERT_EQ(ZLM_putdouparam(t.task, ZLM_DPAR_INTPNT_CO_TOL_NEAR_REL, c.nearrel), 0);
    ASSERT_EQ(ZLM_putdouparam(t.task, ZLM_DPAR_INTPNT_CO_TOL_REL_GAP, c.relgap), 0);
    ASSERT_EQ(ZLM_putcj(t.task, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(t.task, 0, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(t.task, 0, ZLM_BK_FX, 1.0, 1.0), 0);
    for (int32_t j = 0; j < 3; ++j)
      ASSERT_EQ(ZLM_putvarbound(t.task, j, ZLM_BK_FR, -1e30, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 3, ZLM_BK_RA, 0.0, 1e5), 0);
    const std::vector<int32_t> skc{ZLM_SK_FIX}, skx(4, ZLM_SK_BAS);
    const std::vector<double> xc{c.x1}, xx{1.0, c.x1, 0.0, 1e4}, y{1.0}, slc{1.0}, suc{0.0};
    const std::vector<double> slx{0.0, 0.0, 0.0, c.slx3}, zx(4, 0.0), doty{1.0, -1.0, 0.0};
    ASSERT_EQ(
        ZLM_putsolution(t.task, ZLM_SOL_ITR, skc.data(), skx.data(), nullptr, xc.data(), xx.data(),
                        y.data(), slc.data(), suc.data(), slx.data(), zx.data(), zx.data()),
        0);
    ASSERT_EQ(ZLM_putaccdoty(t.task, ZLM_SOL_ITR, 0, doty.data()), 0);
    EXPECT_EQ(zolmaco_gapholds(t.task, c.stalled), c.holds) << c.name;
  }
}

// The same test on a 2 x 2 semidefinite variable, min <C, X> with <A, X> =
// b: a dual violation counts by what it meets in X. A residual of barS
// where X is zero moves nothing (a bound by its size times that of X, 0.2,
// rejected it), the same residual on X's entry moves the dual bound by 0.1,
// and a negative eigenvalue of barS along X does as well while the gap,
// balanced by a positive one, stays 0 (X = diag(1e3, 1e3) is 0.2 above the
// optimum 2e3). Packed lower triangles (11, 21, 22).
TEST(CoDriver, SemidefiniteViolationsCountWhereTheyMeetX)
{
  struct Case {
    const char *name;
    double c22, a22, b, x22, y;
    std::vector<double> bars;
    bool holds;
  } cases[] = {
      {"complementary", 1.0, 0.0, 1e3, 0.0, 1.0, {0.0, 0.0, 1.0}, true},
      {"residual 1e-4 where X is zero", 1.0, 0.0, 1e3, 0.0, 1.0, {0.0, 0.0, 1.0 + 1e-4}, true},
      {"residual 1e-4 on X", 1.0, 0.0, 1e3, 0.0, 1.0, {1e-4, 0.0, 1.0}, false},
      {"negative eigenvalue 1e-4 along X",
       1.0 + 2e-4,
       1.0,
       2e3,
       1e3,
       1.0 + 1e-4,
       {-1e-4, 0.0, 1e-4},
       false},
  };
  for (const Case &c : cases) {
    Task t(1, 1);
    const int32_t dim = 2;
    ASSERT_EQ(ZLM_appendbarvars(t.task, 1, &dim), 0);
    const int32_t sub[] = {0, 1};
    const double cval[] = {1.0, c.c22}, aval[] = {1.0, c.a22};
    int64_t cidx = 0, aidx = 0;
    ASSERT_EQ(ZLM_appendsparsesymmat(t.task, 2, 2, sub, sub, cval, &cidx), 0);
    ASSERT_EQ(ZLM_appendsparsesymmat(t.task, 2, 2, sub, sub, aval, &aidx), 0);
    const double one = 1.0;
    ASSERT_EQ(ZLM_putbarcj(t.task, 0, 1, &cidx, &one), 0);
    ASSERT_EQ(ZLM_putbaraij(t.task, 0, 0, 1, &aidx, &one), 0);
    ASSERT_EQ(ZLM_putconbound(t.task, 0, ZLM_BK_FX, c.b, c.b), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 0, ZLM_BK_FX, 0.0, 0.0), 0);
    const std::vector<int32_t> skc{ZLM_SK_FIX}, skx{ZLM_SK_FIX};
    const std::vector<double> xc{c.b}, xx{0.0}, y{c.y}, slc{c.y}, zero{0.0};
    ASSERT_EQ(
        ZLM_putsolution(t.task, ZLM_SOL_ITR, skc.data(), skx.data(), nullptr, xc.data(), xx.data(),
                        y.data(), slc.data(), zero.data(), zero.data(), zero.data(), zero.data()),
        0);
    const std::vector<double> barx{1e3, 0.0, c.x22};
    ASSERT_EQ(ZLM_putbarxj(t.task, ZLM_SOL_ITR, 0, barx.data()), 0);
    ASSERT_EQ(ZLM_putbarsj(t.task, ZLM_SOL_ITR, 0, c.bars.data()), 0);
    EXPECT_EQ(zolmaco_gapholds(t.task, false), c.holds) << c.name;
  }
}

// An optimal answer's point as restored to the task: violations of the
// optimizer's size hold, a quadratic ACC (x0, x1, x2) = (1, t, 0) missed by
// far more than 1e-2 of the point's size does not (the solution is then
// stored as unknown).
TEST(CoDriver, OptimalPointMustMeetTheProblemAsHandedIn)
{
  struct Case {
    const char *name;
    double x1;
    bool holds;
  } cases[] = {
      {"inside the cone", 0.5, true},
      {"cone missed by 1e-7", 1.0 + 1e-7, true},
      {"cone missed by 1", 3.0, false},
  };
  for (const Case &c : cases) {
    Task t(0, 3);
    t.quadacc();
    for (int32_t j = 0; j < 3; ++j)
      ASSERT_EQ(ZLM_putvarbound(t.task, j, ZLM_BK_FR, -1e30, 1e30), 0);
    const std::vector<int32_t> skx(3, ZLM_SK_BAS);
    const std::vector<double> xx{1.0, c.x1, 0.0}, zx(3, 0.0);
    ASSERT_EQ(ZLM_putsolution(t.task, ZLM_SOL_ITR, nullptr, skx.data(), nullptr, nullptr, xx.data(),
                              nullptr, nullptr, nullptr, zx.data(), zx.data(), zx.data()),
              0);
    EXPECT_EQ(zolmaco_primalholds(t.task), c.holds) << c.name;
  }
}

}  // namespace

// An optimal answer must also meet the near tolerances on the task's own
// data: the optimizer's termination test judges the scaled, reformulated
// problem, whose row scaling can hide a violation the task's solution
// shows. The quadratic ACC (x0, x1, x2) = (1, t, 0) missed by 1e-3 holds
// the loose restoration check but not this one (100 times the tolerance of
// 1 + the largest bound) unless the tolerances are raised; a cost left
// unmet by the duals fails the dual side. At a loose tolerance the level is
// 10 times it: 1e-4 admits misses of 5e-4, not of 3e-3 (greenbea's dual
// equations at 1e-4 missed by 2.3e-3 and were called optimal).
TEST(CoDriver, OptimalAnswerMeetsTheTolerancesOnTheTaskData)
{
  struct Case {
    const char *name;
    double x1, c0, pfeas, dfeas;
    bool holds;
  } cases[] = {
      {"inside the cone", 0.5, 0.0, 1e-8, 1e-8, true},
      {"cone missed by 1e-7", 1.0 + 1e-7, 0.0, 1e-8, 1e-8, true},
      {"cone missed by 1e-3", 1.0 + 1e-3, 0.0, 1e-8, 1e-8, false},
      {"cone missed by 1e-3 at loose tolerances", 1.0 + 1e-3, 0.0, 1e-3, 1e-8, true},
      {"cone missed by 5e-4 at tolerance 1e-4", 1.0 + 5e-4, 0.0, 1e-4, 1e-8, true},
      {"cone missed by 3e-3 at tolerance 1e-4", 1.0 + 3e-3, 0.0, 1e-4, 1e-8, false},
      {"dual equation missed by 1e-7", 0.5, 1e-7, 1e-8, 1e-8, true},
      {"dual equation missed by 1e-3", 0.5, 1e-3, 1e-8, 1e-8, false},
      {"dual equation missed by 5e-4 at tolerance 1e-4", 0.5, 5e-4, 1e-8, 1e-4, true},
      {"dual equation missed by 3e-3 at tolerance 1e-4", 0.5, 3e-3, 1e-8, 1e-4, false},
  };
  for (const Case &c : cases) {
    Task t(0, 3);
    t.quadacc();
    for (int32_t j = 0; j < 3; ++j)
      ASSERT_EQ(ZLM_putvarbound(t.task, j, ZLM_BK_FR, -1e30, 1e30), 0);
    ASSERT_EQ(ZLM_putcj(t.task, 0, c.c0), 0);
    ASSERT_EQ(ZLM_putdouparam(t.task, ZLM_DPAR_INTPNT_CO_TOL_PFEAS, c.pfeas), 0);
    ASSERT_EQ(ZLM_putdouparam(t.task, ZLM_DPAR_INTPNT_CO_TOL_DFEAS, c.dfeas), 0);
    const std::vector<int32_t> skx(3, ZLM_SK_BAS);
    const std::vector<double> xx{1.0, c.x1, 0.0}, zx(3, 0.0);
    ASSERT_EQ(ZLM_putsolution(t.task, ZLM_SOL_ITR, nullptr, skx.data(), nullptr, nullptr, xx.data(),
                              nullptr, nullptr, nullptr, zx.data(), zx.data(), zx.data()),
              0);
    EXPECT_TRUE(zolmaco_primalholds(t.task)) << c.name;
    EXPECT_EQ(zolmaco_nearholds(t.task), c.holds) << c.name;
  }
}
