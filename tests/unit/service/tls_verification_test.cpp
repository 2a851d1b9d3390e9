/*
 * Checks that an HTTPS client turns away a server whose certificate leads to no trusted root. A
 * one-shot TLS server runs on its own thread while the test thread makes a blocking request to it.
 * The test then looks at the client's error text and at whether the server got through its side of
 * the handshake.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "service/http_agent.hpp"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A TLS server on 127.0.0.1 with a freshly made self-signed certificate for 127.0.0.1 that
// no trust store holds. It accepts one connection, tries the handshake and answers 200.
class SelfSignedTlsServer {
 public:
  SelfSignedTlsServer()
      : ssl_(asio::ssl::context::tls_server), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer equal to subject, signed with the certificate's own key, is what makes it
    // self-signed. Both names must be set before X509_sign, because the signature covers them.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX_use_certificate(ssl_.native_handle(), cert);
    SSL_CTX_use_PrivateKey(ssl_.native_handle(), key);
    // The SSL context took its own references to the certificate and the key, so this gives up
    // only the local ones.
    X509_free(cert);
    EVP_PKEY_free(key);

    // Queued before the thread starts, because io_.run() returns at once when it has no work.
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
      if (ec) return;
      stream_ = std::make_unique<asio::ssl::stream<tcp::socket>>(std::move(socket), ssl_);
      stream_->async_handshake(asio::ssl::stream_base::server, [this](boost::system::error_code hec) {
        if (hec) return;
        handshakes_done_ = true;
        // Static because async_write keeps only a view of these bytes, and they must outlive this
        // handler.
        static const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        asio::async_write(*stream_, asio::buffer(reply), [](boost::system::error_code, std::size_t) {});
      });
    });
    thread_ = std::thread([this] { io_.run(); });
  }
  ~SelfSignedTlsServer() {
    io_.stop();
    thread_.join();
  }
  std::string url() const {
    return "https://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/api/me";
  }
  bool handshake_done() const { return handshakes_done_; }

 private:
  asio::io_context io_;
  asio::ssl::context ssl_;
  tcp::acceptor acceptor_;
  std::unique_ptr<asio::ssl::stream<tcp::socket>> stream_;
  // Set on the server thread and read on the test thread, hence atomic.
  std::atomic<bool> handshakes_done_ = false;
  std::thread thread_;
};

TEST(TlsVerification, UntrustedCertificateIsRefusedBeforeAnyRequest) {
  SelfSignedTlsServer server;
  svc::AgentSettings settings;
  // Bounds a hanging request. Running out of time can't pass the test, since the error must
  // mention the certificate.
  settings.overall_timeout = std::chrono::milliseconds(5000);
  svc::HttpAgent agent(settings);
  svc::HttpRequest request;
  request.method = "GET";
  request.url = server.url();
  const auto answer = agent.perform(request);
  ASSERT_FALSE(answer.has_value()) << "status " << answer->status;
  EXPECT_NE(std::string::npos, answer.error().find("certificate")) << answer.error();
  EXPECT_FALSE(server.handshake_done());
}

}  // namespace
