// Binary solution files and binary task updates: solutions written and read
// back (plain, gzip, zstd, through a caller's function), the bytes of the
// file head, the converter program reading what the writer makes, version
// and size checks, updates that rebuild a task, and the codes of malformed
// updates.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>

#include "cpub/fdio.h"
#include "cpub/zio.h"
#include "task_fixture.h"
#include "taskfile_fixture.h"
#include "zolma/formats/zolmabtf.h"
#include "zolma/formats/zolmataskfmt.h"
#include "zolma/zolmagenname.h"

// POSIX leaves the declaration of environ to the program. resmorph hands it to posix_spawn, so the
// converter runs with the environment of the test.
extern char **environ;

namespace {

using namespace taskfile_test;

// Each test gets its own scratch directory beside the task of TaskTest, and path() puts a file
// name under it. Nothing written by one test is therefore read by another.
class BinaryFile : public TaskTest {
protected:
  void SetUp() override
  {
    TaskTest::SetUp();
    dir = scratchdir();
  }
  void TearDown() override
  {
    // The order mirrors SetUp: what the derived fixture made goes first, then the base fixture
    // takes down the task.
    removescratch(dir);
    TaskTest::TearDown();
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  std::string dir;
};

// The values of a solution that the files carry, as one comparable record.
struct SolutionValues {
  std::vector<int32_t> skx, skc;
  std::vector<double> xx, xc, y, slc, slx, snx, doty, barx, bars;
  // Doubles are compared with == and no tolerance, so a value changed in its last digit on the way
  // through a file counts as a difference, and so would a NaN. Arrays that values() leaves empty
  // compare equal.
  bool operator==(const SolutionValues &) const = default;
};

// Sizes come from the task, so two records are comparable only when the tasks have the same
// dimensions. How much is read depends on the kind of solution: integer stops at keys and primal
// values, basic adds y, slc and slx, and interior adds the conic and matrix parts.
SolutionValues values(ZLMtask_t t, int32_t s)
{
  ZLMint32t n = 0, m = 0;
  ZLM_getnumvar(t, &n);
  ZLM_getnumcon(t, &m);
  SolutionValues v;
  v.skx.resize(n);
  v.skc.resize(m);
  v.xx.resize(n);
  v.xc.resize(m);
  EXPECT_EQ(ZLM_getskx(t, s, v.skx.data()), 0);
  EXPECT_EQ(ZLM_getskc(t, s, v.skc.data()), 0);
  EXPECT_EQ(ZLM_getxx(t, s, v.xx.data()), 0);
  EXPECT_EQ(ZLM_getxc(t, s, v.xc.data()), 0);
  if (s == ZLM_SOL_ITG) return v;
  v.y.resize(m);
  v.slc.resize(m);
  v.slx.resize(n);
  EXPECT_EQ(ZLM_gety(t, s, v.y.data()), 0);
  EXPECT_EQ(ZLM_getslc(t, s, v.slc.data()), 0);
  EXPECT_EQ(ZLM_getslx(t, s, v.slx.data()), 0);
  if (s != ZLM_SOL_ITR) return v;
  ZLMint64t dimacc = 0;
  ZLM_getaccntot(t, &dimacc);
  v.snx.resize(n);
  v.doty.resize(dimacc);
  ZLMint32t p = 0;
  ZLM_getnumbarvar(t, &p);
  int64_t lenbar = 0;
  for (ZLMint32t j = 0, d = 0; j < p; ++j) {
    ZLM_getdimbarvarj(t, j, &d);
    // A symmetric matrix of dimension d is stored as one packed triangle of d(d+1)/2 entries.
    // Dimensions 2 and 3 give 3 + 6 = 9 doubles, and barx and bars each hold that many.
    lenbar += d * (d + 1) / 2;
  }
  v.barx.resize(lenbar);
  v.bars.resize(lenbar);
  EXPECT_EQ(ZLM_getsnx(t, s, v.snx.data()), 0);
  EXPECT_EQ(ZLM_getaccdotys(t, s, v.doty.data()), 0);
  if (p == 0) return v;
  EXPECT_EQ(ZLM_getbarxslice(t, s, 0, p, lenbar, v.barx.data()), 0);
  EXPECT_EQ(ZLM_getbarsslice(t, s, 0, p, lenbar, v.bars.data()), 0);
  return v;
}

// The full task without its quadratic terms, whose objective values can be
// formed (quadratic terms do not go with conic constraints).
void conictask(ZLMtask_t t)
{
  fulltask(t);
  // A failed ASSERT returns from this helper only, not from the test that called it. Callers
  // therefore check HasFatalFailure() before they go on with the task.
  ASSERT_EQ(ZLM_putqobj(t, 0, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLM_putqconk(t, 1, 0, nullptr, nullptr, nullptr), 0);
}

// Takes fewer bytes than offered and says so by its result, so the writer has to offer the rest
// again. Seven bytes arrive as 3, 3 and 1. The handle must point to a std::string.
size_t takethree(void *handle, const void *src, size_t count)
{
  const size_t n = std::min<size_t>(count, 3);
  static_cast<std::string *>(handle)->append(static_cast<const char *>(src), n);
  return n;
}

// A result of 0 means no progress. The writer has to give up with an error here, since offering
// the same bytes again would go on forever. The handle is not read, so null will do.
size_t takenothing(void *, const void *, size_t) { return 0; }

TEST_F(BinaryFile, SolutionsComeBackPlainAndCompressed)
{
  conictask(task);
  ASSERT_FALSE(HasFatalFailure());
  const SolutionValues itr = values(task, ZLM_SOL_ITR), bas = values(task, ZLM_SOL_BAS),
                       itg = values(task, ZLM_SOL_ITG);
  // The file is called s.b.gz in each case, yet ZLM_COMPRESS_FREE is expected to give the plain
  // head: the compression argument decides, not the extension. The other two strings are the magic
  // numbers of gzip and zstd.
  const struct {
    int32_t compress;
    const char *magic;
  } cases[] = {{ZLM_COMPRESS_NONE, "ZLMB"}, {ZLM_COMPRESS_FREE, "ZLMB"},
               {ZLM_COMPRESS_GZIP, "\x1f\x8b"}, {ZLM_COMPRESS_ZSTD, "\x28\xb5\x2f\xfd"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.compress);
    const std::string file = path("s.b.gz");
    ASSERT_EQ(ZLM_writebsolution(task, file.c_str(), c.compress), 0);
    // rfind with position 0 tests the start of the file only. It returns 0 when the file begins
    // with the magic and npos otherwise.
    EXPECT_EQ(readfile(file).rfind(c.magic, 0), 0u);
    // The solutions are removed before reading, so the comparisons below cannot pass on values
    // that were still in the task.
    for (int32_t s = 0; s < 3; ++s) ASSERT_EQ(ZLM_deletesolution(task, s), 0);
    ASSERT_EQ(ZLM_readbsolution(task, file.c_str(), c.compress), 0);
    EXPECT_TRUE(values(task, ZLM_SOL_ITR) == itr);
    EXPECT_TRUE(values(task, ZLM_SOL_BAS) == bas);
    EXPECT_TRUE(values(task, ZLM_SOL_ITG) == itg);
  }
  // A caller's function that takes three bytes at a time receives the same
  // archive; one that takes nothing makes the call fail.
  std::string taken;
  ASSERT_EQ(ZLM_writebsolutionhandle(task, takethree, &taken, ZLM_COMPRESS_NONE), 0);
  ASSERT_EQ(ZLM_writebsolution(task, path("s.b").c_str(), ZLM_COMPRESS_NONE), 0);
  EXPECT_EQ(taken, readfile(path("s.b")));
  EXPECT_EQ(ZLM_writebsolutionhandle(task, takenothing, nullptr, ZLM_COMPRESS_NONE),
            ZLM_RES_ERR_UNKNOWN);
}

TEST_F(BinaryFile, HeadAndNamesHaveTheirBytes)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putvarname(task, 0, "x"), 0);
  ASSERT_EQ(ZLM_putvarname(task, 1, "yy"), 0);
  ASSERT_EQ(ZLM_writebsolution(task, path("h.b").c_str(), ZLM_COMPRESS_NONE), 0);
  const std::string bytes = readfile(path("h.b"));
  // The lengths 24, 13 and 31 are given explicitly because the literals contain zero bytes; a
  // std::string built from the pointer alone would end at the first of them. Whoever edits a
  // literal must recount its length.
  const std::string head = std::string("ZLMB\x07ZLMSOLN\x02[B\x18Written by ZOLMA 12.0.2\n") +
                           std::string("\x07version\x03III\x0a\0\0\0\x02\0\0\0\0\0\0\0", 24) +
                           std::string("\x06numvar\x01I\x03\0\0\0", 13);
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  const std::string names =
      std::string("\x08name/var\x04[I[B\x0c\x01\0\0\0\x02\0\0\0\0\0\0\0\x03xyy", 31);
  EXPECT_NE(bytes.find(names), std::string::npos);
  // No solution was put into the task, so the archive must have no solution entries. The last
  // check expects the closing entry, whose empty name and empty signature take one zero length
  // byte each.
  EXPECT_EQ(bytes.find("sol/"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));
}

// The handle writer with zstd hands out one frame that unpacks to the plain
// archive; an existing file is truncated; a file that cannot be made and a
// null task give their codes.
TEST_F(BinaryFile, WriterOutputsAndFailures)
{
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  std::string plain, packed;
  ASSERT_EQ(ZLM_writebsolutionhandle(task, takethree, &plain, ZLM_COMPRESS_NONE), 0);
  ASSERT_EQ(ZLM_writebsolutionhandle(task, takethree, &packed, ZLM_COMPRESS_ZSTD), 0);
  EXPECT_EQ(packed.rfind("\x28\xb5\x2f\xfd", 0), 0u);
  {
    ZLM::IO::StringReader source(packed, task->sys);
    ZLM::IO::ZSTDReader unpack(source);
    std::string out;
    // The block is smaller than an archive may be, so the frame is unpacked piece by piece until
    // read() returns 0 at its end.
    char block[4096];
    while (const uint64_t got = unpack.read(block, sizeof block)) out.append(block, got);
    EXPECT_EQ(out, plain);
  }
  const std::string file = path("old.b");
  // The old content is far longer than the new archive. Were the file overwritten without being
  // truncated, a tail of x would remain and the comparison with the plain archive would fail.
  writefile(file, std::string(100000, 'x'));
  ASSERT_EQ(ZLM_writebsolution(task, file.c_str(), 17), 0);
  EXPECT_EQ(readfile(file), plain);
  EXPECT_EQ(ZLM_writebsolution(task, path("no/such/dir/s.b").c_str(), ZLM_COMPRESS_NONE),
            ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(ZLM_writebsolution(nullptr, file.c_str(), ZLM_COMPRESS_NONE), ZLM_RES_ERR_NULL_TASK);
  EXPECT_EQ(ZLM_writebsolutionhandle(nullptr, takethree, &plain, ZLM_COMPRESS_NONE),
            ZLM_RES_ERR_NULL_TASK);
}

// Runs the converter; its exit status.
int resmorph(const std::string &in, const std::string &out)
{
  // posix_spawn wants argv as pointers to non-const char, hence the local copies of the strings.
  // They must outlive the call.
  std::string program = ZOLMA_RESMORPH_PROGRAM, a = in, b = out;
  char *argv[] = {program.data(), a.data(), b.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 of the child goes to /dev/null, which keeps the converter's messages out of the
  // test output. The file actions can be destroyed as soon as posix_spawn has returned.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly. A converter that could not be started gives -1,
  // and so does one ended by a signal, so 0 means that it ran and exited with success.
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BinaryFile, ConverterReadsWhatTheWriterMakes)
{
  conictask(task);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(ZLM_writebsolution(task, path("c.b.zst").c_str(), ZLM_COMPRESS_ZSTD), 0);
  ASSERT_EQ(resmorph(path("c.b.zst"), path("c.json")), 0);
  EXPECT_NE(readfile(path("c.json")).find("\"interior\""), std::string::npos);

  // The converter's task-format output is a solver-result file that this
  // library reads (every kind of solution and status: resmorph_taskfile_test).
  ASSERT_EQ(ZLM_deletetask(&task), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  const int32_t skc[1] = {ZLM_SK_BAS}, skx[2] = {ZLM_SK_LOW, ZLM_SK_UPR};
  const double xc[1] = {3}, xx[2] = {1, 2}, y[1] = {-1}, s[2] = {0.5, 0.25};
  for (const int32_t sol : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG})
    ASSERT_EQ(ZLM_putsolution(task, sol, skc, skx, nullptr, xc, xx,
                              sol == ZLM_SOL_ITG ? nullptr : y, y, y, s, s, nullptr),
              0);
  // A time is planted, written out and then set to 0 before reading, so the 2.5 found afterwards
  // can only have come from the converted file.
  task->dinf[ZLM_DINF_OPTIMIZER_TIME] = 2.5;
  const SolutionValues itr = values(task, ZLM_SOL_ITR), itg = values(task, ZLM_SOL_ITG);
  ASSERT_EQ(ZLM_writebsolution(task, path("s.b.zst").c_str(), ZLM_COMPRESS_ZSTD), 0);
  ASSERT_EQ(resmorph(path("s.b.zst"), path("s.task")), 0);
  for (int32_t s = 0; s < 3; ++s) ASSERT_EQ(ZLM_deletesolution(task, s), 0);
  task->dinf[ZLM_DINF_OPTIMIZER_TIME] = 0;
  {
    ZLM::IO::FileReader file(task->sys, path("s.task").c_str());
    ZLM::IO::BufferedReader in(file, 65536);
    ASSERT_NO_THROW(rtask_read_solutions(task, 0, in));
  }
  EXPECT_EQ(task->dinf[ZLM_DINF_OPTIMIZER_TIME], 2.5);
  EXPECT_TRUE(values(task, ZLM_SOL_ITG) == itg);
  EXPECT_TRUE(values(task, ZLM_SOL_ITR) == itr);
}

TEST_F(BinaryFile, VersionsAndSizesAreChecked)
{
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  const double xx[2] = {1, 2};
  ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_BAS, xx), 0);
  ASSERT_EQ(ZLM_writebsolution(task, path("v.b").c_str(), ZLM_COMPRESS_NONE), 0);
  const std::string bytes = readfile(path("v.b"));
  // The version numbers begin 11 bytes after the start of the name: 7 for the word version, 1 for
  // the length of the signature and 3 for III. The three 32-bit numbers take the next 12 bytes.
  const size_t at = bytes.find("version") + 11;
  struct Case {
    uint32_t major, minor, revision;
    int32_t code;
  };
  // Only major and minor count, major first: 10.2.7 and 9.0 are accepted, 10.3 and 11.0 are
  // refused. The patch replaces 12 bytes by 12, so the rest of the archive keeps its place.
  for (const Case &c : {Case{10, 2, 7, 0}, Case{9, 0, 0, 0},
                        Case{10, 3, 0, ZLM_RES_ERR_SERVER_VERSION_MISMATCH},
                        Case{11, 0, 0, ZLM_RES_ERR_SERVER_VERSION_MISMATCH}}) {
    std::string patched = bytes;
    patched.replace(at, 12, raw(std::vector<uint32_t>{c.major, c.minor, c.revision}));
    writefile(path("p.b"), patched);
    EXPECT_EQ(ZLM_readbsolution(task, path("p.b").c_str(), ZLM_COMPRESS_NONE), c.code);
    if (c.code != 0)
      EXPECT_EQ(lastresponse(task).message,
                "Solution file version from server is not supported: " +
                    std::to_string(c.major) + "." + std::to_string(c.minor) + "\n");
  }
  // A task with one variable more: the file is refused and the solutions
  // the task had are gone; a file cut short or compressed otherwise than
  // said fails cleanly.
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  EXPECT_EQ(ZLM_readbsolution(task, path("v.b").c_str(), ZLM_COMPRESS_NONE), ZLM_RES_ERR_UNKNOWN);
  ZLMint32t defined = 1;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_BAS, &defined), 0);
  EXPECT_EQ(defined, 0);
  writefile(path("cut.b"), bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(ZLM_readbsolution(task, path("cut.b").c_str(), ZLM_COMPRESS_NONE), ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(ZLM_readbsolution(task, path("v.b").c_str(), ZLM_COMPRESS_GZIP), ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(ZLM_readbsolution(task, path("none.b").c_str(), ZLM_COMPRESS_NONE),
            ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(ZLM_readbsolution(nullptr, path("v.b").c_str(), 0), ZLM_RES_ERR_NULL_TASK);
}

// ---- Updates -------------------------------------------------------------------------------

TEST_F(BinaryFile, UpdateRebuildsTheWholeTask)
{
  // The second argument false leaves out the legacy cones, which ZLM_writeb refuses by default.
  // The copy is judged by its task file: original and copy are both written with ZLM_writetask and
  // compared entry by entry.
  fulltask(task, false);
  ASSERT_FALSE(HasFatalFailure());
  for (const int32_t compress : {ZLM_COMPRESS_NONE, ZLM_COMPRESS_ZSTD}) {
    SCOPED_TRACE(compress);
    ASSERT_EQ(ZLM_writeb(task, path("u.b").c_str(), compress), 0);
    ZLMtask_t copy = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &copy), 0);
    ASSERT_EQ(ZLM_readbupdate(copy, path("u.b").c_str(), compress), 0);
    ASSERT_EQ(ZLM_writetask(task, path("a.task").c_str()), 0);
    ASSERT_EQ(ZLM_writetask(copy, path("b.task").c_str()), 0);
    const std::vector<TarEntry> a = tarentries(readfile(path("a.task")));
    const std::vector<TarEntry> b = tarentries(readfile(path("b.task")));
    // The names are compared with ASSERT first. Once they agree, both lists have the same length
    // and b[k] exists for each k of the loop.
    ASSERT_EQ(tarnames(readfile(path("b.task"))), tarnames(readfile(path("a.task"))));
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(b[k], a[k]) << a[k].name;
    // The update is one of an empty task.
    EXPECT_EQ(ZLM_readbupdate(copy, path("u.b").c_str(), compress), ZLM_RES_ERR_UNKNOWN);
    EXPECT_EQ(ZLM_deletetask(&copy), 0);
  }
}

// The update has no entries for legacy cones: written without them it would
// rebuild another problem, so the writer refuses the task and leaves no
// file; with incompatible items ignored the rest of the task goes out.
TEST_F(BinaryFile, UpdateRefusesLegacyCones)
{
  fulltask(task, true);
  ASSERT_FALSE(HasFatalFailure());
  ZLMint32t numcone = 0;
  ASSERT_EQ(ZLM_getnumcone(task, &numcone), 0);
  // Makes sure that the task does have legacy cones; without them the refusal expected next would
  // test nothing.
  ASSERT_GT(numcone, 0);
  EXPECT_EQ(ZLM_writeb(task, path("c.b").c_str(), ZLM_COMPRESS_NONE),
            ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_CONES);
  EXPECT_FALSE(std::filesystem::exists(path("c.b")));
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, ZLM_ON), 0);
  ASSERT_EQ(ZLM_writeb(task, path("c.b").c_str(), ZLM_COMPRESS_NONE), 0);
  ZLMtask_t copy = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &copy), 0);
  EXPECT_EQ(ZLM_readbupdate(copy, path("c.b").c_str(), ZLM_COMPRESS_NONE), 0);
  // The counts of the copy start at -1, a value no task has, so a getter that left its output
  // untouched would be noticed.
  ZLMint32t n = -1, m = -1, k = -1, want_n = 0, want_m = 0;
  ASSERT_EQ(ZLM_getnumvar(task, &want_n), 0);
  ASSERT_EQ(ZLM_getnumcon(task, &want_m), 0);
  EXPECT_EQ(ZLM_getnumvar(copy, &n), 0);
  EXPECT_EQ(ZLM_getnumcon(copy, &m), 0);
  EXPECT_EQ(ZLM_getnumcone(copy, &k), 0);
  EXPECT_EQ(n, want_n);
  EXPECT_EQ(m, want_m);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(ZLM_deletetask(&copy), 0);
}

