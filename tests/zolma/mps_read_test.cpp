// The MPS reader on small files: section meanings, ranges, bounds of every
// kind, markers, quadratic sections, cones and indicators, and the
// malformed files with their codes, messages and line positions.
#include "files_fixture.h"

#include "zolma/zolmanam.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

class MpsReadTest : public FileTest {};

// One file that exercises ranges, bound types, markers, the objective
// constant and repeated entries, read in the free form.
const char *kFreeMps = R"(NAME          sample
* a comment line
OBJSENSE
    MAX
ROWS
 N  obj
 E  eq
 G  ge
 L  le
COLUMNS
    x1  obj  1  eq  2
    x1  eq   3
    MARKER  'MARKER'  'INTORG'
    y   obj  2  ge  1
    MARKER  'MARKER'  'INTEND'
    x2  obj  -1  le  1
    x3  le  1
    x4  obj  0.5
    x5  obj  1
RHS
    rhs  obj  5  eq  10
    rhs  ge  2  le  4
RANGES
    ran  eq  -4  ge  0
BOUNDS
 LI bnd  x2  2.3
 UI bnd  x2  7.9
 FR bnd  x3
 MI bnd  x4
 UP bnd  x4  6
 FX bnd  x5  1.5
ENDATA
)";

TEST_F(MpsReadTest, FreeFormSectionsBuildTheTask)
{
  ASSERT_EQ(readstring("a.mps", kFreeMps), 0);
  ASSERT_EQ(numcon(task), 3);
  ASSERT_EQ(numvar(task), 6);
  EXPECT_EQ(conname(task, 0), "eq");
  EXPECT_EQ(varname(task, 1), "y");

  ZLMint32t sense = -1;
  ZLM_getobjsense(task, &sense);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  double cfix = 0;
  ZLM_getcfix(task, &cfix);
  EXPECT_EQ(cfix, -5.0);

  // E row 10 with range -4 is [6, 10]; G row 2 with range 0 is fixed at 2.
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_RA, 6, 10}));
  EXPECT_EQ(conbound(1), (Bound{ZLM_BK_FX, 2, 2}));
  EXPECT_EQ(conbound(2), (Bound{ZLM_BK_UP, -1e30, 4}));

  // The two entries of x1 in row eq are summed.
  EXPECT_EQ(row(task, 0), (std::vector<std::pair<ZLMint32t, double>>{{0, 5.0}}));

  ZLMint32t type = -1;
  ZLM_getvartype(task, 1, &type);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  EXPECT_EQ(varbound(1), (Bound{ZLM_BK_RA, 0, 1}));    // marker block, no bound line
  EXPECT_EQ(varbound(2), (Bound{ZLM_BK_RA, 3, 7}));    // LI 2.3, UI 7.9
  ZLM_getvartype(task, 2, &type);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  EXPECT_EQ(varbound(3).key, ZLM_BK_FR);
  EXPECT_EQ(varbound(4).key, ZLM_BK_UP);
  EXPECT_EQ(varbound(4).up, 6.0);
  EXPECT_EQ(varbound(5), (Bound{ZLM_BK_FX, 1.5, 1.5}));

  double c[6];
  ZLM_getc(task, c);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 2.0);
  EXPECT_EQ(c[2], -1.0);
  EXPECT_EQ(c[3], 0.0);

  char name[64];
  ZLM_gettaskname(task, sizeof name, name);
  EXPECT_STREQ(name, "sample");
  ZLM_getobjname(task, sizeof name, name);
  EXPECT_STREQ(name, "obj");
}

