/*
 * Accepts connections on a free local port and gives each one a Session, which reads a request,
 * gets its answer through record(), writes it, and then reads the next request or closes. Sockets,
 * timers and the test's handler run on the server's own thread; the test's thread shares handler_
 * and requests_ with it, both under mutex_. A request is stored before its answer is chosen, so a
 * client that has its answer will find the request in requests().
 */
#pragma once

// An HTTP/1.1 server on 127.0.0.1 for tests: it records every request it receives and serves
// answers chosen by the test (status, headers in order, body, delays, answers cut short).
// It runs one I/O thread and stops by itself when destroyed; no wait outlives it.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace loopback {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

inline bool iequals(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts keep bytes above 127 from reaching std::tolower as negative numbers, which is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

struct RecordedRequest {
  int connection = 0;  // number of the TCP connection it came on, from 1
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;

  // First match in arrival order. A header sent with an empty value gives "", one not sent gives
  // nullopt.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [n, v] : headers)
      if (iequals(n, name)) return v;
    return std::nullopt;
  }
  int header_count(std::string_view name) const {
    return static_cast<int>(
        std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return iequals(h.first, name); }));
  }
};

struct ScriptedAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order, repeats allowed
  std::string body;
  std::chrono::milliseconds delay{0};    // before the first byte of the answer
  // Content-Length still states the whole body: 10 bytes with cut_after 4 announce 10 and deliver
  // 4. A value past the end sends everything but still closes.
  std::optional<std::size_t> cut_after;  // send only this many body bytes, then close
  std::size_t piece = 0;                 // with piece_delay: send the body in pieces this big
  std::chrono::milliseconds piece_delay{0};
  // Without a length only the end of the connection marks the end of the body, so write_head()
  // closes after it.
  bool send_length = true;  // a Content-Length header for the whole body

  static ScriptedAnswer json(int status, std::string body) {
    ScriptedAnswer a;
    a.status = status;
    a.headers.emplace_back("Content-Type", "application/json");
    a.body = std::move(body);
    return a;
  }
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<ScriptedAnswer(const RecordedRequest&)>;

  // Port 0 lets the system pick a free port, read back below. The first accept is queued before
  // the thread starts, since run() returns at once when it has no work.
  LoopbackHttpServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }

  ~LoopbackHttpServer() {
    // run() returns once the callback in progress ends, leaving timers and unfinished answers
    // behind. The join must come before the members are destroyed, as that thread uses them.
    io_.stop();
    thread_.join();
  }

  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  unsigned short port() const { return port_; }

  void answer_with(Handler handler) {
    std::lock_guard guard(mutex_);
    handler_ = std::move(handler);
  }
  void answer_always(ScriptedAnswer answer) {
    answer_with([answer](const RecordedRequest&) { return answer; });
  }

  // Forgets the recorded requests and goes back to answering 200 "{}".
  void reset() {
    // connections_ is not reset, so connection numbers go on rising across a reset.
    std::lock_guard guard(mutex_);
    requests_.clear();
    handler_ = nullptr;
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
  }

 private:
  class Session : public std::enable_shared_from_this<Session> {
   public:
    Session(LoopbackHttpServer& server, tcp::socket socket, int number)
        : server_(server), socket_(std::move(socket)), timer_(socket_.get_executor()), number_(number) {}

    void read_request() {
      // A Beast parser reads one message, so each request needs a new one. buffer_ stays, as it
      // may already hold the start of the next request.
      parser_.emplace();
      parser_->body_limit(64 * 1024 * 1024);
      http::async_read(socket_, buffer_, *parser_,
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         if (!ec) self->on_request();
                       });
    }

   private:
    void on_request() {
      auto& msg = parser_->get();
      RecordedRequest req;
      req.connection = number_;
      req.method = std::string(msg.method_string());
      req.target = std::string(msg.target());
      for (const auto& field : msg)
        req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      req.body = msg.body();
      keep_alive_ = msg.keep_alive();
      // The handler runs here on the I/O thread, so one that blocks holds up the other connections
      // too; a delay in the answer uses the timer and does not.
      answer_ = server_.record(req);
      if (answer_.delay.count() > 0) {
        timer_.expires_after(answer_.delay);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
          if (!ec) self->write_head();
        });
      } else {
        write_head();
      }
    }

    void write_head() {
      std::string head = "HTTP/1.1 " + std::to_string(answer_.status) + " Scripted\r\n";
      for (const auto& [n, v] : answer_.headers) head += n + ": " + v + "\r\n";
      if (answer_.send_length) head += "Content-Length: " + std::to_string(answer_.body.size()) + "\r\n";
      const bool closes = !keep_alive_ || answer_.cut_after || !answer_.send_length;
      if (closes) head += "Connection: close\r\n";
      head += "\r\n";
      std::size_t body_bytes = answer_.body.size();
      if (answer_.cut_after) body_bytes = std::min(body_bytes, *answer_.cut_after);
      out_ = std::move(head);
      // A view into answer_.body: answer_ must stay unchanged until rest_ is empty, which holds
      // because the next request is read only after that.
      rest_ = std::string_view(answer_.body).substr(0, body_bytes);
      closes_ = closes;
      write_next(true);
    }

    // Sends one piece and advances rest_ past it. A 10-byte body with piece 4 goes out as head
    // plus 4, then 4, then 2. out_ owns the bytes in flight and is refilled only after the write
    // completes.
    void write_next(bool with_head) {
      std::string_view piece = rest_;
      if (answer_.piece > 0 && answer_.piece < piece.size()) piece = piece.substr(0, answer_.piece);
      rest_.remove_prefix(piece.size());
      if (!with_head) out_.clear();
      out_.append(piece);
      asio::async_write(socket_, asio::buffer(out_),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                          if (ec) return;
                          self->after_write();
                        });
    }

    void after_write() {
      if (!rest_.empty()) {
        timer_.expires_after(answer_.piece_delay);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
          if (!ec) self->write_next(false);
        });
        return;
      }
      if (closes_) {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        return;
      }
      read_request();
    }

    LoopbackHttpServer& server_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    int number_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    ScriptedAnswer answer_;
    bool keep_alive_ = true;
    bool closes_ = false;
    std::string out_;
    std::string_view rest_;
  };

  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      // read_request() calls shared_from_this(), so the Session must already be owned by a
      // shared_ptr. After this line only its pending callbacks keep it alive; when none is left,
      // the socket closes.
      std::make_shared<Session>(*this, std::move(socket), ++connections_)->read_request();
      accept();
    });
  }

  ScriptedAnswer record(const RecordedRequest& req) {
    // The handler is copied under the lock but called outside it, so it may itself call requests()
    // or answer_with() without deadlock.
    Handler handler;
    {
      std::lock_guard guard(mutex_);
      requests_.push_back(req);
      handler = handler_;
    }
    return handler ? handler(req) : ScriptedAnswer::json(200, "{}");
  }

  // Declared first so that it is built before the acceptor that uses it and destroyed after it.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  int connections_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace loopback
