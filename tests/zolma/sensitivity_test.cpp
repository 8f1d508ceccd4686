// Basis solves, sensitivity analysis and the sensitivity report on an
// optimal basic solution put by hand.
//
//   minimize -x0 - x1
//     c0: x0 + 2 x1 <= 4      c1: 3 x0 + x1 <= 6      x0, x1 >= 0
//
// The optimum is x = (1.6, 1.2) with both constraints at their upper bound
// and the duals y = (-0.4, -0.2).
#include "solution_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Sensitivity : public SolTest {
protected:
  void SetUp() override
  {
    SolTest::SetUp();
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    ASSERT_EQ(ZLM_putcj(task, 0, -1.0), 0);
    ASSERT_EQ(ZLM_putcj(task, 1, -1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 1, 2.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 0, 3.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 4.0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -1e30, 6.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0.0, 1e30), 0);
    ASSERT_EQ(ZLM_putconname(task, 0, "cap"), 0);
    ASSERT_EQ(ZLM_putvarname(task, 1, "x1"), 0);
  }
  void optimal()
  {
    const ZLMint32t skc[] = {ZLM_SK_UPR, ZLM_SK_UPR}, skx[] = {ZLM_SK_BAS, ZLM_SK_BAS};
    const double xc[] = {4.0, 6.0}, xx[] = {1.6, 1.2}, y[] = {-0.4, -0.2};
    const double slc[] = {0.0, 0.0}, suc[] = {0.4, 0.2}, zero[] = {0.0, 0.0};
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc, skx, nullptr, xc, xx, y, slc, suc, zero, zero,
                              nullptr),
              0);
    setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS, ZLM_SOL_STA_OPTIMAL);
    reports.clear();
  }
};

TEST_F(Sensitivity, BasisSolvesAndConditionEstimate)
{
  ZLMint32t basis[2] = {-1, -1};
  EXPECT_EQ(ZLM_initbasissolve(task, basis), ZLM_RES_ERR_NO_BASIS_SOL);
  double nrm = 0, inv = 0;
  EXPECT_EQ(ZLM_basiscond(task, &nrm, &inv), ZLM_RES_ERR_NO_BASIS_SOL);
  EXPECT_EQ(nrm, -1.0);
  EXPECT_EQ(inv, -1.0);
  optimal();
  ASSERT_EQ(ZLM_initbasissolve(task, basis), 0);
  EXPECT_EQ(basis[0], 2);  // x0
  EXPECT_EQ(basis[1], 3);  // x1
  // B w = e0 with B = [[1, 2], [3, 1]]: w = (-0.2, 0.6).
  ZLMint32t sub[2] = {0, 0}, nz = -1;
  double val[2] = {1.0, 0.0};
  ASSERT_EQ(ZLM_solvewithbasis(task, 0, 1, sub, val, &nz), 0);
  ASSERT_EQ(nz, 2);
  EXPECT_NEAR(val[0], -0.2, 1e-14);
  EXPECT_NEAR(val[1], 0.6, 1e-14);
  // Bᵀ r = e0: r = (-0.2, 0.4).
  val[0] = 1.0;
  val[1] = 0.0;
  sub[0] = 0;
  ASSERT_EQ(ZLM_solvewithbasis(task, 1, 1, sub, val, &nz), 0);
  EXPECT_NEAR(val[0], -0.2, 1e-14);
  EXPECT_NEAR(val[1], 0.4, 1e-14);
  ASSERT_EQ(ZLM_basiscond(task, &nrm, &inv), 0);
  EXPECT_NEAR(nrm, 4.0, 1e-12);   // largest column sum of |B|
  EXPECT_NEAR(inv, 0.8, 1e-12);   // of |B⁻¹| = [[0.2, 0.4], [0.6, 0.2]]
  // Malformed right-hand sides are refused, not read out of bounds.
  sub[0] = 5;
  EXPECT_NE(ZLM_solvewithbasis(task, 0, 1, sub, val, &nz), 0);
  EXPECT_NE(ZLM_solvewithbasis(task, 0, 3, sub, val, &nz), 0);
  EXPECT_NE(ZLM_solvewithbasis(task, 0, 1, nullptr, val, &nz), 0);
  reports.clear();
  // A basis with a missing basic item is refused; so is a solve after the
  // number of constraints changed.
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  EXPECT_EQ(ZLM_solvewithbasis(task, 0, 1, sub, val, &nz), ZLM_RES_ERR_BASIS);
  reports.clear();
}

