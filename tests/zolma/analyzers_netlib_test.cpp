// The problem analyzer, the solution analyzer and the solution statistics
// file on the netlib instance afiro. The figures of the problem report were
// counted from the MPS file itself, not from the task:
//
//   27 rows (19 L, 8 E), 32 columns with default bounds [0, +inf), 83
//   nonzeros in A; column counts 1 (once), 2 (21 times), 4 (10 times);
//   |a_ij| from 0.107 to 2.429, 70 of them in (0.1, 1], 13 in (1, 10);
//   five nonzero costs -0.4, -0.32, -0.6, -0.48 and 10.
//
// The solutions are judged by the independent checker before the reports
// about them are read.
#include "task_fixture.h"

#include "common/checker.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kAfiroOptimum = -4.6475314286e+02;

class AfiroAnalyzers : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/afiro.mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    link(ZLM_STREAM_MSG, out);
  }
  std::string text()
  {
    std::string s = out.all();
    out.pieces.clear();
    return s;
  }
  // The lines of s that start with the given text.
  static std::vector<std::string> lines(const std::string &s, const std::string &start)
  {
    std::vector<std::string> found;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
      if (l.starts_with(start)) found.push_back(l);
    return found;
  }
  Sink out;
};

// Everything the problem analyzer prints at its highest level, line by line.
TEST_F(AfiroAnalyzers, ProblemReportAtTheFullLevel)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  ASSERT_EQ(ZLM_analyzeproblem(task, ZLM_STREAM_MSG), 0);
  const std::string W = fmt::sprintf("%*s", 20, "");
  const auto L = [](const char *label) { return fmt::sprintf("%*s", 19, label); };
  const auto title = [&](const char *t) { return W + "  " + t + "\n"; };
  const auto head4 = [&](const char *a, const char *b, const char *c, const char *d) {
    return fmt::sprintf("%*s  %-12s  %-12s  %-12s  %-12s\n", 20, "", a, b, c, d);
  };
  const auto decades = [&](const char *t, const std::vector<std::pair<const char *, int>> &rows,
                           int total) {
    std::string s = title(t) + fmt::sprintf("%*s   %-12s %-12s\n", 19, "Interval", "#", "Rel.(%)");
    for (const auto &[interval, count] : rows)
      s += fmt::sprintf("%+*s:  %-12lld %-12.2f\n", 19, interval, static_cast<long long>(count),
                        100.0 * count / total);
    return s + fmt::sprintf("%*s:  %-12lld\n", 19, "All", static_cast<long long>(total));
  };
  const std::string expected =
      "\n" + W + "Analyzing the problem\n\n" + "*** Structural report\n" + title("Dimensions") +
      fmt::sprintf("%*s  %-12s  %-12s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Constraints",
                   "Variables", "Matrix var.", "Cones", "ACC", "DJC") +
      fmt::sprintf("%*s  %-12d  %-12d  %-12d  %-12d  %-12lld  %-lld\n", 20, "", 27, 32, 0, 0, 0LL,
                   0LL) +
      "\n" + title("Constraint and bound types") +
      fmt::sprintf("%*s  %-12s  %-12s  %-12s  %-12s  %-12s\n", 20, "", "Free", "Lower", "Upper",
                   "Ranged", "Fixed") +
      fmt::sprintf("%s:  %-12d  %-12d  %-12d  %-12d  %-12d\n", L("Constraints"), 0, 0, 19, 0, 8) +
      fmt::sprintf("%s:  %-12d  %-12d  %-12d  %-12d  %-12d\n", L("Variables"), 0, 32, 0, 0, 0) +
      "\n" + title("Constraint matrix for the scalarized problem") +
      head4("Rows", "Columns", "Nzs", "Density(%)") +
      fmt::sprintf("%*s  %-12lld  %-12lld  %-12lld  %-12.2e\n", 20, "", 27LL, 32LL, 83LL,
                   100.0 * 83 / (27 * 32)) +
      // Rows are there, so the constraint matrix section follows.
      "\n*** Constraint matrix\n" + "\n" + title("Scalar variables") + "\n" +
      head4("Rows", "Columns", "Nzs", "Density(%)") +
      fmt::sprintf("%*s  %-12lld  %-12lld  %-12lld  %-12.2e\n", 20, "", 27LL, 32LL, 83LL,
                   100.0 * 83 / (27 * 32)) +
      "\n\n" + title("# of column entries") +
      fmt::sprintf("%*s  %-12s  %-12s\n", 20, "", "Min", "Max") +
      fmt::sprintf("%*s  %-12lld  %-12lld\n", 20, "", 1LL, 4LL) + "\n\n" + W +
      "  Frequency analysis of column nonzeros\n" +
      fmt::sprintf("%*s   %-12s  %-12s\n", 19, "#Nzs", "#Cols", "Rel.(%)") +
      fmt::sprintf("%*d:  %-12lld  %-12.2f\n", 19, 1, 1LL, 100.0 / 32) +
      fmt::sprintf("%*d:  %-12lld  %-12.2f\n", 19, 2, 21LL, 2100.0 / 32) +
      fmt::sprintf("%s:  %-12lld  %-12.2f\n", L("[3,4]"), 10LL, 1000.0 / 32) +
      fmt::sprintf("%s:  %-12lld\n", L("All"), 32LL) +
      // The objective: four costs of magnitude in (0.1, 1], one of 10.
      "\n*** Objective data analysis\n" + "\n" + title("Scalar variables") + "\n" +
      title("Range of objective coefficent") +
      head4("Min all", "Max all", "Min abs nzs", "Max abs nzs") +
      fmt::sprintf("%*s  %-12.2e  %-12.2e  %-12.2e  %-12.2e\n", 20, "", -0.6, 10.0, 0.32, 10.0) +
      "\n" +
      decades("Frequency of nonzero objective coeficients",
              {{"[10^-1,10^0[", 4}, {"[10^1,10^2[", 1}}, 5) +
      "\n*** Constraint matrix data analysis\n" + "\n" + title("Scalar variables") + "\n" +
      title("Range of matrix coefficents") +
      fmt::sprintf("%*s  %-12s  %-12s\n", 20, "", "Min abs nzs", "Max abs nzs") +
      fmt::sprintf("%*s  %-12.2e  %-12.2e\n", 20, "", 0.107, 2.429) + "\n" +
      decades("Frequency of nonzero matrix coeficients",
              {{"[10^-1,10^0[", 70}, {"[10^0,10^1[", 13}}, 83) +
      // Every lower bound is 0 and there are no upper bounds: no bound tables.
      "\n*** Bounds data analysis\n" + "\n" + title("Scalar variables") + "\n" + "\n" +
      title("Overview of bounds") +
      fmt::sprintf("%*s  %-12s  %-12s\n", 20, "", "# zero", "# non zero") +
      fmt::sprintf("%s:  %-12d  %-12d\n", L("Lower"), 32, 0) +
      fmt::sprintf("%s:  %-12d  %-12d\n", L("Upper"), 0, 0) +
      fmt::sprintf("%s:  %-12d  %-12d\n", L("Fixed"), 0, 0) +
      "\n*** Done analyzing the problem\n\n";
  EXPECT_EQ(text(), expected);
  // The items of the counting agree with the report.
  const struct {
    ZLMiinfitem_enum item;
    ZLMint32t value;
  } items[] = {{ZLM_IINF_ANA_PRO_NUM_CON, 27},      {ZLM_IINF_ANA_PRO_NUM_CON_UP, 19},
               {ZLM_IINF_ANA_PRO_NUM_CON_EQ, 8},    {ZLM_IINF_ANA_PRO_NUM_CON_LO, 0},
               {ZLM_IINF_ANA_PRO_NUM_VAR, 32},      {ZLM_IINF_ANA_PRO_NUM_VAR_LO, 32},
               {ZLM_IINF_ANA_PRO_NUM_VAR_CONT, 32}, {ZLM_IINF_ANA_PRO_NUM_VAR_BIN, 0}};
  for (const auto &c : items) {
    ZLMint32t v = -1;
    ASSERT_EQ(ZLM_getintinf(task, c.item, &v), 0);
    EXPECT_EQ(v, c.value) << c.item;
  }
}