// The reader's name indexes do not outlive the reading (the column index
// of a large file is tens of MB through the whole solve): the task holds
// none afterwards, and lookups build them again with every name found.
TEST_F(MpsReadTest, NameIndexesGoWithTheReadingAndLookupsBuildThemAgain)
{
  ASSERT_EQ(readstring("a.mps", kFreeMps), 0);
  EXPECT_EQ(task->names.index[ZOLMANAM_CON], nullptr);
  EXPECT_EQ(task->names.index[ZOLMANAM_VAR], nullptr);
  const char *vars[] = {"x1", "y", "x2", "x3", "x4", "x5"};
  for (ZLMint32t j = 0; j < 6; ++j) {
    ZLMint32t found = 0, at = -1;
    ASSERT_EQ(ZLM_getvarnameindex(task, vars[j], &found, &at), 0);
    EXPECT_EQ(found, 1) << vars[j];
    EXPECT_EQ(at, j) << vars[j];
  }
  ZLMint32t found = 1, at = -1;
  ASSERT_EQ(ZLM_getconnameindex(task, "ge", &found, &at), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(at, 1);
  ASSERT_EQ(ZLM_getvarnameindex(task, "nope", &found, &at), 0);
  EXPECT_EQ(found, 0);
  // Built again, the index refuses a name another column holds.
  EXPECT_NE(task->names.index[ZOLMANAM_VAR], nullptr);
  EXPECT_EQ(ZLM_putvarname(task, 0, "x2"), ZLM_RES_ERR_DUP_NAME);
}

// The matrix grows by steps while a large file's columns come in; the
// room left over when the reading ends goes back, and the columns stay as
// read (and the store grows again for columns appended afterwards).
TEST_F(MpsReadTest, LargeFileKeepsLittleRoomBeyondItsEntries)
{
  constexpr int kCols = 100000;
  std::string text = "NAME big\nROWS\n N obj\n L a\n L b\n L c\nCOLUMNS\n";
  const char *rows[] = {"a", "b", "c"};
  for (int j = 0; j < kCols; ++j) {
    const std::string x = " x" + std::to_string(j);
    text += x + " obj " + std::to_string(j % 7 + 1) + " " + rows[j % 3] + " 1\n" + x + " " +
            rows[(j + 1) % 3] + " " + std::to_string(j % 5 + 2) + "\n";
  }
  text += "RHS\n rhs a 10 b 10 c 10\nENDATA\n";
  ASSERT_EQ(readstring("big.mps", text), 0);
  ZLMint64t nz = 0, room = 0;
  ASSERT_EQ(ZLM_getnumanz64(task, &nz), 0);
  ASSERT_EQ(ZLM_getmaxnumanz64(task, &room), 0);
  EXPECT_EQ(nz, 2 * kCols);
  EXPECT_LE(room - nz - numcon(task), std::max<ZLMint64t>(nz / 8, 1 << 16));
  for (const int j : {0, 1, 2, 77777, kCols - 1}) {
    ZLMint32t n = 0, sub[2];
    double val[2];
    ASSERT_EQ(ZLM_getacol(task, j, &n, sub, val), 0);
    ASSERT_EQ(n, 2);
    std::map<ZLMint32t, double> col{{sub[0], val[0]}, {sub[1], val[1]}};
    EXPECT_EQ(col, (std::map<ZLMint32t, double>{{j % 3, 1.0}, {(j + 1) % 3, j % 5 + 2.0}})) << j;
  }
  ASSERT_EQ(ZLM_appendvars(task, 1000), 0);
  const ZLMint32t sub[3] = {0, 1, 2};
  const double val[3] = {1, 2, 3};
  for (ZLMint32t j = kCols; j < kCols + 1000; ++j) ASSERT_EQ(ZLM_putacol(task, j, 3, sub, val), 0);
  ASSERT_EQ(ZLM_getnumanz64(task, &nz), 0);
  EXPECT_EQ(nz, 2 * kCols + 3000);
}

}  // namespace

