#pragma once

// The current call and the pre-started standby call window that the application object keeps,
// and how either is ended. Each holds the call window program's process once it has started;
// until then the launch is under way and its result arrives as an event carrying the launch
// number, so a late result of an earlier launch is never taken for a newer one.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "service/child_process.hpp"

namespace calls {

// Where the call's conversation was shown last: the sidebar's selection (its kind and id) and
// the conversation in view.
struct CallPlace {
  int selection_kind = 0;
  std::int64_t selection_id = 0;
  std::optional<std::int64_t> conversation;
  bool operator==(const CallPlace&) const = default;
};

struct CallSession {
  // Absent while the call window is still starting. The process record keeps the write end
  // of the program's standard input; the reader thread owns its standard output.
  std::optional<svc::ChildProcess> process;
  std::int64_t channel_id = 0;
  std::string title;
  std::uint64_t launch = 0;
  // The call window found under the main window, and where it was put last, in pixels.
  std::optional<unsigned long> window;
  bool placed = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::optional<CallPlace> place;

  bool starting() const { return !process.has_value(); }
};

struct StandbyCallWindow {
  std::optional<svc::ChildProcess> process;
  std::chrono::steady_clock::time_point started;
  bool ready = false;
  bool hebrew = false;
  std::uint64_t launch = 0;

  bool starting() const { return !process.has_value(); }
};

// Kills the child, closes its pipes and reaps it: a bounded wait, then a reaper thread. A
// process id of 0 or below is never signalled (it would reach a whole process group).
void end_process(svc::ChildProcess& process);

// Ends the call's window process, if any, and empties the slot. Nothing is sent to the page.
void end_call(std::optional<CallSession>& call);
// The same for the standby window.
void stop_standby_call_window(std::optional<StandbyCallWindow>& standby);

// True when the child has ended or its state cannot be read; reaps it then. Never waits.
bool process_ended(svc::ChildProcess& process);

}  // namespace calls
