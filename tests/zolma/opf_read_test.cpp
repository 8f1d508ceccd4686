// The OPF reader: the tokenizer's tokens and tag checks, the sections
// (objective and constraint expressions, bound lines, cones, integer and
// variable order, solutions, problem name and vendor parameters), the
// loader's conversions, and every reader error with its code and position.
#include "textformat_fixture.h"

#include "zolma/formats/zolmaropf.h"

#include <cmath>

namespace {

using kind = ropf_token_kind;

class OpfReadTest : public TextFormatTest {
protected:
  // Parses the text into the fixture's task and returns the reader's code, so a test can expect
  // success or a particular error.
  ZLMrescodee read(const std::string &text) { return ZLM_readopfstring(task, text.c_str()); }
};

// ---- Tokens ------------------------------------------------------------------------------

// The kinds and texts of the tokens of a text read in normal mode.
std::vector<std::pair<kind, std::string>> tokens(const std::string &text)
{
  // The tokenizer is tested without a task, so it needs an environment of its own.
  sysenvt *sys = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::vector<std::pair<kind, std::string>> out;
  {
    // The inner block ends the lifetime of the readers and the tokenizer, which were given the
    // environment, before it is destroyed below. Moving the destroy call into the block would
    // break that order.
    ZLM::IO::StringReader source(text, sys);
    ZLM::IO::BufferedReader in(source, 64);
    ropf_tokenizer t(in, sys);
    // An empty name is pushed as the outermost level of the tag stack, beneath the tags the text
    // opens.
    ropf_tag_stack_push(t, "");
    try {
      // The end token stops the loop and is not recorded, so an empty input yields an empty list.
      while (ropf_next_token(t, false) != kind::Eof)
        out.emplace_back(t.kind, std::string(ropf_token_text(t)));
    } catch (const ZLM::opf::BaseError &) {
      // A reader error ends the list with a marker and keeps the tokens before it. A test can thus
      // see how far the tokenizer got; other exceptions pass through.
      out.emplace_back(kind::None, "error");
    }
  }
  sysenv_destroy(&sys);
  return out;
}

TEST(OpfTokens, KindsAndTexts)
{
  using T = std::vector<std::pair<kind, std::string>>;
  EXPECT_EQ(tokens("x<=3"), (T{{kind::Word, "x"}, {kind::LTEQ, "<="}, {kind::Integer, "3"}}));
  // A blank splits the sign: "<" alone already has the kind LTEQ, and "=" follows as a token of
  // its own. The token text tells the two spellings apart.
  EXPECT_EQ(tokens("x < = 3"), (T{{kind::Word, "x"}, {kind::LTEQ, "<"}, {kind::EQ, "="},
                                  {kind::Integer, "3"}}));
  // A point with digits on one side is enough for a float, a lone point is DOT, and a minus is
  // never part of the number.
  EXPECT_EQ(tokens("1.e5 .5 12. . -3"),
            (T{{kind::Float, "1.e5"}, {kind::Float, ".5"}, {kind::Float, "12."}, {kind::DOT, "."},
               {kind::MINUS, "-"}, {kind::Integer, "3"}}));
  // A number ends where a letter that cannot continue it begins, so a coefficient may touch its
  // variable.
  EXPECT_EQ(tokens("3x"), (T{{kind::Integer, "3"}, {kind::Word, "x"}}));
  // The e after a digit starts an exponent, so missing exponent digits are an error and not the
  // integer 1 followed by a word.
  EXPECT_EQ(tokens("1e"), (T{{kind::None, "error"}}));
  // Doubling the quote does not escape it: one string ends and the next begins. The backslash form
  // in the next check is the escape.
  EXPECT_EQ(tokens("'it''s'"), (T{{kind::QString, "it"}, {kind::QString, "s"}}));
  EXPECT_EQ(tokens("'it\\'s' \"a\\tb\""), (T{{kind::QString, "it's"}, {kind::QString, "a\tb"}}));
  // A comment runs to the end of its line, or to the end of the input where no newline follows.
  EXPECT_EQ(tokens("a # comment\nb # last"), (T{{kind::Word, "a"}, {kind::Word, "b"}}));
  EXPECT_EQ(tokens("x_1@{y}"), (T{{kind::Word, "x_1@{y}"}}));
  EXPECT_EQ(tokens("x ! y"), (T{{kind::Word, "x"}, {kind::None, "error"}}));
  // Byte 255 is an ordinary byte, not the end of the input.
  EXPECT_EQ(tokens("x \xff"), (T{{kind::Word, "x"}, {kind::None, "error"}}));
  // The C++ literal is split because a hex escape takes in all following hex digits, and the b
  // would otherwise become part of it.
  EXPECT_EQ(tokens("'a\xff" "b'"), (T{{kind::QString, "a\xff" "b"}}));
  // Tag names are lower-cased; blanks may stand inside the brackets.
  EXPECT_EQ(tokens("[ OBJECTIVE a=b 'c'] [/ objective ]"),
            (T{{kind::ScopeOpen, "objective"}, {kind::Word, "a"}, {kind::EQ, "="},
               {kind::Word, "b"}, {kind::QString, "c"}, {kind::BRACKETRIGHT, "]"},
               {kind::ScopeClose, "objective"}}));
  // The tokenizer itself compares an end tag with the innermost open tag, so the mismatch shows
  // without any section parser.
  EXPECT_EQ(tokens("[a][/b]"), (T{{kind::ScopeOpen, "a"}, {kind::BRACKETRIGHT, "]"},
                                  {kind::None, "error"}}));
  // A comment block disappears with the tags inside it.
  EXPECT_EQ(tokens("x [comment] [a] y [/a] [comment]z[/comment] [/comment] w"),
            (T{{kind::Word, "x"}, {kind::Word, "w"}}));
}

// ---- Whole reads -------------------------------------------------------------------------

TEST_F(OpfReadTest, MinimalProblem)
{
  // The smallest text that touches objective, constraints and bounds. One bound line may list
  // several variables, here x and y.
  ASSERT_EQ(read("[objective minimize 'obj'] x + 2 y [/objective]\n"
                 "[constraints] [con c1] x + y >= 1 [/con] [con] x + 1 <= 3 [/con] [/constraints]\n"
                 "[bounds] [b] x, y >= 0 [/b] [/bounds]\n"),
            0);
  EXPECT_EQ(numvar(task), 2);
  EXPECT_EQ(numcon(task), 2);
  EXPECT_EQ(c(task), (std::vector<double>{1, 2}));
  EXPECT_EQ(objname(task), "obj");
  EXPECT_EQ(sense(task), ZLM_OBJECTIVE_SENSE_MINIMIZE);
  EXPECT_EQ(conname(task, 0), "c1");
  // A constraint without a name in its tag is stored with an empty name.
  EXPECT_EQ(conname(task, 1), "");
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_LO, 1, 1e30}));
  // The constant on the left moves to the bound: x + 1 <= 3 becomes x <= 2. The open side is
  // stored as -1e30.
  EXPECT_EQ(conbound(1), (Bound{ZLM_BK_UP, -1e30, 2}));
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_LO, 0, 1e30}));
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_LO, 0, 1e30}));
  EXPECT_EQ(row(task, 0), (std::vector<std::pair<ZLMint32t, double>>{{0, 1}, {1, 1}}));
}

