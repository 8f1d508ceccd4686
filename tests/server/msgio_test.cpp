// Framed message streams: the bytes on the wire for messages around the
// frame size, reading them back, and the state rules of the four types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io.h"
#include "msgio/msgio.h"

namespace {

using base::StringReader;
using base::StringWriter;

// Header bytes of each frame of a framed stream: (final, length) pairs.
std::vector<std::pair<bool, size_t>> frame_layout(const std::string &wire) {
  std::vector<std::pair<bool, size_t>> out;
  // Both header bytes must be there for a turn, so a stream cut inside a header ends the list
  // without that frame.
  for (size_t pos = 0; pos + 2 <= wire.size();) {
    auto b0 = static_cast<unsigned char>(wire[pos]), b1 = static_cast<unsigned char>(wire[pos + 1]);
    // The top bit of the first byte marks the final frame. The other 15 bits are the length, high
    // byte first, so a frame carries at most 32767 bytes; 0x80 0x06 reads as (final, 6).
    size_t len = ((b0 & 0x7fu) << 8) | b1;
    out.emplace_back((b0 & 0x80) != 0, len);
    pos += 2 + len;
  }
  return out;
}

std::string write_raw_message(const std::string &payload) {
  StringWriter sink;
  msgio::BasicMessageStreamWriter w(&sink);
  EXPECT_FALSE(w.NextMessage());
  // An empty payload makes no Write call at all, so the single empty final frame expected for
  // length 0 comes from NextMessage and EndMessage alone.
  if (!payload.empty()) {
    EXPECT_EQ(w.Write(payload).n, payload.size());
  }
  EXPECT_FALSE(w.EndMessage());
  return sink.data;
}

TEST(FramedStream, FramesOfMessagesAroundTheFrameSize) {
  struct Case {
    size_t len;
    std::vector<std::pair<bool, size_t>> frames;
  };
  // A full frame goes out without the final bit, so a message of exactly 32767 bytes still needs
  // an empty final frame to end it. 70000 bytes are two full frames, 65534 bytes, and a final one
  // of 4466.
  const Case cases[] = {
      {0, {{true, 0}}},
      {10, {{true, 10}}},
      {32767, {{false, 32767}, {true, 0}}},
      {32768, {{false, 32767}, {true, 1}}},
      {70000, {{false, 32767}, {false, 32767}, {true, 4466}}},
  };
  for (const Case &c : cases) {
    std::string payload(c.len, '\0');
    // The factor 31 is odd, so the byte pattern repeats only after 256 bytes and a byte lost or
    // moved at a frame border shows up in the comparison.
    for (size_t i = 0; i < c.len; ++i) payload[i] = static_cast<char>(i * 31);
    std::string wire = write_raw_message(payload);
    EXPECT_EQ(frame_layout(wire), c.frames) << c.len;

    // Read back with a small buffer, then the stream is between messages.
    StringReader src(wire + write_raw_message("next"));
    msgio::BasicMessageStreamReader r(&src);
    ASSERT_FALSE(r.NextMessage());
    std::string got;
    char buf[1000];
    for (;;) {
      base::IoResult res = r.Read(buf, sizeof buf);
      // The bytes are appended before the error is looked at, so data that arrived together with
      // an error would still count.
      got.append(buf, res.n);
      if (res.err) {
        EXPECT_TRUE(res.err.eof());
        break;
      }
    }
    EXPECT_EQ(got, payload) << c.len;
    // This succeeds only because the loop above read the first message up to its eof; the reader
    // does not skip unread bytes.
    ASSERT_FALSE(r.NextMessage());
    base::IoResult res = r.Read(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, res.n), "next");
  }
}

TEST(FramedStream, StopMessageIsOneFrame) {
  // 0x80 0x06 announces a final frame of six bytes: the title line and the blank line that ends an
  // empty header block.
  EXPECT_EQ(write_raw_message("stop\n\n"), std::string("\x80\x06stop\n\n", 8));
}

TEST(FramedStream, ReaderAcceptsAnyFrameCutAndEmptyFinalFrames) {
  // "ab" cut as 1 + 1 + empty final frame, then an empty message.
  std::string wire("\x00\x01" "a" "\x00\x01" "b" "\x80\x00" "\x80\x00", 10);
  // The explicit length 10 keeps the NUL bytes, which would otherwise end the string at once. The
  // literals are split so that the letter after \x01 is not taken as another hex digit.
  StringReader src(wire);
  msgio::BasicMessageStreamReader r(&src);
  ASSERT_FALSE(r.NextMessage());
  char buf[16];
  // One Read runs across the frame border and collects both bytes. The eof is not reported with
  // them but by the next call.
  base::IoResult res = r.Read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, res.n), "ab");
  EXPECT_FALSE(res.err);
  EXPECT_TRUE(r.Read(buf, sizeof buf).err.eof());
  ASSERT_FALSE(r.NextMessage());
  // An empty message has nothing left to read, so the reader is READY as soon as NextMessage
  // returns and could go on without a Read.
  EXPECT_EQ(r.state(), msgio::StreamState_READY);
  EXPECT_TRUE(r.Read(buf, sizeof buf).err.eof());
  // At the end of the input the reader is dead.
  EXPECT_TRUE(r.NextMessage().eof());
  EXPECT_EQ(r.state(), msgio::StreamState_CLOSED);
}

