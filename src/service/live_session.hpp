#pragma once

// The live session: the event stream's connection loop, its keep-alive, pauses and reconnects.

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "notify/balloon_queue.hpp"
#include "service/app_event.hpp"
#include "service/live_clock.hpp"
#include "service/live_notification.hpp"
#include "service/notify_state.hpp"
#include "service/ws_transport.hpp"
#include "util/channel.hpp"

namespace svc {

inline constexpr std::chrono::milliseconds kLiveReadTimeout{200};
inline constexpr std::chrono::seconds kKeepAliveInterval{20};
inline constexpr std::chrono::milliseconds kPauseStep{100};
inline constexpr std::chrono::milliseconds kFirstPause{1000};
inline constexpr std::chrono::milliseconds kLongestPause{10000};
inline constexpr std::string_view kKeepAliveFrame = R"({"t":"ping"})";

// Opens the event stream with a token; the stop flag may cut a slow attempt short.
using LiveConnectFn = std::function<std::expected<LiveSocket, WsError>(const std::optional<std::string>&,
                                                                       const std::atomic<bool>*)>;

// Everything the live-session thread owns. The last three are seams: empty means the real
// connection below the service's base address, no translation, and the real clock.
struct LiveSessionInputs {
  std::optional<std::string> token;
  std::shared_ptr<std::atomic<bool>> stop;
  Receiver<std::string> commands;
  EventSender events;
  std::function<void()> request_repaint;
  std::shared_ptr<SharedNotifyState> notify_state;
  notify::TrayHandle tray;
  TranslateFn translate;
  LiveConnectFn connect;
  LiveClock* clock = nullptr;
};

// What the thread does with one text frame: the event to forward (none when the text is not
// JSON), after the notification decision for "message" frames. A large "ready" event comes with
// its lists read ahead.
std::optional<AppEvent::LiveEvent> process_live_text(std::string_view text, const SharedNotifyState& state,
                                                     const notify::TrayHandle& tray,
                                                     const TranslateFn& translate);

// Connects, forwards events, sends queued frames and the keep-alive, and reconnects after a
// growing pause. Returns when the stop flag is set or the service rejects the session.
void live_session_loop(LiveSessionInputs& inputs);

// The thread's body.
void live_session_thread(LiveSessionInputs inputs);

}  // namespace svc
