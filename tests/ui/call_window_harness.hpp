#pragma once
// What the tests of the real quorb-call program share: starting it with piped standard input
// and output in a process group of its own, reading its lines with a time limit, a private
// home folder, a test page served on 127.0.0.1, X helpers (host windows, pixels, window
// properties) and a private PulseAudio server with null devices. Every process started here is
// ended when its object goes.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/service/loopback_http_server.hpp"

namespace callwin_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline const char* call_program() {
  return QUORB_CALL_PROGRAM;
}

// A fresh folder under /tmp, removed with its content at the end.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/quorb-call-test-XXXXXX";
    if (mkdtemp(name) != nullptr) path_ = name;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The environment every started program gets: the test's display, a private home, no session
// bus, and no sound server unless a test names one.
inline std::vector<std::string> base_environment(const std::string& home) {
  std::vector<std::string> env;
  for (const char* name : {"PATH", "DISPLAY", "LANG"}) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  }
  env.push_back("HOME=" + home);
  env.push_back("XDG_RUNTIME_DIR=" + home);
  env.push_back("XDG_CONFIG_HOME=" + home + "/config");
  env.push_back("XDG_CACHE_HOME=" + home + "/cache");
  env.push_back("XDG_DATA_HOME=" + home + "/data");
  env.push_back("PULSE_SERVER=unix:" + home + "/no-such-sound-server");
  env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + home + "/no-session-bus");
  return env;
}

inline void set_env(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
  env.push_back(name + "=" + value);
}

// One started program with its standard input and output piped to the test.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      std::vector<char*> a, e;
      for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
      a.push_back(nullptr);
      for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
      e.push_back(nullptr);
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    fcntl(err_, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    close_input();
    if (pid_ > 0 && !exit_code_) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (pid_ > 0) kill(-pid_, SIGKILL);  // helpers of the engine, if any are left
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  void send(std::string_view bytes) {
    if (in_ >= 0) [[maybe_unused]]
      auto n = ::write(in_, bytes.data(), bytes.size());
  }
  void close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  // The program's next write to standard output finds no reader.
  void close_output() {
    if (out_ >= 0) close(out_);
    out_ = -1;
    out_closed_ = true;
  }

  // The next whole line of standard output (without its line feed), or none when the time is
  // up or the output ended.
  std::optional<std::string> line(std::chrono::milliseconds limit = 30s) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      if (auto lf = buffer_.find('\n'); lf != std::string::npos) {
        std::string l = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 1);
        return l;
      }
      if (out_closed_) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) {
        out_closed_ = true;
      } else {
        buffer_.append(chunk, static_cast<std::size_t>(n));
      }
    }
  }

  // Everything until standard output closes (for the short-lived modes).
  std::string rest_of_output(std::chrono::milliseconds limit = 30s) {
    const auto deadline = Clock::now() + limit;
    while (!out_closed_ && Clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) {
        out_closed_ = true;
      } else {
        buffer_.append(chunk, static_cast<std::size_t>(n));
      }
    }
    return std::exchange(buffer_, {});
  }

  std::string error_output() {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(err_, chunk, sizeof chunk)) > 0) errors_.append(chunk, static_cast<std::size_t>(n));
    return errors_;
  }

  // The exit code once the program has ended (-signal when a signal ended it), or none.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = 30s) {
    const auto deadline = Clock::now() + limit;
    while (!exit_code_) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      } else if (Clock::now() >= deadline) {
        break;
      } else {
        error_output();  // keeps the program's standard error from filling up
        std::this_thread::sleep_for(20ms);
      }
    }
    return exit_code_;
  }

  bool running() {
    if (exit_code_) return false;
    return !wait_exit(0ms).has_value();
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string buffer_;
  bool out_closed_ = false;
  std::string errors_;
  std::optional<int> exit_code_;
};

// Processes of a process group that are alive (zombies do not count).
inline std::vector<pid_t> live_group_members(pid_t group) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close_paren = text.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream rest(text.substr(close_paren + 2));
    char state = 0;
    long ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp == group && state != 'Z' && state != 'X') found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// A page on 127.0.0.1 for the call window: "/" serves the given HTML, "/frame" the frame HTML
