/*
 * Opens the live stream at the cached base address, passing the caller's stop flag and otherwise
 * default options.
 */
#include "service/base_url.hpp"
#include "service/ws_transport.hpp"

namespace svc {

std::expected<LiveSocket, WsError> ws_connect(const std::optional<std::string>& token,
                                              const std::atomic<bool>* stop) {
  WsConnectOptions options;
  options.stop = stop;
  return ws_connect_to(cached_base_url(), token, options);
}

}  // namespace svc
