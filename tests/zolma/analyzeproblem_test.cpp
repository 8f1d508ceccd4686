// The problem analyzer: exact report lines and the information items.
#include "task_fixture.h"

#include "zolma/drivers/zolmaana.h"

#include <fmt/printf.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the analyzer on small tasks built by hand and compares the text it prints, and the
// information items it leaves in the task, with values worked out from the model. A test fills the
// task, links the sink to the message stream, sets the log level if the default is not wanted, and
// calls run(); items are read afterwards with iinf() or the typed getters. The helpers pad() and
// row() build expected lines with the report's column widths, so a change of layout has to be made
// there and in the literal strings.
class AnalyzeProblem : public TaskTest {
protected:
  // Empties the sink first, so the result is the text of this one call even when a test runs the
  // analyzer repeatedly. The sink must already be linked to the message stream of the current
  // task, or nothing is collected. Tests that expect a failure pass its code, and the text printed
  // up to the failure is still returned.
  std::string run(ZLMint32t expected = 0)
  {
    out.pieces.clear();
    EXPECT_EQ(ZLM_analyzeproblem(task, ZLM_STREAM_MSG), expected);
    return out.all();
  }
  // Takes the item as an int so that a loop can run over a range of items. The start value -1
  // can't be mistaken for a tally if the getter fails.
  ZLMint32t iinf(int k)
  {
    ZLMint32t v = -1;
    EXPECT_EQ(ZLM_getintinf(task, static_cast<ZLMiinfitem_enum>(k), &v), 0);
    return v;
  }
  // Puts the text at column 22, the same column where row() starts its values: 19 for the label
  // and 3 for the colon and two blanks.
  static std::string pad(const char *text) { return std::string(20, ' ') + "  " + text; }
  // A row whose label is right-aligned in 19 characters.
  static std::string row(const std::string &label, const char *rest)
  {
    // The sizes are unsigned, so the comparison with 19 is needed before subtracting. A longer
    // label gets no padding and pushes its values to the right.
    return std::string(label.size() < 19 ? 19 - label.size() : 0, ' ') + label + ":  " + rest;
  }
  Sink out;
};

// With no constraints and no variables the type table has its header but neither of its two rows.
// The density of a matrix without cells is given as 100 percent, which avoids dividing by zero.
const char *const kEmpty =
    "\n                    Analyzing the problem\n\n"
    "*** Structural report\n"
    "                      Dimensions\n"
    "                      Constraints   Variables     Matrix var.   Cones         ACC           DJC         \n"
    "                      0             0             0             0             0             0\n"
    "\n"
    "                      Constraint and bound types\n"
    "                      Free          Lower         Upper         Ranged        Fixed       \n"
    "\n"
    "                      Constraint matrix for the scalarized problem\n"
    "                      Rows          Columns       Nzs           Density(%)  \n"
    "                      0             0             0             1.00e+02    \n"
    "\n*** Done analyzing the problem\n\n";

TEST_F(AnalyzeProblem, EmptyTaskAtTheDefaultLevel)
{
  link(ZLM_STREAM_MSG, out);
  EXPECT_EQ(run(), kEmpty);
  // The loop relies on the items between these two names having consecutive codes. An item added
  // between them is checked here too and must be 0 for an empty task.
  for (int k = ZLM_IINF_ANA_PRO_NUM_CON; k <= ZLM_IINF_ANA_PRO_NUM_VAR_UP; ++k)
    EXPECT_EQ(iinf(k), 0) << k;
  double density = 0;
  ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_DENSITY, &density), 0);
  // The item holds the same 100 percent that the report prints as 1.00e+02.
  EXPECT_EQ(density, 100.0);
  EXPECT_EQ(ZLM_analyzeproblem(nullptr, ZLM_STREAM_MSG), ZLM_RES_ERR_NULL_TASK);
}

// Three integer variables (RA [0,1] binary, RA [0,2] and FX [1,1] general),
// one continuous [0,1]; two constraints; one 3 × 3 matrix variable; one ACC
// of dimension 4 listing AFE 0 twice.
void buildmixed(ZLMtask_t task)
{
  // The ASSERT macros return from this helper only, not from the calling test. A failure here is
  // recorded, but the test goes on with a partly built task.
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  ASSERT_EQ(ZLM_appendvars(task, 4), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.0, 1.0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_RA, 0.0, 2.0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_FX, 1.0, 1.0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 3, ZLM_BK_RA, 0.0, 1.0), 0);
  for (int j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 1.0, 0.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, 0.0, 5.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 5.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 1, 0.1), 0);
  // An explicit zero is written so that the tests can show it stays out of the coefficient
  // statistics. These see 5 and 0.1 from A, 10 twice from AFE 0 and 1 from AFE 1, five values in
  // all.
  ASSERT_EQ(ZLM_putaij(task, 1, 2, 0.0), 0);
  const ZLMint32t dim[] = {3};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, dim), 0);
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 0, 3, 10.0), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 1, 0, 1.0), 0);
  ZLMint64t dom = -1;
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 4, &dom), 0);
  // The four rows come from three AFEs. AFE 0 brings its coefficient 10 twice, and AFE 2 has no
  // entry, so it adds a row without adding a nonzero.
  const ZLMint64t afes[] = {0, 0, 1, 2};
  ASSERT_EQ(ZLM_appendacc(task, dom, 4, afes, nullptr), 0);
}

