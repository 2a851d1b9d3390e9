/*
 * Finds, inspects, moves, focuses and creates X11 windows through direct Xlib calls. A search
 * collects candidate windows, tests each with a predicate and reads the title, process id and host
 * of the first match. Each open Connection registers its display in a mutex-guarded set, and the
 * process-wide error handler drops the protocol errors of displays in that set, so a request on a
 * vanished window simply fails. The public functions that take a Connection return an empty result
 * or do nothing when it has no display.
 */
#include "platform/linux/x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace platform::x11 {
namespace {

std::mutex g_handler_mutex;
std::set<Display*> g_quiet_displays;
XErrorHandler g_previous_handler = nullptr;
bool g_handler_installed = false;

// Xlib has one error handler per process, so errors are sorted by display: those of a registered
// Connection are dropped, others go to the handler installed before. The lock ends before that
// call, so the earlier handler never runs with the mutex held.
int quiet_error_handler(Display* display, XErrorEvent* event) {
  {
    std::lock_guard lock(g_handler_mutex);
    if (g_quiet_displays.count(display)) return 0;
  }
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

Display* dpy(const Connection& c) {
  return static_cast<Display*>(c.display());
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME. The length 1024 counts
// 32-bit units, so at most 4096 bytes are read and a longer title comes back cut.
std::string window_title(Display* d, Window w) {
  const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == utf8 && format == 8) {
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  if (data) XFree(data);
  char* name = nullptr;
  std::string title;
  if (XFetchName(d, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

std::optional<pid_t> window_pid(Display* d, Window w) {
  const Atom net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<pid_t> pid;
  if (XGetWindowProperty(d, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == XA_CARDINAL && format == 32 && count == 1) {
    // Xlib hands back format-32 items as C longs, 8 bytes each on 64-bit Linux, hence the read as
    // unsigned long before narrowing.
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

std::string window_machine(Display* d, Window w) {
  XTextProperty prop{};
  std::string machine;
  if (XGetWMClientMachine(d, w, &prop) && prop.value) {
    if (prop.format == 8) machine.assign(reinterpret_cast<char*>(prop.value), prop.nitems);
    XFree(prop.value);
  }
  return machine;
}

std::string window_class(Display* d, Window w) {
  XClassHint hint{};
  std::string cls;
  if (XGetClassHint(d, w, &hint)) {
    // Only the class half of WM_CLASS is compared, but Xlib allocates both strings, so both are
    // freed.
    if (hint.res_class) cls = hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  return cls;
}

// Top-level windows and, one level down, the clients a window manager has framed.
std::vector<Window> candidate_windows(Display* d) {
  std::vector<Window> out;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    out.push_back(children[i]);
    Window r = 0, p = 0, *grand = nullptr;
    unsigned int m = 0;
    // Fails when the child has vanished since the outer query; the child then stays in the list
    // without children of its own.
    if (XQueryTree(d, children[i], &r, &p, &grand, &m)) {
      for (unsigned int k = 0; k < m; ++k) out.push_back(grand[k]);
      if (grand) XFree(grand);
    }
  }
  if (children) XFree(children);
  return out;
}

template <class Pred>
std::optional<FoundWindow> find_window(const Connection& c, Pred&& pred) {
  if (!c.ok()) return std::nullopt;
  Display* d = dpy(c);
  for (Window w : candidate_windows(d)) {
    // The details are read only after the predicate matches, so other windows cost just the
    // predicate's own requests.
    if (pred(d, w)) return FoundWindow{w, window_title(d, w), window_pid(d, w), window_machine(d, w)};
  }
  return std::nullopt;
}

}  // namespace

Connection::Connection() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  std::lock_guard lock(g_handler_mutex);
  // Installed once per process: a second XSetErrorHandler call would return quiet_error_handler
  // itself as the previous handler, and forwarding would then recurse without end.
  if (!g_handler_installed) {
    g_previous_handler = XSetErrorHandler(quiet_error_handler);
    g_handler_installed = true;
  }
  g_quiet_displays.insert(d);
  display_ = d;
}

Connection::~Connection() {
  if (!display_) return;
  Display* d = static_cast<Display*>(display_);
  // Waits for the server to handle all requests sent, so that late errors arrive while the display
  // is still registered. Erased first, they would reach the previous handler, and Xlib's default
  // one ends the process.
  XSync(d, False);
  {
    std::lock_guard lock(g_handler_mutex);
    g_quiet_displays.erase(d);
  }
  XCloseDisplay(d);
}

std::optional<FoundWindow> find_by_class(const Connection& c, const std::string& cls) {
  return find_window(c, [&](Display* d, Window w) { return window_class(d, w) == cls; });
}

std::optional<FoundWindow> find_by_title(const Connection& c, const std::string& title) {
  return find_window(c, [&](Display* d, Window w) { return window_title(d, w) == title; });
}

std::optional<bool> is_mapped(const Connection& c, unsigned long window) {
  if (!c.ok()) return std::nullopt;
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(dpy(c), window, &attrs)) return std::nullopt;
  // A mapped window with an unmapped ancestor (IsUnviewable) counts as mapped.
  return attrs.map_state != IsUnmapped;
}

std::optional<bool> is_withdrawn(const Connection& c, unsigned long window) {
  // The ICCCM value of WM_STATE for an iconic window.
  constexpr long kIconicState = 3;
  if (!c.ok()) return std::nullopt;
  Display* d = dpy(c);
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(d, window, &attrs)) return std::nullopt;
  if (attrs.map_state != IsUnmapped) return false;
  // Without a window manager there is no WM_STATE and an unmapped window is withdrawn.
  const Atom wm_state = XInternAtom(d, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  if (XGetWindowProperty(d, window, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == wm_state && format == 32 && count >= 1) {
    iconic = reinterpret_cast<const long*>(data)[0] == kIconicState;
  }
  if (data) XFree(data);
  // For an unmapped window, a WM_STATE of 3 gives false; any other state, or none, gives true.
  return !iconic;
}

void show_and_activate(const Connection& c, unsigned long window) {
  if (!c.ok()) return;
  Display* d = dpy(c);
  XMapRaised(d, window);
  // Ask the window manager, if there is one, to restore and focus it.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager-like source: honoured even without a user action
  e.xclient.data.l[1] = CurrentTime;
  // Sent to the root with these two masks, the message reaches the window manager, which selects
  // for them there.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
  XWindowAttributes attrs{};
  // Focusing a window that is not viewable is a BadMatch error. A window manager may map the
  // window later than this check, and then the message above is what asks for the focus.
  if (XGetWindowAttributes(d, window, &attrs) && attrs.map_state == IsViewable) {
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
  }
  XSync(d, False);
}

void hide(const Connection& c, unsigned long window) {
  if (!c.ok()) return;
  // Withdrawing (unmap plus the synthetic notice to the root) tells the window manager to let
  // go of the window; a plain unmap of a minimised window leaves it marked minimised.
  XWithdrawWindow(dpy(c), window, DefaultScreen(dpy(c)));
  XSync(dpy(c), False);
}

std::string this_machine() {
  // The zeroed buffer with one byte held back keeps the name terminated even if gethostname cuts
  // it.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

unsigned long create_marker(const Connection& c, const std::string& cls, const std::string& title,
                            std::optional<pid_t> pid_given, std::optional<std::string> machine_given) {
  if (!c.ok()) return 0;
  Display* d = dpy(c);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  if (!w) return 0;
  // XClassHint wants mutable pointers, hence the copy; it serves as both instance and class name,
  // and window_class reads back the latter.
  std::string res_name = cls;
  XClassHint hint{res_name.data(), res_name.data()};
  XSetClassHint(d, w, &hint);
  XStoreName(d, w, title.c_str());
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  // XStoreName set only WM_NAME; this is the property window_title reads first.
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  // Format 32 data must be passed as longs: given the address of a 4-byte pid_t, Xlib would read
  // past it on 64-bit systems.
  const unsigned long pid = static_cast<unsigned long>(pid_given.value_or(getpid()));
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  std::string machine = machine_given.value_or(this_machine());
  XTextProperty machine_prop{reinterpret_cast<unsigned char*>(machine.data()), XA_STRING, 8, machine.size()};
  XSetWMClientMachine(d, w, &machine_prop);
  // Once this returns, the server has handled the property requests, so other clients can find the
  // marker by them.
  XSync(d, False);
  return w;
}

void destroy_window(const Connection& c, unsigned long window) {
  if (!c.ok() || !window) return;
  XDestroyWindow(dpy(c), window);
  XSync(dpy(c), False);
}

namespace {

// Tests all children of a parent before descending into any of them. The depth counts levels
// including this one: 3 covers children, grandchildren and great-grandchildren. A window without
// _NET_WM_PID never matches, since an empty optional differs from every pid.
std::optional<Window> find_below(Display* d, Window parent, const std::string& cls, pid_t pid, int depth) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, parent, &root, &up, &children, &n)) return std::nullopt;
  std::optional<Window> found;
  // A match ends the loops through their conditions instead of returning, so the child list is
  // still freed below.
  for (unsigned int i = 0; i < n && !found; ++i) {
    if (window_class(d, children[i]) == cls && window_pid(d, children[i]) == pid) found = children[i];
  }
  for (unsigned int i = 0; i < n && !found && depth > 1; ++i)
    found = find_below(d, children[i], cls, pid, depth - 1);
  if (children) XFree(children);
  return found;
}

}  // namespace

std::optional<FoundWindow> find_child(const Connection& c, unsigned long parent, const std::string& cls,
                                      pid_t pid) {
  if (!c.ok() || !parent) return std::nullopt;
  Display* d = dpy(c);
  const auto w = find_below(d, parent, cls, pid, 3);
  if (!w) return std::nullopt;
  return FoundWindow{*w, window_title(d, *w), pid, window_machine(d, *w)};
}

void move_resize(const Connection& c, unsigned long window, int x, int y, int width, int height) {
  if (!c.ok() || !window) return;
  // Clamped before the cast, because X rejects a zero size and a negative one would wrap: -5
  // becomes 1, not 4294967291.
  XMoveResizeWindow(dpy(c), window, x, y, static_cast<unsigned>(std::max(width, 1)),
                    static_cast<unsigned>(std::max(height, 1)));
  XFlush(dpy(c));
}

std::optional<unsigned long> input_focus(const Connection& c) {
  if (!c.ok()) return std::nullopt;
  Window w = 0;
  int revert = 0;
  XGetInputFocus(dpy(c), &w, &revert);
  // May also be 0 (None) or 1 (PointerRoot), which X reports when no particular window holds the
  // focus.
  return w;
}

void set_input_focus(const Connection& c, unsigned long window) {
  if (!c.ok() || !window) return;
  // If the window is not viewable the server refuses with an error, which the quiet handler drops;
  // the caller is not told.
  XSetInputFocus(dpy(c), window, RevertToParent, CurrentTime);
  XFlush(dpy(c));
}

}  // namespace platform::x11
