// The HTTP client over a memory transport: request formatting, response
// framing (chunked and sized bodies), the errors of malformed responses,
// state rules, refusal of header injection, and several exchanges on one
// connection.
#include "cpub/basichttpclient.h"
#include "loopback.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZLM::IO;
using namespace ZLM::IO::HTTP;
using httptest::Env;
using httptest::MemoryTransport;

namespace {

// The kind of error a step raised, as a short name; "" when none.
template <class Step>
std::string error_of(Step step)
{
  // Handlers are tried from top to bottom, so a type derived from another one in this list must
  // stay above its base, or the base's name is returned for it.
  try {
    step();
  } catch (const InconsistentStreamError &) {
    return "stream";
  } catch (const HTTPHeaderError &) {
    return "header";
  } catch (const UnsupportedHTTPFeature &) {
    return "feature";
  } catch (const IncompleteIOError &) {
    return "incomplete";
  } catch (const InconsistentRequestError &) {
    return "request";
  } catch (const StateError &) {
    return "state";
  } catch (const InvalidProtocol &) {
    return "protocol";
  } catch (...) {
    // No expected value in these tests is "other", so an exception of an unlisted type shows up as
    // a failed comparison with the case's trace, not as an aborted test.
    return "other";
  }
  return "";
}

// The fields are filled as the exchange proceeds, so after an error they hold what was reached
// before it. A status of -1 means read_response did not return, which differs from 0, the status
// expected for a number too large.
struct Outcome {
  int32_t status = -1;
  bool has_body = false;
  std::string body;
  int32_t state = -1;
  std::string error;
};

// One GET (or the given method) answered by `response`, delivered in pieces
// of at most `piece` bytes; the body is read to its end and closed, which
// checks that it was complete.
Outcome exchange(const std::string &response, size_t piece, int32_t method = HTTP_GET)
{
  // Declared first so that it is destroyed last: the transport, the URI and the connection are all
  // built on it or on each other.
  Env env;
  MemoryTransport transport(env, response, piece);
  URI uri(env, "http://example.org:8080/base");
  Connection connection(transport, uri);
  Outcome out;
  // The lambda captures by reference, so a status or part of a body stored before an exception
  // survives in `out`; the error name is assigned once the step has ended.
  out.error = error_of([&] {
    connection.begin_request(method, "/x");
    out.status = connection.read_response();
    // Taken before the first body read, so a response with a body shows HTTP_STATE_RESPONSE_BODY
    // here even when its length is 0.
    out.state = connection.state();
    AbstractReader *body = connection.body_reader();
    out.has_body = body != nullptr;
    if (!body) return;
    // Smaller than most bodies of the cases, so one body takes several reads: "hello world!" has
    // 12 bytes and needs at least two, 7 and then 5.
    char block[7];
    while (uint64_t got = body->read(block, sizeof block)) out.body.append(block, got);
    body->close();
  });
  return out;
}

// 26 is 1A in hexadecimal, which is what the size lines "1A" and "1a" of the chunked case
// announce. Changing the length means changing both lines.
const std::string k26(26, 'z');

}  // namespace

TEST(HttpResponse, FramesBodiesByChunksOrLength)
{
  struct Case {
    const char *name;
    std::string response;
    // 99999999999 does not fit in an int32_t (at most 2147483647); the expected result is status 0
    // without an error.
    int32_t status;
    // Tells a body of no bytes from no body: "Content-Length: 0" gives a reader that ends at once,
    // while a response without framing headers gives a null reader.
    bool has_body;
    std::string body;
  } cases[] = {
      {"no reason phrase, no body", "HTTP/1.1 200\r\n\r\n", 200, false, ""},
      {"204 without framing headers", "HTTP/1.1 204 No Content\r\nX-A: b\r\n\r\n", 204, false, ""},
      {"length 0", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", 200, true, ""},
      {"length followed by letters", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\nhello world!",
       200, true, "hello world!"},
      {"later length wins", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\ncontent-length: 2\r\n\r\nok", 200,
       true, "ok"},
      {"chunked, lower-case name, hex sizes in both cases",
       "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n1A\r\n" + k26 + "\r\n1a\r\n" + k26 +
           "\r\n0\r\n\r\n",
       200, true, k26 + k26},
      {"chunked, leading zeros", "HTTP/1.1 201 C\r\nTransfer-Encoding: chunked\r\n\r\n0003\r\nabc\r\n0\r\n\r\n",
       201, true, "abc"},
      {"status beyond 32 bits", "HTTP/1.1 99999999999 Big\r\n\r\n", 0, false, ""},
      {"spaces before the status", "HTTP/1.1   404 Not Found\r\n\r\n", 404, false, ""},
  };
  // Piece 0 hands over as much as is asked for; 1 splits every line end and chunk size across
  // reads; 3 moves the borders to other places. The result must not depend on them.
  for (const size_t piece : {0, 1, 3}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", piece " + std::to_string(piece));
      const Outcome out = exchange(c.response, piece);
      EXPECT_EQ(out.error, "");
      EXPECT_EQ(out.status, c.status);
      EXPECT_EQ(out.has_body, c.has_body);
      EXPECT_EQ(out.body, c.body);
      EXPECT_EQ(out.state, c.has_body ? HTTP_STATE_RESPONSE_BODY : HTTP_STATE_RESPONSE_DONE);
    }
  }
}

