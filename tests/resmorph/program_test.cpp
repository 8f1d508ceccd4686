// The built resmorph program, run on files that the tests write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "fixture.h"
#include "golden.h"
#include "resmorph/converter.h"
#include "resmorph/solwrite.h"

namespace {

using namespace resmorph_test;

class Program : public ::testing::Test {
protected:
  void SetUp() override
  {
    dir = make_temp_dir();
    binary = sample().bytes();
    write_file(path("sol.b"), binary);
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }

  std::string dir;
  std::string binary;
};

std::string task_bytes()
{
  StringReader src(sample().bytes());
  std::ostringstream os;
  resmorph::write_task_file(os, *resmorph::read_binary_solution(src));
  return os.str();
}

TEST(OutputNames, SuffixAnalysis)
{
  struct Case {
    const char *arg, *compression, *format, *stem;
  };
  const Case cases[] = {
      {"-", "", "", "-"},
      {"-.json", "", ".json", "-"},
      {"-.task.gz", ".gz", ".task", "-"},
      {"out.b.zst", ".zst", ".b", "out"},
      {"dir.x/-.json", "", ".json", "dir.x/-"},
      {"dir.x/plain", "", "", "dir.x/plain"},
      {"a.JSON", "", ".JSON", "a"},
      {"a.json.ZST", "", ".ZST", "a.json"},
      {"-.zst", ".zst", "", "-"},
      {"x/..", "", "", "x/.."},
      {".json", "", ".json", ""},
  };
  for (const Case &c : cases) {
    const resmorph::OutputName n = resmorph::analyse_output_name(c.arg);
    EXPECT_EQ(n.compression, c.compression) << c.arg;
    EXPECT_EQ(n.format, c.format) << c.arg;
    EXPECT_EQ(n.stem, c.stem) << c.arg;
  }
  EXPECT_EQ(resmorph::quoted_path("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

TEST_F(Program, UsageWithFewerThanTwoArguments)
{
  const char *usage =
      "Syntax: resmorph INFILE OUTFILE\n"
      "  INFILE input solution file in .b or .b.zst format, '-.b' or '-.b.zst' to read from stdin\n"
      "  OUTFILE is the output file to write to, '-' plus extension meaning stdout. \n"
      "      Supported formats are:\n"
      "          -.json, -.json.zst, -.json.gz,\n"
      "          -.task, -.task.zst, -.task.gz,\n"
      "          -.b, -.b.zst, -.b.gz\n"
      "Compression supported:\n"
      "  ZSTD (input and output)\n";
  for (const std::vector<std::string> &args : {std::vector<std::string>{},
                                                std::vector<std::string>{path("sol.b")}}) {
    const RunResult r = run_resmorph(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, usage);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(Program, GzipInputIsRefusedBeforeAnythingIsOpened)
{
  for (const std::string &in : {std::string("-.b.gz"), path("sol.b.gz")}) {
    const RunResult r = run_resmorph({in, path("out.json")}, binary);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Compression type '\".gz\"' not supported for input\n");
    EXPECT_FALSE(file_exists(path("out.json")));
  }
}

// The input is read completely before the format is refused; an output
// file has been created and stays empty (or holds an empty compressed
// stream).
TEST_F(Program, UnknownOutputFormat)
{
  const std::pair<std::string, std::string> cases[] = {
      {"out.xml", "\".xml\""}, {"out.JSON", "\".JSON\""}, {"out.json.ZST", "\".ZST\""},
      {"noformat", "\"\""}};
  for (const auto &[name, quoted] : cases) {
    const RunResult r = run_resmorph({path("sol.b"), path(name)});
    EXPECT_EQ(r.status, 7) << name;
    EXPECT_EQ(r.err, "ERROR: Unknown output format '" + quoted + "'\n");
    EXPECT_TRUE(file_exists(path(name)));
    EXPECT_EQ(read_file(path(name)), "");
  }
  const RunResult std_out = run_resmorph({"-.b", "-"}, binary);
  EXPECT_EQ(std_out.status, 7);
  EXPECT_EQ(std_out.err, "ERROR: Unknown output format '\"\"'\n");
  EXPECT_EQ(std_out.out, "");

  const RunResult zst = run_resmorph({path("sol.b"), path("out.zst")});
  EXPECT_EQ(zst.status, 7);
  EXPECT_EQ(zstd_decompress(read_file(path("out.zst"))), "");

  // Read completely first: a damaged input fails as damaged.
  write_file(path("bad.b"), "ZLMB");
  EXPECT_EQ(run_resmorph({path("bad.b"), path("out.xml")}).status, 3);
}

TEST_F(Program, MissingInputCreatesNoOutput)
{
  const RunResult r = run_resmorph({path("missing.b"), path("out.json")});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "Cannot open the input file \"" + path("missing.b") + "\": No such file or directory\n");
  EXPECT_FALSE(file_exists(path("out.json")));

  const RunResult dir = run_resmorph({path("sol.b"), path("nodir/out.json")});
  EXPECT_NE(dir.status, 0);
  EXPECT_EQ(dir.err, "Cannot create the output file \"" + path("nodir/out.json") +
                         "\": No such file or directory\n");
}

// An output that names the input file, directly or through a link, is
// refused before it is opened, which would truncate the input.
TEST_F(Program, OutputThatIsTheInputIsRefused)
{
  ASSERT_EQ(symlink(path("sol.b").c_str(), path("link.b").c_str()), 0);
  for (const std::string &out : {path("sol.b"), dir + "/./sol.b", path("link.b")}) {
    const RunResult r = run_resmorph({path("sol.b"), out});
    EXPECT_EQ(r.status, 6) << out;
    EXPECT_EQ(r.err, "The output file \"" + out + "\" is the input file\n");
    EXPECT_EQ(read_file(path("sol.b")), binary) << out;
  }
  write_file(path("sol.b.zst"), zstd_compress(binary));
  EXPECT_EQ(run_resmorph({path("sol.b.zst"), path("sol.b.zst")}).status, 6);
  EXPECT_EQ(zstd_decompress(read_file(path("sol.b.zst"))), binary);
}

// Input that is not a solution file is refused on every road, the binary
// copies included, and a failed conversion leaves no output file behind.
TEST_F(Program, GarbageInputIsRefusedWithoutOutput)
{
  const std::string garbage = "this is not a solution file\n";
  write_file(path("garbage.bin"), garbage);
  write_file(path("garbage.b.zst"), garbage);
  struct Case {
    std::string in, out, message;
  };
  const Case cases[] = {
      {path("garbage.bin"), path("copy.b"), "The input is not a binary solution file\n"},
      {path("garbage.bin"), path("copy.b.zst"), "The input is not a binary solution file\n"},
      {path("garbage.b.zst"), path("copy.b.zst"), "The input is not a zstd-compressed file\n"},
      {path("sol.b"), path("copy.b.zst"), ""},  // a good one for contrast
  };
  for (const Case &c : cases) {
    const RunResult r = run_resmorph({c.in, c.out});
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(file_exists(c.out));
      continue;
    }
    EXPECT_EQ(r.status, 4) << c.in << " " << c.out;
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(file_exists(c.out)) << c.out;
  }
  // Through standard input and output: nothing is written.
  const RunResult piped = run_resmorph({"-.b", "-.b"}, "ZLM");
  EXPECT_EQ(piped.status, 4);
  EXPECT_EQ(piped.out, "");

  // The readers' failures remove the output file too, also a compressed one.
  for (const char *out : {"out.json", "out.task.gz", "out.txt.zst"}) {
    const RunResult r = run_resmorph({path("garbage.bin"), path(out)});
    EXPECT_EQ(r.status, 4) << out;
    EXPECT_FALSE(file_exists(path(out))) << out;
  }
  // An existing file named as the output of a failed conversion is gone too:
  // it would otherwise hold a truncated or empty result.
  write_file(path("old.json"), "{}");
  EXPECT_NE(run_resmorph({path("garbage.bin"), path("old.json")}).status, 0);
  EXPECT_FALSE(file_exists(path("old.json")));
}

TEST_F(Program, WritersThroughFilesAndStandardOutput)
{
  const RunResult json = run_resmorph({path("sol.b"), "-.json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out, sample_json);
  EXPECT_EQ(json.err, "");
  const RunResult jtask = run_resmorph({"-.b", "-.jtask"}, binary);
  EXPECT_EQ(jtask.status, 0);
  EXPECT_EQ(jtask.out, json.out);

  const RunResult text = run_resmorph({path("sol.b"), "-.txt"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, sample_text);

  ASSERT_EQ(run_resmorph({path("sol.b"), path("out.task")}).status, 0);
  EXPECT_EQ(read_file(path("out.task")), task_bytes());

  // A directory part makes "./-.b" a file name and "sub/-.json" a file:
  // only the exact texts select standard input and output.
  ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
  write_file(path("sub/-.b"), binary);
  const RunResult named = run_resmorph({"./-.b", "-.json"}, "", {}, path("sub"));
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.out, sample_json);
  const RunResult to_file = run_resmorph({"-.b", "sub/-.json"}, binary, {}, dir);
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(read_file(path("sub/-.json")), sample_json);
}

TEST_F(Program, CompressionByExtension)
{
  const std::string zst = zstd_compress(binary);
  write_file(path("sol.b.zst"), zst);

  // Same compression on both sides: the bytes pass unchanged.
  EXPECT_EQ(run_resmorph({"-.b.zst", "-.b.zst"}, zst).out, zst);
  ASSERT_EQ(run_resmorph({path("sol.b"), path("copy.b")}).status, 0);
  EXPECT_EQ(read_file(path("copy.b")), binary);
  // Decompressed, recompressed as asked.
  EXPECT_EQ(run_resmorph({"-.b.zst", "-.b"}, zst).out, binary);
  ASSERT_EQ(run_resmorph({path("sol.b"), path("out.b.gz")}).status, 0);
  EXPECT_EQ(gunzip(read_file(path("out.b.gz"))), binary);
  ASSERT_EQ(run_resmorph({path("sol.b.zst"), path("out.b.zst")}).status, 0);
  EXPECT_EQ(read_file(path("out.b.zst")), zst);

  const RunResult json = run_resmorph({path("sol.b.zst"), "-.json.zst"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(zstd_decompress(json.out), sample_json);
  const RunResult task = run_resmorph({"-.b", "-.task.gz"}, binary);
  EXPECT_EQ(task.status, 0);
  EXPECT_EQ(gunzip(task.out), task_bytes());
  const RunResult text = run_resmorph({"-.b.zst", "-.txt.gz"}, zst);
  EXPECT_EQ(gunzip(text.out), sample_text);
}

TEST_F(Program, DamagedInputs)
{
  const std::string src = "[^:\n]+:[0-9]+";

  // Not an archive: the reader's line, then the program's.
  write_file(path("doc.json"), sample_json);
  const RunResult json = run_resmorph({path("doc.json"), "-.txt"});
  EXPECT_EQ(json.status, 4);
  EXPECT_TRUE(std::regex_match(json.err, std::regex("Got bad BOM 7324227b\n" + src +
                                                     ":IncompatibleFileError\n")))
      << json.err;
  EXPECT_EQ(json.out, "");

  // A misplaced section: the reader prints the error once, the program
  // once more.
  Archive no_keys = sample();
  no_keys.remove("sol/basic/var/sta");
  const RunResult format = run_resmorph({"-.b", "-.json"}, no_keys.bytes());
  EXPECT_EQ(format.status, 3);
  EXPECT_TRUE(std::regex_match(
      format.err, std::regex(src + ":Expected section 'sol/xxx/var/sta'\n" + src +
                             ":FormatError: Expected section 'sol/xxx/var/sta'\n")))
      << format.err;

  Archive short_con = sample();
  short_con.at("sol/interior/con/dual").data =
      array(std::vector<double>{-1}) + array(std::vector<double>{}) + array(std::vector<double>{1});
  const RunResult counts = run_resmorph({"-.b", "-.task"}, short_con.bytes());
  EXPECT_EQ(counts.status, 5);
  EXPECT_EQ(counts.err, "InconsistentSolution: sol/interior/con/dual - slc\n");

  // A zstd input that does not decompress, on both roads.
  for (const char *out : {"-.json", "-.b"}) {
    const RunResult z = run_resmorph({"-.b.zst", out}, binary);
    EXPECT_EQ(z.status, 6) << out;
    EXPECT_EQ(z.err, "?:?: Unknown error\n");
  }
  const std::string zst = zstd_compress(binary);
  EXPECT_EQ(run_resmorph({"-.b.zst", "-.b"}, zst.substr(0, zst.size() / 2)).status, 6);
}

// Output that cannot be written is a failed conversion, on every road.
TEST_F(Program, WriteFailuresAreReported)
{
  write_file(path("sol.b.zst"), zstd_compress(binary));
  const std::vector<std::vector<std::string>> to_stdout = {
      {path("sol.b"), "-.json"},   {path("sol.b"), "-.txt.gz"}, {path("sol.b"), "-.task.zst"},
      {path("sol.b"), "-.b"},      {path("sol.b.zst"), "-.b"},
  };
  for (const std::vector<std::string> &args : to_stdout) {
    const RunResult r = run_resmorph(args, "", "/dev/full");
    EXPECT_EQ(r.status, 6) << args[0] << " " << args[1];
    EXPECT_EQ(r.err, "?:?: Unknown error\n") << args[1];
  }
  ASSERT_EQ(symlink("/dev/full", path("full.task").c_str()), 0);
  EXPECT_EQ(run_resmorph({path("sol.b"), path("full.task")}).status, 6);
  EXPECT_EQ(run_resmorph({path("sol.b"), "/dev/full/x.json"}).status, 6);
}

}  // namespace