// The basic solution of the default optimizer: statuses, objective, a side
// table whose violations match the checker's, a status key table with one
// basic key per constraint, the basis condition section, and empty lists of
// violations above 1e-6.
TEST_F(AfiroAnalyzers, SolutionReportOfTheBasicSolution)
{
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  const zolmatest::Check c = zolmatest::check(p, bas, 1.0, 1e-8);
  ASSERT_LE(c.pviol, 1e-8);
  ASSERT_NEAR(c.pobj, kAfiroOptimum, 1e-9 * -kAfiroOptimum);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, 1), 0);
  out.pieces.clear();
  ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
  const std::string s = text();
  EXPECT_TRUE(
      s.starts_with("\n\nSolution analyser (Basic solution)\n"
                    "  Problem status                : PRIMAL_AND_DUAL_FEASIBLE\n"
                    "  Solution status               : OPTIMAL\n\n"))
      << s;
  const auto value = [&](const char *label) {
    const std::vector<std::string> found = lines(s, fmt::sprintf("  %-30s: ", label));
    EXPECT_EQ(found.size(), 1u) << label << "\n" << s;
    return found.empty() ? 0.0 : std::strtod(found[0].c_str() + 34, nullptr);
  };
  EXPECT_NEAR(value("Primal objective"), kAfiroOptimum, 1e-9 * -kAfiroOptimum);
  EXPECT_NEAR(value("Dual objective"), kAfiroOptimum, 1e-9 * -kAfiroOptimum);
  EXPECT_LE(value("Relative duality gap"), 1e-9);
  // "Constraints" and "Variables" of the primal and the dual table.
  for (const char *kind : {"Constraints", "Variables"}) {
    const std::vector<std::string> rows = lines(s, fmt::sprintf("  %-30s: ", kind));
    ASSERT_EQ(rows.size(), 2u) << kind;
    for (const std::string &r : rows) EXPECT_LE(std::strtod(r.c_str() + 34, nullptr), 1e-8) << r;
  }
  // The key table: the counts of the solution's keys, 27 of them basic.
  std::vector<ZLMint32t> skc(27), skx(32);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, bas, 1e-8), "");
  int total = 0;
  for (const auto &[key, label] :
       std::vector<std::pair<ZLMint32t, const char *>>{{ZLM_SK_BAS, "Basic"},
                                                       {ZLM_SK_SUPBAS, "Super basic"},
                                                       {ZLM_SK_LOW, "At lower"},
                                                       {ZLM_SK_UPR, "At upper"},
                                                       {ZLM_SK_FIX, "Fixed"},
                                                       {ZLM_SK_UNK, "Unknown"}}) {
    const int nc = static_cast<int>(std::count(skc.begin(), skc.end(), key));
    const int nx = static_cast<int>(std::count(skx.begin(), skx.end(), key));
    const std::string row =
        fmt::sprintf("%2s%-30s  %-12d  %-12d  %-12d\n", "", label, nc, nx, nc + nx);
    EXPECT_NE(s.find(row), std::string::npos) << row << s;
    if (key == ZLM_SK_BAS) EXPECT_EQ(nc + nx, 27);
    total += nc + nx;
  }
  EXPECT_EQ(total, 27 + 32);
  const size_t basis = s.find("\n  Basis matrix condition number.\n");
  ASSERT_NE(basis, std::string::npos) << s;
  const size_t cond = s.find("    Estimated condition number  : ", basis);
  ASSERT_NE(cond, std::string::npos) << s;
  EXPECT_GE(std::strtod(s.c_str() + cond + 34, nullptr), 1.0);
  // An optimal solution has no violation above the default 1e-6: the list
  // headings come, no list does.
  EXPECT_TRUE(s.ends_with(fmt::sprintf("\n%2s%-30s: %-12.2e\n", "", "Violations tolerance", 1e-6) +
                          "\n  Large primal solution violations.\n"
                          "\n  Large dual solution violations.\n\n"))
      << s;
}

