#include <algorithm>
#include <limits>

#include "app/chat_app.hpp"
#include "i18n/translate.hpp"

namespace app {

namespace {

constexpr auto kLongestRing = std::chrono::seconds(30);

// The "user" of each participant that is an integer fitting 64 signed bits, in order.
std::vector<std::int64_t> participant_ids(const nlohmann::json& members) {
  std::vector<std::int64_t> ids;
  if (!members.is_array()) return ids;
  for (const auto& p : members) {
    if (!p.is_object()) continue;
    const auto it = p.find("user");
    if (it == p.end()) continue;
    if (it->is_number_unsigned()) {
      const auto v = it->get<std::uint64_t>();
      if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        ids.push_back(static_cast<std::int64_t>(v));
    } else if (it->is_number_integer()) {
      ids.push_back(it->get<std::int64_t>());
    }
  }
  return ids;
}

}  // namespace

void ChatApp::on_voice_event(std::int64_t channel_id, const nlohmann::json& members, bool fresh) {
  const auto now_in = participant_ids(members);
  std::vector<std::int64_t> before;
  if (const auto it = voice_members.find(channel_id); it != voice_members.end()) before = it->second;
  if (now_in.empty()) {
    voice_members.erase(channel_id);
  } else {
    voice_members[channel_id] = now_in;
  }

  const std::optional<std::int64_t> my_id = me ? std::optional(me->id) : std::nullopt;
  std::vector<std::int64_t> others;
  for (const auto id : now_in) {
    if (id != my_id) others.push_back(id);
  }
  const bool had_others = std::ranges::any_of(before, [&](std::int64_t id) { return id != my_id; });
  const bool me_in = my_id && std::ranges::find(now_in, *my_id) != now_in.end();

  // Group voice channels never ring.
  if (!std::ranges::any_of(dms, [&](const svc::Dm& d) { return d.id == channel_id; })) return;
  if (fresh && !others.empty() && !had_others && !me_in) {
    start_ringing(channel_id, others.front());
  } else if (me_in || others.empty()) {
    stop_ringing(channel_id);
  }
}

void ChatApp::start_ringing(std::int64_t channel_id, std::int64_t caller_id) {
  if (!window_hooks) window_hooks = std::make_shared<WindowHooks>();
  // A ring for another channel gives way, its sound included.
  ring = Ring{channel_id, caller_id, steady_now()};
  window_hooks->start_ringtone();
  notify::queue_balloon(tray, channel_id, user_display(caller_id).name, i18n::translate("is calling you…"));
  window_hooks->show_main_window();
  ring_attention_wanted = true;
  // The card's time limit acts even when nothing else wakes the window.
  ui->request_repaint_after(kLongestRing);
}

void ChatApp::stop_ringing(std::int64_t channel_id) {
  if (!ring || ring->channel_id != channel_id) return;
  ring.reset();
  if (window_hooks) window_hooks->stop_sound();
}

}  // namespace app
