// A small HTTP/1.1 peer for the client tests: a thread listening on
// 127.0.0.1 (an ephemeral port) that runs a handler for every connection it
// accepts, each on its own thread, optionally behind a libtls server. The
// handler reads requests and writes raw response bytes through a Peer.
//
// Also: a transport over memory for the response-parsing tests, and the
// self-signed certificates of the TLS tests (made with the openssl
// program; absent when it cannot be run).
#ifndef ZOLMA_TESTS_HTTP_LOOPBACK_H
#define ZOLMA_TESTS_HTTP_LOOPBACK_H

#include "cpub/sockio.h"
#include "cpub/sysenv.h"

#include <tls.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

// One system environment for a test.
class Env {
public:
  Env() : env_(sysenv_create(0, 0, -1, 1, nullptr, nullptr, nullptr, nullptr, nullptr)) {}
  ~Env() { sysenv_destroy(&env_); }
  operator sysenvt *() const { return env_; }

private:
  sysenvt *env_;
};

// A request as the peer received it; the body is de-chunked.
struct Request {
  std::string head;  // request line and headers, up to and including the empty line
  std::string body;
  bool complete = false;

  bool has_header_line(const std::string &line) const
  {
    return head.find("\r\n" + line + "\r\n") != std::string::npos;
  }
};

// The server's side of one connection, plain or TLS.
class Peer {
public:
  Peer(int fd, struct tls *tls) : fd_(fd), tls_(tls) {}

  // Up to n bytes; 0 at the end or on an error.
  size_t read_some(char *buffer, size_t n)
  {
    if (tls_) {
      ssize_t r;
      while ((r = tls_read(tls_, buffer, n)) == TLS_WANT_POLLIN || r == TLS_WANT_POLLOUT) {
      }
      return r > 0 ? static_cast<size_t>(r) : 0;
    }
    ssize_t r = ::recv(fd_, buffer, n, 0);
    return r > 0 ? static_cast<size_t>(r) : 0;
  }

  bool write(const std::string &bytes)
  {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t r = tls_ ? tls_write(tls_, bytes.data() + done, bytes.size() - done)
                       : ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (r == TLS_WANT_POLLIN || r == TLS_WANT_POLLOUT) continue;
      if (r <= 0) return false;
      done += static_cast<size_t>(r);
    }
    return true;
  }

  // Reads one request; complete is false when the client closed first.
  Request read_request()
  {
    Request request;
    for (;;) {
      const size_t end = pending_.find("\r\n\r\n");
      if (end != std::string::npos) {
        request.head = pending_.substr(0, end + 4);
        pending_.erase(0, end + 4);
        break;
      }
      if (!fill()) return request;
    }
    if (request.head.find("Transfer-Encoding: chunked\r\n") == std::string::npos) {
      request.complete = true;
      return request;
    }
    for (;;) {
      std::optional<std::string> line = read_line();
      if (!line) return request;
      const size_t size = std::stoul(*line, nullptr, 16);
      while (pending_.size() < size + 2)
        if (!fill()) return request;
      request.body.append(pending_, 0, size);
      pending_.erase(0, size + 2);
      if (size == 0) break;
    }
    request.complete = true;
    return request;
  }

  // Every byte until the client closes.
  std::string read_to_end()
  {
    while (fill()) {
    }
    std::string all;
    all.swap(pending_);
    return all;
  }

private:
  bool fill()
  {
    char block[4096];
    const size_t got = read_some(block, sizeof block);
    pending_.append(block, got);
    return got > 0;
  }

  std::optional<std::string> read_line()
  {
    for (;;) {
      const size_t end = pending_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        return line;
      }
      if (!fill()) return std::nullopt;
    }
  }

  int fd_;
  struct tls *tls_;
  std::string pending_;
};

// PEM files of a TLS server.
struct ServerKeys {
  std::string cert_file;
  std::string key_file;
};

class Loopback {
public:
  using Handler = std::function<void(Peer &)>;