// A stream number outside 0..3 silences both analyzers; the counting still
// stores its items and neither call fails.
TEST_F(AfiroAnalyzers, AStreamOutOfRangePrintsNothing)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  ASSERT_EQ(ZLM_analyzeproblem(task, 7), 0);
  EXPECT_EQ(text(), "");
  ZLMint32t numcon = -1, numvar_lo = -1;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_ANA_PRO_NUM_CON, &numcon), 0);
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_LO, &numvar_lo), 0);
  EXPECT_EQ(numcon, 27);
  EXPECT_EQ(numvar_lo, 32);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  out.pieces.clear();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_BASIS, 0), 0);
  EXPECT_EQ(ZLM_analyzesolution(task, -1, ZLM_SOL_ITR), 0);
  EXPECT_EQ(ZLM_analyzesolution(task, 4, ZLM_SOL_BAS), 0);
  EXPECT_EQ(text(), "");
}

// The solution statistics file holds one row for the interior and one for
// the basic solution, both optimal at afiro's optimum.
TEST_F(AfiroAnalyzers, SolutionStatisticsRows)
{
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, "afiro"), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_KEY, "1"), 0);
  const std::string file = (zolmatest::scratch() / "afiro_solstat.csv").string();
  ASSERT_EQ(ZLM_writesolutionstat(task, file.c_str()), 0);
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);) {
    ASSERT_TRUE(l.ends_with("\r")) << l;
    l.pop_back();
    rows.push_back(l);
  }
  ASSERT_EQ(rows.size(), 3u);
  const char *const prefixes[] = {"afiro,1,0,itr,min,OPTIMAL,", "afiro,1,1,bas,min,OPTIMAL,"};
  for (int k = 0; k < 2; ++k) {
    const std::string &r = rows[k + 1];
    ASSERT_TRUE(r.starts_with(prefixes[k])) << r;
    EXPECT_EQ(std::count(r.begin(), r.end(), ','), 27) << r;
    // p_obj and d_obj, fields 7 and 18, in exponent form.
    std::vector<std::string> fields;
    std::istringstream f(r);
    for (std::string v; std::getline(f, v, ',');) fields.push_back(v);
    ASSERT_EQ(fields.size(), 28u) << r;
    for (const int col : {6, 17}) {
      EXPECT_NE(fields[col].find("e+02"), std::string::npos) << fields[col];
      EXPECT_NEAR(std::strtod(fields[col].c_str(), nullptr), kAfiroOptimum, 1e-6 * -kAfiroOptimum);
    }
    // The largest primal violation of the constraints is small.
    EXPECT_LE(std::strtod(fields[7].c_str(), nullptr), 1e-8) << r;
  }
}

}  // namespace
