/*
 * Wraps single xcb requests on the caller's connection. The atom lookups and the existence test
 * block for a reply, which is freed here. Property, event mask and focus changes are only sent and
 * flushed, so their failure is not returned. destroyed_window picks out the event that
 * watch_for_destroy subscribes to.
 */
#include "call_window/x11_window.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

namespace callwin::x11 {

namespace {

xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
  // The 0 is only_if_exists: an unknown name gets created rather than answered with XCB_ATOM_NONE.
  auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t a = reply->atom;
  std::free(reply);
  return a;
}

}  // namespace

bool window_exists(xcb_connection_t* c, std::int64_t id) {
  // Checked before the narrowing cast, which would turn 0x100000001 into window 1.
  if (c == nullptr || id <= 0 || id > 0xFFFFFFFFLL) return false;
  auto cookie = xcb_get_window_attributes(c, static_cast<xcb_window_t>(id));
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(c, cookie, &error);
  std::free(error);
  const bool exists = reply != nullptr;
  std::free(reply);
  return exists;
}

void mark_call_window(xcb_connection_t* c, xcb_window_t w, std::uint32_t pid) {
  // The pid first: whoever finds the window by its class finds the pid there too.
  if (const xcb_atom_t net_wm_pid = atom(c, "_NET_WM_PID"); net_wm_pid != XCB_ATOM_NONE) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, net_wm_pid, XCB_ATOM_CARDINAL, 32, 1, &pid);
  }
  static constexpr char kClass[] = "webview\0webview";  // instance, NUL, class (NUL added by size)
  // sizeof includes the closing NUL, so 16 bytes are sent.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof kClass,
                      kClass);
  xcb_flush(c);
}

void ask_dark_frame(xcb_connection_t* c, xcb_window_t w) {
  const xcb_atom_t variant = atom(c, "_GTK_THEME_VARIANT");
  const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
  if (variant == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, variant, utf8, 8, 4, "dark");
  xcb_flush(c);
}

void watch_for_destroy(xcb_connection_t* c, xcb_window_t parent) {
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Replaces this connection's earlier event mask on parent; other clients keep theirs.
  xcb_change_window_attributes(c, parent, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
}

void take_focus(xcb_connection_t* c, xcb_window_t w) {
  // Should w stop being viewable, the server passes the focus to its parent.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
  xcb_flush(c);
}

xcb_window_t destroyed_window(const xcb_generic_event_t* event) {
  // The mask drops the SendEvent bit, so 0x91 also reads as 0x11, DestroyNotify.
  if (event == nullptr || (event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return 0;
  return reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
}

}  // namespace callwin::x11
