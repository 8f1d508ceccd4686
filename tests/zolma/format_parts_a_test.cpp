// File formats, line by line: the MPS writer's CPLEX dialect, its refusals and the
// parameters that leave items out, the CBF coordinate sections (codes of
// malformed sections, where their entries land), and the entry sequence of
// a binary solution file for each kind of solution.
#include "files_fixture.h"

#include <cmath>
#include <cstring>

#include "zolma/zolmasol.h"

namespace {

class FormatPartsA : public FileTest {
protected:
  // Five variables (x free, y and z in [0, inf), integer i <= 4, integer j
  // in [2, 9]), the row q: j <= 1 with the quadratic term 0.3 for (y, x),
  // a free row with 2 y, and the quadratic cone k over (x, y, z).
  void build()
  {
    ASSERT_EQ(ZLM_putobjname(task, "cost"), 0);
    ASSERT_EQ(ZLM_appendvars(task, 5), 0);
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    const char *vars[] = {"x", "y", "z", "i", "j"};
    for (ZLMint32t j = 0; j < 5; ++j) ASSERT_EQ(ZLM_putvarname(task, j, vars[j]), 0);
    ASSERT_EQ(ZLM_putconname(task, 0, "q"), 0);
    ASSERT_EQ(ZLM_putconname(task, 1, "free"), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_LO, 0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 2, ZLM_BK_LO, 0, 1e30), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 3, ZLM_BK_UP, -1e30, 4), 0);
    ASSERT_EQ(ZLM_putvarbound(task, 4, ZLM_BK_RA, 2, 9), 0);
    ASSERT_EQ(ZLM_putvartype(task, 3, ZLM_VAR_TYPE_INT), 0);
    ASSERT_EQ(ZLM_putvartype(task, 4, ZLM_VAR_TYPE_INT), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 1), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_FR, -1e30, 1e30), 0);
    ASSERT_EQ(ZLM_putaij(task, 1, 1, 2.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 4, 1.0), 0);
    const ZLMint32t qi[] = {1}, qj[] = {0};
    const double qv[] = {0.3};
    ASSERT_EQ(ZLM_putqconk(task, 0, 1, qi, qj, qv), 0);
    const ZLMint32t cone[] = {0, 1, 2};
    ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 3, cone), 0);
    ASSERT_EQ(ZLM_putconename(task, 0, "k"), 0);
  }
  std::string written()
  {
    const std::string p = tmpfile("w.mps");
    EXPECT_EQ(ZLM_writedata(task, p.c_str()), 0);
    return readtext(p);
  }
  static std::string head()
  {
    int32_t major = 0, minor = 0, revision = 0;
    ZLM_getversion(&major, &minor, &revision);
    return "NAME\n* Written by ZOLMA version " + std::to_string(major) + "." +
           std::to_string(minor) + "." + std::to_string(revision) + "\nOBJSENSE\n    MIN\n";
  }
};

// The CPLEX dialect: the cone as an L row with its QCMATRIX, a marker pair
// around the integer column with an upper bound (its bound lines then MI
// and UP), the leading member of the cone without a FR line, and the
// quadratic constraint as a full symmetric matrix with half the stored value.
TEST_F(FormatPartsA, MpsCplexDialectHasItsLines)
{
  build();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_MPS_FORMAT, ZLM_MPS_FORMAT_CPLEX), 0);
  EXPECT_EQ(written(), head() +
                           "ROWS\n N  cost\n L  q\n N  free\n L  k\n"
                           "COLUMNS\n"
                           "    x         cost      0\n"
                           "    y         cost      0\n"
                           "    y         free      2\n"
                           "    z         cost      0\n"
                           "    0         'MARKER'       'INTORG'\n"
                           "    i         cost      0\n"
                           "    0         'MARKER'       'INTEND'\n"
                           "    j         cost      0\n"
                           "    j         q         1\n"
                           "RHS     \n"
                           "    rhs       q         1\n"
                           "RANGES\nBOUNDS\n"
                           " MI bound     i       \n"
                           " UP bound     i         4\n"
                           " LI bound     j         2\n"
                           " UI bound     j         9\n"
                           "QCMATRIX      q\n"
                           "    y         x         0.15\n"
                           "    x         y         0.15\n"
                           "QCMATRIX      k\n"
                           "    x         x         -1\n"
                           "    y         y         1\n"
                           "    z         z         1\n"
                           "ENDATA\n");
}

