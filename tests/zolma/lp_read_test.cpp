// The LP reader: the tokenizer's tokens, keywords and positions; the
// objective, constraints with constants and ranges, quadratic brackets,
// bounds, general and binary sections and indicator constraints as they
// reach the task; every error with its code and message.
#include <map>

#include "textformat_fixture.h"

#include "zolma/formats/zolmarlp.h"

namespace {

class LpReadTest : public TextFormatTest {
protected:
  ZLMrescodee read(const std::string &text) { return ZLM_readlpstring(task, text.c_str()); }
  // Reads into an emptied task.
  ZLMrescodee fresh(const std::string &text)
  {
    EXPECT_EQ(ZLM_deletetask(&task), 0);
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    return read(text);
  }
};

// ---- Tokens ------------------------------------------------------------------------------

struct Token {
  int32_t kind;
  std::string text;
  int64_t line, column;
  bool operator==(const Token &o) const
  {
    return kind == o.kind && text == o.text && line == o.line && column == o.column;
  }
};

std::ostream &operator<<(std::ostream &os, const Token &t)
{
  return os << "{" << t.kind << ", '" << t.text << "', " << t.line << ":" << t.column << "}";
}

constexpr int32_t ERROR = -1;

// The tokens of a text up to its end (which the tokenizer reports as a
// syntax error, listed as kind ERROR with its position).
std::vector<Token> tokens(const std::string &text, uint64_t buffersize = 16)
{
  sysenvt *sys = sysenv_create(1, 1, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::vector<Token> out;
  {
    ZLM::IO::StringReader source(text, sys);
    ZLM::IO::BufferedReader in(source, buffersize);
    rlp_lexer lx(in, sys);
    try {
      for (;;) {
        rlp_next_token(lx);
        out.push_back({lx.kind, std::string(rlp_token_text(lx)), lx.tokline, lx.tokcolumn});
      }
    } catch (const ZLM::lp::SyntaxError &e) {
      out.push_back({ERROR, "", e.line, e.column});
    }
  }
  sysenv_destroy(&sys);
  return out;
}

std::vector<int32_t> kinds(const std::string &text)
{
  std::vector<int32_t> k;
  for (const Token &t : tokens(text)) k.push_back(t.kind);
  return k;
}

TEST(LpTokens, KindsTextsAndPositions)
{
  using K = std::vector<int32_t>;
  EXPECT_EQ(kinds("x<=3 x<3 =< => = > -> - >"),
            (K{TOKEN_STRING, TOKEN_LEQ, TOKEN_INTEGER, TOKEN_STRING, TOKEN_LEQ, TOKEN_INTEGER,
               TOKEN_LEQ, TOKEN_GEQ, TOKEN_EQ, TOKEN_GEQ, TOKEN_IMPLIES, TOKEN_MINUS, TOKEN_GEQ,
               ERROR}));
  EXPECT_EQ(kinds("c1: c1:: c1 : \"a b\": max: 3x x3 x[1] x.y 1. .5 1e5 1E-5 12"),
            (K{TOKEN_LABEL, TOKEN_DCLABEL, TOKEN_STRING, TOKEN_COLON, TOKEN_LABEL,
               TOKEN_KW_MAXIMIZE, TOKEN_COLON, TOKEN_INTEGER, TOKEN_STRING, TOKEN_STRING,
               TOKEN_STRING, TOKEN_STRING, TOKEN_FLOAT, TOKEN_FLOAT, TOKEN_FLOAT, TOKEN_FLOAT,
               TOKEN_INTEGER, ERROR}));
  EXPECT_EQ(kinds("MAXIMIZE Subject To END s.t. bin integers gen INF delayed rows "),
            (K{TOKEN_KW_MAXIMIZE, TOKEN_KW_SUCHTHAT, TOKEN_KW_END, TOKEN_KW_SUCHTHAT,
               TOKEN_KW_BINARY, TOKEN_KW_BINARY, TOKEN_KW_GENERAL, TOKEN_KW_INFINITY,
               TOKEN_KW_DELAYEDROWS, ERROR}));
  EXPECT_EQ(kinds("1e"), (K{ERROR}));
  EXPECT_EQ(kinds("1e+x"), (K{ERROR}));
  EXPECT_EQ(kinds("x \xc3"), (K{TOKEN_STRING, ERROR}));
  EXPECT_EQ(kinds("\"\xc3\" x\xc3"), (K{TOKEN_QSTRING, TOKEN_STRING, ERROR}));

  // Two-word keywords need one blank and white space after them; the bytes
  // looked at are read again otherwise, with their own positions.
  EXPECT_EQ(tokens("subject to\nx"),
            (std::vector<Token>{{TOKEN_KW_SUCHTHAT, "subject", 0, 0}, {TOKEN_STRING, "x", 1, 0},
                                {ERROR, "", 1, 2}}));
  EXPECT_EQ(tokens("subject tx"),
            (std::vector<Token>{{TOKEN_STRING, "subject", 0, 0}, {TOKEN_STRING, "tx", 0, 8},
                                {ERROR, "", 0, 11}}));
  EXPECT_EQ(kinds("Subject  To subject to"),
            (K{TOKEN_STRING, TOKEN_STRING, TOKEN_STRING, TOKEN_STRING, ERROR}));
  EXPECT_EQ(kinds("subject: "), (K{TOKEN_LABEL, ERROR}));
  // Comments run to the end of the line, also right after a name.
  EXPECT_EQ(tokens("\\ head\n  a\\b c\n d"),
            (std::vector<Token>{{TOKEN_STRING, "a", 1, 2}, {TOKEN_STRING, "d", 2, 1},
                                {ERROR, "", 2, 3}}));
}

// Tokens are read from the buffer in runs: wherever the buffer's end falls
// (inside a name, a number, a relation, a comment, a two-word keyword), the
// tokens, texts and positions are those of a buffer that holds everything.
TEST(LpTokens, SameForEveryBufferSize)
{
  const std::string text =
      "\\ head\nmaximize\n obj: 3.5e+2 FLO0001 - .25 x[1] + 12 y.z\r\n"
      "subject to\n c1:: -1 <= a + b =< 4 \\ note\n \"q r\": x >= 2 b = 1 -> x => 3\n"
      "subj tx delayed  rows bounds x free 1e5 >= y\ngenerals\n g1 g2\nend";
  const std::vector<Token> whole = tokens(text, 65536);
  ASSERT_GT(whole.size(), 40u);
  for (uint64_t size = 1; size <= 24; ++size) EXPECT_EQ(tokens(text, size), whole) << size;
}

// ---- Whole reads -------------------------------------------------------------------------

// Every number reads as the double nearest to its text, short decimals and
// long ones, with and without a fraction or an exponent.
TEST_F(LpReadTest, NumbersAreTheNearestDoubles)
{
  const char *const texts[] = {"0.1",
                               "0.3",
                               "2.5",
                               "7",
                               ".5",
                               "5.",
                               "0.007",
                               "12345678.9012345",
                               "123456.789012345678",
                               "9007199.254740993",
                               "0.30000000000000004",
                               "3.14159265358979",
                               "1e-5",
                               "2.5E+10",
                               "0.000000000000001",
                               "000012.50"};
  std::string text = "minimize\n obj: ";
  for (size_t k = 0; k < std::size(texts); ++k)
    text += " + " + std::string(texts[k]) + " x" + std::to_string(k);
  ASSERT_EQ(read(text + "\nend\n"), 0);
  const std::vector<double> got = c(task);
  ASSERT_EQ(got.size(), std::size(texts));
  for (size_t k = 0; k < std::size(texts); ++k)
    EXPECT_EQ(got[k], std::strtod(texts[k], nullptr)) << texts[k];
}

TEST_F(LpReadTest, ObjectiveAndConstraints)
{
  ASSERT_EQ(read("maximize obj2: 3 x + 2 y - 4\nend\n"), 0);
  EXPECT_EQ(sense(task), ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  EXPECT_EQ(objname(task), "obj2");
  ASSERT_EQ(numvar(task), 2);
  EXPECT_EQ(varname(task, 0), "x");
  EXPECT_EQ(varname(task, 1), "y");
  EXPECT_EQ(c(task), (std::vector<double>{3, 2}));
  EXPECT_EQ(cfix(task), -4);
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_LO, 0, 1e30}));

