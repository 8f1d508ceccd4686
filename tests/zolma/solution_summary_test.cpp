// The solution summaries of stored solutions: statuses and the measured
// objective values, norms and violations of an optimal interior solution and
// of a certificate, and the summary at the end of an optimization.
#include "solution_fixture.h"

namespace {

class SolSummary : public SolTest {
protected:
  // The optimal solution of the fixture's problem: x = (1, 0), y = (1, 0, 0).
  void SetUp() override
  {
    SolTest::SetUp();
    makelp();
    const double xc[] = {1, 1, 1}, xx[] = {1, 0}, y[] = {1, 0, 0}, slc[] = {1, 0, 0},
                 slx[] = {0, 1};
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, nullptr, nullptr, nullptr, xc, xx, y, slc,
                              nullptr, slx, nullptr, nullptr),
              0);
    setstatus(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
  }
  std::string take(Sink &sink)
  {
    std::string s = sink.all();
    sink.pieces.clear();
    return s;
  }
  Sink out;
};

const char *const kInterior =
    "\nInterior-point solution summary\n"
    "  Problem status  : PRIMAL_AND_DUAL_FEASIBLE\n"
    "  Solution status : OPTIMAL\n"
    "  Primal.  obj: 4.0000000000e+00    nrm: 1e+00    Viol.  con: 0e+00    var: 0e+00  \n"
    "  Dual.    obj: 4.0000000000e+00    nrm: 1e+00    Viol.  con: 0e+00    var: 0e+00  \n";

TEST_F(SolSummary, DefinedSolutionsAreSummarized)
{
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_solutionsummary(task, ZLM_STREAM_MSG), 0);
  EXPECT_EQ(take(out), kInterior);

  // A primal infeasibility certificate has no primal line; its dual line
  // is measured without the objective constant.
  const double y[] = {0, -1, 0}, slc[] = {0, 0, 0}, suc[] = {0, 1, 0};
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, nullptr, nullptr, nullptr, nullptr, nullptr, y,
                            slc, suc, nullptr, nullptr, nullptr),
            0);
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  ASSERT_EQ(ZLM_onesolutionsummary(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  EXPECT_EQ(take(out),
            "Basic solution summary\n"
            "  Problem status  : PRIMAL_INFEASIBLE\n"
            "  Solution status : PRIMAL_INFEASIBLE_CER\n"
            "  Dual.    obj: 0.0000000000e+00    nrm: 1e+00    Viol.  con: 1e+00    "
            "var: 1e+00  \n");
}

TEST_F(SolSummary, OptimizeEndsWithTheSummaryWhenAsked)
{
  Sink log;
  link(ZLM_STREAM_LOG, log);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_INCLUDE_SUMMARY, ZLM_ON), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  // The run's basic solution replaces the interior one.
  const std::string text = take(log);
  EXPECT_EQ(text.find(kInterior), std::string::npos) << text;
  EXPECT_NE(text.find("\nBasic solution summary\n"
                      "  Problem status  : PRIMAL_AND_DUAL_FEASIBLE\n"
                      "  Solution status : OPTIMAL\n"
                      "  Primal.  obj: 4.0000000000e+00"),
            std::string::npos)
      << text;
}

}  // namespace
