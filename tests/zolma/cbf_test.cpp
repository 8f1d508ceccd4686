// The CBF reader and writer: the declared structure becoming variables,
// affine expressions, domains and conic constraints; coordinate sections
// with their scaling of semidefinite elements; the writer's layout of
// ranged constraints and bound rows; round trips through both; and the
// malformed files with their codes and messages.
#include "files_fixture.h"

#include <cmath>

namespace {

class CbfTest : public FileTest {
protected:
  std::string lasterror()
  {
    return lastresponse(task).message;
  }
  int64_t numacc(ZLMtask_t t)
  {
    int64_t n = 0;
    ZLM_getnumacc(t, &n);
    return n;
  }
  int64_t numafe(ZLMtask_t t)
  {
    int64_t n = 0;
    ZLM_getnumafe(t, &n);
    return n;
  }
  std::vector<std::pair<ZLMint32t, double>> afe(ZLMtask_t t, int64_t k)
  {
    ZLMint32t nz = 0;
    std::vector<ZLMint32t> sub(numvar(t) + 1);
    std::vector<double> val(sub.size());
    EXPECT_EQ(ZLM_getafefrow(t, k, &nz, sub.data(), val.data()), 0);
    std::vector<std::pair<ZLMint32t, double>> r;
    for (ZLMint32t e = 0; e < nz; ++e) r.emplace_back(sub[e], val[e]);
    std::sort(r.begin(), r.end());
    return r;
  }
  double g(ZLMtask_t t, int64_t k)
  {
    double v = 0;
    EXPECT_EQ(ZLM_getafeg(t, k, &v), 0);
    return v;
  }
  ZLMint32t acctype(ZLMtask_t t, int64_t a)
  {
    int64_t d = 0;
    ZLMint32t type = -1;
    ZLM_getaccdomain(t, a, &d);
    ZLM_getdomaintype(t, d, &type);
    return type;
  }
};

// Every header section, a power cone and a semidefinite constraint of order 2.
const char *kConic = R"(# a conic problem
VER
3

POWCONES
1 2
2
0.25
0.75

OBJSENSE
MAX

PSDVAR
1
2

VAR
5 2
F 2
@0:POW 3

INT
1
0

CON
2 2
L= 1
Q 1

PSDCON
1
2

OBJACOORD
2
0 1.5
1 -2

OBJBCOORD
3.5 ignored

ACOORD
3
1 0 1.0
0 2 2.0
0 0 3.0

BCOORD
1
0 -4

HCOORD
2
0 0 0 1 2.0
0 1 1 1 1.0

DCOORD
1
0 1 1 4.0

OBJFCOORD
1
0 1 0 0.5
)";

TEST_F(CbfTest, ReadBuildsVariablesExpressionsAndConicConstraints)
{
  ASSERT_EQ(readstring("conic.cbf", kConic), 0);
  ASSERT_EQ(numvar(task), 5);
  EXPECT_EQ(varbound(0).key, ZLM_BK_FR);
  EXPECT_EQ(varbound(4).key, ZLM_BK_FR);
  ZLMint32t type = -1;
  ZLM_getvartype(task, 0, &type);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);

  // Rows 0-1 (two CON blocks), 2-4 the PSD block, 5-7 the power-cone block.
  ASSERT_EQ(numafe(task), 8);
  ASSERT_EQ(numacc(task), 4);
  EXPECT_EQ(acctype(task, 0), ZLM_DOMAIN_RZERO);
  EXPECT_EQ(acctype(task, 1), ZLM_DOMAIN_QUADRATIC_CONE);
  EXPECT_EQ(acctype(task, 2), ZLM_DOMAIN_SVEC_PSD_CONE);
  EXPECT_EQ(acctype(task, 3), ZLM_DOMAIN_PRIMAL_POWER_CONE);
  int64_t d = 0, n = 0, nleft = 0;
  ZLM_getaccdomain(task, 3, &d);
  ZLM_getpowerdomaininfo(task, d, &n, &nleft);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(nleft, 2);
  double alpha[2];
  ZLM_getpowerdomainalpha(task, d, alpha);
  EXPECT_EQ(alpha[0], 0.25);
  EXPECT_EQ(alpha[1], 0.75);
  EXPECT_EQ(afe(task, 5), (std::vector<std::pair<ZLMint32t, double>>{{2, 1.0}}));

  // ACOORD row 0 holds columns 2 and 0; BCOORD sets its constant.
  EXPECT_EQ(afe(task, 0), (std::vector<std::pair<ZLMint32t, double>>{{0, 3.0}, {2, 2.0}}));
  EXPECT_EQ(afe(task, 1), (std::vector<std::pair<ZLMint32t, double>>{{0, 1.0}}));
  EXPECT_EQ(g(task, 0), -4.0);
  // HCOORD (0,1) lands on element (1,0), scaled by sqrt 2; (1,1) is element 2.
  EXPECT_EQ(afe(task, 3), (std::vector<std::pair<ZLMint32t, double>>{{0, 2.0 * std::sqrt(2.0)}}));
  EXPECT_EQ(afe(task, 4), (std::vector<std::pair<ZLMint32t, double>>{{1, 1.0}}));
  EXPECT_EQ(g(task, 4), 4.0);

  double c[5], cfix = 0;
  ZLM_getc(task, c);
  EXPECT_EQ(c[0], 1.5);
  EXPECT_EQ(c[1], -2.0);
  ZLM_getcfix(task, &cfix);
  EXPECT_EQ(cfix, 3.5);
  ZLMint32t sense = -1;
  ZLM_getobjsense(task, &sense);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  ZLMint32t numbarvar = 0;
  ZLM_getnumbarvar(task, &numbarvar);
  EXPECT_EQ(numbarvar, 1);
  int64_t numbarc = 0;
  ZLM_getnumbarcblocktriplets(task, &numbarc);
  EXPECT_EQ(numbarc, 1);
}

