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

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kAfiroOptimum = -4.6475314286e+02;

// The primal infeasibility report that the row rules give for the
// certificate held by solution whichsol, built from the task's data and the
// certificate's own duals through the public interface: an item is listed
// when one of its duals, with the sign of the objective sense, exceeds 1e-8;
// a bound counts as a number when its dual does, else "unimportant"; a zero
// dual, -0 included, prints as 0. Tasks without ACCs and matrix variables.
std::string expectedprimalreport(ZLMtask_t task, ZLMint32t whichsol)
{
  ZLMint32t m = 0, n = 0, sense = 0, maxname = 0;
  EXPECT_EQ(ZLM_getnumcon(task, &m), 0);
  EXPECT_EQ(ZLM_getnumvar(task, &n), 0);
  EXPECT_EQ(ZLM_getobjsense(task, &sense), 0);
  EXPECT_EQ(ZLM_getmaxnamelen(task, &maxname), 0);
  const double s = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  const int w = std::max(maxname, 6) + 2;
  const auto number = [](double v) { return fmt::format("{:<{}.{}g}", v, 16, 4); };
  const std::string header =
      fmt::format("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", w,
                  "Lower bound", 16, "Upper bound", 16, "Dual lower", 16, "Dual upper", 16);
  const auto rows = [&](bool constraints, ZLMint32t count) {
    std::vector<double> sl(count + 1), su(count + 1), bl(count + 1), bu(count + 1);
    std::vector<ZLMint32t> bk(count + 1);
    if (count > 0) {
      if (constraints) {
        EXPECT_EQ(ZLM_getslc(task, whichsol, sl.data()), 0);
        EXPECT_EQ(ZLM_getsuc(task, whichsol, su.data()), 0);
        EXPECT_EQ(ZLM_getconboundslice(task, 0, count, bk.data(), bl.data(), bu.data()), 0);
      } else {
        EXPECT_EQ(ZLM_getslx(task, whichsol, sl.data()), 0);
        EXPECT_EQ(ZLM_getsux(task, whichsol, su.data()), 0);
        EXPECT_EQ(ZLM_getvarboundslice(task, 0, count, bk.data(), bl.data(), bu.data()), 0);
      }
    }
    std::string t;
    for (ZLMint32t i = 0; i < count; ++i) {
      const bool lo = s * sl[i] > 1e-8, up = s * su[i] > 1e-8;
      if (!lo && !up) continue;
      std::vector<char> name(static_cast<size_t>(maxname) + 1);
      if (constraints)
        EXPECT_EQ(ZLM_getconname(task, i, maxname + 1, name.data()), 0);
      else
        EXPECT_EQ(ZLM_getvarname(task, i, maxname + 1, name.data()), 0);
      const bool fixed = bk[i] == ZLM_BK_FX;
      const bool haslo = bk[i] == ZLM_BK_LO || bk[i] == ZLM_BK_RA;
      const bool hasup = bk[i] == ZLM_BK_UP || bk[i] == ZLM_BK_RA;
      const auto cell = [&](bool has, bool involved, double v) {
        return fixed ? number(v)
                     : has ? (involved ? number(v) : std::string("unimportant")) : std::string("none");
      };
      t += fmt::format("{:<{}d} {:<{}s} {:<{}s} {:<{}s} {:<{}.{}g} {:<{}.{}g}\n", i, 12,
                       name.data(), w, cell(haslo, lo, bl[i]), 16, cell(hasup, up, bu[i]), 16,
                       sl[i] + 0.0, 16, 4, su[i] + 0.0, 16, 4);  // a zero dual prints as 0
    }
    return t;
  };
  std::string expected =
      "\nPrimal infeasibility report\n\nProblem status: The problem is primal infeasible\n\n\n";
  if (m > 0)
    expected += "The following constraints are involved in the primal infeasibility.\n\n\n" +
                header + rows(true, m);
  return expected +
         "\n\nThe following bound constraints are involved in the primal infeasibility.\n\n\n" +
         header + rows(false, n);
}

