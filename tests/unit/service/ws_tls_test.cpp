/*
 * Runs ws_connect_to against a TLS WebSocket server on the loopback interface, to see which
 * certificates let a connection open and what the client tells the server while connecting. A test
 * builds a self-signed certificate in memory, hands it to a TlsWsServer that serves one connection
 * on its own thread, and writes the certificate to a temporary file that the client can be told to
 * trust. The test thread drives the client. The server thread fills in server_name and origin, so
 * they may be read only after finish() has joined it.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "service/ws_transport.hpp"

namespace svc {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// A self-signed certificate for one DNS name, as PEM texts.
struct TestCertificate {
  std::string cert_pem;
  std::string key_pem;
};

TestCertificate make_certificate(const std::string& dns_name) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
  // The version field counts from zero, so 2 means X.509 v3, the version that allows the
  // extensions added below.
  X509_set_version(x509.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
  // Offsets are in seconds: the certificate is valid from an hour ago until an hour from now, so
  // it needs no renewal.
  X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x509.get()), 3600);
  X509_set_pubkey(x509.get(), key.get());
  X509_NAME* name = X509_get_subject_name(x509.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(dns_name.c_str()), -1, -1, 0);
  // The name pointer refers to the subject inside the certificate, which already holds the CN.
  // Using it as issuer too makes the certificate self-signed.
  X509_set_issuer_name(x509.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x509.get(), x509.get(), nullptr, nullptr, 0);
  // Host name checks go by the subject alternative name, and CA:TRUE marks the certificate as an
  // authority, since the client loads it as its own trust root. X509_add_ext stores a copy, so the
  // loop frees its extension each time round.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:" + dns_name},
                            std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    X509_add_ext(x509.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers every field set above; a later change would
  // invalidate it.
  X509_sign(x509.get(), key.get(), EVP_sha256());

  auto to_pem = [](auto write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    write(bio.get());
    char* data = nullptr;
    // The data pointer belongs to the BIO, so the bytes are copied into a string before the BIO is
    // freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
  };
  return {to_pem([&](BIO* b) { PEM_write_bio_X509(b, x509.get()); }), to_pem([&](BIO* b) {
            PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
          })};
}

// Accepts one TLS WebSocket connection, sends "hi" and waits for the client to close.
class TlsWsServer {
 public:
  explicit TlsWsServer(const TestCertificate& cert) : tls_(ssl::context::tls_server), acceptor_(ioc_) {
    tls_.use_certificate(net::buffer(cert.cert_pem), ssl::context::pem);
    tls_.use_private_key(net::buffer(cert.key_pem), ssl::context::pem);
    // Port 0 lets the system pick a free port, which is read back after the bind.
    tcp::endpoint ep(net::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(ep.protocol());
    acceptor_.bind(ep);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    // Started last, once the listener is open and port_ is set, so a client may connect as soon as
    // the constructor returns.
    thread_ = std::thread([this] { serve(); });
  }
  // Joining waits for serve(), which first blocks in accept, so a test has to make its connection
  // before the server goes out of scope.
  ~TlsWsServer() { finish(); }
  // Waits for the one connection to end; the recorded values are then safe to read.
  void finish() {
    if (thread_.joinable()) thread_.join();
  }

  unsigned short port() const { return port_; }
  std::string server_name;
  std::string origin;

 private:
  void serve() {
    boost::system::error_code ec;
    tcp::socket socket(ioc_);
    acceptor_.accept(socket, ec);
    if (ec) return;
    websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(socket), tls_);
    ws.next_layer().handshake(ssl::stream_base::server, ec);
    if (ec) return;
    if (const char* sni = SSL_get_servername(ws.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name)) {
      server_name = sni;
    }
    beast::flat_buffer buffer;
    websocket::request_type req;
    // The upgrade request is read by hand so that its Origin can be recorded; ws.accept then
    // answers that same request instead of reading another.
    boost::beast::http::read(ws.next_layer(), buffer, req, ec);
    if (ec) return;
    origin = std::string(req[boost::beast::http::field::origin]);
    ws.accept(req, ec);
    if (ec) return;
    ws.text(true);
    // The temporary string lives until the end of this statement, which is long enough because the
    // write is synchronous. The loop after it reads until the client's close, or a failure, sets
    // ec.
    ws.write(net::buffer(std::string("hi")), ec);
    while (!ec) ws.read(buffer, ec);
  }

  net::io_context ioc_;
  ssl::context tls_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::thread thread_;
};

// The process id keeps test runs that share the temporary directory apart. The unnamed stream
// closes at the end of its statement, so the file is complete when the path is returned.
std::filesystem::path write_temp(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".pem");
  std::ofstream(path) << text;
  return path;
}

TEST(WsConnectTls, VerifiesThePeerAndItsName) {
  struct Case {
    const char* name;
    const char* cert_for;
    bool trusted;
    bool opens;
  } cases[] = {
      {"trusted certificate for the host", "localhost", true, true},
      {"certificate nobody trusts", "localhost", false, false},
      {"trusted certificate for another host", "other.test", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TestCertificate cert = make_certificate(c.cert_for);
    const auto ca = write_temp("ws-tls-ca-", cert.cert_pem);
    std::string base;
    {
      TlsWsServer server(cert);
      base = "https://localhost:" + std::to_string(server.port());
      WsConnectOptions options;
      options.timeout = std::chrono::seconds(5);
      // Without this file the client has no reason to trust the self-signed certificate, which is
      // what the second case tests.
      if (c.trusted) options.extra_ca_file = ca.string();
      auto socket = ws_connect_to(base, std::nullopt, options);
      ASSERT_EQ(socket.has_value(), c.opens) << (socket ? "" : socket.error().description);
      if (socket) {
        set_live_read_timeout(*socket, std::chrono::seconds(5));
        const WsFrame frame = socket->read();
        EXPECT_EQ(frame.kind, WsFrameKind::Text);
        EXPECT_EQ(frame.data, "hi");
        socket->close();
      } else {
        // A failed TLS handshake comes before any HTTP answer, so there is no status to report.
        EXPECT_FALSE(socket.error().http_status.has_value());
      }
    }
    std::filesystem::remove(ca);
  }
}

TEST(WsConnectTls, SendsTheHostNameAndOrigin) {
  const TestCertificate cert = make_certificate("localhost");
  const auto ca = write_temp("ws-tls-sni-", cert.cert_pem);
  TlsWsServer server(cert);
  const std::string base = "https://localhost:" + std::to_string(server.port());
  WsConnectOptions options;
  options.extra_ca_file = ca.string();
  auto socket = ws_connect_to(base, std::nullopt, options);
  ASSERT_TRUE(socket.has_value()) << socket.error().description;
  socket->close();
  server.finish();
  EXPECT_EQ(server.server_name, "localhost");
  EXPECT_EQ(server.origin, base);
  std::filesystem::remove(ca);
}

}  // namespace
}  // namespace svc
