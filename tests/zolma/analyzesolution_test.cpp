// The solution analyzer on solutions put by hand.
#include "solution_fixture.h"

#include "zolma/drivers/zolmaana.h"

#include <cmath>
#include <string>

namespace {

class AnalyzeSolution : public SolTest {
protected:
  // minimize x0 + x1, c0: x0 + x1 >= 1 (LO), x0, x1 >= 0.
  void build()
  {
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putcj(task, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 1.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarname(task, 1, "yy"), 0);
  }
  // x = (1, -0.5): x1 violates its bound by 0.5, c0 is at 0.5 (violated by
  // 0.5); duals y = 1, slx = (0, 0).
  void put(ZLMint32t whichsol, ZLMint32t solsta)
  {
    const ZLMint32t skc[] = {ZLM_SK_LOW}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
    const double xc[] = {0.5}, xx[] = {1.0, -0.5}, y[] = {1.0}, slc[] = {1.0}, zero[] = {0, 0};
    ASSERT_EQ(ZLM_putsolution(task, whichsol, skc, skx, nullptr, xc, xx, y, slc, zero, zero, zero,
                              zero),
              0);
    setstatus(whichsol, ZLM_PRO_STA_UNKNOWN, solsta);
    reports.clear();
  }
  std::string text()
  {
    std::string s = out.all();
    out.pieces.clear();
    return s;
  }
  Sink out;
};

TEST_F(AnalyzeSolution, InteriorSolutionReport)
{
  build();
  link(ZLM_STREAM_MSG, out);
  put(ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
  ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
  const std::string s = text();
  char line[256];
  const auto has = [&](const char *l) { EXPECT_NE(s.find(l), std::string::npos) << l << "\n" << s; };
  has("\n\nSolution analyser (Interior-point solution)\n");
  std::snprintf(line, sizeof line, "  %-30s: %-18.10e\n", "Primal objective", 0.5);
  has(line);
  std::snprintf(line, sizeof line, "  %-30s: %-18.2e\n", "Relative duality gap", 0.5);
  has(line);
  has("  Primal solution analysis.\n");
  std::snprintf(line, sizeof line, "  %-30s: %-16.2e  %-16.2e\n", "Variables", 0.5, 0.5);
  has(line);
  has("  Dual solution analysis.\n");
  std::snprintf(line, sizeof line, "%2s%-30s  %-12d  %-12d  %-12d\n", "", "At lower", 1, 1, 2);
  has(line);
  // No basis section outside the basic solution.
  EXPECT_EQ(s.find("Basis matrix condition number"), std::string::npos);
  EXPECT_TRUE(s.ends_with("\n"));
}

// The gap lines: the absolute gap |d - p| and the relative gap divided by
// max(1, min(|p|, |d|)), the smaller magnitude.
TEST_F(AnalyzeSolution, DualityGapLines)
{
  build();
  link(ZLM_STREAM_MSG, out);
  const struct {
    double p, d, absolute, relative;
  } cases[] = {{0.0, 0.5, 0.5, 0.5},
               {1000.0, 1001.0, 1.0, 1e-3},
               {-1000.0, 10.0, 1010.0, 101.0},
               {0.25, 0.25, 0.0, 0.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "p " << c.p << " d " << c.d);
    // x0 = p, x1 = 0 gives the primal objective p; the dual of c0's lower
    // bound 1 gives the dual objective d.
    const ZLMint32t skc[] = {ZLM_SK_LOW}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
    const double xc[] = {c.p}, xx[] = {c.p, 0.0}, y[] = {c.d}, slc[] = {c.d}, zero[] = {0, 0};
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, skc, skx, nullptr, xc, xx, y, slc, zero, zero,
                              zero, zero),
              0);
    setstatus(ZLM_SOL_ITR, ZLM_PRO_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN);
    reports.clear();
    ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
    const std::string s = text();
    char lines[512];
    std::snprintf(lines, sizeof lines,
                  "  %-30s: %-18.10e\n  %-30s: %-18.10e\n  %-30s: %-18.2e\n  %-30s: %-18.2e\n\n",
                  "Primal objective", c.p, "Dual objective", c.d, "Absolute duality gap",
                  c.absolute, "Relative duality gap", c.relative);
    EXPECT_NE(s.find(lines), std::string::npos) << lines << "\n" << s;
  }
}

