// The zolma program run on the data files: the texts and exit status of the
// runs without a file, with -h and -deps, a conversion with -x and -out
// (also compressed), a missing file with and without -r and -rout, the
// error paths with their codes and exit statuses, a run that asks the
// library to optimize, the infeasible subproblems of -info, and a PTF file
// converted.
#include "files_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

struct ProgramRun {
  std::string output;
  int status = -1;
};

ProgramRun zolma(const std::string &arguments)
{
  ProgramRun r;
  const std::string command = std::string(ZOLMA_PROGRAM) + " " + arguments + " 2>&1";
  std::FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int s = pclose(pipe);
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return r;
}

std::string lastline(const std::string &text)
{
  std::string t = text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') + 1);
}

const std::string data(const char *name) { return std::string(ZOLMA_DATA_DIR) + "/" + name; }

class ZolmaProgramTest : public FileTest {};

TEST_F(ZolmaProgramTest, RunsWithoutAProblem)
{
  ProgramRun r = zolma("");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("\n*** No input file specfied. No optimization is performed.\n"),
            std::string::npos);
  EXPECT_EQ(lastline(r.output), "Return code - 0  [ZLM_RES_OK]");

  r = zolma("-h");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("usage   : "), std::string::npos);
  EXPECT_NE(r.output.find("options : \n\t\t-anapro "), std::string::npos);
  EXPECT_EQ(lastline(r.output), "Return code - 0 ");

  r = zolma("-deps");
  EXPECT_EQ(r.output.rfind("# ZOLMA third-party dependencies\n\n- zstd (", 0), 0u) << r.output;
  EXPECT_EQ(lastline(r.output), "Return code - 0  [ZLM_RES_OK]");
}

TEST_F(ZolmaProgramTest, ConvertsWithoutOptimizing)
{
  // CBF adds a slack variable for the ranged packing row.
  const std::pair<const char *, ZLMint32t> outputs[] = {{"lp1.cbf", 4}, {"lp1.mps.gz", 3}};
  for (const auto &[out, variables] : outputs) {
    SCOPED_TRACE(out);
    const std::string path = tmpfile(out);
    const ProgramRun r = zolma("-x " + data("lp1.mps") + " -out " + path);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Read summary"), std::string::npos);
    EXPECT_EQ(r.output.find("Optimizer summary"), std::string::npos);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    EXPECT_EQ(numvar(task), variables);
  }
  const ProgramRun r = zolma("-x " + data("cqo1.cbf"));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Affine conic constraints : 3"), std::string::npos) << r.output;
  EXPECT_EQ(zolma("-x " + data("cqo1.mps")).status, 0);
}

// A PTF file read and written again as PTF, the file's problem unchanged.
TEST_F(ZolmaProgramTest, ConvertsAPtfFile)
{
  const std::string file = std::string(ZOLMA_TEST_DATA_DIR) + "/ptf_small.ptf";
  const std::string out = tmpfile("small.ptf");
  const ProgramRun r = zolma("-x " + file + " -out " + out);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Read summary"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Affine conic constraints : 1"), std::string::npos) << r.output;
  ASSERT_EQ(ZLM_readdata(task, out.c_str()), 0);
  EXPECT_EQ(numvar(task), 3);
  EXPECT_EQ(numcon(task), 1);
  EXPECT_EQ(varname(task, 2), "t");
  EXPECT_EQ(conbound(0), (Bound{ZLM_BK_FX, 1, 1}));
  ZLMint64t numacc = 0;
  ASSERT_EQ(ZLM_getnumacc(task, &numacc), 0);
  EXPECT_EQ(numacc, 1);
}

