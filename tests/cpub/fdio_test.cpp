/*
 * Checks file streams against real files, and the asynchronous reader and writer against in-memory
 * sources and sinks that can deliver small pieces or fail at a chosen byte. The asynchronous
 * streams work through a background worker, so the tests look at when a failure surfaces as well
 * as at the bytes moved. Sources and sinks are declared before the streams that use them and
 * therefore outlive them.
 */
#include "cpub/fdio.h"
#include "stream_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace ZLM::IO;
using streamtest::Env;
using streamtest::MemSink;
using streamtest::MemSource;

namespace {
std::string slurp(const std::string &path)
{
  // A file that cannot be opened yields an empty string, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
constexpr uint64_t MiB = 1048576;
}  // namespace

TEST(FileStreams, WriteAppendAndReadBack)
{
  Env env;
  std::string path = streamtest::tmpdir() + "/fdio_append.bin";
  {
    // Never closed explicitly: leaving the block has to bring the bytes to the file. Opening
    // without the append flag also discards what an earlier run left under this name.
    FileWriter w(env, path.c_str());
    w.write_cstring("first");
  }
  {
    FileWriter w(env, path.c_str(), true);
    w.write_cstring("+second");
    w.close();
  }
  EXPECT_EQ(slurp(path), "first+second");
  {
    FileWriter w(env, path.c_str());
    w.write_cstring("new");
  }
  FileReader r(env, path.c_str());
  std::string s;
  r.read_to_string(s);
  EXPECT_EQ(s, "new");
  r.close();
}

TEST(FileStreams, OpenFailuresNameTheirLine)
{
  Env env;
  std::string missing = streamtest::tmpdir() + "/no/such/file";
  try {
    FileReader r(env, missing.c_str());
    FAIL();
  } catch (const FileOpenError &e) {
    // Reader and writer failures carry different lines, 79 here and 141 below, so the expected
    // numbers have to follow the core when they change there.
    EXPECT_EQ(e.line(), 79);
    EXPECT_STREQ(e.file(), "src/cpub/fdio");
  }
  try {
    FileWriter w(env, missing.c_str());
    FAIL();
  } catch (const FileOpenError &e) {
    EXPECT_EQ(e.line(), 141);
  }
}

TEST(AsyncReader, EmptySourceEndsAtOnce)
{
  Env env;
  MemSource src(env, "");
  AsyncReader *r = new AsyncReader(src);
  char buf[8];
  EXPECT_EQ(r->read(buf, 8), 0u);
  EXPECT_TRUE(r->has_ended());
  r->release();
}

TEST(AsyncReader, DeliversEverythingInOrderWhateverTheReadSizes)
{
  Env env;
  std::string data = streamtest::pattern(3 * MiB + 12345);
  for (uint64_t piece : {uint64_t(0), uint64_t(70001)}) {
    MemSource src(env, data, piece);
    AsyncReader r(src);
    std::string got;
    std::vector<char> buf(300000);
    // No size may exceed the 300000 bytes of buf. The mix crosses internal buffer borders at
    // uneven places.
    uint64_t sizes[] = {1, 7, 4096, 299999, 65536, 1000};
    for (int i = 0;; ++i) {
      uint64_t n = r.read(buf.data(), sizes[i % 6]);
      if (n == 0) break;
      got.append(buf.data(), n);
    }
    // Compared as a plain truth value, so a mismatch does not print megabytes.
    EXPECT_TRUE(got == data) << "piece " << piece;
  }
}

TEST(AsyncReader, SourceFailureArrivesAfterTheCompletedBuffer)
{
  Env env;
  MemSource src(env, streamtest::pattern(2 * MiB), 0, 3 * MiB / 2);
  AsyncReader r(src);
  std::string got;
  char buf[65536];
  EXPECT_THROW(
      {
        for (;;) {
          uint64_t n = r.read(buf, sizeof buf);
          if (n == 0) break;
          got.append(buf, n);
        }
      },
      AsyncIOError);
  // The source fails at 1.5 MiB: the first full MiB is delivered, the half-filled second one is
  // not.
  EXPECT_EQ(got.size(), MiB);
  EXPECT_TRUE(r.has_ended());
}

TEST(AsyncReader, DestroyedBeforeTheEndStopsItsWorker)
{
  Env env;
  MemSource src(env, streamtest::pattern(5 * MiB), 4096);
  {
    AsyncReader r(src);
    char buf[10];
    EXPECT_EQ(r.read(buf, 10), 10u);
    r.close();
  }
  // The source is read in pieces of 4096 bytes, so the worker can stop between two of them.
  EXPECT_LT(src.offset, 5 * MiB);
}

TEST(AsyncWriter, WritesEverythingAndFlushesOnce)
{
  Env env;
  MemSink small(env);
  {
    AsyncWriter w(small);
    w.write("0123456789", 10);
  }
  EXPECT_EQ(small.data, "0123456789");
  EXPECT_EQ(small.flushes, 1);
  EXPECT_EQ(small.closes, 0);

  std::string data = streamtest::pattern(3 * MiB + 17);
  MemSink big(env, 100000);
  AsyncWriter *w = new AsyncWriter(big);
  // Four pieces of 777777 bytes and a last one of 34637. The sink takes at most 100000 bytes per
  // write, so the worker must carry on after short writes.
  for (uint64_t at = 0; at < data.size(); at += 777777)
    w->write_all(data.data() + at, std::min<uint64_t>(777777, data.size() - at));
  w->close();
  EXPECT_TRUE(big.data == data);
  EXPECT_EQ(big.flushes, 1);
  w->release();
  EXPECT_EQ(big.flushes, 1);
}

TEST(AsyncWriter, TargetFailureIsReportedAtTheNextWriteOrClose)
{
  Env env;
  std::string data = streamtest::pattern(2 * MiB + 1);

  MemSink sink(env, 0, 100);
  AsyncWriter w(sink);
  EXPECT_THROW(w.write(data.data(), data.size()), AsyncIOError);
  EXPECT_TRUE(w.has_failed());
  // The failure itself is reported once as AsyncIOError; later writes are refused with another
  // type.
  EXPECT_THROW(w.write("x", 1), InvalidStreamWriteException);

  MemSink quiet(env, 0, 100);
  AsyncWriter v(quiet);
  // 1000 bytes are merely buffered, so the sink's limit of 100 shows up only at close.
  v.write(data.data(), 1000);
  EXPECT_THROW(v.close(), AsyncIOError);
  EXPECT_EQ(quiet.data.size(), 100u);

  // The background write may already have failed while the write call was
  // still handing data over; then that call reports it, else the flush.
  MemSink raising(env, 0, 0, true);
  {
    AsyncWriter u(raising);
    bool reported = false;
    try {
      u.write(data.data(), MiB + 1);
    } catch (const AsyncIOError &) {
      reported = true;
    }
    if (!reported) EXPECT_THROW(u.flush(), AsyncIOError);
  }
}
