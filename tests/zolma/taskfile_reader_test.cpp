// The task file reader on archives made by hand: header, entry-order and
// data errors with their codes, damaged archives, the entries it accepts
// beyond what writers write, parameter lines, and the element readers.
#include <gtest/gtest.h>

#include "task_fixture.h"
#include "taskfile_fixture.h"
#include "zolma/formats/zolmataskfmt.h"
#include "zolma/zolmagenname.h"

namespace {

using namespace taskfile_test;

// Runs the stream reader on an archive held in memory and turns the way it ends into one number
// that a table of cases can list. The reads go into the fixture's own task, which a test inspects
// afterwards or replaces between cases.
class TaskFileReader : public TaskTest {
protected:
  // The code rtask_read_stream raises for the archive (0 when it reads).
  int32_t read(const std::string &bytes, int32_t flags = TASKFMT_READ_ALL)
  {
    // No file is involved here, so damaged bytes reach the reader exactly as the test made them.
    ZLM::IO::StringReader in(bytes, task->sys);
    try {
      rtask_read_stream(task, flags, in, nullptr);
      return 0;
    } catch (const ZLM::ZolmaError &e) {
      return e.code();
    } catch (const ZLM::task::NumberConvError &) {
      // This exception is not a ZolmaError and has no code to return, so it needs a handler and a
      // marker of its own. An exception of another kind leaves read() and fails the test.
      return kNumberConv;
    }
  }
  static constexpr int32_t kNumberConv = -2;
  double cfix()
  {
    double v = 0;
    EXPECT_EQ(ZLM_getcfix(task, &v), 0);
    return v;
  }
};

// One variable, one constraint, A = [2].
const std::string kA = matrixheader(4, 9, 3, 1, 1, 1, 1) + raw(std::vector<int32_t>{0, 1, 0}) +
                       raw(std::vector<double>{2.0});

TEST_F(TaskFileReader, MalformedArchivesGiveTheirCodes)
{
  // info() already writes numanz=0, and the line appended here comes later and takes its place:
  // the archive reads with its one element. Several cases below use the same way to override a
  // line.
  const std::string good = tarbytes({info(1, 1, "numanz=1\n"), {"Task/data/A", kA}});
  std::string badchecksum = good;
  // Changes the k of "Task/INFO" into a j. The stored checksum is then off by one, and this is
  // found before the name matters.
  badchecksum[3] ^= 1;
  std::string wrongtype = kA;
  // Byte 6 of an array header is the element type. The data remain doubles (type 9) while the
  // header now says 32-bit integers (type 3).
  wrongtype[6] = 3;
  struct Case {
    const char *what;
    std::string bytes;
    int32_t code;
  };
  // The good archive is laid out in blocks of 512 bytes: INFO header, INFO text, A header, A data.
  // A cut at 2 * 512 + 200 falls inside the third block, a header, and one at 3 * 512 + 30 inside
  // the 60 bytes of A; the two give different codes. Constraints are numbered from 0, so 7 of 7 is
  // one too many, and 4294967296 is 2^32, which would pass as constraint 0 if it were cut to 32
  // bits.
  const Case cases[] = {
      {"a good archive", good, 0},
      {"no entry at all", std::string(1024, '\0'), ZLM_RES_ERR_TASK_INCOMPATIBLE},
      {"first entry not INFO", tarbytes({{"Task/data/c", ""}}), ZLM_RES_ERR_TASK_INVALID},
      {"INFO without objsense", tarbytes({{"Task/INFO", "numvar=0\nnumcon=0\nnumanz=0\n"}}),
       ZLM_RES_ERR_TASK_INVALID},
      {"undefined sense", tarbytes({info(0, 0, "objsense=UNDEFINED\n")}), ZLM_RES_ERR_TASK_INVALID},
      {"sense with CR", tarbytes({info(0, 0, "objsense=MIN\r\n")}), ZLM_RES_ERR_TASK_INVALID},
      {"INFO line without LF", tarbytes({info(0, 0, "x=1")}), ZLM_RES_ERR_TASK_INVALID},
      {"count without digits", tarbytes({info(0, 0, "numacc=+1\n")}), ZLM_RES_ERR_TASK_INVALID},
      {"version of three parts", tarbytes({info(0, 0, "version=1.2.3\n")}),
       ZLM_RES_ERR_TASK_INVALID},
      {"second A", tarbytes({info(1, 1, "numanz=1\n"), {"Task/data/A", kA}, {"Task/data/A", kA}}),
       ZLM_RES_ERR_TASK_INVALID},
      {"A with numanz + 1", tarbytes({info(1, 1, "numanz=2\n"), {"Task/data/A", kA}}),
       ZLM_RES_ERR_TASK_INVALID},
      {"A of doubles typed int", tarbytes({info(1, 1, "numanz=1\n"), {"Task/data/A", wrongtype}}),
       ZLM_RES_ERR_TASK_INVALID},
      {"unknown data entry", tarbytes({info(0, 0), {"Task/data/zzz", ""}}),
       ZLM_RES_ERR_TASK_INVALID},
      {"Q of constraint 7 of 7", tarbytes({info(0, 7), {"Task/data/Q/7", ""}}),
       ZLM_RES_ERR_TASK_INVALID},
      {"Q of a 33-bit constraint", tarbytes({info(0, 7), {"Task/data/Q/4294967296", ""}}),
       ZLM_RES_ERR_TASK_INVALID},
      {"bound keys missing", tarbytes({info(1, 0), {"Task/data/var/name", "x\n"}}),
       ZLM_RES_ERR_TASK_INVALID},
      {"cones not announced",
       tarbytes({info(0, 0), {"Task/data/qcone/conetype", matrixheader(8, 1, 3, 1, 0, 0)}}),
       ZLM_RES_ERR_TASK_INVALID},
      {"bad checksum", badchecksum, ZLM_RES_ERR_TASK_INVALID},
      {"cut in a header block", good.substr(0, 2 * 512 + 200), ZLM_RES_ERR_TASK_PREMATURE_EOF},
      {"cut in an entry", good.substr(0, 3 * 512 + 30), ZLM_RES_ERR_READ_WRITE},
      {"parameter line without =", tarbytes({info(0, 0), {"Task/parameter/iparam", "LOG\n"}}),
       ZLM_RES_ERR_TASK_INVALID},
  };
  for (const Case &c : cases) {
    // Each case starts with an empty task, so what an earlier archive put in, even one that failed
    // halfway, cannot change the outcome.
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    EXPECT_EQ(read(c.bytes), c.code) << c.what;
  }
}

TEST_F(TaskFileReader, AcceptedBeyondWhatWritersWrite)
{
  // Two constants (the last stays), a META entry, INFO lines in another
  // order with unknown keys, numbers with trailing text, and an array in the
  // other byte order.
  std::string swapped = "MMLZ";
  // Kind, zero byte, element type and index type are single bytes and stay as they are in the
  // other byte order; only the magic and the wider numbers turn round. The explicit length is
  // needed because of the NUL inside the literal.
  swapped += std::string("\x08\x00\x09\x03", 4);
  // Rows, columns, element count and list length, each with its most significant byte first: k = 7
  // shifts by 56 bits, k = 0 by none.
  for (int64_t v : {1, 1, 1, 0}) {
    std::string be;
    for (int k = 7; k >= 0; --k) be += static_cast<char>((v >> (8 * k)) & 0xff);
    swapped += be;
  }
  swapped.replace(32, 8, std::string(8, '\0'));
  std::string value = raw(std::vector<double>{-3.5});
  // raw() copies in the order of the host, so on a little-endian machine the reversal gives a
  // big-endian double.
  std::reverse(value.begin(), value.end());
  zolmataskfmt_lines lines;
  // A count ends at the first character that is not a digit, so "2abc" is 2. A version of five
  // parts passes, whereas the one of three parts in the malformed cases does not.
  const std::string bytes =
      tarbytes({{"Task/INFO",
                 "objrow=5\nobjsense=MAX\nnumcon=0\nnumvar=2abc\nnumanz=0\nversion=1.2.3.4.5\n"},
                {"Task/META", "anything"},
                {"Task/data/cfix", matrixheader(8, 9, 3, 1, 1, 1) + raw(std::vector<double>{1})},
                {"Task/data/cfix", swapped + value}});
  // Calls the reader directly rather than through read(), which passes no place for the collected
  // lines.
  ZLM::IO::StringReader in(bytes, task->sys);
  ASSERT_NO_THROW(rtask_read_stream(task, TASKFMT_READ_ALL, in, &lines));
  EXPECT_EQ(cfix(), -3.5);
  // The line with the unknown key is handed back whole; the version line, which the reader knows,
  // is not among them.
  EXPECT_EQ(lines, (zolmataskfmt_lines{"objrow=5"}));
  ZLMint32t numvar = 0, sense = 0;
  ASSERT_EQ(ZLM_getnumvar(task, &numvar), 0);
  ASSERT_EQ(ZLM_getobjsense(task, &sense), 0);
  EXPECT_EQ(numvar, 2);
  EXPECT_EQ(sense, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
}

TEST_F(TaskFileReader, ParameterLinesAreAppliedWarnedOfOrSkipped)
{
  Sink warnings;
  // The sink has to be linked before the reads, as warnings are sent while the lines are being
  // handled.
  link(ZLM_STREAM_WRN, warnings);
  // Three kinds of integer line: an unknown name, a known name with a value it does not accept,
  // and a good one placed last to show that the others do not end the read. The bits
  // 4040000000000000 have exponent 404 hexadecimal = 1028, less the bias 1023 is 5, so the value
  // is 2^5 = 32. The text under sparam and the data entry after the parameters are no valid
  // contents, yet the archive reads.
  const std::string bytes =
      tarbytes({info(0, 0),
                {"Task/parameter/iparam", "FOO = 1\nLOG_LOCAL_INFO=7\nMAX_NUM_WARNINGS=7\n"},
                {"Task/parameter/sparam", "whatever"},
                {"Task/parameter/dparam", "OPTIMIZER_MAX_TIME=[4040000000000000] 32\n"},
                {"Task/data/c", "never read"}});
  // This read has to come first: the full read below sets the value to 7 and fills the sink, and
  // neither check would hold after it.
  EXPECT_EQ(read(bytes, TASKFMT_READ_ALL & ~TASKFMT_READ_PARAMS), 0);
  ZLMint32t maxwarn = 0;
  ASSERT_EQ(ZLM_getintparam(task, ZLM_IPAR_MAX_NUM_WARNINGS, &maxwarn), 0);
  EXPECT_NE(maxwarn, 7);
  EXPECT_TRUE(warnings.pieces.empty());

  // The same archive and the same task; the flag alone makes the difference.
  EXPECT_EQ(read(bytes), 0);
  double maxtime = 0;
  ASSERT_EQ(ZLM_getintparam(task, ZLM_IPAR_MAX_NUM_WARNINGS, &maxwarn), 0);
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, &maxtime), 0);
  EXPECT_EQ(maxwarn, 7);
  EXPECT_EQ(maxtime, 32);
  const std::string text = warnings.all();
  EXPECT_NE(text.find("The parameter name 'FOO' is not recognized as an integer parameter."),
            std::string::npos);
  EXPECT_NE(text.find("The value '7' is not valid for parameter 'LOG_LOCAL_INFO'."),
            std::string::npos);
}

