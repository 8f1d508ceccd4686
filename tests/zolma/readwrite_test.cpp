// The data-file dispatch: the name rule, compression by extension, the
// caller's read and write functions, refusals of formats that cannot hold a
// task, the read bookkeeping (clearing, callbacks, RD_ items) and the codes
// of failing streams.
#include "files_fixture.h"
#include "zolma/formats/zolmareadwrite.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class ReadWriteTest : public FileTest {
protected:
  void smalllp()
  {
    ASSERT_EQ(ZLM_putobjname(task, "obj"), 0);
    ASSERT_EQ(ZLM_appendvars(task, 2), 0);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putvarboundsliceconst(task, 0, 2, ZLM_BK_LO, 0, 1e30), 0);
    const ZLMint32t sub[] = {0, 1};
    const double val[] = {1, 2};
    ASSERT_EQ(ZLM_putarow(task, 0, 2, sub, val), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 4), 0);
    ASSERT_EQ(ZLM_putcj(task, 0, -1), 0);
  }
};

TEST(ReadWriteNameRule, FormatAndCompressionFromTheName)
{
  struct Case {
    const char *name;
    int32_t format, compress;
  } cases[] = {
      {"model.lp", ZLM_DATA_FORMAT_LP, ZLM_COMPRESS_NONE},
      {"model.lp.gz", ZLM_DATA_FORMAT_LP, ZLM_COMPRESS_GZIP},
      {"model.cbf.zst", ZLM_DATA_FORMAT_CB, ZLM_COMPRESS_ZSTD},
      {"model.gz", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_GZIP},
      {"model", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_NONE},
      {"", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_NONE},
      {"model.LP", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_NONE},
      {"model.lp.GZ", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_NONE},
      {"model.zst.gz", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_GZIP},
      {"model.", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_NONE},
      {"dir.lp\\model", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_NONE},
      {"dir.lp/model", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_NONE},
      {"x.jtask", ZLM_DATA_FORMAT_JSON_TASK, ZLM_COMPRESS_NONE},
      {"x.json", ZLM_DATA_FORMAT_MPS, ZLM_COMPRESS_NONE},
      {"a\\b.fmps.zst", ZLM_DATA_FORMAT_FREE_MPS, ZLM_COMPRESS_ZSTD},
      {"x.task", ZLM_DATA_FORMAT_TASK, ZLM_COMPRESS_NONE},
      {"x.ptf", ZLM_DATA_FORMAT_PTF, ZLM_COMPRESS_NONE},
      {"x.opf", ZLM_DATA_FORMAT_OP, ZLM_COMPRESS_NONE},
  };
  for (const Case &c : cases) {
    int32_t format = -1, compress = -1;
    readwrite_format_from_name(c.name, &format, &compress);
    EXPECT_EQ(format, c.format) << c.name;
    EXPECT_EQ(compress, c.compress) << c.name;
    EXPECT_EQ(readwrite_compression_from_name(c.name), c.compress) << c.name;
  }
}

TEST_F(ReadWriteTest, CompressedFilesByExtension)
{
  smalllp();
  struct Case {
    const char *name;
    std::string magic;
  } cases[] = {{"m.mps.gz", "\x1f\x8b"}, {"m.cbf.zst", "\x28\xb5\x2f\xfd"}, {"m.mps", "NAME"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmpfile(c.name);
    ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0);
    EXPECT_EQ(readtext(path).substr(0, c.magic.size()), c.magic);
    ZLMtask_t other = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &other), 0);
    ASSERT_EQ(ZLM_readdata(other, path.c_str()), 0);
    EXPECT_EQ(numvar(other), 2);
    // CBF holds the constraint as an affine conic constraint, MPS as a row.
    if (std::string(c.name).find(".mps") != std::string::npos) EXPECT_EQ(row(other, 0), row(task, 0));
    ASSERT_EQ(ZLM_deletetask(&other), 0);
  }
}

TEST_F(ReadWriteTest, MissingFilesLeaveTheTaskAlone)
{
  smalllp();
  EXPECT_EQ(ZLM_readdata(task, "missing.mps"), ZLM_RES_ERR_FILE_OPEN);
  EXPECT_EQ(lastresponse(task).message, "An error occurred while opening file 'missing.mps'.\n");
  EXPECT_EQ(numvar(task), 2);
  EXPECT_EQ(ZLM_readdata(task, nullptr), ZLM_RES_ERR_FILE_OPEN);
  EXPECT_EQ(lastresponse(task).message, "An error occurred while opening file ''.\n");
  EXPECT_EQ(ZLM_readdataautoformat(task, "missing.mps"), ZLM_RES_ERR_UNKNOWN);
  EXPECT_EQ(numvar(task), 2);
}

