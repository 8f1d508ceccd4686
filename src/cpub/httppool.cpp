// The environment's HTTP connection pool. Endpoints (an address text with
// the CA source that verifies it) are interned in a string index map and
// numbered in the order of first use; each has a list of idle slots. Slots
// hold connections; a slot is on its endpoint's idle list, on the free list,
// or leased out, in which case the in-use map records its endpoint and slot.
//
// Failure meaning: see httppool.h. The end of a lease must not throw; a
// failure while giving back or dropping stops the process.
#include "cpub/httppool.h"

#include "cpub/sysenvstr.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

using ZLM::IO::HTTP::Connection;

namespace {

template <class T>
using envvector = std::vector<T, sysenv_allocator<T>>;

constexpr const char *pool_file = "src/cpub/httppool";
constexpr size_t kReservedSlots = 1024;
constexpr size_t kFirstBuckets = 512;

// Texts stored one after another with an offset array, FNV-1a hash buckets
// (doubled whenever the entries reach the bucket count) chained through a
// next-index array, and one value per text. Entries are never removed.
class string_index_map {
public:
  explicit string_index_map(sysenvt *env)
      : bytes_(sysenv_allocator<char>(env)), offsets_(1, 0, sysenv_allocator<uint64_t>(env)),
        buckets_(kFirstBuckets, -1, sysenv_allocator<int32_t>(env)),
        next_(sysenv_allocator<int32_t>(env)), values_(sysenv_allocator<int32_t>(env))
  {
  }

  // The entry number of the text, or -1.
  int32_t find(std::string_view text) const
  {
    for (int32_t e = buckets_[hash(text) & (buckets_.size() - 1)]; e >= 0; e = next_[e])
      if (key(e) == text) return e;
    return -1;
  }

  // Adds a text that is not present; returns its entry number.
  int32_t add(std::string_view text, int32_t value)
  {
    if (next_.size() >= buckets_.size()) grow();
    const auto e = static_cast<int32_t>(next_.size());
    // Room first, so that a failed allocation leaves the map unchanged.
    bytes_.reserve(bytes_.size() + text.size());
    offsets_.reserve(offsets_.size() + 1);
    values_.reserve(values_.size() + 1);
    next_.reserve(next_.size() + 1);
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    offsets_.push_back(bytes_.size());
    values_.push_back(value);
    int32_t &head = buckets_[hash(text) & (buckets_.size() - 1)];
    next_.push_back(head);
    head = e;
    return e;
  }

  int32_t &value(int32_t e) { return values_[e]; }

private:
  static uint64_t hash(std::string_view text) noexcept
  {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
      h ^= c;
      h *= 1099511628211ull;
    }
    return h;
  }

  std::string_view key(int32_t e) const
  {
    return {bytes_.data() + offsets_[e], offsets_[e + 1] - offsets_[e]};
  }

  void grow()
  {
    envvector<int32_t> wider(buckets_.size() * 2, -1, buckets_.get_allocator());
    for (int32_t e = 0; e < static_cast<int32_t>(next_.size()); ++e) {
      int32_t &head = wider[hash(key(e)) & (wider.size() - 1)];
      next_[e] = head;
      head = e;
    }
    buckets_.swap(wider);
  }

  envvector<char> bytes_;
  envvector<uint64_t> offsets_;
  envvector<int32_t> buckets_;
  envvector<int32_t> next_;
  envvector<int32_t> values_;  // head slot of the endpoint's idle list
};

struct Lease {
  int32_t endpoint;
  int32_t slot;
};

using InUseMap =
    std::unordered_map<Connection *, Lease, std::hash<Connection *>, std::equal_to<Connection *>,
                       sysenv_allocator<std::pair<Connection *const, Lease>>>;

// The endpoint key: the address with its length in front, the time limits,
// the CA kind and the CA argument. A connection verified against one CA
// source is never handed to a lease that asked for another.
sysenv_string endpoint_key(sysenvt *env, std::string_view address, ZLM::IO::TLS_CERT_TYPE kind,
                           std::string_view cert, ZLM::IO::SocketTimeouts timeouts)
{
  sysenv_string key = sysenv_makestring(env);
  const uint64_t length = address.size();
  key.append(reinterpret_cast<const char *>(&length), sizeof length);
  key.append(address);
  key.append(reinterpret_cast<const char *>(&timeouts.connect_ms), sizeof timeouts.connect_ms);
  key.append(reinterpret_cast<const char *>(&timeouts.io_ms), sizeof timeouts.io_ms);
  key.push_back(static_cast<char>('0' + (kind >= 0 && kind <= 3 ? kind : 0)));
  if (kind == ZLM::IO::TLS_CERT_DATA || kind == ZLM::IO::TLS_CERT_FILE ||
      kind == ZLM::IO::TLS_CERT_DIR)
    key.append(cert);
  return key;
}

void destroy_connection(sysenvt *env, Connection *connection) noexcept
{
  connection->~Connection();
  sysenv_free(env, pool_file, 0, connection);
}

}  // namespace

struct httppool {
  explicit httppool(sysenvt *e)
      : env(e), endpoints(e), slots(sysenv_allocator<Connection *>(e)),
        slotnext(sysenv_allocator<int32_t>(e)),
        inuse(8, std::hash<Connection *>(), std::equal_to<Connection *>(),
              sysenv_allocator<std::pair<Connection *const, Lease>>(e))
  {
    slots.reserve(kReservedSlots);
    slotnext.reserve(kReservedSlots);
    inuse.max_load_factor(1.0f);
  }

