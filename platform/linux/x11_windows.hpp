#pragma once

// The few X11 requests made directly: a connection that outlives vanished windows, finding
// windows by class, title or parent, focus, showing and hiding, and marker windows.

#include <sys/types.h>

#include <optional>
#include <string>

// Xlib's own header stays out of here: its macros (None, Status, ...) clash with ordinary names.
namespace platform::x11 {

// A connection to the X server of DISPLAY whose protocol errors are ignored rather than ending
// the process (a window can vanish between finding and using it).
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  bool ok() const { return display_ != nullptr; }
  void* display() const { return display_; }

 private:
  void* display_ = nullptr;
};

struct FoundWindow {
  unsigned long id = 0;
  std::string title;
  std::optional<pid_t> pid;  // from _NET_WM_PID
  std::string machine;       // WM_CLIENT_MACHINE, empty when unset
};

// This host's name as WM_CLIENT_MACHINE carries it.
std::string this_machine();

// The first top-level window whose WM_CLASS class is `window_class`.
std::optional<FoundWindow> find_by_class(const Connection& c, const std::string& window_class);
// The first top-level (client) window whose title is exactly `title`.
std::optional<FoundWindow> find_by_title(const Connection& c, const std::string& title);

// A window below `parent` (children and their children, a few levels down) whose WM_CLASS
// class is `window_class` and whose _NET_WM_PID is `pid`: the one that process made, not
// merely the first of its class.
std::optional<FoundWindow> find_child(const Connection& c, unsigned long parent,
                                      const std::string& window_class, pid_t pid);
// Moves and resizes a window (sizes below 1 become 1).
void move_resize(const Connection& c, unsigned long window, int x, int y, int width, int height);
// The window holding the keyboard focus, and giving it to a window.
std::optional<unsigned long> input_focus(const Connection& c);
void set_input_focus(const Connection& c, unsigned long window);

// Whether the window is mapped; nothing when it no longer exists.
std::optional<bool> is_mapped(const Connection& c, unsigned long window);
// Whether the window is withdrawn: unmapped, and not kept Iconic in WM_STATE by a window
// manager (a minimised window and, for most window managers, one on another workspace are
// unmapped too but still the user's). Nothing when the window no longer exists.
std::optional<bool> is_withdrawn(const Connection& c, unsigned long window);
void show_and_activate(const Connection& c, unsigned long window);
void hide(const Connection& c, unsigned long window);

// A never-mapped window with the class, title, _NET_WM_PID and WM_CLIENT_MACHINE set (this
// process and host unless given); 0 on failure.
unsigned long create_marker(const Connection& c, const std::string& window_class, const std::string& title,
                            std::optional<pid_t> pid = std::nullopt,
                            std::optional<std::string> machine = std::nullopt);
void destroy_window(const Connection& c, unsigned long window);

}  // namespace platform::x11
