// Nearest lattice points over free integer variables: a second-order cone
// bounds the distance from a fractional point, and nothing but the cone's
// growth holds the integers. Without an incumbent a dive into such a problem
// never closes a node, so the search must leave its dives on its own (these
// models once ran into the time limit). Each optimum was found by
// enumerating the integer points of a box around the continuous optimum;
// the runs have a branch limit far above what they need, so a search that
// dives without end fails fast.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/integer_expect.h"
#include "zolma.h"

namespace {

struct LatticeCase {
  const char *name;
  const char *ptf;
  bool outerapprox;
  double optimum;
};

const LatticeCase latticecases[] = {
    // x0 in {-1, 0} by a ranged row; the optimum (-1, 1).
    {"rangedrow", R"(Task
Objective
    Minimize - 0.01 @x0 - 0.01 @x1 + @x2
Constraints
    @c0 [-3;0] + 2 @x0
    @C0 [QUAD(3)]
        @ac1: + @x2
        @ac2: + @x0 + 2.38
        @ac3: + @x1 - 0.64
Variables
    @x0
    @x1
    @x2
Integers
    @x0 @x1
)",
     true, 1.4261837188805655},
    // Two rows cut the corner; the optimum (1, 1).
    {"twohalfplanes", R"(Task
Objective
    Minimize + @x2
Constraints
    @c0 [1;+inf] + @x0 + @x1
    @c1 [-5.5;+inf] - 2 @x0 - 3 @x1
    @C0 [QUAD(3)]
        @ac2: + @x2
        @ac3: + @x0 - 1.54
        @ac4: + @x1 - 1.05
Variables
    @x0
    @x1
    @x2
Integers
    @x0 @x1
)",
     true, 0.54230987451825},
    // No rows at all; the optima (-2, 3), (0, 2) and (-3, -3, 3).
    {"plane", R"(Task
Objective
    Minimize + 0.01 @x0 - 0.01 @x1 + @x2
Constraints
    @C0 [QUAD(3)]
        @ac0: + @x2
        @ac1: + @x0 + 2.23
        @ac2: + @x1 - 2.76
Variables
    @x0
    @x1
    @x2
Integers
    @x0 @x1
)",
     true, 0.28241540277189336},
    {"planenearorigin", R"(Task
Objective
    Minimize - 0.01 @x0 - 0.01 @x1 + @x2
Constraints
    @C0 [QUAD(3)]
        @ac0: + @x2
        @ac1: + @x0 + 0.29
        @ac2: + @x1 - 1.66
Variables
    @x0
    @x1
    @x2
Integers
    @x0 @x1
)",
     true, 0.4268780594300866},
    {"space", R"(Task
Objective
    Minimize - 0.01 @x1 - 0.01 @x2 + @x3
Constraints
    @C0 [QUAD(4)]
        @ac0: + @x3
        @ac1: + @x0 + 2.73
        @ac2: + @x1 + 2.75
        @ac3: + @x2 - 2.99
Variables
    @x0
    @x1
    @x2
    @x3
Integers
    @x0 @x1 @x2
)",
     true, 0.36810324638611924},
    // With conic relaxations: the equality makes x0 a multiple of 3 and ties
    // x1 - x2 to it, so a dive moves all three off together; the optimum
    // (-3, 4, 3).
    {"tiedbyequality", R"(Task
Objective
    Minimize + 0.01 @x0 + 0.01 @x1 + 0.01 @x2 + @x3
Constraints
    @c0 [-inf;8] - @x0 + 3 @x1 - 3 @x2
    @c1 [-9] + 2 @x0 - 3 @x1 + 3 @x2
    @C0 [QUAD(4)]
        @ac2: + @x3
        @ac3: + @x0 + 2.34
        @ac4: + @x1 - 3.86
        @ac5: + @x2 - 2.21
Variables
    @x0
    @x1
    @x2
    @x3
Integers
    @x0 @x1 @x2
)",
     false, 1.0788936422945328},
    // Eight integers whose linear relaxations under outer approximation
    // let the point slide along the cuts, its bound at 0: an incumbent
    // found early once left the search plunging without end. The optimum
    // (6, 4, 9, 7, -10, 10, 15, -7) is the least point of the box of radius
    // 3 around the rounded continuous optimum, inside it.
    {"eightintegers", R"(Task
Objective
    Minimize + @t
Constraints
    @C0 [QUAD(9)]
        @a0: + @t
        @a1: + 0.912 @z0 + 0.896 @z1 - 0.887 @z2 - 0.83 @z3 + 0.671 @z4 + 0.472 @z5 + 0.339 @z6 - 0.384 @z7 - 1.197
        @a2: + 0.212 @z0 + 0.214 @z1 + 0.162 @z2 - 0.683 @z3 - 0.139 @z4 - 0.213 @z5 + 0.446 @z6 + 0.99 @z7 + 2.004
        @a3: + 0.899 @z0 + 0.088 @z1 - 0.11 @z2 - 0.464 @z3 - 0.928 @z4 - 0.945 @z5 - 0.07 @z6 - 0.363 @z7 - 2.448
        @a4: - 0.24 @z0 + 0.784 @z1 + 0.052 @z2 + 0.121 @z3 - 0.528 @z4 - 0.952 @z5 - 0.35 @z6 - 0.727 @z7 + 1.391
        @a5: + 0.02 @z0 + 0.997 @z1 + 0.349 @z2 - 0.636 @z3 + 0.787 @z4 + 0.594 @z5 + 0.469 @z6 + 0.813 @z7 - 2.468
        @a6: + 0.526 @z0 + 0.579 @z1 - 0.292 @z2 + 0.962 @z3 + 0.924 @z4 - 0.678 @z5 + 0.508 @z6 + 0.43 @z7 + 1.143
        @a7: - 0.077 @z0 + 0.061 @z1 - 0.02 @z2 + 0.85 @z3 + 0.002 @z4 + 0.663 @z5 - 0.292 @z6 + 0.766 @z7 - 2.744
        @a8: + 0.799 @z0 - 0.078 @z1 + 0.135 @z2 + 0.841 @z3 + 0.448 @z4 - 0.027 @z5 - 0.556 @z6 - 0.351 @z7 - 1.237
Variables
    @t
    @z0
    @z1
    @z2
    @z3
    @z4
    @z5
    @z6
    @z7
Integers
    @z0 @z1 @z2 @z3 @z4 @z5 @z6 @z7
)",
     true, 0.961637145705},
    // Ill conditioned: the optimum (-284, -862, 290, 195, -322, -285, 784,
    // 1233) lies far outside the box of radius 3 around the rounded
    // continuous optimum, whose least point costs 0.6495; the value is the
    // conic search's.
    {"eightintegersfar", R"(Task
Objective
    Minimize + @t
Constraints
    @C0 [QUAD(9)]
        @a0: + @t
        @a1: + 0.587 @z0 + 0.644 @z1 - 0.03 @z2 - 0.477 @z3 - 0.999 @z4 + 0.326 @z5 - 0.059 @z6 + 0.519 @z7 + 1.003
        @a2: - 0.254 @z0 + 0.54 @z1 - 0.455 @z2 + 0.604 @z3 + 0.46 @z4 - 0.172 @z5 + 0.077 @z6 + 0.364 @z7 - 2.427
        @a3: - 0.614 @z0 + 0.107 @z1 + 0.61 @z2 - 0.469 @z3 + 0.607 @z4 + 0.371 @z5 + 0.689 @z6 - 0.329 @z7 - 0.722
        @a4: - 0.814 @z0 + 0.601 @z1 + 0.61 @z2 - 0.11 @z3 - 0.812 @z4 - 0.606 @z5 + 0.27 @z6 - 0.418 @z7 + 1.163
        @a5: + 0.903 @z0 + 0.177 @z1 - 0.598 @z2 + 0.311 @z3 - 0.279 @z4 + 0.865 @z5 + 0.819 @z6 + 0.029 @z7 + 0.736
        @a6: + 0.289 @z0 + 0.396 @z1 + 0.611 @z2 + 0.953 @z3 - 0.943 @z4 - 0.277 @z5 + 0.203 @z6 - 0.391 @z7 + 0.665
        @a7: + 0.178 @z0 - 0.821 @z1 + 0.76 @z2 + 0.051 @z3 - 0.766 @z4 + 0.325 @z5 - 0.375 @z6 - 0.608 @z7 + 2.239
        @a8: - 0.033 @z0 - 0.724 @z1 - 0.58 @z2 + 0.731 @z3 + 0.396 @z4 - 0.975 @z5 + 0.556 @z6 - 0.966 @z7 - 2.999
Variables
    @t
    @z0
    @z1
    @z2
    @z3
    @z4
    @z5
    @z6
    @z7
Integers
    @z0 @z1 @z2 @z3 @z4 @z5 @z6 @z7
)",
     true, 0.36528755795946},
};

