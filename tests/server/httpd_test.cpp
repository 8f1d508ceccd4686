// The HTTP server's side of one connection: request heads it refuses with
// their status, and requests it serves one after the other, bodies by length
// or chunked.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "httpd/server.h"

namespace {

// Sends `request` on one connection served by httpd::ServeConnection and
// returns every byte of the replies. The handler echoes the path and the
// body it read.
std::string exchange(const std::string &request)
{
  int ends[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  std::string replies;
  std::thread peer([&] {
    for (size_t done = 0; done < request.size();) {
      const ssize_t n = send(ends[1], request.data() + done, request.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    shutdown(ends[1], SHUT_WR);
    char buf[4096];
    for (ssize_t n; (n = recv(ends[1], buf, sizeof buf, 0)) > 0;) replies.append(buf, n);
    close(ends[1]);
  });
  httpd::ServeConnection(
      ends[0],
      [](httpd::ResponseWriter &w, httpd::Request &req) {
        std::string body;
        char buf[4096];
        for (base::IoResult r; !(r = req.body->Read(buf, sizeof buf)).err && r.n > 0;)
          body.append(buf, r.n);
        w.Write(req.path + ":" + body);
      },
      [](const std::string &) {});
  peer.join();
  return replies;
}

TEST(HttpServerConnection, RefusesMalformedHeadsWithTheirStatus)
{
  const struct {
    std::string head;
    const char *status;
  } cases[] = {
      {"GET /\r\n\r\n", "400"},
      {"GET  / HTTP/1.1\r\n\r\n", "400"},
      {"GET / HTTP/2.0\r\n\r\n", "505"},
      {"GET / XTTP/1.1\r\n\r\n", "400"},
      {"GET abc HTTP/1.1\r\n\r\n", "400"},
      {"GET /%zz HTTP/1.1\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nBad name: v\r\n\r\n", "400"},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "501"},
      {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", "400"},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400"},
      {"POST / HTTP/1.1\r\nContent-Length: 9999999999999999999\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nA: " + std::string(1 << 20, 'x') + "\r\n\r\n", "431"},
  };
  for (const auto &c : cases) {
    const std::string reply = exchange(c.head);
    EXPECT_EQ(reply.substr(0, 13), std::string("HTTP/1.1 ") + c.status + " ")
        << c.head.substr(0, 60);
  }
}

TEST(HttpServerConnection, ServesPipelinedRequestsWithTheirBodies)
{
  const std::string reply = exchange(
      "POST /one HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"
      "POST /two HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3;x=1\r\nabc\r\n2\r\nde\r\n0\r\nT: v\r\n\r\n"
      "GET /three HTTP/1.0\r\n\r\n"
      "GET /not-served HTTP/1.1\r\n\r\n");
  EXPECT_NE(reply.find("/one:hello"), std::string::npos) << reply;
  EXPECT_NE(reply.find("/two:abcde"), std::string::npos) << reply;
  EXPECT_NE(reply.find("/three:"), std::string::npos) << reply;
  // An HTTP/1.0 request without keep-alive ends the connection.
  EXPECT_EQ(reply.find("/not-served"), std::string::npos) << reply;
}

}  // namespace
