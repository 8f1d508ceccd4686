/*
 * Checks the gzip and zstd writers and readers, and the output-stream adapter, against sources and
 * sinks held in memory. Two helpers compress a string and return the packed bytes, and a reader
 * template unpacks them with chosen piece and request sizes. The tests then join, cut or alter the
 * packed bytes to see what the readers accept and what they raise. Sinks with a size limit show
 * how a writer reports a target that takes too little.
 */
#include "cpub/zio.h"
#include "stream_fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZLM::IO;
using streamtest::Env;
using streamtest::MemSink;
using streamtest::MemSource;

namespace {
std::string gzip(sysenvt *env, const std::string &data, int level = 6)
{
  MemSink sink(env);
  GZipWriter w(sink, level);
  w.write_all(data.data(), data.size());
  // The result is copied out before the writer is destroyed, so without this close the copy would
  // lack whatever the destructor still had to write.
  w.close();
  return sink.data;
}

std::string zstd(sysenvt *env, const std::string &data, int level = 3)
{
  MemSink sink(env);
  ZSTDWriter w(sink, level);
  w.write_all(data.data(), data.size());
  w.close();
  return sink.data;
}

// Reads everything through a reader made over a source that delivers
// `piece` bytes at a time, asking `ask` bytes per read.
template <class R>
std::string inflate_all(sysenvt *env, const std::string &packed, uint64_t piece = 0,
                        uint64_t ask = 4096)
{
  MemSource src(env, packed, piece);
  R r(src);
  std::string out, buf(ask, '\0');
  for (;;) {
    uint64_t n = r.read(buf.data(), ask);
    // Only a count of 0 means the end; a read may return fewer bytes than asked, and just those
    // are appended.
    if (n == 0) break;
    out.append(buf.data(), n);
  }
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------
// gzip

TEST(GZip, RoundTripsSmallAndLargeDataWhateverThePieceSizes)
{
  Env env;
  std::string cases[] = {"", "abc", streamtest::words(300000), streamtest::pattern(200000)};
  for (const std::string &data : cases) {
    std::string packed = gzip(env, data);
    // A 10-byte header and an 8-byte trailer are there even for empty data.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(uint8_t(packed[0]), 0x1f);
    EXPECT_TRUE(inflate_all<GZipReader>(env, packed) == data) << data.size();
    // One-byte pieces and 7-byte requests split headers, codes and trailer across calls, so the
    // reader has to keep its state between them. Comparing inside EXPECT_TRUE keeps a failure from
    // printing the whole data.
    EXPECT_TRUE(inflate_all<GZipReader>(env, packed, 1, 7) == data) << data.size();
  }
}

TEST(GZip, ReadsAZlibWrappedStream)
{
  Env env;
  std::string data = streamtest::words(5000);
  uLongf len = compressBound(data.size());
  std::string packed(len, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(packed.data()), &len,
                      reinterpret_cast<const Bytef *>(data.data()), data.size(), 6),
            Z_OK);
  // compressBound gives only an upper limit and compress2 stores the real length in len; without
  // the trim, the unused tail would follow the stream as extra input.
  packed.resize(len);
  EXPECT_EQ(inflate_all<GZipReader>(env, packed), data);
}

TEST(GZip, ReadsEveryMemberOfAMultiMemberFile)
{
  Env env;
  std::string first = streamtest::words(100000), second = "tail of the second member\n";
  // The empty member in the middle yields no bytes, and the reader must go on past it instead of
  // reporting the end.
  std::string packed = gzip(env, first) + gzip(env, "") + gzip(env, second);
  EXPECT_TRUE(inflate_all<GZipReader>(env, packed) == first + second);
  EXPECT_TRUE(inflate_all<GZipReader>(env, packed, 5, 333) == first + second);
}

TEST(GZip, DamagedInputRaises)
{
  Env env;
  std::string packed = gzip(env, streamtest::words(100000));

  std::string cut = packed.substr(0, packed.size() / 2);
  try {
    inflate_all<GZipReader>(env, cut);
    FAIL();
  } catch (const GZipFormatError &e) {
    EXPECT_EQ(e.line(), 303);
  }
  // Losing 3 bytes damages only the trailer, yet the stream must still count as cut even though
  // its data is complete.
  EXPECT_THROW(inflate_all<GZipReader>(env, packed.substr(0, packed.size() - 3)), GZipFormatError);
  EXPECT_THROW(inflate_all<GZipReader>(env, ""), GZipFormatError);

  std::string flipped = packed;
  flipped[20] ^= 0x55;
  flipped[21] ^= 0x55;
  // The base class is expected because altered bits may show up while decoding or only at the
  // checksum.
  EXPECT_THROW(inflate_all<GZipReader>(env, flipped), Error);

  try {
    inflate_all<GZipReader>(env, packed + "garbage");
    FAIL();
  } catch (const GZipError &e) {
    EXPECT_EQ(e.code(), Z_DATA_ERROR);
    EXPECT_EQ(e.line(), 312);
  }
}

TEST(GZip, DestructionFinishesLikeClose)
{
  Env env;
  MemSink closed(env), destroyed(env);
  {
    GZipWriter w(closed, 6);
    w.write_cstring("abc");
    w.close();
  }
  {
    // This writer is never closed, so leaving the scope has to finish the stream. The comparison
    // comes after both scopes, which also shows that destruction adds nothing after an explicit
    // close.
    GZipWriter w(destroyed, 6);
    w.write_cstring("abc");
  }
  EXPECT_EQ(closed.data, destroyed.data);
  EXPECT_EQ(inflate_all<GZipReader>(env, destroyed.data), "abc");
}

TEST(GZip, ShortTargetWhileFinishingRaises)
{
  Env env;
  MemSink sink(env, 0, 10);
  GZipWriter w(sink, 6);
  // This write stands outside the expectation, so it must not raise; the shortage appears when
  // close finishes the stream, which needs more than the 10 bytes allowed.
  w.write_cstring("some text that will not fit in ten bytes once compressed");
  EXPECT_THROW(w.close(), Error);
}

// ---------------------------------------------------------------------------
// zstd

TEST(ZSTD, RoundTripsSmallAndLargeData)
{
  Env env;
  std::string cases[] = {"", "abc", streamtest::words(400000), streamtest::pattern(300000)};
  for (const std::string &data : cases) {
    std::string packed = zstd(env, data);
    EXPECT_TRUE(inflate_all<ZSTDReader>(env, packed) == data) << data.size();
    EXPECT_TRUE(inflate_all<ZSTDReader>(env, packed, 1000, 100001) == data) << data.size();
  }
}

TEST(ZSTD, ReadsFramesOneAfterTheOther)
{
  Env env;
  std::string a = streamtest::words(200000), b = "second frame";
  EXPECT_TRUE(inflate_all<ZSTDReader>(env, zstd(env, a) + zstd(env, b)) == a + b);
  // An empty source is a valid end here, whereas the gzip reader raises on it.
  EXPECT_EQ(inflate_all<ZSTDReader>(env, ""), "");
}

TEST(ZSTD, TruncatedOrDamagedInputRaises)
{
  Env env;
  std::string data = streamtest::pattern(300000);
  std::string packed = zstd(env, data);
  // The cuts fall inside the 4-byte frame magic, halfway, and one byte before the end.
  for (size_t keep : {size_t(3), packed.size() / 2, packed.size() - 1}) {
    EXPECT_THROW(inflate_all<ZSTDReader>(env, packed.substr(0, keep)),
                 CompressedStreamPrematureEOFError)
        << keep;
  }
  // A complete first frame followed by a cut second one.
  EXPECT_THROW(inflate_all<ZSTDReader>(env, zstd(env, "x") + packed.substr(0, 100)),
               CompressedStreamPrematureEOFError);

  std::string damaged = packed;
  damaged[0] ^= 0x01;
  EXPECT_THROW(inflate_all<ZSTDReader>(env, damaged), ZSTDError);
  damaged = packed;
  damaged[packed.size() / 2] ^= 0x01;  // inside stored data: found by the frame checksum
  EXPECT_THROW(inflate_all<ZSTDReader>(env, damaged), ZSTDError);
  EXPECT_THROW(inflate_all<ZSTDReader>(env, packed + "junk!"), ZSTDError);
}

TEST(ZSTD, LevelIsClampedAndCompressionChecked)
{
  Env env;
  MemSink sink(env);
  struct {
    int asked, used;
  } levels[] = {{-5, 1}, {0, 1}, {3, 3}, {22, 22}, {30, 22}};
  for (auto l : levels) EXPECT_EQ(ZSTDWriter(sink, l.asked).level(), l.used) << l.asked;

  MemSink small(env, 0, 50);
  std::string data = streamtest::pattern(500000);
  ZSTDWriter w(small, 3);
  // Either call may be the one that meets the 50-byte limit, so both stand inside the expectation.
  EXPECT_THROW(
      {
        w.write_all(data.data(), data.size());
        w.close();
      },
      InvalidStreamWriteException);
}

// ---------------------------------------------------------------------------
// Output-stream adapter

TEST(StreamAdapter, PutAreaDrainsWhenFullAndAtFlush)
{
  Env env;
  MemSink sink(env);
  {
    ZLM::IO::ostream os(sink);
    for (int i = 0; i < 70000; ++i) os.put(static_cast<char>('a' + i % 26));
    // The buffer has drained once, at 65536 bytes; the other 4464 reach the sink when the stream
    // is destroyed. The position counts them already.
    EXPECT_EQ(sink.data.size(), 65536u);
    EXPECT_EQ(os.position(), 70000u);
  }
  EXPECT_EQ(sink.data.size(), 70000u);
  std::string expected;
  for (int i = 0; i < 70000; ++i) expected += static_cast<char>('a' + i % 26);
  EXPECT_TRUE(sink.data == expected);

  MemSink flushed(env);
  ZLM::IO::ostream os(flushed);
  os << "x = " << 42 << '\n';
  os.flush();
  EXPECT_EQ(flushed.data, "x = 42\n");
}