class FreeIntegerLattice : public testing::TestWithParam<LatticeCase> {};

TEST_P(FreeIntegerLattice, EndsAtTheNearestPoint)
{
  const LatticeCase &lc = GetParam();
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_readptfstring(task, lc.ptf), ZLM_RES_OK);
  ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
  ZLM_putintparam(task, ZLM_IPAR_MIO_CONIC_OUTER_APPROXIMATION, lc.outerapprox ? 1 : 0);
  ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, 20000);
  ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-9);
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
    SCOPED_TRACE(presolve);
    ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
    zolmatest::expect_integer_optimum(task, lc.optimum, 1e-6);
  }
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

INSTANTIATE_TEST_SUITE_P(Models, FreeIntegerLattice, testing::ValuesIn(latticecases),
                         [](const testing::TestParamInfo<LatticeCase> &info) {
                           return std::string(info.param.name);
                         });

// A lattice of n free integers: min t, t >= |B z - y|, B and y of a fixed
// sequence with three decimals, B in [-1, 1], y in [-3, 3].
std::string lattice(int32_t n)
{
  uint64_t state = 12345;
  const auto draw = [&state](double range) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const double u = static_cast<double>(state >> 11) * 0x1.0p-53;
    return std::round((2.0 * u - 1.0) * range * 1000.0) / 1000.0;
  };
  std::ostringstream ptf;
  ptf << "Task\nObjective\n    Minimize + @t\nConstraints\n    @C0 [QUAD(" << n + 1
      << ")]\n        @a0: + @t\n";
  for (int32_t i = 0; i < n; ++i) {
    ptf << "        @a" << i + 1 << ":";
    for (int32_t j = 0; j < n; ++j) {
      const double b = draw(1.0);
      ptf << (b < 0 ? " - " : " + ") << std::fabs(b) << " @z" << j;
    }
    const double y = draw(3.0);
    ptf << (y > 0 ? " - " : " + ") << std::fabs(y) << "\n";
  }
  ptf << "Variables\n    @t\n";
  for (int32_t j = 0; j < n; ++j) ptf << "    @z" << j << "\n";
  ptf << "Integers\n   ";
  for (int32_t j = 0; j < n; ++j) ptf << " @z" << j;
  ptf << "\n";
  return ptf.str();
}

// Thirty free integers under outer approximation: the linear relaxations
// stay at bound 0 far down the tree, where no relaxation point is integral,
// so the search has an incumbent only from the completion of an integer
// assignment (the rounded root point, the trivial points), which solves
// the cone with the integers fixed. That point must meet the cone itself,
// not only the cuts (the run once ended without any solution).
TEST(FreeIntegerLattice, OuterApproximationCompletesAnAssignment)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_readptfstring(task, lattice(30).c_str()), ZLM_RES_OK);
  ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1);
  ZLM_putintparam(task, ZLM_IPAR_MIO_CONIC_OUTER_APPROXIMATION, 1);
  ZLM_putintparam(task, ZLM_IPAR_MIO_MAX_NUM_BRANCHES, 20);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_TRM_MIO_NUM_BRANCHES);
  ZLMint32t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_PRIM_FEAS);
  const zolmatest::Check c = zolmatest::check(p, zolmatest::fetch(task, p, ZLM_SOL_ITG), 1.0, 1e-7);
  EXPECT_LE(c.pviol, 1e-7);
  EXPECT_LE(c.intviol, 1e-9);
  EXPECT_GT(c.pobj, 0.0);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
