// TCP and TLS client connections. A TCP connection walks the addresses of
// its host and keeps the first socket that connects; a TLS connection runs
// libtls over such a socket, sending and receiving through the socket's own
// calls so that time limits apply and a closed peer never raises SIGPIPE.
//
// Failure meaning: lookup, connect and TLS set-up failures raise the error
// classes of sockio.h; a failed or timed-out send or receive on TCP raises
// ConnectionWriteError or ConnectionReadError; on TLS a failed read reads as
// the end of the stream and a failed write takes nothing more, and the first
// failure is kept.
#include "cpub/sockio.h"

#include <tls.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace ZLM::IO {

namespace {

// Each send or receive takes fewer than 2^31 bytes.
constexpr uint64_t kMaxTransfer = INT32_MAX;

// Milliseconds for poll: -1 waits without limit.
int poll_limit(int32_t ms) { return ms > 0 ? ms : -1; }

bool tls_retry(int64_t result) { return result == TLS_WANT_POLLIN || result == TLS_WANT_POLLOUT; }

// libtls transport callbacks over the inner TCP connection.
ssize_t tls_recv_cb(struct tls *, void *buffer, size_t n, void *arg)
{
  return static_cast<SocketConnection *>(arg)->recv_raw(buffer, n);
}

ssize_t tls_send_cb(struct tls *, const void *data, size_t n, void *arg)
{
  return static_cast<SocketConnection *>(arg)->send_raw(data, n);
}

}  // namespace

TLSError::TLSError(const char *file, int line, const char *message)
    : Error(file, line), message_(message ? message : "")
{
}

// ---------------------------------------------------------------------------
// Views and base

SocketReader::SocketReader(AbstractSocketConnection &owner) noexcept
    : AbstractReader(owner.environment()), owner_(&owner)
{
}

uint64_t SocketReader::read_some(void *buffer, uint64_t n) { return owner_->read_some(buffer, n); }

SocketWriter::SocketWriter(AbstractSocketConnection &owner) noexcept
    : AbstractWriter(owner.environment()), owner_(&owner)
{
}

uint64_t SocketWriter::write_some(const void *data, uint64_t n)
{
  return owner_->write_some(data, n);
}

AbstractSocketConnection::AbstractSocketConnection(sysenvt *env) noexcept
    : env_(env), reader_(*this), writer_(*this)
{
}

void AbstractSocketConnection::release_to_environment() noexcept
{
  sysenvt *env = env_;
  void *block = dynamic_cast<void *>(this);
  this->~AbstractSocketConnection();
  sysenv_free(env, sockio_file, 0, block);
}

// ---------------------------------------------------------------------------
// SocketConnection

SocketConnection::SocketConnection(sysenvt *env, const URI &address, SocketTimeouts timeouts,
                                   std::string_view default_port)
    : AbstractSocketConnection(env), host_(address.host(), sysenv_allocator<char>(env)),
      port_(address.port(), sysenv_allocator<char>(env)), timeouts_(timeouts)
{
  if (port_.empty()) port_.assign(default_port);
}

SocketConnection::~SocketConnection()
{
  if (socket_ != -1) ::close(socket_);
  free_addresses();
}

void SocketConnection::free_addresses() noexcept
{
  if (addresses_) freeaddrinfo(addresses_);
  addresses_ = nullptr;
}

