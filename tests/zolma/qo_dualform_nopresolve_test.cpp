// Quadratic problems solved in the dual form without presolve, whose answers
// once missed the driver's rule on the task and were called unknown:
//  - CONT-050: once the conic run's primal residual is inside its tolerance
//    the step test lets it grow within that room, and its unrefined
//    directions carried primal errors of 3e-9 on a residual of 2e-11: the
//    residual grew a hundredfold over the last three steps and the answer
//    was 15 times the tolerance off the quadratic problem's reduced costs
//    and 650 times off its gap. Such directions are now refined. The run
//    ends at the edge of what the factorization can give (the relaxed end
//    test accepts it), so whether the answer meets the rule still follows
//    the rounding of the dense kernels (unknown on one thread under the
//    Haswell kernels, optimal under others): the case asks for the status
//    promise and the objective.
//  - GOULDQP2: the run's own variables meet the dual equations of the
//    quadratic problem only to the square root of the cone's final
//    complementarity (15 times the tolerance, all of it in Q x). The full
//    move onto the epigraph's duals carried a variable 1e-5 past an upper
//    bound whose dual is small, and a share of the move left the dual
//    equations off; the move made again with the variables that crossed
//    held in place meets primal, dual and gap, and the answer is optimal.
//    That answer's gap on the task, 2.2e-8, is past the gap tolerance, and
//    the step from its active set puts it at its optimum 1.8427450336e-4,
//    where the primal and dual objectives meet within 1e-16 with
//    violations of 3e-15 (Clp's barrier: 1.8427453e-4). The value the run
//    had been held to, 1.8427479375651e-4, lies above a feasible point the
//    default run answers (1.8427476579e-4).
// Both run on one thread, so that the rounding does not follow the thread
// count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  double optimum;
  bool mayendunknown;  // an unknown status is an honest answer here
};

TEST(QoDualFormWithoutPresolve, OptimalOnlyWhereTheAnswerHoldsOnTheQuadraticProblem)
{
  for (const Case &k : {Case{"CONT-050.QPS.gz", -4.5638509, true},
                        Case{"GOULDQP2.QPS.gz", 1.8427450336e-4, false}}) {
    SCOPED_TRACE(k.file);
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + k.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
    EXPECT_NEAR(c.pobj, k.optimum, 1e-7 * std::max(1e-3, std::fabs(k.optimum)));
    if (k.mayendunknown && s.solsta == ZLM_SOL_STA_UNKNOWN) {
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
      continue;
    }
    EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    // An optimal answer meets the driver's rule on the task: ten times the
    // tolerances on the scales of the quadratic problem.
    double cmax = 0.0, bmax = 0.0;
    for (const double v : p.c) cmax = std::max(cmax, std::fabs(v));
    for (const std::vector<double> *b : {&p.blx, &p.bux})
      for (const double v : *b)
        if (std::fabs(v) < 1e30) bmax = std::max(bmax, std::fabs(v));
    double tolp = 0.0, told = 0.0, tolg = 0.0;
    ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS, &tolp), 0);
    ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_DFEAS, &told), 0);
    ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_REL_GAP, &tolg), 0);
    EXPECT_LT(c.pviol, 10.0 * tolp * (1.0 + bmax));
    EXPECT_LT(c.dviol, 10.0 * told * (1.0 + cmax + c.qxmax));
    const double gap =
        std::fabs(c.pobj - c.dobj) / (1.0 + std::min(std::fabs(c.pobj), std::fabs(c.dobj)));
    EXPECT_LT(gap, 10.0 * tolg);
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

}  // namespace
