// Conic problems whose rows carry factors from 1e-3 to 1e3 (equality and
// inequality rows in affine conic form, a planted optimum), judged by the
// shared checker on the problem as read.
//
// sdpscaled: one semidefinite block of order 3 or 4. The dual point ends
// with y near 3e4 and the semidefinite objective's entries near 2e3, so
// the dual residual C - sum_i y_i A_i - S, 1e-6 to 2.4e-6 in absolute
// terms, is about 1e-9 of the objective's size: the interior point's
// relative test is met with room. The driver's own check of the answer on
// the task measured it against the scalar costs alone, which a pure
// semidefinite problem does not have, and withdrew the optimal answer.
//
// mixscaled: quadratic and rotated cones and nonnegative variables, with a
// semidefinite block in 2848 and 2865. The dual residuals, 3e-6 to 2e-5
// of both signs beside costs up to 6.6e3, come from a y slightly off and
// meet the point with little: the objectives end within 1.2e-8 of the
// optimum. The driver's bound on the objective's error charged each
// variable's residual times |x_j| (3.9e-3 on 2046, whose <r, x> is 1e-6)
// and withdrew the optimal answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  double optimum;
  ZLMint32t form;
  double tol = 1e-8;  // the residuals' and gap's allowed size, relative
  bool presolve = true;
};

std::ostream &operator<<(std::ostream &os, const Case &c)
{
  return os << c.file << (c.form == ZLM_SOLVE_DUAL ? " dual" : " primal")
            << (c.presolve ? "" : " without presolve");
}

const Case kCases[] = {
    {"sdpscaled148.cbf", 1963.8160920111125, ZLM_SOLVE_PRIMAL},
    {"sdpscaled148.cbf", 1963.8160920111125, ZLM_SOLVE_DUAL},
    {"sdpscaled495.cbf", -4201.64912756411, ZLM_SOLVE_PRIMAL},
    {"sdpscaled495.cbf", -4201.64912756411, ZLM_SOLVE_DUAL},
    {"mixscaled2046.cbf", 218.24084863916576, ZLM_SOLVE_PRIMAL},
    {"mixscaled2848.cbf", 611.4790444137144, ZLM_SOLVE_PRIMAL},
    {"mixscaled2848.cbf", 611.4790444137144, ZLM_SOLVE_DUAL},
    {"mixscaled2865.cbf", -1085.4694268222247, ZLM_SOLVE_PRIMAL},
    {"mixscaled2865.cbf", -1085.4694268222247, ZLM_SOLVE_DUAL},
    // A row of constant -1527 ends 6.1e-5 off, 4e-8 of it: within the level
    // the driver allows the way back from the scaled problem (100 times the
    // tolerance, at most 1e-6 of the constants' size).
    {"mixscaled3295.cbf", -2485.2984269622966, ZLM_SOLVE_PRIMAL, 1e-7},
    {"mixscaled3295.cbf", -2485.2984269622966, ZLM_SOLVE_DUAL, 1e-7},
    // The dual form's three free variables (the duals of the equality rows)
    // share a cone whose root has no data: started as high as the other
    // entries, the root stayed there while tau fell to 1.7e-3 and the run
    // stalled 18 % above the optimum.
    {"mixscaled7039.cbf", 0.005469056152349584, ZLM_SOLVE_PRIMAL, 1e-8, false},
    {"mixscaled7039.cbf", 0.005469056152349584, ZLM_SOLVE_DUAL, 1e-8, false},
};

// 1 + the largest magnitude of the objective, its semidefinite entries
// included, and 1 + the largest magnitude of the constants: the sizes the
// dual and the primal side are measured against.
double objectivesize(const zolmatest::Problem &p)
{
  double v = zolmatest::finitemax(p.c);
  for (const zolmatest::Problem::Bar &e : p.barc) v = std::max(v, std::fabs(e.v));
  return 1.0 + v;
}

double constantsize(const zolmatest::Problem &p)
{
  return 1.0 + std::max({zolmatest::finitemax(p.blc), zolmatest::finitemax(p.buc),
                         zolmatest::finitemax(p.blx), zolmatest::finitemax(p.bux),
                         zolmatest::finitemax(p.g)});
}

class BadlyScaledConic : public EnvTaskTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BadlyScaledConic, PointMeetsTheTolerancesOfTheProblemAsRead)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/intpntlco/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
  if (!c.presolve)
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  // The cones within the tolerance of their side's size: the rows of the
  // affine conic constraint on the primal side, C - sum_i y_i A_i on the dual.
  const zolmatest::Check k = zolmatest::check(p, s, 1.0, c.tol * constantsize(p));
  EXPECT_TRUE(k.pcone);
  EXPECT_TRUE(zolmatest::check(p, s, 1.0, c.tol * objectivesize(p)).dcone);
  const zolmatest::Relative r = zolmatest::relative(p, k);
  EXPECT_LE(r.primal, c.tol);
  EXPECT_LE(r.dual, c.tol) << "dual residual " << k.dviol;
  EXPECT_LE(r.gap, c.tol);
  EXPECT_NEAR(k.pobj, c.optimum, 1e-6 * std::fabs(c.optimum));
}

INSTANTIATE_TEST_SUITE_P(Files, BadlyScaledConic, ::testing::ValuesIn(kCases));

}  // namespace
