// The HTTP/1.1 client connection: writes requests (method, target, headers,
// a chunked body) and reads responses (status, headers, a body framed by
// chunks or by Content-Length) over one transport connection, several
// exchanges one after the other.
//
// This layer knows no protocol above HTTP: it adds only the request line,
// the Host header (without the port) and Transfer-Encoding: chunked for
// bodies, and it interprets only the response headers Transfer-Encoding and
// Content-Length. Request parts that would break the request framing (CR,
// LF or NUL in the target, the host, a header name or value) are refused.
// Failures raise the error classes below, the transport's errors and the
// stream errors; after any of them the connection's protocol position is
// undefined and it must not be reused.
#ifndef ZOLMA_CPUB_BASICHTTPCLIENT_H
#define ZOLMA_CPUB_BASICHTTPCLIENT_H

#include "cpub/gio.h"
#include "cpub/sockio.h"
#include "cpub/sysenvstr.h"
#include "cpub/uri.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ZLM::IO::HTTP {

inline constexpr const char *http_file = "src/cpub/basichttpclient";

// An operation called in a state that does not allow it.
class StateError : public Error {
public:
  using Error::Error;
};

// An address whose scheme is not exactly "http" or "https".
class InvalidProtocol : public Error {
public:
  using Error::Error;
};

// A method code above 3, or a request part with CR, LF or NUL.
class InconsistentRequestError : public Error {
public:
  using Error::Error;
};

// A response that breaks HTTP framing: early end, over-long lines, bad
// status line, bad Content-Length, bad chunks, a body closed before its end.
class InconsistentStreamError : public Error {
public:
  using Error::Error;
};

// A Transfer-Encoding other than exactly "chunked".
class UnsupportedHTTPFeature : public Error {
public:
  using Error::Error;
};

// A status or header line without CR LF, a header line without a colon, or
// stray bytes after the last header line.
class HTTPHeaderError : public Error {
public:
  using Error::Error;
};

enum Method : int32_t {
  HTTP_GET = 0,
  HTTP_POST = 1,
  HTTP_PUT = 2,
  HTTP_HEAD = 3,
};

enum State : int32_t {
  HTTP_STATE_FRESH = 0,          // connected, no request yet
  HTTP_STATE_HEAD_OPEN = 1,      // request head being built
  HTTP_STATE_BODY_OPEN = 3,      // head sent, chunked body being written
  HTTP_STATE_REQUEST_SENT = 4,   // request complete
  HTTP_STATE_RESPONSE_BODY = 6,  // response head read, a body reader exists
  HTTP_STATE_RESPONSE_DONE = 7,  // response head read, no body or body discarded
};

// A response header: views into the connection's head buffer, valid until
// the next begin_request or read_response.
struct Header {
  std::string_view name;
  std::string_view value;
};

// Equal lengths and equal bytes after tolower.
bool iequals(std::string_view a, std::string_view b) noexcept;

// Request body writer: every write is one chunk; close writes the last
// chunk "0\r\n\r\n".
class ChunkWriter : public AbstractWriter {
public:
  explicit ChunkWriter(AbstractWriter &target) noexcept;
  void release() override {}

protected:
  uint64_t write_some(const void *data, uint64_t n) override;
  void do_close() override;

private:
  void put(const void *data, uint64_t n);

  bool unused_ = false;
  AbstractWriter *target_;
};

// Response body reader of a chunked body. Chunk extensions and trailer
// fields are refused. Closing it before the last chunk was read fails.
class ChunkReader : public AbstractReader {
public:
  explicit ChunkReader(BufferedReader &source);
  void release() override {}
  bool done() const noexcept { return done_; }

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;
  void do_close() override;

private:
  uint64_t read_chunks(uint8_t *out, uint64_t n);
  void read_chunk_end();
  uint64_t read_chunk_size();
  void read_last_line();

  bool done_ = false;
  sysenv_string line_;
  BufferedReader *source_;
  uint64_t left_ = 0;
};

// One exchange: begin_request, add_header..., end_headers or body_writer
// (and the body), end_request (optional), read_response, headers and
// body_reader, discard_body (optional). The next exchange may follow.
class Connection {
public:
  // Connects to the address: "http" over TCP, "https" over TLS with the
  // given CA source. The transport is owned.
  Connection(sysenvt *env, const URI &address, TLS_CERT_TYPE kind, std::string_view cert,
             SocketTimeouts timeouts = {});
  // Over an open transport that the caller keeps; the scheme is not
  // examined, the host gives the Host header.
  Connection(AbstractSocketConnection &transport, const URI &address);
  virtual ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  void begin_request(int32_t method, std::string_view target);
  void add_header(std::string_view name, std::string_view value);
  void end_headers();
  // Sends the head; the chunked body writer for POST and PUT, null for GET
  // and HEAD.
  AbstractWriter *body_writer();
  void end_request();
  int32_t read_response();
  // The body of the response, null when it has none.
  AbstractReader *body_reader();
  void discard_body();

  uint64_t header_count() const noexcept { return headers_.size(); }
  const Header *headers() const noexcept { return headers_.data(); }
  bool is_fresh() const noexcept { return state_ == HTTP_STATE_FRESH; }
  int32_t state() const noexcept { return state_; }
  const URI &address() const noexcept { return address_; }
  sysenvt *environment() const noexcept { return env_; }

private:
  struct BodyStorage;

  void setup();
  void require(bool allowed) const;
  void end_response_body();
  void send_head();
  void read_head();
  void parse_head();
  int32_t parse_status() const;
  void frame_body();

  sysenvt *env_;
  URI address_;
  AbstractSocketConnection *transport_;
  bool owns_transport_;
  BufferedReader *input_ = nullptr;
  AbstractWriter *output_;
  BodyStorage *storage_ = nullptr;
  AbstractWriter *request_body_ = nullptr;
  AbstractReader *response_body_ = nullptr;
  int32_t method_ = HTTP_GET;
  int32_t state_ = HTTP_STATE_FRESH;
  sysenv_string head_;
  std::vector<Header, sysenv_allocator<Header>> headers_;
  uint64_t content_length_ = 0;
  bool length_seen_ = false;
  bool chunked_ = false;
};

}  // namespace ZLM::IO::HTTP

#endif
