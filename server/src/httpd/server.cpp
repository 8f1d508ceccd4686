// The HTTP/1.1 server: connections (plain or TLS), request parsing with
// size limits, request bodies, the reply writer with its framing decisions,
// the listener and the accept loop.
#include "httpd/server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <tls.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

namespace httpd {

using base::IoResult;

namespace {
// Request line and header block together may not exceed this.
constexpr size_t kMaxHeaderBytes = 1 << 20;
// Unread request body that is skipped to keep a connection open.
constexpr int64_t kMaxDiscard = 256 * 1024;
// When a connection closes with request body bytes still coming (a reply
// sent before the body was read, for example 413), the rest is read and
// dropped for at most this long and this many bytes, so that the client,
// which may send its whole body before it reads, receives the reply instead
// of a connection reset.
constexpr int kLingerMillis = 5000;
constexpr int64_t kLingerBytes = 256 << 20;
// Bytes of a chunked body besides its data and framing (chunk extensions,
// padding around the sizes, trailer lines) accepted in all.
constexpr int64_t kMaxChunkOverhead = 64 * 1024;
// Body bytes held back before the reply's framing is chosen.
constexpr size_t kBufferBeforeChunking = 2048;

const char *reason_phrase(int code) {
  switch (code) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Request Entity Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
  }
}

bool body_allowed(int code) { return !((code >= 100 && code < 200) || code == 204 || code == 304); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding; `plus_space` turns '+' into a blank (query strings).
bool unescape(const std::string &in, std::string &out, bool plus_space) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      if (i + 2 >= in.size()) return false;
      int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plus_space) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return true;
}

