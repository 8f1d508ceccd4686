/*
 * Round-trips data in memory through the Zstandard reader and the zstd and gzip compressing output
 * buffers. Read tests compress a string, serve it through a StringReader and compare what comes
 * out; write tests push text into a stringbuf and decompress the result. The compressing tests
 * mostly run over a table of codecs, so both formats must meet the same rules for buffering,
 * completion and failure.
 */
#include "resmorph/convstream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>

#include "fixture.h"

namespace {

using namespace resmorph_test;
using resmorph::IOError;

std::string random_bytes(size_t n, unsigned seed)
{
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char &c : s) c = static_cast<char>(gen());
  return s;
}

// A read of 0 is the only end signal accepted here, so a reader that returned 0 too early would
// show up as a short result. The default piece straddles the 131072-byte buffer: 18 * 7000 is
// 126000, which leaves 5072 bytes for a nineteenth read.
std::string read_all(resmorph::Reader &r, size_t piece = 7000)
{
  std::string out;
  std::vector<char> buf(piece);
  for (size_t n; (n = r.read(buf.data(), buf.size())) > 0;) out.append(buf.data(), n);
  return out;
}

TEST(ZstdReader, EmptySourceIsAnEmptyStream)
{
  StringReader src("");
  resmorph::zstd::Reader z(src);
  char c;
  EXPECT_EQ(z.read(&c, 1), 0u);
  EXPECT_EQ(z.get(), -1);
  EXPECT_EQ(z.read(&c, 1), 0u);
}

TEST(ZstdReader, ZeroCountReadDoesNotTouchTheSource)
{
  StringReader src(zstd_compress("abc"));
  resmorph::zstd::Reader z(src);
  char c;
  EXPECT_EQ(z.read(&c, 0), 0u);
  // The counter shows that the empty read returned before fetching input, and the get() after it
  // that the stream was not marked as ended.
  EXPECT_EQ(src.reads, 0u);
  EXPECT_EQ(z.get(), 'a');
}

TEST(ZstdReader, InputWithoutFrameMagicFails)
{
  StringReader a("ZLMB not compressed at all");
  resmorph::zstd::Reader za(a);
  char c;
  EXPECT_THROW(za.read(&c, 1), resmorph::zstd::CompressionError);
  EXPECT_EQ(za.get(), -1);  // finished for good

  StringReader b("ZLMB not compressed at all");
  resmorph::zstd::Reader zb(b);
  EXPECT_THROW(zb.get(), resmorph::zstd::CompressionError);
}

// Sizes at and around the 131072-byte output buffer, read in pieces that
// do not divide it, and by single bytes.
TEST(ZstdReader, ReadsWholeStreams)
{
  // The last size leaves a partial buffer: two full ones hold 262144 bytes and 37857 remain.
  for (size_t n : {size_t{1}, size_t{131071}, size_t{131072}, size_t{262144}, size_t{300001}}) {
    const std::string data = random_bytes(n, static_cast<unsigned>(n));
    StringReader src(zstd_compress(data));
    resmorph::zstd::Reader z(src);
    EXPECT_EQ(read_all(z), data) << n;
  }
  const std::string data = random_bytes(140000, 5);
  StringReader src(zstd_compress(data));
  resmorph::zstd::Reader z(src);
  std::string got;
  // Random data of this length is bound to hold 0xFF bytes. get() must return them as 255, since a
  // sign-extended -1 would end this loop early.
  for (int c; (c = z.get()) >= 0;) got += static_cast<char>(c);
  EXPECT_EQ(got, data);
}

// A source that delivers little per read leaves blocks incomplete in the
// input buffer; a decompression step that yields nothing then is not the
// end of the stream.
TEST(ZstdReader, SourceDeliveringSmallPiecesReadsCompletely)
{
  std::string data = random_bytes(400000, 9);
  data += std::string(300000, 'z');
  StringReader src(zstd_compress(data), 1000);
  resmorph::zstd::Reader z(src);
  EXPECT_EQ(read_all(z), data);
}

TEST(ZstdReader, ConcatenatedFramesReadAsOneStream)
{
  // The empty middle frame yields no bytes although input follows it, so neither a frame's end nor
  // an empty result may end the stream.
  StringReader src(zstd_compress("first,") + zstd_compress("") + zstd_compress("second"));
  resmorph::zstd::Reader z(src);
  EXPECT_EQ(read_all(z), "first,second");
}

TEST(ZstdReader, TruncatedFrameFails)
{
  const std::string frame = zstd_compress(random_bytes(5000, 3));
  // The source now ends inside a frame, which must raise an error instead of passing the short
  // data off as complete.
  StringReader src(frame.substr(0, frame.size() - 10));
  resmorph::zstd::Reader z(src);
  EXPECT_THROW(read_all(z), resmorph::zstd::CompressionError);
}

