#pragma once

// The few X11 requests quorb-call makes itself, over an xcb connection (its own at start-up,
// the engine's window system connection later): does a window exist, name and mark a window,
// watch the parent for its end, take the input focus.

#include <xcb/xcb.h>

#include <cstdint>
#include <string_view>

namespace callwin::x11 {

// true when id names an existing window (0, a negative or a too large number never does).
bool window_exists(xcb_connection_t* c, std::int64_t id);

// WM_CLASS (instance and class both "webview") and _NET_WM_PID, which is how the chat program
// finds its call window among the children of its main window.
void mark_call_window(xcb_connection_t* c, xcb_window_t w, std::uint32_t pid);

// Asks window managers for a dark frame (the convention toolkits use on X11).
void ask_dark_frame(xcb_connection_t* c, xcb_window_t w);

// Delivers the parent's DestroyNotify to this connection.
void watch_for_destroy(xcb_connection_t* c, xcb_window_t parent);

// The keyboard focus goes to w (an embedded window gets no focus from the window manager).
void take_focus(xcb_connection_t* c, xcb_window_t w);

// For a DestroyNotify event of window: the window it reports destroyed, else 0.
xcb_window_t destroyed_window(const xcb_generic_event_t* event);

}  // namespace callwin::x11