TEST_F(ZolmaProgramTest, MissingFileAndReturnCodeModes)
{
  const std::string rc = tmpfile("rc.txt");
  ProgramRun r = zolma("missing.mps -rout " + rc);
  EXPECT_EQ(r.output.find("No input file specified"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("*** Error: the problem file 'missing.mps' could not be read."),
            std::string::npos);
  EXPECT_EQ(lastline(r.output), "Return code - 1052  [ZLM_RES_ERR_FILE_OPEN]");
  EXPECT_EQ(r.status, 1052 % 256);
  EXPECT_EQ(readtext(rc), "ZLM_RES_ERR_FILE_OPEN\n");
  r = zolma("-r missing.mps");
  EXPECT_EQ(r.status, 255);
  r = zolma("-r -x " + data("lp1.mps"));
  EXPECT_EQ(r.status, 0);
}

// Every error path ends with a non-OK code and a non-zero exit status: the
// code modulo 256, or 255 for a code whose low byte is zero. A failed write
// leaves no file.
TEST_F(ZolmaProgramTest, ErrorPathsExitWithTheirCodes)
{
  const std::string empty = tmpfile("empty.task");
  writetext(empty, "");
  const std::string out = tmpfile("ranged.lp");
  const std::string missingdir = tmpfile("nosuchfolder");
  struct Case {
    std::string arguments;
    ZLMrescodee code;
    int status;
    const char *message;
  };
  std::vector<Case> cases = {
      {"-foo " + data("lp1.mps"), ZLM_RES_ERR_IN_ARGUMENT, 1200 % 256, "Error in argument: -foo\n"},
      {"-x " + data("lp1.mps") + " -d ZLM_IPAR_LOG", ZLM_RES_ERR_IN_ARGUMENT, 1200 % 256,
       "Error in argument: -d\n"},
      {"-x " + data("lp1.mps") + " -out", ZLM_RES_ERR_IN_ARGUMENT, 1200 % 256,
       "Error in argument: -out\n"},
      {"-anasoli xyz " + data("lp1.mps"), ZLM_RES_ERR_IN_ARGUMENT, 1200 % 256,
       "Error while procssing argument: -anasoli\n"},
      {"-x -p " + tmpfile("missing.prm") + " " + data("lp1.mps"), ZLM_RES_ERR_FILE_OPEN, 1052 % 256,
       "could not be opened"},
      {"-x " + tmpfile("missing.mps"), ZLM_RES_ERR_FILE_OPEN, 1052 % 256, "could not be read"},
      {"-x " + empty, ZLM_RES_ERR_TASK_INCOMPATIBLE, 255, "could not be read"},
      {"-x " + data("lp1.mps") + " -d ZLM_IPAR_LOG notanumber", ZLM_RES_ERR_PARAM_VALUE_STR,
       1217 % 256, nullptr},
      {"-x " + data("lp1.mps") + " -out " + out,
       ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_RANGED_CONSTRAINTS, 4002 % 256, nullptr},
      {"-x " + data("lp1.mps") + " -out " + out + ".gz",
       ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_RANGED_CONSTRAINTS, 4002 % 256, nullptr},
      {"-x " + data("lp1.mps") + " -out " + out + ".zst",
       ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_RANGED_CONSTRAINTS, 4002 % 256, nullptr},
      // Files written after optimizing, also when the optimizer only
      // terminated early: the first failure is the run's response.
      {"-nowrsol " + data("lp1.mps") + " -term " + missingdir + "/t.txt", ZLM_RES_ERR_FILE_OPEN,
       1052 % 256, "t.txt"},
      {"-nowrsol " + data("lp1.mps") + " -stat " + missingdir + "/s.txt", ZLM_RES_ERR_FILE_OPEN,
       1052 % 256, "s.txt"},
      {"-nowrsol " + data("lp1.mps") + " -solstat " + missingdir + "/ss.txt", ZLM_RES_ERR_FILE_OPEN,
       1052 % 256, "ss.txt"},
      {"-nowrsol " + data("lp1.mps") + " -d ZLM_SPAR_SENSITIVITY_RES_FILE_NAME " +
           tmpfile("lp1.sen") + " -sen " + tmpfile("missing.sen"),
       ZLM_RES_ERR_FILE_OPEN, 1052 % 256, "missing.sen"},
      {data("lp1.mps") + " -d ZLM_IPAR_INTPNT_MAX_ITERATIONS 1 -itro " + missingdir +
           "/x.sol -baso " + missingdir + "/x.bas",
       ZLM_RES_ERR_FILE_OPEN, 1052 % 256, "x.sol"},
  };
  // A statistics file that opens but takes no byte is a failed run.
  if (std::filesystem::is_character_file("/dev/full"))
    for (const char *option : {" -term ", " -stat ", " -solstat "})
      cases.push_back({"-nowrsol " + data("lp1.mps") + option + "/dev/full", ZLM_RES_ERR_FILE_WRITE,
                       1054 % 256, "An error occurred while writing to file '/dev/full'."});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun r = zolma(c.arguments);
    const std::string last = lastline(r.output);
    ASSERT_EQ(last.rfind("Return code - ", 0), 0u) << r.output;
    EXPECT_EQ(std::stoi(last.substr(14)), c.code) << r.output;
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.output.find("No input file specified"), std::string::npos);
    if (c.message) EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  for (const char *suffix : {"", ".gz", ".zst"})
    EXPECT_FALSE(std::ifstream(out + suffix).good()) << "a file is left behind: " << out + suffix;
  // The help says how the exit status comes about.
  EXPECT_NE(zolma("-h").output.find("modulo 256"), std::string::npos);
}

