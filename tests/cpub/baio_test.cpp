/*
 * Writes archives into a memory sink with ArchiveWriter and reads them back with ArchiveReader,
 * and compares some of them byte by byte with hand-built strings. A writer is filled entry by
 * entry: begin_entry names the item types, then one write or stream follows for each item, and
 * destroying the writer completes the archive, so the tests close its scope before they look at
 * the sink. A reader goes the same way through next_entry, next_value and read. Failures are told
 * apart by the number that the thrown error's line() returns, so the expected numbers are tied to
 * the places in the library that throw.
 */
#include "cpub/baio.h"
#include "stream_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ZLM;
using baio::ArchiveReader;
using baio::ArchiveWriter;
using baio::ValueType;
using streamtest::Env;
using streamtest::MemSink;
using streamtest::MemSource;

namespace {
// An archive reader over bytes, with a buffered reader of the given size.
struct Archive {
  // The buffered reader is built over source, so source has to be declared first: members are
  // initialised in declaration order.
  Archive(sysenvt *env, const std::string &bytes, uint64_t buffer = 65536)
      : source(env, bytes), buffered(source, buffer)
  {
  }
  MemSource source;
  IO::BufferedReader buffered;
};

// Turns an expected failure into a value that can be compared: the number carried by the
// IO::Error, or 0 when fn returns normally. An exception of another type passes through and fails
// the test.
template <class Fn>
int line_of(Fn &&fn)
{
  try {
    fn();
  } catch (const IO::Error &e) {
    return e.line();
  }
  return 0;
}

// Takes ints so that values above 127, such as 0xE0, can be listed without a narrowing error.
// Appending char by char keeps embedded zero bytes, which a C string literal would cut off.
std::string bytes(std::initializer_list<int> list)
{
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}
}  // namespace

TEST(BinaryArchive, RoundTripsEveryTypeSmallAndLarge)
{
  Env env;
  int8_t b = -5;
  int32_t i = -123456;
  uint64_t L = 0x0123456789ABCDEFull;
  float f = 3.25f;
  double d = -1.0 / 3.0;
  // 20000 doubles are 160000 bytes, more than either buffer size used below, so the array cannot
  // be served from one buffer fill.
  std::vector<double> many(20000);
  for (size_t k = 0; k < many.size(); ++k) many[k] = k * 0.5;
  std::vector<float> floats = {1.5f, -2.0f, 1e30f};
  std::string text = streamtest::words(100000);

  MemSink sink(env);
  {
    ArchiveWriter w(sink);
    w.begin_entry("scalars", "biLfd");
    w.write(&b, 1, 1);
    w.write(&i, 4, 1);
    w.write(&L, 8, 1);
    w.write(&f, 4, 1);
    w.write(&d, 8, 1);
    w.begin_entry("arrays", "[d[f[B[i");
    w.write(many.data(), 8, many.size());
    w.write(floats.data(), 4, floats.size());
    w.write_sv(text);
    // An array of no elements is still an item of the format and needs its own write; a null
    // pointer is accepted with count 0. It reads back as 0 bytes.
    w.write(nullptr, 4, 0);
    w.begin_entry("", "I");
    uint32_t one = 1;
    w.write(&one, 4, 1);
  }
  // With 16 bytes the buffer is smaller than the header of the first entry plus its values, so
  // items have to be put together across refills.
  for (uint64_t bufsize : {uint64_t(65536), uint64_t(16)}) {
    Archive a(env, sink.data, bufsize);
    ArchiveReader r(a.buffered);
    EXPECT_EQ(r.next_entry(), "biLfd");
    EXPECT_EQ(r.name(), "scalars");
    int8_t rb;
    int32_t ri;
    uint64_t rL;
    float rf;
    double rd;
    // The second field counts the array brackets: 0 for a plain b, 1 for [d.
    EXPECT_EQ(r.next_value(), (ValueType{baio::type_b, 0}));
    EXPECT_EQ(r.read(&rb, 1), 1u);
    EXPECT_EQ(r.next_value().code, baio::type_i);
    EXPECT_EQ(r.read(&ri, 4), 4u);
    r.next_value();
    r.read(&rL, 8);
    EXPECT_EQ(r.next_value(), (ValueType{baio::type_f, 0}));
    // Asks for 8 bytes although rf holds 4. The read stops at the end of the scalar, so only 4
    // bytes are delivered.
    EXPECT_EQ(r.read(&rf, 8), 4u);
    r.next_value();
    r.read(&rd, 8);
    EXPECT_EQ(r.next_value(), ValueType{});
    EXPECT_EQ(rb, b);
    EXPECT_EQ(ri, i);
    EXPECT_EQ(rL, L);
    EXPECT_EQ(rf, f);
    EXPECT_EQ(rd, d);

    EXPECT_EQ(r.next_entry(), "[d[f[B[i");
    EXPECT_EQ(r.next_value(), (ValueType{baio::type_d, 1}));
    std::vector<double> rmany(many.size() + 1);
    // The target has room for one element more than was stored; the return value, not the request,
    // tells the true length: 160000 of 160008 bytes.
    EXPECT_EQ(r.read(rmany.data(), 8 * rmany.size()), 8 * many.size());
    rmany.pop_back();
    EXPECT_EQ(rmany, many);
    r.next_value();
    std::vector<float> rfloats(3);
    EXPECT_EQ(r.read(rfloats.data(), 12), 12u);
    EXPECT_EQ(rfloats, floats);
    r.next_value();
    std::string rtext;
    r.read_all(rtext);
    EXPECT_TRUE(rtext == text);
    r.next_value();
    EXPECT_EQ(r.read(&ri, 4), 0u);

    EXPECT_EQ(r.next_entry(), "I");
    EXPECT_EQ(r.name(), "");
    EXPECT_EQ(r.next_entry(), "I");  // no value opened yet: the same entry
    r.next_value();
    uint32_t one = 0;
    r.read(&one, 4);
    EXPECT_EQ(one, 1u);
    r.next_value();
    // The end is reported in two steps: the first call gives an empty view with a non-null
    // pointer, later calls a null one.
    std::string_view end = r.next_entry();
    EXPECT_TRUE(end.empty() && end.data() != nullptr);
    EXPECT_EQ(r.next_entry().data(), nullptr);
  }
}

