#include "service/live_session.hpp"

#include <algorithm>
#include <utility>

#include "service/records_text.hpp"

namespace svc {

namespace {

constexpr std::size_t kMaxJsonDepth = 512;

// Whether brackets outside strings nest deeper than the limit. Cheaper than a parser callback,
// and it keeps a hostile frame from exhausting the stack when the value is later walked.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// Parses one frame as JSON; none for text that is not JSON or nests deeper than any real event.
// A large "ready" event is read from simdjson's tape, its lists into records right here.
std::optional<AppEvent::LiveEvent> parse_frame(std::string_view text) {
  if (nests_deeper_than(text, kMaxJsonDepth)) return std::nullopt;
  if (text.size() >= kTapeReadMinBytes) {
    if (auto ready = read_ready_text(text))
      return AppEvent::LiveEvent{std::move(ready->frame), std::move(ready->lists)};
  }
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return AppEvent::LiveEvent{std::move(value), nullptr};
}

class Session {
 public:
  explicit Session(LiveSessionInputs& in) : in_(in), clock_(in.clock ? *in.clock : real_live_clock()) {}

  void run() {
    auto backoff = kFirstPause;
    while (!stopped()) {
      Next next = Next::Longer;
      try {
        next = attempt();
      } catch (...) {
        // Whatever broke, the thread goes on: the attempt counts as failed.
        report_down();
        next = Next::Longer;
      }
      if (next == Next::End) return;
      if (next == Next::FromFirst) backoff = kFirstPause;
      if (!pause(backoff)) return;
      backoff = std::min(backoff * 2, kLongestPause);
    }
  }

 private:
  // What follows an attempt: the end of the thread, or a pause from the first length or a longer one.
  enum class Next { End, FromFirst, Longer };

  Next attempt() {
    auto socket = connect();
    if (!socket) {
      if (socket.error().http_status == 401 || socket.error().http_status == 403) {
        post(AppEvent::LiveStatus{false});
        post(AppEvent::SessionRejected{});
        repaint();
        return Next::End;
      }
      // Also when the stop cut the attempt short: every failed attempt is reported.
      report_down();
      return stopped() ? Next::End : Next::Longer;
    }
    if (!serve(*socket)) return Next::End;
    return Next::FromFirst;
  }

  void report_down() {
    post(AppEvent::LiveStatus{false});
    repaint();
  }

  bool stopped() const { return in_.stop && in_.stop->load(); }
  void post(AppEvent event) { in_.events.send(std::move(event)); }
  void repaint() {
    if (in_.request_repaint) in_.request_repaint();
  }

  std::expected<LiveSocket, WsError> connect() {
    if (in_.connect) return in_.connect(in_.token, in_.stop.get());
    return ws_connect(in_.token, in_.stop.get());
  }

  // Runs one open connection. False when the thread is to end (stop flag).
  bool serve(LiveSocket& socket) {
    set_live_read_timeout(socket, kLiveReadTimeout);
    // Read before the UI hears of the connection, so a test clock moved on "up" counts.
    auto keep_alive_from = clock_.now();
    post(AppEvent::LiveStatus{true});
    repaint();
    for (;;) {
      if (stopped()) {
        socket.close();
        return false;
      }
      WsFrame frame = socket.read();
      if (frame.kind == WsFrameKind::Close || frame.kind == WsFrameKind::Error) break;
      if (frame.kind == WsFrameKind::Text) {
        const SharedNotifyState* state = in_.notify_state.get();
        if (auto value = state ? process_live_text(frame.data, *state, in_.tray, in_.translate)
                               : parse_frame(frame.data)) {
          post(std::move(*value));
          repaint();
        }
      }
      while (auto outgoing = in_.commands.try_recv()) socket.send_text(*outgoing);
      // The interval counts from the moment it was found due, taken before the send, so the
      // time the send itself takes never stretches the next interval.
      if (const auto now = clock_.now(); now - keep_alive_from >= kKeepAliveInterval) {
        keep_alive_from = now;
        socket.send_text(kKeepAliveFrame);
      }
    }
    report_down();
    return true;
  }

  // False when the stop flag ended the pause.
  bool pause(std::chrono::milliseconds length) {
    for (auto left = length; left > std::chrono::milliseconds::zero(); left -= kPauseStep) {
      if (stopped()) return false;
      clock_.sleep_for(std::min(left, kPauseStep));
    }
    return !stopped();
  }

  LiveSessionInputs& in_;
  LiveClock& clock_;
};

}  // namespace

std::optional<AppEvent::LiveEvent> process_live_text(std::string_view text, const SharedNotifyState& state,
                                                     const notify::TrayHandle& tray,
                                                     const TranslateFn& translate) {
  auto event = parse_frame(text);
  if (!event) return std::nullopt;
  const nlohmann::json& value = event->frame;
  if (value.is_object()) {
    const auto kind = value.find("t");
    if (kind != value.end() && kind->is_string() && kind->get_ref<const std::string&>() == "message") {
      if (auto note = decide_notification(value, state, translate)) deliver_notification(*note, state, tray);
    }
  }
  return event;
}

void live_session_loop(LiveSessionInputs& inputs) {
  try {
    Session(inputs).run();
  } catch (...) {
    // Only a throwing pause can get here; an escaping exception must not end the process.
  }
}

void live_session_thread(LiveSessionInputs inputs) {
  live_session_loop(inputs);
}

}  // namespace svc