TEST_F(ReadWriteTest, FormatOverridesAndAsynchronousStreams)
{
  smalllp();
  const std::string path = tmpfile("plain.mps");
  ASSERT_EQ(ZLM_writedata(task, path.c_str()), 0);
  // Format 4 reads the file as free MPS; compress 1 keeps the name's (none).
  ASSERT_EQ(ZLM_readdataformat(task, path.c_str(), ZLM_DATA_FORMAT_FREE_MPS, ZLM_COMPRESS_FREE), 0);
  EXPECT_EQ(numvar(task), 2);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_ASYNC, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_ASYNC, 1), 0);
  const std::string gz = tmpfile("async.mps.gz");
  ASSERT_EQ(ZLM_writedata(task, gz.c_str()), 0);
  ASSERT_EQ(ZLM_readdata(task, gz.c_str()), 0);
  EXPECT_EQ(numcon(task), 1);
  // A damaged gzip stream: its own code, or the unknown error through the
  // asynchronous stage that keeps no details.
  std::string data = readtext(gz);
  data.resize(data.size() - 6);
  const std::string broken = tmpfile("broken.mps.gz");
  writetext(broken, data);
  EXPECT_EQ(ZLM_readdata(task, broken.c_str()), ZLM_RES_ERR_UNKNOWN);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_ASYNC, 0), 0);
  EXPECT_EQ(ZLM_readdata(task, broken.c_str()), ZLM_RES_ERR_READ_GZIP);
}

TEST_F(ReadWriteTest, ReadItemsAndTheBeginCallback)
{
  ASSERT_EQ(readstring("items.mps",
                       "ROWS\n N  obj\n L  c\nCOLUMNS\n    x  obj  1  c  1\n    y  c  2\n"
                       "    MARKER  'MARKER'  'INTORG'\n    z  c  1\n    MARKER  'MARKER'  'INTEND'\n"
                       "QUADOBJ\n    x  x  1\nENDATA\n"),
            0);
  ZLMint32t numcon = 0, numvar = 0, numint = 0, numq = 0;
  int64_t anz = 0, qnz = 0;
  ZLM_getintinf(task, ZLM_IINF_RD_NUMCON, &numcon);
  ZLM_getintinf(task, ZLM_IINF_RD_NUMVAR, &numvar);
  ZLM_getintinf(task, ZLM_IINF_RD_NUMINTVAR, &numint);
  ZLM_getintinf(task, ZLM_IINF_RD_NUMQ, &numq);
  ZLM_getlintinf(task, ZLM_LIINF_RD_NUMANZ, &anz);
  ZLM_getlintinf(task, ZLM_LIINF_RD_NUMQNZ, &qnz);
  EXPECT_EQ(numcon, 1);
  EXPECT_EQ(numvar, 3);
  EXPECT_EQ(numint, 1);
  EXPECT_EQ(anz, 3);
  EXPECT_EQ(numq, 1);
  EXPECT_EQ(qnz, 1);

  // A stop asked for at the beginning of a read: the task is cleared and
  // nothing is read.
  const auto stop = [](ZLMtask_t, void *, ZLMint32t code, const double *, const ZLMint32t *,
                       const int64_t *) -> ZLMint32t { return code == ZLM_CALLBACK_BEGIN_READ; };
  ASSERT_EQ(ZLM_putcallbackfunc(task, stop, nullptr), 0);
  EXPECT_EQ(readstring("again.mps", "ROWS\n N  obj\nENDATA\n"), ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_EQ(this->numvar(task), 0);
}

TEST_F(ReadWriteTest, RefusedFormatsAndFormatCodes)
{
  smalllp();
  int64_t dom = 0;
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 2, &dom), 0);
  ASSERT_EQ(ZLM_appendafes(task, 2), 0);
  ASSERT_EQ(ZLM_appendaccseq(task, dom, 2, 0, nullptr), 0);
  const std::string lp = tmpfile("x.lp");
  writetext(lp, "old contents");
  EXPECT_EQ(ZLM_writedata(task, lp.c_str()), ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_CONES);
  EXPECT_EQ(lastresponse(task).message,
            "The specified file format does not support a problem with the simple cones "
            "(deprecated).\n");
  EXPECT_FALSE(std::ifstream(lp).good()) << "a refused write leaves no file";
  // Compressed streams would leave their header and trailer: no file either.
  for (const char *suffix : {".gz", ".zst"}) {
    const std::string packed = lp + suffix;
    EXPECT_EQ(ZLM_writedata(task, packed.c_str()), ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_CONES);
    EXPECT_FALSE(std::ifstream(packed).good()) << packed;
  }
  // With the refusal lifted the LP writer leaves the conic constraint out
  // and refuses the unnamed variables itself.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, 1), 0);
  EXPECT_EQ(ZLM_writedata(task, lp.c_str()), ZLM_RES_ERR_WRITE_LP_INVALID_VAR_NAMES);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_WRITE_IGNORE_INCOMPATIBLE_ITEMS, 0), 0);

  const auto sink = [](void *, const void *, size_t n) -> size_t { return n; };
  EXPECT_EQ(ZLM_writedatahandle(task, sink, nullptr, ZLM_DATA_FORMAT_EXTENSION, 0),
            ZLM_RES_ERR_INVALID_FORMAT_TYPE);
  EXPECT_EQ(lastresponse(task).message, "0 is an invalid format type.\n");
  EXPECT_EQ(ZLM_writedatahandle(task, sink, nullptr, 9, 0), ZLM_RES_ERR_INVALID_FORMAT_TYPE);

  ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  EXPECT_EQ(ZLM_writedata(task, tmpfile("x.cbf").c_str()),
            ZLM_RES_ERR_INVALID_FILE_FORMAT_FOR_DISJUNCTIVE_CONSTRAINTS);


  const auto none = [](void *, void *, size_t) -> size_t { return 0; };
  EXPECT_EQ(ZLM_readdatahandle(task, none, nullptr, ZLM_DATA_FORMAT_EXTENSION, 0, "h"),
            ZLM_RES_ERR_READ_FORMAT);
  EXPECT_EQ(lastresponse(task).message, "The specified format cannot be read. The format code is 0.\n");
  EXPECT_EQ(numvar(task), 0);
}