  ~httppool()
  {
    for (Connection *c : slots)
      if (c) destroy_connection(env, c);
  }

  // A slot from the free list, or a new one.
  int32_t take_slot()
  {
    if (freehead >= 0) {
      const int32_t s = freehead;
      freehead = slotnext[s];
      slotnext[s] = -1;
      return s;
    }
    slots.push_back(nullptr);
    slotnext.push_back(-1);
    return static_cast<int32_t>(slots.size() - 1);
  }

  void free_slot(int32_t s) noexcept
  {
    slots[s] = nullptr;
    slotnext[s] = freehead;
    freehead = s;
  }

  sysenvt *env;
  mutable std::mutex lock;
  string_index_map endpoints;
  envvector<Connection *> slots;
  envvector<int32_t> slotnext;
  int32_t freehead = -1;
  InUseMap inuse;
};

httppool *httppool_create(sysenvt *env)
{
  try {
    return ZLM::IO::create<httppool>(env, env);
  } catch (...) {
    return nullptr;
  }
}

void httppool_free(httppool **handle)
{
  httppool *pool = *handle;
  if (!pool) return;
  sysenvt *env = pool->env;
  pool->~httppool();
  sysenv_free(env, pool_file, 0, pool);
  *handle = nullptr;
}

namespace {

// A new connection in slot s; on failure the slot goes back to the free list
// and the error propagates.
Connection *connect_slot(httppool *pool, int32_t s, std::string_view address,
                         ZLM::IO::TLS_CERT_TYPE kind, std::string_view cert,
                         ZLM::IO::SocketTimeouts timeouts)
{
  void *block = sysenv_alloc(pool->env, pool_file, 0, 1, sizeof(Connection));
  if (!block) {
    pool->free_slot(s);
    throw std::bad_alloc();
  }
  try {
    ZLM::IO::URI uri(pool->env, address);
    pool->slots[s] = ::new (block) Connection(pool->env, uri, kind, cert, timeouts);
  } catch (...) {
    sysenv_free(pool->env, pool_file, 0, block);
    pool->free_slot(s);
    throw;
  }
  return pool->slots[s];
}

}  // namespace

httppool_lease_guard httppool_lease(httppool *pool, std::string_view address,
                                    ZLM::IO::TLS_CERT_TYPE kind, std::string_view cert,
                                    ZLM::IO::SocketTimeouts timeouts)
{
  std::lock_guard<std::mutex> hold(pool->lock);
  const sysenv_string key = endpoint_key(pool->env, address, kind, cert, timeouts);
  int32_t endpoint = pool->endpoints.find(key);
  if (endpoint < 0) endpoint = pool->endpoints.add(key, -1);

  int32_t &idle = pool->endpoints.value(endpoint);
  int32_t s = idle;
  Connection *connection;
  if (s >= 0) {
    idle = pool->slotnext[s];
    pool->slotnext[s] = -1;
    connection = pool->slots[s];
  } else {
    s = pool->take_slot();
    connection = connect_slot(pool, s, address, kind, cert, timeouts);
  }
  try {
    pool->inuse.emplace(connection, Lease{endpoint, s});
  } catch (...) {
    destroy_connection(pool->env, connection);
    pool->free_slot(s);
    throw;
  }
  return {connection, pool};
}

void httppool_giveback(httppool *pool, Connection *connection)
{
  std::lock_guard<std::mutex> hold(pool->lock);
  const auto it = pool->inuse.find(connection);
  if (it == pool->inuse.end()) return;
  const Lease lease = it->second;
  pool->inuse.erase(it);
  int32_t &idle = pool->endpoints.value(lease.endpoint);
  pool->slotnext[lease.slot] = idle;
  idle = lease.slot;
}

void httppool_drop(httppool *pool, Connection *connection)
{
  std::lock_guard<std::mutex> hold(pool->lock);
  const auto it = pool->inuse.find(connection);
  if (it == pool->inuse.end()) return;
  const Lease lease = it->second;
  pool->inuse.erase(it);
  destroy_connection(pool->env, connection);
  pool->free_slot(lease.slot);
}

int64_t httppool_leasedcount(const httppool *pool)
{
  std::lock_guard<std::mutex> hold(pool->lock);
  return static_cast<int64_t>(pool->inuse.size());
}

int64_t httppool_idlecount(const httppool *pool)
{
  std::lock_guard<std::mutex> hold(pool->lock);
  int64_t held = 0;
  for (const Connection *c : pool->slots) held += c != nullptr;
  return held - static_cast<int64_t>(pool->inuse.size());
}

// ---------------------------------------------------------------------------
// Lease guard

httppool_lease_guard::httppool_lease_guard(httppool_lease_guard &&other) noexcept
    : connection(other.connection), pool(other.pool), discard(other.discard)
{
  other.connection = nullptr;
}

httppool_lease_guard &httppool_lease_guard::operator=(httppool_lease_guard &&other) noexcept
{
  if (this != &other) {
    end();
    connection = other.connection;
    pool = other.pool;
    discard = other.discard;
    other.connection = nullptr;
  }
  return *this;
}

httppool_lease_guard::~httppool_lease_guard() { end(); }

// Runs inside noexcept functions: an exception from the pool's lock ends the
// process.
void httppool_lease_guard::end() noexcept
{
  if (!connection) return;
  Connection *c = connection;
  connection = nullptr;
  if (c->is_fresh() && !discard)
    httppool_giveback(pool, c);
  else
    httppool_drop(pool, c);
}
