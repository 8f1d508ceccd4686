// The OPF writer: its exact layout, the written form of names, line
// breaking, its refusals and stop, and round trips through the OPF reader
// (linear and quadratic terms, cones, integers, names, every bound kind,
// solutions and parameters) checked through the get functions.
#include "textformat_fixture.h"

#include <cmath>

namespace {

// Builds small optimization tasks through the C interface, writes them as OPF text, and either
// compares that text literally or reads it back into a second task and compares the two. The
// fixture helpers append named variables and constraints to the shared `task`, so the order of
// calls in a test fixes the indices used later for bounds, quadratic terms and cones. Header and
// hints are off at the start, which lets a literal comparison begin at the first character; tests
// that want those sections turn them on. Settings and model data accumulate within a test, so
// later checks depend on what earlier steps left in the task.
class OpfWriteTest : public TextFormatTest {
protected:
  void SetUp() override
  {
    TextFormatTest::SetUp();
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_HEADER, 0), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_HINTS, 0), 0);
  }
  void vars(std::vector<const char *> names)
  {
    // Taken before the append, so a second call continues the numbering: after `x` and `y`, a call
    // with `z` gives it index 2.
    const ZLMint32t first = numvar(task);
    ASSERT_EQ(ZLM_appendvars(task, static_cast<ZLMint32t>(names.size())), 0);
    for (size_t k = 0; k < names.size(); ++k) {
      const ZLMint32t j = first + static_cast<ZLMint32t>(k);
      ASSERT_EQ(ZLM_putvarname(task, j, names[k]), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_LO, 0, 0), 0);
    }
  }
  void con(const char *name, std::vector<std::pair<ZLMint32t, double>> terms, ZLMint32t bk,
           double lo, double up)
  {
    // The row count before the append is the index of the new row. Tests rely on this when they
    // address a row by number.
    const ZLMint32t i = numcon(task);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putconname(task, i, name), 0);
    std::vector<ZLMint32t> sub;
    std::vector<double> val;
    for (auto [j, v] : terms) {
      sub.push_back(j);
      val.push_back(v);
    }
    // An empty term list is allowed: the length is then 0 and `data()` may be null.
    ASSERT_EQ(ZLM_putarow(task, i, static_cast<ZLMint32t>(sub.size()), sub.data(), val.data()), 0);
    ASSERT_EQ(ZLM_putconbound(task, i, bk, lo, up), 0);
  }
  std::string write(const std::string &name = "m.opf")
  {
    const std::string path = tmpfile(name);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(ZLM_writedata(task, path.c_str()), 0);
    return readtext(path);
  }
};