TEST(FramedStream, StateRules) {
  StringReader src(write_raw_message("hello"));
  msgio::BasicMessageStreamReader r(&src);
  char buf[2];
  // Between messages the reader answers with a plain eof, while the writer below answers a Write
  // in the same position with StreamStateError.
  EXPECT_TRUE(r.Read(buf, sizeof buf).err.eof()) << "Read before NextMessage";
  ASSERT_FALSE(r.NextMessage());
  EXPECT_EQ(r.Read(buf, sizeof buf).n, 2u);
  // Two of the five bytes were read, and the remaining three make NextMessage refuse.
  EXPECT_TRUE(r.NextMessage().is(msgio::StreamStateError)) << "message not read to its end";

  StringWriter sink;
  msgio::BasicMessageStreamWriter w(&sink);
  // The refused Write does not close the writer: it stays READY and the calls below go on with it.
  base::IoResult idle = w.Write("x");
  EXPECT_TRUE(idle.err.is(msgio::StreamStateError));
  EXPECT_EQ(w.state(), msgio::StreamState_READY);
  // NextMessage with a message open sends that message's final frame first.
  ASSERT_FALSE(w.NextMessage());
  ASSERT_FALSE(w.NextMessage());
  w.Write("y");
  w.EndMessage();
  // 0x80 0x00 is the first message, closed empty by the second NextMessage; 0x80 0x01 and y are
  // the second. The length 5 is needed because of the NUL in the middle.
  EXPECT_EQ(sink.data, std::string("\x80\x00\x80\x01y", 5));
}

// A writer whose every write fails.
struct BrokenPipe : base::Writer {
  // Declaring this one Write hides the other overloads of base::Writer, hence the using line below
  // it.
  base::IoResult Write(const void *, size_t) override { return {0, base::Error::system("broken pipe")}; }
  using base::Writer::Write;
};

TEST(FramedStream, FailedWriteLeavesTheWriterDead) {
  BrokenPipe pipe;
  msgio::BasicMessageStreamWriter w(&pipe);
  ASSERT_FALSE(w.NextMessage());
  // Three bytes are far below a full frame, so they are only buffered and the sink's error comes
  // out of EndMessage.
  EXPECT_FALSE(w.Write("abc").err) << "nothing is sent before the frame ends";
  EXPECT_EQ(w.EndMessage().text(), "broken pipe");
  EXPECT_EQ(w.state(), msgio::StreamState_CLOSED);
  // The sink's own error is handed out once; after that a closed writer answers every call here
  // with eof.
  EXPECT_TRUE(w.NextMessage().eof());
  EXPECT_TRUE(w.Write("x").err.eof());
}

// Writes one message through both layers and returns the frame payload.
std::string message_bytes(const std::string &title, const std::vector<std::pair<std::string, std::string>> &headers,
                          const std::string &body) {
  StringWriter sink;
  msgio::BasicMessageStreamWriter fw(&sink);
  // The framed message has to be open before the message writer puts its title and headers into
  // it. At the end the inner writer finishes first, because the outer EndMessage sends the final
  // frame.
  fw.NextMessage();
  base::Error err;
  auto mw = msgio::MessageWriter::NewMessageWriter(&fw, title, err);
  for (auto &[k, v] : headers) mw->AddHeader(k, v);
  if (!body.empty()) mw->Write(body);
  mw->EndMessage();
  fw.EndMessage();
  // The two header bytes of the frame are still in front. The caller drops them with substr(2),
  // which works only while the message fits into one frame.
  return sink.data;
}

TEST(Messages, RoundTripWithHeadersAndBinaryBody) {
  // The body starts with a NUL, holds bytes above 0x7f and ends in two newlines, so it would not
  // survive being handled as text lines.
  std::string body("\x00\x80\xff\n\n", 5);
  std::string wire = message_bytes("ok", {{"trm", "ZLM_RES_OK"}, {"content-type", "application/x-zolma-b+zstd"}}, body);
  EXPECT_EQ(wire.substr(2), "ok\ntrm:ZLM_RES_OK\ncontent-type:application/x-zolma-b+zstd\n\n" + body);

  StringReader src(wire);
  msgio::BasicMessageStreamReader fr(&src);
  ASSERT_FALSE(fr.NextMessage());
  msgio::MessageReader mr(&fr);
  std::string title, k, v;
  ASSERT_FALSE(mr.GetTitle(title));
  EXPECT_EQ(title, "ok");
  // NextHeader clears this at the blank line that ends the header block; that call delivers no
  // header, so the loop must test it before it stores k and v.
  bool more;
  std::vector<std::pair<std::string, std::string>> got;
  while (!mr.NextHeader(k, v, more) && more) got.emplace_back(k, v);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"trm", "ZLM_RES_OK"}, {"content-type", "application/x-zolma-b+zstd"}}));
  std::string read;
  EXPECT_FALSE(base::read_all(mr, read));
  EXPECT_EQ(read, body);
  EXPECT_EQ(mr.state(), msgio::MsgState_END);
}