// A destination that accepts a limited number of bytes in total.
class LimitedBuf : public std::streambuf {
public:
  explicit LimitedBuf(size_t limit) : limit_(limit) {}
  std::string data;

protected:
  // Stores what still fits and returns that count, the way a streambuf reports a short write: with
  // a limit of 100 and 60 bytes held, a write of 70 stores and returns 40. data never grows past
  // limit_, so the subtraction cannot wrap.
  std::streamsize xsputn(const char *s, std::streamsize n) override
  {
    const auto k = static_cast<std::streamsize>(std::min<size_t>(n, limit_ - data.size()));
    data.append(s, static_cast<size_t>(k));
    return k;
  }

private:
  size_t limit_;
};

// std::streambuf has no close(), so close casts back to the concrete class and must be given only
// a buffer made by the same entry.
struct Codec {
  const char *name;
  std::function<std::unique_ptr<std::streambuf>(std::streambuf *)> make;
  std::function<void(std::streambuf *)> close;
  std::function<std::string(std::string_view)> decompress;
};

const Codec codecs[] = {
    {"zstd",
     [](std::streambuf *d) { return std::make_unique<resmorph::zstd::outstreambuf>(d, 3); },
     [](std::streambuf *b) { static_cast<resmorph::zstd::outstreambuf *>(b)->close(); },
     zstd_decompress},
    {"gzip", [](std::streambuf *d) { return std::make_unique<resmorph::gzip::streambuf>(d, 3); },
     [](std::streambuf *b) { static_cast<resmorph::gzip::streambuf *>(b)->close(); }, gunzip},
};

// The first 65536 bytes only fill the put area; the next byte sends them to
// the compressor and lands in the emptied area; only destruction completes
// the stream.
TEST(CompressingBuffers, PutAreaBoundaryAndCompletion)
{
  for (const Codec &codec : codecs) {
    SCOPED_TRACE(codec.name);
    const std::string data = random_bytes(65537, 11);
    std::stringbuf dest;
    {
      auto buf = codec.make(&dest);
      std::ostream os(buf.get());
      os.write(data.data(), 65536);
      os.flush();
      EXPECT_EQ(dest.str().size(), 0u);
      os.put(data[65536]);
      EXPECT_THROW(codec.decompress(dest.str()), std::runtime_error);
    }
    EXPECT_EQ(codec.decompress(dest.str()), data);
  }
}

TEST(CompressingBuffers, EmptyOutputIsAValidEmptyStream)
{
  for (const Codec &codec : codecs) {
    SCOPED_TRACE(codec.name);
    std::stringbuf dest;
    // The returned pointer is discarded, so the buffer is destroyed within this statement, and
    // that writes the whole stream.
    codec.make(&dest);
    ASSERT_GT(dest.str().size(), 0u);
    EXPECT_EQ(codec.decompress(dest.str()), "");
  }
}

TEST(CompressingBuffers, ExplicitCloseCompletesOnce)
{
  for (const Codec &codec : codecs) {
    SCOPED_TRACE(codec.name);
    std::stringbuf dest;
    auto buf = codec.make(&dest);
    std::ostream os(buf.get());
    os << "some text";
    codec.close(buf.get());
    const std::string done = dest.str();
    EXPECT_EQ(codec.decompress(done), "some text");
    // Neither a second close nor the destructor may append anything to a finished stream.
    codec.close(buf.get());
    buf.reset();
    EXPECT_EQ(dest.str(), done);
  }
}

// A destination that stops taking bytes fails the close (and, through an
// output stream with badbit in its mask, the write) with IOError.
TEST(CompressingBuffers, RefusingDestinationRaisesIOError)
{
  const std::string data = random_bytes(200000, 13);
  for (const Codec &codec : codecs) {
    SCOPED_TRACE(codec.name);
    LimitedBuf none(0);
    auto a = codec.make(&none);
    EXPECT_THROW(codec.close(a.get()), IOError);

    LimitedBuf some(100);
    auto b = codec.make(&some);
    std::ostream os(b.get());
    // Without this mask the ostream would swallow the exception and only set badbit; with it the
    // original IOError is rethrown.
    os.exceptions(std::ios::badbit);
    EXPECT_THROW(os.write(data.data(), static_cast<std::streamsize>(data.size())), IOError);
    // An exception leaving a destructor would normally terminate the program, so destruction after
    // a failed write has to stay silent.
    EXPECT_NO_THROW(b.reset());
  }
}

TEST(ZstdOutput, LevelsAreClamped)
{
  for (int level : {-5, 0, 1, 22, 99}) {
    std::stringbuf dest;
    {
      resmorph::zstd::outstreambuf buf(&dest, level);
      std::ostream os(&buf);
      os << "level " << level;
    }
    EXPECT_EQ(zstd_decompress(dest.str()), "level " + std::to_string(level));
  }
}

}  // namespace