// Groups, signs, constants, repeated terms and the one-half form of Q.
TEST_F(OpfReadTest, ExpressionsAndQuadraticTerms)
{
  // The sign or factor before a group applies to everything inside it. Numbers in the objective
  // are summed into the fixed term, here 3 - 4 = -1.
  ASSERT_EQ(read("[objective MAX 'f'] 3 - ( x + y ) + 0.5 ( x ^ 2 + 2 x * y ) - 4 [/objective]"
                 "[constraints]"
                 "  [con r] 1 <= x + x - 2 (y - z) <= 2 [/con]"
                 "  [con q] 3 x * y + y * x + z ^ 2 = 1 [/con]"
                 "  [con s] ( x [/con]"
                 "[/constraints]"),
            0);
  EXPECT_EQ(sense(task), ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  EXPECT_EQ(objname(task), "f");
  EXPECT_EQ(cfix(task), -1);
  // The group -( x + y ) gives -1 for both x and y; z is first named in the constraints and has no
  // cost.
  EXPECT_EQ(c(task), (std::vector<double>{-1, -1, 0}));
  // 0.5 ( x^2 + 2xy ) is 0.5 x^2 + xy. Under the one-half form the diagonal is doubled, so Q(0,0)
  // = 1, and the product is stored once in the lower triangle as Q(1,0) = 1.
  EXPECT_EQ(q(task), (std::vector<QEntry>{{0, 0, 1.0}, {1, 0, 1.0}}));
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_RA, 1, 2}));
  // The two x terms add up to 2, and -2 (y - z) gives -2 for y and +2 for z.
  EXPECT_EQ(row(task, 0), (std::vector<std::pair<ZLMint32t, double>>{{0, 2}, {1, -2}, {2, 2}}));
  // 3xy and yx are the same product whatever the order of the factors, so they add up to 4 in the
  // lower triangle. z^2 becomes 2 on the diagonal.
  EXPECT_EQ(q(task, 1), (std::vector<QEntry>{{1, 0, 4.0}, {2, 2, 2.0}}));
  EXPECT_EQ(conbound(1), (Bound{ZLM_BK_FX, 1, 1}));
  // A group still open at the end of the constraint is accepted and its term counts. Having no
  // relation, the constraint is free.
  EXPECT_EQ(row(task, 2), (std::vector<std::pair<ZLMint32t, double>>{{0, 1}}));
  EXPECT_EQ(conbound(2), (Bound{ZLM_BK_FR, -1e30, 1e30}));
}

