// The framed message stream: frame and message borders, the errors of
// stepping too early, draining, and a round trip of messages framed as the
// optimization server frames them, sent as a chunked HTTP body from a peer
// on 127.0.0.1 and read back through buffered readers.
#include "cpub/basichttpclient.h"
#include "cpub/msgstream.h"
#include "loopback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace ZLM::IO;
using ZLM::IO::Msg::CurrentFrameNotDone;
using ZLM::IO::Msg::CurrentMessageNotDone;
using ZLM::IO::Msg::MessageStream;
using httptest::Env;

namespace {

constexpr size_t kFullFrame = 32767;

std::string frame(bool last, const std::string &payload)
{
  const size_t n = payload.size();
  std::string out;
  out.push_back(static_cast<char>((last ? 0x80 : 0) | (n >> 8)));
  out.push_back(static_cast<char>(n & 0xff));
  return out + payload;
}

// A message as the server frames it: full frames of 32767 bytes, then the
// last frame with what is left (possibly nothing).
std::string framed(const std::string &message)
{
  std::string out;
  size_t at = 0;
  for (; message.size() - at > kFullFrame; at += kFullFrame)
    out += frame(false, message.substr(at, kFullFrame));
  if (message.size() - at == kFullFrame && message.size() > 0) {
    out += frame(false, message.substr(at, kFullFrame));
    at += kFullFrame;
  }
  return out + frame(true, message.substr(at));
}

std::string read_message(MessageStream &stream)
{
  std::string text;
  char block[1000];
  while (uint64_t got = stream.read(block, sizeof block)) text.append(block, got);
  return text;
}

// Every message of a body, in pieces of at most `piece` bytes.
std::vector<std::string> all_messages(const std::string &body, uint64_t piece)
{
  Env env;
  httptest::MemoryTransport source(env, body, piece);
  std::vector<std::string> messages;
  MessageStream stream(source.reader());
  while (stream.next_message()) messages.push_back(read_message(stream));
  return messages;
}

}  // namespace

TEST(MessageStream, MessagesEndAtTheirLastFrame)
{
  const std::string full(kFullFrame, 'f');
  struct Case {
    const char *name;
    std::string body;
    std::vector<std::string> messages;
  } cases[] = {
      {"empty body", "", {}},
      {"only an empty message", frame(true, ""), {}},
      {"one short message", frame(true, "hello"), {"hello"}},
      {"full frame and 5 bytes", frame(false, full) + frame(true, "12345"), {full + "12345"}},
      {"full frame and an empty last frame", frame(false, full) + frame(true, "") + frame(true, "next"),
       {full, "next"}},
      {"empty frames inside a message", frame(false, "ab") + frame(false, "") + frame(true, "c"),
       {"abc"}},
      {"header cut off at the end", frame(true, "one") + std::string(1, '\x80'), {"one"}},
  };
  for (const uint64_t piece : {0, 1, 4096}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", piece " + std::to_string(piece));
      EXPECT_EQ(all_messages(c.body, piece), c.messages);
    }
  }
}

// An empty message between messages makes next_message return false once;
// the stream is not exhausted and the next call reads on.
TEST(MessageStream, EmptyMessageIsNotTheEnd)
{
  Env env;
  const std::string body = frame(true, "") + frame(true, "after");
  StringReader source(body, env);
  MessageStream stream(source);
  EXPECT_FALSE(stream.next_message());
  ASSERT_TRUE(stream.next_message());
  EXPECT_EQ(read_message(stream), "after");
  EXPECT_FALSE(stream.next_message());
  EXPECT_FALSE(stream.next_message());
}

