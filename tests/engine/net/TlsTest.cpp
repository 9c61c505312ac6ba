// https through the client: the peer's certificate and the host name are verified. Certificates are
// made here with the openssl tool; the server is the loopback server speaking TLS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Harness.h"
#include "HttpTestSupport.h"
#include "LoopbackServer.h"
#include "net/CurlTransport.h"
#include "net/HttpClient.h"

namespace eng::test {
namespace {

// Each test gets two self-signed certificates: "right" names the address the server is reached at,
// "wrong" names another host.
class TlsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = h().writableDir();
    ASSERT_TRUE(makeSelfSignedCertificate(dir + "right", "IP:127.0.0.1"));
    ASSERT_TRUE(makeSelfSignedCertificate(dir + "wrong", "DNS:elsewhere.test"));
    rx = Receiver::create();
  }
  // Runs one request against a fresh TLS server that presents the named certificate. The transport
  // decides which authorities the client accepts, so a test varies the two sides independently.
  Receiver::Got fetchWith(std::unique_ptr<HttpTransport> transport,
                          const std::string& certificate) {
    LoopbackServer server;
    server.enableTls(dir + certificate + ".pem", dir + certificate + ".key");
    server.on("/secret", LoopbackReply{.body = "over tls"});
    server.start();
    HttpClient* client = HttpClient::shared();
    client->setTransport(std::move(transport));
    rx->got.clear();
    client->send(makeRequest(rx.get(), server.url("/secret"), "tls"));
    EXPECT_TRUE(client->waitIdle());
    // Waiting for idle ends the network work; the frame step then gives the client its turn to
    // deliver the response, so got is read after both.
    h().stepFrame();
    EXPECT_EQ(rx->got.size(), 1u);
    // An empty result lets the caller's checks fail normally instead of indexing an empty vector.
    return rx->got.empty() ? Receiver::Got{} : rx->got[0];
  }
  std::string dir;
  RefPtr<Receiver> rx;
};

TEST_F(TlsTest, TrustedPeerWithMatchingHostSucceeds) {
  // A self-signed certificate is its own authority, so handing the same file to the transport
  // completes the chain.
  const auto got = fetchWith(std::make_unique<CurlTransport>(dir + "right.pem"), "right");
  EXPECT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.body, "over tls");
}

TEST_F(TlsTest, UntrustedPeerIsRefused) {
  const auto got =
      fetchWith(std::make_unique<CurlTransport>(), "right");  // system authorities only
  EXPECT_FALSE(got.ok);
  // The handshake fails before any HTTP reply, so there is no status to report.
  EXPECT_EQ(got.code, 0);
  EXPECT_NE(got.error.find("certificate"), std::string::npos) << got.error;
}

TEST_F(TlsTest, TrustedPeerForAnotherHostIsRefused) {
  // The transport accepts this certificate as an authority, which leaves the host name as the
  // reason for refusal.
  const auto got = fetchWith(std::make_unique<CurlTransport>(dir + "wrong.pem"), "wrong");
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.code, 0);
  EXPECT_NE(got.error.find("127.0.0.1"), std::string::npos) << got.error;
}

}  // namespace
}  // namespace eng::test