// Without free rows and integrality: the free row and its coefficient
// vanish, the integer variables get the bounds of continuous ones.
TEST_F(FormatPartsA, MpsWithoutFreeRowsAndIntegrality)
{
  build();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_FREE_CON, 0), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_MPS_INT, 0), 0);
  EXPECT_EQ(written(), head() +
                           "ROWS\n N  cost\n L  q\n"
                           "COLUMNS\n"
                           "    x         cost      0\n"
                           "    y         cost      0\n"
                           "    z         cost      0\n"
                           "    i         cost      0\n"
                           "    j         cost      0\n"
                           "    j         q         1\n"
                           "RHS     \n"
                           "    rhs       q         1\n"
                           "RANGES\nBOUNDS\n"
                           " FR bound     x       \n"
                           " MI bound     i       \n"
                           " UP bound     i         4\n"
                           " LO bound     j         2\n"
                           " UP bound     j         9\n"
                           "QSECTION      q\n"
                           "    y         x         0.3\n"
                           "CSECTION      k         0   QUAD\n"
                           "    x\n    y\n    z\n"
                           "ENDATA\n");
}

// The writer refuses semidefinite variables before affine conic
// constraints before a cone the CPLEX dialect cannot hold; with incompatible
// items ignored the file is written, an unfit cone in the CPLEX dialect as
// its row and an empty QCMATRIX. Disjunctive constraints are refused by the
// data-file dispatch before the writer is reached.
TEST_F(FormatPartsA, MpsRefusalsComeInTheirOrder)
{
  ASSERT_EQ(ZLM_putobjname(task, "obj"), 0);
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  const char *vars[] = {"a", "b", "c"};
  for (ZLMint32t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putvarname(task, j, vars[j]), 0);
  ASSERT_EQ(ZLM_putvarboundsliceconst(task, 0, 3, ZLM_BK_LO, 0, 1e30), 0);
  const ZLMint32t pow[] = {0, 1, 2};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_PPOW, 0.5, 3, pow), 0);
  ASSERT_EQ(ZLM_putconename(task, 0, "p"), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_MPS_FORMAT, ZLM_MPS_FORMAT_CPLEX), 0);
  const std::string path = tmpfile("refused.mps");
  EXPECT_EQ(ZLM_writedata(task, path.c_str()), ZLM_RES_ERR_MPS_WRITE_CPLEX_INVALID_CONE_TYPE);
  EXPECT_NE(lastresponse(task).message.find(
                "An invalid cone type ('4') occurs when writing a CPLEX formatted MPS file."),
            std::string::npos);
  ASSERT_EQ(ZLM_appendafes(task, 2), 0);
  ZLMint64t dom = 0;
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 2, &dom), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 2, 0, nullptr), 0);
  EXPECT_EQ(ZLM_writedata(task, path.c_str()),
            ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_AFFINE_CONIC_CONSTRAINTS);
  const ZLMint32t dim = 2;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  EXPECT_EQ(ZLM_writedata(task, path.c_str()), ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_SYM_MAT);
  EXPECT_EQ(readtext(path), "");

  ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  EXPECT_EQ(ZLM_writedata(task, path.c_str()),
            ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_DISJUNCTIVE_CONSTRAINTS);

  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, 1), 0);
  ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0);
  const std::string text = readtext(path);
  EXPECT_NE(text.find("ROWS\n N  obj\n L  p\nCOLUMNS\n"), std::string::npos) << text;
  EXPECT_NE(text.find("BOUNDS\nQCMATRIX      p\nENDATA\n"), std::string::npos) << text;
}