TEST(HttpResponse, RefusesMalformedResponses)
{
  // Ends after the status line, so each case adds its own header lines and empty line. `chunked`
  // already includes the empty line, so what is added to it is chunk data.
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char *name;
    // The oversized numbers sit just past the limit. 18446744073709551616 is 2^64, and the chunk
    // size 10000000000000005 is 2^64 + 5, which would wrap to 5, exactly the length of "hello",
    // and pass unnoticed if overflow were not detected.
    std::string response;
    // A body that ends early has two names: "stream" when it is chunked, "incomplete" when it has
    // a length.
    const char *error;
  } cases[] = {
      {"HTTP/2 status line", "HTTP/2 200 OK\r\n\r\n", "stream"},
      {"no status digits", "HTTP/1.1 OK\r\n\r\n", "stream"},
      {"empty response", "", "stream"},
      {"head ends early", ok + "Content-Len", "stream"},
      {"line ends with a bare line feed", "HTTP/1.1 200 OK\n\r\n", "stream"},
      {"empty line without carriage return", ok + "\n", "stream"},
      {"header line over 1024 bytes", ok + "X: " + std::string(1100, 'a') + "\r\n\r\n", "stream"},
      {"byte with the high bit in the head", ok + "X: caf\xc3\xa9\r\n\r\n", "stream"},
      {"header line without colon", ok + "NoColon\r\n\r\n", "header"},
      {"Transfer-Encoding Chunked", ok + "Transfer-Encoding: Chunked\r\n\r\n", "feature"},
      {"Transfer-Encoding gzip", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n", "feature"},
      {"length and chunked", ok + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", "stream"},
      {"length without digits", ok + "Content-Length: x1\r\n\r\n", "stream"},
      {"length beyond 64 bits", ok + "Content-Length: 18446744073709551616\r\n\r\n", "stream"},
      {"chunk extension", chunked + "5;x=1\r\nhello\r\n0\r\n\r\n", "stream"},
      {"space after chunk size", chunked + "5 \r\nhello\r\n0\r\n\r\n", "stream"},
      {"chunk size beyond 64 bits", chunked + "10000000000000005\r\nhello\r\n0\r\n\r\n", "stream"},
      {"chunk data without its line end", chunked + "5\r\nhelloXY0\r\n\r\n", "stream"},
      {"trailer field", chunked + "5\r\nhello\r\n0\r\nX: y\r\n\r\n", "stream"},
      {"body ends inside a chunk", chunked + "5\r\nhel", "stream"},
      {"body ends before the last chunk", chunked + "5\r\nhello\r\n", "stream"},
      {"sized body ends early", ok + "Content-Length: 10\r\n\r\nabc", "incomplete"},
  };
  for (const size_t piece : {0, 1}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", piece " + std::to_string(piece));
      // Only the error is compared, since some cases fail in the head and others not before the
      // body is read; exchange covers both in one step.
      EXPECT_EQ(exchange(c.response, piece).error, c.error);
    }
  }
}