namespace {

struct BadMps {
  const char *name;
  const char *text;
  ZLMrescodee code;
  const char *message;
};

// Files that fail, with the code, the message and (but for the
// no-objective error) the location line on the message channel.
TEST_F(MpsReadTest, MalformedFilesGiveTheirCodesAndLocation)
{
  const BadMps cases[] = {
      {"no objective", "ROWS\n E  r\nENDATA\n", ZLM_RES_ERR_MPS_NO_OBJECTIVE,
       "No objective was defined."},
      {"split column",
       "ROWS\n N  obj\nCOLUMNS\n    x  obj  1\n    y  obj  1\n    x  obj  2\nENDATA\n",
       ZLM_RES_ERR_MPS_SPLITTED_VAR, "variable 'x' is not specified consecutively"},
      {"order", "ROWS\n N  obj\nBOUNDS\nRHS\nENDATA\n", ZLM_RES_ERR_MPS_INV_SEC_ORDER,
       "Section 'RHS' was not expected."},
      {"quadratic before rows", "QUADOBJ\nROWS\n", ZLM_RES_ERR_MPS_INV_SEC_ORDER,
       "Section 'QUADOBJ' was not expected."},
      {"no end", "ROWS\n N  obj\n", ZLM_RES_ERR_END_OF_FILE,
       "End of file has been reached unexpectedly."},
      {"tab indent", "ROWS\n N  obj\n\tE  r\n", ZLM_RES_ERR_MPS_INV_FIELD, "Field number 1 is invalid."},
      {"row type", "ROWS\n X  r\n", ZLM_RES_ERR_MPS_INVALID_CON_KEY,
       "'X' is an invalid constraint key for constraint 'r'."},
      {"double row", "ROWS\n N  obj\n E  r\n L  r\n", ZLM_RES_ERR_MPS_MUL_CON_NAME,
       "The constraint name 'r' was specified multiple times"},
      {"unknown row", "ROWS\n N  obj\nCOLUMNS\n    x  nope  1\n", ZLM_RES_ERR_MPS_UNDEF_CON_NAME,
       "'nope' is an undefined constraint name."},
      {"bound key", "ROWS\n N  obj\nCOLUMNS\n    x  obj  1\nBOUNDS\n XX b  x  1\n",
       ZLM_RES_ERR_MPS_INVALID_BOUND_KEY, "'XX' is an invalid bound key."},
      {"bad number", "ROWS\n N  obj\nCOLUMNS\n    x  obj  1  obj  two\n",
       ZLM_RES_ERR_MPS_INV_FIELD, "Field number 5 is invalid."},
      {"marker", "ROWS\n N  obj\nCOLUMNS\n M 'MARKER' 'INTORG'\n M 'MARKER' 'OOPS'\n",
       ZLM_RES_ERR_MPS_INV_MARKER, "An invalid marker has been specified"},
      {"sense on header", "OBJSENSE MAX\nROWS\n", ZLM_RES_ERR_MPS_FILE,
       "An error occurred while reading an MPS file."},
      {"sense word", "OBJSENSE\n    UP\n", ZLM_RES_ERR_MPS_INVALID_OBJSENSE,
       "'UP' is an invalid objective sense."},
      {"cone type", "ROWS\n N  obj\nCSECTION k 0 CUBE\n", ZLM_RES_ERR_MPS_CONE_TYPE,
       "'CUBE' is an invalid cone type in a CSECTION."},
      {"asymmetric", "ROWS\n N  obj\nCOLUMNS\n    x  obj  1\n    y  obj  1\nQMATRIX\n    x  y  1\nENDATA\n",
       ZLM_RES_ERR_MPS_NON_SYMMETRIC_Q, "A Q matrix is not symmetric"},
      {"twice", "ROWS\n N  obj\nCOLUMNS\n    x  obj  1\nQMATRIX\n    x  x  1\n    x  x  2\nENDATA\n",
       ZLM_RES_ERR_MPS_DUPLICATE_Q_ELEMENT, "An element at row 'x' and column 'x' is specfied twice."},
  };
  for (const BadMps &c : cases) {
    SCOPED_TRACE(c.name);
    Sink msg;
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_MSG, &msg, Sink::receive), 0);
    EXPECT_EQ(readstring("bad.mps", c.text), c.code);
    EXPECT_NE(lastresponse(task).message.find(c.message), std::string::npos)
        << lastresponse(task).message;
    const bool located = c.code != ZLM_RES_ERR_MPS_NO_OBJECTIVE &&
                         c.code != ZLM_RES_ERR_MPS_INVALID_OBJSENSE &&
                         c.code != ZLM_RES_ERR_MPS_NON_SYMMETRIC_Q &&
                         c.code != ZLM_RES_ERR_MPS_DUPLICATE_Q_ELEMENT;
    EXPECT_EQ(msg.all().find("The error occurred at (#line,pos):") != std::string::npos, located)
        << msg.all();
    ASSERT_EQ(ZLM_unlinkfuncfromtaskstream(task, ZLM_STREAM_MSG), 0);
  }
}

// A zero byte anywhere in a line, wherever it falls among the line's
// words of eight bytes, makes the file one that is not text.
TEST_F(MpsReadTest, ZeroByteAnywhereInALineIsRefused)
{
  const std::string head = "ROWS\n N  obj\n E  r\nCOLUMNS\n", tail = "\nENDATA\n";
  const std::string line = "    column_one  obj  1  r  2";
  ASSERT_EQ(readstring("text.mps", head + line + tail), 0);
  for (size_t p = 0; p < line.size(); ++p) {
    std::string bad = line;
    bad[p] = '\0';
    EXPECT_EQ(readstring("zero.mps", head + bad + tail), ZLM_RES_ERR_MPS_FILE) << p;
  }
}

