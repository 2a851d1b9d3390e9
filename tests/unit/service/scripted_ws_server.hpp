/*
 * Listens on a loopback port and gives each accepted connection its own thread, which reads one
 * HTTP request, stores it and then runs the test's script on a WsConn. The script decides how to
 * go on: upgrade with accept() and exchange frames, or answer in plain HTTP with reject() or
 * respond(). What arrives goes back to the server object under one mutex, and a condition variable
 * wakes tests blocked in the wait methods. Scripts run on worker threads, so state they share with
 * the test needs its own synchronisation. stop() ends the accept thread first, then the
 * connections, and joins every thread.
 */
#pragma once

// A loopback WebSocket server whose every connection runs a script given by the test. It records
// what each connection received so that tests can wait for it.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace svc::test {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// WsConn needs just a reference here. Its two methods that call into the server are defined below
// the full class.
class ScriptedWsServer;

// One accepted TCP connection as the script sees it.
class WsConn {
 public:
  WsConn(ScriptedWsServer& server, tcp::socket socket, int index)
      : server_(server), ws_(std::move(socket)), index_(index) {}

  int index() const { return index_; }
  const http::request<http::string_body>& request() const { return request_; }

  // Must succeed before the script runs: accept() completes the handshake from request_, and the
  // HTTP answers copy its version.
  bool read_request() {
    boost::system::error_code ec;
    http::read(ws_.next_layer(), buffer_, request_, ec);
    return !ec;
  }
  void reject(unsigned status, std::string location = {}) {
    http::response<http::string_body> res{static_cast<http::status>(status), request_.version()};
    if (!location.empty()) res.set(http::field::location, location);
    res.body() = "{\"error\":\"no\"}";
    // Works out Content-Length from the body, so it has to follow the body assignment.
    res.prepare_payload();
    boost::system::error_code ec;
    http::write(ws_.next_layer(), res, ec);
    ws_.next_layer().shutdown(tcp::socket::shutdown_both, ec);
  }
  // A plain HTTP answer, for scripts that also stand in for the API.
  void respond(unsigned status, const std::string& body, const std::string& set_cookie = {}) {
    http::response<http::string_body> res{static_cast<http::status>(status), request_.version()};
    res.set(http::field::content_type, "application/json");
    if (!set_cookie.empty()) res.set(http::field::set_cookie, set_cookie);
    res.keep_alive(false);
    res.body() = body;
    res.prepare_payload();
    boost::system::error_code ec;
    http::write(ws_.next_layer(), res, ec);
    // Shuts down the sending side alone: the client can still read the whole body and then sees
    // the end of the stream.
    ws_.next_layer().shutdown(tcp::socket::shutdown_send, ec);
  }
  // Upgrades using the request already read. The callback counts pongs while the stream is being
  // read, so a script that sends pings must also read for pongs() to rise.
  bool accept() {
    boost::system::error_code ec;
    ws_.read_message_max(64 * 1024 * 1024);
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::pong) ++pongs_;
    });
    ws_.accept(request_, ec);
    return !ec;
  }
  bool send_text(const std::string& text) {
    boost::system::error_code ec;
    // The message type sticks to the stream, so both send methods set it before writing; otherwise
    // text sent after binary would go out as binary.
    ws_.text(true);
    ws_.write(net::buffer(text), ec);
    return !ec;
  }
  bool send_binary(const std::string& data) {
    boost::system::error_code ec;
    ws_.binary(true);
    ws_.write(net::buffer(data), ec);
    return !ec;
  }
  void send_ping() {
    boost::system::error_code ec;
    ws_.ping({}, ec);
  }
  // Bytes straight onto the socket, bypassing the WebSocket framing.
  void send_raw(const std::string& bytes) {
    boost::system::error_code ec;
    net::write(ws_.next_layer(), net::buffer(bytes), ec);
  }
  // Starts an orderly WebSocket close, unlike drop(), which cuts the TCP connection without a
  // Close frame. A Close frame the client sends in reply here is not added to close_codes().
  void close() {
    boost::system::error_code ec;
    ws_.close(websocket::close_code::normal, ec);
  }
  void drop() {
    boost::system::error_code ec;
    // Closing waits for destruction, so the descriptor is not reused while still listed.
    ws_.next_layer().shutdown(tcp::socket::shutdown_both, ec);
  }
  // Reads and records text frames until the client closes or the server stops.
  void record_until_closed();
  // Keeps the connection open without answering until the server stops.
  void hold_silent();

  int pongs() const { return pongs_.load(); }

 private:
  ScriptedWsServer& server_;
  websocket::stream<tcp::socket> ws_;
  int index_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  // Atomic so that another thread can read the count while the script's thread is reading frames.
  std::atomic<int> pongs_{0};
};

// A text message with the zero-based number of its connection and the time it was recorded, for
// tests that check order or spacing.
struct ReceivedFrame {
  int connection;
  std::string text;
  std::chrono::steady_clock::time_point at;
};

