// Parameter files: write and read round trips, damaged files with the line
// that failed, the blocks and comments of the format, write failures, and
// the parameter listing.
#include "task_fixture.h"

#include "cpub/sysfile.h"
#include "zolma/formats/zolmaio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// A file of the running test (the tests may run in parallel processes).
std::string tmppath(const char *name)
{
  // ZOLMA_TEST_TMP replaces /tmp when it is set. The running test's name is part of the path, so
  // OutOfMemory gets /tmp/paramfile_OutOfMemory_out.txt, and repeated calls within one test return
  // the same path. Call it only inside a running test, because current_test_info() is null
  // otherwise.
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  const char *test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return std::string(dir ? dir : "/tmp") + "/paramfile_" + test + "_" + name;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readfile(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ParamFile : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    link(ZLM_STREAM_MSG, msg);
    link(ZLM_STREAM_ERR, err);
    link(ZLM_STREAM_WRN, wrn);
  }
  // Writes text to a file of this test and reads it into the task.
  ZLMrescodee readtext(const std::string &text)
  {
    const std::string path = tmppath("read.txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read. Each call replaces the text of the one before, while the task keeps
    // the parameters already set.
    std::ofstream(path) << text;
    return ZLM_readparamfile(task, path.c_str());
  }
  ZLMint32t intparam(ZLMint32t param)
  {
    ZLMint32t v = -1;
    EXPECT_EQ(ZLM_getintparam(task, param, &v), 0);
    return v;
  }

  Sink msg, err, wrn;
};

// What is written is read back exactly, also doubles that need all 17
// digits; integer values may be given as symbolic constants.
TEST_F(ParamFile, WriteThenReadRestoresEveryParameter)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 5), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, 1.0 / 3.0), 0);
  // Doubles near 1e-8 lie about 1.7e-24 apart, so the sum is some six steps above 1e-8. Written
  // with too few digits it would come back as 1e-8.
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_PFEAS, 1.0e-8 + 1.0e-23), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_BAS_SOL_FILE_NAME, "out.bas"), 0);
  const std::string path = tmppath("roundtrip.txt");
  ASSERT_EQ(ZLM_writeparamfile(task, path.c_str()), 0);

  const std::string text = readfile(path);
  EXPECT_EQ(text.substr(0, 13), "BEGIN ZOLMA\n\n");
  EXPECT_NE(text.find("ZLM_IPAR_LOG                                     5                 \n"),
            std::string::npos);
  EXPECT_NE(text.find("ZLM_DPAR_DATA_TOL_BOUND_INF                      1.00000000e+16    \n"),
            std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 11), "\nEND ZOLMA\n");

  ZLMtask_t copy = nullptr;
  // The copy is a new task, so the values changed above can only reach it through the file.
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &copy), 0);
  EXPECT_EQ(ZLM_readparamfile(copy, path.c_str()), 0);
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_INT; ++i)
    EXPECT_EQ(copy->param.ivalues[i], task->param.ivalues[i]) << i;
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_DOU; ++i)
    EXPECT_EQ(std::memcmp(&copy->param.dvalues[i], &task->param.dvalues[i], sizeof(double)), 0)
        << i;
  // Every string value but the comment sign itself, which holds the comment
  // character and so reads back empty.
  for (int32_t i = 0; i < ZOLMAPARAM_NUM_STR; ++i) {
    if (i == ZLM_SPAR_PARAM_COMMENT_SIGN) continue;
    const char *a = copy->param.svalues[i], *b = task->param.svalues[i];
    EXPECT_STREQ(a ? a : "", b ? b : "") << i;
  }
  EXPECT_EQ(ZLM_deletetask(&copy), 0);

  EXPECT_EQ(
      readtext(
          "BEGIN ZOLMA\nZLM_IPAR_OPTIMIZER ZLM_OPTIMIZER_FREE\nZLM_IPAR_LOG_INCLUDE_SUMMARY ZLM_ON\n"),
      0);
  EXPECT_EQ(intparam(ZLM_IPAR_OPTIMIZER), ZLM_OPTIMIZER_FREE);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG_INCLUDE_SUMMARY), 1);
}