// One variable at a time: an integer variable is binary only with bound key
// RA or FX and bounds exactly [0, 1]; every other integer variable is
// general, and a continuous one stays continuous whatever its bounds. The
// integer table is printed only when an integer variable is there.
TEST_F(AnalyzeProblem, BinaryGeneralAndContinuousVariables)
{
  const double inf = 1e30;
  const struct {
    ZLMint32t type, bk;
    double bl, bu;
    ZLMint32t binary, general, continuous;
  } cases[] = {
      {ZLM_VAR_TYPE_INT, ZLM_BK_RA, 0.0, 1.0, 1, 0, 0},
      {ZLM_VAR_TYPE_INT, ZLM_BK_RA, 0.0, 2.0, 0, 1, 0},
      {ZLM_VAR_TYPE_INT, ZLM_BK_FX, 1.0, 1.0, 0, 1, 0},
      {ZLM_VAR_TYPE_INT, ZLM_BK_FX, 0.0, 0.0, 0, 1, 0},
      {ZLM_VAR_TYPE_INT, ZLM_BK_LO, 0.0, inf, 0, 1, 0},
      {ZLM_VAR_TYPE_INT, ZLM_BK_UP, -inf, 1.0, 0, 1, 0},
      {ZLM_VAR_TYPE_INT, ZLM_BK_FR, -inf, inf, 0, 1, 0},
      {ZLM_VAR_TYPE_CONT, ZLM_BK_RA, 0.0, 1.0, 0, 0, 1},
  };
  link(ZLM_STREAM_MSG, out);
  // One variable serves all cases, with its type and bounds overwritten in each round. The tallies
  // must therefore be computed anew by every run and not added to those of the round before.
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "type " << c.type << " key " << c.bk << " [" << c.bl << ", " << c.bu << "]");
    ASSERT_EQ(ZLM_putvartype(task, 0, c.type), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, c.bk, c.bl, c.bu), 0);
    const std::string s = run();
    EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_BIN), c.binary);
    EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_INT), c.general);
    EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_CONT), c.continuous);
    // The table is searched with its heading and both counts in one string. In the continuous case
    // the same string with two zeros must be missing, which shows that the table is left out and
    // not printed empty.
    const std::string table = "\n" + pad("Integer constraint types\n") +
                              pad("Binary        General     \n") +
                              fmt::sprintf("%*s  %-12d  %-12d\n", 20, "", c.binary, c.general);
    EXPECT_EQ(s.find(table) != std::string::npos, c.continuous == 0) << s;
  }
}

TEST_F(AnalyzeProblem, CountsAndScalarizedSize)
{
  buildmixed(task);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 0), 0);
  // Level 0 prints only the opening line, the constraint matrix line and the
  // closing line, but stores every item.
  EXPECT_EQ(run(), "\n                    Analyzing the problem\n\n\n*** Constraint matrix\n"
                   "\n*** Done analyzing the problem\n\n");
  // The two integer tallies do not overlap: variable 0 is binary and variables 1 and 2 are
  // general. The bound tallies run over all four variables whatever their type, so the ranged ones
  // are 0, 1 and 3, and the fixed one is 2.
  EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_BIN), 1);
  EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_INT), 2);
  EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_CONT), 1);
  EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_RA), 3);
  EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_EQ), 1);
  EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_CON_LO), 1);
  EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_CON_UP), 1);
  ZLMint64t rows = 0, cols = 0, nnz = 0;
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_ROWS, &rows), 0);
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_COLUMNS, &cols),
            0);
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_NZ, &nnz), 0);
  // The rows are the two constraints and the four ACC rows. The columns are the four scalar
  // variables and the lower triangle of the 3 x 3 matrix variable, 3 * 4 / 2 = 6.
  EXPECT_EQ(rows, 2 + 4);
  EXPECT_EQ(cols, 4 + 6);
  ZLMint64t anz = 0;
  // The share of A is asked from the task instead of being written as a number, so the check does
  // not depend on how the explicit zero from buildmixed is counted.
  ASSERT_EQ(ZLM_getnumanz64(task, &anz), 0);
  EXPECT_EQ(nnz, anz + 3);  // AFE 0 counted twice, AFE 1 once
}

TEST_F(AnalyzeProblem, FullLevelSectionsAndTables)
{
  buildmixed(task);
  // One barA term names the matrix variable.
  const ZLMint32t subi[] = {0}, subj[] = {0};
  // The symmetric matrix has to be appended before the barA term, because the term refers to it by
  // the index returned in 'mat'.
  const double one[] = {1.0};
  ZLMint64t mat = -1;
  ASSERT_EQ(ZLM_appendsparsesymmat(task, 3, 1, subi, subj, one, &mat), 0);
  ASSERT_EQ(ZLM_putbaraij(task, 0, 0, 1, &mat, one), 0);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  const std::string s = run();
  // Each string is searched for on its own, so this list says nothing about the order of the
  // sections. The matrix variable has 1 entry in 6 rows, a density of 16.7 percent. The lower
  // bounds of variables 0, 1 and 3 are zero and their upper bounds are not; variable 2 is counted
  // as fixed and appears in neither of these two lines.
  const std::vector<std::string> lines = {
      "\n" + pad("Matrix variables\n\n") +
          pad("Rows          Columns       Entries       Density(%)  \n") +
          pad("6             1             1             1.67e+01    \n") + "\n\n" +
          pad("# of column entries\n") + pad("Min           Max         \n") +
          pad("1             1           \n") + "\n\n" +
          pad("Frequency analysis of column entries\n") +
          "           #Entries   #Cols         Rel.(%)     \n" +
          row("1", "1             100.00      \n") + row("All", "1           \n"),
      pad("Binary        General     \n"),
      pad("1             2           \n"),
      "*** Matrix variables\n",
      row("#", "1             6           \n"),
      "\n  Affine conic constraints\n",
      row("Quadratic", "1           \n"),
      "\n*** Constraint matrix data analysis\n",
      "                      Min abs nzs   Max abs nzs \n",
      "                      1.00e-01      1.00e+01    \n",
      row("[10^-2,10^-1[", "1            20.00       \n"),
      row("[10^0,10^1[", "1            20.00       \n"),
      row("[10^1,10^2[", "2            40.00       \n"),
      row("All", "5           \n"),
      "*** Bounds data analysis\n",
      row("Lower", "3             0           \n"),
      row("Upper", "0             3           \n"),
      row("Fixed", "0             1           \n"),
      pad("Frequency of non zero fixed bounds\n"),
  };
  for (const std::string &l : lines) EXPECT_NE(s.find(l), std::string::npos) << l << "\n---\n" << s;
  // A stored zero in A enters no statistics; the objective of zeros prints
  // zero magnitudes and only the "All" row.
  EXPECT_NE(s.find(pad("0.00e+00      0.00e+00      0.00e+00      0.00e+00    \n")),
            std::string::npos);
}

