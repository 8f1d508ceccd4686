/*
 * Checks the tar writer and reader on archives held in memory. The layout tests compare the raw
 * 512-byte blocks, the others read back what archive_of wrote or damage a header first. Failures
 * are told apart by the number the error's line() gives, so an expected number stands for one
 * particular check in the tar code and changes when that check moves.
 */
#include "cpub/tarfile.h"
#include "stream_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ZLM;
using namespace ZLM::tarfile;
using streamtest::Env;
using streamtest::MemSink;
using streamtest::MemSource;

namespace {
template <class Fn>
int line_of(Fn &&fn)
{
  // Zero means that nothing was thrown. Exceptions other than IO::Error pass through and fail the
  // test.
  try {
    fn();
  } catch (const IO::Error &e) {
    return e.line();
  }
  return 0;
}

std::string field(const std::string &block, size_t offset, size_t width)
{
  return block.substr(offset, width);
}

void reseal(std::string &block)
{
  uint8_t b[512];
  std::memcpy(b, block.data(), 512);
  char sum[8];
  // Seven octal digits and the terminator fill the eight bytes. The largest possible sum, 512 *
  // 255 = 130560, is 377000 in octal, so it fits.
  std::snprintf(sum, sizeof sum, "%07o", static_cast<unsigned>(header_checksum(b)));
  std::memcpy(&block[148], sum, 8);
}

std::string archive_of(sysenvt *env, std::initializer_list<std::pair<std::string, std::string>> entries)
{
  // The sink is declared outside the writer's scope, so the writer is gone before the data is
  // returned.
  MemSink sink(env);
  {
    TarWriter w(sink);
    for (const auto &[name, data] : entries) {
      // The size has to be announced before the data. Beginning the next entry finishes the one
      // before, so no entry is closed by hand.
      w.begin_entry(name, 0600, 1001, 1001, "zolma", "solver", data.size());
      w.write(data.data(), data.size());
    }
    w.close();
  }
  return sink.data;
}
}  // namespace

TEST(TarArchive, LayoutOfEntriesAndEnd)
{
  Env env;
  std::string tar = archive_of(env, {{"Task/INFO", "0123456789"}});
  // One header block, one data block for the ten bytes, and two zero blocks that mark the end.
  ASSERT_EQ(tar.size(), 512u + 512u + 1024u);
  EXPECT_EQ(tar.substr(512, 10), "0123456789");
  // The data ends at 512 + 10 = 522, so 502 zero bytes pad its block before the end mark.
  EXPECT_EQ(tar.substr(522), std::string(502 + 1024, '\0'));
  EXPECT_EQ(archive_of(env, {}), std::string(1024, '\0'));

  // The destructor writes the end blocks when close was not called.
  MemSink unclosed(env);
  { TarWriter w(unclosed); }
  EXPECT_EQ(unclosed.data, std::string(1024, '\0'));
}

