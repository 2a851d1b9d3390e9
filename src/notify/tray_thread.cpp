/*
 * Runs the desktop tray: it fills in the click actions, starts the tray with callbacks that share
 * one state object, and returns a handle through which other threads reach it. A balloon goes into
 * the channel, the wake callback drains it, and its text is cut and, where the server reads
 * markup, escaped before the desktop gets it. A balloon click travels back through the shared
 * atomics, which carry the channel id to the UI.
 */
#include "notify/tray_thread.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "i18n/translate.hpp"
#include "i18n/ui_language.hpp"
#include "images/picture_decode.hpp"
#include "notify/balloon_text.hpp"
#include "platform/autostart.hpp"
#include "platform/single_instance.hpp"
#include "platform/user_folders.hpp"
#include "resources/embedded_icon.hpp"

namespace notify {

namespace {

constexpr const char* kMainWindowTitle = "QUORB Chat";

// Runs once before the callbacks are built, so they can call the four actions without testing for
// an empty one.
TrayActions with_real_forms(TrayActions a) {
  if (!a.show_main_window) a.show_main_window = [] { platform::show_main_window(kMainWindowTitle); };
  if (!a.autostart_enabled) a.autostart_enabled = [] { return platform::autostart_enabled(); };
  if (!a.set_autostart) {
    a.set_autostart = [](bool on) { (void)platform::set_autostart(on, platform::program_path()); };
  }
  // _Exit runs no destructors and no atexit handlers, so the Quit entry takes the tray item away
  // before it gets here.
  if (!a.exit_process) a.exit_process = [](int code) { std::_Exit(code); };
  return a;
}

std::vector<platform::TrayIconImage> tray_icons() {
  const auto png = resources::window_icon_png();
  auto picture = images::decode_png(png, {});
  if (!picture) return {};
  platform::TrayIconImage icon;
  icon.width = static_cast<int>(picture->width);
  icon.height = static_cast<int>(picture->height);
  icon.rgba = std::move(picture->rgba);
  return {std::move(icon)};
}

// What the tray thread keeps between its callbacks.
struct TrayThreadState {
  TrayActions actions;
  std::optional<svc::Receiver<TrayRequest>> requests;
  // Set right after the start. Only the tray's own thread uses it, in its callbacks, and the
  // tray outlives them: its end stops that thread first. Holding no reference here means the
  // tray is never destroyed on its own thread.
  std::atomic<platform::DesktopTray*> tray{nullptr};
  std::uint32_t last_notification = 0;
};

void drain_balloons(TrayThreadState& s) {
  auto* tray = s.tray.load();
  while (auto request = s.requests->try_recv()) {
    // Without a tray the requests are still taken off the channel and dropped, so they don't pile
    // up.
    if (!tray) continue;
    const std::string title = cut_to_utf16_units(request->title, kBalloonTitleUnits);
    std::string body = cut_to_utf16_units(request->body, kBalloonBodyUnits);
    // Escaping follows the cut: an "&" counts as one unit rather than the five of its entity, and
    // no entity can be cut in half.
    if (tray->body_markup()) body = escape_body_markup(body);
    const auto id = tray->notify(title, body, !balloon_sound.load(), s.last_notification);
    // An id of 0 leaves the previous one in place for the next notify call.
    if (id != 0) s.last_notification = id;
  }
}

}  // namespace

std::vector<platform::TrayMenuEntry> tray_menu(bool autostart_on) {
  return {
      {kMenuOpen, i18n::translate("Open QUORB Chat")},
      {kMenuAutostart, i18n::translate("Start with the system"), false, true, autostart_on},
      {kMenuSeparator, "", true},
      {kMenuQuit, i18n::translate("Quit")},
  };
}

TrayHandle start_tray_thread(TrayActions given) {
  auto [sender, receiver] = svc::make_channel<TrayRequest>();
  auto state = std::make_shared<TrayThreadState>();
  state->actions = with_real_forms(std::move(given));
  state->requests.emplace(std::move(receiver));

  platform::TrayCallbacks cb;
  cb.activate = [state] { state->actions.show_main_window(); };
  cb.menu = [state] { return tray_menu(state->actions.autostart_enabled()); };
  cb.menu_right_to_left = [] { return i18n::ui_is_hebrew(); };
  cb.menu_clicked = [state](int id) {
    if (id == kMenuOpen) {
      state->actions.show_main_window();
    } else if (id == kMenuAutostart) {
      // The file is read again: the mark shown may be older than the file.
      state->actions.set_autostart(!state->actions.autostart_enabled());
    } else if (id == kMenuQuit) {
      if (auto* tray = state->tray.load()) tray->remove();
      state->actions.exit_process(0);
    }
  };
  cb.balloon_clicked = [state](std::uint32_t) {
    // Stored before the window is shown, so the id is already there when the UI next looks.
    clicked_channel_id.store(latest_balloon_channel.load());
    state->actions.show_main_window();
  };
  cb.wake = [state] { drain_balloons(*state); };

  platform::TrayItemLook look;
  look.icons = tray_icons();
  auto tray = platform::DesktopTray::start(std::move(look), std::move(cb));
  // Until this store the callbacks see a null tray, which the drain and the Quit entry both test
  // for.
  state->tray.store(tray.get());

  TrayHandle handle;
  handle.sender = sender;
  // The handle keeps the tray alive; every clone of it shares the one tray.
  handle.post_to_window = [tray](unsigned) { tray->wake(); };
  handle.item_shown = [tray] { return tray->shown(); };
  handle.remove_item = [tray] { tray->remove(); };
  return handle;
}

void remove_tray_icon(const TrayHandle& tray) {
  if (tray.remove_item) tray.remove_item();
}

bool tray_item_shown(const TrayHandle& tray) {
  // A handle without the function counts as not shown.
  return tray.item_shown && tray.item_shown();
}

void set_balloon_sound(bool on) {
  balloon_sound.store(on);
}

}  // namespace notify
