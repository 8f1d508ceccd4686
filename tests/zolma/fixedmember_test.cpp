// Cones with a member fixed at 0 through the whole interior-point solve,
// with and without presolve: two three-member cones C0 = (a, x2, x3) and
// C1 = (x0, x1, a) tied by the free variable a. A zero left member of C1
// forces a = 0, after which C0 cannot hold x3 away from 0. Each run is
// judged by the shared checker on the problem as read; the two runs must
// agree on feasibility and, when both solve, on the optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Outcome {
  zolmatest::Solution sol;
  zolmatest::Check check;
};

std::string model(const std::string &domain, const std::string &x1, const std::string &x3)
{
  return "Task\nObjective\n    Minimize + @x0 + @x1 + 2 @x2\nConstraints\n    @C0 [" + domain +
         "]\n        @ac0: + @a\n        @ac1: + @x2\n        @ac2: + @x3\n    @C1 [" + domain +
         "]\n        @ac3: + @x0\n        @ac4: + @x1\n        @ac5: + @a\nVariables\n"
         "    @x0 [0;12]\n    @x1 " +
         x1 + "\n    @x2 [0;12]\n    @x3 " + x3 + "\n    @a\n";
}

Outcome solve(const std::string &text, int32_t presolve)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  Outcome r;
  EXPECT_EQ(ZLM_makeenv(&env, nullptr), ZLM_RES_OK);
  EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), ZLM_RES_OK);
  EXPECT_EQ(ZLM_readptfstring(task, text.c_str()), ZLM_RES_OK);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), ZLM_RES_OK);
  const zolmatest::Problem problem = zolmatest::gather(task);
  ZLMrescodee trm = ZLM_RES_OK;
  EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
  r.sol = zolmatest::fetch(task, problem, ZLM_SOL_ITR);
  bool cert = r.sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER;
  r.check = zolmatest::check(problem, r.sol, cert ? 0.0 : 1.0, 1e-6);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
  return r;
}

TEST(FixedConeMember, PresolveAgreesWithTheUnreducedSolve)
{
  struct Case {
    const char *domain, *x1, *x3;
    bool feasible;
  } cases[] = {
      {"DPOW(3;1,1)", "[0]", "[3]", false},  {"DPOW(3;1,2)", "[0]", "[3]", false},
      {"PPOW(3;1,1)", "[0]", "[3]", false},  {"PPOW(3;1,2)", "[0]", "[3]", false},
      {"DGEOMEAN(3)", "[0]", "[3]", false},  {"PGEOMEAN(3)", "[0]", "[3]", false},
      {"DPOW(3;1,1)", "[0]", "[0]", true},   {"PPOW(3;2,1)", "[0]", "[0]", true},
      {"DPOW(3;1,1)", "[0;1]", "[3]", true}, {"PPOW(3;1,2)", "[0;1]", "[3]", true},
      {"DPOW(3;1,1)", "[1]", "[3]", true},   {"DGEOMEAN(3)", "[0;1]", "[3]", true},
      {"PEXP", "[0]", "[3]", false},         {"DEXP", "[0]", "[3]", false},
      {"PEXP", "[0]", "[0]", true},          {"DEXP", "[0;2]", "[0]", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.domain) + " x1 " + c.x1 + " x3 " + c.x3);
    const std::string text = model(c.domain, c.x1, c.x3);
    Outcome off = solve(text, ZLM_PRESOLVE_MODE_OFF), on = solve(text, ZLM_PRESOLVE_MODE_ON);
    for (const Outcome *r : {&off, &on}) {
      const zolmatest::Check &k = r->check;
      if (c.feasible) {
        ASSERT_EQ(r->sol.solsta, ZLM_SOL_STA_OPTIMAL);
        EXPECT_LE(k.pviol, 1e-6 * (1.0 + std::fabs(k.pobj)));
        EXPECT_TRUE(k.pcone);
        EXPECT_LE(k.dviol, 1e-6 * (1.0 + std::fabs(k.dobj)));
        EXPECT_TRUE(k.dcone);
      } else {
        // Infeasible: a certificate the checker accepts, or the weaker
        // ill-posedness verdict; never a solution.
        EXPECT_TRUE(r->sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER ||
                    r->sol.solsta == ZLM_SOL_STA_PRIM_ILLPOSED_CER)
            << r->sol.solsta;
        if (r->sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) {
          EXPECT_GT(k.dobj, 0.0);
          EXPECT_LE(k.dviol, 1e-6 * k.dobj);
          EXPECT_TRUE(k.dcone);
        }
      }
    }
    if (c.feasible)
      EXPECT_NEAR(on.check.pobj, off.check.pobj, 1e-5 * (1.0 + std::fabs(off.check.pobj)));
  }
}

}  // namespace
