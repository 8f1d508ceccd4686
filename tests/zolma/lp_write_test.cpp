// The LP writer: its exact layout, generic names, line breaking, the LP
// name rules (invalid names refused, keyword names quoted so that they read
// back), its refusals, and a round trip through the LP reader.
#include "textformat_fixture.h"

namespace {

// Builds small problems in the fixture's task, writes them as LP files and checks the text, the
// result code or the last error message. The helpers append one variable or constraint at a time,
// so variables must exist before a constraint that refers to them, and indices follow the order of
// the calls. Refusal cases put right one fault and write again, which also pins the order of the
// writer's checks. The quoting and round-trip cases read the file into a second task, other, and
// compare it with the source.
class LpWriteTest : public TextFormatTest {
protected:
  // Hands back the writer's code unasserted, so that refusals can be tested too. The text is
  // replaced on every call, whatever the code.
  ZLMrescodee write(std::string *text, const std::string &name = "m.lp")
  {
    const std::string path = tmpfile(name);
    const ZLMrescodee r = ZLM_writedata(task, path.c_str());
    *text = readtext(path);
    return r;
  }
  // The count before the append is the new variable's index. A failing ASSERT leaves only this
  // helper, and the calling test goes on.
  void var(const char *name, ZLMint32t bk, double lo, double up, double cj)
  {
    const ZLMint32t j = numvar(task);
    ASSERT_EQ(ZLM_appendvars(task, 1), 0);
    ASSERT_EQ(ZLM_putvarname(task, j, name), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, bk, lo, up), 0);
    ASSERT_EQ(ZLM_putcj(task, j, cj), 0);
  }
  // Only the length of sub is passed on, so val must hold as many values.
  void con(const char *name, std::vector<ZLMint32t> sub, std::vector<double> val, ZLMint32t bk,
           double lo, double up)
  {
    const ZLMint32t i = numcon(task);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putconname(task, i, name), 0);
    ASSERT_EQ(ZLM_putarow(task, i, static_cast<ZLMint32t>(sub.size()), sub.data(), val.data()), 0);
    ASSERT_EQ(ZLM_putconbound(task, i, bk, lo, up), 0);
  }
  // Every bound key of variables and constraints (but ranged constraints),
  // quadratic terms, integers and names that need quotes.
  void mixedtask()
  {
    // These five get indices 0 to 4 in this order; the quadratic terms, rows and types below refer
    // to them by number.
    var("x", ZLM_BK_LO, 0, 1e30, 1);
    var("y", ZLM_BK_UP, -1e30, 4, -2.5);
    var("end", ZLM_BK_FX, 3, 3, 0);
    var("z", ZLM_BK_FR, 0, 0, 1e-7);
    var(")w", ZLM_BK_RA, -1, 2, 3);
    ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
    ASSERT_EQ(ZLM_putobjname(task, "my obj"), 0);
    ASSERT_EQ(ZLM_putcfix(task, -4), 0);
    // Lower triangle entries (0,0) = 2 and (1,0) = 1.5. Inside [ ]/2 the diagonal keeps its value,
    // 2 x ^ 2, while the off-diagonal one stands for two symmetric entries and is written doubled,
    // 3 y * x.
    ZLMint32t qi[] = {0, 1}, qj[] = {0, 0};
    double qv[] = {2, 1.5};
    ASSERT_EQ(ZLM_putqobj(task, 2, qi, qj, qv), 0);
    con("c1", {0, 1}, {1, -2}, ZLM_BK_LO, 1, 0);
    con("c2", {2, 3}, {1, 1}, ZLM_BK_FX, 4, 4);
    con("c3", {1}, {1}, ZLM_BK_UP, 0, 5);
    con("c4", {3}, {1}, ZLM_BK_FR, 0, 0);
    con("c5", {0}, {1}, ZLM_BK_UP, 0, 6);
    // Entry (3,3) = -1 goes to constraint 4, which is c5, and shows as - z ^ 2 inside its
    // brackets.
    ZLMint32t ci[] = {3}, cj[] = {3};
    double cv[] = {-1};
    ASSERT_EQ(ZLM_putqconk(task, 4, 1, ci, cj, cv), 0);
    ASSERT_EQ(ZLM_putvartype(task, 1, ZLM_VAR_TYPE_INT), 0);
    ASSERT_EQ(ZLM_putvartype(task, 3, ZLM_VAR_TYPE_INT), 0);
  }
};