TEST_F(AnalyzeProblem, HistogramRows)
{
  // Slot 0 counts zeros and slot 1 counts ones. From there on slot k covers the values above
  // 2^(k-2) up to 2^(k-1): 3 and 4 fall into slot 3, 8193 and 16384 into slot 15, and 16385 starts
  // slot 16. The 65 slots reach up to 2^63, enough for every non-negative int64_t.
  const std::vector<int64_t> values = {0, 1, 2, 3, 4, 8193, 16384, 16385};
  int64_t counts[65];
  zolmaana_log2histogram(static_cast<int64_t>(values.size()), values.data(), counts);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 1);
  EXPECT_EQ(counts[3], 2);
  EXPECT_EQ(counts[15], 2);
  EXPECT_EQ(counts[16], 1);
  link(ZLM_STREAM_MSG, out);
  // Empty slots print no row. A slot that covers one number is labelled with it, wider ones with
  // their range, and the slot after 16384 switches to powers of two. The percentages refer to the
  // total of 8 passed in, so one value is 12.5.
  zolmaana_printlog2histogram(task, ZLM_STREAM_MSG, "Dimension", "#", 8, counts);
  EXPECT_EQ(out.all(), "\n          Dimension   #             Rel.(%)     \n" +
                           row("0", "1             12.50       \n") +
                           row("1", "1             12.50       \n") +
                           row("2", "1             12.50       \n") +
                           row("[3,4]", "2             25.00       \n") +
                           row("[8193,16384]", "2             25.00       \n") +
                           row("[2^14+1,2^15]", "1             12.50       \n") +
                           row("All", "8           \n"));
  // Decades: 1 sits in [10^-1,10^0[, 5 in [10^0,10^1[, 10 in [10^1,10^2[, 0.1
  // and 0.05 in [10^-2,10^-1[; one in 10001 is printed in exponent form.
  std::vector<int64_t> dec(800, 0);
  int64_t count = 0;
  double lo = 0, hi = 0;
  // The values are sorted by magnitude, so -5 counts as 5. Slot 400 is the decade that ends at 1,
  // and one slot is one decade. The powers of ten need care: with a plain floor of the logarithm 1
  // would join 5 in slot 401, and with a plain ceiling 10 would.
  for (const double v : {1.0, -5.0, 10.0, 0.1, 0.05})
    zolmaana_addcoefficient(task, v, &count, &lo, &hi, dec.data());
  EXPECT_EQ(dec[400], 1);
  EXPECT_EQ(dec[401], 1);
  EXPECT_EQ(dec[402], 1);
  EXPECT_EQ(dec[399], 2);
  // The lower limit ends at 0.05 although 'lo' starts at 0. The first coefficient must therefore
  // set both limits instead of being compared with the initial zeros.
  EXPECT_EQ(lo, 0.05);
  EXPECT_EQ(hi, 10.0);
  std::vector<int64_t> rare(800, 0);
  // The share is 100 * 1 / 10001, just under 0.01 percent. In the fixed format with two decimals
  // it would show as 0.01, so the expected 1.00e-02 tells the two formats apart.
  rare[400] = 1;
  rare[401] = 10000;
  // The sink still holds the first histogram, and this test does not go through run(), so it has
  // to be emptied here.
  out.pieces.clear();
  zolmaana_printlog10histogram(task, ZLM_STREAM_MSG, "T", rare.data());
  EXPECT_NE(out.all().find(row("[10^-1,10^0[", "1            1.00e-02    \n")), std::string::npos)
      << out.all();
}

TEST_F(AnalyzeProblem, NoScratchSpaceEndsTheReportWithTheClosingLine)
{
  buildmixed(task);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 2), 0);
  // Allocation fails only for the analyzer call. It is switched back on before the checks, since a
  // later step of the test needs memory again.
  failallocations(task->sys, true);
  const ZLMrescodee r = ZLM_analyzeproblem(task, ZLM_STREAM_MSG);
  failallocations(task->sys, false);
  EXPECT_EQ(r, ZLM_RES_ERR_SPACE);
  const std::string s = out.all();
  // The report is closed even when a section gives up, so a reader of the text can't tell from its
  // last line that the call failed. The return code is what shows it.
  EXPECT_TRUE(s.ends_with("\n*** Done analyzing the problem\n\n")) << s;
  // The tallies need no scratch space: after a bound key changes, the
  // items and the structural report show the new tallies also without
  // memory (the scalarized size, whose queries fail without memory, keeps
  // the values of the run before), and the first section that takes an
  // array (the matrix variables) ends the report right after the
  // structural one.
  run();
  // Variable 3 goes from ranged to free, so the tallies move from 3 ranged and 0 free to 2 and 1.
  // Finding the new numbers after a run without memory shows that they are not left over from the
  // run before.
  ASSERT_EQ(ZLM_putvarbound(task, 3, ZLM_BK_FR, -1e30, 1e30), 0);
  failallocations(task->sys, true);
  const std::string failed = run(ZLM_RES_ERR_SPACE);
  failallocations(task->sys, false);
  EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_FR), 1);
  EXPECT_EQ(iinf(ZLM_IINF_ANA_PRO_NUM_VAR_RA), 2);
  // A run with memory on the same task gives the reference text. The change of a bound does not
  // alter the scalarized size, so the kept values are the ones this run prints too.
  const std::string full = run();
  const std::string scalarized = "Constraint matrix for the scalarized problem\n";
  const size_t at = full.find(scalarized);
  ASSERT_NE(at, std::string::npos) << full;
  // Three line ends are skipped from the heading on: that of the heading, that of the column
  // titles and that of the values. The added 1 takes in the last line end, so the cut falls right
  // after the structural report.
  const size_t end = full.find('\n', full.find('\n', full.find('\n', at) + 1) + 1) + 1;
  EXPECT_EQ(failed, full.substr(0, end) + "\n*** Done analyzing the problem\n\n");
}

TEST_F(AnalyzeProblem, ConeAndDomainTypesAreListedInAscendingCodeOrder)
{
  // Cones appended as R. quad, Quad, Primal exp, Quad and ACCs as SVEC PSD,
  // Quadratic, 0, Quadratic: each table lists its types by code.
  ASSERT_EQ(ZLM_appendvars(task, 12), 0);
  const ZLMint32t ct[] = {ZLM_CT_RQUAD, ZLM_CT_QUAD, ZLM_CT_PEXP, ZLM_CT_QUAD};
  // Cone k takes the variables 3k to 3k + 2, so the four cones use the 12 variables without
  // sharing one.
  for (ZLMint32t k = 0; k < 4; ++k) ASSERT_EQ(ZLM_appendconeseq(task, ct[k], 0.0, 3, 3 * k), 0);
  ASSERT_EQ(ZLM_appendafes(task, 10), 0);
  ZLMint64t psd = -1, quad = -1, zero = -1;
  ASSERT_EQ(ZLM_appendsvecpsdconedomain(task, 3, &psd), 0);
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &quad), 0);
  ASSERT_EQ(ZLM_appendrzerodomain(task, 1, &zero), 0);
  // The ACCs start at AFE 0, 3, 6 and 7 and have 3, 3, 1 and 3 rows, which uses the 10 AFEs once
  // each and gives the sum of dimensions 10. The quadratic domain is used by two ACCs, so its
  // tally is 2 although the domain was appended once.
  ASSERT_EQ(ZLM_appendaccseq(task, psd, 3, 0, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, quad, 3, 3, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, zero, 1, 6, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, quad, 3, 7, nullptr), 0);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 2), 0);
  const std::string s = run();
  const std::string w(20, ' ');
  // One string runs from the cone heading to the constraint matrix heading. It thereby also shows
  // that at level 2 nothing is printed between the type tables, in particular no table of
  // dimensions.
  const std::string expected =
      "\n  Cones\n\n" + w + "  Overview\n" +
      fmt::sprintf("%*s  %-12s  %-12s\n", 20, "", "#Cones", "Sum of dimensions") +
      fmt::sprintf("%*s  %-12d  %-12lld\n", 20, "", 4, 12LL) + "\n\n" + w +
      "  Frequency analysis of cone types\n" + fmt::sprintf("%*s  %-12s\n", 20, "Cone type ", "#") +
      fmt::sprintf("%*s:  %-12lld\n", 19, "Quad", 2LL) +
      fmt::sprintf("%*s:  %-12lld\n", 19, "R. quad", 1LL) +
      fmt::sprintf("%*s:  %-12lld\n", 19, "Primal exp", 1LL) + "\n  Affine conic constraints\n\n" +
      w + "  Overview\n" +
      fmt::sprintf("%*s  %-12s  %-12s\n", 20, "", "#ACC", "Sum of dimensions") +
      fmt::sprintf("%*s  %-12lld  %-12lld\n", 20, "", 4LL, 10LL) + "\n\n" + w +
      "  Frequency analysis of ACC domain types\n" +
      fmt::sprintf("%*s  %-12s\n", 20, "Domain type ", "#") +
      fmt::sprintf("%*s:  %-12lld\n", 19, "0", 1LL) +
      fmt::sprintf("%*s:  %-12lld\n", 19, "Quadratic", 2LL) +
      fmt::sprintf("%*s:  %-12lld\n", 19, "SVEC PSD", 1LL) + "\n*** Constraint matrix\n";
  EXPECT_NE(s.find(expected), std::string::npos) << s;
  // Level 3 adds the dimension tables: every cone has 3 members; the ACCs
  // have 3, 3, 1 and 3 rows.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  const std::string full = run();
  // The search starts at the last row of the type table and ends at the next section, which fixes
  // where the dimension table is inserted. Dimension 3 is shown under the range [3,4], with no
  // hint that 4 did not occur.
  const std::string cones = fmt::sprintf("%*s:  %-12lld\n", 19, "Primal exp", 1LL) + "\n" + "\n" +
                            w + "  Frequency analysis of cone dimensions" + "\n" +
                            fmt::sprintf("%*s   %-12s  %-12s\n", 19, "Dimension", "#", "Rel.(%)") +
                            fmt::sprintf("%*s:  %-12lld  %-12.2f\n", 19, "[3,4]", 4LL, 100.0) +
                            fmt::sprintf("%*s:  %-12lld\n", 19, "All", 4LL) +
                            "\n  Affine conic constraints\n";
  EXPECT_NE(full.find(cones), std::string::npos) << full;
  const std::string accs = fmt::sprintf("%*s:  %-12lld\n", 19, "SVEC PSD", 1LL) + "\n" + "\n" + w +
                           "  Frequency analysis of ACC dimensions" + "\n" +
                           fmt::sprintf("%*s   %-12s  %-12s\n", 19, "Dimension", "#", "Rel.(%)") +
                           fmt::sprintf("%*d:  %-12lld  %-12.2f\n", 19, 1, 1LL, 25.0) +
                           fmt::sprintf("%*s:  %-12lld  %-12.2f\n", 19, "[3,4]", 3LL, 75.0) +
                           fmt::sprintf("%*s:  %-12lld\n", 19, "All", 4LL) +
                           "\n*** Constraint matrix\n";
  EXPECT_NE(full.find(accs), std::string::npos) << full;
}

