/*
 * Follows the desktop's light or dark preference through the settings portal on the session bus.
 * start() creates a private main context and loop, runs them on a thread and blocks until that
 * thread has made its first read, whose result becomes at_start_. Later signals and portal
 * restarts end in seen(), which calls changed on the portal thread. The destructor stops the loop
 * and joins the thread, so it must not run inside that callback.
 */
#include "platform/desktop_theme.hpp"

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/desktop_tray.hpp"
#include "platform/linux/session_bus.hpp"

namespace platform {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// The first read may start the portal; the window waits for it no longer than this.
constexpr int kReadTimeoutMs = 1500;

// The number inside however many variants the portal wrapped it in (the older Read method
// answers with a variant inside the variant).
std::optional<std::uint32_t> number_in(GVariant* value) {
  // A reference of its own lets the loop release each layer alike while the caller's value stays
  // untouched.
  GVariant* v = g_variant_ref(value);
  // ReadOne's value takes one unwrapping, Read's takes two. A value still wrapped after four is no
  // integer and gives nullopt.
  for (int depth = 0; depth < 4 && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT); ++depth) {
    GVariant* inner = g_variant_get_variant(v);
    g_variant_unref(v);
    v = inner;
  }
  std::optional<std::uint32_t> out;
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) {
    out = g_variant_get_uint32(v);
  } else if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32) && g_variant_get_int32(v) >= 0) {
    out = static_cast<std::uint32_t>(g_variant_get_int32(v));
  }
  g_variant_unref(v);
  return out;
}

}  // namespace

std::optional<ColorScheme> color_scheme_of(std::uint32_t value) {
  if (value == 1) return ColorScheme::Dark;
  if (value == 2) return ColorScheme::Light;
  return std::nullopt;
}

// The portal thread works on a raw pointer to this, which the destructor keeps valid by joining
// first. mutex guards started and at_start, the fields that carry the first result over to
// start().
struct DesktopColorScheme::State {
  Changed changed;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  guint subscription = 0, portal_watch = 0;
  std::thread thread;

  // Portal thread only, after the start.
  std::optional<ColorScheme> last;

  std::mutex mutex;
  std::condition_variable cv;
  bool started = false;
  std::optional<ColorScheme> at_start;

  // ReadOne where the portal has it, else the older Read.
  std::optional<ColorScheme> read() {
    if (!connection) return std::nullopt;
    for (const char* method : {"ReadOne", "Read"}) {
      GError* error = nullptr;
      GVariant* reply =
          g_dbus_connection_call_sync(connection, kPortalName, kPortalPath, kSettings, method,
                                      g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                                      G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, nullptr, &error);
      if (reply) {
        GVariant* value = g_variant_get_child_value(reply, 0);
        const auto number = number_in(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        return number ? color_scheme_of(*number) : std::nullopt;
      }
      // Just an unknown method leads on to the older name. After a timeout a second call could
      // double the wait to 3000 ms.
      const bool unknown_method = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
      g_error_free(error);
      if (!unknown_method) return std::nullopt;
    }
    return std::nullopt;
  }

  // Repeats are dropped. A lost preference is remembered but not reported, so Dark, then none,
  // then Dark again calls changed for both Darks.
  void seen(std::optional<ColorScheme> scheme) {
    if (scheme == last) return;
    last = scheme;
    if (scheme && changed) changed(*scheme);
  }

  void run();
};

namespace {

using State = DesktopColorScheme::State;

void setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant* params, gpointer data) {
  // The type is checked first because g_variant_get needs a value that matches its format string.
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(params, "(&s&sv)", &ns, &key, &value);
  if (std::string_view(ns) == kAppearance && std::string_view(key) == kColorScheme) {
    const auto number = number_in(value);
    static_cast<State*>(data)->seen(number ? color_scheme_of(*number) : std::nullopt);
  }
  g_variant_unref(value);
}

// A portal that starts (or starts again) after us may hold another preference.
void portal_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto* s = static_cast<State*>(data);
  s->seen(s->read());
}

}  // namespace

void DesktopColorScheme::State::run() {
  // GDBus delivers signals and name changes to the context that is the thread's default when they
  // are subscribed to, so this comes first.
  g_main_context_push_thread_default(context);
  connection = open_session_bus();
  if (connection) {
    // Only the portal's own signal: the bus matches the sender against the name's owner.
    subscription = g_dbus_connection_signal_subscribe(connection, kPortalName, kSettings, "SettingChanged",
                                                      kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE,
                                                      setting_changed, this, nullptr);
    // Read after subscribing, so a change in between waits as a signal instead of being lost. It
    // is stored without calling changed, as the caller gets it through at_start_.
    last = read();
  }
  {
    std::lock_guard lock(mutex);
    started = true;
    at_start = last;
  }
  cv.notify_all();
  if (connection) {
    // For a portal that is already running this brings one more read, which seen() swallows if
    // nothing changed.
    portal_watch = g_bus_watch_name_on_connection(connection, kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                  portal_appeared, nullptr, this, nullptr);
  }
  // Runs without a connection too, so the destructor can end the thread the same way in both
  // cases.
  g_main_loop_run(loop);
  if (connection) {
    g_bus_unwatch_name(portal_watch);
    g_dbus_connection_signal_unsubscribe(connection, subscription);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    connection = nullptr;
  }
  g_main_context_pop_thread_default(context);
}

std::unique_ptr<DesktopColorScheme> DesktopColorScheme::start(Changed changed) {
  std::unique_ptr<DesktopColorScheme> watch(new DesktopColorScheme);
  auto state = std::make_shared<State>();
  state->changed = std::move(changed);
  state->context = g_main_context_new();
  state->loop = g_main_loop_new(state->context, FALSE);
  // Set before the thread is tried, because the destructor reads the loop and context from it even
  // when no thread starts.
  watch->state_ = state;
  try {
    state->thread = std::thread([s = state.get()] { s->run(); });
  } catch (const std::system_error&) {
    return watch;  // no thread to be had: nothing is known
  }
  std::unique_lock lock(state->mutex);
  state->cv.wait(lock, [&] { return state->started; });
  watch->at_start_ = state->at_start;
  return watch;
}

DesktopColorScheme::~DesktopColorScheme() {
  auto* s = state_.get();
  if (s->thread.joinable()) {
    // A source of the loop's own context, so the quit cannot run before the loop does.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer data) -> gboolean {
          g_main_loop_quit(static_cast<State*>(data)->loop);
          return G_SOURCE_REMOVE;
        },
        s, nullptr);
    g_source_attach(quit, s->context);
    g_source_unref(quit);
    s->thread.join();
  }
  g_main_loop_unref(s->loop);
  g_main_context_unref(s->context);
}

}  // namespace platform