// The dual infeasibility report that the row rules give for the
// certificate held by solution whichsol: the constraints and variables whose
// activity or value exceeds 1e-8 in magnitude, with their bounds ("none" for
// a side without one) and, for the variables, their objective coefficients.
std::string expecteddualreport(ZLMtask_t task, ZLMint32t whichsol)
{
  ZLMint32t m = 0, n = 0, maxname = 0;
  EXPECT_EQ(ZLM_getnumcon(task, &m), 0);
  EXPECT_EQ(ZLM_getnumvar(task, &n), 0);
  EXPECT_EQ(ZLM_getmaxnamelen(task, &maxname), 0);
  const int w = std::max(maxname, 6) + 2;
  const auto number = [](double v) { return fmt::format("{:<{}.{}g}", v, 16, 4); };
  const std::string header =
      fmt::format("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", w,
                  "Activity", 16, "Objective", 16, "Lower bound", 16, "Upper bound", 16);
  const auto rows = [&](bool constraints, ZLMint32t count) {
    std::vector<double> x(count + 1), bl(count + 1), bu(count + 1), c(count + 1);
    std::vector<ZLMint32t> bk(count + 1);
    if (count > 0) {
      if (constraints) {
        EXPECT_EQ(ZLM_getxc(task, whichsol, x.data()), 0);
        EXPECT_EQ(ZLM_getconboundslice(task, 0, count, bk.data(), bl.data(), bu.data()), 0);
      } else {
        EXPECT_EQ(ZLM_getxx(task, whichsol, x.data()), 0);
        EXPECT_EQ(ZLM_getvarboundslice(task, 0, count, bk.data(), bl.data(), bu.data()), 0);
        EXPECT_EQ(ZLM_getc(task, c.data()), 0);
      }
    }
    std::string t;
    for (ZLMint32t i = 0; i < count; ++i) {
      if (!(std::fabs(x[i]) > 1e-8)) continue;
      std::vector<char> name(static_cast<size_t>(maxname) + 1);
      if (constraints)
        EXPECT_EQ(ZLM_getconname(task, i, maxname + 1, name.data()), 0);
      else
        EXPECT_EQ(ZLM_getvarname(task, i, maxname + 1, name.data()), 0);
      const bool haslo = bk[i] == ZLM_BK_LO || bk[i] == ZLM_BK_FX || bk[i] == ZLM_BK_RA;
      const bool hasup = bk[i] == ZLM_BK_UP || bk[i] == ZLM_BK_FX || bk[i] == ZLM_BK_RA;
      t += fmt::format("{:<{}d} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", i, 12, name.data(), w,
                       number(x[i]), 16, constraints ? std::string() : number(c[i]), 16,
                       haslo ? number(bl[i]) : std::string("none"), 16,
                       hasup ? number(bu[i]) : std::string("none"), 16);
    }
    return t;
  };
  return "\nDual infeasibility report\n\nProblem status: The problem is dual infeasible\n\n\n"
         "The following constraints are involved in the dual infeasibility.\n\n\n" +
         header + rows(true, m) +
         "\n\nThe following variables are involved in the dual infeasibility.\n\n\n" + header +
         rows(false, n);
}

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
    const std::string expected = expectedprimalreport(task, ZLM_SOL_BAS);
    EXPECT_NE(expected.find("The following constraints are involved"), std::string::npos);
    out.pieces.clear();
    ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_BAS), 0);
    const std::string report = text();
    EXPECT_EQ(report, expected);
    const int w = 8;  // afiro's names have at most 6 characters
    const auto number = [](double v) { return fmt::format("{:<{}.{}g}", v, 16, 4); };
    // The contradiction itself: X05's upper bound 80 and X02's lower bound
    // 100 are among the bounds listed with their numbers.
    EXPECT_NE(report.find(fmt::format(" {:<{}s} {:<{}s} ", "X05", w, "none", 16) + number(80.0)),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(fmt::format(" {:<{}s} ", "X02", w) + number(100.0)), std::string::npos)
        << report;
  }
}

// A netlib instance whose variant has a certificate, the optimizer and
// solution that hold it, and whether the run may end with a stall instead
// of OK: the interior point's ray on afiro and e226 sits at the
// arithmetic's floor, so whether it meets the infeasibility tolerance
// depends on the rounding of the dense kernels.
struct CutCase {
  const char *instance;
  ZLMint32t optimizer;
  ZLMint32t whichsol;
  bool maystall = false;
};

std::string cutname(const ::testing::TestParamInfo<CutCase> &info)
{
  const ZLMint32t o = info.param.optimizer;
  return std::string(info.param.instance) + (o == ZLM_OPTIMIZER_INTPNT         ? "_intpnt"
                                             : o == ZLM_OPTIMIZER_DUAL_SIMPLEX ? "_dualsimplex"
                                                                               : "_primalsimplex");
}