TEST_F(TaskFileReader, SolutionGroupsMustBeKnownCompleteAndSingle)
{
  // The header announces one element, so the text passed in must be a single code.
  const auto keys = [](const char *codes) { return matrixheader(8, 1, 3, 1, 1, 1) + codes; };
  const auto values = [](double v) {
    return matrixheader(8, 9, 3, 1, 1, 1) + raw(std::vector<double>{v});
  };
  const std::vector<TarEntry> integer = {{"Task/solution/integer/skx", keys("B")},
                                         {"Task/solution/integer/xx", values(4)}};
  // One variable and no constraints, so a group is complete with the variable keys and values and
  // needs nothing for constraints.
  const auto archive = [&](std::vector<TarEntry> solutions) {
    std::vector<TarEntry> entries = {info(1, 0)};
    entries.insert(entries.end(), solutions.begin(), solutions.end());
    return tarbytes(entries);
  };
  EXPECT_EQ(read(archive(integer)), 0);
  ZLMint32t skx = -1;
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_ITG, &skx), 0);
  // The upper-case B does not fail the read; it arrives as the unknown key.
  EXPECT_EQ(skx, ZLM_SK_UNK);

  // A second group of another solution is allowed. The basic one also brings the multipliers slx
  // and sux, which the integer one does without.
  std::vector<TarEntry> twice = integer;
  for (const char *item : {"skx", "xx", "slx", "sux"})
    twice.push_back({std::string("Task/solution/basic/") + item,
                     item[0] == 's' && item[1] == 'k' ? keys("b") : values(1)});
  EXPECT_EQ(read(archive(twice)), 0);
  // The integer entries now come back after the basic group, and a solution that returns in this
  // way is refused.
  twice.insert(twice.end(), integer.begin(), integer.end());
  EXPECT_EQ(read(archive(twice)), ZLM_RES_ERR_TASK_INVALID);
  // First a solution name the reader does not know, then a group with its keys but without the
  // values.
  EXPECT_EQ(read(archive({{"Task/solution/dual/xx", values(1)}})), ZLM_RES_ERR_TASK_INVALID);
  EXPECT_EQ(read(archive({integer[0]})), ZLM_RES_ERR_TASK_INVALID);
  // A status entry needs both of its lines: the problem status alone is refused, and with the
  // solution status added the same group reads.
  EXPECT_EQ(
      read(archive(
          {{"Task/solution/integer/status", "prosta=NEAR_PRIM_FEAS\n"}, integer[0], integer[1]})),
      ZLM_RES_ERR_TASK_INVALID);
  EXPECT_EQ(read(archive({{"Task/solution/integer/status",
                           "prosta=NEAR_PRIM_FEAS\nsolsta=INTEGER_OPTIMAL\n"},
                          integer[0],
                          integer[1]})),
            0);
}