// A bad line stops the reading with its code; the lines before it keep their
// effect, the lines after it are not read.
TEST_F(ParamFile, DamagedFileNamesTheFailingLine)
{
  // The mixed-case name on the third line is refused while case matters. LOG before it becomes 5,
  // and LOG_SIM after it stays at 4 and does not become 2.
  const std::string text =
      "BEGIN ZOLMA\n"
      "ZLM_IPAR_LOG 5 % note\n"
      "  ZLM_IPAR_Max_num_warnings 3\n"
      "ZLM_IPAR_LOG_SIM 2\n"
      "END ZOLMA\n";
  EXPECT_EQ(readtext(text), ZLM_RES_ERR_PARAM_NAME);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG), 5);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG_SIM), 4);
  // The failing line is repeated as it stands in the file, leading blanks included.
  EXPECT_EQ(err.all(),
            "ZOLMA error 1206 (ZLM_RES_ERR_PARAM_NAME): The parameter name "
            "'ZLM_IPAR_Max_num_warnings' is invalid.\n"
            "The error occurred in line:\n"
            "  ZLM_IPAR_Max_num_warnings 3\n");
  // Names in any case when the case is not kept.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PARAM_READ_CASE_NAME, ZLM_OFF), 0);
  EXPECT_EQ(readtext(text), 0);
  EXPECT_EQ(intparam(ZLM_IPAR_MAX_NUM_WARNINGS), 3);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG_SIM), 2);
}

TEST_F(ParamFile, BadValuesStopUnlessErrorsAreIgnored)
{
  // ZLM_ON is a constant but no number, so it is refused for a double parameter. When errors are
  // ignored the bad line no longer stops the reading, and LOG_SIM on the next line becomes 3.
  const std::string text =
      "BEGIN ZOLMA\n"
      "ZLM_IPAR_LOG 6\n"
      "ZLM_DPAR_OPTIMIZER_MAX_TIME ZLM_ON\n"
      "ZLM_IPAR_LOG_SIM 3\n";
  EXPECT_EQ(readtext(text), ZLM_RES_ERR_PARAM_VALUE_STR);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG), 6);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG_SIM), 4);
  EXPECT_EQ(lastresponse(task).message,
            "The parameter value string 'ZLM_ON' for parameter "
            "ZLM_DPAR_OPTIMIZER_MAX_TIME is incorrect.\n");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PARAM_READ_IGN_ERROR, ZLM_ON), 0);
  EXPECT_EQ(readtext(text), 0);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG_SIM), 3);
  // Out of range and not a number.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PARAM_READ_IGN_ERROR, ZLM_OFF), 0);
  EXPECT_EQ(readtext("BEGIN ZOLMA\nZLM_IPAR_LOG -1\n"), ZLM_RES_ERR_PARAM_IS_TOO_SMALL);
  // Digits followed by other text are refused in a file, although constnames_putparambytext
  // accepts "7abc" for the same parameter.
  EXPECT_EQ(readtext("BEGIN ZOLMA\nZLM_IPAR_LOG 1x\n"), ZLM_RES_ERR_PARAM_VALUE_STR);
}

struct FormatCase {
  const char *what;
  const char *text;
  ZLMint32t log;  // ZLM_IPAR_LOG afterwards (default 10)
  const char *msg;
};

