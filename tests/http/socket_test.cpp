// The HTTP client over real TCP connections to a peer on 127.0.0.1: a full
// exchange, a refused connection and an unknown host, a peer that dies at
// each point of an exchange, and the time limits.
#include "cpub/basichttpclient.h"
#include "loopback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>

using namespace ZLM::IO;
using namespace ZLM::IO::HTTP;
using httptest::Env;
using httptest::Loopback;
using httptest::Peer;
using httptest::Recorder;

namespace {

// Two data chunks, "hel" (3 bytes) and "lo" (2 bytes), then the zero-size chunk that ends the
// body. The reader must join them across the chunk border to give "hello".
const std::string kChunkedHello =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n";

// A null reader counts as an empty body. Exceptions from the reader pass through to the caller,
// which DeadPeerGivesStreamErrors relies on.
std::string read_body(Connection &connection)
{
  std::string body;
  if (AbstractReader *reader = connection.body_reader()) reader->read_to_string(body);
  return body;
}

// The steady clock keeps the measured limits unaffected by changes to the system time.
double seconds_since(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(HttpOverTcp, PostAndGetShareOneConnection)
{
  Env env;
  Recorder recorder;
  Loopback server(recorder.answer(kChunkedHello));
  URI uri(env, server.address() + "/api");
  Connection connection(env, uri, TLS_CERT_NONE, "");

  connection.begin_request(HTTP_POST, "/api/v1/submit");
  connection.add_header("X-Zolma-Request-Ver", "12.0");
  AbstractWriter *body = connection.body_writer();
  const std::string task(100000, 't');
  ASSERT_EQ(body->write_all(task.data(), task.size()), task.size());
  EXPECT_EQ(connection.read_response(), 200);
  EXPECT_EQ(read_body(connection), "hello");

  // The first body was read to its end, so the stream now stands at the start of the next
  // response; leftover chunk bytes would otherwise be taken for its status line.
  connection.begin_request(HTTP_GET, "/api/v1/log");
  EXPECT_EQ(connection.read_response(), 200);
  EXPECT_EQ(read_body(connection), "hello");

  const std::vector<httptest::Request> seen = recorder.seen();
  ASSERT_EQ(seen.size(), 2u);
  // The request target is sent as given to begin_request, without the "/api" path of the URI, and
  // the Host header carries no port.
  EXPECT_EQ(seen[0].head,
            "POST /api/v1/submit HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zolma-Request-Ver: 12.0\r\n"
            "Transfer-Encoding: chunked\r\n\r\n");
  EXPECT_EQ(seen[0].body, task);
  EXPECT_EQ(seen[1].head, "GET /api/v1/log HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(server.accepted(), 1);
}

TEST(HttpOverTcp, UnreachableAddressesRaiseConnectionErrors)
{
  Env env;
  int closed_port;
  {
    // Leaving this scope destroys the listener, which gives a port number that was valid a moment
    // ago and where nobody listens now.
    Loopback gone([](Peer &) {});
    closed_port = gone.port();
  }
  URI refused(env, "http://127.0.0.1:" + std::to_string(closed_port) + "/");
  EXPECT_THROW(Connection(env, refused, TLS_CERT_NONE, ""), ConnectionError);
  // The top-level domain .invalid is reserved and never resolves, so this fails in the name lookup
  // and not in the connect.
  URI unknown(env, "http://no-such-host.invalid:80/");
  EXPECT_THROW(Connection(env, unknown, TLS_CERT_NONE, ""), ConnectionAddressError);
}

// The peer stops at each point of an exchange; the client gets a clean
// stream error, never a hang or a partial body taken as complete.
TEST(HttpOverTcp, DeadPeerGivesStreamErrors)
{
  struct Case {
    const char *name;
    std::string sent_before_closing;
    // False where read_response itself must fail; true where the head is complete and only reading
    // the body fails, as with "5\r\nhe", which promises five bytes and delivers two.
    bool read_body;
  } cases[] = {
      {"closes without a response", "", false},
      {"closes inside the head", "HTTP/1.1 200 OK\r\nContent-Le", false},
      {"closes inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhe", true},
      {"closes before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n",
       true},
  };
  Env env;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Loopback server([&c](Peer &peer) {
      // The request is consumed first: closing a TCP socket with unread input can send a reset,
      // and the client might then lose the bytes written here.
      peer.read_request();
      peer.write(c.sent_before_closing);
    });
    URI uri(env, server.address());
    Connection connection(env, uri, TLS_CERT_NONE, "");
    connection.begin_request(HTTP_GET, "/");
    if (!c.read_body) {
      EXPECT_THROW(connection.read_response(), InconsistentStreamError);
      continue;
    }
    ASSERT_EQ(connection.read_response(), 200);
    EXPECT_THROW(read_body(connection), InconsistentStreamError);
  }
}

// Sending to a peer that has gone raises the write error (and no SIGPIPE
// ends the process).
TEST(HttpOverTcp, WritingToAClosedPeerRaisesTheWriteError)
{
  Env env;
  Loopback server([](Peer &) {});
  URI uri(env, server.address());
  Connection connection(env, uri, TLS_CERT_NONE, "");
  ASSERT_TRUE(server.wait_finished(1));
  connection.begin_request(HTTP_POST, "/");
  AbstractWriter *body = connection.body_writer();
  const std::string block(65536, 'x');
  bool raised = false;
  try {
    // The first writes can still succeed, because the kernel buffers them before the peer's reset
    // arrives. The loop therefore repeats, up to 4096 blocks of 64 KiB (256 MiB), until one fails.
    for (int i = 0; i < 4096; ++i) body->write_all(block.data(), block.size());
  } catch (const ConnectionWriteError &e) {
    raised = true;
    // Which of the two errors appears depends on whether the write meets the reset itself or comes
    // after it.
    EXPECT_TRUE(e.error == EPIPE || e.error == ECONNRESET) << e.error;
    EXPECT_STREQ(e.text, "<?>");
  }
  EXPECT_TRUE(raised);
  EXPECT_TRUE(body->has_failed());
}

TEST(SocketTimeouts, SilentPeerEndsTheReadWithETIMEDOUT)
{
  Env env;
  Loopback server([](Peer &peer) {
    peer.read_request();
    // Holds the connection open without answering until the client closes it. The connection is
    // declared after the server, so it is destroyed first and ends this read.
    peer.read_to_end();
  });
  URI uri(env, server.address());
  Connection connection(env, uri, TLS_CERT_NONE, "", SocketTimeouts{0, 200});
  connection.begin_request(HTTP_GET, "/");
  const auto start = std::chrono::steady_clock::now();
  try {
    connection.read_response();
    ADD_FAILURE() << "no time-out";
  } catch (const ConnectionReadError &e) {
    EXPECT_EQ(e.error, ETIMEDOUT);
  }
  const double waited = seconds_since(start);
  // The lower bound, a little under the 200 ms limit, shows that the read really waited; the upper
  // one leaves room for a slow machine.
  EXPECT_GE(waited, 0.15);
  EXPECT_LT(waited, 5.0);
}

// A listener that accepts nothing and has a full queue lets further
// connects hang; the connect limit ends them.
TEST(SocketTimeouts, ConnectGivesUpAfterItsLimit)
{
  Loopback server([](Peer &) {}, nullptr, 0, false);
  // Fill the accept queue until a connect no longer completes at once.
  std::vector<int> fillers;
  bool queue_full = false;
  for (int i = 0; i < 16 && !queue_full; ++i) {
    // Non-blocking, so that connect returns at once and the poll below tells whether it completed.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    pollfd p{fd, POLLOUT, 0};
    // Zero from poll means that nothing happened within 100 ms: this connect is still pending, so
    // the queue is full.
    queue_full = ::poll(&p, 1, 100) == 0;
    fillers.push_back(fd);
  }
  if (!queue_full) {
    // GTEST_SKIP returns from the test, so the descriptors must be closed before it.
    for (int fd : fillers) ::close(fd);
    GTEST_SKIP() << "the system completes every connect";
  }
  Env env;
  URI uri(env, server.address());
  // Construction does not connect yet, so the time measured below covers connect() alone.
  SocketConnection socket(env, uri, SocketTimeouts{300, 0});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(socket.connect(), ConnectionError);
  EXPECT_LT(seconds_since(start), 5.0);
  EXPECT_FALSE(socket.is_open());
  // The fillers stay open until here because they are what keeps the queue full during the connect
  // under test.
  for (int fd : fillers) ::close(fd);
}