// The steps shared by the certificate tests: the solve with the automatic
// report on, the checker's judgement, both reports, the solution analysis
// and the statistics row of the case's solution.
class CertificateTest : public TaskTest, public ::testing::WithParamInterface<CutCase> {
protected:
  void read()
  {
    const std::string path =
        std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + GetParam().instance + ".mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  }
  // Optimizes with the case's optimizer, which must end OK (or with a stall
  // where the case allows one); what the message stream received.
  std::string solve()
  {
    link(ZLM_STREAM_MSG, msg);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 1), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_INFEAS_REPORT_AUTO, 1), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, GetParam().optimizer), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
    EXPECT_TRUE(trm == ZLM_RES_OK || (GetParam().maystall && trm == ZLM_RES_TRM_STALL)) << trm;
    stalled = trm == ZLM_RES_TRM_STALL;
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    return msg.all();
  }
  zolmatest::Check judged(ZLMint32t prosta, ZLMint32t solsta)
  {
    const zolmatest::Problem p = zolmatest::gather(task);
    const zolmatest::Solution cer = zolmatest::fetch(task, p, GetParam().whichsol);
    EXPECT_EQ(cer.prosta, prosta);
    EXPECT_EQ(cer.solsta, solsta);
    return zolmatest::check(p, cer, 0.0, 1e-8);
  }
  // The report of the case's solution, which must be the expected one; the
  // optimizer's own report (of the basic solution when there is one) must
  // be in its log.
  std::string reported(const std::string &log, std::string (*expected)(ZLMtask_t, ZLMint32t))
  {
    const std::string text = expected(task, GetParam().whichsol);
    msg.pieces.clear();
    EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, GetParam().whichsol), 0);
    EXPECT_EQ(msg.all(), text);
    ZLMbooleant hasbasic = 0;
    EXPECT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &hasbasic), 0);
    EXPECT_NE(log.find(expected(task, hasbasic ? ZLM_SOL_BAS : ZLM_SOL_ITR)), std::string::npos)
        << log;
    return text;
  }
  // The solution analysis with the violation lists on.
  std::string analysis()
  {
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, 1), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_BASIS, 0), 0);
    msg.pieces.clear();
    EXPECT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, GetParam().whichsol), 0);
    return msg.all();
  }
  // The row of the case's solution in the solution statistics file, tagged
  // with the instance's name; empty when there is none.
  std::string statrow()
  {
    const CutCase &cc = GetParam();
    EXPECT_EQ(ZLM_putstrparam(task, ZLM_SPAR_STAT_NAME, cc.instance), 0);
    std::string suite = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
    std::replace(suite.begin(), suite.end(), '/', '_');
    const std::string file =
        (zolmatest::scratch() /
         (cutname(::testing::TestParamInfo<CutCase>(cc, 0)) + "_" + suite + "_solstat.csv"))
            .string();
    EXPECT_EQ(ZLM_writesolutionstat(task, file.c_str()), 0);
    std::ifstream in(file, std::ios::binary);
    const char *const types[] = {"itr", "bas", "itg"};
    const std::string front = fmt::format("{},,", cc.instance);
    for (std::string l; std::getline(in, l);)
      if (l.starts_with(front) &&
          l.find(fmt::format(",{},", types[cc.whichsol])) == front.size() + 1)
        return l;
    return "";
  }
  Sink msg;
  bool stalled = false;
};

// Netlib instances made infeasible by an objective cut: the row c'x with the
// upper bound z* - 1e-3 max(1, |z*|) below the optimum z*. The original
// problem is feasible, so every certificate of the variant uses the cut,
// which the report must list with its bound. For each instance and
// optimizer the certificate is judged by the checker first; then the
// report, both called directly and written by the optimizer by itself,
// the solution analyzer's certificate sections and the solution statistics
// row are read.
class NetlibObjectiveCut : public CertificateTest {};