// Waits until the socket is ready for the events, within the I/O limit.
// False with errno set when the limit expired or the wait failed.
bool SocketConnection::wait_for(short events) noexcept
{
  if (timeouts_.io_ms <= 0) return true;
  pollfd p{socket_, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeouts_.io_ms);
    if (r > 0) return true;
    if (r == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

// A socket for the entry connected within the connect limit, or -1.
int SocketConnection::open_one(const struct addrinfo *entry) noexcept
{
  int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
  if (fd == -1) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  bool ok = flags != -1 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1;
  if (ok && ::connect(fd, entry->ai_addr, entry->ai_addrlen) != 0) {
    ok = errno == EINPROGRESS || errno == EINTR;
    pollfd p{fd, POLLOUT, 0};
    int r = 0;
    while (ok && (r = ::poll(&p, 1, poll_limit(timeouts_.connect_ms))) < 0 && errno == EINTR) {
    }
    int error = 0;
    socklen_t size = sizeof error;
    ok = ok && r > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  if (ok) ok = ::fcntl(fd, F_SETFL, flags) != -1;
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SocketConnection::connect()
{
  sockio_startup();
  socket_ = -1;
  free_addresses();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(host_.c_str(), port_.c_str(), &hints, &addresses_) != 0) {
    addresses_ = nullptr;
    throw ConnectionAddressError(sockio_file, __LINE__);
  }
  for (const addrinfo *entry = addresses_; entry; entry = entry->ai_next) {
    socket_ = open_one(entry);
    if (socket_ != -1) return;
  }
  throw ConnectionError(sockio_file, __LINE__);
}

int64_t SocketConnection::send_raw(const void *data, uint64_t n) noexcept
{
  for (;;) {
    if (!wait_for(POLLOUT)) return -1;
    ssize_t r = ::send(socket_, data, n < kMaxTransfer ? n : kMaxTransfer, MSG_NOSIGNAL);
    if (r >= 0 || errno != EINTR) return r;
  }
}

int64_t SocketConnection::recv_raw(void *buffer, uint64_t n) noexcept
{
  for (;;) {
    if (!wait_for(POLLIN)) return -1;
    ssize_t r = ::recv(socket_, buffer, n < kMaxTransfer ? n : kMaxTransfer, 0);
    if (r >= 0 || errno != EINTR) return r;
  }
}

uint64_t SocketConnection::write_some(const void *data, uint64_t n)
{
  int64_t r = send_raw(data, n);
  if (r < 0) throw ConnectionWriteError{sockio_file, __LINE__, errno};
  return static_cast<uint64_t>(r);
}

uint64_t SocketConnection::read_some(void *buffer, uint64_t n)
{
  int64_t r = recv_raw(buffer, n);
  if (r < 0) throw ConnectionReadError{sockio_file, __LINE__, errno};
  return static_cast<uint64_t>(r);
}

void SocketConnection::close()
{
  if (socket_ != -1) ::close(socket_);
  socket_ = -1;
  free_addresses();
}

// ---------------------------------------------------------------------------
// TLSConnection

// Frees the TLS library's context (closed before by TLSConnection::close)
// and the holder.
void TLSContextDeleter::operator()(TLSContext *holder) const noexcept
{
  if (!holder) return;
  if (holder->ctx) tls_free(holder->ctx);
  sysenv_free(env, sockio_file, 0, holder);
}

TLSConnection::TLSConnection(sysenvt *env, const URI &address, TLS_CERT_TYPE kind,
                             std::string_view cert, SocketTimeouts timeouts)
    : AbstractSocketConnection(env), inner_(env, address, timeouts, "443"),
      context_(nullptr, TLSContextDeleter{env}),
      servername_(address.host(), sysenv_allocator<char>(env)),
      port_(address.port(), sysenv_allocator<char>(env))
{
  auto *holder = static_cast<TLSContext *>(sysenv_alloc(env, sockio_file, 0, 1, sizeof(TLSContext)));
  if (!holder) throw std::bad_alloc();
  context_.reset(::new (holder) TLSContext{});
  context_->ctx = tls_client();
  if (!context_->ctx) throw std::bad_alloc();
  configure(kind, cert);
}

// Applies the CA source to a fresh configuration and the configuration to
// the context. Protocols, ciphers and verification stay at the library's
// defaults, so the server's certificate and name are verified.
void TLSConnection::configure(TLS_CERT_TYPE kind, std::string_view cert)
{
  std::unique_ptr<tls_config, void (*)(tls_config *)> config(tls_config_new(), tls_config_free);
  if (!config) throw std::bad_alloc();
  int result = 0;
  switch (kind) {
  case TLS_CERT_DATA:
    result = tls_config_set_ca_mem(config.get(), reinterpret_cast<const uint8_t *>(cert.data()),
                                   cert.size());
    break;
  case TLS_CERT_FILE:
  case TLS_CERT_DIR: {
    sysenv_string path(cert, sysenv_allocator<char>(environment()));
    result = kind == TLS_CERT_FILE ? tls_config_set_ca_file(config.get(), path.c_str())
                                   : tls_config_set_ca_path(config.get(), path.c_str());
    break;
  }
  default:
    break;
  }
  if (result != 0) throw TLSConfigurationError(sockio_file, __LINE__);
  if (tls_configure(context_->ctx, config.get()) != 0)
    throw TLSError(sockio_file, __LINE__, tls_error(context_->ctx));
}

TLSConnection::~TLSConnection()
{
  if (!closed_) close();
}

void TLSConnection::connect()
{
  sockio_startup();
  inner_.connect();
  struct tls *ctx = context_->ctx;
  if (tls_connect_cbs(ctx, tls_recv_cb, tls_send_cb, &inner_, servername_.c_str()) != 0)
    throw TLSConnectionError(sockio_file, __LINE__, tls_error(ctx));
  int result;
  while (tls_retry(result = tls_handshake(ctx))) {
  }
  if (result != 0) throw TLSHandshakeError(sockio_file, __LINE__, tls_error(ctx));
}

uint64_t TLSConnection::write_some(const void *data, uint64_t n)
{
  if (write_error_ != 0 || n == 0) return 0;
  const auto *bytes = static_cast<const uint8_t *>(data);
  uint64_t taken = 0;
  while (taken < n) {
    const uint64_t piece = n - taken < kMaxTransfer ? n - taken : kMaxTransfer;
    const int64_t result = tls_write(context_->ctx, bytes + taken, piece);
    if (tls_retry(result)) continue;
    if (result < 0) {
      write_error_ = result;
      return taken;
    }
    taken += static_cast<uint64_t>(result);
  }
  return n;
}

uint64_t TLSConnection::read_some(void *buffer, uint64_t n)
{
  if (read_error_ != 0) return 0;
  const uint64_t piece = n < kMaxTransfer ? n : kMaxTransfer;
  int64_t result;
  while (tls_retry(result = tls_read(context_->ctx, buffer, piece))) {
  }
  if (result < 0) {
    read_error_ = result;
    return 0;
  }
  return static_cast<uint64_t>(result);
}

// Ends the TLS session; the TCP socket stays open until destruction.
void TLSConnection::close()
{
  if (closed_) return;
  closed_ = true;
  if (!context_ || !context_->ctx || !inner_.is_open()) return;
  int result;
  while (tls_retry(result = tls_close(context_->ctx))) {
  }
}

}  // namespace ZLM::IO