struct BadSection {
  const char *text;
  ZLMint32t code;
  const char *message;
};

// Coordinate sections of a file with two variables, one row and one
// semidefinite constraint of order 2.
TEST_F(FormatPartsA, CbfCoordinateSectionsGiveTheirCodes)
{
  const std::string start = "VER\n3\nVAR\n2 1\nF 2\nCON\n1 1\nF 1\nPSDCON\n1\n2\n";
  const BadSection cases[] = {
      {"OBJACOORD\n-1\n", ZLM_RES_ERR_CBF_INVALID_NUM_OBJACOORD,
       "(line=13) Invalid number of OBJACOORD."},
      {"OBJFCOORD\n-1\n", ZLM_RES_ERR_CBF_INVALID_NUM_OBJFCOORD,
       "(line=13) Invalid number of OBJFCOORD."},
      {"ACOORD\n-2\n", ZLM_RES_ERR_CBF_INVALID_NUM_ACOORD, "(line=13) Invalid number of ACOORD."},
      {"BCOORD\n-1\n", ZLM_RES_ERR_CBF_INVALID_NUM_BCOORD, "(line=13) Invalid number of BCOORD."},
      {"FCOORD\n-1\n", ZLM_RES_ERR_CBF_INVALID_NUM_FCOORD, "(line=13) Invalid number of FCOORD."},
      {"HCOORD\n-1\n", ZLM_RES_ERR_CBF_INVALID_NUM_HCOORD, "(line=13) Invalid number of HCOORD."},
      {"DCOORD\n-1\n", ZLM_RES_ERR_CBF_INVALID_NUM_DCOORD, "(line=13) Invalid number of DCOORD."},
      {"OBJACOORD\n2\n1 1.0\n1 2.0\n", ZLM_RES_ERR_CBF_DUPLICATE_OBJACOORD,
       "Index 1 is duplicate in OBJACORD."},
      {"BCOORD\n2\n0 1.0\n0 2.0\n", ZLM_RES_ERR_CBF_DUPLICATE_BCOORD,
       "Index 0 is duplicate in BCOORD."},
      {"OBJACOORD\n1\n2 1.0\n", ZLM_RES_ERR_CBF_INVALID_INDEX, "Invalid index value of 2."},
      {"BCOORD\n2 3\n", ZLM_RES_ERR_CBF_PARSE, "(line=13) Parse error."},
      {"ACOORD\n1\n0 1\n", ZLM_RES_ERR_CBF_PARSE, "(line=14) Parse error."},
      {"ACOORD\n1\n0 1 2.0 x\n", ZLM_RES_ERR_CBF_PARSE, "(line=14) Parse error."},
      {"ACOORD\n2\n0 1 2.0\n", ZLM_RES_ERR_END_OF_FILE, "End of file"},
      {"ACOORD\n", ZLM_RES_ERR_END_OF_FILE, "End of file"},
      {"HCOORD\n1\n1 0 0 0 1.0\n", ZLM_RES_ERR_CBF_INVALID_PSDCON_INDEX,
       "Invalid PSDCON of 1 at coordinate 0."},
      {"HCOORD\n2\n0 0 0 0 1.0\n0 2 1 0 1.0\n", ZLM_RES_ERR_CBF_INVALID_PSDCON_VARIABLE_INDEX,
       "Invalid PSDCON variable index of 2 at coordinate 1."},
      {"HCOORD\n1\n0 0 0 2 1.0\n", ZLM_RES_ERR_CBF_INVALID_PSDCON_BLOCK_INDEX,
       "Invalid PSDCON block index of 2 at coordinate 0."},
      {"DCOORD\n1\n0 0 2 1.0\n", ZLM_RES_ERR_CBF_INVALID_PSDCON_BLOCK_INDEX,
       "Invalid PSDCON block index of 2 at coordinate 0."},
      {"ACOORD\n0\nVAR\n", ZLM_RES_ERR_CBF_EXPECTED_A_KEYWORD, "(line=14) Expected a keyword."},
  };
  for (const BadSection &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readstring("bad.cbf", start + c.text), c.code);
    EXPECT_NE(lastresponse(task).message.find(c.message), std::string::npos)
        << lastresponse(task).message;
  }
}