TEST_F(CbfTest, VariableDomainsSetBoundsOrAddConicConstraints)
{
  ASSERT_EQ(readstring("lplus.cbf", "VER\n3\nVAR\n2 1\nL+ 2\n"), 0);
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_LO, 0, 1e30}));
  EXPECT_EQ(numacc(task), 0);
  ASSERT_EQ(readstring("q.cbf", "VER\n3\nVAR\n2 1\nQ 2\n"), 0);
  EXPECT_EQ(varbound(1).key, ZLM_BK_FR);
  EXPECT_EQ(numacc(task), 1);
  EXPECT_EQ(numafe(task), 2);
  // A file holding only the version is an empty task.
  ASSERT_EQ(readstring("ver.cbf", "VER\n-1\n"), 0);
  EXPECT_EQ(numvar(task), 0);
}

struct BadCbf {
  const char *text;
  ZLMrescodee code;
  const char *message;
};

TEST_F(CbfTest, MalformedFilesGiveTheirCodes)
{
  const BadCbf cases[] = {
      {"", ZLM_RES_ERR_END_OF_FILE, "End of file has been reached unexpectedly."},
      {" VER\n3\n", ZLM_RES_ERR_CBF_NO_VERSION_SPECIFIED, "No version specified."},
      {"VER\n3 1\n", ZLM_RES_ERR_CBF_SYNTAX, "(line=2) Invalid syntax."},
      {"VER\n3\nVAR\n3 1\nF 2\n", ZLM_RES_ERR_CBF_TOO_FEW_VARIABLES,
       "Expected 3 but got only 2 variables."},
      {"VER\n3\nVAR\n3 1\nF 4\n", ZLM_RES_ERR_CBF_TOO_MANY_VARIABLES,
       "(line=5) Too many variables specified."},
      {"VER\n3\nVAR\n1 1\nF 0\n", ZLM_RES_ERR_CBF_INVALID_DOMAIN_DIMENSION,
       "(line=5) Invalid domain dimension."},
      {"VER\n3\nCON\n2 1\nXYZ 2\n", ZLM_RES_ERR_CBF_INVALID_CON_TYPE,
       "(line=5) Invalid constraint type."},
      {"VER\n3\nPOWCONES\n1 2\n2\n0.5\n0.5\nVAR\n3 1\n@1:POW 3\n",
       ZLM_RES_ERR_CBF_INVALID_POWER_CONE_INDEX, "1 is an invald power cone index."},
      {"VER\n3\nPOWCONES\n1 2\n2\n0.5\n0.5\nVAR\n1 1\n@0:POW 1\n",
       ZLM_RES_ERR_CBF_POWER_CONE_MISMATCH, "The power cone does not match POWCONES #0."},
      {"VER\n3\nPOWCONES\n2 3\n2\n0.5\n0.5\n2\n", ZLM_RES_ERR_CBF_POWER_CONE_IS_TOO_LONG,
       "Power cone is too long."},
      {"VER\n3\nPOWCONES\n1 1\n1\n-0.5\n", ZLM_RES_ERR_CBF_INVALID_POWER,
       "-0.5 is an invalid power."},
      {"VER\n3\nINT\n1\n0\n", ZLM_RES_ERR_CBF_NO_VARIABLES, "(line=3) "},
      {"VER\n3\nVAR\n2 1\nF 2\nINT\n-1\n", ZLM_RES_ERR_CBF_TOO_FEW_INTS,
       "Expected 2 ints but got -1."},
      {"VER\n3\nVAR\n2 1\nF 2\nVAR\n", ZLM_RES_ERR_CBF_DUPLICATE_VAR,
       "(line=6) Duplicate VAR keyword."},
      {"VER\n3\nVAR\n2 1\nF 2\nCON\n1 1\nF 1\nACOORD\n2\n0 1 2.5\n0 1 3.0\n",
       ZLM_RES_ERR_CBF_DUPLICATE_ACOORD,
       "The element in row 0 and column 1 is duplicate in ACOORD."},
      {"VER\n3\nVAR\n2 1\nF 2\nCON\n1 1\nF 1\nACOORD\n1\n1 0 1.0\n", ZLM_RES_ERR_CBF_INVALID_INDEX,
       "Invalid index value of 1."},
      {"VER\n3\nVAR\n2 1\nF 2\nACOORD\n2 3\n", ZLM_RES_ERR_CBF_PARSE, "(line=7) Parse error."},
      {"VER\n3\nPSDCON\n1\n2\nDCOORD\n1\n0 2 0 1.0\n", ZLM_RES_ERR_CBF_INVALID_PSDCON_BLOCK_INDEX,
       "Invalid PSDCON block index of 2 at coordinate 0."},
      {"VER\n3\nVAR\n1 1\nF 1\nCHANGE\n", ZLM_RES_ERR_CBF_UNSUPPORTED_CHANGE,
       "The CHANGE section is not supported."},
      {"VER\n3\nVAR\n1 1\nF 1\nFCORD\n", ZLM_RES_ERR_CBF_UNSUPPORTED,
       "(line=6) An unsupported feature is present."},
      {"VER\n3\nOBJACOORD\n0\nVAR\n1 1\nF 1\n", ZLM_RES_ERR_CBF_EXPECTED_A_KEYWORD,
       "(line=5) Expected a keyword."},
      // Each order is valid, but the packed triangles of five together pass
      // 2^63 - 1: the fifth is refused.
      {"VER\n3\nPSDVAR\n5\n2147483647\n2147483647\n2147483647\n2147483647\n2147483647\n",
       ZLM_RES_ERR_CBF_INVALID_PSDVAR_DIMENSION,
       "(line=9) 2147483647 is an invalid dimension for a PSDVAR variable."},
  };
  for (const BadCbf &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readstring("bad.cbf", c.text), c.code);
    EXPECT_NE(lasterror().find(c.message), std::string::npos) << lasterror();
  }
}