TEST_F(LpWriteTest, ExactLayout)
{
  mixedtask();
  std::string text;
  ASSERT_EQ(write(&text), 0);
  // Coefficients of 1 are left unwritten, but the zero cost of "end" is kept. The free row c4
  // becomes <= +infinity, which keeps it in the file.
  EXPECT_EQ(text,
            "\\ Created by ZOLMA version 12.0.2\n"
            "maximize\n"
            " \"my obj\":  + x - 2.5 y + 0 \"end\" + 1e-07 z + 3 \")w\" + [ + 2 x ^ 2 + 3 y * x ]/2"
            " - 4\n"
            "subject to\n"
            " c1:  + x - 2 y >= 1\n"
            " c2:  + \"end\" + z = 4\n"
            " c3:  + y <= 5\n"
            " c4:  + z <= +infinity\n"
            " c5:  + x + [ - z ^ 2 ]/2 <= 6\n"
            "bounds\n"
            " 0 <= x <= +infinity\n"
            " -infinity <= y <= 4\n"
            " 3 <= \"end\" <= 3\n"
            " z free\n"
            " -1 <= \")w\" <= 2\n"
            "general\n"
            "  y z\n"
            "end\n");
}

TEST_F(LpWriteTest, GenericNamesAndLineBreaks)
{
  // No names are given and no constraints exist, so the first write is refused and the later text
  // has no "subject to" section.
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_putvarboundsliceconst(task, 0, 3, ZLM_BK_LO, 0, 1e30), 0);
  const double c[] = {2, 0, -1};
  ASSERT_EQ(ZLM_putcslice(task, 0, 3, c), 0);
  ASSERT_EQ(ZLM_putcfix(task, 5), 0);
  std::string text;
  EXPECT_EQ(write(&text), ZLM_RES_ERR_WRITE_LP_INVALID_VAR_NAMES);
  EXPECT_EQ(lasterror(), "Variable name '' (0) is not a valid LP name. Cannot write valid LP file.\n");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_GENERIC_NAMES, 1), 0);
  ASSERT_EQ(write(&text), 0);
  EXPECT_EQ(text,
            "\\ Created by ZOLMA version 12.0.2\n"
            "minimize\n"
            " obj:  + 2 x0 + 0 x1 - x2 + 5\n"
            "bounds\n"
            " 0 <= x0 <= +infinity\n"
            " 0 <= x1 <= +infinity\n"
            " 0 <= x2 <= +infinity\n"
            "end\n");

  // Width 40: a line is broken before the first term that starts after the
  // width has been exceeded; so is the general section.
  ASSERT_EQ(ZLM_appendvars(task, 9), 0);
  ASSERT_EQ(ZLM_putvarboundsliceconst(task, 0, 12, ZLM_BK_LO, 0, 1e30), 0);
  // Equal costs make the breaks easy to count: " obj: " takes 6 characters and " + 1000.5 x0"
  // takes 12. Two terms reach 30 and the third 42, past 40, so x3 starts a new line; there three
  // terms reach 36 and a fourth 48.
  for (ZLMint32t j = 0; j < 12; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, 1000.5), 0);
    ASSERT_EQ(ZLM_putvartype(task, j, ZLM_VAR_TYPE_INT), 0);
  }
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_LP_LINE_WIDTH, 40), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_LP_FULL_OBJ, 0), 0);
  ASSERT_EQ(write(&text), 0);
  EXPECT_NE(text.find(" obj:  + 1000.5 x0 + 1000.5 x1 + 1000.5 x2\n"
                      " + 1000.5 x3 + 1000.5 x4 + 1000.5 x5 + 1000.5 x6\n"
                      " + 1000.5 x7 + 1000.5 x8 + 1000.5 x9 + 1000.5 x10\n"
                      " + 1000.5 x11 + 5\n"),
            std::string::npos)
      << text;
  // With its two leading blanks this line is 39 characters long, so it just stays whole at width
  // 40.
  EXPECT_NE(text.find("general\n  x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 x11\nend\n"), std::string::npos)
      << text;
}

// Names the LP format cannot carry are refused; names the reader would take
// for keywords, or that start with a byte no plain name starts with, are
// quoted and read back unchanged.
TEST_F(LpWriteTest, NameRules)
{
  // A quote inside a plain name passes, as in a"b, but )a" is refused: its first byte calls for
  // quotes, and the quote it holds would end them early.
  struct Case {
    const char *name;
    bool valid;
  } cases[] = {
      {"a_b.c", true}, {"x!#$%&'(),/;?@_`{}|~", true}, {"end", true},  {"Subject", true},
      {"s.t.", true},  {")w", true},                   {"/v", true},   {"INF", true},
      {"a\"b", true},  {"", false},                    {"2x", false},  {"x[1]", false},
      {".a", false},   {"a b", false},                 {"\xc3\xa9", false}, {"\"a", false},
      {")a\"", false}, {"x:y", false},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    // A new task for each case keeps the tested variable at index 0, with no earlier name beside
    // it.
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    var(cs.name, ZLM_BK_LO, 0, 1e30, 1);
    con("c", {0}, {1}, ZLM_BK_UP, 0, 1);
    // An integer variable is also listed in the general section, where an unquoted "end" would
    // read as the end of the file.
    ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
    std::string text;
    const ZLMrescodee r = write(&text);
    if (!cs.valid) {
      EXPECT_EQ(r, ZLM_RES_ERR_WRITE_LP_INVALID_VAR_NAMES);
      continue;
    }
    ASSERT_EQ(r, 0);
    // Relies on tmpfile giving the same path for "m.lp", the default name in write.
    ASSERT_EQ(ZLM_readdata(other, tmpfile("m.lp").c_str()), 0) << text;
    ASSERT_EQ(numvar(other), 1) << text;
    EXPECT_EQ(varname(other, 0), cs.name);
    EXPECT_EQ(vartype(other, 0), ZLM_VAR_TYPE_INT);
  }
}

