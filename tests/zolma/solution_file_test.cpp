// Plain-text solution files written and read back (keys and values of
// constraints and variables, the head block, sections per solution type,
// filters, compression) and the solution files chosen by name.
#include "files_fixture.h"
#include "zolma/formats/zolmareadwrite.h"
#include "zolma/zolmasol.h"

#include <cmath>
#include <limits>
#include <sstream>

#include <fmt/format.h>

namespace {

class SolutionFileTest : public FileTest {
protected:
  // Two named constraints (a free one and a ranged one) over two variables
  // and an interior solution marked optimal.
  void build()
  {
    ASSERT_EQ(ZLM_putobjname(task, "obj"), 0);
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    ASSERT_EQ(ZLM_appendcons(task, 2), 0);
    ASSERT_EQ(ZLM_putconname(task, 0, "free"), 0);
    ASSERT_EQ(ZLM_putconname(task, 1, "range"), 0);
    ASSERT_EQ(ZLM_putvarname(task, 0, "x"), 0);
    ASSERT_EQ(ZLM_putvarname(task, 1, "y"), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_RA, 1, 4), 0);
    ASSERT_EQ(ZLM_putvarboundsliceconst(task, 0, 2, ZLM_BK_LO, 0, 1e30), 0);
    const ZLMint32t sub[] = {0, 1};
    const double val[] = {1, 1};
    ASSERT_EQ(ZLM_putarow(task, 1, 2, sub, val), 0);
    ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  }
  void putinterior(const ZLMint32t *skc, const ZLMint32t *skx)
  {
    const double xc[] = {0.5, 1.0 / 3.0}, xx[] = {1.0 / 3.0, 0.0};
    const double slc[] = {0.0, 1.25}, suc[] = {0.0, 0.5}, y[] = {0.0, 0.75};
    const double slx[] = {0.0, 2.0}, sux[] = {0.0, 0.0}, snx[] = {0.0, 0.0};
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, skc, skx, nullptr, xc, xx, y, slc, suc, slx, sux,
                              snx),
              0);
    zolmasol_setprosta(task, ZLM_SOL_ITR, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
    zolmasol_setsolsta(task, ZLM_SOL_ITR, ZLM_SOL_STA_OPTIMAL);
  }
  std::vector<double> vec(int32_t which)
  {
    std::vector<double> v(2);
    double *src = nullptr;
    switch (which) {
    case 0: src = zolmasol_getxc(task, ZLM_SOL_ITR); break;
    case 1: src = zolmasol_getxx(task, ZLM_SOL_ITR); break;
    case 2: src = zolmasol_getslc(task, ZLM_SOL_ITR); break;
    case 3: src = zolmasol_getsuc(task, ZLM_SOL_ITR); break;
    case 4: src = zolmasol_getslx(task, ZLM_SOL_ITR); break;
    default: src = zolmasol_gety(task, ZLM_SOL_ITR); break;
    }
    v.assign(src, src + 2);
    return v;
  }
};

TEST_F(SolutionFileTest, InteriorSolutionWrittenAndReadBack)
{
  build();
  const ZLMint32t skc[] = {ZLM_SK_BAS, ZLM_SK_SUPBAS}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
  putinterior(skc, skx);
  const std::string path = tmpfile("x.sol");
  ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITR, path.c_str()), 0);
  const std::string text = readtext(path);
  EXPECT_NE(text.find("PROBLEM STATUS      : PRIMAL_AND_DUAL_FEASIBLE\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SOLUTION STATUS     : OPTIMAL\n"), std::string::npos);
  EXPECT_NE(text.find("OBJECTIVE NAME      : obj\n"), std::string::npos);
  EXPECT_NE(text.find("DUAL OBJECTIVE      : "), std::string::npos);
  EXPECT_NE(text.find("\nCONSTRAINTS\nINDEX      NAME"), std::string::npos);
  EXPECT_NE(text.find("NONE               NONE"), std::string::npos);  // the free row
  EXPECT_NE(text.find("DUAL LOWER"), std::string::npos);
  EXPECT_NE(text.find("\nVARIABLES\n"), std::string::npos);

  const std::vector<std::vector<double>> before = {vec(0), vec(1), vec(2), vec(3), vec(4)};
  ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITR), 0);
  ASSERT_EQ(ZLM_readsolution(task, ZLM_SOL_ITR, path.c_str()), 0);
  for (int32_t k = 0; k < 5; ++k)
    for (int32_t i = 0; i < 2; ++i)
      EXPECT_NEAR(vec(k)[i], before[k][i], 1e-13 * (1 + std::fabs(before[k][i]))) << k;
  EXPECT_EQ(vec(5)[1], vec(2)[1] - vec(3)[1]);  // y = slc - suc
  EXPECT_EQ(zolmasol_getskc(task, ZLM_SOL_ITR)[1], ZLM_SK_SUPBAS);
  EXPECT_EQ(zolmasol_getskx(task, ZLM_SOL_ITR)[1], ZLM_SK_LOW);
}

