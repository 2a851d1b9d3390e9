#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "service/child_process.hpp"

namespace calls {

// The current call. Without a process it is still starting: the call window program is being
// launched and its result arrives as an event.
struct CallSession {
  std::optional<svc::ChildProcess> process;
  std::int64_t channel_id = 0;
  std::string title;
  // Placement over the voice bar, kept between frames.
  std::optional<unsigned long> window;
  bool placed = false;
  int x = 0, y = 0, width = 0, height = 0;
  // The conversation to come back to from the call's place in the interface.
  std::optional<std::int64_t> remembered_place;

  bool starting() const { return !process.has_value(); }
};

// The pre-started call window that a call can adopt.
struct StandbyCallWindow {
  std::optional<svc::ChildProcess> process;
  std::chrono::steady_clock::time_point started;
  bool ready = false;
  bool hebrew = false;

  bool starting() const { return !process.has_value(); }
};

// Kills the child, waits for it and closes its pipes. A process id of 0 or below is never
// signalled (it would reach a whole process group).
void end_process(svc::ChildProcess& process);

// Ends the call's window process, if any, and empties the slot. Nothing is sent to the page.
void end_call(std::optional<CallSession>& call);
// The same for the standby window.
void stop_standby_call_window(std::optional<StandbyCallWindow>& standby);

}  // namespace calls
