/*
 * Puts a status item with a menu on the session bus and sends desktop notifications, all served by
 * one thread with its own main context. start() launches that thread and waits until run() has
 * exported the objects, claimed a bus name and heard about the tray watcher or given up waiting.
 * Requests from the desktop then arrive as callbacks on the tray thread and are passed to
 * TrayCallbacks there. body_markup() and notify() use state kept without a lock, so they belong on
 * that thread, for example inside the wake callback; remove() handles both sides.
 */
#include "platform/desktop_tray.hpp"
#include "platform/linux/session_bus.hpp"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

namespace platform {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kNotificationsName = "org.freedesktop.Notifications";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr int kCallTimeoutMs = 3000;
// Bounds run()'s wait for the first news of the watcher. A registration begun within it can add up
// to kCallTimeoutMs more.
constexpr auto kFateLimit = std::chrono::milliseconds(3000);

// The types here bind the handlers below: a reply or property whose type differs from its
// declaration is not a valid answer for GDBus.
constexpr const char* kIntrospection = R"xml(<node>
 <interface name="org.kde.StatusNotifierItem">
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <signal name="NewIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
 </interface>
 <interface name="com.canonical.dbusmenu">
  <method name="GetLayout">
   <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
   <arg name="propertyNames" type="as" direction="in"/>
   <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
  </method>
  <method name="GetGroupProperties">
   <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
   <arg name="properties" type="a(ia{sv})" direction="out"/>
  </method>
  <method name="GetProperty">
   <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
   <arg name="value" type="v" direction="out"/>
  </method>
  <method name="Event">
   <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
   <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
  </method>
  <method name="EventGroup">
   <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
  </method>
  <method name="AboutToShow">
   <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
   <arg name="ids" type="ai" direction="in"/>
   <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
  </method>
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})"/><arg type="a(ias)"/></signal>
  <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
  <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
 </interface>
</node>)xml";

// Parsed once and kept for the life of the process, since the interface lookups in run() return
// pointers into this tree.
GDBusNodeInfo* introspection() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return info;
}

// Order counts as well: the same entries in another order are a changed menu. A field added to
// TrayMenuEntry has to be compared here, or a change in it would not raise the revision and the
// desktop would keep showing the old menu.
bool same_entries(const std::vector<TrayMenuEntry>& a, const std::vector<TrayMenuEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].label != b[i].label || a[i].separator != b[i].separator ||
        a[i].checkable != b[i].checkable || a[i].checked != b[i].checked)
      return false;
  }
  return true;
}

// dbusmenu reads an underscore as a mnemonic mark; a doubled one is shown as itself.
std::string menu_label(const std::string& text) {
  // "a_b" becomes "a__b".
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

// Returns a floating value that a builder or g_variant_new takes over; a caller that does neither
// must sink and release it, as GetProperty does. A checkable entry that is off still sends
// toggle-state 0, which tells it apart from a plain entry.
GVariant* entry_properties(const TrayMenuEntry& e) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  if (e.separator) {
    g_variant_builder_add(&b, "{sv}", "type", g_variant_new_string("separator"));
  } else {
    g_variant_builder_add(&b, "{sv}", "label", g_variant_new_string(menu_label(e.label).c_str()));
    if (e.checkable) {
      g_variant_builder_add(&b, "{sv}", "toggle-type", g_variant_new_string("checkmark"));
      g_variant_builder_add(&b, "{sv}", "toggle-state", g_variant_new_int32(e.checked ? 1 : 0));
    }
  }
  return g_variant_builder_end(&b);
}