// A dense array entry of one row: the header and the values.
template <class T>
std::string dense(uint8_t elemtype, uint8_t indextype, const std::vector<T> &v)
{
  // Rows are fixed at 1, so the length serves as both the column count and the element count. The
  // element type is not derived from T: the caller has to pass 9 with double, 3 with int32_t and 4
  // with int64_t, or header and data disagree.
  const auto n = static_cast<int64_t>(v.size());
  return matrixheader(8, elemtype, indextype, 1, n, n) + raw(v);
}

// Makes a dense row of one-byte codes, one character per element. Index type 4 is used even for
// these short lists, and an empty string gives a valid header with a count of 0.
std::string bytes(const std::string &codes)
{
  return matrixheader(8, 1, 4, 1, static_cast<int64_t>(codes.size()),
                      static_cast<int64_t>(codes.size())) +
         codes;
}

// One matrix of the older per-matrix store: dimension 2, one term.
const std::string kStoreMatrix = matrixheader(3, 9, 3, 2, 2, 1) + raw(std::vector<int32_t>{1, 0}) +
                                 raw(std::vector<double>{1.5});

// Data entries in their groups, orders and forms, each with the code the
// read ends with (kNumberConv: a number text without digits escapes the
// stream reader as it is).
TEST_F(TaskFileReader, DataEntriesKeepTheirGroupRules)
{
  // Kind 3 lists its elements one by one: all row numbers, all column numbers, then the values.
  // This is the single element (0, 0) = 1.
  const std::string term = matrixheader(3, 9, 3, 2, 2, 1) + raw(std::vector<int32_t>{0, 0}) +
                           raw(std::vector<double>{1.0});
  const std::string keys2 = matrixheader(8, 1, 3, 1, 2, 2) + "lu";
  const std::string bound2 = matrixheader(8, 9, 3, 2, 2, 4) + raw(std::vector<double>{0, 0, 1, 1});
  // The counted form of Q spreads one term over several entries: the number of terms per
  // constraint here, the constraint in subk, the index pair in qsub and the value in qval. Leaving
  // out one of them makes the group incomplete.
  const std::string qnnz = dense<int64_t>(4, 3, {1});
  const std::string qsub = matrixheader(8, 3, 4, 2, 1, 2) + raw(std::vector<int32_t>{0, 0});
  const std::string qval = matrixheader(8, 9, 4, 1, 1, 1) + raw(std::vector<double>{1});
  // One column of two elements against an element count of one.
  const std::string longcolumn = matrixheader(4, 9, 3, 1, 1, 1, 1) +
                                 raw(std::vector<int32_t>{0, 2, 0}) + raw(std::vector<double>{1});
  const std::string dims = dense<int32_t>(3, 3, {2});
  // Row 0 is listed as a 64-bit number, then come the count 1 and the position 0 as 32-bit
  // numbers, and last the number of terms, 1, as a 64-bit value. The entry is well formed, so its
  // case turns on the order of the entries.
  const std::string barfterms = matrixheader(12, 4, 11, 1, 1, 1, 1) + raw(std::vector<int64_t>{0}) +
                                raw(std::vector<int32_t>{1, 0}) + raw(std::vector<int64_t>{1});
  // The type code w belongs to no cone. The member list beside it is in order, which leaves the
  // code as the reason for the error.
  const TarEntry qcone = {"Task/data/qcone/conetype", matrixheader(8, 1, 3, 1, 1, 1) + "w"};
  const TarEntry qconesub = {"Task/data/qcone/sub", matrixheader(12, 0, 3, 1, 2, 1, 1) +
                                                        raw(std::vector<int32_t>{0, 1, 0})};
  const TarEntry storeitem = {"Task/data/MatrixStore/0", kStoreMatrix};
  const TarEntry types = {"Task/data/domain/types", bytes("R")};
  const TarEntry djc = {"Task/data/djc/numterm", dense<int64_t>(4, 4, {0})};
  struct Case {
    const char *what;
    std::vector<TarEntry> entries;
    int32_t code;
  };
  // A number in an entry name is read up to its first other character, so Q/6x means constraint 6
  // and MatrixStore/-0 means matrix 0, while a name with no digits raises the conversion error.
  // Store matrices must be numbered without a gap. The count 2^31 is one more than 32 bits with a
  // sign can hold; in Qobj the header alone is given, so the refusal comes before any element is
  // read. After a later META entry, even the unknown name zzz is not looked at.
  const Case cases[] = {
      {"Q of constraint 6 of 7", {info(2, 7), {"Task/data/Q/6", term}}, 0},
      {"Q of constraint 6 and a letter", {info(2, 7), {"Task/data/Q/6x", term}}, 0},
      {"Q of a letter", {info(2, 7), {"Task/data/Q/x", term}}, kNumberConv},
      {"Q without a number", {info(2, 7), {"Task/data/Q/", term}}, kNumberConv},
      {"Q as a name of its own", {info(2, 7), {"Task/data/Q", term}}, kNumberConv},
      {"Q counted, constraint out of range",
       {info(2, 1), {"Task/data/Q/nnz", qnnz}, {"Task/data/Q/subk", dense<int32_t>(3, 3, {1})}},
       ZLM_RES_ERR_TASK_INVALID},
      {"Q counted, a count of 2^31",
       {info(2, 1),
        {"Task/data/Q/nnz", dense<int64_t>(4, 3, {int64_t{1} << 31})},
        {"Task/data/Q/subk", dense<int32_t>(3, 3, {0})}},
       ZLM_RES_ERR_TASK_INVALID},
      {"Q counted, val missing",
       {info(2, 1),
        {"Task/data/Q/nnz", qnnz},
        {"Task/data/Q/subk", dense<int32_t>(3, 3, {0})},
        {"Task/data/Q/sub", qsub}},
       ZLM_RES_ERR_TASK_INVALID},
      {"Q counted, complete",
       {info(2, 1),
        {"Task/data/Q/nnz", qnnz},
        {"Task/data/Q/subk", dense<int32_t>(3, 3, {0})},
        {"Task/data/Q/sub", qsub},
        {"Task/data/Q/val", qval}},
       0},
      {"two Q groups",
       {info(2, 7),
        {"Task/data/Q/1", term},
        {"Task/data/c", dense<double>(9, 3, {0, 0})},
        {"Task/data/Q/2", term}},
       ZLM_RES_ERR_TASK_INVALID},
      {"Qobj of 2^31 terms",
       {info(2, 0), {"Task/data/Qobj", matrixheader(3, 9, 3, 2, 2, 1LL << 31)}},
       ZLM_RES_ERR_TASK_INCOMPATIBLE},
      {"second c",
       {info(2, 0),
        {"Task/data/c", dense<double>(9, 3, {0, 0})},
        {"Task/data/c", dense<double>(9, 3, {0, 0})}},
       ZLM_RES_ERR_TASK_INVALID},
      {"var group without variables",
       {info(0, 0), {"Task/data/var/boundkey", bytes("")}},
       ZLM_RES_ERR_TASK_INVALID},
      {"empty variable names",
       {info(2, 0),
        {"Task/data/var/name", ""},
        {"Task/data/var/boundkey", keys2},
        {"Task/data/var/bound", bound2}},
       ZLM_RES_ERR_TASK_INVALID},
      {"empty constraint names",
       {info(0, 2),
        {"Task/data/con/name", ""},
        {"Task/data/con/boundkey", keys2},
        {"Task/data/con/bound", bound2}},
       0},
      {"bounds without keys",
       {info(2, 0), {"Task/data/var/bound", bound2}},
       ZLM_RES_ERR_TASK_INVALID},
      {"more integers than variables",
       {info(2, 0), {"Task/data/intvar", dense<int32_t>(3, 3, {0, 1, 1})}},
       ZLM_RES_ERR_TASK_INVALID},
      {"column counts past the elements",
       {info(1, 1, "numanz=1\n"), {"Task/data/A", longcolumn}},
       ZLM_RES_ERR_TASK_INVALID},
      {"META later ends the data",
       {info(0, 0),
        {"Task/data/cfix", dense<double>(9, 3, {1})},
        {"Task/META", "x"},
        {"Task/data/zzz", ""}},
       0},
      {"cones of an unknown type",
       {info(2, 0, "numcone=1\n"), qcone, qconesub},
       ZLM_RES_ERR_TASK_INVALID},
      {"semidefinite names before dimensions",
       {info(0, 0, "numbarvar=1\n"),
        {"Task/data/barvar/name", "X\n"},
        {"Task/data/barvar/dim", dims}},
       ZLM_RES_ERR_TASK_INVALID},
      {"barF before the semidefinite variables",
       {info(0, 0, "numbarvar=1\nnumafe=1\n"), {"Task/data/barf/numterms", barfterms}},
       ZLM_RES_ERR_TASK_INVALID},
      {"store numbered 0, then 2",
       {info(0, 0), storeitem, {"Task/data/MatrixStore/2", kStoreMatrix}},
       ZLM_RES_ERR_TASK_INVALID},
      {"store numbered -0", {info(0, 0), {"Task/data/MatrixStore/-0", kStoreMatrix}}, 0},
      {"store without a number",
       {info(0, 0), {"Task/data/MatrixStore/x", kStoreMatrix}},
       kNumberConv},
      {"store as a name of its own",
       {info(0, 0), {"Task/data/MatrixStore", kStoreMatrix}},
       kNumberConv},
      {"store matrix row-compressed",
       {info(0, 0), {"Task/data/MatrixStore/0", matrixheader(12, 9, 3, 2, 2, 0)}},
       ZLM_RES_ERR_TASK_INVALID},
      {"store matrix dense",
       {info(0, 0), {"Task/data/MatrixStore/0", matrixheader(8, 9, 3, 2, 2, 4)}},
       ZLM_RES_ERR_TASK_INCOMPATIBLE},
      {"store matrix of 64-bit indexes",
       {info(0, 0), {"Task/data/MatrixStore/0", matrixheader(3, 9, 4, 2, 2, 0)}},
       ZLM_RES_ERR_TASK_INCOMPATIBLE},
      {"counted store at the end of the archive",
       {info(0, 0),
        {"Task/data/MatrixStore/nnz", dense<int64_t>(4, 4, {})},
        {"Task/data/MatrixStore/type", dense<int32_t>(3, 4, {})},
        {"Task/data/MatrixStore/dim", dense<int32_t>(3, 4, {})},
        {"Task/data/MatrixStore/sub", matrixheader(8, 3, 4, 2, 0, 0)},
        {"Task/data/MatrixStore/val", dense<double>(9, 4, {})}},
       ZLM_RES_ERR_TASK_INVALID},
      {"domain type unknown",
       {info(0, 0, "numdomain=2\n"),
        {"Task/data/domain/types", bytes("RZ")},
        {"Task/data/domain/i64data", dense<int64_t>(4, 4, {1, 1})}},
       ZLM_RES_ERR_TASK_INVALID},
      {"domain sizes run short",
       {info(0, 0, "numdomain=2\n"),
        {"Task/data/domain/types", bytes("RR")},
        {"Task/data/domain/i64data", dense<int64_t>(4, 4, {1})}},
       ZLM_RES_ERR_TASK_INVALID},
      {"domain members out of order",
       {info(0, 0, "numdomain=1\n"),
        {"Task/data/domain/i64data", dense<int64_t>(4, 4, {1})},
        types},
       ZLM_RES_ERR_TASK_INVALID},
      {"disjunctions before the domains",
       {info(0, 0, "numdomain=1\nnumdjc=1\n"), djc},
       ZLM_RES_ERR_TASK_INVALID},
      {"domains without types",
       {info(0, 0, "numdomain=1\n"), {"Task/data/domain/i64data", dense<int64_t>(4, 4, {5})}},
       0},
  };
  for (const Case &c : cases) {
    // A new task per case matters here also for accepted archives, which leave variables, cones or
    // matrices behind.
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    // The text of the case is printed on a mismatch, as the codes are shared by many cases.
    EXPECT_EQ(read(tarbytes(c.entries)), c.code) << c.what;
  }
}

