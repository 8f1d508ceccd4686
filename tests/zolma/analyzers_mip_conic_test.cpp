// The analyzers on the two kinds of problems the LP tests leave out: the
// integer solution of the miplib3 instance p0033 (33 binary variables), which
// has no dual side, and a primal infeasibility certificate of a small conic
// problem whose second affine conic constraint holds the whole certificate:
//
//   ACC 0: (x, t) in R^2        (a free domain: its dual is always 0)
//   ACC 1: (t, x) in Q^2        (t >= |x|)
//   t <= 1, x >= 2
//
// Q^2 and the bounds cannot hold together. The expected figures come from
// the task data gathered by the independent checker and from the solutions
// it accepts, never from the optimizer's own summaries.
#include "task_fixture.h"

#include "common/checker.h"
#include "cpub/bufenv.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

class AnalyzersMipConic : public TaskTest {
protected:
  std::string text()
  {
    std::string s = out.all();
    out.pieces.clear();
    return s;
  }
  static std::vector<std::string> lines(const std::string &s)
  {
    std::vector<std::string> found;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) found.push_back(l);
    return found;
  }
  static bool has(const std::string &s, const std::string &part)
  {
    return s.find(part) != std::string::npos;
  }
  Sink out;

  // The conic problem of the header.
  void buildconic()
  {
    // Variables x (0) and t (1).
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 2.0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_UP, -1e30, 1.0), 0);
    ASSERT_EQ(ZLM_putcj(task, 1, 1.0), 0);
    ASSERT_EQ(ZLM_appendafes(task, 4), 0);
    ASSERT_EQ(ZLM_putafefentry(task, 0, 0, 1.0), 0);  // ACC 0: (x, t)
    ASSERT_EQ(ZLM_putafefentry(task, 1, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putafefentry(task, 2, 1, 1.0), 0);  // ACC 1: (t, x)
    ASSERT_EQ(ZLM_putafefentry(task, 3, 0, 1.0), 0);
    ZLMint64t free = -1, quad = -1;
    ASSERT_EQ(ZLM_appendrdomain(task, 2, &free), 0);
    ASSERT_EQ(ZLM_appendquadraticconedomain(task, 2, &quad), 0);
    ZLMint64t first[] = {0, 1}, second[] = {2, 3};
    ASSERT_EQ(ZLM_appendacc(task, free, 2, first, nullptr), 0);
    ASSERT_EQ(ZLM_appendacc(task, quad, 2, second, nullptr), 0);
  }
};