TEST_F(Sensitivity, SingularBasisIsReported)
{
  optimal();
  ASSERT_EQ(ZLM_putaij(task, 1, 0, 2.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 1, 4.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 1, 2.0), 0);
  EXPECT_EQ(ZLM_initbasissolve(task, nullptr), ZLM_RES_ERR_BASIS_SINGULAR);
}

TEST_F(Sensitivity, BoundRangesAndPrices)
{
  optimal();
  const ZLMint32t subi[] = {0, 1}, marki[] = {ZLM_MARK_UP, 7};
  const ZLMint32t subj[] = {0, 1}, markj[] = {ZLM_MARK_LO, ZLM_MARK_UP};
  double lpi[2] = {-7, -7}, rpi[2] = {-7, -7}, lri[2], rri[2];
  double lpj[2] = {-7, -7}, rpj[2] = {-7, -7}, lrj[2], rrj[2];
  ASSERT_EQ(ZLM_primalsensitivity(task, 2, subi, marki, 2, subj, markj, lpi, rpi, lri, rri, lpj,
                                  rpj, lrj, rrj),
            0);
  // c0: activity may move from 4 down to 2 (x1 reaches 0) and up to 12 (x0
  // reaches 0); its shadow price is suc.
  EXPECT_NEAR(lri[0], -2.0, 1e-12);
  EXPECT_NEAR(rri[0], 8.0, 1e-12);
  EXPECT_EQ(lpi[0], 0.4);
  EXPECT_EQ(rpi[0], 0.4);
  // c1 (mark 7 is read as lower; the key UP has no lower bound, the price is
  // that of the key): x0 reaches 0 at 2, x1 at 12.
  EXPECT_NEAR(lri[1], -4.0, 1e-12);
  EXPECT_NEAR(rri[1], 6.0, 1e-12);
  EXPECT_EQ(lpi[1], 0.2);
  // Basic x0 with a lower bound: right range x - l, left unbounded.
  EXPECT_EQ(lrj[0], -1e30);
  EXPECT_NEAR(rrj[0], 1.6, 1e-15);
  EXPECT_EQ(lpj[0], 0.0);
  EXPECT_NEAR(rrj[1], 1.2, 1e-15);
  // A changed optimizer parameter is restored.
  ZLMint32t optimizer = -1;
  ASSERT_EQ(ZLM_getintparam(task, ZLM_IPAR_OPTIMIZER, &optimizer), 0);
  EXPECT_EQ(optimizer, ZLM_OPTIMIZER_FREE);
}

TEST_F(Sensitivity, ObjectiveRanges)
{
  optimal();
  const ZLMint32t subj[] = {0, 1};
  double lp[2], rp[2], lr[2], rr[2];
  ASSERT_EQ(ZLM_dualsensitivity(task, 2, subj, lp, rp, lr, rr), 0);
  // c_x0 = -1 may range over [-3, -0.5] with this basis.
  EXPECT_NEAR(lr[0], -2.0, 1e-12);
  EXPECT_NEAR(rr[0], 0.5, 1e-12);
  EXPECT_EQ(lp[0], 1.6);
  EXPECT_EQ(rp[0], 1.6);
  // c_x1 = -1 over [-2, -1/3].
  EXPECT_NEAR(lr[1], -1.0, 1e-12);
  EXPECT_NEAR(rr[1], 2.0 / 3.0, 1e-12);
}

TEST_F(Sensitivity, RefusalsAndOptimizerErrorsPropagate)
{
  ZLMint32t sub[] = {0}, mark[] = {0};
  double a[1], b[1], c[1], d[1];
  // Missing result arrays for a non-empty list are refused.
  EXPECT_EQ(ZLM_dualsensitivity(task, 1, sub, nullptr, b, c, d), ZLM_RES_ERR_NULL_POINTER);
  EXPECT_EQ(ZLM_primalsensitivity(task, 1, sub, mark, 0, nullptr, nullptr, a, b, nullptr, d,
                                  nullptr, nullptr, nullptr, nullptr),
            ZLM_RES_ERR_NULL_POINTER);
  reports.clear();
  // No basic solution: the primal analysis fails without optimizing.
  EXPECT_EQ(ZLM_primalsensitivity(task, 0, nullptr, nullptr, 1, sub, mark, nullptr, nullptr,
                                  nullptr, nullptr, a, b, c, d),
            ZLM_RES_ERR_UNDEF_SOLUTION);
  EXPECT_EQ(only(), "The solution with code 1 is not defined.");
  const ZLMint32t bad[] = {2};
  EXPECT_EQ(ZLM_primalsensitivity(task, 0, nullptr, nullptr, 1, bad, mark, nullptr, nullptr,
                                  nullptr, nullptr, a, b, c, d),
            ZLM_RES_ERR_INDEX_IS_TOO_LARGE);
  reports.clear();
  // A basic solution that is not optimal is reoptimized (by the simplex
  // engine) before the analysis.
  optimal();
  setstatus(ZLM_SOL_BAS, ZLM_PRO_STA_UNKNOWN, ZLM_SOL_STA_UNKNOWN);
  const ZLMrescodee r = ZLM_dualsensitivity(task, 1, sub, a, b, c, d);
  EXPECT_NE(r, ZLM_RES_ERR_SEN_SOLUTION_STATUS);
  reports.clear();
  // Quadratic objective: refused before any optimization.
  ASSERT_EQ(ZLM_putqobjij(task, 0, 0, 1.0), 0);
  EXPECT_EQ(ZLM_dualsensitivity(task, 1, sub, a, b, c, d), ZLM_RES_ERR_SEN_UNHANDLED_PROBLEM_TYPE);
  EXPECT_EQ(only(), "Sensitivity analysis cannot be performed for the specified problem.");
}