TEST_F(ParamFile, BlockLinesAndComments)
{
  // Text after BEGIN ZOLMA on the same line does not keep the block from opening. In the first row
  // LOG is 2 because the lines before BEGIN and after END are passed over. Without any block the
  // read still returns 0 and only prints a message.
  const FormatCase cases[] = {
      {"lines outside the block are ignored",
       "ZLM_IPAR_LOG 1\nBEGIN ZOLMA and more\nZLM_IPAR_LOG 2\nEND ZOLMA\nZLM_IPAR_LOG 3\n", 2, ""},
      {"a block may end with the file", "BEGIN ZOLMA\n\n   \n% c\n   % c\nZLM_IPAR_LOG 4", 4, ""},
      {"value up to the comment sign, blanks trimmed", "BEGIN ZOLMA\n  ZLM_IPAR_LOG   7   %x\n", 7,
       ""},
      {"CR ends a line", "BEGIN ZOLMA\r\nZLM_IPAR_LOG 8\r\nEND ZOLMA\r\n", 8, ""},
      {"no block", "ZLM_IPAR_LOG 1\n", 10, "No parameters found\n"},
      {"empty file", "", 10, "No parameters found\n"},
  };
  for (const FormatCase &c : cases) {
    SCOPED_TRACE(c.what);
    // All rows use one task: LOG goes back to 10 so that a row that sets nothing can show it, and
    // the sink is emptied because its pieces accumulate.
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 10), 0);
    msg.pieces.clear();
    EXPECT_EQ(readtext(c.text), 0);
    EXPECT_EQ(intparam(ZLM_IPAR_LOG), c.log);
    EXPECT_EQ(msg.all().find("No parameters found") != std::string::npos, c.msg[0] != '\0');
  }
  // With another comment sign a "%" line names a parameter.
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_PARAM_COMMENT_SIGN, " #"), 0);
  // The blank in " #" is passed over and # starts comments. LOG takes 9 before "%x" fails as an
  // unknown name.
  EXPECT_EQ(readtext("BEGIN ZOLMA\n# c\nZLM_IPAR_LOG 9 # c\n%x\n"), ZLM_RES_ERR_PARAM_NAME);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG), 9);
}

TEST_F(ParamFile, MissingFileIsAWarning)
{
  // The return code is 0, so a caller learns of the missing file only from the warning or the last
  // response.
  EXPECT_EQ(ZLM_readparamfile(task, tmppath("absent.txt").c_str()), 0);
  EXPECT_EQ(wrn.all(),
            "ZOLMA warning 50 (ZLM_RES_WRN_OPEN_PARAM_FILE): Could not open the "
            "parameter file '" +
                tmppath("absent.txt") + "'.\n");
  EXPECT_EQ(ZLM_readparamfile(task, nullptr), 0);
  EXPECT_EQ(lastresponse(task).code, ZLM_RES_WRN_OPEN_PARAM_FILE);
  EXPECT_EQ(ZLM_readparamfile(nullptr, nullptr), ZLM_RES_ERR_NULL_TASK);
}

// A file that reads its own name parameter: the name in use is a copy.
TEST_F(ParamFile, FileMayChangeTheParameterThatNamedIt)
{
  const std::string path = tmppath("self.txt");
  std::ofstream(path) << "BEGIN ZOLMA\nZLM_SPAR_PARAM_READ_FILE_NAME other\nZLM_IPAR_LOG 3\n";
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_PARAM_READ_FILE_NAME, path.c_str()), 0);
  // An empty name makes the read take the path from the parameter. The file overwrites that
  // parameter on its second line, and reading must still reach LOG on the third.
  EXPECT_EQ(ZLM_readparamfile(task, ""), 0);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG), 3);
}

TEST_F(ParamFile, WriteFailuresAreReported)
{
  // The name parameter is not set yet, so an empty name has nothing to fall back on; the last part
  // of the test sets it and succeeds.
  EXPECT_EQ(ZLM_writeparamfile(task, ""), ZLM_RES_ERR_INVALID_FILE_NAME);
  EXPECT_EQ(ZLM_writeparamfile(task, tmppath("no/such/dir.txt").c_str()), ZLM_RES_ERR_FILE_OPEN);
  // A device that takes nothing: the failed writes are not success.
  if (std::FILE *full = std::fopen("/dev/full", "w")) {
    std::fclose(full);
    EXPECT_EQ(ZLM_writeparamfile(task, "/dev/full"), ZLM_RES_ERR_FILE_WRITE);
    EXPECT_EQ(lastresponse(task).message, "An error occurred while writing to file '/dev/full'.\n");
  }
  // The name parameter serves when no name is given.
  const std::string path = tmppath("byparam.txt");
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_PARAM_WRITE_FILE_NAME, path.c_str()), 0);
  EXPECT_EQ(ZLM_writeparamfile(task, nullptr), 0);
  EXPECT_EQ(readfile(path).substr(0, 11), "BEGIN ZOLMA");
}

