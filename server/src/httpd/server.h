// A small HTTP/1.1 server over plain TCP or TLS (libtls): one thread per
// connection, keep-alive, request bodies by length or chunked, replies with a
// length, chunked, or up to the connection's end. The handler sees a request
// and a reply writer; headers are sent with the first body bytes (or when the
// handler returns), and a reply whose body the handler leaves small gets a
// Content-Length.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/io.h"
#include "httpd/headers.h"

struct tls;

namespace httpd {

class Conn;
class ConnReader;
class BodyReader;

// A read that stalled: no byte of a request body came for the body timeout,
// or its head did not come within the idle timeout.
inline constexpr base::ErrorKind kReadTimedOut{"timed out waiting for the request body"};
// A chunked request body whose chunk extensions and trailer lines together
// exceed their bound: bytes that no size limit on the data would count.
inline constexpr base::ErrorKind kChunkOverheadTooLarge{
    "chunked request body carries too much besides its data"};

struct Request {
  std::string method;
  std::string target;     // as sent
  std::string path;       // percent-decoded, without the query
  std::string raw_query;  // after "?"
  std::string proto;      // "HTTP/1.1"
  int proto_minor = 1;
  Headers header;
  int64_t content_length = -1;  // -1: unknown (chunked or none given)
  base::Reader *body = nullptr;
  std::string remote_addr;

  // Parses the query string into form values (once).
  void ParseForm();
  bool FormHas(const std::string &key) const;
  // The first value of the key, "" when absent.
  std::string FormValue(const std::string &key) const;

 private:
  bool form_parsed_ = false;
  std::vector<std::pair<std::string, std::string>> form_;
};

class ResponseWriter : public base::Writer {
 public:
  ResponseWriter(Conn &conn, const Request &req);
  ~ResponseWriter() override;

  Headers &Header() { return header_; }
  // Sets the status; the first call wins. Headers go out with the body.
  void WriteHeader(int code);
  base::IoResult Write(const void *buf, size_t len) override;
  using base::Writer::Write;
  // Sends the headers and whatever body is buffered.
  void Flush();

  // Completes the reply; false when the connection must be closed.
  bool finish();
  void close_after_reply() { close_after_ = true; }
  int status() const { return status_; }

 private:
  base::Error commit(bool final);
  base::Error send(const void *buf, size_t len);
  base::Error send_body(const void *buf, size_t len);

  Conn &conn_;
  const Request &req_;
  Headers header_;
  int status_ = 0;
  bool committed_ = false;
  bool chunking_ = false;
  bool close_after_ = false;
  bool failed_ = false;
  int64_t declared_length_ = -1;
  int64_t written_ = 0;
  std::string pending_;
};

using Handler = std::function<void(ResponseWriter &, Request &)>;
// Receives the HTTP layer's own error lines.
using ErrorLog = std::function<void(const std::string &)>;

// The standard error reply: plain text in UTF-8, sniffing off, the text and
// a line feed as body.
void Error(ResponseWriter &w, const std::string &text, int code);

// Serves the requests of one connected stream socket, plain and without
// timeouts, until the peer ends it; then closes the socket. Lets a test or a
// fuzz target speak to the request parser without a listener.
void ServeConnection(int fd, Handler handler, ErrorLog error_log);

// A TCP listener.
class Listener {
 public:
  // Listens at "host:port"; an empty host listens on all interfaces, port 0
  // lets the system choose.
  static std::pair<std::unique_ptr<Listener>, base::Error> Listen(const std::string &address);
  ~Listener();
  // Wakes a blocked Accept, which then fails.
  void Close();
  std::pair<int, base::Error> Accept();
  // The actual address, for example "127.0.0.1:41234" or "[::]:8080".
  const std::string &Addr() const { return addr_; }

 private:
  int fd_ = -1;
  std::string addr_;
  std::atomic<bool> closed_{false};
};

// TLS protocol versions as libtls flags.
uint32_t tls_protocols_from(int min_minor_version);

// The read bounds of a connection, in milliseconds (0: none).
struct Timeouts {
  int body_millis = 0;
  int idle_millis = 0;
};

class Server {
 public:
  Server(Handler handler, ErrorLog error_log);
  // How long a request body may stall (no byte arriving) before its reads
  // fail with kReadTimedOut; 0 or less waits without end.
  void set_body_timeout(int millis) { timeouts_.body_millis = millis; }
  // How long a connection may wait for a request's head (its first byte
  // included) before it is closed, or answered 408 when the head had
  // begun; 0 or less waits without end.
  void set_idle_timeout(int millis) { timeouts_.idle_millis = millis; }
  // Serves until accepting fails; returns that error.
  base::Error Serve(Listener &l);
  // As Serve, over TLS with the certificate and key files and the accepted
  // protocol versions; fails at once when they cannot be loaded.
  base::Error ServeTLS(Listener &l, const std::string &cert_file, const std::string &key_file,
                       uint32_t protocols);

 private:
  base::Error accept_loop(Listener &l, struct tls *tls_server);

  std::shared_ptr<Handler> handler_;
  std::shared_ptr<ErrorLog> error_log_;
  Timeouts timeouts_;
};

}  // namespace httpd