// What the accepted forms put into the task: the later constraint number
// of a per-constraint term, cone parameters of 0 without "conepar", the
// matrices of the per-matrix store as the count the coefficient headers
// name, and the dimensions the domain types take.
TEST_F(TaskFileReader, AcceptedDataFormsReachTheTask)
{
  // One element at row 0, column 0: barC has a term for semidefinite variable 0.
  const std::string sparsity = matrixheader(2, 0, 3, 1, 1, 1) + raw(std::vector<int32_t>{0, 0});
  // Term list 0 has 1 term, matrix number 1 with weight 4. The header gives 2 columns, which is
  // the number of matrices in the store, so adding a MatrixStore entry below means changing this
  // header as well.
  const std::string alpha = matrixheader(12, 9, 4, 1, 2, 1, 1) +
                            raw(std::vector<int64_t>{0, 1, 1}) + raw(std::vector<double>{4});
  // The store comes before the barC entries that refer to it. In the domain entries the code e
  // takes no size, so of the sizes 6 and 2 the first belongs to V and the second to R. Six is the
  // length of a symmetric matrix of order 3 stored as a vector: 3 * 4 / 2.
  const std::vector<TarEntry> entries = {
      info(3, 7, "numcone=1\nnumbarvar=1\nnumdomain=3\n"),
      {"Task/data/MatrixStore/0", kStoreMatrix},
      {"Task/data/MatrixStore/1", kStoreMatrix},
      {"Task/data/Q/6abc", matrixheader(3, 9, 3, 3, 3, 1) + raw(std::vector<int32_t>{2, 1}) +
                               raw(std::vector<double>{3})},
      {"Task/data/qcone/conetype", matrixheader(8, 1, 3, 1, 1, 1) + "r"},
      {"Task/data/qcone/sub",
       matrixheader(12, 0, 3, 1, 3, 3, 1) + raw(std::vector<int32_t>{0, 3, 0, 1, 2})},
      {"Task/data/barvar/dim", dense<int32_t>(3, 3, {2})},
      {"Task/data/barc/sparsity", sparsity},
      {"Task/data/barc/alpha", alpha},
      {"Task/data/domain/types", bytes("eVR")},
      {"Task/data/domain/i64data", dense<int64_t>(4, 4, {6, 2})},
  };
  ASSERT_EQ(read(tarbytes(entries)), 0);
  ZLMint64t numq = 0, numsymmat = 0;
  // "6abc" was read as constraint 6, the last of the seven.
  ASSERT_EQ(ZLM_getnumqconknz64(task, 6, &numq), 0);
  EXPECT_EQ(numq, 1);
  ZLMint32t ct = -1, nummem = 0;
  // Starts at -1 so that the 0 expected below must have been written by the getter.
  double par = -1;
  ASSERT_EQ(ZLM_getconeinfo(task, 0, &ct, &par, &nummem), 0);
  EXPECT_EQ(ct, ZLM_CT_RQUAD);
  EXPECT_EQ(par, 0.0);
  EXPECT_EQ(nummem, 3);
  ASSERT_EQ(ZLM_getnumsymmat(task, &numsymmat), 0);
  // Both store matrices arrive although barC uses just one of them, and their equal contents are
  // not merged.
  EXPECT_EQ(numsymmat, 2);
  ZLMint64t barcnz = 0;
  ASSERT_EQ(ZLM_getnumbarcnz(task, &barcnz), 0);
  EXPECT_EQ(barcnz, 1);
  // The exponential cone has dimension 3 without any size in the archive; the other two take
  // theirs from the list.
  const struct {
    int32_t type;
    int64_t n;
  } domains[] = {{ZLM_DOMAIN_PRIMAL_EXP_CONE, 3}, {ZLM_DOMAIN_SVEC_PSD_CONE, 6}, {ZLM_DOMAIN_R, 2}};
  for (int64_t d = 0; d < 3; ++d) {
    ZLMint32t type = -1;
    ZLMint64t n = 0;
    ASSERT_EQ(ZLM_getdomaintype(task, d, &type), 0);
    ASSERT_EQ(ZLM_getdomainn(task, d, &n), 0);
    EXPECT_EQ(type, domains[d].type) << d;
    EXPECT_EQ(n, domains[d].n) << d;
  }
}

