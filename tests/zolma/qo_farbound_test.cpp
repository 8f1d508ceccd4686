// A quadratic problem whose bound (or row) lies far from its optimum,
// min (x - 10)^2 + 10 = x^2 - 20 x + 110 with 0 <= x <= u, solved by the
// interior-point optimizer in either form, with and without presolve. From
// the constant start the homogeneous iteration met the far bound by letting
// tau fall to about 1/u, and the answer (x = 10 to all digits) was left
// unknown at a gap of 1.5e-7 with u = 1e7, or was x = 0 with u = 1e9.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct FarCase {
  double upper;  // the bound u of x (HUGE_VAL: none)
  bool row;      // with the row x + y <= 1e7, y >= 0 without cost
};

// The driver calls an answer optimal within ten times the quadratic
// tolerances (1e-8) on the task: the run meets them on its conic form, whose
// norms are not the task's.
constexpr double kRoom = 10 * 1e-8;

const FarCase kFarCases[] = {
    {1e5, false}, {1e7, false}, {1e9, false}, {HUGE_VAL, false},
    {1e5, true},  {1e7, true},  {1e9, true},  {HUGE_VAL, true},
};

TEST(QoFarBound, TrivialQuadraticIsOptimalWhateverTheBound)
{
  const double inf = HUGE_VAL;
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const FarCase &fc : kFarCases)
    for (const int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL})
      for (const int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        char upper[32];
        std::snprintf(upper, sizeof upper, "u %g", fc.upper);
        SCOPED_TRACE(std::string(upper) + (fc.row ? " with the row" : "") +
                     (form == ZLM_SOLVE_DUAL ? ", dual form" : ", primal form") +
                     (presolve == ZLM_PRESOLVE_MODE_ON ? ", presolve" : ", no presolve"));
        ZLMtask_t task = nullptr;
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
        ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
        ASSERT_EQ(ZLM_appendvars(task, fc.row ? 2 : 1), 0);
        if (fc.upper < inf)
          ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.0, fc.upper), 0);
        else
          ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, inf), 0);
        ASSERT_EQ(ZLM_putcj(task, 0, -20.0), 0);
        ASSERT_EQ(ZLM_putqobjij(task, 0, 0, 2.0), 0);
        ASSERT_EQ(ZLM_putcfix(task, 110.0), 0);
        if (fc.row) {
          ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0.0, inf), 0);
          ASSERT_EQ(ZLM_appendcons(task, 1), 0);
          const ZLMint32t sub[2] = {0, 1};
          const double val[2] = {1.0, 1.0};
          ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, val), 0);
          ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -inf, 1e7), 0);
        }
        const zolmatest::Problem p = zolmatest::gather(task);
        EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
        const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
        EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
        const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
        const zolmatest::Relative r = zolmatest::relative(p, c);
        EXPECT_LE(r.primal, kRoom);
        EXPECT_LE(r.dual, kRoom);
        EXPECT_LE(r.gap, kRoom);
        EXPECT_NEAR(c.pobj, 10.0, kRoom * 11.0);
        EXPECT_NEAR(c.dobj, 10.0, kRoom * 11.0);
        // The objective is flat at its optimum: 1e-6 in it is 1e-3 in x.
        ASSERT_FALSE(s.xx.empty());
        EXPECT_NEAR(s.xx[0], 10.0, 1e-3);
        ZLM_deletetask(&task);
      }
  ZLM_deleteenv(&env);
}

}  // namespace
