// Leaves of the search, every integer variable fixed: such a leaf closes on
// its own point only when the relaxation's answer vouches for that point's
// objective; otherwise the leaf is solved again, and the search never
// reports a point as optimal that its leaves' answers do not prove. A conic
// leaf's answer that misses a row within its size is repaired. Each
// solution is judged by the shared checker on the original problem (rows,
// bounds, cones and integrality).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cmio/include/mioprob.h"
#include "cmio/include/miosett.h"
#include "cmio/include/simopt.h"
#include "common/checker.h"
#include "common/envtask.h"
#include "cpub/sysenv.h"
#include "simng/simtask.h"
#include "zolma.h"

namespace {

class MioLeaf : public EnvTaskTest {
protected:
  // Reads a file of tests/cmio/data and solves it on one thread, expecting
  // the response; the integer solution is judged by the checker.
  void solvefile(const char *file, bool presolve, ZLMrescodee response = ZLM_RES_OK)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/../cmio/data/" + file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE,
                    presolve ? ZLM_PRESOLVE_MODE_ON : ZLM_PRESOLVE_MODE_OFF);
    const zolmatest::Problem problem = zolmatest::gather(task);
    EXPECT_EQ(ZLM_optimize(task), response);
    ZLMbooleant defined = 0;
    ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &defined), 0);
    ASSERT_TRUE(defined);
    sol = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    const zolmatest::Check c = zolmatest::check(problem, sol, 1.0, 1e-6);
    EXPECT_LE(c.pviol, 1e-6 * (1.0 + std::fabs(c.pobj)));
    EXPECT_TRUE(c.pcone);
    EXPECT_LE(c.intviol, 1e-9);
    pobj = c.pobj;
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_MIO_OBJ_BOUND, &bound), 0);
  }

  // Solves the file with presolve off and on, each time in a fresh task,
  // and expects its optimum, proved by the bound.
  void solvestooptimum(const char *file, double optimum)
  {
    for (const bool presolve : {false, true}) {
      SCOPED_TRACE(std::string(file) + (presolve ? " presolve" : " no presolve"));
      TearDown();
      SetUp();
      solvefile(file, presolve);
      EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
      const double tol = 1e-6 * (1.0 + std::fabs(optimum));
      EXPECT_NEAR(pobj, optimum, tol);
      EXPECT_LE(bound, optimum + tol);
    }
  }

  // The search ends proving optimum within its gap tolerance on one presolve
  // setting: its point within 1e-4 of it, its bound not above it.
  void provesoptimum(const char *file, bool presolve, double optimum)
  {
    solvefile(file, presolve);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    EXPECT_NEAR(pobj, optimum, 1e-4 * (1.0 + std::fabs(optimum)));
    EXPECT_LE(bound, optimum + 1e-6 * (1.0 + std::fabs(optimum)));
  }

  zolmatest::Solution sol;
  double pobj = NAN, bound = NAN;
};

// A simplex answer whose primal objective its bound does not meet: the
// leaf x2 = 1 of fixedleaf_widereducedcost was closed on its point 1,
// tied with the incumbent, though its bound was -4, and 1 was reported
// optimal without presolve.
TEST_F(MioLeaf, PointAboveTheAnswersBoundDoesNotCloseTheLeaf)
{
  solvestooptimum("fixedleaf_widereducedcost.ptf", -4.0);
}

// A conic leaf whose continuous answer, solved again precisely too, misses
// a linear row by more than the feasibility tolerance though within its
// size: the lifted member of a rotated cone with a constant of 2.3e9 was
// missed by every leaf's answer, no completion was accepted, and the search
// ended on numerical trouble. The repaired point meets the rows and the
// cone. The presolve lifts the cone's affine members into variables of
// the problem and rows that define them.
TEST_F(MioLeaf, ConicAnswerMissingARowByItsSizeIsRepaired)
{
  solvefile("conicleaf_hugeconstant.ptf", true);
  EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  EXPECT_NEAR(pobj, -152354.1255, 1e-6 * 152355.0);
}

// The same problem without presolve ties the cone's members to their
// expressions by rows: the repair of x5 - x7 = -2319754996.13 moved x5, of
// the same coefficient as x7, the next row -1.5 x5 - x8 = ... moved it
// back, the two took turns through every sweep, no leaf was repaired, and
// on three of the four BLAS kernels the search ended without a solution.
TEST_F(MioLeaf, ConicRepairMovesTheVariableOfFewerRowsOfEqualCoefficients)
{
  provesoptimum("conicleaf_hugeconstant.ptf", false, -152354.1255);
}