// Where entries land: a repeated BCOORD section overwrites, OBJBCOORD takes
// the first field, a DCOORD entry on the diagonal sets one constant, and
// HCOORD entries of two semidefinite constraints go to their own
// expressions, off the diagonal scaled by sqrt 2.
TEST_F(FormatPartsA, CbfCoordinateEntriesLandInTheirExpressions)
{
  ASSERT_EQ(readstring("land.cbf",
                       "VER\n3\nVAR\n2 1\nF 2\nCON\n1 1\nF 1\nPSDCON\n2\n2\n1\n"
                       "OBJBCOORD\n1.5 2\nBCOORD\n1\n0 3.0\nBCOORD\n1\n0 4.0\n"
                       "DCOORD\n1\n0 1 1 4.0\n"
                       "HCOORD\n2\n0 0 0 1 2.0\n1 1 0 0 1.0\n"),
            0);
  double cfix = 0.0;
  ASSERT_EQ(ZLM_getcfix(task, &cfix), 0);
  EXPECT_EQ(cfix, 1.5);
  // Expressions: the row, then the three of constraint 0, then constraint 1.
  const auto constant = [&](ZLMint64t k) {
    double g = 0.0;
    EXPECT_EQ(ZLM_getafeg(task, k, &g), 0);
    return g;
  };
  const auto terms = [&](ZLMint64t k) {
    ZLMint32t nz = 0, sub[2] = {};
    double val[2] = {};
    EXPECT_EQ(ZLM_getafefrow(task, k, &nz, sub, val), 0);
    std::vector<std::pair<ZLMint32t, double>> t;
    for (ZLMint32t e = 0; e < nz; ++e) t.emplace_back(sub[e], val[e]);
    return t;
  };
  EXPECT_EQ(constant(0), 4.0);
  EXPECT_EQ(constant(3), 4.0);
  EXPECT_EQ(constant(1), 0.0);
  using Terms = std::vector<std::pair<ZLMint32t, double>>;
  EXPECT_EQ(terms(2), (Terms{{0, 2.0 * std::sqrt(2.0)}}));
  EXPECT_EQ(terms(4), (Terms{{1, 1.0}}));
  EXPECT_EQ(terms(1), Terms{});
}

// The entries of an archive as (name, signature, the bytes of each item).
struct Entry {
  std::string name, signature;
  std::vector<std::string> items;
};

std::vector<Entry> entries(const std::string &b)
{
  std::vector<Entry> list;
  EXPECT_EQ(b.substr(0, 4), "ZLMB");
  size_t at = 4;
  const auto byte = [&]() { return at < b.size() ? static_cast<uint8_t>(b[at++]) : 0; };
  const auto take = [&](uint64_t n) {
    const std::string s = b.substr(at, n);
    at += n;
    return s;
  };
  while (at < b.size()) {
    Entry e;
    e.name = take(byte());
    e.signature = take(byte());
    if (e.name.empty()) break;
    for (size_t k = 0; k < e.signature.size(); ++k) {
      const bool array = e.signature[k] == '[';
      const char letter = e.signature[array ? ++k : k];
      const uint64_t size = std::strchr("bB", letter)    ? 1
                            : std::strchr("hH", letter)  ? 2
                            : std::strchr("iIf", letter) ? 4
                                                         : 8;
      uint64_t n = size;
      if (array) {
        const uint8_t first = byte();
        n = first & 31;
        for (int t = 0; t < first >> 5; ++t) n = (n << 8) | byte();
      }
      e.items.push_back(take(n));
    }
    list.push_back(e);
  }
  EXPECT_EQ(at, b.size());
  return list;
}