// ---- Specification files and the report ------------------------------------------------

class SensitivityReport : public Sensitivity {
protected:
  std::string dir() const
  {
    const char *t = std::getenv("ZOLMA_TEST_TMP");
    return t ? std::string(t) : std::filesystem::temp_directory_path().string();
  }
  std::string writespec(const std::string &text)
  {
    // Tests run as parallel processes: the name carries the test's own name.
    const std::string name = dir() + "/sen_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             "_" + std::to_string(counter++) + ".sen";
    std::ofstream(name, std::ios::binary) << text;
    return name;
  }
  ZLMrescodee run(const std::string &spec)
  {
    EXPECT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_FILE_NAME, writespec(spec).c_str()), 0);
    out.pieces.clear();
    return ZLM_sensitivityreport(task, ZLM_STREAM_WRN);
  }
  int counter = 0;
  Sink out;
};

TEST_F(SensitivityReport, SpecificationFileErrors)
{
  optimal();
  link(ZLM_STREAM_WRN, out);
  const struct {
    const char *spec;
    ZLMrescodee code;
    const char *message;
  } cases[] = {
      {"BOUNDS CONSTRAINTS\nU 0\n", ZLM_RES_ERR_SEN_FORMAT,
       "Syntax error in sensitivity analysis file at line number: 2. \n Whitespace or new section "
       "expected."},
      {"BOUNDS CONSTRAINTS extra\n", ZLM_RES_ERR_SEN_FORMAT,
       "Syntax error in sensitivity analysis file at line number: 1. \n Whitespace or new section "
       "expected."},
      {"BOUNDS VARIABLES\n\tL 0\n", ZLM_RES_ERR_SEN_FORMAT,
       "Syntax error in sensitivity analysis file at line number: 2. \n Whitespace or new section "
       "expected."},
      {"* c\nBOUNDS VARIABLES\n X 0\n", ZLM_RES_ERR_SEN_FORMAT,
       "Syntax error in sensitivity analysis file at line number: 3. \n Mark (L/U/LU) expected."},
      {"OBJECTIVE VARIABLES\n x\n", ZLM_RES_ERR_SEN_FORMAT,
       "Syntax error in sensitivity analysis file at line number: 2. \nIndex expected."},
      {"OBJECTIVE VARIABLES\n 0 - [0-9]\n", ZLM_RES_ERR_SEN_FORMAT,
       "Syntax error in sensitivity analysis file at line number: 2. \nRegular expression not "
       "allowed as part of range."},
      {"OBJECTIVE VARIABLES\n 'x1\n", ZLM_RES_ERR_SEN_FORMAT,
       "Syntax error in sensitivity analysis file at line number: 2. \n Parse error in string."},
      {"OBJECTIVE VARIABLES\n\n 1-0\n", ZLM_RES_ERR_SEN_INDEX_INVALID,
       "The index range 1-0 in line 3 is invalid."},
      {"BOUNDS CONSTRAINTS\n U 2\n", ZLM_RES_ERR_SEN_INDEX_RANGE, "Index '2' out of range at line 2."},
      {"BOUNDS CONSTRAINTS\n U -1\n", ZLM_RES_ERR_SEN_INDEX_RANGE,
       "Index '-1' out of range at line 2."},
      {"BOUNDS VARIABLES\n L \"nothere\"\n", ZLM_RES_ERR_SEN_UNDEF_NAME,
       "Name 'nothere' on line 2 not defined."},
  };
  for (const auto &c : cases) {
    reports.clear();
    EXPECT_EQ(run(c.spec), c.code) << c.spec;
    EXPECT_EQ(only(), c.message) << c.spec;
    EXPECT_EQ(out.all(), "") << c.spec;  // no analysis, no report
  }
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_FILE_NAME, (dir() + "/missing.sen").c_str()), 0);
  EXPECT_EQ(ZLM_sensitivityreport(task, ZLM_STREAM_WRN), ZLM_RES_ERR_FILE_OPEN);
  // A file that opens but whose text cannot be read (a directory) returns the
  // stream's read failure, not an allocation failure, and reports nothing.
  reports.clear();
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_FILE_NAME, dir().c_str()), 0);
  EXPECT_EQ(ZLM_sensitivityreport(task, ZLM_STREAM_WRN), ZLM_RES_ERR_FILE_READ);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(out.all(), "");
}

