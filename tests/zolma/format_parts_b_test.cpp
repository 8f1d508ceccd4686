// Text formats at their edges: the PTF constraint-block and domain faults
// with their messages and positions, PTF domains read into the task, LP
// tokens that must be exactly "2" or a valid byte, and the OPF writer's
// one-name lists, empty solutions section and number forms.
#include "textformat_fixture.h"

#include <cmath>
#include <limits>

namespace {

class FormatEdgeTest : public TextFormatTest {
protected:
  std::string write(const std::string &name)
  {
    const std::string path = tmpfile(name);
    EXPECT_EQ(ZLM_writedata(task, path.c_str()), 0);
    return readtext(path);
  }
};

struct Fault {
  const char *text;
  const char *message;
};

// Each malformed constraints section fails with ZLM_RES_ERR_PTF_FORMAT at
// the position of the next unread byte, and nothing reaches the task.
TEST_F(FormatEdgeTest, PtfConstraintBlockFaults)
{
  const std::string v = "Variables\n    x\n    y\n    v [QUAD(3)]\n";
  const Fault cases[] = {
      {"    c [0;1] + v[1 ]\n", "3:18: Expected ']'."},
      {"    c [0;1] + v[1\n", "3:18: Expected ']'."},
      {"    [OR]\n        [OR]\n", "4:13: OR section is not allowed here."},
      {"    d [OR]\n        [AND]\n            [AND]\n", "5:18: AND section is not allowed here."},
      {"    d [OR] + x\n", "3:12: Expected a list of disjunction clauses."},
      {"    d [OR]\n        [AND] + x\n", "4:15: Expected a list of affine constraints."},
      {"    c [ZERO(0)] + x\n", "3:17: Expected empty constraint."},
      {"    c [QUAD(2)]\n        r: + x\n        r: + y\n", "5:11: Duplicate constraint name."},
      {"    c [QUAD(2)]\n        r: + x\n        s: + y\n    r [0;1] + x\n",
       "6:13: Duplicate constraint name."},
      {"    c [QUAD(2)]\n        r: + x\n        s: + y\n    r [0;1]\n",
       "7:1: Duplicate constraint name."},
      {"    c [0;1] + x; + y\n", "3:18: Invalid expression."},
      {"    c [QUAD(2)]\n", "4:1: Empty constraint block."},
      {"    c [QUAD(2)]\n        r + x\n        s: + y\n", "4:11: Expected a constraint row."},
      {"    c [QUAD(2)]\n        r: + x\n            + y\n      s: + y\n",
       "6:7: Invalid indentation."},
      {"    c [QUAD(2)]\n        r: + x;\n        s: + y\n", "4:16: Invalid indentation."},
      {"    c [PEXP(3)]\n", "3:12: Invalid bound definition."},
      {"    c [QUAD(2) ]\n", "3:15: Invalid bound definition."},
      {"    c [5 ] + x\n", "3:9: Invalid bound definition."},
      {"    c [-inf] + x\n", "3:12: Invalid bound definition."},
      {"    c [RQUAD(1)]\n", "3:16: Invalid cone size."},
      {"    c [PPOW(3;0.2,0.3,0.5)]\n", "3:27: Invalid cone parameter list."},
  };
  for (const Fault &f : cases) {
    SCOPED_TRACE(f.text);
    ASSERT_EQ(ZLM_readptfstring(task, ("Task\nConstraints\n" + std::string(f.text) + v).c_str()),
              ZLM_RES_ERR_PTF_FORMAT);
    EXPECT_EQ(lasterror(), "Syntax error in an PTF file: " + std::string(f.message) + "\n");
    EXPECT_EQ(numvar(task), 0);
  }
  // A zero-size block must end its line: the end of the input does not do.
  EXPECT_EQ(ZLM_readptfstring(task, "Task\nConstraints\n    c [ZERO(0)]"), ZLM_RES_ERR_PTF_FORMAT);
  EXPECT_EQ(lasterror(), "Syntax error in an PTF file: 3:16: Expected empty constraint.\n");
  // A constant directly followed by ";" reads the ";" as a name.
  EXPECT_EQ(ZLM_readptfstring(task, "Task\nObjective\n    Minimize + 2;\n"),
            ZLM_RES_ERR_PTF_FORMAT);
  EXPECT_EQ(lasterror(), "Syntax error in an PTF file: 3:17: Invalid name.\n");
}

struct RowBound {
  const char *domain;
  ZLMint32t key = -1;
  double lo, up;
};

// Bracketed bounds on one-row blocks: every written form and the bound key
// it gives; the signs written before "inf" play no part.
TEST_F(FormatEdgeTest, PtfBoundDomains)
{
  const double inf = 1e30;
  const RowBound cases[] = {
      {"[]", ZLM_BK_FR, -inf, inf},          {"[;]", ZLM_BK_FR, -inf, inf},
      {"[-inf;+inf]", ZLM_BK_FR, -inf, inf}, {"[inf;inf]", ZLM_BK_FR, -inf, inf},
      {"[;5]", ZLM_BK_UP, -inf, 5},          {"[+inf;-5]", ZLM_BK_UP, -inf, -5},
      {"[5;]", ZLM_BK_LO, 5, inf},           {"[5]", ZLM_BK_FX, 5, 5},
      {"[ - 1; 2 ]", ZLM_BK_RA, -1, 2},      {"[-1.5e1;-inf]", ZLM_BK_LO, -15, inf},
  };
  for (const RowBound &cs : cases) {
    SCOPED_TRACE(cs.domain);
    ASSERT_EQ(ZLM_readptfstring(task, ("Task\nConstraints\n    c " + std::string(cs.domain) +
                                       " + x\nVariables\n    x\n")
                                          .c_str()),
              0)
        << lasterror();
    ASSERT_EQ(numcon(task), 1);
    ZLMint32t key = -1;
    double lo = 0, up = 0;
    ASSERT_EQ(ZLM_getconbound(task, 0, &key, &lo, &up), 0);
    EXPECT_EQ(key, cs.key);
    if (cs.key != ZLM_BK_FR && cs.key != ZLM_BK_UP) EXPECT_EQ(lo, cs.lo);
    if (cs.key != ZLM_BK_FR && cs.key != ZLM_BK_LO) EXPECT_EQ(up, cs.up);
  }
  // A block of size 1 without a row line gets one empty row, named after
  // the block; an "[OR]" without deeper lines is a disjunction without
  // clauses, and two nameless ones do not collide.
  ASSERT_EQ(ZLM_readptfstring(task,
                              "Task\nConstraints\n    e [0;1]\n    [OR]\n    [OR]\n"
                              "Variables\n    x\n"),
            0)
      << lasterror();
  ASSERT_EQ(numcon(task), 1);
  EXPECT_EQ(conname(task, 0), "e");
  EXPECT_EQ(row(task, 0).size(), 0u);
  int64_t ndjc = -1;
  ASSERT_EQ(ZLM_getnumdjc(task, &ndjc), 0);
  EXPECT_EQ(ndjc, 2);
}

struct LpFault {
  const char *text;
  ZLMrescodee code;
  const char *message;
};

// The exponent and divisor of a bracket must be the integer token 2; a
// control byte cannot begin a token; bytes of 0x80 and above may stand in
// a comment; a second bounds section is where the end is due.
TEST_F(FormatEdgeTest, LpExactTokens)
{
  const LpFault cases[] = {
      {"min\n [ x ^ 02 ]\nend", ZLM_RES_ERR_LP_FILE_FORMAT,
       "Syntax error in an LP file at: 1:7.\n"},
      {"min\n [ x ^ 2.0 ]\nend", ZLM_RES_ERR_LP_FILE_FORMAT,
       "Syntax error in an LP file at: 1:7.\n"},
      {"min\n [ x ^ 2 ] / 2.0\nend", ZLM_RES_ERR_LP_FILE_FORMAT,
       "Syntax error in an LP file at: 1:13.\n"},
      {"min\n x \001\nend", ZLM_RES_ERR_LP_FILE_FORMAT, "Syntax error in an LP file at: 1:3.\n"},
      {"min\n x\nst\n c: x >= 1\nbounds\n x <= 4\nbounds\n x >= 1\nend",
       ZLM_RES_ERR_READ_LP_MISSING_END_TAG,
       "Syntax error in LP file on line: 6. Missing End tag?\n"},
      {"min\n 3 x * y\nend", ZLM_RES_ERR_READ_LP_MISSING_END_TAG,
       "Syntax error in LP file on line: 1. Missing End tag?\n"},
  };
  for (const LpFault &f : cases) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(ZLM_readlpstring(task, f.text), f.code);
    EXPECT_EQ(lasterror(), f.message);
  }
  ASSERT_EQ(
      ZLM_readlpstring(other, "min\n x \\ caf\xc3\xa9 \x01\nst\n x + - y - + z - - w >= 1\nend"), 0)
      << lasterror(other);
  EXPECT_EQ(row(other, 0),
            (std::vector<std::pair<ZLMint32t, double>>{{0, 1}, {1, -1}, {2, -1}, {3, 1}}));
}

