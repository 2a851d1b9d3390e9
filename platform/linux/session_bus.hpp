#pragma once
// The session bus connection the tray and the desktop theme watcher each open for their own
// thread (Linux only).

#include <gio/gio.h>

namespace platform {

// A private connection to the session bus that does not end the process when the bus goes
// away; null when there is no bus (nothing is ever launched) or it cannot be reached.
GDBusConnection* open_session_bus();

}  // namespace platform