// The names of the entries of a binary archive.
std::vector<std::string> archivenames(sysenvt *sys, const std::string &bytes)
{
  // Walks the archive on three levels: entries until an empty name, values of an entry until code
  // 0, bytes of a value until read() returns 0. Each value is read to its end and its bytes are
  // dropped, since only the names are wanted.
  ZLM::IO::StringReader source(bytes, sys);
  ZLM::IO::BufferedReader in(source, 4096);
  ZLM::baio::ArchiveReader ar(in);
  std::vector<std::string> names;
  char block[4096];
  while (!ar.next_entry().empty()) {
    names.emplace_back(ar.name());
    while (ar.next_value().code != 0)
      while (ar.read(block, sizeof block) > 0) {
      }
  }
  return names;
}

TEST_F(BinaryFile, UpdateOfAnEmptyTaskHasItsEntries)
{
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_puttaskname(task, "abc"), 0);
  ASSERT_EQ(ZLM_writeb(task, path("e.b").c_str(), ZLM_COMPRESS_NONE), 0);
  const std::string bytes = readfile(path("e.b"));
  // The comparison covers order as well as presence, and names must match letter for letter,
  // prequisites included, because they are bytes of the file format.
  EXPECT_EQ(archivenames(task->sys, bytes),
            (std::vector<std::string>{"ZLMUPDATE", "prequisites", "update-sense", "update-c",
                                      "update-cfix", "update-task-name", "update-obj-name",
                                      "update-con-names", "update-var-names",
                                      "update-barvar-names", "update-acc-names",
                                      "update-domain-names", "iparam", "dparam"}));
  // The literals are split after \x01 and \x03 because a hex escape takes every hex digit that
  // follows: \x01B would be read as one character, and so would \x03abc.
  EXPECT_NE(bytes.find("\x0cupdate-sense\x01" "B+"), std::string::npos);
  EXPECT_NE(bytes.find("\x10update-task-name\x02[B\x03" "abc"), std::string::npos);
  // The signature lists six arrays, each empty in this task, and an empty array is a single zero
  // length byte: hence six zeros.
  EXPECT_NE(bytes.find("\x08update-c\x0c[I[d[I[L[d[L" + std::string(6, '\0')), std::string::npos);
}