// The five keys of a status read back; the writer's "UN" and "**" and any
// other text end the read with ZLM_RES_ERR_INV_SK_STR. A file of a task
// without constraints (no CONSTRAINTS section) still gives its variables.
TEST_F(SolutionFileTest, StatusKeysAndVariableOnlyFiles)
{
  build();
  struct Case {
    ZLMint32t con, var;
    bool accepted;
  };
  const Case cases[] = {
      {ZLM_SK_BAS, ZLM_SK_SUPBAS, true}, {ZLM_SK_LOW, ZLM_SK_UPR, true},
      {ZLM_SK_FIX, ZLM_SK_BAS, true},    {ZLM_SK_UNK, ZLM_SK_BAS, false},
      {ZLM_SK_BAS, ZLM_SK_INF, false},   {ZLM_SK_INF, ZLM_SK_UNK, false},
  };
  const std::string path = tmpfile("keys.sol");
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "keys " << c.con << " " << c.var);
    const ZLMint32t skc[] = {ZLM_SK_BAS, c.con}, skx[] = {c.var, ZLM_SK_LOW};
    putinterior(skc, skx);
    ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITR, path.c_str()), 0);
    const ZLMrescodee r = ZLM_readsolution(task, ZLM_SOL_ITR, path.c_str());
    if (!c.accepted) {
      EXPECT_EQ(r, ZLM_RES_ERR_INV_SK_STR);
      continue;
    }
    ASSERT_EQ(r, 0);
    EXPECT_EQ(zolmasol_getskc(task, ZLM_SOL_ITR)[1], c.con);
    EXPECT_EQ(zolmasol_getskx(task, ZLM_SOL_ITR)[0], c.var);
  }
  for (const char *key : {"UN", "**", "XY", "bs"}) {
    writetext(path, std::string("VARIABLES\nINDEX NAME AT\n0 x ") + key + " 1 0 0 0 0 0\n");
    EXPECT_EQ(ZLM_readsolution(task, ZLM_SOL_ITR, path.c_str()), ZLM_RES_ERR_INV_SK_STR) << key;
  }

  const ZLMint32t skc[] = {ZLM_SK_BAS, ZLM_SK_FIX}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
  putinterior(skc, skx);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_SOL_CONSTRAINTS, 0), 0);
  ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITR, path.c_str()), 0);
  EXPECT_EQ(readtext(path).find("CONSTRAINTS"), std::string::npos);
  const double xx = zolmasol_getxx(task, ZLM_SOL_ITR)[0];
  zolmasol_getxx(task, ZLM_SOL_ITR)[0] = 42.0;
  ASSERT_EQ(ZLM_readsolution(task, ZLM_SOL_ITR, path.c_str()), 0);
  EXPECT_NEAR(zolmasol_getxx(task, ZLM_SOL_ITR)[0], xx, 1e-14);
}