TEST(BinaryArchive, MagicEndMarkAndReversedByteOrder)
{
  Env env;
  MemSink sink(env);
  { ArchiveWriter w(sink); }
  // An archive without entries is the four magic bytes and the end mark, a zero name length and a
  // zero format length.
  EXPECT_EQ(sink.data, bytes({'Z', 'L', 'M', 'B', 0, 0}));
  EXPECT_EQ(sink.flushes, 1);

  // The magic read backwards announces reversed byte order. After the length byte 8 come 0 0 0 42
  // and 0 0 1 0, which are 42 and 256 with the highest byte first; the last two zeros are the end
  // mark.
  Archive reversed(env, "BMLZ" + bytes({1, 'x', 2, '[', 'i', 8, 0, 0, 0, 42, 0, 0, 1, 0, 0, 0}));
  ArchiveReader r(reversed.buffered);
  EXPECT_TRUE(r.reversed());
  EXPECT_EQ(r.next_entry(), "[i");
  r.next_value();
  int32_t v[2];
  EXPECT_EQ(r.read(v, 8), 8u);
  EXPECT_EQ(v[0], 42);
  EXPECT_EQ(v[1], 256);

  Archive shorter(env, "ZLM");
  EXPECT_EQ(line_of([&] { ArchiveReader x(shorter.buffered); }), 196);
  Archive other(env, "ZIP!");
  try {
    ArchiveReader x(other.buffered);
    FAIL();
  } catch (const baio::FormatError &e) {
    EXPECT_EQ(e.line(), 206);
    // The position reported is where the magic starts, not where reading stopped.
    EXPECT_EQ(e.position(), 0u);
  }
}

// The top three bits of the first byte say how many further length bytes follow, highest first. 31
// still fits in the one byte 0x1F; 32 becomes 0x20 0x20; 8192 becomes 0x40 and the two bytes 0x20
// 0x00.
TEST(BinaryArchive, CountedArrayPrefixes)
{
  Env env;
  struct Case {
    uint64_t length;
    std::string prefix;
  } cases[] = {{0, bytes({0})},
               {31, bytes({0x1F})},
               {32, bytes({0x20, 0x20})},
               {100, bytes({0x20, 0x64})},
               {8192, bytes({0x40, 0x20, 0x00})}};
  for (const Case &c : cases) {
    MemSink sink(env);
    std::string data(c.length, 'q');
    {
      ArchiveWriter w(sink);
      w.begin_entry("a", "[b");
      w.write_sv(data);
    }
    std::string head = "ZLMB" + bytes({1, 'a', 2, '[', 'b'});
    EXPECT_EQ(sink.data.substr(head.size(), c.prefix.size()), c.prefix) << c.length;
    // The 2 added at the end are the bytes of the end mark.
    EXPECT_EQ(sink.data.size(), head.size() + c.prefix.size() + c.length + 2);
  }
}

