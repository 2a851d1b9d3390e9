/*
 * Opens a new connection on each call instead of using GLib's shared one, so callers on different
 * threads do not share it.
 */
#include "platform/linux/session_bus.hpp"

#include <string>

#include "platform/desktop_tray.hpp"

namespace platform {

GDBusConnection* open_session_bus() {
  const std::string address = session_bus_address();
  if (address.empty()) return nullptr;
  // The message bus flag makes GLib send the Hello call a bus expects first.
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
  return connection;
}

}  // namespace platform