// A constraint line of the objective's name is passed over without a
// warning unless a constraint bears that name: then it is that
// constraint's line. The reader once passed over the constraint, whose
// values came back 0 with the response 0.
TEST_F(SolutionFileTest, ConstraintsNamedLikeTheObjectiveAreRead)
{
  build();
  const ZLMint32t skc[] = {ZLM_SK_SUPBAS, ZLM_SK_UPR}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
  putinterior(skc, skx);
  struct Case {
    const char *objname, *con0, *con1;
  };
  const Case cases[] = {{"free", "free", "range"},
                        {"range", "free", "range"},
                        {"obj", "obj", "range"},
                        {"obj", "free", "obj"}};
  const std::string path = tmpfile("objname.sol");
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.objname << " " << c.con0 << " " << c.con1);
    ASSERT_EQ(ZLM_putobjname(task, c.objname), 0);
    ASSERT_EQ(ZLM_putconname(task, 0, c.con0), 0);
    ASSERT_EQ(ZLM_putconname(task, 1, c.con1), 0);
    ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITR, path.c_str()), 0);
    const std::vector<double> xc = vec(0), slc = vec(2);
    ASSERT_EQ(ZLM_deletesolution(task, ZLM_SOL_ITR), 0);
    ASSERT_EQ(ZLM_readsolution(task, ZLM_SOL_ITR, path.c_str()), 0);
    EXPECT_EQ(lastresponse(task).code, 0);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(vec(0)[i], xc[i], 1e-14) << i;
      EXPECT_NEAR(vec(2)[i], slc[i], 1e-14) << i;
      EXPECT_EQ(zolmasol_getskc(task, ZLM_SOL_ITR)[i], skc[i]) << i;
    }
    putinterior(skc, skx);
  }
  // The objective's own row, as other files list it: no constraint, no count.
  ASSERT_EQ(ZLM_putobjname(task, "cost"), 0);
  ASSERT_EQ(ZLM_putconname(task, 1, "range"), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOL_READ_NAME_WIDTH, -1), 0);
  writetext(path,
            "CONSTRAINTS\nINDEX NAME AT\n0 cost BS 7 NONE NONE 1 2\n1 range LL 2 1 4 3 0\n"
            "VARIABLES\nINDEX NAME AT\n0 x BS 1 0 NONE 0 0\n");
  ASSERT_EQ(ZLM_readsolution(task, ZLM_SOL_ITR, path.c_str()), 0);
  EXPECT_EQ(lastresponse(task).code, 0);
  EXPECT_EQ(vec(0), (std::vector<double>{0.0, 2.0}));
  EXPECT_EQ(vec(2), (std::vector<double>{0.0, 3.0}));
}

// The rows of an affine conic constraint and the entries of a semidefinite
// variable stand after the constraint and the variable lines with a
// position where a key would be. Named like a constraint or a variable,
// they were once taken for that item's lines and the reader stopped with
// ZLM_RES_ERR_INV_SK_STR (before the variables, or before the bounds were
// put back). They are ignored and counted like those of any other name.
TEST_F(SolutionFileTest, LinesOfOtherItemsNamedLikeConstraintsOrVariablesAreIgnored)
{
  build();
  int64_t dom = 0;
  const ZLMint32t dim = 2;
  ASSERT_EQ(ZLM_appendrplusdomain(task, 2, &dom), 0);
  ASSERT_EQ(ZLM_appendafes(task, 2), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 0, 0, 3.0), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 1, 1, 7.0), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 2, 0, nullptr), 0);
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  const ZLMint32t skc[] = {ZLM_SK_BAS, ZLM_SK_UPR}, skx[] = {ZLM_SK_SUPBAS, ZLM_SK_LOW};
  const double xc[] = {0.5, 4.0}, xx[] = {0.25, 2.0}, barx[] = {1.0, 2.0, 3.0};
  struct Case {
    const char *accname, *barvarname;
    ZLMint32t s;
    ZLMrescodee warning;  // of the ignored lines the reader counted last
  };
  const Case cases[] = {
      {"free", "X", ZLM_SOL_ITR, ZLM_RES_WRN_SOL_FILE_IGNORED_VAR},
      {"range", "X", ZLM_SOL_ITG, ZLM_RES_WRN_SOL_FILE_IGNORED_CON},
      {"other", "x", ZLM_SOL_ITR, ZLM_RES_WRN_SOL_FILE_IGNORED_VAR},
      {"range", "y", ZLM_SOL_ITR, ZLM_RES_WRN_SOL_FILE_IGNORED_VAR},
  };
  const std::string path = tmpfile("othernames.sol");
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.accname << " " << c.barvarname << " solution " << c.s);
    ASSERT_EQ(ZLM_putaccname(task, 0, c.accname), 0);
    ASSERT_EQ(ZLM_putbarvarname(task, 0, c.barvarname), 0);
    ASSERT_EQ(ZLM_putsolution(task, c.s, skc, skx, nullptr, xc, xx, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr),
              0);
    if (c.s == ZLM_SOL_ITR) ASSERT_EQ(ZLM_putbarxj(task, c.s, 0, barx), 0);
    ASSERT_EQ(ZLM_writesolution(task, c.s, path.c_str()), 0);
    ASSERT_EQ(ZLM_deletesolution(task, c.s), 0);
    ASSERT_EQ(ZLM_readsolution(task, c.s, path.c_str()), 0);
    EXPECT_EQ(lastresponse(task).code, c.warning);
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(zolmasol_getskc(task, c.s)[i], skc[i]) << i;
      EXPECT_EQ(zolmasol_getxc(task, c.s)[i], xc[i]) << i;
      EXPECT_EQ(zolmasol_getskx(task, c.s)[i], skx[i]) << i;
      EXPECT_EQ(zolmasol_getxx(task, c.s)[i], xx[i]) << i;
    }
  }
}