std::string value(double v)
{
  char b[64];
  if (v == -1e30) std::snprintf(b, sizeof b, " %-16s", "-inf");
  else if (v == 1e30) std::snprintf(b, sizeof b, " %-16s", "+inf");
  else std::snprintf(b, sizeof b, " %-16.6e", v);
  return b;
}

std::string row(int index, const char *name, const char *label, double a, double b, double c,
                double d)
{
  char front[128];
  std::snprintf(front, sizeof front, "%-*d %-*s %-8s", 8, index, 5, name, label);
  return front + value(a) + value(b) + value(c) + value(d) + "\n";
}

TEST_F(SensitivityReport, ReportLayoutAndEntrySelection)
{
  optimal();
  link(ZLM_STREAM_WRN, out);
  // "U" twice on c0 in one section gives one entry; "L" on an UP constraint
  // adds nothing; names, ranges, comments and CR LF line ends are read.
  const std::string spec =
      "* comment\r\nBOUNDS CONSTRAINTS * trailing\r\n U 'cap' 0\r\n L 1\r\n\r\n"
      "BOUNDS VARIABLES\n LU 0-\"x1\" * both\n  * comment line\n"
      "OBJECTIVE VARIABLES\n 0 0 1\n";
  ASSERT_EQ(run(spec), 0);
  char head[256];
  std::snprintf(head, sizeof head, "%-*s %-*s %-8s %-16s %-16s %-16s %-16s\n", 8, "INDEX", 5,
                "NAME", "BOUND", "LEFTRANGE", "RIGHTRANGE", "LEFTSHADOW", "RIGHTSHADOW");
  char objhead[256];
  std::snprintf(objhead, sizeof objhead, "%-*s %-*s %-8s %-16s %-16s %-16s %-16s\n", 8, "INDEX", 5,
                "NAME", "", "LEFTRANGE", "RIGHTRANGE", "LEFTSHADOW", "RIGHTSHADOW");
  const std::string expected =
      std::string("BOUNDS CONSTRAINTS\n") + head + row(0, "cap", "UP", -2.0, 8.0, 0.4, 0.4) +
      "BOUNDS VARIABLES\n" + head + row(0, "", "LO", -1e30, 1.6, 0.0, 0.0) +
      row(1, "x1", "LO", -1e30, 1.2, 0.0, 0.0) + "\n" + "OBJECTIVE VARIABLES\n" + objhead +
      row(0, "", "", -2.0, 0.5, 1.6, 1.6) + row(1, "x1", "", -1.0, 2.0 / 3.0, 1.2, 1.2);
  EXPECT_EQ(out.all(), expected);
}

TEST_F(SensitivityReport, WholeTaskModeAndResultFile)
{
  optimal();
  link(ZLM_STREAM_WRN, out);
  Sink msg;
  link(ZLM_STREAM_MSG, msg);  // the progress lines and the file line
  // Neither a file nor the whole-task flag: nothing at all.
  EXPECT_EQ(ZLM_sensitivityreport(task, ZLM_STREAM_WRN), 0);
  EXPECT_EQ(out.all(), "");
  // The whole task, written to a file; the named specification file is
  // not even opened.
  const std::string res = dir() + "/sen_result.txt";
  std::remove(res.c_str());
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_FILE_NAME, (dir() + "/missing.sen").c_str()), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME, res.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SENSITIVITY_ALL, 1), 0);
  ASSERT_EQ(ZLM_sensitivityreport(task, ZLM_STREAM_WRN), 0);
  EXPECT_NE(msg.all().find("Writing sensitivity result file - " + res + "\n"), std::string::npos);
  std::ifstream in(res);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  EXPECT_NE(s.find("BOUNDS CONSTRAINTS\n"), std::string::npos);
  EXPECT_NE(s.find(row(1, "", "UP", -4.0, 6.0, 0.2, 0.2)), std::string::npos) << s;
  EXPECT_NE(s.find("OBJECTIVE VARIABLES\n"), std::string::npos);
  EXPECT_EQ(out.all(), "");
  // A result file that cannot be created fails after the analyses.
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME,
                            (dir() + "/no/such/dir/res.txt").c_str()),
            0);
  EXPECT_EQ(ZLM_sensitivityreport(task, ZLM_STREAM_WRN), ZLM_RES_ERR_FILE_OPEN);
  // A result file that opens but takes no byte is a write failure, not a
  // written report.
  if (std::filesystem::is_character_file("/dev/full")) {
    ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME, "/dev/full"), 0);
    EXPECT_EQ(ZLM_sensitivityreport(task, ZLM_STREAM_WRN), ZLM_RES_ERR_FILE_WRITE);
    EXPECT_EQ(out.all(), "");
  }
  reports.clear();
}