TEST_F(AnalyzersMipConic, IntegerSolutionOfP0033HasNoDualSide)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/p0033.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  link(ZLM_STREAM_MSG, out);
  const zolmatest::Problem p = zolmatest::gather(task);

  // The problem report: the bound-key tallies and the binary count, counted
  // here from the gathered data.
  ASSERT_EQ(ZLM_analyzeproblem(task, ZLM_STREAM_MSG), 0);
  const std::string report = text();
  int32_t binary = 0, general = 0;
  for (int32_t j = 0; j < p.numvar; ++j) {
    if (p.vartype.empty() || p.vartype[j] != ZLM_VAR_TYPE_INT) continue;
    const bool bin =
        (p.bkx[j] == ZLM_BK_RA || p.bkx[j] == ZLM_BK_FX) && p.blx[j] == 0.0 && p.bux[j] == 1.0;
    ++(bin ? binary : general);
  }
  EXPECT_EQ(binary, 33);
  EXPECT_TRUE(has(report, fmt::sprintf("%*s  %-12d  %-12d\n", 20, "", binary, general))) << report;
  const auto tally = [&](int32_t key) {
    return static_cast<int32_t>(std::count(p.bkc.begin(), p.bkc.end(), key));
  };
  EXPECT_TRUE(has(report, fmt::sprintf("%*s:  %-12d  %-12d  %-12d  %-12d  %-12d\n", 19,
                                       "Constraints", tally(ZLM_BK_FR), tally(ZLM_BK_LO),
                                       tally(ZLM_BK_UP), tally(ZLM_BK_RA), tally(ZLM_BK_FX))))
      << report;
  ZLMint32t item = -1;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_BIN, &item), 0);
  EXPECT_EQ(item, binary);
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_CONT, &item), 0);
  EXPECT_EQ(item, p.numvar - binary - general);

  // The integer solution, judged by the checker: feasible, integral, at the
  // instance's known optimum 3089.
  ASSERT_EQ(ZLM_optimize(task), 0);
  text();
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITG);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
  EXPECT_LE(c.pviol, 1e-6);
  EXPECT_LE(c.intviol, 1e-6);
  EXPECT_NEAR(c.pobj, 3089.0, 1e-6);

  // Its analysis: the primal objective and the primal side; no dual
  // objective, no gap lines, no dual side and no basis section, which
  // belongs to the basic solution alone.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_ANA_SOL_PRINT_VIOLATED, 1), 0);
  ASSERT_EQ(ZLM_analyzesolution(task, ZLM_STREAM_MSG, ZLM_SOL_ITG), 0);
  const std::string a = text();
  EXPECT_TRUE(a.starts_with("\n\nSolution analyser (Integer solution)\n")) << a;
  EXPECT_TRUE(has(a, fmt::sprintf("  %-30s: %-18.10e\n", "Primal objective", c.pobj))) << a;
  EXPECT_TRUE(has(a, "  Primal solution analysis.\n"));
  EXPECT_TRUE(has(a, "  Large primal solution violations.\n"));
  for (const char *absent : {"Dual objective", "duality gap", "Dual solution analysis",
                             "Large dual solution violations", "Basis matrix condition"})
    EXPECT_FALSE(has(a, absent)) << absent;
  // The status key table counts the keys of the integer solution.
  std::vector<ZLMint32t> skx(p.numvar);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_ITG, skx.data()), 0);
  const auto low = static_cast<int32_t>(std::count(skx.begin(), skx.end(), ZLM_SK_LOW));
  std::vector<ZLMint32t> skc(p.numcon);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_ITG, skc.data()), 0);
  const auto lowc = static_cast<int32_t>(std::count(skc.begin(), skc.end(), ZLM_SK_LOW));
  EXPECT_TRUE(has(
      a, fmt::sprintf("%2s%-30s  %-12d  %-12d  %-12d\n", "", "At lower", lowc, low, lowc + low)))
      << a;
}