TEST_F(SolutionFileTest, IntegerSolutionFileAndUndefinedSolutions)
{
  build();
  int64_t dom = 0;
  ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &dom), 0);
  ASSERT_EQ(ZLM_appendafes(task, 1), 0);
  const double b = 2.5;
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 1, 0, &b), 0);
  const std::string path = tmpfile("x.int");
  // A failed write leaves no file, compressed or not.
  for (const char *suffix : {"", ".gz", ".zst"}) {
    const std::string failed = path + suffix;
    EXPECT_EQ(ZLM_writesolution(task, ZLM_SOL_ITG, failed.c_str()), ZLM_RES_ERR_UNDEF_SOLUTION);
    EXPECT_FALSE(std::ifstream(failed).good()) << failed;
  }
  const double xx[] = {1, 2};
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITG, nullptr, nullptr, nullptr, nullptr, xx, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITG, path.c_str()), 0);
  const std::string text = readtext(path);
  EXPECT_EQ(text.find("DUAL OBJECTIVE"), std::string::npos) << text;
  EXPECT_EQ(text.find("DUAL LOWER"), std::string::npos);
  EXPECT_NE(text.find("\nAFFINE CONIC CONSTRAINTS\n"), std::string::npos);
  EXPECT_NE(text.find("ACTIVITY                 B"), std::string::npos);
  EXPECT_NE(text.find(" 2.5 "), std::string::npos);
}

// The integer solution holds no semidefinite values: an affine conic row
// with a semidefinite term gets the activity of its linear part (the
// writer once evaluated the term on a missing vector and crashed).
TEST_F(SolutionFileTest, IntegerSolutionOfRowsWithSemidefiniteTerms)
{
  build();
  const ZLMint32t dim = 2, si[] = {0, 1}, sj[] = {0, 0};
  const double sv[] = {1.0, 0.5}, weight = 4.0;
  int64_t mat = 0, dom = 0;
  ASSERT_EQ(ZLM_appendbarvars(task, 1, &dim), 0);
  ASSERT_EQ(ZLM_appendsparsesymmat(task, dim, 2, si, sj, sv, &mat), 0);
  ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &dom), 0);
  ASSERT_EQ(ZLM_appendafes(task, 1), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 0, 1, 3.0), 0);
  ASSERT_EQ(ZLM_putafebarfentry(task, 0, 0, 1, &mat, &weight), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 1, 0, nullptr), 0);
  const double xx[] = {1, 2};
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITG, nullptr, nullptr, nullptr, nullptr, xx, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  const std::string path = tmpfile("semidefinite.int");
  ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITG, path.c_str()), 0);
  const std::string text = readtext(path);
  const size_t at = text.find("\nAFFINE CONIC CONSTRAINTS\n");
  ASSERT_NE(at, std::string::npos) << text;
  std::istringstream rows(text.substr(at));
  std::string line, index, name, pos, activity;
  for (int k = 0; k < 4; ++k) std::getline(rows, line);  // blank, title, heads, the row
  std::istringstream(line) >> index >> name >> pos >> activity;
  EXPECT_EQ(activity, "6") << text;
}