std::string trim_ows(const std::string &s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string http_date() {
  time_t now = time(nullptr);
  struct tm tm;
  gmtime_r(&now, &tm);
  char buf[64];
  strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

std::string sniff_type(const std::string &body) {
  for (unsigned char c : body) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1b)
      return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

std::string sockaddr_text(const sockaddr_storage &ss) {
  char host[INET6_ADDRSTRLEN] = "";
  int port = 0;
  if (ss.ss_family == AF_INET) {
    auto *a = reinterpret_cast<const sockaddr_in *>(&ss);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
    return std::string(host) + ":" + std::to_string(port);
  }
  auto *a = reinterpret_cast<const sockaddr_in6 *>(&ss);
  inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
  port = ntohs(a->sin6_port);
  return "[" + std::string(host) + "]:" + std::to_string(port);
}
}  // namespace

// A byte connection: plain socket or TLS session over it.
class Conn {
 public:
  virtual ~Conn() = default;
  virtual IoResult read(void *buf, size_t len) = 0;
  virtual base::Error write_all(const void *buf, size_t len) = 0;
  virtual base::Error handshake() { return {}; }
  virtual int fd() const = 0;
  // Makes a read that waits longer than `millis` for the peer fail with
  // kReadTimedOut; 0 waits without end.
  void set_read_timeout(int millis)
  {
    timeval tv{millis / 1000, (millis % 1000) * 1000};
    setsockopt(fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    read_timeout_ = millis > 0;
  }
  // Ends the sending side and drops what the peer still sends, bounded by
  // kLingerMillis and kLingerBytes, before the connection is closed.
  void linger() {
    ::shutdown(fd(), SHUT_WR);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLingerMillis);
    char buf[16384];
    for (int64_t seen = 0; seen < kLingerBytes;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd p{fd(), POLLIN, 0};
      int rc = ::poll(&p, 1, static_cast<int>(left.count()));
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) return;
      ssize_t n = ::recv(fd(), buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      seen += n;
    }
  }

protected:
  bool read_timeout_ = false;
};

namespace {
class PlainConn : public Conn {
 public:
  explicit PlainConn(int fd) : fd_(fd) {}
  ~PlainConn() override { ::close(fd_); }
  int fd() const override { return fd_; }
  IoResult read(void *buf, size_t len) override
  {
    if (len == 0) return {};
    for (;;) {
      ssize_t n = ::recv(fd_, buf, len, 0);
      if (n > 0) return {static_cast<size_t>(n), {}};
      if (n == 0) return {0, base::kEOF};
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return {0, kReadTimedOut};
      return {0, base::Error::from_errno("read", errno)};
    }
  }
  base::Error write_all(const void *buf, size_t len) override {
    for (size_t done = 0; done < len;) {
      ssize_t n = ::send(fd_, static_cast<const char *>(buf) + done, len - done, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        return base::Error::from_errno("write", errno);
      }
      done += static_cast<size_t>(n);
    }
    return {};
  }

 private:
  int fd_;
};

class TlsConn : public Conn {
 public:
  TlsConn(struct tls *ctx, int fd) : ctx_(ctx), fd_(fd) {}
  int fd() const override { return fd_; }
  ~TlsConn() override {
    tls_close(ctx_);
    tls_free(ctx_);
    ::close(fd_);
  }
  base::Error handshake() override {
    for (;;) {
      int rc = tls_handshake(ctx_);
      if (rc == 0) return {};
      // On a blocking socket the session wants more input only when the
      // read timeout has expired.
      if (rc == TLS_WANT_POLLIN && read_timeout_)
        return base::Error::system("TLS handshake timed out");
      if (rc == TLS_WANT_POLLIN || rc == TLS_WANT_POLLOUT) continue;
      const char *e = tls_error(ctx_);
      return base::Error::system(e ? e : "TLS handshake failed");
    }
  }
  IoResult read(void *buf, size_t len) override {
    for (;;) {
      ssize_t n = tls_read(ctx_, buf, len);
      if (n > 0) return {static_cast<size_t>(n), {}};
      if (n == 0) return {0, base::kEOF};
      // On a blocking socket the session wants more input only when the
      // read timeout has expired.
      if (n == TLS_WANT_POLLIN && read_timeout_) return {0, kReadTimedOut};
      if (n == TLS_WANT_POLLIN || n == TLS_WANT_POLLOUT) continue;
      const char *e = tls_error(ctx_);
      return {0, base::Error::system(e ? e : "TLS read failed")};
    }
  }
  base::Error write_all(const void *buf, size_t len) override {
    for (size_t done = 0; done < len;) {
      ssize_t n = tls_write(ctx_, static_cast<const char *>(buf) + done, len - done);
      if (n == TLS_WANT_POLLIN || n == TLS_WANT_POLLOUT) continue;
      if (n < 0) {
        const char *e = tls_error(ctx_);
        return base::Error::system(e ? e : "TLS write failed");
      }
      done += static_cast<size_t>(n);
    }
    return {};
  }

 private:
  struct tls *ctx_;
  int fd_;
};
}  // namespace

// Buffered reads from a connection, with bounded line reads.
class ConnReader : public base::Reader {
 public:
  explicit ConnReader(Conn &c) : c_(c) {}
  IoResult Read(void *buf, size_t len) override {
    if (r_ == w_) {
      if (len >= sizeof buf_) return c_.read(buf, len);
      IoResult res = c_.read(buf_, sizeof buf_);
      r_ = 0;
      w_ = res.n;
      if (res.n == 0) return {0, res.err ? res.err : base::kEOF};
    }
    size_t n = std::min(len, w_ - r_);
    std::memcpy(buf, buf_ + r_, n);
    r_ += n;
    return {n, {}};
  }
  // Makes the reads of read_line fail with kReadTimedOut once `deadline`
  // has passed, however the peer spaces its bytes; none: no bound.
  void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline)
  {
    deadline_ = deadline;
  }
  // A line without CR LF; `budget` is decreased by its length and the
  // result is "too long" once it is exhausted.
  base::Error read_line(std::string &line, size_t &budget, bool &too_long) {
    line.clear();
    too_long = false;
    for (;;) {
      if (r_ == w_) {
        if (deadline_) {
          auto left = std::chrono::ceil<std::chrono::milliseconds>(
              *deadline_ - std::chrono::steady_clock::now());
          if (left.count() <= 0) return kReadTimedOut;
          c_.set_read_timeout(static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)));
        }
        IoResult res = c_.read(buf_, sizeof buf_);
        r_ = 0;
        w_ = res.n;
        if (res.n == 0) return res.err ? res.err : base::kEOF;
      }
      const char *start = buf_ + r_;
      const void *nl = std::memchr(start, '\n', w_ - r_);
      size_t n = nl ? static_cast<size_t>(static_cast<const char *>(nl) - start) : w_ - r_;
      if (n + 1 > budget) {
        too_long = true;
        return {};
      }
      budget -= n + (nl ? 1 : 0);
      line.append(start, n);
      r_ += n + (nl ? 1 : 0);
      if (nl) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return {};
      }
    }
  }

 private:
  Conn &c_;
  char buf_[8192];
  size_t r_ = 0, w_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// The request body: by length, chunked, or none.