// These helpers work on plain text and need neither a task nor an archive.
TEST(TaskFileElements, NumbersPathsAndParameterLines)
{
  int64_t v = -1;
  rtask_parse_int64("007", 3, &v);
  EXPECT_EQ(v, 7);
  rtask_parse_int64("-12abc", 6, &v);
  EXPECT_EQ(v, -12);
  // Twenty nines are beyond the 64-bit range. This raises nothing and leaves the target as it was,
  // so v still holds the -12 of the call before; the order of these calls matters.
  rtask_parse_int64("99999999999999999999", 20, &v);
  EXPECT_EQ(v, -12);
  // A sign with no digit after it is no number, and this is the case that throws.
  EXPECT_THROW(rtask_parse_int64("-", 1, &v), ZLM::task::NumberConvError);
  int32_t w = 5;
  // 2147483648 is one above the largest 32-bit value, so w keeps its 5. The smallest value,
  // -2147483648, still fits.
  rtask_parse_int32("2147483648", 10, &w);
  EXPECT_EQ(w, 5);
  rtask_parse_int32("-2147483648", 11, &w);
  EXPECT_EQ(w, INT32_MIN);

  // With true the path must end after the last part; with false further parts may follow. A path
  // with fewer parts than asked for does not match either way.
  EXPECT_TRUE(rtask_path_match2("Task/INFO", true, "Task", "INFO"));
  EXPECT_FALSE(rtask_path_match2("Task/INFO/x", true, "Task", "INFO"));
  EXPECT_TRUE(rtask_path_match2("Task/INFO/x", false, "Task", "INFO"));
  EXPECT_FALSE(rtask_path_match2("Task", false, "Task", "INFO"));
  EXPECT_TRUE(rtask_path_match3("Task/data/Q/7", false, "Task", "data", "Q"));
  // Parts are compared whole: Qobj starts with Q but is a different part, so the objective's entry
  // is not taken for a constraint's.
  EXPECT_FALSE(rtask_path_match3("Task/data/Qobj", false, "Task", "data", "Q"));
  EXPECT_TRUE(rtask_path_match4("Task/solution/basic/xx", true, "Task", "solution", "basic", "xx"));

  std::string_view key, value, rest;
  // Spaces around the equals sign belong to neither side, and the rest starts after the newline,
  // ready for the next call.
  ASSERT_TRUE(rtask_split_param_line("LOG  =  3\nNEXT=1\n", &key, &value, &rest));
  EXPECT_EQ(key, "LOG");
  EXPECT_EQ(value, "3");
  EXPECT_EQ(rest, "NEXT=1\n");
  // A line needs both an equals sign and a closing newline; the text of the second call would be
  // good but for the missing newline.
  EXPECT_FALSE(rtask_split_param_line("LOG 3\n", &key, &value, &rest));
  EXPECT_FALSE(rtask_split_param_line("LOG=3", &key, &value, &rest));
}