TEST_F(OpfWriteTest, ExactLayout)
{
  vars({"x", "y"});
  // A coefficient of 1 or -1 is written as a bare sign, so the row reads `- x + y`. A ranged row
  // has its terms between the two bounds.
  con("c1", {{0, -1}, {1, 1}}, ZLM_BK_RA, 1, 4);
  EXPECT_EQ(write(),
            "[variables disallow_new_variables]\n"
            "  x y\n"
            "[/variables]\n\n"
            "[objective minimize][/objective]\n"
            "[constraints]\n"
            "  [con c1] 1 <= - x + y <= 4 [/con]\n"
            "[/constraints]\n\n"
            "[bounds]\n"
            "  [b] 0 <= x [/b]\n"
            "  [b] 0 <= y [/b]\n"
            "[/bounds]\n\n");

  // Every bound key, an empty ranged row, quadratic terms, a constant, a
  // cone, integers, hints and the header's version and problem name.
  vars({"z"});
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_FX, 5, 5), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_FR, 0, 0), 0);
  // The two number forms are covered together: 1e15 comes out in full digits, while the 1e-7 in
  // row `u` comes out as `1e-07`.
  ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_UP, 0, 1e15), 0);
  // A row without terms still gets both bounds, which leaves two blanks between the signs in `1 <=
  // <= 4`.
  con("r", {}, ZLM_BK_RA, 1, 4);
  con("f", {{0, 1}, {1, 2.5}}, ZLM_BK_FX, 4, 4);
  con("u", {{2, 1e-7}}, ZLM_BK_UP, 0, -3);
  con("v", {{1, 1}}, ZLM_BK_FR, 0, 0);
  con("l", {{0, 1}}, ZLM_BK_LO, -2, 0);
  ZLMint32t qi[] = {0, 1}, qj[] = {0, 0};
  // Entries are in the lower triangle, and the text puts 0.5 in front of the bracket. The diagonal
  // 2 stays `2 x ^ 2`, while the off-diagonal 1.5 stands for two symmetric entries and is written
  // doubled, as `3 y * x`.
  double qv[] = {2, 1.5};
  ASSERT_EQ(ZLM_putqobj(task, 2, qi, qj, qv), 0);
  ZLMint32t ci[] = {1}, cj[] = {1};
  double cv[] = {-1};
  // Row 4 is `v`, counting `c1` as row 0. Its bound is free, so the expected line holds just the
  // linear and quadratic terms with no relation sign.
  ASSERT_EQ(ZLM_putqconk(task, 4, 1, ci, cj, cv), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1), 0);
  ASSERT_EQ(ZLM_putcj(task, 1, -0.5), 0);
  ASSERT_EQ(ZLM_putcfix(task, -3), 0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  // The objective name goes in single quotes and the problem name in double quotes, so each test
  // name contains the quote character that has to be escaped in its place.
  ASSERT_EQ(ZLM_putobjname(task, "it's"), 0);
  // Member order carries meaning in a cone, so the list is deliberately unsorted and must appear
  // as `z,x,y`.
  ZLMint32t members[] = {2, 0, 1};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_PPOW, 0.25, 3, members), 0);
  ASSERT_EQ(ZLM_putconename(task, 0, "q"), 0);
  ASSERT_EQ(ZLM_putvartype(task, 2, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_HINTS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_HEADER, 1), 0);
  ASSERT_EQ(ZLM_puttaskname(task, "a \"b\""), 0);
  const std::string text = write();
  const std::string head = "[comment]\n   Written by ZOLMA version 12.0.2\n   Date ";
  // The text after this prefix is the current date, so only the fixed start is compared here and
  // the exact comparison resumes at the closing comment tag.
  ASSERT_EQ(text.substr(0, head.size()), head);
  // The hints can be checked by hand: the rows hold 2 + 0 + 2 + 1 + 1 + 1 = 7 linear entries, and
  // the objective's 2 quadratic entries plus 1 in row `v` give 3.
  EXPECT_EQ(text.substr(text.find("[/comment]")),
            "[/comment]\n\n"
            "[problemname]\"a \\\"b\\\"\"[/problemname]\n\n"
            "[hints]\n"
            "  [hint NUMVAR] 3 [/hint]\n"
            "  [hint NUMCON] 6 [/hint]\n"
            "  [hint NUMANZ] 7 [/hint]\n"
            "  [hint NUMQNZ] 3 [/hint]\n"
            "  [hint NUMCONE] 1 [/hint]\n"
            "[/hints]\n\n"
            "[variables disallow_new_variables]\n"
            "  x y z\n"
            "[/variables]\n\n"
            "[objective maximize 'it\\'s']\n"
            "    x - 0.5 y + 0.5 (2 x ^ 2 + 3 y * x ) - 3\n"
            "[/objective]\n"
            "[constraints]\n"
            "  [con c1] 1 <= - x + y <= 4 [/con]\n"
            "  [con r] 1 <=  <= 4 [/con]\n"
            "  [con f] x + 2.5 y = 4 [/con]\n"
            "  [con u] 1e-07 z <= -3 [/con]\n"
            "  [con v] y + 0.5 ( - y ^ 2 ) [/con]\n"
            "  [con l] -2 <= x [/con]\n"
            "[/constraints]\n\n"
            "[bounds]\n"
            "  [b] x = 5 [/b]\n"
            "  [b] y free [/b]\n"
            "  [b] z <= 1000000000000000 [/b]\n"
            "  [cone ppow '0.25' q] z,x,y [/cone]\n"
            "[/bounds]\n\n"
            "[integer]z\n[/integer]\n\n");
}