// An update made by a function of the archive writer.
std::string update(sysenvt *sys, const std::function<void(ZLM::baio::ArchiveWriter &)> &body)
{
  // Frames the body as a complete update: the header entry with version 1 first, the empty closing
  // entry last. The writer lives in an inner block, so it is destroyed before the bytes are taken
  // from out.
  StringWriter out(sys);
  {
    ZLM::baio::ArchiveWriter ar(out);
    const uint32_t version = 1;
    ar.begin_entry("ZLMUPDATE", "I");
    ar.write(&version, 4, 1);
    body(ar);
    ar.begin_entry("", "");
  }
  return out.data;
}

template <class T>
void put(ZLM::baio::ArchiveWriter &ar, std::vector<T> v)
{
  ar.write(v.data(), sizeof(T), v.size());
}

// Reports the end of the data at the first call, so the reader never gets to see a header.
size_t readnothing(void *, void *, size_t) { return 0; }

TEST_F(BinaryFile, MalformedUpdatesGiveTheirCodes)
{
  using Body = std::function<void(ZLM::baio::ArchiveWriter &)>;
  // Adds a single row without nonzeros: the first four arrays have one element and the other seven
  // are empty, which makes the eleven the signature asks for.
  const Body arows = [](ZLM::baio::ArchiveWriter &ar) {
    ar.begin_entry("add-a-rows", "[I[B[d[d[I[d[I[I[L[d[L");
    put(ar, std::vector<int32_t>{0});
    put(ar, std::vector<uint8_t>{'l'});
    put(ar, std::vector<double>{1});
    put(ar, std::vector<double>{2});
    put(ar, std::vector<int32_t>{});
    put(ar, std::vector<double>{});
    put(ar, std::vector<int32_t>{});
    put(ar, std::vector<int32_t>{});
    put(ar, std::vector<int64_t>{});
    put(ar, std::vector<double>{});
    put(ar, std::vector<int64_t>{});
  };
  const auto domains = [](std::vector<uint8_t> types, std::vector<int64_t> sizes,
                          const char *sig = "[B[L[L[d") {
    // The lambda copies what it uses, because the returned body runs later, when the parameters of
    // domains are gone.
    return Body([=](ZLM::baio::ArchiveWriter &ar) {
      ar.begin_entry("add-domains", sig);
      put(ar, types);
      put(ar, sizes);
      put(ar, std::vector<int64_t>(types.size(), 0));
      // The default signature has 8 characters and ends in an array of doubles; the shorter one
      // has 6 and no such array. The test on the length keeps the data in step with the signature.
      if (std::string(sig).size() == 8) put(ar, std::vector<double>{});
    });
  };
  const auto skx = [](uint8_t letter) {
    return Body([=](ZLM::baio::ArchiveWriter &ar) {
      ar.begin_entry("update-sol-bas-skx", "[I[B");
      put(ar, std::vector<uint32_t>{0});
      put(ar, std::vector<uint8_t>{letter});
    });
  };
  // A null message means that only the code is checked.
  struct Case {
    const char *what;
    Body body;
    int32_t code;
    const char *message;
  };
  // A vectorized cone holds a packed triangle, so its size must be d(d+1)/2. Dimension 2 gives 3
  // and dimension 3 gives 6, so size 6 is accepted and size 5 is not.
  const Case cases[] = {
      {"header only", [](ZLM::baio::ArchiveWriter &) {}, 0, nullptr},
      {"unknown entry",
       [](ZLM::baio::ArchiveWriter &ar) {
         ar.begin_entry("X", "I");
         const uint32_t v = 0;
         ar.write(&v, 4, 1);
       },
       ZLM_RES_ERR_B_FORMAT, "Syntax error in an B file: 'X' : 'I'\n"},
      {"entries out of order",
       [&](ZLM::baio::ArchiveWriter &ar) {
         arows(ar);
         ar.begin_entry("add-vars", "[B[d[d[B[I");
         put(ar, std::vector<uint8_t>{});
         put(ar, std::vector<double>{});
         put(ar, std::vector<double>{});
         put(ar, std::vector<uint8_t>{});
         put(ar, std::vector<int32_t>{});
       },
       ZLM_RES_ERR_B_FORMAT, "Syntax error in an B file: 'add-vars' : '[B[d[d[B[I'\n"},
      {"prerequisites of another task",
       [](ZLM::baio::ArchiveWriter &ar) {
         ar.begin_entry("prequisites", "IIILLLL");
         // The first count is 2 while the task has one variable and no constraint, so it does not
         // describe this task.
         const uint32_t two = 2, zero = 0;
         const uint64_t zero64 = 0;
         ar.write(&two, 4, 1);
         ar.write(&zero, 4, 1);
         ar.write(&zero, 4, 1);
         for (int k = 0; k < 4; ++k) ar.write(&zero64, 8, 1);
       },
       ZLM_RES_ERR_UNKNOWN, "Unknown error.\n"},
      {"domains of another signature", domains({'q'}, {3}, "[B[L[L"), ZLM_RES_ERR_B_FORMAT,
       "Syntax error in an B file: '' : ''\n"},
      {"vectorized cone of size 5", domains({'V'}, {5}), ZLM_RES_ERR_INCONSISTENT_UPDATE,
       "Inconsistency in serialized update.\n"},
      {"vectorized cone of size 6", domains({'V'}, {6}), 0, nullptr},
      // A size near 2^63 that is no triangle number is refused at once, not
      // after counting up to its root.
      {"vectorized cone of size 2^62 + 1", domains({'V'}, {(int64_t{1} << 62) + 1}),
       ZLM_RES_ERR_INCONSISTENT_UPDATE, "Inconsistency in serialized update.\n"},
      {"vectorized cone of size 2^63 - 1", domains({'V'}, {INT64_MAX}),
       ZLM_RES_ERR_INCONSISTENT_UPDATE, "Inconsistency in serialized update.\n"},
      // Matrix variables whose packed triangles together pass 2^63 - 1.
      {"matrix variables beyond 64 bits",
       [](ZLM::baio::ArchiveWriter &ar) {
         ar.begin_entry("add-vars", "[B[d[d[B[I");
         put(ar, std::vector<uint8_t>{});
         put(ar, std::vector<double>{});
         put(ar, std::vector<double>{});
         put(ar, std::vector<uint8_t>{});
         // One triangle of dimension 2^31 - 1 has 2^61 - 2^30 entries. Four of them make 2^63 -
         // 2^32, which still fits into 64 bits with sign; the fifth passes the limit.
         put(ar, std::vector<int32_t>(5, INT32_MAX));
       },
       ZLM_RES_ERR_UNKNOWN, nullptr},
      {"negative constraint index",
       [](ZLM::baio::ArchiveWriter &ar) {
         ar.begin_entry("update-a-nonzeros", "[I[I[d");
         // Read as a signed 32-bit number, 0xFFFFFFFF is -1.
         put(ar, std::vector<uint32_t>{0xFFFFFFFFu});
         put(ar, std::vector<uint32_t>{0});
         put(ar, std::vector<double>{1});
       },
       ZLM_RES_ERR_INCONSISTENT_UPDATE, nullptr},
      {"status key of the solution file", skx('l'), ZLM_RES_ERR_B_FORMAT,
       "Syntax error in an B file: 'update-sol-bas-skx' : '[I[B'\n"},
      {"unknown integer parameter",
       [](ZLM::baio::ArchiveWriter &ar) {
         ar.begin_entry("iparam", "[I[B[i");
         // The names follow as one string, cut by these lengths: the first 7 characters are
         // ZLM_FOO, the next 25 are ZLM_IPAR_MAX_NUM_WARNINGS.
         put(ar, std::vector<uint32_t>{7, 25});
         ar.write_sv("ZLM_FOOZLM_IPAR_MAX_NUM_WARNINGS");
         put(ar, std::vector<int32_t>{1, 9});
       },
       0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new task, since an update may have changed the last one before it
    // failed. The one variable gives index 0 something to refer to.
    ASSERT_EQ(ZLM_deletetask(&task), 0);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_appendvars(task, 1), 0);
    writefile(path("m.b"), update(task->sys, c.body));
    EXPECT_EQ(ZLM_readbupdate(task, path("m.b").c_str(), ZLM_COMPRESS_NONE), c.code);
    if (c.message) EXPECT_EQ(lastresponse(task).message, c.message);
  }
  // What came before a failing entry stays: the rows were appended.
  ZLMint32t numcon = 0, maxwarn = 0;
  ASSERT_EQ(ZLM_deletetask(&task), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  ASSERT_EQ(ZLM_appendvars(task, 1), 0);
  // The case is picked by position: index 2 is the one with entries out of order, whose first
  // entry adds a row. A case inserted ahead of it would shift this index.
  writefile(path("m.b"), update(task->sys, cases[2].body));
  EXPECT_EQ(ZLM_readbupdate(task, path("m.b").c_str(), ZLM_COMPRESS_NONE), ZLM_RES_ERR_B_FORMAT);
  ASSERT_EQ(ZLM_getnumcon(task, &numcon), 0);
  EXPECT_EQ(numcon, 1);
  // A solution key entry with the update's own letters sets the keys; an
  // unknown integer parameter is passed over and the next one is set.
  writefile(path("k.b"), update(task->sys, [](ZLM::baio::ArchiveWriter &ar) {
              ar.begin_entry("iparam", "[I[B[i");
              put(ar, std::vector<uint32_t>{7, 25});
              ar.write_sv("ZLM_FOOZLM_IPAR_MAX_NUM_WARNINGS");
              put(ar, std::vector<int32_t>{1, 9});
              ar.begin_entry("update-sol-bas-skx", "[I[B");
              put(ar, std::vector<uint32_t>{0});
              put(ar, std::vector<uint8_t>{'<'});
            }));
  EXPECT_EQ(ZLM_readbupdate(task, path("k.b").c_str(), ZLM_COMPRESS_NONE), 0);
  ZLMint32t key = -1;
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, &key), 0);
  EXPECT_EQ(key, ZLM_SK_LOW);
  ASSERT_EQ(ZLM_getintparam(task, ZLM_IPAR_MAX_NUM_WARNINGS, &maxwarn), 0);
  EXPECT_EQ(maxwarn, 9);
  EXPECT_EQ(ZLM_readbupdatehandle(task, readnothing, nullptr, ZLM_COMPRESS_NONE),
            ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(ZLM_readbupdate(task, path("none.b").c_str(), ZLM_COMPRESS_NONE), ZLM_RES_ERR_UNKNOWN);
}