TEST_F(TaskFileReader, ExportedReaderMapsFailuresToUnknownAndDecompressesByName)
{
  // This fixture keeps no directory, so the test makes one and removes it at the end. The checks
  // in between do not stop the test, so the removal is reached after a mismatch too.
  const std::string dir = scratchdir();
  EXPECT_EQ(ZLM_readtask(task, (dir + "/missing.task").c_str()), ZLM_RES_ERR_UNKNOWN);
  const std::string good = tarbytes({info(1, 1, "numanz=1\n"), {"Task/data/A", kA}});
  // The same cut gives ZLM_RES_ERR_READ_WRITE from the stream reader; the exported function
  // reports it as unknown, just like the missing file above.
  writefile(dir + "/cut.task", good.substr(0, 3 * 512 + 30));
  EXPECT_EQ(ZLM_readtask(task, (dir + "/cut.task").c_str()), ZLM_RES_ERR_UNKNOWN);
  writefile(dir + "/first.task", tarbytes({{"Task/data/c", ""}}));
  // An error in the format, unlike one in reading the file, keeps its own code.
  EXPECT_EQ(ZLM_readtask(task, (dir + "/first.task").c_str()), ZLM_RES_ERR_TASK_INVALID);
  EXPECT_EQ(ZLM_readtask(nullptr, "x.task"), ZLM_RES_ERR_NULL_TASK);
  removescratch(dir);
}

}  // namespace