GVariant* pixmaps(const std::vector<TrayIconImage>& icons) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& icon : icons) {
    // The sizes are tested for being positive before the casts, which would turn a negative width
    // into a huge number. A 2 by 2 image must hold exactly 16 bytes; an image that doesn't fit is
    // left out and the others are still sent.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
      continue;
    // ARGB, one 32-bit big-endian word per pixel.
    std::vector<std::uint8_t> argb(icon.rgba.size());
    // Moves alpha to the front: the bytes 10, 20, 30, 255 become 255, 10, 20, 30.
    for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
      argb[i] = icon.rgba[i + 3];
      argb[i + 1] = icon.rgba[i];
      argb[i + 2] = icon.rgba[i + 1];
      argb[i + 3] = icon.rgba[i + 2];
    }
    // The bytes are copied into the variant, so argb may go out of scope at the end of this round.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&b, "(ii@ay)", icon.width, icon.height, bytes);
  }
  return g_variant_builder_end(&b);
}

}  // namespace

// Finds the bus without starting one: the environment's address first, then the socket in the
// runtime directory. An empty string means that there is no bus to use.
std::string session_bus_address() {
  if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) {
    // An autolaunch address would start a bus of its own.
    if (std::string_view(env).find("autolaunch:") != std::string_view::npos) return {};
    return env;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    // The path counts just when it is a socket owned by the current user; a plain file or another
    // user's socket gives the empty result.
    if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid()) {
      // Characters with a meaning in bus addresses must be escaped. A space in the directory's
      // name becomes %20, for example.
      gchar* escaped = g_dbus_address_escape_value(socket.c_str());
      std::string address = std::string("unix:path=") + escaped;
      g_free(escaped);
      return address;
    }
  }
  return {};
}

// What the tray thread and the DesktopTray object share. look, cb, context and loop are filled in
// before the thread starts; the connection and the registrations are set up by run(). mutex guards
// started alone, while removed is atomic because remove() may set it from another thread.
struct DesktopTray::State {
  DesktopTray* owner = nullptr;
  TrayItemLook look;
  TrayCallbacks cb;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
  std::string bus_name;
  guint item_registration = 0, menu_registration = 0;
  guint watcher_watch = 0, notifications_watch = 0, action_subscription = 0;
  std::thread thread;
  std::atomic<bool> removed{false};

  // Tray thread only.
  bool fate_known = false;
  std::uint32_t revision = 1;
  std::vector<TrayMenuEntry> served;
  // Empty until the notification server has been asked, and emptied again when that server comes
  // or goes.
  std::optional<bool> markup;
  std::set<std::uint32_t> our_notifications;
  std::string notifications_owner;

  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;

  bool on_tray_thread() const { return std::this_thread::get_id() == thread.get_id(); }
  void set_shown(bool shown) { owner->shown_.store(shown); }

  // Asks the callback for the menu each time and raises revision when the answer differs from the
  // last one served. Callers note revision beforehand to learn whether the menu changed. Revision
  // starts at 1 with nothing served, so the first menu with entries goes out as 2.
  std::vector<TrayMenuEntry> fresh_menu() {
    auto entries = cb.menu ? cb.menu() : std::vector<TrayMenuEntry>{};
    if (!same_entries(entries, served)) {
      served = entries;
      ++revision;
    }
    return entries;
  }

  void announce_layout() {
    if (!connection || removed.load()) return;
    // Parent 0 is the root, so the desktop is told to fetch the whole menu again.
    g_dbus_connection_emit_signal(connection, nullptr, kMenuPath, "com.canonical.dbusmenu", "LayoutUpdated",
                                  g_variant_new("(ui)", revision, 0), nullptr);
  }