TEST_F(ParamFile, ListingShowsLimitsOrNone)
{
  // The percent sign checks that the value is printed as data: used as a format string, %d would
  // be replaced.
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_BAS_SOL_FILE_NAME, "a%db"), 0);
  EXPECT_EQ(ZLM_printparam(task), 0);
  const std::string text = msg.all();
  EXPECT_EQ(text.substr(0, 19), "Integer parameters\n");
  // Builds the expected line in the listing's column widths, where NONE stands for a missing
  // limit. LOG has a lower limit of 0 and no upper one; LOG_INCLUDE_SUMMARY runs from 0 to 1.
  const auto intline = [](int index, const char *name, const char *value, const char *lower,
                          const char *upper) {
    char line[256];
    std::snprintf(line, sizeof line, "%-3d %-48s: %-18s   %-18s   %-18s\n", index, name, value,
                  lower, upper);
    return std::string(line);
  };
  EXPECT_NE(text.find(intline(ZLM_IPAR_LOG, "ZLM_IPAR_LOG", "10", "0", "NONE")), std::string::npos);
  EXPECT_NE(
      text.find(intline(ZLM_IPAR_LOG_MIO_FREQ, "ZLM_IPAR_LOG_MIO_FREQ", "10", "NONE", "NONE")),
      std::string::npos);
  EXPECT_NE(text.find(intline(ZLM_IPAR_LOG_INCLUDE_SUMMARY, "ZLM_IPAR_LOG_INCLUDE_SUMMARY", "0",
                              "0", "1")),
            std::string::npos);
  EXPECT_NE(text.find(": a%db\n"), std::string::npos);
  EXPECT_NE(text.find("\nDouble parameters\n"), std::string::npos);
  EXPECT_NE(text.find("\nString parameters\n"), std::string::npos);
}

// Out of memory the file functions answer ZLM_RES_ERR_SPACE and change nothing.
TEST_F(ParamFile, OutOfMemory)
{
  const std::string path = tmppath("params.txt");
  // The input is valid and would set LOG to 3, so the value 10 afterwards proves that nothing was
  // applied.
  std::ofstream(path) << "BEGIN ZOLMA\nZLM_IPAR_LOG 3\n";
  // A file left by an earlier run would make the last check fail.
  std::remove(tmppath("out.txt").c_str());
  failallocations(task->sys, true);
  EXPECT_EQ(ZLM_readparamfile(task, path.c_str()), ZLM_RES_ERR_SPACE);
  EXPECT_EQ(ZLM_writeparamfile(task, tmppath("out.txt").c_str()), ZLM_RES_ERR_SPACE);
  failallocations(task->sys, false);
  EXPECT_EQ(intparam(ZLM_IPAR_LOG), 10);
  EXPECT_FALSE(std::ifstream(tmppath("out.txt")).good());
}

TEST_F(ParamFile, StatisticsFileOpener)
{
  sysfilet *stream = nullptr;
  const std::string path = tmppath("stats.gz");
  ASSERT_EQ(zolmaio_openoutfile(task, path.c_str(), 1, 0, 1, 0, ZLM_COMPRESS_GZIP, 9, &stream), 0);
  ASSERT_NE(stream, nullptr);
  // Closing comes before the file is read, since compressed data may still be buffered until then.
  sysfile_close(&stream);
  const std::string text = readfile(path);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0x1f);  // gzip magic
  EXPECT_EQ(zolmaio_openoutfile(task, nullptr, 1, 0, 1, 0, 0, 9, &stream),
            ZLM_RES_ERR_INVALID_FILE_NAME);
  EXPECT_EQ(zolmaio_openoutfile(task, tmppath("no/dir").c_str(), 1, 0, 1, 0, 0, 9, &stream),
            ZLM_RES_ERR_FILE_OPEN);
  EXPECT_EQ(lastresponse(task).code, ZLM_RES_ERR_FILE_OPEN);
}

}  // namespace
