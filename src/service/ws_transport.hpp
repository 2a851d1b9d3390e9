#pragma once

// The live event stream's WebSocket transport: handshake, frames, limits and errors.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

// Largest live frame accepted; a bigger one ends the connection (the loop then reconnects).
inline constexpr std::size_t kMaxLiveFrameBytes = 10 * 1024 * 1024;
// Redirect answers followed during one handshake.
inline constexpr int kMaxWsRedirects = 3;

// Why an attempt to open the event stream failed. http_status is set when the service answered the
// handshake with something other than an upgrade.
struct WsError {
  std::string description;
  std::optional<int> http_status;
};

enum class WsFrameKind { Text, Binary, Close, Timeout, Error };

// One result of reading the live socket: a whole message, the peer's Close, nothing within the
// read time-out, or a failure (data holds its description).
struct WsFrame {
  WsFrameKind kind = WsFrameKind::Timeout;
  std::string data;
};

// An open WebSocket to the event stream, plain or TLS. Reads wait at most the read time-out; a read
// that timed out stays pending, so no partial message is lost. Pings are answered while reading.
class LiveSocket {
 public:
  struct Impl;
  explicit LiveSocket(std::unique_ptr<Impl> impl);
  LiveSocket(LiveSocket&&) noexcept;
  LiveSocket& operator=(LiveSocket&&) noexcept;
  ~LiveSocket();

  WsFrame read();
  // Sends one text frame; false when it could not be sent.
  bool send_text(std::string_view text);
  // Sends a Close frame without a status code and drops the connection.
  void close();
  void set_read_timeout(std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<Impl> impl_;
};

// Name lookup for the connection: the addresses (as text, "127.0.0.1" or "::1") of a host and
// port, or why there are none. Runs on a thread of its own, which the attempt does not wait for
// past its time limit or a stop.
using NameLookup = std::function<std::expected<std::vector<std::string>, std::string>(
    const std::string& host, const std::string& port)>;

// The system's resolver.
std::expected<std::vector<std::string>, std::string> system_name_lookup(const std::string& host,
                                                                        const std::string& port);

struct WsConnectOptions {
  // Looked at while connecting, so a stop is not held up by a slow handshake.
  const std::atomic<bool>* stop = nullptr;
  // Bound on resolving, connecting and the handshake together.
  std::chrono::milliseconds timeout{15000};
  // Extra certificate authority file trusted besides the system store (tests).
  std::string extra_ca_file;
  // Empty: the system's resolver (tests slow it down).
  NameLookup lookup;
};

// The event stream's address for a base address: http(s) becomes ws(s), then "/ws".
std::string ws_stream_address(std::string_view base);

// Opens the event stream below the given base address, with Origin set to the base address and the
// session cookie when a token is given.
std::expected<LiveSocket, WsError> ws_connect_to(std::string_view base,
                                                 const std::optional<std::string>& token,
                                                 const WsConnectOptions& options = {});

// Opens the event stream below the service's base address (cached_base_url).
std::expected<LiveSocket, WsError> ws_connect(const std::optional<std::string>& token,
                                              const std::atomic<bool>* stop = nullptr);

void set_live_read_timeout(LiveSocket& socket, std::chrono::milliseconds timeout);

}  // namespace svc
