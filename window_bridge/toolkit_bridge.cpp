/*
 * Connects the toolkit's runner to an SDL window: the factory opens the window and wraps it in a
 * bridge. SDL events are translated and fed to a state object as they arrive, while desktop theme
 * changes and cut, copy or paste requests wait in the bridge until input is next collected, and
 * are added before that input is taken. Output and window commands go the other way, onto the same
 * window. Theme changes come from another thread, so their inbox has a mutex.
 */
#include "window_bridge/toolkit_bridge.hpp"

#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "platform/desktop_theme.hpp"

#include "toolkit/context.hpp"
#include "toolkit/native_window.hpp"
#include "window_bridge/bridge_state.hpp"
#include "window_bridge/sdl_events.hpp"
#include "window_bridge/sdl_window.hpp"
#include "window_bridge/window_setup.hpp"
#include "window_bridge/xdnd_watch.hpp"

namespace wb {
namespace {

class ContextQueries final : public ToolkitQueries {
 public:
  explicit ContextQueries(tk::Context& ctx) : ctx_(ctx) {}
  float zoom_factor() const override { return ctx_.zoom_factor(); }
  bool wants_pointer_input() const override { return ctx_.wants_pointer_input(); }
  bool is_using_pointer() const override { return ctx_.is_using_pointer(); }
  bool wants_keyboard_input() const override { return ctx_.wants_keyboard_input(); }
  std::size_t frame_input_event_count() const override { return last_frame_events; }

  // Written by SdlBridge::collect_input and offered to the state through frame_input_event_count,
  // so between collections it holds the size of the latest batch.
  std::size_t last_frame_events = 0;

 private:
  tk::Context& ctx_;
};

tk::Theme theme_of(platform::ColorScheme scheme) {
  return scheme == platform::ColorScheme::Dark ? tk::Theme::Dark : tk::Theme::Light;
}

std::optional<tk::Theme> theme_of(std::optional<platform::ColorScheme> scheme) {
  if (!scheme) return std::nullopt;
  return theme_of(*scheme);
}

// The desktop's latest theme change, from the portal's thread to the next frame's input.
struct ThemeInbox {
  std::mutex mutex;
  std::optional<tk::Theme> changed;
};

class SdlBridge final : public tk::WindowBridge {
 public:
  SdlBridge(tk::Context& ctx, std::unique_ptr<SdlWindow> window)
      : ctx_(ctx),
        owned_window_(std::move(window)),
        window_(*owned_window_),
        queries_(std::make_shared<ContextQueries>(ctx)),
        desktop_theme_(platform::DesktopColorScheme::start(
            [inbox = theme_inbox_, handle = ctx.handle()](platform::ColorScheme scheme) {
              {
                // The lock ends before the repaint request, so a frame that starts at once can
                // take the mutex and finds the theme already stored.
                std::lock_guard lock(inbox->mutex);
                inbox->changed = theme_of(scheme);
              }
              handle.request_repaint();
            })),
        state_(BridgeState::create(queries_, tk::kRootViewport, Clipboard::open_os_clipboard(),
                                   static_cast<float>(window_.scale_factor()),
                                   theme_of(desktop_theme_->at_start()), std::nullopt)) {
    // The application is made before the first frame and asks for the system theme then.
    ctx.input().set_system_theme(theme_of(desktop_theme_->at_start()));
    translator_.watch_drags(XdndWatch::attach(window_.sdl()));
  }

  tk::EventOutcome translate_event(tk::NativeWindow&, const tk::NativeEvent& event) override {
    const PixelSize px = window_.inner_size();
    tk::EventOutcome verdict;
    // One SDL event can become several window events; the verdict is consumed, or asks for a
    // repaint, if at least one of them does.
    for (const NativeWindowEvent& e :
         translator_.translate(event.sdl, px.width, px.height, window_.scale_factor())) {
      const EventOutcome o = state_.translate_window_event(window_, e);
      verdict.consumed |= o.consumed;
      verdict.repaint |= o.repaint;
    }
    return verdict;
  }

  // Only looks, leaving the inbox full, so that collect_input still finds the theme.
  bool input_waiting() override {
    std::lock_guard lock(theme_inbox_->mutex);
    return theme_inbox_->changed.has_value();
  }

  tk::RawInput collect_input(tk::NativeWindow&) override {
    std::optional<tk::Theme> theme;
    {
      std::lock_guard lock(theme_inbox_->mutex);
      // Taking and clearing under one lock delivers a change once. If Dark and then Light arrive
      // between two collections, only Light is seen.
      theme = std::exchange(theme_inbox_->changed, std::nullopt);
    }
    if (theme) state_.translate_window_event(window_, ne::ThemeChanged{*theme});
    // Cut, copy and paste asked for by the last frame's commands, each at most once.
    for (RequestedAction a : actions_) {
      // The set iterates in enum order, so a cut is queued before a paste whichever command came
      // first.
      if (a == RequestedAction::Cut) state_.add_event(tk::ev::Cut{});
      if (a == RequestedAction::Copy) state_.add_event(tk::ev::Copy{});
      if (a == RequestedAction::Paste) state_.add_paste_from_clipboard();
    }
    actions_.clear();
    tk::RawInput input = state_.collect_input(window_);
    queries_->last_frame_events = input.events.size();
    return input;
  }

  void refresh_info(tk::NativeWindow&, tk::ViewportInfo& info) override {
    refresh_window_info(info, ctx_.zoom_factor(), window_);
  }

  void apply_output(tk::NativeWindow&, const tk::PlatformOutput& output) override {
    state_.apply_ui_output(window_, output);
  }

  void run_command(tk::NativeWindow&, const tk::ViewportCommand& command, tk::ViewportInfo& info) override {
    run_window_command(ctx_.zoom_factor(), window_, command, info, actions_);
  }

 private:
  tk::Context& ctx_;
  std::unique_ptr<SdlWindow> owned_window_;
  SdlWindow& window_;
  std::shared_ptr<ContextQueries> queries_;
  // Must stay declared before desktop_theme_: members are initialized in declaration order, and
  // that one's callback copies this pointer. The copy also keeps the inbox alive for as long as
  // the callback exists.
  std::shared_ptr<ThemeInbox> theme_inbox_ = std::make_shared<ThemeInbox>();
  // Before the state, which is created with the theme read at start.
  std::unique_ptr<platform::DesktopColorScheme> desktop_theme_;
  BridgeState state_;
  SdlEventTranslator translator_;
  std::set<RequestedAction> actions_;
};

}  // namespace

tk::BridgeFactory sdl_bridge_factory(tk::ViewportBuilder builder) {
  return [builder = std::move(builder)](tk::Context& ctx,
                                        tk::NativeWindow& native) -> std::unique_ptr<tk::WindowBridge> {
    auto window = open_sdl_window(ctx.zoom_factor(), builder);
    if (!window) return nullptr;
    // The runner gets the raw SDL handle while the bridge keeps the wrapper; a failed open returns
    // earlier and leaves native.sdl untouched.
    native.sdl = window->sdl();
    return std::make_unique<SdlBridge>(ctx, std::move(window));
  };
}

}  // namespace wb