// Every reader meets damaged files with a response code: a seeded series of
// files, each a good one with one byte changed or cut short, read into a
// fresh task (the memory manager of the fixture checks for leaks).
TEST_F(BinaryFile, DamagedFilesGiveResponseCodes)
{
  conictask(task);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(ZLM_writetask(task, path("g.task").c_str()), 0);
  ASSERT_EQ(ZLM_writebsolution(task, path("g.b").c_str(), ZLM_COMPRESS_NONE), 0);
  ZLMtask_t updatable = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &updatable), 0);
  fulltask(updatable, false);
  ASSERT_EQ(ZLM_writeb(updatable, path("g.u").c_str(), ZLM_COMPRESS_NONE), 0);
  ASSERT_EQ(ZLM_deletetask(&updatable), 0);
  using Read = std::function<ZLMrescodee(ZLMtask_t, const char *)>;
  const struct {
    const char *file;
    Read read;
  } kinds[] = {
      {"g.task", [](ZLMtask_t t, const char *f) { return ZLM_readtask(t, f); }},
      {"g.b", [](ZLMtask_t t, const char *f) { return ZLM_readbsolution(t, f, 0); }},
      {"g.u", [](ZLMtask_t t, const char *f) { return ZLM_readbupdate(t, f, 0); }}};
  uint64_t seed = 12345;
  auto next = [&seed] {
    // A linear congruential generator modulo 2^64, of which the upper 31 bits are used because the
    // low bits of such a generator are weak. The seed is fixed and runs on through all three
    // kinds, so a reported file can be made again, but changing the number or order of files
    // changes the later ones.
    return (seed = seed * 6364136223846793005ull + 1442695040888963407ull) >> 33;
  };
  for (const auto &kind : kinds) {
    const std::string good = readfile(path(kind.file));
    for (int k = 0; k < 150; ++k) {
      std::string bad = good;
      // Of the 150 files every fifth is cut short, possibly to nothing; the other 120 have one
      // byte replaced. The new byte may equal the old one, so a file can come out undamaged and
      // the reader may then rightly succeed.
      if (k % 5 == 4)
        bad.resize(next() % good.size());
      else
        bad[next() % good.size()] = static_cast<char>(next());
      writefile(path("bad"), bad);
      ZLMtask_t fresh = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &fresh), 0);
      // A solution file fits only a task of the same dimensions, so the intact task is loaded
      // first. Otherwise the reader could stop at the size check and the damage would go untested.
      if (std::string(kind.file) == "g.b")
        ASSERT_EQ(ZLM_readtask(fresh, path("g.task").c_str()), 0);
      const ZLMrescodee r = kind.read(fresh, path("bad").c_str());
      // Success and failure both pass, as long as the result is a response code, which is not
      // negative. The task must also still be deletable after a read that broke off halfway.
      EXPECT_GE(r, 0) << kind.file << " " << k;
      EXPECT_EQ(ZLM_deletetask(&fresh), 0);
    }
  }
}

}  // namespace