// A task with a cone and three solutions: an interior certificate of
// primal infeasibility has no primal part, the integer solution no dual
// part; the basic solution has zeros for the cone duals and "?" for the
// cone's status.
TEST_F(FormatPartsA, BinarySolutionEntriesFollowEachSolution)
{
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  const ZLMint32t cone[] = {0, 1};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 2, cone), 0);
  const ZLMint32t skc[] = {ZLM_SK_BAS}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
  const double one[] = {1, 1};
  const struct {
    ZLMint32t s, solsta;
  } sols[] = {{ZLM_SOL_ITR, ZLM_SOL_STA_PRIM_INFEAS_CER},
              {ZLM_SOL_BAS, ZLM_SOL_STA_OPTIMAL},
              {ZLM_SOL_ITG, ZLM_SOL_STA_INTEGER_OPTIMAL}};
  for (const auto &s : sols) {
    ASSERT_EQ(ZLM_putsolution(task, s.s, skc, skx, nullptr, one, one, one, one, one, one, one,
                              s.s == ZLM_SOL_ITR ? one : nullptr),
              0);
    zolmasol_setprosta(task, s.s, ZLM_PRO_STA_PRIM_INFEAS);
    zolmasol_setsolsta(task, s.s, s.solsta);
  }
  std::string bytes;
  const auto append = [](void *h, const void *src, size_t n) {
    static_cast<std::string *>(h)->append(static_cast<const char *>(src), n);
    return n;
  };
  ASSERT_EQ(ZLM_writebsolutionhandle(task, append, &bytes, ZLM_COMPRESS_NONE), 0);
  const std::vector<Entry> list = entries(bytes);
  std::string seen;
  for (const Entry &e : list) seen += e.name + " " + e.signature + "\n";
  EXPECT_EQ(seen,
            "ZLMSOLN [B\nversion III\nnumvar I\nnumbarvar I\nnumcon I\nnumcone I\n"
            "numacc L\n"
            "sol/interior [B[B\nsol/interior/dobj d\nsol/interior/var/sta [B\n"
            "sol/interior/var/dual [d[d[d\nsol/interior/con/sta [B\n"
            "sol/interior/con/dual [d[d[d\nsol/interior/cone/sta [B\n"
            "sol/basic [B[B\nsol/basic/pobj d\nsol/basic/dobj d\nsol/basic/var/sta [B\n"
            "sol/basic/var/primal [d\nsol/basic/var/dual [d[d[d\nsol/basic/con/sta [B\n"
            "sol/basic/con/primal [d\nsol/basic/con/dual [d[d[d\nsol/basic/cone/sta [B\n"
            "sol/integer [B[B\nsol/integer/pobj d\nsol/integer/var/sta [B\n"
            "sol/integer/var/primal [d\nsol/integer/con/sta [B\n"
            "sol/integer/con/primal [d\nsol/integer/cone/sta [B\n"
            "name/var [I[B\nname/barvar [I[B\nname/con [I[B\nname/cone [I[B\n"
            "name/acc [I[B\nname/problem [B\nname/objective [B\n"
            "inf/f64 [B[B[d\ninf/i32 [B[B[i\ninf/i64 [B[B[l\n");
  const auto find = [&](const std::string &name) {
    for (const Entry &e : list)
      if (e.name == name) return e;
    ADD_FAILURE() << name;
    return Entry{};
  };
  EXPECT_EQ(find("sol/interior").items,
            (std::vector<std::string>{"PRIM_INFEAS", "PRIM_INFEAS_CER"}));
  EXPECT_EQ(find("sol/basic/var/sta").items, std::vector<std::string>{"bl"});
  EXPECT_EQ(find("sol/basic/cone/sta").items, std::vector<std::string>{"?"});
  EXPECT_EQ(find("sol/basic/var/dual").items[2], std::string(16, '\0'));
  EXPECT_EQ(find("inf/f64").items[2].size(), 134u * 8);
  EXPECT_EQ(find("inf/i32").items[2].size(), 138u * 4);
  EXPECT_EQ(find("inf/i64").items[2].size(), 28u * 8);
  EXPECT_EQ(find("inf/i64").items[0].size(), 28u);
}

}  // namespace
