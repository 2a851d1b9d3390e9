#include <algorithm>

#include "app/chat_app.hpp"

namespace app {

namespace {

constexpr auto kLongestRing = std::chrono::seconds(30);

std::vector<std::int64_t> participant_ids(const nlohmann::json& members) {
  std::vector<std::int64_t> ids;
  if (!members.is_array()) return ids;
  for (const auto& p : members) {
    if (!p.is_object()) continue;
    const auto it = p.find("user");
    if (it != p.end() && it->is_number_integer()) ids.push_back(it->get<std::int64_t>());
  }
  return ids;
}

}  // namespace

void ChatApp::on_voice_event(std::int64_t channel_id, const nlohmann::json& members, bool may_ring) {
  const auto ids = participant_ids(members);
  std::vector<std::int64_t> before;
  if (const auto it = voice_members.find(channel_id); it != voice_members.end()) before = it->second;
  if (ids.empty()) {
    voice_members.erase(channel_id);
  } else {
    voice_members[channel_id] = ids;
  }

  const bool is_dm = std::ranges::any_of(dms, [&](const svc::Dm& d) { return d.id == channel_id; });
  if (!is_dm || !me) return;
  const bool i_am_in = std::ranges::find(ids, me->id) != ids.end();
  std::optional<std::int64_t> others;
  for (const auto id : ids) {
    if (id != me->id) {
      others = id;
      break;
    }
  }
  const bool qualifies = others && !i_am_in && !(call_session && call_session->channel_id == channel_id);
  if (!qualifies) {
    if (ring && ring->channel_id == channel_id) {
      ring.reset();
      if (window_hooks) window_hooks->stop_sound();
    }
    return;
  }
  std::optional<std::int64_t> newcomer;
  for (const auto id : ids) {
    if (id != me->id && std::ranges::find(before, id) == before.end()) {
      newcomer = id;
      break;
    }
  }
  if (may_ring && newcomer && !(ring && ring->channel_id == channel_id)) {
    ring = Ring{channel_id, *newcomer, steady_now()};
    ui->request_repaint_after(kLongestRing);
  }
}

}  // namespace app