TEST_F(OpfWriteTest, WrittenNames)
{
  // Only the first name can stand bare. The others start with a digit, contain a blank, a tab, a
  // quote or a backslash, or spell `inf`. Inside quotes the tab stays a real tab with a backslash
  // in front of it.
  vars({"a_1", "2y", "a b", "t\tab", "inf", "q\"u\\"});
  const std::string plain = write();
  EXPECT_NE(plain.find("  a_1 \"2y\" \"a b\" \"t\\\tab\" \"inf\" \"q\\\"u\\\\\"\n"), std::string::npos)
      << plain;
  // An unnamed variable (or a duplicate) puts the prefix on every name of
  // its class.
  vars({""});
  const std::string prefixed = write();
  // Quoting follows the name without its prefix: `x1_2y` would start with a letter, yet it stays
  // quoted because `2y` needs quotes.
  EXPECT_NE(prefixed.find("  x0_a_1 \"x1_2y\" \"x2_a b\""), std::string::npos) << prefixed;
  // By the same rule the empty name of variable 6 is quoted, leaving only its prefix.
  EXPECT_NE(prefixed.find(" \"x6_\"\n"), std::string::npos);
  // Generic names: every name empty, quoted with its prefix.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_GENERIC_NAMES, 1), 0);
  // Set so that the check can tell the generic `obj` from the task's own objective name.
  ASSERT_EQ(ZLM_putobjname(task, "cost"), 0);
  con("c", {{0, 1}}, ZLM_BK_FR, 0, 0);
  const std::string generic = write();
  EXPECT_NE(generic.find("[objective minimize 'obj'][/objective]"), std::string::npos);
  EXPECT_NE(generic.find("  [con \"c0_\"] \"x0_\" [/con]"), std::string::npos) << generic;
  // Each class on its own: the constraint keeps its plain name.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_GENERIC_NAMES, 0), 0);
  // The variables still include an unnamed one and so keep their prefixes, while the single
  // constraint name is neither empty nor repeated.
  EXPECT_NE(write().find("  [con c] x0_a_1 [/con]"), std::string::npos);
}

TEST_F(OpfWriteTest, LineBreaks)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_LINE_LENGTH, 12), 0);
  vars({"aaaa", "bbbb", "cccc", "dddd", "eeee"});
  for (ZLMint32t j = 0; j < 5; ++j) ASSERT_EQ(ZLM_putcj(task, j, j + 1.0), 0);
  const std::string text = write();
  // Two blanks of indent plus `aaaa bbbb ` make 12 characters, which reaches the limit and ends
  // the line. The second line reaches 12 after `dddd ` too, but no break is made before the last
  // name.
  EXPECT_NE(text.find("[variables disallow_new_variables]\n  aaaa bbbb \n  cccc dddd eeee\n"),
            std::string::npos)
      << text;
  // In the objective the break falls before a term's sign, and the limit is not a hard maximum: `
  // + 2 bbbb + 3 cccc` has 18 characters.
  EXPECT_NE(text.find("[objective minimize]\n    aaaa\n + 2 bbbb + 3 cccc\n + 4 dddd + 5 eeee\n"),
            std::string::npos)
      << text;
  // Line lengths of 0 still end every list.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_LINE_LENGTH, 0), 0);
  EXPECT_NE(write().find("\n  aaaa \n  bbbb \n  cccc \n  dddd eeee\n"), std::string::npos);
}

