// The infeasibility report on certificates put into a task by hand.
#include "solution_fixture.h"

#include <fmt/format.h>

#include <string>

namespace {

class InfeasReport : public SolTest {
protected:
  // minimize x0 + x1   c0: x0 + x1 in [1, 2] (RA), c1: x0 <= 0 (UP named
  // "short"); 0 <= x0 (LO), x1 free.
  void build()
  {
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putcj(task, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, 1.0, 2.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_FR, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_putconname(task, 1, "short"), 0);
  }
  void certificate(ZLMint32t prosta, ZLMint32t solsta, double slc0, double suc0, double suc1,
                   double slx0)
  {
    define(ZLM_SOL_BAS, prosta, solsta);
    const double slc[] = {slc0, 0.0}, suc[] = {suc0, suc1}, slx[] = {slx0, 0.0};
    ASSERT_EQ(ZLM_putslc(task, ZLM_SOL_BAS, slc), 0);
    ASSERT_EQ(ZLM_putsuc(task, ZLM_SOL_BAS, suc), 0);
    ASSERT_EQ(ZLM_putslx(task, ZLM_SOL_BAS, slx), 0);
    setstatus(ZLM_SOL_BAS, prosta, solsta);  // putting vectors resets the statuses
    reports.clear();
  }
  std::string text()
  {
    std::string s = out.all();
    out.pieces.clear();
    return s;
  }
  static std::string row(int i, const std::string &name, int w, const std::string &lo,
                         const std::string &up, double dl, double du)
  {
    return fmt::format("{:<{}d} {:<{}s} {:<{}s} {:<{}s} {:<{}.{}g} {:<{}.{}g}\n", i, 12, name, w, lo,
                       16, up, 16, dl, 16, 4, du, 16, 4);
  }
  static std::string header(int w)
  {
    return fmt::format("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", w,
                       "Lower bound", 16, "Upper bound", 16, "Dual lower", 16, "Dual upper", 16);
  }
  Sink out;
};

TEST_F(InfeasReport, PrimalCertificateListsTheInvolvedItems)
{
  build();
  link(ZLM_STREAM_MSG, out);
  // c0 is involved through its lower side only, c1 through its upper side;
  // x0's lower bound takes part.
  certificate(ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER, 1.0, 0.0, 1.0, 2.0);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  const int width = 8;  // the longest name, "short", is below 6 characters
  const std::string expected =
      "\nPrimal infeasibility report\n\nProblem status: The problem is primal infeasible\n\n\n"
      "The following constraints are involved in the primal infeasibility.\n\n\n" +
      header(width) + row(0, "", width, "1", "unimportant", 1.0, 0.0) +
      row(1, "short", width, "none", "0", 0.0, 1.0) +
      "\n\nThe following bound constraints are involved in the primal infeasibility.\n\n\n" +
      header(width) + row(0, "", width, "0", "none", 2.0, 0.0);
  EXPECT_EQ(text(), expected);
}

TEST_F(InfeasReport, MaximizationFlipsTheSignAndGenericNamesWidenTheColumn)
{
  build();
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INFEAS_GENERIC_NAMES, 1), 0);
  // -1 on c0's lower side counts under maximization, +1 on c1 does not. The
  // zero dual of c0's upper side comes as -0 (a maximization's duals are
  // negated) and is printed as 0.
  certificate(ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER, -1.0, -0.0, 1.0, 0.0);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  const std::string s = text();
  EXPECT_NE(s.find(row(0, "c0", 12, "1", "unimportant", -1.0, 0.0)), std::string::npos) << s;
  EXPECT_EQ(s.find(fmt::format("{:<{}d} c1", 1, 12)), std::string::npos) << s;
}

// The Name column is two wider than the longest name when that has more
// than six characters; every row and header follows it.
TEST_F(InfeasReport, ALongNameWidensTheNameColumn)
{
  build();
  const std::string name = "a_twenty_chars_name_";
  ASSERT_EQ(name.size(), 20u);
  ASSERT_EQ(ZLM_putvarname(task, 0, name.c_str()), 0);
  link(ZLM_STREAM_MSG, out);
  certificate(ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER, 1.0, 0.0, 0.0, 2.0);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  const std::string expected =
      "\nPrimal infeasibility report\n\nProblem status: The problem is primal infeasible\n\n\n"
      "The following constraints are involved in the primal infeasibility.\n\n\n" +
      header(22) + row(0, "", 22, "1", "unimportant", 1.0, 0.0) +
      "\n\nThe following bound constraints are involved in the primal infeasibility.\n\n\n" +
      header(22) + row(0, name, 22, "0", "none", 2.0, 0.0);
  EXPECT_EQ(text(), expected);
}