TEST(HttpResponse, HeaderValuesAreViewsWithoutLeadingSpaces)
{
  Env env;
  MemoryTransport transport(env, "HTTP/1.1 200 OK\r\nX-A:   v  \r\nX-B:\r\nx-c:w\tq\r\n\r\n");
  URI uri(env, "http://h/");
  Connection connection(transport, uri);
  connection.begin_request(HTTP_GET, "/");
  ASSERT_EQ(connection.read_response(), 200);
  // Must be an ASSERT: the lines below index three headers and would read past the array if there
  // were fewer.
  ASSERT_EQ(connection.header_count(), 3u);
  const Header *h = connection.headers();
  EXPECT_EQ(h[0].name, "X-A");
  // The three spaces after the colon are dropped, the two at the end of the line are kept.
  EXPECT_EQ(h[0].value, "v  ");
  EXPECT_EQ(h[1].value, "");
  // Names keep the spelling of the response; ignoring case is left to iequals.
  EXPECT_EQ(h[2].name, "x-c");
  EXPECT_EQ(h[2].value, "w\tq");
  EXPECT_TRUE(iequals(h[2].name, "X-C"));
  EXPECT_FALSE(iequals("X-C", "X-CC"));
}

TEST(HttpRequest, HeadsAndChunkedBodies)
{
  Env env;
  URI uri(env, "http://example.org:8080/base");
  {
    // The input is empty because these blocks never read a response. Each block has its own
    // transport, so `output` starts empty.
    MemoryTransport transport(env, "");
    Connection connection(transport, uri);
    EXPECT_TRUE(connection.is_fresh());
    connection.begin_request(HTTP_GET, "/api/v1/log?offset=0");
    connection.add_header("Accept", "text/plain");
    // For a GET this returns null but still finishes the head: the output compared below ends with
    // the empty line although end_headers was not called.
    EXPECT_EQ(connection.body_writer(), nullptr);
    EXPECT_FALSE(connection.is_fresh());
    EXPECT_EQ(transport.output,
              "GET /api/v1/log?offset=0 HTTP/1.1\r\nHost: example.org\r\n"
              "Accept: text/plain\r\n\r\n");
  }
  {
    MemoryTransport transport(env, "");
    Connection connection(transport, uri);
    connection.begin_request(HTTP_POST, "/s");
    // Called without body_writer, it still sends a complete chunked body, which is the last chunk
    // alone.
    connection.end_request();
    EXPECT_EQ(transport.output,
              "POST /s HTTP/1.1\r\nHost: example.org\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
  }
  {
    MemoryTransport transport(env, "");
    Connection connection(transport, uri);
    connection.begin_request(HTTP_PUT, "/p");
    AbstractWriter *body = connection.body_writer();
    ASSERT_NE(body, nullptr);
    // 4096 is 1000 in hexadecimal, the size line expected below.
    const std::string big(4096, 'b');
    EXPECT_EQ(body->write(big.data(), big.size()), 4096u);
    // An empty write must send nothing, since a chunk of size 0 would end the body before "abc".
    EXPECT_EQ(body->write("", 0), 0u);
    EXPECT_EQ(body->write("abc", 3), 3u);
    connection.end_request();
    EXPECT_EQ(transport.output, "PUT /p HTTP/1.1\r\nHost: example.org\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "1000\r\n" + big + "\r\n3\r\nabc\r\n0\r\n\r\n");
  }
}

TEST(HttpRequest, RefusesLineBreaksInTargetHostAndHeaders)
{
  Env env;
  struct Case {
    const char *name;
    const char *address;
    // Strings, not pointers, so that the NUL case keeps all 4 bytes of its target; a C string
    // would stop after "/a".
    std::string target, header, value;
  } cases[] = {
      {"target", "http://h/", "/a HTTP/1.1\r\nX-Injected: 1\r\n", "A", "b"},
      {"header value", "http://h/", "/a", "A", "b\r\nX-Injected: 1"},
      {"header value with a bare line feed", "http://h/", "/a", "A", "b\nX-Injected: 1"},
      {"header name", "http://h/", "/a", "A\r\nX-Injected", "1"},
      {"NUL in the target", "http://h/", std::string("/a\0b", 4), "A", "b"},
      {"host", "http://h\r\nX-Injected", "/a", "A", "b"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport transport(env, "");
    URI uri(env, c.address);
    Connection connection(transport, uri);
    // All steps share one error_of, so a case passes whichever of them refuses the value.
    EXPECT_EQ(error_of([&] {
                connection.begin_request(HTTP_GET, c.target);
                connection.add_header(c.header, c.value);
                connection.end_headers();
              }),
              "request");
    // In the header cases begin_request has already been given a good target, so this also
    // requires that the request line is held back until the headers are finished.
    EXPECT_EQ(transport.output, "");
  }
}

TEST(HttpRequest, StateRules)
{
  Env env;
  URI uri(env, "http://h/");
  MemoryTransport transport(env, "HTTP/1.1 200 OK\r\n\r\n");
  Connection connection(transport, uri);
  EXPECT_EQ(error_of([&] { connection.add_header("A", "b"); }), "state");
  EXPECT_EQ(error_of([&] { connection.read_response(); }), "state");
  EXPECT_EQ(error_of([&] { connection.body_reader(); }), "state");
  // An unknown method is refused as a bad argument, not as a state error, and the connection stays
  // fresh and usable, as the GET below shows.
  EXPECT_EQ(error_of([&] { connection.begin_request(4, "/"); }), "request");
  EXPECT_TRUE(connection.is_fresh());
  connection.begin_request(HTTP_GET, "/");
  connection.end_headers();
  EXPECT_EQ(error_of([&] { connection.add_header("A", "b"); }), "state");
  EXPECT_EQ(error_of([&] { connection.end_headers(); }), "state");
  EXPECT_EQ(error_of([&] { connection.begin_request(HTTP_GET, "/"); }), "state");
  EXPECT_EQ(connection.read_response(), 200);
  // The response has no body, so the exchange is already over and there is no request left to end.
  EXPECT_EQ(error_of([&] { connection.end_request(); }), "state");
}

TEST(HttpExchanges, FollowEachOtherOnOneConnection)
{
  Env env;
  URI uri(env, "http://h/");
  // HEAD with a length gets no body; a chunked body read to its end; a sized
  // body left to discard_body.
  MemoryTransport transport(env,
                            "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\n"
                            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"
                            "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd"
                            "HTTP/1.1 204 No Content\r\n\r\n",
                            5);
  Connection connection(transport, uri);
  // Taking the announced 10 bytes would swallow "HTTP/1.1 2", the start of the next response, and
  // break every later exchange.
  connection.begin_request(HTTP_HEAD, "/1");
  EXPECT_EQ(connection.read_response(), 404);
  EXPECT_EQ(connection.body_reader(), nullptr);
  EXPECT_EQ(connection.state(), HTTP_STATE_RESPONSE_DONE);

  connection.begin_request(HTTP_GET, "/2");
  EXPECT_EQ(connection.read_response(), 200);
  std::string body;
  // Reading to the end is enough to free the connection; the next begin_request follows without a
  // close or discard_body.
  connection.body_reader()->read_to_string(body);
  EXPECT_EQ(body, "ok");

  connection.begin_request(HTTP_GET, "/3");
  EXPECT_EQ(connection.read_response(), 200);
  connection.discard_body();
  EXPECT_EQ(connection.state(), HTTP_STATE_RESPONSE_DONE);

  connection.begin_request(HTTP_GET, "/4");
  EXPECT_EQ(connection.read_response(), 204);
  EXPECT_NE(transport.output.find("HEAD /1 HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(transport.output.find("GET /4 HTTP/1.1\r\n"), std::string::npos);
}

TEST(HttpExchanges, UnreadBodyStopsTheNextRequest)
{
  Env env;
  URI uri(env, "http://h/");
  struct Case {
    const char *name;
    std::string response;
    const char *error;
  } cases[] = {
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", "stream"},
      {"sized", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "incomplete"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTransport transport(env, c.response);
    Connection connection(transport, uri);
    connection.begin_request(HTTP_GET, "/1");
    ASSERT_EQ(connection.read_response(), 200);
    // Measured after the first request has gone out, so any growth would be bytes of the second.
    const size_t sent = transport.output.size();
    // The error has the same name as that of a body cut short with the same framing.
    EXPECT_EQ(error_of([&] { connection.begin_request(HTTP_GET, "/2"); }), c.error);
    EXPECT_EQ(transport.output.size(), sent);
  }
}

TEST(HttpConnection, OnlyHttpAndHttpsAreSchemes)
{
  Env env;
  // Schemes are matched with case, so "HTTP" and "Https" are refused like "ftp" and like an
  // address with no scheme.
  for (const char *address : {"HTTP://127.0.0.1:1/", "ftp://127.0.0.1:1/", "127.0.0.1:1", "Https://h/"}) {
    SCOPED_TRACE(address);
    URI uri(env, address);
    // The step does nothing but construct, so the constructor itself has to raise the error.
    EXPECT_EQ(error_of([&] { Connection c(env, uri, TLS_CERT_NONE, ""); }), "protocol");
  }
}