// Variables are numbered in the order their names first appear, also when
// the linear terms of a long expression wait for their lookups and
// products stand between them; a name repeated in a row adds up.
TEST_F(OpfReadTest, VariablesNumberedInOrderOfFirstAppearance)
{
  std::string terms;
  // 150 terms over 100 names: v0 to v49 occur twice and v50 to v99 once.
  for (int k = 0; k < 150; ++k) terms += " + v" + std::to_string(k % 100);
  ASSERT_EQ(read("[objective min] a + b * c + d + e ^ 2 - a + f [/objective]"
                 "[constraints] [con r] g" +
                 terms + " + h * g + i <= 1 [/con] [/constraints]"),
            0)
      << lasterror();
  // Products and squares number their variables too: b and c come from a product, e from a square.
  // g is number 6, so v0 is 7 and v99 is 7 + 99 = 106.
  const char *first[] = {"a", "b", "c", "d", "e", "f", "g", "v0", "v1"};
  for (int j = 0; j < 9; ++j) EXPECT_EQ(varname(task, j), first[j]) << j;
  EXPECT_EQ(varname(task, 106), "v99");
  EXPECT_EQ(varname(task, 107), "h");
  EXPECT_EQ(varname(task, 108), "i");
  // The terms a and -a cancel, but a keeps its number 0.
  EXPECT_EQ(c(task)[0], 0.0);
  const auto r = row(task, 0);
  // The row holds g, the hundred v variables and i, which makes 102. h occurs in a product alone,
  // so it has a number but no linear entry.
  ASSERT_EQ(r.size(), 102u);
  EXPECT_EQ(r[1], (std::pair<ZLMint32t, double>{7, 2}));    // v0: twice
  // g takes position 0, so vk stands at position k + 1 and has variable number k + 7.
  EXPECT_EQ(r[51], (std::pair<ZLMint32t, double>{57, 1}));  // v50: once
  EXPECT_EQ(r[101], (std::pair<ZLMint32t, double>{108, 1}));
}

TEST_F(OpfReadTest, BoundLines)
{
  // Every line names the single variable x. A bound may stand on either side, so 5 >= x is an
  // upper bound; two lines combine their sides, and a line with * applies to the variables known
  // so far.
  struct Case {
    const char *line;
    Bound x;
  } cases[] = {
      {"[b] 0 <= x <= 5 [/b]", {ZLM_BK_RA, 0, 5}},
      {"[b] x = 3 [/b]", {ZLM_BK_FX, 3, 3}},
      {"[b] x free [/b]", {ZLM_BK_FR, -1e30, 1e30}},
      {"[b] -inf <= x <= 10 [/b]", {ZLM_BK_UP, -1e30, 10}},
      {"[b] x >= inf [/b]", {ZLM_BK_FR, -1e30, 1e30}},
      {"[b] - x >= 1 [/b]", {ZLM_BK_LO, 1, 1e30}},
      {"[b] 5 >= x [/b]", {ZLM_BK_UP, -1e30, 5}},
      {"x >= 1 x <= 2", {ZLM_BK_RA, 1, 2}},
      {"[b] x <= 2 [/b] [b] * >= -1 [/b]", {ZLM_BK_RA, -1, 2}},
      {"[b] 0 <= x <= 5 [/b] [b] * free [/b]", {ZLM_BK_FR, -1e30, 1e30}},
      {"[b] x [/b]", {ZLM_BK_FR, -1e30, 1e30}},
      // Equal bounds are fixed when "=" gave them, a range when inequalities did.
      {"[b] 0 = x [/b]", {ZLM_BK_FX, 0, 0}},
      {"[b] 0 <= x <= 0 [/b]", {ZLM_BK_RA, 0, 0}},
      {"[b] x >= 2 [/b] [b] x <= 2 [/b]", {ZLM_BK_RA, 2, 2}},
      {"[b] x = 2 [/b] [b] x <= 2 [/b]", {ZLM_BK_RA, 2, 2}},
      {"[b] x <= 2 [/b] [b] x = 2 [/b]", {ZLM_BK_FX, 2, 2}},
  };
  // Each read replaces the problem of the one before, which is why the variable count is 1 again
  // for every case.
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.line);
    ASSERT_EQ(read(std::string("[bounds] ") + cs.line + " [/bounds]"), 0);
    EXPECT_EQ(numvar(task), 1);
    EXPECT_EQ(varbound(0), cs.x);
  }
  // A bound line for all variables does not bound variables named later.
  ASSERT_EQ(read("[bounds] [b] * >= 0 [/b] x <= 4 [/bounds]"), 0);
  // x is first named after the line for all variables, so it has its upper bound of 4 and no lower
  // bound of 0.
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_UP, -1e30, 4}));
}