TEST_F(AnalyzeSolution, ViolationListsAndTheTolerance)
{
  build();
  link(ZLM_STREAM_MSG, out);
  put(ZLM_SOL_ITG, ZLM_SOL_STA_UNKNOWN);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, 1), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_ANA_SOL_INFEAS_TOL, 0.5), 0);
  ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_ITG), 0);
  std::string s = text();
  // A violation equal to the tolerance is not listed.
  EXPECT_NE(s.find("  Large primal solution violations.\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("    Scalar variables\n"), std::string::npos) << s;
  // Integer solution: no dual lines at all.
  EXPECT_EQ(s.find("Dual objective"), std::string::npos);
  EXPECT_EQ(s.find("Dual solution analysis"), std::string::npos);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_ANA_SOL_INFEAS_TOL, 0.4), 0);
  ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_ITG), 0);
  s = text();
  char line[256];
  std::snprintf(line, sizeof line, "\n%4s%s\n%4s%-*s  %-8s  %-12s\n", "", "Scalar variables", "", 2,
                "Name", "Index", "Violation");
  EXPECT_NE(s.find(line), std::string::npos) << s;
  std::snprintf(line, sizeof line, "%4s%-*s  %-8d  %-12.2e\n", "", 2, "yy", 1, 0.5);
  EXPECT_NE(s.find(line), std::string::npos) << s;
}

// One list: largest violation first, strictly above the tolerance, a NaN
// never; the arrays come back sorted ascending with the NaN in front.
TEST_F(AnalyzeSolution, AViolationListRunsFromTheLargestDown)
{
  ASSERT_EQ(ZLM_appendvars(task, 5), 0);
  const char *const names[] = {"a", "e", "c", "d", "bb"};
  for (ZLMint32t j = 0; j < 5; ++j) ASSERT_EQ(ZLM_putvarname(task, j, names[j]), 0);
  link(ZLM_STREAM_MSG, out);
  double viol[] = {0.3, std::nan(""), 2.0, 0.30000000000000004, 1.0};
  ZLMint32t index[] = {0, 1, 2, 3, 4};
  ASSERT_EQ(zolmaana_printlargeviolations(task, ZLM_STREAM_MSG, 1, 5, viol, index, 0.3,
                                          "Scalar variables"),
            0);
  EXPECT_EQ(text(),
            "\n    Scalar variables\n"
            "    Name  Index     Violation   \n"
            "    c   2         2.00e+00    \n"
            "    bb  4         1.00e+00    \n"
            "    d   3         3.00e-01    \n");
  EXPECT_TRUE(std::isnan(viol[0]));
  EXPECT_EQ(std::vector<double>(viol + 1, viol + 5),
            (std::vector<double>{0.3, 0.30000000000000004, 1.0, 2.0}));
  EXPECT_EQ(std::vector<ZLMint32t>(index, index + 5), (std::vector<ZLMint32t>{1, 0, 3, 4, 2}));
  // Nothing above the tolerance: not even the title.
  ASSERT_EQ(zolmaana_printlargeviolations(task, ZLM_STREAM_MSG, 1, 5, viol, index, 2.0,
                                          "Scalar variables"),
            0);
  EXPECT_EQ(text(), "");
  // The sort work array comes from the task's buffer pool.
  failallocations(task->sys, true);
  EXPECT_EQ(zolmaana_printlargeviolations(task, ZLM_STREAM_MSG, 1, 5, viol, index, 0.0,
                                          "Scalar variables"),
            ZLM_RES_ERR_SPACE);
  failallocations(task->sys, false);
  EXPECT_EQ(text(), "");
  reports.clear();
}

TEST_F(AnalyzeSolution, CertificatesAndErrors)
{
  build();
  link(ZLM_STREAM_MSG, out);
  EXPECT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), ZLM_RES_ERR_UNDEF_SOLUTION);
  EXPECT_EQ(text(), "");
  reports.clear();
  EXPECT_EQ(ZLM_analyzesolution(nullptr, ZLM_STREAM_MSG, ZLM_SOL_BAS), ZLM_RES_ERR_NULL_TASK);
  put(ZLM_SOL_BAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  // The basic solution's basis section follows; its basis (x0 basic, the
  // slack at its bound) is regular.
  ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  const std::string s = text();
  EXPECT_EQ(s.find("Primal objective"), std::string::npos);
  EXPECT_EQ(s.find("Primal solution analysis"), std::string::npos);
  EXPECT_NE(s.find("  Dual solution analysis.\n"), std::string::npos);
  // The basis is factored by ZLM_initbasissolve, which writes the solution
  // summary between the heading and the estimates.
  const size_t heading = s.find("\n  Basis matrix condition number.\n");
  ASSERT_NE(heading, std::string::npos) << s;
  EXPECT_NE(s.find("    Estimated 1 norm            : 1.00e+00", heading), std::string::npos) << s;
  EXPECT_NE(s.find("    Estimated condition number  : 1.00e+00", heading), std::string::npos) << s;
}

