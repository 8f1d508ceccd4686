/*
 * Checks the stream classes from the common base behaviour outwards to the callback, buffered,
 * fixed-size and string streams. The in-memory source records the size of each request in asks,
 * and the sink records its writes, flushes and closes, so the tests can pin down how often a
 * wrapper goes to its target as well as which bytes arrive. Exact request lists are therefore part
 * of the expected behaviour: a change of block size or one extra read breaks them.
 */
#include "cpub/gio.h"
#include "stream_fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZLM::IO;
using streamtest::Env;
using streamtest::MemSink;
using streamtest::MemSource;

// ---------------------------------------------------------------------------
// Bases

TEST(StreamBase, ReaderStopsCallingTheHookOnceEnded)
{
  Env env;
  MemSource src(env, "abc");
  char buf[8];
  // A request for zero bytes must not reach the source, nor be mistaken for its end.
  EXPECT_EQ(src.read(buf, 0), 0u);
  EXPECT_TRUE(src.asks.empty());
  EXPECT_FALSE(src.has_ended());

  EXPECT_EQ(src.read_full(buf, 8), 3u);
  EXPECT_TRUE(src.has_ended());
  // From here on the number of requests has to stand still, whichever read method is used.
  size_t calls = src.asks.size();
  std::string text;
  EXPECT_EQ(src.read(buf, 8), 0u);
  EXPECT_EQ(src.read_full(buf, 8), 0u);
  src.read_to_string(text);
  EXPECT_EQ(src.asks.size(), calls);
  EXPECT_EQ(src.bytes_read(), 3u);
}

TEST(StreamBase, ReadToStringWorksInBlocksAndStopsAtTheLimit)
{
  Env env;
  std::string data = streamtest::pattern(2500);
  MemSource all(env, data);
  std::string text = "x";
  all.read_to_string(text);
  EXPECT_EQ(text, "x" + data);
  // The 2500 bytes come as 1024, 1024 and 452, and a fourth request returns zero. A short read
  // alone does not count as the end.
  EXPECT_EQ(all.asks, (std::vector<uint64_t>{1024, 1024, 1024, 1024}));

  MemSource part(env, data);
  std::string head;
  part.read_to_string(head, 1500);
  EXPECT_EQ(head, data.substr(0, 1500));
  // Stopping at the limit leaves the reader usable, with 1000 bytes still to come.
  EXPECT_FALSE(part.has_ended());
}

TEST(StreamBase, HookExceptionEndsReaderAndFailsWriter)
{
  Env env;
  MemSource src(env, "abcdef", 0, 2);
  char buf[8];
  EXPECT_THROW(src.read(buf, 8), std::runtime_error);
  EXPECT_TRUE(src.has_ended());

  MemSink sink(env, 0, 0, true);
  EXPECT_THROW(sink.write("a", 1), std::runtime_error);
  EXPECT_TRUE(sink.has_failed());
}

TEST(StreamBase, WriteStateRules)
{
  Env env;
  MemSink open(env);
  // Empty writes succeed without reaching the sink, but only while the stream is open; after close
  // even these are refused.
  EXPECT_EQ(open.write("", 0), 0u);
  EXPECT_TRUE(open.write_cstring(""));
  EXPECT_TRUE(open.writes.empty());

  open.close();
  // The second close must do nothing, so the flush and close counts stay at 1.
  open.close();
  EXPECT_EQ(open.flushes, 1);
  EXPECT_EQ(open.closes, 1);
  try {
    open.write("", 0);
    FAIL();
  } catch (const InvalidStreamWriteException &e) {
    EXPECT_EQ(e.line(), 112);
    EXPECT_STREQ(e.what(), "IO::InvalidStreamWriteException");
  }

  MemSink full(env, 0, 3);
  try {
    // The sink takes three bytes and then no more. What was accepted stays written, and the
    // exception tells that the rest was not.
    full.write_all("abcdef", 6);
    FAIL();
  } catch (const InvalidStreamWriteException &e) {
    EXPECT_EQ(e.line(), 123);
  }
  EXPECT_TRUE(full.has_failed());
  EXPECT_EQ(full.data, "abc");
  // Flushing a failed writer neither throws nor reaches the sink.
  full.flush();
  EXPECT_EQ(full.flushes, 0);
}

TEST(StreamBase, CopyFromReadsInBlocks)
{
  Env env;
  std::string data = streamtest::pattern(10000);
  MemSource src(env, data);
  MemSink sink(env, 1000);
  EXPECT_EQ(sink.copy_from(src), 10000u);
  EXPECT_EQ(sink.data, data);
  // Three blocks of 4096, 4096 and 1808 bytes, then the request that finds the end. As the sink
  // takes 1000 bytes at a time, one full block needs five writes.
  EXPECT_EQ(src.asks, (std::vector<uint64_t>{4096, 4096, 4096, 4096}));
  EXPECT_EQ(sink.bytes_written(), 10000u);
}