// A data line of the fixed forms: code in columns 2-3, names from columns
// 5, 15 and 40, numbers from columns 25 and 50 (empty texts leave blanks).
std::string fixed(const std::string &code, const std::string &n1, const std::string &n2 = "",
                  const std::string &v1 = "", const std::string &n3 = "",
                  const std::string &v2 = "")
{
  std::string line(80, ' ');
  const auto place = [&line](size_t column, const std::string &text) {
    line.replace(column - 1, text.size(), text);
  };
  place(2, code);
  place(5, n1);
  place(15, n2);
  place(25, v1);
  place(40, n3);
  place(50, v2);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// Fixed columns: names with blanks, the strict number field and the column
// checks, the same file read in the relaxed and the free form.
TEST_F(MpsReadTest, FixedFormsReadFieldsByColumn)
{
  const std::string text = "NAME          fixed\nROWS\n" + fixed("N", "COST") +
                           fixed("L", "LIM 1") + "COLUMNS\n" +
                           fixed("", "X ONE", "COST", "1.0", "LIM 1", "2.0") + "RHS\n" +
                           fixed("", "RHS", "LIM 1", "4.0") + "ENDATA\n";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_STRICT), 0);
  ASSERT_EQ(readstring("fixed.mps", text), 0) << text;
  EXPECT_EQ(varname(task, 0), "X ONE");
  EXPECT_EQ(conname(task, 0), "LIM 1");
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_UP, -1e30, 4}));
  EXPECT_EQ(row(task, 0), (std::vector<std::pair<ZLMint32t, double>>{{0, 2.0}}));

  // A number running past column 36 fails in the strict form only.
  const std::string longnumber = "ROWS\n" + fixed("N", "COST") + "COLUMNS\n" +
                                 fixed("", "X", "COST", "1.00000000000001") + "ENDATA\n";
  EXPECT_EQ(readstring("strict.mps", longnumber), ZLM_RES_ERR_MPS_INV_FIELD);
  EXPECT_NE(lastresponse(task).message.find("Field number 3"), std::string::npos);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  EXPECT_EQ(readstring("relaxed.mps", longnumber), 0);

  // A tenth character of the first name (column 14) is refused.
  const std::string tenth = "ROWS\n" + fixed("N", "COST") + "COLUMNS\n" +
                            fixed("", "ABCDEFGHIJ", "COST", "1") + "ENDATA\n";
  EXPECT_EQ(readstring("tenth.mps", tenth), ZLM_RES_ERR_MPS_INV_FIELD);
  EXPECT_NE(lastresponse(task).message.find("Field number 1"), std::string::npos);

  // Text in columns 37-39 is refused.
  std::string stray = fixed("", "X", "COST", "1.0");
  stray.insert(stray.size() - 1, std::string(37 - stray.size(), ' ') + "x");
  EXPECT_EQ(readstring("stray.mps", "ROWS\n" + fixed("N", "COST") + "COLUMNS\n" + stray),
            ZLM_RES_ERR_MPS_INV_FIELD);
  EXPECT_NE(lastresponse(task).message.find("Field number 4"), std::string::npos);
}

