#pragma once

// Starting a call window: the launching thread asks the service for a one-time hand-off
// token, builds the call page address, writes out the call program and starts it with its six
// arguments and piped standard input and output, then reports one event.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/api_client.hpp"
#include "service/app_event.hpp"
#include "service/child_process.hpp"
#include "util/channel.hpp"

namespace calls {

// Everything the launching thread needs, moved into it whole.
struct CallLaunch {
  std::optional<std::int64_t> channel;  // none: a standby window
  std::uint64_t launch = 0;             // echoed in the result event
  std::string prefs_query;
  std::string route;
  std::string title;
  std::string main_window = "0";  // the parent window's X id in decimal
  std::string background;         // "rrggbb"
  std::string theme;              // "dark" or "light"
  std::string lang;               // "he" or "en"
  svc::ApiClient api;
  svc::EventSender events;
  std::function<void()> repaint;
};

// "{base}/api/handoff/{token}?to=" and the form-urlencoded in-page path with the call, the
// look, the voice preferences and the route.
std::string call_page_address(const std::string& base_url, const std::string& token,
                              const CallLaunch& launch);

// The six arguments: "-" in place of the page address (which holds the one-time token and so
// goes over standard input), title, the web data folder beside the program, the trusted origin,
// the parent window and the background colour.
std::vector<std::string> call_program_arguments(const std::filesystem::path& program,
                                                const CallLaunch& launch, const std::string& base_url);

// Starts the program with standard input and output piped and `first_line` already waiting on
// its standard input; standard error is left as it is, and no other descriptor is inherited.
// A first line that holds a line break, or is longer than the pipe holds, is refused.
std::expected<svc::ChildProcess, std::string> spawn_call_program(const std::filesystem::path& program,
                                                                 const std::vector<std::string>& args,
                                                                 std::string_view first_line);

// The launching thread's body; posts CallHelperStarted or CallHelperFailed, then repaints.
void start_call(CallLaunch launch);

// Runs start_call on a new detached thread.
void start_call_thread(CallLaunch launch);

}  // namespace calls