// A range whose two bounds are equal (as in pilot87) keeps its key through
// the OPF writer and reader, for variables and constraints; a fixed item
// stays fixed.
TEST_F(OpfReadTest, EqualRangesReadBackAsRanges)
{
  // One equal range and one fixed item among the constraints, and the same pair among the
  // variables, so each key can be mixed up with its neighbour.
  ASSERT_EQ(read("[constraints] [con r] 1 <= x + y <= 1 [/con] [con e] x - y = 1 [/con] "
                 "[/constraints] [bounds] [b] 0 <= x <= 0 [/b] [b] y = 3 [/b] [/bounds]"),
            0);
  // The starting point is checked before the round trip. Otherwise a reader that lost the key at
  // once would still find both tasks equal.
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_RA, 1, 1}));
  EXPECT_EQ(conbound(1), (Bound{ZLM_BK_FX, 1, 1}));
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_RA, 0, 0}));
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_FX, 3, 3}));
  const std::string path = tmpfile("ranges.opf");
  ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0);
  // The file is read into a second task, so the original stays available for comparison.
  ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0);
  // There are two constraints and two variables, so one index serves both.
  for (ZLMint32t i = 0; i < 2; ++i) {
    Bound a{}, b{};
    ASSERT_EQ(ZLM_getconbound(task, i, &a.key, &a.lo, &a.up), 0);
    ASSERT_EQ(ZLM_getconbound(other, i, &b.key, &b.lo, &b.up), 0);
    EXPECT_EQ(a, b) << "constraint " << i;
    ASSERT_EQ(ZLM_getvarbound(task, i, &a.key, &a.lo, &a.up), 0);
    ASSERT_EQ(ZLM_getvarbound(other, i, &b.key, &b.lo, &b.up), 0);
    EXPECT_EQ(a, b) << "variable " << i;
  }
}