  ASSERT_EQ(fresh("minimize\n x\nsubject to\nc1: x + y - 3 <= 2\n"
                  "c2: y + x + x + 0 z - - w >= 2 c3: skipped >= 1\n"
                  " -x+3y=-1\nend"),
            0);
  EXPECT_EQ(objname(task), "obj");
  ASSERT_EQ(numcon(task), 3);
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_UP, -1e30, 5}));
  EXPECT_EQ(row(task, 0), (std::vector<std::pair<ZLMint32t, double>>{{0, 1}, {1, 1}}));
  // y keeps its index, z is created without a term, the rest of the line
  // after a right-hand side is skipped.
  ASSERT_EQ(numvar(task), 4);
  EXPECT_EQ(varname(task, 2), "z");
  EXPECT_EQ(varname(task, 3), "w");
  EXPECT_EQ(row(task, 1), (std::vector<std::pair<ZLMint32t, double>>{{0, 2}, {1, 1}, {3, 1}}));
  EXPECT_EQ(conbound(1), (Bound{ZLM_BK_LO, 2, 1e30}));
  EXPECT_EQ(conname(task, 2), "");
  EXPECT_EQ(conbound(2), (Bound{ZLM_BK_FX, -1, -1}));
  EXPECT_EQ(varbound(2), (Bound{ZLM_BK_LO, 0, 1e30}));
}

