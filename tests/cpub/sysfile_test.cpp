/*
 * Checks the buffered file stream over plain, gzip and zstd files, then the zstd layer and a
 * wrapped reader on their own. Data is mostly written with write_file and read back with read_all
 * or lines_of, while slurp and spill look at or replace the raw bytes on disk behind the stream's
 * back. Errors travel through a status that the caller sets to 0 before a run of calls and tests
 * afterwards. Each test uses its own file names, so the order of the tests does not matter.
 */
#include "cpub/sysfile.h"
#include "cpub/syszstd.h"
#include "cpub/gio.h"
#include "stream_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using streamtest::Env;

namespace {
std::string path_of(const std::string &name) { return streamtest::tmpdir() + "/sysfile_" + name; }

std::string slurp(const std::string &path)
{
  // Binary mode keeps CR LF and packed bytes unchanged. A file that cannot be opened comes back as
  // an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spill(const std::string &path, const std::string &data)
{
  // The temporary stream is closed at the end of this statement, so the data is in the file before
  // a test opens it. Earlier contents are replaced.
  std::ofstream(path, std::ios::binary) << data;
}

sysfilet *open_read(sysenvt *env, const std::string &path, int32_t kind)
{
  sysfilet *s = nullptr;
  int32_t status = 0;
  // Text mode is off even for files written with it, because the line functions take CR LF as a
  // line end without it.
  sysfile_open(env, path.c_str(), 0, 1, 0, 0, kind, 0, &s, &status);
  EXPECT_EQ(status, 0) << path;
  return s;
}

void write_file(sysenvt *env, const std::string &path, int32_t kind, const std::string &data,
                int32_t text = 0, int32_t level = 6, int32_t append = 0)
{
  sysfilet *s = nullptr;
  int32_t status = 0;
  // Write is the negation of append, so exactly one of the mode flags is set, as the open call
  // demands.
  sysfile_open(env, path.c_str(), text, 0, !append, append, kind, level, &s, &status);
  // A failure here leaves only this helper; the calling test goes on.
  ASSERT_EQ(status, 0);
  // The data goes out as a C string, so a zero byte in it would end the write early.
  sysfile_putsstatus(s, data.c_str(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(sysfile_flush(s), 0);
  EXPECT_EQ(sysfile_close(&s), 0);
  EXPECT_EQ(s, nullptr);
}

// All lines of a stream by sysfile_getline, and the final status.
std::vector<std::string> lines_of(sysfilet *s, uint64_t max, int32_t &status)
{
  std::vector<std::string> lines;
  // The spare byte keeps the buffer non-empty even for a max of 0.
  std::vector<char> buf(max + 1);
  status = 0;
  for (;;) {
    uint64_t length = 0;
    sysfile_getline(s, max, &length, buf.data(), &status);
    // The status is tested before the line is stored. A last line without an end must therefore
    // arrive with status 0, and the end of the file is reported by the call after it.
    if (status != 0) break;
    lines.emplace_back(buf.data(), length);
  }
  return lines;
}

std::string read_all(sysenvt *env, const std::string &path, int32_t kind, int32_t &status)
{
  sysfilet *s = open_read(env, path, kind);
  std::string out;
  std::vector<char> buf(300000);
  // The loop appends the count returned by the same call that sets the status, so bytes delivered
  // together with an end or an error are kept.
  status = 0;
  while (status == 0) out.append(buf.data(), sysfile_readbytes(s, buf.data(), buf.size(), &status));
  sysfile_close(&s);
  return out;
}
}  // namespace

TEST(SysFile, OpenModesAndFailures)
{
  Env env;
  std::string path = path_of("modes.txt");
  spill(path, "x");
  // Exactly one of read, write and append has to be set, the name must be valid UTF-8 and the kind
  // known. These mistakes share status 2 with a file that cannot be opened.
  struct Case {
    const char *what;
    const char *name;
    int32_t read, write, append, kind, status;
  } cases[] = {
      {"read and write", path.c_str(), 1, 1, 0, 0, 2},
      {"neither", path.c_str(), 0, 0, 0, 0, 2},
      {"read and append", path.c_str(), 1, 0, 1, 0, 2},
      {"no name", nullptr, 1, 0, 0, 0, 2},
      {"not UTF-8", "bad\xff.txt", 1, 0, 0, 0, 2},
      {"missing file", "/no/such/dir/file", 1, 0, 0, 0, 2},
      {"unknown kind", path.c_str(), 1, 0, 0, 7, 2},
      {"plain read", path.c_str(), 1, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // The start value is a pointer that is not null, so finding null after a failure proves that
    // the open call reset it. The close below then has to accept null.
    sysfilet *s = reinterpret_cast<sysfilet *>(&env);
    int32_t status = 0;
    sysfile_open(env, c.name, 0, c.read, c.write, c.append, c.kind, 0, &s, &status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(s == nullptr, c.status != 0) << c.what;
    sysfile_close(&s);
  }
  sysfilet *s = nullptr;
  // A status that is already set makes the open call do nothing: 5 is kept although the arguments
  // are valid. This lets callers chain calls and test once.
  int32_t status = 5;
  sysfile_open(env, path.c_str(), 0, 1, 0, 0, 0, 0, &s, &status);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(s, nullptr);

  status = 0;
  const char16_t wide[] = u"sysfile_wide_\u00e9.txt";
  std::string dir = streamtest::tmpdir();
  // Copying byte by byte into 16-bit units is right only while the directory name is ASCII.
  std::u16string wpath(dir.begin(), dir.end());
  wpath += u"/";
  wpath += wide;
  sysfile_wopen(env, wpath.c_str(), 0, 0, 1, 0, 0, 0, &s, &status);
  ASSERT_EQ(status, 0);
  sysfile_puts(s, "wide");
  sysfile_close(&s);
  // U+00E9 has to appear in the file name as the UTF-8 bytes C3 A9.
  EXPECT_EQ(slurp(dir + "/sysfile_wide_\xc3\xa9.txt"), "wide");
}

TEST(SysFile, TextModeWritesCrLfOnlyThroughCharacterOutput)
{
  Env env;
  std::string path = path_of("text.txt");
  sysfilet *s = nullptr;
  int32_t status = 0;
  sysfile_open(env, path.c_str(), 1, 0, 1, 0, 0, 0, &s, &status);
  ASSERT_EQ(status, 0);
  // In text mode puts turns "a\nb" into "a\r\nb", the raw write adds "a\nb" as it is, printf gives
  // "|42\r\n" and putnewline one more "\r\n". Together these are the bytes compared below.
  EXPECT_EQ(sysfile_puts(s, "a\nb"), 0);
  sysfile_write(s, "a\nb", 1, 3, &status);
  EXPECT_EQ(sysfile_printf(s, "|%d\n", 42), 0);
  sysfile_putnewline(s, &status);
  sysfile_close(&s);
  EXPECT_EQ(slurp(path), "a\r\nba\nb|42\r\n\r\n");
  EXPECT_EQ(sysfile_rewind(s = open_read(env, path, 0)), 0);
  sysfile_close(&s);

  sysfile_open(env, path.c_str(), 0, 0, 1, 0, 0, 0, &s, &status);
  // Only a stream opened for reading can go back to its start.
  EXPECT_EQ(sysfile_rewind(s), 7);
  sysfile_close(&s);
}

TEST(SysFile, LargeWritesBypassTheBuffer)
{
  Env env;
  std::string path = path_of("large.bin");
  // With the three bytes of "abc" this makes 1048576, exactly one full buffer. The second string
  // is larger than the buffer, so it cannot be held in one piece.
  std::string room(1048576 - 3, 'r'), big = streamtest::pattern(3 * 1048576 + 5);
  sysfilet *s = nullptr;
  int32_t status = 0;
  sysfile_open(env, path.c_str(), 0, 0, 1, 0, 0, 0, &s, &status);
  sysfile_write(s, "abc", 1, 3, &status);
  sysfile_write(s, room.data(), 1, room.size(), &status);
  struct stat st;
  // The size is taken while the stream is open, so it counts only what has already left the
  // buffer.
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1048576);  // the buffer was exactly filled and written out
  sysfile_write(s, big.data(), 1, big.size(), &status);
  EXPECT_EQ(status, 0);
  sysfile_close(&s);
  EXPECT_TRUE(slurp(path) == "abc" + room + big);
}

TEST(SysFile, LineReadingOverEveryKindWithCrLf)
{
  Env env;
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "line " + std::to_string(i) + "\n";
  // The final line has no end and still counts, which makes 40001 lines.
  text += "last without end";
  for (int32_t kind : {SYSFILE_PLAIN, SYSFILE_GZIP, SYSFILE_ZSTD}) {
    std::string path = path_of("lines" + std::to_string(kind));
    // Text mode puts CR LF on disk, yet the lines below must come back without the CR.
    write_file(env, path, kind, text, 1);
    sysfilet *s = open_read(env, path, kind);
    int32_t status;
    std::vector<std::string> lines = lines_of(s, 64, status);
    EXPECT_EQ(status, SYSENV_ERR_EOF) << kind;
    ASSERT_EQ(lines.size(), 40001u) << kind;
    EXPECT_EQ(lines[0], "line 0");
    EXPECT_EQ(lines[39999], "line 39999");
    EXPECT_EQ(lines[40000], "last without end");

    // The stream has reached its end by now. Going back must clear that state and, for the packed
    // kinds, start unpacking afresh.
    EXPECT_EQ(sysfile_rewind(s), 0);
    char buf[16];
    status = 0;
    // Unlike sysfile_getline, this call keeps the line end, and gives CR LF as a single "\n".
    sysfile_readline(s, sizeof buf, buf, &status);
    EXPECT_STREQ(buf, "line 0\n") << kind;
    sysfile_close(&s);
  }
}

TEST(SysFile, LineEdges)
{
  Env env;
  std::string path = path_of("edges.txt");
  spill(path, "x\r\ny");
  sysfilet *s = open_read(env, path, 0);
  int32_t status;
  EXPECT_EQ(lines_of(s, 80, status), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(status, SYSENV_ERR_EOF);
  sysfile_close(&s);

  spill(path, "abcdefgh\nz\n");
  s = open_read(env, path, 0);
  // A limit of 4 leaves room for three characters. A longer line is handed out in pieces, "abc",
  // "def" and "gh", and no character is lost.
  EXPECT_EQ(lines_of(s, 4, status), (std::vector<std::string>{"abc", "def", "gh", "z"}));
  sysfile_rewind(s);
  char buf[8];
  status = 0;
  // One place is kept for "\n" and one for the terminator. With size 2 none is left for text, so
  // nothing is consumed and the next call still starts at "a".
  sysfile_readline(s, 2, buf, &status);
  EXPECT_STREQ(buf, "\n");
  // Size 5 holds three characters. The "\n" is added even though the line goes on, so a caller
  // cannot tell a piece from a whole line by it.
  sysfile_readline(s, 5, buf, &status);
  EXPECT_STREQ(buf, "abc\n");
  sysfile_readline(s, 5, buf, &status);
  EXPECT_STREQ(buf, "def\n");
  uint64_t length = 99;
  // With no room at all the length is set to 0 in place of the old 99, and the buffer is not
  // needed.
  sysfile_getline(s, 0, &length, buf, &status);
  EXPECT_EQ(length, 0u);
  sysfile_close(&s);

  spill(path, "123456");
  s = open_read(env, path, 0);
  status = 0;
  // Fewer elements than asked for is an error of its own kind, but the six that exist are
  // delivered and counted.
  EXPECT_EQ(sysfile_fread(s, buf, 1, 10, &status), 6u);
  EXPECT_EQ(status, SYSENV_ERR_SHORTREAD);
  EXPECT_EQ(std::string(buf, 6), "123456");
  sysfile_close(&s);
}

TEST(SysFile, CompressedRoundTripsLevelsAndMembers)
{
  Env env;
  std::string data = streamtest::words(2500000);
  for (int32_t kind : {SYSFILE_GZIP, SYSFILE_ZSTD}) {
    std::string path = path_of("round" + std::to_string(kind));
    write_file(env, path, kind, data);
    int32_t status;
    EXPECT_TRUE(read_all(env, path, kind, status) == data) << kind;
    EXPECT_EQ(status, SYSENV_ERR_EOF);

    // Appending adds a gzip member or a zstd frame; both are read.
    write_file(env, path, kind, "appended\n", 0, 6, 1);
    EXPECT_TRUE(read_all(env, path, kind, status) == data + "appended\n") << kind;
  }

  std::string a = path_of("lvl_a.gz"), b = path_of("lvl_b.gz");
  // Gzip levels above 9 act as 9: asking for 12 gives the same bytes.
  write_file(env, a, SYSFILE_GZIP, data, 0, 12);
  write_file(env, b, SYSFILE_GZIP, data, 0, 9);
  EXPECT_TRUE(slurp(a) == slurp(b));
  // For zstd the level passed to the open call makes no difference to the file: 1 and 19 give the
  // same bytes.
  write_file(env, a, SYSFILE_ZSTD, data, 0, 1);
  write_file(env, b, SYSFILE_ZSTD, data, 0, 19);
  EXPECT_TRUE(slurp(a) == slurp(b));
}

TEST(SysFile, DamagedOrTruncatedCompressedFilesAreReadErrors)
{
  Env env;
  std::string data = streamtest::pattern(400000);
  for (int32_t kind : {SYSFILE_GZIP, SYSFILE_ZSTD}) {
    std::string path = path_of("damage" + std::to_string(kind));
    write_file(env, path, kind, data);
    std::string packed = slurp(path);

    // Half of a packed file has no proper end, which must be told apart from a normal end of file.
    // What was unpacked before the cut has to be a true beginning of the data, however short.
    spill(path, packed.substr(0, packed.size() / 2));
    int32_t status;
    std::string got = read_all(env, path, kind, status);
    EXPECT_EQ(status, SYSENV_ERR_SHORTREAD) << "truncated " << kind;
    EXPECT_TRUE(data.compare(0, got.size(), got) == 0);

    std::string damaged = packed;
    // The change starts a third of the way in, so the header at the front stays valid and the
    // fault shows up in the packed data itself.
    for (size_t k = packed.size() / 3; k < packed.size() / 3 + 64; ++k) damaged[k] ^= 0x5A;
    spill(path, damaged);
    read_all(env, path, kind, status);
    EXPECT_EQ(status, SYSENV_ERR_SHORTREAD) << "damaged " << kind;
  }
}

// A device that takes no byte: the small write stays in the buffer, so the
// failure shows only when the stream is flushed and closed, and the close
// must say so for every kind. Closing a read stream, even one whose reading
// failed, is no failure.
TEST(SysFile, CloseReportsTheFailureOfTheLastBytes)
{
  Env env;
  struct stat st;
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  for (int32_t kind : {SYSFILE_PLAIN, SYSFILE_GZIP, SYSFILE_ZSTD}) {
    sysfilet *s = nullptr;
    int32_t status = 0;
    sysfile_open(env, "/dev/full", 1, 0, 1, 0, kind, 9, &s, &status);
    ASSERT_EQ(status, 0) << kind;
    sysfile_putsstatus(s, "name,run\n", &status);
    EXPECT_EQ(status, 0) << kind;
    EXPECT_EQ(sysfile_close(&s), SYSENV_ERR_SHORTWRITE) << kind;
    EXPECT_EQ(s, nullptr);
    sysfile_close(&s);  // a closed handle is left alone

    std::string path = path_of("closeread" + std::to_string(kind));
    write_file(env, path, kind, streamtest::pattern(100000));
    // The packed kinds are cut to 100 bytes so that reading them fails, while the plain file stays
    // whole and ends normally. The close afterwards must return 0 in both cases.
    if (kind != SYSFILE_PLAIN) spill(path, slurp(path).substr(0, 100));
    s = open_read(env, path, kind);
    std::vector<char> buf(200000);
    status = 0;
    while (status == 0) sysfile_readbytes(s, buf.data(), buf.size(), &status);
    EXPECT_EQ(status, kind == SYSFILE_PLAIN ? SYSENV_ERR_EOF : SYSENV_ERR_SHORTREAD) << kind;
    EXPECT_EQ(sysfile_close(&s), 0) << kind;
  }
}

TEST(SysFile, CompressedCStream)
{
  Env env;
  std::string path = path_of("raw.zst");
  // Levels below 1 are raised to 1 and those above 22 lowered to 22.
  struct {
    int32_t asked, used;
  } levels[] = {{0, 1}, {-2, 1}, {7, 7}, {30, 22}};
  for (auto l : levels) {
    // Every round replaces the file, so the reading part below unpacks the one written at level
    // 22.
    FILE *f = std::fopen(path.c_str(), "wb");
    syszstdt *z = syszstd_create(env, f, l.asked, 0);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(syszstd_level(z), l.used);
    EXPECT_EQ(syszstd_write(z, "hello", 5), 5);
    EXPECT_EQ(syszstd_close(z), 0);
  }
  FILE *f = std::fopen(path.c_str(), "rb");
  syszstdt *z = syszstd_create(env, f, 0, 1);
  char buf[64];
  EXPECT_EQ(syszstd_read(z, buf, sizeof buf), 5);
  // Zero bytes means the end, not an error, and the stream can be rewound from there.
  EXPECT_EQ(syszstd_read(z, buf, sizeof buf), 0);
  EXPECT_EQ(syszstd_rewind(z), 0);
  EXPECT_EQ(syszstd_read(z, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  syszstd_close(z);
}

TEST(SysFile, WrappedReader)
{
  Env env;
  // The text mixes CR LF, LF and a last line without an end; the stream must treat them as it does
  // for files.
  ZLM::IO::StringReader text("first\r\nsecond\nthird", env);
  sysfilet *s = nullptr;
  ASSERT_EQ(sysfile_wrapreader(env, &text, &s), 0);
  int32_t status;
  EXPECT_EQ(lines_of(s, 100, status), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(status, SYSENV_ERR_EOF);
  // A wrapped reader cannot go back and gives the same 7 as a write stream. Flushing has nothing
  // to do and succeeds, while writing is refused.
  EXPECT_EQ(sysfile_rewind(s), 7);
  EXPECT_EQ(sysfile_flush(s), 0);
  status = 0;
  sysfile_write(s, "x", 1, 1, &status);
  EXPECT_NE(status, 0);
  sysfile_close(&s);
  // The reader still belongs to the caller: closing the stream around it leaves it open.
  EXPECT_FALSE(text.is_closed());
}