  // An entry is a leaf: its list of children is empty, as the menu has one level. The unfinished
  // builder is handed over and ended by g_variant_new.
  GVariant* layout_of(const TrayMenuEntry& e) {
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("av"));
    return g_variant_new("(i@a{sv}av)", e.id, entry_properties(e), &none);
  }

  // The root has id 0 and holds the entries as its children. Entries need other ids, because
  // GetLayout answers parent 0 with the root and would not reach an entry numbered 0.
  GVariant* root_layout(const std::vector<TrayMenuEntry>& entries) {
    GVariantBuilder props, children;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    for (const auto& e : entries) g_variant_builder_add(&children, "v", layout_of(e));
    return g_variant_new("(ia{sv}av)", 0, &props, &children);
  }

  // Tells the watcher which bus name the item answers under. It runs each time a watcher appears,
  // so a restarted panel gets the item back; after removal it does nothing. No watcher is started
  // for the call, and a failed one leaves the item marked as not shown.
  void register_item() {
    if (!connection || removed.load()) return;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
        nullptr, &error);
    if (reply) g_variant_unref(reply);
    if (error) g_error_free(error);
    // reply was released above and is just compared with null here. removed is looked at again
    // because remove() can set it while the call blocks.
    owner->shown_.store(reply != nullptr && !removed.load());
  }

  // The exchange lets the first caller alone do the work, so remove() followed by the teardown in
  // run() withdraws the item once. The objects go before the name, and the flush pushes the
  // messages out in case the process ends right after.
  void take_off_bus() {
    if (removed.exchange(true)) return;
    owner->shown_.store(false);
    if (!connection) return;
    if (item_registration) g_dbus_connection_unregister_object(connection, item_registration);
    if (menu_registration) g_dbus_connection_unregister_object(connection, menu_registration);
    item_registration = menu_registration = 0;
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ReleaseName",
                                                  g_variant_new("(s)", bus_name.c_str()), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  }

  void run();
};

namespace {

using State = DesktopTray::State;

void item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                 GDBusMethodInvocation* invocation, gpointer data) {
  auto* s = static_cast<State*>(data);
  // Answered before the callback runs, so the panel isn't kept waiting by it. None of the item's
  // methods returns a value, so an empty reply suits them all; those other than Activate have no
  // further effect.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (g_str_equal(method, "Activate") && s->cb.activate) s->cb.activate();
}