// The problem report of the conic library file rijc781 at the highest level,
// whole. The figures come from the file itself: 24 free variables, 5 of
// them in three-member exponential cones (15 rows of identity); 17 rows
// in the groups L= 6, L- 1, L= 9, L- 1, so 9 ACCs of 32 rows in all (two
// zero, two non-positive, five exponential domains). ACOORD holds 33 entries
// of magnitude 1: with the 15 cone rows 48 nonzeros, density 48 / (32 * 24);
// variable 0 has 1 entry, variable 1 three, every other two. The objective
// is -x0.
TEST_F(AnalyzersMipConic, ProblemReportOfTheConicFileRijc781)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/rijc781.cbf.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_analyzeproblem(task, ZLM_STREAM_MSG), 0);
  const std::string expected =
      "\n"
      "                    Analyzing the problem\n"
      "\n"
      "*** Structural report\n"
      "                      Dimensions\n"
      "                      Constraints   Variables     Matrix var.   Cones         ACC           "
      "DJC         \n"
      "                      0             24            0             0             9             "
      "0\n"
      "\n"
      "                      Constraint and bound types\n"
      "                      Free          Lower         Upper         Ranged        Fixed       \n"
      "          Variables:  24            0             0             0             0           \n"
      "\n"
      "                      Constraint matrix for the scalarized problem\n"
      "                      Rows          Columns       Nzs           Density(%)  \n"
      "                      32            24            48            6.25e+00    \n"
      "\n"
      "  Affine conic constraints\n"
      "\n"
      "                      Overview\n"
      "                      #ACC          Sum of dimensions\n"
      "                      9             32          \n"
      "\n"
      "\n"
      "                      Frequency analysis of ACC domain types\n"
      "        Domain type   #           \n"
      "                  0:  2           \n"
      "                 R-:  2           \n"
      "        Primal exp.:  5           \n"
      "\n"
      "\n"
      "                      Frequency analysis of ACC dimensions\n"
      "          Dimension   #             Rel.(%)     \n"
      "                  1:  2             22.22       \n"
      "              [3,4]:  5             55.56       \n"
      "              [5,8]:  1             11.11       \n"
      "             [9,16]:  1             11.11       \n"
      "                All:  9           \n"
      "\n"
      "*** Constraint matrix\n"
      "\n"
      "                      Scalar variables\n"
      "\n"
      "                      Rows          Columns       Nzs           Density(%)  \n"
      "                      32            24            48            6.25e+00    \n"
      "\n"
      "\n"
      "                      # of column entries\n"
      "                      Min           Max         \n"
      "                      1             3           \n"
      "\n"
      "\n"
      "                      Frequency analysis of column nonzeros\n"
      "               #Nzs   #Cols         Rel.(%)     \n"
      "                  1:  1             4.17        \n"
      "                  2:  22            91.67       \n"
      "              [3,4]:  1             4.17        \n"
      "                All:  24          \n"
      "\n"
      "*** Objective data analysis\n"
      "\n"
      "                      Scalar variables\n"
      "\n"
      "                      Range of objective coefficent\n"
      "                      Min all       Max all       Min abs nzs   Max abs nzs \n"
      "                      -1.00e+00     0.00e+00      1.00e+00      1.00e+00    \n"
      "\n"
      "                      Frequency of nonzero objective coeficients\n"
      "           Interval   #            Rel.(%)     \n"
      "       [10^-1,10^0[:  1            100.00      \n"
      "                All:  1           \n"
      "\n"
      "*** Constraint matrix data analysis\n"
      "\n"
      "                      Scalar variables\n"
      "\n"
      "                      Range of matrix coefficents\n"
      "                      Min abs nzs   Max abs nzs \n"
      "                      1.00e+00      1.00e+00    \n"
      "\n"
      "                      Frequency of nonzero matrix coeficients\n"
      "           Interval   #            Rel.(%)     \n"
      "       [10^-1,10^0[:  48           100.00      \n"
      "                All:  48          \n"
      "\n"
      "*** Bounds data analysis\n"
      "\n"
      "                      Scalar variables\n"
      "\n"
      "\n"
      "                      Overview of bounds\n"
      "                      # zero        # non zero  \n"
      "              Lower:  0             0           \n"
      "              Upper:  0             0           \n"
      "              Fixed:  0             0           \n"
      "\n"
      "*** Done analyzing the problem\n"
      "\n";
  EXPECT_EQ(text(), expected);
  ZLMint32t freevars = 0;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_ANA_PRO_NUM_VAR_FR, &freevars), 0);
  EXPECT_EQ(freevars, 24);
}