TEST_F(OpfReadTest, ConesIntegersAndVariableOrder)
{
  // The names appear in the order a, b, c, d, e, f, g, x. b is listed twice as integer, which is
  // no error, and the section that forbids new variables lists names already known.
  ASSERT_EQ(read("[objective minimize] a + 2 b + 3 c [/objective]"
                 "[bounds] [cone quad 'k1'] a, b, c [/cone] [cone ppow '0.3' p] d, e [/cone]"
                 "  [cone dpow '0.25'] f, g [/cone] [/bounds]"
                 "[integer] b d b [/integer]"
                 "[variables] x [/variables] [variables disallow_new_variables] c a [/variables]"),
            0);
  // The last variables section comes first, then the others in order.
  ASSERT_EQ(numvar(task), 8);
  // The last variables section gives c, a. The earlier one lists x, which was first named there
  // and so stays at the end; b, d, e, f, g follow in order of appearance.
  const char *order[] = {"c", "a", "b", "d", "e", "f", "g", "x"};
  for (ZLMint32t j = 0; j < 8; ++j) EXPECT_EQ(varname(task, j), order[j]);
  // The costs move with their variables: 3 for c, 1 for a, 2 for b.
  EXPECT_EQ(c(task), (std::vector<double>{3, 1, 2, 0, 0, 0, 0, 0}));
  ASSERT_EQ(numcone(task), 3);
  const Cone k1 = cone(task, 0), p = cone(task, 1), d = cone(task, 2);
  EXPECT_EQ(k1.type, ZLM_CT_QUAD);
  // Members keep the order in the file but use the final numbers: a, b, c are now 1, 2, 0.
  EXPECT_EQ(k1.members, (std::vector<ZLMint32t>{1, 2, 0}));
  EXPECT_EQ(conename(task, 0), "k1");
  EXPECT_EQ(p.type, ZLM_CT_PPOW);
  // For a power cone the first parameter after the type is the exponent and the name comes second.
  // That is why the dpow cone below, with one parameter, has an empty name.
  EXPECT_EQ(p.par, 0.3);
  EXPECT_EQ(conename(task, 1), "p");
  EXPECT_EQ(d.type, ZLM_CT_DPOW);
  EXPECT_EQ(conename(task, 2), "");
  // After the reordering b is number 2 and d number 3, the two names in the integer section.
  EXPECT_EQ(vartype(task, 2), ZLM_VAR_TYPE_INT);
  EXPECT_EQ(vartype(task, 3), ZLM_VAR_TYPE_INT);
  EXPECT_EQ(vartype(task, 1), ZLM_VAR_TYPE_CONT);
}

// Keyword and positional items; a constraint first named by a solution item
// gets an empty row; a basic solution of a problem with cones loads.
TEST_F(OpfReadTest, Solutions)
{
  // Positional items for a variable are status, level, sl, su, sn. Keys can stand in any order and
  // be left out, and a point stands for no value. SK in capitals works after another key, as in
  // con c, whereas Errors expects it to be refused as the first word of an item.
  ASSERT_EQ(read("[bounds] [cone quad] x, y [/cone] [/bounds]"
                 "[solutions]"
                 "  [solution basic status=OPTIMAL]"
                 "    [var x] sk=bas lvl=1.5 sl=0 su=. sn=-2 [/var]"
                 "    [var y] low 2 0.5 0 3 [/var]"
                 "    [con c] lvl=3 SK=UPR y=-2 [/con]"
                 "  [/solution]"
                 "  [solution INTEGER] [var y] fix 3 [/var] [/solution]"
                 "  [solution itr] [var x] sn=4 SK=inf [/var] [/solution]"
                 "[/solutions]"),
            0);
  EXPECT_EQ(numvar(task), 2);
  ASSERT_EQ(numcon(task), 1);
  // The constraint c exists because the solution names it, and it has no entries.
  EXPECT_EQ(row(task, 0).size(), 0u);
  EXPECT_EQ(xx(task, ZLM_SOL_BAS), (std::vector<double>{1.5, 2}));
  EXPECT_EQ(skx(task, ZLM_SOL_BAS), (std::vector<ZLMint32t>{ZLM_SK_BAS, ZLM_SK_LOW}));
  double slx[2], y[1], xc[1];
  ZLMint32t skc[1];
  ASSERT_EQ(ZLM_getslx(task, ZLM_SOL_BAS, slx), 0);
  // Taken from the positional line for y, where 0.5 is the third item, after status and level.
  EXPECT_EQ(slx[1], 0.5);
  ASSERT_EQ(ZLM_gety(task, ZLM_SOL_BAS, y), 0);
  ASSERT_EQ(ZLM_getxc(task, ZLM_SOL_BAS, xc), 0);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc), 0);
  EXPECT_EQ(y[0], -2);
  EXPECT_EQ(xc[0], 3);
  EXPECT_EQ(skc[0], ZLM_SK_UPR);
  // The integer solution does not mention x, so x gets the value 0 and an unknown status. An
  // integer item may stop after the level, as this one does.
  EXPECT_EQ(xx(task, ZLM_SOL_ITG), (std::vector<double>{0, 3}));
  EXPECT_EQ(skx(task, ZLM_SOL_ITG), (std::vector<ZLMint32t>{ZLM_SK_UNK, ZLM_SK_FIX}));
  double snx[2];
  ASSERT_EQ(ZLM_getsnx(task, ZLM_SOL_ITR, snx), 0);
  // An item with no level still defines the solution, and its dual value is stored.
  EXPECT_EQ(snx[0], 4);
  EXPECT_EQ(skx(task, ZLM_SOL_ITR)[0], ZLM_SK_INF);
}