// One name follows its tag directly; without solutions the section is two
// lines; doubles in their shortest round-trip form.
TEST_F(FormatEdgeTest, OpfSmallForms)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_HEADER, 0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_HINTS, 0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_SOLUTIONS, 1), 0);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_putvarname(task, 0, "x"), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_FR, 0, 0), 0);
  ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 0.5), 0);
  EXPECT_EQ(write("one.opf"),
            "[variables disallow_new_variables]x\n[/variables]\n\n"
            "[objective minimize]\n    0.5 x\n[/objective]\n"
            "[bounds]\n  [b] x free [/b]\n[/bounds]\n\n"
            "[integer]x\n[/integer]\n\n"
            "[solutions]\n[/solutions]\n");

  const std::pair<double, const char *> numbers[] = {
      {1e20, "1e+20"},        {1e16, "1e+16"}, {1e15, "1000000000000000"},
      {100, "100"},           {0.5, "0.5"},    {1.5e-5, "1.5e-05"},
      {0.0001, "0.0001"},     {-0.1, "-0.1"},  {1.0 / 3, "0.3333333333333333"},
      {-2.5e300, "-2.5e+300"}};
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_SOLUTIONS, 0), 0);
  ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_CONT), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 0), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_DATA_TOL_AIJ_HUGE, 1e301), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_DATA_TOL_AIJ_LARGE, 1e301), 0);
  for (const auto &[value, text] : numbers) {
    SCOPED_TRACE(text);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    const ZLMint32t i = numcon(task) - 1, j = 0;
    ASSERT_EQ(ZLM_putarow(task, i, 1, &j, &value), 0);
    ASSERT_EQ(ZLM_putconname(task, i, ("c" + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_FR, 0, 0), 0);
    const std::string out = write("num.opf");
    const std::string expected = "  [con c" + std::to_string(i) + "] " +
                                 (value < 0 ? "- " + std::string(text + 1) : std::string(text)) +
                                 " x [/con]\n";
    EXPECT_NE(out.find(expected), std::string::npos) << out;
  }
}

}  // namespace