class ScriptedWsServer {
 public:
  using Script = std::function<void(WsConn&)>;

  // Port 0 lets the system pick a free port, which is read back after bind. Listening starts
  // before the constructor returns, so a client may connect at once, even if the accept thread has
  // not yet run.
  explicit ScriptedWsServer(Script script) : script_(std::move(script)), acceptor_(ioc_) {
    tcp::endpoint ep(net::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(ep.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(ep);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { accept_loop(); });
  }
  ~ScriptedWsServer() { stop(); }

  void stop() {
    // The destructor calls stop() too; after an explicit stop() that second call returns here
    // instead of joining twice.
    if (stopping_.exchange(true)) return;
    {
      // Wake the blocking accept with a connection of our own.
      boost::system::error_code ec;
      tcp::socket poke(ioc_);
      poke.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_), ec);
    }
    // Once this thread has ended, nothing adds to open_fds_ or workers_, so the loops below see
    // the final lists.
    thread_.join();
    {
      // Shutting the sockets down wakes workers blocked in a read. The lock is released before the
      // joins because each worker takes it to remove its descriptor.
      std::lock_guard lock(mutex_);
      for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : workers_) t.join();
  }

  unsigned short port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  int connections() {
    std::lock_guard lock(mutex_);
    return connections_;
  }
  std::vector<ReceivedFrame> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::vector<http::request<http::string_body>> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Waits until pred(received frames) holds or the time is up.
  bool wait_for(const std::function<bool(const std::vector<ReceivedFrame>&)>& pred,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    // pred runs with mutex_ held, so it must look at its argument and not call received() or other
    // locking methods, which would deadlock.
    return changed_.wait_for(lock, limit, [&] { return pred(received_); });
  }
  // Counts accepted TCP connections, so it can return true before the request has been read or the
  // script has started.
  bool wait_connections(int n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return connections_ >= n; });
  }

  void record(int connection, std::string text) {
    {
      std::lock_guard lock(mutex_);
      received_.push_back({connection, std::move(text), std::chrono::steady_clock::now()});
    }
    changed_.notify_all();
  }
  void record_close(std::uint16_t code) {
    {
      std::lock_guard lock(mutex_);
      close_codes_.push_back(code);
    }
    changed_.notify_all();
  }
  // Status codes of the Close frames clients sent (0 = none given).
  std::vector<std::uint16_t> close_codes() {
    std::lock_guard lock(mutex_);
    return close_codes_;
  }
  bool wait_close(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return !close_codes_.empty(); });
  }
  bool stopping() const { return stopping_.load(); }

 private:
  void accept_loop() {
    while (!stopping_) {
      boost::system::error_code ec;
      tcp::socket socket(ioc_);
      acceptor_.accept(socket, ec);
      // The connection made by stop() ends here, before it is counted or given a script.
      if (ec || stopping_) break;
      int index;
      {
        std::lock_guard lock(mutex_);
        // The first connection gets index 0 and leaves connections_ at 1.
        index = connections_++;
        open_fds_.push_back(socket.native_handle());
      }
      changed_.notify_all();
      // Taken before the socket is moved into the worker, since a moved-from socket no longer
      // holds the descriptor.
      const int fd = socket.native_handle();
      workers_.emplace_back([this, s = std::move(socket), index, fd]() mutable {
        WsConn conn(*this, std::move(s), index);
        if (conn.read_request()) {
          {
            std::lock_guard lock(mutex_);
            // Stored in the order the reads finish, which for simultaneous connections may differ
            // from their indexes.
            requests_.push_back(conn.request());
          }
          changed_.notify_all();
          script_(conn);
        }
        std::lock_guard lock(mutex_);
        // conn is destroyed after this lock, so the descriptor is still open when it leaves the
        // list and its number cannot yet belong to another connection.
        std::erase(open_fds_, fd);
      });
    }
  }

  Script script_;
  net::io_context ioc_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int connections_ = 0;
  std::vector<int> open_fds_;
  std::vector<ReceivedFrame> received_;
  std::vector<std::uint16_t> close_codes_;
  std::vector<http::request<http::string_body>> requests_;
};

inline void WsConn::record_until_closed() {
  while (!server_.stopping()) {
    beast::flat_buffer buffer;
    boost::system::error_code ec;
    // Blocks until a message or an error; stop() ends it by shutting the socket down. Binary
    // messages are read and dropped.
    ws_.read(buffer, ec);
    if (ec == websocket::error::closed) server_.record_close(ws_.reason().code);
    if (ec) return;
    if (ws_.got_text()) server_.record(index_, beast::buffers_to_string(buffer.data()));
  }
}

// Since nothing is read, even a client's ping goes unanswered. The flag is polled every 20 ms, so
// stop() is not held up for long.
inline void WsConn::hold_silent() {
  while (!server_.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace svc::test
