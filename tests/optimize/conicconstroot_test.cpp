// The dual of a quadratic cone whose root the presolve reduces to a zero
// constant: (x13, x3, x4) in Q3 with x13 = x12, and x12 the right-hand
// member of a power cone whose left member x1 is fixed at 0. The reduced
// problem keeps the cone as (0, x3') with x3' the rotation of the two free
// members; the reformulation turns its one non-constant member into a zero
// cone, and the way back gave the member |u| instead of the zero cone's
// dual u and the root 0, so the task's duals of x3 and x4 were off by twice
// their costs (3.6 and 2) and the cone's dual lay outside the dual cone.
// The mixed-integer search's relaxations with a branch at 0 on a power
// cone's left member come back this way (PowerSplit in tests/cmio).
// The member keeps the zero cone's dual with its sign and the zero root the
// tail's norm.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zolma.h"

namespace {

const char *model = R"(Task
Objective
    Minimize - 1.8 @x3 - @x4 + @x5
Constraints
    @c0 [1;+inf] + @x5
    @c3 [0] + @x12 - @x13
    @C0 [PPOW(3;0.5,0.5)]
        @ac4: + @x0
        @ac5: + @x1
        @ac7: + @x12
    @C3 [QUAD(3)]
        @ac15: + @x13
        @ac16: + @x3
        @ac17: + @x4
Variables
    @x0 [0;1]
    @x1 [0]
    @x3
    @x4
    @x5 [0;+inf]
    @x12 [-2e-09;+inf]
    @x13 [-1e-09;+inf]
)";

TEST(ConicConstantRoot, QuadraticConeWithAZeroRootKeepsItsDuals)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_readptfstring(task, model), 0);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  int32_t solsta = 0;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  // x3 and x4 (variables 2 and 3) enter only the cone: their duals in it
  // are their costs, and the root's dual is at least the tail's norm.
  std::vector<double> doty(3);
  ASSERT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITR, 1, doty.data()), 0);
  EXPECT_NEAR(doty[1], -1.8, 1e-6);
  EXPECT_NEAR(doty[2], -1.0, 1e-6);
  EXPECT_GE(doty[0], std::hypot(doty[1], doty[2]) - 1e-6);
  // Both cones' duals, the power cone's with its zero left member among
  // them, lie in their dual cones within the dual tolerance.
  int64_t accs[2] = {0, 1};
  double dviol[2] = {1.0, 1.0};
  ASSERT_EQ(ZLM_getdviolacc(task, ZLM_SOL_ITR, 2, accs, dviol), 0);
  EXPECT_LE(dviol[0], 1e-6);
  EXPECT_LE(dviol[1], 1e-6);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace
