// The PTF reader: sections and what they load into the task (linear rows,
// conic and disjunctive constraints, conic and semidefinite variable blocks,
// matrices, integers, solutions, vendor parameters), and a table of
// malformed texts each with its response code and the system's message.
#include "textformat_fixture.h"

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

namespace {

class PtfReadTest : public TextFormatTest {
protected:
  // The text is passed as a C string, so the reader sees it up to its first zero byte. The
  // response code is returned unchecked, because many tests expect a failure.
  ZLMrescodee read(const std::string &text) { return ZLM_readptfstring(task, text.c_str()); }

  // The length is asked for first, because the list call writes as many entries as the constraint
  // has rows and the vector must already hold them.
  std::vector<ZLMint64t> accafes(ZLMint64t i)
  {
    ZLMint64t n = 0;
    EXPECT_EQ(ZLM_getaccn(task, i, &n), 0);
    std::vector<ZLMint64t> v(n);
    EXPECT_EQ(ZLM_getaccafeidxlist(task, i, v.data()), 0);
    return v;
  }
  std::vector<double> accb(ZLMint64t i)
  {
    ZLMint64t n = 0;
    EXPECT_EQ(ZLM_getaccn(task, i, &n), 0);
    std::vector<double> v(n);
    EXPECT_EQ(ZLM_getaccb(task, i, v.data()), 0);
    return v;
  }
  ZLMint32t domaintype(ZLMint64t d)
  {
    // Starting from -1 makes a getter that wrote nothing show up in the comparison that follows.
    ZLMint32t t = -1;
    EXPECT_EQ(ZLM_getdomaintype(task, d, &t), 0);
    return t;
  }
  ZLMint64t accdomain(ZLMint64t i)
  {
    ZLMint64t d = -1;
    EXPECT_EQ(ZLM_getaccdomain(task, i, &d), 0);
    return d;
  }
  std::string accname(ZLMint64t i)
  {
    char b[256] = {0};
    EXPECT_EQ(ZLM_getaccname(task, i, sizeof b, b), 0);
    return b;
  }
  // Row i of F as (variable, coefficient) pairs and g_i.
  std::pair<std::vector<std::pair<ZLMint32t, double>>, double> afe(ZLMint64t i)
  {
    ZLMint32t n = 0;
    // One entry more than the number of variables keeps the vectors non-empty, so data() points at
    // real storage even in a task without variables.
    std::vector<ZLMint32t> sub(numvar(task) + 1);
    std::vector<double> val(numvar(task) + 1);
    EXPECT_EQ(ZLM_getafefrow(task, i, &n, sub.data(), val.data()), 0);
    // Only the first n entries were filled by the call; the rest of the buffers is left out of the
    // result.
    std::vector<std::pair<ZLMint32t, double>> r;
    for (ZLMint32t k = 0; k < n; ++k) r.emplace_back(sub[k], val[k]);
    double g = 0;
    EXPECT_EQ(ZLM_getafeg(task, i, &g), 0);
    return {r, g};
  }
  // The getter itself is the argument, so one helper serves each count with this signature, such
  // as ZLM_getnumafe and ZLM_getnumacc.
  ZLMint64t count(ZLMrescodee (*f)(ZLMtask_t, ZLMint64t *))
  {
    ZLMint64t n = -1;
    EXPECT_EQ(f(task, &n), 0);
    return n;
  }
};

using Row = std::vector<std::pair<ZLMint32t, double>>;

TEST_F(PtfReadTest, LinearProblem)
{
  // The objective and the constraint use x and y before the Variables section defines them, so
  // names must be resolved independently of the order of the sections.
  ASSERT_EQ(read("Task t\n"
                 "Objective\n"
                 "    Minimize + x + 2 y\n"
                 "Constraints\n"
                 "    c1 [1;+inf] + x + y\n"
                 "Variables\n"
                 "    x [0;+inf]\n"
                 "    y [0;+inf]\n"),
            0)
      << lasterror();
  EXPECT_EQ(numvar(task), 2);
  EXPECT_EQ(numcon(task), 1);
  EXPECT_EQ(c(task), (std::vector<double>{1, 2}));
  EXPECT_EQ(sense(task), ZLM_OBJECTIVE_SENSE_MINIMIZE);
  // An infinite end sets the bound key and is stored as 1e30: [1;+inf] becomes a lower bound of 1.
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_LO, 1, 1e30}));
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_LO, 0, 1e30}));
  EXPECT_EQ(row(task, 0), (Row{{0, 1}, {1, 1}}));
  EXPECT_EQ(taskname(task), "t");
  EXPECT_EQ(conname(task, 0), "c1");
  EXPECT_EQ(varname(task, 1), "y");
}

// Expressions: coefficients on continuation lines, summed constants and
// repeated variables, a constant in a linear row moving its bounds, bounds
// of every form, names with ids (the id is not a task name).
TEST_F(PtfReadTest, ExpressionsAndBounds)
{
  // The 2 that ends the Maximize line is no constant: it is the coefficient of x@1 on the deeper
  // indented line below it. The constants 3 and 0.5 are added up to 3.5.
  ASSERT_EQ(read("Task\n"
                 "Objective 'my obj'\n"
                 "    Maximize + 2\n"
                 "        x@1 + 3 - y + 0.5\n"
                 "Constraints\n"
                 "    a [ - 1; 2 ] + x@1 + y + x@1\n"
                 "    b [;5] + x@1 - x@1\n"
                 "    c [5] + y + 2\n"
                 "    d [-inf;+inf] + y\n"
                 "    e [3;] + y\n"
                 "    f [2;4] + y - 1\n"
                 "Variables\n"
                 "    x@1 [-inf;3]\n"
                 "    y [7]\n"),
            0)
      << lasterror();
  EXPECT_EQ(sense(task), ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  EXPECT_EQ(objname(task), "my obj");
  EXPECT_EQ(c(task), (std::vector<double>{2, -1}));
  EXPECT_EQ(cfix(task), 3.5);
  // The id after the @ tells names apart inside the text; the task gets the bare name.
  EXPECT_EQ(varname(task, 0), "x");
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_UP, -1e30, 3}));
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_FX, 7, 7}));
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_RA, -1, 2}));
  // The two x terms of row a are merged into one entry with coefficient 2.
  EXPECT_EQ(row(task, 0), (Row{{0, 2}, {1, 1}}));
  EXPECT_EQ(conbound(1), (Bound{ZLM_BK_UP, -1e30, 5}));
  // x - x cancels, and the row keeps no entry for it, not even a stored zero.
  EXPECT_EQ(row(task, 1), Row{});
  // A constant in the expression moves to the other side: y + 2 = 5 is stored as y = 3, and 2 <= y
  // - 1 <= 4 in row f as 3 <= y <= 5.
  EXPECT_EQ(conbound(2), (Bound{ZLM_BK_FX, 3, 3}));
  // Only the key is compared, so the test makes no demand on the numbers stored for a free row.
  EXPECT_EQ(conbound(3).key, ZLM_BK_FR);
  EXPECT_EQ(conbound(4), (Bound{ZLM_BK_LO, 3, 1e30}));
  EXPECT_EQ(conbound(5), (Bound{ZLM_BK_RA, 3, 5}));
}

TEST_F(PtfReadTest, ConicConstraintAndVariableBlocks)
{
  ASSERT_EQ(read("Task\n"
                 "Objective\n"
                 "    Minimize + t\n"
                 "Constraints\n"
                 "    k1 [QUAD(3)]\n"
                 "        + t\n"
                 "        r2: + x - 1\n"
                 "        + y\n"
                 "    p [PPOW(3;0.2,0.8)]\n"
                 "        + t\n"
                 "        + x\n"
                 "        + y\n"
                 "Variables\n"
                 "    t\n"
                 "    x\n"
                 "    y\n"
                 "    v [RQUAD(3)]\n"
                 "    w [PEXP]\n"
                 "        w1\n"
                 "        w2 [0;]\n"
                 "        w3 [;4]\n"),
            0)
      << lasterror();
  // Three scalar variables and two blocks of three make 9. Each of the four conic blocks brings
  // three affine rows, which makes 12 rows and 4 conic constraints.
  EXPECT_EQ(numvar(task), 9);
  EXPECT_EQ(count(ZLM_getnumafe), 12);
  EXPECT_EQ(count(ZLM_getnumacc), 4);
  EXPECT_EQ(accname(0), "k1");
  EXPECT_EQ(domaintype(accdomain(0)), ZLM_DOMAIN_QUADRATIC_CONE);
  EXPECT_EQ(accafes(0), (std::vector<ZLMint64t>{0, 1, 2}));
  // The constant of row r2 does not go into b, which stays zero; it is stored as g = -1 of the
  // affine row, as the check of afe(1) shows.
  EXPECT_EQ(accb(0), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(afe(1), std::make_pair(Row{{1, 1}}, -1.0));
  ZLMint64t n = 0, nleft = 0;
  ASSERT_EQ(ZLM_getpowerdomaininfo(task, accdomain(1), &n, &nleft), 0);
  EXPECT_EQ(n, 3);
  // Each exponent listed after the cone's size stands for one left-hand member, so 0.2 and 0.8
  // give two.
  EXPECT_EQ(nleft, 2);
  // The variable blocks come after the constraints: v, then w.
  EXPECT_EQ(accname(2), "v");
  EXPECT_EQ(domaintype(accdomain(2)), ZLM_DOMAIN_RQUADRATIC_CONE);
  // The constraints k1 and p took the affine rows 0 to 5, so v has 6 to 8.
  EXPECT_EQ(accafes(2), (std::vector<ZLMint64t>{6, 7, 8}));
  // A block variable gets an affine row that just picks it out: v holds variables 3 to 5, so its
  // second row is variable 4 with coefficient 1 and no constant.
  EXPECT_EQ(afe(7), std::make_pair(Row{{4, 1}}, 0.0));
  EXPECT_EQ(accname(3), "w");
  EXPECT_EQ(domaintype(accdomain(3)), ZLM_DOMAIN_PRIMAL_EXP_CONE);
  // The members of v are not listed in the text and therefore have no name, whereas w spells its
  // members out and variable 7 is w2.
  EXPECT_EQ(varname(task, 3), "");
  EXPECT_EQ(varname(task, 7), "w2");
  // A member line may carry its own bound besides the membership of its cone.
  EXPECT_EQ(varbound(7), (Bound{ZLM_BK_LO, 0, 1e30}));
  EXPECT_EQ(varbound(8), (Bound{ZLM_BK_UP, -1e30, 4}));
}

TEST_F(PtfReadTest, Disjunction)
{
  ASSERT_EQ(read("Task\n"
                 "Constraints\n"
                 "    lin1 [0;1] + x\n"
                 "    d [OR]\n"
                 "        [1;2] + x\n"
                 "        [AND]\n"
                 "            [3] + y\n"
                 "            [QUAD(2)]\n"
                 "                + x\n"
                 "                + y\n"
                 "    lin2 [0;1] + y\n"
                 "Variables\n"
                 "    x\n"
                 "    y\n"),
            0)
      << lasterror();
  // The disjunction takes up no linear row, so lin2, which follows it in the text, is row 1.
  EXPECT_EQ(numcon(task), 2);
  EXPECT_EQ(conname(task, 1), "lin2");
  ASSERT_EQ(count(ZLM_getnumdjc), 1);
  ZLMint64t numdom = 0, numafe = 0, numterm = 0;
  ASSERT_EQ(ZLM_getdjcnumdomain(task, 0, &numdom), 0);
  ASSERT_EQ(ZLM_getdjcnumafe(task, 0, &numafe), 0);
  ASSERT_EQ(ZLM_getdjcnumterm(task, 0, &numterm), 0);
  // The three counts size the lists, so they must be read before the list calls below write into
  // them.
  std::vector<ZLMint64t> doms(numdom), afes(numafe), terms(numterm);
  std::vector<double> b(numafe);
  ASSERT_EQ(ZLM_getdjcdomainidxlist(task, 0, doms.data()), 0);
  ASSERT_EQ(ZLM_getdjcafeidxlist(task, 0, afes.data()), 0);
  ASSERT_EQ(ZLM_getdjctermsizelist(task, 0, terms.data()), 0);
  ASSERT_EQ(ZLM_getdjcb(task, 0, b.data()), 0);
  std::vector<ZLMint32t> types;
  for (ZLMint64t d : doms) types.push_back(domaintype(d));
  // A two-sided range needs two domains: [1;2] + x becomes x - 1 in RPLUS and x - 2 in RMINUS. The
  // equality [3] needs just RZERO.
  EXPECT_EQ(types, (std::vector<ZLMint32t>{ZLM_DOMAIN_RPLUS, ZLM_DOMAIN_RMINUS, ZLM_DOMAIN_RZERO,
                                           ZLM_DOMAIN_QUADRATIC_CONE}));
  // The two halves of the range share affine row 0, which is why it is listed twice; y has row 1
  // and the cone rows 2 and 3.
  EXPECT_EQ(afes, (std::vector<ZLMint64t>{0, 0, 1, 2, 3}));
  EXPECT_EQ(b, (std::vector<double>{1, 2, 3, 0, 0}));
  // Term sizes count domains and not rows: the range gives two, and the AND group gives two with
  // the equality and the cone, although the cone alone has two rows.
  EXPECT_EQ(terms, (std::vector<ZLMint64t>{2, 2}));
  char name[16] = {0};
  ASSERT_EQ(ZLM_getdjcname(task, 0, sizeof name, name), 0);
  EXPECT_EQ(std::string(name), "d");
}

// A PSD block is a semidefinite variable; inner products take stored
// matrices, an element X[i,j] becomes a matrix of its own.
TEST_F(PtfReadTest, SemidefiniteTerms)
{
  // M0 and M1 are used in the objective before their section is read, and their entries may stand
  // on the SYMMAT line or on lines indented below it.
  ASSERT_EQ(read("Task\n"
                 "Objective\n"
                 "    Minimize + <M0 - 0.5 M1;X> + X[1,0]\n"
                 "Constraints\n"
                 "    c [1] + 2 X[1,1] + x\n"
                 "Variables\n"
                 "    x\n"
                 "    X [PSD(2)]\n"
                 "SymmetricMatrixes\n"
                 "    M0 SYMMAT(2) (0,0,1.0) (0,1,-0.5)\n"
                 "    M1 SYMMAT(2)\n"
                 "        (1,1,2)\n"
                 "Integers\n"
                 "    x\n"),
            0)
      << lasterror();
  ZLMint32t numbarvar = 0, dim = 0;
  ASSERT_EQ(ZLM_getnumbarvar(task, &numbarvar), 0);
  // X is counted among the semidefinite variables and leaves x as scalar variable 0, which the
  // Integers section then marks.
  EXPECT_EQ(numbarvar, 1);
  ASSERT_EQ(ZLM_getdimbarvarj(task, 0, &dim), 0);
  EXPECT_EQ(dim, 2);
  EXPECT_EQ(vartype(task, 0), ZLM_VAR_TYPE_INT);
  ZLMint64t numsymmat = 0;
  ASSERT_EQ(ZLM_getnumsymmat(task, &numsymmat), 0);
  // M0 and M1 take indices 0 and 1, the element X[1,0] of the objective index 2, and X[1,1] of the
  // constraint index 3.
  EXPECT_EQ(numsymmat, 4);
  // M0 keeps its entry (0,1) in the lower triangle as (1,0).
  ZLMint32t si[4], sj[4];
  double v[4];
  ASSERT_EQ(ZLM_getsparsesymmat(task, 0, 4, si, sj, v), 0);
  EXPECT_EQ(si[1], 1);
  EXPECT_EQ(sj[1], 0);
  EXPECT_EQ(v[1], -0.5);
  ZLMint32t j = -1;
  ZLMint64t num = 0, sub[4];
  double w[4];
  ASSERT_EQ(ZLM_getbarcidx(task, 0, 4, &j, &num, sub, w), 0);
  ASSERT_EQ(num, 3);
  std::vector<std::pair<ZLMint64t, double>> terms;
  for (int k = 0; k < 3; ++k) terms.emplace_back(sub[k], w[k]);
  // Sorting by matrix index frees the check from the order in which the task returns the terms.
  std::sort(terms.begin(), terms.end());
  // The weight -0.5 belongs to the use of M1 in this inner product; the stored matrix keeps its
  // own values.
  EXPECT_EQ(terms, (std::vector<std::pair<ZLMint64t, double>>{{0, 1}, {1, -0.5}, {2, 1}}));
  ZLMint32t i = -1;
  ASSERT_EQ(ZLM_getbaraidx(task, 0, 4, &i, &j, &num, sub, w), 0);
  EXPECT_EQ(num, 1);
  // The row has one matrix term, the one made for X[1,1]; its scalar term x stays in the ordinary
  // row checked below.
  EXPECT_EQ(sub[0], 3);
  EXPECT_EQ(row(task, 0), (Row{{0, 1}}));
}

TEST_F(PtfReadTest, Solutions)
{
  // After the status key come the level and the duals. For c1 the four numbers 2 0 0 3 are the
  // level, the lower and upper bound duals and the last dual, so xc is 2 and y is 3.
  ASSERT_EQ(read("Task\n"
                 "Constraints\n"
                 "    c1 [0;10] + x\n"
                 "    k [QUAD(2)]\n"
                 "        + x\n"
                 "        + y\n"
                 "Variables\n"
                 "    x\n"
                 "    y [0;]\n"
                 "Solutions\n"
                 "    Solution interior\n"
                 "        SolutionStatus optimal optimal\n"
                 "        ProblemStatus feasible feasible\n"
                 "        Objective 1.5 1.5\n"
                 "        Constraints\n"
                 "            c1 [basic] 2 0 0 3\n"
                 "            k\n"
                 "                [unknown] 1 7\n"
                 "                [unknown] . 8\n"
                 "        Variables\n"
                 "            x [at_lower] 1.5 0 0\n"
                 "            y [super_basic] 2.5\n"
                 "    Solution integer\n"
                 "        SolutionStatus feasible unknown\n"
                 "        ProblemStatus feasible unknown\n"
                 "        Objective 1 .\n"
                 "        Variables\n"
                 "            x [unknown] 4 . .\n"),
            0)
      << lasterror();
  EXPECT_EQ(xx(task, ZLM_SOL_ITR), (std::vector<double>{1.5, 2.5}));
  // The bracketed words are turned into status keys: at_lower gives LOW and super_basic gives
  // SUPBAS.
  EXPECT_EQ(skx(task, ZLM_SOL_ITR), (std::vector<ZLMint32t>{ZLM_SK_LOW, ZLM_SK_SUPBAS}));
  double xc = 0, y = 0, doty[2];
  ASSERT_EQ(ZLM_getxcslice(task, ZLM_SOL_ITR, 0, 1, &xc), 0);
  ASSERT_EQ(ZLM_getyslice(task, ZLM_SOL_ITR, 0, 1, &y), 0);
  EXPECT_EQ(xc, 2);
  EXPECT_EQ(y, 3);
  ASSERT_EQ(ZLM_getaccdoty(task, ZLM_SOL_ITR, 0, doty), 0);
  // A conic constraint lists one line for each of its rows, and its last number is the dual, so
  // the two lines of k give 7 and 8.
  EXPECT_EQ(std::vector<double>(doty, doty + 2), (std::vector<double>{7, 8}));
  // Items a later solution does not list get zeros, not the earlier values.
  EXPECT_EQ(xx(task, ZLM_SOL_ITG), (std::vector<double>{4, 0}));
  ZLMbooleant defined = 0;
  // The text has no basic solution, and reading the other two must not define it.
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
  EXPECT_EQ(defined, 0);
}

TEST_F(PtfReadTest, SectionsCommentsAndWarnings)
{
  Sink warnings;
  link(ZLM_STREAM_WRN, warnings);
  // The text mixes line ends with and without a carriage return, has blank and comment lines, and
  // opens Variables twice; the second section adds y to x, which gives the two variables expected
  // below.
  ASSERT_EQ(read("Task 'a b' # a comment\n"
                 "  anything at all\n"
                 "Foo bar\n"
                 "    skipped\n"
                 "Variables\r\n"
                 "    # a comment line\r\n"
                 "\r\n"
                 "    x\r\n"
                 "Variables\n"
                 "    y\n"
                 "ZOLMA\n"
                 "    Parameters\n"
                 "        ZLM_IPAR_LOG = 3  # trailing blanks go\r\n"
                 "        ZLM_DPAR_OPTIMIZER_MAX_TIME = 2.5\r\n"
                 "        ZLM_SPAR_REMOTE_QUORVANE_HOST = evil.example\n"),
            0)
      << lasterror();
  EXPECT_EQ(taskname(task), "a b");
  EXPECT_EQ(numvar(task), 2);
  // Without an Objective section the sense is to minimize.
  EXPECT_EQ(sense(task), ZLM_OBJECTIVE_SENSE_MINIMIZE);
  EXPECT_NE(warnings.all().find("Skipping unknown section 'Foo' in PTF file at 3:1."), std::string::npos)
      << warnings.all();
  ZLMint32t log = 0;
  ASSERT_EQ(ZLM_getintparam(task, ZLM_IPAR_LOG, &log), 0);
  // The comment and the blanks before it are cut off the value, and so is the carriage return.
  EXPECT_EQ(log, 3);
  double maxtime = 0;
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, &maxtime), 0);
  EXPECT_EQ(maxtime, 2.5);
  // A file sets no string parameter.
  char host[256] = {0};
  ZLMint32t len = 0;
  ASSERT_EQ(ZLM_getstrparam(task, ZLM_SPAR_REMOTE_QUORVANE_HOST, sizeof host, &len, host), 0);
  EXPECT_EQ(std::string(host), "");
}

// A last line without a line feed is read like any other.
TEST_F(PtfReadTest, LastLineWithoutLineFeed)
{
  ASSERT_EQ(read("Task\nVariables\n    x [0;1]"), 0) << lasterror();
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_RA, 0, 1}));
  ASSERT_EQ(read("Task\nVariables\n    x\nSolutions\n    Solution basic\n"
                 "        SolutionStatus optimal optimal\n        ProblemStatus feasible feasible\n"
                 "        Objective 1 1\n        Variables\n            x [basic] 2"),
            0)
      << lasterror();
  EXPECT_EQ(xx(task, ZLM_SOL_BAS), (std::vector<double>{2}));
  // The indented word Variables belongs to the Task section and opens no section of its own. The x
  // of the read before is gone too, so the count is 0.
  ASSERT_EQ(read("Task only\n    # indented lines after the Task line are skipped\n    Variables\n"), 0);
  EXPECT_EQ(numvar(task), 0);
  EXPECT_EQ(taskname(task), "only");
}

// Parameters set by the vendor section stay when a later fault stops the
// read; the problem data do not arrive.
TEST_F(PtfReadTest, ParametersSurviveALaterFault)
{
  // The blank before the semicolon in [1 ;2] is the fault. It stands after the parameter section,
  // so the parameter has been set by the time the read stops.
  EXPECT_EQ(read("Task\nZOLMA\n    Parameters\n        ZLM_IPAR_LOG = 0\n"
                 "Variables\n    x [1 ;2]\n"),
            ZLM_RES_ERR_PTF_FORMAT);
  // The start value -1 differs from the expected 0, so the check cannot pass on a value that the
  // getter left alone.
  ZLMint32t log = -1;
  ASSERT_EQ(ZLM_getintparam(task, ZLM_IPAR_LOG, &log), 0);
  EXPECT_EQ(log, 0);
  EXPECT_EQ(numvar(task), 0);
}

struct Malformed {
  // A string and not a pointer, because several cases join their text from shared parts. The
  // message leaves out the line feed that the reader's message ends with; the loops add it when
  // they compare.
  std::string text;
  ZLMrescodee code;
  const char *message;
};

// Each text fails with its code, and the message names the fault and, for a
// syntax error, the line and column of the next unread byte.
TEST_F(PtfReadTest, MalformedTexts)
{
  const std::string v = "Variables\n    x\n    y\n";
  // The column shows how far the reader got. In PPOW(3,1.5) each exponent is checked as it is
  // read, so column 18 is the closing parenthesis. In PPOW(2,0.5) the list is judged after it is
  // closed, so column 19 is the bracket behind it. The index 99999999999 stops at its tenth digit:
  // nine nines still fit a 32-bit integer, ten do not.
  const Malformed cases[] = {
      {"", ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 1:1: Expected keyword 'Task'."},
      {" Task\n", ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 1:1: Expected keyword 'Task'."},
      {"Task x y\n", ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 1:8: Expected end-of-line."},
      {"Task\nObjective\n    Minimize + z\n", ZLM_RES_ERR_PTF_UNDEFINED_ITEM,
       "Undefined symbol 'z' referenced in PTF file."},
      {"Task\nObjective\n    Minimize + z@3\n", ZLM_RES_ERR_PTF_UNDEFINED_ITEM,
       "Undefined symbol 'z@3' referenced in PTF file."},
      {"Task\nObjective\n    Minimize x\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:14: Expected plus or minus."},
      {"Task\nObjective\n    Foo\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:5: Expected char 'M'."},
      {"Task\nObjective\n    Mx\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:6: Expected Minimize|Maximize."},
      {"Task\nConstraints\n    c [QUAD(0)]\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:15: Invalid cone size."},
      {"Task\nConstraints\n    c [PPOW(3,1.5)]\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:18: Invalid cone parameter."},
      {"Task\nConstraints\n    c [PPOW(2,0.5)]\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:19: Invalid cone parameter list."},
      {"Task\nConstraints\n    c [-1 ;2] + x\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:10: Invalid bound definition."},
      {"Task\nConstraints\n    c [inf] + x\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:11: Invalid bound definition."},
      {"Task\nConstraints\n    c [PSD(3)]\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:15: Invalid domain for constraints."},
      {"Task\nConstraints\n    c [SVECPSD(5)]\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:19: Invalid variable domain dimension."},
      {"Task\nConstraints\n    c [BOX(2)]\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:11: Expected a domain type keyword."},
      {"Task\nConstraints\n    c [QUAD(2)]\n        + x\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 5:1: Incorrect number of rows in constraint block."},
      {"Task\nConstraints\n    c [QUAD(2)] + x\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:17: Expected constraint of size 1."},
      {"Task\nConstraints\n    c [0;1] + x\n    c [0;1] + y\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 4:13: Duplicate constraint block name."},
      {"Task\nConstraints\n    [AND]\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:10: AND section is not allowed here."},
      {"Task\nVariables\n    x\n    x\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 4:6: Duplicate variable block name."},
      {"Task\nVariables\n    x [QUAD(3)]\n        a\n        b\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 6:1: Too few variables in block."},
      {"Task\nVariables\n    x [0;1] y\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:13: Invalid variable entry."},
      {"Task\nVariables\n    x [OR]\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:11: Invalid variable domain."},
      {"Task\nVariables\n    2x\n", ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 3:5: Invalid name."},
      {"Task\nVariables\n    'a\nb'\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 4:1: Invalid quoted name."},
      {"Task\nVariables\n    x@\n", ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 3:7: Invalid name id."},
      {"Task\nSymmetricMatrixes\n    M SYMMAT(2) (0, 0,1)\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:20: Expected an integer."},
      {"Task\nSymmetricMatrixes\n    M DENSE(2)\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:12: Unknown matrix type."},
      {"Task\nObjective\n    Minimize + 1.5e\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:20: Invalid float format."},
      {"Task\nObjective\n    Minimize + x[99999999999]\nVariables\n    x\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:27: Integer value out of bounds."},
      {"Task\nSolutions\n    Solution maybe\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:19: Unexpected subsection."},
      {("Task\n" + v +
        "Solutions\n    Solution basic\n        SolutionStatus infeasible optimal\n")
,
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 7:30: Expected keyword 'nfeas_cert'."},
      {("Task\n" + v +
        "Solutions\n    Solution basic\n        SolutionStatus optimal optimal\n"
        "        ProblemStatus feasible feasible\n        Objective 1 1\n        Variables\n"
        "            x [lower] 1\n")
,
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 11:15: Expected valid status key."},
      {("Task\n" + v +
        "Solutions\n    Solution basic\n        SolutionStatus optimal optimal\n"
        "        ProblemStatus feasible feasible\n        Objective 1 1\n        Variables\n"
        "            x [basic] 1 2 3 4 5\n")
,
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 11:31: Expected end-of-line."},
      {"Task\n" + v +
           "Solutions\n    Solution basic\n        SolutionStatus optimal optimal\n"
           "        ProblemStatus feasible feasible\n        Objective 1 1\n        Variables\n"
           "        Variables\n",
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 11:18: Duplicate section."},
      {"Task\n" + v +
           "Solutions\n    Solution basic\n        SolutionStatus optimal optimal\n"
           "          ProblemStatus feasible feasible\n",
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 8:11: Unexpected section end."},
      {"Task\n" + v +
           "Solutions\n    Solution basic\n        SolutionStatus optimal optimal\n"
           "        ProblemStatus feasible feasible\n        Objective 1 1\n        Rows\n",
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 10:9: Unexpected section."},
      {"Task\nVariables\n    X [QUAD(2)]\nSolutions\n    Solution interior\n"
       "        SolutionStatus optimal optimal\n        ProblemStatus feasible feasible\n"
       "        Objective 1 1\n        Variables\n            X\n                [basic] 1\n",
       ZLM_RES_ERR_PTF_INCONSISTENCY, "Inconsistent size of 'X' in PTF file."},
      // An element index outside its (non-semidefinite) block.
      {"Task\nObjective\n    Minimize + v[3]\nVariables\n    v [QUAD(3)]\n    w\n",
       ZLM_RES_ERR_PTF_INCONSISTENCY, "Inconsistent size of 'v' in PTF file."},
  };
  // Syntax faults come out ahead of undefined names. The case with two constraints named c uses x
  // and y without defining them, yet it reports the duplicate name, because names are looked up
  // only after the sections have been parsed.
  for (const Malformed &m : cases) {
    // The texts have no label of their own, so the text itself is put into the failure output.
    SCOPED_TRACE(m.text);
    EXPECT_EQ(read(m.text), m.code);
    EXPECT_EQ(lasterror(), std::string(m.message) + "\n");
    // After a syntax error or an undefined symbol the task must hold no variables. For an
    // inconsistent size the test makes no such demand.
    if (m.code != ZLM_RES_ERR_PTF_INCONSISTENCY) EXPECT_EQ(numvar(task), 0);
  }
}

// The linear terms of a long row wait for their lookups; element and
// inner-product terms between them, a repeated name and the first
// undefined name still come out as read.
TEST_F(PtfReadTest, LongRowsKeepTheirTerms)
{
  std::string terms, vars;
  // The offset in terms where term 40 begins; the element and the inner product are later inserted
  // there, between two linear terms.
  size_t middle = 0;
  for (int k = 0; k < 150; ++k) {
    if (k == 40) middle = terms.size();
    // Term k has coefficient k + 1 and variable k modulo 100, so v0 to v49 occur twice and v50 to
    // v99 once.
    terms += " + " + std::to_string(k + 1) + " v" + std::to_string(k % 100);
  }
  // The variables are defined in falling order, so variable j of the task is v(99 - j) and a
  // lookup that relied on the order of use would give wrong indices.
  for (int k = 99; k >= 0; --k) vars += "    v" + std::to_string(k) + "\n";
  const std::string text = "Task\nConstraints\n    r [-inf;1]" + terms.substr(0, middle) +
                           " + X[1,0] + <M0;X>" + terms.substr(middle) + "\nVariables\n" + vars +
                           "    X [PSD(2)]\nSymmetricMatrixes\n    M0 SYMMAT(2) (0,0,1)\n";
  ASSERT_EQ(read(text), 0) << lasterror();
  const auto r = row(task, 0);
  // 150 terms name 100 different variables, and repeated ones are merged into one entry.
  ASSERT_EQ(r.size(), 100u);
  // The Variables section numbers v99 first: v99 has 100, v60 61, v0 1 + 101.
  EXPECT_EQ(r[0], (std::pair<ZLMint32t, double>{0, 100}));
  EXPECT_EQ(r[39], (std::pair<ZLMint32t, double>{39, 61}));
  EXPECT_EQ(r[99], (std::pair<ZLMint32t, double>{99, 102}));
  ZLMint64t bara = 0;
  ASSERT_EQ(ZLM_getnumbaranz(task, &bara), 0);
  // X[1,0] and <M0;X> concern the same row and the same semidefinite variable, so they count as
  // one nonzero.
  EXPECT_EQ(bara, 1);
  // Only v0 is defined, so v1, the second term of the row, is the first name that fails; w7 and w3
  // at the end must not be reported in its place.
  EXPECT_EQ(read("Task\nConstraints\n    r [-inf;1]" + terms + " + w7 + w3\nVariables\n    v0\n"),
            ZLM_RES_ERR_PTF_UNDEFINED_ITEM);
  EXPECT_EQ(lasterror(), "Undefined symbol 'v1' referenced in PTF file.\n");
}

// A large problem of scalar variables (rows first, as the writer lays them
// out) is read without holding it twice: the reading's peak stays within a
// small multiple of what the task holds afterwards, and the task holds the
// problem as written.
TEST_F(PtfReadTest, LargeProblemPeaksNearTheTaskItFills)
{
  // The sizes are large enough for the storage of the problem to outweigh the reader's fixed
  // buffers in the ratio checked at the end.
  constexpr int kVars = 60000, kRows = 20000;
  std::string text = "Task big\nObjective\n    Minimize";
  for (int j = 0; j < kVars; ++j)
    text += " + " + std::to_string(j % 7 + 1) + " x" + std::to_string(j);
  text += "\nConstraints\n";
  for (int i = 0; i < kRows; ++i) {
    text += "    r" + std::to_string(i) + " [1;+inf]";
    // The nine indices of a row lie 7 apart and span 56, far below 60000, so they stay distinct
    // even where the modulus wraps them, and no terms are merged.
    for (int k = 0; k < 9; ++k) text += " + 0.5 x" + std::to_string((i * 9 + k * 7) % kVars);
    text += "\n";
  }
  text += "Variables\n";
  for (int j = 0; j < kVars; ++j) text += "    x" + std::to_string(j) + " [0;10]\n";
  ZLMint64t before = 0, peak = 0, after = 0;
  // The usage before the read is subtracted below, so what an empty task already holds does not
  // count. The peak from this call is overwritten by the next one.
  ASSERT_EQ(ZLM_getmemusagetask(task, &before, &peak), 0);
  ASSERT_EQ(read(text), 0) << lasterror();
  // Taken directly after the read, before the checks below make further calls on the task.
  ASSERT_EQ(ZLM_getmemusagetask(task, &after, &peak), 0);
  ASSERT_EQ(numvar(task), kVars);
  ASSERT_EQ(numcon(task), kRows);
  EXPECT_EQ(row(task, kRows - 1).size(), 9u);
  EXPECT_EQ(varname(task, kVars - 1), "x" + std::to_string(kVars - 1));
  EXPECT_EQ(varbound(kVars - 1), (Bound{ZLM_BK_RA, 0, 10}));
  double c = 0;
  ASSERT_EQ(ZLM_getcj(task, 12, &c), 0);
  // Variable 12 was written with 12 % 7 + 1 = 6.
  EXPECT_EQ(c, 6);
  // Holding the parsed model whole beside the task took 5.6 times as much.
  EXPECT_LE(peak - before, 4 * (after - before));
}

// A scalar variable is also a block of its own name: an element term x[0],
// a solution group and a second block of the name find it whether they come
// before or after its definition.
TEST_F(PtfReadTest, ScalarVariablesAreBlocksOfTheirName)
{
  const std::string sol =
      "Solutions\n    Solution basic\n        SolutionStatus optimal optimal\n"
      "        ProblemStatus feasible feasible\n        Objective 1 1\n"
      "        Variables\n            y [basic] 7 0 0\n";
  const std::string vars = "Variables\n    x [0;4]\n    y\n";
  const std::string obj = "Objective\n    Minimize + 2 x[0] + y\n";
  // The three orders put the definition of x and y last, first and in between, and the results
  // must be the same for each.
  for (const std::string &text :
       {"Task\n" + obj + vars + sol, "Task\n" + vars + sol + obj, "Task\n" + sol + obj + vars}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(read(text), 0) << lasterror();
    std::vector<double> c(2), xx(2);
    ASSERT_EQ(ZLM_getc(task, c.data()), 0);
    // x[0] is the first and only element of the block x, so 2 x[0] is simply a coefficient of 2 on
    // x.
    EXPECT_EQ(c, (std::vector<double>{2, 1}));
    EXPECT_EQ(varbound(0), (Bound{ZLM_BK_RA, 0, 4}));
    ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_BAS, xx.data()), 0);
    // The solution lists y alone, so x gets 0.
    EXPECT_EQ(xx, (std::vector<double>{0, 7}));
  }
  // A scalar block has size 1, so x[1] lies outside it. The duplicates fail whichever definition
  // comes first. In the last case a is a member of the block k and no block itself, so the message
  // speaks of a variable name instead of a block name.
  const Malformed cases[] = {
      {"Task\nObjective\n    Minimize + x[1]\nVariables\n    x [0;4]\n",
       ZLM_RES_ERR_PTF_INCONSISTENCY, "Inconsistent size of 'x' in PTF file."},
      {"Task\nVariables\n    x [0;1]\n    x [QUAD(2)]\n        a\n        b\n",
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 4:16: Duplicate variable block name."},
      {"Task\nVariables\n    x [QUAD(2)]\n        a\n        b\n    x [0;1]\n",
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 6:12: Duplicate variable block name."},
      {"Task\nVariables\n    k [QUAD(2)]\n        a\n        b\n    a [0;1]\n",
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 6:12: Duplicate variable name."},
  };
  for (const Malformed &m : cases) {
    SCOPED_TRACE(m.text);
    EXPECT_EQ(read(m.text), m.code);
    EXPECT_EQ(lasterror(), std::string(m.message) + "\n");
  }
}

// The status words and keys of a solution, each fault at its position: a
// word decided by its first letter reports there, a misspelt rest where the
// rest goes wrong; a key's bracket and first letter report where the key
// began.
TEST_F(PtfReadTest, SolutionWordsAndKeysFailAtTheirPositions)
{
  const std::string head = "Task\nVariables\n    x\n    y\nSolutions\n    Solution basic\n";
  const std::string statuses =
      "        SolutionStatus optimal optimal\n"
      "        ProblemStatus feasible feasible\n"
      "        Objective 1 1\n        Variables\n";
  // In infeas the reader has taken the i and then matches nfeasible letter by letter up to the s,
  // so it reports column 29, just behind the word. In [ at_x] the word is no key at all, and the
  // report goes back to the bracket at column 15.
  const Malformed cases[] = {
      {head + "        SolutionStatus ix optimal\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 7:24: Expected ."},
      {head + "        SolutionStatus xx optimal\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 7:24: Expected solution status keyword."},
      {head + "        SolutionStatus optimal optimal\n        ProblemStatus unx feasible\n",
       ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 8:23: Expected problem status keyword."},
      {head + "        SolutionStatus optimal optimal\n        ProblemStatus infeas feasible\n",
       ZLM_RES_ERR_PTF_FORMAT, "Syntax error in an PTF file: 8:29: Expected keyword 'nfeasible'."},
      {head + statuses + "            x   basic] 1\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 11:17: Expected '['."},
      {head + statuses + "            x [ at_x] 1\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 11:15: Expected valid status key."},
      {head + statuses + "            x [basic 1\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 11:22: Expected ']'."},
      {head + "    SolutionStatus optimal optimal\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 7:5: Unexpected section end."},
      {"Task\nSolutions\n    Solutoin basic\n", ZLM_RES_ERR_PTF_FORMAT,
       "Syntax error in an PTF file: 3:10: Expected keyword 'Solution'."},
  };
  for (const Malformed &m : cases) {
    SCOPED_TRACE(m.text);
    EXPECT_EQ(read(m.text), m.code);
    EXPECT_EQ(lasterror(), std::string(m.message) + "\n");
  }
}

// Two numbers are the level and the last dual, three the level and the
// bound duals; a dot is an absent 0, a dot before digits two numbers; a
// second subsection of the same solution adds to it.
TEST_F(PtfReadTest, SolutionValuePositions)
{
  // In the entry of c3 the text . .5 is three numbers: the first dot is 0, the second dot is 0,
  // and 5 stands alone. They are the level and the two bound duals.
  ASSERT_EQ(
      read("Task\nConstraints\n    c1 [0;1] + x\n    c2 [0;1] + x\n    c3 [0;1] + x\n"
           "Variables\n    x\nSolutions\n    Solution basic\n"
           "        SolutionStatus optimal optimal\n        ProblemStatus feasible feasible\n"
           "        Objective 1 1\n        Constraints\n            c1 [basic] 1.5 2\n"
           "            c2 [basic] 1 2 3\n    Solution basic\n"
           "        SolutionStatus feasible feasible\n        ProblemStatus feasible feasible\n"
           "        Objective 2 2\n        Constraints\n            c3 [basic] . .5\n"),
      0)
      << lasterror();
  // The getter is a parameter, so the same lambda reads the level and each of the three duals over
  // all three constraints.
  const auto slice = [&](auto get) {
    std::vector<double> v(3);
    EXPECT_EQ(get(task, ZLM_SOL_BAS, 0, 3, v.data()), 0);
    return v;
  };
  // The values of c1 and c2 from the first subsection are still there after the second, which
  // lists only c3.
  EXPECT_EQ(slice(ZLM_getxcslice), (std::vector<double>{1.5, 1, 0}));
  EXPECT_EQ(slice(ZLM_getslcslice), (std::vector<double>{0, 2, 0}));
  EXPECT_EQ(slice(ZLM_getsucslice), (std::vector<double>{0, 3, 5}));
  // Only c1 gives two numbers, so its 2 goes to the last dual; the three numbers of c2 fill the
  // bound duals and leave this one at 0.
  EXPECT_EQ(slice(ZLM_getyslice), (std::vector<double>{2, 0, 0}));
}

// Drops the lines that begin with four blanks and a number sign. Each remaining line gets a line
// feed, so a text whose last line lacks one compares equal to the same text with it.
std::string withoutcomments(const std::string &text)
{
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line))
    if (line.rfind("    #", 0) != 0) out += line + "\n";
  return out;
}

// Seeded edits of a text that uses every section: each read ends with a
// reader code (or the unknown error of a refused task call), and a text
// that reads writes out, reads back and writes out the same text again.
TEST_F(PtfReadTest, EditedTextsReadOrFailCleanly)
{
  // The text needs as many kinds of construct as possible, because an edit can only disturb what
  // is there: both matrix term forms, the element v[1] of a cone block, a disjunction with a
  // nested AND, and solution groups with and without row names.
  const std::string base =
      "Task t\nObjective o\n    Maximize + 2 x - <M0;X> + X[1,0] + v[1] + 3\nConstraints\n"
      "    c1 [1;+inf] + x + y - 1\n    k [QUAD(3)]\n        r1: + t\n        + x\n        + y\n"
      "    d [OR]\n        [1;2] + x\n        [AND]\n            [3] + y\n            [PPOW(3;0.5)]\n"
      "                + t\n                + x\n                + y\n"
      "Variables\n    x [0;+inf]\n    y\n    t\n    v [RQUAD(3)]\n        a [0;1]\n        b [;2]\n"
      "        c\n    X [PSD(2)]\nSymmetricMatrixes\n    M0 SYMMAT(2) (0,0,1) (1,0,0.5)\n"
      "Integers\n    x y\nSolutions\n    Solution interior\n        SolutionStatus optimal optimal\n"
      "        ProblemStatus feasible feasible\n        Objective 1 2\n        Variables\n"
      "            x [basic] 1 2 3\n            X\n                [unknown] 1 2\n"
      "                [unknown] 1 2\n                [unknown] . 2\n        Constraints\n"
      "            c1 [at_lower] 1 2 3 4\n            k\n                r1 [basic] 1 2\n"
      "                [basic] 1 2\n                [basic] 1 2\n";
  // The unedited text must read; otherwise the edits would start from a text that already fails.
  ASSERT_EQ(read(base), 0) << lasterror();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_SOLUTIONS, 1), 0);
  // Mostly characters with a meaning in the format, so an edit often hits the syntax and not just
  // a name.
  const std::string alphabet = " \n\r\t#[]();,:+-<>@'\\.0123456789eEinfxyXMQUADSOCRPWZ_abc";
  const std::string path = tmpfile("edited.ptf");
  // The fixed seed gives the same edits in each run, and taking remainders avoids the library's
  // distributions, whose results may differ between implementations.
  std::mt19937 rng(20261217);
  int read_back = 0;
  for (int round = 0; round < 600; ++round) {
    std::string text = base;
    // One to four edits a round, applied one after another to the same text. Together they erase
    // at most 12 bytes, so the text cannot become empty and the remainder by its size is defined.
    for (int e = 0, edits = 1 + static_cast<int>(rng() % 4); e < edits; ++e) {
      const size_t p = rng() % text.size();
      const char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
      case 0: text[p] = c; break;
      // The count may reach past the end of the text; erase then removes just what is left.
      case 1: text.erase(p, 1 + rng() % 3); break;
      default: text.insert(p, 1, c); break;
      }
    }
    SCOPED_TRACE(text);
    const ZLMrescodee r = read(text);
    // An edit may break the text in any way, so the exact code is left open, but one outside this
    // list ends the test with the edited text in the trace.
    ASSERT_TRUE(r == 0 || r == ZLM_RES_ERR_UNKNOWN || r == ZLM_RES_ERR_PTF_FORMAT ||
                r == ZLM_RES_ERR_PTF_UNDEFINED_ITEM || r == ZLM_RES_ERR_PTF_INCONSISTENCY)
        << r;
    // Only a text that was read has a problem to write out and compare.
    if (r != 0) continue;
    ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0) << lasterror();
    // The first output is kept in memory because the second write below goes to the same path.
    const std::string first = readtext(path);
    // The second read goes into another task, so nothing left over in the first one can hide a
    // loss in the written file.
    ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0) << lasterror(other);
    ASSERT_EQ(ZLM_putintparam(other, ZLM_IPAR_PTF_WRITE_SOLUTIONS, 1), 0);
    ASSERT_EQ(ZLM_writedata(other, path.c_str()), 0) << lasterror(other);
    // Written again, the problem reads the same but for the header comments.
    EXPECT_EQ(withoutcomments(readtext(path)), withoutcomments(first));
    ++read_back;
  }
  // Without this the test would pass even if each edited text failed to read and the comparison
  // was not made once.
  EXPECT_GT(read_back, 10);
}

// A task call that the loader makes and the task refuses: the call's own
// error comes first, then the read reports an unknown error.
TEST_F(PtfReadTest, RefusedTaskCall)
{
  Sink errors;
  // Linked before the read, because the refused call's own message is seen only on this stream.
  link(ZLM_STREAM_ERR, errors);
  // An exponent of 1.5 for DPOW gets past the parser and is refused by the task, while
  // MalformedTexts shows PPOW with the same exponent stopping as a syntax error.
  EXPECT_EQ(read("Task\nConstraints\n    c [DPOW(3,1.5)]\n        + x\n        + x\n        + x\n"
                 "Variables\n    x\n"),
            ZLM_RES_ERR_UNKNOWN);
  // The last error is the one of the read, which has replaced the one from the refused call.
  EXPECT_EQ(lasterror(), "Unknown error.\n");
  EXPECT_NE(errors.all().find("ZLM_RES_ERR_"), std::string::npos) << errors.all();
}

// Through the data-file dispatch from a read function (as the worker reads
// a task sent to it): a fault of the text gives its own code, a refused task
// call the unknown error; a read empties the task first.
TEST_F(PtfReadTest, ReadThroughTheDispatch)
{
  struct Source {
    std::string text;
    size_t at = 0;
    static size_t read(void *handle, void *dest, size_t count)
    {
      // The handle is the Source itself, whose position moves on with each call, so the text may
      // be fetched in pieces of any size.
      auto *s = static_cast<Source *>(handle);
      // Limited to what is left of the text, so the copy stays inside the string and the result
      // becomes 0 once the text is used up.
      const size_t n = std::min(count, s->text.size() - s->at);
      std::memcpy(dest, s->text.data() + s->at, n);
      s->at += n;
      return n;
    }
  };
  auto readhandle = [&](const std::string &text) {
    // A new Source for each read starts again at the first byte; it lives on the stack until the
    // read has returned.
    Source source{text};
    return ZLM_readdatahandle(task, Source::read, &source, ZLM_DATA_FORMAT_PTF, ZLM_COMPRESS_NONE, nullptr);
  };
  ASSERT_EQ(readhandle("Task\nVariables\n    x\n    y\n"), 0) << lasterror();
  EXPECT_EQ(numvar(task), 2);
  ASSERT_EQ(readhandle("Task\nVariables\n    z\n"), 0) << lasterror();
  // One variable and not three: z has replaced x and y instead of being added to them.
  EXPECT_EQ(numvar(task), 1);
  EXPECT_EQ(readhandle("Task\nVariables\n    2z\n"), ZLM_RES_ERR_PTF_FORMAT);
  EXPECT_EQ(lasterror(), "Syntax error in an PTF file: 3:5: Invalid name.\n");
  EXPECT_EQ(readhandle("Task\nObjective\n    Minimize + q\n"), ZLM_RES_ERR_PTF_UNDEFINED_ITEM);
  // The same text as in RefusedTaskCall, so both ways of reading must end with the same code.
  EXPECT_EQ(readhandle("Task\nConstraints\n    c [DPOW(3,1.5)]\n        + x\n        + x\n        + x\n"
                       "Variables\n    x\n"),
            ZLM_RES_ERR_UNKNOWN);
}

TEST_F(PtfReadTest, NullArgumentsAndEmbeddedZero)
{
  EXPECT_EQ(ZLM_readptfstring(nullptr, "Task\n"), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_readptfstring(task, nullptr), ZLM_RES_ERR_NULL_POINTER);
  // The zero byte ends the text after x, so the line with y is not read and one variable remains.
  const char text[] = "Task\nVariables\n    x\n\0    y\n";
  EXPECT_EQ(ZLM_readptfstring(task, text), 0);
  EXPECT_EQ(numvar(task), 1);
}

// Every allocation of a read failing in turn gives ZLM_RES_ERR_SPACE and
// leaves nothing allocated (the fixture checks the environment at the end).
TEST_F(PtfReadTest, ShortOfMemory)
{
  // The text is short but has a linear row, a cone, a disjunction, an integer and a solution, so
  // the failing allocations also fall into the loading of these parts.
  const char *text = "Task t\nObjective\n    Minimize + x\nConstraints\n    c [0;1] + x + y\n"
                     "    k [QUAD(2)]\n        + x\n        + y\n"
                     "    d [OR]\n        [0] + x\n        [1;2] + y\n"
                     "Variables\n    x\n    y [0;]\nIntegers\n    y\nSolutions\n    Solution basic\n"
                     "        SolutionStatus optimal optimal\n        ProblemStatus feasible feasible\n"
                     "        Objective 1 1\n        Variables\n            x [basic] 1 0 0\n";
  // A task call short of memory reports its own code; the read then reports
  // an unknown error.
  EXPECT_GT(readshortofmemory(ZLM_readptfstring, text, ZLM_RES_ERR_UNKNOWN), 10);
}

}  // namespace
