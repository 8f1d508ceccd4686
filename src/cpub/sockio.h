// Client transports of the HTTP client: a TCP connection to the host and
// port of an address, and a TLS client connection (libtls) over such a TCP
// connection. Every transport offers a reader and a writer view so that the
// buffered streams of the stream layer run on top of it.
//
// Inputs: a parsed address (scheme, host, port), for TLS the source of the
// CA certificates that verify the server, and optional time limits. All
// calls block; without time limits they wait as long as the system lets
// them. Failures raise the error classes below; allocation failures raise
// std::bad_alloc. The server's certificate and name are always verified.
#ifndef ZOLMA_CPUB_SOCKIO_H
#define ZOLMA_CPUB_SOCKIO_H

#include "cpub/gio.h"
#include "cpub/sysenvstr.h"
#include "cpub/uri.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct addrinfo;
struct tls;

namespace ZLM::IO {

inline constexpr const char *sockio_file = "src/cpub/sockio";

// ---------------------------------------------------------------------------
// Errors.

// The host name could not be looked up.
class ConnectionAddressError : public Error {
public:
  using Error::Error;
  const char *what() const noexcept override { return "IO::ConnectionAddressError"; }
};

// No looked-up address accepted a connection (within the time limit).
class ConnectionError : public Error {
public:
  using Error::Error;
  const char *what() const noexcept override { return "IO::ConnectionError"; }
};

// The CA certificates (memory, file or directory) were refused.
class TLSConfigurationError : public Error {
public:
  using Error::Error;
  const char *what() const noexcept override { return "IO::TLSConfigurationError"; }
};

// A TLS step failed; message() holds the TLS library's text.
class TLSError : public Error {
public:
  TLSError(const char *file, int line, const char *message);
  const char *what() const noexcept override { return message_.c_str(); }
  const std::string &message() const noexcept { return message_; }

private:
  std::string message_;
};

class TLSConnectionError : public TLSError {
public:
  using TLSError::TLSError;
  const char *what() const noexcept override { return "IO::TLSConnectionError"; }
};

// The handshake failed, also when the server's certificate or name does not
// verify.
class TLSHandshakeError : public TLSError {
public:
  using TLSError::TLSError;
  const char *what() const noexcept override { return "IO::TLSHandshakeError"; }
};

// A send or receive failed or timed out; error is errno after the call
// (ETIMEDOUT for an expired time limit). Plain records, not std::exception.
struct ConnectionWriteError {
  const char *file;
  int32_t line;
  int32_t error;
  const char *text = "<?>";
};

struct ConnectionReadError {
  const char *file;
  int32_t line;
  int32_t error;
  const char *text = "<?>";
};

// ---------------------------------------------------------------------------
// Where the CA certificates that verify a TLS server come from.

enum TLS_CERT_TYPE : int32_t {
  TLS_CERT_NONE = 0,  // the TLS library's default CA store
  TLS_CERT_DATA = 1,  // PEM text in memory
  TLS_CERT_FILE = 2,  // path of a CA file
  TLS_CERT_DIR = 3,   // path of a directory of CA files
};

// Time limits in milliseconds; 0 waits as long as the system lets it. The
// connect limit covers each address tried; the I/O limit covers each wait
// for the peer to send or to take bytes.
struct SocketTimeouts {
  int32_t connect_ms = 0;
  int32_t io_ms = 0;
};

// ---------------------------------------------------------------------------
// Connections.

class AbstractSocketConnection;

// The reader view: reads go to the owner's read_some.
class SocketReader : public AbstractReader {
public:
  explicit SocketReader(AbstractSocketConnection &owner) noexcept;
  void release() override {}

protected:
  uint64_t read_some(void *buffer, uint64_t n) override;

private:
  AbstractSocketConnection *owner_;
};

// The writer view: writes go to the owner's write_some.
class SocketWriter : public AbstractWriter {
public:
  explicit SocketWriter(AbstractSocketConnection &owner) noexcept;
  void release() override {}

protected:
  uint64_t write_some(const void *data, uint64_t n) override;

private:
  AbstractSocketConnection *owner_;
};

// Order of calls: construct, connect once, any reads and writes, close
// (optional), release.
class AbstractSocketConnection {
public:
  explicit AbstractSocketConnection(sysenvt *env) noexcept;
  virtual ~AbstractSocketConnection() = default;
  AbstractSocketConnection(const AbstractSocketConnection &) = delete;
  AbstractSocketConnection &operator=(const AbstractSocketConnection &) = delete;