class BodyReader : public base::Reader {
 public:
  BodyReader(ConnReader &in, Conn &conn, int64_t length, bool chunked, bool expect_continue)
      : in_(in), conn_(conn), left_(chunked ? 0 : length), chunked_(chunked), expect_(expect_continue) {
    // A chunked body starts before its first chunk header: nothing is left
    // of the current chunk, whatever length the request head announced.
    if (!chunked_ && left_ <= 0) done_ = true;
  }
  IoResult Read(void *buf, size_t len) override {
    if (done_) return {0, base::kEOF};
    if (err_) return {0, err_};
    if (expect_) {
      expect_ = false;
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      if (base::Error e = conn_.write_all(kContinue, sizeof kContinue - 1)) return {0, err_ = e};
    }
    if (len == 0) return {};
    if (chunked_ && left_ == 0 && (err_ = next_chunk())) return {0, err_};
    if (done_) return {0, base::kEOF};
    size_t want = static_cast<size_t>(std::min<int64_t>(left_, static_cast<int64_t>(len)));
    IoResult r = in_.Read(buf, want);
    left_ -= static_cast<int64_t>(r.n);
    if (r.err) {
      err_ = r.err.eof() ? base::Error::system("unexpected EOF") : r.err;
      return {r.n, err_};
    }
    if (left_ == 0) {
      if (chunked_) {
        std::string crlf;
        size_t budget = 2;
        bool too_long;
        if (in_.read_line(crlf, budget, too_long) || too_long || !crlf.empty())
          err_ = base::Error::system("malformed chunked encoding");
      } else {
        done_ = true;
      }
    }
    return {r.n, {}};
  }
  bool done() const { return done_; }
  bool expect_pending() const { return expect_; }
  // Reads and drops up to `limit` bytes; true when the body then ended. A
  // declared rest beyond the limit is not read at all: the client may wait
  // for the reply before it sends more, as one that announced far more than
  // it sends does.
  bool discard(int64_t limit) {
    if (expect_) return false;  // the client waits for our word: never read
    if (!chunked_ && left_ > limit) return false;
    char buf[4096];
    int64_t seen = 0;
    while (!done_ && !err_ && seen <= limit) {
      IoResult r = Read(buf, sizeof buf);
      seen += static_cast<int64_t>(r.n);
      if (r.err) break;
    }
    return done_;
  }

 private:
  base::Error next_chunk() {
    std::string line;
    size_t budget = 4096;
    bool too_long;
    if (base::Error e = in_.read_line(line, budget, too_long)) return e;
    if (too_long) return base::Error::system("chunk header too long");
    size_t semi = line.find(';');
    std::string hex = trim_ows(line.substr(0, semi));
    if (hex.empty() || hex.size() > 15) return base::Error::system("malformed chunked encoding");
    if ((overhead_ += static_cast<int64_t>(line.size() - hex.size())) > kMaxChunkOverhead)
      return kChunkOverheadTooLarge;
    int64_t size = 0;
    for (char c : hex) {
      int d = hex_value(c);
      if (d < 0) return base::Error::system("malformed chunked encoding");
      size = size * 16 + d;
    }
    if (size == 0) {
      // Trailer lines up to the empty line.
      for (;;) {
        size_t tb = 64 * 1024;
        if (base::Error e = in_.read_line(line, tb, too_long)) return e;
        if (too_long) return base::Error::system("trailer too long");
        if (line.empty()) break;
        if ((overhead_ += static_cast<int64_t>(line.size())) > kMaxChunkOverhead)
          return kChunkOverheadTooLarge;
      }
      done_ = true;
      return {};
    }
    left_ = size;
    return {};
  }

  ConnReader &in_;
  Conn &conn_;
  int64_t left_;
  bool chunked_;
  bool expect_;
  bool done_ = false;
  int64_t overhead_ = 0;
  base::Error err_;
};

void Request::ParseForm() {
  if (form_parsed_) return;
  form_parsed_ = true;
  size_t pos = 0;
  while (pos <= raw_query.size()) {
    size_t amp = raw_query.find('&', pos);
    std::string pair = raw_query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    pos = amp == std::string::npos ? raw_query.size() + 1 : amp + 1;
    if (pair.empty() || pair.find(';') != std::string::npos) continue;
    size_t eq = pair.find('=');
    std::string k, v;
    if (!unescape(pair.substr(0, eq), k, true)) continue;
    if (eq != std::string::npos && !unescape(pair.substr(eq + 1), v, true)) continue;
    form_.emplace_back(k, v);
  }
}

