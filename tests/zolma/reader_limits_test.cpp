// Counts and sizes read from a file are promises the file may not keep.
// Every reader gets inputs whose counts reach far beyond their bytes, and
// files cut short or damaged, and must answer with its error code without
// asking for memory in proportion to a count it has not seen the data of.
// Each read runs in a child process whose address space is limited to a
// little more than it already uses, so that an allocation sized by a bare
// count fails the test instead of passing unnoticed on a large machine.
#include "files_fixture.h"
#include "taskfile_fixture.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "cpub/fdio.h"
#include "cpub/zio.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimit = false;  // the sanitizer's shadow needs the address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressLimit = false;
#else
constexpr bool kAddressLimit = true;
#endif
#else
constexpr bool kAddressLimit = true;
#endif

// Address space the child may add to what it has mapped already.
constexpr uint64_t kHeadroom = uint64_t{1} << 30;

uint64_t mappedbytes()
{
  FILE *f = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (f) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

bool readcode(int fd, int32_t *code)
{
  auto *p = reinterpret_cast<char *>(code);
  size_t got = 0;
  while (got < sizeof *code) {
    const ssize_t n = read(fd, p + got, sizeof *code - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The response code of read() run in a child with limited address space;
// -1 when the child did not end normally (a crash or a signal). With
// peak_kib, the child's peak resident memory in KiB (what it shares with
// this process from the fork included).
int64_t boundedread(const std::function<int32_t()> &read, long *peak_kib = nullptr)
{
  int fds[2];
  if (pipe(fds) != 0) return -2;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(120);  // a read that never ends fails the test instead of hanging it
    if (kAddressLimit) {
      const rlim_t limit = mappedbytes() + kHeadroom;
      const rlimit r{limit, limit};
      setrlimit(RLIMIT_AS, &r);
    }
    const int32_t code = read();
    if (write(fds[1], &code, sizeof code) != sizeof code) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  int32_t code = 0;
  const bool got = pid > 0 && readcode(fds[0], &code);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (pid > 0) wait4(pid, &status, 0, &usage);
  if (peak_kib) *peak_kib = usage.ru_maxrss;
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return code;
}

struct Case {
  const char *name;  // the extension gives the format
  const char *text;
  ZLMrescodee code;
};

class ReaderLimitsTest : public FileTest {
protected:
  // Reads each case's text from a file in a bounded child and compares codes.
  void run(const std::vector<Case> &cases)
  {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ": " + c.text);
      const std::string path = tmpfile(c.name);
      writetext(path, c.text);
      EXPECT_EQ(boundedread([&] { return ZLM_readdata(task, path.c_str()); }), c.code);
    }
  }
};

// A count of 2147483647 lines, cones, entries or matrices in a file of a
// few bytes ends at the end of the file: the tables grow with the lines read.
TEST_F(ReaderLimitsTest, CbfCountsBeyondTheFileEndAtItsEnd)
{
  const char *head = "VER\n3\nVAR\n2 1\nF 2\nCON\n1 1\nL= 1\nPSDCON\n1\n2\n";
  const std::string sections[] = {"ACOORD", "BCOORD", "OBJACOORD", "OBJFCOORD",
                                  "FCOORD", "HCOORD", "DCOORD"};
  std::vector<std::string> texts = {
      "VER\n3\n\nPOWCONES\n1 2147483647\n",
      "VER\n3\nPOW*CONES\n2147483647 2147483647\n1\n0.5\n",
      "VER\n3\nPSDVAR\n2147483647\n2\n",
      "VER\n3\nPSDCON\n2147483647\n2\n",
      "VER\n3\nVAR\n2147483647 2147483647\nF 1\n",
      "VER\n3\nVAR\n2 1\nF 2\nINT\n2\n0\n",
  };
  for (const std::string &s : sections) texts.push_back(std::string(head) + s + "\n2147483647\n");
  std::vector<Case> cases;
  for (const std::string &t : texts)
    cases.push_back({"count.cbf", t.c_str(), ZLM_RES_ERR_END_OF_FILE});
  run(cases);
}

// A PTF variable block whose head line alone declares its members: a block
// of more members than the process can hold (2^31 - 1 members of a cone, or
// a semidefinite block of order 65535) is refused with the out-of-memory
// code before the reader's tables grow towards it, so the child's memory
// stays near what it had from the fork.
TEST_F(ReaderLimitsTest, PtfBlocksBeyondTheMachineAreRefusedAtOnce)
{
  if (!kAddressLimit) GTEST_SKIP() << "needs the address-space limit of the bounded read";
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  const long kSlackKib = 128 * 1024;
  const char *blocks[] = {"QUAD(2147483647)", "PSD(65535)"};
  for (const char *block : blocks) {
    SCOPED_TRACE(block);
    const std::string path = tmpfile("block.ptf");
    writetext(path, std::string("Task t\nObjective obj\n    Minimize\nVariables\n    x [") + block +
                        "]\n");
    long peak = 0;
    EXPECT_EQ(boundedread([&] { return ZLM_readdata(task, path.c_str()); }, &peak),
              ZLM_RES_ERR_SPACE);
    EXPECT_LT(peak, self.ru_maxrss + kSlackKib) << "peak KiB of the read";
  }
}

// Inputs that once brought a reader down, kept in tests/data/crashers: a
// CBF power-cone table of 2^31 - 1 exponents, a CBF semidefinite order whose
// vector length overflowed 32 bits, and an MPS file of rows only
// whose objective is named ".", read in the strict fixed form and free.
TEST_F(ReaderLimitsTest, KnownCrashersGiveTheirCodes)
{
  const std::string dir = std::string(ZOLMA_TEST_DATA_DIR) + "/crashers/";
  const struct {
    std::string file;
    ZLMint32t mpsformat;
    ZLMrescodee code;
  } cases[] = {
      {"cbf-1.cbf", ZLM_MPS_FORMAT_FREE, ZLM_RES_ERR_END_OF_FILE},
      // A semidefinite constraint of order 2^31 - 1: its vector length
      // d(d + 1)/2 is computed in 64 bits and refused by the domain.
      {"cbf-2.cbf", ZLM_MPS_FORMAT_FREE, ZLM_RES_ERR_DOMAIN_DIMENSION_PSD},
      // In the fixed form the row names stand before column 5: empty names.
      {"fmps-1.mps", ZLM_MPS_FORMAT_STRICT, ZLM_RES_ERR_MPS_NULL_CON_NAME},
      {"fmps-1.mps", ZLM_MPS_FORMAT_RELAXED, ZLM_RES_ERR_MPS_NULL_CON_NAME},
      {"fmps-1.mps", ZLM_MPS_FORMAT_FREE, ZLM_RES_OK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.mpsformat));
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, c.mpsformat), 0);
    const std::string path = dir + c.file;
    EXPECT_EQ(boundedread([&] { return ZLM_readdata(task, path.c_str()); }), c.code);
  }
}