// One constraint (A: x1 = 0.5) with a barA term on the 2 x 2 matrix
// variable; AFE 0 (2 x0 and a barF term on the matrix variable) is listed
// by two ACCs, AFE 1 (3 x1) by a third. A row listed twice counts twice in
// the scalarized nonzeros, in the entry counts of its scalar and matrix
// variables and in the coefficient statistics.
TEST_F(AnalyzeProblem, AfeRowsListedByTwoAccsCountTwice)
{
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 1, 0.5), 0);
  const ZLMint32t dim[] = {2};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, dim), 0);
  const ZLMint32t subi[] = {0}, subj[] = {0};
  const double one[] = {1.0};
  ZLMint64t mat = -1;
  // The same symmetric matrix serves the barA term and the barF term, so both refer to the index
  // returned here.
  ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 1, subi, subj, one, &mat), 0);
  ASSERT_EQ(ZLM_putbaraij(task, 0, 0, 1, &mat, one), 0);
  ASSERT_EQ(ZLM_appendafes(task, 2), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 0, 0, 2.0), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 1, 1, 3.0), 0);
  ASSERT_EQ(ZLM_putafebarfentry(task, 0, 0, 1, &mat, one), 0);
  ZLMint64t r = -1;
  ASSERT_EQ(ZLM_appendrdomain(task, 1, &r), 0);
  // The first two ACCs share one AFE list and one domain. They still count as two rows, which is
  // what separates a count over ACC rows from a count over AFEs.
  const ZLMint64t afe0[] = {0}, afe1[] = {1};
  ASSERT_EQ(ZLM_appendacc(task, r, 1, afe0, nullptr), 0);
  ASSERT_EQ(ZLM_appendacc(task, r, 1, afe0, nullptr), 0);
  ASSERT_EQ(ZLM_appendacc(task, r, 1, afe1, nullptr), 0);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  const std::string s = run();
  // Rows 1 + 3, columns 2 + 3, nonzeros 1 (A) + 2 (AFE 0 twice) + 1 (AFE 1)
  // + 1 (the barA triplet): density 100 * 5 / 20.
  ZLMint64t rows = 0, cols = 0, nnz = 0;
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_ROWS, &rows),
            0);
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_COLUMNS, &cols),
            0);
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_NZ, &nnz), 0);
  // The columns are the two scalar variables and the 2 * 3 / 2 = 3 entries of the triangle. The
  // barF term adds nothing to these five nonzeros, while the matrix variable's entry count below
  // does include it.
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(cols, 5);
  EXPECT_EQ(nnz, 5);
  EXPECT_NE(s.find(pad("4             5             5             2.50e+01    \n")),
            std::string::npos)
      << s;
  // Entry counts: x0 2 (AFE 0 twice), x1 2 (A and AFE 1); the matrix
  // variable 3 (its barF term twice and its barA term).
  const std::string scalar =
      "\n" + pad("Scalar variables\n\n") +
      pad("Rows          Columns       Nzs           Density(%)  \n") +
      pad("4             2             4             5.00e+01    \n") + "\n\n" +
      pad("# of column entries\n") + pad("Min           Max         \n") +
      pad("2             2           \n") + "\n\n" +
      pad("Frequency analysis of column nonzeros\n") +
      "               #Nzs   #Cols         Rel.(%)     \n" +
      row("2", "2             100.00      \n") + row("All", "2           \n");
  EXPECT_NE(s.find(scalar), std::string::npos) << s;
  // Here a matrix variable is one column whatever its dimension: 3 entries in 4 rows times 1
  // column give 75 percent. The barF term accounts for two of them because its row is listed
  // twice.
  const std::string matrix =
      "\n" + pad("Matrix variables\n\n") +
      pad("Rows          Columns       Entries       Density(%)  \n") +
      pad("4             1             3             7.50e+01    \n") + "\n\n" +
      pad("# of column entries\n") + pad("Min           Max         \n") +
      pad("3             3           \n") + "\n\n" + pad("Frequency analysis of column entries\n") +
      "           #Entries   #Cols         Rel.(%)     \n" +
      row("[3,4]", "1             100.00      \n") + row("All", "1           \n");
  EXPECT_NE(s.find(matrix), std::string::npos) << s;
  // Coefficients 0.5 (A), 2 and 2 (AFE 0 twice) and 3 (AFE 1).
  const std::string data =
      "\n*** Constraint matrix data analysis\n\n" + pad("Scalar variables\n\n") +
      pad("Range of matrix coefficents\n") + pad("Min abs nzs   Max abs nzs \n") +
      pad("5.00e-01      3.00e+00    \n") + "\n" +
      pad("Frequency of nonzero matrix coeficients\n") +
      "           Interval   #            Rel.(%)     \n" +
      row("[10^-1,10^0[", "1            25.00       \n") +
      row("[10^0,10^1[", "3            75.00       \n") + row("All", "4           \n");
  EXPECT_NE(s.find(data), std::string::npos) << s;
}

// A matrix without a nonzero (its one stored entry is 0) and an objective
// of zeros: both analyses print zero magnitudes and a table with only its
// "All" row.
TEST_F(AnalyzeProblem, DataAnalysesOfOnlyZeros)
{
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  // The constraint and the variable are needed even without a nonzero. They give the matrix a row
  // and a column, so its data analysis is reached and has to cope with having no value for a
  // minimum.
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 0.0), 0);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 2), 0);
  const std::string s = run();
  const std::string tablehead = "           Interval   #            Rel.(%)     \n";
  // With a total of 0 there is no interval row, so no percentage is computed from it. The string
  // runs on to the bounds heading, which shows that the two analyses follow each other directly.
  const std::string expected =
      "\n*** Objective data analysis\n\n" + pad("Scalar variables\n\n") +
      pad("Range of objective coefficent\n") +
      pad("Min all       Max all       Min abs nzs   Max abs nzs \n") +
      pad("0.00e+00      0.00e+00      0.00e+00      0.00e+00    \n") + "\n" +
      pad("Frequency of nonzero objective coeficients\n") + tablehead +
      row("All", "0           \n") + "\n*** Constraint matrix data analysis\n\n" +
      pad("Scalar variables\n\n") + pad("Range of matrix coefficents\n") +
      pad("Min abs nzs   Max abs nzs \n") + pad("0.00e+00      0.00e+00    \n") + "\n" +
      pad("Frequency of nonzero matrix coeficients\n") + tablehead + row("All", "0           \n") +
      "\n*** Bounds data analysis\n";
  EXPECT_NE(s.find(expected), std::string::npos) << s;
}

