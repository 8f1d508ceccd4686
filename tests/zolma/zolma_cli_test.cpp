// The zolma program's command line over a table of argument lists: every
// option with and without its value, unknown options, the -d and -r forms,
// "-+", missing files. Each run's output, exit status and the files it
// leaves in its output folder must be those kept in
// data/zolma_cli_outputs.txt, byte for byte after the machine-dependent
// parts (folders, build date, platform, library versions, times) are masked.
//
// After an intended change of the program's texts, run this test once with
// ZOLMA_CLI_RECORD=1 in the environment: it then writes the file anew from
// the outputs of the built program instead of comparing.
#include "files_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Argument lists, with @DATA@ for the shipped problem files, @TESTDATA@ for
// the test data and @TMP@ for a fresh folder of the run's output files.
const char *const kCases[] = {
    "",
    "-h",
    "-?",
    "-x -h @DATA@/lp1.mps",
    "-+ -h",
    "-v",
    "-v -x @DATA@/lp1.mps",
    "-deps",
    "-deps -h",
    "-x -=",
    "-x @DATA@/lp1.mps",
    "-x -x",
    "-anapro -x @DATA@/lp1.mps",
    "-anasoli",
    "-anasoli xyz @DATA@/lp1.mps",
    "-anasoli bas -x @DATA@/lp1.mps",
    "-anasolo itg -x @DATA@/lp1.mps",
    "-anasolo",
    "-abc",
    "-basi",
    "-basi @TMP@/missing.bas -x @DATA@/lp1.mps",
    "-baso @TMP@/out.bas -x @DATA@/lp1.mps",
    "-baso",
    "-inti",
    "-inti @TMP@/missing.int -x @DATA@/lp1.mps",
    "-into @TMP@/out.int -x @DATA@/lp1.mps",
    "-into",
    "-itri",
    "-itri @TMP@/missing.sol -x @DATA@/lp1.mps",
    "-itro @TMP@/out.sol -x @DATA@/lp1.mps",
    "-itro",
    "-brni x -x @DATA@/lp1.mps",
    "-brno",
    "-d",
    "-d ZLM_IPAR_LOG",
    "-x @DATA@/lp1.mps -d ZLM_IPAR_LOG 0",
    "-x @DATA@/lp1.mps -d ZLM_IPAR_LOG notanumber",
    "-x @DATA@/lp1.mps -d ZLM_IPAR_NOSUCHPARAM 1",
    "-x @DATA@/lp1.mps -n -d ZLM_IPAR_NOSUCHPARAM 1",
    "-x @DATA@/lp1.mps -define ZLM_IPAR_LOG 0",
    "-dfoo",
    "-dbgmem",
    "-dbgmem NONE -x @DATA@/lp1.mps",
    "-dualout",
    "-dualout @TMP@/dual.opf -x @DATA@/lp1.mps",
    "-info",
    "-info @TMP@/inf.opf -x @DATA@/lp1.mps",
    "-infrepo",
    "-infrepo @TMP@/rep.opf -x @DATA@/lp1.mps",
    "-jsoli",
    "-jsoli @TMP@/missing.json -x @DATA@/lp1.mps",
    "-jsolo",
    "-jsolo @TMP@/out.json -x @DATA@/lp1.mps",
    "-max -x @DATA@/lp1.mps",
    "-min -x @DATA@/lp1.mps",
    "-n -x @DATA@/lp1.mps",
    "-quorvane",
    "-quorvane http://localhost:1 -x @DATA@/lp1.mps",
    "-out",
    "-x @DATA@/lp1.mps -out",
    "-x @DATA@/lp1.mps -out @TMP@/lp1.opf",
    "-x @DATA@/lp1.mps -out @TMP@/lp1.lp",
    "-x @DATA@/cqo1.mps -out @TMP@/cqo1.cbf",
    "-x -toconic @DATA@/cqo1.mps -out @TMP@/cqo1.cbf",
    "-p",
    "-p @TMP@/missing.prm -x @DATA@/lp1.mps",
    "-pari @TMP@/missing.prm -x @DATA@/lp1.mps",
    "-paro",
    "-paro @TMP@/out.prm -x @DATA@/lp1.mps",
    "-primalrepair -x -d ZLM_IPAR_LOG_INTPNT 0 @DATA@/lp1.mps",
    "-r",
    "-r -x @DATA@/lp1.mps",
    "-rx -x @DATA@/lp1.mps",
    "-r @TMP@/missing.mps",
    "-r -abc",
    "-r -foo",
    "-removeitg -x @DATA@/lp1.mps",
    "-rout",
    "-rout @TMP@/rc.txt @TMP@/missing.mps",
    "-rout @TMP@/rc.txt -foo",
    "-rout @TMP@/nofolder/rc.txt -x @DATA@/lp1.mps",
    "-r -rout @TMP@/nofolder/rc.txt -x @DATA@/lp1.mps",
    "-rout @TMP@/nofolder/rc.txt @TMP@/missing.mps",
    "-q",
    "-q @TMP@/log.txt -x @DATA@/lp1.mps",
    "-sen",
    "-sen @TMP@/missing.sen -x @DATA@/lp1.mps",
    "-silent -x @DATA@/lp1.mps",
    "-toconic",
    "-x @DATA@/lp1.mps -term @TMP@/t.txt -stat @TMP@/s.txt -solstat @TMP@/ss.txt",
    "-term",
    "-stat",
    "-solstat",
    "-nowrsol -x @DATA@/lp1.mps",
    "-Afoo --foo -tfoo -x @DATA@/lp1.mps",
    "-foo",
    "-foo @DATA@/lp1.mps",
    "- @DATA@/lp1.mps",
    "'' -x",
    "@TMP@/missing.mps",
    "-x @TMP@/missing.mps",
    "-x @DATA@/lp1.mps @TMP@/missing.mps",
    "-x @TMP@/missing.mps @DATA@/lp1.mps",
    "-x @TESTDATA@/blank_rhs_name.mps",
    "-x @DATA@/lp1.mps -+ -max",
    "-x @DATA@/lp1.mps -+ -d ZLM_IPAR_LOG notanumber",
    "-x @DATA@/lp1.mps -+ -out @TMP@/plus.opf",
    "-x @DATA@/lp1.mps -+ -max -+ -min",
    "-x @DATA@/lp1.mps -out @TMP@/twice.opf -+ -+",
    "-x -+ @DATA@/lp1.mps",
    "-x @DATA@/lp1.mps -out @TMP@/first.opf -out @TMP@/second.opf",
};