// Marker lines in the fixed forms are known by their 'MARKER' word: the
// two quoted words may stand anywhere on the line (the common layout puts
// them in columns 28 and 53), and a name of several words in field 2 still
// reads by its columns. A line with other words keeps the columns' reading.
TEST_F(MpsReadTest, FixedFormsReadMarkerLinesByTheirWords)
{
  const std::string head =
      "NAME          markers\nROWS\n" + fixed("N", "COST") + fixed("L", "LIM") + "COLUMNS\n";
  const std::string tail = "RHS\n" + fixed("", "RHS", "LIM", "4.0") + "ENDATA\n";
  const std::string x = fixed("", "X", "COST", "1.0", "LIM", "1.0");
  const std::string y = fixed("", "Y", "COST", "2.0", "LIM", "1.0");
  struct Case {
    const char *open, *close;
  } cases[] = {
      {"    MARKER                 'MARKER'                 'INTORG'\n",
       "    MARKER                 'MARKER'                 'INTEND'\n"},
      {" M1 'MARKER' 'INTORG'\n", " M2 'MARKER' 'INTEND'\n"},
      {"    INT ON    'MARKER'  'INTORG'\n", "    MARKER    'MARKER'                   'INTEND'\n"},
  };
  for (const int32_t form : {ZLM_MPS_FORMAT_STRICT, ZLM_MPS_FORMAT_RELAXED})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(form == ZLM_MPS_FORMAT_STRICT ? "strict " : "relaxed ") + c.open);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, form), 0);
      ASSERT_EQ(readstring("m.mps", head + c.open + x + c.close + y + tail), 0);
      ASSERT_EQ(numvar(task), 2);
      ZLMint32t type = -1;
      ASSERT_EQ(ZLM_getvartype(task, 0, &type), 0);
      EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
      ASSERT_EQ(ZLM_getvartype(task, 1, &type), 0);
      EXPECT_EQ(type, ZLM_VAR_TYPE_CONT);
      EXPECT_EQ(varbound(0), (Bound{ZLM_BK_RA, 0, 1}));
    }
  // A marker word in field 5 of an ordinary line is a row name there, and a
  // marker line with a fourth word is refused as before.
  EXPECT_EQ(readstring("row.mps", head + fixed("", "X", "COST", "1.0", "'MARKER'", "1.0") + tail),
            ZLM_RES_ERR_MPS_UNDEF_CON_NAME);
  EXPECT_EQ(readstring("four.mps", head + "    M   'MARKER'   'INTORG'   'INTEND'\n" + x + tail),
            ZLM_RES_ERR_MPS_INV_FIELD);
}

TEST_F(MpsReadTest, QuadraticSectionsConesAndIndicators)
{
  const char *text = R"(NAME q
ROWS
 N  obj
 L  c1
 G  c2
COLUMNS
    x  obj  1  c1  1
    y  obj  1  c1  1
    z  c2  1
    MARKER  'MARKER'  'INTORG'
    b  c2  1
    MARKER  'MARKER'  'INTEND'
RHS
    rhs  c1  4  c2  1
BOUNDS
 BV bnd  b
QUADOBJ
    x  x  2  y  0.5
QCMATRIX  c1
    x  x  1
    x  y  0.3
    y  x  0.3
    z  z  1e-20
CSECTION  k1  0  QUAD
    z
    x
    y
INDICATORS
 IF c2  b  1
ENDATA
)";
  ASSERT_EQ(readstring("q.mps", text), 0);
  // QUADOBJ: (x,x) 2 and (y,x) 0.5 in the lower triangle.
  ZLMint32t nq = 0;
  ZLM_getnumqobjnz(task, &nq);
  EXPECT_EQ(nq, 2);
  // QCMATRIX doubles values and keeps the lower triangle; 1e-20 is dropped.
  ZLMint32t nqc = 0, qi[4], qj[4];
  double qv[4];
  ASSERT_EQ(ZLM_getqconk(task, 0, 4, &nqc, qi, qj, qv), 0);
  ASSERT_EQ(nqc, 2);
  for (ZLMint32t k = 0; k < nqc; ++k) EXPECT_EQ(qv[k], qi[k] == qj[k] ? 2.0 : 0.6);
  ZLMint32t numcone = 0;
  ZLM_getnumcone(task, &numcone);
  EXPECT_EQ(numcone, 1);
  // The indicator row became a disjunction over two new expressions and
  // left the constraints.
  int64_t numdjc = 0, numafe = 0;
  ZLM_getnumdjc(task, &numdjc);
  ZLM_getnumafe(task, &numafe);
  EXPECT_EQ(numdjc, 1);
  EXPECT_EQ(numafe, 2);
  EXPECT_EQ(numcon(task), 1);
}

TEST_F(MpsReadTest, MarkerIntegerWithoutBoundIsNoIndicator)
{
  const char *text = R"(ROWS
 N  obj
 G  c
COLUMNS
    MARKER  'MARKER'  'INTORG'
    b  c  1
    MARKER  'MARKER'  'INTEND'
INDICATORS
 IF c  b  1
ENDATA
)";
  EXPECT_EQ(readstring("ind.mps", text), ZLM_RES_ERR_MPS_INVALID_INDICATOR_VARIABLE);
}

TEST_F(MpsReadTest, KeepFreeConstraintsKeepsTheObjectiveRow)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_KEEP_FREE_CON, 1), 0);
  ASSERT_EQ(readstring("keep.mps", "ROWS\n N  obj\n N  other\nCOLUMNS\n    x  obj  1  other  2\n"
                                   "QUADOBJ\n    x  x  1\nENDATA\n"),
            0);
  EXPECT_EQ(numcon(task), 2);
  ZLMint32t n = 0;
  ZLM_getnumqconknz(task, 0, &n);
  EXPECT_EQ(n, 1);
  ZLM_getnumqobjnz(task, &n);
  EXPECT_EQ(n, 1);
}

}  // namespace

