// Console messages of the call page come from any script in it. The first byte chooses whether
// the message carries the bridge's tag and secret in front of the rest; what is read as a call
// must make exactly one output line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "call_window/page_bridge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::string secret = "8c1d0f9e2b7a4c3d5e6f708192a3b4c5";
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string message = (data[0] & 1) != 0 ? callwin::bridge_message_prefix(secret) : std::string();
  message.append(rest);
  const std::string_view source = (data[0] & 2) != 0 ? callwin::kBridgeSource : std::string_view("http://x/");
  const auto call = callwin::read_bridge_message(message, source, secret);
  if (!call) return 0;
  if (source != callwin::kBridgeSource || !message.starts_with(callwin::bridge_message_prefix(secret))) {
    __builtin_trap();
  }
  if (call->kind == callwin::BridgeCall::State) {
    const std::string line = callwin::state_line(call->args_json);
    if (line.find_first_of("\r\n") != line.size() - 1 || !line.starts_with("state [")) __builtin_trap();
  }
  return 0;
}