// The PTF and OPF grammars have no number for NaN or an infinity: a
// solution holding one is refused with the value's code and leaves no file,
// where it once gave a file that their own readers refused. With solutions
// left out, or with finite values, the same task is written and read back.
TEST_F(ReadWriteTest, NonFiniteSolutionValuesAreRefusedByThePtfAndOpfWriters)
{
  smalllp();
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PTF_WRITE_SOLUTIONS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPF_WRITE_SOLUTIONS, 1), 0);
  const struct {
    int which;  // 0 xx, 1 xc, 2 y
    double value;
    ZLMrescodee code;
  } cases[] = {
      {0, std::nan(""), ZLM_RES_ERR_NAN_IN_DOUBLE_DATA},
      {0, -INFINITY, ZLM_RES_ERR_INF_IN_DOUBLE_DATA},
      {1, INFINITY, ZLM_RES_ERR_INF_IN_DOUBLE_DATA},
      {2, std::nan(""), ZLM_RES_ERR_NAN_IN_DOUBLE_DATA},
      {0, 1.5, ZLM_RES_OK},
  };
  for (const auto &c : cases) {
    ZLMint32t skc[1] = {ZLM_SK_UPR}, skx[2] = {ZLM_SK_BAS, ZLM_SK_LOW}, skn[2] = {};
    double xc[1] = {3}, xx[2] = {1, 0}, y[1] = {-1}, slc[1] = {0}, suc[1] = {1};
    double slx[2] = {0, 2}, sux[2] = {0, 0}, snx[2] = {0, 0};
    double *slot[] = {&xx[0], &xc[0], &y[0]};
    *slot[c.which] = c.value;
    ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc, skx, skn, xc, xx, y, slc, suc, slx, sux, snx),
              0);
    for (const char *name : {"s.ptf", "s.opf"}) {
      SCOPED_TRACE(std::string(name) + " case " + std::to_string(c.which) + " " +
                   std::to_string(c.value));
      const std::string path = tmpfile(name);
      std::filesystem::remove(path);
      EXPECT_EQ(ZLM_writedata(task, path.c_str()), c.code);
      if (c.code != ZLM_RES_OK) {
        EXPECT_FALSE(std::ifstream(path).good()) << "a refused write leaves no file";
        const ZLMint32t param =
            name[2] == 'p' ? ZLM_IPAR_PTF_WRITE_SOLUTIONS : ZLM_IPAR_OPF_WRITE_SOLUTIONS;
        ASSERT_EQ(ZLM_putintparam(task, param, 0), 0);
        EXPECT_EQ(ZLM_writedata(task, path.c_str()), 0);
        ASSERT_EQ(ZLM_putintparam(task, param, 1), 0);
      }
      ZLMtask_t back = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &back), 0);
      EXPECT_EQ(ZLM_readdata(back, path.c_str()), 0);
      double got[2] = {};
      if (c.code == ZLM_RES_OK) {
        ASSERT_EQ(ZLM_getxx(back, ZLM_SOL_BAS, got), 0);
        EXPECT_EQ(got[0], 1.5);
      }
      ZLM_deletetask(&back);
    }
  }
}