// The rows' first three columns, in report order.
std::vector<std::string> rowfronts(const std::string &report)
{
  std::vector<std::string> fronts;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 23 && line[0] >= '0' && line[0] <= '9') fronts.push_back(line.substr(0, 23));
  return fronts;
}

std::string front(int index, const char *name, const char *label)
{
  char b[64];
  std::snprintf(b, sizeof b, "%-*d %-*s %-8s", 8, index, 5, name, label);
  return b;
}

TEST_F(SensitivityReport, MarksOnRangedFixedAndOneSidedItems)
{
  // c1 ranged [1, 6], a third variable fixed at 0; solved for real.
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_RA, 1.0, 6.0), 0);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_FX, 0.0, 0.0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_FREE_SIMPLEX), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  link(ZLM_STREAM_WRN, out);
  // LU on a ranged constraint: upper, then lower; L on an UP constraint and
  // U on LO variables add nothing; LU on a fixed variable gives one FX
  // entry, and L on it again in the same section nothing more.
  ASSERT_EQ(run("BOUNDS CONSTRAINTS\n LU 1\n U 0\n L 0\nBOUNDS VARIABLES\n LU 2\n U 0 1\n L 2\n"),
            0);
  EXPECT_EQ(rowfronts(out.all()),
            (std::vector<std::string>{front(1, "", "UP"), front(1, "", "LO"), front(0, "cap", "UP"),
                                      front(2, "", "FX")}))
      << out.all();
  // The whole task: the lower side of a ranged item first, every variable
  // in the objective section.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SENSITIVITY_ALL, 1), 0);
  out.pieces.clear();
  ASSERT_EQ(ZLM_sensitivityreport(task, ZLM_STREAM_WRN), 0);
  EXPECT_EQ(rowfronts(out.all()),
            (std::vector<std::string>{front(0, "cap", "UP"), front(1, "", "LO"), front(1, "", "UP"),
                                      front(0, "", "LO"), front(1, "x1", "LO"), front(2, "", "FX"),
                                      front(0, "", ""), front(1, "x1", ""), front(2, "", "")}))
      << out.all();
  // Comments only: no analysis and no table, but the file line, and a
  // named result file is created empty.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SENSITIVITY_ALL, 0), 0);
  Sink msg;
  link(ZLM_STREAM_MSG, msg);
  EXPECT_EQ(run("* nothing to analyse\n\n   * indented comment\n"), 0);
  EXPECT_EQ(out.all(), "");
  EXPECT_EQ(msg.all(), "Writing sensitivity result file - \n");
  const std::string res = dir() + "/sen_comments_only.txt";
  std::ofstream(res) << "old text";
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SENSITIVITY_RES_FILE_NAME, res.c_str()), 0);
  EXPECT_EQ(run("* nothing to analyse\n"), 0);
  std::ifstream in(res);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "");
}

TEST_F(SensitivityReport, RepeatedSectionsAreNotBoundByTheItemCount)
{
  // Five occurrences of one section ask for more entries than two per
  // constraint; every occurrence yields its entry.
  optimal();
  link(ZLM_STREAM_WRN, out);
  std::string spec;
  for (int k = 0; k < 5; ++k) spec += "BOUNDS CONSTRAINTS\n U 0 0 0\n";
  ASSERT_EQ(run(spec), 0);
  const std::string s = out.all();
  size_t rows = 0;
  for (size_t at = s.find(row(0, "cap", "UP", -2.0, 8.0, 0.4, 0.4)); at != std::string::npos;
       at = s.find(row(0, "cap", "UP", -2.0, 8.0, 0.4, 0.4), at + 1))
    ++rows;
  EXPECT_EQ(rows, 5u) << s;
}

}  // namespace