  virtual void connect() = 0;
  // Takes up to n bytes; returns the count taken.
  virtual uint64_t write_some(const void *data, uint64_t n) = 0;
  // Receives up to n bytes; 0 at the end of the stream.
  virtual uint64_t read_some(void *buffer, uint64_t n) = 0;
  virtual void close() = 0;
  // Destroys the object and frees its memory the way it was obtained.
  virtual void release() = 0;

  SocketReader &reader() noexcept { return reader_; }
  SocketWriter &writer() noexcept { return writer_; }
  sysenvt *environment() const noexcept { return env_; }

protected:
  // release() of connections allocated through the environment.
  void release_to_environment() noexcept;

private:
  sysenvt *env_;
  SocketReader reader_;
  SocketWriter writer_;
};

// A TCP connection to the address's host and port. An address without a
// port takes the default port given at construction (80 for http).
class SocketConnection : public AbstractSocketConnection {
public:
  SocketConnection(sysenvt *env, const URI &address, SocketTimeouts timeouts = {},
                   std::string_view default_port = "80");
  ~SocketConnection() override;

  void connect() override;
  uint64_t write_some(const void *data, uint64_t n) override;
  uint64_t read_some(void *buffer, uint64_t n) override;
  void close() override;
  void release() override { release_to_environment(); }

  // One send or receive without raising: the count, or -1 with errno set
  // (ETIMEDOUT when the I/O limit expired). Interrupted calls are repeated.
  int64_t send_raw(const void *data, uint64_t n) noexcept;
  int64_t recv_raw(void *buffer, uint64_t n) noexcept;

  int handle() const noexcept { return socket_; }
  bool is_open() const noexcept { return socket_ != -1; }

private:
  bool wait_for(short events) noexcept;
  int open_one(const struct addrinfo *entry) noexcept;
  void free_addresses() noexcept;

  int socket_ = -1;
  sysenv_string host_;
  sysenv_string port_;
  struct addrinfo *addresses_ = nullptr;
  SocketTimeouts timeouts_;
};

// Holder of the TLS library's client context.
struct TLSContext {
  struct tls *ctx = nullptr;
};

// Ends a context: closes it when still open, frees it and the holder.
struct TLSContextDeleter {
  sysenvt *env;
  void operator()(TLSContext *holder) const noexcept;
};

// A TLS client over a TCP connection to the address's host and port (443
// when the address has none). The server's certificate chain is verified
// against the CA source and its name against the address's host.
class TLSConnection : public AbstractSocketConnection {
public:
  TLSConnection(sysenvt *env, const URI &address, TLS_CERT_TYPE kind, std::string_view cert,
                SocketTimeouts timeouts = {});
  ~TLSConnection() override;

  void connect() override;
  uint64_t write_some(const void *data, uint64_t n) override;
  uint64_t read_some(void *buffer, uint64_t n) override;
  void close() override;
  void release() override { release_to_environment(); }

  // First negative result of a TLS read or write, 0 while none happened.
  int64_t read_error() const noexcept { return read_error_; }
  int64_t write_error() const noexcept { return write_error_; }

private:
  void configure(TLS_CERT_TYPE kind, std::string_view cert);

  SocketConnection inner_;
  std::unique_ptr<TLSContext, TLSContextDeleter> context_;
  sysenv_string servername_;
  sysenv_string port_;
  bool closed_ = false;
  int64_t read_error_ = 0;
  int64_t write_error_ = 0;
};

}  // namespace ZLM::IO

#endif