TEST(TarArchive, HeaderFields)
{
  TarHeader h;
  std::string longname(120, 'n');
  // Index 99 is the last place in the 100-byte name field, so the Z shows where the name is cut.
  // The field then has no terminator, and the prefix field stays empty.
  longname[99] = 'Z';
  h.name = longname;
  // 384 is 0600 in octal; the ids 1001 become 1751.
  h.mode = 384;
  h.uid = 1001;
  h.gid = 1001;
  // This is 2^29 - 1, the largest size written in octal digits. One more switches the field to
  // base 256.
  h.size = 536870911;
  h.uname = "a-rather-long-user-name-of-32-ch";
  h.gname = "solver";
  uint8_t raw[512];
  build_header(raw, h, 1700000000);
  std::string b(reinterpret_cast<char *>(raw), 512);
  EXPECT_EQ(field(b, 0, 100), std::string(99, 'n') + "Z");
  EXPECT_EQ(field(b, 100, 8), std::string("0000600\0", 8));
  EXPECT_EQ(field(b, 108, 8), std::string("0001751\0", 8));
  EXPECT_EQ(field(b, 124, 12), std::string("03777777777\0", 12));
  EXPECT_EQ(field(b, 136, 12), std::string("14524770400\0", 12));
  EXPECT_EQ(field(b, 257, 8), "ustar 00");
  EXPECT_EQ(field(b, 265, 32), "a-rather-long-user-name-of-32-ch");
  EXPECT_EQ(field(b, 345, 155), std::string(155, '\0'));
  unsigned stored;
  std::sscanf(b.c_str() + 148, "%o", &stored);
  EXPECT_EQ(stored, static_cast<unsigned>(header_checksum(raw)));

  h.size = 536870912;
  build_header(raw, h, 1);
  // The first byte 0x80 marks a binary size, stored with the highest byte first: 536870912 is
  // 0x20000000, so byte 132 holds 0x20.
  EXPECT_EQ(raw[124], 0x80);
  for (int k = 125; k <= 131; ++k) EXPECT_EQ(raw[k], 0) << k;
  EXPECT_EQ(std::string(reinterpret_cast<char *>(raw) + 132, 4), std::string("\x20\0\0\0", 4));

  // The reader takes the base-256 size back.
  Env env;
  MemSource src(env, std::string(reinterpret_cast<char *>(raw), 512));
  TarReader r(src);
  const TarHeader *got = r.next_entry(false);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->size, 536870912u);
  EXPECT_EQ(got->name, std::string(99, 'n') + "Z");
  EXPECT_EQ(got->mode, 384u);
  EXPECT_EQ(got->uname, "a-rather-long-user-name-of-32-ch");
}

TEST(TarArchive, RoundTripWithSkipsAndExactReads)
{
  Env env;
  std::string big = streamtest::pattern(300001), block(1024, 'b');
  std::string tar = archive_of(env, {{"Task/INFO", "0123456789"},
                                     {"Task/data/A", big},
                                     {"empty", ""},
                                     {"blocks", block}});
  for (uint64_t piece : {uint64_t(0), uint64_t(100)}) {
    MemSource src(env, tar, piece);
    TarReader r(src);
    // Before the first entry there is no header, and reading gives 0 bytes instead of an error.
    EXPECT_EQ(r.current(), nullptr);
    char buf[20];
    EXPECT_EQ(r.read(buf, 20), 0u);

    const TarHeader *h = r.next_entry(false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->name, "Task/INFO");
    EXPECT_EQ(h->size, 10u);
    EXPECT_EQ(h->uid, 1001u);
    EXPECT_EQ(h->uname, "zolma");
    r.read_exact(buf, 5);
    // Five of ten bytes are unread, so moving on without permission to skip is refused. The reader
    // stays usable: the next call skips the other five and the padding.
    EXPECT_EQ(line_of([&] { r.next_entry(false); }), 484);
    EXPECT_EQ(r.next_entry(true)->name, "Task/data/A");
    std::string data;
    std::string chunk(7000, '\0');
    for (uint64_t n; (n = r.read(chunk.data(), chunk.size())) > 0;) data.append(chunk.data(), n);
    EXPECT_TRUE(data == big);
    // The big entry was read to its end, so skipping need not be allowed. The padding after it, 31
    // bytes here, does not count as unread data.
    EXPECT_EQ(r.next_entry(false)->size, 0u);
    EXPECT_EQ(r.next_entry(false)->name, "blocks");
    // Zero means success: 20 of the 1024 bytes are read and the next call skips the rest.
    EXPECT_EQ(line_of([&] { r.read_exact(buf, 20); }), 0);
    EXPECT_EQ(r.next_entry(true), nullptr);
    // The end is lasting; asking again gives null once more.
    EXPECT_EQ(r.next_entry(true), nullptr);
  }

  // An archive whose end blocks are missing ends after the last padding.
  MemSource cut(env, tar.substr(0, tar.size() - 1024));
  TarReader r(cut);
  int n = 0;
  while (r.next_entry(true)) ++n;
  EXPECT_EQ(n, 4);
}