// Writing to and reading from the caller's functions, compressed.
TEST_F(ReadWriteTest, CallerFunctionsCarryCompressedData)
{
  smalllp();
  struct Memory {
    std::string data;
    size_t position = 0;
  } memory;
  const auto put = [](void *h, const void *src, size_t n) -> size_t {
    static_cast<Memory *>(h)->data.append(static_cast<const char *>(src), n);
    return n;
  };
  const auto get = [](void *h, void *dest, size_t n) -> size_t {
    Memory *m = static_cast<Memory *>(h);
    const size_t k = std::min(n, m->data.size() - m->position);
    std::memcpy(dest, m->data.data() + m->position, k);
    m->position += k;
    return k;
  };
  ASSERT_EQ(ZLM_writedatahandle(task, put, &memory, ZLM_DATA_FORMAT_CB, ZLM_COMPRESS_ZSTD), 0);
  EXPECT_EQ(memory.data.substr(0, 4), "\x28\xb5\x2f\xfd");
  ZLMtask_t other = nullptr;
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &other), 0);
  ASSERT_EQ(ZLM_readdatahandle(other, get, &memory, ZLM_DATA_FORMAT_CB, ZLM_COMPRESS_ZSTD, "m"), 0);
  EXPECT_EQ(numvar(other), 2);
  ASSERT_EQ(ZLM_deletetask(&other), 0);

  // A function that stops taking bytes fails the write.
  const auto full = [](void *, const void *, size_t) -> size_t { return 0; };
  EXPECT_EQ(ZLM_writedatahandle(task, full, nullptr, ZLM_DATA_FORMAT_MPS, 0), ZLM_RES_ERR_UNKNOWN);
}

}  // namespace

// A write that fails (a link to /dev/full opens, but takes no byte) returns
// its code and removes only a regular file it leaves: the link and the
// device it points to stay, for the task files and the solution files. Run
// as root, removing the named path would take /dev/full itself away.
TEST_F(ReadWriteTest, AFailedWriteThroughALinkLeavesTheLinkAndTheDevice)
{
  if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  smalllp();
  const ZLMint32t skc[] = {ZLM_SK_UPR}, skx[] = {ZLM_SK_BAS, ZLM_SK_LOW};
  const double xc[] = {4}, xx[] = {4, 0}, y[] = {-1}, zero[] = {0, 0}, suc[] = {1};
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_BAS, skc, skx, nullptr, xc, xx, y, zero, suc, zero, zero,
                            nullptr),
            0);
  for (const char *name : {"full.mps", "full.opf", "full.task.gz", "full.bas", "full.sol.gz"}) {
    SCOPED_TRACE(name);
    const std::string link = tmpfile(name);
    std::filesystem::remove(link);
    std::filesystem::create_symlink("/dev/full", link);
    const bool solution = std::strstr(name, ".bas") || std::strstr(name, ".sol");
    const ZLMrescodee r = solution ? ZLM_writesolution(task, ZLM_SOL_BAS, link.c_str())
                                   : ZLM_writedata(task, link.c_str());
    EXPECT_NE(r, ZLM_RES_OK);
    if (!solution) EXPECT_EQ(r, ZLM_RES_ERR_FILE_WRITE);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    std::filesystem::remove(link);
  }
}