TEST_F(AnalyzeSolution, NoScratchSpaceSkipsTheKeptSteps)
{
  build();
  link(ZLM_STREAM_MSG, out);
  put(ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, 1), 0);
  failallocations(task->sys, true);
  const ZLMrescodee r = ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_ITR);
  failallocations(task->sys, false);
  EXPECT_EQ(r, ZLM_RES_ERR_SPACE);
  const std::string s = text();
  // The objective lines come first; the sides, the key table and the lists
  // are skipped; the tolerance line and the final line feed still come.
  EXPECT_NE(s.find("Primal objective"), std::string::npos) << s;
  EXPECT_EQ(s.find("Primal solution analysis"), std::string::npos) << s;
  EXPECT_EQ(s.find("Solution status key statistics"), std::string::npos) << s;
  EXPECT_NE(s.find("Violations tolerance"), std::string::npos) << s;
  reports.clear();
}

// Which parts a report holds, by solution and status, with the violation
// lists on and nothing above their tolerance: a primal certificate has no
// primal side (its dual lists are the certificate's), a dual certificate
// no dual side, the integer solution no dual side and no gap lines. The
// basis section belongs to the basic solution.
TEST_F(AnalyzeSolution, SectionsBySolutionAndStatus)
{
  build();
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, 1), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_ANA_SOL_INFEAS_TOL, 1e3), 0);
  const char *const parts[] = {"Primal objective",
                               "Dual objective",
                               "Absolute duality gap",
                               "  Primal solution analysis.\n",
                               "  Dual infeasibility certificate analysis.\n",
                               "  Dual solution analysis.\n",
                               "\n  Solution status key statistics.\n",
                               "\n  Basis matrix condition number.\n",
                               "Violations tolerance",
                               "  Large primal solution violations.\n",
                               "  Large dual solution violations.\n",
                               "  Large primal infeasibility certificate violations.\n"};
  const struct {
    ZLMint32t whichsol, solsta;
    const char *shown;  // one letter per part: 1 shown, 0 not
  } cases[] = {
      {ZLM_SOL_ITR, ZLM_SOL_STA_OPTIMAL, "111101101110"},
      {ZLM_SOL_BAS, ZLM_SOL_STA_OPTIMAL, "111101111110"},
      {ZLM_SOL_ITG, ZLM_SOL_STA_INTEGER_OPTIMAL, "100100101100"},
      {ZLM_SOL_ITR, ZLM_SOL_STA_PRIM_INFEAS_CER, "000001101001"},
      {ZLM_SOL_ITR, ZLM_SOL_STA_DUAL_INFEAS_CER, "100010101100"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "solution " << c.whichsol << " status " << c.solsta);
    put(c.whichsol, c.solsta);
    ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, c.whichsol), 0);
    const std::string t = text();
    for (size_t k = 0; k < std::size(parts); ++k)
      EXPECT_EQ(t.find(parts[k]) != std::string::npos, c.shown[k] == '1') << parts[k] << "\n" << t;
    // Nothing exceeds the tolerance: no list has a heading of its own.
    EXPECT_EQ(t.find("Index     Violation"), std::string::npos) << t;
    reports.clear();
  }
}

// The key table has its six rows always; a key ZLM_SK_INF is counted in
// none of them.
TEST_F(AnalyzeSolution, StatusKeyTableLeavesOutInfeasibleKeys)
{
  build();
  link(ZLM_STREAM_MSG, out);
  const ZLMint32t skc[] = {ZLM_SK_INF}, skx[] = {ZLM_SK_INF, ZLM_SK_UNK};
  const double xc[] = {1.0}, xx[] = {1.0, 0.0}, zero[] = {0, 0};
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, skc, skx, nullptr, xc, xx, zero, zero, zero, zero,
                            zero, zero),
            0);
  reports.clear();
  ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
  const std::string t = text();
  char line[256];
  std::string table;
  std::snprintf(line, sizeof line, "%2s%-30s  %-12s  %-12s  %-12s\n", "", "Type", "#Constraints",
                "#Variables", "Total");
  table += line;
  const struct {
    const char *label;
    int cons, vars;
  } rows[] = {{"Basic", 0, 0},    {"Super basic", 0, 0}, {"At lower", 0, 0},
              {"At upper", 0, 0}, {"Fixed", 0, 0},       {"Unknown", 0, 1}};
  for (const auto &r : rows) {
    std::snprintf(line, sizeof line, "%2s%-30s  %-12d  %-12d  %-12d\n", "", r.label, r.cons, r.vars,
                  r.cons + r.vars);
    table += line;
  }
  EXPECT_NE(t.find("\n  Solution status key statistics.\n" + table), std::string::npos) << t;
}

