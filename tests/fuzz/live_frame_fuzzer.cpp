// Feeds arbitrary bytes to the live thread's per-frame work as if they were one text frame, with
// a signed-in state that makes direct messages, mentions and titles reachable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/live_session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto state = [] {
    auto s = svc::make_notify_state();
    s->update([](svc::NotifyState& n) {
      n.my_id = 7;
      n.my_handle = "Ölaf";
      n.dm_channel_ids = {1, 50};
      n.channel_titles = {{2, "#general \u00b7 Team"}};
    });
    return s;
  }();
  static auto channel = svc::make_channel<notify::TrayRequest>();
  static const notify::TrayHandle tray{channel.first, nullptr};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = svc::process_live_text(text, *state, tray, nullptr);
  (void)value;
  while (channel.second.try_recv()) {
  }
  return 0;
}