TEST_F(OpfReadTest, ProblemNameAndVendorParameters)
{
  // Set beforehand because the text below assigns the same parameter. The old value must survive,
  // so the reader passes over that assignment.
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_DATA_FILE_NAME, "kept"), 0);
  // Values may be a number with a sign, a symbolic constant or an infinity. The unknown block
  // inside the vendor section, and the section of another vendor, are skipped.
  ASSERT_EQ(read("[problemname] my problem [/problemname]"
                 "[vendor zolma] [parameters] [p ZLM_IPAR_LOG] 0 [/p]"
                 "  [p ZLM_SPAR_DATA_FILE_NAME] x [/p] [p ZLM_DPAR_INTPNT_TOL_REL_GAP] -1e-3 [/p]"
                 "  [p ZLM_IPAR_PRESOLVE_USE] ZLM_PRESOLVE_MODE_OFF [/p]"
                 "  [p ZLM_DPAR_OPTIMIZER_MAX_TIME] +inf [/p] [/parameters]"
                 "  [other] [x] y [/x] [/other] [/vendor]"
                 "[vendor other] [anything] z [/anything] [/vendor]"),
            0);
  // Unquoted text is taken as it stands between the tags, with its blanks.
  EXPECT_EQ(taskname(task), " my problem ");
  ZLMint32t log = -1, presolve = -1;
  double gap = 0, maxtime = 0;
  ZLM_getintparam(task, ZLM_IPAR_LOG, &log);
  ZLM_getintparam(task, ZLM_IPAR_PRESOLVE_USE, &presolve);
  ZLM_getdouparam(task, ZLM_DPAR_INTPNT_TOL_REL_GAP, &gap);
  ZLM_getdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, &maxtime);
  EXPECT_EQ(log, 0);
  // The file gives this value by name, so the name has to be turned into its number before it is
  // stored.
  EXPECT_EQ(presolve, ZLM_PRESOLVE_MODE_OFF);
  EXPECT_TRUE(std::isinf(maxtime));
  char name[64] = {0};
  ZLM_getstrparam(task, ZLM_SPAR_DATA_FILE_NAME, sizeof name, nullptr, name);
  EXPECT_STREQ(name, "kept");
  (void)gap;

  // A whole quoted stretch loses its quotes (the writer's form); an unknown
  // parameter is reported, and the read still succeeds.
  ASSERT_EQ(read("[problemname]\"a \\\"b\\\"\"[/problemname]"
                 "[vendor ZOLMA][parameters][p ZLM_IPAR_NO_SUCH] 1 [/p][/parameters][/vendor]"),
            0);
  // The outer quotes are dropped and the escaped ones inside become plain quotes.
  EXPECT_EQ(taskname(task), "a \"b\"");
  // The return code is 0, so the last error is the one place where the unknown name shows. It also
  // shows that the vendor name in capitals was recognized.
  EXPECT_EQ(lasterror(), "The parameter name 'ZLM_IPAR_NO_SUCH' is invalid.\n");
}

TEST_F(OpfReadTest, SkippedSectionsAndRepeatedReads)
{
  // Leaves one variable behind, so that the next read can be seen to start from an empty problem.
  ASSERT_EQ(read("[objective min] x [/objective]"), 0);
  ASSERT_EQ(numvar(task), 1);
  // Loose text between sections is ignored as long as the input holds a section; Errors has the
  // case of text alone.
  ASSERT_EQ(read("text [hints] [hint NUMVAR] 3 [/hint] [/hints] more text "
                 "[branchpriorities] x 1 [/branchpriorities]"),
            0);
  EXPECT_EQ(numvar(task), 0);
  EXPECT_EQ(sense(task), ZLM_OBJECTIVE_SENSE_MINIMIZE);
  // Deep nesting is skipped without recursion.
  std::string deep = "[hints]";
  // One stack frame per level would risk running out of stack at this depth, both for skipped
  // sections and for nested comments.
  for (int k = 0; k < 100000; ++k) deep += "[a]";
  for (int k = 0; k < 100000; ++k) deep += "[/a]";
  deep += "[/hints][comment]";
  for (int k = 0; k < 100000; ++k) deep += "[comment]";
  for (int k = 0; k < 100000; ++k) deep += "[/comment]";
  // The closing tag added here matches the outer comment, opened before the nested ones.
  EXPECT_EQ(read(deep + "[/comment]"), 0);
}

