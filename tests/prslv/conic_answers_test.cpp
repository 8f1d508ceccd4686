// Conic problems on which presolve's own answer, or its way back from the
// reduced problem's, once broke a promise: a certificate where the optimum
// is attained, a failed check on a member fixed before. Solved with presolve
// on in each form and judged by the shared checker against the optimum
// without presolve.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "common/checker.h"
#include "zolma.h"

namespace {

using zolmatest::check;
using zolmatest::Check;
using zolmatest::fetch;
using zolmatest::gather;
using zolmatest::Problem;
using zolmatest::Solution;

struct Case {
  const char *file;
  double optimum;
  int32_t form;
  const char *name;
};

std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

// pexp_edge_apex: a primal exponential cone (x0, x1, x2) whose x0 the rows
// hold in [0, 1.1e-15], so that the optimum -3.4329388249 sits at the
// apex; x1 has the cost -0.124 and no rows, so the cone's dual needs
// y2 < 0 (the optimum's is -1.72). In the primal form the zero-x0
// reduction found x2 fixed at zero and moved the dual (0, -0.124, 0) along
// x0 alone, which never reaches the dual cone, and called the problem
// primal ill-posed. In the dual form (also the default) the dual cone's
// free x0 left x2 <= 0, the reduced problem answered x2 = 0 beside
// x1 = -0.124, which no x0 lifts into the cone, and the undo did not move
// x2 off the boundary because the created bound's dual was -2.2e-16, the
// rounding of its cost: the same certificate.
// pexp_fixedx0_belowzero (primal form): the rows fixed x0 of a primal
// exponential cone at -2.5e-15 and took it out of them; the zero-x0
// reduction made it nonnegative, [0, -2.5e-15], its follow-up fixed it
// again and took it out of its rows a second time (a failed count check).
const Case kCases[] = {
    {"pexp_edge_apex.ptf", -3.4329388249078, ZLM_SOLVE_FREE, "pexp_edge_apex_free"},
    {"pexp_edge_apex.ptf", -3.4329388249078, ZLM_SOLVE_PRIMAL, "pexp_edge_apex_primal"},
    {"pexp_edge_apex.ptf", -3.4329388249078, ZLM_SOLVE_DUAL, "pexp_edge_apex_dual"},
    {"pexp_fixedx0_belowzero.ptf", -200.62359799059, ZLM_SOLVE_PRIMAL, "pexp_fixedx0_belowzero"},
};

class ConicAnswers : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override
  {
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  }
  void TearDown() override
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
};

TEST_P(ConicAnswers, OptimumAttainedIsAnswered)
{
  const Case &c = GetParam();
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/prslv/" + c.file;
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
  const Problem p = gather(task);
  int32_t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  const Solution s = fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << c.name;
  EXPECT_EQ(s.prosta, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  const double tol = 1e-7, scale = 1.0 + std::fabs(c.optimum);
  const Check r = check(p, s, 1.0, tol);
  EXPECT_NEAR(r.pobj, c.optimum, tol * scale);
  EXPECT_NEAR(r.dobj, c.optimum, tol * scale);
  EXPECT_LE(r.pviol, tol);
  EXPECT_LE(r.dviol, tol);
  EXPECT_TRUE(r.pcone);
  EXPECT_TRUE(r.dcone);
}

INSTANTIATE_TEST_SUITE_P(Reproducers, ConicAnswers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