TEST_F(LpReadTest, ConstraintBounds)
{
  struct Case {
    const char *constraint;
    Bound b;
  } cases[] = {
      {"c: x + 3 <= 2", {ZLM_BK_UP, -1e30, -1}},
      // A number after a single-colon label begins the expression.
      {"c: 3 x + 2 >= 5", {ZLM_BK_LO, 3, 1e30}},
      {"c: x <= +inf", {ZLM_BK_FR, -1e30, 1e30}},
      {"c: x >= -infinity", {ZLM_BK_FR, -1e30, 1e30}},
      {"c: x = 4", {ZLM_BK_FX, 4, 4}},
      {"c:: -5 <= x + 1 <= 5", {ZLM_BK_RA, -6, 4}},
      {"c:: -5 =< x <= inf", {ZLM_BK_LO, -5, 1e30}},
      {"c:: 5 >= x >= 1", {ZLM_BK_RA, 1, 5}},
      {"c:: 5 >= x >= -inf", {ZLM_BK_UP, -1e30, 5}},
      {"c:: 2 <= x <= 2", {ZLM_BK_RA, 2, 2}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.constraint);
    ASSERT_EQ(fresh(std::string("min\nst\n") + cs.constraint + "\nend"), 0);
    EXPECT_EQ(conname(task, 0), "c");
    EXPECT_EQ(conbound(0), cs.b);
  }
}

TEST_F(LpReadTest, QuadraticBrackets)
{
  struct Case {
    const char *objective;
    std::vector<QEntry> q;
  } cases[] = {
      {"[ x ^ 2 ] / 2", {{0, 0, 1.0}}},
      {"[ x ^ 2 ]", {{0, 0, 2.0}}},
      {"[ 4 x * y ] / 2", {{1, 0, 2.0}}},
      {"[ 2 x ^ 2 + 2 x * y ] / 2", {{0, 0, 2.0}, {1, 0, 1.0}}},
      {"[ x ^ 2 + x * y ]", {{0, 0, 2.0}, {1, 0, 1.0}}},
      {"- [ x ^ 2 - - y * x ]/2", {{0, 0, -1.0}, {1, 0, -0.5}}},
      {"x + [ - x * x ] + [ y ^ 2 ]", {{0, 0, -2.0}, {1, 1, 2.0}}},
      {"[ x * y + y * x + x ^ 2 ] / 2 + [ x ^ 2 ]", {{0, 0, 3.0}, {1, 0, 1.0}}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.objective);
    ASSERT_EQ(fresh(std::string("minimize\n ") + cs.objective + "\nst\n x + y >= 0\nend"), 0);
    EXPECT_EQ(q(task), cs.q);
  }
  ASSERT_EQ(fresh("min\nst\nq: x + [ 2 x * y + y ^ 2 ] / 2 <= 1\nend"), 0);
  EXPECT_EQ(q(task, 0), (std::vector<QEntry>{{1, 0, 1.0}, {1, 1, 1.0}}));
  // Variables are numbered in the order their names first appear, linear
  // terms before and after a bracket included.
  ASSERT_EQ(fresh("min\n a + 0 e + [ b ^ 2 ] + c + a\nst\n d + b - c >= 0\nend"), 0);
  ASSERT_EQ(numvar(task), 5);
  const char *order[] = {"a", "e", "b", "c", "d"};
  for (int32_t j = 0; j < 5; ++j) EXPECT_EQ(varname(task, j), order[j]);
  EXPECT_EQ(c(task), (std::vector<double>{2, 0, 0, 1, 0}));
  EXPECT_EQ(row(task, 0), (std::vector<std::pair<ZLMint32t, double>>{{2, 1}, {3, -1}, {4, 1}}));
}