  // backlog 0 with accept_connections false leaves connections unaccepted,
  // so that further connects stay pending.
  explicit Loopback(Handler handler, const ServerKeys *keys = nullptr, int backlog = 16,
                    bool accept_connections = true)
      : handler_(std::move(handler)), accepting_(accept_connections)
  {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener_, backlog);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (keys) make_tls(*keys);
    if (::pipe(stop_) != 0) std::abort();
    thread_ = std::thread([this] { run(); });
  }

  ~Loopback()
  {
    const char bye = 0;
    if (::write(stop_[1], &bye, 1) != 1) std::abort();
    thread_.join();
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &t : workers_) t.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
    if (tls_) tls_free(tls_);
  }

  int port() const { return port_; }
  std::string address(const char *scheme = "http", const char *host = "127.0.0.1") const
  {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port_);
  }
  int accepted() const { return accepted_.load(); }
  // Connections whose handler has returned.
  int finished() const { return finished_.load(); }

  // The number of accepted connections once it has reached n (or after 5
  // s): a client's connect can complete before the server accepts.
  int wait_accepted(int n) const
  {
    for (int i = 0; i < 500 && accepted_.load() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return accepted_.load();
  }

  // Waits (up to 5 s) until n handlers have returned.
  bool wait_finished(int n) const
  {
    for (int i = 0; i < 500 && finished_.load() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return finished_.load() >= n;
  }

private:
  void make_tls(const ServerKeys &keys)
  {
    tls_ = tls_server();
    struct tls_config *config = tls_config_new();
    if (!tls_ || !config ||
        tls_config_set_keypair_file(config, keys.cert_file.c_str(), keys.key_file.c_str()) != 0 ||
        tls_configure(tls_, config) != 0)
      std::abort();
    tls_config_free(config);
  }

  void run()
  {
    pollfd waits[2] = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (;;) {
      if (::poll(waits, accepting_ ? 2 : 1, -1) < 0) continue;
      if (waits[0].revents) return;
      if (!(waits[1].revents & POLLIN)) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++accepted_;
      std::lock_guard<std::mutex> hold(lock_);
      open_.push_back(fd);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  // The server's TLS transport: the socket's own calls, so that a client
  // that went away cannot raise SIGPIPE in the test program.
  static ssize_t tls_recv(struct tls *, void *buffer, size_t n, void *arg)
  {
    return ::recv(*static_cast<int *>(arg), buffer, n, 0);
  }
  static ssize_t tls_send(struct tls *, const void *data, size_t n, void *arg)
  {
    return ::send(*static_cast<int *>(arg), data, n, MSG_NOSIGNAL);
  }

  void serve(int fd)
  {
    struct tls *conn = nullptr;
    bool ready = true;
    if (tls_) {
      ready = tls_accept_cbs(tls_, &conn, tls_recv, tls_send, &fd) == 0;
      int r = 0;
      do {
        r = ready ? tls_handshake(conn) : -1;
      } while (r == TLS_WANT_POLLIN || r == TLS_WANT_POLLOUT);
      ready = r == 0;
    }
    if (ready) {
      Peer peer(fd, conn);
      handler_(peer);
    }
    if (conn) {
      tls_close(conn);
      tls_free(conn);
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      open_.erase(std::find(open_.begin(), open_.end(), fd));
      ::close(fd);
    }
    ++finished_;
  }

  Handler handler_;
  bool accepting_;
  int listener_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  struct tls *tls_ = nullptr;
  std::thread thread_;
  std::mutex lock_;
  std::vector<int> open_;
  std::vector<std::thread> workers_;
  std::atomic<int> accepted_{0};
  std::atomic<int> finished_{0};
};

// A handler that answers every request with the same response bytes until
// the client closes, and keeps the requests it saw.
struct Recorder {
  std::mutex lock;
  std::vector<Request> requests;

  Loopback::Handler answer(std::string response)
  {
    return [this, response](Peer &peer) {
      for (;;) {
        Request r = peer.read_request();
        if (!r.complete) return;
        {
          std::lock_guard<std::mutex> hold(lock);
          requests.push_back(r);
        }
        if (!peer.write(response)) return;
      }
    };
  }

  std::vector<Request> seen()
  {
    std::lock_guard<std::mutex> hold(lock);
    return requests;
  }
};

// A transport over memory: reads come from `input` (in pieces of at most
// `piece` bytes, 0 meaning no limit), writes are collected in `output`.
class MemoryTransport : public ZLM::IO::AbstractSocketConnection {
public:
  MemoryTransport(sysenvt *env, std::string input, size_t piece = 0)
      : AbstractSocketConnection(env), input(std::move(input)), piece(piece)
  {
  }
  void connect() override {}
  uint64_t write_some(const void *data, uint64_t n) override
  {
    output.append(static_cast<const char *>(data), n);
    return n;
  }
  uint64_t read_some(void *buffer, uint64_t n) override
  {
    uint64_t take = std::min<uint64_t>(n, input.size() - offset);
    if (piece) take = std::min<uint64_t>(take, piece);
    std::memcpy(buffer, input.data() + offset, take);
    offset += take;
    return take;
  }
  void close() override {}
  void release() override {}

  std::string input;
  size_t piece;
  size_t offset = 0;
  std::string output;
};

// The directory for temporary files of the tests.
inline std::string temp_dir()
{
  const char *dir = std::getenv("ZOLMA_TEST_TMP");
  return dir && *dir ? dir : "/tmp";
}

inline std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A self-signed certificate and key for the subject names given
// ("IP:127.0.0.1", "DNS:localhost", ...), made with the openssl program
// under the test directory; nullopt when that fails.
inline std::optional<ServerKeys> make_self_signed(const std::string &tag, const std::string &names)
{
  const std::string base = temp_dir() + "/http_" + tag + "_" + std::to_string(::getpid());
  ServerKeys keys{base + "_cert.pem", base + "_key.pem"};
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=zolma-test -addext subjectAltName=" +
      names + " -keyout " + keys.key_file + " -out " + keys.cert_file + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  if (read_file(keys.cert_file).find("BEGIN CERTIFICATE") == std::string::npos) return std::nullopt;
  return keys;
}

}  // namespace httptest

#endif