bool Request::FormHas(const std::string &key) const {
  for (auto &[k, v] : form_)
    if (k == key) return true;
  return false;
}

std::string Request::FormValue(const std::string &key) const {
  for (auto &[k, v] : form_)
    if (k == key) return v;
  return {};
}

ResponseWriter::ResponseWriter(Conn &conn, const Request &req) : conn_(conn), req_(req) {}

ResponseWriter::~ResponseWriter() = default;

void ResponseWriter::WriteHeader(int code) {
  if (status_ == 0) status_ = code;
}

base::Error ResponseWriter::send(const void *buf, size_t len) {
  if (failed_) return base::Error::system("connection failed");
  base::Error e = conn_.write_all(buf, len);
  if (e) failed_ = true;
  return e;
}

base::Error ResponseWriter::send_body(const void *buf, size_t len) {
  if (len == 0) return {};
  if (!chunking_) return send(buf, len);
  char head[32];
  int n = snprintf(head, sizeof head, "%zx\r\n", len);
  std::string frame;
  frame.reserve(len + 40);
  frame.append(head, static_cast<size_t>(n));
  frame.append(static_cast<const char *>(buf), len);
  frame += "\r\n";
  return send(frame.data(), frame.size());
}

base::Error ResponseWriter::commit(bool final) {
  committed_ = true;
  bool head = req_.method == "HEAD";
  if (!body_allowed(status_)) {
    header_.Del("Content-Length");
    header_.Del("Transfer-Encoding");
  } else {
    bool te_chunked = lower(header_.Get("Transfer-Encoding")) == "chunked";
    if (te_chunked) {
      header_.Del("Content-Length");
      if (req_.proto_minor >= 1) {
        chunking_ = !head;
      } else {
        header_.Del("Transfer-Encoding");
        close_after_ = true;
      }
    } else if (header_.Has("Content-Length")) {
      declared_length_ = std::strtoll(header_.Get("Content-Length").c_str(), nullptr, 10);
    } else if (final) {
      if (!(head && pending_.empty())) {
        header_.Set("Content-Length", std::to_string(pending_.size()));
        declared_length_ = static_cast<int64_t>(pending_.size());
      }
    } else if (req_.proto_minor >= 1 && !head) {
      chunking_ = true;
      header_.Set("Transfer-Encoding", "chunked");
    } else {
      close_after_ = true;
    }
    if (!header_.Has("Content-Type") && !te_chunked && !pending_.empty())
      header_.Set("Content-Type", sniff_type(pending_));
  }
  if (close_after_) header_.Set("Connection", "close");
  if (!header_.Has("Date")) header_.Set("Date", http_date());

  std::string out = "HTTP/1.1 " + std::to_string(status_) + " " + reason_phrase(status_) + "\r\n";
  for (auto &[k, v] : header_.sorted()) {
    // Header values never carry line breaks onto the wire.
    std::string clean = v;
    for (char &c : clean)
      if (c == '\r' || c == '\n') c = ' ';
    out += k + ": " + clean + "\r\n";
  }
  out += "\r\n";
  if (body_allowed(status_) && !head && !pending_.empty()) {
    if (chunking_) {
      char hx[32];
      int n = snprintf(hx, sizeof hx, "%zx\r\n", pending_.size());
      out.append(hx, static_cast<size_t>(n));
      out += pending_;
      out += "\r\n";
    } else {
      out += pending_;
    }
    written_ += static_cast<int64_t>(pending_.size());
  }
  pending_.clear();
  return send(out.data(), out.size());
}

IoResult ResponseWriter::Write(const void *buf, size_t len) {
  if (status_ == 0) WriteHeader(200);
  if (failed_) return {0, base::Error::system("connection failed")};
  if (req_.method == "HEAD") return {len, {}};
  if (!body_allowed(status_)) return {0, base::Error::system("http: request method or response status code does not allow body")};
  if (!committed_) {
    pending_.append(static_cast<const char *>(buf), len);
    if (pending_.size() > kBufferBeforeChunking) {
      if (base::Error e = commit(false)) return {0, e};
    }
    return {len, {}};
  }
  if (base::Error e = send_body(buf, len)) return {0, e};
  written_ += static_cast<int64_t>(len);
  return {len, {}};
}

