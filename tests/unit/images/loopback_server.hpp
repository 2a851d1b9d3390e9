/*
 * One background thread runs the socket handlers, while the test thread builds the routes and
 * reads back the requests. Accepting re-arms itself after each connection; a connection is read
 * once, logged, matched to a route by its exact target, then answered and shut down, or parked.
 * The lock covers the two lists but not the route map, which is fixed before the thread starts.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for the picture fetch tests. Routes answer with a status
// and a body, or never answer at all (stall). It stops when destroyed.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

namespace asio = boost::asio;
namespace http = boost::beast::http;

struct Route {
  unsigned status = 200;
  std::string body;
  std::string location;  // for redirects
  bool stall = false;    // accept, read the request, never answer
};

inline Route answer(unsigned status, std::string body) {
  Route r;
  r.status = status;
  r.body = std::move(body);
  return r;
}
inline Route redirect(std::string to) {
  Route r;
  r.status = 302;
  r.location = std::move(to);
  return r;
}
inline Route stall() {
  Route r;
  r.stall = true;
  return r;
}

struct SeenRequest {
  std::string target;
  bool had_origin = false;
  bool had_cookie = false;
};

class Server {
 public:
  explicit Server(std::map<std::string, Route> routes)
      : routes_(std::move(routes)), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    // The first accept is queued before the thread starts, since run() returns at once when the
    // context has no work.
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~Server() {
    // stop() must come before the join: a pending accept keeps run() busy, so the join would
    // otherwise never end.
    io_.stop();
    thread_.join();
  }
  // Port 0 in the constructor lets the system pick a free port, so tests must ask here for the
  // real one.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  std::vector<SeenRequest> seen() {
    std::lock_guard guard(lock_);
    return seen_;
  }

 private:
  // Holds what an asynchronous read or write refers to; the handlers share ownership, so it lives
  // until the last of them is gone.
  struct Connection {
    explicit Connection(asio::ip::tcp::socket s) : socket(std::move(s)) {}
    asio::ip::tcp::socket socket;
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::response<http::string_body> response;
  };

  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, asio::ip::tcp::socket socket) {
      if (ec) return;
      auto c = std::make_shared<Connection>(std::move(socket));
      http::async_read(c->socket, c->buffer, c->request,
                       [this, c](boost::system::error_code ec, std::size_t) {
                         if (!ec) answer(c);
                       });
      accept();
    });
  }

  void answer(const std::shared_ptr<Connection>& c) {
    const std::string target(c->request.target());
    {
      std::lock_guard guard(lock_);
      // Logged before any answer is sent, so a client that has its reply can already find the
      // request in seen().
      seen_.push_back(
          {target, c->request.count(http::field::origin) > 0, c->request.count(http::field::cookie) > 0});
    }
    auto it = routes_.find(target);
    Route route = it == routes_.end() ? loopback::answer(404, "no such route") : it->second;
    if (route.stall) {
      std::lock_guard guard(lock_);
      stalled_.push_back(c);  // held open until the server stops
      return;
    }
    c->response.version(11);
    c->response.result(route.status);
    if (!route.location.empty()) c->response.set(http::field::location, route.location);
    c->response.keep_alive(false);
    c->response.body() = route.body;
    c->response.prepare_payload();
    http::async_write(c->socket, c->response, [c](boost::system::error_code, std::size_t) {
      boost::system::error_code ignored;
      c->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    });
  }

  std::map<std::string, Route> routes_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  std::mutex lock_;
  std::vector<SeenRequest> seen_;
  std::vector<std::shared_ptr<Connection>> stalled_;
};

}  // namespace loopback