TEST(StreamBase, ErrorTexts)
{
  EXPECT_STREQ(Error("f", 1).what(), "IO::Error");
  EXPECT_STREQ(InputError("f", 1).what(), "IO::InputError");
  EXPECT_STREQ(OutputError("f", 1).what(), "IO::OutputIOError");
  EXPECT_STREQ(FileOpenError("f", 1).what(), "IO::FileOpenError");
  EXPECT_STREQ(GZipFormatError("f", 1).what(), "IO::GZipFormatError");
  EXPECT_STREQ(IncompleteIOError("f", 1, 42).what(), "IO::IncompleteIOError{remains = 42}");
  // The code is printed as a signed number here and as an unsigned one below, where the value is
  // 2^64 - 20 and must not appear as -20.
  EXPECT_STREQ(GZipError("f", 1, -3).what(), "IO::GZipError: -3");
  EXPECT_STREQ(ZSTDError("f", 1, 18446744073709551596ull).what(),
               "IO::ZSTDError: 18446744073709551596");
}

// ---------------------------------------------------------------------------
// Callback streams

namespace {
// Serves as the handle passed to the callbacks. The log gathers one letter per flush or close,
// which makes their order testable.
struct Calls {
  std::string log;
  std::string data;
  int reads = 0;
};
uint64_t cb_read(void *h, void *buf, uint64_t n)
{
  auto *c = static_cast<Calls *>(h);
  ++c->reads;
  // Gives a single byte on the first call and zero afterwards. It stores without looking at n, so
  // it must be called with room for at least one byte.
  return c->reads == 1 ? (static_cast<char *>(buf)[0] = 'q', 1) : 0;
}
uint64_t cb_write(void *h, const void *p, uint64_t n)
{
  static_cast<Calls *>(h)->data.append(static_cast<const char *>(p), n);
  return n;
}
void cb_close(void *h) { static_cast<Calls *>(h)->log += "c"; }
void cb_flush(void *h) { static_cast<Calls *>(h)->log += "f"; }
}  // namespace

TEST(CallbackStreams, ReaderIsDoneAfterTheFirstZero)
{
  Env env;
  Calls calls;
  {
    Reader r(env, &calls, cb_read, cb_close);
    char buf[4];
    EXPECT_EQ(r.read(buf, 4), 1u);
    EXPECT_EQ(r.read(buf, 4), 0u);
    EXPECT_EQ(r.read(buf, 4), 0u);
    // The third read is answered without the callback: one call gave the byte, one gave the zero.
    EXPECT_EQ(calls.reads, 2);
  }
  EXPECT_EQ(calls.log, "c");
}

TEST(CallbackStreams, WriterDestructionFlushesThenClosesOnce)
{
  Env env;
  Calls unclosed, closed;
  {
    Writer w(env, &unclosed, cb_write, cb_close, cb_flush);
    w.write_cstring("hello");
  }
  EXPECT_EQ(unclosed.data, "hello");
  EXPECT_EQ(unclosed.log, "fc");
  {
    Writer w(env, &closed, cb_write, cb_close, cb_flush);
    w.close();
  }
  // The explicit close already did both steps; the destructor must not repeat them.
  EXPECT_EQ(closed.log, "fc");

  // Close and flush callbacks may be null. The earlier writer on this handle wrote nothing, so the
  // text below comes from this one alone.
  Writer *made = create<Writer>(env, env, &closed, cb_write, nullptr, nullptr);
  made->write("x", 1);
  made->release();
  EXPECT_EQ(closed.data, "x");
}

TEST(CallbackStreams, ReadCallbackSwallowsExceptions)
{
  Env env;
  MemSource failing(env, "abc", 0, 1);
  char buf[4];
  // The exception becomes a return of zero, which the caller cannot tell from an ordinary end by
  // the value alone.
  EXPECT_EQ(reader_read_callback(&failing, buf, 4), 0u);
  EXPECT_TRUE(failing.has_ended());
}

// ---------------------------------------------------------------------------
// Buffered reader