TEST_F(LpReadTest, BoundsSection)
{
  struct Case {
    const char *entry;
    Bound b;
  } cases[] = {
      {"x <= 5", {ZLM_BK_RA, 0, 5}},
      {"x <= -5", {ZLM_BK_RA, 0, -5}},
      {"x <= 0", {ZLM_BK_FX, 0, 0}},
      {"x = -2", {ZLM_BK_FX, -2, -2}},
      {"x >= -inf", {ZLM_BK_FR, -1e30, 1e30}},
      {"x >= -inf x <= inf", {ZLM_BK_FR, -1e30, 1e30}},
      {"-5 <= x", {ZLM_BK_LO, -5, 1e30}},
      {"-infinity <= x <= 5", {ZLM_BK_UP, -1e30, 5}},
      {"5 >= x >= 1", {ZLM_BK_RA, 1, 5}},
      {"x Free", {ZLM_BK_FR, -1e30, 1e30}},
      {"x >= 3 x <= 2", {ZLM_BK_RA, 3, 2}},
      {"x", {ZLM_BK_LO, 0, 1e30}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.entry);
    ASSERT_EQ(fresh(std::string("min\nx\nbounds\n") + cs.entry + "\nend"), 0);
    EXPECT_EQ(varbound(0), cs.b);
  }
  // A variable first named in the bounds section is created there.
  ASSERT_EQ(fresh("min\nx\nbounds\nw <= 4\nend"), 0);
  EXPECT_EQ(varname(task, 1), "w");
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_RA, 0, 4}));
}

TEST_F(LpReadTest, GeneralAndBinarySections)
{
  ASSERT_EQ(read("max\n a + b + c + d\nbounds\n a free\n b <= 7\n c >= 0.5\n -1 <= d <= 3\n"
                 "binary\n a b c d\ngeneral\n e a\nend"),
            0);
  for (ZLMint32t j = 0; j < 5; ++j) EXPECT_EQ(vartype(task, j), ZLM_VAR_TYPE_INT) << j;
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_RA, 0, 1}));
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_RA, 0, 1}));
  EXPECT_EQ(varbound(2), (Bound{ZLM_BK_RA, 0.5, 1}));
  EXPECT_EQ(varbound(3), (Bound{ZLM_BK_RA, 0, 1}));
  // A variable first named in a general or binary section is not fixed at
  // 0: a general one is [0, +inf), a binary one [0, 1].
  EXPECT_EQ(varname(task, 4), "e");
  EXPECT_EQ(varbound(4), (Bound{ZLM_BK_LO, 0, 1e30}));
  ASSERT_EQ(fresh("min\nx\nbin\ny\nend"), 0);
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_RA, 0, 1}));
  // A variable listed by the general section first stays general.
  ASSERT_EQ(fresh("min\nx\ngen\nx\nbin\nx\nend"), 0);
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_LO, 0, 1e30}));
}

TEST_F(LpReadTest, IndicatorConstraints)
{
  ASSERT_EQ(read("minimize\n x\nsubject to\nind: b = 1\n-> x + y + 2 <= 3\n"
                 "b = 0 -> ignored\n -> x >= 2\nbinary\nb\nend"),
            0);
  EXPECT_EQ(numcon(task), 0);
  int64_t numafe = 0, numdjc = 0, numdom = 0;
  ZLM_getnumafe(task, &numafe);
  ZLM_getnumdjc(task, &numdjc);
  ZLM_getnumdomain(task, &numdom);
  ASSERT_EQ(numafe, 4);
  ASSERT_EQ(numdjc, 2);
  EXPECT_EQ(numdom, 4);
  char name[16] = {0};
  ZLM_getdjcname(task, 0, sizeof name, name);
  EXPECT_STREQ(name, "ind");
  double b[3];
  int64_t sizes[2], doms[3], afes[3];
  ASSERT_EQ(ZLM_getdjcb(task, 0, b), 0);
  ASSERT_EQ(ZLM_getdjctermsizelist(task, 0, sizes), 0);
  ASSERT_EQ(ZLM_getdjcdomainidxlist(task, 0, doms), 0);
  ASSERT_EQ(ZLM_getdjcafeidxlist(task, 0, afes), 0);
  EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{0, 1, 3}));
  EXPECT_EQ(std::vector<int64_t>(sizes, sizes + 2), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(std::vector<int64_t>(afes, afes + 3), (std::vector<int64_t>{1, 1, 0}));
  ZLMint32t t0 = -1, t2 = -1;
  ZLM_getdomaintype(task, doms[0], &t0);
  ZLM_getdomaintype(task, doms[2], &t2);
  EXPECT_EQ(t0, ZLM_DOMAIN_RZERO);
  EXPECT_EQ(t2, ZLM_DOMAIN_RMINUS);
  double g = 0;
  ZLM_getafeg(task, 0, &g);
  EXPECT_EQ(g, 2);
  // The second indicator: b = 0 implies x >= 2.
  ASSERT_EQ(ZLM_getdjcb(task, 1, b), 0);
  EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{1, 0, 2}));
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_RA, 0, 1}));
  EXPECT_EQ(vartype(task, 1), ZLM_VAR_TYPE_INT);
}