// A fixed-form file whose RHS set name is blank cannot be read in the
// default free form; the message says so and how to read it, and the fixed
// form reads it.
TEST_F(ZolmaProgramTest, BlankVectorNameSuggestsTheFixedForm)
{
  const std::string file = std::string(ZOLMA_TEST_DATA_DIR) + "/blank_rhs_name.mps";
  ProgramRun r = zolma("-x " + file);
  EXPECT_EQ(r.status, ZLM_RES_ERR_MPS_INV_FIELD % 256);
  EXPECT_NE(r.output.find("may be in fixed MPS form"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("ZLM_IPAR_READ_MPS_FORMAT"), std::string::npos) << r.output;
  r = zolma("-x " + file + " -d ZLM_IPAR_READ_MPS_FORMAT ZLM_MPS_FORMAT_RELAXED");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Scalar constraints       : 2"), std::string::npos) << r.output;
}

// Without -x the library is asked to optimize; its response is the run's,
// and the solution file is written beside the (copied) input. The
// feasibility repair file is reported after optimizing also without -info.
TEST_F(ZolmaProgramTest, OptimizingReportsTheLibrarysResponse)
{
  const std::string input = tmpfile("lp1.mps");
  {
    std::ifstream from(data("lp1.mps"), std::ios::binary);
    std::ofstream to(input, std::ios::binary);
    to << from.rdbuf();
  }
  const ProgramRun r = zolma(input + " -infrepo " + tmpfile("rep.opf"));
  EXPECT_NE(r.output.find("Optimizer summary"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Writing feasibility analysis problem to file - " + tmpfile("rep.opf")),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Solution status : OPTIMAL"), std::string::npos) << r.output;
  const std::string last = lastline(r.output);
  ASSERT_EQ(last.rfind("Return code - ", 0), 0u);
  const int code = std::stoi(last.substr(14));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(r.status, code % 256);
  EXPECT_NE(readtext(tmpfile("lp1.sol")).find("SOLUTION STATUS     : OPTIMAL"), std::string::npos);
}

// x + y <= 1 and x + y >= 2: both the interior and the basic solution are
// certificates of primal infeasibility, so -info writes an infeasible
// subproblem for each, its tag inserted before the first '.' of the name
// (appended to a name without one); the subproblem holds both constraints.
TEST_F(ZolmaProgramTest, InfeasibleSubproblemsGoBesideTheInfoName)
{
  const std::string input = std::string(ZOLMA_TEST_DATA_DIR) + "/infeasible_lp.mps";
  const struct {
    const char *info, *interior, *basic;
  } kNames[] = {{"sub.opf", "sub.itr.inf.opf", "sub.bas.inf.opf"},
                {"sub", "sub.itr.inf", "sub.bas.inf"}};
  for (const auto &n : kNames) {
    const ProgramRun r = zolma("-nowrsol " + input + " -info " + tmpfile(n.info));
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char *written : {n.interior, n.basic}) {
      EXPECT_NE(
          r.output.find("\nWriting infeasible subproblem to file '" + tmpfile(written) + "'.\n"),
          std::string::npos)
          << r.output;
      EXPECT_NE(readtext(tmpfile(written)).find("c2"), std::string::npos) << written;
    }
  }
}

}  // namespace