// A small problem with the arrays the formats carry: a matrix, bounds, an
// integer, names and, when asked, a quadratic objective.
void smallproblem(ZLMtask_t task, bool quadratic)
{
  ASSERT_EQ(ZLM_appendvars(task, 3), 0);
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  const ZLMint32t sub[] = {0, 1, 2};
  const double row0[] = {1.0, 1.0, 0.0}, row1[] = {0.0, 2.0, 1.0};
  ASSERT_EQ(ZLM_putarow(task, 0, 3, sub, row0), 0);
  ASSERT_EQ(ZLM_putarow(task, 1, 3, sub, row1), 0);
  for (ZLMint32t j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 4.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 3.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_FX, 2.0, 2.0), 0);
  const ZLMint32t qi[] = {0, 1}, qj[] = {0, 0};
  const double qv[] = {2.0, 0.5};
  if (quadratic) ASSERT_EQ(ZLM_putqobj(task, 2, qi, qj, qv), 0);
  ASSERT_EQ(ZLM_putvartype(task, 2, ZLM_VAR_TYPE_INT), 0);
  ASSERT_EQ(ZLM_putvarname(task, 0, "x"), 0);
  ASSERT_EQ(ZLM_putconname(task, 1, "c1"), 0);
}

// Every 64-bit field at the head of a 512-byte block (where the archive
// puts its entry headers and the array headers that open each entry) and
// the entry-size field of each block set to huge values, one at a time:
// each read ends with a response code other than the out-of-memory code in
// a child of bounded memory.
TEST_F(ReaderLimitsTest, BinaryFormatsWithHugeCountsEndWithACode)
{
  smallproblem(task, true);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_COMPRESSION, ZLM_COMPRESS_NONE), 0);
  const std::string taskfile = tmpfile("small.task");
  const std::string bfile = tmpfile("small.b");
  ASSERT_EQ(ZLM_writetask(task, taskfile.c_str()), 0);
  ASSERT_EQ(ZLM_writeb(task, bfile.c_str(), ZLM_COMPRESS_NONE), 0);
  const struct {
    std::string path;
    std::function<int32_t(const char *)> read;
  } formats[] = {
      {taskfile, [&](const char *f) { return ZLM_readtask(task, f); }},
      {bfile, [&](const char *f) { return ZLM_readbupdate(task, f, ZLM_COMPRESS_NONE); }},
  };
  const uint64_t huge[] = {0x7fffffffULL, 0x7fffffffffffffffULL};
  for (const auto &format : formats) {
    const std::string original = readtext(format.path);
    ASSERT_GT(original.size(), 512u);
    const std::string damaged = format.path + ".damaged";
    int reads = 0;
    for (size_t block = 0; block < original.size(); block += 512) {
      std::vector<size_t> places = {block + 124};  // an archive header's size field
      for (size_t o = 0; o < 48; o += 4) places.push_back(block + o);
      for (size_t at : places) {
        for (uint64_t value : huge) {
          if (at + 8 > original.size()) continue;
          std::string text = original;
          std::memcpy(text.data() + at, &value, 8);
          writetext(damaged, text);
          SCOPED_TRACE(format.path + " at " + std::to_string(at));
          const int64_t code = boundedread([&] { return format.read(damaged.c_str()); });
          EXPECT_GE(code, 0) << "the read did not end normally";
          // The damage is in the file; memory must not run out over it.
          EXPECT_NE(code, ZLM_RES_ERR_SPACE);
          ++reads;
        }
      }
    }
    EXPECT_GT(reads, 0);
  }
}