// Everything the format holds survives a write and a read.
TEST_F(OpfWriteTest, RoundTrip)
{
  // The last name holds quotes, a blank and the brackets that delimit OPF sections, so it survives
  // only if writer and reader agree on quoting.
  vars({"x", "y", "z", "w", "s", "'odd' [name]"});
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_UP, 0, 7.5), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_FX, -1, -1), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 3, ZLM_BK_FR, 0, 0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 4, ZLM_BK_RA, -2, 1e-9), 0);
  // One third has no finite decimal form, and the comparison below is exact, so the written digits
  // must restore the same double.
  con("c1", {{0, 1}, {1, -2}}, ZLM_BK_RA, -1, 1.0 / 3);
  con("c2", {{3, 4}}, ZLM_BK_FX, 2, 2);
  con("c 3", {{5, 1}}, ZLM_BK_UP, 0, 6);
  con("c4", {{2, 1}}, ZLM_BK_LO, -5, 0);
  con("c5", {{4, 1}}, ZLM_BK_FR, 0, 0);
  // Two off-diagonal entries are included, so the reader has to undo the doubling that the writer
  // applies to them.
  ZLMint32t qi[] = {0, 1, 3}, qj[] = {0, 0, 2};
  double qv[] = {2, -1.5, 0.25};
  ASSERT_EQ(ZLM_putqobj(task, 3, qi, qj, qv), 0);
  ZLMint32t ki[] = {1, 4}, kj[] = {1, 0};
  double kv[] = {3, 0.5};
  ASSERT_EQ(ZLM_putqconk(task, 1, 2, ki, kj, kv), 0);
  // Gives both signs and, at j = 2, a zero cost. At j = 5 the product is 0.30000000000000004,
  // which a short decimal form would lose.
  for (ZLMint32t j = 0; j < 6; ++j) ASSERT_EQ(ZLM_putcj(task, j, 0.1 * (j - 2)), 0);
  ASSERT_EQ(ZLM_putcfix(task, 1e-5), 0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putobjname(task, "o'b\\j"), 0);
  ASSERT_EQ(ZLM_puttaskname(task, " my [problem] "), 0);
  ZLMint32t k1[] = {3, 0, 1}, k2[] = {2, 4, 5};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_RQUAD, 0, 3, k1), 0);
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_DPOW, 0.7, 3, k2), 0);
  ASSERT_EQ(ZLM_putconename(task, 0, "k"), 0);
  ASSERT_EQ(ZLM_putconename(task, 1, "p"), 0);
  ASSERT_EQ(ZLM_putvartype(task, 4, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putvartype(task, 1, ZLM_VAR_TYPE_INT), 0);

  // Solutions: the interior one with conic duals, the basic one, the
  // integer one with levels only.
  const double xitr[] = {1, 2, -1, 0.5, 1e-9, 3}, snx[] = {0, 0.25, 0, 0, -1, 0};
  const ZLMint32t skbas[] = {ZLM_SK_BAS, ZLM_SK_UPR, ZLM_SK_FIX, ZLM_SK_SUPBAS, ZLM_SK_LOW, ZLM_SK_BAS};
  // One dual value per constraint, hence five entries against the six of the variable arrays.
  const double y[] = {1.5, -2, 0, 0, 1};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITR, xitr), 0);
  ASSERT_EQ(ZLM_putsnx(task, ZLM_SOL_ITR, snx), 0);
  ASSERT_EQ(ZLM_putskx(task, ZLM_SOL_BAS, skbas), 0);
  ASSERT_EQ(ZLM_puty(task, ZLM_SOL_BAS, y), 0);
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, xitr), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_SOLUTIONS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_PARAMETERS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 3), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_REL_GAP, 1.25e-9), 0);
  // With the header on, the reader also has to get past the comment block and its date.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_HEADER, 1), 0);

  ASSERT_EQ(roundtrip("r.opf"), 0) << written;
  // The counts are fatal checks because the loops below index both tasks by them.
  ASSERT_EQ(numvar(other), 6);
  ASSERT_EQ(numcon(other), 5);
  for (ZLMint32t j = 0; j < 6; ++j) {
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
    EXPECT_EQ(q(other, i), q(task, i));
    Bound a{}, b{};
    ZLM_getconbound(task, i, &a.key, &a.lo, &a.up);
    ZLM_getconbound(other, i, &b.key, &b.lo, &b.up);
    EXPECT_EQ(a, b) << i;
  }
  EXPECT_EQ(c(other), c(task));
  EXPECT_EQ(cfix(other), cfix(task));
  EXPECT_EQ(q(other), q(task));
  EXPECT_EQ(sense(other), ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  EXPECT_EQ(objname(other), "o'b\\j");
  EXPECT_EQ(taskname(other), " my [problem] ");
  ASSERT_EQ(numcone(other), 2);
  for (ZLMint32t k = 0; k < 2; ++k) {
    const Cone a = cone(task, k), b = cone(other, k);
    EXPECT_EQ(b.type, a.type);
    EXPECT_EQ(b.par, a.par);
    EXPECT_EQ(b.members, a.members);
    EXPECT_EQ(conename(other, k), conename(task, k));
  }
  EXPECT_EQ(xx(other, ZLM_SOL_ITR), xx(task, ZLM_SOL_ITR));
  double snx2[6];
  ASSERT_EQ(ZLM_getsnx(other, ZLM_SOL_ITR, snx2), 0);
  EXPECT_EQ(std::vector<double>(snx2, snx2 + 6), std::vector<double>(snx, snx + 6));
  EXPECT_EQ(skx(other, ZLM_SOL_BAS), skx(task, ZLM_SOL_BAS));
  double y2[5];
  ASSERT_EQ(ZLM_gety(other, ZLM_SOL_BAS, y2), 0);
  EXPECT_EQ(std::vector<double>(y2, y2 + 5), std::vector<double>(y, y + 5));
  EXPECT_EQ(xx(other, ZLM_SOL_ITG), xx(task, ZLM_SOL_ITG));
  // The starting zeros differ from the expected 3 and 1.25e-9, so a read that left `log` or `gap`
  // untouched would fail.
  ZLMint32t log = 0, optimizer = 0;
  double gap = 0;
  ZLM_getintparam(other, ZLM_IPAR_LOG, &log);
  ZLM_getintparam(other, ZLM_IPAR_OPTIMIZER, &optimizer);
  ZLM_getdouparam(other, ZLM_DPAR_INTPNT_TOL_REL_GAP, &gap);
  EXPECT_EQ(log, 3);
  EXPECT_EQ(optimizer, ZLM_OPTIMIZER_INTPNT);
  EXPECT_EQ(gap, 1.25e-9);
  // A parameter with named values is written by name, not by number.
  EXPECT_NE(written.find("    [p ZLM_IPAR_OPTIMIZER] ZLM_OPTIMIZER_INTPNT [/p]\n"), std::string::npos);
  // Only status keys and duals were put into the basic solution, never a solution status, so it is
  // written as UNKNOWN.
  EXPECT_NE(written.find("  [solution basic status=UNKNOWN]\n    # Variable solution\n"),
            std::string::npos);
}