TEST(TarArchive, ReaderErrors)
{
  Env env;
  std::string tar = archive_of(env, {{"Task/INFO", "0123456789"}});
  std::string header = tar.substr(0, 512);

  std::string spaced = header;
  // Byte 107 is the last of the mode field. The sum is made valid again so that the mode check
  // fails and not the checksum.
  spaced[107] = ' ';
  reseal(spaced);
  std::string bad_sum = header;
  // The sum is deliberately left as it was, so it no longer fits the name.
  bad_sum[0] = 'X';
  std::string garbage(512, 'g');

  struct Case {
    const char *what;
    std::string archive;
    int line;
  } cases[] = {
      {"mode digits followed by a space", spaced + tar.substr(512), 562},
      {"checksum does not match", bad_sum + tar.substr(512), 550},
      {"header cut after 300 bytes", header.substr(0, 300), 505},
      {"block neither a header nor zero", garbage, 543},
      {"zero block then a partial block", std::string(512, '\0') + "abc", 524},
      {"zero block then a header", std::string(512, '\0') + header, 529},
  };
  for (const Case &c : cases) {
    MemSource src(env, c.archive);
    TarReader r(src);
    EXPECT_EQ(line_of([&] { r.next_entry(true); }), c.line) << c.what;
  }

  MemSource src(env, tar);
  TarReader r(src);
  r.next_entry(false);
  char buf[20];
  EXPECT_EQ(line_of([&] { r.read_exact(buf, 20); }), 431);

  MemSource bad(env, garbage);
  TarReader failed(bad);
  EXPECT_THROW(failed.next_entry(true), TarFormatError);
  // A reader that has failed stays failed: the second call raises a different error instead of
  // reading on from an unknown position.
  EXPECT_EQ(line_of([&] { failed.next_entry(true); }), 467);
}

TEST(TarArchive, WriterReportsMissingAndExcessData)
{
  Env env;
  {
    MemSink sink(env);
    TarWriter w(sink);
    w.begin_entry("ten", 0600, 0, 0, "", "", 10);
    // The eleventh byte exceeds the announced size, so the write is refused.
    EXPECT_THROW(w.write("01234567890", 11), IO::InvalidStreamWriteException);
  }
  {
    MemSink sink(env);
    TarWriter w(sink);
    TarEntryWriter &e = w.begin_entry("ten", 0600, 0, 0, "", "", 10);
    e.write_all("01234", 5);
    EXPECT_THROW(e.close(), TarEntryIncompleteError);
  }
  {
    MemSink sink(env);
    TarWriter w(sink);
    w.begin_entry("ten", 0600, 0, 0, "", "", 10);
    w.write("01234", 5);
    EXPECT_THROW(w.begin_entry("next", 0600, 0, 0, "", "", 1), TarEntryIncompleteError);
    // The failed attempt above spoils the writer, so the same call now stops at an earlier check
    // with its own number.
    EXPECT_EQ(line_of([&] { w.begin_entry("next", 0600, 0, 0, "", "", 1); }), 276);
  }
  {
    MemSink sink(env);
    TarWriter w(sink);
    w.begin_entry("ten", 0600, 0, 0, "", "", 10);
    w.write("01234", 5);
    EXPECT_THROW(w.close(), TarEntryIncompleteError);
  }
  {
    // The limit lets the header and the padded data block through and is reached within the end
    // blocks, so the error has to come out of close.
    MemSink sink(env, 0, 512 + 512 + 100);
    TarWriter w(sink);
    w.begin_entry("one", 0600, 0, 0, "", "", 1);
    w.write("x", 1);
    EXPECT_THROW(w.close(), IO::Error);
  }
  {
    // Not even the header fits. The writer's destructor still runs after such a failure and must
    // not throw.
    MemSink sink(env, 0, 100);
    TarWriter w(sink);
    EXPECT_THROW(w.begin_entry("one", 0600, 0, 0, "", "", 1), IO::Error);
  }
}
