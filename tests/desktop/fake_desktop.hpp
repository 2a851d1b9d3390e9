#pragma once
// A private session bus (dbus-daemon with no service folders, so nothing is ever activated on
// it) and the fake desktop of fake_desktop.py on it: the tray watcher and notification server
// the tray thread talks to. The bus's address is put into DBUS_SESSION_BUS_ADDRESS while the
// object lives. Every child is started with a time limit and killed and reaped at the end.

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorb_test {

// A child whose standard output is read line by line.
class Child {
 public:
  Child(std::vector<std::string> args, const std::vector<std::string>& env_extra = {}, bool quiet = false) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(fds[1], STDOUT_FILENO);
      if (quiet) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
      }
      for (const auto& e : env_extra) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  ~Child() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  std::optional<std::string> line() {
    if (!out_) return std::nullopt;
    char buffer[4096];
    if (!fgets(buffer, sizeof buffer, out_)) return std::nullopt;
    std::string s(buffer);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  pid_t pid() const { return pid_; }
  // The caller has reaped the child.
  void forget() { pid_ = -1; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

class PrivateBus {
 public:
  PrivateBus() {
    dir_ = std::filesystem::temp_directory_path() /
           ("quorb-bus-" + std::to_string(getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
    const auto config = dir_ / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir_.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    daemon_.emplace(std::vector<std::string>{"timeout", "120", "dbus-daemon", "--nofork", "--print-address=1",
                                             "--config-file=" + config.string()},
                    std::vector<std::string>{}, true);
    address_ = daemon_->line().value_or("");
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = old;
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateBus() {
    daemon_.reset();
    if (saved_) {
      setenv("DBUS_SESSION_BUS_ADDRESS", saved_->c_str(), 1);
    } else {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& address() const { return address_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path dir_;
  std::optional<Child> daemon_;
  std::string address_;
  std::optional<std::string> saved_;
};

// A connection of the test's own to the private bus.
class BusClient {
 public:
  explicit BusClient(const std::string& address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  ~BusClient() {
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
  }
  BusClient(const BusClient&) = delete;
  BusClient& operator=(const BusClient&) = delete;
  GDBusConnection* get() const { return connection_; }

  // Calls a method and gives its reply, or the error's text.
  std::pair<GVariant*, std::string> call(const char* name, const char* path, const char* interface,
                                         const char* method, GVariant* args) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_, name, path, interface, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 10000, nullptr, &error);
    std::string text;
    if (error) {
      text = error->message;
      g_error_free(error);
    }
    return {reply, text};
  }
  bool name_has_owner(const std::string& name) {
    auto [reply, error] = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", g_variant_new("(s)", name.c_str()));
    if (!reply) return false;
    gboolean has = FALSE;
    g_variant_get(reply, "(b)", &has);
    g_variant_unref(reply);
    return has;
  }

 private:
  GDBusConnection* connection_ = nullptr;
};

struct FakeDesktopOptions {
  bool watcher = true;
  bool notifications = true;
  bool markup = false;
  // The desktop portal's settings: "current" (with ReadOne) or "older" (Read only); none
  // without. Its color-scheme: 0 no preference, 1 dark, 2 light.
  std::optional<std::string> portal;
  unsigned color_scheme = 0;

  // The portal alone, no tray watcher or notification server.
  static FakeDesktopOptions portal_only(std::optional<std::string> kind, unsigned color_scheme) {
    FakeDesktopOptions options;
    options.watcher = false;
    options.notifications = false;
    options.portal = std::move(kind);
    options.color_scheme = color_scheme;
    return options;
  }
};

class FakeDesktop {
 public:
  FakeDesktop(const PrivateBus& bus, FakeDesktopOptions options = {}) : client_(bus.address()) {
    std::vector<std::string> args = {"timeout", "120", "/usr/bin/python3", QUORB_FAKE_DESKTOP};
    if (!options.watcher) args.push_back("--no-watcher");
    if (!options.notifications) args.push_back("--no-notifications");
    if (options.markup) args.push_back("--markup");
    if (options.portal) {
      args.insert(args.end(),
                  {"--portal", *options.portal, "--color-scheme", std::to_string(options.color_scheme)});
    }
    process_.emplace(args, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
    ready_ = process_->line() == "ready";
  }
  bool ready() const { return ready_; }
  BusClient& client() { return client_; }

  // Calls the fake's control object; gives its text answer ("" for none) or "error: ...".
  std::string control(const char* method, GVariant* args = nullptr) {
    auto [reply, error] = client_.call("test.FakeDesktop", "/Control", "test.FakeDesktop", method, args);
    if (!reply) return "error: " + error;
    std::string out;
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(s)"))) {
      const gchar* text = nullptr;
      g_variant_get(reply, "(&s)", &text);
      out = text;
    }
    g_variant_unref(reply);
    return out;
  }
  nlohmann::json log() { return nlohmann::json::parse(control("Log")); }
  // The portal's change signal for one setting, as the desktop's settings send it.
  std::string change_setting(const char* ns, const char* key, unsigned value) {
    return control("ChangeSetting", g_variant_new("(ssu)", ns, key, value));
  }
  std::vector<nlohmann::json> calls(const std::string& name) {
    std::vector<nlohmann::json> out;
    for (const auto& entry : log()) {
      if (entry["call"] == name) out.push_back(entry);
    }
    return out;
  }
  // Waits until `check` holds, up to a few seconds; gives its last answer.
  template <class F>
  static bool eventually(F check, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (check()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return check();
  }

 private:
  BusClient client_;
  std::optional<Child> process_;
  bool ready_ = false;
};

}  // namespace quorb_test