// A conic leaf's answer that misses a linear row, whose repair moves
// members of a dual exponential cone: the repair was refused while that
// cone's distance was not measured, the leaves of the optimum stayed
// unsolved, and the search ended with -4471.49, outside the gap tolerance of
// the optimum -4472.49 (enumerated).
TEST_F(MioLeaf, ConicRepairMovingAnExponentialConeIsMeasured)
{
  for (const bool presolve : {false, true}) {
    SCOPED_TRACE(presolve);
    TearDown();
    SetUp();
    solvefile("conicleaf_dualexprepair.ptf", presolve);
    EXPECT_EQ(sol.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    EXPECT_NEAR(pobj, -4472.4914866, 1e-4 * 4472.5);
  }
}

// A conic leaf whose answer misses the rows of lifted cone members that it
// holds tight, by about 1e-9 of their size: the repair that moves the
// variable of the largest coefficient breaks the cone, and the leaf of the
// optimum stayed unsolved; moving the members themselves keeps it. The
// optima are those of every integer point solved.
TEST_F(MioLeaf, ConicRepairMovesLiftedMembersWhenTheConeRefusesTheFirst)
{
  const struct {
    const char *file;
    double optimum;
  } cases[] = {
      {"conicleaf_liftedtight.ptf", -9820.70807704},   // a quadratic cone
      {"conicleaf_liftedtight2.ptf", -19.1746648844},  // two rotated cones
  };
  for (const auto &c : cases) solvestooptimum(c.file, c.optimum);
}

// A conic leaf whose answer misses rows by up to 2.1e-3 (the member of a
// rotated cone with a constant of 4e8) and by 4.7e-6 the row that defines
// the member x10 = 2.4e-5 of another rotated cone, tight in it: both
// repairs moved x10 by the miss and broke that cone, so the leaf of the
// optimum stayed unsolved and the search ended on numerical trouble with
// -2129.56. The repair kept to moves that hold the cones takes the miss
// onto another variable of the row. The optimum is that of every integer
// point solved.
TEST_F(MioLeaf, ConicRepairKeepsToMovesThatHoldTheCones)
{
  provesoptimum("conicleaf_keptcone.ptf", false, -2130.54085625);
}

// A conic leaf whose answer meets the presolved problem and misses the given
// one: presolve made the row 0.604 x6 - 1.132 x1 + ... <= -4.14275 a bound on
// x6, the leaves' answers met that bound within 9.1e-7 and missed the row by
// 1.6e-6, the check of the incumbent on the given problem refused every
// point, and the search ended on numerical trouble without a solution. The
// answer is solved again precisely when it misses the given problem too.
TEST_F(MioLeaf, ConicAnswerMissingTheGivenRowIsSolvedAgain)
{
  solvestooptimum("conicleaf_scaledrow.ptf", -31.813802265);
}

// A conic leaf whose answer, with presolve, puts x4 1.6e-6 above its upper
// bound 3 and misses the rows around it: every repair moved other variables
// and left x4 where it was, no point of the leaf of the optimum was taken,
// and the search ended on numerical trouble with 13702.31. The repair
// starts from the answer put into the leaf's bounds. Without presolve the
// search proves 13699.317 within its gap tolerance (the continuous
// optimizer stalls on the leaf x = (1, 0, 1, -3) of the optimum).
TEST_F(MioLeaf, ConicRepairStartsWithinTheLeafsBounds)
{
  provesoptimum("conicleaf_outsidebound.ptf", true, 13699.3031531);
}

// A conic leaf, with presolve, whose answer misses -x4 + x8 = 9767150.84
// by 2.3e-6 with x8 at its bound: only x4 can take the miss, and that move
// leaves the power cone, tight in x4, 1.7e-6 off, so no repair held and the
// search ended on numerical trouble with -3.5066. With the power cone's
// tail pulled onto it the repair of the rows keeps the cones. The optimum
// is that of every integer point solved.
TEST_F(MioLeaf, ConicRepairPullsTheTailOfAConeItLeaves)
{
  provesoptimum("conicleaf_pulledtail.ptf", true, -8.03130817052);
}

// A conic leaf, with presolve, whose answer misses 2 x8 + 447.7 x9 <=
// 1033.38 by 2.1e-6, with x9 also in -3 x8 - 0.667 x9 = -4.449 and
// -x5 + 2 x8 + 141.8 x9 = 327.89: each repair that moves one variable per
// row had two of the rows take the move back in turn, the leaf of the
// optimum was never taken, and the search ended on numerical trouble with
// -3.19. The rows met together hold the cones. The optimum is that of
// every integer point solved, in each presolve setting.
TEST_F(MioLeaf, ConicRepairMeetsRowsThatShareTheirVariablesTogether)
{
  solvestooptimum("conicleaf_coupledrows.ptf", -5.18968378878);
}

// Leaves whose continuous part has no interior: the primal form answers
// with certificates of primal ill-posedness on both presolve settings,
// which decide nothing, and the search ended on numerical trouble. The
// dual form without presolve stalls near the leaf's optimum, and its
// multipliers bound the leaf above the incumbent. The optima are those of
// every integer point solved.
TEST_F(MioLeaf, IllPosedConicLeafIsBoundedThroughTheOtherForm)
{
  const struct {
    const char *file;
    double optimum;
  } cases[] = {
      // The ill-posed leaf x = (1, 3, 0) of a rotated quadratic and two dual
      // power cones has the optimum -4.376.
      {"conicleaf_illposedrquad.ptf", -6.2708342157},
      // The ill-posed leaf x = (0, 1, 0) of two dual exponential cones: 8.761.
      {"conicleaf_illposeddexp.ptf", 0.9542611767},
  };
  for (const auto &c : cases) solvestooptimum(c.file, c.optimum);
}

// Leaves whose continuous part has no optimum: every answer stops short of
// an infimum that no point attains, or of an objective without end that no
// ray proves, and the completion of the leaf's integer values gets no
// answer either. The interior points met the rows and cones, yet the search
// ended on numerical trouble without a solution. They are offered as they
// are: the search still proves nothing, but reports the best of them.
TEST_F(MioLeaf, UnfinishedConicLeafOffersItsPoint)
{
  const struct {
    const char *file;
    double infimum;
  } cases[] = {
      // x0 = 3, x1 = 0: x3 -> 3.8415279881991145 in a dual exponential cone
      // takes x2 to infinity; the infimum -12.8415 is not attained.
      {"conicleaf_unattaineddexp.ptf", -12.8415279881991145},
      // x5 -> -inf inside a power cone whose first member grows through
      // x6 -> -inf, the second bounded: no recession direction improves.
      {"conicleaf_endlesspow.ptf", -std::numeric_limits<double>::infinity()},
  };
  for (const auto &c : cases)
    for (const bool presolve : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (presolve ? " presolve" : " no presolve"));
      TearDown();
      SetUp();
      solvefile(c.file, presolve, ZLM_RES_TRM_NUMERICAL_PROBLEM);
      EXPECT_EQ(sol.prosta, ZLM_PRO_STA_PRIM_FEAS);
      EXPECT_EQ(sol.solsta, ZLM_SOL_STA_PRIM_FEAS);
      EXPECT_GE(pobj, c.infimum - 1e-6 * (1.0 + std::fabs(pobj)));
    }
}