TEST(Messages, HeaderLineSplitting) {
  struct Case {
    std::string line, key, value;
  };
  // The line is cut at its first colon, so later colons belong to the value. Without a colon the
  // whole line is the key, and a carriage return at the end is dropped.
  const Case cases[] = {
      {"content-type:application/x-zolma-b", "content-type", "application/x-zolma-b"},
      {"a:b:c", "a", "b:c"},
      {"nocolon", "nocolon", ""},
      {"crlf:value\r", "crlf", "value"},
  };
  for (const Case &c : cases) {
    StringReader src(write_raw_message("t\n" + c.line + "\n\n"));
    msgio::BasicMessageStreamReader fr(&src);
    fr.NextMessage();
    msgio::MessageReader mr(&fr);
    std::string title, k, v;
    // Starts as the opposite of the expected result, so a NextHeader that left it alone would be
    // noticed.
    bool more = false;
    mr.GetTitle(title);
    EXPECT_FALSE(mr.NextHeader(k, v, more));
    EXPECT_TRUE(more);
    EXPECT_EQ(k, c.key) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
}

TEST(Messages, MessageEndingInsideItsHeaderBlock) {
  // The message stops after "key:v", with neither a newline nor the closing blank line. The
  // unfinished line still counts as a header.
  StringReader src(write_raw_message("stop\nkey:v"));
  msgio::BasicMessageStreamReader fr(&src);
  fr.NextMessage();
  msgio::MessageReader mr(&fr);
  std::string title, k, v;
  bool more = true;
  mr.GetTitle(title);
  ASSERT_FALSE(mr.NextHeader(k, v, more));
  EXPECT_TRUE(more);
  // The end of the message stands in for the blank line: no error, just no more headers.
  EXPECT_FALSE(mr.NextHeader(k, v, more));
  EXPECT_FALSE(more);
  EXPECT_FALSE(mr.Flush());
  EXPECT_EQ(fr.state(), msgio::StreamState_READY);
}

TEST(Messages, LongLinesArriveInPiecesOfTheBufferSize) {
  // The first 4096 characters come back as the title. The other 904 are then read as a header
  // line, and having no colon they all land in the key.
  std::string title(5000, 't');
  StringReader src(write_raw_message(title + "\n\n"));
  msgio::BasicMessageStreamReader fr(&src);
  fr.NextMessage();
  msgio::MessageReader mr(&fr);
  std::string got, k, v;
  bool more;
  ASSERT_FALSE(mr.GetTitle(got));
  EXPECT_EQ(got.size(), 4096u);
  ASSERT_FALSE(mr.NextHeader(k, v, more));
  EXPECT_TRUE(more);
  EXPECT_EQ(k.size(), 5000u - 4096u);
}

TEST(Messages, WriterStateErrors) {
  StringWriter sink;
  msgio::BasicMessageStreamWriter fw(&sink);
  fw.NextMessage();
  base::Error err;
  auto mw = msgio::MessageWriter::NewMessageWriter(&fw, "start", err);
  ASSERT_FALSE(mw->EndHeader());
  EXPECT_TRUE(mw->AddHeader("k", "v").is(msgio::WriteMessageHeader));
  EXPECT_EQ(mw->state(), msgio::MsgState_ERROR);

  // The framed message is still open, and the ERROR state belongs to the first message writer
  // alone, so a second one can start on the same stream.
  auto mw2 = msgio::MessageWriter::NewMessageWriter(&fw, "x", err);
  ASSERT_FALSE(mw2->EndMessage());
  EXPECT_TRUE(mw2->Write("body").err.is(msgio::WriteMessageBody));

  // A reader used out of order.
  StringReader src(write_raw_message("t\n\n"));
  msgio::BasicMessageStreamReader fr(&src);
  fr.NextMessage();
  msgio::MessageReader mr(&fr);
  std::string k, v;
  bool more;
  char buf[4];
  // GetTitle has not been called yet, and both the headers and the body have to wait for it.
  EXPECT_TRUE(mr.NextHeader(k, v, more).is(msgio::ReadNotReady));
  EXPECT_TRUE(mr.Read(buf, sizeof buf).err.is(msgio::ReadNotReady));
}

}  // namespace