TEST_F(CbfTest, SyntaxErrorsEchoThePositionOnTheMessageChannel)
{
  Sink msg;
  link(ZLM_STREAM_MSG, msg);
  EXPECT_EQ(readstring("syntax.cbf", "VER\nthree\n"), ZLM_RES_ERR_CBF_SYNTAX);
  EXPECT_NE(msg.all().find("CBF syntax"), std::string::npos) << msg.all();
  EXPECT_NE(msg.all().find("Error (line=2,pos="), std::string::npos) << msg.all();
  EXPECT_NE(msg.all().find("Source line is not available."), std::string::npos);
}

// Sections with a zero count at the end of a file are complete.
TEST_F(CbfTest, EmptySectionsAtTheEndOfTheFileAreAccepted)
{
  for (const char *tail : {"OBJACOORD\n0\n", "ACOORD\n0\n", "BCOORD\n0\n", "DCOORD\n0\n"}) {
    SCOPED_TRACE(tail);
    const std::string text = std::string("VER\n3\nVAR\n1 1\nF 1\nCON\n1 1\nL+ 1\n") + tail;
    EXPECT_EQ(readstring("tail.cbf", text), 0);
  }
}

TEST_F(CbfTest, WriterAddsASlackAndTwoRowsPerRangedConstraint)
{
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putvarboundsliceconst(task, 0, 2, ZLM_BK_FR, 0, 0), 0);
  const ZLMint32t sub[] = {0, 1};
  const double val[] = {1, 1};
  ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, val), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_RA, 1, 4), 0);
  const std::string path = tmpfile("ranged.cbf");
  ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0);
  const std::string text = readtext(path);
  EXPECT_EQ(text,
            "VER\n3\n\nOBJSENSE\nMIN\n\nVAR\n3 1\nF 3\n\n\nCON\n3 2\nL= 1\nL- 2\n\n\n"
            "ACOORD\n5\n0 0 1\n0 1 1\n0 2 -1\n1 2 -1\n2 2 1\n\nBCOORD\n2\n1 1\n2 -4\n\n");
}

