// The HTTP connection pool of an environment: leases connected HTTP
// connections per server address and keeps never-used ones idle for the
// next lease of the same address and CA source. A connection on which a
// request was begun is closed when its lease ends, so in practice only
// connections that a call leased but never used are reused.
//
// The pool is shared by the threads of an environment and guarded by one
// mutex, held while a new connection is made. Lease failures are the
// connection's own errors (InvalidProtocol, the transport's address,
// connection and TLS errors, std::bad_alloc); the pool stays consistent.
#ifndef ZOLMA_CPUB_HTTPPOOL_H
#define ZOLMA_CPUB_HTTPPOOL_H

#include "cpub/basichttpclient.h"
#include "cpub/sysenv.h"

#include <string_view>

struct httppool;

// The pool of the environment, or null when it cannot be made.
httppool *httppool_create(sysenvt *env);
// Destroys the pool with every connection it holds (idle or leased) and
// sets the handle to null; a null pool is left alone.
void httppool_free(httppool **pool);

// A lease of one connection. Its end gives a fresh connection back to the
// pool unless discard is set, and closes any other.
struct httppool_lease_guard {
  ZLM::IO::HTTP::Connection *connection = nullptr;
  httppool *pool = nullptr;
  bool discard = false;

  httppool_lease_guard() = default;
  httppool_lease_guard(ZLM::IO::HTTP::Connection *c, httppool *p) noexcept : connection(c), pool(p) {}
  httppool_lease_guard(httppool_lease_guard &&other) noexcept;
  httppool_lease_guard &operator=(httppool_lease_guard &&other) noexcept;
  httppool_lease_guard(const httppool_lease_guard &) = delete;
  httppool_lease_guard &operator=(const httppool_lease_guard &) = delete;
  ~httppool_lease_guard();

  // Ends the lease now.
  void end() noexcept;
};

// A connected connection to the address: an idle one of the same address
// and CA source when there is one, else a new one.
httppool_lease_guard httppool_lease(httppool *pool, std::string_view address,
                                    ZLM::IO::TLS_CERT_TYPE kind, std::string_view cert,
                                    ZLM::IO::SocketTimeouts timeouts = {});
// Puts a leased connection on its endpoint's idle list; others are ignored.
void httppool_giveback(httppool *pool, ZLM::IO::HTTP::Connection *connection);
// Destroys a leased connection; others are ignored.
void httppool_drop(httppool *pool, ZLM::IO::HTTP::Connection *connection);

// Connections the pool holds: idle ones and leased ones.
int64_t httppool_idlecount(const httppool *pool);
int64_t httppool_leasedcount(const httppool *pool);

#endif