// The whole report at the highest level on a task with every kind of item,
// line by line, so that the order of the sections and their empty lines
// are checked too. Constraint c0: x0 + 2 x1 + <barA, X> >= 1; x0 >= 0,
// -1 <= x1 <= 4, x2 = 3; objective x0 - 2 x1; a quadratic cone over x0, x1,
// x2; an R+ ACC over 0.5 x2; one 2 x 2 matrix variable X.
TEST_F(AnalyzeProblem, WholeReportAtTheHighestLevel)
{
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  // The missing upper bounds are given as 1e30. They must not turn up in the bounds section, where
  // the single upper bound counted is the 4 of x1.
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 1.0, 1e30), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 0.0, 1e30), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_RA, -1.0, 4.0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_FX, 3.0, 3.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 1, 2.0), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putcj(task, 1, -2.0), 0);
  ASSERT_EQ(ZLM_appendconeseq(task, ZLM_CT_QUAD, 0.0, 3, 0), 0);
  ASSERT_EQ(ZLM_appendafes(task, 1), 0);
  // The 0.5 reaches the statistics through F and not through A. It makes up the smallest
  // coefficient of the matrix and the single entry in the column of x2.
  ASSERT_EQ(ZLM_putafefentry(task, 0, 2, 0.5), 0);
  ZLMint64t dom = -1;
  ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &dom), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 1, 0, nullptr), 0);
  const ZLMint32t dim[] = {2}, subk[] = {0}, subl[] = {0};
  const double one[] = {1.0};
  ASSERT_EQ(ZLM_appendbarvars(task, 1, dim), 0);
  ZLMint64t mat = -1;
  ASSERT_EQ(ZLM_appendsparsesymmat(task, 2, 1, subk, subl, one, &mat), 0);
  ASSERT_EQ(ZLM_putbaraij(task, 0, 0, 1, &mat, one), 0);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  // The text is compared character by character, with its trailing blanks and its spelling. The
  // scalarized matrix has 1 + 1 rows, 3 + 3 columns and 2 + 1 + 1 nonzeros from A, F and barA, so
  // 4 of 12 cells give 33.3 percent. The coefficients 0.5 and 1 share an interval and 2 stands
  // alone, hence 66.67 and 33.33. The lower bound -1 is placed by its magnitude, and the zero
  // objective coefficient of x2 sets no row.
  EXPECT_EQ(
      run(),
      "\n"
      "                    Analyzing the problem\n"
      "\n"
      "*** Structural report\n"
      "                      Dimensions\n"
      "                      Constraints   Variables     Matrix var.   Cones         ACC           "
      "DJC         \n"
      "                      1             3             1             1             1             "
      "0\n"
      "\n"
      "                      Constraint and bound types\n"
      "                      Free          Lower         Upper         Ranged        Fixed       \n"
      "        Constraints:  0             1             0             0             0           \n"
      "          Variables:  0             1             0             1             1           \n"
      "\n"
      "                      Constraint matrix for the scalarized problem\n"
      "                      Rows          Columns       Nzs           Density(%)  \n"
      "                      2             6             4             3.33e+01    \n"
      "\n"
      "*** Matrix variables\n"
      "                      Matrix        Scalarized  \n"
      "                  #:  1             3           \n"
      "\n"
      "\n"
      "                      Frequency analysis of maxtrix variable dimensions\n"
      "          Dimension   #             Rel.(%)     \n"
      "                  2:  1             100.00      \n"
      "                All:  1           \n"
      "\n"
      "  Cones\n"
      "\n"
      "                      Overview\n"
      "                      #Cones        Sum of dimensions\n"
      "                      1             3           \n"
      "\n"
      "\n"
      "                      Frequency analysis of cone types\n"
      "          Cone type   #           \n"
      "               Quad:  1           \n"
      "\n"
      "\n"
      "                      Frequency analysis of cone dimensions\n"
      "          Dimension   #             Rel.(%)     \n"
      "              [3,4]:  1             100.00      \n"
      "                All:  1           \n"
      "\n"
      "  Affine conic constraints\n"
      "\n"
      "                      Overview\n"
      "                      #ACC          Sum of dimensions\n"
      "                      1             1           \n"
      "\n"
      "\n"
      "                      Frequency analysis of ACC domain types\n"
      "        Domain type   #           \n"
      "                 R+:  1           \n"
      "\n"
      "\n"
      "                      Frequency analysis of ACC dimensions\n"
      "          Dimension   #             Rel.(%)     \n"
      "                  1:  1             100.00      \n"
      "                All:  1           \n"
      "\n"
      "*** Constraint matrix\n"
      "\n"
      "                      Scalar variables\n"
      "\n"
      "                      Rows          Columns       Nzs           Density(%)  \n"
      "                      2             3             3             5.00e+01    \n"
      "\n"
      "\n"
      "                      # of column entries\n"
      "                      Min           Max         \n"
      "                      1             1           \n"
      "\n"
      "\n"
      "                      Frequency analysis of column nonzeros\n"
      "               #Nzs   #Cols         Rel.(%)     \n"
      "                  1:  3             100.00      \n"
      "                All:  3           \n"
      "\n"
      "                      Matrix variables\n"
      "\n"
      "                      Rows          Columns       Entries       Density(%)  \n"
      "                      2             1             1             5.00e+01    \n"
      "\n"
      "\n"
      "                      # of column entries\n"
      "                      Min           Max         \n"
      "                      1             1           \n"
      "\n"
      "\n"
      "                      Frequency analysis of column entries\n"
      "           #Entries   #Cols         Rel.(%)     \n"
      "                  1:  1             100.00      \n"
      "                All:  1           \n"
      "\n"
      "*** Objective data analysis\n"
      "\n"
      "                      Scalar variables\n"
      "\n"
      "                      Range of objective coefficent\n"
      "                      Min all       Max all       Min abs nzs   Max abs nzs \n"
      "                      -2.00e+00     1.00e+00      1.00e+00      2.00e+00    \n"
      "\n"
      "                      Frequency of nonzero objective coeficients\n"
      "           Interval   #            Rel.(%)     \n"
      "       [10^-1,10^0[:  1            50.00       \n"
      "        [10^0,10^1[:  1            50.00       \n"
      "                All:  2           \n"
      "\n"
      "*** Constraint matrix data analysis\n"
      "\n"
      "                      Scalar variables\n"
      "\n"
      "                      Range of matrix coefficents\n"
      "                      Min abs nzs   Max abs nzs \n"
      "                      5.00e-01      2.00e+00    \n"
      "\n"
      "                      Frequency of nonzero matrix coeficients\n"
      "           Interval   #            Rel.(%)     \n"
      "       [10^-1,10^0[:  2            66.67       \n"
      "        [10^0,10^1[:  1            33.33       \n"
      "                All:  3           \n"
      "\n"
      "*** Bounds data analysis\n"
      "\n"
      "                      Scalar variables\n"
      "\n"
      "\n"
      "                      Overview of bounds\n"
      "                      # zero        # non zero  \n"
      "              Lower:  1             1           \n"
      "              Upper:  0             1           \n"
      "              Fixed:  0             1           \n"
      "\n"
      "                      Frequency of non zero finite lower bounds\n"
      "           Interval   #            Rel.(%)     \n"
      "       [10^-1,10^0[:  1            100.00      \n"
      "                All:  1           \n"
      "\n"
      "                      Frequency of non zero finite upper bounds\n"
      "           Interval   #            Rel.(%)     \n"
      "        [10^0,10^1[:  1            100.00      \n"
      "                All:  1           \n"
      "\n"
      "                      Frequency of non zero fixed bounds\n"
      "           Interval   #            Rel.(%)     \n"
      "        [10^0,10^1[:  1            100.00      \n"
      "                All:  1           \n"
      "\n"
      "*** Done analyzing the problem\n"
      "\n");
}

}  // namespace