TEST(BufferedReader, ServesFromBufferRefillsAndReadsLargeRequestsStraight)
{
  Env env;
  MemSource src(env, "abcdefghij");
  BufferedReader br(src, 4);
  char buf[16] = {};
  EXPECT_EQ(br.read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(br.read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "defg");
  EXPECT_EQ(br.read(buf, 10), 3u);
  EXPECT_EQ(std::string(buf, 3), "hij");
  // The first read fetches "abcd" and leaves "d"; the second adds "efg" from "efgh" and leaves
  // "h". The third takes "h" and, as the missing 9 bytes exceed the buffer of 4, asks the source
  // for them directly and gets "ij".
  EXPECT_EQ(src.asks, (std::vector<uint64_t>{4, 4, 9}));
  EXPECT_EQ(br.read(buf, 10), 0u);
  EXPECT_TRUE(br.has_ended());
  EXPECT_EQ(br.get_byte(), -1);
}

TEST(BufferedReader, ReadItemsKeepsAnIncompleteItem)
{
  Env env;
  std::string data = streamtest::pattern(20);
  // One buffer is smaller than an item of 8 bytes, the other larger than the whole request of 24.
  for (uint64_t bufsize : {4u, 64u}) {
    MemSource src(env, data, 3);
    BufferedReader br(src, bufsize);
    char buf[24];
    // Twenty bytes make two items and a remainder of four, which is neither counted as consumed
    // nor lost: the next plain read returns it.
    EXPECT_EQ(br.read_items(buf, 8, 3), 2u) << bufsize;
    EXPECT_EQ(std::string(buf, 16), data.substr(0, 16));
    EXPECT_EQ(br.consumed(), 16u);
    EXPECT_EQ(br.read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), data.substr(16));
  }
}

TEST(BufferedReader, ReadItemsBufferedGathersWholeItems)
{
  Env env;
  std::string data = streamtest::pattern(100);
  MemSource src(env, data, 3);
  BufferedReader br(src, 16);
  char buf[100];
  // Requests below the buffer size refill until the items are complete.
  EXPECT_EQ(br.read_items_buffered(buf, 4, 3), 3u);
  EXPECT_EQ(br.read_items_buffered(buf + 12, 8, 1), 1u);
  EXPECT_EQ(std::string(buf, 20), data.substr(0, 20));
  // A request larger than the buffer takes what one source read gives, in
  // whole items; the rest of an item comes first next time.
  std::string rest;
  // A call may return zero items, since one source read gives only 3 bytes, so zero must not end
  // the loop. The bound of 100 calls keeps it finite should no progress be made.
  for (int i = 0; i < 100 && rest.size() < 80; ++i) {
    uint64_t items = br.read_items_buffered(buf, 8, 10 - rest.size() / 8);
    rest.append(buf, items * 8);
  }
  EXPECT_EQ(rest, data.substr(20));
  EXPECT_EQ(br.consumed(), 100u);
}

TEST(BufferedReader, LineReads)
{
  Env env;
  MemSource src(env, "ab\ncdefgh");
  BufferedReader br(src, 4);
  // Five characters and the terminating zero. A longer line is not cut but continues in the next
  // call, so "cdefgh" arrives as "cdefg" and "h".
  char line[6];
  EXPECT_EQ(br.read_line(line, 5), 3u);
  EXPECT_STREQ(line, "ab\n");
  EXPECT_EQ(br.read_line(line, 5), 5u);
  EXPECT_STREQ(line, "cdefg");
  EXPECT_EQ(br.read_line(line, 5), 1u);
  EXPECT_STREQ(line, "h");
  EXPECT_EQ(br.read_line(line, 5), 0u);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(br.consumed(), 9u);

  MemSource text(env, "x\xC3y\n");
  BufferedReader tr(text, 64);
  std::string s;
  EXPECT_EQ(tr.read_line_to_string(s, 100), 1u);
  EXPECT_EQ(s, "x");
  // The byte 0xC3 opens a two-byte UTF-8 sequence that "y" does not complete. The first call stops
  // before it, and the byte never reaches the string. The second call appends to s and counts only
  // its own two characters.
  EXPECT_EQ(tr.read_line_to_string(s, 100), 2u);
  EXPECT_EQ(s, "xy\n");
}

// ---------------------------------------------------------------------------
// Buffered writer

TEST(BufferedWriter, LineModeSendsCompleteLines)
{
  Env env;
  MemSink sink(env);
  BufferedWriter bw(sink, 8, true);
  bw.write("ab", 2);
  EXPECT_EQ(sink.data, "");
  bw.write("c\nde", 4);
  EXPECT_EQ(sink.data, "abc\n");
  EXPECT_EQ(bw.buffered(), 2u);
  // Data goes out up to the last newline, together with the "de" held from before; only "hi" stays
  // behind.
  bw.write("f\ng\nhi", 6);
  EXPECT_EQ(sink.data, "abc\ndef\ng\n");
  EXPECT_EQ(bw.buffered(), 2u);
  ASSERT_TRUE(bw.flush_buffer());
  EXPECT_EQ(sink.data, "abc\ndef\ng\nhi");

  std::string longline(20, 'z');
  // Longer than the buffer of 8 and without a newline: it goes to the sink in one write instead of
  // being split.
  bw.write(longline.data(), longline.size());
  EXPECT_EQ(bw.buffered(), 0u);
  EXPECT_EQ(sink.writes.back(), 20u);
  size_t writes = sink.writes.size();
  // Flushing an empty buffer succeeds without an empty write to the sink.
  EXPECT_TRUE(bw.flush_buffer());
  EXPECT_EQ(sink.writes.size(), writes);
}

