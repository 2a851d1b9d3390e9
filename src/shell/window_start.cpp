/*
 * Starts the main window and ties the toolkit's life cycle to the application object. The start
 * prepares the environment and the signal watch, then hands the toolkit a factory, which builds
 * the application once there is a context. After that each toolkit update runs one frame, and the
 * exit callback shuts the application down. A termination signal takes the same road: its waker
 * asks for a repaint, and the next update turns the pending request into a close.
 */
#include "shell/window_start.hpp"

#include <time.h>

#include <cstdlib>

#include "app/chat_app.hpp"
#include "app/desktop_hooks.hpp"
#include "images/picture_cache.hpp"
#include "images/picture_decode.hpp"
#include "resources/embedded_icon.hpp"
#include "service/base_url.hpp"
#include "shell/termination.hpp"
#include "theme/fonts.hpp"
#include "theme/palette.hpp"
#include "theme/visuals.hpp"
#include "ui/input_queries.hpp"
#include "window_bridge/toolkit_bridge.hpp"

namespace app {

namespace {

// The toolkit as the application object sees it.
class ToolkitUiHost : public UiHost {
 public:
  explicit ToolkitUiHost(tk::Context& ctx) : ctx_(ctx), handle_(ctx.handle()) {}
  void install_fonts() override { theme::set_fonts(ctx_); }
  void share_with_picture_loaders() override {
    images::set_picture_base_url(svc::cached_base_url());
    images::store_toolkit_context(ui::picture_loader_toolkit(handle_));
  }
  // Empty when the platform reports no theme, so the caller can tell that apart from a light one.
  std::optional<bool> system_theme_dark() override {
    const auto& theme = ctx_.input().raw().system_theme;
    if (!theme) return std::nullopt;
    return *theme == tk::Theme::Dark;
  }
  void apply_theme(bool dark) override {
    ctx_.set_theme_preference(dark ? tk::ThemePreference::Dark : tk::ThemePreference::Light);
    theme::apply_visuals(theme::Palette::of(dark), ctx_);
  }
  // The callback holds its own copy of the handle and not this object, so it does not depend on
  // how long the host lives.
  std::function<void()> repaint_request() override {
    return [handle = handle_] { handle.request_repaint(); };
  }
  void request_repaint_after(std::chrono::milliseconds delay) override {
    handle_.request_repaint_after(delay);
  }

 private:
  tk::Context& ctx_;
  tk::ContextHandle handle_;
};

// Counts the calling thread alone, without time asleep; only the difference of two calls on one
// thread has a meaning.
double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class ChatWindowApp : public tk::App {
 public:
  explicit ChatWindowApp(std::unique_ptr<ChatApp> app) : app_(std::move(app)) {}
  void update(tk::Context& ctx) override {
    if (termination_requested() && !app_->quitting) {
      // Set before the close is sent, because run_frame may cancel a signed-in user's close while
      // it is unset. It also keeps the command from being sent in every frame.
      app_->quitting = true;
      ctx.send_viewport_cmd(tk::cmd::Close{});
    }
    const double start = thread_cpu_seconds();
    app_->run_frame(ctx, previous_cpu_);
    previous_cpu_ = thread_cpu_seconds() - start;
  }
  void on_exit(tk::Context&) override { app_->shut_down(); }

 private:
  std::unique_ptr<ChatApp> app_;
  std::optional<double> previous_cpu_;
};

}  // namespace

std::shared_ptr<UiHost> make_toolkit_ui_host(tk::Context& ctx) {
  return std::make_shared<ToolkitUiHost>(ctx);
}

// Null when the picture does not decode; the start goes on without this icon.
std::shared_ptr<const tk::IconData> window_icon() {
  const auto png = resources::window_icon_png();
  auto picture = images::decode_png(png, {});
  if (!picture) return nullptr;
  auto icon = std::make_shared<tk::IconData>();
  icon->width = picture->width;
  icon->height = picture->height;
  icon->rgba = std::move(picture->rgba);
  return icon;
}

tk::NativeOptions window_options() {
  tk::NativeOptions options;
  options.viewport.title = kMainWindowTitle;
  options.viewport.inner_size = tk::Vec2{1120.0f, 760.0f};
  options.viewport.min_inner_size = tk::Vec2{820.0f, 520.0f};
  options.viewport.icon = window_icon();
  // Made last, because the factory is given the viewport filled in above.
  options.make_bridge = wb::sdl_bridge_factory(options.viewport);
  return options;
}

std::expected<void, std::string> run_main_window(std::vector<std::string> args) {
  // The window layer speaks X11; without a display SDL would fall back to an invisible
  // off-screen window instead of failing.
  ::setenv("SDL_VIDEODRIVER", "x11", 0);
  // Our own handlers end the program; SDL's would turn SIGTERM into a close request, which a
  // signed-in window answers by hiding.
  ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
  // Installed before the window exists, so a signal during the start is remembered and the first
  // update acts on it.
  install_termination_watch();
  auto create = [args = std::move(args)](tk::Context& ctx) -> std::unique_ptr<tk::App> {
    AppSetup setup;
    setup.ui = make_toolkit_ui_host(ctx);
    setup.desktop = make_system_desktop_hooks();
    // Copied, since a lambda without mutable cannot move out of its capture.
    setup.args = args;
    auto chat = ChatApp::create(std::move(setup));
    // Set before the first frame, because run_frame puts in plain WindowHooks when it finds none.
    chat->window_hooks = make_x11_window_hooks();
    // Runs on the watching thread, so it only asks for a repaint and leaves the close to update.
    set_termination_waker([handle = ctx.handle()] { handle.request_repaint(); });
    return std::make_unique<ChatWindowApp>(std::move(chat));
  };
  return tk::run_native(kMainWindowTitle, window_options(), create);
}

}  // namespace app