TEST_F(SolutionFileTest, FiltersAndCompression)
{
  build();
  const ZLMint32t skc[] = {ZLM_SK_BAS, ZLM_SK_LOW}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
  putinterior(skc, skx);
  // xc of the ranged row is 1/3 < 1 + 0.5: left out; the free row passes.
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SOL_FILTER_XC_LOW, " +0.5"), 0);
  const std::string path = tmpfile("f.sol");
  ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITR, path.c_str()), 0);
  std::string text = readtext(path);
  EXPECT_NE(text.find(" free "), std::string::npos);
  EXPECT_EQ(text.find(" range "), std::string::npos);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SOL_FILTER_XC_LOW, "abc"), 0);
  ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITR, path.c_str()), 0);
  EXPECT_EQ(lastresponse(task).code, ZLM_RES_WRN_SOL_FILTER);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_SOL_FILTER_XC_LOW, ""), 0);

  const std::string gz = tmpfile("f.sol.gz");
  ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITR, gz.c_str()), 0);
  EXPECT_EQ(readtext(gz).substr(0, 2), "\x1f\x8b");
  EXPECT_EQ(ZLM_writesolution(task, ZLM_SOL_ITR, "/nonexistent/dir/f.sol"), ZLM_RES_ERR_FILE_OPEN);
}

TEST(SolutionFileNameRule, FormatAndCompressionFromTheName)
{
  struct Case {
    const char *name;
    int32_t format, compress;
  } cases[] = {
      {"s.task.gz", ZLM_SOL_FORMAT_TASK, ZLM_COMPRESS_GZIP},
      {"s.jtask", ZLM_SOL_FORMAT_JSON_TASK, ZLM_COMPRESS_NONE},
      {"s.TASK", ZLM_SOL_FORMAT_B, ZLM_COMPRESS_NONE},
      {"s.gz", ZLM_SOL_FORMAT_B, ZLM_COMPRESS_GZIP},
      {"s", ZLM_SOL_FORMAT_B, ZLM_COMPRESS_NONE},
      {"s.jtask.zst", ZLM_SOL_FORMAT_JSON_TASK, ZLM_COMPRESS_ZSTD},
  };
  for (const Case &c : cases) {
    int32_t format = -1, compress = -1;
    zolmasolio_formatfromname(c.name, &format, &compress);
    EXPECT_EQ(format, c.format) << c.name;
    EXPECT_EQ(compress, c.compress) << c.name;
  }
}

TEST_F(SolutionFileTest, SolutionFilesByNameMissingFileAndJsonForm)
{
  EXPECT_EQ(ZLM_readsolutionfile(task, tmpfile("missing.sol").c_str()), ZLM_RES_ERR_UNKNOWN);
  // A ".jtask" name gives the JSON solution file, which reads back.
  EXPECT_EQ(ZLM_writesolutionfile(task, tmpfile("s.jtask").c_str()), ZLM_RES_OK);
  EXPECT_EQ(ZLM_readsolutionfile(task, tmpfile("s.jtask").c_str()), ZLM_RES_OK);
}

}  // namespace