// A read adds to the task it is given: a variable the text names gets the
// bounds the text gives it, one it does not name keeps its own.
TEST_F(LpReadTest, ReadsIntoAFilledTask)
{
  ASSERT_EQ(read("min\n x\nst\nc: x >= 1\nbounds\nx <= 4\nz free\nend"), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 1.0, 4.0), 0);
  ASSERT_EQ(read("max\n 2 y\nst\nd: x + y <= 3\nend"), 0);
  EXPECT_EQ(numvar(task), 3);
  EXPECT_EQ(numcon(task), 2);
  EXPECT_EQ(conname(task, 1), "d");
  EXPECT_EQ(c(task), (std::vector<double>{1, 0, 2}));
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_LO, 0, 1e30}));
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_FR, -1e30, 1e30}));
  EXPECT_EQ(varbound(2), (Bound{ZLM_BK_LO, 0, 1e30}));
  ASSERT_EQ(read("min\n y\nend"), 0);
  EXPECT_EQ(varbound(0), (Bound{ZLM_BK_LO, 0, 1e30}));
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_FR, -1e30, 1e30}));
  EXPECT_EQ(ZLM_readlpstring(nullptr, "min\nend"), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_readlpstring(task, nullptr), ZLM_RES_ERR_NULL_POINTER);
}

// Names that share their first eight bytes, long names (past the 255 bytes
// a length byte holds) that differ in their last byte, short and quoted
// names, enough of them for the reader's name table to grow: each name is
// one variable, found again by every later term.
TEST_F(LpReadTest, EveryNameIsOneVariable)
{
  std::vector<std::string> names;
  for (int k = 0; k < 3000; ++k) {
    names.push_back("abcdefgh" + std::to_string(k));
    names.push_back("v" + std::to_string(k));
  }
  const std::string longname(300, 'L');
  for (const std::string &n : {longname, longname + "a", longname + "b", std::string("a b")})
    names.push_back(n);
  const auto term = [](const std::string &n) {
    return n.find(' ') == std::string::npos ? n : "\"" + n + "\"";
  };
  std::string text = "min\n obj:";
  for (const std::string &n : names) text += " + " + term(n);
  text += "\nst\n";
  const size_t m = names.size() - 1;
  for (size_t k = m; k-- > 0;)
    text += " 2 " + term(names[k + 1]) + " + 3 " + term(names[k]) + " >= 1\n";
  text += "end\n";
  ASSERT_EQ(read(text), 0) << lasterror();
  ASSERT_EQ(numvar(task), static_cast<ZLMint32t>(names.size()));
  for (size_t j = 0; j < names.size(); ++j) {
    std::vector<char> buffer(names[j].size() + 1);
    ASSERT_EQ(ZLM_getvarname(task, static_cast<ZLMint32t>(j), static_cast<ZLMint32t>(buffer.size()),
                             buffer.data()),
              0);
    ASSERT_EQ(std::string(buffer.data()), names[j]);
  }
  ASSERT_EQ(numcon(task), static_cast<ZLMint32t>(m));
  for (size_t i = 0; i < m; ++i) {
    const size_t k = m - 1 - i;  // row i joins names k and k + 1
    ZLMint32t count = 0, sub[2] = {0, 0};
    double val[2] = {0, 0};
    ASSERT_EQ(ZLM_getarow(task, static_cast<ZLMint32t>(i), &count, sub, val), 0);
    ASSERT_EQ(count, 2);
    std::map<ZLMint32t, double> row{{sub[0], val[0]}, {sub[1], val[1]}};
    ASSERT_EQ(row, (std::map<ZLMint32t, double>{{static_cast<ZLMint32t>(k + 1), 2.0},
                                                {static_cast<ZLMint32t>(k), 3.0}}))
        << i;
  }
}