struct Output {
  int status = -1;
  std::string text;
};

std::string replaceall(std::string text, const std::string &from, const std::string &to)
{
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The parts of a run's output that depend on the machine, the build or the
// clock, masked: the introduction's version and platform lines, the versions
// of the third-party libraries, and the digits of the lines that report
// times or numbers of threads, of the rows of a progress table with a time
// column, or of the objective values and norms of a solution summary (their
// last digits are rounding). The lines of the parameter list are left out.
std::string masked(const std::string &text)
{
  std::istringstream in(text);
  std::string out, line;
  bool tablerows = false;  // inside a progress table whose last column is the time
  while (std::getline(in, line)) {
    // The library's list of parameters (-=) is the library's to test.
    const size_t name = line.find(" ZLM_");
    if (!line.empty() && line[0] >= '0' && line[0] <= '9' && name != std::string::npos &&
        line.compare(name + 6, 4, "PAR_") == 0)
      continue;
    if (line.rfind("ZOLMA Version ", 0) == 0)
      line = "ZOLMA Version @@";
    else if (line.rfind("Platform: ", 0) == 0)
      line = "Platform: @@";
    else if (line.rfind("- ", 0) == 0 && line.find(") : ") != std::string::npos)
      line = line.substr(0, line.find(") : ") + 4) + "@@";
    const bool row = tablerows && !line.empty() && line[0] >= '0' && line[0] <= '9';
    const size_t last = line.find_last_not_of(' ');
    tablerows =
        row || (last != std::string::npos && last >= 3 && line.compare(last - 3, 4, "Time") == 0 &&
                line.find(':') == std::string::npos);
    const bool timed =
        row || line.find("ime") != std::string::npos || line.find("seconds") != std::string::npos ||
        line.find("threads") != std::string::npos || line.find("obj:") != std::string::npos;
    const bool summary = line.find("obj:") != std::string::npos;
    if (timed)
      for (char &c : line)
        if ((c >= '0' && c <= '9') || (summary && (c == '-' || c == '+'))) c = '#';
    out += line;
    if (!in.eof()) out += '\n';
  }
  return out;
}

class ZolmaCliTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    folder = tmpdir() + "/ZolmaCliTest";
    std::system(("rm -rf '" + folder + "'").c_str());
    ::mkdir(folder.c_str(), 0755);
  }

  std::string expand(const std::string &arguments) const
  {
    std::string s = replaceall(arguments, "@TESTDATA@", ZOLMA_TEST_DATA_DIR);
    s = replaceall(s, "@DATA@", ZOLMA_DATA_DIR);
    return replaceall(s, "@TMP@", folder);
  }

  Output run(const std::string &arguments) const
  {
    Output r;
    const std::string command = std::string(ZOLMA_PROGRAM) + " " + expand(arguments) + " 2>&1";
    std::FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.text.append(buffer, n);
    const int s = pclose(pipe);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    std::string text = replaceall(r.text, folder, "@TMP@");
    text = replaceall(text, ZOLMA_TEST_DATA_DIR, "@TESTDATA@");
    text = replaceall(text, ZOLMA_DATA_DIR, "@DATA@");
    text = replaceall(text, ZOLMA_PROGRAM, "@ZOLMA@");
    r.text = masked(text) + "@files:" + takefiles();
    return r;
  }

  // The names of the files a run left in the folder, which is emptied.
  std::string takefiles() const
  {
    std::vector<std::string> names;
    if (DIR *d = ::opendir(folder.c_str())) {
      while (const dirent *e = ::readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string &name : names) {
      list += " " + name;
      std::remove((folder + "/" + name).c_str());
    }
    return list;
  }

  std::string folder;
};