// when there is one; other paths 404. A held
// page is answered only once release() is called (or after a minute), so a test can look at the
// window before the page arrives.
class PageServer {
 public:
  explicit PageServer(std::string html, bool held = false, std::string frame_html = {})
      : held_(std::make_shared<std::atomic<bool>>(held)) {
    server_.answer_with([html = std::move(html), frame = std::move(frame_html),
                         held = held_](const loopback::RecordedRequest& request) {
      loopback::ScriptedAnswer a;
      if (request.target == "/frame" && !frame.empty()) {
        a.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
        a.body = frame;
        return a;
      }
      if (request.target != "/" && !request.target.starts_with("/?")) {
        a.status = 404;
        a.body = "no";
        return a;
      }
      const auto deadline = Clock::now() + 60s;
      while (held->load() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
      a.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
      a.headers.emplace_back("Cache-Control", "no-store");
      a.body = html;
      return a;
    });
  }
  ~PageServer() { release(); }
  void release() { held_->store(false); }
  std::string origin() const { return server_.base(); }
  std::string origin_as(const std::string& host) const {
    return "http://" + host + ":" + std::to_string(server_.port());
  }
  unsigned short port() const { return server_.port(); }

 private:
  std::shared_ptr<std::atomic<bool>> held_;
  loopback::LoopbackHttpServer server_;
};

// The test's own X connection.
class XConnection {
 public:
  XConnection() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_) == 0) screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~XConnection() { xcb_disconnect(c_); }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool ok() const { return screen_ != nullptr; }
  xcb_connection_t* get() const { return c_; }
  xcb_window_t root() const { return screen_->root; }

  // A mapped top-level window filled with one colour (0xRRGGBB on the 24-bit Xvfb screen).
  xcb_window_t host_window(int width, int height, std::uint32_t colour) {
    const xcb_window_t w = xcb_generate_id(c_);
    const std::uint32_t values[] = {colour, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string title = "QUORB Chat";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_map_window(c_, w);
    xcb_flush(c_);
    return w;
  }

  // What a window manager sends when the user closes a window.
  void ask_to_close(xcb_window_t w) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
  }

  void destroy(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    xcb_flush(c_);
  }

  void place(xcb_window_t w, int x, int y, int width, int height) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                    static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    xcb_configure_window(
        c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
        values);
    xcb_flush(c_);
  }

  std::vector<xcb_window_t> children(xcb_window_t w) {
    std::vector<xcb_window_t> out;
    auto* reply = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    if (reply == nullptr) return out;
    const xcb_window_t* kids = xcb_query_tree_children(reply);
    out.assign(kids, kids + xcb_query_tree_children_length(reply));
    std::free(reply);
    return out;
  }

  std::string property(xcb_window_t w, const char* name, xcb_atom_t type = XCB_ATOM_ANY) {
    const xcb_atom_t a = atom(name);
    auto* reply = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, a, type, 0, 1024), nullptr);
    if (reply == nullptr) return {};
    std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<std::size_t>(xcb_get_property_value_length(reply)) * (reply->format / 8));
    std::free(reply);
    return value;
  }

  std::optional<std::uint32_t> cardinal(xcb_window_t w, const char* name) {
    const std::string v = property(w, name, XCB_ATOM_CARDINAL);
    if (v.size() < 4) return std::nullopt;
    std::uint32_t n;
    std::memcpy(&n, v.data(), 4);
    return n;
  }

  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Geometry> geometry(xcb_window_t w) {
    auto* reply = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    if (reply == nullptr) return std::nullopt;
    Geometry g{reply->x, reply->y, reply->width, reply->height};
    std::free(reply);
    return g;
  }

  // Where a window's origin lies on the screen.
  std::pair<int, int> on_screen(xcb_window_t w) {
    auto* reply =
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, screen_->root, 0, 0), nullptr);
    if (reply == nullptr) return {0, 0};
    std::pair<int, int> p{reply->dst_x, reply->dst_y};
    std::free(reply);
    return p;
  }

  // The colour (0xRRGGBB) shown on the screen at (x, y).
  std::optional<std::uint32_t> pixel(int x, int y) {
    auto* reply = xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 1, 1, 0xFFFFFFFF),
        nullptr);
    if (reply == nullptr) return std::nullopt;
    std::uint32_t v = 0;
    if (xcb_get_image_data_length(reply) >= 4) std::memcpy(&v, xcb_get_image_data(reply), 4);
    std::free(reply);
    return v & 0xFFFFFF;
  }

  // Windows anywhere under w whose WM_CLASS instance is name.
  std::vector<xcb_window_t> find_by_class(xcb_window_t w, std::string_view name) {
    std::vector<xcb_window_t> found;
    for (xcb_window_t child : children(w)) {
      const std::string cls = property(child, "WM_CLASS", XCB_ATOM_STRING);
      if (cls.substr(0, cls.find('\0')) == name) found.push_back(child);
      for (xcb_window_t deeper : find_by_class(child, name)) found.push_back(deeper);
    }
    return found;
  }

  xcb_window_t focus() {
    auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    if (reply == nullptr) return 0;
    const xcb_window_t w = reply->focus;
    std::free(reply);
    return w;
  }

  bool is_inside(xcb_window_t w, xcb_window_t ancestor) {
    for (int depth = 0; w != 0 && depth < 64; ++depth) {
      if (w == ancestor) return true;
      auto* reply = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
      if (reply == nullptr) return false;
      w = reply->parent;
      std::free(reply);
    }
    return false;
  }

  // Reads (and drops) pending events so the server never blocks on this connection.
  void drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
  }

  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
};

// Polls until check() holds or the time is up.
inline bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = 20s,
                       std::chrono::milliseconds interval = 50ms) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (check()) return true;
    std::this_thread::sleep_for(interval);
  }
  return check();
}

// A private PulseAudio server on a socket in its own folder, with the given modules loaded
// (null sinks and sources), never reached by anything but the programs a test points at it.
class PulseServer {
 public:
  explicit PulseServer(const std::vector<std::string>& modules) {
    const std::string dir = dir_.path();
    socket_ = dir + "/native";
    std::vector<std::string> argv = {"/usr/bin/pulseaudio",
                                     "-n",
                                     "--daemonize=no",
                                     "--exit-idle-time=-1",
                                     "--use-pid-file=no",
                                     "--disable-shm=yes",
                                     "--log-target=stderr",
                                     "-L",
                                     "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    for (const auto& m : modules) {
      argv.push_back("-L");
      argv.push_back(m);
    }
    std::vector<std::string> env = {"HOME=" + dir,
                                    "XDG_RUNTIME_DIR=" + dir,
                                    "PULSE_RUNTIME_PATH=" + dir,
                                    "PULSE_STATE_PATH=" + dir,
                                    "PATH=/usr/bin:/bin",
                                    "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/no-session-bus"};
    child_.emplace(argv, env);
    ok_ = eventually([&] { return access(socket_.c_str(), F_OK) == 0; }, 15s);
  }

  bool ok() const { return ok_; }
  std::string server() const { return "unix:" + socket_; }

 private:
  TempDir dir_;
  std::string socket_;
  std::optional<Child> child_;
  bool ok_ = false;
};

}  // namespace callwin_test