// The counts of a task file's INFO entry size the task before any data
// entry is read: a count of more items than the archive in the file can
// carry is refused, plain or compressed, without memory for the items; a
// small count without data still gives its items.
TEST_F(ReaderLimitsTest, TaskInfoCountsBeyondTheArchiveAreRefused)
{
  const char *counts[] = {"numvar=2000000000\n",    "numcon=2000000000\n",
                          "numafe=4000000000000\n", "numdjc=4000000000000\n",
                          "numanz=1000000000000\n", "numqnz=1000000000000\n",
                          "numcone=2000000000\n",   "numbarvar=2000000000\n"};
  for (const char *count : counts) {
    SCOPED_TRACE(count);
    const std::string archive = taskfile_test::tarbytes(
        {{"Task/INFO", std::string("numvar=0\nnumcon=0\nnumanz=0\nobjsense=MIN\n") + count}});
    const std::string plain = tmpfile("count.task"), packed = tmpfile("count.task.gz");
    writetext(plain, archive);
    {
      ZLM::IO::FileWriter file(task->sys, packed.c_str());
      ZLM::IO::GZipWriter gzip(file, 9);
      gzip.write(archive.data(), archive.size());
      gzip.close();
      file.close();
    }
    EXPECT_EQ(boundedread([&] { return ZLM_readtask(task, plain.c_str()); }),
              ZLM_RES_ERR_TASK_INVALID);
    EXPECT_EQ(boundedread([&] { return ZLM_readdata(task, plain.c_str()); }),
              ZLM_RES_ERR_TASK_INVALID);
    EXPECT_EQ(boundedread([&] { return ZLM_readdata(task, packed.c_str()); }),
              ZLM_RES_ERR_TASK_INVALID);
  }
  const std::string small = tmpfile("small.task");
  writetext(small, taskfile_test::tarbytes({taskfile_test::info(3, 1000)}));
  ASSERT_EQ(ZLM_readdata(task, small.c_str()), 0);
  ZLMint32t numcon = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &numcon), 0);
  EXPECT_EQ(numcon, 1000);
}