TEST_F(CbfTest, WriterVersionAndRefusals)
{
  int64_t d = 0;
  ASSERT_EQ(ZLM_appendprimalgeomeanconedomain(task, 3, &d), 0);
  const std::string path = tmpfile("gm.cbf");
  ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0);
  EXPECT_EQ(readtext(path).rfind("VER\n4\n#NOTE: V4 is experimental.\n", 0), 0u);

  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  ASSERT_EQ(ZLM_putqobjij(task, 0, 0, 1.0), 0);
  EXPECT_EQ(ZLM_writedata(task, path.c_str()), ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_NONLINEAR);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, 1), 0);
  EXPECT_EQ(ZLM_writedata(task, path.c_str()), 0);
}

// A semidefinite term is written as the triplets of weight times entry. The
// reader stores them as matrix entries and refuses one at or above 1e20, so
// the writer refuses such a task before it writes a line; a tiny product is
// written as the exact double.
TEST_F(CbfTest, SemidefiniteProductsAreWrittenExactlyOrRefusedWhenHuge)
{
  struct Case {
    double weight, entry;
    bool huge;
    const char *line;
  };
  const Case cases[] = {
      {2.0, 1.5, false, "0 0 1 0 3\n"},
      {1e-10, 1e-5, false, "0 0 1 0 1e-15\n"},
      {1e16, 1e5, true, nullptr},
      {-1e17, 1e4, true, nullptr},
  };
  const ZLMint32t dim = 2, k = 1, l = 0;
  for (const bool acc : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << (acc ? "acc " : "con ") << c.weight << " x " << c.entry);
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      ASSERT_EQ(ZLM_appendbarvars(t, 1, &dim), 0);
      int64_t mat = 0;
      ASSERT_EQ(ZLM_appendsparsesymmat(t, dim, 1, &k, &l, &c.entry, &mat), 0);
      if (acc) {
        int64_t dom = 0;
        ASSERT_EQ(ZLM_appendafes(t, 1), 0);
        ASSERT_EQ(ZLM_appendrplusdomain(t, 1, &dom), 0);
        ASSERT_EQ(ZLM_appendaccseq(t, dom, 1, 0, nullptr), 0);
        ASSERT_EQ(ZLM_putafebarfentry(t, 0, 0, 1, &mat, &c.weight), 0);
      } else {
        ASSERT_EQ(ZLM_appendcons(t, 1), 0);
        ASSERT_EQ(ZLM_putbaraij(t, 0, 0, 1, &mat, &c.weight), 0);
      }
      const std::string path = tmpfile("product.cbf");
      std::remove(path.c_str());
      const ZLMrescodee r = ZLM_writedata(t, path.c_str());
      if (c.huge) {
        EXPECT_EQ(r, ZLM_RES_ERR_SYM_MAT_HUGE);
        EXPECT_EQ(readtext(path).find("FCOORD"), std::string::npos);
      } else {
        ASSERT_EQ(r, 0);
        const std::string text = readtext(path);
        EXPECT_NE(text.find(std::string("FCOORD\n1\n") + c.line), std::string::npos) << text;
        ZLMtask_t back = nullptr;
        ASSERT_EQ(ZLM_maketask(env, 0, 0, &back), 0);
        EXPECT_EQ(ZLM_readdata(back, path.c_str()), 0);
        ZLM_deletetask(&back);
      }
      ZLM_deletetask(&t);
    }
  }
}