TEST(MessageStream, SteppingBeforeTheEndOfAMessageFails)
{
  Env env;
  const std::string body = frame(false, "abc") + frame(true, "de") + frame(true, "x");
  {
    StringReader source(body, env);
    MessageStream stream(source);
    ASSERT_TRUE(stream.next_message());
    EXPECT_THROW(stream.next_message(), CurrentMessageNotDone);
  }
  {
    // Read into the second frame, then stop short of the end.
    StringReader source(body, env);
    MessageStream stream(source);
    ASSERT_TRUE(stream.next_message());
    char bytes[4];
    ASSERT_EQ(stream.read(bytes, 3), 3u);
    ASSERT_EQ(stream.read(bytes, 1), 1u);
    EXPECT_EQ(stream.frame_state(), std::make_pair(true, uint64_t{1}));
    EXPECT_THROW(stream.next_message(), CurrentMessageNotDone);
  }
  {
    // A source that ends inside a frame ends the message early; the frame
    // stays unfinished.
    const std::string cut = frame(true, "abcdef").substr(0, 5);
    StringReader source(cut, env);
    MessageStream stream(source);
    ASSERT_TRUE(stream.next_message());
    EXPECT_EQ(read_message(stream), "abc");
    EXPECT_EQ(stream.frame_state(), std::make_pair(true, uint64_t{3}));
    EXPECT_THROW(stream.next_message(), CurrentMessageNotDone);
  }
}

TEST(MessageStream, DestroyingOrClosingConsumesTheSource)
{
  Env env;
  const std::string body = frame(true, "first") + frame(true, "second") + "trailing bytes";
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "destroy");
    StringReader source(body, env);
    {
      MessageStream stream(source);
      ASSERT_TRUE(stream.next_message());
      char byte;
      ASSERT_EQ(stream.read(&byte, 1), 1u);
      if (close) stream.close();
    }
    char byte;
    EXPECT_EQ(source.read(&byte, 1), 0u);
    EXPECT_EQ(source.bytes_read(), body.size());
  }
}

// Messages with a title, header lines and a body, framed as the server
// frames them and sent as a chunked body whose chunk borders fall inside
// frame headers; each message is read through its own buffered reader.
TEST(MessageStream, RoundTripOverAChunkedHttpBody)
{
  struct Message {
    std::string title, header, body;
  };
  std::vector<Message> sent = {
      {"msg", "", "hello\n"},
      {"cbmap", "which:FLOAT", "INTPNT_PRIMAL_OBJ\nINTPNT_DUAL_OBJ\n"},
      {"log", "", std::string(kFullFrame - 5, 'L')},
      {"log", "", std::string(70000, 'M')},
      {"ok", "trm:ZLM_RES_TRM_MAX_TIME", ""},
  };
  std::string payload;
  for (const Message &m : sent)
    payload += framed(m.title + "\n" + (m.header.empty() ? "" : m.header + "\n") + "\n" + m.body);
  std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/x-zolma-multiplex\r\n"
                         "Transfer-Encoding: chunked\r\n\r\n";
  for (size_t at = 0, size = 1; at < payload.size(); at += size, size = size * 3 + 1) {
    const std::string piece = payload.substr(at, size);
    char line[32];
    std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
    response += line + piece + "\r\n";
  }
  response += "0\r\n\r\n";

  httptest::Recorder recorder;
  httptest::Loopback server(recorder.answer(response));
  Env env;
  URI uri(env, server.address());
  HTTP::Connection connection(env, uri, TLS_CERT_NONE, "");
  connection.begin_request(HTTP::HTTP_POST, "/api/v1/submit+solve");
  connection.end_request();
  ASSERT_EQ(connection.read_response(), 200);

  std::vector<Message> received;
  {
    MessageStream stream(*connection.body_reader());
    while (stream.next_message()) {
      BufferedReader reader(stream, 65536);
      Message m;
      char line[1025];
      reader.read_line(line, 1024);
      m.title.assign(line, std::strlen(line) - 1);
      while (reader.read_line(line, 1024) > 1) m.header.assign(line, std::strlen(line) - 1);
      reader.read_to_string(m.body);
      received.push_back(m);
    }
  }
  ASSERT_EQ(received.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(received[i].title, sent[i].title);
    EXPECT_EQ(received[i].header, sent[i].header);
    EXPECT_EQ(received[i].body, sent[i].body);
  }
  // The whole body was consumed: the next request follows at once.
  connection.begin_request(HTTP::HTTP_GET, "/api/v1/break");
  EXPECT_EQ(connection.read_response(), 200);
}