TEST_F(AnalyzersMipConic, ConicCertificateListsTheAccRowsOverAllAccs)
{
  buildconic();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);

  const zolmatest::Problem p = zolmatest::gather(task);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(s.prosta, ZLM_PRO_STA_PRIM_INFEAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
  const zolmatest::Check c = zolmatest::check(p, s, 0.0, 1e-7);
  EXPECT_LE(c.dviol, 1e-7);
  EXPECT_TRUE(c.dcone);
  EXPECT_GT(c.dobj, 0.0);

  std::vector<double> doty0(2), doty1(2), slx(2), sux(2);
  ASSERT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITR, 0, doty0.data()), 0);
  ASSERT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITR, 1, doty1.data()), 0);
  ASSERT_EQ(ZLM_getslx(task, ZLM_SOL_ITR, slx.data()), 0);
  ASSERT_EQ(ZLM_getsux(task, ZLM_SOL_ITR, sux.data()), 0);
  // The free domain carries no dual; the cone carries the certificate.
  EXPECT_LE(std::max(std::fabs(doty0[0]), std::fabs(doty0[1])), 1e-8);
  ASSERT_GT(std::max(std::fabs(doty1[0]), std::fabs(doty1[1])), 1e-8);

  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INFEAS_GENERIC_NAMES, 1), 0);
  ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
  const std::string r = text();

  // Expected: no constraint section (there are no constraints), the ACC
  // section with ACC 1 alone numbered from 2 (ACC 0 has dimension 2), and the
  // bound section with the variables whose duals take part.
  std::string expected =
      "\nPrimal infeasibility report\n\n"
      "Problem status: The problem is primal infeasible\n\n\n";
  expected +=
      "\n\nThe following affine conic constraints are involved in the primal "
      "infeasibility.\n\n\n";
  expected += fmt::format("{:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", 12, "Dual", 16);
  for (int e = 0; e < 2; ++e)
    expected += fmt::format("{:<{}d} {:<{}s} {:<{}.{}g}\n", 2 + e, 12, "a1", 12, doty1[e], 16, 4);
  expected += "\n\nThe following bound constraints are involved in the primal infeasibility.\n\n\n";
  expected +=
      fmt::format("{:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s} {:<{}s}\n", "Index", 12, "Name", 12,
                  "Lower bound", 16, "Upper bound", 16, "Dual lower", 16, "Dual upper", 16);
  const auto cell = [](double v) { return fmt::format("{:<{}.{}g}", v, 16, 4); };
  for (int j = 0; j < 2; ++j) {
    if (!(slx[j] > 1e-8 || sux[j] > 1e-8)) continue;
    const std::string lo = j == 0 ? (slx[j] > 1e-8 ? cell(2.0) : "unimportant") : "none";
    const std::string up = j == 1 ? (sux[j] > 1e-8 ? cell(1.0) : "unimportant") : "none";
    expected +=
        fmt::format("{:<{}d} {:<{}s} {:<{}s} {:<{}s} {:<{}.{}g} {:<{}.{}g}\n", j, 12,
                    fmt::format("x{}", j), 12, lo, 16, up, 16, slx[j], 16, 4, sux[j], 16, 4);
  }
  EXPECT_EQ(r, expected);
  // Both bounds are needed for the infeasibility, so both rows are there.
  EXPECT_EQ(lines(r).size(), lines(expected).size());
  EXPECT_GT(slx[0], 1e-8);
  EXPECT_GT(sux[1], 1e-8);
}

// The report formats into two buffers of the task's scratch allocator; when
// they cannot be had, it ends with ZLM_RES_ERR_SPACE before any output.
TEST_F(AnalyzersMipConic, NoScratchSpaceEndsTheReportBeforeAnyOutput)
{
  buildconic();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  link(ZLM_STREAM_MSG, out);
  bufenv_trim(task->bufa, 0);
  failallocations(task->sys, true);
  EXPECT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), ZLM_RES_ERR_SPACE);
  failallocations(task->sys, false);
  EXPECT_EQ(text(), "");
  ASSERT_EQ(ZLM_infeasibilityreport(task, ZLM_STREAM_MSG, ZLM_SOL_ITR), 0);
  EXPECT_TRUE(text().starts_with("\nPrimal infeasibility report\n"));
}