GVariant* item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                        GError**, gpointer data) {
  auto* s = static_cast<State*>(data);
  const std::string_view n(name);
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(s->look.id.c_str());
  if (n == "Title") return g_variant_new_string(s->look.title.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  // The icon travels as pixels. IconName falls through to the empty string at the end.
  if (n == "IconPixmap") return pixmaps(s->look.icons);
  if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return pixmaps({});
  if (n == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", pixmaps({}), s->look.title.c_str(), "");
  }
  if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (n == "Menu") return g_variant_new_object_path(kMenuPath);
  // Reached by the remaining properties, which are all strings. A new property of another type
  // needs its own branch above.
  return g_variant_new_string("");
}

// Serves the menu protocol. Every branch must answer the invocation exactly once, on each of its
// paths, since GDBus hands that duty to this handler. The menu is fetched afresh through
// fresh_menu() rather than taken from served, so replies show the current labels and check marks.
void menu_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                 GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* s = static_cast<State*>(data);
  const std::string_view m(method);
  if (m == "GetLayout") {
    gint32 parent = 0, depth = 0;
    g_variant_get(params, "(iias)", &parent, &depth, nullptr);
    // Fetched before the reply is built, so that the revision sent with it is the one that belongs
    // to these entries.
    const auto entries = s->fresh_menu();
    if (parent == 0) {
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(u@(ia{sv}av))", s->revision, s->root_layout(entries)));
      return;
    }
    for (const auto& e : entries) {
      if (e.id == parent) {
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(u@(ia{sv}av))", s->revision, s->layout_of(e)));
        return;
      }
    }
    // An id that was valid in an earlier menu can land here once its entry is gone.
    g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error.UnknownId",
                                               "no such entry");
  } else if (m == "GetGroupProperties") {
    GVariantIter* ids = nullptr;
    g_variant_get(params, "(aias)", &ids, nullptr);
    // A set, so an id asked for twice is answered once. Ids that match no entry are left out of
    // the reply without an error.
    std::set<gint32> wanted;
    gint32 id = 0;
    while (g_variant_iter_next(ids, "i", &id)) wanted.insert(id);
    g_variant_iter_free(ids);
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(ia{sv})"));
    for (const auto& e : s->fresh_menu()) {
      // An empty request stands for all entries.
      if (wanted.empty() || wanted.contains(e.id))
        g_variant_builder_add(&b, "(i@a{sv})", e.id, entry_properties(e));
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &b));
  } else if (m == "GetProperty") {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(params, "(i&s)", &id, &name);
    for (const auto& e : s->fresh_menu()) {
      if (e.id != id) continue;
      GVariant* props = entry_properties(e);
      // The lookup returns the bare value without its variant wrapper and with a reference of its
      // own. It therefore survives the release of props on the next line and is wrapped again for
      // the reply.
      GVariant* value = g_variant_lookup_value(props, name, nullptr);
      g_variant_unref(g_variant_ref_sink(props));
      if (value) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
        return;
      }
    }
    g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error.UnknownId",
                                               "no such property");
  } else if (m == "Event" || m == "EventGroup") {
    // Clicks are gathered first and acted on after the reply. Other events, such as hovering, are
    // answered and otherwise ignored.
    std::vector<int> clicked;
    if (m == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      g_variant_get(params, "(i&svu)", &id, &event, nullptr, nullptr);
      if (g_str_equal(event, "clicked")) clicked.push_back(id);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      GVariantIter* events = nullptr;
      g_variant_get(params, "(a(isvu))", &events);
      gint32 id = 0;
      const gchar* event = nullptr;
      GVariant* payload = nullptr;
      guint32 time = 0;
      while (g_variant_iter_next(events, "(i&svu)", &id, &event, &payload, &time)) {
        if (g_str_equal(event, "clicked")) clicked.push_back(id);
        // The payload comes with a new reference in every round, while event points into the
        // message and isn't freed.
        g_variant_unref(payload);
      }
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    }
    // Answered first: a chosen entry may end the process.
    g_dbus_connection_flush_sync(s->connection, nullptr, nullptr);
    for (const int id : clicked) {
      if (s->cb.menu_clicked) s->cb.menu_clicked(id);
    }
    // A click may have altered the menu, for instance by switching a check mark. If so,
    // fresh_menu() takes revision from 5 to 6, say, and the desktop is told to reload.
    const auto before = s->revision;
    s->fresh_menu();
    if (s->revision != before) s->announce_layout();
  } else if (m == "AboutToShow") {
    // Called before the menu opens, which is the chance to pick up changes made since the last
    // fetch. The reply says whether to reload, and the signal follows for the same change.
    const auto before = s->revision;
    s->fresh_menu();
    const bool update = s->revision != before;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", update));
    if (update) s->announce_layout();
  } else if (m == "AboutToShowGroup") {
    const auto before = s->revision;
    s->fresh_menu();
    GVariantBuilder updates;
    g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
    // A change is reported for id 0, the root, whichever entry it was in, because the layout is
    // replaced as a whole.
    if (s->revision != before) g_variant_builder_add(&updates, "i", 0);
    g_dbus_method_invocation_return_value(
        invocation,
        g_variant_new("(ai@ai)", &updates, g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    if (s->revision != before) s->announce_layout();
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               method);
  }
}

GVariant* menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                        GError**, gpointer data) {
  auto* s = static_cast<State*>(data);
  const std::string_view n(name);
  if (n == "Version") return g_variant_new_uint32(3);
  if (n == "TextDirection") {
    // Asked at every read, and left to right when there is no callback.
    return g_variant_new_string(s->cb.menu_right_to_left && s->cb.menu_right_to_left() ? "rtl" : "ltr");
  }
  if (n == "Status") return g_variant_new_string("normal");
  // Left for IconThemePath, which is a list of strings and is sent empty.
  return g_variant_new_strv(nullptr, 0);
}