// Every cone type and every domain type alone in a task: its tally line
// carries the label of its code, at level 1 nothing of the two sections is
// printed, and the scalarized rows grow by the ACC dimension only.
TEST_F(AnalyzeProblem, EachConeAndDomainTypeByItsLabel)
{
  // The parameter matters for the two power cones, which get 0.3; the other types get 0. The zero
  // cone has 2 members where the others have 3, so the printed sum of dimensions is not the same
  // constant in every case.
  const struct {
    ZLMint32t ct;
    double par;
    ZLMint32t nummem;
    const char *label;
  } cones[] = {{ZLM_CT_QUAD, 0.0, 3, "Quad"},       {ZLM_CT_RQUAD, 0.0, 3, "R. quad"},
               {ZLM_CT_PEXP, 0.0, 3, "Primal exp"}, {ZLM_CT_DEXP, 0.0, 3, "Dual exp"},
               {ZLM_CT_PPOW, 0.3, 3, "Primal pow"}, {ZLM_CT_DPOW, 0.3, 3, "Dual pow"},
               {ZLM_CT_ZERO, 0.0, 2, "Zero"}};
  const std::string w(20, ' ');
  for (const auto &c : cones) {
    SCOPED_TRACE(c.label);
    // Each type gets a new task, so its tally is 1 and no earlier cone is left. The first TearDown
    // ends the task the framework set up, and the framework ends the last one. Parameters and
    // links belong to the task, so the level and the sink have to be set again in each round.
    TearDown();
    SetUp();
    ASSERT_EQ(ZLM_appendvars(task, c.nummem), 0);
    ASSERT_EQ(ZLM_appendconeseq(task, c.ct, c.par, c.nummem, 0), 0);
    link(ZLM_STREAM_MSG, out);
    // The line end is part of the search. The structural report has a column titled Cones too, but
    // there blanks follow the word, so it does not match.
    EXPECT_EQ(run().find("Cones\n"), std::string::npos);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 2), 0);
    // These tasks have neither constraints nor ACCs. The expected text therefore goes from the
    // cone table straight to the bounds section, with no constraint matrix or objective heading
    // between them.
    const std::string expected =
        "\n  Cones\n\n" + w + "  Overview\n" +
        fmt::sprintf("%*s  %-12s  %-12s\n", 20, "", "#Cones", "Sum of dimensions") +
        fmt::sprintf("%*s  %-12d  %-12lld\n", 20, "", 1, static_cast<long long>(c.nummem)) +
        "\n\n" + w + "  Frequency analysis of cone types\n" +
        fmt::sprintf("%*s  %-12s\n", 20, "Cone type ", "#") +
        fmt::sprintf("%*s:  %-12lld\n", 19, c.label, 1LL) + "\n*** Bounds data analysis\n";
    const std::string s = run();
    EXPECT_NE(s.find(expected), std::string::npos) << s;
  }

  // Two exponents for the two left-hand members of a power cone of dimension 3. The lambdas below
  // hold a reference to the array, so it must outlive the table.
  const double alpha[] = {0.25, 0.75};
  const struct {
    const char *label;
    ZLMint64t n;
    // A common signature of task, dimension and result index lets one loop append every domain.
    // The exponential cones take no dimension, so their lambdas drop it, and the power cones need
    // the count of exponents and the array added.
    std::function<ZLMrescodee(ZLMtask_t, ZLMint64t, ZLMint64t *)> append;
  } domains[] = {
      {"R", 2, ZLM_appendrdomain},
      {"0", 2, ZLM_appendrzerodomain},
      {"R+", 2, ZLM_appendrplusdomain},
      {"R-", 2, ZLM_appendrminusdomain},
      {"Quadratic", 3, ZLM_appendquadraticconedomain},
      {"R. quadratic", 3, ZLM_appendrquadraticconedomain},
      {"Primal exp.", 3,
       [](ZLMtask_t t, ZLMint64t, ZLMint64t *d) { return ZLM_appendprimalexpconedomain(t, d); }},
      {"Dual exp.", 3,
       [](ZLMtask_t t, ZLMint64t, ZLMint64t *d) { return ZLM_appenddualexpconedomain(t, d); }},
      {"Primal pow.", 3,
       [&](ZLMtask_t t, ZLMint64t n, ZLMint64t *d) {
         return ZLM_appendprimalpowerconedomain(t, n, 2, alpha, d);
       }},
      {"Dual pow.", 3,
       [&](ZLMtask_t t, ZLMint64t n, ZLMint64t *d) {
         return ZLM_appenddualpowerconedomain(t, n, 2, alpha, d);
       }},
      {"Primal GM", 3, ZLM_appendprimalgeomeanconedomain},
      {"Dual GM", 3, ZLM_appenddualgeomeanconedomain},
      {"SVEC PSD", 3, ZLM_appendsvecpsdconedomain},
  };
  for (const auto &d : domains) {
    SCOPED_TRACE(d.label);
    TearDown();
    SetUp();
    // As many AFEs as the domain has rows, because the ACC below takes them in sequence from AFE
    // 0. They have no entries, so the matrix has rows and no columns.
    ASSERT_EQ(ZLM_appendafes(task, d.n), 0);
    ZLMint64t dom = -1;
    ASSERT_EQ(d.append(task, d.n, &dom), 0);
    ASSERT_EQ(ZLM_appendaccseq(task, dom, d.n, 0, nullptr), 0);
    link(ZLM_STREAM_MSG, out);
    EXPECT_EQ(run().find("Affine conic constraints"), std::string::npos);
    ZLMint64t rows = 0;
    ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_ANA_PRO_SCALARIZED_CONSTRAINT_MATRIX_NUM_ROWS, &rows),
              0);
    // There are no constraints, so the scalarized rows are exactly the rows of the ACC. This is
    // checked at the default level, where the section itself is not printed but the item is
    // stored.
    EXPECT_EQ(rows, d.n);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 2), 0);
    // The labels of domains are not those of cones of the same kind: "Primal exp." has a final dot
    // and "R. quadratic" is written out. The rows of the ACC make the constraint matrix heading
    // follow, which the cone cases above do not have.
    const std::string expected =
        "\n  Affine conic constraints\n\n" + w + "  Overview\n" +
        fmt::sprintf("%*s  %-12s  %-12s\n", 20, "", "#ACC", "Sum of dimensions") +
        fmt::sprintf("%*s  %-12lld  %-12lld\n", 20, "", 1LL, static_cast<long long>(d.n)) + "\n\n" +
        w + "  Frequency analysis of ACC domain types\n" +
        fmt::sprintf("%*s  %-12s\n", 20, "Domain type ", "#") +
        fmt::sprintf("%*s:  %-12lld\n", 19, d.label, 1LL) + "\n*** Constraint matrix\n";
    const std::string s = run();
    EXPECT_NE(s.find(expected), std::string::npos) << s;
  }
}