const std::string kRecordFile = std::string(ZOLMA_TEST_DATA_DIR) + "/zolma_cli_outputs.txt";

// The kept outputs: per case "=== <arguments>", "status <s> bytes <n>", the
// n bytes of output and a line break.
std::map<std::string, Output> recorded()
{
  std::map<std::string, Output> kept;
  std::ifstream in(kRecordFile, std::ios::binary);
  std::string header;
  while (std::getline(in, header)) {
    if (header.rfind("=== ", 0) != 0) break;
    std::string sizes;
    std::getline(in, sizes);
    Output o;
    size_t bytes = 0;
    if (std::sscanf(sizes.c_str(), "status %d bytes %zu", &o.status, &bytes) != 2) break;
    o.text.resize(bytes);
    in.read(o.text.data(), static_cast<std::streamsize>(bytes));
    in.ignore(1);
    kept[header.substr(4)] = o;
  }
  return kept;
}

TEST_F(ZolmaCliTest, OutputsAndStatusesAreTheRecordedOnes)
{
  if (std::getenv("ZOLMA_CLI_RECORD")) {
    std::ofstream out(kRecordFile, std::ios::binary);
    for (const char *arguments : kCases) {
      const Output r = run(arguments);
      out << "=== " << arguments << "\nstatus " << r.status << " bytes " << r.text.size() << "\n"
          << r.text << "\n";
    }
    GTEST_SKIP() << "recorded " << kRecordFile;
  }
  const std::map<std::string, Output> kept = recorded();
  ASSERT_EQ(kept.size(), std::size(kCases)) << "the file of outputs does not hold every case";
  for (const char *arguments : kCases) {
    SCOPED_TRACE(arguments);
    const auto it = kept.find(arguments);
    ASSERT_NE(it, kept.end());
    const Output r = run(arguments);
    EXPECT_EQ(r.status, it->second.status);
    EXPECT_EQ(r.text, it->second.text);
  }
}

}  // namespace