// Every row line is byte for byte what the printf-style layout gives:
// values of 14 significant digits in 24 columns, limits of 8 in 18, the
// index in 10, names padded to the longest name plus 18. The values run
// through the cases where the fixed and the exponent forms change over
// (integral values on both sides of 10^8 and 10^14 among them), the extremes
// of the double range, signed zero, infinities and NaN.
TEST_F(SolutionFileTest, RowLinesKeepTheColumnLayoutForEveryKindOfValue)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           1.0 / 3.0,
                           1e-5,
                           1e-4,
                           0.000123456789012345,
                           99999999999999.5,
                           1e14,
                           1e15,
                           123456789012345678.0,
                           99999999.0,
                           100000000.0,
                           -99999999.0,
                           -100000000.0,
                           99999999999999.0,
                           -99999999999999.0,
                           4503599627370496.0,
                           123.0,
                           -42.0,
                           9.99999999999995,
                           9.999999949,
                           0.1,
                           5e-324,
                           2.2250738585072014e-308,
                           1.7976931348623157e308,
                           -2.5e-17,
                           1e100,
                           inf,
                           -inf,
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN()};
  const int32_t n = static_cast<int32_t>(std::size(values));
  const int32_t bks[] = {ZLM_BK_LO, ZLM_BK_UP, ZLM_BK_FX, ZLM_BK_RA, ZLM_BK_FR};
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  // A name longer than any run of blanks the writer pads with at once.
  const std::string longname(70, 'w');
  ASSERT_EQ(ZLM_putconname(task, 0, longname.c_str()), 0);
  for (int32_t j = 0; j < n; ++j) {
    const double b = std::fabs(values[j]) < 1e20 ? values[j] : 1e-7 * j;
    const double lo = std::fmin(b, 0.5), up = bks[j % 5] == ZLM_BK_FX ? lo : std::fmax(b, 0.5);
    ASSERT_EQ(ZLM_putvarbound(task, j, bks[j % 5], lo, up), 0) << j;
    ASSERT_EQ(ZLM_putvarname(task, j, ("v" + std::to_string(j)).c_str()), 0);
  }
  std::vector<ZLMint32t> skc(1, ZLM_SK_BAS), skx(n, ZLM_SK_LOW);
  std::vector<double> zeros(n, 0.0);
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITR, skc.data(), skx.data(), nullptr, zeros.data(),
                            zeros.data(), zeros.data(), zeros.data(), zeros.data(), zeros.data(),
                            zeros.data(), zeros.data()),
            0);
  for (int32_t j = 0; j < n; ++j) {
    zolmasol_getxx(task, ZLM_SOL_ITR)[j] = values[j];
    zolmasol_getslx(task, ZLM_SOL_ITR)[j] = values[(j + 1) % n];
    zolmasol_getsux(task, ZLM_SOL_ITR)[j] = values[(j + 7) % n];
  }
  zolmasol_getxc(task, ZLM_SOL_ITR)[0] = -1e-300;

  for (const int32_t generic : {0, 1}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_GENERIC_NAMES, generic), 0);
    const std::string path = tmpfile("layout.sol");
    ASSERT_EQ(ZLM_writesolution(task, ZLM_SOL_ITR, path.c_str()), 0);
    const std::string text = readtext(path);
    const int width = 70 + 18;
    auto limit = [&](bool has, double v) {
      return has ? fmt::format(" {:<18.8g}", v) : fmt::format(" {:<18s}", "NONE");
    };
    const std::string con = fmt::format("{:<10d} {:<{}s} {:<2s} {:<24.14g}", 0,
                                        generic ? "C1" : longname, width, "BS", -1e-300) +
                            limit(false, 0) + limit(false, 0) +
                            fmt::format(" {:<24.14g} {:<24.14g}\n", 0.0, 0.0);
    EXPECT_NE(text.find("\n" + con), std::string::npos) << generic << "\n" << text;
    for (int32_t j = 0; j < n; ++j) {
      ZLMint32t key = ZLM_BK_FR;
      double lo = 0.0, up = 0.0;
      ASSERT_EQ(ZLM_getvarbound(task, j, &key, &lo, &up), 0);
      const std::string line =
          fmt::format("{:<10d} {:<{}s} {:<2s} {:<24.14g}", j,
                      (generic ? "X" : "v") + std::to_string(j + generic), width, "LL", values[j]) +
          limit(key == ZLM_BK_LO || key == ZLM_BK_FX || key == ZLM_BK_RA, lo) +
          limit(key == ZLM_BK_UP || key == ZLM_BK_FX || key == ZLM_BK_RA, up) +
          fmt::format(" {:<24.14g} {:<24.14g}\n", values[(j + 1) % n], values[(j + 7) % n]);
      EXPECT_NE(text.find("\n" + line), std::string::npos) << generic << " " << j << "\n"
                                                           << line << text;
    }
  }
}