TEST_F(OpfWriteTest, RefusalsAndStop)
{
  vars({"x", "y"});
  int64_t dom = 0;
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 2, &dom), 0);
  ASSERT_EQ(ZLM_appendafes(task, 2), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 2, 0, nullptr), 0);
  const std::string path = tmpfile("acc.opf");
  EXPECT_EQ(ZLM_writedata(task, path.c_str()),
            ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_AFFINE_CONIC_CONSTRAINTS);
  EXPECT_EQ(lasterror(), "The file format does not support a problem with affine conic "
                         "constraints. Use the PTF format instead.\n");
  // The refusal comes before any model text is written, so no partial file is left with content.
  EXPECT_EQ(readtext(path), "");
  // This setting stays on for the rest of the test. The callback check below needs it, since the
  // task still holds the affine conic constraint and would otherwise be refused before reaching
  // the constraints.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, 1), 0);
  ASSERT_EQ(roundtrip("acc.opf"), 0);
  EXPECT_EQ(numvar(other), 2);

  // A progress callback that asks to stop ends the write in the constraints.
  con("c", {{0, 1}}, ZLM_BK_LO, 0, 0);
  // Returns 1 for the OPF writing code and 0 for any other; a nonzero answer asks for the stop.
  const auto stop = [](ZLMtask_t, void *, ZLMint32t code, const double *, const ZLMint32t *,
                       const int64_t *) -> ZLMint32t { return code == ZLM_CALLBACK_WRITE_OPF; };
  ASSERT_EQ(ZLM_putcallbackfunc(task, stop, nullptr), 0);
  EXPECT_EQ(ZLM_writedata(task, path.c_str()), ZLM_RES_TRM_USER_CALLBACK);
  // The last 14 characters are the section's opening tag and its newline: text written before the
  // stop remains, and no constraint line follows.
  EXPECT_EQ(readtext(path).substr(readtext(path).size() - 14), "[constraints]\n");
}

}  // namespace