void ResponseWriter::Flush() {
  if (status_ == 0) WriteHeader(200);
  if (!committed_) commit(false);
}

bool ResponseWriter::finish() {
  if (status_ == 0) WriteHeader(200);
  if (!committed_) commit(true);
  if (chunking_ && !failed_) send("0\r\n\r\n", 5);
  if (declared_length_ >= 0 && written_ != declared_length_ && body_allowed(status_) && req_.method != "HEAD")
    return false;
  return !close_after_ && !failed_;
}

void Error(ResponseWriter &w, const std::string &text, int code) {
  w.Header().Del("Content-Length");
  w.Header().Set("Content-Type", "text/plain; charset=utf-8");
  w.Header().Set("X-Content-Type-Options", "nosniff");
  w.WriteHeader(code);
  w.Write(text + "\n");
}

namespace {
// Reads one request head. Returns the HTTP status of a refusal (400, 431,
// 501, 505), 0 on success, -1 when the connection ended before a request.
int read_request(ConnReader &in, Request &req, bool &chunked, bool &expect_continue) {
  size_t budget = kMaxHeaderBytes;
  bool too_long = false;
  std::string line;
  if (base::Error e = in.read_line(line, budget, too_long)) {
    // A head begun and not finished in time is answered; a connection on
    // which no request began is only closed.
    return e.is(kReadTimedOut) && budget < kMaxHeaderBytes ? 408 : -1;
  }
  if (too_long) return 431;
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  if (sp2 == std::string::npos || line.find(' ', sp2 + 1) != std::string::npos) return 400;
  req.method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  req.proto = line.substr(sp2 + 1);
  if (req.method.empty() || req.target.empty()) return 400;
  if (req.proto == "HTTP/1.1") {
    req.proto_minor = 1;
  } else if (req.proto == "HTTP/1.0") {
    req.proto_minor = 0;
  } else {
    return req.proto.rfind("HTTP/", 0) == 0 ? 505 : 400;
  }

  for (;;) {
    if (base::Error e = in.read_line(line, budget, too_long))
      return e.is(kReadTimedOut) ? 408 : 400;
    if (too_long) return 431;
    if (line.empty()) break;
    if (line[0] == ' ' || line[0] == '\t') return 400;
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return 400;
    std::string name = line.substr(0, colon);
    if (name.find_first_of(" \t") != std::string::npos) return 400;
    req.header.Add(name, trim_ows(line.substr(colon + 1)));
  }

  // Target: "*", origin form, or absolute form.
  std::string target = req.target;
  if (target != "*") {
    if (target[0] != '/') {
      size_t scheme = target.find("://");
      if (scheme == std::string::npos) return 400;
      size_t slash = target.find('/', scheme + 3);
      target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    size_t q = target.find('?');
    std::string raw_path = target.substr(0, q);
    if (q != std::string::npos) req.raw_query = target.substr(q + 1);
    if (!unescape(raw_path, req.path, false)) return 400;
  }

  std::vector<std::string> te = req.header.Values("Transfer-Encoding");
  if (!te.empty()) {
    if (te.size() != 1 || lower(te[0]) != "chunked") return 501;
    chunked = true;
    req.header.Del("Content-Length");
  } else {
    std::vector<std::string> cl = req.header.Values("Content-Length");
    for (auto &v : cl)
      if (v != cl[0]) return 400;
    if (!cl.empty()) {
      const std::string &v = cl[0];
      if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos) return 400;
      req.content_length = std::stoll(v);
    } else {
      req.content_length = 0;
    }
  }
  expect_continue = req.proto_minor >= 1 && lower(req.header.Get("Expect")) == "100-continue";
  return 0;
}

void refuse(Conn &conn, int code) {
  std::string text = std::to_string(code) + " " + reason_phrase(code);
  std::string out = "HTTP/1.1 " + text +
                    "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n\r\n" + text;
  conn.write_all(out.data(), out.size());
}

void serve_requests(Conn &conn, const std::string &remote, Handler &handler, ErrorLog &error_log,
                    const Timeouts &timeouts)
{
  // A peer that sends nothing, or its request head too slowly, gives its
  // thread back after the idle timeout; a reply that takes long (a solve,
  // a streamed log) is not bounded, since nothing is read meanwhile.
  const int idle = timeouts.idle_millis;
  if (idle > 0) conn.set_read_timeout(idle);
  if (base::Error e = conn.handshake()) {
    error_log("http: TLS handshake error from " + remote + ": " + e.text());
    return;
  }
  ConnReader in(conn);
  for (;;) {
    Request req;
    req.remote_addr = remote;
    bool chunked = false, expect_continue = false;
    if (idle > 0)
      in.set_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(idle));
    int refusal = read_request(in, req, chunked, expect_continue);
    if (idle > 0) {
      in.set_deadline(std::nullopt);
      conn.set_read_timeout(0);
    }
    if (refusal < 0) return;
    if (refusal > 0) {
      refuse(conn, refusal);
      return;
    }
    BodyReader body(in, conn, req.content_length, chunked, expect_continue);
    req.body = &body;
    bool keep = true, body_left = false;
    // A stalled body must not hold the handler (and the worker it may have
    // taken) for ever; waiting for the next request has no bound.
    bool timed = timeouts.body_millis > 0 && !body.done();
    if (timed) conn.set_read_timeout(timeouts.body_millis);
    {
      ResponseWriter w(conn, req);
      std::string connection = lower(req.header.Get("Connection"));
      if (connection == "close" || (req.proto_minor == 0 && connection != "keep-alive")) w.close_after_reply();
      if (req.method == "OPTIONS" && req.target == "*") {
        w.Header().Set("Content-Length", "0");
        w.WriteHeader(200);
      } else {
        handler(w, req);
      }
      // A body left unread is skipped when small; otherwise the connection
      // closes after this reply.
      body_left = !body.done() && !body.discard(kMaxDiscard);
      if (body_left) w.close_after_reply();
      keep = w.finish();
    }
    if (timed) conn.set_read_timeout(0);
    if (!keep) {
      if (body_left) conn.linger();
      return;
    }
  }
}

