// The HTTP client over TLS against a local libtls server whose self-signed
// certificates are made at test time with the openssl program (the tests
// are skipped when it cannot run). The server's certificate chain and name
// are verified: a wrong CA, the default CA store or a name that the
// certificate does not carry fail the handshake.
#include "cpub/basichttpclient.h"
#include "loopback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using namespace ZLM::IO;
using namespace ZLM::IO::HTTP;
using httptest::Env;
using httptest::Loopback;
using httptest::Peer;
using httptest::Recorder;
using httptest::ServerKeys;

namespace {

const std::string kHello = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";

// Certificates shared by the tests of this file: `local` names 127.0.0.1
// and localhost, `other` only a name that is never connected to.
class TlsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    local_ = httptest::make_self_signed("local", "IP:127.0.0.1,DNS:localhost");
    other_ = httptest::make_self_signed("other", "DNS:elsewhere.invalid");
  }

  static void TearDownTestSuite()
  {
    for (const std::optional<ServerKeys> *keys : {&local_, &other_}) {
      if (!*keys) continue;
      std::remove((*keys)->cert_file.c_str());
      std::remove((*keys)->key_file.c_str());
    }
  }

  void SetUp() override
  {
    if (!local_ || !other_) GTEST_SKIP() << "no certificates (openssl program unavailable)";
  }

  // "ok", or the class of the failure of one GET.
  static std::string get(sysenvt *env, const std::string &address, TLS_CERT_TYPE kind,
                         const std::string &cert, std::string *body = nullptr)
  {
    try {
      URI uri(env, address);
      Connection connection(env, uri, kind, cert);
      connection.begin_request(HTTP_GET, "/");
      if (connection.read_response() != 200) return "status";
      if (body) connection.body_reader()->read_to_string(*body);
      return "ok";
    } catch (const TLSHandshakeError &) {
      return "handshake";
    } catch (const TLSConnectionError &) {
      return "tls connection";
    } catch (const TLSConfigurationError &) {
      return "configuration";
    } catch (const InconsistentStreamError &) {
      return "stream";
    } catch (...) {
      return "other";
    }
  }

  static inline std::optional<ServerKeys> local_;
  static inline std::optional<ServerKeys> other_;
};

}  // namespace

TEST_F(TlsTest, VerifiesTheServerAgainstTheGivenCAs)
{
  Env env;
  Recorder recorder;
  Loopback server(recorder.answer(kHello), &*local_);
  const std::string local_pem = httptest::read_file(local_->cert_file);
  const std::string other_pem = httptest::read_file(other_->cert_file);
  struct Case {
    const char *name;
    std::string address;
    TLS_CERT_TYPE kind;
    std::string cert;
    const char *result;
  } cases[] = {
      {"CA in memory", server.address("https"), TLS_CERT_DATA, local_pem, "ok"},
      {"CA file, host name", server.address("https", "localhost"), TLS_CERT_FILE, local_->cert_file,
       "ok"},
      {"another CA", server.address("https"), TLS_CERT_DATA, other_pem, "handshake"},
      {"default CA store", server.address("https"), TLS_CERT_NONE, "", "handshake"},
      {"missing CA file", server.address("https"), TLS_CERT_FILE, local_->cert_file + ".none",
       "configuration"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    EXPECT_EQ(get(env, c.address, c.kind, c.cert, &body), c.result);
    if (std::string(c.result) == "ok") {
      EXPECT_EQ(body, "hello");
    }
  }
  const std::vector<httptest::Request> seen = recorder.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].head, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
}

TEST_F(TlsTest, RefusesAServerWhoseCertificateNamesAnotherHost)
{
  Env env;
  Recorder recorder;
  Loopback server(recorder.answer(kHello), &*other_);
  EXPECT_EQ(get(env, server.address("https"), TLS_CERT_FILE, other_->cert_file), "handshake");
  EXPECT_TRUE(recorder.seen().empty());
}

// A missing CA file is refused while the connection is built, before any
// network activity.
TEST_F(TlsTest, MissingCAFileFailsBeforeConnecting)
{
  Env env;
  URI uri(env, "https://127.0.0.1:1/");
  EXPECT_THROW(TLSConnection(env, uri, TLS_CERT_FILE, "/nonexistent/ca.pem"), TLSConfigurationError);
}

// After the handshake the peer goes away: the failed TLS read ends the
// stream, which the HTTP layer reports as a stream error.
TEST_F(TlsTest, DeadPeerAfterTheHandshakeGivesAStreamError)
{
  Env env;
  Loopback server([](Peer &peer) { peer.read_request(); }, &*local_);
  EXPECT_EQ(get(env, server.address("https"), TLS_CERT_FILE, local_->cert_file), "stream");
}