TEST(BinaryArchive, StreamArraysReadBackWhateverTheReadSizes)
{
  Env env;
  // 16396 doubles are 131168 bytes, exactly the three chunks 65534 + 65534 + 100. As 65534 is not
  // a multiple of 8, a double is split over each chunk border and the reader has to join it.
  std::vector<double> values(16396);
  for (size_t k = 0; k < values.size(); ++k) values[k] = k + 0.25;
  const char *raw = reinterpret_cast<const char *>(values.data());
  // 0xE0 takes the place of a length and starts a chunked array. Each chunk carries a two-byte
  // size, highest byte first.
  std::string archive = "ZLMB" + bytes({1, 's', 2, '[', 'd', 0xE0});
  size_t at = 0;
  for (uint32_t chunk : {65534u, 65534u, 100u}) {
    archive += bytes({int(chunk >> 8), int(chunk & 0xFF)});
    archive.append(raw + at, chunk);
    at += chunk;
  }
  // A chunk of size zero closes the array; the other two zeros are the end mark.
  archive += bytes({0, 0, 0, 0});

  for (uint64_t ask : {8u, 24u, 1000u, 200000u}) {
    Archive a(env, archive, 4096);
    ArchiveReader r(a.buffered);
    r.next_entry();
    EXPECT_EQ(r.next_value(), (ValueType{baio::type_d, 1}));
    std::string got, buf(ask, '\0');
    for (uint64_t n; (n = r.read(buf.data(), ask)) > 0;) got.append(buf.data(), n);
    EXPECT_EQ(got.size(), 131168u) << ask;
    EXPECT_TRUE(got == std::string(raw, 131168)) << ask;
    EXPECT_TRUE(r.next_entry().empty());
    EXPECT_EQ(r.next_entry().data(), nullptr);
  }

  // Writing the same bytes in one call must give the hand-built archive, which fixes the writer's
  // chunk size at 65534 as well.
  MemSink sink(env);
  {
    ArchiveWriter w(sink);
    w.begin_entry("s", "[d");
    IO::AbstractWriter &s = w.begin_stream(8);
    s.write_all(raw, 65534 * 2 + 100);
  }
  EXPECT_TRUE(sink.data == archive);
}

// The archives break at different stages, so one lambda runs the whole reading sequence and the
// number shows which check stopped it. In the short prefix case 0x40 promises two length bytes and
// one follows.
TEST(BinaryArchive, ReaderErrors)
{
  Env env;
  std::string magic = "ZLMB";
  struct Case {
    const char *what;
    std::string archive;
    int line;
  } cases[] = {
      {"byte length not a multiple of d", magic + bytes({1, 'a', 2, '[', 'd', 12}), 363},
      {"unknown type letter", magic + bytes({1, 'a', 1, 'x'}), 796},
      {"h is not read", magic + bytes({1, 'a', 1, 'h', 1, 2, 0, 0}), 121},
      {"h stream is not read", magic + bytes({1, 'a', 2, '[', 'h', 0xE0, 0, 2, 1, 2}), 146},
      {"short prefix", magic + bytes({1, 'a', 2, '[', 'b', 0x40, 1}), 351},
      {"short name", magic + bytes({5, 'a'}), 284},
      {"short chunk length", magic + bytes({1, 'a', 2, '[', 'b', 0xE0, 0}), 1022},
  };
  for (const Case &c : cases) {
    Archive a(env, c.archive);
    int line = line_of([&] {
      ArchiveReader r(a.buffered);
      r.next_entry();
      r.next_value();
      char buf[64];
      while (r.read(buf, sizeof buf) > 0) {
      }
    });
    EXPECT_EQ(line, c.line) << c.what;
  }

  // The only value is read in full, but no further entry or end mark follows, so the next header
  // cannot be read.
  Archive no_end(env, magic + bytes({1, 'a', 1, 'b', 7}));
  ArchiveReader r(no_end.buffered);
  r.next_entry();
  r.next_value();
  char v;
  r.read(&v, 1);
  EXPECT_EQ(line_of([&] { r.next_entry(); }), 288);

  // Both arrays are empty. read_all into a string refuses the four-byte elements of I, and moving
  // on to the next entry fails while the second array has not been opened.
  Archive two(env, magic + bytes({1, 'a', 4, '[', 'I', '[', 'b', 0, 0, 0, 0}));
  ArchiveReader t(two.buffered);
  t.next_entry();
  t.next_value();
  std::string s;
  EXPECT_EQ(line_of([&] { t.read_all(s); }), 251);
  EXPECT_EQ(line_of([&] { t.next_entry(); }), 271);

  Archive unread(env, magic + bytes({1, 'a', 1, 'i', 1, 2, 3, 4, 0, 0}));
  ArchiveReader u(unread.buffered);
  u.next_entry();
  u.next_value();
  u.read(&v, 1);  // less than one element: nothing is read
  // The four bytes of the scalar are still waiting, and the reader does not skip them silently.
  EXPECT_EQ(line_of([&] { u.next_value(); }), 938);
}