// An endless input: the text reader's bytes come from /dev/zero (nothing
// but zero bytes), or from a pipe that repeats one byte after a head for
// far longer than any token may be. Each reader refuses it with its own
// format code while its memory stays bounded, never reading for ever.
TEST_F(ReaderLimitsTest, EndlessInputsAreRefused)
{
  const struct {
    ZLMint32t format;
    ZLMrescodee code;
  } zeros[] = {
      {ZLM_DATA_FORMAT_MPS, ZLM_RES_ERR_MPS_FILE},
      {ZLM_DATA_FORMAT_FREE_MPS, ZLM_RES_ERR_MPS_FILE},
      {ZLM_DATA_FORMAT_LP, ZLM_RES_ERR_LP_FILE_FORMAT},
      {ZLM_DATA_FORMAT_OP, ZLM_RES_ERR_OPF_SYNTAX},
      {ZLM_DATA_FORMAT_PTF, ZLM_RES_ERR_PTF_FORMAT},
      {ZLM_DATA_FORMAT_CB, ZLM_RES_ERR_CBF_NO_VERSION_SPECIFIED},
      {ZLM_DATA_FORMAT_JSON_TASK, ZLM_RES_ERR_JSON_FORMAT},
  };
  for (const auto &z : zeros) {
    SCOPED_TRACE("/dev/zero as format " + std::to_string(z.format));
    EXPECT_EQ(boundedread([&] {
                return ZLM_readdataformat(task, "/dev/zero", z.format, ZLM_COMPRESS_NONE);
              }),
              z.code);
  }
  EXPECT_EQ(boundedread([&] { return ZLM_readdata(task, "/dev/zero"); }), ZLM_RES_ERR_MPS_FILE);
  EXPECT_EQ(boundedread([&] { return ZLM_readparamfile(task, "/dev/zero"); }),
            ZLM_RES_ERR_READ_WRITE);
  ASSERT_EQ(readstring("one.lp", "minimize\n obj: x\nend\n"), 0);
  for (ZLMint32t s : {ZLM_SOL_ITR, ZLM_SOL_BAS, ZLM_SOL_ITG})
    EXPECT_EQ(boundedread([&] { return ZLM_readsolution(task, s, "/dev/zero"); }),
              ZLM_RES_ERR_READ_WRITE);

  // A name, a quoted text, a key or raw text that does not end: 4 GiB of
  // one letter, which no reader may keep.
  const struct {
    const char *name, *head;
    ZLMrescodee code;
  } runs[] = {
      {"run.lp", "minimize\n obj: ", ZLM_RES_ERR_LP_FILE_FORMAT},
      {"run.opf", "[objective minimize]\n", ZLM_RES_ERR_OPF_SYNTAX},
      {"raw.opf", "", ZLM_RES_ERR_OPF_SYNTAX},
      {"key.jtask", "{\"", ZLM_RES_ERR_JSON_FORMAT},
      {"string.jtask", "{\"$schema\":\"", ZLM_RES_ERR_JSON_SYNTAX},
  };
  for (const auto &r : runs) {
    SCOPED_TRACE(r.name);
    const std::string path = tmpfile(r.name);
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
      std::signal(SIGPIPE, SIG_DFL);
      alarm(120);
      FILE *f = std::fopen(path.c_str(), "w");
      if (!f) _exit(1);
      std::fputs(r.head, f);
      const std::string block(1 << 20, 'a');
      for (int i = 0; i < 4096; ++i)
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) break;
      _exit(0);
    }
    ASSERT_GT(writer, 0);
    EXPECT_EQ(boundedread([&] { return ZLM_readdata(task, path.c_str()); }), r.code);
    kill(writer, SIGTERM);
    waitpid(writer, nullptr, 0);
    std::remove(path.c_str());
  }
}

// Files cut short at any point end with an error code, never in a crash.
TEST_F(ReaderLimitsTest, CutFilesEndWithACode)
{
  smallproblem(task, false);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_COMPRESSION, ZLM_COMPRESS_NONE), 0);
  for (const char *name : {"cut.task", "cut.jtask", "cut.ptf", "cut.opf", "cut.mps", "cut.cbf"}) {
    const std::string path = tmpfile(name);
    ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0) << name;
    const std::string original = readtext(path);
    const std::string cut = tmpfile(std::string("short_") + name);
    const size_t step = std::max<size_t>(1, original.size() / 40);
    for (size_t n = 0; n < original.size(); n += step) {
      writetext(cut, original.substr(0, n));
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(n));
      const int64_t code = boundedread([&] { return ZLM_readdata(task, cut.c_str()); });
      EXPECT_GE(code, 0) << "the read did not end normally";
      EXPECT_NE(code, ZLM_RES_ERR_SPACE);
      if (std::string(name) == "cut.task" || std::string(name) == "cut.jtask")
        EXPECT_GE(code, 1000) << "a cut archive or JSON text is an error";
    }
  }
}

}  // namespace