// Each reader error with its code and, where it has one, its position. A
// failed parse leaves the task empty.
TEST_F(OpfReadTest, Errors)
{
  // Positions are line and column, counted from 1, and point at the offending token. In the case
  // with the newline the 3 of " x * 3" is the sixth character of the second line, hence 2:6. An
  // empty input reports 0:0.
  struct Case {
    const char *text;
    ZLMrescodee code;
    // Null where the case checks the code alone.
    const char *message;
  } cases[] = {
      {"", ZLM_RES_ERR_OPF_SYNTAX, "Syntax error in an OPF file at : 0:0.\n"},
      {"  \n ", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"just text", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[foo] [/foo]", ZLM_RES_ERR_OPF_INVALID_TAG, "Invalid start-tag in OPF at : 1:2.\n"},
      {"[objective minimize] x [/constraints]", ZLM_RES_ERR_OPF_MISMATCHED_TAG,
       "Mismatched end-tag in an OPF file at : 1:26.\n"},
      {"[/] [/x]", ZLM_RES_ERR_OPF_MISMATCHED_TAG, nullptr},
      {"[objective minimize] ( x", ZLM_RES_ERR_OPF_PREMATURE_EOF,
       "Premature end of file in an OPF file.\n"},
      {"[comment] never closed", ZLM_RES_ERR_OPF_PREMATURE_EOF, nullptr},
      {"[objective minimize] 'x", ZLM_RES_ERR_OPF_PREMATURE_EOF, nullptr},
      {"[objective minimize] x ^ 3 [/objective]", ZLM_RES_ERR_OPF_SYNTAX,
       "Syntax error in an OPF file at : 1:26.\n"},
      {"[objective minimize]\n x * 3 [/objective]", ZLM_RES_ERR_OPF_SYNTAX,
       "Syntax error in an OPF file at : 2:6.\n"},
      {"[objective] x [/objective]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[objective up] x [/objective]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[constraints] [con c] 5 = x <= 3 [/con] [/constraints]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[constraints] [con c] x <= inf [/con] [/constraints]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[constraints] [con c1] x [/con] [con c1] y [/con] [/constraints]",
       ZLM_RES_ERR_OPF_DUPLICATE_CONSTRAINT_NAME, nullptr},
      {"[bounds] [b] 0 <= x >= 1 [/b] [/bounds]", ZLM_RES_ERR_OPF_DUPLICATE_BOUND,
       "Either upper or lower bound already specified at : 1:21.\n"},
      {"[bounds] [b] 2 = x <= 5 [/b] [/bounds]", ZLM_RES_ERR_OPF_DUPLICATE_BOUND, nullptr},
      {"[bounds] [b] 0 <= x free [/b] [/bounds]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[bounds] [b] inf <= x [/b] [/bounds]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[bounds] b >= 0 [/bounds]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[bounds] [cone QUAD] x [/cone] [/bounds]", ZLM_RES_ERR_OPF_INVALID_CONE_TYPE,
       "Invalid cone type in OPF at : 1:22.\n"},
      {"[bounds] [cone ppow] x [/cone] [/bounds]", ZLM_RES_ERR_OPF_INCORRECT_TAG_PARAM, nullptr},
      {"[bounds] [cone ppow 'a'] x [/cone] [/bounds]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[bounds] [cone quad] x, y [/cone] [cone rquad] z, y [/cone] [/bounds]",
       ZLM_RES_ERR_OPF_DUPLICATE_CONE_ENTRY, nullptr},
      {"[solutions] [solution integer] [var x] fix 3 0 0 0 [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_DUAL_INTEGER_SOLUTION,
       "Dual solution values are not allowed in OPF file at : 1:46.\n"},
      {"[solutions] [solution] [/solution] [/solutions]", ZLM_RES_ERR_OPF_INCORRECT_TAG_PARAM,
       nullptr},
      {"[solutions] [solution primal] [/solution] [/solutions]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[solutions] [solution basic] [var x] bas -1 0 0 0 [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[solutions] [solution basic] [var x] inf 0 0 0 0 [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[solutions] [solution basic] [var x] SK=bas [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[vendor zolma] [parameters] [p ZLM_IPAR_LOG] 1 2 [/p] [/parameters] [/vendor]",
       ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[problemname] x [/problemname] [objective min] x ^ 3 [/objective]", ZLM_RES_ERR_OPF_SYNTAX,
       nullptr},
      // The tags of the solutions, problem name and vendor sections, and the
      // keys an item may hold; each error at the token where it is found.
      {"[solutions x] [/solutions]", ZLM_RES_ERR_OPF_INCORRECT_TAG_PARAM,
       "Invalid number of parameters in start-tag in OPF at : 1:12.\n"},
      {"[solutions] [solution basic a b] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_INCORRECT_TAG_PARAM,
       "Invalid number of parameters in start-tag in OPF at : 1:36.\n"},
      {"[solutions] [soln basic] [/soln] [/solutions]", ZLM_RES_ERR_OPF_SYNTAX,
       "Syntax error in an OPF file at : 1:14.\n"},
      {"[solutions] [solution basic] [/sol] [/solutions]", ZLM_RES_ERR_OPF_MISMATCHED_TAG,
       "Mismatched end-tag in an OPF file at : 1:32.\n"},
      {"[solutions] [solution basic] [var x y] bas 1 0 0 0 [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_INCORRECT_TAG_PARAM, nullptr},
      {"[solutions] [solution basic] [var x] bas 1 0 0 0 [/con] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_MISMATCHED_TAG, "Mismatched end-tag in an OPF file at : 1:52.\n"},
      {"[solutions] [solution basic] [var x] bas 1 0 0 [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_SYNTAX, "Syntax error in an OPF file at : 1:50.\n"},
      {"[solutions] [solution basic] [var x] sk=bas y=1 [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_SYNTAX, "Syntax error in an OPF file at : 1:45.\n"},
      {"[solutions] [solution basic] [con c] sk=bas sn=1 [/con] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_SYNTAX, "Syntax error in an OPF file at : 1:45.\n"},
      {"[solutions] [solution basic] [var x] sk bas [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_SYNTAX, "Syntax error in an OPF file at : 1:41.\n"},
      {"[solutions] [solution basic] [var x] sk=wrong [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[solutions] [solution basic] [var x] 1.5 [/var] [/solution] [/solutions]",
       ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[vendor] [/vendor]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[problemname x] a [/problemname]", ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[vendor zolma] [parameters] [q ZLM_IPAR_LOG] 1 [/q] [/parameters] [/vendor]",
       ZLM_RES_ERR_OPF_SYNTAX, nullptr},
      {"[vendor zolma] [parameters] [p] 1 [/p] [/parameters] [/vendor]", ZLM_RES_ERR_OPF_SYNTAX,
       nullptr},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.text);
    // Loads two variables first, so the count of 0 below comes from the failed read and not from a
    // task that was empty anyway.
    ASSERT_EQ(ZLM_readopfstring(task, "[objective min] a + b [/objective]"), 0);
    EXPECT_EQ(read(cs.text), cs.code);
    if (cs.message) EXPECT_EQ(lasterror(), cs.message);
    EXPECT_EQ(numvar(task), 0);
    // One case names the problem correctly and fails afterwards in the objective; the name must be
    // gone as well.
    EXPECT_EQ(taskname(task), "");
  }
  // A missing task and a missing text have different codes.
  EXPECT_EQ(ZLM_readopfstring(nullptr, ""), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_readopfstring(task, nullptr), ZLM_RES_ERR_NULL_POINTER);
}

// An allocation failure anywhere in a read, parse or load, is
// ZLM_RES_ERR_SPACE without a leak.
TEST_F(OpfReadTest, ShortOfMemory)
{
  // The text goes through all the kinds of section that are loaded, so the allocations of each can
  // be made to fail. The constraint d is named by a solution alone, which adds the path that
  // creates an empty row.
  const char *text =
      "[problemname] p [/problemname]"
      "[objective maximize 'o'] x + 0.5 ( x ^ 2 + 2 x * y ) + 3 [/objective]"
      "[constraints] [con c] 1 <= x + y + z * z <= 2 [/con] [con] x - y >= 0 [/con] [/constraints]"
      "[bounds] [b] 0 <= x <= 5 [/b] [cone quad k] z, w, v [/cone] [/bounds]"
      "[integer] y [/integer] [variables] y x [/variables]"
      "[solutions] [solution interior] [var x] sk=bas lvl=1 [/var] [con d] low 0 0 0 0 [/con]"
      "[/solution] [/solutions]"
      "[vendor zolma] [parameters] [p ZLM_IPAR_LOG] 0 [/p] [/parameters] [/vendor]";
  // The reader is passed as a function, so the helper can run it on the same text again. A result
  // of 10 or less fails the test.
  EXPECT_GT(readshortofmemory(ZLM_readopfstring, text), 10);
}

}  // namespace
