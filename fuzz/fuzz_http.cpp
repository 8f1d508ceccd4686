// Fuzz target of the HTTP server's request parsing: the input is what a
// client sends on one connection (request heads, bodies by length or
// chunked, pipelined requests). The handler reads each body to its end and
// the query's form values, as the server's handlers do, and answers briefly;
// a peer thread sends the input and drains the replies.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "httpd/server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
  std::thread peer([&] {
    for (size_t done = 0; done < size;) {
      const ssize_t n = send(ends[1], data + done, size - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    shutdown(ends[1], SHUT_WR);
    char reply[16384];
    while (recv(ends[1], reply, sizeof reply, 0) > 0) {
    }
    close(ends[1]);
  });

  httpd::ServeConnection(
      ends[0],
      [](httpd::ResponseWriter &w, httpd::Request &req) {
        char body[4096];
        for (;;) {
          base::IoResult r = req.body->Read(body, sizeof body);
          if (r.err || r.n == 0) break;
        }
        req.ParseForm();
        w.Header().Set("Content-Type", "text/plain");
        w.Write(req.FormValue("x") + req.path);
      },
      [](const std::string &) {});
  peer.join();
  return 0;
}