// An ACC without rows gets no CON line, whatever its domain: the reader
// refuses "F 0" (the writer once wrote it for an empty R domain) and adds
// no constraint for an empty block of the others. The ACC of one row after
// it keeps its place.
TEST_F(CbfTest, EmptyConicConstraintsAreLeftOutOfTheFile)
{
  using Append = ZLMrescodee (*)(ZLMtask_t, int64_t, int64_t *);
  const Append domains[] = {ZLM_appendrdomain, ZLM_appendrzerodomain, ZLM_appendrplusdomain,
                            ZLM_appendrminusdomain};
  for (const Append append : domains) {
    ZLMtask_t t = nullptr, back = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &back), 0);
    int64_t empty = 0, plus = 0;
    const int64_t row = 0;
    ASSERT_EQ(ZLM_appendvars(t, 1), 0);
    ASSERT_EQ(ZLM_putvarbound(t, 0, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(append(t, 0, &empty), 0);
    ASSERT_EQ(ZLM_appendacc(t, empty, 0, nullptr, nullptr), 0);
    ASSERT_EQ(ZLM_appendafes(t, 1), 0);
    ASSERT_EQ(ZLM_putafefentry(t, 0, 0, 2.0), 0);
    ASSERT_EQ(ZLM_appendrplusdomain(t, 1, &plus), 0);
    ASSERT_EQ(ZLM_appendacc(t, plus, 1, &row, nullptr), 0);
    const std::string path = tmpfile("emptyacc.cbf");
    ASSERT_EQ(ZLM_writedata(t, path.c_str()), 0);
    const std::string text = readtext(path);
    EXPECT_NE(text.find("\nCON\n1 1\nL+ 1\n"), std::string::npos) << text;
    ASSERT_EQ(ZLM_readdata(back, path.c_str()), 0) << text;
    ASSERT_EQ(numacc(back), 1);
    EXPECT_EQ(acctype(back, 0), ZLM_DOMAIN_RPLUS);
    EXPECT_EQ(afe(back, 0), (std::vector<std::pair<ZLMint32t, double>>{{0, 2.0}}));
    ASSERT_EQ(ZLM_deletetask(&back), 0);
    ASSERT_EQ(ZLM_deletetask(&t), 0);
  }
}

// The rows of an ACC: each affine expression's F row and its constant g - b.
struct AccRows {
  ZLMint32t type;
  std::vector<std::vector<std::pair<ZLMint32t, double>>> f;
  std::vector<double> constant;
  bool operator==(const AccRows &o) const
  {
    return type == o.type && f == o.f && constant == o.constant;
  }
};

// A task with a power cone, a quadratic cone, a zero domain and a
// semidefinite constraint, written and read back, describes the same set:
// the file lists the semidefinite constraints after the others, so the
// conic constraints are compared in that order.
TEST_F(CbfTest, RoundTripKeepsTheConicStructure)
{
  ASSERT_EQ(readstring("in.cbf", kConic), 0);
  ZLMtask_t other = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &other), 0);
  const std::string path = tmpfile("out.cbf");
  ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0) << readtext(path);

  const auto accs = [this](ZLMtask_t t) {
    std::vector<AccRows> plain, svec;
    for (int64_t a = 0; a < numacc(t); ++a) {
      int64_t n = 0;
      ZLM_getaccn(t, a, &n);
      std::vector<int64_t> idx(n);
      std::vector<double> b(n);
      ZLM_getaccafeidxlist(t, a, idx.data());
      ZLM_getaccb(t, a, b.data());
      AccRows rows{acctype(t, a), {}, {}};
      for (int64_t k = 0; k < n; ++k) {
        rows.f.push_back(afe(t, idx[k]));
        rows.constant.push_back(g(t, idx[k]) - b[k]);
      }
      (rows.type == ZLM_DOMAIN_SVEC_PSD_CONE ? svec : plain).push_back(rows);
    }
    plain.insert(plain.end(), svec.begin(), svec.end());
    return plain;
  };
  EXPECT_TRUE(accs(other) == accs(task));
  EXPECT_EQ(numvar(other), numvar(task));
  ZLMint32t type = -1;
  ZLM_getvartype(other, 0, &type);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  double c[5], cfix = 0;
  ZLM_getc(other, c);
  EXPECT_EQ(c[1], -2.0);
  ZLM_getcfix(other, &cfix);
  EXPECT_EQ(cfix, 3.5);
  int64_t numbarc = 0;
  ZLM_getnumbarcblocktriplets(other, &numbarc);
  EXPECT_EQ(numbarc, 1);
  ASSERT_EQ(ZLM_deletetask(&other), 0);
}

