// The connection pool against a peer on 127.0.0.1: which leases connect
// anew and which reuse a connection, the endpoint keys, failed leases, and
// the pool of an environment.
#include "cpub/httppool.h"
#include "loopback.h"
#include "zolma/zolmaenv.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZLM::IO;
using namespace ZLM::IO::HTTP;
using httptest::Env;
using httptest::Loopback;
using httptest::Recorder;

namespace {

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

struct PoolHolder {
  explicit PoolHolder(sysenvt *env) : pool(httppool_create(env)) {}
  ~PoolHolder() { httppool_free(&pool); }
  httppool *pool;
};

// Leases a connection and ends the lease without using it.
void lease_unused(httppool *pool, const std::string &address, TLS_CERT_TYPE kind = TLS_CERT_NONE,
                  const char *cert = "")
{
  httppool_lease_guard lease = httppool_lease(pool, address, kind, cert);
  ASSERT_NE(lease.connection, nullptr);
  EXPECT_TRUE(lease.connection->is_fresh());
}

int32_t get(Connection &connection, const char *target)
{
  connection.begin_request(HTTP_GET, target);
  const int32_t status = connection.read_response();
  connection.discard_body();
  return status;
}

}  // namespace

TEST(HttpPool, ReusesOnlyConnectionsThatCarriedNoRequest)
{
  Env env;
  Recorder recorder;
  Loopback server(recorder.answer(kOk));
  PoolHolder holder(env);
  httppool *pool = holder.pool;
  const std::string address = server.address();

  Connection *fresh;
  {
    // Two leases at once are two connections.
    httppool_lease_guard a = httppool_lease(pool, address, TLS_CERT_NONE, "");
    httppool_lease_guard b = httppool_lease(pool, address, TLS_CERT_NONE, "");
    EXPECT_NE(a.connection, b.connection);
    EXPECT_EQ(httppool_leasedcount(pool), 2);
    fresh = b.connection;
    // Several requests on one leased connection share it.
    EXPECT_EQ(get(*a.connection, "/1"), 200);
    EXPECT_EQ(get(*a.connection, "/2"), 200);
  }
  EXPECT_EQ(server.wait_accepted(2), 2);
  EXPECT_EQ(httppool_leasedcount(pool), 0);
  EXPECT_EQ(httppool_idlecount(pool), 1);
  // The used connection was closed: its peer has finished.
  EXPECT_TRUE(server.wait_finished(1));

  {
    // The unused one comes back without connecting; after a request it is
    // dropped.
    httppool_lease_guard c = httppool_lease(pool, address, TLS_CERT_NONE, "");
    EXPECT_EQ(c.connection, fresh);
    EXPECT_EQ(get(*c.connection, "/3"), 200);
  }
  EXPECT_EQ(server.wait_accepted(2), 2);
  EXPECT_EQ(httppool_idlecount(pool), 0);
  {
    httppool_lease_guard d = httppool_lease(pool, address, TLS_CERT_NONE, "");
    EXPECT_EQ(server.wait_accepted(3), 3);
    // The discard flag drops a connection that never carried a request.
    d.discard = true;
  }
  EXPECT_EQ(httppool_idlecount(pool), 0);
  EXPECT_TRUE(server.wait_finished(3));
  EXPECT_EQ(recorder.seen().size(), 3u);
}

// Endpoints are the exact address text with the CA source: a case change,
// a trailing slash or another CA source is another endpoint.
TEST(HttpPool, EndpointsAreAddressTextAndCASource)
{
  Env env;
  Recorder recorder;
  Loopback server(recorder.answer(kOk));
  PoolHolder holder(env);
  httppool *pool = holder.pool;
  const std::string address = server.address();
  lease_unused(pool, address);
  ASSERT_EQ(httppool_idlecount(pool), 1);

  struct Case {
    std::string address;
    TLS_CERT_TYPE kind;
    const char *cert;
  } others[] = {
      {address + "/", TLS_CERT_NONE, ""},
      {"http://LOCALHOST:" + std::to_string(server.port()), TLS_CERT_NONE, ""},
      {address, TLS_CERT_FILE, "/some/ca.pem"},
      {address, TLS_CERT_DATA, "PEM"},
  };
  int expected = 1;
  for (const Case &c : others) {
    SCOPED_TRACE(c.address);
    lease_unused(pool, c.address, c.kind, c.cert);
    ++expected;
    EXPECT_EQ(server.wait_accepted(expected), expected);
  }
  // The first endpoint still has its idle connection.
  lease_unused(pool, address);
  EXPECT_EQ(server.wait_accepted(expected), expected);
  EXPECT_EQ(httppool_idlecount(pool), expected);
}

TEST(HttpPool, FailedLeasesLeaveThePoolConsistent)
{
  Env env;
  PoolHolder holder(env);
  httppool *pool = holder.pool;
  int closed_port;
  {
    Loopback gone([](httptest::Peer &) {});
    closed_port = gone.port();
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(closed_port);
  EXPECT_THROW(httppool_lease(pool, address, TLS_CERT_NONE, ""), ConnectionError);
  EXPECT_THROW(httppool_lease(pool, "HTTP://127.0.0.1:1", TLS_CERT_NONE, ""), InvalidProtocol);
  EXPECT_EQ(httppool_leasedcount(pool), 0);
  EXPECT_EQ(httppool_idlecount(pool), 0);

  // The same address is tried again, and works once a peer listens there.
  Recorder recorder;
  Loopback server(recorder.answer(kOk));
  EXPECT_THROW(httppool_lease(pool, address, TLS_CERT_NONE, ""), ConnectionError);
  httppool_lease_guard lease = httppool_lease(pool, server.address(), TLS_CERT_NONE, "");
  EXPECT_EQ(get(*lease.connection, "/"), 200);

  // A connection the pool never leased is ignored.
  Env other;
  httptest::MemoryTransport transport(other, "");
  URI uri(other, "http://h/");
  Connection stranger(transport, uri);
  httppool_giveback(pool, &stranger);
  httppool_drop(pool, &stranger);
  EXPECT_EQ(httppool_leasedcount(pool), 1);
}

// Freeing the pool closes its idle connections.
TEST(HttpPool, FreeClosesIdleConnections)
{
  Env env;
  Recorder recorder;
  Loopback server(recorder.answer(kOk));
  httppool *pool = httppool_create(env);
  ASSERT_NE(pool, nullptr);
  lease_unused(pool, server.address());
  lease_unused(pool, server.address("http", "localhost"));
  ASSERT_EQ(httppool_idlecount(pool), 2);
  EXPECT_EQ(server.finished(), 0);
  httppool_free(&pool);
  EXPECT_EQ(pool, nullptr);
  EXPECT_TRUE(server.wait_finished(2));
  httppool_free(&pool);
}

// An environment makes its pool at creation and frees it, with its idle
// connections, at deletion.
TEST(HttpPool, EnvironmentOwnsItsPool)
{
  Recorder recorder;
  Loopback server(recorder.answer(kOk));
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, ""), 0);
  ASSERT_NE(env->httppool, nullptr);
  lease_unused(env->httppool, server.address());
  EXPECT_EQ(httppool_idlecount(env->httppool), 1);
  // Memory-debug mode: a block left behind would make deletion report 1080.
  EXPECT_EQ(ZLM_deleteenv(&env), 0);
  EXPECT_TRUE(server.wait_finished(1));
}