// The whole report on an interior solution with the lists on: every line in
// its order. x1 = -0.5 violates its bound and c0 (activity 0.5 >= 1) its
// lower bound, both by 0.5; the duals are feasible.
TEST_F(AnalyzeSolution, WholeInteriorReportWithTheLists)
{
  build();
  link(ZLM_STREAM_MSG, out);
  put(ZLM_SOL_ITR, ZLM_SOL_STA_UNKNOWN);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, 1), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_ANA_SOL_INFEAS_TOL, 0.1), 0);
  ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
  EXPECT_EQ(text(),
            "\n"
            "\n"
            "Solution analyser (Interior-point solution)\n"
            "  Problem status                : UNKNOWN\n"
            "  Solution status               : UNKNOWN\n"
            "\n"
            "  Primal objective              : 5.0000000000e-01  \n"
            "  Dual objective                : 1.0000000000e+00  \n"
            "  Absolute duality gap          : 5.00e-01          \n"
            "  Relative duality gap          : 5.00e-01          \n"
            "\n"
            "  Primal solution analysis.\n"
            "                                  Max viol's        Sum viol's      \n"
            "  Constraints                   : 5.00e-01          5.00e-01        \n"
            "  Variables                     : 5.00e-01          5.00e-01        \n"
            "  Symmetric matrix variables    : 0.00e+00          0.00e+00        \n"
            "  Cones                         : 0.00e+00          0.00e+00        \n"
            "\n"
            "  Dual solution analysis.\n"
            "                                  Max viol's        Sum viol's      \n"
            "  Constraints                   : 0.00e+00          0.00e+00        \n"
            "  Variables                     : 0.00e+00          0.00e+00        \n"
            "  Symmetric matrix variables    : 0.00e+00          0.00e+00        \n"
            "  Cones                         : 0.00e+00          0.00e+00        \n"
            "\n"
            "  Solution status key statistics.\n"
            "  Type                            #Constraints  #Variables    Total       \n"
            "  Basic                           0             1             1           \n"
            "  Super basic                     0             0             0           \n"
            "  At lower                        1             1             2           \n"
            "  At upper                        0             0             0           \n"
            "  Fixed                           0             0             0           \n"
            "  Unknown                         0             0             0           \n"
            "\n"
            "  Violations tolerance          : 1.00e-01    \n"
            "\n"
            "  Large primal solution violations.\n"
            "\n"
            "    Constraints\n"
            "    Name  Index     Violation   \n"
            "        0         5.00e-01    \n"
            "\n"
            "    Scalar variables\n"
            "    Name  Index     Violation   \n"
            "    yy  1         5.00e-01    \n"
            "\n"
            "  Large dual solution violations.\n"
            "\n");
}

// A stream index outside 0..3 writes nothing on any channel: each report
// still returns what its queries give, and the problem analyzer still
// stores its items.
TEST_F(AnalyzeSolution, StreamsOutsideTheRangeWriteNothing)
{
  build();
  Sink all;
  for (ZLMint32t stream = 0; stream < 4; ++stream) link(stream, all);
  put(ZLM_SOL_ITR, ZLM_SOL_STA_PRIM_INFEAS_CER);
  setstatus(ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  const struct {
    const char *report;
    ZLMrescodee (*run)(ZLMtask_t, ZLMint32t);
  } reportsbystream[] = {
      {"problem", [](ZLMtask_t t, ZLMint32t s) { return ZLM_analyzeproblem(t, s); }},
      {"solution", [](ZLMtask_t t, ZLMint32t s) { return ZLM_analyzesolution(t, s, ZLM_SOL_ITR); }},
      {"infeasibility",
       [](ZLMtask_t t, ZLMint32t s) { return ZLM_infeasibilityreport(t, s, ZLM_SOL_ITR); }},
  };
  for (const ZLMint32t stream : {4, -1})
    for (const auto &c : reportsbystream) {
      SCOPED_TRACE(::testing::Message() << c.report << " report on stream " << stream);
      EXPECT_EQ(c.run(task, stream), 0);
      EXPECT_EQ(all.all(), "");
      EXPECT_TRUE(reports.empty());
    }
  ZLMint32t numcon = -1, numvarlo = -1;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_ANA_PRO_NUM_CON, &numcon), 0);
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_LO, &numvarlo), 0);
  EXPECT_EQ(numcon, 1);
  EXPECT_EQ(numvarlo, 2);
  // The same calls on the message stream do write.
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
  EXPECT_NE(all.all().find("Primal infeasibility report"), std::string::npos);
}

}  // namespace