TEST_F(CbfTest, RoundTripOfBoundsThroughRowsAndSemidefiniteConstants)
{
  ASSERT_EQ(ZLM_appendvars(task, 4), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_LO, 2.5, 1e30), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_UP, -1e30, 3), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_RA, -1, 7), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 3, ZLM_BK_FX, 5, 5), 0);
  // A 2x2 semidefinite constraint whose b is subtracted from the constants.
  int64_t dom = 0;
  ASSERT_EQ(ZLM_appendsvecpsdconedomain(task, 3, &dom), 0);
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  const ZLMint32t x0 = 0;
  const double one = 1.0;
  for (int64_t k = 0; k < 3; ++k) ASSERT_EQ(ZLM_putafefrow(task, k, 1, &x0, &one), 0);
  ASSERT_EQ(ZLM_putafeg(task, 1, 2.0), 0);
  const double b[] = {1.0, 0.5, 0.0};
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 3, 0, b), 0);

  const std::string path = tmpfile("bounds.cbf");
  ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0);
  ZLMtask_t other = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &other), 0);
  ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0);
  // Bounds that the chunks cannot carry come back as rows x - bound in a
  // sign domain: the variables are free, the rows are conic constraints.
  EXPECT_EQ(numvar(other), 4);
  int64_t numafe2 = numafe(other);
  EXPECT_EQ(numafe2, 3 + 5);  // svec element rows, then 5 bound rows
  // The semidefinite element constants are g - b.
  int64_t first = -1;
  for (int64_t a = 0; a < numacc(other); ++a)
    if (acctype(other, a) == ZLM_DOMAIN_SVEC_PSD_CONE) {
      int64_t idx[3];
      ZLM_getaccafeidxlist(other, a, idx);
      first = idx[0];
    }
  ASSERT_GE(first, 0);
  EXPECT_DOUBLE_EQ(g(other, first), -1.0);
  EXPECT_DOUBLE_EQ(g(other, first + 1), 1.5);
  EXPECT_DOUBLE_EQ(g(other, first + 2), 0.0);
  EXPECT_EQ(afe(other, first + 1), (std::vector<std::pair<ZLMint32t, double>>{{0, 1.0}}));
  ASSERT_EQ(ZLM_deletetask(&other), 0);
}

}  // namespace

namespace {

class CbfWriterLayoutTest : public CbfTest {};

// The CON line of a power cone names its table entry, and a semidefinite
// constraint's elements appear in HCOORD at their matrix positions, scaled
// back by sqrt 2 off the diagonal.
TEST_F(CbfWriterLayoutTest, PowerConesAndSemidefiniteElements)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_putvarboundsliceconst(task, 0, 3, ZLM_BK_FR, 0, 0), 0);
  const double alpha[] = {1, 2};
  int64_t d0 = 0, d1 = 0, svec = 0;
  ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, 3, 2, alpha, &d0), 0);
  ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, 3, 2, alpha, &d1), 0);
  ASSERT_EQ(ZLM_appendsvecpsdconedomain(task, 3, &svec), 0);
  ASSERT_EQ(ZLM_appendafes(task, 6), 0);
  const ZLMint32t x0 = 0;
  const double one = 1.0;
  for (int64_t k = 3; k < 6; ++k) ASSERT_EQ(ZLM_putafefrow(task, k, 1, &x0, &one), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, d1, 3, 0, nullptr), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, svec, 3, 3, nullptr), 0);
  const std::string path = tmpfile("layout.cbf");
  ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0);
  const std::string text = readtext(path);
  EXPECT_NE(text.find("POWCONES\n2 4\n2\n1\n2\n2\n1\n2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("PSDCON\n1\n2\n"), std::string::npos);
  EXPECT_NE(text.find("CON\n3 1\n@1:POW 3\n"), std::string::npos);
  EXPECT_NE(text.find("HCOORD\n3\n0 0 0 0 1\n0 0 1 0 0.7071067811865475\n0 0 1 1 1\n"),
            std::string::npos);
}

// The progress point at the first checked entry can stop the read.
TEST_F(CbfTest, ProgressCallbackStopsTheRead)
{
  const auto stop = [](ZLMtask_t, void *, ZLMint32t code, const double *, const ZLMint32t *,
                       const int64_t *) -> ZLMint32t { return code == ZLM_CALLBACK_IM_READ; };
  ASSERT_EQ(ZLM_putcallbackfunc(task, stop, nullptr), 0);
  EXPECT_EQ(readstring("stop.cbf", "VER\n3\nVAR\n1 1\nF 1\nOBJACOORD\n1\n0 1\n"),
            ZLM_RES_TRM_USER_CALLBACK);
}

}  // namespace