// The problem report of tasks with matrix variables: the duals of SDPLIB
// instances with their linear matrix inequalities made matrix variables
// (truss1: six 2 x 2 blocks and one 1 x 1, one barA triplet per term;
// hinf1: three blocks whose terms hold several triplets), one equality row
// per variable of the instance. The figures are counted from the dual task
// through the public interface: the dimensions of the matrix variables, the
// (row, matrix variable) terms of barA per matrix variable and the block
// triplets.
class DualOfSdp : public TaskTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(DualOfSdp, MatrixVariableSectionsOfTheProblemReport)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/sdp/" + GetParam() + ".cbf.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_GETDUAL_CONVERT_LMIS, 1), 0);
  ZLMtask_t dual = nullptr;
  ASSERT_EQ(ZLM_getdualproblem(task, &dual), 0);
  ZLMint32t m = 0, n = 0, p = 0;
  ZLMint64t numacc = 0, triplets = 0, terms = 0;
  ASSERT_EQ(ZLM_getnumcon(dual, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(dual, &n), 0);
  ASSERT_EQ(ZLM_getnumbarvar(dual, &p), 0);
  ASSERT_EQ(ZLM_getnumacc(dual, &numacc), 0);
  ASSERT_EQ(n, 0);
  ASSERT_GT(p, 1);
  long long rows = m;
  for (ZLMint64t k = 0; k < numacc; ++k) {
    ZLMint64t d = 0;
    ASSERT_EQ(ZLM_getaccn(dual, k, &d), 0);
    rows += d;
  }
  ASSERT_EQ(ZLM_getnumbarablocktriplets(dual, &triplets), 0);
  ASSERT_EQ(ZLM_getnumbaranz(dual, &terms), 0);
  std::vector<ZLMint64t> idx(static_cast<size_t>(terms) + 1);
  ZLMint64t got = 0;
  ASSERT_EQ(ZLM_getbarasparsity(dual, terms, &got, idx.data()), 0);
  ASSERT_EQ(got, terms);
  std::vector<long long> entries(p, 0);
  for (ZLMint64t t = 0; t < terms; ++t) {
    ZLMint32t i = -1, j = -1;
    ASSERT_EQ(ZLM_getbaraidxij(dual, idx[t], &i, &j), 0);
    ++entries[j];
  }
  long long scalarized = 0;
  for (ZLMint32t j = 0; j < p; ++j) {
    ZLMint32t d = 0;
    ASSERT_EQ(ZLM_getdimbarvarj(dual, j, &d), 0);
    scalarized += static_cast<long long>(d) * (d + 1) / 2;
  }
  const long long sum = std::accumulate(entries.begin(), entries.end(), 0LL);
  const auto [lo, hi] = std::minmax_element(entries.begin(), entries.end());

  ASSERT_EQ(ZLM_putintparam(dual, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  Sink out;
  ASSERT_EQ(ZLM_linkfunctotaskstream(dual, ZLM_STREAM_MSG, &out, Sink::receive), 0);
  ASSERT_EQ(ZLM_analyzeproblem(dual, ZLM_STREAM_MSG), 0);
  const std::string s = out.all();
  const std::string W = fmt::sprintf("%*s", 20, "");
  const std::string parts[] = {
      // The scalarized size: every barA block triplet counts.
      W + fmt::sprintf("  %-12lld  %-12lld  %-12lld  %-12.2e\n", rows, scalarized,
                       static_cast<long long>(triplets),
                       100.0 * static_cast<double>(triplets) / (rows * scalarized)),
      "\n*** Matrix variables\n" + W + fmt::sprintf("  %-12s  %-12s\n", "Matrix", "Scalarized") +
          fmt::sprintf("%*s:  %-12d  %-12lld\n", 19, "#", p, scalarized),
      "\n\n" + W + "  Frequency analysis of maxtrix variable dimensions\n" +
          fmt::sprintf("%*s   %-12s  %-12s\n", 19, "Dimension", "#", "Rel.(%)"),
      // A term of barA counts once for its matrix variable, whatever the
      // number of its triplets.
      "\n" + W + "  Matrix variables\n\n" + W +
          fmt::sprintf("  %-12s  %-12s  %-12s  %-12s\n", "Rows", "Columns", "Entries",
                       "Density(%)") +
          W +
          fmt::sprintf("  %-12lld  %-12lld  %-12lld  %-12.2e\n", rows, static_cast<long long>(p),
                       sum, 100.0 * static_cast<double>(sum) / (rows * p)) +
          "\n\n" + W + "  # of column entries\n" + W +
          fmt::sprintf("  %-12s  %-12s\n", "Min", "Max") + W +
          fmt::sprintf("  %-12lld  %-12lld\n", *lo, *hi) + "\n\n" + W +
          "  Frequency analysis of column entries\n" +
          fmt::sprintf("%*s   %-12s  %-12s\n", 19, "#Entries", "#Cols", "Rel.(%)")};
  for (const std::string &part : parts) EXPECT_NE(s.find(part), std::string::npos) << part << s;
  ZLMint64t itemrows = -1, itemcols = -1, itemnz = -1;
  ASSERT_EQ(
      ZLM_getlintinf(dual, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_ROWS, &itemrows), 0);
  ASSERT_EQ(
      ZLM_getlintinf(dual, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_COLUMNS, &itemcols),
      0);
  ASSERT_EQ(ZLM_getlintinf(dual, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_NZ, &itemnz),
            0);
  EXPECT_EQ(itemrows, rows);
  EXPECT_EQ(itemcols, scalarized);
  EXPECT_EQ(itemnz, triplets);
  ASSERT_EQ(ZLM_deletetask(&dual), 0);
}

INSTANTIATE_TEST_SUITE_P(Sdplib, DualOfSdp, ::testing::Values("truss1", "hinf1"));
}  // namespace