TEST_F(LpWriteTest, Refusals)
{
  // The helpers assert that naming succeeds, so both clashes are left for the writer to find. With
  // both present, the variables are reported first.
  var("x", ZLM_BK_LO, 0, 1e30, 1);
  var("x", ZLM_BK_LO, 0, 1e30, 1);
  con("c", {0}, {1}, ZLM_BK_UP, 0, 1);
  con("c", {1}, {1}, ZLM_BK_UP, 0, 1);
  std::string text;
  EXPECT_EQ(write(&text), ZLM_RES_ERR_WRITE_LP_DUPLICATE_VAR_NAMES);
  EXPECT_EQ(lasterror(), "Variable 1 and 0 have the same name ('x'). Cannot write valid LP File.\n");
  ASSERT_EQ(ZLM_putvarname(task, 1, "y"), 0);
  EXPECT_EQ(write(&text), ZLM_RES_ERR_WRITE_LP_DUPLICATE_CON_NAMES);
  EXPECT_EQ(lasterror(), "Constraint 1 and 0 have the same name ('c'). Cannot write valid LP File.\n");
  // Renaming to 2c removes the clash and brings in a name that starts with a digit.
  ASSERT_EQ(ZLM_putconname(task, 1, "2c"), 0);
  EXPECT_EQ(write(&text), ZLM_RES_ERR_WRITE_LP_INVALID_CON_NAMES);
  EXPECT_EQ(lasterror(), "Constraint name '2c' (1) is not a valid LP name. Cannot write valid LP File.\n");
  EXPECT_EQ(text, "");
  // Ranged constraints are refused also when incompatible items may be left
  // out.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, 1), 0);
  // Constraint 1 is still called 2c here, so the ranged refusal has to come before the check of
  // constraint names.
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, 0, 1), 0);
  EXPECT_EQ(write(&text), ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_RANGED_CONSTRAINTS);
  EXPECT_EQ(lasterror(),
            "The specified file format does not support a problem with ranged constraints.\n");
  // Legacy cones are left out then.
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, 0, 1), 0);
  // The invalid name must go now, since the next write is expected to succeed.
  ASSERT_EQ(ZLM_putconname(task, 1, "d"), 0);
  ZLMint32t members[] = {0, 1};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0, 2, members), 0);
  EXPECT_EQ(write(&text), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, 0), 0);
  EXPECT_EQ(write(&text), ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_CONES);
  // Constraints without variables.
  ASSERT_EQ(ZLM_deletetask(&task), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  // Generic names rule out a refusal over the unnamed constraint, leaving the lack of variables as
  // the cause.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_GENERIC_NAMES, 1), 0);
  EXPECT_EQ(write(&text), ZLM_RES_ERR_LP_EMPTY);
}

TEST_F(LpWriteTest, RoundTrip)
{
  mixedtask();
  ASSERT_EQ(roundtrip("r.lp.gz"), 0);
  ASSERT_EQ(numvar(other), 5);
  ASSERT_EQ(numcon(other), 5);
  // Comparing by index also checks the order. The objective lists all five variables in index
  // order, the zero-cost one included, before any constraint mentions them.
  for (ZLMint32t j = 0; j < 5; ++j) {
    EXPECT_EQ(varname(other, j), varname(task, j));
    EXPECT_EQ(vartype(other, j), vartype(task, j));
    Bound a{}, b{};
    ZLM_getvarbound(task, j, &a.key, &a.lo, &a.up);
    ZLM_getvarbound(other, j, &b.key, &b.lo, &b.up);
    EXPECT_EQ(a, b) << j;
  }
  for (ZLMint32t i = 0; i < 5; ++i) {
    EXPECT_EQ(conname(other, i), conname(task, i));
    EXPECT_EQ(row(other, i), row(task, i));
    // For c5 the -1 written over /2 must come back as -1, not halved or doubled.
    EXPECT_EQ(q(other, i), q(task, i));
    Bound a{}, b{};
    ZLM_getconbound(task, i, &a.key, &a.lo, &a.up);
    ZLM_getconbound(other, i, &b.key, &b.lo, &b.up);
    EXPECT_EQ(a, b) << i;
  }
  EXPECT_EQ(objname(other), "my obj");
  EXPECT_EQ(sense(other), ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  EXPECT_EQ(c(other), c(task));
  EXPECT_EQ(cfix(other), -4);
  EXPECT_EQ(q(other), q(task));
}

}  // namespace