namespace {

// The vector of RHS, RANGES and BOUNDS chosen by name, lines of the other
// vectors skipped, and the split warning when the chosen one resumes; the
// OBJNAME section choosing an equality row that stays a constraint.
TEST_F(MpsReadTest, VectorsAndObjectiveChosenByName)
{
  const char *text = R"(OBJNAME
    cost
ROWS
 N  free
 E  cost
 L  c
COLUMNS
    x  cost  1  c  1
RHS
    first  c  1
    second  c  2
    other  c  3
    second  cost  4
ENDATA
)";
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_READ_MPS_RHS_NAME, "second  "), 0);
  ASSERT_EQ(readstring("vectors.mps", text), 0);
  EXPECT_EQ(lastresponse(task).code, ZLM_RES_WRN_MPS_SPLIT_RHS_VECTOR);
  ASSERT_EQ(numcon(task), 2);  // the free row is removed, the objective row stays
  EXPECT_EQ(conname(task, 0), "cost");
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_FX, 4, 4}));
  EXPECT_EQ(conbound(1), (Bound{ZLM_BK_UP, -1e30, 2}));
  double c = 0;
  ZLM_getcj(task, 0, &c);
  EXPECT_EQ(c, 1.0);
  char name[32];
  ZLM_getstrparam(task, ZLM_SPAR_READ_MPS_OBJ_NAME, sizeof name, nullptr, name);
  EXPECT_STREQ(name, "cost");
}

// In debug mode the failing line is echoed with a caret under the column.
TEST_F(MpsReadTest, DebugModeShowsTheFailingLine)
{
  Sink msg, err;
  link(ZLM_STREAM_MSG, msg);
  link(ZLM_STREAM_ERR, err);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_DEBUG, 1), 0);
  EXPECT_EQ(readstring("debug.mps", "ROWS\n N  obj\nCOLUMNS\n    x  obj  1  obj  z\n"),
            ZLM_RES_ERR_MPS_INV_FIELD);
  EXPECT_NE(err.all().find("    x  obj  1  obj  z\n"), std::string::npos) << err.all();
  EXPECT_NE(msg.all().find("The error occurred at (#line,pos): 4,20"), std::string::npos)
      << msg.all();
  EXPECT_NE(msg.all().find(std::string(20, ' ') + "^\n"), std::string::npos);
}

}  // namespace

// Many columns in a row go to the task together: a failing line leaves every
// column before it in the task, and a column with a value that warns is put
// on its own, its warning before the failure, its neighbours intact.
TEST_F(MpsReadTest, ColumnsBeforeAFailingLineAreInTheTask)
{
  std::string text = "ROWS\n N  obj\n E  r0\n E  r1\nCOLUMNS\n";
  const int32_t n = 3000;
  for (int32_t j = 0; j < n; ++j) {
    const std::string x = "x" + std::to_string(j);
    const double v = j == 1234 ? 5000.0 : 1.0 + j % 7;
    text += "    " + x + "  obj  1  r" + std::to_string(j % 2) + "  " + std::to_string(v) + "\n";
    text += "    " + x + "  r" + std::to_string(1 - j % 2) + "  -1\n";
  }
  text += "    last  r0  1  nope  1\nENDATA\n";
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_DATA_TOL_AIJ_LARGE, 1000.0), 0);
  Sink out;
  for (ZLMint32t s : {ZLM_STREAM_LOG, ZLM_STREAM_MSG, ZLM_STREAM_WRN, ZLM_STREAM_ERR})
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, s, &out, Sink::receive), 0);
  EXPECT_EQ(readstring("columns.mps", text), ZLM_RES_ERR_MPS_UNDEF_CON_NAME);
  const std::string log = out.all();
  const size_t warning = log.find("large value"), failure = log.find("'nope'");
  ASSERT_NE(warning, std::string::npos) << log;
  ASSERT_NE(failure, std::string::npos) << log;
  EXPECT_LT(warning, failure);

  ASSERT_EQ(numvar(task), n + 1);
  ZLMint64t nz = 0;
  ASSERT_EQ(ZLM_getnumanz64(task, &nz), 0);
  EXPECT_EQ(nz, 3 * n);  // the objective row stays a row of A after a failure
  for (int32_t j : {0, 1233, 1234, 1235, n - 1}) {
    ZLMint32t count = 0, sub[4] = {0};
    double val[4] = {0};
    ASSERT_EQ(ZLM_getacol(task, j, &count, sub, val), 0);
    ASSERT_EQ(count, 3) << j;
    std::map<ZLMint32t, double> entries;
    for (int32_t k = 0; k < count; ++k) entries[sub[k]] = val[k];
    const double v = j == 1234 ? 5000.0 : 1.0 + j % 7;
    EXPECT_EQ(entries, (std::map<ZLMint32t, double>{{0, 1.0}, {1 + j % 2, v}, {2 - j % 2, -1.0}}))
        << j;
  }
  ZLMint32t count = -1;
  ASSERT_EQ(ZLM_getacolnumnz(task, n, &count), 0);
  EXPECT_EQ(count, 0);
}

