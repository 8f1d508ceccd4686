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

// afiro made infeasible: X02 >= 100 cannot hold with X01 <= 80 (row X05)
// when R09 ties X01 = X02 + X03 with X03 >= 0. The infeasibility report of
// the dual simplex's certificate, for both objective senses, against the
// text its row rules give from the certificate's own duals; the
// certificate itself is judged by the checker first.
TEST_F(AfiroAnalyzers, InfeasibilityReportOfAnInfeasibleAfiro)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  ZLMint32t asgn = 0, x02 = -1;
  ASSERT_EQ(ZLM_getvarnameindex(task, "X02", &asgn, &x02), 0);
  ASSERT_EQ(asgn, 1);
  ASSERT_EQ(ZLM_putvarbound(task, x02, ZLM_BK_LO, 100.0, 1e30), 0);
  ZLMint32t m = 0, n = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  for (const ZLMint32t sense : {ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_OBJECTIVE_SENSE_MAXIMIZE}) {
    SCOPED_TRACE(sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? "minimize" : "maximize");
    ASSERT_EQ(ZLM_putobjsense(task, sense), 0);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    const zolmatest::Problem p = zolmatest::gather(task);
    const zolmatest::Solution cer = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    ASSERT_EQ(cer.prosta, ZLM_PRO_STA_PRIM_INFEAS);
    ASSERT_EQ(cer.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    const zolmatest::Check c = zolmatest::check(p, cer, 0.0, 1e-9);
    const double s = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
    ASSERT_LE(c.dviol, 1e-9);
    ASSERT_GT(s * c.dobj, 0.0);  // in the problem's sense, so negative when maximizing
    // The duals as the solution holds them, before any change of sign.
    std::vector<double> slc(m), suc(m), slx(n), sux(n), blc(m), buc(m), blx(n), bux(n);
    std::vector<ZLMint32t> bkc(m), bkx(n);
    ASSERT_EQ(ZLM_getslc(task, ZLM_SOL_BAS, slc.data()), 0);
    ASSERT_EQ(ZLM_getsuc(task, ZLM_SOL_BAS, suc.data()), 0);
    ASSERT_EQ(ZLM_getslx(task, ZLM_SOL_BAS, slx.data()), 0);
    ASSERT_EQ(ZLM_getsux(task, ZLM_SOL_BAS, sux.data()), 0);
    ASSERT_EQ(ZLM_getconboundslice(task, 0, m, bkc.data(), blc.data(), buc.data()), 0);
    ASSERT_EQ(ZLM_getvarboundslice(task, 0, n, bkx.data(), blx.data(), bux.data()), 0);
    const int w = 8;  // afiro's names have at most 6 characters
    const auto number = [](double v) { return fmt::format("{:<{}.{}g}", v, 16, 4); };
    const auto cell = [&](bool has, bool involved, double v) {
      return has ? (involved ? number(v) : std::string("unimportant")) : std::string("none");
    };
    const std::string header =
        fmt::format("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", w,
                    "Lower bound", 16, "Upper bound", 16, "Dual lower", 16, "Dual upper", 16);
    const auto rows = [&](bool constraints, int count, const std::vector<ZLMint32t> &bk,
                          const std::vector<double> &bl, const std::vector<double> &bu,
                          const std::vector<double> &sl, const std::vector<double> &su) {
      std::string t;
      int listed = 0;
      for (int i = 0; i < count; ++i) {
        const bool lo = s * sl[i] > 1e-8, up = s * su[i] > 1e-8;
        if (!lo && !up) continue;
        ++listed;
        char name[16] = "";
        if (constraints)
          EXPECT_EQ(ZLM_getconname(task, i, sizeof name, name), 0);
        else
          EXPECT_EQ(ZLM_getvarname(task, i, sizeof name, name), 0);
        const bool fixed = bk[i] == ZLM_BK_FX;
        const bool haslo = bk[i] == ZLM_BK_LO || bk[i] == ZLM_BK_RA;
        const bool hasup = bk[i] == ZLM_BK_UP || bk[i] == ZLM_BK_RA;
        const std::string l = fixed ? number(bl[i]) : cell(haslo, lo, bl[i]);
        const std::string u = fixed ? number(bu[i]) : cell(hasup, up, bu[i]);
        t += fmt::format("{:<{}d} {:<{}s} {:<{}s} {:<{}s} {:<{}.{}g} {:<{}.{}g}\n", i, 12, name, w,
                         l, 16, u, 16, sl[i], 16, 4, su[i], 16, 4);
      }
      EXPECT_GT(listed, 0);
      return t;
    };
    const std::string expected =
        "\nPrimal infeasibility report\n\nProblem status: The problem is primal infeasible\n\n\n"
        "The following constraints are involved in the primal infeasibility.\n\n\n" +
        header + rows(true, m, bkc, blc, buc, slc, suc) +
        "\n\nThe following bound constraints are involved in the primal infeasibility.\n\n\n" +
        header + rows(false, n, bkx, blx, bux, slx, sux);
    out.pieces.clear();
    ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
    const std::string report = text();
    EXPECT_EQ(report, expected);
    // The contradiction itself: X05's upper bound 80 and X02's lower bound
    // 100 are among the bounds listed with their numbers.
    EXPECT_NE(report.find(fmt::format(" {:<{}s} {:<{}s} ", "X05", w, "none", 16) + number(80.0)),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(fmt::format(" {:<{}s} ", "X02", w) + number(100.0)), std::string::npos)
        << report;
  }
}

}  // namespace