TEST(BufferedWriter, PlainModeWritesFullPiecesStraight)
{
  Env env;
  MemSink sink(env);
  {
    BufferedWriter bw(sink, 4, false);
    bw.write("0123456789", 10);
    EXPECT_EQ(sink.writes, (std::vector<uint64_t>{4, 4}));
    EXPECT_EQ(bw.buffered(), 2u);
    bw.write("a", 1);
    // The buffer holds "89a"; "b" fills it and sends "89ab", and "cd" waits for the close.
    bw.write("bcd", 3);
    EXPECT_EQ(sink.data, "0123456789ab");
    bw.close();
    EXPECT_EQ(sink.data, "0123456789abcd");
  }
  MemSink sink2(env);
  {
    BufferedWriter bw(sink2, 64, false);
    bw.write_cstring("kept by destruction");
  }
  EXPECT_EQ(sink2.data, "kept by destruction");
}

TEST(BufferedWriter, FailingTargetIsReported)
{
  Env env;
  MemSink sink(env, 0, 5);
  BufferedWriter bw(sink, 8, false);
  bw.write("abcdefg", 7);
  EXPECT_FALSE(bw.flush_buffer());
  EXPECT_FALSE(bw.good());
  EXPECT_EQ(sink.data, "abcde");
  // Of the seven bytes the sink took five; the two it refused stay in the buffer.
  EXPECT_EQ(bw.buffered(), 2u);
}

// ---------------------------------------------------------------------------
// Fixed-size and string streams

TEST(FixedSizeStreams, ReaderLimitAndStrictClose)
{
  Env env;
  MemSource src(env, "0123456789");
  FixedSizeReader whole(src, 5, true);
  std::string s;
  whole.read_to_string(s);
  EXPECT_EQ(s, "01234");
  // A strict close demands that the full size was used: all 5 bytes were read here, while 3 of 5
  // below leave 2 remaining.
  EXPECT_NO_THROW(whole.close());

  MemSource src2(env, "0123456789");
  FixedSizeReader part(src2, 5, true);
  char buf[3];
  part.read_full(buf, 3);
  try {
    part.close();
    FAIL();
  } catch (const IncompleteIOError &e) {
    EXPECT_EQ(e.remains(), 2u);
    EXPECT_EQ(e.line(), 1023);
    EXPECT_STREQ(e.what(), "IO::IncompleteIOError{remains = 2}");
  }
}

TEST(FixedSizeStreams, WriterLimitAndStrictClose)
{
  Env env;
  MemSink sink(env);
  FixedSizeWriter fw(sink, 4, false);
  try {
    fw.write_all("abcdef", 6);
    FAIL();
  } catch (const InvalidStreamWriteException &e) {
    // The same line as for a full sink above: reaching the size limit looks to write_all like a
    // target that takes no more.
    EXPECT_EQ(e.line(), 123);
  }
  EXPECT_EQ(sink.data, "abcd");

  struct Case {
    bool strict;
    const char *text;
    bool raises;
  } cases[] = {{true, "abc", true}, {true, "abcd", false}, {false, "ab", false}};
  for (const Case &c : cases) {
    MemSink target(env);
    FixedSizeWriter w(target, 4, c.strict);
    w.write_cstring(c.text);
    if (c.raises) {
      try {
        w.close();
        // Records the failure without leaving the test, so the remaining cases still run.
        ADD_FAILURE() << c.text;
      } catch (const IncompleteIOError &e) {
        EXPECT_EQ(e.remains(), 1u);
      }
    } else {
      EXPECT_NO_THROW(w.close()) << c.text;
    }
  }
}

TEST(StringReader, ReadsTheTextAndEnds)
{
  Env env;
  StringReader empty("", env);
  char buf[4];
  // Even an empty text reports its end only after a read has met it.
  EXPECT_EQ(empty.read(buf, 4), 0u);
  EXPECT_TRUE(empty.has_ended());

  StringReader r("hello", env);
  std::string s;
  r.read_to_string(s);
  EXPECT_EQ(s, "hello");
}