// The columns of a long COLUMNS section are found by their names in the
// later sections, with the names in ascending order (shorter first, then by
// their bytes) or not, among them two names whose hashes agree in their low
// 32 bits (c121998 and c198354), which stay two columns. A column named
// again after the others is a split column; a new name below the last one
// is not.
TEST_F(MpsReadTest, ColumnNamesOfALongFileFindTheirColumns)
{
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "ascending" : "out of order");
    std::vector<std::string> names;
    for (int32_t j = 0; j < 3000; ++j) names.push_back("c" + std::to_string(j));
    names.insert(ascending ? names.end() : names.begin() + 1000, "c121998");
    names.push_back("c198354");
    std::string columns, bounds;
    for (size_t j = 0; j < names.size(); ++j) {
      columns += "    " + names[j] + "  obj  1  r  1\n";
      bounds += " UP b  " + names[j] + "  " + std::to_string(j % 5 + 1) + "\n";
    }
    const std::string head = "ROWS\n N  obj\n E  r\nCOLUMNS\n" + columns;
    ASSERT_EQ(readstring("long.mps", head + "BOUNDS\n" + bounds + "ENDATA\n"), 0);
    ASSERT_EQ(numvar(task), static_cast<ZLMint32t>(names.size()));
    for (ZLMint32t j = 0; j < numvar(task); ++j) {
      ZLMint32t bk = ZLM_BK_FR;
      double lo = -1.0, up = -1.0;
      ASSERT_EQ(ZLM_getvarbound(task, j, &bk, &lo, &up), 0);
      EXPECT_EQ(bk, ZLM_BK_RA) << names[j];
      EXPECT_EQ(up, j % 5 + 1) << names[j];
    }
    for (const std::string again : {"c121998", "c0", "c2999", "b5"}) {
      SCOPED_TRACE(again);
      const std::string text =
          head + "    " + again + "  obj  2\nBOUNDS\n UP b  " + again + "  9\nENDATA\n";
      const bool split = again != "b5";
      EXPECT_EQ(readstring("split.mps", text), split ? ZLM_RES_ERR_MPS_SPLITTED_VAR : ZLM_RES_OK);
      ASSERT_EQ(numvar(task), static_cast<ZLMint32t>(names.size()) + 1);
      if (split) continue;
      ZLMint32t bk = ZLM_BK_FR;
      double lo = -1.0, up = -1.0;
      ASSERT_EQ(ZLM_getvarbound(task, numvar(task) - 1, &bk, &lo, &up), 0);
      EXPECT_EQ(up, 9.0);
    }
  }
}