// An unfinished leaf's point below the leaf's own bound meets the leaf
// through the tolerances only: the leaf x = (2, 2, 0, -2) holds its dual
// power cone's first member at 0 (weight 0.159), so exactly only
// x4 = -1.5878573600711814 meets it, objective -7.5878573600711814, the
// optimum. The interior point put that member 1.7e-9 off its row, which let
// x4 reach -1.8089, below the leaf's bound -7.7987 of its multipliers, and
// the point was reported optimal at -7.8089.
TEST_F(MioLeaf, UnfinishedConicLeafPointBelowItsBoundIsNotTaken)
{
  solvefile("conicleaf_thindpow.ptf", false, ZLM_RES_TRM_NUMERICAL_PROBLEM);
  EXPECT_GE(pobj, -7.5878573600711814 - 1e-6 * 8.6);
}

// A leaf's precise solve leaves the cut rows out by freeing their slacks:
// a bound put on the slack of a cut added since the last solve lasts to the
// next solve, which builds the engine's matrix, instead of being set back
// to the cut's sides there. min -x0 - x1 - 3 x2 with x0 + x1 + x2 <= 4,
// x0 - x2 <= 1, x0, x2 in [0, 2], x1 >= 0: -8 (x2 = 2); the cut x2 <= 1
// makes it -6.
TEST(MioLeafCuts, FreedCutSlackLastsToTheSolve)
{
  constexpr double inf = std::numeric_limits<double>::infinity();
  ZLMI_prob p;
  p.numvar = 3;
  p.numcon = 2;
  p.c = {-1.0, -1.0, -3.0};
  p.lb = {0.0, 0.0, 0.0};
  p.ub = {2.0, inf, 2.0};
  p.isint = {0, 0, 1};
  p.rlo = {-inf, -inf};
  p.rup = {4.0, 1.0};
  p.rowlinear = {1, 1};
  p.rowbeg = {0, 3, 5};
  p.rowind = {0, 1, 2, 0, 2};
  p.rowval = {1, 1, 1, 1, -1};
  p.colbeg = {0, 2, 3, 5};
  p.colind = {0, 1, 0, 0, 1};
  p.colval = {1, 1, 1, 1, -1};
  sysenvt *sys = sysenv_createdefault(0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(sys, nullptr);
  const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  for (const bool freed : {false, true}) {
    SCOPED_TRACE(freed);
    ZLMI_simopt so;
    ZLMI_simopt_init(&so, sys, p, settings);
    const int32_t ind[1] = {2};
    const double val[1] = {1.0};
    ASSERT_TRUE(ZLMI_simopt_addcut(&so, 1, ind, val, -inf, 1.0));
    if (freed) ASSERT_EQ(ZLMI_simopt_putbound(&so, so.n + so.m, -inf, inf), SIM_RES_OK);
    ZLMI_simopt_solve(&so, -1.0);
    ASSERT_EQ(so.solsta, SIM_SOLSTA_OPTIMAL);
    EXPECT_NEAR(so.pobj, freed ? -8.0 : -6.0, 1e-9);
    ZLMI_simopt_destroy(&so);
  }
  sysenv_destroy(&sys);
}

}  // namespace