// The names of the task read into keep their rules: with the task's
// constraint names indexed, the rows go in one by one and a label another
// constraint holds is taken as the task takes it after appends; a variable
// name that two of the task's variables hold fails the first lookup.
TEST_F(LpReadTest, NameRulesOfAFilledTask)
{
  ASSERT_EQ(read("min\n x\nst\nc: x >= 1\nend"), 0);
  ZLMint32t asgn = 0, index = -1;
  ASSERT_EQ(ZLM_getconnameindex(task, "c", &asgn, &index), 0);
  ASSERT_EQ(asgn, 1);
  EXPECT_EQ(read("min\n x\nst\nd: 2 x >= 2\nc: x <= 3\nend"), 0);
  ASSERT_EQ(numcon(task), 3);
  EXPECT_EQ(conname(task, 1), "d");
  EXPECT_EQ(conname(task, 2), "c");
  ZLMint32t count = 0, sub[1] = {0};
  double val[1] = {0};
  ASSERT_EQ(ZLM_getarow(task, 1, &count, sub, val), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(val[0], 2.0);
  EXPECT_EQ(conbound(1), (Bound{ZLM_BK_LO, 2, 1e30}));

  ZLMtask_t twice = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &twice), 0);
  ASSERT_EQ(ZLM_appendvars(twice, 2), 0);
  ASSERT_EQ(ZLM_putvarname(twice, 0, "x"), 0);
  ASSERT_EQ(ZLM_putvarname(twice, 1, "x"), 0);
  EXPECT_EQ(ZLM_readlpstring(twice, "min\n y\nend"), ZLM_RES_ERR_DUPLICATE_VARIABLE_NAMES);
  EXPECT_EQ(ZLM_deletetask(&twice), 0);
}

// Many rows, one with a large value (a warning), one with a quadratic part
// and one with a constant, then a failing row: every row before the
// failure is in the task as written, and the warning comes before the
// error.
TEST_F(LpReadTest, RowsBeforeAFailingRowAreInTheTask)
{
  const int32_t n = 30000;
  std::string text = "min\n y\nst\n";
  for (int32_t i = 0; i < n; ++i) {
    const std::string a = "x" + std::to_string(i), b = "x" + std::to_string(i + 1);
    if (i == 1234)
      text += "r" + std::to_string(i) + ": 5000 " + a + " + 2 " + b + " - y >= 4\n";
    else if (i == 2000)
      text += "r" + std::to_string(i) + ": " + a + " + [ " + b + " ^ 2 ] <= 4\n";
    else if (i == 25000)
      text += "r" + std::to_string(i) + ": " + a + " + 2 " + b + " - y + 3 = 7\n";
    else
      text += "r" + std::to_string(i) + ": " + a + " + 2 " + b +
              " - y >= " + std::to_string(i % 5) + "\n";
  }
  text += "bad: x0 + x1 3\nend\n";
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_DATA_TOL_AIJ_LARGE, 1000.0), 0);
  Sink out;
  for (ZLMint32t s : {ZLM_STREAM_LOG, ZLM_STREAM_MSG, ZLM_STREAM_WRN, ZLM_STREAM_ERR})
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, s, &out, Sink::receive), 0);
  EXPECT_EQ(read(text), ZLM_RES_ERR_LP_EXPECTED_CONSTRAINT_RELATION);
  const std::string log = out.all();
  const size_t warning = log.find("large value"), failure = log.find("relation");
  ASSERT_NE(warning, std::string::npos) << log;
  ASSERT_NE(failure, std::string::npos) << log;
  EXPECT_LT(warning, failure);

  ASSERT_EQ(numcon(task), n);
  ZLMint64t nz = 0;
  ASSERT_EQ(ZLM_getnumanz64(task, &nz), 0);
  EXPECT_EQ(nz, 3 * int64_t{n} - 2);
  for (int32_t i : {0, 1, 1233, 1234, 1235, 2000, 25000, n - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(conname(task, i), "r" + std::to_string(i));
    ZLMint32t count = 0, sub[4] = {0};
    double val[4] = {0};
    ASSERT_EQ(ZLM_getarow(task, i, &count, sub, val), 0);
    ASSERT_EQ(count, i == 2000 ? 1 : 3);
    // y is variable 0 and x0 variable 1 (the order of the row's entries is the task's).
    const ZLMint32t x = i + 1;
    if (i == 2000) {
      EXPECT_EQ(sub[0], x);
      EXPECT_EQ(val[0], 1.0);
    } else {
      std::map<ZLMint32t, double> row;
      for (int k = 0; k < 3; ++k) row[sub[k]] = val[k];
      EXPECT_EQ(row, (std::map<ZLMint32t, double>{
                         {0, -1.0}, {x, i == 1234 ? 5000.0 : 1.0}, {x + 1, 2.0}}));
    }
    if (i == 2000) {
      EXPECT_EQ(conbound(i), (Bound{ZLM_BK_UP, -1e30, 4}));
      ZLMint32t qnz = 0;
      ASSERT_EQ(ZLM_getnumqconknz(task, i, &qnz), 0);
      EXPECT_EQ(qnz, 1);
    } else if (i == 25000) {
      EXPECT_EQ(conbound(i), (Bound{ZLM_BK_FX, 4, 4}));
    } else {
      EXPECT_EQ(conbound(i), (Bound{ZLM_BK_LO, double(i % 5), 1e30}));
    }
  }
}