// Constraints and an ACC but no variables of either kind: the constraint
// matrix, objective and matrix data sections are headed but hold nothing,
// and there is no bounds section.
TEST_F(AnalyzeProblem, NoVariables)
{
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  // Constraint 1 gets no bound and is counted as free, which gives the row 1 free and 1 ranged.
  // There is no row for the variables, as the type table leaves out a kind the task has none of.
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, -1.0, 1.0), 0);
  ASSERT_EQ(ZLM_appendafes(task, 1), 0);
  ZLMint64t dom = -1;
  ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &dom), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 1, 0, nullptr), 0);
  link(ZLM_STREAM_MSG, out);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_ANA_PRO, 3), 0);
  const std::string w(20, ' ');
  // Two constraints and one ACC row give 3 rows and 0 columns, and a matrix without cells is again
  // shown with density 100. The three headings near the end follow each other with one empty line
  // between them. The whole text is compared, so a stray table or an extra empty line in a section
  // without data would be noticed.
  const std::string expected =
      "\n" + w + "Analyzing the problem\n\n*** Structural report\n" + pad("Dimensions\n") +
      pad("Constraints   Variables     Matrix var.   Cones         ACC           DJC         \n") +
      pad("2             0             0             0             1             0\n") + "\n" +
      pad("Constraint and bound types\n") +
      pad("Free          Lower         Upper         Ranged        Fixed       \n") +
      row("Constraints", "1             0             0             1             0           \n") +
      "\n" + pad("Constraint matrix for the scalarized problem\n") +
      pad("Rows          Columns       Nzs           Density(%)  \n") +
      pad("3             0             0             1.00e+02    \n") +
      "\n  Affine conic constraints\n\n" + w + "  Overview\n" +
      pad("#ACC          Sum of dimensions\n") + pad("1             1           \n") + "\n\n" + w +
      "  Frequency analysis of ACC domain types\n" + "        Domain type   #           \n" +
      row("R+", "1           \n") + "\n\n" + w + "  Frequency analysis of ACC dimensions\n" +
      "          Dimension   #             Rel.(%)     \n" +
      row("1", "1             100.00      \n") + row("All", "1           \n") +
      "\n*** Constraint matrix\n" + "\n*** Objective data analysis\n" +
      "\n*** Constraint matrix data analysis\n" + "\n*** Done analyzing the problem\n\n";
  EXPECT_EQ(run(), expected);
}