TEST_F(InfeasReport, DualCertificateListsActivitiesAndValues)
{
  build();
  link(ZLM_STREAM_MSG, out);
  define(ZLM_SOL_BAS, ZLM_PRO_STA_DUAL_INFEAS, ZLM_SOL_STA_DUAL_INFEAS_CER);
  const double xc[] = {-1.0, 0.0}, xx[] = {0.0, -1.0};
  ASSERT_EQ(ZLM_putxc(task, ZLM_SOL_BAS, xc), 0);
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_BAS, xx), 0);
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_DUAL_INFEAS, ZLM_SOL_STA_DUAL_INFEAS_CER);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  const int w = 8;
  const std::string head =
      fmt::format("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", w,
                  "Activity", 16, "Objective", 16, "Lower bound", 16, "Upper bound", 16);
  const std::string expected =
      "\nDual infeasibility report\n\nProblem status: The problem is dual infeasible\n\n\n"
      "The following constraints are involved in the dual infeasibility.\n\n\n" +
      head +
      fmt::format("{:<{}d} {:<{}s} {:<{}.{}g} {:<{}s} {:<{}s} {:<{}s}\n", 0, 12, "", w, -1.0, 16, 4,
                  "", 16, "1", 16, "2", 16) +
      "\n\nThe following variables are involved in the dual infeasibility.\n\n\n" + head +
      fmt::format("{:<{}d} {:<{}s} {:<{}.{}g} {:<{}.{}g} {:<{}s} {:<{}s}\n", 1, 12, "", w, -1.0, 16,
                  4, 1.0, 16, 4, "none", 16, "none", 16);
  EXPECT_EQ(text(), expected);
}

TEST_F(InfeasReport, GuardsAndMissingCertificates)
{
  build();
  link(ZLM_STREAM_MSG, out);
  // No problem status of the kind: nothing at all.
  define(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  EXPECT_EQ(text(), "");
  // An undefined solution and the integer solution write nothing.
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITG), 0);
  EXPECT_EQ(text(), "");
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, 3), ZLM_RES_ERR_INVALID_WHICHSOL);
  reports.clear();
  // Level 0 silences the report.
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INFEAS_REPORT_LEVEL, 0), 0);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  EXPECT_EQ(text(), "");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INFEAS_REPORT_LEVEL, 1), 0);
  // Both infeasible with a primal certificate: full primal report, the six
  // heading lines of the dual one, then 2001.
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS),
            ZLM_RES_ERR_NO_DUAL_INFEAS_CER);
  std::string s = text();
  EXPECT_NE(s.find("bound constraints are involved"), std::string::npos);
  EXPECT_TRUE(s.ends_with("Problem status: The problem is dual infeasible\n\n\n")) << s;
  reports.clear();
  // A problem status without its certificate: the six lines, then 2000.
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_UNKNOWN);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS),
            ZLM_RES_ERR_NO_PRIMAL_INFEAS_CER);
  EXPECT_EQ(text(),
            "\nPrimal infeasibility report\n\nProblem status: The problem is primal infeasible\n\n\n");
  reports.clear();
  // Semidefinite variables: warning 930 and no text.
  const ZLMint32t dim[] = {2};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, dim), 0);
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS),
            ZLM_RES_WRN_NO_INFEASIBILITY_REPORT_WHEN_MATRIX_VARIABLES);
  EXPECT_EQ(text(), "");
}

TEST_F(InfeasReport, AccRowsAreNumberedOverAllAccs)
{
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_appendafes(task, 5), 0);
  ZLMint64t d2 = -1, d3 = -1;
  ASSERT_EQ(ZLM_appendrplusdomain(task, 2, &d2), 0);
  ASSERT_EQ(ZLM_appendrplusdomain(task, 3, &d3), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, d2, 2, 0, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, d3, 3, 2, nullptr), 0);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INFEAS_GENERIC_NAMES, 1), 0);
  define(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  const double doty[] = {0.5, 0.25, 1.0};
  ASSERT_EQ(ZLM_putaccdoty(task, ZLM_SOL_ITR, 1, doty), 0);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
  const std::string s = text();
  for (int e = 0; e < 3; ++e)
    EXPECT_NE(s.find(fmt::format("{:<{}d} {:<{}s} {:<{}.{}g}\n", 2 + e, 12, "a1", 12, doty[e], 16,
                                 4)),
              std::string::npos)
        << s;
  EXPECT_EQ(s.find(" a0 "), std::string::npos);
  // Without generic names an ACC prints its own name in a column of at
  // least 8.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INFEAS_GENERIC_NAMES, 0), 0);
  ASSERT_EQ(ZLM_putaccname(task, 1, "cone1"), 0);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
  const std::string own = text();
  EXPECT_NE(own.find(fmt::format("{:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", 8, "Dual", 16)),
            std::string::npos)
      << own;
  for (int e = 0; e < 3; ++e)
    EXPECT_NE(own.find(fmt::format("{:<{}d} {:<{}s} {:<{}.{}g}\n", 2 + e, 12, "cone1", 8, doty[e],
                                   16, 4)),
              std::string::npos)
        << own;
}

