/*
 * Turns the bytes of a pipe into app events. LineReader cuts them into lines, parse_state_line
 * picks out the well-formed state lines, and call_status_reader sends one event for each and then
 * asks for a repaint. Lines of other kinds are passed over without ending the loop.
 */
#include "calls/call_state_reader.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>

#include <nlohmann/json.hpp>

#include "service/utf8_text.hpp"

namespace calls {

std::optional<std::string> LineReader::next() {
  std::array<char, 8192> buf{};
  for (;;) {
    if (!skipping_) {
      if (const auto end = pending_.find('\n'); end != std::string::npos) {
        // A line of exactly longest_ bytes still passes. A longer one may already have its line
        // feed in the buffer, so it is dropped here without entering the skipping state.
        if (end > longest_) {
          pending_.erase(0, end + 1);
          continue;
        }
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (line.ends_with('\r')) line.pop_back();
        return line;
      }
      if (pending_.size() > longest_) {
        pending_.clear();
        skipping_ = true;
      }
    } else if (const auto end = pending_.find('\n'); end != std::string::npos) {
      pending_.erase(0, end + 1);
      skipping_ = false;
      continue;
    } else {
      pending_.clear();
    }
    const ssize_t n = ::read(fd_, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    pending_.append(buf.data(), static_cast<std::size_t>(n));
  }
}

std::optional<StateReport> parse_state_line(std::string_view line) {
  constexpr std::string_view kPrefix = "state ";
  if (!line.starts_with(kPrefix)) return std::nullopt;
  const auto args = nlohmann::json::parse(line.substr(kPrefix.size()), nullptr, false);
  if (!args.is_array() || args.empty()) return std::nullopt;
  for (const auto& a : args) {
    if (!a.is_string()) return std::nullopt;
  }
  // The first argument is itself JSON text inside a JSON string: state ["{\"muted\":true}"] gives
  // muted true and deaf false, since a missing or non-boolean key counts as false.
  const auto report = nlohmann::json::parse(args[0].get_ref<const std::string&>(), nullptr, false);
  if (report.is_discarded()) return std::nullopt;
  const auto flag = [&](const char* key) {
    if (!report.is_object()) return false;
    const auto it = report.find(key);
    return it != report.end() && it->is_boolean() && it->get<bool>();
  };
  if (flag("standby")) return StandbyReady{};
  return svc::AppEvent::CallStateChanged{flag("muted"), flag("deaf")};
}

void call_status_reader(svc::UniqueFd stdout_pipe, pid_t pid, svc::EventSender events,
                        std::function<void()> repaint) {
  // The reader only borrows the descriptor; stdout_pipe keeps it open until the loop has ended.
  LineReader reader(stdout_pipe.get());
  while (auto line = reader.next()) {
    if (!svc::is_valid_utf8(*line)) break;
    const auto report = parse_state_line(*line);
    if (!report) continue;
    if (std::holds_alternative<StandbyReady>(*report)) {
      events.send(svc::AppEvent::CallHelperReady{static_cast<std::uint32_t>(pid)});
    } else {
      events.send(std::get<svc::AppEvent::CallStateChanged>(*report));
    }
    if (repaint) repaint();
  }
}

}  // namespace calls