// The same problem as an LP file with CR LF line ends and as an OPF file
// with comments and hints reads into the same task.
TEST_F(LpReadTest, SameProblemFromBothFormats)
{
  const std::string dir = ZOLMA_TEST_DATA_DIR;
  ASSERT_EQ(ZLM_readdata(task, (dir + "/oplp_small.lp").c_str()), 0) << lasterror();
  ASSERT_EQ(ZLM_readdata(other, (dir + "/oplp_small.opf").c_str()), 0) << lasterror(other);
  for (ZLMtask_t t : {task, other}) {
    ASSERT_EQ(numvar(t), 3);
    ASSERT_EQ(numcon(t), 3);
    EXPECT_EQ(objname(t), "profit");
    EXPECT_EQ(sense(t), ZLM_OBJECTIVE_SENSE_MAXIMIZE);
    EXPECT_EQ(c(t), (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(vartype(t, 2), ZLM_VAR_TYPE_INT);
  }
  for (ZLMint32t j = 0; j < 3; ++j) {
    EXPECT_EQ(varname(other, j), varname(task, j));
    Bound a{}, b{};
    ZLM_getvarbound(task, j, &a.key, &a.lo, &a.up);
    ZLM_getvarbound(other, j, &b.key, &b.lo, &b.up);
    EXPECT_EQ(a, b) << j;
  }
  for (ZLMint32t i = 0; i < 3; ++i) {
    EXPECT_EQ(conname(other, i), conname(task, i));
    EXPECT_EQ(row(other, i), row(task, i));
    Bound a{}, b{};
    ZLM_getconbound(task, i, &a.key, &a.lo, &a.up);
    ZLM_getconbound(other, i, &b.key, &b.lo, &b.up);
    EXPECT_EQ(a, b) << i;
  }
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_UP, -1e30, 6}));
  EXPECT_EQ(conbound(2), (Bound{ZLM_BK_RA, 1, 8}));
}

// An allocation failure anywhere in a read is ZLM_RES_ERR_SPACE without a
// leak.
TEST_F(LpReadTest, ShortOfMemory)
{
  const char *text = "max\n o: x + 2 y + [ x ^ 2 + x * y ] - 1\nst\n c1: x + y <= 4\n"
                     " c2:: 0 <= x - z <= 1\n q: x + [ y ^ 2 ] >= -3\n i: b = 1\n -> x + y <= 2\n"
                     "bounds\n x <= 10\n y free\ngeneral\n y\nbinary\n b\nend\n";
  EXPECT_GT(readshortofmemory(ZLM_readlpstring, text), 10);
}

