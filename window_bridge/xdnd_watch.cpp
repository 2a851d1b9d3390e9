/*
 * Turns the X drag-and-drop messages that SDL passes on as window-manager events into hover events
 * for the bridge. An enter message that offers files yields a placeholder hover; the first
 * position message after it requests the URI list, and the answer, arriving later as a
 * SelectionNotify, replaces the placeholder with real paths. Leave or drop ends the hover. The
 * remembered source window ties these steps together, so messages from another source, or after
 * the drag has ended, yield nothing.
 */
#include "window_bridge/xdnd_watch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace wb {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // Both digits must be present: for "%4", i is 0 and the size 2, so the whole string is refused
    // rather than read past its end.
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the byte for "/".
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// Reads the whole of a window property as bytes; nothing when it is missing.
std::optional<std::string> read_property(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  // Offer lists are short; 4 MiB (in 32-bit units) bounds what a hostile source can make us read.
  if (XGetWindowProperty(d, w, property, 0, 1L << 20, True, AnyPropertyType, &type, &format, &count, &left,
                         &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::string> out;
  // Copied by count, so NUL bytes in the data survive; the buffer belongs to Xlib and must be
  // released with XFree.
  if (data && format == 8) out = std::string(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return out;
}

class X11XdndWatch final : public XdndWatch {
 public:
  X11XdndWatch(Display* display, Window target) : display_(display), target_(target) {
    // The offered list is asked for on a window of our own, so that SDL, which takes the
    // answer to a conversion on its window for the drop itself, never sees it.
    offer_window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
    auto atom = [&](const char* name) { return XInternAtom(display_, name, False); };
    enter_ = atom("XdndEnter");
    position_ = atom("XdndPosition");
    leave_ = atom("XdndLeave");
    drop_ = atom("XdndDrop");
    type_list_ = atom("XdndTypeList");
    selection_ = atom("XdndSelection");
    uri_list_ = atom("text/uri-list");
    offer_property_ = atom("QUORB_DND_OFFER");
  }
  // The display is SDL's connection, so the watch must be destroyed while that is still open.
  ~X11XdndWatch() override { XDestroyWindow(display_, offer_window_); }

  std::vector<NativeWindowEvent> on_sdl_event(const SDL_Event& e) override {
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return {};
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type == ClientMessage && x.xclient.window == target_) return on_client_message(x.xclient);
    if (x.type == SelectionNotify && x.xselection.requestor == offer_window_) return on_offer(x.xselection);
    return {};
  }

 private:
  std::vector<NativeWindowEvent> on_client_message(const XClientMessageEvent& m) {
    const auto source = static_cast<Window>(m.data.l[0]);
    if (m.message_type == enter_) {
      // Bit 0 of l[1] says that the source has more than three types and lists them in a property
      // on its own window; otherwise they are in the message itself.
      const bool offers_files = (m.data.l[1] & 1) ? type_list_has_files(source) : short_list_has_files(m);
      source_ = offers_files ? std::optional(source) : std::nullopt;
      asked_ = false;
      if (!offers_files) return {};
      // Files are on their way: show that at once; their paths follow when the source answers.
      return {ne::HoveredFileCancelled{}, ne::HoveredFile{""}};
    }
    // source_ is empty when the drag offers no files, so its later messages end here.
    if (!source_ || *source_ != source) return {};
    if (m.message_type == position_) {
      if (!asked_) {
        // Position messages repeat as the pointer moves; one request per enter is enough.
        asked_ = true;
        XConvertSelection(display_, selection_, uri_list_, offer_property_, offer_window_,
                          static_cast<Time>(m.data.l[3]));
        // Without the flush the request could sit in Xlib's output buffer, delaying the paths.
        XFlush(display_);
      }
      return {};
    }
    if (m.message_type == leave_ || m.message_type == drop_) {
      // A drop's files come as SDL's own drop events.
      source_.reset();
      return {ne::HoveredFileCancelled{}};
    }
    return {};
  }

  std::vector<NativeWindowEvent> on_offer(const XSelectionEvent& s) {
    // An answer that comes after leave or drop must not bring the hover back. A property of None
    // means that the source refused the conversion, and the placeholder stays.
    if (!source_ || s.property == None) return {};
    const auto list = read_property(display_, offer_window_, s.property);
    if (!list) return {};
    // The cancel clears the placeholder with the empty path before the real paths are added.
    std::vector<NativeWindowEvent> out{ne::HoveredFileCancelled{}};
    for (std::string& path : paths_from_uri_list(*list)) out.push_back(ne::HoveredFile{std::move(path)});
    return out;
  }

  bool short_list_has_files(const XClientMessageEvent& m) const {
    for (int i = 2; i <= 4; ++i) {
      if (static_cast<Atom>(m.data.l[i]) == uri_list_) return true;
    }
    return false;
  }

  bool type_list_has_files(Window source) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // Read without deleting, as the property belongs to the source window.
    if (XGetWindowProperty(display_, source, type_list_, 0, 1024, False, XA_ATOM, &type, &format, &count,
                           &left, &data) != Success) {
      return false;
    }
    bool found = false;
    if (data && format == 32) {
      // Xlib returns format 32 data as an array of longs, even where a long has 64 bits, so it can
      // be read as Atom.
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) found |= atoms[i] == uri_list_;
    }
    if (data) XFree(data);
    return found;
  }

  Display* display_;
  Window target_;
  Window offer_window_ = None;
  Atom enter_, position_, leave_, drop_, type_list_, selection_, uri_list_, offer_property_;
  std::optional<Window> source_;
  bool asked_ = false;
};

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    // The last line may lack a newline; the empty view then ends the loop.
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    constexpr std::string_view kScheme = "file://";
    if (!line.starts_with(kScheme)) continue;
    line.remove_prefix(kScheme.size());
    // Only the host name goes, so "localhost/a" becomes "/a" and passes the check for a leading
    // slash.
    if (line.starts_with("localhost/")) line.remove_prefix(std::string_view("localhost").size());
    if (!line.starts_with('/')) continue;  // another host's file, or no path
    auto path = percent_decoded(line);
    // Checked after decoding, since "%00" turns into a NUL only then.
    if (!path || path->find('\0') != std::string::npos) continue;
    out.push_back(std::move(*path));
  }
  return out;
}

std::unique_ptr<XdndWatch> XdndWatch::attach(SDL_Window* window) {
  if (!window) return nullptr;
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  // SDL leaves these events off by default; without this no drag message would reach on_sdl_event.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return std::make_unique<X11XdndWatch>(info.info.x11.display, info.info.x11.window);
}

}  // namespace wb