// A task without constraints: the primal report has no constraint section
// but its bound section with the header, even when no bound takes part; the
// dual report has both of its sections always.
TEST_F(InfeasReport, NoConstraintsKeepsTheAlwaysPrintedSections)
{
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 0.0), 0);
  link(ZLM_STREAM_MSG, out);
  define(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  EXPECT_EQ(text(),
            "\nPrimal infeasibility report\n\nProblem status: The problem is primal "
            "infeasible\n\n\n\n\nThe following bound constraints are involved in the "
            "primal infeasibility.\n\n\n" +
                header(8));
  define(ZLM_SOL_BAS, ZLM_PRO_STA_DUAL_INFEAS, ZLM_SOL_STA_DUAL_INFEAS_CER);
  ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  const std::string dualheader =
      fmt::format("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", 8,
                  "Activity", 16, "Objective", 16, "Lower bound", 16, "Upper bound", 16);
  EXPECT_EQ(text(),
            "\nDual infeasibility report\n\nProblem status: The problem is dual "
            "infeasible\n\n\nThe following constraints are involved in the dual "
            "infeasibility.\n\n\n" +
                dualheader +
                "\n\nThe following variables are involved in the dual infeasibility.\n\n\n" +
                dualheader);
}

// The bound cells of both reports, one variable at a time, for every bound
// key: in the primal report a one-sided or ranged bound is shown only when
// its dual takes part, a fixed bound always shows both numbers; the dual
// report shows every bound the key has.
TEST_F(InfeasReport, BoundCellsByKey)
{
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  link(ZLM_STREAM_MSG, out);
  const double inf = 1e30;
  const struct {
    ZLMint32t bk;
    double bl, bu, slx, sux;
    const char *plo, *pup, *dlo, *dup;
  } cases[] = {
      {ZLM_BK_FX, 2.5, 2.5, 1.0, 0.0, "2.5", "2.5", "2.5", "2.5"},
      {ZLM_BK_FX, 2.5, 2.5, 0.0, 1.0, "2.5", "2.5", "2.5", "2.5"},
      {ZLM_BK_LO, -3.0, inf, 1.0, 0.0, "-3", "none", "-3", "none"},
      {ZLM_BK_LO, -3.0, inf, 0.0, 1.0, "unimportant", "none", "-3", "none"},
      {ZLM_BK_UP, -inf, 7.0, 0.0, 1.0, "none", "7", "none", "7"},
      {ZLM_BK_UP, -inf, 7.0, 1.0, 0.0, "none", "unimportant", "none", "7"},
      {ZLM_BK_RA, -1.0, 1.0, 1.0, 1.0, "-1", "1", "-1", "1"},
      {ZLM_BK_RA, -1.0, 1.0, 0.0, 1.0, "unimportant", "1", "-1", "1"},
      {ZLM_BK_RA, -1.0, 1.0, 1.0, 0.0, "-1", "unimportant", "-1", "1"},
      {ZLM_BK_FR, -inf, inf, 1.0, 0.0, "none", "none", "none", "none"},
  };
  const auto cell = [](const char *text) { return fmt::format("{:<{}s}", text, 16); };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.bk << " duals " << c.slx << ", " << c.sux);
    ASSERT_EQ(ZLM_putvarbound(task, 0, c.bk, c.bl, c.bu), 0);
    define(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
    ASSERT_EQ(ZLM_putslx(task, ZLM_SOL_ITR, &c.slx), 0);
    ASSERT_EQ(ZLM_putsux(task, ZLM_SOL_ITR, &c.sux), 0);
    setstatus(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
    ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
    const std::string primal = text();
    EXPECT_NE(primal.find(row(0, "", 8, c.plo, c.pup, c.slx, c.sux)), std::string::npos) << primal;
    define(ZLM_SOL_ITR, ZLM_PRO_STA_DUAL_INFEAS, ZLM_SOL_STA_DUAL_INFEAS_CER);
    const double xx = 1.0;
    ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITR, &xx), 0);
    setstatus(ZLM_SOL_ITR, ZLM_PRO_STA_DUAL_INFEAS, ZLM_SOL_STA_DUAL_INFEAS_CER);
    ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
    const std::string dual = text();
    EXPECT_NE(dual.find(fmt::format("{:<{}d} {:<{}s} {:<{}.{}g} {:<{}.{}g} ", 0, 12, "", 8, 1.0, 16,
                                    4, 0.0, 16, 4) +
                        cell(c.dlo) + " " + cell(c.dup) + "\n"),
              std::string::npos)
        << dual;
  }
}

}  // namespace
