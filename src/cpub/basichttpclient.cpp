// HTTP/1.1 client exchanges over one transport: request heads written in
// one piece, request bodies in chunks, response heads read line by line (at
// most 1024 bytes a line) through a 64 KiB buffered reader, response bodies
// through a chunk reader or a strict fixed-size reader built in place in
// storage allocated once per connection.
//
// Failure meaning: see basichttpclient.h; every failure leaves the
// connection at an undefined protocol position.
#include "cpub/basichttpclient.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

namespace ZLM::IO::HTTP {

namespace {

constexpr uint64_t kReadBuffer = 65536;
constexpr uint64_t kLineLimit = 1024;
// A response head longer than this is refused: a server cannot make the
// client grow its head buffer without end.
constexpr uint64_t kHeadLimit = 65536;
constexpr uint64_t kDiscardPiece = 4096;

constexpr std::string_view kMethodWords[] = {"GET ", "POST ", "PUT ", "HEAD "};

bool ends_with_crlf(std::string_view text)
{
  return text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n';
}

// Request parts must not carry bytes that end a line or a C string.
void check_request_text(std::string_view text)
{
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    throw InconsistentRequestError(http_file, __LINE__);
}

int hex_value(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of a Content-Length value; bytes after the
// digits are ignored. A value without a leading digit, or too large for 64
// bits, is refused.
uint64_t parse_length(std::string_view value)
{
  if (value.empty() || !is_digit(value[0])) throw InconsistentStreamError(http_file, __LINE__);
  uint64_t length = 0;
  for (size_t i = 0; i < value.size() && is_digit(value[i]); ++i) {
    const auto digit = static_cast<uint64_t>(value[i] - '0');
    if (length > (UINT64_MAX - digit) / 10) throw InconsistentStreamError(http_file, __LINE__);
    length = length * 10 + digit;
  }
  return length;
}

void write_fully(AbstractWriter &target, const void *data, uint64_t n)
{
  if (target.write_all(data, n) != n) throw OutputError(http_file, __LINE__);
}

}  // namespace

bool iequals(std::string_view a, std::string_view b) noexcept
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// ChunkWriter

ChunkWriter::ChunkWriter(AbstractWriter &target) noexcept
    : AbstractWriter(target.environment()), target_(&target)
{
}

void ChunkWriter::put(const void *data, uint64_t n) { write_fully(*target_, data, n); }

// An empty chunk would end the body, so nothing is written for n = 0.
uint64_t ChunkWriter::write_some(const void *data, uint64_t n)
{
  if (n == 0) return 0;
  char size[24];
  int length = std::snprintf(size, sizeof size, "%llx\r\n", static_cast<unsigned long long>(n));
  put(size, static_cast<uint64_t>(length));
  put(data, n);
  put("\r\n", 2);
  return n;
}

void ChunkWriter::do_close() { put("0\r\n\r\n", 5); }

// ---------------------------------------------------------------------------
// ChunkReader

ChunkReader::ChunkReader(BufferedReader &source)
    : AbstractReader(source.environment()), line_(sysenv_makestring(source.environment())),
      source_(&source)
{
}

uint64_t ChunkReader::read_some(void *buffer, uint64_t n)
{
  if (done_) return 0;
  try {
    return read_chunks(static_cast<uint8_t *>(buffer), n);
  } catch (...) {
    done_ = true;
    throw;
  }
}

// Fills the request across chunk borders until n bytes or the last chunk.
uint64_t ChunkReader::read_chunks(uint8_t *out, uint64_t n)
{
  uint64_t total = 0;
  while (total < n) {
    if (left_ > 0) {
      const uint64_t want = n - total < left_ ? n - total : left_;
      const uint64_t got = source_->read(out + total, want);
      if (got == 0) throw InconsistentStreamError(http_file, __LINE__);
      total += got;
      left_ -= got;
      if (left_ == 0) read_chunk_end();
      continue;
    }
    left_ = read_chunk_size();
    if (left_ == 0) {
      read_last_line();
      done_ = true;
      return total;
    }
  }
  return total;
}

void ChunkReader::read_chunk_end()
{
  line_.clear();
  source_->read_line_to_string(line_, 2);
  if (line_ != "\r\n") throw InconsistentStreamError(http_file, __LINE__);
}

// A line of hexadecimal digits and CR LF. A size that does not fit 64 bits
// is refused, so a huge size can never wrap to a small one.
uint64_t ChunkReader::read_chunk_size()
{
  line_.clear();
  const uint64_t length = source_->read_line_to_string(line_, kLineLimit);
  if (length <= 2 || !ends_with_crlf(line_) || hex_value(line_[0]) < 0)
    throw InconsistentStreamError(http_file, __LINE__);
  uint64_t size = 0;
  for (uint64_t i = 0; i + 2 < length; ++i) {
    const int digit = hex_value(line_[i]);
    if (digit < 0 || size > (UINT64_MAX >> 4)) throw InconsistentStreamError(http_file, __LINE__);
    size = size << 4 | static_cast<uint64_t>(digit);
  }
  return size;
}

// After the last chunk only the empty line may come: no trailer fields.
void ChunkReader::read_last_line()
{
  line_.clear();
  source_->read_line_to_string(line_, kLineLimit);
  if (line_ != "\r\n") throw InconsistentStreamError(http_file, __LINE__);
}

void ChunkReader::do_close()
{
  if (!done_) throw InconsistentStreamError(http_file, __LINE__);
}

// ---------------------------------------------------------------------------
// Connection

// Room for the body objects of one message, built in place per message.
struct Connection::BodyStorage {
  alignas(FixedSizeReader) unsigned char fixed[sizeof(FixedSizeReader)];
  alignas(ChunkReader) unsigned char chunks_in[sizeof(ChunkReader)];
  alignas(ChunkWriter) unsigned char chunks_out[sizeof(ChunkWriter)];
};

namespace {

AbstractSocketConnection *make_transport(sysenvt *env, const URI &address, TLS_CERT_TYPE kind,
                                         std::string_view cert, SocketTimeouts timeouts)
{
  if (address.scheme() == "http") return create<SocketConnection>(env, env, address, timeouts);
  if (address.scheme() == "https")
    return create<TLSConnection>(env, env, address, kind, cert, timeouts);
  throw InvalidProtocol(http_file, __LINE__);
}

}  // namespace

Connection::Connection(sysenvt *env, const URI &address, TLS_CERT_TYPE kind,
                       std::string_view cert, SocketTimeouts timeouts)
    : env_(env), address_(env, address.text()),
      transport_(make_transport(env, address_, kind, cert, timeouts)), owns_transport_(true),
      output_(&transport_->writer()), head_(sysenv_makestring(env)),
      headers_(sysenv_allocator<Header>(env))
{
  try {
    input_ = create<BufferedReader>(env, transport_->reader(), kReadBuffer);
    transport_->connect();
    setup();
  } catch (...) {
    if (input_) input_->release();
    transport_->release();
    throw;
  }
}

Connection::Connection(AbstractSocketConnection &transport, const URI &address)
    : env_(transport.environment()), address_(env_, address.text()), transport_(&transport),
      owns_transport_(false), output_(&transport.writer()), head_(sysenv_makestring(env_)),
      headers_(sysenv_allocator<Header>(env_))
{
  try {
    input_ = create<BufferedReader>(env_, transport_->reader(), kReadBuffer);
    setup();
  } catch (...) {
    if (input_) input_->release();
    throw;
  }
}

void Connection::setup()
{
  storage_ = static_cast<BodyStorage *>(sysenv_alloc(env_, http_file, 0, 1, sizeof(BodyStorage)));
  if (!storage_) throw std::bad_alloc();
}

// Body objects are destroyed without closing them, so nothing more is sent.
Connection::~Connection()
{
  if (request_body_) request_body_->~AbstractWriter();
  if (response_body_) response_body_->~AbstractReader();
  sysenv_free(env_, http_file, 0, storage_);
  input_->release();
  if (owns_transport_) transport_->release();
}

void Connection::require(bool allowed) const
{
  if (!allowed) throw StateError(http_file, __LINE__);
}

// Closes (checking that it was read to its end) and destroys a pending
// response body reader.
void Connection::end_response_body()
{
  AbstractReader *body = response_body_;
  if (!body) return;
  response_body_ = nullptr;
  struct Destroy {
    AbstractReader *body;
    ~Destroy() { body->~AbstractReader(); }
  } destroy{body};
  body->close();
}

void Connection::begin_request(int32_t method, std::string_view target)
{
  require(state_ == HTTP_STATE_FRESH || state_ == HTTP_STATE_RESPONSE_BODY ||
          state_ == HTTP_STATE_RESPONSE_DONE);
  if (method < 0 || method > HTTP_HEAD) throw InconsistentRequestError(http_file, __LINE__);
  check_request_text(target);
  check_request_text(address_.host());
  end_response_body();
  state_ = HTTP_STATE_HEAD_OPEN;
  head_.clear();
  headers_.clear();
  head_.append(kMethodWords[method]);
  head_.append(target);
  head_.append(" HTTP/1.1\r\n");
  head_.append("Host: ");
  head_.append(address_.host());
  head_.append("\r\n");
  method_ = method;
}

void Connection::add_header(std::string_view name, std::string_view value)
{
  require(state_ == HTTP_STATE_HEAD_OPEN);
  check_request_text(name);
  check_request_text(value);
  head_.append(name);
  head_.append(": ");
  head_.append(value);
  head_.append("\r\n");
}

void Connection::send_head()
{
  head_.append("\r\n");
  write_fully(*output_, head_.data(), head_.size());
  output_->flush();
}

void Connection::end_headers()
{
  require(state_ == HTTP_STATE_HEAD_OPEN);
  const bool with_body = method_ == HTTP_POST || method_ == HTTP_PUT;
  if (with_body) add_header("Transfer-Encoding", "chunked");
  send_head();
  if (!with_body) {
    state_ = HTTP_STATE_REQUEST_SENT;
    return;
  }
  request_body_ = ::new (storage_->chunks_out) ChunkWriter(*output_);
  state_ = HTTP_STATE_BODY_OPEN;
}

AbstractWriter *Connection::body_writer()
{
  end_headers();
  return request_body_;
}

void Connection::end_request()
{
  require(state_ == HTTP_STATE_HEAD_OPEN || state_ == HTTP_STATE_BODY_OPEN ||
          state_ == HTTP_STATE_REQUEST_SENT);
  if (state_ == HTTP_STATE_REQUEST_SENT) return;
  if (state_ == HTTP_STATE_HEAD_OPEN) end_headers();
  if (AbstractWriter *body = request_body_) {
    request_body_ = nullptr;
    struct Destroy {
      AbstractWriter *body;
      ~Destroy() { body->~AbstractWriter(); }
    } destroy{body};
    body->close();
  }
  state_ = HTTP_STATE_REQUEST_SENT;
}

int32_t Connection::read_response()
{
  if (state_ == HTTP_STATE_HEAD_OPEN || state_ == HTTP_STATE_BODY_OPEN) end_request();
  require(state_ == HTTP_STATE_REQUEST_SENT);
  read_head();
  parse_head();
  const int32_t status = parse_status();
  frame_body();
  return status;
}

// Reads lines up to and including the empty line that ends the head.
void Connection::read_head()
{
  head_.clear();
  headers_.clear();
  for (;;) {
    const uint64_t n = input_->read_line_to_string(head_, kLineLimit);
    if (n <= 1 || !ends_with_crlf(head_) || head_.size() > kHeadLimit)
      throw InconsistentStreamError(http_file, __LINE__);
    if (n == 2) return;
  }
}

// Splits the head into the status line and (name, value) views. The name is
// everything before the first colon; the value starts after the spaces that
// follow the colon and keeps trailing spaces.
void Connection::parse_head()
{
  const std::string_view head(head_);
  const size_t status_end = head.find('\n');
  if (status_end == std::string_view::npos || status_end == 0 || head[status_end - 1] != '\r')
    throw HTTPHeaderError(http_file, __LINE__);
  size_t at = status_end + 1;
  while (head.size() - at > 2) {
    const size_t end = head.find('\n', at);
    if (end == std::string_view::npos || end == at || head[end - 1] != '\r')
      throw HTTPHeaderError(http_file, __LINE__);
    const std::string_view line = head.substr(at, end - 1 - at);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) throw HTTPHeaderError(http_file, __LINE__);
    size_t value = colon + 1;
    while (value < line.size() && line[value] == ' ') ++value;
    headers_.push_back({line.substr(0, colon), line.substr(value)});
    at = end + 1;
  }
  if (head.substr(at) != "\r\n") throw HTTPHeaderError(http_file, __LINE__);
}

// "HTTP/1.0 " or "HTTP/1.1 ", spaces, an optionally negative decimal
// number. A number beyond 32 bits gives 0.
int32_t Connection::parse_status() const
{
  const std::string_view head(head_);
  if (head.substr(0, 9) != "HTTP/1.0 " && head.substr(0, 9) != "HTTP/1.1 ")
    throw InconsistentStreamError(http_file, __LINE__);
  size_t at = 9;
  while (head[at] == ' ') ++at;
  const bool negative = head[at] == '-';
  if (negative) ++at;
  if (!is_digit(head[at]))
    throw InconsistentStreamError(http_file, __LINE__);
  int64_t value = 0;
  bool fits = true;
  for (; is_digit(head[at]); ++at) {
    value = value * 10 + (head[at] - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) {
      fits = false;
      value = 0;
    }
  }
  if (negative) value = -value;
  if (!fits || value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

// Chooses the body reader from Transfer-Encoding and Content-Length. A
// response to HEAD never has a body.
void Connection::frame_body()
{
  chunked_ = length_seen_ = false;
  content_length_ = 0;
  for (const Header &h : headers_) {
    if (iequals(h.name, "Transfer-Encoding")) {
      if (h.value != "chunked") throw UnsupportedHTTPFeature(http_file, __LINE__);
      chunked_ = true;
    } else if (iequals(h.name, "Content-Length")) {
      content_length_ = parse_length(h.value);
      length_seen_ = true;
    }
  }
  if (chunked_ && length_seen_) throw InconsistentStreamError(http_file, __LINE__);
  if (method_ == HTTP_HEAD || (!chunked_ && !length_seen_)) {
    state_ = HTTP_STATE_RESPONSE_DONE;
    return;
  }
  if (chunked_)
    response_body_ = ::new (storage_->chunks_in) ChunkReader(*input_);
  else
    response_body_ = ::new (storage_->fixed) FixedSizeReader(*input_, content_length_, true);
  state_ = HTTP_STATE_RESPONSE_BODY;
}

AbstractReader *Connection::body_reader()
{
  require(state_ == HTTP_STATE_RESPONSE_BODY || state_ == HTTP_STATE_RESPONSE_DONE);
  return response_body_;
}

void Connection::discard_body()
{
  if (state_ != HTTP_STATE_RESPONSE_BODY) return;
  uint8_t block[kDiscardPiece];
  while (response_body_->read(block, sizeof block) > 0) {
  }
  state_ = HTTP_STATE_RESPONSE_DONE;
}

}  // namespace ZLM::IO::HTTP