TEST_F(LpReadTest, Errors)
{
  struct Case {
    const char *text;
    ZLMrescodee code;
    const char *message;
  } cases[] = {
      {"minimize\nx\n", ZLM_RES_ERR_LP_FILE_FORMAT, "Syntax error in an LP file at: 2:1.\n"},
      {"min\nx\ngeneral\nx\nbounds\nx <= 4\nend", ZLM_RES_ERR_READ_LP_MISSING_END_TAG,
       "Syntax error in LP file on line: 4. Missing End tag?\n"},
      {"min\nx\nbinary\nx\nbinary\ny\nend", ZLM_RES_ERR_LP_DUPLICATE_SECTION,
       "Syntax error in LP file at 4:0: Duplicate section 'binary'.\n"},
      {"min\nx\nBINARY\nx\ngen\ny\nbin\nz\nend", ZLM_RES_ERR_LP_DUPLICATE_SECTION,
       "Syntax error in LP file at 6:0: Duplicate section 'bin'.\n"},
      {"x + y\nend", ZLM_RES_ERR_LP_EXPECTED_OBJECTIVE,
       "Syntax error in LP file at 0:0: Expected an objective section, but got 'x'\n"},
      {"min\nx\nst\n x + y 3\nend", ZLM_RES_ERR_LP_EXPECTED_CONSTRAINT_RELATION,
       "Syntax error in LP file at 3:7: Expected a constraint relation, but got '3'\n"},
      {"min\nx\nst\n c1: x <= - y\nend", ZLM_RES_ERR_LP_EXPECTED_NUMBER,
       "Syntax error in LP file at 3:12: Expected a number, but got 'y'\n"},
      {"min\nx\nst\n-1 <= x\nend", ZLM_RES_ERR_LP_EXPECTED_NUMBER, nullptr},
      {"min\nx\nst\nc1:: 1 <= x = 3\nend", ZLM_RES_ERR_LP_AMBIGUOUS_CONSTRAINT_BOUND,
       "Syntax error in LP file at 3:13: Constraint 'c1' has ambiguous or invalid bound.\n"},
      {"min\nx\nst\nx >= +inf\nend", ZLM_RES_ERR_LP_AMBIGUOUS_CONSTRAINT_BOUND, nullptr},
      {"min\nx\nst\nc:: 1 <= x >= 0\nend", ZLM_RES_ERR_LP_AMBIGUOUS_CONSTRAINT_BOUND, nullptr},
      {"min\nx\nbounds\n5 <= x = 3\nend", ZLM_RES_ERR_LP_AMBIGUOUS_CONSTRAINT_BOUND,
       "Syntax error in LP file at 3:7: Constraint '=' has ambiguous or invalid bound.\n"},
      {"min\nx\nbounds\n5 <= x free\nend", ZLM_RES_ERR_LP_AMBIGUOUS_CONSTRAINT_BOUND, nullptr},
      {"min\nx\nbounds\n5 >= x <= 3\nend", ZLM_RES_ERR_LP_AMBIGUOUS_CONSTRAINT_BOUND, nullptr},
      {"min\nx\nbounds\nx = inf\nend", ZLM_RES_ERR_LP_EXPECTED_NUMBER, nullptr},
      {"min\nx\nbounds\n5 <= 3\nend", ZLM_RES_ERR_LP_EXPECTED_NUMBER, nullptr},
      {"min\nx\nbounds\n5 x\nend", ZLM_RES_ERR_LP_EXPECTED_CONSTRAINT_RELATION, nullptr},
      {"min\nx\nst\nb = 1\n-> [ x ^ 2 ] <= 1\nbin\nb\nend", ZLM_RES_ERR_LP_FILE_FORMAT, nullptr},
      {"min\nx\nst\nb = 2\n-> x <= 1\nbin\nb\nend", ZLM_RES_ERR_LP_FILE_FORMAT,
       "Syntax error in an LP file at: 4:0.\n"},
      {"min\nx\nst\n2 b = 1\n-> x <= 1\nbin\nb\nend", ZLM_RES_ERR_LP_FILE_FORMAT, nullptr},
      {"min\nx\nst\nb = 1\n-> x <= -1\nbin\nb\nend", ZLM_RES_ERR_LP_EXPECTED_NUMBER, nullptr},
      {"min\nx\nst\nb = 1\n-> x <= 1\ngen\nb\nend", ZLM_RES_ERR_LP_INDICATOR_VAR,
       "The indicator variable 'b' (1) was not declared binary.\n"},
      {"min\nx\nst\nb = 1\n-> x <= 1\ngen\nb\nbin\nb\nend", ZLM_RES_ERR_LP_INDICATOR_VAR, nullptr},
      {"min\n[ x ^ 3 ]\nend", ZLM_RES_ERR_LP_FILE_FORMAT, nullptr},
      {"min\n[ x ^ 2 ] / 3\nend", ZLM_RES_ERR_LP_FILE_FORMAT, nullptr},
      {"min\n[ x y ]\nend", ZLM_RES_ERR_LP_FILE_FORMAT, nullptr},
      {"min\n[ x * 2 ]\nend", ZLM_RES_ERR_LP_FILE_FORMAT, nullptr},
      {"min\n[ x ^ 2 x ]\nend", ZLM_RES_ERR_LP_FILE_FORMAT, nullptr},
      {"min\n x + * y\nend", ZLM_RES_ERR_LP_FILE_FORMAT, nullptr},
      {"min\nx\nst\nc: x >= 1\ndelayed rows\nend", ZLM_RES_ERR_READ_LP_DELAYED_ROWS_NOT_SUPPORTED,
       "Syntax error in LP file at 4:0: Delayed rows not supported.\n"},
      {"min\nx\nsemi-continuous\ny\nz <= 1", ZLM_RES_ERR_READ_LP_MISSING_END_TAG, nullptr},
      {"min\n\"\" + x\nend", ZLM_RES_ERR_BLANK_NAME, nullptr},
      {"min\n x ! 3\nend", ZLM_RES_ERR_READ_LP_MISSING_END_TAG, nullptr},
      {"min\n x\nst\n x + 3e <= 1", ZLM_RES_ERR_LP_FILE_FORMAT, nullptr},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.text);
    EXPECT_EQ(fresh(cs.text), cs.code);
    if (cs.message) EXPECT_EQ(lasterror(), cs.message);
  }
}

}  // namespace