// A connection's thread. A failure that escapes a handler (a thread or memory
// the system refuses under load) ends this connection only, never the
// server.
void serve_conn(std::unique_ptr<Conn> conn, std::string remote, std::shared_ptr<Handler> handler,
                std::shared_ptr<ErrorLog> error_log, Timeouts timeouts)
{
  try {
    serve_requests(*conn, remote, *handler, *error_log, timeouts);
  } catch (const std::exception &e) {
    (*error_log)("http: serving " + remote + " failed: " + e.what());
  } catch (...) {
    (*error_log)("http: serving " + remote + " failed");
  }
}
}  // namespace

void ServeConnection(int fd, Handler handler, ErrorLog error_log)
{
  serve_conn(std::make_unique<PlainConn>(fd), "local",
             std::make_shared<Handler>(std::move(handler)),
             std::make_shared<ErrorLog>(std::move(error_log)), Timeouts{});
}

uint32_t tls_protocols_from(int min_minor) {
  uint32_t p = 0;
  if (min_minor <= 0) p |= TLS_PROTOCOL_TLSv1_0;
  if (min_minor <= 1) p |= TLS_PROTOCOL_TLSv1_1;
  if (min_minor <= 2) p |= TLS_PROTOCOL_TLSv1_2;
  p |= TLS_PROTOCOL_TLSv1_3;
  return p;
}

std::pair<std::unique_ptr<Listener>, base::Error> Listener::Listen(const std::string &address) {
  auto fail = [&](const std::string &what) {
    return std::make_pair(std::unique_ptr<Listener>(), base::Error::system("listen tcp " + address + ": " + what));
  };
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return fail("missing port in address");
  std::string host = address.substr(0, colon), port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (port.empty()) port = "0";

  // All interfaces: IPv6 and IPv4 on one socket where the system has IPv6,
  // IPv4 alone otherwise.
  std::vector<int> families = host.empty() ? std::vector<int>{AF_INET6, AF_INET} : std::vector<int>{AF_UNSPEC};
  std::string last_error = "no usable address";
  for (int family : families) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    hints.ai_family = family;
    addrinfo *res = nullptr;
    int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &res);
    if (rc != 0) {
      last_error = gai_strerror(rc);
      continue;
    }
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
      int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
      if (fd < 0) {
        last_error = strerror(errno);
        continue;
      }
      int one = 1, zero = 0;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      if (ai->ai_family == AF_INET6 && host.empty()) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
      if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
        freeaddrinfo(res);
        auto l = std::unique_ptr<Listener>(new Listener());
        l->fd_ = fd;
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
        l->addr_ = sockaddr_text(ss);
        return std::make_pair(std::move(l), base::Error());
      }
      last_error = strerror(errno);
      ::close(fd);
    }
    freeaddrinfo(res);
  }
  return fail(last_error);
}