// Every column of a long COLUMNS section gets its default bounds, [0, inf)
// when continuous and [0, 1] for an integer one without a bound line, also
// next to integer blocks and when a later line fails; objective entries,
// one given twice, reach the objective and leave the other rows alone.
TEST_F(MpsReadTest, ColumnsGetTheirDefaultBoundsAroundMarkersAndAFailure)
{
  constexpr int32_t n = 9000;
  // Runs of 4097 and 4899 continuous columns between the integer ones.
  const std::vector<int32_t> integers{0, 4098, 4099, 8999};
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing line" : "whole file");
    std::string text = "NAME t\nROWS\n N obj\n L r\n L q\nCOLUMNS\n";
    for (int32_t j = 0; j < n; ++j) {
      const bool integer = std::count(integers.begin(), integers.end(), j) > 0;
      const std::string x = " x" + std::to_string(j);
      if (integer) text += " M1 'MARKER' 'INTORG'\n";
      text += x + " obj " + std::to_string(j % 5 + 1) + " r 1\n";
      if (j % 3 == 0) text += x + " obj 0.5 q 2\n";
      if (integer) text += " M2 'MARKER' 'INTEND'\n";
    }
    if (fail) text += " bad r 1 nope 1\n";
    text += "RHS\n rhs r 10\nENDATA\n";
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(readstring("b.mps", text), fail ? ZLM_RES_ERR_MPS_UNDEF_CON_NAME : ZLM_RES_OK);
    ASSERT_EQ(numvar(task), fail ? n + 1 : n);
    std::vector<double> c(static_cast<size_t>(numvar(task)));
    ASSERT_EQ(ZLM_getc(task, c.data()), 0);
    // Without the failure the objective row leaves A: r and q are rows 0, 1.
    const ZLMint32t r = fail ? 1 : 0;
    for (int32_t j = 0; j < n; ++j) {
      const bool integer = std::count(integers.begin(), integers.end(), j) > 0;
      ZLMint32t type = -1;
      ASSERT_EQ(ZLM_getvartype(task, j, &type), 0);
      ASSERT_EQ(type, integer ? ZLM_VAR_TYPE_INT : ZLM_VAR_TYPE_CONT) << j;
      ASSERT_EQ(varbound(j), integer ? (Bound{ZLM_BK_RA, 0, 1}) : (Bound{ZLM_BK_LO, 0, 1e30})) << j;
      ASSERT_EQ(c[j], j % 5 + 1 + (j % 3 == 0 ? 0.5 : 0.0)) << j;
      ZLMint32t count = 0, sub[3] = {0};
      double val[3] = {0};
      ASSERT_EQ(ZLM_getacol(task, j, &count, sub, val), 0);
      std::map<ZLMint32t, double> entries;
      for (int32_t k = 0; k < count; ++k) entries[sub[k]] = val[k];
      std::map<ZLMint32t, double> want{{r, 1.0}};
      if (j % 3 == 0) want[r + 1] = 2.0;
      if (fail) want[0] = c[j];
      ASSERT_EQ(entries, want) << j;
    }
    if (fail) EXPECT_EQ(varbound(n), (Bound{ZLM_BK_LO, 0, 1e30}));
  }
}

// Numbers of every short shape (signs, leading and trailing points, up to
// and past fifteen digits, exponents) read to the double the C library
// reads from the same text.
TEST_F(MpsReadTest, NumbersReadAsTheCLibraryReadsThem)
{
  std::mt19937_64 rng(7);
  std::vector<std::string> numbers = {"0",
                                      "-0",
                                      "+0.",
                                      ".5",
                                      "-.25",
                                      "7.",
                                      "+12",
                                      "1e3",
                                      "-2.5E-4",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.1",
                                      "0.3"};
  while (numbers.size() < 3000) {
    std::string digits = std::to_string(rng() % 10000000000000000ull);
    digits.resize(1 + rng() % digits.size());
    const size_t point = rng() % (digits.size() + 2);
    if (point <= digits.size()) digits.insert(point, ".");
    if (rng() % 3 == 0) digits = "-" + digits;
    if (rng() % 7 == 0) digits += "e" + std::to_string(static_cast<int>(rng() % 40) - 20);
    if (digits != "." && digits != "-.") numbers.push_back(digits);
  }
  std::string text = "ROWS\n N  obj\n E  r\nCOLUMNS\n";
  for (size_t j = 0; j < numbers.size(); ++j)
    text += "    x" + std::to_string(j) + "  r  " + numbers[j] + "\n";
  text += "ENDATA\n";
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_DATA_TOL_AIJ_HUGE, 1e300), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_DATA_TOL_AIJ_LARGE, 1e300), 0);
  ASSERT_EQ(readstring("numbers.mps", text), 0);
  for (size_t j = 0; j < numbers.size(); ++j) {
    const double want = std::strtod(numbers[j].c_str(), nullptr);
    ZLMint32t count = 0, sub[1] = {0};
    double val[1] = {0};
    ASSERT_EQ(ZLM_getacol(task, static_cast<ZLMint32t>(j), &count, sub, val), 0);
    ASSERT_EQ(count, std::fabs(want) > 1e-12 ? 1 : 0) << numbers[j];  // tiny values are dropped
    if (count > 0) EXPECT_EQ(val[0], want) << numbers[j];
  }
}