// Neither table has a setter, as the XML declares the properties read-only.
const GDBusInterfaceVTable kItemTable = {item_method, item_property, nullptr, {}};
const GDBusInterfaceVTable kMenuTable = {menu_method, menu_property, nullptr, {}};

void watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto* s = static_cast<State*>(data);
  // Registered before fate_known is set, so that shown_ already holds the outcome when start()
  // stops waiting.
  s->register_item();
  s->fate_known = true;
}

// GLib also calls this right after the watch begins if the name has no owner, so a desktop without
// a tray settles the question at once instead of using up the time limit.
void watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* s = static_cast<State*>(data);
  s->set_shown(false);
  s->fate_known = true;
}

void notifications_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
  auto* s = static_cast<State*>(data);
  // This is the server's unique bus name, the form in which signals carry their sender;
  // action_invoked() compares the two.
  s->notifications_owner = owner;
  s->markup.reset();
}

void notifications_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* s = static_cast<State*>(data);
  s->notifications_owner.clear();
  s->markup.reset();
  // The ids were handed out by the server that left. A new server may give the same numbers to
  // other programs' notifications.
  s->our_notifications.clear();
}

// The bus delivers this signal to every client; only the server's own, for one of our
// notifications, counts as a click.
void action_invoked(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                    GVariant* params, gpointer data) {
  auto* s = static_cast<State*>(data);
  // The subscription names no sender, so the shape of the arguments is checked before they are
  // unpacked.
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(us)"))) return;
  guint32 id = 0;
  const gchar* action = nullptr;
  g_variant_get(params, "(u&s)", &id, &action);
  if (!sender || s->notifications_owner != sender || !g_str_equal(action, "default")) return;
  if (!s->our_notifications.contains(id)) return;
  if (s->cb.balloon_clicked) s->cb.balloon_clicked(id);
}

gboolean fate_deadline(gpointer data) {
  static_cast<State*>(data)->fate_known = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

// The tray thread from start to end: set up, wait for the item's fate, report to start(), serve
// until the loop is quit, then take everything down on the same thread. Without a bus it skips to
// the report and idles in the loop, so shutdown works the same way.
void DesktopTray::State::run() {
  // Must precede the registrations and watches, because GDBus calls their handlers in the context
  // that is the thread's default at that moment.
  g_main_context_push_thread_default(context);
  connection = open_session_bus();
  if (connection) {
    auto* node = introspection();
    // Both objects are exported before the name is claimed and the watcher is told, as a panel may
    // query them as soon as it learns of the item.
    item_registration = g_dbus_connection_register_object(
        connection, kItemPath, g_dbus_node_info_lookup_interface(node, "org.kde.StatusNotifierItem"),
        &kItemTable, this, nullptr, nullptr);
    menu_registration = g_dbus_connection_register_object(
        connection, kMenuPath, g_dbus_node_info_lookup_interface(node, "com.canonical.dbusmenu"), &kMenuTable,
        this, nullptr, nullptr);
    // For process 4321 this gives org.kde.StatusNotifierItem-4321-1. register_item() sends the
    // name, so it has to be set before the watcher's watch can fire.
    bus_name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", bus_name.c_str(), 4u /* do not queue */), nullptr, G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    action_subscription = g_dbus_connection_signal_subscribe(
        connection, nullptr, kNotificationsName, "ActionInvoked", "/org/freedesktop/Notifications", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, action_invoked, this, nullptr);
    notifications_watch =
        g_bus_watch_name_on_connection(connection, kNotificationsName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       notifications_appeared, notifications_vanished, this, nullptr);
    watcher_watch = g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                   watcher_appeared, watcher_vanished, this, nullptr);
    // The loop below runs the context by hand and blocks in each step. This timer wakes it if no
    // word of the watcher comes, and a watcher that turns up later is still registered with by the
    // same watch.
    GSource* deadline = g_timeout_source_new(static_cast<guint>(kFateLimit.count()));
    g_source_set_callback(deadline, fate_deadline, this, nullptr);
    g_source_attach(deadline, context);
    while (!fate_known) g_main_context_iteration(context, TRUE);
    // The timer may already have removed itself. Destroying it again does nothing, and the
    // reference held here keeps the pointer valid until the next line.
    g_source_destroy(deadline);
    g_source_unref(deadline);
  }
  {
    // Set on every path, with or without a bus, since start() waits for it without a time limit.
    std::lock_guard lock(mutex);
    started = true;
  }
  changed.notify_all();
  g_main_loop_run(loop);

  if (connection) {
    // The watches go first, so that no watcher or server event is handled while the item is being
    // withdrawn. The connection is closed last, because take_off_bus() still needs it to release
    // the name.
    g_bus_unwatch_name(watcher_watch);
    g_bus_unwatch_name(notifications_watch);
    g_dbus_connection_signal_unsubscribe(connection, action_subscription);
    take_off_bus();
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    connection = nullptr;
  }
  g_main_context_pop_thread_default(context);
}