Listener::~Listener() {
  if (fd_ >= 0) ::close(fd_);
}

void Listener::Close() {
  closed_.store(true);
  ::shutdown(fd_, SHUT_RDWR);
}

std::pair<int, base::Error> Listener::Accept() {
  auto delay = std::chrono::milliseconds(5);
  for (;;) {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return {fd, {}};
    int e = errno;
    if (closed_.load()) return {-1, base::Error::system("accept tcp " + addr_ + ": use of closed network connection")};
    if (e == EINTR || e == ECONNABORTED) continue;
    if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
      // Out of resources for a moment: wait and try again.
      std::this_thread::sleep_for(delay);
      delay = std::min(delay * 2, std::chrono::milliseconds(1000));
      continue;
    }
    return {-1, base::Error::system("accept tcp " + addr_ + ": " + strerror(e))};
  }
}

Server::Server(Handler handler, ErrorLog error_log)
    : handler_(std::make_shared<Handler>(std::move(handler))),
      error_log_(std::make_shared<ErrorLog>(std::move(error_log))) {}

base::Error Server::accept_loop(Listener &l, struct tls *tls_server) {
  for (;;) {
    auto [fd, err] = l.Accept();
    if (err) return err;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &len);
    std::string remote = sockaddr_text(ss);
    std::unique_ptr<Conn> conn;
    if (tls_server) {
      struct tls *cctx = nullptr;
      if (tls_accept_socket(tls_server, &cctx, fd) != 0) {
        const char *e = tls_error(tls_server);
        (*error_log_)("http: TLS accept error from " + remote + ": " + (e ? e : "unknown"));
        ::close(fd);
        continue;
      }
      conn = std::make_unique<TlsConn>(cctx, fd);
    } else {
      conn = std::make_unique<PlainConn>(fd);
    }
    // A connection the system gives no thread to is refused with 503 (over
    // TLS, before any handshake, it is only closed); serving goes on.
    Conn *raw = conn.release();
    try {
      std::thread([raw, remote, h = handler_, log = error_log_, t = timeouts_] {
        serve_conn(std::unique_ptr<Conn>(raw), remote, h, log, t);
      }).detach();
    } catch (const std::exception &e) {
      std::unique_ptr<Conn> refused(raw);
      (*error_log_)("http: no thread to serve " + remote + ": " + e.what());
      if (!tls_server) refuse(*refused, 503);
    }
  }
}

base::Error Server::Serve(Listener &l) { return accept_loop(l, nullptr); }

base::Error Server::ServeTLS(Listener &l, const std::string &cert_file, const std::string &key_file,
                             uint32_t protocols) {
  if (tls_init() != 0) return base::Error::system("tls: initialisation failed");
  struct tls_config *cfg = tls_config_new();
  if (!cfg) return base::Error::system("tls: out of memory");
  auto cfg_error = [&](const std::string &what) {
    const char *e = tls_config_error(cfg);
    base::Error err = base::Error::system(what + ": " + (e ? e : "failed"));
    tls_config_free(cfg);
    return err;
  };
  if (tls_config_set_protocols(cfg, protocols) != 0) return cfg_error("tls: protocols");
  if (tls_config_set_cert_file(cfg, cert_file.c_str()) != 0) return cfg_error("open " + cert_file);
  if (tls_config_set_key_file(cfg, key_file.c_str()) != 0) return cfg_error("open " + key_file);
  struct tls *server = tls_server();
  if (!server) {
    tls_config_free(cfg);
    return base::Error::system("tls: out of memory");
  }
  if (tls_configure(server, cfg) != 0) {
    const char *e = tls_error(server);
    base::Error err = base::Error::system(std::string("tls: ") + (e ? e : "configuration failed"));
    tls_free(server);
    tls_config_free(cfg);
    return err;
  }
  base::Error err = accept_loop(l, server);
  // Connection threads may still use the context: it lives until the end.
  return err;
}

}  // namespace httpd