// Each case gets its own sink and writer, so a failed entry cannot influence the next case. The
// writer outlives the caught error and is destroyed with its entry incomplete.
TEST(BinaryArchive, WriterErrors)
{
  Env env;
  double d[2] = {1, 2};
  struct Case {
    const char *what;
    void (*run)(ArchiveWriter &, double *);
    int line;
  } cases[] = {
      {"element size differs", [](ArchiveWriter &w, double *d) { w.begin_entry("a", "[d");
         w.write(d, 4, 2); }, 727},
      {"scalar written with count 2", [](ArchiveWriter &w, double *d) { w.begin_entry("a", "d");
         w.write(d, 8, 2); }, 684},
      {"third write for two items", [](ArchiveWriter &w, double *d) { w.begin_entry("a", "[d[d");
         w.write(d, 8, 2); w.write(d, 8, 1); w.write(d, 8, 1); }, 679},
      {"finish after one of two items", [](ArchiveWriter &w, double *d) {
         w.begin_entry("a", "dd"); w.write(d, 8, 1); w.finish_entry(); }, 565},
      {"finish before any item", [](ArchiveWriter &w, double *) { w.begin_entry("a", "d");
         w.finish_entry(); }, 556},
      {"write without entry", [](ArchiveWriter &w, double *d) { w.write(d, 8, 1); }, 628},
      {"name of 256 bytes", [](ArchiveWriter &w, double *) {
         w.begin_entry_sv(std::string(256, 'n'), "d"); }, 597},
      {"stream of partial elements", [](ArchiveWriter &w, double *d) {
         w.begin_entry("a", "[d"); w.begin_stream(8).write_all(d, 5); w.finish_entry(); }, 924},
  };
  for (const Case &c : cases) {
    MemSink sink(env);
    ArchiveWriter w(sink);
    EXPECT_EQ(line_of([&] { c.run(w, d); }), c.line) << c.what;
  }

  MemSink sink(env);
  {
    ArchiveWriter w(sink);
    // The name length is stored in one byte, so 255 is the longest name that fits.
    w.begin_entry_sv(std::string(255, 'n'), "d");
    w.write(d, 8, 1);
    // An empty name with an empty format has the same two zero bytes as the end mark. The archive
    // is over for the reader, and a write to a later entry is refused.
    w.begin_entry("", "");
    w.begin_entry("late", "d");
    EXPECT_EQ(line_of([&] { w.write(d, 8, 1); }), 679);
  }
  Archive a(env, sink.data);
  ArchiveReader r(a.buffered);
  r.next_entry();
  EXPECT_EQ(r.name(), std::string(255, 'n'));
  r.next_value();
  double back;
  r.read(&back, 8);
  EXPECT_EQ(r.next_value(), ValueType{});
  EXPECT_TRUE(r.next_entry().empty());
  EXPECT_EQ(r.next_entry().data(), nullptr);
}

// Without the end mark a cut-off archive cannot be mistaken for a complete one; only the magic and
// the entry header are in the sink.
TEST(BinaryArchive, IncompleteEntryLeavesNoEndMark)
{
  Env env;
  MemSink sink(env);
  {
    ArchiveWriter w(sink);
    w.begin_entry("a", "dd");
  }
  EXPECT_EQ(sink.data, "ZLMB" + bytes({1, 'a', 2, 'd', 'd'}));
}