// Returns once the first registration was tried, the watcher was found absent or the wait ran out.
// Callbacks can already run on the tray thread before that, so they can't count on the pointer
// this gives back.
std::shared_ptr<DesktopTray> DesktopTray::start(TrayItemLook look, TrayCallbacks callbacks) {
  std::shared_ptr<DesktopTray> tray(new DesktopTray);
  auto state = std::make_shared<State>();
  // Like the other fields here, set before the thread exists, so run() reads them without a lock.
  state->owner = tray.get();
  state->look = std::move(look);
  state->cb = std::move(callbacks);
  state->context = g_main_context_new();
  state->loop = g_main_loop_new(state->context, FALSE);
  tray->state_ = state;
  try {
    state->thread = std::thread([s = state.get()] { s->run(); });
  } catch (const std::system_error&) {
    // No thread to be had: a tray that shows nothing and drops what it is asked.
    return tray;
  }
  std::unique_lock lock(state->mutex);
  // The condition is tested before sleeping, so a thread that reported earlier than this line
  // isn't missed.
  state->changed.wait(lock, [&] { return state->started; });
  return tray;
}

DesktopTray::~DesktopTray() {
  if (!state_) return;
  auto* s = state_.get();
  g_main_context_invoke(
      s->context,
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<State*>(data)->loop);
        return G_SOURCE_REMOVE;
      },
      s);
  if (s->thread.joinable()) {
    if (s->on_tray_thread()) {
      // The loop ends once this callback returns; the thread keeps its state for good.
      s->thread.detach();
      new std::shared_ptr<State>(state_);
      return;
    }
    // Waits for the whole teardown in run(), including its calls on the bus.
    s->thread.join();
  }
  // run() uses the loop and the context up to its last line, so they are released after the join.
  g_main_loop_unref(s->loop);
  g_main_context_unref(s->context);
}

// Has cb.wake run on the tray thread, which is how other threads get work done there. From another
// thread it queues the call and returns; on the tray thread itself GLib makes the call directly,
// before wake() returns. Without a thread the request is dropped.
void DesktopTray::wake() {
  if (!state_->thread.joinable()) return;
  g_main_context_invoke(
      state_->context,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<State*>(data);
        if (s->cb.wake) s->cb.wake();
        return G_SOURCE_REMOVE;
      },
      state_.get());
}

