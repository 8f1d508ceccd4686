// Nearest lattice points over free integer variables: a second-order cone
// bounds the distance from a fractional point, and nothing but the cone's
// growth holds the integers. Without an incumbent a dive into such a problem
// never closes a node, so the search must leave its dives on its own (these
// models once ran into the time limit). Each optimum was found by
// enumerating the integer points of a box around the continuous optimum;
// the runs have a branch limit far above what they need, so a search that
// dives without end fails fast.
#include <gtest/gtest.h>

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

}  // namespace
