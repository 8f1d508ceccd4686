// Matrix dumps written and read back: the text form (plain, gzip, zstd by
// name, "\r\n" line ends, 16 significant digits, row map), the raw binary
// form, write failures, and dump names built from object names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cpub/sysenv.h"
#include "cpub/sysfile.h"
#include "cpub/test_env.h"
#include "math/matrixio.h"

namespace {

std::string tmpdir()
{
  const char *d = std::getenv("ZOLMA_TEST_TMP");
  return d ? d : "/tmp";
}

// The decoded bytes of a file through the system file streams.
std::string read_all(sysenvt *env, const std::string &name, int32_t kind)
{
  sysfilet *f = nullptr;
  int32_t status = 0;
  sysfile_open(env, name.c_str(), 0, 1, 0, 0, kind, 0, &f, &status);
  EXPECT_EQ(status, 0) << name;
  // ASSERT macros need a void function, so a failed open is recorded with EXPECT and the helper
  // returns by itself before f is read.
  if (status != 0) return "";
  std::string out;
  char buf[4096];
  for (;;) {
    uint64_t n = sysfile_readbytes(f, buf, sizeof buf, &status);
    out.append(buf, n);
    if (status != 0 || n == 0) break;
  }
  sysfile_close(&f);
  return out;
}

// Reads the file as it lies on disk, without decompressing; binary mode keeps "\r\n" untranslated.
// A file that can't be opened gives an empty string.
std::string raw_bytes(const std::string &name)
{
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Columns {0: rows 1, 3}, {1: empty}, {2: row 0}, stored with a gap.
struct Matrix {
  // Column j occupies len[j] slots from beg[j]. Slot 2 belongs to no column: its -7 and 99 would
  // show up in a dump that walked the arrays straight through instead of by beg and len.
  std::vector<int32_t> len = {2, 0, 1};
  std::vector<uint64_t> beg = {0, 2, 3};
  std::vector<int32_t> idx = {1, 3, -7, 0};
  std::vector<double> val = {0.1, -2.5e-300, 99, 1.0 / 3.0};
};

TEST(Matrixio, TextFormInEveryCompression)
{
  TestEnv env = make_test_env();
  Matrix a;
  // The header 0, 4, 3 as passed in the call, then column lengths 2, 0, 1, row indices 1, 3, 0,
  // and the values last. One third gets 16 digits, one before the point and 15 after it.
  const std::string expect =
      "0\r\n4\r\n3\r\n2\r\n0\r\n1\r\n1\r\n3\r\n0\r\n"
      "1e-1\r\n-2.5e-300\r\n3.333333333333333e-1\r\n";
  struct Case {
    const char *name;
    int32_t kind;
    const char *magic;  // first bytes of the file on disk
  } cases[] = {{"dump.txt", SYSFILE_PLAIN, "0\r\n"},
               {"dump.gz", SYSFILE_GZIP, "\x1f\x8b"},
               {"dump.zst", SYSFILE_ZSTD, "\x28\xb5\x2f\xfd"},
               {"d", SYSFILE_PLAIN, "0\r\n"}};
  for (const Case &c : cases) {
    std::string path = tmpdir() + "/" + c.name;
    ASSERT_EQ(matrixio_writetext(env.get(), path.c_str(), 0, 4, 3, a.len.data(), a.beg.data(),
                                 a.idx.data(), a.val.data(), nullptr),
              0)
        << c.name;
    // The raw prefix shows which compression the writer took from the name; the decoded text alone
    // is compared through read_all, which is told the kind.
    EXPECT_EQ(raw_bytes(path).compare(0, std::strlen(c.magic), c.magic), 0) << c.name;
    EXPECT_EQ(read_all(env.get(), path, c.kind), expect) << c.name;
    std::remove(path.c_str());
  }
}

TEST(Matrixio, TextFormMapsRowsAndHandlesNoColumns)
{
  TestEnv env = make_test_env();
  Matrix a;
  std::string path = tmpdir() + "/mapped.txt";
  const int32_t map[] = {10, 11, 12, 13};
  ASSERT_EQ(matrixio_writetext(env.get(), path.c_str(), 0, 4, 3, a.len.data(), a.beg.data(),
                               a.idx.data(), a.val.data(), map),
            0);
  std::string text = raw_bytes(path);
  // Row indices 1, 3, 0 become map[1] = 11, map[3] = 13 and map[0] = 10; the column lengths before
  // them don't change.
  EXPECT_NE(text.find("2\r\n0\r\n1\r\n11\r\n13\r\n10\r\n1e-1\r\n"), std::string::npos) << text;

  // With zero columns the arrays may be null. Reusing the path also checks that the longer earlier
  // dump is replaced, since just the three header lines may remain.
  ASSERT_EQ(matrixio_writetext(env.get(), path.c_str(), 0, 9, 0, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
            0);
  EXPECT_EQ(raw_bytes(path), "0\r\n9\r\n0\r\n");
  std::remove(path.c_str());
}

TEST(Matrixio, BinaryFormIsRawLittleEndianAndNeverCompressed)
{
  TestEnv env = make_test_env();
  Matrix a;
  std::string path = tmpdir() + "/dump.bin.zst";
  ASSERT_EQ(matrixio_writebinary(env.get(), path.c_str(), 0, 4, 3, a.len.data(), a.beg.data(),
                                 a.idx.data(), a.val.data(), nullptr),
            0);
  std::string bytes = raw_bytes(path);
  // Nine 4-byte integers (header, lengths, indices) take 36 bytes and three doubles 24, so 60 in
  // total; the gap entry adds nothing.
  ASSERT_EQ(bytes.size(), 4u * (3 + 3 + 3) + 8u * 3);
  std::vector<int32_t> ints(9);
  std::memcpy(ints.data(), bytes.data(), 36);
  EXPECT_EQ(ints, (std::vector<int32_t>{0, 4, 3, 2, 0, 1, 1, 3, 0}));
  std::vector<double> vals(3);
  std::memcpy(vals.data(), bytes.data() + 36, 24);
  EXPECT_EQ(vals, (std::vector<double>{0.1, -2.5e-300, 1.0 / 3.0}));

  ASSERT_EQ(matrixio_writebinary(env.get(), path.c_str(), 7, 8, 0, nullptr, nullptr, nullptr,
                                 nullptr, nullptr),
            0);
  EXPECT_EQ(raw_bytes(path).size(), 12u);
  std::remove(path.c_str());
}

TEST(Matrixio, UnwritablePathReturnsTheFileLayerStatus)
{
  TestEnv env = make_test_env();
  Matrix a;
  std::string path = tmpdir() + "/no-such-dir/x.gz";
  EXPECT_EQ(matrixio_writetext(env.get(), path.c_str(), 0, 4, 3, a.len.data(), a.beg.data(),
                               a.idx.data(), a.val.data(), nullptr),
            SYSENV_ERR_OPEN);
  EXPECT_EQ(matrixio_writebinary(env.get(), path.c_str(), 0, 4, 3, a.len.data(), a.beg.data(),
                                 a.idx.data(), a.val.data(), nullptr),
            SYSENV_ERR_OPEN);
}

TEST(Matrixio, DumpNamesKeepOnlySafeCharacters)
{
  TestEnv env = make_test_env();
  // The object name is filtered but the suffix is not: dots and slashes vanish from
  // "../../etc/passwd", while ".txt" keeps its dot. Letters, digits, '_' and '-' stay. A null
  // object leaves just the suffix.
  struct Case {
    const char *object, *suffix, *expect;
  } cases[] = {{"factor_01-a", ".gz", "factor_01-a.gz"},
               {"../../etc/passwd", ".txt", "etcpasswd.txt"},
               {"a b;rm -rf $HOME|x\n", "", "abrm-rfHOMEx"},
               {"", "-1.gz", "-1.gz"},
               {nullptr, ".bin", ".bin"}};
  for (const Case &c : cases) {
    char *name = nullptr;
    ASSERT_EQ(matrixio_dumpname(env.get(), c.object, c.suffix, &name), 0);
    EXPECT_STREQ(name, c.expect);
    // The caller owns the returned name and releases it through the same env.
    SYSENV_FREE(env.get(), name);
  }
}

}  // namespace