void DesktopTray::remove() {
  auto* s = state_.get();
  if (!s->thread.joinable()) {
    s->removed.store(true);
    return;
  }
  // Done in place here, because waiting for a job queued to this same thread would block the
  // thread that has to run it.
  if (s->on_tray_thread()) {
    s->take_off_bus();
    return;
  }
  if (s->removed.load()) return;
  struct Job {
    State* s;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  // Owned by both sides: the waiting caller may give up after five seconds and leave while the
  // queued job still needs the mutex and the flag. held is the queue's share, deleted by the last
  // argument of the invoke.
  auto job = std::make_shared<Job>();
  job->s = s;
  auto* held = new std::shared_ptr<Job>(job);
  g_main_context_invoke_full(
      s->context, G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto& j = **static_cast<std::shared_ptr<Job>*>(data);
        j.s->take_off_bus();
        {
          std::lock_guard lock(j.m);
          j.done = true;
        }
        j.cv.notify_all();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); });
  // If the job has finished by now, done is set and the wait returns at once.
  std::unique_lock lock(job->m);
  // The tray thread may be inside a slow call; the item is gone soon after either way.
  job->cv.wait_for(lock, std::chrono::seconds(5), [&] { return job->done; });
  s->removed.store(true);
  shown_.store(false);
}

// Tells whether the notification server takes markup in the body. The answer is kept until the
// server changes, so most balloons cost no extra call. A failed call gives false without being
// kept, and the next one asks again.
bool DesktopTray::body_markup() {
  auto* s = state_.get();
  if (!s->connection) return false;
  if (s->markup) return *s->markup;
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(s->connection, kNotificationsName, "/org/freedesktop/Notifications",
                                  kNotificationsName, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                                  G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    g_error_free(error);
    return false;
  }
  bool markup = false;
  GVariantIter* caps = nullptr;
  g_variant_get(reply, "(as)", &caps);
  const gchar* cap = nullptr;
  while (g_variant_iter_next(caps, "&s", &cap)) {
    if (g_str_equal(cap, "body-markup")) markup = true;
  }
  g_variant_iter_free(caps);
  g_variant_unref(reply);
  s->markup = markup;
  return markup;
}

// Sends a notification and returns the server's id for it, or 0 when there is no bus or the call
// fails. Passing an earlier id as replaces updates that balloon; 0 asks for a new one. The call
// blocks the tray thread for up to kCallTimeoutMs.
std::uint32_t DesktopTray::notify(const std::string& summary, const std::string& body, bool silent,
                                  std::uint32_t replaces) {
  auto* s = state_.get();
  if (!s->connection) return 0;
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Actions go in pairs of key and label. The key "default" stands for a click on the balloon
  // itself and is the one action_invoked() looks for.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (silent) g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
  // Picks the widest icon whose data has the expected size; of two equally wide ones the first
  // stays. With none, the notification goes out without a picture.
  const TrayIconImage* largest = nullptr;
  for (const auto& icon : s->look.icons) {
    if (icon.rgba.size() == static_cast<std::size_t>(icon.width) * icon.height * 4 &&
        (!largest || icon.width > largest->width))
      largest = &icon;
  }
  if (largest) {
    GVariant* data =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, largest->rgba.data(), largest->rgba.size(), 1);
    // This hint takes the bytes in RGBA order, so they go in unshuffled, unlike in pixmaps(). The
    // third number is the length of a row: 192 bytes for an icon 48 pixels wide. After it come the
    // alpha flag, the bits per channel and the channel count.
    g_variant_builder_add(
        &hints, "{sv}", "image-data",
        g_variant_new("(iiibii@ay)", largest->width, largest->height, largest->width * 4, TRUE, 8, 4, data));
  }
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      s->connection, kNotificationsName, "/org/freedesktop/Notifications", kNotificationsName, "Notify",
      g_variant_new("(susssasa{sv}i)", s->look.title.c_str(), replaces, "", summary.c_str(), body.c_str(),
                    &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    g_error_free(error);
    return 0;
  }
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  if (id != 0) {
    // A few recent ids are enough: each balloon replaces the one before.
    if (s->our_notifications.size() > 64) s->our_notifications.erase(s->our_notifications.begin());
    s->our_notifications.insert(id);
  }
  return id;
}

}  // namespace platform