TEST_P(NetlibObjectiveCut, TheReportsOfTheCertificate)
{
  read();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  const zolmatest::Problem original = zolmatest::gather(task);
  const zolmatest::Solution opt = zolmatest::fetch(task, original, ZLM_SOL_BAS);
  ASSERT_EQ(opt.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check oc = zolmatest::check(original, opt, 1.0, 1e-7);
  ASSERT_LE(oc.pviol, 1e-6 * (1.0 + std::fabs(oc.pobj)));
  const double zstar = oc.pobj, cutbound = zstar - 1e-3 * std::max(1.0, std::fabs(zstar));
  const ZLMint32t m = original.numcon;
  ASSERT_EQ(zolmatest::appendobjectivecut(task, original, cutbound, "cut"), 0);

  const std::string log = solve();
  const zolmatest::Check c = judged(ZLM_PRO_STA_PRIM_INFEAS, ZLM_SOL_STA_PRIM_INFEAS_CER);
  ASSERT_GT(c.dobj, 0.0);
  ASSERT_LE(c.dviol, 1e-6 * c.dobj);
  // A stalled interior point keeps the certificate that its last test
  // found with the near tolerance (1e-8).
  if (stalled) EXPECT_LE(c.dviol, 1e-8 * c.dobj);
  const std::string expected = reported(log, expectedprimalreport);
  // The cut is listed with its bound, whatever else the certificate uses.
  ZLMint32t maxname = 0;
  ASSERT_EQ(ZLM_getmaxnamelen(task, &maxname), 0);
  const std::string cutrow =
      fmt::format("{:<{}d} {:<{}s} {:<{}s} {:<{}.{}g} ", m, 12, "cut", std::max(maxname, 6) + 2,
                  "none", 16, cutbound - original.cfix, 16, 4);
  EXPECT_NE(expected.find(cutrow), std::string::npos) << expected;

  // No primal side for the certificate; the dual lists are headed as those
  // of the certificate.
  const std::string a = analysis();
  EXPECT_EQ(a.find("Primal objective"), std::string::npos) << a;
  EXPECT_EQ(a.find("Primal solution analysis."), std::string::npos) << a;
  EXPECT_NE(a.find("  Dual solution analysis.\n"), std::string::npos) << a;
  EXPECT_NE(a.find("  Large primal infeasibility certificate violations.\n"), std::string::npos)
      << a;
  EXPECT_NE(statrow().find(",min,PRIMAL_INFEASIBLE_CERTIFICATE,"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Instances, NetlibObjectiveCut,
    ::testing::Values(CutCase{"afiro", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      CutCase{"afiro", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR, true},
                      CutCase{"adlittle", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      CutCase{"adlittle", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
                      CutCase{"sc50a", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      CutCase{"sc50a", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
                      CutCase{"scfxm1", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      CutCase{"scfxm1", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
                      CutCase{"e226", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOL_BAS},
                      CutCase{"e226", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR, true}),
    cutname);

// Netlib instances that are unbounded when maximized. The certificate of
// dual infeasibility, judged by the checker, is explained by the report
// (called directly and written by the optimizer by itself), the solution
// analyzer shows only its primal side under the certificate's heading, and
// the statistics row names it, with max as the sense.
class NetlibUnbounded : public CertificateTest {};

TEST_P(NetlibUnbounded, TheReportsOfTheCertificate)
{
  read();
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  const std::string log = solve();
  const zolmatest::Check c = judged(ZLM_PRO_STA_DUAL_INFEAS, ZLM_SOL_STA_DUAL_INFEAS_CER);
  ASSERT_GT(c.pobj, 0.0);  // c'x > 0: the objective grows along the ray
  ASSERT_LE(c.pviol, 1e-6 * c.pobj);
  const std::string expected = reported(log, expecteddualreport);
  // A ray has at least one variable with a nonzero value.
  EXPECT_FALSE(expected.ends_with("Upper bound     \n")) << expected;

  const std::string a = analysis();
  EXPECT_NE(a.find("  Primal objective"), std::string::npos) << a;
  EXPECT_EQ(a.find("Dual objective"), std::string::npos) << a;
  EXPECT_EQ(a.find("Dual solution analysis."), std::string::npos) << a;
  EXPECT_NE(a.find("  Dual infeasibility certificate analysis.\n"), std::string::npos) << a;
  EXPECT_NE(a.find("  Large primal solution violations.\n"), std::string::npos) << a;
  EXPECT_EQ(a.find("Large dual solution violations."), std::string::npos) << a;
  EXPECT_NE(statrow().find(",max,DUAL_INFEASIBLE_CERTIFICATE,"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Instances, NetlibUnbounded,
    ::testing::Values(CutCase{"adlittle", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
                      CutCase{"adlittle", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
                      CutCase{"scfxm1", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
                      CutCase{"scfxm1", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR},
                      CutCase{"stocfor2", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOL_BAS},
                      CutCase{"stocfor2", ZLM_OPTIMIZER_INTPNT, ZLM_SOL_ITR}),
    cutname);

// Sensitivity analysis of netlib optima, judged by reoptimizing: inside its
// range a bound or an objective coefficient may move while the basis stays
// optimal, so the optimal value follows the shadow price linearly. For a
// few items of each kind, a move by half the range (at most 1) towards each
// side is solved again and the new optimum compared with that prediction.
// Every range holds left <= 0 <= right, and a zero end is +0, so that the
// tables never print a negative zero.
class NetlibSensitivity : public TaskTest, public ::testing::WithParamInterface<const char *> {
protected:
  void read()
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + GetParam() + ".mps.gz";
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    // The dual simplex ends at a basis on every instance of the table (the
    // interior-point run stalls short of perold's optimum), and the moved
    // copies inherit it.
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  }
  double reoptimized(ZLMtask_t t)
  {
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    EXPECT_EQ(ZLM_optimize(t), ZLM_RES_OK);
    ZLMint32t solsta = -1;
    EXPECT_EQ(ZLM_getsolsta(t, ZLM_SOL_BAS, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    double z = 0.0;
    EXPECT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &z), 0);
    return z;
  }
  static void ranged(double left, double right)
  {
    EXPECT_LE(left, 0.0);
    EXPECT_GE(right, 0.0);
    EXPECT_FALSE(left == 0.0 && std::signbit(left));
    EXPECT_FALSE(right == 0.0 && std::signbit(right));
  }
};

TEST_P(NetlibSensitivity, MovesInsideTheRangesFollowTheShadowPrices)
{
  read();
  const double z = reoptimized(task);
  ZLMint32t m = 0, n = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  std::vector<ZLMint32t> bkc(m), bkx(n);
  std::vector<double> blc(m), buc(m), blx(n), bux(n), c(n);
  ASSERT_EQ(ZLM_getconboundslice(task, 0, m, bkc.data(), blc.data(), buc.data()), 0);
  ASSERT_EQ(ZLM_getvarboundslice(task, 0, n, bkx.data(), blx.data(), bux.data()), 0);
  ASSERT_EQ(ZLM_getc(task, c.data()), 0);
  // Every bound that an item has: upper for UP, lower for LO, RA and FX.
  std::vector<ZLMint32t> subi, marki, subj, markj;
  for (ZLMint32t i = 0; i < m; ++i)
    if (bkc[i] != ZLM_BK_FR) {
      subi.push_back(i);
      marki.push_back(bkc[i] == ZLM_BK_UP ? ZLM_MARK_UP : ZLM_MARK_LO);
    }
  for (ZLMint32t j = 0; j < n; ++j)
    if (bkx[j] != ZLM_BK_FR) {
      subj.push_back(j);
      markj.push_back(bkx[j] == ZLM_BK_UP ? ZLM_MARK_UP : ZLM_MARK_LO);
    }
  const auto ni = static_cast<ZLMint32t>(subi.size()), nj = static_cast<ZLMint32t>(subj.size());
  std::vector<double> lpi(ni), rpi(ni), lri(ni), rri(ni), lpj(nj), rpj(nj), lrj(nj), rrj(nj);
  ASSERT_EQ(ZLM_primalsensitivity(task, ni, subi.data(), marki.data(), nj, subj.data(),
                                  markj.data(), lpi.data(), rpi.data(), lri.data(), rri.data(),
                                  lpj.data(), rpj.data(), lrj.data(), rrj.data()),
            0);
  std::vector<ZLMint32t> all(n);
  for (ZLMint32t j = 0; j < n; ++j) all[j] = j;
  std::vector<double> lpo(n), rpo(n), lro(n), rro(n);
  ASSERT_EQ(
      ZLM_dualsensitivity(task, n, all.data(), lpo.data(), rpo.data(), lro.data(), rro.data()), 0);
  for (ZLMint32t k = 0; k < ni; ++k) ranged(lri[k], rri[k]);
  for (ZLMint32t k = 0; k < nj; ++k) ranged(lrj[k], rrj[k]);
  for (ZLMint32t j = 0; j < n; ++j) ranged(lro[j], rro[j]);

  const double tol = 1e-6 * (1.0 + std::fabs(z));
  // The move of a side: half the range, at most 1, none for a zero range.
  const auto step = [](double range) {
    return range > 0.0   ? std::min(0.5 * range, 1.0)
           : range < 0.0 ? std::max(0.5 * range, -1.0)
                         : 0.0;
  };
  int probes = 0;
  // Bounds: the rate of the optimum is the price of a lower bound, minus
  // the price of an upper bound, the price y of a fixed constraint and
  // minus the price sux - slx of a fixed variable.
  for (const bool cons : {true, false}) {
    const auto &sub = cons ? subi : subj;
    const auto &lr = cons ? lri : lrj, &rr = cons ? rri : rrj, &price = cons ? lpi : lpj;
    int done = 0;
    for (size_t k = 0; k < sub.size() && done < 6; ++k) {
      const ZLMint32t q = sub[k], bk = cons ? bkc[q] : bkx[q];
      const bool upper = bk == ZLM_BK_UP;
      const double rate = (upper || (bk == ZLM_BK_FX && !cons)) ? -price[k] : price[k];
      if (rate == 0.0) continue;
      ++done;
      for (const double range : {lr[k], rr[k]}) {
        const double d = step(range);
        if (d == 0.0) continue;
        ZLMtask_t t = nullptr;
        ASSERT_EQ(ZLM_clonetask(task, &t), 0);
        const double l = cons ? blc[q] : blx[q], u = cons ? buc[q] : bux[q];
        const double nl = upper ? l : l + d, nu = (upper || bk == ZLM_BK_FX) ? u + d : u;
        if (cons)
          ASSERT_EQ(ZLM_putconbound(t, q, bk, nl, nu), 0);
        else
          ASSERT_EQ(ZLM_putvarbound(t, q, bk, nl, nu), 0);
        EXPECT_NEAR(reoptimized(t), z + rate * d, tol)
            << (cons ? "constraint " : "variable ") << q << " move " << d;
        ++probes;
        ASSERT_EQ(ZLM_deletetask(&t), 0);
      }
    }
  }
  // Objective coefficients: the optimum moves by the value of the variable.
  int done = 0;
  for (ZLMint32t j = 0; j < n && done < 6; ++j) {
    if (lpo[j] == 0.0) continue;
    ++done;
    EXPECT_EQ(lpo[j], rpo[j]);
    for (const double range : {lro[j], rro[j]}) {
      const double d = step(range);
      if (d == 0.0) continue;
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_clonetask(task, &t), 0);
      ASSERT_EQ(ZLM_putcj(t, j, c[j] + d), 0);
      EXPECT_NEAR(reoptimized(t), z + lpo[j] * d, tol) << "objective of " << j << " move " << d;
      ++probes;
      ASSERT_EQ(ZLM_deletetask(&t), 0);
    }
  }
  EXPECT_GE(probes, 6);
}

// The report of the whole task, written to its result file: a row for every
// bound an item has (the lower before the upper of a ranged item, one "FX"
// row for a fixed one, none for a free one) and for every objective
// coefficient, holding what the analyses give for the same lists, with
// "-inf" and "+inf" for the infinite ends and a name column as wide as the
// longest name. The sensitivity file named beside it is not read.
TEST_P(NetlibSensitivity, TheWholeTaskReportHoldsTheAnalyses)
{
  read();
  reoptimized(task);
  ZLMint32t m = 0, n = 0, maxname = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  ASSERT_EQ(ZLM_getmaxnamelen(task, &maxname), 0);
  // The entries of one kind and their labels, by the rule of the bound keys.
  struct Entries {
    std::vector<ZLMint32t> sub, mark;
    std::vector<const char *> label;
    std::vector<double> lp, rp, lr, rr;
  } cons, vars;
  const auto entries = [](Entries &e, ZLMint32t count, const std::vector<ZLMint32t> &bk) {
    for (ZLMint32t q = 0; q < count; ++q) {
      const auto add = [&](ZLMint32t mark, const char *label) {
        e.sub.push_back(q);
        e.mark.push_back(mark);
        e.label.push_back(label);
      };
      if (bk[q] == ZLM_BK_FX) add(ZLM_MARK_LO, "FX");
      if (bk[q] == ZLM_BK_LO || bk[q] == ZLM_BK_RA) add(ZLM_MARK_LO, "LO");
      if (bk[q] == ZLM_BK_UP || bk[q] == ZLM_BK_RA) add(ZLM_MARK_UP, "UP");
    }
    for (auto *v : {&e.lp, &e.rp, &e.lr, &e.rr}) v->resize(e.sub.size() + 1);
  };
  std::vector<ZLMint32t> bkc(m), bkx(n);
  std::vector<double> bl(std::max(m, n)), bu(std::max(m, n));
  ASSERT_EQ(ZLM_getconboundslice(task, 0, m, bkc.data(), bl.data(), bu.data()), 0);
  ASSERT_EQ(ZLM_getvarboundslice(task, 0, n, bkx.data(), bl.data(), bu.data()), 0);
  entries(cons, m, bkc);
  entries(vars, n, bkx);
  ASSERT_EQ(ZLM_primalsensitivity(task, static_cast<ZLMint32t>(cons.sub.size()), cons.sub.data(),
                                  cons.mark.data(), static_cast<ZLMint32t>(vars.sub.size()),
                                  vars.sub.data(), vars.mark.data(), cons.lp.data(), cons.rp.data(),
                                  cons.lr.data(), cons.rr.data(), vars.lp.data(), vars.rp.data(),
                                  vars.lr.data(), vars.rr.data()),
            0);
  Entries obj;
  for (ZLMint32t j = 0; j < n; ++j) {
    obj.sub.push_back(j);
    obj.label.push_back("");
  }
  for (auto *v : {&obj.lp, &obj.rp, &obj.lr, &obj.rr}) v->resize(n);
  ASSERT_EQ(ZLM_dualsensitivity(task, n, obj.sub.data(), obj.lp.data(), obj.rp.data(),
                                obj.lr.data(), obj.rr.data()),
            0);

  const int w = std::max(5, static_cast<int>(maxname));
  int infinite = 0;
  const auto value = [&](double v) {
    if (v == -1e30 || v == 1e30) ++infinite;
    return v == -1e30  ? fmt::sprintf(" %-16s", "-inf")
           : v == 1e30 ? fmt::sprintf(" %-16s", "+inf")
                       : fmt::sprintf(" %-16.6e", v);
  };
  const auto section = [&](const char *title, const char *bound, const Entries &e, bool cons) {
    std::string t =
        title + fmt::sprintf("%-*s %-*s %-8s %-16s %-16s %-16s %-16s\n", 8, "INDEX", w, "NAME",
                             bound, "LEFTRANGE", "RIGHTRANGE", "LEFTSHADOW", "RIGHTSHADOW");
    std::vector<char> name(static_cast<size_t>(maxname) + 1);
    for (size_t k = 0; k < e.sub.size(); ++k) {
      if (cons)
        EXPECT_EQ(ZLM_getconname(task, e.sub[k], maxname + 1, name.data()), 0);
      else
        EXPECT_EQ(ZLM_getvarname(task, e.sub[k], maxname + 1, name.data()), 0);
      t += fmt::sprintf("%-*d %-*s %-8s", 8, e.sub[k], w, name.data(), e.label[k]) +
           value(e.lr[k]) + value(e.rr[k]) + value(e.lp[k]) + value(e.rp[k]) + "\n";
    }
    return t;
  };
  const std::string expected = section("BOUNDS CONSTRAINTS\n", "BOUND", cons, true) +
                               section("BOUNDS VARIABLES\n", "BOUND", vars, false) + "\n" +
                               section("OBJECTIVE VARIABLES\n", "", obj, false);
  EXPECT_GT(infinite, 0);

  const std::string file =
      (zolmatest::scratch() / (std::string("whole_") + GetParam() + ".sen")).string();
  Sink msg;
  link(ZLM_STREAM_MSG, msg);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SENSITIVITY_ALL, 1), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_FILE_NAME,
                            (zolmatest::scratch() / "no_such.sen").string().c_str()),
            0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME, file.c_str()), 0);
  ASSERT_EQ(ZLM_sensitivityreport(task, ZLM_STREAM_MSG), 0);
  EXPECT_NE(msg.all().find("Writing sensitivity result file - " + file + "\n"), std::string::npos);
  std::ifstream in(file, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, expected);
  std::filesystem::remove(file);
}

// perold has free, ranged and fixed variables and lower-bounded rows.
INSTANTIATE_TEST_SUITE_P(Instances, NetlibSensitivity,
                         ::testing::Values("afiro", "sc50a", "adlittle", "e226", "perold"));

// perold's basis solves leave roundoff of about 1e-10 where the solution of
// B w = e(i) has zeros. Taken as they are, such entries at basic levels that
// sit on their bounds stop every move of the bound: 142 nonbasic rows got the
// range [0, 0], among them the fixed rows DROP01 and DELE01, whose bounds the
// basis lets move over [-2.804, 3.154] and [-0.3408, 0.3672] (the dense
// solution of the same basis, and the optimum following the price y when the
// row is moved by half of either side).
class PeroldSensitivity : public NetlibSensitivity {};

TEST_P(PeroldSensitivity, RoundoffOfTheSolvesDoesNotCutTheRanges)
{
  read();
  const double z = reoptimized(task);
  const struct {
    const char *name;
    double left, right;
  } rows[] = {{"DROP01", -2.804311996, 3.154234547}, {"DELE01", -0.3408129445, 0.3671549289}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ZLMint32t asgn = 0, i = -1;
    ASSERT_EQ(ZLM_getconnameindex(task, row.name, &asgn, &i), 0);
    ASSERT_EQ(asgn, 1);
    ZLMint32t bk = 0;
    double bl = 0.0, bu = 0.0;
    ASSERT_EQ(ZLM_getconbound(task, i, &bk, &bl, &bu), 0);
    ASSERT_EQ(bk, ZLM_BK_FX);
    const ZLMint32t mark = ZLM_MARK_LO;
    double lp = 0.0, rp = 0.0, lr = 0.0, rr = 0.0;
    ASSERT_EQ(ZLM_primalsensitivity(task, 1, &i, &mark, 0, nullptr, nullptr, &lp, &rp, &lr, &rr,
                                    nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_NEAR(lr, row.left, 1e-6);
    EXPECT_NEAR(rr, row.right, 1e-6);
    for (const double d : {0.5 * lr, 0.5 * rr}) {
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_clonetask(task, &t), 0);
      ASSERT_EQ(ZLM_putconbound(t, i, ZLM_BK_FX, bl + d, bu + d), 0);
      EXPECT_NEAR(reoptimized(t), z + lp * d, 1e-6 * (1.0 + std::fabs(z))) << "move " << d;
      ASSERT_EQ(ZLM_deletetask(&t), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, PeroldSensitivity, ::testing::Values("perold"));

// The problem analyzer at its highest level on instances with every kind of
// bound (perold: free, ranged and fixed variables; e226 and stocfor2: lower
// and upper rows) and with integer variables (p0033, mod008: binaries): the
// structural tables, the column counts, the ranges of the objective and of
// the matrix and the overview of bounds, each recomputed in the test from
// the task's data, and the information items of the counting.
class NetlibProblemReport : public TaskTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(NetlibProblemReport, TablesAgreeWithTheData)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + GetParam() + ".mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ZLMint32t m = 0, n = 0;
  ZLMint64t nnz = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  ASSERT_EQ(ZLM_getnumanz64(task, &nnz), 0);
  std::vector<ZLMint32t> bkc(m), bkx(n), type(n);
  std::vector<double> blc(m), buc(m), blx(n), bux(n), c(n);
  ASSERT_EQ(ZLM_getconboundslice(task, 0, m, bkc.data(), blc.data(), buc.data()), 0);
  ASSERT_EQ(ZLM_getvarboundslice(task, 0, n, bkx.data(), blx.data(), bux.data()), 0);
  ASSERT_EQ(ZLM_getc(task, c.data()), 0);
  for (ZLMint32t j = 0; j < n; ++j) ASSERT_EQ(ZLM_getvartype(task, j, &type[j]), 0);
  // Tallies in the report's column order FR, LO, UP, RA, FX.
  const auto tally = [](const std::vector<ZLMint32t> &bk) {
    std::array<int, 5> t{};
    const ZLMint32t order[] = {ZLM_BK_FR, ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_RA, ZLM_BK_FX};
    for (const ZLMint32t k : bk)
      for (int o = 0; o < 5; ++o)
        if (k == order[o]) ++t[o];
    return t;
  };
  const std::array<int, 5> tc = tally(bkc), tx = tally(bkx);
  int binary = 0, general = 0;
  for (ZLMint32t j = 0; j < n; ++j)
    if (type[j] == ZLM_VAR_TYPE_INT)
      ++((bkx[j] == ZLM_BK_RA && blx[j] == 0.0 && bux[j] == 1.0) ? binary : general);
  // Column counts and coefficient magnitudes from the columns of A.
  ZLMint64t lo = -1, hi = -1;
  double amin = 0.0, amax = 0.0;
  for (ZLMint32t j = 0; j < n; ++j) {
    ZLMint32t k = 0;
    ASSERT_EQ(ZLM_getacolnumnz(task, j, &k), 0);
    std::vector<ZLMint32t> sub(k + 1);
    std::vector<double> val(k + 1);
    ASSERT_EQ(ZLM_getacol(task, j, &k, sub.data(), val.data()), 0);
    lo = lo < 0 ? k : std::min<ZLMint64t>(lo, k);
    hi = std::max<ZLMint64t>(hi, k);
    for (ZLMint32t e = 0; e < k; ++e) {
      const double a = std::fabs(val[e]);
      if (a == 0.0) continue;
      amin = amin == 0.0 ? a : std::min(amin, a);
      amax = std::max(amax, a);
    }
  }
  double cmin = 0.0, cmax = 0.0;
  for (const double v : c) {
    const double a = std::fabs(v);
    if (a == 0.0) continue;
    cmin = cmin == 0.0 ? a : std::min(cmin, a);
    cmax = std::max(cmax, a);
  }
  // Zero and nonzero lower, upper and fixed bounds of the variables.
  int zeros[3] = {0, 0, 0}, nonzeros[3] = {0, 0, 0};
  for (ZLMint32t j = 0; j < n; ++j) {
    const auto count = [&](int list, double v) { ++(v == 0.0 ? zeros : nonzeros)[list]; };
    if (bkx[j] == ZLM_BK_LO || bkx[j] == ZLM_BK_RA) count(0, blx[j]);
    if (bkx[j] == ZLM_BK_UP || bkx[j] == ZLM_BK_RA) count(1, bux[j]);
    if (bkx[j] == ZLM_BK_FX) count(2, blx[j]);
  }

  Sink out;
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  ASSERT_EQ(ZLM_analyzeproblem(task, ZLM_STREAM_MSG), 0);
  const std::string s = out.all();
  const auto row5 = [](const char *label, const std::array<int, 5> &t) {
    return fmt::sprintf("%*s:  %-12d  %-12d  %-12d  %-12d  %-12d\n", 19, label, t[0], t[1], t[2],
                        t[3], t[4]);
  };
  const double density = 100.0 * static_cast<double>(nnz) / (static_cast<double>(m) * n);
  std::vector<std::string> expected = {
      fmt::sprintf("%*s  %-12d  %-12d  %-12d  %-12d  %-12lld  %-lld\n", 20, "", m, n, 0, 0, 0LL,
                   0LL),
      row5("Constraints", tc),
      row5("Variables", tx),
      fmt::sprintf("%*s  %-12lld  %-12lld  %-12lld  %-12.2e\n", 20, "", static_cast<long long>(m),
                   static_cast<long long>(n), static_cast<long long>(nnz), density) +
          "\n*** Constraint matrix\n",
      fmt::sprintf("%*s  %-12s  %-12s\n%*s  %-12lld  %-12lld\n", 20, "", "Min", "Max", 20, "",
                   static_cast<long long>(lo), static_cast<long long>(hi)),
      fmt::sprintf("%*s  %-12.2e  %-12.2e  %-12.2e  %-12.2e\n", 20, "",
                   *std::min_element(c.begin(), c.end()), *std::max_element(c.begin(), c.end()),
                   cmin, cmax),
      fmt::sprintf("%*s  %-12s  %-12s\n%*s  %-12.2e  %-12.2e\n", 20, "", "Min abs nzs",
                   "Max abs nzs", 20, "", amin, amax),
      fmt::sprintf("%*s:  %-12d  %-12d\n%*s:  %-12d  %-12d\n%*s:  %-12d  %-12d\n", 19, "Lower",
                   zeros[0], nonzeros[0], 19, "Upper", zeros[1], nonzeros[1], 19, "Fixed", zeros[2],
                   nonzeros[2])};
  if (binary + general > 0)
    expected.push_back(fmt::sprintf("%*s  %-12s  %-12s\n%*s  %-12d  %-12d\n", 20, "", "Binary",
                                    "General", 20, "", binary, general));
  for (const std::string &e : expected) EXPECT_NE(s.find(e), std::string::npos) << e << s;
  EXPECT_EQ(s.find("Integer constraint types") != std::string::npos, binary + general > 0) << s;
  // One table per nonempty bound list, in the order lower, upper, fixed.
  size_t at = 0;
  const char *const titles[] = {"Frequency of non zero finite lower bounds",
                                "Frequency of non zero finite upper bounds",
                                "Frequency of non zero fixed bounds"};
  for (int k = 0; k < 3; ++k) {
    const size_t found = s.find(titles[k]);
    EXPECT_EQ(found != std::string::npos, nonzeros[k] > 0) << titles[k];
    if (found != std::string::npos) {
      EXPECT_GT(found, at) << titles[k];
      at = found;
    }
  }
  const struct {
    ZLMiinfitem_enum item;
    int value;
  } items[] = {{ZLM_IINF_ANA_PRO_NUM_CON_FR, tc[0]},
               {ZLM_IINF_ANA_PRO_NUM_CON_LO, tc[1]},
               {ZLM_IINF_ANA_PRO_NUM_CON_UP, tc[2]},
               {ZLM_IINF_ANA_PRO_NUM_CON_RA, tc[3]},
               {ZLM_IINF_ANA_PRO_NUM_CON_EQ, tc[4]},
               {ZLM_IINF_ANA_PRO_NUM_VAR_FR, tx[0]},
               {ZLM_IINF_ANA_PRO_NUM_VAR_LO, tx[1]},
               {ZLM_IINF_ANA_PRO_NUM_VAR_UP, tx[2]},
               {ZLM_IINF_ANA_PRO_NUM_VAR_RA, tx[3]},
               {ZLM_IINF_ANA_PRO_NUM_VAR_EQ, tx[4]},
               {ZLM_IINF_ANA_PRO_NUM_VAR_BIN, binary},
               {ZLM_IINF_ANA_PRO_NUM_VAR_INT, general},
               {ZLM_IINF_ANA_PRO_NUM_VAR_CONT, n - binary - general}};
  for (const auto &it : items) {
    ZLMint32t v = -1;
    ASSERT_EQ(ZLM_getintinf(task, it.item, &v), 0);
    EXPECT_EQ(v, it.value) << it.item;
  }
  ZLMint64t numnz = -1;
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_NZ, &numnz), 0);
  EXPECT_EQ(numnz, nnz);
}

INSTANTIATE_TEST_SUITE_P(Instances, NetlibProblemReport,
                         ::testing::Values("netlib/perold", "netlib/e226", "netlib/stocfor2",
                                           "netlib/scfxm1", "miplib3/p0033", "miplib3/mod008"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           std::string name = info.param;
                           return name.substr(name.find('/') + 1);
                         });

}  // namespace
